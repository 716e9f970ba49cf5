#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The Orca screen reader against the real program, under a private X server, session bus and
# accessibility bus. Speech goes nowhere (no sound card needed): Orca's debug log records every
# line it would say ("SPEECH OUTPUT: '…'"), and the checks read that log. Keys only: Return on
# "Start", Tab and Space to an answer, Return on the verdict box.
# Usage: orca_session.sh <wortava executable> <bilder folder>
# ORCA_TIMEOUT (seconds, default 60) bounds each wait for a spoken line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11.sh
source "$here/x11.sh"
[ $# -eq 2 ] || fail "usage: $0 <wortava executable> <bilder folder>"
[ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi2-core is missing (scripts/install-deps --test installs it)"
e2e_program_folder orca "$1" "$2" Xvfb openbox xdotool xwininfo xprop sqlite3 dbus-daemon orca script
wait_s=${ORCA_TIMEOUT:-60}
ok() { echo "ok   $*"; }

# Everything private: settings, runtime folder, session bus; as root or as an ordinary user alike.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_CONFIG_DIRS=$tmp/xdg XDG_RUNTIME_DIR=$tmp/runtime
export XDG_DATA_HOME=$tmp/home/share XDG_CACHE_HOME=$tmp/home/cache
mkdir -p "$HOME"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0 GTK_A11Y=atspi
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
x11_start "$tmp"
x11_spawn "$tmp/dbus.log" dbus-daemon --session --nofork --nopidfile --print-address=1
wait_for 15 "the session bus" grep -q '^unix:' "$tmp/dbus.log"
DBUS_SESSION_BUS_ADDRESS=$(grep -m1 '^unix:' "$tmp/dbus.log")
export DBUS_SESSION_BUS_ADDRESS
x11_spawn "$tmp/bus.log" /usr/libexec/at-spi-bus-launcher --launch-immediately
log=$tmp/orca-debug.log
# Orca's own words and role names in English, whatever the machine's language. Orca writes its
# log line by line only to a terminal (to a file in blocks, which would hold back what it said):
# `script` gives it one and copies what it writes to the log file as it comes.
# Orca refuses to start while any process named "orca" of the same user runs (`pgrep -u … -x
# orca`), on whatever bus, such as the screen reader of the person running this by hand, and its
# --replace would kill that one. This one has buses of its own: its pgrep finds nothing, and
# started through python3 it is not named "orca" for the other one either.
mkdir -p "$tmp/orca-bin"
printf '#!/bin/sh\nexit 1\n' >"$tmp/orca-bin/pgrep"
chmod +x "$tmp/orca-bin/pgrep"
x11_spawn "$log" script -qfec "echo \$\$ >'$tmp/orca.pid'; PATH='$tmp/orca-bin':\$PATH \
    exec env LANGUAGE=en LC_MESSAGES=C.UTF-8 /usr/bin/python3 $(command -v orca) --debug-file=/dev/tty \
    --user-prefs='$tmp/orca-prefs'" /dev/null
wait_for 15 "Orca to start" grep -q '[0-9]' "$tmp/orca.pid"
# Ended before `script`, so that it can still write its last lines.
X11_PIDS+=("$(cat "$tmp/orca.pid")")

# What Orca said, one utterance a line, its echo of typed keys left out.
spoken() {
    [ -f "$log" ] || return 0
    tr -d '\r' <"$log" | sed -n "s/^[0-9:.]* - SPEECH OUTPUT: '\(.*\)'\( voice=[a-z]*\)\? *{.*$/\1/p" | grep -v ' $' || true
}
since() { spoken | tail -n "+$(($1 + 1))"; }
# hear <text…>: waits until every text has been said since the mark, then moves the mark to the
# utterance that said the last of them.
mark=0
hear() {
    local text line last=0 end=$(($(now_ms) + wait_s * 1000))
    for text in "$@"; do
        until line=$(since "$mark" | grep -nF -- "$text" | head -n1 | cut -d: -f1) && [ -n "$line" ]; do
            (($(now_ms) < end)) ||
                fail "Orca did not say '$text' within ${wait_s}s; since the last check it said: $(since "$mark" | tr '\n' '|')"
            sleep 0.1
        done
        ((line > last)) && last=$line
    done
    mark=$((mark + last))
}
# How often a text was said in the utterances first+1 … last.
said_count() { spoken | sed -n "$(($1 + 1)),$2p" | { grep -oF -- "$3" || true; } | wc -l; }

# A second question, so that question 2 may differ from question 1 (the draw decides).
db=$tmp/work/db1.mdb
sqlite3 "$db" "INSERT INTO rechtschreibung VALUES (2, 'Was steht auf dem Tisch? Eine zweite Frage ENDE', 'Tase', 'Tasse', 'leicht', 'tasse')"

# heard_question <n>: waits until one of the table's questions has been said since the mark, then
# until both of its answers have; leaves the question in $asked.
heard_question() {
    local from=$mark q f r end=$(($(now_ms) + wait_s * 1000))
    asked=""
    until [ -n "$asked" ]; do
        while IFS=$'\t' read -r q f r; do
            if since "$from" | grep -qF -- "$q"; then
                asked=$q wrong=$f right=$r
            fi
        done < <(sqlite3 -separator $'\t' "$db" 'SELECT Frage, "falsche Antwort", "richtige Antwort" FROM rechtschreibung')
        [ -n "$asked" ] && break
        (($(now_ms) < end)) || fail "question $1: Orca said no question within ${wait_s}s: $(since "$from" | tr '\n' '|')"
        sleep 0.1
    done
    mark=$from
    hear "$asked" "$right" "$wrong"
    ok "question $1 is read with both answers: '${asked:0:30}…', '$right', '$wrong'"
}
# A word letter by letter, as the spelling screen's answers describe themselves.
spelled() {
    local word=$1 out="" i ch
    for ((i = 0; i < ${#word}; i++)); do
        ch=${word:i:1}
        [ "$ch" = " " ] && ch=Leerzeichen
        out+="${out:+, }$ch"
    done
    echo "$out"
}

hear "Screen reader on."
x11_spawn "$tmp/wortava.log" env -C "$tmp/work" "$tmp/prog/wortava"

# The start screen: "Start" has the focus and is read as a push button; Return opens the menu.
hear "Wortava frame." "Start push button."
start=$(wait_window '^Wortava$' 20)
key "$start" Return
hear "Menuauswahl frame."
wait_window '^Menuauswahl$' >/dev/null
ok "'Start' is read as a push button and opens the menu on Return"

menu=$(wait_window '^Menuauswahl$')
type_text "$menu" "Gast"
key "$menu" Tab space # to "Rechtschreibung"
hear "Rechtschreibung Frage 1 frame."
heard_question 1

quiz=$(wait_window '^Rechtschreibung Frage 1$')
key "$quiz" Tab Tab space # from "zurück zum Menu" over the question box to the left answer
hear "alert Wortava."
alert=$((mark - 1))
hear "OK push button."
box=$(wait_window '^Wortava$')
key "$box" Return
hear "Rechtschreibung Frage 2 frame."
verdicts=0
for verdict in "Richtig!" "Das war leider nicht richtig. Du schaffst das beim nächsten Mal."; do
    verdicts=$((verdicts + $(said_count "$alert" "$mark" "$verdict")))
done
[ "$verdicts" -eq 1 ] ||
    fail "the verdict was said $verdicts times: $(spoken | sed -n "$((alert + 1)),${mark}p" | tr '\n' '|')"
ok "the verdict is said once"

heard_question 2
# The pressed answer keeps the focus; its letters follow its name.
hear "push button."
focused=$(spoken | sed -n "${mark}s/ push button\.$//p")
[ "$focused" = "$right" ] || [ "$focused" = "$wrong" ] || fail "the focus is on '$focused', not on an answer"
hear "$(spelled "$focused")"
ok "the focused answer '$focused' is spelled"
# The question read is the one on the screen: Shift+Tab to the question box reads its text.
quiz=$(wait_window '^Rechtschreibung Frage 2$')
key "$quiz" shift+Tab
hear "$asked"
ok "the question read after the verdict is the one in the question box"

# Qt hands each key to the reader first and waits for its answer; a reader that did not answer
# in time delayed the keys (informational).
late=$(grep -c 'keyEventError' "$tmp/wortava.log" || true)
echo "info $late keys went unanswered by Orca in time"
