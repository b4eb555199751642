#!/usr/bin/env bash
# Benchmark of the Linux desktop: time from start until the Open dialog's
# window is mapped, and peak resident memory while it is open, for the
# launcher, for zenity's file selection with the same title and filter, and
# for a bare Xlib program that maps one window. All three run on the same Xvfb,
# interleaved round by round; medians and the launcher's ratios are printed.
#
# Usage: bench/qt/run.sh [path/to/spc-launcher] [rounds]
#   (build it first: cmake --preset release && cmake --build --preset release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
launcher=${1:-$here/../../build/release/spc-launcher}
rounds=${2:-11}
settle_ms=500
[ -x "$launcher" ] || { echo "no launcher at $launcher" >&2; exit 1; }
for tool in Xvfb xprop zenity; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/packages.sh lists it)" >&2; exit 1; }
done

title='Maîtrise du procédé : cartes S.P.C. ...'
work=$(mktemp -d)
source "$here/../../tests/lib/checks.sh"
source "$here/../../tests/lib/x_server.sh"
source "$here/../lib/stats.sh"
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && stop_x_server
  rm -rf "$work"
}
trap cleanup EXIT

# The probes are built with the launcher (SPC_BUILD_BENCH, on in the release
# preset), in the build's bench/ folder.
probes=$(dirname "$launcher")/bench
for probe in map_timer bare_window; do
  [ -x "$probes/$probe" ] || { echo "no $probe in $probes (configure with -DSPC_BUILD_BENCH=ON)" >&2; exit 1; }
done

start_x_server 1280x800x24

# The same plain session for all three: a fresh home, no accessibility bus.
mkdir -p "$work/home" "$work/runtime" && chmod 700 "$work/runtime"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1

# The launcher starts its office once the dialog is on screen; this benchmark
# times the dialog alone, so no office is on the launcher's search path.
mkdir -p "$work/no-office"
launcher_cmd=(env PATH="$work/no-office" "$launcher")
zenity_cmd=(zenity --file-selection "--title=$title" "--file-filter=Fichiers Excel (*.xls) | *.xls")
bare_cmd=("$probes/bare_window")

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$work/launcher" ; : >"$work/zenity" ; : >"$work/bare"
for round in $(seq "$rounds"); do
  "$probes/map_timer" "$title" "$settle_ms" -- "${launcher_cmd[@]}" >>"$work/launcher"
  "$probes/map_timer" "$title" "$settle_ms" -- "${zenity_cmd[@]}" >>"$work/zenity"
  "$probes/map_timer" bare "$settle_ms" -- "${bare_cmd[@]}" >>"$work/bare"
  echo "round $round/$rounds done" >&2
done

echo "load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %12s %16s %16s\n' "medians of $rounds rounds" "mapped (ms)" "processor (ms)" "peak RSS (kB)"
for name in launcher zenity bare; do
  printf '%-22s %12s %16s %16s\n' "$name" "$(median 1 "$work/$name")" "$(median 3 "$work/$name")" "$(median 2 "$work/$name")"
done
# The ratio of two programs' medians of a column: ratio_of COLUMN A B.
ratio_of() { ratio "$(median "$1" "$work/$2")" "$(median "$1" "$work/$3")"; }
echo "launcher / zenity: mapped $(ratio_of 1 launcher zenity), processor $(ratio_of 3 launcher zenity)," \
  "memory $(ratio_of 2 launcher zenity)"
echo "launcher / bare Xlib: mapped $(ratio_of 1 launcher bare), memory $(ratio_of 2 launcher bare)"
