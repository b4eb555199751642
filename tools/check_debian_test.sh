#!/usr/bin/env bash
# Runs the test command, scripts/test, on a fresh Debian tree (trixie unless
# told otherwise), as a new user of the project would on a fresh machine of
# that release: debootstrap of the suite from the Debian mirror that apt uses
# here, the packages scripts/packages.sh lists installed by its own
# install_packages (wine32:i386 included), a clone of the checkout's HEAD,
# then scripts/test in the tree. Long (a few gigabytes are downloaded and
# every preset is built), so not part of the test command. Needs root and
# debootstrap.
#
# The tree gets its own /tmp and /dev/shm. The test command itself runs in a
# network namespace of its own (only a loopback), so that its X servers,
# offices and Wine servers cannot meet those of other test runs on this
# machine through abstract sockets; the packages are installed before that,
# so the test command finds them all there and installs nothing.
#
# Given the launcher's .deb, it then also runs tools/check_deb_install.sh for
# the same suite (a second, minimal tree).
#
# Usage: tools/check_debian_test.sh [path/to/spc-launcher_*.deb]
#   SPC_SUITE=bookworm|trixie (default trixie)
#   SPC_KEEP_TREE=1 keeps the tree (its path is printed).
# The test command's output goes to standard output; its exit status is this
# script's.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
suite=${SPC_SUITE:-trixie}
deb=
[ $# -ge 1 ] && deb=$(realpath "$1")
[ "$(id -u)" -eq 0 ] || { echo "needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
for tool in debootstrap git unshare ip; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

# The mirror and the security mirror that apt uses on this machine.
sources=$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true)
mirror=$(awk '/^URIs:/ && !/security/ {print $2; exit} /^deb / && !/security/ {print $2; exit}' <<<"$sources")
security=$(awk '/^URIs:/ && /security/ {print $2; exit} /^deb / && /security/ {print $2; exit}' <<<"$sources")
mirror=${mirror:-http://deb.debian.org/debian}
security=${security:-http://deb.debian.org/debian-security}

root=$(mktemp -d /var/tmp/spc-debian-test.XXXXXX)
chmod 755 "$root" # apt downloads as its own user
mounts=()
cleanup() {
  local i p
  # Whatever the tests left running in the tree (an office, a Wine server,
  # an X server): only processes whose root is this tree.
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  sleep 1
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  if [ -n "${SPC_KEEP_TREE:-}" ]; then
    echo "tree kept in $root"
  else
    rm -rf --one-file-system "$root" "$root.debootstrap.log"
  fi
}
trap cleanup EXIT
in_tree() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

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
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mounts+=("$root/proc")
mount -t sysfs sysfs "$root/sys"
mounts+=("$root/sys")
for m in dev dev/pts; do
  mount --bind "/$m" "$root/$m"
  mounts+=("$root/$m")
done
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mounts+=("$root/dev/shm")
echo "   done in $((SECONDS - start)) s"

echo "== the test command's packages (scripts/packages.sh)"
start=$SECONDS
cp "$here/scripts/packages.sh" "$root/tmp/packages.sh"
# shellcheck disable=SC2016
in_tree bash -c 'source /tmp/packages.sh && install_packages "${TEST_PACKAGES[@]}"' >"$root/tmp/install.log" 2>&1 ||
  { tail -n 40 "$root/tmp/install.log" >&2; exit 1; }
echo "   done in $((SECONDS - start)) s; $(in_tree dpkg-query -W -f='.' | wc -c) packages in the tree"
in_tree dpkg-query -W -f='   ${Package} ${Version}\n' g++ qt6-base-dev libreoffice-calc wine wine32:i386 \
  clang-format cmake | sed 's/^/ /'

echo "== scripts/test on a clone of $(git -C "$here" rev-parse --short HEAD)"
git clone -q --no-hardlinks "$here" "$root/src"
start=$SECONDS
status=0
# scripts/test's own install step finds every package installed; the network
# namespace has only its loopback.
unshare --net bash -c 'ip link set lo up && exec "$@"' - \
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive bash -c 'cd /src && exec scripts/test' </dev/null 2>&1 || status=$?
echo "== scripts/test on $suite: exit status $status, $((SECONDS - start)) s"

if [ -n "$deb" ]; then
  echo "== tools/check_deb_install.sh on $suite"
  SPC_SUITE=$suite "$here/tools/check_deb_install.sh" "$deb" || status=1
fi
exit "$status"
