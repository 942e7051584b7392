/*
 * Tests for the report designer's objects tool bar, object insertion, band menu, formatting
 * buttons and alignment palette, each driven through the real designer form. The ObjectTools
 * fixture builds a report in memory, then opens a TrpDesignerForm on it with Open, which every
 * test calls before touching the form. Tests select objects with Select, drag in the workspace
 * with Draw, press tool bar controls by object name, and read the results back from the model
 * objects. Dialogs that open modally are answered ahead of time through the fixture's ModalScript.
 * Two small component classes and two counting plug-ins stand in for registered classes the
 * designer offers.
 */
#include "DialogTestSupport.h"
#include "SaveScreenshot.h"

#include "report/core/PropertyRegistry.h"
#include "report/designer/DesignerInput.h"
#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpDesgn.h"
#include "report/designer/rpDesgnCtrls.h"
#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpDesgnWorkspace1.h"
#include "report/designer/rpDsgnIntfEditors.h"
#include "report/designer/rpFontDialog.h"
#include "report/designer/rpHighlightEditor.h"
#include "report/designer/rpWizardStd.h"
#include "report/model/rpClass_wizard.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpDsgnIntf.h"
#include "report/model/ui/rpClass_dialogcontrol.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include "report/designer/rpDsgnRegister.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <set>

namespace {

// A dialog control class of the tests' own: the palette registers none.
class TestDialogButton : public TrpDialogControl {
public:
    // Class identity for script and registry lookups, created once on first call and parented to
    // TrpDialogControl so the designer treats it as a dialog control.
    static const ScriptClassInfo& Class()
    {
        // A function-local static keeps one instance, so every registry entry and ScriptClass call
        // refers to the same address.
        static const ScriptClassInfo info{QStringLiteral("TestDialogButton"), &TrpDialogControl::Class()};
        return info;
    }
    const ScriptClassInfo& ScriptClass() const override { return Class(); }

    // Adds the class to the property registry with a factory and to the object registry so it gets
    // a button on dialog pages; SetUp calls it before every test.
    static void Register()
    {
        // Registration is global and outlives a test, so a second call must return here to avoid
        // registering the class twice.
        if (PropertyRegistry::Global().Contains(Class()))
            return;
        // The factory lets the registry create a fresh TestDialogButton by class, with no owner.
        PropertyRegistry::Global().Register(Class(), [] { return std::make_unique<TestDialogButton>(); });
        GetObjectRegistry().RegisterObject1(&Class(), QImage(), QString(), QString(), 0, 2, 0);
    }
};

// A view that takes the objects drawn inside it.
class TestContainer : public TrpView {
public:
    // Class identity parented to TrpView, so the designer handles the container as a view.
    static const ScriptClassInfo& Class()
    {
        static const ScriptClassInfo info{QStringLiteral("TestContainer"), &TrpView::Class()};
        return info;
    }
    const ScriptClassInfo& ScriptClass() const override { return Class(); }
    // The container bit in the component style is what makes the workspace offer this view as a
    // target for objects drawn inside its bounds.
    explicit TestContainer(TrpComponent* owner)
    {
        SetComponentStyle(rpComponentStyle() | SetBit(csContainer));
        AttachTo(owner);
    }
    // Called by the designer when a new object lands inside this view: it reparents the object to
    // itself and records it in Taken, and returning true tells the caller the object was taken.
    bool ContainerAdd(TrpComponent* object) override
    {
        object->SetParent(this);
        Taken.push_back(object);
        return true;
    }
    // Objects handed over through ContainerAdd, in arrival order; tests read its size to tell
    // whether an insertion reached the container or the band.
    std::vector<TrpComponent*> Taken;
};

// Fixture holding the temporary folder, the modal-dialog script, the report and the designer form;
// members are declared so the form is destroyed before the report it points at.
class ObjectTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts with C number formats, so decimal points in boxes and parsed texts are
        // predictable; the locale test changes them and sets them back.
        DesignerRuntime::SetFormats(FormatSettings::C());
        // The designer's settings file is placed in this folder; without a valid folder the path
        // below would be meaningless.
        ASSERT_TRUE(folder.isValid());
        // Pointing the ini file into the temporary folder keeps the designer's saved settings out
        // of the user's real files and away from other tests.
        report.IniFile = folder.filePath(QStringLiteral("designer.ini"));
        TestDialogButton::Register();
    }

    // Closes the form while the report still exists; tests that never call Open leave form null
    // and skip this.
    void TearDown() override
    {
        if (form != nullptr)
            form->CloseNow();
    }

    // Page1 with a master data band that the tests draw into.
    TrpReportPage* AddPage(const QString& name = QStringLiteral("Page1"))
    {
        // The page is owned by the report through its constructor argument; SetDefaults gives it
        // the default paper layout the tests draw on.
        auto* page = new TrpReportPage(&report);
        page->SetName(name);
        page->SetDefaults();
        return page;
    }

    // Adds a master data band to the given page; the default height of 200 leaves room for the
    // memos the tests draw at band top plus 20 to 60.
    TrpMasterData* AddBand(TrpComponent* page, double height = 200)
    {
        auto* band = new TrpMasterData(page);
        // Unique names matter because tests compare names such as Memo1 and Memo2, which follow
        // from the names already taken in the report.
        band->CreateUniqueName();
        band->SetHeight(height);
        return band;
    }

    // Places a memo at fixed bounds in the parent's coordinates; the default 80 by 20 size is what
    // the alignment and spacing tests count on when they pass no size.
    TrpMemoView* AddMemo(TrpComponent* parent, double left, double top, double width = 80, double height = 20)
    {
        auto* memo = new TrpMemoView(parent);
        memo->CreateUniqueName();
        memo->SetBounds(left, top, width, height);
        return memo;
    }

    // Builds the designer form for the report, starts it, shows it at 1280 by 800 and, if a page
    // is given, switches to that page; any earlier form in the fixture is replaced.
    TrpDesignerForm& Open(TrpComponent* page = nullptr)
    {
        // Assigning a new form deletes the previous one, so a test that reopens should close the
        // old form first, as the wizard test does.
        form = std::make_unique<TrpDesignerForm>(&report, false);
        // The report must know its designer before Start, so that changes made through the form
        // reach the report.
        report.SetDesigner(form.get());
        form->Start();
        // A normal window state makes the resize below take effect instead of a saved maximized or
        // minimized state.
        form->setWindowState(Qt::WindowNoState);
        form->resize(1280, 800);
        form->show();
        // Events are flushed once after show so the workspace and tool bars are laid out before
        // the page is set.
        QApplication::processEvents();
        if (page != nullptr)
            form->SetPage(page);
        // A second flush lets the page switch update the tool bar's visible buttons before the
        // caller reads them.
        QApplication::processEvents();
        return *form;
    }

    // Replaces the form's selection with the given objects in the given order; the order matters
    // because the first object is the reference for alignment and colour pickers.
    void Select(std::initializer_list<TrpComponent*> objects)
    {
        form->SelectedObjects().clear();
        for (TrpComponent* object : objects)
            form->SelectedObjects().emplace_back(object);
        // The workspace and the form are notified in that order, so the selection frame is rebuilt
        // before the tool bar reads the selection state from it.
        form->Workspace()->AfterSelectionChange();
        form->SelectionChanged(nullptr);
    }

    // Simulates a mouse drag in the workspace from one point to the other; with a tool or
    // insertion armed this draws an object there.
    void Draw(QPointF from, QPointF to)
    {
        DesignerInput(*form->Workspace()).Drag(from, to);
        QApplication::processEvents();
    }

    // Looks up a tool bar control by object name; returns null if the name is unknown or the
    // control is not a tool button.
    QToolButton* Button(const char* name) const
    {
        return qobject_cast<QToolButton*>(form->Control(QString::fromLatin1(name)));
    }

    // The objects tool bar's visible buttons: the fixed tools by name, the others by class and
    // flags or by category.
    std::set<QString> VisibleTools() const
    {
        std::set<QString> result;
        QToolBar* bar = form->ToolBar(QStringLiteral("ObjectsTB1"));
        const TrpObjectCollection& registry = GetObjectRegistry();
        // Actions without a widget, hidden actions and unnamed widgets are skipped, so separators
        // and spacers never show up in the set.
        for (QAction* action : bar->actions()) {
            QWidget* widget = bar->widgetForAction(action);
            if (widget == nullptr || !action->isVisible() || widget->objectName().isEmpty())
                continue;
            // Fixed tools such as ObjectSelectB keep their own names; generated object buttons all
            // share the ObjectButton prefix and are told apart through the registry instead.
            if (!widget->objectName().startsWith(QLatin1String("ObjectButton"))) {
                result.insert(widget->objectName());
                continue;
            }
            // The button's tag property is the index of its entry in the object registry.
            const TrpObjectItem& item = registry.Items(widget->property("tag").toInt());
            // An entry with a class is named by the class; a category entry has no class and is
            // named "category " plus its category, for example "category Draw".
            result.insert(item.ClassRef != nullptr ? item.ClassRef->Name : QStringLiteral("category ") + item.CategoryName);
        }
        return result;
    }

    // Collects every object below the parent whose class name matches, including objects inside
    // bands, as the subreport test relies on when it searches the page for an object whose parent
    // is a band.
    std::vector<TrpComponent*> ChildrenOfClass(TrpComponent* parent, const QString& className) const
    {
        std::vector<TrpComponent*> result;
        for (TrpComponent* object : parent->AllObjects()) {
            if (object->ClassName() == className)
                result.push_back(object);
        }
        return result;
    }

    QTemporaryDir folder;
    ModalScript modal;
    TrpReport report;
    std::unique_ptr<TrpDesignerForm> form;
};

// --- the objects tool bar

TEST_F(ObjectTools, EachPageKindShowsItsTools)
{
    // Tools every drawing page shows, besides the object buttons of the page's own kind.
    const std::set<QString> fixed = {"ObjectSelectB", "HandToolB", "ZoomToolB", "TextToolB", "FormatToolB",
                                     "ObjectBandB"};
    auto* reportPage = AddPage();
    auto* dmpPage = new TrpDMPPage(&report);
    dmpPage->SetName(QStringLiteral("Matrix"));
    auto* dialogPage = new TrpDialogPage(&report);
    dialogPage->SetName(QStringLiteral("Dialog1"));
    Open(reportPage);

    std::set<QString> expected = fixed;
    // A report page offers the report-page object classes plus the Draw category as one button.
    for (const char* name : {"TrpMemoView", "TrpPictureView", "TrpSubreport", "TrpSysMemoView", "TrpCheckBoxView",
                             "category Draw"})
        expected.insert(QString::fromLatin1(name));
    EXPECT_EQ(VisibleTools(), expected);
    SaveScreenshot(*form->ToolBar(QStringLiteral("ObjectsTB1")), QStringLiteral("objects-toolbar-report-page"));

    form->SetPage(dmpPage);
    expected = fixed;
    // A dot-matrix page swaps in the dot-matrix objects; the subreport button stays.
    for (const char* name : {"TrpDMPMemoView", "TrpDMPLineView", "TrpDMPCommand", "TrpSubreport"})
        expected.insert(QString::fromLatin1(name));
    EXPECT_EQ(VisibleTools(), expected);
    SaveScreenshot(*form->ToolBar(QStringLiteral("ObjectsTB1")), QStringLiteral("objects-toolbar-dot-matrix-page"));

    // A dialog page: the select tool and the dialog objects only.
    form->SetPage(dialogPage);
    // The test's own dialog control shows here, because TestDialogButton::Register gave it an
    // object registry entry.
    EXPECT_EQ(VisibleTools(), (std::set<QString>{"ObjectSelectB", "TestDialogButton"}));
    SaveScreenshot(*form->ToolBar(QStringLiteral("ObjectsTB1")), QStringLiteral("objects-toolbar-dialog-page"));

    form->SetPage(report.Pages(0));
    EXPECT_EQ(VisibleTools(), (std::set<QString>{"ObjectSelectB", "TrpMemoView", "category Draw"}));

    // With no page the select tool alone remains, and it is disabled because there is nothing to
    // select on.
    form->SetPage(nullptr);
    EXPECT_EQ(VisibleTools(), (std::set<QString>{"ObjectSelectB"}));
    EXPECT_FALSE(Button("ObjectSelectB")->isEnabled());
}

TEST_F(ObjectTools, AButtonArmsItsClassAtItsSizeOrTheDefaultSizeOfTheUnits)
{
    auto* page = AddPage();
    AddBand(page);
    Open(page);
    // Expected insertion sizes per unit; the centimetre row works out as 2.5 × 37.7953 ≈ 94.49
    // wide and 0.5 × 37.7953 ≈ 18.90 high.
    const struct {
        TrpDesignerUnits units;
        double width;
        double height;
    } defaults[] = {{duCM, 2.5 * 37.7953, 0.5 * 37.7953}, {duInches, 96, 19.2}, {duPixels, 80, 16}, {duChars, 96, 17}};
    // The same button is pressed again after each unit change, so each row checks that the size is
    // taken from the current units when the button is pressed.
    for (const auto& row : defaults) {
        form->SetUnits(row.units);
        // The second argument is the insertion flags; 0 asks for the class with no flags.
        ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpMemoView"), 0));
        const TrpInsertion& insertion = form->Workspace()->Insertion();
        ASSERT_NE(insertion.ComponentClass, nullptr);
        EXPECT_EQ(insertion.ComponentClass->Name, QStringLiteral("TrpMemoView"));
        // Printing the units on failure tells which row of the table went wrong.
        EXPECT_NEAR(insertion.Width, row.width, 1e-9) << row.units;
        EXPECT_NEAR(insertion.Height, row.height, 1e-9) << row.units;
    }
    // A class that sizes its new objects itself keeps that size: the check box is 5 mm square.
    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpCheckBoxView"), 0));
    // 5 × 3.77953 ≈ 18.90, the same figure as the centimetre memo's height, and it does not change
    // with the units set by the loop above.
    EXPECT_NEAR(form->Workspace()->Insertion().Width, 5 * 3.77953, 1e-9);
    EXPECT_NEAR(form->Workspace()->Insertion().Height, 5 * 3.77953, 1e-9);
    // A drawing object comes through its category's menu, with its flags.
    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpShapeView"), 2));
    EXPECT_EQ(form->Workspace()->Insertion().ComponentClass->Name, QStringLiteral("TrpShapeView"));
    EXPECT_EQ(form->Workspace()->Insertion().Flags, 2);
    auto* popup = form->findChild<QMenu*>(QStringLiteral("ObjectsPopup"));
    // The Draw category's popup lists ten entries; the test checks its second and its last entry
    // by their texts.
    ASSERT_EQ(popup->actions().size(), 10);
    EXPECT_EQ(popup->actions()[1]->text(), QStringLiteral("Диагональная линия"));
    EXPECT_EQ(popup->actions()[9]->text(), QStringLiteral("Ромб"));
    // A class the shown page does not offer is not pressed.
    EXPECT_FALSE(form->PressObjectButton(QStringLiteral("TrpDMPMemoView"), 0));
    // A tool cancels the insertion.
    Button("HandToolB")->click();
    // Choosing any tool clears the armed class, so a later drag pans instead of inserting.
    EXPECT_EQ(form->Workspace()->Insertion().ComponentClass, nullptr);
    EXPECT_EQ(form->Workspace()->Tool(), dtHand);
}

// --- inserting

TEST_F(ObjectTools, TheLineToolStaysArmedAMemoReturnsToSelect)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    Open(page);
    // Twenty units below the band's top lies inside the band, so every drag below lands in it.
    const double y = band->Top() + 20;
    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpLineView"), 0));
    Draw({20, y}, {120, y});
    Draw({20, y + 20}, {120, y + 20});
    // The line tool stays armed after the first line, so two drags give two lines without pressing
    // the button again.
    EXPECT_EQ(ChildrenOfClass(band, QStringLiteral("TrpLineView")).size(), 2u);
    ASSERT_NE(form->Workspace()->Insertion().ComponentClass, nullptr);
    // While an insertion stays armed the select button stays released.
    EXPECT_FALSE(Button("ObjectSelectB")->isChecked());

    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpMemoView"), 0));
    Draw({20, y + 40}, {120, y + 60});
    const auto memos = ChildrenOfClass(band, QStringLiteral("TrpMemoView"));
    ASSERT_EQ(memos.size(), 1u);
    // Memo1 follows from CreateUniqueName, because the report has no memo yet.
    EXPECT_EQ(memos[0]->Name(), QStringLiteral("Memo1"));
    // A memo insertion disarms after one object: the class is cleared, the select tool comes back
    // and the new memo becomes the selection.
    EXPECT_EQ(form->Workspace()->Insertion().ComponentClass, nullptr);
    EXPECT_TRUE(Button("ObjectSelectB")->isChecked());
    ASSERT_EQ(form->SelectedObjects().size(), 1u);
    EXPECT_EQ(form->SelectedObjects().front().data(), memos[0]);
    EXPECT_TRUE(form->Modified());

    // With the text tool down a memo drawn by it leaves the text tool down.
    Button("TextToolB")->click();
    ASSERT_EQ(form->Workspace()->Tool(), dtText);
    Draw({200, y + 40}, {300, y + 60});
    EXPECT_EQ(ChildrenOfClass(band, QStringLiteral("TrpMemoView")).size(), 2u);
    EXPECT_TRUE(Button("TextToolB")->isChecked());
    EXPECT_FALSE(Button("ObjectSelectB")->isChecked());
}

TEST_F(ObjectTools, AMemoInsertedAfterFormattingAnotherTakesItsLook)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    TrpMemoView* first = AddMemo(band, 10, 10);
    Open(page);
    Select({first});
    // Each of these buttons acts on the selected memo, and the designer keeps the last look
    // applied for the next new memo.
    Button("BoldB")->click();
    Button("TextAlignRightB")->click();
    Button("TextAlignBottomB")->click();
    Button("FrameAllB")->click();
    // Opens the colour selector for the fill button; Pick takes a point inside the selector's
    // grid.
    TrpColorSelector* selector = form->FontColorBClick(Button("FillColorB"));
    ASSERT_NE(selector, nullptr);
    selector->Pick(64, 28); // second row, fourth cell: 0x0000FF
    // The font dialog: a family, a size and a style chosen, OK.
    modal.Then<TrpFontDialog>([](TrpFontDialog& dialog) {
        const QList<QListWidgetItem*> family = dialog.FamilyLB->findItems(QStringLiteral("Liberation Serif"), Qt::MatchExactly);
        ASSERT_EQ(family.size(), 1);
        dialog.FamilyLB->setCurrentItem(family.front());
        dialog.SizeLB->setCurrentItem(dialog.SizeLB->findItems(QStringLiteral("14"), Qt::MatchExactly).value(0));
        // Row 2 of the style list is the bold entry, as the expected kFontStyleBold below
        // confirms.
        dialog.StyleLB->setCurrentRow(2); // bold
        dialog.OkB->click();
    });
    Button("FontB")->click();
    // These asserts make sure the first memo took the formatting, so a failure further down lies
    // in the copy to the new memo.
    ASSERT_EQ(first->Color, 0x0000FF);
    ASSERT_EQ(first->Font().Name(), QStringLiteral("Liberation Serif"));

    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpMemoView"), 0));
    Draw({200, band->Top() + 40}, {300, band->Top() + 60});
    const auto memos = ChildrenOfClass(band, QStringLiteral("TrpMemoView"));
    ASSERT_EQ(memos.size(), 2u);
    // The order of AllObjects is not relied on: whichever memo is not the first one is the new
    // one.
    auto* second = static_cast<TrpMemoView*>(memos[1] == first ? memos[0] : memos[1]);
    EXPECT_EQ(second->Color, 0x0000FF);
    EXPECT_EQ(second->Font().Name(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(second->Font().Size(), 14);
    EXPECT_EQ(second->Font().Style(), kFontStyleBold);
    EXPECT_EQ(second->HAlign, haRight);
    EXPECT_EQ(second->VAlign, vaBottom);
    EXPECT_EQ(second->Frame().Typ, kAllFrameSides);
}

TEST_F(ObjectTools, AMemoDrawnInsideAContainerGoesIntoIt)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    // The container is a child of the band and spans 100 to 400 across and 20 to 170 down inside
    // it.
    auto* container = new TestContainer(band);
    container->SetName(QStringLiteral("Box1"));
    container->SetBounds(100, 20, 300, 150);
    Open(page);
    const double top = band->Top();
    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpMemoView"), 0));
    // The drag from 120 to 200 lies wholly inside the container's bounds, so the container
    // receives the memo through ContainerAdd.
    Draw({120, top + 40}, {200, top + 60});
    ASSERT_EQ(container->Taken.size(), 1u);
    TrpComponent* inside = container->Taken[0];
    EXPECT_EQ(inside->Parent(), container);
    bool listed = false;
    // form->Objects() does not list objects held by a container, so the inner memo must not be
    // found there.
    for (const auto& object : form->Objects())
        listed = listed || object.data() == inside;
    EXPECT_FALSE(listed);

    // Partly outside: the band takes it.
    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpMemoView"), 0));
    // From 380 to 480 the memo crosses the container's right edge at 400, so it stays with the
    // band and Taken stays at one.
    Draw({380, top + 40}, {480, top + 60});
    EXPECT_EQ(container->Taken.size(), 1u);
    const auto memos = ChildrenOfClass(band, QStringLiteral("TrpMemoView"));
    ASSERT_EQ(memos.size(), 2u);
    EXPECT_TRUE(memos[0]->Parent() == band || memos[1]->Parent() == band);
}

TEST_F(ObjectTools, ANegativeTopOrTheRestrictionCancelsTheInsertion)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    Open(page);
    // The object count before any insertion; every failed insertion below must leave it the same.
    const size_t before = page->AllObjects().size();
    // An armed insertion waits above the page until the mouse comes.
    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpMemoView"), 0));
    // Right after pressing, the insertion rectangle waits at a negative top until the mouse moves
    // it onto a page.
    ASSERT_LT(form->Workspace()->Insertion().Top, 0);
    // Inserting at that position is refused: nothing is added, the class is cleared, select comes
    // back, and the report is not marked modified.
    form->InsertObject();
    EXPECT_EQ(page->AllObjects().size(), before);
    EXPECT_EQ(form->Workspace()->Insertion().ComponentClass, nullptr);
    EXPECT_TRUE(Button("ObjectSelectB")->isChecked());
    EXPECT_FALSE(form->Modified());

    // The designer component's restriction takes effect while this local object exists, so the
    // drag below must not insert.
    TrpDesigner component;
    component.Restrictions = RestrictionBit(drDontInsertObject);
    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpMemoView"), 0));
    Draw({20, band->Top() + 20}, {120, band->Top() + 40});
    EXPECT_EQ(page->AllObjects().size(), before);
    EXPECT_EQ(form->Workspace()->Insertion().ComponentClass, nullptr);
    EXPECT_TRUE(Button("ObjectSelectB")->isChecked());
}

// An editor of the tests' own that counts the objects it is asked to edit.
class CountingEditor : public TrpComponentEditor {
public:
    using TrpComponentEditor::TrpComponentEditor;
    bool HasEditor() const override { return true; }
    bool Edit() override
    {
        Edited.push_back(Component()->Name());
        return false;
    }
    static inline std::vector<QString> Edited;
};

TEST_F(ObjectTools, TheDesignerComponentHearsOfTheNewObjectAndItsEditorOpens)
{
    // The standard editors step aside while the test's own editor stands for the class.
    DesignerRuntime::UnregisterStandardEditors();
    // The destructor puts the standard editors back even when an ASSERT ends the test early, so
    // later tests see the normal editors.
    struct Restore {
        ~Restore() { DesignerRuntime::RegisterStandardEditors(); }
    } restore;
    RegisterComponentEditorClass(QStringLiteral("CountingEditor"),
                                 [](TrpComponent* component, TrpCustomDesigner* designer, QMenu* menu) {
                                     return std::make_unique<CountingEditor>(component, designer, menu);
                                 });
    // Registering the editor for TrpView covers memos, since a memo is a view.
    GetComponentEditorRegistry().Register(&TrpView::Class(), QStringLiteral("CountingEditor"));
    // Edited is static and outlives each test, so it is cleared before counting.
    CountingEditor::Edited.clear();
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    TrpDesigner component;
    std::vector<QString> inserted;
    // The designer component's insert callback receives each new object, and its name is recorded.
    component.OnInsertObject = [&](TrpComponent* object) { inserted.push_back(object->Name()); };
    Open(page);
    // With edit after insert off the new memo is reported to the component but no editor is run.
    form->SetEditAfterInsert(false);
    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpMemoView"), 0));
    Draw({20, band->Top() + 20}, {120, band->Top() + 40});
    EXPECT_EQ(inserted, std::vector<QString>{QStringLiteral("Memo1")});
    EXPECT_TRUE(CountingEditor::Edited.empty());
    // With it on the editor runs on the next new memo, which is named Memo2 because Memo1 already
    // exists.
    form->SetEditAfterInsert(true);
    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpMemoView"), 0));
    Draw({200, band->Top() + 20}, {300, band->Top() + 40});
    EXPECT_EQ(CountingEditor::Edited, std::vector<QString>{QStringLiteral("Memo2")});
    GetComponentEditorRegistry().UnRegister(u"CountingEditor");
}

TEST_F(ObjectTools, ASubreportGetsANewPageThatIsShown)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    Open(page);
    // The page count before the drag; the subreport's page must be appended at this index.
    const int pages = report.PagesCount();
    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpSubreport"), 0));
    Draw({20, band->Top() + 20}, {120, band->Top() + 60});
    ASSERT_EQ(report.PagesCount(), pages + 1);
    const auto subreports = ChildrenOfClass(page, QStringLiteral("TrpSubreport"));
    ASSERT_EQ(subreports.size(), 1u);
    auto* subreport = static_cast<TrpSubreport*>(subreports[0]);
    // The subreport is searched for on the page but sits on the band it was drawn in.
    EXPECT_EQ(subreport->Parent(), band);
    ASSERT_NE(subreport->Page(), nullptr);
    EXPECT_EQ(subreport->Page(), report.Pages(pages));
    // The form switches to the subreport's new page right after the insertion.
    EXPECT_EQ(form->Page(), subreport->Page());
    // The tabs have one entry ahead of the pages, so page index pages is shown at tab pages + 1,
    // and its tab is titled with the subreport's name.
    EXPECT_EQ(form->Tabs()->tabText(pages + 1), subreport->Name());
    EXPECT_TRUE(form->Modified());
}

// --- wizard buttons

class CountingWizard : public TrpCustomWizard {
public:
    using TrpCustomWizard::TrpCustomWizard;
    QString GetDescription() const override { return QStringLiteral("Counting wizard"); }
    bool Execute() override
    {
        ++Runs;
        return true;
    }
    static inline int Runs = 0;
};

TEST_F(ObjectTools, OnlyToolbarWizardsGetButtonsAndABarToShow)
{
    auto* page = AddPage();
    Open(page);
    // The standard wizards live in the New Item dialog: no bar.
    EXPECT_TRUE(form->ToolBar(QStringLiteral("ExtraToolsTB"))->actions().isEmpty());
    EXPECT_FALSE(form->Action(QStringLiteral("ExtraTBCmd"))->isVisible());
    // The bar's buttons are built when the form opens, so the form is closed and reopened after
    // the wizard is registered.
    form->CloseNow();

    RegisterWizardClass(QStringLiteral("CountingWizard"),
                        [](TrpCustomDesigner* designer) { return std::make_unique<CountingWizard>(designer); });
    // The last argument marks the wizard for the tool bar, which is what gives it a button here.
    GetWizardRegistry().Register(QStringLiteral("CountingWizard"), QImage(), true);
    // Runs is static, so it is reset before the click is counted.
    CountingWizard::Runs = 0;
    Open(page);
    QToolBar* extra = form->ToolBar(QStringLiteral("ExtraToolsTB"));
    const auto buttons = extra->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    QToolButton* wizard = nullptr;
    // Only direct children named with the WizardB prefix count; the last match is kept.
    for (QToolButton* button : buttons) {
        if (button->objectName().startsWith(QLatin1String("WizardB")))
            wizard = button;
    }
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->toolTip(), QStringLiteral("Counting wizard"));
    // The button's tooltip comes from GetDescription, and its size is fixed at 22 by 22.
    EXPECT_EQ(wizard->size(), QSize(22, 22));
    EXPECT_TRUE(form->Action(QStringLiteral("ExtraTBCmd"))->isVisible());
    wizard->click();
    EXPECT_EQ(CountingWizard::Runs, 1);
    EXPECT_TRUE(form->Modified());
    // Both registrations are global and are removed so later tests see no extra wizard.
    GetWizardRegistry().Unregister(u"CountingWizard");
    UnregisterWizardClass(u"CountingWizard");
}

// --- bands

TEST_F(ObjectTools, ASecondPageHeaderIsNotOffered)
{
    auto* page = AddPage();
    Open(page);
    auto* popup = form->findChild<QMenu*>(QStringLiteral("BandsPopup"));
    // Reads whether a named item of the bands popup is enabled; the popup must have been prepared
    // by BandsPopupPopup first.
    const auto enabled = [&](const char* name) {
        return popup->findChild<QAction*>(QString::fromLatin1(name))->isEnabled();
    };
    // Preparing the popup sets each item's enabled state from the bands the page already has.
    form->BandsPopupPopup();
    for (const char* name : {"ReportTitleMI", "PageHeaderMI", "PageFooterMI", "HeaderMI", "MasterDataMI",
                             "ColumnHeaderMI", "OverlayMI", "MasterDataMI1", "ChildMI1"})
        EXPECT_TRUE(enabled(name)) << name;
    SaveScreenshot(*popup, QStringLiteral("band-menu"));
    // Triggering items adds bands directly, without showing the popup.
    popup->findChild<QAction*>(QStringLiteral("PageHeaderMI"))->trigger();
    popup->findChild<QAction*>(QStringLiteral("ColumnFooterMI"))->trigger();
    // The popup is prepared again so the enabled states reflect the new page header and column
    // footer.
    form->BandsPopupPopup();
    // A page can have one page header and one column footer, so both items turn off once each band
    // exists.
    EXPECT_FALSE(enabled("PageHeaderMI"));
    EXPECT_FALSE(enabled("ColumnFooterMI"));
    // Bands of other kinds may come as often as wanted.
    EXPECT_TRUE(enabled("HeaderMI"));
    EXPECT_TRUE(enabled("MasterDataMI"));
    // The menu adds exactly one band of each kind to the page.
    EXPECT_EQ(ChildrenOfClass(page, QStringLiteral("TrpPageHeader")).size(), 1u);
    EXPECT_EQ(ChildrenOfClass(page, QStringLiteral("TrpColumnFooter")).size(), 1u);
}

TEST_F(ObjectTools, BandsTakeTheSizeOfTheUnits)
{
    auto* page = AddPage();
    Open(page);
    auto* popup = form->findChild<QMenu*>(QStringLiteral("BandsPopup"));
    auto* vertical = popup->findChild<QMenu*>(QStringLiteral("VerticalbandsMI"));
    const struct {
        TrpDesignerUnits units;
        double size;
    } rows[] = {{duCM, 22.68}, {duInches, 28.8}, {duPixels, 20}, {duChars, 17}};
    for (const auto& row : rows) {
        form->SetUnits(row.units);
        form->BandsPopupPopup();
        popup->findChild<QAction*>(QStringLiteral("HeaderMI"))->trigger();
        // The new band becomes the selection, which is how the test finds it.
        auto* band = dynamic_cast<TrpBand*>(form->SelectedObjects().front().data());
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->ClassName(), QStringLiteral("TrpHeader"));
        EXPECT_FALSE(band->Vertical);
        EXPECT_NEAR(band->Height(), row.size, 1e-9) << row.units;
        EXPECT_EQ(band->Parent(), page);

        // Vertical bands come from a submenu of the bands popup; the new column gets the unit size
        // as both its left and its width.
        vertical->findChild<QAction*>(QStringLiteral("MasterDataMI1"))->trigger();
        auto* column = dynamic_cast<TrpBand*>(form->SelectedObjects().front().data());
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->ClassName(), QStringLiteral("TrpMasterData"));
        EXPECT_TRUE(column->Vertical);
        EXPECT_NEAR(column->Left(), row.size, 1e-9) << row.units;
        EXPECT_NEAR(column->Width(), row.size, 1e-9) << row.units;
    }
    // After adding bands the select tool is active and the report is marked modified.
    EXPECT_TRUE(Button("ObjectSelectB")->isChecked());
    EXPECT_TRUE(form->Modified());
}

TEST_F(ObjectTools, WithFreeBandsANewBandGoesBelowTheLowestOnTheGrid)
{
    auto* page = AddPage();
    Open(page);
    form->SetUnits(duPixels); // a 4-pixel grid
    // With free placement a new band is not stacked automatically but put below the lowest band.
    form->Workspace()->SetFreeBandsPlacement(true);
    auto* popup = form->findChild<QMenu*>(QStringLiteral("BandsPopup"));
    form->BandsPopupPopup();
    popup->findChild<QAction*>(QStringLiteral("MasterDataMI"))->trigger();
    auto* first = static_cast<TrpBand*>(form->SelectedObjects().front().data());
    // The first band now ends at 100 + 50.5 = 150.5, which is not on the 4-pixel grid.
    first->SetTop(100);
    first->SetHeight(50.5);
    popup->findChild<QAction*>(QStringLiteral("FooterMI"))->trigger();
    auto* second = static_cast<TrpBand*>(form->SelectedObjects().front().data());
    // The expected top is the first band's bottom plus the band header and four units, rounded to
    // the nearest multiple of 4.
    const double raw = 150.5 + form->Workspace()->BandHeader() + 4;
    EXPECT_NEAR(second->Top(), std::nearbyint(raw / 4) * 4, 1e-9);
    // The remainder check proves the rounding landed on the grid, and the next check that the new
    // band lies below the first.
    EXPECT_EQ(std::fmod(second->Top(), 4.0), 0.0);
    EXPECT_GT(second->Top(), 150.5);
}

// --- formatting

TEST_F(ObjectTools, AFontChangeClearsTheMemoStyleOtherChangesKeepIt)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    TrpMemoView* memo = AddMemo(band, 10, 10);
    // A style with a 20-point font gives the memo something to lose when a change clears its
    // style.
    TrpStyleItem* style = report.Styles().Add();
    style->SetName(QStringLiteral("Title"));
    style->Font().SetSize(20);
    Open(page);
    Select({memo});
    struct Row {
        const char* control;
        bool clears;
    };
    // Alignment and snapping to the grid keep the style; font size, bold, a frame line and the
    // shadow clear it.
    const Row rows[] = {{"TextAlignCenterB", false}, {"TextAlignMiddleB", false}, {"FontSizeCB", true},
                        {"BoldB", true},            {"FrameTopB", true},        {"ShadowB", true},
                        {"SetToGridB", false}};
    for (const Row& row : rows) {
        // The style is set again before each row, so every row starts from a memo that has the
        // style.
        memo->SetStyle(QStringLiteral("Title"));
        ASSERT_EQ(memo->Style(), QStringLiteral("Title"));
        QWidget* control = form->Control(QString::fromLatin1(row.control));
        // The font size box takes an edit text of 12 and is applied through ToolButtonClick; the
        // other rows are plain tool buttons.
        if (auto* box = qobject_cast<QComboBox*>(control)) {
            box->setEditText(QStringLiteral("12"));
            form->ToolButtonClick(box);
        } else {
            qobject_cast<QToolButton*>(control)->click();
        }
        EXPECT_EQ(memo->Style().isEmpty(), row.clears) << row.control;
        // The font size row also proves the size was applied, not only that the style was dropped.
        if (QLatin1String(row.control) == QLatin1String("FontSizeCB")) {
            EXPECT_EQ(memo->Font().Size(), 12);
        }
    }
}

// Choosing a style gives the memo the style's font and frame; the tool bar shows them at once,
// not the look the memo had before (until another object was chosen).
TEST_F(ObjectTools, ChoosingAStyleShowsItsFontAndFrameInTheToolBar)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    TrpMemoView* memo = AddMemo(band, 10, 10);
    memo->Font().SetName(QStringLiteral("Arial"));
    memo->Font().SetSize(10);
    TrpStyleItem* style = report.Styles().Add();
    style->SetName(QStringLiteral("Title"));
    style->Font().SetName(QStringLiteral("Courier New"));
    style->Font().SetSize(20);
    style->Font().SetStyle(kFontStyleBold);
    style->Frame().Typ = SetBit(ftTop);
    Open(page);
    Select({memo});
    auto* box = qobject_cast<QComboBox*>(form->Control(QStringLiteral("StyleCB")));
    auto* size = qobject_cast<QComboBox*>(form->Control(QStringLiteral("FontSizeCB")));
    auto* name = qobject_cast<QComboBox*>(form->Control(QStringLiteral("FontNameCB")));
    ASSERT_NE(box, nullptr);
    // Before the style is chosen the tool bar shows the memo's own 10-point font.
    ASSERT_EQ(size->currentText(), QStringLiteral("10"));
    const int index = box->findText(QStringLiteral("Title"));
    // Index 0 is the no-style entry, so the style must be found above it.
    ASSERT_GT(index, 0);
    box->setCurrentIndex(index);
    // Setting the index alone does not apply the style; the activated signal is what a user's
    // choice sends.
    emit box->activated(index);
    ASSERT_EQ(memo->Style(), QStringLiteral("Title"));
    ASSERT_EQ(memo->Font().Size(), 20);
    EXPECT_EQ(size->currentText(), QStringLiteral("20"));
    EXPECT_EQ(name->currentText(), QStringLiteral("Courier New"));
    EXPECT_TRUE(Button("BoldB")->isChecked());
    EXPECT_TRUE(Button("FrameTopB")->isChecked());
    EXPECT_EQ(box->currentText(), QStringLiteral("Title"));
    // And back to no style: the memo keeps the look, the box shows its first entry.
    box->setCurrentIndex(0);
    emit box->activated(0);
    // Going back to no style clears the style name but leaves the memo's look as the style gave
    // it, 20 points.
    EXPECT_TRUE(memo->Style().isEmpty());
    EXPECT_EQ(size->currentText(), QStringLiteral("20"));
    EXPECT_EQ(box->currentIndex(), 0);
}

TEST_F(ObjectTools, SetToGridGivesANarrowObjectOneStep)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    TrpMemoView* memo = AddMemo(band, 10.2, 7.1, 1.5, 20);
    Open(page);
    // On the 4-pixel grid 10.2 snaps to 12 and 7.1 to 8, and a width of 1.5 would round to 0, so
    // it becomes one grid step of 4 instead.
    form->SetUnits(duPixels); // a 4-pixel grid
    Select({memo});
    Button("SetToGridB")->click();
    EXPECT_DOUBLE_EQ(memo->Left(), 12);
    EXPECT_DOUBLE_EQ(memo->Top(), 8);
    EXPECT_DOUBLE_EQ(memo->Width(), 4);
    EXPECT_DOUBLE_EQ(memo->Height(), 20);
}

TEST_F(ObjectTools, FormattingButtonsTable)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    TrpMemoView* memo = AddMemo(band, 10, 10);
    TrpMemoView* locked = AddMemo(band, 200, 10);
    // The restricted memo is in the same selection; every row must leave it untouched.
    locked->SetRestrictions(1u << rfDontModify);
    Open(page);
    Select({memo, locked});
    struct Row {
        const char* name;
        std::function<void()> act;
        std::function<bool()> check;
    };
    auto* frameWidth = qobject_cast<QComboBox*>(form->Control(QStringLiteral("FrameWidthCB")));
    auto* rotation = form->findChild<QMenu*>(QStringLiteral("RotationPopup"));
    // The rows run in order and each builds on the state the previous ones left, so they cannot be
    // reordered without changing the checks.
    const Row rows[] = {
        {"top line", [&] { Button("FrameTopB")->click(); }, [&] { return memo->Frame().Typ == SetBit(ftTop); }},
        {"left line", [&] { Button("FrameLeftB")->click(); },
         [&] { return memo->Frame().Typ == (SetBit(ftTop) | SetBit(ftLeft)); }},
        {"top line off", [&] { Button("FrameTopB")->click(); }, [&] { return memo->Frame().Typ == SetBit(ftLeft); }},
        {"no lines", [&] { Button("FrameNoB")->click(); }, [&] { return memo->Frame().Typ == 0; }},
        {"shadow", [&] { Button("ShadowB")->click(); }, [&] { return memo->Frame().DropShadow; }},
        {"centre", [&] { Button("TextAlignCenterB")->click(); }, [&] { return memo->HAlign == haCenter; }},
        {"centre up: block", [&] { Button("TextAlignCenterB")->click(); }, [&] { return memo->HAlign == haBlock; }},
        {"middle", [&] { Button("TextAlignMiddleB")->click(); }, [&] { return memo->VAlign == vaCenter; }},
        {"middle up: bottom", [&] { Button("TextAlignMiddleB")->click(); }, [&] { return memo->VAlign == vaBottom; }},
        {"frame width with a comma",
         [&] {
             // The box is read with C formats in force, and a comma in the text still gives 1.5.
             frameWidth->setEditText(QStringLiteral("1,5"));
             form->ToolButtonClick(frameWidth);
         },
         [&] { return memo->Frame().Width() == 1.5; }},
        {"rotation 90",
         [&] {
             rotation->findChild<QAction*>(QStringLiteral("R90MI"))->trigger();
         },
         [&] { return memo->Rotation() == 90; }},
        {"frame style",
         [&] {
             TrpLineSelector* selector = form->FrameStyleBClick();
             // The index passed is 5 + 3 × 16 + 2 = 55.
             selector->Pick(5 + 3 * 16 + 2); // the fourth row: dash-dot
         },
         [&] { return memo->Frame().Style() == fsDashDot; }},
    };
    for (const Row& row : rows) {
        // Each check runs straight after its action, and the row name is printed on failure.
        row.act();
        EXPECT_TRUE(row.check()) << row.name;
    }
    // The restricted memo kept everything.
    EXPECT_EQ(locked->Frame().Typ, 0u);
    EXPECT_EQ(locked->HAlign, haLeft);
    EXPECT_EQ(locked->Rotation(), 0);
    EXPECT_FALSE(locked->Frame().DropShadow);
}

TEST_F(ObjectTools, TheFrameButtonsShowTheFrameLinesOfTheObject)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    TrpMemoView* memo = AddMemo(band, 10, 10);
    memo->Frame().Typ = SetBit(ftLeft) | SetBit(ftBottom);
    Open(page);
    Select({memo});
    // The frame buttons take their checked states from the memo's frame when the selection is set.
    EXPECT_TRUE(Button("FrameLeftB")->isChecked());
    EXPECT_TRUE(Button("FrameBottomB")->isChecked());
    EXPECT_FALSE(Button("FrameTopB")->isChecked());
    EXPECT_FALSE(Button("FrameRightB")->isChecked());
    // Switching a line on keeps the others.
    Button("FrameTopB")->click();
    // Switching a line on adds its bit to the existing set instead of replacing it.
    EXPECT_EQ(memo->Frame().Typ, SetBit(ftLeft) | SetBit(ftBottom) | SetBit(ftTop));
}

// The width box shows the selected object's frame width, one of its own or not: it showed its
// first item, 0.1, whatever the frame.
TEST_F(ObjectTools, TheFrameWidthBoxShowsTheWidthOfTheFrame)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    Open(page);
    auto* box = qobject_cast<QComboBox*>(form->Control(QStringLiteral("FrameWidthCB")));
    ASSERT_NE(box, nullptr);
    // Widths both in the box's list (1, 0.1, 10) and outside it (2.5) are shown in the box's text,
    // written without trailing zeros.
    for (const auto& [width, shown] : {std::pair{1.0, "1"}, {2.5, "2.5"}, {0.1, "0.1"}, {10.0, "10"}}) {
        // A fresh memo each round makes the box change from the previous selection's width.
        TrpMemoView* memo = AddMemo(band, 10, 10);
        memo->Frame().SetWidth(width);
        Select({memo});
        EXPECT_EQ(box->currentText(), QString::fromLatin1(shown)) << width;
    }
}

TEST_F(ObjectTools, FrameWidthsComeWithTheLocaleSeparator)
{
    FormatSettings formats = FormatSettings::C();
    // A comma separator must reach the items of the frame width box.
    formats.DecimalSeparator = u',';
    DesignerRuntime::SetFormats(formats);
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    TrpMemoView* memo = AddMemo(band, 10, 10);
    Open(page);
    Select({memo});
    auto* box = qobject_cast<QComboBox*>(form->Control(QStringLiteral("FrameWidthCB")));
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // The items are the fixed width list, written with the comma.
    EXPECT_EQ(items.join(u' '), QStringLiteral("0,1 0,5 1 1,5 2 3 4 5 6 7 8 9 10"));
    // Item 3 is "1,5", which is applied back to the frame as 1.5.
    box->setCurrentIndex(3);
    emit box->activated(3);
    EXPECT_EQ(memo->Frame().Width(), 1.5);
    // The formats are global, so C formats are restored for the following tests.
    DesignerRuntime::SetFormats(FormatSettings::C());
}

TEST_F(ObjectTools, ColourSelectorsStartFromTheFirstViewAndFillEveryObject)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    TrpMemoView* a = AddMemo(band, 10, 10);
    TrpMemoView* b = AddMemo(band, 200, 10);
    a->Color = 0x00FF00;
    a->Frame().SetColor(0x808080);
    Open(page);
    // a comes first in the selection, so the selectors show a's colours, not b's.
    Select({a, b});
    TrpColorSelector* fill = form->FontColorBClick(Button("FillColorB"));
    // The selector opened for the fill button starts from the first selected view's fill colour.
    EXPECT_EQ(form->PickedColor(), 0x00FF00);
    EXPECT_EQ(fill->BtnCaption(), QStringLiteral("Other..."));
    // A pick applies to every selected view, so both memos end with no colour.
    fill->Pick(10, 10); // the first cell: no colour
    EXPECT_EQ(a->Color, clNone);
    EXPECT_EQ(b->Color, clNone);
    TrpColorSelector* frame = form->FontColorBClick(Button("FrameColorB"));
    // The frame colour selector likewise starts from a's frame colour.
    EXPECT_EQ(form->PickedColor(), 0x808080);
    frame->Pick(64, 28);
    EXPECT_EQ(a->Frame().Color(), 0x0000FF);
    EXPECT_EQ(b->Frame().Color(), 0x0000FF);
    TrpColorSelector* font = form->FontColorBClick(Button("FontColorB"));
    font->Pick(64, 10); // first row, fourth cell: 0x000080
    EXPECT_EQ(a->Font().Color(), 0x000080);
    EXPECT_TRUE(form->Modified());
}

// The fill colour reaches what has a fill besides views: a report page, a dialog page (and the
// workspace showing it), a dialog control.
TEST_F(ObjectTools, FillColourReachesPagesAndDialogControls)
{
    auto* page = AddPage();
    auto* dialogPage = new TrpDialogPage(&report);
    dialogPage->SetName(QStringLiteral("Dialog1"));
    auto* control = new TestDialogButton;
    control->SetName(QStringLiteral("Button1"));
    control->AttachTo(dialogPage);
    Open(page);
    // Opens the fill colour selector for the current selection and picks at a grid point inside
    // it.
    const auto fill = [&](int x, int y) {
        TrpColorSelector* selector = form->FontColorBClick(Button("FillColorB"));
        ASSERT_NE(selector, nullptr);
        selector->Pick(x, y);
    };
    Select({page});
    // With the page itself selected the pick colours the page.
    fill(64, 28); // second row, fourth cell: 0x0000FF
    EXPECT_EQ(page->Color(), 0x0000FF);
    EXPECT_TRUE(form->Modified());

    form->SetPage(dialogPage);
    Select({dialogPage});
    fill(82, 28); // second row, fifth cell: 0x00FF00
    EXPECT_EQ(dialogPage->Color(), 0x00FF00);
    // The workspace showing a dialog page takes that page's colour too.
    EXPECT_EQ(form->Workspace()->Color(), 0x00FF00);
    Select({control});
    fill(64, 28);
    EXPECT_EQ(control->Color(), 0x0000FF);
    // A control's fill changes the control only, and the workspace keeps the dialog page's colour.
    EXPECT_EQ(form->Workspace()->Color(), 0x00FF00) << "a control's fill leaves the workspace as it was";
}

// All lines and no lines change the frame at once: the four line buttons show it at once.
TEST_F(ObjectTools, AllAndNoFrameLinesShowOnTheLineButtons)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    TrpMemoView* memo = AddMemo(band, 10, 10);
    Open(page);
    Select({memo});
    const char* const lines[] = {"FrameTopB", "FrameBottomB", "FrameLeftB", "FrameRightB"};
    // All lines sets every frame bit at once, and the four line buttons must follow without a new
    // selection.
    Button("FrameAllB")->click();
    EXPECT_EQ(memo->Frame().Typ, kAllFrameSides);
    for (const char* name : lines)
        EXPECT_TRUE(Button(name)->isChecked()) << name;
    Button("FrameNoB")->click();
    EXPECT_EQ(memo->Frame().Typ, 0u);
    for (const char* name : lines)
        EXPECT_FALSE(Button(name)->isChecked()) << name;
    // Underline, the one font style no other test presses, switches on and off.
    Button("UnderlineB")->click();
    EXPECT_EQ(memo->Font().Style(), kFontStyleUnderline);
    Button("UnderlineB")->click();
    EXPECT_EQ(memo->Font().Style(), 0u);
}

TEST_F(ObjectTools, TheHighlightOfTheFirstMemoGoesToEveryOther)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    TrpMemoView* a = AddMemo(band, 10, 10);
    TrpMemoView* b = AddMemo(band, 200, 10);
    Open(page);
    Select({a, b});
    modal.Then<TrpHighlightEditorForm>([](TrpHighlightEditorForm& editor) {
        // The modal script checks italic in the highlight editor and confirms before the button
        // opens it.
        editor.ItalicCB->setChecked(true);
        editor.OkB->click();
    });
    // The editor opens for the first selected memo, and its result is applied to every selected
    // memo.
    Button("HighlightB")->click();
    EXPECT_EQ(a->Highlight().Font().Style(), kFontStyleItalic);
    EXPECT_EQ(b->Highlight().Font().Style(), kFontStyleItalic);
    EXPECT_TRUE(form->Modified());
}

TEST_F(ObjectTools, TheDotMatrixFontMenuSwitchesFontStyleElements)
{
    // The report is switched to dot matrix before the form opens, so the form starts in that mode.
    report.DotMatrixReport = true;
    auto* page = new TrpDMPPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
    TrpMasterData* band = AddBand(page);
    auto* memo = new TrpDMPMemoView(band);
    memo->SetName(QStringLiteral("DMPMemo1"));
    Open(page);
    Select({memo});
    QToolButton* fontButton = Button("FontB");
    auto* menu = form->findChild<QMenu*>(QStringLiteral("DMPPopup"));
    // On a dot-matrix page the font button carries the DMP menu in place of opening the font
    // dialog.
    EXPECT_EQ(fontButton->menu(), menu);
    const auto item = [&](const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); };
    // Each item switches one bit of the memo's font style: bold and 15 cpi are set here, then bold
    // is switched off below.
    item("BoldMI")->trigger();
    item("N15cpiMI")->trigger();
    EXPECT_EQ(memo->FontStyle(), SetBit(fsxBold) | SetBit(fsx15cpi));
    EXPECT_TRUE(item("BoldMI")->isChecked());
    EXPECT_FALSE(item("ItalicMI")->isChecked());
    item("BoldMI")->trigger();
    EXPECT_EQ(memo->FontStyle(), SetBit(fsx15cpi));
    EXPECT_FALSE(item("BoldMI")->isChecked());
    // The font button only drops the menu down here: no font dialog.
    form->ToolButtonClick(fontButton);
    EXPECT_EQ(memo->FontStyle(), SetBit(fsx15cpi));
}

// --- the alignment palette

TEST_F(ObjectTools, SpacingSortsThePositionsAsNumbers)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    Open(page);
    struct Row {
        std::vector<double> lefts; // in selection order
        std::vector<double> expected;
    };
    // Each row gives left edges in selection order and the lefts expected afterwards; the
    // outermost two stay, and the others are spread in equal steps between them, such as -20 and
    // 10500 giving (-20 + 10500) / 2 = 5240.
    const Row rows[] = {
        {{0, 10, 100}, {0, 50, 100}},
        {{100, 0, 10}, {100, 0, 50}},
        {{-20, 10, 10500}, {-20, 5240, 10500}},
        // As texts "-005" sorted before "-020" and "10500" before "2000".
        {{-5, -20, 100}, {40, -20, 100}},
        {{2000, 10500, 0}, {5250, 10500, 0}},
        // Equal positions keep the selection's order.
        {{0, 0, 90}, {0, 45, 90}},
        {{0, 30, 60, 300}, {0, 100, 200, 300}},
    };
    // Memos from earlier rows stay on the band; only the current row's memos are selected.
    for (const Row& row : rows) {
        std::vector<TrpMemoView*> memos;
        form->SelectedObjects().clear();
        for (double left : row.lefts) {
            memos.push_back(AddMemo(band, left, 10, 10, 10));
            // Memos are selected in the row's order, which decides which of two equal positions
            // comes first.
            form->SelectedObjects().emplace_back(memos.back());
        }
        // The spacing works on the form's selection directly, without Select's notifications.
        form->SpaceHorzBClick();
        for (size_t i = 0; i < memos.size(); ++i)
            EXPECT_DOUBLE_EQ(memos[i]->Left(), row.expected[i]) << row.lefts[0] << ' ' << i;
        // The same along the vertical.
        form->SelectedObjects().clear();
        // The same values are reused as tops, so the vertical spacing is checked against the same
        // expected list.
        for (size_t i = 0; i < memos.size(); ++i) {
            memos[i]->SetTop(row.lefts[i]);
            form->SelectedObjects().emplace_back(memos[i]);
        }
        form->SpaceVertBClick();
        for (size_t i = 0; i < memos.size(); ++i)
            EXPECT_DOUBLE_EQ(memos[i]->Top(), row.expected[i]) << row.lefts[0] << ' ' << i;
    }
}

TEST_F(ObjectTools, AlignmentCommandsTable)
{
    auto* page = AddPage();
    TrpMasterData* band = AddBand(page);
    TrpMemoView* reference = AddMemo(band, 100, 40, 80, 20);
    TrpMemoView* other = AddMemo(band, 10, 10, 40, 10);
    TrpMemoView* fixed = AddMemo(band, 300, 70, 40, 10);
    // The fixed memo may neither move nor be resized, so no command may change it.
    fixed->SetRestrictions((1u << rfDontMove) | (1u << rfDontSize));
    Open(page);
    struct Row {
        const char* button;
        double left, top, width, height; // of `other` afterwards
    };
    // Expected bounds of other after each command, aligned to reference (100, 40, 80 × 20): for
    // example rights gives 100 + 80 − 40 = 140 and vertical centres 40 + 10 − 5 = 45.
    const Row rows[] = {
        {"AlignLeftsB", 100, 10, 40, 10},     {"AlignRightsB", 140, 10, 40, 10},
        {"AlignTopsB", 10, 40, 40, 10},       {"AlignBottomsB", 10, 50, 40, 10},
        {"AlignHorzCentersB", 120, 10, 40, 10}, {"AlignVertCentersB", 10, 45, 40, 10},
        {"SameWidthB", 10, 10, 80, 10},       {"SameHeightB", 10, 10, 40, 20},
        {"CenterHorzB", 339.05, 10, 40, 10},
    };
    for (const Row& row : rows) {
        // other is put back before each row, so each command starts from the same bounds.
        other->SetBounds(10, 10, 40, 10);
        // reference is selected first, which makes it the object the others are aligned to.
        Select({reference, other, fixed});
        // Clearing the modified flag lets each row prove that its own command marked the report.
        form->SetModified(false);
        Button(row.button)->click();
        if (QLatin1String(row.button) == QLatin1String("CenterHorzB")) {
            // Centring is checked against the band's width, not against the row's left value.
            EXPECT_NEAR(other->Left(), (band->Width() - 40) / 2, 1e-9);
        } else {
            EXPECT_DOUBLE_EQ(other->Left(), row.left) << row.button;
        }
        EXPECT_DOUBLE_EQ(other->Top(), row.top) << row.button;
        EXPECT_DOUBLE_EQ(other->Width(), row.width) << row.button;
        EXPECT_DOUBLE_EQ(other->Height(), row.height) << row.button;
        EXPECT_DOUBLE_EQ(fixed->Left(), 300) << row.button;
        EXPECT_DOUBLE_EQ(fixed->Top(), 70) << row.button;
        EXPECT_DOUBLE_EQ(fixed->Width(), 40) << row.button;
        EXPECT_TRUE(form->Modified()) << row.button;
    }
    // One object is not enough to align to.
    other->SetBounds(10, 10, 40, 10);
    // With one object selected there is nothing to align to, so other keeps its left of 10.
    Select({other});
    Button("AlignLeftsB")->click();
    EXPECT_DOUBLE_EQ(other->Left(), 10);
}

} // namespace
