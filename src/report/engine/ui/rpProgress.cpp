/*
 * Three small windows of a report run. TrpProgress is a borderless tool window that disables the
 * window active when it was made until it hides or is destroyed; Execute resets and shows it, and
 * each position change processes pending input so that its cancel button answers during a long
 * loop. TrpProgressWindow makes one such window on its first Start and reuses it for the model's
 * Start, Progress, Stop and Cancelled. The find dialog starts from, and on OK stores, one search
 * shared by the whole process. TrpDialogForm passes its events to the callbacks of `events_`,
 * reporting the user's moves and resizes once they settle.
 */
#include "rpProgress.h"
#include "rpWindowPlacement.h"

#include "report/core/gui/QtConversions.h"
#include "report/model/rpRes.h"
#include "report/script/ui/FramelessBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QString Res(const char16_t* name)
{
    return GetResourcesInstance().Get(QStringView(name));
}

// What the find dialog held when it last closed with OK, for every find dialog of the process:
// the text and the two search settings are offered again as they were left.
struct LastSearch {
    QString Text;
    bool FromTop = false;
    bool CaseSensitive = false;
};

LastSearch& Last()
{
    // Made on first use and kept until the process ends; every find dialog reads and writes this
    // one object.
    static LastSearch last;
    return last;
}

} // namespace

// --- TrpProgress -----------------------------------------------------------------------------

TrpProgress::TrpProgress(QWidget* activeWindow)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool), activeForm_(activeWindow)
{
    setObjectName(QStringLiteral("TrpProgress"));
    // The raised panel covers the whole window and is the only border it has.
    setFixedSize(271, 101);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(2);
    panel->setGeometry(0, 0, 271, 101);
    label_ = new QLabel(panel);
    label_->setObjectName(QStringLiteral("LMessage"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setGeometry(8, 15, 255, 17);
    bar_ = new QProgressBar(panel);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->setGeometry(12, 38, 247, 16);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    cancel_ = new QPushButton(Res(u"2"), panel);
    cancel_->setObjectName(QStringLiteral("CancelB"));
    cancel_->setGeometry(98, 64, 75, 25);
    // Cancel closes the window, and hiding it enables the active window again.
    connect(cancel_, &QPushButton::clicked, this, [this] { SetTerminated(true); });
    // Held by QPointer: if that window is deleted while the progress shows, the pointer turns null
    // and both calls here and in EnableActive skip it.
    if (activeForm_ != nullptr)
        activeForm_->setEnabled(false);
    PlaceWindowCentred(*this, size());
    RaiseFramelessBoxWhenActive(*this);
}

TrpProgress::~TrpProgress()
{
    // Enables the active window also for a window destroyed without being hidden; when both
    // happen, the second call changes nothing.
    EnableActive();
}

void TrpProgress::EnableActive()
{
    if (activeForm_ != nullptr)
        activeForm_->setEnabled(true);
}

void TrpProgress::hideEvent(QHideEvent* event)
{
    EnableActive();
    QWidget::hideEvent(event);
}

void TrpProgress::mousePressEvent(QMouseEvent* event)
{
    // The window has no caption: any point of it drags it.
    if (windowHandle() != nullptr)
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

void TrpProgress::Execute(int maxValue, const QString& message, bool canceled, bool progress)
{
    // A cancel of an earlier run must not end this one.
    terminated_ = false;
    cancel_->setVisible(canceled);
    SetShowProgress(progress);
    // A negative maximum gives the range 0..0.
    bar_->setRange(0, std::max(0, maxValue));
    SetPosition(0);
    SetMessage(message);
    // Where it stands, its frame within the screen.
    PlaceWindowFrame(*this, pos(), size());
    show();
    // Lets the window paint before the caller's work starts.
    ReportServices::Ui().ProcessInputEvents();
}

void TrpProgress::Tick()
{
    // Advances only inside [minimum, maximum): with the range 0..100, a position of 100 stays at
    // 100.
    if (position_ < bar_->maximum() && position_ >= bar_->minimum())
        SetPosition(position_ + 1);
}

void TrpProgress::SetPosition(int value)
{
    position_ = value;
    // The bar shows the clamped value, but Position() keeps the given one: SetPosition(150) on
    // 0..100 shows 100, keeps 150, and Tick then does nothing.
    bar_->setValue(std::max(bar_->minimum(), std::min(value, bar_->maximum())));
    if (isVisible())
        raise();
    // Keeps the window and its cancel button alive during a long loop.
    ReportServices::Ui().ProcessInputEvents();
}

void TrpProgress::SetMessage(const QString& value)
{
    message_ = value;
    label_->setText(value);
    // Repaints at once, since the caller's loop may not return to the event loop before the next
    // change.
    label_->repaint();
}

void TrpProgress::SetShowProgress(bool value)
{
    progress_ = value;
    bar_->setVisible(value);
    // Without the bar (at 38), the label moves down to 35, nearer the middle of the 101-pixel
    // panel.
    label_->move(label_->x(), value ? 15 : 35);
}

void TrpProgress::SetTerminated(bool value)
{
    terminated_ = value;
    // Setting false only clears the flag; the window stays as it is.
    if (value)
        close();
}

TrpProgressWindow::TrpProgressWindow() = default;

TrpProgressWindow::~TrpProgressWindow()
{
    // The window has no parent, so it is deleted here; if it is already gone, the QPointer is null
    // and nothing is deleted.
    delete window_.data();
}

void TrpProgressWindow::Start(const QString& caption)
{
    // The window active at the first Start is the one disabled by every later run of this object.
    if (window_ == nullptr)
        window_ = new TrpProgress(QApplication::activeWindow());
    window_->setWindowTitle(caption);
    // A range of 100 lets a percent be a position directly; the cancel button shows, the bar does
    // not.
    window_->Execute(100, caption, true, false);
}

void TrpProgressWindow::Progress(const QString& message, int32_t percent)
{
    if (window_ == nullptr)
        return;
    window_->SetMessage(message);
    // A negative percent keeps the position but still processes pending input.
    if (percent >= 0)
        window_->SetPosition(percent);
    else
        ReportServices::Ui().ProcessInputEvents();
}

void TrpProgressWindow::Stop()
{
    // Only hides it, which enables the active window again; the window is kept for the next Start.
    if (window_ != nullptr)
        window_->hide();
}

bool TrpProgressWindow::Cancelled() const
{
    // False before the first Start.
    return window_ != nullptr && window_->Terminated();
}

// --- TrpSearchDialog -------------------------------------------------------------------------

TrpSearchDialog::TrpSearchDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TrpSearchDialog"));
    setWindowTitle(Res(u"300"));
    auto* layout = new QVBoxLayout(this);
    auto* textRow = new QHBoxLayout;
    auto* textLabel = new QLabel(Res(u"301"), this);
    textLabel->setObjectName(QStringLiteral("TextL"));
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("TextE"));
    text_->setText(Last().Text);
    // Preselected, so typing replaces the last search.
    text_->selectAll();
    textRow->addWidget(textLabel);
    textRow->addWidget(text_);
    layout->addLayout(textRow);
    replacePanel_ = new QWidget(this);
    replacePanel_->setObjectName(QStringLiteral("ReplacePanel"));
    auto* replaceRow = new QHBoxLayout(replacePanel_);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    auto* replaceLabel = new QLabel(Res(u"303"), replacePanel_);
    replaceLabel->setObjectName(QStringLiteral("ReplaceL"));
    replace_ = new QLineEdit(replacePanel_);
    replace_->setObjectName(QStringLiteral("ReplaceE"));
    replaceRow->addWidget(replaceLabel);
    replaceRow->addWidget(replace_);
    replacePanel_->hide();
    layout->addWidget(replacePanel_);
    auto* group = new QGroupBox(Res(u"302"), this);
    group->setObjectName(QStringLiteral("SearchL"));
    auto* groupLayout = new QVBoxLayout(group);
    top_ = new QCheckBox(Res(u"304"), group);
    top_->setObjectName(QStringLiteral("TopCB"));
    case_ = new QCheckBox(Res(u"305"), group);
    case_->setObjectName(QStringLiteral("CaseCB"));
    top_->setChecked(Last().FromTop);
    case_->setChecked(Last().CaseSensitive);
    groupLayout->addWidget(top_);
    groupLayout->addWidget(case_);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(Res(u"1"), this);
    ok->setObjectName(QStringLiteral("OkB"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Res(u"2"), this);
    cancel->setAutoDefault(false); // Return belongs to OK alone
    cancel->setObjectName(QStringLiteral("CancelB"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Only sets the result: the caller stores the search through FormHide.
    connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

QString TrpSearchDialog::Text() const
{
    return text_->text();
}

bool TrpSearchDialog::CaseSensitive() const
{
    return case_->isChecked();
}

bool TrpSearchDialog::FromTop() const
{
    return top_->isChecked();
}

QString TrpSearchDialog::ReplaceText() const
{
    return replace_->text();
}

void TrpSearchDialog::SetReplacing(bool on)
{
    replacePanel_->setVisible(on);
}

void TrpSearchDialog::FormHide(bool ok)
{
    if (!ok)
        return;
    Last().Text = text_->text();
    Last().FromTop = top_->isChecked();
    Last().CaseSensitive = case_->isChecked();
}

QString TrpSearchDialog::LastText()
{
    return Last().Text;
}

void TrpSearchDialog::SetLastText(const QString& text)
{
    // Changes the text only; both settings stay as they were.
    Last().Text = text;
}

// --- TrpDialogForm ---------------------------------------------------------------------------

TrpDialogForm::TrpDialogForm() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("TrpDialogForm"));
    setWindowTitle(QStringLiteral(" "));
    resize(115, 59);
    // Moves and resizes by the user arrive in bursts: report them once they settle.
    boundsTimer_.setSingleShot(true);
    // Each move or resize restarts the timer, so moves at 0, 50 and 100 ms give one report at 300
    // ms.
    boundsTimer_.setInterval(200);
    connect(&boundsTimer_, &QTimer::timeout, this, [this] {
        if (events_.BoundsChanged)
            ReportServices::Guarded(events_.BoundsChanged, [](const QString&, const QString& message) {
                ReportServices::Ui().ShowMessage(message);
            });
    });
}

void TrpDialogForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    const bool was = shown_;
    // The move and resize events of setGeometry then start no timer; the Resize callback still
    // runs.
    shown_ = false; // our own change is no user move
    setGeometry(left, top, width, height);
    shown_ = was;
}

void TrpDialogForm::SetColor(int32_t color)
{
    QPalette palette = this->palette();
    // The current window colour is the fallback given to the conversion.
    palette.setColor(QPalette::Window, ToQColor(static_cast<TColor>(color), palette.color(QPalette::Window)));
    setPalette(palette);
}

void TrpDialogForm::SetFont(const TrpFont&) {}

void TrpDialogForm::SetWindowState(TWindowState state)
{
    setWindowState(state == wsMaximized ? Qt::WindowMaximized : state == wsMinimized ? Qt::WindowMinimized
                                                                                    : Qt::WindowNoState);
}

void TrpDialogForm::SetModalResult(int32_t result)
{
    modalResult_ = result;
    // mrNone is only recorded; any other result closes the dialog with it.
    if (result != mrNone)
        done(result);
}

int32_t TrpDialogForm::ShowModal()
{
    // Cleared so that a result of an earlier run does not stand.
    modalResult_ = mrNone;
    const int result = ReportServices::Ui().RunModal(*this, windowTitle());
    // A result set through SetModalResult during the run wins over the one RunModal returns.
    if (modalResult_ == mrNone)
        modalResult_ = result;
    return modalResult_;
}

void TrpDialogForm::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    // The callback may clear canClose to keep the window open.
    if (events_.CloseQuery)
        events_.CloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    // The close box means Cancel: a page without buttons would otherwise trap the user.
    modalResult_ = mrCancel;
    QDialog::closeEvent(event);
    // The result is set before the window ends, so ShowModal returns mrCancel.
    done(mrCancel);
}

void TrpDialogForm::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Only moves after the window showed and before it hides are reported.
    if (shown_)
        boundsTimer_.start();
}

void TrpDialogForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Runs on every resize, also those made by SetBounds or SetClient*.
    if (events_.Resize)
        events_.Resize();
    if (shown_)
        boundsTimer_.start();
}

void TrpDialogForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (events_.Show)
        events_.Show();
    // Set after the Show callback, so bounds it changes are not reported.
    shown_ = true;
}

void TrpDialogForm::hideEvent(QHideEvent* event)
{
    // Cleared first, so moves made while hiding start no timer.
    shown_ = false;
    QDialog::hideEvent(event);
    if (events_.Hide)
        events_.Hide();
}

void TrpDialogForm::keyPressEvent(QKeyEvent* event)
{
    QDialog::keyPressEvent(event);
}
