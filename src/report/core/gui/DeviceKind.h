#pragma once

// What kind of device a painter draws on, told in one place: every road that draws otherwise on
// one kind (pictures kept whole for a device that keeps what it is given, raster operations
// played only where bits can be read back, made-up faces written as text with their fonts)
// asks here.

class QPainter;

enum class TrpDeviceKind {
    Bitmap, // Qt's raster engine: the screen, the windows, the exports' bitmaps; its pixels read back
    Pdf,    // Qt's PDF engine: the PDF-file printer's writer and a printer's queue; keeps what it is given
    Other,  // anything else (a recording device, an SVG generator): draws elsewhere, reads nothing back
};

TrpDeviceKind DeviceKindOf(const QPainter& painter);

// Whether the painter draws on a bitmap of ours, whose pixels it can combine with what it draws.
inline bool DrawsOnABitmap(const QPainter& painter)
{
    return DeviceKindOf(painter) == TrpDeviceKind::Bitmap;
}

// Whether the painter draws into Qt's PDF engine, which writes a glyph run as text in its
// embedded font and an image once for each QImage it meets.
inline bool DrawsIntoAPdf(const QPainter& painter)
{
    return DeviceKindOf(painter) == TrpDeviceKind::Pdf;
}
