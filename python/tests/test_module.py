"""lumeno: read, write, encode, convert and formats against Pillow, netpbm and
lumeno-cli; the buffer shared with numpy; the interpreter lock released."""

import inspect
import io
import os
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import support

support.require("numpy", "PIL", "lumeno")
PPMTOPI1 = support.program("ppmtopi1")
PI1TOPPM = support.program("pi1toppm")
CLI = support.cli()

import numpy  # noqa: E402
from PIL import Image  # noqa: E402

import lumeno  # noqa: E402
from lumeno import _lumeno  # noqa: E402


def pillow_rgba(path_or_image):
    im = path_or_image if isinstance(path_or_image, Image.Image) else Image.open(path_or_image)
    return numpy.asarray(im.convert("RGBA"))


class ReadTest(support.TempDirTest):
    def test_png_made_by_pillow_reads_as_pillow_decodes_it(self):
        ramp = support.ramp(37, 23, alpha=True)
        ramp.save(self.path("ramp.png"))
        picture = lumeno.read(self.path("ramp.png"))
        self.assertEqual((picture.width, picture.height, picture.key), (37, 23, "PNG"))
        self.assertEqual(picture.aspect, (1, 1))
        self.assertFalse(picture.opaque)
        numpy.testing.assert_array_equal(numpy.asarray(picture), pillow_rgba(ramp))
        # The same file from memory: by its extension, and by its signature alone.
        data = open(self.path("ramp.png"), "rb").read()
        for source, ext in ((data, "png"), (bytearray(data), ".PNG"), (memoryview(data), None)):
            numpy.testing.assert_array_equal(numpy.asarray(lumeno.read(source, ext)),
                                             numpy.asarray(picture))
        # An os.PathLike is a path too (bytes are a file's contents).
        import pathlib
        self.assertEqual(lumeno.read(pathlib.Path(self.path("ramp.png"))).width, 37)

    def test_degas_made_by_netpbm_equals_its_source(self):
        source = support.sixteen_colours(320, 200)
        source.save(self.path("source.ppm"))
        with open(self.path("x.pi1"), "wb") as out:
            subprocess.run([PPMTOPI1, self.path("source.ppm")], stdout=out, stderr=subprocess.DEVNULL,
                           check=True)
        picture = lumeno.read(self.path("x.pi1"))
        self.assertEqual((picture.key, picture.opaque), ("PI1", True))
        # netpbm's reader gives the 3-bit levels (maxval 7); Pillow and the
        # program scale them to 0..255 by rules a unit apart, so the levels
        # are compared.
        with open(self.path("netpbm.ppm"), "wb") as out:
            subprocess.run([PI1TOPPM, self.path("x.pi1")], stdout=out, stderr=subprocess.DEVNULL, check=True)
        levels = lambda a: numpy.rint(a[..., :3] * 7 / 255.0).astype(int)
        got = numpy.asarray(picture)
        self.assertEqual(len(numpy.unique(got.reshape(-1, 4), axis=0)), 16)
        numpy.testing.assert_array_equal(levels(got), levels(pillow_rgba(self.path("netpbm.ppm"))))

    def test_aspect_of_a_medium_resolution_degas(self):
        # Degas medium resolution: 640 x 200, each pixel twice as tall as wide.
        data = b"\x00\x01" + bytes(32) + bytes(32000)
        picture = lumeno.read(data, "pi2")
        self.assertEqual((picture.width, picture.height, picture.aspect), (640, 200, (1, 2)))
        self.assertIn("aspect 1:2", repr(picture))

    def test_buffer_is_shared_with_numpy(self):
        support.ramp(8, 4, alpha=True).save(self.path("a.png"))
        picture = lumeno.read(self.path("a.png"))
        a, b = numpy.asarray(picture), numpy.asarray(picture)
        self.assertEqual((a.shape, a.dtype), ((4, 8, 4), numpy.uint8))
        self.assertTrue(numpy.shares_memory(a, b))
        a[1, 2] = (1, 2, 3, 4)
        view = memoryview(picture)
        self.assertEqual((view.shape, view.strides, view.readonly), ((4, 8, 4), (32, 4, 1), False))
        self.assertEqual(view.cast("B")[(1 * 8 + 2) * 4:][:4].tobytes(), b"\x01\x02\x03\x04")
        del picture  # the arrays keep the pixels alive
        self.assertEqual(list(b[1, 2]), [1, 2, 3, 4])

    def test_failures_have_lumeno_cli_codes_and_messages(self):
        open(self.path("empty.koa"), "wb").close()
        with open(self.path("short.koa"), "wb") as f:
            f.write(b"\x00\x60\x01")
        with open(self.path("note.xyz"), "wb") as f:
            f.write(b"not a picture at all")
        os.mkdir(self.path("folder.koa"))
        for name, code in (("missing.koa", 22), ("empty.koa", 21), ("short.koa", 2),
                           ("note.xyz", 2), ("folder.koa", 2)):
            with self.subTest(name):
                with self.assertRaises(lumeno.Error) as caught:
                    lumeno.read(self.path(name))
                status, message = support.read_failure(self.path(name))
                self.assertEqual(caught.exception.code, code)
                self.assertEqual(status, 10 + code)
                self.assertEqual(caught.exception.message, message)
                self.assertEqual(str(caught.exception), message)
                self.assertIsInstance(caught.exception, OSError)
        for data, code in ((b"", 21), (b"\x00\x60\x01", 2), (bytes(0xF00001), 20)):
            with self.subTest(len(data)):
                with self.assertRaises(lumeno.Error) as caught:
                    lumeno.read(data, "koa")
                self.assertEqual(caught.exception.code, code)

    def test_names_that_are_not_utf8(self):
        # Old archives hold names in other encodings; Python shows their
        # stray bytes as \udcXX, and those names reach the same files.
        support.sixteen_colours(320, 200).save(self.path("a.png"))
        name = os.fsdecode(b"\xe9t\xe9")
        subprocess.run([CLI, "convert", self.path("a.png"), self.path(name + ".koa")], check=True)
        self.assertEqual(lumeno.read(self.path(name + ".koa")).key, "KOA")
        self.assertTrue(_lumeno.is_picture_name(name + ".koa"))
        lumeno.convert(self.path(name + ".koa"), self.path(name + ".png"))
        self.assertTrue(os.path.exists(self.path(name + ".png")))
        with self.assertRaises(lumeno.Error) as caught:
            lumeno.read(self.path(name + "-missing.koa"))
        self.assertEqual(caught.exception.message, 'File "%s-missing.koa" does not exist' % name)
        with self.assertRaises(ValueError) as caught:
            lumeno.write(lumeno.read(self.path("a.png")), self.path("x." + name))
        self.assertIn(name, str(caught.exception))

    def test_max_pixels_refuses_before_decoding(self):
        support.ramp(20, 20).save(self.path("a.png"))
        self.assertEqual(lumeno.read(self.path("a.png"), max_pixels=400).width, 20)
        with self.assertRaises(lumeno.Error) as caught:
            lumeno.read(self.path("a.png"), max_pixels=399)
        self.assertEqual(caught.exception.code, 4)

    def test_options(self):
        support.sixteen_colours(320, 200).save(self.path("a.png"))
        subprocess.run([CLI, "convert", self.path("a.png"), self.path("a.koa")], check=True)
        default = numpy.asarray(lumeno.read(self.path("a.koa")))
        pepto = numpy.asarray(lumeno.read(self.path("a.koa"), options={"c64_palette": "Pepto"}))
        self.assertFalse((default == pepto).all())
        numpy.testing.assert_array_equal(
            numpy.asarray(lumeno.read(self.path("a.koa"), options={"c64_palette": "Default",
                                                                  "blend_interlaced": False})),
            default)
        for bad in ({"c64_palette": "pepto"}, {"palette": "Pepto"}):
            with self.subTest(bad), self.assertRaises(ValueError):
                lumeno.read(self.path("a.koa"), options=bad)
        with self.assertRaises(TypeError):
            lumeno.read(12)


class WriteTest(support.TempDirTest):
    def test_arrays_of_every_shape_and_stride_round_trip(self):
        rgba = numpy.asarray(support.ramp(31, 17, alpha=True))
        cases = {
            "rgba": (rgba, rgba),
            "rgb": (rgba[..., :3], numpy.dstack([rgba[..., :3], numpy.full((17, 31), 255, numpy.uint8)])),
            "gray": (rgba[..., 0], numpy.dstack([rgba[..., 0]] * 3 + [numpy.full((17, 31), 255, numpy.uint8)])),
            "strided": (rgba[::2, ::3], rgba[::2, ::3]),
            "bgr view": (rgba[..., 2::-1], None),
        }
        for name, (array, want) in cases.items():
            with self.subTest(name):
                path = self.path(name + ".png")
                lumeno.write(array, path)
                got = numpy.asarray(lumeno.read(path))
                if want is None:
                    want = numpy.dstack([array, numpy.full(array.shape[:2], 255, numpy.uint8)])
                numpy.testing.assert_array_equal(got, want)
                numpy.testing.assert_array_equal(pillow_rgba(path), want)

    def test_write_equals_lumeno_cli_and_encode(self):
        support.sixteen_colours(320, 200).save(self.path("a.png"))
        picture = lumeno.read(self.path("a.png"))
        for ext in ("koa", "pi3", "ppm", "pcx"):
            with self.subTest(ext):
                lumeno.write(picture, self.path("py." + ext))
                subprocess.run([CLI, "convert", self.path("a.png"), self.path("cli." + ext)], check=True)
                data = open(self.path("py." + ext), "rb").read()
                self.assertEqual(data, open(self.path("cli." + ext), "rb").read())
                self.assertEqual(lumeno.encode(picture, ext), data)
                self.assertEqual(lumeno.encode(numpy.asarray(picture), "." + ext.upper()), data)
                # "fixed" is lumeno-cli's --colors fixed.
                subprocess.run([CLI, "convert", "--colors", "fixed", self.path("a.png"),
                                self.path("fixed." + ext)], check=True)
                self.assertEqual(lumeno.encode(picture, ext, colors="fixed"),
                                 open(self.path("fixed." + ext), "rb").read())
        # ext= names the format whatever the file is called.
        lumeno.write(picture, self.path("noext"), ext="koa")
        self.assertEqual(open(self.path("noext"), "rb").read(), open(self.path("py.koa"), "rb").read())

    def test_convert_is_lumeno_cli_convert_byte_for_byte(self):
        support.ramp(300, 200).save(self.path("a.png"))
        subprocess.run([CLI, "convert", self.path("a.png"), self.path("a.koa")], check=True)
        for ext in ("png", "koa", "bmp"):
            with self.subTest(ext):
                lumeno.convert(self.path("a.koa"), self.path("py." + ext))
                subprocess.run([CLI, "convert", self.path("a.koa"), self.path("cli." + ext)], check=True)
                self.assertEqual(open(self.path("py." + ext), "rb").read(),
                                 open(self.path("cli." + ext), "rb").read())
        with self.assertRaises(lumeno.Error) as caught:
            lumeno.convert(self.path("missing.koa"), self.path("x.png"))
        self.assertEqual(caught.exception.code, 22)
        self.assertFalse(os.path.exists(self.path("x.png")))

    def test_failed_save_leaves_the_old_file(self):
        with open(self.path("old.psd"), "wb") as f:
            f.write(b"the old file")
        wide = numpy.zeros((1, 30001, 3), numpy.uint8)  # wider than a PSD holds
        with self.assertRaises(lumeno.Error) as caught:
            lumeno.write(wide, self.path("old.psd"))
        self.assertIsNone(caught.exception.code)
        self.assertIn("30000", caught.exception.message)
        self.assertEqual(open(self.path("old.psd"), "rb").read(), b"the old file")
        self.assertEqual(sorted(os.listdir(self.dir)), ["old.psd"])
        with self.assertRaises(lumeno.Error):
            lumeno.write(wide[:, :10], self.path("no such folder", "x.png"))

    def test_wrong_calls(self):
        ok = numpy.zeros((2, 2, 4), numpy.uint8)
        for call, error in (
                (lambda: lumeno.write(ok, self.path("x.pi2")), ValueError),      # read-only format
                (lambda: lumeno.write(ok, self.path("x")), ValueError),          # no extension
                (lambda: lumeno.write(ok, self.path("x.png"), colors="many"), ValueError),
                (lambda: lumeno.encode(ok, "png", colors="many"), ValueError),
                (lambda: lumeno.write(numpy.zeros((2, 2, 4), numpy.uint16), self.path("x.png")), TypeError),
                (lambda: lumeno.write(numpy.zeros((2, 2, 2), numpy.uint8), self.path("x.png")), ValueError),
                (lambda: lumeno.write(numpy.zeros((0, 2, 4), numpy.uint8), self.path("x.png")), ValueError),
                (lambda: lumeno.write("a string", self.path("x.png")), TypeError)):
            with self.assertRaises(error):
                call()
        self.assertEqual(os.listdir(self.dir), [])
        self.assertEqual(lumeno.encode(ok, "png", colors="fit"), lumeno.encode(ok, "png", colors="fixed"))


class FormatsTest(support.TempDirTest):
    def test_rows_are_those_of_lumeno_cli_formats(self):
        rows = lumeno.formats()
        read = {e for r in rows if r.table == "read" for e in r.extensions}
        written = {r.key for r in rows if r.table == "write"}
        listed = subprocess.run([CLI, "formats"], capture_output=True, text=True, check=True).stdout
        cli_read, cli_written = set(), set()
        for line in listed.splitlines():
            ext, r, w = line.split("\t")[:3]
            if r == "read":
                cli_read.add(ext)
            if w == "write":
                cli_written.add(ext)
        self.assertEqual(read, cli_read)
        self.assertEqual(written, cli_written)
        koa = [r for r in rows if r.table == "read" and "KOA" in r.extensions][0]
        self.assertEqual(koa.mime_type, "image/x-lumeno-koa")
        self.assertIn("Koala", koa.description)
        png = [r for r in rows if r.table == "write" and r.key == "PNG"][0]
        self.assertEqual(png.mime_type, "image/png")
        # The MIME types are those of the installed MIME package.
        xml = os.path.join(os.path.dirname(CLI), "data", "lumeno.xml")
        if os.path.exists(xml):
            package = open(xml, encoding="utf-8").read()
            own = [r.mime_type for r in rows if r.mime_type and r.mime_type.startswith("image/x-lumeno-")]
            self.assertGreater(len(own), 100)
            missing = [t for t in own if 'type="%s"' % t not in package]
            self.assertEqual(missing, [])

    def test_signatures_for_help_and_editors(self):
        for fn in (lumeno.read, lumeno.write, lumeno.formats):
            self.assertTrue(inspect.signature(fn))
            self.assertGreater(len(fn.__doc__), 100)
        self.assertIn("convert(src, dst", lumeno.convert.__doc__)
        stub = os.path.join(os.path.dirname(lumeno.__file__), "_lumeno.pyi")
        text = open(stub, encoding="utf-8").read()
        for name in ("def read", "def write", "def encode", "def convert", "def formats", "class Picture",
                     "class Error"):
            self.assertIn(name, text)


class InterpreterLockTest(support.TempDirTest):
    """With forced switches between threads disabled, the main thread runs
    during a call only when the call released the lock."""

    def ran_beside(self, call):
        wakeups = 0
        done = threading.Event()

        def work():
            call()
            done.set()

        old = sys.getswitchinterval()
        sys.setswitchinterval(100)
        try:
            t = threading.Thread(target=work)
            t.start()
            while not done.is_set():
                time.sleep(0.001)
                wakeups += 1
            t.join()
        finally:
            sys.setswitchinterval(old)
        return wakeups

    def test_decode_encode_and_save_release_the_lock(self):
        big = numpy.asarray(support.ramp(64, 64)).repeat(40, 0).repeat(40, 1)  # 2560 x 2560
        Image.fromarray(big).save(self.path("big.png"), compress_level=1)
        data = open(self.path("big.png"), "rb").read()
        picture = lumeno.read(self.path("big.png"))
        for name, call in (("read", lambda: lumeno.read(self.path("big.png"))),
                           ("read bytes", lambda: lumeno.read(data, "png")),
                           ("encode", lambda: lumeno.encode(picture, "png")),
                           ("write", lambda: lumeno.write(big, self.path("out.png"))),
                           ("convert", lambda: lumeno.convert(self.path("big.png"), self.path("c.bmp")))):
            with self.subTest(name):
                self.assertGreater(self.ran_beside(call), 2)

    def test_threads_decode_the_same_pictures(self):
        paths = []
        for i in range(8):
            support.ramp(50 + i, 40).save(self.path("%d.png" % i))
            subprocess.run([CLI, "convert", self.path("%d.png" % i), self.path("%d.koa" % i)], check=True)
            paths.append(self.path("%d.koa" % i))
        serial = [numpy.asarray(lumeno.read(p)).copy() for p in paths]
        with ThreadPoolExecutor(4) as pool:
            parallel = list(pool.map(lambda p: numpy.asarray(lumeno.read(p)), paths * 4))
        for i, got in enumerate(parallel):
            numpy.testing.assert_array_equal(got, serial[i % len(paths)])


if __name__ == "__main__":
    import unittest
    unittest.main()
