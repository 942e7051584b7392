#!/usr/bin/python3
"""The face that draws a text where a family's own face lacks some of its characters, as a
browser falls back: found with fontconfig's command-line tools and fontTools, independently
of the program.

    fallback_face.py FAMILY WEIGHT ITALIC TEXT [--synthesis]

WEIGHT is the OpenType weight (400, 700), ITALIC 0 or 1. The characters that draw nothing
(controls, format characters, line and paragraph separators, variation selectors, the combining
grapheme joiner) are left out. When the family's own face (fc-match FAMILY in the style) has
every other character, prints "none". Otherwise fc-match -s sorts the installed fonts for those
characters in the family and style, and the first that is a static TrueType face, a file's or
any face of a collection (not a variable font's named instance), whose character map (read by fontTools) has them all is printed as its file; "none" when there
is no such face. With --synthesis, the file is followed by what fontconfig asks to make up when
it draws that face for the style: the shear of its matrix (0 for none) and "embolden" or "-",
tab-separated.
"""
import subprocess
import sys
import unicodedata

from fontTools.ttLib import TTFont


def draws_something(c):
    code = ord(c)
    if unicodedata.category(c) in ("Cc", "Cf", "Zl", "Zp"):
        return False
    return not (code == 0x34F or 0xFE00 <= code <= 0xFE0F or 0xE0100 <= code <= 0xE01EF)


def covers(path, index, codes):
    cmap = TTFont(path, fontNumber=index, lazy=True).getBestCmap()
    return all(code in cmap for code in codes)


def main(argv):
    family, weight, italic, text = argv[1], int(argv[2]), argv[3] == "1", argv[4]
    synthesis = "--synthesis" in argv[5:]
    codes = sorted({ord(c) for c in text if draws_something(c)})
    style = ":weight=%d:slant=%d" % (200 if weight >= 600 else 80, 100 if italic else 0)
    own = subprocess.run(["fc-match", "--format", "%{file}\t%{index}", family + style],
                         capture_output=True, text=True).stdout.split("\t")
    if covers(own[0], int(own[1]), codes):
        print("none")
        return 0
    pattern = family + style + ":charset=" + " ".join("%x" % code for code in codes)
    listed = subprocess.run(["fc-match", "-s", "--format",
                             "%{file}\t%{index}\t%{fontformat}\t%{variable}\t%{matrix}\t%{embolden}\n", pattern],
                            capture_output=True, text=True).stdout
    for line in listed.splitlines():
        path, index, fontformat, variable, matrix, embolden = (line.split("\t") + [""] * 6)[:6]
        if (index.isdigit() and int(index) <= 0xFFFF and fontformat == "TrueType" and variable != "True"
                and covers(path, int(index), codes)):
            if synthesis:
                shear = matrix.split()[1] if len(matrix.split()) == 4 else "0"
                print("%s\t%g\t%s" % (path, float(shear), "embolden" if embolden == "True" else "-"))
            else:
                print(path)
            return 0
    print("none")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
