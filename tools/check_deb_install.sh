#!/usr/bin/env bash
# Installs the launcher's Debian package on a fresh Debian tree (Debian 12,
# bookworm, unless told otherwise) and starts the installed program to its
# Open dialog, as a new user of the package would: debootstrap of the suite
# from the Debian mirror that apt uses here,
# `apt install ./spc-launcher_*.deb` inside it (which must pull every
# dependency, recommended packages left out), then the program run in the
# tree on an Xvfb display of the host, its dialog found and cancelled
# (exit status 1). Long (a few hundred megabytes are downloaded), so not part
# of the test command. Needs root, debootstrap, Xvfb and xdotool.
#
# Usage: tools/check_deb_install.sh path/to/spc-launcher_*.deb
#   SPC_SUITE=bookworm|trixie (default bookworm)
#   SPC_KEEP_TREE=1 keeps the tree (its path is printed).
set -euo pipefail

deb=$(realpath "$1")
suite=${SPC_SUITE:-bookworm}
[ "$(id -u)" -eq 0 ] || { echo "needs root (debootstrap, chroot)" >&2; exit 1; }
for tool in debootstrap Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

# The mirror and the security mirror that apt uses on this machine.
sources=$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true)
mirror=$(awk '/^URIs:/ && !/security/ {print $2; exit} /^deb / && !/security/ {print $2; exit}' <<<"$sources")
security=$(awk '/^URIs:/ && /security/ {print $2; exit} /^deb / && /security/ {print $2; exit}' <<<"$sources")
mirror=${mirror:-http://deb.debian.org/debian}
security=${security:-http://deb.debian.org/debian-security}

root=$(mktemp -d /var/tmp/spc-deb-check.XXXXXX)
chmod 755 "$root"  # apt downloads as its own user
mounts=()
xvfb_pid=
cleanup() {
  local m
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  if [ -n "${SPC_KEEP_TREE:-}" ]; then echo "tree kept in $root"; else rm -rf --one-file-system "$root"; fi
}
trap cleanup EXIT
in_tree() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

echo "== debootstrap $suite from $mirror into $root"
start=$SECONDS
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -n 30 "$root.debootstrap.log" >&2; exit 1; }
rm -f "$root.debootstrap.log"
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOF
for m in proc dev dev/pts; do
  mount --bind "/$m" "$root/$m"
  mounts+=("$root/$m")
done
echo "   done in $((SECONDS - start)) s"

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
  /usr/share/icons/hicolor/32x32/apps/spc-launcher.png; do
  [ -e "$root$f" ] || { echo "not installed: $f" >&2; exit 1; }
done

echo "== the installed program on Xvfb"
# The host's X server, reached through its socket in the tree.
mkdir -p "$root/tmp/.X11-unix" "$root/tmp/home" "$root/tmp/runtime"
chmod 700 "$root/tmp/runtime"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
mounts+=("$root/tmp/.X11-unix")
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$displayfile" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do grep -q . "$displayfile" && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$displayfile")"
rm -f "$displayfile"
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
