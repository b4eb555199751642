#!/usr/bin/env bash
# The Windows Installer package of the launcher, end to end under Wine and
# Xvfb: MSI installed silently (the program file, the Start-menu shortcut, the
# Add/Remove Programs entry), the installed program started through its
# shortcut (its Open dialog, a cancel exits 1), LATER_MSI (the same product, a
# later version) installed over it, and a silent removal that leaves nothing
# of the product and removes nothing else.
#
#   package_e2e.sh LAUNCHER_EXE PROBE_EXE WORK_DIR MSI [LATER_MSI]
#
# LAUNCHER_EXE is the program the package was built from. The run gets its
# own Wine prefix (a copy of a ready template), its own Xvfb and wineserver,
# and ends them all on the way out.
set -uo pipefail

case_name=installed
launcher=$1
probe=$2
work=$3
msi=$4
later_msi=${5:-}

# shellcheck source=e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"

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

# ---------------------------------------------------------------- the package

# Keys are named as the 64-bit view of the registry shows them (/reg:64),
# whichever `reg` (64- or 32-bit) the loader runs: a 32-bit program's
# HKLM\Software is HKLM\Software\Wow6432Node there.
#
# A string value of a registry key, exactly; empty when absent. An export
# that fails (no such key, or Wine could not read it) is said on standard
# error, so that a check that then fails does not read as a mere absence.
# (`reg query` prints in the console's OEM code page, so the key is exported
# instead: a UTF-16 file whose strings escape only backslashes and quotes.)
reg_value() {
  local file="$case_dir/value.reg"
  rm -f "$file"
  "$WINE_BIN" reg export "$1" "$(windows_path "$file")" /y /reg:64 </dev/null >/dev/null 2>&1 ||
    { echo "reg export of $1 failed" >&2; return 1; }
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

# ---------------------------------------------------------------- the run

e2e_start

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
  # Waited for: Wine may not have written the entry yet when msiexec returns.
  later_entry() { [ "$(reg_value "$later_uninstall" DisplayVersion)" = 1.0.1 ]; }
  if ! wait_for 100 later_entry; then
    if reg_key_exists "$later_uninstall"; then
      fail "the 1.0.1 entry's DisplayVersion is '$(reg_value "$later_uninstall" DisplayVersion)'"
    else
      fail "no Add/Remove Programs entry for version 1.0.1 ($later_uninstall)"
    fi
  fi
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

finish
