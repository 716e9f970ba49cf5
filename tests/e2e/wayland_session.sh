#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The program under a real Wayland compositor (weston nested in Xvfb, with XWayland): the
# default start goes to XWayland when DISPLAY is set and to native Wayland otherwise; under
# Wayland the app id is the desktop entry's name, the fixed windows say so (minimum = maximum),
# and a click on the maximise or minimise button of Qt's title bar neither ends the program nor
# loses the window, on the start screen and on a message box (which keeps its question). What
# the program asks the compositor for is read from its WAYLAND_DEBUG=client log; pointer input
# goes through weston's X11 window. Skips (77) when weston or qt6-wayland is missing.
# Usage: wayland_session.sh <wortava executable> <bilder folder> [screenshot folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11.sh
source "$here/x11.sh"

[ $# -ge 2 ] || fail "usage: $0 <wortava executable> <bilder folder> [screenshot folder]"
shots=${3:-}
if ! command -v weston >/dev/null; then
    echo "SKIP: weston is missing (scripts/install-deps --test installs it)"
    exit 77
fi
if ! ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1; then
    echo "SKIP: Qt's Wayland platform plugin is missing (qt6-wayland; scripts/install-deps --test)"
    exit 77
fi
e2e_program_folder wayland "$1" "$2" Xvfb weston xdotool xprop import python3 sqlite3
entry=$here/../../packaging/deb/org.wortava.Wortava.desktop
started=$(now_ms)
ok() { echo "ok   $*  ($((($(now_ms) - started) / 1000)) s)"; }
toplevels() { python3 "$here/wayland_log.py" toplevels "$1"; }

# Xvfb, then weston in a window of it; weston says on which display its XWayland listens.
: >"$tmp/display"
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset 9>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
X11_PIDS+=("$!")
wait_for 15 "the X server" grep -q '[0-9]' "$tmp/display"
outer=":$(head -n1 "$tmp/display")"
x11_spawn "$tmp/weston.log" env DISPLAY="$outer" XDG_RUNTIME_DIR="$tmp/runtime" weston --backend=x11-backend.so \
    --xwayland --socket=wortava-test --width=1024 --height=768 --idle-time=0
wait_for 60 "weston's XWayland display" grep -q 'xserver listening on display' "$tmp/weston.log"
wait_for 60 "weston's socket" test -S "$tmp/runtime/wortava-test"
xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$tmp/weston.log" | head -n1)
ok "weston on $outer, XWayland on $xwayland"

# start <log> <env...>: the program in its folder, with a Wayland protocol log.
start() {
    local log=$1
    shift
    x11_spawn "$log" env -u QT_QPA_PLATFORM -u DISPLAY -C "$tmp/work" XDG_CONFIG_HOME="$tmp/config" \
        XDG_CONFIG_DIRS="$tmp/xdg" XDG_RUNTIME_DIR="$tmp/runtime" WAYLAND_DISPLAY=wortava-test \
        WAYLAND_DEBUG=client "$@" "$tmp/prog/wortava"
    app=$SPAWNED
}
alive() { kill -0 "$app" 2>/dev/null || fail "the program has ended: $(grep -m1 -i 'error' "$tmp/wortava-wl.log")"; }

# 1. DISPLAY set (as in a GNOME session): XWayland, and the X11 class is the entry's StartupWMClass.
start "$tmp/wortava-xcb.log" DISPLAY="$xwayland"
export DISPLAY=$xwayland
id=$(wait_window '^Wortava$' 60)
class=$(xprop -id "$id" WM_CLASS | sed -n 's/.*= "[^"]*", "\([^"]*\)"/\1/p')
wmclass=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$class" ] && [ "$class" = "$wmclass" ] || fail "WM_CLASS class '$class', the desktop entry says '$wmclass'"
! grep -q 'xdg_toplevel' "$tmp/wortava-xcb.log" || fail "with DISPLAY set the program went to native Wayland"
ok "DISPLAY set: XWayland, WM_CLASS class $class = StartupWMClass"
kill "$app"
wait "$app" 2>/dev/null || true

# 2. No DISPLAY: native Wayland, app id = entry name, fixed size announced.
log=$tmp/wortava-wl.log
start "$log"
export DISPLAY=$outer
top_line() { toplevels "$log" | awk -v t="$1" '$3 == t' | tail -n1; }
has_top() { [ -n "$(top_line "$1")" ]; }
wait_for 60 "the start screen's toplevel" has_top Wortava
read -r top surface title appid min max parent nmax nmin < <(top_line Wortava)
[ "$appid" = "$(basename "$entry" .desktop)" ] || fail "app id '$appid', desktop entry $(basename "$entry")"
[ "$min" = "$max" ] && [ "$min" = "433,355" ] || fail "start screen: min $min, max $max (433,355 expected: fixed)"
ok "no DISPLAY: native Wayland, app id $appid, start screen fixed at $min"

# pointer_at <x> <y>: weston follows the pointer reliably after a move from the corner.
pointer_at() {
    xdotool mousemove 0 0
    sleep 0.2
    xdotool mousemove "$1" "$(($2 - 1))"
    sleep 0.2
    xdotool mousemove "$1" "$2"
    sleep 0.3
}
entries() { grep -c 'wl_pointer@[0-9]*\.enter' "$log" || true; }
# locate <surface>: sets ox oy, the surface's top left on the screen, by pointing at a grid
# until the pointer enters it (its windows are far larger than the grid's step).
locate() {
    local x y n hit
    for y in 120 300 480 660; do
        for x in 100 300 500 700 900; do
            n=$(($(entries) + 1))
            pointer_at "$x" "$y"
            hit=$(python3 "$here/wayland_log.py" enter "$log" "$n" | awk -v s="$1" '$1 == s' | tail -n1)
            if [ -n "$hit" ]; then
                read -r _ lx ly <<<"$hit"
                ox=$((x - lx))
                oy=$((y - ly))
                return 0
            fi
        done
    done
    fail "surface $1 not found on the screen"
}
# title_button <surface> <width> <offset from the right>: a click on Qt's title bar button.
title_button() {
    locate "$1"
    pointer_at $((ox + $2 - $3)) $((oy + 15))
    xdotool click 1
}
shot() { [ -z "$shots" ] || import -window root "$shots/$1"; }
width() { echo $((${1%,*} + 6)); } # the decoration's border is 3 px either side

sleep 2 # the first paint, and weston fading out the window of the X11 run
shot wayland-start.png
# Maximise (40 px from the right edge): the program lives on and the window is fixed again.
title_button "$surface" "$(width "$min")" 40
wait_for 60 "the maximise request" grep -q "xdg_toplevel@$top.set_maximized" "$log"
wait_for 60 "the window made normal again" grep -q "xdg_toplevel@$top.unset_maximized" "$log"
fixed_again() { read -r _ _ _ _ a b _ < <(top_line Wortava) && [ "$a" = "$b" ] && [ "$a" = "433,355" ]; }
wait_for 60 "the fixed size again" fixed_again
sleep 1
alive
ok "maximise on the start screen: program alive, back to 433x355"

# Minimise (63 px from the right): Wayland never reports it, the window is shown anew.
title_button "$surface" "$(width "$min")" 63
wait_for 60 "the minimise request" grep -q "xdg_toplevel@$top.set_minimized" "$log"
# (object ids are reused: look for a new toplevel after the request, not for a new id)
new_start() {
    awk -v m="xdg_toplevel@$top.set_minimized" 'index($0, m) { seen = 1 } seen && /get_toplevel/ { found = 1 }
        END { exit !found }' "$log" && has_top Wortava
}
wait_for 60 "the start screen shown anew" new_start
alive
read -r top surface title appid min max parent nmax nmin < <(top_line Wortava)
ok "minimise on the start screen: shown anew as toplevel $top"

# On to a quiz with the keyboard, as a pupil would after the click on "Start".
locate "$surface"
pointer_at $((ox + 3 + 212)) $((oy + 30 + 196))
xdotool click 1
wait_for 60 "the menu" has_top Menuauswahl
sleep 1
xdotool type --delay 60 "Tasta Tur"
xdotool key --delay 200 Return Escape
sleep 0.5
xdotool key --delay 200 Tab space
wait_for 60 "the spelling quiz" has_top Rechtschreibung_Frage_1
sleep 1
shot wayland-quiz.png
read -r qtop _ _ _ qmin qmax _ < <(top_line Rechtschreibung_Frage_1)
[ "$qmin" = "$qmax" ] || fail "quiz: min $qmin, max $qmax (fixed expected)"
ok "spelling quiz: fixed at $qmin"
xdotool key --delay 200 Tab Tab space
# The verdict box: fixed, and its parent is the quiz.
box_line() { toplevels "$log" | awk -v q="$qtop" '$3 == "Wortava" && $7 == "xdg_toplevel@" q' | tail -n1; }
has_box() { [ -n "$(box_line)" ]; }
wait_for 60 "the verdict box with the quiz as its parent" has_box
read -r btop bsurface _ _ bmin bmax bparent _ < <(box_line)
[ "$bmin" = "$bmax" ] || fail "message box: min $bmin, max $bmax (fixed expected)"
sleep 1
shot wayland-box.png
title_button "$bsurface" "$(width "$bmin")" 40
wait_for 60 "the box's maximise request" grep -q "xdg_toplevel@$btop.set_maximized" "$log"
wait_for 60 "the box made normal again" grep -q "xdg_toplevel@$btop.unset_maximized" "$log"
sleep 1
alive
ok "verdict box: fixed at $bmin, parent $bparent (the quiz), maximise survived"

# Minimise on the box: shown anew, still the open question; Return answers it and the quiz goes on.
title_button "$bsurface" "$(width "$bmin")" 63
wait_for 60 "the box's minimise request" grep -q "xdg_toplevel@$btop.set_minimized" "$log"
new_box() {
    awk -v m="xdg_toplevel@$btop.set_minimized" 'index($0, m) { seen = 1 } seen && /get_toplevel/ { found = 1 }
        END { exit !found }' "$log" && has_box
}
wait_for 60 "the box shown anew" new_box
sleep 1
alive
xdotool key Return
wait_for 60 "the second question" has_top Rechtschreibung_Frage_2
alive
ok "minimise on the box: shown anew, answered, on to question 2"
