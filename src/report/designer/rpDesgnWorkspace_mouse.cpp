// The workspace's mouse editing: hover state, press (hit test), drag (move, size, scale, band
// sizing, rubber band, insertion), release and double click.

#include "rpDesgnWorkspace.h"

#include "report/core/Cursors.h"
#include "report/core/Rounding.h"
#include "report/model/rpClass_pages.h"

#include <QAbstractScrollArea>
#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// The designer's own cursors, drawn here: the pencil of line insertion, the hand, the zoom
// glass and the format brush.
QCursor OwnCursor(int code)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    int hotX = 0;
    int hotY = 0;
    switch (code) {
    case crPencil:
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{1, 1}, {5, 3}, {18, 16}, {16, 18}, {3, 5}}));
        p.drawLine(QPointF(14, 16), QPointF(16, 14));
        break;
    case crHand:
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(6, 10, 14, 14), 4, 4);
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(6 + i * 3.5, 3 + (i % 3), 3.5, 10), 1.5, 1.5);
        hotX = 13;
        hotY = 13;
        break;
    case crZoom:
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1, 1, 13, 13));
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(QPointF(12, 12), QPointF(19, 19));
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(4.5, 7.5), QPointF(10.5, 7.5));
        p.drawLine(QPointF(7.5, 4.5), QPointF(7.5, 10.5));
        hotX = 7;
        hotY = 7;
        break;
    case crFormat:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 1, 12, 7));
        p.drawLine(QPointF(12, 8), QPointF(12, 12));
        p.setBrush(Qt::black);
        p.drawRect(QRectF(10.5, 12, 3, 9));
        hotX = 12;
        hotY = 21;
        break;
    default:
        break;
    }
    p.end();
    return QCursor(pixmap, hotX, hotY);
}

bool IsContainer(const TrpComponent* c)
{
    return (c->rpComponentStyle() & SetBit(csContainer)) != 0;
}

// The first object of the class that passes the test, in list order; null when none does.
template <class T, class Test>
T* FirstOf(const std::vector<TrpComponent*>& objects, Test test)
{
    for (TrpComponent* object : objects) {
        auto* candidate = dynamic_cast<T*>(object);
        if (candidate != nullptr && test(*candidate))
            return candidate;
    }
    return nullptr;
}

// A handle's zone: a few page units around it, one more towards the bottom right.
bool InHandleZone(double hx, double hy, double x, double y)
{
    return x >= hx - 2 && x <= hx + 3 && y >= hy - 2 && y <= hy + 3;
}

// A line has handles only at its ends: a diagonal one sizes from its start and end points, a
// vertical one (no width) up and down, a horizontal one (no height) left and right.
TrpCursorType LineHandle(const TrpCustomLineView& line, TrpCursorType ct)
{
    if (line.Diagonal)
        return ct == ct1 ? ct9 : (ct == ct2 ? ct10 : ct0);
    if (line.Width() == 0)
        ct = (ct == ct1 || ct == ct3) ? ct7 : ((ct == ct2 || ct == ct4) ? ct8 : ct0);
    if (line.Height() == 0)
        ct = (ct == ct1 || ct == ct4) ? ct6 : ((ct == ct2 || ct == ct3) ? ct5 : ct0);
    return ct;
}

// The handle of a single selected object under the mouse: the corners first, then the middles
// of the edges, so that a corner wins where the zones of a small object overlap.
TrpCursorType HandleAt(TrpComponent& c, double x, double y)
{
    const double L = c.AbsLeft();
    const double T = c.AbsTop();
    const double Rt = L + c.Width();
    const double B = T + c.Height();
    const std::pair<double, double> handles[] = {{L, T},          {Rt, B},          {Rt, T},
                                                 {L, B},          {Rt, (T + B) / 2}, {L, (T + B) / 2},
                                                 {(L + Rt) / 2, T}, {(L + Rt) / 2, B}};
    TrpCursorType ct = ct0;
    for (int i = 0; i < 8; ++i) {
        if (InHandleZone(handles[i].first, handles[i].second, x, y)) {
            ct = static_cast<TrpCursorType>(i + 1);
            break;
        }
    }
    if (auto* line = dynamic_cast<TrpCustomLineView*>(&c))
        ct = LineHandle(*line, ct);
    return ct;
}

// Within two page units of a band's bottom edge (a vertical band's right edge).
bool OnBandEdge(const TrpBand& band, double x, double y)
{
    return band.Vertical ? std::fabs(x - (band.Left() + band.Width())) <= 2
                         : std::fabs(y - (band.Top() + band.Height())) <= 2;
}

// The zone that offers a memo for in-place editing: a memo without width a few units either
// side, any other a few units above and below.
bool InMemoZone(const TrpComponent& memo, double x, double y)
{
    const double tx = memo.Width() == 0 ? 4 : 0;
    const double ty = memo.Width() == 0 ? 0 : 4;
    return x >= memo.AbsLeft() - tx && x <= memo.AbsLeft() + memo.Width() + tx && y >= memo.AbsTop() - ty &&
           y <= memo.AbsTop() + memo.Height() + ty;
}

// An object inherited from an ancestor report stays within its band vertically: a move or size
// that would put its top outside is not taken.
bool LeavesInheritedBand(const TrpComponent& c, double top)
{
    return c.IsAncestor() && c.IsView() && c.Parent() != nullptr && (top < -0.0001 || top > c.Parent()->Height());
}

// Moves the edges the handle stands for by the delta: a corner two edges, an edge middle one.
void SizeFromHandle(TrpComponent& o, TrpCursorType ct, double kx, double ky)
{
    switch (ct) {
    case ct1:
    case ct9:
        o.SetBounds(o.Left() + kx, o.Top() + ky, o.Width() - kx, o.Height() - ky);
        break;
    case ct2:
    case ct10:
        o.SetWidth(o.Width() + kx);
        o.SetHeight(o.Height() + ky);
        break;
    case ct3:
        o.SetTop(o.Top() + ky);
        o.SetWidth(o.Width() + kx);
        o.SetHeight(o.Height() - ky);
        break;
    case ct4:
        o.SetLeft(o.Left() + kx);
        o.SetWidth(o.Width() - kx);
        o.SetHeight(o.Height() + ky);
        break;
    case ct5:
        o.SetWidth(o.Width() + kx);
        break;
    case ct6:
        o.SetLeft(o.Left() + kx);
        o.SetWidth(o.Width() - kx);
        break;
    case ct7:
        o.SetTop(o.Top() + ky);
        o.SetHeight(o.Height() - ky);
        break;
    case ct8:
        o.SetHeight(o.Height() + ky);
        break;
    default:
        break;
    }
}

// The rectangle a release gives the armed insertion (left, top, right, bottom). A straight line
// keeps its length: drawn backwards along its main axis it runs from the end point to its
// start, a backward share of the other axis is measured forward. A free line keeps the drawn
// end as it is. Anything else takes its default size after a click or a tiny drag, and is
// normalised.
TrpRect InsertedRect(const TrpInsertion& insertion)
{
    const double L = insertion.Left;
    const double T = insertion.Top;
    const double W = insertion.Width;
    const double H = insertion.Height;
    TrpRect r{L, T, L + W, T + H};
    const ScriptClassInfo* cls = insertion.ComponentClass;
    if (cls->InheritsFrom(TrpCustomLineView::Class()) && insertion.Flags == 0) {
        if (W < 0)
            r.Right = L - W;
        if (H < 0)
            r.Bottom = T - H;
        if (W < 0 && -W > std::fabs(H)) {
            r.Left = L + W;
            r.Right = L;
        }
        if (H < 0 && -H > std::fabs(W)) {
            r.Top = T + H;
            r.Bottom = T;
        }
    } else if (!cls->InheritsFrom(TrpLineView::Class())) {
        if ((W >= 0 && W < 4) || (H > 0 && H < 4)) {
            r.Right = L + insertion.OriginalWidth;
            r.Bottom = T + insertion.OriginalHeight;
        }
        if (r.Left > r.Right)
            std::swap(r.Left, r.Right);
        if (r.Top > r.Bottom)
            std::swap(r.Top, r.Bottom);
    }
    return r;
}

// Whether an object's rectangle meets the rubber band (page units, edges included); a diagonal
// line must also cross it, that is not have all four of its corners on one side.
bool TouchesRubberBand(TrpComponent& c, double l, double t, double r, double b)
{
    double cl = c.AbsLeft();
    double ct = c.AbsTop();
    double cr = cl + c.Width();
    double cb = ct + c.Height();
    if (cl > cr)
        std::swap(cl, cr);
    if (ct > cb)
        std::swap(ct, cb);
    if (cr < l || cl > r || cb < t || ct > b)
        return false;
    auto* line = dynamic_cast<TrpLineView*>(&c);
    if (line == nullptr || !line->Diagonal || c.Width() == 0 || c.Height() == 0)
        return true;
    const double x0 = c.AbsLeft();
    const double y0 = c.AbsTop();
    auto side = [&](double px, double py) {
        const double cross = c.Width() * (py - y0) - c.Height() * (px - x0);
        return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
    };
    const int s1 = side(l, t);
    const int s2 = side(r, t);
    const int s3 = side(l, b);
    const int s4 = side(r, b);
    return !(s1 == s2 && s2 == s3 && s3 == s4 && s1 != 0);
}

} // namespace

void TrpDesignerWorkspace::SetCursorCode(int code)
{
    FCursorCode = code;
    if (code == crPencil || code == crHand || code == crZoom || code == crFormat)
        setCursor(OwnCursor(code));
    else
        setCursor(QCursor(static_cast<Qt::CursorShape>(QtCursorShapeOf(code))));
}

void TrpDesignerWorkspace::ApplyCursorForType()
{
    static const int kCursors[] = {crDefault,  crSizeNWSE, crSizeNWSE, crSizeNESW, crSizeNESW, crSizeWE,
                                   crSizeWE,   crSizeNS,   crSizeNS,   crCross,    crCross};
    SetCursorCode(kCursors[FCT]);
}

QWidget* TrpDesignerWorkspace::ScrollingParent() const
{
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea*>(w) != nullptr)
            return w;
    }
    return nullptr;
}

// --- Qt event handlers

void TrpDesignerWorkspace::mousePressEvent(QMouseEvent* event)
{
    // Alt held while the mouse rested: the hover state follows Alt first, as a key press of Alt
    // has it do, so that a plain Alt+click opens the in-place editor.
    if ((event->modifiers() & Qt::AltModifier) && !FMouseDown && FMode1 != dmInplaceEdit)
        MouseMove(event->modifiers(), event->position().x(), event->position().y());
    MouseDown(event->button(), event->modifiers(), event->position().x(), event->position().y());
}

void TrpDesignerWorkspace::mouseMoveEvent(QMouseEvent* event)
{
    MouseMove(event->modifiers(), event->position().x(), event->position().y());
}

void TrpDesignerWorkspace::mouseReleaseEvent(QMouseEvent* event)
{
    MouseUp(event->button(), event->modifiers(), event->position().x(), event->position().y());
}

void TrpDesignerWorkspace::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The double click stands for the second press, which DblClick has the press swallow.
    DblClick();
    MouseDown(event->button(), event->modifiers(), event->position().x(), event->position().y());
}

void TrpDesignerWorkspace::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    ClearInsertionMarks();
}

// --- insertion

void TrpDesignerWorkspace::ParkInsertion()
{
    if (FMode1 == dmInsertLine) {
        const double d = FGridType == gtChar ? 2 : 1;
        FInsertion.Left = -FGridX / d;
        FInsertion.Top = -FGridY / d;
    } else {
        FInsertion.Left = -1000 * FGridX;
        FInsertion.Top = -1000 * FGridY;
    }
}

void TrpDesignerWorkspace::SetInsertion(const ScriptClassInfo* AClass, double AWidth, double AHeight, uint16_t AFlag)
{
    FInsertion.ComponentClass = AClass;
    FInsertion.Width = FInsertion.OriginalWidth = AWidth;
    FInsertion.Height = FInsertion.OriginalHeight = AHeight;
    FInsertion.Flags = AFlag;
    if (AClass == nullptr) {
        FMode = dmSelect;
        FMode1 = dmNone;
        SetCursorCode(crDefault);
        update();
        return;
    }
    FMode = dmInsert;
    if (AClass->InheritsFrom(TrpCustomLineView::Class())) {
        SetCursorCode(crPencil);
        FMode1 = dmInsertLine;
    } else {
        SetCursorCode(crCross);
        FMode1 = dmInsertObject;
    }
    ParkInsertion();
    update();
}

void TrpDesignerWorkspace::ClearInsertionMarks()
{
    if (!FMouseDown && (FMode1 == dmInsertObject || FMode1 == dmInsertLine)) {
        ParkInsertion();
        update();
    }
    if (FMode == dmDrag)
        SetInsertion(nullptr, 0, 0, 0);
}

// --- movement adjustment and hit test

void TrpDesignerWorkspace::SnapToGuides(double&, double&, bool&)
{
}

void TrpDesignerWorkspace::DragGuide(double, double)
{
}

double TrpDesignerWorkspace::GridSteps(double value, double step)
{
    return std::trunc(value / step) * step;
}

bool TrpDesignerWorkspace::CutToGrid(double& kx, double& ky) const
{
    if (std::fabs(kx) < FGridX && std::fabs(ky) < FGridY)
        return false;
    kx = GridSteps(kx, FGridX);
    ky = GridSteps(ky, FGridY);
    return true;
}

void TrpDesignerWorkspace::AdjustDelta(Qt::KeyboardModifiers shift, double& kx, double& ky, bool& skip)
{
    skip = false;
    bool align = FGridAlign;
    if (shift & Qt::AltModifier)
        align = !align;
    if (align)
        skip = !CutToGrid(kx, ky);
    if (!skip && kx == 0 && ky == 0)
        skip = true;
    SnapToGuides(kx, ky, skip);
}

bool TrpDesignerWorkspace::HitTest(TrpComponent* c, double X, double Y) const
{
    const double x = X / FScale;
    const double y = Y / FScale;
    double left = c->AbsLeft();
    double top = c->AbsTop();
    double right = left + c->Width();
    double bottom = top + c->Height();
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (c->Width() == 0) {
        left -= 4;
        right += 4;
    } else if (c->Height() == 0) {
        top -= 4;
        bottom += 4;
    }
    if (auto* band = dynamic_cast<TrpBand*>(c)) {
        if (band->Vertical)
            left -= FBandHeader;
        else
            top -= FBandHeader;
    }
    auto* line = dynamic_cast<TrpLineView*>(c);
    if (line != nullptr && line->Diagonal && c->Width() != 0 && c->Height() != 0) {
        if (x < left - 5 || x > right + 5 || y < top - 5 || y > bottom + 5)
            return false;
        const double k = c->Height() / c->Width();
        const double distance = std::fabs(std::cos(std::atan(k)) * (k * (x - c->AbsLeft()) - (y - c->AbsTop())));
        return distance < 5;
    }
    return x >= left && x <= right && y >= top && y <= bottom;
}

// --- press

// A press starts the gesture the hover state offered (sizing, scaling, a band edge, in-place
// editing, drawing an insertion); otherwise it picks what lies under the mouse and starts
// moving it, or a rubber band on empty paper.
void TrpDesignerWorkspace::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, double X, double Y)
{
    if (FDisableUpdate || FMouseDown || FObjects == nullptr || FSelectedObjects == nullptr)
        return;
    if (FDblClicked) {
        FDblClicked = false;
        return;
    }
    if (FInplaceMemo->isVisible())
        FInplaceMemo->EditDone();
    const TrpObjectList copy = SelectionCopy();
    setFocus(Qt::MouseFocusReason);
    FMouseDown = true;
    FLastMousePointX = X / FScale;
    FLastMousePointY = Y / FScale;

    // Ctrl starts a rubber band even over objects, so that the objects of a band can be lassoed.
    if (FMode1 == dmNone && (shift & Qt::ControlModifier)) {
        ClearSelectionToPage();
        FMode1 = dmSelectionRect;
        FSelectionRect = TrpRect{X, Y, X, Y};
    }
    // The topmost object under the mouse (the last drawn); a container takes the press itself or
    // hands it to one of its objects.
    if (FMode1 == dmNone) {
        TrpComponent* picked = nullptr;
        const std::vector<TrpComponent*> objects = LiveObjects();
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            TrpComponent* c = *it;
            if (dynamic_cast<TrpReportComponent*>(c) == nullptr || !HitTest(c, X, Y))
                continue;
            if (!IsContainer(c)) {
                picked = c;
            } else if (c->ContainerMouseDown(c, RoundPixel(X), RoundPixel(Y))) {
                picked = c;
                FMode1 = dmContainer;
            } else {
                const std::vector<TrpComponent*> inner = c->ContainerObjects();
                for (auto jt = inner.rbegin(); jt != inner.rend() && picked == nullptr; ++jt) {
                    if ((*jt)->Visible() && HitTest(*jt, X, Y))
                        picked = *jt;
                }
                if (picked == nullptr)
                    picked = c;
            }
            break;
        }
        if (picked == nullptr) {
            ClearSelectionToPage();
            FMode1 = dmSelectionRect;
            FSelectionRect = TrpRect{X, Y, X, Y};
        } else {
            if (!(shift & Qt::ShiftModifier)) {
                if (!IsSelected(picked))
                    SelectOnly(picked);
            } else if (IsSelected(picked)) {
                FSelectedObjects->erase(std::remove_if(FSelectedObjects->begin(), FSelectedObjects->end(),
                                                       [&](const QPointer<TrpComponent>& p) { return p.data() == picked; }),
                                        FSelectedObjects->end());
            } else {
                FSelectedObjects->push_back(picked);
            }
            // The page never stays selected with objects.
            FSelectedObjects->erase(std::remove_if(FSelectedObjects->begin(), FSelectedObjects->end(),
                                                   [&](const QPointer<TrpComponent>& p) {
                                                       return p == nullptr || p.data() == FPage;
                                                   }),
                                    FSelectedObjects->end());
            if (!FSelectedObjects->empty()) {
                if (FMode1 != dmContainer)
                    FMode1 = dmMove;
            } else {
                ClearSelectionToPage();
                FMode1 = dmNone;
            }
        }
    }
    // Alt drags a band alone: its objects stay on the page and join the band they lie on after.
    const std::vector<TrpComponent*> selected = CountedSelection();
    if (FMode1 == dmMove && selected.size() == 1 && selected[0]->IsBand() && (shift & Qt::AltModifier))
        AdjustBands(false);
    // Scaling computes every step from the group's bounds and each object's place at the press.
    if (FMode1 == dmScale) {
        const TrpBounds b = SelectionBounds();
        FScaleRect = TrpRect{b.Left, b.Top, b.Left + b.Width, b.Top + b.Height};
        FScaleRect1 = FScaleRect;
        for (TrpComponent* c : selected)
            c->SetOriginalRect(TrpRect{c->AbsLeft(), c->AbsTop(), c->Width(), c->Height()});
    }
    // A line starts at the parked point, which followed the mouse.
    if (FMode1 == dmInsertLine) {
        FInsertion.Width = 0;
        FInsertion.Height = 0;
    }
    if (SelectionDiffers(copy))
        AfterSelectionChange();
    else
        update();
    // The right button only selects, for the context menu to act on.
    if (button == Qt::RightButton && OnPopupMenu) {
        FMode1 = dmNone;
        FMouseDown = false;
        update();
        OnPopupMenu(this, mapToGlobal(QPoint(RoundPixel(X), RoundPixel(Y))));
        return;
    }
    // An aligned view would spring back to its place while dragged: it loses its alignment until
    // the release.
    if (FMode1 == dmMove) {
        FSavedAlign.clear();
        for (TrpComponent* c : CountedSelection()) {
            if (auto* view = dynamic_cast<TrpView*>(c)) {
                FSavedAlign.push_back(view->Align);
                view->Align = baNone;
            }
        }
    }
}

// --- move

// A move with the button up shows what a press there would do (the hover state); with the
// button down it carries the gesture the press started one step further. A step that waits
// for a whole grid step ends the move at once: no scrolling, no position report.
void TrpDesignerWorkspace::MouseMove(Qt::KeyboardModifiers shift, double X, double Y)
{
    if (FDisableUpdate || FObjects == nullptr || FSelectedObjects == nullptr)
        return;
    std::optional<TrpPositionReport> reported;
    if (!FMouseDown) {
        if (!HoverStep(shift, X, Y, reported))
            return;
    } else {
        if (!DragStep(shift, X, Y, reported))
            return;
        if (FCursorCode != crHand)
            ScrollIntoView(X, Y);
    }
    // The status bar follows a gesture, and the mouse itself while nothing is selected.
    if (FMouseDown || SelectionCount() == 0) {
        if (!reported)
            reported = TrpPositionReport{SelectionCount() > 0 ? SelectionBounds()
                                                              : TrpBounds{X / FScale, Y / FScale, 0, 0}};
        NotifyPosition(*reported);
    }
}

bool TrpDesignerWorkspace::AdjustedDelta(Qt::KeyboardModifiers shift, double& kx, double& ky)
{
    bool skip = false;
    AdjustDelta(shift, kx, ky, skip);
    return !skip;
}

void TrpDesignerWorkspace::Advance(double kx, double ky)
{
    FLastMousePointX += kx;
    FLastMousePointY += ky;
}

TrpBounds TrpDesignerWorkspace::InsertionBounds() const
{
    return TrpBounds{FInsertion.Left, FInsertion.Top, FInsertion.Width, FInsertion.Height};
}

// --- hover: each later test may override what an earlier one chose

bool TrpDesignerWorkspace::HoverStep(Qt::KeyboardModifiers shift, double X, double Y,
                                     std::optional<TrpPositionReport>& reported)
{
    const double x = X / FScale;
    const double y = Y / FScale;
    if (FMode == dmSelect) {
        HoverHandles(x, y);
        HoverBandEdges(x, y);
    }
    if (shift & Qt::AltModifier)
        HoverInplaceMemo(x, y);
    if (FMode1 == dmInsertLine || FMode1 == dmInsertObject) {
        if (!FollowInsertion(shift, x, y))
            return false;
        reported = TrpPositionReport{InsertionBounds()};
    }
    if (FMode == dmSelect && FMode1 != dmSize && FMode1 != dmScale)
        HoverContainers(X, Y);
    return true;
}

// One selected object: the handle under the mouse arms sizing from it. Several: the teal
// handle of the scale handle object arms scaling the whole group.
void TrpDesignerWorkspace::HoverHandles(double x, double y)
{
    const std::vector<TrpComponent*> selected = CountedSelection();
    if (selected.size() == 1) {
        FCT = HandleAt(*selected[0], x, y);
        FMode1 = FCT == ct0 ? dmNone : dmSize;
        ApplyCursorForType();
    } else if (selected.empty()) {
        SetCursorCode(crDefault);
    } else {
        TrpComponent* handle = ScaleHandleObject();
        const bool onHandle = handle != nullptr && InHandleZone(handle->AbsLeft() + handle->Width(),
                                                                handle->AbsTop() + handle->Height(), x, y);
        FMode1 = onHandle ? dmScale : dmNone;
        SetCursorCode(onHandle ? crSizeNWSE : crDefault);
    }
}

// Off the selection's handles, a band's bottom edge (a vertical band's right edge) arms sizing
// that band.
void TrpDesignerWorkspace::HoverBandEdges(double x, double y)
{
    if (FMode1 == dmSize || FMode1 == dmScale)
        return;
    SetCursorCode(crDefault);
    FMode1 = dmNone;
    TrpBand* band = FirstOf<TrpBand>(LiveObjects(), [&](const TrpBand& b) { return OnBandEdge(b, x, y); });
    if (band == nullptr)
        return;
    FMode1 = dmSizeBand;
    SetCursorCode(band->Vertical ? crHSplit : crVSplit);
    FSizedBand = band;
}

// Alt offers the memo under the mouse for typing its text in place: the release opens the
// editor on it. Alt wins over handles and band edges.
void TrpDesignerWorkspace::HoverInplaceMemo(double x, double y)
{
    SetCursorCode(crDefault);
    FMode1 = dmNone;
    TrpCustomMemoView* memo =
        FirstOf<TrpCustomMemoView>(LiveObjects(), [&](const TrpCustomMemoView& m) { return InMemoZone(m, x, y); });
    if (memo == nullptr)
        return;
    FInplaceObject = memo;
    SetCursorCode(crIBeam);
    FMode1 = dmInplaceEdit;
}

// An armed insertion follows the mouse by whole grid steps before the press: the cross at a
// line's start point, the rectangle of any other object.
bool TrpDesignerWorkspace::FollowInsertion(Qt::KeyboardModifiers shift, double x, double y)
{
    double kx = x - FInsertion.Left;
    double ky = y - FInsertion.Top;
    if (!AdjustedDelta(shift, kx, ky))
        return false;
    FInsertion.Left += kx;
    FInsertion.Top += ky;
    update();
    return true;
}

// Containers draw hover marks of their own (the cells of a cross-tab, say).
void TrpDesignerWorkspace::HoverContainers(double X, double Y)
{
    const double x = X / FScale;
    const double y = Y / FScale;
    for (TrpComponent* object : LiveObjects()) {
        if (!IsContainer(object))
            continue;
        if (x >= object->AbsLeft() && x <= object->AbsLeft() + object->Width() && y >= object->AbsTop() - 4 &&
            y <= object->AbsTop() + object->Height() + 4)
            object->ContainerMouseMove(object, RoundPixel(X), RoundPixel(Y));
    }
}

// --- drag: the gesture the press chose

bool TrpDesignerWorkspace::DragStep(Qt::KeyboardModifiers shift, double X, double Y,
                                    std::optional<TrpPositionReport>& reported)
{
    const double x = X / FScale;
    const double y = Y / FScale;
    const double kx = x - FLastMousePointX;
    const double ky = y - FLastMousePointY;
    switch (FMode1) {
    case dmSizeBand:
        return DragBandEdge(shift, kx, ky, reported);
    case dmMove:
        return DragMove(shift, kx, ky, reported);
    case dmSize:
        return DragSize(shift, kx, ky, reported);
    case dmScale:
        return DragScale(shift, kx, ky, reported);
    case dmSelectionRect:
        // The rubber band is drawn from state in paintEvent.
        FSelectionRect.Right = X;
        FSelectionRect.Bottom = Y;
        update();
        return true;
    case dmInsertLine:
        return DragInsertLine(shift, x, y, reported);
    case dmInsertObject:
        return DragInsertObject(shift, x, y, reported);
    case dmContainer:
        return DragContainer(shift, X, Y, kx, ky);
    case dmMoveGuide:
        // A guide's step waits for the grid on its own; the move goes on either way.
        DragGuide(X, Y);
        return true;
    default:
        return true;
    }
}

// A band's edge sizes the band; the band grows to hold its objects and the bands below move
// down with it.
bool TrpDesignerWorkspace::DragBandEdge(Qt::KeyboardModifiers shift, double kx, double ky,
                                        std::optional<TrpPositionReport>& reported)
{
    TrpBand* band = FSizedBand.data();
    if (band == nullptr)
        return true;
    if (!AdjustedDelta(shift, kx, ky))
        return false;
    FModifyFlag = true;
    if (band->Vertical)
        band->SetWidth(band->Width() + kx);
    else
        band->SetHeight(band->Height() + ky);
    FitBandToObjects(band);
    AdjustBands(true);
    Advance(kx, ky);
    reported = TrpPositionReport{{band->Left(), band->Top(), band->Width(), band->Height()}};
    update();
    return true;
}

// The whole selection moves; Shift (which toggled the selection on the press) holds it still.
// A vertical band moves only sideways and takes the views lying within it along; an object
// whose parent is selected moves with the parent, not again by itself.
bool TrpDesignerWorkspace::DragMove(Qt::KeyboardModifiers shift, double kx, double ky,
                                    std::optional<TrpPositionReport>& reported)
{
    if (shift & Qt::ShiftModifier)
        return true;
    if (!AdjustedDelta(shift, kx, ky))
        return false;
    std::vector<TrpComponent*> selected = CountedSelection();
    // Only the drag's first step gathers the views: later they are in the selection already.
    if (!FModifyFlag && selected.size() == 1 && SelectViewsOfVerticalBand(selected[0]))
        selected = CountedSelection();
    if (!selected.empty()) {
        auto* first = dynamic_cast<TrpBand*>(selected[0]);
        if (first != nullptr && first->Vertical)
            ky = 0;
    }
    FModifyFlag = true;
    for (TrpComponent* c : selected) {
        c->SetLeft(c->Left() + kx);
        if (c->Parent() != nullptr && IsSelected(c->Parent()))
            continue;
        const double newTop = c->Top() + ky;
        if (!LeavesInheritedBand(*c, newTop))
            c->SetTop(newTop);
    }
    Advance(kx, ky);
    reported = TrpPositionReport{SelectionBounds()};
    update();
    return true;
}

bool TrpDesignerWorkspace::SelectViewsOfVerticalBand(TrpComponent* object)
{
    auto* band = dynamic_cast<TrpBand*>(object);
    if (band == nullptr || !band->Vertical)
        return false;
    for (TrpComponent* view : LiveObjects()) {
        if (view->IsView() && view->Left() >= band->Left() - 0.0001 &&
            view->Left() + view->Width() <= band->Left() + band->Width() + 0.0001 && !IsSelected(view))
            FSelectedObjects->push_back(view);
    }
    return true;
}

// One object sized from the handle under the mouse. Dragged past the opposite edge it turns
// over and the handle with it (a diagonal line keeps its direction instead). A band sized from
// its top keeps its objects where they stand on the page.
bool TrpDesignerWorkspace::DragSize(Qt::KeyboardModifiers shift, double kx, double ky,
                                    std::optional<TrpPositionReport>& reported)
{
    const std::vector<TrpComponent*> selected = CountedSelection();
    if (selected.size() != 1)
        return true;
    TrpComponent* o = selected[0];
    if (!AdjustedDelta(shift, kx, ky))
        return false;
    FModifyFlag = true;
    const TrpBounds saved{o->Left(), o->Top(), o->Width(), o->Height()};
    SizeFromHandle(*o, FCT, kx, ky);
    auto* line = dynamic_cast<TrpLineView*>(o);
    if (line == nullptr || !line->Diagonal)
        TurnOver(*o);
    if (o->Left() < 0)
        o->SetLeft(0);
    if (LeavesInheritedBand(*o, o->Top()))
        o->SetBounds(saved.Left, saved.Top, saved.Width, saved.Height);
    if (auto* band = dynamic_cast<TrpBand*>(o)) {
        if (FCT == ct1 || FCT == ct3 || FCT == ct7) {
            for (TrpComponent* child : band->Objects())
                child->SetTop(child->Top() - ky);
        }
        FitBandToObjects(band);
        AdjustBands(true);
    }
    Advance(kx, ky);
    reported = TrpPositionReport{{o->Left(), o->Top(), o->Width(), o->Height()}};
    update();
    return true;
}

// A negative width or height becomes positive with the left or top edge moved back by it; the
// handle becomes the one on the other side, and the cursor follows.
void TrpDesignerWorkspace::TurnOver(TrpComponent& o)
{
    const bool negativeWidth = o.Width() < 0;
    const bool negativeHeight = o.Height() < 0;
    if (!negativeWidth && !negativeHeight)
        return;
    static const TrpCursorType kWidth[] = {ct0, ct3, ct4, ct1, ct2, ct6, ct5, ct0, ct0, ct0, ct0};
    static const TrpCursorType kHeight[] = {ct0, ct4, ct3, ct2, ct1, ct0, ct0, ct8, ct7, ct0, ct0};
    static const TrpCursorType kBoth[] = {ct0, ct2, ct1, ct4, ct3, ct0, ct0, ct0, ct0, ct0, ct0};
    FCT = negativeWidth && negativeHeight ? kBoth[FCT] : (negativeWidth ? kWidth[FCT] : kHeight[FCT]);
    if (negativeWidth) {
        o.SetLeft(o.Left() + o.Width());
        o.SetWidth(-o.Width());
    }
    if (negativeHeight) {
        o.SetTop(o.Top() + o.Height());
        o.SetHeight(-o.Height());
    }
    ApplyCursorForType();
}

// Scaling stretches the group's bounds from their top-left corner; every object is placed and
// sized afresh from where the press found it, so rounding never accumulates.
bool TrpDesignerWorkspace::DragScale(Qt::KeyboardModifiers shift, double kx, double ky,
                                     std::optional<TrpPositionReport>& reported)
{
    if (!AdjustedDelta(shift, kx, ky))
        return false;
    FModifyFlag = true;
    // A step that would turn the group over is not taken.
    if (FScaleRect.Right + kx >= FScaleRect.Left && FScaleRect.Bottom + ky >= FScaleRect.Top) {
        FScaleRect.Right += kx;
        FScaleRect.Bottom += ky;
    }
    const double w1 = FScaleRect1.Right - FScaleRect1.Left;
    const double h1 = FScaleRect1.Bottom - FScaleRect1.Top;
    const double fx = w1 != 0 ? (FScaleRect.Right - FScaleRect.Left) / w1 : 1;
    const double fy = h1 != 0 ? (FScaleRect.Bottom - FScaleRect.Top) / h1 : 1;
    for (TrpComponent* c : CountedSelection()) {
        const TrpRect& saved = c->OriginalRect();
        double top = (saved.Top - FScaleRect1.Top) * fy + FScaleRect1.Top;
        if (c->Parent() != nullptr && c->Parent()->IsBand())
            top -= c->Parent()->Top();
        c->SetBounds((saved.Left - FScaleRect1.Left) * fx + FScaleRect1.Left, top, saved.Right * fx,
                     saved.Bottom * fy);
    }
    Advance(kx, ky);
    reported = TrpPositionReport{
        {FScaleRect.Left, FScaleRect.Top, FScaleRect.Right - FScaleRect.Left, FScaleRect.Bottom - FScaleRect.Top},
        true, fx, fy};
    update();
    return true;
}

// Drawing a line: its end point follows the mouse by grid steps (the insertion keeps the
// reference, not the last mouse point).
bool TrpDesignerWorkspace::DragInsertLine(Qt::KeyboardModifiers shift, double x, double y,
                                          std::optional<TrpPositionReport>& reported)
{
    double kx = x - (FInsertion.Left + FInsertion.Width);
    double ky = y - (FInsertion.Top + FInsertion.Height);
    if (!AdjustedDelta(shift, kx, ky))
        return false;
    FInsertion.Width += kx;
    FInsertion.Height += ky;
    reported = TrpPositionReport{InsertionBounds()};
    update();
    return true;
}

// Drawing an object: the rectangle from the press to the mouse, by grid steps.
bool TrpDesignerWorkspace::DragInsertObject(Qt::KeyboardModifiers shift, double x, double y,
                                            std::optional<TrpPositionReport>& reported)
{
    double kx = x - FInsertion.Left;
    double ky = y - FInsertion.Top;
    if (!AdjustedDelta(shift, kx, ky))
        return false;
    FInsertion.Width = kx;
    FInsertion.Height = ky;
    reported = TrpPositionReport{InsertionBounds()};
    update();
    return true;
}

// A container that took the press (its own handles or cells) follows the mouse itself.
bool TrpDesignerWorkspace::DragContainer(Qt::KeyboardModifiers shift, double X, double Y, double kx, double ky)
{
    if (!AdjustedDelta(shift, kx, ky))
        return false;
    FModifyFlag = true;
    const std::vector<TrpComponent*> selected = CountedSelection();
    if (!selected.empty())
        selected[0]->ContainerMouseMove(selected[0], RoundPixel(X), RoundPixel(Y));
    Advance(kx, ky);
    update();
    return true;
}

void TrpDesignerWorkspace::ScrollIntoView(double X, double Y)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(ScrollingParent());
    if (area == nullptr)
        return;
    const double px = X + RoundPixel(FMargins.left() * FScale);
    const double py = Y + RoundPixel(FMargins.top() * FScale);
    auto bring = [](QScrollBar* bar, double point, int client) {
        const int p = bar->value();
        if (point > client + p)
            bar->setValue(p + RoundPixel(point - client - p));
        else if (point < p)
            bar->setValue(RoundPixel(point));
    };
    bring(area->horizontalScrollBar(), px, area->viewport()->width());
    bring(area->verticalScrollBar(), py, area->viewport()->height());
}

void TrpDesignerWorkspace::FitBandToObjects(TrpBand* band)
{
    double bottom = 0;
    double top = 0;
    for (TrpComponent* c : band->Objects()) {
        if (c->IsView() && (c->GetAlign() == baBottom || c->GetAlign() == baClient))
            continue;
        bottom = std::max(bottom, c->Top() + c->Height());
        top = std::min(top, c->Top());
    }
    if (bottom - top > band->Height())
        band->SetHeight(bottom - top);
    if (top < 0) {
        for (TrpComponent* c : band->Objects())
            c->SetTop(c->Top() - top);
    }
}

// --- release

// The left release finishes the gesture the press started and reports it as one modification.
void TrpDesignerWorkspace::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, double X, double Y)
{
    Q_UNUSED(shift);
    if (FDisableUpdate || FObjects == nullptr || FSelectedObjects == nullptr)
        return;
    if (button != Qt::LeftButton) {
        // A press of another button started no gesture that a left release would end.
        if (FMouseDown) {
            FMouseDown = false;
            if (FMode != dmInsert)
                FMode1 = dmNone;
            update();
        }
        return;
    }
    const TrpObjectList copy = SelectionCopy();
    FMouseDown = false;
    if (FMode == dmInsert && FInsertion.ComponentClass != nullptr)
        FinishInsertion();
    if (FMode1 == dmSelectionRect)
        SelectInRubberBand();
    if (FMode1 == dmInplaceEdit && FInplaceObject != nullptr) {
        SelectOnly(FInplaceObject.data());
        AfterSelectionChange();
        FInplaceMemo->Edit(FInplaceObject.data());
        FMode1 = dmNone;
    }
    if (FMode1 == dmMove || FMode1 == dmSize)
        FinishMoveOrSize();
    if (FMode1 == dmSizeBand && FSizedBand != nullptr)
        FSizedBand->SetHeight(RoundTo8Decimals(FSizedBand->Height()));
    if (FMode1 == dmContainer) {
        const std::vector<TrpComponent*> selected = CountedSelection();
        if (!selected.empty())
            selected[0]->ContainerMouseUp(selected[0], RoundPixel(X), RoundPixel(Y));
    }
    AdjustBands(true);
    if (SelectionDiffers(copy))
        AfterSelectionChange();
    else
        update();
    FlushModified();
    FCT = ct0;
    // The designer keeps a line class armed, so that several lines are drawn in a row.
    if (!(FMode == dmInsert && FInsertion.ComponentClass != nullptr))
        FMode1 = dmNone;
    NotifyPosition(SelectionCount() > 0 ? SelectionBounds() : TrpBounds{X / FScale, Y / FScale, 0, 0});
}

// The drawn rectangle, cut to 8 decimals as stored, goes to the designer, which makes the
// object.
void TrpDesignerWorkspace::FinishInsertion()
{
    const TrpRect r = InsertedRect(FInsertion);
    FInsertion.Left = RoundTo8Decimals(r.Left);
    FInsertion.Top = RoundTo8Decimals(r.Top);
    FInsertion.Width = RoundTo8Decimals(r.Right - r.Left);
    FInsertion.Height = RoundTo8Decimals(r.Bottom - r.Top);
    if (OnInsert)
        OnInsert(this);
}

// The rubber band selects every object it touches but bands; a container is not selected
// itself but lends its visible objects.
void TrpDesignerWorkspace::SelectInRubberBand()
{
    const double S = FScale;
    const double l = std::min(FSelectionRect.Left, FSelectionRect.Right) / S;
    const double r = std::max(FSelectionRect.Left, FSelectionRect.Right) / S;
    const double t = std::min(FSelectionRect.Top, FSelectionRect.Bottom) / S;
    const double b = std::max(FSelectionRect.Top, FSelectionRect.Bottom) / S;
    FSelectionRect = TrpRect{l * S, t * S, r * S, b * S};
    FSelectedObjects->clear();
    for (TrpComponent* c : LiveObjects()) {
        if (dynamic_cast<TrpReportComponent*>(c) == nullptr || c->IsBand())
            continue;
        if (IsContainer(c)) {
            for (TrpComponent* inner : c->ContainerObjects()) {
                if (inner->Visible() && TouchesRubberBand(*inner, l, t, r, b) && !IsSelected(inner))
                    FSelectedObjects->push_back(inner);
            }
        } else if (TouchesRubberBand(*c, l, t, r, b) && !IsSelected(c)) {
            FSelectedObjects->push_back(c);
        }
    }
    if (FSelectedObjects->empty())
        ClearSelectionToPage();
}

// Moved and sized objects keep 8 decimals, as the report file does; moved views get back the
// alignment the press took from them (in the order it took them).
void TrpDesignerWorkspace::FinishMoveOrSize()
{
    size_t aligned = 0;
    for (TrpComponent* c : CountedSelection()) {
        if (FMode1 == dmMove) {
            if (auto* view = dynamic_cast<TrpView*>(c)) {
                if (aligned < FSavedAlign.size())
                    view->Align = FSavedAlign[aligned++];
            }
        }
        c->SetBounds(RoundTo8Decimals(c->Left()), RoundTo8Decimals(c->Top()), RoundTo8Decimals(c->Width()),
                     RoundTo8Decimals(c->Height()));
    }
    FSavedAlign.clear();
}

void TrpDesignerWorkspace::DblClick()
{
    if (FDisableUpdate)
        return;
    EditObject();
    FDblClicked = true;
}
