// The handles of a selected object in the designer window's workspace, after the program's own
// start-up, driven by real mouse events: which handle the mouse rests on (the cursor kind),
// the cursor it shows, and the bounds a drag from it leaves, including drags past the opposite
// edge that turn the object over.
#include "DesignerWindowFixture.h"
#include "PageUnits.h"

#include "report/desktop/ReportDesktop.h"
#include "report/designer/DesignerInput.h"
#include "report/designer/rpDesgnWorkspace1.h"
#include "report/designer/rpOptionsEditor.h"

#include "report/core/Cursors.h"
#include "report/model/rpClass_views.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Shape { Memo, DiagonalLine, VerticalLine, HorizontalLine };

// Positions and sizes in millimetres, the designer's grid step in centimetres.
struct Bounds {
    double Left, Top, Width, Height;
};

struct HandleCase {
    const char* Name;
    Shape Object;
    Bounds Start;        // relative to the band
    double AtX, AtY;     // where the mouse rests, as fractions of the object's width and height
    TrpCursorType Hover; // the handle under the mouse
    int HoverCursor;     // the cursor code it shows
    double DragX, DragY; // the drag from there in whole grid steps; none: a hover only
    TrpCursorType Dragged;
    int DraggedCursor;
    Bounds End;          // after the release, relative to the band
};

constexpr Bounds kMemo{20, 10, 30, 8};
constexpr Bounds kDiagonal{60, 5, 25, 20};
constexpr Bounds kVertical{100, 5, 0, 20};
constexpr Bounds kHorizontal{60, 34, 25, 0};

const HandleCase kCases[] = {
    // The eight handles of a memo, each dragged past the opposite edge or edges.
    {"memo top-left past bottom-right", Shape::Memo, kMemo, 0, 0, ct1, crSizeNWSE,
     40, 12, ct2, crSizeNWSE, {50, 18, 10, 4}},
    {"memo bottom-right past top-left", Shape::Memo, kMemo, 1, 1, ct2, crSizeNWSE,
     -40, -12, ct1, crSizeNWSE, {10, 6, 10, 4}},
    {"memo top-right past bottom-left", Shape::Memo, kMemo, 1, 0, ct3, crSizeNESW,
     -40, 12, ct4, crSizeNESW, {10, 18, 10, 4}},
    {"memo bottom-left past top-right", Shape::Memo, kMemo, 0, 1, ct4, crSizeNESW,
     40, -12, ct3, crSizeNESW, {50, 6, 10, 4}},
    {"memo right edge past the left", Shape::Memo, kMemo, 1, 0.5, ct5, crSizeWE,
     -40, 0, ct6, crSizeWE, {10, 10, 10, 8}},
    {"memo left edge past the right", Shape::Memo, kMemo, 0, 0.5, ct6, crSizeWE,
     40, 0, ct5, crSizeWE, {50, 10, 10, 8}},
    {"memo top edge past the bottom", Shape::Memo, kMemo, 0.5, 0, ct7, crSizeNS,
     0, 12, ct8, crSizeNS, {20, 18, 30, 4}},
    {"memo bottom edge past the top", Shape::Memo, kMemo, 0.5, 1, ct8, crSizeNS,
     0, -12, ct7, crSizeNS, {20, 6, 30, 4}},
    // Sizing within the edges keeps the handle.
    {"memo bottom-right grows", Shape::Memo, kMemo, 1, 1, ct2, crSizeNWSE,
     5, 2, ct2, crSizeNWSE, {20, 10, 35, 10}},
    {"memo no handle inside", Shape::Memo, kMemo, 0.25, 0.5, ct0, crDefault,
     0, 0, ct0, crDefault, kMemo},
    // A diagonal line: its two end points, never turned over; its other corners are no handles.
    {"diagonal start past the end", Shape::DiagonalLine, kDiagonal, 0, 0, ct9, crCross,
     40, 25, ct9, crCross, {100, 30, -15, -5}},
    {"diagonal end past the start", Shape::DiagonalLine, kDiagonal, 1, 1, ct10, crCross,
     -40, -25, ct10, crCross, {60, 5, -15, -5}},
    {"diagonal top-right corner", Shape::DiagonalLine, kDiagonal, 1, 0, ct0, crDefault,
     0, 0, ct0, crDefault, kDiagonal},
    // A vertical line (no width): its ends size it up and down, its middle is no handle.
    {"vertical top past the bottom", Shape::VerticalLine, kVertical, 0, 0, ct7, crSizeNS,
     0, 25, ct8, crSizeNS, {100, 25, 0, 5}},
    {"vertical bottom past the top", Shape::VerticalLine, kVertical, 0, 1, ct8, crSizeNS,
     0, -25, ct7, crSizeNS, {100, 0, 0, 5}},
    {"vertical middle", Shape::VerticalLine, kVertical, 0, 0.5, ct0, crDefault,
     0, 0, ct0, crDefault, kVertical},
    // A horizontal line (no height): its ends size it left and right, its middle is no handle.
    {"horizontal left past the right", Shape::HorizontalLine, kHorizontal, 0, 0, ct6, crSizeWE,
     40, 0, ct5, crSizeWE, {85, 34, 15, 0}},
    {"horizontal right past the left", Shape::HorizontalLine, kHorizontal, 1, 0, ct5, crSizeWE,
     -40, 0, ct6, crSizeWE, {45, 34, 15, 0}},
    {"horizontal middle", Shape::HorizontalLine, kHorizontal, 0.5, 0, ct0, crDefault,
     0, 0, ct0, crDefault, kHorizontal},
};

// A drag of whole grid steps as the mouse makes it: a little past the last step, which the grid
// holds back.
double MouseDistance(double steps)
{
    return steps == 0 ? 0 : (steps + (steps > 0 ? 0.4 : -0.4)) * kMm;
}

// The rules a drag keeps beyond the handle under the mouse: a corner dragged past one edge
// only turns into the corner on the other side of that edge alone; a band sized from its top
// keeps its objects where they were on the page; a vertical band takes along the views within
// it and moves sideways only; an object whose band is selected too moves once, with the band;
// sizing past the page's left edge stops at it; an inherited view sized out of its band keeps
// its bounds; an aligned view gets its alignment back when the drag ends; a group scaled past
// its corner does not turn over; a band dragged with Alt leaves its objects where they are.
enum class Held { Memo, Band, BandAndMemo, VerticalBand, MemoAndOther };

struct DragRuleCase {
    const char* Name;
    Held Selected;
    double AtX, AtY;     // where the press comes, as fractions of the first selected object
    double DragX, DragY; // the drag from there in whole grid steps (free steps with Alt)
    TrpCursorType Dragged; // the handle while dragging; ct0 for a move or a scale
    Bounds MemoEnd;      // the memo after the release, relative to its band
    Qt::KeyboardModifiers Keys = Qt::NoModifier; // held through the press, the drag and the release
    bool Inherited = false; // the memo comes from an ancestor report
    TrpAlign Align = baNone; // the memo's alignment, before the drag and after it
    bool FreeBands = false;  // the designer's free band placement: a band stays where it is dropped
};

const DragRuleCase kDragRules[] = {
    // A corner past one edge: the width alone or the height alone turns over.
    {"top-left past the right edge only", Held::Memo, 0, 0, 40, 0, ct3, {50, 10, 10, 8}},
    {"top-left past the bottom edge only", Held::Memo, 0, 0, 0, 12, ct4, {20, 18, 30, 4}},
    {"bottom-right past the left edge only", Held::Memo, 1, 1, -40, 0, ct4, {10, 10, 10, 8}},
    {"bottom-right past the top edge only", Held::Memo, 1, 1, 0, -12, ct3, {20, 6, 30, 4}},
    {"top-right past the left edge only", Held::Memo, 1, 0, -40, 0, ct1, {10, 10, 10, 8}},
    {"top-right past the bottom edge only", Held::Memo, 1, 0, 0, 12, ct2, {20, 18, 30, 4}},
    {"bottom-left past the right edge only", Held::Memo, 0, 1, 40, 0, ct2, {50, 10, 10, 8}},
    {"bottom-left past the top edge only", Held::Memo, 0, 1, 0, -12, ct1, {20, 6, 30, 4}},
    // A band sized from its top: the memo stays on the page, so it sits higher in the band.
    {"band top-left handle down", Held::Band, 0, 0, 0, 2, ct1, {20, 8, 30, 8}},
    {"band top-right handle down", Held::Band, 1, 0, 0, 2, ct3, {20, 8, 30, 8}},
    {"band top handle down", Held::Band, 0.5, 0, 0, 2, ct7, {20, 8, 30, 8}},
    // A vertical band dragged right and down: it takes the memo within it sideways only.
    {"vertical band takes its views along", Held::VerticalBand, 0.5, 0.8, 5, 3, ct0, {25, 10, 30, 8}},
    // The memo and its band dragged down together: the memo moves with the band, not twice.
    {"memo with its band moves once", Held::BandAndMemo, 0.5, 0.5, 0, 3, ct0, {20, 10, 30, 8}},
    // The left edge dragged past the page's left edge: the memo starts at the edge.
    {"left edge past the page's left edge", Held::Memo, 0, 0.5, -25, 0, ct6, {0, 10, 55, 8}},
    // An inherited memo sized above its band's top keeps its bounds; within the band it sizes.
    {"inherited memo's top edge past its band's top", Held::Memo, 0.5, 0, 0, -12, ct7, kMemo, Qt::NoModifier, true},
    {"inherited memo grows within its band", Held::Memo, 1, 1, 5, 2, ct2, {20, 10, 35, 10}, Qt::NoModifier, true},
    // A memo aligned to its band's bottom moves while dragged and goes back to the bottom after.
    {"bottom-aligned memo dragged up", Held::Memo, 0.5, 0.5, 5, -10, ct0, {25, 32, 30, 8}, Qt::NoModifier, false,
     baBottom},
    // The scale handle of the memo and the other one dragged past the group's top-left corner:
    // the step is not taken, so nothing turns over.
    {"scale handle past the group's corner", Held::MemoAndOther, 1, 1, -130, -12, ct0, kMemo},
    // The band dragged with Alt alone, where bands stay where they are dropped: the memo, left
    // on the page where it was, sits higher in the band that came down under it (Alt frees the
    // drag from the grid: the band comes down the whole 3.4 steps the mouse went).
    {"band dragged with Alt leaves its memo", Held::Band, 0.5, 0.5, 0, 3, ct0, {20, 10 - 3.4, 30, 8}, Qt::AltModifier,
     false, baNone, true},
};

// A container that records the mouse it is told of, in workspace pixels, and takes a press
// when asked to.
class RecordingContainer : public TrpView {
public:
    explicit RecordingContainer(TrpComponent* owner)
    {
        SetComponentStyle(rpComponentStyle() | SetBit(csContainer));
        AttachTo(owner);
    }
    bool ContainerMouseDown(TrpComponent*, int x, int y) override
    {
        Calls.push_back({'d', x, y});
        return TakesPress;
    }
    void ContainerMouseMove(TrpComponent*, int x, int y) override { Calls.push_back({'m', x, y}); }
    void ContainerMouseUp(TrpComponent*, int x, int y) override { Calls.push_back({'u', x, y}); }

    struct Call {
        char What; // d(own), m(ove), u(p)
        int X, Y;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> Calls;
    bool TakesPress = false;
};

void PrintTo(const RecordingContainer::Call& call, std::ostream* os)
{
    *os << call.What << '(' << call.X << ", " << call.Y << ')';
}

class WorkspaceHandles : public DesignerWindowFixture {
protected:
    // The program's own start-up, as every program with report windows makes it.
    static void SetUpTestSuite() { ReportDesktop::start(); }

    void SetUp() override
    {
        DesignerWindowFixture::SetUp();
        band->SetHeight(40 * kMm);
        diagonal = AddLine("Diagonal", true);
        vertical = AddLine("Vertical", false);
        horizontal = AddLine("Horizontal", false);
    }

    TrpLineView* AddLine(const char* name, bool isDiagonal)
    {
        auto* line = new TrpLineView(band);
        line->SetName(QString::fromLatin1(name));
        line->Diagonal = isDiagonal;
        return line;
    }

    TrpComponent* ObjectOf(Shape shape) const
    {
        switch (shape) {
        case Shape::Memo:
            return memo;
        case Shape::DiagonalLine:
            return diagonal;
        case Shape::VerticalLine:
            return vertical;
        case Shape::HorizontalLine:
            return horizontal;
        }
        return nullptr;
    }

    // Every object back where the table starts it, so that each case sizes one object alone.
    void PlaceAll()
    {
        const auto place = [](TrpComponent* object, const Bounds& b) {
            object->SetBounds(b.Left * kMm, b.Top * kMm, b.Width * kMm, b.Height * kMm);
        };
        place(memo, kMemo);
        place(diagonal, kDiagonal);
        place(vertical, kVertical);
        place(horizontal, kHorizontal);
        form->Workspace()->AdjustBands(true);
    }

    // The cursor kind and code the workspace shows, and the Qt cursor standing for that code
    // (the pencil and the tools draw their own).
    void ExpectCursor(TrpCursorType kind, int code, const char* when)
    {
        TDesignerWorkspace* workspace = form->Workspace();
        EXPECT_EQ(workspace->CursorType(), kind) << when;
        EXPECT_EQ(workspace->CursorCode(), code) << when;
        EXPECT_EQ(workspace->cursor().shape(), QtCursorShapeOf(code)) << when;
    }

    void ExpectBounds(TrpComponent* object, const Bounds& b)
    {
        EXPECT_EQ(object->Parent(), band) << "the object stays on its band";
        EXPECT_NEAR(object->Left(), b.Left * kMm, 1e-6);
        EXPECT_NEAR(object->Top(), b.Top * kMm, 1e-6);
        EXPECT_NEAR(object->Width(), b.Width * kMm, 1e-6);
        EXPECT_NEAR(object->Height(), b.Height * kMm, 1e-6);
    }

    TrpLineView* diagonal = nullptr;
    TrpLineView* vertical = nullptr;
    TrpLineView* horizontal = nullptr;
};

TEST_F(WorkspaceHandles, EachHandleShowsItsCursorAndSizesItsEdges)
{
    Open();
    TDesignerWorkspace* workspace = form->Workspace();
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(form->Units(), duCM);
    ASSERT_NEAR(workspace->GridX(), kMm, 1e-9);
    DesignerInput input(*workspace);
    for (const double scale : {1.0, 1.5}) {
        form->SetScale(scale);
        QApplication::processEvents();
        for (const HandleCase& row : kCases) {
            SCOPED_TRACE(std::string(row.Name) + " at scale " + std::to_string(scale));
            ASSERT_TRUE(workspace->GridAlign());
            PlaceAll();
            TrpComponent* object = ObjectOf(row.Object);
            Select(object);
            // From a point where the mouse rests on nothing, to the handle.
            input.Move(QPointF(5, 5));
            ExpectCursor(ct0, crDefault, "away from the object");
            const QPointF at(object->AbsLeft() + row.AtX * object->Width(),
                             object->AbsTop() + row.AtY * object->Height());
            input.Move(at);
            ExpectCursor(row.Hover, row.HoverCursor, "resting on the handle");
            if (row.DragX == 0 && row.DragY == 0) {
                EXPECT_EQ(workspace->Mode(), TrpDesignerWorkspace::dmNone);
                continue;
            }
            EXPECT_EQ(workspace->Mode(), TrpDesignerWorkspace::dmSize);
            input.Press(at);
            const QPointF to = at + QPointF(MouseDistance(row.DragX), MouseDistance(row.DragY));
            input.DragTo(to);
            ExpectCursor(row.Dragged, row.DraggedCursor, "dragging");
            input.Release(to);
            QApplication::processEvents();
            ExpectBounds(object, row.End);
            EXPECT_EQ(workspace->CursorType(), ct0) << "the release ends the gesture";
            EXPECT_EQ(workspace->Mode(), TrpDesignerWorkspace::dmNone);
        }
    }
}

TEST_F(WorkspaceHandles, DragsKeepTheirRules)
{
    // A vertical band over the memo's columns, reaching below the horizontal band.
    auto* vertical = new TrpMasterData(page);
    vertical->SetName(QStringLiteral("VerticalBand"));
    vertical->Vertical = true;
    // Right of everything else on the band: with the memo, its bottom-right corner is the
    // group's scale handle.
    auto* other = new TrpMemoView(band);
    other->SetName(QStringLiteral("Other"));
    Open();
    TDesignerWorkspace* workspace = form->Workspace();
    ASSERT_NE(workspace, nullptr);
    DesignerInput input(*workspace);
    for (const double scale : {1.0, 1.5}) {
        form->SetScale(scale);
        QApplication::processEvents();
        for (const DragRuleCase& row : kDragRules) {
            SCOPED_TRACE(std::string(row.Name) + " at scale " + std::to_string(scale));
            ASSERT_TRUE(workspace->GridAlign());
            vertical->SetBounds(15 * kMm, 0, 40 * kMm, 120 * kMm);
            other->SetBounds(120 * kMm, 10 * kMm, 20 * kMm, 8 * kMm);
            band->SetHeight(40 * kMm); // the rows that size the band from its top leave it lower
            memo->SetAncestor(row.Inherited);
            memo->Align = row.Align;
            workspace->SetFreeBandsPlacement(row.FreeBands);
            PlaceAll();
            std::vector<TrpComponent*> held;
            switch (row.Selected) {
            case Held::Memo:
                held = {memo};
                break;
            case Held::Band:
                held = {band};
                break;
            case Held::BandAndMemo:
                held = {band, memo};
                break;
            case Held::VerticalBand:
                held = {vertical};
                break;
            case Held::MemoAndOther:
                held = {other, memo};
                break;
            }
            form->SelectedObjects().clear();
            for (TrpComponent* object : held)
                form->SelectedObjects().emplace_back(object);
            form->SelectionChanged(nullptr);
            QApplication::processEvents();
            // A paint places the aligned views: the memo starts where its alignment puts it.
            workspace->repaint();
            TrpComponent* grip = held.front();
            const double verticalLeft = vertical->Left();
            input.Move(QPointF(5, 5));
            const QPointF at(grip->AbsLeft() + row.AtX * grip->Width(), grip->AbsTop() + row.AtY * grip->Height());
            input.Move(at, row.Keys);
            input.Press(at, row.Keys);
            const QPointF to = at + QPointF(MouseDistance(row.DragX), MouseDistance(row.DragY));
            input.DragTo(to, row.Keys);
            EXPECT_EQ(workspace->CursorType(), row.Dragged) << "dragging";
            input.Release(to, row.Keys);
            QApplication::processEvents();
            workspace->repaint();
            EXPECT_EQ(memo->Align, row.Align);
            ExpectBounds(memo, row.MemoEnd);
            if (row.Selected == Held::VerticalBand) {
                EXPECT_NEAR(vertical->Left(), verticalLeft + row.DragX * kMm, 1e-6);
                EXPECT_NEAR(vertical->Top(), 0, 1e-6) << "a vertical band moves sideways only";
            }
            EXPECT_EQ(workspace->Mode(), TrpDesignerWorkspace::dmNone);
        }
    }
}

// A container hears of the mouse hovering over it (a few units above and below too), and
// when it takes a press, of the drag and the release, in workspace pixels.
TEST_F(WorkspaceHandles, ContainersFollowTheMouseTheyTake)
{
    auto* container = new RecordingContainer(band);
    container->SetName(QStringLiteral("Container1"));
    container->SetBounds(550, 20, 100, 50);
    Open();
    form->SetScale(2);
    QApplication::processEvents();
    TDesignerWorkspace* workspace = form->Workspace();
    DesignerInput input(*workspace);
    const double left = container->AbsLeft();
    const double top = container->AbsTop();
    const auto pixel = [](double page) { return static_cast<int>(std::lround(page * 2)); };
    using Call = RecordingContainer::Call;

    // Hovering: inside, just above it, and away from it.
    Select(page);
    input.Move(QPointF(left + 10, top + 10));
    input.Move(QPointF(left + 10, top - 3));
    input.Move(QPointF(left + 10, top - 6));
    EXPECT_EQ(container->Calls, (std::vector<Call>{{'m', pixel(left + 10), pixel(top + 10)},
                                                   {'m', pixel(left + 10), pixel(top - 3)}}));
    // Resting on the handle of a selected memo over it, no container hears of the mouse.
    memo->SetBounds(600, 60, 120, 30);
    Select(memo);
    container->Calls.clear();
    input.Move(QPointF(left + 50, top + 40));
    EXPECT_EQ(workspace->CursorType(), ct1);
    EXPECT_EQ(workspace->Mode(), TrpDesignerWorkspace::dmSize);
    EXPECT_TRUE(container->Calls.empty());
    input.Move(QPointF(5, 5)); // off the handle before the memo is let go

    // A press it takes: the drag and the release are its own, and end as one modification.
    Select(page);
    container->TakesPress = true;
    container->Calls.clear();
    form->SetModified(false);
    const QPointF from(left + 20, top + 20);
    const QPointF to(left + 50, top + 30); // at least a grid step either way
    input.Move(from);
    container->Calls.clear();
    input.Press(from);
    EXPECT_EQ(workspace->Mode(), TrpDesignerWorkspace::dmContainer);
    input.DragTo(to);
    input.Release(to);
    EXPECT_EQ(container->Calls, (std::vector<Call>{{'d', pixel(from.x()), pixel(from.y())},
                                                   {'m', pixel(to.x()), pixel(to.y())},
                                                   {'u', pixel(to.x()), pixel(to.y())}}));
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(container->Left(), 550) << "the container itself did not move";
}

// Align to grid, switched off in the designer options, lets the mouse move objects freely; it
// reached the window's setting but not its workspace, which went on snapping to the grid.
TEST_F(WorkspaceHandles, AlignToGridSwitchedOffInTheOptionsMovesFreely)
{
    Open();
    TDesignerWorkspace* workspace = form->Workspace();
    DesignerInput input(*workspace);
    const auto alignToGrid = [&](bool on) {
        modal.Then<TrpOptionsEditor>([on](TrpOptionsEditor& dialog) {
            dialog.AlignGridCB->setChecked(on);
            dialog.OkB->click();
        });
        TriggerDesignerCommand(*form, "OptionsCmd");
        ASSERT_EQ(form->GridAlign(), on);
    };
    PlaceAll();
    Select(memo);
    const double left = memo->Left();
    const QPointF inside(memo->AbsLeft() + 10, memo->AbsTop() + 10);
    // On: a drag shorter than a grid step moves nothing.
    input.Drag(inside, inside + QPointF(2, 0));
    EXPECT_NEAR(memo->Left(), left, 1e-9);
    alignToGrid(false);
    input.Drag(inside, inside + QPointF(2, 0));
    EXPECT_NEAR(memo->Left(), left + 2, 1e-9);
    alignToGrid(true);
    input.Drag(inside + QPointF(2, 0), inside + QPointF(4, 0));
    EXPECT_NEAR(memo->Left(), left + 2, 1e-9);
}

} // namespace
