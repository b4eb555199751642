# A Wayland desktop session as Debian starts it, without a screen: GNOME
# (mutter as the Wayland display server) or Plasma (KWin), each with its
# XWayland, on a session bus of its own; the session's variables as the
# desktop sets them. Sourced after checks.sh, with $work and XDG_RUNTIME_DIR
# set.

# start_wayland_session gnome|plasma WIDTHxHEIGHT: starts it and exports
# DISPLAY (its XWayland) with its XAUTHORITY, WAYLAND_DISPLAY,
# DBUS_SESSION_BUS_ADDRESS, XDG_SESSION_TYPE and XDG_CURRENT_DESKTOP; its
# process group in session_group. Fails when it does not start.
start_wayland_session() {
  local desktop=$1 size=$2
  require_tools dbus-run-session Xwayland setsid
  # The compositors start XWayland only where the X sockets' folder is as on
  # any Debian system.
  if [ ! -d /tmp/.X11-unix ]; then mkdir -m 1777 /tmp/.X11-unix 2>/dev/null || true; fi
  [ "$(stat -c %a /tmp/.X11-unix 2>/dev/null)" = 1777 ] ||
    { echo "/tmp/.X11-unix is not mode 1777: no XWayland would start" >&2; return 1; }
  # The session's first program writes the environment the compositor gives
  # it, and stays as long as the test: while its shell lives and its work
  # folder is there. It ends by itself because ending the session's process
  # group does not reach it: KWin starts it in a session of its own.
  : >"$work/session-env"
  cat >"$work/session-first" <<EOT
#!/bin/sh
env >"$work/session-env.part" && mv "$work/session-env.part" "$work/session-env" || exit 1
while [ -d "$work" ] && kill -0 $$ 2>/dev/null; do sleep 1; done
EOT
  chmod +x "$work/session-first"
  local compositor
  case "$desktop" in
    gnome)
      require_tools mutter
      compositor=(mutter --wayland --headless --virtual-monitor "$size" -- "$work/session-first") ;;
    plasma)
      require_tools kwin_wayland
      # kwin_wayland is installed with a file capability (CAP_SYS_RESOURCE)
      # that a container's capability bounding set may lack, and the kernel
      # then refuses to run it: a copy without it runs as well.
      cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
      compositor=("$work/kwin_wayland" --virtual --xwayland --width "${size%x*}" --height "${size#*x}"
        --socket "wayland-spc-$$" "$work/session-first") ;;
    *) echo "unknown desktop: $desktop" >&2; return 1 ;;
  esac
  setsid dbus-run-session -- "${compositor[@]}" >"$work/session.log" 2>&1 </dev/null &
  session_group=$!
  # However the test ends (even killed at a timeout), the session ends with
  # it.
  setsid -f bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
    kill -TERM -- "-$2" 2>/dev/null; sleep 2; kill -KILL -- "-$2" 2>/dev/null' reaper $$ "$session_group" \
    </dev/null >/dev/null 2>&1
  if ! wait_for 300 grep -q '^WAYLAND_DISPLAY=' "$work/session-env"; then
    echo "the $desktop session did not start" >&2
    cat "$work/session.log" >&2
    stop_wayland_session
    return 1
  fi
  local name
  for name in DISPLAY XAUTHORITY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS; do
    export "$name=$(sed -n "s/^$name=//p" "$work/session-env")"
  done
  [ -n "$XAUTHORITY" ] || unset XAUTHORITY
  export XDG_SESSION_TYPE=wayland
  case "$desktop" in
    gnome) export XDG_CURRENT_DESKTOP=GNOME ;;
    plasma) export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 ;;
  esac
  # The compositor manages XWayland's windows once it says so on the root
  # window.
  wait_for 300 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    { echo "$desktop manages no X11 windows" >&2; cat "$work/session.log" >&2; stop_wayland_session; return 1; }
  # No key repeat on XWayland: it repeats a key that xdotool holds past the
  # repeat delay (660 ms here), which a busy machine can make between
  # xdotool's press and release, and a path would be typed with a letter
  # twice or more.
  xset r off
}

# stop_wayland_session: ends the session started last, with everything in it.
stop_wayland_session() {
  [ -n "${session_group:-}" ] || return 0
  kill -TERM -- "-$session_group" 2>/dev/null
  local tries=50
  while kill -0 -- "-$session_group" 2>/dev/null && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
  kill -KILL -- "-$session_group" 2>/dev/null
  wait "$session_group" 2>/dev/null
  session_group=
  # An XWayland ended with its session leaves its displays' lock files and
  # sockets: those of the session's displays whose server is gone go too.
  local display number holder
  for display in $(sed -n 's/^\(DISPLAY\|GNOME_SETUP_DISPLAY\)=:\([0-9]*\).*/\2/p' "$work/session-env" 2>/dev/null); do
    number=${display%%.*}
    holder=$(tr -dc '0-9' 2>/dev/null <"/tmp/.X$number-lock")
    [ -n "$holder" ] && kill -0 "$holder" 2>/dev/null && continue
    rm -f "/tmp/.X$number-lock" "/tmp/.X11-unix/X$number"
  done
  unset DISPLAY XAUTHORITY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_SESSION_TYPE XDG_CURRENT_DESKTOP \
    KDE_FULL_SESSION KDE_SESSION_VERSION
}
