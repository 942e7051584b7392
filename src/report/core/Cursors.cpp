/*
 * Maps the reports' cursor codes to their names and to the Qt cursor shapes that stand for them,
 * through one constant table that both lookups scan from its start. Each lookup returns the first
 * matching row, so the order of the rows decides which code a shared Qt shape maps back to.
 */
#include "Cursors.h"

#include <Qt>

namespace {

// Several codes share a shape, so CursorCodeOf gives the earliest row: Qt::ArrowCursor goes back
// to crDefault (0) rather than crArrow, Qt::DragCopyCursor to crDrag, and Qt::BusyCursor to
// crSQLWait.
constexpr CursorInfo kCursors[] = {
    {"crDefault", crDefault, Qt::ArrowCursor},
    {"crNone", crNone, Qt::BlankCursor},
    {"crArrow", crArrow, Qt::ArrowCursor},
    {"crCross", crCross, Qt::CrossCursor},
    {"crIBeam", crIBeam, Qt::IBeamCursor},
    {"crSize", crSize, Qt::SizeAllCursor},
    {"crSizeNESW", crSizeNESW, Qt::SizeBDiagCursor},
    {"crSizeNS", crSizeNS, Qt::SizeVerCursor},
    {"crSizeNWSE", crSizeNWSE, Qt::SizeFDiagCursor},
    {"crSizeWE", crSizeWE, Qt::SizeHorCursor},
    {"crUpArrow", crUpArrow, Qt::UpArrowCursor},
    {"crHourGlass", crHourGlass, Qt::WaitCursor},
    {"crDrag", crDrag, Qt::DragCopyCursor},
    {"crNoDrop", crNoDrop, Qt::ForbiddenCursor},
    {"crHSplit", crHSplit, Qt::SplitHCursor},
    {"crVSplit", crVSplit, Qt::SplitVCursor},
    {"crMultiDrag", crMultiDrag, Qt::DragCopyCursor},
    {"crSQLWait", crSQLWait, Qt::BusyCursor},
    {"crNo", crNo, Qt::ForbiddenCursor},
    {"crAppStart", crAppStart, Qt::BusyCursor},
    {"crHelp", crHelp, Qt::WhatsThisCursor},
    {"crHandPoint", crHandPoint, Qt::PointingHandCursor},
    {"crSizeAll", crSizeAll, Qt::SizeAllCursor},
    {"crHand", crHand, Qt::OpenHandCursor},
    {"crZoom", crZoom, Qt::CrossCursor},
    {"crFormat", crFormat, Qt::PointingHandCursor},
};

} // namespace

std::span<const CursorInfo> CursorNames()
{
    return kCursors;
}

int QtCursorShapeOf(int code)
{
    for (const CursorInfo& cursor : kCursors) {
        if (cursor.Code == code)
            return cursor.QtShape;
    }
    return Qt::ArrowCursor;
}

int CursorCodeOf(int qtShape)
{
    for (const CursorInfo& cursor : kCursors) {
        if (cursor.QtShape == qtShape)
            return cursor.Code;
    }
    // The same value as crDefault, so an unmatched shape reads like the arrow.
    return 0;
}
