#pragma once

// The player of checked metafile records: a device context as GDI keeps one (mapping mode,
// window and viewport, world transform, selected pen, brush and font, colours and modes, the
// current position, the path being built, the clip) that every record changes or draws with,
// on any QPainter. Everything is drawn in the painter's own coordinates before its world
// transform ("canvas" pixels), through one transform from the metafile's logical units:
// world, then page (window to viewport), then the picture's device onto the target.
//
// The records of the two formats are read by MetafilePlayer_emf.cpp and
// MetafilePlayer_wmf.cpp and played through the operations below; the mapping, the state and
// the objects are in MetafilePlayer_state.cpp, shapes and paths in MetafilePlayer.cpp, clipping and regions in MetafilePlayer_regions.cpp, text in
// MetafilePlayer_text.cpp, bitmaps and gradients in MetafilePlayer_bitmaps.cpp.

#include "MetafileFonts.h"
#include "MetafileLimits.h"
#include "MetafilePicture.h"
#include "MetafileRecords.h"
#include "MetafileSlots.h"
#include "MetafileWork.h"
#include "RecentlyUsed.h"

#include <QByteArrayView>
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QString>
#include <QTransform>

#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

struct DibColours;
struct DibHeader;
struct DibPlace;

// Plays the picture scaled from its frame into `target`, within `target`, as far as the work
// budget goes (see MetafileWork.h); answers whether it was played whole.
MetafilePlayed PlayMetafile(QPainter& painter, const QRectF& target, const MetafilePicture& picture,
                            int64_t budget = kMetafileWorkBudget);

// Whether a record of the picture combines what it draws with what is drawn already, which a
// painter that draws elsewhere (a PDF writer, a printer) cannot do.
bool ReadsTheDevice(const MetafilePicture& picture);

// The faces metafile text fell back on for letters its own face lacks, kept for each font and
// script while pictures are played: let go of with the decoded metafiles (ForgetDecodedMetafiles),
// and what they hold now.
void ForgetMetafileFallbackFaces();
TrpKeptCount KeptMetafileFallbackFacesCount();

namespace metafileplay {

struct Pen {
    uint32_t Style = gdi::PS_SOLID; // PS_SOLID ... PS_ALTERNATE
    uint32_t EndCap = gdi::PS_ENDCAP_ROUND;
    uint32_t Join = gdi::PS_JOIN_ROUND;
    double Width = 0;               // logical units; 0 is one device pixel
    bool Cosmetic = true;           // one device pixel wide whatever the transform
    bool Extended = false;          // made by EXTCREATEPEN: a wide pen keeps its dashes
    QColor Color = Qt::black;
    std::vector<double> Dashes;     // PS_USERSTYLE: lengths of dashes and gaps, logical units
};

struct Brush {
    uint32_t Style = gdi::BS_SOLID;
    QColor Color = Qt::white;
    uint32_t Hatch = gdi::HS_HORIZONTAL;
    QImage Pattern;                 // BS_PATTERN, BS_DIBPATTERN: one tile in device pixels
    bool Monochrome = false;        // a 1-bit pattern coloured by the text and background colours
};

inline Pen NullPen()
{
    Pen pen;
    pen.Style = gdi::PS_NULL;
    return pen;
}

inline Brush HollowBrush()
{
    Brush brush;
    brush.Style = gdi::BS_NULL;
    return brush;
}

struct Font {
    QString Face;
    double Height = 0;              // logical units: < 0 the em, > 0 the cell, 0 the default
    double Width = 0;               // logical units of the average character; 0 the face's own
    int Escapement = 0;             // tenths of a degree, counter-clockwise
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    uint8_t Charset = 1;            // DEFAULT_CHARSET
};

struct Region {
    QRegion Area; // logical units
};

// A logical palette's colours, shared with the device context that selects it, so that a
// change of its entries shows in what is drawn after.
struct Palette {
    std::shared_ptr<std::vector<QRgb>> Entries = std::make_shared<std::vector<QRgb>>();
};

using Object = std::variant<std::monostate, Pen, Brush, Font, Region, Palette>;

struct DeviceContext {
    uint32_t MapMode = gdi::MM_TEXT;
    QPointF WindowOrg;
    QSizeF WindowExt{1, 1};
    QPointF ViewportOrg;
    QSizeF ViewportExt{1, 1};
    QTransform World;
    Pen SelectedPen;
    Brush SelectedBrush;
    Font SelectedFont;
    QColor TextColor = Qt::black;
    QColor BkColor = Qt::white;
    uint32_t BkMode = gdi::OPAQUE;
    uint32_t TextAlign = 0;
    uint32_t PolyFillMode = gdi::ALTERNATE;
    uint32_t Rop2 = gdi::R2_COPYPEN;
    uint32_t StretchMode = gdi::BLACKONWHITE;
    uint32_t ArcDirection = gdi::AD_COUNTERCLOCKWISE;
    double MiterLimit = 10;
    double CharExtra = 0;           // logical units added to each character's advance
    // SETTEXTJUSTIFICATION: logical units spread over the next runs' break characters (blanks),
    // BreakCount of them a run, until it is set again.
    int BreakExtra = 0;
    int BreakCount = 0;
    QPointF Position;               // the current position, logical units
    QPointF BrushOrigin;            // device pixels
    std::optional<QRegion> Clip;    // canvas pixels; none: not clipped
    std::optional<QRegion> MetaClip;
    std::shared_ptr<std::vector<QRgb>> Palette; // the selected logical palette; none: the default
    uint32_t Layout = 0;            // LAYOUT_RTL mirrors the device left to right
};

enum class ArcKind { Arc, ArcTo, Chord, Pie };

// One text run: where, what (characters, or glyph indices with ETO_GLYPH_INDEX), the advance
// after each character in logical units (a vertical one too with ETO_PDY), the options and
// their rectangle.
struct TextRun {
    QPointF Reference;
    QString Text;
    std::vector<uint16_t> Glyphs;
    std::vector<QPointF> Advances;  // empty: the font's own
    uint32_t Options = 0;
    QRectF Rect;                    // logical units, for ETO_OPAQUE and ETO_CLIPPED
};

// A bitmap in its record and the part of it a blit takes, in pixels from its top left.
struct BitmapSource {
    const MetafileRecordView* Record = nullptr;
    const DibPlace* Place = nullptr;
    const DibHeader* Header = nullptr;
    QRectF Part;
};

class MetafilePlayer {
public:
    MetafilePlayer(QPainter& painter, const QRectF& target, const MetafilePicture& picture,
                   int64_t budget = kMetafileWorkBudget);
    ~MetafilePlayer();
    MetafilePlayer(const MetafilePlayer&) = delete;
    MetafilePlayer& operator=(const MetafilePlayer&) = delete;

    // Plays the records in order until the last, or until the work budget is spent.
    MetafilePlayed Play();

    // Takes the work of `count` items of `kind` from the picture's budget before doing it;
    // false when the budget cannot hold it: the work is not done and the picture ends.
    bool Work(MetafileWork kind, double count) { return budget_.Take(kind, count); }
    // Takes work that grows with the size drawn (MetafileWork.h): `own` counted in the picture's
    // own pixels, `device` in the device's.
    bool MeasuredWork(MetafileWork kind, double own, double device) { return budget_.TakeMeasured(kind, own, device); }
    // Takes the work of filling `canvas` pixels of the target.
    bool PixelWork(double canvas) { return MeasuredWork(MetafileWork::Pixels, canvas * ownScale_, canvas * pixelWeight_); }
    const MetafileWorkBudget& Budget() const { return budget_; }

    const MetafilePicture& Picture() const { return picture_; }
    // The state as the records left it. The record readers read it here and change it only
    // through the operations below, which hold each value to what GDI accepts.
    const DeviceContext& Dc() const { return dc_; }

    // --- Mapping (MetafilePlayer_state.cpp)
    void SetMapMode(uint32_t mode);
    void SetWindowOrg(QPointF origin);
    void SetWindowExt(QSizeF extent);
    void SetViewportOrg(QPointF origin);
    void SetViewportExt(QSizeF extent);
    void ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void SetWorldTransform(const QTransform& transform);
    void ModifyWorldTransform(const QTransform& transform, uint32_t mode);

    // --- State and objects (MetafilePlayer_state.cpp)
    void SetBkMode(uint32_t mode);
    void SetRop2(uint32_t mode);
    void SetPolyFillMode(uint32_t mode);
    void SetStretchMode(uint32_t mode);
    void SetArcDirection(uint32_t direction);
    void SetMiterLimit(double limit);
    void SetTextAlign(uint32_t align);
    void SetTextColor(const QColor& colour);
    void SetBkColor(const QColor& colour);
    void SetCharExtra(double extra);
    void SetTextJustification(int extra, int count);
    void SetBrushOrigin(QPointF origin); // device pixels
    void SetLayout(uint32_t layout);
    void SaveDc();
    void RestoreDc(int which);
    void CreateObject(uint32_t slot, Object object);
    void CreateObjectInFreeSlot(Object object);
    void SelectObject(uint32_t slot);
    void SelectStockObject(uint32_t stock);
    void DeleteObject(uint32_t slot);
    const Object* ObjectAt(uint32_t slot) const;
    // Palettes: the selected one gives the colours of DIB_PAL_COLORS bitmaps (the default
    // palette's until one is selected); its entries change where it is selected, as the WMF
    // records change them (none: the selected palette, as the WMF records name it).
    void SelectPalette(uint32_t slot);
    void SelectDefaultPalette();
    void SetPaletteEntries(std::optional<uint32_t> slot, uint32_t start, const std::vector<QRgb>& colours);
    void ResizePalette(std::optional<uint32_t> slot, uint32_t count);

    // --- Shapes and paths (MetafilePlayer.cpp)
    void MoveTo(QPointF point);
    void LineTo(QPointF point);
    void Polyline(const QPolygonF& points);
    void PolylineTo(const QPolygonF& points);
    void PolyBezier(const QPolygonF& points);
    void PolyBezierTo(const QPolygonF& points);
    void PolyDraw(const QPolygonF& points, const std::vector<uint8_t>& types);
    void PolyPolygon(const std::vector<QPolygonF>& polygons);
    void PolyPolyline(const std::vector<QPolygonF>& polylines);
    void Rectangle(const QRectF& box);
    void RoundRect(const QRectF& box, QSizeF corner);
    void Ellipse(const QRectF& box);
    void Arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind);
    void AngleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees);
    void SetPixel(QPointF point, const QColor& colour);
    void BeginPath();
    void EndPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void WidenPath();
    void AbortPath();

    // --- Clipping and regions (MetafilePlayer_regions.cpp)
    void IntersectClipRect(const QRectF& rect);
    void ExcludeClipRect(const QRectF& rect);
    void OffsetClip(QPointF offset);
    // A region in device pixels (EMF), or in logical units (WMF); none resets the clip.
    void SelectDeviceClipRegion(const QRegion* region, uint32_t mode);
    void SelectLogicalClipRegion(const QRegion* region);
    void SelectClipPath(uint32_t mode);
    void SetMetaRegion();
    void FillRegion(const QRegion& region, const Brush& brush);
    void FrameRegion(const QRegion& region, const Brush& brush, QSizeF stroke);
    void InvertRegion(const QRegion& region);

    // --- Text (MetafilePlayer_text.cpp)
    void TextOut(const TextRun& run);
    // Characters of an 8-bit text in the selected font's character set.
    QString AnsiText(QByteArrayView bytes) const;

    // --- Bitmaps and gradients (MetafilePlayer_bitmaps.cpp)
    // Draws `source` into the logical rectangle `dest` (its width or height negative to
    // mirror) by the raster operation; with no source, the operations of brush and
    // destination alone.
    void Blit(const QRectF& dest, const BitmapSource* source, uint32_t rop);
    // Draws `source` by the transform from its part's pixels to logical units, the mask (none:
    // all of it) choosing between the two raster operations of `rop` pixel by pixel.
    void MaskedBlit(const QTransform& partToLogical, const BitmapSource& source, const BitmapSource* mask, uint32_t rop);
    void AlphaBlend(const QRectF& dest, const BitmapSource& source, uint8_t constantAlpha, bool sourceAlpha);
    void TransparentBlit(const QRectF& dest, const BitmapSource& source, QRgb transparent);
    void GradientRect(QPointF from, QPointF to, const QColor& first, const QColor& second, bool vertical);
    // Shaded in flat pieces, the picture's triangles sharing one allowance of pieces.
    void GradientTriangle(const std::array<QPointF, 3>& corners, const std::array<QColor, 3>& colours);
    Brush PatternBrush(const MetafileRecordView& record, const DibPlace& place, bool monochrome) const;
    // The same of a bitmap already checked (a device bitmap, checked where its record puts it).
    Brush PatternBrush(const MetafileRecordView& record, const DibPlace& place, const DibHeader& header,
                       bool monochrome) const;
    // A bitmap's colours beyond its own table: the selected palette's, and a device bitmap's
    // two colours of a monochrome one (the text and background colours).
    DibColours ColoursFor(const DibPlace& place) const;

private:
    // Transforms: logical units to canvas pixels, and the picture's device pixels to canvas
    // (mirrored within the picture's frame by a right-to-left layout).
    QTransform PageTransform() const;
    QTransform DeviceToCanvas() const;
    const QTransform& LogicalToCanvas();
    void MappingChanged() { logicalValid_ = false; }
    void FixIsotropic();
    double CanvasPixelsPerDevicePixel() const;

    // The pixels of the target that a canvas rectangle covers (PixelWork counts them).
    double CoveredPixels(const QRectF& canvas) const;
    // Takes the work of filling or stroking a canvas path with `pen` (none: filling).
    bool PathWork(const QPainterPath& canvas, const QPen* pen);
    // The steps the antialiasing rasteriser repeats for a canvas path it fills in more than one
    // band (see kRasterBandCells); 0 without antialiasing. Counted on every device (PathWork),
    // done only by one that fills on a bitmap of ours.
    // `scale` times the path's own size (the picture's own pixels: ownLinear_).
    double RasterRepeats(const QPainterPath& canvas, double scale) const;

    // A canvas path cut to what can be seen, widened by `margin` pixels: a figure whose numbers
    // reach far past the target (a huge extent, a run of letters in a vast font) never reaches
    // the painter as such, which neither a bitmap's rasteriser nor a PDF writer takes whole.
    QPainterPath SeenPath(const QPainterPath& canvas, double margin, bool closed) const;

    // Drawing in canvas pixels, within the clip.
    bool PrepareToDraw();
    void MarkClipChanged() { clipDirty_ = true; }
    void DrawLogicalPath(const QPainterPath& path, bool fill, bool stroke);
    void OutputPath(QPainterPath canvas, bool fill, bool stroke);
    void FillCanvasPath(const QPainterPath& canvas, const QBrush& brush, QPainter::CompositionMode mode);
    // An area (a blit's rectangle, a text's opaque box or cells) filled as GDI fills it, cut to
    // what can be seen.
    void FillCanvasPolygon(const QPolygonF& canvas, const QBrush& brush, QPainter::CompositionMode mode);
    // Text (MetafilePlayer_text.cpp): the glyphs of the runs that can be seen, drawn through
    // `glyphs` (the runs' pixels to the canvas) with what is made up for their face, slanted
    // about the baseline `baselineY`; false when the budget cannot hold them.
    bool DrawSeenGlyphs(const QList<QGlyphRun>& runs, const QTransform& glyphs, double baselineY,
                        const TrpSynthesis& synthesis);
    void FillCanvasRegion(const QRegion& canvas, const QBrush& brush, QPainter::CompositionMode mode);
    QPen CanvasPen(const Pen& pen);
    QBrush CanvasBrush(const Brush& brush) const;
    void StartFigure();
    void FinishPath(bool fill, bool stroke);
    // ARCTO and ANGLEARC: a line from the current position to the arc, then the arc, drawn or
    // added to the path; the position moves to the arc's end.
    void LineAndArc(const QPainterPath& arc);

    // Regions as canvas pixels.
    QRect CanvasUniverse() const { return universe_; }
    QRegion CanvasRegionOfLogicalRect(const QRectF& rect);
    QRegion CanvasRegionOfLogical(const QRegion& region);
    QRegion CanvasRegionOfPath(const QPainterPath& canvas) const;
    void CombineClip(const QRegion& region, uint32_t mode);

    void DrawImage(const QTransform& imageToCanvas, const QImage& image, QPainter::CompositionMode mode,
                   double opacity);
    bool HasRasterOps() const;
    // Sets the painter for the mix mode of pens and brushes; false when nothing is drawn.
    bool MixPen(QPen& pen, QBrush& brush);

    QPainter& painter_;
    const MetafilePicture& picture_;
    QRectF target_;                    // canvas pixels
    QRect universe_;                   // the canvas pixels of the target that can be seen
    QRectF seen_;                      // and exactly, as the target maps to the canvas (CoveredPixels)
    int64_t shadingPieces_ = int64_t(1) << 16; // the flat pieces gradient triangles may still take
    MetafileWorkBudget budget_;
    double pixelWeight_ = 1;           // work of a canvas pixel: less on a device that rasterises elsewhere
    double ownScale_ = 1;              // the picture's own pixels in a canvas pixel (MetafileWork.h)
    double ownLinear_ = 1;             // and its own pixels' length in a canvas pixel's
    bool rasterised_ = true;           // the painter fills on a bitmap of ours, not a printer's or a PDF's
    QTransform deviceToCanvas_;        // without the layout's mirror
    QRectF frame_;                     // the picture's frame, device pixels
    QTransform logicalToCanvas_;
    bool logicalValid_ = false;
    DeviceContext dc_;
    std::deque<DeviceContext> saved_;  // grows by the hundred thousand without copying what it holds
    std::vector<Object> objects_;
    MetafileSlots taken_;              // which of objects_ hold one, for the lowest free slot
    bool inPath_ = false;              // between BEGINPATH and ENDPATH
    bool figureOpen_ = false;          // the path's last figure takes more lines
    QPainterPath path_;                // the path being built or kept, canvas pixels
    bool clipDirty_ = true;
    bool clipEmpty_ = false;
    // The record playing has a bitmap that did not decode (set by the const PatternBrush too).
    mutable bool bitmapUnreadable_ = false;
};

// The stock brush of a stock object's number; none for the other stock objects.
std::optional<Brush> StockBrush(uint32_t stock);

// The record readers of the two formats.
void PlayEnhancedRecord(MetafilePlayer& player, const MetafileRecordView& record);
void PlayWindowsRecord(MetafilePlayer& player, const MetafileRecordView& record);

// Whether a record combines what it draws with what is drawn already (a raster operation or mix
// mode that reads the destination, an inverted region): only a device whose pixels are here can
// play it as GDI does.
bool EnhancedRecordReadsTheDevice(const MetafileRecordView& record);
bool WindowsRecordReadsTheDevice(const MetafileRecordView& record);
// The same of a raster operation (its operation byte in bits 16 to 23) and of a mix mode.
bool RopReadsTheDevice(uint32_t rop);
bool MixReadsTheDevice(uint32_t mix);

// Whether every number of a transform, rectangle or point is finite: a mapping or a figure
// that overflows draws nothing.
inline bool IsFinite(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
           std::isfinite(t.dx()) && std::isfinite(t.dy()) && std::isfinite(t.determinant());
}

inline bool IsFinite(const QRectF& r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom());
}

inline bool IsFinite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Geometry kept within a box of canvas pixels, so that a path whose points lie far outside
// the target (a huge world transform or extent) never reaches the painter as such: curves
// flattened and polygons cut at the box, which leaves what lies inside it as it was.
QPainterPath BoundedPath(const QPainterPath& path, const QRectF& box, bool closed);

// Regions as records hold them, in their units: region data (RGNDATA) at `at`, and a WMF
// CREATEREGION record's region.
QRegion RegionFromData(const MetafileRecordView& record, uint64_t at);

// `count` palette entries from `at` (red, green, blue and flags a byte each), as both formats
// hold them; no more than kMaxPaletteEntries.
std::vector<QRgb> PaletteEntriesAt(const MetafileRecordView& record, uint64_t at, uint64_t count);
QRegion RegionFromWindowsObject(const MetafileRecordView& record);

} // namespace metafileplay
