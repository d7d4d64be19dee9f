#!/usr/bin/env bash
# A run without dialog and without a display builds no widget and opens no
# display connection: the debugger stops at the first widget constructor or
# XOpenDisplay call, and the run must end without stopping there.
#   no-window-without-dialog.sh ORVELLINE
set -euo pipefail
program=$1
command -v gdb >/dev/null || { echo "gdb is not installed (scripts/install-deps.sh installs it)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The leak checker cannot run under a debugger.
log=$(env -u DISPLAY HOME="$work" XDG_CONFIG_HOME="$work/config" ORVELLINE_SETTINGS= \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  gdb -batch -nx -ex 'set breakpoint pending on' -ex 'break Fl_Widget::Fl_Widget' -ex 'break XOpenDisplay' \
  -ex run -ex 'bt 8' --args "$program" -q --no-dialog --sample "$work/out.png" 2>&1) || true

if grep -q "hit Breakpoint" <<<"$log"; then
  echo "the run without dialog stopped at a widget or display call:"
  grep -A9 "hit Breakpoint" <<<"$log"
  exit 1
fi
if ! grep -q "exited normally" <<<"$log" || [ ! -s "$work/out.png" ]; then
  echo "the run did not end normally with a picture:"
  tail -20 <<<"$log"
  exit 1
fi
echo "no widget, no display connection"
