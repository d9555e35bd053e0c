#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The web page's libraries, compiled to WebAssembly (static) from Debian 12's
# own source packages at pinned versions: zlib, libpng, FreeType (the
# screen font's PCF faces) and libimagequant (zqconv's quantizer). No
# emscripten port: those download. The sources come through
# tools/debian_sources.sh's private apt configuration, kept in the build
# folder; each library is built once into DEPS/prefix and reused while its
# version and flags stay the same.
#   web/deps.sh DEPS [JOBS]
set -euo pipefail
deps=$(realpath -m "$1")
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
here=$(cd "$(dirname "$0")/.." && pwd)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# Source package, version, and the folder dpkg-source unpacks it into.
PINNED=(
  "zlib 1:1.2.13.dfsg-1 zlib-1.2.13.dfsg"
  "libpng1.6 1.6.39-2+deb12u5 libpng1.6-1.6.39"
  "freetype 2.12.1+dfsg-5+deb12u4 freetype-2.12.1+dfsg"
  "libimagequant 2.17.0-1 libimagequant-2.17.0"
)
LIB_FLAGS="-O2"
flags_tag=$(printf '%s %s' "$LIB_FLAGS" "$(emcc --version | head -1)" | md5sum | cut -c1-8)

prefix=$deps/prefix
src=$deps/src
mkdir -p "$prefix/lib" "$prefix/include" "$src"
stamp() { echo "$prefix/.built-$1-$2-$flags_tag"; }
# shellcheck source=../tools/debian_sources.sh
. "$here/tools/debian_sources.sh"
need=()
for entry in "${PINNED[@]}"; do
  read -r pkg ver dir <<<"$entry"
  [ -e "$(stamp "$pkg" "$ver")" ] || need+=("$entry")
done
if [ ${#need[@]} -eq 0 ]; then
  echo "web: libraries reused from $prefix"
  exit 0
fi
debian_sources_fetch "$deps/apt" "$src" PINNED

zlib_args=(-DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include")
cmake_build() {  # cmake_build DIR [options...]
  local dir=$1; shift
  rm -rf "$dir/_web"
  emcmake cmake -S "$dir" -B "$dir/_web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$LIB_FLAGS" "$@" >"$dir/_web.log" 2>&1 || { tail -30 "$dir/_web.log"; return 1; }
  cmake --build "$dir/_web" -j "$jobs" >>"$dir/_web.log" 2>&1 || { tail -30 "$dir/_web.log"; return 1; }
  cmake --install "$dir/_web" >>"$dir/_web.log" 2>&1
}

build_one() {  # build_one PACKAGE DIR
  local d=$src/$2
  case $1 in
    zlib)
      # The library's objects only (its build also makes shared libraries and examples).
      local objs=() f
      mkdir -p "$d/_web"
      for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
        # shellcheck disable=SC2086
        emcc $LIB_FLAGS -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$d/$f.c" -o "$d/_web/$f.o"
        objs+=("$d/_web/$f.o")
      done
      rm -f "$d/_web/libz.a"
      emar rcs "$d/_web/libz.a" "${objs[@]}"
      cp "$d/_web/libz.a" "$prefix/lib/"
      cp "$d/zlib.h" "$d/zconf.h" "$prefix/include/" ;;
    libpng1.6)
      cmake_build "$d" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF "${zlib_args[@]}" ;;
    freetype)
      cmake_build "$d" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON "${zlib_args[@]}" ;;
    libimagequant)
      # No SSE in WebAssembly, nor OpenMP.
      cmake_build "$d" -DLIB_INSTALL_DIR=lib -DBUILD_WITH_SSE=OFF -DCMAKE_DISABLE_FIND_PACKAGE_OpenMP=ON ;;
  esac
}

for entry in "${need[@]}"; do
  read -r pkg ver dir <<<"$entry"
  start=$SECONDS
  build_one "$pkg" "$dir"
  touch "$(stamp "$pkg" "$ver")"
  echo "web: built $pkg $ver ($((SECONDS - start)) s)"
done
