#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The real program under a private X server, played through as a pupil and then a teacher would,
# with synthetic pointer and keyboard input only: start screen, the refused empty name, the three
# quizzes with a replay, the results files byte for byte, the editor with its changes checked in
# the database, and closing a window to end the program. On the way: what the window manager
# offers in each title bar, long questions shown from their beginning, and the editor's tab stops.
# Usage: e2e_session.sh <wortava executable> <bilder folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11.sh
source "$here/x11.sh"

[ $# -eq 2 ] || fail "usage: $0 <wortava executable> <bilder folder>"
exe=$1
pictures=$2
for tool in Xvfb openbox xdotool xwininfo xprop import convert compare sqlite3 iconv cmp; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps --test installs it)"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/wortava-e2e.XXXXXX")
on_exit() {
    local rc=$?
    x11_cleanup
    if [ "$rc" -eq 0 ]; then
        rm -rf "$tmp"
    else
        echo "program log:" >&2
        cat "$tmp/wortava.log" >&2 2>/dev/null || true
        echo "left for inspection: $tmp" >&2
    fi
}
trap on_exit EXIT
started=$(now_ms)
ok() { echo "ok   $*  ($((($(now_ms) - started) / 1000)) s)"; }

# A program folder of our own, with a question database whose every answer is known.
prog=$tmp/prog
work=$tmp/work
db=$work/db1.mdb
mkdir -p "$prog/auswertung" "$work" "$tmp/config" "$tmp/xdg" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cp "$exe" "$prog/wortava"
cp -r "$pictures" "$prog/bilder"
sqlite3 "$db" <"$here/questions.sql"

x11_start "$tmp"
x11_spawn "$tmp/wortava.log" env -C "$work" XDG_CONFIG_HOME="$tmp/config" XDG_CONFIG_DIRS="$tmp/xdg" \
    XDG_RUNTIME_DIR="$tmp/runtime" "$prog/wortava"
app=$SPAWNED
app_running() { kill -0 "$app" 2>/dev/null; }

# Client sizes are twips at 15 to the pixel.
check_size() {
    local id=$1 tw=$2 th=$3 what=$4 x y w h
    read -r x y w h < <(client_geometry "$id")
    [ "$w" -eq $((tw / 15)) ] && [ "$h" -eq $((th / 15)) ] ||
        fail "$what: client area ${w}x${h} px, expected $((tw / 15))x$((th / 15)) (${tw}x${th} twips)"
    ok "$what: client area ${w}x${h} px = ${tw}x${th} twips"
}

check_centred() {
    local id=$1 what=$2 x y w h
    read -r x y w h < <(client_geometry "$id")
    local dx=$((x + w / 2 - 640)) dy=$((y + h / 2 - 512))
    ((${dx#-} <= 12 && ${dy#-} <= 12)) || fail "$what is not centred: client at $x,$y size ${w}x${h}"
    ok "$what is centred on the screen"
}

# crop <window> <x> <y> <w> <h> <file>: a client-area rectangle as the window draws it now.
crop() {
    import -window "$1" "$tmp/crop-source.png"
    convert "$tmp/crop-source.png" -crop "${4}x${5}+${2}+${3}" +repage "$6"
}
same_image() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# shows_beginning <window> <x> <y> <w> <h> <what>: the text box at that place shows its text from
# the first character. Home in the box would scroll a text shown from elsewhere, so the inside of
# the box must look the same before and after it; Tab then takes the caret out again.
shows_beginning() {
    local id=$1 x=$2 y=$3 w=$4 h=$5 what=$6
    xdotool mousemove 0 0
    sleep 0.2
    crop "$id" $((x + 3)) $((y + 3)) $((w - 6)) $((h - 6)) "$tmp/box-before.png"
    click "$id" $((x + w / 2)) $((y + h / 2))
    key "$id" Home Tab
    xdotool mousemove 0 0
    sleep 0.2
    crop "$id" $((x + 3)) $((y + 3)) $((w - 6)) $((h - 6)) "$tmp/box-after.png"
    same_image "$tmp/box-before.png" "$tmp/box-after.png" ||
        fail "$what: the box does not show the beginning of its text (see $tmp/box-before.png)"
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }

# only_close <window> <what> <movable 0/1>: the window's own hints ask for no minimise and no
# maximise box (Motif functions 0x08, 0x10; decorations 0x20, 0x40), the window manager offers no
# maximising (nor moving, for a window that stays in place), and a minimise that the window
# manager does anyway is undone at once, without moving the window.
only_close() {
    local id=$1 what=$2 movable=$3 hints actions before spy
    read -r _ _ hints < <(xprop -id "$id" _MOTIF_WM_HINTS | tr -d ',')
    read -r -a hints <<<"$hints"
    (((hints[0] & 1) && (hints[1] & 0x18) == 0 && (hints[0] & 2) && (hints[2] & 0x60) == 0)) ||
        fail "$what: _MOTIF_WM_HINTS ${hints[*]} leave a minimise or maximise box"
    actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
    [[ "$actions" == *_NET_WM_ACTION_CLOSE* ]] || fail "$what: no close box ($actions)"
    [[ "$actions" == *_NET_WM_ACTION_MAXIMIZE* ]] && fail "$what: the window manager offers to maximise it"
    ((movable)) || [[ "$actions" != *_NET_WM_ACTION_MOVE* ]] || fail "$what: it can be moved ($actions)"
    before=$(client_geometry "$id")
    spy=$tmp/wm-state-$id
    x11_spawn "$spy" timeout 10 xprop -id "$id" -spy WM_STATE
    wait_for 5 "the watch on $what" grep -q 'window state' "$spy"
    # The minimise box of the title bar, as a pupil would press it; openbox now and then lets a
    # request that comes right after a window appeared pass, so it is pressed up to three times.
    local n x y w h
    read -r x y w h <<<"$before"
    for ((n = 0; n < 3; n++)); do
        xdotool mousemove "$((x + w - 45))" "$((y - 11))" click 1 mousemove 0 0
        local end=$(($(now_ms) + 2000))
        until grep -q 'Iconic' "$spy" || (($(now_ms) > end)); do sleep 0.05; done
        grep -q 'Iconic' "$spy" && break
    done
    grep -q 'Iconic' "$spy" || fail "$what: the window manager did not minimise it"
    wait_for 5 "$what to come back after a minimise" viewable "$id"
    wait_for 5 "$what to settle" geometry_settled "$id"
    [ "$(client_geometry "$id")" = "$before" ] ||
        fail "$what came back at $(client_geometry "$id"), not at $before"
    ok "$what: only the close box is offered, maximising is not, a minimise is undone in place"
}

title_is() { [ "$(xdotool getwindowname "$1")" = "$2" ]; }
check_title() { title_is "$1" "$2" || fail "window title '$(xdotool getwindowname "$1")', expected '$2'"; }

# --- Start screen -----------------------------------------------------------------------------
start=$(wait_window '^Wortava$' 20)
check_size "$start" 6495 5325 "start screen"
check_centred "$start" "start screen"
only_close "$start" "start screen" 0
# "Start" blinks between silver and black: the darkest pixel of the label takes both values.
seen=""
for ((n = 0; n < 12; n++)); do
    import -window "$start" "$tmp/start.png"
    seen+=" $(convert "$tmp/start.png" -colorspace Gray -crop 41x25+192+184 +repage \
        -format '%[fx:minima < 0.3 ? 1 : 0]' info:)"
    sleep 0.07
done
[[ "$seen" == *0* && "$seen" == *1* ]] || fail "the Start label does not blink (black seen:$seen)"
ok "the Start label blinks"
click "$start" 212 196 # the "Start" label
wait_gone "$start"
menu=$(wait_window '^Menuauswahl$')
check_size "$menu" 10035 8025 "menu"

# --- An empty name is refused -----------------------------------------------------------------
click "$menu" 328 304 # Rechtschreibung
box=$(wait_window '^Eingabe fehlt\.$')
only_close "$box" "the box 'Eingabe fehlt.'" 1
viewable "$menu" || fail "the menu is hidden after the box came back"
key "$box" Return
wait_gone "$box"
window_present 'Frage' && fail "a quiz opened with an empty name"
window_present '^Menuauswahl$' || fail "the menu closed after the refused name"
ok "an empty name is refused with 'Eingabe fehlt.'"

pupil="Lena M"
click "$menu" 328 193 # txtname
type_text "$menu" "$pupil"

# --- Quizzes ----------------------------------------------------------------------------------
# Mean brightness of the two answer buttons' insides; the wrong answer is the longer text, so
# the darker button holds it.
button_means() {
    import -window "$1" "$tmp/shot.png"
    convert "$tmp/shot.png" -colorspace Gray \( -clone 0 -crop 125x21+70+174 +repage \) \
        \( -clone 0 -crop 125x21+278+174 +repage \) -delete 0 -format '%[fx:mean] ' info:
}

# Which button (0 left, 1 right) shows the right answer, read once the buttons stop changing.
right_button() {
    local id=$1 a b n
    xdotool mousemove 0 0 # no hover highlight on either button
    a=$(button_means "$id")
    for ((n = 0; n < 40; n++)); do
        sleep 0.1
        b=$(button_means "$id")
        [ "$a" = "$b" ] && break
        a=$b
    done
    [ "$a" = "$b" ] || fail "the answer buttons kept changing"
    awk -v s="$a" 'BEGIN { split(s, m, " ")
        if (m[1] > m[2] + 0.003) print 0; else if (m[2] > m[1] + 0.003) print 1; else print "?" }'
}

# Widths of the judgement boxes by verdict: "Richtig!" and the longer consolation text.
declare -A box_widths=([R]="" [F]="")

# Which answers of a round are given right (R) or wrong (F).
pattern_first="RRFRFFRRRFRRFRRRFRF"
pattern_replay="FRRRFRFFRRRRFRFRRFR"

# play_round <window> <answer stem> <pattern> <question> <right> <wrong> <blank on wrong: 0/1>
# Appends the round's expected lines to $expected_lines.
play_round() {
    local id=$1 stem=$2 pattern=$3 question=$4 right=$5 wrong=$6 wrong_blank=$7
    local k side want given verdict sep box
    for ((k = 1; k <= 19; k++)); do
        # The long question shows its beginning at load and after each answer.
        ((k > 3)) || shows_beginning "$id" "${question_box[@]}" "$stem, question $k"
        side=$(right_button "$id")
        [ "$side" != "?" ] || fail "$stem: cannot tell the answer buttons apart at question $k"
        want=${pattern:k-1:1}
        if [ "$want" = R ]; then
            given=$right verdict=" RICHTIG " sep=" "
        else
            given=$wrong verdict=" FALSCH " sep=""
            [ "$wrong_blank" = 1 ] && sep=" "
            side=$((1 - side))
        fi
        click "$id" $((132 + side * 208)) 184
        box=$(wait_window '^Wortava$')
        check_title "$id" "$stem Frage $((k + 1))"
        read -r _ _ w _ < <(client_geometry "$box")
        box_widths[$want]+=" $w"
        key "$box" Return
        wait_gone "$box"
        expected_lines+=("$question - $right - $given - $verdict - Frage$sep$k")
    done
}

# play_quiz <menu button y> <load stem> <answer stem> <replay stem or -> <twips w> <twips h>
#           <question> <right> <wrong> <blank on wrong> <results file suffix>
play_quiz() {
    local y=$1 load=$2 stem=$3 replay=$4 tw=$5 th=$6 question=$7 right=$8 wrong=$9 blank=${10}
    local suffix=${11} id box
    expected_lines=("Frage: - Richtige Antwort: - gegebene Antwort:" "")
    click "$menu" 328 "$y"
    id=$(wait_window "^$load Frage 1\$")
    wait_gone "$menu"
    check_size "$id" "$tw" "$th" "$load quiz"
    # Spelling and grammar have neither a minimise nor a maximise box; tenses has both.
    [ "$load" = Zeitformen ] || only_close "$id" "$load quiz" 1
    play_round "$id" "$stem" "$pattern_first" "$question" "$right" "$wrong" "$blank"
    box=$(wait_window '^Wortava$') # "Der Test ist beendet. Willst du noch einmal?"
    if [ "$replay" != - ]; then
        key "$box" Return # Ja, the default button
        wait_gone "$box"
        wait_for 5 "the caption '$replay Frage 1'" title_is "$id" "$replay Frage 1"
        expected_lines+=("")
        play_round "$id" "$stem" "$pattern_replay" "$question" "$right" "$wrong" "$blank"
        box=$(wait_window '^Wortava$')
        ok "$load: a replay with Ja, captioned '$replay Frage 1'"
    fi
    key "$box" Escape # Nein
    wait_gone "$box"
    menu=$(wait_window '^Menuauswahl$')
    wait_gone "$id"
    ok "$load: 19 answers per round, Nein returns to the menu"
    printf '%s\r\n' "${expected_lines[@]}" | iconv -f UTF-8 -t WINDOWS-1252 >"$tmp/expected$suffix"
    cmp "$tmp/expected$suffix" "$prog/auswertung/$pupil$suffix" ||
        fail "$pupil$suffix differs from $tmp/expected$suffix"
    ok "$pupil$suffix matches byte for byte"
    click "$menu" 328 193
    type_text "$menu" "$pupil"
}

question_of() { sqlite3 "$db" "SELECT Frage FROM $1"; }
question_box=(144 96 193 35) # txtausgabe and Text1, in client pixels
play_quiz 288 Rechtschreibung Rechtschreibung Rechtschreibung 10485 8160 \
    "$(question_of rechtschreibung)" Hund "Hunnnt mit Tee-Ha" 0 _rechtschreibung.txt
play_quiz 352 Grammatik Grammatik - 10515 8190 \
    "$(question_of grammatik)" die "das (sächlich, Einzahl)" 1 _Grammatik.txt
question_box=(144 96 225 33) # txtfrage
play_quiz 416 Zeitformen Zeiten Zeitenformen 10485 8160 \
    "$(question_of zeiten)" ging "gehte (schwach gebeugt)" 0 _zeitformen.txt

# Each verdict always showed the same box, and the consolation's box is the wider one.
read -r -a right_widths <<<"${box_widths[R]}"
read -r -a wrong_widths <<<"${box_widths[F]}"
[ "$(printf '%s\n' "${right_widths[@]}" | sort -u | wc -l)" -eq 1 ] &&
    [ "$(printf '%s\n' "${wrong_widths[@]}" | sort -u | wc -l)" -eq 1 ] &&
    ((wrong_widths[0] > right_widths[0])) ||
    fail "judgement boxes: widths ${box_widths[R]} for right answers, ${box_widths[F]} for wrong ones"
ok "judgement boxes: ${#right_widths[@]} right (${right_widths[0]} px wide), ${#wrong_widths[@]} wrong (${wrong_widths[0]} px)"

# The 8-bit text, spelled out: ß and ä are single bytes, every line ends in CR LF.
results=$prog/auswertung
LC_ALL=C grep -q $'hei\xdft das Tier' "$results/${pupil}_rechtschreibung.txt" || fail "no 0xDF for ß"
LC_ALL=C grep -q $'s\xe4chlich' "$results/${pupil}_Grammatik.txt" || fail "no 0xE4 for ä"
LC_ALL=C grep -q $'\xc3' "$results"/*.txt && fail "UTF-8 in a results file"
[ "$(head -c 48 "$results/${pupil}_Grammatik.txt" | od -An -c | tr -s ' ')" = \
    "$(printf 'Frage: - Richtige Antwort: - gegebene Antwort:\r\n' | od -An -c | tr -s ' ')" ] ||
    fail "header line"
[ "$(find "$results" -type f -name '*.txt' | wc -l)" -eq 3 ] || fail "expected exactly three results files"
[ "$(find "$results" -type f | wc -l)" -eq 6 ] || fail "expected a journal beside each results file and nothing else"
# Each journal line names its file, and its blocks cover the whole file, one after the other.
for file in "$results"/*.txt; do
    journal=${file%.txt}.log
    awk -F'\t' -v name="$(basename "$file")" -v size="$(stat -c %s "$file")" '
        NF != 6 || $2 != name || $3 != end || $1 !~ /^[0-9-]+T[0-9:]+[+-][0-9][0-9]:[0-9][0-9]$/ { bad = 1 }
        { end = $3 + $4 }
        END { exit bad || end != size }' "$journal" || fail "$journal does not date every block of $file"
done
ok "results files: Windows-1252, CR LF, three files, each with its journal"

# --- Editor -----------------------------------------------------------------------------------
q() { sqlite3 "$db" "$1"; }
rows() { q "SELECT Frage, \"falsche Antwort\", \"richtige Antwort\", Schwierigkeitsgrad, Bild
            FROM grammatik ORDER BY ID"; }
rows_are() { [ "$(rows)" = "$1" ]; }
others() { q "SELECT * FROM rechtschreibung; SELECT * FROM zeiten"; }
first_row=$(rows)
others_before=$(others)

click "$menu" 328 193
key "$menu" ctrl+a BackSpace
type_text "$menu" Schulleiterin
click "$menu" 328 225 # txtkennwort, shown now
type_text "$menu" Tafelbuk
click "$menu" 328 496 # Datenbankeditor, enabled now
editor=$(wait_window '^Datenbank Editor$')
wait_gone "$menu"
check_size "$editor" 10635 8280 "editor"

# Thirteen tab stops, each option button one of them, either way round: the focus frame of
# "zurück zum Menu" (focused at opening) is back after 13 presses and not after 12.
back_is_focused() {
    xdotool mousemove 0 0
    sleep 0.15
    crop "$editor" 392 384 137 17 "$tmp/back-now.png"
    same_image "$tmp/back-focused.png" "$tmp/back-now.png"
}
# Its focus frame shows once the keyboard has moved the focus: out and back in.
key "$editor" shift+Tab Tab
xdotool mousemove 0 0
sleep 0.3
crop "$editor" 392 384 137 17 "$tmp/back-focused.png"
# The question as the editor opened with it; a box that Tab enters selects its text, which
# scrolls it to its end.
crop "$editor" 115 179 155 13 "$tmp/grammar-question.png"
for direction in Tab shift+Tab; do
    key "$editor" $(printf "$direction %.0s" {1..12})
    back_is_focused && fail "editor: \"zurück zum Menu\" has the focus again after 12 presses of $direction"
    key "$editor" "$direction"
    back_is_focused || fail "editor: \"zurück zum Menu\" lacks the focus after 13 presses of $direction"
done
ok "editor: 13 tab stops with Tab and with Shift+Tab"
# Space on a focused option button chooses its table, which shows its first record from the
# beginning: the tenth stop is optrecht, the one before it optgramm.
key "$editor" $(printf 'Tab %.0s' {1..10}) space
sleep 0.3
crop "$editor" 115 179 155 13 "$tmp/shown-question.png"
same_image "$tmp/grammar-question.png" "$tmp/shown-question.png" &&
    fail "editor: Space on the spelling table's option button changed nothing"
key "$editor" shift+Tab space
sleep 0.3
crop "$editor" 115 179 155 13 "$tmp/shown-question.png"
same_image "$tmp/grammar-question.png" "$tmp/shown-question.png" ||
    fail "editor: Space on the grammar table's option button did not show the grammar table"
ok "editor: Space on a focused option button chooses its table"

# The long question shows its beginning at opening and after a move.
shows_beginning "$editor" 112 176 161 19 "editor, at opening"
click "$editor" 348 276 # vorwärts>> on the only record stays on it
shows_beginning "$editor" 112 176 161 19 "editor, after vorwärts"

click "$editor" 204 244 # Neuer Datensatz
for field in "80 ball" "192 Was rollt?" "332 Bal" "444 Ball" "544 leicht"; do
    click "$editor" "${field%% *}" 185
    type_text "$editor" "${field#* }"
done
click "$editor" 348 276 # vorwärts>> stores the new record
added="$first_row
Was rollt?|Bal|Ball|leicht|ball"
wait_for 10 "the new record in the database" rows_are "$added"
ok "editor: a record added"

click "$editor" 192 185 # txtfrage of the new record, still shown
key "$editor" ctrl+a
type_text "$editor" "Was rollt weit?"
click "$editor" 204 276 # <<zurück stores the change
edited="$first_row
Was rollt weit?|Bal|Ball|leicht|ball"
wait_for 10 "the edited record in the database" rows_are "$edited"
ok "editor: a record edited"

click "$editor" 348 276 # vorwärts>> to the edited record
click "$editor" 348 244 # Datensatz löschen
box=$(wait_window '^L.+schen\?$')
key "$box" Escape # Abbrechen
wait_gone "$box"
sleep 0.3
rows_are "$edited" || fail "Abbrechen changed the table"
click "$editor" 348 244
box=$(wait_window '^L.+schen\?$')
key "$box" Return # OK
wait_gone "$box"
wait_for 10 "the deletion in the database" rows_are "$first_row"
[ "$(others)" = "$others_before" ] || fail "the editor changed another table"
ok "editor: Abbrechen keeps the record, OK deletes it"
# Three changes today: one checked copy of the state before the first.
backups=$(find "$work/Sicherungen" -type f)
[ "$(echo "$backups" | wc -l)" -eq 1 ] && [ "$(basename "$backups")" = "db1-$(date +%F).mdb" ] ||
    fail "expected one backup of today in $work/Sicherungen, found: $backups"
[ "$(sqlite3 "$backups" "SELECT Frage, \"falsche Antwort\", \"richtige Antwort\", Schwierigkeitsgrad, Bild FROM grammatik ORDER BY ID")" = "$first_row" ] ||
    fail "the backup is not the state before the first change"
ok "editor: the first change of the day made one backup"

click "$editor" 460 392 # zurück zum Menu
menu=$(wait_window '^Menuauswahl$')
wait_gone "$editor"
ok "editor: back to the menu"

# --- Closing a window ends the program -------------------------------------------------------
read -r x y w h < <(client_geometry "$menu")
click "$menu" $((w - 10)) -11 # the close box in the window manager's title bar
wait_for 10 "the program to end after its window closed" test ! -e "/proc/$app"
set +e
wait "$app"
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "the program exited with status $rc"
ok "closing the menu ends the program (status 0)"
echo "passed in $((($(now_ms) - started) / 1000)) s"
