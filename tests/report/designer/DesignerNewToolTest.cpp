// rptool design from an empty report: --new, a wizard run with its window answered, and a CSV
// table offered to the wizard as a database data set.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "RptoolRun.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

QString Customers()
{
    return QFileInfo(QStringLiteral(DAX_DESIGNER_DATA "/customers.csv")).absoluteFilePath();
}

int CountLines(const QString& text, const QString& part)
{
    int count = 0;
    for (const QString& line : text.split(u'\n'))
        count += line.contains(part) ? 1 : 0;
    return count;
}

// The report tree of what `wizard` builds over the CSV table `csv` with every field chosen and
// Finish pressed, as rptool design saves it into `home`.
ToolRun TreeOfWizardReport(const QTemporaryDir& home, const QString& csv, const QString& wizard)
{
    const QString saved = home.filePath(wizard + QStringLiteral(".zi3"));
    const ToolRun design =
        Rptool({QStringLiteral("design"), QStringLiteral("--new"), QStringLiteral("--csv-db"),
                QStringLiteral("Rows=") + csv, QStringLiteral("--wizard"), wizard, QStringLiteral("--in-dialog"),
                QStringLiteral("click AddAllFieldsB"), QStringLiteral("--answer"), QStringLiteral("ok"),
                QStringLiteral("--save"), saved},
               home.path());
    EXPECT_EQ(design.exitCode, 0) << design.err.toStdString();
    return Rptool({QStringLiteral("tree"), saved}, home.path());
}

TEST(RptoolDesignNew, EmptyWizardGivesDataPageAndOnePage)
{
    QTemporaryDir home;
    const QString saved = home.filePath(QStringLiteral("e.zi3"));
    const ToolRun design = Rptool({QStringLiteral("design"), QStringLiteral("--new"), QStringLiteral("--wizard"),
                                   QStringLiteral("TrpStdEmptyWizard"), QStringLiteral("--save"), saved},
                                  home.path());
    ASSERT_EQ(design.exitCode, 0) << design.err.toStdString();
    const ToolRun tree = Rptool({QStringLiteral("tree"), saved}, home.path());
    ASSERT_EQ(tree.exitCode, 0) << tree.err.toStdString();
    EXPECT_EQ(tree.out, QStringLiteral("Report TrpReport\n  Data TrpDataPage\n  Page1 TrpReportPage\n"));

    // --new alone opens the same empty report.
    const QString plain = home.filePath(QStringLiteral("n.zi3"));
    ASSERT_EQ(Rptool({QStringLiteral("design"), QStringLiteral("--new"), QStringLiteral("--save"), plain}, home.path())
                  .exitCode,
              0);
    EXPECT_EQ(Rptool({QStringLiteral("tree"), plain}, home.path()).out, tree.out);
}

TEST(RptoolDesignNew, StandardWizardOverCsvTable)
{
    QTemporaryDir home;
    const ToolRun tree = TreeOfWizardReport(home, Customers(), QStringLiteral("TrpStdWizard"));
    ASSERT_EQ(tree.exitCode, 0) << tree.err.toStdString();
    // Title, header line, three captions, three fields, three footer memos.
    EXPECT_EQ(CountLines(tree.out, QStringLiteral(" TrpMemoView")), 11) << tree.out.toStdString();
    for (const char* band : {" TrpReportTitle", " TrpPageHeader", " TrpMasterData", " TrpPageFooter"})
        EXPECT_EQ(CountLines(tree.out, QString::fromLatin1(band)), 1) << band;

    // Cancelled, the wizard leaves the empty report it started from.
    const QString cancelled = home.filePath(QStringLiteral("c.zi3"));
    const ToolRun cancel = Rptool({QStringLiteral("design"), QStringLiteral("--new"), QStringLiteral("--csv-db"),
                                   QStringLiteral("Rows=") + Customers(), QStringLiteral("--wizard"),
                                   QStringLiteral("TrpStdWizard"), QStringLiteral("--save"), cancelled},
                                  home.path());
    ASSERT_EQ(cancel.exitCode, 0) << cancel.err.toStdString();
    EXPECT_EQ(CountLines(Rptool({QStringLiteral("tree"), cancelled}, home.path()).out, QStringLiteral(" TrpMemoView")),
              0);
}

TEST(RptoolDesignNew, GroupedWizardReportPreparesFromTheSameTable)
{
    QTemporaryDir home;
    const QString saved = home.filePath(QStringLiteral("g.zi3"));
    const QString prepared = home.filePath(QStringLiteral("g.zp3"));
    const ToolRun design =
        Rptool({QStringLiteral("design"), QStringLiteral("--new"), QStringLiteral("--csv-db"),
                QStringLiteral("Rows=") + Customers(), QStringLiteral("--wizard"), QStringLiteral("TrpStdWizard"),
                QStringLiteral("--in-dialog"), QStringLiteral("click AddAllFieldsB"), QStringLiteral("--in-dialog"),
                QStringLiteral("click NextB"), QStringLiteral("--in-dialog"), QStringLiteral("click NextB"),
                QStringLiteral("--in-dialog"), QStringLiteral("click AddGroupB"), QStringLiteral("--answer"),
                QStringLiteral("ok"), QStringLiteral("--save"), saved},
               home.path());
    ASSERT_EQ(design.exitCode, 0) << design.err.toStdString();
    const ToolRun tree = Rptool({QStringLiteral("tree"), saved}, home.path());
    EXPECT_EQ(CountLines(tree.out, QStringLiteral(" TrpGroupHeader")), 1) << tree.out.toStdString();
    // Title, header line, two captions, the group's company, two fields, three footer memos.
    EXPECT_EQ(CountLines(tree.out, QStringLiteral(" TrpMemoView")), 10) << tree.out.toStdString();

    const ToolRun prepare = Rptool({QStringLiteral("prepare"), saved, QStringLiteral("--csv"),
                                    QStringLiteral("Rows=") + Customers(), QStringLiteral("--out"), prepared},
                                   home.path());
    ASSERT_EQ(prepare.exitCode, 0) << prepare.err.toStdString();
    const ToolRun text = Rptool({QStringLiteral("zp3-text"), prepared, QStringLiteral("--page"), QStringLiteral("1")},
                                home.path());
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QStringList lines = text.out.split(u'\n');
    for (const char* line : {"Report", "City", "Amount", "Page 1"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
    for (const char* company : {"Amber Kettle", "Bright Furrow", "Copper Lantern", "Dune Harbour", "Evergrain Mill"})
        EXPECT_EQ(lines.count(QString::fromLatin1(company)), 1) << company;
}

// A report made over a --csv-db table keeps only the data set's name: opened again without the
// table its memos show nothing and its preview cannot find the data set. The designer says on
// stderr which option brings the table back, and only when the table is missing.
TEST(RptoolDesignNew, AReportOpenedWithoutItsCsvTableNamesTheOptionThatBringsItBack)
{
    QTemporaryDir home;
    const QString saved = home.filePath(QStringLiteral("w.zi3"));
    ASSERT_EQ(Rptool({QStringLiteral("design"), QStringLiteral("--new"), QStringLiteral("--csv-db"),
                      QStringLiteral("Rows=") + Customers(), QStringLiteral("--wizard"), QStringLiteral("TrpStdWizard"),
                      QStringLiteral("--in-dialog"), QStringLiteral("click AddAllFieldsB"), QStringLiteral("--answer"),
                      QStringLiteral("ok"), QStringLiteral("--save"), saved},
                     home.path())
                  .exitCode,
              0);
    const QString note = QStringLiteral(
        "The report uses the data set \"Rows\", which this run does not have: give its CSV table with "
        "--csv-db Rows=FILE (a report file keeps only the name)");
    const struct {
        const char* name;
        QStringList tables; // --csv-db arguments
        bool noted;
    } cases[] = {
        {"without a table", {}, true},
        {"with its table", {QStringLiteral("Rows=") + Customers()}, false},
        {"with another table only", {QStringLiteral("Other=") + Customers()}, true},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        QStringList arguments{QStringLiteral("design"), saved, QStringLiteral("--state")};
        for (const QString& table : step.tables)
            arguments << QStringLiteral("--csv-db") << table;
        const ToolRun run = Rptool(arguments, home.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QStringLiteral("scale=1.00 units=cm page=Page1\n"));
        EXPECT_EQ(CountLines(run.err, note), step.noted ? 1 : 0) << run.err.toStdString();
    }
}

// A new report has its page only once the designer window holds it: --page 1 was looked for
// before and refused ("No report page 1 in "), so nothing could be drawn on a new report's page.
TEST(RptoolDesignNew, ANewReportIsWorkedOnItsFirstPage)
{
    QTemporaryDir home;
    const QString saved = home.filePath(QStringLiteral("p.zi3"));
    const ToolRun design =
        Rptool({QStringLiteral("design"), QStringLiteral("--new"), QStringLiteral("--page"), QStringLiteral("1"),
                QStringLiteral("--units"), QStringLiteral("px"), QStringLiteral("--do"),
                QStringLiteral("button TrpMemoView"), QStringLiteral("--do"), QStringLiteral("drag 20,20 100,40"),
                QStringLiteral("--state"), QStringLiteral("--save"), saved},
               home.path());
    ASSERT_EQ(design.exitCode, 0) << design.err.toStdString();
    EXPECT_TRUE(design.out.contains(QStringLiteral("page=Page1"))) << design.out.toStdString();
    const ToolRun tree = Rptool({QStringLiteral("tree"), saved}, home.path());
    ASSERT_EQ(tree.exitCode, 0) << tree.err.toStdString();
    EXPECT_EQ(CountLines(tree.out, QStringLiteral("  Memo1 TrpMemoView")), 1) << tree.out.toStdString();
}

// Fitted to the page, the dot-matrix wizard's columns are narrowed by fractions of a character;
// each memo then snapped to whole characters on its own, so neighbouring columns shared a cell
// (their texts printed over each other) or left an empty one. The columns must abut on the grid
// and still end within the printable width, captions over their data.
TEST(RptoolDesignNew, DotMatrixWizardColumnsAbutOnTheCharacterGrid)
{
    QTemporaryDir home;
    // Eight fields of 6 to 34 characters: twice the 80 characters of an A4 dot-matrix line.
    const QString csv = home.filePath(QStringLiteral("wide.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QStringList header, row;
        for (int i = 0; i < 8; ++i) {
            header.append(QStringLiteral("F%1").arg(i));
            row.append(QString(6 + 4 * i, u'x'));
        }
        file.write((header.join(u',') + u'\n' + row.join(u',') + u'\n').toUtf8());
    }
    const ToolRun tree = TreeOfWizardReport(home, csv, QStringLiteral("TrpDotMatrixWizard"));
    ASSERT_EQ(tree.exitCode, 0) << tree.err.toStdString();

    // Left and width of each memo of a band, in hundredths of a pixel (the tree writes two
    // decimals); one character is 960.
    std::map<QString, std::vector<std::pair<int, int>>> columns;
    QString band;
    for (const QString& line : tree.out.split(u'\n')) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.size() == 6 && line.startsWith(QStringLiteral("    ")) && !line.startsWith(QStringLiteral("      ")))
            band = words[0];
        else if (words.size() == 6 && words[1] == u"TrpDMPMemoView")
            columns[band].emplace_back(qRound(words[2].toDouble() * 100), qRound(words[4].toDouble() * 100));
    }
    const std::vector<std::pair<int, int>>& captions = columns[QStringLiteral("PageHeader1")];
    ASSERT_EQ(captions.size(), 8u) << tree.out.toStdString();
    EXPECT_EQ(columns[QStringLiteral("MasterData1")], captions) << tree.out.toStdString();
    int edge = 0;
    for (const auto& [left, width] : captions) {
        EXPECT_EQ(left, edge) << tree.out.toStdString();
        EXPECT_EQ(width % 960, 0) << width;
        EXPECT_GT(width, 0);
        edge = left + width;
    }
    EXPECT_EQ(edge, 80 * 960) << "the columns fill the printable width";
}

TEST(RptoolDesignNew, RefusedOptions)
{
    QTemporaryDir home;
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* error; // part of stderr
    };
    const Case cases[] = {
        {"new with a file", {"--new", "x.zi3"}, 2, "usage: rptool design"},
        {"neither file nor new", {"--wizard", "TrpStdEmptyWizard"}, 2, "usage: rptool design"},
        {"csv without a name", {"--new", "--csv-db", "rows.csv"}, 2, "--csv-db: expected NAME=FILE, got \"rows.csv\""},
        {"missing csv file", {"--new", "--csv-db", "Rows=/nonexistent/rows.csv"}, 1, "/nonexistent/rows.csv"},
        {"in-dialog without wizard or dialog", {"--new", "--in-dialog", "click OkB"}, 2, "usage: rptool design"},
        {"wizard with dialog", {"--new", "--wizard", "TrpStdWizard", "--dialog", "TrpMemoEditorForm"}, 2,
         "do not go together"},
        {"bad answer", {"--new", "--wizard", "TrpStdWizard", "--answer", "yes"}, 2, "--answer: expected ok or cancel, got \"yes\""},
        {"unknown wizard", {"--new", "--wizard", "TrpNoSuchWizard", "--save", "x.zi3"}, 2, "No wizard TrpNoSuchWizard"},
        {"unknown control", {"--new", "--wizard", "TrpStdWizard", "--in-dialog", "click NoSuchB", "--save", "x.zi3"},
         2, "No control named NoSuchB"},
        {"page beyond the new report", {"--new", "--page", "2", "--save", "x.zi3"}, 2,
         "The report has no page 2 (pages: 1)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList arguments = {QStringLiteral("design")};
        for (const QString& argument : c.arguments)
            arguments.append(argument == u"x.zi3" ? home.filePath(argument) : argument);
        const ToolRun run = Rptool(arguments, home.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.error))) << run.err.toStdString();
    }
}

} // namespace
