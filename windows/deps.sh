#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build's libraries, cross-compiled static from Debian 12's own
# source packages at pinned versions: SDL2, libpng, FreeType, libimagequant
# and the picture decoders' libjpeg-turbo, libwebp, libtiff (after
# libjpeg-turbo, which it uses) and giflib (zlib is Debian's MinGW build),
# with the stack protector and fortified functions. The sources come through
# tools/debian_sources.sh's private apt configuration, kept in the build
# folder. Each library is built
# once into DEPS/prefix and reused by later runs while its version and
# flags stay the same. The source packages of what the zip carries without
# building it here (zlib, and the Unifont glyphs, GPL-2+) are fetched too, at
# the versions installed, for the source archive; DEPS/source-packages lists
# every source package's .dsc, one "package version file" a line.
#   windows/deps.sh DEPS [JOBS]
set -euo pipefail
deps=$(realpath -m "$1")
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/mingw-w64.cmake
sysroot=/usr/x86_64-w64-mingw32
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-gcc-ar-posix

# Source package, version, and the folder dpkg-source unpacks it into.
PINNED=(
  "libsdl2 2.26.5+dfsg-1 libsdl2-2.26.5+dfsg"
  "libpng1.6 1.6.39-2+deb12u5 libpng1.6-1.6.39"
  "freetype 2.12.1+dfsg-5+deb12u4 freetype-2.12.1+dfsg"
  "libimagequant 2.17.0-1 libimagequant-2.17.0"
  "libjpeg-turbo 1:2.1.5-2 libjpeg-turbo-2.1.5"
  "libwebp 1.2.4-0.2+deb12u1 libwebp-1.2.4"
  "tiff 4.5.0-6+deb12u5 tiff-4.5.0"
  "giflib 5.2.1-2.5+deb12u1 giflib-5.2.1"
)
# Carried but not built here: the source package of an installed binary
# package, at its installed version.
CARRIED_FROM=(libz-mingw-w64-dev xfonts-unifont)
# The libraries' hardening; a change of flags rebuilds them.
LIB_FLAGS="-fstack-protector-strong -D_FORTIFY_SOURCE=2"
flags_tag=$(printf '%s' "$LIB_FLAGS" | md5sum | cut -c1-8)

prefix=$deps/prefix
src=$deps/src
apt=$deps/apt
mkdir -p "$prefix" "$src"

stamp() { echo "$prefix/.built-$1-$2-$flags_tag"; }
# shellcheck source=../tools/debian_sources.sh
. "$here/tools/debian_sources.sh"
dsc_of() { debian_dsc_of "$src" "$1" "$2"; }

carried=()
for bin in "${CARRIED_FROM[@]}"; do
  carried+=("$(dpkg-query -W -f='${source:Package} ${source:Version}' "$bin")")
done
need=()
for entry in "${PINNED[@]}"; do
  read -r pkg ver dir <<<"$entry"
  [ -e "$(stamp "$pkg" "$ver")" ] || need+=("$entry")
done
carried_wanted=()
for entry in "${carried[@]}"; do
  read -r pkg ver <<<"$entry"
  carried_wanted+=("$pkg=$ver")
done
debian_sources_fetch "$apt" "$src" PINNED "${carried_wanted[@]}"

# Every source package's .dsc, for the source archive.
{
  for entry in "${PINNED[@]}"; do
    read -r pkg ver dir <<<"$entry"
    echo "$pkg $ver $(dsc_of "$pkg" "$ver")"
  done
  for entry in "${carried[@]}"; do
    read -r pkg ver <<<"$entry"
    echo "$pkg $ver $(dsc_of "$pkg" "$ver")"
  done
} >"$deps/source-packages"

if [ ${#need[@]} -eq 0 ]; then
  echo "windows: libraries reused from $prefix"
  exit 0
fi

zlib_args=(-DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include")
cmake_build() {  # cmake_build DIR [options...]
  local dir=$1; shift
  rm -rf "$dir/_build"
  cmake -S "$dir" -B "$dir/_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DMV_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$LIB_FLAGS" -DCMAKE_CXX_FLAGS="$LIB_FLAGS" "$@" >"$dir/_build.log" 2>&1 || { tail -30 "$dir/_build.log"; return 1; }
  cmake --build "$dir/_build" -j "$jobs" >>"$dir/_build.log" 2>&1 || { tail -30 "$dir/_build.log"; return 1; }
  cmake --install "$dir/_build" >>"$dir/_build.log" 2>&1
}

build_one() {  # build_one PACKAGE DIR
  local d=$src/$2
  case $1 in
    libsdl2)
      cmake_build "$d" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF ;;
    libpng1.6)
      cmake_build "$d" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF "${zlib_args[@]}" ;;
    freetype)
      cmake_build "$d" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON "${zlib_args[@]}" ;;
    libimagequant)
      # Without OpenMP, which would bring its DLL along.
      cmake_build "$d" -DLIB_INSTALL_DIR=lib -DCMAKE_DISABLE_FIND_PACKAGE_OpenMP=ON ;;
    libjpeg-turbo)
      # Its SIMD code is assembled by nasm.
      cmake_build "$d" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON ;;
    libwebp)
      cmake_build "$d" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
        -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
        -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF ;;
    tiff)
      # With zlib and libjpeg-turbo only: no other codec library to carry.
      cmake_build "$d" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-opengl=OFF \
        -Dcxx=OFF -Dzlib=ON -Djpeg=ON -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF \
        -Dlibdeflate=OFF "${zlib_args[@]}" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$prefix/include" ;;
    giflib)
      # Its Makefile has no cross support: the library's objects only.
      local objs=()
      mkdir -p "$d/_build"
      for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
        # shellcheck disable=SC2086
        $cc -std=gnu99 -O2 $LIB_FLAGS -c "$d/$f.c" -o "$d/_build/$f.o"
        objs+=("$d/_build/$f.o")
      done
      rm -f "$d/_build/libgif.a"
      $ar rcs "$d/_build/libgif.a" "${objs[@]}"
      mkdir -p "$prefix/lib" "$prefix/include"
      cp "$d/_build/libgif.a" "$prefix/lib/"
      cp "$d/gif_lib.h" "$prefix/include/" ;;
  esac
}

# SDL's pkg-config file asks for a GUI program with SDL's own main; ours are
# console programs with their own. libimagequant's DLL is left out, so that
# the static library is the one found.
mend_prefix() {
  local pc=$prefix/lib/pkgconfig/sdl2.pc
  if [ -e "$pc" ]; then
    sed -i -e 's/^Libs: .*/Libs: -L${libdir} -lSDL2 -lm -luser32 -lgdi32 -lwinmm -limm32 -lole32 -loleaut32 -lversion -luuid -ladvapi32 -lsetupapi -lshell32 -ldinput8/' \
      -e 's/^Cflags: .*/Cflags: -I${includedir} -I${includedir}\/SDL2 -DSDL_MAIN_HANDLED/' "$pc"
  fi
  rm -f "$prefix/lib/libimagequant.dll.a" "$prefix/bin/libimagequant.dll"
  # A static libtiff needs its codecs named after it.
  pc=$prefix/lib/pkgconfig/libtiff-4.pc
  [ -e "$pc" ] && sed -i 's/^Libs: .*/Libs: -L${libdir} -ltiff -ljpeg -lz/' "$pc"
  return 0
}

for entry in "${need[@]}"; do
  read -r pkg ver dir <<<"$entry"
  start=$SECONDS
  build_one "$pkg" "$dir"
  touch "$(stamp "$pkg" "$ver")"
  echo "windows: built $pkg $ver ($((SECONDS - start)) s)"
done
mend_prefix
