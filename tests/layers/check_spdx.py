#!/usr/bin/env python3
# SPDX-License-Identifier: EUPL-1.2
"""Every source file names its licence in its first lines, so a file copied out of the tree keeps it."""
import os
import subprocess
import sys

LINE = "SPDX-License-Identifier: EUPL-1.2"
SOURCE_EXTENSIONS = {".cpp", ".h", ".c", ".cmake", ".sh", ".py", ".sql", ".1"}


def tracked_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, check=True).stdout
        return [f for f in out.decode().split("\0") if f]
    except (OSError, subprocess.CalledProcessError):
        # An unpacked source archive has no git: walk it instead, without the build folders.
        found = []
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if d not in (".git", "build")]
            found += [os.path.relpath(os.path.join(folder, f), root) for f in files]
        return found


def is_source(path, head):
    name = os.path.basename(path)
    return (name == "CMakeLists.txt" or os.path.splitext(name)[1] in SOURCE_EXTENSIONS
            or head.startswith(b"#!"))


def main(root):
    missing = []
    for f in tracked_files(root):
        path = os.path.join(root, f)
        if os.path.islink(path) or not os.path.isfile(path):
            continue
        with open(path, "rb") as file:
            head = file.read(400)
        if is_source(f, head) and LINE.encode() not in b"\n".join(head.split(b"\n")[:3]):
            missing.append(f)
    for f in missing:
        print(f"{f}: no '{LINE}' in its first three lines")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
