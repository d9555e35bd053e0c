# SPDX-License-Identifier: GPL-3.0-or-later
# Debian 12's source packages through a private apt configuration kept in a
# build folder (the system's apt sources are left as they are); apt checks
# them against the archive's signed index. Sourced by windows/deps.sh and
# web/deps.sh, which build their libraries from these sources.
#   debian_sources_fetch APT_DIR SRC_DIR PINNED_ARRAY_NAME [DOWNLOAD_ONLY...]
# PINNED_ARRAY_NAME names an array of "package version folder" entries: each
# whose folder under SRC_DIR lacks its .fetched-VERSION mark (or whose .dsc
# is missing) is fetched and unpacked anew. DOWNLOAD_ONLY entries are
# "package=version", fetched but not unpacked, marked SRC_DIR/.fetched-P_V.

debian_dsc_of() {  # debian_dsc_of SRC_DIR PACKAGE VERSION: the .dsc's name has no epoch
  echo "$1/${2}_${3#*:}.dsc"
}

debian_sources_fetch() {
  local apt=$1 src=$2 pinned_name=$3
  shift 3
  local -n pinned=$pinned_name
  local unpack=() download=() entry pkg ver dir want
  for entry in "${pinned[@]}"; do
    read -r pkg ver dir <<<"$entry"
    [ -e "$src/$dir/.fetched-$ver" ] && [ -e "$(debian_dsc_of "$src" "$pkg" "$ver")" ] || unpack+=("$pkg=$ver")
  done
  for want in "$@"; do
    pkg=${want%%=*} ver=${want#*=}
    [ -e "$src/.fetched-${pkg}_${ver#*:}" ] || download+=("$want")
  done
  [ ${#unpack[@]} -eq 0 ] && [ ${#download[@]} -eq 0 ] && return 0

  # The same archive as the system's, source entries only, with its own
  # lists and cache.
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$src"
  cat >"$apt/sources.list" <<'LIST'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
  cat >"$apt/apt.conf" <<CONF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "$(id -un)";
CONF
  export APT_CONFIG=$apt/apt.conf
  [ -n "$(ls "$apt/lists" 2>/dev/null | grep Sources)" ] || apt-get -q update >/dev/null
  if [ ${#unpack[@]} -gt 0 ]; then
    for entry in "${pinned[@]}"; do
      read -r pkg ver dir <<<"$entry"
      [[ " ${unpack[*]} " == *" $pkg=$ver "* ]] && rm -rf "${src:?}/$dir"
    done
    (cd "$src" && apt-get -q source "${unpack[@]}" >/dev/null)
    for entry in "${pinned[@]}"; do
      read -r pkg ver dir <<<"$entry"
      touch "$src/$dir/.fetched-$ver"
    done
  fi
  if [ ${#download[@]} -gt 0 ]; then
    (cd "$src" && apt-get -q source --download-only "${download[@]}" >/dev/null)
    for want in "${download[@]}"; do
      pkg=${want%%=*} ver=${want#*=}
      touch "$src/.fetched-${pkg}_${ver#*:}"
    done
  fi
  unset APT_CONFIG
}
