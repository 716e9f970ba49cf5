#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The real program under a private X server with an accessibility bus: tests/e2e/accessibility_check.py
# reads every screen's accessible tree through AT-SPI as a screen reader would.
# Usage: accessibility.sh <wortava executable> <bilder folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11.sh
source "$here/x11.sh"
[ $# -eq 2 ] || fail "usage: $0 <wortava executable> <bilder folder>"
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || fail "python3-pyatspi is missing (scripts/install-deps --test installs it)"
[ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi2-core is missing (scripts/install-deps --test installs it)"

e2e_program_folder a11y "$1" "$2" Xvfb openbox xdotool sqlite3 dbus-run-session
x11_start "$tmp"

# One session bus for the program, the accessibility bus it starts, and the reader.
export XDG_RUNTIME_DIR=$tmp/runtime XDG_CONFIG_HOME=$tmp/config XDG_CONFIG_DIRS=$tmp/xdg
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$0/bus.log" 2>&1 &
    bus=$!
    (cd "$0/work" && exec "$0/prog/wortava") >"$0/wortava.log" 2>&1 &
    app=$!
    rc=0
    timeout 120 /usr/bin/python3 "$1/accessibility_check.py" || rc=$?
    kill "$app" "$bus" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    exit "$rc"
' "$tmp" "$here"
