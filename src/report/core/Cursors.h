#pragma once

#include <cstdint>
#include <span>

// Mouse cursors as report scripts and report files number them: a view's Cursor property, the
// cursors the preview and the designer show. 0 is the default cursor, the negative codes are
// the standard cursors and 150 to 152 the report windows' own. These are the reports' codes,
// not Qt's cursor shapes: QtCursorShapeOf gives the shape that stands for each.
inline constexpr int crDefault = 0;
inline constexpr int crNone = -1;
inline constexpr int crArrow = -2;
inline constexpr int crCross = -3;
inline constexpr int crIBeam = -4;
inline constexpr int crSizeNESW = -6;
inline constexpr int crSizeNS = -7;
inline constexpr int crSizeNWSE = -8;
inline constexpr int crSizeWE = -9;
inline constexpr int crUpArrow = -10;
inline constexpr int crHourGlass = -11;
inline constexpr int crDrag = -12;
inline constexpr int crNoDrop = -13;
inline constexpr int crHSplit = -14;
inline constexpr int crVSplit = -15;
inline constexpr int crMultiDrag = -16;
inline constexpr int crSQLWait = -17;
inline constexpr int crNo = -18;
inline constexpr int crAppStart = -19;
inline constexpr int crHelp = -20;
inline constexpr int crHandPoint = -21;
inline constexpr int crSizeAll = -22;
inline constexpr int crSize = crSizeAll; // the same cursor under its other name
// The report windows' own cursors (a hand over clickable objects, the zoom glass, the format
// brush of the designer).
inline constexpr int crHand = 150;
inline constexpr int crZoom = 151;
inline constexpr int crFormat = 152;

struct CursorInfo {
    const char* Name; // "crHourGlass"
    int Code;
    int QtShape;      // Qt::CursorShape
};

// The named cursors in their registration order (crSize and crSizeAll share -22).
std::span<const CursorInfo> CursorNames();
// The Qt cursor shape of a cursor code; the arrow for codes without one.
int QtCursorShapeOf(int code);
// The code of a Qt cursor shape (the first name that has it); crDefault when none.
int CursorCodeOf(int qtShape);
