// The table of export options read by the programs the exports are opened with (heavy):
// LibreOffice converts every RTF document and workbook of the table to PDF in one run, and
// each must show the preview's three pages with their texts and pictures, as the light table
// read them; Chromium draws the HTML rows that change the pictures and the page background,
// every picture shown and the background stretched over the page as the preview draws it.

#include "ExportOptionRows.h"

#include "OfficeConvert.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace exportoptions;

namespace {

// What LibreOffice prints of each written file of the table: its PDF, read back as the light
// table reads a PDF, with the common checks of the value (the pictures, each an image of the
// printed page).
void CheckThroughOffice(const Export& e)
{
    std::string output;
    if (testsupport::RunCommand("command -v soffice", output) != 0)
        GTEST_FAIL() << "LibreOffice is not installed: run scripts/test --heavy";
    std::vector<Row> all = CommonRows(e.format);
    all.insert(all.end(), e.rows.begin(), e.rows.end());
    // The values that change what the file shows (those the light table checks for an effect
    // of their own) and one that changes nothing: the others write the same document.
    std::vector<Row> rows;
    bool plain = false;
    for (const Row& row : all) {
        Row kept{row.option, {}};
        for (const Value& value : row.values) {
            const bool changes = value.check || value.common != kAll || !value.more.isEmpty();
            if (!value.refused && (changes || !plain)) {
                plain = plain || !changes;
                kept.values.push_back(value);
            }
        }
        if (!kept.values.empty())
            rows.push_back(std::move(kept));
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(e.format));
    const QString zp3 = PreparedOptions(folder);
    const std::vector<Case> cases = RunRows(e, rows, zp3, folder);
    std::vector<std::string> files;
    QSet<QString> seen;
    for (const Case& c : cases)
        if (!c.value->refused && c.run.status == 0 && !seen.contains(c.run.file)) {
            seen << c.run.file;
            files.push_back(c.run.file.toStdString());
        }
    const QString printed = folder.filePath(QStringLiteral("printed"));
    const testsupport::ProgramRun convert =
        testsupport::ConvertWithOffice(folder.filePath(QStringLiteral("profile")).toStdString(), "pdf", printed.toStdString(), files);
    ASSERT_EQ(convert.status, 0) << convert.err;
    // The printed files, read back as the light table reads a PDF.
    std::vector<Case> printedCases;
    for (const Case& c : cases) {
        if (c.value->refused)
            continue;
        Case p = c;
        p.run.file = printed + u'/' + QFileInfo(c.run.file).completeBaseName() + QStringLiteral(".pdf");
        printedCases.push_back(p);
    }
    const QJsonObject read = ReadBack(printedCases);
    Export asPrinted = e;
    asPrinted.extension = QStringLiteral("pdf");
    asPrinted.shownKinds = {QStringLiteral("jpeg"), QStringLiteral("image")};
    for (const Case& c : printedCases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_EQ(c.run.status, 0) << c.run.err.toStdString();
        const QString common = CommonFaults(asPrinted, read.value(c.run.file).toObject(), c.value->common);
        EXPECT_TRUE(common.isEmpty()) << common.toStdString();
    }
}

// The colour of a pixel as one of the two checks of the page background, or none.
int CheckOf(QRgb pixel)
{
    const auto near = [pixel](int r, int g, int b) {
        return std::abs(qRed(pixel) - r) < 12 && std::abs(qGreen(pixel) - g) < 12 && std::abs(qBlue(pixel) - b) < 12;
    };
    if (near(0xE8, 0xF0, 0xFF))
        return 1;
    if (near(0xFF, 0xF4, 0xE0))
        return 2;
    return 0;
}

} // namespace

TEST(ExportOptionsReaders, EveryRtfOptionInLibreOffice)
{
    CheckThroughOffice(RtfExport());
}

TEST(ExportOptionsReaders, EveryXlsxOptionInLibreOffice)
{
    CheckThroughOffice(XlsxExport());
}

// Chromium prints each picture of the rows in every picture type the export offers, a page
// background stretched over the page, as the preview draws it, and no tiles of it.
TEST(ExportOptionsReaders, HtmlPicturesAndBackgroundsInChromium)
{
    std::string output;
    if (testsupport::RunCommand("command -v chromium", output) != 0)
        GTEST_FAIL() << "chromium is not installed: run scripts/test --heavy";
    const Export html = HtmlExport();
    const std::vector<Row> rows = {
        {QStringLiteral("PictureType"),
         {{QStringLiteral("gpPNG")}, {QStringLiteral("gpBMP")}, {QStringLiteral("gpJPG")}, {QStringLiteral("gpGIF")},
          {QStringLiteral("gpEMF")}, {QStringLiteral("gpWMF")}}},
        {QStringLiteral("Background"), {{QStringLiteral("True")}}},
        {QStringLiteral("Multipage"), {{QStringLiteral("True"), {QStringLiteral("Background=True")}}}},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(html.format));
    const QString zp3 = PreparedOptions(folder);
    const std::vector<Case> cases = RunRows(html, rows, zp3, folder);
    std::vector<Case> printedCases;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_EQ(c.run.status, 0) << c.run.err.toStdString();
        const bool pageFiles = c.value->text == QStringLiteral("True") && c.row->option == QStringLiteral("Multipage");
        const QString page = pageFiles ? QFileInfo(c.run.file).path() + u'/' + QFileInfo(c.run.file).completeBaseName() +
                                             QStringLiteral(".files/1.html")
                                       : c.run.file;
        const QString pdf = folder.filePath(QStringLiteral("printed%1.pdf").arg(n));
        const QString png = folder.filePath(QStringLiteral("shown%1.png").arg(n));
        ++n;
        const std::string browser = "timeout 180 chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer "
                                    "--hide-scrollbars --user-data-dir='" + folder.filePath(QStringLiteral("profile")).toStdString() + "' ";
        testsupport::RunCommand(browser + "--print-to-pdf='" + pdf.toStdString() + "' 'file://" + page.toStdString() + "'", output);
        ASSERT_TRUE(QFileInfo::exists(pdf)) << output;
        Case p = c;
        p.run.file = pdf;
        printedCases.push_back(p);
        if (c.row->option == QStringLiteral("PictureType"))
            continue;
        // The page's background on the screen: along a line down its first column, below
        // the title, the checks change where the stretched picture's halves meet, not every
        // eight pixels as its tiles would.
        testsupport::RunCommand(browser + "--window-size=800,1100 --screenshot='" + png.toStdString() + "' 'file://" +
                                    page.toStdString() + "'",
                                output);
        const QImage shown(png);
        ASSERT_FALSE(shown.isNull()) << output;
        int changes = 0;
        int checks = 0;
        int last = 0;
        for (int y = 60; y < std::min(shown.height(), 1000); ++y) {
            const int check = CheckOf(shown.pixel(60, y));
            if (check == 0)
                continue;
            ++checks;
            changes += last != 0 && check != last ? 1 : 0;
            last = check;
        }
        EXPECT_GT(checks, 300) << "the page background is not drawn";
        EXPECT_LE(changes, 2) << "the page background is tiled, not stretched";
    }
    const QJsonObject read = ReadBack(printedCases);
    for (const Case& c : printedCases) {
        SCOPED_TRACE(c.name.toStdString());
        const QJsonObject file = read.value(c.run.file).toObject();
        // Every picture of the page drawn: the rows' two pictures are images of the print.
        EXPECT_GE(Count(file, "pictures"), 2) << QJsonDocument(file).toJson().left(400).toStdString();
        EXPECT_TRUE(AllText(file).contains(QStringLiteral("№1"))) << "the first row not printed";
    }
}
