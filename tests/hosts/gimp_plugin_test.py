#!/usr/bin/python3
"""The GIMP file plug-in in GIMP 2.10 itself: `gimp -i -b` opens a Koala and
a Degas picture through it as an image of one layer and exports that as
PNG, with the pixels of lumeno-cli's picture; a damaged file is refused
with the reader's message.
    gimp_plugin_test.py BUILD-DIR"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostenv  # noqa: E402


def scheme_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    build = os.path.abspath(sys.argv[1])
    hostenv.need("gimp")
    hostenv.need_module("python3-pil", lambda: __import__("PIL"))
    plugin = os.path.join(build, "gimp", "plug-ins", "file-lumeno", "file-lumeno")
    if not os.path.isfile(plugin):
        hostenv.fail("the plug-in was not built: " + plugin)
    desktop = hostenv.Desktop(build)
    try:
        # GIMP finds a user's plug-ins in folders of their own name below
        # its configuration folder's plug-ins.
        folder = os.path.join(desktop.config, "GIMP", "2.10", "plug-ins", "file-lumeno")
        os.makedirs(folder)
        shutil.copy(plugin, folder)
        batch = []
        expected = []
        for ext in ("koa", "pi1"):
            path, png = desktop.picture(ext)
            out = os.path.join(desktop.root, "gimp-" + ext + ".png")
            expected.append((ext, out, png))
            batch.append("(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE %s %s)))"
                         " (layer (car (gimp-image-get-active-layer image))))"
                         " (gimp-message (string-append \"layers of %s: \" (number->string (car (gimp-image-get-layers image)))))"
                         " (file-png-save-defaults RUN-NONINTERACTIVE image layer %s %s))"
                         % (scheme_string(path), scheme_string(path), ext, scheme_string(out), scheme_string(out)))
        damaged = os.path.join(desktop.pictures, "damaged.koa")
        with open(damaged, "wb") as f:
            f.write(b"\x00\x60" + bytes(40))
        batch.append("(gimp-file-load RUN-NONINTERACTIVE %s %s)" % (scheme_string(damaged), scheme_string(damaged)))
        argv = ["gimp", "-i", "-d", "-f"]
        for b in batch:
            argv += ["-b", b]
        argv += ["-b", "(gimp-quit 0)"]
        run = subprocess.run(argv, env=desktop.env, cwd=desktop.root, capture_output=True, text=True, timeout=240)
        log = run.stdout + run.stderr
        keep = os.environ.get("LUMENO_KEEP_HOST_OUTPUT")
        for ext, out, png in expected:
            if not os.path.isfile(out):
                hostenv.fail("GIMP exported no PNG of the .%s picture:\n%s" % (ext, log))
            if not hostenv.same_pixels(out, png):
                hostenv.fail("GIMP's .%s picture differs from lumeno-cli's" % ext)
            if "layers of %s: 1" % ext not in log:
                hostenv.fail("GIMP's image of the .%s picture is not one layer:\n%s" % (ext, log))
            if keep:
                shutil.copy(out, keep)
            print("GIMP opened the .%s picture as one layer, pixels as lumeno-cli's" % ext)
        if "can't be opened" not in log:
            hostenv.fail("GIMP did not report the damaged picture with the reader's message:\n%s" % log)
    finally:
        desktop.close()
    print("GIMP plug-in test passed")


if __name__ == "__main__":
    main()
