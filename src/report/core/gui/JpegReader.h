#pragma once

// JPEG pictures decoded by libjpeg itself at the size a road needs: libjpeg's scaled decoding
// (scale_num / scale_denom, M/8 of the picture's size for M from 1 to 8) does the inverse
// transform at that size, so a 48-megapixel photograph in a thumbnail costs the thumbnail's
// pixels, not its own. Whatever libjpeg says, error or warning ("Premature end of JPEG file"),
// only makes the picture unreadable (never a line on stderr): the program tells the user what it
// could not draw, in its own words, as Qt's reader of a whole picture does.

#include "PictureInput.h"

#include <QImage>
#include <QSize>

// The picture's size as its header gives it; an invalid size where libjpeg refuses the header.
QSize JpegSize(PictureInput& input);

// The eighths of its size (1 to 8) a picture of size `full` is decoded at for a road that needs
// `needed` pixels: the fewest that give at least that many both ways.
int JpegScaleFor(QSize full, QSize needed);

// The picture decoded at `size` (an invalid size: its own), RGB32 whatever its colours (grey,
// YCbCr, RGB, and Adobe's CMYK and YCCK as Qt's reader takes them): libjpeg decodes it at the
// fewest eighths of its size that give at least that many pixels both ways (JpegScaleFor), and
// its rows are shrunk the rest of the way as they come (AveragedRows). A null image where libjpeg
// refuses or warns, where the input failed, or where the picture has more than
// kMaxReadPicturePixels pixels or `size` more than kMaxDecodedPicturePixels, checked before any
// pixel is read.
QImage ReadJpegAt(PictureInput& input, QSize size);
