#pragma once

// BMP pictures read row by row, shrunk as they are read to the size a road
// needs: a BMP of a camera's 48 megapixels is 144 MB of rows, and a road that shows it in a
// thumbnail (or on a page) holds the thumbnail's (the page's) pixels only, never the whole
// picture, read from memory or from where it stands. The uncompressed kinds are read here
// (1, 4 and 8 bits through a palette, 16, 24 and 32 bits with their masks); the others
// (run-length, OS/2's second header) are left to Qt's reader of whole pictures.

#include "PictureInput.h"

#include <QImage>
#include <QSize>

struct BmpHeader {
    QSize Size;          // invalid where the bytes are no BMP header this reader knows
    bool RowsHere = false; // its rows are read here; otherwise by Qt's reader, whole
    bool Alpha = false;    // its pixels carry alpha (a mask for it in 16 or 32 bits)
};

// What the picture's headers say, read without its pixels.
BmpHeader ReadBmpHeader(PictureInput& input);

// The picture shrunk to `size` (AveragedRows; an invalid size: its own), RGB32, or ARGB32 with
// alpha; a null image where its rows are not read here, where the bytes end early or the input
// failed, or where it has more than kMaxReadPicturePixels pixels or the shrunk one more than
// kMaxDecodedPicturePixels, checked before any row is read.
QImage ReadBmpAt(PictureInput& input, QSize size);
