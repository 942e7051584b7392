#pragma once

// Baseline 8-bit RGB JPEG of the exports' pictures, by libjpeg itself: Qt's writer always
// halves the colour resolution both ways (4:2:0), and a line of small coloured text in a
// picture keeps its shape in the brightness but loses its colour to the white around it. So a
// picture keeps every colour component at full resolution (4:4:4) unless it is a photograph,
// told apart by the rule paper follows (DeviceImages.h): a photograph's colour is written at
// half resolution, as a camera's is, which costs it nothing a reader sees and keeps its file
// about three quarters the size and its encoding about two thirds the time. A photograph whose
// every pixel is grey is written as its brightness alone, one channel, as paper writes it.

#include <QByteArray>

class QImage;

// How finely a JPEG samples its two colour components against the brightness.
enum class JpegColour {
    Full,   // every pixel (4:4:4): line art, text and small coloured detail
    Halved, // every second pixel both ways (4:2:0): photographs
    Grey,   // no colour, the brightness alone (one channel): greyscale photographs
};

// The colour resolution the image is written at: none for a photograph whose every pixel is
// grey, halved for any other photograph, full otherwise.
JpegColour JpegColourFor(const QImage& image);

// The image as a JPEG file of `quality` (1 to 100; below 1 libjpeg's default of 75), its colour
// at the resolution its content asks for (JpegColourFor), or at `colour`. An image without
// pixels, or one libjpeg refuses, raises an EReportError with libjpeg's message.
QByteArray EncodeJpeg(const QImage& image, int quality);
QByteArray EncodeJpeg(const QImage& image, int quality, JpegColour colour);
