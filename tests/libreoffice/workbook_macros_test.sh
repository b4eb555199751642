#!/usr/bin/env bash
# The workbook's macros after the hand-over, with the built launcher and a
# real Calc under openbox: what the user does in the workbook once the
# launcher has gone runs its VBA, as on Windows.
#
# events.xls (protected): Sheet1's Worksheet_Change logs each change with the
# cells' address, and a shape on Sheet1 runs SPC_Saisie, which logs its name.
#
#  1. The office started by the launcher, with its GTK plugin: exit 0;
#     Workbook_Open and Auto_Open ran once each, in that order, and their
#     writes to A2 and A1 ran the change handler once each; nothing more
#     after a pause. The user types 42 into C3: the handler runs once for
#     C3. The user clicks the shape: SPC_Saisie runs once.
#  2. The user's own office already running, with a document of theirs whose
#     macros the office keeps off (its default security): the launcher opens
#     events.xls in it; typing and the shape run the workbook's macros as in
#     1; the user's document still has its macros off, and the office still
#     runs after the launcher exits.
#  3. Two launchers on one workbook in that office, the second Return 0,
#     0.2, 0.5 or 1 s after the first: both exit 0, the workbook is loaded
#     once (one window), its Workbook_Open runs once and each launcher's
#     Auto_Open runs.
#  4. A profile whose administrator turned macros off (DisableMacrosExecution,
#     the security level at its highest): the workbook opens, the launcher
#     tells the user and exits 5, and no macro of the workbook runs, neither
#     at the open nor when the user types.
#  5. endless.xls, whose Workbook_Open never ends, with the bound of a busy
#     office at a few seconds (SPC_LAUNCHER_BUSY_CEILING): sleeping between
#     its steps (Wait, which turns the office's main loop: the office
#     answers, and works almost nothing) while no dialog of the office waits
#     for its user, it is given up as busy, the workbook left open to the
#     office (exit 6, the user told); asking its user something (a message
#     box) instead, it is waited for past that bound, and once answered the
#     run goes on to its end (exit 0).
#
# Every office started here is ended by pid (found by its HOME) on exit, and
# the pipe sockets it bound are removed.
#
# Usage: workbook_macros_test.sh path/to/spc-launcher FIXTURE_DIR
set -uo pipefail

launcher=$1
fixtures=$2
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../lib/checks.sh"
source "$here/../lib/offices.sh"
source "$here/../lib/launcher_run.sh"
source "$here/../lib/window_manager.sh"
source "$here/../lib/screen.sh"
require_tools Xvfb xdotool xprop xwininfo import soffice openbox
require_office_gtk_plugin
require_fixtures "$fixtures" events unprotected protected endless

use_work_folder
home="$work/home"
log="$work/macros.log"
probe_pipe="spc_macros_probe_$$"
mkdir -p "$home" "$work/runtime" "$work/books"
chmod 700 "$work/runtime"
# Its helper ends the offices of $home and the X server once the test ends.
start_office_x_server "$home" "$work" || exit 1
start_window_manager openbox || exit 1
export HOME="$home" XDG_RUNTIME_DIR="$work/runtime" SPC_MACRO_LOG="$log"
echo "X server on $DISPLAY"

logged() { tr '\n' ';' <"$log" 2>/dev/null | sed 's/;$//'; }
log_has() { grep -qxF -- "$1" "$log" 2>/dev/null; }
open_macros='Workbook_Open;Worksheet_Change $A$2;Auto_Open;Worksheet_Change $A$1'

# The user at work in the workbook window named $1 (a pattern): a value
# typed into C3, then a click on the workbook's button.
use_workbook() {
  local window spot
  window=$(visible "$1" | head -n 1)
  [ -n "$window" ] || { fail "$2: no window of the workbook"; return 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null
  # Every key at a typist's pace: on a busy machine the office loses some of
  # the keys that come a few milliseconds apart, as xdotool sends them by
  # default (measured with its GTK plugin and two busy loops beside it: 3
  # runs in 40 typed into another cell; none in 40 at this pace).
  xdotool key --delay 150 ctrl+Home Down Down Right Right 4 2 Return
  wait_for 100 log_has 'Worksheet_Change $C$3' || fail "$2: typing into C3 ran no change handler"
  spot=$(colour_centre FF00FF)
  if [ -n "$spot" ]; then
    # shellcheck disable=SC2086
    xdotool mousemove $spot click 1
    wait_for 100 log_has SPC_Saisie || fail "$2: the workbook's button ran no macro"
  else
    fail "$2: the workbook's button is not on the screen"
  fi
  check "$2: macros after the user's typing and click" "$open_macros;Worksheet_Change \$C\$3;SPC_Saisie" "$(logged)"
}

# 1. The office the launcher starts, with its GTK plugin.
cp "$fixtures/events.xls" "$work/books/events.xls"
launch "$work/books/events.xls" SAL_USE_VCLPLUGIN=gtk3
ran=$?
pids+=("$launcher_pid")
if [ $ran -eq 0 ]; then
  wait_exit 1200
  check "started office: exit status" "0" "$status"
  check "started office: macros of the open" "$open_macros" "$(logged)"
  sleep 2
  check "started office: macros still once after a pause" "$open_macros" "$(logged)"
  use_workbook '^events\.xls (-|—) LibreOffice Calc$' "started office"
fi
end_offices_of "$home"
rm -f "$log" "$work/books/.~lock."*

# 2. A user's own profile, who has turned the office's tips off.
rm -rf "$home"
mkdir -p "$home/.config/libreoffice/4/user"
cat >"$home/.config/libreoffice/4/user/registrymodifications.xcu" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
EOF

# Their office, with a document of theirs, its macros off; an accepting pipe
# lets the test ask the office about its documents.
cp "$fixtures/unprotected.xls" "$work/books/mine.xls"
# It runs with HOME=$home: end_offices_of ends it, as it ended the first.
soffice --calc --norestore "--accept=pipe,name=$probe_pipe;urp;" "$work/books/mine.xls" >/dev/null 2>&1 &
disown
# The office tells its user that the document's macros are off, in a box
# without a name; the user closes it.
mine_shown() {
  visible '^mine\.xls (-|—) LibreOffice Calc$' >/dev/null && return 0
  local box
  box=$(x_query xdotool getwindowfocus)
  [ -n "$box" ] && [ -z "$(window_name "$box")" ] && xdotool key Return
  return 1
}
wait_for 900 mine_shown || fail "the user's office did not show their document"
# Listed before they are joined: the tools of a pipeline would have the home.
office_list() { local list; list=$(pids_with_home "$home"); echo $list; }
user_offices=$(office_list)
# Asks the office on pipe $1 about its open documents: "modes", each one's
# title and whether its macros may run; or "cell TITLE CELL", the text of
# that cell in the active sheet of the document of that title.
office_documents() {
  /usr/bin/python3 - "$@" <<'EOF'
import sys
import uno
ctx = uno.getComponentContext()
resolver = ctx.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", ctx)
office = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % sys.argv[1])
desktop = office.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", office)
components = desktop.Components.createEnumeration()
documents = []
while components.hasMoreElements():
    documents.append(components.nextElement())
if sys.argv[2] == "modes":
    print(" ".join(sorted("%s=%s" % (d.Title, "on" if d.AllowMacroExecution else "off") for d in documents)))
else:
    for d in documents:
        if d.Title == sys.argv[3]:
            print(d.CurrentController.ActiveSheet.getCellRangeByName(sys.argv[4]).String)
EOF
}
# Whether each open document of the user's office lets its macros run, by
# title.
macro_modes() { office_documents "$probe_pipe" modes; }
# The text of a cell (cell_text PIPE TITLE CELL); empty when it cannot be
# read (the office still busy).
cell_text() { office_documents "$1" cell "$2" "$3" 2>/dev/null; }
check "user's office: their document's macros before" "mine.xls=off" "$(macro_modes)"
cp "$fixtures/events.xls" "$work/books/events.xls"
launch "$work/books/events.xls"
ran=$?
pids+=("$launcher_pid")
if [ $ran -eq 0 ]; then
  wait_exit 1200
  check "user's office: exit status" "0" "$status"
  check "user's office: macros of the open" "$open_macros" "$(logged)"
  check "user's office: macro modes after the hand-over" "events.xls=on mine.xls=off" "$(macro_modes)"
  check "user's office: still running" "$user_offices" "$(office_list)"
  use_workbook '^events\.xls (-|—) LibreOffice Calc$' "user's office"
fi

# 3. Two launchers on one workbook (a double double-click), in the user's
# office: both paths typed, the second Return 0, 0.2, 0.5 or 1 s after the
# first. The workbook is loaded once and its Workbook_Open runs once; each
# launcher runs its Auto_Open. The office is held (SIGSTOP) from just before
# the first Return until both dialogs have closed: the workbook's window,
# which the office brings forward with the keyboard as it shows it for the
# first launcher, cannot take the second Return meant for the second dialog.
# Both launchers wait for the held office as for any office that does not
# answer at once.
two_dialogs() { [ "$(visible "^$title\$" | wc -l)" -ge 2 ]; }
dialog_of() { x_query xdotool search --all --onlyvisible --pid "$1" --name "^$title\$" | head -n 1; }
count_of() { grep -cxF -- "$1" "$log" 2>/dev/null; }
dialog_gone() { [ -z "$(dialog_of "$1")" ]; }
for offset in 0 0.2 0.5 1; do
  book="$work/books/race-$offset.xls"
  book_window="^race-$offset\\.xls (-|—) LibreOffice Calc\$"
  cp "$fixtures/protected.xls" "$book"
  rm -f "$log"
  # Each launcher's own account of its run, shown when a check fails.
  SPC_LAUNCHER_DEBUG=1 "$launcher" 2>"$work/first.err" &
  first=$!
  SPC_LAUNCHER_DEBUG=1 "$launcher" 2>"$work/second.err" &
  second=$!
  failed_before=$failures
  pids+=("$first" "$second")
  if wait_for 600 two_dialogs; then
    for launcher_pid in "$first" "$second"; do
      xdotool windowactivate --sync "$(dialog_of "$launcher_pid")" 2>/dev/null
      xdotool type --delay 30 "$book"
    done
    held=$(office_only_of "$home" "$first" "$second")
    # shellcheck disable=SC2086
    kill -STOP $held
    xdotool windowactivate --sync "$(dialog_of "$first")" 2>/dev/null
    xdotool key Return
    sleep "$offset"
    xdotool windowactivate --sync "$(dialog_of "$second")" 2>/dev/null
    xdotool key Return
    for which in first second; do
      wait_for 100 dialog_gone "${!which}" ||
        { fail "two launchers $offset s apart: the $which dialog did not take its Return"; keyboard_report; }
    done
    # shellcheck disable=SC2086
    kill -CONT $held
    for launcher_pid in "$first" "$second"; do
      wait_exit 1200
      check "two launchers $offset s apart: exit status" "0" "$status"
    done
    check "two launchers $offset s apart: Workbook_Open once, Auto_Open twice" "1 2" \
      "$(count_of Workbook_Open) $(count_of Auto_Open)"
    check "two launchers $offset s apart: one window of the workbook" "1" \
      "$(visible "$book_window" | wc -l)"
    if [ "$failures" -gt "$failed_before" ]; then
      for which in first second; do
        echo "the $which launcher's account (its dialog $(dialog_gone "${!which}" && echo gone || echo still up)):"
        tail -n 40 "$work/$which.err" | sed 's/^/  /'
      done
    fi
  else
    fail "two launchers $offset s apart: two dialogs did not appear"
    kill -9 "$first" "$second" 2>/dev/null
  fi
done
end_offices_of "$home"

# 4. An administrator's lockdown: a profile whose macros the office must not
# run at all (DisableMacrosExecution, and the security level at its
# highest). The workbook opens, none of its macros runs, neither the open
# macros nor its handlers afterwards, and the user is told why: exit 5.
rm -rf "$home" "$log"
mkdir -p "$home/.config/libreoffice/4/user"
cat >"$home/.config/libreoffice/4/user/registrymodifications.xcu" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
</oor:items>
EOF
cp "$fixtures/events.xls" "$work/books/locked.xls"
launch "$work/books/locked.xls"
ran=$?
pids+=("$launcher_pid")
if [ $ran -eq 0 ]; then
  dismiss_message 1200
  wait_exit 600
  check "macros locked down: exit status" "5" "$status"
  check "macros locked down: the workbook is open" "yes" \
    "$(wait_for 100 visible '^locked\.xls (-|—) LibreOffice Calc$' && echo yes || echo no)"
  window=$(visible '^locked\.xls (-|—) LibreOffice Calc$' | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key --delay 150 ctrl+Home Down Down Right Right 4 2 Return
  # The keys reached the sheet (C3 holds 42), so that its change handler
  # would have run by now; then as long a wait as a handler gets above.
  launcher_pipe=$(office_sockets_of $(pids_with_home "$home") | grep -v SingleOfficeIPC | head -n 1 |
    sed "s|.*/OSL_PIPE_$(id -u)_||")
  typed_into_c3() { [ "$(cell_text "$launcher_pipe" locked.xls C3)" = 42 ]; }
  wait_for 100 typed_into_c3 || fail "macros locked down: the keys typed did not reach C3"
  sleep 2
  check "macros locked down: no macro ran, nor the change handler" "" "$(logged)"
fi
end_offices_of "$home"

# 5. A workbook's open event that never ends, asleep; then one that asks.
# The office's dialogs: its visible windows of a dialog's type, the
# launcher's message aside.
dialogs_of_office() {
  local w
  for w in $(visible .); do
    [ "$(window_name "$w")" = telvo ] && continue
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$w"
  done
}
# endless.xls as $1.xls, in a fresh profile, its macro in mode $2, the
# launcher's bound for a busy office $3 s; its status in $ran.
launch_endless() {
  rm -rf "$home" "$log"
  mkdir -p "$home"
  cp "$fixtures/endless.xls" "$work/books/$1.xls"
  launch "$work/books/$1.xls" SAL_USE_VCLPLUGIN=gtk3 SPC_ENDLESS="$2" SPC_LAUNCHER_BUSY_CEILING="$3"
  ran=$?
  pids+=("$launcher_pid")
}
launch_endless asleep sleeps 8
if [ $ran -eq 0 ]; then
  # The office's start, the load and the bound, with room for a slow machine.
  dismiss_message 1500
  wait_exit 300
  check "a macro asleep for ever: exit status" "6" "$status"
  check "a macro asleep for ever: its open event ran" "Workbook_Open" "$(logged)"
  check "a macro asleep for ever: the workbook left open to the office" "yes" \
    "$(visible '^asleep\.xls (-|—) LibreOffice Calc$' >/dev/null && echo yes || echo no)"
fi
end_offices_of "$home"

launch_endless asks asks 4
if [ $ran -eq 0 ]; then
  asked() { [ -n "$(dialogs_of_office)" ]; }
  if wait_for 1200 asked; then
    # Five times the bound, the launcher looking once a second.
    sleep 20
    check "a macro asking its user: the launcher still waits past the bound" "yes" \
      "$(launcher_ended && echo no || echo yes)"
    check "a macro asking its user: no message of the launcher" "" "$(visible '^telvo$')"
    box=$(dialogs_of_office | head -n 1)
    xdotool windowactivate --sync "$box" 2>/dev/null
    xdotool key Return
    wait_exit 600
    check "a macro asking its user: exit status once answered" "0" "$status"
    check "a macro asking its user: its macros" "Workbook_Open;answered;Auto_Open" "$(logged)"
  else
    fail "a macro asking its user: no dialog of the office"
  fi
fi
end_offices_of "$home"

exit $((failures > 0))
