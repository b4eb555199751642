#!/usr/bin/env bash
# The built launcher on the sessions users have, each run with servers of its
# own, the dialog cancelled with the Escape key as a user would:
#  1. X11 with two RandR monitors side by side, the primary on the right: the
#     window covers the primary monitor, off the taskbar, and the dialog
#     stands over it; without a window manager and under openbox and xfwm4.
#  2. A Wayland session (Weston, WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland)
#     that also offers an X display: the launcher runs on X11, at the screen's
#     corner and off the taskbar.
#  3. Wayland alone, a Weston with a seat (its X11 backend draws into an X
#     server that the launcher is not told of): full screen, and the cancel
#     ends the run.
#  4. Wayland alone under a headless Weston without a seat: full screen and no
#     crash. The smallest Qt program with a line edit shows Qt 6.4's own crash
#     there, and that the launcher's settings avoid it.
#
# Usage: desktop_sessions_test.sh path/to/spc-launcher path/to/wayland_line_edit
set -uo pipefail

launcher=$1
line_edit=$2
source "$(dirname "${BASH_SOURCE[0]}")/../lib/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../lib/window_manager.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../lib/x_server.sh"
require_tools Xvfb xdotool xprop xwininfo xrandr weston weston-debug openbox xfwm4
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "missing Qt's Wayland platform (qt6-wayland)" >&2; exit 1; }

title='Maîtrise du procédé : cartes S.P.C. ...'
use_work_folder

# The launcher's environment: a home, a runtime folder, no spreadsheet
# application on its search path, no session of the machine's.
mkdir -p "$work/home" "$work/runtime" "$work/empty-path"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE QT_QPA_PLATFORM QT_WAYLAND_TEXT_INPUT_PROTOCOL QT_SCALE_FACTOR

# A Weston of its own with the given backend and options; sets
# WAYLAND_DISPLAY and weston_pid. Its debug protocol lets the test read its
# scene graph.
weston_count=0
start_weston() {
  weston_count=$((weston_count + 1))
  local socket="weston-$weston_count"
  weston --socket="$socket" --idle-time=0 --debug "$@" >"$work/$socket.log" 2>&1 &
  weston_pid=$!
  pids+=("$weston_pid")
  if ! wait_for 100 test -S "$XDG_RUNTIME_DIR/$socket"; then
    echo "weston did not start" >&2
    cat "$work/$socket.log" >&2
    return 1
  fi
  export WAYLAND_DISPLAY="$socket"
}
stop_weston() {
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  unset WAYLAND_DISPLAY
}
scene_graph() { timeout 5 weston-debug scene-graph 2>/dev/null; }
# The position line of the view of a top-level window titled $1 ("(x, y) ->
# (x2, y2)"), and whether Weston backs it with the black surface it gives
# full-screen windows.
view_position() {
  scene_graph | awk -v t="top-level window '$1' of" '
    index($0, "View") && index($0, t) && !index($0, "black background") { found = 1; next }
    found && /position:/ { sub(/.*position: /, ""); print; exit }'
}
full_screen_backed() { scene_graph | grep -qF "black background surface for top-level window '$1'"; }

# Starts the launcher as a user starts it, its output kept.
start_launcher() {
  HOME="$work/home" PATH="$work/empty-path" "$launcher" >"$work/launcher.log" 2>&1 &
  launcher_pid=$!
  pids+=("$launcher_pid")
}
# Waits for the launcher to end by itself and checks its exit status.
check_ended_with() {
  if wait_for 150 bash -c "! kill -0 $launcher_pid"; then
    wait "$launcher_pid"
    check "$1: exit status" "$2" "$?"
  else
    fail "$1: the launcher did not end"
    kill "$launcher_pid" 2>/dev/null
  fi
  if grep -qiE 'connection broke|segmentation|core dumped' "$work/launcher.log"; then
    fail "$1: $(cat "$work/launcher.log")"
  fi
}
xy_of() { xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$NF} /Absolute upper-left Y:/ {y=$NF} END {print x "," y}'; }
size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
press_escape_in() {
  xdotool windowfocus --sync "$1"
  xdotool key Escape
}

# 1. Two monitors, the primary on the right; without a window manager, then
# under openbox and xfwm4, which frame the windows and decide placement,
# stacking and the keyboard. (Mutter makes Xvfb's one output, which spans
# both monitors, the primary: two monitors cannot be had under it here.)
for wm in "" openbox xfwm4; do
  what="two monitors${wm:+, $wm}"
  echo "== X11, two monitors, the primary on the right${wm:+, under $wm}"
  start_x_server 2048x768x24 || exit 1
  pids+=("$xvfb_pid")
  xrandr --setmonitor left 1024/270x768/203+0+0 none
  xrandr --setmonitor '*right' 1024/270x768/203+1024+0 none
  [ -z "$wm" ] || start_window_manager "$wm" || fail "$what: $wm did not start"
  start_launcher
  if wait_for 300 xdotool search --onlyvisible --name "^$title\$"; then
    dialog=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
    form=$(xdotool search --name '^plenavo$' | head -n 1)
    check "$what: window at the primary's corner" "1024,0" "$(xy_of "$form")"
    check "$what: window of the primary's size" "1024x768" "$(size_of "$form")"
    check "$what: off the taskbar" "yes" \
      "$(xprop -id "$form" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR && echo yes || echo no)"
    # A window manager places the dialog a moment after it is mapped.
    on_primary() {
      IFS=, read -r dx dy <<<"$(xy_of "$dialog")"
      IFS=x read -r dw dh <<<"$(size_of "$dialog")"
      ((dx >= 1024 && dx + dw <= 2048 && dy >= 0 && dy + dh <= 768))
    }
    wait_for 50 on_primary
    check "$what: dialog over the window, on the primary" "yes" \
      "$( ((dx >= 1024 && dx + dw <= 2048 && dy >= 0 && dy + dh <= 768)) && echo yes || echo "at $dx,$dy ${dw}x$dh")"
    press_escape_in "$dialog"
    check_ended_with "$what" 1
  else
    fail "$what: the Open dialog was not mapped"
  fi
  [ -z "$wm" ] || stop_window_manager
  stop_x_server
done

# 2. A Wayland session that also offers X11.
echo "== Wayland session with an X display"
start_weston --backend=headless-backend.so --width=1024 --height=768 || exit 1
export XDG_SESSION_TYPE=wayland
start_x_server 1280x800x24 || exit 1
pids+=("$xvfb_pid")
start_launcher
if wait_for 300 xdotool search --onlyvisible --name "^$title\$"; then
  dialog=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
  form=$(xdotool search --name '^plenavo$' | head -n 1)
  check "Wayland and X11: window on the X server at the corner" "0,0" "$(xy_of "$form")"
  check "Wayland and X11: window of the screen's size" "1280x800" "$(size_of "$form")"
  check "Wayland and X11: off the taskbar" "yes" \
    "$(xprop -id "$form" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR && echo yes || echo no)"
  check "Wayland and X11: nothing on the compositor" "" "$(view_position plenavo)"
  press_escape_in "$dialog"
  check_ended_with "Wayland and X11" 1
else
  fail "Wayland and X11: the Open dialog was not mapped on the X server"
fi
stop_x_server
stop_weston
unset XDG_SESSION_TYPE

# 3. Wayland alone, with a seat: Weston draws into an X server of its own,
# whose keyboard is its seat's; the launcher is not told of that server.
echo "== Wayland alone, with a seat"
start_x_server 1280x800x24 || exit 1
pids+=("$xvfb_pid")
compositor_display=$DISPLAY
start_weston --backend=x11-backend.so --width=1024 --height=768 || exit 1
# The X server's keyboard goes to the compositor's window from the start: a
# focus change later would make Weston take its seat's keyboard away from the
# dialog.
wait_for 100 bash -c "xwininfo -root -tree | grep -q '\"Weston Compositor'" ||
  fail "Wayland: Weston's window did not show on its X server"
compositor=$(xwininfo -root -tree | awk '/"Weston Compositor/ {print $1; exit}')
[ -z "$compositor" ] || xdotool windowfocus --sync "$compositor"
unset DISPLAY
export XDG_SESSION_TYPE=wayland
# Whether the dialog is drawn over the full-screen window is Weston's
# choice: it lowers a full-screen window below the other windows when one of
# them becomes active, but not always for a dialog that maps while the window
# goes full screen. The dialog has the keyboard all the same. Weston moves the
# window into place a moment after it goes full screen.
at_corner() { [ "$(view_position plenavo)" = "(0, 0) -> (1024, 768)" ]; }
start_launcher
if wait_for 300 bash -c "weston-debug scene-graph 2>/dev/null | grep -qF \"top-level window '$title'\""; then
  wait_for 100 at_corner
  check "Wayland: window full screen" "(0, 0) -> (1024, 768)" "$(view_position plenavo)"
  # The Escape key on the compositor's window reaches the dialog once it
  # has the seat's keyboard focus: pressed again every 2 s until then, up to
  # 30 s (on a busy machine the compositor may give the dialog its seat's
  # keyboard seconds after it shows it; 5 s were once too few beside two
  # other office tests).
  for attempt in $(seq 15); do
    DISPLAY=$compositor_display xdotool key Escape
    wait_for 20 bash -c "! kill -0 $launcher_pid" && break
  done
  # What the keys met, when they did not end the run: which X window had
  # the X server's keyboard, and the windows the compositor shows.
  if kill -0 "$launcher_pid" 2>/dev/null; then
    focused=$(DISPLAY=$compositor_display xdotool getwindowfocus 2>/dev/null)
    echo "after 15 Escapes: X keyboard on window $(printf '0x%x' "${focused:-0}")," \
      "the compositor's window is ${compositor:-not found}; the compositor shows (top first):"
    scene_graph | grep -E "View|position" | sed 's/^/  /'
  fi
  check_ended_with "Wayland" 1
else
  fail "Wayland: the Open dialog did not come up on the compositor"
  cat "$work/launcher.log" >&2
  kill "$launcher_pid" 2>/dev/null
fi
stop_weston
stop_x_server

# 4. Wayland alone under a headless compositor without a seat.
echo "== Wayland alone, headless, no seat"
start_weston --backend=headless-backend.so --width=1366 --height=768 --use-pixman || exit 1
if QT_QPA_PLATFORM=wayland "$line_edit" >"$work/line_edit.log" 2>&1; then
  echo "note: a line edit on Qt's Wayland platform did not crash here"
else
  echo "note: Qt 6.4's own limit: a line edit on Qt's Wayland platform ends with status $? here"
fi
QT_QPA_PLATFORM=wayland "$line_edit" --as-launcher >"$work/line_edit.log" 2>&1
check "headless: a line edit with the launcher's settings" "0" "$?"
start_launcher
if wait_for 300 bash -c "weston-debug scene-graph 2>/dev/null | grep -qF \"top-level window '$title'\""; then
  # The compositor may take a few frames to make the window full screen.
  wait_for 50 full_screen_backed plenavo
  check "headless: backed as a full-screen window" "yes" "$(full_screen_backed plenavo && echo yes || echo no)"
  check "headless: window full screen" "(0, 0) -> (1366, 768)" "$(view_position plenavo)"
  # With no seat nothing can be typed; the launcher must still be there,
  # waiting in its dialog, after painting it.
  sleep 2
  check "headless: still running, not crashed" "yes" "$(kill -0 "$launcher_pid" 2>/dev/null && echo yes || echo no)"
else
  fail "headless: the Open dialog did not come up on the compositor"
  cat "$work/launcher.log" >&2
fi
kill "$launcher_pid" 2>/dev/null
stop_weston

[ "$failures" -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
