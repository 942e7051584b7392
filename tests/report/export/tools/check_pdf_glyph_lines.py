#!/usr/bin/python3
"""Reads the text lines of a PDF as glyphs in visual order and checks them against a font's
own character map, independently of the writer.

    check_pdf_glyph_lines.py PDF FONT VISUAL...

PDF holds one composite font made from FONT (a TrueType file). Its content streams are
interpreted (Tf, Td, Ts, TJ with displacements and the widths of the font's /W array): every
glyph gets its place, glyphs of one baseline make a line, ordered left to right. Each VISUAL is
a line as it must look, left to right, written in characters that FONT's character map gives
the expected glyphs for (Arabic presentation forms for the joined letters); blanks are left out
of the comparison. Each must be the glyphs of one line of the PDF. Every glyph the lines use
must be in the embedded subset with the outline bytes FONT has under the same identifier.
Prints "lines ok" and "subset ok" and exits 0, or "wrong: ..." with the lines found and exits 1.
"""
import io
import re
import sys
import zlib

from fontTools.ttLib import TTFont


def objects(data):
    """Object number -> (dictionary bytes, stream bytes or None)."""
    found = {}
    for match in re.finditer(rb"(\d+) 0 obj\s*(.*?)endobj", data, re.S):
        body = match.group(2)
        at = body.find(b"stream")
        if at < 0:
            found[int(match.group(1))] = (body, None)
            continue
        head = body[:at]
        start = at + len(b"stream")
        if body[start:start + 2] == b"\r\n":
            start += 2
        elif body[start:start + 1] == b"\n":
            start += 1
        length = re.search(rb"/Length (\d+)", head)
        stream = body[start:start + int(length.group(1))]
        if b"/FlateDecode" in head:
            stream = zlib.decompress(stream)
        found[int(match.group(1))] = (head, stream)
    return found


def tokens(content):
    return re.findall(rb"<[0-9A-Fa-f]*>|\[|\]|/[^\s\[\]<>/]+|[-+]?\d*\.?\d+|[A-Za-z*']+", content)


def glyph_places(content, widths):
    """(baseline y, x, glyph) of every glyph the content shows."""
    places = []
    stack = []
    size = 0.0
    x = y = 0.0
    pen = 0.0
    array = None
    for token in tokens(content):
        if token == b"[":
            array = []
        elif token == b"]":
            stack.append(array)
            array = None
        elif array is not None:
            array.append(token)
        elif token == b"Tf":
            size = float(stack[-1])
            stack = []
        elif token == b"Td":
            x, y = float(stack[-2]), float(stack[-1])
            pen = 0.0
            stack = []
        elif token == b"TJ":
            for item in stack[-1]:
                if item.startswith(b"<"):
                    digits = item[1:-1].decode()
                    for i in range(0, len(digits), 4):
                        glyph = int(digits[i:i + 4], 16)
                        places.append((round(y, 1), x + pen, glyph))
                        pen += widths.get(glyph, 0) * size / 1000
                else:
                    pen -= float(item) * size / 1000
            stack = []
        elif token in (b"BT", b"ET"):
            stack = []
        elif re.match(rb"[A-Za-z*']+$", token):
            stack = []
        else:
            stack.append(token)
    return places


def main(argv):
    pdf_path, font_path = argv[1], argv[2]
    visuals = argv[3:]
    data = open(pdf_path, "rb").read()
    objs = objects(data)
    widths = {}
    font_file = None
    cid_fonts = 0
    for head, stream in objs.values():
        if b"/CIDFontType2" in head:
            cid_fonts += 1
            w = re.search(rb"/W \[(.*?)\]\s*>>", head, re.S)
            for glyph, width in re.findall(rb"(\d+) \[(\d+)\]", w.group(1)):
                widths[int(glyph)] = int(width)
        if b"/FontFile2" in head:
            number = int(re.search(rb"/FontFile2 (\d+) 0 R", head).group(1))
            font_file = objs[number][1]
    if cid_fonts != 1:
        print("wrong: %d composite fonts, expected one" % cid_fonts)
        return 1
    places = []
    for head, stream in objs.values():
        if stream is not None and b"TJ" in stream and b"/FontFile2" not in head:
            places += glyph_places(stream, widths)

    font = TTFont(font_path)
    cmap = font.getBestCmap()
    space = font.getGlyphID(cmap[0x20])
    lines = {}
    for y, x, glyph in places:
        lines.setdefault(y, []).append((x, glyph))
    found = [[g for _, g in sorted(line)] for _, line in sorted(lines.items(), reverse=True)]
    found = [[g for g in line if g != space] for line in found]
    reverse = {}
    for code, name in sorted(cmap.items(), reverse=True):
        reverse[font.getGlyphID(name)] = code

    def shown(line):
        return "".join(chr(reverse[g]) if g in reverse else "{%d}" % g for g in line)

    wrong = False
    for visual in visuals:
        expected = [font.getGlyphID(cmap[ord(c)]) for c in visual if c != " "]
        if expected not in found:
            print("wrong: no line shows %s %s" % (visual, expected))
            wrong = True
    if wrong:
        for line in found:
            print("line: %s %s" % (shown(line), line))
        return 1
    print("lines ok")

    subset = TTFont(io.BytesIO(font_file))
    original = font.reader["glyf"]
    original_loca = font["loca"].locations
    subset_data = subset.reader["glyf"]
    subset_loca = subset["loca"].locations
    for glyph in sorted({g for line in found for g in line}):
        want = bytes(original[original_loca[glyph]:original_loca[glyph + 1]])
        have = bytes(subset_data[subset_loca[glyph]:subset_loca[glyph + 1]]) if glyph + 1 < len(subset_loca) else b""
        if not want or want != have:
            print("wrong: glyph %d of the subset differs from the font's" % glyph)
            return 1
    print("subset ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
