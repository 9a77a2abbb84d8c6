#!/usr/bin/env bash
# make deb's package: its Depends worked out from the program's libraries,
# every file it should hold, and the program unpacked into a scratch root
# running from there.
# Usage: deb_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/zizurove_*.deb)

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libopenmpt; do
  grep -q "$library" <<<"$depends" || fail "Depends names no $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = ffmpeg ] || fail "Recommends is not ffmpeg"

contents=$(dpkg-deb -c "$deb")
for file in usr/bin/zizurove usr/share/zizurove/vexortrk.xm usr/share/zizurove/lens.raw \
            usr/share/applications/zizurove.desktop usr/share/icons/hicolor/256x256/apps/zizurove.png \
            usr/share/icons/hicolor/48x48/apps/zizurove.png usr/share/man/man6/zizurove.6; do
  grep -q " \./$file\$" <<<"$contents" || fail "the package does not hold $file"
done

dpkg-deb -x "$deb" "$work/root"
(cd / && "$work/root/usr/bin/zizurove" --capture "$work/capture" --last 5) >"$work/run.log" 2>&1 ||
  { cat "$work/run.log" >&2; fail "the unpacked program failed"; }
[ -s "$work/capture/audio.wav" ] || fail "the unpacked program wrote no capture"
echo "deb: Depends, the files and the unpacked program are as they should be"
