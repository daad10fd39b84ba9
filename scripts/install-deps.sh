#!/usr/bin/env bash
# The Debian packages that building, running and testing need, in two lists:
# PACKAGES is what building and running need (all that ./run installs),
# TEST_PACKAGES what only the tests need (host programs, oracles, fuzzing),
# which ./test adds. Idempotent: apt-get update runs only when something is
# missing, so a second run takes seconds and needs no network.
#   scripts/install-deps.sh           installs PACKAGES
#   scripts/install-deps.sh --tests   installs PACKAGES and TEST_PACKAGES
#   scripts/install-deps.sh --check [--tests]
#                                     lists what is missing, installs nothing,
#                                     exits 1 when anything is
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config
  # codecs
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev libdeflate-dev
  # viewer
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  # the image-format plug-in for Qt 5 programs
  qtbase5-dev
  # the trust store that https certificates of the web services are checked against
  ca-certificates
  # desktop integration: MIME and desktop databases, their query tools,
  # launching entries as the desktop does, manual pages
  shared-mime-info desktop-file-utils xdg-utils libfile-mimeinfo-perl libglib2.0-bin man-db
  # scanning (the library is loaded at run time; its header for the build)
  libsane1 libsane-dev
  # the gdk-pixbuf loader and the GIMP file plug-in
  libgdk-pixbuf-2.0-dev libgimp2.0-dev
  # the Python module (pybind11 and the interpreter's headers)
  pybind11-dev python3-dev
)

TEST_PACKAGES=(
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing
  clang libclang-rt-14-dev
  # independent oracles and GUI test display
  imagemagick netpbm xvfb xauth x11-utils x11-apps python3 python3-pil util-linux
  # print and scan tests: PDF rendering, the scanner test backend's command line
  poppler-utils sane-utils
  # Qt 5 hosts of the plug-in: Gwenview, qimgv, KDE's preview service
  # (kio-extras' image thumbnailer, asked through KIO's development files)
  # and KDE's type lookup
  gwenview qimgv kio-extras libkf5kio-dev kde-cli-tools
  # a window manager for the tests of the window's maximised and full-screen states
  openbox
  # peer of the speed comparison (bench/compare.sh): vips, vipsthumbnail
  libvips-tools
  # GTK and thumbnail hosts the loader, the GIMP plug-in and the thumbnailer
  # are tested in, and what drives them (a session bus, window search, the
  # GObject bindings of gdk-pixbuf and GNOME's thumbnail factory)
  tumbler eog gimp libgdk-pixbuf2.0-bin bubblewrap dbus xdotool
  python3-gi gir1.2-gdkpixbuf-2.0 gir1.2-gnomedesktop-3.0
  # what the Python package's Pillow plug-in and Dask conversion use (the
  # module itself needs neither); python3-pil is above
  python3-numpy python3-dask python3-distributed
  # certificates for the test of a Dask cluster over TLS
  openssl
  # the web page: emscripten builds the format library for WebAssembly, with
  # the zlib source that binutils-source carries; the page is tested in
  # headless Chromium through chromedriver and selenium
  emscripten binutils-source chromium chromium-driver python3-selenium
)

check=0
tests=0
for arg in "$@"; do
  case "$arg" in
    --check) check=1 ;;
    --tests) tests=1 ;;
    *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
  esac
done

wanted=("${PACKAGES[@]}")
if [ "$tests" -eq 1 ]; then wanted+=("${TEST_PACKAGES[@]}"); fi

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$check" -eq 1 ]; then
  echo "install-deps: not installed: ${missing[*]}" >&2
  exit 1
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends --no-upgrade "${missing[@]}" >/dev/null
