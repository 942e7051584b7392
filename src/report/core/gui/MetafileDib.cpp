#include "MetafileDib.h"

#include "ImageReaderMessages.h"
#include "MetafileLimits.h"
#include "MetafileRecords.h"
#include "PngReader.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kMaxColourEntries = 256;
constexpr uint64_t kDeviceBitmapHeader = 10;

constexpr std::array<QRgb, 20> kDefaultPalette = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),   qRgb(0, 0, 128),
    qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192), qRgb(192, 220, 192), qRgb(166, 202, 240),
    qRgb(255, 251, 240), qRgb(160, 160, 164), qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),
    qRgb(255, 255, 0),   qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255),
};

bool IsStream(uint32_t compression)
{
    return compression == gdi::BI_JPEG || compression == gdi::BI_PNG;
}

// A JPEG or PNG stream's reader, quiet: a PNG stream is read by libpng under our own handlers
// (PngReader.h), a JPEG one by Qt's reader told the format, so that bytes of another kind are not
// taken for one (see ImageReaderMessages.h).
struct StreamReader {
    ImageReaderMessages Messages;
    QByteArray Bytes;
    QBuffer Buffer;
    QImageReader Reader;
    bool Png;

    StreamReader(const MetafileRecordView& record, const DibPlace& place, uint32_t compression)
        : Bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(record.Span(place.Bits, place.BitsSize).data()),
                                        qsizetype(place.BitsSize))),
          Buffer(&Bytes), Png(compression == gdi::BI_PNG)
    {
        Buffer.open(QIODevice::ReadOnly);
        Reader.setDevice(&Buffer);
        Reader.setFormat("jpeg");
        Reader.setDecideFormatFromContent(false);
        Reader.setAutoTransform(false);
    }
    QSize Size() { return Png ? PngSize(Bytes) : Reader.size(); }
    // The whole picture; null when it could not be read, or its reader spoke.
    QImage Read()
    {
        const QImage image = Png ? ReadPng(Bytes) : Reader.read();
        return Messages.Heard() ? QImage() : image;
    }
};

// The colour a device-dependent bitmap's index stands for: 16 colours as a 16-colour device
// shows them, 256 as a palette device does (the default palette's 20 at its two ends, the
// selected palette's colours between them).
QRgb DeviceColour(uint32_t index, uint16_t bits, std::span<const QRgb> palette)
{
    if (bits == 4)
        return kDefaultPalette[index < 8 ? index : index + 4];
    if (index < 10)
        return kDefaultPalette[index];
    if (index >= 246)
        return kDefaultPalette[index - 236];
    return index - 10 < palette.size() ? palette[index - 10] : qRgb(0, 0, 0);
}

bool KnownBitCount(uint16_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The masks of 16- and 32-bit rows: given after the header (or inside a larger one) with
// BI_BITFIELDS, else 5-5-5 and 8-8-8.
std::array<uint32_t, 4> Masks(const MetafileRecordView& record, uint64_t header, uint32_t headerBytes,
                              uint16_t bits, uint32_t compression)
{
    if (compression == gdi::BI_BITFIELDS) {
        std::array<uint32_t, 4> masks{record.U32(header + 40), record.U32(header + 44), record.U32(header + 48), 0};
        if (headerBytes >= 56)
            masks[3] = record.U32(header + 52);
        return masks;
    }
    if (bits == 16)
        return {0x7C00, 0x03E0, 0x001F, 0};
    return {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
}

// One channel of a pixel through its mask, scaled to 0..255.
int Channel(uint32_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    return int(((value & mask) >> shift) * 255u / max);
}

// The colour indices of run-length rows (RLE8, or RLE4 with two pixels a byte), bottom row
// first, one byte a pixel; pixels the runs skip or leave out keep index 0. Every run stops at
// the end of its row and the expansion at the last row or the end of the data.
std::vector<uint8_t> ExpandRuns(std::span<const uint8_t> data, int width, int height, bool four)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height), 0);
    int64_t x = 0;
    int64_t y = 0;
    const auto put = [&](int index) {
        if (x >= 0 && x < width && y < height)
            pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(index);
        ++x;
    };
    const auto nibble = [four](uint8_t byte, int i) { return four ? ((i % 2 == 0) ? byte >> 4 : byte & 0x0F) : byte; };
    size_t at = 0;
    while (at + 1 < data.size() && y < height) {
        const uint8_t count = data[at];
        const uint8_t value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i)
                put(nibble(value, i));
        } else if (value == 0) { // end of the row
            x = 0;
            ++y;
        } else if (value == 1) { // end of the bitmap
            break;
        } else if (value == 2) { // a move right and up
            if (at + 1 >= data.size())
                break;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else { // `value` pixels as they are, their bytes padded to a word
            const size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
            for (int i = 0; i < value && at + size_t(four ? i / 2 : i) < data.size(); ++i)
                put(nibble(data[at + size_t(four ? i / 2 : i)], i));
            at += (bytes + 1) / 2 * 2;
        }
    }
    return pixels;
}

} // namespace

DibVerdict CheckDib(const MetafileRecordView& record, const DibPlace& place, int64_t& budget, DibHeader* out)
{
    if (!record.Has(place.Header, place.HeaderSize) || !record.Has(place.Bits, place.BitsSize) || place.HeaderSize < 4)
        return DibVerdict::Lying;
    const uint32_t size = record.U32(place.Header);
    if (size > place.HeaderSize)
        return DibVerdict::Lying;
    if (size < kInfoHeaderSize)
        return size == 12 ? DibVerdict::Unplayable : DibVerdict::Lying; // the old core header
    DibHeader h;
    h.Width = record.I32(place.Header + 4);
    const int32_t height = record.I32(place.Header + 8);
    const uint16_t planes = record.U16(place.Header + 12);
    h.BitCount = record.U16(place.Header + 14);
    h.Compression = record.U32(place.Header + 16);
    const uint32_t used = record.U32(place.Header + 32);
    // JPEG and PNG rows carry their own depth: the bit count says nothing (0 as a rule).
    const bool stream = IsStream(h.Compression);
    if (planes != 1 || (!stream && !KnownBitCount(h.BitCount)) || used > kMaxColourEntries)
        return DibVerdict::Lying;
    if (h.Width <= 0 || height == 0 || height == INT32_MIN)
        return DibVerdict::Lying;
    h.Height = std::abs(height);
    h.TopDown = height < 0;
    // A bitmap past the pixel limits is told as such, not as damaged; but only one that holds
    // what its header says (its stream's own size, or all its rows): a header that claims a
    // larger bitmap than its record holds is damaged.
    const int64_t pixels = int64_t{h.Width} * h.Height;
    const auto pastLimits = [&]() -> std::optional<DibVerdict> {
        if (pixels > kMaxMetafileBitmapPixels)
            return DibVerdict::TooManyPixels;
        if (pixels > budget)
            return DibVerdict::PastBudget;
        return std::nullopt;
    };
    if (stream) {
        // Decoded by its reader, only when its header gives the size counted above: a stream
        // that is not one, or of another size, is not drawn, and the picture's other records are.
        StreamReader reader(record, place, h.Compression);
        if (place.Usage != gdi::DIB_RGB_COLORS || reader.Size() != QSize(h.Width, h.Height))
            return DibVerdict::Unplayable;
        if (const std::optional<DibVerdict> past = pastLimits())
            return *past;
        h.TopDown = true;
        h.BitCount = 0;
        h.Colours = 0;
        budget -= pixels;
        if (out != nullptr)
            *out = h;
        return DibVerdict::Sound;
    }
    const bool bitfields = h.Compression == gdi::BI_BITFIELDS && (h.BitCount == 16 || h.BitCount == 32);
    // Run-length rows go bottom-up, in their own bit count; they expand within the pixels
    // counted here, whatever their runs say.
    const bool runs = !h.TopDown && ((h.Compression == gdi::BI_RLE8 && h.BitCount == 8) ||
                                     (h.Compression == gdi::BI_RLE4 && h.BitCount == 4));
    if (h.Compression != gdi::BI_RGB && !bitfields && !runs)
        return DibVerdict::Lying;
    h.Colours = used != 0 ? used : (h.BitCount <= 8 ? (1u << h.BitCount) : 0);
    const uint64_t entry = place.Usage == gdi::DIB_PAL_COLORS ? 2 : 4;
    const uint64_t masks = bitfields && size == kInfoHeaderSize ? 12 : 0;
    if (uint64_t{size} + masks + h.Colours * entry > place.HeaderSize)
        return DibVerdict::Lying;
    h.ColourTable = place.Header + size + masks;
    h.RowBytes = (uint64_t(h.Width) * h.BitCount + 31) / 32 * 4;
    const int64_t rows = place.Rows < 0 ? h.Height : std::min<int64_t>(place.Rows, h.Height);
    if (!runs && uint64_t(rows) > place.BitsSize / h.RowBytes)
        return DibVerdict::Lying;
    if (const std::optional<DibVerdict> past = pastLimits())
        return *past;
    h.Masks = Masks(record, place.Header, size, h.BitCount, h.Compression);
    budget -= pixels;
    if (out != nullptr)
        *out = h;
    return DibVerdict::Sound;
}

DibVerdict CheckPackedDib(const MetafileRecordView& record, uint64_t at, int64_t& budget, DibPlace& place,
                          DibHeader* out)
{
    if (!record.Has(at, kInfoHeaderSize))
        return DibVerdict::Lying;
    const uint64_t length = record.Size() - at;
    const uint32_t size = record.U32(at);
    if (size < kInfoHeaderSize || size > length)
        return size == 12 ? DibVerdict::Unplayable : DibVerdict::Lying;
    const uint16_t bits = record.U16(at + 14);
    const uint32_t compression = record.U32(at + 16);
    const uint32_t used = record.U32(at + 32);
    if (used > kMaxColourEntries)
        return DibVerdict::Lying;
    const uint64_t entry = place.Usage == gdi::DIB_PAL_COLORS ? 2 : 4;
    const uint64_t colours = used != 0 ? used : (bits <= 8 ? (uint64_t{1} << (bits & 15)) : 0);
    const uint64_t masks = compression == gdi::BI_BITFIELDS && size == kInfoHeaderSize ? 12 : 0;
    const uint64_t header = size + masks + colours * entry;
    if (header > length)
        return DibVerdict::Lying;
    place.Header = at;
    place.HeaderSize = header;
    place.Bits = at + header;
    place.BitsSize = length - header;
    return CheckDib(record, place, budget, out);
}

DibVerdict CheckDeviceBitmap(const MetafileRecordView& record, uint64_t at, int64_t& budget, DibPlace& place,
                             DibHeader* out, int gap)
{
    if (!record.Has(at, kDeviceBitmapHeader))
        return DibVerdict::Lying;
    DibHeader h;
    h.Width = record.I16(at + 2);
    h.Height = record.I16(at + 4);
    const int widthBytes = record.I16(at + 6);
    const uint8_t planes = record.U8(at + 8);
    h.BitCount = record.U8(at + 9);
    if (h.Width <= 0 || h.Height <= 0 || !KnownBitCount(h.BitCount) || widthBytes <= 0)
        return DibVerdict::Lying;
    // Planar bitmaps (a plane a colour bit) are not drawn.
    if (planes != 1)
        return DibVerdict::Unplayable;
    h.TopDown = true;
    h.RowBytes = uint64_t(widthBytes);
    const int64_t pixels = int64_t{h.Width} * h.Height;
    const uint64_t rows = h.RowBytes * uint64_t(h.Height);
    if (h.RowBytes < (uint64_t(h.Width) * h.BitCount + 7) / 8)
        return DibVerdict::Lying;
    // The rows follow the 10 bytes of the structure, or its 14 where the writer kept the
    // 4 bytes of the bits' address. A bitmap that holds them all and is past the pixel limits
    // is told as such.
    const uint64_t length = record.Size() - at;
    uint64_t header = kDeviceBitmapHeader + uint64_t(std::max(gap, 0));
    if (length < header + rows)
        return DibVerdict::Lying;
    if (pixels > kMaxMetafileBitmapPixels)
        return DibVerdict::TooManyPixels;
    if (pixels > budget)
        return DibVerdict::PastBudget;
    if (gap < 0 && length >= header + 4 + rows && length - (header + 4 + rows) < 2)
        header += 4;
    h.Masks = Masks(record, at, 0, h.BitCount, gdi::BI_RGB);
    place.Header = at;
    place.HeaderSize = header;
    place.Bits = at + header;
    place.BitsSize = rows;
    place.Device = true;
    budget -= pixels;
    if (out != nullptr)
        *out = h;
    return DibVerdict::Sound;
}

std::span<const QRgb> DefaultPalette()
{
    return kDefaultPalette;
}

QImage DecodeDib(const MetafileRecordView& record, const DibPlace& place, const DibHeader& h, QRect want,
                 bool alpha, DibColours colours)
{
    const int64_t rowsHeld = place.Rows < 0 ? h.Height : std::min<int64_t>(place.Rows, h.Height);
    want = want.intersected(QRect(0, 0, h.Width, h.Height));
    if (want.isEmpty())
        return QImage();
    if (IsStream(h.Compression)) {
        StreamReader stream(record, place, h.Compression);
        if (stream.Size() != QSize(h.Width, h.Height))
            return QImage();
        const QImage whole = stream.Read();
        if (whole.size() != QSize(h.Width, h.Height))
            return QImage();
        return whole.copy(want).convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    QImage image(want.size(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(alpha ? Qt::transparent : Qt::white);

    // The colour table: RGBQUADs, or indices into the selected logical palette (an index past
    // its end takes its first colour); a device bitmap's colours are the device's.
    const std::span<const QRgb> palette = colours.Palette.empty() ? DefaultPalette() : colours.Palette;
    std::array<QRgb, kMaxColourEntries> table{};
    if (place.Device) {
        for (uint32_t i = 0; h.BitCount <= 8 && i < (1u << h.BitCount); ++i)
            table[i] = h.BitCount == 1 ? (i == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                                       : DeviceColour(i, h.BitCount, colours.Palette);
    }
    for (uint32_t i = 0; !place.Device && i < h.Colours && i < kMaxColourEntries; ++i) {
        if (place.Usage == gdi::DIB_PAL_COLORS) {
            const uint16_t index = record.U16(h.ColourTable + 2 * i);
            table[i] = index < palette.size() ? palette[index] : palette[0];
        } else {
            const uint32_t quad = record.U32(h.ColourTable + 4 * i);
            table[i] = qRgb(int((quad >> 16) & 0xFF), int((quad >> 8) & 0xFF), int(quad & 0xFF));
        }
    }
    if (h.BitCount == 1 && colours.Mono) {
        table[0] = colours.Zero;
        table[1] = colours.One;
    }
    if (h.Compression == gdi::BI_RLE8 || h.Compression == gdi::BI_RLE4) {
        const std::vector<uint8_t> indices =
            ExpandRuns(record.Span(place.Bits, place.BitsSize), h.Width, h.Height, h.Compression == gdi::BI_RLE4);
        for (int y = want.top(); y <= want.bottom(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y - want.top()));
            const size_t row = size_t(h.Height - 1 - y) * size_t(h.Width);
            for (int x = want.left(); x <= want.right(); ++x)
                line[x - want.left()] = table[indices[row + size_t(x)]] | (alpha ? 0xFF000000u : 0u);
        }
        return image;
    }
    for (int y = want.top(); y <= want.bottom(); ++y) {
        // Row y from the top: the bits hold rows from the bottom unless the bitmap is top-down,
        // and a band holds only its first rowsHeld of them.
        const int64_t stored = h.TopDown ? y : int64_t(h.Height) - 1 - y;
        if (stored >= rowsHeld)
            continue;
        const std::span<const uint8_t> row = record.Span(place.Bits + uint64_t(stored) * h.RowBytes, h.RowBytes);
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y - want.top()));
        for (int x = want.left(); x <= want.right(); ++x) {
            QRgb colour = 0;
            switch (h.BitCount) {
            case 1:
                colour = table[(row[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                colour = table[(row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0x0F];
                break;
            case 8:
                colour = table[row[x]];
                break;
            case 16: {
                const uint32_t v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
                colour = qRgb(Channel(v, h.Masks[0]), Channel(v, h.Masks[1]), Channel(v, h.Masks[2]));
                break;
            }
            case 24:
                colour = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            default: {
                const uint32_t v = uint32_t(row[4 * x]) | uint32_t(row[4 * x + 1]) << 8 |
                                   uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 3]) << 24;
                const int r = Channel(v, h.Masks[0]);
                const int g = Channel(v, h.Masks[1]);
                const int b = Channel(v, h.Masks[2]);
                if (alpha) {
                    // Premultiplied as the format promises: no channel above its alpha.
                    const int a = int(v >> 24);
                    colour = qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
                } else {
                    colour = qRgb(r, g, b);
                }
                break;
            }
            }
            line[x - want.left()] = alpha && h.BitCount != 32 ? colour | 0xFF000000u : colour;
        }
    }
    return image;
}
