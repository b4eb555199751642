# Picks the Wine loader for running Windows programs. Sourced from bash by
# wine_env.sh (and so by cmake/wine-run.sh) and by the tests' configure step.
#
# Debian's Wine has two loaders in /usr/lib/wine: wine64 (package wine64)
# runs 64-bit programs, and a 64-bit prefix with them; wine (wine32:i386)
# runs 32-bit programs. In such a (wow64) prefix the 64-bit loader hands a
# 32-bit program on to the 32-bit loader: the one WINELOADER names less its
# "64", else the one beside it. Debian's `wine` wrapper calls the 32-bit
# loader whenever it is installed, and then the prefix itself, and 64-bit
# tools such as regsvr32 and reg, would run as 32-bit programs (in the
# 32-bit registry view). So the 64-bit loader is called for everything, with
# WINELOADER naming it, and 32-bit programs reach the 32-bit loader through
# it.
#
# The 32-bit loader runs only where the kernel runs 32-bit Linux programs;
# where it does not (IA-32 emulation switched off, as on some virtual
# machines) it fails with "Exec format error" and only 64-bit Windows
# programs can run. It is asked for its version to know.
#
# Without a 64-bit loader there (another layout of Wine), `wine` from the
# PATH is called, and only 64-bit programs are counted on.
#
# Exports WINE_BIN (the loader to call), WINELOADER (with the 64-bit loader)
# and WINE_RUNS_32BIT (1 when 32-bit Windows programs can run). A WINE_BIN
# given beforehand is kept, and so are WINELOADER and WINE_RUNS_32BIT (0
# unless given). WINE_LIB_DIR (default /usr/lib/wine) is where the loaders
# are looked for.
if [ -z "${WINE_BIN:-}" ]; then
  if [ -x "${WINE_LIB_DIR:-/usr/lib/wine}/wine64" ]; then
    WINE_BIN=${WINE_LIB_DIR:-/usr/lib/wine}/wine64
    export WINELOADER=$WINE_BIN
    if "${WINE_LIB_DIR:-/usr/lib/wine}/wine" --version >/dev/null 2>&1; then
      WINE_RUNS_32BIT=1
    else
      WINE_RUNS_32BIT=0
    fi
  else
    WINE_BIN=wine
    WINE_RUNS_32BIT=0
  fi
fi
: "${WINE_RUNS_32BIT:=0}"
export WINE_BIN WINE_RUNS_32BIT
