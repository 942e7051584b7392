#pragma once

// Photographs of a camera's or a phone's size (12 to 100 megapixels and more) made in a blink:
// one colour with a patch of another in the top-left corner, as JPEG, PNG and BMP files of
// exactly that many pixels. A JPEG is written block by block (each 8 x 8 block one colour: its
// DC value alone, its AC coefficients none), a PNG of rows each deflated once and repeated (each
// ends on a full flush, so that the compressed rows stand side by side), a BMP as a sparse file
// (its rows black where they are not written: only the patch's are). Every reader decodes them
// whole, as any photograph, whatever size it reads them at.

#include "PngStreams.h"

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One colour and a patch of another in the picture's top-left corner (whole 8 x 8 blocks).
struct FlatPhotograph {
    int width = 0;
    int height = 0;
    QRgb colour = qRgb(200, 120, 40);
    QRgb patchColour = qRgb(20, 40, 200);
    // The patch: a quarter of each side, rounded down to whole blocks.
    QRect Patch() const { return QRect(0, 0, width / 4 / 8 * 8, height / 4 / 8 * 8); }
};

namespace flatphotos {

// Bits written most significant first, 0xFF bytes stuffed with a zero as JPEG's data needs.
class JpegBits {
public:
    void Put(uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = uint8_t(byte_ << 1 | ((bits >> i) & 1u));
            if (++held_ == 8)
                Flush();
        }
    }
    QByteArray Finish()
    {
        while (held_ != 0)
            Put(1, 1); // padded with ones
        return out_;
    }

private:
    void Flush()
    {
        out_.append(char(byte_));
        if (byte_ == 0xFF)
            out_.append('\0');
        byte_ = 0;
        held_ = 0;
    }
    QByteArray out_;
    uint8_t byte_ = 0;
    int held_ = 0;
};

inline void Put16(QByteArray& out, uint16_t value)
{
    out.append(char(value >> 8)).append(char(value & 0xFF));
}

// The DC value of a block of one level (0 to 255): eight times its distance from the middle,
// with a quantisation of 1.
inline int DcOf(double level)
{
    return int(std::lround(8 * (level - 128)));
}

} // namespace flatphotos

// A baseline JPEG of the photograph, its colour at full resolution (three components, 4:4:4).
inline QByteArray FlatJpeg(const FlatPhotograph& p)
{
    using namespace flatphotos;
    QByteArray out("\xFF\xD8", 2);
    // The quantisation: every coefficient by 1.
    out += QByteArray("\xFF\xDB", 2);
    Put16(out, 2 + 65);
    out.append('\0');
    out.append(QByteArray(64, '\x01'));
    // The frame.
    out += QByteArray("\xFF\xC0", 2);
    Put16(out, 8 + 3 * 3);
    out.append('\x08');
    Put16(out, uint16_t(p.height));
    Put16(out, uint16_t(p.width));
    out.append('\x03');
    for (int c = 1; c <= 3; ++c)
        out.append(char(c)).append('\x11').append('\0');
    // The tables: DC differences of categories 0 to 11, each a code of 4 bits (0000 to 1011);
    // the AC coefficients only ever end at once, a code of 1 bit (0).
    out += QByteArray("\xFF\xC4", 2);
    Put16(out, 2 + (1 + 16 + 12) + (1 + 16 + 1));
    out.append('\x00');
    QByteArray dcBits(16, '\0');
    dcBits[3] = 12;
    out += dcBits;
    for (int v = 0; v < 12; ++v)
        out.append(char(v));
    out.append('\x10');
    QByteArray acBits(16, '\0');
    acBits[0] = 1;
    out += acBits;
    out.append('\0');
    // The scan: all three components with those tables.
    out += QByteArray("\xFF\xDA", 2);
    Put16(out, 6 + 2 * 3);
    out.append('\x03');
    for (int c = 1; c <= 3; ++c)
        out.append(char(c)).append('\0');
    out.append('\0').append('\x3F').append('\0');

    const auto levels = [](QRgb rgb, int component) {
        const double r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
        if (component == 0)
            return 0.299 * r + 0.587 * g + 0.114 * b;
        if (component == 1)
            return -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
        return 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
    };
    const int blocksAcross = (p.width + 7) / 8;
    const int blocksDown = (p.height + 7) / 8;
    const QRect patch = p.Patch();
    JpegBits bits;
    int previous[3] = {0, 0, 0};
    for (int by = 0; by < blocksDown; ++by) {
        for (int bx = 0; bx < blocksAcross; ++bx) {
            const bool inPatch = patch.contains(bx * 8, by * 8);
            const QRgb rgb = inPatch ? p.patchColour : p.colour;
            for (int c = 0; c < 3; ++c) {
                const int dc = DcOf(levels(rgb, c));
                const int difference = dc - previous[c];
                previous[c] = dc;
                const int magnitude = std::abs(difference);
                int category = 0;
                while ((1 << category) <= magnitude)
                    ++category;
                bits.Put(uint32_t(category), 4);
                if (category > 0)
                    bits.Put(uint32_t(difference > 0 ? difference : difference + (1 << category) - 1), category);
                bits.Put(0, 1); // the block ends
            }
        }
    }
    out += bits.Finish();
    out += QByteArray("\xFF\xD9", 2);
    return out;
}

namespace flatphotos {

// One row deflated alone, ending on a full flush (byte-aligned, no reference to what came
// before), and the row's checksum.
struct DeflatedRow {
    QByteArray Bytes;
    uLong Adler = 1;
    uLong Length = 0;
};

inline DeflatedRow Deflate(const QByteArray& raw)
{
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(raw.size())) + 64), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FULL_FLUSH);
    out.truncate(out.size() - qsizetype(stream.avail_out));
    deflateEnd(&stream);
    return {out, adler32(1, reinterpret_cast<const Bytef*>(raw.constData()), uInt(raw.size())), uLong(raw.size())};
}

} // namespace flatphotos

// An 8-bit RGB PNG of the photograph.
inline QByteArray FlatPng(const FlatPhotograph& p)
{
    using namespace flatphotos;
    const QRect patch = p.Patch();
    const auto row = [&](bool withPatch) {
        QByteArray raw(1 + 3 * qsizetype(p.width), '\0');
        for (int x = 0; x < p.width; ++x) {
            const QRgb rgb = withPatch && x < patch.right() + 1 ? p.patchColour : p.colour;
            raw[1 + 3 * x] = char(qRed(rgb));
            raw[2 + 3 * x] = char(qGreen(rgb));
            raw[3 + 3 * x] = char(qBlue(rgb));
        }
        return Deflate(raw);
    };
    const DeflatedRow plain = row(false);
    const DeflatedRow patched = row(true);
    QByteArray data("\x78\x01", 2); // zlib's header: deflate, fastest
    uLong adler = 1;
    for (int y = 0; y < p.height; ++y) {
        const DeflatedRow& r = y <= patch.bottom() && !patch.isEmpty() ? patched : plain;
        data += r.Bytes;
        adler = adler32_combine(adler, r.Adler, z_off_t(r.Length));
    }
    data += QByteArray("\x03\x00", 2); // the last block, empty
    data += PngBigEndian32(uint32_t(adler));
    return PngSignature() + PngChunk("IHDR", PngHeaderData(uint32_t(p.width), uint32_t(p.height), 8, 2)) + PngChunk("IDAT", data)
           + PngChunk("IEND", {});
}

// A 24-bit BMP of the photograph written at `path` as a sparse file: black but for the patch,
// whose rows alone are written (its colour is patchColour; `colour` is not used).
inline bool WriteFlatBmp(const std::string& path, const FlatPhotograph& p)
{
    const qint64 rowBytes = (qint64{p.width} * 3 + 3) / 4 * 4;
    const qint64 size = 54 + rowBytes * p.height;
    QByteArray header("BM", 2);
    const auto put32 = [&header](uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        header.append(b, 4);
    };
    const auto put16 = [&header](uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        header.append(b, 2);
    };
    put32(uint32_t(size));
    put32(0);
    put32(54);
    put32(40);
    put32(uint32_t(p.width));
    put32(uint32_t(p.height));
    put16(1);
    put16(24);
    put32(0);
    put32(uint32_t(rowBytes * p.height));
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::pwrite(fd, header.constData(), size_t(header.size()), 0) == header.size() && ::ftruncate(fd, size) == 0;
    const QRect patch = p.Patch();
    QByteArray patchRow(3 * qsizetype(patch.width()), '\0');
    for (int x = 0; x < patch.width(); ++x) {
        patchRow[3 * x] = char(qBlue(p.patchColour));
        patchRow[3 * x + 1] = char(qGreen(p.patchColour));
        patchRow[3 * x + 2] = char(qRed(p.patchColour));
    }
    for (int y = 0; ok && y < patch.height(); ++y) {
        const qint64 at = 54 + rowBytes * (p.height - 1 - y); // bottom up
        ok = ::pwrite(fd, patchRow.constData(), size_t(patchRow.size()), at) == patchRow.size();
    }
    return ::close(fd) == 0 && ok;
}

} // namespace testsupport
