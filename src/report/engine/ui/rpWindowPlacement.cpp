#include "rpWindowPlacement.h"

#include "report/model/rpClass_ini.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaximized = QStringLiteral("Maximized");

} // namespace

void SaveWindowPlacement(TrpIniFile& store, const QString& section, const QWidget& window)
{
    const QRect bounds = window.isWindow() ? window.normalGeometry() : window.geometry();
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
    QRect bounds(store.ReadInteger(section, kLeft, window.x()), store.ReadInteger(section, kTop, window.y()),
                 store.ReadInteger(section, kWidth, window.width()), store.ReadInteger(section, kHeight, window.height()));
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return false;
    // A screen that has gone or shrunk since: the window comes back whole on one that is there.
    QScreen* screen = QGuiApplication::screenAt(bounds.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        bounds.setWidth(std::min(bounds.width(), area.width()));
        bounds.setHeight(std::min(bounds.height(), area.height()));
        bounds.moveLeft(std::clamp(bounds.left(), area.left(), area.right() + 1 - bounds.width()));
        bounds.moveTop(std::clamp(bounds.top(), area.top(), area.bottom() + 1 - bounds.height()));
    }
    window.setGeometry(bounds);
    if (store.ReadBool(section, kMaximized, false))
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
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
