#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what morventa needs on Debian 12, builds it, and either opens the
# editor on the sample picture (run) or runs every test (test); windows
# cross-builds the Windows zip, test-windows tests it under Wine; web builds
# the web page into build-web/, test-web tests it in Debian's chromium.
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-run}

PACKAGES=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libfreetype-dev
          xfonts-shinonome xfonts-unifont libgtest-dev libbenchmark-dev libgif-dev libimagequant-dev gettext
          libjpeg62-turbo-dev libwebp-dev libtiff-dev)
if [ "$what" = test ]; then
  PACKAGES+=(xvfb xauth xdotool x11-apps clang-14 libclang-rt-14-dev man-db
             dpkg-dev lintian desktop-file-utils appstream
             shared-mime-info libglib2.0-bin libxml2-utils strace
             gifsicle imagemagick python3-pil tumbler dbus xdg-utils libfile-mimeinfo-perl openbox
             webp libjpeg-turbo-progs libvips-tools)
fi

if [ "$what" = windows ] || [ "$what" = test-windows ]; then
  PACKAGES+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 dpkg-dev zip nsis nasm)
  [ "$what" = test-windows ] && PACKAGES+=(xvfb xauth xdotool x11-utils python3 python3-pil icoutils unzip)
fi

if [ "$what" = web ] || [ "$what" = test-web ]; then
  PACKAGES+=(emscripten node-acorn python3 dpkg-dev)
  [ "$what" = test-web ] && PACKAGES+=(chromium)
  command -v npm >/dev/null || PACKAGES+=(npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "morventa needs these packages; run this, then this script again:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
build() {  # build DIR [cmake options...]: everything, the tests included
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "$what" in
  run)
    # Only what the editor needs (morventa, zq.exe, their modules and
    # catalogues, the sample picture), so the first start comes sooner.
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build -j "$jobs" --target morventa sample_picture
    cd build
    exec ./morventa -msample.zq -osample.mml
    ;;
  test)
    # The normal build and its tests; the same tests built with
    # AddressSanitizer and UndefinedBehaviorSanitizer; then every fuzz target
    # for FUZZ_SECONDS (default 60) each. Every stage runs; any failure fails.
    failed=()
    build build
    ctest --test-dir build --output-on-failure -j "$jobs" || failed+=(tests)
    build build-asan -DMORVENTA_SANITIZE=ON
    ctest --test-dir build-asan --output-on-failure -j "$jobs" || failed+=(sanitized-tests)
    FUZZ_BUILD=build-fuzz bash fuzz/run.sh || failed+=(fuzzing)
    if [ ${#failed[@]} -gt 0 ]; then
      echo "failed: ${failed[*]}" >&2
      exit 1
    fi
    ;;
  windows)
    bash windows/build.sh build-windows
    ;;
  test-windows)
    bash windows/test.sh build-windows
    ;;
  web)
    bash web/build.sh build-web "$jobs"
    ;;
  test-web)
    # The page, and the Linux build's programs as the reference for the same keys.
    bash web/build.sh build-web "$jobs"
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build -j "$jobs" --target morventa zq zqconv fadeview sample_picture
    (cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    (cd web && node --test test/*.test.js)
    ;;
  *)
    echo "usage: $0 run|test|windows|test-windows|web|test-web" >&2
    exit 2
    ;;
esac
