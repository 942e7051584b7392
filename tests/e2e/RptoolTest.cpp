// The rptool program: its sub-commands, exit statuses and messages.

#include "Subprocess.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace {

using testsupport::RunCommand;

// The program path is joined unquoted at the head of every command line that RunCommand gives to a
// shell, and the ulimit and trap line below relies on that shell.
const std::string kRptool = DAXRPTOOL_PATH;
// The trailing slash lets a bare file name be appended directly, as in Quote(kXmlData + name).
const QString kXmlData = QStringLiteral(DAX_REPORT_MODEL_DATA "/xml/");

// A file that cannot be opened reads as the text "(missing)", so a failed comparison shows that
// word rather than an empty value.
QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// ASSERT_TRUE in a void helper returns only from this helper, so the calling test goes on after a
// failed open; WriteOnly truncates an existing file, and the file closes when it leaves scope.
void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Single quotes keep a temporary path with spaces as one shell word.
std::string Quote(const QString& path)
{
    return "'" + path.toStdString() + "'";
}

TEST(Rptool, XmlRoundTripKeepsTheWritersOwnForm)
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("out.xml"));
    // All three inputs are written to the same out.xml, and a successful round trip must print
    // nothing at all.
    for (const char* name : {"indented.xml", "flat.xml", "written-flat.xml"}) {
        std::string output;
        EXPECT_EQ(RunCommand(kRptool + " xml-roundtrip " + Quote(kXmlData + name) + " " + Quote(out), output), 0) << output;
        EXPECT_EQ(output, "");
        // The value element of the written file is not read, so only the other two come back whole.
        if (std::string(name) != "written-flat.xml") {
            EXPECT_EQ(ReadFile(out), ReadFile(kXmlData + name)) << name;
        }
    }
}

// Indentation depends on the header's line end: with "\n" after the header, the indented body
// comes back flat as header + "<a><b/></a>" with no line break; with "\r\n" and a flat body, it
// comes back indented by two spaces per level with CRLF after every line, the last included.
TEST(Rptool, XmlRoundTripIndentsOnlyAfterACrLfHeaderLine)
{
    QTemporaryDir folder;
    const QString in = folder.filePath(QStringLiteral("in.xml"));
    const QString out = folder.filePath(QStringLiteral("out.xml"));
    const QByteArray header = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)";
    std::string output;
    WriteFile(in, header + "\n<a>\n  <b/>\n</a>\n");
    ASSERT_EQ(RunCommand(kRptool + " xml-roundtrip " + Quote(in) + " " + Quote(out), output), 0) << output;
    EXPECT_EQ(ReadFile(out), header + "<a><b/></a>");
    WriteFile(in, header + "\r\n<a><b/></a>");
    ASSERT_EQ(RunCommand(kRptool + " xml-roundtrip " + Quote(in) + " " + Quote(out), output), 0) << output;
    EXPECT_EQ(ReadFile(out), header + "\r\n<a>\r\n  <b/>\r\n</a>\r\n");
}

TEST(Rptool, BadFileGivesItsMessageAndWritesNothing)
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("out.xml"));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"deep", R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)" + QByteArray("<a>").repeated(100000)},
        {"no header", "<a/>"},
        {"mismatched end tag", R"(<?xml version="1.0"?><a></b>)"},
        {"end inside a tag", R"(<?xml version="1.0"?><a x="1)"},
    };
    // Every case reuses bad.xml, so the last one, an attribute cut off inside a tag, is still on
    // disk for the check after the loop.
    for (const auto& c : cases) {
        const QString in = folder.filePath(QStringLiteral("bad.xml"));
        WriteFile(in, c.bytes);
        std::string output;
        // A malformed file exits with 2, the same status as a refused write, and prints one fixed
        // line naming the input.
        EXPECT_EQ(RunCommand(kRptool + " xml-roundtrip " + Quote(in) + " " + Quote(out), output), 2) << c.name;
        EXPECT_EQ(output, "rptool xml-roundtrip: " + in.toStdString() + ": Invalid file format\n") << c.name;
        EXPECT_FALSE(QFile::exists(out)) << c.name;
    }
    // An existing output file stays as it was.
    WriteFile(out, "previous");
    std::string output;
    // Here out.xml already exists, and a failed read must leave its "previous" bytes untouched.
    EXPECT_EQ(RunCommand(kRptool + " xml-roundtrip " + Quote(folder.filePath(QStringLiteral("bad.xml"))) + " " + Quote(out), output), 2);
    EXPECT_EQ(ReadFile(out), QByteArray("previous"));
}

// A save the file system refuses part way (here a limit on a file's size, as a full disk does)
// names the file and the system's reason on every save road, and leaves the old file as it was.
TEST(Rptool, ASaveTheDiskRefusesNamesTheFileAndKeepsTheOldOne)
{
    QTemporaryDir folder;
    const QString reports = QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/");
    const QString prepared = folder.filePath(QStringLiteral("pages.zp3"));
    std::string output;
    // The prepared pages must be larger than the 8 KiB limit below, or the zp3-roundtrip road
    // would save without hitting it.
    ASSERT_EQ(RunCommand(kRptool + " prepare " + Quote(QStringLiteral(DAX_REPORT_ENGINE_DATA "/reports/bold-list.zi3")) +
                             " --out " + Quote(prepared),
                         output),
              0)
        << output;
    ASSERT_GT(QFileInfo(prepared).size(), 8 * 1024);
    const QString old = folder.filePath(QStringLiteral("old"));
    const struct {
        const char* road;
        std::string command;   // ends with the file written
        std::string told;      // what the command's failures begin with
    } roads[] = {
        {"report-roundtrip", " report-roundtrip " + Quote(reports + "views.zi3") + " ", "rptool report-roundtrip: "},
        {"the designer's save", " design " + Quote(reports + "views.zi3") + " --save ", "rptool design: "},
        {"zp3-roundtrip", " zp3-roundtrip " + Quote(prepared) + " ", "rptool zp3-roundtrip: "},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        // Each road starts from the same 15-byte old file, so the check after the run sees only
        // this road's failed save.
        WriteFile(old, "the file before");
        // 8 KiB a file at most; the signal a write past it raises is ignored, so the write fails.
        const int status = RunCommand("ulimit -f 8; trap '' XFSZ; exec " + kRptool + road.command + Quote(old), output);
        EXPECT_EQ(status, 2);
        // The file; and the settings the window writes as it closes, once, where they are past
        // the limit too.
        const QStringList lines = QString::fromStdString(output).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0].toStdString(), road.told + "Файл «" + old.toStdString() + "» не записан: Файл слишком велик");
        EXPECT_LE(lines.size(), 2) << output;
        if (lines.size() == 2) {
            EXPECT_TRUE(lines[1].endsWith(QStringLiteral("/registry.json» не записан: Файл слишком велик"))) << output;
        }
        EXPECT_EQ(ReadFile(old), QByteArray("the file before"));
        // Only pages.zp3 and old may remain in the folder, so a save that fails part way leaves no
        // partial or temporary file next to them.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2) << "nothing left beside the old file";
    }
}

TEST(Rptool, UsageErrorsAndRefusedWritesExitWithTwoUnreadFilesWithOne)
{
    QTemporaryDir folder;
    std::string output;
    // Running with no arguments counts as a usage error and prints the synopsis, which lists
    // xml-roundtrip.
    EXPECT_EQ(RunCommand(kRptool, output), 2);
    EXPECT_NE(output.find("xml-roundtrip IN OUT"), std::string::npos) << output;
    EXPECT_EQ(RunCommand(kRptool + " frobnicate a b", output), 2);
    EXPECT_EQ(RunCommand(kRptool + " xml-roundtrip only-one", output), 2);
    EXPECT_NE(output.find("usage: rptool"), std::string::npos) << output;

    const QString missing = folder.filePath(QStringLiteral("missing.xml"));
    // An input that cannot be opened is the one case here that exits with 1; the message quotes
    // Qt's own reason.
    EXPECT_EQ(RunCommand(kRptool + " xml-roundtrip " + Quote(missing) + " " + Quote(folder.filePath("o.xml")), output), 1);
    EXPECT_EQ(output, "rptool xml-roundtrip: Cannot open file \"" + missing.toStdString() + "\". No such file or directory\n");

    // A missing output folder is a refused write, so it exits with 2 and the reason comes in
    // Russian, unlike the unread input above.
    EXPECT_EQ(RunCommand(kRptool + " xml-roundtrip " + Quote(kXmlData + "flat.xml") + " /nonexistent/folder/o.xml", output), 2);
    EXPECT_EQ(output, "rptool xml-roundtrip: Файл «/nonexistent/folder/o.xml» не записан: Нет такой папки\n");
}

// Arguments a sub-command refuses are told with that command's synopsis, never by the exit
// status alone.
TEST(Rptool, RefusedArgumentsShowTheCommandsSynopsis)
{
    // The path is already in single quotes for the shell, as Quote would give.
    const std::string views = "'" DAX_REPORT_MODEL_DATA "/reports/views.zi3'";
    const struct {
        std::string arguments;
        const char* told;
    } cases[] = {
        {"props", "usage: rptool props FILE OBJECT[,OBJECT...] "},
        {"props r.zi3 Memo1 --units km", "usage: rptool props "},
        {"props r.zi3 Memo1 --locale de_DE", "usage: rptool props "},
        {"props " + views + " AlignMemo2 --set Width", "usage: rptool props "},
        {"report-roundtrip only-one", "usage: rptool report-roundtrip IN OUT [--password P]\n"},
        {"report-roundtrip a.zi3 b.zi3 --frob", "usage: rptool report-roundtrip "},
        {"syntax --lang PascalScript", "usage: rptool syntax --lang L FILE [--grab PNG]\n"},
        {"syntax r.pas", "usage: rptool syntax "},
        {"design", "usage: rptool design FILE|--new "},
        {"design r.zi3 --scale 99", "usage: rptool design "},
        {"design r.zi3 --units km", "usage: rptool design "},
        {"frobnicate a b", "rptool: unknown command \"frobnicate\"\nusage: rptool xml-roundtrip IN OUT\n"},
    };
    for (const auto& c : cases) {
        std::string output;
        // The variable set in front of the command applies to that run alone, so no display is
        // needed; told is found anywhere in the output, and the entries ending in a space check
        // only the start of the synopsis.
        EXPECT_EQ(RunCommand("QT_QPA_PLATFORM=offscreen " + kRptool + " " + c.arguments, output), 2) << c.arguments;
        EXPECT_NE(output.find(c.told), std::string::npos) << c.arguments << "\n" << output;
    }
}

TEST(Rptool, ResGetPrintsTheInterfaceText)
{
    struct Case {
        const char* name;
        const char* printed;
    };
    const Case cases[] = {
        {"mbError", "Ошибка\n"},
        {"2", "Отмена\n"},
        {"prDupl", "Повторяющееся имя\n"},
        {"'!Nope'", "Nope\n"},
        {"clDSNotExist", "Набор данных \"%s\" не найден\n"},
    };
    for (const Case& c : cases) {
        std::string output;
        // The shell strips the quotes, so rptool receives !Nope and prints Nope; a number such as
        // 2 is accepted as a name; %s is printed unchanged, with no formatting.
        EXPECT_EQ(RunCommand(kRptool + " res-get " + c.name, output), 0) << c.name;
        EXPECT_EQ(output, c.printed);
    }
    std::string output;
    // res-get with no name is a usage error and exits with 2.
    EXPECT_EQ(RunCommand(kRptool + " res-get", output), 2);
}

} // namespace
