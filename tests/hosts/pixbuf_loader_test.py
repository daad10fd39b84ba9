#!/usr/bin/python3
"""The gdk-pixbuf loader in the programs that use it: gdk-pixbuf-query-loaders
lists its types (and none that gdk-pixbuf's own loaders read),
gdk-pixbuf-thumbnailer makes a PNG of a Koala picture with the pixels of
lumeno-cli's picture and, at a thumbnail size, of lumeno-cli's thumbnail, a
host's size request is answered before the pixels are made, and Eye of GNOME
under Xvfb shows the picture pixel for pixel.
    pixbuf_loader_test.py BUILD-DIR"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostenv  # noqa: E402

QUERY = "/usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/gdk-pixbuf-query-loaders"


def cache_entries(text):
    """The loaders cache as {module name: (mime types, extensions)}."""
    entries, block = {}, []
    for line in text.splitlines() + [""]:
        if line.startswith("#"):
            continue
        if line.strip():
            block.append(line)
            continue
        if len(block) >= 3:
            words = lambda l: [w.strip('"') for w in l.split('" "')]  # noqa: E731
            name = block[1].split('"')[1]
            entries[name] = (set(words(block[2])) - {""}, set(words(block[3])) - {""})
        block = []
    return entries


def main():
    build = os.path.abspath(sys.argv[1])
    hostenv.need(QUERY, "gdk-pixbuf-thumbnailer", "update-mime-database", "eog", "Xvfb", "dbus-run-session",
                 "xdotool", "import")
    hostenv.need_module("python3-pil", lambda: __import__("PIL"))

    def gdk_pixbuf_bindings():
        import gi
        gi.require_version("GdkPixbuf", "2.0")
        from gi.repository import GdkPixbuf  # noqa: F401
    hostenv.need_module("gir1.2-gdkpixbuf-2.0", gdk_pixbuf_bindings)
    loaders = os.path.join(build, "pixbuf", "loaders")
    cache = os.path.join(build, "pixbuf", "loaders.cache")

    # The modules, as gdk-pixbuf-query-loaders describes them.
    modules = sorted(os.path.join(loaders, f) for f in os.listdir(loaders) if f.endswith(".so"))
    listed = subprocess.run([QUERY] + modules, check=True, capture_output=True, text=True).stdout
    entries = cache_entries(listed)
    ours = {n: e for n, e in entries.items() if n.startswith("lumeno-")}
    if len(ours) != len(modules):
        hostenv.fail("%d modules, %d described" % (len(modules), len(ours)))
    for name, mime, ext in [("lumeno-koa", "image/x-lumeno-koa", "koa"), ("lumeno-pi1", "image/x-lumeno-pi1", "pi1"),
                            ("lumeno-neo", "image/x-lumeno-neo", "neo"), ("lumeno-iff", "image/x-ilbm", "lbm")]:
        if name not in ours or mime not in ours[name][0] or ext not in ours[name][1]:
            hostenv.fail("%s does not read %s (*.%s): %s" % (name, mime, ext, ours.get(name)))
    # The MIME package's own types are all there; what gdk-pixbuf reads is not.
    import xml.etree.ElementTree as ET
    ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
    own = [t.get("type") for t in ET.parse(os.path.join(build, "data", "lumeno.xml")).getroot().iter(ns + "mime-type")]
    claimed = set().union(*(m for m, _ in ours.values()))
    for mime in ("image/png", "image/jpeg", "image/gif", "image/tiff", "image/bmp", "image/x-tga",
                 "image/x-portable-pixmap", "image/x-xbitmap",
                 # shared types of other formats than the ones read under
                 # their extensions (GIMP brush pipes, RealPix, camera raw)
                 "image/x-gimp-gih", "image/vnd.rn-realpix", "image/x-panasonic-rw"):
        if mime in claimed:
            hostenv.fail("the loader takes %s from its own loader or format" % mime)
    for mime in claimed:
        if mime.startswith("image/x-lumeno-") and mime not in own:
            hostenv.fail("%s is not a type of the MIME package" % mime)
    missing = [m for m in own if m not in claimed]
    if missing:
        print("types of the MIME package the loader does not read: %s" % missing)

    desktop = hostenv.Desktop(build)
    try:
        desktop.env["GDK_PIXBUF_MODULE_FILE"] = cache
        # Programs that know the file's MIME type (Eye of GNOME, Ristretto,
        # tumbler) make a loader for it; gdk-pixbuf-thumbnailer leaves the
        # choice to gdk-pixbuf, which goes by the file's name when its bytes
        # say nothing certain. Both give the picture's pixels. (This Degas
        # picture's first colour, 0x012, happens to be the TeX font metric
        # signature, so only the first way reads it.)
        by_type = r'''
import sys, gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
loader = GdkPixbuf.PixbufLoader.new_with_mime_type(sys.argv[2])
loader.write(open(sys.argv[1], "rb").read())
loader.close()
loader.get_pixbuf().savev(sys.argv[3], "png", [], [])
'''
        for ext in ("pi1", "neo", "koa"):
            path, png = desktop.picture(ext)
            out = os.path.join(desktop.root, ext + "-by-type.png")
            run = subprocess.run([sys.executable, "-c", by_type, path, "image/x-lumeno-" + ext, out], env=desktop.env,
                                 capture_output=True, text=True)
            if run.returncode != 0 or not hostenv.same_pixels(out, png):
                hostenv.fail("a loader for image/x-lumeno-%s does not give the picture: %s" % (ext, run.stderr))
            if ext == "pi1":
                continue
            out = os.path.join(desktop.root, ext + ".png")
            run = subprocess.run(["gdk-pixbuf-thumbnailer", "-s", "320", path, out], env=desktop.env,
                                 capture_output=True, text=True)
            if run.returncode != 0 or not hostenv.same_pixels(out, png):
                hostenv.fail("gdk-pixbuf-thumbnailer's PNG of the .%s picture differs: %s" % (ext, run.stderr))
        koa, koa_png = desktop.picture("koa")
        for size, want in ((320, koa_png), (128, None)):
            out = os.path.join(desktop.root, "thumb-%d.png" % size)
            run = subprocess.run(["gdk-pixbuf-thumbnailer", "-s", str(size), koa, out], env=desktop.env,
                                 capture_output=True, text=True)
            if run.returncode != 0 or not os.path.isfile(out):
                hostenv.fail("gdk-pixbuf-thumbnailer -s %d failed: %s" % (size, run.stderr))
            if want is None:
                want = os.path.join(desktop.root, "cli-thumb.png")
                subprocess.run([desktop.cli(), "thumbnail", "-s", str(size), koa, want], check=True)
            if not hostenv.same_pixels(out, want):
                hostenv.fail("gdk-pixbuf-thumbnailer's %d-pixel PNG differs from lumeno-cli's" % size)

        # A host that asks only for the size (gdk_pixbuf_get_file_info sets
        # it to 0) gets the size and no pixels; one that asks for less gets
        # the picture made at that size by the loader.
        probe = r'''
import sys, gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
fmt, w, h = GdkPixbuf.Pixbuf.get_file_info(sys.argv[1])
print(fmt.get_name() if fmt else None, w, h)
loader = GdkPixbuf.PixbufLoader.new_with_mime_type("image/x-lumeno-koa")
asked = []
loader.connect("size-prepared", lambda l, w, h: (asked.append((w, h)), l.set_size(80, 50)))
loader.write(open(sys.argv[1], "rb").read())
loader.close()
p = loader.get_pixbuf()
print(asked, p.get_width(), p.get_height())
bad = GdkPixbuf.PixbufLoader.new_with_mime_type("image/x-lumeno-koa")
try:
    bad.write(b"\x00\x60" + bytes(20))
    bad.close()
    print("damaged: read")
except Exception as e:
    print("damaged: refused")
'''
        run = subprocess.run([sys.executable, "-c", probe, koa], env=desktop.env, capture_output=True, text=True)
        lines = run.stdout.splitlines()
        if run.returncode != 0 or lines != ["lumeno-koa 320 200", "[(320, 200)] 80 50", "damaged: refused"]:
            hostenv.fail("gdk-pixbuf's loader API: %r %s" % (lines, run.stderr))

        # Eye of GNOME opens the picture and shows it at 100 %.
        desktop.start_display()
        shot = os.path.join(desktop.root, "eog.png")
        desktop.start(["dbus-run-session", "--", "eog", "--new-instance", koa])
        window = None
        deadline = time.time() + 60
        while time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "sunset.koa"], env=desktop.env,
                                   capture_output=True, text=True).stdout.split()
            if found:
                window = found[0]
                # The window is mapped; give it time to draw the picture.
                time.sleep(2)
                subprocess.run(["import", "-window", "root", shot], env=desktop.env, check=True)
                if hostenv.find_picture(shot, koa_png):
                    break
            time.sleep(0.5)
        keep = os.environ.get("LUMENO_KEEP_HOST_OUTPUT")
        if keep and os.path.isfile(shot):
            shutil.copy(shot, os.path.join(keep, "eog.png"))
        if window is None:
            hostenv.fail("Eye of GNOME opened no window for sunset.koa")
        at = hostenv.find_picture(shot, koa_png)
        if at is None:
            hostenv.fail("Eye of GNOME's window does not show the Koala picture's pixels")
        print("Eye of GNOME shows the picture at %d,%d" % at)
    finally:
        desktop.close()
    print("pixbuf loader test passed")


if __name__ == "__main__":
    main()
