#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QRectF>
#include <QSizeF>

#include <cstdint>

class QPainter;

// Metafile pictures: enhanced metafiles (EMF) and placeable Windows metafiles (WMF). A
// metafile is user data from anywhere, so its records are checked here, one by one, before
// any of them reaches the converters (libemf2svg, libwmf), which trust what they read. What
// passes is a cleaned copy: records the converters cannot be trusted with (regions, palettes,
// escapes, comments with embedded pictures or EMF+ records, device-dependent bitmaps) are
// left out or replaced by a harmless object of the same slot, every bitmap is checked
// against its record. The copy becomes SVG, which Qt SVG draws on any painter: the screen,
// paper, a PDF writer, a bitmap.

enum class MetafileFault {
    None,
    NotMetafile,    // neither an enhanced nor a placeable metafile
    BadHeader,      // the header contradicts itself or the file
    Truncated,      // a record reaches past the end of the file
    BadRecord,      // a record's size or contents are impossible
    TooManyRecords, // more than kMaxMetafileRecords
    TooLarge,       // more than kMaxMetafileBytes, or the drawing would be too large
    BadFrame,       // the picture's frame is empty or beyond kMaxMetafileSide
    NotConverted,   // the converter gave up
};

// Bounds for what a metafile may ask for.
inline constexpr qsizetype kMaxMetafileBytes = 64 * 1024 * 1024;
inline constexpr int64_t kMaxMetafileRecords = 1000000;
// The picture's frame, in pixels at 96 per inch.
inline constexpr double kMaxMetafileSide = 100000;
// Pixels of one bitmap inside a metafile.
inline constexpr int64_t kMaxMetafileBitmapPixels = 16 * 1024 * 1024;
// The SVG the converters may write.
inline constexpr qsizetype kMaxMetafileSvgBytes = 256 * 1024 * 1024;

struct MetafileImage {
    QByteArray Svg;                           // empty when refused
    QSizeF Size;                              // the frame in pixels at 96 per inch
    MetafileFault Fault = MetafileFault::None;
    int64_t Record = -1;                      // the record at fault (0 is the header), -1 for none
    bool IsValid() const { return Fault == MetafileFault::None && !Svg.isEmpty(); }
};

// Whether the bytes start like an enhanced metafile or a placeable Windows metafile.
bool IsMetafileBytes(QByteArrayView bytes);

// Checks and converts. Never throws; a refusal says why in Fault.
MetafileImage DecodeMetafile(QByteArrayView bytes);

// The decoded picture of these bytes: decoded once and kept while it is among the last few
// used, so repainting a page does not convert it again.
const MetafileImage& CachedMetafile(QByteArrayView bytes);

// Draws the metafile scaled into `target` (vector drawing: paths and text on the painter's
// device). Answers false, drawing nothing, when the bytes were refused.
bool DrawMetafile(QPainter& painter, const QRectF& target, QByteArrayView bytes);
