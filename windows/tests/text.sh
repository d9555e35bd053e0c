# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by windows/test.sh (which sets lin, win, work, WINEPREFIX, ok and
# bad): what a Windows user reads and names. Text on a console in whole
# characters, with Linux's bytes to a pipe or a file; names Windows keeps
# for devices or forbids, told with the reason; the programs in a folder
# past MAX_PATH; a name over 79 bytes refused; a picture name with no
# Shift-JIS form; English under other languages.
echo "== text on a console: whole characters, a write per text"
tx=$work/text
mkdir -p "$tx"

# on_console OUT CMD...: CMD in a console (Wine gives a program started on
# a terminal one; script(1) makes the terminal), what the console showed in
# OUT, escape sequences and CRs taken out; OUT.raw as it came. The number
# of writes the console took is the number of its cursor hidings: it hides
# the cursor around each one it shows.
on_console() {
  local out=$1; shift
  (cd "$tx" && script -qfec "$(printf '%q ' "$@")" "$out.raw" </dev/null >/dev/null 2>&1)
  sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$tx/$out.raw" >"$tx/$out"
}
console_writes() { grep -ao $'\x1b\\[?25l' "$tx/$1.raw" | wc -l; }
# shows OUT EXPECTED: every non-empty line of EXPECTED is a line OUT shows.
shows() {
  local line
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    grep -qxF -- "$line" "$tx/$1" || return 1
  done <"$tx/$2"
}

# morventa's usage: 613 bytes, most of them Japanese.
(cd "$tx" && MORVENTA_VIDEO=headless "$lin/morventa" >usage.linux 2>&1)
(cd "$tx" && MORVENTA_VIDEO=headless wine "$win/morventa.exe" >usage.pipe 2>&1)
on_console usage.console env MORVENTA_VIDEO=headless wine "$win/morventa.exe"
lines=$(grep -c . "$tx/usage.linux")
if shows usage.console usage.linux && [ "$(console_writes usage.console)" -le "$lines" ]; then
  ok "morventa's usage on a console: whole characters, at most a write per line"
else
  bad "morventa's usage on a console" "$(console_writes usage.console) writes for $lines lines, or characters broken"
fi
if [ -s "$tx/usage.linux" ] && cmp -s "$tx/usage.linux" "$tx/usage.pipe"; then
  ok "morventa's usage through a pipe: Linux's bytes"
else
  bad "morventa's usage through a pipe" "not Linux's bytes"
fi

# The tools' messages name a Japanese file: the same line on a console, and
# Linux's bytes in a file.
for tool in "zqconv 画像.png 画像.zq" "fadeview --list 台本.mml" "zq.exe 画像.zq"; do
  read -ra words <<<"$tool"
  name=${words[0]}
  wexe=$name; [ "$name" = zq.exe ] || wexe=$name.exe
  (cd "$tx" && "$lin/$name" "${words[@]:1}" >"$name.linux" 2>&1)
  (cd "$tx" && wine "$win/$wexe" "${words[@]:1}" >"$name.file" 2>&1)
  on_console "$name.console" wine "$win/$wexe" "${words[@]:1}"
  if [ -s "$tx/$name.linux" ] && shows "$name.console" "$name.linux" &&
     [ "$(console_writes "$name.console")" -le "$(grep -c . "$tx/$name.linux")" ]; then
    ok "$name's message on a console: $(head -1 "$tx/$name.linux")"
  else
    bad "$name's message on a console" "$(tr -d '\n' <"$tx/$name.console" | head -c 120)"
  fi
  if cmp -s "$tx/$name.linux" "$tx/$name.file"; then
    ok "$name's message in a file: Linux's bytes"
  else
    bad "$name's message in a file" "$(head -1 "$tx/$name.file")"
  fi
done

echo "== names Windows takes for no file: the reason told"
# A new prefix maps COM1 and LPT1 to the machine's ports.
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d /dev/null /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v LPT1 /d /dev/null /f >/dev/null 2>&1
nm=$work/names
mkdir -p "$nm/linux"
cp "$lin/sample.zq" "$nm/linux/"
# Linux's screen for a script that cannot be opened (a folder at its name).
mkdir "$nm/linux/folder.mml"
(cd "$nm/linux" && printf 'X' | MORVENTA_VIDEO=headless MORVENTA_TEXT_DUMP=dump.txt MORVENTA_CONSOLE_LOG=console.log \
   "$lin/morventa" -msample.zq -ofolder.mml >/dev/null 2>&1)
i=0
for name in nul.mml con.mml COM1 aux.mml prn.mml LPT1.mml 'a?b.mml' 'a*b.mml' 'a|b.mml' 'a<b.mml' 'a"b.mml'; do
  case $name in
    *'?'*|*'*'*|*'|'*|*'<'*|*'"'*) reason="'${name:1:1}' is not allowed in a Windows file name" ;;
    *.*) upper=${name%%.*}; reason="${upper^^} is a device name Windows reserves, also with an extension" ;;
    *) reason="$name is a device name Windows reserves" ;;
  esac
  i=$((i + 1))
  d=$nm/windows-$i
  mkdir -p "$d"
  cp "$lin/sample.zq" "$d/"
  (cd "$d" && printf 'X' | MORVENTA_VIDEO=headless MORVENTA_TEXT_DUMP=dump.txt MORVENTA_CONSOLE_LOG=console.log \
     wine "$win/morventa.exe" -msample.zq "-o$name" >/dev/null 2>stderr)
  if [ "$(cat "$d/stderr")" = "morventa: $name: $reason
morventa: key input ended" ] && cmp -s "$nm/linux/dump.txt" "$d/dump.txt" && cmp -s "$nm/linux/console.log" "$d/console.log" &&
     [ "$(cd "$d" && ls -A | grep -v '^stderr$')" = "$(cd "$nm/linux" && ls -A | grep -v '^folder.mml$')" ]; then
    ok "-o$name: \"$reason\", the screen as Linux's, nothing made"
  else
    bad "-o$name" "$(head -2 "$d/stderr" | tr '\n' '|'), files: $(cd "$d" && ls | tr '\n' ' ')"
  fi
done
# The displayer names the reason for a picture, and the editor adds nothing.
mkdir -p "$nm/picture"
(cd "$nm/picture" && printf 'Q\r' | MORVENTA_VIDEO=headless wine "$win/morventa.exe" -mcon.zq -oout.mml >/dev/null 2>stderr)
if [ "$(cat "$nm/picture/stderr")" = "zq.exe: con.zq: cannot open the file: the name is a device Windows reserves (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), also with an extension" ]; then
  ok "-mcon.zq: the displayer names the reason, once"
else
  bad "-mcon.zq" "$(tr '\n' '|' <"$nm/picture/stderr")"
fi
# zqconv and fadeview tell it in their own lines; no output is left.
mkdir -p "$nm/tools"
cp "$lin/sample.zq" "$nm/tools/"
(cd "$nm/tools" && printf 'Xs\rQ\r' | MORVENTA_VIDEO=headless "$lin/morventa" -msample.zq -os.mml >/dev/null 2>&1
 wine "$win/zqconv.exe" sample.zq nul.png 2>zqconv-device.err
 wine "$win/zqconv.exe" sample.zq 'a?.png' 2>zqconv-character.err
 wine "$win/fadeview.exe" -o con.gif s.mml 2>fadeview-device.err)
device_text="the name is a device Windows reserves (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), also with an extension"
character_text="the name holds a character Windows forbids (< > : \" | ? * or a control character)"
if [ "$(cat "$nm/tools/zqconv-device.err")" = "zqconv: nul.png: cannot write it: $device_text" ] &&
   [ "$(cat "$nm/tools/zqconv-character.err")" = "zqconv: a?.png: cannot write it: $character_text" ] &&
   [ "$(cat "$nm/tools/fadeview-device.err")" = "fadeview: con.gif: cannot write it: $device_text" ] &&
   [ "$(cd "$nm/tools" && ls -A | grep -v '\.err$' | tr '\n' ' ')" = "s.mml sample.zq " ]; then
  ok "zqconv and fadeview name the reason for nul.png, a?.png and con.gif, and leave nothing"
else
  bad "zqconv and fadeview outputs" "$(cat "$nm/tools/"*.err | tr '\n' '|')"
fi

echo "== the programs in a folder past MAX_PATH"
seg=$(printf 'x%.0s' {1..60})
lf=$work/long/$seg-1/$seg-2/$seg-3/$seg-4/morventa
mkdir -p "$lf" "$work/long/linux" "$work/long/windows"
cp -r "$win/." "$lf/"
unaware=""
for p in morventa.exe zq.exe zqconv.exe fadeview.exe; do
  grep -qa 'longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true' "$lf/$p" || unaware+=" $p"
done
if [ -z "$unaware" ]; then ok "the four programs' manifests are long-path aware"; else bad "manifests" "not long-path aware:$unaware"; fi
for side in linux windows; do cp "$lin/sample.zq" "$work/long/$side/"; done
(cd "$work/long/linux" && printf '7X' | MORVENTA_VIDEO=headless MORVENTA_SCREENSHOT=shot.png "$lin/morventa" -msample.zq -oout.mml \
   >/dev/null 2>stderr)
(cd "$work/long/windows" && printf '7X' | MORVENTA_VIDEO=headless MORVENTA_SCREENSHOT=shot.png wine "$lf/morventa.exe" -msample.zq -oout.mml \
   >/dev/null 2>stderr)
# The picture shown (the displayer ran) and the bar's characters drawn (the fonts were read).
if [ "${#lf}" -gt 260 ] && cmp -s "$work/long/linux/shot.png" "$work/long/windows/shot.png" &&
   cmp -s "$work/long/linux/stderr" "$work/long/windows/stderr"; then
  ok "morventa from a folder of ${#lf} characters: the displayer starts and the fonts are read"
else
  bad "morventa from a long folder" "$(head -2 "$work/long/windows/stderr" | tr '\n' '|')"
fi
(cd "$work/long/linux" && env -u LC_ALL LANG=en_US.UTF-8 MORVENTA_VIDEO=headless "$lin/morventa" -? >english 2>&1)
(cd "$work/long/windows" && env -u LC_ALL LANG=en_US.UTF-8 MORVENTA_VIDEO=headless wine "$lf/morventa.exe" -? >english 2>&1)
if grep -q 'Palette maker' "$work/long/windows/english" && cmp -s "$work/long/linux/english" "$work/long/windows/english"; then
  ok "the English catalogue read from the long folder"
else
  bad "the catalogue from a long folder" "$(head -1 "$work/long/windows/english")"
fi

echo "== a name over 79 bytes is refused"
long_name=$(printf 'n%.0s' {1..76}).mml
for side in linux windows; do
  mkdir -p "$work/long-name/$side"
  cp "$lin/sample.zq" "$work/long-name/$side/"
done
(cd "$work/long-name/linux" && printf 'X\rQ\r' | MORVENTA_VIDEO=headless "$lin/morventa" -msample.zq "-o$long_name" >stdout 2>stderr
 echo $? >status)
(cd "$work/long-name/windows" && printf 'X\rQ\r' | MORVENTA_VIDEO=headless wine "$win/morventa.exe" -msample.zq "-o$long_name" >stdout 2>stderr
 echo $? >status)
if [ "$(cat "$work/long-name/windows/status")" = 2 ] && grep -q 'at most 79 bytes' "$work/long-name/windows/stderr" &&
   cmp -s "$work/long-name/linux/stderr" "$work/long-name/windows/stderr" &&
   [ "$(cd "$work/long-name/windows" && ls)" = "$(printf 'sample.zq\nstatus\nstderr\nstdout')" ]; then
  ok "-o of 80 bytes: status 2, \"$(cat "$work/long-name/windows/stderr")\", nothing made"
else
  bad "-o of 80 bytes" "status $(cat "$work/long-name/windows/status"), $(head -1 "$work/long-name/windows/stderr")"
fi

echo "== a picture name with no Shift-JIS form"
em=$work/emoji
for side in linux windows; do
  mkdir -p "$em/$side"
  cp "$lin/sample.zq" "$em/$side/😀.zq"
done
(cd "$em/linux" && printf '7X' | MORVENTA_VIDEO=headless MORVENTA_SCREENSHOT=shot.png "$lin/morventa" -m😀.zq -oout.mml >/dev/null 2>&1)
(cd "$em/windows" && printf '7X' | MORVENTA_VIDEO=headless MORVENTA_SCREENSHOT=shot.png wine "$win/morventa.exe" -m😀.zq -oout.mml \
   >/dev/null 2>stderr)
# The displayer drew it: the same screen as on Linux, not a black one.
if cmp -s "$em/linux/shot.png" "$em/windows/shot.png" && [ "$(cat "$em/windows/stderr")" = "morventa: key input ended" ]; then
  ok "picture 😀.zq shown by zq.exe as on Linux"
else
  bad "picture 😀.zq" "not Linux's screen: $(head -1 "$em/windows/stderr")"
fi

echo "== other languages get English"
ol=$work/languages
mkdir -p "$ol"
for loc in de_DE.UTF-8 fr_FR.UTF-8; do
  (cd "$ol" && env -u LC_ALL -u LANGUAGE LANG=$loc MORVENTA_VIDEO=headless "$lin/morventa" -? </dev/null >"linux-$loc" 2>&1
   env -u LC_ALL -u LANGUAGE LANG=$loc MORVENTA_VIDEO=headless wine "$win/morventa.exe" -? </dev/null >"windows-$loc" 2>&1)
  if grep -q 'Palette maker' "$ol/windows-$loc" && cmp -s "$ol/linux-$loc" "$ol/windows-$loc"; then
    ok "LANG=$loc: the English texts, as on Linux"
  else
    bad "LANG=$loc" "$(head -2 "$ol/windows-$loc" | tail -1)"
  fi
done
