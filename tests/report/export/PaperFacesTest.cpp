// Every face a memo is drawn in is text on paper (the PDF-file printer, as `rptool print --pdf`
// writes it) as it is in the PDF export: light, medium, condensed, a collection's first and
// second face, a family named in Cyrillic, a fallback face, a made-up bold and italic. poppler
// reads each file back: pdffonts lists the face embedded, pdftotext the memo's text, and the
// printed file is no more than about twice the exported one. Arabic and Devanagari read back
// from paper as from the export. So does each face met after hundreds of memos whose made-up
// bold each brings letters of its own: the faces made of a face's glyphs are shared by the
// print, not made a memo at a time until a bound turns the later faces into outlines.

#include "FontMatch.h"
#include "FontTestSupport.h"
#include "HostileFonts.h"
#include "RoadComparison.h"

#include <QFile>
#include <QImage>
#include <QRawFont>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace paperfaces {

using fonttest::Rptool;
using fonttest::RunWith;
namespace hostile = testsupport::hostilefonts;

const char* const kLatin = "Hamburgefonstiv Съешь ещё 0123";
const char* const kHan = "中文字かな한中文字かな한";
const char* const kAscii = "Hamburgefonstiv 0123";
const char* const kEmoji = "Смайл \U0001F600\U0001F643 ☺ Дом";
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

// pdffonts' list of a PDF file's fonts (of one page, where given). Its columns are counted in bytes (a name of Cyrillic
// letters is wider in bytes than in letters), as the dashes under the heading mark them: name,
// type, encoding, emb, ...
std::vector<EmbeddedFont> FontsOf(const std::string& pdf, int page = 0)
{
    const std::string number = std::to_string(page);
    const testsupport::ProgramRun run = testsupport::RunProgram(
        page > 0 ? std::vector<std::string>{"pdffonts", "-f", number, "-l", number, pdf} : std::vector<std::string>{"pdffonts", pdf});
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
    {"SymbolMaps", "Dax Symbol Maps", 0, kAscii, "DaxSymbolMaps-Regular", "Dax Symbol Maps"},
    {"PastTheBasicPlane", "DejaVu Sans", 0, kEmoji, "DejaVuSans", "DejaVu Sans"},
    {"PastTheBasicPlaneMadeUpBold", "Dax Solo Sans", 1, kEmoji, "Emboldened", "Dax Solo Sans"},
    {"SymbolMapsMadeUpBold", "Dax Symbol Maps", 1, kAscii, "Emboldened", "Dax Symbol Maps"},
};

// A font folder holding a TrueType collection whose first face is of weight 500 and has the
// Han letters (as WenQuanYi Zen Hei is) and whose second face is the same as "Dax Zen Medium
// Mono", a family of one regular face, whose bold and italic are made up, one named in Cyrillic
// only, and a face whose character map holds two Windows symbol subtables and no Unicode one.
class PaperFaces : public testing::TestWithParam<FaceCase> {
protected:
    void SetUp() override
    {
        int status = 0;
        const std::string out =
            fonttest::RunTool("make_test_fonts.py", {fonts.Path("fonts").toStdString(), "medium", "symbol"}, status);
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
// whose font is named as the report names it (letters past the basic plane, emoji, too); every
// font name written is a sound PDF name; the printed file at most twice the exported one, and
// sound as qpdf checks it.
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
    const testsupport::ProgramRun checked = testsupport::RunProgram({"qpdf", "--check", fonts.File("paper.pdf")});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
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

// A glyph that stands for several letters reads back as them all on paper, as the export gives
// a cluster's text whole: the conjunct of ka, virama and ssa, the ligature of lam and alef, and
// the ligature of f and i in a line shaped for the Devanagari beside it (each read as its first
// letter alone); and a box drawn for a letter no face draws reads as that letter.
const ShapedCase kShaped[] = {
    {"ArabicInItsFamily", "DejaVu Sans", "قال (مرحبا) لك", true, "قال(مرحبا)لك"},
    {"ArabicFallbackFace", "Arial", "قال (مرحبا) لك", true, "قال(مرحبا)لك"},
    {"ArabicReadLeftToRight", "DejaVu Sans", "قال (مرحبا) لك", false, "قال(مرحبا)لك"},
    {"ArabicLigature", "DejaVu Sans", "السلام", true, "السلام"},
    {"DevanagariInItsFamily", "Dax Deva", "हिंदी परी", false, "हिंदीपरी"},
    {"DevanagariFallbackFace", "DejaVu Sans", "हिंदी परी", false, "हिंदीपरी"},
    {"DevanagariConjunct", "Dax Deva", "परीक्षण", false, "परीक्षण"},
    {"LatinLigatureBesideDevanagari", "DejaVu Sans", "office हिंदी", false, "officeहिंदी"},
    // Letters no face draws, drawn as the face's empty box: each box reads back as its letter
    // (paper's read as nothing).
    {"LettersNoFaceDraws", "DejaVu Sans", "Тангут 𗀀𗀁 клинопись 𒀀", false, "Тангут𗀀𗀁клинопись𒀀"},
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

// --- past the bound of faces made a memo at a time ---------------------------------------------

// A report element text: the characters XML escapes.
QString Escaped(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// A memo at a place, in a font and style, with a text of one line.
QString MemoElement(int index, int left, int top, int width, int height, const char* font, int style, const QString& text)
{
    return QStringLiteral("      <TrpMemoView Name=\"Memo%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" "
                          "Font.Charset=\"1\" Font.Color=\"0\" Font.Height=\"-16\" Font.Name=\"%6\" Font.Style=\"%7\" "
                          "ParentFont=\"False\" Text=\"%8\"/>\n")
        .arg(index)
        .arg(left)
        .arg(top)
        .arg(width)
        .arg(height)
        .arg(QString::fromUtf8(font))
        .arg(style)
        .arg(Escaped(text));
}

// A report page (an A4 sheet) whose title band holds the memos.
QString PageElement(int index, const QString& memos)
{
    return QStringLiteral("  <TrpReportPage Name=\"Page%1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
                          "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n"
                          "    <TrpReportTitle Name=\"ReportTitle%1\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"1000\">\n"
                          "%2    </TrpReportTitle>\n  </TrpReportPage>\n")
        .arg(index)
        .arg(memos);
}

// 600 letters DejaVu Sans draws, each another glyph (arrows, operators, box drawing, shapes and
// signs), in the order of their characters.
QString SymbolLetters()
{
    QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QRawFont face(file.readAll(), 16, QFont::PreferNoHinting);
    QString letters;
    for (char16_t c = 0x2190; c < 0x2C00 && letters.size() < 600; ++c)
        if (QChar::category(c) == QChar::Symbol_Math || QChar::category(c) == QChar::Symbol_Other)
            if (face.supportsCharacter(QChar(c)))
                letters += QChar(c);
    return letters;
}

// The words of the page of shaped memos: Arabic in a one-face family's made-up bold, Devanagari
// in another's, 65 of each, each word read back from paper and the export alike.
const char* const kArabicWords[] = {"قال", "مرحبا", "لك", "كتب", "بيت"};
const char* const kDevanagariWords[] = {"हिंदी", "परी", "दी", "पर"};
constexpr int kShapedMemos = 130;

struct ManyFacesRow {
    const char* Name;
    int Page;               // of the printed and exported file, from 1
    const FaceCase* Face;   // the face's memo; null: the page of 600 symbols and the shaped page
};

std::vector<ManyFacesRow> ManyFacesRows()
{
    std::vector<ManyFacesRow> rows = {{"BoldSymbolsAndShapedWords", 1, nullptr}};
    for (std::size_t i = 0; i < std::size(kFaces); ++i)
        if (std::string(kFaces[i].Locale) == "C") // the Russian rows' faces are the same
            rows.push_back({kFaces[i].Name, 2 + static_cast<int>(rows.size()), &kFaces[i]});
    return rows;
}

void PrintTo(const ManyFacesRow& row, std::ostream* out)
{
    *out << row.Name;
}

// One report printed, exported and drawn once for every row (under the Russian locale, whose
// files and numbers the tools write too): a page of 600 memos of one symbol each in the made-up
// bold of a family of one face, a page of 130 memos of Arabic and Devanagari in made-up bold,
// then a page for each face of the table above, in a memo of three lines.
class ManyMadeFaces : public testing::TestWithParam<ManyFacesRow> {
protected:
    static void SetUpTestSuite()
    {
        fonts_ = new testsupport::PrivateFonts;
        said_ = new std::map<std::string, std::string>;
        int status = 0;
        const std::string out =
            fonttest::RunTool("make_test_fonts.py", {fonts_->Path("fonts").toStdString(), "medium", "devanagari", "symbol"},
                              status);
        ASSERT_EQ(status, 0) << out;
        fonts_->AddRegularOnlyFamily(QStringLiteral("Dax Solo Sans"));
        fonts_->AddRegularOnlyFamily(QStringLiteral("Гротеск Проба"), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
                                     QStringLiteral("GroteskProba-Regular"));
        QString pages;
        int memo = 0;
        QString symbols;
        const QString letters = SymbolLetters();
        for (qsizetype i = 0; i < letters.size(); ++i)
            symbols += MemoElement(++memo, static_cast<int>(i % 20) * 35, static_cast<int>(i / 20) * 33, 35, 33, "Dax Solo Sans", 1,
                                   letters.mid(i, 1));
        pages += PageElement(1, symbols);
        QString shaped;
        for (int i = 0; i < kShapedMemos; ++i) {
            const bool arabic = i % 2 == 0;
            const QString word = QString::fromUtf8(arabic ? kArabicWords[(i / 2) % std::size(kArabicWords)]
                                                          : kDevanagariWords[(i / 2) % std::size(kDevanagariWords)]);
            shaped += MemoElement(++memo, (i % 5) * 140, (i / 5) * 36, 140, 36, arabic ? "Dax Solo Sans" : "Dax Deva", 1, word);
        }
        pages += PageElement(2, shaped);
        int page = 2; // then a page for each face's row
        for (const ManyFacesRow& row : ManyFacesRows()) {
            if (row.Face == nullptr)
                continue;
            const QString line = QString::fromUtf8(row.Face->Text);
            QString memos;
            for (int l = 0; l < 3; ++l)
                memos += MemoElement(++memo, 0, l * 40, 718, 40, row.Face->Font, row.Face->Style, line);
            pages += PageElement(++page, memos);
        }
        const QByteArray report = (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                                                  "<TrpReport Version=\"4.15\" DotMatrixReport=\"False\" "
                                                  "ScriptLanguage=\"RireroRidoze\" ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\">\n"
                                                  "  <TrpDataPage Name=\"Data\" Left=\"0\" Top=\"0\" Width=\"1000\" Height=\"1000\"/>\n") +
                                   pages + QStringLiteral("</TrpReport>\n"))
                                      .toUtf8();
        QFile file(fonts_->Path("a.zi3"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(report);
        file.close();
        std::vector<std::string> environment = fonts_->Environment();
        environment.push_back("LC_ALL=ru_RU.UTF-8");
        for (const std::vector<std::string>& argv :
             {std::vector<std::string>{Rptool(), "prepare", fonts_->File("a.zi3"), "--out", fonts_->File("a.zp3")},
              {Rptool(), "print", fonts_->File("a.zp3"), "--pdf", fonts_->File("paper.pdf")},
              {Rptool(), "export", fonts_->File("a.zp3"), "--format", "pdf", "--out", fonts_->File("export.pdf")}}) {
            const testsupport::ProgramRun run = RunWith(environment, argv);
            ASSERT_EQ(run.status, 0) << argv[1] << ": " << run.err;
            (*said_)[argv[1]] = run.err;
        }
    }
    static void TearDownTestSuite()
    {
        delete said_;
        said_ = nullptr;
        delete fonts_;
        fonts_ = nullptr;
    }

    static std::string PageText(const std::string& pdf, int page)
    {
        const std::string number = std::to_string(page);
        const testsupport::ProgramRun run =
            testsupport::RunProgram({"pdftotext", "-f", number, "-l", number, "-enc", "UTF-8", pdf, "-"});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }
    static long PageInk(const std::string& pdf, int page, const std::string& out)
    {
        const std::string number = std::to_string(page);
        const testsupport::ProgramRun run = testsupport::RunProgram(
            {"pdftoppm", "-f", number, "-l", number, "-r", "96", "-png", "-singlefile", pdf, out});
        EXPECT_EQ(run.status, 0) << run.err;
        return InkOf(QImage(QString::fromStdString(out) + QStringLiteral(".png")));
    }

    static inline testsupport::PrivateFonts* fonts_ = nullptr;
    static inline std::map<std::string, std::string>* said_ = nullptr;
};

// Whatever memos came before, each face's memo is text in its own embedded face on paper as in
// the export, read back whole, and the screen draws it with the ink the export has (no
// placeholder); the 600 symbols and the shaped words read back from paper as from the export; no
// road says a word of a font or of a bound met; the printed file is at most twice the exported
// one, and holds few more fonts than it.
TEST_P(ManyMadeFaces, EachFaceMetAfterThemIsTextInItself)
{
    ASSERT_NE(fonts_, nullptr);
    const ManyFacesRow& row = GetParam();
    for (const auto& [road, err] : *said_) {
        EXPECT_EQ(err.find("шрифт"), std::string::npos) << road << ": " << err;
        EXPECT_EQ(err.find("начертани"), std::string::npos) << road << ": " << err;
    }
    const std::string paper = fonts_->File("paper.pdf");
    const std::string exported = fonts_->File("export.pdf");
    const auto letters = [](const std::string& text) {
        QString kept = QString::fromStdString(text).remove(QRegularExpression(QStringLiteral("[\\s\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
        std::sort(kept.begin(), kept.end());
        return kept.toStdString();
    };
    if (row.Face == nullptr) {
        for (const int page : {1, 2}) {
            SCOPED_TRACE(page == 1 ? "symbols" : "shaped words");
            const std::string wanted = letters(PageText(exported, page));
            ASSERT_FALSE(wanted.empty());
            EXPECT_EQ(letters(PageText(paper, page)), wanted) << "the letters of the page, in any order";
            if (page == 1) {
                EXPECT_EQ(QString::fromStdString(wanted).size(), SymbolLetters().size());
            }
            EXPECT_LE(FontsOf(paper, page).size(), FontsOf(exported, page).size() + 24)
                << "fonts on the page printed against exported";
        }
        const qint64 printed = SizeOf(paper);
        const qint64 written = SizeOf(exported);
        EXPECT_LE(printed, 2 * written) << printed << " bytes printed, " << written << " exported";
        return;
    }
    const FaceCase& c = *row.Face;
    const std::string line = QString::fromUtf8(c.Text).remove(u' ').repeated(3).toStdString();
    for (const std::string& pdf : {paper, exported}) {
        const bool onPaper = pdf == paper;
        SCOPED_TRACE(onPaper ? "paper" : "export");
        EXPECT_EQ(QString::fromStdString(PageText(pdf, row.Page))
                      .remove(QRegularExpression(QStringLiteral("\\s")))
                      .toStdString(),
                  line);
        const std::string wanted = onPaper ? c.Embedded : c.Exported;
        bool found = false;
        for (const EmbeddedFont& font : FontsOf(pdf, row.Page)) {
            EXPECT_TRUE(font.Embedded) << font.Name;
            found = found || (onPaper ? font.Name.find(wanted) != std::string::npos : font.Name.rfind(wanted, 0) == 0);
        }
        EXPECT_TRUE(found) << "no embedded font of " << wanted;
    }
    std::vector<std::string> environment = fonts_->Environment();
    environment.push_back("LC_ALL=ru_RU.UTF-8");
    const std::string screen = fonts_->File("screen") + std::to_string(row.Page) + ".png";
    const testsupport::ProgramRun drawn = RunWith(
        environment, {Rptool(), "zp3-render", fonts_->File("a.zp3"), "--page", std::to_string(row.Page), "--out", screen});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.err.find("шрифт"), std::string::npos) << drawn.err;
    const long screenInk = InkOf(QImage(QString::fromStdString(screen)));
    const long exportInk = PageInk(exported, row.Page, fonts_->File("export") + std::to_string(row.Page));
    ASSERT_GT(exportInk, 0);
    EXPECT_NEAR(static_cast<double>(screenInk) / static_cast<double>(exportInk), 1.0, 0.15);
}

INSTANTIATE_TEST_SUITE_P(Faces, ManyMadeFaces, testing::ValuesIn(ManyFacesRows()), [](const auto& info) {
    return std::string(info.param.Name);
});

} // namespace paperfaces
