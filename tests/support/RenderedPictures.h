#pragma once

// Reading a picture as a reader nobody here wrote rendered it (LibreOffice, libwmf's wmf2gd):
// where the drawing landed, whether a part of it is hatched and which way its lines run, and
// whether a line of text reads in its order or with its letters turned round. The readers
// anti-alias and scale as they like, so every test here is a share or a likeness, never a pixel.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QVector>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace testsupport::pictures {

// The drawings these tests render carry a black square of this many pixels in their top-left
// and bottom-right corners, so that the box of the black pixels of a rendering is the drawing.
inline constexpr int kMarkerSize = 4;

inline void DrawMarkers(QPainter& painter, QSize drawing)
{
    painter.fillRect(QRect(0, 0, kMarkerSize, kMarkerSize), Qt::black);
    painter.fillRect(QRect(drawing.width() - kMarkerSize, drawing.height() - kMarkerSize, kMarkerSize, kMarkerSize),
                     Qt::black);
}

inline bool IsBlack(QRgb pixel)
{
    return qRed(pixel) < 80 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

// A pixel a reader painted in the colour: nearer to it than to white and to black.
inline bool IsOfColour(QRgb pixel, const QColor& colour)
{
    const auto distance = [&](int r, int g, int b) {
        return std::hypot(qRed(pixel) - r, qGreen(pixel) - g, qBlue(pixel) - b);
    };
    const double toColour = distance(colour.red(), colour.green(), colour.blue());
    return toColour < distance(255, 255, 255) && toColour < distance(0, 0, 0) && toColour < 150;
}

// The pixels of the part a reader painted blue: far more blue than red or green, as blue text
// over white is painted; a colour drawn at half its resolution keeps few of them.
inline int CountBlue(const QImage& image, const QRect& part)
{
    int n = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qBlue(p) > 150 && qBlue(p) - qRed(p) > 100 && qBlue(p) - qGreen(p) > 100 ? 1 : 0;
        }
    return n;
}

// The box of the black pixels: the drawing, from marker to marker.
inline QRect DrawingBox(const QImage& rendered)
{
    QRect box;
    for (int y = 0; y < rendered.height(); ++y)
        for (int x = 0; x < rendered.width(); ++x)
            if (IsBlack(rendered.pixel(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// A part of a drawing of `size` as the rendering placed it, given the drawing's box there.
inline QRect Mapped(const QRectF& part, QSize size, const QRect& box)
{
    const double sx = double(box.width()) / size.width();
    const double sy = double(box.height()) / size.height();
    return QRectF(box.left() + part.left() * sx, box.top() + part.top() * sy, part.width() * sx, part.height() * sy)
        .toAlignedRect();
}

// The directions a hatch's lines run: right, down, down to the right ("\"), up to the right ("/").
enum Direction { kAcross, kDown, kFalling, kRising };

// How the pixels of a colour lie in a part of a picture: the share of the part they cover, and
// for each direction the share of them whose next pixel that way is of the colour too.
struct HatchReading {
    double cover = 0;
    std::array<double, 4> along{};
};

inline HatchReading ReadHatch(const QImage& image, const QRect& part, const QColor& colour)
{
    static const QPoint steps[4] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    HatchReading reading;
    const QRect inside = part.intersected(image.rect().adjusted(1, 1, -1, -1));
    int coloured = 0;
    std::array<int, 4> followed{};
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (!IsOfColour(image.pixel(x, y), colour))
                continue;
            ++coloured;
            for (int d = 0; d < 4; ++d)
                followed[d] += IsOfColour(image.pixel(QPoint(x, y) + steps[d]), colour) ? 1 : 0;
        }
    if (inside.isEmpty() || coloured == 0)
        return reading;
    reading.cover = double(coloured) / (double(inside.width()) * inside.height());
    for (int d = 0; d < 4; ++d)
        reading.along[d] = double(followed[d]) / coloured;
    return reading;
}

inline std::string Describe(const HatchReading& reading)
{
    std::ostringstream text;
    text << "cover " << reading.cover << ", along across/down/falling/rising " << reading.along[0] << " "
         << reading.along[1] << " " << reading.along[2] << " " << reading.along[3];
    return text.str();
}

// Hatched, not filled and not empty, with lines running the directions given and no other: each
// of those directions followed by a good share of the pixels, each other one by far fewer.
inline testing::AssertionResult IsHatched(const HatchReading& reading, std::initializer_list<Direction> directions)
{
    if (reading.cover < 0.04 || reading.cover > 0.6)
        return testing::AssertionFailure() << "not a hatch: " << Describe(reading);
    double weakest = 1;
    for (const Direction d : directions)
        weakest = std::min(weakest, reading.along[d]);
    if (weakest < 0.3)
        return testing::AssertionFailure() << "lines missing: " << Describe(reading);
    for (int d = 0; d < 4; ++d)
        if (std::find(directions.begin(), directions.end(), Direction(d)) == directions.end() &&
            reading.along[d] > weakest * 0.6)
            return testing::AssertionFailure() << "lines running direction " << d << " too: " << Describe(reading);
    return testing::AssertionSuccess() << Describe(reading);
}

// The lines a hatch brush paints on screen (Qt's raster, what the preview shows): each as its
// Direction and its place modulo 8 among the lines of that direction (y, x, x - y or x + y),
// wherever every pixel of such a line is painted.
inline std::set<std::pair<int, int>> HatchLinesOnScreen(Qt::BrushStyle style)
{
    constexpr int kSide = 64;
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QBrush(Qt::black, style));
    }
    const auto place = [](int direction, int x, int y) {
        const int value = direction == kAcross ? y : direction == kDown ? x : direction == kFalling ? x - y : x + y;
        return ((value % 8) + 8) % 8;
    };
    std::set<std::pair<int, int>> lines;
    for (int direction = 0; direction < 4; ++direction)
        for (int phase = 0; phase < 8; ++phase) {
            bool whole = true;
            for (int y = 0; y < kSide && whole; ++y)
                for (int x = 0; x < kSide && whole; ++x)
                    if (place(direction, x, y) == phase && !IsBlack(image.pixel(x, y)))
                        whole = false;
            if (whole)
                lines.insert({direction, phase});
        }
    return lines;
}

// The dark pixels of each column of a part, from its first inked column to its last, spread
// over a fixed number of columns, so that renderings at different scales compare.
inline QVector<double> InkColumns(const QImage& image, const QRect& part)
{
    constexpr int kColumns = 240;
    const QRect inside = part.intersected(image.rect());
    QVector<double> ink;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        int dark = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        ink.append(dark);
    }
    const auto first = std::find_if(ink.begin(), ink.end(), [](double v) { return v > 0; });
    const auto last = std::find_if(ink.rbegin(), ink.rend(), [](double v) { return v > 0; }).base();
    QVector<double> profile(kColumns, 0);
    if (first >= last)
        return profile;
    const qsizetype width = last - first;
    for (int i = 0; i < kColumns; ++i) {
        const qsizetype from = i * width / kColumns;
        const qsizetype to = std::max(from + 1, (i + 1) * width / kColumns);
        for (qsizetype k = from; k < to; ++k)
            profile[i] += *(first + k);
        profile[i] /= double(to - from);
    }
    return profile;
}

inline double Correlation(const QVector<double>& a, const QVector<double>& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    double ma = 0;
    double mb = 0;
    for (qsizetype i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(n);
    mb /= double(n);
    double ab = 0;
    double aa = 0;
    double bb = 0;
    for (qsizetype i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The text as the program draws it on screen, black on white: the likeness a reader's line is
// held to.
inline QImage TextOnScreen(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 20, metrics.height() + 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(10, 5 + metrics.ascent()), text);
    return image;
}

// Whether a rendered line of text reads as `text` does on screen rather than with its letters in
// the opposite order: its columns of ink are much more like those of the one than of the other.
inline testing::AssertionResult ReadsInOrder(const QImage& rendered, const QRect& line, const QString& text,
                                             const QFont& font)
{
    QString reversed = text;
    std::reverse(reversed.begin(), reversed.end());
    const QVector<double> seen = InkColumns(rendered, line);
    const QImage inOrder = TextOnScreen(text, font);
    const QImage turned = TextOnScreen(reversed, font);
    const double likeInOrder = Correlation(seen, InkColumns(inOrder, inOrder.rect()));
    const double likeTurned = Correlation(seen, InkColumns(turned, turned.rect()));
    std::ostringstream told;
    told << "likeness to the text in order " << likeInOrder << ", turned round " << likeTurned;
    if (likeInOrder > 0.5 && likeInOrder > likeTurned + 0.3)
        return testing::AssertionSuccess() << told.str();
    return testing::AssertionFailure() << told.str();
}

} // namespace testsupport::pictures
