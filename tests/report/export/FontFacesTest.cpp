// A report font is drawn in the face its name resolves to as fontconfig matches it, and the PDF
// export embeds that face: each subset's own name table, read by fontTools, names the face
// fc-match gives for the same name and style. A damaged face file in a font folder of the
// user's is passed over for the sound file of its family and style and named once on stderr,
// in Russian words of its fault; a family whose only face is damaged is drawn in the next face
// fontconfig sorts on every road; with only the damaged file installed, the export is refused
// with the family and the file. A family
// with a regular face only has its bold and italic made up on every road. Letters no installed
// TrueType face has are said, with the package that would draw them, and drawn once a face has
// them; letters from an upright face lean in an italic memo.

#include "FontMatch.h"
#include "FontTestSupport.h"
#include "HostileFonts.h"
#include "EngineFixtures.h"
#include "RtlFallbackChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

namespace hostile = testsupport::hostilefonts;
using fonttest::Bytes;

// The memos of font-names.zi3: each name in the four styles (regular, bold, italic, bold
// italic), in this order, one memo a line.
const char* const kNames[] = {"DejaVu Sans",     "DejaVu Serif", "dejavu serif", "DejaVu Sans Mono", "Liberation Sans",
                              "Liberation Serif", "Liberation Mono", "Arial", "Times New Roman", "Courier New",
                              "Calibri",          "Carlito",      "Tahoma",       "No Such Family 42"};
const char* const kText = "Hamburgefonstiv Съешь ещё 0123";
constexpr qsizetype kFontNameMemos = qsizetype(std::size(kNames)) * 4;
const char* const kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

std::string ReportFile(const char* name)
{
    return QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString() + "/../../engine/data/reports/" +
           name;
}

using fonttest::Rptool;
using fonttest::RunWith;

// The memos a road said it drew as their refusal (their font no face can draw), from what it
// wrote on stderr: each such memo's name, once a message.
QStringList MarkedMemos(const QString& err)
{
    QStringList names;
    static const QRegularExpression said(QStringLiteral("^Текстовый объект «([^»]+)» не будет нарисован: "),
                                         QRegularExpression::MultilineOption);
    for (auto it = said.globalMatch(err); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// The PDF name the export gives a report font in a style ("DejaVu#20Serif,Bold").
QByteArray PdfName(const std::string& name, int style)
{
    QByteArray pdf = QByteArray::fromStdString(name).replace(" ", "#20");
    if (style != 0)
        pdf += QByteArray(",") + ((style & 1) != 0 ? "Bold" : "") + ((style & 2) != 0 ? "Italic" : "");
    return pdf;
}

// The embedded subsets of an uncompressed PDF by their names without the subset tag.
std::map<QByteArray, QByteArray> SubsetsByName(const std::string& pdfFile)
{
    QFile pdf(QString::fromStdString(pdfFile));
    EXPECT_TRUE(pdf.open(QIODevice::ReadOnly)) << pdfFile;
    std::map<QByteArray, QByteArray> subsets;
    for (const auto& [name, bytes] : fonttest::EmbeddedFonts(pdf.readAll()))
        subsets[name.mid(name.indexOf('+') + 1)] = bytes;
    return subsets;
}

class FontNames : public testing::TestWithParam<const char*> {};

// Every name and style of font-names.zi3, prepared and exported by rptool under the locale:
// the subset embedded under the report's name for the font is the face fc-match gives (its
// family and full name as the subset's own name table says), and the names that differ on
// this machine are drawn in faces that differ ("DejaVu Serif" is no longer DejaVu Sans).
TEST_P(FontNames, EachSubsetIsTheFaceFcMatchGivesForTheNameAndStyle)
{
    QTemporaryDir folder;
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    const std::vector<std::string> environment = {std::string("LC_ALL=") + GetParam()};
    const auto prepared = RunWith(environment, {Rptool(), "prepare", ReportFile("font-names.zi3"), "--out", path("a.zp3")});
    ASSERT_EQ(prepared.status, 0) << prepared.err;
    const auto exported = RunWith(environment, {Rptool(), "export", path("a.zp3"), "--format", "pdf", "--out",
                                                path("a.pdf"), "--set", "Compressed=False"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    const std::map<QByteArray, QByteArray> subsets = SubsetsByName(path("a.pdf"));
    // Every subset written out and read by one run of fontTools; fc-match's answer for a name and
    // style, which the locale does not change, asked once for both locales.
    std::vector<std::string> files;
    for (const char* name : kNames) {
        for (int style = 0; style < 4; ++style) {
            const auto subset = subsets.find(PdfName(name, style));
            ASSERT_NE(subset, subsets.end()) << name << " " << style;
            files.push_back(path(("subset" + std::to_string(files.size()) + ".ttf").c_str()));
            fonttest::WriteBytes(files.back(), Bytes(subset->second.begin(), subset->second.end()));
        }
    }
    int status = 0;
    const std::vector<std::map<std::string, std::string>> factsOfEach = fonttest::FactsOfEach(files, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(factsOfEach.size(), files.size());
    static std::map<std::string, testsupport::FontMatch> matches;
    std::map<std::string, std::string> familyOf;
    size_t file = 0;
    for (const char* name : kNames) {
        for (int style = 0; style < 4; ++style, ++file) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(style));
            const std::map<std::string, std::string>& facts = factsOfEach[file];
            ASSERT_EQ(facts.at("font"), files[file]);
            const std::string key = std::string(name) + ":" + std::to_string(style);
            if (!matches.contains(key))
                matches[key] = testsupport::FcMatch(name, (style & 1) != 0, (style & 2) != 0);
            const testsupport::FontMatch& matched = matches[key];
            EXPECT_EQ(facts.at("name.1"), matched.Family);
            EXPECT_EQ(facts.at("name.4"), matched.FullName);
            if (style == 0)
                familyOf[name] = facts.at("name.1");
        }
    }
    EXPECT_EQ(familyOf["DejaVu Serif"], "DejaVu Serif");
    EXPECT_EQ(familyOf["dejavu serif"], "DejaVu Serif");
    EXPECT_EQ(familyOf["DejaVu Sans Mono"], "DejaVu Sans Mono");
    EXPECT_EQ(familyOf["Liberation Serif"], "Liberation Serif");
    EXPECT_EQ(familyOf["Arial"], "Liberation Sans");
    EXPECT_EQ(familyOf["No Such Family 42"], "DejaVu Sans");
}

INSTANTIATE_TEST_SUITE_P(Locales, FontNames, testing::Values("C", "ru_RU.UTF-8"), [](const auto& info) {
    return std::string(info.param[0] == 'C' ? "C" : "Russian");
});

struct DamageCase {
    const char* Name;
    Bytes (*Damage)(Bytes font);
};

// Each fault in a copy that fontconfig sorts before the sound file: its revision is raised (the
// newer copy first), every checksum made right, so the fault is the only one.
const DamageCase kDamages[] = {
    {"ShortHmtx", [](Bytes font) { return hostile::HmtxCutShort(std::move(font)); }},
    {"SmallMaxp",
     [](Bytes font) {
         const uint16_t glyphs = platform::ReadBigEndian<uint16_t>(font, hostile::Table(font, "maxp").offset + 4);
         return hostile::NumGlyphs(std::move(font), static_cast<uint16_t>(glyphs / 2));
     }},
    {"LyingCmap", [](Bytes font) { return hostile::CmapGlyphsPastCount(std::move(font)); }},
    {"GlyphZeroOfNoKind", [](Bytes font) { return hostile::GlyphZeroContourCount(std::move(font), -2); }},
    {"GlyfCutShort", [](Bytes font) { return hostile::GlyfCutShort(std::move(font)); }},
    {"LocaBeyondGlyf", [](Bytes font) { return hostile::LocaBeyondGlyf(std::move(font)); }},
};

Bytes Damaged(const DamageCase& c, const std::string& font = kDejaVuSerif)
{
    return hostile::FixChecksums(hostile::NewerRevisionUnchecked(c.Damage(fonttest::ReadBytes(font))));
}

class DamagedFaces : public testing::TestWithParam<DamageCase> {};

// A damaged copy of DejaVu Serif in a font folder of the user's: the export writes the file with
// the sound face embedded (fontTools finds its outlines and character map those of the
// installed file) and names the damaged file once on stderr, with no library line; fontconfig
// sorts the damaged copy first, as it does for the newer one.
TEST_P(DamagedFaces, ArePassedOverForTheSoundFaceWithOneWarning)
{
    const DamageCase& c = GetParam();
    testsupport::PrivateFonts fonts;
    const std::string damaged = fonts.File("fonts/DejaVuSerif.ttf");
    fonttest::WriteBytes(damaged, Damaged(c));
    ASSERT_EQ(testsupport::FcMatch("DejaVu Serif", false, false, fonts.Environment()).File, damaged) << "fontconfig sorts the copy first";

    const auto prepared = RunWith(fonts.Environment(), {Rptool(), "prepare", ReportFile("font-names.zi3"), "--out",
                                                        fonts.File("a.zp3")});
    ASSERT_EQ(prepared.status, 0) << prepared.err;
    const auto exported = RunWith(fonts.Environment(), {Rptool(), "export", fonts.File("a.zp3"), "--format", "pdf",
                                                        "--out", fonts.File("a.pdf"), "--set", "Compressed=False"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const QString err = QString::fromStdString(exported.err);
    EXPECT_EQ(err.count(QString::fromStdString(damaged)), 1) << exported.err;
    EXPECT_TRUE(err.contains(QStringLiteral("Файл шрифта «%1» пропущен: ").arg(QString::fromStdString(damaged))))
        << exported.err;
    EXPECT_FALSE(err.contains(QStringLiteral("load glyph"))) << exported.err;
    const std::map<QByteArray, QByteArray> subsets = SubsetsByName(fonts.File("a.pdf"));
    const auto subset = subsets.find("DejaVu#20Serif");
    ASSERT_NE(subset, subsets.end());
    fonttest::WriteBytes(fonts.File("subset.ttf"), Bytes(subset->second.begin(), subset->second.end()));
    const std::string verdict = fonttest::CheckSubsetFile(kDejaVuSerif, fonts.File("subset.ttf"), kText);
    EXPECT_EQ(verdict.rfind("subset ok", 0), 0u) << verdict;
}

// With only the damaged file installed, no face can draw the report's fonts: each memo of the
// report is drawn in the PDF export as its refusal, as on the screen and paper, and named once on
// stderr with the reader's own words, the family and the file tried, no package to install (the
// family's files are there); the export ends with 0 and its file written.
TEST_P(DamagedFaces, AloneMarkEachMemoWithTheFamilyAndTheFile)
{
    const DamageCase& c = GetParam();
    QTemporaryDir folder;
    const std::string zp3 = folder.filePath(QStringLiteral("a.zp3")).toStdString();
    ASSERT_EQ(testsupport::RunProgram({Rptool(), "prepare", ReportFile("font-names.zi3"), "--out", zp3}).status, 0);
    testsupport::PrivateFonts fonts(true);
    const std::string damaged = fonts.File("fonts/DejaVuSerif.ttf");
    fonttest::WriteBytes(damaged, Damaged(c));
    ASSERT_EQ(testsupport::FcMatch("Arial", false, false, fonts.Environment()).File, damaged) << "the only font";

    const auto exported = RunWith(fonts.Environment(), {Rptool(), "export", zp3, "--format", "pdf", "--out",
                                                        fonts.File("a.pdf")});
    EXPECT_EQ(exported.status, 0) << exported.err;
    const QString err = QString::fromStdString(exported.err);
    const QStringList marked = MarkedMemos(err);
    EXPECT_EQ(marked.size(), kFontNameMemos) << exported.err;
    EXPECT_EQ(QSet<QString>(marked.begin(), marked.end()).size(), kFontNameMemos);
    // The face's fault in Russian words first, whatever it is.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("» не будет нарисован: [а-яё][^:]*: ни одно начертание шрифта «DejaVu Serif» "))
                    .match(err)
                    .hasMatch())
        << exported.err;
    EXPECT_TRUE(err.contains(QStringLiteral("проверены файлы: «%1»").arg(QString::fromStdString(damaged))))
        << exported.err;
    EXPECT_FALSE(err.contains(QStringLiteral("установите пакет"))) << exported.err;
    EXPECT_FALSE(err.contains(QStringLiteral("load glyph"))) << exported.err;
    EXPECT_TRUE(QFileInfo::exists(fonts.Path("a.pdf")));
}

// The face Arabic in "Arial" falls back to is chosen with the same checks: a damaged copy of
// DejaVu Sans, which fontconfig sorts first for those letters, is passed over for the installed
// DejaVu Sans, named once, and the letters are embedded with the sound face's outlines.
TEST_P(DamagedFaces, ArePassedOverAsFallbackFacesToo)
{
    const DamageCase& c = GetParam();
    testsupport::PrivateFonts fonts;
    const std::string damaged = fonts.File("fonts/DejaVuSans.ttf");
    fonttest::WriteBytes(damaged, Damaged(c, fonttest::kDejaVuSans));
    ASSERT_EQ(testsupport::FcMatch("DejaVu Sans", false, false, fonts.Environment()).File, damaged);

    const auto prepared = RunWith(fonts.Environment(), {Rptool(), "prepare", ReportFile("rtl-fallback.zi3"), "--out",
                                                        fonts.File("a.zp3")});
    ASSERT_EQ(prepared.status, 0) << prepared.err;
    const auto exported = RunWith(fonts.Environment(), {Rptool(), "export", fonts.File("a.zp3"), "--format", "pdf",
                                                        "--out", fonts.File("a.pdf"), "--set", "Compressed=False"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const QString err = QString::fromStdString(exported.err);
    EXPECT_EQ(err.count(QString::fromStdString(damaged)), 1) << exported.err;
    EXPECT_FALSE(err.contains(QStringLiteral("load glyph"))) << exported.err;
    const std::map<QByteArray, QByteArray> subsets = SubsetsByName(fonts.File("a.pdf"));
    const auto subset = subsets.find("DejaVu#20Sans");
    ASSERT_NE(subset, subsets.end());
    fonttest::WriteBytes(fonts.File("subset.ttf"), Bytes(subset->second.begin(), subset->second.end()));
    const std::string verdict = fonttest::CheckSubsetFile(fonttest::kDejaVuSans, fonts.File("subset.ttf"),
                                                            glyphlines::ArabicOfRegularMemos().toStdString());
    EXPECT_EQ(verdict.rfind("subset ok", 0), 0u) << verdict;
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedFaces, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// The darkness of a part of a picture, summed over its pixels.
long Darkness(const QImage& image, const QRect& part)
{
    long sum = 0;
    const QRect inside = part.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            sum += 255 - qGray(image.pixel(x, y));
    return sum;
}

// A memo's row of synthetic-styles.zi3 on a page drawn at 96 dots per inch times `scale` (the
// page's 10 mm margins, the memos 700 x 40 pixels and 60 pixels apart).
QRect RowOfStyle(int style, int scale = 1)
{
    return QRect(38 * scale, (38 + 60 * style) * scale, 700 * scale, 40 * scale);
}

// The ink of each memo of synthetic-styles.zi3 on a page drawn at 96 dots per inch.
std::vector<long> InkOfStyles(const QImage& page)
{
    std::vector<long> ink;
    for (int style = 0; style < 4; ++style)
        ink.push_back(Darkness(page, RowOfStyle(style)));
    return ink;
}

// A memo's row of the page as an image of its own.
QImage RowOf(const QImage& page, int style)
{
    return page.copy(RowOfStyle(style));
}

// How far the ink of a line of text in the upper third of its height stands right of the ink
// in its lower third, in pixels: what a slant adds to the letters' own shapes.
double Lean(const QImage& image, const QRect& part)
{
    const QRect inside = part.intersected(image.rect());
    int top = inside.bottom();
    int bottom = inside.top();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                break;
            }
    if (top > bottom)
        return 0;
    const auto centre = [&](int from, int to) {
        double moment = 0;
        double sum = 0;
        for (int y = from; y <= to; ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const int dark = 255 - qGray(image.pixel(x, y));
                moment += double(dark) * x;
                sum += dark;
            }
        return sum > 0 ? moment / sum : 0.0;
    };
    const int third = (bottom - top) / 3;
    return centre(top, top + third) - centre(bottom - third, bottom);
}

// The share of the pixels dark in either drawing of a part that are dark in one only.
double Mismatch(const QImage& a, const QImage& b, const QRect& part)
{
    long either = 0;
    long one = 0;
    const QRect inside = part.intersected(a.rect()).intersected(b.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const bool inA = qGray(a.pixel(x, y)) < 128;
            const bool inB = qGray(b.pixel(x, y)) < 128;
            either += (inA || inB) ? 1 : 0;
            one += inA != inB ? 1 : 0;
        }
    return either > 0 ? double(one) / double(either) : 0.0;
}

} // namespace

// A font folder of the test's own holding the family of synthetic-styles.zi3, whose one face is
// regular: its bold and italic are made up.
class SyntheticStyles : public testing::Test {
protected:
    SyntheticStyles() { fonts.AddRegularOnlyFamily(QString::fromLatin1(enginefixtures::kSyntheticStylesFamily)); }

    // A program run with the folder's fontconfig (and `more` in its environment), which must end
    // with 0.
    testsupport::ProgramRun Run(const std::vector<std::string>& argv, const std::string& more = {})
    {
        std::vector<std::string> environment = fonts.Environment();
        if (!more.empty())
            environment.push_back(more);
        testsupport::ProgramRun done = RunWith(environment, argv);
        EXPECT_EQ(done.status, 0) << done.err;
        return done;
    }

    // synthetic-styles.zi3 prepared, exported (uncompressed) and printed into PDF files, and drawn
    // on the screen (zp3-render) at 96 dots per inch times `scale`, the files read back by
    // pdftoppm at that resolution: screen.png, export.png and paper.png in the folder. With
    // `quiet`, no program says anything on stderr.
    void DrawOnEveryRoad(int scale, bool quiet)
    {
        const auto run = [&](const std::vector<std::string>& argv) {
            const testsupport::ProgramRun done = Run(argv);
            if (quiet) {
                EXPECT_EQ(done.err, "") << argv[1];
            }
        };
        run({Rptool(), "prepare", ReportFile("synthetic-styles.zi3"), "--out", fonts.File("a.zp3")});
        run({Rptool(), "export", fonts.File("a.zp3"), "--format", "pdf", "--out", fonts.File("export.pdf"), "--set",
             "Compressed=False"});
        run({Rptool(), "print", fonts.File("a.zp3"), "--pdf", fonts.File("paper.pdf")});
        run({Rptool(), "zp3-render", fonts.File("a.zp3"), "--page", "1", "--scale", std::to_string(scale), "--out",
             fonts.File("screen.png")});
        std::string output;
        for (const char* road : {"export", "paper"})
            ASSERT_EQ(testsupport::RunCommand("pdftoppm -r " + std::to_string(96 * scale) + " -png -singlefile '" +
                                                  fonts.File(road) + ".pdf' '" + fonts.File(road) + "'",
                                              output),
                      0)
                << output;
    }

    testsupport::PrivateFonts fonts;
};

// A family of the user's own with a regular face only: its bold and italic memos are that face
// made up as fontconfig asks, on every road: the screen (zp3-render), paper (printed into a PDF
// file) and the PDF export, each read back by pdftoppm. A bold memo carries more ink than the
// regular one, an italic one as much but leaning; the PDF export embeds the one face under the
// family's name, none of its subsets named bold or italic (the face it holds is neither).
TEST_F(SyntheticStyles, BoldAndItalicAreMadeUpOnEveryRoad)
{
    ASSERT_NO_FATAL_FAILURE(DrawOnEveryRoad(1, true));
    for (const char* road : {"screen", "paper", "export"}) {
        SCOPED_TRACE(road);
        const QImage page(fonts.Path(road) + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        const std::vector<long> ink = InkOfStyles(page);
        EXPECT_GT(ink[0], 0);
        EXPECT_GT(ink[1], ink[0] * 115 / 100) << "bold";
        EXPECT_NEAR(static_cast<double>(ink[2]), static_cast<double>(ink[0]), ink[0] * 0.12) << "italic";
        EXPECT_NE(RowOf(page, 2), RowOf(page, 0)) << "italic";
        EXPECT_GT(ink[3], ink[2] * 115 / 100) << "bold italic";
    }

    // The family's subsets (one a style, all of the one face) under its name alone; beside them
    // the fifth memo's DejaVu Sans.
    std::map<QByteArray, QByteArray> subsets = SubsetsByName(fonts.File("export.pdf"));
    ASSERT_EQ(subsets.erase("DejaVu#20Sans"), 1u);
    ASSERT_FALSE(subsets.empty());
    for (const auto& [name, bytes] : subsets) {
        EXPECT_EQ(name.toStdString(), "Dax#20Solo#20Sans");
        fonttest::WriteBytes(fonts.File("subset.ttf"), Bytes(bytes.begin(), bytes.end()));
        int status = 0;
        const std::map<std::string, std::string> facts =
            fonttest::Facts(fonttest::RunTool("font_facts.py", {fonts.File("subset.ttf")}, status));
        ASSERT_EQ(status, 0);
        EXPECT_EQ(facts.at("name.1"), enginefixtures::kSyntheticStylesFamily);
    }
}

// The four styles of synthetic-styles.zi3 on paper (printed into a PDF file) and in the PDF
// export, read back by pdftoppm at 288 dots per inch, each against the screen's own drawing at
// that scale (zp3-render --scale 3): its ink within 3 % of the screen's, its lean (how far the
// ink of its upper glyphs stands right of its lower ones; the slant adds 10 pixels) within 3
// pixels, and at most 15 % of the pixels dark in either drawing dark in one only. The memo in
// DejaVu Sans under them is held to the same.
TEST_F(SyntheticStyles, EachRoadDrawsEachStyleAsTheScreenDoes)
{
    ASSERT_NO_FATAL_FAILURE(DrawOnEveryRoad(3, false));
    const QImage screen(fonts.Path("screen.png"));
    ASSERT_FALSE(screen.isNull());

    const char* const styles[] = {"regular", "bold", "italic", "bold italic", "DejaVu Sans"};
    for (const char* road : {"paper", "export"}) {
        const QImage page(fonts.Path(road) + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull()) << road;
        for (int style = 0; style < 5; ++style) {
            SCOPED_TRACE(std::string(road) + ", " + styles[style]);
            const QRect row = RowOfStyle(style, 3);
            const double onScreen = static_cast<double>(Darkness(screen, row));
            ASSERT_GT(onScreen, 0);
            EXPECT_NEAR(static_cast<double>(Darkness(page, row)) / onScreen, 1.0, 0.03) << "ink";
            EXPECT_NEAR(Lean(page, row), Lean(screen, row), 3.0) << "lean";
            EXPECT_LE(Mismatch(page, screen, row), 0.15) << "dark pixels";
        }
    }
}

// A list of bold memos of about three pages (bold-list.zi3 and synthetic-bold-list.zi3), in
// DejaVu Sans, whose bold is a face of its own, and in a family of its one regular face (a copy of
// DejaVu Sans Book) whose bold is made up, printed into a PDF file and exported (uncompressed, so
// that what each glyph costs shows): the made-up bold costs at most 1.3 times the bytes of the
// real face on either road, and its glyphs are text that pdftotext reads back as the real face's
// are.
TEST_F(SyntheticStyles, ABoldListCostsWhatTheRealBoldFaceCosts)
{
    for (const char* list : {"bold-list", "synthetic-bold-list"}) {
        const std::string zp3 = fonts.File(list) + ".zp3";
        for (const std::vector<std::string>& argv :
             {std::vector<std::string>{Rptool(), "prepare", ReportFile((std::string(list) + ".zi3").c_str()), "--out", zp3},
              {Rptool(), "export", zp3, "--format", "pdf", "--out", fonts.File(list) + "-export.pdf", "--set",
               "Compressed=False"},
              {Rptool(), "print", zp3, "--pdf", fonts.File(list) + "-paper.pdf"}}) {
            ASSERT_EQ(Run(argv, "LC_ALL=ru_RU.UTF-8").status, 0) << argv[1] << " " << list;
        }
    }
    for (const char* road : {"export", "paper"}) {
        SCOPED_TRACE(road);
        const std::string real = fonts.File("bold-list") + "-" + road + ".pdf";
        const std::string made = fonts.File("synthetic-bold-list") + "-" + road + ".pdf";
        const double realBytes = static_cast<double>(QFileInfo(QString::fromStdString(real)).size());
        const double madeBytes = static_cast<double>(QFileInfo(QString::fromStdString(made)).size());
        ASSERT_GT(realBytes, 0);
        EXPECT_LE(madeBytes / realBytes, 1.3) << madeBytes << " bytes against " << realBytes;
        std::string realText;
        std::string madeText;
        ASSERT_EQ(testsupport::RunCommand("pdftotext '" + real + "' -", realText), 0) << realText;
        ASSERT_EQ(testsupport::RunCommand("pdftotext '" + made + "' -", madeText), 0) << madeText;
        EXPECT_NE(madeText.find("Счётчик тепла Hamburgefonstiv, канал 150"), std::string::npos) << madeText;
        EXPECT_EQ(madeText, realText);
    }
    // The stroke's width and the spacing written with a point under the Russian locale.
    QFile exported(QString::fromStdString(fonts.File("synthetic-bold-list") + "-export.pdf"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QString content = QString::fromLatin1(exported.readAll());
    EXPECT_TRUE(content.contains(QRegularExpression(QStringLiteral("\\r\\n2 Tr \\d+\\.\\d\\d w 1 j 0 0 0 RG\\r\\n0\\.\\d{3} Tc\\r\\n"))));
    EXPECT_FALSE(content.contains(QRegularExpression(QStringLiteral("\\d,\\d+ (w|Tc)\\b"))));
}

// The lists of bold-list.zi3 and synthetic-bold-list.zi3 in each style a face may lack (bold, and
// the same files with their memos set italic and bold italic): in DejaVu Sans, whose styles are
// faces of their own, and in a family of a copy of DejaVu Sans Book alone, whose styles are made
// up, the same design. Exported uncompressed, where what each memo costs shows, the made-up
// style costs at most 1.15 times the bytes of the real face (bold italic 1.25: each memo sets
// both the stroke of its emboldening and its slant), and its slanted memos need no clip of their
// own (none of their text reaches past the memo).
TEST_F(SyntheticStyles, EachMadeUpStyleExportsAtTheRealFacesSize)
{
    const struct {
        const char* Name;
        const char* Style; // the memos' Font.Style in the report file
        double Most;       // of the bytes of the real face
    } styles[] = {{"bold", "1", 1.15}, {"italic", "2", 1.15}, {"bold italic", "3", 1.25}};
    for (const auto& style : styles) {
        SCOPED_TRACE(style.Name);
        double bytes[2] = {0, 0};
        QByteArray content[2];
        for (int i = 0; i < 2; ++i) {
            const char* list = i == 0 ? "bold-list" : "synthetic-bold-list";
            QFile source(QString::fromStdString(ReportFile((std::string(list) + ".zi3").c_str())));
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            QByteArray report = source.readAll();
            ASSERT_EQ(report.count("Font.Style=\"1\""), 3);
            report.replace("Font.Style=\"1\"", QByteArray("Font.Style=\"") + style.Style + '"');
            const std::string zi3 = fonts.File(list) + ".zi3";
            QFile copy(QString::fromStdString(zi3));
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write(report);
            copy.close();
            const std::string pdf = fonts.File(list) + ".pdf";
            Run({Rptool(), "prepare", zi3, "--out", fonts.File(list) + ".zp3"});
            Run({Rptool(), "export", fonts.File(list) + ".zp3", "--format", "pdf", "--out", pdf, "--set", "Compressed=False"});
            QFile exported(QString::fromStdString(pdf));
            ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
            content[i] = exported.readAll();
            bytes[i] = static_cast<double>(content[i].size());
        }
        ASSERT_GT(bytes[0], 0);
        EXPECT_LE(bytes[1] / bytes[0], style.Most) << bytes[1] << " bytes against " << bytes[0];
        EXPECT_EQ(content[1].count(" re\r\nW\r\nn\r\n"), 0) << "a memo clipped";
    }
}

// synthetic-styles.zi3 with the family's only face file damaged in each way: its four memos are
// drawn in the next face fontconfig sorts (its fallback, DejaVu Sans) on every road, none as a
// refusal. The screen (zp3-render), paper and the PDF export end with 0 and each names the file
// once, passed over in Russian words of its fault (the PDF library's own English words, where
// they are its reason, only after them), and the face that draws the family instead; pdftotext
// reads every memo's text back from paper and the export, whose fonts are the fallback's, and
// every memo's row of the page at 96 dots per inch carries the screen's ink within 20 % and the
// ink of paper's row within 5 %.
class DamagedOnlyFace : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedOnlyFace, IsPassedOverForTheNextFaceOnEveryRoad)
{
    testsupport::PrivateFonts fonts;
    const std::string file =
        fonts.AddRegularOnlyFamily(QString::fromLatin1(enginefixtures::kSyntheticStylesFamily)).toStdString();
    fonttest::WriteBytes(file, hostile::FixChecksums(GetParam().Damage(fonttest::ReadBytes(file))));
    const std::vector<std::string> environment = fonts.Environment();
    const auto prepared = RunWith(environment, {Rptool(), "prepare", ReportFile("synthetic-styles.zi3"), "--out", fonts.File("a.zp3")});
    ASSERT_EQ(prepared.status, 0) << prepared.err;
    const auto said = [&](const std::string& road, const std::string& err) {
        SCOPED_TRACE(road);
        const QString text = QString::fromStdString(err);
        EXPECT_EQ(MarkedMemos(text).join(u' ').toStdString(), "") << err;
        EXPECT_EQ(text.count(QString::fromStdString(file)), 1) << err;
        const QRegularExpression passedOver(QStringLiteral("Файл шрифта «%1» пропущен: [а-яё]")
                                                .arg(QRegularExpression::escape(QString::fromStdString(file))));
        EXPECT_TRUE(passedOver.match(text).hasMatch()) << err;
        EXPECT_FALSE(text.contains(QStringLiteral("пропущен: TrueType"))) << err;
        EXPECT_TRUE(text.contains(QStringLiteral("рисуется шрифтом «DejaVu Sans»"))) << err;
    };
    const auto screen = RunWith(environment, {Rptool(), "zp3-render", fonts.File("a.zp3"), "--page", "1", "--out",
                                              fonts.File("screen.png")});
    ASSERT_EQ(screen.status, 0) << screen.err;
    said("screen", screen.err);
    const QImage onScreen(fonts.Path("screen.png"));
    ASSERT_FALSE(onScreen.isNull());
    // Paper first: the export's rows are held to its rows too.
    const std::vector<std::string> roads[] = {
        {Rptool(), "print", fonts.File("a.zp3"), "--pdf", fonts.File("paper.pdf")},
        {Rptool(), "export", fonts.File("a.zp3"), "--format", "pdf", "--out", fonts.File("export.pdf")}};
    QImage paper;
    for (const std::vector<std::string>& road : roads) {
        SCOPED_TRACE(road[1]);
        const std::string pdf = road.back();
        const auto done = RunWith(environment, road);
        EXPECT_EQ(done.status, 0) << done.err;
        said(road[1], done.err);
        std::string text;
        ASSERT_EQ(testsupport::RunCommand("pdftotext '" + pdf + "' -", text), 0) << text;
        EXPECT_EQ(QString::fromStdString(text).count(QString::fromUtf8(enginefixtures::kSyntheticStylesText)), 5) << text;
        std::string listed;
        ASSERT_EQ(testsupport::RunCommand("pdffonts '" + pdf + "'", listed), 0) << listed;
        EXPECT_EQ(listed.find("DaxSolo"), std::string::npos) << listed;
        EXPECT_NE(listed.find("DejaVu"), std::string::npos) << listed;
        ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + pdf + "'", text), 0) << text;
        const QImage page(QString::fromStdString(pdf + ".png"));
        ASSERT_FALSE(page.isNull());
        for (int memo = 0; memo < 5; ++memo) {
            const double drawn = static_cast<double>(Darkness(page, RowOfStyle(memo)));
            const double expected = static_cast<double>(Darkness(onScreen, RowOfStyle(memo)));
            ASSERT_GT(expected, 0) << memo;
            EXPECT_NEAR(drawn / expected, 1.0, 0.2) << "memo " << memo << " against the screen";
            if (!paper.isNull()) {
                EXPECT_NEAR(drawn / static_cast<double>(Darkness(paper, RowOfStyle(memo))), 1.0, 0.05)
                    << "memo " << memo << " against paper";
            }
        }
        paper = page;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedOnlyFace, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.Name); });

// A font folder of its own that holds nothing (fontconfig lists no face at all) while the
// package of the default face is installed: each memo is drawn in the PDF export as its refusal,
// nothing listed can stand for its font, without a package to install; the export ends with 0.
TEST(FontsListedNowhere, MarkEachMemoWithoutAPackageToInstall)
{
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")))
        << "fonts-dejavu-core is installed";
    QTemporaryDir folder;
    const std::string zp3 = folder.filePath(QStringLiteral("a.zp3")).toStdString();
    ASSERT_EQ(testsupport::RunProgram({Rptool(), "prepare", ReportFile("font-names.zi3"), "--out", zp3}).status, 0);
    testsupport::PrivateFonts fonts(true);
    const auto exported = RunWith(fonts.Environment(), {Rptool(), "export", zp3, "--format", "pdf", "--out",
                                                        fonts.File("a.pdf")});
    EXPECT_EQ(exported.status, 0) << exported.err;
    const QString err = QString::fromStdString(exported.err);
    const QStringList marked = MarkedMemos(err);
    EXPECT_EQ(marked.size(), kFontNameMemos) << exported.err;
    EXPECT_EQ(QSet<QString>(marked.begin(), marked.end()).size(), kFontNameMemos);
    EXPECT_TRUE(err.contains(QStringLiteral("«Memo0» не будет нарисован: Шрифт «DejaVu Sans» (обычный) нельзя нарисовать: "
                                            "fontconfig не знает ни одного шрифта TrueType, который мог бы его заменить")))
        << exported.err;
    EXPECT_FALSE(err.contains(QStringLiteral("установите пакет"))) << exported.err;
    EXPECT_TRUE(QFileInfo::exists(fonts.Path("a.pdf")));
}

namespace {

// A memo's row of a page drawn at 96 dots per inch (the page's 10 mm margins, the memos of 700
// x 40 pixels 60 pixels apart): the ink of each pixel, 0 to 255.
struct Ink {
    std::vector<std::vector<int>> Rows; // [y][x]
    long Sum = 0;
};

Ink InkOfMemo(const QImage& page, int memo)
{
    Ink ink;
    const int top = 38 + 60 * memo;
    for (int y = top; y < top + 40 && y < page.height(); ++y) {
        std::vector<int> row;
        for (int x = 38; x < 38 + 700 && x < page.width(); ++x) {
            row.push_back(255 - qGray(page.pixel(x, y)));
            ink.Sum += row.back();
        }
        ink.Rows.push_back(std::move(row));
    }
    return ink;
}

// How far the ink leans: the slope of the line through each pixel row's centre of ink, in
// pixels across per pixel down, each row weighed by its ink. A text sheared by s (x moved right
// by s times the height above the baseline) leans s further to the left going down.
double Lean(const Ink& ink)
{
    double weight = 0, sumY = 0, sumX = 0, sumYY = 0, sumXY = 0;
    for (std::size_t y = 0; y < ink.Rows.size(); ++y) {
        double rowInk = 0, rowX = 0;
        for (std::size_t x = 0; x < ink.Rows[y].size(); ++x) {
            rowInk += ink.Rows[y][x];
            rowX += ink.Rows[y][x] * static_cast<double>(x);
        }
        if (rowInk <= 0)
            continue;
        const double centre = rowX / rowInk;
        weight += rowInk;
        sumY += rowInk * static_cast<double>(y);
        sumX += rowInk * centre;
        sumYY += rowInk * static_cast<double>(y) * static_cast<double>(y);
        sumXY += rowInk * static_cast<double>(y) * centre;
    }
    const double meanY = sumY / weight;
    return (sumXY / weight - meanY * (sumX / weight)) / (sumYY / weight - meanY * meanY);
}

// The width of a memo's ink: from its first column with ink to its last.
int InkWidth(const Ink& ink)
{
    int first = std::numeric_limits<int>::max(), last = -1;
    for (const std::vector<int>& row : ink.Rows)
        for (std::size_t x = 0; x < row.size(); ++x)
            if (row[x] > 24) {
                first = std::min(first, static_cast<int>(x));
                last = std::max(last, static_cast<int>(x));
            }
    return last >= first ? last - first + 1 : 0;
}

// The page a PDF file's first page is, drawn by pdftoppm at 96 dots per inch.
QImage PdfPage(const std::string& pdf)
{
    std::string output;
    const std::string png = pdf.substr(0, pdf.size() - 4) + "-pdf";
    EXPECT_EQ(testsupport::RunCommand("pdftoppm -r 96 -png -singlefile -f 1 -l 1 '" + pdf + "' '" + png + "'", output), 0)
        << output;
    return QImage(QString::fromStdString(png + ".png"));
}

// Poppler's reading of a PDF file: its fonts (pdffonts) and its text (pdftotext).
std::string PopplerRun(const char* program, const std::string& pdf)
{
    std::vector<std::string> argv = {program, pdf};
    if (std::string(program) == "pdftotext")
        argv.push_back("-");
    const testsupport::ProgramRun run = testsupport::RunProgram(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// The lines that tell letters no face draws, as a program printed them on stderr.
std::string LettersTold(const std::string& err)
{
    return QString::fromStdString(err).split(u'\n').filter(QStringLiteral("нечем нарисовать")).join(u'\n').toStdString();
}

class FallbackLetters : public testing::TestWithParam<const char*> {};

// Chinese, Japanese and Korean letters in a DejaVu Sans memo, on a machine whose only face
// with them is CFF (as Debian's Noto CJK faces are; here a stand-in made from C059): the export
// and the screen (zp3-render) say once on stderr which letters cannot be drawn and the package
// that would draw them, embed no face for them, and draw the face's missing glyphs. With a
// TrueType collection that has them installed too (as WenQuanYi Zen Hei is; a stand-in whose
// glyphs for them are DejaVu Sans' for the Cyrillic letters of the next memo), nothing is
// said, poppler finds the collection's face embedded and reads the letters back, and on both
// roads the letters are drawn as the next memo's Cyrillic letters are. Under the C and the
// Russian locale (the files written, the numbers in them).
TEST_P(FallbackLetters, AreSaidWhereNoTrueTypeFaceHasThemAndDrawnOnceOneHas)
{
    const fonttest::BuiltFonts made({"cjk"});
    // Two machines, each a font folder of its own (fontconfig may not notice a file added to a
    // folder it has read within the same second): DejaVu Sans and the CFF face, and the same
    // with the collection.
    testsupport::PrivateFonts without(true);
    testsupport::PrivateFonts with(true);
    for (const testsupport::PrivateFonts* fonts : {&without, &with}) {
        ASSERT_TRUE(QFile::copy(QString::fromStdString(fonttest::kDejaVuSans), fonts->Path("fonts/DejaVuSans.ttf")));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(made.Path("han-cff.otf")), fonts->Path("fonts/han-cff.otf")));
    }
    ASSERT_TRUE(QFile::copy(QString::fromStdString(made.Path("han-sans.ttc")), with.Path("fonts/han-sans.ttc")));
    ASSERT_EQ(testsupport::FcMatch(":charset=4e2d", false, false, without.Environment()).Format, "CFF");

    const std::string zp3 = without.File("a.zp3");
    const auto environment = [&](const testsupport::PrivateFonts& fonts) {
        std::vector<std::string> variables = fonts.Environment();
        variables.push_back(std::string("LC_ALL=") + GetParam());
        return variables;
    };
    const auto prepared = RunWith(environment(without), {Rptool(), "prepare", ReportFile("fallback-letters.zi3"),
                                                          "--out", zp3});
    ASSERT_EQ(prepared.status, 0) << prepared.err;
    // The export and the screen on a machine: what each told on stderr.
    const auto roads = [&](const testsupport::PrivateFonts& fonts, const char* state) {
        const auto exported = RunWith(environment(fonts), {Rptool(), "export", zp3, "--format", "pdf", "--out",
                                                           without.File(state) + ".pdf"});
        EXPECT_EQ(exported.status, 0) << exported.err;
        const auto rendered = RunWith(environment(fonts), {Rptool(), "zp3-render", zp3, "--page", "1", "--out",
                                                           without.File(state) + ".png"});
        EXPECT_EQ(rendered.status, 0) << rendered.err;
        return std::make_pair(exported.err, rendered.err);
    };

    // Said: once on each road, the letters and the package.
    const QString han = QString::fromUtf8(enginefixtures::kFallbackLettersHan);
    const auto [exportSaid, renderSaid] = roads(without, "said");
    // The Han letters stand in one word with kana: Japanese kanji.
    const QString said = QStringLiteral("Буквы «%1» (японские иероглифы, японские, корейские) нечем нарисовать: "
                                        "их нет ни в одном установленном шрифте TrueType; их нарисует шрифт из "
                                        "пакета fonts-wqy-zenhei")
                             .arg(han);
    EXPECT_EQ(LettersTold(exportSaid), said.toStdString()) << exportSaid;
    EXPECT_EQ(LettersTold(renderSaid), said.toStdString()) << renderSaid;
    EXPECT_EQ(PopplerRun("pdffonts", without.File("said.pdf")).find("Dax"), std::string::npos);

    // Drawn, where the collection is installed beside the CFF face.
    const auto [exportDrawn, renderDrawn] = roads(with, "drawn");
    EXPECT_EQ(LettersTold(exportDrawn), "") << exportDrawn;
    EXPECT_EQ(LettersTold(renderDrawn), "") << renderDrawn;
    const std::string drawnFonts = PopplerRun("pdffonts", without.File("drawn.pdf"));
    EXPECT_NE(drawnFonts.find("+Dax Han Sans "), std::string::npos) << drawnFonts;
    EXPECT_NE(QString::fromStdString(PopplerRun("pdftotext", without.File("drawn.pdf"))).indexOf(han), -1);

    for (const char* road : {"export", "screen"}) {
        SCOPED_TRACE(road);
        const bool screen = road[0] == 's';
        const QImage saidPage = screen ? QImage(without.Path("said.png")) : PdfPage(without.File("said.pdf"));
        const QImage drawnPage = screen ? QImage(without.Path("drawn.png")) : PdfPage(without.File("drawn.pdf"));
        ASSERT_FALSE(saidPage.isNull());
        ASSERT_FALSE(drawnPage.isNull());
        // As much ink as the twins, as wide (to a pixel: the faces' subsets are hinted apart);
        // the missing glyphs, boxes narrower than the letters, have much less.
        const Ink twin = InkOfMemo(drawnPage, 1);
        const Ink drawn = InkOfMemo(drawnPage, 0);
        const Ink missing = InkOfMemo(saidPage, 0);
        ASSERT_GT(twin.Sum, 0);
        EXPECT_NEAR(static_cast<double>(drawn.Sum), static_cast<double>(twin.Sum), twin.Sum * 0.01);
        EXPECT_NEAR(InkWidth(drawn), InkWidth(twin), 1);
        EXPECT_GT(missing.Sum, 0);
        EXPECT_LT(missing.Sum, twin.Sum * 9 / 10);
        EXPECT_LT(InkWidth(missing), InkWidth(twin) * 9 / 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, FallbackLetters, testing::Values("C", "ru_RU.UTF-8"), [](const auto& info) {
    return std::string(info.param[0] == 'C' ? "C" : "Russian");
});

class MissingLetters : public testing::TestWithParam<const char*> {};

// missing-letters.zi3, whose letters no installed face draws, with a colour-only face in a font
// folder of the user's (make_test_fonts.py "colour", as Debian's Noto Color Emoji is) that has
// the last memo's two symbols, prepared, on the screen (zp3-render), paper (printed into a PDF
// file), in the PDF export and in the HTML, RTF and spreadsheet exports, under the locale: each
// road ends with 0 and says on stderr, in Russian, each script once with its letters as the
// memos have them, and the colour face as what it is, never as a damaged file nor in English. Each memo shows its missing-letter boxes: the italic, bold
// italic memos (whose face's missing glyph is empty) as much ink as the upright regular one, give
// or take a quarter, and the "Times New Roman" one (its face's is empty too) at least three
// quarters of it, on every road as on the screen.
TEST_P(MissingLetters, AreSaidOnceAScriptAndDrawnAsBoxesInEveryStyle)
{
    testsupport::PrivateFonts fonts;
    const testsupport::ProgramRun made =
        testsupport::RunProgram({"/usr/bin/python3", DAX_EXPORT_TOOLS "/make_test_fonts.py", fonts.File("fonts"), "colour"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<std::string> environment = fonts.Environment();
    environment.push_back(std::string("LC_ALL=") + GetParam());
    const auto run = [&](const std::vector<std::string>& argv) {
        const testsupport::ProgramRun done = RunWith(environment, argv);
        EXPECT_EQ(done.status, 0) << argv[1] << ": " << done.err;
        return QString::fromStdString(done.err);
    };
    // The run that stores the pages, which draws nothing, and the HTML, RTF and spreadsheet
    // exports, whose readers draw the text with faces of their own, say it too.
    const QString said[] = {
        run({Rptool(), "prepare", ReportFile("missing-letters.zi3"), "--out", fonts.File("a.zp3")}),
        run({Rptool(), "zp3-render", fonts.File("a.zp3"), "--page", "1", "--out", fonts.File("screen.png")}),
        run({Rptool(), "print", fonts.File("a.zp3"), "--pdf", fonts.File("paper.pdf")}),
        run({Rptool(), "export", fonts.File("a.zp3"), "--format", "pdf", "--out", fonts.File("export.pdf")}),
        run({Rptool(), "export", fonts.File("a.zp3"), "--format", "html", "--out", fonts.File("export.html")}),
        run({Rptool(), "export", fonts.File("a.zp3"), "--format", "rtf", "--out", fonts.File("export.rtf")}),
        run({Rptool(), "export", fonts.File("a.zp3"), "--format", "xlsx", "--out", fonts.File("export.xlsx")})};
    const struct {
        const char* Letters;
        const char* Scripts;
        const char* Rest;
    } told[] = {
        {enginefixtures::kMissingLettersHan, "китайские иероглифы",
         "их нет ни в одном установленном шрифте TrueType; их нарисует шрифт из пакета fonts-wqy-zenhei"},
        {enginefixtures::kMissingLettersKana, "японские, корейские",
         "их нет ни в одном установленном шрифте TrueType; их нарисует шрифт из пакета fonts-wqy-zenhei"},
        {enginefixtures::kMissingLettersThai, "тайские",
         "их нет ни в одном установленном шрифте TrueType; их нарисует шрифт из пакета fonts-noto-core"},
        {enginefixtures::kMissingLettersDevanagari, "деванагари",
         "их нет ни в одном установленном шрифте TrueType; их нарисует шрифт из пакета fonts-noto-core"},
        {enginefixtures::kMissingLettersColour, "символы",
         "из установленных шрифтов их рисует только цветной шрифт «Dax Colour Emoji», а он рисует их "
         "картинками, без контуров, и в отчёт не встраивается"}};
    QStringList expected;
    for (const auto& t : told)
        expected << QStringLiteral("Буквы «%1» (%2) нечем нарисовать: %3")
                        .arg(QString::fromUtf8(t.Letters), QString::fromUtf8(t.Scripts), QString::fromUtf8(t.Rest));
    for (const QString& err : said)
        EXPECT_EQ(err.trimmed().toStdString(), expected.join(u'\n').toStdString());

    const QImage screen(fonts.Path("screen.png"));
    ASSERT_FALSE(screen.isNull());
    for (const char* road : {"screen", "paper", "export"}) {
        SCOPED_TRACE(road);
        const QImage page = road[0] == 's' ? screen : PdfPage(fonts.File(road) + ".pdf");
        ASSERT_FALSE(page.isNull());
        const double regular = static_cast<double>(InkOfMemo(page, 0).Sum);
        ASSERT_GT(regular, 0);
        // The memos 2 to 4: italic and bold italic (the boxes of Liberation Sans upright, leaning),
        // "Times New Roman" (a serif face's boxes, heavier).
        for (const int memo : {2, 3, 4}) {
            const double ratio = static_cast<double>(InkOfMemo(page, memo).Sum) / regular;
            if (memo == 4) {
                EXPECT_GT(ratio, 0.75) << "memo " << memo;
            } else {
                EXPECT_NEAR(ratio, 1.0, 0.25) << "memo " << memo;
            }
            EXPECT_NEAR(static_cast<double>(InkOfMemo(page, memo).Sum) / static_cast<double>(InkOfMemo(screen, memo).Sum),
                        1.0, 0.25)
                << "memo " << memo << " against the screen";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, MissingLetters, testing::Values("C", "ru_RU.UTF-8"), [](const auto& info) {
    return std::string(info.param[0] == 'C' ? "C" : "Russian");
});

// Arabic in "Arial" (Liberation Sans has none; the DejaVu Sans faces that have it are upright)
// in the four styles of fallback-letters.zi3, on the screen (zp3-render), paper (printed into a
// PDF file) and in the PDF export, each PDF drawn by pdftoppm: an italic memo's letters lean as
// fontconfig's matrix for that face asks (fc-match gives it), beside the upright memo of the
// same weight; the regular and bold ones do not.
TEST(FallbackLetters, LeanInAnItalicMemoThoughTheirFaceIsUpright)
{
    const testsupport::FontMatch italic = testsupport::FcMatch("Arial:charset=643", false, true);
    ASSERT_EQ(italic.File, fonttest::kDejaVuSans) << "Arabic in italic falls back to the upright DejaVu Sans";
    const testsupport::ProgramRun matrix =
        testsupport::RunProgram({"fc-match", "-f", "%{matrix}", "Arial:slant=italic:charset=643"});
    const QStringList shear = QString::fromStdString(matrix.out).split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(shear.size(), 4) << matrix.out;
    const double slant = shear[1].toDouble();
    ASSERT_GT(slant, 0.1);

    QTemporaryDir folder;
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    const auto run = [](const std::vector<std::string>& argv) {
        const testsupport::ProgramRun done = testsupport::RunProgram(argv);
        EXPECT_EQ(done.status, 0) << done.err;
    };
    run({Rptool(), "prepare", ReportFile("fallback-letters.zi3"), "--out", path("a.zp3")});
    run({Rptool(), "export", path("a.zp3"), "--format", "pdf", "--out", path("export.pdf")});
    run({Rptool(), "print", path("a.zp3"), "--pdf", path("paper.pdf")});
    run({Rptool(), "zp3-render", path("a.zp3"), "--page", "1", "--out", path("screen.png")});
    for (const char* road : {"screen", "paper", "export"}) {
        SCOPED_TRACE(road);
        const QImage page =
            road[0] == 's' ? QImage(QString::fromStdString(path("screen.png"))) : PdfPage(path(road) + ".pdf");
        ASSERT_FALSE(page.isNull());
        // The memos 2 to 5: regular, italic, bold, bold italic.
        const double regular = Lean(InkOfMemo(page, 2));
        const double bold = Lean(InkOfMemo(page, 4));
        EXPECT_NEAR(Lean(InkOfMemo(page, 3)) - regular, -slant, 0.05) << "italic";
        EXPECT_NEAR(Lean(InkOfMemo(page, 5)) - bold, -slant, 0.05) << "bold italic";
        EXPECT_GT(InkOfMemo(page, 4).Sum, InkOfMemo(page, 2).Sum * 11 / 10) << "bold";
    }
}

} // namespace
