// The metafile canvas: a paint engine that records what a QPainter draws as the records the
// metafile writers take (Metafile.cpp), and the playing of a recorded drawing on a painter.

#include "Metafile.h"

#include "platform/Cp1251.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

namespace {

// --- Hatches ------------------------------------------------------------------------------------

// A hatch brush is a pattern of one-pixel lines 8 pixels apart, fixed to the device's pixels:
// the lines of one direction are the points whose Side (x, y, x - y or x + y) is Phase modulo 8,
// and run along Along. These are the pixels Qt's six hatch brushes paint on screen, and those of
// the platform's hatch brushes they stand for (HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
// HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS).
struct HatchFamily {
    QPointF Side;  // the normal n: a line holds the points p with n.p = 8k + Phase
    QPointF Along; // the line's direction, perpendicular to Side
    int Phase;
};

constexpr int kHatchStep = 8;
constexpr HatchFamily kHorizontalLines{{0, 1}, {1, 0}, 3};
constexpr HatchFamily kVerticalLines{{1, 0}, {0, 1}, 4};
constexpr HatchFamily kFallingLines{{1, -1}, {1, 1}, 0}; // "\", the forward diagonal
constexpr HatchFamily kRisingLines{{1, 1}, {1, -1}, 7};  // "/", the backward diagonal

// The line families of a hatch brush style; none for any other style.
std::vector<HatchFamily> HatchFamilies(Qt::BrushStyle style)
{
    switch (style) {
    case Qt::HorPattern:
        return {kHorizontalLines};
    case Qt::VerPattern:
        return {kVerticalLines};
    case Qt::FDiagPattern:
        return {kFallingLines};
    case Qt::BDiagPattern:
        return {kRisingLines};
    case Qt::CrossPattern:
        return {kHorizontalLines, kVerticalLines};
    case Qt::DiagCrossPattern:
        return {kFallingLines, kRisingLines};
    default:
        return {};
    }
}

bool IsHatch(Qt::BrushStyle style)
{
    return !HatchFamilies(style).empty();
}

double Dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

// The pieces of one hatch line (the points p with Side.p = level) that lie inside the polygons
// by the fill rule, each a polyline of two points. The line meets an edge when the edge's ends
// lie on either side of it, the end on the line counted with the far side only, so that a line
// through a corner is counted once.
void AppendLinePieces(const QList<QPolygonF>& polygons, const HatchFamily& family, double level, bool winding,
                      QList<QPolygonF>& pieces)
{
    // Where the line crosses the edges, along the line, with the edge's direction.
    struct Crossing {
        double At;
        QPointF Point;
        int Direction;
    };
    std::vector<Crossing> crossings;
    for (const QPolygonF& polygon : polygons) {
        const qsizetype count = polygon.size();
        for (qsizetype i = 0; i < count; ++i) {
            const QPointF a = polygon[i];
            const QPointF b = polygon[(i + 1) % count];
            const double sa = Dot(family.Side, a);
            const double sb = Dot(family.Side, b);
            if (!((sa <= level && level < sb) || (sb <= level && level < sa)))
                continue;
            const QPointF point = a + (b - a) * ((level - sa) / (sb - sa));
            crossings.push_back({Dot(family.Along, point), point, sa < sb ? 1 : -1});
        }
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& x, const Crossing& y) { return x.At < y.At; });
    int inside = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        inside = winding ? inside + crossings[i].Direction : inside ^ 1;
        if (inside != 0 && crossings[i + 1].At > crossings[i].At)
            pieces.append(QPolygonF{crossings[i].Point, crossings[i + 1].Point});
    }
}

// The pieces of a hatch brush's lines that lie inside the polygons by the fill rule.
QList<QPolygonF> HatchLines(const QList<QPolygonF>& polygons, bool winding, Qt::BrushStyle style)
{
    // A hatch of more lines than this across one picture is drawn no further: a picture of
    // that size is past anything a report makes.
    constexpr double kMaxLines = 100000;
    QList<QPolygonF> pieces;
    for (const HatchFamily& family : HatchFamilies(style)) {
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (const QPolygonF& polygon : polygons)
            for (const QPointF& p : polygon) {
                low = std::min(low, Dot(family.Side, p));
                high = std::max(high, Dot(family.Side, p));
            }
        if (!(low <= high) || !std::isfinite(low) || !std::isfinite(high))
            continue;
        const double first = std::ceil((low - family.Phase) / kHatchStep);
        const double last = std::floor((high - family.Phase) / kHatchStep);
        if (last - first >= kMaxLines)
            continue;
        for (double k = first; k <= last; ++k)
            AppendLinePieces(polygons, family, k * kHatchStep + family.Phase, winding, pieces);
    }
    return pieces;
}

} // namespace

// --- The recording paint engine -----------------------------------------------------------------

class MetafilePaintEngine : public QPaintEngine {
public:
    MetafilePaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override
    {
        transform_ = QTransform();
        pen_ = QPen();
        brush_ = QBrush();
        return true;
    }
    bool end() override
    {
        if (clipOn_) {
            // The next painter starts unclipped.
            MetafileRecord record;
            record.What = MetafileRecord::Clip;
            drawing.Records.push_back(record);
            clipOn_ = false;
        }
        return true;
    }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        const QPaintEngine::DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform)
            transform_ = state.transform();
        if (dirty & DirtyPen)
            pen_ = state.pen();
        if (dirty & DirtyBrush)
            brush_ = state.brush();
        if (dirty & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
            bool on = state.isClipEnabled() && state.clipOperation() != Qt::NoClip;
            QRectF rect = clipRect_;
            if (dirty & DirtyClipPath)
                rect = state.transform().map(state.clipPath()).boundingRect();
            else if (dirty & DirtyClipRegion)
                rect = state.transform().map(state.clipRegion()).boundingRect();
            if ((dirty & (DirtyClipPath | DirtyClipRegion)) && state.clipOperation() == Qt::IntersectClip && clipOn_)
                rect = rect.intersected(clipRect_);
            if (on != clipOn_ || rect != clipRect_) {
                MetafileRecord record;
                record.What = MetafileRecord::Clip;
                record.ClipOn = on;
                record.ClipRect = rect;
                drawing.Records.push_back(record);
            }
            clipOn_ = on;
            clipRect_ = rect;
        }
    }

    void drawRects(const QRectF* rects, int rectCount) override
    {
        for (int i = 0; i < rectCount; ++i)
            Closed({transform_.map(QPolygonF(rects[i]))}, false);
    }

    void drawLines(const QLineF* lines, int lineCount) override
    {
        QList<QPolygonF> polylines;
        for (int i = 0; i < lineCount; ++i)
            polylines.append(QPolygonF{transform_.map(lines[i].p1()), transform_.map(lines[i].p2())});
        Open(polylines);
    }

    void drawEllipse(const QRectF& rect) override
    {
        QPainterPath path;
        path.addEllipse(rect);
        Closed(path.toSubpathPolygons(transform_), false);
    }

    void drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < pointCount; ++i)
            polygon << transform_.map(points[i]);
        if (mode == PolylineMode)
            Open({polygon});
        else
            Closed({polygon}, mode == WindingMode);
    }

    void drawPoints(const QPointF* points, int pointCount) override
    {
        const double half = std::max(0.5, PenWidth() / 2);
        for (int i = 0; i < pointCount; ++i) {
            const QPointF p = transform_.map(points[i]);
            MetafileRecord record;
            record.Polygons = {QPolygonF(QRectF(p.x() - half, p.y() - half, 2 * half, 2 * half))};
            record.Filled = true;
            record.BrushColor = pen_.color();
            drawing.Records.push_back(record);
        }
    }

    void drawPath(const QPainterPath& path) override
    {
        const QList<QPolygonF> polygons = path.toSubpathPolygons(transform_);
        if (capture_ != nullptr) {
            // A text run's glyphs, filled by the base class's drawTextItem.
            capture_->append(polygons);
            return;
        }
        if (brush_.style() != Qt::NoBrush)
            Fill(polygons, path.fillRule() == Qt::WindingFill);
        if (HasPen())
            Open(polygons);
    }

    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override
    {
        drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
    }

    void drawImage(const QRectF& target, const QImage& image, const QRectF& source, Qt::ImageConversionFlags) override
    {
        if (capture_ != nullptr)
            return; // a coloured glyph: the outlines have no place for it
        MetafileRecord record;
        record.What = MetafileRecord::Bitmap;
        const QRect whole = image.rect();
        const QRect part = source.toAlignedRect().intersected(whole);
        record.Picture = part == whole ? image : image.copy(part);
        record.Target = transform_.mapRect(target);
        drawing.Records.push_back(record);
    }

    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        const QString characters = item.text();
        if (characters.isEmpty() || capture_ != nullptr) {
            // A glyph run carries no characters: its outlines are drawn instead.
            QPaintEngine::drawTextItem(origin, item);
            return;
        }
        QFont font = item.font();
        const double scale = std::sqrt(std::abs(transform_.determinant()));
        double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
        if (!(pixels > 0))
            pixels = 13;
        font.setPixelSize(std::max(1, int(std::nearbyint(pixels))));
        MetafileRecord record;
        record.What = MetafileRecord::Text;
        record.Characters = characters;
        record.Origin = transform_.map(origin);
        record.RightToLeft = (item.renderFlags() & QTextItem::RightToLeft) != 0;
        for (double advance : record.RightToLeft ? RightToLeftAdvances(characters, font) : Advances(characters, font))
            record.Advances.append(advance * pixels / font.pixelSize() * scale);
        record.Family = font.family();
        record.PixelSize = pixels * scale;
        record.Bold = font.bold();
        record.Italic = font.italic();
        record.Underline = font.underline();
        record.StrikeOut = font.strikeOut();
        const QPointF direction = transform_.map(QPointF(1, 0)) - transform_.map(QPointF(0, 0));
        record.Angle = -std::atan2(direction.y(), direction.x()) * 180 / std::numbers::pi;
        if (std::abs(record.Angle) < 1e-9)
            record.Angle = 0;
        record.TextColor = pen_.color();
        const std::optional<std::string> bytes = platform::TryUtf8ToCp1251(characters.toStdString());
        if (!bytes || qsizetype(bytes->size()) > kMaxWindowsMetafileTextBytes) {
            // The glyphs Qt shaped and placed for this run, in case a writer must draw them.
            capture_ = &record.Outlines;
            QPaintEngine::drawTextItem(origin, item);
            capture_ = nullptr;
        }
        drawing.Records.push_back(record);
    }

    MetafileDrawing drawing;

private:
    // The advance of each character drawn alone (a surrogate pair's on its first unit).
    static QList<double> Advances(const QString& characters, const QFont& font)
    {
        const QFontMetricsF metrics(font);
        QList<double> advances;
        for (qsizetype i = 0; i < characters.size(); ++i) {
            double advance = 0;
            if (characters[i].isHighSurrogate() && i + 1 < characters.size())
                advance = metrics.horizontalAdvance(characters.mid(i, 2));
            else if (!characters[i].isLowSurrogate())
                advance = metrics.horizontalAdvance(characters[i]);
            advances.append(advance);
        }
        return advances;
    }

    // A right-to-left run's letters take their joined forms and may make ligatures: each
    // character's advance is its share of the run as Qt lays it out (the cursor's steps, from
    // the right end), so that the advances add up to the run as drawn.
    static QList<double> RightToLeftAdvances(const QString& characters, const QFont& font)
    {
        QTextLayout layout(characters, font);
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        QList<double> advances;
        if (!line.isValid())
            return Advances(characters, font);
        const int count = int(characters.size());
        double previous = line.cursorToX(0);
        for (int i = 0; i < count; ++i) {
            const double next = line.cursorToX(i + 1);
            advances.append(std::max(0.0, previous - next));
            previous = std::min(previous, next);
        }
        return advances;
    }

    bool HasPen() const { return pen_.style() != Qt::NoPen && pen_.brush().style() != Qt::NoBrush; }

    double PenWidth() const
    {
        if (pen_.isCosmetic() || pen_.widthF() <= 0)
            return std::max(0.0, pen_.widthF());
        return pen_.widthF() * std::sqrt(std::abs(transform_.determinant()));
    }

    void Stroke(MetafileRecord& record) const
    {
        if (!HasPen())
            return;
        record.PenStyle = pen_.style();
        record.PenColor = pen_.color();
        record.PenWidth = PenWidth();
    }

    // The polygons filled with the brush: a solid fill in its colour, or a hatch's lines in its
    // colour. (Under an opaque background QPainter fills a pattern's shape with the background
    // first, which comes here as a fill of its own.)
    void Fill(const QList<QPolygonF>& polygons, bool winding)
    {
        if (!IsHatch(brush_.style())) {
            MetafileRecord fill;
            fill.Polygons = polygons;
            fill.Filled = true;
            fill.WindingFill = winding;
            fill.BrushColor = brush_.color();
            drawing.Records.push_back(fill);
            return;
        }
        MetafileRecord hatch;
        hatch.Polygons = HatchLines(polygons, winding, brush_.style());
        hatch.Closed = false;
        hatch.PenStyle = Qt::SolidLine;
        hatch.PenColor = brush_.color();
        hatch.PenWidth = 0;
        if (!hatch.Polygons.isEmpty())
            drawing.Records.push_back(hatch);
    }

    void Closed(const QList<QPolygonF>& polygons, bool winding)
    {
        if (IsHatch(brush_.style())) {
            Fill(polygons, winding);
            MetafileRecord outline;
            outline.Polygons = polygons;
            outline.Closed = true;
            Stroke(outline);
            if (outline.PenStyle != Qt::NoPen)
                drawing.Records.push_back(outline);
            return;
        }
        MetafileRecord record;
        record.Polygons = polygons;
        record.Closed = true;
        record.Filled = brush_.style() != Qt::NoBrush;
        record.BrushColor = brush_.color();
        record.WindingFill = winding;
        Stroke(record);
        drawing.Records.push_back(record);
    }

    void Open(const QList<QPolygonF>& polylines)
    {
        if (!HasPen())
            return;
        MetafileRecord record;
        record.Polygons = polylines;
        record.Closed = false;
        Stroke(record);
        drawing.Records.push_back(record);
    }

    QTransform transform_;
    QPen pen_;
    QBrush brush_;
    bool clipOn_ = false;
    QRectF clipRect_;
    QList<QPolygonF>* capture_ = nullptr; // while set, filled paths are a text run's outlines
};

MetafileCanvas::MetafileCanvas(QSize size) : engine_(std::make_unique<MetafilePaintEngine>())
{
    engine_->drawing.Size = QSize(std::max(0, size.width()), std::max(0, size.height()));
}

MetafileCanvas::~MetafileCanvas() = default;

QPaintEngine* MetafileCanvas::paintEngine() const
{
    return engine_.get();
}

const MetafileDrawing& MetafileCanvas::Drawing() const
{
    return engine_->drawing;
}

MetafileDrawing MetafileCanvas::TakeDrawing()
{
    MetafileDrawing drawing = std::move(engine_->drawing);
    engine_->drawing = MetafileDrawing{drawing.Size, {}};
    return drawing;
}

int MetafileCanvas::metric(PaintDeviceMetric metric) const
{
    const QSize size = engine_->drawing.Size;
    switch (metric) {
    case PdmWidth:
        return std::max(1, size.width());
    case PdmHeight:
        return std::max(1, size.height());
    case PdmWidthMM:
        return std::max(1, int(std::nearbyint(size.width() * 25.4 / 96)));
    case PdmHeightMM:
        return std::max(1, int(std::nearbyint(size.height() * 25.4 / 96)));
    case PdmNumColors:
        return std::numeric_limits<int>::max();
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}

// --- Playing --------------------------------------------------------------------------------------

namespace {

QFont RecordFont(const MetafileRecord& record)
{
    QFont font(record.Family);
    font.setPixelSize(std::max(1, int(std::nearbyint(record.PixelSize))));
    font.setBold(record.Bold);
    font.setItalic(record.Italic);
    font.setUnderline(record.Underline);
    font.setStrikeOut(record.StrikeOut);
    return font;
}

} // namespace

void MetafileDrawing::Play(QPainter& painter, const QRectF& target) const
{
    if (IsEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / Size.width(), target.height() / Size.height());
    const QTransform base = painter.transform();
    for (const MetafileRecord& record : Records) {
        switch (record.What) {
        case MetafileRecord::Shape: {
            QPainterPath path;
            path.setFillRule(record.WindingFill ? Qt::WindingFill : Qt::OddEvenFill);
            for (const QPolygonF& polygon : record.Polygons) {
                path.addPolygon(polygon);
                if (record.Closed)
                    path.closeSubpath();
            }
            if (record.Closed && record.Filled)
                painter.fillPath(path, record.BrushColor);
            if (record.PenStyle != Qt::NoPen) {
                QPen pen(record.PenColor, record.PenWidth, record.PenStyle);
                painter.strokePath(path, pen);
            }
            break;
        }
        case MetafileRecord::Text: {
            painter.save();
            painter.translate(record.Origin);
            painter.rotate(-record.Angle);
            painter.setFont(RecordFont(record));
            painter.setPen(record.TextColor);
            if (record.RightToLeft)
                painter.setLayoutDirection(Qt::RightToLeft);
            painter.drawText(QPointF(0, 0), record.Characters);
            painter.restore();
            break;
        }
        case MetafileRecord::Bitmap:
            painter.drawImage(record.Target, record.Picture);
            break;
        case MetafileRecord::Clip:
            painter.setClipRect(record.ClipRect, record.ClipOn ? Qt::ReplaceClip : Qt::NoClip);
            break;
        }
    }
    painter.setTransform(base);
    painter.restore();
}

QImage MetafileDrawing::ToImage() const
{
    if (IsEmpty())
        return QImage();
    QImage image(Size, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    Play(painter, QRectF(QPointF(0, 0), QSizeF(Size)));
    return image;
}
