# SPDX-License-Identifier: EUPL-1.2
# Shared by the end-to-end test and scripts/screenshots: a private X server with a window
# manager, bounded waits, and pointer and keyboard input at a window's client-area positions.
# Source it, then call x11_start <folder>; everything started through x11_spawn is ended on exit.

X11_PIDS=()

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Ends what we started, newest first, each with a bounded wait before SIGKILL.
x11_cleanup() {
    local i pid n
    for ((i = ${#X11_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${X11_PIDS[i]}
        kill -TERM "$pid" 2>/dev/null || continue
        for ((n = 0; n < 30; n++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    done
    X11_PIDS=()
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# wait_for <seconds> <what> <command...>: polls the command until it succeeds.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local end=$(($(now_ms) + seconds * 1000))
    until "$@" >/dev/null 2>&1; do
        (($(now_ms) < end)) || fail "timed out after ${seconds}s waiting for $what"
        sleep 0.05
    done
}

# x11_spawn <log> <command...>: starts a process in the background and remembers it.
x11_spawn() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    SPAWNED=$!
    X11_PIDS+=("$SPAWNED")
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# x11_start <folder>: Xvfb on a free display (it picks the number itself), then openbox.
# X11_SCREEN sets another screen size than 1280x1024x24.
x11_start() {
    local dir=$1
    local number="$dir/display"
    : >"$number"
    Xvfb -displayfd 9 -screen 0 "${X11_SCREEN:-1280x1024x24}" -dpi 96 -nolisten tcp -noreset 9>"$number" \
        >"$dir/xvfb.log" 2>&1 &
    X11_PIDS+=("$!")
    wait_for 15 "the X server" grep -q '[0-9]' "$number"
    export DISPLAY=":$(head -n1 "$number")"
    x11_spawn "$dir/openbox.log" openbox --sm-disable
    wait_for 15 "the window manager" wm_running
}

# The id of the one visible window whose title matches the regular expression.
window_id() {
    local ids
    ids=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) || return 1
    [ "$(wc -l <<<"$ids")" -eq 1 ] || return 1
    echo "$ids"
}

window_present() { window_id "$1" >/dev/null; }
window_gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }

# Client-area geometry "x y width height" (the window manager's frame not included).
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print x, y, w, h}'
}

geometry_settled() {
    local a b
    a=$(client_geometry "$1") || return 1
    sleep 0.1
    b=$(client_geometry "$1") || return 1
    [ "$a" = "$b" ]
}

# wait_window <regex> [seconds]: prints the id once the window is mapped and the window
# manager has stopped moving it.
wait_window() {
    local regex=$1 seconds=${2:-15} id
    wait_for "$seconds" "a window titled /$regex/" window_present "$regex"
    id=$(window_id "$regex")
    wait_for 5 "window /$regex/ to settle" geometry_settled "$id"
    echo "$id"
}

wait_gone() { wait_for "${2:-10}" "window $1 to close" window_gone "$1"; }

# click <window> <x> <y>: a left click at a client-area position (pixels).
click() {
    local x y w h
    read -r x y w h < <(client_geometry "$1")
    xdotool mousemove "$((x + $2))" "$((y + $3))" click 1
}

focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# Keyboard input goes to the focused window; make sure it is this one first.
focus() {
    focused "$1" && return 0
    xdotool windowactivate "$1" 2>/dev/null || xdotool windowfocus "$1"
    wait_for 5 "the keyboard focus on window $1" focused "$1"
}

key() {
    focus "$1"
    shift
    xdotool key --delay 30 "$@"
}

type_text() {
    focus "$1"
    xdotool type --delay 25 -- "$2"
}

# e2e_program_folder <name> <wortava executable> <bilder folder> <tool…>: checks the tools, then lays out
# $tmp with a program folder of our own (prog/ with bilder/ and auswertung/, work/db1.mdb from
# questions.sql, private config and runtime folders). On exit everything started is ended; $tmp is
# removed after success and kept, with the program's logs printed, after a failure.
e2e_program_folder() {
    local name=$1 exe=$2 pictures=$3 tool
    shift 3
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps --test installs it)"
    done
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/wortava-$name.XXXXXX")
    trap e2e_on_exit EXIT
    mkdir -p "$tmp/prog/auswertung" "$tmp/work" "$tmp/config" "$tmp/xdg" "$tmp/runtime"
    chmod 700 "$tmp/runtime"
    cp "$exe" "$tmp/prog/wortava"
    cp -r "$pictures" "$tmp/prog/bilder"
    sqlite3 "$tmp/work/db1.mdb" <"$(dirname "${BASH_SOURCE[0]}")/questions.sql"
}

e2e_on_exit() {
    local rc=$?
    x11_cleanup
    if [ "$rc" -eq 0 ]; then
        rm -rf "$tmp"
    else
        cat "$tmp"/wortava*.log >&2 2>/dev/null || true
        echo "left for inspection: $tmp" >&2
    fi
}
