#!/usr/bin/env python3
# SPDX-License-Identifier: EUPL-1.2
"""Fails when an include crosses a layer upwards or a tool includes a screen library.

Usage: check_includes.py <source folder> <links file> [<QtGui header folder> <QtWidgets header folder>].
Every quoted include of src/ and tools/ that names a library folder ("store/...",
"platform/pictures/...") must be one its layer may use. Given Qt's header folders, the Core-only
libraries may include no Qt Gui or Widgets header, and the picture libraries and the tools no
Widgets header.

The links file (written by CMake, one "target;folder;direct links;public links" line per target
below src/) keeps ALLOWED honest: a folder's entry must name exactly the folders of what its
targets link directly, and of what those pass on publicly (PUBLIC links, followed through), as
a target may include what it links and what that library's own headers bring.
"""
import pathlib
import re
import sys

# What each library may include besides itself: what its targets link (the test checks it).
ALLOWED = {
    "platform/text": set(),
    "platform/access": set(),
    "platform/random": set(),
    "platform/pictures/wmf": {"platform/text"},
    "platform/pictures": {"platform/text", "platform/pictures/wmf"},
    "platform": {"platform/text", "platform/random"},
    "store": {"platform/text"},
    "shell": {"platform", "platform/text", "platform/access", "platform/random", "store"},
    "quiz/model": {"platform/text", "platform/pictures", "store"},
    "quiz": {"platform", "platform/text", "platform/pictures", "platform/random", "store", "quiz/model"},
    "editor": {"platform", "platform/text", "platform/pictures", "platform/random", "store"},
    "app": {"platform", "platform/text", "platform/access", "platform/pictures", "platform/random", "store",
            "shell", "quiz", "quiz/model", "editor"},
}
# Command-line tools never reach a Widgets library.
TOOLS = {"platform/text", "platform/access", "platform/pictures", "platform/pictures/wmf", "store"}
CORE_ONLY = {"platform/text", "platform/access", "platform/random", "store", "quiz/model"}
LIBRARIES = sorted(ALLOWED, key=len, reverse=True)  # "platform/pictures/wmf" first, "platform" last
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.MULTILINE)


def library_of(path):
    """The library an include path or a source path below src/ names, or None."""
    for lib in LIBRARIES:
        if path == lib or path.startswith(lib + "/"):
            # "platform/Fonts.h" is the Widgets library; "platform/pictures/X.h" is not.
            rest = path[len(lib) + 1:]
            if lib == "platform" and "/" in rest:
                continue
            return lib
    return None


def linked_folders(path):
    """Per folder below src/, the other library folders its targets may reach by their links."""
    folder_of, direct, public = {}, {}, {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        target, folder, linked, passed = line.split(";")
        folder_of[target], direct[target], public[target] = folder, linked.split(), passed.split()

    def reach(target, seen):
        if target in folder_of and target not in seen:
            seen.add(target)
            for passed_on in public[target]:
                reach(passed_on, seen)

    folders = {}
    for target, folder in folder_of.items():
        seen = set()
        for linked in direct[target]:
            reach(linked, seen)
        folders.setdefault(folder, set()).update(folder_of[t] for t in seen)
    for folder, reached in folders.items():
        reached.discard(folder)
    return folders


def table_faults(links_path):
    """Where ALLOWED and the link lines disagree."""
    faults = []
    linked = linked_folders(links_path)
    for folder in sorted(set(ALLOWED) | set(linked)):
        table, links = ALLOWED.get(folder), linked.get(folder)
        if table is None or links is None:
            faults.append(f"{folder}: {'no entry in ALLOWED' if table is None else 'no target links it'}")
        elif table != links:
            only_table, only_links = sorted(table - links), sorted(links - table)
            faults.append(f"ALLOWED[{folder!r}] differs from its links: not linked {only_table}, "
                          f"linked but not listed {only_links}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1])
    faults = table_faults(sys.argv[2])
    gui = set(p.name for p in pathlib.Path(sys.argv[3]).iterdir()) if len(sys.argv) > 4 else set()
    widgets = set(p.name for p in pathlib.Path(sys.argv[4]).iterdir()) if len(sys.argv) > 4 else set()
    sources = [p for d in ("src", "tools", "bench", "fuzz") for p in (root / d).rglob("*")
               if p.suffix in (".cpp", ".h")]
    for source in sources:
        rel = source.relative_to(root).as_posix()
        if rel.startswith("src/"):
            owner = library_of(rel[len("src/"):])
            if owner is None:
                faults.append(f"{rel}: in no known library")
                continue
            allowed = ALLOWED[owner] | {owner}
        elif rel.startswith("tools/"):
            owner, allowed = "tool", TOOLS
        else:
            continue  # benchmarks and fuzz targets may measure any layer
        text = source.read_text(encoding="utf-8")
        for included in INCLUDE.findall(text):
            lib = library_of(included)
            if lib is not None and lib not in allowed:
                faults.append(f"{rel}: {owner} includes {included}")
        forbidden = (gui | widgets) if owner in CORE_ONLY else widgets if owner in ("tool", "platform/pictures", "platform/pictures/wmf") else set()
        for included in SYSTEM_INCLUDE.findall(text):
            if included.split("/")[-1] in forbidden:
                faults.append(f"{rel}: {owner} includes <{included}>")
    for fault in faults:
        print(fault)
    print(f"{len(sources)} files checked, {len(faults)} layer fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
