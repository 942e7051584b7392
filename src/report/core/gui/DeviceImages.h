#pragma once

// Bitmaps handed to a device that keeps what it is drawn: a PDF writer (the printer's PDF
// file) and a printer's queue, both Qt's PDF engine. That engine writes an image object for
// each QImage it meets and writes it again only for another QImage: a picture drawn on 3,000
// rows, decoded again for each, was 3,000 objects. Here the same pixels are the same QImage
// (kept while they fit a budget), so the file holds each bitmap once. And the engine compresses
// a bitmap as a photograph (JPEG, its colour at half resolution) unless told to keep its pixels:
// here a photograph may be, while line art, text and small coloured detail (few colours) keep
// every pixel.

#include <QImage>

class QPainter;

// Whether the painter draws on a bitmap of ours (Qt's raster engine: the screen, the windows,
// the exports' bitmaps) rather than on a device that keeps what it is given.
bool DrawsOnABitmap(const QPainter& painter);

// Whether the image looks like a photograph: so many colours that no line art or text has
// them (a photograph's gradients and grain), on an image large enough to be one.
bool LooksLikeAPhotograph(const QImage& image);

// The image to draw on the painter: on a bitmap of ours the image itself; on a device that
// keeps what it is given, the one QImage of these pixels (the same for every call with equal
// pixels while it is kept), with the painter told whether its pixels may be compressed as a
// photograph's. Draw it before the painter's hints change again.
QImage ImageForDevice(QPainter& painter, const QImage& image);
