# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced: Wine for the Windows build and its tests, in a prefix of its own
# inside the build folder (no prompts for Mono or Gecko, no debug chatter).
#   source windows/wine_env.sh OUT
export WINEPREFIX=$1/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Names reach Wine's side of the disk as UTF-8.
export LC_ALL=C.UTF-8

wine_prefix_ready() {
  if [ ! -e "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
}
