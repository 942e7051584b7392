#pragma once

// Pictures of noise, which no picture format compresses: a picture of a known size that costs
// its whole size everywhere it goes (the same bytes every run for a seed). And photographs as a
// camera makes them, which a JPEG compresses as it is meant to.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace testsupport {

// The picture as the image file `format` ("PNG", "BMP", ...) writes it.
inline QByteArray ImageFileBytes(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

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
    return ImageFileBytes(image, format);
}

// A photograph of width x height pixels: smooth light and shade with fine grain, as a camera
// makes it (the same for the same seed); `grain` levels either way (a soft, well-lit picture's
// is one or two).
inline QImage PhotoImage(int width, int height, int seed, int grain = 8)
{
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t state = 2654435761u * static_cast<uint32_t>(seed + 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 28) * grain / 8 - grain;
            const double u = x / double(width);
            const double v = y / double(height);
            const auto channel = [&](double phase) {
                const double value = 128 + 90 * std::sin(6 * u + 4 * v + phase + seed) * std::cos(3 * v - 2 * u + phase);
                return std::clamp(static_cast<int>(value) + noise, 0, 255);
            };
            line[x] = qRgb(channel(0), channel(1.3), channel(2.6));
        }
    }
    return image;
}

// A photograph of 1440 x 954 pixels, the size a camera's picture is shown at in the reports.
inline QImage PhotoImage(int seed)
{
    return PhotoImage(1440, 954, seed);
}

} // namespace testsupport
