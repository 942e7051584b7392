#include "MetafileDecoder.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

#include "Metafile_convert.h"

namespace {

// --- Reading little-endian values at byte offsets, never past the end

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Size() const { return size_; }
    const uint8_t* Data() const { return data_; }
    bool Has(size_t at, size_t count) const { return at <= size_ && count <= size_ - at; }
    uint32_t U32(size_t at) const
    {
        if (!Has(at, 4))
            return 0;
        return uint32_t{data_[at]} | uint32_t{data_[at + 1]} << 8 | uint32_t{data_[at + 2]} << 16 |
               uint32_t{data_[at + 3]} << 24;
    }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    uint16_t U16(size_t at) const
    {
        if (!Has(at, 2))
            return 0;
        return static_cast<uint16_t>(data_[at] | data_[at + 1] << 8);
    }
    int16_t I16(size_t at) const { return static_cast<int16_t>(U16(at)); }

private:
    const uint8_t* data_;
    size_t size_;
};

void PutU32(QByteArray& out, qsizetype at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i));
}

void PutU16(QByteArray& out, qsizetype at, uint16_t value)
{
    out[at] = static_cast<char>(value);
    out[at + 1] = static_cast<char>(value >> 8);
}

void AppendU32(QByteArray& out, uint32_t value)
{
    const qsizetype at = out.size();
    out.resize(at + 4);
    PutU32(out, at, value);
}

void AppendU16(QByteArray& out, uint16_t value)
{
    const qsizetype at = out.size();
    out.resize(at + 2);
    PutU16(out, at, value);
}

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

bool IsEmf(const Bytes& b)
{
    return b.Size() >= 88 && b.U32(0) == 1 && std::memcmp(b.Data() + 40, " EMF", 4) == 0;
}

bool IsWmf(const Bytes& b)
{
    return b.Size() >= 22 && b.U32(0) == kPlaceableKey;
}

MetafileImage Refused(MetafileFault fault, int64_t record = -1)
{
    MetafileImage image;
    image.Fault = fault;
    image.Record = record;
    return image;
}

// A device-independent bitmap as the converters read it: a header of at least 40 bytes, the
// colour masks and table, and the pixel rows, each of which must be there. Only uncompressed
// rows (and 16- or 32-bit rows with colour masks): compressed rows would expand beyond what
// the file holds.
bool DibIsSound(const Bytes& b, uint64_t header, uint64_t headerSize, uint64_t bits, uint64_t bitsSize,
                int64_t& pixelBudget)
{
    if (!b.Has(header, headerSize) || !b.Has(bits, bitsSize) || headerSize < 40)
        return false;
    const uint32_t biSize = b.U32(header);
    const int32_t width = b.I32(header + 4);
    const int32_t height = b.I32(header + 8);
    const uint16_t planes = b.U16(header + 12);
    const uint16_t bpp = b.U16(header + 14);
    const uint32_t compression = b.U32(header + 16);
    const uint32_t used = b.U32(header + 32);
    if (biSize < 40 || biSize > headerSize || planes != 1)
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    if (!(compression == 0 || (compression == 3 && (bpp == 16 || bpp == 32))))
        return false;
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return false;
    const int64_t rows = std::abs(int64_t{height});
    const int64_t pixels = int64_t{width} * rows;
    if (pixels > kMaxMetafileBitmapPixels || pixels > pixelBudget)
        return false;
    pixelBudget -= pixels;
    if (used > 256)
        return false;
    const uint64_t colours = used != 0 ? used : (bpp <= 8 ? (uint64_t{1} << bpp) : 0);
    const uint64_t masks = compression == 3 && biSize == 40 ? 12 : 0;
    if (uint64_t{biSize} + masks + colours * 4 > headerSize)
        return false;
    const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
    return stride * uint64_t(rows) <= bitsSize;
}

// All the bitmaps of one metafile together.
constexpr int64_t kMaxMetafileBitmapBudget = 4 * kMaxMetafileBitmapPixels;

// --- Enhanced metafiles

enum class Verdict { Keep, Drop, Fail };

struct EmfState {
    Bytes b;
    uint32_t handles = 0;
    int64_t pixelBudget = kMaxMetafileBitmapBudget;
};

bool ValidHandle(const EmfState& s, uint32_t index, bool allowStock)
{
    if ((index & 0x80000000u) != 0)
        return allowStock && (index & 0x7FFFFFFFu) <= 0x13;
    return index >= 1 && index < s.handles;
}

// The record at `at` of `size` bytes (at least 8, a multiple of 4, within the file).
Verdict CheckEmfRecord(EmfState& s, size_t at, uint32_t type, uint32_t size, QByteArray& replacement)
{
    const Bytes& b = s.b;
    const auto atLeast = [&](uint64_t minimum) { return size >= minimum ? Verdict::Keep : Verdict::Fail; };
    const auto points = [&](uint64_t fixed, uint64_t count, uint64_t each) {
        return size >= fixed && fixed + count * each <= size ? Verdict::Keep : Verdict::Fail;
    };
    switch (type) {
    case 9: case 10: case 11: case 12: case 13: // window and viewport extents and origins, brush origin
    case 26: case 27: case 54:                    // clip offset, move, line
        return atLeast(16);
    case 15: // SETPIXELV
        return atLeast(20);
    case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 24: case 25:
    case 34: case 57: case 58: case 67: case 98: case 115:
        return atLeast(12);
    case 28: case 33: case 59: case 60: case 61: case 65: case 66: case 68:
        return Verdict::Keep;
    case 29: case 30: case 31: case 32: case 42: case 43: case 62: case 63: case 64:
        return atLeast(24);
    case 35:
        return atLeast(32);
    case 41:
        return atLeast(28);
    case 36:
        return atLeast(36);
    case 44:
        return atLeast(32);
    case 45: case 46: case 47: case 55:
        return atLeast(40);
    case 37: // SELECTOBJECT
    case 40: // DELETEOBJECT
        if (size < 12)
            return Verdict::Fail;
        return ValidHandle(s, b.U32(at + 8), type == 37) ? Verdict::Keep : Verdict::Drop;
    case 38: // CREATEPEN
        if (size < 28)
            return Verdict::Fail;
        return ValidHandle(s, b.U32(at + 8), false) ? Verdict::Keep : Verdict::Drop;
    case 39: // CREATEBRUSHINDIRECT
        if (size < 24)
            return Verdict::Fail;
        return ValidHandle(s, b.U32(at + 8), false) ? Verdict::Keep : Verdict::Drop;
    case 82: { // EXTCREATEFONTINDIRECTW: the face name ends within its 32 characters
        if (size < 104)
            return Verdict::Fail;
        if (!ValidHandle(s, b.U32(at + 8), false))
            return Verdict::Drop;
        replacement = QByteArray(reinterpret_cast<const char*>(b.Data() + at), size);
        PutU16(replacement, 102, 0);
        return Verdict::Keep;
    }
    case 93: case 94: { // pattern brushes: a grey brush in their slot
        if (size < 12)
            return Verdict::Fail;
        if (!ValidHandle(s, b.U32(at + 8), false))
            return Verdict::Drop;
        AppendU32(replacement, 39);
        AppendU32(replacement, 24);
        AppendU32(replacement, b.U32(at + 8));
        AppendU32(replacement, 0);
        AppendU32(replacement, 0x808080);
        AppendU32(replacement, 0);
        return Verdict::Keep;
    }
    case 95: { // EXTCREATEPEN: kept without its bitmap
        if (size < 52)
            return Verdict::Fail;
        if (!ValidHandle(s, b.U32(at + 8), false))
            return Verdict::Drop;
        const uint64_t entries = b.U32(at + 48);
        if (52 + entries * 4 > size || entries > 16)
            return Verdict::Fail;
        replacement = QByteArray(reinterpret_cast<const char*>(b.Data() + at), static_cast<qsizetype>(52 + entries * 4));
        PutU32(replacement, 4, static_cast<uint32_t>(replacement.size()));
        for (int field = 12; field <= 24; field += 4)
            PutU32(replacement, field, 0);
        const uint32_t brushStyle = b.U32(at + 36);
        if (brushStyle != 0 && brushStyle != 1 && brushStyle != 2)
            PutU32(replacement, 36, 0);
        return Verdict::Keep;
    }
    case 2: case 3: case 4: case 5: case 6: // 32-bit point lists
        return size < 28 ? Verdict::Fail : points(28, b.U32(at + 24), 8);
    case 85: case 86: case 87: case 88: case 89: // 16-bit point lists
        return size < 28 ? Verdict::Fail : points(28, b.U32(at + 24), 4);
    case 56: // POLYDRAW
        return size < 28 ? Verdict::Fail : points(28, b.U32(at + 24), 9);
    case 92: // POLYDRAW16
        return size < 28 ? Verdict::Fail : points(28, b.U32(at + 24), 5);
    case 7: case 8: case 90: case 91: { // lists of polygons or lines
        if (size < 32)
            return Verdict::Fail;
        const uint64_t polys = b.U32(at + 24);
        const uint64_t count = b.U32(at + 28);
        const uint64_t each = type == 7 || type == 8 ? 8 : 4;
        if (32 + polys * 4 + count * each > size)
            return Verdict::Fail;
        uint64_t sum = 0;
        for (uint64_t i = 0; i < polys; ++i)
            sum += b.U32(at + 32 + i * 4);
        return sum == count ? Verdict::Keep : Verdict::Fail;
    }
    case 83: case 84: { // EXTTEXTOUTA / W: the text and its advances within the record
        if (size < 76)
            return Verdict::Fail;
        const uint64_t chars = b.U32(at + 44);
        const uint64_t text = b.U32(at + 48);
        const uint32_t options = b.U32(at + 52);
        const uint64_t dx = b.U32(at + 72);
        if (chars == 0)
            return Verdict::Keep;
        const uint64_t unit = type == 84 ? 2 : 1;
        if (text < 76 || text + chars * unit > size)
            return Verdict::Fail;
        if (dx < 76 || dx + chars * 4 * ((options & 0x2000) != 0 ? 2 : 1) > size)
            return Verdict::Fail;
        return Verdict::Keep;
    }
    case 75: { // EXTSELECTCLIPRGN
        if (size < 16)
            return Verdict::Fail;
        const uint64_t data = b.U32(at + 8);
        if (16 + data > size)
            return Verdict::Fail;
        if (data == 0)
            return Verdict::Keep;
        if (data < 32 || b.U32(at + 16) != 32 || b.U32(at + 20) != 1)
            return Verdict::Fail;
        return 32 + uint64_t{b.U32(at + 24)} * 16 <= data ? Verdict::Keep : Verdict::Fail;
    }
    case 81: { // STRETCHDIBITS
        if (size < 80)
            return Verdict::Fail;
        const uint64_t offBmi = b.U32(at + 48);
        const uint64_t cbBmi = b.U32(at + 52);
        const uint64_t offBits = b.U32(at + 56);
        const uint64_t cbBits = b.U32(at + 60);
        if (cbBmi == 0)
            return Verdict::Drop;
        if (offBmi < 80 || offBits < 80 || offBmi + cbBmi > size || offBits + cbBits > size)
            return Verdict::Fail;
        return DibIsSound(b, at + offBmi, cbBmi, at + offBits, cbBits, s.pixelBudget) ? Verdict::Keep : Verdict::Fail;
    }
    default:
        // Comments (EMF+ and embedded pictures), regions, palettes, device-dependent and
        // masked blits, gradients and the rest: not played.
        return Verdict::Drop;
    }
}

MetafileImage CheckEmf(const Bytes& b, QByteArray& copy)
{
    const size_t n = b.Size();
    const uint32_t headerSize = b.U32(4);
    if (headerSize < 88 || headerSize % 4 != 0 || headerSize > n)
        return Refused(MetafileFault::BadHeader, 0);
    const double width = std::fabs((double(b.I32(32)) - b.I32(24)) * 96.0 / 2540.0);
    const double height = std::fabs((double(b.I32(36)) - b.I32(28)) * 96.0 / 2540.0);
    if (!(width >= 1 && height >= 1 && width <= kMaxMetafileSide && height <= kMaxMetafileSide))
        return Refused(MetafileFault::BadFrame, 0);
    const int64_t boundsWidth = int64_t{b.I32(16)} - b.I32(8);
    const int64_t boundsHeight = int64_t{b.I32(20)} - b.I32(12);
    if (boundsWidth < 0 || boundsHeight < 0 || boundsWidth > (1 << 24) || boundsHeight > (1 << 24))
        return Refused(MetafileFault::BadFrame, 0);
    EmfState s{b};
    s.handles = b.U16(56);
    if (s.handles == 0)
        return Refused(MetafileFault::BadHeader, 0);

    copy = QByteArray(reinterpret_cast<const char*>(b.Data()), headerSize);
    PutU32(copy, 60, 0); // description
    PutU32(copy, 64, 0);
    PutU32(copy, 68, 0); // palette
    if (headerSize >= 100) {
        PutU32(copy, 88, 0); // pixel format
        PutU32(copy, 92, 0);
    }
    size_t at = headerSize;
    int64_t index = 0;
    uint32_t kept = 1;
    for (;;) {
        ++index;
        if (index > kMaxMetafileRecords)
            return Refused(MetafileFault::TooManyRecords, index);
        if (!b.Has(at, 8))
            return Refused(MetafileFault::Truncated, index);
        const uint32_t type = b.U32(at);
        const uint32_t size = b.U32(at + 4);
        if (size < 8 || size % 4 != 0)
            return Refused(MetafileFault::BadRecord, index);
        if (!b.Has(at, size))
            return Refused(MetafileFault::Truncated, index);
        if (type == 14) { // EOF, without its palette
            if (size < 20)
                return Refused(MetafileFault::BadRecord, index);
            AppendU32(copy, 14);
            AppendU32(copy, 20);
            AppendU32(copy, 0);
            AppendU32(copy, 16);
            AppendU32(copy, 20);
            ++kept;
            break;
        }
        if (type == 1)
            return Refused(MetafileFault::BadRecord, index);
        QByteArray replacement;
        const Verdict verdict = CheckEmfRecord(s, at, type, size, replacement);
        if (verdict == Verdict::Fail)
            return Refused(MetafileFault::BadRecord, index);
        if (verdict == Verdict::Keep) {
            if (!replacement.isEmpty())
                copy += replacement;
            else
                copy.append(reinterpret_cast<const char*>(b.Data() + at), size);
            ++kept;
        }
        at += size;
    }
    PutU32(copy, 48, static_cast<uint32_t>(copy.size()));
    PutU32(copy, 52, kept);
    MetafileImage image;
    image.Size = QSizeF(width, height);
    return image;
}

// --- Placeable Windows metafiles

constexpr size_t kPlaceableSize = 22;
constexpr size_t kWmfHeaderSize = 18;

void AppendWmfRecord(QByteArray& out, uint16_t function, std::initializer_list<uint16_t> params)
{
    AppendU32(out, static_cast<uint32_t>(3 + params.size()));
    AppendU16(out, function);
    for (uint16_t p : params)
        AppendU16(out, p);
}

struct WmfState {
    Bytes b;
    std::vector<bool> table; // the object table as the player fills it
    int64_t pixelBudget = kMaxMetafileBitmapBudget;

    bool Create()
    {
        const auto free = std::find(table.begin(), table.end(), false);
        if (free == table.end())
            return false;
        *free = true;
        return true;
    }
};

// A record whose parameters (after the 6 bytes of size and function) hold `words` 16-bit words.
Verdict CheckWmfRecord(WmfState& s, size_t at, uint16_t function, uint64_t words, QByteArray& replacement)
{
    const Bytes& b = s.b;
    const size_t p = at + 6;
    const auto atLeast = [&](uint64_t minimum) { return words >= minimum ? Verdict::Keep : Verdict::Fail; };
    const auto dibAt = [&](uint64_t fixedWords) {
        if (words <= fixedWords + 1)
            return Verdict::Drop; // a blit without a bitmap
        const uint64_t start = p + fixedWords * 2;
        const uint64_t length = (words - fixedWords) * 2;
        const uint32_t biSize = b.U32(start);
        if (biSize < 40 || biSize > length)
            return Verdict::Fail;
        const uint16_t bpp = b.U16(start + 14);
        const uint32_t compression = b.U32(start + 16);
        const uint32_t used = b.U32(start + 32);
        if (used > 256)
            return Verdict::Fail;
        const uint64_t colours = used != 0 ? used : (bpp <= 8 ? (uint64_t{1} << (bpp & 15)) : 0);
        const uint64_t masks = compression == 3 && biSize == 40 ? 12 : 0;
        const uint64_t header = biSize + masks + colours * 4;
        if (header > length)
            return Verdict::Fail;
        return DibIsSound(b, start, header, start + header, length - header, s.pixelBudget) ? Verdict::Keep : Verdict::Fail;
    };
    switch (function) {
    case 0x0102: case 0x0103: case 0x0104: case 0x0106: case 0x0107: case 0x0108: case 0x012E: case 0x0127:
        return atLeast(1);
    case 0x0201: case 0x0209: case 0x020A: case 0x020B: case 0x020C: case 0x020D: case 0x020E: case 0x020F:
    case 0x0211: case 0x0213: case 0x0214: case 0x0220: case 0x0231:
        return atLeast(2);
    case 0x0410: case 0x0412: case 0x0415: case 0x0416: case 0x0418: case 0x041B: case 0x041F:
        return atLeast(4);
    case 0x061C: case 0x061D:
        return atLeast(6);
    case 0x0817: case 0x081A: case 0x0830:
        return atLeast(8);
    case 0x001E:
        return Verdict::Keep;
    case 0x0521: { // TEXTOUT
        if (words < 1)
            return Verdict::Fail;
        const int16_t count = b.I16(p);
        if (count < 0)
            return Verdict::Fail;
        return words >= 1 + uint64_t(count + 1) / 2 + 2 ? Verdict::Keep : Verdict::Fail;
    }
    case 0x0A32: { // EXTTEXTOUT
        if (words < 4)
            return Verdict::Fail;
        const int16_t count = b.I16(p + 4);
        const uint16_t options = b.U16(p + 6);
        if (count < 0)
            return Verdict::Fail;
        const uint64_t rect = (options & 0x0006) != 0 ? 4 : 0;
        const uint64_t text = 4 + rect + uint64_t(count + 1) / 2;
        if (words < text)
            return Verdict::Fail;
        // The advances are optional, but when some are there, all are.
        if (words > text && words < text + uint64_t(count))
            return Verdict::Fail;
        return Verdict::Keep;
    }
    case 0x0324: case 0x0325: { // POLYGON, POLYLINE
        if (words < 1)
            return Verdict::Fail;
        const int16_t count = b.I16(p);
        if (count < 0)
            return Verdict::Fail;
        return words >= 1 + uint64_t(count) * 2 ? Verdict::Keep : Verdict::Fail;
    }
    case 0x0538: { // POLYPOLYGON
        if (words < 1)
            return Verdict::Fail;
        const uint64_t polys = b.U16(p);
        if (words < 1 + polys)
            return Verdict::Fail;
        uint64_t sum = 0;
        for (uint64_t i = 0; i < polys; ++i) {
            const int16_t count = b.I16(p + 2 + i * 2);
            if (count < 0)
                return Verdict::Fail;
            sum += uint64_t(count);
        }
        return words >= 1 + polys + sum * 2 ? Verdict::Keep : Verdict::Fail;
    }
    case 0x02FA: // CREATEPENINDIRECT
        if (words < 5)
            return Verdict::Fail;
        return s.Create() ? Verdict::Keep : Verdict::Fail;
    case 0x02FC: { // CREATEBRUSHINDIRECT: solid, hollow or one of the six hatches
        if (words < 4)
            return Verdict::Fail;
        if (!s.Create())
            return Verdict::Fail;
        uint16_t style = b.U16(p);
        uint16_t hatch = b.U16(p + 6);
        if (style > 2)
            style = 0;
        if (hatch > 5)
            hatch = 0;
        AppendWmfRecord(replacement, 0x02FC, {style, b.U16(p + 2), b.U16(p + 4), hatch});
        return Verdict::Keep;
    }
    case 0x02FB: { // CREATEFONTINDIRECT: the face name ends within its 32 bytes
        if (words < 9)
            return Verdict::Fail;
        if (!s.Create())
            return Verdict::Fail;
        AppendU32(replacement, 3 + 9 + 16);
        AppendU16(replacement, 0x02FB);
        replacement.append(reinterpret_cast<const char*>(b.Data() + p), 18);
        QByteArray face(32, '\0');
        const uint64_t available = std::min<uint64_t>((words - 9) * 2, 31);
        std::memcpy(face.data(), b.Data() + p + 18, static_cast<size_t>(available));
        replacement += face;
        return Verdict::Keep;
    }
    case 0x0142: case 0x01F9: case 0x00F7: case 0x06FF: // pattern brushes, palettes, regions
        if (!s.Create())
            return Verdict::Fail;
        AppendWmfRecord(replacement, 0x02FC, {0, 0x8080, 0x0080, 0});
        return Verdict::Keep;
    case 0x012D: case 0x01F0: { // SELECTOBJECT, DELETEOBJECT
        if (words < 1)
            return Verdict::Fail;
        const uint16_t index = b.U16(p);
        if (index >= s.table.size() || !s.table[index])
            return Verdict::Drop;
        if (function == 0x01F0)
            s.table[index] = false;
        return Verdict::Keep;
    }
    case 0x0940: // DIBBITBLT
        return dibAt(8);
    case 0x0B41: // DIBSTRETCHBLT
        return dibAt(10);
    case 0x0F43: // STRETCHDIB
        return words < 12 ? Verdict::Fail : dibAt(11);
    default:
        // Escapes (embedded pictures), palettes, regions, flood fills, device-dependent
        // bitmaps: not played.
        return Verdict::Drop;
    }
}

MetafileImage CheckWmf(const Bytes& b, QByteArray& copy)
{
    const size_t n = b.Size();
    if (n < kPlaceableSize + kWmfHeaderSize)
        return Refused(MetafileFault::Truncated, 0);
    const int inch = b.U16(14);
    if (inch == 0)
        return Refused(MetafileFault::BadHeader, 0);
    const double width = std::fabs((b.I16(10) - b.I16(6)) * 96.0 / inch);
    const double height = std::fabs((b.I16(12) - b.I16(8)) * 96.0 / inch);
    if (!(width >= 1 && height >= 1 && width <= kMaxMetafileSide && height <= kMaxMetafileSide))
        return Refused(MetafileFault::BadFrame, 0);
    const size_t h = kPlaceableSize;
    const uint16_t type = b.U16(h);
    if ((type != 1 && type != 2) || b.U16(h + 2) != 9)
        return Refused(MetafileFault::BadHeader, 0);
    WmfState s{b, {}, kMaxMetafileBitmapBudget};
    s.table.assign(b.U16(h + 10), false);

    copy = QByteArray(reinterpret_cast<const char*>(b.Data()), kPlaceableSize + kWmfHeaderSize);
    PutU16(copy, h, 1);
    PutU16(copy, h + 4, 0x0300);
    PutU16(copy, h + 16, 0);
    uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= b.U16(static_cast<size_t>(i) * 2);
    PutU16(copy, 20, checksum);

    size_t at = kPlaceableSize + kWmfHeaderSize;
    int64_t index = 0;
    uint32_t largest = 3;
    for (;;) {
        ++index;
        if (index > kMaxMetafileRecords)
            return Refused(MetafileFault::TooManyRecords, index);
        if (!b.Has(at, 6))
            return Refused(MetafileFault::Truncated, index);
        const uint64_t words = b.U32(at);
        const uint16_t function = b.U16(at + 4);
        if (words < 3)
            return Refused(MetafileFault::BadRecord, index);
        if (!b.Has(at, words * 2))
            return Refused(MetafileFault::Truncated, index);
        if (function == 0) {
            AppendWmfRecord(copy, 0, {});
            break;
        }
        QByteArray replacement;
        const Verdict verdict = CheckWmfRecord(s, at, function, words - 3, replacement);
        if (verdict == Verdict::Fail)
            return Refused(MetafileFault::BadRecord, index);
        if (verdict == Verdict::Keep) {
            if (replacement.isEmpty())
                replacement = QByteArray(reinterpret_cast<const char*>(b.Data() + at), static_cast<qsizetype>(words * 2));
            largest = std::max<uint32_t>(largest, static_cast<uint32_t>(replacement.size() / 2));
            copy += replacement;
        }
        at += words * 2;
    }
    const qsizetype totalWords = (copy.size() - static_cast<qsizetype>(kPlaceableSize)) / 2;
    PutU32(copy, h + 6, static_cast<uint32_t>(totalWords));
    PutU32(copy, h + 12, largest);
    MetafileImage image;
    image.Size = QSizeF(width, height);
    return image;
}

// --- The cache of decoded pictures

struct CacheEntry {
    QByteArray Bytes;
    MetafileImage Image;
    std::shared_ptr<QSvgRenderer> Renderer;
};

// The decoded pictures stay while their metafiles' bytes fit this budget, the most recently
// used first: a report's distinct metafiles, however many, are decoded once while they fit,
// and a page of them is not decoded again at every paint. The one just used stays whatever
// its size.
constexpr qsizetype kCacheBudgetBytes = qsizetype{256} * 1024 * 1024;

std::list<CacheEntry>& Cache()
{
    static std::list<CacheEntry> cache;
    return cache;
}

CacheEntry& CachedEntry(QByteArrayView bytes)
{
    std::list<CacheEntry>& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->Bytes.size() == bytes.size() && QByteArrayView(it->Bytes) == bytes) {
            cache.splice(cache.begin(), cache, it);
            return cache.front();
        }
    }
    CacheEntry entry;
    entry.Bytes = bytes.toByteArray();
    entry.Image = DecodeMetafile(bytes);
    cache.push_front(std::move(entry));
    qsizetype held = 0;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        held += it->Bytes.size();
        if (held > kCacheBudgetBytes && it != cache.begin()) {
            cache.erase(it, cache.end());
            break;
        }
    }
    return cache.front();
}

} // namespace

bool IsMetafileBytes(QByteArrayView bytes)
{
    const Bytes b(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size()));
    return IsEmf(b) || IsWmf(b);
}

MetafileImage DecodeMetafile(QByteArrayView bytes)
{
    if (bytes.size() > kMaxMetafileBytes)
        return Refused(MetafileFault::TooLarge);
    const Bytes b(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size()));
    QByteArray copy;
    MetafileImage image;
    const bool emf = IsEmf(b);
    if (emf)
        image = CheckEmf(b, copy);
    else if (IsWmf(b))
        image = CheckWmf(b, copy);
    else
        return Refused(MetafileFault::NotMetafile);
    if (image.Fault != MetafileFault::None)
        return image;
    image.Svg = emf ? ConvertEmfToSvg(copy) : ConvertWmfToSvg(copy);
    if (image.Svg.isEmpty())
        image.Fault = MetafileFault::NotConverted;
    return image;
}

const MetafileImage& CachedMetafile(QByteArrayView bytes)
{
    return CachedEntry(bytes).Image;
}

bool DrawMetafile(QPainter& painter, const QRectF& target, QByteArrayView bytes)
{
    CacheEntry& entry = CachedEntry(bytes);
    if (!entry.Image.IsValid())
        return false;
    if (entry.Renderer == nullptr) {
        entry.Renderer = std::make_shared<QSvgRenderer>(entry.Image.Svg);
        if (!entry.Renderer->isValid()) {
            entry.Image.Fault = MetafileFault::NotConverted;
            entry.Image.Svg.clear();
            entry.Renderer.reset();
            return false;
        }
    }
    if (!(target.width() > 0 && target.height() > 0))
        return true;
    const std::shared_ptr<QSvgRenderer> renderer = entry.Renderer;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    renderer->render(&painter, target);
    painter.restore();
    return true;
}
