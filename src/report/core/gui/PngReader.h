#pragma once

// PNG pictures are read here, by libpng under handlers of our own, never by Qt's reader: Qt
// leaves libpng's errors to libpng's default handler, which writes them on stderr ("libpng
// error: IDAT: CRC error") past any message handler, for a checksum that does not match, a
// damaged compressed stream, a header that breaks the format's rules, a stream cut short. Here
// whatever libpng says, error or warning, only makes the picture unreadable: the program tells
// the user what it could not draw, in its own words.

#include "PictureInput.h"

#include <QByteArrayView>
#include <QImage>
#include <QSize>

// Whether the bytes begin with the PNG signature (the stream is read here, whatever follows).
bool IsPngStream(QByteArrayView bytes);

// The width and height of the picture, once libpng has read every chunk before its image data
// without a word (as Qt's reader does for the size); an invalid size otherwise.
QSize PngSize(QByteArrayView bytes);
QSize PngSize(PictureInput& input);

// The most pixels a picture is decoded to (kMaxDecodedPicturePixels of PictureBounds.h), here as
// in every reader.
qint64 MaxPicturePixels();

// The picture's pixels: RGB32, or ARGB32 when it has transparency (an alpha channel or a
// transparent colour), 16-bit samples rounded to 8 bits, no gamma applied (as Qt's reader gives
// them). A null image when libpng refuses the stream or warns about it, or when it has more
// pixels than MaxPicturePixels, checked before they are allocated.
QImage ReadPng(QByteArrayView bytes);
// The same shrunk to `size` (AveragedRows; an invalid size: its own), its rows read one at a time
// (an interlaced picture's whole, then shrunk): a null image also where the input failed, or
// where the picture has more than kMaxReadPicturePixels pixels or the shrunk one more than
// kMaxDecodedPicturePixels.
QImage ReadPngAt(PictureInput& input, QSize size);
