#pragma once

// Pictures of noise, which no picture format compresses: a picture of a known size that costs
// its whole size everywhere it goes (the same bytes every run for a seed).

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace testsupport {

// A width x height picture of 24-bit noise from `seed`, as the image file `format` ("PNG",
// "BMP", ...) writes it.
inline QByteArray NoiseImage(int width, int height, uint32_t seed, const char* format)
{
    QImage image(width, height, QImage::Format_RGB888);
    uint32_t state = seed;
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < 3 * image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = static_cast<uchar>(state >> 24);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace testsupport
