#pragma once

#include "MetafileWork.h"
#include "SyntheticFace.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QPainter;
struct MetafilePicture;

// Metafile pictures: enhanced metafiles (EMF) and placeable Windows metafiles (WMF). A
// metafile is user data from anywhere, so the decoder checks every record before anything is
// drawn: sizes, counts, offsets, the bitmaps against their records, object slots, regions,
// the frame, and the pixels all its bitmaps may ask for. What passes is a list of checked
// records, which the player plays on any painter the way GDI plays them: the screen, paper,
// a PDF writer, a bitmap. EMF+ records in comments are skipped, as GDI itself skips them when
// it plays an EMF, and so are pictures embedded in comments and escapes.

enum class MetafileFault {
    None,
    NotMetafile,    // neither an enhanced nor a placeable metafile
    BadHeader,      // the header contradicts itself or the file
    Truncated,      // a record reaches past the end of the file
    BadRecord,      // a record's size or contents are impossible
    TooManyRecords, // more than kMaxMetafileRecords
    TooLarge,       // more than kMaxMetafileBytes, or the drawing would be too large
    BadFrame,       // the picture's frame is empty or beyond kMaxMetafileSide
    NotConverted,   // the picture could not be played
};

// Bounds for what a metafile may ask for.
inline constexpr qsizetype kMaxMetafileBytes = 64 * 1024 * 1024;
inline constexpr int64_t kMaxMetafileRecords = 1000000;
// The picture's frame, in pixels at 96 per inch.
inline constexpr double kMaxMetafileSide = 100000;
// Pixels of one bitmap inside a metafile, and of all its bitmaps together.
inline constexpr int64_t kMaxMetafileBitmapPixels = 16 * 1024 * 1024;
inline constexpr int64_t kMaxMetafileBitmapBudget = 4 * kMaxMetafileBitmapPixels;
// Rectangles of one region.
inline constexpr int64_t kMaxMetafileRegionRects = 65536;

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

// Checks every record. Never throws; a refusal says why in Fault.
MetafileImage DecodeMetafile(QByteArrayView bytes);

// The decoded picture of these bytes: decoded once and kept, the most recently used first,
// while the bytes of the pictures kept fit the cache's budget (the one just used stays
// whatever its size), so repainting a page does not check it again. The reference holds until
// the next call, which may drop the entry: keep the picture's shared pointer to hold it longer.
const MetafileImage& CachedMetafile(QByteArrayView bytes);

// Plays the metafile scaled into `target`, within it (vector drawing: paths, text and
// bitmaps on the painter's device), as far as the picture's work budget goes: `played`, when
// given, tells whether it was drawn whole (see MetafileWork.h). Answers false, drawing
// nothing, when the bytes were refused.
bool DrawMetafile(QPainter& painter, const QRectF& target, QByteArrayView bytes, MetafilePlayed* played = nullptr);

// How a metafile's font (face name, weight 100 to 900, italic) becomes a Qt font, and what is
// made up for a style its family has no face for (into `synthesis`, when given). The report
// model sets it once at start-up to its font resolver, so a metafile's text is drawn in the
// faces the report's own text uses, made up as they are; until then the face name is taken as
// it is.
using MetafileFontHook = QFont (*)(const QString& face, int weight, bool italic, TrpSynthesis* synthesis);
void SetMetafileFontHook(MetafileFontHook hook);
