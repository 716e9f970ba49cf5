#!/usr/bin/env bash
# Installs the Debian package on this machine and checks it as a school would use it: the
# program under Xvfb reaches the menu, a tool runs from the PATH, a pupil's quiz round lands in
# /var/lib/wortava, an upgrade over itself keeps the data, remove keeps it, purge leaves no file.
# This changes the machine (packages, a group, a user for the pupil), so it runs only when asked:
#   tests/package/install_test.sh --install-on-this-machine PACKAGE.deb
# .ci/run does so on the CI machine; ./test never does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/x11.sh
source "$here/../e2e/x11.sh"

if [ "${1:-}" != --install-on-this-machine ] || [ $# -ne 2 ]; then
    echo "usage: $0 --install-on-this-machine PACKAGE.deb  (installs and purges the package)" >&2
    exit 2
fi
deb=$(realpath "$2")
[ "$(id -u)" -eq 0 ] || fail "installing a package needs root"
[ -f "$deb" ] || fail "no package at $deb"
dpkg-query -W -f='${Status}' wortava 2>/dev/null | grep -q "installed" &&
    fail "wortava is installed already; this test installs and purges it, so it leaves a machine with one alone"

pupil_user=wortava-ci-schueler
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wortava-package.XXXXXX")
chmod 755 "$tmp"
on_exit() {
    local rc=$?
    x11_cleanup
    userdel "$pupil_user" 2>/dev/null || true
    if [ "$rc" -eq 0 ]; then
        rm -rf "$tmp"
    else
        echo "program log:" >&2
        cat "$tmp/wortava.log" >&2 2>/dev/null || true
        echo "left for inspection: $tmp" >&2
    fi
}
trap on_exit EXIT
ok() { echo "ok   $*"; }

apt() {
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq --no-install-recommends "$@" \
        >>"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "apt-get $*"; }
}

# Every file of the machine but what changes by itself or belongs to the package system.
file_list() {
    find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /var/tmp \
        -o -path /var/log -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg \
        -o -path /var/lib/systemd -o -path /root -o -path /home -o -path /work -o -path "$tmp" \) -prune \
        -o -print 2>/dev/null | LC_ALL=C sort
}

# The dependencies come first, with one install and purge, so the file lists compare Wortava alone.
apt install "$deb"
apt purge wortava
file_list >"$tmp/before.txt"

apt install "$deb"
ok "apt-get install $(basename "$deb")"
data=/var/lib/wortava
[ "$(stat -c '%a %U %G' "$data/auswertung")" = "3775 root wortava" ] ||
    fail "results folder: $(stat -c '%a %U %G' "$data/auswertung"), expected 3775 root wortava"
[ "$(stat -c '%a %U %G' "$data/db1.mdb")" = "664 root wortava" ] ||
    fail "db1.mdb: $(stat -c '%a %U %G' "$data/db1.mdb"), expected 664 root wortava"
[ "$(stat -c '%a %U %G' "$data/Sicherungen")" = "2775 root wortava" ] ||
    fail "backup folder: $(stat -c '%a %U %G' "$data/Sicherungen"), expected 2775 root wortava"
[ "$(readlink /usr/lib/wortava/auswertung)" = "$data/auswertung" ] || fail "the program folder's auswertung link"
ok "data in $data: db1.mdb 664, auswertung 3775 and Sicherungen 2775, group wortava"

# A tool from the PATH, on the installed questions.
(cd "$tmp" && wortava-fragen --db "$data/db1.mdb" export grammatik grammatik.csv) || fail "wortava-fragen from the PATH"
[ "$(wc -l <"$tmp/grammatik.csv")" -gt 1 ] || fail "wortava-fragen exported no questions"
[ "$(command -v wortava-fragen)" = /usr/bin/wortava-fragen ] || fail "wortava-fragen is not /usr/bin's"
ok "wortava-fragen runs from the PATH and exports $(($(wc -l <"$tmp/grammatik.csv") - 1)) questions"
man -w wortava-auswertung >/dev/null || fail "no man page for wortava-auswertung"

# A pupil of the group plays one grammar round with the installed program.
useradd --system --no-create-home --shell /usr/sbin/nologin -G wortava "$pupil_user"
mkdir -p "$tmp/home" "$tmp/runtime"
chown "$pupil_user" "$tmp/home" "$tmp/runtime"
chmod 700 "$tmp/runtime"
x11_start "$tmp"
x11_spawn "$tmp/wortava.log" runuser -u "$pupil_user" -- env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
    HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/runtime" wortava
start=$(wait_window '^Wortava$' 30)
click "$start" 212 196 # "Start"
menu=$(wait_window '^Menuauswahl$')
ok "the installed program starts and reaches the menu"
name="Paket Test"
click "$menu" 328 193 # txtname
type_text "$menu" "$name"
click "$menu" 328 352 # Grammatik
quiz=$(wait_window '^Grammatik Frage 1$')
for ((k = 1; k <= 19; k++)); do
    click "$quiz" 132 184 # the left answer
    box=$(wait_window '^Wortava$')
    key "$box" Return
    wait_gone "$box"
done
box=$(wait_window '^Wortava$') # "Der Test ist beendet. Willst du noch einmal?"
key "$box" Escape
wait_window '^Menuauswahl$' >/dev/null
x11_cleanup
results=$data/auswertung/${name}_Grammatik.txt
[ -f "$results" ] || fail "no results file $results"
[ "$(grep -c $'\r$' "$results")" -eq 21 ] || fail "$results: $(wc -l <"$results") lines, expected header, blank line, 19 answers"
[ "$(stat -c '%U %G' "$results")" = "$pupil_user wortava" ] || fail "results file owned by $(stat -c '%U %G' "$results")"
[ "$(grep -c "	${name}_Grammatik.txt	0	" "${results%.txt}.log")" -eq 1 ] || fail "no journal line for the round in ${results%.txt}.log"
ok "a pupil's grammar round lands in $results, dated in its journal"

# A teacher's change to the questions and the results survive an upgrade and a remove.
sqlite3 "$data/db1.mdb" "INSERT INTO grammatik (Frage) VALUES ('Bleibt diese Frage?')"
fingerprint() { (cd "$data" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
fingerprint >"$tmp/data-before.txt"
apt install --reinstall "$deb"
fingerprint | cmp -s - "$tmp/data-before.txt" || fail "the upgrade over itself changed the data"
ok "an upgrade over itself keeps the questions and the results"
apt remove wortava
[ ! -e /usr/lib/wortava/wortava ] || fail "remove left the program"
fingerprint | cmp -s - "$tmp/data-before.txt" || fail "remove changed the data"
ok "apt-get remove keeps $data"
apt purge wortava
[ ! -e "$data" ] || fail "purge left $data"
userdel "$pupil_user"
file_list >"$tmp/after.txt"
if ! diff -u "$tmp/before.txt" "$tmp/after.txt" >"$tmp/files.diff"; then
    cat "$tmp/files.diff" >&2
    fail "the file list after purge differs from the one before install"
fi
ok "purge leaves the file list as it was before ($(wc -l <"$tmp/before.txt") paths compared)"
