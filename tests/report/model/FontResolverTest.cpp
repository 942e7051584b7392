// Report font names resolve to installed, metric-compatible faces; the measured advances
// agree with the fonts' own metrics; what a face lacks comes from the face fontconfig matches
// for it.

#include "DrawTextTestSupport.h"

#include "report/model/rpFontResolver.h"

#include "FontMatch.h"
#include "HostileFonts.h"
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QtEndian>

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Report font names: installed families by their own name (in any case), names fontconfig
// aliases to metric-compatible families, and names it knows nothing of.
const char* const kReportNames[] = {"DejaVu Sans",      "DejaVu Serif", "dejavu serif", "DEJAVU SANS MONO",
                                    "Liberation Serif", "Liberation Mono", "Arial",     "arial",
                                    "Times New Roman",  "Courier New",  "Calibri",      "Carlito",
                                    "Cambria",          "Tahoma",       "MS Sans Serif", "No Such Family 42",
                                    ""};

// Each name in each style is the face fc-match gives for it: the installed family of that name,
// else fontconfig's alias, else its default sans face; the file holds that family and style.
TEST(FontResolver, ANameIsTheFaceFcMatchGivesForIt)
{
    for (const char* name : kReportNames) {
        for (const bool bold : {false, true}) {
            for (const bool italic : {false, true}) {
                SCOPED_TRACE(std::string(name) + (bold ? " bold" : "") + (italic ? " italic" : ""));
                const TrpFontFace face = ResolveReportFont(QString::fromUtf8(name), bold, italic);
                EXPECT_EQ(face.FileName.toStdString(), testsupport::FcMatch(name, bold, italic).File);
                EXPECT_EQ(face.Weight, bold ? 700 : 400);
                EXPECT_EQ(face.Italic, italic);
                EXPECT_EQ(face.FaceIndex, 0);
                // The file really holds the family named, in that style.
                const QRawFont font = ReportRawFont(face, 20);
                EXPECT_EQ(font.familyName(), face.Family);
                EXPECT_EQ(font.weight() >= QFont::Bold, bold);
                EXPECT_EQ(font.style() != QFont::StyleNormal, italic);
                EXPECT_TRUE(FaceCoversCyrillic(face));
            }
        }
        EXPECT_EQ(ReportFontFamily(QString::fromUtf8(name)), ResolveReportFont(QString::fromUtf8(name), false, false).Family);
    }
    // The names of families installed here are those families.
    EXPECT_EQ(ReportFontFamily(u"dejavu serif"), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(ReportFontFamily(u"DEJAVU SANS MONO"), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(ReportFontFamily(u"Liberation Serif"), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(ReportFontFamily(u"Arial"), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(ReportFontFamily(u"Times New Roman"), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(ReportFontFamily(u"Courier New"), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(ReportFontFamily(u"No Such Family 42"), QStringLiteral("DejaVu Sans"));
}

// Names a report may carry for a family: the old character-set names that the specified
// platform's table of font substitutes maps to their families ("Arial Cyr" is "Arial", a
// Courier table keeps its fixed pitch), and Qt's foundry-qualified names ("DejaVu Serif [PfEd]"):
// each is drawn in the face fc-match gives for the family. Names that are in no such table stay
// names of their own.
TEST(FontResolver, SubstitutedAndFoundryNamesAreTheirFamilies)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Arial Cyr", "Arial"},
        {"Times New Roman Cyr", "Times New Roman"},
        {"Courier New Cyr", "Courier New"},
        {"arial CYR", "Arial"},
        {"Arial CE", "Arial"},
        {"Times New Roman Baltic", "Times New Roman"},
        {"Courier New Greek", "Courier New"},
        {"Arial TUR", "Arial"},
        {"DejaVu Serif [PfEd]", "DejaVu Serif"},
        {"Liberation Mono [1ASC]", "Liberation Mono"},
    };
    for (const auto& [name, family] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReportFamilyName(QString::fromUtf8(name)).toStdString(), family);
        for (const bool bold : {false, true})
            for (const bool italic : {false, true})
                EXPECT_EQ(ResolveReportFont(QString::fromUtf8(name), bold, italic).FileName.toStdString(),
                          testsupport::FcMatch(family, bold, italic).File);
    }
    EXPECT_EQ(ReportFontFamily(u"Courier New Cyr"), QStringLiteral("Liberation Mono"));
    for (const char* name : {"Tahoma Cyr", "Arial Cyrillic", "Verdana CE", "[urw]", "Arial [urw"})
        EXPECT_EQ(ReportFamilyName(QString::fromUtf8(name)).toStdString(), name);
}

TEST(FontResolver, StylesResolveToDifferentFiles)
{
    const QString regular = ResolveReportFont(u"Arial", false, false).FileName;
    EXPECT_NE(ResolveReportFont(u"Arial", true, false).FileName, regular);
    EXPECT_NE(ResolveReportFont(u"Arial", false, true).FileName, regular);
    EXPECT_NE(ResolveReportFont(u"Arial", true, true).FileName, ResolveReportFont(u"Arial", true, false).FileName);
}

// The Liberation 2 fonts: the older ones lack glyphs the device reports print ("мᶾ").
TEST(FontResolver, LiberationFacesAreVersionTwo)
{
    for (const char* name : {"Arial", "Times New Roman", "Courier New"}) {
        const TrpFontFace face = ResolveReportFont(QString::fromLatin1(name), false, false);
        const QRawFont font = ReportRawFont(face, 20);
        const QByteArray head = font.fontTable("head");
        ASSERT_GE(head.size(), 8);
        const uint32_t revision = qFromBigEndian<quint32>(head.constData() + 4); // 16.16 fixed
        EXPECT_GE(revision >> 16, 2u) << name;
        EXPECT_TRUE(font.supportsCharacter(QChar(0x1DBE))) << name;
    }
}

TEST(FontResolver, RawFontsAreUnhintedAtTheirPixelSize)
{
    const QRawFont font = ReportRawFont(ResolveReportFont(u"Arial", false, false), 83);
    EXPECT_EQ(font.pixelSize(), 83);
    EXPECT_EQ(font.hintingPreference(), QFont::PreferNoHinting);
}

// Widths of Latin and Cyrillic strings at 10 points on the 600-dpi canvas against the sums
// of the fonts' hmtx advances (data/text/advances.txt, written by make_advances.py).
TEST(FontAdvances, AgreeWithTheFontsOwnMetrics)
{
    QFile file(QStringLiteral(DAX_TEXT_DATA_DIR "/advances.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    int checked = 0;
    while (!in.atEnd()) {
        const QString row = in.readLine();
        if (row.isEmpty() || row.startsWith(u'#'))
            continue;
        const QStringList fields = row.split(u'\t');
        ASSERT_EQ(fields.size(), 3) << row.toStdString();
        const bool bold = fields[0].endsWith(QStringLiteral(" bold"));
        const QString name = bold ? fields[0].chopped(5) : fields[0];
        const QString& text = fields[1];
        const double reference = fields[2].toDouble();
        SCOPED_TRACE(row.toStdString());

        // The raw advances at the measuring size, to the 1/64 pixel the engine keeps.
        const QRawFont font = ReportRawFont(ResolveReportFont(name, bold, false), 83);
        const QList<quint32> glyphs = font.glyphIndexesForString(text);
        double sum = 0;
        for (const QPointF& advance : font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics))
            sum += advance.x();
        EXPECT_NEAR(sum, reference, glyphs.size() / 64.0);

        // The laid-out width: the sum rounded once to whole canvas pixels.
        drawtexttest::LayoutSetup setup;
        setup.FontName = name;
        setup.Style = bold ? kTextStyleBold : 0;
        setup.Box = QRectF(0, 0, 10000, 100);
        const double width600 = drawtexttest::LaidOut(setup, {text})->CalcWidth() * 6.25;
        EXPECT_NEAR(width600, reference, 0.5 + glyphs.size() / 64.0);
        ++checked;
    }
    EXPECT_EQ(checked, 24);
}

// --- the font list ---------------------------------------------------------------------------

// Fontconfig reading a configuration of the test's own while it lives, the process's again
// after it (the list asks fontconfig anew each time, the resolver's answers stay as they were).
class FontconfigOfItsOwn {
public:
    explicit FontconfigOfItsOwn(const QString& configFile)
    {
        previous_ = FcConfigReference(nullptr);
        FcConfig* own = FcConfigCreate();
        const QByteArray file = QFile::encodeName(configFile);
        EXPECT_TRUE(FcConfigParseAndLoad(own, reinterpret_cast<const FcChar8*>(file.constData()), FcTrue));
        EXPECT_TRUE(FcConfigBuildFonts(own));
        EXPECT_TRUE(FcConfigSetCurrent(own));
        FcConfigDestroy(own); // the current configuration holds it
    }
    ~FontconfigOfItsOwn()
    {
        FcConfigSetCurrent(previous_);
        FcConfigDestroy(previous_);
    }
    FontconfigOfItsOwn(const FontconfigOfItsOwn&) = delete;
    FontconfigOfItsOwn& operator=(const FontconfigOfItsOwn&) = delete;

private:
    FcConfig* previous_;
};

// A font folder holding faces with two family names each (make_test_fonts.py "names": a face
// named "Dax Long Name" and "Dax LongNm", the regular and bold faces of "Dax Looped" also named
// "Dax Looped Regular" and "Dax Looped Bold", as fonts-noto-core names some of its faces) and
// DejaVu Sans with its condensed face (named "DejaVu Sans" and "DejaVu Sans Condensed"): the
// list offers each family once, by its first name, where that name reaches the face in a
// report's style; "DejaVu Sans Condensed", which "DejaVu Sans" does not reach, stays. Every name
// is one fc-list gives.
TEST(FontList, OffersAFaceOfTwoNamesOnceByItsFirst)
{
    testsupport::PrivateFonts fonts(true);
    const testsupport::ProgramRun made = testsupport::RunProgram(
        {"/usr/bin/python3", DAX_EXPORT_TOOLS "/make_test_fonts.py", fonts.File("fonts"), "names"});
    ASSERT_EQ(made.status, 0) << made.err;
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansCondensed.ttf"})
        ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(file),
                                fonts.Path("fonts/") + QLatin1String(file)));
    const testsupport::ProgramRun listed =
        testsupport::RunProgram({"env", fonts.Environment()[0], "fc-list", "-f", "%{family}\n"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    QStringList names;
    for (const QString& line : QString::fromStdString(listed.out).split(u'\n', Qt::SkipEmptyParts))
        names << line.split(u',');
    for (const char* name : {"Dax LongNm", "Dax Looped Regular", "Dax Looped Bold", "DejaVu Sans Condensed"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;

    const FontconfigOfItsOwn own(fonts.Path("fonts.conf"));
    EXPECT_EQ(ReportDrawableFamilies(), QStringList({QStringLiteral("Dax Long Name"), QStringLiteral("Dax Looped"),
                                                     QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Condensed")}))
        << ReportDrawableFamilies().join(u',').toStdString();
}

// A font folder of its own holding DejaVu Sans, a family of one face whose outlines are cut
// short, one whose outlines' index points past them, and a family of two faces, one of them so
// damaged: the list offers the families some face of which draws (DejaVu Sans and the family of
// two faces), not those whose every face is passed over: each of those is drawn in another
// family's face, one the list offers.
TEST(FontList, OffersOnlyFamiliesSomeFaceOfWhichDraws)
{
    namespace hostile = testsupport::hostilefonts;
    testsupport::PrivateFonts fonts(true);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), fonts.Path("fonts/DejaVuSans.ttf")));
    const auto damage = [](const QString& file, hostile::Bytes (*fault)(hostile::Bytes)) {
        QFile font(file);
        ASSERT_TRUE(font.open(QIODevice::ReadOnly));
        const QByteArray bytes = font.readAll();
        font.close();
        const hostile::Bytes damaged = hostile::FixChecksums(fault(hostile::Bytes(bytes.begin(), bytes.end())));
        ASSERT_TRUE(font.open(QIODevice::WriteOnly | QIODevice::Truncate));
        font.write(reinterpret_cast<const char*>(damaged.data()), static_cast<qint64>(damaged.size()));
    };
    damage(fonts.AddRegularOnlyFamily(QStringLiteral("Dax Cut Sans")), hostile::GlyfCutShort);
    damage(fonts.AddRegularOnlyFamily(QStringLiteral("Dax Far Sans")), hostile::LocaBeyondGlyf);
    damage(fonts.AddRegularOnlyFamily(QStringLiteral("Dax Twice Sans")), hostile::LocaBeyondGlyf);
    fonts.AddRegularOnlyFamily(QStringLiteral("Dax Twice Sans"), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
                               QStringLiteral("DaxTwiceSans-Mono"));
    const FontconfigOfItsOwn own(fonts.Path("fonts.conf"));
    EXPECT_EQ(ReportDrawableFamilies(), QStringList({QStringLiteral("Dax Twice Sans"), QStringLiteral("DejaVu Sans")}))
        << ReportDrawableFamilies().join(u',').toStdString();
    for (const char* family : {"Dax Cut Sans", "Dax Far Sans"}) {
        SCOPED_TRACE(family);
        EXPECT_TRUE(ReportDrawableFamilies().contains(ResolveReportFont(QString::fromLatin1(family), false, false).Family));
    }
    EXPECT_EQ(ResolveReportFont(u"Dax Twice Sans", false, false).Family, QStringLiteral("Dax Twice Sans"));
}

// The bytes of the name table of a file's face, as fontTools reads them.
QByteArray NameTableOf(const QString& file, int faceIndex)
{
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom fontTools.ttLib import TTFont\n"
         "sys.stdout.buffer.write(TTFont(sys.argv[1], fontNumber=int(sys.argv[2])).reader['name'])\n",
         file.toStdString(), std::to_string(faceIndex)});
    EXPECT_EQ(run.status, 0) << run.err;
    return QByteArray::fromStdString(run.out);
}

struct OwnFaceCase {
    const char* Family;
    const char* File;  // in the folder's fonts
    int FaceIndex;
};

// Families named in ASCII and in Cyrillic only, and the first and second face of a collection
// (make_test_fonts.py "medium"): each resolves to the face fc-match gives for it (its file, its
// place there and its family, in the letters fontconfig lists it), and the layout's raw font is
// that face (its name table the one fontTools reads at that place), with no word of a face passed
// over or drawn as another.
TEST(FontResolver, AFamilyOfAnyLettersAndACollectionsEveryFaceAreThemselves)
{
    testsupport::PrivateFonts fonts;
    const testsupport::ProgramRun made = testsupport::RunProgram(
        {"/usr/bin/python3", DAX_EXPORT_TOOLS "/make_test_fonts.py", fonts.File("fonts"), "medium"});
    ASSERT_EQ(made.status, 0) << made.err;
    fonts.AddRegularOnlyFamily(QStringLiteral("Dax Proba Sans"));
    fonts.AddRegularOnlyFamily(QStringLiteral("Гротеск Проба"), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
                               QStringLiteral("GroteskProba-Regular"));
    const OwnFaceCase cases[] = {
        {"Dax Proba Sans", "DaxProbaSans-Regular.ttf", 0},
        {"Гротеск Проба", "GroteskProba-Regular.ttf", 0},
        {"Dax Zen Medium", "zen-medium.ttc", 0},
        {"Dax Zen Medium Mono", "zen-medium.ttc", 1},
    };
    const FontconfigOfItsOwn own(fonts.Path("fonts.conf"));
    const qsizetype warnings = ReportFontWarnings().size();
    const QStringList drawable = ReportDrawableFamilies();
    for (const OwnFaceCase& c : cases) {
        SCOPED_TRACE(c.Family);
        const testsupport::FontMatch match = testsupport::FcMatch(c.Family, false, false, fonts.Environment());
        const QString file = fonts.Path("fonts/") + QString::fromUtf8(c.File);
        ASSERT_EQ(match.File, file.toStdString());
        ASSERT_EQ(match.Index, std::to_string(c.FaceIndex));
        TrpFontFace face;
        ASSERT_NO_THROW(face = ResolveReportFont(QString::fromUtf8(c.Family), false, false));
        EXPECT_EQ(face.FileName, file);
        EXPECT_EQ(face.FaceIndex, c.FaceIndex);
        EXPECT_EQ(face.Family.toStdString(), match.Family);
        EXPECT_EQ(ReportRawFont(face, 12).fontTable("name"), NameTableOf(file, c.FaceIndex));
        EXPECT_TRUE(drawable.contains(QString::fromUtf8(c.Family)));
    }
    EXPECT_EQ(ReportFontWarnings().mid(warnings), QStringList());
}

// --- fallback faces ------------------------------------------------------------------------

// The face fontconfig's own tools and fontTools give for a text where the face lacks some of
// it (fallback_face.py), as a file name ("none" for none), and what fontconfig asks to make up
// when it draws that face for the style: the shear of its matrix, and whether it emboldens.
struct Reference {
    std::string File;
    double Slant = 0;
    bool Embolden = false;
};

Reference ReferenceFallback(const TrpFontFace& face, const QString& text)
{
    const testsupport::ProgramRun run =
        testsupport::RunProgram({"/usr/bin/python3", DAX_EXPORT_TOOLS "/fallback_face.py", face.Family.toStdString(),
                                 std::to_string(face.Weight), face.Italic ? "1" : "0", text.toStdString(),
                                 "--synthesis"});
    EXPECT_EQ(run.status, 0) << run.err;
    const QStringList fields = QString::fromStdString(run.out).trimmed().split(u'\t');
    Reference reference{fields.value(0).toStdString()};
    if (fields.size() == 3) {
        reference.Slant = fields[1].toDouble();
        reference.Embolden = fields[2] == QStringLiteral("embolden");
    }
    return reference;
}

struct FallbackCase {
    const char* ReportName;
    bool Bold;
    bool Italic;
    const char* Text;
    const char* Why;
};

const FallbackCase kFallbackCases[] = {
    {"Arial", false, false, "السلام", "Arabic, which Liberation Sans lacks"},
    {"Arial", true, false, "السلام", "Arabic in bold: the bold face that has it"},
    {"Arial", false, true, "السلام", "Arabic in italic: no slanted face has it, the upright one of the weight slanted"},
    {"Times New Roman", true, true, "السلام", "Arabic in bold italic: the upright bold face slanted"},
    {"Times New Roman", false, false, "اً", "a letter with its tanween"},
    {"Courier New", false, false, "ا", "Arabic in the monospaced face"},
    {"Arial", false, false, "✓", "a check mark"},
    {"Arial", true, true, "✓", "a check mark in bold italic"},
    {"Arial", false, false, "שלום", "Hebrew, which Liberation Sans has"},
    {"Arial", false, false, "Я", "Cyrillic"},
    {"Arial", false, false, "ܐ", "Syriac, which no installed face has"},
    {"Tahoma", false, false, "السلام", "Arabic in DejaVu Sans, which has it"},
    {"Arial", false, false, "‏‍", "marks that draw nothing"},
};

TEST(FontFallback, TheFaceIsTheFirstOfFontconfigsSortThatHasTheCharacters)
{
    for (const FallbackCase& c : kFallbackCases) {
        SCOPED_TRACE(std::string(c.ReportName) + ", " + c.Why);
        const QString text = QString::fromUtf8(c.Text);
        const TrpFontFace face = ResolveReportFont(QString::fromLatin1(c.ReportName), c.Bold, c.Italic);
        const std::optional<TrpFontFace> fallback = ResolveFallbackFont(face, text);
        const Reference reference = ReferenceFallback(face, text);
        EXPECT_EQ(fallback ? fallback->FileName.toStdString() : std::string("none"), reference.File);
        if (!fallback)
            continue;
        // Made up for the style as fontconfig asks when it draws that face for it: an italic
        // text's letters from an upright face slanted.
        EXPECT_DOUBLE_EQ(fallback->Synthesis.Slant, reference.Slant);
        EXPECT_EQ(fallback->Synthesis.Embolden, reference.Embolden);
        // The same weight; the slant where a face of the weight has the characters slanted.
        EXPECT_EQ(fallback->Weight, face.Weight);
        EXPECT_EQ(fallback->FaceIndex, 0);
        const QRawFont font = ReportRawFont(*fallback, 20);
        EXPECT_EQ(font.familyName(), fallback->Family);
        EXPECT_EQ(font.weight() >= QFont::Bold, c.Bold);
        EXPECT_EQ(font.style() != QFont::StyleNormal, fallback->Italic);
        for (const uint code : text.toUcs4())
            EXPECT_TRUE(font.supportsCharacter(code)) << code;
        // Asked again, the same answer.
        EXPECT_EQ(ResolveFallbackFont(face, text)->FileName, fallback->FileName);
    }
    // A face of no file (nothing resolved) has no fallback.
    EXPECT_FALSE(ResolveFallbackFont(TrpFontFace(), u"ا").has_value());
}

struct FaceRunsCase {
    const char* Text;
    std::vector<std::tuple<int, int, const char*>> Runs; // start, length, fallback family ("" the face's own)
    const char* Why;
};

const FaceRunsCase kFaceRunsCases[] = {
    {"Итого: 42 abc", {{0, 13, ""}}, "a text the face has whole is one run"},
    {"abc السلام عليكم", {{0, 4, ""}, {4, 6, "DejaVu Sans"}, {10, 1, ""}, {11, 5, "DejaVu Sans"}},
     "the blank between Arabic words is the face's own, as in a browser"},
    {"25 رجلاً", {{0, 3, ""}, {3, 5, "DejaVu Sans"}}, "the tanween goes with its letter"},
    {"ا‍ب", {{0, 3, "DejaVu Sans"}}, "a joiner goes with the letter before it"},
    {"ا‏ب", {{0, 3, "DejaVu Sans"}}, "a directional mark goes with the stretch it stands in"},
    {"‏abc", {{0, 4, ""}}, "a directional mark at the start stays with the face"},
    {"✓ ok", {{0, 1, "DejaVu Sans"}, {1, 3, ""}}, "a symbol in a line of Latin"},
    {"áb", {{0, 3, ""}}, "a Latin letter with an accent the face has"},
    {"ܐܑ", {{0, 2, ""}}, "what no installed face has stays with the face, which draws its missing glyph"},
    {"שלום", {{0, 4, ""}}, "Hebrew in Liberation Sans"},
};

TEST(FontFallback, ATextIsCutWhereTheFaceThatDrawsItChanges)
{
    const TrpFontFace face = ResolveReportFont(u"Arial", false, false);
    for (const FaceRunsCase& c : kFaceRunsCases) {
        SCOPED_TRACE(c.Why);
        const QString text = QString::fromUtf8(c.Text);
        std::vector<std::tuple<int, int, std::string>> runs;
        for (const TrpFaceRun& run : ReportFaceRuns(face, text))
            runs.emplace_back(run.Start, run.Length, run.Fallback ? run.Fallback->Family.toStdString() : std::string());
        std::vector<std::tuple<int, int, std::string>> expected;
        for (const auto& [start, length, family] : c.Runs)
            expected.emplace_back(start, length, std::string(family));
        EXPECT_EQ(runs, expected) << c.Text;
    }
}

// Letters no installed TrueType face has, each with the Debian package whose faces draw them
// (none for a symbol shared by many scripts): the layout cuts the text, finds no face, and one
// warning names the letters, their scripts and the package. Told once a script in a process, so
// the letters named may be another text's that lacked them first: each letter named must be one
// no TrueType face has, as fc-list says.
struct LettersCase {
    const char* Text;
    const char* Scripts; // as the warning names them
    const char* Package; // "" for none
    const char* Why;
};

const LettersCase kLettersCases[] = {
    {"中文 かな 한", "китайские иероглифы, японские, корейские", "fonts-wqy-zenhei",
     "Chinese, Japanese and Korean, whose Noto faces are CFF"},
    {"ܐܒ", "сирийские", "fonts-noto-core", "Syriac"},
    {"\xF0\x93\x80\x80", "египетские иероглифы", "fonts-noto-core",
     "an Egyptian hieroglyph beyond the Basic Multilingual Plane"},
    {"\xF0\x9F\xAF\xB0", "символы", "", "a segmented digit, of no script of its own"},
};

// A warning of letters no face draws: the letters, the scripts named and the package.
const QRegularExpression kTold(QStringLiteral("^Буквы «(.+)» \\((.+)\\) нечем нарисовать: их нет ни в одном "
                                              "установленном шрифте TrueType(; их нарисует шрифт из "
                                              "пакета (\\S+))?$"));

// Whether fontconfig lists a TrueType face with the character.
bool TrueTypeFaceHas(char32_t code)
{
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {"fc-list", QStringLiteral(":charset=%1:fontformat=TrueType").arg(static_cast<uint>(code), 0, 16).toStdString(),
         "file"});
    EXPECT_EQ(run.status, 0) << run.err;
    return !QString::fromStdString(run.out).trimmed().isEmpty();
}

TEST(FontFallback, LettersNoFaceDrawsAreToldWithThePackageThatDrawsThem)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS(); // each script is told once in a process
    const TrpFontFace face = ResolveReportFont(u"Arial", false, false);
    for (const LettersCase& c : kLettersCases) {
        SCOPED_TRACE(c.Why);
        const QString text = QString::fromUtf8(c.Text);
        for (const uint code : text.toUcs4()) {
            if (code != u' ') {
                ASSERT_FALSE(TrueTypeFaceHas(code)) << "a TrueType face with U+" << std::hex << code << " is installed";
            }
        }
        // Drawn in the face, which draws its missing glyph (Liberation Sans draws a box).
        for (const TrpFaceRun& run : ReportFaceRuns(face, QStringLiteral("Итого ") + text))
            EXPECT_FALSE(run.Fallback.has_value());
        int told = 0;
        for (const QString& warning : ReportFontWarnings()) {
            const QRegularExpressionMatch match = kTold.match(warning);
            if (!match.hasMatch() || match.captured(2) != QString::fromUtf8(c.Scripts))
                continue;
            ++told;
            EXPECT_EQ(match.captured(4).toStdString(), c.Package) << warning.toStdString();
            for (const uint code : match.captured(1).toUcs4()) {
                if (code != u' ') {
                    EXPECT_FALSE(TrueTypeFaceHas(code)) << warning.toStdString();
                }
            }
        }
        EXPECT_EQ(told, 1);
    }
    // Letters a face has are told of by no one.
    for (const QString& warning : ReportFontWarnings())
        EXPECT_FALSE(kTold.match(warning).captured(1).contains(u'И')) << warning.toStdString();
}

// Texts of letters no face draws, one after another in a process: each script is named the first
// time its letters are met, whatever package was named before for others (Japanese and Korean
// after Chinese, Japanese kanji, Han letters in a word with kana, though Chinese ones were named
// before; Devanagari before Thai, both of fonts-noto-core), and its letters stand as the
// text has them: a Thai word whole, in its order, its repeated letters kept, two stretches of
// letters apart by a blank, a stretch met again not named again (a letter between digits three
// times is named once).
TEST(FontFallback, EveryScriptIsNamedWithItsLettersInTheirOrder)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS(); // each script is told once in a process
    const TrpFontFace face = ResolveReportFont(u"DejaVu Sans", false, false);
    const struct {
        const char* Text;
        const char* Letters;
        const char* Scripts;
        const char* Package;
    } texts[] = {
        {"Итого: 中文", "中文", "китайские иероглифы", "fonts-wqy-zenhei"},
        {"中 かな и 한글", "かな 한글", "японские, корейские", "fonts-wqy-zenhei"},
        {"Итого: 日本語のかな", "日本語", "японские иероглифы", "fonts-wqy-zenhei"},
        {"Счёт क1क2क3 नमस्ते", "क नमस्ते", "деванагари", "fonts-noto-core"},
        {"สวัสดีครับ (สวัสดี)", "สวัสดีครับ สวัสดี", "тайские", "fonts-noto-core"},
    };
    QStringList expected;
    for (const auto& t : texts) {
        ReportFaceRuns(face, QString::fromUtf8(t.Text));
        expected << QStringLiteral("Буквы «%1» (%2) нечем нарисовать: их нет ни в одном установленном шрифте TrueType; "
                                   "их нарисует шрифт из пакета %3")
                        .arg(QString::fromUtf8(t.Letters), QString::fromUtf8(t.Scripts), QString::fromUtf8(t.Package));
    }
    QStringList told;
    for (const QString& warning : ReportFontWarnings())
        if (kTold.match(warning).hasMatch())
            told << warning;
    EXPECT_EQ(told.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

// Whether glyph 0 of the file's first face has an outline, as fontTools reads it (asked once a
// file).
bool MissingGlyphDrawsABox(const QString& file)
{
    static std::map<QString, bool> known;
    if (const auto found = known.find(file); found != known.end())
        return found->second;
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1], fontNumber=0)\n"
         "print(f['glyf'][f.getGlyphOrder()[0]].numberOfContours)\n",
         file.toStdString()});
    EXPECT_EQ(run.status, 0) << run.err;
    return known[file] = QString::fromStdString(run.out).trimmed().toInt() != 0;
}

// A letter no face draws is drawn as a missing-letter box in every style: by the memo's face
// where its missing glyph is a box (Liberation Sans upright), else by the first face of its
// family's upright sort that has one, leaning as the memo does (Liberation Sans's italics and
// Liberation Serif's faces have an empty missing glyph).
TEST(FontFallback, ALetterNoFaceDrawsIsABoxInEveryStyle)
{
    const QString text = QStringLiteral("Итого 中文");
    const struct {
        const char* Name;
        bool Bold;
        bool Italic;
    } fonts[] = {{"Arial", false, false},          {"Arial", true, false},  {"Arial", false, true},
                 {"Arial", true, true},            {"Times New Roman", false, false},
                 {"Times New Roman", false, true}, {"DejaVu Sans", false, true}};
    for (const auto& f : fonts) {
        SCOPED_TRACE(std::string(f.Name) + (f.Bold ? " bold" : "") + (f.Italic ? " italic" : ""));
        const TrpFontFace face = ResolveReportFont(QString::fromLatin1(f.Name), f.Bold, f.Italic);
        const std::vector<TrpFaceRun> runs = ReportFaceRuns(face, text);
        ASSERT_FALSE(runs.empty());
        EXPECT_FALSE(runs.front().Fallback.has_value());
        // The run of the Chinese letters: the report face's own, or one of their own.
        const TrpFaceRun& letters = runs.back();
        EXPECT_EQ(letters.Start + letters.Length, text.size());
        EXPECT_EQ(runs.size(), MissingGlyphDrawsABox(face.FileName) ? 1u : 2u);
        const TrpFontFace& drawing = letters.Fallback ? *letters.Fallback : face;
        EXPECT_TRUE(MissingGlyphDrawsABox(drawing.FileName)) << drawing.FileName.toStdString();
        EXPECT_EQ(drawing.Italic || drawing.Synthesis.Slant != 0, f.Italic);
        EXPECT_EQ(drawing.Weight >= 600 || drawing.Synthesis.Embolden, f.Bold);
    }
}

} // namespace
