// The preview's edit commands open the designer window: a copy of the current page comes back
// changed only when the designer's question is answered Yes; the template command works on the
// previewed report's own pages, which stay with it.

#include "EngineTestSupport.h"

#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpInsp.h"
#include "report/designer/rpReportTree.h"
#include "report/engine/ui/rpPreview.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"

#include "ReportFakes.h"
#include "SaveScreenshot.h"

#include <QApplication>
#include <QDockWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Answers the close question with `Answer` and lets `OnDesigner` work in the designer window
// before closing it, in place of the modal loop.
class DesignerUser : public reporttest::RecordingReportUi {
public:
    int RunModal(QObject& dialog, const QString&) override
    {
        auto* form = dynamic_cast<TrpDesignerForm*>(&dialog);
        if (form == nullptr)
            return mrNone;
        ++Opened;
        if (OnDesigner)
            OnDesigner(*form);
        form->close();
        return mrNone;
    }
    std::function<void(TrpDesignerForm&)> OnDesigner;
    int Opened = 0;
};

// Prepared pages of rows shown in a preview window, the designer's settings in `folder`.
struct RowsInPreview {
    RowsInPreview(const QTemporaryDir& folder, int groups, int rows)
    {
        prepared.Report().IniFile = folder.filePath(QStringLiteral("designer.ini"));
        FillRows(prepared, AddRowsPage(prepared.Report()), groups, rows);
        preview.resize(600, 500);
        preview.show();
        prepared.Report().SetPreview(&preview);
        QApplication::processEvents();
    }
    PreparedReport prepared;
    TrpPreview preview;
};

QString FirstMemoText(TrpComponent* page)
{
    for (TrpComponent* object : page->AllObjects()) {
        if (auto* memo = dynamic_cast<TrpCustomMemoView*>(object))
            return memo->Text().trimmed();
    }
    return QString();
}

TEST(DesignerFromPreview, PageEditPutsTheChangedPageBackOnYesOnly)
{
    DesignerRuntime::init();
    QTemporaryDir folder;
    for (int answer : {mrYes, mrNo}) {
        RowsInPreview shown(folder, 2, 3);
        PreparedReport& prepared = shown.prepared;
        TrpPreview& preview = shown.preview;
        ASSERT_EQ(FirstMemoText(prepared.Store().GetPage(0)), QStringLiteral("Row 1.1"));

        DesignerUser user;
        user.Answer = answer;
        user.OnDesigner = [](TrpDesignerForm& form) {
            EXPECT_TRUE(form.IsPreviewDesigner());
            ASSERT_NE(form.Page(), nullptr);
            // The page's tab reads as the report designer names a report's first page.
            EXPECT_EQ(form.Tabs()->tabText(form.Tabs()->count() - 1), QStringLiteral("Page1"));
            for (TrpComponent* object : form.Page()->AllObjects()) {
                if (auto* memo = dynamic_cast<TrpCustomMemoView*>(object)) {
                    memo->SetText(QStringLiteral("Changed"));
                    break;
                }
            }
            form.ObjectModified(form.Inspector());
        };
        preview.Edit();
        EXPECT_EQ(user.Opened, 1);
        EXPECT_EQ(FirstMemoText(prepared.Store().GetPage(0)),
                  answer == mrYes ? QStringLiteral("Changed") : QStringLiteral("Row 1.1"));
        prepared.Report().SetPreview(nullptr);
    }
}

TEST(DesignerFromPreview, EditingOneMemoKeepsEveryRowOfThePage)
{
    // The designer shows the page as printed: twenty rows of one band, each in its place.
    DesignerRuntime::init();
    QTemporaryDir folder;
    RowsInPreview shown(folder, 1, 20);
    PreparedReport& prepared = shown.prepared;
    TrpPreview& preview = shown.preview;
    QStringList expected = PrintedMemos(*prepared.Store().GetPage(0));
    ASSERT_EQ(expected.size(), 20);

    DesignerUser user;
    user.Answer = mrYes;
    QStringList designed;
    user.OnDesigner = [&](TrpDesignerForm& form) {
        ASSERT_NE(form.Page(), nullptr);
        designed = PrintedMemos(*form.Page());
        int memos = 0;
        for (TrpComponent* object : form.Page()->AllObjects()) {
            auto* memo = dynamic_cast<TrpCustomMemoView*>(object);
            if (memo != nullptr && ++memos == 7)
                memo->SetText(QStringLiteral("Changed"));
        }
        form.ObjectModified(form.Inspector());
    };
    preview.Edit();
    EXPECT_EQ(designed.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    expected[6].replace(QStringLiteral("Row 1.7"), QStringLiteral("Changed"));
    EXPECT_EQ(PrintedMemos(*prepared.Store().GetPage(0)).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    prepared.Report().SetPreview(nullptr);
}

TEST(DesignerFromPreview, ThePageObjectsKeepTheirNamesInTheReportTree)
{
    // Every row of the page was printed from the memo "Row": the first copy keeps that name,
    // the others get names of their own, and the report tree names each object.
    DesignerRuntime::init();
    QTemporaryDir folder;
    RowsInPreview shown(folder, 1, 3);

    DesignerUser user;
    user.Answer = mrNo;
    QStringList names;
    QStringList treeTexts;
    QString pageName;
    user.OnDesigner = [&](TrpDesignerForm& form) {
        ASSERT_NE(form.Page(), nullptr);
        pageName = form.Page()->Name();
        for (TrpComponent* object : form.Page()->AllObjects())
            names << object->Name();
        for (QTreeWidgetItem* node : form.ReportTree()->Nodes())
            treeTexts << node->text(0);
        SaveScreenshot(form, QStringLiteral("page-designer-from-preview-tree"));
    };
    shown.preview.Edit();
    ASSERT_EQ(user.Opened, 1);
    // The page keeps the name of the page it was printed from, and the tree shows the report
    // over it by their names.
    EXPECT_EQ(pageName.toStdString(), shown.prepared.Store().GetPage(0)->Name().toStdString());
    EXPECT_FALSE(pageName.isEmpty());
    ASSERT_GE(treeTexts.size(), 2);
    EXPECT_EQ(treeTexts[0].toStdString(), "Report");
    EXPECT_EQ(treeTexts[1].toStdString(), pageName.toStdString());
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names.first(), QStringLiteral("Row"));
    for (const QString& name : names) {
        EXPECT_FALSE(name.isEmpty());
        EXPECT_EQ(names.count(name), 1) << name.toStdString();
        EXPECT_TRUE(treeTexts.contains(name)) << name.toStdString();
    }
    shown.prepared.Report().SetPreview(nullptr);
}

TEST(DesignerFromPreview, TemplateCommandLeavesThePagesWithTheReport)
{
    DesignerRuntime::init();
    QTemporaryDir folder;
    PreparedReport prepared;
    prepared.Report().IniFile = folder.filePath(QStringLiteral("designer.ini"));
    TrpReportPage* page = AddRowsPage(prepared.Report());
    FillRows(prepared, page, 1, 1);
    TrpPreview preview;
    prepared.Report().SetPreview(&preview);
    const int pages = prepared.Report().PagesCount();
    DesignerUser user;
    user.Answer = mrNo;
    QStringList tabs;
    user.OnDesigner = [&](TrpDesignerForm& form) {
        EXPECT_FALSE(form.IsPreviewDesigner());
        for (int i = 0; i < form.Tabs()->count(); ++i)
            tabs << form.Tabs()->tabText(i);
    };
    preview.ShowTemplate();
    EXPECT_EQ(user.Opened, 1);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Код"), QStringLiteral("Данные"), QStringLiteral("Page1")}));
    EXPECT_EQ(prepared.Report().PagesCount(), pages);
    EXPECT_EQ(prepared.Report().Pages(1), page);
    EXPECT_EQ(prepared.Report().Designer(), nullptr);
    prepared.Report().SetPreview(nullptr);
}

// The page designer the preview opens takes the size the designer window was left at, and its
// side windows open wide enough to read.
TEST(DesignerFromPreview, PageEditOpensAtTheDesignersRememberedSizeWithReadableDocks)
{
    DesignerRuntime::init();
    QTemporaryDir folder;
    RowsInPreview shown(folder, 1, 1);
    PreparedReport& prepared = shown.prepared;
    TrpPreview& preview = shown.preview;

    DesignerUser user;
    user.Answer = mrNo;
    // The author leaves the report designer at 1300 x 850.
    user.OnDesigner = [](TrpDesignerForm& form) {
        form.setWindowState(form.windowState() & ~Qt::WindowMaximized);
        form.resize(1300, 850);
        form.show();
        QApplication::processEvents();
    };
    preview.ShowTemplate();
    ASSERT_EQ(user.Opened, 1);

    QSize opened;
    int inspectorWidth = 0;
    int inspectorHeight = 0;
    int treeHeight = 0;
    user.OnDesigner = [&](TrpDesignerForm& form) {
        EXPECT_TRUE(form.IsPreviewDesigner());
        form.show();
        QApplication::processEvents();
        opened = form.size();
        inspectorWidth = form.findChild<QDockWidget*>(QStringLiteral("InspectorDock"))->width();
        inspectorHeight = form.findChild<QDockWidget*>(QStringLiteral("InspectorDock"))->height();
        treeHeight = form.findChild<QDockWidget*>(QStringLiteral("ReportTreeDock"))->height();
        SaveScreenshot(form, QStringLiteral("page-designer-from-preview"));
    };
    preview.Edit();
    EXPECT_EQ(user.Opened, 2);
    EXPECT_EQ(opened, QSize(1300, 850));
    EXPECT_GE(inspectorWidth, 198);
    EXPECT_GT(inspectorHeight, treeHeight);
    prepared.Report().SetPreview(nullptr);
}

} // namespace
