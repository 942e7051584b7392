/*
 * Tests the designer's scroll box, which must hand keys to its widget, and the rptool command-line
 * program run through Rptool, which gives back its exit code, stdout and stderr. The tree and
 * props commands print a report's objects and properties from the views.zi3 fixture. Props with
 * --set and --save changes and saves them, refusing bad input with exit 2 and writing nothing.
 * Design replays keys and drags on the workspace, grabs the window as a picture, and writes the
 * designer's settings under the folder passed to Rptool. Each check reads back what the program
 * printed or saved.
 */
#include "report/model/rpClass.h"
#include "report/designer/rpDesgnCtrls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "RptoolRun.h"

#include <gtest/gtest.h>

namespace {

// Records the keys that reach it.
class KeySink : public QWidget {
public:
    // Keeps every key in the order it arrives and does not pass it on.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
    std::vector<int> keys;
};

// The keys go to the box, not to the sink. The test passes only if the box forwards Tab, the
// arrows and Delete in order, instead of using them itself for scrolling or focus.
TEST(ScrollBox, TabAndArrowsReachTheWorkspace)
{
    TrpScrollBox box;
    auto* sink = new KeySink;
    sink->resize(500, 500);
    box.setWidget(sink);
    box.show();
    for (int key : {Qt::Key_Tab, Qt::Key_Left, Qt::Key_Down, Qt::Key_Delete}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&box, &press);
    }
    EXPECT_EQ(sink->keys, (std::vector<int>{Qt::Key_Tab, Qt::Key_Left, Qt::Key_Down, Qt::Key_Delete}));
}

// An absolute path, so the tool finds the fixture whatever its working directory.
QString Views()
{
    return QFileInfo(QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/views.zi3")).absoluteFilePath();
}

TEST(RptoolDesigner, TreeAndPropsAsTheCommandLineShowsThem)
{
    // Each line holds a name, a class and four numbers with two decimals, indented two spaces per
    // level. The report has none, ReportTitle1 four spaces and its TitleMemo six.
    const ToolRun tree = Rptool({QStringLiteral("tree"), Views()});
    ASSERT_EQ(tree.exitCode, 0) << tree.err.toStdString();
    const QStringList lines = tree.out.split(u'\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Report TrpReport"));
    EXPECT_EQ(lines[3], QStringLiteral("    ReportTitle1 TrpReportTitle 0.00 20.00 718.00 44.00"));
    EXPECT_EQ(lines[4], QStringLiteral("      TitleMemo TrpMemoView 0.00 0.00 718.00 36.00"));

    const ToolRun one = Rptool({QStringLiteral("props"), Views(), QStringLiteral("AlignMemo2")});
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    // Rows are tab-separated: a leading number, the property, its value and a letter code. Charset
    // and Name come with a leading 1.
    EXPECT_TRUE(one.out.contains(QStringLiteral("\n1\tCharset\tDEFAULT_CHARSET\tvsm\n")));
    EXPECT_TRUE(one.out.contains(QStringLiteral("\n1\tName\tArial\tvsm\n")));
    // With two memos selected, no Name row with a leading 0 may appear.
    const ToolRun two = Rptool({QStringLiteral("props"), Views(), QStringLiteral("AlignMemo1,AlignMemo2")});
    EXPECT_FALSE(two.out.contains(QStringLiteral("\n0\tName\t")));
}

TEST(RptoolDesigner, SetSaveAndGrab)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("p.zi3"));
    const QString picture = dir.filePath(QStringLiteral("i.png"));
    const ToolRun set = Rptool({QStringLiteral("props"), Views(), QStringLiteral("AlignMemo2"), QStringLiteral("--set"),
                            QStringLiteral("GapX=2,5"), QStringLiteral("--save"), saved, QStringLiteral("--grab"),
                            picture});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    const ToolRun again = Rptool({QStringLiteral("props"), saved, QStringLiteral("AlignMemo2")});
    EXPECT_TRUE(again.out.contains(QStringLiteral("\n0\tGapX\t2.5\tm\n")));
    const QImage image(picture);
    EXPECT_EQ(image.size(), QSize(198, 474));
    const ToolRun russian = Rptool({QStringLiteral("props"), saved, QStringLiteral("AlignMemo2"), QStringLiteral("--locale"),
                                QStringLiteral("ru_RU")});
    EXPECT_TRUE(russian.out.contains(QStringLiteral("\n0\tGapX\t2,5\tm\n")));

    // A value that is not a number ends the run with 2. The --save file is never created, so the
    // refusal comes before any write.
    const QString refused = dir.filePath(QStringLiteral("q.zi3"));
    const ToolRun bad = Rptool({QStringLiteral("props"), Views(), QStringLiteral("AlignMemo2"), QStringLiteral("--set"),
                            QStringLiteral("GapX=abc"), QStringLiteral("--save"), refused});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Поле 'GapX': 'abc' не является числом"))) << bad.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(refused));
    // An enumeration value that does not exist is refused with the same exit code.
    const ToolRun letter = Rptool({QStringLiteral("props"), Views(), QStringLiteral("AlignMemo2"), QStringLiteral("--set"),
                               QStringLiteral("HAlign=haNowhere")});
    EXPECT_EQ(letter.exitCode, 2);
    EXPECT_TRUE(letter.err.contains(QStringLiteral("Неверное значение свойства")));
}

// A --set the inspector could not make is refused and nothing is saved; a set is set member by
// member through its sub-rows, as in the inspector.
TEST(RptoolDesigner, SetRefusesWhatTheInspectorCannotType)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("p.zi3"));
    // Each case sets a valid GapX=3 first. The missing saved file therefore shows that one refused
    // assignment stops the whole save, not just itself.
    const struct {
        const char* assignment;
        const char* told;
    } refused[] = {
        {"Frame.Typ=[ftLeft,ftTop]",
         "Property Frame.Typ is read-only; set its members one by one, e.g. Frame.Typ.ftLeft=True\n"},
        {"Frame=(TrpFrame)", "Property Frame is read-only; set its sub-rows instead, e.g. Frame.BottomLine\n"},
        {"Memo=text", "Property Memo is read-only\n"},
        {"Frame.Typ.ftNowhere=True", "No property Frame.Typ.ftNowhere\n"},
        {"Frame.Typ.ftLeft=Maybe", "Неверное значение свойства\n"},
    };
    for (const auto& c : refused) {
        const ToolRun run = Rptool({QStringLiteral("props"), Views(), QStringLiteral("AlignMemo2"), QStringLiteral("--set"),
                                    QStringLiteral("GapX=3"), QStringLiteral("--set"), QString::fromUtf8(c.assignment),
                                    QStringLiteral("--save"), saved});
        EXPECT_EQ(run.exitCode, 2) << c.assignment;
        // The refusal is the last thing on stderr, hence endsWith.
        EXPECT_TRUE(run.err.endsWith(QString::fromUtf8(c.told))) << c.assignment << "\n" << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(saved)) << c.assignment;
    }

    const ToolRun members = Rptool({QStringLiteral("props"), Views(), QStringLiteral("AlignMemo2"), QStringLiteral("--set"),
                                    QStringLiteral("Frame.Typ.ftLeft=False"), QStringLiteral("--set"),
                                    QStringLiteral("Frame.Typ.ftBottom=False"), QStringLiteral("--save"), saved});
    ASSERT_EQ(members.exitCode, 0) << members.err.toStdString();
    const ToolRun again = Rptool({QStringLiteral("props"), saved, QStringLiteral("AlignMemo2")});
    EXPECT_TRUE(again.out.contains(QStringLiteral("\n1\tTyp\t[ftRight,ftTop]\tmpr\n"))) << again.out.toStdString();
}

// The designer writes its settings as it closes: where the system refuses that write (the
// settings' folder under a file), rptool design says so on stderr and ends as a refused write,
// exit 2, under either locale; with the settings written it ends 0.
TEST(RptoolDesigner, ARefusedWriteOfTheSettingsEndsTheRunAsRefused)
{
    QTemporaryDir dir;
    // An ordinary file named blocker, so a settings folder at blocker/settings cannot be created
    // under it.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString refused = dir.filePath(QStringLiteral("blocker/settings"));
    const QString written = dir.filePath(QStringLiteral("settings"));
    const QString said = QStringLiteral("Файл «") + refused
                         + QStringLiteral("/registry.json» не записан: Путь к файлу проходит через то, что не является папкой\n");
    const struct {
        const char* locale;
        QString home;
        int exitCode;
    } kCases[] = {{"C", refused, 2}, {"ru_RU.UTF-8", refused, 2}, {"C", written, 0}, {"ru_RU.UTF-8", written, 0}};
    // qputenv changes this process's environment for every run in the loop, so the old LC_ALL is
    // put back, or removed, afterwards.
    const QByteArray before = qgetenv("LC_ALL");
    const bool wasSet = qEnvironmentVariableIsSet("LC_ALL");
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.home.toStdString());
        qputenv("LC_ALL", c.locale);
        // The second argument is the settings folder. registry.json must appear there exactly when
        // the run ends with 0.
        const ToolRun run = Rptool({QStringLiteral("design"), Views(), QStringLiteral("--state")}, c.home);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        // The same message is expected under C and under ru_RU.
        EXPECT_EQ(run.err.toStdString(), c.exitCode == 0 ? std::string() : said.toStdString());
        EXPECT_EQ(QFileInfo::exists(c.home + QStringLiteral("/registry.json")), c.exitCode == 0);
    }
    if (wasSet)
        qputenv("LC_ALL", before);
    else
        qunsetenv("LC_ALL");
}

} // namespace

namespace {

// Returns the first tree line holding the name with a space on each side, so "AlignMemo2" cannot
// match a longer name. It returns empty when none does, and a failing tool run is recorded without
// stopping the lookup.
QString TreeLine(const QString& file, const QString& name)
{
    const ToolRun tree = Rptool({QStringLiteral("tree"), file});
    EXPECT_EQ(tree.exitCode, 0) << tree.err.toStdString();
    for (const QString& line : tree.out.split(u'\n')) {
        if (line.contains(u' ' + name + u' '))
            return line;
    }
    return {};
}

TEST(RptoolDesign, KeysAndDragsAsTheWorkspaceTakesThem)
{
    QTemporaryDir dir;
    struct Case {
        QStringList actions;
        QString line;
    };
    // Each case starts again from views.zi3, so the two expected positions are not cumulative.
    const Case cases[] = {
        {{QStringLiteral("--select"), QStringLiteral("AlignMemo2"), QStringLiteral("--do"),
          QStringLiteral("key Ctrl+Shift+Right")},
         QStringLiteral("      AlignMemo2 TrpMemoView 125.78 0.00 118.00 58.00")},
        // 9 units snap to two 1 mm steps.
        {{QStringLiteral("--do"), QStringLiteral("drag 150,140 159,140")},
         QStringLiteral("      AlignMemo2 TrpMemoView 129.56 0.00 118.00 58.00")},
    };
    for (const Case& c : cases) {
        // The same output path is used in every case, and each run overwrites it.
        const QString out = dir.filePath(QStringLiteral("out.zi3"));
        const ToolRun run = Rptool(QStringList{QStringLiteral("design"), Views(), QStringLiteral("--page"),
                                               QStringLiteral("1")} +
                                   c.actions + QStringList{QStringLiteral("--save"), out});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(TreeLine(out, QStringLiteral("AlignMemo2")), c.line);
    }
}

TEST(RptoolDesign, GrabsTheWindowAndKeepsObjectsOutsideBands)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("w.png"));
    const QString deviceLike =
        QFileInfo(QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/device-like.zi3")).absoluteFilePath();
    // With --scale 1 the grab is the whole designer window, 1280 by 800.
    const ToolRun grab = Rptool({QStringLiteral("design"), deviceLike, QStringLiteral("--password"),
                                 QStringLiteral("secret"), QStringLiteral("--page"), QStringLiteral("1"),
                                 QStringLiteral("--scale"), QStringLiteral("1"), QStringLiteral("--grab"), picture});
    ASSERT_EQ(grab.exitCode, 0) << grab.err.toStdString();
    // The designer window at its default size (the sheet alone went with the bare workspace).
    EXPECT_EQ(QImage(picture).size(), QSize(1280, 800));

    // A memo dragged below every band stays on the page, and the file keeps it there.
    const QString out = dir.filePath(QStringLiteral("outside.zi3"));
    // AlignMemo2 is dragged down to y 1000. Its tree line keeps four spaces of indentation, the
    // level of ReportTitle1, so it is a child of the page and not of a band.
    const ToolRun outside = Rptool({QStringLiteral("design"), Views(), QStringLiteral("--do"),
                                    QStringLiteral("drag 150,140 150,1000"), QStringLiteral("--save"), out});
    ASSERT_EQ(outside.exitCode, 0) << outside.err.toStdString();
    const ToolRun tree = Rptool({QStringLiteral("tree"), out});
    ASSERT_EQ(tree.exitCode, 0) << tree.err.toStdString();
    EXPECT_TRUE(tree.out.contains(QStringLiteral("\n    AlignMemo2 TrpMemoView "))) << tree.out.toStdString();

    // An unknown --do action ends with 2 and stderr repeats the action. Page 7 of this report is
    // refused the same way.
    const ToolRun bad = Rptool({QStringLiteral("design"), Views(), QStringLiteral("--do"), QStringLiteral("wave 1,2")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("wave 1,2")));
    const ToolRun noPage = Rptool({QStringLiteral("design"), Views(), QStringLiteral("--page"), QStringLiteral("7")});
    EXPECT_EQ(noPage.exitCode, 2);
}

} // namespace
