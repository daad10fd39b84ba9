#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and
# another program find there: the desktop entry, the manual pages, the MIME
# package, the thumbnailer run as a file manager runs it, and the format
# library through find_package(Lumeno), and the Qt image-format plug-ins (Qt 6
# and Qt 5) where Qt programs look for them.
#   install-test.sh BUILD-DIR
# Tools that are missing make the test skip (exit 77), unless CI is set.
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix root"   # a prefix with a space on purpose

fail() { echo "FAIL: $*" >&2; exit 1; }
need() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      [ -n "${CI:-}" ] && fail "$tool is not installed (required when CI is set)"
      echo "SKIP: $tool is not installed"; exit 77
    fi
  done
}
need desktop-file-validate man update-mime-database ppmtopi1
# Debian's python3 carries PIL (python3-pil); another python3 on the PATH may not.
py=/usr/bin/python3
[ -x "$py" ] || py=$(command -v python3) || need python3
"$py" -c 'import PIL' 2>/dev/null || {
  [ -n "${CI:-}" ] && fail "python3-pil is not installed (required when CI is set)"
  echo "SKIP: python3-pil is not installed"; exit 77; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# What the build was told to leave out (cmake -DLUMENO_...=OFF).
enabled() { ! grep -q "^$1:BOOL=OFF" "$build/CMakeCache.txt"; }
thumbnailer=share/thumbnailers/lumeno.thumbnailer
if ! enabled LUMENO_INSTALL_THUMBNAILER; then
  [ ! -e "$prefix/$thumbnailer" ] || fail "the thumbnailer was installed though left out"
  thumbnailer=share/mime/packages/lumeno.xml
fi
for f in bin/lumeno-cli share/applications/lumeno.desktop \
         share/icons/hicolor/scalable/apps/lumeno.svg share/mime/packages/lumeno.xml \
         "$thumbnailer" share/man/man1/lumeno.1 \
         share/man/man1/lumeno-cli.1 include/lumeno/read/ReadImage.h \
         include/lumeno/core/ImageBuffer.h lib/cmake/Lumeno/LumenoConfig.cmake; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
if [ -f "$build/app/lumeno" ]; then
  [ -x "$prefix/bin/lumeno" ] || fail "bin/lumeno was not installed"
fi
# The plug-in goes into Qt's imageformats folder, taken below the prefix.
plugin_dir=$(sed -n 's/^LUMENO_QT_PLUGIN_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ -n "$plugin_dir" ]; then
  case $plugin_dir in /*) plugin_root=$plugin_dir ;; *) plugin_root="$prefix/$plugin_dir" ;; esac
  [ -f "$plugin_root/lumeno.so" ] || fail "the Qt plug-in is not in $plugin_dir"
  case $plugin_root in */imageformats) ;; *) fail "$plugin_dir is not an imageformats folder" ;; esac
fi

# The Qt 5 plug-in goes into Qt 5's imageformats folder below the prefix:
# the folder Qt 5 loads plug-ins from, relative to Qt 5's own prefix.
plugin5_dir=""
if grep -q '^LUMENO_BUILD_QT5_PLUGIN:BOOL=ON$' "$build/CMakeCache.txt"; then
  plugin5_dir=$(sed -n 's/^LUMENO_QT5_PLUGIN_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
fi
if [ -n "$plugin5_dir" ]; then
  case $plugin5_dir in /*) plugin5_root=$plugin5_dir ;; *) plugin5_root="$prefix/$plugin5_dir" ;; esac
  [ -f "$plugin5_root/lumeno.so" ] || fail "the Qt 5 plug-in is not in $plugin5_dir"
  qt5_plugins=$(qmake -qt5 -query QT_INSTALL_PLUGINS) || fail "qmake -qt5 gives no plug-in folder"
  qt5_prefix=$(qmake -qt5 -query QT_INSTALL_PREFIX)
  case $plugin5_dir in
    /*) ;;
    *) [ "$plugin5_root" = "$prefix/${qt5_plugins#"$qt5_prefix"/}/imageformats" ] ||
         fail "the Qt 5 plug-in is in $plugin5_dir, Qt 5 looks in $qt5_plugins/imageformats" ;;
  esac
fi

# The desktop entry.
desktop-file-validate "$prefix/share/applications/lumeno.desktop" || fail "desktop entry rejected"
grep -q '^MimeType=.*image/x-lumeno-koa;' "$prefix/share/applications/lumeno.desktop" ||
  fail "the desktop entry does not open Koala pictures"

# Both manual pages render without warnings and name the exit codes.
for page in lumeno lumeno-cli; do
  out=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/$page.1" 2>"$tmp/man.err") ||
    fail "man -l $page.1 failed"
  [ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err" >&2; fail "$page.1 gives warnings"; }
  grep -q "EXIT STATUS" <<<"$out" || fail "$page.1 has no exit status section"
done
man -l "$prefix/share/man/man1/lumeno-cli.1" 2>/dev/null | grep -q "does not exist" ||
  fail "lumeno-cli.1 does not list the read failures"

# The MIME package builds a database that knows the program's types.
update-mime-database "$prefix/share/mime" 2>/dev/null
grep -q '^image/x-lumeno-koa:\*\.koa$' "$prefix/share/mime/globs" || fail "no glob for .koa"

# Pictures: a Koala written by lumeno-cli, a Degas by netpbm, a small and a
# large PNG.
export PATH="$prefix/bin:$PATH"
"$py" - "$tmp" <<'PY'
import sys
from PIL import Image
d = sys.argv[1]
def ramp(w, h):
    im = Image.new("RGB", (w, h))
    im.putdata([(x * 255 // w, y * 255 // h, 90) for y in range(h) for x in range(w)])
    return im
ramp(320, 200).save(d + "/source.png")
ramp(60, 40).save(d + "/small.png")
ramp(900, 300).save(d + "/large.png")
ramp(320, 200).convert("P", palette=Image.ADAPTIVE, colors=16).convert("RGB").save(d + "/degas.ppm")
PY
lumeno-cli convert "$tmp/source.png" "$tmp/picture.koa"
ppmtopi1 "$tmp/degas.ppm" > "$tmp/picture.pi1" 2>/dev/null

# The thumbnailer's command line, as a file manager expands it.
if enabled LUMENO_INSTALL_THUMBNAILER; then
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/thumbnailers/lumeno.thumbnailer")
[ "$exec_line" = "lumeno-cli thumbnail -s %s %i %o" ] || fail "thumbnailer runs: $exec_line"
grep -q '^MimeType=.*image/x-lumeno-koa;.*image/x-lumeno-pi1;' \
  "$prefix/share/thumbnailers/lumeno.thumbnailer" || fail "thumbnailer types"
size_of() { "$py" -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); print("%dx%d" % im.size)' "$1"; }
check() {  # input size expected
  local in=$1 s=$2 want=$3
  local out="$tmp/thumb-$s-$(basename "$1").png"
  local cmd=${exec_line//%s/$s}
  cmd=${cmd//%i/\'$in\'}
  cmd=${cmd//%o/\'$out\'}
  eval "$cmd" || fail "$cmd failed"
  got=$(size_of "$out")
  [ "$got" = "$want" ] || fail "$(basename "$in") at $s: $got, expected $want"
}
check "$tmp/picture.koa" 128 128x80
check "$tmp/picture.koa" 256 256x160
check "$tmp/picture.pi1" 128 128x80
check "$tmp/picture.pi1" 256 256x160
check "$tmp/large.png" 128 128x43
check "$tmp/large.png" 256 256x85
check "$tmp/small.png" 256 60x40      # never enlarged
fi

# Another program reads a Koala picture through find_package(Lumeno).
mkdir -p "$tmp/consumer"
cat > "$tmp/consumer/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.22)
project(consumer CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Lumeno REQUIRED)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE Lumeno::formats)
# A Qt program that knows nothing of the formats: QImageReader and plug-ins.
find_package(Qt6 COMPONENTS Gui)
if(Qt6_FOUND)
  add_executable(qtreader qtreader.cpp)
  target_link_libraries(qtreader PRIVATE Qt6::Gui)
endif()
CM
cat > "$tmp/consumer/qtreader.cpp" <<'CPP'
#include <QCoreApplication>
#include <QImageReader>
#include <cstdio>
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QImageReader reader(QString::fromLocal8Bit(argv[1]));
  const QImage image = reader.read();
  if (image.isNull()) {
    std::fprintf(stderr, "%s\n", qPrintable(reader.errorString()));
    return 1;
  }
  std::printf("%dx%d\n", image.width(), image.height());
  return 0;
}
CPP
cat > "$tmp/consumer/main.cpp" <<'CPP'
#include <cstdio>
#include <memory>
#include "read/ReadImage.h"
int main(int argc, char** argv) {
  std::unique_ptr<lumeno::TQBitmap> bmp;
  const lumeno::ResultCode code = lumeno::ReadImageFile(argv[1], "", bmp);
  if (code != 0) return 10 + int(code);
  std::printf("%dx%d %08x\n", bmp->Width, bmp->Height, unsigned(bmp->GetPixel(0, 0)));
  return 0;
}
CPP
cmake -S "$tmp/consumer" -B "$tmp/consumer/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null ||
  fail "find_package(Lumeno) failed"
cmake --build "$tmp/consumer/build" >/dev/null || fail "the consumer does not build"
got=$("$tmp/consumer/build/consumer" "$tmp/picture.koa") || fail "the consumer cannot read the Koala picture"
want=$(lumeno-cli info "$tmp/picture.koa" | cut -f2)
[ "${got%% *}" = "$want" ] || fail "consumer read $got, lumeno-cli says $want"

# A Qt program opens the Koala picture through the installed plug-in, found
# where Qt looks for plug-ins below the prefix.
if [ -n "$plugin_dir" ] && [ -x "$tmp/consumer/build/qtreader" ]; then
  got=$(QT_PLUGIN_PATH=$(dirname "$plugin_root") "$tmp/consumer/build/qtreader" "$tmp/picture.koa") ||
    fail "a Qt program cannot read the Koala picture through the installed plug-in"
  [ "$got" = "$want" ] || fail "the Qt program read $got, lumeno-cli says $want"
fi
# A Qt 5 program likewise, through the installed Qt 5 plug-in.
if [ -n "$plugin5_dir" ]; then
  g++ -std=c++17 -fPIC "$tmp/consumer/qtreader.cpp" -o "$tmp/qtreader5" $(pkg-config --cflags --libs Qt5Gui) ||
    fail "the Qt 5 reader does not build"
  got=$(QT_PLUGIN_PATH=$(dirname "$plugin5_root") "$tmp/qtreader5" "$tmp/picture.koa") ||
    fail "a Qt 5 program cannot read the Koala picture through the installed plug-in"
  [ "$got" = "$want" ] || fail "the Qt 5 program read $got, lumeno-cli says $want"
fi

# The gdk-pixbuf loader: its modules in gdk-pixbuf's loaders folder taken
# below the prefix, a loaders cache beside them listing them, and a GTK
# program (gdk-pixbuf-thumbnailer) reading a Koala picture through that
# cache, the type known from the installed MIME package.
if [ -d "$build/pixbuf/loaders" ] && enabled LUMENO_BUILD_PIXBUF_LOADER; then
  need pkg-config gdk-pixbuf-thumbnailer
  pixbuf_dir=$(sed -n 's/^LUMENO_PIXBUF_LOADER_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
  gdk_prefix=$(pkg-config --variable=prefix gdk-pixbuf-2.0)
  gdk_dir=$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)
  [ "$gdk_prefix/$pixbuf_dir" = "$gdk_dir" ] || fail "the loader goes to $pixbuf_dir, gdk-pixbuf looks in $gdk_dir"
  loaders="$prefix/$pixbuf_dir"
  for f in lumeno-koa.so lumeno-pi1.so lumeno/liblumeno-pixbuf.so ../loaders.cache; do
    [ -f "$loaders/$f" ] || fail "$pixbuf_dir/$f was not installed"
  done
  grep -q "^\"$loaders/lumeno-koa.so\"" "$loaders/../loaders.cache" || fail "the loaders cache does not list the modules"
  XDG_DATA_DIRS="$prefix/share:/usr/share" GDK_PIXBUF_MODULE_FILE="$loaders/../loaders.cache" \
    gdk-pixbuf-thumbnailer -s 320 "$tmp/picture.koa" "$tmp/pixbuf.png" || fail "gdk-pixbuf cannot read the Koala picture"
  [ "$(size_of "$tmp/pixbuf.png")" = "$(lumeno-cli info "$tmp/picture.koa" | cut -f2)" ] ||
    fail "gdk-pixbuf read the Koala picture at $(size_of "$tmp/pixbuf.png")"
fi

# The GIMP plug-in, in a folder of its name in GIMP's plug-ins folder taken
# below the prefix; GIMP told to look there too opens a Koala picture.
if [ -x "$build/gimp/plug-ins/file-lumeno/file-lumeno" ] && enabled LUMENO_BUILD_GIMP_PLUGIN; then
  need pkg-config gimp
  gimp_dir=$(sed -n 's/^LUMENO_GIMP_PLUGIN_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
  [ "$(pkg-config --variable=prefix gimp-2.0)/$gimp_dir" = "$(pkg-config --variable=gimplibdir gimp-2.0)/plug-ins" ] ||
    fail "the GIMP plug-in goes to $gimp_dir, not GIMP's plug-ins folder"
  [ -x "$prefix/$gimp_dir/file-lumeno/file-lumeno" ] || fail "$gimp_dir/file-lumeno/file-lumeno was not installed"
  home="$tmp/gimp-home"
  mkdir -p "$home/.config/GIMP/2.10"
  printf '(plug-in-path "${gimp_plug_in_dir}/plug-ins:%s")\n' "$prefix/$gimp_dir" > "$home/.config/GIMP/2.10/gimprc"
  ( cd "$tmp" && HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" gimp -i -d -f \
    -b '(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "picture.koa" "picture.koa"))) (layer (car (gimp-image-get-active-layer image)))) (file-png-save-defaults RUN-NONINTERACTIVE image layer "gimp.png" "gimp.png"))' \
    -b '(gimp-quit 0)' >"$tmp/gimp.log" 2>&1 ) || true
  [ -f "$tmp/gimp.png" ] || { cat "$tmp/gimp.log" >&2; fail "GIMP does not open the Koala picture through the installed plug-in"; }
  [ "$(size_of "$tmp/gimp.png")" = "$(lumeno-cli info "$tmp/picture.koa" | cut -f2)" ] || fail "GIMP read the Koala picture at another size"
fi
echo "install test passed"
