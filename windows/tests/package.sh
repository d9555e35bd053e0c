# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by windows/test.sh (which sets here, out, lin, win, work,
# WINEPREFIX, ok and bad, and display once the window part has run): what a
# user downloads. The zip is one folder dated by the commit, with a Windows
# README and notices that are true for it and every carried licence; the
# source archive holds the project and the Debian sources of what is
# carried; each program has its icon, version information and hardening;
# the zip's programs write nothing to the registry; the installer installs
# for the user alone and associates .zq and .mml, and its uninstaller
# leaves nothing of its own behind.
echo "== the zip, the source archive, the programs' resources, the installer"
pk=$work/package
mkdir -p "$pk"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/build/CMakeCache.txt")
# The date the build gave its files: SOURCE_DATE_EPOCH, else the time of
# the commit it built.
read -r epoch built_commit <"$out/date-stamp"
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && [ "$built_commit" != none ] &&
   [ "$epoch" != "$(git -C "$here" log -1 --format=%ct "$built_commit" 2>/dev/null)" ]; then
  bad "dates" "the build dated its files $epoch, not by its commit $built_commit"
fi
zipfile=$out/morventa-windows-x86_64.zip
setup=$out/morventa-windows-x86_64-setup.exe
source_tar=$out/morventa-$version-source.tar.gz
programs=(morventa.exe morventa-open.exe zq.exe zqconv.exe fadeview.exe)
# A new prefix links the user's Desktop and Documents to the home folder:
# real folders of the test's, so that nothing run here writes there.
for d in Desktop Documents; do
  d=$WINEPREFIX/drive_c/users/$(id -un)/$d
  [ -L "$d" ] && rm "$d"
  mkdir -p "$d"
done
py=/usr/bin/python3  # Debian's, with PIL

# --- The zip ---------------------------------------------------------------
# One folder; DOS times keep even seconds (zip rounds up), in UTC here.
zip_times=$(zipinfo -T "$zipfile" | awk '$1 ~ /^[-d]/ { print $7 }' | sort -u)
even=$((epoch - epoch % 2))
zip_names=$(zipinfo -1 "$zipfile")
if [ -n "$epoch" ] && [ -n "$zip_names" ] && ! grep -qv '^morventa/' <<<"$zip_names" &&
   { [ "$zip_times" = "$(TZ=UTC date -d "@$even" +%Y%m%d.%H%M%S)" ] ||
     [ "$zip_times" = "$(TZ=UTC date -d "@$((even + 2))" +%Y%m%d.%H%M%S)" ]; }; then
  ok "the zip holds one folder, morventa/, every entry dated by the commit"
else
  bad "zip layout" "entries outside morventa/, or dated $(echo $zip_times) for $epoch"
fi

not_crlf=
while IFS= read -r -d '' f; do
  [ "$(grep -c '' "$f")" = "$(grep -c $'\r$' "$f")" ] && [ "$(tail -c 2 "$f" | od -An -c | tr -d ' ')" = '\r\n' ] ||
    not_crlf+=" ${f#"$win"/}"
done < <(find "$win" -name '*.txt' -print0)
if [ -z "$not_crlf" ]; then ok "every text in the zip has Windows line ends"; else bad "CR LF" "not in$not_crlf"; fi

# README.txt's list of the folder is the folder, and it names the other
# downloads as they are called.
readme=$(tr -d '\r' <"$win/README.txt")
listed=$(sed -n '/^What is in the folder/,/^Keep the files/p' <<<"$readme" | sed -n 's/^  \([^ ]*\) .*/\1/p' | tr -d '\\')
missing=
for name in $listed; do compgen -G "$win/$name" >/dev/null || missing+=" $name"; done
for entry in "$win"/*; do
  name=$(basename "$entry")
  grep -qxF "$name" <<<"$listed" || { [[ $name == *.pcf.gz ]] && grep -qxF '*.pcf.gz' <<<"$listed"; } ||
    missing+=" +$name"
done
if [ -n "$listed" ] && [ -z "$missing" ] && grep -qF "$(basename "$setup")" <<<"$readme" &&
   grep -qF "$(basename "$source_tar")" <<<"$readme" &&
   ! grep -nE 'apt-get|sudo |~/|\.md\b|docs/|\bman [a-z]|@[A-Z]+@|^@(IF|END)' <<<"$readme" >"$pk/readme-linux"; then
  ok "README.txt lists what the folder holds and names the installer and the source archive"
else
  bad "README.txt" "folder list off by$missing, or Linux-only text: $(head -2 "$pk/readme-linux")"
fi

# NOTICES.txt: of each library the programs may link, its licence file,
# which names its Debian source package and holds the licence, and the
# credit its licence asks for; none of a library not linked (its function
# absent from the unstripped programs). Each carried font is named with its
# licence file, and every common licence Debian's files point to is there.
notices=$(tr -d '\r' <"$win/NOTICES.txt")
notices_flat=$(tr -s ' \n' '  ' <<<"$notices")
defined=$(for p in "${programs[@]}"; do x86_64-w64-mingw32-nm --defined-only "$out/build/$p"; done | awk '{ print $3 }' | sort -u)
lic=$win/licenses
wrong=
linked_sources=" "
while IFS='|' read -r file from symbol phrase credit; do
  if [ -n "$symbol" ] && ! grep -qxF "$symbol" <<<"$defined"; then
    grep -qF "licenses\\$file" <<<"$notices" && wrong+=" $file:named-not-linked"
    [ -e "$lic/$file" ] && wrong+=" $file:carried-not-linked"
    continue
  fi
  linked_sources+="$from "
  grep -qF "licenses\\$file" <<<"$notices" || wrong+=" $file:not-named"
  head -1 "$lic/$file" 2>/dev/null | grep -qF "source package $from " || wrong+=" $file:not-$from"
  grep -qF "$phrase" "$lic/$file" 2>/dev/null || wrong+=" $file:no-licence-text"
  [ -z "$credit" ] || grep -qF "$credit" <<<"$notices_flat" || wrong+=" $file:no-credit"
done <<EOF
SDL2.txt|libsdl2|SDL_Init|This software is provided 'as-is'|
libpng.txt|libpng1.6|png_create_read_struct|PNG Reference Library License version 2|
FreeType.txt|freetype|FT_Init_FreeType|The FreeType Project LICENSE|Portions of this software are copyright (C) 2022 The FreeType Project (www.freetype.org). All rights reserved.
libimagequant.txt|libimagequant|liq_attr_create|GNU GENERAL PUBLIC LICENSE|
libjpeg-turbo.txt|libjpeg-turbo|jpeg_read_header|Independent JPEG Group|This software is based in part on the work of the Independent JPEG Group.
libwebp.txt|libwebp|WebPDecode|Additional IP Rights Grant|
libtiff.txt|tiff|TIFFClientOpen|Sam Leffler|
giflib.txt|giflib|DGifOpen|Eric S. Raymond|
zlib.txt|libz-mingw-w64|inflate|Jean-loup Gailly|
mingw-w64.txt|mingw-w64|pthread_create|mingw-w64-libraries/winpthreads|
GCC-runtime.txt|gcc-mingw-w64|__stack_chk_fail|GCC RUNTIME LIBRARY EXCEPTION|
Shinonome-fonts.txt|xfonts-shinonome||Public Domain|
Unifont.txt|unifont||GPL-2+|
EOF
for name in $(cat "$lic"/*.txt | tr -d '\r' | grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' | sed 's|.*/||' | sort -u) GPL-2; do
  [ -s "$lic/common-licenses/$name.txt" ] || wrong+=" common-licenses/$name"
done
for font in "$win"/*.pcf.gz; do grep -qF "$(basename "$font")" <<<"$notices" || wrong+=" $(basename "$font"):not-named"; done
if [ -z "$wrong" ] && grep -qF "$(basename "$source_tar")" <<<"$notices" && ! grep -qE '@[A-Z]+@|^@(IF|END)' <<<"$notices"; then
  ok "NOTICES.txt names every library linked and font carried (none else), each licence file with its source package and credit"
else
  bad "notices" "${wrong:- the source archive not named, or a blank left}"
fi

# --- The source archive ------------------------------------------------------
top=morventa-$version
TZ=UTC tar -tvzf "$source_tar" --full-time 2>/dev/null | awk '{ print $4 " " $5 }' | sort -u >"$pk/source-times"
tar -tzf "$source_tar" 2>/dev/null | LC_ALL=C sort >"$pk/source-names"
not_there=
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  not_there=$(git -C "$here" ls-files | while IFS= read -r f; do [ -e "$here/$f" ] && echo "$top/$f"; done |
              LC_ALL=C sort | LC_ALL=C comm -23 - "$pk/source-names" | head -3)
fi
if [ -s "$pk/source-names" ] && [ -z "$not_there" ] && ! grep -qv "^$top/" "$pk/source-names" &&
   [ "$(cat "$pk/source-times")" = "$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" ]; then
  ok "the source archive holds the project's files under $top/, dated by the commit"
else
  bad "source archive" "missing: $(echo $not_there), or entries outside $top/, or dated $(head -2 "$pk/source-times")"
fi
# The Debian source packages: each .dsc with every file it lists, as it lists it.
mkdir -p "$pk/third"
tar -xzf "$source_tar" -C "$pk/third" --strip-components=2 "$top/third-party" 2>/dev/null
unsound=
while read -r pkg ver dsc; do
  d=$pk/third/$(basename "$dsc")
  if [[ $linked_sources != *" $pkg "* ]]; then  # a library built but not linked
    [ -e "$d" ] && unsound+=" $pkg:not-linked"
    continue
  fi
  [ -s "$d" ] || { unsound+=" $pkg:no-dsc"; continue; }
  (cd "$pk/third" && sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$d" | awk '/^ / { print $1 "  " $3 }' | sha256sum -c --quiet) \
    >/dev/null 2>&1 || unsound+=" $pkg:files"
done <"$out/deps/source-packages"
if [ -z "$unsound" ] && [ "$(ls "$pk/third"/*.dsc 2>/dev/null | wc -l)" -ge 6 ]; then
  ok "the source archive holds the Debian source package of each library linked and font carried, whole"
else
  bad "third-party sources" "$unsound"
fi

# --- The programs' resources and hardening -------------------------------------
# The icons in each program, size by size, are make_icons' drawings: the
# application's in all, the picture type's (icon 2) in morventa-open.exe.
mkdir -p "$pk/icons"
(cd "$pk/icons" && wine "$out/build/make_icons.exe" drawn >/dev/null 2>&1)
no_res=
icon_pairs=()
for p in "${programs[@]}"; do
  strings -el <(wrestool -x --raw --type=16 "$win/$p" 2>/dev/null) >"$pk/$p.version"
  for want in FileVersion="$version" OriginalFilename="$p" ProductName=morventa; do
    grep -A1 -xF "${want%%=*}" "$pk/$p.version" | tail -1 | grep -qxF "${want#*=}" || no_res+=" $p:${want%%=*}"
  done
  groups=1
  [ "$p" = morventa-open.exe ] && groups="1 2"
  for g in $groups; do
    mkdir -p "$pk/icons/$p-$g"
    wrestool -x --type=14 --name=$g -o "$pk/icons/$p-$g/icon.ico" "$win/$p" 2>/dev/null
    icotool -x -o "$pk/icons/$p-$g" "$pk/icons/$p-$g/icon.ico" 2>/dev/null || no_res+=" $p:icon-$g"
    if [ "$g" = 1 ]; then drawing=apps/morventa.png; else drawing=mimetypes/image-x-morventa-zq.png; fi
    icon_pairs+=("$p-$g" "$drawing")
  done
done
"$py" - "$pk/icons" "${icon_pairs[@]}" >"$pk/icons/compare" 2>&1 <<'EOF' || no_res+=" icon-pixels($(tail -1 "$pk/icons/compare"))"
import glob, os, sys
from PIL import Image
base, pairs = sys.argv[1], sys.argv[2:]
for extracted, drawing in zip(pairs[::2], pairs[1::2]):
    found = {}
    for f in glob.glob(os.path.join(base, extracted, '*.png')):
        im = Image.open(f).convert('RGBA')
        found[im.size[0]] = im.tobytes()
    for size in (16, 24, 32, 48, 64, 128, 256):
        drawn = Image.open(os.path.join(base, 'drawn', '%dx%d' % (size, size), drawing)).convert('RGBA')
        if found.get(size) != drawn.tobytes():
            sys.exit('%s: the %d pixel icon is not %s' % (extracted, size, drawing))
EOF
if [ -z "$no_res" ]; then
  ok "each program has its icons at every size (morventa-open.exe the picture type's too) and version information ($version)"
else
  bad "resources" "$no_res"
fi

weak=
for p in "${programs[@]}"; do
  heads=$(x86_64-w64-mingw32-objdump -p "$win/$p")
  for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do grep -qw "$flag" <<<"$heads" || weak+=" $p:$flag"; done
  grep -qE 'Entry 5 [0-9a-f]+ 0*[1-9a-f][0-9a-f]* Base Relocation Directory' <<<"$heads" || weak+=" $p:relocations"
done
# Our own objects call the stack check and the fortified functions; so do the libraries'.
own=$(find "$out/build/CMakeFiles" -name '*.obj' -print0 | xargs -0 x86_64-w64-mingw32-nm 2>/dev/null)
grep -q ' U __stack_chk_fail$' <<<"$own" || weak+=" ours:stack-protector"
grep -qE ' U __(memcpy|memset|strcpy|strcat|memmove)_chk$' <<<"$own" || weak+=" ours:fortify"
for l in libSDL2 libpng16 libfreetype libimagequant; do
  grep -q ' U __stack_chk_fail$' <<<"$(x86_64-w64-mingw32-nm "$out/deps/prefix/lib/$l.a" 2>/dev/null)" || weak+=" $l:stack-protector"
done
if [ -z "$weak" ]; then
  ok "programs and libraries have the stack protector and fortified functions; ASLR (high entropy) and DEP"
else
  bad "hardening" "$weak"
fi

# --- The registry ----------------------------------------------------------------
# reg_snapshot NAME: HKCU (NAME.hkcu) and HKLM\Software (NAME.hklm) as text,
# one line a key or value; blank lines dropped, so that a key made empty
# counts by its name alone. The keys every Windows has, which a fresh Wine
# prefix lacks until a program writes under them, do not count.
reg_snapshot() {
  local k
  for k in HKCU 'HKLM\Software'; do
    wine reg export "$k" "$(winepath -w "$pk/reg.tmp")" /y >/dev/null 2>&1
    iconv -f UTF-16LE -t UTF-8 "$pk/reg.tmp" | tr -d '\r' | grep -v '^$' |
      grep -vxF -e '[HKEY_CURRENT_USER\Software\Classes]' \
        -e '[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall]' >"$pk/$1.$(tr A-Z a-z <<<"${k:0:4}")"
  done
  rm -f "$pk/reg.tmp"
}
# reg_changes BEFORE AFTER [hkcu|hklm]: the first lines that differ.
reg_changes() {
  local part
  for part in ${3:-hkcu hklm}; do
    [ -s "$pk/$1.$part" ] && [ -s "$pk/$2.$part" ] || { echo "no $part snapshot"; continue; }
    diff "$pk/$1.$part" "$pk/$2.$part" | grep '^[<>]'
  done | head -5
}

# reg_get KEY [NAME]: a value's data (the default value without NAME); fails
# when there is no such value.
reg_get() {
  local q=(/ve)
  [ $# -gt 1 ] && q=(/v "$2")
  local answer
  answer=$(wine reg query "$1" "${q[@]}" 2>/dev/null) || return 1
  tr -d '\r' <<<"$answer" | sed -n 's/^    .*    REG_[A-Z_]*    \{0,1\}//p' | head -1
}
# class_get SUBKEY [NAME]: as Windows merges the classes: the user's
# (HKCU\Software\Classes) over the machine's.
class_get() {
  reg_get "HKCU\\Software\\Classes\\$1" "${@:2}" || reg_get "HKLM\\Software\\Classes\\$1" "${@:2}"
}
# split_command LINE: a command line's arguments, each ended by NUL (quoted
# ones as a whole, as Windows splits a registry command).
split_command() {
  "$py" -c 'import re, sys
for quoted, plain in re.findall(r"\"([^\"]*)\"|(\S+)", sys.argv[1]):
    sys.stdout.write((quoted or plain) + "\0")' "$1"
}

# The zip's programs, run as a user would, write nothing there.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
reg_snapshot zip-before
mkdir -p "$pk/portable/pics"
cp "$lin/sample.zq" "$pk/portable/pics/"
(cd "$pk/portable" && printf 'B14\rportable\rQ\r' | MORVENTA_VIDEO=headless MORVENTA_OPEN_DIALOG=no \
   wine "$win/morventa-open.exe" "$(winepath -w "$pk/portable/pics/sample.zq")" >/dev/null 2>&1
 cd pics && wine "$win/zqconv.exe" sample.zq sample.png >/dev/null 2>&1
 wine "$win/fadeview.exe" -o sample.gif sample.mml >/dev/null 2>&1)
wineserver -w 2>/dev/null
reg_snapshot zip-after
if [ -s "$pk/portable/pics/sample.gif" ] && [ -z "$(reg_changes zip-before zip-after)" ]; then
  ok "the zip's programs (launcher, editor, displayer, zqconv, fadeview) write nothing to the registry"
else
  bad "portable" "the runs failed, or the registry changed: $(reg_changes zip-before zip-after)"
fi

# --- The installer -----------------------------------------------------------------
if [[ $(x86_64-w64-mingw32-objdump -f "$setup" 2>/dev/null) == *'file format pei-x86-64'* ]] &&
   [[ $(wrestool -x --raw --type=24 "$setup" 2>/dev/null) == *'level="asInvoker"'* ]]; then
  ok "the installer is a 64-bit program that asks for no administrator"
else
  bad "installer" "not x86-64, or its manifest asks for more than the user's rights"
fi

# install: a silent install; the folder it reports in Settings > Apps.
uninst='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\morventa'
install() {
  wine "$setup" /S >/dev/null 2>&1
  wineserver -w 2>/dev/null
  local at
  at=$(reg_get "$uninst" InstallLocation) && [ -n "$at" ] && winepath -u "$at" 2>/dev/null | sed 's|/$||'
}
# uninstall: the uninstaller as Settings > Apps runs it silently.
uninstall() {
  local quiet argv=()
  quiet=$(reg_get "$uninst" QuietUninstallString) || return 1
  mapfile -d '' argv < <(split_command "$quiet")
  [ ${#argv[@]} -gt 0 ] && wine "${argv[@]}" >/dev/null 2>&1
  wineserver -w 2>/dev/null
}
win_env() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }

reg_snapshot install-before
inst=$(install)
reg_snapshot installed
want_dir=$(winepath -u "$(win_env LOCALAPPDATA)\\Programs\\morventa" 2>/dev/null | sed 's|/$||')
start_menu=$(winepath -u "$(win_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs" 2>/dev/null)
off=
if [ -n "$inst" ] && [ "$inst" = "$want_dir" ]; then
  while IFS= read -r -d '' f; do
    rel=${f#"$win"/}
    cmp -s "$f" "$inst/$rel" || off+=" $rel"
  done < <(find "$win" -type f -print0)
  extra=$(cd "$inst" && find . -type f | sed 's|^\./||' | while read -r f; do [ -e "$win/$f" ] || echo "$f"; done)
  [ "$extra" = uninstall.exe ] || off+=" +$(echo $extra)"
  # makensis keeps times to even seconds, as DOS did.
  case $(stat -c %Y "$inst/morventa.exe") in "$epoch" | "$even") ;; *) off+=" dated-$(stat -c %Y "$inst/morventa.exe")" ;; esac
else
  off=" installed in '$inst', not '$want_dir'"
fi
lnk=$start_menu/morventa.lnk
if [ -z "$off" ] && [ -s "$lnk" ] && [[ $(strings -a "$lnk"; strings -a -el "$lnk") == *morventa-open.exe* ]]; then
  ok "a silent install puts the zip's files in %LOCALAPPDATA%\\Programs\\morventa and morventa in the Start menu"
else
  bad "install" "${off:- no Start-menu entry for morventa-open.exe}"
fi

# The association, resolved as Windows merges HKCU over HKLM: the picture
# type, its icon, and the command that opens it.
progid=$(class_get .zq)
icon=$(class_get "$progid\\DefaultIcon")
open_cmd=$(class_get "$progid\\shell\\open\\command")
icon_exe=$(split_command "${icon%,*}" | tr -d '\0')
# ",-N" names icon resource N (the picture type's icon is 2).
if [ "$progid" = morventa.zq ] && [ "$(class_get .zq 'Content Type')" = image/x-morventa-zq ] &&
   [ "${icon##*,}" = -2 ] && [[ $icon_exe == *'\morventa-open.exe' ]] &&
   [[ $(wrestool -l --type=14 --name=2 "$(winepath -u "$icon_exe" 2>/dev/null)" 2>/dev/null) == *group_icon* ]] &&
   [[ $open_cmd == *morventa-open.exe*'"%1"'* ]]; then
  ok ".zq resolves to $progid, shown with the picture type's icon, opened by $open_cmd"
else
  bad "association" ".zq -> '$progid', icon '$icon', command '$open_cmd'"
fi

# The command run as Explorer runs it on a picture in a folder with a blank
# and Japanese in its name: the script beside it, the Linux launcher's bytes.
folder='my pictures 絵'
for side in linux windows; do
  mkdir -p "$pk/assoc/$side/$folder"
  cp "$lin/sample.zq" "$pk/assoc/$side/$folder/花火.zq"
done
(cd "$pk/assoc/linux" && printf 'Xassociated\rQ\r' | MORVENTA_VIDEO=headless MORVENTA_OPEN_DIALOG=no \
   "$lin/morventa-open" "$pk/assoc/linux/$folder/花火.zq" >/dev/null 2>&1)
picture=$(winepath -w "$pk/assoc/windows/$folder/花火.zq" 2>/dev/null)
mapfile -d '' argv < <(split_command "${open_cmd//%1/$picture}")
(cd "$pk/assoc" && printf 'Xassociated\rQ\r' | MORVENTA_VIDEO=headless MORVENTA_OPEN_DIALOG=no \
   wine "${argv[@]}" >assoc.out 2>assoc.err; echo $? >assoc.status)
if [ "$(cat "$pk/assoc/assoc.status")" = 0 ] && grep -q '^c:associated;' "$pk/assoc/windows/$folder/花火.mml" 2>/dev/null &&
   cmp -s "$pk/assoc/linux/$folder/花火.mml" "$pk/assoc/windows/$folder/花火.mml"; then
  ok "the association's command opens a picture; its script lands beside it with the Linux launcher's bytes"
else
  bad "opening through the association" "status $(cat "$pk/assoc/assoc.status"), $(head -2 "$pk/assoc/assoc.err")"
fi

# "Open with fadeview" on a script: fadeview's window on its fades.
verb='SystemFileAssociations\.mml\shell\morventa.fadeview'
mkdir -p "$pk/mml"
cp "$lin/sample.zq" "$pk/mml/"
(cd "$pk/mml" && printf 'B14\rverb fade\rQ\r' | MORVENTA_VIDEO=headless "$lin/morventa" -msample.zq -ofade.mml >/dev/null 2>&1)
mml_cmd=$(class_get "$verb\\command")
if [ -z "${display:-}" ]; then  # this part alone: an Xvfb of its own, ended by test.sh
  for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }; done
  Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
fi
mapfile -d '' argv < <(split_command "${mml_cmd//%1/$(winepath -w "$pk/mml/fade.mml" 2>/dev/null)}")
# A fresh Wine session, whose desktop takes the display (nothing of Wine may
# start before the player without DISPLAY).
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
(cd "$pk/mml" && DISPLAY=$display wine "${argv[@]}" >verb.out 2>verb.err; echo $? >verb.status) &
runner=$!
player=
for _ in $(seq 75); do
  player=$(DISPLAY=$display xdotool search --onlyvisible --name '^fadeview - verb fade' 2>/dev/null | head -1)
  [ -n "$player" ] && break
  sleep 0.2
done
[ -n "$player" ] && { sleep 0.5; DISPLAY=$display xdotool windowfocus --sync "$player" key q 2>/dev/null; }
for _ in $(seq 50); do kill -0 "$runner" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$runner" 2>/dev/null; then wineserver -k 2>/dev/null; wait "$runner" 2>/dev/null; fi
if [ "$(class_get "$verb")" = "Open with fadeview" ] && [ -n "$player" ] && [ "$(cat "$pk/mml/verb.status" 2>/dev/null)" = 0 ]; then
  ok "\"Open with fadeview\" on a .mml script plays its fades in fadeview's window (Q closes it)"
else
  bad "Open with fadeview" "verb '$(class_get "$verb")', window ${player:-none}, status $(cat "$pk/mml/verb.status" 2>/dev/null)"
fi

if [ "$(reg_get "$uninst" DisplayName)" = morventa ] && [ "$(reg_get "$uninst" DisplayVersion)" = "$version" ] &&
   [ -z "$(reg_changes install-before installed hklm)" ]; then
  ok "Settings > Apps lists morventa $version; nothing is written for the whole machine (HKLM)"
else
  bad "Settings > Apps" "no entry 'morventa $version', or HKLM changed: $(reg_changes install-before installed hklm)"
fi

# A file of the user's in the installed folder stays, and the folder with
# it; everything the installer wrote goes.
[ -n "$inst" ] && [ -d "$inst" ] && echo mine >"$inst/my notes.txt"
uninstall
reg_snapshot uninstalled
left=$([ -n "$inst" ] && cd "$inst" 2>/dev/null && find . -mindepth 1 | sed 's|^\./||')
if [ "$left" = "my notes.txt" ] && [ ! -e "$lnk" ] && [ -z "$(reg_changes install-before uninstalled)" ]; then
  ok "a silent uninstall removes every file, shortcut and registry value it wrote, and keeps the user's file"
else
  bad "uninstall" "left: $(echo $left | head -c 200); shortcut $([ -e "$lnk" ] && echo kept || echo gone); registry: $(reg_changes install-before uninstalled)"
fi
[ -n "$inst" ] && case $(realpath -m "$inst") in "$(realpath "$WINEPREFIX")"/*) rm -rf "$inst" ;; esac

# Another program's .zq default is put back; morventa's own is gone again.
wine reg add 'HKCU\Software\Classes\.zq' /ve /d other.picture /f >/dev/null 2>&1
reg_snapshot other-before
install >/dev/null
during=$(class_get .zq)
uninstall
reg_snapshot other-after
if [ "$during" = morventa.zq ] && [ -z "$(reg_changes other-before other-after)" ]; then
  ok "installed over another program's .zq default, the uninstall puts it back"
else
  bad "another .zq default" "during '$during', after: $(reg_changes other-before other-after)"
fi
