#pragma once

// Small metafiles made byte by byte: an enhanced metafile (EMF) and a placeable Windows
// metafile (WMF) of filled rectangles and ellipses, with the raw records exposed so tests can
// make them lie; and the records of bitmaps (device-independent bitmaps and the blits that
// carry them), regions, gradients, text and poly-polygons as GDI records them, each a
// QByteArray that EmfBuilder::Raw takes, so that a test can change any field first.

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>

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

// A record of raw little-endian 32-bit words.
inline QByteArray Words(std::initializer_list<uint32_t> words)
{
    QByteArray out;
    for (uint32_t w : words)
        AppendLE(out, w, 4);
    return out;
}

// An EMF record of the given type around its parameters, its size field filled in.
inline QByteArray EmfRecord(uint32_t type, const QByteArray& parameters)
{
    QByteArray out;
    AppendLE(out, type, 4);
    AppendLE(out, uint64_t(8 + parameters.size()), 4);
    return out + parameters;
}

// A rectangle as an EMF holds one: left, top, right, bottom (32 bits each).
inline QByteArray RectL(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return Words({uint32_t(left), uint32_t(top), uint32_t(right), uint32_t(bottom)});
}

// A device-independent bitmap: its BITMAPINFOHEADER (no colour table) and its rows, bottom-up
// as GDI stores them unless `topDown`. Pixels are given top row first as 0xRRGGBB, or
// 0xAARRGGBB for 32 bits a pixel (alpha premultiplied, as ALPHABLEND reads it).
struct Dib {
    QByteArray Header;
    QByteArray Bits;
    int Width = 0;
    int Height = 0;
};

inline Dib MakeDib(int width, int height, const std::function<uint32_t(int x, int y)>& pixel, int bitsPerPixel = 24,
                   bool topDown = false)
{
    Dib dib;
    dib.Width = width;
    dib.Height = height;
    dib.Header = Words({40, uint32_t(width), uint32_t(topDown ? -height : height), uint32_t(bitsPerPixel) << 16 | 1u,
                        0, 0, 0, 0, 0, 0});
    const int stride = (width * bitsPerPixel + 31) / 32 * 4;
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        QByteArray line;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            line += char(p & 0xFF);         // blue
            line += char((p >> 8) & 0xFF);  // green
            line += char((p >> 16) & 0xFF); // red
            if (bitsPerPixel == 32)
                line += char(p >> 24);
        }
        line.resize(stride, '\0');
        dib.Bits += line;
    }
    return dib;
}

// A bitmap of one bit a pixel (a colour table of black and white), all its pixels black: the
// largest bitmaps in the fewest bytes.
inline Dib MonoDib(int width, int height)
{
    Dib dib;
    dib.Width = width;
    dib.Height = height;
    dib.Header = Words({40, uint32_t(width), uint32_t(height), 1u << 16 | 1u, 0, 0, 0, 0, 2, 0, 0x000000, 0xFFFFFF});
    dib.Bits = QByteArray(qsizetype((width + 31) / 32 * 4) * height, '\0');
    return dib;
}

// A bitmap of one colour.
inline Dib SolidDib(int width, int height, uint32_t rgb, int bitsPerPixel = 24)
{
    return MakeDib(width, height, [rgb](int, int) { return rgb; }, bitsPerPixel);
}

// A bitmap of four quadrants: top left, top right, bottom left, bottom right (0xRRGGBB).
inline Dib QuadrantDib(int width, int height, uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                       uint32_t bottomRight)
{
    return MakeDib(width, height, [=](int x, int y) {
        const bool left = x < width / 2;
        if (y < height / 2)
            return left ? topLeft : topRight;
        return left ? bottomLeft : bottomRight;
    });
}

// Raster operations of the blits (ternary codes as GDI records them).
inline constexpr uint32_t kSrcCopy = 0x00CC0020;
inline constexpr uint32_t kSrcAnd = 0x008800C6;
inline constexpr uint32_t kSrcPaint = 0x00EE0086;
inline constexpr uint32_t kPatCopy = 0x00F00021;
inline constexpr uint32_t kBlackness = 0x00000042;
inline constexpr uint32_t kWhiteness = 0x00FF0062;

// The identity transform of a blit's source, six 32-bit floats.
inline QByteArray IdentityXform()
{
    return Words({0x3F800000u, 0, 0, 0x3F800000u, 0, 0});
}

// EMR_BITBLT (76) of `dest`; without a bitmap it paints the current brush by the raster
// operation (how GDI records a pattern fill).
inline QByteArray EmfBitBlt(const QRect& dest, uint32_t rop, const Dib* bitmap = nullptr, QPoint source = {})
{
    constexpr uint32_t fixed = 100;
    QByteArray p = RectL(dest.left(), dest.top(), dest.right(), dest.bottom()) +
                   Words({uint32_t(dest.x()), uint32_t(dest.y()), uint32_t(dest.width()), uint32_t(dest.height()), rop,
                          uint32_t(source.x()), uint32_t(source.y())}) +
                   IdentityXform();
    if (bitmap == nullptr)
        return EmfRecord(76, p + Words({0, 0, 0, 0, 0, 0}));
    p += Words({0, 0, fixed, uint32_t(bitmap->Header.size()), fixed + uint32_t(bitmap->Header.size()),
                uint32_t(bitmap->Bits.size())});
    return EmfRecord(76, p + bitmap->Header + bitmap->Bits);
}

// EMR_STRETCHBLT (77): the whole bitmap stretched into `dest`.
inline QByteArray EmfStretchBlt(const QRect& dest, uint32_t rop, const Dib& bitmap)
{
    constexpr uint32_t fixed = 108;
    const QByteArray p = RectL(dest.left(), dest.top(), dest.right(), dest.bottom()) +
                         Words({uint32_t(dest.x()), uint32_t(dest.y()), uint32_t(dest.width()), uint32_t(dest.height()),
                                rop, 0, 0}) +
                         IdentityXform() +
                         Words({0, 0, fixed, uint32_t(bitmap.Header.size()), fixed + uint32_t(bitmap.Header.size()),
                                uint32_t(bitmap.Bits.size()), uint32_t(bitmap.Width), uint32_t(bitmap.Height)});
    return EmfRecord(77, p + bitmap.Header + bitmap.Bits);
}

// EMR_SETDIBITSTODEVICE (80): the bitmap's pixels at `dest`, unscaled, all its scan lines.
inline QByteArray EmfSetDIBitsToDevice(QPoint dest, const Dib& bitmap)
{
    constexpr uint32_t fixed = 76;
    const QByteArray p = RectL(dest.x(), dest.y(), dest.x() + bitmap.Width - 1, dest.y() + bitmap.Height - 1) +
                         Words({uint32_t(dest.x()), uint32_t(dest.y()), 0, 0, uint32_t(bitmap.Width),
                                uint32_t(bitmap.Height), fixed, uint32_t(bitmap.Header.size()),
                                fixed + uint32_t(bitmap.Header.size()), uint32_t(bitmap.Bits.size()), 0, 0,
                                uint32_t(bitmap.Height)});
    return EmfRecord(80, p + bitmap.Header + bitmap.Bits);
}

// EMR_STRETCHDIBITS (81): the whole bitmap stretched into `dest`.
inline QByteArray EmfStretchDIBits(const QRect& dest, const Dib& bitmap, uint32_t rop = kSrcCopy)
{
    constexpr uint32_t fixed = 80;
    const QByteArray p = RectL(dest.left(), dest.top(), dest.right(), dest.bottom()) +
                         Words({uint32_t(dest.x()), uint32_t(dest.y()), 0, 0, uint32_t(bitmap.Width),
                                uint32_t(bitmap.Height), fixed, uint32_t(bitmap.Header.size()),
                                fixed + uint32_t(bitmap.Header.size()), uint32_t(bitmap.Bits.size()), 0, rop,
                                uint32_t(dest.width()), uint32_t(dest.height())});
    return EmfRecord(81, p + bitmap.Header + bitmap.Bits);
}

// EMR_ALPHABLEND (114): the whole bitmap blended into `dest` with a constant alpha and, when
// `perPixelAlpha`, the bitmap's own premultiplied alpha (AC_SRC_ALPHA).
inline QByteArray EmfAlphaBlend(const QRect& dest, const Dib& bitmap, uint8_t constantAlpha, bool perPixelAlpha)
{
    constexpr uint32_t fixed = 108;
    const uint32_t blend = uint32_t(constantAlpha) << 16 | (perPixelAlpha ? 1u << 24 : 0u);
    const QByteArray p = RectL(dest.left(), dest.top(), dest.right(), dest.bottom()) +
                         Words({uint32_t(dest.x()), uint32_t(dest.y()), uint32_t(dest.width()), uint32_t(dest.height()),
                                blend, 0, 0}) +
                         IdentityXform() +
                         Words({0, 0, fixed, uint32_t(bitmap.Header.size()), fixed + uint32_t(bitmap.Header.size()),
                                uint32_t(bitmap.Bits.size()), uint32_t(bitmap.Width), uint32_t(bitmap.Height)});
    return EmfRecord(114, p + bitmap.Header + bitmap.Bits);
}

// A region as GDI records it (RGNDATA): its header and its rectangles (right and bottom
// outside the region, as GDI's own).
inline QByteArray RegionData(const QList<QRect>& rects)
{
    QRect bound;
    for (const QRect& r : rects)
        bound = bound.united(r);
    QByteArray out = Words({32, 1, uint32_t(rects.size()), uint32_t(rects.size() * 16)}) +
                     RectL(bound.left(), bound.top(), bound.left() + bound.width(), bound.top() + bound.height());
    for (const QRect& r : rects)
        out += RectL(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    return out;
}

inline QByteArray RegionBounds(const QList<QRect>& rects)
{
    QRect bound;
    for (const QRect& r : rects)
        bound = bound.united(r);
    return RectL(bound.left(), bound.top(), bound.right(), bound.bottom());
}

// EMR_FILLRGN (71): the region filled with the brush in handle slot `brush`.
inline QByteArray EmfFillRgn(uint32_t brush, const QList<QRect>& rects)
{
    const QByteArray region = RegionData(rects);
    return EmfRecord(71, RegionBounds(rects) + Words({uint32_t(region.size()), brush}) + region);
}

// EMR_FRAMERGN (72): a border `width` x `height` wide inside the region's edge, in the brush
// of slot `brush`.
inline QByteArray EmfFrameRgn(uint32_t brush, const QList<QRect>& rects, int32_t width, int32_t height)
{
    const QByteArray region = RegionData(rects);
    return EmfRecord(72, RegionBounds(rects) +
                             Words({uint32_t(region.size()), brush, uint32_t(width), uint32_t(height)}) + region);
}

// EMR_INVERTRGN (73) and EMR_PAINTRGN (74, the current brush).
inline QByteArray EmfInvertRgn(const QList<QRect>& rects)
{
    const QByteArray region = RegionData(rects);
    return EmfRecord(73, RegionBounds(rects) + Words({uint32_t(region.size())}) + region);
}

inline QByteArray EmfPaintRgn(const QList<QRect>& rects)
{
    const QByteArray region = RegionData(rects);
    return EmfRecord(74, RegionBounds(rects) + Words({uint32_t(region.size())}) + region);
}

// EMR_EXTSELECTCLIPRGN (75): the clip combined with the region (device units) by `mode`
// (RGN_AND 1, RGN_OR 2, RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5); no rectangles with RGN_COPY is
// the whole picture again.
inline QByteArray EmfExtSelectClipRgn(uint32_t mode, const QList<QRect>& rects)
{
    const QByteArray region = rects.isEmpty() ? QByteArray() : RegionData(rects);
    return EmfRecord(75, Words({uint32_t(region.size()), mode}) + region);
}

// A vertex of EMR_GRADIENTFILL: a point and a colour of 16 bits a channel.
struct GradientVertex {
    int32_t X;
    int32_t Y;
    uint32_t Rgb; // 0xRRGGBB, each channel widened to 16 bits
};

inline constexpr uint32_t kGradientRectH = 0;
inline constexpr uint32_t kGradientRectV = 1;
inline constexpr uint32_t kGradientTriangle = 2;

// EMR_GRADIENTFILL (118): rectangles (two vertex indexes each) or triangles (three).
inline QByteArray EmfGradientFill(uint32_t mode, const QList<GradientVertex>& vertices,
                                  const QList<QList<uint32_t>>& objects)
{
    QByteArray p = RectL(0, 0, 0, 0) + Words({uint32_t(vertices.size()), uint32_t(objects.size()), mode});
    for (const GradientVertex& v : vertices) {
        p += Words({uint32_t(v.X), uint32_t(v.Y)});
        for (int shift : {16, 8, 0})
            AppendLE(p, ((v.Rgb >> shift) & 0xFF) * 0x101, 2);
        AppendLE(p, 0, 2);
    }
    for (const QList<uint32_t>& object : objects)
        for (uint32_t index : object)
            AppendLE(p, index, 4);
    return EmfRecord(118, p);
}

// EMR_EXTTEXTOUTW (84) of `text` at `at` (UTF-16, padded to whole words), with the same
// advance for every character after it, as GDI records them.
inline QByteArray EmfExtTextOutW(QPoint at, const QString& text, int32_t advance = 10)
{
    constexpr uint32_t fixed = 76;
    const uint32_t chars = uint32_t(text.size());
    const uint32_t textBytes = (chars * 2 + 3) / 4 * 4;
    QByteArray p = RectL(0, 0, -1, -1) + Words({1, 0, 0}) +
                   Words({uint32_t(at.x()), uint32_t(at.y()), chars, fixed, 0}) + RectL(0, 0, -1, -1) +
                   Words({fixed + textBytes});
    QByteArray units;
    for (QChar c : text)
        AppendLE(units, c.unicode(), 2);
    units.resize(textBytes, '\0');
    p += units;
    for (uint32_t i = 0; i < chars; ++i)
        AppendLE(p, uint32_t(advance), 4);
    return EmfRecord(84, p);
}

// EMR_POLYPOLYGON16 (91): each polygon a list of 16-bit points.
inline QByteArray EmfPolyPolygon16(const QList<QList<QPoint>>& polygons)
{
    uint32_t total = 0;
    for (const QList<QPoint>& polygon : polygons)
        total += uint32_t(polygon.size());
    QByteArray p = RectL(0, 0, 0, 0) + Words({uint32_t(polygons.size()), total});
    for (const QList<QPoint>& polygon : polygons)
        AppendLE(p, uint64_t(polygon.size()), 4);
    for (const QList<QPoint>& polygon : polygons)
        for (const QPoint& point : polygon) {
            AppendLE(p, uint16_t(point.x()), 2);
            AppendLE(p, uint16_t(point.y()), 2);
        }
    return EmfRecord(91, p);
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

} // namespace metafiletest
