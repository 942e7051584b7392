// The workspace's keyboard handling, its object commands (delete, edit, group, ungroup) and
// the in-place text editor.

#include "rpDesgnWorkspace.h"

#include "platform/Exceptions.h"
#include "report/core/Cursors.h"
#include "report/core/Rounding.h"
#include "report/core/gui/QtConversions.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpGraphicUtils.h"

#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTextBlock>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

struct Box {
    double L, T, R, B;
};

Box AbsBox(const TrpComponent* c)
{
    return Box{c->AbsLeft(), c->AbsTop(), c->AbsLeft() + c->Width(), c->AbsTop() + c->Height()};
}

// Rectangles meet when they overlap or touch.
bool Meet(const Box& a, const Box& b)
{
    // Touching counts as meeting because the comparisons are inclusive, so a box whose right edge
    // is at 10 meets one whose left edge is at 10.
    return a.L <= b.R && b.L <= a.R && a.T <= b.B && b.T <= a.B;
}

// Only views can have frame lines; for any other component this is false. Otherwise it checks
// whether the frame type holds the bit for that side.
bool HasLine(const TrpComponent* c, TrpFrameType side)
{
    const auto* view = dynamic_cast<const TrpView*>(c);
    return view != nullptr && (view->Frame().Typ & SetBit(side)) != 0;
}

} // namespace

// Every key press is routed through the virtual KeyDown, so a subclass override sees it.
void TrpDesignerWorkspace::keyPressEvent(QKeyEvent* event)
{
    KeyDown(event->key(), event->modifiers());
}

void TrpDesignerWorkspace::keyReleaseEvent(QKeyEvent* event)
{
    // A held key's repeats come as releases marked as repeated; the run of moves it makes ends
    // only when the key is really let go, as one change.
    if (event->isAutoRepeat())
        return;
    KeyUp(event->key(), event->modifiers());
}

bool TrpDesignerWorkspace::focusNextPrevChild(bool)
{
    // Tab selects the next object instead of leaving the workspace.
    return false;
}

// Tab, Enter and Delete act at once and return. For an arrow key, the modifier picks what happens,
// checked in this order: Ctrl moves, then Shift resizes, then Alt docks, and with no modifier the
// neighbour is selected. So Ctrl+Shift moves by a grid step instead of resizing.
void TrpDesignerWorkspace::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Until the workspace has object and selection lists, or while updates are disabled, keys are
    // ignored.
    if (FDisableUpdate || FObjects == nullptr || FSelectedObjects == nullptr)
        return;
    if (shift & Qt::AltModifier) {
        // With Alt held, a mouse move is replayed at the cursor's position in widget coordinates,
        // so the move handling sees Alt before the key acts.
        const QPoint p = mapFromGlobal(QCursor::pos());
        MouseMove(shift, p.x(), p.y());
    }
    int dx = 0;
    int dy = 0;
    switch (key) {
    case Qt::Key_Tab:
        SelectNext();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EditObject();
        return;
    case Qt::Key_Delete:
        DeleteObjects();
        return;
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        return;
    }
    if (shift & Qt::ControlModifier)
        MoveSelection(dx, dy, shift);
    else if (shift & Qt::ShiftModifier)
        ResizeSelection(dx, dy);
    else if (shift & Qt::AltModifier)
        DockToNeighbour(dx, dy);
    else
        SelectNeighbour(dx, dy);
    // Bands are adjusted after any arrow action, even when no object moved.
    AdjustBands(true);
}

void TrpDesignerWorkspace::KeyUp(int, Qt::KeyboardModifiers)
{
    // The arrow actions only raise FModifyFlag; the flush to the model happens here.
    if (!FDisableUpdate)
        FlushModified();
}

// Objects move by one page unit, or by one grid cell when Shift is held or the grid is a character
// grid. For example, with FGridX 4, Ctrl+Shift+Right adds 4 to Left. Left and Top are changed, not
// the absolute position.
void TrpDesignerWorkspace::MoveSelection(int dx, int dy, Qt::KeyboardModifiers shift)
{
    if (SelectionCount() == 0)
        return;
    double sx = dx;
    double sy = dy;
    if ((shift & Qt::ShiftModifier) || FGridType == gtChar) {
        sx = dx * FGridX;
        sy = dy * FGridY;
    }
    for (TrpComponent* c : CountedSelection()) {
        c->SetLeft(c->Left() + sx);
        c->SetTop(c->Top() + sy);
    }
    FModifyFlag = true;
    NotifyPosition(SelectionBounds());
    update();
}

// Width and height change by one grid step. A step that would make a size negative is undone. For
// example, width 3 with grid 4 shrinks to -1 and goes back to 3.
void TrpDesignerWorkspace::ResizeSelection(int dx, int dy)
{
    if (SelectionCount() == 0)
        return;
    for (TrpComponent* c : CountedSelection()) {
        c->SetWidth(c->Width() + dx * FGridX);
        if (c->Width() < 0)
            c->SetWidth(c->Width() - dx * FGridX);
        c->SetHeight(c->Height() + dy * FGridY);
        if (c->Height() < 0)
            c->SetHeight(c->Height() - dy * FGridY);
    }
    FModifyFlag = true;
    NotifyPosition(SelectionBounds());
    update();
}

// Candidates are non-band report components other than p. Those inside the strip stretching from p
// in the arrow's direction score the distance between leading edges. Otherwise, unless stripOnly,
// those in the half-plane that lie more along the arrow than across it score their gap length
// times the widget's width plus height, so they normally rank behind strip hits. For example, p at
// 10..20 by 10..20 moving right finds an object at left 30, top 12 in the strip with distance 20.
TrpComponent* TrpDesignerWorkspace::FindNeighbour(TrpComponent* p, int dx, int dy, bool stripOnly) const
{
    const Box pb = AbsBox(p);
    const double big = 1e10;
    Box strip{};
    Box half{};
    if (dx > 0) {
        strip = {pb.L, pb.T, big, pb.B};
        half = {pb.L, 0, big, big};
    } else if (dx < 0) {
        strip = {-big, pb.T, pb.R, pb.B};
        half = {0, 0, pb.R, big};
    } else if (dy > 0) {
        strip = {pb.L, pb.T, pb.R, big};
        half = {0, pb.T, big, big};
    } else {
        strip = {pb.L, -big, pb.R, pb.B};
        half = {0, 0, big, pb.B};
    }
    const bool horizontal = dx != 0;
    TrpComponent* best = nullptr;
    double bestDistance = big;
    for (TrpComponent* c : LiveObjects()) {
        if (c == p || c->IsBand() || dynamic_cast<TrpReportComponent*>(c) == nullptr)
            continue;
        const Box s = AbsBox(c);
        // gx and gy are the gaps to p on each axis. On the axis the arrow does not use, the gap is
        // measured on whichever side the candidate lies.
        double gx = 0;
        double gy = 0;
        if (dx > 0)
            gx = s.L - pb.R;
        else if (dx < 0)
            gx = pb.L - s.R;
        else
            gx = s.L <= pb.L ? pb.L - s.R : s.L - pb.R;
        if (dy > 0)
            gy = s.T - pb.B;
        else if (dy < 0)
            gy = pb.T - s.B;
        else
            gy = s.T <= pb.T ? pb.T - s.B : s.T - pb.B;
        double distance = big;
        if (Meet(s, strip)) {
            if (dx > 0)
                distance = s.L - pb.L;
            else if (dx < 0)
                distance = pb.R - s.R;
            else if (dy > 0)
                distance = s.T - pb.T;
            else
                distance = pb.B - s.B;
        } else if (!stripOnly && Meet(s, half) &&
                   ((horizontal && gx < gy) || (!horizontal && gy < gx) || (gx == 0 && gy == 0))) {
            distance = std::sqrt(gx * gx + gy * gy) * (width() + height());
        } else {
            continue;
        }
        // Strict comparison keeps the first candidate found on equal distances.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
    }
    return best;
}

// This acts only with exactly one selected object. If nothing is found, the selection stays as it
// is.
void TrpDesignerWorkspace::SelectNeighbour(int dx, int dy)
{
    const std::vector<TrpComponent*> selected = CountedSelection();
    if (selected.size() != 1)
        return;
    TrpComponent* found = FindNeighbour(selected[0], dx, dy, false);
    if (found == nullptr)
        return;
    SelectOnly(found);
    NotifyPosition(SelectionBounds());
    AfterSelectionChange();
}

// Docking uses only strip hits, then sets p's Left or Top so that its near edge touches the
// neighbour. For example, moving right to n at Left 100 puts p, width 30, at Left 70.
void TrpDesignerWorkspace::DockToNeighbour(int dx, int dy)
{
    const std::vector<TrpComponent*> selected = CountedSelection();
    if (selected.size() != 1)
        return;
    TrpComponent* p = selected[0];
    TrpComponent* n = FindNeighbour(p, dx, dy, true);
    if (n == nullptr)
        return;
    // Between two dot-matrix memos, one character cell is left when either facing side has a frame
    // line.
    const bool dotMatrix = dynamic_cast<TrpDMPMemoView*>(p) != nullptr && dynamic_cast<TrpDMPMemoView*>(n) != nullptr;
    double gap = 0;
    if (dotMatrix) {
        if (dx < 0 && (HasLine(p, ftLeft) || HasLine(n, ftRight)))
            gap = rp1CharX;
        else if (dx > 0 && (HasLine(p, ftRight) || HasLine(n, ftLeft)))
            gap = rp1CharX;
        else if (dy < 0 && (HasLine(p, ftTop) || HasLine(n, ftBottom)))
            gap = rp1CharY;
        else if (dy > 0 && (HasLine(p, ftBottom) || HasLine(n, ftTop)))
            gap = rp1CharY;
    }
    if (dx > 0)
        p->SetLeft(n->Left() - p->Width() - gap);
    else if (dx < 0)
        p->SetLeft(n->Left() + n->Width() + gap);
    else if (dy > 0)
        p->SetTop(n->Top() - p->Height() - gap);
    else
        p->SetTop(n->Top() + n->Height() + gap);
    FModifyFlag = true;
    NotifyPosition(SelectionBounds());
    update();
}

// Tab on a band selects its first object. On a view with a parent, it selects the next sibling,
// wrapping to the first. Anything else leaves the selection as it was, but it is still reported.
void TrpDesignerWorkspace::SelectNext()
{
    const std::vector<TrpComponent*> selected = CountedSelection();
    if (selected.size() != 1)
        return;
    TrpComponent* c = selected[0];
    if (c->IsBand()) {
        if (!c->Objects().empty())
            SelectOnly(c->Objects().front());
    } else if (c->IsView() && c->Parent() != nullptr) {
        const std::vector<TrpComponent*>& siblings = c->Parent()->Objects();
        const auto at = std::find(siblings.begin(), siblings.end(), c);
        if (at != siblings.end())
            SelectOnly(std::next(at) != siblings.end() ? *std::next(at) : siblings.front());
    }
    NotifyPosition(SelectionBounds());
    AfterSelectionChange();
}

// Editing is handed to OnEdit only when exactly one object is selected and a handler is set.
void TrpDesignerWorkspace::EditObject()
{
    if (FSelectedObjects != nullptr && FSelectedObjects->size() == 1 && OnEdit)
        OnEdit(this);
}

// The page, the report, pages and objects restricted from deletion are skipped. An ancestor-report
// object stops the run with an exception, but only after finish() has settled the deletions
// already made.
void TrpDesignerWorkspace::DeleteObjects()
{
    if (SelectionCount() == 0)
        return;
    auto removeFromLists = [&](const TrpComponent* object) {
        for (TrpObjectList* list : {FObjects, FSelectedObjects}) {
            list->erase(std::remove_if(list->begin(), list->end(),
                                       [&](const QPointer<TrpComponent>& p) { return p.data() == object; }),
                        list->end());
        }
    };
    // Null pointers left by deleted objects are dropped. An empty selection falls back to the
    // page, and the changes are flushed as one.
    auto finish = [&] {
        FSelectedObjects->erase(std::remove_if(FSelectedObjects->begin(), FSelectedObjects->end(),
                                               [](const QPointer<TrpComponent>& p) { return p == nullptr; }),
                                FSelectedObjects->end());
        if (FSelectedObjects->empty())
            ClearSelectionToPage();
        AdjustBands(true);
        FModifyFlag = true;
        FlushModified();
        AfterSelectionChange();
    };
    // The loop walks a copy because deleting edits the real list. An object freed earlier as a
    // descendant shows as null in the copy and is skipped.
    const TrpObjectList walk = *FSelectedObjects;
    for (const QPointer<TrpComponent>& pointer : walk) {
        TrpComponent* object = pointer.data();
        if (object == nullptr || object == FPage || object->IsReport() || object->IsPage())
            continue;
        if ((object->Restrictions() & SetBit(rfDontDelete)) != 0)
            continue;
        if (object->IsAncestor()) {
            const QString message = QStringLiteral("Could not delete ") + object->Name() +
                                    QStringLiteral(", it was introduced in the ancestor report");
            finish();
            throw platform::Exception(message.toStdString());
        }
        // Every descendant leaves both lists before anything is freed.
        for (TrpComponent* descendant : object->AllObjects())
            removeFromLists(descendant);
        removeFromLists(object);
        delete object;
    }
    finish();
}

// The selected objects' own indexes are cleared first so that their old number can be reused. Then
// the smallest positive index not used by any live object is chosen. For example, used {0,1,3}
// gives 2. Index 0 is the one UngroupObjects assigns.
void TrpDesignerWorkspace::GroupObjects()
{
    const std::vector<TrpComponent*> selected = CountedSelection();
    for (TrpComponent* c : selected)
        c->SetGroupIndex(0);
    std::set<int32_t> used;
    for (TrpComponent* c : LiveObjects())
        used.insert(c->GroupIndex());
    int32_t n = 1;
    while (used.count(n) != 0)
        ++n;
    for (TrpComponent* c : selected)
        c->SetGroupIndex(n);
}

void TrpDesignerWorkspace::UngroupObjects()
{
    for (TrpComponent* c : CountedSelection())
        c->SetGroupIndex(0);
}

// --- TInplaceMemo

TInplaceMemo::TInplaceMemo(TrpDesignerWorkspace* workspace) : TUnicodeMemo(workspace), FDesigner(workspace)
{
    // The editor stays hidden until Edit places it over a memo.
    hide();
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(1);
    setObjectName(QStringLiteral("InplaceMemo"));
    // Growth runs only while editing_ is set, so loading the text in Edit does not resize the
    // editor before its geometry is set.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (editing_)
            AutoGrow();
    });
}

void TInplaceMemo::Edit(TrpCustomMemoView* c)
{
    if (c == nullptr)
        return;
    FObject = c;
    QString text = c->Text();
    if (!text.isEmpty() && text.back() == u'\n')
        text.chop(2);
    // Windows line ends become single line feeds for the editor.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const double s = FDesigner->Scale();
    editing_ = false;
    setPlainText(text);
    // Page units are multiplied by the scale, with one extra pixel on each size. For example,
    // width 50 at scale 2 gives 101 pixels.
    setGeometry(RoundPixel(c->AbsLeft() * s), RoundPixel(c->AbsTop() * s), RoundPixel(c->Width() * s + 1),
                RoundPixel(c->Height() * s + 1));
    // The starting size is used to tell whether the user resized the editor, and to restore it on
    // Escape.
    FOriginalSize = size();
    setFont(ReportQFont(c->Font(), s));
    QPalette palette = this->palette();
    // With no memo colour, the background is white.
    palette.setColor(QPalette::Base, c->Color == clNone ? QColor(Qt::white) : ToQColor(c->Color));
    setPalette(palette);
    // The modified flag is reset after loading, so only the user's typing counts as a text change.
    document()->setModified(false);
    editing_ = true;
    show();
    raise();
    setFocus();
    selectAll();
}

void TInplaceMemo::AutoGrow()
{
    // h is the negative line height in pixels, at least 1 in size.
    const double h = -std::max(1, font().pixelSize() > 0 ? font().pixelSize() : QFontMetrics(font()).height());
    const int n = std::max(1, document()->blockCount());
    // Each line needs its height plus 3, plus 4 overall. For example, 3 lines of 12 pixels need
    // 49. Growth happens only when this exceeds the current height by more than one line.
    const double needed = n * (3 - h) + 4;
    if (needed > height() - h)
        resize(width(), static_cast<int>(needed));
    const QFontMetrics metrics(font());
    int widest = 0;
    // The width grows to the widest line plus 6. The editor never shrinks here.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        widest = std::max(widest, metrics.horizontalAdvance(block.text()));
    if (width() < widest + 6)
        resize(widest + 6, height());
}

// Text is written back only when modified. Sizes go back to page units as (pixels + 5) / scale, so
// 101 pixels at scale 2 gives 53. The model is flushed once, and only if something changed. The
// editor always hides.
void TInplaceMemo::EditDone()
{
    TrpCustomMemoView* c = FObject.data();
    editing_ = false;
    if (c != nullptr) {
        bool changed = false;
        const double s = FDesigner->Scale();
        if (document()->isModified()) {
            c->Memo().SetText(Text());
            changed = true;
        }
        if (width() != FOriginalSize.width()) {
            c->SetWidth((width() + 5) / s);
            changed = true;
        }
        if (height() != FOriginalSize.height()) {
            c->SetHeight((height() + 5) / s);
            changed = true;
        }
        if (changed) {
            FDesigner->FModifyFlag = true;
            FDesigner->FlushModified();
        }
    }
    document()->setModified(false);
    hide();
    FDesigner->update();
    FDesigner->SetCursorCode(crDefault);
}

void TInplaceMemo::keyPressEvent(QKeyEvent* event)
{
    // Escape clears the modified flag and restores the original size before EditDone, so nothing
    // is written to the memo.
    if (event->key() == Qt::Key_Escape) {
        document()->setModified(false);
        resize(FOriginalSize);
        EditDone();
        return;
    }
    TUnicodeMemo::keyPressEvent(event);
}

void TInplaceMemo::mousePressEvent(QMouseEvent* event)
{
    if (!rect().contains(event->position().toPoint())) {
        TUnicodeMemo::mousePressEvent(event);
        return;
    }
    EditDone();
}
