# Small checks shared by the shell tests that drive the launcher on an X server.
# Sourced; a test ends with `exit $((failures > 0))` or reads $failures itself.

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() {  # check DESCRIPTION EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then echo "ok: $1"; else fail "$1: expected [$2], got [$3]"; fi
}
# Waits up to $1 tenths of a second for a command to succeed.
wait_for() {
  local tries=$1
  shift
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# xdotool's --sync waits, without end, for the window manager or the
# window to do what was asked: bounded here at 10 s for every test, so that
# a window that never takes the keyboard is a failure in seconds, not a hang
# until ctest's timeout.
xdotool() {
  if [[ " $* " == *" --sync "* ]]; then
    timeout 10 xdotool "$@"
  else
    command xdotool "$@"
  fi
}

# The password the launcher opens its workbooks with, as the C++ tests have it
# (tests/workbook_password.h).
workbook_password() {
  sed -n 's/^#define SPC_TEST_WORKBOOK_PASSWORD "\(.*\)"$/\1/p' \
    "$(dirname "${BASH_SOURCE[0]}")/../workbook_password.h"
}

# Stops the test unless every tool named is on the PATH.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
  done
}

# Stops the test unless the fixture folder $1 holds NAME.xls for each NAME
# that follows.
require_fixtures() {
  local folder=$1 name
  shift
  for name in "$@"; do
    [ -f "$folder/$name.xls" ] || { echo "missing fixture: $folder/$name.xls" >&2; exit 1; }
  done
}

# A folder for the test's files ($work) and the list of the processes it
# starts in the background ($pids): on exit they are ended, then waited for,
# and the folder is removed.
use_work_folder() {
  work=$(mktemp -d)
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
        for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
        rm -rf "$work"' EXIT
}
