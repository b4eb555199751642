# A GNOME session as Debian starts it, without a screen: mutter as the
# Wayland display server, with its XWayland, on a session bus of its own;
# the session's variables as GNOME sets them. Sourced after checks.sh, with
# $work and XDG_RUNTIME_DIR set.

# start_gnome_session WIDTHxHEIGHT: starts it and exports DISPLAY (its
# XWayland) with its XAUTHORITY, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS,
# XDG_SESSION_TYPE and XDG_CURRENT_DESKTOP; its process group in gnome_group.
# Fails when it does not start.
start_gnome_session() {
  require_tools dbus-run-session mutter Xwayland setsid
  # mutter starts XWayland only where the X sockets' folder is as on any
  # Debian system.
  if [ ! -d /tmp/.X11-unix ]; then mkdir -m 1777 /tmp/.X11-unix 2>/dev/null || true; fi
  [ "$(stat -c %a /tmp/.X11-unix 2>/dev/null)" = 1777 ] ||
    { echo "/tmp/.X11-unix is not mode 1777: mutter would start no XWayland" >&2; return 1; }
  : >"$work/gnome-env"
  # The session's first program writes the environment mutter gives it, and
  # stays as long as the session.
  setsid dbus-run-session -- mutter --wayland --headless --virtual-monitor "$1" -- \
    sh -c 'env >"$0.part" && mv "$0.part" "$0" && exec sleep 86400' "$work/gnome-env" \
    >"$work/gnome.log" 2>&1 </dev/null &
  gnome_group=$!
  # However the test ends (even killed at a timeout), the session ends with
  # it.
  setsid -f bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
    kill -TERM -- "-$2" 2>/dev/null; sleep 2; kill -KILL -- "-$2" 2>/dev/null' reaper $$ "$gnome_group" \
    </dev/null >/dev/null 2>&1
  if ! wait_for 300 grep -q '^WAYLAND_DISPLAY=' "$work/gnome-env"; then
    echo "the GNOME session did not start" >&2
    cat "$work/gnome.log" >&2
    stop_gnome_session
    return 1
  fi
  local name
  for name in DISPLAY XAUTHORITY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS; do
    export "$name=$(sed -n "s/^$name=//p" "$work/gnome-env")"
  done
  export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
  # mutter manages XWayland's windows once it says so on the root window.
  wait_for 300 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    { echo "mutter manages no X11 windows" >&2; cat "$work/gnome.log" >&2; stop_gnome_session; return 1; }
}

# stop_gnome_session: ends the session started last, with everything in it.
stop_gnome_session() {
  [ -n "${gnome_group:-}" ] || return 0
  kill -TERM -- "-$gnome_group" 2>/dev/null
  local tries=50
  while kill -0 -- "-$gnome_group" 2>/dev/null && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
  kill -KILL -- "-$gnome_group" 2>/dev/null
  wait "$gnome_group" 2>/dev/null
  gnome_group=
  # An XWayland ended with its session leaves its displays' lock files and
  # sockets: those of the session's displays whose server is gone go too.
  local display number holder
  for display in $(sed -n 's/^\(DISPLAY\|GNOME_SETUP_DISPLAY\)=:\([0-9]*\).*/\2/p' "$work/gnome-env" 2>/dev/null); do
    number=${display%%.*}
    holder=$(tr -dc '0-9' <"/tmp/.X$number-lock" 2>/dev/null)
    [ -n "$holder" ] && kill -0 "$holder" 2>/dev/null && continue
    rm -f "/tmp/.X$number-lock" "/tmp/.X11-unix/X$number"
  done
  unset DISPLAY XAUTHORITY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
}
