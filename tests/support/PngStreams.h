#pragma once

// PNG streams made chunk by chunk from their samples, with zlib's deflate and checksum (as the
// format defines them), independent of libpng and of Qt: sound pictures of every kind of pixel
// the format has, and damaged ones, each broken in one way libpng refuses or warns about.
// Whoever links these links zlib (ZLIB::ZLIB).

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

inline QByteArray PngBigEndian32(uint32_t value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// One chunk: length, type, data, checksum (the checksum off by one bit when `badChecksum`).
inline QByteArray PngChunk(const char* type, const QByteArray& data, bool badChecksum = false)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    uint32_t checksum = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
    if (badChecksum)
        checksum ^= 1;
    return PngBigEndian32(uint32_t(data.size())) + typed + PngBigEndian32(checksum);
}

inline QByteArray PngHeaderData(uint32_t width, uint32_t height, int depth, int colourType, int interlace = 0)
{
    return PngBigEndian32(width) + PngBigEndian32(height) + char(depth) + char(colourType) + char(0) + char(0) +
           char(interlace);
}

inline QByteArray Deflated(const QByteArray& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
    out.truncate(qsizetype(size));
    return out;
}

inline QByteArray PngSignature()
{
    return QByteArray("\x89PNG\r\n\x1A\n", 8);
}

// The samples of a picture: `channels` values of `depth` bits for each pixel, row by row.
struct PngSamples {
    int width = 0;
    int height = 0;
    int depth = 8;
    int channels = 1;
    std::vector<uint32_t> values; // width * height * channels
    uint32_t At(int x, int y, int channel) const { return values[size_t((y * width + x) * channels + channel)]; }
};

// The rows of the samples as the format stores them: each row a filter byte (none) and its
// samples packed most significant bit first, 16-bit ones big-endian; interlaced, the seven
// passes of Adam7 one after another.
inline QByteArray PngRawRows(const PngSamples& s, bool interlaced)
{
    struct Pass {
        int x0, y0, dx, dy;
    };
    const std::vector<Pass> passes = interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                                : std::vector<Pass>{{0, 0, 1, 1}};
    QByteArray raw;
    for (const Pass& p : passes) {
        for (int y = p.y0; y < s.height; y += p.dy) {
            if (p.x0 >= s.width)
                break;
            raw.append('\0');
            uint32_t bits = 0;
            int held = 0;
            for (int x = p.x0; x < s.width; x += p.dx) {
                for (int c = 0; c < s.channels; ++c) {
                    const uint32_t v = s.At(x, y, c);
                    if (s.depth == 16) {
                        raw.append(char(v >> 8)).append(char(v & 0xFF));
                        continue;
                    }
                    bits = bits << s.depth | v;
                    held += s.depth;
                    if (held == 8) {
                        raw.append(char(bits));
                        bits = 0;
                        held = 0;
                    }
                }
            }
            if (held > 0)
                raw.append(char(bits << (8 - held)));
        }
    }
    return raw;
}

// A sound stream of the samples: header, the chunks between it and the image data (a palette,
// a transparency), the image data, the end.
inline QByteArray PngOf(const PngSamples& s, int colourType, bool interlaced = false, const QByteArray& beforeData = {})
{
    return PngSignature() + PngChunk("IHDR", PngHeaderData(uint32_t(s.width), uint32_t(s.height), s.depth, colourType, interlaced))
           + beforeData + PngChunk("IDAT", Deflated(PngRawRows(s, interlaced))) + PngChunk("IEND", {});
}

// A red picture of 8-bit RGB, width x height.
inline QByteArray RedPng(int width, int height)
{
    PngSamples s{width, height, 8, 3, {}};
    for (int i = 0; i < width * height; ++i)
        s.values.insert(s.values.end(), {255, 0, 0});
    return PngOf(s, 2);
}

// A sound picture of 1-bit grey, width x height, all black, made without holding its samples:
// one that passes a limit of pixels in a few kilobytes.
inline QByteArray BlackPng(uint32_t width, uint32_t height)
{
    const QByteArray row = '\0' + QByteArray(qsizetype((width + 7) / 8), '\0');
    QByteArray rows;
    rows.reserve(row.size() * qsizetype(height));
    for (uint32_t y = 0; y < height; ++y)
        rows += row;
    return PngSignature() + PngChunk("IHDR", PngHeaderData(width, height, 1, 0)) + PngChunk("IDAT", Deflated(rows)) +
           PngChunk("IEND", {});
}

struct DamagedPng {
    const char* name;
    QByteArray bytes;
    // The damage lies past the chunks before the image data, and libpng says nothing of it until
    // it reads the pixels: the picture's size reads.
    bool sizeReadable;
};

// Pictures of 40 x 20 pixels, each broken in one way.
inline std::vector<DamagedPng> DamagedPngs()
{
    const int w = 40;
    const int h = 20;
    QByteArray rows;
    for (int y = 0; y < h; ++y)
        rows += '\0' + QByteArray(3 * w, '\x7F');
    const QByteArray header = PngChunk("IHDR", PngHeaderData(w, h, 8, 2));
    const QByteArray data = PngChunk("IDAT", Deflated(rows));
    const QByteArray end = PngChunk("IEND", {});
    QByteArray scrambled = Deflated(rows);
    scrambled[5] = char(scrambled[5] ^ 0xFF);
    scrambled[6] = char(scrambled[6] ^ 0x55);
    QByteArray indexRows;
    for (int y = 0; y < h; ++y)
        indexRows += '\0' + QByteArray(w, '\x01');
    const QByteArray sig = PngSignature();
    return {
        {"the header's checksum broken", sig + PngChunk("IHDR", PngHeaderData(w, h, 8, 2), true) + data + end, false},
        {"the image data's checksum broken", sig + header + PngChunk("IDAT", Deflated(rows), true) + end, true},
        {"the end chunk's checksum broken", sig + header + data + PngChunk("IEND", {}, true), true},
        {"a text chunk's checksum broken", sig + header + PngChunk("tEXt", QByteArray("Comment\0hi", 10), true) + data + end,
         false},
        {"the image data's compression damaged", sig + header + PngChunk("IDAT", scrambled) + end, true},
        {"the image data short of its rows", sig + header + PngChunk("IDAT", Deflated(rows.left(100))) + end, true},
        {"a bit depth the format lacks", sig + PngChunk("IHDR", PngHeaderData(w, h, 7, 2)) + data + end, false},
        {"a palette picture without its palette",
         sig + PngChunk("IHDR", PngHeaderData(w, h, 8, 3)) + PngChunk("IDAT", Deflated(indexRows)) + end, false},
        {"cut short in its image data", (sig + header + data + end).left(60), true},
    };
}

} // namespace testsupport
