# Picks the Wine loader for running Windows programs. Sourced from bash by
# wine_env.sh and cmake/wine-run.sh.
#
# Debian's `wine` wrapper prefers the 32-bit loader (wine32:i386) once it is
# installed, and that loader also hands 64-bit programs over to wine64. On a
# machine whose kernel cannot run 32-bit Linux programs (IA-32 emulation
# switched off, as on some virtual machines) the 32-bit loader fails with
# "Exec format error": there the 64-bit loader is called directly, and only
# 64-bit Windows programs can run.
#
# Exports WINE_BIN (the loader to call), WINELOADER when wine64 is called
# directly, and WINE_RUNS_32BIT (1 when 32-bit Windows programs can run).
if [ -z "${WINE_BIN:-}" ]; then
  if [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
    WINE_BIN=wine
    WINE_RUNS_32BIT=1
  elif [ -x /usr/lib/wine/wine64 ]; then
    WINE_BIN=/usr/lib/wine/wine64
    export WINELOADER=${WINELOADER:-/usr/lib/wine/wine64}
    WINE_RUNS_32BIT=0
  else
    WINE_BIN=wine
    WINE_RUNS_32BIT=0
  fi
fi
: "${WINE_RUNS_32BIT:=0}"
export WINE_BIN WINE_RUNS_32BIT
