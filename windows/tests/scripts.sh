# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by windows/test.sh (which sets lin, win, work, WINEPREFIX, ok and
# bad): a script that another process holds without sharing, and one made
# read-only with attrib +r, are refused as Linux refuses a script it cannot
# open: the same message, the same screen, the script as it was, and the
# keys typed after it taken as Linux takes them. Run without the power to
# write through permissions (as root Wine writes through attrib +r): Wine's
# server opens the files, so it is started anew without that power too.
echo "== held and read-only scripts"
hs=$work/scripts
mkdir -p "$hs"
unprivileged() { setpriv --bounding-set=-dac_override,-dac_read_search --inh-caps=-dac_override,-dac_read_search "$@"; }

# hold.exe FILE: opens FILE with no sharing, says "held", keeps it open
# until its standard input ends.
cat >"$hs/hold.c" <<'EOF'
#include <windows.h>
#include <stdio.h>
int wmain(int argc, wchar_t **argv) {
    if (argc != 2) return 2;
    HANDLE h = CreateFileW(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return 1;
    puts("held");
    fflush(stdout);
    char c;
    while (fread(&c, 1, 1, stdin) == 1) {
    }
    CloseHandle(h);
    return 0;
}
EOF
x86_64-w64-mingw32-gcc -municode -O2 -o "$hs/hold.exe" "$hs/hold.c"

keys='Xdusk\rB1\r\rin\rQ\r'
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
# The Linux reference: the script made read-only, the run without the power to override it.
mkdir -p "$hs/linux"
cp "$lin/sample.zq" "$hs/linux/"
printf 'c:before;\r\n' >"$hs/linux/out.mml"
chmod 0444 "$hs/linux/out.mml"
(cd "$hs/linux" && printf '%b' "$keys" | unprivileged env MORVENTA_VIDEO=headless MORVENTA_TEXT_DUMP=dump.txt \
   MORVENTA_CONSOLE_LOG=console.log MORVENTA_SCREENSHOT=shot.png "$lin/morventa" -msample.zq -oout.mml >stdout 2>stderr; echo $? >status)

# script_case NAME: $hs/NAME holds the run; true when it matches Linux's.
script_case() {
  local d=$hs/$1 f
  for f in out.mml dump.txt console.log shot.png status stdout stderr; do
    cmp -s "$hs/linux/$f" "$d/$f" || { echo "$f differs"; return 1; }
  done
  # 出力ファイルがopenできません(;_;)
  LC_ALL=C grep -aq "$(printf '\x8f\x6f\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa')open" "$d/console.log" ||
    { echo "no failed-open message"; return 1; }
}
windows_run() {  # windows_run NAME
  (cd "$hs/$1" && printf '%b' "$keys" | unprivileged env MORVENTA_VIDEO=headless MORVENTA_TEXT_DUMP=dump.txt \
     MORVENTA_CONSOLE_LOG=console.log MORVENTA_SCREENSHOT=shot.png wine "$win/morventa.exe" -msample.zq -oout.mml >stdout 2>stderr; echo $? >status)
}
for c in held read-only; do
  mkdir -p "$hs/$c"
  cp "$lin/sample.zq" "$hs/$c/"
  printf 'c:before;\r\n' >"$hs/$c/out.mml"
done

# Held: hold.exe keeps the script open with no sharing while morventa runs.
rm -f "$hs/held/ctl"
mkfifo "$hs/held/ctl"
(cd "$hs/held" && unprivileged wine "$hs/hold.exe" out.mml <ctl >held.txt 2>&1) &
holder=$!
exec 9>"$hs/held/ctl"
for _ in $(seq 100); do grep -q held "$hs/held/held.txt" 2>/dev/null && break; sleep 0.1; done
if grep -q held "$hs/held/held.txt" 2>/dev/null; then
  windows_run held
  why=$(script_case held)
  exec 9>&-
  wait "$holder" 2>/dev/null
  if [ -z "$why" ]; then ok "a script held without sharing: Linux's failed-open message, nothing written"
  else bad "held script" "$why"; fi
else
  exec 9>&-
  bad "held script" "hold.exe could not hold it"
fi

# Read-only: attrib +r, then the run.
(cd "$hs/read-only" && unprivileged wine attrib +r out.mml >/dev/null 2>&1)
windows_run read-only
why=$(script_case read-only)
if [ -z "$why" ]; then ok "a script made read-only with attrib +r: Linux's failed-open message, nothing written"
else bad "read-only script" "$why"; fi
chmod u+w "$hs/linux/out.mml" "$hs/read-only/out.mml" 2>/dev/null
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
