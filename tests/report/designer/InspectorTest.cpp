/*
 * Drives the designer's object inspector and report tree through Qt input, using a report loaded
 * from views.zi3, and checks what they show and what they write back to the selected objects. The
 * Inspector fixture loads the report for each test and wraps it in a StandInDesigner. It finds the
 * memos AlignMemo1 and AlignMemo2 and builds a TrpObjectInspector on a ManualClock, so drop-down
 * close timing can be stepped by hand. Each OnModify call is counted in modified_. The helpers run
 * in order: Select fills the grid, SelectRow picks a row by name, and Type commits text through
 * Edit1. ReportTree reuses the same fixture to build TrpReportTreeForm and checks its nodes
 * against the report's objects and the designer's selection.
 */
#include "ReportFakes.h"
#include "SaveScreenshot.h"
#include "StandInDesigner.h"
#include "Subprocess.h"

#include "platform/Exceptions.h"
#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpInsp.h"
#include "report/designer/rpReportTree.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpGraphicUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A steady clock the test moves itself.
class ManualClock : public platform::Clock {
public:
    // UtcNow returns a default time point; only SteadyNow is driven, and it reads now, which tests
    // advance by hand to simulate elapsed time.
    std::chrono::system_clock::time_point UtcNow() const override { return {}; }
    std::chrono::steady_clock::time_point SteadyNow() const override { return now; }
    // Starts at one hour rather than at the clock's epoch; tests only ever add to it.
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

class Inspector : public testing::Test {
protected:
    // Runs once for the whole suite, before any fixture; the format settings chosen here govern
    // how numbers typed into the inspector are parsed and displayed.
    static void SetUpTestSuite()
    {
        DesignerRuntime::init();
        DesignerRuntime::SetFormats(FormatSettings::C());
    }

    void SetUp() override
    {
        report_ = std::make_unique<TrpReport>();
        // An ASSERT in SetUp ends the test before its body runs, so no test works on a report that
        // failed to load; the macro supplies the directory prefix.
        ASSERT_TRUE(report_->LoadFromFile(QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/views.zi3")));
        designer_ = std::make_unique<StandInDesigner>(report_.get());
        // memo1_ is not checked for null; only the two-object test uses it.
        memo1_ = report_->FindObject(u"AlignMemo1");
        memo2_ = report_->FindObject(u"AlignMemo2");
        ASSERT_NE(memo2_, nullptr);
        inspector_ = std::make_unique<TrpObjectInspector>(designer_.get(), nullptr, clock_);
        // Each committed change bumps modified_; tests compare it with 0 or 1 to tell whether a
        // value reached the object.
        inspector_->OnModify = [this] { ++modified_; };
        // Clears the shared popup close time so a drop-down closed in an earlier test cannot
        // swallow the first click in this one.
        TrpPopupForm::ResetLastCloseTime();
    }

    // inspector_ is declared after report_ and designer_, so it is released before the objects it
    // refers to.
    void TearDown() override { inspector_.reset(); }

    // Inspect loads the properties; showing the widget and pumping events lets layout and
    // visibility settle before tests query Edit1, the grid or the buttons.
    void Select(std::vector<ScriptObject*> objects)
    {
        inspector_->Inspect(objects);
        inspector_->show();
        QApplication::processEvents();
    }

    void SelectRow(const char16_t* name)
    {
        // FindRow gives -1 for a property not among the visible rows; the failing name is printed
        // with the assertion.
        const int row = inspector_->FindRow(QStringView(name));
        ASSERT_GE(row, 0) << QString::fromUtf16(name).toStdString();
        inspector_->SetItemIndex(row);
    }

    // Selecting all first makes the typed text replace the old value instead of being inserted
    // into it; Return commits it to the row SelectRow chose.
    void Type(const QString& text)
    {
        QLineEdit* edit = inspector_->Edit1();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Rows are RowHeight pixels tall starting at y = 0, and +3 lands inside the row: with a height
    // of 16, row 2 maps to y = 35.
    QPoint RowPoint(int row, int x) const { return QPoint(x, row * inspector_->RowHeight() + 3); }

    ManualClock clock_;
    // Collects the messages the report code shows; tests read Messages to see whether an error was
    // reported.
    reporttest::RecordingReportUi ui_;
    std::unique_ptr<TrpReport> report_;
    std::unique_ptr<StandInDesigner> designer_;
    std::unique_ptr<TrpObjectInspector> inspector_;
    TrpComponent* memo1_ = nullptr;
    TrpComponent* memo2_ = nullptr;
    int modified_ = 0;
};

// Without a designer as owner the constructor throws platform::Exception with exactly this text;
// reaching ADD_FAILURE means nothing was thrown.
TEST_F(Inspector, OwnerMustBeADesigner)
{
    try {
        TrpObjectInspector inspector(nullptr);
        ADD_FAILURE() << "created without a designer";
    } catch (const platform::Exception& error) {
        EXPECT_STREQ(error.what(), "The Owner of the object inspector should be TrpCustomDesigner");
    }
}

// With no objects there are no rows and no current row (-1), the editor is hidden and the property
// label is empty.
TEST_F(Inspector, EmptySelectionShowsNothing)
{
    Select({});
    EXPECT_EQ(inspector_->VisibleRowCount(), 0);
    EXPECT_EQ(inspector_->ItemIndex(), -1);
    EXPECT_FALSE(inspector_->Edit1()->isVisible());
    EXPECT_TRUE(inspector_->PropL()->text().isEmpty());
}

// The value is typed with a comma and read back with a point, with one OnModify call, no message,
// and PropL naming the selected row.
TEST_F(Inspector, TypedCommaFloatIsStored)
{
    Select({memo2_});
    SelectRow(u"GapX");
    Type(QStringLiteral("12,5"));
    EXPECT_EQ(memo2_->ScriptClass().Name, QStringLiteral("TrpMemoView"));
    EXPECT_EQ(inspector_->RowValue(inspector_->FindRow(u"GapX")), QStringLiteral("12.5"));
    EXPECT_EQ(modified_, 1);
    EXPECT_TRUE(ui_.Messages.isEmpty());
    EXPECT_EQ(inspector_->PropL()->text(), QStringLiteral("GapX"));
}

// Text that cannot be parsed raises exactly one message quoting it; the editor reverts to its
// previous text and OnModify is not called.
TEST_F(Inspector, InvalidTextShowsTheErrorAndKeepsTheValue)
{
    Select({memo2_});
    SelectRow(u"GapX");
    const QString before = inspector_->Edit1()->text();
    Type(QStringLiteral("abc"));
    ASSERT_EQ(ui_.Messages.size(), 1);
    EXPECT_TRUE(ui_.Messages.front().contains(QStringLiteral("abc")));
    EXPECT_EQ(inspector_->Edit1()->text(), before);
    EXPECT_EQ(modified_, 0);
}

TEST_F(Inspector, OneClickTogglesABoolean)
{
    Select({memo2_});
    const int row = inspector_->FindRow(u"Visible");
    ASSERT_GE(row, 0);
    const QString before = inspector_->RowValue(row);
    // Five pixels right of the splitter is the value column of the Visible row; a single click
    // there flips the boolean without opening an editor.
    QTest::mouseClick(inspector_->Grid(), Qt::LeftButton, {}, RowPoint(row, inspector_->SplitterPos() + 5));
    EXPECT_NE(inspector_->RowValue(row), before);
    EXPECT_EQ(modified_, 1);
}

TEST_F(Inspector, DropDownPickCommitsAndAQuickSecondClickOnlyRefocuses)
{
    Select({memo2_});
    SelectRow(u"HAlign");
    // HAlign is an enumerated property, so its row shows the combo button.
    ASSERT_TRUE(inspector_->ComboBtn()->isVisible());
    QTest::mouseClick(inspector_->ComboBtn(), Qt::LeftButton);
    ASSERT_NE(inspector_->PopupList(), nullptr);
    QListWidget* list = inspector_->PopupList();
    SaveScreenshot(*inspector_->PopupForm(), QStringLiteral("inspector-dropdown"));
    const QList<QListWidgetItem*> found = list->findItems(QStringLiteral("haRight"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // Emitting itemClicked directly makes the pick independent of where the item is drawn in the
    // list.
    emit list->itemClicked(found.front());
    EXPECT_EQ(inspector_->RowValue(inspector_->FindRow(u"HAlign")), QStringLiteral("haRight"));
    EXPECT_EQ(modified_, 1);

    // The list closed (its close time stamped); a press within 100 ms does not reopen it.
    QApplication::processEvents();
    QTest::mouseClick(inspector_->ComboBtn(), Qt::LeftButton);
    ASSERT_NE(inspector_->PopupForm(), nullptr);
    // Hiding the reopened popup counts as closing it, which stamps the close time from clock_.
    inspector_->PopupForm()->hide();
    // 50 ms after the close is inside the 100 ms window, so the next press must leave the list
    // closed.
    clock_.now += std::chrono::milliseconds(50);
    QTest::mousePress(inspector_->ComboBtn(), Qt::LeftButton);
    QTest::mouseRelease(inspector_->ComboBtn(), Qt::LeftButton);
    QApplication::processEvents();
    // The popup may be gone or merely hidden; either state passes.
    EXPECT_TRUE(inspector_->PopupForm() == nullptr || !inspector_->PopupForm()->isVisible());
    // Now 550 ms after the close, past the window, so a click opens the list again.
    clock_.now += std::chrono::milliseconds(500);
    QTest::mouseClick(inspector_->ComboBtn(), Qt::LeftButton);
    ASSERT_NE(inspector_->PopupForm(), nullptr);
    EXPECT_TRUE(inspector_->PopupForm()->isVisible());
    inspector_->PopupForm()->hide();
}

TEST_F(Inspector, RememberedRowAcrossClasses)
{
    Select({memo2_});
    SelectRow(u"GapX");
    // The report has no GapX row, so the current row falls back to 0, yet LastPosition keeps GapX
    // and returning to a memo restores that row.
    Select({report_.get()});
    EXPECT_EQ(inspector_->ItemIndex(), 0);
    EXPECT_EQ(inspector_->LastPosition(), QStringLiteral("GapX"));
    Select({memo2_});
    EXPECT_EQ(inspector_->RowName(inspector_->ItemIndex()), QStringLiteral("GapX"));
}

TEST_F(Inspector, NameChangeUpdatesTheCombo)
{
    Select({memo2_});
    // The combo entry reads "name: class name" and is refreshed when the Name row is committed.
    EXPECT_EQ(inspector_->ObjectsCB()->currentText(), QStringLiteral("AlignMemo2: TrpMemoView"));
    SelectRow(u"Name");
    Type(QStringLiteral("Renamed"));
    EXPECT_EQ(memo2_->Name(), QStringLiteral("Renamed"));
    EXPECT_EQ(inspector_->ObjectsCB()->currentText(), QStringLiteral("Renamed: TrpMemoView"));
}

TEST_F(Inspector, TwoObjectsShowNoComboEntryAndNoName)
{
    // With two objects the combo has no current entry and the Name row is left out of the grid.
    Select({memo1_, memo2_});
    EXPECT_EQ(inspector_->ObjectsCB()->currentIndex(), -1);
    EXPECT_EQ(inspector_->FindRow(u"Name"), -1);
    SaveScreenshot(*inspector_, QStringLiteral("inspector-two-memos"));
}

TEST_F(Inspector, EventsTabAndThePreviewDesigner)
{
    Select({memo2_});
    // Tab 1 lists events: the type name of every visible row's property ends in Event.
    inspector_->SetTab(1);
    EXPECT_EQ(inspector_->Tab(), 1);
    for (int row = 0; row < inspector_->VisibleRowCount(); ++row)
        EXPECT_TRUE(inspector_->RowItem(row)->Editor()->PropInfo()->TypeName.endsWith(QStringLiteral("Event")));
    SaveScreenshot(*inspector_, QStringLiteral("inspector-events"));
    // A designer built with true as the second argument is the preview designer; its inspector
    // stays on tab 0, where property rows such as GapX remain.
    StandInDesigner preview(report_.get(), true);
    TrpObjectInspector refusing(&preview, nullptr, clock_);
    refusing.Inspect({memo2_});
    refusing.SetTab(1);
    EXPECT_EQ(refusing.Tab(), 0);
    EXPECT_GE(refusing.FindRow(u"GapX"), 0);
}

TEST_F(Inspector, SplitterStopsThirtyPixelsFromTheSides)
{
    Select({memo2_});
    QWidget* grid = inspector_->Grid();
    const int start = inspector_->SplitterPos();
    // Pressing one pixel left of the splitter line starts a drag.
    QTest::mousePress(grid, Qt::LeftButton, {}, RowPoint(0, start - 1));
    // Move events are built by hand so their buttons field reports the held left button; x = 10
    // lies inside the left margin, and the splitter does not move.
    QMouseEvent far(QEvent::MouseMove, QPointF(10, 3), grid->mapToGlobal(QPointF(10, 3)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &far);
    EXPECT_EQ(inspector_->SplitterPos(), start);
    // x = 31 is outside the left margin, so the splitter follows it.
    QMouseEvent near(QEvent::MouseMove, QPointF(31, 3), grid->mapToGlobal(QPointF(31, 3)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &near);
    EXPECT_EQ(inspector_->SplitterPos(), 31);
    // width − 30 is still inside the right margin, so this move is refused and the splitter stays
    // at 31.
    const int right = grid->width() - 30;
    QMouseEvent edge(QEvent::MouseMove, QPointF(right, 3), grid->mapToGlobal(QPointF(right, 3)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &edge);
    EXPECT_EQ(inspector_->SplitterPos(), 31);
    // The release ends the drag so later input to the grid is not taken as splitter moves.
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(31, 3));
}

TEST_F(Inspector, HintShowsCutOffValuesOfUnselectedRowsOnly)
{
    Select({memo2_});
    SelectRow(u"Name");
    const int frame = inspector_->FindRow(u"Font");
    ASSERT_GE(frame, 0);
    // With the splitter 35 px from the right edge, the value column is narrow enough to cut off
    // the Font row's value.
    inspector_->SetSplitterPos(inspector_->Grid()->width() - 35);
    QWidget* grid = inspector_->Grid();
    const QPoint over = RowPoint(frame, inspector_->SplitterPos() + 5);
    QMouseEvent move(QEvent::MouseMove, over, grid->mapToGlobal(QPointF(over)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Hovering over a cut-off value in an unselected row shows the hint window.
    QApplication::sendEvent(grid, &move);
    EXPECT_TRUE(inspector_->HintWindow()->isVisible());
    const int selected = inspector_->ItemIndex();
    const QPoint onSelected = RowPoint(selected, inspector_->SplitterPos() + 5);
    QMouseEvent move2(QEvent::MouseMove, onSelected, grid->mapToGlobal(QPointF(onSelected)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    // Over the selected Name row, the hint is hidden again.
    QApplication::sendEvent(grid, &move2);
    EXPECT_FALSE(inspector_->HintWindow()->isVisible());
}

TEST_F(Inspector, ScreenshotOfOneMemo)
{
    Select({memo2_});
    SelectRow(u"Font");
    // A click near the left edge of the selected Font row expands it, and the row below it becomes
    // a child at level 1.
    QTest::mouseClick(inspector_->Grid(), Qt::LeftButton, {}, RowPoint(inspector_->ItemIndex(), 4));
    EXPECT_TRUE(inspector_->RowItem(inspector_->FindRow(u"Font"))->Expanded());
    EXPECT_EQ(inspector_->RowLevel(inspector_->FindRow(u"Font") + 1), 1);
    SaveScreenshot(*inspector_, QStringLiteral("inspector-one-memo"));
}

// The font's name row, opened in the inspector, lists the TrueType families installed here (as
// fc-list names them), and a family picked from it is the memo's font name.
TEST_F(Inspector, TheFontNameListHoldsTheInstalledFamilies)
{
    Select({memo2_});
    SelectRow(u"Font");
    QTest::mouseClick(inspector_->Grid(), Qt::LeftButton, {}, RowPoint(inspector_->ItemIndex(), 4));
    const int font = inspector_->FindRow(u"Font");
    int nameRow = -1;
    // Scans only the Font row's children and stops at the first row not at level 1; the last child
    // named Name wins.
    for (int row = font + 1; row < inspector_->VisibleRowCount() && inspector_->RowLevel(row) == 1; ++row)
        if (inspector_->RowName(row) == QStringLiteral("Name"))
            nameRow = row;
    ASSERT_GE(nameRow, 0);
    inspector_->SetItemIndex(nameRow);
    ASSERT_TRUE(inspector_->ComboBtn()->isVisible());
    QTest::mouseClick(inspector_->ComboBtn(), Qt::LeftButton);
    ASSERT_NE(inspector_->PopupList(), nullptr);
    QListWidget* list = inspector_->PopupList();
    std::string families;
    // fc-list prints the first family name of each TrueType face, one per line; a nonzero exit
    // status fails the test.
    ASSERT_EQ(testsupport::RunCommand("fc-list --format '%{family[0]}\\n' :fontformat=TrueType", families), 0);
    int listed = 0;
    for (const QString& family : QString::fromStdString(families).split(u'\n', Qt::SkipEmptyParts)) {
        // A family listed by several faces is checked again each time and counted each time in
        // listed.
        EXPECT_EQ(list->findItems(family, Qt::MatchExactly).size(), 1) << family.toStdString();
        ++listed;
    }
    EXPECT_GE(listed, 3);
    // Assumes DejaVu Serif is installed; choosing it must reach both the row and the memo's font.
    const QList<QListWidgetItem*> serif = list->findItems(QStringLiteral("DejaVu Serif"), Qt::MatchExactly);
    ASSERT_EQ(serif.size(), 1);
    emit list->itemClicked(serif.front());
    EXPECT_EQ(inspector_->RowValue(nameRow), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(memo2_->Font().Name(), QStringLiteral("DejaVu Serif"));
}

// ---------------------------------------------------------------------------------------------

class ReportTree : public Inspector {
};

TEST_F(ReportTree, NodesFollowTheObjectTree)
{
    // UpdateItems fills Nodes and Components as parallel arrays: entry 0 is the report root, and
    // each later node is labelled with its component's name.
    TrpReportTreeForm tree(designer_.get());
    tree.UpdateItems();
    ASSERT_FALSE(tree.Nodes().empty());
    EXPECT_EQ(tree.Nodes().front()->text(0), QStringLiteral("Report"));
    // The root's UserRole data is 34 and a band's is 40, the values the tree form stores.
    EXPECT_EQ(tree.Nodes().front()->data(0, Qt::UserRole).toInt(), 34);
    EXPECT_EQ(tree.Components().size(), report_->AllObjects().size() + 1);
    for (size_t i = 1; i < tree.Nodes().size(); ++i) {
        EXPECT_EQ(tree.Nodes()[i]->text(0), tree.Components()[i]->Name());
        if (tree.Components()[i]->IsBand()) {
            EXPECT_EQ(tree.Nodes()[i]->data(0, Qt::UserRole).toInt(), 40);
        }
    }
    tree.show();
    SaveScreenshot(tree, QStringLiteral("report-tree"));
}

TEST_F(ReportTree, SelectionBothWaysAndDeleteReachesTheWorkspace)
{
    TrpReportTreeForm tree(designer_.get());
    int changes = 0;
    tree.OnSelectionChanged = [&](TrpReportTreeForm*) { ++changes; };
    int deletes = 0;
    // The bool comparison adds 1 only for Delete, so other keys forwarded to the workspace do not
    // count.
    tree.OnWorkspaceKey = [&](QKeyEvent* key) { deletes += key->key() == Qt::Key_Delete; };
    // The selection is put on the designer directly so UpdateItems can mirror it without firing
    // OnSelectionChanged.
    designer_->SelectedObjects().emplace_back(memo2_);
    tree.UpdateItems(); // selects the designer's object without changing the selection
    EXPECT_EQ(changes, 0);
    ASSERT_NE(tree.Tree()->currentItem(), nullptr);
    EXPECT_EQ(tree.Tree()->currentItem()->text(0), QStringLiteral("AlignMemo2"));
    // A change the user makes fires OnSelectionChanged once and writes exactly that component back
    // as the designer's only selection.
    tree.Tree()->setCurrentItem(tree.Nodes()[1]);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(designer_->SelectedObjects().size(), 1u);
    EXPECT_EQ(designer_->SelectedObjects().front().data(), tree.Components()[1]);
    // Delete pressed in the tree is handed to OnWorkspaceKey rather than handled by the tree.
    QTest::keyClick(tree.Tree(), Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
}

TEST_F(ReportTree, InternalDatasetsHidden)
{
    TrpReportTreeForm tree(designer_.get());
    // Hiding internal datasets must keep every TrpDataPage out of Components.
    tree.SetDontEditInternalDatasets(true);
    tree.UpdateItems();
    for (TrpComponent* object : tree.Components())
        EXPECT_NE(object->ClassName(), QStringLiteral("TrpDataPage"));
}

} // namespace
