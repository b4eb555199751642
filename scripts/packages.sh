# Debian packages the launcher needs, and a helper that installs the missing ones.
# Sourced by scripts/run and scripts/test.

# To build and run the launcher on a Linux desktop.
RUN_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev fonts-dejavu-core
  libreoffice-calc libreoffice-dev libreoffice-dev-common libgsf-1-dev
  # The Linux desktop: X11 headers for the taskbar hint, the .deb's dependencies.
  libxcb1-dev dpkg-dev
)

# Further packages the tests need.
TEST_PACKAGES=(
  "${RUN_PACKAGES[@]}"
  libgtest-dev googletest
  # The format check of the sources.
  clang-format git
  xvfb xauth python3-msoffcrypto-tool xdotool
  # The Windows launcher's end-to-end runs: cross build, Wine, Xvfb, xdotool.
  g++-mingw-w64-x86-64-posix wine wine64 xdotool
  # The 32-bit Windows program: its cross compiler and 32-bit Wine (from the
  # i386 architecture, which install_packages enables); the .msi packages.
  g++-mingw-w64-i686-posix wine32:i386 msitools wixl
  # The signed program and packages: osslsigncode, a throwaway certificate
  # authority (openssl), the build's command lines traced (strace).
  osslsigncode openssl strace
  # The Linux desktop's X11 run: xprop, xwininfo, xev, setxkbmap; the benchmark's zenity.
  x11-utils x11-xkb-utils zenity
  # The Linux desktop on other sessions: RandR monitors (xrandr), Wayland (Weston, Qt's plugin).
  x11-xserver-utils weston qt6-wayland
  # The .xls fixtures: Calc through Python UNO, RC4 and SHA-1, OLE2 reading in the checks.
  python3-uno nettle-dev python3-olefile
  # The office's questions while it starts: its GTK plugin (its own X11 plugin
  # deadlocks on them). Window managers, as on users' desktops: openbox,
  # xfwm4 and mutter, the last two with a session bus of their own.
  libreoffice-gtk3 openbox xfwm4 mutter dbus-daemon
  # GNOME's and Plasma's sessions on Wayland as Debian starts them: mutter
  # and KWin, each with its XWayland.
  xwayland kwin-wayland
  # The workbook's button found on a screenshot (ImageMagick's import).
  imagemagick
  # A network share that stalls, served through FUSE (fusepy, fusermount).
  python3-fusepy fuse3
  # The Debian package checked as Debian checks packages.
  lintian
)

install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # A package of a foreign architecture (name:arch) needs that architecture
  # enabled in dpkg before apt-get update reads its lists.
  local arch
  for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u); do
    [ "$arch" = "$(dpkg --print-architecture)" ] && continue
    dpkg --print-foreign-architectures | grep -qx "$arch" || "${sudo[@]}" dpkg --add-architecture "$arch"
  done
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}
