// rptool design opens the designer window: its size, the remembered scale, tab drags saved,
// and the workspace's keys as before.

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "RptoolRun.h"

#include <gtest/gtest.h>

#include <map>

namespace {

QString Report(const char* name)
{
    return QFileInfo(QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/") + QString::fromLatin1(name)).absoluteFilePath();
}

TEST(RptoolDesignWindow, GrabThenStateRemembersTheScale)
{
    QTemporaryDir home;
    const QString png = home.filePath(QStringLiteral("d.png"));
    const ToolRun grab = Rptool({QStringLiteral("design"), Report("device-like.zi3"), QStringLiteral("--password"),
                                 QStringLiteral("secret"), QStringLiteral("--page"), QStringLiteral("2"),
                                 QStringLiteral("--scale"), QStringLiteral("1.5"), QStringLiteral("--grab"), png},
                                home.path());
    ASSERT_EQ(grab.exitCode, 0) << grab.err.toStdString();
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(1280, 800));
    const ToolRun state = Rptool({QStringLiteral("design"), Report("device-like.zi3"), QStringLiteral("--password"),
                                  QStringLiteral("secret"), QStringLiteral("--state")},
                                 home.path());
    ASSERT_EQ(state.exitCode, 0) << state.err.toStdString();
    EXPECT_EQ(state.out, QStringLiteral("scale=1.50 units=cm page=Page1\n"));
    const ToolRun units = Rptool({QStringLiteral("design"), Report("views.zi3"), QStringLiteral("--units"),
                                  QStringLiteral("in"), QStringLiteral("--state"), QStringLiteral("--size"),
                                  QStringLiteral("800x600")},
                                 home.path());
    EXPECT_EQ(units.out, QStringLiteral("scale=1.50 units=in page=Page1\n"));
}

// Each tab of the window by its number: the script (no page), the data page, then the report
// pages as the file holds them (views.zi3: "Data", then "Page1"). One past the last is refused
// (the rows of the refused values).
TEST(RptoolDesignWindow, EachTabShowsItsPage)
{
    QTemporaryDir home;
    const struct {
        const char* tab;
        const char* page;
    } tabs[] = {{"0", ""}, {"1", "Data"}, {"2", "Page1"}};
    for (const auto& row : tabs) {
        const ToolRun state = Rptool({QStringLiteral("design"), Report("views.zi3"), QStringLiteral("--tab"),
                                      QString::fromLatin1(row.tab), QStringLiteral("--state")},
                                     home.path());
        ASSERT_EQ(state.exitCode, 0) << row.tab << ": " << state.err.toStdString();
        EXPECT_TRUE(state.out.endsWith(QStringLiteral(" page=") + QString::fromLatin1(row.page) + u'\n'))
            << row.tab << ": " << state.out.toStdString();
    }
}

TEST(RptoolDesignWindow, AWrongPasswordIsRefusedInTheWindowsWords)
{
    QTemporaryDir home;
    const ToolRun wrong = Rptool({QStringLiteral("design"), Report("device-like.zi3"), QStringLiteral("--password"),
                                  QStringLiteral("wrong"), QStringLiteral("--state")},
                                 home.path());
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.out.isEmpty()) << wrong.out.toStdString();
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Неверный пароль\n"))) << wrong.err.toStdString();
}

TEST(RptoolDesignWindow, TabDragIsSavedAndKeysStillMoveObjects)
{
    QTemporaryDir home;
    const QString views = Report("views.zi3");
    const QString moved = home.filePath(QStringLiteral("a.zi3"));
    const ToolRun keys = Rptool({QStringLiteral("design"), views, QStringLiteral("--select"), QStringLiteral("AlignMemo2"),
                                 QStringLiteral("--do"), QStringLiteral("key Ctrl+Shift+Right"), QStringLiteral("--save"),
                                 moved},
                                home.path());
    ASSERT_EQ(keys.exitCode, 0) << keys.err.toStdString();
    const ToolRun tree = Rptool({QStringLiteral("tree"), moved}, home.path());
    EXPECT_TRUE(tree.out.contains(QStringLiteral("      AlignMemo2 TrpMemoView 125.78 0.00 118.00 58.00\n")))
        << tree.out.toStdString();

    // The tab of Page2 dropped onto that of Page1: the pages change places in the file.
    QFile source(Report("device-like.zi3"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(source.readAll());
    text.remove(QRegularExpression(QStringLiteral(" ReportOptions.Password=\"[^\"]*\"")));
    const QString open = home.filePath(QStringLiteral("open.zi3"));
    QFile copy(open);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(text.toUtf8());
    copy.close();
    const QString swapped = home.filePath(QStringLiteral("t.zi3"));
    const ToolRun drag = Rptool({QStringLiteral("design"), open, QStringLiteral("--do"), QStringLiteral("tabdrag 3 2"),
                                 QStringLiteral("--save"), swapped},
                                home.path());
    ASSERT_EQ(drag.exitCode, 0) << drag.err.toStdString();
    QStringList pages;
    for (const QString& line : Rptool({QStringLiteral("tree"), swapped}, home.path()).out.split(u'\n')) {
        if (line.startsWith(QLatin1String("  Page")))
            pages << line;
    }
    EXPECT_EQ(pages, (QStringList{QStringLiteral("  Page2 TrpReportPage"), QStringLiteral("  Page1 TrpReportPage")}));

    const ToolRun bad = Rptool({QStringLiteral("design"), views, QStringLiteral("--do"), QStringLiteral("tabdrag x")},
                               home.path());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Invalid action: tabdrag x")));
}

TEST(RptoolDesignWindow, DialogEditsTheSelectionOnlyOnOk)
{
    QTemporaryDir home;
    const QString views = Report("views.zi3");
    const QString edited = home.filePath(QStringLiteral("m.zi3"));
    const QString png = home.filePath(QStringLiteral("dialog.png"));
    const ToolRun ok = Rptool({QStringLiteral("design"), views, QStringLiteral("--select"), QStringLiteral("AlignMemo2"),
                               QStringLiteral("--dialog"), QStringLiteral("TrpMemoEditorForm"),
                               QStringLiteral("--in-dialog"), QStringLiteral("set Memo=Новый текст"),
                               QStringLiteral("--answer"), QStringLiteral("ok"), QStringLiteral("--grab"), png,
                               QStringLiteral("--save"), edited},
                              home.path());
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    QFile saved(edited);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(saved.readAll()).contains(QStringLiteral("Новый текст")));
    // The grab shows the dialog, not the whole window.
    const QImage image(png);
    EXPECT_FALSE(image.isNull());
    EXPECT_NE(image.size(), QSize(1280, 800));

    const QString cancelled = home.filePath(QStringLiteral("c.zi3"));
    const ToolRun cancel = Rptool({QStringLiteral("design"), views, QStringLiteral("--select"),
                                   QStringLiteral("AlignMemo2"), QStringLiteral("--dialog"),
                                   QStringLiteral("TrpMemoEditorForm"), QStringLiteral("--in-dialog"),
                                   QStringLiteral("set Memo=Новый текст"), QStringLiteral("--save"), cancelled},
                                  home.path());
    ASSERT_EQ(cancel.exitCode, 0) << cancel.err.toStdString();
    QFile kept(cancelled);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(kept.readAll()).contains(QStringLiteral("Новый текст")));

    const struct {
        QStringList arguments;
        int exitCode;
        const char* message;
    } errors[] = {
        // A class there is none of is refused with the command line, before the window opens.
        {{"--dialog", "TrpNoSuchForm", "--select", "AlignMemo2"}, 2, "or TrpFontDialog, got \"TrpNoSuchForm\""},
        {{"--dialog", "TrpMemoEditorForm", "--select", "AlignMemo2", "--in-dialog", "click Nothing"}, 2,
         "No control named Nothing"},
        {{"--answer", "ok"}, 2, "--in-dialog and --answer need --dialog"},
        {{"--dialog", "TrpMemoEditorForm", "--answer", "maybe"}, 2, "--answer: expected ok or cancel, got \"maybe\""},
        {{"--dialog"}, 2, "--dialog needs a value"},
    };
    for (const auto& error : errors) {
        const ToolRun run = Rptool(QStringList{QStringLiteral("design"), views} + error.arguments, home.path());
        EXPECT_EQ(run.exitCode, error.exitCode) << error.message;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(error.message))) << run.err.toStdString();
    }
}

// A copy of views.zi3 in `folder` whose AlignMemo2 is marked not to be modified.
QString MarkedViews(const QTemporaryDir& folder)
{
    QFile views(Report("views.zi3"));
    EXPECT_TRUE(views.open(QIODevice::ReadOnly));
    QByteArray text = views.readAll();
    const QByteArray second("Name=\"AlignMemo2\"");
    EXPECT_EQ(text.count(second), 1);
    text.replace(second, second + " Restrictions=\"1\"");
    const QString marked = folder.filePath(QStringLiteral("marked.zi3"));
    QFile copy(marked);
    EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(text);
    return marked;
}

// Each object's attributes as a saved report file holds them, read by Qt's XML reader.
std::map<QString, QString> ObjectsIn(const QString& file)
{
    QFile saved(file);
    EXPECT_TRUE(saved.open(QIODevice::ReadOnly)) << file.toStdString();
    QXmlStreamReader xml(&saved);
    std::map<QString, QString> objects;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        QString attributes;
        for (const QXmlStreamAttribute& attribute : xml.attributes())
            attributes += attribute.qualifiedName().toString() + u'=' + attribute.value().toString() + u'\n';
        objects[xml.attributes().value(QStringLiteral("Name")).toString()] = attributes;
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return objects;
}

// Each editor dialog --dialog opens on the first selected object, changed there and ended with
// OK: a memo marked not to be modified keeps all it holds, as the window's roads to the same
// choices leave it (the inspector's Frame … and DisplayFormat …, the highlight button, the
// context menu's "Форматирование..."), and the same change on a memo that is not marked
// reaches it. The font dialog, which goes to every memo selected, has its own test below.
TEST(RptoolDesignWindow, EveryDialogOnTheSelectionPassesOverAMemoMarkedNotToBeModified)
{
    QTemporaryDir home;
    const QString marked = MarkedViews(home);
    const QString unchanged = home.filePath(QStringLiteral("unchanged.zi3"));
    ASSERT_EQ(Rptool({QStringLiteral("design"), marked, QStringLiteral("--save"), unchanged}, home.path()).exitCode, 0);
    const std::map<QString, QString> before = ObjectsIn(unchanged);
    const struct {
        const char* dialog;
        QStringList actions;
    } rows[] = {
        {"TrpFrameEditorForm", {"click FrameNoB"}},
        {"TrpFormatEditorForm", {"pick CategoryLB Число", "set FormatE=%2.4f"}},
        {"TrpHighlightEditorForm", {"set ConditionE=[A] > 0", "check BoldCB"}},
        // The memo editor (the window's Edit…, a double click, the inspector's Memo …): its
        // format and highlight tabs.
        {"TrpMemoEditorForm", {"pick PageControl1 FormatTS", "pick CategoryLB Число", "set FormatE=%2.4f"}},
        {"TrpMemoEditorForm", {"pick PageControl1 HighlightTS", "set ConditionE=[A] > 0", "check BoldCB"}},
    };
    for (const auto& row : rows) {
        for (const char* memo : {"AlignMemo2", "AlignMemo1"}) {
            SCOPED_TRACE(std::string(row.dialog) + " (" + row.actions.front().toStdString() + ") on " + memo);
            const QString edited = home.filePath(QStringLiteral("edited.zi3"));
            QFile::remove(edited);
            QStringList arguments{QStringLiteral("design"), marked, QStringLiteral("--select"),
                                  QString::fromLatin1(memo), QStringLiteral("--dialog"), QString::fromLatin1(row.dialog)};
            for (const QString& action : row.actions)
                arguments << QStringLiteral("--in-dialog") << action;
            const ToolRun run = Rptool(arguments + QStringList{QStringLiteral("--answer"), QStringLiteral("ok"),
                                                               QStringLiteral("--save"), edited},
                                       home.path());
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            const std::map<QString, QString> after = ObjectsIn(edited);
            const QString name = QString::fromLatin1(memo);
            if (name == u"AlignMemo2")
                EXPECT_EQ(after.at(name).toStdString(), before.at(name).toStdString()) << "the marked memo changed";
            else
                EXPECT_NE(after.at(name).toStdString(), before.at(name).toStdString()) << "the change reached no memo";
        }
    }
}

// The font dialog opened by --dialog on several memos: a family typed into its family field is
// taken on OK under the list's name when the list holds it (in another letter case too), and a
// memo marked not to be modified keeps its font. A family the list lacks is refused: the box's
// text on stderr, the dialog left open (so the run fails) and nothing saved. The saved file is
// read back by Qt's XML reader.
TEST(RptoolDesignWindow, TheFontDialogTakesATypedFamilyOnlyWhenTheListHoldsIt)
{
    QTemporaryDir home;
    const QString marked = MarkedViews(home);
    const auto fontNames = [](const QString& file) {
        QFile saved(file);
        EXPECT_TRUE(saved.open(QIODevice::ReadOnly)) << file.toStdString();
        QXmlStreamReader xml(&saved);
        std::map<QString, QString> names;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.attributes().hasAttribute(QStringLiteral("Font.Name")))
                names[xml.attributes().value(QStringLiteral("Name")).toString()] =
                    xml.attributes().value(QStringLiteral("Font.Name")).toString();
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        return names;
    };
    const struct {
        const char* typed;
        const char* taken; // null: refused
    } rows[] = {
        {"dejavu serif", "DejaVu Serif"},
        {"Nimbus Sans X", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const QString edited = home.filePath(QStringLiteral("edited.zi3"));
        QFile::remove(edited);
        const ToolRun run = Rptool({QStringLiteral("design"), marked, QStringLiteral("--select"),
                                    QStringLiteral("AlignMemo1,AlignMemo2,AlignMemo3"), QStringLiteral("--dialog"),
                                    QStringLiteral("TrpFontDialog"), QStringLiteral("--in-dialog"),
                                    QStringLiteral("set FamilyE=") + QString::fromUtf8(row.typed),
                                    QStringLiteral("--answer"), QStringLiteral("ok"), QStringLiteral("--save"), edited},
                                   home.path());
        if (row.taken == nullptr) {
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.err.contains(QStringLiteral("Шрифта «%1» нет. Выберите шрифт из списка.\n")
                                             .arg(QString::fromUtf8(row.typed))))
                << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(QStringLiteral("OkB did not close the dialog"))) << run.err.toStdString();
            EXPECT_FALSE(QFile::exists(edited)) << "a report was saved";
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        std::map<QString, QString> names = fontNames(edited);
        EXPECT_EQ(names[QStringLiteral("AlignMemo1")].toStdString(), row.taken);
        EXPECT_EQ(names[QStringLiteral("AlignMemo2")].toStdString(), "Arial");
        EXPECT_EQ(names[QStringLiteral("AlignMemo3")].toStdString(), row.taken);
        EXPECT_EQ(names[QStringLiteral("AlignMemo4")].toStdString(), "Arial");
    }
}

} // namespace
