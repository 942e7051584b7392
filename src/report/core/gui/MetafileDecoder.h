#pragma once

// Metafile pictures: enhanced metafiles (EMF) and placeable Windows metafiles (WMF). A
// metafile is user data from anywhere, so the decoder checks every record before anything is
// drawn: sizes, counts, offsets, the bitmaps against their records, object slots, regions,
// the frame, and the pixels all its bitmaps may ask for. What passes is a list of checked
// records, which the player (MetafilePlayer.h) plays on any painter the way GDI plays them.
// EMF+ records in comments are skipped, as GDI itself skips them when it plays an EMF, and so
// are pictures embedded in comments and escapes. DrawMetafile.h joins the two.

#include "MetafileLimits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <optional>

struct MetafilePicture;

enum class MetafileFault {
    None,
    NotMetafile,    // neither an enhanced nor a placeable metafile
    BadHeader,      // the header contradicts itself or the file
    Truncated,      // a record reaches past the end of the file
    BadRecord,      // a record's size or contents are impossible
    TooManyRecords, // more than kMaxMetafileRecords
    TooLarge,       // more than kMaxMetafileBytes
    BadFrame,       // the picture's frame is empty or beyond kMaxMetafileSide
    NotConverted,   // the picture could not be played
    // Sound records past a limit of what is drawn (the record at fault is named):
    BitmapTooLarge,  // a bitmap of more than kMaxMetafileBitmapPixels pixels
    BitmapsTooLarge, // bitmaps of more than kMaxMetafileBitmapBudget pixels together
    RegionTooLarge,  // a region of more than kMaxMetafileRegionRects rectangles
};

struct MetafileImage {
    std::shared_ptr<const MetafilePicture> Picture; // the checked records; null when refused
    QSizeF Size;                                    // the frame in pixels at 96 per inch
    MetafileFault Fault = MetafileFault::None;
    int64_t Record = -1; // the record at fault (0 is the header), -1 for none
    bool IsValid() const { return Fault == MetafileFault::None && Picture != nullptr; }
    // What the decoded picture holds in memory (its bytes and its record list).
    qsizetype Bytes() const;
};

// Whether the bytes start like an enhanced metafile or a placeable Windows metafile.
bool IsMetafileBytes(QByteArrayView bytes);

// The picture's size in pixels at 96 per inch as its header gives it (an EMF's frame in
// hundredths of a millimetre, a WMF's box at its units per inch); none when the bytes are
// not a metafile or the size is empty or past kMaxMetafileSide.
std::optional<QSizeF> MetafileFrameSize(QByteArrayView bytes);

// Checks every record. Never throws; a refusal says why in Fault. The picture keeps a copy of
// the bytes; given as a QByteArray that owns them, it shares them instead.
MetafileImage DecodeMetafile(QByteArrayView bytes);
MetafileImage DecodeMetafile(const QByteArray& bytes);

// Whether the array only refers to bytes it does not own (QByteArray::fromRawData): what keeps
// them must copy them.
bool IsRawData(const QByteArray& bytes);
