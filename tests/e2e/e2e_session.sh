#!/usr/bin/env bash
# The real program under a private X server, played through as a pupil and then a teacher would,
# with synthetic pointer and keyboard input only: start screen, the refused empty name, the three
# quizzes with a replay, the results files byte for byte, the editor with its changes checked in
# the database, and closing a window to end the program.
# Usage: e2e_session.sh <wortava executable> <bilder folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11.sh
source "$here/x11.sh"

[ $# -eq 2 ] || fail "usage: $0 <wortava executable> <bilder folder>"
exe=$1
pictures=$2
for tool in Xvfb openbox xdotool xwininfo xprop import convert sqlite3 iconv cmp; do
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
ok() { echo "ok   $*"; }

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

title_is() { [ "$(xdotool getwindowname "$1")" = "$2" ]; }
check_title() { title_is "$1" "$2" || fail "window title '$(xdotool getwindowname "$1")', expected '$2'"; }

# --- Start screen -----------------------------------------------------------------------------
start=$(wait_window '^Wortava$' 20)
check_size "$start" 6495 5325 "start screen"
check_centred "$start" "start screen"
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

play_quiz 288 Rechtschreibung Rechtschreibung Rechtschreibung 10485 8160 \
    "Wie heißt das Tier auf dem Bild?" Hund "Hunnnt mit Tee-Ha" 0 _rechtschreibung.txt
play_quiz 352 Grammatik Grammatik - 10515 8190 \
    "Welcher Artikel passt? ___ Straße" die "das (sächlich, Einzahl)" 1 _Grammatik.txt
play_quiz 416 Zeitformen Zeiten Zeitenformen 10485 8160 \
    "Gestern ___ ich nach Hause." ging "gehte (schwach gebeugt)" 0 _zeitformen.txt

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
[ "$(find "$results" -type f | wc -l)" -eq 3 ] || fail "expected exactly three results files"
ok "results files: Windows-1252, CR LF, three files"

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
