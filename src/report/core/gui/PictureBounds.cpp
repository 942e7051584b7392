#include "PictureBounds.h"

#include <QImageReader>

namespace {

// Qt's limit in megabytes that lets a picture of our most pixels, four bytes each, be allocated.
constexpr int kOurBoundMegabytes = int(kMaxDecodedPicturePixels * 4 / (1024 * 1024)) + 1;

} // namespace

QtReadersWithinOurBound::QtReadersWithinOurBound() : previous_(QImageReader::allocationLimit())
{
    if (previous_ != 0 && previous_ < kOurBoundMegabytes)
        QImageReader::setAllocationLimit(kOurBoundMegabytes);
}

QtReadersWithinOurBound::~QtReadersWithinOurBound()
{
    QImageReader::setAllocationLimit(previous_);
}
