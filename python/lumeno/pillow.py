"""Pillow plug-in: ``import lumeno.pillow`` and Pillow opens and saves
Lumeno's formats.

    import lumeno.pillow
    from PIL import Image
    Image.open("scene.koa").save("scene.png")
    Image.open("photo.png").save("photo.koa")

Every extension of the read table that Pillow does not read itself is
registered (Image.registered_extensions() lists them), and every format
Pillow cannot write gets Lumeno's writer. Pillow's own formats stay
Pillow's. The picture opens as "RGB" when every pixel is opaque, else as
"RGBA"; ``im.format`` is the upper-case extension ("KOA") and
``im.info["aspect"]`` the shape of one pixel on its machine.

A file of one of these extensions that does not open raises lumeno.Error
(an OSError) with the result code and the program's message. Pictures
above twice Image.MAX_IMAGE_PIXELS are refused before they are decoded
(code 4), the limit Pillow itself holds to.

``im.save(path, colors="fixed")`` passes the colour choice on to
lumeno.encode(). Pillow opens (and so empties) the target before a writer
runs; lumeno.write() is the way to a save that keeps the old file when it
fails.
"""

import os

from PIL import Image, ImageFile

import lumeno
from . import _lumeno

__all__ = ["LumenoImageFile", "OPEN_EXTENSIONS", "SAVE_FORMATS"]

# The format name Pillow lists the plug-in under.
FORMAT = "LUMENO"

Image.init()  # Pillow's own plug-ins first, so that their extensions are known

# Lower-case extensions with the dot that this plug-in opens: those of the
# read table that Pillow does not know.
OPEN_EXTENSIONS = frozenset()
# Pillow format names (upper-case save keys) this plug-in writes.
SAVE_FORMATS = frozenset()


def _extension_of(name):
    if isinstance(name, (bytes, os.PathLike)):
        name = os.fsdecode(name)
    if not isinstance(name, str):
        return ""
    return os.path.splitext(name)[1].lower()


class LumenoImageFile(ImageFile.ImageFile):
    """A picture decoded by lumeno.read(); the pixels are held until load()."""

    format = FORMAT
    format_description = "Lumeno retro-computer picture"

    def _open(self):
        ext = _extension_of(self.filename or getattr(self.fp, "name", ""))
        if ext not in OPEN_EXTENSIONS:
            raise SyntaxError("not a picture of Lumeno's formats")
        limit = Image.MAX_IMAGE_PIXELS
        max_pixels = 2 * int(limit) if limit else None
        if self.filename:
            # By its path, so that the readers find companion files (a
            # palette beside the picture) as they do in the viewer.
            picture = lumeno.read(self.filename, ext, max_pixels=max_pixels)
        else:
            self.fp.seek(0)
            picture = lumeno.read(self.fp.read(), ext, max_pixels=max_pixels)
        self._picture = picture
        self._size = (picture.width, picture.height)
        self.mode = "RGB" if picture.opaque else "RGBA"
        self.format = picture.key
        self.info["aspect"] = picture.aspect
        self.tile = []

    def load(self):
        picture = getattr(self, "_picture", None)
        if picture is not None:
            self._picture = None
            self.im = Image.core.new(self.mode, self.size)
            self.frombytes(bytes(memoryview(picture).cast("B")), "raw", "RGBA" if self.mode == "RGBA" else "RGBX")
            if self._exclusive_fp and self._close_exclusive_fp_after_loading:
                self.fp.close()
            self.fp = None
        return super().load()


def _saver(key):
    def save(im, fp, filename):
        colors = im.encoderinfo.get("colors", "fit")
        if im.mode not in ("RGB", "RGBA", "L"):
            im = im.convert("RGBA")
        data = im.tobytes()
        w, h = im.size
        shape = (h, w) if im.mode == "L" else (h, w, len(im.mode))
        fp.write(lumeno.encode(memoryview(data).cast("B", shape), key, colors))

    save.__name__ = "save_" + key.lower()
    save.__doc__ = "Writes the picture as %s through Lumeno's writer." % key
    return save


def _register():
    global OPEN_EXTENSIONS, SAVE_FORMATS
    pillow_extensions = dict(Image.registered_extensions())
    opened, saved = set(), set()
    for row in lumeno.formats():
        if row.table == "write":
            if row.key not in Image.SAVE:
                Image.register_save(row.key, _saver(row.key))
                saved.add(row.key)
            continue
        for ext in row.extensions:
            dotted = "." + ext.lower()
            if dotted in pillow_extensions or dotted in opened:
                continue
            opened.add(dotted)
            # Saving under the extension uses its writer when there is one;
            # the others are read-only, as Pillow's read-only formats are.
            key = _lumeno.output_key(ext)
            Image.register_extension(key if _lumeno.can_write(ext) else ext, dotted)
            mime = _lumeno.mime_type(ext)
            if mime and ext.upper() not in Image.MIME:
                Image.register_mime(ext, mime)
    # Extensions Pillow does not know that only a writer of ours takes.
    for key in saved:
        dotted = "." + key.lower()
        if dotted not in pillow_extensions and dotted not in opened:
            Image.register_extension(key, dotted)
        mime = _lumeno.mime_type(key)
        if mime and key not in Image.MIME:
            Image.register_mime(key, mime)
    OPEN_EXTENSIONS = frozenset(opened)
    SAVE_FORMATS = frozenset(saved)
    Image.register_open(FORMAT, LumenoImageFile)
    # Tried before Pillow's plug-ins that accept files without a signature
    # (Targa, ...), which could take a retro picture for one of theirs; a
    # file of any other extension is turned away at once.
    Image.ID.remove(FORMAT)
    Image.ID.insert(0, FORMAT)


_register()
