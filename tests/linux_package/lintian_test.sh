#!/usr/bin/env bash
# The Debian package as cpack makes it from a build: it holds the program, its
# menu entry, its icon, its manual page and the page that points to; it names
# each package it depends on once; its program is hardened as Debian's own
# are; and the lintian of the Debian release the test runs on finds nothing
# in it, its informational tags included, but the tags its overrides name.
#
# Usage: lintian_test.sh BUILD_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib/checks.sh"
require_tools cpack lintian dpkg-deb dpkg-query dpkg-shlibdeps readelf
build=$1
use_work_folder

# Lintian as this release's Debian package has it: its checks and tags change
# from one release to the next, and the package must pass those of the
# release it is built on.
lintian_path=$(readlink -f "$(command -v lintian)")
lintian_owner=$(dpkg-query -S "$lintian_path" 2>/dev/null | cut -d: -f1)
check "lintian ($lintian_path) is the lintian package's" lintian "$lintian_owner"
echo "lintian $(dpkg-query -W -f='${Version}' lintian) on Debian $(cat /etc/debian_version)"

if ! (cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1; then
  echo "cpack failed:" >&2
  cat "$work/cpack.log" >&2
  exit 1
fi
deb=$(find "$work/package" -maxdepth 1 -name 'spc-launcher_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "cpack made no spc-launcher .deb:" >&2; cat "$work/cpack.log" >&2; exit 1; }

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for file in usr/bin/spc-launcher usr/share/man/man1/spc-launcher.1.gz \
  usr/share/applications/spc-launcher.desktop usr/share/icons/hicolor/32x32/apps/spc-launcher.png \
  usr/share/doc/spc-launcher/copyright usr/share/doc/spc-launcher/office.md; do
  if grep -qxF "./$file" <<<"$contents"; then echo "ok: the package holds /$file"; else fail "the package lacks /$file"; fi
done

# Each package the launcher depends on, in any alternative, named once: the
# C++ library (from dpkg-shlibdeps) as much as those the build adds.
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (:].*$//' | grep -v '^$')
grep -qx 'libstdc++6' <<<"$names" || fail "the package does not depend on libstdc++6"
check "packages named more than once in Depends" "" "$(sort <<<"$names" | uniq -d | tr '\n' ' ')"

# The program as Debian hardens its own (dpkg-buildflags with every hardening
# option): a position independent executable, its relocations read-only
# (relro) once all are bound at its start (bindnow), with the stack
# protector and fortified C library calls.
dpkg-deb --extract "$deb" "$work/root"
program=$work/root/usr/bin/spc-launcher
header=$(readelf --file-header --wide "$program")
dynamic=$(readelf --dynamic --wide "$program")
check "the program is position independent (ELF type DYN)" yes \
  "$(grep -qE 'Type: +DYN' <<<"$header" && echo yes || echo no)"
check "the program has a read-only relocation segment (relro)" yes \
  "$(readelf --program-headers --wide "$program" | grep -q GNU_RELRO && echo yes || echo no)"
check "the program binds every symbol at its start (bindnow)" yes \
  "$(grep -qE '\(FLAGS_1\).*\bNOW\b|\(BIND_NOW\)' <<<"$dynamic" && echo yes || echo no)"
symbols=$(readelf --dyn-syms --wide "$program" | awk '$7 == "UND" {print $8}' | sed 's/@.*//')
check "the program has the stack protector (__stack_chk_fail)" yes \
  "$(grep -qx '__stack_chk_fail' <<<"$symbols" && echo yes || echo no)"
check "the program calls fortified C library functions (__*_chk)" yes \
  "$(grep -qE '^__[a-z_]+_chk$' <<<"$symbols" && echo yes || echo no)"
check "the program has no .comment section" no \
  "$(readelf --section-headers --wide "$program" | grep -qF ' .comment ' && echo yes || echo no)"

# Every tag lintian shows fails the package, the informational ones included
# (an override that is not used is one of them); a tag this package's
# overrides name is not shown. Lintian runs as any user (it says so when
# that user is root).
lintian --fail-on error,warning,info --display-info "$deb" >"$work/lintian.log" 2>&1
status=$?
grep -v 'running with root privileges is not recommended' "$work/lintian.log" >"$work/tags"
cat "$work/tags"
check "lintian's exit status" 0 "$status"
check "tags lintian shows" "" "$(grep -E '^[EWIPX]: ' "$work/tags" | tr '\n' ' ')"
exit $((failures > 0))
