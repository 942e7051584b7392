#pragma once

// Charts as line art: flat fills, a grid, bars and lines in a few colours and small coloured
// labels, on white or on a gradient (the same pixels every run). No photograph: a picture of
// flat parts and sharp colour edges.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QSize>
#include <QString>

#include <cmath>

namespace testsupport {

// A pale gradient both ways, every row and column of it another colour (more than 2,048 of
// them on a picture of 60 x 60 pixels or more).
inline void DrawGradient(QPainter& painter, QSize size)
{
    QImage gradient(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(gradient.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(190 + 65 * x / size.width(), 215, 190 + 65 * y / size.height());
    }
    painter.drawImage(0, 0, gradient);
}

// A chart as line art: a frame, a grid, bars and a line in five colours, and small labels in
// three (all red on `gradient`), on white or on a gradient.
inline void DrawChart(QPainter& painter, QSize size, bool gradient = false)
{
    if (gradient)
        DrawGradient(painter, size);
    else
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    painter.setPen(QPen(QColor(200, 200, 200), 1));
    for (int y = 20; y < size.height(); y += 20)
        painter.drawLine(0, y, size.width(), y);
    const QColor colours[] = {QColor(0, 0, 255), QColor(220, 0, 0), QColor(0, 150, 0), QColor(230, 120, 0), QColor(140, 0, 160)};
    for (int k = 0; k < 10; ++k)
        painter.fillRect(20 + 36 * k, size.height() - 30 - 11 * k, 24, 11 * k + 10, colours[k % 5]);
    painter.setPen(QPen(colours[1], 2));
    for (int k = 0; k < 9; ++k)
        painter.drawLine(32 + 36 * k, 60 + (k * 37) % 50, 68 + 36 * k, 60 + ((k + 1) * 37) % 50);
    // Smoothed series over the bars: their edges blend each colour into what lies under it.
    painter.setRenderHint(QPainter::Antialiasing);
    for (int series = 0; series < 5; ++series) {
        painter.setPen(QPen(colours[series], 1.5));
        QPolygonF points;
        for (int x = 0; x <= size.width(); x += 7)
            points << QPointF(x, size.height() * (0.35 + 0.12 * series) + 18 * std::sin(x / (9.0 + 3 * series) + series));
        painter.drawPolyline(points);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    for (int k = 0; k < 3; ++k) {
        painter.setPen(gradient ? colours[1] : colours[k]);
        painter.drawText(QPointF(8, 14 + 14 * k), QStringLiteral("Итог за май 12,5 кВт·ч"));
    }
}

// A chart of `size` (DrawChart) as a picture.
inline QImage Chart(QSize size, bool gradient)
{
    QImage chart(size, QImage::Format_RGB32);
    QPainter painter(&chart);
    DrawChart(painter, size, gradient);
    return chart;
}

} // namespace testsupport
