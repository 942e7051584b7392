// The archive device report in every format its users open: app-screens makes it through the
// main window and writes it with the frame's PDF, RTF, HTML and spreadsheet exports; LibreOffice
// converts the document and the workbook to PDF, chromium prints the HTML, and each shows the
// report's pages and texts as the PDF export does. Heavy: needs LibreOffice and chromium, which
// scripts/test --heavy installs.

#include "DeviceReportRuns.h"
#include "PdfWordBoxes.h"
#include "Subprocess.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::RunCommand;

// The words of a PDF as pdftotext -layout lays them out (each cell's text apart), blanks of
// any kind collapsed to one space.
QString TextOf(const std::string& pdf)
{
    std::string text;
    EXPECT_EQ(RunCommand("pdftotext -layout '" + pdf + "' -", text), 0) << text;
    return QString::fromStdString(text).simplified();
}

// Every word of the PDF export is in the reader's text.
void ExpectEveryWordOf(const devicereports::MadeReport& made, const std::string& pdf)
{
    const QString text = TextOf(pdf);
    int missing = 0;
    for (const QString& word : QString::fromStdString(made.text).simplified().split(u' '))
        if (!text.contains(word) && ++missing <= 10)
            ADD_FAILURE() << "not shown: " << word.toStdString();
}

// The Dax-02 archive report of May with totals, hours and codes (21 pages), in every format.
devicereports::MadeReport MadeInEveryFormat(const std::string& name)
{
    const std::string data = devicereports::DataFile(daxsim::Model::Dax02, name);
    return devicereports::Make(0, data, std::string(devicereports::kMay) + " --totals --hours --codes --all-formats", name);
}

} // namespace

// LibreOffice Writer shows each page of the report on a sheet of its own, with its footer once
// at the bottom, and Calc prints the workbook on as many sheets; both show every word.
TEST(DeviceReportsOffice, LibreOfficeShowsTheReportsPages)
{
    const devicereports::MadeReport made = MadeInEveryFormat("office-libreoffice");
    ASSERT_GT(made.pages, 1);
    // One conversion for both files (the first start of an office suite is the slow part); the
    // workbook under a name of its own, as both come out as NAME.pdf.
    const std::string workbook = made.folder + "/workbook.xlsx";
    QFile::remove(QString::fromStdString(workbook));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(made.folder + "/report_0.xlsx"), QString::fromStdString(workbook)));
    std::string output;
    ASSERT_EQ(RunCommand("timeout 280 soffice '-env:UserInstallation=file://" + made.folder +
                             "/profile' --headless --convert-to pdf --outdir '" + made.folder + "/office' '" + made.folder +
                             "/report_0.rtf' '" + workbook + "'",
                         output),
              0)
        << output;
    const std::string writer = made.folder + "/office/report_0.pdf";
    const std::string calc = made.folder + "/office/workbook.pdf";
    {
        SCOPED_TRACE("LibreOffice Writer");
        const testsupport::PdfLayout office = testsupport::WordsOfPdf(writer);
        testsupport::ExpectPagesWithFootersAtTheBottom(office, made.pages);
        // Each footer as high on its sheet as on the report's page, the last page's too.
        const testsupport::PdfLayout report = testsupport::WordsOfPdf(made.pdf);
        const auto footerTops = [](const testsupport::PdfLayout& layout) {
            std::vector<double> tops;
            for (const testsupport::PdfWord& word : layout.words)
                if (word.text == QStringLiteral("Страница"))
                    tops.push_back(word.yMin);
            return tops;
        };
        const std::vector<double> officeTops = footerTops(office);
        const std::vector<double> reportTops = footerTops(report);
        ASSERT_EQ(officeTops.size(), reportTops.size());
        for (size_t page = 0; page < reportTops.size(); ++page)
            EXPECT_NEAR(officeTops[page], reportTops[page], 3) << "the footer of page " << page + 1;
        ExpectEveryWordOf(made, writer);
    }
    {
        SCOPED_TRACE("LibreOffice Calc");
        EXPECT_EQ(devicereports::PagesOfPdf(calc), made.pages);
        ExpectEveryWordOf(made, calc);
    }
}

// chromium prints the HTML page: a sheet for each page of the report, every word on it.
TEST(DeviceReportsOffice, ChromiumPrintsTheReportsPages)
{
    const devicereports::MadeReport made = MadeInEveryFormat("office-chromium");
    ASSERT_GT(made.pages, 1);
    const std::string printed = made.folder + "/chromium.pdf";
    QFile::remove(QString::fromStdString(printed));
    std::string output;
    RunCommand("timeout 240 chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir='" + made.folder +
                   "/chromium' --print-to-pdf='" + printed + "' 'file://" + made.folder + "/report_0.html'",
               output);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(printed))) << output;
    EXPECT_EQ(devicereports::PagesOfPdf(printed), made.pages);
    ExpectEveryWordOf(made, printed);
}
