"""lumeno.pillow: Debian's Pillow opens and saves the program's formats, and
keeps its own."""

import io
import os
import subprocess

import support

support.require("numpy", "PIL", "lumeno")
CLI = support.cli()

import numpy  # noqa: E402
from PIL import Image  # noqa: E402

import lumeno  # noqa: E402
import lumeno.pillow  # noqa: E402


class PillowTest(support.TempDirTest):
    def setUp(self):
        super().setUp()
        support.sixteen_colours(320, 200).save(self.path("source.png"))
        subprocess.run([CLI, "convert", self.path("source.png"), self.path("x.koa")], check=True)

    def test_open_and_save_as_in_existing_scripts(self):
        with Image.open(self.path("x.koa")) as im:
            self.assertEqual((im.format, im.mode, im.size), ("KOA", "RGB", (320, 200)))
            self.assertEqual(im.get_format_mimetype(), "image/x-lumeno-koa")
            self.assertEqual(im.info["aspect"], (1, 1))
            im.save(self.path("x.png"))
            im.save(self.path("again.koa"))
            im.save(self.path("x.pi3"))
        want = numpy.asarray(lumeno.read(self.path("x.koa")))
        with Image.open(self.path("x.png")) as png:
            self.assertEqual(png.format, "PNG")  # Pillow's own writer and reader
            numpy.testing.assert_array_equal(numpy.asarray(png.convert("RGBA")), want)
        # Lumeno's writers, through Pillow, make what lumeno-cli makes.
        for ext in ("koa", "pi3"):
            with self.subTest(ext):
                subprocess.run([CLI, "convert", self.path("x.koa"), self.path("cli." + ext)], check=True)
                self.assertEqual(open(self.path("x." + ext if ext != "koa" else "again.koa"), "rb").read(),
                                 open(self.path("cli." + ext), "rb").read())

    def test_pillow_pictures_saved_in_lumeno_formats(self):
        src = Image.open(self.path("source.png"))
        # Fitted colours by default, as lumeno-cli and lumeno.write give them;
        # colors="fixed" passes the choice on.
        src.save(self.path("p.koa"))
        self.assertEqual(open(self.path("p.koa"), "rb").read(),
                         lumeno.encode(numpy.asarray(src.convert("RGBA")), "koa"))
        buffer = io.BytesIO()
        src.save(buffer, format="KOA", colors="fixed")
        self.assertEqual(buffer.getvalue(), lumeno.encode(numpy.asarray(src.convert("RGBA")), "koa", colors="fixed"))
        self.assertNotEqual(buffer.getvalue(), open(self.path("p.koa"), "rb").read())
        self.assertEqual(open(self.path("p.koa"), "rb").read(), open(self.path("x.koa"), "rb").read())
        # Pictures of other modes reach the writer with the pixels Pillow
        # gives them in RGBA.
        for mode in ("P", "L", "RGBA", "1"):
            with self.subTest(mode):
                converted = src.convert(mode)
                converted.save(self.path("m.pi3"))
                self.assertEqual(open(self.path("m.pi3"), "rb").read(),
                                 lumeno.encode(numpy.asarray(converted.convert("RGBA")), "pi3"))
        # A read-only format refuses as Pillow's read-only formats do.
        with self.assertRaises(KeyError):
            src.save(self.path("x.pi2"))

    def test_file_objects_and_failures(self):
        with open(self.path("x.koa"), "rb") as f, Image.open(f) as im:
            self.assertEqual(im.format, "KOA")
            self.assertEqual(im.getpixel((0, 0)), tuple(numpy.asarray(lumeno.read(self.path("x.koa")))[0, 0, :3]))
        with open(self.path("bad.koa"), "wb") as f:
            f.write(b"\x00\x60\x01")
        with self.assertRaises(lumeno.Error) as caught:
            Image.open(self.path("bad.koa"))
        self.assertEqual(caught.exception.code, 2)
        self.assertIsInstance(caught.exception, OSError)
        # Without a name there is no extension to go by.
        with self.assertRaises(Image.UnidentifiedImageError):
            Image.open(io.BytesIO(open(self.path("x.koa"), "rb").read()))

    def test_pillow_pixel_limit_is_kept(self):
        old = Image.MAX_IMAGE_PIXELS
        Image.MAX_IMAGE_PIXELS = 320 * 200 // 2 - 1  # twice this is one pixel short
        try:
            with self.assertRaises(lumeno.Error) as caught:
                Image.open(self.path("x.koa"))
            self.assertEqual(caught.exception.code, 4)
        finally:
            Image.MAX_IMAGE_PIXELS = old
        Image.open(self.path("x.koa")).close()

    def test_registration_leaves_pillow_formats_to_pillow(self):
        extensions = Image.registered_extensions()
        self.assertEqual(extensions[".koa"], "KOA")
        self.assertIn(".neo", lumeno.pillow.OPEN_EXTENSIONS)
        for ext, fmt in ((".png", "PNG"), (".tga", "TGA"), (".pcx", "PCX"), (".jpg", "JPEG")):
            self.assertEqual(extensions[ext], fmt)
            self.assertNotIn(ext, lumeno.pillow.OPEN_EXTENSIONS)
        self.assertNotIn("PNG", lumeno.pillow.SAVE_FORMATS)
        # Pillow still reads a Targa of its own with its own reader.
        Image.open(self.path("source.png")).save(self.path("x.tga"))
        with Image.open(self.path("x.tga")) as im:
            self.assertIsNot(type(im), lumeno.pillow.LumenoImageFile)
            self.assertEqual(im.format, "TGA")
        # Every extension lumeno reads and Pillow does not is registered.
        read = {"." + e.lower() for r in lumeno.formats() if r.table == "read" for e in r.extensions}
        self.assertEqual(read - set(extensions), set())


if __name__ == "__main__":
    import unittest
    unittest.main()
