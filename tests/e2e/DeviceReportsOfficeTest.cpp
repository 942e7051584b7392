// The archive device report in every format its users open: app-screens makes it through the
// main window and writes it with the frame's PDF, RTF, HTML and spreadsheet exports; LibreOffice
// converts the document and the workbook to PDF, chromium prints the HTML, and each shows the
// report's pages and texts as the PDF export does. Heavy: needs LibreOffice and chromium, which
// scripts/test --heavy installs.

#include "DeviceReportRuns.h"
#include "PdfWordBoxes.h"
#include "Subprocess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <utility>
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

namespace {

std::string Tool(const char* name)
{
    return std::string(DAX_EXPORT_TOOLS) + "/" + name;
}

// What openpyxl reads of a workbook (dump_xlsx.py).
QJsonObject WorkbookCells(const std::string& xlsx)
{
    std::string json;
    EXPECT_EQ(RunCommand("/usr/bin/python3 '" + Tool("dump_xlsx.py") + "' '" + xlsx + "' 2>/dev/null", json), 0);
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().value(QStringLiteral("cells")).toObject();
}

// The row (1-based) and the column letters of a cell name.
std::pair<int, QString> RowAndColumn(const QString& name)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^([A-Z]+)([0-9]+)$")).match(name);
    return {m.captured(2).toInt(), m.captured(1)};
}

} // namespace

// Calc prints the workbook one sheet wide for each page of the report also without the
// workbook's font (Calibri, here Carlito): it then draws the columns in a wider font and
// printed the last columns of every page on a sheet of their own, 64 sheets for 32 pages. And
// its SUM over the day table's energies is the sum of the values the report shows: they are
// numbers of the workbook, no longer texts that a sum passes over.
TEST(DeviceReportsOffice, CalcPrintsTheReportsPagesWithoutTheWorkbooksFontAndSumsItsValues)
{
    const devicereports::MadeReport made = MadeInEveryFormat("office-calc");
    ASSERT_GT(made.pages, 1);
    // A font configuration of the system's with Carlito left out.
    const std::string fonts = made.folder + "/no-carlito.conf";
    {
        QFile conf(QString::fromStdString(fonts));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
                   "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
                   "  <selectfont><rejectfont><pattern><patelt name=\"family\"><string>Carlito</string></patelt>"
                   "</pattern></rejectfont></selectfont>\n</fontconfig>\n");
    }
    std::string listed;
    ASSERT_EQ(RunCommand("fc-list : family", listed), 0);
    ASSERT_NE(listed.find("Carlito"), std::string::npos) << "the system has Carlito (fonts-crosextra-carlito)";
    ASSERT_EQ(RunCommand("FONTCONFIG_FILE='" + fonts + "' fc-list : family", listed), 0);
    ASSERT_EQ(listed.find("Carlito"), std::string::npos) << listed;

    // The day table's energies: the column under "Q1(Гкал)" below "Суточные данные", down to
    // the hours' title.
    const std::string workbook = made.folder + "/report_0.xlsx";
    const QJsonObject cells = WorkbookCells(workbook);
    int days = 0;
    int hours = 0;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QString text = it.value().toObject().value(QStringLiteral("value")).toString();
        if (text == QStringLiteral("Суточные данные"))
            days = RowAndColumn(it.key()).first;
        else if (text == QStringLiteral("Часовые данные"))
            hours = RowAndColumn(it.key()).first;
    }
    ASSERT_GT(days, 0);
    ASSERT_GT(hours, days);
    QString energies;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (RowAndColumn(it.key()).first == days + 1 &&
            it.value().toObject().value(QStringLiteral("value")).toString() == QStringLiteral("Q1(Гкал)"))
            energies = RowAndColumn(it.key()).second;
    ASSERT_FALSE(energies.isEmpty());
    const std::string sum = made.folder + "/sum.xlsx";
    std::string cell;
    ASSERT_EQ(RunCommand("/usr/bin/python3 '" + Tool("xlsx_with_formula.py") + "' '" + workbook + "' '" + sum + "' 'SUM(" +
                             QStringLiteral("%1%2:%1%3").arg(energies).arg(days).arg(hours).toStdString() + ")'",
                         cell),
              0)
        << cell;

    // The days of the report's PDF export, each line a date and the day's energy first.
    std::string text;
    ASSERT_EQ(RunCommand("pdftotext -layout '" + made.pdf + "' -", text), 0);
    const QString report = QString::fromStdString(text);
    const qsizetype from = report.indexOf(QStringLiteral("Суточные данные"));
    const qsizetype to = report.indexOf(QStringLiteral("Часовые данные"));
    ASSERT_TRUE(from >= 0 && to > from);
    double shown = 0;
    int shownDays = 0;
    const QRegularExpression dayLine(QStringLiteral("^\\s*[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}\\s+(-?[0-9]+[.,][0-9]+)\\s"),
                                     QRegularExpression::MultilineOption);
    for (auto it = dayLine.globalMatch(report.mid(from, to - from)); it.hasNext();) {
        shown += it.next().captured(1).replace(u',', u'.').toDouble();
        ++shownDays;
    }
    EXPECT_EQ(shownDays, 31);

    // Printed without Carlito; the sum worked out by Calc as it reads the copy.
    const std::string hidden = made.folder + "/no-carlito.xlsx";
    QFile::remove(QString::fromStdString(hidden));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(workbook), QString::fromStdString(hidden)));
    std::string output;
    const std::string office = "timeout 280 soffice '-env:UserInstallation=file://" + made.folder + "/profile' --headless ";
    ASSERT_EQ(RunCommand("FONTCONFIG_FILE='" + fonts + "' " + office + "--convert-to pdf --outdir '" + made.folder +
                             "/office' '" + hidden + "'",
                         output),
              0)
        << output;
    EXPECT_EQ(devicereports::PagesOfPdf(made.folder + "/office/no-carlito.pdf"), made.pages);
    ASSERT_EQ(RunCommand(office + "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" + made.folder +
                             "/office' '" + sum + "'",
                         output),
              0)
        << output;
    std::string csv;
    ASSERT_EQ(RunCommand("tail -n 1 '" + made.folder + "/office/sum.csv' | cut -d, -f1", csv), 0);
    EXPECT_NEAR(QString::fromStdString(csv).trimmed().toDouble(), shown, 1e-9) << csv << " (" << cell << ")";
    EXPECT_GT(shown, 10);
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
