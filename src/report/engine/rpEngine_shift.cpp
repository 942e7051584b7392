// The shift tree of a band: which objects move which when one grows, found top down for each
// area from where its bottom lies, as far as what lies below it leaves something to find.

#include "rpEngine_shift.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

namespace {

constexpr double kTolerance = kRectAreaTolerance;
// Past this size the sums of a coordinate and the tolerance are no longer exact enough for the
// bounds the walk below keeps: such bands take every pair by the rule.
constexpr double kLargestWalkedCoordinate = 1e9;

// Whether B may be a shift child of A, before the areas between them are asked.
bool MayMove(const TrpRectArea& a, const TrpRectArea& b)
{
    return !a.InterceptsY(b) && a.Y < b.Y && a.InterceptsX(b);
}

// Whether C, lying between A and B in the order, moves B in A's stead: it overlaps neither of
// them vertically and overlaps the horizontal part they share.
bool MovesInstead(const TrpRectArea& a, const TrpRectArea& b, const TrpRectArea& c, const TrpRectArea& across)
{
    return !c.InterceptsY(a) && !c.InterceptsY(b) && c.InterceptsX(across);
}

// Every pair, and every area between each pair, by the rule itself.
std::vector<std::vector<int>> ByTheRule(std::span<const TrpRectArea> areas, int64_t& examined)
{
    const int count = static_cast<int>(areas.size());
    std::vector<std::vector<int>> children(areas.size());
    for (int i = 0; i < count; ++i) {
        const TrpRectArea& a = areas[static_cast<size_t>(i)];
        for (int j = i + 1; j < count; ++j) {
            const TrpRectArea& b = areas[static_cast<size_t>(j)];
            ++examined;
            if (!MayMove(a, b))
                continue;
            const std::unique_ptr<TrpRectArea> across = a.InterceptX(b);
            bool nearer = false;
            for (int k = i + 1; k < j && !nearer; ++k) {
                ++examined;
                nearer = MovesInstead(a, b, areas[static_cast<size_t>(k)], *across);
            }
            if (!nearer)
                children[static_cast<size_t>(i)].push_back(j);
        }
    }
    return children;
}

bool Walkable(const TrpRectArea& a)
{
    const auto within = [](double v) { return std::isfinite(v) && std::abs(v) <= kLargestWalkedCoordinate; };
    return within(a.X) && within(a.Y) && within(a.X1) && within(a.Y1) && a.X1 >= a.X && a.Y1 >= a.Y;
}

// No higher than twice the tolerance: such an area may lie beside another's top edge without
// overlapping it vertically, so it is asked by the rule wherever it lies.
bool Flat(const TrpRectArea& a)
{
    return !(a.Y1 > a.Y + 2 * kTolerance);
}

// The areas that lie between A and the areas still to come, below A and wholly above those,
// by the horizontal extents that count for InterceptsX: (X + tolerance, X1 - tolerance). The
// extents wider than nothing are kept as disjoint open intervals (merged where they overlap,
// not where they only touch); the others apart.
class Between {
public:
    void Add(const TrpRectArea& c)
    {
        const double lo = c.X + kTolerance;
        const double hi = c.X1 - kTolerance;
        if (lo < hi)
            AddInterval(lo, hi);
        else
            narrow_.emplace(hi, lo);
    }

    // Whether one of them overlaps the shared part [u, v] as InterceptsX asks: lo < v and u < hi.
    bool Overlaps(double u, double v) const
    {
        const auto after = wide_.lower_bound(v);
        if (after != wide_.begin() && std::prev(after)->second > u)
            return true;
        // A narrow one has lo >= hi: past v in hi, past v in lo too.
        for (auto it = narrow_.upper_bound(u); it != narrow_.end() && it->first < v; ++it)
            if (it->second < v)
                return true;
        return false;
    }

    // Whether every area that may still be moved by A overlaps one of them in the part it shares
    // with A: A's extent is covered (for a narrow A, its whole width strictly inside).
    bool Cover(const TrpRectArea& a) const
    {
        const double lo = a.X + kTolerance;
        const double hi = a.X1 - kTolerance;
        if (lo < hi) {
            const auto after = wide_.upper_bound(lo);
            return after != wide_.begin() && std::prev(after)->second >= hi;
        }
        const auto after = wide_.lower_bound(a.X);
        return after != wide_.begin() && std::prev(after)->second > a.X1;
    }

    void Clear()
    {
        wide_.clear();
        narrow_.clear();
    }

private:
    void AddInterval(double lo, double hi)
    {
        auto next = wide_.upper_bound(lo);
        if (next != wide_.begin()) {
            const auto previous = std::prev(next);
            if (previous->second > lo) {
                lo = previous->first;
                hi = std::max(hi, previous->second);
                wide_.erase(previous);
            }
        }
        while (next != wide_.end() && next->first < hi) {
            hi = std::max(hi, next->second);
            next = wide_.erase(next);
        }
        wide_.emplace(lo, hi);
    }

    std::map<double, double> wide_;        // lo -> hi, disjoint
    std::multimap<double, double> narrow_; // hi -> lo, lo >= hi
};

// The walk: for each area A, the areas after it in the order, from the first that may lie
// wholly below it. An area that overlaps A vertically neither moves with A nor stands between
// it and another, so those before that point are passed over, but the flat ones (asked by the
// rule). Each area that lies below A becomes one that stands between A and the areas after it
// once those lie wholly below it too (the order is by top: from the first whose top is past its
// bottom); from then on one test of the extents asks them all. The walk ends when they cover
// A's width: nothing after can be moved by A.
std::vector<std::vector<int>> Walked(std::span<const TrpRectArea> areas, int64_t& examined)
{
    const int count = static_cast<int>(areas.size());
    std::vector<std::vector<int>> children(areas.size());
    std::vector<int> flat; // the flat objects, in order
    for (int k = 1; k < count; ++k)
        if (Flat(areas[static_cast<size_t>(k)]))
            flat.push_back(k);
    const auto top = [&](int k) { return areas[static_cast<size_t>(k)].Y; };

    Between settled;
    std::multimap<double, int> waiting; // lying below A, not yet wholly above what comes: by where that starts
    for (int i = 0; i < count; ++i) {
        const TrpRectArea& a = areas[static_cast<size_t>(i)];
        std::vector<int>& found = children[static_cast<size_t>(i)];
        settled.Clear();
        waiting.clear();
        // The band's own area stands before the objects whatever their tops: all are walked.
        int from = i + 1;
        if (i > 0) {
            const double sinceTop = a.Y1 - 2 * kTolerance;
            int low = i + 1;
            int high = count;
            while (low < high) {
                const int middle = low + (high - low) / 2;
                if (top(middle) < sinceTop)
                    low = middle + 1;
                else
                    high = middle;
            }
            from = low;
        }
        // The areas waiting whose bottom the order has passed at this top stand between A and
        // every area from here on.
        const auto settle = [&](double at) {
            while (!waiting.empty() && waiting.begin()->first <= at) {
                settled.Add(areas[static_cast<size_t>(waiting.begin()->second)]);
                waiting.erase(waiting.begin());
            }
        };
        const auto visit = [&](int k) {
            const TrpRectArea& b = areas[static_cast<size_t>(k)];
            ++examined;
            settle(b.Y);
            if (MayMove(a, b)) {
                const std::unique_ptr<TrpRectArea> across = a.InterceptX(b);
                bool nearer = settled.Overlaps(across->X, across->X1);
                // Only a flat area can lie wholly below one whose bottom is still to come.
                if (!nearer && Flat(b))
                    for (auto it = waiting.begin(); it != waiting.end() && !nearer; ++it) {
                        ++examined;
                        nearer = MovesInstead(a, b, areas[static_cast<size_t>(it->second)], *across);
                    }
                if (!nearer)
                    found.push_back(k);
            }
            // It may stand between A and the areas after it when it lies below A and within A's width.
            if (!b.InterceptsY(a) && b.X + kTolerance < a.X1 && a.X < b.X1 - kTolerance)
                waiting.emplace(b.Y1 - kTolerance, k);
        };
        for (auto it = std::upper_bound(flat.begin(), flat.end(), i); it != flat.end() && *it < from; ++it)
            visit(*it);
        for (int k = from; k < count; ++k) {
            settle(top(k));
            if (settled.Cover(a))
                break;
            visit(k);
        }
    }
    return children;
}

} // namespace

std::vector<std::vector<int>> ShiftTreeChildren(std::span<const TrpRectArea> areas, int64_t* examined)
{
    int64_t work = 0;
    const bool walkable = std::all_of(areas.begin(), areas.end(), Walkable);
    std::vector<std::vector<int>> children = walkable ? Walked(areas, work) : ByTheRule(areas, work);
    if (examined != nullptr)
        *examined += work;
    return children;
}
