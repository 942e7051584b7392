#include "rpWindowPlacement.h"

#include "report/model/rpClass_ini.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaximized = QStringLiteral("Maximized");

// The frame as the window manager last told it: the platform window's own answer, read afresh
// (the widget's copy is brought up to date only by the window's next move or resize).
QMargins FrameMargins(const QWidget& window)
{
    if (window.isWindow() && window.windowHandle() != nullptr && window.isVisible())
        return window.windowHandle()->frameMargins();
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

// Before any window is framed, room is left for a frame as large as desktops draw theirs: a
// window the size of the screen, its frame's corner at the screen's, would otherwise hang its
// title bar above the screen until the window manager's frame is known and the window moved
// back, which a busy machine may leave undone. None where windows get no frame (offscreen).
QMargins RoomForFrame(const QMargins& expected)
{
    if (!expected.isNull())
        return expected;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {};
    return {8, 40, 8, 8};
}

// Watches a window for the moment its frame becomes known: the window manager frames a window
// only after it is shown, and tells its frame with no event of its own; the window's next move,
// resize, activation or painting follows. The frame known, the window manager may still place
// the window (on a busy machine it carries out the program's requests late, after the window
// was first seen whole): the window is kept within the screen until it has stood whole for a
// while, or the user has taken it. The user takes a window by working in it (a key, a click)
// or by moving or resizing it: once the window has stood whole, a move or resize that is none
// the program asked for is the user's, as is a place or size the program never asked for that
// the window has when its frame is first known; a window the user placed (partly off the screen,
// or across two screens, as well) stays where the user put it. Its work done, the watcher goes.
class FrameWatcher : public QObject {
public:
    explicit FrameWatcher(QWidget& window) : QObject(&window), window_(window)
    {
        setObjectName(QStringLiteral("FrameWatcher"));
        // The frame is told by a property of the window, which brings no event: on a busy
        // machine it may come after the window's last move and painting, so it is also looked
        // for a few times a second until the window has stood whole for two seconds (or for a
        // minute at most).
        poll_.setInterval(100);
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (++polls_ > kMaxPolls)
                return Finish();
            Check(true);
        });
        window.installEventFilter(this);
        if (window.isVisible())
            poll_.start();
    }

    // The program asks for the window's frame at `frameCorner` with a client area of `size`:
    // the window manager may carry it out late, and a move or resize that brings the window
    // there is the program's, not the user's.
    void Expect(QPoint frameCorner, QSize size)
    {
        if (asked_.size() >= kAskedKept)
            asked_.erase(asked_.begin());
        asked_.push_back({frameCorner, size});
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_ || finished_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            KeepWithinScreen(window_);
            poll_.start();
            break;
        case QEvent::Hide:
            poll_.stop();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            Check(true);
            break;
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest:
        case QEvent::Paint:
            Check(false);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            Finish(); // the user has the window: where it goes is theirs
            break;
        default:
            break;
        }
        return false;
    }

private:
    struct Asked {
        QPoint corner; // of the frame
        QSize size;    // of the client area
    };

    // The window's client area as the window manager last told it.
    QRect Client() const
    {
        const QWindow* handle = window_.windowHandle();
        return handle != nullptr ? handle->geometry() : window_.geometry();
    }

    // Whether the client area `client` stands at a place the program asked for. The window
    // manager puts a window where it was asked, taking the place asked for as the frame's
    // corner or as the client area's.
    bool PlaceAsked(const QRect& client) const
    {
        const QMargins frame = FrameMargins(window_);
        const QPoint corner = client.topLeft() - QPoint(frame.left(), frame.top());
        return std::any_of(asked_.begin(), asked_.end(), [&](const Asked& asked) {
            return asked.corner == corner || asked.corner == client.topLeft();
        });
    }

    // Whether the client area has a size the program asked for, as the window's own least and
    // greatest sizes (which its layout may have changed since) let it have it.
    bool SizeAsked(QSize size) const
    {
        return std::any_of(asked_.begin(), asked_.end(), [&](const Asked& asked) {
            return asked.size.expandedTo(window_.minimumSize()).boundedTo(window_.maximumSize()) == size;
        });
    }

    // Whether the window stands where the user, not the program, put it: moved to a place or
    // resized to a size the program did not ask for, after it had stood whole.
    bool MovedByUser()
    {
        const QRect client = Client();
        const QRect before = std::exchange(last_, client);
        const bool moved = client.topLeft() != before.topLeft();
        const bool resized = client.size() != before.size();
        return (moved && !PlaceAsked(client)) || (resized && !SizeAsked(client.size()));
    }

    // Whether the user moved or resized the window before the program could tell its frame: a
    // busy machine may bring the window's frame, the window manager's placing it and the
    // user's move all at once (the window system may hand on only the last of them),
    // and the window, its frame first known, then stands where, or is of a size, the program
    // never asked for.
    bool MovedBeforeFramed() const
    {
        if (seenWhole_ || asked_.empty() || window_.isMaximized() || window_.isFullScreen())
            return false;
        const QRect client = Client();
        return !PlaceAsked(client) || !SizeAsked(client.size());
    }

    // Keeps the framed window whole on the screen; `counts`: a window seen whole then counts
    // towards leaving it be (its moves and the polls do, its painting comes too often).
    void Check(bool counts)
    {
        if (!window_.isVisible() || !Framed(window_))
            return;
        // Looked for at every check, not only at the window's move: the window system tells the
        // window's new place before it hands on the move, and a check in between would take
        // the user's place for one to undo.
        if (seenWhole_ ? MovedByUser() : MovedBeforeFramed())
            return Finish(); // where the window stands is the user's
        const bool broughtBack = KeepWithinScreen(window_);
        if (!broughtBack && !seenWhole_) {
            seenWhole_ = true;
            last_ = Client();
        }
        if (broughtBack || !whole_.isValid()) {
            settled_ = 0;
            whole_.start();
            return;
        }
        if (counts && ++settled_ >= kSeenWhole) {
            if (whole_.elapsed() >= kWholeFor)
                return Finish();
            settled_ = kSeenWhole - 1; // a busy machine may run the polls back to back
        }
    }

    // The window is placed (or the user's): nothing more is watched.
    void Finish()
    {
        finished_ = true;
        setObjectName(QString()); // a placement asked for from now on gets a watcher of its own
        poll_.stop();
        window_.removeEventFilter(this);
        deleteLater();
    }

    static constexpr int kSeenWhole = 3;
    static constexpr qint64 kWholeFor = 2000; // ms
    static constexpr int kMaxPolls = 600;
    static constexpr size_t kAskedKept = 16;
    QWidget& window_;
    QTimer poll_;
    QElapsedTimer whole_;       // since the window was first seen framed, or last brought back whole
    int polls_ = 0;
    int settled_ = 0;           // framed and seen whole this many times running
    bool seenWhole_ = false;    // the window has stood whole on the screen once
    bool finished_ = false;
    QRect last_;                // the client area when last seen, once seen whole
    std::vector<Asked> asked_;  // what the program asked the window manager for, the latest last
};

FrameWatcher* WatcherOf(QWidget& window)
{
    return window.findChild<FrameWatcher*>(QStringLiteral("FrameWatcher"), Qt::FindDirectChildrenOnly);
}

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
    const QMargins expected = ExpectedFrame(window);
    const QMargins frame = RoomForFrame(expected);
    // A screen that has gone or shrunk since: the window comes back whole on one that is there.
    QScreen* screen = QGuiApplication::screenAt(QRect(frameTopLeft, size).center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(QSize(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom()));
        const QSize whole = size.grownBy(frame);
        // With the frame unknown, the corner keeps the room for it too: whether the window
        // manager takes the position as the frame's or the client's, the frame is on the screen.
        const QPoint least = area.topLeft() + (expected.isNull() ? QPoint(frame.left(), frame.top()) : QPoint());
        frameTopLeft = QPoint(std::clamp(frameTopLeft.x(), least.x(), std::max(least.x(), area.right() + 1 - whole.width())),
                              std::clamp(frameTopLeft.y(), least.y(), std::max(least.y(), area.bottom() + 1 - whole.height())));
    }
    KeepFrameWithinScreen(window);
    WatcherOf(window)->Expect(frameTopLeft, size);
    window.resize(size);
    // A window not yet shown takes the position as its frame's (the window manager puts the
    // frame there); a framed one's frame is known.
    window.move(frameTopLeft);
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
    const QMargins frame = RoomForFrame(ExpectedFrame(window));
    const QSize client = size.boundedTo(
        QSize(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom()));
    const QSize whole = client.grownBy(frame);
    PlaceWindowFrame(window,
                     area.topLeft() + QPoint((area.width() - whole.width()) / 2, (area.height() - whole.height()) / 2),
                     client);
}

bool KeepWithinScreen(QWidget& window)
{
    QScreen* screen = window.screen();
    if (screen == nullptr || window.isMaximized() || window.isFullScreen())
        return false;
    const QRect area = screen->availableGeometry();
    // The platform window's frame, read afresh (see FrameMargins).
    QWindow* handle = window.windowHandle();
    const QRect frame = handle != nullptr ? handle->frameGeometry() : window.frameGeometry();
    const QSize client = handle != nullptr ? handle->size() : window.size();
    if (area.contains(frame))
        return false;
    const QSize decoration = frame.size() - client;
    const QSize size(std::min(client.width(), area.width() - decoration.width()),
                     std::min(client.height(), area.height() - decoration.height()));
    const QSize whole = size + decoration;
    const QPoint corner(std::clamp(frame.left(), area.left(), area.right() + 1 - whole.width()),
                        std::clamp(frame.top(), area.top(), area.bottom() + 1 - whole.height()));
    if (FrameWatcher* watcher = WatcherOf(window))
        watcher->Expect(corner, size);
    // Through the platform window: the widget's own copy of its geometry may already hold the
    // size asked for before, which the window manager overrode, and would ask for nothing.
    if (size != client) {
        if (handle != nullptr)
            handle->resize(size);
        else
            window.resize(size);
    }
    if (handle != nullptr)
        handle->setFramePosition(corner);
    else
        window.move(corner);
    return true;
}

void KeepFrameWithinScreen(QWidget& window)
{
    if (WatcherOf(window) == nullptr)
        new FrameWatcher(window);
}
