# The offices a shell test or benchmark starts, found by the HOME of their
# throwaway profile, and ended with the pipe sockets they bound (a killed
# office leaves its sockets in the temporary folder). Sourced.

source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"

# Stops the test unless the office's GTK plugin is installed.
require_office_gtk_plugin() {
  [ -e /usr/lib/libreoffice/program/libvclplug_gtk3lo.so ] ||
    { echo "missing the office's GTK plugin: install libreoffice-gtk3" >&2; exit 1; }
}

# Processes whose environment holds HOME=$1: the offices of that profile.
pids_with_home() {
  local p
  for p in /proc/[0-9]*; do
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "HOME=$1" && echo "${p#/proc/}"
  done
}

# The office's processes of HOME=$1, not the processes $2... (the launchers
# started with that HOME too): what a test holds with SIGSTOP.
office_only_of() {
  local home=$1 p
  shift
  pids_with_home "$home" | grep -vx -f <(for p in "$@"; do echo "$p"; done)
}

# The office pipe sockets (OSL_PIPE_*) that the processes $@ have bound.
office_sockets_of() {
  local inodes p
  inodes=$(for p in "$@"; do ls -l "/proc/$p/fd" 2>/dev/null; done |
    sed -n 's/.*socket:\[\([0-9]*\)\]$/\1/p' | sort -u | tr '\n' ' ')
  [ -n "$inodes" ] || return 0
  awk -v inodes="$inodes" 'BEGIN { n = split(inodes, list, " "); for (i = 1; i <= n; i++) want[list[i]] = 1 }
    NR > 1 && ($7 in want) && $8 ~ /\/OSL_PIPE_/ { print $8 }' /proc/net/unix | sort -u
}

# Kills the processes with HOME=$1 (bounded wait) and removes their sockets.
end_offices_of() {
  local tries=100 pids sockets=""
  pids=$(pids_with_home "$1")
  while [ -n "$pids" ] && [ $tries -gt 0 ]; do
    sockets="$sockets $(office_sockets_of $pids)"
    kill -9 $pids 2>/dev/null
    sleep 0.1
    tries=$((tries - 1))
    pids=$(pids_with_home "$1")
  done
  # shellcheck disable=SC2086
  [ -z "${sockets// /}" ] || rm -f $sockets
}

# The office pipe sockets in the temporary folders; `note_sockets` notes
# them, `new_sockets` lists those there now that were not then.
# A file that goes while find reads the folder (a compiler's temporary file)
# makes find fail: what it found is the list all the same.
office_sockets() { { find /tmp /var/tmp -maxdepth 1 -name 'OSL_PIPE_*' 2>/dev/null || true; } | sort; }
note_sockets() { sockets_before=$(office_sockets); }
new_sockets() { comm -13 <(echo "${sockets_before:-}") <(office_sockets); }

# The office pipe sockets in the temporary folders that no process has bound:
# those an office ended by a signal left behind.
dead_sockets() {
  comm -23 <(office_sockets) \
    <(awk 'NR > 1 && $8 ~ /\/OSL_PIPE_/ { print $8 }' /proc/net/unix | sort -u)
}

# start_office_x_server HOME WORK: an X server of the test's own
# (start_x_server, 1280x1024: DISPLAY exported, its pid in xvfb_pid), and a
# helper in a session of its own that, however the test ends (even killed at
# a timeout), then ends the offices of HOME, the X server and the folder WORK,
# and removes the dead office sockets that came while the test ran (an office
# of HOME that a signal ended before the helper saw it leaves its sockets).
# Needs checks.sh.
start_office_x_server() {
  local home=$1
  work=$2 start_x_server 1280x1024x24 || return 1
  setsid -f bash -c '
    source "$5"
    while kill -0 "$1" 2>/dev/null; do sleep 1; done
    end_offices_of "$2"
    comm -13 <(echo "$6") <(dead_sockets) | xargs -r -d "\n" rm -f
    grep -qa Xvfb "/proc/$3/cmdline" 2>/dev/null && kill "$3"
    rm -rf "$4"' reaper $$ "$home" "$xvfb_pid" "$2" "${BASH_SOURCE[0]}" "$(office_sockets)" \
    </dev/null >/dev/null 2>&1
}
