#!/usr/bin/env bash
# The Debian package as cpack makes it from a build: it holds the program, its
# menu entry, its icon, its manual page and the page that points to, and
# lintian has no warning or error about it (the one tag it is told of,
# lintian-overrides, aside).
#
# Usage: lintian_test.sh BUILD_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib/checks.sh"
require_tools cpack lintian dpkg-deb dpkg-shlibdeps
build=$1
use_work_folder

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

# Lintian's warnings and errors fail the package; its informational tags are
# shown. It runs as any user (it says so when that user is root).
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1
status=$?
grep -v 'running with root privileges is not recommended' "$work/lintian.log"
check "lintian: no warning or error" 0 "$status"
exit $((failures > 0))
