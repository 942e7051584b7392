#!/usr/bin/python3
"""Reads the glyphs a PDF draws, line by line, independently of the program that wrote it.

    pdf_glyph_lines.py [--check-outlines] PDF
    pdf_glyph_lines.py --glyphs JSON
    pdf_glyph_lines.py --text-map PDF

qpdf first rewrites the PDF with its streams uncompressed and no object streams. Every page's
content is interpreted (q Q cm, BT ET, Tf Tm Td TD T* TL Tc Tw Tz Ts, Tj TJ ' ") for the glyphs
of its composite (Type0, Identity-H) fonts and of Type 3 fonts whose glyph procedures are named
g and the glyph's hexadecimal identifier (a browser's emboldened or slanted face), each glyph
placed by the text and graphics matrices and the advances of its font's widths. A font stands
for an installed face, found with fontconfig by the PostScript name of its embedded file's name
table (else of its descriptor), read by fontTools: its family, weight class, glyph names and
character map. With --check-outlines, every glyph drawn from an embedded TrueType file must
have the outline the installed face has under the same identifier (a subset that keeps the
outlines as they are; a browser's subsetter rewrites them).

With --glyphs, JSON is a list of glyphs drawn elsewhere (a window's painting), each
{"family", "weight", "italic", "glyph", "x", "y", "size"} with y upwards; the face is the one
fc-match gives for the family, weight and slant.

With --text-map, each glyph reads as its font's ToUnicode map gives its code, as a reader that
takes no /ActualText reads it (a glyph its map leaves out reads as U+FFFD): prints one JSON list
of the lines' texts, each line's glyphs left to right, a blank where one glyph's advance ends
more than a fifth of its size before the next begins.

Glyphs whose baselines lie within a third of their size make one line; lines go top to bottom,
page after page. In a line the glyphs that advance go left to right, and each glyph that does
not (a mark) goes with the glyph whose outline its outline's middle stands over. Prints one JSON
list: a line is a list of [family, weight, glyph name, character, marks], the character the one
the face's character map gives the glyph (the lowest; "" for none), marks a sorted list of
[family, weight, glyph name, character]. Exits 1 with "wrong: ..." when an embedded glyph's
outline differs from the installed face's.
"""
import io
import json
import re
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont


# --- objects ---------------------------------------------------------------------------------

TOKEN = re.compile(
    rb"\s*(?:(%[^\r\n]*)|(<<|>>|\[|\]|\{|\})|(<[0-9A-Fa-f\s]*>)|(\()|(/[^\s/\[\]<>(){}%]*)"
    rb"|([-+]?(?:\d+\.?\d*|\.\d+))|([^\s/\[\]<>(){}%]+))")


class Ref:
    def __init__(self, number):
        self.number = number


class Operator:
    def __init__(self, name):
        self.name = name


class Delimiter:
    def __init__(self, text):
        self.text = text


def literal(data, at):
    """The bytes of the literal string opening at data[at] == '(' and the index after it."""
    out = bytearray()
    depth = 1
    i = at + 1
    while i < len(data) and depth > 0:
        c = data[i]
        if c == 0x5C:
            i += 1
            e = data[i:i + 1]
            table = {b"n": 10, b"r": 13, b"t": 9, b"b": 8, b"f": 12}
            if e in table:
                out.append(table[e])
            elif e in (b"\r", b"\n"):
                pass
            elif e.isdigit():
                digits = re.match(rb"[0-7]{1,3}", data[i:i + 3]).group(0)
                out.append(int(digits, 8) & 0xFF)
                i += len(digits) - 1
            else:
                out += e
        elif c == 0x28:
            depth += 1
            out.append(c)
        elif c == 0x29:
            depth -= 1
            if depth:
                out.append(c)
        else:
            out.append(c)
        i += 1
    return bytes(out), i


def tokens(data):
    at = 0
    while True:
        m = TOKEN.match(data, at)
        if not m or m.end() == at:
            return
        at = m.end()
        comment, delim, hexa, paren, name, number, word = m.groups()
        if comment:
            continue
        if delim:
            yield Delimiter(delim)
        elif hexa:
            digits = re.sub(rb"\s", b"", hexa[1:-1])
            if len(digits) % 2:
                digits += b"0"
            yield bytes.fromhex(digits.decode())
        elif paren:
            text, at = literal(data, m.start(4))
            yield text
        elif name:
            yield ("name", name[1:].decode("latin1"))
        elif number:
            yield float(number) if b"." in number else int(number)
        else:
            yield Operator(word.decode("latin1"))


def structured(items):
    """Arrays and dictionaries folded into lists and dicts, "N 0 R" into references."""
    out = []
    stack = []
    for item in items:
        if isinstance(item, Delimiter) and item.text in (b"[", b"<<"):
            stack.append(out)
            out = []
        elif isinstance(item, Delimiter) and item.text == b"]" and stack:
            value, out = out, stack.pop()
            out.append(value)
        elif isinstance(item, Delimiter) and item.text == b">>" and stack:
            pairs, out = out, stack.pop()
            out.append({pairs[i][1]: pairs[i + 1] for i in range(0, len(pairs) - 1, 2) if isinstance(pairs[i], tuple)})
        elif isinstance(item, Operator) and item.name == "R" and len(out) >= 2:
            out.pop()
            out.append(Ref(out.pop()))
        else:
            out.append(item)
    return out


def read_object(body):
    items = structured(tokens(body))
    return items[0] if items else None


def load(path):
    with tempfile.NamedTemporaryFile(suffix=".pdf") as plain:
        subprocess.run(["qpdf", "--qdf", "--object-streams=disable", "--decode-level=generalized", path, plain.name],
                       check=False, capture_output=True)
        data = open(plain.name, "rb").read()
    objects = {}
    streams = {}
    for m in re.finditer(rb"(?m)^(\d+) 0 obj\b(.*?)^endobj", data, re.S):
        number = int(m.group(1))
        body = m.group(2)
        at = re.search(rb"\bstream\r?\n", body)
        if at:
            objects[number] = read_object(body[:at.start()])
            streams[number] = body[at.end():]
        else:
            objects[number] = read_object(body)
    for number, stream in list(streams.items()):
        length = objects[number].get("Length")
        if isinstance(length, Ref):
            length = objects[length.number]
        if isinstance(length, int):
            streams[number] = stream[:length]
    return objects, streams


# --- fonts -----------------------------------------------------------------------------------

class Face:
    """An installed face read by fontTools: family, weight class, glyph names, advances, the
    horizontal extent of each outline and the lowest character of each glyph."""

    def __init__(self, path):
        self.path = path
        font = TTFont(path)
        self.font = font
        self.family = font["name"].getDebugName(1)
        self.weight = font["OS/2"].usWeightClass
        self.names = font.getGlyphOrder()
        self.units = font["head"].unitsPerEm
        self.advances = [font["hmtx"][name][0] for name in self.names]
        self.inks = {}
        self.chars = {}
        for code, name in sorted(font.getBestCmap().items(), reverse=True):
            self.chars[font.getGlyphID(name)] = chr(code)

    def name(self, gid):
        return self.names[gid] if gid < len(self.names) else "gid%d" % gid

    def ink(self, gid):
        """The horizontal extent of a glyph's outline in font units ((0, 0) for none)."""
        if gid not in self.inks:
            g = self.font["glyf"][self.name(gid)] if gid < len(self.names) else None
            drawn = g is not None and getattr(g, "numberOfContours", 0) != 0
            if drawn:
                g.recalcBounds(self.font["glyf"])
            self.inks[gid] = (g.xMin, g.xMax) if drawn and hasattr(g, "xMin") else (0, 0)
        return self.inks[gid]

    def outline(self, gid):
        data = self.font.reader["glyf"]
        loca = self.font["loca"].locations
        return bytes(data[loca[gid]:loca[gid + 1]]) if gid + 1 < len(loca) else b""


FACES = {}


def face_of(pattern):
    """The installed face fc-match gives for a pattern, read once."""
    if pattern not in FACES:
        path = subprocess.run(["fc-match", "--format", "%{file}", pattern], capture_output=True, text=True).stdout
        FACES[pattern] = Face(path) if path else None
    return FACES[pattern]


class Font:
    """A font of a page: its installed face, the glyph identifier of each code, and the
    advances of its widths (text space units per unit of size)."""

    def __init__(self, objects, streams, font, check_outlines):
        resolve = lambda v: objects[v.number] if isinstance(v, Ref) else v
        self.check_outlines = check_outlines
        subtype = font.get("Subtype", ("name", ""))[1]
        self.two_bytes = subtype == "Type0"
        self.widths = {}
        self.default = 0
        self.gids = {}
        self.embedded = None
        descriptor = {}
        if subtype == "Type0":
            descendant = resolve(resolve(font["DescendantFonts"])[0])
            self.default = descendant.get("DW", 1000) / 1000
            w = resolve(descendant.get("W", []))
            i = 0
            while i + 1 < len(w):
                first = w[i]
                if isinstance(w[i + 1], list):
                    for k, width in enumerate(w[i + 1]):
                        self.widths[first + k] = width / 1000
                    i += 2
                else:
                    for code in range(first, w[i + 1] + 1):
                        self.widths[code] = w[i + 2] / 1000
                    i += 3
            descriptor = resolve(descendant.get("FontDescriptor", {}))
        elif subtype == "Type3":
            matrix = resolve(font.get("FontMatrix", [0.001]))
            first = font.get("FirstChar", 0)
            for k, width in enumerate(resolve(font.get("Widths", []))):
                self.widths[first + k] = width * matrix[0]
            code = 0
            for item in resolve(resolve(font.get("Encoding", {})).get("Differences", [])):
                if isinstance(item, int):
                    code = item
                else:
                    if re.fullmatch(r"g[0-9A-Fa-f]+", item[1]):
                        self.gids[code] = int(item[1][1:], 16)
                    code += 1
            descriptor = resolve(font.get("FontDescriptor", {}))
        self.texts = to_unicode(streams, font.get("ToUnicode"))
        postscript = descriptor.get("FontName", ("name", "?"))[1].split("+")[-1]
        file_ref = descriptor.get("FontFile2")
        if isinstance(file_ref, Ref):
            self.embedded = TTFont(io.BytesIO(streams[file_ref.number]))
            if "name" in self.embedded and self.embedded["name"].getDebugName(6):
                postscript = self.embedded["name"].getDebugName(6)
        self.face = face_of(":postscriptname=" + postscript)

    def gid(self, code):
        return code if self.two_bytes else self.gids.get(code, 0)

    def text(self, code):
        return self.texts.get(code, "\ufffd")

    def advance(self, code):
        return self.widths.get(code, self.default)

    def check(self, gid):
        """An embedded glyph's outline against the installed face's; None when they agree."""
        if not self.check_outlines or self.embedded is None or self.face is None:
            return None
        data = self.embedded.reader["glyf"]
        loca = self.embedded["loca"].locations
        have = bytes(data[loca[gid]:loca[gid + 1]]) if gid + 1 < len(loca) else b""
        if have != self.face.outline(gid):
            return "glyph %d of the embedded %s differs from the installed face's" % (gid, self.face.family)
        return None


def utf16(data):
    return data.decode("utf-16-be", errors="replace")


def to_unicode(streams, ref):
    """The texts of a ToUnicode CMap by code: its bfchar entries and bfrange entries (a range
    of codes onto consecutive texts, or onto an array of texts)."""
    texts = {}
    if not isinstance(ref, Ref) or ref.number not in streams:
        return texts
    items = list(tokens(streams[ref.number]))
    i = 0
    while i < len(items):
        item = items[i]
        if isinstance(item, Operator) and item.name == "beginbfchar":
            i += 1
            while i + 1 < len(items) and isinstance(items[i], bytes):
                texts[int.from_bytes(items[i], "big")] = utf16(items[i + 1])
                i += 2
            continue
        if isinstance(item, Operator) and item.name == "beginbfrange":
            i += 1
            while i + 2 < len(items) and isinstance(items[i], bytes) and isinstance(items[i + 1], bytes):
                first, last = int.from_bytes(items[i], "big"), int.from_bytes(items[i + 1], "big")
                if isinstance(items[i + 2], Delimiter):  # an array of texts
                    j = i + 3
                    code = first
                    while j < len(items) and isinstance(items[j], bytes):
                        texts[code] = utf16(items[j])
                        code += 1
                        j += 1
                    i = j + 1
                    continue
                base = items[i + 2]
                for k in range(last - first + 1):
                    texts[first + k] = utf16(base[:-2] + ((int.from_bytes(base[-2:], "big") + k) & 0xFFFF).to_bytes(2, "big"))
                i += 3
            continue
        i += 1
    return texts


def baselines(glyphs):
    """Glyphs whose baselines lie within a third of their size, top to bottom."""
    lines = []
    for g in sorted(glyphs, key=lambda g: -g["y"]):
        if lines and abs(lines[-1][0]["y"] - g["y"]) <= lines[-1][0]["size"] / 3:
            lines[-1].append(g)
        else:
            lines.append([g])
    return lines


def text_lines(glyphs):
    """The texts of the glyphs' lines as their fonts' ToUnicode maps give them."""
    result = []
    for line in baselines(glyphs):
        text = ""
        end = None
        for g in sorted(line, key=lambda g: g["x"]):
            if end is not None and g["x"] - end > g["size"] / 5:
                text += " "
            text += g["text"]
            end = max(end if end is not None else g["x"], g["x"] + g["advance"] * g["size"])
        result.append(text)
    return result


# --- content ---------------------------------------------------------------------------------

def multiply(m, n):
    a, b, c, d, e, f = m
    p, q, r, s, t, u = n
    return (a * p + b * r, a * q + b * s, c * p + d * r, c * q + d * s, e * p + f * r + t, e * q + f * s + u)


def page_glyphs(objects, streams, page, fonts_cache, check_outlines):
    resolve = lambda v: objects[v.number] if isinstance(v, Ref) else v
    resources = resolve(page.get("Resources", {}))
    font_dict = resolve(resources.get("Font", {}))
    contents = resolve(page.get("Contents"))
    refs = contents if isinstance(contents, list) else [page.get("Contents")]
    data = b"\n".join(streams[r.number] for r in refs if isinstance(r, Ref))

    glyphs = []
    ctm = (1, 0, 0, 1, 0, 0)
    state = {"font": None, "size": 0, "Tc": 0, "Tw": 0, "Tz": 100, "TL": 0, "Ts": 0}
    saved = []
    tm = tlm = (1, 0, 0, 1, 0, 0)
    operands = []

    def show(string):
        nonlocal tm
        font = state["font"]
        if font is None:
            return
        size = state["size"]
        th = state["Tz"] / 100
        step = 2 if font.two_bytes else 1
        for i in range(0, len(string) - step + 1, step):
            code = (string[i] << 8) | string[i + 1] if step == 2 else string[i]
            trm = multiply(multiply((size * th, 0, 0, size, 0, state["Ts"]), tm), ctm)
            height = abs(trm[0] * trm[3] - trm[1] * trm[2]) ** 0.5
            gid = font.gid(code)
            wrong = font.check(gid)
            if wrong:
                raise ValueError(wrong)
            glyphs.append({"face": font.face, "glyph": gid, "x": trm[4], "y": trm[5], "size": height,
                           "advance": font.advance(code), "text": font.text(code),
                           "scale": (trm[0] ** 2 + trm[1] ** 2) ** 0.5 / (font.face.units if font.face else 1000)})
            tx = (font.advance(code) * size + state["Tc"]) * th
            tm = multiply((1, 0, 0, 1, tx, 0), tm)

    for token in structured(tokens(data)):
        if not isinstance(token, Operator):
            operands.append(token)
            continue
        op = token.name
        if op == "q":
            saved.append((ctm, dict(state)))
        elif op == "Q" and saved:
            ctm, state = saved.pop()
        elif op == "cm" and len(operands) >= 6:
            ctm = multiply(tuple(operands[-6:]), ctm)
        elif op == "BT":
            tm = tlm = (1, 0, 0, 1, 0, 0)
        elif op == "Tf" and len(operands) >= 2:
            name = operands[-2][1]
            key = (id(font_dict), name)
            if key not in fonts_cache:
                fonts_cache[key] = Font(objects, streams, resolve(font_dict[name]), check_outlines)
            state["font"] = fonts_cache[key]
            state["size"] = operands[-1]
        elif op in ("Tc", "Tw", "Tz", "TL", "Ts") and operands:
            state[op] = operands[-1]
        elif op == "Td" and len(operands) >= 2:
            tlm = multiply((1, 0, 0, 1, operands[-2], operands[-1]), tlm)
            tm = tlm
        elif op == "TD" and len(operands) >= 2:
            state["TL"] = -operands[-1]
            tlm = multiply((1, 0, 0, 1, operands[-2], operands[-1]), tlm)
            tm = tlm
        elif op == "Tm" and len(operands) >= 6:
            tm = tlm = tuple(operands[-6:])
        elif op == "T*":
            tlm = multiply((1, 0, 0, 1, 0, -state["TL"]), tlm)
            tm = tlm
        elif op == "Tj" and operands:
            show(operands[-1])
        elif op == "'" and operands:
            tlm = multiply((1, 0, 0, 1, 0, -state["TL"]), tlm)
            tm = tlm
            show(operands[-1])
        elif op == '"' and len(operands) >= 3:
            state["Tw"], state["Tc"] = operands[-3], operands[-2]
            tlm = multiply((1, 0, 0, 1, 0, -state["TL"]), tlm)
            tm = tlm
            show(operands[-1])
        elif op == "TJ" and operands:
            for item in operands[-1]:
                if isinstance(item, bytes):
                    show(item)
                elif isinstance(item, (int, float)) and state["font"] is not None:
                    tx = -item / 1000 * state["size"] * state["Tz"] / 100
                    tm = multiply((1, 0, 0, 1, tx, 0), tm)
        operands = []
    return glyphs


def lines_of(glyphs):
    """Glyphs grouped by baseline, top to bottom, each line left to right with its marks."""
    result = []
    for line in baselines(glyphs):
        def ink(g):
            box = g["face"].ink(g["glyph"]) if g["face"] else (0, 0)
            return g["x"] + box[0] * g["scale"], g["x"] + box[1] * g["scale"]

        bases = sorted((g for g in line if g["advance"] != 0), key=lambda g: g["x"])
        attached = {id(b): [] for b in bases}
        for mark in (g for g in line if g["advance"] == 0):
            left, right = ink(mark)
            centre = (left + right) / 2

            def distance(b):
                bl, br = ink(b)
                return 0 if bl <= centre <= br else min(abs(centre - bl), abs(centre - br))

            if bases:
                attached[id(min(bases, key=distance))].append(mark)

        def name(g):
            face = g["face"]
            if face is None:
                return ["?", 0, "gid%d" % g["glyph"], ""]
            return [face.family, face.weight, face.name(g["glyph"]), face.chars.get(g["glyph"], "")]

        result.append([name(b) + [sorted(name(m) for m in attached[id(b)])] for b in bases])
    return result


def drawn_glyphs(path):
    """The glyphs of --glyphs JSON, each with its installed face and advance."""
    glyphs = []
    for g in json.load(open(path, encoding="utf-8")):
        face = face_of("%s:weight=%d:slant=%d" % (g["family"], 200 if g["weight"] >= 600 else 80,
                                                   100 if g["italic"] else 0))
        glyphs.append({"face": face, "glyph": g["glyph"], "x": g["x"], "y": g["y"], "size": g["size"],
                       "advance": face.advances[g["glyph"]] if face else 1, "scale": g["size"] / face.units if face else 0})
    return glyphs


def main(argv):
    if len(argv) == 3 and argv[1] == "--glyphs":
        print(json.dumps(lines_of(drawn_glyphs(argv[2])), ensure_ascii=False))
        return 0
    check_outlines = len(argv) == 3 and argv[1] == "--check-outlines"
    text_map = len(argv) == 3 and argv[1] == "--text-map"
    objects, streams = load(argv[-1])
    pages = [n for n, o in sorted(objects.items()) if isinstance(o, dict) and o.get("Type") == ("name", "Page")]
    fonts = {}
    lines = []
    try:
        for number in pages:
            glyphs = page_glyphs(objects, streams, objects[number], fonts, check_outlines)
            lines += text_lines(glyphs) if text_map else lines_of(glyphs)
    except ValueError as wrong:
        print("wrong: %s" % wrong)
        return 1
    print(json.dumps(lines, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
