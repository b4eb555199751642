# A window manager on the test's X server, as on every user's desktop:
# openbox, Xfce's xfwm4 or GNOME's mutter (the last two read their settings
# over a session bus, which gets one of its own). Sourced after checks.sh,
# with $work set.

# start_window_manager NAME: starts it on $DISPLAY with a home of its own and
# waits until it manages the screen; the processes it needs ended go to
# $pids (see use_work_folder). Fails when it does not start.
start_window_manager() {
  local wm=$1 env_of_wm
  mkdir -p "$work/wm-home"
  env_of_wm=(HOME="$work/wm-home" NO_AT_BRIDGE=1)
  case "$wm" in
    xfwm4 | mutter)
      require_tools dbus-daemon
      # Not --fork: a forked bus leaves the test's process group, and a test
      # killed on its timeout (where no trap runs) would leave it behind.
      env "${env_of_wm[@]}" dbus-daemon --session --nofork --print-address=3 \
        3>"$work/bus-address" &
      wm_bus_pid=$!
      pids+=("$wm_bus_pid")
      wait_for 100 grep -q . "$work/bus-address" ||
        { echo "no session bus for $wm" >&2; return 1; }
      env_of_wm+=(DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus-address")") ;;
  esac
  local command
  case "$wm" in
    xfwm4) command=(xfwm4 --compositor=off) ;;
    mutter) command=(mutter --x11 --replace) ;;
    *) command=("$wm") ;;
  esac
  env "${env_of_wm[@]}" "${command[@]}" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  pids+=("$wm_pid")
  wait_for 100 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    { echo "$wm did not start" >&2; cat "$work/wm.log" >&2; return 1; }
}

# stop_window_manager: ends the one started last, and its session bus.
stop_window_manager() {
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
  [ -z "${wm_bus_pid:-}" ] || kill "$wm_bus_pid" 2>/dev/null
  wm_bus_pid=
  rm -f "$work/bus-address"
}
