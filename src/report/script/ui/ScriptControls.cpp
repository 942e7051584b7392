/*
 * Wraps Qt widgets as script controls. ScriptControl keeps a control's Font, Color, Align, Cursor
 * and Visible state on top of its widget, and turns the widget's mouse, key, focus and resize
 * events into calls to script handlers found by name in ScriptEvents(). The concrete controls
 * (button, check box, radio button, edit, memo, combo box, list box, label, group box, scroll box)
 * set default sizes and colours and route Qt signals to the same handlers; their item lists reach
 * scripts through the ScriptStrings adapters at the top, which read and write the widget directly.
 * Aligned children are laid out again by ArrangeChildren whenever a control is resized, reparented
 * or given a new alignment. RegisterScriptControlClasses enters the class tree and its properties
 * into the global PropertyRegistry once, and the factories it installs refuse to build a control
 * unless a QApplication is running.
 */
#include "ScriptControls.h"
#include "report/script/sc_iconsts.h"

#include "ChoiceBoxes.h"
#include "ScriptForm.h"

#include "report/core/Cursors.h"
#include "report/core/KeyCodes.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/ScriptErrors.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

namespace {

// Names under which handlers are looked up with ScriptEvents().Find; each Handle method below
// fires the one that matches its Qt event.
const QString kOnCanResize = QStringLiteral("ONCANRESIZE");
const QString kOnClick = QStringLiteral("ONCLICK");
const QString kOnDblClick = QStringLiteral("ONDBLCLICK");
const QString kOnMouseDown = QStringLiteral("ONMOUSEDOWN");
const QString kOnMouseMove = QStringLiteral("ONMOUSEMOVE");
const QString kOnMouseUp = QStringLiteral("ONMOUSEUP");
const QString kOnResize = QStringLiteral("ONRESIZE");
const QString kOnEnter = QStringLiteral("ONENTER");
const QString kOnExit = QStringLiteral("ONEXIT");
const QString kOnKeyDown = QStringLiteral("ONKEYDOWN");
const QString kOnKeyUp = QStringLiteral("ONKEYUP");
const QString kOnKeyPress = QStringLiteral("ONKEYPRESS");
const QString kOnChange = QStringLiteral("ONCHANGE");
const QString kOnDropDown = QStringLiteral("ONDROPDOWN");
const QString kOnCloseUp = QStringLiteral("ONCLOSEUP");

// Controls are windows: they need the application's window system.
void RequireApplication()
{
    // qobject_cast yields null both for a bare QCoreApplication or QGuiApplication and when no
    // application exists, so widgets are only built under a full QApplication.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        throw EInvalidOperation(ScErrorText(TscMessage::SNeedsWindows));
}

QPoint EventPosition(const QMouseEvent* event)
{
    // Qt 6 reports a floating-point position; toPoint rounds it to the nearest pixel, which is
    // what script mouse handlers receive.
    return event->position().toPoint();
}

// --- Lines of controls ----------------------------------------------------------------------

class ListWidgetStrings final : public ScriptStrings {
public:
    // Lines of a QListWidget; a line's object value lives in its item's Qt::UserRole data. Only a
    // reference is held, so the list must outlive the adapter; ScriptListBox owns the adapter and
    // passes itself as the list.
    explicit ListWidgetStrings(QListWidget& list) : FList(list) {}
    static const ScriptClassInfo& Class()
    {
        // Built once, on first call, with the strings class as its parent, so scripts treat
        // TListBoxStrings as a kind of strings list.
        static const ScriptClassInfo info{QStringLiteral("TListBoxStrings"), &ScriptStrings::Class()};
        return info;
    }
    const ScriptClassInfo& ScriptClass() const override { return Class(); }

    int Count() const override { return FList.count(); }
    QString Get(int index) const override { return FList.item(index)->text(); }
    // toUInt answers 0 for an item that never had data, so a line added without an object reads
    // back 0.
    uint32_t GetObject(int index) const override { return FList.item(index)->data(Qt::UserRole).toUInt(); }
    void Put(int index, const QString& text) override { FList.item(index)->setText(text); }
    void PutObject(int index, uint32_t object) override { FList.item(index)->setData(Qt::UserRole, object); }
    void InsertItem(int index, const QString& text, uint32_t object) override
    {
        auto* item = new QListWidgetItem(text);
        item->setData(Qt::UserRole, object);
        FList.insertItem(index, item);
    }
    // takeItem only detaches the item from the list; the delete frees it.
    void Delete(int index) override { delete FList.takeItem(index); }
    void Clear() override { FList.clear(); }

private:
    QListWidget& FList;
};

class ComboBoxStrings final : public ScriptStrings {
public:
    // Same adapter over a QComboBox; setItemData and itemData both default to Qt::UserRole, so the
    // object value sits where the list box keeps it.
    explicit ComboBoxStrings(QComboBox& combo) : FCombo(combo) {}
    static const ScriptClassInfo& Class()
    {
        static const ScriptClassInfo info{QStringLiteral("TComboBoxStrings"), &ScriptStrings::Class()};
        return info;
    }
    const ScriptClassInfo& ScriptClass() const override { return Class(); }

    int Count() const override { return FCombo.count(); }
    QString Get(int index) const override { return FCombo.itemText(index); }
    uint32_t GetObject(int index) const override { return FCombo.itemData(index).toUInt(); }
    void Put(int index, const QString& text) override { FCombo.setItemText(index, text); }
    void PutObject(int index, uint32_t object) override { FCombo.setItemData(index, object); }
    void InsertItem(int index, const QString& text, uint32_t object) override
    {
        // An entry added to a box without a selection does not select itself.
        const QSignalBlocker block(FCombo);
        // Index and text are saved first because inserting into a box with no current item makes
        // the new entry current, and in an editable box also replaces the typed text; the signal
        // blocker keeps that from reaching OnChange through editTextChanged.
        const int current = FCombo.currentIndex();
        const QString text0 = FCombo.currentText();
        FCombo.insertItem(index, text, object);
        // Only a box that had no selection is put back: index -1 clears the selection, and an
        // editable box gets its typed text again, so "abc" typed into an empty box stays "abc"
        // after "x" is added.
        if (current < 0) {
            FCombo.setCurrentIndex(-1);
            if (FCombo.isEditable())
                FCombo.setEditText(text0);
        }
    }
    void Delete(int index) override { FCombo.removeItem(index); }
    void Clear() override { FCombo.clear(); }

private:
    QComboBox& FCombo;
};

// A memo's lines: its text split at line breaks; a last empty line does not count.
class MemoStrings final : public ScriptStrings {
public:
    // Every operation reads the whole text, edits a QStringList copy and writes it all back with
    // setPlainText, so each change costs a pass over the full text.
    explicit MemoStrings(QPlainTextEdit& edit) : FEdit(edit) {}
    static const ScriptClassInfo& Class()
    {
        static const ScriptClassInfo info{QStringLiteral("TMemoStrings"), &ScriptStrings::Class()};
        return info;
    }
    const ScriptClassInfo& ScriptClass() const override { return Class(); }

    int Count() const override { return static_cast<int>(Read().size()); }
    QString Get(int index) const override { return Read()[index]; }
    void Put(int index, const QString& text) override
    {
        QStringList lines = Read();
        lines[index] = text;
        Write(lines);
    }
    // The object value is dropped; a memo line holds text only.
    void InsertItem(int index, const QString& text, uint32_t) override
    {
        QStringList lines = Read();
        lines.insert(index, text);
        Write(lines);
    }
    void Delete(int index) override
    {
        QStringList lines = Read();
        lines.removeAt(index);
        Write(lines);
    }
    void Clear() override { FEdit.clear(); }

private:
    // Empty text gives no lines rather than one empty line. A trailing break ends the last line:
    // "a\nb\n" splits into "a", "b", "" and drops the last entry, giving Count 2, while "a\n\n"
    // keeps one empty line and also gives 2.
    QStringList Read() const
    {
        const QString text = ChoiceBoxes::TextOf(FEdit);
        if (text.isEmpty())
            return QStringList();
        QStringList lines = text.split(u'\n');
        // The size check matters only for a text that is just "\n", which splits into two empty
        // entries and keeps one.
        if (lines.size() > 1 && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }
    // No break follows the last line, so a list ending in an empty entry reads back one shorter:
    // "a", "" is written as "a\n" and read as "a".
    void Write(const QStringList& lines) { FEdit.setPlainText(lines.join(u'\n')); }

    QPlainTextEdit& FEdit;
};

} // namespace

// ORs one flag per held modifier and mouse button; Ctrl with the left button down gives ssCtrl |
// ssLeft. Only HandleMouseDoubleClick passes doubleClick as true, adding ssDouble.
int ScriptShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool doubleClick)
{
    int shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    if (doubleClick)
        shift |= ssDouble;
    return shift;
}

// Any button other than right or middle, including NoButton and the extra buttons, is reported as
// mbLeft.
int ScriptMouseButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

// --- TControl -------------------------------------------------------------------------------

const ScriptClassInfo& ScriptControl::Class()
{
    // Each Class() function builds its info once as a local static and links it to its parent's,
    // giving TControl under TComponent, TWinControl and TGraphicControl under TControl, and
    // TCustomControl and TScrollingWinControl under TWinControl.
    static const ScriptClassInfo info{QStringLiteral("TControl"), &ScriptComponent::Class()};
    return info;
}

const ScriptClassInfo& ScriptControl::WinControlClass()
{
    static const ScriptClassInfo info{QStringLiteral("TWinControl"), &Class()};
    return info;
}

const ScriptClassInfo& ScriptControl::CustomControlClass()
{
    static const ScriptClassInfo info{QStringLiteral("TCustomControl"), &WinControlClass()};
    return info;
}

const ScriptClassInfo& ScriptControl::GraphicControlClass()
{
    static const ScriptClassInfo info{QStringLiteral("TGraphicControl"), &Class()};
    return info;
}

const ScriptClassInfo& ScriptControl::ScrollingWinControlClass()
{
    static const ScriptClassInfo info{QStringLiteral("TScrollingWinControl"), &WinControlClass()};
    return info;
}

const ScriptClassInfo& ScriptControl::ControlScrollBarClass()
{
    // This one descends from the persistent base, not from TControl.
    static const ScriptClassInfo info{QStringLiteral("TControlScrollBar"), &ScriptPlainObject::PersistentClass()};
    return info;
}

// The widget is held by reference. It is given the initial font at once, but the text colour from
// Font.Color is only applied through ApplyFont when the font changes.
ScriptControl::ScriptControl(QWidget& widget)
    : FWidget(widget), FColor(static_cast<TColor>(kSystemColorFlag | 15)) // clBtnFace
{
    // The widget shows the font its Font property reports from the start.
    FWidget.setFont(ScriptQFont(FFont));
    // From now on every change to FFont reapplies the font and the text colour; the destructor
    // removes this callback.
    FFont.OnChange = [this] { ApplyFont(); };
}

void ScriptControl::CountMemory(ScriptMemoryCounter& counter) const
{
    counter.AddBytes(kScriptControlBytes);
    counter.AddText(Name());
}

ScriptControl::~ScriptControl()
{
    // The events go before the widget does: nothing may run a script from here on.
    ScriptEvents().Clear();
    // After this no font change can call back into the control.
    FFont.OnChange = nullptr;
}

void ScriptControl::SetName(const QString& name)
{
    // The Qt object name follows the component name.
    ScriptComponent::SetName(name);
    FWidget.setObjectName(name);
}

ScriptControl* ScriptControl::ParentControl() const
{
    // Walks up the Qt parents past plain widgets, such as a scroll box's page, to the nearest
    // control; a top-level control gets null.
    for (QWidget* parent = FWidget.parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* control = dynamic_cast<ScriptControl*>(parent))
            return control;
    }
    return nullptr;
}

void ScriptControl::SetParentControl(ScriptControl* parent)
{
    // Walking up from the new parent reaches this control only if it would become its own
    // ancestor, for example when a panel is made the parent of the form that holds it; a null
    // parent always passes.
    for (ScriptControl* p = parent; p != nullptr; p = p->ParentControl()) {
        if (p == this)
            throw EInvalidOperation(ScErrorText(TscMessage::SControlOwnParent));
    }
    // Qt hides a widget whose parent changes and may move one that becomes a window, so the
    // geometry is saved here and restored, and visibility is set again from FVisible.
    const QRect geometry = FWidget.geometry();
    // Children go into the parent's client widget, such as a scroll box's page; with no parent the
    // widget becomes a window of its own and keeps its other flags.
    FWidget.setParent(parent != nullptr ? &parent->ClientWidget() : nullptr,
                      parent != nullptr ? Qt::Widget : FWidget.windowFlags() | Qt::Window);
    FWidget.setGeometry(geometry);
    // Matches SetVisible: a control without a parent stays hidden, and FVisible keeps the state
    // the script asked for until it gets one.
    FWidget.setVisible(FVisible && parent != nullptr);
    // The parent lays out its aligned children again, since the new child may claim a strip.
    if (parent != nullptr)
        parent->ArrangeChildren();
}

void ScriptControl::SetBounds(int left, int top, int width, int height)
{
    // Negative sizes are clamped to 0 before the handler sees them.
    width = std::max(0, width);
    height = std::max(0, height);
    // OnCanResize gets the requested size by reference and may change it; answering false keeps
    // the current width and height while the position still moves. Setting Width to 50 under a
    // handler that answers false leaves the old width.
    if (auto* bridge = ScriptEvents().Find<TscCanResizeEvent>(kOnCanResize)) {
        bool resize = true;
        bridge->DoEvent(width, height, resize);
        if (!resize) {
            width = Width();
            height = Height();
        }
    }
    // FResizing tells HandleResize that this change has already been through OnCanResize, so the
    // handler is not asked twice.
    FResizing = true;
    FWidget.setGeometry(left, top, std::max(0, width), std::max(0, height));
    FResizing = false;
}

void ScriptControl::SetVisible(bool visible)
{
    // Stored even when not applied, so SetParentControl can show the control later.
    FVisible = visible;
    // A control without a parent waits for one (forms show themselves: see ScriptForm).
    if (FWidget.isWindow() && dynamic_cast<ScriptForm*>(this) == nullptr)
        return;
    FWidget.setVisible(visible);
}

void ScriptControl::SetColor(TColor color)
{
    FColor = color;
    ApplyColor();
}

// Only the Window role needs autoFillBackground: without it a child widget does not paint its
// background, and the colour would not show.
void ScriptControl::ApplyColor()
{
    QPalette palette = FWidget.palette();
    palette.setColor(ColorRole(), ToQColor(FColor, palette.color(ColorRole())));
    FWidget.setPalette(palette);
    if (ColorRole() == QPalette::Window)
        FWidget.setAutoFillBackground(true);
}

// Runs through FFont.OnChange and sets both the font and the text role's colour from Font.Color.
void ScriptControl::ApplyFont()
{
    FWidget.setFont(ScriptQFont(FFont));
    QPalette palette = FWidget.palette();
    palette.setColor(TextRole(), ToQColor(FFont.Color(), palette.color(TextRole())));
    FWidget.setPalette(palette);
}

void ScriptControl::SetAlign(int align)
{
    // Values outside alNone..alClient raise ERangeError before anything changes.
    if (align < alNone || align > alClient)
        throw ERangeError();
    FAlign = align;
    if (ScriptControl* parent = ParentControl())
        parent->ArrangeChildren();
}

void ScriptControl::SetCursor(int cursor)
{
    // FCursor keeps the script's value; QtCursorShapeOf turns it into a Qt shape.
    FCursor = cursor;
    FWidget.setCursor(QCursor(static_cast<Qt::CursorShape>(QtCursorShapeOf(cursor))));
}

// Starts from the client widget's contents rectangle and, one alignment per pass, gives each
// visible child with that alignment a strip cut off the rest. With a 200x100 client, a top child
// 20 high, a left child 50 wide and a client child: top gets (0,0,200,20), left gets (0,20,50,80),
// and client gets the remaining (50,20,150,80). Children with alNone keep their geometry; within a
// pass the Qt child order decides.
void ScriptControl::ArrangeChildren()
{
    QRect client = ClientWidget().contentsRect();
    const auto children = ClientWidget().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Top and bottom first, then left and right, then the client: the order of the alignments.
    for (int pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (QWidget* child : children) {
            auto* control = dynamic_cast<ScriptControl*>(child);
            // Hidden children take no strip, so the space goes to the siblings that follow.
            if (control == nullptr || control->FAlign != pass || !child->isVisibleTo(&ClientWidget()))
                continue;
            QRect r;
            switch (pass) {
            case alTop:
                r = QRect(client.left(), client.top(), client.width(), child->height());
                client.setTop(client.top() + child->height());
                break;
            case alBottom:
                // QRect's bottom() is inclusive, hence the +1: with bottom 99 and a child 30 high,
                // the child starts at 70.
                r = QRect(client.left(), client.bottom() - child->height() + 1, client.width(), child->height());
                client.setBottom(client.bottom() - child->height());
                break;
            case alLeft:
                r = QRect(client.left(), client.top(), child->width(), client.height());
                client.setLeft(client.left() + child->width());
                break;
            case alRight:
                r = QRect(client.right() - child->width() + 1, client.top(), child->width(), client.height());
                client.setRight(client.right() - child->width());
                break;
            default:
                r = client;
                break;
            }
            // Resizing a child sends it a resize event, so its own OnResize fires and its children
            // are arranged in turn.
            child->setGeometry(r);
        }
    }
    // After layout the scroll box's page grows to cover its children.
    if (auto* scrollBox = dynamic_cast<ScriptScrollBox*>(this))
        scrollBox->FitPage();
}

void ScriptControl::FireNotify(const QString& event)
{
    // Find answers null when no handler is bound, and then nothing happens.
    if (auto* bridge = ScriptEvents().Find<TscNotifyEvent>(event))
        bridge->DoEvent();
}

void ScriptControl::Click()
{
    FireNotify(kOnClick);
}

void ScriptControl::HandleMousePress(QMouseEvent* event)
{
    // Marks a press inside this widget; HandleMouseRelease counts a click only after one.
    FPressed = true;
    if (auto* bridge = ScriptEvents().Find<TscMouseEvent>(kOnMouseDown)) {
        const QPoint at = EventPosition(event);
        bridge->DoEvent(ScriptMouseButtonOf(event->button()), ScriptShiftState(event->modifiers(), event->buttons()),
                        at.x(), at.y());
    }
}

void ScriptControl::HandleMouseRelease(QMouseEvent* event)
{
    // A click needs a press seen here, ClicksOnRelease() agreeing, the left button and a release
    // inside the widget; it fires before OnMouseUp.
    const bool click = FPressed && ClicksOnRelease() && event->button() == Qt::LeftButton &&
                       FWidget.rect().contains(EventPosition(event));
    FPressed = false;
    if (click)
        Click();
    if (auto* bridge = ScriptEvents().Find<TscMouseEvent>(kOnMouseUp)) {
        const QPoint at = EventPosition(event);
        bridge->DoEvent(ScriptMouseButtonOf(event->button()), ScriptShiftState(event->modifiers(), event->buttons()),
                        at.x(), at.y());
    }
}

void ScriptControl::HandleMouseDoubleClick(QMouseEvent* event)
{
    // A double click reaches the script as a second OnMouseDown carrying ssDouble, then
    // OnDblClick. FPressed is not set here, so the release that follows fires no second OnClick.
    if (auto* bridge = ScriptEvents().Find<TscMouseEvent>(kOnMouseDown)) {
        const QPoint at = EventPosition(event);
        bridge->DoEvent(ScriptMouseButtonOf(event->button()),
                        ScriptShiftState(event->modifiers(), event->buttons(), true), at.x(), at.y());
    }
    FireNotify(kOnDblClick);
}

void ScriptControl::HandleMouseMove(QMouseEvent* event)
{
    // Moves with no button held only arrive once ScriptEventBound has switched mouse tracking on.
    if (auto* bridge = ScriptEvents().Find<TscMouseMoveEvent>(kOnMouseMove)) {
        const QPoint at = EventPosition(event);
        bridge->DoEvent(ScriptShiftState(event->modifiers(), event->buttons()), at.x(), at.y());
    }
}

QKeyEvent* ScriptControl::HandleKeyPress(QKeyEvent* event, std::unique_ptr<QKeyEvent>& replacement)
{
    // Answers the event the widget should process: null swallows the key, otherwise the original
    // or an event owned by `replacement`. OnKeyDown gets the virtual key by reference; a changed
    // key is turned back into a Qt key press with its own text and keypad flag.
    QKeyEvent* current = event;
    const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    const int shift = ScriptShiftState(event->modifiers(), Qt::NoButton);
    if (auto* bridge = ScriptEvents().Find<TscKeyEvent>(kOnKeyDown)) {
        const int original = VirtualKeyOfQtKey(event->key(), keypad);
        uint16_t key = static_cast<uint16_t>(original);
        bridge->DoEvent(key, shift);
        // Key 0 swallows the press: the widget never sees it and OnKeyPress is not run.
        if (key == 0)
            return nullptr;
        if (key != original) {
            bool newKeypad = false;
            const int qtKey = QtKeyOfVirtualKey(key, newKeypad);
            replacement = std::make_unique<QKeyEvent>(
                QEvent::KeyPress, qtKey,
                newKeypad ? event->modifiers() | Qt::KeypadModifier : event->modifiers() & ~Qt::KeypadModifier,
                TextOfVirtualKey(key, (shift & ssShift) != 0), event->isAutoRepeat());
            current = replacement.get();
        }
    }
    // Keys with no text, such as arrows or function keys, never reach OnKeyPress.
    const QString text = current->text();
    if (text.isEmpty())
        return current;
    if (auto* bridge = ScriptEvents().Find<TscKeyPressEvent>(kOnKeyPress)) {
        const QChar original = text[0];
        QChar key = original;
        bridge->DoEvent(key);
        if (key.isNull())
            return nullptr;
        if (key != original) {
            // The widget takes the character from the text; the key code follows it where the
            // character has one (a letter, a digit), so shortcuts see the same key.
            int qtKey = current->key();
            // Only ASCII letters and digits have a Qt key code equal to their upper-case character
            // code, so a handler that turns 'a' into 'b' yields Qt::Key_B with text "b"; other
            // characters keep the previous key code.
            if (key.isLetterOrNumber() && key.unicode() < 0x80)
                qtKey = key.toUpper().unicode();
            auto rewritten = std::make_unique<QKeyEvent>(QEvent::KeyPress, qtKey, current->modifiers(), QString(key),
                                                         current->isAutoRepeat());
            // The new event is built from `current` before this assignment, since the assignment
            // frees any event the key-down step made, which `current` may still point to.
            replacement = std::move(rewritten);
            current = replacement.get();
        }
    }
    return current;
}

bool ScriptControl::HandleKeyRelease(QKeyEvent* event)
{
    // Answers whether the widget should still process the release: true with no handler, false
    // when the handler sets the key to 0.
    auto* bridge = ScriptEvents().Find<TscKeyEvent>(kOnKeyUp);
    if (bridge == nullptr)
        return true;
    uint16_t key = static_cast<uint16_t>(VirtualKeyOfQtKey(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0));
    bridge->DoEvent(key, ScriptShiftState(event->modifiers(), Qt::NoButton));
    return key != 0;
}

void ScriptControl::HandleFocus(bool in)
{
    // Focus in fires OnEnter, focus out fires OnExit.
    FireNotify(in ? kOnEnter : kOnExit);
}

void ScriptControl::HandleResize(QResizeEvent* event)
{
    // Scroll areas also report the size of their viewport here: only the control's own counts.
    if (event->size() != FWidget.size())
        return;
    // Qt gives an invalid old size on the first resize, so initial sizing is not offered to
    // OnCanResize, nor is a change SetBounds has already offered.
    if (!FResizing && event->oldSize().isValid()) {
        if (auto* bridge = ScriptEvents().Find<TscCanResizeEvent>(kOnCanResize)) {
            int width = event->size().width();
            int height = event->size().height();
            bool resize = true;
            bridge->DoEvent(width, height, resize);
            if (!resize) {
                width = event->oldSize().width();
                height = event->oldSize().height();
            }
            // Returns without OnResize or arranging, leaving them to the resize event of the size
            // actually set.
            if (QSize(width, height) != FWidget.size()) {
                // The size the handler answered, in place of the one the window system made.
                FResizing = true;
                FWidget.resize(std::max(0, width), std::max(0, height));
                FResizing = false;
                return;
            }
        }
    }
    FireNotify(kOnResize);
    ArrangeChildren();
}

void ScriptControl::ScriptEventBound(const QString& event, bool bound)
{
    // Qt sends moves without a pressed button only to widgets with tracking on; binding
    // OnMouseMove turns it on, and unbinding leaves it on.
    if (event == kOnMouseMove && bound)
        FWidget.setMouseTracking(true);
}

// --- Buttons --------------------------------------------------------------------------------

const ScriptClassInfo& ScriptButton::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TButton"), &ScriptControl::WinControlClass()};
    return info;
}

ScriptButton::ScriptButton()
{
    // With autoDefault off, a focused button does not become the dialog's default button that
    // Enter presses.
    resize(75, 25);
    setAutoDefault(false);
    // Qt's clicked signal also covers keyboard presses, and each one runs Click.
    QObject::connect(this, &QAbstractButton::clicked, [this] { Click(); });
}

void ScriptButton::Click()
{
    ScriptControl::Click();
    // ModalResult 0 means none; any other value goes to the nearest enclosing form, and the search
    // stops at the first one found.
    if (ModalResult == 0)
        return;
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* form = dynamic_cast<ScriptForm*>(w)) {
            form->SetModalResult(ModalResult);
            return;
        }
    }
}

const ScriptClassInfo& ScriptCheckBox::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TCheckBox"), &ScriptControl::WinControlClass()};
    return info;
}

ScriptCheckBox::ScriptCheckBox()
{
    resize(97, 17);
    // clicked is emitted for user toggles but not for setChecked, so setting Checked from a script
    // fires no OnClick.
    QObject::connect(this, &QAbstractButton::clicked, [this] { Click(); });
}

const ScriptClassInfo& ScriptRadioButton::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TRadioButton"), &ScriptControl::WinControlClass()};
    return info;
}

ScriptRadioButton::ScriptRadioButton()
{
    resize(113, 17);
    QObject::connect(this, &QAbstractButton::clicked, [this] { Click(); });
}

// --- Edit boxes -----------------------------------------------------------------------------

const ScriptClassInfo& ScriptEdit::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TEdit"), &ScriptControl::WinControlClass()};
    return info;
}

ScriptEdit::ScriptEdit()
{
    resize(121, 21);
    SetColor(static_cast<TColor>(kSystemColorFlag | 5)); // clWindow
}

const ScriptClassInfo& ScriptMemo::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TMemo"), &ScriptControl::WinControlClass()};
    return info;
}

// Base classes are built before members, so the memo's widget exists when the adapter takes a
// reference to it.
ScriptMemo::ScriptMemo() : FLines(std::make_unique<MemoStrings>(*this))
{
    resize(185, 89);
    SetColor(static_cast<TColor>(kSystemColorFlag | 5));
}

ScriptMemo::~ScriptMemo() = default;

// --- Lists ----------------------------------------------------------------------------------

const ScriptClassInfo& ScriptComboBox::CustomClass()
{
    static const ScriptClassInfo info{QStringLiteral("TCustomComboBox"), &ScriptControl::WinControlClass()};
    return info;
}

const ScriptClassInfo& ScriptComboBox::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TComboBox"), &CustomClass()};
    return info;
}

ScriptComboBox::ScriptComboBox() : FItems(std::make_unique<ComboBoxStrings>(*this))
{
    resize(145, 21);
    // Editable with NoInsert: typed text is not added as a new item.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    SetColor(static_cast<TColor>(kSystemColorFlag | 5));
    // A pick from the list and any change to the edit text both fire OnChange; setEditText, used
    // by the Text property, changes the text too.
    QObject::connect(this, &QComboBox::activated, [this] {
        TscDispatchScope scope(this);
        FireNotify(kOnChange);
    });
    QObject::connect(this, &QComboBox::editTextChanged, [this] {
        TscDispatchScope scope(this);
        FireNotify(kOnChange);
    });
}

ScriptComboBox::~ScriptComboBox()
{
    // Clearing the items changes the text: no event may come of it now.
    ScriptEvents().Clear();
    // The blocker lasts to the end of this body, covering the release of the items adapter.
    const QSignalBlocker block(this);
    FItems.reset();
}

void ScriptComboBox::SetStyle(int style)
{
    // The five TComboBoxStyle values; only the first two leave the box editable, and the rest,
    // owner-drawn ones included, behave as a fixed pick list. Blocking signals keeps the switch
    // from firing OnChange.
    if (style < 0 || style > 4)
        throw ERangeError();
    FStyle = style;
    const QSignalBlocker block(this);
    setEditable(style == 0 || style == 1);
}

void ScriptComboBox::showPopup()
{
    // OnDropDown runs before the popup opens, so a handler can still fill the items; OnCloseUp
    // runs after it has closed.
    TscDispatchScope scope(this);
    FireNotify(kOnDropDown);
    QComboBox::showPopup();
}

void ScriptComboBox::hidePopup()
{
    TscDispatchScope scope(this);
    QComboBox::hidePopup();
    FireNotify(kOnCloseUp);
}

const ScriptClassInfo& ScriptListBox::CustomClass()
{
    static const ScriptClassInfo info{QStringLiteral("TCustomListBox"), &ScriptControl::WinControlClass()};
    return info;
}

const ScriptClassInfo& ScriptListBox::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TListBox"), &CustomClass()};
    return info;
}

ScriptListBox::ScriptListBox() : FItems(std::make_unique<ListWidgetStrings>(*this))
{
    resize(121, 97);
    SetColor(static_cast<TColor>(kSystemColorFlag | 5));
}

ScriptListBox::~ScriptListBox() = default;

// --- Labels, group and scroll boxes ---------------------------------------------------------

const ScriptClassInfo& ScriptLabel::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TLabel"), &ScriptControl::GraphicControlClass()};
    return info;
}

ScriptLabel::ScriptLabel()
{
    resize(32, 13);
}

void ScriptLabel::SetAlignment(int alignment)
{
    // 0, 1 and 2 select left, right and centred text, always top-aligned.
    if (alignment < 0 || alignment > 2)
        throw ERangeError();
    FAlignment = alignment;
    static const Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    setAlignment(kAlignments[alignment] | Qt::AlignTop);
}

const ScriptClassInfo& ScriptGroupBox::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TGroupBox"), &ScriptControl::WinControlClass()};
    return info;
}

ScriptGroupBox::ScriptGroupBox()
{
    resize(185, 105);
}

const ScriptClassInfo& ScriptScrollBox::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TScrollBox"), &ScriptControl::ScrollingWinControlClass()};
    return info;
}

// FPage is the scrolled content widget, owned by the scroll area once set. widgetResizable is off
// so the page keeps the size FitPage gives it, starting at 0x0.
ScriptScrollBox::ScriptScrollBox() : FPage(new QWidget)
{
    resize(185, 41);
    setWidget(FPage);
    setWidgetResizable(false);
    FPage->resize(0, 0);
}

void ScriptScrollBox::FitPage()
{
    // The page is at least the viewport's size and grows to hold every child; right() and bottom()
    // are inclusive, hence the +1. With a 180x40 viewport and a 50x30 child at (10,30), the union
    // ends at 179,59 and the page becomes 180x60, so a vertical scroll bar appears.
    QRect bounds(0, 0, viewport()->width(), viewport()->height());
    for (QWidget* child : FPage->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        bounds |= child->geometry();
    FPage->resize(bounds.right() + 1, bounds.bottom() + 1);
}

// --- Registration ---------------------------------------------------------------------------

namespace {

template <class T>
ObjectFactory WidgetFactory()
{
    return []() -> std::unique_ptr<ScriptObject> {
        // The application check runs when a control is created, not at registration, so classes
        // can be registered without a window system.
        RequireApplication();
        return std::make_unique<T>();
    };
}

// Wraps a typed getter and setter into Variant ones; captions pass "TCaption" in place of the
// default "String".
template <class T, class G, class S>
PropertyInfo& AddText(RegisteredClass& c, const char* name, G get, S set, const char* typeName = "String")
{
    return c.AddString(
        QString::fromLatin1(name), GetterOf<T>([get](const T& o) { return Variant(get(o)); }),
        SetterOf<T>([set](T& o, const Variant& v) { set(o, v.ToString()); }), QString::fromLatin1(typeName));
}

template <class T, class G, class S>
PropertyInfo& AddFlag(RegisteredClass& c, const char* name, G get, S set, bool def = false)
{
    // The getter's result is converted to bool before it becomes a Variant.
    return c.AddBoolean(QString::fromLatin1(name), GetterOf<T>([get](const T& o) { return Variant(bool(get(o))); }),
                        SetterOf<T>([set](T& o, const Variant& v) { set(o, v.ToBoolean()); }), def);
}

template <class T, class G, class S>
PropertyInfo& AddNumber(RegisteredClass& c, const char* name, G get, S set, int32_t def = 0,
                        const char* typeName = "Integer")
{
    // The getter's result is cast to int32_t, so TColor and similar types travel as plain
    // integers.
    return c.AddInteger(
        QString::fromLatin1(name), GetterOf<T>([get](const T& o) { return Variant(int32_t(get(o))); }),
        SetterOf<T>([set](T& o, const Variant& v) { set(o, v.ToInt32()); }), def, QString::fromLatin1(typeName));
}

template <class T>
PropertyInfo& AddLines(RegisteredClass& c, const char* name, ScriptStrings& (T::*lines)())
{
    // The getter hands out a handle to the control's own strings object; the const_cast is needed
    // because the member pointer is non-const. The setter copies the assigned object's lines into
    // it through ScriptAssign, so the property keeps its own adapter.
    return c.AddObject(
        QString::fromLatin1(name), PropertyKind::StringList, ScriptStrings::Class(),
        GetterOf<T>([lines](const T& o) { return ObjectHandles::ToVariant(&(const_cast<T&>(o).*lines)()); }),
        SetterOf<T>([lines](T& o, const Variant& v) {
            ScriptAssign((o.*lines)(), ObjectHandles::Find(ObjectHandles::HandleOf(v)));
        }));
}

} // namespace

void RegisterScriptControlClasses()
{
    PropertyRegistry& registry = PropertyRegistry::Global();
    // A second call stops here once TControl is registered.
    if (registry.Contains(ScriptControl::Class()))
        return;
    // Base classes come first, since the classes below name them as parents and property types.
    ScriptComponent::RegisterClass();
    RegisterScriptGraphicsClasses();

    const EnumTypeInfo& aligns =
        registry.AddEnum(QStringLiteral("TAlign"), EnumNames("alNone, alTop, alBottom, alLeft, alRight, alClient"));
    const EnumTypeInfo& comboStyles = registry.AddEnum(
        QStringLiteral("TComboBoxStyle"),
        EnumNames("csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable"));
    const EnumTypeInfo& checkStates =
        registry.AddEnum(QStringLiteral("TCheckBoxState"), EnumNames("cbUnchecked, cbChecked, cbGrayed"));

    using C = ScriptControl;
    RegisteredClass& control = registry.Register(C::Class());
    control.AddEnum(QStringLiteral("Align"), aligns, GetterOf<C>([](const C& o) { return Variant(int32_t{o.Align()}); }),
                    SetterOf<C>([](C& o, const Variant& v) { o.SetAlign(v.ToInt32()); }));
    // The default matches the colour the constructor starts with.
    AddNumber<C>(control, "Color", [](const C& o) { return o.Color(); }, [](C& o, int32_t v) { o.SetColor(v); },
                 static_cast<int32_t>(kSystemColorFlag | 15), "TColor");
    AddNumber<C>(control, "Cursor", [](const C& o) { return o.Cursor(); }, [](C& o, int32_t v) { o.SetCursor(v); }, 0,
                 "TCursor");
    AddFlag<C>(control, "Enabled", [](const C& o) { return o.Enabled(); }, [](C& o, bool v) { o.SetEnabled(v); }, true);
    control.AddObject(QStringLiteral("Font"), PropertyKind::NestedObject, ScriptFont::Class(),
                      GetterOf<C>([](const C& o) { return ObjectHandles::ToVariant(&const_cast<C&>(o).Font()); }),
                      SetterOf<C>([](C& o, const Variant& v) {
                          ScriptAssign(o.Font(), ObjectHandles::Find(ObjectHandles::HandleOf(v)));
                      }));
    // Height, Left, Top and Width each pass the other three current values to SetBounds, so
    // clamping and OnCanResize apply to every change, even one that only moves the control.
    AddNumber<C>(control, "Height", [](const C& o) { return o.Height(); },
                 [](C& o, int32_t v) { o.SetBounds(o.Left(), o.Top(), o.Width(), v); });
    AddText<C>(control, "Hint", [](const C& o) { return o.Hint(); }, [](C& o, const QString& v) { o.SetHint(v); });
    AddNumber<C>(control, "Left", [](const C& o) { return o.Left(); },
                 [](C& o, int32_t v) { o.SetBounds(v, o.Top(), o.Width(), o.Height()); });
    AddNumber<C>(control, "Top", [](const C& o) { return o.Top(); },
                 [](C& o, int32_t v) { o.SetBounds(o.Left(), v, o.Width(), o.Height()); });
    AddFlag<C>(control, "Visible", [](const C& o) { return o.Visible(); }, [](C& o, bool v) { o.SetVisible(v); }, true);
    AddNumber<C>(control, "Width", [](const C& o) { return o.Width(); },
                 [](C& o, int32_t v) { o.SetBounds(o.Left(), o.Top(), v, o.Height()); });

    // These intermediate classes are registered with no factory.
    registry.Register(C::WinControlClass());
    registry.Register(C::CustomControlClass());
    registry.Register(C::GraphicControlClass());
    registry.Register(C::ScrollingWinControlClass());

    using B = ScriptButton;
    RegisteredClass& button = registry.Register(B::Class(), WidgetFactory<B>());
    AddText<B>(button, "Caption", [](const B& o) { return o.text(); }, [](B& o, const QString& v) { o.setText(v); },
               "TCaption");
    AddNumber<B>(button, "ModalResult", [](const B& o) { return o.ModalResult; },
                 [](B& o, int32_t v) { o.ModalResult = v; }, 0, "TModalResult");

    using K = ScriptCheckBox;
    RegisteredClass& check = registry.Register(K::Class(), WidgetFactory<K>());
    // AllowGrayed maps to Qt's tristate flag.
    AddFlag<K>(check, "AllowGrayed", [](const K& o) { return o.isTristate(); }, [](K& o, bool v) { o.setTristate(v); });
    AddText<K>(check, "Caption", [](const K& o) { return o.text(); }, [](K& o, const QString& v) { o.setText(v); },
               "TCaption");
    AddFlag<K>(check, "Checked", [](const K& o) { return o.isChecked(); }, [](K& o, bool v) { o.setChecked(v); });
    check.AddEnum(QStringLiteral("State"), checkStates, GetterOf<K>([](const K& o) {
                      // State maps unchecked, checked and partially checked to 0, 1 and 2; setting
                      // 2 turns AllowGrayed on with it.
                      return Variant(int32_t{o.checkState() == Qt::Checked ? 1 : o.checkState() == Qt::PartiallyChecked ? 2 : 0});
                  }),
                  SetterOf<K>([](K& o, const Variant& v) {
                      const int32_t state = v.ToInt32();
                      if (state < 0 || state > 2)
                          throw ERangeError();
                      if (state == 2)
                          o.setTristate(true);
                      o.setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
                  }));

    using R = ScriptRadioButton;
    RegisteredClass& radio = registry.Register(R::Class(), WidgetFactory<R>());
    AddText<R>(radio, "Caption", [](const R& o) { return o.text(); }, [](R& o, const QString& v) { o.setText(v); },
               "TCaption");
    AddFlag<R>(radio, "Checked", [](const R& o) { return o.isChecked(); }, [](R& o, bool v) { o.setChecked(v); });

    using E = ScriptEdit;
    RegisteredClass& edit = registry.Register(E::Class(), WidgetFactory<E>());
    // 32767 is QLineEdit's default maximum length, which scripts see as 0; 0 or a negative value
    // sets that default back.
    AddNumber<E>(edit, "MaxLength", [](const E& o) { return o.maxLength() == 32767 ? 0 : o.maxLength(); },
                 [](E& o, int32_t v) { o.setMaxLength(v <= 0 ? 32767 : v); });
    AddFlag<E>(edit, "ReadOnly", [](const E& o) { return o.isReadOnly(); }, [](E& o, bool v) { o.setReadOnly(v); });
    AddText<E>(edit, "Text", [](const E& o) { return o.text(); }, [](E& o, const QString& v) { o.setText(v); },
               "TCaption");

    using M = ScriptMemo;
    RegisteredClass& memo = registry.Register(M::Class(), WidgetFactory<M>());
    AddLines<M>(memo, "Lines", &M::Lines);
    AddFlag<M>(memo, "ReadOnly", [](const M& o) { return o.isReadOnly(); }, [](M& o, bool v) { o.setReadOnly(v); });
    AddFlag<M>(
        memo, "WordWrap", [](const M& o) { return o.lineWrapMode() != QPlainTextEdit::NoWrap; },
        [](M& o, bool v) { o.setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); }, true);

    using X = ScriptComboBox;
    registry.Register(X::CustomClass());
    RegisteredClass& combo = registry.Register(X::Class(), WidgetFactory<X>());
    AddLines<X>(combo, "Items", &X::Items);
    combo.AddEnum(QStringLiteral("Style"), comboStyles, GetterOf<X>([](const X& o) { return Variant(int32_t{o.Style()}); }),
                  SetterOf<X>([](X& o, const Variant& v) { o.SetStyle(v.ToInt32()); }));
    AddText<X>(combo, "Text", [](const X& o) { return o.currentText(); },
               [](X& o, const QString& v) {
                   // An editable box takes the text as typed; otherwise the item whose text
                   // matches, ignoring case, is selected, and with no match index -1 clears the
                   // selection.
                   if (o.isEditable()) {
                       o.setEditText(v);
                   } else {
                       o.setCurrentIndex(o.findText(v, Qt::MatchFixedString));
                   }
               },
               "TCaption");

    using L = ScriptListBox;
    registry.Register(L::CustomClass());
    RegisteredClass& list = registry.Register(L::Class(), WidgetFactory<L>());
    AddLines<L>(list, "Items", &L::Items);
    // MultiSelect switches between extended and single selection.
    AddFlag<L>(
        list, "MultiSelect", [](const L& o) { return o.selectionMode() == QAbstractItemView::ExtendedSelection; },
        [](L& o, bool v) { o.setSelectionMode(v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection); });

    using T = ScriptLabel;
    RegisteredClass& label = registry.Register(T::Class(), WidgetFactory<T>());
    AddNumber<T>(label, "Alignment", [](const T& o) { return o.Alignment(); },
                 [](T& o, int32_t v) { o.SetAlignment(v); }, 0, "TAlignment");
    AddText<T>(label, "Caption", [](const T& o) { return o.text(); },
               [](T& o, const QString& v) {
                   // Without word wrap the label resizes to fit its text; with it the size stays
                   // and the text wraps.
                   o.setText(v);
                   if (!o.wordWrap())
                       o.adjustSize();
               },
               "TCaption");
    AddFlag<T>(label, "WordWrap", [](const T& o) { return o.wordWrap(); }, [](T& o, bool v) { o.setWordWrap(v); });

    using G = ScriptGroupBox;
    RegisteredClass& group = registry.Register(G::Class(), WidgetFactory<G>());
    AddText<G>(group, "Caption", [](const G& o) { return o.title(); }, [](G& o, const QString& v) { o.setTitle(v); },
               "TCaption");

    // TScrollBox adds no properties of its own.
    registry.Register(ScriptScrollBox::Class(), WidgetFactory<ScriptScrollBox>());
}
