#!/usr/bin/env bash
# Benchmark of the LibreOffice backend as a user meets it: the launcher is
# started, its Open dialog comes up, the user takes a moment to choose
# (THINK_MS, 3 s by default) and types the workbook's path; the time runs
# from the Return that confirms the choice until the workbook's window is
# shown and its Auto_Open has run.
#
# The peer is what an administrator would write instead: a file chooser
# (zenity, with the same title and filter), then `soffice --calc` on the
# unprotected copy of the workbook, with the profile's macro security at its
# lowest so that the office runs Auto_Open itself. It is started and timed
# the same way: its chooser comes up, the same think time, the same typing,
# the time from the Return. Its time until its window alone is shown is
# printed too: the office runs Auto_Open some time after that.
#
# Three series, interleaved round by round on the same Xvfb and profile: the
# launcher on protected.xls (RC4 CryptoAPI), the launcher on
# protected-rc4.xls (Office 97/2000 RC4), and the peer. Cold: no office
# runs when the series starts (the profile is made once beforehand); warm:
# an office already runs. Every round is printed, then medians and ratios.
# Both run with the office's own X11 plugin (gen), then with the plugin it
# picks by itself, its GTK plugin where libreoffice-gtk3 is installed, as on
# GNOME and Xfce desktops (PLUGINS="gen gtk3" by default); MODES="cold warm"
# by default.
#
# Each run opens a fresh copy of the workbook, so that no run finds it open.
#
# Both run in a session bus of the benchmark's own, as in a desktop session
# (SESSION_BUS=0: without one).
#
# Usage: bench/libreoffice/run.sh path/to/spc-launcher FIXTURE_DIR [rounds]
#   (make_fixtures FIXTURE_DIR makes the workbooks)
set -uo pipefail
# A desktop session always has its session bus, and the office's GTK plugin
# uses it for every window it shows (without one, each window waits on GLib's
# failed look for it). The benchmark runs in a bus of its own unless
# SESSION_BUS=0 (as it ran before it had one) or one is there.
if [ "${SESSION_BUS:-1}" != 0 ] && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${SPC_BENCH_IN_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "missing: dbus-run-session (scripts/packages.sh lists it)" >&2; exit 1; }
  SPC_BENCH_IN_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
launcher=$1
fixtures=$2
rounds=${3:-5}
think_ms=${THINK_MS:-3000}
for tool in Xvfb xprop xdotool soffice zenity; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/packages.sh lists it)" >&2; exit 1; }
done
[ -x "$launcher" ] || { echo "no launcher at $launcher" >&2; exit 1; }

title='Maîtrise du procédé : cartes S.P.C. ...'
work=$(mktemp -d)
home="$work/home"
log="$work/macros.log"
mkdir -p "$home" "$work/runtime" "$work/books" && chmod 700 "$work/runtime"
xvfb_pid=

lib="$(dirname "${BASH_SOURCE[0]}")/../../tests/lib"
source "$lib/checks.sh"
source "$lib/x_server.sh"
source "$lib/offices.sh"
source "$(dirname "$0")/../lib/stats.sh"
end_offices() { end_offices_of "$home"; }
cleanup() {
  end_offices
  [ -n "$xvfb_pid" ] && stop_x_server
  rm -rf "$work"
}
trap cleanup EXIT

start_x_server 1280x1024x24
export HOME="$home" XDG_RUNTIME_DIR="$work/runtime" SPC_MACRO_LOG="$log" NO_AT_BRIDGE=1
# The offices' temporary files go to the run's folder: an office ended by
# force keeps its folder of them, which goes with the run's.
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
plugins=${PLUGINS:-gen gtk3}
modes=${MODES:-cold warm}
# The office's plugin: gen by name; gtk3 is what the office picks by itself.
use_plugin() { if [ "$1" = gen ]; then export SAL_USE_VCLPLUGIN=gen; else unset SAL_USE_VCLPLUGIN; fi; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Shown with Auto_Open done: the window named after the file is mapped and
# the macro has written its line. The office puts " - " (LibreOffice 7.4) or
# an em dash (25.2) between the document and its own name in the title.
done_for() {
  grep -qx Auto_Open "$log" 2>/dev/null &&
    xdotool search --onlyvisible --name "^$1( - | — )LibreOffice Calc\$" >/dev/null 2>&1
}
wait_done() {  # wait_done NAME: up to 60 s
  local deadline=$(($(now_ms) + 60000))
  while ! done_for "$1"; do
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}
# The user at the chooser titled $1: it comes up, they think, they type the
# path $2; prints the time of the Return (ms).
choose_in() {
  local chooser
  for _ in $(seq 300); do xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && break; sleep 0.1; done
  chooser=$(xdotool search --onlyvisible --name "^$1\$" | head -n 1)
  sleep "$(awk -v t="$think_ms" 'BEGIN { print t / 1000 }')"
  xdotool windowfocus --sync "$chooser" 2>/dev/null
  # zenity's chooser takes a typed path after ctrl+L; the launcher's has its
  # name field focused.
  [ "$1" = "$title" ] || { xdotool key ctrl+l; sleep 0.3; }
  xdotool type --delay 20 "$2"
  sleep 0.3
  now_ms
  xdotool key Return
}

# The number of the next copy of a workbook. The timing functions run in
# command substitutions, subshells whose variables die with them: the count
# is kept in a file, so that no run is given a name an earlier one opened.
next_copy() {
  local n
  n=$(($(cat "$work/copies" 2>/dev/null || echo 0) + 1))
  echo "$n" >"$work/copies"
  echo "$n"
}
# Times one launcher run on a fresh copy of the fixture $1; prints ms.
time_launcher() {
  local name start end pid
  name="carte-$(next_copy).xls"
  cp "$fixtures/$1" "$work/books/$name"
  rm -f "$log"
  "$launcher" &
  pid=$!
  start=$(choose_in "$title" "$work/books/$name")
  if wait_done "$name"; then end=$(now_ms); echo $((end - start)); else echo "timeout"; fi
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  wait "$pid" 2>/dev/null
}
# Times the peer on a fresh copy of unprotected.xls; prints ms until the
# window is shown with Auto_Open done, and until the window alone is shown.
time_peer() {
  local name start shown="timeout" end
  name="direct-$(next_copy).xls"
  cp "$fixtures/unprotected.xls" "$work/books/$name"
  rm -f "$log"
  # Its output goes nowhere: it outlives the command substitution that reads
  # this function's.
  (
    f=$(zenity --file-selection "--title=$title - zenity" "--file-filter=Fichiers Excel (*.xls) | *.xls") &&
      exec soffice --calc --norestore --nologo "$f"
  ) >/dev/null 2>&1 &
  start=$(choose_in "$title - zenity" "$work/books/$name")
  local deadline=$(($(now_ms) + 60000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    if [ "$shown" = timeout ] && xdotool search --onlyvisible --name "^$name( - | — )LibreOffice Calc\$" >/dev/null 2>&1; then
      shown=$(($(now_ms) - start))
    fi
    if done_for "$name"; then
      end=$(now_ms)
      echo "$((end - start)) $shown"
      return
    fi
    sleep 0.02
  done
  echo "timeout $shown"
}

# The profile, made once by a first (unmeasured) run; then the lowest macro
# security, which only the peer relies on: the launcher loads with macro
# execution off and runs the macros itself.
echo "making the profile..." >&2
use_plugin gen
think_ms=0 time_launcher protected.xls >/dev/null
end_offices
xcu="$home/.config/libreoffice/4/user/registrymodifications.xcu"
[ -f "$xcu" ] || { echo "no profile at $xcu" >&2; exit 1; }
sed -i 's#</oor:items>#<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>0</value></prop></item>\n</oor:items>#' "$xcu"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
printf '%-6s %-6s %5s %15s %15s %15s %18s\n' "plugin" "mode" "round" "CryptoAPI (ms)" "97/2000 (ms)" "peer (ms)" "peer window (ms)"
for plugin in $plugins; do
  use_plugin "$plugin"
  for mode in $modes; do
    series="${plugin}_${mode}"
    : >"$work/${series}_launcher"; : >"$work/${series}_launcher_rc4"; : >"$work/${series}_peer"; : >"$work/${series}_peer_window"
    # Warm: an office that already runs and listens on the launcher's pipe, as
    # after the user's first launch.
    if [ "$mode" = warm ]; then end_offices; think_ms=0 time_launcher protected.xls >/dev/null; fi
    for round in $(seq "$rounds"); do
      [ "$mode" = warm ] || end_offices
      a=$(time_launcher protected.xls)
      [ "$mode" = warm ] || end_offices
      b=$(time_launcher protected-rc4.xls)
      [ "$mode" = warm ] || end_offices
      read -r c w <<<"$(time_peer)"
      echo "$a" >>"$work/${series}_launcher"; echo "$b" >>"$work/${series}_launcher_rc4"; echo "$c" >>"$work/${series}_peer"
      echo "$w" >>"$work/${series}_peer_window"
      printf '%-6s %-6s %5s %15s %15s %15s %18s\n' "$plugin" "$mode" "$round" "$a" "$b" "$c" "$w"
    done
  done
  end_offices
done

echo "load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg); think time ${think_ms} ms"
printf '%-13s %15s %15s %15s %8s %8s\n' "medians" "CryptoAPI (ms)" "97/2000 (ms)" "peer (ms)" "ratio" "ratio"
for plugin in $plugins; do
  for mode in $modes; do
    series="${plugin}_${mode}"
    l=$(median 1 "$work/${series}_launcher")
    r=$(median 1 "$work/${series}_launcher_rc4")
    o=$(median 1 "$work/${series}_peer")
    printf '%-13s %15s %15s %15s %8s %8s\n' "$plugin $mode" "$l" "$r" "$o" "$(ratio "$l" "$o")" "$(ratio "$r" "$o")"
  done
  echo "$plugin: cold / warm (CryptoAPI): $(ratio "$(median 1 "$work/${plugin}_cold_launcher")" "$(median 1 "$work/${plugin}_warm_launcher")");" \
    "peer's window alone, medians: cold $(median 1 "$work/${plugin}_cold_peer_window"), warm $(median 1 "$work/${plugin}_warm_peer_window")"
done
