# Driving the built launcher on an X server as a user does: its Open dialog
# typed into with XTEST (xdotool), its message box answered, its end waited
# for. Sourced after checks.sh, with $launcher set; `launch` (or
# `start_launcher`) sets $launcher_pid and `wait_exit` sets $status.

title='Maîtrise du procédé : cartes S.P.C. ...'

# An xdotool query, asked again when a window it looked at vanished meanwhile
# (xdotool then stops on an X error such as BadWindow, which says nothing of
# the windows still there). Prints what the query printed.
x_query() {
  local attempt out err rc
  err=$(mktemp)
  for attempt in 1 2 3 4 5; do
    out=$("$@" 2>"$err")
    rc=$?
    grep -q 'X Error' "$err" || break
  done
  rm -f "$err"
  [ -z "$out" ] || printf '%s\n' "$out"
  return $rc
}
# GNOME 48's mutter draws its frames in windows of a client of its own
# (mutter-x11-frames), each named as the window it frames: such windows are
# left out of the windows a test looks for by name.
not_frames() {
  local w
  while read -r w; do
    [ -n "$w" ] || continue
    xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"mutter-x11-frames"' || echo "$w"
  done
}
# The windows named as the pattern $1: visible ones, or all of them. Fails
# when there is none.
visible() { found_windows --onlyvisible --name "$1"; }
named() { found_windows --name "$1"; }
found_windows() {
  local found
  found=$(x_query xdotool search "$@" | not_frames)
  [ -n "$found" ] || return 1
  printf '%s\n' "$found"
}
# A window's name as text. An office that sets only WM_NAME (its own X11
# plugin, no window manager) writes a name with characters beyond Latin-1,
# such as LibreOffice 25.2's em dash, as compound text, whose UTF-8 runs
# xdotool prints between ESC % G and ESC % @: those marks are dropped.
window_name() { x_query xdotool getwindowname "$1" | sed -e 's/\x1b%G//g' -e 's/\x1b%@//g'; }
no_window() { ! visible "$1" >/dev/null; }
launcher_ended() { ! kill -0 "$launcher_pid" 2>/dev/null; }

# Starts the launcher (extra environment in "$@"); its Open dialog is up when
# this returns 0. Runs while_dialog_up then, when the test defines it. The
# launcher's standard error goes to $launcher_err if set.
start_launcher() {
  env "$@" "$launcher" 2>"${launcher_err:-/dev/stderr}" &
  launcher_pid=$!
  wait_for 600 visible "^$title\$" || { fail "the Open dialog did not appear"; return 1; }
  ! declare -F while_dialog_up >/dev/null || while_dialog_up
}

# Chooses $1 in the Open dialog that is up, as a user does: the path typed
# into it, then Return. Up to $2 attempts (3 by default): the path is typed
# again over what the dialog holds when it did not close.
choose_in_dialog() {
  local path=$1 attempts=${2:-3} dialog attempt
  dialog=$(visible "^$title\$" | head -n 1)
  for attempt in $(seq "$attempts"); do
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    [ "$attempt" -eq 1 ] || xdotool key ctrl+a BackSpace
    xdotool type --delay 30 "$path"
    xdotool key Return
    wait_for 100 no_window "^$title\$" && return 0
  done
  fail "the Open dialog did not take $path"
  keyboard_report
  return 1
}

# Says where the keyboard is and which windows are shown: what a failed
# typing met.
keyboard_report() {
  local focused w
  focused=$(x_query xdotool getwindowfocus)
  echo "the keyboard: window $focused [$(window_name "$focused")]; windows shown:"
  for w in $(x_query xdotool search --onlyvisible --name '.'); do echo "  $w [$(window_name "$w")]"; done
}

# Starts the launcher (extra environment in "$@") and chooses $path in its
# dialog, typing it again if the dialog did not take it.
launch() {
  local path=$1
  shift
  start_launcher "$@" && choose_in_dialog "$path"
}

# Waits (bounded, $1 tenths of a second) for the launcher to end; its exit
# status goes to $status, "still running" when it did not end.
wait_exit() {
  if wait_for "$1" launcher_ended; then
    wait "$launcher_pid"
    status=$?
  else
    status="still running"
  fi
}

# The launcher's message box: present within $1 tenths of a second, then
# closed with Return.
dismiss_message() {
  if wait_for "$1" visible '^telvo$'; then
    check "no office dialog beside the message" "" "$(office_dialogs)"
    local box
    box=$(visible '^telvo$' | head -n 1)
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return
    return 0
  fi
  fail "the launcher's message did not appear"
  return 1
}

# The window that has the keyboard, and its name.
focused_name() { window_name "$(x_query xdotool getwindowfocus)"; }

# Whether window $1 stands above window $2 on the screen: in the stacking
# order the window manager publishes, or the root's own order (bottom first)
# without one.
stacked_above() {
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr -d ',')
  if [ -z "$order" ]; then
    order=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | tac | tr '\n' ' ')
  fi
  awk -v a="$(printf '0x%x' "$1")" -v b="$(printf '0x%x' "$2")" '
    { for (i = 1; i <= NF; i++) { if ($i == a) ia = i; if ($i == b) ib = i } }
    END { exit !(ia && ib && ia > ib) }' <<<"$order"
}

# Visible named windows other than the launcher's, its dialog's, the
# office's document and Basic IDE windows and a window manager's own: the
# office's dialogs. An office
# writes " - " between the document and itself in its titles (LibreOffice
# 7.4) or an em dash (25.2).
office_dialogs() {
  local w name
  for w in $(visible .); do
    name=$(window_name "$w")
    case "$name" in
      "" | plenavo | telvo | "$title" | *" - LibreOffice Calc" | *" — LibreOffice Calc") ;;
      "mutter guard window" | mutter | Xfwm4) ;;
      *" - LibreOffice Basic" | *" — LibreOffice Basic") ;;
      *) echo "$name" ;;
    esac
  done
}
