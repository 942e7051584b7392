// Bitmaps and gradients: blits by their raster operation, alpha blends, transparent blits,
// gradient fills and pattern brushes. Only the part of a bitmap that reaches the target is
// decoded, so a blit stretched far past the page makes no image larger than the target shows.

#include "MetafilePlayer.h"

#include "DeviceImages.h"
#include "MetafileDib.h"

#include <QLinearGradient>
#include <QPaintEngine>

#include <algorithm>
#include <cmath>

using namespace gdi;

namespace {

// A pattern brush's tile, at most: a larger bitmap is cut to its top left.
constexpr int kLargestPatternSide = 1024;
// Pieces a triangle's colours are shaded with, at most, and how long a piece's side is.
constexpr int kMostTriangleSteps = 32;
constexpr double kTriangleStepPixels = 6;

QColor Mix(const std::array<QColor, 3>& colours, double a, double b, double c)
{
    return QColor::fromRgbF(float(a * colours[0].redF() + b * colours[1].redF() + c * colours[2].redF()),
                            float(a * colours[0].greenF() + b * colours[1].greenF() + c * colours[2].greenF()),
                            float(a * colours[0].blueF() + b * colours[1].blueF() + c * colours[2].blueF()));
}

} // namespace

namespace metafileplay {

namespace {

// The part of a blit's bitmap that reaches the target, decoded, with where it goes on the
// canvas and which of the bitmap's pixels it holds.
struct Cut {
    QImage Image;
    QTransform ToCanvas;
    QRect Pixels;
};

// The transform that puts a part of a bitmap (in its pixels) onto a logical rectangle, either
// turned over where its width or height is negative.
std::optional<QTransform> PartToRect(const QRectF& part, const QRectF& dest)
{
    if (part.width() == 0 || part.height() == 0 || dest.width() == 0 || dest.height() == 0)
        return std::nullopt;
    const double sx = dest.width() / part.width();
    const double sy = dest.height() / part.height();
    return QTransform(sx, 0, 0, sy, dest.left() - part.left() * sx, dest.top() - part.top() * sy);
}

// How a blit's bitmap is read and placed beyond its own fields: with alpha, in the colours the
// device context gives it, and turned back where a mirrored layout keeps bitmaps as they are.
struct CutOptions {
    bool Alpha = false;
    DibColours Colours;
    bool KeepOrientation = false;
    bool* Unreadable = nullptr; // set when the bitmap's rows do not decode (damaged JPEG or PNG rows)
};

CutOptions OptionsOf(const DibColours& colours, const DeviceContext& dc, bool alpha, bool* unreadable)
{
    const uint32_t mirrorKept = LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED;
    return CutOptions{alpha, colours, (dc.Layout & mirrorKept) == mirrorKept, unreadable};
}

std::optional<Cut> CutSource(const BitmapSource& source, const std::optional<QTransform>& partToLogical,
                             const QTransform& logicalToCanvas, const QRect& universe, const CutOptions& options)
{
    if (!partToLogical)
        return std::nullopt;
    const QRectF& part = source.Part;
    const QTransform unmirror = options.KeepOrientation ? QTransform(-1, 0, 0, 1, part.left() + part.right(), 0) : QTransform();
    const QTransform partToCanvas = unmirror * *partToLogical * logicalToCanvas;
    if (!IsFinite(partToCanvas) || partToCanvas.determinant() == 0)
        return std::nullopt;
    const QRectF bitmap(0, 0, source.Header->Width, source.Header->Height);
    const QRectF visible =
        partToCanvas.inverted().mapRect(QRectF(universe)).intersected(source.Part.normalized()).intersected(bitmap);
    if (!IsFinite(visible))
        return std::nullopt;
    Cut cut;
    cut.Pixels = visible.toAlignedRect().intersected(bitmap.toRect());
    if (cut.Pixels.isEmpty())
        return std::nullopt;
    cut.Image = DecodeDib(*source.Record, *source.Place, *source.Header, cut.Pixels, options.Alpha, options.Colours);
    if (cut.Image.isNull()) {
        if (options.Unreadable != nullptr)
            *options.Unreadable = true;
        return std::nullopt;
    }
    cut.ToCanvas = QTransform::fromTranslate(cut.Pixels.left(), cut.Pixels.top()) * partToCanvas;
    return cut;
}

// How a raster operation that reads the source meets what is drawn already: exactly where
// the device combines bits, else in the blend that agrees with it on black and white; with
// the source pixel that leaves the destination as it is (none: a transparent one).
struct SourceDrawing {
    QPainter::CompositionMode Mode = QPainter::CompositionMode_SourceOver;
    std::optional<QRgb> Neutral;
    bool Invert = false;
};

SourceDrawing SourceOperation(uint8_t operation, bool rasterOps, bool blendModes)
{
    const auto combine = [&](QPainter::CompositionMode raster, QPainter::CompositionMode blend) {
        return rasterOps ? raster : blendModes ? blend : QPainter::CompositionMode_SourceOver;
    };
    switch (operation) {
    case ROP_SRCAND:
        return {combine(QPainter::RasterOp_SourceAndDestination, QPainter::CompositionMode_Multiply), qRgb(255, 255, 255)};
    case ROP_SRCPAINT:
        return {combine(QPainter::RasterOp_SourceOrDestination, QPainter::CompositionMode_Screen), qRgb(0, 0, 0)};
    case ROP_SRCINVERT:
        return {combine(QPainter::RasterOp_SourceXorDestination, QPainter::CompositionMode_Difference), qRgb(0, 0, 0)};
    case ROP_NOTSRCCOPY:
        return {QPainter::CompositionMode_SourceOver, std::nullopt, true};
    default:
        return {}; // SRCCOPY, and the operations not played here as if they were
    }
}

} // namespace

DibColours MetafilePlayer::ColoursFor(const DibPlace& place) const
{
    DibColours colours;
    if (dc_.Palette != nullptr)
        colours.Palette = *dc_.Palette;
    colours.Mono = place.Device;
    colours.Zero = dc_.TextColor.rgb();
    colours.One = dc_.BkColor.rgb();
    return colours;
}

void MetafilePlayer::DrawImage(const QTransform& imageToCanvas, const QImage& image, QPainter::CompositionMode mode,
                               double opacity)
{
    // The bitmap's own pixels are gone over once, the target's as many as it covers.
    const double bitmap = double(image.width()) * image.height();
    const double covered = CoveredPixels(imageToCanvas.mapRect(QRectF(image.rect())));
    if (!MeasuredWork(MetafileWork::Pixels, bitmap + covered * ownScale_, (bitmap + covered) * pixelWeight_))
        return;
    painter_.setWorldTransform(imageToCanvas);
    painter_.setCompositionMode(mode);
    painter_.setOpacity(opacity);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, dc_.StretchMode == HALFTONE);
    // On a device that keeps what it is drawn, the same pixels once for the whole file, and
    // compressed as a photograph only when they are one.
    DrawImageForDevice(painter_, QRectF(QPointF(0, 0), QSizeF(image.size())), image);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void MetafilePlayer::Blit(const QRectF& dest, const BitmapSource* source, uint32_t rop)
{
    if (!PrepareToDraw())
        return;
    const uint8_t operation = uint8_t(rop >> 16);
    const bool rasterOps = HasRasterOps();
    const bool blendModes = painter_.paintEngine()->hasFeature(QPaintEngine::BlendModes);
    const auto fill = [&](const QBrush& brush, QPainter::CompositionMode mode) {
        FillCanvasPolygon(LogicalToCanvas().map(QPolygonF(dest.normalized())), brush, mode);
    };
    switch (operation) {
    case ROP_NOP:
        return;
    case ROP_BLACKNESS:
        return fill(QBrush(Qt::black), QPainter::CompositionMode_SourceOver);
    case ROP_WHITENESS:
        return fill(QBrush(Qt::white), QPainter::CompositionMode_SourceOver);
    case ROP_DSTINVERT:
        if (rasterOps || blendModes)
            fill(QBrush(Qt::white), rasterOps ? QPainter::RasterOp_NotDestination : QPainter::CompositionMode_Difference);
        return;
    case ROP_PATINVERT:
        return fill(CanvasBrush(dc_.SelectedBrush), SourceOperation(ROP_SRCINVERT, rasterOps, blendModes).Mode);
    default:
        break;
    }
    if (source == nullptr || !RopUsesSource(rop))
        return fill(CanvasBrush(dc_.SelectedBrush), QPainter::CompositionMode_SourceOver); // PATCOPY and the like
    const std::optional<Cut> cut = CutSource(*source, PartToRect(source->Part, dest), LogicalToCanvas(), universe_,
        OptionsOf(ColoursFor(*source->Place), dc_, false, &bitmapUnreadable_));
    if (!cut)
        return;
    const SourceDrawing how = SourceOperation(operation, rasterOps, blendModes);
    QImage image = cut->Image;
    if (how.Invert)
        image.invertPixels();
    DrawImage(cut->ToCanvas, image, how.Mode, 1);
}

void MetafilePlayer::MaskedBlit(const QTransform& partToLogical, const BitmapSource& source, const BitmapSource* mask,
                                uint32_t rop)
{
    if (!PrepareToDraw())
        return;
    const std::optional<Cut> cut = CutSource(source, partToLogical, LogicalToCanvas(), universe_,
        OptionsOf(ColoursFor(*source.Place), dc_, false, &bitmapUnreadable_));
    if (!cut)
        return;
    const bool rasterOps = HasRasterOps();
    const bool blendModes = painter_.paintEngine()->hasFeature(QPaintEngine::BlendModes);
    // The mask's pixels beside the source's: 1 (white) takes the foreground operation (the
    // third byte of the code), 0 the background one (the fourth); without a mask, all is 1.
    QImage maskImage;
    QPoint shift; // a pixel of the cut is this far from the same pixel of the mask's image
    if (mask != nullptr) {
        const QPoint offset = (mask->Part.topLeft() - source.Part.topLeft()).toPoint();
        const QRect wanted = cut->Pixels.translated(offset);
        DibColours mono;
        mono.Mono = true;
        mono.Zero = qRgb(0, 0, 0);
        mono.One = qRgb(255, 255, 255);
        maskImage = DecodeDib(*mask->Record, *mask->Place, *mask->Header, wanted, false, mono);
        const QPoint origin = wanted.intersected(QRect(0, 0, mask->Header->Width, mask->Header->Height)).topLeft();
        shift = cut->Pixels.topLeft() + offset - origin;
    }
    const auto maskBit = [&](int x, int y) {
        if (mask == nullptr)
            return true;
        const QPoint at = QPoint(x, y) + shift;
        return maskImage.rect().contains(at) && qGray(maskImage.pixel(at)) >= 128;
    };
    for (const bool foreground : {true, false}) {
        const uint8_t operation = uint8_t(rop >> (foreground ? 16 : 24));
        if (operation == ROP_NOP || !RopUsesSource(uint32_t(operation) << 16) || (!foreground && mask == nullptr))
            continue;
        const SourceDrawing how = SourceOperation(operation, rasterOps, blendModes);
        QImage image = cut->Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (maskBit(x, y) != foreground)
                    line[x] = how.Neutral ? *how.Neutral : 0;
                else if (how.Invert)
                    line[x] = line[x] ^ 0x00FFFFFFu;
            }
        }
        DrawImage(cut->ToCanvas, image, how.Mode, 1);
    }
}

void MetafilePlayer::AlphaBlend(const QRectF& dest, const BitmapSource& source, uint8_t constantAlpha, bool sourceAlpha)
{
    if (!PrepareToDraw() || constantAlpha == 0)
        return;
    const bool alpha = sourceAlpha && source.Header->BitCount == 32;
    const std::optional<Cut> cut = CutSource(source, PartToRect(source.Part, dest), LogicalToCanvas(), universe_,
        OptionsOf(ColoursFor(*source.Place), dc_, alpha, &bitmapUnreadable_));
    if (cut)
        DrawImage(cut->ToCanvas, cut->Image, QPainter::CompositionMode_SourceOver, constantAlpha / 255.0);
}

void MetafilePlayer::TransparentBlit(const QRectF& dest, const BitmapSource& source, QRgb transparent)
{
    if (!PrepareToDraw())
        return;
    const std::optional<Cut> cut = CutSource(source, PartToRect(source.Part, dest), LogicalToCanvas(), universe_,
        OptionsOf(ColoursFor(*source.Place), dc_, false, &bitmapUnreadable_));
    if (!cut)
        return;
    QImage image = cut->Image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent & 0x00FFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == key)
                line[x] = 0;
    }
    DrawImage(cut->ToCanvas, image, QPainter::CompositionMode_SourceOver, 1);
}

void MetafilePlayer::GradientRect(QPointF from, QPointF to, const QColor& first, const QColor& second, bool vertical)
{
    if (!PrepareToDraw())
        return;
    const QTransform& l = LogicalToCanvas();
    if (!l.isInvertible())
        return;
    // The rectangle where it reaches the target; the colours run over the whole of it.
    const QRectF visible = QRectF(from, to).normalized().intersected(l.inverted().mapRect(QRectF(universe_)));
    if (visible.isEmpty() || !PixelWork(CoveredPixels(l.mapRect(visible))))
        return;
    QLinearGradient gradient(vertical ? QPointF(0, from.y()) : QPointF(from.x(), 0),
                             vertical ? QPointF(0, to.y()) : QPointF(to.x(), 0));
    gradient.setColorAt(0, first);
    gradient.setColorAt(1, second);
    painter_.setWorldTransform(l);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.fillRect(visible, gradient);
}

void MetafilePlayer::GradientTriangle(const std::array<QPointF, 3>& corners, const std::array<QColor, 3>& colours)
{
    if (!PrepareToDraw())
        return;
    const QTransform& l = LogicalToCanvas();
    const QPointF a = l.map(corners[0]);
    const QPointF b = l.map(corners[1]);
    const QPointF c = l.map(corners[2]);
    const QRectF bounds = QPolygonF({a, b, c}).boundingRect();
    if (!(std::isfinite(bounds.width()) && std::isfinite(bounds.height())))
        return;
    const QRectF box = QRectF(universe_).adjusted(-2, -2, 2, 2);
    if (!bounds.intersects(box))
        return;
    // Shaded in small flat pieces: a device without smooth shading draws them too.
    const double longest = std::max({QLineF(a, b).length(), QLineF(b, c).length(), QLineF(c, a).length()});
    int steps = int(std::clamp(std::ceil(longest / kTriangleStepPixels), 1.0, double(kMostTriangleSteps)));
    while (steps > 1 && int64_t(steps) * steps > shadingPieces_)
        --steps;
    shadingPieces_ = std::max<int64_t>(0, shadingPieces_ - int64_t(steps) * steps);
    // However few its pieces, a triangle fills the pixels it covers.
    if (!Work(MetafileWork::Triangles, double(steps) * steps) || !PixelWork(CoveredPixels(bounds)))
        return;
    const auto at = [&](int i, int j) { return a + (b - a) * (double(i) / steps) + (c - a) * (double(j) / steps); };
    const auto colourAt = [&](double i, double j) {
        return Mix(colours, 1 - (i + j) / steps, i / steps, j / steps);
    };
    const bool inside = box.contains(bounds);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(Qt::NoPen);
    const auto piece = [&](QPointF p, QPointF q, QPointF r, const QColor& colour) {
        const QPolygonF triangle({p, q, r});
        if (!inside && !triangle.boundingRect().intersects(box))
            return; // a piece out of sight costs nothing
        QPainterPath path;
        path.addPolygon(triangle);
        path.closeSubpath();
        painter_.fillPath(inside ? path : BoundedPath(path, box, true), colour);
    };
    for (int i = 0; i < steps; ++i) {
        for (int j = 0; i + j < steps; ++j) {
            piece(at(i, j), at(i + 1, j), at(i, j + 1), colourAt(i + 1.0 / 3, j + 1.0 / 3));
            if (i + j + 1 < steps)
                piece(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), colourAt(i + 2.0 / 3, j + 2.0 / 3));
        }
    }
}

Brush MetafilePlayer::PatternBrush(const MetafileRecordView& record, const DibPlace& place, bool monochrome) const
{
    int64_t budget = kMaxMetafileBitmapPixels;
    DibHeader header;
    if (CheckDib(record, place, budget, &header) != DibVerdict::Sound) {
        bitmapUnreadable_ = true; // a form not played: nothing is painted with it, and that is told
        return HollowBrush();
    }
    return PatternBrush(record, place, header, monochrome);
}

Brush MetafilePlayer::PatternBrush(const MetafileRecordView& record, const DibPlace& place, const DibHeader& header,
                                   bool monochrome) const
{
    Brush brush = HollowBrush();
    const QRect tile(0, 0, std::min(header.Width, kLargestPatternSide), std::min(header.Height, kLargestPatternSide));
    DibColours colours = ColoursFor(place);
    colours.Mono = monochrome;
    colours.Zero = qRgb(0, 0, 0);
    colours.One = qRgb(255, 255, 255);
    brush.Style = BS_DIBPATTERNPT;
    brush.Pattern = DecodeDib(record, place, header, tile, false, colours);
    brush.Monochrome = monochrome && header.BitCount == 1;
    if (brush.Pattern.isNull()) {
        brush.Style = BS_NULL;
        bitmapUnreadable_ = true;
    }
    return brush;
}

} // namespace metafileplay
