#pragma once

#include <QString>

#include <functional>

class QLabel;

// The font warnings (rpFontResolver.h) in a report window's status line: the line as much as
// fits the label (the letters no face draws named in words, with their packages), every warning
// whole in its tool tip.

// The warnings' line fitted to the label's width as it stands (whole where the label has no
// width yet).
QString FittedFontWarningsLine(const QLabel& label);

// Calls `refit` whenever the label's width changes, so that the line fitted to it is fitted
// again (the window's first layout, a resize); the watcher lives as long as the label.
void RefitOnResize(QLabel& label, std::function<void()> refit);
