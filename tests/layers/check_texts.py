#!/usr/bin/env python3
# SPDX-License-Identifier: EUPL-1.2
"""Every German message text in the sources speaks to its reader in one register.

Collects the string literals of src/ and tools/ (adjacent literals joined, as the compiler
joins them) and the echo lines of the package's maintainer scripts, keeps those that read as
German prose, and checks what a machine can:
  - texts a pupil can see say "du", never "Sie"; teacher and administrator texts say "Sie",
    never "du" (in a pupil's message, the part after "Für die Lehrkraft:" is for the adult);
  - none carries one of the usual English leaks;
  - „ and “ pair up;
  - no "1 Zeilen": a count of one takes the singular.
Usage: check_texts.py SOURCE_ROOT
"""
import pathlib
import re
import sys

# Files whose texts a pupil can see; everything else in src/ and tools/ is read by adults.
PUPIL = (
    "src/quiz/",
    "src/shell/MenuScreen.cpp",
    "src/shell/StartScreen.cpp",
    "src/shell/ConversionProgress.cpp",
)
# Seen by whoever uses the program: neither register.
BOTH = ("src/platform/MessageBoxes.cpp", "src/platform/Screens.cpp")
TEACHER_PART = "Für die Lehrkraft:"

GERMAN = re.compile(
    r"[äöüÄÖÜß„“]|\b(der|die|das|ist|nicht|und|wird|werden|wurde|kann|können|konnte|Sie|du|bitte|Bitte|"
    r"ein|eine|keine|kein|mit|für|oder|noch|sind|hat|haben|zu|im|auf|aus|von|den|dem|des)\b"
)
# Forms of address. "Sie" also means "they" at the start of a sentence; a pupil's text says "sie" there.
POLITE = re.compile(r"\b(Sie|Ihnen|Ihr|Ihre|Ihrem|Ihren|Ihrer|Ihres)\b")
FAMILIAR = re.compile(r"\b(du|dich|dir|dein|deine|deinem|deinen|deiner|deines)\b", re.IGNORECASE)
ENGLISH = re.compile(
    r"\b(No such|not found|Permission denied|timed out|Unable to|cannot|failed|error|Error|warning|"
    r"Warning|Usage|usage|invalid|Invalid|directory|mismatch|database|the|please|Please)\b"
)
ONE_PLURAL = re.compile(r"(?<![\d%.,])\b1 (?:[A-ZÄÖÜ][a-zäöüß]*(?:en|ern|eien))\b")

LITERAL = re.compile(r'(?:\bu8?|\bL)?"((?:[^"\\\n]|\\.)*)"')
JOIN = re.compile(r'"\s*(?://[^\n]*\n\s*)*(?:u8?|L)?"')


def literals(source):
    # Comments out of the way first (a "'" in a comment must not open anything).
    code = re.sub(r"//[^\n]*|/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), source, flags=re.S)
    code = re.sub(r"'(?:[^'\\\n]|\\.)'", "' '", code)
    # Adjacent literals are one text.
    code = JOIN.sub("", code)
    for m in LITERAL.finditer(code):
        text = m.group(1)
        text = text.replace('\\n', '\n').replace('\\"', '"').replace("\\\\", "\\")
        yield code.count("\n", 0, m.start()) + 1, text


def is_prose(text):
    words = re.findall(r"[A-Za-zÄÖÜäöüß]+", text)
    if len(words) < 3 or re.match(r"\s*(SELECT|INSERT|UPDATE|DELETE|CREATE|PRAGMA|BEGIN|ALTER|DROP)\b", text):
        return False
    return bool(GERMAN.search(text))


def register(rel):
    if rel.startswith(BOTH):
        return "both"
    return "pupil" if rel.startswith(PUPIL) else "teacher"


def problems(rel, text):
    found = []
    pupil, _, adult = text.partition(TEACHER_PART)
    kind = register(rel)
    if kind == "pupil":
        if POLITE.search(pupil):
            found.append("a pupil text says \"%s\"" % POLITE.search(pupil).group(0))
        if FAMILIAR.search(adult):
            found.append("the teacher's part says \"%s\"" % FAMILIAR.search(adult).group(0))
    elif kind == "teacher":
        if FAMILIAR.search(text):
            found.append("a teacher text says \"%s\"" % FAMILIAR.search(text).group(0))
    else:
        for rx in (POLITE, FAMILIAR):
            if rx.search(text):
                found.append("a text for everyone says \"%s\"" % rx.search(text).group(0))
    if ENGLISH.search(text):
        found.append("English \"%s\"" % ENGLISH.search(text).group(0))
    if text.count("„") != text.count("“"):
        found.append("„ and “ do not pair up")
    if ONE_PLURAL.search(text):
        found.append("plural after one: \"%s\"" % ONE_PLURAL.search(text).group(0))
    return found


# Faults this check was made for: each must be found, or the check has gone blind.
KNOWN_BAD = (
    ("src/quiz/QuizScreen.cpp", "Die Datenbank ist belegt. Bitte versuchen Sie es gleich noch einmal."),
    ("src/quiz/QuizScreen.cpp", "Die Übung startet nicht.\n\nFür die Lehrkraft: Sag es deinem Admin."),
    ("src/editor/EditorScreen.cpp", "Bitte speichere deine Änderung zuerst."),
    ("src/platform/Screens.cpp", "Bitte schließen Sie das Fenster."),
    ("tools/fragen/main.cpp", "Fehler: „db1.mdb“: No such file or directory"),
    ("tools/fragen/main.cpp", "Die Datei „db1.mdb kann nicht gelesen werden."),
    ("tools/auswertung/main.cpp", "1 Ergebnisdateien gelesen und ausgewertet."),
)
KNOWN_GOOD = (
    ("src/quiz/QuizScreen.cpp",
     "Die Übung kann gerade nicht starten. Bitte sag deiner Lehrerin oder deinem Lehrer Bescheid.\n\n"
     "Für die Lehrkraft: Bitte prüfen Sie „db1.mdb“."),
    ("tools/auswertung/main.cpp", "1 Ergebnisdatei, 21 Antworten gelesen."),
)


def main():
    root = pathlib.Path(sys.argv[1])
    for rel, text in KNOWN_BAD:
        if not problems(rel, text):
            print("the check misses a known fault: %r" % text)
            return 1
    for rel, text in KNOWN_GOOD:
        if problems(rel, text):
            print("the check refuses a right text: %r: %s" % (text, problems(rel, text)))
            return 1
    failures = checked = 0
    for folder in ("src", "tools"):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            rel = path.relative_to(root).as_posix()
            for line, text in literals(path.read_text(encoding="utf-8")):
                if not is_prose(text):
                    continue
                checked += 1
                for p in problems(rel, text):
                    failures += 1
                    print("%s:%d: %s: %r" % (rel, line, p, text[:160]))
    # The package's maintainer scripts talk to the administrator.
    for path in sorted((root / "packaging" / "deb").glob("post*")) + sorted((root / "packaging" / "deb").glob("pre*")):
        rel = path.relative_to(root).as_posix()
        for n, row in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = re.search(r'\becho\s+"((?:[^"\\]|\\.)*)"', row)
            if not m or not is_prose(m.group(1)):
                continue
            checked += 1
            for p in problems(rel, m.group(1)):
                failures += 1
                print("%s:%d: %s: %r" % (rel, n, p, m.group(1)[:160]))
    print("%d texts checked, %d findings" % (checked, failures))
    if checked < 200:
        print("too few texts found: the scan no longer sees the sources")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
