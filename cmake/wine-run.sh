#!/usr/bin/env bash
# Runs a Windows program under Wine for ctest. The Wine prefix must have been
# prepared (tests/win32/wine_env.sh: wine_prefix_new, wine_session_start), so
# that no test creates a prefix of its own or starts the wineserver.
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run: WINEPREFIX is not set; start a session with tests/win32/wine_env.sh first" >&2
  exit 125
fi
# Wine's settings for the tests (quiet, no installers, a UTF-8 locale) and
# its loader, as the session has them.
# shellcheck source=../tests/win32/wine_env.sh
source "$(dirname "$0")/../tests/win32/wine_env.sh"
# A failure says how the Wine process ended and when, which tells a failing
# test (status 1, after its own report) from a program that never started or
# was ended from outside (another status, often at once and with no output).
started=$SECONDS
status=0
"$WINE_BIN" "$@" || status=$?
[ "$status" -eq 0 ] ||
  echo "wine-run: $(basename "$1") ended with exit status $status after $((SECONDS - started)) s" >&2
exit "$status"
