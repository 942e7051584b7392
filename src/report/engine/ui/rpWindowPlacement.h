#pragma once

// A report window's place and size in the report settings store: the values Left, Top (where
// its frame's top-left corner stands), Width, Height (its normal client size) and Maximized of
// one section, as the designer keeps its windows under "Form4." + class name. Every window is
// placed by its frame: the title bar, the window's buttons and moving it by the title stay on
// the screen.

#include <QRect>
#include <QString>

class QWidget;
class TrpIniFile;

void SaveWindowPlacement(TrpIniFile& store, const QString& section, const QWidget& window);
// Places the window as stored, within the available area of the screen it lands on; false,
// with the window as it was, when the section holds no size.
bool RestoreWindowPlacement(TrpIniFile& store, const QString& section, QWidget& window);

// Places a top-level window that is not shown yet with its frame's top-left corner at
// `frameTopLeft` and its client area `size`, both brought within the available area of the
// screen it lands on (the frame as far as it is known: another window's, or none before the
// first is framed), and keeps it there (KeepFrameWithinScreen).
void PlaceWindowFrame(QWidget& window, QPoint frameTopLeft, QSize size);
// The same, centred on the available area of the primary screen.
void PlaceWindowCentred(QWidget& window, QSize size);

// Moves and, when it must, shrinks a shown window so that it stands whole, frame included, in
// the available area of its screen; whether it had to.
bool KeepWithinScreen(QWidget& window);
// Does KeepWithinScreen when the window is shown and again once the window manager has framed
// it (its frame is known only then), until the window has stood whole a while or its user has
// taken it (moved or resized it, or worked in it: the program never moves a window its user
// placed); idempotent while it watches.
void KeepFrameWithinScreen(QWidget& window);
