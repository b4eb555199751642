#!/usr/bin/env bash
# The office's own question while it starts, and the launcher ended by a
# signal, with the built launcher and a real Calc on an X server of its own,
# without and then with a window manager (openbox). The office's profile is
# locked by another machine (a roaming home after a session that died
# elsewhere), so the office started for the launcher asks its user whether it
# may use the profile before it answers on its pipe.
#
# The office is started while the Open dialog is up, so it asks then. The
# dialog keeps the keyboard meanwhile; once a workbook is chosen, the question
# comes above the launcher's window with the keyboard.
#
#  1. No window manager. While the dialog is up, the question shows and the
#     dialog keeps the keyboard; the workbook is chosen, the question then
#     has the keyboard; at 70 s (past the launcher's 60 s bound on the
#     office's start; with SPC_TEST_FULL_BOUND=1, else at 5 s) nobody has
#     answered, the office still runs and the launcher has said nothing;
#     after "Yes" the workbook opens: exit 0, Auto_Open once.
#  2. Under openbox (or the window manager SPC_TEST_WM names): the user
#     brings the question forward while the dialog is up: it keeps the
#     keyboard; "No" sends the keyboard back to the dialog; a workbook
#     chosen then gets the launcher's message, exit 3, and no process of the
#     office and no socket of it is left.
#  K. The keys, with the question coming while the user types, and only
#     after the Return: each time the whole path typed
#     at a slow typist's pace (0.4 s a key), each key with the keyboard in
#     the dialog, the question still unanswered when the dialog closes, then
#     with the keyboard, and "Yes": exit 0, Auto_Open once. Then two
#     launchers at once, keys sent to each in turn within a second, the
#     office held while the two Returns go: each dialog takes its own, and
#     both open their workbook (no keyboard grab held by either). The office is
#     held back until the moment the case needs by a soffice of the test's
#     on the PATH, which waits for a file the test makes.
#  O. Another program has the keyboard when the question comes: every key
#     reaches it, none the question, which asks for the user's attention.
#  3. SIGTERM while the office asks (it has not started yet): the launcher
#     ends with 143 and, within 15 s, no process of that office and no socket
#     of it is left.
#  4. SIGTERM while the workbook is open and its Auto_Open waits on the
#     office's error box: the launcher ends with 143 once the box is closed;
#     the office and the workbook stay. (The office's X11 plugin here.)
#  5. SIGINT while the Open dialog is up: exit 130, and the office started
#     meanwhile is gone within 15 s.
#
# With SPC_TEST_PARTS=desktop, only what the window manager decides is run,
# under it: part 1, then the keys case "while the user types". The rules
# behind the rest (the start's budget while the office asks, where the
# keyboard goes) are the office rules' table tests (tests/office_rules).
#
# The office runs with its GTK plugin, as on GNOME and Xfce desktops:
# LibreOffice 7.4's own X11 plugin deadlocks while it shows this question
# (its selection thread and its main thread both create the desktop object).
#
# With SPC_TEST_SESSION=gnome or plasma, it runs in that desktop's Wayland
# session as Debian starts it (mutter or KWin as the display server, with
# XWayland), where the compositor is the window manager; the office the
# launcher starts there is put on X11, where its question is seen.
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
# The launcher's bound on the office's start is waited out in full in one
# run only; elsewhere the question is left unanswered a few seconds.
unanswered=5
[ "${SPC_TEST_FULL_BOUND:-0}" != 1 ] || unanswered=70
require_office_gtk_plugin
require_fixtures "$fixtures" protected commandbar

work=$(mktemp -d)
home="$work/home"
log="$work/macros.log"
mkdir -p "$home" "$work/runtime" "$work/books"
chmod 700 "$work/runtime"
cp "$fixtures/protected.xls" "$fixtures/commandbar.xls" "$work/books/"
cp "$fixtures/protected.xls" "$work/books/second.xls"
parts=${SPC_TEST_PARTS:-all}
# A soffice that, while $work/hold exists, waits for $work/go before it
# starts the office: the question then comes at the moment the test picks.
real_soffice=$(command -v soffice)
mkdir -p "$work/bin"
cat >"$work/bin/soffice" <<WRAPPER
#!/bin/sh
if [ -e "$work/hold" ]; then
  n=0
  while [ ! -e "$work/go" ] && [ \$n -lt 1200 ]; do sleep 0.1; n=\$((n + 1)); done
fi
exec "$real_soffice" "\$@"
WRAPPER
chmod +x "$work/bin/soffice"
xvfb_pid=
pids=()
cleanup() {
  for p in ${launcher_pid:-} ${first:-} ${second:-}; do kill -9 "$p" 2>/dev/null; done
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
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# The question, once the workbook is chosen: above the launcher's window and
# with the keyboard. Sets $asked to its window.
check_question() {
  local what=$1 form
  asked=
  if ! wait_for 1200 question; then
    fail "$what: the office asked nothing"
    return 1
  fi
  asked=$(question)
  form=$(visible '^plenavo$' | head -n 1)
  # The launcher brings it forward once the user has paused a moment.
  wait_for 300 has_keyboard "$asked"
  check "$what: the question above the launcher's window" "yes" \
    "$(stacked_above "$asked" "$form" && echo yes || echo no)"
  check "$what: the question has the keyboard" "$asked" "$(x_query xdotool getwindowfocus)"
}
# While the dialog is up and the office asks: the question is shown, the
# dialog has the keyboard.
check_dialog_keeps_keyboard() {
  local what=$1 dialog
  dialog=$(dialog_window)
  # A window manager that gave the question the keyboard as it showed: the
  # launcher takes it back at once.
  sleep 2
  check "$what: the question is shown" "yes" "$([ -n "$(question)" ] && echo yes || echo no)"
  check "$what: the dialog keeps the keyboard" "$dialog" "$(x_query xdotool getwindowfocus)"
}
# The user brings the question forward while the dialog is up (as Alt+Tab or
# a click does: through the window manager where one runs), and answers it
# ($2: yes or no) once it has kept the keyboard a few seconds; the keyboard
# is then back in the dialog.
reach_and_answer() {
  local what=$1 reply=$2 dialog
  dialog=$(dialog_window)
  asked=$(question)
  if [ "$managed" = 1 ]; then
    xdotool windowactivate --sync "$asked" 2>/dev/null
  else
    xdotool windowraise "$asked" windowfocus --sync "$asked" 2>/dev/null
  fi
  sleep 3
  check "$what: the question brought forward keeps the keyboard" "$asked" "$(x_query xdotool getwindowfocus)"
  check "$what: the question brought forward stays above the dialog" "yes" \
    "$(stacked_above "$asked" "$dialog" && echo yes || echo no)"
  answer "$asked" "$reply"
  wait_for 300 no_window '^LibreOffice [0-9.]+$'
  wait_for 100 has_keyboard "$dialog"
  check "$what: answered, the keyboard is back in the dialog" "$dialog" "$(x_query xdotool getwindowfocus)"
}
answer() {  # answer WINDOW yes|no: No is the question's default button
  xdotool windowfocus --sync "$1" 2>/dev/null
  [ "$2" = no ] || { xdotool key Tab; sleep 0.3; }
  xdotool key Return
}
macros_run() { tr '\n' ' ' <"$log" 2>/dev/null | sed 's/ $//'; }

# On a desktop of its own, the window manager runs from the start.
managed=0
[ "$session" = x11 ] || managed=1
if [ "$parts" = desktop ] && [ "$session" = x11 ]; then
  start_window_manager "$wm" && managed=1 || fail "$wm did not start"
fi

# The office is started while the Open dialog is up, and asks its question
# then.
if [ "$parts" = all ] || [ "$parts" = desktop ]; then
  # 1. No window manager (in a desktop's session, its compositor): the user
  # chooses the workbook, then takes a while to answer, then lets the office
  # go on. With SPC_TEST_PARTS=desktop, under the window manager: the user
  # brings the question forward while the dialog is up and answers it, then
  # chooses the workbook.
  lock_profile
  rm -f "$log"
  what=$([ "$session" = x11 ] && echo "no window manager" || echo "$session")
  [ "$parts" != desktop ] || what=$wm
  if start_launcher; then
    if wait_for 1200 question && [ "$parts" = desktop ]; then
      # The question seen, brought forward by the user while the dialog is
      # up, and answered; then the workbook chosen.
      check_dialog_keeps_keyboard "$what"
      reach_and_answer "$what" yes
      choose_in_dialog "$work/books/protected.xls"
      wait_exit 1200
      check "$what: exit status" "0" "$status"
      check "$what: macros run by the open" "Workbook_Open Auto_Open" "$(macros_run)"
    elif [ -n "$(question)" ]; then
      check_dialog_keeps_keyboard "$what"
      choose_in_dialog "$work/books/protected.xls"
      if check_question "$what"; then
        started=$SECONDS
        while [ $((SECONDS - started)) -lt "$unanswered" ]; do sleep 1; done
        check "after $unanswered s: the launcher waits" "running" "$(launcher_ended && echo ended || echo running)"
        check "after $unanswered s: the office still runs" "yes" "$(no_office && echo no || echo yes)"
        check "after $unanswered s: the question still up" "$asked" "$(question)"
        check "after $unanswered s: no message from the launcher" "" "$(visible '^telvo$')"
        answer "$asked" yes
        wait_exit 1200
        check "continue: exit status" "0" "$status"
        check "continue: macros run by the open" "Workbook_Open Auto_Open" "$(macros_run)"
        check "continue: workbook visible" "yes" \
          "$(visible '^protected\.xls (-|—) LibreOffice Calc$' >/dev/null && echo yes || echo no)"
      fi
    else
      fail "$what: the office asked nothing"
    fi
  fi
  end_offices_of "$home"
fi

if [ "$managed" = 0 ]; then
  start_window_manager "$wm" && managed=1 || fail "$wm did not start"
fi

if [ "$parts" = all ]; then
  # 2. Under a window manager, the user brings the question forward while
  # the dialog is up and refuses, then chooses the workbook.
  lock_profile
  note_sockets
  rm -f "$log"
  if start_launcher; then
    if wait_for 1200 question; then
      check_dialog_keeps_keyboard "$wm"
      reach_and_answer "$wm" no
      choose_in_dialog "$work/books/protected.xls"
      dismiss_message 600
      wait_exit 600
      check "refused: exit status" "3" "$status"
      wait_for 400 no_office
      check "refused: no process of the office" "" "$(offices_left)"
      check "refused: no socket of the office" "" "$(new_sockets)"
      check "refused: no macro ran" "" "$(cat "$log" 2>/dev/null)"
    else
      fail "$wm: the office asked nothing"
    fi
  fi
  end_offices_of "$home"
fi

# K. A user who types the path at a slow typist's pace and Return, without
# looking, whenever the office asks: before the first key, while they type,
# or after the Return. Every key goes to the dialog, the question gets none,
# and comes forward with the keyboard once the dialog is closed.
keys_case() {
  local when=$1 what="$wm, the question $1" path="$work/books/protected.xls" dialog i lost=0 asked_at=
  lock_profile
  rm -f "$log" "$work/go" "$work/hold"
  [ "$when" = "before the first key" ] || touch "$work/hold"
  launcher_err="$work/launcher.err" start_launcher PATH="$work/bin:$PATH" SPC_LAUNCHER_DEBUG=1 || return
  dialog=$(dialog_window)
  wait_for 300 has_keyboard "$dialog" || { fail "$what: the dialog never had the keyboard"; return; }
  if [ "$when" = "before the first key" ]; then
    wait_for 1200 question || { fail "$what: the office asked nothing"; return; }
    sleep 1.5
  fi
  for ((i = 0; i < ${#path}; i++)); do
    has_keyboard "$dialog" || lost=$((lost + 1))
    xdotool type "${path:i:1}"
    sleep 0.4
    [ "$when" != "while the user types" ] || [ "$i" -ne 2 ] || touch "$work/go"
    [ -n "$asked_at" ] || [ -z "$(question)" ] || asked_at=$i
    # Should the office be slow to ask, the typist pauses before the last
    # keys until it has.
    [ "$when" != "while the user types" ] || [ "$i" -ne $((${#path} - 5)) ] || [ -n "$asked_at" ] ||
      { wait_for 1200 question; asked_at=$i; }
  done
  has_keyboard "$dialog" || lost=$((lost + 1))
  [ "$when" != "after the Return" ] || asked_at=$([ -z "$(question)" ] && echo none || echo up)
  xdotool key Return
  [ "$when" != "after the Return" ] || touch "$work/go"
  check "$what: keys typed while the dialog did not have the keyboard" "0" "$lost"
  echo "info: $what: the keyboard taken back from the question" \
    "$(grep -c 'took the keyboard from the Open dialog' "$work/launcher.err") times"
  case "$when" in
    "while the user types") check "$what: the question showed before the last keys" "yes" \
      "$([ -n "$asked_at" ] && [ "$asked_at" -lt $((${#path} - 4)) ] && echo yes || echo no)" ;;
    "after the Return") check "$what: no question before the Return" "none" "$asked_at" ;;
  esac
  # Generous: on a busy machine the dialog may take a while to close.
  if ! wait_for 600 no_window "^$title\$"; then
    fail "$what: the dialog did not take the path"
    echo "  the launcher's windows: $(for w in $(xdotool search --all --onlyvisible --pid "$launcher_pid" 2>/dev/null); do
      printf '[%s] ' "$(xdotool getwindowname "$w" 2>/dev/null)"; done)" >&2
    return
  fi
  check "$what: the question still unanswered after the dialog" "yes" \
    "$(wait_for 1200 question && echo yes || echo no)"
  if check_question "$what"; then
    answer "$asked" yes
    wait_exit 1200
    check "$what: exit status" "0" "$status"
    check "$what: the workbook opened" "Workbook_Open Auto_Open" "$(macros_run)"
  fi
  rm -f "$work/hold" "$work/go"
  end_offices_of "$home"
}
keys_case "while the user types"
[ "$parts" = desktop ] || keys_case "after the Return"

if [ "$parts" = desktop ]; then
  [ "$failures" -eq 0 ] && echo "all checks passed"
  exit $((failures > 0))
fi

# Two launchers at once (a double double-click): the user types a path into
# one dialog, then within a second into the other and Return there, then
# Return in the first. Each dialog gets its own keys; both workbooks open.
# The office is held (SIGSTOP) from just before the second Return until both
# dialogs have closed: the second workbook's window, which the office brings
# forward with the keyboard as it shows it, cannot take the Return meant for
# the first dialog (it would, a few hundred milliseconds after the second
# Return). Both launchers wait for the held office as for any office that
# does not answer at once.
rm -f "$profile/.lock" "$log"
SPC_LAUNCHER_DEBUG=1 "$launcher" 2>"$work/first.err" &
first=$!
SPC_LAUNCHER_DEBUG=1 "$launcher" 2>"$work/second.err" &
second=$!
failed_before=$failures
two_dialogs() { [ "$(visible "^$title\$" | wc -l)" -ge 2 ]; }
if wait_for 600 two_dialogs; then
  dialog_of() { x_query xdotool search --all --onlyvisible --pid "$1" --name "^$title\$" | head -n 1; }
  dialog_gone() { [ -z "$(dialog_of "$1")" ]; }
  xdotool windowactivate --sync "$(dialog_of "$first")" 2>/dev/null
  xdotool type --delay 100 "$work/books/protected.xls"
  xdotool windowactivate --sync "$(dialog_of "$second")" 2>/dev/null
  xdotool type --delay 100 "$work/books/second.xls"
  held=$(office_only_of "$home" "$first" "$second")
  # shellcheck disable=SC2086
  kill -STOP $held
  xdotool key Return
  xdotool windowactivate --sync "$(dialog_of "$first")" 2>/dev/null
  xdotool key Return
  for which in second first; do
    wait_for 100 dialog_gone "${!which}" ||
      { fail "two launchers: the $which dialog did not take its Return"; keyboard_report; }
  done
  # shellcheck disable=SC2086
  kill -CONT $held
  launcher_pid=$first
  wait_exit 1200
  check "two launchers: the first's exit status" "0" "$status"
  launcher_pid=$second
  wait_exit 1200
  check "two launchers: the second's exit status" "0" "$status"
  for book in protected second; do
    check "two launchers: $book.xls open" "yes" \
      "$(wait_for 300 visible "^$book\\.xls (-|—) LibreOffice Calc\$" && echo yes || echo no)"
  done
  check "two launchers: each workbook's macros once" "2 Auto_Open, 2 Workbook_Open" \
    "$(sort "$log" 2>/dev/null | uniq -c | awk '{ print $1, $2 }' | paste -sd, | sed 's/,/, /g')"
  if [ "$failures" -gt "$failed_before" ]; then
    for which in first second; do
      echo "the $which launcher's account (its dialog $(dialog_gone "${!which}" && echo gone || echo still up)):"
      tail -n 40 "$work/$which.err" | sed 's/^/  /'
    done
  fi
else
  fail "two launchers: two dialogs did not appear"
  kill -9 "$first" "$second" 2>/dev/null
fi
end_offices_of "$home"

# O. Another program has the keyboard when the question comes: the user
# chooses the workbook and goes on writing in a plain X client (xev, which
# logs its keys) at half a second a key, while the office, held back until
# then, gets to its question. A question that takes the keyboard as it shows
# gives it back to that client; none of the keys answers it, and it asks for
# the user's attention; the user then brings it forward and lets the office
# go on. Every key typed before the question and once the keyboard is back
# reaches the client. A key typed in the moment between, before the launcher
# has seen the question take the keyboard, reaches the question: the
# launcher looks at the desktop ten times a second, so that moment is shorter
# than the half second between two keys, and at most one key is lost. The
# keyboard is back within 3 s of the question (its typing pause of 1 s,
# which a window manager's move of the keyboard may take, and a margin).
lock_profile
rm -f "$log" "$work/go"
touch "$work/hold"
xev_log="$work/xev.log"
if start_launcher PATH="$work/bin:$PATH"; then
  choose_in_dialog "$work/books/protected.xls"
  stdbuf -oL xev -event keyboard >"$xev_log" 2>/dev/null &
  xev_pid=$!
  pids+=("$xev_pid")
  other_window() { visible '^Event Tester$' | head -n 1; }
  if wait_for 100 other_window; then
    other=$(other_window)
    xdotool windowactivate --sync "$other" 2>/dev/null
    keys=abcdefghijklmn
    other_has_keyboard() { [ "$(x_query xdotool getwindowfocus)" = "$other" ]; }
    for ((i = 0; i < ${#keys}; i++)); do
      xdotool type "${keys:i:1}"
      sleep 0.5
      [ "$i" -ne 1 ] || touch "$work/go"
      # The last keys once the question is up and the keyboard back.
      if [ "$i" -eq 7 ]; then
        wait_for 1200 question || fail "another program: the office asked nothing"
        wait_for 30 other_has_keyboard || fail "another program: the keyboard did not come back to it within 3 s"
      fi
    done
    sleep 1
    received=$(awk '/^KeyPress/ { press = 1 } /^KeyRelease/ { press = 0 }
              press && match($0, /keysym 0x[0-9a-f]+, [a-n]\)/) { printf "%s", substr($0, RSTART + RLENGTH - 2, 1); press = 0 }' \
      "$xev_log")
    # Every key, or all but one of c to h (the one typed as the question
    # took the keyboard).
    every_key_but_one_at_most() {
      local i
      [ "$received" = "$keys" ] && return 0
      for ((i = 2; i <= 7; i++)); do
        [ "$received" = "${keys:0:i}${keys:i+1}" ] && return 0
      done
      return 1
    }
    check "another program: every key reached it, but one at most as the question showed" "yes" \
      "$(every_key_but_one_at_most && echo yes || echo "no: $received")"
    check "another program: it keeps the keyboard" "$other" "$(x_query xdotool getwindowfocus)"
    asked=$(question)
    check "another program: the question is still up" "yes" "$([ -n "$asked" ] && echo yes || echo no)"
    check "another program: the question asks for attention" "yes" \
      "$(xprop -id "$asked" _NET_WM_STATE WM_HINTS 2>/dev/null | grep -qE 'DEMANDS_ATTENTION|[Uu]rgen' && echo yes || echo no)"
    xdotool windowactivate --sync "$asked" 2>/dev/null
    answer "$asked" yes
    wait_exit 1200
    check "another program: exit status" "0" "$status"
    check "another program: the workbook opened" "Workbook_Open Auto_Open" "$(macros_run)"
  else
    fail "another program: xev showed no window"
  fi
  kill "$xev_pid" 2>/dev/null
fi
rm -f "$work/hold" "$work/go"
end_offices_of "$home"

# 3. SIGTERM while the office asks.
lock_profile
note_sockets
if start_launcher; then
  if wait_for 1200 question; then
    kill -TERM "$launcher_pid"
    # Both soon after the signal (the launcher gives the office 10 s to end,
    # then ends it); the bound is generous for a busy machine.
    ended_and_no_office() { launcher_ended && no_office; }
    wait_for 400 ended_and_no_office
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
  wait_for 400 ended_and_no_office
  wait_exit 1
  check "SIGINT in the dialog: exit status" "130" "$status"
  check "SIGINT in the dialog: no process of the office" "" "$(offices_left)"
  check "SIGINT in the dialog: no socket of the office" "" "$(new_sockets)"
fi

[ "$failures" -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
