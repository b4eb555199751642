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
for tool in git unshare ip; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
source "$here/tools/lib/debian_tree.sh"

debian_tree_make "$suite" spc-debian-test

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
