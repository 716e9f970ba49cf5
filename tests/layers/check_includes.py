#!/usr/bin/env python3
# SPDX-License-Identifier: EUPL-1.2
"""Fails when an include crosses a layer upwards or a tool includes a screen library.

Usage: check_includes.py <source folder> [<QtGui header folder> <QtWidgets header folder>].
Every quoted include of src/ and tools/ that names a library folder ("store/...",
"platform/wmf/...") must be one its layer may use. Given Qt's header folders, the Core-only
libraries may include no Qt Gui or Widgets header, and the picture library and the tools no
Widgets header.
"""
import pathlib
import re
import sys

# What each library may include besides itself.
ALLOWED = {
    "platform/text": set(),
    "platform/access": set(),
    "platform/wmf": {"platform/text"},
    "platform/random": set(),
    "platform": {"platform/text", "platform/access", "platform/wmf", "platform/random"},
    "store": {"platform/text"},
    "shell": {"platform", "platform/access", "store"},
    "quiz/model": {"platform/text", "platform/wmf", "store"},
    "quiz": {"platform", "platform/text", "platform/wmf", "platform/random", "store", "quiz/model"},
    "editor": {"platform", "platform/text", "platform/wmf", "store"},
    "app": {"platform", "platform/access", "platform/wmf", "platform/random", "store", "shell", "quiz",
            "quiz/model", "editor"},
}
# Command-line tools never reach a Widgets library.
TOOLS = {"platform/text", "platform/access", "platform/wmf", "store"}
CORE_ONLY = {"platform/text", "platform/access", "platform/random", "store", "quiz/model"}
LIBRARIES = sorted(ALLOWED, key=len, reverse=True)  # "platform/wmf" before "platform"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.MULTILINE)


def library_of(path):
    """The library an include path or a source path below src/ names, or None."""
    for lib in LIBRARIES:
        if path == lib or path.startswith(lib + "/"):
            # "platform/Fonts.h" is the Widgets library; "platform/wmf/X.h" is not.
            rest = path[len(lib) + 1:]
            if lib == "platform" and "/" in rest:
                continue
            return lib
    return None


def main():
    root = pathlib.Path(sys.argv[1])
    gui = set(p.name for p in pathlib.Path(sys.argv[2]).iterdir()) if len(sys.argv) > 3 else set()
    widgets = set(p.name for p in pathlib.Path(sys.argv[3]).iterdir()) if len(sys.argv) > 3 else set()
    faults = []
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
        forbidden = (gui | widgets) if owner in CORE_ONLY else widgets if owner in ("tool", "platform/wmf") else set()
        for included in SYSTEM_INCLUDE.findall(text):
            if included.split("/")[-1] in forbidden:
                faults.append(f"{rel}: {owner} includes <{included}>")
    for fault in faults:
        print(fault)
    print(f"{len(sources)} files checked, {len(faults)} layer fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
