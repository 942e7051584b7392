// Printing from rptool: the printer list, prepared reports printed into PDF files, and a real
// CUPS scheduler of the test's own (OwnCupsScheduler) with a raw queue whose back end keeps each
// job's arguments and data. Nothing depends on the machine's printers: CUPS_SERVER points at the
// test's scheduler or at a socket where none runs.

#include "OwnCupsScheduler.h"
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::CupsServerScope;
using testsupport::OwnCupsScheduler;
using testsupport::RunCommand;
using testsupport::WaitForFile;

const std::string kRptool = DAXRPTOOL_PATH;
const QString kEngineData = QStringLiteral(DAX_ENGINE_DATA "/");
std::string Quote(const QString& path)
{
    return "'" + path.toStdString() + "'";
}

std::string Outcome(const std::string& command)
{
    std::string output;
    const int status = RunCommand(command, output);
    return std::to_string(status) + ":" + output;
}

// What rptool prints on stdout, without Qt's notes on stderr.
std::string Stdout(const std::string& command)
{
    std::string output;
    // The inner redirection wins over the one RunCommand adds.
    RunCommand("{ " + command + " 2>/dev/null; }", output);
    return output;
}

int Status(const std::string& command)
{
    std::string output;
    return RunCommand(command, output);
}

// pdfinfo's lines with each run of blanks made one.
std::string PdfInfo(const QString& pdf)
{
    return QString::fromStdString(Stdout("pdfinfo -f 1 -l 9 " + Quote(pdf)))
        .replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "))
        .toStdString();
}

// A report of the engine's fixtures written to `to` with each `from` of its text made `into`
// (`count` of them, or the test fails).
void WriteChangedReport(const char* name, const QByteArray& from, const QByteArray& into, qsizetype count,
                        const QString& to)
{
    QFile report(kEngineData + QStringLiteral("reports/") + QString::fromLatin1(name));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << name;
    QByteArray text = report.readAll();
    ASSERT_EQ(text.count(from), count) << name;
    text.replace(from, into);
    QFile changed(to);
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly)) << to.toStdString();
    changed.write(text);
}

class PrintingTool : public testing::Test {
protected:
    PrintingTool() : noScheduler_(folder_.filePath(QStringLiteral("none"))) {}

    QString Prepared()
    {
        const QString out = folder_.filePath(QStringLiteral("l.zp3"));
        EXPECT_EQ(Status(kRptool + " prepare " + Quote(kEngineData + QStringLiteral("reports/list.zi3")) + " --csv Rows="
                         + Quote(kEngineData + QStringLiteral("reports/rows-99.csv")) + " --out " + Quote(out)),
                  0);
        return out;
    }

    QTemporaryDir folder_;
    CupsServerScope noScheduler_;
};

TEST_F(PrintingTool, WithoutASchedulerOnlyThePdfFilePrinterIsListedAsTheDefault)
{
    const std::string listed = Stdout(kRptool + " printers");
    EXPECT_EQ(listed, "0\t" + std::string("Файл PDF") + "\t*\t600\t67\n");
}

TEST_F(PrintingTool, CollatedCopiesOfChosenPages)
{
    const QString zp3 = Prepared();
    const QString pdf = folder_.filePath(QStringLiteral("c.pdf"));
    EXPECT_EQ(Stdout(kRptool + " print " + Quote(zp3) + " --pdf " + Quote(pdf) + " --copies 2 --collate --pages 1,3"),
              "sheets=4\n");
    EXPECT_NE(PdfInfo(pdf).find("Pages: 4"), std::string::npos) << PdfInfo(pdf);
}

TEST_F(PrintingTool, AnA3PageSplitOntoTwoLandscapeA4Sheets)
{
    const QString pdf = folder_.filePath(QStringLiteral("s.pdf"));
    EXPECT_EQ(Stdout(kRptool + " print " + Quote(kEngineData + QStringLiteral("zp3/a3.zp3")) + " --pdf " + Quote(pdf)
                     + " --mode split --sheet 9"),
              "sheets=2\n");
    const std::string info = PdfInfo(pdf);
    EXPECT_NE(info.find("Page 1 size: 842 x 595 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 2 size: 842 x 595 pts"), std::string::npos) << info;
}

TEST_F(PrintingTool, ReverseOddPagesJoinedAndScaled)
{
    const QString zp3 = Prepared();
    const QString pdf = folder_.filePath(QStringLiteral("o.pdf"));
    EXPECT_EQ(Stdout(kRptool + " print " + Quote(zp3) + " --pdf " + Quote(pdf) + " --odd --reverse"), "sheets=2\n");
    EXPECT_EQ(Stdout(kRptool + " print " + Quote(zp3) + " --pdf " + Quote(pdf) + " --mode join --sheet 8"),
              "sheets=2\n")
        << "three A4 pages, two on a landscape A3 sheet";
    EXPECT_EQ(Stdout(kRptool + " print " + Quote(zp3) + " --pdf " + Quote(pdf) + " --mode scale --sheet 11 --copies 3 "
                     "--no-collate --duplex simplex"),
              "sheets=9\n");
    EXPECT_NE(PdfInfo(pdf).find("Page 1 size: 420 x 595 pts"), std::string::npos) << PdfInfo(pdf);
}

// The page of a PDF file as poppler draws it, in grey at 20 dots per inch.
QByteArray PdfPagePicture(const QString& pdf, int page, const QString& folder)
{
    const QString stem = folder + QStringLiteral("/p%1").arg(page);
    const std::string n = std::to_string(page);
    Status("pdftoppm -r 20 -gray -singlefile -f " + n + " -l " + n + " " + Quote(pdf) + " " + Quote(stem));
    QFile picture(stem + QStringLiteral(".pgm"));
    return picture.open(QIODevice::ReadOnly) ? picture.readAll() : QByteArray();
}

TEST_F(PrintingTool, ReverseReachesTheToolAndPrintsTheLastPageFirst)
{
    // Qt takes "--reverse" for its own right-to-left switch when it is given the command line.
    const QString zp3 = Prepared();
    const QString forward = folder_.filePath(QStringLiteral("f.pdf"));
    const QString backward = folder_.filePath(QStringLiteral("b.pdf"));
    ASSERT_EQ(Stdout(kRptool + " print " + Quote(zp3) + " --pdf " + Quote(forward) + " --pages 1,2"), "sheets=2\n");
    ASSERT_EQ(Stdout(kRptool + " print " + Quote(zp3) + " --pdf " + Quote(backward) + " --pages 1,2 --reverse"),
              "sheets=2\n");
    QDir(folder_.path()).mkdir(QStringLiteral("f"));
    QDir(folder_.path()).mkdir(QStringLiteral("b"));
    const QByteArray second = PdfPagePicture(forward, 2, folder_.filePath(QStringLiteral("f")));
    const QByteArray first = PdfPagePicture(forward, 1, folder_.filePath(QStringLiteral("f")));
    ASSERT_FALSE(second.isEmpty());
    ASSERT_NE(first, second);
    EXPECT_EQ(PdfPagePicture(backward, 1, folder_.filePath(QStringLiteral("b"))), second);
    EXPECT_EQ(PdfPagePicture(backward, 2, folder_.filePath(QStringLiteral("b"))), first);
    // A command that knows no such option says so instead of Qt taking it.
    EXPECT_EQ(Status(kRptool + " preview " + Quote(zp3) + " --reverse --grab " +
                     Quote(folder_.filePath(QStringLiteral("x.png")))),
              2);
}

// The fonts pdffonts lists as (name, embedded): the fields after the name are the type
// (which may hold blanks), encoding, emb, sub, uni, object and generation numbers.
std::vector<std::pair<std::string, bool>> PdfFonts(const QString& pdf)
{
    std::vector<std::pair<std::string, bool>> fonts;
    const QStringList lines = QString::fromStdString(Stdout("pdffonts " + Quote(pdf))).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u' ', Qt::SkipEmptyParts);
        if (fields.size() >= 7)
            fonts.emplace_back(fields.front().toStdString(), fields[fields.size() - 5] == u"yes");
    }
    return fonts;
}

TEST_F(PrintingTool, PrintedTextStaysTextWithItsFontsEmbedded)
{
    const QString zp3 = Prepared();
    const struct {
        const char* name;
        std::string arguments;
        std::string sheets;
    } cases[] = {
        {"each page on its own paper", "", "sheets=3\n"},
        {"copies the printer makes", " --pages 1 --copies 2 --no-collate", "sheets=2\n"},
        {"split onto A5 sheets", " --pages 1 --mode split --sheet 11", "sheets=2\n"},
        {"scaled onto an A5 sheet", " --pages 1 --mode scale --sheet 11", "sheets=1\n"},
        {"joined on an A3 sheet", " --mode join --sheet 8", "sheets=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = folder_.filePath(QStringLiteral("text.pdf"));
        ASSERT_EQ(Stdout(kRptool + " print " + Quote(zp3) + " --pdf " + Quote(pdf) + c.arguments), c.sheets);
        const std::string text = Stdout("pdftotext " + Quote(pdf) + " -");
        for (const char* word : {"Список", "Номер", "Страница 1 из 3"})
            EXPECT_NE(text.find(word), std::string::npos) << word << " in:\n" << text;
        const auto fonts = PdfFonts(pdf);
        EXPECT_FALSE(fonts.empty());
        for (const auto& [font, embedded] : fonts)
            EXPECT_TRUE(embedded) << font;
    }
}

// What the user guide says of a printed PDF's fonts: Qt's PDF writer embeds a subset of the
// glyphs printed, tags the subset's descriptor, and names the font itself without the tag,
// so pdffonts lists it as no subset ("sub no"). Should Qt name it with the tag, the guide's
// sentence is to change with this test.
TEST_F(PrintingTool, PrintedFontsAreSubsetsNamedWithoutTheirTag)
{
    const QString pdf = folder_.filePath(QStringLiteral("fonts.pdf"));
    ASSERT_EQ(Stdout(kRptool + " print " + Quote(Prepared()) + " --pdf " + Quote(pdf) + " --pages 1"), "sheets=1\n");
    const QStringList rows = QString::fromStdString(Stdout("pdffonts " + Quote(pdf))).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty());
    for (const QString& row : rows) {
        const QStringList cells = row.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(cells.size(), 7) << row.toStdString();
        EXPECT_EQ(cells.mid(cells.size() - 5, 2), (QStringList{"yes", "no"})) << row.toStdString();
    }
    const QString qdf = folder_.filePath(QStringLiteral("fonts-qdf.pdf"));
    ASSERT_EQ(Status("qpdf --qdf --object-streams=disable " + Quote(pdf) + " " + Quote(qdf)), 0);
    const std::string expanded = Stdout("cat " + Quote(qdf));
    static const std::regex tagged("/FontName /[A-Z]{6}\\+");
    EXPECT_TRUE(std::regex_search(expanded, tagged)) << "the descriptor carries a subset tag";
    std::smatch file;
    ASSERT_TRUE(std::regex_search(expanded, file, std::regex("/FontFile2 ([0-9]+) 0 R")));
    const std::string bytes = Stdout("qpdf --show-object=" + file[1].str() + " --filtered-stream-data " + Quote(qdf));
    // A few dozen glyphs of Liberation Sans or DejaVu Sans: a small part of either file.
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_LT(bytes.size(), 100u * 1024) << "the whole face is some hundreds of kilobytes";
}

TEST_F(PrintingTool, FailuresAndUsage)
{
    const QString zp3 = Prepared();
    const struct {
        const char* name;
        std::string arguments;
        int status;
    } cases[] = {
        {"no file", "print", 2},
        {"unknown option", "print " + Quote(zp3) + " --colour", 2},
        {"copies out of range", "print " + Quote(zp3) + " --copies 0", 2},
        {"unknown mode", "print " + Quote(zp3) + " --mode fold", 2},
        {"printer and pdf", "print " + Quote(zp3) + " --printer X --pdf x.pdf", 2},
        {"unknown printer", "print " + Quote(zp3) + " --printer Nobody", 2},
        // A file that cannot be opened, as in every command.
        {"missing report", "print " + Quote(folder_.filePath(QStringLiteral("none.zp3"))) + " --pdf x.pdf", 1},
        {"unwritable folder", "print " + Quote(zp3) + " --pdf " + Quote(folder_.filePath(QStringLiteral("no/x.pdf"))), 2},
        {"bad page list", "print " + Quote(zp3) + " --pdf " + Quote(folder_.filePath(QStringLiteral("x.pdf")))
                              + " --pages 1,x", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Status(kRptool + " " + c.arguments), c.status) << c.name << ": " << Outcome(kRptool + " " + c.arguments);
    EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("x.pdf"))));
}

// --- a real scheduler ----------------------------------------------------------------------------

// A raw queue "Capture" on the scheduler, whose back end keeps each job.
void AddCaptureQueue(const OwnCupsScheduler& scheduler)
{
    ASSERT_EQ(Status("lpadmin -p Capture -E -v " + Quote(QStringLiteral("capture:") + scheduler.Jobs()) + " -m raw"), 0)
        << Outcome("lpadmin -p Capture -E -v capture:/x -m raw") << scheduler.ErrorLog();
}

TEST(RealCups, AReportPrintsOnARawQueueWithUncollatedCopies)
{
    QTemporaryDir folder;
    OwnCupsScheduler scheduler(folder.path());
    ASSERT_TRUE(scheduler.Started()) << scheduler.ErrorLog();
    const CupsServerScope server(scheduler.Socket());
    ASSERT_NO_FATAL_FAILURE(AddCaptureQueue(scheduler));

    const std::string listed = Stdout(kRptool + " printers");
    EXPECT_EQ(listed.substr(0, 10), "0\tCapture\t") << listed;
    EXPECT_NE(listed.find("1\tФайл PDF\t*\t600\t"), std::string::npos) << listed;

    const QString zp3 = folder.filePath(QStringLiteral("l.zp3"));
    ASSERT_EQ(Status(kRptool + " prepare " + Quote(kEngineData + QStringLiteral("reports/list.zi3")) + " --csv Rows="
                     + Quote(kEngineData + QStringLiteral("reports/rows-99.csv")) + " --out " + Quote(zp3)),
              0);
    EXPECT_EQ(Stdout(kRptool + " print " + Quote(zp3) + " --printer Capture --copies 2 --no-collate"), "sheets=6\n");

    const QString args = scheduler.Jobs() + QStringLiteral("/job-1.args");
    ASSERT_TRUE(WaitForFile(args)) << scheduler.ErrorLog();
    QFile argsFile(args);
    ASSERT_TRUE(argsFile.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(argsFile.readAll()).split(u'\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[2].toStdString(), "Ruro Duzedo Document") << "the job's title";
    EXPECT_EQ(lines[3].toStdString(), "2") << "the copies";
    EXPECT_TRUE(lines[4].contains(QStringLiteral("media=A4"))) << lines[4].toStdString();
    const std::string info = PdfInfo(scheduler.Jobs() + QStringLiteral("/job-1.data"));
    EXPECT_NE(info.find("Pages: 3"), std::string::npos) << info;
    EXPECT_NE(info.find("Page 1 size: 595 x 842 pts"), std::string::npos) << info;
}

// A report whose pages are set to a tray the queue does not have (the manual feed, on a queue of
// two trays) prints from the queue's default tray: rptool print sends the job without a tray,
// says so on stderr and exits 0; the pages left to the printer's choice print without a word.
// Qt's own notes stay out of the output: the copies are set before the job begins (Qt said
// "QPrinter::setCopyCount: Cannot be changed while printer is active" when they were set again).
TEST(RealCups, ATrayTheQueueLacksPrintsFromItsDefaultWithAWord)
{
    QTemporaryDir folder;
    OwnCupsScheduler scheduler(folder.path());
    ASSERT_TRUE(scheduler.Started()) << scheduler.ErrorLog();
    const CupsServerScope server(scheduler.Socket());
    ASSERT_EQ(Status("lpadmin -p Trays -E -v " + Quote(QStringLiteral("capture:") + scheduler.Jobs()) + " -P "
                     + Quote(scheduler.TraysPpd())),
              0)
        << scheduler.ErrorLog();
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)); };
    // The list report with its page set to the manual feed (bin 4) for the first and the other
    // pages, as a report made for another printer stores it.
    ASSERT_NO_FATAL_FAILURE(WriteChangedReport("list.zi3", "<TrpReportPage Name=\"Page1\"",
                                               "<TrpReportPage Name=\"Page1\" Bin=\"4\" BinOtherPages=\"4\"", 1,
                                               path("manual.zi3")));
    for (const char* report : {"list", "manual"}) {
        const QString zi3 = std::string(report) == "list" ? kEngineData + QStringLiteral("reports/list.zi3")
                                                          : path("manual.zi3");
        ASSERT_EQ(Status(kRptool + " prepare " + Quote(zi3) + " --csv Rows="
                         + Quote(kEngineData + QStringLiteral("reports/rows-99.csv")) + " --out "
                         + Quote(path(report) + QStringLiteral(".zp3"))),
                  0)
            << report;
    }
    const std::string word = "У принтера Trays нет лотка, выбранного в настройках страниц отчёта: эти страницы будут "
                             "напечатаны из лотка по умолчанию\n";
    const struct {
        const char* report;
        const char* options;
        const char* sheets;
        std::string said; // stderr
    } cases[] = {
        {"list", "", "sheets=3\n", ""},
        {"list", " --copies 2 --no-collate", "sheets=6\n", ""},
        {"list", " --copies 2 --collate", "sheets=6\n", ""},
        // Sheets of their own size and orientation, set sheet by sheet while the job runs.
        {"list", " --mode split --sheet 11", "sheets=9\n", ""},
        {"list", " --mode join --sheet 8 --copies 2", "sheets=4\n", ""},
        {"manual", "", "sheets=3\n", word},
        {"manual", " --copies 2 --no-collate", "sheets=6\n", word},
    };
    int jobs = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(std::string(item.report) + item.options);
        const std::string command =
            kRptool + " print " + Quote(path(item.report) + QStringLiteral(".zp3")) + " --printer Trays" + item.options;
        const std::string err = folder.filePath(QStringLiteral("err.txt")).toStdString();
        std::string out;
        EXPECT_EQ(RunCommand("{ " + command + " 2>'" + err + "'; }", out), 0) << out;
        EXPECT_EQ(out, item.sheets);
        QFile said(QString::fromStdString(err));
        ASSERT_TRUE(said.open(QIODevice::ReadOnly));
        // What the tool said, without the environment's notes on the user's folders.
        QStringList lines = QString::fromUtf8(said.readAll()).split(u'\n', Qt::SkipEmptyParts);
        lines.removeIf([](const QString& line) { return line.startsWith(u"QStandardPaths:"); });
        EXPECT_EQ((lines.join(u'\n') + (lines.isEmpty() ? QString() : QStringLiteral("\n"))).toStdString(), item.said);
        // One job each, which reaches the back end without a tray.
        const QString args = scheduler.Jobs() + QStringLiteral("/job-%1.args").arg(++jobs);
        ASSERT_TRUE(WaitForFile(args)) << scheduler.ErrorLog();
        QFile arguments(args);
        ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
        const QStringList job = QString::fromUtf8(arguments.readAll()).split(u'\n');
        ASSERT_GE(job.size(), 5);
        EXPECT_FALSE(job[4].contains(QStringLiteral("InputSlot"))) << job[4].toStdString();
    }
    EXPECT_EQ(jobs, 7);
}

// A list of bold memos in a family of one face whose bold is made up ("DejaVu Sans Light", its
// extra-light face emboldened as fontconfig asks) and the same list in DejaVu Sans, whose bold is a
// face of its own (bold-list.zi3), printed on the raw queue: the made-up bold reaches the printer
// in at most 1.3 times the bytes of the real face, its glyphs text in an embedded font, as the
// real face's are.
TEST(RealCups, AMadeUpBoldPrintsAtTheRealFacesCost)
{
    QTemporaryDir folder;
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)); };
    OwnCupsScheduler scheduler(folder.path());
    ASSERT_TRUE(scheduler.Started()) << scheduler.ErrorLog();
    const CupsServerScope server(scheduler.Socket());
    ASSERT_NO_FATAL_FAILURE(AddCaptureQueue(scheduler));
    ASSERT_NO_FATAL_FAILURE(WriteChangedReport("synthetic-bold-list.zi3", "Font.Name=\"Dax Solo Sans\"",
                                               "Font.Name=\"DejaVu Sans Light\"", 3, path("light.zi3")));
    ASSERT_EQ(Status("fc-match -f '%{embolden}' 'DejaVu Sans Light:bold' | grep -qi true"), 0)
        << "fontconfig makes up the family's bold";
    std::vector<qint64> bytes;
    int job = 0;
    for (const QString& zi3 : {kEngineData + QStringLiteral("reports/bold-list.zi3"), path("light.zi3")}) {
        SCOPED_TRACE(zi3.toStdString());
        const QString zp3 = path("list.zp3");
        ASSERT_EQ(Status(kRptool + " prepare " + Quote(zi3) + " --out " + Quote(zp3)), 0);
        EXPECT_EQ(Stdout(kRptool + " print " + Quote(zp3) + " --printer Capture"), "sheets=3\n");
        const QString data = scheduler.Jobs() + QStringLiteral("/job-%1.data").arg(++job);
        ASSERT_TRUE(WaitForFile(scheduler.Jobs() + QStringLiteral("/job-%1.args").arg(job))) << scheduler.ErrorLog();
        bytes.push_back(QFileInfo(data).size());
        const std::string fonts = Stdout("pdffonts " + Quote(data));
        EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
        const std::string text = Stdout("pdftotext " + Quote(data) + " -");
        EXPECT_NE(text.find("Счётчик тепла Hamburgefonstiv, канал 150"), std::string::npos) << text;
    }
    ASSERT_EQ(bytes.size(), 2u);
    ASSERT_GT(bytes[0], 0);
    EXPECT_LE(static_cast<double>(bytes[1]) / static_cast<double>(bytes[0]), 1.3) << bytes[1] << " bytes against " << bytes[0];
}

} // namespace
