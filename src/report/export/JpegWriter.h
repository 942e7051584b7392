#pragma once

// Baseline 8-bit RGB JPEG with every colour component at full resolution (4:4:4). The usual
// writers (Qt's among them) halve the colour resolution both ways (4:2:0): a line of small
// coloured text in a picture keeps its shape in the brightness but loses its colour to the
// white around it. A photograph costs about a third more this way; line art and text keep
// their colours.

#include <QByteArray>

class QImage;

// The image as a JPEG file of `quality` (1 to 100; below 1 libjpeg's default of 75). An image
// without pixels, or one libjpeg refuses, raises an EReportError with libjpeg's message.
QByteArray EncodeFullColourJpeg(const QImage& image, int quality);
