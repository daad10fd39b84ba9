#!/usr/bin/env bash
# The Qt 5 build of the image-format plug-in in the real Qt 5 programs, each
# started headless as the desktop starts it (its own X server, a D-Bus
# session), with the plug-in found through QT_PLUGIN_PATH and the MIME
# package installed in a private XDG_DATA_HOME:
#   - Gwenview shows a Koala picture: a screenshot holds its colours;
#   - qimgv shows it likewise;
#   - KDE's preview service (KIO::PreviewJob with kio-extras' image
#     thumbnailer, what Dolphin and the file dialogs use) makes its
#     thumbnail, stored in the thumbnail cache with its Thumb::URI.
#   qt5-hosts.sh BUILD-DIR SOURCE-DIR [KIO-PREVIEW-PROGRAM]
# A missing host makes the test skip (exit 77), unless CI is set.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
kio_preview=${3:-}

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() {
  [ -n "${CI:-}" ] && fail "$1 (required when CI is set)"
  echo "SKIP: $1"; exit 77
}
for tool in gwenview qimgv kmimetypefinder5 Xvfb import dbus-run-session update-mime-database; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[ -n "$kio_preview" ] && [ -x "$kio_preview" ] || skip "KIO's development files (libkf5kio-dev) are not installed"
[ -f /usr/lib/x86_64-linux-gnu/qt5/plugins/kf5/thumbcreator/imagethumbnail.so ] ||
  skip "kio-extras' image thumbnailer is not installed"
py=/usr/bin/python3
"$py" -c 'import PIL' 2>/dev/null || skip "python3-pil is not installed"
plugin="$build/plugins-qt5/imageformats/lumeno.so"
[ -f "$plugin" ] || fail "the Qt 5 plug-in was not built ($plugin)"

tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A private desktop: home, settings, cache and the MIME package.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME/mime/packages" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$build/data/lumeno.xml" "$XDG_DATA_HOME/mime/packages/"
update-mime-database "$XDG_DATA_HOME/mime"
export QT_PLUGIN_PATH="$build/plugins-qt5"
unset QT_QPA_PLATFORM XDG_CURRENT_DESKTOP KDE_FULL_SESSION

# The picture: the sunset sample as a Koala picture, alone in its folder
# (the viewers list the folder), and what the program itself decodes of it.
mkdir "$tmp/pictures"
koa="$tmp/pictures/sunset.koa"
"$build/lumeno-cli" convert "$source_dir/samples/sunset.png" "$koa" >/dev/null
"$build/lumeno-cli" convert "$koa" "$tmp/expected.png" >/dev/null

# KDE's own type lookup finds the installed package's type.
kde_type=$(kmimetypefinder5 "$koa" 2>/dev/null)
[ "$kde_type" = "image/x-lumeno-koa" ] || fail "KDE takes the picture for $kde_type"

# A display of our own.
dfile="$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dfile" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$dfile" ] && break; sleep 0.1; done
[ -s "$dfile" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$dfile")"

# Whether a screenshot shows the picture: each of the picture's main
# colours (those of at least 5 % of its pixels) covers at least half as
# many pixels of the screen as of the picture, which is shown unscaled or
# larger.
shows_picture() {  # screenshot
  "$py" - "$tmp/expected.png" "$1" <<'PY'
import sys
from collections import Counter
from PIL import Image
picture = Image.open(sys.argv[1]).convert("RGB")
screen = Image.open(sys.argv[2]).convert("RGB")
want = Counter(picture.getdata())
have = Counter(screen.getdata())
total = picture.width * picture.height
main = [(c, n) for c, n in want.most_common() if n >= total * 0.05]
missing = [(c, n, have.get(c, 0)) for c, n in main if have.get(c, 0) < n / 2]
print("colours %s: %s" % ([c for c, _ in main], "missing %s" % missing if missing else "all shown"))
sys.exit(1 if missing or len(main) < 2 else 0)
PY
}

# Starts a viewer in a D-Bus session of its own, in a process group of its
# own, and waits up to 40 s for a screenshot that shows the picture; then
# ends that group.
viewer_shows() {  # name program...
  local name=$1; shift
  local shot="$tmp/$name.png" shown=1
  setsid dbus-run-session -- "$@" >"$tmp/$name.log" 2>&1 &
  local group=$!
  for _ in $(seq 40); do
    sleep 1
    import -window root "$shot" 2>/dev/null || continue
    if shows_picture "$shot" >"$tmp/$name.check"; then shown=0; break; fi
  done
  kill -- -"$group" 2>/dev/null || true
  wait "$group" 2>/dev/null || true
  cat "$tmp/$name.check"
  if [ "$shown" -ne 0 ]; then
    cp "$shot" "${LUMENO_HOST_SHOTS:-$tmp}/" 2>/dev/null || true
    tail -20 "$tmp/$name.log" >&2
    fail "$name does not show the Koala picture"
  fi
  [ -n "${LUMENO_HOST_SHOTS:-}" ] && cp "$shot" "$LUMENO_HOST_SHOTS/" || true
  echo "$name shows the Koala picture"
}

viewer_shows gwenview gwenview "$koa"
viewer_shows qimgv qimgv "$koa"

# KDE's preview service. The job runs the thumbnail worker, which loads the
# image thumbnailer, which reads through QImageReader and so through the
# plug-in; the preview is stored in the freedesktop thumbnail cache.
uri="file://$koa"
type=$(setsid dbus-run-session -- "$kio_preview" "$koa" 128 "$tmp/preview.png" 2>"$tmp/kio.log") ||
  { cat "$tmp/kio.log" >&2; fail "KIO made no preview of the Koala picture"; }
[ "$type" = "image/x-lumeno-koa" ] || fail "KIO takes the picture for $type"
cached="$XDG_CACHE_HOME/thumbnails/normal/$(printf '%s' "$uri" | md5sum | cut -d' ' -f1).png"
[ -f "$cached" ] || fail "no thumbnail in the cache ($cached)"
"$py" - "$cached" "$tmp/preview.png" "$tmp/expected.png" "$uri" <<'PY' || fail "the KIO thumbnail is not the picture's"
import sys
from PIL import Image
cached, preview, expected, uri = sys.argv[1:]
thumb = Image.open(cached)
assert thumb.info.get("Thumb::URI") == uri, thumb.info
assert thumb.info.get("Thumb::Mimetype") == "image/x-lumeno-koa", thumb.info
assert thumb.size == (128, 80), thumb.size
assert Image.open(preview).size == (128, 80)
# The thumbnail is the picture made smaller: close to it, pixel by pixel.
small = Image.open(expected).convert("RGB").resize(thumb.size, Image.BOX)
got = thumb.convert("RGB")
diff = sum(abs(a - b) for p, q in zip(got.getdata(), small.getdata()) for a, b in zip(p, q))
mean = diff / (thumb.width * thumb.height * 3)
print("KIO thumbnail %dx%d, mean difference %.1f" % (thumb.width, thumb.height, mean))
assert mean < 16, mean
PY
[ -n "${LUMENO_HOST_SHOTS:-}" ] && cp "$cached" "$LUMENO_HOST_SHOTS/kio-thumbnail.png" || true
echo "Qt 5 hosts passed"
