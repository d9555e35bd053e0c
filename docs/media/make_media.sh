#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's pictures from the sample picture with the project's own
# programs: docs/media/fade.gif (a headless morventa session writes a
# black-in and a black-out of 8 frames each; fadeview turns them into a GIF)
# docs/media/screenshot.png (the editor after a few level keys) and
# docs/media/help-en.png (the help screen under an English locale).
#   make_media.sh MORVENTA FADEVIEW SAMPLE.zq OUT.gif [OUT.png [HELP.png]]
set -euo pipefail
morventa=$1 fadeview=$2 sample=$3 out=$4 shot=${5:-} help=${6:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/morventa-media-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$sample" "$work/sample.zq"
# b, 0 (in) or 1 (out), 8 frames, the comment; then Q and Enter to end.
printf 'b08\rfade in\rb18\rfade out\rq\r' | (cd "$work" && MORVENTA_VIDEO=headless "$morventa" -msample.zq -osample.mml >/dev/null)
"$fadeview" "$work/sample.mml" -o "$out" --step-ms 80
echo "made $out ($(stat -c %s "$out") bytes)"
if [ -n "$shot" ]; then
  # Slot 5 selected, its blue raised four steps; the run ends at the end of
  # its keys (status 3) and writes the screen as it stands.
  printf '666669999' | (cd "$work" && MORVENTA_VIDEO=headless MORVENTA_SCREENSHOT="$work/shot.png" \
    "$morventa" -msample.zq -oshot.mml >/dev/null 2>&1) || true
  [ -s "$work/shot.png" ] || { echo "no screenshot was written" >&2; exit 1; }
  mv "$work/shot.png" "$shot"
  echo "made $shot ($(stat -c %s "$shot") bytes)"
fi
if [ -n "$help" ]; then
  # ? opens the help; the run ends there, at the end of its keys.
  printf '?' | (cd "$work" && env -u LC_ALL -u LANGUAGE -u LC_MESSAGES LANG=en_US.UTF-8 MORVENTA_VIDEO=headless \
    MORVENTA_SCREENSHOT="$work/help.png" "$morventa" -msample.zq -ohelp.mml >/dev/null 2>&1) || true
  [ -s "$work/help.png" ] || { echo "no help screenshot was written" >&2; exit 1; }
  mv "$work/help.png" "$help"
  echo "made $help ($(stat -c %s "$help") bytes)"
fi
