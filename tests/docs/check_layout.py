#!/usr/bin/python3
"""Holds the layout block of docs/development.md to the tree.

    check_layout.py SOURCE_ROOT

The block under the document's "## Layout" heading names where everything is. Every library
folder under src/ (a folder with a CMakeLists.txt) stands in it: by its path ("src/comm/ui/"),
by its last two names ("engine/ui"), or as "<name>/" on its parent folder's lines ("qt/" on
those of src/presentation/). Every script of scripts/ stands in it by its path, and every
folder of scripts/ by its path and a slash ("scripts/lib/").

Prints one line per folder or script the block lacks and exits 1 when there is any, 0 otherwise
(2 for a usage error).
"""

import os
import sys


def layout_block(document):
    """The lines of the first fenced block under "## Layout"."""
    lines = []
    section = False
    inside = False
    with open(document, encoding="utf-8") as text:
        for line in text:
            line = line.rstrip("\n")
            if line.startswith("## "):
                section = line == "## Layout"
                continue
            if not section:
                continue
            if line.startswith("```"):
                if inside:
                    return lines
                inside = True
                continue
            if inside:
                lines.append(line)
    return lines


def entries(block):
    """{path: its text}: each line that starts with a path, with the indented lines after it."""
    found = {}
    path = None
    for line in block:
        if line and not line[0].isspace():
            path = line.split()[0]
            found[path] = line
        elif path is not None:
            found[path] += " " + line.strip()
    return found


def missing(root):
    block = layout_block(os.path.join(root, "docs", "development.md"))
    if not block:
        return ["docs/development.md: no layout block under \"## Layout\""]
    text = "\n".join(block)
    named = entries(block)
    faults = []
    for folder, _, files in sorted(os.walk(os.path.join(root, "src"))):
        if "CMakeLists.txt" not in files:
            continue
        relative = os.path.relpath(folder, root)
        parts = relative.split(os.sep)
        parent = "/".join(parts[:-1]) + "/"
        if (relative + "/" in named or "/".join(parts[-2:]) in text
                or parts[-1] + "/" in named.get(parent, "")):
            continue
        faults.append(f"docs/development.md: the layout does not name {relative}/")
    for script in sorted(os.listdir(os.path.join(root, "scripts"))):
        path = "scripts/" + script + ("/" if os.path.isdir(os.path.join(root, "scripts", script)) else "")
        if path not in named:
            faults.append(f"docs/development.md: the layout does not name {path}")
    return faults


def main():
    if len(sys.argv) != 2:
        print("usage: check_layout.py SOURCE_ROOT", file=sys.stderr)
        return 2
    faults = missing(sys.argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
