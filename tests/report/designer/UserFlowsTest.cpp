// Faults met by driving the designer window as a person does: each test replays the steps
// that went wrong.
#include "DesignerWindowFixture.h"
#include "report/designer/DesignerInput.h"
#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpDesgn.h"
#include "report/designer/rpDesgnCtrls.h"
#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpDesgnWorkspace.h"

#include "LayoutLocale.h"
#include "RecordingPaintDevice.h"
#include "ReportFakes.h"
#include "report/core/PropertyRegistry.h"
#include "report/designer/rpDataTree.h"
#include "report/designer/rpDsgnImages.h"
#include "report/designer/rpDsgnIntfEditors.h"
#include "report/designer/rpInsp.h"
#include "report/designer/rpPageEditor.h"
#include "report/designer/rpReportTree.h"
#include "report/designer/rpSynMemo.h"
#include "report/core/Services.h"
#include "report/script/ScriptedUi.h"
#include "report/script/ui/QtUiService.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

// A steady clock the test moves itself.
class ManualClock : public platform::Clock {
public:
    std::chrono::system_clock::time_point UtcNow() const override { return {}; }
    std::chrono::steady_clock::time_point SteadyNow() const override { return now; }
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

// The node of the report tree named `name`, at any level; null when there is none.
QTreeWidgetItem* NodeOf(QTreeWidget* tree, const QString& name)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// A click on `node` of the report tree, scrolled into view first.
void ClickNode(QTreeWidget* tree, QTreeWidgetItem* node)
{
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(node).center());
    QApplication::processEvents();
}

class UserFlows : public DesignerWindowFixture {
protected:
    void SetUp() override
    {
        DesignerWindowFixture::SetUp();
        memo->SetBounds(3 * 37.7953, 10, 37.7953, 18);
    }

    // The window on its third tab, the page left to the window's start.
    TrpDesignerForm* Open()
    {
        form = std::make_unique<TrpDesignerForm>(&report, false);
        report.SetDesigner(form.get());
        form->Start();
        form->resize(1000, 700);
        form->show();
        form->SetTabIndex(2);
        return form.get();
    }
};

// Where a widget stands in a window: x from the window's left and from its right edge.
struct Place {
    int fromLeft = 0;
    int fromRight = 0;
};

Place PlaceIn(const QWidget& window, const QWidget* widget)
{
    EXPECT_NE(widget, nullptr);
    if (widget == nullptr)
        return {};
    const int left = widget->mapTo(&window, QPoint(0, 0)).x();
    return {left, window.width() - left - widget->width()};
}

using RightToLeftDesigner = DesignerWindowFixture;

TEST_F(RightToLeftDesigner, DialogsMirrorTheirControlsAndThePageKeepsItsRulerAtItsLeft)
{
    struct Seen {
        Qt::LayoutDirection window = Qt::LeftToRight;
        Qt::LayoutDirection dialog = Qt::LeftToRight;
        Place ok, cancel;
        int rulerX = 0, pageX = 0;
    };
    const auto look = [&] {
        Seen seen;
        Open();
        seen.window = form->layoutDirection();
        seen.rulerX = PlaceIn(*form, form->findChild<QWidget*>(QStringLiteral("LeftRuler"))).fromLeft;
        seen.pageX = PlaceIn(*form, form->findChild<QWidget*>(QStringLiteral("ScrollBox"))).fromLeft;
        modal.Then<TrpPageEditorForm>([&](TrpPageEditorForm& dialog) {
            dialog.resize(500, 400);
            dialog.show();
            QApplication::processEvents();
            seen.dialog = dialog.layoutDirection();
            seen.ok = PlaceIn(dialog, dialog.OkB);
            seen.cancel = PlaceIn(dialog, dialog.CancelB);
            dialog.CancelB->click();
        });
        TriggerDesignerCommand(*form, "PageSettingsCmd");
        EXPECT_TRUE(modal.Steps.empty());
        form->CloseNow();
        form.reset();
        return seen;
    };
    const auto expectMirrored = [](const Seen& ltr, const Seen& rtl) {
        EXPECT_EQ(rtl.dialog, Qt::RightToLeft);
        for (const auto& [name, l, r] : {std::tuple{"OK", ltr.ok, rtl.ok}, {"Cancel", ltr.cancel, rtl.cancel}}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(r.fromRight, l.fromLeft);
            EXPECT_NE(r.fromLeft, l.fromLeft);
        }
        // The page is drawn as it prints: its left ruler stays at its left.
        EXPECT_EQ(rtl.rulerX, ltr.rulerX);
        EXPECT_LT(rtl.rulerX, rtl.pageX);
    };
    ReportDesktop::start();
    const Seen ltr = look();
    EXPECT_EQ(ltr.dialog, Qt::LeftToRight);
    EXPECT_LT(ltr.rulerX, ltr.pageX);
    {
        // A right-to-left locale lays the program out right to left from its start-up on.
        const LayoutLocale hebrew(QLocale(QLocale::Hebrew, QLocale::Israel));
        ASSERT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
        const Seen rtl = look();
        EXPECT_EQ(rtl.window, Qt::RightToLeft);
        expectMirrored(ltr, rtl);
    }
    ASSERT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    // A designer component of a right-to-left language mirrors the designer's dialogs.
    TrpDesigner component;
    component.RTLLanguage = true;
    expectMirrored(ltr, look());
}

// Selecting an object used to hand the rulers its size in pixels as their length and its
// pixel position as their mark: the top ruler shrank to the object's width and the left one
// almost vanished.
TEST_F(UserFlows, RulersKeepTheSheetLengthWhenAnObjectIsSelected)
{
    auto form = Open();
    ASSERT_EQ(form->Units(), duCM);
    auto* top = form->findChild<TrpRuler*>(QStringLiteral("TopRuler"));
    auto* left = form->findChild<TrpRuler*>(QStringLiteral("LeftRuler"));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(left, nullptr);
    QWidget* sheet = form->Workspace()->MarginsPanel();
    ASSERT_NE(sheet, nullptr);
    for (int scale : {100, 200}) {
        form->SetScale(scale / 100.0);
        form->SelectedObjects().clear();
        form->SelectedObjects().emplace_back(memo);
        form->NotifyPosition(QRectF(memo->AbsLeft(), memo->AbsTop(), memo->Width(), memo->Height()));
        EXPECT_EQ(top->Size(), sheet->width()) << scale;
        EXPECT_EQ(left->Size(), sheet->height()) << scale;
        EXPECT_GT(top->Size(), 700 * scale / 100) << scale;
        // The marks stand at the object's left and top, in centimetres.
        EXPECT_NEAR(top->Position(), 3.0, 1e-6) << scale;
        EXPECT_NEAR(left->Position(), memo->AbsTop() / 37.7953, 1e-6) << scale;
    }
}

// The workspace reports left, top, width and height; the status bar read the last two as the
// far corner, so while an object was drawn it showed its size less its position.
TEST_F(UserFlows, StatusBarShowsTheSizeOfTheObjectBeingDrawn)
{
    auto form = Open();
    ASSERT_TRUE(form->PressObjectButton(QStringLiteral("TrpMemoView"), 0));
    DesignerInput input(*form->Workspace());
    input.Move(QPointF(40, 60));
    input.Press(QPointF(40, 60));
    input.DragTo(QPointF(160, 85));
    const TrpInsertion insertion = form->Workspace()->Insertion();
    ASSERT_GT(insertion.Width, 100);
    const auto pair = [](double a, double b) {
        return QString::number(a / 37.7953, 'f', 2) + QStringLiteral("; ") + QString::number(b / 37.7953, 'f', 2);
    };
    EXPECT_EQ(form->Coord(1).toStdString(), pair(insertion.Left, insertion.Top).toStdString());
    EXPECT_EQ(form->Coord(2).toStdString(), pair(insertion.Width, insertion.Height).toStdString());
    input.Release(QPointF(160, 85));
    // Afterwards the new object's own size.
    ASSERT_EQ(form->SelectedObjects().size(), 1u);
    TrpComponent* made = form->SelectedObjects().front().data();
    ASSERT_NE(made, nullptr);
    input.Move(QPointF(300, 300));
    EXPECT_EQ(form->Coord(2).toStdString(), pair(made->Width(), made->Height()).toStdString());
}

// Enter on a selected memo and a double click on it open its text editor.
TEST_F(UserFlows, EnterAndDoubleClickOpenTheMemoEditor)
{
    ScriptedUi scripted(QStringList{});
    QStringList opened;
    scripted.OnModal = [&](QObject& dialog, const QString&) {
        opened << dialog.metaObject()->className() + QStringLiteral(":") + dialog.objectName();
        return 2;
    };
    ReportServices::SetUi(&scripted);
    auto form = Open();
    form->SelectedObjects().clear();
    form->SelectedObjects().emplace_back(memo);
    form->Workspace()->AfterSelectionChange();
    DesignerInput input(*form->Workspace());
    input.Key(Qt::Key_Return);
    EXPECT_EQ(opened.size(), 1) << opened.join(u',').toStdString();
    input.DoubleClick(QPointF(memo->AbsLeft() + 5, memo->AbsTop() + 5));
    EXPECT_EQ(opened.size(), 2) << opened.join(u',').toStdString();
    ReportServices::SetUi(nullptr);
}

// The inspector's colour sample showed black for every colour without a name.
TEST_F(UserFlows, ColourSampleShowsAColourWithoutAName)
{
    auto form = Open();
    struct Case {
        int32_t color;
        QColor shown;
    };
    const Case cases[] = {{0x00C0FFC0, QColor(0xC0, 0xFF, 0xC0)}, {0x00123456, QColor(0x56, 0x34, 0x12)},
                          {clRed, QColor(0xFF, 0, 0)}};
    for (const Case& c : cases) {
        memo->Color = c.color;
        TrpColorProperty editor(form);
        const RegisteredClass* cls = PropertyRegistry::Global().FindFor(memo->ScriptClass());
        ASSERT_NE(cls, nullptr);
        editor.AddEdited(memo, cls->Find(u"Color"));
        RecordingPaintDevice device;
        {
            QPainter painter(&device);
            editor.OnDrawItem(painter, QRect(0, 0, 100, 16));
        }
        bool found = false;
        for (const RecordedOperation& change : device.Operations(RecordedOperation::BrushChange))
            found = found || change.Brush.color() == c.shown;
        EXPECT_TRUE(found) << editor.GetValue().toStdString();
    }
}

// A double-click on an event's value is the one way to create its handler; the inspector ran
// the editor only for rows with a dialog, so events (and lists, which step to their next
// choice) ignored it.
TEST_F(UserFlows, DoubleClickOnAnEventCreatesItsHandlerAndAListStepsOn)
{
    auto form = Open();
    ManualClock clock;
    TrpObjectInspector inspector(form, nullptr, clock);
    inspector.Inspect({memo});
    inspector.show();
    // The second press reaches the edit as a press (offscreen) or only as the double-click
    // (X11).
    const auto doubleClick = [&](const char16_t* name, QEvent::Type second) {
        const int row = inspector.FindRow(QStringView(name));
        ASSERT_GE(row, 0);
        const QPoint at(inspector.SplitterPos() + 20, row * inspector.RowHeight() + 3);
        QTest::mouseClick(inspector.Grid(), Qt::LeftButton, {}, at);
        clock.now += std::chrono::milliseconds(100);
        QMouseEvent press(second, QPointF(5, 5), inspector.Edit1()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(inspector.Edit1(), &press);
        QTest::mouseRelease(inspector.Edit1(), Qt::LeftButton, {}, QPoint(5, 5));
        clock.now += std::chrono::seconds(1);
    };

    // The choices in the list's order: haBlock, haCenter, haLeft, haRight.
    memo->HAlign = haLeft;
    doubleClick(u"HAlign", QEvent::MouseButtonPress);
    EXPECT_EQ(memo->HAlign, haRight);
    doubleClick(u"HAlign", QEvent::MouseButtonDblClick);
    EXPECT_EQ(memo->HAlign, haBlock);

    inspector.SetTab(1);
    doubleClick(u"OnBeforePrint", QEvent::MouseButtonDblClick);
    EXPECT_EQ(memo->OnBeforePrint, QStringLiteral("Memo1OnBeforePrint"));
    EXPECT_TRUE(form->Code().join(u'\n').contains(QStringLiteral("Memo1OnBeforePrint")));
    EXPECT_EQ(form->Page(), nullptr); // the script page
}

// Showing a page gives the scroll box the focus. It passed each key to its content, a host
// that ignores keys, whose parents handed it back to the box: any key then recursed until
// the stack overflowed.
TEST_F(UserFlows, KeysOnTheScrollBoxReachTheWorkspaceOnce)
{
    auto form = Open();
    form->SelectedObjects().clear();
    form->SelectedObjects().emplace_back(memo);
    form->Workspace()->AfterSelectionChange();
    const double left = memo->Left();
    for (int key : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_A, Qt::Key_F12}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(form->ScrollBox(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(form->ScrollBox(), &release);
    }
    // Ctrl+Right moves the selection by one pixel: once, not once per pass.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    QApplication::sendEvent(form->ScrollBox(), &press);
    EXPECT_DOUBLE_EQ(memo->Left(), left + 1);
}

// Holding an arrow key moves or sizes the selection in a run that ends when the key is let go,
// and one Undo takes the whole run back. The keyboard's repeats arrive as releases and presses
// marked as repeated; each repeated release stored a change of its own, so Undo took back one
// step of the run and a long run filled the undo list with whole-report copies.
TEST_F(UserFlows, AHeldArrowKeyIsOneChangeToUndo)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int key;
        double (TrpComponent::*measure)() const;
        double step; // what one press changes
    };
    const Case cases[] = {
        {Qt::ControlModifier, Qt::Key_Right, &TrpComponent::Left, 1},
        {Qt::ControlModifier, Qt::Key_Down, &TrpComponent::Top, 1},
        {Qt::ShiftModifier, Qt::Key_Right, &TrpComponent::Width, 0},
        {Qt::ShiftModifier, Qt::Key_Down, &TrpComponent::Height, 0},
    };
    auto form = Open();
    DesignerInput input(*form->Workspace());
    const auto shown = [&] { return report.FindObject(QStringLiteral("Memo1")); };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.modifiers | c.key).toString().toStdString());
        TrpComponent* object = shown();
        ASSERT_NE(object, nullptr);
        input.Click(QPointF(object->AbsLeft() + object->Width() / 2, object->AbsTop() + object->Height() / 2));
        ASSERT_EQ(form->SelectedObjects().size(), 1u);
        ASSERT_EQ(form->SelectedObjects().front().data(), object);
        const double before = (object->*c.measure)();
        const double step = c.step != 0 ? c.step : (c.key == Qt::Key_Right ? form->Workspace()->GridX() : form->Workspace()->GridY());
        input.HoldKey(c.key, c.modifiers, 5);
        EXPECT_NEAR((object->*c.measure)(), before + 6 * step, 1e-9);
        TriggerDesignerCommand(*form, "UndoCmd");
        // Undo reads the report anew.
        object = shown();
        ASSERT_NE(object, nullptr);
        EXPECT_NEAR((object->*c.measure)(), before, 1e-9);
    }
}

// A value typed into the docked inspector is stored when the author goes on elsewhere without
// Enter: clicking the page or another object. The window never loses activation while the
// inspector sits in it, so the typed text was dropped unseen (and the next object shown took
// its own value back into the box).
TEST_F(UserFlows, AValueTypedInTheInspectorIsKeptWhenTheAuthorClicksElsewhere)
{
    auto* other = new TrpMemoView(band);
    other->SetName(QStringLiteral("Memo2"));
    other->SetBounds(300, 10, 60, 20);
    auto form = Open();
    DesignerInput input(*form->Workspace());
    const double left = memo->Left();
    // On the empty page below the band, and on the other memo.
    const QPointF clicks[] = {QPointF(400, 400), QPointF(other->AbsLeft() + 30, other->AbsTop() + 10)};
    for (const QPointF& elsewhere : clicks) {
        SCOPED_TRACE(elsewhere.x());
        TrpComponent* shown = report.FindObject(QStringLiteral("Memo1"));
        ASSERT_NE(shown, nullptr);
        input.Click(QPointF(shown->AbsLeft() + shown->Width() / 2, shown->AbsTop() + shown->Height() / 2));
        ASSERT_EQ(form->SelectedObjects().front().data(), shown);
        TrpObjectInspector* inspector = form->Inspector();
        inspector->SetItemIndex(inspector->FindRow(u"Left"));
        QLineEdit* edit = inspector->Edit1();
        form->activateWindow();
        edit->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), edit);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("5")); // centimetres
        input.Click(elsewhere);
        EXPECT_NEAR(shown->Left(), 5 * 96 / 2.54, 1e-6);
        EXPECT_EQ(report.FindObject(QStringLiteral("Memo2"))->Left(), 300);
        // The typed value is a change of its own.
        TriggerDesignerCommand(*form, "UndoCmd");
        shown = report.FindObject(QStringLiteral("Memo1"));
        ASSERT_NE(shown, nullptr);
        EXPECT_NEAR(shown->Left(), left, 1e-6);
    }
}

// Text typed into a memo on the page is part of the report before it is stored or left: Save
// As wrote the file without it (and called the window unchanged), and closing the window
// asked nothing, so the text was gone. Both take the typed text first, as they take a value
// pending in the inspector.
TEST_F(UserFlows, TextTypedOnThePageIsSavedAndClosingAsksForIt)
{
    // Every question is answered Yes.
    class YesUi : public DialogUi {
    public:
        int MessageDlg(const QString&, const QString& text, UiMessageType, uint32_t) override
        {
            Questions.append(text);
            return mrYes;
        }
        QStringList Questions;
    } ui;
    ReportServices::SetUi(&ui);
    const QString path = folder.filePath(QStringLiteral("typed.zi3"));
    const auto savedText = [&] {
        TrpReport saved;
        saved.LoadFromFile(path);
        auto* stored = dynamic_cast<TrpMemoView*>(saved.FindObject(QStringLiteral("Memo1")));
        return stored != nullptr ? stored->Text().trimmed().toStdString() : std::string("(no memo)");
    };
    auto form = Open();
    DesignerInput input(*form->Workspace());
    const auto typeOnThePage = [&](const QString& text) {
        input.Click(QPointF(memo->AbsLeft() + 5, memo->AbsTop() + 5), Qt::AltModifier);
        ASSERT_TRUE(form->Workspace()->InplaceMemo()->isVisible());
        input.Type(text);
    };

    typeOnThePage(QStringLiteral("Saved"));
    ui.Files = QStringList{path};
    TriggerDesignerCommand(*form, "SaveAsCmd");
    EXPECT_EQ(savedText(), "Saved");
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(form->Workspace()->InplaceMemo()->isVisible());

    typeOnThePage(QStringLiteral("Closed"));
    EXPECT_TRUE(form->close());
    EXPECT_EQ(ui.Questions.size(), 1);
    EXPECT_EQ(savedText(), "Closed");
    ReportServices::SetUi(&modal.ui);
}

// A script's input box: Return is its OK wherever the focus is, its "Cancel" takes Return only
// when clicked; the text it opened on is what OK gives back.
TEST(InputQueryDialog, ReturnIsOk)
{
    QtUiService ui;
    for (const bool tabToCancel : {false, true}) {
        SCOPED_TRACE(tabToCancel ? "the focus on Cancel" : "the focus on the text");
        std::string defaults;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->isDefault() || button->autoDefault())
                    defaults += button->text().toStdString() + ";";
            }
            if (tabToCancel) {
                for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                    if (!button->isDefault())
                        button->setFocus();
                }
            }
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : dialog, Qt::Key_Return);
        });
        QString value = QStringLiteral("1200");
        EXPECT_TRUE(ui.InputQuery(QStringLiteral("Тариф"), QStringLiteral("Цена"), value));
        EXPECT_EQ(value, QStringLiteral("1200"));
        EXPECT_EQ(std::count(defaults.begin(), defaults.end(), ';'), 1) << defaults;
    }
}

// The font dialog shows a report's "Arial" as the family standing in for it; OK without a
// change of family wrote that stand-in's name into the report.
TEST(FontDialogName, AKeptFamilyKeepsTheReportsName)
{
    struct Case {
        const char* given;
        const char* shown;
        const char* chosen;
        const char* result;
    };
    const Case cases[] = {
        {"Arial", "Sans Serif", "Sans Serif", "Arial"},               // kept: the report's name stays
        {"Arial", "Sans Serif", "DejaVu Serif", "DejaVu Serif"},      // another family chosen
        {"Liberation Sans", "Liberation Sans", "Liberation Sans", "Liberation Sans"},
        {"Arial", "Sans Serif", "sans serif", "Arial"},               // families compare without case
        {"", "Sans Serif", "Sans Serif", "Sans Serif"},               // no name given
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtUiService::ChosenFontName(QString::fromUtf8(c.given), QString::fromUtf8(c.shown),
                                              QString::fromUtf8(c.chosen))
                      .toStdString(),
                  c.result)
            << c.given << " " << c.chosen;
}

// The tool bars took their pictures by a numbering of their own: most buttons showed the
// neutral square and others the picture of another action (the top-line button the left
// line, Run a folder). Every button now shows a picture of its own.
TEST_F(UserFlows, EveryToolBarButtonShowsAPictureOfItsOwn)
{
    auto form = Open();
    const auto imageOf = [](const QToolButton* button) {
        return button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    QImage neutral;
    {
        QToolButton probe;
        probe.setIcon(QIcon(QPixmap::fromImage(MainButtonImages().at(119))));
        neutral = imageOf(&probe);
    }
    // The script page's Open and Save are the file commands' pictures.
    const QStringList sameAs = {QStringLiteral("OpenScriptB=OpenB"), QStringLiteral("SaveScriptB=SaveB")};
    std::map<QString, QImage> seen;
    for (const char* bar : {"StandardTB", "TextTB", "FrameTB", "AlignTB", "CodeTB"}) {
        auto* toolBar = form->findChild<QToolBar*>(QString::fromLatin1(bar));
        ASSERT_NE(toolBar, nullptr) << bar;
        for (QToolButton* button : toolBar->findChildren<QToolButton*>()) {
            if (button->objectName().isEmpty() || button->objectName().startsWith(u"qt_"))
                continue;
            const QImage image = imageOf(button);
            EXPECT_NE(image, neutral) << button->objectName().toStdString() << " has no picture";
            for (const auto& [name, other] : seen) {
                if (sameAs.contains(button->objectName() + u'=' + name))
                    EXPECT_EQ(image, other) << button->objectName().toStdString();
                else
                    EXPECT_NE(image, other) << button->objectName().toStdString() << " looks like " << name.toStdString();
            }
            seen[button->objectName()] = image;
        }
    }
    EXPECT_GE(seen.size(), 50u);
}

// Objects named by their class description showed the resource key itself: the line in the
// drawing menu read "obLine", the memo's button hint "obText".
TEST_F(UserFlows, ObjectButtonsAndMenusNameTheObjectsInWords)
{
    auto form = Open();
    const QRegularExpression key(QStringLiteral("^ob[A-Z]"));
    auto* bar = form->findChild<QToolBar*>(QStringLiteral("ObjectsTB1"));
    ASSERT_NE(bar, nullptr);
    auto* popup = form->findChild<QMenu*>(QStringLiteral("ObjectsPopup"));
    ASSERT_NE(popup, nullptr);
    int buttons = 0;
    int items = 0;
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (!button->property("tag").isValid() || button->property("tag").toInt() == 1000)
            continue;
        ++buttons;
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->property("tag").toInt();
        EXPECT_FALSE(key.match(button->toolTip()).hasMatch()) << button->toolTip().toStdString();
        popup->clear();
        form->ObjectsButtonClick(button);
        for (QAction* action : popup->actions()) {
            ++items;
            EXPECT_FALSE(key.match(action->text()).hasMatch()) << action->text().toStdString();
        }
        popup->hide();
    }
    EXPECT_GE(buttons, 5);
    EXPECT_GE(items, 5);
    // The descriptions the report's own classes give.
    for (const char* name : {"TrpMemoView", "TrpSysMemoView", "TrpLineView", "TrpPictureView", "TrpShapeView",
                             "TrpSubreport", "TrpCheckBoxView", "TrpMasterData", "TrpReportTitle"}) {
        const std::unique_ptr<TrpComponent> object = TrpComponent::CreateByName(QString::fromLatin1(name));
        ASSERT_NE(object, nullptr) << name;
        EXPECT_FALSE(key.match(object->GetDescription()).hasMatch()) << name;
    }
}

// The font box showed nothing for a report font the system lacks (the reports' usual "Arial",
// drawn with its metric twin); it shows the font's name as it does for any other.
TEST_F(UserFlows, FontBoxShowsTheObjectsFontNameEvenWithoutThatFamily)
{
    auto form = Open();
    auto* box = qobject_cast<QComboBox*>(form->Control(QStringLiteral("FontNameCB")));
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->count(), 0);
    const QString installed = box->itemText(box->count() - 1);
    for (const QString& name : {QStringLiteral("No Such Family 42"), installed, QStringLiteral("Arial")}) {
        memo->Font().SetName(name);
        form->SelectedObjects().clear();
        form->SelectedObjects().emplace_back(memo);
        form->UpdateControls();
        EXPECT_EQ(box->currentText().toStdString(), name.toStdString());
    }
    // Picking a family from the list gives it to the object.
    box->setCurrentIndex(box->count() - 1);
    emit box->activated(box->count() - 1);
    EXPECT_EQ(memo->Font().Name().toStdString(), box->itemText(box->count() - 1).toStdString());
}

// The status bar kept the coordinates of the object last touched in the workspace when the
// selection or an object changed elsewhere: the inspector, the report tree, find, undo.
TEST_F(UserFlows, StatusBarFollowsSelectionsAndChangesMadeOutsideTheWorkspace)
{
    auto form = Open();
    const auto pair = [](double a, double b) {
        return (QString::number(a / 37.7953, 'f', 2) + QStringLiteral("; ") + QString::number(b / 37.7953, 'f', 2))
            .toStdString();
    };
    form->SelectedObjects().clear();
    form->SelectedObjects().emplace_back(band);
    form->SelectionChanged(form->ReportTree());
    EXPECT_EQ(form->Coord(1).toStdString(), pair(band->Left(), band->Top()));
    form->Inspector()->SetSelectedObjects({memo});
    form->SelectionChanged(form->Inspector());
    EXPECT_EQ(form->Coord(1).toStdString(), pair(memo->Left(), memo->Top()));
    EXPECT_EQ(form->Coord(2).toStdString(), pair(memo->Width(), memo->Height()));
    memo->SetLeft(5 * 37.7953);
    form->ObjectModified(form->Inspector());
    EXPECT_EQ(form->Coord(1).toStdString(), pair(memo->Left(), memo->Top()));
}


// A click on a node of the report tree makes the designer select its object, and the designer
// scrolls that node to the top of the tree (and rebuilds the tree when the object lies on
// another page) while the click is still being handled: the tree then marked the node that had
// come under the mouse. It showed one object chosen while the inspector, Delete and the
// workspace worked on another.
TEST_F(UserFlows, AClickInTheReportTreeMarksTheObjectItChose)
{
    for (int i = 2; i <= 40; ++i) {
        auto* extra = new TrpMemoView(band);
        extra->SetName(QStringLiteral("Memo%1").arg(i));
        extra->SetBounds(200, 10, 40, 18);
    }
    auto* data = new TrpDataPage(&report);
    data->SetName(QStringLiteral("Data"));
    auto form = Open();
    QTreeWidget* tree = form->ReportTree()->Tree();
    ASSERT_TRUE(tree->isVisible());
    // A memo low in a long list, one further up, and the data page (another page of the report).
    for (const char* name : {"Memo20", "Memo7", "Data"}) {
        QTreeWidgetItem* node = NodeOf(tree, QString::fromLatin1(name));
        ASSERT_NE(node, nullptr) << name;
        tree->scrollToItem(node, QAbstractItemView::PositionAtBottom);
        QApplication::processEvents();
        const QRect place = tree->visualItemRect(node);
        ASSERT_TRUE(tree->viewport()->rect().contains(place.center())) << name;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
        QApplication::processEvents();
        ASSERT_FALSE(form->SelectedObjects().empty()) << name;
        ASSERT_NE(form->SelectedObjects().front(), nullptr) << name;
        EXPECT_EQ(form->SelectedObjects().front()->Name().toStdString(), name);
        QStringList marked;
        for (QTreeWidgetItem* item : tree->selectedItems())
            marked.append(item->text(0));
        EXPECT_EQ(marked.join(u',').toStdString(), name);
        ASSERT_NE(tree->currentItem(), nullptr) << name;
        EXPECT_EQ(tree->currentItem()->text(0).toStdString(), name);
    }
}

// Delete pressed in the report tree did nothing: the designer never handed the tree's key to
// the workspace, so the object chosen in the tree stayed.
TEST_F(UserFlows, DeleteInTheReportTreeDeletesTheChosenObject)
{
    auto* second = new TrpMemoView(band);
    second->SetName(QStringLiteral("Memo2"));
    second->SetBounds(200, 10, 40, 18);
    auto form = Open();
    QTreeWidget* tree = form->ReportTree()->Tree();
    QTreeWidgetItem* node = NodeOf(tree, QStringLiteral("Memo1"));
    ASSERT_NE(node, nullptr);
    ClickNode(tree, node);
    ASSERT_FALSE(form->SelectedObjects().empty());
    ASSERT_EQ(form->SelectedObjects().front().data(), memo);
    QTest::keyClick(tree, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(report.FindObject(QStringLiteral("Memo1")), nullptr);
    EXPECT_NE(report.FindObject(QStringLiteral("Memo2")), nullptr);
    EXPECT_EQ(NodeOf(tree, QStringLiteral("Memo1")), nullptr);
    EXPECT_NE(NodeOf(tree, QStringLiteral("Memo2")), nullptr);
    EXPECT_TRUE(form->Modified());
}

// A data set chosen in the report tree (or on the data page) was not marked in the data tree:
// the designer never asked the data tree to follow its selection.
TEST_F(UserFlows, ADataSetChosenInTheReportTreeIsMarkedInTheDataTree)
{
    auto* data = new TrpDataPage(&report);
    data->SetName(QStringLiteral("Data"));
    for (const char* name : {"Customers", "Orders"}) {
        auto* dataSet = new TrpUserDataSet(data);
        dataSet->SetName(QString::fromLatin1(name));
        dataSet->SetUserName(QString::fromLatin1(name));
        dataSet->SetFields({QStringLiteral("Name"), QStringLiteral("City")});
        report.DataSets().Add(dataSet);
    }
    auto form = Open();
    QTreeWidget* tree = form->ReportTree()->Tree();
    QTreeWidget* fields = form->DataTree()->DataTree;
    for (const char* name : {"Orders", "Customers"}) {
        QTreeWidgetItem* node = NodeOf(tree, QString::fromLatin1(name));
        ASSERT_NE(node, nullptr) << name;
        ClickNode(tree, node);
        ASSERT_FALSE(form->SelectedObjects().empty()) << name;
        EXPECT_EQ(form->SelectedObjects().front()->Name().toStdString(), name);
        ASSERT_NE(fields->currentItem(), nullptr) << name;
        EXPECT_EQ(fields->currentItem()->text(0).toStdString(), name);
    }
    // Another object chosen: no data set is marked.
    Select(memo);
    EXPECT_EQ(fields->currentItem(), nullptr);
}

} // namespace
