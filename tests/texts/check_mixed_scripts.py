#!/usr/bin/python3
"""No Russian word of the program's texts carries a Latin letter that looks like a Cyrillic one
(a Latin C in "Cистема", a Latin c in "G_отc"): it reads the same, but a search typed on a
Russian keyboard (the preview's "Найти", a PDF reader's) does not find it.

The texts are those of every source and resource file the program and its tools are built from
(the texts files, the vocabulary tables, the page captions, the report templates and the
resource packs) and of the manuals that quote them. A word is a run of Latin and Cyrillic
letters; it is a slip when it holds Cyrillic letters and a run of Latin letters each of which
has a Cyrillic twin. A Latin symbol with a Cyrillic index stays when the program spells it
so everywhere: those are listed below.

check_mixed_scripts.py SOURCE_DIR   reports every slip, one a line; fails when there is one.
check_mixed_scripts.py --self-test  the rule itself, over words it must and must not report."""

import os
import re
import sys

# Where the program's texts are, relative to the source tree.
TEXTS = [
    "src",
    "tools",
    "README.md",
    "docs/user-guide.md",
    "docs/report-designer.md",
    "docs/tools",
]

# Latin letters that look like a Cyrillic letter.
LATIN_TWINS = set("aceopxyABCEHKMOPTX")

# Symbols written with a Latin letter and a Cyrillic index, the same everywhere in the program.
SYMBOLS = {
    "Pхв": "pressure of cold water: the Latin P of P1..P6, Pmax and P_дог",
}

WORD = re.compile(r"[A-Za-z\u0400-\u04FF]+")
LATIN_RUN = re.compile(r"[A-Za-z]+")


def is_slip(word):
    if word in SYMBOLS or not any("\u0400" <= ch <= "\u04FF" for ch in word):
        return False
    return any(all(ch in LATIN_TWINS for ch in run) for run in LATIN_RUN.findall(word))


def slips(text):
    return [match.group() for match in WORD.finditer(text) if is_slip(match.group())]


def files(root, entry):
    path = os.path.join(root, entry)
    if os.path.isfile(path):
        yield path
        return
    for folder, folders, names in os.walk(path):
        folders.sort()
        for name in sorted(names):
            yield os.path.join(folder, name)


def check(root):
    found = []
    for entry in TEXTS:
        for path in files(root, entry):
            try:
                with open(path, encoding="utf-8") as handle:
                    lines = handle.read().split("\n")
            except (UnicodeDecodeError, OSError):
                continue  # pictures and other bytes hold no texts
            for number, line in enumerate(lines, 1):
                for word in slips(line):
                    found.append(f"{os.path.relpath(path, root)}:{number}: {word}")
    return found


def self_test():
    # (text, the words reported in it)
    cases = [
        ("Cистема теплоснабжения", ["Cистема"]),
        ("Система теплоснабжения", []),
        ("Gv < G_отc", ["отc"]),
        ("Gотc < Gv < Gmin", ["Gотc"]),
        ("G_отс < Gv < G_min", []),
        ("кгc/cм2", ["кгc", "cм"]),
        ("кгс/см2", []),
        ("G1*Kпр >= G2 > G1", ["Kпр"]),
        ("G1*Кпр >= G2 > G1", []),
        ("Tсч Тсч", ["Tсч"]),
        ("Асcоциация клиента", ["Асcоциация"]),
        ("Pmax датчика, Gv = G_max", []),
        ("Pхв_дог зимнее, tхв_дог", []),
        ("ТС1.Тmax", []),
        ("Q1o, Qгвс, hх", []),
        ("Каналы t,P", []),
    ]
    failures = []
    for text, expected in cases:
        if slips(text) != expected:
            failures.append(f"{text!r}: reported {slips(text)}, expected {expected}")
    return failures


def main():
    if sys.argv[1:] == ["--self-test"]:
        failures = self_test()
    elif len(sys.argv) == 2:
        failures = check(sys.argv[1])
    else:
        print(__doc__.strip().split("\n\n")[-1], file=sys.stderr)
        return 2
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
