/*
 * Keeps a metafile player's device-context state: the mapping from logical units through window,
 * viewport, world transform and layout to the canvas, the drawing and text modes, the stack of
 * saved contexts, and the table of pens, brushes, fonts, regions and palettes in numbered slots.
 * LogicalToCanvas caches the composed transform until logicalValid_ is cleared, and every setter
 * that changes the mapping calls MappingChanged afterwards. Setters given a value outside their
 * range leave the state as it was. Whether each slot is taken is tracked in taken_ alongside
 * objects_.
 */
#include "MetafilePlayer.h"

#include <algorithm>
#include <cmath>

using namespace gdi;

namespace {

// Metric mapping modes: logical units per millimetre.
double UnitsPerMm(uint32_t mode)
{
    // LOMETRIC is tenths of a millimetre (10 per mm), HIMETRIC hundredths (100), LOENGLISH
    // hundredths of an inch (100 / 25.4, about 3.94), HIENGLISH thousandths; SetMapMode reaches
    // the default only for MM_TWIPS (1440 / 25.4, about 56.7).
    switch (mode) {
    case MM_LOMETRIC:
        return 10;
    case MM_HIMETRIC:
        return 100;
    case MM_LOENGLISH:
        return 100 / 25.4;
    case MM_HIENGLISH:
        return 1000 / 25.4;
    default:
        return 1440 / 25.4; // MM_TWIPS
    }
}

} // namespace

namespace metafileplay {

// --- Mapping

QTransform MetafilePlayer::PageTransform() const
{
    // Each axis scales by viewport extent over window extent, and the offset puts the window
    // origin on the viewport origin: window 1000 by 1000 and viewport 500 by -500 give sx 0.5 and
    // sy -0.5.
    const double sx = dc_.ViewportExt.width() / dc_.WindowExt.width();
    const double sy = dc_.ViewportExt.height() / dc_.WindowExt.height();
    return QTransform(sx, 0, 0, sy, dc_.ViewportOrg.x() - dc_.WindowOrg.x() * sx,
                      dc_.ViewportOrg.y() - dc_.WindowOrg.y() * sy);
}

QTransform MetafilePlayer::DeviceToCanvas() const
{
    if ((dc_.Layout & LAYOUT_RTL) == 0)
        return deviceToCanvas_;
    // A right-to-left layout mirrors device x within the frame before deviceToCanvas_: with a
    // frame from 0 to 100, x 10 becomes 90.
    return QTransform(-1, 0, 0, 1, frame_.left() + frame_.right(), 0) * deviceToCanvas_;
}

const QTransform& MetafilePlayer::LogicalToCanvas()
{
    if (!logicalValid_) {
        // In Qt's row-vector order a point goes through World first, then the page mapping, then
        // the device.
        logicalToCanvas_ = dc_.World * PageTransform() * DeviceToCanvas();
        logicalValid_ = true;
    }
    return logicalToCanvas_;
}

double MetafilePlayer::CanvasPixelsPerDevicePixel() const
{
    // The device mapping's linear scale as the geometric mean of its axes: scales of 2 and 8 give
    // 4.
    return std::sqrt(std::abs(deviceToCanvas_.determinant()));
}

void MetafilePlayer::SetMapMode(uint32_t mode)
{
    // Reselecting the current mode returns here, so extents set earlier in that mode are kept.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC || mode == dc_.MapMode)
        return;
    dc_.MapMode = mode;
    if (mode == MM_TEXT) {
        // MM_TEXT maps one logical unit to one device pixel.
        dc_.WindowExt = QSizeF(1, 1);
        dc_.ViewportExt = QSizeF(1, 1);
    } else if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) {
        // Fixed scales from the device's resolution, the y axis upwards.
        const double perMm = UnitsPerMm(mode);
        dc_.WindowExt = QSizeF(perMm, perMm);
        // HIMETRIC at 4 pixels per mm gives window 100 and viewport 4 by -4, so 100 units become 4
        // pixels with y negated. Isotropic and anisotropic modes keep the extents they had.
        dc_.ViewportExt = QSizeF(picture_.PixelsPerMmX, -picture_.PixelsPerMmY);
    }
    FixIsotropic();
    MappingChanged();
}

void MetafilePlayer::SetWindowOrg(QPointF origin)
{
    dc_.WindowOrg = origin;
    MappingChanged();
}

void MetafilePlayer::SetViewportOrg(QPointF origin)
{
    dc_.ViewportOrg = origin;
    MappingChanged();
}

void MetafilePlayer::SetWindowExt(QSizeF extent)
{
    // A zero window extent would divide by zero in PageTransform and FixIsotropic, so zero extents
    // are refused along with any change outside the two scalable modes.
    if ((dc_.MapMode != MM_ISOTROPIC && dc_.MapMode != MM_ANISOTROPIC) || extent.width() == 0 || extent.height() == 0)
        return;
    dc_.WindowExt = extent;
    FixIsotropic();
    MappingChanged();
}

void MetafilePlayer::SetViewportExt(QSizeF extent)
{
    if ((dc_.MapMode != MM_ISOTROPIC && dc_.MapMode != MM_ANISOTROPIC) || extent.width() == 0 || extent.height() == 0)
        return;
    dc_.ViewportExt = extent;
    FixIsotropic();
    MappingChanged();
}

void MetafilePlayer::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom)
{
    // The product goes through SetWindowExt, so a zero numerator is refused there too.
    if (xDenom == 0 || yDenom == 0)
        return;
    SetWindowExt(QSizeF(dc_.WindowExt.width() * xNum / xDenom, dc_.WindowExt.height() * yNum / yDenom));
}

void MetafilePlayer::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom == 0 || yDenom == 0)
        return;
    SetViewportExt(QSizeF(dc_.ViewportExt.width() * xNum / xDenom, dc_.ViewportExt.height() * yNum / yDenom));
}

// In MM_ISOTROPIC a logical unit is as long on both axes: the viewport's larger scale gives way.
void MetafilePlayer::FixIsotropic()
{
    if (dc_.MapMode != MM_ISOTROPIC)
        return;
    // Window 100 by 100 and viewport 400 by -200 give xs 4 and ys 2, so the width shrinks to 200
    // and the viewport becomes 200 by -200; copysign keeps each axis's direction.
    const double xs = std::abs(dc_.ViewportExt.width() / dc_.WindowExt.width());
    const double ys = std::abs(dc_.ViewportExt.height() / dc_.WindowExt.height());
    if (xs < ys)
        dc_.ViewportExt.setHeight(std::copysign(std::abs(dc_.WindowExt.height()) * xs, dc_.ViewportExt.height()));
    else if (ys < xs)
        dc_.ViewportExt.setWidth(std::copysign(std::abs(dc_.WindowExt.width()) * ys, dc_.ViewportExt.width()));
}

void MetafilePlayer::SetWorldTransform(const QTransform& transform)
{
    // A singular or non-finite world would make the logical mapping impossible to invert, and
    // TextOut maps the current position back through its inverse.
    if (!IsFinite(transform) || transform.determinant() == 0)
        return;
    dc_.World = transform;
    MappingChanged();
}

void MetafilePlayer::ModifyWorldTransform(const QTransform& transform, uint32_t mode)
{
    // MWT_IDENTITY is set directly; the other modes go through SetWorldTransform and may be
    // refused. MappingChanged runs at the end in every case, unknown modes included.
    switch (mode) {
    case MWT_IDENTITY:
        dc_.World = QTransform();
        break;
    case MWT_LEFTMULTIPLY:
        // Left multiplication applies the given transform before the current world in Qt's
        // row-vector order.
        SetWorldTransform(transform * dc_.World);
        break;
    case MWT_RIGHTMULTIPLY:
        SetWorldTransform(dc_.World * transform);
        break;
    case MWT_SET:
        SetWorldTransform(transform);
        break;
    default:
        break;
    }
    MappingChanged();
}

// --- State and objects

void MetafilePlayer::SetBkMode(uint32_t mode)
{
    if (mode == TRANSPARENT || mode == OPAQUE)
        dc_.BkMode = mode;
}

void MetafilePlayer::SetRop2(uint32_t mode)
{
    if (mode >= R2_BLACK && mode <= R2_WHITE)
        dc_.Rop2 = mode;
}

void MetafilePlayer::SetPolyFillMode(uint32_t mode)
{
    if (mode == ALTERNATE || mode == WINDING)
        dc_.PolyFillMode = mode;
}

void MetafilePlayer::SetStretchMode(uint32_t mode)
{
    if (mode >= BLACKONWHITE && mode <= HALFTONE)
        dc_.StretchMode = mode;
}

void MetafilePlayer::SetArcDirection(uint32_t direction)
{
    if (direction == AD_COUNTERCLOCKWISE || direction == AD_CLOCKWISE)
        dc_.ArcDirection = direction;
}

void MetafilePlayer::SetMiterLimit(double limit)
{
    // Non-finite limits are ignored; finite ones are held between 1 and 100.
    if (std::isfinite(limit))
        dc_.MiterLimit = std::clamp(limit, 1.0, 100.0);
}

void MetafilePlayer::SetTextAlign(uint32_t align)
{
    // Stored as given; the alignment's fields are masked where the text is placed.
    dc_.TextAlign = align;
}

void MetafilePlayer::SetTextColor(const QColor& colour)
{
    dc_.TextColor = colour;
}

void MetafilePlayer::SetBkColor(const QColor& colour)
{
    dc_.BkColor = colour;
}

void MetafilePlayer::SetCharExtra(double extra)
{
    if (std::isfinite(extra))
        dc_.CharExtra = extra;
}

void MetafilePlayer::SetTextJustification(int extra, int count)
{
    // A count of none, or no extra, ends the justification, as GDI takes it.
    dc_.BreakCount = count > 0 && extra != 0 ? count : 0;
    // SetTextJustification(10, 0) or (0, 5) clears both fields; (10, 3) keeps them for
    // BreakExtras.
    dc_.BreakExtra = dc_.BreakCount > 0 ? extra : 0;
}

void MetafilePlayer::SetBrushOrigin(QPointF origin)
{
    if (IsFinite(origin))
        dc_.BrushOrigin = origin;
}

void MetafilePlayer::SetLayout(uint32_t layout)
{
    // Only the mirroring and bitmap-orientation bits are kept; other bits are dropped.
    dc_.Layout = layout & (LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
    MappingChanged();
}

void MetafilePlayer::SaveDc()
{
    // When Work refuses, nothing is pushed, so a later RestoreDc(-1) restores the save before.
    if (Work(MetafileWork::SaveLevels, 1))
        saved_.push_back(dc_);
}

void MetafilePlayer::RestoreDc(int which)
{
    // A negative number counts back from the last save, a positive one names a save from the first.
    const int64_t count = int64_t(saved_.size());
    // With three saves, -1 and 3 both give index 2 and 1 gives index 0; -4 gives -1 and is
    // refused. The restored save and all after it are dropped.
    const int64_t index = which < 0 ? count + which : int64_t(which) - 1;
    if (which == 0 || index < 0 || index >= count)
        return;
    dc_ = saved_[size_t(index)];
    saved_.resize(size_t(index));
    // The whole context is replaced, so both the mapping and the clip are marked changed.
    MappingChanged();
    MarkClipChanged();
}

void MetafilePlayer::CreateObject(uint32_t slot, Object object)
{
    if (slot >= objects_.size())
        return;
    // Storing an empty object frees the slot; anything else marks it taken, so TakeLowestFree
    // passes over it.
    if (std::holds_alternative<std::monostate>(object))
        taken_.Free(slot);
    else
        taken_.Take(slot);
    objects_[slot] = std::move(object);
}

void MetafilePlayer::CreateObjectInFreeSlot(Object object)
{
    // An object that is nothing takes no slot.
    if (std::holds_alternative<std::monostate>(object))
        return;
    const size_t slot = taken_.TakeLowestFree();
    // A slot past the table drops the object.
    if (slot < objects_.size())
        objects_[slot] = std::move(object);
}

const Object* MetafilePlayer::ObjectAt(uint32_t slot) const
{
    return slot < objects_.size() ? &objects_[slot] : nullptr;
}

void MetafilePlayer::SelectObject(uint32_t slot)
{
    // In enhanced metafiles a slot with the stock bit names a stock object, not a table entry.
    if (picture_.Enhanced && (slot & kStockObject) != 0) {
        SelectStockObject(slot & ~kStockObject);
        return;
    }
    const Object* object = ObjectAt(slot);
    if (object == nullptr)
        return;
    // Palettes and empty slots change nothing here; palettes are selected by SelectPalette. A
    // region replaces the clip outright.
    if (const Pen* pen = std::get_if<Pen>(object))
        dc_.SelectedPen = *pen;
    else if (const Brush* brush = std::get_if<Brush>(object))
        dc_.SelectedBrush = *brush;
    else if (const Font* font = std::get_if<Font>(object))
        dc_.SelectedFont = *font;
    else if (const Region* region = std::get_if<Region>(object))
        SelectLogicalClipRegion(&region->Area);
}

std::optional<Brush> StockBrush(uint32_t stock)
{
    const auto solid = [](int grey) {
        Brush brush;
        brush.Color = QColor(grey, grey, grey);
        return brush;
    };
    switch (stock) {
    case WHITE_BRUSH:
    case DC_BRUSH:
        return solid(255);
    case LTGRAY_BRUSH:
        return solid(0xC0);
    case GRAY_BRUSH:
        return solid(0x80);
    case DKGRAY_BRUSH:
        return solid(0x40);
    case BLACK_BRUSH:
        return solid(0);
    case NULL_BRUSH:
        return HollowBrush();
    default:
        return std::nullopt;
    }
}

void MetafilePlayer::SelectStockObject(uint32_t stock)
{
    // Brush stock numbers are tried first, then pens and fonts; an unknown number leaves the
    // context as it was.
    if (const std::optional<Brush> brush = StockBrush(stock)) {
        dc_.SelectedBrush = *brush;
        return;
    }
    switch (stock) {
    case WHITE_PEN:
        dc_.SelectedPen = Pen{};
        dc_.SelectedPen.Color = Qt::white;
        break;
    case BLACK_PEN:
    case DC_PEN:
        dc_.SelectedPen = Pen{};
        break;
    case NULL_PEN:
        dc_.SelectedPen = NullPen();
        break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        dc_.SelectedFont = Font{};
        // The fixed-pitch stock fonts are the default font with only its face changed.
        dc_.SelectedFont.Face = QStringLiteral("Courier New");
        break;
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case DEFAULT_GUI_FONT:
        dc_.SelectedFont = Font{};
        break;
    default:
        break;
    }
}

void MetafilePlayer::SelectPalette(uint32_t slot)
{
    // The default palette's stock number clears the selected palette.
    if (picture_.Enhanced && slot == (kStockObject | DEFAULT_PALETTE)) {
        SelectDefaultPalette();
        return;
    }
    const Object* object = ObjectAt(slot);
    if (const Palette* palette = object != nullptr ? std::get_if<Palette>(object) : nullptr)
        dc_.Palette = palette->Entries;
}

void MetafilePlayer::SelectDefaultPalette()
{
    dc_.Palette = nullptr;
}

namespace {

std::vector<QRgb>* PaletteEntries(std::vector<Object>& objects, std::optional<uint32_t> slot, DeviceContext& dc)
{
    // Without a slot the selected palette is meant, which is null while the default is selected.
    if (!slot)
        return dc.Palette.get();
    Palette* palette = *slot < objects.size() ? std::get_if<Palette>(&objects[*slot]) : nullptr;
    return palette != nullptr ? palette->Entries.get() : nullptr;
}

} // namespace

void MetafilePlayer::SetPaletteEntries(std::optional<uint32_t> slot, uint32_t start, const std::vector<QRgb>& colours)
{
    std::vector<QRgb>* entries = PaletteEntries(objects_, slot, dc_);
    // Colours past the palette's end are dropped, not appended; ResizePalette must grow it first.
    for (size_t i = 0; entries != nullptr && i < colours.size() && start + i < entries->size(); ++i)
        (*entries)[start + i] = colours[i];
}

// The new size is capped at kMaxPaletteEntries and added entries are black.
void MetafilePlayer::ResizePalette(std::optional<uint32_t> slot, uint32_t count)
{
    // A palette holds at most 1,024 entries, as GDI's do.
    if (std::vector<QRgb>* entries = PaletteEntries(objects_, slot, dc_))
        entries->resize(std::min<uint32_t>(count, kMaxPaletteEntries), qRgb(0, 0, 0));
}

void MetafilePlayer::DeleteObject(uint32_t slot)
{
    if (slot < objects_.size()) {
        // The slot keeps an empty object, so ObjectAt still finds it and SelectObject matches
        // nothing.
        objects_[slot] = std::monostate{};
        taken_.Free(slot);
    }
}

std::vector<QRgb> PaletteEntriesAt(const MetafileRecordView& record, uint64_t at, uint64_t count)
{
    std::vector<QRgb> entries;
    // Each entry is four bytes, red, green and blue then a fourth byte left unread; the count is
    // capped at kMaxPaletteEntries.
    for (uint64_t i = 0; i < std::min<uint64_t>(count, kMaxPaletteEntries); ++i)
        entries.push_back(qRgb(record.U8(at + 4 * i), record.U8(at + 4 * i + 1), record.U8(at + 4 * i + 2)));
    return entries;
}

} // namespace metafileplay
