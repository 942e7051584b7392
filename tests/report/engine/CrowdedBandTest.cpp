// A band crowded with objects: its shift tree (which objects move which when one grows) is the
// rule's on every kind of layout, found at a cost that grows with the objects, and the aliases the
// prepared pages give them are the rule's names, found without counting through all before.
// Counted, never timed: the times are bench/bench_crowdedband's.

#include "EngineTestSupport.h"

#include "report/engine/rpEngine_shift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

// The rule as it is worded: B, after A in the order, is moved by A when they do not overlap
// vertically, A's top is above B's, they overlap horizontally, and no area between them in the
// order overlaps neither of them vertically and overlaps the horizontal part they share.
std::vector<std::vector<int>> Rule(const std::vector<TrpRectArea>& areas)
{
    const size_t count = areas.size();
    std::vector<std::vector<int>> children(count);
    for (size_t i = 0; i < count; ++i) {
        const TrpRectArea& a = areas[i];
        for (size_t j = i + 1; j < count; ++j) {
            const TrpRectArea& b = areas[j];
            if (a.InterceptsY(b) || !(a.Y < b.Y) || !a.InterceptsX(b))
                continue;
            const TrpRectArea across(std::max(a.X, b.X), 0, std::min(a.X1, b.X1), 0);
            bool nearer = false;
            for (size_t k = i + 1; k < j && !nearer; ++k) {
                const TrpRectArea& c = areas[k];
                nearer = !c.InterceptsY(a) && !c.InterceptsY(b) && c.InterceptsX(across);
            }
            if (!nearer)
                children[i].push_back(static_cast<int>(j));
        }
    }
    return children;
}

// A band `width` wide and its objects (left, top, width, height), sorted by top as the engine
// sorts them (stably), behind the band's own area.
std::vector<TrpRectArea> BandAreas(double width, std::vector<TrpRectArea> objects)
{
    std::stable_sort(objects.begin(), objects.end(), [](const TrpRectArea& a, const TrpRectArea& b) { return a.Y < b.Y; });
    std::vector<TrpRectArea> areas;
    areas.emplace_back(0, -2, width, -1);
    areas.insert(areas.end(), objects.begin(), objects.end());
    return areas;
}

TrpRectArea Box(double left, double top, double width, double height)
{
    return TrpRectArea(left, top, left + width, top + height);
}

// `count` objects of `side` pixels in rows of `perRow`, `step` apart.
std::vector<TrpRectArea> Grid(int count, int perRow, double side, double step)
{
    std::vector<TrpRectArea> objects;
    for (int i = 0; i < count; ++i)
        objects.push_back(Box((i % perRow) * step, (i / perRow) * step, side, side));
    return objects;
}

struct Layout {
    const char* name;
    std::function<std::vector<TrpRectArea>()> objects;
    double width = 700;
};

void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name;
}

std::vector<TrpRectArea> Scattered(unsigned seed, int count, bool flatAndNarrow)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cell(0, 40);
    std::uniform_int_distribution<int> size(0, 12);
    std::uniform_int_distribution<int> kind(0, 9);
    // Near the tolerance: exactly on it, twice it, a little short of it, beyond it.
    static const double kNudges[] = {0, 1e-4, 2e-4, 0.5e-4, 1.5e-4, 3e-4, -1e-4, -2e-4};
    std::uniform_int_distribution<size_t> nudge(0, std::size(kNudges) - 1);
    std::vector<TrpRectArea> objects;
    for (int i = 0; i < count; ++i) {
        const double left = cell(random) * 5 + kNudges[nudge(random)];
        const double top = cell(random) * 5 + kNudges[nudge(random)];
        double width = size(random) * 5 + kNudges[nudge(random)];
        double height = size(random) * 5 + kNudges[nudge(random)];
        if (flatAndNarrow && kind(random) < 3)
            height = kNudges[nudge(random) % 4]; // a line, or one within the tolerance of it
        if (flatAndNarrow && kind(random) < 3)
            width = kNudges[nudge(random) % 4];
        objects.push_back(Box(left, top, std::max(width, 0.0), std::max(height, 0.0)));
    }
    return objects;
}

const std::vector<Layout>& Layouts()
{
    static const std::vector<Layout> layouts = {
        {"one_pixel_grid", [] { return Grid(600, 40, 1, 3); }},
        {"touching_columns", [] { return Grid(600, 30, 20, 20); }},
        {"single_row", [] { return Grid(500, 500, 1, 1.5); }, 800},
        {"single_column", [] { return Grid(400, 1, 10, 12); }},
        {"bricks",
         [] {
             std::vector<TrpRectArea> objects;
             for (int row = 0; row < 20; ++row)
                 for (int i = 0; i < 20; ++i)
                     objects.push_back(Box(i * 30 + (row % 2) * 15, row * 12, 28, 10));
             return objects;
         }},
        {"table_with_rulings",
         [] {
             std::vector<TrpRectArea> objects;
             for (int row = 0; row < 15; ++row) {
                 objects.push_back(Box(0, row * 20, 600, 0)); // a horizontal line above the row
                 for (int column = 0; column <= 10; ++column)
                     objects.push_back(Box(column * 60, row * 20, 0, 20)); // vertical lines
                 for (int column = 0; column < 10; ++column)
                     objects.push_back(Box(column * 60 + 2, row * 20 + 2, 56, 16));
             }
             return objects;
         }},
        // A line on a box's top edge, placed after the box: the box, whose bottom is still to
        // come where the line lies, moves it.
        {"rulings_after_their_boxes",
         [] {
             std::vector<TrpRectArea> objects;
             for (int row = 0; row < 15; ++row)
                 for (int column = 0; column < 10; ++column) {
                     objects.push_back(Box(column * 60, row * 20 + (column % 3) * 0.5e-4, 56, 16));
                     objects.push_back(Box(column * 60 + (row % 2) * 10, row * 20 + (column % 2) * 1e-4, 50, 0));
                 }
             return objects;
         }},
        // Each object covered below but for a sliver at one end, and something under the sliver.
        {"slivers",
         [] {
             std::mt19937 random(5);
             std::uniform_int_distribution<int> quarter(0, 8);
             std::vector<TrpRectArea> objects;
             for (int row = 0; row < 30; ++row)
                 for (int column = 0; column < 12; ++column) {
                     const double left = column * 25 + quarter(random) * 0.25;
                     objects.push_back(Box(left, row * 8, 20 - quarter(random) * 0.25, 6));
                 }
             return objects;
         }},
        {"lines_hugging_tops",
         [] {
             std::vector<TrpRectArea> objects = Grid(200, 20, 10, 15);
             for (int i = 0; i < 60; ++i)
                 objects.push_back(Box((i % 20) * 15, (i / 20) * 15 + (i % 3) * 0.5e-4, 10, 0));
             return objects;
         }},
        {"tall_beside_a_column",
         [] {
             std::vector<TrpRectArea> objects = Grid(300, 1, 10, 11);
             objects.push_back(Box(100, 0, 50, 3000));
             objects.push_back(Box(100, 3001, 50, 10));
             for (int i = 0; i < 100; ++i)
                 objects.push_back(Box(200 + 3 * i, 0, 2, 2));
             return objects;
         }},
        {"above_the_band", [] {
             std::vector<TrpRectArea> objects = Grid(200, 20, 10, 15);
             objects.push_back(Box(0, -40, 300, 10));
             objects.push_back(Box(50, -3, 10, 0));
             return objects;
         }},
        {"scattered", [] { return Scattered(7, 500, false); }},
        {"scattered_with_lines", [] { return Scattered(11, 500, true); }},
        {"scattered_with_lines_again", [] { return Scattered(23, 500, true); }},
        // Turned inside out: the rule pair by pair.
        {"negative_sizes",
         [] {
             std::vector<TrpRectArea> objects = Grid(150, 15, 10, 15);
             objects.push_back(Box(20, 40, -10, 20));
             objects.push_back(Box(60, 70, 10, -30));
             return objects;
         }},
        {"band_of_negative_width", [] { return Grid(100, 10, 10, 15); }, -5},
    };
    return layouts;
}

class ShiftTree : public testing::TestWithParam<Layout> {};

} // namespace

TEST_P(ShiftTree, HoldsWhatTheRuleHolds)
{
    const std::vector<TrpRectArea> areas = BandAreas(GetParam().width, GetParam().objects());
    const std::vector<std::vector<int>> expected = Rule(areas);
    const std::vector<std::vector<int>> found = ShiftTreeChildren(areas);
    ASSERT_EQ(found.size(), expected.size());
    int differing = 0;
    for (size_t i = 0; i < expected.size() && differing < 5; ++i) {
        if (found[i] != expected[i]) {
            ++differing;
            ADD_FAILURE() << "area " << i << " (" << areas[i].X << ", " << areas[i].Y << ", " << areas[i].X1 << ", "
                          << areas[i].Y1 << "): " << found[i].size() << " children, the rule " << expected[i].size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ShiftTree, testing::ValuesIn(Layouts()),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// The work of a crowded band grows with its objects: 20,000 one-pixel memos in rows of 700 (as
// a band fills up) look at about as many areas each as 5,000 do, and at a few rows' worth, not
// at every object after them.
TEST(ShiftTreeWork, GrowsWithTheObjectsOfABand)
{
    const auto perObject = [](int count) {
        int64_t examined = 0;
        const std::vector<TrpRectArea> areas = BandAreas(718, Grid(count, 700, 1, 1));
        const std::vector<std::vector<int>> children = ShiftTreeChildren(areas, &examined);
        // The tree itself: the band moves the first row, each memo the one below it.
        EXPECT_EQ(children.front().size(), 700u);
        EXPECT_EQ(children[1], std::vector<int>{701});
        return double(examined) / count;
    };
    const double few = perObject(5000);
    const double many = perObject(20000);
    EXPECT_LT(many, 1.3 * few);
    EXPECT_LT(many, 3 * 700.0); // about two rows after each
}

namespace {

// The alias the dictionary's rule gives: probed downwards by halving from 10000, then counted
// upwards, against the names taken.
QString RuleName(const QSet<QString>& taken, const QString& base)
{
    const auto has = [&](int number) { return taken.contains((base + QString::number(number)).toLower()); };
    int number = 10000;
    while (number > 1 && !has(number))
        number /= 2;
    while (has(number))
        ++number;
    return base + QString::number(number);
}

} // namespace

// Aliases given one after another, other names added among them (as a prepared file's are, in
// any case): each is the rule's name, and finding it takes a few look-ups, not a count through
// every alias of its stem.
TEST(DictionaryUniqueName, ManyAliasesOfOneStemAreTheRulesNamesAndCostFewLookUps)
{
    TrpDictionary dictionary;
    QSet<QString> taken;
    constexpr int kAliases = 6000;
    int64_t most = 0; // look-ups of the dearest alias
    for (int i = 0; i < kAliases; ++i) {
        if (i % 397 == 0) {
            const QString other = QStringLiteral("M%1").arg(3 * i + 17);
            dictionary.Add(other, QStringLiteral("Page0.Other"), nullptr);
            taken.insert(other.toLower());
        }
        const QString base = i % 5 == 0 ? QStringLiteral("b") : QStringLiteral("m");
        const QString expected = RuleName(taken, base);
        const int64_t before = dictionary.LookUps();
        const QString alias = dictionary.AddUnique(base, QStringLiteral("Page0.Memo"), nullptr);
        ASSERT_EQ(alias, expected) << "alias " << i;
        taken.insert(alias.toLower());
        most = std::max(most, dictionary.LookUps() - before);
    }
    // The probe downwards takes up to 14, the count upwards goes on from where it last ended.
    EXPECT_LE(most, 40);
    EXPECT_LT(dictionary.LookUps(), int64_t{20} * kAliases);
}
