#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# A whole spelling round played with the keyboard alone, as the classic controls allow: Tab to an
# answer, Space to press it, Return on the verdict box, Escape for "Nein"; the results file is
# written. Return on "Start", which holds the focus, opens the menu. Enter and Escape in the
# menu's name box press nothing.
# Usage: keyboard_session.sh <wortava executable> <bilder folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11.sh
source "$here/x11.sh"
[ $# -eq 2 ] || fail "usage: $0 <wortava executable> <bilder folder>"
e2e_program_folder keys "$1" "$2" Xvfb openbox xdotool xwininfo xprop sqlite3 iconv
ok() { echo "ok   $*"; }
x11_start "$tmp"
x11_spawn "$tmp/wortava.log" env -C "$tmp/work" XDG_CONFIG_HOME="$tmp/config" XDG_CONFIG_DIRS="$tmp/xdg" \
    XDG_RUNTIME_DIR="$tmp/runtime" "$tmp/prog/wortava"

start=$(wait_window '^Wortava$' 20)
key "$start" Return # on "Start"
menu=$(wait_window '^Menuauswahl$')

# The name box has the focus; Enter and Escape there press no button.
type_text "$menu" "Tasta Tur"
key "$menu" Return Escape
sleep 0.5
window_present 'Frage|Eingabe fehlt' && fail "Enter or Escape in the name box pressed a button"
window_present '^Menuauswahl$' || fail "Enter or Escape closed the menu"
ok "Enter and Escape in the menu press nothing"

key "$menu" Tab space # to "Rechtschreibung" (the hidden password box is skipped)
quiz=$(wait_window '^Rechtschreibung Frage 1$')
key "$quiz" Tab Tab # from "zurück zum Menu" over the question box to the left answer
for ((k = 1; k <= 19; k++)); do
    key "$quiz" space
    box=$(wait_window '^Wortava$')
    key "$box" Return
    wait_gone "$box"
done
box=$(wait_window '^Wortava$') # "Der Test ist beendet. Willst du noch einmal?"
key "$box" Escape # Nein
wait_gone "$box"
wait_window '^Menuauswahl$' >/dev/null
ok "19 answers with Space, every verdict closed with Return, Nein with Escape"

file="$tmp/prog/auswertung/Tasta Tur_rechtschreibung.txt"
[ -f "$file" ] || fail "no results file"
iconv -f WINDOWS-1252 -t UTF-8 "$file" | tr -d '\r' >"$tmp/results.txt"
[ "$(wc -l <"$tmp/results.txt")" -eq 21 ] || fail "results file has $(wc -l <"$tmp/results.txt") lines, expected 21"
q="$(sqlite3 "$tmp/work/db1.mdb" "SELECT Frage FROM rechtschreibung WHERE ID = 1") - Hund"
for ((k = 1; k <= 19; k++)); do
    line=$(sed -n "$((k + 2))p" "$tmp/results.txt")
    [ "$line" = "$q - Hund -  RICHTIG  - Frage $k" ] || [ "$line" = "$q - Hunnnt mit Tee-Ha -  FALSCH  - Frage$k" ] ||
        fail "answer line $k: '$line'"
done
ok "the results file holds the round's 19 answers"
