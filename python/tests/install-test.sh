#!/usr/bin/env bash
# The Python package as cmake --install leaves it: installed into a
# temporary prefix, imported from there alone (not from the build), and the
# Pillow one-liner of the README run in a folder of its own.
#   install-test.sh BUILD-DIR PYTHON PYTHON-DIR
# PYTHON-DIR is the package folder below the prefix (lib/python3/dist-packages).
# A missing Pillow makes the test skip (exit 77), unless CI is set.
set -euo pipefail
build=$(cd "$1" && pwd)
py=$2
pydir=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix root"   # a prefix with a space on purpose

fail() { echo "FAIL: $*" >&2; exit 1; }
"$py" -c 'import PIL' 2>/dev/null || {
  [ -n "${CI:-}" ] && fail "python3-pil is not installed (required when CI is set)"
  echo "SKIP: python3-pil is not installed"; exit 77; }

cmake --install "$build" --prefix "$prefix" >/dev/null
case $pydir in /*) site=$pydir ;; *) site="$prefix/$pydir" ;; esac
for f in __init__.py __init__.pyi _lumeno.pyi py.typed pillow.py dask/__init__.py dask/__main__.py; do
  [ -f "$site/lumeno/$f" ] || fail "lumeno/$f was not installed in $pydir"
done
ls "$site"/lumeno/_lumeno.*.so >/dev/null 2>&1 || fail "the compiled module was not installed in $pydir"

# Nothing of the build may be reached: a clean environment, the prefix's
# folder as the only addition to Python's own.
run() { (cd "$tmp/work" && env -i PATH=/usr/bin:/bin HOME="$tmp" PYTHONPATH="$site" PYTHONDONTWRITEBYTECODE=1 "$@"); }
mkdir -p "$tmp/work"
run "$py" - <<'PY'
import lumeno, numpy
from PIL import Image
assert "prefix root" in lumeno.__file__, lumeno.__file__
ramp = Image.new("RGB", (320, 200))
ramp.putdata([(x * 255 // 319, y * 255 // 199, 90) for y in range(200) for x in range(320)])
lumeno.write(numpy.asarray(ramp), "x.koa")
PY
run "$py" -c "import lumeno.pillow; from PIL import Image; Image.open('x.koa').save('x.png')" ||
  fail "the Pillow one-liner failed"
got=$(run "$py" -c "from PIL import Image; im = Image.open('x.png'); print(im.format, im.size)")
[ "$got" = "PNG (320, 200)" ] || fail "x.png is $got"
run "$py" - <<'PY' || fail "x.png is not the Koala picture"
import lumeno, numpy
from PIL import Image
want = numpy.asarray(lumeno.read("x.koa"))[..., :3]
assert (numpy.asarray(Image.open("x.png").convert("RGB")) == want).all()
PY
run "$py" -m lumeno.dask --help >/dev/null || fail "python3 -m lumeno.dask does not start"
echo "python install test passed"
