/*
 * Docks tool windows into sites along the edges of a designer main window, and saves and restores
 * where forms, tool bars and dock sites are placed, in an ini store. Each TrpDockSite keeps a list
 * of the dock widgets docked through it on one edge of its host window. It watches them and the
 * host through an event filter and keeps a small TDockSplitter grip at the inner edge of their
 * span; clicking the grip collapses all of them or reopens them at their saved size. The placement
 * functions write and read sections named by a prefix plus a form class, tool bar name or site
 * name. RestoreFormPlacement docks a form again into the site named in its section.
 */
#include "rpDock.h"

#include "platform/Exceptions.h"
#include "report/model/rpClass_ini.h"
#include "report/engine/ui/rpWindowPlacement.h"
#include "report/model/rpUtils.h"

#include <QBuffer>
#include <QDialog>
#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>

#include <algorithm>

namespace {

// Section name prefixes for the ini store: the full section is the prefix followed by the form
// class, the tool bar's object name or the site's object name, e.g. a site named LeftSite is
// stored under Dock4.LeftSite.
const QString kFormSection = QStringLiteral("Form4.");
const QString kToolBarSection = QStringLiteral("ToolBar4.");
const QString kDockSection = QStringLiteral("Dock4.");

// The name of the window that owns a tool window: the designer window it belongs to.
QString OwnerName(const QDockWidget& dock)
{
    // Walks up the parent chain from the dock, so the nearest ancestor with the designerWindow
    // property set wins; an empty name means there is no such ancestor.
    for (const QObject* object = dock.parent(); object != nullptr; object = object->parent()) {
        if (object->property("designerWindow").toBool())
            return object->objectName();
    }
    return QString();
}

QString BarRowName(Qt::ToolBarArea area)
{
    // Maps a tool bar area to the row name kept under Dock4 in a tool bar's section; any other
    // area gives an empty name, which SaveToolbarPlacement then leaves unwritten.
    switch (area) {
    case Qt::TopToolBarArea:
        return QStringLiteral("DockTop");
    case Qt::BottomToolBarArea:
        return QStringLiteral("DockBottom");
    case Qt::LeftToolBarArea:
        return QStringLiteral("DockLeft");
    case Qt::RightToolBarArea:
        return QStringLiteral("DockRight");
    default:
        return QString();
    }
}

Qt::ToolBarArea BarRowArea(const QString& name)
{
    // Reverses BarRowName; an unknown or empty name gives NoToolBarArea, and
    // RestoreToolbarPlacement then leaves the bar where it is.
    if (name == QLatin1String("DockTop"))
        return Qt::TopToolBarArea;
    if (name == QLatin1String("DockBottom"))
        return Qt::BottomToolBarArea;
    if (name == QLatin1String("DockLeft"))
        return Qt::LeftToolBarArea;
    if (name == QLatin1String("DockRight"))
        return Qt::RightToolBarArea;
    return Qt::NoToolBarArea;
}

} // namespace

TrpDockSite::TrpDockSite(QObject* owner, const QString& name, QMainWindow* host, Qt::DockWidgetArea area)
    : QObject(owner), host_(host), area_(area)
{
    setObjectName(name);
    // The grip is a child of the host window and stays hidden until PlaceSplitter finds docked
    // clients; the host is watched so the grip follows its resizes.
    splitter_ = new TDockSplitter(*this, host_);
    splitter_->setObjectName(name + QStringLiteral("Splitter"));
    splitter_->hide();
    host_->installEventFilter(this);
}

bool TrpDockSite::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        // A tool window of the site hidden (its close box, the View menu, the grip): the size
        // it had is the one the site comes back at.
        auto* dock = qobject_cast<QDockWidget*>(watched);
        // A client that is still docked here records the size it had across the edge when it is
        // hidden; zero sizes are ignored so they never replace the saved size.
        if (dock != nullptr && dock->isHidden()) {
            const std::vector<QDockWidget*> docked = DockedClients();
            const int size = IsVertical() ? dock->width() : dock->height();
            if (size > 0 && std::find(docked.begin(), docked.end(), dock) != docked.end())
                savedSize_ = size;
        }
    }
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        // Any change to the geometry or visibility of the host or a watched dock moves the grip;
        // the event is never consumed, so the watched objects still handle it.
        if (watched == host_ || qobject_cast<QDockWidget*>(watched) != nullptr)
            PlaceSplitter();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TrpDockSite::PlaceSplitter()
{
    if (splitter_ == nullptr)
        return;
    const std::vector<QDockWidget*> docked = DockedClients();
    // With nothing docked, or with the host not visible, there is nothing to grip, so the grip is
    // hidden.
    if (docked.empty() || !host_->isVisible()) {
        splitter_->hide();
        return;
    }
    // The span the site's windows take along the edge and their inner edge; a closed site
    // (none of its windows shows) keeps its grip at its own edge of the window's middle part,
    // never at the inner edge of the middle part, where the opposite site's grip lies.
    QRect span;
    // Only shown clients count; the span is the union of their geometries and stays empty when all
    // of them are hidden.
    for (QDockWidget* dock : docked) {
        if (!dock->isHidden())
            span = span.united(dock->geometry());
    }
    const QWidget* middle = host_->centralWidget();
    const QRect inner = middle != nullptr ? middle->geometry() : host_->rect();
    const bool closed = span.isEmpty();
    if (closed)
        span = inner;
    // The grip is 6 pixels thick across the edge and 30 long, centred along the span.
    constexpr int kThick = 6;
    constexpr int kLong = 30;
    QRect grip;
    switch (area_) {
    case Qt::LeftDockWidgetArea: {
        // Worked example for the left edge: clients spanning x 0 to 199 and y 100 to 399 give
        // centre y 249, so the grip is at x 200, y 234, sized 6 by 30; when closed, x is the
        // middle part's left edge instead.
        const int x = closed ? inner.left() : span.right() + 1;
        grip = QRect(x, span.center().y() - kLong / 2, kThick, kLong);
        break;
    }
    case Qt::RightDockWidgetArea: {
        // The thickness is subtracted so the grip's right side touches the span's left edge, or
        // the middle part's right edge when closed.
        const int x = (closed ? inner.right() + 1 : span.left()) - kThick;
        grip = QRect(x, span.center().y() - kLong / 2, kThick, kLong);
        break;
    }
    case Qt::TopDockWidgetArea: {
        const int y = closed ? inner.top() : span.bottom() + 1;
        grip = QRect(span.center().x() - kLong / 2, y, kLong, kThick);
        break;
    }
    // The default case places a bottom-edge grip, the mirror of the top one, so that it ends at
    // the span's top edge.
    default: {
        const int y = (closed ? inner.bottom() + 1 : span.top()) - kThick;
        grip = QRect(span.center().x() - kLong / 2, y, kLong, kThick);
        break;
    }
    }
    splitter_->setGeometry(grip);
    splitter_->show();
    // raise keeps the grip above the dock widgets and the middle part it overlaps.
    splitter_->raise();
}

bool TrpDockSite::AcceptsDock(const QDockWidget& dock) const
{
    // With no top parent window set, every dock is accepted; otherwise only docks whose owning
    // designer window has the same object name.
    if (topParentWin_ == nullptr)
        return true;
    return OwnerName(dock) == topParentWin_->objectName();
}

bool TrpDockSite::Dock(QDockWidget* dock)
{
    if (dock == nullptr || !AcceptsDock(*dock))
        return false;
    // Leaves any other site of the owner first.
    if (parent() != nullptr) {
        // Every other direct child site of the same owner drops the dock first, so a dock is
        // listed by only one of them.
        for (TrpDockSite* site : parent()->findChildren<TrpDockSite*>(Qt::FindDirectChildrenOnly)) {
            if (site != this)
                std::erase_if(site->clients_, [dock](const QPointer<QDockWidget>& d) { return d == dock; });
        }
    }
    // Also drops entries whose dock has been destroyed, and this dock itself, so it is never
    // listed twice.
    std::erase_if(clients_, [dock](const QPointer<QDockWidget>& d) { return d == nullptr || d == dock; });
    dock->setFloating(false);
    const std::vector<QDockWidget*> docked = DockedClients();
    if (!docked.empty()) {
        // When the site already has windows, the new one is split off after the last of them along
        // the site's direction, so they stack in the order they were docked.
        host_->addDockWidget(area_, dock);
        host_->splitDockWidget(docked.back(), dock, IsVertical() ? Qt::Vertical : Qt::Horizontal);
    } else {
        host_->addDockWidget(area_, dock, IsVertical() ? Qt::Vertical : Qt::Horizontal);
        // A second site on the same edge stands beside the windows of the first.
        if (parent() != nullptr) {
            for (TrpDockSite* site : parent()->findChildren<TrpDockSite*>(Qt::FindDirectChildrenOnly)) {
                if (site == this || site->host_ != host_ || site->area_ != area_)
                    continue;
                const std::vector<QDockWidget*> neighbours = site->DockedClients();
                if (!neighbours.empty()) {
                    // Splitting across the other direction puts the new window beside the
                    // neighbour site's first window rather than in its column.
                    host_->splitDockWidget(neighbours.front(), dock, IsVertical() ? Qt::Horizontal : Qt::Vertical);
                    break;
                }
            }
        }
    }
    clients_.push_back(dock);
    // Watching the dock lets eventFilter record its size when it is hidden and move the grip when
    // it moves or resizes.
    dock->installEventFilter(this);
    PlaceSplitter();
    return true;
}

std::vector<QDockWidget*> TrpDockSite::DockedClients() const
{
    std::vector<QDockWidget*> result;
    for (const QPointer<QDockWidget>& dock : clients_) {
        // A client counts only while it still exists, is not floating and is on this site's area
        // of the host; a window floated or dragged to another edge drops out without being removed
        // from clients_.
        if (dock != nullptr && !dock->isFloating() && host_->dockWidgetArea(dock) == area_)
            result.push_back(dock);
    }
    return result;
}

int TrpDockSite::Size() const
{
    // Takes the width (when IsVertical) or the height of the first shown client; 0 when none
    // shows.
    for (QDockWidget* dock : DockedClients()) {
        if (!dock->isHidden())
            return IsVertical() ? dock->width() : dock->height();
    }
    return 0;
}

void TrpDockSite::SetSize(int size)
{
    QList<QDockWidget*> docks;
    QList<int> sizes;
    for (QDockWidget* dock : DockedClients()) {
        if (!dock->isHidden()) {
            docks << dock;
            sizes << size;
        }
    }
    if (!docks.isEmpty())
        host_->resizeDocks(docks, sizes, IsVertical() ? Qt::Horizontal : Qt::Vertical);
}

bool TrpDockSite::Collapsed() const
{
    const std::vector<QDockWidget*> docked = DockedClients();
    // A site counts as collapsed only when it has docked clients and every one of them is hidden;
    // an empty site is never collapsed.
    return !docked.empty() && std::all_of(docked.begin(), docked.end(), [](QDockWidget* dock) { return dock->isHidden(); });
}

void TrpDockSite::SetSavedSize(int size)
{
    // Zero and negative sizes are ignored, so the 0 that Size gives for a collapsed site never
    // replaces the size it reopens at.
    if (size > 0)
        savedSize_ = size;
}

void TrpDockSite::ToggleCollapsed()
{
    // Collapsing stores the current size before hiding the clients; reopening shows all docked
    // clients, then restores that size, e.g. a site 250 pixels across comes back at 250.
    if (!Collapsed()) {
        SetSavedSize(Size());
        for (QDockWidget* dock : DockedClients())
            dock->hide();
    } else {
        for (QDockWidget* dock : DockedClients())
            dock->show();
        SetSize(savedSize_);
    }
    PlaceSplitter();
}

TDockSplitter::TDockSplitter(TrpDockSite& site, QWidget* parent) : QWidget(parent), site_(site)
{
    setCursor(Qt::PointingHandCursor);
    // Opaque painting is declared because paintEvent fills its whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TDockSplitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xD0, 0xD0, 0xC0));
    // Seven dots along the strip, 3 pixels apart: white at the top left, grey elsewhere.
    const bool across = width() > height();
    for (int i = 0; i < 7; ++i) {
        // Across a wide grip the dots run along x from 6 to 24 at y 2; in a tall grip they run
        // down y at x 2.
        const QPoint at = across ? QPoint(6 + 3 * i, 2) : QPoint(2, 6 + 3 * i);
        painter.fillRect(QRect(at, QSize(2, 2)), QColor(0x80, 0x80, 0x80));
        painter.fillRect(QRect(at, QSize(1, 1)), Qt::white);
    }
}

void TDockSplitter::mousePressEvent(QMouseEvent* event)
{
    // Only a left click toggles the site; other buttons go on to QWidget's handling.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    site_.ToggleCollapsed();
    event->accept();
}

TrpTBPanel::TrpTBPanel(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    // The panel is fixed at 8 by 8 pixels and fills its own background.
    setFixedSize(8, 8);
}

void TrpTBPanel::FollowOrientation(Qt::Orientation barOrientation)
{
    // The size policy is chosen from the bar's orientation: height Fixed in a vertical bar, width
    // Fixed in a horizontal one.
    setSizePolicy(barOrientation == Qt::Vertical ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed)
                                                 : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred));
}

TrpDockSite* HostDockSite(const QDockWidget& dock, const QObject& owner)
{
    // Floating docks have no site; otherwise the owner's direct child sites are searched for one
    // that currently lists the dock as docked.
    if (dock.isFloating())
        return nullptr;
    for (TrpDockSite* site : owner.findChildren<TrpDockSite*>(Qt::FindDirectChildrenOnly)) {
        for (QDockWidget* client : site->DockedClients()) {
            if (client == &dock)
                return site;
        }
    }
    return nullptr;
}

QString FormClassName(const QWidget& form)
{
    // A formClass property that is set and not empty replaces the C++ class name as the key of the
    // form's section, so the section name can differ from the class.
    const QVariant name = form.property("formClass");
    if (name.isValid() && !name.toString().isEmpty())
        return name.toString();
    return QString::fromLatin1(form.metaObject()->className());
}

void SaveToolbarPlacement(TrpIniFile& store, QToolBar& toolBar, QMainWindow& window)
{
    const QString section = kToolBarSection + toolBar.objectName();
    const bool floating = toolBar.isFloating();
    store.WriteBool(section, QStringLiteral("Float"), floating);
    store.WriteBool(section, QStringLiteral("Visible"), !toolBar.isHidden());
    // A floating bar stores its frame geometry and a docked one its geometry in the window; width
    // and height come from the bar itself, and the row is written only for a docked bar in a known
    // area.
    const QRect bounds = floating ? toolBar.frameGeometry() : toolBar.geometry();
    store.WriteInteger(section, QStringLiteral("Left"), bounds.left());
    store.WriteInteger(section, QStringLiteral("Top"), bounds.top());
    store.WriteInteger(section, QStringLiteral("Width"), toolBar.width());
    store.WriteInteger(section, QStringLiteral("Height"), toolBar.height());
    const QString row = BarRowName(window.toolBarArea(&toolBar));
    if (!floating && !row.isEmpty())
        store.WriteString(section, QStringLiteral("Dock4"), row);
}

void RestoreToolbarPlacement(TrpIniFile& store, QToolBar& toolBar, QMainWindow& window)
{
    const QString section = kToolBarSection + toolBar.objectName();
    const int left = store.ReadInteger(section, QStringLiteral("Left"), toolBar.x());
    const int top = store.ReadInteger(section, QStringLiteral("Top"), toolBar.y());
    // The stored left and top are not applied but kept as placedLeft and placedTop properties; the
    // bar is hidden while it is moved to its row and shown again only when it was stored as
    // visible.
    toolBar.hide();
    // A floating tool bar cannot be placed by the program here: it goes back onto its row.
    const QString row = store.ReadString(section, QStringLiteral("Dock4"), BarRowName(window.toolBarArea(&toolBar)));
    const Qt::ToolBarArea area = BarRowArea(row);
    if (area != Qt::NoToolBarArea && area != window.toolBarArea(&toolBar))
        window.addToolBar(area, &toolBar);
    toolBar.setProperty("placedLeft", left);
    toolBar.setProperty("placedTop", top);
    toolBar.setVisible(store.ReadBool(section, QStringLiteral("Visible"), true));
}

void SaveDockSitePlacement(TrpIniFile& store, TrpDockSite& site)
{
    const QString section = kDockSection + site.objectName();
    // The host window's whole state is stored as hex text under Data2005, along with the site's
    // size across the edge and its saved reopen size; the other dimension is the host window's.
    store.WriteString(section, QStringLiteral("Data2005"), StreamToHexText(site.Host()->saveState()));
    const int size = site.Size();
    store.WriteInteger(section, QStringLiteral("Width"), site.IsVertical() ? size : site.Host()->width());
    store.WriteInteger(section, QStringLiteral("Height"), site.IsVertical() ? site.Host()->height() : size);
    store.WriteInteger(section, QStringLiteral("Size"), site.SavedSize());
}

void RestoreDockSitePlacement(TrpIniFile& store, TrpDockSite& site)
{
    const QString section = kDockSection + site.objectName();
    // The host state is restored first so the docks are in place before their size is set; a
    // missing size falls back to the current Size, and a missing Size key to 100.
    const QString text = store.ReadString(section, QStringLiteral("Data2005"), QString());
    if (!text.isEmpty()) {
        // The hex text is decoded into a memory buffer whose bytes are handed to restoreState.
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        HexTextToStream(text, buffer);
        site.Host()->restoreState(buffer.data());
    }
    const int size = site.IsVertical() ? store.ReadInteger(section, QStringLiteral("Width"), site.Size())
                                       : store.ReadInteger(section, QStringLiteral("Height"), site.Size());
    if (size > 0)
        site.SetSize(size);
    site.SetSavedSize(store.ReadInteger(section, QStringLiteral("Size"), 100));
}

void SaveFormPlacement(TrpIniFile& store, QWidget& form, const QObject& owner)
{
    const QString section = kFormSection + FormClassName(form);
    SaveWindowPlacement(store, section, form);
    store.WriteBool(section, QStringLiteral("Visible"), !form.isHidden());
    // Dock4 holds the name of the site the form is docked in, or an empty string when it is not a
    // dock widget in a site; RestoreFormPlacement reads the empty string as leaving the form
    // undocked.
    QString host;
    if (auto* dock = qobject_cast<QDockWidget*>(&form)) {
        if (TrpDockSite* site = HostDockSite(*dock, owner))
            host = site->objectName();
    }
    store.WriteString(section, QStringLiteral("Dock4"), host);
}

void RestoreFormPlacement(TrpIniFile& store, QWidget& form, QObject& owner)
{
    const QString section = kFormSection + FormClassName(form);
    const bool maximized = store.ReadBool(section, QStringLiteral("Maximized"), false);
    if (form.isWindow()) {
        // Its normal place by its frame, centred when none is kept, maximized over it when it was.
        form.setWindowState(form.windowState() & ~Qt::WindowMaximized);
        if (!RestoreWindowPlacement(store, section, form)) {
            PlaceWindowCentred(form, form.size());
            if (maximized)
                form.setWindowState(form.windowState() | Qt::WindowMaximized);
        }
    } else if (!maximized) {
        // A child form that was not maximized just takes the stored width and height, defaulting
        // to its own.
        form.resize(store.ReadInteger(section, QStringLiteral("Width"), form.width()),
                    store.ReadInteger(section, QStringLiteral("Height"), form.height()));
    }
    const QString dockName = store.ReadString(section, QStringLiteral("Dock4"), QString());
    auto* dock = qobject_cast<QDockWidget*>(&form);
    if (dock != nullptr && !dockName.isEmpty()) {
        // The site is looked up by name anywhere below the owner; a matching object that is not a
        // site raises an error, while no match leaves the form where it is.
        QObject* found = owner.findChild<QObject*>(dockName);
        if (found != nullptr) {
            auto* site = qobject_cast<TrpDockSite*>(found);
            if (site == nullptr)
                throw platform::Exception("Invalid class typecast");
            site->Dock(dock);
        }
    }
    // A dialog shows itself when it runs: shown before that, it would not be modal.
    if (!form.property("designerWindow").toBool() && qobject_cast<QDialog*>(&form) == nullptr)
        form.setVisible(store.ReadBool(section, QStringLiteral("Visible"), true));
}
