# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by windows/test.sh (which sets lin, win, work, WINEPREFIX, ok and
# bad): on a 1280 x 800 desktop, where the editor's window at twice the
# screen's size would fill it, the editor's and fadeview --watch's whole
# frames stay on it, so a title bar can always be grabbed. Without a window
# manager Wine's X window is the client area alone: below it must be room
# for the title bar, and all of it on the screen.
echo "== windows placed on a 1280 x 800 desktop"
pw=$work/placement
mkdir -p "$pw"
cp "$lin/sample.zq" "$pw/"
(cd "$pw" && printf 'B1\r\rin\rQ\r' | MORVENTA_VIDEO=headless "$lin/morventa" -msample.zq -ofade.mml >/dev/null 2>&1)
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
for n in $(seq 141 190); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { small=:$n; break; }; done
Xvfb "$small" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
small_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$small" >/dev/null 2>&1 && break; sleep 0.1; done

# placed PROGRAM TITLE-REGEX ARGS...: "x y w h" of its window once shown.
placed() {
  local program=$1 title=$2 id= geo
  shift 2
  # Its output away from the caller's pipe, which would wait for it.
  (cd "$pw" && DISPLAY=$small exec wine "$win/$program" "$@") >/dev/null 2>&1 </dev/null &
  for _ in $(seq 75); do
    id=$(DISPLAY=$small xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || return 1
  geo=$(DISPLAY=$small xdotool getwindowgeometry --shell "$id" 2>/dev/null)
  echo "$geo" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
}
# on_screen "x y w h": room for a title bar above, all of it inside 1280 x 800.
on_screen() {
  local x y w h
  read -r x y w h <<<"$1"
  [ -n "$h" ] && [ "$x" -ge 0 ] && [ "$y" -ge 16 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 800 ]
}
for run in "morventa.exe|^morventa - sample.zq|-msample.zq -oout.mml" "fadeview.exe|^fadeview|--watch fade.mml"; do
  IFS='|' read -r program title args <<<"$run"
  # shellcheck disable=SC2086
  geo=$(placed "$program" "$title" $args)
  if on_screen "$geo"; then ok "$program on 1280 x 800: its frame on the screen ($geo)"
  else bad "$program on 1280 x 800" "window at ${geo:-nowhere}"; fi
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
done
kill "$small_pid" 2>/dev/null
wait "$small_pid" 2>/dev/null
