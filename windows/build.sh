#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build: the libraries (windows/deps.sh, cached), the programs
# cross-compiled for x86_64 Windows, and what a user downloads:
#   OUT/morventa-windows-x86_64.zip        the portable folder morventa/: the
#       programs (static: only Windows' own DLLs), the fonts, the English
#       catalogue, the sample picture, README.txt, NOTICES.txt, LICENSE.txt
#       and every carried library's and font's licence in licenses/
#   OUT/morventa-windows-x86_64-setup.exe  the same folder as a per-user
#       installer (windows/installer.nsi)
#   OUT/morventa-VERSION-source.tar.gz     the corresponding source: the
#       project's files and, in third-party/, the Debian source packages of
#       what the programs and the zip carry
# Every file is dated by SOURCE_DATE_EPOCH, else by the last commit.
#   windows/build.sh OUT
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$out"

bash "$here/windows/deps.sh" "$out/deps" "$jobs"

# Wine runs the build's own generators of the sample picture and the icon,
# and the tests.
source "$here/windows/wine_env.sh" "$out"
wine_prefix_ready

build=$out/build
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DMV_DEPS_PREFIX="$out/deps/prefix" -DCMAKE_BUILD_TYPE=Release -DMORVENTA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target morventa morventa_open zq zqconv fadeview sample_picture

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "windows: no project version in $build/CMakeCache.txt" >&2; exit 1; }
# FILEVERSION's form, 2.03 -> 2.3.0.0
vi_version=$(echo "$version" | awk -F. '{ printf "%d.%d.0.0", $1, $2 }')
commit=$(git -C "$here" rev-parse HEAD 2>/dev/null || echo none)
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct "$commit" 2>/dev/null || stat -c %Y "$here/CMakeLists.txt")}
# What the files are dated by, and the commit it came from, for the tests.
echo "$epoch $commit" >"$out/date-stamp"
mingw=x86_64-w64-mingw32

# upstream VERSION: a Debian version without epoch, revision and repack
# suffix; upstream_full keeps the suffix, as dpkg-source names its folder.
upstream_full() { local v=${1#*:}; echo "${v%-*}"; }
upstream() { local v; v=$(upstream_full "$1"); echo "${v%%+*}"; }
installed_version() { dpkg-query -W -f='${Version}' "$1"; }
# crlf SOURCE TARGET: a text with Windows' line ends.
crlf() { sed -e 's/\r$//' -e 's/$/\r/' "$1" >"$2"; }
# What the programs may link of windows/deps.sh's libraries: the name its
# licence file and NOTICES.txt use, its Debian source package, a function it
# defines (found in the unstripped programs when it is linked), its upstream
# licence files.
LIBRARIES=(
  "SDL2 libsdl2 SDL_Init LICENSE.txt"
  "libpng libpng1.6 png_create_read_struct LICENSE"
  "FreeType freetype FT_Init_FreeType LICENSE.TXT docs/FTL.TXT"
  "libimagequant libimagequant liq_attr_create COPYRIGHT"
  "libjpeg-turbo libjpeg-turbo jpeg_read_header LICENSE.md README.ijg"
  "libwebp libwebp WebPDecode COPYING PATENTS"
  "libtiff tiff TIFFClientOpen LICENSE.md"
  "giflib giflib DGifOpen COPYING"
)
defined=$(for p in morventa morventa-open zq zqconv fadeview; do $mingw-nm --defined-only "$build/$p.exe"; done |
          awk '{ print $3 }' | LC_ALL=C sort -u)
linked_names=" "
linked_packages=" "
for entry in "${LIBRARIES[@]}"; do
  read -r name pkg symbol files <<<"$entry"
  if grep -qxF "$symbol" <<<"$defined"; then linked_names+="$name "; linked_packages+="$pkg "; fi
done
linked() { [[ $linked_names == *" $1 "* ]]; }
# in_source PACKAGE: a source package the archive holds: a library linked,
# or what is carried without being built here (zlib, Unifont).
table_packages=" $(printf '%s\n' "${LIBRARIES[@]}" | awk '{ print $2 }' | tr '\n' ' ')"
in_source() { [[ $linked_packages == *" $1 "* ]] || [[ $table_packages != *" $1 "* ]]; }
# filled SOURCE TARGET: the same as crlf, with @VERSION@ and the libraries'
# versions filled in, and of each "@IF NAME@" (or "@IFNOT NAME@") ...
# "@END@" block the lines kept only when NAME is linked (or is not).
declare -A deb_version
while read -r pkg ver dsc; do deb_version[$pkg]=$ver; done <"$out/deps/source-packages"
fill=(-e "s/@VERSION@/$version/g")
for pair in SDL2=libsdl2 LIBPNG=libpng1.6 FREETYPE=freetype IMAGEQUANT=libimagequant ZLIB=libz-mingw-w64 \
            UNIFONT=unifont JPEG=libjpeg-turbo WEBP=libwebp TIFF=tiff GIFLIB=giflib; do
  fill+=(-e "s/@${pair%%=*}@/$(upstream "${deb_version[${pair#*=}]}")/g")
done
fill+=(-e "s/@MINGW@/$(upstream "$(installed_version mingw-w64-x86-64-dev)")/g"
       -e "s/@GCC@/$(upstream "$(installed_version gcc-mingw-w64-x86-64-posix)")/g"
       -e "s/@SHINONOME@/$(upstream "$(installed_version xfonts-shinonome)")/g")
filled() {
  awk -v linked="$linked_names" '
    /^@IF(NOT)? [^ @]+@$/ { name = $2; sub(/@$/, "", name); has = index(linked, " " name " ") > 0
                            keep = $1 == "@IFNOT" ? !has : has; within = 1; next }
    /^@END@$/ { within = 0; next }
    !within || keep' "$1" | sed "${fill[@]}" | crlf /dev/stdin "$2"
}

# The folder, as the zip holds it.
stage=$out/zip/morventa
rm -rf "$out/zip"
mkdir -p "$stage/licenses/common-licenses"
for p in morventa.exe morventa-open.exe zq.exe zqconv.exe fadeview.exe; do
  # strip writes a time into the header: the commit's.
  SOURCE_DATE_EPOCH=$epoch $mingw-strip -o "$stage/$p" "$build/$p"
done
fonts=/usr/share/fonts/X11/misc
for f in shnm8x16r.pcf.gz shnmk16.pcf.gz unifont.pcf.gz; do cp "$fonts/$f" "$stage/"; done
cp "$build/sample.zq" "$stage/"
# The message catalogues (English), found in locale/ beside the programs.
cp -r "$build/locale" "$stage/"
filled "$here/windows/README.txt" "$stage/README.txt"
filled "$here/windows/NOTICES.txt" "$stage/NOTICES.txt"
crlf "$here/LICENSE" "$stage/LICENSE.txt"

# licenses/NAME.txt: a line naming what it covers and the Debian source
# package it comes from, the upstream licence files, then Debian's copyright
# file of the package.
src=$out/deps/src
source_of() { dpkg-query -W -f='${source:Package} ${source:Version}' "$1"; }  # of an installed package
licence() {  # licence NAME WHAT "SOURCE-PACKAGE VERSION" DEBIAN-COPYRIGHT [UPSTREAM-FILE...]
  local name=$1 what=$2 from=$3 copyright=$4; shift 4
  {
    printf "%s: from Debian's source package %s\n\n" "$what" "$from"
    for f in "$@"; do printf -- '----- %s -----\n\n' "$(basename "$f")"; cat "$f"; echo; done
    printf -- "----- Debian's copyright file -----\n\n"
    cat "$copyright"
  } | crlf /dev/stdin "$stage/licenses/$name.txt"
}
built() { echo "$1 ${deb_version[$1]}"; }
dir_of() { echo "$src/$1-$(upstream_full "${deb_version[$1]}")"; }  # a built library's unpacked source
for entry in "${LIBRARIES[@]}"; do
  read -r name pkg symbol files <<<"$entry"
  linked "$name" || continue
  d=$(dir_of "$pkg")
  upstream_files=()
  for f in $files; do upstream_files+=("$d/$f"); done
  licence "$name" "$name" "$(built "$pkg")" "$d/debian/copyright" "${upstream_files[@]}"
done
licence zlib "zlib (Debian's libz-mingw-w64-dev)" "$(source_of libz-mingw-w64-dev)" \
  /usr/share/doc/libz-mingw-w64-dev/copyright
licence mingw-w64 "The MinGW-w64 runtime and winpthreads (Debian's mingw-w64-x86-64-dev)" \
  "$(source_of mingw-w64-x86-64-dev)" /usr/share/doc/mingw-w64-x86-64-dev/copyright
licence GCC-runtime "GCC's runtime libraries libstdc++, libgcc and libssp (Debian's gcc-mingw-w64-x86-64-posix)" \
  "$(source_of gcc-mingw-w64-x86-64-posix)" /usr/share/doc/gcc-mingw-w64-base/copyright
licence Shinonome-fonts "The Shinonome fonts shnm8x16r.pcf.gz and shnmk16.pcf.gz (Debian's xfonts-shinonome)" \
  "$(source_of xfonts-shinonome)" /usr/share/doc/xfonts-shinonome/copyright
licence Unifont "The GNU Unifont glyphs unifont.pcf.gz (Debian's xfonts-unifont)" \
  "$(source_of xfonts-unifont)" /usr/share/doc/xfonts-unifont/copyright
# The common licences those files point to, and GPL-2 for Unifont.
for name in GPL-2 $(cat "$stage/licenses/"*.txt | grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' |
                    sed 's|.*/||' | LC_ALL=C sort -u); do
  [ -e "$stage/licenses/common-licenses/$name.txt" ] && continue
  if [ -f "/usr/share/common-licenses/$name" ]; then
    crlf "/usr/share/common-licenses/$name" "$stage/licenses/common-licenses/$name.txt"
  fi
done

zipfile=$out/morventa-windows-x86_64.zip
rm -f "$zipfile"
find "$stage" -exec touch -h -d "@$epoch" {} +
# Names in a fixed order, folders listed, the times in UTC.
(cd "$out/zip" && find morventa | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$zipfile")
echo "windows: $zipfile ($(du -h "$zipfile" | cut -f1))"

# The source archive: the project's files as the build saw them (in a git
# checkout its tracked and unignored files; in an unpacked source archive
# all but the build folders and third-party/), then the Debian source
# packages, each .dsc with the files it lists.
tarball=$out/morventa-$version-source.tar.gz
files=$out/source-files
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$here" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do
      if [ -e "$here/$f" ] || [ -L "$here/$f" ]; then printf '%s\0' "$f"; fi  # not one deleted
    done
else
  (cd "$here" && find . \( -path './build*' -o -path ./.git -o -path ./third-party \) -prune -o \( -type f -o -type l \) -printf '%P\0')
fi | LC_ALL=C sort -zu >"$files"
third=$out/source/third-party
rm -rf "$out/source"
mkdir -p "$third"
while read -r pkg ver dsc; do
  in_source "$pkg" || continue
  cp "$dsc" "$third/"
  sed -n '/^Files:/,/^[^ ]/p' "$dsc" | awk '/^ / { print $3 }' | while read -r f; do cp "$src/$f" "$third/"; done
done <"$out/deps/source-packages"
tar_opts=(--sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --mode=u+rw,go+r,go-w --format=gnu)
rm -f "$out/source.tar"
tar -cf "$out/source.tar" "${tar_opts[@]}" --transform "s|^|morventa-$version/|" \
  -C "$here" --no-recursion --null -T "$files"
tar -rf "$out/source.tar" "${tar_opts[@]}" --transform "s|^|morventa-$version/|" -C "$out/source" third-party
gzip -n -f -c "$out/source.tar" >"$tarball"
rm -f "$out/source.tar"
echo "windows: $tarball ($(du -h "$tarball" | cut -f1))"

# The installer, from the same folder: its File lines, and the uninstaller's
# Delete and RMDir lines (deepest folder first).
nsis=$out/installer
rm -rf "$nsis"
mkdir -p "$nsis"
nsis_name() { local p=${1//\//\\}; echo "${p//\$/\$\$}"; }  # a relative path, Windows' way, $ doubled
{
  (cd "$stage" && find . -type d | LC_ALL=C sort) | while read -r d; do
    d=${d#.}; d=${d#/}
    echo "SetOutPath \"\$INSTDIR${d:+\\$(nsis_name "$d")}\""
    (cd "$stage/${d:-.}" && find . -maxdepth 1 -type f | LC_ALL=C sort) | while read -r f; do
      f="$stage/${d:+$d/}${f#./}"
      echo "File \"${f//\$/\$\$}\""
    done
  done
} >"$nsis/files.nsh"
{
  (cd "$stage" && find . -type f | LC_ALL=C sort) | while read -r f; do
    echo "Delete \"\$INSTDIR\\$(nsis_name "${f#./}")\""
  done
  (cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while read -r d; do
    echo "RMDir \"\$INSTDIR\\$(nsis_name "${d#./}")\""
  done
} >"$nsis/unfiles.nsh"
setup=$out/morventa-windows-x86_64-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVIVERSION="$vi_version" -DSTAGE="$stage" \
  -DICON="$build/resources/morventa.ico" -DFILES="$nsis/files.nsh" -DUNFILES="$nsis/unfiles.nsh" \
  -DOUTFILE="$setup" "$here/windows/installer.nsi" >"$nsis/makensis.log" 2>&1 || { cat "$nsis/makensis.log" >&2; exit 1; }
touch -d "@$epoch" "$setup" "$tarball" "$zipfile"
echo "windows: $setup ($(du -h "$setup" | cut -f1))"
