#!/usr/bin/env bash
# make install's tree, as a user gets it: installed under a scratch root with
# the prefix /usr, the program started from / finds its pack and runs; the
# desktop entry validates; the manual page names every option; uninstall
# takes away all it put.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source="$1" build="$2"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# The make that runs the tests is not the one this script starts.
unset MAKEFLAGS MFLAGS MAKELEVEL

# Through the Makefile, taking the build as it is (-o all: nothing is built).
make -s -C "$source" -o all install BUILD="$build" PREFIX=/usr DESTDIR="$root" >/dev/null
usr="$root/usr"
for file in bin/zizurove share/zizurove/vexortrk.xm share/applications/zizurove.desktop \
            share/icons/hicolor/256x256/apps/zizurove.png share/icons/hicolor/48x48/apps/zizurove.png \
            share/man/man6/zizurove.6; do
  [ -s "$usr/$file" ] || fail "$file is not installed"
done
[ -x "$usr/bin/zizurove" ] || fail "bin/zizurove is not executable"
diff <(cd "$build/assets" && ls) <(cd "$usr/share/zizurove" && ls) >&2 || fail "the installed pack differs from the build's"

# Each icon is as large as the theme's folder says: the PNG header's width
# and height, 4 bytes each from byte 16.
for size in 48 256; do
  header=$(od -An -tx1 -j16 -N8 "$usr/share/icons/hicolor/${size}x${size}/apps/zizurove.png" | tr -d ' \n')
  [ "$header" = "$(printf '%08x%08x' "$size" "$size")" ] || fail "the ${size}x${size} icon's header says $header"
done

# Started from /, away from every pack but the installed one.
(cd / && "$usr/bin/zizurove" --capture "$root/capture" --last 50) >"$root/run.log" 2>&1 ||
  { cat "$root/run.log" >&2; fail "the installed program failed"; }
[ "$(wc -l < "$root/capture/timeline.tsv")" = 52 ] || fail "the capture did not run to tick 50"

desktop-file-validate "$usr/share/applications/zizurove.desktop" || fail "the desktop entry is not valid"

page=$(sed 's/\\-/-/g' "$usr/share/man/man6/zizurove.6")
options=$("$usr/bin/zizurove" --help | grep -oE '^ +(-[a-z],)?--[a-z-]+' | grep -oE -- '--[a-z-]+')
[ "$(wc -l <<<"$options")" -ge 12 ] || fail "--help names too few options: $options"
for option in $options; do
  grep -qF -- "$option" <<<"$page" || fail "the manual page does not name $option"
done
# Each option an item of its own, its description apart: help2man tells them
# by two spaces at least between the option and its description.
tags=$(sed -n '/^\.SH OPTIONS/,/^\.SH /{/^\.TP/{n;p}}' <<<"$page" | sed 's/\\f[BIR]//g')
[ "$(wc -l <<<"$tags")" = "$(wc -l <<<"$options")" ] || fail "the manual page has other options than --help: $tags"
bad=$(grep -vE '^(-[a-z],)?--[a-z-]+( [A-Z]+)?( (Excludes|Needs): --[a-z-]+)*$' <<<"$tags" || true)
[ -z "$bad" ] || fail "the manual page runs options into their descriptions: $bad"
for section in KEYS FILES "EXIT STATUS"; do
  grep -q "^\.SH \"\?$section\"\?$" <<<"$page" || fail "the manual page has no $section section"
done

make -s -C "$source" uninstall BUILD="$build" >/dev/null
left=$(find "$usr" -type f)
[ -z "$left" ] || fail "uninstall left: $left"
[ ! -e "$usr/share/zizurove" ] || fail "uninstall left the pack's directory"
echo "install: the tree, the run from /, the desktop entry, the manual page and uninstall are as they should be"
