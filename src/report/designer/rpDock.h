#pragma once

// The designer's docking furniture: dock sites (the edges of a main window into which the
// designer's tool windows dock), the small panel used inside tool bars, and the procedures that
// write and read the placement of tool bars, dock sites and windows to and from a settings
// store.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QDockWidget;
class QMainWindow;
class QToolBar;
class TrpIniFile;

// One edge of a main window where tool windows dock. Several sites may share an edge (two
// columns on the left): a site knows its own docked windows. Collapsing hides them and keeps
// their size in SavedSize; restoring shows them at that size again. A site is closed whenever it
// shows none of its windows, however they were hidden (its grip, the View menu, a placement
// restored after a restart), so the closed state needs nothing stored beyond the windows'
// visibility, a size of 0 and SavedSize.
class TDockSplitter;

class TrpDockSite : public QObject {
    Q_OBJECT
public:
    // `host` is the main window whose dock area `area` the site stands for; `owner` holds the
    // site (the designer window), which is where placements look sites up by name.
    TrpDockSite(QObject* owner, const QString& name, QMainWindow* host, Qt::DockWidgetArea area);

    QMainWindow* Host() const { return host_; }
    Qt::DockWidgetArea Area() const { return area_; }
    // Left and right sites are sized by their width, top and bottom ones by their height.
    bool IsVertical() const { return area_ == Qt::LeftDockWidgetArea || area_ == Qt::RightDockWidgetArea; }
    int SavedSize() const { return savedSize_; }
    // A size of 0 or less is none to come back at: the site keeps the one it had.
    void SetSavedSize(int size);
    // The window whose tool windows may dock here; none lets any tool window dock.
    QWidget* TopParentWin() const { return topParentWin_; }
    void SetTopParentWin(QWidget* window) { topParentWin_ = window; }

    // Whether a tool window may dock here: with a TopParentWin the tool window's owner must
    // carry its name.
    bool AcceptsDock(const QDockWidget& dock) const;
    // Docks the tool window here (stacked under the windows already docked in this site);
    // false when the site does not accept it.
    bool Dock(QDockWidget* dock);
    // The tool windows docked here now, in docking order.
    std::vector<QDockWidget*> DockedClients() const;
    // The site's size: the width (vertical site) or height of its first visible docked window;
    // 0 when it shows none.
    int Size() const;
    void SetSize(int size);
    // The site holds tool windows and shows none of them.
    bool Collapsed() const;
    // A click on the grip: an open site remembers its size in SavedSize and closes, a closed one
    // shows its windows again at SavedSize.
    void ToggleCollapsed();
    // The grip a person clicks to collapse or restore the site (its object name is the site's
    // followed by "Splitter"); it lies on the site's inner edge while the site holds windows.
    TDockSplitter* Splitter() const { return splitter_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceSplitter();

    QMainWindow* host_;
    QPointer<TDockSplitter> splitter_;
    Qt::DockWidgetArea area_;
    QPointer<QWidget> topParentWin_;
    std::vector<QPointer<QDockWidget>> clients_;
    int savedSize_ = 100;
};

// The collapse grip of a dock site: a strip 6 pixels thick and 30 long in the middle of the
// site's inner edge, with seven grip dots; the hand cursor shows it can be clicked, and a click
// collapses or restores the site. Resizing stays with the window's own splitter beside it.
class TDockSplitter : public QWidget {
    Q_OBJECT
public:
    TDockSplitter(TrpDockSite& site, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TrpDockSite& site_;
};

// A small opaque panel inside a tool bar: it lies along the bar (on top in a vertical bar).
class TrpTBPanel : public QWidget {
    Q_OBJECT
public:
    explicit TrpTBPanel(QWidget* parent = nullptr);
    // Lies on top in a vertical tool bar, else to the left.
    void FollowOrientation(Qt::Orientation barOrientation);
};

// The site a tool window is docked in, none when it floats or is not docked.
TrpDockSite* HostDockSite(const QDockWidget& dock, const QObject& owner);
// The class name a placement section names a window by: the "formClass" property when set
// (tool windows in dock widgets carry their content's class), else its meta-object class name.
QString FormClassName(const QWidget& form);

// Sections "ToolBar4." + tool bar name. Float, Visible, Left, Top, Width, Height and Dock4 (the
// bar row's name: "DockTop" or "DockBottom").
void SaveToolbarPlacement(TrpIniFile& store, QToolBar& toolBar, QMainWindow& window);
void RestoreToolbarPlacement(TrpIniFile& store, QToolBar& toolBar, QMainWindow& window);
// Sections "Dock4." + site name: Data2005 (the host window's dock layout as hexadecimal text),
// Width, Height and Size (SavedSize).
void SaveDockSitePlacement(TrpIniFile& store, TrpDockSite& site);
void RestoreDockSitePlacement(TrpIniFile& store, TrpDockSite& site);
// Sections "Form4." + class name: Left, Top, Width, Height, Maximized, Visible and Dock4 (the
// site hosting a tool window, empty when it floats). `owner` holds the dock sites.
void SaveFormPlacement(TrpIniFile& store, QWidget& form, const QObject& owner);
void RestoreFormPlacement(TrpIniFile& store, QWidget& form, QObject& owner);
