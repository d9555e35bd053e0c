# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by windows/test.sh (which sets lin, win, work, WINEPREFIX, ok and
# bad): what a Windows user reads and names. Text on a console in whole
# characters, with the same bytes as Linux's to a pipe or a file.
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

# morventa's usage: 12 lines, 613 bytes of Japanese.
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
  set -- $tool
  name=$1; shift
  wexe=$name; [ "$name" = zq.exe ] || wexe=$name.exe
  (cd "$tx" && "$lin/$name" "$@" >"$name.linux" 2>&1)
  (cd "$tx" && wine "$win/$wexe" "$@" >"$name.file" 2>&1)
  on_console "$name.console" wine "$win/$wexe" "$@"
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
