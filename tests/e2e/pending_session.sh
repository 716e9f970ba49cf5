#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The real program with a results folder that is missing: a grammar round cannot be stored, the pupil
# is told it is kept, answers "Nein", and the round waits in the pupil's data folder. With the folder
# back, the next round stores both, in order, each with its journal line. Then a round kept when the
# window is closed and the program ends.
# Usage: pending_session.sh <wortava executable> <bilder folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11.sh
source "$here/x11.sh"

[ $# -eq 2 ] || fail "usage: $0 <wortava executable> <bilder folder>"
exe=$1
pictures=$2
for tool in Xvfb openbox xdotool xwininfo xprop import sqlite3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps --test installs it)"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/wortava-pending.XXXXXX")
on_exit() {
    local rc=$?
    x11_cleanup
    if [ "$rc" -eq 0 ]; then
        rm -rf "$tmp"
    else
        cat "$tmp/wortava.log" >&2 2>/dev/null || true
        echo "left for inspection: $tmp" >&2
    fi
}
trap on_exit EXIT
started=$(now_ms)
ok() { echo "ok   $*  ($((($(now_ms) - started) / 1000)) s)"; }

prog=$tmp/prog
work=$tmp/work
data=$tmp/data
mkdir -p "$prog" "$work" "$tmp/config" "$tmp/xdg" "$tmp/runtime" "$data"
chmod 700 "$tmp/runtime"
cp "$exe" "$prog/wortava"
cp -r "$pictures" "$prog/bilder"
sqlite3 "$work/db1.mdb" <"$here/questions.sql"
results=$prog/auswertung/Lena_Grammatik.txt
kept=$data/Wortava/ausstehend

x11_start "$tmp"
launch() {
    x11_spawn "$tmp/wortava.log" env -C "$work" XDG_CONFIG_HOME="$tmp/config" XDG_CONFIG_DIRS="$tmp/xdg" \
        XDG_RUNTIME_DIR="$tmp/runtime" XDG_DATA_HOME="$data" "$prog/wortava"
    app=$SPAWNED
    local start
    start=$(wait_window '^Wortava$' 20)
    click "$start" 212 196
    menu=$(wait_window '^Menuauswahl$')
}

# Opens the grammar quiz as Lena and answers 19 questions; $quiz and $box (the box after the last
# verdict) are set.
play_grammar() {
    click "$menu" 328 193
    key "$menu" ctrl+a BackSpace
    type_text "$menu" Lena
    click "$menu" 328 352
    quiz=$(wait_window '^Grammatik Frage 1$')
    local k
    for ((k = 1; k <= 19; k++)); do
        click "$quiz" 132 184
        box=$(wait_window '^Wortava$')
        key "$box" Return
        wait_gone "$box"
    done
    box=$(wait_window '^Wortava$')
}

launch
play_grammar
import -window root "$tmp/not-saved.png"
key "$box" Return # the failure box
wait_gone "$box"
box=$(wait_window '^Wortava$') # "Willst du noch einmal?"
key "$box" Escape              # Nein
menu=$(wait_window '^Menuauswahl$')
wait_for 5 "the kept round" sh -c "ls '$kept'/Lena_Grammatik.txt~*.ausstehend"
[ "$(stat -c %a "$kept"/Lena_Grammatik.txt~*.ausstehend)" = 600 ] || fail "the kept round is not 0600"
[ ! -e "$results" ] || fail "a results file appeared in a missing folder"
ok "a round that could not be stored is kept in the pupil's data folder after Nein"

mkdir "$prog/auswertung"
play_grammar
key "$box" Escape # Nein
menu=$(wait_window '^Menuauswahl$')
[ "$(grep -c 'Frage: - Richtige' "$results")" = 2 ] || fail "expected two rounds in $results"
[ "$(grep -c ' - Frage' "$results")" = 38 ] || fail "expected 38 answer lines in $results"
[ "$(wc -l <"${results%.txt}.log")" = 2 ] || fail "expected a journal line per round"
[ -z "$(ls -A "$kept")" ] || fail "the kept round was not removed"
ok "with the folder back, the next round stores the kept one first, each with its journal line"

# Failed again, played on ("Ja"), and the window closed: the program ends and keeps the round.
rm -rf "$prog/auswertung"
play_grammar
key "$box" Return # the failure box
wait_gone "$box"
box=$(wait_window '^Wortava$')
key "$box" Return # Ja
wait_gone "$box"
key "$quiz" alt+F4
wait_for 10 "the program to end" sh -c "! kill -0 $app 2>/dev/null"
ls "$kept"/Lena_Grammatik.txt~*.ausstehend >/dev/null || fail "no kept round after the program ended"
ok "closing the window ends the program and keeps the round"
