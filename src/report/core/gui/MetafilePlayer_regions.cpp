// Clipping and regions: the clip as GDI keeps it, a set of pixels (here the canvas's) that
// each clip record combines with, and the regions that records fill, frame or invert. Also
// the cut of geometry far outside the target.

#include "DeviceKind.h"
#include "MetafilePlayer.h"

#include <QPaintEngine>

#include <algorithm>
#include <cmath>
#include <span>

using namespace gdi;

namespace {

// Region coordinates beyond this are as good as infinite, and QRect stays within int.
constexpr int64_t kCoordinateLimit = int64_t{1} << 28;

int Clamped(int64_t value)
{
    return int(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

// The union of many rectangles in halves, so that each union merges regions of like size.
QRegion UnionOf(std::span<const QRect> rects)
{
    if (rects.size() <= 8) {
        QRegion region;
        for (const QRect& rect : rects)
            region += rect;
        return region;
    }
    const size_t half = rects.size() / 2;
    return UnionOf(rects.first(half)) + UnionOf(rects.subspan(half));
}

// The rectangle a GDI rectangle (left and top in, right and bottom out) covers, or an empty one.
QRect RectOfEdges(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (left == right || top == bottom)
        return QRect();
    return QRect(QPoint(Clamped(left), Clamped(top)), QPoint(Clamped(right) - 1, Clamped(bottom) - 1));
}

// A closed polygon cut at a rectangle (Sutherland-Hodgman): the winding of every point inside
// the rectangle stays as it was.
QPolygonF ClipPolygon(const QPolygonF& polygon, const QRectF& box)
{
    QPolygonF out = polygon;
    const auto clip = [&out](auto inside, auto cross) {
        if (out.isEmpty())
            return;
        QPolygonF in;
        in.swap(out);
        QPointF previous = in.last();
        for (const QPointF& current : in) {
            if (inside(current)) {
                if (!inside(previous))
                    out << cross(previous, current);
                out << current;
            } else if (inside(previous)) {
                out << cross(previous, current);
            }
            previous = current;
        }
    };
    const auto atX = [](QPointF a, QPointF b, double x) {
        return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
    };
    const auto atY = [](QPointF a, QPointF b, double y) {
        return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
    };
    clip([&](QPointF p) { return p.x() >= box.left(); }, [&](QPointF a, QPointF b) { return atX(a, b, box.left()); });
    clip([&](QPointF p) { return p.x() <= box.right(); }, [&](QPointF a, QPointF b) { return atX(a, b, box.right()); });
    clip([&](QPointF p) { return p.y() >= box.top(); }, [&](QPointF a, QPointF b) { return atY(a, b, box.top()); });
    clip([&](QPointF p) { return p.y() <= box.bottom(); }, [&](QPointF a, QPointF b) { return atY(a, b, box.bottom()); });
    return out;
}

// The part of a segment inside a rectangle (Liang-Barsky); false when none.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& box)
{
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF start = a;
    a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

QRegion RegionOfPolygon(const QPolygonF& polygon, const QRectF& box, Qt::FillRule rule)
{
    const QPolygonF cut = ClipPolygon(polygon, box);
    if (cut.size() < 3)
        return QRegion();
    return QRegion(cut.toPolygon(), rule);
}

} // namespace

namespace metafileplay {

QPainterPath BoundedPath(const QPainterPath& path, const QRectF& box, bool closed)
{
    QPainterPath out;
    out.setFillRule(path.fillRule());
    for (const QPolygonF& figure : path.toSubpathPolygons()) {
        if (closed) {
            const QPolygonF cut = ClipPolygon(figure, box);
            if (cut.size() >= 3) {
                out.addPolygon(cut);
                out.closeSubpath();
            }
            continue;
        }
        for (qsizetype i = 0; i + 1 < figure.size(); ++i) {
            QPointF a = figure[i];
            QPointF b = figure[i + 1];
            if (!ClipSegment(a, b, box))
                continue;
            if (out.elementCount() == 0 || out.currentPosition() != a)
                out.moveTo(a);
            out.lineTo(b);
        }
    }
    return out;
}

QRegion RegionFromData(const MetafileRecordView& record, uint64_t at)
{
    // The region's header counts its rectangles (checked against the data's size).
    const uint64_t count = record.U32(at + 8);
    std::vector<QRect> rects;
    rects.reserve(size_t(std::min<uint64_t>(count, uint64_t(kMaxMetafileRegionRects))));
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t r = at + 32 + 16 * i;
        const QRect rect = RectOfEdges(record.I32(r), record.I32(r + 4), record.I32(r + 8), record.I32(r + 12));
        if (!rect.isEmpty())
            rects.push_back(rect);
    }
    return UnionOf(rects);
}

QRegion RegionFromWindowsObject(const MetafileRecordView& record)
{
    // After the function: the region's header (11 words), then its scans, each a count of x
    // coordinates, the top, the bottom, the left and right of each rectangle, the count again.
    const uint64_t scans = record.U16(6 + 2 * 5);
    uint64_t at = 6 + 2 * 11;
    std::vector<QRect> rects;
    for (uint64_t i = 0; i < scans; ++i) {
        const uint64_t coordinates = record.U16(at);
        const int top = record.I16(at + 2);
        const int bottom = record.I16(at + 4);
        for (uint64_t j = 0; j + 1 < coordinates; j += 2) {
            const QRect rect = RectOfEdges(record.I16(at + 6 + 2 * j), top, record.I16(at + 8 + 2 * j), bottom);
            if (!rect.isEmpty())
                rects.push_back(rect);
        }
        at += 6 + coordinates * 2 + 2;
    }
    return UnionOf(rects);
}

// --- Regions on the canvas

namespace {

bool AxisAligned(const QTransform& t)
{
    return t.m12() == 0 && t.m21() == 0 && t.type() <= QTransform::TxScale;
}

// A region of whole units through a transform: rectangle by rectangle when it keeps the
// axes, else as a polygon cut at `box`.
QRegion RegionThrough(const QTransform& t, const QRegion& region, const QRectF& box)
{
    if (AxisAligned(t)) {
        std::vector<QRect> rects;
        rects.reserve(size_t(region.rectCount()));
        for (const QRect& rect : region) {
            const QRectF mapped = t.mapRect(QRectF(rect)).intersected(box);
            const QRect pixels = RectOfEdges(std::llround(mapped.left()), std::llround(mapped.top()),
                                             std::llround(mapped.right()), std::llround(mapped.bottom()));
            if (!pixels.isEmpty())
                rects.push_back(pixels);
        }
        return UnionOf(rects);
    }
    QPainterPath path;
    path.addRegion(region);
    QRegion out;
    for (const QPolygonF& polygon : t.map(path).toFillPolygons())
        out += RegionOfPolygon(polygon, box, Qt::OddEvenFill);
    return out;
}

} // namespace

QRegion MetafilePlayer::CanvasRegionOfLogicalRect(const QRectF& rect)
{
    const QTransform& l = LogicalToCanvas();
    if (!IsFinite(l))
        return QRegion();
    const QRectF box = QRectF(universe_).adjusted(-1, -1, 1, 1);
    if (AxisAligned(l)) {
        const QRectF mapped = l.mapRect(rect.normalized()).intersected(box);
        return RectOfEdges(std::llround(mapped.left()), std::llround(mapped.top()), std::llround(mapped.right()),
                           std::llround(mapped.bottom()));
    }
    return RegionOfPolygon(l.map(QPolygonF(rect.normalized())), box, Qt::OddEvenFill);
}

QRegion MetafilePlayer::CanvasRegionOfLogical(const QRegion& region)
{
    if (!IsFinite(LogicalToCanvas()) || !Work(MetafileWork::RegionRects, region.rectCount()))
        return QRegion();
    return RegionThrough(LogicalToCanvas(), region, QRectF(universe_).adjusted(-1, -1, 1, 1));
}

QRegion MetafilePlayer::CanvasRegionOfPath(const QPainterPath& canvas) const
{
    const QRectF bounds = canvas.controlPointRect();
    if (!(std::isfinite(bounds.width()) && std::isfinite(bounds.height())))
        return QRegion();
    return RegionOfPolygon(canvas.toFillPolygon(), QRectF(universe_).adjusted(-1, -1, 1, 1), canvas.fillRule());
}

// --- The clip

void MetafilePlayer::CombineClip(const QRegion& region, uint32_t mode)
{
    // No clip is the whole target: what a clip can take away is only ever of it.
    const QRegion current = dc_.Clip.value_or(QRegion(universe_));
    if (!Work(MetafileWork::RegionRects, double(current.rectCount()) + region.rectCount()))
        return;
    switch (mode) {
    case RGN_AND:
        dc_.Clip = current.intersected(region);
        break;
    case RGN_OR:
        if (dc_.Clip)
            dc_.Clip = current.united(region);
        break;
    case RGN_XOR:
        dc_.Clip = current.xored(region);
        break;
    case RGN_DIFF:
        dc_.Clip = current.subtracted(region);
        break;
    case RGN_COPY:
        dc_.Clip = region;
        break;
    default:
        return;
    }
    MarkClipChanged();
}

void MetafilePlayer::IntersectClipRect(const QRectF& rect)
{
    CombineClip(CanvasRegionOfLogicalRect(rect), RGN_AND);
}

void MetafilePlayer::ExcludeClipRect(const QRectF& rect)
{
    CombineClip(CanvasRegionOfLogicalRect(rect), RGN_DIFF);
}

void MetafilePlayer::OffsetClip(QPointF offset)
{
    if (!dc_.Clip)
        return;
    const QTransform& l = LogicalToCanvas();
    const QPointF moved = l.map(offset) - l.map(QPointF(0, 0));
    if (!std::isfinite(moved.x()) || !std::isfinite(moved.y()))
        return;
    dc_.Clip->translate(Clamped(std::llround(std::clamp(moved.x(), -1e9, 1e9))),
                        Clamped(std::llround(std::clamp(moved.y(), -1e9, 1e9))));
    MarkClipChanged();
}

void MetafilePlayer::SelectDeviceClipRegion(const QRegion* region, uint32_t mode)
{
    if (region == nullptr) {
        if (mode == RGN_COPY) {
            dc_.Clip.reset();
            MarkClipChanged();
        }
        return;
    }
    if (!Work(MetafileWork::RegionRects, region->rectCount()))
        return;
    CombineClip(RegionThrough(DeviceToCanvas(), *region, QRectF(universe_).adjusted(-1, -1, 1, 1)), mode);
}

void MetafilePlayer::SelectLogicalClipRegion(const QRegion* region)
{
    if (region == nullptr)
        dc_.Clip.reset();
    else
        dc_.Clip = CanvasRegionOfLogical(*region);
    MarkClipChanged();
}

void MetafilePlayer::SelectClipPath(uint32_t mode)
{
    QPainterPath path = path_;
    path.setFillRule(dc_.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    AbortPath();
    if (!Work(MetafileWork::PathPoints, path.elementCount()))
        return;
    CombineClip(CanvasRegionOfPath(path), mode);
}

void MetafilePlayer::SetMetaRegion()
{
    if (!dc_.Clip)
        return;
    dc_.MetaClip = dc_.MetaClip ? dc_.MetaClip->intersected(*dc_.Clip) : *dc_.Clip;
    dc_.Clip.reset();
    MarkClipChanged();
}

// --- Filled, framed and inverted regions

void MetafilePlayer::FillRegion(const QRegion& region, const Brush& brush)
{
    if (region.isEmpty() || !PrepareToDraw())
        return;
    FillCanvasRegion(CanvasRegionOfLogical(region), CanvasBrush(brush), QPainter::CompositionMode_SourceOver);
}

void MetafilePlayer::FillCanvasRegion(const QRegion& canvas, const QBrush& brush, QPainter::CompositionMode mode)
{
    // A region is whole pixels: its rectangles filled as they are cover what the region as a
    // path would, without the rasteriser's work on the edges of tens of thousands of figures.
    double area = 0;
    for (const QRect& rect : canvas)
        area += double(rect.width()) * rect.height();
    if (!Work(MetafileWork::PathPoints, 4.0 * canvas.rectCount()) || !PixelWork(area))
        return;
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setCompositionMode(mode);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(brush);
    painter_.drawRects(canvas.begin(), int(canvas.rectCount()));
}

void MetafilePlayer::FrameRegion(const QRegion& region, const Brush& brush, QSizeF stroke)
{
    // The frame is what the region loses when each of its edges moves in by the stroke.
    const int w = Clamped(std::llround(std::clamp(std::abs(stroke.width()), 0.0, 1e9)));
    const int h = Clamped(std::llround(std::clamp(std::abs(stroke.height()), 0.0, 1e9)));
    // Four moved copies met and one taken away.
    if (!Work(MetafileWork::RegionRects, 6.0 * region.rectCount()))
        return;
    const QRegion inner = region.intersected(region.translated(w, 0))
                              .intersected(region.translated(-w, 0))
                              .intersected(region.translated(0, h))
                              .intersected(region.translated(0, -h));
    FillRegion(region.subtracted(inner), brush);
}

void MetafilePlayer::InvertRegion(const QRegion& region)
{
    if (region.isEmpty() || !PrepareToDraw())
        return;
    if (HasRasterOps())
        FillCanvasRegion(CanvasRegionOfLogical(region), QBrush(Qt::white), QPainter::RasterOp_NotDestination);
    else if (painter_.paintEngine()->hasFeature(QPaintEngine::BlendModes))
        FillCanvasRegion(CanvasRegionOfLogical(region), QBrush(Qt::white), QPainter::CompositionMode_Difference);
}

bool MetafilePlayer::HasRasterOps() const
{
    // Only Qt's raster engine combines bits: a PDF writer claims every feature, raster
    // operations among them, and draws them as plain copies.
    return DrawsOnABitmap(painter_) && painter_.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

} // namespace metafileplay
