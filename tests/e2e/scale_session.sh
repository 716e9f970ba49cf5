#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The real program at the display scales 1.5 and 2 (QT_SCALE_FACTOR): every screen's client area
# is its twips layout times the factor, within a pixel of rounding.
# Usage: scale_session.sh <wortava executable> <bilder folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11.sh
source "$here/x11.sh"
[ $# -eq 2 ] || fail "usage: $0 <wortava executable> <bilder folder>"
e2e_program_folder scale "$1" "$2" Xvfb openbox xdotool xwininfo xprop sqlite3
ok() { echo "ok   $*"; }
X11_SCREEN=2560x2048x24 x11_start "$tmp"

scaled() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s }'; }
check_size() {
    local id=$1 tw=$2 th=$3 what=$4 w h ew eh
    read -r _ _ w h < <(client_geometry "$id")
    ew=$(awk -v t="$tw" -v s="$scale" 'BEGIN { printf "%.1f", t / 15 * s }')
    eh=$(awk -v t="$th" -v s="$scale" 'BEGIN { printf "%.1f", t / 15 * s }')
    awk -v w="$w" -v h="$h" -v ew="$ew" -v eh="$eh" 'BEGIN { exit !((w - ew) ^ 2 <= 1 && (h - eh) ^ 2 <= 1) }' ||
        fail "$what at ${scale}x: client area ${w}x${h} px, expected ${ew}x${eh}"
    ok "$what at ${scale}x: client area ${w}x${h} px (${tw}x${th} twips)"
}

for scale in 1.5 2; do
    x11_spawn "$tmp/wortava-$scale.log" env -C "$tmp/work" QT_SCALE_FACTOR="$scale" XDG_CONFIG_HOME="$tmp/config" \
        XDG_CONFIG_DIRS="$tmp/xdg" XDG_RUNTIME_DIR="$tmp/runtime" "$tmp/prog/wortava"
    app=$SPAWNED
    start=$(wait_window '^Wortava$' 20)
    check_size "$start" 6495 5325 "start screen"
    click "$start" "$(scaled 212)" "$(scaled 196)"
    menu=$(wait_window '^Menuauswahl$')
    check_size "$menu" 10035 8025 "menu"
    type_text "$menu" Gast
    key "$menu" Tab space
    quiz=$(wait_window '^Rechtschreibung Frage 1$')
    check_size "$quiz" 10485 8160 "spelling quiz"
    kill "$app"
    wait_for 10 "the program to end" test ! -e "/proc/$app"
done
