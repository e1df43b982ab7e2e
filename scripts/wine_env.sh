# Sourced by the test and demo scripts: a private Wine prefix for the build
# tree, a display, and a Wine server that outlives single test processes.
#   korvan_wine_start BUILD_DIR   korvan_wine_stop
# Sets WINEPREFIX, WINEDEBUG, DISPLAY (an Xvfb of our own when none is set).

korvan_wine_start() {
  local build_dir=$1
  export WINEPREFIX="$build_dir/wineprefix"
  export WINEDEBUG=-all
  # No Mono or Gecko installer dialogs while the prefix is created.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  KORVAN_XVFB_PID=""
  if [ -z "${DISPLAY:-}" ]; then
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    KORVAN_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
  local fresh=0
  [ -f "$WINEPREFIX/system.reg" ] || fresh=1
  # Wine's helper processes inherit the output of whoever starts them first;
  # start them here with output to /dev/null so no test's pipe is held open.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  if [ $fresh -eq 1 ] || [ ! -f "$WINEPREFIX/.korvan-fonts" ]; then
    local reg="$build_dir/font_substitutes.reg"
    cat > "$reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Georgia"="Liberation Serif"
"Times New Roman"="Liberation Serif"
"Segoe UI"="Liberation Sans"
"Arial"="Liberation Sans"
REG
    wine regedit "$reg" </dev/null >/dev/null 2>&1 && touch "$WINEPREFIX/.korvan-fonts"
    wineserver -w </dev/null >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  fi
}

korvan_wine_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -n "${KORVAN_XVFB_PID:-}" ]; then
    kill "$KORVAN_XVFB_PID" 2>/dev/null || true
    wait "$KORVAN_XVFB_PID" 2>/dev/null || true
    KORVAN_XVFB_PID=""
  fi
}
