#pragma once

// Small metafiles made byte by byte: an enhanced metafile (EMF) and a placeable Windows
// metafile (WMF) of filled rectangles and ellipses, with the raw records exposed so tests can
// make them lie, and records of the other kinds (text, bitmaps, blits, regions, gradients,
// poly-polygons) built field by field as GDI records them.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

namespace metafiletest {

inline void PutLE(QByteArray& out, qsizetype at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i));
}

inline void AppendLE(QByteArray& out, uint64_t value, int bytes)
{
    const qsizetype at = out.size();
    out.resize(at + bytes);
    PutLE(out, at, value, bytes);
}

// Colours as the metafiles hold them: 0x00BBGGRR.
inline constexpr uint32_t kRed = 0x0000FF;
inline constexpr uint32_t kGreen = 0x008000;
inline constexpr uint32_t kBlue = 0xFF0000;

// One record built field by field; its size (in bytes for EMF, in words for WMF) is filled in
// when it is taken.
class RecordBuilder {
public:
    static RecordBuilder Emf(uint32_t type)
    {
        RecordBuilder r(true);
        r.U32(type).U32(0);
        return r;
    }
    static RecordBuilder Wmf(uint16_t function)
    {
        RecordBuilder r(false);
        r.U32(0).U16(function);
        return r;
    }
    RecordBuilder& U8(uint8_t v) { return Put(v, 1); }
    RecordBuilder& U16(uint16_t v) { return Put(v, 2); }
    RecordBuilder& I16(int16_t v) { return Put(uint16_t(v), 2); }
    RecordBuilder& U32(uint32_t v) { return Put(v, 4); }
    RecordBuilder& I32(int32_t v) { return Put(uint32_t(v), 4); }
    RecordBuilder& F32(float v)
    {
        uint32_t bits = 0;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        return U32(bits);
    }
    RecordBuilder& Bytes(const QByteArray& bytes)
    {
        data_ += bytes;
        return *this;
    }
    RecordBuilder& Pad(int multiple)
    {
        while (data_.size() % multiple != 0)
            data_ += char(0);
        return *this;
    }
    qsizetype Size() const { return data_.size(); }
    QByteArray Take()
    {
        Pad(enhanced_ ? 4 : 2);
        PutLE(data_, enhanced_ ? 4 : 0, uint64_t(enhanced_ ? data_.size() : data_.size() / 2), 4);
        return data_;
    }

private:
    explicit RecordBuilder(bool enhanced) : enhanced_(enhanced) {}
    RecordBuilder& Put(uint64_t v, int bytes)
    {
        AppendLE(data_, v, bytes);
        return *this;
    }
    bool enhanced_;
    QByteArray data_;
};

// A device-independent bitmap: the 40-byte header and the rows, bottom row first (or top row
// first with `topDown`), of 24 or 32 bits a pixel; `pixel` gives each pixel's 0xAARRGGBB from
// the top left.
inline QByteArray Dib(int width, int height, int bits, const std::function<uint32_t(int x, int y)>& pixel,
                      bool topDown = false)
{
    QByteArray out;
    for (uint32_t v : {40u, uint32_t(width), uint32_t(topDown ? -height : height)})
        AppendLE(out, v, 4);
    AppendLE(out, 1, 2);
    AppendLE(out, uint64_t(bits), 2);
    for (int i = 0; i < 6; ++i)
        AppendLE(out, 0, 4);
    const int stride = (width * bits / 8 + 3) / 4 * 4;
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        QByteArray line;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            AppendLE(line, p & 0xFF, 1);
            AppendLE(line, (p >> 8) & 0xFF, 1);
            AppendLE(line, (p >> 16) & 0xFF, 1);
            if (bits == 32)
                AppendLE(line, p >> 24, 1);
        }
        line.append(stride - line.size(), '\0');
        out += line;
    }
    return out;
}

// A device-independent bitmap of one bit a pixel, 0 black and 1 white, bottom row first;
// `bit` gives each pixel from the top left.
inline QByteArray MonoDib(int width, int height, const std::function<bool(int x, int y)>& bit)
{
    QByteArray out;
    for (uint32_t v : {40u, uint32_t(width), uint32_t(height)})
        AppendLE(out, v, 4);
    AppendLE(out, 1, 2);
    AppendLE(out, 1, 2);
    for (uint32_t v : {0u, 0u, 0u, 0u, 2u, 0u, 0x000000u, 0xFFFFFFu})
        AppendLE(out, v, 4);
    const int stride = (width + 31) / 32 * 4;
    for (int row = 0; row < height; ++row) {
        QByteArray line(stride, '\0');
        for (int x = 0; x < width; ++x)
            if (bit(x, height - 1 - row))
                line[x / 8] = char(uchar(line[x / 8]) | (0x80 >> (x % 8)));
        out += line;
    }
    return out;
}

// Region data (RGNDATA) of rectangles given by their left, top, right and bottom.
inline QByteArray RegionData(const std::vector<QRect>& rects)
{
    QByteArray out;
    for (uint32_t v : {32u, 1u, uint32_t(rects.size()), uint32_t(rects.size() * 16)})
        AppendLE(out, v, 4);
    for (int i = 0; i < 4; ++i)
        AppendLE(out, 0, 4);
    for (const QRect& r : rects)
        for (int v : {r.left(), r.top(), r.right() + 1, r.bottom() + 1})
            AppendLE(out, uint32_t(v), 4);
    return out;
}

class EmfBuilder {
public:
    // A picture of width x height device pixels, its frame the same size at 96 per inch.
    EmfBuilder(int32_t width, int32_t height) : width_(width), height_(height) {}

    // A record of the given type with 32-bit parameters.
    EmfBuilder& Record(uint32_t type, std::initializer_list<uint32_t> params)
    {
        AppendLE(records_, type, 4);
        AppendLE(records_, 8 + 4 * params.size(), 4);
        for (uint32_t p : params)
            AppendLE(records_, p, 4);
        ++count_;
        return *this;
    }
    // Raw bytes as one more record (its type and size are the caller's).
    EmfBuilder& Raw(const QByteArray& bytes, int records = 1)
    {
        records_ += bytes;
        count_ += records;
        return *this;
    }
    // A solid brush in handle slot `slot`, selected, and no pen.
    EmfBuilder& SolidBrush(uint32_t slot, uint32_t colour)
    {
        Record(39, {slot, 0, colour, 0});
        Record(37, {slot});
        return Record(37, {0x80000008u});
    }
    EmfBuilder& Rectangle(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        return Record(43, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)});
    }
    EmfBuilder& Ellipse(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        return Record(42, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)});
    }
    EmfBuilder& Handles(uint16_t handles)
    {
        handles_ = handles;
        return *this;
    }
    EmfBuilder& Frame(int32_t right, int32_t bottom) // hundredths of a millimetre
    {
        frameRight_ = right;
        frameBottom_ = bottom;
        return *this;
    }
    EmfBuilder& WithoutEof()
    {
        eof_ = false;
        return *this;
    }

    QByteArray Bytes() const
    {
        QByteArray out;
        AppendLE(out, 1, 4);
        AppendLE(out, 108, 4);
        for (int32_t v : {0, 0, width_ - 1, height_ - 1})
            AppendLE(out, uint32_t(v), 4);
        const int32_t frameRight = frameRight_ != 0 ? frameRight_ : int32_t(width_ * 2540 / 96);
        const int32_t frameBottom = frameBottom_ != 0 ? frameBottom_ : int32_t(height_ * 2540 / 96);
        for (int32_t v : {0, 0, frameRight, frameBottom})
            AppendLE(out, uint32_t(v), 4);
        out += " EMF";
        AppendLE(out, 0x10000, 4);
        AppendLE(out, 0, 4); // size, below
        AppendLE(out, uint64_t(count_ + 2), 4);
        AppendLE(out, handles_, 2);
        AppendLE(out, 0, 2);
        AppendLE(out, 0, 4); // description
        AppendLE(out, 0, 4);
        AppendLE(out, 0, 4); // palette
        for (int32_t v : {1024, 768, 271, 203, 0, 0, 0, 271000, 203000})
            AppendLE(out, uint32_t(v), 4);
        out += records_;
        if (eof_) {
            for (uint32_t v : {14u, 20u, 0u, 16u, 20u})
                AppendLE(out, v, 4);
        }
        PutLE(out, 48, uint64_t(out.size()), 4);
        return out;
    }

private:
    int32_t width_;
    int32_t height_;
    int32_t frameRight_ = 0;
    int32_t frameBottom_ = 0;
    uint16_t handles_ = 4;
    QByteArray records_;
    int count_ = 0;
    bool eof_ = true;
};

class WmfBuilder {
public:
    // A picture of width x height logical units at `inch` units per inch; the window is the
    // same box.
    WmfBuilder(int16_t width, int16_t height, uint16_t inch = 96) : width_(width), height_(height), inch_(inch)
    {
        Record(0x020B, {0, 0});                                 // SETWINDOWORG (y, x)
        Record(0x020C, {uint16_t(height), uint16_t(width)});    // SETWINDOWEXT (y, x)
    }

    WmfBuilder& Record(uint16_t function, std::initializer_list<uint16_t> params)
    {
        AppendLE(records_, 3 + params.size(), 4);
        AppendLE(records_, function, 2);
        for (uint16_t p : params)
            AppendLE(records_, p, 2);
        return *this;
    }
    WmfBuilder& Raw(const QByteArray& bytes)
    {
        records_ += bytes;
        return *this;
    }
    // A solid brush (the next free object slot), selected together with a null pen.
    WmfBuilder& SolidBrush(uint32_t colour)
    {
        const uint16_t brush = next_++;
        Record(0x02FC, {0, uint16_t(colour & 0xFFFF), uint16_t(colour >> 16), 0});
        Record(0x012D, {brush});
        const uint16_t pen = next_++;
        Record(0x02FA, {5, 0, 0, 0, 0});                       // PS_NULL
        return Record(0x012D, {pen});
    }
    WmfBuilder& Rectangle(int16_t l, int16_t t, int16_t r, int16_t b)
    {
        return Record(0x041B, {uint16_t(b), uint16_t(r), uint16_t(t), uint16_t(l)});
    }
    WmfBuilder& Ellipse(int16_t l, int16_t t, int16_t r, int16_t b)
    {
        return Record(0x0418, {uint16_t(b), uint16_t(r), uint16_t(t), uint16_t(l)});
    }
    WmfBuilder& Objects(uint16_t objects)
    {
        objects_ = objects;
        return *this;
    }
    WmfBuilder& WithoutEof()
    {
        eof_ = false;
        return *this;
    }

    QByteArray Bytes() const
    {
        QByteArray out;
        AppendLE(out, 0x9AC6CDD7u, 4);
        AppendLE(out, 0, 2);
        for (int16_t v : {int16_t(0), int16_t(0), width_, height_})
            AppendLE(out, uint16_t(v), 2);
        AppendLE(out, inch_, 2);
        AppendLE(out, 0, 4);
        uint16_t checksum = 0;
        for (int i = 0; i < 10; ++i)
            checksum ^= uint16_t(uint8_t(out[i * 2]) | uint8_t(out[i * 2 + 1]) << 8);
        AppendLE(out, checksum, 2);
        AppendLE(out, 1, 2);
        AppendLE(out, 9, 2);
        AppendLE(out, 0x0300, 2);
        AppendLE(out, 0, 4); // size, below
        AppendLE(out, objects_ != 0 ? objects_ : next_, 2);
        AppendLE(out, 0, 4); // largest record
        AppendLE(out, 0, 2);
        out += records_;
        if (eof_)
            AppendLE(out, 3, 4), AppendLE(out, 0, 2);
        PutLE(out, 22 + 6, uint64_t((out.size() - 22) / 2), 4);
        PutLE(out, 22 + 12, 64, 4);
        return out;
    }

private:
    int16_t width_;
    int16_t height_;
    uint16_t inch_;
    QByteArray records_;
    uint16_t next_ = 0;
    uint16_t objects_ = 0;
    bool eof_ = true;
};

// --- Records of each kind, field by field, as the formats number and lay them out

// Record types of the enhanced metafile, as the format numbers them.
enum : uint32_t {
    kEmfSetWindowExt = 9,
    kEmfSetWindowOrg = 10,
    kEmfSetViewportExt = 11,
    kEmfSetViewportOrg = 12,
    kEmfSetMapMode = 17,
    kEmfSetBkMode = 18,
    kEmfSetRop2 = 20,
    kEmfSetTextAlign = 22,
    kEmfSetTextColor = 24,
    kEmfSetBkColor = 25,
    kEmfExcludeClipRect = 29,
    kEmfIntersectClipRect = 30,
    kEmfSaveDc = 33,
    kEmfRestoreDc = 34,
    kEmfSetWorldTransform = 35,
    kEmfSelectObject = 37,
    kEmfCreatePen = 38,
    kEmfCreateBrush = 39,
    kEmfSetBrushOrg = 13,
    kEmfAngleArc = 41,
    kEmfEllipse = 42,
    kEmfPie = 47,
    kEmfArcTo = 55,
    kEmfCreateDibPatternBrush = 94,
    kEmfLineTo = 54,
    kEmfMoveTo = 27,
    kEmfBeginPath = 59,
    kEmfEndPath = 60,
    kEmfFillPath = 62,
    kEmfSelectClipPath = 67,
    kEmfFillRgn = 71,
    kEmfFrameRgn = 72,
    kEmfInvertRgn = 73,
    kEmfPaintRgn = 74,
    kEmfExtSelectClipRgn = 75,
    kEmfBitBlt = 76,
    kEmfStretchBlt = 77,
    kEmfSetDiBitsToDevice = 80,
    kEmfStretchDiBits = 81,
    kEmfCreateFont = 82,
    kEmfTextOutW = 84,
    kEmfAlphaBlend = 114,
    kEmfMaskBlt = 78,
    kEmfPlgBlt = 79,
    kEmfPolyTextOutW = 97,
    kEmfSmallTextOut = 108,
    kEmfGradientFill = 118,
    kEmfSetPolyFillMode = 19,
    kEmfSetArcDirection = 57,
    kEmfSelectPalette = 48,
    kEmfCreatePalette = 49,
    kEmfSetPaletteEntries = 50,
    kEmfRealizePalette = 52,
    kEmfSetLayout = 115,
};

// Functions of the Windows metafile.
enum : uint16_t {
    kWmfSetBkMode = 0x0102,
    kWmfSetRop2 = 0x0104,
    kWmfSetTextAlign = 0x012E,
    kWmfSelectObject = 0x012D,
    kWmfSelectClipRegion = 0x012C,
    kWmfDeleteObject = 0x01F0,
    kWmfInvertRegion = 0x012A,
    kWmfPaintRegion = 0x012B,
    kWmfSetTextJustification = 0x020A,
    kWmfSetWindowOrg = 0x020B,
    kWmfSetWindowExt = 0x020C,
    kWmfFillRegion = 0x0228,
    kWmfCreateFont = 0x02FB,
    kWmfCreateBrush = 0x02FC,
    kWmfIntersectClipRect = 0x0416,
    kWmfTextOut = 0x0521,
    kWmfPatBlt = 0x061D,
    kWmfCreateRegion = 0x06FF,
    kWmfDibBitBlt = 0x0940,
    kWmfDibStretchBlt = 0x0B41,
    kWmfStretchDib = 0x0F43,
    kWmfSetBkColor = 0x0201,
    kWmfSetTextColor = 0x0209,
    kWmfRealizePalette = 0x0035,
    kWmfCreatePalette = 0x00F7,
    kWmfSelectPalette = 0x0234,
    kWmfBitBlt = 0x0922,
    kWmfStretchBlt = 0x0B23,
    kWmfCreatePatternBrush = 0x01F9,
    kWmfDibCreatePatternBrush = 0x0142,
};

// Raster operations and other constants of the formats.
inline constexpr uint32_t kSrcCopy = 0x00CC0020;
inline constexpr uint32_t kSrcAnd = 0x008800C6;
inline constexpr uint32_t kSrcPaint = 0x00EE0086;
inline constexpr uint32_t kSrcInvert = 0x00660046;
inline constexpr uint32_t kPatCopy = 0x00F00021;
inline constexpr uint32_t kBlackness = 0x00000042;
inline constexpr uint32_t kWhiteness = 0x00FF0062;
inline constexpr uint32_t kDstInvert = 0x00550009;
inline constexpr uint32_t kNullPen = 0x80000008;
inline constexpr uint32_t kTransparent = 1;
inline constexpr uint32_t kOpaque = 2;
inline constexpr uint32_t kYellow = 0x00FFFF;
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;

inline QByteArray EmfWorld(float m11, float m12, float m21, float m22, float dx, float dy)
{
    return RecordBuilder::Emf(kEmfSetWorldTransform).F32(m11).F32(m12).F32(m21).F32(m22).F32(dx).F32(dy).Take();
}

inline QByteArray EmfHatchBrush(uint32_t slot, uint32_t colour, uint32_t hatch)
{
    return RecordBuilder::Emf(kEmfCreateBrush).U32(slot).U32(2).U32(colour).U32(hatch).Take() +
           RecordBuilder::Emf(kEmfSelectObject).U32(slot).Take() +
           RecordBuilder::Emf(kEmfSelectObject).U32(kNullPen).Take();
}

inline QByteArray EmfClipRegion(uint32_t mode, const std::vector<QRect>& rects)
{
    const QByteArray data = RegionData(rects);
    return RecordBuilder::Emf(kEmfExtSelectClipRgn).U32(uint32_t(data.size())).U32(mode).Bytes(data).Take();
}

// How a LOGFONT is decorated and turned: underline, strike-out, escapement in tenths of a degree.
struct FontLook {
    bool underline = false;
    bool strikeOut = false;
    int escapement = 0;
    int weight = 400;
};

// A font of an em of `height` pixels (a negative LOGFONT height) in slot `slot`, selected.
inline QByteArray EmfFont(uint32_t slot, int height, const QString& face, uint8_t charset = 1, FontLook look = {})
{
    RecordBuilder font = RecordBuilder::Emf(kEmfCreateFont);
    font.U32(slot).I32(-height).I32(0).I32(look.escapement).I32(look.escapement).I32(look.weight);
    font.U8(0).U8(look.underline ? 1 : 0).U8(look.strikeOut ? 1 : 0).U8(charset).U32(0);
    for (int i = 0; i < 32; ++i)
        font.U16(i < face.size() ? face[i].unicode() : 0);
    return font.Take() + RecordBuilder::Emf(kEmfSelectObject).U32(slot).Take();
}

// EXTTEXTOUTW at (x, y) with each character's advance (none: no spacing array, an offset of
// 0, the font's own advances), the options and their rectangle.
inline QByteArray EmfText(int x, int y, const QString& text, const std::vector<int>& advances, uint32_t options = 0,
                   QRect rect = QRect())
{
    const uint32_t offString = 76;
    const uint32_t offDx = advances.empty() ? 0 : offString + uint32_t((2 * text.size() + 3) / 4 * 4);
    RecordBuilder r = RecordBuilder::Emf(kEmfTextOutW);
    r.I32(0).I32(0).I32(-1).I32(-1).U32(1).F32(0).F32(0);
    r.I32(x).I32(y).U32(uint32_t(text.size())).U32(offString).U32(options);
    r.I32(rect.left()).I32(rect.top()).I32(rect.right() + 1).I32(rect.bottom() + 1).U32(offDx);
    for (QChar c : text)
        r.U16(c.unicode());
    r.Pad(4);
    for (qsizetype i = 0; i < text.size() && !advances.empty(); ++i)
        r.I32(advances[size_t(i) % advances.size()]);
    return r.Take();
}

// The bytes of a bitmap's header with its colour table (a table for 8 bits a pixel or fewer, or
// as many entries as it says it uses): where its rows start.
inline uint32_t DibHeaderBytes(const QByteArray& dib)
{
    const auto u32 = [&](int at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | uint8_t(dib[at + i]);
        return v;
    };
    const uint32_t bits = u32(12) >> 16;
    const uint32_t used = u32(32);
    const uint32_t colours = used != 0 ? used : (bits <= 8 ? 1u << bits : 0);
    return u32(0) + 4 * colours;
}

// STRETCHDIBITS of the whole bitmap into `dest`; the bitmap's header and colour table take its
// first `header` bytes (by default as many as its header says).
inline QByteArray EmfStretchDib(QRect dest, int width, int height, const QByteArray& dib, uint32_t rop = kSrcCopy,
                                uint32_t header = 0, uint32_t usage = 0)
{
    RecordBuilder r = RecordBuilder::Emf(kEmfStretchDiBits);
    r.I32(0).I32(0).I32(-1).I32(-1).I32(dest.left()).I32(dest.top()).I32(0).I32(0).I32(width).I32(height);
    if (header == 0)
        header = DibHeaderBytes(dib);
    r.U32(80).U32(header).U32(80 + header).U32(uint32_t(dib.size()) - header).U32(usage).U32(rop);
    r.I32(dest.width()).I32(dest.height());
    return r.Bytes(dib).Take();
}

// BITBLT (or STRETCHBLT with a source size) of a bitmap's top left, or without one.
inline QByteArray EmfBitBlt(QRect dest, uint32_t rop, const QByteArray& dib = {}, QSize source = QSize())
{
    const bool stretch = source.isValid();
    const uint32_t fixed = stretch ? 108 : 100;
    RecordBuilder r = RecordBuilder::Emf(stretch ? kEmfStretchBlt : kEmfBitBlt);
    r.I32(0).I32(0).I32(-1).I32(-1).I32(dest.left()).I32(dest.top()).I32(dest.width()).I32(dest.height()).U32(rop);
    r.I32(0).I32(0).F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0);
    if (dib.isEmpty()) {
        r.U32(0).U32(0).U32(0).U32(0);
    } else {
        const uint32_t header = DibHeaderBytes(dib);
        r.U32(fixed).U32(header).U32(fixed + header).U32(uint32_t(dib.size()) - header);
    }
    if (stretch)
        r.I32(source.width()).I32(source.height());
    return r.Bytes(dib).Take();
}

inline QByteArray EmfSetDibitsToDevice(QPoint dest, int width, int height, const QByteArray& dib)
{
    RecordBuilder r = RecordBuilder::Emf(kEmfSetDiBitsToDevice);
    r.I32(0).I32(0).I32(-1).I32(-1).I32(dest.x()).I32(dest.y()).I32(0).I32(0).I32(width).I32(height);
    const uint32_t header = DibHeaderBytes(dib);
    r.U32(76).U32(header).U32(76 + header).U32(uint32_t(dib.size()) - header).U32(0).U32(0).U32(uint32_t(height));
    return r.Bytes(dib).Take();
}

// MASKBLT of a bitmap one pixel a pixel, through a mask (none: without one), by the two
// operations of `rop` (the mask's 1 pixels the third byte, its 0 pixels the fourth).
inline QByteArray EmfMaskBlt(QRect dest, uint32_t rop, const QByteArray& dib, const QByteArray& mask)
{
    RecordBuilder r = RecordBuilder::Emf(kEmfMaskBlt);
    r.I32(0).I32(0).I32(-1).I32(-1).I32(dest.left()).I32(dest.top()).I32(dest.width()).I32(dest.height()).U32(rop);
    r.I32(0).I32(0).F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0);
    r.U32(128).U32(40).U32(168).U32(uint32_t(dib.size() - 40));
    const uint32_t maskAt = uint32_t(128 + dib.size());
    const uint32_t maskHeader = mask.isEmpty() ? 0 : 48; // the header and its two colours
    r.I32(0).I32(0).U32(0).U32(mask.isEmpty() ? 0 : maskAt).U32(maskHeader).U32(mask.isEmpty() ? 0 : maskAt + 48)
        .U32(mask.isEmpty() ? 0 : uint32_t(mask.size() - 48));
    return r.Bytes(dib).Bytes(mask).Take();
}

// PLGBLT of a whole bitmap onto the parallelogram of its top left, top right and bottom left.
inline QByteArray EmfPlgBlt(QPoint corner, QPoint right, QPoint down, int width, int height, const QByteArray& dib)
{
    RecordBuilder r = RecordBuilder::Emf(kEmfPlgBlt);
    r.I32(0).I32(0).I32(-1).I32(-1).I32(corner.x()).I32(corner.y()).I32(right.x()).I32(right.y()).I32(down.x())
        .I32(down.y());
    r.I32(0).I32(0).I32(width).I32(height).F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0);
    r.U32(140).U32(40).U32(180).U32(uint32_t(dib.size() - 40)).I32(0).I32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    return r.Bytes(dib).Take();
}

inline QByteArray EmfAlphaBlend(QRect dest, int width, int height, uint8_t constantAlpha, bool sourceAlpha, const QByteArray& dib)
{
    RecordBuilder r = RecordBuilder::Emf(kEmfAlphaBlend);
    r.I32(0).I32(0).I32(-1).I32(-1).I32(dest.left()).I32(dest.top()).I32(dest.width()).I32(dest.height());
    r.U32(uint32_t(constantAlpha) << 16 | (sourceAlpha ? 1u << 24 : 0u));
    r.I32(0).I32(0).F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0);
    const uint32_t header = DibHeaderBytes(dib);
    r.U32(108).U32(header).U32(108 + header).U32(uint32_t(dib.size()) - header).I32(width).I32(height);
    return r.Bytes(dib).Take();
}

struct Vertex {
    int x;
    int y;
    uint32_t colour; // 0x00BBGGRR
};

inline QByteArray EmfGradient(uint32_t mode, const std::vector<Vertex>& vertices, const std::vector<uint32_t>& mesh)
{
    const uint32_t corners = mode == 2 ? 3 : 2;
    RecordBuilder r = RecordBuilder::Emf(kEmfGradientFill);
    r.I32(0).I32(0).I32(-1).I32(-1).U32(uint32_t(vertices.size())).U32(uint32_t(mesh.size() / corners)).U32(mode);
    for (const Vertex& v : vertices)
        r.I32(v.x).I32(v.y).U16(uint16_t((v.colour & 0xFF) << 8)).U16(uint16_t(((v.colour >> 8) & 0xFF) << 8))
            .U16(uint16_t(((v.colour >> 16) & 0xFF) << 8)).U16(0);
    for (uint32_t index : mesh)
        r.U32(index);
    return r.Take();
}

inline QByteArray EmfRegionRecord(uint32_t type, const std::vector<QRect>& rects, uint32_t brush = 0, QSize stroke = QSize())
{
    const QByteArray data = RegionData(rects);
    RecordBuilder r = RecordBuilder::Emf(type);
    r.I32(0).I32(0).I32(-1).I32(-1).U32(uint32_t(data.size()));
    if (type == kEmfFillRgn || type == kEmfFrameRgn)
        r.U32(brush);
    if (type == kEmfFrameRgn)
        r.I32(stroke.width()).I32(stroke.height());
    return r.Bytes(data).Take();
}

// A bitmap of one colour, or of four quadrants from the top left: a, b / c, d.
inline QByteArray Solid(int width, int height, uint32_t argb, int bits = 24)
{
    return Dib(width, height, bits, [argb](int, int) { return argb; });
}

inline QByteArray Quadrants(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return Dib(2, 2, 24, [=](int x, int y) { return y == 0 ? (x == 0 ? a : b) : (x == 0 ? c : d); });
}

// A record of raw little-endian 32-bit words, for records a test writes whole (to make them lie).
inline QByteArray Words(std::initializer_list<uint32_t> words)
{
    QByteArray out;
    for (uint32_t w : words)
        AppendLE(out, w, 4);
    return out;
}

// A bitmap of one bit a pixel, its colour table black and white, all its pixels black: the
// largest bitmaps in the fewest bytes.
inline QByteArray MonoDib(int width, int height)
{
    QByteArray out = Words({40, uint32_t(width), uint32_t(height), 1u << 16 | 1u, 0, 0, 0, 0, 2, 0, 0x000000, 0xFFFFFF});
    out += QByteArray(qsizetype((width + 31) / 32 * 4) * height, '\0');
    return out;
}

// The modes of GRADIENTFILL.
inline constexpr uint32_t kGradientRectH = 0;
inline constexpr uint32_t kGradientRectV = 1;
inline constexpr uint32_t kGradientTriangle = 2;

// POLYPOLYGON16: each polygon a list of 16-bit points.
inline QByteArray EmfPolyPolygon16(const std::vector<std::vector<QPoint>>& polygons)
{
    uint32_t total = 0;
    for (const std::vector<QPoint>& polygon : polygons)
        total += uint32_t(polygon.size());
    RecordBuilder r = RecordBuilder::Emf(91);
    r.I32(0).I32(0).I32(-1).I32(-1).U32(uint32_t(polygons.size())).U32(total);
    for (const std::vector<QPoint>& polygon : polygons)
        r.U32(uint32_t(polygon.size()));
    for (const std::vector<QPoint>& polygon : polygons)
        for (const QPoint& point : polygon)
            r.I16(int16_t(point.x())).I16(int16_t(point.y()));
    return r.Take();
}

// WMF: a font of an em of `height` units in the next slot, selected, and TEXTOUT's bytes.
inline WmfBuilder& WmfFont(WmfBuilder& wmf, uint16_t slot, int16_t height, const QByteArray& face, uint8_t charset,
                           FontLook look = {})
{
    QByteArray params;
    const auto turn = int16_t(look.escapement);
    for (int16_t v : {int16_t(-height), int16_t(0), turn, turn, int16_t(400)})
        AppendLE(params, uint16_t(v), 2);
    for (uint8_t b : {uint8_t(0), uint8_t(look.underline ? 1 : 0), uint8_t(look.strikeOut ? 1 : 0), charset, uint8_t(0),
                      uint8_t(0), uint8_t(0), uint8_t(0)})
        AppendLE(params, b, 1);
    params += face.leftJustified(32, '\0', true);
    wmf.Raw(RecordBuilder::Wmf(kWmfCreateFont).Bytes(params).Take());
    return wmf.Record(kWmfSelectObject, {slot});
}

inline QByteArray WmfTextOut(int16_t x, int16_t y, const QByteArray& bytes)
{
    RecordBuilder r = RecordBuilder::Wmf(kWmfTextOut);
    r.U16(uint16_t(bytes.size())).Bytes(bytes).Pad(2).I16(y).I16(x);
    return r.Take();
}

inline QByteArray WmfRegion(const std::vector<QRect>& rects)
{
    // One scan per rectangle, each with its left and right.
    RecordBuilder r = RecordBuilder::Wmf(kWmfCreateRegion);
    r.U16(0).U16(6).U32(0).U16(0).U16(uint16_t(rects.size())).U16(0).I16(0).I16(0).I16(0).I16(0);
    for (const QRect& rect : rects)
        r.U16(2).I16(int16_t(rect.top())).I16(int16_t(rect.bottom() + 1)).I16(int16_t(rect.left()))
            .I16(int16_t(rect.right() + 1)).U16(2);
    return r.Take();
}

inline QByteArray WmfStretchDib(QRect dest, int width, int height, const QByteArray& dib, uint32_t rop = kSrcCopy,
                                uint16_t usage = 0)
{
    RecordBuilder r = RecordBuilder::Wmf(kWmfStretchDib);
    r.U32(rop).U16(usage).I16(int16_t(height)).I16(int16_t(width)).I16(0).I16(0);
    r.I16(int16_t(dest.height())).I16(int16_t(dest.width())).I16(int16_t(dest.top())).I16(int16_t(dest.left()));
    return r.Bytes(dib).Take();
}

inline QByteArray WmfDibBitBlt(QRect dest, const QByteArray& dib, uint32_t rop = kSrcCopy)
{
    RecordBuilder r = RecordBuilder::Wmf(kWmfDibBitBlt);
    r.U32(rop).I16(0).I16(0).I16(int16_t(dest.height())).I16(int16_t(dest.width())).I16(int16_t(dest.top()))
        .I16(int16_t(dest.left()));
    return r.Bytes(dib).Take();
}

inline QByteArray WmfDibStretchBlt(QRect dest, int width, int height, const QByteArray& dib)
{
    RecordBuilder r = RecordBuilder::Wmf(kWmfDibStretchBlt);
    r.U32(kSrcCopy).I16(int16_t(height)).I16(int16_t(width)).I16(0).I16(0);
    r.I16(int16_t(dest.height())).I16(int16_t(dest.width())).I16(int16_t(dest.top())).I16(int16_t(dest.left()));
    return r.Bytes(dib).Take();
}

// A bitmap of 8 bits a pixel whose colour table holds 16-bit indices into the selected logical
// palette (DIB_PAL_COLORS); `index` gives each pixel's entry of the table from the top left.
// Its header and table take 40 + 2 x entries bytes.
inline QByteArray PaletteIndexDib(int width, int height, const std::vector<uint16_t>& table,
                                  const std::function<int(int x, int y)>& index)
{
    QByteArray out = Words({40, uint32_t(width), uint32_t(height), 8u << 16 | 1u, 0, 0, 0, 0, uint32_t(table.size()), 0});
    for (uint16_t entry : table)
        AppendLE(out, entry, 2);
    const int stride = (width + 3) / 4 * 4;
    for (int row = 0; row < height; ++row) {
        QByteArray line(stride, '\0');
        for (int x = 0; x < width; ++x)
            line[x] = char(index(x, height - 1 - row));
        out += line;
    }
    return out;
}

// PALETTEENTRY values: red, green, blue and flags a byte each, from 0xRRGGBB.
inline void AppendPaletteEntries(RecordBuilder& r, const std::vector<uint32_t>& rgb)
{
    for (uint32_t colour : rgb)
        r.U8(uint8_t(colour >> 16)).U8(uint8_t(colour >> 8)).U8(uint8_t(colour)).U8(0);
}

// CREATEPALETTE of colours given as 0xRRGGBB in slot `slot`, and SELECTPALETTE and
// REALIZEPALETTE of it.
inline QByteArray EmfPalette(uint32_t slot, const std::vector<uint32_t>& rgb)
{
    RecordBuilder create = RecordBuilder::Emf(kEmfCreatePalette);
    create.U32(slot).U16(0x0300).U16(uint16_t(rgb.size()));
    AppendPaletteEntries(create, rgb);
    return create.Take() + RecordBuilder::Emf(kEmfSelectPalette).U32(slot).Take() +
           RecordBuilder::Emf(kEmfRealizePalette).Take();
}

// The same in a WMF, its palette in object slot `slot`.
inline QByteArray WmfPalette(uint16_t slot, const std::vector<uint32_t>& rgb)
{
    RecordBuilder create = RecordBuilder::Wmf(kWmfCreatePalette);
    create.U16(0x0300).U16(uint16_t(rgb.size()));
    AppendPaletteEntries(create, rgb);
    return create.Take() + RecordBuilder::Wmf(kWmfSelectPalette).U16(slot).Take() +
           RecordBuilder::Wmf(kWmfRealizePalette).Take();
}

// A device-dependent bitmap as old WMFs carry it (a 16-bit BITMAP: type, width, height, bytes a
// row, planes, bits a pixel, then the rows from the top, each a whole number of words);
// `row` gives each row's bytes.
inline QByteArray DeviceBitmap(int width, int height, int bits, const std::function<QByteArray(int y)>& row)
{
    const int widthBytes = (width * bits + 15) / 16 * 2;
    QByteArray out;
    for (int v : {0, width, height, widthBytes})
        AppendLE(out, uint16_t(v), 2);
    AppendLE(out, 1, 1);
    AppendLE(out, uint64_t(bits), 1);
    for (int y = 0; y < height; ++y)
        out += row(y).leftJustified(widthBytes, '\0', true);
    return out;
}

// BITBLT of a device-dependent bitmap's top left onto `dest`, one unit a pixel, or STRETCHBLT
// of the whole bitmap of `source` pixels onto it.
inline QByteArray WmfDeviceBlit(QRect dest, const QByteArray& bitmap, QSize source = QSize())
{
    const bool stretch = source.isValid();
    RecordBuilder r = RecordBuilder::Wmf(stretch ? kWmfStretchBlt : kWmfBitBlt);
    r.U32(kSrcCopy);
    if (stretch)
        r.I16(int16_t(source.height())).I16(int16_t(source.width()));
    r.I16(0).I16(0).I16(int16_t(dest.height())).I16(int16_t(dest.width()));
    r.I16(int16_t(dest.top())).I16(int16_t(dest.left()));
    return r.Bytes(bitmap).Take();
}

// CREATEPATTERNBRUSH of a device-dependent bitmap (as DeviceBitmap makes it): its structure,
// the bits' address and 18 reserved bytes, then the rows.
inline QByteArray WmfDevicePatternBrush(const QByteArray& bitmap)
{
    return RecordBuilder::Wmf(kWmfCreatePatternBrush).Bytes(bitmap.left(10) + QByteArray(22, '\0') + bitmap.mid(10)).Take();
}

// DIBCREATEPATTERNBRUSH: the brush style (BS_PATTERN 3, BS_DIBPATTERNPT 6), the colour usage
// and the bitmap.
inline QByteArray WmfDibPatternBrush(uint16_t style, uint16_t usage, const QByteArray& dib)
{
    return RecordBuilder::Wmf(kWmfDibCreatePatternBrush).U16(style).U16(usage).Bytes(dib).Take();
}

// An image written by Qt's writer ("PNG", "JPEG") as the rows of a bitmap record: the 40-byte
// header says its size, the compression (BI_JPEG 4, BI_PNG 5), the bit count given and the
// stream's length, and the stream follows.
inline QByteArray StreamDib(const QImage& image, const char* format, uint16_t bitCount)
{
    QByteArray stream;
    QBuffer buffer(&stream);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 100);
    const uint32_t compression = QByteArray(format) == "PNG" ? 5 : 4;
    QByteArray out = Words({40, uint32_t(image.width()), uint32_t(image.height()), uint32_t(bitCount) << 16 | 1u,
                            compression, uint32_t(stream.size()), 0, 0, 0, 0});
    return out + stream;
}

// The two pictures the tests draw: 200 x 100 pixels, a red square on the left, a blue box in
// the top right, a green ellipse below it.
inline QByteArray SampleEmf()
{
    return EmfBuilder(200, 100)
        .SolidBrush(1, kRed).Rectangle(0, 0, 100, 100)
        .SolidBrush(2, kBlue).Rectangle(100, 0, 200, 50)
        .SolidBrush(3, kGreen).Ellipse(110, 55, 190, 95)
        .Bytes();
}

inline QByteArray SampleWmf()
{
    return WmfBuilder(200, 100)
        .SolidBrush(kRed).Rectangle(0, 0, 100, 100)
        .SolidBrush(kBlue).Rectangle(100, 0, 200, 50)
        .SolidBrush(kGreen).Ellipse(110, 55, 190, 95)
        .Bytes();
}

// A stamp: a metafile of `size` pixels whose one record, a STRETCHDIBITS with SRCAND, ANDs a
// bitmap onto what lies under it: white (leaving what is under it as it was) but for a blue
// `square` and a grey `band` (none when empty), so that only a device that reads what lies under
// a picture, or a layer of it drawn under the picture, shows the page through it.
inline QByteArray AndedStamp(QSize size, QRect square, QRect band = QRect())
{
    const QByteArray dib = Dib(size.width(), size.height(), 24, [square, band](int x, int y) -> uint32_t {
        if (square.contains(x, y))
            return 0x0000FF;
        return band.contains(x, y) ? 0x808080 : 0xFFFFFF;
    });
    EmfBuilder emf(size.width(), size.height());
    emf.Raw(EmfStretchDib(QRect(QPoint(0, 0), size), size.width(), size.height(), dib, kSrcAnd));
    return emf.Bytes();
}

// A metafile of `size` pixels that inverts what lies under `inverted` (DSTINVERT: an exclusive-or
// with white) and leaves the rest as it was.
inline QByteArray InvertingStamp(QSize size, QRect inverted)
{
    EmfBuilder emf(size.width(), size.height());
    emf.Raw(EmfBitBlt(inverted, kDstInvert));
    return emf.Bytes();
}

// The same figures as a PNG of 200 x 100 pixels: the raster twin of the sample metafiles.
inline QByteArray SamplePng()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.fillRect(QRect(0, 0, 100, 100), QColor(255, 0, 0));
        painter.fillRect(QRect(100, 0, 100, 50), QColor(0, 0, 255));
        painter.setBrush(QColor(0, 128, 0));
        painter.drawEllipse(QRect(110, 55, 80, 40));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace metafiletest
