/*
 * Decodes uncompressed BMP pictures row by row, shrinking them as they are read so that only the
 * kept size is held in memory. ReadLayout parses the file header, the info header, any colour
 * masks and the palette into a Layout, and leaves the cursor just after them. ReadBmpHeader stops
 * at that point. ReadBmpAt then checks the pixel bounds, skips to the row data, turns each padded
 * row into QRgb with ConvertRow and passes it to AveragedRows under its image row number. A
 * failure at any step gives a partial header or a null image.
 */
#include "BmpReader.h"

#include "PictureBounds.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;  // BITMAPCOREHEADER: 16-bit sizes, 3-byte palette entries
constexpr uint32_t kInfoHeaderBytes = 40;  // BITMAPINFOHEADER
constexpr uint32_t kMaskedHeaderBytes = 52; // with the colour masks in it (Adobe's)
constexpr uint32_t kV4HeaderBytes = 108;
constexpr uint32_t kV5HeaderBytes = 124;
constexpr uint32_t kRgb = 0;             // BI_RGB
constexpr uint32_t kBitFields = 3;       // BI_BITFIELDS
constexpr uint32_t kAlphaBitFields = 6;  // BI_ALPHABITFIELDS

uint16_t U16(const uchar* at)
{
    return qFromLittleEndian<uint16_t>(at);
}
uint32_t U32(const uchar* at)
{
    return qFromLittleEndian<uint32_t>(at);
}

// One colour component out of a pixel by its mask, scaled to 8 bits.
struct Channel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Most = 0; // the mask shifted down: the component's largest value

    explicit Channel(uint32_t mask = 0) : Mask(mask)
    {
        if (mask == 0)
            return;
        // The mask is non-zero here, so this loop ends, and Shift is the index of the lowest set
        // bit. For example, 0x03E0 gives Shift 5 and Most 31.
        while (((mask >> Shift) & 1u) == 0)
            ++Shift;
        Most = mask >> Shift;
    }
    int Of(uint32_t pixel) const
    {
        if (Most == 0)
            return 0;
        // Scales the value to 0..255 with rounding. In 64 bits because Most can reach 0xFFFFFFFF.
        // With Most 31, a value of 16 gives (16*255+15)/31 = 132.
        return int((uint64_t((pixel & Mask) >> Shift) * 255 + Most / 2) / Most);
    }
};

struct Layout {
    BmpHeader Header;
    bool TopDown = false;
    int Bits = 0;
    qint64 DataAt = 0;           // of the first row, from the file's start
    qint64 RowBytes = 0;
    std::vector<QRgb> Palette;   // for 1, 4 and 8 bits
    Channel Red, Green, Blue, Alpha;
};

// Reads the headers, masks and palette, leaving the cursor after them; false where these are
// no headers the rows of which are read here (Header.Size still set where the size is known).
bool ReadLayout(PictureInputCursor& cursor, Layout& layout)
{
    // Sized for the file header plus the largest accepted header, so the second read always fits.
    std::array<uchar, kFileHeaderBytes + kV5HeaderBytes> head{};
    // Reads the file header plus the 4-byte size field of the info header, which decides how many
    // more bytes to read.
    if (cursor.Read(reinterpret_cast<char*>(head.data()), kFileHeaderBytes + 4) != kFileHeaderBytes + 4)
        return false;
    if (head[0] != 'B' || head[1] != 'M')
        return false;
    const uint32_t dataAt = U32(head.data() + 10);
    const uint32_t headerBytes = U32(head.data() + kFileHeaderBytes);
    if (headerBytes != kCoreHeaderBytes && headerBytes != kInfoHeaderBytes && headerBytes != kMaskedHeaderBytes
        && headerBytes != kMaskedHeaderBytes + 4 && headerBytes != kV4HeaderBytes && headerBytes != kV5HeaderBytes)
        return false;
    const qint64 rest = qint64{headerBytes} - 4;
    if (cursor.Read(reinterpret_cast<char*>(head.data()) + kFileHeaderBytes + 4, rest) != rest)
        return false;
    const uchar* info = head.data() + kFileHeaderBytes;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t compression = kRgb;
    uint32_t coloursUsed = 0;
    // The core header's width and height are unsigned 16-bit values. The other headers store them
    // as signed 32-bit values.
    if (headerBytes == kCoreHeaderBytes) {
        width = U16(info + 4);
        height = U16(info + 6);
        layout.Bits = U16(info + 10);
    } else {
        width = int32_t(U32(info + 4));
        height = int32_t(U32(info + 8));
        layout.Bits = U16(info + 14);
        compression = U32(info + 16);
        coloursUsed = U32(info + 32);
    }
    // A negative height marks rows stored top-down. The value is held in int64, so negating
    // INT32_MIN gives 2147483648, which the next check rejects.
    if (height < 0) {
        layout.TopDown = true;
        height = -height;
    }
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    // Size is set before the depth and compression checks, so ReadBmpHeader still reports the size
    // of pictures whose rows are left to Qt.
    layout.Header.Size = QSize(int(width), int(height));
    const int bits = layout.Bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    // The masks: in the header from Adobe's on, after a plain one for bit fields.
    uint32_t masks[4] = {0, 0, 0, 0};
    if (compression == kBitFields || compression == kAlphaBitFields) {
        if (bits != 16 && bits != 32)
            return false;
        if (headerBytes >= kMaskedHeaderBytes) {
            for (int i = 0; i < 3; ++i)
                masks[i] = U32(info + 40 + 4 * i);
            if (headerBytes >= kMaskedHeaderBytes + 4)
                masks[3] = U32(info + 52);
        } else {
            // After a plain 40-byte header, bit fields bring 12 bytes of masks, or 16 when alpha
            // has a mask too.
            const int count = compression == kAlphaBitFields ? 4 : 3;
            uchar extra[16] = {};
            if (cursor.Read(reinterpret_cast<char*>(extra), 4 * count) != 4 * count)
                return false;
            for (int i = 0; i < count; ++i)
                masks[i] = U32(extra + 4 * i);
        }
    } else if (compression == kRgb) {
        // BI_RGB carries no masks: 16 bits means 5-5-5, and 32 bits ignores the top byte. With no
        // alpha mask, Alpha stays false.
        if (bits == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bits >= 24) {
            masks[0] = 0x00FF0000;
            masks[1] = 0x0000FF00;
            masks[2] = 0x000000FF;
        }
    } else {
        return false; // run-length and the rest: Qt's reader, whole
    }
    layout.Red = Channel(masks[0]);
    layout.Green = Channel(masks[1]);
    layout.Blue = Channel(masks[2]);
    layout.Alpha = Channel(masks[3]);
    layout.Header.Alpha = masks[3] != 0;
    if (bits <= 8) {
        // Core palette entries are 3 bytes (blue, green, red). The others add a fourth byte.
        const int entryBytes = headerBytes == kCoreHeaderBytes ? 3 : 4;
        const uint32_t most = 1u << bits;
        // The palette always holds 1<<bits entries, so every index ConvertRow can form is in
        // range, and entries the file leaves out stay black. With 4 bits and coloursUsed 0, all 16
        // entries are read.
        const uint32_t count = coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
        layout.Palette.assign(most, qRgb(0, 0, 0));
        for (uint32_t i = 0; i < count; ++i) {
            uchar entry[4] = {};
            if (cursor.Read(reinterpret_cast<char*>(entry), entryBytes) != entryBytes)
                return false;
            layout.Palette[i] = qRgb(entry[2], entry[1], entry[0]);
        }
    }
    layout.DataAt = dataAt;
    // The rows start where the file header says, never among what was read already.
    if (layout.DataAt < cursor.Position())
        return false;
    // Rows are padded to 4 bytes. For example, width 5 at 24 bits gives (120+31)/32*4 = 16 bytes.
    layout.RowBytes = (qint64{layout.Header.Size.width()} * bits + 31) / 32 * 4;
    // Set only once every check has passed, so a failed read leaves it false.
    layout.Header.RowsHere = true;
    return true;
}

void ConvertRow(const Layout& layout, const uchar* in, QRgb* out, int width)
{
    switch (layout.Bits) {
    case 1:
    case 4:
    case 8: {
        const int bits = layout.Bits;
        const int perByte = 8 / bits;
        const uint32_t mask = (1u << bits) - 1;
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel sits in the high bits. At 4 bits, x=0 shifts by 4 and x=1 by 0.
            const int shift = 8 - bits * (x % perByte + 1);
            out[x] = layout.Palette[(in[x / perByte] >> shift) & mask];
        }
        break;
    }
    case 24:
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = qRgb(in[2], in[1], in[0]);
        break;
    case 16:
    case 32: {
        const int step = layout.Bits / 8;
        const bool alpha = layout.Header.Alpha;
        for (int x = 0; x < width; ++x, in += step) {
            const uint32_t pixel = step == 2 ? U16(in) : U32(in);
            // Pixels without an alpha mask are opaque.
            out[x] = qRgba(layout.Red.Of(pixel), layout.Green.Of(pixel), layout.Blue.Of(pixel),
                           alpha ? layout.Alpha.Of(pixel) : 255);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

BmpHeader ReadBmpHeader(PictureInput& input)
{
    PictureInputCursor cursor(input);
    Layout layout;
    // The result is ignored on purpose. The header keeps whatever ReadLayout had set before it
    // stopped.
    ReadLayout(cursor, layout);
    return layout.Header;
}

QImage ReadBmpAt(PictureInput& input, QSize wanted)
{
    PictureInputCursor cursor(input);
    Layout layout;
    if (!ReadLayout(cursor, layout))
        return QImage();
    const QSize size = layout.Header.Size;
    // An invalid wanted size keeps the whole picture, and boundedTo never enlarges it.
    const QSize kept = wanted.isValid() ? wanted.boundedTo(size) : size;
    // Both limits are checked before any row is read. The products are taken in 64 bits so they
    // cannot overflow.
    if (qint64{size.width()} * size.height() > kMaxReadPicturePixels
        || qint64{kept.width()} * kept.height() > kMaxDecodedPicturePixels)
        return QImage();
    // Never negative, since ReadLayout rejected data offsets that lie before the cursor.
    const qint64 gap = layout.DataAt - cursor.Position();
    if (cursor.Skip(gap) != gap)
        return QImage();
    AveragedRows rows(size, kept, layout.Header.Alpha);
    if (!rows.Valid())
        return QImage();
    std::vector<uchar> raw(size_t(layout.RowBytes));
    std::vector<QRgb> pixels(size_t(size.width()));
    for (int i = 0; i < size.height(); ++i) {
        if (cursor.Read(reinterpret_cast<char*>(raw.data()), layout.RowBytes) != layout.RowBytes)
            return QImage(); // cut short
        ConvertRow(layout, raw.data(), pixels.data(), size.width());
        // Bottom-up files store the last image row first, so file row i becomes image row
        // height-1-i.
        rows.AddRow(layout.TopDown ? i : size.height() - 1 - i, pixels.data());
    }
    // A failed input gives a null image even when every row read returned its full byte count.
    if (cursor.Failed())
        return QImage();
    return rows.Take();
}
