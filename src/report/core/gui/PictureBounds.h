#pragma once

// How many pixels a raster picture may cost, one rule for every kind (BMP, JPEG, PNG, GIF, ICO)
// and every road: counted in the pixels decoded at the size the road draws the picture at, and
// in the pixels a reader goes through to get there, never in the file's bytes (a BMP's bytes
// are three or four a pixel, a JPEG's a tenth of one) nor by a figure of a library's own that
// moves with its version (Qt's allocation limit was 128 MB, then 256 MB).

#include <QtGlobal>

// The most pixels a picture is decoded to: a photograph of any camera or phone shown whole on a
// large page at a printer's 600 dots an inch (an A3 page is 70 million dots), four bytes each.
// A road that needs fewer gets fewer (JPEG's scaled decoding, the others' averaged rows); one
// that would need more gets the picture at the largest size within it.
inline constexpr qint64 kMaxDecodedPicturePixels = qint64{1} << 27;
// The most pixels a reader goes through for one picture, whatever size it decodes it to: every
// pixel of a compressed picture is read (a PNG's rows, a JPEG's blocks), so this bounds the time
// one picture may take (about ten seconds of decoding at most), where a hostile header may ask
// for any size. Five times the largest phone photograph (200 million pixels).
inline constexpr qint64 kMaxReadPicturePixels = qint64{1} << 30;

// While one is alive, Qt's image readers allocate what our bounds allow (their own limit is set
// above kMaxDecodedPicturePixels and put back after): a picture is refused by our bound, checked
// on its header before it is read, in our words. Report work runs on the main thread only.
class QtReadersWithinOurBound {
public:
    QtReadersWithinOurBound();
    ~QtReadersWithinOurBound();
    QtReadersWithinOurBound(const QtReadersWithinOurBound&) = delete;
    QtReadersWithinOurBound& operator=(const QtReadersWithinOurBound&) = delete;

private:
    int previous_;
};
