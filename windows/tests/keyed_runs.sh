# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by windows/test.sh (which sets lin, win, work, WINEPREFIX, ok, bad
# and run_pair): morventa under the same keys as on Linux, English by the locale,
# a Japanese picture name, drives in the picture's and the script's names.
echo "== morventa: the same keys, the same bytes"
run_pair level-and-snapshot '7778\x39Xa comment\rQ\r' -msample.zq -oout.mml
run_pair plain-fade 'B1\r\rfade out\rQ\r' -msample.zq -oout.mml -c4
run_pair synchronised-fade 'W0\r8\rwhite in\rP\r\rQ\r' -msample.zq -oout.mml -G -c3
run_pair quit 'Q\r' -msample.zq -oout.mml
run_pair end-of-keys '5' -msample.zq -oout.mml
run_pair usage '' -?
run_pair missing-picture 'Q\r' -mnothing.zq -oout.mml

# English by the locale, from the zip's own catalogue.
en=$work/english
mkdir -p "$en"
(cd "$en" && env -u LC_ALL LANG=en_US.UTF-8 MORVENTA_VIDEO=headless "$lin/morventa" -? </dev/null >linux.out 2>&1
 env -u LC_ALL LANG=en_US.UTF-8 MORVENTA_VIDEO=headless wine "$win/morventa.exe" -? </dev/null >windows.out 2>&1)
if grep -q 'Palette maker' "$en/windows.out" && cmp -s "$en/linux.out" "$en/windows.out"; then
  ok "morventa in English"
else
  bad "morventa in English" "not the same text"
fi
# With no locale variable at all, Windows' own display language decides
# (English in Wine's default prefix).
(cd "$en" && env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE MORVENTA_VIDEO=headless wine "$win/morventa.exe" -? \
   </dev/null >windows-own.out 2>&1)
if cmp -s "$en/linux.out" "$en/windows-own.out"; then
  ok "morventa in Windows' own language"
else
  bad "morventa in Windows' own language" "not the English text"
fi

echo "== a Japanese picture name"
jp=$work/japanese
mkdir -p "$jp/linux" "$jp/windows"
cp "$lin/sample.zq" "$jp/linux/画像.zq"
cp "$lin/sample.zq" "$jp/windows/画像.zq"
(cd "$jp/linux" && printf 'B1\r\r\rQ\r' | MORVENTA_VIDEO=headless MORVENTA_TEXT_DUMP=dump.txt "$lin/morventa" -m画像.zq -oout.mml >/dev/null 2>&1)
(cd "$jp/windows" && printf 'B1\r\r\rQ\r' | MORVENTA_VIDEO=headless MORVENTA_TEXT_DUMP=dump.txt wine "$win/morventa.exe" -m画像.zq -oout.mml >/dev/null 2>&1)
if LC_ALL=C grep -aq "$(printf 'zq(\x89\xe6\x91\x9c.zq)')" "$jp/windows/out.mml" 2>/dev/null && cmp -s "$jp/linux/out.mml" "$jp/windows/out.mml" &&
   cmp -s "$jp/linux/dump.txt" "$jp/windows/dump.txt" && ! grep -q 'not found' "$jp/windows/dump.txt"; then
  ok "picture 画像.zq found and named in the script"
else
  bad "picture 画像.zq" "not found or not the same script"
fi

echo "== a drive and folder in the picture's name, a script on another drive"
# -m keeps only the picture's name part, looked for in the current folder:
# a drive and folder before it reach nothing. -o writes the script where it
# names, drive included. C: is the test prefix's own drive; $work is on Z:,
# where / is. Each run snapshots the palette (X) and ends on the editor's
# screen; its screenshot and script must be those of a run that finds the
# picture by its plain name, or of one that finds none.
dv=$WINEPREFIX/drive_c/mvtest
dw=$work/drive
mkdir -p "$dv/pics" "$dw/found" "$dw/none" "$dw/elsewhere"
cp "$lin/sample.zq" "$dv/pics/"
cp "$lin/sample.zq" "$dw/found/"
drive_run() {  # drive_run FOLDER SHOT ARGS...
  local d=$1 shot=$2; shift 2
  (cd "$d" && printf 'X\r' | MORVENTA_VIDEO=headless MORVENTA_SCREENSHOT="$shot" wine "$win/morventa.exe" "$@" \
     >/dev/null 2>>"$dw/stderr")
}
drive_run "$dw/found" "$dw/found.png" -msample.zq -oout.mml
drive_run "$dw/none" "$dw/none.png" -msample.zq -oout.mml
drive_run "$dv/pics" "$dw/in-its-folder.png" '-mC:\mvtest\pics\sample.zq' "-o$(winepath -w "$dw" 2>/dev/null)\\in-its-folder.mml"
drive_run "$dw/elsewhere" "$dw/elsewhere.png" '-mC:\mvtest\pics\sample.zq' '-oC:\mvtest\pics\elsewhere.mml'
# Each case: its screenshot and script, the run they must match, what it shows.
while read -r shot script like what; do
  if [ -s "$dw/$shot" ] && cmp -s "$dw/$shot" "$dw/$like.png" && cmp -s "$script" "$dw/$like/out.mml" &&
     ! cmp -s "$dw/found.png" "$dw/none.png"; then
    ok "$what"
  else
    bad "drive path: $what" "the screen or the script is not that of the run in $like/"
  fi
done <<EOF
in-its-folder.png $dw/in-its-folder.mml found -mC:\\mvtest\\pics\\sample.zq run in C:\\mvtest\\pics shows the picture; -o puts the script on Z:
elsewhere.png $dv/pics/elsewhere.mml none -mC:\\mvtest\\pics\\sample.zq run elsewhere shows no picture; -o puts the script in C:\\mvtest\\pics
EOF
