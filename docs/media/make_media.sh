#!/usr/bin/env bash
# Makes docs/media/fade.gif: a headless morventa session on the sample
# picture writes a black-in and a black-out of 8 frames each, and fadeview
# turns them into a GIF.
#   make_media.sh MORVENTA FADEVIEW SAMPLE.zq OUT.gif
set -euo pipefail
morventa=$1 fadeview=$2 sample=$3 out=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/morventa-media-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$sample" "$work/sample.zq"
# b, 0 (in) or 1 (out), 8 frames, the comment; then Q and Enter to end.
printf 'b08\rfade in\rb18\rfade out\rq\r' | (cd "$work" && MORVENTA_VIDEO=headless "$morventa" -msample.zq -osample.mml >/dev/null)
"$fadeview" "$work/sample.mml" -o "$out" --step-ms 80
echo "made $out ($(stat -c %s "$out") bytes)"
