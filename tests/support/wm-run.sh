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

# openbox with its packaged configuration, nothing of the user's (no session manager, no autostart).
mkdir -p "$work/config" "$work/cache"
XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  kill -0 "$wm_pid" 2>/dev/null || fail "openbox ended before it was ready"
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
