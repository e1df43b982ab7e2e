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
    # Xvfb picks a free display itself and writes its number once it is
    # listening, so two runs started at the same moment never share one.
    local fd_file
    fd_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
    KORVAN_XVFB_PID=$!
    local n=""
    for _ in $(seq 1 100); do
      n=$(tr -dc '0-9' <"$fd_file")
      [ -n "$n" ] && break
      sleep 0.1
    done
    rm -f "$fd_file"
    if [ -z "$n" ]; then
      echo "wine_env: Xvfb did not start" >&2
      return 1
    fi
    export DISPLAY=":$n"
  fi
  local fresh=0
  [ -f "$WINEPREFIX/system.reg" ] || fresh=1
  # Wine's helper processes inherit the output of whoever starts them first;
  # start them here with output to /dev/null so no test's pipe is held open.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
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
