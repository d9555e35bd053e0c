# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by windows/test.sh (which sets lin, win, work, WINEPREFIX, ok, bad
# and run_pair): zqconv and fadeview give the same pictures and GIFs as on Linux.
echo "== zqconv and fadeview: the same pictures and GIFs"
z=$work/tools
mkdir -p "$z"
cp "$lin/sample.zq" "$z/"
conv_pair() {  # conv_pair NAME OUTPUT ARGS... (paths inside $z)
  local name=$1 target=$2; shift 2
  (cd "$z" && "$lin/zqconv" "$@" "linux-$target" >/dev/null 2>"linux-$name.err"; echo $? >"linux-$name.status")
  (cd "$z" && wine "$win/zqconv.exe" "$@" "windows-$target" >/dev/null 2>"windows-$name.err"; echo $? >"windows-$name.status")
  if [ -s "$z/linux-$target" ] && cmp -s "$z/linux-$target" "$z/windows-$target" &&
     cmp -s "$z/linux-$name.status" "$z/windows-$name.status"; then
    ok "zqconv $name"
  else
    bad "zqconv $name" "outputs differ"
  fi
}
conv_pair zq-to-png sample.png sample.zq
(cd "$z" && cp linux-sample.png picture.png)
conv_pair png-to-zq back.zq picture.png
# A photograph-like picture: quantized by libimagequant on either side.
python3 - "$z/photo.png" <<'EOF'
import sys, zlib, struct
w, h = 96, 64
rows = b''.join(b'\0' + bytes(v for x in range(w) for v in ((x * 8) % 256, (y * 4) % 256, ((x + y) * 3) % 256)) for y in range(h))
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))
EOF
conv_pair quantized photo.zq --quantize photo.png
conv_pair quantized-no-dither photo8.zq --quantize --no-dither -c8 photo.png
# An output that is there already is replaced (not taken for the input).
conv_pair replaces-its-output sample.png sample.zq

# A script with both forms, written by Linux morventa above.
cp "$work/synchronised-fade/linux/out.mml" "$z/sync.mml"
cp "$work/plain-fade/linux/out.mml" "$z/plain.mml"
for s in sync plain; do
  (cd "$z" && "$lin/fadeview" -o "linux-$s.gif" "$s.mml" >/dev/null 2>&1
   "$lin/fadeview" --sheet="linux-$s-sheet.png" "$s.mml" >/dev/null 2>&1
   "$lin/fadeview" --list "$s.mml" >"linux-$s.list" 2>&1)
  (cd "$z" && wine "$win/fadeview.exe" -o "windows-$s.gif" "$s.mml" >/dev/null 2>&1
   wine "$win/fadeview.exe" --sheet="windows-$s-sheet.png" "$s.mml" >/dev/null 2>&1
   wine "$win/fadeview.exe" --list "$s.mml" >"windows-$s.list" 2>&1)
  for f in "$s.gif" "$s-sheet.png" "$s.list"; do
    if [ -s "$z/linux-$f" ] && cmp -s "$z/linux-$f" "$z/windows-$f"; then ok "fadeview $f"; else bad "fadeview $f" "outputs differ"; fi
  done
done
# Written again over the GIF it wrote.
if (cd "$z" && wine "$win/fadeview.exe" -o windows-sync.gif sync.mml >/dev/null 2>&1) && cmp -s "$z/linux-sync.gif" "$z/windows-sync.gif"; then
  ok "fadeview replaces its output"
else
  bad "fadeview replaces its output" "refused or differs"
fi

