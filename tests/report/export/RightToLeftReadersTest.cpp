// Memos read right to left, exported, and read back by the programs people open the files
// with: LibreOffice (the .xlsx of both writers, converted to flat spreadsheets, and the RTF,
// converted to a flat text document and to PDF, whose words poppler places) and Chromium (the
// HTML document, the direction each cell computes to). The memos beside them keep reading left
// to right. Labelled heavy and office.

#include "ExportFixtures.h"
#include "OfficeConvert.h"
#include "PdfWordBoxes.h"
#include "PreparedPagesBuilder.h"
#include "Subprocess.h"

#include "report/export/rpExportHTML.h"
#include "report/export/rpExportRTF.h"
#include "report/export/rpExportXLS.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDrawText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace enginetest;

namespace {

const QString kHebrew = QStringLiteral("שלום עולם");
const QString kArabic = QStringLiteral("مرحبا بالعالم");
const QString kRussian = QStringLiteral("Слева направо");

// Two right-to-left memos (one aligned left, one right) and a left-to-right one.
PreparedReport Memos()
{
    PreparedReport prepared = exportfixtures::OneBandPages(1, [](TrpBand& band) {
        AddMemo(&band, QStringLiteral("H"), 0, 0, 200, 20, kHebrew)->RTLReading = true;
        AddMemo(&band, QStringLiteral("L"), 200, 0, 200, 20, kRussian);
        TrpMemoView* arabic = AddMemo(&band, QStringLiteral("A"), 0, 20, 400, 20, kArabic);
        arabic->RTLReading = true;
        arabic->HAlign = haRight;
    });
    prepared.Report().EngineOptions().NewSilentMode = simSilent;
    return prepared;
}

template <class Filter>
void Export(PreparedReport& prepared, const QString& path, const std::function<void(Filter&)>& set = {})
{
    auto filter = TrpCustomExportFilter::CreateNoRegister<Filter>();
    filter->ShowDialog = false;
    filter->ShowProgress = false;
    filter->FileName = path;
    if (set)
        set(*filter);
    ASSERT_TRUE(prepared.Report().Export(filter.get())) << prepared.Report().Errors().join(u'\n').toStdString();
    ASSERT_TRUE(prepared.Report().Errors().isEmpty()) << prepared.Report().Errors().join(u'\n').toStdString();
}

template <class Filter>
void Export(const QString& path, const std::function<void(Filter&)>& set = {})
{
    PreparedReport prepared = Memos();
    Export<Filter>(prepared, path, set);
}

QJsonObject Directions(const QString& file)
{
    const std::string tool = QDir(QFileInfo(QStringLiteral(DAX_EXPORT_TOOLS)).absoluteFilePath())
                                 .filePath(QStringLiteral("office_directions.py"))
                                 .toStdString();
    const auto run = testsupport::RunProgram({"/usr/bin/python3", tool, file.toStdString()});
    EXPECT_EQ(run.status, 0) << run.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

QString Mode(const QJsonObject& directions, const QString& text)
{
    return directions.value(text).toObject().value(QStringLiteral("writing_mode")).toString();
}

} // namespace

TEST(RightToLeftReaders, LibreOfficeReadsTheDirectionOfCellsAndParagraphs)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    Export<TrpXLSExport>(dir.filePath(QStringLiteral("fast.xlsx")), [](TrpXLSExport& f) { f.FastExport = true; });
    Export<TrpXLSExport>(dir.filePath(QStringLiteral("cells.xlsx")), [](TrpXLSExport& f) { f.FastExport = false; });
    Export<TrpRTFExport>(dir.filePath(QStringLiteral("text.rtf")));
    const std::string profile = dir.filePath(QStringLiteral("profile")).toStdString();
    const std::string out = dir.filePath(QStringLiteral("flat")).toStdString();
    // Two runs of the office program, one per target format; the second reuses the profile.
    const auto sheets = testsupport::ConvertWithOffice(profile, "fods", out,
                                                       {dir.filePath(QStringLiteral("fast.xlsx")).toStdString(),
                                                        dir.filePath(QStringLiteral("cells.xlsx")).toStdString()});
    ASSERT_EQ(sheets.status, 0) << sheets.out << sheets.err;
    const auto text =
        testsupport::ConvertWithOffice(profile, "fodt", out, {dir.filePath(QStringLiteral("text.rtf")).toStdString()});
    ASSERT_EQ(text.status, 0) << text.out << text.err;

    for (const char* name : {"flat/fast.fods", "flat/cells.fods", "flat/text.fodt"}) {
        SCOPED_TRACE(name);
        const QJsonObject directions = Directions(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(directions.contains(kHebrew)) << QJsonDocument(directions).toJson().toStdString();
        EXPECT_EQ(Mode(directions, kHebrew), QStringLiteral("rl-tb"));
        EXPECT_EQ(Mode(directions, kArabic), QStringLiteral("rl-tb"));
        EXPECT_NE(Mode(directions, kRussian), QStringLiteral("rl-tb"));
    }
    // The text document keeps each paragraph's alignment: LibreOffice names a left-aligned
    // paragraph "start" and a right-aligned one "end" in either direction, and shows them at the
    // left and at the right (LibreOfficePlacesTheRtfTextWhereTheReportDrawsIt reads where).
    const QJsonObject paragraphs = Directions(dir.filePath(QStringLiteral("flat/text.fodt")));
    const auto align = [&](const QString& text) {
        return paragraphs.value(text).toObject().value(QStringLiteral("text_align")).toString();
    };
    EXPECT_EQ(align(kHebrew), QStringLiteral("start"));
    EXPECT_EQ(align(kArabic), QStringLiteral("end"));
    EXPECT_EQ(align(kRussian), QStringLiteral("start"));
}

namespace {

// A memo of one word for the RTF placement test, its box in report pixels.
struct PlacedMemo {
    const char* text;
    bool rightToLeft; // RTLReading
    TrpHAlign align;
    int size;         // points
    double left, top, width, height;
};

// The word of a PDF that shows `text`: as written or, read right to left, in visual order.
const testsupport::PdfWord* WordShowing(const testsupport::PdfLayout& layout, const QString& text)
{
    QString reversed = text;
    std::reverse(reversed.begin(), reversed.end());
    for (const testsupport::PdfWord& word : layout.words)
        if (word.text == text || word.text == reversed)
            return &word;
    return nullptr;
}

} // namespace

// Memos in Hebrew and Arabic, read right to left and left to right, aligned left and right, at
// 10 and 14 points, beside Latin and Cyrillic memos, with rows of narrower cells between them.
// LibreOffice converts the RTF to PDF and poppler (pdftotext -bbox) reads where each word
// stands: each memo's text is on the side of its cell the report draws it on (left or right,
// whatever its direction), as high as a Latin word of its size (the complex-script size, not
// the reader's 12 points), and every row is where the report puts it (a right-to-left first
// cell mirrored the table: the narrower rows stood about 100 points to the right).
TEST(RightToLeftReaders, LibreOfficePlacesTheRtfTextWhereTheReportDrawsIt)
{
    const PlacedMemo memos[] = {
        {"שלום", true, haLeft, 10, 0, 0, 200, 24},
        {"Left", false, haLeft, 10, 200, 0, 150, 24},
        {"مرحبا", false, haRight, 10, 350, 0, 200, 24},
        {"עולם", true, haRight, 10, 0, 30, 300, 24},
        {"كتاب", true, haLeft, 10, 300, 30, 250, 24},
        {"Узкая", false, haLeft, 10, 0, 60, 100, 24},
        {"شمس", false, haLeft, 14, 100, 90, 200, 30},
        {"ירח", false, haRight, 14, 300, 90, 200, 30},
        {"Край", false, haRight, 10, 450, 126, 100, 24},
        {"גדול", true, haRight, 14, 0, 156, 250, 30},
        {"Справа", false, haRight, 14, 250, 156, 200, 30},
        {"Внизу", false, haLeft, 10, 100, 192, 150, 24},
    };
    PreparedReport prepared = exportfixtures::OneBandPages(1, [&](TrpBand& band) {
        int n = 0;
        for (const PlacedMemo& m : memos) {
            TrpMemoView* memo = AddMemo(&band, QStringLiteral("M%1").arg(++n), m.left, m.top, m.width, m.height,
                                        QString::fromUtf8(m.text));
            memo->RTLReading = m.rightToLeft;
            memo->HAlign = m.align;
            memo->Font().SetName(QStringLiteral("DejaVu Sans"));
            memo->Font().SetSize(m.size);
        }
    });
    prepared.Report().EngineOptions().NewSilentMode = simSilent;
    QTemporaryDir folder;
    const QDir dir(folder.path());
    Export<TrpRTFExport>(prepared, dir.filePath(QStringLiteral("placed.rtf")));
    const auto converted = testsupport::ConvertWithOffice(dir.filePath(QStringLiteral("profile")).toStdString(), "pdf",
                                                          dir.path().toStdString(),
                                                          {dir.filePath(QStringLiteral("placed.rtf")).toStdString()});
    ASSERT_EQ(converted.status, 0) << converted.out << converted.err;
    const testsupport::PdfLayout layout = testsupport::WordsOfPdf(dir.filePath(QStringLiteral("placed.pdf")).toStdString());
    ASSERT_EQ(layout.pages.size(), 1u);

    // The height poppler gives a Latin or Cyrillic word of each size: what every word of that
    // size should have.
    std::map<int, double> heights;
    for (const PlacedMemo& m : memos) {
        const QString text = QString::fromUtf8(m.text);
        if (!TrpDrawText::HoldsComplexScript(text))
            if (const testsupport::PdfWord* word = WordShowing(layout, text))
                heights[m.size] = word->yMax - word->yMin;
    }
    ASSERT_EQ(heights.size(), 2u);
    // Report pixels to points on the sheet: 10 mm margins, 0.75 points a pixel.
    const double margin = 10 * 72 / 25.4;
    constexpr double kPoints = 0.75;
    constexpr double kSlack = 5; // the cell's padding and the text's gap, in points
    for (const PlacedMemo& m : memos) {
        SCOPED_TRACE(m.text);
        const testsupport::PdfWord* word = WordShowing(layout, QString::fromUtf8(m.text));
        ASSERT_NE(word, nullptr);
        const double cellLeft = margin + m.left * kPoints;
        const double cellRight = margin + (m.left + m.width) * kPoints;
        const double rowTop = margin + m.top * kPoints;
        if (m.align == haLeft) {
            EXPECT_GT(word->xMin, cellLeft - 1) << "left edge of its cell " << cellLeft;
            EXPECT_LT(word->xMin, cellLeft + kSlack) << "left edge of its cell " << cellLeft;
        } else {
            EXPECT_LT(word->xMax, cellRight + 1) << "right edge of its cell " << cellRight;
            EXPECT_GT(word->xMax, cellRight - kSlack) << "right edge of its cell " << cellRight;
        }
        EXPECT_GT(word->yMin, rowTop - 1) << "top of its row " << rowTop;
        EXPECT_LT(word->yMax, rowTop + m.height * kPoints + 1) << "bottom of its row " << rowTop + m.height * kPoints;
        EXPECT_NEAR(word->yMax - word->yMin, heights[m.size], 0.5) << m.size << " points";
    }
}

TEST(RightToLeftReaders, ChromiumComputesTheCellsDirection)
{
    std::string output;
    if (testsupport::RunCommand("command -v chromium", output) != 0)
        GTEST_FAIL() << "chromium is not installed: run scripts/test --heavy";
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString page = dir.filePath(QStringLiteral("r.html"));
    Export<TrpHTMLExport>(page);
    // The browser reports, into the document it dumps, each text cell's computed direction.
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString html = QString::fromUtf8(file.readAll());
    file.close();
    ASSERT_TRUE(html.contains(QStringLiteral("</body>")));
    html.replace(QStringLiteral("</body>"),
                 QStringLiteral("<script>document.body.setAttribute('data-directions', JSON.stringify("
                                "Array.from(document.querySelectorAll('td')).filter(td => td.textContent.trim())"
                                ".map(td => [td.textContent.trim(), getComputedStyle(td).direction])));</script></body>"));
    const QString probe = dir.filePath(QStringLiteral("probe.html"));
    QFile written(probe);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(html.toUtf8());
    written.close();
    const auto run = testsupport::RunProgram({"timeout", "180", "chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                              "--user-data-dir=" + dir.filePath(QStringLiteral("profile")).toStdString(),
                                              "--dump-dom", ("file://" + probe).toStdString()});
    const QString dom = QString::fromStdString(run.out);
    const QRegularExpression attribute(QStringLiteral("data-directions=\"([^\"]*)\""));
    const QRegularExpressionMatch match = attribute.match(dom);
    ASSERT_TRUE(match.hasMatch()) << run.err;
    QString json = match.captured(1);
    json.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QJsonObject directions;
    for (const QJsonValue& pair : QJsonDocument::fromJson(json.toUtf8()).array())
        directions[pair.toArray().at(0).toString()] = pair.toArray().at(1).toString();
    ASSERT_TRUE(directions.contains(kHebrew)) << json.toStdString();
    EXPECT_EQ(directions.value(kHebrew).toString(), QStringLiteral("rtl"));
    EXPECT_EQ(directions.value(kArabic).toString(), QStringLiteral("rtl"));
    EXPECT_EQ(directions.value(kRussian).toString(), QStringLiteral("ltr"));
}
