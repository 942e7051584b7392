// Subsets checked by an independent script (check_subset.py, fontTools): every table decodes
// whole with its checksum right, the file's words add up to the font checksum, every glyph the
// text needs keeps its outline under its identifier and the character map maps the text as
// the font does. Then the collection's choice of face, the warnings, the missing tables, the
// damaged fonts, and the fonts whose structures lie, made into subsets by rptool ttf-subset.

#include "FontTestSupport.h"
#include "Failures.h"
#include "HostileFonts.h"

#include "report/export/ExportTexts.h"
#include "report/model/rpStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <tuple>

using namespace fonttest;
namespace hostile = testsupport::hostilefonts;

namespace {

// The subset of face `index` of the file for the text, as the PDF export makes it.
Bytes Subset(const Bytes& file, int index, const QString& text, std::vector<std::string>* warnings = nullptr)
{
    TrueTypeCollection collection;
    collection.Initialize(View(file));
    TrueTypeFont& face = *collection.GetFontCollection().at(static_cast<size_t>(index));
    face.PrepareFont(TrueTypeCollection::SkippedTables());
    const Bytes subset = collection.PackFont(index, GlyphsOf(face, text));
    if (warnings)
        *warnings = collection.Warnings();
    return subset;
}

// check_subset.py's verdict on the subset: its output, which starts with "subset ok" when
// every check passed.
std::string Check(const std::string& fontFile, int index, const Bytes& subset, const QString& text)
{
    QTemporaryDir folder;
    const std::string subsetFile = folder.filePath(QStringLiteral("subset.ttf")).toStdString();
    WriteBytes(subsetFile, subset);
    return CheckSubsetFile(fontFile, subsetFile, text.toStdString(), index);
}

struct SubsetCase {
    const char* name;
    std::function<std::string(const BuiltFonts&)> file;
    int index;
    const char* text;
};

void PrintTo(const SubsetCase& c, std::ostream* out)
{
    *out << c.name;
}

const SubsetCase kSubsetCases[] = {
    // Nested composites ("Ё" is E-with-breve's E plus a composite, "ǖ" macron plus ü), an
    // OS/2 table of version 1 (86 bytes), long loca, a kern table.
    {"DejaVuSans", [](const BuiltFonts&) { return kDejaVuSans; }, 0, "Ёмкость ǖ №12"},
    {"LiberationSans", [](const BuiltFonts&) { return kLiberationSans; }, 0, "Ѐ Часовые данные"},
    {"LiberationSansBold", [](const BuiltFonts&) { return kLiberationSansBold; }, 0, "Ѐ Часовые данные"},
    // Characters beyond U+FFFF: the character map of the subset has a format 12 subtable.
    {"DejaVuSansBeyondTheBmp", [](const BuiltFonts&) { return kDejaVuSans; }, 0, "Ё 𐌀𐌁 𝌆"},
    // Short loca entries; "B" is a composite of A, .notdef and A.
    {"ShortLoca", [](const BuiltFonts& built) { return built.Path("short.ttf"); }, 0, "B"},
    {"GlyphZeroAlone", [](const BuiltFonts&) { return kDejaVuSans; }, 0, ""},
    {"CollectionFirstFace", [](const BuiltFonts& built) { return built.Path("two-faces.ttc"); }, 0, "Ѐ Часовые"},
    {"CollectionSecondFace", [](const BuiltFonts& built) { return built.Path("two-faces.ttc"); }, 1, "Ѐ Часовые"},
};

class TrueTypeSubset : public ::testing::TestWithParam<SubsetCase> {};

TEST_P(TrueTypeSubset, CheckedByFontTools)
{
    const SubsetCase& c = GetParam();
    const BuiltFonts built({"short", "collection"});
    const std::string file = c.file(built);
    const QString text = QString::fromUtf8(c.text);
    std::vector<std::string> warnings;
    const Bytes original = ReadBytes(file);
    const Bytes subset = Subset(original, c.index, text, &warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_LE(subset.size(), original.size());
    const std::string verdict = Check(file, c.index, subset, text);
    EXPECT_EQ(verdict.rfind("subset ok", 0), 0u) << verdict;
}

INSTANTIATE_TEST_SUITE_P(Fonts, TrueTypeSubset, ::testing::ValuesIn(kSubsetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrueTypeSubsetCheck, NoticesALostOutline)
{
    // The checker itself: a subset made for "a" does not serve "Ё".
    const std::string file = kDejaVuSans;
    const Bytes subset = Subset(ReadBytes(file), 0, QStringLiteral("a"));
    const std::string verdict = Check(file, 0, subset, QStringLiteral("Ё"));
    EXPECT_NE(verdict.find("lost its outline"), std::string::npos) << verdict;
}

TEST(TrueTypeSubsetTables, PostBecomesVersion3AndShortTablesKeepTheirLength)
{
    const BuiltFonts built({"short"});
    QTemporaryDir folder;
    const std::string subsetFile = folder.filePath(QStringLiteral("s.ttf")).toStdString();
    WriteBytes(subsetFile, Subset(ReadBytes(built.Path("short.ttf")), 0, QStringLiteral("A")));
    int status = 0;
    auto facts = Facts(RunTool("font_facts.py", {subsetFile}, status));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(facts.at("post.version"), "196608"); // 3.0
    EXPECT_EQ(facts.at("post.italicAngle"), std::to_string(-12 * 65536 - 32768));
    EXPECT_EQ(facts.at("post.underlinePosition"), "-150");
    EXPECT_EQ(facts.at("post.underlineThickness"), "60");
    EXPECT_EQ(facts.at("post.isFixedPitch"), "1");
    const Bytes subset = ReadBytes(subsetFile);
    EXPECT_EQ(hostile::Table(subset, "post").length, 32u);

    // DejaVu Sans's OS/2 table is the 86-byte version 1: it stays so, nothing written over the
    // table after it.
    const Bytes dejavu = Subset(ReadBytes(kDejaVuSans), 0, QStringLiteral("Ё"));
    EXPECT_EQ(hostile::Table(dejavu, "OS/2").length, 86u);
}

TEST(TrueTypeSubsetTables, OnlyTheTablesAReaderDrawsWithAreKeptAndTheDirectoryFollows)
{
    // DejaVu Sans's FFTM table renamed DSIG: the subset leaves it out, and the layout tables
    // (a PDF reader never shapes with an embedded font), its MATH, gasp and kern; its
    // directory's binary-search fields count the tables kept.
    Bytes font = ReadBytes(kDejaVuSans);
    const hostile::TableRecord fftm = hostile::Table(font, "FFTM");
    std::memcpy(font.data() + fftm.record, "DSIG", 4);
    for (const char* tag : {"GPOS", "GSUB", "GDEF", "MATH", "gasp", "kern"})
        ASSERT_TRUE(hostile::FindTable(font, tag)) << tag;
    const Bytes subset = Subset(font, 0, QStringLiteral("abc"));
    std::vector<std::string> tags;
    const auto tables = platform::ReadBigEndian<uint16_t>(subset, 4);
    for (size_t i = 0; i < tables; ++i)
        tags.emplace_back(reinterpret_cast<const char*>(subset.data() + 12 + 16 * i), 4);
    EXPECT_EQ(tags, (std::vector<std::string>{"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca",
                                              "maxp", "name", "post", "prep"}));
    uint16_t power = 1;
    while (power * 2 <= tables)
        power = static_cast<uint16_t>(power * 2);
    EXPECT_EQ(platform::ReadBigEndian<uint16_t>(subset, 6), power * 16);
    EXPECT_EQ(platform::ReadBigEndian<uint16_t>(subset, 10), tables * 16 - power * 16);
}

TEST(TrueTypeSubsetTables, TheCharacterMapHoldsTheCharactersOfTheGlyphsKept)
{
    // Written afresh: the characters that map to a glyph of the subset, as the font maps
    // them, and nothing else (the other subtables of the font are not carried).
    TrueTypeCollection collection;
    collection.Initialize(View(ReadBytes(kDejaVuSans)));
    TrueTypeFont& face = *collection.GetFontCollection()[0];
    face.PrepareFont(TrueTypeCollection::SkippedTables());
    const std::vector<int> glyphs = GlyphsOf(face, QStringLiteral("Ab"));
    Bytes subset = collection.PackFont(0, glyphs);
    TrueTypeFont again(subset, ChecksumFaultAction::ThrowException, 0);
    again.PrepareFont({});
    EXPECT_EQ(again.cmap_table->GlyphOf(U'A'), glyphs[0]);
    EXPECT_EQ(again.cmap_table->GlyphOf(U'b'), glyphs[1]);
    EXPECT_EQ(again.cmap_table->GlyphOf(U'B'), 0);
    EXPECT_EQ(again.cmap_table->GlyphOf(U'𐌀'), 0);
    EXPECT_TRUE(again.cmap_table->groups.empty()) << "no character beyond U+FFFF: no format 12";
    const hostile::TableRecord cmap = hostile::Table(subset, "cmap");
    EXPECT_EQ(platform::ReadBigEndian<uint16_t>(subset, cmap.offset + 2), 1) << "one subtable";
}

// The subset of a collection chosen by font name, compared with those chosen by index.
TEST(TrueTypeCollectionChoice, ByNameWithStyleElseTheLastFace)
{
    const BuiltFonts built({"collection"});
    const Bytes file = ReadBytes(built.Path("two-faces.ttc"));
    const QString text = QStringLiteral("Ѐ Часовые");
    const Bytes regular = Subset(file, 0, text);
    const Bytes bold = Subset(file, 1, text);
    ASSERT_NE(regular, bold);

    TrueTypeCollection probe;
    probe.Initialize(View(file));
    probe.GetFontCollection()[0]->PrepareFont(TrueTypeCollection::SkippedTables());
    const std::vector<int> glyphs = GlyphsOf(*probe.GetFontCollection()[0], text);

    const struct {
        const char* name;
        uint32_t style;
        const Bytes* expected;
    } cases[] = {
        {"Liberation Sans", 0, &regular},
        {"Liberation Sans", kFontStyleBold, &bold},
        {"Liberation Sans", kFontStyleItalic, &bold},   // no "Liberation Sans Italic": the last face
        {"Nothing of the kind", 0, &bold},              // the last face
        {"ＭＳ ゴシック", kFontStyleBold, &bold},        // "MS Gothic Bold": none, the last face
    };
    for (const auto& c : cases) {
        TrueTypeCollection collection;
        collection.Initialize(View(file));
        TrpFont font;
        font.SetName(QString::fromUtf8(c.name));
        font.SetStyle(c.style);
        EXPECT_EQ(collection.PackFont(font, glyphs), *c.expected) << c.name << " style " << c.style;
    }

    // A single font is used whatever its name.
    const Bytes single = ReadBytes(kLiberationSans);
    TrueTypeCollection one;
    one.Initialize(View(single));
    TrpFont other;
    other.SetName(QStringLiteral("Courier New"));
    EXPECT_EQ(one.PackFont(other, glyphs), Subset(single, 0, text));
}

TEST(TrueTypeCollectionChoice, NoFaceGivesNothingAndAMissingFaceIsRefused)
{
    const Bytes empty = {'t', 't', 'c', 'f', 0, 2, 0, 0, 0, 0, 0, 0};
    TrueTypeCollection collection;
    collection.Initialize(View(empty));
    EXPECT_TRUE(collection.GetFontCollection().empty());
    EXPECT_TRUE(collection.PackFont(TrpFont(), std::vector<int>{1, 2}).empty());
    EXPECT_TRUE(collection.PackFont(3, std::vector<int>{1, 2}).empty());

    TrueTypeCollection single;
    single.Initialize(View(ReadBytes(kLiberationSans)));
    EXPECT_EQ(testsupport::MessageOf([&] { single.PackFont(1, {}); }), "The font file has no face 1 (it holds 1)");
}

TEST(TrueTypeFontKeepList, GlyphsOutside16BitsAreRefused)
{
    TrueTypeCollection collection;
    collection.Initialize(View(ReadBytes(kLiberationSans)));
    TrueTypeFont& face = *collection.GetFontCollection()[0];
    face.SetUsedGlyphs(std::vector<int>{5, 3, 5, 65535});
    EXPECT_EQ(face.ListOfUsedGlyphs(), (std::vector<uint16_t>{5, 3, 65535}));
    face.AddCharacterToKeepList(3);
    face.AddCharacterToKeepList(7);
    EXPECT_EQ(face.ListOfUsedGlyphs(), (std::vector<uint16_t>{5, 3, 65535, 7}));
    for (const int wrong : {65536, -1}) {
        EXPECT_EQ(testsupport::MessageOf([&] { face.SetUsedGlyphs(std::vector<int>{1, wrong}); }), "Format errir");
        EXPECT_EQ(face.ListOfUsedGlyphs().size(), 4u) << "the list stays as it was";
    }
}

// The 32-bit sum of the big-endian words of the bytes, for the expected checksum texts.
uint32_t WordSum(const Bytes& bytes, size_t offset, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += uint32_t(bytes[offset + i]) << (24 - 8 * (i % 4));
    return sum;
}

TEST(TrueTypeFontWarnings, ChecksumMismatchWarnsOrThrowsAndDuplicatesAreDropped)
{
    Bytes font = ReadBytes(kLiberationSans);
    const hostile::TableRecord name = hostile::Table(font, "name");
    font[name.offset + name.length - 1] ^= 0x01;
    const uint32_t stored = platform::ReadBigEndian<uint32_t>(font, name.record + 4);
    const std::string text = "Table ID \"name\" checksum error." + std::to_string(WordSum(font, name.offset, name.length)) +
                             " " + std::to_string(stored);

    std::vector<std::string> warnings;
    const Bytes subset = Subset(font, 0, QStringLiteral("abc"), &warnings);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Font table checksum error: " + text}));
    EXPECT_FALSE(subset.empty()) << "the subset goes on";

    Bytes copy = font;
    copy.resize(static_cast<size_t>(RoundUp4(copy.size())), 0);
    TrueTypeFont strict(copy, ChecksumFaultAction::ThrowException, 0);
    EXPECT_EQ(testsupport::MessageOf([&] { strict.PrepareFont({}); }), text);
    TrueTypeFont lenient(copy, ChecksumFaultAction::IgnoreChecksum, 0);
    lenient.PrepareFont({});
    EXPECT_TRUE(lenient.Warnings().empty());

    // head summed with its checkSumAdjustment in place, as some font makers sum it: sound, no
    // warning; the same sum one off is still a damaged head.
    for (const uint32_t off : {0u, 1u}) {
        Bytes summed = ReadBytes(kLiberationSans);
        const hostile::TableRecord head = hostile::Table(summed, "head");
        const uint32_t withAdjustment = WordSum(summed, head.offset, head.length) + off;
        for (int i = 0; i < 4; ++i)
            summed[head.record + 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(withAdjustment >> (24 - 8 * i));
        warnings.clear();
        EXPECT_FALSE(Subset(summed, 0, QStringLiteral("abc"), &warnings).empty());
        if (off == 0)
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        else
            EXPECT_EQ(warnings.size(), 1u) << "head's sum one off";
    }

    // gasp renamed cmap: the second cmap is dropped with a warning, the first one serves.
    Bytes twice = ReadBytes(kLiberationSans);
    std::memcpy(twice.data() + hostile::Table(twice, "gasp").record, "cmap", 4);
    warnings.clear();
    const Bytes kept = Subset(twice, 0, QStringLiteral("abc"), &warnings);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front(), "Font format error: Table ID \"cmap\" is listed twice; the second entry is ignored");
    EXPECT_FALSE(hostile::FindTable(kept, "gasp"));
}

struct RefusedCase {
    const char* name;
    std::function<Bytes(const Bytes&)> damage;
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

Bytes Renamed(Bytes font, const char* tag)
{
    std::memcpy(font.data() + hostile::Table(font, tag).record, "zzzz", 4);
    return font;
}

uint16_t g_selfComposite = 0; // the glyph CompositeOfItself made, packed by that case

// Damaged fonts, each made from Liberation Sans: the error text, and no crash (the sanitizer
// build reads nothing past the bytes).
const RefusedCase kRefusedCases[] = {
    {"TableOffsetPastEnd", [](const Bytes& f) { return hostile::TableOffsetPastEnd(f); }, "TrueType font format error"},
    {"LocaBeyondGlyf", [](const Bytes& f) { return hostile::LocaBeyondGlyf(f); }, "TrueType font format error"},
    {"NumTables65535", [](const Bytes& f) { return hostile::NumTables(f, 65535); }, "TrueType font format error"},
    {"CompositeOfItself", [](const Bytes& f) { return hostile::CompositeOfItself(f, &g_selfComposite); },
     "TrueType font format error"},
    {"TruncatedCollectionHeader", [](const Bytes&) { return hostile::TruncatedCollectionHeader(); },
     "TrueType font format error"},
    {"OS2Of10Bytes", [](const Bytes& f) { return hostile::OS2Length(f, 10); }, "TrueType font format error"},
    {"CollectionVersion3", [](const Bytes& f) { return hostile::CollectionOfVersion(f, 0x00030000); },
     "Unknown font collection version"},
    {"TablesShareBytes",
     [](const Bytes& f) {
         Bytes font = f;
         platform::WriteBigEndian<uint32_t>(font, hostile::Table(font, "cvt ").record + 8, hostile::Table(font, "glyf").offset);
         return font;
     },
     "TrueType font format error"},
    {"NotAFont", [](const Bytes& f) { return Bytes(f.begin() + 4, f.end()); }, "TrueType font format error"},
    {"FourBytesOnly", [](const Bytes& f) { return Bytes(f.begin(), f.begin() + 4); }, "TrueType font format error"},
    {"CutAfter3000Bytes", [](const Bytes& f) { return Bytes(f.begin(), f.begin() + 3000); }, "TrueType font format error"},
    {"LocaFormat2",
     [](const Bytes& f) {
         Bytes font = f;
         platform::WriteBigEndian<int16_t>(font, hostile::Table(font, "head").offset + 50, 2);
         return font;
     },
     "Unsupported Index to Location format"},
    {"NoHead", [](const Bytes& f) { return Renamed(f, "head"); }, "FontHeader not found."},
    {"NoMaxp", [](const Bytes& f) { return Renamed(f, "maxp"); }, "MaximuProfile not found."},
    {"NoHhea", [](const Bytes& f) { return Renamed(f, "hhea"); }, "HorizontalHeader not found."},
    {"NoOS2", [](const Bytes& f) { return Renamed(f, "OS/2"); }, "OS2WindowsMetrics table not found."},
    {"NoLoca", [](const Bytes& f) { return Renamed(f, "loca"); }, "IndexToLocation not found."},
    {"NoCmap", [](const Bytes& f) { return Renamed(f, "cmap"); }, "CMAP not found."},
    {"NoName", [](const Bytes& f) { return Renamed(f, "name"); }, "Name not found."},
    {"NoGlyf", [](const Bytes& f) { return Renamed(f, "glyf"); }, "Glyphs not found."},
    {"NoHmtx", [](const Bytes& f) { return Renamed(f, "hmtx"); }, "TrueType font format error"},
    // maxp's glyph count against loca and hmtx: a subset keeping a count the tables do not
    // hold is a font no reader takes.
    {"MaxpClaims65535Glyphs", [](const Bytes& f) { return hostile::NumGlyphs(f, 65535); }, "TrueType font format error"},
    {"MaxpClaimsNoGlyph", [](const Bytes& f) { return hostile::NumGlyphs(f, 0); }, "TrueType font format error"},
    {"HheaClaimsMoreMetricsThanGlyphs", [](const Bytes& f) { return hostile::NumberOfHMetrics(f, 65535); },
     "TrueType font format error"},
    {"HheaClaimsNoMetric", [](const Bytes& f) { return hostile::NumberOfHMetrics(f, 0); }, "TrueType font format error"},
    // A simple glyph whose contour count its bytes do not bear out: copied into the subset,
    // no reader could take the font.
    {"GlyphZeroClaims32767Contours", [](const Bytes& f) { return hostile::GlyphZeroContourCount(f); },
     "TrueType font format error"},
    {"HmtxCutShort", [](const Bytes& f) { return hostile::HmtxCutShort(f); }, "TrueType font format error"},
};

class TrueTypeHostile : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TrueTypeHostile, RefusedWithItsText)
{
    const RefusedCase& c = GetParam();
    g_selfComposite = 0;
    const Bytes font = c.damage(ReadBytes(kLiberationSans));
    const std::string message = testsupport::MessageOf([&] {
        TrueTypeCollection collection;
        collection.Initialize(View(font));
        TrueTypeFont& face = *collection.GetFontCollection().at(0);
        face.PrepareFont(TrueTypeCollection::SkippedTables());
        collection.PackFont(0, std::vector<int>{g_selfComposite, face.cmap_table->GetGlyphIndex(u'Ѐ')});
    });
    EXPECT_EQ(message, c.message);
}

INSTANTIATE_TEST_SUITE_P(DamagedFonts, TrueTypeHostile, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrueTypeHostileCounts, AGlyphCountLocaDoesNotHoldIsRefused)
{
    // The short font (three glyphs, four loca entries) with maxp claiming more: read on trust,
    // the subset kept the claim and fontTools found its loca corrupt.
    const BuiltFonts built({"short"});
    const Bytes font = ReadBytes(built.Path("short.ttf"));
    for (const uint16_t claimed : {uint16_t{65535}, uint16_t{4}})
        EXPECT_EQ(testsupport::MessageOf([&] { Subset(hostile::NumGlyphs(font, claimed), 0, QStringLiteral("B")); }),
                  "TrueType font format error")
            << claimed;
    EXPECT_FALSE(Subset(font, 0, QStringLiteral("B")).empty());
}

TEST(TrueTypeHostileCmap, AFormat4LengthPastTheTableIsSubsetWithTheLengthItWasReadWith)
{
    // The subtable is read as far as the table goes; the subset declares that length, not the
    // claim, and decodes in fontTools with every outline kept (checked against the sound font:
    // only the length differs).
    const QString text = QStringLiteral("Ѐ Часовые данные");
    const Bytes subset = Subset(hostile::Format4LengthPastTable(ReadBytes(kLiberationSans)), 0, text);
    const std::string verdict = Check(kLiberationSans, 0, subset, text);
    EXPECT_EQ(verdict.rfind("subset ok", 0), 0u) << verdict;
}

TEST(TrueTypeHostileComposites, ACycleThroughSeveralGlyphsIsRefused)
{
    // The short font's three glyphs made a chain: B holds A, A holds .notdef, .notdef holds B:
    // a cycle through three glyphs.
    const BuiltFonts built({"short"});
    Bytes font = ReadBytes(built.Path("short.ttf"));
    const hostile::TableRecord loca = hostile::Table(font, "loca");
    const hostile::TableRecord glyf = hostile::Table(font, "glyf");
    for (const auto& [glyph, component] : {std::pair{0, 2}, std::pair{1, 0}}) {
        const size_t at = glyf.offset + platform::ReadBigEndian<uint16_t>(font, loca.offset + 2 * glyph) * 2u;
        std::fill(font.begin() + static_cast<std::ptrdiff_t>(at), font.begin() + static_cast<std::ptrdiff_t>(at + 16), 0);
        platform::WriteBigEndian<int16_t>(font, at, -1);
        platform::WriteBigEndian<uint16_t>(font, at + 12, static_cast<uint16_t>(component));
    }
    EXPECT_EQ(testsupport::MessageOf([&] { Subset(font, 0, QStringLiteral("B")); }), "TrueType font format error");
    // Glyph 0 alone (kept in every subset) runs into the same cycle.
    EXPECT_EQ(testsupport::MessageOf([&] { Subset(font, 0, QString()); }), "TrueType font format error");
}

// Fonts whose structures a subset used to carry without reading them: each is refused with its
// text, or made into a subset that fontTools reads whole and that serves the text as the
// sound font it was made from does.
struct LyingCase {
    const char* name;
    std::function<Bytes()> font;
    const std::string* sound; // the font it was made from
    const char* text;
    const char* refusal;   // null: a subset
    bool unhinted = false; // the subset goes without the font's hinting
};

const char* const kLatinCyrillic = "Ѐ Часовые данные";
const char* const kDejaVuText = "Ёмкость ǖ №12 𐌀";
const char* const kFormatError = "TrueType font format error";

Bytes Liberation()
{
    return ReadBytes(kLiberationSans);
}

Bytes DejaVu()
{
    return ReadBytes(kDejaVuSans);
}

const LyingCase kLyingCases[] = {
    // The character map is written afresh from the subtables read (format 4 and 12 of the
    // Windows Unicode encodings): the others are not carried, whatever they hold.
    {"CmapFormat12Of2147483647Groups", [] { return hostile::CmapFormat12Groups(DejaVu(), 0x7FFFFFFF); }, &kDejaVuSans,
     kDejaVuText, kFormatError},
    {"CmapFormat4RangeOffsetPastTheArray", [] { return hostile::CmapRangeOffsetPastArray(Liberation(), 0x2000); },
     &kLiberationSans, kLatinCyrillic, nullptr},
    {"CmapFormat2", [] { return hostile::CmapWithSubtableOfFormat(Liberation(), 2); }, &kLiberationSans, kLatinCyrillic, nullptr},
    {"CmapFormat8", [] { return hostile::CmapWithSubtableOfFormat(Liberation(), 8); }, &kLiberationSans, kLatinCyrillic, nullptr},
    {"CmapFormat10", [] { return hostile::CmapWithSubtableOfFormat(Liberation(), 10); }, &kLiberationSans, kLatinCyrillic, nullptr},
    {"CmapFormat12OfGroupsNotThereAdded", [] { return hostile::CmapWithSubtableOfFormat(Liberation(), 12); },
     &kLiberationSans, kLatinCyrillic, kFormatError},
    {"CmapFormat13", [] { return hostile::CmapWithSubtableOfFormat(Liberation(), 13); }, &kLiberationSans, kLatinCyrillic, nullptr},
    {"CmapFormat14", [] { return hostile::CmapWithSubtableOfFormat(Liberation(), 14); }, &kLiberationSans, kLatinCyrillic, nullptr},
    {"CmapFormat99", [] { return hostile::CmapWithSubtableOfFormat(Liberation(), 99); }, &kLiberationSans, kLatinCyrillic, nullptr},
    // Glyphs: a contour count below -1 is no glyph; a composite's instructions must lie in it.
    {"GlyphOfContourCountMinus2", [] { return hostile::FixChecksums(hostile::GlyphZeroContourCount(Liberation(), -2)); },
     &kLiberationSans, kLatinCyrillic, kFormatError},
    {"GlyphOfContourCountMinus3", [] { return hostile::FixChecksums(hostile::GlyphZeroContourCount(Liberation(), -3)); },
     &kLiberationSans, kLatinCyrillic, kFormatError},
    {"GlyphOfContourCountMinus32768",
     [] { return hostile::FixChecksums(hostile::GlyphZeroContourCount(Liberation(), -32768)); }, &kLiberationSans,
     kLatinCyrillic, kFormatError},
    {"CompositeInstructionsPastItsEnd", [] { return hostile::GlyphZeroInstructionsPastItsEnd(Liberation()); },
     &kLiberationSans, kLatinCyrillic, kFormatError},
    {"FlagsRepeatedPastTheLastPoint", [] { return hostile::GlyphZeroFlagsPastItsLastPoint(Liberation()); },
     &kLiberationSans, kLatinCyrillic, kFormatError},
    // A glyph is kept as far as it was read: the other glyph's bytes after it are left out.
    {"GlyphWithNoisePastItsEnd", [] { return hostile::GlyphZeroWithNoisePastItsEnd(Liberation()); }, &kLiberationSans,
     kLatinCyrillic, nullptr},
    // Tables the subset does not need are left out wherever they lie; those it keeps may not
    // share bytes with another or with the directory.
    {"MathOverGpos",
     [] {
         const Bytes font = DejaVu();
         return hostile::TablePlacedAt(font, "MATH", hostile::Table(font, "GPOS").offset, hostile::Table(font, "MATH").length);
     },
     &kDejaVuSans, kDejaVuText, nullptr},
    {"GaspOverGlyf",
     [] {
         const Bytes font = Liberation();
         return hostile::TablePlacedAt(font, "gasp", hostile::Table(font, "glyf").offset + 2, 16);
     },
     &kLiberationSans, kLatinCyrillic, nullptr},
    {"OS2InTheDirectory", [] { return hostile::TablePlacedAt(Liberation(), "OS/2", 12, 96); }, &kLiberationSans,
     kLatinCyrillic, kFormatError},
    {"OS2OverName",
     [] {
         const Bytes font = Liberation();
         return hostile::TablePlacedAt(font, "OS/2", hostile::Table(font, "name").offset, 96);
     },
     &kLiberationSans, kLatinCyrillic, kFormatError},
    // Tables kept hold only what their fields are: a version the bytes do not hold is saved
    // as the latest they hold, bytes past the fields are left out.
    {"OS2Version5Of96Bytes", [] { return hostile::OS2Version(Liberation(), 5); }, &kLiberationSans, kLatinCyrillic, nullptr},
    {"OS2Version99", [] { return hostile::OS2Version(Liberation(), 99); }, &kLiberationSans, kLatinCyrillic, nullptr},
    {"OS2Version0Of96Bytes", [] { return hostile::OS2Version(Liberation(), 0); }, &kLiberationSans, kLatinCyrillic, nullptr},
    {"OS2Version1Of86BytesFromDejaVu", [] { return hostile::OS2Version(DejaVu(), 1); }, &kDejaVuSans, kDejaVuText, nullptr},
    {"HeadOf56Bytes", [] { return hostile::HeadWithTwoMoreBytes(Liberation()); }, &kLiberationSans, kLatinCyrillic, nullptr},
    {"MaxpOfVersionHalf", [] { return hostile::MaxpVersionHalf(Liberation()); }, &kLiberationSans, kLatinCyrillic, nullptr},
    {"CvtOfOddLength", [] { return hostile::CvtOfOddLength(Liberation()); }, &kLiberationSans, kLatinCyrillic, nullptr},
    {"NameRecordPastTheStorage", [] { return hostile::NameRecordPastStorage(Liberation()); }, &kLiberationSans,
     kLatinCyrillic, nullptr},
    // Hinting whose pushes run past the end of their program: the subset goes without any
    // hinting, its outlines as they are.
    {"FpgmPushPastItsEnd", [] { return hostile::ProgramPushPastItsEnd(Liberation(), "fpgm"); }, &kLiberationSans,
     kLatinCyrillic, nullptr, true},
    {"PrepPushPastItsEnd", [] { return hostile::ProgramPushPastItsEnd(Liberation(), "prep"); }, &kLiberationSans,
     kLatinCyrillic, nullptr, true},
    {"PrepPushWordsPastItsEnd", [] { return hostile::ProgramPushPastItsEnd(Liberation(), "prep", {0xB9, 0x01, 0x02, 0x03}); },
     &kLiberationSans, kLatinCyrillic, nullptr, true},
    {"FpgmPushOfNoValues", [] { return hostile::ProgramPushPastItsEnd(Liberation(), "fpgm", {0x40, 0x00, 0xB0, 0x01}); },
     &kLiberationSans, kLatinCyrillic, nullptr, true},
    // Pushes that read what they take, at the very end: the hinting is kept.
    {"FpgmEndingInWholePushes",
     [] { return hostile::ProgramPushPastItsEnd(Liberation(), "fpgm", {0x41, 0x01, 0x00, 0x07, 0xB8, 0x00, 0x02}); },
     &kLiberationSans, kLatinCyrillic, nullptr},
    {"GlyphInstructionsPushPastTheirEnd", [] { return hostile::GlyphZeroPushPastItsInstructions(Liberation()); },
     &kLiberationSans, kLatinCyrillic, nullptr, true},
    // A component placed by matching points whose point is not there.
    {"MatchedPointPastTheGlyphSoFar", [] { return hostile::GlyphZeroMatchingPoints(Liberation(), 1, 0); },
     &kLiberationSans, kLatinCyrillic, kFormatError},
    {"MatchedPointPastTheComponent", [] { return hostile::GlyphZeroMatchingPoints(Liberation(), 0, 1); },
     &kLiberationSans, kLatinCyrillic, kFormatError},
    // A font without the advance widths every reader needs.
    {"NoHmtx", [] { return hostile::WithoutTable(Liberation(), "hmtx"); }, &kLiberationSans, kLatinCyrillic,
     kFormatError},
};

// Each font made into a subset as the PDF export makes it (rptool ttf-subset takes a few of
// them too); the subsets of one sound font, text and hinting are checked by one run of the
// checker, which reads the sound font once.
TEST(TrueTypeLyingStructures, RefusedOrASubsetReadWhole)
{
    QTemporaryDir folder;
    std::map<std::tuple<std::string, std::string, bool>, std::vector<std::pair<std::string, std::string>>> made;
    int n = 0;
    for (const LyingCase& c : kLyingCases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.text);
        Bytes subset;
        const std::string message = testsupport::MessageOf([&] { subset = Subset(c.font(), 0, text); });
        if (c.refusal != nullptr) {
            EXPECT_EQ(message, c.refusal);
            continue;
        }
        EXPECT_EQ(message, "no exception");
        const std::string out = folder.filePath(QStringLiteral("subset%1.ttf").arg(n++)).toStdString();
        WriteBytes(out, subset);
        made[{*c.sound, c.text, c.unhinted}].emplace_back(out, c.name);
    }
    ASSERT_EQ(made.size(), 3u);
    for (const auto& [fontTextHinting, subsets] : made) {
        const auto& [font, text, unhinted] = fontTextHinting;
        std::vector<std::string> arguments = {font, subsets.front().first, text};
        if (unhinted)
            arguments.push_back("--unhinted");
        for (size_t i = 1; i < subsets.size(); ++i)
            arguments.insert(arguments.end(), {"--more", subsets[i].first});
        int status = 0;
        const std::string verdicts = RunTool("check_subset.py", arguments, status);
        for (const auto& [file, name] : subsets)
            EXPECT_NE(verdicts.find(file + ": subset ok"), std::string::npos) << name << ":\n" << verdicts;
        EXPECT_EQ(status, 0) << verdicts;
    }
}

// A composite placed by matching points that are there is sound: kept whole, hinting and all,
// and read whole (its points placed) by fontTools, checked against the font it was made from.
TEST(TrueTypePointMatching, MatchedPointsThatAreThereAreKept)
{
    QTemporaryDir folder;
    const std::string file = folder.filePath(QStringLiteral("matching.ttf")).toStdString();
    const Bytes font = hostile::GlyphZeroMatchingPoints(Liberation(), 0, 0);
    WriteBytes(file, font);
    const QString text = QString::fromUtf8(kLatinCyrillic);
    const Bytes subset = Subset(font, 0, text);
    EXPECT_TRUE(hostile::FindTable(subset, "fpgm"));
    const std::string verdict = Check(file, 0, subset, text);
    EXPECT_EQ(verdict.rfind("subset ok", 0), 0u) << verdict;
}

} // namespace
