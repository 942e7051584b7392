// The PDF export's fonts against fontTools: the embedded subset passes the subset checks,
// metrics and widths equal fontTools' values at 1000 per em, and the font bytes the export
// embeds are those the layout's raw fonts were made from. Also the slave export's file and
// opening the written file.

#include "ExportFixtures.h"
#include "FontTestSupport.h"
#include "PreparedPagesBuilder.h"
#include "ReportFakes.h"

#include "report/core/Rounding.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportPDF.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace enginetest;
using namespace fonttest;

namespace {

// Builds a report whose band holds one memo named M at 0,0, 600 x 30 in size, with the text in the
// named font; every page margin is set to zero, so the memo starts at the page corner.
PreparedReport OneMemoPage(const QString& text, const QString& font)
{
    return exportfixtures::OneBandPages(
        1, [&](TrpBand& band) { AddMemo(&band, QStringLiteral("M"), 0, 0, 600, 30, text)->Font().SetName(font); }, {},
        [](TrpReportPage& page) { page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = 0; });
}

// Runs font_facts.py on the font file with the extra code arguments and reads each output line as
// a key, then a value after the first blank. A nonzero exit fails the test but still parses
// whatever was printed. A repeated key keeps the later line's value.
std::map<std::string, std::string> Facts(const std::string& font, const std::vector<std::string>& codes = {})
{
    std::vector<std::string> arguments = {font};
    arguments.insert(arguments.end(), codes.begin(), codes.end());
    int status = 0;
    const std::string output = RunTool("font_facts.py", arguments, status);
    EXPECT_EQ(status, 0) << output;
    std::map<std::string, std::string> facts;
    // A line without a blank gives indexOf -1, so left(-1) and mid(0) both return the whole line,
    // which then serves as key and as value.
    for (const QString& line : QString::fromStdString(output).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype blank = line.indexOf(u' ');
        facts[line.left(blank).toStdString()] = line.mid(blank + 1).toStdString();
    }
    return facts;
}

// Rescales a font-unit value to 1000 units per em, rounding halves to even; e.g. 1229 at 2048 per
// em is 600.09, so 600, and 1 at 2000 per em is exactly 0.5, so 0.
int Scaled(const std::string& value, int unitsPerEm)
{
    return static_cast<int>(RoundHalfEven(std::stoi(value) * 1000.0 / unitsPerEm));
}

// A table of a font file (a face of a collection by index), as its directory gives it.
QByteArray TableOf(const QByteArray& file, int faceIndex, const char* tag)
{
    // Font files store numbers big-endian, so this joins four bytes from the high byte down into a
    // 32-bit value.
    const auto u32 = [&file](qsizetype at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(file[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(file[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(file[at + 2])) << 8) | static_cast<uint8_t>(file[at + 3]);
    };
    qsizetype start = 0;
    // In a collection, the header's 32-bit entry at 12 + 4 × index holds the face's offset-table
    // position; e.g. face 1 is read at byte 16.
    if (file.startsWith("ttcf"))
        start = u32(12 + 4 * faceIndex);
    // The offset table begins with a 4-byte version, so the high 16 bits of the next word are the
    // table count.
    const int tables = static_cast<int>(u32(start + 4) >> 16);
    for (int i = 0; i < tables; ++i) {
        // Table records start 12 bytes into the offset table, 16 bytes each: tag, checksum, then
        // offset at +8 and length at +12, both counted from the file's start.
        const qsizetype entry = start + 12 + 16 * i;
        if (file.mid(entry, 4) == tag)
            return file.mid(u32(entry + 8), u32(entry + 12));
    }
    // A tag not in the directory yields an empty array.
    return {};
}

} // namespace

// Exports Cyrillic text in Tahoma to a PDF, extracts the embedded TrueType stream (/FontFile2)
// with qpdf and has check_subset.py compare it with DejaVu Sans, the file Tahoma resolves to.
TEST(PdfFontFacts, EmbeddedSubsetPassesTheChecks)
{
    const QString text = QStringLiteral("Часовые данные: ёмкость №12");
    PreparedReport prepared = OneMemoPage(text, QStringLiteral("Tahoma"));
    auto filter = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
    filter->ShowDialog = false;
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("f.pdf"));
    filter->FileName = pdf;
    ASSERT_TRUE(prepared.Report().Export(filter.get()));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Latin-1 maps each byte to one character, so the regex can find the object number amid binary
    // streams.
    const QRegularExpressionMatch fontFile =
        QRegularExpression(QStringLiteral("/FontFile2 (\\d+) 0 R")).match(QString::fromLatin1(file.readAll()));
    ASSERT_TRUE(fontFile.hasMatch());
    const std::string subset = folder.filePath(QStringLiteral("subset.ttf")).toStdString();
    std::string output;
    // --filtered-stream-data writes the decoded stream, i.e. the font file itself, into
    // subset.ttf.
    ASSERT_EQ(testsupport::RunCommand("qpdf --show-object=" + fontFile.captured(1).toStdString() +
                                          " --filtered-stream-data '" + pdf.toStdString() + "' > '" + subset + "'",
                                      output),
              0)
        << output;
    int status = 0;
    const std::string verdict = RunTool("check_subset.py", {kDejaVuSans, subset, text.toStdString()}, status);
    EXPECT_EQ(status, 0) << verdict;
    // rfind at position 0 returns 0 only when the verdict begins with "subset ok".
    EXPECT_EQ(verdict.rfind("subset ok", 0), 0u) << verdict;
}

TEST(PdfFontFacts, MetricsAndWidthsEqualFontTools)
{
    struct Case {
        const char* reportName;
        bool bold;
        bool italic;
        std::string file;
    };
    const Case cases[] = {
        {"Arial", false, false, kLiberationSans},
        {"Arial", true, false, kLiberationSansBold},
        {"Arial", false, true, "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf"},
        {"Tahoma", false, false, kDejaVuSans},
    };
    for (const Case& c : cases) {
        TrpPDFFont font(QString::fromLatin1(c.reportName), c.bold, c.italic);
        ASSERT_EQ(font.Face.FileName.toStdString(), c.file);
        // "41" and "416" produce the cmap.0041 and cmap.0416 keys read below, the code points of A
        // and Ж.
        auto facts = Facts(c.file, {"41", "416", "10300"});
        const int upem = std::stoi(facts["head.unitsPerEm"]);
        const TrpPDFFont::Metrics m = font.FontMetrics();
        EXPECT_EQ(m.BBox[0], Scaled(facts["head.xMin"], upem)) << c.file;
        EXPECT_EQ(m.BBox[1], Scaled(facts["head.yMin"], upem)) << c.file;
        EXPECT_EQ(m.BBox[2], Scaled(facts["head.xMax"], upem)) << c.file;
        EXPECT_EQ(m.BBox[3], Scaled(facts["head.yMax"], upem)) << c.file;
        // post.italicAngle is 16.16 fixed point; e.g. -786432 / 65536 gives -12 degrees.
        EXPECT_DOUBLE_EQ(m.ItalicAngle, std::stoi(facts["post.italicAngle"]) / 65536.0) << c.file;
        for (int gid : {0, 1, 2}) {
            // The hmtx entry begins with the advance; only the part before the first blank is
            // scaled.
            const std::string advance = facts["hmtx." + std::to_string(gid)];
            EXPECT_EQ(font.GlyphWidth(static_cast<uint16_t>(gid)), Scaled(advance.substr(0, advance.find(' ')), upem))
                << c.file << " glyph " << gid;
        }
        // The glyphs the PDF takes are those of the font's Unicode character map.
        const QByteArray hex = font.RemapString(QStringLiteral("AЖ"));
        // RemapString yields four hex digits per glyph id in string order, so the first four are
        // A's glyph and the next four Ж's.
        EXPECT_EQ(hex.left(4).toInt(nullptr, 16), std::stoi(facts["cmap.0041"])) << c.file;
        EXPECT_EQ(hex.mid(4, 4).toInt(nullptr, 16), std::stoi(facts["cmap.0416"])) << c.file;
    }
    // Pins the italic angle to -12 on its own, not through fontTools' value.
    TrpPDFFont italic(QStringLiteral("Arial"), false, true);
    EXPECT_DOUBLE_EQ(italic.FontMetrics().ItalicAngle, -12);
}

// For each name and weight, the head and cmap tables in the bytes the export embeds must equal
// those QRawFont reads for layout, so both use the same file and face.
TEST(PdfFontFacts, FontDataIsWhatTheLayoutReads)
{
    for (const char* name : {"Arial", "Times New Roman", "Courier New", "Tahoma"}) {
        for (const bool bold : {false, true}) {
            const TrpFontFace face = ResolveReportFont(QString::fromLatin1(name), bold, false);
            const QByteArray data = ReportFontData(face);
            const QRawFont raw = ReportRawFont(face, 12);
            for (const char* tag : {"head", "cmap"})
                EXPECT_EQ(TableOf(data, face.FaceIndex, tag), raw.fontTable(tag)) << name << ' ' << bold << ' ' << tag;
        }
    }
}

// Two slave exports of the same report must each pick their own file in the engine's temporary
// folder, named rp plus six characters .pdf, and each file must end with "%%EOF" and CRLF.
TEST(PdfExportFiles, SlaveExportWritesAUniqueTemporaryFile)
{
    QTemporaryDir folder;
    PreparedReport prepared = OneMemoPage(QStringLiteral("x"), QStringLiteral("Arial"));
    prepared.Report().EngineOptions().TempDir = folder.path();
    auto first = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
    first->ShowDialog = false;
    first->SlaveExport = true;
    ASSERT_TRUE(prepared.Report().Export(first.get()));
    auto second = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
    second->ShowDialog = false;
    second->SlaveExport = true;
    ASSERT_TRUE(prepared.Report().Export(second.get()));
    EXPECT_NE(first->FileName, second->FileName);
    for (const QString& name : {first->FileName, second->FileName}) {
        EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^rp.{6}\\.pdf$")).match(QFileInfo(name).fileName()).hasMatch())
            << name.toStdString();
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().endsWith("%%EOF\r\n"));
    }
}

TEST(PdfExportFiles, OpenAfterExportOpensTheWrittenFile)
{
    // The recording UI exists before the export, so it captures the open request; exactly one URL,
    // the written file's local URL, is expected.
    reporttest::RecordingReportUi ui;
    QTemporaryDir folder;
    PreparedReport prepared = OneMemoPage(QStringLiteral("x"), QStringLiteral("Arial"));
    auto filter = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
    filter->ShowDialog = false;
    filter->OpenAfterExport = true;
    filter->FileName = folder.filePath(QStringLiteral("o.pdf"));
    ASSERT_TRUE(prepared.Report().Export(filter.get()));
    EXPECT_EQ(ui.OpenedUrls, QStringList{QUrl::fromLocalFile(filter->FileName).toString()});
}
