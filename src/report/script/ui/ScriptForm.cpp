/*
 * Exposes a Qt dialog to report scripts as a TForm. Qt show, hide, paint, activation and close
 * events become the script's named notify events. Every close request runs one protocol: an
 * OnCloseQuery veto, then an OnClose action that hides, minimizes, frees or keeps the form. During
 * a modal run a close goes through SetModalResult, which ends the dialog with done while
 * FFinishing lets the resulting closeEvent through. A form its OnClose frees records the asking
 * script in FFreeBy and is freed only once the close or the modal run is over; the file also
 * supplies TApplication's window helpers and registers the form classes and their properties.
 */
#include "ScriptForm.h"
#include "FramelessBox.h"
#include "report/script/sc_iconsts.h"

#include "report/core/FormTypes.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/ScopeGuard.h"
#include "report/core/ScriptErrors.h"
#include "report/core/Services.h"
#include "report/script/sc_iinterpreter_script.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>

namespace {

// Names under which script handlers are looked up in ScriptEvents() and fired by FireNotify;
// ScriptEventBound compares against kOnPaint, so a binding must use the same spelling.
const QString kOnActivate = QStringLiteral("ONACTIVATE");
const QString kOnCreate = QStringLiteral("ONCREATE");
const QString kOnDestroy = QStringLiteral("ONDESTROY");
const QString kOnDeactivate = QStringLiteral("ONDEACTIVATE");
const QString kOnHide = QStringLiteral("ONHIDE");
const QString kOnPaint = QStringLiteral("ONPAINT");
const QString kOnShow = QStringLiteral("ONSHOW");
const QString kOnClose = QStringLiteral("ONCLOSE");
const QString kOnCloseQuery = QStringLiteral("ONCLOSEQUERY");

// Values of the script's Position property, 0 to 5 in this order; SetPosition checks against the
// first and last, so any value added belongs inside that range.
enum Position : int { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter };

} // namespace

// --- TForm ----------------------------------------------------------------------------------

const ScriptClassInfo& ScriptForm::CustomClass()
{
    // TForm derives from TCustomForm, which derives from the scrolling windowed control class;
    // each function-local static gives one shared instance per class.
    static const ScriptClassInfo info{QStringLiteral("TCustomForm"), &ScriptControl::ScrollingWinControlClass()};
    return info;
}

const ScriptClassInfo& ScriptForm::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TForm"), &CustomClass()};
    return info;
}

ScriptForm::ScriptForm()
{
    // Calling the base setter directly keeps construction from going through this class's
    // SetVisible, which would call Hide().
    resize(320, 240);
    ScriptControl::SetVisible(false);
    // Puts the canvas on the painter target with no painter, so drawing outside paintEvent returns
    // quietly instead of raising the unattached-canvas error.
    FCanvas.AttachPainter(nullptr);
    // The border style may take the frame away at any time.
    RaiseFramelessBoxWhenActive(*this);
}

ScriptForm::~ScriptForm()
{
    // OnDestroy fires before the canvas is detached, so a handler can still reach the canvas,
    // though with no painter attached its drawing does nothing.
    FireNotify(kOnDestroy);
    FCanvas.Detach();
}

void ScriptForm::FireCreate()
{
    // The constructor does not fire OnCreate; the creator calls this when OnCreate should run.
    FireNotify(kOnCreate);
}

void ScriptForm::ScriptEventBound(const QString& event, bool bound)
{
    ScriptControl::ScriptEventBound(event, bound);
    // Binding or unbinding OnPaint changes whether paintEvent draws through the script, so a
    // repaint is scheduled to show the difference.
    if (event == kOnPaint)
        update();
}

void ScriptForm::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        Hide();
}

void ScriptForm::Show()
{
    // activateWindow after show brings the form forward, which can raise an ActivationChange and
    // so OnActivate.
    show();
    activateWindow();
}

void ScriptForm::Hide()
{
    hide();
}

void ScriptForm::Close()
{
    // A modal form is closed by giving it the cancel result; SetModalResult then asks QueryClose
    // and ends the run.
    if (FModal) {
        SetModalResult(mrCancel);
        return;
    }
    // caHide is only a starting value, because QueryClose sets action to caHide again before
    // OnClose runs.
    int action = caHide;
    if (QueryClose(action))
        FinishClose(action);
}

bool ScriptForm::QueryClose(int& action)
{
    bool canClose = true;
    // An OnCloseQuery handler may clear canClose to veto; with no handler the close goes ahead.
    if (auto* bridge = ScriptEvents().Find<TscCloseQueryEvent>(kOnCloseQuery))
        bridge->DoEvent(canClose);
    if (!canClose)
        return false;
    action = caHide;
    auto* closeBridge = ScriptEvents().Find<TscCloseEvent>(kOnClose);
    // The program behind the OnClose handler is taken before the handler runs, so that a caFree
    // choice can record which script asked for the free.
    TscScript* program = closeBridge != nullptr ? closeBridge->Program() : nullptr;
    if (closeBridge != nullptr)
        closeBridge->DoEvent(action);
    switch (action) {
    case caNone:
        // caNone keeps the form open.
        return false;
    case caMinimize:
        // Only a modeless form is minimized and left open; a modal form given caMinimize is closed
        // as for caHide.
        if (!FModal) {
            showMinimized();
            return false;
        }
        return true;
    case caFree:
        // The free is deferred: FinishClose or ShowModal frees the form after it has been hidden.
        FFreeBy = program;
        return true;
    default:
        return true;
    }
}

void ScriptForm::FinishClose(int action)
{
    // Hiding first lets OnHide fire while the object still exists, before any free.
    hide();
    if (action == caFree)
        FreeAfterClose();
}

void ScriptForm::FreeAfterClose()
{
    // Only a form its script created is the script's to free; any other is only hidden.
    TscScript* program = FFreeBy;
    // Cleared before use, so a second call finds nothing to free.
    FFreeBy = nullptr;
    if (program != nullptr && program->CreatedObject(Handle()))
        program->FreeObject(Handle()); // the last use of this object
}

void ScriptForm::SetModalResult(int result)
{
    // The value is stored even outside a modal run; 0 never ends a run.
    FModalResult = result;
    if (!FModal || result == 0)
        return;
    int action = caHide;
    // A vetoed close sets the result back to 0 and leaves the dialog open.
    if (!QueryClose(action)) {
        FModalResult = 0;
        return;
    }
    // FModal is cleared before done, so any Close during the ending does not come back through
    // this method; FFinishing marks the close as the dialog's own so closeEvent accepts it.
    FModal = false;
    FFinishing = true;
    done(result);
    FFinishing = false;
}

int ScriptForm::ShowModal()
{
    // A form that is already modal, or already visible, cannot be made modal; the script gets an
    // error instead.
    if (FModal || isVisible())
        throw EInvalidOperation(ScErrorText(TscMessage::SCannotMakeModal));
    // Cleared so that only a result set during this run counts.
    FModalResult = 0;
    FModal = true;
    setModal(true);
    int answer = mrNone;
    {
        // Modeless and hidden again however the modal run ends.
        const ScopeGuard modalEnd([this] {
            FModal = false;
            setModal(false);
            hide();
        });
        // The guard's reset runs when RunModal returns and also when it throws, so the form never
        // stays modal.
        answer = ReportServices::Ui().RunModal(*this, windowTitle());
    }
    // Without a user the service answers for the form.
    if (FModalResult == 0)
        FModalResult = answer;
    // Example: a handler that calls SetModalResult(mrOk) during the run leaves FModalResult
    // nonzero, so mrOk is returned rather than the service's answer.
    const int result = FModalResult;
    // The result is copied out first because FreeAfterClose may destroy this object, and nothing
    // of the object is touched afterwards.
    if (FFreeBy != nullptr)
        FreeAfterClose();
    return result;
}

void ScriptForm::SetBorderStyle(int style)
{
    // Styles run from 0 to 5: 0 removes the frame, 4 and 5 make a tool window, and the rest keep a
    // normal framed window.
    if (style < 0 || style > 5)
        throw ERangeError();
    FBorderStyle = style;
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, style == 0);
    flags.setFlag(Qt::Tool, style == 4 || style == 5);
    // setWindowFlags hides a visible widget, so visibility is read first and the form is shown
    // again afterwards.
    const bool shown = isVisible();
    setWindowFlags(flags);
    if (shown)
        show();
}

void ScriptForm::SetPosition(int position)
{
    if (position < poDesigned || position > poDesktopCenter)
        throw ERangeError();
    FPosition = position;
}

void ScriptForm::paintEvent(QPaintEvent* event)
{
    TscDispatchScope scope(this);
    QDialog::paintEvent(event);
    // With no OnPaint handler only the dialog's default painting happens.
    if (!ScriptEvents().Has(kOnPaint))
        return;
    QPainter painter(this);
    // The painter exists only for this event; the canvas is set back to no painter afterwards, so
    // later drawing is a no-op rather than a use of a dead painter.
    FCanvas.AttachPainter(&painter);
    FireNotify(kOnPaint);
    FCanvas.AttachPainter(nullptr);
}

void ScriptForm::showEvent(QShowEvent* event)
{
    TscDispatchScope scope(this);
    // Placement happens only on the first show; later shows leave the form wherever it has been
    // moved.
    if (!FPlaced) {
        FPlaced = true;
        // A form without a frame whose place is the window manager's to choose has no frame to
        // be placed by: it stands in the middle, as one asked to be centred does.
        const bool placedByManager = FPosition == poDefault || FPosition == poDefaultPosOnly;
        const bool frameless = windowFlags().testFlag(Qt::FramelessWindowHint);
        // Example: a 320 x 240 form on a screen with available area (0, 0, 1920, 1040) has a
        // centre of (959, 519), so the form moves to (799, 399).
        if ((FPosition == poScreenCenter || FPosition == poDesktopCenter || (frameless && placedByManager)) &&
            screen() != nullptr) {
            const QRect available = screen()->availableGeometry();
            move(available.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QDialog::showEvent(event);
    // OnShow fires after the dialog's own show handling.
    FireNotify(kOnShow);
}

void ScriptForm::hideEvent(QHideEvent* event)
{
    TscDispatchScope scope(this);
    QDialog::hideEvent(event);
    FireNotify(kOnHide);
}

void ScriptForm::closeEvent(QCloseEvent* event)
{
    TscDispatchScope scope(this);
    // The dialog closing itself (done) goes through; any other request asks the handlers.
    if (FFinishing || !isVisible()) {
        event->accept();
        return;
    }
    // Qt's close is refused here; Close itself decides whether to hide, minimize or free the form.
    event->ignore();
    Close();
}

void ScriptForm::changeEvent(QEvent* event)
{
    TscDispatchScope scope(this);
    QDialog::changeEvent(event);
    // The new activation state picks the event: OnActivate when the form has just become active,
    // otherwise OnDeactivate.
    if (event->type() == QEvent::ActivationChange)
        FireNotify(isActiveWindow() ? kOnActivate : kOnDeactivate);
}

void ScriptForm::reject()
{
    TscDispatchScope scope(this);
    // The dialog's reject, as on Escape, is routed through Close so the handlers and any modal
    // result apply instead of a plain rejection.
    Close();
}

// --- TDataModule, TApplication --------------------------------------------------------------

const ScriptClassInfo& ScriptDataModule::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TDataModule"), &ScriptComponent::Class()};
    return info;
}

const ScriptClassInfo& ScriptApplication::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TApplication"), &ScriptComponent::Class()};
    return info;
}

ScriptApplication& ScriptApplication::Instance()
{
    static auto* application = new ScriptApplication; // lives as long as the program
    return *application;
}

QString ScriptApplication::ExeName() const
{
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationFilePath();
    // With no Qt application object the path is read from the Linux proc link instead.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

namespace {

QWidget* MainWindow()
{
    // Only a widget application has top-level widgets. The first QMainWindow found stands for the
    // main window; when there is none, Minimize and Restore do nothing.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(widget) != nullptr)
            return widget;
    }
    return nullptr;
}

} // namespace

void ScriptApplication::Minimize()
{
    if (QWidget* window = MainWindow())
        window->showMinimized();
}

void ScriptApplication::Restore()
{
    if (QWidget* window = MainWindow())
        window->showNormal();
}

void ScriptApplication::ProcessMessages()
{
    ReportServices::Ui().ProcessEvents();
}

// --- Registration ---------------------------------------------------------------------------

void RegisterScriptFormClasses()
{
    PropertyRegistry& registry = PropertyRegistry::Global();
    // The TForm entry marks that registration has already been done; the control classes come
    // first because the form's class chain starts from them.
    if (registry.Contains(ScriptForm::Class()))
        return;
    RegisterScriptControlClasses();
    const EnumTypeInfo& positions = FormPositionType(registry);
    const EnumTypeInfo& states = FormWindowStateType(registry);

    using F = ScriptForm;
    registry.Register(F::CustomClass());
    RegisteredClass& form = registry.Register(F::Class(), []() -> std::unique_ptr<ScriptObject> {
        // Building a form needs a widget QApplication, not just a core application.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
            throw EInvalidOperation(ScErrorText(TscMessage::SNeedsWindows));
        return std::make_unique<ScriptForm>();
    });
    // BorderStyle has a default of 2 and goes through SetBorderStyle, so values outside 0 to 5
    // raise a range error.
    form.AddInteger(QStringLiteral("BorderStyle"), GetterOf<F>([](const F& o) { return Variant(int32_t{o.BorderStyle()}); }),
                    SetterOf<F>([](F& o, const Variant& v) { o.SetBorderStyle(v.ToInt32()); }), 2,
                    QStringLiteral("TFormBorderStyle"));
    form.AddString(QStringLiteral("Caption"), GetterOf<F>([](const F& o) { return Variant(o.windowTitle()); }),
                   SetterOf<F>([](F& o, const Variant& v) { o.setWindowTitle(v.ToString()); }), QStringLiteral("TCaption"));
    // Reading ClientHeight and ClientWidth uses the contents rectangle, inside the widget's
    // contents margins; writing sets the overall size through SetBounds and keeps the other sides.
    form.AddInteger(QStringLiteral("ClientHeight"),
                    GetterOf<F>([](const F& o) { return Variant(int32_t{o.contentsRect().height()}); }),
                    SetterOf<F>([](F& o, const Variant& v) { o.SetBounds(o.Left(), o.Top(), o.Width(), v.ToInt32()); }));
    form.AddInteger(QStringLiteral("ClientWidth"),
                    GetterOf<F>([](const F& o) { return Variant(int32_t{o.contentsRect().width()}); }),
                    SetterOf<F>([](F& o, const Variant& v) { o.SetBounds(o.Left(), o.Top(), v.ToInt32(), o.Height()); }));
    form.AddEnum(QStringLiteral("Position"), positions,
                 GetterOf<F>([](const F& o) { return Variant(int32_t{o.Position()}); }),
                 SetterOf<F>([](F& o, const Variant& v) { o.SetPosition(v.ToInt32()); }));
    form.AddEnum(QStringLiteral("WindowState"), states, GetterOf<F>([](const F& o) {
                     // 0 is normal, 1 minimized and 2 maximized; when a window is both minimized
                     // and maximized, minimized is reported.
                     return Variant(int32_t{o.isMinimized() ? 1 : o.isMaximized() ? 2 : 0});
                 }),
                 SetterOf<F>([](F& o, const Variant& v) {
                     const int32_t state = v.ToInt32();
                     if (state < 0 || state > 2)
                         throw ERangeError();
                     o.setWindowState(state == 1 ? Qt::WindowMinimized : state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
                 }));

    // TCustomForm and TApplication are registered without a factory, while TDataModule gets one.
    registry.Register(ScriptDataModule::Class(), [] { return std::make_unique<ScriptDataModule>(); });
    registry.Register(ScriptApplication::Class());
}
