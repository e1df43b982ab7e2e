# Sourced by the test and demo scripts: a private Wine prefix for the build
# tree, a display, and a Wine server that outlives single test processes.
#   korvan_wine_start BUILD_DIR   korvan_wine_stop
#   korvan_wine_start_copy BUILD_DIR DIR   (a copy of the build tree's prefix
#                                           in DIR, with a server and an Xvfb of its own)
# Sets WINEPREFIX, WINEDEBUG, DISPLAY (an Xvfb of our own when none is set).

_korvan_wine_common() {
  export WINEDEBUG=-all
  # No Mono or Gecko installer dialogs while the prefix is created.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  KORVAN_XVFB_PID=""
  if [ -z "${DISPLAY:-}" ]; then
    # Xvfb picks a free display itself and writes its number once it is
    # listening, so two runs started at the same moment never share one.
    local fd_file
    fd_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
    KORVAN_XVFB_PID=$!
    # Well under a second when idle; the bound only catches an Xvfb that hangs.
    local n=""
    for _ in $(seq 1 1200); do
      n=$(tr -dc '0-9' <"$fd_file")
      [ -n "$n" ] && break
      kill -0 "$KORVAN_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    rm -f "$fd_file"
    if [ -z "$n" ]; then
      echo "wine_env: Xvfb did not start" >&2
      return 1
    fi
    export DISPLAY=":$n"
  fi
}

# Wine's helper processes inherit the output of whoever starts them first;
# start them here with output to /dev/null so no test's pipe is held open.
_korvan_wine_server() {
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

korvan_wine_start() {
  local build_dir=$1
  export WINEPREFIX="$build_dir/wineprefix"
  _korvan_wine_common || return 1
  local fresh=0
  [ -f "$WINEPREFIX/system.reg" ] || fresh=1
  _korvan_wine_server
  # Stand-ins for the fonts a Windows machine has. Open Sans for Segoe UI:
  # the same designer's humanist sans with close metrics, and its hinting keeps
  # the marks of accented capitals at 8 to 9 px, where Liberation Sans's
  # hinting drops them (Ä drawn as A). DejaVu Serif for Georgia: as wide and
  # open, clean at the serif sizes used (11 px and up), and Wine lays it out
  # on a display bitmap as it measures it, where Liberation Serif comes out
  # up to 27 px off at some sizes, past the boxes the text was fitted to.
  local reg="$build_dir/font_substitutes.reg"
  cat > "$reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Georgia"="DejaVu Serif"
"Times New Roman"="Liberation Serif"
"Segoe UI"="Open Sans"
"Arial"="Liberation Sans"
REG
  # A prefix made with an older table gets the new one.
  if [ $fresh -eq 1 ] || ! cmp -s "$reg" "$WINEPREFIX/.korvan-fonts"; then
    wine regedit "$reg" </dev/null >/dev/null 2>&1 && cp "$reg" "$WINEPREFIX/.korvan-fonts"
    # A fresh server reads the new table; the old one, kept alive by -p,
    # would never end by itself.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    _korvan_wine_server
  fi
  _korvan_hold_desktop "$build_dir"
}

# Wine's desktop process ends a second after its last client and is started
# again by the next process that draws, with that process's standard error:
# under ctest, the pipe of a test that has already passed, held open while
# the tests after it keep the desktop busy. A process that holds the desktop
# for the server's lifetime, started with no output, keeps the one desktop
# process started here (tests/tools/kt_hold_desktop.cpp). A tree built
# without the tools (the demo's) runs no ctest and does without.
_korvan_hold_desktop() {
  local holder="$1/kt_hold_desktop.exe"
  [ -f "$holder" ] || return 0
  local ready
  ready="$(cd "$WINEPREFIX" && pwd)/.korvan-desktop-held"
  rm -f "$ready"
  wine "$holder" "Z:${ready//\//\\}" </dev/null >/dev/null 2>&1 &
  local pid=$!
  # A second or two when idle; the bound only catches a holder that hangs.
  for _ in $(seq 1 1200); do
    [ -f "$ready" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "wine_env: the desktop of $WINEPREFIX could not be held open" >&2
  return 1
}

# For one of several tests that run side by side: everything Wine keeps per
# server (windows found by class, named mutexes, the root certificate store)
# and per display (windows found by name, the mouse, the keyboard focus) is
# this test's alone. Copying the prepared prefix costs about a second where
# making one costs ten or more, and it keeps the fonts table it was given.
korvan_wine_start_copy() {
  local build_dir=$1 dir=$2
  if [ ! -f "$build_dir/wineprefix/.korvan-fonts" ]; then
    echo "wine_env: no prepared prefix in $build_dir (run korvan_wine_start $build_dir first)" >&2
    return 1
  fi
  # Unit tests run in the build tree's prefix meanwhile and make and remove
  # temporary files in it: one removed while it is being copied fails the
  # copy, which is then made again.
  local attempt
  for attempt in 1 2 3 4 5; do
    rm -rf "$dir/wineprefix"
    cp -a "$build_dir/wineprefix" "$dir/wineprefix" 2>/dev/null && break
    if [ "$attempt" -eq 5 ]; then
      echo "wine_env: the prefix of $build_dir could not be copied" >&2
      return 1
    fi
    sleep 1
  done
  export WINEPREFIX="$dir/wineprefix"
  unset DISPLAY
  _korvan_wine_common || return 1
  _korvan_wine_server
}

korvan_wine_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  # Its files are only safe to remove once the server has ended.
  wineserver -w </dev/null >/dev/null 2>&1 || true
  if [ -n "${KORVAN_XVFB_PID:-}" ]; then
    kill "$KORVAN_XVFB_PID" 2>/dev/null || true
    wait "$KORVAN_XVFB_PID" 2>/dev/null || true
    KORVAN_XVFB_PID=""
  fi
}
