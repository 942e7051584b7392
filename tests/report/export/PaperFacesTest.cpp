// Every face a memo is drawn in is text on paper (the PDF-file printer, as `rptool print --pdf`
// writes it) as it is in the PDF export: light, medium, condensed, a collection's face, a
// fallback face, a made-up bold and italic. poppler reads each file back: pdffonts lists the
// face embedded, pdftotext the memo's text, and the printed file is no more than about twice
// the exported one. Arabic and Devanagari read back from paper as from the export.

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
    std::string Name; // without its subset tag
    bool Embedded = false;
};

// pdffonts' list of a PDF file's fonts.
std::vector<EmbeddedFont> FontsOf(const std::string& pdf)
{
    const testsupport::ProgramRun run = testsupport::RunProgram({"pdffonts", pdf});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<EmbeddedFont> fonts;
    const QStringList lines = QString::fromStdString(run.out).split(u'\n');
    // The columns as the dashes under the heading mark them: name, type, encoding, emb, ...
    if (lines.size() < 2)
        return fonts;
    const QStringList dashes = lines[1].split(u' ', Qt::SkipEmptyParts);
    if (dashes.size() < 4)
        return fonts;
    const qsizetype emb = dashes[0].size() + dashes[1].size() + dashes[2].size() + 3;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const QString name = line.section(u' ', 0, 0);
        fonts.push_back({name.mid(name.indexOf(u'+') + 1).toStdString(), line.mid(emb, 3) == QStringLiteral("yes")});
    }
    return fonts;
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
};

const FaceCase kFaces[] = {
    {"Regular", "DejaVu Sans", 0, kLatin, "DejaVuSans"},
    {"Light", "DejaVu Sans Light", 0, kLatin, "DejaVuSans-ExtraLight"},
    {"Condensed", "DejaVu Sans Condensed", 0, kLatin, "DejaVuSansCondensed"},
    {"CollectionsMediumFace", "Dax Zen Medium", 0, kLatin, "DaxZenMedium-Medium"},
    {"FallbackFace", "DejaVu Sans", 0, kHan, "DaxZenMedium-Medium"},
    {"MadeUpBold", "Dax Solo Sans", 1, kLatin, "Emboldened"},
    {"MadeUpItalic", "Dax Solo Sans", 2, kLatin, "DaxSoloSans-Regular"},
    {"MadeUpBoldItalic", "Dax Solo Sans", 3, kLatin, "Emboldened"},
};

// A font folder holding a TrueType collection whose first face is of weight 500 and has the
// Han letters (as WenQuanYi Zen Hei is), and a family of one regular face, whose bold and italic
// are made up.
class PaperFaces : public testing::TestWithParam<FaceCase> {
protected:
    void SetUp() override
    {
        int status = 0;
        const std::string out =
            fonttest::RunTool("make_test_fonts.py", {fonts.Path("fonts").toStdString(), "medium"}, status);
        ASSERT_EQ(status, 0) << out;
        fonts.AddRegularOnlyFamily(QStringLiteral("Dax Solo Sans"));
    }

    // The report of `report` prepared, printed into paper.pdf and exported into export.pdf.
    void PrintAndExport(const QByteArray& report)
    {
        QFile file(fonts.Path("a.zi3"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(report);
        file.close();
        for (const std::vector<std::string>& argv :
             {std::vector<std::string>{Rptool(), "prepare", fonts.File("a.zi3"), "--out", fonts.File("a.zp3")},
              {Rptool(), "print", fonts.File("a.zp3"), "--pdf", fonts.File("paper.pdf")},
              {Rptool(), "export", fonts.File("a.zp3"), "--format", "pdf", "--out", fonts.File("export.pdf")}}) {
            const testsupport::ProgramRun run = RunWith(fonts.Environment(), argv);
            ASSERT_EQ(run.status, 0) << argv[1] << ": " << run.err;
        }
    }

    testsupport::PrivateFonts fonts;
};

// Each face printed and exported: on paper its glyphs are text in an embedded font of that
// face (pdffonts), which pdftotext reads back as the memo's text, as it does the export's; the
// printed file at most twice the exported one.
TEST_P(PaperFaces, AreTextInTheirOwnEmbeddedFaceAsInTheExport)
{
    const FaceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(PrintAndExport(OneMemoReport(c.Font, c.Style, c.Text)));
    const QString line = QString::fromUtf8(c.Text).remove(u' ');
    for (const char* road : {"paper", "export"}) {
        SCOPED_TRACE(road);
        const std::string pdf = fonts.File(road) + ".pdf";
        EXPECT_EQ(TextOf(pdf), line.repeated(kLines));
        bool found = false;
        for (const EmbeddedFont& font : FontsOf(pdf)) {
            EXPECT_TRUE(font.Embedded) << font.Name;
            found = found || (std::string(road) == "export" || font.Name.find(c.Embedded) != std::string::npos);
        }
        EXPECT_TRUE(found) << "no embedded font of " << c.Embedded;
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
