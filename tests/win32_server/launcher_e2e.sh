#!/usr/bin/env bash
# End-to-end runs of the Windows launcher against the test spreadsheet server,
# under Wine and Xvfb, with the Open dialog and the message box driven through
# the X server as a user would drive them (xdotool).
#
#   launcher_e2e.sh CASE LAUNCHER_EXE SERVER_DLL PROBE_EXE CLIENT_EXE WORK_DIR [MSI LATER_MSI]
#
# CASE is one of:
#   server_records        the server's own check: a client of known behaviour
#                         calls every member; the log must show each argument
#   present               a present workbook: the whole call sequence, exit 0
#   absent                a hidden file (present for the dialog, absent for the
#                         launcher's presence test): the message, exit 2
#   not_registered        no spreadsheet classes: the message, exit 3
#   open_fails            Open answers an error: the message, exit 4, nothing
#                         run on the active workbook
#   no_active_workbook    ActiveWorkbook answers no workbook: exit 0, no
#                         RunAutoMacros and no crash
#   display_alerts_fails  DisplayAlerts answers an error: the launch goes on
#   global_unavailable    the global object cannot be made: the launch goes on
#                         without it, and its next use tries to make it again
#   cancelled             the dialog is cancelled: exit 1, the server untouched
#   installed             the Windows Installer package MSI: a silent install
#                         (program file, Start-menu shortcut, Add/Remove
#                         Programs entry), the installed program started
#                         through its shortcut (its Open dialog, a cancel
#                         exits 1), LATER_MSI (the same product, a later
#                         version) installed over it, and a silent removal
#                         that leaves nothing of the product and removes
#                         nothing else
#   accented              as present, for a workbook in a folder with accented
#                         letters, chosen by typing only its (ASCII) name into
#                         the dialog of a launcher started in that folder: the
#                         exact path reaches Open's BSTR
#
# Each case gets its own Wine prefix (a copy of a ready template), its own
# Xvfb and wineserver, and ends them all on the way out.
set -uo pipefail

case_name=$1
launcher=$2
server=$3
probe=$4
client=$5
work=$6
msi=${7:-}
later_msi=${8:-}

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../win32/wine_env.sh
source "$here/../win32/wine_env.sh"
# The test command may run this inside a Wine session of its own: never
# touch that one, whose pids and prefix are in the environment.
unset WINE_SESSION_PREFIX WINE_SESSION_XVFB_PID DISPLAY

readonly dialog_title="Maîtrise du procédé : cartes S.P.C. ..."
readonly message_title="telvo"
readonly password="pelisvarko!?dimaqu_wfz"
readonly ok=0x00000000
readonly omitted="VT_ERROR:0x80020004"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

launcher_pid=
cleanup() {
  if [ -n "$launcher_pid" ] && kill -0 "$launcher_pid" 2>/dev/null; then
    kill -9 "$launcher_pid" 2>/dev/null
  fi
  # The wineserver's socket folder is named after the prefix's device and
  # inode; Wine leaves it behind.
  local server_dir=
  [ -d "$case_dir/prefix" ] &&
    server_dir=$(printf 'server-%x-%x' "$(stat -c %d "$case_dir/prefix")" "$(stat -c %i "$case_dir/prefix")")
  wine_session_stop
  [ -z "$server_dir" ] || rm -rf /tmp/wine-*/"$server_dir" "/tmp/.wine-$(id -u)/$server_dir"
  # SPC_E2E_KEEP=1 keeps the case's folder (its log and prefix) for a look.
  [ -n "${SPC_E2E_KEEP:-}" ] || rm -rf "$case_dir"
}

case_dir="$work/$case_name"
rm -rf "$case_dir"
mkdir -p "$case_dir"
trap cleanup EXIT

# A Unix path as Wine's Z: drive shows it, and a path of the prefix's C:
# drive as a Unix path.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
wine_unix_path() {
  local p=${1#[Cc]:}
  p=${p%%,*}  # an icon location ends in ",index"
  printf '%s/drive_c%s' "$WINEPREFIX" "${p//\\//}"
}

# Waits, at most $1 tenths of a second, until the command after it succeeds.
wait_for() {
  local tenths=$1 i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Runs msiexec quietly with Windows Installer's verbose log in the case's
# folder (NAME.log, its output in NAME.out). A failure names the exit status
# (1618: another installation under way; 1603: a fatal error during it) and
# shows the output and the end of the log, which says which action failed.
run_msiexec() {
  local what=$1 name=$2 status=0
  shift 2
  "$WINE_BIN" msiexec "$@" /qn /l*v "$(windows_path "$case_dir/$name.log")" </dev/null >"$case_dir/$name.out" 2>&1 ||
    status=$?
  [ "$status" -eq 0 ] && return 0
  fail "$what failed (exit status $status)"
  cat "$case_dir/$name.out" >&2
  echo "--- the end of the installer's log" >&2
  tail -n 40 "$case_dir/$name.log" 2>/dev/null | tr -d '\0\r' >&2
  return 1
}

# What the probe sees of the top-level window with this exact title.
probe_window() { "$WINE_BIN" "$probe" "$1" </dev/null 2>/dev/null | tr -d '\r'; }
window_exists() { "$WINE_BIN" "$probe" "$1" </dev/null >/dev/null 2>&1; }

# The X window of the visible top-level window whose title matches the
# regular expression; waits for it at most 60 s.
x_window() { timeout 60 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

# Gives the X window the keyboard focus and waits until it has it (at most
# 20 s), so that the keys that follow go to it.
focus() { timeout 20 xdotool windowfocus --sync "$1"; }
press_return() { focus "$1" && xdotool key Return; }

# Waits for the launcher to end, at most 60 s; sets launcher_exit to its exit
# status, or to "timeout".
launcher_exit=
wait_launcher() {
  if ! wait_for 600 bash -c "! kill -0 $launcher_pid 2>/dev/null"; then
    launcher_exit=timeout
    return
  fi
  launcher_exit=0
  wait "$launcher_pid" || launcher_exit=$?
  launcher_pid=
}

# Chooses the file in the Open dialog: finds the dialog by its title, types
# the full path into its file name box, checks that the box holds it (typing
# again over it if a key was lost), presses Return once and waits for the
# dialog to go away.
choose_file() {
  local path=$1 xw listing attempt
  xw=$(x_window 'cartes S\.P\.C\. \.\.\.$')
  [ -n "$xw" ] || { fail "no Open dialog appeared"; return 1; }
  # The dialog by its exact title, as Windows sees it.
  listing=$(probe_window "$dialog_title")
  [ -n "$listing" ] || { fail "no top-level window titled exactly '$dialog_title'"; return 1; }
  for attempt in 1 2 3; do
    focus "$xw" || continue
    [ "$attempt" -eq 1 ] || xdotool key End shift+Home BackSpace
    xdotool type --delay 30 "$path"
    wait_for 30 dialog_box_holds "$path" && break
  done
  dialog_box_holds "$path" || {
    fail "the dialog's file name box does not hold the typed path"
    probe_window "$dialog_title" >&2
    return 1
  }
  press_return "$xw"
  wait_for 200 dialog_gone || { fail "the Open dialog stayed open after Return"; return 1; }
}
dialog_gone() { ! window_exists "$dialog_title"; }
dialog_box_holds() { probe_window "$dialog_title" | grep -qxF "child Edit visible $1"; }

# Checks the message box (title, text, one OK button) and closes it with
# Return, as the user would.
answer_message() {
  local expected=$1 xw listing buttons
  xw=$(x_window "^${message_title}\$")
  [ -n "$xw" ] || { fail "no message box titled '$message_title' appeared"; return 1; }
  listing=$(probe_window "$message_title")
  grep -qxF "child Static visible $expected" <<<"$listing" || fail "the message box does not read '$expected'"
  buttons=$(grep -c '^child Button visible ' <<<"$listing")
  [ "$buttons" -eq 1 ] && grep -qx 'child Button visible &\?OK' <<<"$listing" ||
    fail "the message box does not have a single OK button"
  [ "$failures" -eq 0 ] || echo "$listing" >&2
  press_return "$xw"
}

# The member calls and object creations of the log, in order.
calls() { grep -E '^(new|call|create) ' "$log" 2>/dev/null; }

expect_calls() {
  local expected=$1 actual
  actual=$(calls)
  if [ "$actual" != "$expected" ]; then
    fail "the calls on the spreadsheet differ from the expected sequence"
    diff <(echo "$expected") <(echo "$actual") >&2
  fi
}

# The reference count of an object after the last line of the log that
# matches a pattern (counts start at 1 when the object is made).
refs_after() {
  local object=$1 pattern=$2
  awk -v obj="$object" -v pat="$pattern" '
    $1 == "new" && $2 == obj { refs = 1; seen = 1 }
    $1 == "ref" && $2 == obj { refs = $4 }
    $0 ~ pat { at = refs }
    END { print (seen ? at : "missing") }' "$log"
}

# References obtained for one step must be released by the given point; the
# global object and the started application must still be held then.
expect_released_by() {
  local object=$1 pattern=$2 refs
  refs=$(refs_after "$object" "$pattern")
  [ "$refs" = 0 ] || fail "$object holds $refs references at '$pattern' (expected all released)"
}
expect_held_through() {
  local object=$1 pattern=$2 refs
  refs=$(refs_after "$object" "$pattern")
  [ "$refs" != missing ] && [ "$refs" -ge 1 ] || fail "$object holds $refs references at '$pattern' (expected held)"
}

check_log_clean() {
  if grep -q '^ERROR' "$log" 2>/dev/null; then
    fail "the server saw a misuse of its objects"
    grep '^ERROR' "$log" >&2
  fi
}

# Reports the outcome and ends the run (the trap ends the session).
finish() {
  check_log_clean
  if [ "$failures" -ne 0 ]; then
    echo "--- server log" >&2
    cat "$log" >&2 2>/dev/null
    echo "--- launcher output" >&2
    cat "$case_dir/launcher.out" >&2 2>/dev/null
    exit 1
  fi
  echo "$case_name: passed"
  exit 0
}

# ---------------------------------------------------------------- set-up

wine_prefix_new "$case_dir/prefix" || { echo "could not make a Wine prefix" >&2; exit 1; }
export WINEPREFIX="$case_dir/prefix"
wine_session_start || { echo "could not start the Wine session" >&2; exit 1; }

log="$case_dir/calls.log"
export SPC_SERVER_LOG
SPC_SERVER_LOG=$(windows_path "$log")
unset SPC_SERVER_FAIL SPC_SERVER_ACTIVE_WORKBOOK

# The machine type in a Windows program's PE header: 014c (x86) or 8664 (x64).
pe_machine() {
  local pe
  pe=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
  od -An -tx2 -j $((pe + 4)) -N 2 "$1" | tr -d ' '
}

if [ "$case_name" != not_registered ] && [ "$case_name" != installed ]; then
  # A 32-bit server registers through the 32-bit regsvr32, in the 32-bit view
  # of the registry, where a 32-bit launcher looks its classes up; a 64-bit
  # one in the 64-bit view.
  regsvr32='regsvr32' view=(/reg:64)
  if [ "$(pe_machine "$server")" = 014c ]; then regsvr32='C:\windows\syswow64\regsvr32.exe' view=(/reg:32); fi
  "$WINE_BIN" "$regsvr32" /s "$(windows_path "$server")" </dev/null >/dev/null 2>&1 || { echo "regsvr32 failed" >&2; exit 1; }
  "$WINE_BIN" reg query 'HKCR\CLSID\{00024500-0000-0000-C000-000000000046}\InprocServer32' /v ThreadingModel "${view[@]}" \
    </dev/null >/dev/null 2>&1 || { echo "the application class did not register" >&2; exit 1; }
fi

# The workbooks, in a folder whose name has a blank. The "absent" one is a
# dot file: Wine shows it as hidden, so the dialog accepts it as existing and
# the presence test, which never matches hidden files, finds it absent.
folder="$WINEPREFIX/drive_c/Cartes SPC"
mkdir -p "$folder"
printf 'workbook\n' >"$folder/atelier 2.xls"
printf 'workbook\n' >"$folder/.atelier 3.xls"
readonly present_path='C:\Cartes SPC\atelier 2.xls'
readonly hidden_path='C:\Cartes SPC\.atelier 3.xls'
# The accented folder: its name reaches Wine in UTF-8 and the launcher in
# UTF-16, and must come back unchanged in the BSTR of Open.
accented_folder="$WINEPREFIX/drive_c/Relevés été #3"
mkdir -p "$accented_folder"
printf 'workbook\n' >"$accented_folder/atelier 2.xls"
readonly accented_path='C:\Relevés été #3\atelier 2.xls'

# The workbook the "present" cases open, the name typed into the dialog and
# the folder the launcher starts in.
open_path=$present_path
typed_name=$present_path
start_folder=$case_dir
if [ "$case_name" = accented ]; then
  open_path=$accented_path
  typed_name='atelier 2.xls'
  start_folder=$accented_folder
fi

# ---------------------------------------------------------------- expected lines

new_global="new Global#1 by CreateInstance {000208D9-0000-0000-C000-000000000046}"
call_application="call Global#1 slot=7 Application -> $ok out=Application#2"
new_alerts_app="new Application#2 by Global#1.Application"
call_alerts="call Application#2 slot=120 DisplayAlerts lcid=1033 value=0 -> $ok"
new_app="new Application#3 by CreateInstance {000208D5-0000-0000-C000-000000000046}"
call_visible="call Application#3 slot=283 Visible lcid=1033 value=-1 -> $ok"
new_workbooks="new Workbooks#4 by Application#3.Workbooks"
call_workbooks="call Application#3 slot=52 Workbooks -> $ok out=Workbooks#4"
# Open: the path as a BSTR, the password fifth, every other option omitted.
open_arguments() {
  local path=$1 i arguments
  arguments="filename=\"$path\"(bstrlen=${#path})"
  for i in $(seq 2 15); do
    if [ "$i" -eq 5 ]; then
      arguments+=" 5=VT_BSTR:\"$password\"(bstrlen=${#password})"
    else
      arguments+=" $i=$omitted"
    fi
  done
  echo "$arguments lcid=1033"
}
call_open="call Workbooks#4 slot=19 Open $(open_arguments "$open_path") -> $ok out=Workbook#5"
new_opened="new Workbook#5 by Workbooks#4.Open"
new_active="new Workbook#6 by Global#1.ActiveWorkbook"
call_active="call Global#1 slot=18 ActiveWorkbook -> $ok out=Workbook#6"
call_macros="call Workbook#6 slot=101 RunAutoMacros which=1 lcid=1033 -> $ok"

# ---------------------------------------------------------------- the package

# Keys are named as the 64-bit view of the registry shows them (/reg:64),
# whichever `reg` (64- or 32-bit) the loader runs: a 32-bit program's
# HKLM\Software is HKLM\Software\Wow6432Node there.
#
# A string value of a registry key, exactly; empty when absent. (`reg query`
# prints in the console's OEM code page, so the key is exported instead: a
# UTF-16 file whose strings escape only backslashes and quotes.)
reg_value() {
  local file="$case_dir/value.reg"
  rm -f "$file"
  "$WINE_BIN" reg export "$1" "$(windows_path "$file")" /y /reg:64 </dev/null >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | awk '/^\[/ { n++ } n == 1' |
    sed -n "s/^\"$2\"=\"\(.*\)\"\$/\1/p" | sed -e 's/\\\\/\x01/g' -e 's/\\"/"/g' -e 's/\x01/\\/g'
  rm -f "$file"
}
reg_key_exists() { "$WINE_BIN" reg query "$1" /reg:64 </dev/null >/dev/null 2>&1; }

# A property of the package's own tables.
msi_property() { msiinfo export "${2:-$msi}" Property | tr -d '\r' | awk -F'\t' -v p="$1" '$1 == p { print $2 }'; }

# A GUID as Windows Installer writes it into its registry keys: the first
# three groups reversed, then each byte's two digits swapped.
packed_guid() {
  local g=${1//[\{\}-]/}
  local out="" i
  out+=$(rev <<<"${g:0:8}")$(rev <<<"${g:8:4}")$(rev <<<"${g:12:4}")
  for ((i = 16; i < 32; i += 2)); do out+="${g:i+1:1}${g:i:1}"; done
  echo "$out"
}

# Every file and folder of the prefix's C: drive, but Wine's own scratch space
# and Windows Installer's cache folder (present on every Windows, made here by
# the first install; what the install puts in it is listed).
drive_listing() {
  (cd "$WINEPREFIX/drive_c" && find . -mindepth 1 -printf '%p\n' |
    grep -v -e '^\./windows/temp' -e '^\./users/[^/]*/Temp' -e '^\./windows/Installer$' | LC_ALL=C sort)
}

# What a Windows shortcut (.lnk) points at: its local base path, its working
# folder and its icon location, one per line (the documented Shell Link
# format: header, optional item list, link information, then the strings).
lnk_fields() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
at = 0x4C
if flags & 0x01:  # HasLinkTargetIDList
    at += 2 + struct.unpack_from("<H", data, at)[0]
target = ""
if flags & 0x02:  # HasLinkInfo
    size, header, info_flags, _, base = struct.unpack_from("<5I", data, at)
    if info_flags & 1:
        end = data.index(b"\0", at + base)
        target = data[at + base:end].decode("mbcs" if sys.platform == "win32" else "cp1252")
    at += size
unicode = bool(flags & 0x80)
strings = {}
for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "workdir"), (0x20, "arguments"), (0x40, "icon")):
    if flags & bit:
        count = struct.unpack_from("<H", data, at)[0]
        at += 2
        width = 2 if unicode else 1
        strings[name] = data[at:at + count * width].decode("utf-16-le" if unicode else "cp1252")
        at += count * width
print(target)
print(strings.get("workdir", ""))
print(strings.get("icon", ""))
PY
}

# ---------------------------------------------------------------- the cases

run_launcher() {
  (cd "$start_folder" && exec "$WINE_BIN" "$launcher" </dev/null >"$case_dir/launcher.out" 2>&1) &
  launcher_pid=$!
}

expect_status() {
  wait_launcher
  [ "$launcher_exit" = "$1" ] || fail "exit status $launcher_exit, expected $1"
}

case "$case_name" in
  server_records)
    # Values the launcher never sends (option 2 an integer, option 15 a
    # boolean, locale 1036 on Open) show that the log reports what arrived.
    "$WINE_BIN" "$client" "$present_path" </dev/null >"$case_dir/client.out" 2>&1 || fail "the client saw an unexpected result"
    open_line="call Workbooks#4 slot=19 Open filename=\"$present_path\"(bstrlen=${#present_path}) 2=VT_I4:3"
    for i in 3 4; do open_line+=" $i=$omitted"; done
    open_line+=" 5=VT_BSTR:\"$password\"(bstrlen=${#password})"
    for i in $(seq 6 14); do open_line+=" $i=$omitted"; done
    open_line+=" 15=VT_BOOL:-1 lcid=1036 -> $ok out=Workbook#5"
    expect_calls "$new_global
$new_alerts_app
$call_application
$call_alerts
$new_app
$call_visible
$new_workbooks
$call_workbooks
$new_opened
$open_line
call Application#3 slot=302 not-implemented -> 0x80004001
$new_active
$call_active
$call_macros"
    expect_released_by Application#2 '^new Application#3 '
    expect_released_by Workbook#5 '^call Application#3 slot=302 '
    expect_released_by Workbooks#4 '^call Application#3 slot=302 '
    expect_released_by Workbook#6 '.'
    expect_held_through Application#3 '.'
    expect_held_through Global#1 '.'
    grep -qx 'end Application#3 refs=1' "$log" || fail "the server did not report its objects when the client ended"
    ;;

  present | no_active_workbook | display_alerts_fails | accented)
    alerts="$call_alerts"
    active="$new_active
$call_active
$call_macros"
    if [ "$case_name" = no_active_workbook ]; then
      export SPC_SERVER_ACTIVE_WORKBOOK=none
      active="call Global#1 slot=18 ActiveWorkbook -> $ok out=null"
    elif [ "$case_name" = display_alerts_fails ]; then
      export SPC_SERVER_FAIL=Application.120=0x80004005
      alerts="call Application#2 slot=120 DisplayAlerts lcid=1033 value=0 -> 0x80004005"
    fi
    run_launcher
    choose_file "$typed_name" || finish
    expect_status 0
    expect_calls "$new_global
$new_alerts_app
$call_application
$alerts
$new_app
$call_visible
$new_workbooks
$call_workbooks
$new_opened
$call_open
$active"
    # Each step's references are let go by the end of that step; the global
    # object and the started application are kept to the end, and nothing
    # closes a workbook or quits the application (any such member would
    # show above as a call of another slot).
    expect_released_by Application#2 '^new Application#3 '
    expect_released_by Workbooks#4 '^call Global#1 slot=18 '
    expect_released_by Workbook#5 '^call Global#1 slot=18 '
    [ "$case_name" = no_active_workbook ] || expect_released_by Workbook#6 '.'
    expect_held_through Application#3 '^call Global#1 slot=18 '
    expect_held_through Global#1 '^call Global#1 slot=18 '
    ;;

  absent)
    run_launcher
    choose_file "$hidden_path" || finish
    answer_message "Désolé , le fichier correspondant est absent du répertoire de travail ."
    expect_status 2
    # Alerts are switched off before the presence test; no application is
    # started for an absent file.
    expect_calls "$new_global
$new_alerts_app
$call_application
$call_alerts"
    expect_released_by Application#2 '.'
    ;;

  not_registered)
    run_launcher
    choose_file "$present_path" || finish
    answer_message "Désolé , le tableur n'a pas pu être démarré ."
    expect_status 3
    [ ! -s "$log" ] || fail "the server was reached although it is not registered"
    ;;

  open_fails)
    export SPC_SERVER_FAIL=Workbooks.19=0x800A03EC
    run_launcher
    choose_file "$present_path" || finish
    answer_message "Désolé , le classeur n'a pas pu être ouvert ."
    expect_status 4
    expect_calls "$new_global
$new_alerts_app
$call_application
$call_alerts
$new_app
$call_visible
$new_workbooks
$call_workbooks
${call_open/-> $ok out=Workbook#5/-> 0x800A03EC out=null}"
    expect_released_by Workbooks#4 '.'
    ;;

  global_unavailable)
    export SPC_SERVER_FAIL=Global.create=0x80004005
    run_launcher
    choose_file "$present_path" || finish
    expect_status 0
    expect_calls "create Global -> 0x80004005
new Application#1 by CreateInstance {000208D5-0000-0000-C000-000000000046}
call Application#1 slot=283 Visible lcid=1033 value=-1 -> $ok
new Workbooks#2 by Application#1.Workbooks
call Application#1 slot=52 Workbooks -> $ok out=Workbooks#2
new Workbook#3 by Workbooks#2.Open
call Workbooks#2 slot=19 Open $(open_arguments "$present_path") -> $ok out=Workbook#3
create Global -> 0x80004005"
    ;;

  installed)
    [ -f "$msi" ] || { fail "no package given"; finish; }
    product_code=$(msi_property ProductCode)
    upgrade_code=$(msi_property UpgradeCode)
    version=$(msi_property ProductVersion)
    [ "$version" = 1.0.0 ] || fail "the package's version is '$version'"
    # The package's platform decides the folders: an x86 package on 64-bit
    # Windows goes into the 32-bit Program Files and the 32-bit registry view.
    # Windows Installer writes a 32-bit package's registration (its
    # Add/Remove Programs key included) as a 32-bit process would, and
    # Windows' registry redirector stores a 32-bit process's
    # HKLM\Software\... under HKLM\Software\Wow6432Node\... of the 64-bit
    # view (Microsoft's "Registry Redirector", "Registry Keys Affected by
    # WOW64" and "About Windows Installer on 64-bit Operating Systems"). The
    # keys below are named in the 64-bit view.
    if msiinfo suminfo "$msi" | grep -q '^Template: x64;'; then
      program_dir='C:\Program Files\plenavo' unix_dir="$WINEPREFIX/drive_c/Program Files/plenavo"
      uninstall="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
      other_view="HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
      runs=1
      # A 32-bit Windows is refused with the product's own message.
      msiinfo export "$msi" LaunchCondition | tr -d '\r' | grep -qx $'VersionNT64\tCe paquet est prévu pour Windows 64 bits.*' ||
        fail "the x64 package has no launch condition for 64-bit Windows"
    else
      program_dir='C:\Program Files (x86)\plenavo' unix_dir="$WINEPREFIX/drive_c/Program Files (x86)/plenavo"
      uninstall="HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
      other_view="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code"
      runs=$WINE_RUNS_32BIT
    fi
    program="$program_dir\\spc-launcher.exe"
    before=$(drive_listing)

    run_msiexec "msiexec /i /qn" install /i "$(windows_path "$msi")" || finish

    # The program file, byte for byte the one the package was built from.
    cmp -s "$unix_dir/spc-launcher.exe" "$launcher" || fail "no '$program' identical to the built program"
    # The Start-menu shortcut, named after the product, to the program, with
    # the program's icon. (Windows Installer puts a per-machine shortcut in
    # the Start menu of all users; Wine puts it in the installing user's.)
    mapfile -t shortcuts < <(find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/*' -iname '*.lnk' -newer "$msi")
    if [ "${#shortcuts[@]}" -ne 1 ] || [ "$(basename "${shortcuts[0]}")" != plenavo.lnk ]; then
      fail "expected one new Start-menu shortcut plenavo.lnk, found: ${shortcuts[*]:-none}"
    else
      shortcut=${shortcuts[0]}
      mapfile -t fields < <(lnk_fields "$shortcut")
      [ "${fields[0]}" = "$program" ] || fail "the shortcut points at '${fields[0]}', not '$program'"
      [ "${fields[1]%\\}" = "$program_dir" ] || fail "the shortcut starts in '${fields[1]}', not '$program_dir'"
      icon=${fields[2]}
      [ -n "$icon" ] && cmp -s "$(wine_unix_path "$icon")" "$here/../../assets/launcher.ico" ||
        fail "the shortcut's icon '$icon' is not the launcher icon"
    fi
    # The Add/Remove Programs entry, in the registry view of the package's
    # platform only.
    reg_key_exists "$uninstall" || fail "no Add/Remove Programs key $uninstall"
    ! reg_key_exists "$other_view" || fail "an Add/Remove Programs key in the other registry view: $other_view"
    [ "$(reg_value "$uninstall" DisplayName)" = plenavo ] || fail "DisplayName is '$(reg_value "$uninstall" DisplayName)'"
    [ "$(reg_value "$uninstall" DisplayVersion)" = 1.0.0 ] || fail "DisplayVersion is '$(reg_value "$uninstall" DisplayVersion)'"
    [ "$(reg_value "$uninstall" Publisher)" = "${SPC_E2E_PUBLISHER:-}" ] ||
      fail "Publisher is '$(reg_value "$uninstall" Publisher)', expected '${SPC_E2E_PUBLISHER:-}'"
    # Add/Remove Programs shows an installed package's icon from its product
    # registration, which Windows Installer keeps in its cache folder.
    product_icon=$(reg_value "HKLM\\Software\\Classes\\Installer\\Products\\$(packed_guid "$product_code")" ProductIcon)
    [ -n "$product_icon" ] && cmp -s "$(wine_unix_path "$product_icon")" "$here/../../assets/launcher.ico" ||
      fail "the product's icon '$product_icon' is not the launcher icon"

    # The installed program, started as the Start menu starts it: the
    # shortcut's target, in the shortcut's working folder (Wine's `start`
    # does not wait for a program started through a shortcut, so the exit
    # status could not be seen). Its Open dialog by its exact title, then a
    # cancel.
    if [ "$runs" = 1 ] && [ -n "${shortcut:-}" ]; then
      (cd "$unix_dir" && exec "$WINE_BIN" "${fields[0]}" </dev/null >"$case_dir/launcher.out" 2>&1) &
      launcher_pid=$!
      xw=$(x_window 'cartes S\.P\.C\. \.\.\.$')
      if [ -z "$xw" ] || [ -z "$(probe_window "$dialog_title")" ]; then
        fail "the installed program showed no Open dialog titled '$dialog_title'"
      else
        focus "$xw" && xdotool key Escape
      fi
      expect_status 1
    else
      echo "installed: this machine cannot run 32-bit Windows programs; the installed program is not started"
    fi

    # A later version with the same upgrade code replaces this one: one
    # product, one shortcut, the later version's entry alone.
    installed_msi=$msi
    if [ -f "$later_msi" ]; then
      later_code=$(msi_property ProductCode "$later_msi")
      [ "$(msi_property UpgradeCode "$later_msi")" = "$upgrade_code" ] || fail "the later package has another upgrade code"
      run_msiexec "msiexec /i /qn of the later version" upgrade /i "$(windows_path "$later_msi")"
      ! reg_key_exists "$uninstall" || fail "the first version's Add/Remove Programs entry is left after the upgrade"
      later_uninstall=${uninstall/$product_code/$later_code}
      [ "$(reg_value "$later_uninstall" DisplayVersion)" = 1.0.1 ] || fail "no Add/Remove Programs entry for version 1.0.1"
      cmp -s "$unix_dir/spc-launcher.exe" "$launcher" || fail "no program file after the upgrade"
      mapfile -t shortcuts < <(find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/*' -iname '*.lnk' -newer "$msi")
      [ "${#shortcuts[@]}" -eq 1 ] || fail "after the upgrade, Start-menu shortcuts: ${shortcuts[*]:-none}"
      installed_msi=$later_msi uninstall=$later_uninstall
    fi

    run_msiexec "msiexec /x /qn" remove /x "$(windows_path "$installed_msi")"
    ! reg_key_exists "$uninstall" || fail "the Add/Remove Programs key is left after the removal"
    # Every file, folder and shortcut gone, and nothing else touched.
    after=$(drive_listing)
    if [ "$before" != "$after" ]; then
      fail "the removal did not give back the C: drive as it was before the install"
      diff <(echo "$before") <(echo "$after") >&2
    fi
    # No registry value or key of the product left: its codes, as written
    # plainly and as Windows Installer packs them, and its name.
    wine_session_stop
    codes=("$product_code" "$upgrade_code" ${later_code:+"$later_code"})
    patterns=(-e plenavo)
    for code in "${codes[@]}"; do patterns+=(-e "$code" -e "$(packed_guid "$code")"); done
    leftovers=$(grep -i -F "${patterns[@]}" "$WINEPREFIX"/*.reg)
    [ -z "$leftovers" ] || fail "registry entries of the product are left: $leftovers"
    ;;

  cancelled)
    run_launcher
    xw=$(x_window 'cartes S\.P\.C\. \.\.\.$')
    [ -n "$xw" ] || { fail "no Open dialog appeared"; finish; }
    focus "$xw" && xdotool key Escape
    expect_status 1
    [ ! -s "$log" ] || fail "the server was reached although no file was chosen"
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

finish
