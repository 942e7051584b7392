#!/usr/bin/python3
"""Builds the small fonts the subsetter's tests need, with fontTools.

    make_test_fonts.py OUTDIR short|collection...

short:      OUTDIR/short.ttf, three glyphs with short loca entries: ".notdef" (a box), "A" (a
            triangle) and "B", a composite of A, .notdef and A in that order; a post table of
            version 2.0 (italic angle -12.5, underline -150/60, fixed pitch); and a name table
            whose first full-name record (platform 3, encoding 1) is Japanese, the second English.
collection: OUTDIR/two-faces.ttc, Liberation Sans and Liberation Sans Bold as one collection.
cjk:        stand-ins for the Chinese, Japanese and Korean faces of Debian, each drawing the
            letters of HAN_LETTERS with Cyrillic glyphs of an installed face: OUTDIR/han-cff.otf,
            "Dax Han Serif", CFF outlines from C059 (as the Noto CJK faces are CFF), and
            OUTDIR/han-sans.ttc, a TrueType collection (as WenQuanYi Zen Hei is) of "Dax Han
            Sans" and "Dax Han Sans Mono", from DejaVu Sans. Neither has other letters.
medium:     OUTDIR/zen-medium.ttc, a TrueType collection (as WenQuanYi Zen Hei is) whose first face is
            DejaVu Sans named "Dax Zen Medium", of weight 500 as WenQuanYi Zen Hei's is, its
            character map also giving the letters of HAN_LETTERS their Cyrillic glyphs, and whose
            second face is the same named "Dax Zen Medium Mono".
names:      faces with two family names each, as some Noto faces have them (a typographic family,
            name 16, and a family of four styles at most, name 1), from DejaVu Sans and DejaVu
            Sans Bold: OUTDIR/long-name.ttf, "Dax Long Name" and "Dax LongNm";
            OUTDIR/looped-regular.ttf and OUTDIR/looped-bold.ttf, "Dax Looped" regular and bold
            and "Dax Looped Regular", "Dax Looped Bold".
colour:     OUTDIR/colour-emoji.ttf, "Dax Colour Emoji": a face of colour pictures only, as Debian's
            Noto Color Emoji is (CBDT/CBLC bitmaps, no glyf or loca), with the two characters of
            COLOUR_LETTERS (a watch and an orange heart, which no other installed face has).
devanagari: OUTDIR/deva.ttf, "Dax Deva", the letters of DEVANAGARI_LETTERS (no installed face has
            Devanagari) as bars under a headline, each letter's its own, shaped as Devanagari
            faces are: the conjunct of ka, virama and ssa one glyph of no character (akhn), the
            vowel sign ii after da a variant of no character (psts), the anusvara a mark of no
            advance; HarfBuzz puts the vowel sign i before its consonant.
symbol:     OUTDIR/symbol-maps.ttf, "Dax Symbol Maps", a face of one regular style whose character
            map holds two Windows symbol subtables (platform 3, encoding 0) and no Unicode one, as
            old symbol faces have it: each gives the characters U+F020 to U+F07E the glyphs DejaVu
            Sans draws for the printable ASCII letters.
"""
import copy
import os
import struct
import sys
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent
from fontTools.ttLib.ttCollection import TTCollection

LIBERATION = "/usr/share/fonts/truetype/liberation2/LiberationSans-%s.ttf"
C059 = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf"
DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
# The characters of the colour face, each with its picture's colour.
COLOUR_LETTERS = {0x231A: (40, 40, 200, 255), 0x1F9E1: (255, 140, 0, 255)}
# Chinese, Japanese kana and a Korean syllable, and the Cyrillic letter that draws each.
HAN_LETTERS = {"中": "Ж", "文": "Ф", "字": "Ш", "か": "Ю", "な": "Я", "한": "Щ"}
# The Devanagari face's letters: glyph name, character, advance, and the bars under the headline
# that draw it (left, bottom, right, top), each letter's own.
DEVANAGARI_LETTERS = [
    ("ka", 0x0915, 600, [(100, 0, 180, 700), (300, 200, 500, 300)]),
    ("nna", 0x0923, 600, [(100, 0, 180, 700), (420, 0, 500, 700)]),
    ("da", 0x0926, 600, [(250, 0, 330, 700), (100, 300, 250, 380)]),
    ("pa", 0x092A, 600, [(420, 0, 500, 700), (100, 350, 180, 700)]),
    ("ra", 0x0930, 500, [(100, 250, 400, 330), (100, 330, 180, 700)]),
    ("ssa", 0x0937, 600, [(420, 0, 500, 700), (100, 100, 420, 180)]),
    ("ha", 0x0939, 600, [(100, 400, 300, 480), (300, 0, 380, 400)]),
    ("imatra", 0x093F, 250, [(80, 0, 160, 900)]),
    ("iimatra", 0x0940, 250, [(90, 0, 170, 900)]),
    ("virama", 0x094D, 0, [(-250, -200, -100, -100)]),
    ("anusvara", 0x0902, 0, [(-200, 850, -100, 950)]),
]


def polygon(points):
    pen = TTGlyphPen(None)
    pen.moveTo(points[0])
    for point in points[1:]:
        pen.lineTo(point)
    pen.closePath()
    return pen.glyph()


def composite(parts):
    glyph = Glyph()
    glyph.numberOfContours = -1
    glyph.components = []
    for name, x in parts:
        component = GlyphComponent()
        component.glyphName = name
        component.x, component.y = x, 0
        component.flags = 0
        glyph.components.append(component)
    return glyph


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def japanese_first(path):
    """fontTools sorts name records by language: the two full-name records of platform 3 swap
    their language, length and offset, so the Japanese one comes first in the file; the
    name table's checksum and head's checkSumAdjustment are made right again."""
    data = bytearray(open(path, "rb").read())
    tables = struct.unpack(">H", data[4:6])[0]
    places = {}
    for i in range(tables):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        places[tag] = (12 + 16 * i, offset, length)
    record_at, offset, length = places[b"name"]
    count = struct.unpack(">H", data[offset + 2:offset + 4])[0]
    full = [offset + 6 + 12 * i for i in range(count)
            if struct.unpack(">HHHH", data[offset + 6 + 12 * i:offset + 14 + 12 * i])[0:2] == (3, 1)
            and struct.unpack(">H", data[offset + 12 + 12 * i:offset + 14 + 12 * i])[0] == 4]
    assert len(full) == 2
    first, second = full
    for field in (4, 8, 10):  # languageID, length, offset
        a = data[first + field:first + field + 2]
        data[first + field:first + field + 2] = data[second + field:second + field + 2]
        data[second + field:second + field + 2] = a
    struct.pack_into(">I", data, record_at + 4, checksum(bytes(data[offset:offset + length])))
    head_at = places[b"head"][1]
    struct.pack_into(">I", data, head_at + 8, 0)
    struct.pack_into(">I", data, places[b"head"][0] + 4, checksum(bytes(data[head_at:head_at + 54])))
    struct.pack_into(">I", data, head_at + 8, (0xB1B0AFBA - checksum(bytes(data))) & 0xFFFFFFFF)
    open(path, "wb").write(bytes(data))


def build_short(folder):
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder([".notdef", "A", "B"])
    builder.setupCharacterMap({ord("A"): "A", ord("B"): "B"})
    glyphs = {
        ".notdef": polygon([(50, 0), (450, 0), (450, 700), (50, 700)]),
        "A": polygon([(0, 0), (300, 700), (600, 0)]),
        "B": composite([("A", 0), (".notdef", 100), ("A", 600)]),
    }
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({".notdef": (500, 50), "A": (600, 0), "B": (1200, 0)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({
        "familyName": {"en": "Short Test", "ja": "ショートテスト"},
        "styleName": "Regular",
        "fullName": {"en": "Short Test Regular", "ja": "ショートテスト 標準"},
    }, mac=False)
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    builder.setupPost(keepGlyphNames=True, italicAngle=-12.5, underlinePosition=-150,
                      underlineThickness=60, isFixedPitch=1)
    builder.font["head"].indexToLocFormat = 0
    path = os.path.join(folder, "short.ttf")
    builder.save(path)
    japanese_first(path)


def build_collection(folder):
    collection = TTCollection()
    collection.fonts = [TTFont(LIBERATION % "Regular"), TTFont(LIBERATION % "Bold")]
    collection.save(os.path.join(folder, "two-faces.ttc"))


def han_face(source, family):
    """The source face reduced to the Cyrillic glyphs of HAN_LETTERS, which its character map
    then gives for the Han letters alone, named `family`."""
    from fontTools import subset
    font = TTFont(source)
    best = font.getBestCmap()
    glyphs = {ord(han): best[ord(cyrillic)] for han, cyrillic in HAN_LETTERS.items()}
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap = dict(glyphs) if table.format in (4, 12) else {}
    font["cmap"].tables = [t for t in font["cmap"].tables if t.isUnicode() and t.format in (4, 12)]
    options = subset.Options()
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.layout_features = []
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=list(glyphs))
    subsetter.subset(font)
    name = font["name"]
    for record in list(name.names):
        if record.nameID in (16, 17, 21, 22):
            name.names.remove(record)
    postscript = family.replace(" ", "") + "-Regular"
    for name_id, text in ((1, family), (2, "Regular"), (3, postscript), (4, family), (6, postscript)):
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FullName = family
        top.FamilyName = family
    font["OS/2"].ulCodePageRange1 = 0
    font["OS/2"].ulCodePageRange2 = 0
    return font


def build_cjk(folder):
    han_face(C059, "Dax Han Serif").save(os.path.join(folder, "han-cff.otf"))
    collection = TTCollection()
    collection.fonts = [han_face(DEJAVU_SANS, "Dax Han Sans"), han_face(DEJAVU_SANS, "Dax Han Sans Mono")]
    collection.save(os.path.join(folder, "han-sans.ttc"))


def zen_face(family):
    font = TTFont(DEJAVU_SANS)
    best = font.getBestCmap()
    # Each Han letter a glyph of its own, a copy of its Cyrillic letter's, so that a reader that
    # maps glyphs back to characters by the character map finds the Han letter alone.
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    for han, cyrillic in HAN_LETTERS.items():
        name = "uni%04X" % ord(han)
        glyf[name] = copy.deepcopy(glyf[best[ord(cyrillic)]])
        hmtx[name] = hmtx[best[ord(cyrillic)]]
    font.setGlyphOrder(list(glyf.glyphOrder))
    font["post"].formatType = 3.0
    for table in font["cmap"].tables:
        if table.isUnicode() and table.format in (4, 12):
            for han in HAN_LETTERS:
                table.cmap[ord(han)] = "uni%04X" % ord(han)
    name = font["name"]
    for record in list(name.names):
        if record.nameID in (16, 17, 21, 22):
            name.names.remove(record)
    postscript = family.replace(" ", "") + "-Medium"
    for name_id, text in ((1, family), (2, "Medium"), (3, postscript), (4, family + " Medium"), (6, postscript)):
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    font["OS/2"].usWeightClass = 500
    font["OS/2"].fsSelection = 0x40
    font["head"].macStyle = 0
    return font


def build_medium(folder):
    collection = TTCollection()
    collection.fonts = [zen_face("Dax Zen Medium"), zen_face("Dax Zen Medium Mono")]
    collection.save(os.path.join(folder, "zen-medium.ttc"))


def two_names(source, typographic, legacy, style, path):
    font = TTFont(source)
    name = font["name"]
    for record in list(name.names):
        if record.nameID in (1, 2, 3, 4, 6, 16, 17, 21, 22):
            name.names.remove(record)
    postscript = typographic.replace(" ", "") + "-" + style
    for name_id, text in ((1, legacy), (2, "Regular"), (3, postscript), (4, typographic + " " + style),
                          (6, postscript), (16, typographic), (17, style)):
        name.setName(text, name_id, 3, 1, 0x409)
    font.save(path)


def build_names(folder):
    bold = DEJAVU_SANS.replace(".ttf", "-Bold.ttf")
    two_names(DEJAVU_SANS, "Dax Long Name", "Dax LongNm", "Regular", os.path.join(folder, "long-name.ttf"))
    two_names(DEJAVU_SANS, "Dax Looped", "Dax Looped Regular", "Regular", os.path.join(folder, "looped-regular.ttf"))
    two_names(bold, "Dax Looped", "Dax Looped Bold", "Bold", os.path.join(folder, "looped-bold.ttf"))


def png(width, height, rgba):
    """A PNG of one colour."""
    raw = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def build_colour(folder):
    from fontTools.ttLib import newTable
    from fontTools.ttLib.tables.BitmapGlyphMetrics import SmallGlyphMetrics
    from fontTools.ttLib.tables.C_B_D_T_ import cbdt_bitmap_format_17
    from fontTools.ttLib.tables.E_B_L_C_ import BitmapSizeTable, SbitLineMetrics, Strike, eblc_index_sub_table_1

    names = [".notdef"] + ["u%X" % code for code in COLOUR_LETTERS]
    ppem, width, height = 109, 136, 128  # Noto Color Emoji's one strike
    builder = FontBuilder(2048, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({code: "u%X" % code for code in COLOUR_LETTERS})
    builder.setupHorizontalMetrics({name: (2550, 0) for name in names})
    builder.setupHorizontalHeader(ascent=1900, descent=-500)
    builder.setupNameTable({"familyName": "Dax Colour Emoji", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=1900, sTypoDescender=-500, usWinAscent=1900, usWinDescent=500)
    builder.setupPost()
    builder.setupMaxp()
    font = builder.font
    for tag in ("glyf", "loca"):
        if tag in font:
            del font[tag]
    font["maxp"].tableVersion = 0x00005000
    strike = Strike()
    size = strike.bitmapSizeTable = BitmapSizeTable()
    for direction in ("hori", "vert"):
        line = SbitLineMetrics()
        for key, value in dict(ascender=101, descender=-27, widthMax=width, caretSlopeNumerator=0,
                               caretSlopeDenominator=0, caretOffset=0, minOriginSB=0, minAdvanceSB=0,
                               maxBeforeBL=0, minAfterBL=0, pad1=0, pad2=0).items():
            setattr(line, key, value)
        setattr(size, direction, line)
    size.colorRef, size.ppemX, size.ppemY, size.bitDepth, size.flags = 0, ppem, ppem, 32, 1
    size.startGlyphIndex, size.endGlyphIndex = 1, len(names) - 1
    index = eblc_index_sub_table_1(None, font)
    index.indexFormat, index.imageFormat = 1, 17
    index.names = names[1:]
    index.firstGlyphIndex, index.lastGlyphIndex = 1, len(names) - 1
    strike.indexSubTables = [index]
    locations = newTable("CBLC")
    locations.version = 3
    locations.strikes = [strike]
    pictures = {}
    for code, colour in COLOUR_LETTERS.items():
        glyph = cbdt_bitmap_format_17(b"", font)
        metrics = glyph.metrics = SmallGlyphMetrics()
        metrics.height, metrics.width, metrics.BearingX, metrics.BearingY, metrics.Advance = height, width, 0, 101, width
        glyph.imageData = png(width, height, colour)
        pictures["u%X" % code] = glyph
    data = newTable("CBDT")
    data.version = 3
    data.strikeData = [pictures]
    font["CBLC"] = locations
    font["CBDT"] = data
    font.save(os.path.join(folder, "colour-emoji.ttf"))


def rectangles(boxes, headline=None):
    pen = TTGlyphPen(None)
    for left, bottom, right, top in boxes + ([headline] if headline else []):
        pen.moveTo((left, bottom))
        pen.lineTo((left, top))
        pen.lineTo((right, top))
        pen.lineTo((right, bottom))
        pen.closePath()
    return pen.glyph()


def build_devanagari(folder):
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString

    glyphs = {".notdef": rectangles([(50, 0, 450, 700)]), "space": rectangles([])}
    advances = {".notdef": 500, "space": 300}
    cmap = {0x20: "space"}
    for name, character, advance, bars in DEVANAGARI_LETTERS:
        marks = advance == 0
        glyphs[name] = rectangles(bars, None if marks else (0, 700, advance, 780))
        advances[name] = advance
        cmap[character] = name
    # The conjunct and the variant: outlines no letter has.
    glyphs["k_ssa"] = rectangles([(100, 0, 180, 700), (300, 0, 380, 500), (500, 0, 580, 700)], (0, 700, 700, 780))
    advances["k_ssa"] = 700
    glyphs["iimatra.alt"] = rectangles([(90, 0, 170, 1000), (0, 950, 90, 1000)])
    advances["iimatra.alt"] = 250
    order = list(glyphs)
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    glyf = builder.font["glyf"]
    builder.setupHorizontalMetrics({name: (advances[name], getattr(glyf[name], "xMin", 0)) for name in order})
    builder.setupHorizontalHeader(ascent=1000, descent=-300)
    builder.setupNameTable({"familyName": "Dax Deva", "styleName": "Regular", "psName": "DaxDeva-Regular"})
    builder.setupOS2(sTypoAscender=1000, sTypoDescender=-300, usWinAscent=1000, usWinDescent=300)
    builder.setupPost()
    addOpenTypeFeaturesFromString(builder.font, """
languagesystem DFLT dflt;
languagesystem dev2 dflt;
languagesystem deva dflt;
table GDEF { GlyphClassDef [ka nna da pa ra ssa ha imatra iimatra k_ssa iimatra.alt], , [virama anusvara], ; } GDEF;
feature akhn { sub ka virama ssa by k_ssa; } akhn;
feature psts { sub da iimatra' by iimatra.alt; } psts;
""")
    builder.save(os.path.join(folder, "deva.ttf"))


def build_symbol(folder):
    from fontTools import subset
    from fontTools.ttLib.tables._c_m_a_p import cmap_format_4

    font = TTFont(DEJAVU_SANS)
    options = subset.Options()
    options.layout_features = []
    options.notdef_outline = True
    options.name_IDs = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=range(0x20, 0x7F))
    subsetter.subset(font)
    unicode = font.getBestCmap()
    tables = []
    for _ in range(2):
        table = cmap_format_4(4)
        table.platformID, table.platEncID, table.language = 3, 0, 0
        table.cmap = {0xF000 + code: unicode[code] for code in range(0x20, 0x7F)}
        tables.append(table)
    font["cmap"].tables = tables
    name = font["name"]
    for record in list(name.names):
        if record.nameID in (1, 2, 3, 4, 6, 16, 17, 21, 22):
            name.names.remove(record)
    for name_id, text in ((1, "Dax Symbol Maps"), (2, "Regular"), (3, "Dax Symbol Maps Regular"), (4, "Dax Symbol Maps"),
                          (6, "DaxSymbolMaps-Regular")):
        name.setName(text, name_id, 3, 0, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    font["OS/2"].ulCodePageRange1 = 1 << 31  # the symbol character set
    font.save(os.path.join(folder, "symbol-maps.ttf"))


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    builders = {"short": build_short, "collection": build_collection, "cjk": build_cjk, "medium": build_medium,
                "names": build_names, "colour": build_colour, "devanagari": build_devanagari,
                "symbol": build_symbol}
    for name in argv[2:]:
        builders[name](argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
