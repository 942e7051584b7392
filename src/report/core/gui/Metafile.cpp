// The metafile writers: a recorded drawing (Metafile_canvas.cpp) as an enhanced metafile or as
// a placeable Windows metafile, record by record.

#include "Metafile.h"

#include "MetafileRecords.h"

#include "platform/ByteOrder.h"
#include "platform/Cp1251.h"
#include "report/core/Charsets.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>

namespace {

// Logical units per pixel in the files: finer than a pixel so that outlines and advances keep
// their fractions. A Windows metafile's 16-bit coordinates take fewer when the drawing is big.
constexpr int kUnitsPerPixel = 16;
constexpr double kWindowsCoordinateLimit = 32000;

// The reference device of the enhanced metafile: 96 pixels per inch (480 pixels are 127 mm).
constexpr int32_t kReferencePixels = 1920;
constexpr int32_t kReferenceMillimetres = 508;

// The record numbers and constants of both formats are GDI's (MetafileRecords.h).
using namespace gdi;

uint32_t ColorRef(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return uint32_t(rgb.red()) | (uint32_t(rgb.green()) << 8) | (uint32_t(rgb.blue()) << 16);
}

// Text output: a run that reads right to left keeps its characters in their logical order and
// the reader lays them out from right to left (both formats' readers run the bidirectional
// algorithm with this as the paragraph's direction, so neutral characters at the run's ends
// stay with it).
uint32_t TextOptions(const MetafileRecord& text)
{
    return text.RightToLeft ? uint32_t(ETO_RTLREADING) : 0;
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

// Little-endian bytes of a record being built, each number written by the byte-order helpers.
class Bytes {
public:
    void U8(uint8_t v) { Append(v); }
    void U16(uint16_t v) { Append(v); }
    void U32(uint32_t v) { Append(v); }
    void I16(int16_t v) { Append(v); }
    void I32(int32_t v) { Append(v); }
    void F32(float v) { Append(v); }
    void Raw(const QByteArray& bytes) { data_.append(bytes); }
    void Zeros(qsizetype count) { data_.append(count, '\0'); }
    void PadTo(qsizetype multiple)
    {
        while (data_.size() % multiple != 0)
            U8(0);
    }
    qsizetype Size() const { return data_.size(); }
    const QByteArray& Data() const { return data_; }
    void PutU32(qsizetype at, uint32_t v) { platform::WriteLittleEndian(Span(), size_t(at), v); }
    uint16_t U16At(qsizetype at) const
    {
        return platform::ReadLittleEndian<uint16_t>(
            std::span(reinterpret_cast<const uint8_t*>(data_.constData()), size_t(data_.size())), size_t(at));
    }

private:
    template <typename T>
    void Append(T v)
    {
        const qsizetype at = data_.size();
        data_.resize(at + qsizetype(sizeof v));
        platform::WriteLittleEndian(Span(), size_t(at), v);
    }
    std::span<uint8_t> Span() { return {reinterpret_cast<uint8_t*>(data_.data()), size_t(data_.size())}; }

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

// A logical font's fields from its height to its charset, then its precisions, quality and pitch
// as zeros (the reader's defaults): 32-bit numbers in the enhanced metafile, 16-bit ones in the
// Windows metafile. Its face follows.
template <typename Int>
void LogFontFields(Bytes& out, int32_t height, const MetafileRecord& text, uint8_t charset)
{
    const auto number = [&](double value) {
        if constexpr (sizeof(Int) == 4)
            out.I32(Clamp32(value));
        else
            out.I16(Clamp16(value));
    };
    number(height);
    number(0); // width: the face's own
    number(text.Angle * 10); // escapement and orientation alike
    number(text.Angle * 10);
    number(text.Bold ? 700 : 400);
    out.U8(text.Italic ? 1 : 0);
    out.U8(text.Underline ? 1 : 0);
    out.U8(text.StrikeOut ? 1 : 0);
    out.U8(charset);
    out.Zeros(4);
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

// --- What both writers share ------------------------------------------------------------------

// The records around a shape and a clip are the same in both formats, in the same order: the
// pen and the brush a shape needs are made and selected before it and deselected and deleted
// after it (the null pen and brush stay selected between shapes), and a clip is a saved state
// with the clip rectangle intersected, given back before the next clip. Each format gives the
// records themselves (`Format` derives from this class).
template <class Format>
class SharedWriter {
protected:
    // Whatever Format does not override: a polygon holds as many points as it has.
    static constexpr qsizetype kMaxPolygonPoints = std::numeric_limits<qsizetype>::max();

    // The drawing's records in the order they were drawn, each in the format's records.
    void WriteRecords(const MetafileDrawing& drawing)
    {
        for (const MetafileRecord& record : drawing.Records) {
            switch (record.What) {
            case MetafileRecord::Shape:
                Shape(record.Polygons, record);
                break;
            case MetafileRecord::Text:
                self().Text(record);
                break;
            case MetafileRecord::Bitmap:
                self().Bitmap(record);
                break;
            case MetafileRecord::Clip:
                Clip(record);
                break;
            }
        }
        if (clipped_)
            self().RestoreDC();
    }

    void Shape(const QList<QPolygonF>& polygons, const MetafileRecord& style)
    {
        QList<QPolygonF> usable;
        qsizetype points = 0;
        for (const QPolygonF& polygon : polygons)
            if (polygon.size() >= 2) {
                usable.append(polygon.size() > Format::kMaxPolygonPoints ? QPolygonF(polygon.mid(0, Format::kMaxPolygonPoints))
                                                                         : polygon);
                points += usable.back().size();
            }
        const bool pen = style.PenStyle != Qt::NoPen && style.PenColor.alpha() > 0;
        const bool fill = style.Closed && style.Filled && style.BrushColor.alpha() > 0;
        if (usable.isEmpty() || (!pen && !fill))
            return;
        uint32_t penHandle = 0;
        uint32_t brushHandle = 0;
        if (pen) {
            penHandle = self().CreatePen(style.PenStyle, style.PenColor, style.PenWidth);
            self().SelectObject(penHandle);
        }
        if (fill) {
            brushHandle = self().CreateSolidBrush(style.BrushColor);
            self().SelectObject(brushHandle);
            const uint32_t mode = style.WindingFill ? WINDING : ALTERNATE;
            if (mode != fillMode_) {
                self().SetPolyFillMode(mode);
                fillMode_ = mode;
            }
        }
        self().Geometry(usable, points, style.Closed);
        if (pen) {
            self().SelectNullPen();
            self().DeleteObject(penHandle);
        }
        if (fill) {
            self().SelectNullBrush();
            self().DeleteObject(brushHandle);
        }
    }

    void Clip(const MetafileRecord& clip)
    {
        if (clipped_) {
            self().RestoreDC();
            fillMode_ = fillModeSaved_;
        }
        clipped_ = clip.ClipOn;
        if (!clipped_)
            return;
        // The saved state holds the stock objects and the fill mode the restore brings back.
        self().SaveDC();
        fillModeSaved_ = fillMode_;
        self().IntersectClipRect(clip.ClipRect);
    }

private:
    Format& self() { return static_cast<Format&>(*this); }

    uint32_t fillMode_ = ALTERNATE;
    uint32_t fillModeSaved_ = ALTERNATE;
    bool clipped_ = false;
};

// --- Enhanced metafile ------------------------------------------------------------------------

class EnhancedWriter : public SharedWriter<EnhancedWriter> {
    friend class SharedWriter<EnhancedWriter>;

public:
    explicit EnhancedWriter(const MetafileDrawing& drawing) : drawing_(drawing) {}

    QByteArray Write()
    {
        const int w = std::max(1, drawing_.Size.width());
        const int h = std::max(1, drawing_.Size.height());
        Header(w, h);
        Record(EMR_SETMAPMODE, {MM_ANISOTROPIC});
        Record(EMR_SETWINDOWORGEX, {0, 0});
        Record(EMR_SETWINDOWEXTEX, {uint32_t(w * kUnitsPerPixel), uint32_t(h * kUnitsPerPixel)});
        Record(EMR_SETVIEWPORTORGEX, {0, 0});
        Record(EMR_SETVIEWPORTEXTEX, {uint32_t(w), uint32_t(h)});
        Record(EMR_SETBKMODE, {TRANSPARENT});
        Record(EMR_SETTEXTALIGN, {TA_BASELINE});
        Record(EMR_SELECTOBJECT, {StockObjectIndex(NULL_PEN)});
        Record(EMR_SELECTOBJECT, {StockObjectIndex(NULL_BRUSH)});
        WriteRecords(drawing_);
        Record(EMR_EOF, {0, 16, 20});
        out_.PutU32(48, uint32_t(out_.Size()));
        out_.PutU32(52, records_);
        return out_.Data();
    }

private:
    // The handle table's slots: 0 is reserved, then one each for the shape's pen and brush and
    // the text's font.
    static constexpr uint32_t kPenSlot = 1;
    static constexpr uint32_t kBrushSlot = 2;
    static constexpr uint32_t kFontSlot = 3;

    static int32_t Unit(double pixels) { return Clamp32(pixels * kUnitsPerPixel); }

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
        out_.U32(kEnhancedSignature);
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

    // The records SharedWriter places.
    uint32_t CreatePen(Qt::PenStyle style, const QColor& color, double width)
    {
        Record(EMR_CREATEPEN, {kPenSlot, PenStyleCode(style), uint32_t(Unit(width)), 0, ColorRef(color)});
        return kPenSlot;
    }
    uint32_t CreateSolidBrush(const QColor& color)
    {
        Record(EMR_CREATEBRUSHINDIRECT, {kBrushSlot, 0, ColorRef(color), 0});
        return kBrushSlot;
    }
    void SelectObject(uint32_t handle) { Record(EMR_SELECTOBJECT, {handle}); }
    void SelectNullPen() { Record(EMR_SELECTOBJECT, {StockObjectIndex(NULL_PEN)}); }
    void SelectNullBrush() { Record(EMR_SELECTOBJECT, {StockObjectIndex(NULL_BRUSH)}); }
    void DeleteObject(uint32_t handle) { Record(EMR_DELETEOBJECT, {handle}); }
    void SetPolyFillMode(uint32_t mode) { Record(EMR_SETPOLYFILLMODE, {mode}); }
    void SaveDC() { Record(EMR_SAVEDC, {}); }
    void RestoreDC() { Record(EMR_RESTOREDC, {uint32_t(-1)}); }
    void IntersectClipRect(const QRectF& r)
    {
        Record(EMR_INTERSECTCLIPRECT,
               {uint32_t(Unit(r.left())), uint32_t(Unit(r.top())), uint32_t(Unit(r.right())), uint32_t(Unit(r.bottom()))});
    }

    // Closed polygons as one poly-polygon; open ones as one polyline, or a poly-polyline.
    void Geometry(const QList<QPolygonF>& polygons, qsizetype points, bool closed)
    {
        const bool single = polygons.size() == 1 && !closed;
        const uint32_t type = closed ? EMR_POLYPOLYGON : (single ? EMR_POLYLINE : EMR_POLYPOLYLINE);
        const uint32_t size = uint32_t(8 + 16 + (single ? 4 : 8 + 4 * polygons.size()) + 8 * points);
        out_.U32(type);
        out_.U32(size);
        Bounds(PolygonsBounds(polygons));
        if (!single) {
            out_.U32(uint32_t(polygons.size()));
            out_.U32(uint32_t(points));
            for (const QPolygonF& polygon : polygons)
                out_.U32(uint32_t(polygon.size()));
        } else {
            out_.U32(uint32_t(points));
        }
        for (const QPolygonF& polygon : polygons)
            for (const QPointF& p : polygon) {
                out_.I32(Unit(p.x()));
                out_.I32(Unit(p.y()));
            }
        ++records_;
    }

    void Text(const MetafileRecord& text)
    {
        if (text.Characters.isEmpty())
            return;
        // The font: a LOGFONTW with the panose extension (all of it zero but the face).
        const qsizetype fontStart = out_.Size();
        out_.U32(EMR_EXTCREATEFONTINDIRECTW);
        out_.U32(332);
        out_.U32(kFontSlot);
        LogFontFields<int32_t>(out_, -std::max(1, Unit(text.PixelSize)), text, DEFAULT_CHARSET);
        const QString face = text.Family.left(31);
        for (QChar c : face)
            out_.U16(c.unicode());
        out_.Zeros(2 * (32 - face.size()));
        out_.Zeros(332 - (out_.Size() - fontStart));
        ++records_;
        Record(EMR_SELECTOBJECT, {kFontSlot});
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
        out_.U32(TextOptions(text));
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
        Record(EMR_SELECTOBJECT, {StockObjectIndex(DEVICE_DEFAULT_FONT)});
        Record(EMR_DELETEOBJECT, {kFontSlot});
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
        out_.U32(kSrcCopy);
        out_.I32(Unit(bitmap.Target.right()) - Unit(bitmap.Target.left()));
        out_.I32(Unit(bitmap.Target.bottom()) - Unit(bitmap.Target.top()));
        out_.Raw(dib);
        ++records_;
    }

    const MetafileDrawing& drawing_;
    Bytes out_;
    uint32_t records_ = 0;
};

// --- Windows metafile -------------------------------------------------------------------------

class WindowsWriter : public SharedWriter<WindowsWriter> {
    friend class SharedWriter<WindowsWriter>;

public:
    explicit WindowsWriter(const MetafileDrawing& drawing) : drawing_(drawing)
    {
        const int largest = std::max({1, drawing.Size.width(), drawing.Size.height()});
        units_ = std::clamp(int(kWindowsCoordinateLimit / largest), 1, kUnitsPerPixel);
    }

    QByteArray Write()
    {
        const int w = std::max(1, drawing_.Size.width());
        const int h = std::max(1, drawing_.Size.height());
        Record(META_SETMAPMODE, {uint16_t(MM_ANISOTROPIC)});
        Record(META_SETWINDOWORG, {0, 0});
        Record(META_SETWINDOWEXT, {uint16_t(Unit(h)), uint16_t(Unit(w))});
        Record(META_SETBKMODE, {uint16_t(TRANSPARENT), 0});
        Record(META_SETTEXTALIGN, {uint16_t(TA_BASELINE), 0});
        // A null pen and a null brush stay in the first two slots: they are what is selected
        // between the shapes, so that the pens and brushes of a shape can be deleted.
        nullPen_ = CreatePen(Qt::NoPen, QColor(Qt::black), 0);
        nullBrush_ = CreateBrush(false, QColor(Qt::white));
        Record(META_SELECTOBJECT, {uint16_t(nullPen_)});
        Record(META_SELECTOBJECT, {uint16_t(nullBrush_)});
        WriteRecords(drawing_);
        Record(META_EOF, {});

        Bytes file;
        // The placeable header: the picture's box in logical units and the units per inch.
        Bytes placeable;
        placeable.U32(kPlaceableKey);
        placeable.U16(0);
        placeable.I16(0);
        placeable.I16(0);
        placeable.I16(Clamp16(Unit(w)));
        placeable.I16(Clamp16(Unit(h)));
        placeable.U16(uint16_t(96 * units_));
        placeable.U32(0);
        uint16_t checksum = 0;
        for (int i = 0; i < 10; ++i)
            checksum ^= placeable.U16At(2 * i);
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
    // One poly-polygon record holds at most 32767 words of points: a polygon keeps its first
    // 16000 points, and the polygons of a shape are spread over records of as many.
    static constexpr qsizetype kMaxPolygonPoints = 16000;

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

    int CreateBrush(bool solid, const QColor& color)
    {
        const int slot = Allocate();
        Begin(META_CREATEBRUSHINDIRECT, 7);
        body_.U16(solid ? 0 : 1);
        body_.U32(ColorRef(color));
        body_.U16(0);
        return slot;
    }

    // The records SharedWriter places.
    uint32_t CreatePen(Qt::PenStyle style, const QColor& color, double width)
    {
        const int slot = Allocate();
        Begin(META_CREATEPENINDIRECT, 8);
        body_.U16(uint16_t(PenStyleCode(style)));
        body_.I16(int16_t(Unit(width)));
        body_.I16(0);
        body_.U32(ColorRef(color));
        return uint32_t(slot);
    }
    uint32_t CreateSolidBrush(const QColor& color) { return uint32_t(CreateBrush(true, color)); }
    void SelectObject(uint32_t handle) { Record(META_SELECTOBJECT, {uint16_t(handle)}); }
    void SelectNullPen() { SelectObject(uint32_t(nullPen_)); }
    void SelectNullBrush() { SelectObject(uint32_t(nullBrush_)); }
    void DeleteObject(uint32_t handle)
    {
        Record(META_DELETEOBJECT, {uint16_t(handle)});
        slots_[size_t(handle)] = false;
    }
    void SetPolyFillMode(uint32_t mode) { Record(META_SETPOLYFILLMODE, {uint16_t(mode), 0}); }
    void SaveDC() { Record(META_SAVEDC, {}); }
    void RestoreDC() { Record(META_RESTOREDC, {uint16_t(-1)}); }
    void IntersectClipRect(const QRectF& r)
    {
        Record(META_INTERSECTCLIPRECT,
               {uint16_t(Unit(r.bottom())), uint16_t(Unit(r.right())), uint16_t(Unit(r.top())), uint16_t(Unit(r.left()))});
    }

    // Closed polygons as poly-polygons of at most kMaxPolygonPoints points each; open ones as
    // one polyline each.
    void Geometry(const QList<QPolygonF>& polygons, qsizetype, bool closed)
    {
        if (!closed) {
            for (const QPolygonF& polygon : polygons) {
                Begin(META_POLYLINE, uint32_t(3 + 1 + 2 * polygon.size()));
                body_.U16(uint16_t(polygon.size()));
                for (const QPointF& p : polygon) {
                    body_.I16(int16_t(Unit(p.x())));
                    body_.I16(int16_t(Unit(p.y())));
                }
            }
            return;
        }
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
        for (const QPolygonF& polygon : polygons) {
            if (batchPoints + polygon.size() > kMaxPolygonPoints)
                flush();
            batch.append(polygon);
            batchPoints += polygon.size();
        }
        flush();
    }

    void Text(const MetafileRecord& text)
    {
        if (text.Characters.isEmpty())
            return;
        const std::optional<std::string> bytes = platform::TryUtf8ToCp1251(text.Characters.toStdString());
        if (!bytes || qsizetype(bytes->size()) > kMaxWindowsMetafileTextBytes) {
            // No 8-bit form: the run's glyphs, filled in its colour.
            MetafileRecord outline;
            outline.Closed = true;
            outline.Filled = true;
            outline.WindingFill = true;
            outline.BrushColor = text.TextColor;
            Shape(text.Outlines, outline);
            return;
        }
        const int font = Allocate();
        Begin(META_CREATEFONTINDIRECT, 3 + 25);
        LogFontFields<int16_t>(body_, -std::max(1, Unit(text.PixelSize)), text, RUSSIAN_CHARSET);
        QByteArray face = QByteArray::fromStdString(platform::Utf8ToCp1251(text.Family.toStdString())).left(31);
        face.append(32 - face.size(), '\0');
        body_.Raw(face);
        Record(META_SELECTOBJECT, {uint16_t(font)});
        if (font_ >= 0)
            DeleteObject(uint32_t(font_));
        font_ = font;
        const QColor color = text.TextColor.toRgb();
        Record(META_SETTEXTCOLOR, {uint16_t(ColorRef(color) & 0xFFFF), uint16_t(ColorRef(color) >> 16)});

        const qsizetype count = qsizetype(bytes->size());
        Begin(META_EXTTEXTOUT, uint32_t(3 + 4 + (count + 1) / 2 + count));
        body_.I16(int16_t(Unit(text.Origin.y())));
        body_.I16(int16_t(Unit(text.Origin.x())));
        body_.I16(int16_t(count));
        body_.U16(uint16_t(TextOptions(text)));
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
        body_.U32(kSrcCopy);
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

    const MetafileDrawing& drawing_;
    int units_ = 1;
    Bytes body_;
    uint32_t maxRecord_ = 0;
    std::vector<bool> slots_;
    int nullPen_ = 0;
    int nullBrush_ = 1;
    int font_ = -1;
};

} // namespace

QByteArray WriteEnhancedMetafile(const MetafileDrawing& drawing)
{
    return EnhancedWriter(drawing).Write();
}

QByteArray WriteWindowsMetafile(const MetafileDrawing& drawing)
{
    return WindowsWriter(drawing).Write();
}
