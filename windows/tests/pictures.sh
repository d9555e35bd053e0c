# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by windows/test.sh (which sets lin, win, work, WINEPREFIX, ok and
# bad): zqconv.exe reads every picture format as Linux's zqconv does, with
# the decoders linked in: the same ZQ bytes, messages and statuses for
# each format and its common forms, fitted photographs and pixel art,
# animations, and the files it refuses (cut short, a compression not read,
# a header past any fit, endless scans, a tile larger than its picture);
# a palette to standard output as "-".
echo "== zqconv: every picture format, Linux's bytes"
pc=$work/pictures
mkdir -p "$pc"

# The fixtures: written here (QOI, hostile files) and by ImageMagick.
python3 - "$pc" <<'EOF'
import struct, sys, zlib
d = sys.argv[1]
W, H = 8, 4
bars = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
px = [bars[x // 2] for y in range(H) for x in range(W)]
open(d + '/bars.ppm', 'wb').write(b'P6\n8 4\n255\n' + bytes(v for p in px for v in p))
open(d + '/bars.qoi', 'wb').write(b'qoif' + struct.pack('>II', W, H) + b'\x03\x00' +
                                  b''.join(b'\xfe' + bytes(p) for p in px) + b'\0' * 7 + b'\x01')
# 64 x 48 hues, 1600 x 1000 smooth hues with a ripple, 960 x 600 pixel art at 3x.
def ppm(name, w, h, f):
    open(d + '/' + name, 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + bytes(v for y in range(h) for x in range(w) for v in f(x, y)))
ppm('pattern.ppm', 64, 48, lambda x, y: (x * 4, y * 5, (x * 3 + y * 2) & 255))
ppm('photo.ppm', 1600, 1000, lambda x, y: (x * 255 // 1599, y * 255 // 999, (x * y // 40 + (x ^ y)) & 255))
art = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
ppm('art.ppm', 960, 600, lambda x, y: art[((x // 3) * 7 + (y // 3) * 3 + (x // 3) * (y // 3)) % 5])
# A progressive JPEG of 5792 x 5792 and 3000 empty scans.
def seg(m, body): return b'\xff' + bytes([m]) + struct.pack('>H', len(body) + 2) + body
one = bytes([1] + [0] * 15) + b'\x00'
j = b'\xff\xd8' + seg(0xdb, b'\x00' + bytes([1] * 64)) + seg(0xc2, b'\x08' + struct.pack('>HH', 5792, 5792) + b'\x01\x01\x11\x00')
j += seg(0xc4, b'\x00' + one) + seg(0xc4, b'\x10' + one)
j += seg(0xda, b'\x01\x01\x00\x00\x00\x00') + b'\x00' * ((724 * 724 + 7) // 8)
j += seg(0xda, b'\x01\x01\x00\x01\x3f\x00') * 3000 + b'\xff\xd9'
open(d + '/scans.jpg', 'wb').write(j)
# 16 x 16 grey TIFFs: one tile of 16384 x 16384 deflated zeros; and RGB ones
# of photometric 9 and of compression 65000.
c = zlib.compressobj(1)
a = c.compress(bytes(1 << 24)) + c.flush(zlib.Z_FULL_FLUSH)
b = c.compress(bytes(1 << 24)) + c.flush(zlib.Z_FULL_FLUSH)
data = a + b * 15
def tiff(entries, body):
    entries = sorted(entries)
    base = 8 + 2 + 12 * len(entries) + 4
    ifd = struct.pack('<H', len(entries)) + b''.join(struct.pack('<HHII', t, ty, n, v(base) if callable(v) else v)
                                                     for t, ty, n, v in entries) + b'\0\0\0\0'
    return b'II*\0' + struct.pack('<I', 8) + ifd + body
open(d + '/tile.tif', 'wb').write(tiff([(256, 3, 1, 16), (257, 3, 1, 16), (258, 3, 1, 8), (259, 3, 1, 8), (262, 3, 1, 1),
                                        (322, 3, 1, 16384), (323, 3, 1, 16384), (324, 4, 1, lambda base: base),
                                        (325, 4, 1, len(data))], data))
rgb = bytes(v for p in px for v in p)
for name, photometric, compression in (('lab.tif', 9, 1), ('unknown.tif', 2, 65000)):
    open(d + '/' + name, 'wb').write(tiff([(256, 4, 1, W), (257, 4, 1, H), (258, 3, 3, lambda base: base),
                                           (259, 3, 1, compression), (262, 3, 1, photometric),
                                           (273, 4, 1, lambda base: base + 6), (277, 3, 1, 3), (278, 4, 1, H),
                                           (279, 4, 1, len(rgb))], struct.pack('<HHH', 8, 8, 8) + rgb))
EOF
pic_made=0
if command -v convert >/dev/null; then
  (cd "$pc" &&
   convert bars.ppm -define webp:lossless=true bars.webp && convert bars.ppm bars.gif && convert bars.ppm bars.bmp &&
   convert bars.ppm bars.tif && convert bars.ppm bars.tga && convert bars.ppm -compress RLE rle.tga &&
   convert bars.ppm -type Palette -compress RLE -define bmp:format=bmp3 rle.bmp &&
   convert bars.ppm -interlace GIF interlaced.gif &&
   convert pattern.ppm -quality 90 pattern.jpg && convert pattern.ppm -interlace JPEG progressive.jpg &&
   convert pattern.ppm -colorspace Gray grey.jpg && convert pattern.ppm -colorspace CMYK cmyk.jpg &&
   convert pattern.ppm -quality 90 pattern.webp && convert pattern.ppm -compress LZW lzw.tif &&
   convert pattern.ppm -compress Zip -define tiff:tile-geometry=16x16 tiled.tif &&
   convert pattern.ppm -compress JPEG jpeg.tif &&
   convert photo.ppm -quality 90 photo.jpg && convert photo.ppm -quality 90 photo.webp &&
   convert art.ppm art.png && convert art.ppm art.gif &&
   convert -size 4x2 xc:red -size 4x2 xc:blue -size 4x2 xc:lime -loop 0 anim.gif) 2>/dev/null && pic_made=1
  (cd "$pc" && head -c "$(($(stat -c %s pattern.jpg) / 2))" pattern.jpg >cut.jpg &&
   convert pattern.ppm pattern.gif && head -c "$(($(stat -c %s pattern.gif) / 3))" pattern.gif >cut.gif &&
   convert pattern.ppm pattern.tga && head -c "$(($(stat -c %s pattern.tga) / 3))" pattern.tga >cut.tga) 2>/dev/null
  command -v gif2webp >/dev/null && (cd "$pc" && gif2webp -quiet anim.gif -o anim.webp)
fi

# pic_pair NAME ARGS...: zqconv on Linux and Windows with ARGS (inputs
# named from the case's folder, ../x), each in a folder of its own writing
# out.zq; the picture, standard output and error and the status must be the
# same bytes.
pic_pair() {
  local name=$1; shift
  local l=$pc/$name.linux w=$pc/$name.windows
  mkdir -p "$l" "$w"
  (cd "$l" && "$lin/zqconv" "$@" out.zq >out 2>err; echo $? >status)
  (cd "$w" && wine "$win/zqconv.exe" "$@" out.zq >out 2>err; echo $? >status)
  local diff=""
  for f in out err status; do cmp -s "$l/$f" "$w/$f" || diff+=" $f"; done
  if [ -e "$l/out.zq" ] || [ -e "$w/out.zq" ]; then cmp -s "$l/out.zq" "$w/out.zq" || diff+=" picture"; fi
  if [ -z "$diff" ]; then
    ok "zqconv $name: $(cat "$l/err" "$l/out" | head -1 | cut -c1-90)"
  else
    bad "zqconv $name" "differs in$diff ($(head -c 200 "$w/err"))"
  fi
}

pic_pair qoi ../bars.qoi
pic_pair scans-no-fit ../scans.jpg
pic_pair scans-fit -q --fit ../scans.jpg
pic_pair tile ../tile.tif
pic_pair lab ../lab.tif
pic_pair unknown-compression ../unknown.tif
if [ "$pic_made" = 1 ]; then
  for f in bars.webp bars.gif bars.bmp bars.tif bars.tga rle.tga rle.bmp interlaced.gif; do pic_pair "exact-$f" "../$f"; done
  for f in pattern.jpg progressive.jpg grey.jpg cmyk.jpg pattern.webp lzw.tif tiled.tif jpeg.tif; do
    pic_pair "quantized-$f" -q "../$f"
  done
  pic_pair fit-photo.jpg -q --fit ../photo.jpg
  pic_pair fit-photo.webp -q --fit ../photo.webp
  pic_pair too-large-photo.jpg ../photo.jpg
  pic_pair fit-art.png -q --fit ../art.png
  pic_pair fit-art.gif -q --fit ../art.gif
  pic_pair first-frame.gif ../anim.gif
  [ -e "$pc/anim.webp" ] && pic_pair first-frame.webp ../anim.webp
  for f in cut.jpg cut.gif cut.tga; do [ -e "$pc/$f" ] && pic_pair "refused-$f" -q "../$f"; done
else
  bad "zqconv's pictures" "ImageMagick's convert could not make the fixtures"
fi

# A palette to standard output.
(cd "$pc" && "$lin/zqconv" bars.qoi bars.zq >/dev/null 2>&1)
(cd "$pc" && "$lin/zqconv" --palette --to=txt bars.zq - >linux-palette.txt 2>&1)
(cd "$pc" && wine "$win/zqconv.exe" --palette --to=txt bars.zq - >windows-palette.txt 2>&1)
if [ -s "$pc/linux-palette.txt" ] && cmp -s "$pc/linux-palette.txt" "$pc/windows-palette.txt"; then
  ok "zqconv --palette --to=txt to standard output: $(head -c 40 "$pc/linux-palette.txt")"
else
  bad "zqconv --palette to standard output" "not Linux's bytes"
fi
