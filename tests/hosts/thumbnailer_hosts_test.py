#!/usr/bin/python3
"""The thumbnailer entry run by the desktops' own thumbnail services: tumbler
(Thunar, Xfce) over D-Bus and GNOME's thumbnail factory make a thumbnail of
a Koala, a Degas and a NEOchrome picture in ~/.cache/thumbnails, a PNG
naming its file by Thumb::URI, with the pixels lumeno-cli's thumbnail has;
tumbler alike when the gdk-pixbuf loader is installed too.
    thumbnailer_hosts_test.py BUILD-DIR"""
import hashlib
import os
import shutil
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostenv  # noqa: E402

TUMBLERD = "/usr/lib/x86_64-linux-gnu/tumbler-1/tumblerd"
TYPES = {"koa": "image/x-lumeno-koa", "pi1": "image/x-lumeno-pi1", "neo": "image/x-lumeno-neo"}


def thumbnail_path(desktop, uri):
    return os.path.join(desktop.cache, "thumbnails", "normal", hashlib.md5(uri.encode()).hexdigest() + ".png")


def check_thumbnail(desktop, host, path, uri):
    from PIL import Image
    thumb = thumbnail_path(desktop, uri)
    if not os.path.isfile(thumb):
        hostenv.fail("%s made no thumbnail of %s (%s)" % (host, os.path.basename(path), thumb))
    im = Image.open(thumb)
    if im.format != "PNG":
        hostenv.fail("%s's thumbnail of %s is no PNG" % (host, path))
    if im.info.get("Thumb::URI") != uri:
        hostenv.fail("%s's thumbnail names %r, not %r" % (host, im.info.get("Thumb::URI"), uri))
    # What the thumbnailer made, as lumeno-cli makes it for that size.
    want = os.path.join(desktop.root, "want.png")
    subprocess.run([desktop.cli(), "thumbnail", "-s", "128", path, want], check=True)
    if not hostenv.same_pixels(thumb, want):
        hostenv.fail("%s's thumbnail of %s differs from lumeno-cli's" % (host, os.path.basename(path)))
    print("%s: %s -> %dx%d thumbnail" % (host, os.path.basename(path), im.size[0], im.size[1]))
    keep = os.environ.get("LUMENO_KEEP_HOST_OUTPUT")  # a folder to look at the thumbnails in
    if keep:
        shutil.copy(thumb, os.path.join(keep, "%s-%s.png" % (host, os.path.basename(path))))


def tumbler(desktop, pictures):
    """Asks tumblerd (started by the session bus on the first call) for the
    thumbnails and waits for it to finish."""
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    state = {"handle": None, "ready": [], "errors": [], "finished": False}

    def on_signal(_conn, _sender, _path, _iface, name, params):
        if name == "Ready":
            state["ready"] += params[1]
        elif name == "Error":
            state["errors"].append((params[1], params[3]))
        elif name == "Finished" and params[0] == state["handle"]:
            state["finished"] = True
            loop.quit()

    bus.signal_subscribe(None, "org.freedesktop.thumbnails.Thumbnailer1", None,
                         "/org/freedesktop/thumbnails/Thumbnailer1", None, Gio.DBusSignalFlags.NONE, on_signal)
    uris = [uri for _, uri, _ in pictures]
    mimes = [mime for _, _, mime in pictures]
    reply = bus.call_sync("org.freedesktop.thumbnails.Thumbnailer1", "/org/freedesktop/thumbnails/Thumbnailer1",
                          "org.freedesktop.thumbnails.Thumbnailer1", "Queue",
                          GLib.Variant("(asasssu)", (uris, mimes, "normal", "default", 0)),
                          GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 60000, None)
    state["handle"] = reply[0]
    GLib.timeout_add_seconds(60, loop.quit)
    loop.run()
    if not state["finished"]:
        hostenv.fail("tumbler did not finish in 60 s")
    if state["errors"]:
        hostenv.fail("tumbler reports: %s" % state["errors"])
    for path, uri, _ in pictures:
        check_thumbnail(desktop, "tumbler", path, uri)


def gnome(desktop, pictures):
    import gi
    gi.require_version("GnomeDesktop", "3.0")
    from gi.repository import GnomeDesktop
    factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
    for path, uri, mime in pictures:
        mtime = int(os.stat(path).st_mtime)
        if not factory.can_thumbnail(uri, mime, mtime):
            hostenv.fail("GNOME's factory has no thumbnailer for %s" % mime)
        pixbuf = factory.generate_thumbnail(uri, mime)
        if pixbuf is None:
            hostenv.fail("GNOME's factory made no thumbnail of %s" % path)
        factory.save_thumbnail(pixbuf, uri, mtime)
        check_thumbnail(desktop, "GNOME", path, uri)


def inside(build, which):
    """Runs in the private session bus, with the private desktop's variables."""
    desktop = hostenv.Desktop.__new__(hostenv.Desktop)
    desktop.build = build
    desktop.root = os.environ["LUMENO_TEST_ROOT"]
    desktop.cache = os.environ["XDG_CACHE_HOME"]
    pictures = []
    for ext, mime in TYPES.items():
        path = os.path.join(desktop.root, "pictures", "sunset." + ext)
        pictures.append((path, "file://" + urllib.parse.quote(path), mime))
    (tumbler if which == "tumbler" else gnome)(desktop, pictures)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--inside":
        inside(sys.argv[2], sys.argv[3])
        return
    build = os.path.abspath(sys.argv[1])
    hostenv.need("dbus-run-session", "update-mime-database", TUMBLERD)
    hostenv.need_module("python3-pil", lambda: __import__("PIL"))
    hostenv.need_module("python3-gi", lambda: __import__("gi"))

    def gnome_desktop():
        import gi
        gi.require_version("GnomeDesktop", "3.0")
        from gi.repository import GnomeDesktop  # noqa: F401
    hostenv.need_module("gir1.2-gnomedesktop-3.0", gnome_desktop)

    # tumbler once more with the gdk-pixbuf loader installed as well: its own
    # gdk-pixbuf thumbnailer then knows the types too, and the previews must
    # come out the same whichever of the two makes them.
    cache = os.path.join(build, "pixbuf", "loaders.cache")
    runs = [("tumbler", None), ("gnome", None)] + ([("tumbler", cache)] if os.path.isfile(cache) else [])
    for which, loaders in runs:
        desktop = hostenv.Desktop(build)
        try:
            for ext in TYPES:
                desktop.picture(ext)
            # The thumbnailer entry the build installs, found on the PATH as
            # an installed lumeno-cli is.
            os.makedirs(os.path.join(desktop.data, "thumbnailers"))
            shutil.copy(os.path.join(build, "data", "lumeno.thumbnailer"), os.path.join(desktop.data, "thumbnailers"))
            bin_dir = build
            if which == "gnome":
                # The factory runs a thumbnailer in a bubblewrap sandbox that
                # shows /usr, where an installed lumeno-cli is, and of the
                # user's files only the picture. The sandbox is the real one
                # with the build folder shown read-only as well: bwrap is
                # found on the PATH, so a bwrap first on it adds that.
                bin_dir = os.path.join(desktop.root, "sandbox")
                os.makedirs(bin_dir)
                # The folder is shown just before the thumbnailer's command:
                # the sandbox's own options put a new /tmp in place, which
                # would hide a build folder below /tmp shown earlier.
                bwrap = shutil.which("bwrap")
                if bwrap:
                    with open(os.path.join(bin_dir, "bwrap"), "w") as f:
                        f.write("#!%s\n"
                                "import os, sys\n"
                                "args = sys.argv[1:]\n"
                                "at = next((i for i, a in enumerate(args)\n"
                                "           if os.path.basename(a) == 'lumeno-cli'), len(args))\n"
                                "args[at:at] = ['--ro-bind', %r, %r]\n"
                                "os.execv(%r, [%r] + args)\n"
                                % (sys.executable, build, build, bwrap, bwrap))
                    os.chmod(os.path.join(bin_dir, "bwrap"), 0o755)
                bin_dir = bin_dir + os.pathsep + build
            desktop.env["PATH"] = bin_dir + os.pathsep + desktop.env.get("PATH", "")
            desktop.env["LUMENO_TEST_ROOT"] = desktop.root
            if loaders:
                desktop.env["GDK_PIXBUF_MODULE_FILE"] = loaders
            run = subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inside",
                                  build, which], env=desktop.env, timeout=240)
            if run.returncode != 0:
                sys.exit(run.returncode)
        finally:
            desktop.close()
    print("thumbnailer hosts test passed")


if __name__ == "__main__":
    main()
