#include "Metafile.h"

#include "MetafileRecords.h"

#include "platform/Cp1251.h"
#include "report/core/Charsets.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>

namespace {

// Logical units per pixel in the files: finer than a pixel so that outlines and advances keep
// their fractions. A Windows metafile's 16-bit coordinates take fewer when the drawing is big.
constexpr int kEnhancedUnitsPerPixel = 16;
constexpr int kWindowsMaxUnitsPerPixel = 16;
constexpr double kWindowsCoordinateLimit = 32000;

// The reference device of the enhanced metafile: 96 pixels per inch (480 pixels are 127 mm).
constexpr int32_t kReferencePixels = 1920;
constexpr int32_t kReferenceMillimetres = 508;

// The record numbers and constants of both formats are GDI's (MetafileRecords.h).
using namespace gdi;

// Stock objects of the enhanced metafile.
constexpr uint32_t kNullBrush = kStockObject | NULL_BRUSH;
constexpr uint32_t kNullPen = kStockObject | NULL_PEN;
constexpr uint32_t kDeviceDefaultFont = kStockObject | DEVICE_DEFAULT_FONT;

constexpr uint32_t kMapModeAnisotropic = MM_ANISOTROPIC;
constexpr uint32_t kTransparentBackground = TRANSPARENT;
constexpr uint32_t kBaselineAlignment = TA_BASELINE;
constexpr uint32_t kAlternateFill = ALTERNATE;
constexpr uint32_t kWindingFill = WINDING;
constexpr uint32_t kSourceCopy = gdi::kSrcCopy;
constexpr uint8_t kDefaultCharset = DEFAULT_CHARSET;
constexpr uint8_t kCyrillicCharset = RUSSIAN_CHARSET;

uint32_t ColorRef(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return uint32_t(rgb.red()) | (uint32_t(rgb.green()) << 8) | (uint32_t(rgb.blue()) << 16);
}

uint32_t PenStyleCode(Qt::PenStyle style)
{
    switch (style) {
    case Qt::NoPen:
        return 5;
    case Qt::DashLine:
    case Qt::CustomDashLine:
        return 1;
    case Qt::DotLine:
        return 2;
    case Qt::DashDotLine:
        return 3;
    case Qt::DashDotDotLine:
        return 4;
    default:
        return 0;
    }
}

// Little-endian bytes of a record being built.
class Bytes {
public:
    void U8(uint8_t v) { data_.append(char(v)); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v)
    {
        uint32_t bits = 0;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Raw(const QByteArray& bytes) { data_.append(bytes); }
    void Zeros(qsizetype count) { data_.append(count, '\0'); }
    void PadTo(qsizetype multiple)
    {
        while (data_.size() % multiple != 0)
            U8(0);
    }
    qsizetype Size() const { return data_.size(); }
    const QByteArray& Data() const { return data_; }
    void PutU32(qsizetype at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data_[at + i] = char((v >> (8 * i)) & 0xFF);
    }

private:
    QByteArray data_;
};

int32_t Clamp32(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int32_t(std::clamp(std::nearbyint(v), -1073741824.0, 1073741823.0));
}

int16_t Clamp16(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int16_t(std::clamp(std::nearbyint(v), -32767.0, 32767.0));
}

// A 24-bit bottom-up device-independent bitmap: the information header and the pixels, the
// picture laid on white where it is transparent.
QByteArray DeviceIndependentBitmap(const QImage& picture)
{
    QImage flat(picture.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
    }
    const int width = flat.width();
    const int height = flat.height();
    const int stride = (width * 3 + 3) / 4 * 4;
    Bytes out;
    out.U32(40);
    out.I32(width);
    out.I32(height);
    out.U16(1);
    out.U16(24);
    out.U32(0);
    out.U32(uint32_t(stride) * uint32_t(height));
    out.I32(3780);
    out.I32(3780);
    out.U32(0);
    out.U32(0);
    QByteArray row(stride, '\0');
    for (int y = height - 1; y >= 0; --y) {
        const uchar* line = flat.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = char(line[3 * x + 2]);
            row[3 * x + 1] = char(line[3 * x + 1]);
            row[3 * x + 2] = char(line[3 * x]);
        }
        out.Raw(row);
    }
    return out.Data();
}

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

// The outlines of a text record, in pixels of the drawing.
QList<QPolygonF> TextOutlines(const MetafileRecord& record)
{
    QPainterPath path;
    const QFont font = RecordFont(record);
    double x = 0;
    for (qsizetype i = 0; i < record.Characters.size(); ++i) {
        const QChar c = record.Characters[i];
        if (c.isHighSurrogate() && i + 1 < record.Characters.size()) {
            path.addText(x, 0, font, record.Characters.mid(i, 2));
        } else if (!c.isLowSurrogate()) {
            path.addText(x, 0, font, QString(c));
        }
        x += i < record.Advances.size() ? record.Advances[i] : 0;
    }
    QTransform transform;
    transform.translate(record.Origin.x(), record.Origin.y());
    transform.rotate(-record.Angle);
    return path.toSubpathPolygons(transform);
}

QRectF PolygonsBounds(const QList<QPolygonF>& polygons)
{
    QRectF bounds;
    for (const QPolygonF& polygon : polygons)
        bounds = bounds.united(polygon.boundingRect());
    return bounds;
}

QRectF TextBounds(const MetafileRecord& record)
{
    double width = 0;
    for (double advance : record.Advances)
        width += advance;
    QTransform transform;
    transform.translate(record.Origin.x(), record.Origin.y());
    transform.rotate(-record.Angle);
    return transform.mapRect(QRectF(0, -record.PixelSize, width, record.PixelSize * 1.25));
}

// --- Enhanced metafile ------------------------------------------------------------------------

// Both writers take the drawing's records in the order they were drawn, each in its own
// format's records.
template <class Writer>
void WriteRecords(const MetafileDrawing& drawing, Writer& writer)
{
    for (const MetafileRecord& record : drawing.Records) {
        switch (record.What) {
        case MetafileRecord::Shape:
            writer.Shape(record.Polygons, record);
            break;
        case MetafileRecord::Text:
            writer.Text(record);
            break;
        case MetafileRecord::Bitmap:
            writer.Bitmap(record);
            break;
        case MetafileRecord::Clip:
            writer.Clip(record);
            break;
        }
    }
}

class EnhancedWriter {
    template <class Writer>
    friend void WriteRecords(const MetafileDrawing& drawing, Writer& writer);

public:
    explicit EnhancedWriter(const MetafileDrawing& drawing) : drawing_(drawing) {}

    QByteArray Write()
    {
        const int w = std::max(1, drawing_.Size.width());
        const int h = std::max(1, drawing_.Size.height());
        Header(w, h);
        Record(EMR_SETMAPMODE, {kMapModeAnisotropic});
        Record(EMR_SETWINDOWORGEX, {0, 0});
        Record(EMR_SETWINDOWEXTEX, {uint32_t(w * kEnhancedUnitsPerPixel), uint32_t(h * kEnhancedUnitsPerPixel)});
        Record(EMR_SETVIEWPORTORGEX, {0, 0});
        Record(EMR_SETVIEWPORTEXTEX, {uint32_t(w), uint32_t(h)});
        Record(EMR_SETBKMODE, {kTransparentBackground});
        Record(EMR_SETTEXTALIGN, {kBaselineAlignment});
        Record(EMR_SELECTOBJECT, {kNullPen});
        Record(EMR_SELECTOBJECT, {kNullBrush});
        WriteRecords(drawing_, *this);
        if (clipped_)
            Record(EMR_RESTOREDC, {uint32_t(-1)});
        Record(EMR_EOF, {0, 16, 20});
        out_.PutU32(48, uint32_t(out_.Size()));
        out_.PutU32(52, records_);
        return out_.Data();
    }

private:
    static int32_t Unit(double pixels) { return Clamp32(pixels * kEnhancedUnitsPerPixel); }

    void Bounds(const QRectF& r)
    {
        out_.I32(Clamp32(std::floor(r.left())));
        out_.I32(Clamp32(std::floor(r.top())));
        out_.I32(Clamp32(std::ceil(r.right())));
        out_.I32(Clamp32(std::ceil(r.bottom())));
    }

    void Header(int w, int h)
    {
        out_.U32(EMR_HEADER);
        out_.U32(108);
        Bounds(QRectF(0, 0, w - 1, h - 1));
        // The frame in hundredths of a millimetre.
        out_.I32(0);
        out_.I32(0);
        out_.I32(Clamp32(w * 2540.0 / 96));
        out_.I32(Clamp32(h * 2540.0 / 96));
        out_.U32(0x464D4520);
        out_.U32(0x10000);
        out_.U32(0); // bytes, filled in at the end
        out_.U32(0); // records, likewise
        out_.U16(4); // handles: the table's reserved 0, pen, brush, font
        out_.U16(0);
        out_.U32(0); // no description
        out_.U32(0);
        out_.U32(0); // no palette
        out_.I32(kReferencePixels);
        out_.I32(kReferencePixels);
        out_.I32(kReferenceMillimetres);
        out_.I32(kReferenceMillimetres);
        out_.U32(0); // no pixel format
        out_.U32(0);
        out_.U32(0); // no OpenGL
        out_.I32(kReferenceMillimetres * 1000);
        out_.I32(kReferenceMillimetres * 1000);
        ++records_;
    }

    void Record(uint32_t type, std::initializer_list<uint32_t> values)
    {
        out_.U32(type);
        out_.U32(uint32_t(8 + 4 * values.size()));
        for (uint32_t v : values)
            out_.U32(v);
        ++records_;
    }

    void Shape(const QList<QPolygonF>& polygons, const MetafileRecord& style)
    {
        QList<QPolygonF> usable;
        qsizetype points = 0;
        for (const QPolygonF& polygon : polygons)
            if (polygon.size() >= 2) {
                usable.append(polygon);
                points += polygon.size();
            }
        const bool pen = style.PenStyle != Qt::NoPen && style.PenColor.alpha() > 0;
        const bool fill = style.Closed && style.Filled && style.BrushColor.alpha() > 0;
        if (usable.isEmpty() || (!pen && !fill))
            return;
        if (pen) {
            Record(EMR_CREATEPEN, {1, PenStyleCode(style.PenStyle), uint32_t(Unit(style.PenWidth)), 0,
                                   ColorRef(style.PenColor)});
            Record(EMR_SELECTOBJECT, {1});
        }
        if (fill) {
            Record(EMR_CREATEBRUSHINDIRECT, {2, 0, ColorRef(style.BrushColor), 0});
            Record(EMR_SELECTOBJECT, {2});
            const uint32_t mode = style.WindingFill ? kWindingFill : kAlternateFill;
            if (mode != fillMode_) {
                Record(EMR_SETPOLYFILLMODE, {mode});
                fillMode_ = mode;
            }
        }
        const bool single = usable.size() == 1 && !style.Closed;
        const uint32_t type = style.Closed ? EMR_POLYPOLYGON : (single ? EMR_POLYLINE : EMR_POLYPOLYLINE);
        const uint32_t size = uint32_t(8 + 16 + (single ? 4 : 8 + 4 * usable.size()) + 8 * points);
        out_.U32(type);
        out_.U32(size);
        Bounds(PolygonsBounds(usable));
        if (!single) {
            out_.U32(uint32_t(usable.size()));
            out_.U32(uint32_t(points));
            for (const QPolygonF& polygon : usable)
                out_.U32(uint32_t(polygon.size()));
        } else {
            out_.U32(uint32_t(points));
        }
        for (const QPolygonF& polygon : usable)
            for (const QPointF& p : polygon) {
                out_.I32(Unit(p.x()));
                out_.I32(Unit(p.y()));
            }
        ++records_;
        if (pen) {
            Record(EMR_SELECTOBJECT, {kNullPen});
            Record(EMR_DELETEOBJECT, {1});
        }
        if (fill) {
            Record(EMR_SELECTOBJECT, {kNullBrush});
            Record(EMR_DELETEOBJECT, {2});
        }
    }

    void Text(const MetafileRecord& text)
    {
        if (text.Characters.isEmpty())
            return;
        // The font: a LOGFONTW with the panose extension (all of it zero but the face).
        const qsizetype fontStart = out_.Size();
        out_.U32(EMR_EXTCREATEFONTINDIRECTW);
        out_.U32(332);
        out_.U32(3);
        out_.I32(-std::max(1, Unit(text.PixelSize)));
        out_.I32(0);
        const int32_t escapement = Clamp32(text.Angle * 10);
        out_.I32(escapement);
        out_.I32(escapement);
        out_.I32(text.Bold ? 700 : 400);
        out_.U8(text.Italic ? 1 : 0);
        out_.U8(text.Underline ? 1 : 0);
        out_.U8(text.StrikeOut ? 1 : 0);
        out_.U8(kDefaultCharset);
        out_.Zeros(4);
        const QString face = text.Family.left(31);
        for (QChar c : face)
            out_.U16(c.unicode());
        out_.Zeros(2 * (32 - face.size()));
        out_.Zeros(332 - (out_.Size() - fontStart));
        ++records_;
        Record(EMR_SELECTOBJECT, {3});
        Record(EMR_SETTEXTCOLOR, {ColorRef(text.TextColor)});

        const qsizetype count = text.Characters.size();
        const qsizetype stringBytes = (2 * count + 3) / 4 * 4;
        const uint32_t offString = 76;
        const uint32_t offDx = uint32_t(offString + stringBytes);
        out_.U32(EMR_EXTTEXTOUTW);
        out_.U32(uint32_t(offDx + 4 * count));
        Bounds(TextBounds(text));
        out_.U32(1); // compatible graphics mode
        out_.F32(0);
        out_.F32(0);
        out_.I32(Unit(text.Origin.x()));
        out_.I32(Unit(text.Origin.y()));
        out_.U32(uint32_t(count));
        out_.U32(offString);
        out_.U32(0);
        out_.I32(0);
        out_.I32(0);
        out_.I32(-1);
        out_.I32(-1);
        out_.U32(offDx);
        for (QChar c : text.Characters)
            out_.U16(c.unicode());
        out_.PadTo(4);
        double position = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const double next = position + (i < text.Advances.size() ? text.Advances[i] : 0);
            out_.I32(Unit(next) - Unit(position));
            position = next;
        }
        ++records_;
        Record(EMR_SELECTOBJECT, {kDeviceDefaultFont});
        Record(EMR_DELETEOBJECT, {3});
    }

    void Bitmap(const MetafileRecord& bitmap)
    {
        if (bitmap.Picture.isNull() || bitmap.Target.isEmpty())
            return;
        const QByteArray dib = DeviceIndependentBitmap(bitmap.Picture);
        const uint32_t offBmi = 80;
        const uint32_t offBits = offBmi + 40;
        out_.U32(EMR_STRETCHDIBITS);
        out_.U32(uint32_t(80 + dib.size()));
        Bounds(bitmap.Target);
        out_.I32(Unit(bitmap.Target.left()));
        out_.I32(Unit(bitmap.Target.top()));
        out_.I32(0);
        out_.I32(0);
        out_.I32(bitmap.Picture.width());
        out_.I32(bitmap.Picture.height());
        out_.U32(offBmi);
        out_.U32(40);
        out_.U32(offBits);
        out_.U32(uint32_t(dib.size() - 40));
        out_.U32(0); // colours as RGB
        out_.U32(kSourceCopy);
        out_.I32(Unit(bitmap.Target.right()) - Unit(bitmap.Target.left()));
        out_.I32(Unit(bitmap.Target.bottom()) - Unit(bitmap.Target.top()));
        out_.Raw(dib);
        ++records_;
    }

    void Clip(const MetafileRecord& clip)
    {
        if (clipped_) {
            Record(EMR_RESTOREDC, {uint32_t(-1)});
            fillMode_ = fillModeSaved_;
        }
        clipped_ = clip.ClipOn;
        if (!clipped_)
            return;
        // The saved state holds the stock objects and the fill mode the restore brings back.
        Record(EMR_SAVEDC, {});
        fillModeSaved_ = fillMode_;
        Record(EMR_INTERSECTCLIPRECT,
               {uint32_t(Unit(clip.ClipRect.left())), uint32_t(Unit(clip.ClipRect.top())),
                uint32_t(Unit(clip.ClipRect.right())), uint32_t(Unit(clip.ClipRect.bottom()))});
    }

    const MetafileDrawing& drawing_;
    Bytes out_;
    uint32_t records_ = 0;
    uint32_t fillMode_ = kAlternateFill;
    uint32_t fillModeSaved_ = kAlternateFill;
    bool clipped_ = false;
};

// --- Windows metafile -------------------------------------------------------------------------

class WindowsWriter {
    template <class Writer>
    friend void WriteRecords(const MetafileDrawing& drawing, Writer& writer);

public:
    explicit WindowsWriter(const MetafileDrawing& drawing) : drawing_(drawing)
    {
        const int largest = std::max({1, drawing.Size.width(), drawing.Size.height()});
        units_ = std::clamp(int(kWindowsCoordinateLimit / largest), 1, kWindowsMaxUnitsPerPixel);
    }

    QByteArray Write()
    {
        const int w = std::max(1, drawing_.Size.width());
        const int h = std::max(1, drawing_.Size.height());
        Record(META_SETMAPMODE, {uint16_t(kMapModeAnisotropic)});
        Record(META_SETWINDOWORG, {0, 0});
        Record(META_SETWINDOWEXT, {uint16_t(Unit(h)), uint16_t(Unit(w))});
        Record(META_SETBKMODE, {uint16_t(kTransparentBackground), 0});
        Record(META_SETTEXTALIGN, {uint16_t(kBaselineAlignment), 0});
        // A null pen and a null brush stay in the first two slots: they are what is selected
        // between the shapes, so that the pens and brushes of a shape can be deleted.
        nullPen_ = CreatePen(Qt::NoPen, QColor(Qt::black), 0);
        nullBrush_ = CreateBrush(false, QColor(Qt::white));
        Record(META_SELECTOBJECT, {uint16_t(nullPen_)});
        Record(META_SELECTOBJECT, {uint16_t(nullBrush_)});
        WriteRecords(drawing_, *this);
        if (clipped_)
            Record(META_RESTOREDC, {uint16_t(-1)});
        Record(META_EOF, {});

        Bytes file;
        // The placeable header: the picture's box in logical units and the units per inch.
        Bytes placeable;
        placeable.U32(0x9AC6CDD7);
        placeable.U16(0);
        placeable.I16(0);
        placeable.I16(0);
        placeable.I16(Clamp16(Unit(w)));
        placeable.I16(Clamp16(Unit(h)));
        placeable.U16(uint16_t(96 * units_));
        placeable.U32(0);
        uint16_t checksum = 0;
        for (int i = 0; i < 10; ++i)
            checksum ^= uint16_t(uchar(placeable.Data()[2 * i]) | (uchar(placeable.Data()[2 * i + 1]) << 8));
        placeable.U16(checksum);
        file.Raw(placeable.Data());
        file.U16(1);
        file.U16(9);
        file.U16(0x0300);
        file.U32(uint32_t(9 + body_.Size() / 2));
        file.U16(uint16_t(slots_.size()));
        file.U32(maxRecord_);
        file.U16(0);
        file.Raw(body_.Data());
        return file.Data();
    }

private:
    int Unit(double pixels) const { return Clamp16(pixels * units_); }

    void Begin(uint16_t function, uint32_t words)
    {
        body_.U32(words);
        body_.U16(function);
        maxRecord_ = std::max(maxRecord_, words);
    }

    void Record(uint16_t function, std::initializer_list<uint16_t> values)
    {
        Begin(function, uint32_t(3 + values.size()));
        for (uint16_t v : values)
            body_.U16(v);
    }

    int Allocate()
    {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (!slots_[i]) {
                slots_[i] = true;
                return int(i);
            }
        slots_.push_back(true);
        return int(slots_.size() - 1);
    }

    void Delete(int slot)
    {
        Record(META_DELETEOBJECT, {uint16_t(slot)});
        slots_[size_t(slot)] = false;
    }

    int CreatePen(Qt::PenStyle style, const QColor& color, double width)
    {
        const int slot = Allocate();
        Begin(META_CREATEPENINDIRECT, 8);
        body_.U16(uint16_t(PenStyleCode(style)));
        body_.I16(int16_t(Unit(width)));
        body_.I16(0);
        body_.U32(ColorRef(color));
        return slot;
    }

    int CreateBrush(bool solid, const QColor& color)
    {
        const int slot = Allocate();
        Begin(META_CREATEBRUSHINDIRECT, 7);
        body_.U16(solid ? 0 : 1);
        body_.U32(ColorRef(color));
        body_.U16(0);
        return slot;
    }

    void Shape(const QList<QPolygonF>& polygons, const MetafileRecord& style)
    {
        QList<QPolygonF> usable;
        qsizetype points = 0;
        for (const QPolygonF& polygon : polygons)
            if (polygon.size() >= 2) {
                usable.append(polygon.size() > 16000 ? QPolygonF(polygon.mid(0, 16000)) : polygon);
                points += usable.back().size();
            }
        const bool pen = style.PenStyle != Qt::NoPen && style.PenColor.alpha() > 0;
        const bool fill = style.Closed && style.Filled && style.BrushColor.alpha() > 0;
        if (usable.isEmpty() || (!pen && !fill))
            return;
        int penSlot = -1;
        int brushSlot = -1;
        if (pen) {
            penSlot = CreatePen(style.PenStyle, style.PenColor, style.PenWidth);
            Record(META_SELECTOBJECT, {uint16_t(penSlot)});
        }
        if (fill) {
            brushSlot = CreateBrush(true, style.BrushColor);
            Record(META_SELECTOBJECT, {uint16_t(brushSlot)});
            const uint16_t mode = uint16_t(style.WindingFill ? kWindingFill : kAlternateFill);
            if (mode != fillMode_) {
                Record(META_SETPOLYFILLMODE, {mode, 0});
                fillMode_ = mode;
            }
        }
        if (style.Closed) {
            // One record holds at most 32767 words of points.
            QList<QPolygonF> batch;
            qsizetype batchPoints = 0;
            const auto flush = [&] {
                if (batch.isEmpty())
                    return;
                Begin(META_POLYPOLYGON, uint32_t(3 + 1 + batch.size() + 2 * batchPoints));
                body_.U16(uint16_t(batch.size()));
                for (const QPolygonF& polygon : batch)
                    body_.U16(uint16_t(polygon.size()));
                for (const QPolygonF& polygon : batch)
                    for (const QPointF& p : polygon) {
                        body_.I16(int16_t(Unit(p.x())));
                        body_.I16(int16_t(Unit(p.y())));
                    }
                batch.clear();
                batchPoints = 0;
            };
            for (const QPolygonF& polygon : usable) {
                if (batchPoints + polygon.size() > 16000)
                    flush();
                batch.append(polygon);
                batchPoints += polygon.size();
            }
            flush();
        } else {
            for (const QPolygonF& polygon : usable) {
                Begin(META_POLYLINE, uint32_t(3 + 1 + 2 * polygon.size()));
                body_.U16(uint16_t(polygon.size()));
                for (const QPointF& p : polygon) {
                    body_.I16(int16_t(Unit(p.x())));
                    body_.I16(int16_t(Unit(p.y())));
                }
            }
        }
        if (pen) {
            Record(META_SELECTOBJECT, {uint16_t(nullPen_)});
            Delete(penSlot);
        }
        if (fill) {
            Record(META_SELECTOBJECT, {uint16_t(nullBrush_)});
            Delete(brushSlot);
        }
    }

    void Text(const MetafileRecord& text)
    {
        if (text.Characters.isEmpty())
            return;
        const std::optional<std::string> bytes = platform::TryUtf8ToCp1251(text.Characters.toStdString());
        if (!bytes || bytes->size() > 8000) {
            // No 8-bit form: the text's outlines in its colour.
            MetafileRecord outline;
            outline.Polygons = TextOutlines(text);
            outline.Closed = true;
            outline.Filled = true;
            outline.WindingFill = true;
            outline.BrushColor = text.TextColor;
            Shape(outline.Polygons, outline);
            return;
        }
        const int font = Allocate();
        Begin(META_CREATEFONTINDIRECT, 3 + 25);
        body_.I16(int16_t(-std::max(1, Unit(text.PixelSize))));
        body_.I16(0);
        const int16_t escapement = Clamp16(text.Angle * 10);
        body_.I16(escapement);
        body_.I16(escapement);
        body_.I16(text.Bold ? 700 : 400);
        body_.U8(text.Italic ? 1 : 0);
        body_.U8(text.Underline ? 1 : 0);
        body_.U8(text.StrikeOut ? 1 : 0);
        body_.U8(kCyrillicCharset);
        body_.Zeros(4);
        QByteArray face = QByteArray::fromStdString(platform::Utf8ToCp1251(text.Family.toStdString())).left(31);
        face.append(32 - face.size(), '\0');
        body_.Raw(face);
        Record(META_SELECTOBJECT, {uint16_t(font)});
        if (font_ >= 0)
            Delete(font_);
        font_ = font;
        const QColor color = text.TextColor.toRgb();
        Record(META_SETTEXTCOLOR, {uint16_t(ColorRef(color) & 0xFFFF), uint16_t(ColorRef(color) >> 16)});

        const qsizetype count = qsizetype(bytes->size());
        Begin(META_EXTTEXTOUT, uint32_t(3 + 4 + (count + 1) / 2 + count));
        body_.I16(int16_t(Unit(text.Origin.y())));
        body_.I16(int16_t(Unit(text.Origin.x())));
        body_.I16(int16_t(count));
        body_.U16(0);
        body_.Raw(QByteArray(bytes->data(), count));
        body_.PadTo(2);
        // One advance per character; a character of two UTF-16 units has become one byte.
        double position = 0;
        qsizetype unit = 0;
        for (qsizetype i = 0; i < count; ++i) {
            double advance = unit < text.Advances.size() ? text.Advances[unit] : 0;
            if (unit < text.Characters.size() && text.Characters[unit].isHighSurrogate()) {
                ++unit;
                advance += unit < text.Advances.size() ? text.Advances[unit] : 0;
            }
            ++unit;
            const double next = position + advance;
            body_.I16(int16_t(Unit(next) - Unit(position)));
            position = next;
        }
    }

    void Bitmap(const MetafileRecord& bitmap)
    {
        if (bitmap.Picture.isNull() || bitmap.Target.isEmpty())
            return;
        const QByteArray dib = DeviceIndependentBitmap(bitmap.Picture);
        Begin(META_STRETCHDIB, uint32_t(3 + 2 + 1 + 8 + dib.size() / 2));
        body_.U32(kSourceCopy);
        body_.U16(0);
        body_.I16(int16_t(std::min(bitmap.Picture.height(), 32767)));
        body_.I16(int16_t(std::min(bitmap.Picture.width(), 32767)));
        body_.I16(0);
        body_.I16(0);
        body_.I16(int16_t(Unit(bitmap.Target.bottom()) - Unit(bitmap.Target.top())));
        body_.I16(int16_t(Unit(bitmap.Target.right()) - Unit(bitmap.Target.left())));
        body_.I16(int16_t(Unit(bitmap.Target.top())));
        body_.I16(int16_t(Unit(bitmap.Target.left())));
        body_.Raw(dib);
    }

    void Clip(const MetafileRecord& clip)
    {
        if (clipped_) {
            Record(META_RESTOREDC, {uint16_t(-1)});
            fillMode_ = fillModeSaved_;
        }
        clipped_ = clip.ClipOn;
        if (!clipped_)
            return;
        Record(META_SAVEDC, {});
        fillModeSaved_ = fillMode_;
        Record(META_INTERSECTCLIPRECT,
               {uint16_t(Unit(clip.ClipRect.bottom())), uint16_t(Unit(clip.ClipRect.right())),
                uint16_t(Unit(clip.ClipRect.top())), uint16_t(Unit(clip.ClipRect.left()))});
    }

    const MetafileDrawing& drawing_;
    int units_ = 1;
    Bytes body_;
    uint32_t maxRecord_ = 0;
    std::vector<bool> slots_;
    int nullPen_ = 0;
    int nullBrush_ = 1;
    int font_ = -1;
    uint16_t fillMode_ = kAlternateFill;
    uint16_t fillModeSaved_ = kAlternateFill;
    bool clipped_ = false;
};

} // namespace

// --- The recording paint engine ---------------------------------------------------------------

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
        if (brush_.style() != Qt::NoBrush) {
            MetafileRecord fill;
            fill.Polygons = polygons;
            fill.Filled = true;
            fill.BrushColor = brush_.color();
            fill.WindingFill = path.fillRule() == Qt::WindingFill;
            drawing.Records.push_back(fill);
        }
        if (HasPen())
            Open(polygons);
    }

    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override
    {
        drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
    }

    void drawImage(const QRectF& target, const QImage& image, const QRectF& source, Qt::ImageConversionFlags) override
    {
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
        if (characters.isEmpty()) {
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
        const QFontMetricsF metrics(font);
        MetafileRecord record;
        record.What = MetafileRecord::Text;
        record.Characters = characters;
        record.Origin = transform_.map(origin);
        for (qsizetype i = 0; i < characters.size(); ++i) {
            double advance = 0;
            if (characters[i].isHighSurrogate() && i + 1 < characters.size())
                advance = metrics.horizontalAdvance(characters.mid(i, 2));
            else if (!characters[i].isLowSurrogate())
                advance = metrics.horizontalAdvance(characters[i]);
            record.Advances.append(advance * pixels / font.pixelSize() * scale);
        }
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
        drawing.Records.push_back(record);
    }

    MetafileDrawing drawing;

private:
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

    void Closed(const QList<QPolygonF>& polygons, bool winding)
    {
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

// --- Playing and writing ----------------------------------------------------------------------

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

QByteArray WriteEnhancedMetafile(const MetafileDrawing& drawing)
{
    return EnhancedWriter(drawing).Write();
}

QByteArray WriteWindowsMetafile(const MetafileDrawing& drawing)
{
    return WindowsWriter(drawing).Write();
}
