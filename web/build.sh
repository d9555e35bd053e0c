#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The web page: its libraries (web/deps.sh, cached in OUT/deps), then the
# module and the page's folder in OUT (index.html, page.js, morventa.js and
# .wasm, data/), built with Debian's emscripten; nothing is downloaded but
# the libraries' Debian sources, once.
#   web/build.sh OUT [JOBS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
# Debian's emcc runs its JavaScript tools under node with Debian's modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Emscripten's cache: Debian's, frozen and complete; a cache of our own,
# when one is asked for, inside the build folder.
if [ -n "${MV_EM_CACHE:-}" ]; then export EM_CACHE="$out/em-cache" EM_FROZEN_CACHE=0; fi
bash "$here/web/deps.sh" "$out/deps" "$jobs"
emcmake cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMV_WEB_DEPS="$out/deps/prefix" >"$out/configure.log" 2>&1 \
  || { tail -30 "$out/configure.log"; exit 1; }
cmake --build "$out" -j "$jobs"
echo "web: the page is in $out (python3 -m http.server -d $out)"
