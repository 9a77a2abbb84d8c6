#!/bin/bash
# Builds the song player for the browser build: Debian's source of the very
# libopenmpt the native build links, compiled to a static WebAssembly library
# by Debian's emcc and installed under DIR/prefix (lib/libopenmpt.a,
# include/libopenmpt/, lib/pkgconfig/libopenmpt.pc).
#
# usage: tools/web-deps.sh DIR [JOBS], as make web-deps runs it
#
# Does nothing when DIR/libopenmpt.stamp names the same library version,
# compiler and flags. Every rebuild starts from nothing and writes the stamp
# last, so a run that fails part way leaves no half build that passes for one.
# shellcheck disable=SC2016  # the $(...) and ${...} in quotes are apt's and pkg-config's
set -euo pipefail

# Debian's emcc fails with a node from elsewhere unless Debian's node
# modules are on NODE_PATH, which the Makefile exports.
case ":${NODE_PATH:-}:" in
  *:/usr/share/nodejs:*) ;;
  *) echo "web-deps: NODE_PATH lacks /usr/share/nodejs, which emcc needs: run make web-deps" >&2; exit 1 ;;
esac

dir=$(realpath -m "$1")
jobs=${2:-2}

# The browser build runs on emscripten's pthreads: every object in a
# shared-memory link must be compiled with -pthread, and with the program's
# exception handling (WebAssembly's own), which the library's errors use too.
# No contraction into fused multiply-adds, so the samples come out as the
# native build's do.
flags="-pthread -fwasm-exceptions -O2 -ffp-contract=off"
# The song is an XM module: none of the compressed sample formats' codecs.
without_codecs=(--without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile)
# Only the library: not the command line player, its audio outputs and
# file writers, nor the examples, tests or documentation.
only_library=(--disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc
  --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sdl2
  --without-sndfile --without-flac)

keyring=/usr/share/keyrings/debian-archive-keyring.gpg
sources_file=/etc/apt/sources.list.d/zizurove-deb-src.sources
if [ "$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi

if ! source_of_dev=$(dpkg-query -W -f='${source:Package} ${source:Version}' libopenmpt-dev); then
  echo "web-deps: libopenmpt-dev is not installed: its version is the one to build" >&2
  exit 1
fi
read -r package version <<<"$source_of_dev"
stamp="$dir/libopenmpt.stamp"
want="$package $version, emscripten $(dpkg-query -W -f='${Version}' emscripten), $flags"

apt_targets() {
  apt-get indextargets --format '$(IDENTIFIER) $(REPO_URI) $(RELEASE) $(COMPONENT) $(ORIGIN)' | sort -u
}

# deb822 source entries for each suite of the Debian archive that apt takes
# packages from, or nothing when apt has source entries for that archive
# already (in a one-line .list or a deb822 .sources file alike: this reads
# apt's own view of its configuration).
debian_src_stanzas() {
  awk -v keyring="$keyring" '
    $1 == "Packages" && $5 == "Debian" {
      if (!(($2, $3) in parts)) order[++n] = $2 SUBSEP $3
      parts[$2, $3] = parts[$2, $3] " " $4
      debian[$2] = 1
    }
    $1 == "Sources" { sourced[$2] = 1 }
    END {
      for (uri in sourced) if (uri in debian) exit
      for (i = 1; i <= n; ++i) {
        split(order[i], key, SUBSEP)
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:%s\nSigned-By: %s\n\n", key[1], key[2], parts[order[i]], keyring
      }
    }'
}

ensure_source_entries() {
  local targets stanzas
  targets=$(apt_targets)
  # Which archive is Debian's shows only once apt has read its Release files.
  if ! grep -q '^Packages .* Debian$' <<<"$targets"; then
    $sudo apt-get update -q
    targets=$(apt_targets)
  fi
  if ! grep -q '^Packages .* Debian$' <<<"$targets"; then
    echo "web-deps: apt takes no packages from a Debian archive, so there is no source to fetch" >&2
    exit 1
  fi
  stanzas=$(debian_src_stanzas <<<"$targets")
  [ -n "$stanzas" ] || return 0
  echo "web-deps: adding Debian's source entries in $sources_file"
  # Whole or not at all: apt reads every .sources file it finds.
  printf '%s\n' "$stanzas" | $sudo tee "$sources_file.new" >/dev/null
  $sudo mv "$sources_file.new" "$sources_file"
}

# apt-get source into DIR/src, after reading the source lists again when
# they lack the version wanted (new entries, or lists older than the package).
fetch_source() {
  if ! apt-cache showsrc --only-source "$package" 2>/dev/null | grep -qx "Version: $version"; then
    $sudo apt-get update -q
  fi
  rm -rf "$dir/src"
  mkdir -p "$dir/src"
  (cd "$dir/src" && apt-get source -q --only-source "$package=$version")
}

# The stage's output goes to DIR/NAME.log; on failure its end is shown.
logged() {
  local name=$1
  shift
  echo "web-deps: $name ($dir/$name.log)"
  if ! "$@" >"$dir/$name.log" 2>&1; then
    tail -n 30 "$dir/$name.log" >&2
    echo "web-deps: $name failed, see $dir/$name.log" >&2
    exit 1
  fi
}

build_library() {
  local source
  source=$(find "$dir/src" -mindepth 1 -maxdepth 1 -type d)
  rm -rf "$dir/obj" "$dir/prefix"
  mkdir -p "$dir/obj"
  cd "$dir/obj"
  # The tarball's config.sub predates emscripten's own triplet; any host
  # it knows makes configure cross-compile instead of running what emcc made.
  logged configure emconfigure "$source/configure" --host=wasm32-unknown-none --prefix="$dir/prefix" \
    --disable-shared --enable-static --disable-dependency-tracking "${only_library[@]}" "${without_codecs[@]}" \
    CFLAGS="$flags" CXXFLAGS="$flags"
  logged make emmake make -j"$jobs"
  logged install emmake make install
  # The prefix as the .pc file's own place, so the tree may move.
  sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$dir/prefix/lib/pkgconfig/libopenmpt.pc"
}

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi
rm -f "$stamp"
mkdir -p "$dir"
echo "web-deps: building $want"
ensure_source_entries
fetch_source
build_library
echo "$want" >"$stamp"
echo "web-deps: $dir/prefix/lib/libopenmpt.a"
