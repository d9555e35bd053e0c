#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build: the libraries (windows/deps.sh, cached), the four
# programs cross-compiled for x86_64 Windows, and the zip a user unpacks
# beside their emulator: the programs (static: only Windows' own DLLs), the
# fonts with their licences, the English catalogue, the sample picture,
# README and LICENSE.
#   windows/build.sh OUT
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$out"

bash "$here/windows/deps.sh" "$out/deps" "$jobs"

# Wine runs the build's own generator of the sample picture, and the tests.
source "$here/windows/wine_env.sh" "$out"
wine_prefix_ready

build=$out/build
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DMV_DEPS_PREFIX="$out/deps/prefix" -DCMAKE_BUILD_TYPE=Release -DMORVENTA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target morventa morventa_open zq zqconv fadeview sample_picture

# The zip's contents, all at its top level.
stage=$out/zip/morventa
rm -rf "$out/zip"
mkdir -p "$stage"
for p in morventa.exe morventa-open.exe zq.exe zqconv.exe fadeview.exe; do
  x86_64-w64-mingw32-strip -o "$stage/$p" "$build/$p"
done
fonts=/usr/share/fonts/X11/misc
for f in shnm8x16r.pcf.gz shnmk16.pcf.gz unifont.pcf.gz; do cp "$fonts/$f" "$stage/"; done
cp /usr/share/doc/xfonts-shinonome/copyright "$stage/FONTS-Shinonome-LICENSE.txt"
cp /usr/share/doc/xfonts-unifont/copyright "$stage/FONTS-unifont-LICENSE.txt"
cp "$build/sample.zq" "$stage/"
# The message catalogues (English), found in locale/ beside the programs.
cp -r "$build/locale" "$stage/"
cp "$here/README.md" "$stage/README.md"
cp "$here/LICENSE" "$stage/LICENSE.txt"
cp "$here/NOTICES" "$stage/NOTICES.txt"
zipfile=$out/morventa-windows-x86_64.zip
rm -f "$zipfile"
(cd "$stage" && TZ=UTC find . -exec touch -d @0 {} + && zip -q -X -r "$zipfile" $(ls | LC_ALL=C sort))
echo "windows: $zipfile ($(du -h "$zipfile" | cut -f1))"
