// The spreadsheet export read by LibreOffice Calc: the archive fixture and a report of
// Cyrillic, multi-line and long texts, written by both writers, are converted to CSV (UTF-8)
// in one headless run with a private profile; every text cell comes back as written, and the
// fast writer's numbers and dates show as the report's texts. Labelled heavy and office.

#include "ExportFixtures.h"
#include "PreparedPagesBuilder.h"
#include "Subprocess.h"

#include "report/export/ExportRuntime.h"
#include "report/export/rpExportXLS.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

QString Tool(const char* name)
{
    // Makes the build-time tools path absolute before joining the script name, so the result does
    // not depend on the working directory.
    return QDir(QFileInfo(QStringLiteral(DAX_EXPORT_TOOLS)).absoluteFilePath()).filePath(QString::fromLatin1(name));
}

QJsonObject RunJson(const char* tool, const QString& file)
{
    // Runs the helper script with the system Python and the file as its only argument; the exit
    // status is only an EXPECT, so a failing script lets the test go on. Its output is then empty
    // or not JSON, which yields an empty object and fails the later comparisons.
    const auto run = testsupport::RunProgram({"/usr/bin/python3", Tool(tool).toStdString(), file.toStdString()});
    EXPECT_EQ(run.status, 0) << run.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

// A text a workbook would read as character codes if it were written as it is.
const QString kCodeLikeText = QStringLiteral("_x0041_ и _x005F_x0042_");

// The texts report: Cyrillic, several lines, a long text kept whole, a quote and a comma, and
// a text that looks like character codes.
void ExportTexts(const QString& path, bool fast)
{
    // One page with one band; B is twice as tall as A to hold its CRLF line break, and D's
    // thousand characters are what TruncateLongTexts must leave whole.
    PreparedReport prepared = exportfixtures::OneBandPages(1, [](TrpBand& band) {
        AddMemo(&band, QStringLiteral("A"), 0, 0, 200, 20, QStringLiteral("Часовые данные"));
        AddMemo(&band, QStringLiteral("B"), 200, 0, 200, 40, QStringLiteral("первая\r\nвторая"));
        AddMemo(&band, QStringLiteral("C"), 0, 20, 200, 20, QStringLiteral("«кавычки» \"и\", запятая"));
        AddMemo(&band, QStringLiteral("D"), 0, 40, 400, 60, QString(1000, QChar(u'ё')));
        AddMemo(&band, QStringLiteral("E"), 0, 100, 400, 20, kCodeLikeText);
    });
    TrpReport& report = prepared.Report();
    // Silent mode together with the dialog and progress flags below lets the export run without
    // any window.
    report.EngineOptions().NewSilentMode = simSilent;
    auto filter = TrpCustomExportFilter::CreateNoRegister<TrpXLSExport>();
    filter->ShowDialog = false;
    filter->ShowProgress = false;
    filter->FastExport = fast;
    // Must stay false: a shortened D would no longer match what Calc reads back for that cell.
    filter->TruncateLongTexts = false;
    filter->FileName = path;
    // An ASSERT inside this void helper returns only from the helper, so the test goes on and then
    // fails where the workbook is missing or differs.
    ASSERT_TRUE(report.Export(filter.get())) << report.Errors().join(u'\n').toStdString();
    // A true result from Export is not enough, so the error list must also be empty.
    ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'\n').toStdString();
}

} // namespace

TEST(XlsxLibreOffice, CalcReadsTheSameTexts)
{
    // Every output lives under this folder and is removed when it goes out of scope: the prepared
    // report, the workbooks, the office profile, and the CSV and PDF folders.
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    const std::string rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
    const std::string zp3 = dir.filePath(QStringLiteral("a.zp3")).toStdString();
    // Builds the prepared archive report from the fixture with the hours CSV as its Hours data.
    // Both archive workbooks are exported from this one file.
    const auto prepare = testsupport::RunProgram(
        {rptool, "prepare", data + "/archive.zi3", "--csv", "Hours=" + data + "/hours.csv", "--out", zp3});
    ASSERT_EQ(prepare.status, 0) << prepare.err;
    // The prefix picks the source (the rptool archive or the in-process texts report), and the
    // suffix picks the writer; "-cells" does not end in "fast", so it selects the cell writer.
    const QStringList names{QStringLiteral("archive-fast"), QStringLiteral("archive-cells"), QStringLiteral("texts-fast"),
                            QStringLiteral("texts-cells")};
    for (const QString& name : names) {
        const QString path = dir.filePath(name + QStringLiteral(".xlsx"));
        const bool fast = name.endsWith(QStringLiteral("fast"));
        if (name.startsWith(QStringLiteral("archive"))) {
            // The archive goes through the command-line tool with FastExport set explicitly, while
            // the texts report is exported in this process by ExportTexts.
            const auto run = testsupport::RunProgram({rptool, "export", zp3, "--format", "xlsx", "--out", path.toStdString(),
                                                      "--set", fast ? "FastExport=True" : "FastExport=False"});
            ASSERT_EQ(run.status, 0) << run.err;
        } else {
            ExportTexts(path, fast);
        }
    }
    // One start of the office program for every file: its first start is slow.
    std::vector<std::string> convert = {"timeout", "180", "soffice",
                                        "-env:UserInstallation=file://" + dir.filePath(QStringLiteral("profile")).toStdString(),
                                        "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76",
                                        "--outdir", dir.filePath(QStringLiteral("csv")).toStdString()};
    for (const QString& name : names)
        convert.push_back(dir.filePath(name + QStringLiteral(".xlsx")).toStdString());
    // The CSV files read below take each workbook's base name, so the names list drives both ends
    // of the conversion.
    const auto converted = testsupport::RunProgram(convert);
    ASSERT_EQ(converted.status, 0) << converted.out << converted.err;

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject dump = RunJson("dump_xlsx.py", dir.filePath(name + QStringLiteral(".xlsx")));
        const QJsonObject grid = RunJson("csv_grid.py", dir.filePath(QStringLiteral("csv/") + name + QStringLiteral(".csv")));
        const QJsonObject cells = dump.value(QStringLiteral("cells")).toObject();
        int texts = 0;
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QJsonObject cell = it.value().toObject();
            const QString type = cell.value(QStringLiteral("type")).toString();
            // Text cells must read back exactly. Number cells are compared as doubles, because
            // Calc's CSV text may format a number differently from the stored value. Other types
            // are not compared here.
            if (type == QStringLiteral("s")) {
                ++texts;
                EXPECT_EQ(grid.value(it.key()).toString(), cell.value(QStringLiteral("value")).toString())
                    << it.key().toStdString();
            } else if (type == QStringLiteral("n")) {
                EXPECT_DOUBLE_EQ(grid.value(it.key()).toString().toDouble(), cell.value(QStringLiteral("value")).toDouble())
                    << it.key().toStdString();
            }
        }
        // Guards against an empty dump passing the loop trivially.
        EXPECT_GT(texts, 3);
        // Nothing shows where the workbook holds no value.
        for (auto it = grid.begin(); it != grid.end(); ++it) {
            // The reverse check: every cell Calc writes must exist in the workbook as text, number
            // or date. An address missing from the dump gives an empty type and fails.
            const QString type = cells.value(it.key()).toObject().value(QStringLiteral("type")).toString();
            EXPECT_TRUE(type == QStringLiteral("s") || type == QStringLiteral("n") || type == QStringLiteral("d"))
                << it.key().toStdString();
        }
    }
    // The fast writer's numbers and dates show as the report's texts: both workbooks read the
    // same.
    for (const char* kind : {"archive", "texts"}) {
        // The two grids are compared as whole objects, so any cell that differs in address or
        // shown text fails. The size check keeps two empty grids from matching.
        const QJsonObject fast = RunJson("csv_grid.py", dir.filePath(QStringLiteral("csv/%1-fast.csv").arg(QLatin1String(kind))));
        const QJsonObject cellsCsv = RunJson("csv_grid.py", dir.filePath(QStringLiteral("csv/%1-cells.csv").arg(QLatin1String(kind))));
        EXPECT_EQ(fast, cellsCsv) << kind;
        EXPECT_GT(fast.size(), 3) << kind;
    }
    for (const char* kind : {"texts-fast", "texts-cells"}) {
        const QJsonObject grid = RunJson("csv_grid.py", dir.filePath(QStringLiteral("csv/%1.csv").arg(QLatin1String(kind))));
        // The code-like text must appear verbatim in some cell, not turned into other characters,
        // for each writer.
        bool shown = false;
        for (auto it = grid.begin(); it != grid.end(); ++it)
            shown = shown || it.value().toString() == kCodeLikeText;
        EXPECT_TRUE(shown) << kind;
    }
    const QJsonObject archive = RunJson("csv_grid.py", dir.filePath(QStringLiteral("csv/archive-cells.csv")));
    // The archive's first cell carries the same heading text the texts report places at A.
    EXPECT_EQ(archive.value(QStringLiteral("A1")).toString(), QStringLiteral("Часовые данные"));
}

// Calc prints the archive's workbook as the report's pages: twenty sheets of A4 landscape (the
// page's paper, not the program's own Letter, and each page one sheet wide, not two).
TEST(XlsxLibreOffice, CalcPrintsTheReportsPages)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    const std::string rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
    const std::string zp3 = dir.filePath(QStringLiteral("a.zp3")).toStdString();
    // Only the exit status is checked here, so a failure shows no error output.
    ASSERT_EQ(testsupport::RunProgram({rptool, "prepare", data + "/archive.zi3", "--csv", "Hours=" + data + "/hours.csv", "--out", zp3})
                  .status,
              0);
    std::vector<std::string> convert = {"timeout", "180", "soffice",
                                        "-env:UserInstallation=file://" + dir.filePath(QStringLiteral("profile")).toStdString(),
                                        "--headless", "--convert-to", "pdf", "--outdir", dir.filePath(QStringLiteral("pdf")).toStdString()};
    // Both workbooks are exported first and then converted in a single office run, as in the test
    // above.
    for (const char* writer : {"fast", "cells"}) {
        const std::string path = dir.filePath(QStringLiteral("%1.xlsx").arg(QLatin1String(writer))).toStdString();
        const auto run = testsupport::RunProgram({rptool, "export", zp3, "--format", "xlsx", "--out", path, "--set",
                                                  std::string("FastExport=") + (writer[0] == 'f' ? "True" : "False")});
        ASSERT_EQ(run.status, 0) << run.err;
        convert.push_back(path);
    }
    const auto converted = testsupport::RunProgram(convert);
    ASSERT_EQ(converted.status, 0) << converted.out << converted.err;
    for (const char* writer : {"fast", "cells"}) {
        SCOPED_TRACE(writer);
        std::string info;
        // The command goes through a shell, so the path is single-quoted to survive spaces; a
        // non-zero exit stops this writer's checks.
        ASSERT_EQ(testsupport::RunCommand("pdfinfo '" + dir.filePath(QStringLiteral("pdf/%1.pdf").arg(QLatin1String(writer))).toStdString() + "'", info), 0);
        // Matches pdfinfo's exact column spacing. Twenty pages is the archive report's page count,
        // so a page split in two across sheets would give more.
        EXPECT_NE(info.find("Pages:           20\n"), std::string::npos) << info;
        // Width before height means landscape; a portrait or Letter page would print other sizes
        // and fail this match.
        EXPECT_NE(info.find("841.89 x 595.304 pts (A4)"), std::string::npos) << info;
    }
}
