#!/usr/bin/python3
"""Holds the layer table of docs/development.md to the layers the build enforces.

    check_layer_table.py DOCUMENT MANIFEST_FOLDER

The build writes one manifest per library (MANIFEST_FOLDER/<target>.cmake: its folder, the
folders of every library it may include, the Qt modules it may include), and the layer check
reads them. The table under the document's "## Layers" heading has one row per library: its
folder, the libraries it uses (whatever those use comes with them) and the Qt modules it uses
(a module brings those it is built on: Widgets brings Gui, Gui brings Core). The check wants a
row for every library and no other, and each row to give exactly the folders and modules of
its manifest.

Prints one line per difference and exits 1 when there is any, 0 otherwise (2 for a usage
error).
"""

import glob
import os
import re
import sys

# What a Qt module brings with it, as far as the libraries here use them.
QT_BRINGS = {
    "Gui": {"Core"},
    "Widgets": {"Gui"},
    "PrintSupport": {"Widgets"},
    "Svg": {"Gui"},
    "Concurrent": {"Core"},
}
CODE = re.compile(r"`([^`]+)`")
WORD = re.compile(r"[A-Za-z]+")


def read_manifests(folder):
    """{library folder: (folders it may use besides its own, Qt modules)}."""
    libraries = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.cmake"))):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        own = re.search(r"set\(FOLDER (\S+)\)", text).group(1)
        allowed = set(re.search(r"ALLOWED_FOLDERS \[\[(.*?)\]\]", text).group(1).split(";"))
        modules = set(re.search(r"QT_MODULES \[\[(.*?)\]\]", text).group(1).split(";"))
        libraries[own] = (allowed - {own, ""}, modules - {""})
    return libraries


def read_table(document):
    """{library folder: (line, folders named, modules named)} of the Layers section's table."""
    rows = {}
    in_section = False
    with open(document, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("## "):
                in_section = line.strip() == "## Layers"
                continue
            if not in_section or not line.startswith("|"):
                continue
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            names = CODE.findall(cells[0]) if cells else []
            if len(cells) != 3 or len(names) != 1:
                continue  # the heading row and its rule
            uses = set(CODE.findall(cells[1]))
            modules = set(WORD.findall(cells[2])) - {"none"}
            rows[names[0]] = (number, uses, modules)
    return rows


def closure(start, step):
    seen = set()
    pending = list(start)
    while pending:
        item = pending.pop()
        if item not in seen:
            seen.add(item)
            pending.extend(step(item))
    return seen


def check(document, manifest_folder):
    libraries = read_manifests(manifest_folder)
    rows = read_table(document)
    faults = []
    if not libraries:
        return [f"{manifest_folder}: no layer manifest"]
    if not rows:
        return [f"{document}: no layer table under \"## Layers\""]
    name = os.path.basename(document)
    for folder in sorted(set(libraries) - set(rows)):
        faults.append(f"{name}: no row for the library {folder}")
    for folder in sorted(set(rows) - set(libraries)):
        faults.append(f"{name}:{rows[folder][0]}: {folder} is no library of the build")
    for folder in sorted(set(rows) & set(libraries)):
        line, uses, modules = rows[folder]
        allowed, linked = libraries[folder]
        unknown = uses - set(libraries)
        if unknown:
            faults.append(f"{name}:{line}: {folder} uses {', '.join(sorted(unknown))}, no library of the build")
        said = closure(uses, lambda other: rows.get(other, (0, set(), set()))[1])
        if said != allowed:
            missing = ", ".join(sorted(allowed - said)) or "nothing"
            extra = ", ".join(sorted(said - allowed)) or "nothing"
            faults.append(f"{name}:{line}: {folder} may use {missing} beyond the table, and not {extra}")
        said_modules = closure(modules, lambda module: QT_BRINGS.get(module, set()))
        if said_modules != linked:
            missing = ", ".join(sorted(linked - said_modules)) or "nothing"
            extra = ", ".join(sorted(said_modules - linked)) or "nothing"
            faults.append(f"{name}:{line}: {folder} links Qt {missing} beyond the table, and not {extra}")
    return faults


def main(argv):
    if len(argv) != 3:
        print("usage: check_layer_table.py DOCUMENT MANIFEST_FOLDER", file=sys.stderr)
        return 2
    faults = check(argv[1], argv[2])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
