#include "rpWindowPlacement.h"

#include "report/model/rpClass_ini.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaximized = QStringLiteral("Maximized");

QMargins FrameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

bool Framed(const QWidget& window)
{
    return !FrameMargins(window).isNull();
}

// The frame the window will get: its own once the window manager has framed it, else that of a
// window of the program already framed (a window manager frames its windows alike), else none.
QMargins ExpectedFrame(const QWidget& window)
{
    if (Framed(window))
        return FrameMargins(window);
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && !other->isMinimized() && Framed(*other))
            return FrameMargins(*other);
    }
    return {};
}

// Watches a window for the moment its frame becomes known: the window manager frames a window
// only after it is shown, and tells its frame with no event of its own; the window's next move,
// resize, activation or painting follows.
class FrameWatcher : public QObject {
public:
    explicit FrameWatcher(QWidget& window) : QObject(&window), window_(window)
    {
        setObjectName(QStringLiteral("FrameWatcher"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            KeepWithinScreen(window_);
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest:
        case QEvent::Paint:
            if (!framed_ && window_.isVisible() && Framed(window_)) {
                framed_ = true;
                KeepWithinScreen(window_);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget& window_;
    bool framed_ = false; // the frame has been seen once and the window kept within the screen
};

} // namespace

void SaveWindowPlacement(TrpIniFile& store, const QString& section, const QWidget& window)
{
    QRect bounds = window.isWindow() ? window.normalGeometry() : window.geometry();
    if (window.isWindow()) {
        // The frame's corner: where the window was seen, title bar included.
        const QMargins frame = FrameMargins(window);
        bounds.moveTopLeft(bounds.topLeft() - QPoint(frame.left(), frame.top()));
    }
    store.WriteInteger(section, kLeft, bounds.left());
    store.WriteInteger(section, kTop, bounds.top());
    store.WriteInteger(section, kWidth, bounds.width());
    store.WriteInteger(section, kHeight, bounds.height());
    store.WriteBool(section, kMaximized, window.isMaximized());
}

bool RestoreWindowPlacement(TrpIniFile& store, const QString& section, QWidget& window)
{
    if (!store.ValueExists(section, kWidth) || !store.ValueExists(section, kHeight))
        return false;
    const QSize size(store.ReadInteger(section, kWidth, window.width()), store.ReadInteger(section, kHeight, window.height()));
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    if (store.ValueExists(section, kLeft) && store.ValueExists(section, kTop))
        PlaceWindowFrame(window, QPoint(store.ReadInteger(section, kLeft, 0), store.ReadInteger(section, kTop, 0)), size);
    else
        PlaceWindowCentred(window, size);
    if (store.ReadBool(section, kMaximized, false))
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}

void PlaceWindowFrame(QWidget& window, QPoint frameTopLeft, QSize size)
{
    const QMargins frame = ExpectedFrame(window);
    // A screen that has gone or shrunk since: the window comes back whole on one that is there.
    QScreen* screen = QGuiApplication::screenAt(QRect(frameTopLeft, size).center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(QSize(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom()));
        const QSize whole = size.grownBy(frame);
        frameTopLeft = QPoint(std::clamp(frameTopLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - whole.width())),
                              std::clamp(frameTopLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - whole.height())));
    }
    window.resize(size);
    // A window not yet shown takes the position as its frame's (the window manager puts the
    // frame there); a framed one's frame is known.
    window.move(frameTopLeft);
    KeepFrameWithinScreen(window);
}

void PlaceWindowCentred(QWidget& window, QSize size)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        window.resize(size);
        KeepFrameWithinScreen(window);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QMargins frame = ExpectedFrame(window);
    const QSize client = size.boundedTo(
        QSize(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom()));
    const QSize whole = client.grownBy(frame);
    PlaceWindowFrame(window,
                     area.topLeft() + QPoint((area.width() - whole.width()) / 2, (area.height() - whole.height()) / 2),
                     client);
}

void KeepWithinScreen(QWidget& window)
{
    QScreen* screen = window.screen();
    if (screen == nullptr || window.isMaximized() || window.isFullScreen())
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (area.contains(frame))
        return;
    const QSize decoration = frame.size() - window.size();
    const QSize size(std::min(window.width(), area.width() - decoration.width()),
                     std::min(window.height(), area.height() - decoration.height()));
    window.resize(size);
    const QSize whole = size + decoration;
    window.move(std::clamp(frame.left(), area.left(), area.right() + 1 - whole.width()),
                std::clamp(frame.top(), area.top(), area.bottom() + 1 - whole.height()));
}

void KeepFrameWithinScreen(QWidget& window)
{
    if (window.findChild<FrameWatcher*>(QStringLiteral("FrameWatcher"), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    window.installEventFilter(new FrameWatcher(window));
}
