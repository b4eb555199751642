# An X server of the test's own. Sourced after checks.sh, with $work set.

# start_x_server SCREEN: an Xvfb with one screen of SCREEN (WIDTHxHEIGHTxDEPTH)
# on the first free display; exports DISPLAY, and puts its pid in xvfb_pid.
# A server that does not answer its first client (another test's server may
# take the same display at the same moment) is replaced by a new one.
# -noreset: an office's first start in a fresh profile runs two processes one
# after the other; without it the server resets when the first one leaves
# and drops the second one's connection.
start_x_server() {
  local attempt
  for attempt in 1 2 3; do
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    if wait_for 100 grep -q . "$work/display"; then
      export DISPLAY=":$(head -n 1 "$work/display")"
      # No key repeat: a key the tests press is released by xdotool a moment
      # later, which on a busy machine can be past the repeat delay, and the
      # key would be typed twice.
      wait_for 50 xprop -root _NET_SUPPORTED && { xset r off; return 0; }
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  done
  echo "Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  return 1
}

# stop_x_server: ends the server started last.
stop_x_server() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  unset DISPLAY
}
