"""What the Python tests share: the dependencies they need, the programs
and files they compare with, and fixtures made at test time."""

import os
import shutil
import subprocess
import tempfile
import unittest

CI = bool(os.environ.get("CI"))


class Missing(Exception):
    """A dependency of a test module is not there: run.py fails the test in
    CI and skips it elsewhere."""


def require(*modules):
    for name in modules:
        try:
            __import__(name)
        except ImportError as e:
            raise Missing("%s is not importable (%s); scripts/install-deps.sh installs it" % (name, e))


def program(name):
    path = shutil.which(name)
    if not path:
        raise Missing("%s is not installed; scripts/install-deps.sh --tests installs it" % name)
    return path


def cli():
    path = os.environ.get("LUMENO_CLI")
    if not path or not os.access(path, os.X_OK):
        raise Missing("LUMENO_CLI does not name lumeno-cli (CTest sets it)")
    return path


def realworld():
    # CI keeps a copy of shared/ beside the clone; CTest passes its place.
    path = os.path.join(os.environ.get("LUMENO_SHARED", ""), "realworld", "files")
    if not os.path.isdir(path):
        raise Missing("the realworld pictures are not at %s" % path)
    return path


def run_cli(*args):
    """lumeno-cli with args: (exit status, stderr)."""
    done = subprocess.run([cli(), *args], capture_output=True, text=True)
    return done.returncode, done.stderr


def read_failure(path):
    """lumeno-cli info of path: (exit status, the viewer's message), the
    message without the "lumeno-cli: PATH: " lumeno-cli puts before it."""
    status, stderr = run_cli("info", path)
    line = stderr.strip()
    prefix = "lumeno-cli: " + path + ": "
    return status, line[len(prefix):] if line.startswith(prefix) else line


class TempDirTest(unittest.TestCase):
    """A fresh folder per test, self.dir; self.path(name) inside it."""

    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="lumeno-py-")
        self.dir = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, *names):
        return os.path.join(self.dir, *names)


def ramp(width, height, alpha=False):
    """A Pillow picture with every pixel distinct enough to show a swapped
    channel or a shifted row: red across, green down, blue mixed."""
    from PIL import Image
    im = Image.new("RGBA" if alpha else "RGB", (width, height))
    px = []
    for y in range(height):
        for x in range(width):
            p = (x * 255 // max(1, width - 1), y * 255 // max(1, height - 1), (x * 7 + y * 13) & 255)
            px.append(p + ((x + y) * 255 // max(1, width + height - 2),) if alpha else p)
    im.putdata(px)
    return im


def sixteen_colours(width, height):
    """A ramp reduced to 16 colours (what retro writers hold exactly)."""
    from PIL import Image
    return ramp(width, height).convert("P", palette=Image.ADAPTIVE, colors=16).convert("RGB")
