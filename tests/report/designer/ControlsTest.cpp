/*
 * Tests the designer's ruler and its colour and line pickers. The ruler is painted into a
 * recording device, and its vertical tick lines and label texts are read back. The pickers are
 * clicked at computed pixel positions. TopTicks and Labels each paint the ruler afresh, so they
 * reflect the scale, units, start and mark position set just before them. The colour palette is
 * shared by every picker, so each test that changes it resets it at both start and end.
 */
#include "RecordingPaintDevice.h"
#include "report/model/rpClass.h"
#include "report/model/rpClass.h"
#include "ReportFakes.h"
#include "SaveScreenshot.h"

#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpDesgnCtrls.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Ticks of a top ruler: vertical lines, by their length.
struct Tick {
    double X;
    double Length;
};

// Only lines whose two device points share an x are kept, and their length is the vertical
// distance. For a top ruler these are the ticks, plus the mark, which the tests below find by its
// length of 13.
std::vector<Tick> TopTicks(const TrpRuler& ruler)
{
    RecordingPaintDevice device(ruler.size());
    {
        // The painter is scoped so that painting ends before the recorded operations are read.
        QPainter painter(&device);
        ruler.Paint(painter);
    }
    std::vector<Tick> ticks;
    for (const RecordedOperation& op : device.Operations(RecordedOperation::Line)) {
        const QPointF a = op.DevicePoints.value(0);
        const QPointF b = op.DevicePoints.value(1);
        if (a.x() == b.x())
            ticks.push_back({a.x(), std::abs(b.y() - a.y())});
    }
    return ticks;
}

QStringList Labels(const TrpRuler& ruler)
{
    RecordingPaintDevice device(ruler.size());
    {
        QPainter painter(&device);
        ruler.Paint(painter);
    }
    QStringList labels;
    for (const RecordedOperation& op : device.GlyphRuns())
        labels << op.Text;
    return labels;
}

int CountLength(const std::vector<Tick>& ticks, double length)
{
    // Lengths are compared exactly, since the tests only look for whole values such as 2, 4, 6 and
    // 13.
    return static_cast<int>(std::count_if(ticks.begin(), ticks.end(), [&](const Tick& t) { return t.Length == length; }));
}

class Controls : public testing::Test {
protected:
    // The designer runtime is set up once for the whole suite, before any ruler or picker is
    // built.
    static void SetUpTestSuite() { DesignerRuntime::init(); }
};

TEST_F(Controls, CentimetresDropSmallTicksAtScaleOne)
{
    TrpRuler ruler;
    ruler.resize(400, 20);
    ruler.SetPosition(-100); // no mark
    const auto one = TopTicks(ruler);
    // At scale 1 only length-4 ticks are drawn between the labels. Doubling the scale makes room
    // for the length-2 ticks as well.
    EXPECT_EQ(CountLength(one, 2), 0);
    EXPECT_GT(CountLength(one, 4), 0);
    EXPECT_EQ(CountLength(one, 6), 0); // every centimetre is labelled instead
    EXPECT_TRUE(Labels(ruler).contains(QStringLiteral("3")));
    ruler.SetScale(2);
    const auto two = TopTicks(ruler);
    EXPECT_GT(CountLength(two, 2), 0);
    EXPECT_GT(CountLength(two, 4), 0);
    ruler.show();
    SaveScreenshot(ruler, QStringLiteral("ruler-cm-scale2"));
}

TEST_F(Controls, StartShiftsAndHidesTheScrolledPart)
{
    TrpRuler ruler;
    ruler.resize(400, 20);
    ruler.SetPosition(-100);
    const auto plain = TopTicks(ruler);
    // Start 100 scrolls the ruler by 100 pixels. Every tick moves left by that much, and ticks
    // that would land left of 0 are not drawn.
    ruler.SetStart(100);
    const auto shifted = TopTicks(ruler);
    ASSERT_FALSE(shifted.empty());
    for (const Tick& tick : shifted)
        EXPECT_GE(tick.X, 0);
    // The tick at 4.5 cm (170 pixels) now stands at 70.
    const bool found = std::any_of(shifted.begin(), shifted.end(), [](const Tick& t) { return t.X == 70 && t.Length == 4; });
    EXPECT_TRUE(found);
    // 170 / 4.5 gives about 37.8 pixels per centimetre. The same scale puts the 1 cm mark at 38 in
    // the next test.
    EXPECT_TRUE(std::any_of(plain.begin(), plain.end(), [](const Tick& t) { return t.X == 170 && t.Length == 4; }));
    EXPECT_FALSE(Labels(ruler).contains(QStringLiteral("2"))); // 2 cm lies in the scrolled-away part
}

TEST_F(Controls, PixelLabelsAndTheMark)
{
    TrpRuler ruler;
    ruler.resize(450, 20);
    ruler.SetUnits(ruPixels);
    ruler.SetPosition(-1);
    const QStringList labels = Labels(ruler);
    // "450" is wider than 1.5 hundred-pixel groups of one pixel each: a label every 400.
    EXPECT_TRUE(labels.contains(QStringLiteral("0")));
    EXPECT_TRUE(labels.contains(QStringLiteral("400")));
    EXPECT_FALSE(labels.contains(QStringLiteral("100")));
    // Scale 4 spreads the hundreds far enough apart for the 100 label. Position -1 still keeps the
    // length-13 mark off the ruler.
    ruler.SetScale(4);
    EXPECT_TRUE(Labels(ruler).contains(QStringLiteral("100")));
    EXPECT_EQ(CountLength(TopTicks(ruler), 13), 0);
    ruler.SetUnits(ruCM);
    ruler.SetScale(1);
    ruler.SetPosition(1); // 1 cm
    const auto ticks = TopTicks(ruler);
    // 1 cm at about 37.8 pixels per centimetre rounds to x 38, where the mark is drawn with length
    // 13.
    EXPECT_TRUE(std::any_of(ticks.begin(), ticks.end(), [](const Tick& t) { return t.X == 38 && t.Length == 13; }));
    // A mark far past any sheet (a position read from a file) rounds to a pixel far off the
    // ruler instead of overflowing.
    ruler.SetPosition(1e300);
    for (const Tick& tick : TopTicks(ruler)) {
        if (tick.Length == 13) {
            EXPECT_GT(tick.X, ruler.width());
        }
    }
    // The second constructor argument builds a vertical left ruler, which is only shown and
    // captured here.
    TrpRuler left(nullptr, true);
    left.resize(20, 300);
    left.show();
    SaveScreenshot(left, QStringLiteral("ruler-left"));
}

TEST_F(Controls, ColourPickerPaletteRules)
{
    TrpColorSelector::ResetPalette();
    const auto before = TrpColorSelector::Palette();
    TrpColorSelector::AddCustomColor(0x0000FF); // already there
    EXPECT_EQ(TrpColorSelector::Palette(), before);
    // Nine new colours, 0x010101 to 0x010109, fill the custom slots, which the checks show to be
    // indices 40 to 47. That is eight slots, so the ninth push drops 0x010101 and moves 0x010102
    // to index 40, while index 39 keeps its standard colour.
    for (TColor c = 1; c <= 9; ++c)
        TrpColorSelector::AddCustomColor(0x010100 + c);
    const auto& palette = TrpColorSelector::Palette();
    EXPECT_EQ(palette[40], TColor(0x010102)); // the first one pushed out
    EXPECT_EQ(palette[47], TColor(0x010109));
    EXPECT_EQ(palette[39], before[39]);
    TrpColorSelector::ResetPalette();
}

class ColourAnswer : public reporttest::RecordingReportUi {
public:
    // Counts each request and answers as if the user chose 0x123456 and accepted.
    bool ColorDialog(uint32_t& rgb) override
    {
        ++asked;
        rgb = 0x123456;
        return true;
    }
    int asked = 0;
};

TEST_F(Controls, PickersCopyTheTagAndPick)
{
    TrpColorSelector::ResetPalette();
    QPushButton button;
    button.setProperty("tag", 7);
    button.show();
    auto* colours = new TrpColorSelector(&button);
    EXPECT_EQ(colours->Tag(), 7);
    EXPECT_EQ(colours->size(), QSize(155, 143));
    SaveScreenshot(*colours, QStringLiteral("colour-picker"));
    int changed = 0;
    colours->OnColorChanged = [&](TrpColorSelector*) { ++changed; };
    // The grid starts 8 pixels in and uses 18-pixel cells. So x 8 + 54 + 2 and y 8 + 18 + 2 fall 2
    // pixels inside row 1, column 3.
    colours->Pick(8 + 18 * 3 + 2, 8 + 18 + 2); // row 1, column 3
    EXPECT_EQ(colours->Color(), TColor(0x0000FF));
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(colours->Popup()->isVisible());
    ColourAnswer ui;
    // A point below the grid hits the custom-colour button. The picker asks the recorder once,
    // takes its answer, and stores it in slot 40 of the palette.
    colours->Pick(50, 120); // the button
    EXPECT_EQ(ui.asked, 1);
    EXPECT_EQ(colours->Color(), RgbToColor(0x123456));
    EXPECT_EQ(TrpColorSelector::Palette()[40], RgbToColor(0x123456));
    delete colours;
    TrpColorSelector::ResetPalette();

    auto* lines = new TrpLineSelector(&button);
    EXPECT_EQ(lines->size(), QSize(98, 106));
    SaveScreenshot(*lines, QStringLiteral("line-picker"));
    lines->Pick(3);
    EXPECT_EQ(lines->Style(), 0); // above the first row: solid
    // Line rows start 5 pixels down and are 16 pixels high, so y 5 + 32 + 3 lies inside row 2,
    // which is style 2.
    lines->Pick(5 + 16 * 2 + 3);
    EXPECT_EQ(lines->Style(), 2);
    lines->Pick(104);
    EXPECT_EQ(lines->Style(), 5);
    delete lines;
}

} // namespace
