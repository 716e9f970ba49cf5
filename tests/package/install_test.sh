#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Installs the Debian package on this machine and checks it as a school would use it: the
# program under Xvfb reaches the menu, a tool runs from the PATH, a pupil's quiz round lands in
# /var/lib/wortava, the generated access password (not the default) opens the editor for a pupil's
# account, the installed docs and man pages point where they say, an upgrade over itself keeps the
# data, remove keeps it, purge keeps a pupil's results and changed questions and otherwise leaves no
# file, and purge never reaches into a share mounted at /var/lib/wortava or its results folder.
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
[ ! -e /var/lib/wortava ] ||
    fail "/var/lib/wortava exists (a school's data or an earlier run's); this test needs a machine without it"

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

# Every file of the trees a package may write, but what changes by itself or belongs to the package
# system; other top-level folders (a harness's, a mounted project) change under other processes.
file_list() {
    find /etc /opt /srv /usr /var -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /var/tmp \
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

# The access for every account: a hash in the system file, the password once in a file for root.
access=/etc/xdg/Wortava/Wortava.conf
note=/root/wortava-zugang.txt
grep -q "Zugang zum Datenbankeditor angelegt" "$tmp/apt.log" || fail "postinst did not say where the password is"
grep -q "sudo adduser NAME wortava" "$tmp/apt.log" || fail "postinst did not tell the next step for the accounts"
[ "$(stat -c '%a %U %G' "$access")" = "644 root root" ] || fail "$access: $(stat -c '%a %U %G' "$access")"
[ "$(stat -c '%a %U %G' "$note")" = "600 root root" ] || fail "$note: $(stat -c '%a %U %G' "$note")"
password=$(sed -n 's/^  Kennwort: *//p' "$note")
[[ "$password" =~ ^[a-x2-9]{4}-[a-x2-9]{4}-[a-x2-9]{4}$ ]] || fail "the generated password has an unexpected form"
grep -qF "$password" "$access" && fail "$access holds the password in the clear"
grep -q '^AccessHash=' "$access" || fail "$access holds no hash"
ok "postinst wrote $access (hash only, 0644) and the password into $note (0600)"

useradd --system --no-create-home --shell /usr/sbin/nologin -G wortava "$pupil_user"
mkdir -p "$tmp/home" "$tmp/runtime"
chown "$pupil_user" "$tmp/home" "$tmp/runtime"
chmod 700 "$tmp/runtime"
as_pupil() {
    runuser -u "$pupil_user" -- env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" \
        XDG_RUNTIME_DIR="$tmp/runtime" "$@"
}
# The access library's own check, as the menu makes it for this account.
printf 'Tafelbuk\n' | as_pupil wortava-access --check --name Schulleiterin >/dev/null &&
    fail "the documented default password opens the editor for a pupil"
printf '%s\n' "$password" | as_pupil wortava-access --check --name Schulleiterin >/dev/null ||
    fail "the generated password does not open the editor for a pupil"
[ ! -e "$tmp/home/.config/Wortava" ] || fail "a pupil's own access file was written"
ok "for a pupil's account the default password stays locked, the generated one unlocks"

# Where the installed docs and man pages point.
doc=/usr/share/doc/wortava
links=0
while IFS= read -r link; do
    target=${link%%#*}
    [ -e "$doc/$target" ] || fail "the installed README links to $target, which is not in $doc"
    links=$((links + 1))
done < <(grep -oE '\]\([^)]+\)' "$doc/README.md" | sed 's/^](//; s/)$//' | grep -vE '^(https?:|mailto:|#)')
[ "$links" -gt 5 ] || fail "only $links relative links found in the installed README"
paths=0
for page in /usr/share/man/man1/wortava*.1.gz; do
    tool=$(basename "$page" .1.gz)
    while IFS= read -r path; do
        path=${path%[.,;]}
        [ -e "$path" ] || fail "$page names $path, which does not exist"
        paths=$((paths + 1))
    done < <(zcat "$page" | sed 's/\\f[BIPR]//g; s/\\-/-/g' | grep -oE '(/usr|/etc|/var)/[A-Za-z0-9_./-]*')
    rendered=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>&1) || fail "man -l $page"
    # The option part is the --help's: every option there is here, with text under it.
    while IFS= read -r option; do
        grep -qF -- "$option" <<<"$rendered" || fail "$page lacks $option of $tool --help"
    done < <(env -u DISPLAY "$tool" --help 2>/dev/null | grep -oE '^  (-[a-z], )?--?[a-z-]+' | sed 's/^ *//')
    # A short option ("--ja") has its text on its own line's right, a longer one on the next line.
    awk '/^OPTIONEN/ {o = 1; next} /^[^ ]/ {o = 0}
         o && /^       -/ && !/^       -.*[^ ]   +[^ ]/ {h = $0; getline; if ($0 !~ /[^ ]/) {print h; exit 1}}' \
        <<<"$rendered" || fail "$page has an option heading without text"
done
env -u DISPLAY -u WAYLAND_DISPLAY wortava --help 2>/dev/null | grep -q '^Aufruf: wortava' || fail "wortava --help without a display"
ok "the README's $links relative links and the $paths paths the man pages name exist; man pages list --help's options"

# A tool from the PATH, on the installed questions.
(cd "$tmp" && wortava-fragen --db "$data/db1.mdb" export grammatik grammatik.csv) || fail "wortava-fragen from the PATH"
[ "$(wc -l <"$tmp/grammatik.csv")" -gt 1 ] || fail "wortava-fragen exported no questions"
[ "$(command -v wortava-fragen)" = /usr/bin/wortava-fragen ] || fail "wortava-fragen is not /usr/bin's"
ok "wortava-fragen runs from the PATH and exports $(($(wc -l <"$tmp/grammatik.csv") - 1)) questions"
man -w wortava-auswertung >/dev/null || fail "no man page for wortava-auswertung"

# A pupil of the group plays one grammar round with the installed program.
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
menu=$(wait_window '^Menuauswahl$')
# The generated password opens the editor in the installed program, for the pupil's account.
click "$menu" 328 193 # txtname
key "$menu" ctrl+a BackSpace
type_text "$menu" Schulleiterin
click "$menu" 328 225 # txtkennwort, shown now
type_text "$menu" "$password"
click "$menu" 328 496 # Datenbankeditor, enabled now
wait_window '^Datenbank Editor$' >/dev/null
x11_cleanup
results=$data/auswertung/${name}_Grammatik.txt
[ -f "$results" ] || fail "no results file $results"
[ "$(grep -c $'\r$' "$results")" -eq 21 ] || fail "$results: $(wc -l <"$results") lines, expected header, blank line, 19 answers"
[ "$(stat -c '%U %G' "$results")" = "$pupil_user wortava" ] || fail "results file owned by $(stat -c '%U %G' "$results")"
[ ! -e "$tmp/home/.config/Wortava" ] || fail "the program wrote a pupil's own access file beside the system one"
[ "$(grep -c "	${name}_Grammatik.txt	0	" "${results%.txt}.log")" -eq 1 ] || fail "no journal line for the round in ${results%.txt}.log"
ok "a pupil's grammar round lands in $results, dated in its journal; the generated password opens the editor"

# A teacher's change to the questions and the results survive an upgrade and a remove.
sqlite3 "$data/db1.mdb" "INSERT INTO grammatik (Frage) VALUES ('Bleibt diese Frage?')"
fingerprint() { (cd "$data" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
fingerprint >"$tmp/data-before.txt"
sha256sum "$access" "$note" >"$tmp/access-before.txt"
apt install --reinstall "$deb"
fingerprint | cmp -s - "$tmp/data-before.txt" || fail "the upgrade over itself changed the data"
sha256sum -c --quiet "$tmp/access-before.txt" || fail "the upgrade over itself changed the access"
ok "an upgrade over itself keeps the questions, the results and the access"
apt remove wortava
[ ! -e /usr/lib/wortava/wortava ] || fail "remove left the program"
fingerprint | cmp -s - "$tmp/data-before.txt" || fail "remove changed the data"
ok "apt-get remove keeps $data"

not_installed() { ! dpkg -s wortava >/dev/null 2>&1; }
purge() {
    : >"$tmp/apt.log"
    apt purge wortava "$@"
    not_installed || fail "dpkg still knows wortava after purge: $(dpkg-query -W -f='${Status}' wortava)"
    sed -n '/^wortava: /,/von Hand/p' "$tmp/apt.log" >"$tmp/purge-said.txt"
    if [ -s "$tmp/purge-said.txt" ]; then
        echo "     purge said:"
        sed 's/^/     | /' "$tmp/purge-said.txt"
    fi
}
# Purge keeps the pupil's results with their journal, the changed questions and a teacher's backup,
# byte for byte, and says so.
cp "$data/db1.mdb" "$data/Sicherungen/db1-2026-12-01.mdb"
kept_results=("$results" "${results%.txt}.log" "$data/db1.mdb" "$data/Sicherungen/db1-2026-12-01.mdb")
sha256sum "${kept_results[@]}" >"$tmp/kept.txt"
purge
sha256sum -c --quiet "$tmp/kept.txt" || fail "purge changed or removed a results file or the changed db1.mdb"
grep -qF "$data/db1.mdb" "$tmp/purge-said.txt" || fail "purge did not say it kept db1.mdb"
grep -qF "$data/auswertung/" "$tmp/purge-said.txt" || fail "purge did not say it kept the results"
grep -qF "$data/Sicherungen/" "$tmp/purge-said.txt" || fail "purge did not say it kept the backups"
userdel "$pupil_user"
file_list >"$tmp/after.txt"
# Only the kept files and their folders are new.
printf '%s\n' "$data" "$data/auswertung" "$data/Sicherungen" "${kept_results[@]}" | cat "$tmp/before.txt" - | LC_ALL=C sort >"$tmp/expected.txt"
if ! diff -u "$tmp/expected.txt" "$tmp/after.txt" >"$tmp/files.diff"; then
    cat "$tmp/files.diff" >&2
    fail "the file list after purge differs from the one before install and the kept files"
fi
ok "purge keeps the results file, its journal, the changed db1.mdb and a backup unchanged and leaves nothing else ($(wc -l <"$tmp/before.txt") paths compared)"
rm -rf "$data"

# Nothing changed: purge removes everything it put there, also the unread example questions.
apt install "$deb"
wortava-fragen --db "$data/db1.mdb" export zeiten "$tmp/zeiten.csv" >/dev/null
purge
[ ! -e "$data" ] || fail "purge left $data although nothing was changed: $(find "$data")"
[ ! -s "$tmp/purge-said.txt" ] || fail "purge said it kept something: $(cat "$tmp/purge-said.txt")"
file_list | diff -u "$tmp/before.txt" - >"$tmp/files.diff" || {
    cat "$tmp/files.diff" >&2
    fail "the file list after an unchanged install and purge differs from the one before"
}
ok "after an install nobody changed, purge leaves the file list as it was before"

# A share mounted at the results folder or at the whole folder: purge never reaches into it.
mount_probe=$tmp/mount-probe
mkdir -p "$mount_probe"
if ! mount -t tmpfs -o size=1m wortava-test "$mount_probe" 2>"$tmp/mount.err"; then
    echo "skip the mounted share: mount -t tmpfs is not permitted here ($(cat "$tmp/mount.err"))"
    exit 0
fi
umount "$mount_probe"
mounted=()
unmount_all() {
    local m
    for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done
    mounted=()
}
trap 'unmount_all; on_exit' EXIT

# A tmpfs (another device) at the results folder, and a changed db1.mdb beside it.
apt install "$deb"
mount -t tmpfs -o size=4m,mode=3775,gid="$(getent group wortava | cut -d: -f3)" wortava-share "$data/auswertung"
mounted+=("$data/auswertung")
printf 'Anna\r\n\r\n' >"$data/auswertung/Anna_Grammatik.txt"
sqlite3 "$data/db1.mdb" "INSERT INTO zeiten (Frage) VALUES ('Von der Schule?')"
sha256sum "$data/auswertung/Anna_Grammatik.txt" "$data/db1.mdb" >"$tmp/kept.txt"
# A mountpoint(1) that sees no mount leaves the device numbers to tell (tmpfs is another device).
mkdir -p "$tmp/shim"
printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$tmp/shim-asked" >"$tmp/shim/mountpoint"
chmod 755 "$tmp/shim/mountpoint"
# apt gives dpkg a PATH of its own.
purge -o DPkg::Path="$tmp/shim:/usr/sbin:/usr/bin:/sbin:/bin"
[ -e "$tmp/shim-asked" ] || fail "purge did not ask mountpoint, so the device check was not what decided"
mountpoint -q "$data/auswertung" || fail "the results share is no longer mounted after purge"
sha256sum -c --quiet "$tmp/kept.txt" || fail "purge changed files on the mounted results share or db1.mdb"
grep -q "eingehängtes Laufwerk" "$tmp/purge-said.txt" || fail "purge did not say it left the mounted share alone"
ok "a tmpfs at $data/auswertung (found by its device alone): purge keeps its results file and the changed db1.mdb, dpkg -s says not installed"
unmount_all
rm -rf "$data"

# A bind mount (same device, found only by the mount table) at the whole folder, as SCHULNETZ.md
# lays it out: even the unchanged example there stays.
mkdir -p "$tmp/share" "$data"
mount --bind "$tmp/share" "$data"
mounted+=("$data")
[ "$(stat -c %d "$data")" = "$(stat -c %d /var/lib)" ] || echo "     (the bind mount shows another device here)"
apt install "$deb"
printf 'Ben\r\n\r\n' >"$data/auswertung/Ben_zeitformen.txt"
(cd "$data" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum) >"$tmp/share-before.txt"
purge
(cd "$data" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum) | cmp -s - "$tmp/share-before.txt" ||
    fail "purge changed the share bound at $data"
grep -q "eingehängtes Laufwerk" "$tmp/purge-said.txt" || fail "purge did not say it left the share at $data alone"
ok "a bind mount at $data: purge leaves every file on it as it was"
unmount_all
rm -rf "$data"
file_list | diff -u "$tmp/before.txt" - >"$tmp/files.diff" || {
    cat "$tmp/files.diff" >&2
    fail "the file list after the share tests differs from the one before"
}
ok "the machine's file list is as before the test"
