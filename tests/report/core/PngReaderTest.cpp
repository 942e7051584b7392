// PNG pictures read by libpng under the program's own handlers: every kind of pixel the format
// has reads as the samples the stream was made of (and as Qt's reader gives it, which the
// program used before), damaged streams are refused with nothing on standard error, and a
// picture past the pixels a reader goes through is refused by its header, whatever Qt's
// allocation limit is.

#include "CapturedStderr.h"
#include "PngStreams.h"

#include "report/core/gui/PictureBounds.h"
#include "report/core/gui/PngReader.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using testsupport::PngChunk;
using testsupport::PngOf;
using testsupport::PngSamples;

constexpr int kWidth = 13; // odd sides: the last byte of a row is part full, every pass of Adam7 has pixels
constexpr int kHeight = 11;

enum ColourType { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct PixelKind {
    const char* name;
    int colourType;
    int depth;
    bool transparency; // a tRNS chunk
    bool interlaced;
};

const PixelKind kKinds[] = {
    {"grey of 1 bit", kGrey, 1, false, false},
    {"grey of 2 bits", kGrey, 2, false, false},
    {"grey of 4 bits", kGrey, 4, false, false},
    {"grey of 8 bits", kGrey, 8, false, false},
    {"grey of 16 bits", kGrey, 16, false, false},
    {"grey of 8 bits with a transparent grey", kGrey, 8, true, false},
    {"grey of 16 bits with a transparent grey", kGrey, 16, true, false},
    {"grey and alpha of 8 bits", kGreyAlpha, 8, false, false},
    {"grey and alpha of 16 bits", kGreyAlpha, 16, false, false},
    {"palette of 1 bit", kPalette, 1, false, false},
    {"palette of 4 bits with transparency", kPalette, 4, true, false},
    {"palette of 8 bits", kPalette, 8, false, false},
    {"palette of 8 bits with transparency", kPalette, 8, true, false},
    {"RGB of 8 bits", kRgb, 8, false, false},
    {"RGB of 16 bits", kRgb, 16, false, false},
    {"RGB of 8 bits with a transparent colour", kRgb, 8, true, false},
    {"RGBA of 8 bits", kRgba, 8, false, false},
    {"RGBA of 16 bits", kRgba, 16, false, false},
    {"RGB of 8 bits interlaced", kRgb, 8, false, true},
    {"palette of 2 bits interlaced", kPalette, 2, true, true},
    {"grey and alpha of 16 bits interlaced", kGreyAlpha, 16, false, true},
};

int Channels(int colourType)
{
    switch (colourType) {
    case kRgb: return 3;
    case kGreyAlpha: return 2;
    case kRgba: return 4;
    default: return 1;
    }
}

// A sample of `depth` bits as 8: the low depths scaled to the full range, 16 bits rounded.
int Eight(uint32_t value, int depth)
{
    if (depth == 16)
        return int((value * 255 + 32767) / 65535);
    return int(value * 255 / ((1u << depth) - 1));
}

QRgb PaletteColour(uint32_t index)
{
    return qRgb(int(index * 11 % 256), int(index * 53 % 256), int(index * 97 % 256));
}

int PaletteAlpha(uint32_t index)
{
    return int(index * 40 % 256);
}
constexpr uint32_t kTransparentEntries = 3; // palette entries the transparency chunk gives

struct Made {
    QByteArray bytes;
    std::function<QRgb(int x, int y)> expected; // non-premultiplied
};

Made Make(const PixelKind& kind)
{
    PngSamples s{kWidth, kHeight, kind.depth, Channels(kind.colourType), {}};
    const uint32_t range = kind.colourType == kPalette ? std::min(1u << kind.depth, 200u) : 1u << kind.depth;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < s.channels; ++c)
                s.values.push_back(uint32_t((x * 7 + y * 13 + c * 29) * 2654435761u >> 7) % range);
    QByteArray before;
    if (kind.colourType == kPalette) {
        QByteArray palette;
        for (uint32_t i = 0; i < range; ++i) {
            const QRgb c = PaletteColour(i);
            palette += char(qRed(c));
            palette += char(qGreen(c));
            palette += char(qBlue(c));
        }
        before += PngChunk("PLTE", palette);
    }
    // The transparent grey or colour is that of the first pixel.
    QByteArray transparent;
    if (kind.transparency && kind.colourType == kPalette) {
        for (uint32_t i = 0; i < kTransparentEntries; ++i)
            transparent += char(PaletteAlpha(i));
    } else if (kind.transparency) {
        for (int c = 0; c < s.channels; ++c)
            transparent += char(s.At(0, 0, c) >> 8) + QByteArray(1, char(s.At(0, 0, c) & 0xFF));
    }
    if (kind.transparency)
        before += PngChunk("tRNS", transparent);
    const auto expected = [s, kind](int x, int y) {
        const int d = kind.depth;
        const auto at = [&](int c) { return s.At(x, y, c); };
        const auto isTransparent = [&] {
            for (int c = 0; c < s.channels; ++c)
                if (at(c) != s.At(0, 0, c))
                    return false;
            return true;
        };
        switch (kind.colourType) {
        case kGrey: {
            const int g = Eight(at(0), d);
            return qRgba(g, g, g, kind.transparency && isTransparent() ? 0 : 255);
        }
        case kGreyAlpha: {
            const int g = Eight(at(0), d);
            return qRgba(g, g, g, Eight(at(1), d));
        }
        case kPalette: {
            const QRgb c = PaletteColour(at(0));
            const int alpha = kind.transparency && at(0) < kTransparentEntries ? PaletteAlpha(at(0)) : 255;
            return qRgba(qRed(c), qGreen(c), qBlue(c), alpha);
        }
        case kRgb:
            return qRgba(Eight(at(0), d), Eight(at(1), d), Eight(at(2), d), kind.transparency && isTransparent() ? 0 : 255);
        default:
            return qRgba(Eight(at(0), d), Eight(at(1), d), Eight(at(2), d), Eight(at(3), d));
        }
    };
    return {PngOf(s, kind.colourType, kind.interlaced, before), expected};
}

// The largest difference of two pixels' channels; colours of pixels wholly transparent do not
// count.
int Difference(QRgb a, QRgb b)
{
    if (qAlpha(a) == 0 && qAlpha(b) == 0)
        return 0;
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

QImage ReadByQt(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

TEST(PngReader, EveryKindOfPixelReadsAsItsSamples)
{
    for (const PixelKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const Made made = Make(kind);
        EXPECT_EQ(PngSize(made.bytes), QSize(kWidth, kHeight));
        const QImage image = ReadPng(made.bytes);
        ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
        const bool alpha = kind.transparency || kind.colourType == kGreyAlpha || kind.colourType == kRgba;
        EXPECT_EQ(image.format(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const QImage qt = ReadByQt(made.bytes).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(qt.size(), image.size());
        // Rounded from 16 bits, a sample may land on either side of a half.
        const int tolerance = kind.depth == 16 ? 1 : 0;
        int wrong = 0;
        int unlikeQt = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const QRgb read = image.pixel(x, y);
                if (Difference(read, made.expected(x, y)) > tolerance && wrong++ == 0)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << read << " for " << made.expected(x, y);
                if (Difference(read, qt.pixel(x, y)) > tolerance && unlikeQt++ == 0)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << read << ", Qt's " << qt.pixel(x, y);
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(unlikeQt, 0);
    }
}

TEST(PngReader, DamagedStreamsAreRefusedWithoutAWord)
{
    for (const testsupport::DamagedPng& damaged : testsupport::DamagedPngs()) {
        SCOPED_TRACE(damaged.name);
        const testsupport::CapturedStderr err;
        EXPECT_TRUE(ReadPng(damaged.bytes).isNull());
        EXPECT_EQ(PngSize(damaged.bytes), damaged.sizeReadable ? QSize(40, 20) : QSize());
        EXPECT_EQ(err.Text(), "");
    }
    // Not a PNG stream at all.
    EXPECT_FALSE(IsPngStream(QByteArray("\x89PNG\r\n\x1A", 7)));
    EXPECT_TRUE(ReadPng(QByteArray("GIF89a")).isNull());
    EXPECT_EQ(PngSize(QByteArray()), QSize());
}

TEST(PngReader, APicturePastTheBoundIsRefusedAtItsHeaderWhateverQtsLimit)
{
    // Qt's allocation limit is not the readers' bound: at one megabyte a picture of 600 x 600
    // pixels of four bytes still reads.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    const QImage within = ReadPng(testsupport::RedPng(600, 600));
    QImageReader::setAllocationLimit(limit);
    EXPECT_EQ(within.size(), QSize(600, 600));
    EXPECT_EQ(QColor(within.pixel(599, 599)), QColor(255, 0, 0));
    // A header past the pixels a reader goes through is refused before any row is read, whole
    // or at any size; its size is still told.
    const QByteArray past = testsupport::PngSignature() + PngChunk("IHDR", testsupport::PngHeaderData(40000, 30000, 1, 0))
                            + PngChunk("IDAT", testsupport::Deflated(QByteArray(5001, '\0'))) + PngChunk("IEND", {});
    EXPECT_GT(qint64{40000} * 30000, kMaxReadPicturePixels);
    EXPECT_EQ(PngSize(past), QSize(40000, 30000));
    const testsupport::CapturedStderr err;
    EXPECT_TRUE(ReadPng(past).isNull());
    PictureBytesInput input(past);
    EXPECT_TRUE(ReadPngAt(input, QSize(400, 300)).isNull());
    EXPECT_EQ(err.Text(), "");
}

} // namespace
