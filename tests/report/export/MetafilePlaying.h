#pragma once

// Playing a metafile onto a bitmap and reading its pixels: what the player's tables and text
// tests share.

#include "report/core/gui/DrawMetafile.h"
#include "report/model/ModelRuntime.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace playertest {

// --- Playing and reading pixels

// The picture played into `target` (the whole bitmap when empty) on a bitmap of `size`.
inline QImage Play(const QByteArray& bytes, QSize size, QColor ground = Qt::white, QRect target = QRect())
{
    // The model's start-up hands the player the report's font resolver.
    ModelRuntime::init();
    QImage image(size, QImage::Format_RGB32);
    image.fill(ground);
    QPainter painter(&image);
    EXPECT_TRUE(DrawMetafile(painter, target.isEmpty() ? QRectF(QPointF(0, 0), QSizeF(size)) : QRectF(target), bytes));
    return image;
}

struct Probe {
    int x;
    int y;
    QRgb colour;
};

// A picture made byte by byte, played onto a bitmap of `size`, and the pixels it must show
// there (MetafilePlayerTest.cpp holds the table; the roads' test draws its pictures too).
struct PlayCase {
    const char* name;
    std::function<QByteArray()> bytes;
    QSize size;
    std::vector<Probe> probes;
    QRect target = QRect(); // empty: the whole bitmap
};

inline void PrintTo(const PlayCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<PlayCase>& PlayCases();

// Each character's advance in whole pixels, as a writer that measured the face would give them
// (rounded where the run reaches, so that the run is as wide as the face's own).
inline std::vector<int> WholePixelAdvances(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    std::vector<int> advances;
    double position = 0;
    for (QChar c : text) {
        const double next = position + metrics.horizontalAdvance(c);
        advances.push_back(int(std::lround(next) - std::lround(position)));
        position = next;
    }
    return advances;
}

inline bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

inline std::string Hex(QRgb c)
{
    return QColor(c).name().toStdString();
}

// The box of the pixels far from the ground colour.
inline QRect InkBox(const QImage& image, QRgb ground = qRgb(255, 255, 255))
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!Near(image.pixel(x, y), ground, 60))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

constexpr QRgb kRedPixel = qRgb(255, 0, 0);
constexpr QRgb kBluePixel = qRgb(0, 0, 255);
constexpr QRgb kGreenPixel = qRgb(0, 128, 0);
constexpr QRgb kWhitePixel = qRgb(255, 255, 255);
constexpr QRgb kBlackPixel = qRgb(0, 0, 0);
constexpr QRgb kCyanPixel = qRgb(0, 255, 255);
constexpr QRgb kYellowPixel = qRgb(255, 255, 0);

inline double MeanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace playertest
