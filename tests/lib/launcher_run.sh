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
  # The hook reports what it finds through check and fail; its status (that
  # of whatever it ran last) is no reason to skip the run.
  if declare -F while_dialog_up >/dev/null; then while_dialog_up; fi
  return 0
}

# Chooses $1 in the Open dialog that is up, as a user does: the dialog given
# the keyboard, the path typed into it once, then Return. Keys that went
# elsewhere are a failure, not typed again: what the keyboard met is shown.
choose_in_dialog() {
  local path=$1 dialog
  dialog=$(dialog_window)
  focus_watch_start
  give_keyboard "$dialog"
  if ! wait_for 100 takes_keys "$dialog"; then
    fail "the Open dialog did not get the keyboard to type $path into"
  else
    focus_watch_mark "typing into $dialog"
    xdotool type --delay 30 "$path"
    xdotool key Return
    focus_watch_mark "typed"
    if wait_for 100 no_window "^$title\$"; then
      focus_watch_stop
      return 0
    fi
    fail "the Open dialog did not take $path"
  fi
  keyboard_report
  focus_watch_stop show
  return 1
}
# The launcher's Open dialog (the first one shown).
dialog_window() { visible "^$title\$" | head -n 1; }

# The window a running window manager names as the active one (a decimal
# id, 0 for none); nothing when no window manager runs (one that ended
# leaves the root's properties behind, naming a window gone with it).
wm_active_window() {
  local check active
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# \(0x[0-9a-fA-F]*\).*/\1/p')
  [ -n "$check" ] && xwininfo -id "$check" >/dev/null 2>&1 || return 0
  active=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-fA-F]*\).*/\1/p')
  [ -z "$active" ] || echo $((active))
}
# Whether keys typed now reach window $1: it has the X focus and, where a
# window manager runs, it is the active window. On Wayland the compositor
# moves its own keyboard focus only as it activates a window: keys typed
# while the X focus is there first (as Qt moves it from a window that a
# modal dialog blocks) are lost as it does, or lose their Shift.
takes_keys() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] || return 1
  local active
  active=$(wm_active_window)
  [ -z "$active" ] || [ "$active" = "$1" ]
}
# Gives window $1 the keyboard as a user does: through the window manager
# where one runs (a click, Alt+Tab), directly where none does.
give_keyboard() {
  if [ -n "$(wm_active_window)" ]; then
    xdotool windowactivate --sync "$1" 2>/dev/null
  else
    xdotool windowfocus --sync "$1" 2>/dev/null
  fi
}

# The keyboard's moves while the dialog is typed into, with their times: the
# X focus and the window manager's active window, looked at every 50 ms.
focus_watch_start() {
  focus_log=$(mktemp)
  focus_flag=$(mktemp)
  (
    last=
    while [ -e "$focus_flag" ]; do
      focus=$(xdotool getwindowfocus 2>/dev/null)
      active=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# //p')
      [ "$focus $active" = "$last" ] ||
        echo "$(date +%T.%3N) X focus: $focus [$(window_name "$focus")], active: $active"
      last="$focus $active"
      sleep 0.05
    done
  ) >>"$focus_log" 2>/dev/null &
  focus_watcher=$!
}
focus_watch_mark() { echo "$(date +%T.%3N) -- $1" >>"$focus_log"; }
focus_watch_stop() {  # focus_watch_stop [show]: "show" prints what it saw
  rm -f "$focus_flag"
  wait "$focus_watcher" 2>/dev/null
  if [ "${1:-}" = show ]; then
    echo "the keyboard's moves from the dialog's focusing on:"
    cat "$focus_log"
  fi
  rm -f "$focus_log"
}

# Says where the keyboard is and which windows are shown: what a failed
# typing met.
keyboard_report() {
  local focused w
  focused=$(x_query xdotool getwindowfocus)
  echo "the keyboard: window $focused [$(window_name "$focused")]; windows shown:"
  for w in $(x_query xdotool search --onlyvisible --name '.'); do
    echo "  $w [$(window_name "$w")] $(window_traits "$w")"
  done
}
# What tells windows of one name apart: class, type, owner, state, place.
window_traits() {
  local props info
  props=$(xprop -id "$1" WM_CLASS _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR _NET_WM_STATE _NET_WM_PID 2>/dev/null |
    sed -e 's/([A-Z_]*) = / = /' | tr '\n' ';')
  info=$(xwininfo -id "$1" 2>/dev/null |
    sed -n -e 's/^ *-geometry \(.*\)/\1/p' -e 's/^ *Override Redirect State: \(.*\)/override \1/p' | tr '\n' ' ')
  echo "{$props $info}"
}

# Starts the launcher (extra environment in "$@") and chooses $path in its
# dialog.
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
