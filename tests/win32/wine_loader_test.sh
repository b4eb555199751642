#!/usr/bin/env bash
# The loader decision of wine_loader.sh, on made-up loaders: a folder in place
# of /usr/lib/wine (WINE_LIB_DIR) holding a 64-bit loader, a 32-bit loader
# that works, one that the kernel refuses ("Exec format error", as on a
# machine that does not run 32-bit programs) or none; and a `wine` first on
# the PATH that always works, as Debian's wrapper does wherever some loader
# runs. Each case sources the file in a clean environment and reads what it
# exported. Needs no Wine and no 32-bit kernel.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../lib/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# loaders DIR KINDS...: makes DIR with the loaders named: wine64, wine (works)
# or wine-refused (a file the kernel cannot execute, named wine).
loaders() {
  local dir=$1 kind
  shift
  mkdir -p "$dir"
  for kind in "$@"; do
    case "$kind" in
      wine64 | wine) printf '#!/bin/sh\necho wine-made-up\n' >"$dir/$kind" ;;
      # An ELF header for no machine: execve fails with ENOEXEC.
      wine-refused) printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000' >"$dir/wine" ;;
    esac
  done
  chmod +x "$dir"/* 2>/dev/null
  return 0
}
loaders "$work/path" wine

# decision DIR [NAME=VALUE...]: what sourcing wine_loader.sh exports, with
# WINE_LIB_DIR=DIR and the settings given, as one line.
decision() {
  local dir=$1
  shift
  env -i PATH="$work/path:/usr/bin:/bin" WINE_LIB_DIR="$dir" "$@" \
    bash -c 'source "$1" && env' - "$here/wine_loader.sh" |
    grep -E '^(WINE_BIN|WINELOADER|WINE_RUNS_32BIT)=' | sort | tr '\n' ' ' | sed 's/ $//'
}

# Name | loaders in the folder | settings given | expected exports (@ is the folder).
cases=(
  "both loaders run|wine64 wine||WINELOADER=@/wine64 WINE_BIN=@/wine64 WINE_RUNS_32BIT=1"
  "the 32-bit loader refused by the kernel|wine64 wine-refused||WINELOADER=@/wine64 WINE_BIN=@/wine64 WINE_RUNS_32BIT=0"
  "no 32-bit loader|wine64||WINELOADER=@/wine64 WINE_BIN=@/wine64 WINE_RUNS_32BIT=0"
  "a WINELOADER of the environment replaced|wine64 wine|WINELOADER=/usr/bin/wine|WINELOADER=@/wine64 WINE_BIN=@/wine64 WINE_RUNS_32BIT=1"
  "no 64-bit loader: wine from the PATH, 64-bit only|wine||WINE_BIN=wine WINE_RUNS_32BIT=0"
  "no loader at all|||WINE_BIN=wine WINE_RUNS_32BIT=0"
  "a WINE_BIN given is kept, with its setting|wine64 wine|WINE_BIN=/opt/wine/bin/wine WINE_RUNS_32BIT=1|WINE_BIN=/opt/wine/bin/wine WINE_RUNS_32BIT=1"
  "a WINE_BIN given alone counts on 64-bit only|wine64 wine|WINE_BIN=/opt/wine/bin/wine|WINE_BIN=/opt/wine/bin/wine WINE_RUNS_32BIT=0"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name kinds settings expected <<<"$c"
  n=$((n + 1))
  dir="$work/case$n"
  # shellcheck disable=SC2086
  loaders "$dir" $kinds
  # shellcheck disable=SC2086
  check "$name" "${expected//@/$dir}" "$(decision "$dir" $settings)"
done

# The refused loader is refused for the reason the decision is there for.
loaders "$work/refused" wine-refused
check "a made-up loader the kernel refuses" "126" "$("$work/refused/wine" --version >/dev/null 2>&1; echo $?)"

exit $((failures > 0))
