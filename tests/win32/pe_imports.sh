#!/usr/bin/env bash
# Checks a Windows program from Linux, for a build whose programs cannot run
# here: it is built for the given machine and imports only system DLLs.
#
#   pe_imports.sh OBJDUMP PROGRAM FORMAT
#
# FORMAT is objdump's name for the machine: pei-i386 or pei-x86-64.
set -euo pipefail
objdump=$1 program=$2 format=$3
headers=$("$objdump" -p "$program")
failures=0
grep -q "file format $format\$" <<<"$headers" || { echo "FAIL: $program is not $format" >&2; failures=1; }
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || { echo "FAIL: no imports read from $program" >&2; failures=1; }
for dll in $dlls; do
  case $dll in
    kernel32.dll | user32.dll | gdi32.dll | comdlg32.dll | ole32.dll | oleaut32.dll | msvcrt.dll | advapi32.dll) ;;
    *) echo "FAIL: $program imports $dll, not a system DLL" >&2; failures=1 ;;
  esac
done
[ "$failures" -eq 0 ] && echo "$program: $format, imports" $dlls
exit "$failures"
