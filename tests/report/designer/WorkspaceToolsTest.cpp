// The designer's tools and page guides in the designer window's workspace, after the program's
// own start-up, each tool chosen with its button and driven by real mouse events: the zoom
// tool's rectangle and click steps, the text tool, the format painter, the hand and a guide
// dragged along the page; and what the status bar shows while a group is scaled.
#include "DesignerWindowFixture.h"
#include "PageUnits.h"

#include "report/desktop/ReportDesktop.h"
#include "report/designer/DesignerInput.h"
#include "report/designer/rpDesgnWorkspace1.h"

#include "report/core/Cursors.h"
#include "report/core/Rounding.h"
#include "report/model/rpClass_views.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class WorkspaceTools : public DesignerWindowFixture {
protected:
    static void SetUpTestSuite() { ReportDesktop::start(); }

    void SetUp() override
    {
        DesignerWindowFixture::SetUp();
        band->SetHeight(60 * kMm);
        memo->SetBounds(20 * kMm, 10 * kMm, 30 * kMm, 8 * kMm);
    }

    TDesignerWorkspace* Workspace() const { return form->Workspace(); }

    void ChooseTool(const char* button)
    {
        auto* tool = qobject_cast<QToolButton*>(form->Control(QString::fromLatin1(button)));
        ASSERT_NE(tool, nullptr) << button;
        tool->click();
        QApplication::processEvents();
    }

    QScrollBar* Horizontal() const { return form->ScrollBox()->horizontalScrollBar(); }
    QScrollBar* Vertical() const { return form->ScrollBox()->verticalScrollBar(); }

    // The scroll position that puts a workspace point, in pixels at the scale before the zoom,
    // at the viewport's left or top edge after it (or, centred, half a viewport further).
    int ScrollFor(double pixels, double before, double margin, double centre) const
    {
        return RoundPixel((pixels / before + margin * kMm) * Workspace()->Scale() - centre);
    }
};

TEST_F(WorkspaceTools, ZoomClicksStepTheScaleAndCentreThePoint)
{
    struct Step {
        double From;
        Qt::MouseButton Button;
        double To;
    };
    const Step steps[] = {
        {1, Qt::LeftButton, 2},     {2, Qt::LeftButton, 3},      {0.5, Qt::LeftButton, 0.75}, {2.5, Qt::RightButton, 1.5},
        {1, Qt::RightButton, 0.75}, {0.5, Qt::RightButton, 0.25}, {0.25, Qt::RightButton, 0.25},
    };
    Open();
    ChooseTool("ZoomToolB");
    ASSERT_EQ(Workspace()->Tool(), dtZoom);
    for (const Step& step : steps) {
        SCOPED_TRACE("from " + std::to_string(step.From) + (step.Button == Qt::LeftButton ? " left" : " right"));
        form->SetScale(step.From);
        QApplication::processEvents();
        DesignerInput input(*Workspace());
        const QPointF at(100 * kMm, 200 * kMm);
        input.Click(at, Qt::NoModifier, step.Button);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(form->Scale(), step.To);
        EXPECT_DOUBLE_EQ(Workspace()->Scale(), step.To);
        EXPECT_EQ(form->SelectedObjects().size(), 1u);
        if (step.From >= 2 && step.To > step.From) {
            // Zoomed in where the page already scrolls both ways: the clicked point comes to the
            // middle of the view.
            const QWidget* view = form->ScrollBox()->viewport();
            const int x = ScrollFor(at.x() * step.From, step.From, page->LeftMargin, view->width() * 0.5);
            const int y = ScrollFor(at.y() * step.From, step.From, page->TopMargin, view->height() * 0.5);
            ASSERT_GT(x, 0);
            ASSERT_LT(x, Horizontal()->maximum());
            ASSERT_GT(y, 0);
            ASSERT_LT(y, Vertical()->maximum());
            EXPECT_EQ(Horizontal()->value(), x);
            EXPECT_EQ(Vertical()->value(), y);
        }
    }
}

TEST_F(WorkspaceTools, ZoomRectangleFitsTheWindow)
{
    Open();
    ChooseTool("ZoomToolB");
    DesignerInput input(*Workspace());
    const QWidget* view = form->ScrollBox()->viewport();
    const double W = view->width() - 16;
    const double H = view->height() - 16;
    // A wide rectangle fits its width, a tall one its height; the rectangle's corner comes to
    // the view's corner.
    const struct {
        QPointF From, To;
    } rectangles[] = {{{100, 60}, {300, 100}}, {{120, 50}, {140, 150}}};
    for (const auto& r : rectangles) {
        form->SetScale(1);
        QApplication::processEvents();
        const double w = r.To.x() - r.From.x();
        const double h = r.To.y() - r.From.y();
        const double expected = w / W >= h / H ? W / w : H / h;
        // Drawn from the bottom-right corner: the rectangle is normalised first.
        input.Drag(r.To, r.From);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(form->Scale(), std::min(expected, 20.0));
        if (Horizontal()->maximum() > Horizontal()->value()) {
            EXPECT_EQ(Horizontal()->value(), ScrollFor(r.From.x(), 1, page->LeftMargin, 0));
        }
        if (Vertical()->maximum() > Vertical()->value()) {
            EXPECT_EQ(Vertical()->value(), ScrollFor(r.From.y(), 1, page->TopMargin, 0));
        }
    }
}

TEST_F(WorkspaceTools, TextToolDrawsAMemoOrOpensTheOneClicked)
{
    Open();
    ChooseTool("TextToolB");
    ASSERT_EQ(Workspace()->Tool(), dtText);
    DesignerInput input(*Workspace());
    form->SetModified(false);
    // A rectangle: a new memo on the band, cut to whole grid steps, open for typing.
    const double bandTop = band->AbsTop();
    input.Drag(QPointF(100.5 * kMm, bandTop + 30.6 * kMm), QPointF(140.2 * kMm, bandTop + 40.9 * kMm));
    QApplication::processEvents();
    ASSERT_EQ(form->SelectedObjects().size(), 1u);
    auto* made = dynamic_cast<TrpMemoView*>(form->SelectedObjects().front().data());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, memo);
    EXPECT_EQ(made->Parent(), band);
    const auto grid = [](double units) { return std::trunc(units / kMm) * kMm; };
    EXPECT_NEAR(made->Left(), grid(100.5 * kMm), 1e-6);
    EXPECT_NEAR(made->AbsTop(), grid(bandTop + 30.6 * kMm), 1e-6);
    EXPECT_NEAR(made->Width(), grid(140.2 * kMm) - grid(100.5 * kMm), 1e-6);
    EXPECT_NEAR(made->AbsTop() + made->Height(), grid(bandTop + 40.9 * kMm), 1e-6);
    EXPECT_TRUE(Workspace()->InplaceMemo()->isVisible());
    EXPECT_EQ(Workspace()->InplaceObject(), made);
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(Workspace()->Tool(), dtText) << "the tool stays chosen";

    // A click on a memo opens that one.
    const QPointF inside(memo->AbsLeft() + 5, memo->AbsTop() + 5);
    input.Click(inside);
    QApplication::processEvents();
    EXPECT_EQ(Workspace()->InplaceObject(), memo);
    EXPECT_TRUE(Workspace()->InplaceMemo()->isVisible());
    ASSERT_EQ(form->SelectedObjects().size(), 1u);
    EXPECT_EQ(form->SelectedObjects().front().data(), memo);
    // A click on empty paper opens nothing.
    input.Click(QPointF(150 * kMm, bandTop + 50 * kMm));
    QApplication::processEvents();
    EXPECT_EQ(Workspace()->InplaceObject(), nullptr);
    EXPECT_FALSE(Workspace()->InplaceMemo()->isVisible());
}

TEST_F(WorkspaceTools, FormatPainterGivesTheClickedMemoTheSelectedLook)
{
    memo->Color = 0x00FF00;
    memo->HAlign = haRight;
    memo->VAlign = vaBottom;
    memo->Frame().Typ = 15;
    memo->BrushStyle = bsCross;
    memo->Font().SetName(QStringLiteral("Courier New"));
    auto* target = new TrpMemoView(band);
    target->SetName(QStringLiteral("Target"));
    target->SetBounds(80 * kMm, 10 * kMm, 30 * kMm, 8 * kMm);
    auto* locked = new TrpMemoView(band);
    locked->SetName(QStringLiteral("Locked"));
    locked->SetBounds(120 * kMm, 10 * kMm, 30 * kMm, 8 * kMm);
    locked->SetRestrictions(SetBit(rfDontModify));
    Open();
    Select(memo);
    ChooseTool("FormatToolB");
    ASSERT_EQ(Workspace()->Tool(), dtFormat);
    DesignerInput input(*Workspace());
    form->SetModified(false);
    input.Click(QPointF(locked->AbsLeft() + 5, locked->AbsTop() + 5));
    QApplication::processEvents();
    EXPECT_NE(locked->Color, 0x00FF00) << "a memo that may not be changed keeps its look";
    EXPECT_FALSE(form->Modified());
    input.Click(QPointF(target->AbsLeft() + 5, target->AbsTop() + 5));
    QApplication::processEvents();
    EXPECT_EQ(target->Color, 0x00FF00);
    EXPECT_EQ(target->HAlign, haRight);
    EXPECT_EQ(target->VAlign, vaBottom);
    EXPECT_EQ(target->Frame().Typ, 15u);
    EXPECT_EQ(target->BrushStyle, bsCross);
    EXPECT_EQ(target->Font().Name(), QStringLiteral("Courier New"));
    EXPECT_TRUE(form->Modified());
    EXPECT_NEAR(target->Left(), 80 * kMm, 1e-9) << "the painter moves nothing";
}

TEST_F(WorkspaceTools, HandScrollsThePageAndHoldsAtItsEdges)
{
    Open();
    form->SetScale(3);
    QApplication::processEvents();
    ChooseTool("HandToolB");
    ASSERT_EQ(Workspace()->Tool(), dtHand);
    ASSERT_GT(Horizontal()->maximum(), 200);
    ASSERT_GT(Vertical()->maximum(), 200);
    Horizontal()->setValue(100);
    Vertical()->setValue(100);
    QApplication::processEvents();
    DesignerInput input(*Workspace());
    const double S = Workspace()->Scale();
    // Positions in page units: 50 pixels left and 40 up scroll the page by as much.
    const QPointF from(150, 150);
    input.Move(from);
    input.Press(from);
    input.DragTo(from + QPointF(-50 / S, -40 / S));
    EXPECT_EQ(Horizontal()->value(), 150);
    EXPECT_EQ(Vertical()->value(), 140);
    EXPECT_NEAR(memo->Left(), 20 * kMm, 1e-9) << "the hand moves no object";
    input.Release(from + QPointF(-50 / S, -40 / S));
    // At the left edge the page holds, and the hand starts again from where it stands.
    Horizontal()->setValue(0);
    input.Move(from);
    input.Press(from);
    input.DragTo(from + QPointF(60 / S, 0));
    EXPECT_EQ(Horizontal()->value(), 0);
    input.DragTo(from + QPointF(40 / S, 0));
    EXPECT_EQ(Horizontal()->value(), 20);
    input.Release(from + QPointF(40 / S, 0));
    EXPECT_FALSE(form->Modified());
}

TEST_F(WorkspaceTools, GuidesMoveByGridStepsAndGoPastTheEdge)
{
    page->SetHGuides({QStringLiteral("300"), QStringLiteral("560")});
    page->SetVGuides({QStringLiteral("400")});
    Open();
    ASSERT_TRUE(form->ShowGuides());
    TDesignerWorkspace* workspace = Workspace();
    ASSERT_TRUE(workspace->GridAlign());
    DesignerInput input(*workspace);
    Select(page);
    struct Drag {
        const char* Name;
        QPointF From, To;
        QStringList H, V;
        int Cursor; // resting on the guide: a horizontal one splits up and down, a vertical one sideways
    };
    // The press 2 units off the guide, then 9 units on: two whole grid steps, no more.
    const QString twoSteps = QString::number(RoundTo8Decimals(300 + 2 * kMm), 'g', 15);
    const QString twoStepsBack = QString::number(RoundTo8Decimals(400 - 2 * kMm), 'g', 15);
    const QString lower = QStringLiteral("560");
    // Past the workspace's right and bottom edges, in page units.
    const double right = workspace->width() / workspace->Scale() + 10;
    const double bottom = workspace->height() / workspace->Scale() + 10;
    const Drag drags[] = {
        {"horizontal guide down", {600, 302}, {600, 311}, {twoSteps, lower}, {QStringLiteral("400")}, crVSplit},
        {"vertical guide left", {398, 500}, {389, 500}, {twoSteps, lower}, {twoStepsBack}, crHSplit},
        {"horizontal guide past the top", {600, 311.5}, {600, 1}, {lower}, {twoStepsBack}, crVSplit},
        {"horizontal guide past the bottom", {600, 562}, {600, bottom}, {}, {twoStepsBack}, crVSplit},
        {"vertical guide past the right", {394, 500}, {right, 500}, {}, {}, crHSplit},
    };
    for (const Drag& drag : drags) {
        SCOPED_TRACE(drag.Name);
        form->SetModified(false);
        input.Move(drag.From);
        EXPECT_EQ(workspace->Mode(), TrpDesignerWorkspace::dmMoveGuide);
        EXPECT_EQ(workspace->CursorCode(), drag.Cursor);
        input.Press(drag.From);
        input.DragTo(drag.To);
        input.Release(drag.To);
        QApplication::processEvents();
        EXPECT_EQ(page->HGuides(), drag.H);
        EXPECT_EQ(page->VGuides(), drag.V);
        EXPECT_TRUE(form->Modified());
        EXPECT_EQ(workspace->Mode(), TrpDesignerWorkspace::dmNone);
        EXPECT_EQ(form->SelectedObjects().size(), 1u);
        EXPECT_EQ(form->SelectedObjects().front().data(), page) << "a guide drag selects nothing";
    }
}

// Scaling two memos by the handle of the right one: the status bar shows the group's size as
// scaled so far (in the designer's units, centimetres) and the factors in percent.
TEST_F(WorkspaceTools, ScalingShowsTheSizeAndTheFactors)
{
    auto* right = new TrpMemoView(band);
    right->SetName(QStringLiteral("Right"));
    right->SetBounds(80 * kMm, 10 * kMm, 30 * kMm, 8 * kMm);
    Open();
    form->SelectedObjects().clear();
    form->SelectedObjects().emplace_back(memo);
    form->SelectedObjects().emplace_back(right);
    form->SelectionChanged(nullptr);
    QApplication::processEvents();
    DesignerInput input(*Workspace());
    const QPointF handle(right->AbsLeft() + right->Width(), right->AbsTop() + right->Height());
    input.Move(handle);
    ASSERT_EQ(Workspace()->Mode(), TrpDesignerWorkspace::dmScale);
    input.Press(handle);
    // Nine grid steps wider (90 to 99 mm) and two higher (8 to 10 mm).
    input.DragTo(handle + QPointF(9.4 * kMm, 2.4 * kMm));
    EXPECT_EQ(form->Coord(1), QStringLiteral("9.90; 1.00"));
    EXPECT_EQ(form->Coord(3), QStringLiteral("%110.00; %125.00"));
    input.Release(handle + QPointF(9.4 * kMm, 2.4 * kMm));
    EXPECT_NEAR(right->Width(), 30 * 1.1 * kMm, 1e-6);
    EXPECT_NEAR(right->Height(), 10 * kMm, 1e-6);
}

} // namespace
