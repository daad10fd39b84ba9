"""What the host-program tests share: a private desktop (HOME, XDG folders
holding the program's MIME package), a virtual X display, the pictures to
open and the rule for missing hosts: skip (exit 77) outside CI, fail in CI."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def need(*tools):
    """Every tool must be on the PATH (or an absolute path that exists)."""
    for tool in tools:
        if shutil.which(tool) is None and not os.access(tool, os.X_OK):
            if os.environ.get("CI"):
                fail(tool + " is not installed (required when CI is set)")
            print("SKIP: " + tool + " is not installed")
            sys.exit(SKIP)


def need_module(name, importer):
    try:
        return importer()
    except (ImportError, ValueError) as e:
        if os.environ.get("CI"):
            fail("%s is not available (required when CI is set): %s" % (name, e))
        print("SKIP: %s is not available: %s" % (name, e))
        sys.exit(SKIP)


class Desktop:
    """A private home and XDG folders, with the MIME package of the build
    installed and its database made, as a user's desktop has it after
    installing the program."""

    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.root = tempfile.mkdtemp(prefix="lumeno-host-")
        self.home = os.path.join(self.root, "home")
        self.data = os.path.join(self.home, ".local", "share")
        self.cache = os.path.join(self.home, ".cache")
        self.config = os.path.join(self.home, ".config")
        self.runtime = os.path.join(self.root, "runtime")
        self.pictures = os.path.join(self.root, "pictures")
        for d in (self.data, self.cache, self.config, self.pictures):
            os.makedirs(d)
        os.makedirs(self.runtime, mode=0o700)
        mime = os.path.join(self.data, "mime")
        os.makedirs(os.path.join(mime, "packages"))
        shutil.copy(os.path.join(self.build, "data", "lumeno.xml"), os.path.join(mime, "packages"))
        subprocess.run(["update-mime-database", mime], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.env = dict(os.environ)
        self.env.update(HOME=self.home, XDG_DATA_HOME=self.data, XDG_CACHE_HOME=self.cache,
                        XDG_CONFIG_HOME=self.config, XDG_RUNTIME_DIR=self.runtime,
                        XDG_DATA_DIRS="/usr/local/share:/usr/share", NO_AT_BRIDGE="1")
        for name in ("DBUS_SESSION_BUS_ADDRESS", "GDK_PIXBUF_MODULE_FILE"):
            self.env.pop(name, None)
        self.processes = []

    def cli(self):
        return os.path.join(self.build, "lumeno-cli")

    def picture(self, ext):
        """The sample picture as ext: the samples' own file (sunset.pi1,
        sunset.neo, ...) or else sunset.png converted by lumeno-cli (a
        Koala). Returns its path and the path of lumeno-cli's PNG of it."""
        samples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples")
        path = os.path.join(self.pictures, "sunset." + ext)
        png = os.path.join(self.root, "sunset-" + ext + ".png")
        if os.path.isfile(os.path.join(samples, "sunset." + ext)):
            shutil.copy(os.path.join(samples, "sunset." + ext), path)
        else:
            subprocess.run([self.cli(), "convert", os.path.join(samples, "sunset.png"), path], check=True)
        subprocess.run([self.cli(), "convert", path, png], check=True)
        return path, png

    def start(self, argv, **kw):
        p = subprocess.Popen(argv, env=self.env, stdout=kw.pop("stdout", subprocess.DEVNULL),
                             stderr=kw.pop("stderr", subprocess.DEVNULL), start_new_session=True, **kw)
        self.processes.append(p)
        return p

    def start_display(self):
        """A virtual X server on a free display, found race-free by -displayfd."""
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write)
        self.processes.append(xvfb)
        number = b""
        deadline = time.time() + 30
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            fail("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, 15)
                except ProcessLookupError:
                    pass
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, 9)
                    p.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def same_pixels(a_path, b_path):
    """True when two pictures have the same size and the same RGB pixels."""
    from PIL import Image
    a = Image.open(a_path).convert("RGB")
    b = Image.open(b_path).convert("RGB")
    return a.size == b.size and a.tobytes() == b.tobytes()


def find_picture(shot_path, picture_path):
    """Where the picture stands pixel for pixel in the screenshot, as (x, y),
    or None."""
    from PIL import Image
    shot = Image.open(shot_path).convert("RGB")
    pic = Image.open(picture_path).convert("RGB")
    sw, sh = shot.size
    pw, ph = pic.size
    sb, pb = shot.tobytes(), pic.tobytes()
    first = pb[:pw * 3]
    for y in range(sh - ph + 1):
        line = sb[y * sw * 3:(y + 1) * sw * 3]
        i = line.find(first)
        while i >= 0:
            if i % 3 == 0:
                x = i // 3
                if all(sb[((y + r) * sw + x) * 3:((y + r) * sw + x + pw) * 3] == pb[r * pw * 3:(r + 1) * pw * 3]
                       for r in range(ph)):
                    return x, y
            i = line.find(first, i + 1)
    return None
