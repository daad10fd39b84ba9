#!/usr/bin/env bash
# The MIME package claims no extension that belongs to other files: in a
# private MIME database made of the system's packages and ours, files that
# are no pictures keep the types the desktop gives them, while pictures get
# ours (by name, or by signature where the name is shared). Asked as the
# desktops ask: xdg-mime (File::MimeInfo without a desktop), GLib's gio (GTK
# file managers) and KDE's kmimetypefinder5 (Qt's MIME database).
#   mime-claims.sh BUILD-DIR SOURCE-DIR
# Missing tools make the test skip (exit 77), unless CI is set.
set -euo pipefail
build=$(cd "$1" && pwd)
samples=$(cd "$2/samples" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
finders=()
for tool in xdg-mime mimetype update-mime-database gio kmimetypefinder5; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    [ -n "${CI:-}" ] && fail "$tool is not installed (required when CI is set)"
    case $tool in
      gio | kmimetypefinder5) continue ;;   # one way of asking less
      *) echo "SKIP: $tool is not installed"; exit 77 ;;
    esac
  fi
  case $tool in xdg-mime | gio | kmimetypefinder5) finders+=("$tool") ;; esac
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# xdg-mime splits the data folders at spaces: folders without any.
export XDG_DATA_HOME="$tmp/home" XDG_DATA_DIRS="$tmp/system"
mkdir -p "$XDG_DATA_HOME" "$XDG_DATA_DIRS/mime/packages" "$tmp/files"
cp /usr/share/mime/packages/*.xml "$XDG_DATA_DIRS/mime/packages/"
cp "$build/data/lumeno.xml" "$XDG_DATA_DIRS/mime/packages/"
update-mime-database "$XDG_DATA_DIRS/mime"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

cli="$build/lumeno-cli"
cd "$tmp/files"
# Files that are no pictures.
printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n' > CONFIG.SYS
# Binary files of fixed bytes: random ones can pass for text.
{ printf '\xeb\x3c\x90MSDOS5.0\x00\x02\x01'; head -c 4000 /dev/zero; } > disk.dd
printf '{\nmodule Lexer where\n}\n%%wrapper "basic"\n' > Lexer.x
{ printf 'MZ\x90\x00\x03\x00\x00\x00'; head -c 2000 /dev/zero; } > saver.scr
head -c 6000 /dev/zero > a.raw
{ printf '\x00\xff\x13\x37\x01'; head -c 3000 /dev/zero; } > x.bin
printf '#include <stdio.h>\nint main(void);\n' > lexer.h
printf 'name,size\nkoala,10003\n' > table.csv
printf '<!DOCTYPE html>\n<html><body>hello</body></html>\n' > page.htm
{ printf 'TES4'; head -c 200 /dev/zero; } > game.esm
{ printf 'RIFF\x14\x04\x00\x00PAL data'; head -c 1024 /dev/zero; } > colours.pal
# Pictures: a Koala and a Degas picture by their names; a Windows bitmap named
# .sys and a TMS raster named .esm by their signatures.
"$cli" convert "$samples/sunset.png" sunset.koa >/dev/null
cp "$samples/sunset.pi1" .
"$cli" convert sunset.koa sunset.bmp >/dev/null
mv sunset.bmp PICTURE.SYS
/usr/bin/python3 -c '
import struct
head = b"TMS" + b"\0" * 3 + struct.pack(">HH", 2, 2)
open("raster.esm", "wb").write(head + b"\0" * (812 - len(head)) + bytes(range(12)))'
# Disk images and certificates under the names of GEM and Spectrum 512
# pictures, and such pictures, told apart by their signatures.
{ printf '\xeb\x3c\x90MSDOS5.0\x00\x02\x01'; head -c 4000 /dev/zero; } > floppy.img
{ printf '\x30\x82\x01\x00\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x02'; head -c 240 /dev/zero; } > signer.spc
/usr/bin/python3 -c '
import struct
gem = struct.pack(">8H", 1, 8, 1, 2, 85, 85, 16, 4) + bytes([0x80, 2, 0xF0, 0x0F, 0x02, 0x82]) * 4
open("drawing.img", "wb").write(gem)
spc = b"SP\0\0" + struct.pack(">II", 2, 2) + bytes([0x80, 0x00, 0x00, 0x00])
open("screen.spc", "wb").write(spc)'
for f in drawing.img screen.spc; do "$cli" info "$f" >/dev/null || fail "$f is no picture"; done
# A Doodle picture under the name of disk dumps: no signature tells it from
# one, so it is not claimed either.
"$cli" convert sunset.koa sunset.dd >/dev/null
for f in PICTURE.SYS raster.esm sunset.dd; do "$cli" info "$f" >/dev/null || fail "$f is no picture"; done

type_of() {  # finder file
  case $1 in
    xdg-mime) xdg-mime query filetype "$2" ;;
    gio) gio info -a standard::content-type "$2" | sed -n 's/^ *standard::content-type: //p' ;;
    # It prints nothing (and fails) for a file it knows no type of.
    kmimetypefinder5) kmimetypefinder5 "$2" 2>/dev/null || echo application/octet-stream ;;
  esac
}
failures=0
expect() {  # file type
  for finder in "${finders[@]}"; do
    got=$(type_of "$finder" "$1")
    if [ "$got" != "$2" ]; then
      echo "$finder: $1 is $got, expected $2" >&2
      failures=$((failures + 1))
    fi
  done
}
# For the finders that look at a file's signature when its name is shared
# (File::MimeInfo behind xdg-mime takes the name's heaviest type as it is).
expect_sniffed() {  # file type
  for finder in "${finders[@]}"; do
    [ "$finder" = xdg-mime ] && continue
    got=$(type_of "$finder" "$1")
    if [ "$got" != "$2" ]; then
      echo "$finder: $1 is $got, expected $2" >&2
      failures=$((failures + 1))
    fi
  done
}
not_ours() {  # file
  for finder in "${finders[@]}"; do
    got=$(type_of "$finder" "$1")
    case $got in
      image/x-lumeno-*) echo "$finder: $1 is claimed as $got" >&2; failures=$((failures + 1)) ;;
    esac
  done
}
expect CONFIG.SYS text/plain
expect disk.dd application/octet-stream
not_ours Lexer.x
expect saver.scr application/x-ms-dos-executable
expect a.raw image/x-panasonic-rw
expect x.bin application/octet-stream
expect lexer.h text/x-chdr
expect table.csv text/csv
expect page.htm text/html
not_ours game.esm
not_ours colours.pal
expect sunset.koa image/x-lumeno-koa
expect sunset.pi1 image/x-lumeno-pi1
expect PICTURE.SYS image/bmp
expect raster.esm image/x-lumeno-esm
expect sunset.dd application/octet-stream
expect floppy.img application/x-raw-disk-image
expect signer.spc application/x-pkcs7-certificates
expect_sniffed drawing.img image/x-lumeno-img
expect_sniffed screen.spc image/x-lumeno-spc
[ "$failures" -eq 0 ] || fail "$failures wrong types"
echo "MIME claims test passed (${finders[*]})"
