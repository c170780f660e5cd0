#!/usr/bin/env bash
# Runs a command under a real window manager: a virtual X display of its own (Xvfb picks a free
# number) with openbox on it, both stopped afterwards. The command gets DISPLAY and
# QT_QPA_PLATFORM=xcb; its exit status is this script's.
#
#   tests/support/wm-run.sh [--screen WxHxD] command [args...]
#
# The start is awaited by asking the servers, never by a fixed delay: the display is ready when
# Xvfb writes its number, the window manager when it has set _NET_SUPPORTING_WM_CHECK on the root
# window (it redirects every new window from then on). KYP_WM_START_TIMEOUT bounds the wait
# (seconds, default 120, for a loaded machine).
set -uo pipefail

screen=1280x1024x24
if [ "${1:-}" = --screen ]; then
  screen=$2
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--screen WxHxD] command [args...]" >&2
  exit 2
fi
for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "wm-run: $tool is not installed (scripts/install-deps.sh installs it)" >&2
    exit 2
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/wm-run.XXXXXX")
xvfb_pid=
wm_pid=
cmd_pid=
stop() {
  # Only what this script started, by their ids.
  if [ -n "$cmd_pid" ]; then
    kill "$cmd_pid" 2>/dev/null
    wait "$cmd_pid" 2>/dev/null
  fi
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

deadline=$((SECONDS + ${KYP_WM_START_TIMEOUT:-120}))
fail() {
  echo "wm-run: $1" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && sed 's/^/  /' "$log" >&2
  done
  exit 2
}

# -displayfd: the server takes the first free display number and writes it once it accepts
# connections, so two runs at once never race for a number.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
while :; do
  if [ "$(wc -l <"$work/display")" -ge 1 ]; then
    display=$(head -n 1 "$work/display")
    break
  fi
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended before it was ready"
  [ "$SECONDS" -lt "$deadline" ] || fail "Xvfb was not ready in time"
  sleep 0.05
done
case $display in
  '' | *[!0-9]*) fail "Xvfb gave no display number" ;;
esac
export DISPLAY=":$display"

# openbox with a configuration of its own, nothing of the user's or the system's (no session
# manager, no autostart): windows are placed, focused and raised as a person's openbox does it, but
# minimising and restoring show no animation, so a restored window is at its place once it is
# mapped. The mouse bindings are the usual ones: a press in a window focuses and raises it.
mkdir -p "$work/config/openbox" "$work/cache"
cat >"$work/config/openbox/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus>
    <focusNew>yes</focusNew>
    <followMouse>no</followMouse>
    <focusLast>yes</focusLast>
  </focus>
  <placement>
    <policy>Smart</policy>
    <center>yes</center>
  </placement>
  <theme>
    <titleLayout>NLIMC</titleLayout>
    <animateIconify>no</animateIconify>
  </theme>
  <desktops>
    <number>1</number>
  </desktops>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <doubleClickTime>500</doubleClickTime>
    <context name="Frame">
      <mousebind button="A-Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="A-Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
      <mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Iconify">
      <mousebind button="Left" action="Click"><action name="Iconify"/></mousebind>
    </context>
    <context name="Maximize">
      <mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
</openbox_config>
EOF
start_openbox() {
  XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" openbox --sm-disable \
    --config-file "$work/config/openbox/rc.xml" >>"$work/openbox.log" 2>&1 &
  wm_pid=$!
}
# On a loaded machine a first connection to the new server is now and then refused: while the
# server runs, openbox is started again (three times at most).
start_openbox
starts=1
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if ! kill -0 "$wm_pid" 2>/dev/null; then
    wait "$wm_pid" 2>/dev/null
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb on $DISPLAY ended before openbox was ready"
    [ "$starts" -lt 3 ] || fail "openbox ended before it was ready ($starts starts on $DISPLAY)"
    start_openbox
    starts=$((starts + 1))
  fi
  [ "$SECONDS" -lt "$deadline" ] || fail "openbox was not ready in time"
  sleep 0.05
done

# In the background, so that a TERM (a test timeout) reaches the traps at once.
QT_QPA_PLATFORM=xcb "$@" &
cmd_pid=$!
wait "$cmd_pid"
status=$?
cmd_pid=
exit "$status"
