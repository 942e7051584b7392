// The spreadsheet export through the real export road, over prepared pages built by hand,
// written as .xlsx and read back by an independent reader (openpyxl, through dump_xlsx.py),
// for both writers: values, merges, sizes, page set-up, page breaks as the prepared matrix gives
// them, pictures, failures that must leave an older file whole, and rptool export.

#include "ExportFixtures.h"
#include "FileSizeLimit.h"
#include "PreparedPagesBuilder.h"
#include "ReadOnlyFolder.h"
#include "ReportFakes.h"
#include "Subprocess.h"

#include "report/export/ExportRuntime.h"
#include "report/export/rpExportMatrix.h"
#include "report/export/XlsxWorkbook.h"
#include "report/export/rpExportXLS.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/script/sc_iinterpreter_script.h"
#include "report/core/FormatSettings.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpRes.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpPaperSizes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>


#include <cmath>
#include <functional>

using namespace enginetest;
using exportfixtures::OneBandPages;

namespace {

// The shared pages, with the report's errors kept in its list for the tests to read.
PreparedReport Pages(int count, const std::function<void(TrpBand&)>& build,
                     const std::function<void(int, TrpBand&)>& fill = {},
                     const std::function<void(TrpReportPage&)>& setPage = {})
{
    PreparedReport prepared = OneBandPages(count, build, fill, setPage);
    prepared.Report().EngineOptions().NewSilentMode = simSilent;
    return prepared;
}

TrpMemoView* Memo(TrpBand& band, const QString& name, double left, double top, double width, double height,
                  const QString& text)
{
    return AddMemo(&band, name, left, top, width, height, text);
}

// What the test reads of the prepared matrix.
struct MatrixFacts {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<double> ys;
    std::vector<double> pageBreaks;
    struct Placement {
        QString text;
        bool isText = true;
        int32_t x = 0, y = 0, dx = 0, dy = 0;
    };
    std::vector<Placement> objects;

    const Placement* Find(const QString& text) const
    {
        for (const Placement& p : objects)
            if (p.text == text)
                return &p;
        return nullptr;
    }
    // The first rows (0-based) of new pages where an empty row parts the pages (empty rows
    // kept): a break below the row whose top edge reaches the current page's break position.
    std::vector<int> ExpectedBreaks() const
    {
        std::vector<int> result;
        size_t page = 0;
        for (int32_t r = 1; r < height; ++r) {
            if (page < pageBreaks.size() && ys[size_t(r)] >= pageBreaks[page]) {
                result.push_back(r + 1);
                ++page;
            }
        }
        return result;
    }
};

struct Exported {
    bool exported = false;
    QStringList errors;
    QJsonObject dump;
    MatrixFacts matrix;
    QString path;
};

QString ColumnName(int column) // 0-based, as a reader names it
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

QString CellName(int x, int y)
{
    return ColumnName(x) + QString::number(y + 1);
}

QJsonObject Dump(const QStringList& paths)
{
    std::vector<std::string> argv = {
        "/usr/bin/python3",
        QDir(QFileInfo(QStringLiteral(DAX_EXPORT_TOOLS)).absoluteFilePath()).filePath(QStringLiteral("dump_xlsx.py")).toStdString()};
    for (const QString& path : paths)
        argv.push_back(path.toStdString());
    const auto run = testsupport::RunProgram(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

QJsonObject Dump(const QString& path)
{
    return Dump(QStringList{path});
}

// Without `readBack` the workbook is left for the caller to read with others (one reader's
// start for all).
Exported Export(PreparedReport& prepared, const QString& folder, bool fast,
                const std::function<void(TrpXLSExport&)>& set = {}, bool readBack = true)
{
    Exported result;
    result.path = QDir(folder).filePath(QStringLiteral("out.xlsx"));
    auto filter = TrpCustomExportFilter::CreateNoRegister<TrpXLSExport>();
    filter->ShowDialog = false;
    filter->ShowProgress = false;
    filter->FastExport = fast;
    filter->FileName = result.path;
    filter->OnMatrixPrepared = [&result](const TrpIEMatrix& m) {
        MatrixFacts& f = result.matrix;
        f.width = m.Width();
        f.height = m.Height();
        for (int32_t r = 0; r < m.Height(); ++r)
            f.ys.push_back(m.GetYPosById(r));
        for (int32_t p = 0; p < m.GetPagesCount(); ++p)
            f.pageBreaks.push_back(m.GetPageBreak(p));
        for (int32_t i = 0; i < m.GetObjectsCount(); ++i) {
            const TrpIEMObject* obj = m.GetObjectById(i);
            const TrpIEMObjectList* place = m.GetPlacement(i);
            if (obj == nullptr || place == nullptr)
                continue;
            f.objects.push_back({obj->Memo.join(u'\n'), obj->IsText, place->x, place->y, place->dx, place->dy});
        }
    };
    if (set)
        set(*filter);
    result.exported = prepared.Report().Export(filter.get());
    result.errors = prepared.Report().Errors();
    // Read back whatever workbook is there (an older non-workbook file is not).
    QFile written(result.path);
    if (readBack && written.open(QIODevice::ReadOnly) && written.read(2) == "PK")
        result.dump = Dump(result.path);
    return result;
}

QJsonObject Cell(const Exported& e, const QString& name)
{
    return e.dump.value(QStringLiteral("cells")).toObject().value(name).toObject();
}

QJsonObject CellOf(const Exported& e, const QString& text)
{
    const MatrixFacts::Placement* p = e.matrix.Find(text);
    EXPECT_NE(p, nullptr) << text.toStdString();
    return p != nullptr ? Cell(e, CellName(p->x, p->y)) : QJsonObject();
}

double RowHeight(const Exported& e, int row) // 1-based
{
    const QJsonValue own = e.dump.value(QStringLiteral("row_heights")).toObject().value(QString::number(row));
    return own.isDouble() ? own.toDouble() : e.dump.value(QStringLiteral("default_row_height")).toDouble();
}

// rptool, and the archive fixture prepared by it into `folder` as "a.zp3" (empty on failure).
std::string Rptool()
{
    return QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
}

std::string PreparedArchive(const QTemporaryDir& folder)
{
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    const std::string zp3 = folder.filePath(QStringLiteral("a.zp3")).toStdString();
    const auto prepare = testsupport::RunProgram(
        {Rptool(), "prepare", data + "/archive.zi3", "--csv", "Hours=" + data + "/hours.csv", "--out", zp3});
    EXPECT_EQ(prepare.status, 0) << prepare.err;
    return prepare.status == 0 ? zp3 : std::string();
}

const bool kWriters[] = {true, false};

const char* WriterName(bool fast)
{
    return fast ? "fast writer" : "cell writer";
}

} // namespace

TEST(XlsxExportRules, ValuesFormatsAndHeights)
{
    struct FormatCase {
        const char* format;
        const char* expected;
    };
    const FormatCase formats[] = {
        {"%2.2n", "#,##0.00"}, {"%.0m", "#,##0"}, {"%10.3f", "0.000"}, {"%d", "#"},
        {"%2.2d", "#.##"},     {"%g", ""},        {"", ""},            {"%.x2n", "#,##0"},
    };
    for (const FormatCase& c : formats)
        EXPECT_EQ(TrpXLSExport::NumberFormat(QString::fromUtf8(c.format)), QString::fromUtf8(c.expected)) << c.format;

    struct NumberCase {
        const char* text;
        const char* thousand;
        const char* decimal;
        bool ok;
        double value;
    };
    const NumberCase numbers[] = {
        {"1 234,50", " ", ",", true, 1234.5},
        {"1,234.5", ",", ".", true, 1234.5},
        {"-12.5 р.", "", ".", true, -12.5},
        {"12.", "", ".", true, 12},
        {"0,25", "", ",", true, 0.25},
        {"н/д", " ", ",", false, 0},
        {"", " ", ",", false, 0},
        {"—", "", ".", false, 0},
    };
    for (const NumberCase& c : numbers) {
        double value = -1;
        EXPECT_EQ(TrpXLSExport::NumberValue(QString::fromUtf8(c.text), QString::fromUtf8(c.thousand),
                                            QString::fromUtf8(c.decimal), value),
                  c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }

    EXPECT_EQ(TrpXLSExport::CellText({QStringLiteral("a\r"), QStringLiteral("b"), QString(), QString()}),
              QStringLiteral("a\nb"));
    EXPECT_EQ(TrpXLSExport::CellText({QStringLiteral("x"), QString(), QStringLiteral("y")}), QStringLiteral("x\n\ny"));
    EXPECT_DOUBLE_EQ(TrpXLSExport::QuarterPoints(20 / 1.315), 15.25);
    EXPECT_DOUBLE_EQ(TrpXLSExport::QuarterPoints(15.1), 15.0);
    EXPECT_DOUBLE_EQ(TrpXLSExport::QuarterPoints(15.125), 15.0); // halves to the even quarter
}

// What the report's formats make a number or a date of, and what they leave a text: the whole
// text, the formats' own separators, and a number format that shows the same digits.
TEST(XlsxExportRules, NumbersAndDatesAsTheReportsFormatsWriteThem)
{
    FormatSettings grouping = FormatSettings::C();
    grouping.ThousandSeparator = u'.';
    grouping.DecimalSeparator = u'.'; // a thousands separator that is the decimal one groups nothing
    struct NumberCase {
        const char* text;
        const FormatSettings& formats;
        bool ok;
        double value;
        const char* format;
    };
    const NumberCase numbers[] = {
        {"94.317", FormatSettings::C(), true, 94.317, "0.000"},
        {"94,317", FormatSettings::RuRu(), true, 94.317, "0.000"},
        {"-12.50", FormatSettings::C(), true, -12.5, "0.00"},
        {"0", FormatSettings::C(), true, 0, "0"},
        {"0.5", FormatSettings::C(), true, 0.5, "0.0"},
        {"24", FormatSettings::RuRu(), true, 24, "0"},
        {"1234567", FormatSettings::C(), true, 1234567, "0"},
        {"1,234,567.5", FormatSettings::C(), true, 1234567.5, "#,##0.0"},
        {"1\u00A0234,50", FormatSettings::RuRu(), true, 1234.5, "#,##0.00"},
        {"123456789012345", FormatSettings::C(), true, 123456789012345.0, "0"},
        {"1.5", grouping, true, 1.5, "0.0"},
        // Codes, durations, units, other separators: texts.
        {"94,317", FormatSettings::C(), true, 94317, "#,##0"}, // a comma groups thousands there
        {"1,3", FormatSettings::C(), false, 0, ""},
        {"1,2345", FormatSettings::C(), false, 0, ""},
        {"12,345,67", FormatSettings::C(), false, 0, ""},
        {",123", FormatSettings::C(), false, 0, ""},
        {"1234,567", FormatSettings::C(), false, 0, ""},
        {"94.317", FormatSettings::RuRu(), false, 0, ""},
        {"1 234,5", FormatSettings::RuRu(), false, 0, ""},  // a plain space is no separator of theirs
        {"007", FormatSettings::C(), false, 0, ""},
        {"00.5", FormatSettings::C(), false, 0, ""},
        {"00:10", FormatSettings::C(), false, 0, ""},
        {"1094:30", FormatSettings::RuRu(), false, 0, ""},
        {"5.", FormatSettings::C(), false, 0, ""},
        {".5", FormatSettings::C(), false, 0, ""},
        {"+5", FormatSettings::C(), false, 0, ""},
        {" 5", FormatSettings::C(), false, 0, ""},
        {"5 ", FormatSettings::C(), false, 0, ""},
        {"1e5", FormatSettings::C(), false, 0, ""},
        {"-0.000", FormatSettings::C(), false, 0, ""},
        {"-", FormatSettings::C(), false, 0, ""},
        {"12.5 р.", FormatSettings::C(), false, 0, ""},
        {"1.2.3", FormatSettings::C(), false, 0, ""},
        {"1234567890123456", FormatSettings::C(), false, 0, ""},
        {"--3-----", FormatSettings::C(), false, 0, ""},
        {"", FormatSettings::C(), false, 0, ""},
    };
    for (const NumberCase& c : numbers) {
        double value = -1;
        QString format;
        EXPECT_EQ(TrpXLSExport::ShownNumber(QString::fromUtf8(c.text), c.formats, value, format), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
            EXPECT_EQ(format.toStdString(), c.format) << c.text;
        }
    }

    struct DateCase {
        const char* text;
        const char* format;
        const FormatSettings& formats;
        bool ok;
        double value; // days from 30 December 1899
        const char* numberFormat;
    };
    const DateCase dates[] = {
        {"01.05.24", "dd'.'mm'.'yy", FormatSettings::C(), true, 45413, "dd\\.mm\\.yy"},
        {"01.05.24", "dd.mm.yy", FormatSettings::RuRu(), true, 45413, "dd\\.mm\\.yy"},
        {"2024-05-01", "yyyy-mm-dd", FormatSettings::C(), true, 45413, "yyyy\\-mm\\-dd"},
        {"01.05.2024", "dd/mm/yyyy", FormatSettings::RuRu(), true, 45413, "dd\\.mm\\.yyyy"},
        {"1.5.2024 7:05:09", "d.m.yyyy h:nn:ss", FormatSettings::C(), true, 45413 + (7 * 3600 + 5 * 60 + 9) / 86400.0,
         "d\\.m\\.yyyy\\ h:mm:ss"},
        {"01.05.24 13:30", "dd.mm.yy hh:mm", FormatSettings::C(), true, 45413 + 13.5 / 24, "dd\\.mm\\.yy\\ hh:mm"},
        {"29.02.24", "dd.mm.yy", FormatSettings::C(), true, 45351, "dd\\.mm\\.yy"},
        // No date, or not the format's writing of one: texts.
        {"30.02.24", "dd.mm.yy", FormatSettings::C(), false, 0, ""},
        {"1.05.24", "dd.mm.yy", FormatSettings::C(), false, 0, ""},
        {"01.05.2024", "dd.mm.yy", FormatSettings::C(), false, 0, ""},
        {"01.05.24   00:00", "dd.mm.yy", FormatSettings::C(), false, 0, ""},
        {"31.05.24 24:00", "dd.mm.yy hh:nn", FormatSettings::C(), false, 0, ""},
        {"01:35", "hh:nn", FormatSettings::C(), false, 0, ""},          // a time of no day
        {"01 May 2024", "dd mmm yyyy", FormatSettings::C(), false, 0, ""}, // a month's name
        {"01.01.1900", "dd.mm.yyyy", FormatSettings::C(), false, 0, ""},   // counted otherwise
        {"01.05.24", "", FormatSettings::C(), false, 0, ""},
        {"Пропуск", "dd.mm.yy", FormatSettings::C(), false, 0, ""},
    };
    for (const DateCase& c : dates) {
        double value = -1;
        QString format;
        EXPECT_EQ(TrpXLSExport::ShownDate(QString::fromUtf8(c.text), QString::fromUtf8(c.format), c.formats, value, format),
                  c.ok)
            << c.text << " " << c.format;
        if (c.ok) {
            EXPECT_NEAR(value, c.value, 1e-9) << c.text;
            EXPECT_EQ(format.toStdString(), c.numberFormat) << c.text;
        }
    }
}

// The fast writer makes a number or a date of a memo's text when the report's formats write
// one so (the report's own separators, its short date with or without the time), a date of
// a text its date format writes; a text format holding "@" keeps a code such as a heat scheme
// a text. The cell writer keeps every text.
TEST(XlsxExport, TextsThatTheReportsFormatsReadAsNumbersOrDates)
{
    struct Cell {
        const char* text;
        // What the fast writer writes: "n" a number, "d" a date, "s" a text; its value (a
        // number, an ISO date, a text) and number format.
        const char* type;
        const char* value;
        const char* format;
    };
    struct Case {
        const char* name;
        const FormatSettings& formats;
        std::vector<Cell> cells;
    };
    const Case cases[] = {
        {"C",
         FormatSettings::C(),
         {{"94.317", "n", "94.317", "0.000"},
          {"1,234.5", "n", "1234.5", "#,##0.0"},
          {"24", "n", "24", "0"},
          {"94,317", "n", "94317", "#,##0"},
          {"007", "s", "007", "General"},
          {"00:10", "s", "00:10", "General"},
          {"2024-05-01", "d", "2024-05-01T00:00:00", "yyyy\\-mm\\-dd"},
          {"2024-05-01 13:30:00", "d", "2024-05-01T13:30:00", "yyyy\\-mm\\-dd\\ hh:mm:ss"},
          {"01.05.24", "s", "01.05.24", "General"}}},
        {"Russian",
         FormatSettings::RuRu(),
         {{"94,317", "n", "94.317", "0.000"},
          {"1\u00A0234,5", "n", "1234.5", "#,##0.0"},
          {"94.317", "s", "94.317", "General"},
          {"01.05.2024", "d", "2024-05-01T00:00:00", "dd\\.mm\\.yyyy"},
          {"1,3", "n", "1.3", "0.0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedReport prepared = Pages(1, [&](TrpBand& band) {
            double top = 0;
            for (const Cell& cell : c.cells) {
                Memo(band, QStringLiteral("M%1").arg(top), 0, top, 150, 20, QString::fromUtf8(cell.text));
                top += 20;
            }
            // A code that reads as a number, kept a text.
            TrpMemoView* code = Memo(band, QStringLiteral("Code"), 150, 0, 100, 20, QStringLiteral("12"));
            code->DisplayFormat().FormatStr = QStringLiteral("@");
            // A date written with the memo's own format.
            TrpMemoView* day = Memo(band, QStringLiteral("Day"), 150, 20, 100, 20, QStringLiteral("03.05.24"));
            day->DisplayFormat().Kind = fkDateTime;
            day->DisplayFormat().FormatStr = QStringLiteral("dd'.'mm'.'yy");
        });
        prepared.Report().Script().SetFormatSettings(c.formats);
        for (const bool fast : kWriters) {
            {
                SCOPED_TRACE(WriterName(fast));
                QTemporaryDir folder;
                const Exported e = Export(prepared, folder.path(), fast);
                ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
                const bool values = fast;
                for (const Cell& cell : c.cells) {
                    SCOPED_TRACE(cell.text);
                    const QJsonObject written = CellOf(e, QString::fromUtf8(cell.text));
                    const QString type = written.value(QStringLiteral("type")).toString();
                    if (!values || std::string(cell.type) == "s") {
                        EXPECT_EQ(type, QStringLiteral("s"));
                        EXPECT_EQ(written.value(QStringLiteral("value")).toString(), QString::fromUtf8(cell.text));
                        continue;
                    }
                    EXPECT_EQ(type.toStdString(), cell.type);
                    if (type == QStringLiteral("n")) {
                        EXPECT_DOUBLE_EQ(written.value(QStringLiteral("value")).toDouble(), std::stod(cell.value));
                    } else {
                        EXPECT_EQ(written.value(QStringLiteral("value")).toString().toStdString(), cell.value);
                    }
                    EXPECT_EQ(written.value(QStringLiteral("number_format")).toString().toStdString(), cell.format);
                }
                const QJsonObject code = CellOf(e, QStringLiteral("12"));
                EXPECT_EQ(code.value(QStringLiteral("type")).toString(), QStringLiteral("s"));
                EXPECT_EQ(code.value(QStringLiteral("number_format")).toString(),
                          values ? QStringLiteral("@") : QStringLiteral("General"));
                const QJsonObject day = CellOf(e, QStringLiteral("03.05.24"));
                EXPECT_EQ(day.value(QStringLiteral("type")).toString(), values ? QStringLiteral("d") : QStringLiteral("s"));
                if (values) {
                    EXPECT_EQ(day.value(QStringLiteral("value")).toString(), QStringLiteral("2024-05-03T00:00:00"));
                }
            }
        }
    }
}

TEST(XlsxExport, TextsNumbersAndLongTextsInBothWriters)
{
    const QString longText = QString(600, QChar(u'Ж')) + QString(400, QChar(u'z'));
    PreparedReport prepared = Pages(1, [&](TrpBand& band) {
        Memo(band, QStringLiteral("Cyr"), 0, 0, 150, 20, QStringLiteral("Часовые данные"));
        TrpMemoView* number = Memo(band, QStringLiteral("Num"), 150, 0, 100, 20, QStringLiteral("1 234,50"));
        number->DisplayFormat().Kind = fkNumeric;
        number->DisplayFormat().FormatStr = QStringLiteral("%2.2n");
        number->DisplayFormat().DecimalSeparator = QStringLiteral(",");
        number->DisplayFormat().ThousandSeparator = QStringLiteral(" ");
        TrpMemoView* none = Memo(band, QStringLiteral("NoDigits"), 250, 0, 100, 20, QStringLiteral("н/д"));
        none->DisplayFormat().Kind = fkNumeric;
        none->DisplayFormat().FormatStr = QStringLiteral("%2.2n");
        Memo(band, QStringLiteral("Long"), 0, 20, 350, 40, longText);
        Memo(band, QStringLiteral("Lines"), 350, 0, 100, 60, QStringLiteral("первая\r\nвторая\r\n\r\n"));
    });
    for (const bool fast : kWriters) {
        for (const bool asText : {false, true}) {
            for (const bool truncate : {true, false}) {
                SCOPED_TRACE(std::string(WriterName(fast)) + (asText ? " as text" : "") + (truncate ? " truncating" : ""));
                QTemporaryDir folder;
                prepared.Report().ClearErrors();
                const Exported e = Export(prepared, folder.path(), fast, [&](TrpXLSExport& f) {
                    f.AsText = asText;
                    f.TruncateLongTexts = truncate;
                });
                ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
                EXPECT_TRUE(e.errors.isEmpty()) << e.errors.join(u'\n').toStdString();
                EXPECT_EQ(CellOf(e, QStringLiteral("Часовые данные")).value(QStringLiteral("value")).toString(),
                          QStringLiteral("Часовые данные"));
                const QJsonObject number = CellOf(e, QStringLiteral("1 234,50"));
                if (fast && !asText) {
                    EXPECT_EQ(number.value(QStringLiteral("type")).toString(), QStringLiteral("n"));
                    EXPECT_DOUBLE_EQ(number.value(QStringLiteral("value")).toDouble(), 1234.5);
                    EXPECT_EQ(number.value(QStringLiteral("number_format")).toString(), QStringLiteral("#,##0.00"));
                } else {
                    EXPECT_EQ(number.value(QStringLiteral("type")).toString(), QStringLiteral("s"));
                    EXPECT_EQ(number.value(QStringLiteral("value")).toString(), QStringLiteral("1 234,50"));
                }
                const QJsonObject none = CellOf(e, QStringLiteral("н/д"));
                EXPECT_EQ(none.value(QStringLiteral("type")).toString(), QStringLiteral("s"));
                EXPECT_EQ(none.value(QStringLiteral("value")).toString(), QStringLiteral("н/д"));
                EXPECT_EQ(CellOf(e, longText).value(QStringLiteral("value")).toString(),
                          truncate ? longText.left(900) : longText);
                EXPECT_EQ(CellOf(e, QStringLiteral("первая\nвторая\n")).value(QStringLiteral("value")).toString(),
                          QStringLiteral("первая\nвторая"));
            }
        }
    }
}

// The workbook is created when the export starts, by the clock the RTF and PDF dates come from
// (the time shown in local time, stored in UTC): the same pages exported at the same time give
// the same file.
TEST(XlsxExport, TheWorkbookIsCreatedWhenTheExportStarts)
{
    PreparedReport prepared =
        Pages(1, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("x")); });
    const reporttest::FixedReportClock clock(46023.25); // 1 January 2026, 06:00
    const QString expected =
        QDateTime(QDate(2026, 1, 1), QTime(6, 0)).toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ssZ"));
    for (const bool fast : kWriters) {
        SCOPED_TRACE(WriterName(fast));
        QTemporaryDir folder;
        const Exported e = Export(prepared, folder.path(), fast);
        ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
        EXPECT_EQ(e.dump.value(QStringLiteral("created")).toString().toStdString(), expected.toStdString());
    }
}

TEST(XlsxExport, TextsThatLookLikeCharacterCodesComeBackAsWritten)
{
    // The file format reads "_xHHHH_" in a text as the character of code HHHH: a memo that holds
    // such a sequence showed "A" for "_x0041_" in a spreadsheet program. The reader here decodes
    // every code as the format says (dump_xlsx.py), so each text must come back as it was.
    struct Case {
        const char* name;
        QString text;
    };
    const QString nearLimit = QString(32760, QChar(u'z')) + QStringLiteral("_x0041_");
    const Case cases[] = {
        {"a code", QStringLiteral("_x0041_")},
        {"an escaped underscore", QStringLiteral("_x005F_x0042_")},
        {"codes in a sentence", QStringLiteral("код _x0416_ и _x00e9_, конец")},
        {"control characters", QStringLiteral("a\u0001b\u000Bc")},
        {"not codes", QStringLiteral("_X0041_ _x004_ _x00G1_ x0041_ __x0041")},
    };
    PreparedReport prepared = Pages(1, [&](TrpBand& band) {
        double top = 0;
        for (const Case& c : cases) {
            Memo(band, QString::fromLatin1(c.name).remove(u' '), 0, top, 300, 20, c.text);
            top += 20;
        }
        Memo(band, QStringLiteral("NearLimit"), 0, top, 300, 20, nearLimit);
    });
    for (const bool fast : kWriters) {
        SCOPED_TRACE(WriterName(fast));
        QTemporaryDir folder;
        prepared.Report().ClearErrors();
        const Exported e = Export(prepared, folder.path(), fast, [](TrpXLSExport& f) { f.TruncateLongTexts = false; });
        ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
        // The text near the limit, its underscore stored escaped, is cut, and said so.
        ASSERT_EQ(e.errors.size(), 1) << e.errors.join(u'\n').toStdString();
        EXPECT_TRUE(e.errors[0].startsWith(QStringLiteral("Текстов, не поместившихся в ячейку книги XLSX, 1:")) &&
                    e.errors[0].contains(QStringLiteral("объекта NearLimit"))
                    // 32,760 letters and the code with its underscore escaped: 6 + 7 more.
                    && e.errors[0].contains(QStringLiteral("длиной 32773 символов")))
            << e.errors[0].toStdString();
        for (const Case& c : cases)
            EXPECT_EQ(CellOf(e, c.text).value(QStringLiteral("value")).toString(), c.text) << c.name;
        // A text longer than a cell holds once written is cut, never inside a code: what is
        // kept reads as the text's beginning.
        const QString cut = CellOf(e, nearLimit).value(QStringLiteral("value")).toString();
        EXPECT_TRUE(nearLimit.startsWith(cut)) << cut.right(10).toStdString();
        EXPECT_GE(cut.size(), 32760);
    }
}

TEST(XlsxExport, CharactersXmlCannotHoldLeaveTheWorkbookReadable)
{
    // U+FFFE and U+FFFF went into the workbook's XML as they were: no reader could parse it
    // (openpyxl refused the file, LibreOffice showed nothing from that text on).
    const QString nonCharacters = QStringLiteral("a\uFFFEb\uFFFFc");
    PreparedReport prepared = Pages(1, [&](TrpBand& band) {
        Memo(band, QStringLiteral("Odd"), 0, 0, 300, 20, nonCharacters);
        Memo(band, QStringLiteral("After"), 0, 20, 300, 20, QStringLiteral("строка ниже"));
    });
    for (const bool fast : kWriters) {
        SCOPED_TRACE(WriterName(fast));
        QTemporaryDir folder;
        prepared.Report().ClearErrors();
        const Exported e = Export(prepared, folder.path(), fast);
        ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
        EXPECT_EQ(CellOf(e, nonCharacters).value(QStringLiteral("value")).toString(), QStringLiteral("a\uFFFDb\uFFFDc"));
        EXPECT_EQ(CellOf(e, QStringLiteral("строка ниже")).value(QStringLiteral("value")).toString(),
                  QStringLiteral("строка ниже"));
    }
}

TEST(XlsxExport, MergesStylesAndSizes)
{
    PreparedReport prepared = Pages(
        1,
        [](TrpBand& band) {
            TrpMemoView* title = Memo(band, QStringLiteral("Title"), 0, 0, 160, 20, QStringLiteral("Заголовок"));
            title->Font().SetStyle(kFontStyleBold);
            title->Font().SetName(QStringLiteral("Arial"));
            title->Color = RgbToColor(0xFFFF00);
            title->Frame().Typ = kAllFrameSides;
            title->HAlign = haRight;
            Memo(band, QStringLiteral("Left"), 0, 20, 80, 40, QStringLiteral("Л"));
            Memo(band, QStringLiteral("Right"), 80, 20, 80, 40, QStringLiteral("П"));
        },
        {}, [](TrpReportPage& page) { page.SetOrientation(poLandscape); });
    for (const bool fast : kWriters) {
        for (const bool merge : {true, false}) {
            SCOPED_TRACE(std::string(WriterName(fast)) + (merge ? " merging" : ""));
            QTemporaryDir folder;
            const Exported e = Export(prepared, folder.path(), fast, [&](TrpXLSExport& f) {
                f.MergeCells = merge;
                f.GridLines = !fast;
            });
            // Without merged cells the title, two columns wide, would stand cut in one: the
            // export refuses, naming it, and writes no workbook.
            if (!merge) {
                EXPECT_EQ(e.errors.join(u'\n').toStdString(),
                          "Объект Title занимает несколько ячеек листа, а объединение ячеек выключено (MergeCells = False): "
                          "его текст в одной ячейке был бы обрезан. Включите «Объединять ячейки»");
                EXPECT_FALSE(QFileInfo::exists(e.path));
                continue;
            }
            ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
            const MatrixFacts::Placement* title = e.matrix.Find(QStringLiteral("Заголовок"));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->dx, 2);
            const QJsonArray merged = e.dump.value(QStringLiteral("merged")).toArray();
            ASSERT_EQ(merged.size(), 1);
            EXPECT_EQ(merged[0].toString(), CellName(title->x, title->y) + u':'
                                                + CellName(title->x + title->dx - 1, title->y + title->dy - 1));
            const QJsonObject style = CellOf(e, QStringLiteral("Заголовок")).value(QStringLiteral("style")).toObject();
            EXPECT_TRUE(style.value(QStringLiteral("bold")).toBool());
            EXPECT_EQ(style.value(QStringLiteral("font")).toString(), QStringLiteral("Arial"));
            EXPECT_EQ(style.value(QStringLiteral("fill")).toString(), QStringLiteral("FFFF00"));
            EXPECT_EQ(style.value(QStringLiteral("halign")).toString(), QStringLiteral("right"));
            EXPECT_TRUE(style.value(QStringLiteral("wrap")).toBool());
            EXPECT_EQ(style.value(QStringLiteral("borders")).toArray().size(), 4);
            // A transparent memo: filled white by the cell writer only.
            const QJsonObject plain = CellOf(e, QStringLiteral("Л")).value(QStringLiteral("style")).toObject();
            EXPECT_EQ(plain.value(QStringLiteral("fill")), fast ? QJsonValue() : QJsonValue(QStringLiteral("FFFFFF")));
            // Columns of 80 px: 10 characters, stored with the writer's padding.
            const QJsonObject widths = e.dump.value(QStringLiteral("column_widths")).toObject();
            EXPECT_NEAR(widths.value(ColumnName(title->x)).toDouble(), 10.71, 0.01);
            // Rows of 20 px and of 40 px.
            EXPECT_NEAR(RowHeight(e, title->y + 1), fast ? 15.25 : 20 / 1.315, 0.001);
            EXPECT_NEAR(RowHeight(e, title->y + 2), fast ? 30.5 : 40 / 1.315, 0.001);
            // 10 mm margins x 2.6 points, in inches; landscape as the first page.
            const QJsonObject margins = e.dump.value(QStringLiteral("margins")).toObject();
            for (const char* side : {"left", "right", "top", "bottom"})
                EXPECT_NEAR(margins.value(QString::fromLatin1(side)).toDouble(), 26.0 / 72, 1e-6) << side;
            EXPECT_EQ(e.dump.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
            EXPECT_EQ(e.dump.value(QStringLiteral("gridlines")).toBool(), !fast);
        }
    }
}

// A sheet's column is at most 255 characters wide: a memo wider than that (2,500 px, 312.5
// characters) stands over columns of at most that width, which together are as wide as it.
// Wider, its one column was left at the sheet's default width, a few characters.
TEST(XlsxExport, AMemoWiderThanASheetsColumnSpansColumnsAsWideAsIt)
{
    PreparedReport prepared = Pages(
        1, [](TrpBand& band) { Memo(band, QStringLiteral("Wide"), 0, 0, 2500, 20, QStringLiteral("широкий")); }, {},
        [](TrpReportPage& page) {
            page.SetPaperWidth(1000);
            page.LeftMargin = page.RightMargin = 0;
        });
    QTemporaryDir folder;
    const Exported e = Export(prepared, folder.path(), true);
    ASSERT_TRUE(e.errors.isEmpty()) << e.errors.join(u'\n').toStdString();
    const MatrixFacts::Placement* wide = e.matrix.Find(QStringLiteral("широкий"));
    ASSERT_NE(wide, nullptr);
    ASSERT_GE(wide->dx, 2);
    const QJsonObject widths = e.dump.value(QStringLiteral("column_widths")).toObject();
    double total = 0;
    for (int x = wide->x; x < wide->x + wide->dx; ++x) {
        const double width = widths.value(ColumnName(x)).toDouble(); // padding included
        EXPECT_GT(width, 0) << ColumnName(x).toStdString();
        EXPECT_LE(width, 256) << ColumnName(x).toStdString();
        total += width;
    }
    EXPECT_NEAR(total, 2500.0 / 8, wide->dx * 1.0);
    EXPECT_EQ(CellOf(e, QStringLiteral("широкий")).value(QStringLiteral("value")).toString(), QStringLiteral("широкий"));
}

// Without merged cells an area without text that spans cells (a framed, filled box) keeps its
// fill on every cell and its frame on the cells' sides that are its own edges only, so that it
// is framed as one box, not cell by cell.
TEST(XlsxExport, AnUnmergedBoxIsFramedAsOne)
{
    PreparedReport prepared = exportfixtures::OneBandPages(1, [](TrpBand& band) {
        TrpMemoView* box = Memo(band, QStringLiteral("Box"), 0, 0, 160, 40, QString());
        box->Color = RgbToColor(0xFFFF00);
        box->Frame().Typ = kAllFrameSides;
        Memo(band, QStringLiteral("Left"), 0, 40, 80, 20, QStringLiteral("Л"));
        Memo(band, QStringLiteral("Right"), 80, 40, 80, 20, QStringLiteral("П"));
    });
    QTemporaryDir folder;
    const Exported e = Export(prepared, folder.path(), true, [](TrpXLSExport& f) { f.MergeCells = false; });
    ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
    EXPECT_TRUE(e.dump.value(QStringLiteral("merged")).toArray().isEmpty());
    const QJsonObject cells = e.dump.value(QStringLiteral("cells")).toObject();
    QStringList filled;
    for (const QString& name : cells.keys()) {
        const QJsonObject style = cells.value(name).toObject().value(QStringLiteral("style")).toObject();
        if (style.value(QStringLiteral("fill")).toString() != QStringLiteral("FFFF00"))
            continue;
        QStringList sides;
        for (const QJsonValue& side : style.value(QStringLiteral("borders")).toArray())
            sides << side.toString();
        filled << name + u':' + sides.join(u',');
    }
    EXPECT_EQ(filled, (QStringList{QStringLiteral("A1:left,top,bottom"), QStringLiteral("B1:right,top,bottom")}));
}

TEST(XlsxExport, ThePagesPaperGoesWithItsOrientation)
{
    // Without a paper a reader prints on its own default (US Letter in LibreOffice), splitting
    // an A4 report page over several sheets.
    struct Case {
        const char* name;
        std::function<void(TrpReportPage&)> set;
        QJsonValue paper;
        const char* orientation;
    };
    const Case cases[] = {
        {"A4 landscape", [](TrpReportPage& p) { p.SetPaperSize(kPaperA4); p.SetOrientation(poLandscape); }, 9, "landscape"},
        {"A3 portrait", [](TrpReportPage& p) { p.SetPaperSize(8); p.SetOrientation(poPortrait); }, 8, "portrait"},
        {"A5 as a size of its own", [](TrpReportPage& p) { p.SetPaperWidth(148); p.SetPaperHeight(210); }, 11, "portrait"},
        {"no paper of the table", [](TrpReportPage& p) { p.SetPaperWidth(123); p.SetPaperHeight(45); }, QJsonValue(), "portrait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedReport prepared = Pages(
            1, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 80, 20, QStringLiteral("x")); }, {}, c.set);
        for (const bool fast : kWriters) {
            SCOPED_TRACE(WriterName(fast));
            QTemporaryDir folder;
            const Exported e = Export(prepared, folder.path(), fast);
            ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
            EXPECT_EQ(e.dump.value(QStringLiteral("paper")), c.paper);
            // No scale of its own: the reader fits the sheet to the page's width.
            EXPECT_EQ(e.dump.value(QStringLiteral("scale")), QJsonValue());
            EXPECT_EQ(e.dump.value(QStringLiteral("fit_to")).toObject(),
                      QJsonObject({{QStringLiteral("width"), 1}, {QStringLiteral("height"), 0}}));
            EXPECT_EQ(e.dump.value(QStringLiteral("orientation")).toString(), QString::fromLatin1(c.orientation));
        }
    }
}

TEST(XlsxExport, ManyColumnsAreNamedAsAReaderNamesThem)
{
    // 300 columns of 2 px, and the named ones checked literally: 27 AA, 52 AZ, 53 BA.
    PreparedReport prepared = Pages(1, [](TrpBand& band) {
        for (int i = 0; i < 300; ++i)
            Memo(band, QStringLiteral("C%1").arg(i), 2 * i, 0, 2, 20, QStringLiteral("c%1").arg(i + 1));
    });
    for (const bool fast : kWriters) {
        SCOPED_TRACE(WriterName(fast));
        QTemporaryDir folder;
        const Exported e = Export(prepared, folder.path(), fast);
        ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
        EXPECT_EQ(Cell(e, QStringLiteral("AA1")).value(QStringLiteral("value")).toString(), QStringLiteral("c27"));
        EXPECT_EQ(Cell(e, QStringLiteral("AZ1")).value(QStringLiteral("value")).toString(), QStringLiteral("c52"));
        EXPECT_EQ(Cell(e, QStringLiteral("BA1")).value(QStringLiteral("value")).toString(), QStringLiteral("c53"));
        // Beyond the old format's 255 columns.
        EXPECT_EQ(Cell(e, QStringLiteral("IW1")).value(QStringLiteral("value")).toString(), QStringLiteral("c257"));
        EXPECT_EQ(Cell(e, QStringLiteral("KN1")).value(QStringLiteral("value")).toString(), QStringLiteral("c300"));
        EXPECT_EQ(e.dump.value(QStringLiteral("max_column")).toInt(), 300);
    }
}

TEST(XlsxExport, PageBreaksFollowThePreparedMatrix)
{
    struct Case {
        const char* name;
        int pages;
        bool emptyLines;
        bool breaks;
    };
    const Case cases[] = {
        {"three pages", 3, true, true},
        {"empty rows removed", 3, false, true},
        {"breaks off", 3, true, false},
    };
    PreparedReport prepared;
    for (const Case& c : cases) {
        TrpMemoView* top = nullptr;
        TrpMemoView* low = nullptr;
        prepared = Pages(c.pages, [&](TrpBand& band) {
            top = Memo(band, QStringLiteral("Top"), 0, 0, 100, 20, QString());
            low = Memo(band, QStringLiteral("Low"), 0, 100, 100, 20, QString());
        }, [&](int page, TrpBand&) {
            top->SetText(QStringLiteral("верх %1").arg(page));
            low->SetText(QStringLiteral("низ %1").arg(page));
        });
        for (const bool fast : kWriters) {
            SCOPED_TRACE(std::string(c.name) + ", " + WriterName(fast));
            QTemporaryDir folder;
            const Exported e = Export(prepared, folder.path(), fast, [&](TrpXLSExport& f) {
                f.EmptyLines = c.emptyLines;
                f.PageBreaks = c.breaks;
            });
            ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
            std::vector<int> got;
            for (const QJsonValue& v : e.dump.value(QStringLiteral("page_breaks")).toArray())
                got.push_back(v.toInt());
            // Each page begins a sheet page with its own first row (with empty rows left out
            // the break came one row late, below it); one more break follows the last page.
            if (c.breaks) {
                ASSERT_EQ(got.size(), size_t(c.pages));
                for (int p = 2; p <= c.pages; ++p)
                    EXPECT_EQ(got[size_t(p - 2)], e.matrix.Find(QStringLiteral("верх %1").arg(p))->y) << p;
                EXPECT_GT(got.back(), e.matrix.Find(QStringLiteral("низ %1").arg(c.pages))->y);
            } else {
                EXPECT_TRUE(got.empty());
            }
            // Each page's texts are on rows in page order.
            int lastRow = -1;
            for (int p = 1; p <= c.pages; ++p) {
                const MatrixFacts::Placement* top = e.matrix.Find(QStringLiteral("верх %1").arg(p));
                ASSERT_NE(top, nullptr);
                EXPECT_GT(top->y, lastRow);
                lastRow = top->y;
                EXPECT_EQ(Cell(e, CellName(top->x, top->y)).value(QStringLiteral("value")).toString(),
                          QStringLiteral("верх %1").arg(p));
            }
        }
    }
}

TEST(XlsxExport, MorePageBreaksThanAWorksheetKeepsGiveOneErrorLine)
{
    TrpMemoView* memo = nullptr;
    PreparedReport prepared = Pages(1100, [&](TrpBand& band) { memo = Memo(band, QStringLiteral("M"), 0, 0, 100, 20, QString()); },
                                    [&](int page, TrpBand&) { memo->SetText(QString::number(page)); });
    QTemporaryDir folder;
    const Exported e = Export(prepared, folder.path(), true);
    ASSERT_EQ(e.errors.size(), 1) << e.errors.join(u'\n').toStdString();
    EXPECT_EQ(e.errors[0], QStringLiteral("Разрывов страниц 1100, а лист книги XLSX хранит не больше 1023: "
                                          "последующие разрывы не записаны"));
    const QJsonArray breaks = e.dump.value(QStringLiteral("page_breaks")).toArray();
    ASSERT_EQ(breaks.size(), 1023);
    const std::vector<int> expected = e.matrix.ExpectedBreaks();
    ASSERT_EQ(expected.size(), 1100u);
    for (int i = 0; i < 1023; ++i)
        ASSERT_EQ(breaks[i].toInt(), expected[size_t(i)]) << i;
    // The last page's number, a number of the sheet.
    EXPECT_EQ(Cell(e, CellName(0, e.matrix.Find(QStringLiteral("1100"))->y)).value(QStringLiteral("value")).toDouble(), 1100);
}

// A page wider than a sheet's 16,384 columns: the objects that start past its last column are
// not written, and the export says how many and where the first would have gone (row and column
// as a spreadsheet counts them) instead of exiting as if all were there; the cells within the
// sheet are written up to its last column. (They were dropped without a word.) Rows past the
// sheet's 1,048,576 go the same way, through the same check of the cell's place.
TEST(XlsxExport, ObjectsPastTheSheetsLastColumnAreSaid)
{
    constexpr int kObjects = XlsxWorkbook::kMaxColumns + 16;
    PreparedReport prepared = Pages(
        1,
        [](TrpBand& band) {
            for (int i = 0; i < kObjects; ++i)
                Memo(band, QStringLiteral("C%1").arg(i), i, 0, 1, 20, QStringLiteral("c%1").arg(i));
        },
        {}, [](TrpReportPage& page) { page.SetPaperWidth(5000); page.LeftMargin = 0; page.RightMargin = 0; });
    QTemporaryDir folder;
    const Exported e = Export(prepared, folder.path(), true);
    ASSERT_EQ(e.errors.size(), 1) << e.errors.join(u'\n').toStdString();
    EXPECT_EQ(e.errors[0].toStdString(),
              QStringLiteral("Объектов отчёта, не поместившихся на лист книги XLSX, 16: лист хранит не больше 1048576 строк и "
                             "16384 столбцов, первый из них пришёлся бы на строку %1, столбец 16385; они не записаны")
                  .arg(e.matrix.Find(QStringLiteral("c16384"))->y + 1)
                  .toStdString());
    EXPECT_EQ(e.matrix.Find(QStringLiteral("c16384"))->x, XlsxWorkbook::kMaxColumns);
    const MatrixFacts::Placement* last = e.matrix.Find(QStringLiteral("c16383"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->x, XlsxWorkbook::kMaxColumns - 1);
    EXPECT_EQ(Cell(e, CellName(last->x, last->y)).value(QStringLiteral("value")).toString(), QStringLiteral("c16383"))
        << "the sheet's last column is written";
}

// What a cell cannot hold as the report gives it is said, as the rows and columns past the
// sheet's are, and the workbook is written with the rest: a text past a cell's 32,767
// characters is cut (never inside a character) and a rich text whose runs, with their looks
// written out, pass that bound is written plain (libxlsxwriter refused it, and the cell was
// left empty). Both were done without a word. One line for each kind, naming how many, the
// first object and its cell as a spreadsheet counts them; rptool then exits 2.
TEST(XlsxExport, TextsACellCannotHoldAreSaid)
{
    struct Text {
        const char* name;
        QString memo;     // the memo's text (tagged when `tagged`)
        bool tagged;
        QString shown;    // what the cell shows
        bool plain;       // written without its runs
    };
    const QString bold = QStringLiteral("<b>x</b>");
    // Runs of two looks by turns: as many as libxlsxwriter takes, and past them (it never
    // returned from 256).
    const QString mostLooks = QStringLiteral("<b>a</b>b").repeated(127);
    const QString manyLooks = QStringLiteral("<b>a</b>b").repeated(128);
    struct Row {
        const char* name;
        bool truncate; // TruncateLongTexts
        std::vector<Text> texts;
        const char* cut;   // the first cut text's name, its length in characters; null: none said
        int64_t cutCount, cutLength;
        const char* plain; // the first text written plain; null: none said
        int64_t plainCount;
    };
    const Row rows[] = {
        {"two texts past a cell's characters",
         false,
         {{"Long1", QString(40000, QChar(u'ж')), false, QString(32767, QChar(u'ж')), false},
          {"Long2", QString(33000, QChar(u'q')), false, QString(32767, QChar(u'q')), false},
          {"Short", QStringLiteral("после"), false, QStringLiteral("после"), false}},
         "Long1", 2, 40000, nullptr, 0},
        {"a text of as many characters as a cell holds",
         false,
         {{"Full", QString(32767, QChar(u'f')), false, QString(32767, QChar(u'f')), false}},
         nullptr, 0, 0, nullptr, 0},
        {"a pair of surrogates across the cell's end",
         false,
         {{"Pair", QString(32766, QChar(u'p')) + QStringLiteral("\U0001F600"), false, QString(32766, QChar(u'p')), false}},
         "Pair", 1, 32768, nullptr, 0},
        {"a pair of surrogates across the 900 characters kept",
         true,
         {{"Pair900", QString(899, QChar(u'k')) + QStringLiteral("\U0001F600") + QStringLiteral("k"), false, QString(899, QChar(u'k')), false}},
         nullptr, 0, 0, nullptr, 0},
        {"a rich text whose looks pass the cell's characters",
         false,
         {{"Rich", bold + QString(32700, QChar(u'y')), true, QStringLiteral("x") + QString(32700, QChar(u'y')), true}},
         nullptr, 0, 0, "Rich", 1},
        {"as many runs as a rich text holds",
         true,
         {{"Runs", mostLooks, true, QStringLiteral("ab").repeated(127), false}},
         nullptr, 0, 0, nullptr, 0},
        {"more runs than a rich text holds",
         true,
         {{"Looks", manyLooks, true, QStringLiteral("ab").repeated(128), true}},
         nullptr, 0, 0, "Looks", 1},
        {"a rich text past the cell's characters",
         false,
         {{"RichLong", bold + QString(40000, QChar(u'y')), true, QStringLiteral("x") + QString(32766, QChar(u'y')), true}},
         "RichLong", 1, 40001, "RichLong", 1},
    };
    // Every row exported first, and rptool's export of the first row's memo, then all the
    // workbooks read back by one start of the reader.
    struct Run {
        const Row* row;
        bool fast;
        Exported e;
    };
    QTemporaryDir folder;
    std::vector<Run> runs;
    QStringList files;
    int n = 0;
    for (const Row& row : rows) {
        PreparedReport prepared = Pages(1, [&](TrpBand& band) {
            double top = 0;
            for (const Text& t : row.texts) {
                Memo(band, QString::fromLatin1(t.name), 0, top, 300, 20, t.memo)->AllowHTMLTags = t.tagged;
                top += 20;
            }
        });
        for (const bool fast : kWriters) {
            // The writers share the cell's writing: the first row for both, the rest for one.
            if (!fast && &row != &rows[0])
                continue;
            prepared.Report().ClearErrors();
            const QString own = folder.filePath(QString::number(++n));
            QDir().mkpath(own);
            runs.push_back({&row, fast,
                            Export(prepared, own, fast, [&](TrpXLSExport& f) { f.TruncateLongTexts = row.truncate; }, false)});
            files << runs.back().e.path;
        }
        if (&row == &rows[0])
            prepared.Report().PreviewPages()->SaveToFile(folder.filePath(QStringLiteral("long.zp3")));
    }
    // rptool, under a Russian locale (the rows above run under C): the workbook written with
    // what a cell holds, the line on stderr with its numbers as they are, exit 2.
    const QString xlsx = folder.filePath(QStringLiteral("long.xlsx"));
    const auto tool = testsupport::RunProgram({"/usr/bin/env", "LC_ALL=ru_RU.UTF-8", Rptool(), "export", folder.filePath(QStringLiteral("long.zp3")).toStdString(),
                                               "--format", "xlsx", "--out", xlsx.toStdString(), "--set",
                                               "TruncateLongTexts=False"});
    files << xlsx;
    const QJsonObject dumps = Dump(files);

    for (Run& run : runs) {
        const Row& row = *run.row;
        Exported& e = run.e;
        SCOPED_TRACE(std::string(row.name) + ", " + WriterName(run.fast));
        e.dump = dumps.value(e.path).toObject();
        QStringList expected;
        const auto cellOf = [&](const char* name) {
            for (const Text& t : row.texts)
                if (qstrcmp(t.name, name) == 0)
                    return e.matrix.Find(t.memo);
            return static_cast<const MatrixFacts::Placement*>(nullptr);
        };
        if (row.cut != nullptr) {
            const MatrixFacts::Placement* p = cellOf(row.cut);
            ASSERT_NE(p, nullptr);
            expected << QStringLiteral("Текстов, не поместившихся в ячейку книги XLSX, %1: ячейка хранит не больше 32767 "
                                       "символов, первый из них — объекта %2 в строке %3, столбце %4, длиной %5 символов; "
                                       "их концы не записаны")
                            .arg(row.cutCount).arg(QLatin1String(row.cut)).arg(p->y + 1).arg(p->x + 1).arg(row.cutLength);
        }
        if (row.plain != nullptr) {
            const MatrixFacts::Placement* p = cellOf(row.plain);
            ASSERT_NE(p, nullptr);
            expected << QStringLiteral("Текстов с оформлением частей, которого ячейка книги XLSX не вмещает, %1: ячейка хранит "
                                       "не больше 254 частей разного оформления и 32767 символов вместе с их разметкой, первый "
                                       "из них — объекта %2 в строке %3, столбце %4; они записаны без оформления частей")
                            .arg(row.plainCount).arg(QLatin1String(row.plain)).arg(p->y + 1).arg(p->x + 1);
        }
        QStringList said = e.errors;
        said.sort();
        expected.sort();
        EXPECT_EQ(said.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        for (const Text& t : row.texts) {
            const QJsonObject cell = CellOf(e, t.memo);
            const QString value = cell.value(QStringLiteral("value")).toString();
            EXPECT_EQ(value.size(), t.shown.size()) << t.name;
            EXPECT_TRUE(value == t.shown) << t.name << ": " << value.right(8).toStdString();
            EXPECT_EQ(cell.contains(QStringLiteral("runs")), t.tagged && !t.plain) << t.name;
        }
    }

    EXPECT_EQ(tool.status, 2) << tool.err;
    EXPECT_NE(tool.err.find("Текстов, не поместившихся в ячейку книги XLSX, 2: ячейка хранит не больше 32767 символов, "
                            "первый из них — объекта Long1 в строке 1, столбце 1, длиной 40000 символов"),
              std::string::npos)
        << tool.err;
    const QJsonObject cells = dumps.value(xlsx).toObject().value(QStringLiteral("cells")).toObject();
    QStringList kept;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        kept << it.value().toObject().value(QStringLiteral("value")).toString();
    kept.sort();
    QStringList whole = {QStringLiteral("после"), QString(32767, QChar(u'q')), QString(32767, QChar(u'ж'))};
    whole.sort();
    EXPECT_TRUE(kept == whole)
        << kept.join(u'|').left(200).toStdString();
}

TEST(XlsxExport, PictureCellAtItsObjectsCorner)
{
    PreparedReport prepared = Pages(1, [](TrpBand& band) {
        Memo(band, QStringLiteral("Before"), 0, 0, 100, 20, QStringLiteral("до"));
        AddShape(&band, QStringLiteral("Ellipse"), skEllipse, 100, 20, 138, 69, 0x3366CC);
    });
    for (const bool fast : kWriters) {
        SCOPED_TRACE(WriterName(fast));
        QTemporaryDir folder;
        const Exported e = Export(prepared, folder.path(), fast);
        ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
        const MatrixFacts::Placement* picture = nullptr;
        for (const MatrixFacts::Placement& p : e.matrix.objects)
            if (!p.isText)
                picture = &p;
        ASSERT_NE(picture, nullptr);
        const QJsonArray pictures = e.dump.value(QStringLiteral("pictures")).toArray();
        ASSERT_EQ(pictures.size(), 1);
        const QJsonObject pic = pictures[0].toObject();
        EXPECT_TRUE(pic.value(QStringLiteral("png")).toBool());
        const QJsonObject from = pic.value(QStringLiteral("from")).toObject();
        EXPECT_EQ(from.value(QStringLiteral("col")).toInt(), picture->x);
        EXPECT_EQ(from.value(QStringLiteral("row")).toInt(), picture->y);
        // Moved by one point (a pixel) by the fast writer.
        constexpr int kEmuPerPixel = 9525;
        EXPECT_EQ(from.value(QStringLiteral("colOff")).toInt(), fast ? kEmuPerPixel : 0);
        EXPECT_EQ(from.value(QStringLiteral("rowOff")).toInt(), fast ? kEmuPerPixel : 0);
        // Object size / 1.38 points: 100 x 50 points.
        constexpr double kEmuPerPoint = 12700;
        const QJsonObject extent = pic.value(QStringLiteral("extent")).toObject();
        EXPECT_NEAR(extent.value(QStringLiteral("cx")).toDouble(), 100 * kEmuPerPoint, kEmuPerPixel);
        EXPECT_NEAR(extent.value(QStringLiteral("cy")).toDouble(), 50 * kEmuPerPoint, kEmuPerPixel);
    }
}

TEST(XlsxExport, AViewLargerThanItsPageIsDrawnAtWhatThePageShows)
{
    // An ellipse of 20000 x 20000 pixels: drawn whole it took 1.2 GB; now at the scale that
    // fits its page (A4 without margins, 794 x 1123), the picture keeping the object's size.
    PreparedReport prepared = Pages(
        1, [](TrpBand& band) { AddShape(&band, QStringLiteral("Huge"), skEllipse, 0, 0, 20000, 20000, 0x3366CC); });
    for (const bool fast : kWriters) {
        SCOPED_TRACE(WriterName(fast));
        QTemporaryDir folder;
        const Exported e = Export(prepared, folder.path(), fast);
        ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
        const QJsonArray pictures = e.dump.value(QStringLiteral("pictures")).toArray();
        ASSERT_EQ(pictures.size(), 1);
        const QJsonObject pic = pictures[0].toObject();
        const QJsonArray pixels = pic.value(QStringLiteral("pixels")).toArray();
        ASSERT_EQ(pixels.size(), 2);
        EXPECT_LE(pixels[0].toInt(), 1124);
        EXPECT_LE(pixels[1].toInt(), 1124);
        EXPECT_GT(pixels[0].toInt(), 500);
        constexpr double kEmuPerPoint = 12700;
        const QJsonObject extent = pic.value(QStringLiteral("extent")).toObject();
        EXPECT_NEAR(extent.value(QStringLiteral("cx")).toDouble(), 20000 / 1.38 * kEmuPerPoint, 20000 / 1.38 * kEmuPerPoint / 1000);
        EXPECT_NEAR(extent.value(QStringLiteral("cy")).toDouble(), 20000 / 1.38 * kEmuPerPoint, 20000 / 1.38 * kEmuPerPoint / 1000);
    }
}

TEST(XlsxExport, FailuresLeaveTheOlderFileWholeAndNoTemporaryFile)
{
    PreparedReport prepared =
        Pages(1, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("новое")); });
    const auto olderFile = [](const QString& folder) {
        QFile file(QDir(folder).filePath(QStringLiteral("out.xlsx")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("older workbook");
    };
    const auto check = [](const QString& folder) {
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.xlsx")});
        QFile file(QDir(folder).filePath(QStringLiteral("out.xlsx")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("older workbook"));
    };
    {
        SCOPED_TRACE("read-only folder");
        QTemporaryDir folder;
        olderFile(folder.path());
        testsupport::ReadOnlyFolder readOnly(folder.path().toStdString());
        if (!readOnly.Ok())
            GTEST_SKIP() << "the file system cannot make a folder read-only";
        prepared.Report().ClearErrors();
        const Exported e = Export(prepared, folder.path(), true);
        ASSERT_EQ(e.errors.size(), 1);
        EXPECT_TRUE(e.errors[0] == QStringLiteral("Файл «%1» не записан: Отказано в доступе").arg(e.path) ||
                    e.errors[0] == QStringLiteral("Файл «%1» не записан: Операция не позволена").arg(e.path))
            << e.errors[0].toStdString();
        check(folder.path());
    }
    {
        // The file system refuses the workbook's bytes (files may grow to 1 KB): the workbook
        // read back is found cut short, and the system's reason is told.
        SCOPED_TRACE("writing the workbook fails");
        QTemporaryDir folder;
        olderFile(folder.path());
        prepared.Report().ClearErrors();
        Exported e;
        {
            const testsupport::FileSizeLimit limit(1024);
            ASSERT_TRUE(limit.Ok());
            e = Export(prepared, folder.path(), true);
        }
        ASSERT_EQ(e.errors.size(), 1);
        EXPECT_EQ(e.errors[0], QStringLiteral("Файл «%1» не записан: Файл слишком велик").arg(e.path));
        check(folder.path());
    }
    {
        // The workbook is whole but cannot take the target's place (a folder of that name).
        SCOPED_TRACE("the target cannot be replaced");
        QTemporaryDir folder;
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("out.xlsx/inner")));
        prepared.Report().ClearErrors();
        const Exported e = Export(prepared, folder.path(), false);
        ASSERT_EQ(e.errors.size(), 1);
        EXPECT_EQ(e.errors[0], QStringLiteral("Файл «%1» не записан: Это папка, а не файл").arg(e.path));
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_TRUE(QFileInfo(e.path).isDir());
    }
}

// The check a written workbook must pass before it replaces an older one, against readers
// nobody here wrote: a workbook the export wrote whole passes (openpyxl reads it); cut short
// anywhere, with a piece missing from its middle, or packed whole around a part cut short (the
// sheet's XML in the middle of a row, a picture before its last chunk, as libxlsxwriter packs
// its own temporary files when the system refused them), it fails, and Python's zip reader or
// openpyxl refuses it too.
TEST(XlsxExport, AWorkbookIsFoundWholeOnlyWhenItIs)
{
    PreparedReport prepared = Pages(3, [](TrpBand& band) {
        Memo(band, QStringLiteral("Text"), 0, 0, 300, 20, QStringLiteral("Часовые данные"));
        AddShape(&band, QStringLiteral("Ellipse"), skEllipse, 100, 20, 138, 69, 0x3366CC);
    });
    QTemporaryDir folder;
    const Exported e = Export(prepared, folder.path(), true);
    ASSERT_TRUE(e.exported) << e.errors.join(u'\n').toStdString();
    QFile file(e.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // Packed whole around a part cut short, as Python's zip writer packs it.
    const QString sheetCut = folder.filePath(QStringLiteral("sheet-cut.xlsx"));
    const QString pictureCut = folder.filePath(QStringLiteral("picture-cut.xlsx"));
    const auto packed = testsupport::RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys, zipfile\n"
         "for part, name in (('xl/worksheets/sheet1.xml', sys.argv[2]), ('xl/media/image1.png', sys.argv[3])):\n"
         "    src = zipfile.ZipFile(sys.argv[1]); out = zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED)\n"
         "    for i in src.infolist():\n"
         "        d = src.read(i.filename)\n"
         "        out.writestr(i, d[: len(d) * 2 // 3] if i.filename == part else d)\n"
         "    out.close()\n",
         e.path.toStdString(), sheetCut.toStdString(), pictureCut.toStdString()});
    ASSERT_EQ(packed.status, 0) << packed.err;
    struct Case {
        std::string name;
        QByteArray bytes;
    };
    std::vector<Case> cases = {{"whole", whole}};
    for (const qsizetype cut : {qsizetype{0}, qsizetype{22}, whole.size() / 3, whole.size() / 2, whole.size() - 23,
                                whole.size() - 1})
        cases.push_back({"cut at " + std::to_string(cut), whole.left(cut)});
    // A piece missing from the middle, the rest in its place after it.
    cases.push_back({"a piece missing", whole.left(whole.size() / 2) + whole.mid(whole.size() / 2 + 512)});
    for (const QString& rebuilt : {sheetCut, pictureCut}) {
        QFile cut(rebuilt);
        ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
        cases.push_back({QFileInfo(rebuilt).fileName().toStdString(), cut.readAll()});
    }
    // Ours, and the reference: Python's zip reader checks every member's checksum, openpyxl
    // reads the workbook, every XML part parses and the picture ends with its last chunk.
    std::vector<std::string> reference = {"/usr/bin/python3", "-c",
                                          "import sys, zipfile, openpyxl, xml.dom.minidom\n"
                                          "for path in sys.argv[1:]:\n"
                                          "    try:\n"
                                          "        z = zipfile.ZipFile(path)\n"
                                          "        assert z.testzip() is None\n"
                                          "        openpyxl.load_workbook(path)\n"
                                          "        for n in z.namelist():\n"
                                          "            d = z.read(n)\n"
                                          "            if n.endswith('.xml') or n.endswith('.rels'):\n"
                                          "                xml.dom.minidom.parseString(d)\n"
                                          "            if n.endswith('.png'):\n"
                                          "                assert d.endswith(b'IEND\\xaeB`\\x82')\n"
                                          "        print('whole')\n"
                                          "    except Exception:\n"
                                          "        print('damaged')\n"};
    QStringList ours;
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString path = folder.filePath(QStringLiteral("probe-%1.xlsx").arg(i));
        QFile probe(path);
        ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
        probe.write(cases[i].bytes);
        probe.close();
        ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
        ours << (WorkbookFileIsWhole(probe.handle(), static_cast<uint64_t>(cases[i].bytes.size())) ? QStringLiteral("whole")
                                                                                                   : QStringLiteral("damaged"));
        reference.push_back(path.toStdString());
    }
    const auto read = testsupport::RunProgram(reference);
    ASSERT_EQ(read.status, 0) << read.err;
    const QStringList theirs = QString::fromStdString(read.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ours[qsizetype(i)].toStdString(), i == 0 ? "whole" : "damaged");
        EXPECT_EQ(ours[qsizetype(i)], theirs[qsizetype(i)]);
    }
}

TEST(XlsxExport, RptoolExportsTheArchive)
{
    QTemporaryDir folder;
    const std::string rptool = Rptool();
    const std::string zp3 = PreparedArchive(folder);
    ASSERT_FALSE(zp3.empty());
    const QString xlsx = folder.filePath(QStringLiteral("r.xlsx"));
    const auto run = testsupport::RunProgram(
        {rptool, "export", zp3, "--format", "xlsx", "--out", xlsx.toStdString(), "--set", "FastExport=False"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject dump = Dump(xlsx);
    bool title = false;
    const QJsonObject cells = dump.value(QStringLiteral("cells")).toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it)
        title = title || it.value().toObject().value(QStringLiteral("value")).toString() == QStringLiteral("Часовые данные");
    EXPECT_TRUE(title);
    // A4 landscape, one sheet wide at whatever scale the reader's own measure of the columns
    // needs (it draws the column unit in the digits of the font it has), as many tall as the
    // pages' breaks make.
    EXPECT_EQ(dump.value(QStringLiteral("paper")).toInt(), 9);
    EXPECT_EQ(dump.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
    EXPECT_EQ(dump.value(QStringLiteral("scale")), QJsonValue());
    EXPECT_EQ(dump.value(QStringLiteral("fit_to")).toObject(),
              QJsonObject({{QStringLiteral("width"), 1}, {QStringLiteral("height"), 0}}));
    const auto unknown = testsupport::RunProgram(
        {rptool, "export", zp3, "--format", "xlsx", "--out", xlsx.toStdString(), "--set", "Quality=1"});
    EXPECT_EQ(unknown.status, 2);
}

// The options window's "Неразрывный" is EmptyLines off and SuppressPageHeadersFooters on; both
// are published options, so rptool export sets them by name (the second was refused as unknown)
// and the archive's page footer is written once, the last page's.
TEST(XlsxExport, RptoolWritesTheContinuousSheetWithOnePageFooter)
{
    QTemporaryDir folder;
    const std::string zp3 = PreparedArchive(folder);
    ASSERT_FALSE(zp3.empty());
    const QString xlsx = folder.filePath(QStringLiteral("r.xlsx"));
    struct Case {
        const char* suppress;
        QStringList footers;
    };
    QStringList all;
    for (int page = 1; page <= 20; ++page)
        all << QStringLiteral("Страница %1 из 20").arg(page);
    const Case cases[] = {{"False", all}, {"True", {QStringLiteral("Страница 20 из 20")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suppress);
        const auto run = testsupport::RunProgram({Rptool(), "export", zp3, "--format", "xlsx", "--out", xlsx.toStdString(),
                                                  "--set", "EmptyLines=False", "--set",
                                                  std::string("SuppressPageHeadersFooters=") + c.suppress});
        ASSERT_EQ(run.status, 0) << run.err;
        QStringList footers;
        const QJsonObject cells = Dump(xlsx).value(QStringLiteral("cells")).toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QString value = it.value().toObject().value(QStringLiteral("value")).toString();
            if (value.startsWith(QStringLiteral("Страница ")))
                footers << value;
        }
        footers.sort();
        QStringList expected = c.footers;
        expected.sort();
        EXPECT_EQ(footers, expected);
    }
}

TEST(XlsxExport, OpensTheWorkbookAfterExportAndShowsFailuresByTheSilentMode)
{
    PreparedReport prepared =
        Pages(1, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("открыть")); });
    reporttest::RecordingReportUi ui;
    {
        QTemporaryDir folder;
        const Exported e = Export(prepared, folder.path(), true, [](TrpXLSExport& f) { f.OpenExcelAfterExport = true; });
        ASSERT_TRUE(e.errors.isEmpty()) << e.errors.join(u'\n').toStdString();
        EXPECT_EQ(ui.OpenedUrls, QStringList{QUrl::fromLocalFile(e.path).toString()});
    }
    {
        // With message boxes the failure is shown, not kept, and nothing is opened.
        ui.OpenedUrls.clear();
        prepared.Report().EngineOptions().NewSilentMode = simMessageBoxes;
        QTemporaryDir folder;
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("out.xlsx/inner")));
        const Exported e = Export(prepared, folder.path(), true, [](TrpXLSExport& f) { f.OpenExcelAfterExport = true; });
        prepared.Report().EngineOptions().NewSilentMode = simSilent;
        EXPECT_TRUE(e.errors.isEmpty()) << e.errors.join(u'\n').toStdString();
        ASSERT_EQ(ui.Messages.size(), 1);
        EXPECT_TRUE(ui.Messages[0].contains(QStringLiteral("Файл «%1» не записан: ").arg(e.path))) << ui.Messages[0].toStdString();
        EXPECT_TRUE(ui.OpenedUrls.isEmpty());
    }
}

// Each font style of a memo comes back as the same style of its cell, struck-out text
// included, in both writers.
TEST(XlsxExport, FontStylesComeBackAsTheCellsFontStyles)
{
    // A memo's font style, or the tags of a memo whose whole text has one look (a rich text
    // holds two runs or more, so the cell's own font carries that look).
    struct Case {
        const char* text;    // as the cell shows it
        uint32_t style;      // the memo's font style
        const char* tagged;  // the memo's text with tags, or null for `text` as it is
        uint32_t shown;      // the style the cell's font shows
        const char* color;   // the font's colour
        const char* script;  // the font's script, or null
    };
    constexpr uint32_t kAll = kFontStyleBold | kFontStyleItalic | kFontStyleUnderline | kFontStyleStrikeOut;
    const Case cases[] = {
        {"обычный", 0, nullptr, 0, "000000", nullptr},
        {"жирный", kFontStyleBold, nullptr, kFontStyleBold, "000000", nullptr},
        {"курсив", kFontStyleItalic, nullptr, kFontStyleItalic, "000000", nullptr},
        {"подчёркнутый", kFontStyleUnderline, nullptr, kFontStyleUnderline, "000000", nullptr},
        {"зачёркнутый", kFontStyleStrikeOut, nullptr, kFontStyleStrikeOut, "000000", nullptr},
        {"всё сразу", kAll, nullptr, kAll, "000000", nullptr},
        {"жирный тег", 0, "<b>жирный тег</b>", kFontStyleBold, "000000", nullptr},
        {"курсив тега", 0, "<i>курсив тега</i>", kFontStyleItalic, "000000", nullptr},
        {"все теги", 0, "<strike><u><i><b>все теги</b></i></u></strike>", kAll, "000000", nullptr},
        {"красный тег", 0, "<font color=\"#FF0000\">красный тег</font>", 0, "FF0000", nullptr},
        {"поднятый", 0, "<sup>поднятый</sup>", 0, "000000", "superscript"},
        {"опущенный", 0, "<sub>опущенный</sub>", 0, "000000", "subscript"},
        // Several looks are rich text, never a number: "10<sup>3</sup>" is no 103.
        {"103", 0, "10<sup>3</sup>", 0, "000000", nullptr},
        {"курсив жирного", kFontStyleBold, "<i>курсив жирного</i>", kFontStyleBold | kFontStyleItalic, "000000", nullptr},
    };
    PreparedReport prepared = Pages(1, [&](TrpBand& band) {
        int i = 0;
        for (const Case& c : cases) {
            TrpMemoView* memo = Memo(band, QStringLiteral("S%1").arg(i), 0, 20 * i, 160, 20,
                                     QString::fromUtf8(c.tagged != nullptr ? c.tagged : c.text));
            memo->Font().SetStyle(c.style);
            memo->AllowHTMLTags = c.tagged != nullptr;
            ++i;
        }
    });
    for (const bool fast : kWriters) {
        SCOPED_TRACE(WriterName(fast));
        QTemporaryDir folder;
        const Exported e = Export(prepared, folder.path(), fast);
        ASSERT_TRUE(e.errors.isEmpty()) << e.errors.join(u'\n').toStdString();
        for (const Case& c : cases) {
            const char* memo = c.tagged != nullptr ? c.tagged : c.text;
            SCOPED_TRACE(memo);
            const QJsonObject cell = CellOf(e, QString::fromUtf8(memo));
            EXPECT_EQ(cell.value(QStringLiteral("value")).toString(), QString::fromUtf8(c.text));
            const QJsonObject style = cell.value(QStringLiteral("style")).toObject();
            EXPECT_EQ(style.value(QStringLiteral("bold")).toBool(), (c.shown & kFontStyleBold) != 0);
            EXPECT_EQ(style.value(QStringLiteral("italic")).toBool(), (c.shown & kFontStyleItalic) != 0);
            EXPECT_EQ(style.value(QStringLiteral("underline")).toBool(), (c.shown & kFontStyleUnderline) != 0);
            EXPECT_EQ(style.value(QStringLiteral("strike")).toBool(), (c.shown & kFontStyleStrikeOut) != 0);
            EXPECT_EQ(style.value(QStringLiteral("color")).toString(), QLatin1String(c.color));
            EXPECT_EQ(style.value(QStringLiteral("script")).toString(), QLatin1String(c.script));
        }
    }
}

TEST(XlsxExport, RotatedTextsKeepTheirAngleInTheFastWriter)
{
    // Angle given, angle a reader reads back from the fast writer's file (a negative angle is
    // stored as 90 + its size); the cell writer writes no angle.
    struct Case {
        int rotation;
        int stored;
    };
    const Case cases[] = {{0, 0}, {45, 45}, {90, 90}, {180, 0}, {270, 180}, {300, 150}, {359, 91}};
    PreparedReport prepared = Pages(1, [&](TrpBand& band) {
        int i = 0;
        for (const Case& c : cases) {
            TrpMemoView* memo = Memo(band, QStringLiteral("R%1").arg(i), 40 * i, 0, 40, 40, QStringLiteral("угол %1").arg(c.rotation));
            memo->SetRotation(c.rotation);
            ++i;
        }
    });
    for (const bool fast : kWriters) {
        SCOPED_TRACE(WriterName(fast));
        QTemporaryDir folder;
        const Exported e = Export(prepared, folder.path(), fast);
        ASSERT_TRUE(e.errors.isEmpty()) << e.errors.join(u'\n').toStdString();
        for (const Case& c : cases) {
            const QJsonObject cell = CellOf(e, QStringLiteral("угол %1").arg(c.rotation));
            EXPECT_EQ(cell.value(QStringLiteral("type")).toString(), QStringLiteral("s")) << c.rotation;
            EXPECT_EQ(cell.value(QStringLiteral("style")).toObject().value(QStringLiteral("rotation")).toInt(),
                      fast ? c.stored : 0)
                << c.rotation;
        }
    }
}

TEST(XlsxExport, MemosReadRightToLeftKeepTheirReadingOrder)
{
    // A memo read right to left gives its cell the right-to-left reading order in both writers,
    // with the report's styles and without; its neighbours keep the default.
    PreparedReport prepared = Pages(1, [&](TrpBand& band) {
        Memo(band, QStringLiteral("R"), 0, 0, 160, 20, QStringLiteral("שלום עולם 12"))->RTLReading = true;
        Memo(band, QStringLiteral("L"), 160, 0, 160, 20, QStringLiteral("слева направо"));
        TrpMemoView* wide = Memo(band, QStringLiteral("W"), 0, 20, 320, 20, QStringLiteral("مرحبا بالعالم"));
        wide->RTLReading = true;
        wide->HAlign = haRight;
        Memo(band, QStringLiteral("N"), 0, 40, 160, 20, QStringLiteral("42"))->RTLReading = true;
    });
    for (const bool fast : kWriters) {
        for (const bool styles : {true, false}) {
            SCOPED_TRACE(std::string(WriterName(fast)) + (styles ? ", styles" : ", no styles"));
            QTemporaryDir folder;
            const Exported e = Export(prepared, folder.path(), fast, [&](TrpXLSExport& f) { f.ExportStyles = styles; });
            ASSERT_TRUE(e.errors.isEmpty()) << e.errors.join(u'\n').toStdString();
            const auto order = [&](const QString& text) {
                return CellOf(e, text).value(QStringLiteral("style")).toObject().value(QStringLiteral("reading_order")).toInt(-1);
            };
            EXPECT_EQ(order(QStringLiteral("שלום עולם 12")), 2);
            EXPECT_EQ(order(QStringLiteral("مرحبا بالعالم")), 2);
            EXPECT_EQ(order(QStringLiteral("42")), 2);
            EXPECT_EQ(order(QStringLiteral("слева направо")), 0);
            EXPECT_EQ(CellOf(e, QStringLiteral("שלום עולם 12")).value(QStringLiteral("value")).toString(),
                      QStringLiteral("שלום עולם 12"));
            if (styles) {
                EXPECT_EQ(CellOf(e, QStringLiteral("مرحبا بالعالم")).value(QStringLiteral("style")).toObject()
                              .value(QStringLiteral("halign")).toString(),
                          QStringLiteral("right"));
            }
        }
    }
}

namespace {

// Records the export's progress windows; the one whose caption is `cancelAt` reports a cancel.
class RecordingProgress : public ITrpProgressWindow {
public:
    RecordingProgress(QStringList& log, QString cancelAt) : log_(log), cancelAt_(std::move(cancelAt)) {}
    void Start(const QString& caption) override
    {
        caption_ = caption;
        log_ << caption;
    }
    void Progress(const QString&, int32_t) override {}
    void Stop() override {}
    bool Cancelled() const override { return !cancelAt_.isEmpty() && caption_ == cancelAt_; }

private:
    QStringList& log_;
    QString cancelAt_;
    QString caption_;
};

} // namespace

TEST(XlsxExport, ProgressPhasesAndACancelledWrite)
{
    PreparedReport prepared =
        Pages(1, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("объект")); });
    const QString wait = GetResourcesInstance().Get(u"ProgressWait");
    const QString rows = GetResourcesInstance().Get(u"ProgressRows");
    const QString columns = GetResourcesInstance().Get(u"ProgressColumns");
    const QString styles = GetResourcesInstance().Get(u"ProgressStyles");
    const QString objects = GetResourcesInstance().Get(u"ProgressObjects");
    ASSERT_EQ(objects, QStringLiteral("Экспорт объектов"));
    for (const bool fast : kWriters) {
        const QString rowsPhase = fast ? rows + QStringLiteral(" - 1") : rows;
        // The matrix's own window first, then the writer's phases.
        const QStringList phases{wait, rowsPhase, columns, styles, objects};
        for (const QString& cancelAt : {QString(), rowsPhase, objects}) {
            SCOPED_TRACE(std::string(WriterName(fast)) + (cancelAt.isEmpty() ? "" : ", cancelled: ") + cancelAt.toStdString());
            QStringList log;
            TrpModelServices services = ModelServices();
            services.CreateProgressWindow = [&](TrpReport&) { return std::make_unique<RecordingProgress>(log, cancelAt); };
            ModelServicesScope scope(services);
            QTemporaryDir folder;
            const Exported e = Export(prepared, folder.path(), fast, [](TrpXLSExport& f) { f.ShowProgress = true; });
            ASSERT_TRUE(e.errors.isEmpty()) << e.errors.join(u'\n').toStdString();
            QStringList seen;
            for (const QString& caption : log)
                if (phases.contains(caption))
                    seen << caption;
            // A cancel ends the whole write there: no later phase, and no workbook.
            const qsizetype shown = cancelAt.isEmpty() ? phases.size() : phases.indexOf(cancelAt) + 1;
            EXPECT_EQ(seen, phases.mid(0, shown));
            EXPECT_EQ(QFileInfo::exists(e.path), cancelAt.isEmpty());
            EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size() == (cancelAt.isEmpty() ? 1 : 0));
            if (cancelAt.isEmpty()) {
                EXPECT_EQ(CellOf(e, QStringLiteral("объект")).value(QStringLiteral("value")).toString(),
                          QStringLiteral("объект"));
            }
        }
    }
}
