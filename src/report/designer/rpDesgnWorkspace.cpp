/*
 * The report designer's design surface: a workspace widget that paints the page, its bands,
 * objects, grid, handles and drag overlays, and a margins panel behind it that draws the page edge
 * and margin outline and passes its mouse events on to the workspace in workspace coordinates.
 * SetScale and SetPageDimensions size both widgets from page size, margins and scale. AdjustBands
 * orders and stacks the horizontal bands, moves objects into the bands they lie in and dialog
 * controls into containers, then puts bands first in the shared object list. The object and
 * selection lists are attached from outside and read through LiveObjects and LiveSelection, which
 * skip destroyed entries. Painting draws into an offscreen image, with FCanvas set only while
 * PaintTo runs.
 */
#include "rpDesgnWorkspace.h"

#include "rpDsgnImages.h"

#include "report/core/NumberText.h"
#include "report/core/Rounding.h"
#include "report/core/gui/QtConversions.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/model/ui/rpClass_dialogcontrol.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Converts the model's colour value to a QColor for the painters in this file.
QColor Colour(TColor colour)
{
    return ToQColor(colour);
}

// Line views get no edge marks and only two handles, at their start and end corners.
bool IsLine(const TrpComponent* c)
{
    return dynamic_cast<const TrpCustomLineView*>(c) != nullptr;
}

// Dialog controls and dialog components are left without edge marks by PaintObject.
bool IsDialogObject(const TrpComponent* c)
{
    return dynamic_cast<const TrpDialogControl*>(c) != nullptr ||
           dynamic_cast<const TrpDialogComponent*>(c) != nullptr;
}

// The key bands are sorted by: numeric order of their two-decimal text.
double BandSortKey(const TrpBand* band, bool titleBeforeHeader)
{
    // With titleBeforeHeader the title gets key 0 and the page header 0.01, so the title sorts
    // first. The column header's 0.02 follows both. The large fixed keys put column footer,
    // summary and page footer last, in that order, after any band whose top is below 99999.
    if (dynamic_cast<const TrpPageHeader*>(band) != nullptr)
        return titleBeforeHeader ? 0.01 : 0;
    if (dynamic_cast<const TrpReportTitle*>(band) != nullptr)
        return titleBeforeHeader ? 0 : 0.01;
    if (dynamic_cast<const TrpColumnHeader*>(band) != nullptr)
        return 0.02;
    if (dynamic_cast<const TrpColumnFooter*>(band) != nullptr)
        return 99999;
    if (dynamic_cast<const TrpReportSummary*>(band) != nullptr)
        return 100000;
    if (dynamic_cast<const TrpPageFooter*>(band) != nullptr)
        return 100001;
    // Other bands sort by their current top. fabs makes a negative top sort like the matching
    // positive one.
    return std::fabs(band->Top());
}

// The group a band belongs to for stacking gaps. None marks an entry whose group has not been set
// yet.
enum class Placement { None, Top, Middle, Bottom };

Placement PlacementOf(const TrpBand* band)
{
    if (dynamic_cast<const TrpPageHeader*>(band) != nullptr || dynamic_cast<const TrpReportTitle*>(band) != nullptr ||
        dynamic_cast<const TrpColumnHeader*>(band) != nullptr)
        return Placement::Top;
    if (dynamic_cast<const TrpPageFooter*>(band) != nullptr ||
        dynamic_cast<const TrpReportSummary*>(band) != nullptr ||
        dynamic_cast<const TrpColumnFooter*>(band) != nullptr)
        return Placement::Bottom;
    return Placement::Middle;
}

// Moves an object to another parent keeping its place on the page; its restrictions are
// lifted for the move.
void Reparent(TrpComponent* object, TrpComponent* parent, double top)
{
    // The restrictions are saved before the move and put back afterwards, so the object keeps them
    // after the move.
    const TrpRestrictions saved = object->Restrictions();
    object->SetRestrictions(0);
    // The top is set before the parent changes, so callers pass it already in the new parent's
    // terms. For example, AdjustBands passes absTop minus the band's top when attaching to a band.
    object->SetTop(top);
    object->SetParent(parent);
    object->SetRestrictions(saved);
}

QImage ButtonImage(int index)
{
    // An index outside the shared image list gives a null image, and callers check isNull before
    // drawing.
    const std::vector<QImage>& images = MainButtonImages();
    if (index >= 0 && index < static_cast<int>(images.size()))
        return images[static_cast<size_t>(index)];
    return {};
}

} // namespace

// --- TMarginsPanel

TMarginsPanel::TMarginsPanel(QWidget* parent, TrpDesignerWorkspace* workspace) : QWidget(parent), FWorkspace(workspace)
{
    // PaintTo fills the whole rectangle, so Qt need not clear the panel first. Mouse tracking
    // makes moves arrive without a pressed button.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAutoFillBackground(false);
}

// Fills the panel with the workspace colour, draws a frame around the sheet, then a dotted outline
// at the scaled margins. For example, at scale 1.5 with a left margin of 20, l is 30 and the
// outline's left edge is at x 29.
void TMarginsPanel::PaintTo(QPainter& painter)
{
    const int w = width();
    const int h = height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colour(FWorkspace->Color()));
    painter.drawRect(0, 0, w, h);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Colour(0x505050), 1));
    painter.drawRect(0, 0, w - 2, h - 2);
    painter.drawLine(1, h - 1, w - 1, h - 1);
    painter.drawLine(w - 1, h - 1, w - 1, 0);
    painter.setPen(QPen(Colour(0x808080), 1));
    painter.drawPoint(0, h - 1);
    painter.drawPoint(w - 1, 0);
    const double s = FWorkspace->Scale();
    const QMargins& m = FWorkspace->Margins();
    const int l = RoundPixel(m.left() * s);
    const int t = RoundPixel(m.top() * s);
    // r and b lie one past the scaled margin edges, so with l−1 and t−1 the dotted outline frames
    // the area that SetScale gives the workspace widget.
    const int r = w - RoundPixel(m.right() * s) + 1;
    const int b = h - RoundPixel(m.bottom() * s) + 1;
    painter.setPen(QPen(Colour(0xC0C0C0), 1, Qt::DotLine));
    const QPoint outline[] = {{l - 1, t - 1}, {l - 1, b}, {r, b}, {r, t - 1}, {l - 1, t - 1}};
    painter.drawPolyline(outline, 5);
}

void TMarginsPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTo(painter);
}

QPointF TMarginsPanel::ToWorkspace(const QPointF& point) const
{
    // Both widgets share a parent, so the difference of their positions maps panel points to
    // workspace points. Points in the margin come out negative or beyond the workspace size. For
    // example, panel at (10,10) and workspace at (40,40) turn a click at (5,5) into (−25,−25).
    return point + QPointF(x() - FWorkspace->x(), y() - FWorkspace->y());
}

void TMarginsPanel::mousePressEvent(QMouseEvent* event)
{
    const QPointF p = ToWorkspace(event->position());
    FWorkspace->MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TMarginsPanel::mouseMoveEvent(QMouseEvent* event)
{
    // Outside select mode a move over the margin only clears insertion marks. In select mode it is
    // forwarded like any move over the workspace.
    if (FWorkspace->DesignMode() != dmSelect) {
        FWorkspace->ClearInsertionMarks();
    } else {
        const QPointF p = ToWorkspace(event->position());
        FWorkspace->MouseMove(event->modifiers(), p.x(), p.y());
    }
    // The panel takes the workspace's current cursor, so the pointer looks the same over the
    // margins.
    setCursor(FWorkspace->cursor());
}

void TMarginsPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF p = ToWorkspace(event->position());
    FWorkspace->MouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

// --- TrpDesignerWorkspace: construction and properties

TrpDesignerWorkspace::TrpDesignerWorkspace(QWidget* owner) : QWidget(owner)
{
    // The margins panel is created on the owner as a sibling, not as a child of the workspace, so
    // it can lie under and around the workspace. The in-place memo is a child.
    FMarginsPanel = new TMarginsPanel(owner, this);
    FInplaceMemo = new TInplaceMemo(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // StrongFocus lets the workspace take keyboard focus by click and by tab.
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("Workspace"));
}

TrpDesignerWorkspace::~TrpDesignerWorkspace()
{
    // The margins panel belongs to the owner; it must not outlive the workspace it calls.
    delete FMarginsPanel.data();
}

void TrpDesignerWorkspace::SetParent(QWidget* parent)
{
    // Both widgets move to the new parent. The workspace is shown last and raised, so it stays
    // above the panel it sits within.
    FMarginsPanel->setParent(parent);
    FMarginsPanel->show();
    setParent(parent);
    show();
    raise();
}

void TrpDesignerWorkspace::SetColor(TColor value)
{
    FColor = value;
    // Both widgets fill with this colour, so both repaint.
    update();
    FMarginsPanel->update();
}

void TrpDesignerWorkspace::SetGridType(TrpGridType value)
{
    FGridType = value;
    // The caption height depends on the grid type, so it is recomputed before AdjustBands restacks
    // the bands.
    RecalcBandHeader();
    if (FSelectedObjects != nullptr && !FSelectedObjects->empty())
        MouseMove(Qt::NoModifier, 0, 0);
    AdjustBands(true);
    update();
}

void TrpDesignerWorkspace::SetShowBandCaptions(bool value)
{
    FShowBandCaptions = value;
    // Turning captions off sets FBandHeader to zero, which moves every band up when AdjustBands
    // restacks them.
    RecalcBandHeader();
    AdjustBands(true);
    update();
}

void TrpDesignerWorkspace::SetShowGrid(bool value)
{
    FShowGrid = value;
    update();
}

void TrpDesignerWorkspace::RecalcBandHeader()
{
    // gtNone leaves the previous caption height in place. Turning captions off forces zero
    // whatever the grid type.
    switch (FGridType) {
    case gt1pt:
    case gtDialog:
        FBandHeader = 16;
        break;
    case gt1cm:
        FBandHeader = rp01cm * 5;
        break;
    case gt1in:
        FBandHeader = rp01in * 2;
        break;
    case gtChar:
        FBandHeader = rp1CharY;
        break;
    case gtNone:
        break;
    }
    if (!FShowBandCaptions)
        FBandHeader = 0;
}

QPoint TrpDesignerWorkspace::Origin() const
{
    // The origin is the panel's position. The workspace sits inside the panel, offset by the
    // scaled margins.
    return FMarginsPanel->pos();
}

void TrpDesignerWorkspace::SetOrigin(const QPoint& value)
{
    FMarginsPanel->move(value);
    // Calling SetScale with the unchanged scale places the workspace again relative to the moved
    // panel.
    SetScale(FScale);
}

void TrpDesignerWorkspace::SetScale(double value)
{
    FScale = value;
    const double s = value;
    // Example: a page 800 wide with left and right margins of 40, at scale 1 and panel x 10, gives
    // a panel 800 wide, a workspace left of 50 and a width of 800 − 79 = 721. Margins wider than
    // the page clamp to zero size.
    FMarginsPanel->resize(RoundPixel(FPageWidth * s), RoundPixel(FPageHeight * s));
    const int left = RoundPixel(FMargins.left() * s) + FMarginsPanel->x();
    const int top = RoundPixel(FMargins.top() * s) + FMarginsPanel->y();
    const int width = FMarginsPanel->width() - RoundPixel((FMargins.left() + FMargins.right() - 1) * s);
    const int height = FMarginsPanel->height() - RoundPixel((FMargins.top() + FMargins.bottom() - 1) * s);
    setGeometry(left, top, std::max(width, 0), std::max(height, 0));
    update();
    FMarginsPanel->update();
}

void TrpDesignerWorkspace::SetPageDimensions(int AWidth, int AHeight, const QMargins& AMargins)
{
    // The size and margins are stored before SetScale so the new geometry uses them. The bands are
    // then laid out again.
    FPageWidth = AWidth;
    FPageHeight = AHeight;
    FMargins = AMargins;
    SetScale(FScale);
    AdjustBands(true);
}

void TrpDesignerWorkspace::DisableUpdate()
{
    // While this flag is set, PaintTo draws only the background. The interaction mode is reset to
    // plain selection with no sub-mode, and EnableUpdate does not restore it.
    FDisableUpdate = true;
    FMode = dmSelect;
    FMode1 = dmNone;
}

void TrpDesignerWorkspace::EnableUpdate()
{
    FDisableUpdate = false;
}

void TrpDesignerWorkspace::UpdateView()
{
    RepaintNow();
    // When nothing countable is selected, empty bounds are reported.
    NotifyPosition(SelectionCount() > 0 ? SelectionBounds() : TrpBounds{});
}

void TrpDesignerWorkspace::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Every move of the workspace widget is reported. The designer form uses this to update its
    // ruler offsets.
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TrpDesignerWorkspace::NotifyPosition(const TrpPositionReport& report)
{
    if (OnNotifyPosition)
        OnNotifyPosition(this, report);
}

void TrpDesignerWorkspace::RepaintNow()
{
    // This only schedules a repaint through update(). The paint itself runs later from the event
    // loop.
    update();
}

// --- lists and selection

std::vector<TrpComponent*> TrpDesignerWorkspace::LiveObjects() const
{
    // An empty list is returned when no object list is attached. Entries whose object was
    // destroyed are null in the QPointer list and are skipped.
    std::vector<TrpComponent*> result;
    if (FObjects == nullptr)
        return result;
    result.reserve(FObjects->size());
    for (const QPointer<TrpComponent>& object : *FObjects) {
        if (object != nullptr)
            result.push_back(object.data());
    }
    return result;
}

std::vector<TrpComponent*> TrpDesignerWorkspace::LiveSelection() const
{
    std::vector<TrpComponent*> result;
    if (FSelectedObjects == nullptr)
        return result;
    for (const QPointer<TrpComponent>& object : *FSelectedObjects) {
        if (object != nullptr)
            result.push_back(object.data());
    }
    return result;
}

int TrpDesignerWorkspace::SelectionCount() const
{
    const std::vector<TrpComponent*> selection = LiveSelection();
    // A lone selected page or report is the "nothing selected" state that ClearSelectionToPage
    // sets, so it counts as zero. With two or more entries, every live one counts.
    if (selection.size() == 1 && (selection[0]->IsPage() || selection[0]->IsReport()))
        return 0;
    return static_cast<int>(selection.size());
}

std::vector<TrpComponent*> TrpDesignerWorkspace::CountedSelection() const
{
    std::vector<TrpComponent*> selection = LiveSelection();
    // Resizing to SelectionCount gives an empty list for the lone page or report. Otherwise it
    // keeps the whole live list.
    selection.resize(static_cast<size_t>(SelectionCount()));
    return selection;
}

bool TrpDesignerWorkspace::IsSelected(const TrpComponent* object) const
{
    if (FSelectedObjects == nullptr)
        return false;
    // Compares raw pointers, so destroyed entries only match a null argument.
    return std::any_of(FSelectedObjects->begin(), FSelectedObjects->end(),
                       [&](const QPointer<TrpComponent>& p) { return p.data() == object; });
}

TrpBounds TrpDesignerWorkspace::SelectionBounds() const
{
    const std::vector<TrpComponent*> selection = CountedSelection();
    // A single object reports its own Left and Top, which are relative to its parent. Several
    // objects report their union in absolute coordinates. For example, (10,20) 30×10 and (50,5)
    // 10×40 give left 10, top 5, width 50, height 40.
    if (selection.size() == 1) {
        const TrpComponent* c = selection[0];
        return TrpBounds{c->Left(), c->Top(), c->Width(), c->Height()};
    }
    double left = 1e10;
    double top = 1e10;
    double right = -1e10;
    double bottom = -1e10;
    for (const TrpComponent* c : selection) {
        left = std::min(left, c->AbsLeft());
        top = std::min(top, c->AbsTop());
        right = std::max(right, c->AbsLeft() + c->Width());
        bottom = std::max(bottom, c->AbsTop() + c->Height());
    }
    return TrpBounds{left, top, right - left, bottom - top};
}

TrpComponent* TrpDesignerWorkspace::ScaleHandleObject() const
{
    // Picks the object with the greatest right edge and breaks ties by the greater bottom.
    // PaintHandles draws that object's bottom-right handle in its own colour when several objects
    // are selected.
    TrpComponent* result = nullptr;
    double right = 0;
    double bottom = 0;
    for (TrpComponent* c : CountedSelection()) {
        const double r = c->AbsLeft() + c->Width();
        const double b = c->AbsTop() + c->Height();
        if (r > right || (r == right && b > bottom)) {
            result = c;
            right = r;
            bottom = b;
        }
    }
    return result;
}

void TrpDesignerWorkspace::FlushModified()
{
    // Reports a pending modification once. The flag is cleared whether or not a listener was
    // called.
    if (FModifyFlag && OnModify)
        OnModify(this);
    FModifyFlag = false;
}

void TrpDesignerWorkspace::AfterSelectionChange()
{
    if (FSelectedObjects != nullptr && FObjects != nullptr) {
        // Every selected report component with a nonzero GroupIndex pulls in all report components
        // of the same group. The size is read again on each pass, so appended members are visited
        // too. Their groups are already selected by then, so no duplicates appear.
        for (size_t i = 0; i < FSelectedObjects->size(); ++i) {
            auto* c = dynamic_cast<TrpReportComponent*>((*FSelectedObjects)[i].data());
            if (c == nullptr || c->GroupIndex() == 0)
                continue;
            for (TrpComponent* other : LiveObjects()) {
                if (dynamic_cast<TrpReportComponent*>(other) != nullptr && other->GroupIndex() == c->GroupIndex() &&
                    !IsSelected(other))
                    FSelectedObjects->push_back(other);
            }
        }
    }
    if (OnSelectionChanged)
        OnSelectionChanged(this);
    // repaint() draws at once instead of queueing an update.
    repaint();
}

void TrpDesignerWorkspace::SelectOnly(TrpComponent* object)
{
    // Replaces the selection with one object without notifying anyone or repainting.
    if (FSelectedObjects == nullptr)
        return;
    FSelectedObjects->clear();
    FSelectedObjects->push_back(object);
}

void TrpDesignerWorkspace::ClearSelectionToPage()
{
    // Selecting the page alone is what SelectionCount reads as an empty selection.
    SelectOnly(FPage);
}

TrpObjectList TrpDesignerWorkspace::SelectionCopy() const
{
    // A copy of the QPointer list, which SelectionDiffers later compares with the live one.
    return FSelectedObjects != nullptr ? *FSelectedObjects : TrpObjectList{};
}

bool TrpDesignerWorkspace::SelectionDiffers(const TrpObjectList& copy) const
{
    // The comparison depends on order: the same objects in another order count as different, and
    // destroyed entries compare as null.
    const TrpObjectList now = SelectionCopy();
    if (now.size() != copy.size())
        return true;
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i].data() != copy[i].data())
            return true;
    }
    return false;
}

// --- band layout

void TrpDesignerWorkspace::AdjustBands(bool AttachObjects)
{
    // Does nothing until an object list is attached.
    if (FObjects == nullptr)
        return;
    const std::vector<TrpComponent*> objects = LiveObjects();
    auto* reportPage = dynamic_cast<TrpReportPage*>(FPage);
    const bool titleBeforeHeader = reportPage != nullptr && reportPage->TitleBeforeHeader;

    // 1. Sort keys; a band whose key equals keys already present goes before them.
    struct Entry {
        TrpBand* Band;
        double Key;
        Placement Class;
    };
    std::vector<Entry> list;
    for (TrpComponent* object : objects) {
        auto* band = dynamic_cast<TrpBand*>(object);
        if (band == nullptr || band->Vertical)
            continue;
        // Keys compare as their two-decimal texts do.
        const double key = FloatToFixedText(BandSortKey(band, titleBeforeHeader), 2, u'.').toDouble();
        // Inserting before the first entry whose key is greater or equal puts later equals first.
        // For example, bands A, B, C with keys 10, 30, 10 end up ordered C, A, B.
        const auto at = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.Key >= key; });
        list.insert(at, Entry{band, key, Placement::None});
    }
    // A linear search that gives −1 for a band not in the list, such as a vertical band.
    auto indexOf = [&](const TrpBand* band) -> int {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].Band == band)
                return static_cast<int>(i);
        }
        return -1;
    };

    // 2. Child bands right after their parents.
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        // Every class is reset here, so step 3 decides all of them again.
        list[static_cast<size_t>(i)].Class = Placement::None;
        TrpBand* child = list[static_cast<size_t>(i)].Band->Child();
        const int j = child != nullptr ? indexOf(child) : -1;
        // Skips a band with no child, a child not in the list, a child already right after it, or
        // a band that is its own child.
        if (j < 0 || j == i + 1 || j == i)
            continue;
        const Entry moved = list[static_cast<size_t>(j)];
        list.erase(list.begin() + j);
        // When the child sat before the parent, the parent shifts left by one after the erase. For
        // example, [C, A, B] with A's child C becomes [A, C, B].
        if (j < i)
            --i;
        list.insert(list.begin() + i + 1, moved);
    }

    // 3. Placement classes; a child belongs to its parent's class.
    for (Entry& entry : list) {
        // A child already classed by an earlier parent keeps that class. Since step 2 puts
        // children after their parents, the parent is handled first and a page footer's child is
        // classed Bottom.
        if (entry.Class == Placement::None)
            entry.Class = PlacementOf(entry.Band);
        int guard = 0;
        // The guard caps the walk along the child chain at 10000 steps, so a cyclic chain cannot
        // loop without end.
        for (TrpBand* child = entry.Band->Child(); child != nullptr && guard < 10000; child = child->Child(), ++guard) {
            const int j = indexOf(child);
            if (j >= 0)
                list[static_cast<size_t>(j)].Class = entry.Class;
        }
    }

    // 4. The gap between groups of bands.
    double gap = 0;
    // This gap is added only where the stack crosses a group boundary. It stays zero for dialog
    // and gtNone grids.
    switch (FGridType) {
    case gt1pt:
        gap = 40;
        break;
    case gt1cm:
        gap = rp1cm;
        break;
    case gt1in:
        gap = rp1in * 0.4;
        break;
    case gtChar:
        gap = rp1CharY;
        break;
    case gtDialog:
    case gtNone:
        break;
    }

    // 5. Stacking.
    if (!FFreeBandsPlacement) {
        for (size_t i = 0; i < list.size(); ++i) {
            TrpBand* band = list[i].Band;
            // The first band starts right under its own caption strip.
            double top = FBandHeader;
            if (i > 0) {
                const Entry& previous = list[i - 1];
                // A grid step that is not positive becomes 1, so the division stays defined.
                const double step = FGridY > 0 ? FGridY : 1;
                const double raw = previous.Band->Top() + previous.Band->Height() + FBandHeader + FGapBetweenBands;
                // Example: previous top 20 and height 50, caption 16, FGapBetweenBands 0, grid 8:
                // raw is 86, 86/8 = 10.75 rounds to 11, giving top 88. The group gap is added
                // after rounding, so it can leave the grid.
                top = RoundHalfEven(raw / step) * step;
                const bool afterTop = previous.Class == Placement::Top && list[i].Class != Placement::Top;
                const bool beforeBottom = list[i].Class == Placement::Bottom && previous.Class != Placement::Bottom;
                if (afterTop || beforeBottom)
                    top += gap;
            }
            // Rounding to eight decimals removes float noise left by the multiply.
            band->SetTop(RoundTo8Decimals(top));
        }
    }

    // 6. Objects follow the bands.
    std::vector<TrpBand*> bands;
    for (TrpComponent* object : objects) {
        auto* band = dynamic_cast<TrpBand*>(object);
        if (band != nullptr && !band->Vertical)
            bands.push_back(band);
    }
    for (TrpBand* band : bands) {
        // The list is taken once, because Reparent changes each child's parent while the loop
        // runs.
        const std::vector<TrpComponent*> children = band->Objects();
        for (TrpComponent* child : children)
            Reparent(child, band->Parent(), child->AbsTop());
    }
    if (AttachObjects) {
        for (TrpBand* band : bands) {
            const double top = band->Top();
            const double bottom = band->Top() + band->Height();
            for (TrpComponent* object : objects) {
                if (!object->IsView() || object->IsBand())
                    continue;
                TrpComponent* parent = object->Parent();
                // Only objects on the page or in a horizontal band qualify. Objects in vertical
                // bands or other containers stay where they are.
                if (parent == nullptr || !(parent->IsPage() || (parent->IsBand() && !static_cast<TrpBand*>(parent)->Vertical)))
                    continue;
                // An object already in this band is skipped, so its top is not rewritten.
                if (parent == band)
                    continue;
                const double absTop = object->AbsTop();
                // The band span is half-open with a 0.0001 tolerance. For example, band top 100
                // and height 40 with absTop 120 gives top 20 in the band, while absTop 140 falls
                // outside. An object inside two overlapping bands ends in the later band in list
                // order.
                if (absTop >= top - 0.0001 && absTop < bottom + 0.0001)
                    Reparent(object, band, absTop - top);
            }
        }
    }

    // 7. Dialog controls into the controls that accept them.
    for (size_t i = 0; i < objects.size(); ++i) {
        auto* control = dynamic_cast<TrpDialogControl*>(objects[i]);
        if (control == nullptr)
            continue;
        const double x = control->AbsLeft();
        const double y = control->AbsTop();
        TrpDialogControl* container = nullptr;
        // j runs from i−1 down to 0, so only controls earlier in the object list can contain this
        // one, and the nearest earlier one wins.
        for (size_t j = i; j-- > 0;) {
            auto* other = dynamic_cast<TrpDialogControl*>(objects[j]);
            if (other == nullptr || !other->AcceptsControls())
                continue;
            const double l = other->AbsLeft();
            const double t = other->AbsTop();
            // Only the control's top-left point is tested, against a rectangle that is half-open
            // on its right and bottom edges.
            if (x >= l && x < l + other->Width() && y >= t && y < t + other->Height()) {
                container = other;
                break;
            }
        }
        if (container != nullptr) {
            if (control->Parent() != container) {
                const TrpRestrictions saved = control->Restrictions();
                control->SetRestrictions(0);
                control->SetParent(container);
                control->SetLeft(x - container->AbsLeft());
                control->SetTop(y - container->AbsTop());
                control->SetRestrictions(saved);
            }
        } else if (FPage != nullptr && control->Parent() != FPage) {
            const TrpRestrictions saved = control->Restrictions();
            control->SetRestrictions(0);
            control->SetParent(FPage);
            // On a dialog page the absolute position is used directly. Otherwise it is made
            // relative to the page's absolute position.
            control->SetLeft(x - (FPage->IsDialogPage() ? 0 : FPage->AbsLeft()));
            control->SetTop(y - (FPage->IsDialogPage() ? 0 : FPage->AbsTop()));
            control->SetRestrictions(saved);
            raise();
        }
    }

    // 8. Bands first, then every other object, each in its order.
    std::stable_partition(FObjects->begin(), FObjects->end(),
                          [](const QPointer<TrpComponent>& p) { return p != nullptr && p->IsBand(); });
}

// --- painting

void TrpDesignerWorkspace::paintEvent(QPaintEvent* event)
{
    const QRect clip = event->rect();
    // Painting goes into an image the size of the dirty rectangle. The translation lets PaintTo
    // draw in widget coordinates, and the XOR handle drawing works on that image.
    QImage image(clip.size(), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        painter.translate(-clip.topLeft());
        PaintTo(painter);
    }
    QPainter window(this);
    // The image painter has already ended at the closing brace, so the image is complete before it
    // is drawn.
    window.drawImage(clip.topLeft(), image);
    // Only new faults are reported. The pending flag keeps a second timer from being queued until
    // the first one has run.
    if (FPictureFaults.HasNew() && !FPictureFaultsPending) {
        FPictureFaultsPending = true;
        // After the paint: told from inside it, a message would stand in the middle of it.
        QTimer::singleShot(0, this, [this] {
            FPictureFaultsPending = false;
            const QStringList messages = FPictureFaults.TakeNew();
            if (!messages.isEmpty() && OnPictureFaults)
                OnPictureFaults(this, messages);
        });
    }
}

void TrpDesignerWorkspace::PaintTo(QPainter& painter)
{
    // FCanvas is valid only during this call. The Paint* helpers draw through it and have no
    // canvas outside PaintTo.
    FCanvas = &painter;
    PaintBackground();
    if (!FDisableUpdate) {
        if (auto* page = dynamic_cast<TrpReportPage*>(FPage)) {
            TrpDrawContext context;
            context.PictureFaults = &FPictureFaults;
            // The page is drawn first, shifted up and left by the scaled margins, because the
            // workspace widget starts at the margin. Objects go on top of it and overlays last.
            page->Draw(painter, FScale, FScale, -FMargins.left() * FScale, -FMargins.top() * FScale, context);
        }
        PaintObjects();
        PaintOverlays();
    }
    FCanvas = nullptr;
}

void TrpDesignerWorkspace::PaintBackground()
{
    QPainter& canvas = *FCanvas;
    const int w = width();
    const int h = height();
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(Colour(FColor));
    canvas.drawRect(0, 0, w, h);
    canvas.setBrush(Qt::NoBrush);
    if (!FShowGrid)
        return;
    // Dot grids build one row image with a dot at each scaled step and stamp it at each scaled
    // row. For example, gtChar's 9.6×17 grid at scale 1 puts dots every 9.6 pixels, rounded, on
    // rows 17 apart.
    if (FGridType == gt1pt || FGridType == gtDialog || FGridType == gtChar) {
        const double stepX = FGridX * FScale;
        const double stepY = FGridY * FScale;
        // Steps of 2 pixels or less are skipped, where dots would nearly fill the area.
        if (stepX <= 2 || stepY <= 2)
            return;
        // The row is at least one pixel wide, so a zero-width widget still gives a valid image.
        QImage row(std::max(w, 1), 1, QImage::Format_RGB32);
        row.fill(Colour(FColor));
        const QRgb dot = FGridType == gtDialog ? qRgb(0, 0, 0) : qRgb(0x80, 0x80, 0x80);
        for (int k = 0;; ++k) {
            const int x = RoundPixel(k * stepX);
            if (x >= w)
                break;
            row.setPixel(x, 0, dot);
        }
        for (int k = 0;; ++k) {
            const int y = RoundPixel(k * stepY);
            if (y >= h)
                break;
            canvas.drawImage(0, y, row);
        }
        return;
    }
    if (FGridType != gt1cm && FGridType != gt1in)
        return;
    const TColor base = FGridLCD ? 0xE2E2E2 : 0xE8E8E8;
    // Lines are spaced a tenth of the unit apart, scaled, and each k draws both a vertical and a
    // horizontal line out to the larger side.
    const double step = (FGridType == gt1cm ? rp01cm : rp01in) * FScale;
    if (step <= 0)
        return;
    const int limit = std::max(w, h);
    for (int k = 0; k * step < limit; ++k) {
        // The cm grid keeps only every fifth line. Every tenth line is drawn in the base colour
        // and the others in the base colour with 0x101010 added.
        if (FGridType == gt1cm && k % 5 != 0)
            continue;
        canvas.setPen(QPen(Colour(k % 10 == 0 ? base : base + 0x101010), 1));
        const int at = RoundPixel(k * step);
        canvas.drawLine(at, 0, at, h);
        canvas.drawLine(0, at, w, at);
    }
}

void TrpDesignerWorkspace::PaintObjects()
{
    // The page aligns its children before any object is drawn.
    if (auto* page = dynamic_cast<TrpReportPage*>(FPage))
        page->AlignChildren();
    // Objects are drawn in list order, which puts bands first once AdjustBands has run, so bands
    // lie under the other objects.
    for (TrpComponent* object : LiveObjects()) {
        if (auto* c = dynamic_cast<TrpReportComponent*>(object))
            PaintObject(c);
    }
    // While the mouse is down, no handles are drawn.
    if (!FMouseDown) {
        for (TrpComponent* c : CountedSelection())
            PaintHandles(c);
    }
}

void TrpDesignerWorkspace::PaintObject(TrpReportComponent* c)
{
    QPainter& canvas = *FCanvas;
    const double s = FScale;
    c->SetDesigning(true);
    canvas.save();
    TrpDrawContext context;
    context.PictureFaults = &FPictureFaults;
    // Draw runs between save and restore, so its painter state does not carry over to the captions
    // and marks drawn after it.
    c->Draw(canvas, s, s, FOffsetX, FOffsetY, context);
    canvas.restore();
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);

    auto* band = dynamic_cast<TrpBand*>(c);
    auto* reportPage = dynamic_cast<TrpReportPage*>(FPage);
    QFont captionFont(QStringLiteral("Tahoma"));
    // The caption font is 8 points times the scale. At small scales the rounded size can be 0, and
    // then no caption text is drawn.
    const int fontSize = RoundPixel(8 * s);
    if (fontSize > 0)
        captionFont.setPointSize(fontSize);
    const QString typeText =
        band != nullptr ? GetResourcesInstance().Get(band->BandName()) : QString();

    if (band != nullptr && !band->Vertical) {
        const TrpRestrictions saved = band->Restrictions();
        band->SetRestrictions(0);
        // Painting itself moves horizontal bands to left 0, with restrictions lifted for the
        // change.
        band->SetLeft(0);
        // The bands of a page's columns are a column wide.
        const int number = band->BandNumber();
        if (reportPage != nullptr && reportPage->Columns() > 1 && number >= bnHeader && number <= bnColumnFooter)
            band->SetWidth(reportPage->ColumnWidth * rp01cm);
        band->SetRestrictions(saved);
        // Example: band top 40, caption 16, scale 1: the frame starts at y 24 and the caption
        // strip fills y 25 to 39 above the band.
        const int y0 = RoundPixel((band->Top() - FBandHeader) * s);
        const int right = RoundPixel(band->Width() * s) + 1;
        const int bottom = RoundPixel((band->Top() + band->Height()) * s) + 1;
        canvas.setPen(QPen(Colour(0x808080), 1));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRect(0, y0, right - 1, bottom - y0 - 1));
        auto* dataBand = dynamic_cast<TrpDataBand*>(band);
        if (FShowBandCaptions) {
            const QRect strip(QPoint(1, y0 + 1),
                              QPoint(RoundPixel(band->Width() * s) - 1, RoundPixel(band->Top() * s) - 1));
            canvas.fillRect(strip, dataBand != nullptr ? Colour(0x30A7E0) : Colour(clBtnFace));
            if (fontSize > 0) {
                QFont bold = captionFont;
                bold.setBold(true);
                canvas.setPen(Qt::black);
                canvas.setFont(bold);
                const QFontMetrics boldMetrics(bold, canvas.device());
                // The bold band type comes first, then ": " and the name in the regular font right
                // after it.
                canvas.drawText(QPointF(6, y0 + 2 + boldMetrics.ascent()), typeText);
                const double typeWidth = boldMetrics.horizontalAdvance(typeText);
                canvas.setFont(captionFont);
                const QFontMetrics metrics(captionFont, canvas.device());
                canvas.drawText(QPointF(6 + typeWidth, y0 + 2 + metrics.ascent()), QStringLiteral(": ") + band->Name());
                QString rightText;
                // The right-hand text is a data band's dataset alias, or else its row count when
                // nonzero. A group header shows its condition.
                if (dataBand != nullptr) {
                    auto* report = dynamic_cast<TrpReport*>(band->Report());
                    if (dataBand->DataSet() != nullptr && report != nullptr)
                        rightText = report->GetAlias(dataBand->DataSet());
                    else if (dataBand->RowCount() != 0)
                        rightText = QString::number(dataBand->RowCount());
                } else if (auto* group = dynamic_cast<TrpGroupHeader*>(band)) {
                    rightText = group->Condition;
                }
                if (!rightText.isEmpty()) {
                    const int textWidth = metrics.horizontalAdvance(rightText);
                    canvas.drawText(QPointF(RoundPixel(band->Width() * s - textWidth - 3), y0 + 3 + metrics.ascent()),
                                    rightText);
                    // The icon sits left of the right-hand text and is drawn only above scale 0.7.
                    if (dataBand != nullptr && s > 0.7) {
                        const QImage image = ButtonImage(53);
                        if (!image.isNull())
                            canvas.drawImage(
                                QPoint(RoundPixel(band->Width() * s - textWidth - 24), y0 + RoundPixel(2 * s)), image);
                    }
                }
            }
        }
        if (dataBand != nullptr && dataBand->Columns() > 1) {
            canvas.setPen(QPen(Qt::black, 1, Qt::DotLine));
            canvas.setBrush(Qt::NoBrush);
            for (int i = 0; i < dataBand->Columns(); ++i) {
                // Columns step by width plus gap. For example, width 100 and gap 10 over three
                // columns give lefts 0, 110 and 220.
                const double left = i * (dataBand->ColumnWidth + dataBand->ColumnGap);
                const QPoint a(RoundPixel(left * s), RoundPixel(band->Top() * s));
                const QPoint b(RoundPixel((left + dataBand->ColumnWidth) * s),
                               RoundPixel((band->Top() + band->Height()) * s));
                canvas.drawRect(QRect(a, b - QPoint(1, 1)));
            }
        }
    } else if (band != nullptr) {
        const TrpRestrictions saved = band->Restrictions();
        band->SetRestrictions(0);
        // Vertical bands are moved to top 0. Their caption strip lies left of the band, from Left
        // − FBandHeader to Left.
        band->SetTop(0);
        band->SetRestrictions(saved);
        const int x0 = RoundPixel((band->Left() - FBandHeader) * s);
        const int right = RoundPixel((band->Left() + band->Width()) * s) + 1;
        const int bottom = RoundPixel(band->Height() * s);
        canvas.setPen(QPen(Colour(0x808080), 1));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRect(x0, 0, right - x0 - 1, bottom - 1));
        if (FShowBandCaptions) {
            const QRect strip(QPoint(x0 + 1, 1), QPoint(RoundPixel(band->Left() * s) - 1, bottom - 1));
            canvas.fillRect(strip, dynamic_cast<TrpDataBand*>(band) != nullptr ? Colour(0xEEBB00) : Colour(clBtnFace));
            if (fontSize > 0) {
                QFont bold = captionFont;
                bold.setBold(true);
                const QFontMetrics metrics(captionFont, canvas.device());
                const QFontMetrics boldMetrics(bold, canvas.device());
                const int w1 = metrics.horizontalAdvance(band->Name());
                const int w2 = boldMetrics.horizontalAdvance(typeText + QStringLiteral(": "));
                canvas.setPen(Qt::black);
                // Reading upwards: the type first (lower on the strip), then the name above it.
                canvas.save();
                canvas.translate(x0 + 2, 0);
                // After the −90° rotation, x runs up the strip, so the negative x values below
                // place the text starting near the band's bottom, read upwards.
                canvas.rotate(-90);
                canvas.setFont(bold);
                canvas.drawText(QPointF(-(w1 + w2 + 6), boldMetrics.ascent()), typeText + QStringLiteral(": "));
                canvas.setFont(captionFont);
                canvas.drawText(QPointF(-(w1 + 4), metrics.ascent()), band->Name());
                canvas.restore();
            }
        }
    } else if (!IsLine(c) && !IsDialogObject(c)) {
        auto* view = dynamic_cast<TrpView*>(c);
        // Edge marks are drawn only when the frame type does not have all four low bits set.
        const bool fullFrame = view != nullptr && (view->Frame().Typ & 15u) == 15u;
        if (FShowEdges && dynamic_cast<TrpDataPage*>(FPage) == nullptr && view != nullptr && !fullFrame) {
            const double L = c->AbsLeft();
            const double T = c->AbsTop();
            const double Rt = L + c->Width();
            const double B = T + c->Height();
            canvas.setPen(QPen(Qt::black, 1));
            auto line = [&](double x1, double y1, double x2, double y2) {
                canvas.drawLine(RoundPixel(x1 * s), RoundPixel(y1 * s), RoundPixel(x2 * s), RoundPixel(y2 * s));
            };
            // Each corner gets a short L of 3 to 4 units, scaled.
            line(L, T + 3, L, T);
            line(L, T, L + 4, T);
            line(L, B - 3, L, B);
            line(L, B, L + 4, B);
            line(Rt - 3, T, Rt, T);
            line(Rt, T, Rt, T + 4);
            line(Rt - 3, B, Rt, B);
            line(Rt, B, Rt, B - 4);
        }
    }

    // The event marker: a small red triangle where the object has a script handler.
    bool hasEvent = !c->OnBeforePrint.isEmpty() || !c->OnAfterPrint.isEmpty() || !c->OnAfterData.isEmpty() ||
                    !c->OnPreviewClick.isEmpty();
    if (auto* control = dynamic_cast<TrpDialogControl*>(c)) {
        for (const QString* handler : {&control->OnClick, &control->OnDblClick, &control->OnEnter, &control->OnExit,
                                       &control->OnKeyDown, &control->OnKeyPress, &control->OnKeyUp,
                                       &control->OnMouseDown, &control->OnMouseMove, &control->OnMouseUp})
            hasEvent = hasEvent || !handler->isEmpty();
    }
    if (band != nullptr && !band->OnAfterCalcHeight.isEmpty())
        hasEvent = true;
    if (hasEvent) {
        const bool inStrip = band != nullptr && !band->Vertical;
        const int x0 = RoundPixel(c->AbsLeft() * s) + 2;
        // A horizontal band's marker sits 3 pixels below the top of its caption strip. Other
        // objects' markers sit 1 pixel below their top.
        const int y0 = inStrip ? RoundPixel((c->AbsTop() - FBandHeader) * s) + 3 : RoundPixel(c->AbsTop() * s) + 1;
        canvas.setPen(QPen(Colour(0x0000FF), 1));
        // Four vertical lines, each one pixel right and down from the last and 7, 5, 3 and 1
        // pixels long, form the triangle.
        const int lengths[] = {7, 5, 3, 1};
        for (int k = 0; k < 4; ++k)
            canvas.drawLine(x0 + k, y0 + k, x0 + k, y0 + k + lengths[k] - 1);
    }
    if (c->IsAncestor()) {
        // Ancestor objects get a small image at their top-left, offset 2 by 1 units.
        const QImage image = ButtonImage(99);
        if (!image.isNull())
            canvas.drawImage(QPoint(RoundPixel((c->AbsLeft() + 2) * s), RoundPixel((c->AbsTop() + 1) * s)), image);
    }
}

void TrpDesignerWorkspace::PaintHandles(TrpComponent* c)
{
    QPainter& canvas = *FCanvas;
    const double s = FScale;
    // The handle side is 3 pixels below scale 0.7, 7 above 1.7, and 5 otherwise.
    const int side = s < 0.7 ? 3 : (s > 1.7 ? 7 : 5);
    // White drawn with XOR inverts what lies under it, so handles show on any background.
    canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    auto handle = [&](double x, double y, const QColor& colour) {
        const int cx = RoundPixel(x * s);
        const int cy = RoundPixel(y * s);
        canvas.fillRect(QRect(cx - side / 2, cy - side / 2, side, side), colour);
    };
    const double L = c->AbsLeft();
    const double T = c->AbsTop();
    const double Rt = L + c->Width();
    const double B = T + c->Height();
    const bool line = IsLine(c);
    const QColor white(Qt::white);
    handle(L, T, white);
    // Lines get handles only at start and end. Other objects get all four corners.
    if (!line) {
        handle(Rt, T, white);
        handle(L, B, white);
    }
    // With several objects selected, the object ScaleHandleObject picks has its bottom-right
    // handle drawn in a different colour.
    const bool teal = SelectionCount() > 1 && ScaleHandleObject() == c;
    handle(Rt, B, teal ? Colour(0x808000) : white);
    // Only a single selected non-line object gets the four handles at the middle of its edges.
    if (SelectionCount() == 1 && !line) {
        handle((L + Rt) / 2, T, white);
        handle((L + Rt) / 2, B, white);
        handle(L, (T + B) / 2, white);
        handle(Rt, (T + B) / 2, white);
    }
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TrpDesignerWorkspace::PaintOverlays()
{
    QPainter& canvas = *FCanvas;
    const double s = FScale;
    if (FMode1 == dmSelectionRect && FMouseDown) {
        canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        canvas.setPen(QPen(Colour(0xC0C0C0), 1, Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        // The selection rectangle is drawn as it stands, without the scale factor, unlike the
        // insertion rectangle below. Normalizing keeps a drag up or to the left positive.
        const QRectF r = QRectF(QPointF(FSelectionRect.Left, FSelectionRect.Top),
                                QPointF(FSelectionRect.Right, FSelectionRect.Bottom))
                             .normalized();
        canvas.drawRect(QRect(QPoint(RoundPixel(r.left()), RoundPixel(r.top())),
                              QPoint(RoundPixel(r.right()), RoundPixel(r.bottom()))));
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // The dotted rectangle shows where an object will be inserted, at the current scale.
    if (FMode == dmInsert && FMode1 == dmInsertObject && FInsertion.ComponentClass != nullptr) {
        const QRectF r = QRectF(QPointF(FInsertion.Left, FInsertion.Top),
                                QSizeF(FInsertion.Width, FInsertion.Height))
                             .normalized();
        canvas.setPen(QPen(Qt::black, 1, Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRect(QPoint(RoundPixel(r.left() * s), RoundPixel(r.top() * s)),
                              QPoint(RoundPixel(r.right() * s), RoundPixel(r.bottom() * s))));
    }
    if (FMode == dmInsert && FMode1 == dmInsertLine && FInsertion.ComponentClass != nullptr) {
        canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        canvas.setPen(QPen(Colour(0xC0C0C0), 1));
        double w = FInsertion.Width;
        double h = FInsertion.Height;
        // With Flags 0 the line follows the larger movement. For example, width 30 and height 10
        // give a horizontal line.
        if (FInsertion.Flags == 0) {
            if (std::fabs(w) > std::fabs(h))
                h = 0;
            else
                w = 0;
        }
        const int x = RoundPixel((FInsertion.Left + w) * s);
        const int y = RoundPixel((FInsertion.Top + h) * s);
        // A cross of about 9 pixels marks the line's end point. The line itself is drawn only
        // while the mouse is down.
        canvas.drawLine(x - 4, y, x + 5, y);
        canvas.drawLine(x, y - 4, x, y + 5);
        if (FMouseDown)
            canvas.drawLine(RoundPixel(FInsertion.Left * s), RoundPixel(FInsertion.Top * s), x, y);
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}
