#!/usr/bin/env bash
# Hand-overs one after another, with the office's GTK plugin as GNOME and
# Xfce desktops run it (SAL_USE_VCLPLUGIN unset, libreoffice-gtk3 installed):
# the built launcher, a real Calc, an Xvfb of its own, a throwaway home. The
# runs take turns: cold (no office before; the launcher starts it while its
# dialog is up) and warm (the office of the run before still runs), without
# a window manager and under openbox. Every run must end by itself, within
# 90 s of the choice, with status 0, the workbook shown and Auto_Open run
# once; a run that does not is ended and counted as hung.
#
# Not part of the test command: 200 runs take about 20 minutes here.
#
# Usage: handover_stress.sh path/to/spc-launcher FIXTURE_DIR [RUNS]
set -uo pipefail

launcher=$1
fixtures=$2
runs=${3:-200}
source "$(dirname "${BASH_SOURCE[0]}")/../lib/checks.sh"
require_tools Xvfb xdotool soffice openbox
require_fixtures "$fixtures" protected

work=$(mktemp -d)
home="$work/home"
log="$work/macros.log"
mkdir -p "$home" "$work/runtime" "$work/books"
chmod 700 "$work/runtime"
xvfb_pid=
pids=()
source "$(dirname "${BASH_SOURCE[0]}")/../lib/offices.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../lib/launcher_run.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../lib/window_manager.sh"
cleanup() {
  [ -n "${launcher_pid:-}" ] && kill -9 "$launcher_pid" 2>/dev/null
  [ -z "${wm_pid:-}" ] || stop_window_manager
  end_offices_of "$home"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_office_x_server "$home" "$work" || exit 1
export HOME="$home" XDG_RUNTIME_DIR="$work/runtime" SPC_MACRO_LOG="$log"
# The offices' temporary files go to the run's folder: an office ended by
# force keeps its folder of them, which goes with the run's.
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
unset SAL_USE_VCLPLUGIN

hung=0
passed=0
failed_runs=0
plugin=
for i in $(seq 1 "$runs"); do
  # cold/warm alternate each run, the window manager every two runs.
  if [ $((i % 2)) -eq 1 ]; then temperature=cold; else temperature=warm; fi
  if [ $(((i - 1) / 2 % 2)) -eq 0 ]; then wm=none; else wm=openbox; fi
  if [ "$wm" = openbox ] && [ -z "${wm_pid:-}" ]; then start_window_manager openbox || exit 1; fi
  if [ "$wm" = none ] && [ -n "${wm_pid:-}" ]; then stop_window_manager; wm_pid=; fi
  [ "$temperature" = warm ] || end_offices_of "$home"
  book="$work/books/run-$i.xls"
  cp "$fixtures/protected.xls" "$book"
  rm -f "$log"
  before=$failures
  start=$(date +%s%N)
  if launch "$book"; then
    wait_exit 900
    took=$((($(date +%s%N) - start) / 1000000))
    if [ "$status" = "still running" ]; then
      hung=$((hung + 1))
      fail "run $i ($temperature, $wm): still running 90 s after the choice"
      kill -9 "$launcher_pid" 2>/dev/null
      end_offices_of "$home"
    else
      check "run $i ($temperature, $wm): exit status" 0 "$status"
      check "run $i: Auto_Open once" "Workbook_Open Auto_Open" "$(tr '\n' ' ' <"$log" 2>/dev/null | sed 's/ $//')"
      check "run $i: the workbook shown" yes \
        "$(visible "^run-$i\\.xls (-|—) LibreOffice Calc\$" >/dev/null && echo yes || echo no)"
    fi
    echo "run $i ($temperature, $wm): ${took} ms"
  fi
  if [ -z "$plugin" ]; then
    for p in $(pids_with_home "$home"); do
      [ "$(cat "/proc/$p/comm" 2>/dev/null)" = soffice.bin ] || continue
      plugin=$(grep -o 'libvclplug_[a-z0-9]*' "/proc/$p/maps" 2>/dev/null | sort -u | tr '\n' ' ')
    done
    echo "the office's plugin: ${plugin:-unknown}"
  fi
  if [ "$failures" -eq "$before" ]; then passed=$((passed + 1)); else failed_runs=$((failed_runs + 1)); fi
done
echo "hung: $hung"
echo "$passed passed, $failed_runs failed"
exit $((failures > 0))
