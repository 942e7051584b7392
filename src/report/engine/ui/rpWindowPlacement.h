#pragma once

// A report window's place and size in the report settings store: the values Left, Top, Width,
// Height (its normal geometry) and Maximized of one section, as the designer keeps its windows
// under "Form4." + class name.

#include <QString>

class QWidget;
class TrpIniFile;

void SaveWindowPlacement(TrpIniFile& store, const QString& section, const QWidget& window);
// Places the window as stored, within the available area of the screen it lands on; false,
// with the window as it was, when the section holds no size.
bool RestoreWindowPlacement(TrpIniFile& store, const QString& section, QWidget& window);

// Moves and, when it must, shrinks a shown window so that it stands whole, frame included, in
// the available area of its screen.
void KeepWithinScreen(QWidget& window);
