#pragma once

// Two drawings of the same page held to each other finely and both ways: every pixel of each
// must be explained by the other near it. A pixel is explained when each of its channels lies
// within the range the other drawing's channel takes within `reach` pixels of it (less
// `colour` of slack), both drawings first averaged over a small square where two rasterisers
// meet (their anti-aliasing, a JPEG's ringing, a bitmap resampled by a reader, a pattern cut
// at another pixel). What one drawing shows and the other does not is never explained: a
// 1-pixel line or a word of 11-pixel text left out stands against white, grey text is more
// than `colour` from white, and a pale fill (a colour 51 from white in a channel) is filled
// wholly on one side only. Each direction is counted apart: the road's pixels the reference
// does not explain (a line or a word only the road draws), and the reference's the road does
// not (one the road leaves out); a fill or dense words on one side only leave both.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace roadcompare {

// How finely two drawings are held to each other.
struct Fineness {
    int reach = 2;       // pixels an edge may stand apart
    int soften = 2;      // both drawings averaged over squares of 2 soften + 1 pixels first
    int colour = 40;     // a channel's slack beyond the other's range
    int pixels = 6;      // unexplained pixels of one direction in a part that make it differ
};

// Drawings by Qt's own rasteriser (the screen, the windows, the exports' bitmaps): the same
// pixels but for where a window's page stands, edges at most a pixel apart.
inline constexpr Fineness kSameRasteriser{1, 0, 40, 4};
// A PDF file read back by poppler at 192 dots per inch (scale 2) against the screen at scale
// 2: another rasteriser's anti-aliasing, a JPEG's ringing, the reader's resampling of a bitmap
// and a fine pattern cut at other pixels averaged over 5 x 5 pixels; edges three device pixels
// (a report pixel and a half) apart; a part differs by as many pixels as a word's letter.
inline constexpr Fineness kReadBack{3, 2, 40, 24};

// The unexplained pixels of a part, each way.
struct PartDifference {
    int roadOnly = 0;      // pixels of the road that the reference does not explain
    int referenceOnly = 0; // pixels of the reference that the road does not explain
    int worst = 0;         // the largest excess of a channel over the other's range
    QPoint worstAt;        // where, in the page
    bool Differs(const Fineness& f) const { return roadOnly >= f.pixels || referenceOnly >= f.pixels; }
    std::string Describe() const
    {
        std::ostringstream text;
        text << roadOnly << " pixels of the road that the reference does not explain, " << referenceOnly
             << " of the reference that the road does not, the worst by " << worst << " at (" << worstAt.x() << ", " << worstAt.y() << ")";
        return text.str();
    }
};

class Comparison {
public:
    // The reference and the road's drawing of the same page (the part both cover).
    Comparison(const QImage& reference, const QImage& road, const Fineness& fineness) : fineness_(fineness)
    {
        const QImage a = reference.convertToFormat(QImage::Format_RGB32);
        const QImage b = road.convertToFormat(QImage::Format_RGB32);
        width_ = std::min(a.width(), b.width());
        height_ = std::min(a.height(), b.height());
        if (width_ <= 0 || height_ <= 0) {
            width_ = height_ = 0;
            return;
        }
        const Planes softA = Softened(a, fineness.soften);
        const Planes softB = Softened(b, fineness.soften);
        const size_t n = size_t(width_) * size_t(height_);
        roadExcess_.assign(n, 0);
        referenceExcess_.assign(n, 0);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const size_t at = size_t(y) * size_t(width_) + size_t(x);
                // A pixel as near the other's at the same place as the slack is explained by
                // it: only the others are looked at around.
                int apart = 0;
                for (size_t c = 0; c < 3; ++c)
                    apart = std::max(apart, std::abs(int(softA[c][at]) - int(softB[c][at])));
                if (apart <= fineness.colour)
                    continue;
                roadExcess_[at] = Excess(softB, softA, x, y);
                referenceExcess_[at] = Excess(softA, softB, x, y);
            }
    }

    QSize Size() const { return QSize(width_, height_); }

    // The unexplained pixels within `part` of the page.
    PartDifference In(const QRect& part) const
    {
        PartDifference d;
        const QRect within = part.intersected(QRect(0, 0, width_, height_));
        for (int y = within.top(); y <= within.bottom(); ++y) {
            for (int x = within.left(); x <= within.right(); ++x) {
                const size_t at = size_t(y) * size_t(width_) + size_t(x);
                const int road = roadExcess_[at];
                const int reference = referenceExcess_[at];
                d.roadOnly += road > fineness_.colour ? 1 : 0;
                d.referenceOnly += reference > fineness_.colour ? 1 : 0;
                if (std::max(road, reference) > d.worst) {
                    d.worst = std::max(road, reference);
                    d.worstAt = QPoint(x, y);
                }
            }
        }
        return d;
    }

    // The unexplained pixels as a picture for a failure to keep: red the road's, blue the
    // reference's, on white.
    QImage Marks() const
    {
        QImage marks(std::max(width_, 1), std::max(height_, 1), QImage::Format_RGB32);
        marks.fill(Qt::white);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const size_t at = size_t(y) * size_t(width_) + size_t(x);
                const bool road = roadExcess_[at] > fineness_.colour;
                const bool reference = referenceExcess_[at] > fineness_.colour;
                if (road || reference)
                    marks.setPixel(x, y, qRgb(road ? 255 : 0, 0, reference ? 255 : 0));
            }
        return marks;
    }

private:
    // The three channels of a drawing, one byte a pixel each.
    using Planes = std::array<std::vector<uint8_t>, 3>;

    // Each channel, averaged over a square of 2 `soften` + 1 pixels (the edges repeated
    // outwards), a row then a column, by running sums.
    Planes Softened(const QImage& image, int soften) const
    {
        Planes planes;
        const size_t n = size_t(width_) * size_t(height_);
        const int side = 2 * soften + 1;
        for (int c = 0; c < 3; ++c) {
            const int shift = c == 0 ? 16 : c == 1 ? 8 : 0;
            std::vector<uint8_t>& plane = planes[size_t(c)];
            if (soften == 0) {
                // A square of one pixel: the channel as it stands (the sums below would give
                // the same bytes, three passes over the page later).
                plane.resize(n);
                for (int y = 0; y < height_; ++y) {
                    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                    uint8_t* to = plane.data() + size_t(y) * size_t(width_);
                    for (int x = 0; x < width_; ++x)
                        to[x] = uint8_t((line[x] >> shift) & 0xFF);
                }
                continue;
            }
            std::vector<uint16_t> across(n);
            for (int y = 0; y < height_; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                const auto value = [&](int x) { return int((line[std::clamp(x, 0, width_ - 1)] >> shift) & 0xFF); };
                int sum = 0;
                for (int dx = -soften; dx <= soften; ++dx)
                    sum += value(dx);
                for (int x = 0; x < width_; ++x) {
                    across[size_t(y) * size_t(width_) + size_t(x)] = uint16_t(sum);
                    sum += value(x + soften + 1) - value(x - soften);
                }
            }
            plane.resize(n);
            const auto row = [&](int y) { return size_t(std::clamp(y, 0, height_ - 1)) * size_t(width_); };
            std::vector<int> sums(size_t(width_), 0);
            for (int dy = -soften; dy <= soften; ++dy)
                for (int x = 0; x < width_; ++x)
                    sums[size_t(x)] += across[row(dy) + size_t(x)];
            for (int y = 0; y < height_; ++y)
                for (int x = 0; x < width_; ++x) {
                    plane[size_t(y) * size_t(width_) + size_t(x)] = uint8_t((sums[size_t(x)] + side * side / 2) / (side * side));
                    sums[size_t(x)] += across[row(y + soften + 1) + size_t(x)] - across[row(y - soften) + size_t(x)];
                }
        }
        return planes;
    }

    // How far the farthest channel of `drawing` at (x, y) lies outside the range `other` takes
    // within `reach` pixels of it.
    uint8_t Excess(const Planes& drawing, const Planes& other, int x, int y) const
    {
        const int r = fineness_.reach;
        const size_t at = size_t(y) * size_t(width_) + size_t(x);
        int excess = 0;
        for (size_t c = 0; c < 3; ++c) {
            int least = 255;
            int most = 0;
            for (int yy = std::max(0, y - r); yy <= std::min(height_ - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(width_ - 1, x + r); ++xx) {
                    const int v = other[c][size_t(yy) * size_t(width_) + size_t(xx)];
                    least = std::min(least, v);
                    most = std::max(most, v);
                }
            const int v = drawing[c][at];
            excess = std::max({excess, least - v, v - most});
        }
        return uint8_t(excess);
    }

    Fineness fineness_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> roadExcess_;
    std::vector<uint8_t> referenceExcess_;
};

namespace detail {

// How much `part` of `a` differs from `b` moved by `offset`, over every `step`th pixel each
// way, or `enough` as soon as it differs at least that much (the search has a better one).
inline int64_t Mismatch(const QImage& a, const QRect& part, const QImage& b, QPoint offset, int step, int64_t enough)
{
    int64_t sum = 0;
    const int width = b.width();
    const int height = b.height();
    for (int y = part.top(); y <= part.bottom(); y += step) {
        const int by = y + offset.y();
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = by >= 0 && by < height ? reinterpret_cast<const QRgb*>(b.constScanLine(by)) : nullptr;
        for (int x = part.left(); x <= part.right(); x += step) {
            const int bx = x + offset.x();
            const QRgb p = lineA[x];
            const QRgb q = lineB != nullptr && bx >= 0 && bx < width ? lineB[bx] : qRgb(128, 128, 128);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
        if (enough >= 0 && sum >= enough)
            return enough;
    }
    return sum;
}

// The offset within `search` of `around` at which `part` of `a` matches `b` best.
inline QPoint BestOffset(const QImage& a, const QRect& part, const QImage& b, const QRect& search, int step)
{
    QPoint best = search.topLeft();
    int64_t least = -1;
    for (int dy = search.top(); dy <= search.bottom(); ++dy)
        for (int dx = search.left(); dx <= search.right(); ++dx) {
            const int64_t m = Mismatch(a, part, b, QPoint(dx, dy), step, least);
            if (least < 0 || m < least) {
                least = m;
                best = QPoint(dx, dy);
            }
        }
    return best;
}

} // namespace detail

// Where `part` of the reference lies in `drawing`, which shows it moved by an unknown offset (a
// window's grab, the page somewhere inside it): the offset at which the part's pixels differ
// least, looked for over the whole drawing at an eighth of the resolution, then to the pixel.
// The part should be large (a page's pictures): a row of pictures may look like the next.
inline QPoint LocatePart(const QImage& reference, const QRect& part, const QImage& drawing)
{
    constexpr int kCoarse = 8;
    const QImage a = reference.convertToFormat(QImage::Format_RGB32);
    const QImage b = drawing.convertToFormat(QImage::Format_RGB32);
    const QRect inside = part.intersected(a.rect());
    if (inside.isEmpty() || b.isNull())
        return QPoint();
    const QImage smallA = a.scaled(a.width() / kCoarse, a.height() / kCoarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage smallB = b.scaled(b.width() / kCoarse, b.height() / kCoarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect smallPart = QRect(inside.topLeft() / kCoarse, inside.size() / kCoarse).intersected(smallA.rect());
    const QRect everywhere(QPoint(-smallPart.left(), -smallPart.top()),
                           QPoint(smallB.width() - 1 - smallPart.right(), smallB.height() - 1 - smallPart.bottom()));
    const QPoint coarse = detail::BestOffset(smallA, smallPart, smallB, everywhere, 1) * kCoarse;
    return detail::BestOffset(a, inside, b, QRect(coarse - QPoint(kCoarse, kCoarse), QSize(2 * kCoarse + 1, 2 * kCoarse + 1)), 3);
}

// The drawing moved back by `offset` onto a page of `size` (white where it shows nothing).
inline QImage MovedBack(const QImage& drawing, QPoint offset, QSize size)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    const QRect from = QRect(offset, size).intersected(drawing.rect());
    const QImage source = drawing.convertToFormat(QImage::Format_RGB32);
    for (int y = from.top(); y <= from.bottom(); ++y)
        for (int x = from.left(); x <= from.right(); ++x)
            page.setPixel(x - offset.x(), y - offset.y(), source.pixel(x, y));
    return page;
}

} // namespace roadcompare
