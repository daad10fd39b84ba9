"""Lumeno's readers and writers of retro-computer picture formats.

    import lumeno, numpy
    picture = lumeno.read("scene.koa")       # lumeno.Error when it does not open
    pixels = numpy.asarray(picture)          # height x width x 4 RGBA, no copy
    lumeno.write(pixels, "scene.pi3")        # any writable format, saved safely

``import lumeno.pillow`` lets Pillow open and save these formats;
``lumeno.dask.convert`` converts whole archives on a Dask cluster.

Decoding and encoding run without the interpreter lock: threads decode in
parallel.
"""

from collections import namedtuple as _namedtuple

from . import _lumeno
from ._lumeno import Error, Picture, convert, encode, mime_type

__all__ = ["Error", "Picture", "FormatRow", "read", "write", "encode", "convert", "formats",
           "mime_type"]

FormatRow = _namedtuple("FormatRow", "table key extensions description mime_type")
FormatRow.__doc__ = """One row of the read table or the save table.

table: "read" or "write"; key: the upper-case extension ("KOA", the save
key for writers); extensions: every extension of a read row (one for
writers); description: what the row reads or writes; mime_type: the type of
the key's files on the desktop, or None where the program leaves the
extension to its present owner."""

# The colour choices write() knows.
_COLORS = ("fit", "fixed")


def read(source, ext=None, options=None, *, max_pixels=None):
    """read(source, ext=None, options=None, *, max_pixels=None) -> Picture

    Decodes a picture: ``source`` is a path (str or os.PathLike) or the
    bytes of a file (bytes, bytearray, memoryview). ``ext`` ("koa" or
    ".koa") replaces the file name's extension in choosing the reader; bytes
    without ``ext`` are recognised by their signature alone (PNG, GIF, JPEG,
    TIFF, BMP).

    ``options`` is a dict of reading choices:
      "c64_palette": "Default", "Pepto", "Colodore" or "Frodo";
      "blend_interlaced": False shows the first of two alternating pictures
      alone instead of mixing them as the eye did.

    ``max_pixels`` refuses larger pictures (code 4) before their memory is
    taken.

    The Picture has width, height, aspect (the shape of one pixel on its
    machine, (width, height)), key (the extension the reader was chosen by),
    opaque, and its pixels as height x width x 4 RGBA bytes through the
    buffer protocol: numpy.asarray(picture) shares them without a copy.

    Raises lumeno.Error (an OSError) with ``code`` (the result code: 1
    unsupported format, 2 cannot be opened, 3 unsupported variant, 4 too
    large, 20 file too big, 21 empty, 22 missing) and ``message`` (the
    program's message) when the file does not open.
    """
    return _lumeno.read(source, ext, options, max_pixels)


def write(picture, path, colors="fit", *, ext=None):
    """write(picture, path, colors="fit", *, ext=None)

    Writes ``picture`` (a Picture, or an array of uint8: height x width x 4
    RGBA, x 3 RGB, or height x width gray) to ``path`` in the format of its
    extension (or of ``ext``), through the same writers as the viewer's
    Save As. The whole file is built in memory first and then replaces
    ``path`` in one step: a save that fails leaves an existing file as it
    was.

    ``colors``: how a picture is brought to the colours of a format with a
    machine's colour rules (the C64 multicolour and hires formats). "fit"
    (the default, as in lumeno-cli) chooses the colours of every cell that
    render the picture best; "fixed" writes one set of colours for every
    picture, as the viewer's Save does by default.

    Raises ValueError for an extension nothing writes, lumeno.Error (code
    None, message: the reason) when the format cannot hold the picture or
    the file cannot be written.
    """
    if colors not in _COLORS:
        raise ValueError('colors is "fit" or "fixed", not %r' % (colors,))
    _lumeno.write(picture, path, colors, ext)


def formats():
    """formats() -> list of FormatRow

    Every row of the read table that reads something and every row of the
    save table that writes something, in the tables' order."""
    return [FormatRow(*row) for row in _lumeno.formats()]
