#!/usr/bin/python3
# SPDX-License-Identifier: EUPL-1.2
"""Reads the running program's accessible tree as a screen reader does, through AT-SPI, on every
screen: each control's role and name, the windows' names and descriptions, the verdict box's text
after an answer, and that the hidden evaluation log is never exposed. Drives the program through the
accessible actions, and types with xdotool where a screen reader user would type."""
import subprocess
import sys
import time

import pyatspi

RIGHT = "Richtig!"
WRONG = "Das war leider nicht richtig. Du schaffst das beim nächsten Mal."
LOG_HEADER = "Richtige Antwort:"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def ok(message):
    print("ok   " + message)


def wait(what, probe, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = probe()
        except Exception:  # the tree changes under us while windows open and close
            found = None
        if found:
            return found
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name.lower() == "wortava":
            return app
    return None


def windows():
    app = application()
    return [w for w in app if w is not None] if app else []


def window(name):
    def probe():
        for w in windows():
            if w.name == name and w.getState().contains(pyatspi.STATE_SHOWING):
                return w
        return None
    return wait("a window named '%s'" % name, probe)


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def controls(win):
    """(role, name) of every descendant the pupil can meet."""
    return [(c.getRoleName(), c.name) for c in [win] + list(descendants(win))]


def texts(win):
    """Every text a screen reader could read from the window: names, descriptions, contents."""
    out = []
    for c in [win] + list(descendants(win)):
        out += [c.name or "", c.description or ""]
        try:
            t = c.queryText()
            out.append(t.getText(0, t.characterCount))
        except NotImplementedError:
            pass
    return out


def find(win, role, name):
    for c in descendants(win):
        if c.getRoleName() == role and c.name == name:
            return c
    fail("%s: no %s named '%s'; it has %s" % (win.name, role, name, controls(win)))


def press(win, role, name):
    node = find(win, role, name)
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "Press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def expect(win, wanted):
    have = controls(win)
    missing = [w for w in wanted if w not in have]
    if missing:
        fail("%s: missing %s; it has %s" % (win.name, missing, have))
    unnamed = [r for r, n in have if r in ("text", "password text", "push button", "image", "radio button") and not n]
    if unnamed:
        fail("%s: controls without a name: %s" % (win.name, unnamed))
    ok("%s: %s" % (win.name, ", ".join("%s '%s'" % rn for rn in wanted)))


def no_log(win):
    leaked = [t for t in texts(win) if LOG_HEADER in t]
    if leaked:
        fail("%s: the evaluation log is readable: %r" % (win.name, leaked[0][:80]))


def verdict_box():
    def probe():
        for w in windows():
            if w.name == "Wortava" and w.getRoleName() in ("dialog", "alert", "frame") and \
                    w.getState().contains(pyatspi.STATE_SHOWING) and \
                    any(t in (RIGHT, WRONG) for t in texts(w)):
                return w
        return None
    return wait("the verdict box", probe)


def described(win, answers, spelled):
    """The window's description, which a screen reader reads as the window becomes active, holds
    the question and both answers; spelling answers spell their letters."""
    question = find(win, "text", "Frage").queryText()
    question = question.getText(0, question.characterCount)
    want = "%s Antworten: " % question
    if not (win.description.startswith(want) and all(a in win.description for a in answers)):
        fail("%s: the window's description is %r, not the question with %s" % (win.name, win.description, answers))
    if spelled:
        for a in answers:
            node = find(win, "push button", a)
            letters = ", ".join(ch if ch != " " else "Leerzeichen" for ch in a)
            if node.description != letters:
                fail("%s: answer '%s' is described as %r, not spelled %r" % (win.name, a, node.description, letters))
    ok("%s: the window describes the question and both answers%s" % (win.name, ", spelled" if spelled else ""))


def quiz(menu, button, title, answers, picture):
    """answers: the wrong one first."""
    press(menu, "push button", button)
    win = window(title)
    wanted = [("frame", title), ("text", "Frage"), ("push button", "zurück zum Menu")]
    wanted += [("push button", a) for a in answers]
    if picture:
        # neutral: the file name is the word to be spelt
        wanted.append(("image", "Bild zur Frage"))
    expect(win, wanted)
    if picture and any(picture in (n or "").lower() for r, n in controls(win) if r == "image"):
        fail("%s: the picture is named after its file '%s', the word to be spelt" % (title, picture))
    for bad in ("Antwort links", "Antwort rechts"):
        if any(n == bad for _, n in controls(win)):
            fail("%s: an answer button is still named '%s'" % (title, bad))
    no_log(win)
    described(win, answers, title.startswith("Rechtschreibung"))
    press(win, "push button", answers[0])
    box = verdict_box()
    said = [c.name for c in descendants(box) if c.getRoleName() == "label" and c.name in (RIGHT, WRONG)]
    if said != [WRONG]:
        fail("%s: the verdict box's labels read %r, expected '%s' once" % (title, said, WRONG))
    if box.description in (RIGHT, WRONG):
        fail("%s: the verdict box repeats its text as its description" % title)
    ok("%s: the verdict box reads '%s' once" % (title, said[0]))
    press(box, "push button", "OK")
    wait("the verdict box to close", lambda: not any(
        w.name == "Wortava" and w.getRoleName() in ("dialog", "alert") for w in windows()))
    after = window(title.replace("Frage 1", "Frage 2").replace("Zeitformen", "Zeiten"))
    no_log(after)
    described(after, answers, False)
    press(after, "push button", "zurück zum Menu")
    return window("Menuauswahl")


def main():
    wait("the program on the accessibility bus", application, 30)
    start = window("Wortava")
    expect(start, [("frame", "Wortava"), ("image", "Bild: Wortava"), ("label", "Wortava"), ("push button", "Start")])
    # "Start" holds the focus and a screen reader can press it.
    wait("'Start' to have the focus", lambda: find(start, "push button", "Start").getState()
         .contains(pyatspi.STATE_FOCUSED))
    action = find(start, "push button", "Start").queryAction()
    if not any(action.getName(i).lower() == "press" for i in range(action.nActions)):
        fail("'Start' has no press action: %r" % [action.getName(i) for i in range(action.nActions)])
    press(start, "push button", "Start")

    menu = window("Menuauswahl")
    expect(menu, [("frame", "Menuauswahl"), ("text", "Name"), ("push button", "Rechtschreibung"),
                  ("push button", "Grammatik"), ("push button", "Zeitformen")])
    xdotool("type", "--delay", "20", "Gast")
    menu = quiz(menu, "Rechtschreibung", "Rechtschreibung Frage 1", ["Hunnnt mit Tee-Ha", "Hund"], "hund")
    xdotool("type", "--delay", "20", "Gast")
    menu = quiz(menu, "Grammatik", "Grammatik Frage 1", ["das (sächlich, Einzahl)", "die"], None)
    xdotool("type", "--delay", "20", "Gast")
    menu = quiz(menu, "Zeitformen", "Zeitformen Frage 1", ["gehte (schwach gebeugt)", "ging"], None)

    xdotool("type", "--delay", "20", "Schulleiterin")
    wait("the password box", lambda: find(menu, "password text", "Kennwort").getState()
         .contains(pyatspi.STATE_SHOWING))
    expect(menu, [("password text", "Kennwort"), ("push button", "Datenbankeditor")])
    xdotool("key", "Tab")
    xdotool("type", "--delay", "20", "Tafelbuk")
    wait("the editor button to be enabled", lambda: find(menu, "push button", "Datenbankeditor")
         .getState().contains(pyatspi.STATE_ENABLED))
    press(menu, "push button", "Datenbankeditor")
    editor = window("Datenbank Editor")
    expect(editor, [("frame", "Datenbank Editor")] +
           [("text", c) for c in ("Bild", "Frage", "falsche Antwort", "richtige Antwort", "Schwierigkeitsgrad")] +
           [("push button", b) for b in ("Neuer Datensatz", "Datensatz löschen", "<<zurück", "vorwärts>>",
                                         "zurück zum Menu")] +
           [("radio button", o) for o in ("Grammatiktabelle", "Rechtschreibungstabelle", "Zeiten")])
    for option in ("Grammatiktabelle", "Rechtschreibungstabelle", "Zeiten"):
        relations = find(editor, "radio button", option).getRelationSet()
        labels = [r.getTarget(i).name for r in relations if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for i in range(r.getNTargets())]
        if labels != [option]:
            fail("editor: option '%s' is labelled by %r" % (option, labels))
    ok("editor: each table option is labelled by the label beside it")
    ok("every control of every screen has a name")


if __name__ == "__main__":
    main()
