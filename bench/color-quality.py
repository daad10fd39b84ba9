#!/usr/bin/env python3
"""How much a picture converted to a retro format looks like its source.

Makes a set of 20 pictures at 320 x 200 (photos from ImageMagick's built-in
pictures and plasma fractals, flat-colour art, gradients, text), converts
each to C64 multicolour (KOA) and hires (IPH) with lumeno-cli's fitted and
fixed colours, with retropixels (the npm package, when it can be installed
here: `--retropixels DIR` names a folder holding node_modules/.bin/retropixels)
and with ImageMagick's -remap to the 16 colours without the cells' rules (a
lower bound of the error), and to Atari ST low resolution (PI1, fitted) beside
ImageMagick's -colors 16 without the ST's 512-colour grid, and prints the mean absolute RGB difference to the
source per picture and tool, and the time each tool takes per picture.

Usage: bench/color-quality.py [--cli build/lumeno-cli] [--retropixels DIR]
       [--out DIR] [--strip FILE.png]
All tools are compared in the Colodore palette, retropixels' default.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy
from PIL import Image, ImageDraw

# Colodore, as lumeno's --c64-palette Colodore has it (read/c64/C64Picture.cpp).
COLODORE = None


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def make_pictures(folder):
    pics = []

    def magick(name, *args):
        path = os.path.join(folder, name + ".png")
        run(["convert", *args, "-resize", "320x200!", "-alpha", "off", "PNG24:" + path])
        pics.append(path)

    for name in ("wizard", "logo", "rose", "granite", "netscape"):
        magick(name, name + ":")
    for seed in (1, 2, 3, 4):
        magick("plasma%d" % seed, "-seed", str(seed), "-size", "320x200", "plasma:fractal")
    magick("gradient-sky", "-size", "320x200", "gradient:#2040c0-#f0d090")
    magick("gradient-rainbow", "-size", "320x200", "-define", "gradient:angle=90", "gradient:red-blue")
    magick("radial", "-size", "320x200", "radial-gradient:yellow-darkgreen")

    def drawn(name, paint):
        im = Image.new("RGB", (320, 200), (255, 255, 255))
        paint(ImageDraw.Draw(im))
        path = os.path.join(folder, name + ".png")
        im.save(path)
        pics.append(path)

    def flat1(d):
        d.rectangle((0, 120, 320, 200), fill=(60, 140, 60))
        d.ellipse((200, 20, 280, 100), fill=(250, 210, 40))
        d.polygon([(40, 120), (120, 40), (200, 120)], fill=(150, 80, 40))

    def flat2(d):
        for i in range(10):
            d.rectangle((i * 32, 0, i * 32 + 31, 200), fill=((i * 70) % 256, (i * 130) % 256, (i * 200) % 256))

    def flat3(d):
        for r in range(100, 0, -10):
            d.ellipse((160 - r, 100 - r, 160 + r, 100 + r), fill=(255 - 2 * r, r, 128))

    def text1(d):
        for i in range(12):
            d.text((8, 4 + i * 16), "The quick brown fox jumps over the lazy dog %d" % i, fill=(0, 0, 0))

    def text2(d):
        d.rectangle((0, 0, 320, 200), fill=(20, 20, 90))
        for i in range(8):
            d.text((20, 10 + i * 24), "LUMENO %d - READY." % i, fill=(200, 200, 255))

    def lines(d):
        for x in range(0, 320, 4):
            d.line((x, 0, 320 - x, 200), fill=(x % 256, 255 - x % 256, 120))

    def wheel(d):
        import colorsys
        for x in range(320):
            for y in range(0, 200, 2):
                r, g, b = colorsys.hsv_to_rgb(x / 320.0, 1.0, 1.0 - y / 260.0)
                d.line((x, y, x, y + 1), fill=(int(r * 255), int(g * 255), int(b * 255)))

    def mandel(d):
        for x in range(320):
            for y in range(200):
                c = complex(-2.2 + 3.2 * x / 320, -1.2 + 2.4 * y / 200)
                z, n = 0, 0
                while abs(z) < 2 and n < 40:
                    z, n = z * z + c, n + 1
                d.point((x, y), fill=(n * 6 % 256, n * 13 % 256, 255 - n * 6 % 256))

    for name, paint in (("wheel", wheel), ("mandelbrot", mandel), ("flat-landscape", flat1), ("flat-bars", flat2), ("flat-rings", flat3),
                        ("text-black", text1), ("text-blue", text2), ("lines", lines)):
        drawn(name, paint)
    return pics


def lab(rgb):
    c = rgb / 255.0
    c = numpy.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    m = numpy.array([[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722], [0.0193, 0.1192, 0.9505]])
    xyz = c @ m.T / numpy.array([0.95047, 1.0, 1.08883])
    d = 6.0 / 29.0
    f = numpy.where(xyz > d ** 3, numpy.cbrt(xyz), xyz / (3 * d * d) + 4.0 / 29.0)
    return numpy.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], -1)


def ciede2000(lab1, lab2):
    L1, a1, b1 = lab1[..., 0], lab1[..., 1], lab1[..., 2]
    L2, a2, b2 = lab2[..., 0], lab2[..., 1], lab2[..., 2]
    C1, C2 = numpy.hypot(a1, b1), numpy.hypot(a2, b2)
    Cm = (C1 + C2) / 2
    G = 0.5 * (1 - numpy.sqrt(Cm ** 7 / (Cm ** 7 + 25.0 ** 7)))
    a1p, a2p = (1 + G) * a1, (1 + G) * a2
    C1p, C2p = numpy.hypot(a1p, b1), numpy.hypot(a2p, b2)
    h1p = numpy.degrees(numpy.arctan2(b1, a1p)) % 360
    h2p = numpy.degrees(numpy.arctan2(b2, a2p)) % 360
    dLp, dCp = L2 - L1, C2p - C1p
    dh = h2p - h1p
    dh = numpy.where(dh > 180, dh - 360, numpy.where(dh < -180, dh + 360, dh))
    dh = numpy.where(C1p * C2p == 0, 0, dh)
    dHp = 2 * numpy.sqrt(C1p * C2p) * numpy.sin(numpy.radians(dh) / 2)
    Lpm, Cpm = (L1 + L2) / 2, (C1p + C2p) / 2
    hs = h1p + h2p
    hpm = numpy.where(C1p * C2p == 0, hs,
                      numpy.where(numpy.abs(h1p - h2p) <= 180, hs / 2,
                                  numpy.where(hs < 360, (hs + 360) / 2, (hs - 360) / 2)))
    T = (1 - 0.17 * numpy.cos(numpy.radians(hpm - 30)) + 0.24 * numpy.cos(numpy.radians(2 * hpm)) +
         0.32 * numpy.cos(numpy.radians(3 * hpm + 6)) - 0.20 * numpy.cos(numpy.radians(4 * hpm - 63)))
    dtheta = 30 * numpy.exp(-(((hpm - 275) / 25) ** 2))
    Rc = 2 * numpy.sqrt(Cpm ** 7 / (Cpm ** 7 + 25.0 ** 7))
    Sl = 1 + 0.015 * (Lpm - 50) ** 2 / numpy.sqrt(20 + (Lpm - 50) ** 2)
    Sc, Sh = 1 + 0.045 * Cpm, 1 + 0.015 * Cpm * T
    Rt = -numpy.sin(numpy.radians(2 * dtheta)) * Rc
    return numpy.sqrt((dLp / Sl) ** 2 + (dCp / Sc) ** 2 + (dHp / Sh) ** 2 + Rt * (dCp / Sc) * (dHp / Sh))


def error(source, result):
    """Mean CIEDE2000 difference and mean absolute RGB difference."""
    a = Image.open(source).convert("RGB")
    b = Image.open(result).convert("RGB")
    if b.size != a.size:
        b = b.resize(a.size, Image.NEAREST)
    x = numpy.asarray(a, dtype=numpy.float64)
    y = numpy.asarray(b, dtype=numpy.float64)
    return float(ciede2000(lab(x), lab(y)).mean()), float(numpy.abs(x - y).mean())


def timed(cmd):
    start = time.perf_counter()
    run(cmd)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", default="build/lumeno-cli")
    ap.add_argument("--retropixels", default="")
    ap.add_argument("--out", default="")
    ap.add_argument("--strip", default="")
    args = ap.parse_args()
    cli = os.path.abspath(args.cli)
    folder = args.out or tempfile.mkdtemp(prefix="lumeno-quality-")
    os.makedirs(folder, exist_ok=True)
    rp = os.path.join(args.retropixels, "node_modules", ".bin", "retropixels") if args.retropixels else ""
    if rp and not os.path.exists(rp):
        rp = ""
    pics = make_pictures(folder)

    # The 16 Colodore colours as a picture, for ImageMagick's -remap: a KOA
    # file whose cells hold every colour, read in Colodore.
    palette = os.path.join(folder, "colodore.png")
    strip = Image.new("RGB", (16, 1))
    koa = bytearray(10003)
    for c in range(16):
        koa[2 + 8 * c:2 + 8 * c + 8] = b"\x55" * 8  # every pixel of cell c: the screen's high nibble
        koa[2 + 8000 + c] = c << 4 | c  # screen: colour c in cell c
    tmp_koa = os.path.join(folder, "palette.koa")
    open(tmp_koa, "wb").write(bytes(koa))
    run([cli, "convert", "--c64-palette", "Colodore", tmp_koa, palette + ".full.png"])
    full = Image.open(palette + ".full.png").convert("RGB")
    for c in range(16):
        strip.putpixel((c, 0), full.getpixel((c * 8 + 2, 0)))
    strip.save(palette)

    rows = []
    times = {"fit": 0.0, "fixed": 0.0, "rp": 0.0, "fit-hires": 0.0, "rp-hires": 0.0}
    for src in pics:
        base = os.path.splitext(src)[0]
        row = {"name": os.path.basename(base)}
        for mode, ext, extra in (("fit", "koa", []), ("fixed", "koa", ["--colors", "fixed"]),
                                 ("fit-hires", "iph", []), ("pi1", "pi1", [])):
            times.setdefault(mode, 0.0)
            out = "%s.%s.%s" % (base, mode, ext)
            times[mode] += timed([cli, "convert", "--c64-palette", "Colodore", *extra, src, out])
            run([cli, "convert", "--c64-palette", "Colodore", out, out + ".png"])
            row[mode] = error(src, out + ".png")
        remap = base + ".remap.png"
        run(["convert", src, "+dither", "-remap", palette, remap])
        row["remap"] = error(src, remap)
        # 16 colours of the 16.7 million, no 512-colour grid: a lower bound for PI1.
        sixteen = base + ".colors16.png"
        run(["convert", src, "+dither", "-colors", "16", sixteen])
        row["colors16"] = error(src, sixteen)
        if rp:
            for mode, extra in (("rp", []), ("rp-hires", ["-h"])):
                out = "%s.%s.png" % (base, mode)
                times[mode] += timed([rp, "-f", "png", "-r", "0", "--overwrite", *extra, "-o", out, src])
                row[mode] = error(src, out)
        rows.append(row)

    cols = ["fit", "rp", "fixed", "fit-hires", "rp-hires", "remap", "pi1", "colors16"]
    heads = {"fit": "fitted KOA", "rp": "retropixels", "fixed": "fixed KOA", "fit-hires": "fitted IPH",
             "rp-hires": "retropixels hires", "remap": "-remap (no cells)", "pi1": "fitted PI1",
             "colors16": "-colors 16"}
    print("Mean CIEDE2000 difference to the source (mean absolute RGB difference in brackets)")
    print()
    print("| picture | " + " | ".join(heads[c] for c in cols) + " |")
    print("|---|" + "---|" * len(cols))
    def cell(row, c):
        return "%.1f (%.1f)" % row[c] if c in row else "-"
    for row in rows:
        print("| %s | %s |" % (row["name"], " | ".join(cell(row, c) for c in cols)))
    means = {c: (sum(r[c][0] for r in rows) / len(rows), sum(r[c][1] for r in rows) / len(rows))
             for c in cols if all(c in r for r in rows)}
    print("| mean | %s |" % " | ".join(cell(means, c) for c in cols))
    n = len(pics)
    print()
    print("time per picture (process included): fitted KOA %.1f ms, fixed %.1f ms, fitted IPH %.1f ms, "
          "fitted PI1 %.1f ms%s" % (
        1000 * times["fit"] / n, 1000 * times["fixed"] / n, 1000 * times["fit-hires"] / n, 1000 * times["pi1"] / n,
        ", retropixels %.0f ms, hires %.0f ms" % (1000 * times["rp"] / n, 1000 * times["rp-hires"] / n) if rp else ""))
    if rp:
        for k, label in ((0, "CIEDE2000"), (1, "RGB")):
            worse = [r["name"] for r in rows if r["fit"][k] > r["rp"][k]] + [
                r["name"] + " (hires)" for r in rows if r["fit-hires"][k] > r["rp-hires"][k]]
            print("pictures where the fitted %s error is above retropixels': %s" % (label, ", ".join(worse) or "none"))

    if args.strip:
        # A photo as it is, in the fixed colours, fitted in multicolour and
        # fitted in hires, side by side.
        photo = next(p for p in pics if os.path.basename(p) == "rose.png")
        base = os.path.splitext(photo)[0]
        parts = [Image.open(p).convert("RGB") for p in
                 (photo, base + ".fixed.koa.png", base + ".fit.koa.png", base + ".fit-hires.iph.png")]
        out = Image.new("RGB", (320 * len(parts), 200))
        for i, p in enumerate(parts):
            out.paste(p, (320 * i, 0))
        out.save(args.strip)
    if not args.out:
        shutil.rmtree(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
