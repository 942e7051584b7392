#pragma once

// Small metafiles made byte by byte: an enhanced metafile (EMF) and a placeable Windows
// metafile (WMF) of filled rectangles and ellipses, with the raw records exposed so tests can
// make them lie.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <cstdint>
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
