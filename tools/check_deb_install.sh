#!/usr/bin/env bash
# Installs the launcher's Debian package on a fresh Debian tree (Debian 12,
# bookworm, unless told otherwise) and starts the installed program to its
# Open dialog, as a new user of the package would: debootstrap of the suite
# from the Debian mirror that apt uses here,
# `apt install ./spc-launcher_*.deb` inside it (which must pull every
# dependency, recommended packages left out), then the program run in the
# tree on an Xvfb display of the host, its dialog found and cancelled
# (exit status 1). Long (a few hundred megabytes are downloaded), so not part
# of the test command. Needs root, debootstrap, Xvfb, xprop and xdotool.
#
# Usage: tools/check_deb_install.sh path/to/spc-launcher_*.deb
#   SPC_SUITE=bookworm|trixie (default bookworm)
#   SPC_KEEP_TREE=1 keeps the tree (its path is printed).
set -euo pipefail

deb=$(realpath "$1")
suite=${SPC_SUITE:-bookworm}
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tools/lib/debian_tree.sh"
source "$here/tests/lib/checks.sh"
source "$here/tests/lib/x_server.sh"
require_tools Xvfb xdotool xprop
# The X server's files; the X server and they go before the tree.
work=$(mktemp -d)
xvfb_pid=
end_x_server() {
  [ -z "$xvfb_pid" ] || stop_x_server
  rm -rf "$work"
}
debian_tree_on_exit=end_x_server

debian_tree_make "$suite" spc-deb-check

echo "== apt install ./$(basename "$deb")"
start=$SECONDS
cp "$deb" "$root/tmp/"
in_tree apt-get update -q >/dev/null
in_tree apt-get install -y -q --no-install-recommends "./tmp/$(basename "$deb")" >"$root/tmp/install.log" 2>&1 ||
  { tail -n 30 "$root/tmp/install.log" >&2; exit 1; }
echo "   done in $((SECONDS - start)) s; $(in_tree dpkg-query -W -f='.' | wc -c) packages in the tree"
in_tree dpkg-query -W -f='   ${Package} ${Version}: ${Status}\n' spc-launcher libreoffice-calc libqt6widgets6 \
  qt6-translations-l10n fonts-dejavu-core
missing=$(in_tree ldd /usr/bin/spc-launcher | grep 'not found' || true)
[ -z "$missing" ] || { echo "libraries not found: $missing" >&2; exit 1; }
for f in /usr/bin/spc-launcher /usr/share/applications/spc-launcher.desktop \
  /usr/share/icons/hicolor/32x32/apps/spc-launcher.png /usr/share/man/man1/spc-launcher.1.gz; do
  [ -e "$root$f" ] || { echo "not installed: $f" >&2; exit 1; }
done

echo "== the installed program on Xvfb"
# An X server of the host, reached through its socket in the tree.
mkdir -p "$root/tmp/home" "$root/tmp/runtime"
chmod 700 "$root/tmp/runtime"
debian_tree_mount /tmp/.X11-unix /tmp/.X11-unix
start_x_server 1280x800x24
chroot "$root" env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime \
  LANG=C.UTF-8 /usr/bin/spc-launcher >"$root/tmp/launcher.log" 2>&1 &
launcher_pid=$!
title='Maîtrise du procédé : cartes S.P.C. ...'
dialog=
for _ in $(seq 300); do
  dialog=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) && [ -n "$dialog" ] && break
  sleep 0.1
done
if [ -z "$dialog" ]; then
  echo "FAIL: the Open dialog did not show" >&2
  cat "$root/tmp/launcher.log" >&2
  kill "$launcher_pid" 2>/dev/null
  exit 1
fi
echo "   the Open dialog shows: $(xdotool getwindowname "$dialog")"
xdotool windowfocus --sync "$dialog" key Escape
status=0
wait "$launcher_pid" || status=$?
echo "   cancelled: exit status $status"
[ "$status" -eq 1 ] || { cat "$root/tmp/launcher.log" >&2; exit 1; }
echo "the package installs on a fresh $suite tree and its program starts to its dialog"
