#!/usr/bin/env bash
# The project's one Wine helper, used by ./run and by the tests.
#
#   tools/wine.sh prefix                  create the private prefix (once)
#   tools/wine.sh run EXE [ARGS...]       run a Windows program on $DISPLAY
#   tools/wine.sh test EXE [ARGS...]      run a test program in a private display
#   tools/wine.sh e2e SCRIPT [ARGS...]    run an end-to-end test script likewise
#   tools/wine.sh screenshot OUT.png      save the whole screen of $DISPLAY
#
# Sourced, it gives the same steps as functions (wine_env, xvfb_start, ...).
# Everything lives under build/: the prefix, a HOME whose ALSA device is a
# null sink (machines without a sound card), and nothing of the developer's
# own Wine set-up or display is used.

GLIMMER_ROOT=${GLIMMER_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
GLIMMER_BUILD=${GLIMMER_BUILD:-$GLIMMER_ROOT/build}

wine_env() {
  export WINEPREFIX=${GLIMMER_WINEPREFIX:-$GLIMMER_BUILD/wineprefix}
  export WINEDEBUG=${GLIMMER_WINEDEBUG:--all}
  # No Mono or Gecko prompts; callers may add their own overrides (for
  # example d3d9=d to take Direct3D away) through GLIMMER_DLLOVERRIDES.
  export WINEDLLOVERRIDES="mscoree,mshtml=${GLIMMER_DLLOVERRIDES:+;$GLIMMER_DLLOVERRIDES}"
  export HOME=$GLIMMER_BUILD/winehome
  if [ ! -f "$HOME/.asoundrc" ]; then
    mkdir -p "$HOME"
    echo 'pcm.!default { type null }' >"$HOME/.asoundrc"
  fi
}

# Creates the prefix offline the first time (about 15 s); later calls return
# at once. Safe when several tests start together.
wine_prefix() {
  wine_env
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      DISPLAY= wineboot -i >/dev/null 2>&1
      wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
}

# Starts Xvfb on a free display with a white root window, so that windows
# stand out in screenshots; sets DISPLAY and XVFB_PID.
xvfb_start() {
  local size=${1:-1920x1080x24} n
  for n in $(seq 90 189); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "$size" -wr -nolisten tcp -noreset >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
      if [ -e "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null
  done
  echo "wine.sh: could not start Xvfb" >&2
  return 1
}

# Lets Wine finish with the display before the display goes away.
xvfb_stop() {
  wine_env
  wineserver -w 2>/dev/null
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    unset XVFB_PID
  fi
}

screenshot() {
  xwd -root -silent -display "$DISPLAY" | convert xwd:- "png:$1"
}

# Runs a command in the display that ./test opened (GLIMMER_DISPLAY), or in a
# private Xvfb of its own when there is none.
with_private_display() {
  local rc own=0
  if [ -n "${GLIMMER_DISPLAY:-}" ]; then
    export DISPLAY=$GLIMMER_DISPLAY
  else
    xvfb_start || return 1
    own=1
  fi
  "$@"
  rc=$?
  [ "$own" = 1 ] && xvfb_stop
  return $rc
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  cmd=${1:-}
  shift || true
  case "$cmd" in
    prefix) wine_prefix ;;
    run) wine_prefix && exec wine "$@" ;;
    test) wine_prefix && with_private_display wine "$@" ;;
    e2e)
      wine_prefix || exit 1
      export GLIMMER_ROOT GLIMMER_BUILD
      with_private_display python3 "$@"
      ;;
    screenshot) screenshot "$1" ;;
    *)
      sed -n '2,12p' "$0" >&2
      exit 2
      ;;
  esac
fi
