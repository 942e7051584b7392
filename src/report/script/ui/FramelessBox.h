#pragma once

// A top-level box without a frame (Qt::FramelessWindowHint) that takes the focus: the window
// manager maps such a box below the window that holds the focus and gives it the focus only
// afterwards, so the box the keys go to would stand hidden behind another. The about box, the
// progress window and a script's form without a border each watch theirs from here.

class QWidget;

// Raises `box` each time it becomes the active window while it has no frame (a box whose frame
// comes and goes, as a script form's border style does, keeps the watch): the box the keys go
// to is the box the user sees. Once per box; later calls do nothing.
void RaiseFramelessBoxWhenActive(QWidget& box);
