# A fresh Debian tree for the tools that try the project as a new user of a
# Debian release would (check_deb_install.sh, check_debian_test.sh). Sourced;
# needs root and debootstrap.
#
#   debian_tree_make SUITE NAME   debootstraps SUITE (minbase) from the Debian
#                                 mirror that apt uses here into a new folder
#                                 /var/tmp/NAME.XXXXXX ($root), with the
#                                 suite's updates and security sources, and
#                                 mounts /proc, /sys, /dev, /dev/pts and a
#                                 /dev/shm of its own there
#   debian_tree_mount SOURCE PATH binds SOURCE at PATH in the tree
#   in_tree COMMAND...            runs COMMAND in the tree, in a clean
#                                 environment
#
# However the tool ends, the processes whose root is the tree are ended, its
# mounts undone and the tree removed (SPC_KEEP_TREE=1 keeps it and prints
# its path); debian_tree_on_exit names a command to run first.

root=
debian_tree_mounts=()
debian_tree_on_exit=
debian_tree_cleanup() {
  local i p
  [ -z "$debian_tree_on_exit" ] || $debian_tree_on_exit || true
  [ -n "$root" ] || return 0
  # Whatever ran in the tree and is still there (an office, a Wine server,
  # an X server): only processes whose root is this tree.
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  sleep 1
  for ((i = ${#debian_tree_mounts[@]} - 1; i >= 0; i--)); do
    umount -l "${debian_tree_mounts[i]}" 2>/dev/null || true
  done
  if [ -n "${SPC_KEEP_TREE:-}" ]; then
    echo "tree kept in $root"
  else
    rm -rf --one-file-system "$root" "$root.debootstrap.log"
  fi
}
trap debian_tree_cleanup EXIT

in_tree() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

debian_tree_mount() {
  mkdir -p "$root$2"
  mount --bind "$1" "$root$2"
  debian_tree_mounts+=("$root$2")
}

debian_tree_make() {
  local suite=$1 name=$2 sources mirror security start
  [ "$(id -u)" -eq 0 ] || { echo "needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
  command -v debootstrap >/dev/null || { echo "missing tool: debootstrap" >&2; exit 1; }
  # The mirror and the security mirror that apt uses on this machine.
  sources=$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true)
  mirror=$(awk '/^URIs:/ && !/security/ {print $2; exit} /^deb / && !/security/ {print $2; exit}' <<<"$sources")
  security=$(awk '/^URIs:/ && /security/ {print $2; exit} /^deb / && /security/ {print $2; exit}' <<<"$sources")
  mirror=${mirror:-http://deb.debian.org/debian}
  security=${security:-http://deb.debian.org/debian-security}

  root=$(mktemp -d "/var/tmp/$name.XXXXXX")
  chmod 755 "$root" # apt downloads as its own user
  echo "== debootstrap $suite from $mirror into $root"
  start=$SECONDS
  debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -n 30 "$root.debootstrap.log" >&2; exit 1; }
  rm -f "$root.debootstrap.log"
  cat >"$root/etc/apt/sources.list" <<EOT
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOT
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc"
  debian_tree_mounts+=("$root/proc")
  mount -t sysfs sysfs "$root/sys"
  debian_tree_mounts+=("$root/sys")
  debian_tree_mount /dev /dev
  debian_tree_mount /dev/pts /dev/pts
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  debian_tree_mounts+=("$root/dev/shm")
  echo "   done in $((SECONDS - start)) s"
}
