#!/usr/bin/env bash
# The built launcher with a real Calc, run as a user runs it: an Xvfb of its
# own with no window manager, a throwaway home (so a fresh office profile),
# the workbook chosen by typing its path into the Open dialog (XTEST).
#
#  1. protected.xls: the launcher starts the office while its dialog is up,
#     exits 0, and leaves the office with the workbook open and visible;
#     Workbook_Open and Auto_Open each ran once, and still once after a
#     pause. The password is in no process's command line or environment.
#     The office started while the dialog is up for a cancel, an absent file
#     or a workbook that cannot be opened is gone afterwards, with its
#     sockets; a chosen workbook opens in it (one office in all). With an
#     office running, none is started: protected-rc4.xls, in the Office
#     97/2000 compatible RC4 scheme, opens in the office that runs.
#  2. another password (in either scheme), a corrupt file, a stale lock: each
#     ends within seconds with the launcher's message and status 4, and the
#     office shows no dialog.
#  3. commandbar.xls, whose Auto_Open builds a command bar, which this office
#     cannot do: the office's error box for that statement, closed by the
#     user; then the launcher exits 0 with the workbook in front and no Basic
#     IDE left open.
#  4. no soffice on the PATH (and no office running for that profile): the
#     launcher's message and status 3, within seconds.
#  5. the office started while the dialog is up stops answering (SIGSTOP)
#     once the launcher has reached it: SIGTERM to the launcher, waiting in
#     the hand-over, ends it within seconds with 128 + 15, and the stuck
#     office, which shows no window, is ended with its sockets.
#  6. a long end: the office stops just as SIGTERM comes while the dialog is
#     up with the typed workbook loaded ahead; the end waits for the office
#     in its bounds (the launcher still runs seconds later, and ends within
#     15 s); a second signal half a second after the first ends it at once.
#  7. as 5, once the user has opened a document of theirs in that office
#     while the dialog was up: the office, which cannot say what it holds
#     but shows the document, is left with it.
#
# Every office started here is ended by pid (found by its HOME) on exit, and
# the pipe sockets it bound are removed.
#
# Usage: launcher_office_test.sh path/to/spc-launcher FIXTURE_DIR
set -uo pipefail

launcher=$1
fixtures=$2
source "$(dirname "${BASH_SOURCE[0]}")/../lib/checks.sh"
require_tools Xvfb xdotool soffice
require_fixtures "$fixtures" protected protected-rc4 other-password other-password-rc4 corrupt commandbar

password=$(workbook_password)
work=$(mktemp -d)
home="$work/home"
log="$work/macros.log"
mkdir -p "$home" "$work/runtime" "$work/books" "$work/no-office-path"
chmod 700 "$work/runtime"
xvfb_pid=

source "$(dirname "${BASH_SOURCE[0]}")/../lib/offices.sh"
end_offices() { end_offices_of "$home"; }
cleanup() {
  [ -n "${launcher_pid:-}" ] && kill -9 "$launcher_pid" 2>/dev/null
  end_offices
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../lib/launcher_run.sh"
# Processes showing the password in their command line or environment.
password_shown() {
  local p
  for p in /proc/[0-9]*; do
    if grep -qaF -- "$password" "$p/cmdline" "$p/environ" 2>/dev/null; then echo "${p#/proc/}"; fi
  done
}
# The office processes (soffice.bin) of the test's profile.
office_pids() {
  local p
  for p in $(pids_with_home "$home"); do [ "$(cat "/proc/$p/comm" 2>/dev/null)" = soffice.bin ] && echo "$p"; done
}
office_running() { [ -n "$(office_pids)" ]; }
office_listening() { [ -n "$(office_sockets_of $(office_pids))" ]; }
no_office() { [ -z "$(pids_with_home "$home")" ]; }
# While the dialog is up: no password anywhere; and, as $during_dialog says,
# an office started by the launcher once the dialog is on screen
# ("started"), or none started beside the one that already runs ("none").
# The offices then running go to $dialog_offices.
during_dialog=
while_dialog_up() {
  check "password shown by no process while the dialog is up" "" "$(password_shown)"
  case "$during_dialog" in
    started)
      wait_for 600 office_running
      check "an office started while the dialog is up" "yes" "$(office_running && echo yes || echo no)" ;;
    stopped)
      # Up, on its pipe, and reached by the launcher (a few attempts a
      # second once its socket is there): then stopped.
      wait_for 600 office_running
      wait_for 600 office_listening
      sleep 2
      kill -STOP $(office_only_of "$home" "$launcher_pid") ;;
    mine)
      # Up and reached, as above; the user opens a document of theirs in it
      # (from a file manager, say: a soffice that hands it over), then the
      # office stops.
      wait_for 600 office_running
      wait_for 600 office_listening
      # A table without macros, read without the import dialog.
      soffice --norestore '--infilter=Text - txt - csv (StarCalc):44,34,76,1' "$work/books/mine.csv" \
        >/dev/null 2>&1 &
      wait_for 600 visible '^mine\.csv (-|—) LibreOffice Calc$' || fail "the user's document did not show"
      sleep 2
      kill -STOP $(office_only_of "$home" "$launcher_pid") ;;
    none)
      local before
      before=$(office_pids)
      sleep 3
      check "no office started while the dialog is up" "$before" "$(office_pids)" ;;
  esac
  dialog_offices=$(office_pids)
}
# After a run that handed nothing over: the office started while the dialog
# was up is gone within 15 s, with its sockets.
check_nothing_left() {
  local left
  wait_for 150 no_office
  # Listed before it is joined: the tools of a pipeline would have the home.
  left=$(pids_with_home "$home")
  check "$1: no process of the office left" "" "$(echo $left)"
  check "$1: no socket of the office left" "" "$(new_sockets)"
}

start_office_x_server "$home" "$work" || exit 1
export HOME="$home" XDG_RUNTIME_DIR="$work/runtime" SPC_MACRO_LOG="$log"
# The office's own X11 plugin, whichever others are installed: what this test
# expects of its windows is that plugin's behaviour.
export SAL_USE_VCLPLUGIN=gen
echo "X server on $DISPLAY"

# 1. The protected workbook; the first start of the office in a fresh profile,
# while the dialog is up.
cp "$fixtures/protected.xls" "$work/books/protected.xls"
during_dialog=started
if launch "$work/books/protected.xls"; then
  wait_exit 1200
  check "exit status after a handed-over workbook" "0" "$status"
  check "office running after the launcher exited" "yes" "$([ -n "$(pids_with_home "$home")" ] && echo yes || echo no)"
  check "macros run by the open" "Workbook_Open Auto_Open" "$(tr '\n' ' ' <"$log" 2>/dev/null | sed 's/ $//')"
  sleep 3
  check "macros still once after a pause" "Workbook_Open Auto_Open" "$(tr '\n' ' ' <"$log" 2>/dev/null | sed 's/ $//')"
  check "workbook visible" "yes" "$(visible '^protected\.xls (-|—) LibreOffice Calc$' >/dev/null && echo yes || echo no)"
  check "no office dialog" "" "$(office_dialogs)"
  check "password shown by no process" "" "$(password_shown)"
fi

# The office started while the dialog is up, for nothing: a cancel, an
# absent file (a hidden one, which the dialog accepts and the presence test
# does not), a workbook that cannot be opened. Each time it is ended.
end_offices
mkdir -p "$work/books/hidden"
cp "$fixtures/protected.xls" "$work/books/hidden/.absent.xls"
cp "$fixtures/other-password.xls" "$work/books/other-password.xls"
during_dialog=started
for kind in cancel absent unopenable; do
  note_sockets
  rm -f "$log"
  env "$launcher" &
  launcher_pid=$!
  if ! wait_for 600 visible "^$title\$"; then
    fail "$kind: the Open dialog did not appear"
    continue
  fi
  while_dialog_up
  case $kind in
    cancel)
      give_keyboard "$(dialog_window)"
      wait_for 100 takes_keys "$(dialog_window)" || fail "cancel: the Open dialog did not get the keyboard"
      xdotool key Escape
      expected=1
      ;;
    absent) choose_in_dialog "$work/books/hidden/.absent.xls"; expected=2 ;;
    unopenable) choose_in_dialog "$work/books/other-password.xls"; expected=4 ;;
  esac
  [ "$kind" = cancel ] || dismiss_message 600
  wait_exit 600
  check "$kind: exit status" "$expected" "$status"
  check "$kind: no macro ran" "" "$(cat "$log" 2>/dev/null)"
  check_nothing_left "$kind"
done

# The workbook opens in the office started while the dialog was up: one
# office in all.
rm -f "$log"
cp "$fixtures/protected.xls" "$work/books/once.xls"
if launch "$work/books/once.xls"; then
  wait_exit 600
  check "one office: exit status" "0" "$status"
  check "one office: the workbook in the office started during the dialog" "$dialog_offices" "$(office_pids)"
  check "one office: macros run by the open" "Workbook_Open Auto_Open" "$(tr '\n' ' ' <"$log" 2>/dev/null | sed 's/ $//')"
  check "one office: workbook visible" "yes" "$(visible '^once\.xls (-|—) LibreOffice Calc$' >/dev/null && echo yes || echo no)"
fi

# The same workbook in the Office 97/2000 compatible RC4 scheme, in the
# office that now runs, which the launcher finds while the dialog is up:
# it starts none.
rm -f "$log"
cp "$fixtures/protected-rc4.xls" "$work/books/protected-rc4.xls"
during_dialog=none
if launch "$work/books/protected-rc4.xls"; then
  wait_exit 600
  check "protected-rc4: exit status" "0" "$status"
  check "protected-rc4: macros run by the open" "Workbook_Open Auto_Open" "$(tr '\n' ' ' <"$log" 2>/dev/null | sed 's/ $//')"
  check "protected-rc4: workbook visible" "yes" "$(visible '^protected-rc4\.xls (-|—) LibreOffice Calc$' >/dev/null && echo yes || echo no)"
  check "protected-rc4: no office dialog" "" "$(office_dialogs)"
fi

# 2. Workbooks the office cannot open, in the office that now runs.
during_dialog=
cp "$fixtures/other-password.xls" "$work/books/other-password.xls"
cp "$fixtures/other-password-rc4.xls" "$work/books/other-password-rc4.xls"
cp "$fixtures/corrupt.xls" "$work/books/corrupt.xls"
cp "$fixtures/protected.xls" "$work/books/locked.xls"
printf '%s' "Quelqu'un d'autre,autre,poste-atelier,01.12.2026 08:00,file:///home/autre/.config/libreoffice/4;" \
  >"$work/books/.~lock.locked.xls#"
for book in other-password other-password-rc4 corrupt locked; do
  rm -f "$log"
  if launch "$work/books/$book.xls"; then
    dismiss_message 600
    wait_exit 600
    check "$book: exit status" "4" "$status"
    check "$book: no macro ran" "" "$(cat "$log" 2>/dev/null)"
    check "$book: no office dialog left" "" "$(office_dialogs)"
  fi
done
check "the first workbook still open" "yes" "$(visible '^once\.xls (-|—) LibreOffice Calc$' >/dev/null && echo yes || echo no)"

# 3. An Auto_Open that builds a command bar. The office stops the macro at
# CommandBars.Add with its error box; once the user has closed it, the
# launcher ends, leaving the workbook in front rather than the Basic IDE at
# the failing line.
rm -f "$log"
cp "$fixtures/commandbar.xls" "$work/books/commandbar.xls"
if launch "$work/books/commandbar.xls"; then
  # The office's error box stands over the Basic IDE it opened at the line.
  error_boxes() { office_dialogs | grep .; }
  if wait_for 600 error_boxes; then
    check "commandbar: the office's error box, alone" "1" "$(error_boxes | wc -l)"
    check "commandbar: the launcher waits for it" "running" "$(launcher_ended && echo ended || echo running)"
    box=$(visible "^$(error_boxes | head -n 1)\$" | tail -n 1)
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return
  else
    fail "commandbar: the office showed no error box"
  fi
  wait_exit 600
  check "commandbar: exit status" "0" "$status"
  check "commandbar: macros, up to the command bar" "Workbook_Open Auto_Open Auto_Open command bar" \
    "$(tr '\n' ' ' <"$log" 2>/dev/null | sed 's/ $//')"
  check "commandbar: no Basic IDE left" "" "$(visible 'LibreOffice Basic$')"
  check "commandbar: no office dialog left" "" "$(office_dialogs)"
  check "commandbar: the workbook in front" "commandbar.xls - LibreOffice Calc" "$(focused_name | sed 's/ — / - /')"
fi
end_offices

# 4. No office to start: a fresh profile and no soffice on the PATH.
mkdir -p "$work/home2"
if launch "$work/books/protected.xls" HOME="$work/home2" PATH="$work/no-office-path"; then
  dismiss_message 600
  wait_exit 600
  check "without soffice: exit status" "3" "$status"
fi

# 5. The office stops answering in the middle of the hand-over; the user
# logs out (SIGTERM) while the launcher waits for it. The office, which
# cannot say what it holds (it may hold the user's work), is left as it is;
# the test ends it. A second signal, as an impatient user sends it, ends the
# launcher at once.
for signals in TERM "TERM INT"; do
  note_sockets
  during_dialog=stopped
  if launch "$work/books/protected.xls"; then
    sleep 3
    check "stopped office ($signals): the launcher waits" "running" "$(launcher_ended && echo ended || echo running)"
    # One after the other, as a user sends them: signals pending together
    # are taken lowest first.
    for signal in $signals; do
      kill -"$signal" "$launcher_pid" 2>/dev/null
      sleep 0.5
    done
    # Within the bound of the end after a signal (15 s), whatever the
    # office does.
    wait_exit 160
    check "stopped office ($signals): exit status on SIGTERM" "143" "$status"
    left=$(pids_with_home "$home")
    check "stopped office ($signals): the office is left" "yes" "$([ -n "$left" ] && echo yes || echo no)"
  fi
  during_dialog=
  end_offices
  check "stopped office ($signals): no socket left once the office is ended" "" "$(new_sockets)"
done

# 6. A long end: the office stops answering just as the signal comes, while
# the dialog is up with the typed workbook loaded ahead in the office. The
# end then waits for the office (to close that workbook, in the end's
# bounds): still running seconds after one signal, the launcher ends within
# the end's bound (15 s); a second signal, half a second after the first,
# ends it at once. The office, silent, is left either way; the test ends it.
cp "$fixtures/protected.xls" "$work/books/ahead.xls"
loaded_ahead() { grep -q 'a workbook loaded while the user chooses' "$work/launcher.err" 2>/dev/null; }
for signals in TERM "TERM INT"; do
  note_sockets
  status=
  rm -f "$work/launcher.err"
  if launcher_err="$work/launcher.err" start_launcher SPC_LAUNCHER_DEBUG=1; then
    dialog=$(dialog_window)
    wait_for 600 office_listening
    give_keyboard "$dialog"
    if ! wait_for 100 takes_keys "$dialog"; then
      fail "long end ($signals): the Open dialog did not get the keyboard"
    else
      xdotool type --delay 30 "$work/books/ahead.xls"
      if ! wait_for 600 loaded_ahead; then
        fail "long end ($signals): the typed workbook was not loaded ahead"
      else
        # The office stops, then the signal comes: the end finds it silent.
        kill -STOP $(office_only_of "$home" "$launcher_pid")
        kill -TERM "$launcher_pid"
        signalled=$(date +%s%N)
        if [ "$signals" = TERM ]; then
          sleep 3
          check "long end (TERM): still ending 3 s after the signal" "running" \
            "$(launcher_ended && echo ended || echo running)"
          wait_exit 160
        else
          sleep 0.5
          check "long end (TERM INT): still ending when the second signal comes" "running" \
            "$(launcher_ended && echo ended || echo running)"
          kill -INT "$launcher_pid"
          # At once: the first end had more than 9 s left to wait.
          wait_exit 20
        fi
        echo "long end ($signals): ended $((($(date +%s%N) - signalled) / 1000000)) ms after the first signal"
        check "long end ($signals): exit status on SIGTERM" "143" "$status"
        left=$(pids_with_home "$home")
        check "long end ($signals): the office is left" "yes" "$([ -n "$left" ] && echo yes || echo no)"
      fi
    fi
  fi
  [ "$status" = "still running" ] && kill -9 "$launcher_pid" 2>/dev/null
  end_offices
  check "long end ($signals): no socket left once the office is ended" "" "$(new_sockets)"
done

# 7. The same as 5, but the user has opened a document of theirs in the office
# the launcher started while its dialog was up (its GTK plugin here). That
# office, which cannot say what it holds but shows the user's document, is
# left as it is, with the document.
printf 'lot,mesure\n1,4.2\n' >"$work/books/mine.csv"
during_dialog=mine
if launch "$work/books/protected.xls" SAL_USE_VCLPLUGIN=gtk3; then
  sleep 3
  check "the user's document in the stopped office: the launcher waits" "running" \
    "$(launcher_ended && echo ended || echo running)"
  kill -TERM "$launcher_pid"
  wait_exit 200
  check "the user's document in the stopped office: exit status on SIGTERM" "143" "$status"
  left=$(pids_with_home "$home")
  check "the user's document in the stopped office: the office is left" "yes" "$([ -n "$left" ] && echo yes || echo no)"
  kill -CONT $left 2>/dev/null
  check "the user's document in the stopped office: the document is still open" "yes" \
    "$(wait_for 100 visible '^mine\.csv (-|—) LibreOffice Calc$' && echo yes || echo no)"
fi
during_dialog=
end_offices

[ "$failures" -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
