#!/usr/bin/env bash
# The launcher's own test of the chosen file's presence on a share that does
# not answer (a FUSE view of a folder, tests/lib/stalling_share.py, whose
# first look at the file by the launcher's probe of it waits): the launcher
# stays able to end.
#
#  1. The share holds the look for 60 s; 2 s into it the launcher is sent
#     SIGTERM: it ends within a few seconds with status 143 (128 + SIGTERM),
#     long before the share answers.
#  2. The share answers after 3 s: the run goes on with the file present. No
#     office can start here (a soffice that fails at once is first on the
#     PATH): the launcher says so and exits with status 3.
#
# Usage: stalled_share_test.sh path/to/spc-launcher
set -uo pipefail

launcher=$1
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../lib/checks.sh"
source "$here/../lib/launcher_run.sh"
source "$here/../lib/x_server.sh"
require_tools Xvfb xdotool xprop fusermount
# Skipped (77), as the office tests with a share are, where the kernel
# offers no FUSE.
[ -e /dev/fuse ] || { echo "no /dev/fuse: a share cannot be made" >&2; exit 77; }

use_work_folder
share_pid=""
# The share is unmounted and its process killed (a stalled look keeps it from
# ending on SIGTERM) before the rest goes.
end_share() {
  fusermount -u -z "$work/share" 2>/dev/null
  [ -z "$share_pid" ] || { kill -9 "$share_pid" 2>/dev/null; wait "$share_pid" 2>/dev/null; }
  share_pid=""
}
trap 'end_share; for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
      for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done; rm -rf "$work"' EXIT

start_x_server 1280x800x24 || exit 1
pids+=("$xvfb_pid")
echo "X server on $DISPLAY"
mkdir -p "$work/server" "$work/share" "$work/bin"
echo "not read" >"$work/server/carte.xls"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/soffice"
chmod +x "$work/bin/soffice"

# start_share SECONDS: the share, its first look at carte.xls by the
# launcher's probe held for SECONDS.
mounted() { grep -q " $work/share fuse" /proc/self/mounts; }
start_share() {
  : >"$work/share.out"
  /usr/bin/python3 "$here/../lib/stalling_share.py" --stat "$work/server" "$work/share" carte.xls "$1" \
    spc-file-probe >"$work/share.out" 2>&1 &
  share_pid=$!
  wait_for 300 mounted || { fail "the share was not mounted"; return 1; }
}
stalled() { grep -qx stall "$work/share.out"; }

# 1. SIGTERM during the stalled look.
start_share 60 || exit 1
if launch "$work/share/carte.xls" "PATH=$work/bin:$PATH"; then
  if wait_for 300 stalled; then
    sleep 2
    kill -TERM "$launcher_pid"
    wait_exit 50
    check "stalled share: status after SIGTERM" "143" "$status"
    # What holds a launcher that did not end: its threads, their states and
    # what the kernel has them wait on.
    [ "$status" = 143 ] || for t in /proc/"$launcher_pid"/task/*; do
      echo "thread $(cat "$t/comm") $(cut -d' ' -f3 "$t/stat") $(cat "$t/wchan")" >&2
    done
  else
    fail "the launcher's look at the file never reached the share"
  fi
fi
kill -9 "$launcher_pid" 2>/dev/null
end_share

# 2. A share that answers late: the run goes on.
start_share 3 || exit 1
if launch "$work/share/carte.xls" "PATH=$work/bin:$PATH"; then
  wait_for 300 stalled || fail "the launcher's look at the file never reached the share"
  dismiss_message 300
  wait_exit 100
  check "late share: status" "3" "$status"
fi
kill -9 "$launcher_pid" 2>/dev/null
end_share

exit $((failures > 0))
