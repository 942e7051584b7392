// rptool design runs the window's commands by name: copy and paste placed by a click, undo and
// redo of a deletion, and a command that is unknown or not available now.

#include "report/designer/DesignerRuntime.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Outcome of one rptool run: its exit code and all of its standard error read as UTF-8.
struct ToolRun {
    int exitCode;
    QString err;
};

// Runs "rptool design" on the views.zi3 sample at page 1, with the test's arguments appended after
// the page. DAXCONFIG_HOME points at home, so any settings the run writes land in a temporary
// folder. It waits up to two minutes; on a timeout the expectation fails, but the exit code and
// error text are still read.
ToolRun Design(const QStringList& arguments, const QString& home)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DAXCONFIG_HOME"), home);
    process.setProcessEnvironment(environment);
    // Both paths come from build definitions and are made absolute, so they do not depend on the
    // test's working directory.
    const QString views = QFileInfo(QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/views.zi3")).absoluteFilePath();
    process.start(QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath(),
                  QStringList{QStringLiteral("design"), views, QStringLiteral("--page"), QStringLiteral("1")} +
                      arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

// Loads a saved report and lists each memo as its parent's name, a slash and its own name. The
// counts in the tests rest on the sample's 20 memos, which an unchanged save keeps.
QStringList MemoNames(const QString& fileName)
{
    DesignerRuntime::init();
    TrpReport report;
    report.LoadFromFile(fileName);
    QStringList names;
    for (TrpComponent* object : report.AllObjects())
        if (dynamic_cast<TrpMemoView*>(object) != nullptr)
            names << object->Parent()->Name() + u'/' + object->Name();
    return names;
}

TEST(RptoolDesignCommands, CopyPasteThenAClickPlacesTheCopyUnderAFreeName)
{
    QTemporaryDir home;
    const QString saved = home.filePath(QStringLiteral("c.zi3"));
    // Copies the selected AlignMemo2, pastes it, and places it with a click at 400,150, so 20
    // memos become 21. The new entry Header1/Memo1 shows the copy landed in Header1 under the name
    // Memo1.
    const ToolRun run = Design({QStringLiteral("--select"), QStringLiteral("AlignMemo2"), QStringLiteral("--do"),
                                QStringLiteral("cmd CopyCmd"), QStringLiteral("--do"), QStringLiteral("cmd PasteCmd"),
                                QStringLiteral("--do"), QStringLiteral("click 400,150"), QStringLiteral("--save"),
                                saved},
                               home.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList memos = MemoNames(saved);
    EXPECT_EQ(memos.size(), 21);
    EXPECT_TRUE(memos.contains(QStringLiteral("Header1/Memo1"))) << memos.join(u' ').toStdString();
}

TEST(RptoolDesignCommands, UndoAndRedoOfADeletion)
{
    QTemporaryDir home;
    const struct {
        QStringList commands;
        int memos;
    } cases[] = {{{}, 19},
                 {{QStringLiteral("cmd UndoCmd")}, 20},
                 {{QStringLiteral("cmd UndoCmd"), QStringLiteral("cmd RedoCmd")}, 19}};
    for (const auto& row : cases) {
        // Every row writes the same file, and each run loads the sample afresh, so the rows do not
        // affect one another.
        const QString saved = home.filePath(QStringLiteral("u.zi3"));
        QStringList arguments{QStringLiteral("--select"), QStringLiteral("AlignMemo2"), QStringLiteral("--do"),
                              QStringLiteral("key Delete")};
        for (const QString& command : row.commands)
            arguments << QStringLiteral("--do") << command;
        arguments << QStringLiteral("--save") << saved;
        const ToolRun run = Design(arguments, home.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(MemoNames(saved).size(), row.memos) << row.commands.join(u',').toStdString();
    }
}

TEST(RptoolDesignCommands, UnknownOrUnavailableCommandsAreInvalidActions)
{
    QTemporaryDir home;
    // An unknown name, a redo with nothing done to redo, and "cmd" with no name all end the run
    // with code 2. The message quotes the whole action after "Invalid action: ".
    for (const char* command : {"cmd NoSuchCmd", "cmd RedoCmd", "cmd"}) {
        const ToolRun run = Design({QStringLiteral("--do"), QString::fromLatin1(command)}, home.path());
        EXPECT_EQ(run.exitCode, 2) << command;
        EXPECT_TRUE(run.err.contains(QStringLiteral("Invalid action: ") + QString::fromLatin1(command)))
            << run.err.toStdString();
    }
}

TEST(RptoolDesignCommands, CommandsThatOpenDialogsDoNotWaitForAPerson)
{
    QTemporaryDir home;
    const QString saved = home.filePath(QStringLiteral("d.zi3"));
    // Commands that open a dialog must not hold a scripted run: each one finishes with code 0, and
    // the saved report still holds the sample's 20 memos.
    for (const char* command : {"cmd FindCmd", "cmd OpenCmd", "cmd VariablesCmd", "cmd PreviewCmd"}) {
        const ToolRun run = Design({QStringLiteral("--do"), QString::fromLatin1(command), QStringLiteral("--save"), saved},
                                   home.path());
        EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err.toStdString();
        EXPECT_EQ(MemoNames(saved).size(), 20) << command;
    }
}

} // namespace


namespace {

// rptool hard-linked into a folder of the test's own (on the build's file system, where the test
// runs), so that the folder beside the program, where help is looked for, is the test's.
struct LinkedRptool {
    // The folder is created under the current directory, on the same file system as the build,
    // because a hard link cannot cross file systems. linked stays false if the folder could not be
    // made or ::link did not return 0.
    LinkedRptool() : folder(QDir::current().filePath(QStringLiteral("help-install-XXXXXX")))
    {
        program = folder.filePath(QStringLiteral("rptool"));
        linked = folder.isValid()
                 && ::link(QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toLocal8Bit().constData(),
                           program.toLocal8Bit().constData()) == 0;
    }
    // QTemporaryDir removes the folder, the link with it, when the struct goes out of scope.
    QTemporaryDir folder;
    QString program;
    bool linked = false;
};

} // namespace

// F1 and "? → Содержание..." of rptool's designer open the designer's page from the help folder
// beside the program, as the configurator's report windows do (a scripted run prints what it
// would open); a folder without the page says so, and without any help folder the error names
// the folders help is looked for in. Help did nothing in rptool design, and said nothing.
TEST(RptoolDesignCommands, HelpOpensTheDesignersPageFromTheHelpFolderBesideTheProgram)
{
    LinkedRptool rptool;
    ASSERT_TRUE(rptool.linked) << "cannot link rptool into " << rptool.folder.path().toStdString();
    // canonicalPath resolves links in the path, so the expected folders match the ones rptool
    // reports.
    const QString root = QDir(rptool.folder.path()).canonicalPath();
    const QString help = root + QStringLiteral("/help");
    const QString page = QUrl::fromLocalFile(help + QStringLiteral("/Designer.htm")).toString();
    const struct {
        const char* name;
        QStringList pages; // in the help folder; none: no folder
        const char* action;
        QString out;       // what is opened
        QString err;       // what is said
    } cases[] = {
        {"Содержание", {QStringLiteral("Designer.htm")}, "cmd HelpContentsCmd", QStringLiteral("open ") + page, QString()},
        {"F1", {QStringLiteral("Designer.htm")}, "key F1", QStringLiteral("open ") + page, QString()},
        {"the page missing", {QStringLiteral("introduction.htm")}, "cmd HelpContentsCmd", QString(),
         QStringLiteral("Раздел справки «Designer» не найден в папке справки")},
        {"no help folder", {}, "cmd HelpContentsCmd", QString(),
         QStringLiteral("Справка не найдена: её страницы ищутся в папке «%1» или «%2»")
             .arg(help, QDir::cleanPath(root + QStringLiteral("/../share/daxconfig/help")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no help folder. Pages are made as empty files, because only their
        // presence is looked for.
        QDir(help).removeRecursively();
        if (!c.pages.isEmpty()) {
            ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("help")));
            for (const QString& name : c.pages) {
                QFile file(help + u'/' + name);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
        }
        QTemporaryDir home;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DAXCONFIG_HOME"), home.path());
        process.setProcessEnvironment(environment);
        const QString views =
            QFileInfo(QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/views.zi3")).absoluteFilePath();
        process.start(rptool.program, {QStringLiteral("design"), views, QStringLiteral("--do"),
                                       QString::fromLatin1(c.action), QStringLiteral("--state")});
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
        // Keeps only the output lines that begin with "open " and joins them with "|". The failing
        // cases expect no such line, so the joined text is empty.
        const QStringList opened = out.split(u'\n').filter(QRegularExpression(QStringLiteral("^open ")));
        EXPECT_EQ(opened.join(u'|').toStdString(), c.out.toStdString()) << out.toStdString();
        if (c.err.isEmpty()) {
            // When nothing is expected on standard error, no help message may appear there,
            // whether its word starts with a capital or not.
            EXPECT_FALSE(err.contains(QStringLiteral("Справк")) || err.contains(QStringLiteral("справк")))
                << err.toStdString();
        } else {
            EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
        }
    }
}
