# What the Windows launcher's end-to-end runs share (launcher_e2e.sh,
# package_e2e.sh): a Wine prefix, wineserver and Xvfb of the run's own, made
# by e2e_start and ended on the way out whatever happens; the program's
# windows seen through the window probe and driven through the X server as a
# user drives them (xdotool); the launcher started and waited for. Sourced
# after setting case_name, launcher, probe and work; sets case_dir.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../lib/checks.sh
source "$here/../lib/checks.sh"
# shellcheck source=../win32/wine_env.sh
source "$here/../win32/wine_env.sh"
# The test command may run this inside a Wine session of its own: never
# touch that one, whose pids and prefix are in the environment.
unset WINE_SESSION_PREFIX WINE_SESSION_XVFB_PID DISPLAY

readonly dialog_title="Maîtrise du procédé : cartes S.P.C. ..."
readonly message_title="telvo"

launcher_pid=
cleanup() {
  if [ -n "$launcher_pid" ] && kill -0 "$launcher_pid" 2>/dev/null; then
    kill -9 "$launcher_pid" 2>/dev/null
  fi
  wine_session_end
  # SPC_E2E_KEEP=1 keeps the case's folder (its log and prefix) for a look.
  [ -n "${SPC_E2E_KEEP:-}" ] || rm -rf "$case_dir"
}

case_dir="$work/$case_name"
rm -rf "$case_dir"
mkdir -p "$case_dir"
trap cleanup EXIT

# A Unix path as Wine's Z: drive shows it, and a path of the prefix's C:
# drive as a Unix path.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
wine_unix_path() {
  local p=${1#[Cc]:}
  p=${p%%,*}  # an icon location ends in ",index"
  printf '%s/drive_c%s' "$WINEPREFIX" "${p//\\//}"
}

# What the probe sees of the top-level window with this exact title.
probe_window() { "$WINE_BIN" "$probe" "$1" </dev/null 2>/dev/null | tr -d '\r'; }
window_exists() { "$WINE_BIN" "$probe" "$1" </dev/null >/dev/null 2>&1; }

# The X window of the visible top-level window whose title matches the
# regular expression; waits for it at most 120 s (a program's first window
# under Wine on a slow, busy or emulated machine can take tens of seconds).
# xdotool's search stops on an X error when a window it looks at goes while
# it looks (Wine makes and ends windows of its own as a program starts): it
# is asked again then, until the 120 s are out.
x_window() {
  local deadline=$((SECONDS + 120)) found=
  while [ -z "$found" ] && [ "$SECONDS" -lt "$deadline" ]; do
    found=$(timeout $((deadline - SECONDS)) xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$found" ] || sleep 0.2
  done
  [ -z "$found" ] || printf '%s\n' "$found"
}

# Gives the X window the keyboard focus and waits until it has it (at most
# 20 s), so that the keys that follow go to it.
focus() { timeout 20 xdotool windowfocus --sync "$1"; }
press_return() { focus "$1" && xdotool key Return; }

# Waits for the launcher to end, at most 60 s; sets launcher_exit to its exit
# status, or to "timeout".
launcher_exit=
wait_launcher() {
  if ! wait_for 600 bash -c "! kill -0 $launcher_pid 2>/dev/null"; then
    launcher_exit=timeout
    return
  fi
  launcher_exit=0
  wait "$launcher_pid" || launcher_exit=$?
  launcher_pid=
}

# The launcher run from `start_folder` (the case's folder unless the case
# says otherwise), its output kept in the case's folder.
start_folder=$case_dir
run_launcher() {
  (cd "$start_folder" && exec "$WINE_BIN" "$launcher" </dev/null >"$case_dir/launcher.out" 2>&1) &
  launcher_pid=$!
}

expect_status() {
  wait_launcher
  [ "$launcher_exit" = "$1" ] || fail "exit status $launcher_exit, expected $1"
}

# Reports the outcome and ends the run (the trap ends the session): the
# script's last checks first (finish_checks, when it defines one), and the
# files it names in `reports` shown when a check failed.
reports=()
finish() {
  if declare -F finish_checks >/dev/null; then finish_checks; fi
  if [ "$failures" -ne 0 ]; then
    local report
    for report in "${reports[@]}" "$case_dir/launcher.out"; do
      echo "--- $(basename "$report")" >&2
      cat "$report" >&2 2>/dev/null
    done
    exit 1
  fi
  echo "$case_name: passed"
  exit 0
}

# A prefix and a session of the case's own.
e2e_start() {
  wine_prefix_new "$case_dir/prefix" || { echo "could not make a Wine prefix" >&2; exit 1; }
  export WINEPREFIX="$case_dir/prefix"
  wine_session_start || { echo "could not start the Wine session" >&2; exit 1; }
}
