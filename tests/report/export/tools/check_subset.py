#!/usr/bin/python3
"""Checks a font subset against the font it was made from, independently of the subsetter.

    check_subset.py FONT SUBSET TEXT [--index N] [--unhinted] [--more SUBSET]...

FONT is a TrueType font or collection (N: the face, default 0), SUBSET the standalone font made
from it for TEXT. The subset must hold the tables every reader needs (head, hhea, maxp, hmtx,
loca, glyf, cmap) and decode whole (every table, every glyph with its points placed, every
hinting program and glyph program disassembled, every character map subtable) with every
checksum right and without a warning or error from fontTools, its big-endian words must add up
to 0xB1B0AFBA, every glyph TEXT maps to in FONT, with all the components of composites however
deep, and glyph 0, must keep its outline bytes under the same glyph identifier, and its
character map must map each character of TEXT as FONT does and no character to another glyph
than FONT does. With --unhinted the subset must hold no hinting at all (no fpgm, prep or cvt
table, no glyph instructions), and each of those glyphs must be FONT's without its
instructions. Prints "subset ok: ..." and exits 0, or prints what is wrong ("subset wrong:
...") and exits 1. Each --more SUBSET is checked the same way against FONT and TEXT, FONT read
once; then every line starts with the subset's file name and ": ".
"""
import copy
import logging
import struct
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import ttProgram

REQUIRED_TABLES = ("head", "hhea", "maxp", "hmtx", "loca", "glyf", "cmap")
HINTING_TABLES = ("fpgm", "prep", "cvt ")


class Wrong(Exception):
    """What is wrong with a subset."""


def fail(message):
    raise Wrong(message)


def raw_glyphs(font):
    """The outline bytes of every glyph identifier, straight from loca and glyf."""
    data = font.reader["glyf"]
    locations = font["loca"].locations
    return [bytes(data[locations[i]:locations[i + 1]]) for i in range(len(locations) - 1)]


def closure(font, glyph_ids):
    """The glyphs and every component of composites, however deep."""
    order = font.getGlyphOrder()
    glyf = font["glyf"]
    seen = set()
    pending = list(glyph_ids)
    while pending:
        gid = pending.pop()
        if gid in seen:
            continue
        seen.add(gid)
        glyph = glyf[order[gid]]
        if glyph.isComposite():
            pending.extend(font.getGlyphID(component.glyphName) for component in glyph.components)
    return seen


def without_instructions(font, gid):
    """Glyph gid as fontTools writes it with no instructions: the outline alone."""
    glyf = font["glyf"]
    glyph = copy.deepcopy(glyf[font.getGlyphOrder()[gid]])
    glyph.expand(glyf)
    if glyph.numberOfContours == 0:
        return b""
    if glyph.isComposite():
        if hasattr(glyph, "program"):
            del glyph.program
    else:
        glyph.program = ttProgram.Program()
        glyph.program.fromBytecode(b"")
    return glyph.compile(glyf, recalcBBoxes=False)


def has_instructions(glyph):
    return hasattr(glyph, "program") and len(glyph.program.getBytecode()) > 0


def check(original, cmap, text, subset_path, unhinted=False):
    """The line saying the subset is right; raises Wrong with what is not."""
    with open(subset_path, "rb") as f:
        subset_bytes = f.read()
    padded = subset_bytes + b"\0" * (-len(subset_bytes) % 4)
    total = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
    if total != 0xB1B0AFBA:
        fail("the file's words add up to 0x%08X, not 0xB1B0AFBA" % total)

    # What fontTools reports while reading is a finding too: a font it reads only by skipping,
    # cutting or guessing is not whole.
    reported = []

    class Collect(logging.Handler):
        def emit(self, record):
            reported.append(record.getMessage())

    handler = Collect(logging.WARNING)
    logging.getLogger("fontTools").addHandler(handler)
    try:
        subset = TTFont(subset_path, checkChecksums=2, lazy=False)
        for tag in subset.keys():
            subset[tag]
        subset.ensureDecompiled(recurse=True)
        if "cmap" in subset:
            for table in subset["cmap"].tables:
                len(table.cmap)
        # The programs as a reader runs them, and every glyph's points placed (a component
        # placed by matching points needs both points to be there).
        for tag in ("fpgm", "prep"):
            if tag in subset:
                subset[tag].program.getAssembly()
        if "glyf" in subset:
            glyf = subset["glyf"]
            for name in subset.getGlyphOrder():
                glyph = glyf[name]
                glyph.getCoordinates(glyf)
                if hasattr(glyph, "program"):
                    glyph.program.getAssembly()
    except Exception as error:  # any failure to decode is the finding
        fail("does not decode: %s: %s" % (type(error).__name__, error))
    finally:
        logging.getLogger("fontTools").removeHandler(handler)
    if reported:
        fail("fontTools reports: " + "; ".join(reported))
    for tag in REQUIRED_TABLES:
        if tag not in subset:
            fail("it has no %s table" % tag)
    if unhinted:
        for tag in HINTING_TABLES:
            if tag in subset:
                fail("it keeps its %s table" % tag.strip())
        for name in subset.getGlyphOrder():
            if has_instructions(subset["glyf"][name]):
                fail("glyph %d (%s) keeps its instructions" % (subset.getGlyphID(name), name))

    wanted = {0}
    for character in text:
        name = cmap.get(ord(character))
        if name is not None:
            wanted.add(original.getGlyphID(name))
    needed = closure(original, wanted)

    before = raw_glyphs(original)
    after = raw_glyphs(subset)
    if len(after) != len(before):
        fail("%d glyph identifiers, not %d" % (len(after), len(before)))
    for gid in sorted(needed):
        if unhinted:
            same = without_instructions(subset, gid) == without_instructions(original, gid)
        else:
            same = after[gid] == before[gid]
        if not same:
            fail("glyph %d (%s) lost its outline" % (gid, original.getGlyphOrder()[gid]))
    if "cmap" in subset:
        mapped = subset.getBestCmap() or {}
        for character in text:
            name = cmap.get(ord(character))
            if name is not None and subset.getGlyphID(mapped.get(ord(character), ".notdef")) != original.getGlyphID(name):
                fail("U+%04X is not mapped to glyph %d" % (ord(character), original.getGlyphID(name)))
        for code, name in sorted(mapped.items()):
            if original.getGlyphID(cmap.get(code, ".notdef")) != subset.getGlyphID(name):
                fail("U+%04X is mapped to glyph %d, not as the font maps it" % (code, subset.getGlyphID(name)))
    kept = sum(1 for outline in after if outline)
    return "subset ok: %d glyphs needed, %d with outlines, %d bytes" % (len(needed), kept, len(subset_bytes))


def main(argv):
    args = list(argv[1:])
    index = 0
    unhinted = "--unhinted" in args
    if unhinted:
        args.remove("--unhinted")
    if "--index" in args:
        at = args.index("--index")
        index = int(args[at + 1])
        del args[at:at + 2]
    more = []
    while "--more" in args:
        at = args.index("--more")
        more.append(args[at + 1])
        del args[at:at + 2]
    if len(args) != 3:
        print(__doc__)
        return 2
    font_path, subset_path, text = args

    original = TTFont(font_path, fontNumber=index)
    cmap = original.getBestCmap()
    status = 0
    for path in [subset_path] + more:
        try:
            line = check(original, cmap, text, path, unhinted)
        except Wrong as wrong:
            line = "subset wrong: %s" % wrong
            status = 1
        print(line if not more else "%s: %s" % (path, line))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
