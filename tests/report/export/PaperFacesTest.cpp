// Every face a memo is drawn in is text on paper (the PDF-file printer, as `rptool print --pdf`
// writes it) as it is in the PDF export: light, medium, condensed, a collection's first and
// second face, a family named in Cyrillic, a fallback face, a made-up bold and italic. poppler
// reads each file back: pdffonts lists the face embedded, pdftotext the memo's text, and the
// printed file is no more than about twice the exported one. Arabic and Devanagari read back
// from paper as from the export.

#include "FontMatch.h"
#include "FontTestSupport.h"
#include "HostileFonts.h"
#include "RoadComparison.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace paperfaces {

using fonttest::Rptool;
using fonttest::RunWith;
namespace hostile = testsupport::hostilefonts;

const char* const kLatin = "Hamburgefonstiv Съешь ещё 0123";
const char* const kHan = "中文字かな한中文字かな한";
constexpr int kLines = 30;

// A report of one memo of `lines` lines of `text` in the font and style (1 bold, 2 italic),
// filling an A4 page; `rightToLeft`, read right to left and aligned right.
QByteArray OneMemoReport(const char* font, int style, const char* text, int lines = kLines, bool rightToLeft = false)
{
    QString body;
    for (int i = 0; i < lines; ++i)
        body += (i > 0 ? QStringLiteral("&#13;&#10;") : QString()) + QString::fromUtf8(text);
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
               "<TrpReport Version=\"4.15\" DotMatrixReport=\"False\" ScriptLanguage=\"RireroRidoze\" "
               "ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\">\n"
               "  <TrpDataPage Name=\"Data\" Left=\"0\" Top=\"0\" Width=\"1000\" Height=\"1000\"/>\n"
               "  <TrpReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\" "
               "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n"
               "    <TrpReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"1000\">\n"
               "      <TrpMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"1000\" Font.Charset=\"1\" "
               "Font.Color=\"0\" Font.Height=\"-24\" Font.Name=\"%1\" Font.Style=\"%2\" ParentFont=\"False\" "
               "%4Text=\"%3\"/>\n"
               "    </TrpReportTitle>\n"
               "  </TrpReportPage>\n"
               "</TrpReport>\n")
        .arg(QString::fromUtf8(font))
        .arg(style)
        .arg(body)
        .arg(rightToLeft ? QStringLiteral("RTLReading=\"True\" HAlign=\"haRight\" ") : QString())
        .toUtf8();
}

struct EmbeddedFont {
    std::string Name; // without its subset tag, as UTF-8
    bool Embedded = false;
};

// pdffonts' list of a PDF file's fonts. Its columns are counted in bytes (a name of Cyrillic
// letters is wider in bytes than in letters), as the dashes under the heading mark them: name,
// type, encoding, emb, ...
std::vector<EmbeddedFont> FontsOf(const std::string& pdf)
{
    const testsupport::ProgramRun run = testsupport::RunProgram({"pdffonts", pdf});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<EmbeddedFont> fonts;
    const QList<QByteArray> lines = QByteArray::fromStdString(run.out).split('\n');
    if (lines.size() < 2)
        return fonts;
    const QList<QByteArray> dashes = lines[1].simplified().split(' ');
    if (dashes.size() < 4)
        return fonts;
    const qsizetype emb = dashes[0].size() + dashes[1].size() + dashes[2].size() + 3;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const QByteArray name = line.left(dashes[0].size()).trimmed();
        fonts.push_back({name.mid(name.indexOf('+') + 1).toStdString(), line.mid(emb, 3) == "yes"});
    }
    return fonts;
}

// The names a PDF file's font dictionaries give (/BaseFont, /FontName), each as written: a
// reader takes a name's bytes past printable ASCII, and its delimiters, only #-escaped.
std::vector<QByteArray> FontNamesWritten(const std::string& pdf)
{
    QFile file(QString::fromStdString(pdf));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<QByteArray> names;
    for (const QByteArray& key : {QByteArray("/BaseFont"), QByteArray("/FontName")}) {
        for (qsizetype at = bytes.indexOf(key); at >= 0; at = bytes.indexOf(key, at + 1)) {
            qsizetype start = at + key.size();
            while (start < bytes.size() && (bytes[start] == ' ' || bytes[start] == '\n' || bytes[start] == '\r'))
                ++start;
            if (start >= bytes.size() || bytes[start] != '/')
                continue;
            qsizetype end = start + 1;
            while (end < bytes.size() && !QByteArray(" \r\n\t\f/[]<>()%{}").contains(bytes[end]))
                ++end;
            names.push_back(bytes.mid(start + 1, end - start - 1));
        }
    }
    return names;
}

bool SoundPdfName(const QByteArray& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const auto b = static_cast<uint8_t>(name[i]);
        if (b < 33 || b > 126)
            return false;
        if (b == '#' && (i + 2 >= name.size() || !std::isxdigit(static_cast<uint8_t>(name[i + 1])) ||
                         !std::isxdigit(static_cast<uint8_t>(name[i + 2]))))
            return false;
    }
    return !name.isEmpty();
}

// pdftotext's reading of a PDF file, blanks and line ends left out, and the directional
// formatting characters it marks a right-to-left run with.
QString TextOf(const std::string& pdf)
{
    const testsupport::ProgramRun run = testsupport::RunProgram({"pdftotext", "-enc", "UTF-8", pdf, "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    return QString::fromStdString(run.out).remove(QRegularExpression(QStringLiteral("[\\s\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
}

qint64 SizeOf(const std::string& file)
{
    return QFile(QString::fromStdString(file)).size();
}

struct FaceCase {
    const char* Name;
    const char* Font;
    int Style;
    const char* Text;
    const char* Embedded; // what the embedded font's PostScript name on paper holds
    const char* Exported; // the name of the export's font (the report's, or its fallback face's family)
    const char* Locale = "C";
};

const FaceCase kFaces[] = {
    {"Regular", "DejaVu Sans", 0, kLatin, "DejaVuSans", "DejaVu Sans"},
    {"Light", "DejaVu Sans Light", 0, kLatin, "DejaVuSans-ExtraLight", "DejaVu Sans Light"},
    {"Condensed", "DejaVu Sans Condensed", 0, kLatin, "DejaVuSansCondensed", "DejaVu Sans Condensed"},
    {"CollectionsMediumFace", "Dax Zen Medium", 0, kLatin, "DaxZenMedium-Medium", "Dax Zen Medium"},
    {"CollectionsSecondFace", "Dax Zen Medium Mono", 0, kLatin, "DaxZenMediumMono-Medium", "Dax Zen Medium Mono"},
    {"CollectionsSecondFaceRussian", "Dax Zen Medium Mono", 0, kLatin, "DaxZenMediumMono-Medium", "Dax Zen Medium Mono",
     "ru_RU.UTF-8"},
    {"RegularOnlyFamily", "Dax Solo Sans", 0, kLatin, "DaxSoloSans-Regular", "Dax Solo Sans"},
    {"CyrillicFamily", "Гротеск Проба", 0, kLatin, "GroteskProba-Regular", "Гротеск Проба"},
    {"CyrillicFamilyRussian", "Гротеск Проба", 0, kLatin, "GroteskProba-Regular", "Гротеск Проба", "ru_RU.UTF-8"},
    {"FallbackFace", "DejaVu Sans", 0, kHan, "DaxZenMedium-Medium", "Dax Zen Medium"},
    {"MadeUpBold", "Dax Solo Sans", 1, kLatin, "Emboldened", "Dax Solo Sans"},
    {"MadeUpItalic", "Dax Solo Sans", 2, kLatin, "DaxSoloSans-Regular", "Dax Solo Sans"},
    {"MadeUpBoldItalic", "Dax Solo Sans", 3, kLatin, "Emboldened", "Dax Solo Sans"},
};

// A font folder holding a TrueType collection whose first face is of weight 500 and has the
// Han letters (as WenQuanYi Zen Hei is) and whose second face is the same as "Dax Zen Medium
// Mono", a family of one regular face, whose bold and italic are made up, and one named in
// Cyrillic only.
class PaperFaces : public testing::TestWithParam<FaceCase> {
protected:
    void SetUp() override
    {
        int status = 0;
        const std::string out =
            fonttest::RunTool("make_test_fonts.py", {fonts.Path("fonts").toStdString(), "medium"}, status);
        ASSERT_EQ(status, 0) << out;
        fonts.AddRegularOnlyFamily(QStringLiteral("Dax Solo Sans"));
        fonts.AddRegularOnlyFamily(QStringLiteral("Гротеск Проба"), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
                                   QStringLiteral("GroteskProba-Regular"));
    }

    // The report of `report` prepared, printed into paper.pdf, exported into export.pdf and its
    // page drawn as the screen draws it into screen.png, in the locale given; what each road
    // said on stderr, by road.
    std::map<std::string, std::string> PrintAndExport(const QByteArray& report, const char* locale = "C")
    {
        std::map<std::string, std::string> said;
        QFile file(fonts.Path("a.zi3"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(report);
        file.close();
        std::vector<std::string> environment = fonts.Environment();
        environment.push_back(std::string("LC_ALL=") + locale);
        for (const std::vector<std::string>& argv :
             {std::vector<std::string>{Rptool(), "prepare", fonts.File("a.zi3"), "--out", fonts.File("a.zp3")},
              {Rptool(), "print", fonts.File("a.zp3"), "--pdf", fonts.File("paper.pdf")},
              {Rptool(), "export", fonts.File("a.zp3"), "--format", "pdf", "--out", fonts.File("export.pdf")},
              {Rptool(), "zp3-render", fonts.File("a.zp3"), "--page", "1", "--out", fonts.File("screen.png")}}) {
            const testsupport::ProgramRun run = RunWith(environment, argv);
            EXPECT_EQ(run.status, 0) << argv[1] << ": " << run.err;
            said[argv[1]] = run.err;
        }
        return said;
    }

    testsupport::PrivateFonts fonts;
};

// Each face printed, exported and drawn as the screen draws it: no road says a word of its font
// (passed over, drawn in another face); on paper its glyphs are text in an embedded font of
// that face (pdffonts), which pdftotext reads back as the memo's text, as it does the export's,
// whose font is named as the report names it; every font name written is a sound PDF name; the
// printed file at most twice the exported one.
TEST_P(PaperFaces, AreTextInTheirOwnEmbeddedFaceAsInTheExport)
{
    const FaceCase& c = GetParam();
    const std::map<std::string, std::string> said = PrintAndExport(OneMemoReport(c.Font, c.Style, c.Text), c.Locale);
    ASSERT_FALSE(HasFailure());
    for (const auto& [road, err] : said)
        EXPECT_EQ(err.find("шрифт"), std::string::npos) << road << ": " << err;
    const QString line = QString::fromUtf8(c.Text).remove(u' ');
    for (const char* road : {"paper", "export"}) {
        SCOPED_TRACE(road);
        const std::string pdf = fonts.File(road) + ".pdf";
        EXPECT_EQ(TextOf(pdf), line.repeated(kLines));
        const std::string wanted = std::string(road) == "export" ? c.Exported : c.Embedded;
        bool found = false;
        for (const EmbeddedFont& font : FontsOf(pdf)) {
            EXPECT_TRUE(font.Embedded) << font.Name;
            found = found || (std::string(road) == "export" ? font.Name.rfind(wanted, 0) == 0
                                                            : font.Name.find(wanted) != std::string::npos);
        }
        EXPECT_TRUE(found) << "no embedded font of " << wanted;
        for (const QByteArray& name : FontNamesWritten(pdf))
            EXPECT_TRUE(SoundPdfName(name)) << name.toStdString();
    }
    const qint64 paper = SizeOf(fonts.File("paper.pdf"));
    const qint64 exported = SizeOf(fonts.File("export.pdf"));
    EXPECT_LE(paper, 2 * exported) << paper << " bytes printed, " << exported << " exported";
}

INSTANTIATE_TEST_SUITE_P(Faces, PaperFaces, testing::ValuesIn(kFaces), [](const auto& info) {
    return std::string(info.param.Name);
});

struct DamagedHintingCase {
    const char* Name;
    const char* Program; // "fpgm" or "prep"; null: the face as it is, sound
    int Style;           // 0 regular, 1 bold, 2 italic, 3 bold italic (bold made up: no bold face)
};

const DamagedHintingCase kDamagedHinting[] = {
    {"FontProgramRegular", "fpgm", 0},
    {"FontProgramItalic", "fpgm", 2},
    {"ControlValueProgramRegular", "prep", 0},
    {"ControlValueProgramItalic", "prep", 2},
    {"FontProgramBold", "fpgm", 1},
    {"FontProgramBoldItalic", "fpgm", 3},
    {"ControlValueProgramBold", "prep", 1},
    {"SoundBold", nullptr, 1},
    {"SoundBoldItalic", nullptr, 3},
};

// The ink of a page image: the darkness of its pixels summed.
long InkOf(const QImage& page)
{
    long ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += 255 - qGray(page.pixel(x, y));
    return ink;
}

class DamagedHinting : public testing::TestWithParam<DamagedHintingCase> {
protected:
    testsupport::PrivateFonts fonts;
};

// The only face of a family with its font program or its control value program running past its
// end (a push of more bytes than follow): its regular and italic memos print as text pdftotext
// reads back, and with about the ink the screen (zp3-render) and the PDF export give them; its
// made-up bold and bold italic are as bold on the screen as on paper and in the export, as a
// sound face's are.
TEST_P(DamagedHinting, PrintsTheFacesTextAsTheScreenAndTheExportDrawIt)
{
    const DamagedHintingCase& c = GetParam();
    const std::string face = fonts.AddRegularOnlyFamily(QStringLiteral("Dax Solo Sans")).toStdString();
    if (c.Program != nullptr)
        fonttest::WriteBytes(face, hostile::FixChecksums(hostile::ProgramPushPastItsEnd(fonttest::ReadBytes(face), c.Program)));
    QFile file(fonts.Path("a.zi3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(OneMemoReport("Dax Solo Sans", c.Style, kLatin, 3));
    file.close();
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{Rptool(), "prepare", fonts.File("a.zi3"), "--out", fonts.File("a.zp3")},
          {Rptool(), "print", fonts.File("a.zp3"), "--pdf", fonts.File("paper.pdf")},
          {Rptool(), "export", fonts.File("a.zp3"), "--format", "pdf", "--out", fonts.File("export.pdf")},
          {Rptool(), "zp3-render", fonts.File("a.zp3"), "--page", "1", "--out", fonts.File("screen.png")},
          {"pdftoppm", "-r", "96", "-png", "-singlefile", fonts.File("paper.pdf"), fonts.File("paper")},
          {"pdftoppm", "-r", "96", "-png", "-singlefile", fonts.File("export.pdf"), fonts.File("export")}}) {
        const testsupport::ProgramRun run = RunWith(fonts.Environment(), argv);
        ASSERT_EQ(run.status, 0) << argv[1] << ": " << run.err;
    }
    EXPECT_EQ(TextOf(fonts.File("paper.pdf")), QString::fromUtf8(kLatin).remove(u' ').repeated(3));
    const long screen = InkOf(QImage(fonts.Path("screen.png")));
    ASSERT_GT(screen, 0);
    for (const char* road : {"paper", "export"}) {
        const long ink = InkOf(QImage(fonts.Path(road) + QStringLiteral(".png")));
        EXPECT_NEAR(static_cast<double>(ink) / static_cast<double>(screen), 1.0, 0.1) << road;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, DamagedHinting, testing::ValuesIn(kDamagedHinting), [](const auto& info) {
    return std::string(info.param.Name);
});

struct ShapedCase {
    const char* Name;
    const char* Font; // the memo's: a family with the letters, or one a fallback face draws them for
    const char* Text;
    bool RightToLeft;
    const char* Paper; // what pdftotext reads back from paper, blanks left out
};

// A glyph maps back to one character on paper, where the export gives a cluster's text whole:
// the conjunct of ka, virama and ssa reads as ka, the ligature of lam and alef as alef (the
// first of its letters as they stand on the page, right to left).
const ShapedCase kShaped[] = {
    {"ArabicInItsFamily", "DejaVu Sans", "قال (مرحبا) لك", true, "قال(مرحبا)لك"},
    {"ArabicFallbackFace", "Arial", "قال (مرحبا) لك", true, "قال(مرحبا)لك"},
    {"ArabicReadLeftToRight", "DejaVu Sans", "قال (مرحبا) لك", false, "قال(مرحبا)لك"},
    {"ArabicLigature", "DejaVu Sans", "السلام", true, "السام"},
    {"DevanagariInItsFamily", "Dax Deva", "हिंदी परी", false, "हिंदीपरी"},
    {"DevanagariFallbackFace", "DejaVu Sans", "हिंदी परी", false, "हिंदीपरी"},
    {"DevanagariConjunct", "Dax Deva", "परीक्षण", false, "परीकण"},
    {"LatinAndCyrillic", "DejaVu Sans", kLatin, false, "HamburgefonstivСъешьещё0123"},
};

struct ShapedRow {
    ShapedCase Case;
    const char* Locale;
};

void PrintTo(const ShapedRow& row, std::ostream* out)
{
    *out << row.Case.Name << " under " << row.Locale;
}

std::vector<ShapedRow> ShapedRows()
{
    std::vector<ShapedRow> rows;
    for (const ShapedCase& c : kShaped)
        for (const char* locale : {"C", "ru_RU.UTF-8"})
            rows.push_back({c, locale});
    return rows;
}

class ShapedPaper : public testing::TestWithParam<ShapedRow> {
protected:
    void SetUp() override
    {
        int status = 0;
        const std::string out = fonttest::RunTool("make_test_fonts.py", {fonts.Path("fonts").toStdString(), "devanagari"}, status);
        ASSERT_EQ(status, 0) << out;
    }

    testsupport::PrivateFonts fonts;
};

// A memo of Arabic or Devanagari, in a family that has the letters or one whose letters a
// fallback face draws, printed through `rptool print --pdf` and exported under the locale:
// pdftotext reads paper back as it reads the export, the memo's text, joined Arabic letters as
// their letters and a vowel sign drawn before its consonant after it (a Latin and Cyrillic
// memo as before); and paper draws what the export draws, pixel for pixel as poppler reads
// both back.
TEST_P(ShapedPaper, ReadsBackAsTheExportAndDrawsWhatItDraws)
{
    const ShapedCase& c = GetParam().Case;
    constexpr int kShapedLines = 3;
    QFile file(fonts.Path("a.zi3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(OneMemoReport(c.Font, 0, c.Text, kShapedLines, c.RightToLeft));
    file.close();
    std::vector<std::string> environment = fonts.Environment();
    environment.push_back(std::string("LC_ALL=") + GetParam().Locale);
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{Rptool(), "prepare", fonts.File("a.zi3"), "--out", fonts.File("a.zp3")},
          {Rptool(), "print", fonts.File("a.zp3"), "--pdf", fonts.File("paper.pdf")},
          {Rptool(), "export", fonts.File("a.zp3"), "--format", "pdf", "--out", fonts.File("export.pdf")},
          {"pdftoppm", "-r", "192", "-png", "-singlefile", fonts.File("paper.pdf"), fonts.File("paper")},
          {"pdftoppm", "-r", "192", "-png", "-singlefile", fonts.File("export.pdf"), fonts.File("export")}}) {
        const testsupport::ProgramRun run = RunWith(environment, argv);
        ASSERT_EQ(run.status, 0) << argv[1] << ": " << run.err;
    }
    const QString text = QString::fromUtf8(c.Text).remove(u' ').repeated(kShapedLines);
    EXPECT_EQ(TextOf(fonts.File("export.pdf")).toStdString(), text.toStdString());
    EXPECT_EQ(TextOf(fonts.File("paper.pdf")).toStdString(), QString::fromUtf8(c.Paper).repeated(kShapedLines).toStdString());
    const QImage exported(fonts.Path("export.png"));
    ASSERT_GT(InkOf(exported), 0);
    const roadcompare::Comparison comparison(exported, QImage(fonts.Path("paper.png")), roadcompare::kReadBack);
    const roadcompare::PartDifference difference = comparison.In(QRect(QPoint(0, 0), comparison.Size()));
    EXPECT_FALSE(difference.Differs(roadcompare::kReadBack)) << "paper against the export: " << difference.Describe();
}

INSTANTIATE_TEST_SUITE_P(Scripts, ShapedPaper, testing::ValuesIn(ShapedRows()), [](const auto& info) {
    return std::string(info.param.Case.Name) + (info.param.Locale[0] == 'C' ? "_C" : "_Russian");
});

} // namespace paperfaces
