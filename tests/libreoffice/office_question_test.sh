#!/usr/bin/env bash
# The office's own question while it starts, and the launcher ended by a
# signal, with the built launcher and a real Calc on an X server of its own,
# without and then with a window manager (openbox). The office's profile is
# locked by another machine (a roaming home after a session that died
# elsewhere), so the office started for the launcher asks its user whether it
# may use the profile before it answers on its pipe.
#
# The office is started while the Open dialog is up, so it asks then.
#
#  1. No window manager. The question stands above the launcher's window and
#     its dialog, with the keyboard; at 70 s nobody has answered, the office
#     still runs and the launcher has said nothing; after "Yes" the keyboard
#     is back in the dialog, and the chosen workbook opens: exit 0, Auto_Open
#     once.
#  2. Under openbox (xfwm4 or mutter with SPC_TEST_WM): the question above
#     the launcher's window and its dialog with the keyboard; "No", then a
#     workbook chosen: the launcher's message, exit 3, no process of the
#     office and no socket of it left. After "Yes", a path typed straight
#     away goes to the dialog's file name and opens the workbook.
#  3. SIGTERM while the office asks (it has not started yet): the launcher
#     ends with 143 and, within 15 s, no process of that office and no socket
#     of it is left.
#  4. SIGTERM while the workbook is open and its Auto_Open waits on the
#     office's error box: the launcher ends with 143 once the box is closed;
#     the office and the workbook stay. (The office's X11 plugin here.)
#  5. SIGINT while the Open dialog is up: exit 130, and the office started
#     meanwhile is gone within 15 s.
#
# The office runs with its GTK plugin, as on GNOME and Xfce desktops:
# LibreOffice 7.4's own X11 plugin deadlocks while it shows this question
# (its selection thread and its main thread both create the desktop object).
#
# With SPC_TEST_SESSION=gnome or plasma, all of it runs in that desktop's
# Wayland session as Debian starts it (mutter or KWin as the display server,
# with XWayland), where the compositor is the window manager of parts 1 and
# 2; the office the launcher starts there is put on X11, where its question is
# seen.
#
# Usage: office_question_test.sh path/to/spc-launcher FIXTURE_DIR
set -uo pipefail

launcher=$1
fixtures=$2
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../lib/checks.sh"
source "$here/../lib/offices.sh"
source "$here/../lib/launcher_run.sh"
source "$here/../lib/window_manager.sh"
source "$here/../lib/wayland_session.sh"
session=${SPC_TEST_SESSION:-x11}
# The window manager of the second part: openbox unless SPC_TEST_WM names
# another (xfwm4, mutter); in a desktop's session, its own.
wm=${SPC_TEST_WM:-openbox}
[ "$session" = x11 ] || wm=$session
require_tools Xvfb xdotool xprop xwininfo soffice
[ "$session" != x11 ] || require_tools "$wm"
require_office_gtk_plugin
require_fixtures "$fixtures" protected commandbar

work=$(mktemp -d)
home="$work/home"
log="$work/macros.log"
mkdir -p "$home" "$work/runtime" "$work/books"
chmod 700 "$work/runtime"
cp "$fixtures/protected.xls" "$fixtures/commandbar.xls" "$work/books/"
xvfb_pid=
pids=()
cleanup() {
  [ -n "${launcher_pid:-}" ] && kill -9 "$launcher_pid" 2>/dev/null
  end_offices_of "$home"
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  stop_wayland_session
  rm -rf "$work"
}
trap cleanup EXIT

# The servers first: they are no processes of the test's home, which the
# test ends again and again.
export XDG_RUNTIME_DIR="$work/runtime"
if [ "$session" != x11 ]; then
  start_wayland_session "$session" 1280x1024 || exit 1
  echo "$session session: XWayland on $DISPLAY, Wayland on $WAYLAND_DISPLAY"
  # The office picks its plugin by itself there.
  unset SAL_USE_VCLPLUGIN
else
  start_office_x_server "$home" "$work" || exit 1
  echo "X server on $DISPLAY"
  export SAL_USE_VCLPLUGIN=gtk3
fi
export HOME="$home" SPC_MACRO_LOG="$log" NO_AT_BRIDGE=1

offices_left() {
  local p
  for p in $(pids_with_home "$home"); do tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | cut -c1-80; done
}
no_office() { [ -z "$(pids_with_home "$home")" ]; }

# The profile, made once by a first start; then locked by another machine.
timeout 120 soffice --headless --norestore --terminate_after_init >/dev/null 2>&1
end_offices_of "$home"
profile="$home/.config/libreoffice/4"
[ -d "$profile/user" ] || { echo "the office made no profile in $profile" >&2; exit 1; }
lock_profile() {
  printf '[Lockdata]\nUser=autre\nHost=poste-atelier\nStamp=4242\nTime=Mon Dec  1 08:00:00 2026\nIPCServer=false\n' \
    >"$profile/.lock"
}
question() { visible '^LibreOffice [0-9.]+$' | head -n 1; }
# The question, once it is up: above the launcher's window and with the
# keyboard. Sets $asked to its window.
check_question() {
  local what=$1 form dialog
  asked=
  if ! wait_for 1200 question; then
    fail "$what: the office asked nothing"
    return 1
  fi
  asked=$(question)
  form=$(visible '^plenavo$' | head -n 1)
  dialog=$(visible "^$title\$" | head -n 1)
  # The launcher brings it forward a moment after it is mapped.
  wait_for 50 stacked_above "$asked" "$dialog"
  check "$what: the question above the launcher's window" "yes" \
    "$(stacked_above "$asked" "$form" && echo yes || echo no)"
  check "$what: the question above the Open dialog" "yes" \
    "$(stacked_above "$asked" "$dialog" && echo yes || echo no)"
  wait_for 50 bash -c "[ \"\$(xdotool getwindowfocus 2>/dev/null)\" = $asked ]"
  check "$what: the question has the keyboard" "$asked" "$(x_query xdotool getwindowfocus)"
}
# Chooses $1 in the dialog that is up, as a user does, once: keys that went
# elsewhere are a failure, not typed again.
choose() { choose_in_dialog "$1" 1; }
answer() {  # answer WINDOW yes|no: No is the question's default button
  xdotool windowfocus --sync "$1" 2>/dev/null
  [ "$2" = no ] || { xdotool key Tab; sleep 0.3; }
  xdotool key Return
}

# The office is started while the Open dialog is up, and asks its question
# then.
# 1. No window manager (in a desktop's session, its compositor): the user
# takes over a minute to answer, then lets the office go on and chooses the
# workbook.
lock_profile
rm -f "$log"
if start_launcher; then
  if check_question "$([ "$session" = x11 ] && echo "no window manager" || echo "$session")"; then
    started=$SECONDS
    while [ $((SECONDS - started)) -lt 70 ]; do sleep 5; done
    check "after 70 s: the launcher waits" "running" "$(launcher_ended && echo ended || echo running)"
    check "after 70 s: the office still runs" "yes" "$(no_office && echo no || echo yes)"
    check "after 70 s: the question still up" "$asked" "$(question)"
    check "after 70 s: no message from the launcher" "" "$(visible '^telvo$')"
    answer "$asked" yes
    wait_for 100 bash -c "[ \"\$(xdotool getwindowfocus 2>/dev/null)\" = $(visible "^$title\$" | head -n 1) ]"
    check "continue: the keyboard back in the dialog" "$title" "$(focused_name)"
    choose "$work/books/protected.xls"
    wait_exit 1200
    check "continue: exit status" "0" "$status"
    check "continue: macros run by the open" "Workbook_Open Auto_Open" \
      "$(tr '\n' ' ' <"$log" 2>/dev/null | sed 's/ $//')"
    check "continue: workbook visible" "yes" "$(visible '^protected\.xls (-|—) LibreOffice Calc$' >/dev/null && echo yes || echo no)"
  fi
fi
end_offices_of "$home"

# 2. Under a window manager, the user refuses, then chooses the workbook.
[ "$session" != x11 ] || start_window_manager "$wm" || fail "$wm did not start"
lock_profile
note_sockets
rm -f "$log"
if start_launcher; then
  if check_question "$wm"; then
    answer "$asked" no
    choose "$work/books/protected.xls"
    dismiss_message 600
    wait_exit 600
    check "refused: exit status" "3" "$status"
    wait_for 150 no_office
    check "refused: no process of the office" "" "$(offices_left)"
    check "refused: no socket of the office" "" "$(new_sockets)"
    check "refused: no macro ran" "" "$(cat "$log" 2>/dev/null)"
  fi
fi

# After "Yes", the user types the path straight away, without clicking into
# the dialog first.
lock_profile
rm -f "$log"
if start_launcher; then
  if check_question "typing after the answer"; then
    answer "$asked" yes
    dialog=$(visible "^$title\$" | head -n 1)
    wait_for 100 bash -c "[ \"\$(xdotool getwindowfocus 2>/dev/null)\" = $dialog ]"
    xdotool type --delay 30 "$work/books/protected.xls"
    xdotool key Return
    wait_for 100 no_window "^$title\$" || fail "typing after the answer: the dialog did not take the path"
    wait_exit 1200
    check "typing after the answer: exit status" "0" "$status"
    check "typing after the answer: the workbook opened" "Workbook_Open Auto_Open" \
      "$(tr '\n' ' ' <"$log" 2>/dev/null | sed 's/ $//')"
  fi
fi
end_offices_of "$home"

# The office asks while the user types the path: what is typed meanwhile goes
# whole into the dialog's file name, the question comes forward once the user
# has stopped, and after "Yes" a Return in the dialog opens the workbook.
lock_profile
rm -f "$log"
if start_launcher; then
  dialog=$(visible "^$title\$" | head -n 1)
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  path="$work/books/protected.xls"
  # At a user's pace, typed again from the start (all of it selected first)
  # until the question showed up with at least five keys still to type.
  asked_at=
  for round in 1 2 3 4 5 6; do
    xdotool key ctrl+a
    asked_at=
    for ((i = 0; i < ${#path}; i++)); do
      xdotool type "${path:i:1}"
      sleep 0.1
      [ -n "$asked_at" ] || [ -z "$(question)" ] || asked_at=$i
    done
    [ -z "$asked_at" ] || [ "$asked_at" -ge $((${#path} - 5)) ] || break
  done
  check "typing while asked: the question showed while the path was typed" "yes" \
    "$([ -n "$asked_at" ] && [ "$asked_at" -lt $((${#path} - 5)) ] && echo yes || echo no)"
  # The user stops typing and reads the question: it has the keyboard from
  # then on.
  sleep 2
  if check_question "typing while asked"; then
    answer "$asked" yes
    wait_for 100 bash -c "[ \"\$(xdotool getwindowfocus 2>/dev/null)\" = $dialog ]"
    check "typing while asked: the keyboard back in the dialog" "$title" "$(focused_name)"
    xdotool key Return
    wait_for 100 no_window "^$title\$" || fail "typing while asked: the dialog did not take the path typed"
    wait_exit 1200
    check "typing while asked: exit status" "0" "$status"
    check "typing while asked: the workbook opened" "Workbook_Open Auto_Open" \
      "$(tr '\n' ' ' <"$log" 2>/dev/null | sed 's/ $//')"
  fi
fi
end_offices_of "$home"

# 3. SIGTERM while the office asks.
lock_profile
note_sockets
if start_launcher; then
  if wait_for 1200 question; then
    kill -TERM "$launcher_pid"
    # Both within 15 s of the signal.
    ended_and_no_office() { launcher_ended && no_office; }
    wait_for 150 ended_and_no_office
    wait_exit 1
    check "SIGTERM while the office starts: exit status" "143" "$status"
    check "SIGTERM while the office starts: no process of the office" "" "$(offices_left)"
    check "SIGTERM while the office starts: no socket of the office" "" "$(new_sockets)"
  else
    fail "SIGTERM: the office asked nothing"
  fi
fi
end_offices_of "$home"
rm -f "$profile/.lock"

# 4. SIGTERM while the workbook is open and its Auto_Open waits on the
# office's error box (the office cannot build command bars).
# The office's own X11 plugin here: the profile is not locked.
rm -f "$log"
if launch "$work/books/commandbar.xls" SAL_USE_VCLPLUGIN=gen; then
  has_office_dialog() { [ -n "$(office_dialogs)" ]; }
  if wait_for 1200 has_office_dialog; then
    kill -TERM "$launcher_pid"
    box=$(visible "^$(office_dialogs | head -n 1)\$" | tail -n 1)
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return
    wait_exit 600
    check "SIGTERM with the workbook open: exit status" "143" "$status"
    check "SIGTERM with the workbook open: the office stays" "yes" "$(no_office && echo no || echo yes)"
    check "SIGTERM with the workbook open: the workbook stays" "yes" \
      "$(visible '^commandbar\.xls (-|—) LibreOffice Calc$' >/dev/null && echo yes || echo no)"
  else
    fail "commandbar: the office showed no error box"
  fi
fi
end_offices_of "$home"

# 5. SIGINT while the Open dialog is up, once the office started meanwhile
# runs: the run ends as a cancel does, and that office goes with it.
note_sockets
if start_launcher; then
  office_up() { ! no_office; }
  wait_for 600 office_up || fail "SIGINT: no office started while the dialog is up"
  kill -INT "$launcher_pid"
  wait_for 150 ended_and_no_office
  wait_exit 1
  check "SIGINT in the dialog: exit status" "130" "$status"
  check "SIGINT in the dialog: no process of the office" "" "$(offices_left)"
  check "SIGINT in the dialog: no socket of the office" "" "$(new_sockets)"
fi

[ "$failures" -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
