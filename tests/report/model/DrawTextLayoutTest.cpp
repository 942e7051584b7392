// Wrapping, hyphenation, measuring and splitting of laid-out text, at scale 1 without a
// painter.

#include "DrawTextTestSupport.h"

#include "report/model/ModelRuntime.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <string>

namespace {

using drawtexttest::Configured;
using drawtexttest::LaidOut;
using drawtexttest::Lines;
using drawtexttest::LayoutSetup;
using drawtexttest::WidthOf;

// The 1000-pixel height keeps the box height from limiting the number of lines, so only the width
// decides wrapping.
LayoutSetup WithWidth(double width)
{
    LayoutSetup setup;
    setup.Box = QRectF(0, 0, width, 1000);
    return setup;
}

// Measuring happens at 600 dpi while the screen is 96 dpi. The ratio 600 / 96 = 6.25 is the
// divisor used throughout these tests to turn canvas pixels into layout pixels.
TEST(DrawTextCanvas, MeasuresAt600DotsPerInch)
{
    TrpDrawText text;
    EXPECT_EQ(text.Canvas().logicalDpiX(), 600);
    EXPECT_EQ(text.Canvas().logicalDpiY(), 600);
    EXPECT_EQ(text.DefPPI(), 600);
    EXPECT_EQ(text.ScrPPI(), 96);
}

// The model's start-up creates one process-wide engine; its lock may be taken again by the
// same thread (a memo measuring its width inside its own locked drawing).
TEST(DrawTextShared, StartUpCreatesOneEngineWithARecursiveLock)
{
    ModelRuntime::init();
    TrpDrawText& shared = ModelRuntime::SharedDrawText();
    // SharedDrawText returns the same object on every call.
    EXPECT_EQ(&ModelRuntime::SharedDrawText(), &shared);
    shared.Lock();
    // This try_lock runs on the thread that already holds Lock, so it succeeds only because the
    // lock is recursive. Each acquisition is released once.
    EXPECT_TRUE(shared.Mutex().try_lock());
    shared.Mutex().unlock();
    shared.Unlock();
    // Separate engines have separate locks.
    TrpDrawText own;
    // Holding another engine's mutex must not block the shared engine's lock.
    std::lock_guard guard(own.Mutex());
    EXPECT_TRUE(shared.Mutex().try_lock());
    shared.Mutex().unlock();
}

TEST(DrawTextLayout, EmptyTextHasNoLinesAndNoSize)
{
    const auto text = LaidOut({}, {});
    EXPECT_EQ(text->LineCount(), 0);
    EXPECT_EQ(text->CalcHeight(), 0);
    EXPECT_EQ(text->CalcWidth(), 0);
    EXPECT_EQ(text->WrappedText(), QString());
    // paraBreak starts as true, so the check below shows that the split clears it.
    bool paraBreak = true;
    EXPECT_EQ(text->GetOutBoundsText(paraBreak), QString());
    EXPECT_FALSE(paraBreak);
}

TEST(DrawTextLayout, ParagraphFlagsMarkFirstAndLastLines)
{
    // The box is one pixel wider than "aaaa bbbb", so a four-word paragraph wraps into two lines.
    const LayoutSetup setup = WithWidth(WidthOf({}, QStringLiteral("aaaa bbbb")) + 1);
    const auto text = LaidOut(setup, {QStringLiteral("aaaa bbbb cccc dddd"), QString(), QStringLiteral("eeee")});
    // The empty paragraph is laid out as a single line holding one blank.
    EXPECT_EQ(Lines(*text), (QStringList{"aaaa bbbb", "cccc dddd", " ", "eeee"}));
    EXPECT_EQ(text->LineFlags(0), kFirstLineOfParagraph);
    EXPECT_EQ(text->LineFlags(1), kLastLineOfParagraph);
    EXPECT_EQ(text->LineFlags(2), kFirstLineOfParagraph | kLastLineOfParagraph);
    EXPECT_EQ(text->LineFlags(3), kFirstLineOfParagraph | kLastLineOfParagraph);
    // WrappedText joins the laid-out lines with CRLF and adds none at the end. GetInBoundsText
    // instead rejoins a paragraph's wrapped lines with a blank and ends every paragraph with CRLF.
    EXPECT_EQ(text->WrappedText(), QStringLiteral("aaaa bbbb\r\ncccc dddd\r\n \r\neeee"));
    EXPECT_EQ(text->GetInBoundsText(), QStringLiteral("aaaa bbbb cccc dddd\r\n \r\neeee\r\n"));

    text->SetParaBreaks(true, true);
    EXPECT_EQ(text->LineFlags(0), 0);
    EXPECT_EQ(text->LineFlags(3), kFirstLineOfParagraph);
}

// A layout holds as its source only the text it laid out from the first line; a later layout
// of other lines never answers the source of the one before it.
TEST(DrawTextLayout, SourceTextIsOnlyTheLastLayouts)
{
    struct Row {
        const char* name;
        int firstLine;
        int maxLines;
        QString source;
    };
    const Row rows[] = {
        {"from the first line", 0, kAllLines, QStringLiteral("x\r\ny\r\n")},
        {"from the second line", 1, kAllLines, QString()},
        {"only counted", kAllLines, 0, QString()},
        {"no line kept", 0, 0, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto text = LaidOut({}, {QStringLiteral("earlier")});
        ASSERT_EQ(text->GetInBoundsText(), QStringLiteral("earlier\r\n"));
        text->SetText({QStringLiteral("x"), QStringLiteral("y")}, row.firstLine, row.maxLines);
        EXPECT_EQ(text->GetInBoundsText(), row.source);
    }
}

struct WrapCase {
    const char* Name;
    QStringList Source;
    QString WidthText;   // the box is as wide as this text in the setup's font ...
    double Extra;        // ... plus this many pixels
    bool WordBreak;
    QStringList Expected;
};

void PrintTo(const WrapCase& c, std::ostream* out)
{
    *out << c.Name;
}

class Wrapping : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrapping, BreaksWhereTheRulesSay)
{
    const WrapCase& c = GetParam();
    // The box width is the measured width of WidthText plus Extra. An Extra of 0.5 leaves half a
    // pixel beyond that text.
    LayoutSetup setup = WithWidth(WidthOf({}, c.WidthText) + c.Extra);
    setup.WordBreak = c.WordBreak;
    EXPECT_EQ(Lines(*LaidOut(setup, c.Source)), c.Expected);
}

// In BoxNarrowerThanOneCharacter, a one-pixel box puts each character on its own line, and the
// blank becomes a line too. The blank-break cases break at the last blank that fits and keep the
// blank on neither line. Inside nowrap a blank is no break point. A word with no blank is cut hard
// at the box edge. Three-letter words are never hyphenated: after a blank they move whole, and
// without one they are cut hard. Latin words are cut hard, not hyphenated.
const WrapCase kWrapCases[] = {
    {"BoxNarrowerThanOneCharacter", {"abc d"}, "", 1, false, {"a", "b", "c", " ", "d"}},
    {"AtTheLastBlankThatFits", {"aaaa bbbb cccc"}, "aaaa bbbb c", 0, false, {"aaaa bbbb", "cccc"}},
    {"BlankAtTheBreakGoesToNeitherLine", {"aaaa bbbb cccc"}, "aaaa bbbb", 0.5, false, {"aaaa bbbb", "cccc"}},
    {"NoWrapBlankIsNoBreak", {"aaaa <nowrap>bbbb cccc</nowrap>"}, "aaaa bbbb c", 0, false, {"aaaa", "bbbb cccc"}},
    {"HardBreakInsideALongWord", {"abcdefghij"}, "abcde", 0.5, false, {"abcde", "fghij"}},
    {"LineThatFitsStaysWhole", {"Один"}, "Один", 0.5, false, {"Один"}},
    // Hyphenation of the upper-cased word after the last blank (ПРОГРАММА: after ПРО,
    // ПРОГ and ПРОГРАМ; never before the doubled М that precedes a vowel).
    {"SyllableBeforeTheFitPoint", {"в программа"}, "в програм", 0.5, true, {"в прог-", "рамма"}},
    {"LargestSyllableThatFits", {"в программа"}, "в программ", 0.5, true, {"в програм-", "ма"}},
    {"WithoutWordBreakAtTheBlank", {"в программа"}, "в программ", 0.5, false, {"в", "программа"}},
    {"ThreeLettersNeverHyphenated", {"а дом"}, "а до", 0.5, true, {"а", "дом"}},
    {"ThreeLettersBrokenHard", {"дом"}, "до", 0.5, true, {"до", "м"}},
    {"FirstWordHyphenatedWithoutBlank", {"теплоноситель"}, "теплоно", 0.5, true, {"тепло-", "носи-", "тель"}},
    {"LatinWordsAreNotHyphenated", {"a heatmeter"}, "a heatme", 0.5, true, {"a", "heatmete", "r"}},
};

// Names come from each case's Name, as in the hostile suite.
INSTANTIATE_TEST_SUITE_P(Lines, Wrapping, testing::ValuesIn(kWrapCases),
                         [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.Name); });

TEST(DrawTextLayout, WithoutWordWrapEveryLineStaysWhole)
{
    // At a width of 10 pixels every line would wrap, but with WordWrap off each source line stays
    // one line.
    LayoutSetup setup = WithWidth(10);
    setup.WordWrap = false;
    EXPECT_EQ(Lines(*LaidOut(setup, {"aaaa bbbb", "cc"})), (QStringList{"aaaa bbbb", "cc"}));
}

TEST(DrawTextLayout, HyphenCarriesTheStyleOfTheCharacterBeforeIt)
{
    // The box is measured with the bold tag in place. The first line "в прог-" has 7 characters
    // and one tag per character, so tag 6 is the inserted hyphen. It takes bold from "г" and is
    // marked Default.
    LayoutSetup setup = WithWidth(WidthOf({}, QStringLiteral("в <b>програм")) + 0.5);
    setup.WordBreak = true;
    const auto text = LaidOut(setup, {"в <b>программа"});
    ASSERT_EQ(Lines(*text), (QStringList{"в прог-", "рамма"}));
    const TrpHTMLTags& tags = text->LineTags(0);
    ASSERT_EQ(tags.Count(), 7);
    EXPECT_EQ(tags[6].Style, kTextStyleBold);
    EXPECT_TRUE(tags[6].Default);
}

// Rotated a quarter turn either way, the lines wrap at the box's height.
TEST(DrawTextLayout, RotatedTextWrapsAtTheBoxHeight)
{
    const double narrow = WidthOf({}, QStringLiteral("aaaa bbbb")) + 1;
    const QStringList source{"aaaa bbbb cccc dddd"};
    const QStringList upright = Lines(*LaidOut(WithWidth(narrow), source));
    ASSERT_EQ(upright.size(), 2);
    // 90, 270, -90 and 450 are quarter turns, and 120 and 300 lie 30 degrees from one. All of
    // these wrap at the box height `narrow`, while a 45-degree slant below wraps at the box width.
    for (int rotation : {90, 270, -90, 450, 120, 300}) {
        LayoutSetup setup;
        setup.Rotation = rotation;
        setup.Box = QRectF(0, 0, 1000, narrow);
        EXPECT_EQ(Lines(*LaidOut(setup, source)), upright) << "rotation " << rotation;
    }
    LayoutSetup slanted;
    slanted.Rotation = 45;
    slanted.Box = QRectF(0, 0, narrow, 1000);
    EXPECT_EQ(Lines(*LaidOut(slanted, source)), upright);
}

TEST(DrawTextLayout, ParagraphGapShortensTheFirstLineOnly)
{
    const QStringList source{"aaaa bbbb cccc dddd eeee"};
    const double width = WidthOf({}, QStringLiteral("aaaa bbbb cccc")) + 1;
    LayoutSetup setup = WithWidth(width);
    EXPECT_EQ(Lines(*LaidOut(setup, source)), (QStringList{"aaaa bbbb cccc", "dddd eeee"}));
    // A gap as wide as "bbbb" shrinks only the first line's room, so "cccc" moves down. The second
    // line gets the full width and holds three words. LineWidth(0) includes the gap.
    setup.ParagraphGap = WidthOf({}, QStringLiteral("bbbb"));
    const auto indented = LaidOut(setup, source);
    EXPECT_EQ(Lines(*indented), (QStringList{"aaaa bbbb", "cccc dddd eeee"}));
    EXPECT_LE(indented->LineWidth(0), width);
    EXPECT_NEAR(indented->LineWidth(0), WidthOf({}, QStringLiteral("aaaa bbbb")) + setup.ParagraphGap, 1e-9);
}

TEST(DrawTextMeasure, LineHeightFollowsTheFontAndSpacing)
{
    LayoutSetup setup;
    setup.LineSpacing = 2;
    const auto text = LaidOut(setup, {"x"});
    // 10 points at 600 dpi is 83.33, rounded to 83 canvas pixels, which is 13.28 layout pixels. 8
    // points gives 66.67, rounded to 67, which is 10.72.
    EXPECT_DOUBLE_EQ(text->TextHeight(), 83 / 6.25); // nearest(10 x 600 / 72) on the canvas
    EXPECT_DOUBLE_EQ(text->LineHeight(), 83 / 6.25 + 2);
    setup.Size = 8;
    EXPECT_DOUBLE_EQ(LaidOut(setup, {"x"})->TextHeight(), 67 / 6.25);
}

TEST(DrawTextMeasure, CalcHeightWithNegativeLineSpacingKeepsTheLastLineWhole)
{
    LayoutSetup setup;
    setup.LineSpacing = -2;
    const auto text = LaidOut(setup, {"a", "b", "c"});
    // With spacing -2, each line is 13.28 - 2 = 11.28, so three lines give 33.84. The 2 is added
    // back so the last line keeps its full text height, giving 35.84. A positive spacing of 3 is
    // kept on every line: 3 × 16.28 = 48.84.
    EXPECT_DOUBLE_EQ(text->CalcHeight(), 3 * (83 / 6.25 - 2) + 2);
    setup.LineSpacing = 3;
    EXPECT_DOUBLE_EQ(LaidOut(setup, {"a", "b", "c"})->CalcHeight(), 3 * (83 / 6.25 + 3));
}

TEST(DrawTextMeasure, CalcWidthAddsCharacterSpacingAndParagraphGap)
{
    const double plain = WidthOf({}, QStringLiteral("Hello"));
    LayoutSetup setup;
    setup.Box = QRectF(0, 0, 1000, 100);
    setup.CharSpacing = 0.5;  // 3.125 canvas pixels, rounded to 3 per character
    setup.ParagraphGap = 10;
    const auto text = LaidOut(setup, {"Hello", "Hello world"});
    EXPECT_NEAR(text->LineWidth(0), plain + 5 * 3 / 6.25 + 10, 1e-9);
    EXPECT_NEAR(text->CalcWidth(), text->LineWidth(1), 1e-12);
    // A box exactly as wide as CalcWidth holds the text without breaking it.
    setup.Box = QRectF(0, 0, text->CalcWidth(), 100);
    EXPECT_EQ(LaidOut(setup, {"Hello", "Hello world"})->LineCount(), 2);
}

TEST(DrawTextMeasure, UnusedSpace)
{
    LayoutSetup setup;
    // The line height is 13.28 + 2 = 15.28.
    const double lineHeight = 83 / 6.25 + 2;
    setup.Box = QRectF(0, 0, 200, 3 * lineHeight);
    // A box of exactly three line heights reports 1e-4, not 0, and 5 extra pixels report 5. A box
    // 0.5 short of one line still reports 1e-4, while a 5-pixel box holds no line and reports 0.
    EXPECT_DOUBLE_EQ(LaidOut(setup, {"a"})->UnusedSpace(), 1e-4);
    setup.Box = QRectF(0, 0, 200, 3 * lineHeight + 5);
    EXPECT_NEAR(LaidOut(setup, {"a"})->UnusedSpace(), 5, 1e-9);
    setup.Box = QRectF(0, 0, 200, lineHeight - 0.5); // a line fits only with the pixel of grace
    EXPECT_DOUBLE_EQ(LaidOut(setup, {"a"})->UnusedSpace(), 1e-4);
    setup.Box = QRectF(0, 0, 200, 5);
    EXPECT_EQ(LaidOut(setup, {"a"})->UnusedSpace(), 0);
}

// A box of three lines over a paragraph whose fourth line starts inside bold red text.
TEST(DrawTextSplit, RestContinuesInTheStyleItStartsIn)
{
    // The width is measured for italic bold "dddd", which leaves one word per line. The height
    // holds three lines.
    LayoutSetup setup = WithWidth(WidthOf({}, QStringLiteral("<i><b>dddd")) + 1); // one word a line
    setup.Box.setHeight(3 * (83 / 6.25 + 2));
    const auto text = LaidOut(setup, {"aaaa bbbb cccc <font color=red><i><b>dddd eeee</b></i></font> ffff", "gggg"});
    ASSERT_EQ(Lines(*text), (QStringList{"aaaa", "bbbb", "cccc", "dddd", "eeee", "ffff", "gggg"}));
    bool paraBreak = false;
    // The rest reopens the styles active at the cut: red is written as "#FF0000", followed by
    // <i><b>. paraBreak is true because the cut falls inside a paragraph.
    EXPECT_EQ(text->GetOutBoundsText(paraBreak),
              QStringLiteral("<font color=\"#FF0000\"><i><b>dddd eeee</b></i></font> ffff\r\ngggg\r\n"));
    EXPECT_TRUE(paraBreak);
    // The tags just before "dddd" stay with the in-bounds text, ahead of the cut.
    EXPECT_EQ(text->GetInBoundsText(), QStringLiteral("aaaa bbbb cccc <font color=red><i><b>"));
    // After the split the layout holds only the three lines that fit.
    EXPECT_EQ(Lines(*text), (QStringList{"aaaa", "bbbb", "cccc"}));
    // Everything left fits now: nothing more to split.
    EXPECT_EQ(text->GetOutBoundsText(paraBreak), QString());
    EXPECT_FALSE(paraBreak);
}

TEST(DrawTextSplit, AtAParagraphEndThereIsNoParagraphBreak)
{
    LayoutSetup setup = WithWidth(200);
    setup.Box.setHeight(2 * (83 / 6.25 + 2));
    const auto text = LaidOut(setup, {"one", "<u>two", "three"});
    bool paraBreak = true;
    // Although the cut falls between paragraphs, the rest still starts with the style carried from
    // "<u>two": the default black color and underline. paraBreak is false.
    EXPECT_EQ(text->GetOutBoundsText(paraBreak), QStringLiteral("<font color=\"#000000\"><u>three\r\n"));
    EXPECT_FALSE(paraBreak);
    EXPECT_EQ(text->GetInBoundsText(), QStringLiteral("one\r\n<u>two\r\n"));
}

TEST(DrawTextSplit, WithoutTagsNoPrefixAndTheHyphenStaysWithTheFirstPart)
{
    LayoutSetup setup = WithWidth(WidthOf({}, QStringLiteral("в програм")) + 0.5);
    setup.Box.setHeight(83 / 6.25 + 2);
    setup.HTMLTags = false;
    setup.WordBreak = true;
    // With HTMLTags off, "<b>" is plain text, and the rest gets no style prefix.
    const auto text = LaidOut(setup, {"в программа", "<b>"});
    ASSERT_EQ(Lines(*text), (QStringList{"в прог-", "рамма", "<b>"}));
    bool paraBreak = false;
    // The hyphen stays with "в прог-", so the rest begins with "рамма".
    EXPECT_EQ(text->GetOutBoundsText(paraBreak), QStringLiteral("рамма\r\n<b>\r\n"));
    EXPECT_TRUE(paraBreak);
    EXPECT_EQ(text->GetInBoundsText(), QStringLiteral("в прог-"));
}

// Measuring and drawing leave the layout as it is: the same answers every time.
TEST(DrawTextMeasure, MeasuringTwiceGivesTheSameWidths)
{
    const auto text = LaidOut(WithWidth(1000), {"a<b>b</b>c<sub>2</sub>d"});
    const double first = text->CalcWidth();
    EXPECT_EQ(text->CalcWidth(), first);
    // The runs are a, bold b, c, small 2 and d, and a second call returns the same count.
    EXPECT_EQ(text->LineRuns(0).size(), 5u);
    EXPECT_EQ(text->LineRuns(0).size(), 5u);
}

TEST(DrawTextMeasure, SmallCharactersMeasureTwoThirds)
{
    const double plain = WidthOf({}, QStringLiteral("22222"));
    const double small = WidthOf({}, QStringLiteral("<sub>22222</sub>"));
    // Small characters are expected at two-thirds of the plain width. The tolerance of 5 × 0.5 /
    // 6.25 = 0.4 allows half a canvas pixel of rounding per character.
    EXPECT_NEAR(small, plain / 1.5, 5 * 0.5 / 6.25);
}

TEST(DrawTextMeasure, LineRunsCutWhereTheStyleChanges)
{
    const auto text = LaidOut(WithWidth(1000), {"ab<b>cd</b><font color=red>e"});
    // The runs are "ab" plain at 0 with length 2, "cd" bold at 2, and "e" red at 4.
    const std::vector<TrpDrawText::TextRun> runs = text->LineRuns(0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].Start, 0);
    EXPECT_EQ(runs[0].Length, 2);
    EXPECT_EQ(runs[1].Start, 2);
    EXPECT_EQ(runs[1].Tag.Style, kTextStyleBold);
    EXPECT_EQ(runs[2].Start, 4);
    EXPECT_EQ(runs[2].Tag.Color, clRed);
}

} // namespace
