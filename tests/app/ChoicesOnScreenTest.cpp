// Every window and box that shows a current value, worked as a person works it: on a display of
// the program's own under a window manager, the windows shown by the program's own start-up and
// roads (a tool bar button, the inspector's "…", a menu command, the main window's buttons),
// modal dialogs in their own event loops, keys, clicks and wheel notches made by the X server.
// Each row opens a window on a value its list holds or one it lacks and ends it with nothing
// chosen (OK, Return, Escape, a click outside, Tab into its list, a wheel notch over it without
// the focus): the report saved, or the settings written, are byte for byte what they were. The
// other side of the rule: a wheel notch over a box that holds the focus steps from the value it
// shows, and Ctrl+Z undoes that step.

#include "AppTestSupport.h"
#include "DisplayInput.h"

#include "app/MainFrame.h"
#include "app/ProgramStartUp.h"
#include "app/UserPrompts.h"
#include "comm/ComPortChanel.h"
#include "comm/GprsChanel.h"
#include "comm/TcpChanel.h"
#include "comm/ui/ChanelSetupForm.h"
#include "comm/ui/FrameSupport.h"
#include "controls/ControlHelpers.h"
#include "platform/RegistryStore.h"
#include "report/designer/rpConnEditor.h"
#include "report/designer/rpDesgn.h"
#include "report/designer/rpDesgnCtrls.h"
#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpInsp.h"
#include "report/designer/rpPopupForm.h"
#include "report/designer/rpScriptTemplates.h"
#include "report/designer/rpSynMemo.h"
#include "report/core/PropertyRegistry.h"
#include "report/script/sc_itools.h"
#include "report/desktop/ReportDesktop.h"
#include "report/engine/rpPrinter.h"
#include "report/engine/ui/rpCtrls.h"
#include "report/engine/ui/rpPreview.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpPaperSizes.h"
#include "report/model/rpRes.h"
#include "report/core/Colors.h"
#include "report/core/Cursors.h"

#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::DisplayInput;

// Counts, by kind, the events the application delivers that came from the display: an input
// made through the X server has reached the program once the count of its kind moved. And the
// button releases the program has read from the display, delivered or not: a release over a
// window a modal one blocks reaches no widget, yet the program has handled the click once it
// read it.
class Deliveries : public QObject, public QAbstractNativeEventFilter {
public:
    // `inputExtension`: the opcode of the display's input extension.
    explicit Deliveries(uint8_t inputExtension) : inputExtension_(inputExtension)
    {
        qApp->installEventFilter(this);
        qApp->installNativeEventFilter(this);
    }
    ~Deliveries() override
    {
        qApp->removeNativeEventFilter(this);
        qApp->removeEventFilter(this);
    }
    int Count(QEvent::Type type) const { return counts_.value(static_cast<int>(type)); }
    int ReleasesRead() const { return releasesRead_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->spontaneous())
            ++counts_[static_cast<int>(event->type())];
        return false;
    }
    // The input extension's button release (XI_ButtonRelease, event type 5) as the master pointer
    // reports it, the one the program acts on: its device (bytes 10-11) differs from its source
    // (bytes 56-57 as xcb hands the event over, its full sequence number put in at byte 32); the
    // source device's own copy, which comes while a grab may still hold the master's back, has
    // them equal.
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_ge_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC || event->extension != inputExtension_ ||
            event->event_type != 5 || event->length < 6)
            return false;
        const auto* bytes = static_cast<const uint8_t*>(message);
        uint16_t device = 0;
        uint16_t source = 0;
        std::memcpy(&device, bytes + 10, sizeof device);
        std::memcpy(&source, bytes + 56, sizeof source);
        if (device != source)
            ++releasesRead_;
        return false;
    }

private:
    QHash<int, int> counts_;
    uint8_t inputExtension_ = 0;
    int releasesRead_ = 0;
};

// The person at the display: each input returns once the program has it.
class Person {
public:
    std::string Failure() const { return input_.Failure(); }
    // The display gives the keyboard to `window`: the keys typed go there.
    bool Types(const QWidget& window) { return input_.FocusWindow() == window.winId(); }
    // Which window the display and the program each give the keyboard to, and which stands on
    // top at the middle of `window`: for the message of a window the person never came to work.
    std::string Keyboard(const QWidget* window)
    {
        const QWidget* active = QApplication::activeWindow();
        QString text = QStringLiteral("the display gives the keyboard to window 0x%1, the program's active window is %2")
                           .arg(input_.FocusWindow(), 0, 16)
                           .arg(active != nullptr ? active->objectName() : QStringLiteral("none"));
        if (window != nullptr) {
            const QPoint middle = window->mapToGlobal(window->rect().center());
            const QWidget* top = QApplication::widgetAt(middle);
            text += QStringLiteral("; %1 is window 0x%2 (%3, %4), at its middle stands %5")
                        .arg(window->objectName())
                        .arg(window->winId(), 0, 16)
                        .arg(window->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                        .arg(window->isActiveWindow() ? QStringLiteral("active") : QStringLiteral("not active"))
                        .arg(top != nullptr ? top->window()->objectName() : QStringLiteral("nothing of the program"));
        }
        return text.toStdString();
    }

    // The pointer is moved over the widget until the program has it there: a window just shown
    // may yet be placed or raised by the window manager, and a click made before lands beside
    // it. Each move goes to a point one pixel from the last: the server reports no motion to a
    // point where the pointer already rests, and a window that came up under it is entered only
    // by a motion.
    void Click(const QWidget* widget, std::optional<QPoint> at = std::nullopt)
    {
        PointAt(widget, at);
        Await(QEvent::MouseButtonRelease, [&] { input_.Click(); });
    }
    // The button pressed at `at` of `widget` and let go at `to` of `target`, beside it.
    void Drag(const QWidget* widget, QPoint at, const QWidget* target, QPoint to)
    {
        PointAt(widget, at);
        const QPoint global = target->mapToGlobal(to);
        Await(QEvent::MouseButtonRelease, [&] { input_.DragTo(global.x(), global.y()); });
    }
    // A click that reaches no widget (a window behind a modal one, the world outside an open
    // list). The display answers it in steps: the window manager raises the window clicked and
    // gives it the keyboard, the program hands the keyboard back to its modal window, the window
    // manager raises that again, each at the other's request, for some rounds; a click made
    // meanwhile lands on whatever stands there then. The person goes on once the screen has
    // settled: the display gives the keyboard to the program's active window, and the window
    // manager, caught up with everything sent to it, twice running changed nothing.
    void ClickNowhere(const QWidget* widget, QPoint at)
    {
        const QPoint global = widget->mapToGlobal(at);
        input_.MoveTo(global.x(), global.y());
        const int read = deliveries_.ReleasesRead();
        input_.Click();
        EXPECT_TRUE(apptest::WaitFor([&] { return deliveries_.ReleasesRead() > read; }))
            << "the program never read the click outside";
        int quiet = 0;
        EXPECT_TRUE(apptest::WaitFor([&] {
            const int changes = input_.ActiveWindowChanges();
            const bool caughtUp = input_.ManagerCaughtUp();
            const QWidget* active = QApplication::activeWindow();
            const bool settled = caughtUp && active != nullptr && input_.ActiveWindowChanges() == changes &&
                                 input_.FocusWindow() == active->winId() &&
                                 input_.ManagedActiveWindow() == active->winId();
            quiet = settled ? quiet + 1 : 0;
            return quiet == 2;
        })) << "the display did not settle after a click outside: the window manager names window 0x" << std::hex
            << input_.ManagedActiveWindow() << std::dec << " active; " << Keyboard(QApplication::activeWindow());
    }
    void Wheel(const QWidget* widget, bool up = false)
    {
        const QPoint global = widget->mapToGlobal(widget->rect().center());
        input_.MoveTo(global.x(), global.y());
        Await(QEvent::Wheel, [&] { input_.Wheel(up); });
    }
    // (The press is awaited: a key that closes a window has its release go elsewhere.)
    void Key(uint32_t keysym, std::initializer_list<uint32_t> held = {})
    {
        Await(QEvent::KeyPress, [&] { input_.Press(keysym, held); });
    }
    // A key a window takes as its shortcut (no key event reaches a control): the caller waits
    // for what it does.
    void Shortcut(uint32_t keysym) { input_.Press(keysym); }
    // Types `text` (characters a keyboard makes without Shift: digits, small Latin letters, the
    // point, the minus and the space, whose keysyms are their codes).
    void Type(const char* text)
    {
        for (const char* c = text; *c != 0; ++c)
            Key(static_cast<unsigned char>(*c));
    }

private:
    void PointAt(const QWidget* widget, std::optional<QPoint> at)
    {
        int step = 0;
        EXPECT_TRUE(apptest::WaitFor([&] {
            const QPoint global = widget->mapToGlobal(at.value_or(widget->rect().center())) + QPoint(step++ % 2, 0);
            input_.MoveTo(global.x(), global.y());
            return widget->underMouse();
        })) << "the pointer never came over " << widget->objectName().toStdString() << ": " << Where(widget);
    }

    // What the server and the program each make of the pointer over `widget`.
    std::string Where(const QWidget* widget)
    {
        const DisplayInput::Pointer pointer = input_.PointerNow();
        const QWidget* window = widget->window();
        const QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        const QWidget* found = QApplication::widgetAt(pointer.x, pointer.y);
        const QWidget* modal = QApplication::activeModalWidget();
        return QStringLiteral("the server has the pointer at %1,%2 over window 0x%3; the program shows the widget at "
                              "%4,%5 %6x%7 in window 0x%8 (%9), finds %10 there, its modal window is %11")
            .arg(pointer.x)
            .arg(pointer.y)
            .arg(pointer.window, 0, 16)
            .arg(shown.x())
            .arg(shown.y())
            .arg(shown.width())
            .arg(shown.height())
            .arg(window->winId(), 0, 16)
            .arg(window->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
            .arg(found != nullptr ? found->objectName() + u'@' + found->window()->objectName() : QStringLiteral("nothing"))
            .arg(modal != nullptr ? modal->objectName() : QStringLiteral("none"))
            .toStdString();
    }

    void Await(QEvent::Type type, const std::function<void()>& send)
    {
        const int before = deliveries_.Count(type);
        send();
        EXPECT_TRUE(apptest::WaitFor([&] { return deliveries_.Count(type) > before; }))
            << "the display's input (an event of type " << static_cast<int>(type) << ") did not reach the program";
    }

    DisplayInput input_;
    Deliveries deliveries_{input_.InputExtension()};
};

// How a row ends the window or box: with nothing chosen.
enum class Ending { Ok, Return, Escape, ClickOutside, TabIntoList, WheelWithoutFocus };

const char* EndingName(Ending ending)
{
    switch (ending) {
    case Ending::Ok: return "OK";
    case Ending::Return: return "Return";
    case Ending::Escape: return "Escape";
    case Ending::ClickOutside: return "a click outside";
    case Ending::TabIntoList: return "Tab into its list";
    default: return "a wheel notch without the focus";
    }
}

constexpr Ending kEndings[] = {Ending::Ok,          Ending::Return,      Ending::Escape,
                               Ending::ClickOutside, Ending::TabIntoList, Ending::WheelWithoutFocus};

bool HoldsFocus(const QWidget* widget)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
}

// The button that OK is: the one named so (the picture, variables and styles editors' OK is a
// button of their tool bar, beside push buttons of their own), or the dialog's default one.
QAbstractButton* OkButton(QWidget& dialog)
{
    if (auto* ok = dialog.findChild<QAbstractButton*>(QStringLiteral("OkB")); ok != nullptr && ok->isVisible())
        return ok;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isVisible())
            return button;
    }
    // (A script's form has no default button; its OK is the button named so.)
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->objectName().startsWith(u"ok", Qt::CaseInsensitive) && button->isVisible())
            return button;
    }
    ADD_FAILURE() << dialog.objectName().toStdString() << " has no default button";
    return nullptr;
}

// Return with nothing chosen is OK: no push button of the dialog but its OK (a button named
// so) is its default or takes Return when it has the focus, and the OK of a tool bar is pressed
// by Return with the focus on no button.
void ExpectReturnIsOk(QWidget& dialog)
{
    QAbstractButton* ok = nullptr;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->objectName().startsWith(u"ok", Qt::CaseInsensitive) && button->isVisible())
            ok = button;
    }
    // (The colour dialog's OK is the accepting button of its button box.)
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* button : box->buttons()) {
            if (ok == nullptr && box->buttonRole(button) == QDialogButtonBox::AcceptRole && button->isVisible())
                ok = button;
        }
    }
    // (The about box's one button is its default.)
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (ok == nullptr && button->isDefault() && button->isVisible() && button->window() == &dialog)
            ok = button;
    }
    ASSERT_NE(ok, nullptr) << dialog.objectName().toStdString() << " has no OK";
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button == ok || !button->isVisible() || button->window() != &dialog)
            continue;
        EXPECT_FALSE(button->isDefault() || button->autoDefault())
            << dialog.objectName().toStdString() << ": Return belongs to " << button->objectName().toStdString()
            << " \"" << button->text().toStdString() << "\"";
    }
}

// Ends a shown dialog as `ending` says, with `box` its list or box; `outside` a place of the
// window behind it.
void EndDialog(Person& person, QWidget& dialog, QWidget* box, QWidget* outside, Ending ending)
{
    ASSERT_NE(box, nullptr) << dialog.objectName().toStdString();
    ExpectReturnIsOk(dialog);
    switch (ending) {
    case Ending::Ok:
        break;
    case Ending::Return:
        person.Key(DisplayInput::kReturn);
        return;
    case Ending::Escape:
        person.Key(DisplayInput::kEscape);
        return;
    case Ending::ClickOutside: {
        // Behind a modal window, beside it: the click reaches nothing.
        const QRect covered = dialog.frameGeometry();
        std::optional<QPoint> beside;
        for (const QPoint corner : {QPoint(8, 8), QPoint(outside->width() - 8, 8), QPoint(8, outside->height() - 8),
                                    QPoint(outside->width() - 8, outside->height() - 8)}) {
            if (!beside && !covered.contains(outside->mapToGlobal(corner)))
                beside = corner;
        }
        ASSERT_TRUE(beside.has_value()) << "the dialog covers the window behind it";
        person.ClickNowhere(outside, *beside);
        break;
    }
    case Ending::TabIntoList:
        for (int presses = 0; presses < 40 && !HoldsFocus(box); ++presses)
            person.Key(DisplayInput::kTab);
        EXPECT_TRUE(HoldsFocus(box)) << "Tab never reached " << box->objectName().toStdString();
        break;
    case Ending::WheelWithoutFocus:
        for (int presses = 0; presses < 3 && HoldsFocus(box); ++presses)
            person.Key(DisplayInput::kTab);
        EXPECT_FALSE(HoldsFocus(box));
        person.Wheel(box);
        break;
    }
    if (dialog.isVisible()) {
        if (QAbstractButton* ok = OkButton(dialog))
            person.Click(ok);
    }
}

// The box of the list's first ticked row (the first row when none is) ticked or cleared with
// the space key and put back with it again: the boxes end as the window showed them.
void TickAndClearAgain(Person& person, QWidget& dialog, const char* list)
{
    auto* box = dialog.findChild<QListWidget*>(QString::fromLatin1(list));
    ASSERT_NE(box, nullptr) << list;
    ASSERT_GT(box->count(), 0) << list << " is empty";
    QListWidgetItem* row = box->item(0);
    for (int i = 0; i < box->count(); ++i) {
        if (box->item(i)->checkState() == Qt::Checked) {
            row = box->item(i);
            break;
        }
    }
    const Qt::CheckState shown = row->checkState();
    person.Click(box->viewport(), box->visualItemRect(row).center());
    ASSERT_EQ(box->currentItem(), row);
    person.Key(' ');
    EXPECT_NE(row->checkState(), shown) << row->text().toStdString();
    person.Key(' ');
    EXPECT_EQ(row->checkState(), shown) << row->text().toStdString();
}

// The palette of that class (a colour or line-style picker) a button dropped down, once shown;
// null when none came.
QPointer<QWidget> ShownPalette(const char* name)
{
    QPointer<QWidget> palette;
    EXPECT_TRUE(apptest::WaitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* shown = window->isVisible() ? window->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
            if (shown != nullptr && shown->isVisible())
                palette = shown;
        }
        return palette != nullptr;
    })) << "no palette dropped down";
    return palette;
}

// A box's list dropped down by the arrow at the box's right end, and closed with the key `key`
// (Return, Escape), or with a click on `outside` where `key` is 0.
void DropAndCloseList(Person& person, QComboBox& combo, uint32_t key, QWidget& outside)
{
    person.Click(&combo, QPoint(combo.width() - 6, combo.height() / 2));
    ASSERT_TRUE(apptest::WaitFor([&] { return combo.view()->isVisible(); }));
    if (key != 0)
        person.Key(key);
    else
        person.ClickNowhere(&outside, QPoint(8, outside.height() / 2));
    EXPECT_TRUE(apptest::WaitFor([&] { return !combo.view()->isVisible(); }));
}

// One window of a road: worked with `work` once it is the active modal window of that name.
// (`Ready`, when given, says when the window is ready to be worked: a preview once its run has
// ended, which it does only when the event loop is back in the window's own.)
struct ModalStep {
    QString Name;
    std::function<void(QWidget&)> Work;
    std::function<bool(QWidget&)> Ready = nullptr;
};

// How long the person waits for a window to come and take the keyboard. Only a window that
// never does meets it (it comes in a fraction of a second): it ends the wait with a failure
// and closes the modal window then shown, so that its event loop returns and the test goes on.
constexpr std::chrono::seconds kModalBound{30};

// Opens windows with `open` and works each of `steps` in turn once it is the active modal
// window and has the keyboard: a modal window runs its own event loop, the work runs inside it,
// and the next window may come up inside that work or after it. True when every window came
// and the last has closed.
bool WorkModals(Person& person, const std::function<void()>& open, const std::vector<ModalStep>& steps)
{
    size_t worked = 0;
    bool gaveUp = false;
    QElapsedTimer waiting;
    waiting.start();
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (worked < steps.size()) {
            const ModalStep& step = steps[worked];
            if (window != nullptr && window->objectName() == step.Name && window->isActiveWindow() &&
                person.Types(*window) && (!step.Ready || step.Ready(*window))) {
                ++worked;
                step.Work(*window);
                waiting.restart();
                return;
            }
        } else if (window == nullptr) {
            return;
        }
        if (!waiting.hasExpired(std::chrono::milliseconds(kModalBound).count()))
            return;
        if (!gaveUp) {
            if (worked < steps.size())
                ADD_FAILURE() << steps[worked].Name.toStdString() << " did not come, take the keyboard and stand ready within "
                              << kModalBound.count() << " s; the active modal window is "
                              << (window != nullptr ? window->objectName().toStdString() : std::string("none")) << "; "
                              << person.Keyboard(window);
            else
                ADD_FAILURE() << window->objectName().toStdString() << " stayed " << kModalBound.count()
                              << " s after the last window was worked; " << person.Keyboard(window);
            gaveUp = true;
        }
        if (window != nullptr)
            window->close();
    });
    look.start();
    open();
    const QString last = steps.back().Name;
    const bool closed = apptest::WaitFor([&] {
        QWidget* window = QApplication::activeModalWidget();
        return worked == steps.size() && (window == nullptr || window->objectName() != last);
    });
    EXPECT_TRUE(gaveUp || worked == steps.size())
        << steps[std::min(worked, steps.size() - 1)].Name.toStdString() << " was not shown";
    return !gaveUp && worked == steps.size() && closed;
}

// Opens a window with `open` and works it with `work` once it is the active modal window.
// True when the window came and has closed.
bool WorkModal(Person& person, const QString& name, const std::function<void()>& open,
               const std::function<void(QWidget&)>& work)
{
    return WorkModals(person, open, {{name, work}});
}

// A picture of a few pixels, as PNG bytes.
QByteArray SmallPng()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

QByteArray Saved(TrpReport& report)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    report.SaveToStream(buffer);
    return buffer.data();
}

// The prepared pages' paper and margins, page by page (OK stores a page it showed anew, so its
// bytes are not the measure; its settings are).
std::string PreparedPageSettings(TrpReport& report)
{
    std::string settings;
    TrpCustomPreviewPages* pages = report.PreviewPages();
    for (int32_t i = 0; pages != nullptr && i < pages->GetCount(); ++i) {
        TrpReportPage* page = pages->GetPage(i);
        if (page == nullptr)
            continue;
        settings += QStringLiteral("%1: paper %2 %3x%4 orientation %5 margins %6 %7 %8 %9\n")
                        .arg(i)
                        .arg(page->PaperSize())
                        .arg(page->PaperWidth())
                        .arg(page->PaperHeight())
                        .arg(static_cast<int>(page->Orientation()))
                        .arg(page->LeftMargin)
                        .arg(page->TopMargin)
                        .arg(page->RightMargin)
                        .arg(page->BottomMargin)
                        .toStdString();
    }
    return settings;
}

// The program's start-up: the configurator's report side (its window service, Qt's texts and
// the boxes' rules) and the report windows.
class ChoicesOnScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        side_ = new TDaxReportSide;
        ReportDesktop::start();
    }
    static void TearDownTestSuite()
    {
        delete side_;
        side_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(person.Failure(), ""); }

    Person person;

private:
    static TDaxReportSide* side_;
};

TDaxReportSide* ChoicesOnScreen::side_ = nullptr;

// --- the designer

// A report of one page with a data band over a data set, a group header, two memos and a
// style, in the designer window as the program shows it.
class DesignerOnScreen : public ChoicesOnScreen {
protected:
    void SetUp() override
    {
        ChoicesOnScreen::SetUp();
        ASSERT_TRUE(folder.isValid());
        report.IniFile = folder.filePath(QStringLiteral("designer.ini"));
        customers.SetUserName(QStringLiteral("Customers"));
        customers.SetFields({"Company", "Amount"});
        report.DataSets().Add(&customers);
        auto* style = report.Styles().Add();
        style->SetName(QStringLiteral("Style1"));
        page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->SetDefaults();
        group = new TrpGroupHeader(page);
        group->SetName(QStringLiteral("GroupHeader1"));
        group->SetBounds(0, 20, 700, 30);
        band = new TrpMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 80, 700, 100);
        for (int i = 0; i < 2; ++i) {
            auto* memo = new TrpMemoView(band);
            memo->SetName(QStringLiteral("Memo%1").arg(i + 1));
            memo->SetBounds(40, 10 + 40 * i, 200, 30);
            memo->SetText(QStringLiteral("Итого за сутки"));
            memos.push_back(memo);
        }
        ShowDesigner();
    }
    void TearDown() override
    {
        CloseDesigner();
        report.DataSets().Clear();
        ChoicesOnScreen::TearDown();
    }

    // The designer window on the report, started as the program starts it (with the designer
    // component current then), shown and given the focus.
    void ShowDesigner()
    {
        form = std::make_unique<TrpDesignerForm>(&report, false);
        report.SetDesigner(form.get());
        form->Start();
        form->resize(1400, 900);
        form->show();
        form->SetPage(page);
        ASSERT_TRUE(apptest::WaitFor([&] { return form->isActiveWindow() && person.Types(*form); }))
            << "the designer never had the focus";
    }
    void CloseDesigner()
    {
        if (form != nullptr) {
            form->CloseNow();
            form.reset();
        }
    }

    // The objects selected as the user selects them; the tool bars show the first's look.
    void Select(std::vector<TrpComponent*> objects)
    {
        form->SelectedObjects().clear();
        for (TrpComponent* object : objects)
            form->SelectedObjects().emplace_back(object);
        form->SelectionChanged(nullptr);
        QApplication::processEvents();
    }

    QWidget* Outside() const { return form->statusBar(); }

    // The designer's settings file as the window writes it.
    QByteArray SettingsWritten()
    {
        form->SaveState();
        QFile settings(report.IniFile);
        EXPECT_TRUE(settings.open(QIODevice::ReadOnly)) << "no settings written to " << report.IniFile.toStdString();
        return settings.readAll();
    }

    // The page's context menu shown over the selection, and its item of that text clicked (the
    // selected object's editor puts its own items there).
    void ClickContextMenuItem(const QString& text)
    {
        auto* popup = form->findChild<QMenu*>(QStringLiteral("PagePopup"));
        ASSERT_NE(popup, nullptr);
        popup->popup(form->Workspace()->mapToGlobal(QPoint(80, 120)));
        ASSERT_TRUE(apptest::WaitFor([&] { return popup->isVisible(); }));
        QAction* item = nullptr;
        for (QAction* action : popup->actions()) {
            if (action->text() == text && action->isVisible())
                item = action;
        }
        ASSERT_NE(item, nullptr) << text.toStdString();
        person.Click(popup, popup->actionGeometry(item).center());
    }

    // The objects again after the report was put back from the undo buffer, which makes them anew.
    void FindObjectsAgain()
    {
        page = dynamic_cast<TrpReportPage*>(report.FindObject(u"Page1"));
        group = dynamic_cast<TrpGroupHeader*>(report.FindObject(u"GroupHeader1"));
        band = dynamic_cast<TrpDataBand*>(report.FindObject(u"MasterData1"));
        for (size_t i = 0; i < memos.size(); ++i)
            memos[i] = dynamic_cast<TrpMemoView*>(report.FindObject(QStringLiteral("Memo%1").arg(i + 1)));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(memos[0], nullptr);
    }

    QTemporaryDir folder;
    TrpReport report;
    TrpUserDataSet customers;
    TrpReportPage* page = nullptr;
    TrpGroupHeader* group = nullptr;
    TrpDataBand* band = nullptr;
    std::vector<TrpMemoView*> memos;
    std::unique_ptr<TrpDesignerForm> form;
};

// A value of a memo the row sets on every memo it selects: one the window's list holds, or one
// it lacks.
struct MemoValue {
    const char* Label;
    std::function<void(TrpMemoView&)> Set;
};

// The Text and Frame tool bars' boxes: with the list dropped down and closed with Return,
// Escape or a click outside; Return in the box's own text; a wheel notch over it while the page
// holds the focus. One memo selected, and two.
TEST_F(DesignerOnScreen, ToolBarBoxesChangeNothingWithoutAChoice)
{
    struct Box {
        const char* Name;
        MemoValue Held;
        MemoValue Lacked;
    };
    const Box boxes[] = {
        {"FontNameCB", {"DejaVu Sans", [](TrpMemoView& m) { m.Font().SetName(QStringLiteral("DejaVu Sans")); }},
         {"Arial", [](TrpMemoView& m) { m.Font().SetName(QStringLiteral("Arial")); }}},
        {"FontSizeCB", {"10 pt", [](TrpMemoView& m) { m.Font().SetSize(10); }},
         {"11.25 pt (-15)", [](TrpMemoView& m) { m.Font().SetHeight(-15); }}},
        {"FrameWidthCB", {"2", [](TrpMemoView& m) { m.Frame().SetWidth(2); }},
         {"1.23456", [](TrpMemoView& m) { m.Frame().SetWidth(1.23456); }}},
        {"StyleCB", {"Style1", [](TrpMemoView& m) { m.SetStyle(QStringLiteral("Style1")); }},
         {"a style the report lacks", [](TrpMemoView& m) { m.SetStyle(QStringLiteral("Gone")); }}},
    };
    enum class BoxEnding { ListReturn, ListEscape, ListClickOutside, ReturnInItsText, WheelWithoutFocus };
    const std::pair<BoxEnding, const char*> endings[] = {
        {BoxEnding::ListReturn, "its list closed with Return"},
        {BoxEnding::ListEscape, "its list closed with Escape"},
        {BoxEnding::ListClickOutside, "its list closed by a click outside"},
        {BoxEnding::ReturnInItsText, "Return in its text"},
        {BoxEnding::WheelWithoutFocus, "a wheel notch without the focus"},
    };
    for (const Box& box : boxes) {
        auto* combo = qobject_cast<QComboBox*>(form->Control(QString::fromLatin1(box.Name)));
        ASSERT_NE(combo, nullptr) << box.Name;
        for (const MemoValue* value : {&box.Held, &box.Lacked}) {
            for (size_t selected : {size_t(1), size_t(2)}) {
                for (const auto& [ending, endingName] : endings) {
                    SCOPED_TRACE(std::string(box.Name) + ", " + value->Label + ", " + std::to_string(selected) +
                                 " selected, " + endingName);
                    for (TrpMemoView* memo : memos)
                        value->Set(*memo);
                    Select({memos.begin(), memos.begin() + static_cast<std::ptrdiff_t>(selected)});
                    ASSERT_TRUE(combo->isEnabled());
                    const QByteArray before = Saved(report);
                    switch (ending) {
                    case BoxEnding::ListReturn:
                    case BoxEnding::ListEscape:
                    case BoxEnding::ListClickOutside:
                        DropAndCloseList(person, *combo,
                                         ending == BoxEnding::ListReturn   ? uint32_t(DisplayInput::kReturn)
                                         : ending == BoxEnding::ListEscape ? uint32_t(DisplayInput::kEscape)
                                                                           : 0u,
                                         *Outside());
                        break;
                    case BoxEnding::ReturnInItsText:
                        if (!combo->isEditable())
                            continue;
                        person.Click(combo, QPoint(6, combo->height() / 2));
                        person.Key(DisplayInput::kReturn);
                        break;
                    case BoxEnding::WheelWithoutFocus:
                        form->Workspace()->setFocus(Qt::OtherFocusReason);
                        person.Wheel(combo);
                        person.Wheel(combo, true);
                        break;
                    }
                    EXPECT_EQ(Saved(report).toStdString(), before.toStdString());
                    EXPECT_FALSE(form->Modified());
                }
            }
        }
    }
}

// The other side: with the focus in the box a wheel notch is a choice, made from the value the
// box shows (the entry below it), and Ctrl+Z right after it undoes it.
TEST_F(DesignerOnScreen, AWheelNotchWithTheFocusStepsFromTheValueShownAndCtrlZUndoesIt)
{
    struct Step {
        const char* Box;
        std::function<void(TrpMemoView&)> Set;
        std::function<bool(TrpMemoView&)> Stepped; // the value the next entry below sets
    };
    const Step steps[] = {
        {"FontSizeCB", [](TrpMemoView& m) { m.Font().SetSize(10); }, [](TrpMemoView& m) { return m.Font().Size() == 11; }},
        {"FrameWidthCB", [](TrpMemoView& m) { m.Frame().SetWidth(2); },
         [](TrpMemoView& m) { return m.Frame().Width() == 3; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Box);
        step.Set(*memos[0]);
        Select({memos[0]});
        form->SetModified(false);
        const QByteArray before = Saved(report);
        auto* combo = qobject_cast<QComboBox*>(form->Control(QString::fromLatin1(step.Box)));
        ASSERT_NE(combo, nullptr);
        person.Click(combo, QPoint(6, combo->height() / 2));
        ASSERT_TRUE(HoldsFocus(combo));
        person.Wheel(combo);
        EXPECT_TRUE(step.Stepped(*memos[0])) << combo->currentText().toStdString();
        EXPECT_TRUE(form->Modified());
        person.Key(DisplayInput::kLetterZ, {DisplayInput::kControl});
        EXPECT_EQ(Saved(report).toStdString(), before.toStdString()) << "Ctrl+Z after the choice";
        FindObjectsAgain();
    }
}

// The script page's language box shows the report's language: one its list holds, the same
// named in small letters (as the script engine takes it) and one the list lacks, as the report
// names it. Its list closed with Return, Escape or a click outside, or a wheel notch over it
// without the focus, changes nothing (a choice there would ask to clear the script: a box that
// asks is a failure, answered with No).
TEST_F(DesignerOnScreen, TheScriptLanguageBoxShowsTheReportsLanguageAndChangesNothingWithoutAChoice)
{
    QStringList languages;
    GetLanguageList(languages);
    ASSERT_FALSE(languages.isEmpty());
    const QString listed = languages.front();
    const struct {
        const char* Label;
        QString Language;
        QString Shown;
    } values[] = {
        {"a language its list holds", listed, listed},
        {"the same in small letters", listed.toLower(), listed},
        {"a language its list lacks", QStringLiteral("Gone"), QStringLiteral("Gone")},
    };
    enum class BoxEnding { ListReturn, ListEscape, ListClickOutside, WheelWithoutFocus };
    const std::pair<BoxEnding, const char*> endings[] = {
        {BoxEnding::ListReturn, "its list closed with Return"},
        {BoxEnding::ListEscape, "its list closed with Escape"},
        {BoxEnding::ListClickOutside, "its list closed by a click outside"},
        {BoxEnding::WheelWithoutFocus, "a wheel notch without the focus"},
    };
    bool asked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = true;
            box->reject();
        }
    });
    watch.start(50);
    for (const auto& value : values) {
        report.ScriptLanguage = value.Language;
        CloseDesigner();
        ShowDesigner();
        form->SwitchToCodeWindow();
        auto* combo = qobject_cast<QComboBox*>(form->Control(QStringLiteral("LangCB")));
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(apptest::WaitFor([&] { return combo->isVisible() && combo->isEnabled(); }));
        const auto shown = [&] { return combo->currentIndex() >= 0 ? combo->currentText() : combo->placeholderText(); };
        EXPECT_EQ(shown().toStdString(), value.Shown.toStdString()) << value.Label;
        for (const auto& [ending, endingName] : endings) {
            SCOPED_TRACE(std::string(value.Label) + ", " + endingName);
            form->SetModified(false);
            const QByteArray before = Saved(report);
            if (ending == BoxEnding::WheelWithoutFocus) {
                form->CodeWindow()->setFocus(Qt::OtherFocusReason);
                person.Wheel(combo);
                person.Wheel(combo, true);
            } else {
                DropAndCloseList(person, *combo,
                                 ending == BoxEnding::ListReturn   ? uint32_t(DisplayInput::kReturn)
                                 : ending == BoxEnding::ListEscape ? uint32_t(DisplayInput::kEscape)
                                                                   : 0u,
                                 *Outside());
            }
            QApplication::processEvents();
            EXPECT_FALSE(asked) << "a box asked to clear the script";
            asked = false;
            EXPECT_EQ(Saved(report).toStdString(), before.toStdString());
            EXPECT_EQ(report.ScriptLanguage.toStdString(), value.Language.toStdString());
            EXPECT_FALSE(form->Modified());
            EXPECT_EQ(shown().toStdString(), value.Shown.toStdString());
        }
    }
}

// The tool bars' colour and line-style palettes: a button pressed on a cell and let go outside
// the palette (beside it, or far off on the status line) chooses nothing, as a person who
// changed their mind moves off before letting go; the palette is gone and the report as it was.
TEST_F(DesignerOnScreen, APalettePressedAndLetGoOutsideChoosesNothing)
{
    const struct {
        const char* Button;
        const char* Palette;
    } palettes[] = {
        {"FillColorB", "TrpColorSelector"},
        {"FontColorB", "TrpColorSelector"},
        {"FrameColorB", "TrpColorSelector"},
        {"FrameStyleB", "TrpLineSelector"},
    };
    // A dialog that comes (the colour dialog of "Other...") is a failure, and is closed.
    bool dialogCame = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogCame = true;
            modal->close();
        }
    });
    watch.start(50);
    for (const auto& palette : palettes) {
        for (const bool far : {false, true}) {
            SCOPED_TRACE(std::string(palette.Button) + (far ? ", let go on the status line" : ", let go beside it"));
            dialogCame = false;
            memos[0]->Color = clRed;
            memos[0]->Font().SetColor(clRed);
            memos[0]->Frame().SetColor(clRed);
            memos[0]->Frame().SetStyle(fsDash);
            Select({memos[0]});
            form->SetModified(false);
            const QByteArray before = Saved(report);
            person.Click(form->Control(QString::fromLatin1(palette.Button)));
            const QPointer<QWidget> shown = ShownPalette(palette.Palette);
            ASSERT_NE(shown, nullptr);
            // Pressed on the second row's first cell, let go below the palette or on the status line.
            if (far)
                person.Drag(shown, QPoint(14, 30), Outside(), QPoint(8, Outside()->height() / 2));
            else
                person.Drag(shown, QPoint(14, 30), shown, QPoint(14, shown->height() + 40));
            EXPECT_TRUE(apptest::WaitFor([&] { return shown == nullptr || !shown->isVisible(); })) << "the palette stayed";
            QApplication::processEvents();
            EXPECT_FALSE(dialogCame) << "letting go outside opened a dialog";
            EXPECT_EQ(Saved(report).toStdString(), before.toStdString());
            EXPECT_FALSE(form->Modified());
        }
    }
}

// The inspector's side of it: a value chosen in a property's list is a change of the report, and
// Ctrl+Z right after it, with the focus still in the field that shows it, undoes that choice.
TEST_F(DesignerOnScreen, CtrlZAfterAChoiceInTheInspectorUndoesIt)
{
    TrpObjectInspector* inspector = form->Inspector();
    ASSERT_NE(inspector, nullptr);
    memos[0]->HAlign = haLeft;
    Select({memos[0]});
    form->SetModified(false);
    const QByteArray before = Saved(report);
    TrpPopupForm::ResetLastCloseTime();
    const int row = inspector->FindRow(u"HAlign");
    ASSERT_GE(row, 0);
    inspector->SetItemIndex(row);
    ASSERT_TRUE(apptest::WaitFor([&] { return inspector->ComboBtn()->isVisible(); }));
    person.Click(inspector->ComboBtn());
    QListWidget* list = nullptr;
    ASSERT_TRUE(apptest::WaitFor([&] {
        list = inspector->PopupList();
        return list != nullptr && list->isVisible();
    }));
    const QList<QListWidgetItem*> centre = list->findItems(QStringLiteral("haCenter"), Qt::MatchExactly);
    ASSERT_EQ(centre.size(), 1);
    person.Click(list->viewport(), list->visualItemRect(centre.front()).center());
    EXPECT_TRUE(apptest::WaitFor([&] { return memos[0]->HAlign == haCenter; }));
    EXPECT_TRUE(form->Modified());
    ASSERT_TRUE(HoldsFocus(inspector->Edit1()));
    person.Key(DisplayInput::kLetterZ, {DisplayInput::kControl});
    EXPECT_EQ(Saved(report).toStdString(), before.toStdString()) << "Ctrl+Z after the choice";
    FindObjectsAgain();
}

// A designer dialog, the road that opens it, the values of its object, and its list or box.
struct DesignerDialog {
    const char* Name;  // the dialog's class
    const char* Road;
    const char* Box;   // the list or box that shows the value
    std::function<void()> HeldValue;
    std::function<void()> LackedValue;
    std::function<void()> Open;
    bool Several = false; // the road may take several objects
    // What the person does first in the shown dialog (the memo editor's "Формат" tab chosen).
    std::function<void(QWidget&)> Prepare = {};
    // How the dialog's rows end it (the dialogs share the endings out among them), and whether
    // its list is also entered with Tab: a list that makes its first row current as it takes
    // the focus sets a value nobody chose.
    Ending End = Ending::Ok;
    bool TabIntoList = false;
};

// Each dialog on a value its list holds (one object) and one it lacks (several objects where the
// road takes several), ended its own way; the endings are shared out among the dialogs, since a
// modal window on the display costs its time, and every dialog closes the same way below them.
// The font dialog and the format lists are also left by Tab into their list, on the value they lack.
// With several objects the others hold values of their own, which OK on the first's takes from
// no one. Every "…" the inspector shows on the fixture's objects has its row here.
TEST_F(DesignerOnScreen, DialogsChangeNothingWithoutAChoice)
{
    TrpObjectInspector* inspector = form->Inspector();
    ASSERT_NE(inspector, nullptr);
    const auto forEachMemo = [this](const std::function<void(TrpMemoView&)>& set) {
        return [this, set] {
            for (TrpMemoView* memo : memos)
                set(*memo);
        };
    };
    // Numeric display formats on the memos: the first's `first`, the others' `others` with the
    // decimal separator `othersSeparator` (none given: the memos' own).
    const auto numericFormats = [this](const char* first, const char* others, const char* othersSeparator = "") {
        return [this, first, others, othersSeparator] {
            for (TrpMemoView* memo : memos) {
                const bool isFirst = memo == memos.front();
                TrpFormat format;
                format.Kind = fkNumeric;
                format.FormatStr = QString::fromLatin1(isFirst ? first : others);
                format.DecimalSeparator = isFirst ? QString() : QString::fromLatin1(othersSeparator);
                memo->SetDisplayFormat(format);
            }
        };
    };
    // The inspector's "…" of a property of the selection.
    std::set<QString> opened; // the properties whose "…" the rows open
    const auto inspectorRow = [this, inspector, &opened](const char16_t* property) {
        return [this, inspector, property, &opened] {
            opened.insert(QString::fromUtf16(property));
            const int row = inspector->FindRow(property);
            ASSERT_GE(row, 0);
            inspector->SetItemIndex(row);
            ASSERT_TRUE(apptest::WaitFor([&] { return inspector->EditBtn()->isVisible(); }));
            person.Click(inspector->EditBtn());
        };
    };
    const auto command = [this](const char* name) {
        return [this, name] {
            QAction* action = form->Action(QString::fromLatin1(name));
            ASSERT_NE(action, nullptr) << name;
            action->trigger();
        };
    };
    // The data sets Report > Data lists: those the report enables, here `listed` alone.
    TrpUserDataSet readings;
    readings.SetUserName(QStringLiteral("Readings"));
    const auto dataSetsListed = [this](TrpDataSet& listed) {
        return [this, &listed] {
            report.EnabledDataSets().Clear();
            report.EnabledDataSets().Add(&listed);
        };
    };
    const DesignerDialog dialogs[] = {
        {"TrpFontDialog", "the tool bar's font button", "FamilyLB",
         forEachMemo([](TrpMemoView& m) { m.Font().SetName(QStringLiteral("DejaVu Sans")); }),
         forEachMemo([](TrpMemoView& m) { m.Font().SetName(QStringLiteral("Arial")); }),
         [this] { person.Click(form->Control(QStringLiteral("FontB"))); }, true, {}, Ending::Ok, true},
        {"TrpFontDialog", "the inspector's Font …", "FamilyLB",
         forEachMemo([](TrpMemoView& m) { m.Font().SetName(QStringLiteral("DejaVu Sans")); }),
         forEachMemo([](TrpMemoView& m) { m.Font().SetName(QStringLiteral("Times New Roman")); }),
         inspectorRow(u"Font"), true, {}, Ending::Escape},
        {"TrpFormatEditorForm", "the inspector's DisplayFormat …", "FormatLB",
         numericFormats("%2.2f", "%2.2f"),
         // The second memo's own format, which OK on the first's takes from no one.
         numericFormats("%2.3f", "%2.2f"),
         inspectorRow(u"DisplayFormat"), true, {}, Ending::Return, true},
        // The colour's dialog comes with a double click on the row's value: on a colour and on
        // "no colour", which the dialog cannot show; with several memos, the second has its own.
        {"ColorDialog", "a double click on the inspector's Color", "",
         forEachMemo([](TrpMemoView& m) { m.Color = clRed; }),
         [this] {
             memos[0]->Color = clNone;
             memos[1]->Color = clRed;
         },
         [this, inspector] {
             const int row = inspector->FindRow(u"Color");
             ASSERT_GE(row, 1);
             inspector->SetItemIndex(row - 1);
             const int height = inspector->RowHeight();
             person.Click(inspector->Grid(), QPoint(inspector->SplitterPos() + 20, row * height + height / 2));
             person.Click(inspector->Edit1());
         },
         true, {}, Ending::Ok},
        {"TrpMemoEditorForm", "the inspector's Memo …", "Memo",
         forEachMemo([](TrpMemoView& m) { m.SetText(QStringLiteral("Итого за сутки")); }),
         forEachMemo([](TrpMemoView& m) { m.SetText(QStringLiteral("Итого\r\nза сутки\r\n")); }), inspectorRow(u"Memo"),
         false, {}, Ending::Ok},
        // A text with no-break spaces (the figures' groups, a unit kept by its number), which the
        // box shows as they are and gives back unchanged.
        {"TrpMemoEditorForm", "Edit… on the memo", "Memo",
         forEachMemo([](TrpMemoView& m) { m.SetText(QStringLiteral("Итого за сутки")); }),
         forEachMemo([](TrpMemoView& m) { m.SetText(QStringLiteral("Итого\u00A0за сутки: 12\u00A0345,6\u00A0Гкал")); }),
         command("EditCmd"), false, {}, Ending::Ok},
        {"TrpMemoEditorForm", "Edit… on the memo, its \"Формат\" tab", "FormatLB",
         numericFormats("%2.2f", "%2.2f"),
         numericFormats("%2.3f", "%2.3f"),
         command("EditCmd"), false,
         [this](QWidget& dialog) {
             auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
             ASSERT_NE(tabs, nullptr);
             const int format = tabs->indexOf(dialog.findChild<QWidget*>(QStringLiteral("FormatTS")));
             ASSERT_GE(format, 0);
             person.Click(tabs->tabBar(), tabs->tabBar()->tabRect(format).center());
             ASSERT_EQ(tabs->currentIndex(), format);
         },
         Ending::ClickOutside, true},
        // The memo's context menu: its format command stands for every selected memo.
        {"TrpFormatEditorForm", "the memo's context menu, \"Форматирование...\"", "FormatLB",
         numericFormats("%2.2f", "%2.2f"),
         numericFormats("%2.3f", "%2.2f", ","),
         [this] { ClickContextMenuItem(ResourceText(u"mvFormat")); }, true, {}, Ending::Ok},
        {"TrpFrameEditorForm", "the inspector's Frame …", "FrameWidthCB",
         forEachMemo([](TrpMemoView& m) { m.Frame().SetWidth(2); }),
         // Several memos, the second with a frame of its own.
         [this] {
             for (TrpMemoView* memo : memos) {
                 memo->Frame().SetWidth(memo == memos.front() ? 1.23456 : 3);
                 memo->Frame().Typ = memo == memos.front() ? 15 : 1;
             }
         },
         inspectorRow(u"Frame"), true, {}, Ending::WheelWithoutFocus},
        {"TrpPictureEditorForm", "the inspector's BackPicture … on the page", "Image",
         [this] { page->BackPicture().SetData(QStringLiteral("PNG"), SmallPng()); },
         [this] { page->BackPicture().Clear(); }, inspectorRow(u"BackPicture"), false, {},
         Ending::Ok},
        {"TrpPageEditorForm", "the tool bar's page settings button", "SizeCB",
         [this] {
             page->SetSizeAndDimensions(kPaperA4, 210, 297);
             page->Bin = kDefaultBin;
         },
         [this] {
             page->SetSizeAndDimensions(70, 105, 148); // A6, a paper the printer lacks here
             page->Bin = 260;
             page->BinOtherPages = 261;
         },
         [this] { person.Click(form->Control(QStringLiteral("PageSettingsB"))); }, false, {}, Ending::Return},
        {"TrpReportEditorForm", "Report > Options", "PrintersLB",
         [this] { report.PrintOptions().Printer = ResourceText(u"prDefault"); },
         [this] { report.PrintOptions().Printer = QStringLiteral("Принтер другого компьютера"); },
         command("ReportOptionsCmd"), false, {}, Ending::Escape},
        {"TrpReportEditorForm", "Report > Options, a description with no-break spaces", "PrintersLB",
         [this] { report.ReportOptions().SetDescription({QStringLiteral("Суточный отчёт")}); },
         [this] {
             report.ReportOptions().SetDescription(
                 {QStringLiteral("Суточный\u00A0отчёт"), QStringLiteral("Тепло, 12\u00A0345\u00A0Гкал")});
         },
         command("ReportOptionsCmd"), false, {}, Ending::Ok},
        {"TrpDataBandEditorForm", "Edit… on the data band", "DatasetsLB", [this] { band->SetDataSet(&customers); },
         [this] { band->SetDataSetName(QStringLiteral("Orders")); }, command("EditCmd"), false, {}, Ending::ClickOutside},
        {"TrpGroupEditorForm", "Edit… on the group header", "DataFieldCB",
         [this] { group->Condition = QStringLiteral("Customers.\"Company\""); },
         [this] { group->Condition = QStringLiteral("Customers.\"Region\""); }, command("EditCmd"), false, {},
         Ending::WheelWithoutFocus},
        // The highlight's font is the memo's with the chosen styles: a highlight written so, and
        // one whose condition and colours differ memo by memo.
        {"TrpHighlightEditorForm", "the tool bar's highlight button", "BoldCB",
         forEachMemo([](TrpMemoView& m) {
             m.Highlight().SetFont(m.Font());
             m.Highlight().Condition = QStringLiteral("[Total] > 0");
         }),
         [this] {
             for (TrpMemoView* memo : memos) {
                 memo->Highlight().SetFont(memo->Font());
                 memo->Highlight().Condition = memo == memos.front() ? QStringLiteral("[A] > 0") : QString();
                 memo->Highlight().Color = memo == memos.front() ? clNone : 0x0000FFFF;
             }
         },
         [this] { person.Click(form->Control(QStringLiteral("HighlightB"))); }, true, {}, Ending::Return},
        {"TrpVarEditorForm", "Report > Variables", "VarTree",
         [this] { report.Variables().SetValue(QStringLiteral("Tariff"), Variant(QStringLiteral("'1'"))); },
         [this] { report.Variables().Clear(); }, command("VariablesCmd"), false, {}, Ending::Ok},
        // Return on its list, and on its colour button reached with Tab (a push button beside an
        // OK of the tool bar).
        {"TrpStyleEditorForm", "Report > Styles", "StylesTV", [] {}, [] {}, command("ReportStylesCmd"), false, {},
         Ending::Return},
        {"TrpStyleEditorForm", "Report > Styles, Tab to its colour button", "StylesTV", [] {}, [] {},
         command("ReportStylesCmd"), false,
         [this](QWidget& dialog) {
             auto* colour = dialog.findChild<QWidget*>(QStringLiteral("ColorB"));
             ASSERT_NE(colour, nullptr);
             for (int presses = 0; presses < 20 && !HoldsFocus(colour); ++presses)
                 person.Key(DisplayInput::kTab);
             ASSERT_TRUE(HoldsFocus(colour));
         },
         Ending::Return},
        // The report's data set listed, or one the list lacks (the report enables only another).
        {"TrpReportDataForm", "Report > Data", "DatasetsLB", dataSetsListed(customers), dataSetsListed(readings),
         command("ReportDataCmd"), false, {}, Ending::Escape},
        {"TrpReportDataForm", "Report > Data, a box ticked and cleared again", "DatasetsLB",
         dataSetsListed(customers), dataSetsListed(readings), command("ReportDataCmd"), false,
         [this](QWidget& dialog) { TickAndClearAgain(person, dialog, "DatasetsLB"); }, Ending::Ok},
    };
    struct Row {
        bool lacked;
        size_t selected;
        Ending ending;
    };
    for (const DesignerDialog& dialog : dialogs) {
        std::vector<Row> rows = {{false, 1, dialog.End}, {true, dialog.Several ? size_t(2) : size_t(1), dialog.End}};
        if (dialog.TabIntoList)
            rows.push_back({true, 1, Ending::TabIntoList});
        for (const auto& [lacked, selected, ending] : rows) {
            SCOPED_TRACE(std::string(dialog.Name) + " from " + dialog.Road + ", a value its list " +
                         (lacked ? "lacks" : "holds") + ", " + std::to_string(selected) + " selected, " +
                         EndingName(ending));
            (lacked ? dialog.LackedValue : dialog.HeldValue)();
            const QString name = QString::fromLatin1(dialog.Name);
            if (name == u"TrpDataBandEditorForm")
                Select({band});
            else if (name == u"TrpGroupEditorForm")
                Select({group});
            else if (name == u"TrpPageEditorForm" || name == u"TrpReportEditorForm" || name == u"TrpPictureEditorForm" ||
                     name == u"TrpVarEditorForm" || name == u"TrpStyleEditorForm" || name == u"TrpReportDataForm")
                Select({page});
            else
                Select({memos.begin(), memos.begin() + static_cast<std::ptrdiff_t>(selected)});
            form->SetModified(false);
            const QByteArray before = Saved(report);
            const int undoSteps = form->UndoBuffer()->UndoCount();
            EXPECT_TRUE(WorkModal(person, name, dialog.Open, [&](QWidget& window) {
                if (dialog.Prepare)
                    dialog.Prepare(window);
                auto* box = window.findChild<QWidget*>(QString::fromLatin1(dialog.Box));
                EndDialog(person, window, box, Outside(), ending);
            }));
            EXPECT_EQ(Saved(report).toStdString(), before.toStdString());
            // Nothing chosen is nothing to save or undo: no asterisk, no "save changes?".
            EXPECT_FALSE(form->Modified());
            EXPECT_EQ(form->UndoBuffer()->UndoCount(), undoSteps);
        }
    }
    report.EnabledDataSets().Clear();
    // Every "…" the inspector shows on the objects selected above has its row.
    const std::vector<std::vector<TrpComponent*>> selections = {
        {memos[0]}, {memos.begin(), memos.end()}, {band}, {group}, {page}};
    for (const auto& selection : selections) {
        Select(selection);
        for (int row = 0; row < inspector->VisibleRowCount(); ++row) {
            if (inspector->RowLevel(row) == 0 && (inspector->RowAttributes(row) & paDialog) != 0) {
                EXPECT_TRUE(opened.count(inspector->RowName(row)) > 0)
                    << "no row for the \"…\" of " << inspector->RowName(row).toStdString() << " ("
                    << inspector->RowItem(row)->Editor()->ClassName().toStdString() << ")";
            }
        }
    }
}

// A window whose road goes through the designer window or another editor, and the value its
// object holds as it opens.
struct EditorRoad {
    const char* Name;   // the window's class
    const char* Road;
    std::function<void()> Set; // the value and the selection the window opens on
    const char* Parent; // the editor the road goes through, ended with its OK; null for none
    std::function<void()> Open; // opens the window, or the editor it goes through
    std::function<QWidget*(QWidget& parent)> Button = {}; // in that editor: the button that opens it
    bool ReturnIsOk = true; // else Return is the window's own action and Escape ends it
    bool ThroughPalette = false; // the button drops a colour palette, whose "Other..." opens it
    QColor Shows = {}; // the colour a colour dialog opens on: the object's own
};

// The colour palette a colour button dropped down: its "Other..." button (the bar under its
// cells) clicked once the palette is shown.
void ClickPalettesOther(Person& person)
{
    const QPointer<QWidget> palette = ShownPalette("TrpColorSelector");
    ASSERT_NE(palette, nullptr);
    person.Click(palette, QPoint(palette->width() / 2, palette->height() - 17));
}

// The editors reached through another editor or a window's button, and the about box: each
// shown as the user opens it and ended with nothing chosen: its OK (the about box's one button),
// Return (its OK; the evaluate window evaluates and stays, then Escape ends it) and Escape. The
// editor the road goes through is then ended with its own OK: the saved report is what it was,
// nothing to save, no undo step.
TEST_F(DesignerOnScreen, TheEditorsOnOtherRoadsChangeNothingWithoutAChoice)
{
    auto* sys = new TrpSysMemoView(band);
    sys->SetName(QStringLiteral("SysMemo1"));
    sys->SetBounds(300, 10, 200, 30);
    TrpComponent* dialogPage = TrpComponent::CreateByName(u"TrpDialogPage").release();
    ASSERT_NE(dialogPage, nullptr);
    dialogPage->AttachTo(&report);
    dialogPage->SetName(QStringLiteral("Dialog1"));
    const auto command = [this](const char* name) {
        return [this, name] {
            QAction* action = form->Action(QString::fromLatin1(name));
            ASSERT_NE(action, nullptr) << name;
            action->trigger();
        };
    };
    const auto named = [](const char* name) {
        return [name](QWidget& parent) { return parent.findChild<QWidget*>(QString::fromLatin1(name)); };
    };
    const auto comboButton = [](const char* name) {
        return [name](QWidget& parent) -> QWidget* {
            auto* edit = parent.findChild<TrpComboEdit*>(QString::fromLatin1(name));
            return edit != nullptr ? edit->Button() : nullptr;
        };
    };
    // The first memo's value, that memo selected.
    const auto onFirstMemo = [this](const std::function<void(TrpMemoView&)>& set) {
        return [this, set] {
            set(*memos[0]);
            Select({memos[0]});
        };
    };
    const auto toolBarButton = [this](const char* name) {
        return [this, name] { person.Click(form->Control(QString::fromLatin1(name))); };
    };
    // A tool bar's colour button, and its palette's "Other...".
    const auto palettesOther = [this](const char* name) {
        return [this, name] {
            person.Click(form->Control(QString::fromLatin1(name)));
            ClickPalettesOther(person);
        };
    };
    // The inspector's "…" of a property of the selection.
    const auto inspectorRow = [this](const char16_t* property) {
        return [this, property] {
            TrpObjectInspector* inspector = form->Inspector();
            ASSERT_NE(inspector, nullptr);
            const int row = inspector->FindRow(property);
            ASSERT_GE(row, 0);
            inspector->SetItemIndex(row);
            ASSERT_TRUE(apptest::WaitFor([&] { return inspector->EditBtn()->isVisible(); }));
            person.Click(inspector->EditBtn());
        };
    };
    const EditorRoad roads[] = {
        {"rpAboutForm", "Help > About", [this] { Select({page}); }, nullptr, command("AboutCmd")},
        {"TrpSysMemoEditorForm", "Edit… on a system memo showing a system variable",
         [this, sys] {
             sys->SetText(QStringLiteral("[PAGE#]"));
             Select({sys});
         },
         nullptr, command("EditCmd")},
        {"TrpSysMemoEditorForm", "Edit… on a system memo showing an aggregate",
         [this, sys] {
             sys->SetText(QStringLiteral("[SUM([Customers.\"Amount\"],MasterData1)]"));
             Select({sys});
         },
         nullptr, command("EditCmd")},
        {"TrpSysMemoEditorForm", "the memo editor's aggregate button", [this] { Select({memos[0]}); },
         "TrpMemoEditorForm", command("EditCmd"), named("AggregateB")},
        // The colour dialog behind a palette's "Other..." and behind the highlight editor's
        // colour buttons, on a colour of the object's own and on a system colour (which the
        // dialog shows as some RGB).
        {"ColorDialog", "the Frame tool bar's fill colour, its palette's \"Other...\"",
         onFirstMemo([](TrpMemoView& m) { m.Color = clRed; }), nullptr, palettesOther("FillColorB"), {}, true, false,
         QColor(255, 0, 0)},
        {"ColorDialog", "the Text tool bar's font colour, its palette's \"Other...\", on a system colour",
         onFirstMemo([](TrpMemoView& m) { m.Font().SetColor(clBtnFace); }), nullptr, palettesOther("FontColorB")},
        {"ColorDialog", "the frame editor's colour button, its palette's \"Other...\"",
         onFirstMemo([](TrpMemoView& m) { m.Frame().SetColor(clRed); }), "TrpFrameEditorForm", inspectorRow(u"Frame"),
         named("FrameColorB"), true, true, QColor(255, 0, 0)},
        {"ColorDialog", "the highlight editor's font colour button, on a system colour",
         onFirstMemo([](TrpMemoView& m) {
             m.Highlight().SetFont(m.Font());
             m.Highlight().Font().SetColor(clBtnFace);
             m.Highlight().Condition = QStringLiteral("[Total] > 0");
         }),
         "TrpHighlightEditorForm", toolBarButton("HighlightB"), named("FontColorB")},
        {"ColorDialog", "the highlight editor's background colour button, on a system colour",
         onFirstMemo([](TrpMemoView& m) {
             m.Highlight().SetFont(m.Font());
             m.Highlight().Color = clBtnFace;
             m.Highlight().Condition = QStringLiteral("[Total] > 0");
         }),
         "TrpHighlightEditorForm", toolBarButton("HighlightB"), named("BackColorB")},
        {"ColorDialog", "the style editor's colour button, its palette's \"Other...\"",
         [this] {
             report.Styles().Find(QStringLiteral("Style1"))->Color = clRed;
             Select({page});
         },
         "TrpStyleEditorForm", command("ReportStylesCmd"), named("ColorB"), true, true, QColor(255, 0, 0)},
        // The font dialog from the style editor, on a style whose family the list lacks.
        {"TrpFontDialog", "the style editor's font button, on a family the list lacks",
         [this] {
             report.Styles().Find(QStringLiteral("Style1"))->Font().SetName(QStringLiteral("Arial"));
             Select({page});
         },
         "TrpStyleEditorForm", command("ReportStylesCmd"), named("FontB")},
        {"TrpExprEditorForm", "the memo editor's expression button", [this] { Select({memos[0]}); },
         "TrpMemoEditorForm", command("EditCmd"), named("ExprB")},
        {"TrpExprEditorForm", "the group editor's expression button",
         [this] {
             group->Condition = QStringLiteral("[Customers.\"Amount\"] > 100");
             Select({group});
         },
         "TrpGroupEditorForm", command("EditCmd"), comboButton("ExpressionE")},
        {"TrpStringsEditorForm", "Report > Variables, its list button",
         [this] {
             report.Variables().SetValue(QStringLiteral("Tariff"), Variant(QStringLiteral("'1'")));
             Select({page});
         },
         "TrpVarEditorForm", command("VariablesCmd"), named("EditListB")},
        {"TrpEvaluateForm", "the script page's Evaluate button",
         [this] {
             Select({page});
             form->SwitchToCodeWindow();
         },
         nullptr, [this] { person.Click(form->Control(QStringLiteral("EvaluateB"))); }, {}, false},
        // (Last: the rows above work on the report page.)
        {"TrpTabOrderEditorForm", "the dialog page's context menu, its tab order",
         [this, dialogPage] {
             form->SetPage(dynamic_cast<TrpPage*>(dialogPage));
             Select({dialogPage});
         },
         nullptr,
         [this] {
             QAction* tabOrder = form->findChild<QAction*>(QStringLiteral("TabOrderMI"));
             ASSERT_NE(tabOrder, nullptr);
             ClickContextMenuItem(tabOrder->text());
         }},
    };
    for (const EditorRoad& road : roads) {
        for (Ending ending : {Ending::Ok, Ending::Return, Ending::Escape}) {
            if (ending == Ending::Ok && !road.ReturnIsOk)
                continue;
            SCOPED_TRACE(std::string(road.Name) + " from " + road.Road + ", " + EndingName(ending));
            road.Set();
            form->SetModified(false);
            const QByteArray before = Saved(report);
            const int undoSteps = form->UndoBuffer()->UndoCount();
            const auto end = [&](QWidget& window) {
                if (road.Shows.isValid()) {
                    auto* colours = qobject_cast<QColorDialog*>(&window);
                    EXPECT_TRUE(colours != nullptr && colours->currentColor() == road.Shows)
                        << "the colour dialog opens on "
                        << (colours != nullptr ? colours->currentColor().name().toStdString() : std::string("nothing"));
                }
                if (road.ReturnIsOk)
                    ExpectReturnIsOk(window);
                switch (ending) {
                case Ending::Ok:
                    if (QAbstractButton* ok = OkButton(window))
                        person.Click(ok);
                    break;
                case Ending::Return:
                    person.Key(DisplayInput::kReturn);
                    if (!road.ReturnIsOk) {
                        EXPECT_TRUE(window.isVisible()) << "Return ended the window";
                        person.Key(DisplayInput::kEscape);
                    }
                    break;
                default:
                    person.Key(DisplayInput::kEscape);
                    break;
                }
            };
            const QString name = QString::fromLatin1(road.Name);
            if (road.Parent == nullptr) {
                EXPECT_TRUE(WorkModal(person, name, road.Open, end));
            } else {
                EXPECT_TRUE(WorkModal(person, QString::fromLatin1(road.Parent), road.Open, [&](QWidget& parent) {
                    QWidget* button = road.Button(parent);
                    ASSERT_NE(button, nullptr) << road.Parent;
                    EXPECT_TRUE(WorkModal(person, name,
                                          [&] {
                                              person.Click(button);
                                              if (road.ThroughPalette)
                                                  ClickPalettesOther(person);
                                          },
                                          end));
                    ASSERT_TRUE(apptest::WaitFor([&] { return parent.isActiveWindow() && person.Types(parent); }));
                    if (QAbstractButton* ok = OkButton(parent))
                        person.Click(ok);
                }));
            }
            QApplication::processEvents();
            EXPECT_EQ(Saved(report).toStdString(), before.toStdString());
            EXPECT_FALSE(form->Modified());
            EXPECT_EQ(form->UndoBuffer()->UndoCount(), undoSteps);
        }
    }
}

// What a row does with several memos selected: the memos' own values (the first's and the
// second's differ), the road that opens the window (none for a tool bar button), what the person
// changes there, and that change made by hand on one memo: the rule every memo is held to.
struct SeveralObjectsChange {
    const char* Road;
    const char* Dialog; // the window's class; empty where the road is a button itself
    std::function<void(TrpMemoView& memo, bool first)> Set;
    std::function<void()> Open;
    std::function<void(QWidget& dialog)> Change;
    std::function<void(TrpMemoView&)> Expected;
    bool ClosedByChange = false; // the change ends the dialog itself (Return)
};

// With two memos selected whose looks differ, one thing changed in a window opened for both (or
// one tool bar button or box, or a switch of the context menu): each memo takes that change and
// keeps all else of its own (its other sides, widths, colours, styles, family, size, separators,
// condition). The saved report is compared with the same change made by hand on each memo. Each
// road runs again with the second memo, then the first, marked not to be modified: that memo
// keeps all it holds, the other takes the change (the first still shows the value the window
// opens on).
TEST_F(DesignerOnScreen, AChangeForSeveralObjectsGivesEachOnlyWhatWasChanged)
{
    TrpObjectInspector* inspector = form->Inspector();
    ASSERT_NE(inspector, nullptr);
    const auto inspectorRow = [this, inspector](const char16_t* property) {
        return [this, inspector, property] {
            const int row = inspector->FindRow(property);
            ASSERT_GE(row, 0);
            inspector->SetItemIndex(row);
            ASSERT_TRUE(apptest::WaitFor([&] { return inspector->EditBtn()->isVisible(); }));
            person.Click(inspector->EditBtn());
        };
    };
    const auto button = [this](const char* name) {
        return [this, name] { person.Click(form->Control(QString::fromLatin1(name))); };
    };
    // Two frames that share nothing: sides, width, colour, a line of a style of its own.
    const auto frames = [](TrpMemoView& m, bool first) {
        TrpFrame& frame = m.Frame();
        frame.Typ = first ? (1u << ftLeft) | (1u << ftRight) : (1u << ftBottom);
        frame.SetStyle(fsSolid);
        frame.SetColor(first ? clRed : 0x00FF0000);
        frame.SetWidth(first ? 2 : 3);
        if (!first)
            frame.LeftLine().Style = fsDash;
        frame.DropShadow = !first;
    };
    // Two fonts that share nothing: family, size, style.
    const auto fonts = [](TrpMemoView& m, bool first) {
        m.Font().SetName(first ? QStringLiteral("DejaVu Sans") : QStringLiteral("DejaVu Sans Mono"));
        m.Font().SetSize(first ? 10 : 12);
        m.Font().SetStyle(first ? 0 : kFontStyleItalic);
    };
    // A width typed into the frame editor's width box for the line its line list shows.
    const auto typeWidth = [this](QWidget& dialog, const char* width) {
        auto* box = dialog.findChild<QComboBox*>(QStringLiteral("FrameWidthCB"));
        ASSERT_NE(box, nullptr);
        person.Click(box->lineEdit());
        person.Key('a', {DisplayInput::kControl});
        person.Type(width);
    };
    // A value typed into a tool bar box's text, taken with Return.
    const auto typeInBox = [this](const char* name, const char* text) {
        return [this, name, text] {
            auto* box = qobject_cast<QComboBox*>(form->Control(QString::fromLatin1(name)));
            ASSERT_NE(box, nullptr) << name;
            ASSERT_TRUE(box->isEditable()) << name;
            person.Click(box, QPoint(6, box->height() / 2));
            person.Key('a', {DisplayInput::kControl});
            person.Type(text);
            person.Key(DisplayInput::kReturn);
        };
    };
    // A family typed into the font dialog's family field, and the dialog ended with Return.
    const auto typeFamily = [this](QWidget& dialog, const char* family, bool withReturn) {
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("FamilyE"));
        ASSERT_NE(field, nullptr);
        person.Click(field);
        person.Key('a', {DisplayInput::kControl});
        person.Type(family);
        EXPECT_EQ(field->text().toStdString(), family);
        if (withReturn) {
            person.Key(DisplayInput::kReturn);
            EXPECT_TRUE(apptest::WaitFor([&] { return !dialog.isVisible(); })) << "Return did not end the dialog";
        }
    };
    const auto clickRow = [this](QWidget& dialog, const char* list, const std::function<bool(const QString&)>& wanted) {
        auto* box = dialog.findChild<QListWidget*>(QString::fromLatin1(list));
        ASSERT_NE(box, nullptr) << list;
        for (int row = 0; row < box->count(); ++row) {
            if (wanted(box->item(row)->text())) {
                box->scrollToItem(box->item(row));
                person.Click(box->viewport(), box->visualItemRect(box->item(row)).center());
                ASSERT_EQ(box->currentRow(), row);
                return;
            }
        }
        FAIL() << "no row wanted in " << list;
    };
    QString chosenFamily;
    QString chosenFormat;
    // Two display formats that share nothing but their kind; the row after the first memo's own
    // chosen in the format list.
    const auto formats = [](TrpMemoView& m, bool first) {
        TrpFormat format;
        format.Kind = fkNumeric;
        format.FormatStr = first ? QStringLiteral("%2.2f") : QStringLiteral("%g");
        format.DecimalSeparator = first ? QStringLiteral(",") : QStringLiteral(".");
        m.SetDisplayFormat(format);
    };
    const auto chooseNextFormat = [&](QWidget& dialog) {
        auto* shown = dialog.findChild<QLineEdit*>(QStringLiteral("FormatE"));
        ASSERT_NE(shown, nullptr);
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("FormatLB"));
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->count(), 1);
        const int row = (list->currentRow() + 1) % list->count();
        person.Click(list->viewport(), list->visualItemRect(list->item(row)).center());
        ASSERT_EQ(list->currentRow(), row);
        chosenFormat = shown->text();
        ASSERT_NE(chosenFormat, QStringLiteral("%2.2f"));
    };
    const auto takeChosenFormat = [&](TrpMemoView& m) {
        TrpFormat format;
        format.Assign(m.DisplayFormat());
        format.FormatStr = chosenFormat;
        m.SetDisplayFormat(format);
    };
    const SeveralObjectsChange changes[] = {
        {"the inspector's Frame …, the top side", "TrpFrameEditorForm", frames, inspectorRow(u"Frame"),
         [this](QWidget& dialog) { person.Click(dialog.findChild<QWidget*>(QStringLiteral("FrameTopB"))); },
         [](TrpMemoView& m) { m.Frame().Typ |= 1u << ftTop; }},
        {"the inspector's Frame …, the left line's width", "TrpFrameEditorForm", frames, inspectorRow(u"Frame"),
         [&](QWidget& dialog) { typeWidth(dialog, "5"); }, [](TrpMemoView& m) { m.Frame().LeftLine().Width = 5; }},
        {"the inspector's Frame …, all lines' width", "TrpFrameEditorForm", frames, inspectorRow(u"Frame"),
         [&](QWidget& dialog) {
             auto* lines = dialog.findChild<QComboBox*>(QStringLiteral("FrameLineCB"));
             ASSERT_NE(lines, nullptr);
             person.Click(lines);
             ASSERT_TRUE(apptest::WaitFor([&] { return lines->view()->isVisible(); }));
             person.Click(lines->view()->viewport(), lines->view()->visualRect(lines->model()->index(0, 0)).center());
             ASSERT_TRUE(apptest::WaitFor([&] { return !lines->view()->isVisible(); }));
             ASSERT_EQ(lines->currentIndex(), 0);
             typeWidth(dialog, "4");
         },
         [](TrpMemoView& m) { m.Frame().SetWidth(4); }},
        {"the tool bar's font button, the family", "TrpFontDialog", fonts, button("FontB"),
         [&](QWidget& dialog) {
             clickRow(dialog, "FamilyLB", [&](const QString& family) {
                 chosenFamily = family;
                 return family != u"DejaVu Sans" && family != u"DejaVu Sans Mono";
             });
         },
         [&](TrpMemoView& m) { m.Font().SetName(chosenFamily); }},
        // A family typed into the family field that the list holds, in another letter case, is
        // taken under the list's name (one it lacks is refused: the test below).
        {"the tool bar's font button, a family the list holds typed in small letters, Return", "TrpFontDialog", fonts,
         button("FontB"), [&](QWidget& dialog) { typeFamily(dialog, "dejavu serif", true); },
         [](TrpMemoView& m) { m.Font().SetName(QStringLiteral("DejaVu Serif")); }, true},
        {"the inspector's Font …, a family the list holds typed in small letters, OK", "TrpFontDialog", fonts,
         inspectorRow(u"Font"), [&](QWidget& dialog) { typeFamily(dialog, "dejavu serif", false); },
         [](TrpMemoView& m) { m.Font().SetName(QStringLiteral("DejaVu Serif")); }},
        {"the tool bar's font button, the size", "TrpFontDialog", fonts, button("FontB"),
         [&](QWidget& dialog) { clickRow(dialog, "SizeLB", [](const QString& size) { return size == u"14"; }); },
         [](TrpMemoView& m) { m.Font().SetSize(14); }},
        {"the inspector's Font …, the style", "TrpFontDialog", fonts, inspectorRow(u"Font"),
         [&](QWidget& dialog) {
             auto* styles = dialog.findChild<QListWidget*>(QStringLiteral("StyleLB"));
             ASSERT_NE(styles, nullptr);
             ASSERT_EQ(styles->count(), 4);
             person.Click(styles->viewport(), styles->visualItemRect(styles->item(2)).center()); // bold
             ASSERT_EQ(styles->currentRow(), 2);
         },
         [](TrpMemoView& m) { m.Font().SetStyle(m.Font().Style() | kFontStyleBold); }},
        {"the inspector's DisplayFormat …, the format", "TrpFormatEditorForm", formats, inspectorRow(u"DisplayFormat"),
         chooseNextFormat, takeChosenFormat},
        {"the memo's context menu \"Форматирование...\", the format", "TrpFormatEditorForm", formats,
         [this] { ClickContextMenuItem(ResourceText(u"mvFormat")); }, chooseNextFormat, takeChosenFormat},
        {"the tool bar's highlight button, bold", "TrpHighlightEditorForm",
         [](TrpMemoView& m, bool first) {
             m.Highlight().SetFont(m.Font());
             m.Highlight().Font().SetStyle(first ? 0 : kFontStyleItalic);
             m.Highlight().Font().SetColor(first ? clRed : 0x00008000);
             m.Highlight().Condition = first ? QStringLiteral("[A] > 0") : QStringLiteral("[B] < 0");
             m.Highlight().Color = first ? clNone : 0x0000FFFF;
         },
         button("HighlightB"),
         [this](QWidget& dialog) { person.Click(dialog.findChild<QWidget*>(QStringLiteral("BoldCB"))); },
         [](TrpMemoView& m) { m.Highlight().Font().SetStyle(m.Highlight().Font().Style() | kFontStyleBold); }},
        // The tool bars' buttons set what they stand for on each memo.
        {"the Frame tool bar's top side", "", frames, button("FrameTopB"),
         {}, [](TrpMemoView& m) { m.Frame().Typ |= 1u << ftTop; }},
        {"the Text tool bar's bold", "", fonts, button("BoldB"), {},
         [](TrpMemoView& m) { m.Font().SetStyle(m.Font().Style() | kFontStyleBold); }},
        {"the Text tool bar's centring", "",
         [](TrpMemoView& m, bool first) {
             m.HAlign = first ? haLeft : haRight;
             m.VAlign = first ? vaTop : vaBottom;
         },
         button("TextAlignCenterB"), {}, [](TrpMemoView& m) { m.HAlign = haCenter; }},
        // The tool bars' boxes: a size and a frame width typed, a style picked from the list.
        {"the Text tool bar's size box", "", fonts, typeInBox("FontSizeCB", "14"), {},
         [](TrpMemoView& m) { m.Font().SetSize(14); }},
        {"the Frame tool bar's width box", "", frames, typeInBox("FrameWidthCB", "4"), {},
         [](TrpMemoView& m) { m.Frame().SetWidth(4); }},
        {"the Text tool bar's style box", "", [](TrpMemoView& m, bool) { m.SetStyle(QString()); },
         [this] {
             auto* box = qobject_cast<QComboBox*>(form->Control(QStringLiteral("StyleCB")));
             ASSERT_NE(box, nullptr);
             person.Click(box, QPoint(box->width() - 6, box->height() / 2));
             ASSERT_TRUE(apptest::WaitFor([&] { return box->view()->isVisible(); }));
             const int row = box->findText(QStringLiteral("Style1"));
             ASSERT_GT(row, 0);
             person.Click(box->view()->viewport(), box->view()->visualRect(box->model()->index(row, 0)).center());
             ASSERT_TRUE(apptest::WaitFor([&] { return !box->view()->isVisible(); }));
         },
         {}, [](TrpMemoView& m) { m.SetStyle(QStringLiteral("Style1")); }},
        // A switch of the memo's context menu.
        {"the memo's context menu, word wrap", "", [](TrpMemoView& m, bool) { m.WordWrap = false; },
         [this] { ClickContextMenuItem(ResourceText(u"mvWWrap")); }, {}, [](TrpMemoView& m) { m.WordWrap = true; }},
    };
    // The memo marked not to be modified: none, the second, the first.
    for (const int marked : {-1, 1, 0}) {
        for (const SeveralObjectsChange& change : changes) {
            SCOPED_TRACE(std::string(change.Road) +
                         (marked < 0 ? "" : marked == 0 ? ", the first memo marked" : ", the second memo marked"));
            const auto set = [&] {
                for (size_t i = 0; i < memos.size(); ++i) {
                    memos[i]->SetRestrictions(int(i) == marked ? 1u << rfDontModify : 0u);
                    change.Set(*memos[i], i == 0);
                }
            };
            set();
            Select({memos[0], memos[1]});
            form->SetModified(false);
            const QByteArray before = Saved(report);
            if (change.Dialog[0] == '\0') {
                change.Open();
            } else {
                EXPECT_TRUE(WorkModal(person, QString::fromLatin1(change.Dialog), change.Open, [&](QWidget& dialog) {
                    change.Change(dialog);
                    // (A dialog the change failed to end is left with Escape, not kept open.)
                    if (change.ClosedByChange) {
                        if (dialog.isVisible())
                            person.Key(DisplayInput::kEscape);
                        return;
                    }
                    if (QAbstractButton* ok = OkButton(dialog))
                        person.Click(ok);
                }));
            }
            QApplication::processEvents();
            const QByteArray saved = Saved(report);
            EXPECT_NE(saved.toStdString(), before.toStdString()) << "nothing changed";
            EXPECT_TRUE(form->Modified());
            // The same change made by hand on each memo that may be modified.
            set();
            for (size_t i = 0; i < memos.size(); ++i) {
                if (int(i) != marked)
                    change.Expected(*memos[i]);
            }
            EXPECT_EQ(saved.toStdString(), Saved(report).toStdString());
            form->SetModified(false);
        }
    }
    for (TrpMemoView* memo : memos)
        memo->SetRestrictions(0);
}

// Only a font that exists is taken: on every road to the font dialog (the tool bar's font button
// and the inspector's Font … with two memos selected, the style editor's font button), a family
// typed into its family field that the list lacks is refused by OK and by Return with a box
// naming it; closed with its OK, the box leaves the dialog open with the family in its field,
// holding the focus to be corrected. Escape then ends the dialog (and the style editor is ended
// with its OK): the saved report is what it was, nothing to save, no undo step.
TEST_F(DesignerOnScreen, AFamilyTypedThatTheFontListLacksIsRefusedOnEveryRoad)
{
    TrpObjectInspector* inspector = form->Inspector();
    ASSERT_NE(inspector, nullptr);
    const char* const typed = "nimbus sans x";
    const QString refusal = QStringLiteral("Шрифта «nimbus sans x» нет. Выберите шрифт из списка.");
    // In the font dialog: the family typed, the dialog ended with OK or Return, the box closed
    // with its OK, then Escape.
    const auto refused = [&](QWidget& dialog, Ending ending) {
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("FamilyE"));
        ASSERT_NE(field, nullptr);
        person.Click(field);
        person.Key('a', {DisplayInput::kControl});
        person.Type(typed);
        ASSERT_EQ(field->text().toStdString(), typed);
        // (A message box has no name of its own.)
        EXPECT_TRUE(WorkModal(
            person, QString(),
            [&] {
                if (ending == Ending::Ok) {
                    if (QAbstractButton* ok = OkButton(dialog))
                        person.Click(ok);
                } else {
                    person.Key(DisplayInput::kReturn);
                }
            },
            [&](QWidget& window) {
                auto* box = qobject_cast<QMessageBox*>(&window);
                ASSERT_NE(box, nullptr) << "no message box";
                EXPECT_EQ(box->text().toStdString(), refusal.toStdString());
                ASSERT_EQ(box->buttons().size(), 1);
                person.Click(box->buttons().front());
            }))
            << "no box refused the family";
        ASSERT_TRUE(apptest::WaitFor([&] { return dialog.isActiveWindow() && person.Types(dialog); }))
            << "the dialog did not stay open";
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(field->text().toStdString(), typed);
        EXPECT_TRUE(apptest::WaitFor([&] { return HoldsFocus(field); })) << "the family field lost the focus";
        person.Key(DisplayInput::kEscape);
    };
    const auto inspectorFont = [this, inspector] {
        const int row = inspector->FindRow(u"Font");
        ASSERT_GE(row, 0);
        inspector->SetItemIndex(row);
        ASSERT_TRUE(apptest::WaitFor([&] { return inspector->EditBtn()->isVisible(); }));
        person.Click(inspector->EditBtn());
    };
    const struct {
        const char* Road;
        const char* Parent; // the editor the road goes through, ended with its OK; null for none
        std::function<void()> Open; // opens the font dialog, or the editor it goes through
    } roads[] = {
        {"the tool bar's font button", nullptr, [this] { person.Click(form->Control(QStringLiteral("FontB"))); }},
        {"the inspector's Font …", nullptr, inspectorFont},
        {"the style editor's font button", "TrpStyleEditorForm",
         [this] {
             QAction* action = form->Action(QStringLiteral("ReportStylesCmd"));
             ASSERT_NE(action, nullptr);
             action->trigger();
         }},
    };
    for (const auto& road : roads) {
        for (Ending ending : {Ending::Ok, Ending::Return}) {
            SCOPED_TRACE(std::string(road.Road) + ", " + EndingName(ending));
            for (TrpMemoView* memo : memos)
                memo->Font().SetName(memo == memos.front() ? QStringLiteral("DejaVu Sans") : QStringLiteral("Arial"));
            if (road.Parent == nullptr)
                Select({memos[0], memos[1]});
            else
                Select({page});
            form->SetModified(false);
            const QByteArray before = Saved(report);
            const int undoSteps = form->UndoBuffer()->UndoCount();
            const auto work = [&](QWidget& dialog) { refused(dialog, ending); };
            if (road.Parent == nullptr) {
                EXPECT_TRUE(WorkModal(person, QStringLiteral("TrpFontDialog"), road.Open, work));
            } else {
                EXPECT_TRUE(WorkModal(person, QString::fromLatin1(road.Parent), road.Open, [&](QWidget& parent) {
                    auto* button = parent.findChild<QWidget*>(QStringLiteral("FontB"));
                    ASSERT_NE(button, nullptr);
                    EXPECT_TRUE(WorkModal(person, QStringLiteral("TrpFontDialog"), [&] { person.Click(button); }, work));
                    ASSERT_TRUE(apptest::WaitFor([&] { return parent.isActiveWindow() && person.Types(parent); }));
                    if (QAbstractButton* ok = OkButton(parent))
                        person.Click(ok);
                }));
            }
            QApplication::processEvents();
            EXPECT_EQ(Saved(report).toStdString(), before.toStdString());
            EXPECT_FALSE(form->Modified());
            EXPECT_EQ(form->UndoBuffer()->UndoCount(), undoSteps);
        }
    }
}

// The inspector's own boxes: every kind of value editor with a list (an enumeration, a Boolean,
// an element of a set, a colour, a cursor, a brush, a font's family and character set, a style, a
// data set, a data field, a reference to another object, an event's handler, a paper), each on a
// property of the objects it belongs to (one memo or two, a band, the page), on a value its list
// holds with one object selected and one it lacks with several (an enumeration or a colour out
// of the list as a file may hold it, a style the report lacks, a data set not in the run, a field
// the data set lacks, no object, a handler the script lacks, a paper the printer lacks): the
// list dropped down by its button shows the row of the value shown and no other, and left with
// Escape, Return, a click outside, or a wheel notch over it; its field, where the value shows,
// left with Return or a wheel notch over it while the page holds the focus: the report saved is
// what it was. The kinds come from the inspector's own rows: a row of the selections below (both
// tabs) whose editor has a list and no row here fails.
TEST_F(DesignerOnScreen, TheInspectorsBoxesChangeNothingWithoutAChoice)
{
    TrpObjectInspector* inspector = form->Inspector();
    ASSERT_NE(inspector, nullptr);
    const auto onMemos = [this](const std::function<void(TrpMemoView&)>& set) {
        return [this, set] {
            for (TrpMemoView* memo : memos)
                set(*memo);
        };
    };
    // The memos' rows with one memo selected, or both (the editor then edits both).
    const std::function<void(bool)> selectMemos = [this](bool several) {
        Select({memos.begin(), memos.begin() + (several ? 2 : 1)});
    };
    const std::function<void(bool)> selectBand = [this](bool) { Select({band}); };
    const std::function<void(bool)> selectPage = [this](bool) { Select({page}); };
    struct Property {
        const char16_t* Name;
        const char16_t* Parent; // the row the property is a sub-row of, expanded by its box
        std::function<void()> Held;
        std::function<void()> Lacked; // none where the list holds every value
        std::function<void(bool several)> Select;
        // A value the list lacks is shown as one of its entries (a paper the printer lacks
        // shows as the custom size), as the row's editor is meant to.
        bool LackedShownAsEntry = false;
        int Tab = 0; // 1: the events
    };
    // An event of the memos bound to a handler of that name (written into the script page by
    // the designer's own writer where the page lacks it), or to one the script lacks.
    const auto onBeforePrint = [this](const QString& handler, bool written) {
        return [this, handler, written] {
            const RegisteredClass* memoClass = PropertyRegistry::Global().FindFor(memos[0]->ScriptClass());
            ASSERT_NE(memoClass, nullptr);
            const PropertyInfo* event = memoClass->Find(u"OnBeforePrint");
            ASSERT_NE(event, nullptr);
            QStringList script = form->CodeWindow()->Lines().List();
            if (written && LocateEventHandler(script, report.ScriptLanguage, handler) < 0) {
                ASSERT_GE(AddEventHandler(script, report.ScriptLanguage, event->TypeName, handler), 0);
                form->CodeWindow()->SetLines(script);
            }
            for (TrpMemoView* memo : memos)
                event->Set(*memo, Variant(handler));
        };
    };
    const Property properties[] = {
        {u"Style", nullptr, onMemos([](TrpMemoView& m) { m.SetStyle(QStringLiteral("Style1")); }),
         onMemos([](TrpMemoView& m) { m.SetStyle(QStringLiteral("Gone")); }), selectMemos},
        {u"DataSet", nullptr, [this] { band->SetDataSet(&customers); },
         [this] { band->SetDataSetName(QStringLiteral("Orders")); }, selectBand},
        {u"HAlign", nullptr, onMemos([](TrpMemoView& m) { m.HAlign = haCenter; }),
         onMemos([](TrpMemoView& m) { m.HAlign = static_cast<TrpHAlign>(9); }), selectMemos},
        {u"WordWrap", nullptr, onMemos([](TrpMemoView& m) { m.WordWrap = false; }), {}, selectMemos},
        {u"Color", nullptr, onMemos([](TrpMemoView& m) { m.Color = clRed; }),
         onMemos([](TrpMemoView& m) { m.Color = 0x00C0FFC0; }), selectMemos},
        {u"BrushStyle", nullptr, onMemos([](TrpMemoView& m) { m.BrushStyle = bsClear; }),
         onMemos([](TrpMemoView& m) { m.BrushStyle = static_cast<TBrushStyle>(42); }), selectMemos},
        {u"Cursor", nullptr, onMemos([](TrpMemoView& m) { m.Cursor = crHandPoint; }),
         onMemos([](TrpMemoView& m) { m.Cursor = 12345; }), selectMemos},
        {u"DataField", nullptr,
         onMemos([this](TrpMemoView& m) {
             m.SetDataSet(&customers);
             m.DataField = QStringLiteral("Company");
         }),
         onMemos([this](TrpMemoView& m) {
             m.SetDataSet(&customers);
             m.DataField = QStringLiteral("Region");
         }),
         selectMemos},
        // A reference to another object of the page, and none.
        {u"FlowTo", nullptr,
         [this] {
             memos[0]->SetFlowTo(memos[1]);
             memos[1]->SetFlowTo(nullptr);
         },
         onMemos([](TrpMemoView& m) { m.SetFlowTo(nullptr); }), selectMemos},
        {u"PaperSize", nullptr, [this] { page->SetSizeAndDimensions(kPaperA4, 210, 297); },
         [this] { page->SetSizeAndDimensions(70, 105, 148); }, selectPage, true}, // A6, a paper the printer lacks here
        {u"OnBeforePrint", nullptr, onBeforePrint(QStringLiteral("Memo1OnBeforePrint"), true),
         onBeforePrint(QStringLiteral("GoneOnBeforePrint"), false), selectMemos, false, 1},
        {u"rfDontMove", u"Restrictions", onMemos([](TrpMemoView& m) { m.SetRestrictions(0); }), {}, selectMemos},
        {u"Name", u"Font", onMemos([](TrpMemoView& m) { m.Font().SetName(QStringLiteral("DejaVu Sans")); }),
         onMemos([](TrpMemoView& m) { m.Font().SetName(QStringLiteral("Arial")); }), selectMemos},
        {u"Charset", u"Font", onMemos([](TrpMemoView& m) { m.Font().SetCharset(204); }),
         onMemos([](TrpMemoView& m) { m.Font().SetCharset(99); }), selectMemos},
    };
    enum class Leave { ListEscape, ListReturn, ListClickOutside, ListWheel, FieldReturn, FieldWheelWithoutFocus };
    const std::pair<Leave, const char*> leavings[] = {
        {Leave::ListEscape, "its list left with Escape"},
        {Leave::ListReturn, "its list left with Return"},
        {Leave::ListClickOutside, "its list left with a click outside"},
        {Leave::ListWheel, "a wheel notch over its list, then Escape"},
        {Leave::FieldReturn, "Return in its field"},
        {Leave::FieldWheelWithoutFocus, "a wheel notch over its field without the focus"},
    };
    // The row of a property: a sub-row is shown by a click on its parent's box, as the user
    // opens it.
    const auto findRow = [&](const Property& property) {
        if (property.Parent == nullptr)
            return inspector->FindRow(property.Name);
        const int parent = inspector->FindRow(property.Parent);
        if (parent < 0)
            return -1;
        if (!inspector->RowItem(parent)->Expanded()) {
            inspector->SetItemIndex(parent);
            const int height = inspector->RowHeight();
            // A click soon after the row before's at the same place comes as a double-click,
            // which does not open the row: the next click does.
            for (int clicks = 0; clicks < 2 && !inspector->RowItem(parent)->Expanded(); ++clicks)
                person.Click(inspector->Grid(), QPoint(6, parent * height + height / 2));
            if (!inspector->RowItem(parent)->Expanded())
                return -1;
        }
        for (int row = parent + 1; row < inspector->VisibleRowCount() && inspector->RowLevel(row) > 0; ++row)
            if (inspector->RowName(row) == property.Name)
                return row;
        return -1;
    };
    std::set<QString> covered;
    for (const Property& property : properties) {
        // The value held with one object selected, the value lacked with several (where the
        // list holds every value: both).
        std::vector<std::pair<bool, bool>> values = {{false, false}};
        values.emplace_back(static_cast<bool>(property.Lacked), true);
        for (const auto& [lacked, several] : values) {
            for (const auto& [leave, leaving] : leavings) {
                SCOPED_TRACE(QString::fromUtf16(property.Name).toStdString() + ", a value its list " +
                             (lacked ? "lacks" : "holds") + (several ? ", several selected, " : ", one selected, ") +
                             leaving);
                (lacked ? property.Lacked : property.Held)();
                property.Select(several);
                inspector->SetTab(property.Tab);
                form->SetModified(false);
                const QByteArray before = Saved(report);
                // The row before closed the list a moment ago: this row's press on the button is
                // not the press that closed it.
                TrpPopupForm::ResetLastCloseTime();
                const int row = findRow(property);
                ASSERT_GE(row, 0);
                inspector->SetItemIndex(row);
                ASSERT_TRUE(inspector->RowAttributes(row) & paValueList);
                covered.insert(inspector->RowItem(row)->Editor()->ClassName());
                QLineEdit* field = inspector->Edit1();
                ASSERT_TRUE(apptest::WaitFor([&] { return field->isVisible() && inspector->ComboBtn()->isVisible(); }));
                if (leave == Leave::FieldReturn) {
                    // (A sub-row's parent was opened by a click, which gave its field the focus.)
                    if (!HoldsFocus(field))
                        person.Click(field);
                    person.Key(DisplayInput::kReturn);
                } else if (leave == Leave::FieldWheelWithoutFocus) {
                    form->Workspace()->setFocus(Qt::OtherFocusReason);
                    EXPECT_FALSE(HoldsFocus(field));
                    person.Wheel(field);
                } else {
                    person.Click(inspector->ComboBtn());
                    // (The list deletes itself once closed.)
                    QPointer<QWidget> popup;
                    ASSERT_TRUE(apptest::WaitFor([&] {
                        popup = inspector->findChild<QWidget*>(QStringLiteral("PopupForm"));
                        return popup != nullptr && popup->isVisible();
                    })) << "the list never dropped down";
                    auto* list = popup->findChild<QListWidget*>(QStringLiteral("PopupLB"));
                    ASSERT_NE(list, nullptr);
                    // The list shows the value shown where it holds it, and no row where it lacks it.
                    const bool holds = !list->findItems(field->text(), Qt::MatchExactly).isEmpty();
                    EXPECT_EQ(holds, !lacked || property.LackedShownAsEntry)
                        << "the field shows \"" << field->text().toStdString() << "\"";
                    EXPECT_EQ(list->currentItem() != nullptr ? list->currentItem()->text() : QString(),
                              holds ? field->text() : QString());
                    switch (leave) {
                    case Leave::ListReturn:
                        person.Key(DisplayInput::kReturn);
                        break;
                    case Leave::ListClickOutside:
                        person.ClickNowhere(Outside(), QPoint(8, 8));
                        break;
                    case Leave::ListWheel:
                        person.Wheel(list);
                        person.Key(DisplayInput::kEscape);
                        break;
                    default:
                        person.Key(DisplayInput::kEscape);
                        break;
                    }
                    if (popup != nullptr && popup->isVisible())
                        person.Key(DisplayInput::kEscape);
                    EXPECT_TRUE(apptest::WaitFor([&] {
                        QWidget* open = inspector->findChild<QWidget*>(QStringLiteral("PopupForm"));
                        return open == nullptr || !open->isVisible();
                    })) << "the list stayed open";
                }
                QApplication::processEvents();
                EXPECT_EQ(Saved(report).toStdString(), before.toStdString());
                EXPECT_FALSE(form->Modified());
            }
        }
    }
    // Every kind of editor with a list that the selections' rows have.
    for (const auto& [select, tab] : {std::pair(selectMemos, 0), std::pair(selectMemos, 1), std::pair(selectBand, 0),
                                      std::pair(selectBand, 1), std::pair(selectPage, 0)}) {
        select(true);
        inspector->SetTab(tab);
        for (int row = 0; row < inspector->VisibleRowCount(); ++row) {
            if (inspector->RowAttributes(row) & paValueList) {
                EXPECT_TRUE(covered.count(inspector->RowItem(row)->Editor()->ClassName()) > 0)
                    << "no row for the list of " << inspector->RowName(row).toStdString() << " ("
                    << inspector->RowItem(row)->Editor()->ClassName().toStdString() << ")";
            }
        }
    }
}

// The designer's own settings: "Настройки" opened on a code window with no font of its own, or
// on one the list holds, and closed with nothing chosen, leaves the settings file as it was.
TEST_F(DesignerOnScreen, TheDesignerSettingsChangeNothingWithoutAChoice)
{
    for (const char* font : {"", "DejaVu Sans Mono"}) {
        for (Ending ending : kEndings) {
            SCOPED_TRACE(std::string("the code window's font \"") + font + "\", " + EndingName(ending));
            form->SetScriptFont(QString::fromUtf8(font), 10);
            const QByteArray before = SettingsWritten();
            EXPECT_TRUE(WorkModal(person, QStringLiteral("TrpOptionsEditor"),
                                  [this] { form->Action(QStringLiteral("OptionsCmd"))->trigger(); },
                                  [&](QWidget& window) {
                                      EndDialog(person, window, window.findChild<QWidget*>(QStringLiteral("CodeWindowFontCB")),
                                                Outside(), ending);
                                  }));
            EXPECT_EQ(form->ScriptFontName().toStdString(), font);
            EXPECT_EQ(SettingsWritten().toStdString(), before.toStdString());
        }
    }
}

// The colour buttons of "Настройки" (the workspace's and the tool windows' colour), on the
// colour the designer starts with (the window colour, a system colour that the colour dialog
// shows as some RGB), another system colour and one of its own: the colour dialog ended with
// nothing chosen, then the settings with their OK, leave the settings file as it was.
TEST_F(DesignerOnScreen, TheDesignerSettingsColoursChangeNothingWithoutAChoice)
{
    for (const char* button : {"WorkspaceB", "ToolB"}) {
        for (const char* colour : {"clWindow", "clBtnFace", "clRed"}) {
            for (Ending ending : {Ending::Ok, Ending::Return, Ending::Escape}) {
                SCOPED_TRACE(std::string(button) + " on " + colour + ", " + EndingName(ending));
                const ColorIdentifier* id = FindColorIdentifier(QString::fromLatin1(colour));
                ASSERT_NE(id, nullptr) << colour;
                form->SetWorkspaceColor(static_cast<int32_t>(id->Color));
                form->SetToolsColor(static_cast<int32_t>(id->Color));
                const QByteArray before = SettingsWritten();
                EXPECT_TRUE(WorkModal(person, QStringLiteral("TrpOptionsEditor"),
                                      [this] { form->Action(QStringLiteral("OptionsCmd"))->trigger(); },
                                      [&](QWidget& window) {
                                          auto* opens = window.findChild<QWidget*>(QString::fromLatin1(button));
                                          ASSERT_NE(opens, nullptr) << button;
                                          EXPECT_TRUE(WorkModal(person, QStringLiteral("ColorDialog"),
                                                                [&] { person.Click(opens); },
                                                                [&](QWidget& dialog) {
                                                                    if (ending == Ending::Ok) {
                                                                        if (QAbstractButton* ok = OkButton(dialog))
                                                                            person.Click(ok);
                                                                    } else {
                                                                        person.Key(ending == Ending::Return
                                                                                       ? DisplayInput::kReturn
                                                                                       : DisplayInput::kEscape);
                                                                    }
                                                                }));
                                          ASSERT_TRUE(apptest::WaitFor(
                                              [&] { return window.isActiveWindow() && person.Types(window); }));
                                          if (QAbstractButton* ok = OkButton(window))
                                              person.Click(ok);
                                      }));
                EXPECT_EQ(SettingsWritten().toStdString(), before.toStdString());
            }
        }
    }
}

// A stand-alone designer (its designer component says so) shows the named connections: View >
// "Connections..." lists those of the shared settings and of the user's, and Report > Data which
// of them the report takes. Each window opened on connections stored or none at all, and the
// report's own on a connection the list holds, the same in other letters, one it lacks, or none;
// ended with nothing chosen (or with a box ticked or cleared and put back first): both settings
// files (the shared one there or not) and the saved report are byte for byte what they were,
// nothing to save, no undo step. The designer the preview opens on its page (its designer
// button) stands alone as the designer that opened the preview does, and its windows hold the
// same.
TEST_F(DesignerOnScreen, AStandAloneDesignersConnectionWindowsChangeNothingWithoutAChoice)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const QString systemFile = shared.filePath(QStringLiteral("registry.json"));
    struct SharedSettings {
        explicit SharedSettings(const QString& file) : old(qgetenv("DAXCONFIG_SYSTEM_FILE"))
        {
            qputenv("DAXCONFIG_SYSTEM_FILE", QFile::encodeName(file));
        }
        ~SharedSettings() { qputenv("DAXCONFIG_SYSTEM_FILE", old); }
        QByteArray old;
    } settingsOfAll(systemFile);
    // The window reads the component as it starts: it starts again with one that stands alone.
    TrpDesigner component;
    component.Standalone = true;
    CloseDesigner();
    // A title, so that the preview has a page to open its designer on.
    auto* title = new TrpReportTitle(page);
    title->SetName(QStringLiteral("ReportTitle1"));
    title->SetBounds(0, 200, 700, 30);
    ShowDesigner();
    QAction* connections = form->findChild<QAction*>(QStringLiteral("ConnectionsMI"));
    ASSERT_NE(connections, nullptr);
    EXPECT_TRUE(connections->isVisible());
    const std::string key = TrpConnEditorForm::ConnectionsKey().toStdString();
    const auto store = [&](bool stored) {
        auto system = platform::RegistryStore::LocalMachine();
        auto user = platform::RegistryStore::CurrentUser();
        if (stored) {
            ASSERT_TRUE(system.WriteString(key, "Shared", "Provider=A"));
            ASSERT_TRUE(user.WriteString(key, "Mine", "Provider=B"));
            ASSERT_TRUE(user.WriteString(key, "Other", "Provider=C"));
        } else {
            QFile::remove(systemFile);
            user.DeleteKey(key);
        }
    };
    const auto files = [&] {
        std::string text;
        for (const QString& path :
             {systemFile, QString::fromStdString(platform::RegistryStore::CurrentUser().File().string())}) {
            QFile file(path);
            text += path.toStdString() + (file.open(QIODevice::ReadOnly) ? ":\n" + file.readAll().toStdString() : " absent");
            text += "\n";
        }
        return text;
    };
    struct Case {
        const char* Window;
        bool Stored;
        const char* Named; // the connection the report names
        std::vector<Ending> Endings;
        bool TickedAndCleared = false; // a box ticked or cleared and put back before the ending
        bool FromPreview = false; // in the designer opened from the designer's preview, on a page of it
    };
    const std::vector<Ending> every(std::begin(kEndings), std::end(kEndings));
    const Case cases[] = {
        {"TrpConnEditorForm", true, "", every},
        {"TrpConnEditorForm", false, "", every},
        {"TrpReportDataForm", true, "Mine", {Ending::Ok, Ending::Escape}},
        {"TrpReportDataForm", true, "mine", every},
        {"TrpReportDataForm", true, "Gone", every},
        {"TrpReportDataForm", false, "", {Ending::Ok, Ending::Return}},
        {"TrpReportDataForm", false, "Mine", {Ending::Ok, Ending::ClickOutside}},
        {"TrpReportDataForm", true, "Gone", {Ending::Ok, Ending::Return}, true},
        {"TrpReportDataForm", true, "mine", {Ending::ClickOutside}, true},
        {"TrpConnEditorForm", true, "", {Ending::Ok, Ending::Escape, Ending::TabIntoList}, false, true},
        {"TrpReportDataForm", true, "", {Ending::Ok, Ending::Return, Ending::WheelWithoutFocus}, false, true},
        {"TrpReportDataForm", true, "", {Ending::ClickOutside}, true, true},
    };
    // The preview offers its designer.
    report.PreviewOptions().Buttons |= 1u << pbEdit;
    report.PreviewOptions().AllowEdit = true;
    for (const Case& row : cases) {
        for (Ending ending : row.Endings) {
            SCOPED_TRACE(std::string(row.Window) + (row.Stored ? ", connections stored" : ", none stored") +
                         ", the report names \"" + row.Named + "\", " +
                         (row.TickedAndCleared ? "a box ticked and cleared again, " : "") +
                         (row.FromPreview ? "in the designer of the preview, " : "") + EndingName(ending));
            store(row.Stored);
            report.ReportOptions().SetConnectionName(QString::fromUtf8(row.Named));
            Select({page});
            form->SetModified(false);
            const QByteArray before = Saved(report);
            const std::string filesBefore = files();
            const int undoSteps = form->UndoBuffer()->UndoCount();
            const QString name = QString::fromLatin1(row.Window);
            const bool editor = name == u"TrpConnEditorForm";
            // The window opened from `designer` and ended with nothing chosen.
            const auto workWindow = [&](TrpDesignerForm& designer) {
                QAction* shown = designer.findChild<QAction*>(QStringLiteral("ConnectionsMI"));
                ASSERT_NE(shown, nullptr);
                EXPECT_TRUE(shown->isVisible());
                EXPECT_TRUE(WorkModal(
                    person, name,
                    [&] {
                        if (editor) {
                            ASSERT_TRUE(shown->isEnabled());
                            shown->trigger();
                        } else {
                            designer.Action(QStringLiteral("ReportDataCmd"))->trigger();
                        }
                    },
                    [&](QWidget& window) {
                        // The stored connections, shared first; the one the report names ticked.
                        QStringList listed;
                        QStringList ticked;
                        if (editor) {
                            auto* list = window.findChild<QTreeWidget*>(QStringLiteral("ConnLV"));
                            ASSERT_NE(list, nullptr);
                            for (int i = 0; i < list->topLevelItemCount(); ++i)
                                listed << list->topLevelItem(i)->text(0);
                        } else {
                            auto* list = window.findChild<QListWidget*>(QStringLiteral("DatasetsLB"));
                            ASSERT_NE(list, nullptr);
                            for (int i = 0; i < list->count(); ++i) {
                                listed << list->item(i)->text();
                                if (list->item(i)->checkState() == Qt::Checked)
                                    ticked << list->item(i)->text();
                            }
                            EXPECT_EQ(ticked.join(u',').toStdString(),
                                      row.Stored && QString::fromUtf8(row.Named).compare(u"mine", Qt::CaseInsensitive) == 0
                                          ? "Mine"
                                          : "");
                        }
                        EXPECT_EQ(listed.join(u',').toStdString(), row.Stored ? "Shared,Mine,Other" : "");
                        if (row.TickedAndCleared)
                            TickAndClearAgain(person, window, "DatasetsLB");
                        EndDialog(person, window,
                                  window.findChild<QWidget*>(editor ? QStringLiteral("ConnLV") : QStringLiteral("DatasetsLB")),
                                  designer.statusBar(), ending);
                    }));
            };
            if (!row.FromPreview) {
                workWindow(*form);
            } else {
                // The preview's designer button opens a designer of its own on the page shown;
                // closed unchanged, it asks nothing, and Esc closes the preview.
                EXPECT_TRUE(WorkModals(person, [&] { form->Action(QStringLiteral("PreviewCmd"))->trigger(); },
                                       {{QStringLiteral("TrpPreviewForm"),
                                         [&](QWidget& preview) {
                                             auto* bar = preview.findChild<QToolBar*>(QStringLiteral("ToolBar"));
                                             ASSERT_NE(bar, nullptr);
                                             QAction* design = preview.findChild<QAction*>(QStringLiteral("DesignerB"));
                                             ASSERT_NE(design, nullptr);
                                             auto* shown = dynamic_cast<TrpPreviewForm*>(&preview);
                                             ASSERT_NE(shown, nullptr);
                                             ASSERT_TRUE(design->isVisible() && design->isEnabled())
                                                 << "shown " << design->isVisible() << ", enabled " << design->isEnabled()
                                                 << ", pages " << shown->PreviewControl()->PageCount();
                                             EXPECT_TRUE(WorkModal(person, QStringLiteral("rpDesignerForm"),
                                                                   [&] { person.Click(bar->widgetForAction(design)); },
                                                                   [&](QWidget& designer) {
                                                                       auto* opened = dynamic_cast<TrpDesignerForm*>(&designer);
                                                                       ASSERT_NE(opened, nullptr);
                                                                       ASSERT_NE(opened, form.get());
                                                                       workWindow(*opened);
                                                                       opened->close();
                                                                   }));
                                             EXPECT_TRUE(apptest::WaitFor(
                                                 [&] { return preview.isActiveWindow() && person.Types(preview); }));
                                             person.Shortcut(DisplayInput::kEscape);
                                         },
                                         [](QWidget& window) {
                                             // (Not running before its run has started, either.)
                                             auto* shown = dynamic_cast<TrpPreviewForm*>(&window);
                                             return shown != nullptr && !shown->PreviewControl()->Running() &&
                                                    shown->PreviewControl()->PageCount() > 0;
                                         }}}));
                // The run put the report back from the undo buffer, which makes its objects anew.
                FindObjectsAgain();
            }
            EXPECT_EQ(files(), filesBefore);
            EXPECT_EQ(Saved(report).toStdString(), before.toStdString());
            EXPECT_FALSE(form->Modified());
            EXPECT_EQ(form->UndoBuffer()->UndoCount(), undoSteps);
        }
    }
}

// --- the preview

// A page "Page1" of the report whose report title holds one memo of that name and text.
TrpReportPage* AddTitledPage(TrpReport& report, const QString& memoName, const QString& text)
{
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
    auto* band = new TrpReportTitle(page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetBounds(0, 20, 700, 40);
    auto* memo = new TrpMemoView(band);
    memo->SetName(memoName);
    memo->SetBounds(0, 0, 600, 30);
    memo->SetText(text);
    return page;
}


// The preview's page settings and print dialog over a prepared report whose page has a paper
// the printer offers, or one it lacks.
// The preview's own Esc is a shortcut of its window: it closes the preview with no key event.
TEST_F(ChoicesOnScreen, PreviewDialogsChangeNothingWithoutAChoice)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (bool lacked : {false, true}) {
        for (const char* dialog : {"TrpPageSettingsForm", "TrpPrintDialog"}) {
            for (Ending ending : kEndings) {
                SCOPED_TRACE(std::string(dialog) + ", a paper the printer " + (lacked ? "lacks" : "offers") + ", " +
                             EndingName(ending));
                TrpReport report;
                report.PreviewOptions().Modal = true;
                report.PreviewOptions().Maximized = false;
                TrpReportPage* page = AddTitledPage(report, QStringLiteral("Memo1"), QStringLiteral("Показания"));
                if (lacked)
                    page->SetSizeAndDimensions(70, 105, 148);
                // Printing goes into a file of the test's own, with a sheet of the options.
                report.PrintOptions().PrnOutFileName = folder.filePath(QStringLiteral("print.pdf"));
                report.PrintOptions().PrintMode = pmScale;
                report.PrintOptions().PrintOnSheet = lacked ? 70 : kPaperA4;
                ASSERT_TRUE(report.PrepareReport());
                const QByteArray before = Saved(report);
                const std::string pagesBefore = PreparedPageSettings(report);
                const int32_t sheet = report.PrintOptions().PrintOnSheet;
                EXPECT_TRUE(WorkModal(person, 
                    QStringLiteral("TrpPreviewForm"), [&] { report.ShowPreparedReport(); },
                    [&](QWidget& preview) {
                        auto* bar = preview.findChild<QToolBar*>(QStringLiteral("ToolBar"));
                        ASSERT_NE(bar, nullptr);
                        QAction* button = preview.findChild<QAction*>(
                            QString::fromLatin1(dialog == std::string("TrpPrintDialog") ? "PrintB" : "PageSettingsB"));
                        ASSERT_NE(button, nullptr);
                        EXPECT_TRUE(WorkModal(person, 
                            QString::fromLatin1(dialog), [&] { person.Click(bar->widgetForAction(button)); },
                            [&](QWidget& window) {
                                const char* box = dialog == std::string("TrpPrintDialog") ? "PagPageSizeCB" : "SizeCB";
                                EndDialog(person, window, window.findChild<QWidget*>(QString::fromLatin1(box)), bar,
                                          ending);
                            }));
                        // The preview has the keyboard again, and Esc closes it.
                        EXPECT_TRUE(apptest::WaitFor([&] { return preview.isActiveWindow() && person.Types(preview); }));
                        person.Shortcut(DisplayInput::kEscape);
                    }));
                EXPECT_EQ(Saved(report).toStdString(), before.toStdString());
                EXPECT_EQ(PreparedPageSettings(report), pagesBefore);
                EXPECT_EQ(report.PrintOptions().PrintOnSheet, sheet);
            }
        }
    }
}

// --- a report script's form

// A report whose script asks with a form of its own before the run (the report's OnRunDialogs):
// an edit and a box of kinds, OK and Cancel, the answer printed in the report title. The form
// `border` style, its edit holding `name`, the box of `style` set by `value`.
void AddAskingScript(TrpReport& report, int border, const char* name, const char* style, const char* value)
{
    AddTitledPage(report, QStringLiteral("AnswerText"), QStringLiteral("[Answer]"));
    report.SetScriptText(
        {QStringLiteral("var Answer: String;"), QStringLiteral("function Ask: Boolean;"),
         QStringLiteral("var F: TForm; E: TEdit; C: TComboBox; B: TButton;"), QStringLiteral("begin"),
         QStringLiteral("  F := TForm.Create(nil); F.Name := 'AskForm'; F.Caption := 'Параметры отчёта';"),
         QStringLiteral("  F.BorderStyle := %1; F.Position := poScreenCenter; F.SetBounds(0, 0, 260, 150);").arg(border),
         QStringLiteral("  E := TEdit.Create(F); E.Parent := F; E.Name := 'NameEdit'; E.SetBounds(10, 10, 200, 22);"),
         QStringLiteral("  E.Text := '%1';").arg(QString::fromUtf8(name)),
         QStringLiteral("  C := TComboBox.Create(F); C.Parent := F; C.Name := 'KindCombo'; C.SetBounds(10, 40, 200, 22);"),
         QStringLiteral("  C.Style := %1; C.Items.Add('один'); C.Items.Add('два'); %2")
             .arg(QString::fromLatin1(style), QString::fromUtf8(value)),
         QStringLiteral("  B := TButton.Create(F); B.Parent := F; B.Name := 'OkButton'; B.Caption := 'ОК';"),
         QStringLiteral("  B.ModalResult := mrOk; B.SetBounds(10, 100, 80, 25);"),
         QStringLiteral("  B := TButton.Create(F); B.Parent := F; B.Name := 'CancelButton'; B.Caption := 'Отмена';"),
         QStringLiteral("  B.ModalResult := mrCancel; B.SetBounds(100, 100, 80, 25);"),
         QStringLiteral("  Result := F.ShowModal = mrOk;"),
         QStringLiteral("  Answer := E.Text + '|' + C.Text + '|' + IntToStr(C.ItemIndex);"), QStringLiteral("  F.Free;"),
         QStringLiteral("end;"), QStringLiteral("procedure RunDialogs(var Result: Boolean);"), QStringLiteral("begin"),
         QStringLiteral("  Result := Ask;"), QStringLiteral("end;"), QStringLiteral("begin"), QStringLiteral("end.")});
    report.OnRunDialogs = QStringLiteral("RunDialogs");
    report.PreviewOptions().Modal = true;
    report.PreviewOptions().Maximized = false;
}

// The text of the report title's answer on the first prepared page; "(no pages)" without one.
std::string PrintedAnswer(TrpReport& report)
{
    TrpCustomPreviewPages* pages = report.PreviewPages();
    TrpReportPage* page = pages != nullptr && pages->GetCount() > 0 ? pages->GetPage(0) : nullptr;
    if (page == nullptr)
        return "(no pages)";
    for (TrpComponent* object : page->AllObjects()) {
        if (auto* memo = dynamic_cast<TrpCustomMemoView*>(object))
            return memo->Text().trimmed().toStdString();
    }
    return "(no answer)";
}

// The form a report's script shows while the preview runs the report, on a box of kinds whose
// list holds the value set or lacks it, and on a box that only chooses from its list; ended
// with nothing chosen (OK, Return and then OK, Escape, Tab into the box or a wheel notch over
// it and then OK): the report prints what the form was opened on, and Escape (Cancel) ends the
// run, its empty window closing. A form without a border comes up while the preview holds
// the focus all the same: it is on top, the keys the person types go into its edit and its OK
// is clicked.
TEST_F(ChoicesOnScreen, AScriptsFormInThePreviewsRunChangesNothingWithoutAChoice)
{
    struct Case {
        const char* Label;
        int Border;           // the form's BorderStyle: 0 none, 3 a dialog's
        const char* Style;    // the box's
        const char* Value;    // how the script sets it
        const char* Name;     // the edit's text
        const char* Typed;    // what the person types into the edit first
        const char* Answer;   // what the report prints after OK
        std::vector<Ending> Endings;
    };
    const std::vector<Ending> endings(std::begin(kEndings), std::end(kEndings));
    const Case cases[] = {
        {"a box of kinds on a value its list holds", 3, "csDropDown", "C.ItemIndex := 1;", "Имя", "", "Имя|два|1", endings},
        {"a box of kinds on a value its list lacks", 3, "csDropDown", "C.Text := 'три';", "Имя", "", "Имя|три|-1", endings},
        {"a box that chooses from its list", 3, "csDropDownList", "C.ItemIndex := 1;", "Имя", "", "Имя|два|1", endings},
        {"a form without a border, a name typed", 0, "csDropDown", "C.ItemIndex := 0;", "", "ivanov 7",
         "ivanov 7|один|0",
         {Ending::Ok, Ending::Return, Ending::ClickOutside, Ending::TabIntoList, Ending::WheelWithoutFocus}},
    };
    for (const Case& row : cases) {
        for (Ending ending : row.Endings) {
            SCOPED_TRACE(std::string(row.Label) + ", " + EndingName(ending));
            TrpReport report;
            AddAskingScript(report, row.Border, row.Name, row.Style, row.Value);
            std::string printed = "(the preview was not worked)";
            const auto preview = [] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (window->objectName() == u"TrpPreviewForm" && window->isVisible())
                        return window;
                }
                return static_cast<QWidget*>(nullptr);
            };
            std::vector<ModalStep> steps = {{QStringLiteral("AskForm"), [&](QWidget& form) {
                // Shown over the window that held the focus, whatever its frame.
                EXPECT_TRUE(apptest::WaitFor([&] {
                    const QWidget* top = QApplication::widgetAt(form.mapToGlobal(form.rect().center()));
                    return top != nullptr && top->window() == &form;
                })) << person.Keyboard(&form);
                auto* edit = form.findChild<QLineEdit*>(QStringLiteral("NameEdit"));
                auto* box = form.findChild<QComboBox*>(QStringLiteral("KindCombo"));
                ASSERT_NE(edit, nullptr);
                ASSERT_NE(box, nullptr);
                if (*row.Typed != 0) {
                    EXPECT_TRUE(HoldsFocus(edit));
                    person.Type(row.Typed);
                    EXPECT_EQ(edit->text().toStdString(), row.Typed);
                }
                QWidget* behind = preview();
                ASSERT_NE(behind, nullptr);
                EndDialog(person, form, box, behind, ending);
                // The form has no default button: Return chooses nothing and leaves it open.
                if (ending == Ending::Return) {
                    EXPECT_TRUE(form.isVisible());
                    if (form.isVisible())
                        person.Click(OkButton(form));
                }
            }}};
            // Cancel ends the run before it starts: its window closes by itself.
            if (ending != Ending::Escape) {
                steps.push_back({QStringLiteral("TrpPreviewForm"),
                                 [&](QWidget&) {
                                     printed = PrintedAnswer(report);
                                     person.Shortcut(DisplayInput::kEscape);
                                 },
                                 [](QWidget& window) {
                                     auto* shown = dynamic_cast<TrpPreviewForm*>(&window);
                                     return shown != nullptr && !shown->PreviewControl()->Running();
                                 }});
            }
            EXPECT_TRUE(WorkModals(person, [&] { report.ShowReport(); }, steps));
            if (ending != Ending::Escape)
                EXPECT_EQ(printed, row.Answer);
            else
                EXPECT_EQ(PrintedAnswer(report), "(no pages)");
        }
    }
}

// --- the configurator

// The settings the registry store holds, as written: the file itself.
QByteArray SettingsFile()
{
    QFile file(QString::fromStdString(platform::RegistryStore::CurrentUser().File().string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The channel dialog of each kind, from the main window's "Канал связи", on settings whose
// speed or address its list holds or lacks; and the options dialog from "Опции". The settings
// file, written as the channel writes it when it opens, is byte for byte what it was.
TEST_F(ChoicesOnScreen, ConfiguratorDialogsChangeNothingWithoutAChoice)
{
    struct Kind {
        int Index;
        const char* Box;
        std::function<void(TChanelHelperBase&, bool lacked)> Set;
        std::function<void(TChanelHelperBase&)> Store;
    };
    const Kind kinds[] = {
        {0, "PortSpeed",
         [](TChanelHelperBase& c, bool lacked) {
             auto& params = static_cast<ComPortChanelHelper&>(c).Params();
             params.ComPortName = "/dev/ttyS0";
             params.ComPortSpeed = lacked ? 14400 : 19200;
         },
         [](TChanelHelperBase& c) {
             auto store = platform::RegistryStore::CurrentUser();
             static_cast<ComPortChanelHelper&>(c).Params().Save(store);
         }},
        {1, "IP_Address",
         [](TChanelHelperBase& c, bool lacked) {
             auto& params = static_cast<TcpChanelHelper&>(c).Params();
             params.IPAddressList = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
             params.TcpAddress = lacked ? "192.168.7.7" : "10.0.0.2";
         },
         [](TChanelHelperBase& c) {
             auto store = platform::RegistryStore::CurrentUser();
             static_cast<TcpChanelHelper&>(c).Params().Save(store);
         }},
        {2, "IPAddress",
         [](TChanelHelperBase& c, bool lacked) {
             auto& params = static_cast<GprsChanelHelper&>(c).Params();
             params.IPAddressList = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
             params.IPAddress = lacked ? "192.168.7.7" : "10.0.0.2";
         },
         [](TChanelHelperBase& c) {
             auto store = platform::RegistryStore::CurrentUser();
             static_cast<GprsChanelHelper&>(c).Params().Save(store);
         }},
    };
    for (const Kind& kind : kinds) {
        auto store = platform::RegistryStore::CurrentUser();
        store.WriteInteger(TChanelSetupFrame::kRegistryKey, TChanelSetupFrame::kCurentChanelValue, kind.Index);
        TDaxMainWindow window(UserPrompts::System(), {});
        ASSERT_TRUE(apptest::WaitFor([&] { return window.form.isActiveWindow() && person.Types(window.form); }));
        auto* button = window.form.findChild<QPushButton*>(QStringLiteral("ChanelParams"));
        ASSERT_NE(button, nullptr);
        for (bool lacked : {false, true}) {
            for (Ending ending : kEndings) {
                SCOPED_TRACE(std::string("channel kind ") + std::to_string(kind.Index) + ", a value its list " +
                             (lacked ? "lacks" : "holds") + ", " + EndingName(ending));
                ASSERT_NE(window.form.Chanel(), nullptr);
                kind.Set(*window.form.Chanel(), lacked);
                kind.Store(*window.form.Chanel());
                const QByteArray before = SettingsFile();
                EXPECT_TRUE(WorkModal(person, QStringLiteral("ChanelSetupFrame"), [&] { person.Click(button); },
                                      [&](QWidget& dialog) {
                                          EndDialog(person, dialog, dialog.findChild<QWidget*>(QString::fromLatin1(kind.Box)),
                                                    &window.form, ending);
                                      }));
                kind.Store(*window.form.Chanel());
                EXPECT_EQ(SettingsFile().toStdString(), before.toStdString());
            }
        }
    }
    // The options: a separator the list holds, and a stored value it lacks.
    TDaxMainWindow window(UserPrompts::System(), {});
    ASSERT_TRUE(apptest::WaitFor([&] { return window.form.isActiveWindow() && person.Types(window.form); }));
    for (int32_t separator : {1, 5}) {
        for (Ending ending : kEndings) {
            SCOPED_TRACE(std::string("options, separator mode ") + std::to_string(separator) + ", " + EndingName(ending));
            window.form.Options().CommaSeparator = separator;
            auto store = platform::RegistryStore::CurrentUser();
            window.form.Options().Save(store);
            const QByteArray before = SettingsFile();
            QAction* options = window.form.findChild<QAction*>(QStringLiteral("OptionAction"));
            ASSERT_NE(options, nullptr);
            EXPECT_TRUE(WorkModal(person, QStringLiteral("OptionsForm"), [&] { options->trigger(); }, [&](QWidget& dialog) {
                EndDialog(person, dialog, dialog.findChild<QWidget*>(QStringLiteral("CommaSeparator")), &window.form,
                          ending);
            }));
            EXPECT_EQ(window.form.Options().CommaSeparator, separator);
            EXPECT_EQ(SettingsFile().toStdString(), before.toStdString());
        }
    }
    // The about box: its OK, Return and Escape end it, and the settings stay as they were.
    QAction* about = window.form.findChild<QAction*>(QStringLiteral("AboutAction"));
    ASSERT_NE(about, nullptr);
    for (Ending ending : {Ending::Ok, Ending::Return, Ending::Escape}) {
        SCOPED_TRACE(std::string("the about box, ") + EndingName(ending));
        const QByteArray before = SettingsFile();
        EXPECT_TRUE(WorkModal(person, QStringLiteral("AboutBox"), [&] { about->trigger(); }, [&](QWidget& dialog) {
            ExpectReturnIsOk(dialog);
            if (ending == Ending::Ok) {
                if (QAbstractButton* ok = OkButton(dialog))
                    person.Click(ok);
            } else {
                person.Key(ending == Ending::Return ? DisplayInput::kReturn : DisplayInput::kEscape);
            }
        }));
        EXPECT_EQ(SettingsFile().toStdString(), before.toStdString());
    }
}

// A settings field that shows its refusal cannot be taken by OK: the dialog stays open with the
// focus on it, and the settings stay as they were; Escape then leaves them so. A network
// address emptied is refused in words (at the field) when the focus leaves it for OK.
TEST_F(ChoicesOnScreen, ASettingsFieldThatShowsARefusalIsNotTakenByOk)
{
    struct Field {
        int Kind;
        const char* Name;
        const char* Typed;
    };
    const Field fields[] = {
        {1, "IP_Port", "127.0.0.1"},
        {1, "TcpTimeout", "10 s"},
        {2, "IPDataPort", "127.0.0.1"},
        {2, "GprsTimeout", "-1"},
        {0, "PortSpeed", "19201"},
        {0, "NetAddress", ""},
        {1, "NetAddress", ""},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(std::string(field.Name) + " \"" + field.Typed + "\"");
        auto store = platform::RegistryStore::CurrentUser();
        store.WriteInteger(TChanelSetupFrame::kRegistryKey, TChanelSetupFrame::kCurentChanelValue, field.Kind);
        TDaxMainWindow window(UserPrompts::System(), {});
        ASSERT_TRUE(apptest::WaitFor([&] { return window.form.isActiveWindow() && person.Types(window.form); }));
        ASSERT_NE(window.form.Chanel(), nullptr);
        const auto stored = [&] {
            auto settings = platform::RegistryStore::CurrentUser();
            if (auto* com = dynamic_cast<ComPortChanelHelper*>(window.form.Chanel()))
                com->Params().Save(settings);
            else if (auto* tcp = dynamic_cast<TcpChanelHelper*>(window.form.Chanel()))
                tcp->Params().Save(settings);
            else if (auto* gprs = dynamic_cast<GprsChanelHelper*>(window.form.Chanel()))
                gprs->Params().Save(settings);
            return SettingsFile();
        };
        const QByteArray before = stored();
        auto* button = window.form.findChild<QPushButton*>(QStringLiteral("ChanelParams"));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(WorkModal(person, QStringLiteral("ChanelSetupFrame"), [&] { person.Click(button); }, [&](QWidget& dialog) {
            auto* edit = dialog.findChild<QWidget*>(QString::fromLatin1(field.Name));
            ASSERT_NE(edit, nullptr);
            auto* spin = qobject_cast<QSpinBox*>(edit);
            QWidget* line = qobject_cast<QLineEdit*>(edit);
            if (auto* box = qobject_cast<QComboBox*>(edit))
                line = box->lineEdit();
            person.Click(line != nullptr ? line : edit);
            person.Key('a', {DisplayInput::kControl});
            person.Key(DisplayInput::kBackSpace);
            person.Type(field.Typed);
            if (spin == nullptr) {
                auto* refusal = dialog.findChild<QLabel*>(QStringLiteral("MessageLabel"));
                ASSERT_NE(refusal, nullptr);
                EXPECT_TRUE(refusal->isVisible());
            }
            person.Click(OkButton(dialog));
            EXPECT_TRUE(dialog.isVisible()) << "OK took a refused field";
            EXPECT_TRUE(HoldsFocus(edit));
            if (spin != nullptr) {
                EXPECT_TRUE(IsBlank(spin));
                EXPECT_EQ(QToolTip::text(), QString::fromUtf8(kNetAddressMessage));
            }
            person.Key(DisplayInput::kEscape);
        }));
        EXPECT_EQ(stored().toStdString(), before.toStdString());
    }
}

} // namespace
