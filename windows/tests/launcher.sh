# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by windows/test.sh (which sets lin, win, work, WINEPREFIX, ok, bad,
# and display once the window part has run): morventa-open.exe, what a
# double-click, a drop or the Start menu runs. A picture is edited in its
# own folder with the same script bytes as the Linux launcher writes, a
# refusal says the same and shows a message box, and with no picture the
# file dialog opens on the sample in Documents\morventa.
echo "== morventa-open.exe: a picture dropped, refused, or chosen"
lo=$work/launcher
mkdir -p "$lo"
objdump=x86_64-w64-mingw32-objdump
if [[ "$("$objdump" -p "$win/morventa-open.exe")" == *$'\nSubsystem'*'(Windows GUI)'* ]] &&
   [[ "$("$objdump" -p "$win/morventa.exe")" == *$'\nSubsystem'*'(Windows CUI)'* ]]; then
  ok "morventa-open.exe is a windows-subsystem program (no console), morventa.exe a console one"
else
  bad "subsystems" "morventa-open.exe is not a GUI program, or morventa.exe not a console one"
fi

# launch SIDE ARG KEYS: the launcher of that side on ARG (a path under
# $lo/SIDE), headless, with no dialog; its outputs in $lo/SIDE.
launch() {
  local side=$1 arg=$2 keys=$3
  if [ "$side" = linux ]; then
    (cd "$lo/$side" && printf '%b' "$keys" | MORVENTA_VIDEO=headless MORVENTA_OPEN_DIALOG=no \
       "$lin/morventa-open" "$arg" >stdout 2>stderr; echo $? >status)
  else
    (cd "$lo/$side" && printf '%b' "$keys" | MORVENTA_VIDEO=headless MORVENTA_OPEN_DIALOG=no \
       wine "$win/morventa-open.exe" "$(winepath -w "$arg" 2>/dev/null)" >stdout 2>stderr; echo $? >status)
  fi
}

# A picture dropped from a folder with blanks and Japanese in its name.
folder='my pictures 絵'
for side in linux windows; do
  mkdir -p "$lo/$side/$folder"
  cp "$lin/sample.zq" "$lo/$side/$folder/花火.zq"
  launch "$side" "$lo/$side/$folder/花火.zq" 'Xdusk\rQ\r'
done
if grep -q '^c:dusk;' "$lo/windows/$folder/花火.mml" 2>/dev/null &&
   cmp -s "$lo/linux/$folder/花火.mml" "$lo/windows/$folder/花火.mml" &&
   cmp -s "$lo/linux/status" "$lo/windows/status"; then
  ok "a dropped 花火.zq is edited in its folder, the script the Linux launcher's bytes"
else
  bad "dropped picture" "no script beside it, or not Linux's ($(head -2 "$lo/windows/stderr" 2>/dev/null))"
fi

# Refusals: the same line on both sides, status 1, no script.
for name in grace_hopper.zq junk.zq picture.png ' blank.zq'; do
  for side in linux windows; do
    rm -rf "$lo/$side/refuse"
    mkdir -p "$lo/$side/refuse"
    if [ "$name" = junk.zq ]; then echo 'not a picture' >"$lo/$side/refuse/$name"
    else cp "$lin/sample.zq" "$lo/$side/refuse/$name"; fi
    launch "$side" "$lo/$side/refuse/$name" 'X\rQ\r'
  done
  if [ "$(cat "$lo/windows/status")" = 1 ] && cmp -s "$lo/linux/stderr" "$lo/windows/stderr" &&
     [ -z "$(cd "$lo/windows/refuse" && ls ./*.mml 2>/dev/null)" ]; then
    ok "$name refused with Linux's reason"
  else
    bad "$name refused" "status $(cat "$lo/windows/status"), $(head -1 "$lo/windows/stderr")"
  fi
done

# With no picture and no dialog: the sample in Documents\morventa. A new
# prefix links Documents to the home folder: a real folder of the test's.
docs=$WINEPREFIX/drive_c/users/$(id -un)/Documents
[ -L "$docs" ] && rm "$docs"
mkdir -p "$docs"
rm -rf "$docs/morventa"
(cd "$lo" && printf 'X\rQ\r' | MORVENTA_VIDEO=headless MORVENTA_OPEN_DIALOG=no wine "$win/morventa-open.exe" \
   >sample.out 2>sample.err; echo $? >sample.status)
if cmp -s "$docs/morventa/sample.zq" "$lin/sample.zq" && grep -q '^G:FullPalette(' "$docs/morventa/sample.mml" 2>/dev/null; then
  ok "with no picture the sample opens in Documents\\morventa"
else
  bad "sample in Documents" "$(head -2 "$lo/sample.err")"
fi

# On the display: a refusal in a message box, and the file dialog with the
# sample chosen, then the editor's window.
# find_window TITLE-REGEX: a visible window's id, waited for up to 15 s.
find_window() {
  local id=
  for _ in $(seq 75); do
    id=$(DISPLAY=$display xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.2
  done
  echo "$id"
}
# wait_gone PID: true once it has ended (15 s at most).
wait_gone() {
  for _ in $(seq 75); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.2; done
  return 1
}
if [ -z "${display:-}" ]; then
  bad "launcher on the display" "no display from the window part"
else
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  (cd "$lo/windows/refuse" && DISPLAY=$display wine "$win/morventa-open.exe" grace_hopper.zq >box.out 2>box.err
   echo $? >box.status) &
  runner=$!
  box=$(find_window '^morventa$')
  [ -n "$box" ] && { sleep 0.5; DISPLAY=$display xdotool windowfocus --sync "$box" key Return 2>/dev/null; }
  if [ -n "$box" ] && wait_gone "$runner" && [ "$(cat "$lo/windows/refuse/box.status")" = 1 ]; then
    ok "a refusal shows a message box; Return closes it (status 1)"
  else
    bad "refusal box" "no box, or the launcher did not end with 1"
    wineserver -k 2>/dev/null
  fi

  rm -f "$docs/morventa/sample.mml"
  (cd "$lo" && DISPLAY=$display wine "$win/morventa-open.exe" >pick.out 2>pick.err; echo $? >pick.status) &
  runner=$!
  dialog=$(find_window '^morventa$')
  [ -n "$dialog" ] && { sleep 0.5; DISPLAY=$display xdotool windowfocus --sync "$dialog" key Return 2>/dev/null; }
  editor=$(find_window '^morventa - sample.zq')
  if [ -n "$editor" ]; then
    sleep 1.5  # the first frames of a Direct3D window under Wine may be deaf
    DISPLAY=$display xdotool windowfocus --sync "$editor" 2>/dev/null
    DISPLAY=$display xdotool type --delay 60 --window "$editor" 'X' 2>/dev/null
    DISPLAY=$display xdotool key --delay 60 --window "$editor" Return 2>/dev/null
    DISPLAY=$display xdotool type --delay 60 --window "$editor" 'Q' 2>/dev/null
    DISPLAY=$display xdotool key --delay 60 --window "$editor" Return 2>/dev/null
  fi
  if [ -n "$dialog" ] && [ -n "$editor" ] && wait_gone "$runner" && [ "$(cat "$lo/pick.status")" = 0 ] &&
     grep -q '^G:FullPalette(' "$docs/morventa/sample.mml" 2>/dev/null; then
    ok "with no picture the file dialog opens on the sample; the editor's window takes keys (status 0)"
  else
    bad "file dialog" "dialog ${dialog:-none}, editor ${editor:-none}, status $(cat "$lo/pick.status" 2>/dev/null)"
    wineserver -k 2>/dev/null
  fi
fi
