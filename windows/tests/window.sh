# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by windows/test.sh (which sets lin, win, work, WINEPREFIX, ok, bad
# and run_pair): a window under Xvfb takes keys; the Xvfb started here
# (display, xvfb_pid) serves the parts after it.
echo "== the window under Xvfb"
# Wine's desktop process, started by the runs above without a display,
# would keep every window off the X server: a fresh Wine session.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }; done
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
# One window run: keys typed into it once it is up; true when the script
# holds what was typed and the program ended with status 0.
window_run() {  # window_run FOLDER
  local wd=$1 runner wid=
  mkdir -p "$wd"
  cp "$lin/sample.zq" "$wd/"
  (cd "$wd" && DISPLAY=$display MORVENTA_TEXT_DUMP=dump.txt wine "$win/morventa.exe" -msample.zq -oout.mml >stdout 2>stderr; echo $? >status) &
  runner=$!
  for _ in $(seq 150); do
    wid=$(DISPLAY=$display xdotool search --onlyvisible --name '^morventa' 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    sleep 0.2
  done
  if [ -n "$wid" ]; then
    echo yes >"$wd/opened"
    sleep 1.5  # the first frames of a Direct3D window under Wine may be black and deaf
    DISPLAY=$display xdotool windowfocus --sync "$wid" 2>/dev/null
    DISPLAY=$display xdotool type --delay 60 --window "$wid" 'X' 2>/dev/null
    DISPLAY=$display xdotool type --delay 60 --window "$wid" 'typed' 2>/dev/null
    DISPLAY=$display xdotool key --delay 60 --window "$wid" Return 2>/dev/null
    DISPLAY=$display xdotool type --delay 60 --window "$wid" 'Q' 2>/dev/null
    DISPLAY=$display xdotool key --delay 60 --window "$wid" Return 2>/dev/null
  fi
  for _ in $(seq 100); do kill -0 "$runner" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$runner" 2>/dev/null; then
    wineserver -k 2>/dev/null
    wait "$runner" 2>/dev/null
  fi
  [ -n "$wid" ] && grep -q '^c:typed;' "$wd/out.mml" 2>/dev/null && [ "$(cat "$wd/status" 2>/dev/null)" = 0 ]
}
# A second run only when the first lost its keys to a window not yet ready.
if window_run "$work/window" || { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; window_run "$work/window-again"; }; then
  ok "window opens and takes keys (X with a comment, Q, Enter; status 0)"
elif [ -e "$work/window/opened" ]; then
  bad "window keys" "the keys did not arrive ($(head -3 "$work/window/stderr" 2>/dev/null))"
else
  bad "window" "no window opened ($(head -3 "$work/window/stderr" 2>/dev/null))"
fi

