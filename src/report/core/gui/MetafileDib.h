#pragma once

// Device-independent bitmaps inside metafile records: the decoder checks one against its
// record, the player turns the part of it a blit needs into a QImage. The header, colour table
// and rows are read from the record only where the check has placed them.

#include "MetafilePicture.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Where a bitmap lies in its record: the header with its colour table, and the rows.
struct DibPlace {
    uint64_t Header = 0;
    uint64_t HeaderSize = 0; // the header, masks and colour table together
    uint64_t Bits = 0;
    uint64_t BitsSize = 0;
    uint32_t Usage = 0;      // DIB_RGB_COLORS, or DIB_PAL_COLORS (16-bit palette indices)
    int64_t Rows = -1;       // the rows the bits hold when fewer than the bitmap's (a band), -1 all
    bool Device = false;     // a device-dependent bitmap of an old WMF: rows from the top, no colour table
};

// What a sound header says.
struct DibHeader {
    int32_t Width = 0;
    int32_t Height = 0;        // rows, always positive
    bool TopDown = false;      // the first row in the bits is the top one
    uint16_t BitCount = 0;
    uint32_t Compression = 0;
    uint32_t Colours = 0;      // entries of the colour table
    uint64_t ColourTable = 0;  // where it starts, from the record's start
    uint64_t RowBytes = 0;
    std::array<uint32_t, 4> Masks{}; // red, green, blue, alpha of 16- and 32-bit rows
};

enum class DibVerdict {
    Sound,         // every row is there: it can be played
    Unplayable,    // sound but in a form not played here (an old header, a stream Qt cannot read): skipped
    Lying,         // its header or rows contradict the record
    TooManyPixels, // more pixels than kMaxMetafileBitmapPixels
    PastBudget,    // more pixels than all bitmaps of the metafile may still have
};

// Checks the bitmap at `place` against its record, and charges its pixels to `budget` (the
// pixels all bitmaps of the metafile may still have). A bitmap past kMaxMetafileBitmapPixels
// or the budget is not drawn, whatever its rows.
DibVerdict CheckDib(const MetafileRecordView& record, const DibPlace& place, int64_t& budget, DibHeader* header = nullptr);

// A bitmap packed in a record from `at` to its end (WMF): the header, the colour table and
// then the rows. Sets `place` and checks it as CheckDib does.
DibVerdict CheckPackedDib(const MetafileRecordView& record, uint64_t at, int64_t& budget, DibPlace& place,
                          DibHeader* header = nullptr);

// A device-dependent bitmap (a 16-bit BITMAP: type, width, height, bytes a row, planes, bits a
// pixel, then the rows from the top) at `at` to the record's end, as old WMFs' BITBLT and
// STRETCHBLT carry it. Sets `place` and `header` as CheckDib does; the colours are the device's
// (see DibColours). `gap` is the bytes between the structure and its rows where the record fixes
// them (CREATEPATTERNBRUSH: the bits' address and its reserved bytes), -1 where the rows take
// the record's end (a blit's bitmap, with or without the address).
DibVerdict CheckDeviceBitmap(const MetafileRecordView& record, uint64_t at, int64_t& budget, DibPlace& place,
                             DibHeader* header = nullptr, int gap = -1);

// The 20 colours of GDI's default logical palette, in its order.
std::span<const QRgb> DefaultPalette();

// Where a bitmap's colours come from beyond its own table: a monochrome pattern's or device
// bitmap's two colours (0 bits the first, 1 bits the second), and the logical palette that the
// indices of a DIB_PAL_COLORS table name (empty: the default palette).
struct DibColours {
    bool Mono = false;
    QRgb Zero = 0;
    QRgb One = 0;
    std::span<const QRgb> Palette;
};

// The part `want` (in rows from the top) of a sound bitmap as an image: RGB32, or premultiplied
// ARGB32 when `alpha` (32-bit rows with their fourth byte as alpha, or a PNG's alpha). Empty
// when `want` misses it or a JPEG or PNG stream does not decode.
QImage DecodeDib(const MetafileRecordView& record, const DibPlace& place, const DibHeader& header, QRect want,
                 bool alpha = false, DibColours colours = {});
