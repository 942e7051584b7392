#include "MetafilePlayer.h"

#include "DeviceKind.h"
#include "platform/Exceptions.h"

#include <QPaintEngine>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace gdi;

namespace {

MetafileFontHook gFontHook = nullptr;

// Dash patterns of GDI's pens, in multiples of the pen's width: a cosmetic pen's in device
// pixels, a wide pen's in its widths.
const std::vector<double>& CosmeticDashes(uint32_t style)
{
    static const std::vector<double> dash = {18, 6};
    static const std::vector<double> dot = {3, 3};
    static const std::vector<double> dashDot = {9, 6, 3, 6};
    static const std::vector<double> dashDotDot = {9, 3, 3, 3, 3, 3};
    static const std::vector<double> alternate = {1, 1};
    switch (style) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashDot;
    case PS_DASHDOTDOT:
        return dashDotDot;
    default:
        return alternate;
    }
}

const std::vector<double>& GeometricDashes(uint32_t style)
{
    static const std::vector<double> dash = {3, 1};
    static const std::vector<double> dot = {1, 1};
    static const std::vector<double> dashDot = {3, 1, 1, 1};
    static const std::vector<double> dashDotDot = {3, 1, 1, 1, 1, 1};
    switch (style) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashDot;
    default:
        return dashDotDot;
    }
}

// A dash pattern Qt takes: positive lengths, an even count (an odd one repeats, as GDI's does).
QList<qreal> QtDashes(const std::vector<double>& lengths, double unit)
{
    QList<qreal> dashes;
    for (int round = 0; round < (lengths.size() % 2 != 0 ? 2 : 1); ++round)
        for (double length : lengths)
            dashes.append(std::clamp(length / unit, 0.01, 1e6));
    return dashes;
}

Qt::PenCapStyle CapOf(uint32_t cap)
{
    switch (cap) {
    case PS_ENDCAP_SQUARE:
        return Qt::SquareCap;
    case PS_ENDCAP_FLAT:
        return Qt::FlatCap;
    default:
        return Qt::RoundCap;
    }
}

Qt::PenJoinStyle JoinOf(uint32_t join)
{
    switch (join) {
    case PS_JOIN_BEVEL:
        return Qt::BevelJoin;
    case PS_JOIN_MITER:
        return Qt::MiterJoin;
    default:
        return Qt::RoundJoin;
    }
}

Qt::BrushStyle HatchOf(uint32_t hatch)
{
    switch (hatch) {
    case HS_HORIZONTAL:
        return Qt::HorPattern;
    case HS_VERTICAL:
        return Qt::VerPattern;
    case HS_FDIAGONAL:
        return Qt::FDiagPattern;
    case HS_BDIAGONAL:
        return Qt::BDiagPattern;
    case HS_CROSS:
        return Qt::CrossPattern;
    default:
        return Qt::DiagCrossPattern;
    }
}

} // namespace

void SetMetafileFontHook(MetafileFontHook hook)
{
    gFontHook = hook;
}

QFont MetafileFont(const QString& face, int weight, bool italic, TrpSynthesis* synthesis)
{
    if (gFontHook != nullptr)
        return gFontHook(face, weight, italic, synthesis);
    QFont font(face);
    font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    font.setItalic(italic);
    return font;
}

MetafilePlayed PlayMetafile(QPainter& painter, const QRectF& target, const MetafilePicture& picture, int64_t budget)
{
    metafileplay::MetafilePlayer player(painter, target, picture, budget);
    return player.Play();
}

bool ReadsTheDevice(const MetafilePicture& picture)
{
    for (const MetafileRecordRef& ref : picture.Records) {
        const MetafileRecordView record(picture, ref);
        try {
            if (picture.Enhanced ? metafileplay::EnhancedRecordReadsTheDevice(record)
                                 : metafileplay::WindowsRecordReadsTheDevice(record))
                return true;
        } catch (const platform::Exception&) {
            // A field the record does not hold: the player leaves it out too.
        }
    }
    return false;
}

namespace metafileplay {

bool RopReadsTheDevice(uint32_t rop)
{
    switch (uint8_t(rop >> 16)) {
    case ROP_BLACKNESS:
    case ROP_WHITENESS:
    case ROP_SRCCOPY:
    case ROP_NOTSRCCOPY:
    case ROP_PATCOPY:
    case ROP_NOP:
        return false;
    default:
        return true;
    }
}

bool MixReadsTheDevice(uint32_t mix)
{
    return mix != R2_COPYPEN && mix != R2_NOP && mix != R2_BLACK && mix != R2_WHITE && mix != R2_NOTCOPYPEN &&
           mix >= R2_BLACK && mix <= R2_WHITE;
}

MetafilePlayer::MetafilePlayer(QPainter& painter, const QRectF& target, const MetafilePicture& picture, int64_t budget)
    : painter_(painter), picture_(picture), budget_(budget), objects_(size_t(std::max(0, picture.Objects)))
{
    taken_.Assign(objects_.size());
    const QTransform base = painter.worldTransform();
    const QRectF frame = picture.Enhanced ? picture.DeviceFrame : QRectF(QPointF(0, 0), picture.Size);
    const double sx = frame.width() != 0 ? target.width() / frame.width() : 1;
    const double sy = frame.height() != 0 ? target.height() / frame.height() : 1;
    deviceToCanvas_ = QTransform(sx, 0, 0, sy, target.left() - frame.left() * sx, target.top() - frame.top() * sy) * base;
    frame_ = frame;
    target_ = base.mapRect(target);
    // All that can be seen: the target where it lies on the device and within the painter's
    // clip. Clips, bitmaps and shapes are cut to it, so a picture stretched far past the device
    // costs no more than the device's pixels.
    QRectF seen = target_;
    if (!painter.window().isEmpty())
        seen = seen.intersected(QRectF(painter.window()));
    if (painter.hasClipping())
        seen = seen.intersected(base.mapRect(painter.clipBoundingRect()));
    universe_ = seen.toAlignedRect().adjusted(-1, -1, 1, 1);
    seen_ = seen;
    // The picture's own pixels (its frame at its own size, within kMetafileOwnPixels) against the
    // target's on this device: the work that grows with the size drawn is counted in them, the
    // same on every device.
    const double own = std::min(picture.Size.width() * picture.Size.height(), kMetafileOwnPixels);
    const double drawn = target_.width() * target_.height();
    if (own > 0 && drawn > 0) {
        ownScale_ = own / drawn;
        ownLinear_ = std::sqrt(ownScale_);
    }
    // A device that is not a bitmap of ours (a printer, a PDF writer) has its pixels filled
    // elsewhere: they count as if drawn at no more than a printer's 288 per inch.
    const QPaintDevice* device = painter.device();
    if (device != nullptr && painter.paintEngine() != nullptr && !DrawsOnABitmap(painter)) {
        rasterised_ = false;
        constexpr double kPrinterDpi = 288;
        pixelWeight_ = std::min(1.0, kPrinterDpi / std::max(1, device->logicalDpiX())) *
                       std::min(1.0, kPrinterDpi / std::max(1, device->logicalDpiY()));
    }
    if (!picture.Enhanced) {
        // A placeable metafile is played as its header places it: its box is the window, the
        // picture's frame the viewport, until its records set their own window.
        dc_.MapMode = MM_ANISOTROPIC;
        dc_.WindowOrg = picture.PlaceableBox.topLeft();
        dc_.WindowExt = picture.PlaceableBox.size();
        dc_.ViewportExt = picture.Size;
    }
    painter_.save();
    painter_.setClipRect(target, Qt::IntersectClip);
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A bitmap is its pixels (a pattern's tile among them): a PDF writer would otherwise write it
    // as a JPEG, whose halved colour resolution turns a bitmap of a few pixels into a blend of
    // its colours. Only a blit of a photograph may be one (DeviceImages.h).
    painter_.setRenderHint(QPainter::LosslessImageRendering, true);
    // Hatches and patterns start at the picture's own origin, whatever the caller's painter says,
    // and lie on the picture's device pixels on every device: a hatch is not a printer's eight
    // pixels, nor anchored where a window's device begins.
    painter_.setBrushOrigin(0, 0);
    painter_.setRenderHint(QPainter::NonCosmeticBrushPatterns, true);
    painter_.save();
}

MetafilePlayer::~MetafilePlayer()
{
    painter_.restore();
    painter_.restore();
}

MetafilePlayed MetafilePlayer::Play()
{
    MetafilePlayed played;
    played.Records = int64_t(picture_.Records.size());
    played.LeftOut = picture_.Unplayable;
    played.FirstLeftOut = picture_.FirstUnplayable;
    for (const MetafileRecordRef& ref : picture_.Records) {
        if (!Work(MetafileWork::Records, 1))
            break;
        const MetafileRecordView record(picture_, ref);
        bitmapUnreadable_ = false;
        try {
            if (picture_.Enhanced)
                PlayEnhancedRecord(*this, record);
            else
                PlayWindowsRecord(*this, record);
        } catch (const platform::Exception&) {
            // A field the record does not hold: the record is not played, the rest are.
        }
        if (bitmapUnreadable_) {
            // Its bitmap (JPEG or PNG rows) did not decode: left out, and told.
            ++played.LeftOut;
            if (played.FirstLeftOut < 0 || ref.Number < played.FirstLeftOut)
                played.FirstLeftOut = ref.Number;
        }
        if (budget_.Spent())
            break; // the record's own work passed the budget: drawn as far as it went, not counted
        ++played.RecordsPlayed;
    }
    played.BudgetSpent = budget_.Spent();
    played.Whole = !played.BudgetSpent && played.LeftOut == 0;
    played.Exhausted = budget_.Exhausted();
    return played;
}

double MetafilePlayer::CoveredPixels(const QRectF& canvas) const
{
    const QRectF covered = canvas.normalized().intersected(seen_);
    if (!(covered.width() > 0 && covered.height() > 0))
        return 0;
    return covered.width() * covered.height();
}

double MetafilePlayer::RasterRepeats(const QPainterPath& canvas, double scale) const
{
    if (!painter_.testRenderHint(QPainter::Antialiasing))
        return 0;
    const QRectF bounds = canvas.controlPointRect();
    const double rows = std::max(1.0, std::ceil(bounds.height() * scale));
    const double box = rows * std::max(1.0, std::ceil(bounds.width() * scale));
    const int elements = canvas.elementCount();
    double cells = 0;
    double edges = 0;
    for (int i = 1; i < elements; ++i) {
        const QPainterPath::Element& to = canvas.elementAt(i);
        if (to.isMoveTo())
            continue;
        const QPainterPath::Element& from = canvas.elementAt(i - 1);
        cells += (std::abs(to.y - from.y) + std::abs(to.x - from.x)) * scale + 1;
        edges += 1;
    }
    const double bands = std::clamp(std::min(cells, box) / kRasterBandCells, 1.0, rows);
    if (bands <= 1)
        return 0;
    const double bandRows = rows / bands;
    double steps = (bands - 1) * edges;
    for (int i = 1; i < elements; ++i) {
        const QPainterPath::Element& to = canvas.elementAt(i);
        if (to.isMoveTo())
            continue;
        const double spanned = std::abs(to.y - canvas.elementAt(i - 1).y) * scale + 1;
        steps += spanned * (std::min(bands, spanned / bandRows + 1) - 1);
    }
    return steps;
}

bool MetafilePlayer::PathWork(const QPainterPath& canvas, const QPen* pen)
{
    const int elements = canvas.elementCount();
    const QRectF bounds = canvas.controlPointRect();
    // A stroke's outline lies along the line: its bands are counted as the line's own. A
    // cosmetic line is drawn by Qt's line drawer, without bands.
    // Counted in the picture's own pixels on every device, though only a device whose figures
    // are filled on a bitmap of ours does the work.
    if (pen == nullptr || !pen->isCosmetic()) {
        const double own = RasterRepeats(canvas, ownLinear_) * kRasterStepPixels;
        const double device = rasterised_ ? RasterRepeats(canvas, 1) * kRasterStepPixels : 0;
        if (!MeasuredWork(MetafileWork::Pixels, own, device))
            return false;
    }
    if (pen == nullptr)
        return Work(MetafileWork::PathPoints, elements) && PixelWork(CoveredPixels(bounds));
    // A line covers its length times its width at most, and a dashed one is stroked dash by dash.
    double length = 0;
    for (int i = 1; i < elements; ++i) {
        const QPainterPath::Element& e = canvas.elementAt(i);
        if (!e.isMoveTo())
            length += QLineF(canvas.elementAt(i - 1), e).length();
    }
    const bool cosmetic = pen->isCosmetic();
    const double width = std::max(1.0, pen->widthF());
    double dashes = 0;
    if (pen->style() != Qt::SolidLine && pen->style() != Qt::NoPen) {
        double period = 0;
        for (qreal dash : pen->dashPattern())
            period += dash;
        period *= width;
        dashes = period > 0 ? length / period * std::max<qsizetype>(1, pen->dashPattern().size() / 2) : 0;
    }
    // Counted by its length, not its box: a line over itself costs each time it passes. Only a
    // line that lies wholly outside what can be seen is drawn for nothing.
    const double half = width / 2 + 1;
    if (CoveredPixels(bounds.adjusted(-half, -half, half, half)) <= 0)
        return Work(MetafileWork::Strokes, elements + dashes);
    // In the picture's own pixels the length and the width are its own (a cosmetic pen's is a
    // device pixel wherever it is drawn), and so is the thinnest width counted.
    const double pixels = cosmetic ? length * kCosmeticLinePixels
                                   : length * std::max(width + 1, kThinnestStrokeCounted) * kStrokedPixelWeight;
    const double ownLength = length * ownLinear_;
    const double ownPixels = cosmetic ? ownLength * kCosmeticLinePixels
                                      : ownLength * std::max((width + 1) * ownLinear_, kThinnestStrokeCounted) *
                                            kStrokedPixelWeight;
    return Work(MetafileWork::Strokes, elements + dashes) &&
           MeasuredWork(MetafileWork::Pixels, ownPixels, pixels * pixelWeight_);
}

// --- Pens and brushes on the canvas

QPen MetafilePlayer::CanvasPen(const Pen& pen)
{
    if (pen.Style == PS_NULL)
        return QPen(Qt::NoPen);
    const QTransform& l = LogicalToCanvas();
    const double scale = std::hypot(l.m11(), l.m12());
    // No wider than the target: a wider line covers all of it anyway.
    const double limit = 4.0 * std::max(universe_.width(), universe_.height()) + 16;
    const double width = pen.Cosmetic || pen.Width <= 0 ? 0 : std::min(pen.Width * scale, limit);
    QPen q(pen.Color, width);
    q.setCapStyle(width == 0 ? Qt::FlatCap : CapOf(pen.EndCap));
    q.setJoinStyle(JoinOf(pen.Join));
    q.setMiterLimit(dc_.MiterLimit);
    const uint32_t style = pen.Style;
    const bool dashed = style >= PS_DASH && style <= PS_DASHDOTDOT;
    // A pen that CREATEPEN made wider than one unit draws solid, whatever its style.
    if ((dashed && (pen.Extended || pen.Width <= 1)) || style == PS_ALTERNATE) {
        q.setDashPattern(QtDashes(width == 0 ? CosmeticDashes(style) : GeometricDashes(style), 1));
    } else if (style == PS_USERSTYLE && !pen.Dashes.empty()) {
        // The lengths are logical units; Qt counts them in pen widths.
        const double unit = width > 0 ? width / scale : 1 / scale;
        q.setDashPattern(QtDashes(pen.Dashes, unit));
    }
    return q;
}

QBrush MetafilePlayer::CanvasBrush(const Brush& brush) const
{
    // Hatches and patterns lie on the picture's device pixels, from the brush origin.
    const QTransform tile = QTransform::fromTranslate(dc_.BrushOrigin.x(), dc_.BrushOrigin.y()) * DeviceToCanvas();
    switch (brush.Style) {
    case BS_NULL:
        return QBrush(Qt::NoBrush);
    case BS_HATCHED: {
        if (brush.Hatch > HS_DIAGCROSS)
            return QBrush(brush.Color);
        QBrush hatched(brush.Color, HatchOf(brush.Hatch));
        hatched.setTransform(tile);
        return hatched;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT: {
        if (brush.Pattern.isNull())
            return QBrush(Qt::NoBrush);
        QImage pattern = brush.Pattern;
        if (brush.Monochrome) {
            // 0 bits in the text colour, 1 bits in the background colour.
            pattern = pattern.convertToFormat(QImage::Format_RGB32);
            const QRgb text = dc_.TextColor.rgb();
            const QRgb back = dc_.BkColor.rgb();
            for (int y = 0; y < pattern.height(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(pattern.scanLine(y));
                for (int x = 0; x < pattern.width(); ++x)
                    line[x] = qGray(line[x]) < 128 ? text : back;
            }
        }
        QBrush tiled(pattern);
        tiled.setTransform(tile);
        return tiled;
    }
    default:
        return QBrush(brush.Color);
    }
}

// --- Drawing on the canvas

bool MetafilePlayer::PrepareToDraw()
{
    if (clipDirty_) {
        painter_.restore();
        painter_.save();
        painter_.setWorldTransform(QTransform());
        std::optional<QRegion> clip = dc_.Clip;
        if (dc_.MetaClip)
            clip = clip ? clip->intersected(*dc_.MetaClip) : *dc_.MetaClip;
        clipEmpty_ = clip && clip->isEmpty();
        if (clip && !clipEmpty_) {
            // Every restored level sets its clip again: a large region costs at each one.
            if (!Work(MetafileWork::ClipRects, clip->rectCount()))
                return false;
            painter_.setClipRegion(*clip, Qt::IntersectClip);
        }
        clipDirty_ = false;
    }
    painter_.setWorldTransform(QTransform());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setOpacity(1);
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setBackgroundMode(dc_.BkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_.setBackground(QBrush(dc_.BkColor));
    return !clipEmpty_ && IsFinite(LogicalToCanvas());
}

void MetafilePlayer::OutputPath(QPainterPath canvas, bool fill, bool stroke)
{
    if (!PrepareToDraw())
        return;
    QPen pen = stroke ? CanvasPen(dc_.SelectedPen) : QPen(Qt::NoPen);
    QBrush brush = fill ? CanvasBrush(dc_.SelectedBrush) : QBrush(Qt::NoBrush);
    if ((pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush) || !MixPen(pen, brush))
        return;
    const QRectF bounds = canvas.controlPointRect();
    if (!IsFinite(bounds))
        return;
    canvas = SeenPath(canvas, pen.widthF() + 16, fill);
    canvas.setFillRule(dc_.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    if (brush.style() != Qt::NoBrush && !PathWork(canvas, nullptr))
        return;
    if (pen.style() != Qt::NoPen && !PathWork(canvas, &pen))
        return;
    if (brush.style() != Qt::NoBrush)
        painter_.fillPath(canvas, brush);
    if (pen.style() != Qt::NoPen) {
        // GDI draws a line through the middle of the pixels its coordinates name, while a
        // filled area covers the pixels whose corners they are: lines lie half a pixel on.
        const QTransform device = DeviceToCanvas();
        const QPointF half = device.map(QPointF(0.5, 0.5)) - device.map(QPointF(0, 0));
        painter_.strokePath(canvas.translated(half), pen);
    }
}

namespace {

// The device operation of each mix mode, R2_BLACK first.
constexpr QPainter::CompositionMode kMixOperations[] = {
    QPainter::RasterOp_ClearDestination,         QPainter::RasterOp_NotSourceAndNotDestination,
    QPainter::RasterOp_NotSourceAndDestination,  QPainter::RasterOp_NotSource,
    QPainter::RasterOp_SourceAndNotDestination,  QPainter::RasterOp_NotDestination,
    QPainter::RasterOp_SourceXorDestination,     QPainter::RasterOp_NotSourceOrNotDestination,
    QPainter::RasterOp_SourceAndDestination,     QPainter::RasterOp_NotSourceXorDestination,
    QPainter::CompositionMode_DestinationOver,   QPainter::RasterOp_NotSourceOrDestination,
    QPainter::CompositionMode_SourceOver,        QPainter::RasterOp_SourceOrNotDestination,
    QPainter::RasterOp_SourceOrDestination,      QPainter::RasterOp_SetDestination,
};

QColor Inverted(const QColor& colour)
{
    return QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue(), colour.alpha());
}

} // namespace

bool MetafilePlayer::MixPen(QPen& pen, QBrush& brush)
{
    const uint32_t mix = dc_.Rop2;
    if (mix == R2_COPYPEN)
        return true;
    if (mix == R2_NOP)
        return false;
    if (HasRasterOps()) {
        // Bits meet bits: the edges are not blended, as a device's are not.
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setCompositionMode(kMixOperations[mix - R2_BLACK]);
        return true;
    }
    // A device that only blends (a PDF, a printer) gets the modes that come out the same on it.
    const auto recolour = [&](const QColor& colour) {
        pen.setColor(colour);
        if (brush.style() != Qt::NoBrush)
            brush = QBrush(colour);
    };
    const bool blendModes = painter_.paintEngine()->hasFeature(QPaintEngine::BlendModes);
    switch (mix) {
    case R2_BLACK:
        recolour(Qt::black);
        break;
    case R2_WHITE:
        recolour(Qt::white);
        break;
    case R2_NOTCOPYPEN:
        pen.setColor(Inverted(pen.color()));
        if (brush.style() != Qt::NoBrush)
            brush.setColor(Inverted(brush.color()));
        break;
    case R2_NOT:
        recolour(Qt::white);
        painter_.setCompositionMode(blendModes ? QPainter::CompositionMode_Difference : QPainter::CompositionMode_SourceOver);
        break;
    case R2_XORPEN:
        painter_.setCompositionMode(blendModes ? QPainter::CompositionMode_Difference : QPainter::CompositionMode_SourceOver);
        break;
    case R2_MASKPEN:
        painter_.setCompositionMode(blendModes ? QPainter::CompositionMode_Multiply : QPainter::CompositionMode_SourceOver);
        break;
    case R2_MERGEPEN:
        painter_.setCompositionMode(blendModes ? QPainter::CompositionMode_Screen : QPainter::CompositionMode_SourceOver);
        break;
    default:
        break; // the rarer ones as R2_COPYPEN
    }
    return true;
}

QPainterPath MetafilePlayer::SeenPath(const QPainterPath& canvas, double margin, bool closed) const
{
    const QRectF box = QRectF(universe_).adjusted(-margin, -margin, margin, margin);
    return box.contains(canvas.controlPointRect()) ? canvas : BoundedPath(canvas, box, closed);
}

namespace {

// The rectangle a polygon of four corners (a fifth closing it) is when its sides run along the
// axes; none otherwise.
std::optional<QRectF> AlongTheAxes(const QPolygonF& polygon)
{
    const qsizetype n = polygon.size() == 5 && polygon.front() == polygon.back() ? 4 : polygon.size();
    if (n != 4)
        return std::nullopt;
    const QPointF a = polygon[0], b = polygon[1], c = polygon[2], d = polygon[3];
    const bool across = a.y() == b.y() && b.x() == c.x() && c.y() == d.y() && d.x() == a.x();
    const bool down = a.x() == b.x() && b.y() == c.y() && c.x() == d.x() && d.y() == a.y();
    if (!across && !down)
        return std::nullopt;
    return QRectF(a, c).normalized();
}

} // namespace

void MetafilePlayer::FillCanvasPolygon(const QPolygonF& canvas, const QBrush& brush, QPainter::CompositionMode mode)
{
    // Into a PDF a rectangle along the axes goes as one, its edges on the device's whole pixels
    // (a 600th of an inch on the PDF-file printer): as a path of its corners at nine digits
    // each, the background cells of a metafile's opaque text made a printed page 1.78 times the
    // same text's without them. Neighbouring cells share their rounded edges.
    if (DrawsIntoAPdf(painter_) && brush.style() == Qt::SolidPattern) {
        if (const std::optional<QRectF> rect = AlongTheAxes(canvas)) {
            const QRectF seen = rect->intersected(QRectF(universe_).adjusted(-2, -2, 2, 2));
            const QRectF whole(QPointF(std::round(seen.left()), std::round(seen.top())),
                               QPointF(std::round(seen.right()), std::round(seen.bottom())));
            QPainterPath area;
            area.addRect(whole);
            painter_.setRenderHint(QPainter::Antialiasing, false);
            if (whole.isEmpty() || !PathWork(area, nullptr))
                return;
            painter_.setCompositionMode(mode);
            painter_.fillRect(whole, brush);
            return;
        }
    }
    QPainterPath area;
    area.addPolygon(canvas);
    area.closeSubpath();
    FillCanvasPath(SeenPath(area, 2, true), brush, mode);
}

void MetafilePlayer::FillCanvasPath(const QPainterPath& canvas, const QBrush& brush, QPainter::CompositionMode mode)
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
    if (!PathWork(canvas, nullptr))
        return;
    painter_.setCompositionMode(mode);
    painter_.fillPath(canvas, brush);
}

void MetafilePlayer::DrawLogicalPath(const QPainterPath& path, bool fill, bool stroke)
{
    QPainterPath canvas = LogicalToCanvas().map(path);
    if (inPath_) {
        path_.addPath(canvas);
        figureOpen_ = false;
        return;
    }
    OutputPath(canvas, fill, stroke);
}

// --- Lines, curves and shapes

void MetafilePlayer::StartFigure()
{
    if (!figureOpen_) {
        path_.moveTo(LogicalToCanvas().map(dc_.Position));
        figureOpen_ = true;
    }
}

void MetafilePlayer::MoveTo(QPointF point)
{
    dc_.Position = point;
    figureOpen_ = false;
}

void MetafilePlayer::LineTo(QPointF point)
{
    PolylineTo(QPolygonF{point});
}

void MetafilePlayer::PolylineTo(const QPolygonF& points)
{
    if (points.isEmpty())
        return;
    if (inPath_) {
        StartFigure();
        for (const QPointF& p : points)
            path_.lineTo(LogicalToCanvas().map(p));
    } else {
        QPainterPath line(dc_.Position);
        for (const QPointF& p : points)
            line.lineTo(p);
        DrawLogicalPath(line, false, true);
    }
    dc_.Position = points.last();
}

void MetafilePlayer::PolyBezierTo(const QPolygonF& points)
{
    const qsizetype usable = points.size() / 3 * 3;
    if (usable == 0)
        return;
    if (inPath_) {
        StartFigure();
        const QTransform& l = LogicalToCanvas();
        for (qsizetype i = 0; i < usable; i += 3)
            path_.cubicTo(l.map(points[i]), l.map(points[i + 1]), l.map(points[i + 2]));
    } else {
        QPainterPath curve(dc_.Position);
        for (qsizetype i = 0; i < usable; i += 3)
            curve.cubicTo(points[i], points[i + 1], points[i + 2]);
        DrawLogicalPath(curve, false, true);
    }
    dc_.Position = points[usable - 1];
}

void MetafilePlayer::Polyline(const QPolygonF& points)
{
    if (points.size() < 2)
        return;
    QPainterPath line(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        line.lineTo(points[i]);
    DrawLogicalPath(line, false, true);
}

void MetafilePlayer::PolyBezier(const QPolygonF& points)
{
    if (points.size() < 4)
        return;
    QPainterPath curve(points.first());
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        curve.cubicTo(points[i], points[i + 1], points[i + 2]);
    DrawLogicalPath(curve, false, true);
}

void MetafilePlayer::PolyDraw(const QPolygonF& points, const std::vector<uint8_t>& types)
{
    // Moves, lines and curves from the current position, each point typed; the position ends
    // at the last point.
    QPainterPath drawn(dc_.Position);
    QPointF figureStart = dc_.Position;
    for (qsizetype i = 0; i < points.size() && size_t(i) < types.size(); ++i) {
        const uint8_t type = types[size_t(i)] & ~PT_CLOSEFIGURE;
        if (type == PT_MOVETO) {
            drawn.moveTo(points[i]);
            figureStart = points[i];
        } else if (type == PT_LINETO) {
            drawn.lineTo(points[i]);
        } else if (type == PT_BEZIERTO && i + 2 < points.size()) {
            drawn.cubicTo(points[i], points[i + 1], points[i + 2]);
            i += 2;
        }
        if ((types[size_t(std::min<qsizetype>(i, qsizetype(types.size()) - 1))] & PT_CLOSEFIGURE) != 0)
            drawn.lineTo(figureStart);
    }
    if (!points.isEmpty())
        dc_.Position = points.last();
    DrawLogicalPath(drawn, false, true);
}

void MetafilePlayer::PolyPolygon(const std::vector<QPolygonF>& polygons)
{
    QPainterPath shape;
    for (const QPolygonF& polygon : polygons) {
        if (polygon.size() < 2)
            continue;
        shape.addPolygon(polygon);
        shape.closeSubpath();
    }
    DrawLogicalPath(shape, true, true);
}

void MetafilePlayer::PolyPolyline(const std::vector<QPolygonF>& polylines)
{
    QPainterPath lines;
    for (const QPolygonF& polyline : polylines)
        if (polyline.size() >= 2)
            lines.addPolygon(polyline);
    DrawLogicalPath(lines, false, true);
}

void MetafilePlayer::Rectangle(const QRectF& box)
{
    QPainterPath shape;
    shape.addRect(box.normalized());
    DrawLogicalPath(shape, true, true);
}

void MetafilePlayer::RoundRect(const QRectF& box, QSizeF corner)
{
    QPainterPath shape;
    shape.addRoundedRect(box.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    DrawLogicalPath(shape, true, true);
}

void MetafilePlayer::Ellipse(const QRectF& box)
{
    QPainterPath shape;
    shape.addEllipse(box.normalized());
    DrawLogicalPath(shape, true, true);
}

void MetafilePlayer::Arc(const QRectF& rawBox, QPointF start, QPointF end, ArcKind kind)
{
    const QRectF box = rawBox.normalized();
    const QPointF centre = box.center();
    const double rx = box.width() / 2;
    const double ry = box.height() / 2;
    if (rx <= 0 || ry <= 0)
        return;
    // The arc runs from the ray through `start` to the ray through `end`, counter-clockwise as
    // the device shows it unless the direction says otherwise; on the ellipse, Qt's angles.
    const auto angle = [&](QPointF p) {
        return std::atan2(-(p.y() - centre.y()) / ry, (p.x() - centre.x()) / rx) * 180 / M_PI;
    };
    const double from = angle(start);
    double sweep = angle(end) - from;
    const bool flipped = (dc_.World * PageTransform()).determinant() < 0;
    const bool counterClockwise = (dc_.ArcDirection != AD_CLOCKWISE) != flipped;
    if (counterClockwise) {
        while (sweep <= 0)
            sweep += 360;
    } else {
        while (sweep >= 0)
            sweep -= 360;
    }
    QPainterPath shape;
    if (kind == ArcKind::Pie) {
        shape.moveTo(centre);
        shape.arcTo(box, from, sweep);
        shape.closeSubpath();
    } else {
        shape.arcMoveTo(box, from);
        shape.arcTo(box, from, sweep);
        if (kind == ArcKind::Chord)
            shape.closeSubpath();
    }
    if (kind == ArcKind::ArcTo)
        return LineAndArc(shape);
    DrawLogicalPath(shape, kind != ArcKind::Arc, true);
}

namespace {

// Continues the last figure of `path` with the elements of `more` after its first point.
void ContinueFigure(QPainterPath& path, const QPainterPath& more)
{
    for (int i = 1; i < more.elementCount(); ++i) {
        const QPainterPath::Element& e = more.elementAt(i);
        if (e.isMoveTo()) {
            path.moveTo(e);
        } else if (e.isLineTo()) {
            path.lineTo(e);
        } else if (e.isCurveTo() && i + 2 < more.elementCount()) {
            path.cubicTo(e, more.elementAt(i + 1), more.elementAt(i + 2));
            i += 2;
        }
    }
}

} // namespace

void MetafilePlayer::LineAndArc(const QPainterPath& arc)
{
    // A line from the current position to the arc's start, the arc, and the position at its
    // end. (QPainterPath::connectPath drops a path's last move, the current position with it.)
    QPainterPath joined(dc_.Position);
    joined.lineTo(arc.elementCount() > 0 ? QPointF(arc.elementAt(0)) : dc_.Position);
    ContinueFigure(joined, arc);
    if (inPath_) {
        StartFigure();
        ContinueFigure(path_, LogicalToCanvas().map(joined));
    } else {
        DrawLogicalPath(joined, false, true);
    }
    dc_.Position = arc.currentPosition();
}

void MetafilePlayer::AngleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees)
{
    if (!(radius > 0) || !std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
        return;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(box, startDegrees);
    arc.arcTo(box, startDegrees, std::clamp(sweepDegrees, -3600.0, 3600.0));
    LineAndArc(arc);
}

void MetafilePlayer::SetPixel(QPointF point, const QColor& colour)
{
    if (!PrepareToDraw())
        return;
    const QPointF at = LogicalToCanvas().map(point);
    const double side = std::max(1.0, CanvasPixelsPerDevicePixel());
    if (!QRectF(universe_).contains(at))
        return;
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.fillRect(QRectF(at, QSizeF(side, side)), colour);
}

// --- Paths

void MetafilePlayer::BeginPath()
{
    path_ = QPainterPath();
    inPath_ = true;
    figureOpen_ = false;
}

void MetafilePlayer::EndPath()
{
    inPath_ = false;
    figureOpen_ = false;
}

void MetafilePlayer::CloseFigure()
{
    if (inPath_) {
        path_.closeSubpath();
        figureOpen_ = false;
    }
}

void MetafilePlayer::FinishPath(bool fill, bool stroke)
{
    inPath_ = false;
    figureOpen_ = false;
    QPainterPath path = path_;
    path_ = QPainterPath();
    if (fill) {
        // Filling closes the open figures, and STROKEANDFILLPATH strokes them closed.
        QPainterPath closed;
        for (const QPolygonF& figure : path.toSubpathPolygons()) {
            closed.addPolygon(figure);
            closed.closeSubpath();
        }
        path = closed;
    }
    OutputPath(path, fill, stroke);
}

void MetafilePlayer::FillPath()
{
    FinishPath(true, false);
}

void MetafilePlayer::StrokePath()
{
    FinishPath(false, true);
}

void MetafilePlayer::StrokeAndFillPath()
{
    FinishPath(true, true);
}

void MetafilePlayer::WidenPath()
{
    const QPen pen = CanvasPen(dc_.SelectedPen);
    if (pen.style() == Qt::NoPen || path_.isEmpty())
        return;
    QPainterPathStroker stroker(pen);
    stroker.setWidth(std::max(1.0, pen.widthF()));
    const QRectF bounds = path_.controlPointRect();
    if (!IsFinite(bounds))
        return;
    path_ = stroker.createStroke(BoundedPath(path_, QRectF(universe_).adjusted(-64, -64, 64, 64), false));
    path_.setFillRule(Qt::WindingFill);
}

void MetafilePlayer::AbortPath()
{
    path_ = QPainterPath();
    inPath_ = false;
    figureOpen_ = false;
}

} // namespace metafileplay
