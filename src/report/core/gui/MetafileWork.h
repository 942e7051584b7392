#pragma once

// The drawing work one metafile picture may take. The decoder's limits (bytes, records,
// bitmap pixels, rectangles of one region) bound what a picture holds, not what drawing it
// costs: a record of a few bytes can fill the whole target, a clip region of 65,536
// rectangles is set again after every restored save level, a path of a million points goes
// through the stroker. So the player counts the work of every record before it draws it, in
// one budget per picture, and a picture whose work passes the budget is drawn as far as it
// goes: the rest is left out and the reason is told, as for a picture that is not drawn.
//
// Each kind of work has its cost in units (about a nanosecond of drawing on this kind of
// machine each); the budget holds about a second of drawing. The costs are what the player
// counts, whatever the device: the same picture is cut at the same record on the screen, on
// paper and in an export. The pixels and the glyph outlines, whose work grows with the size a
// picture is drawn at, are counted in the picture's own pixels (its frame at its own size, 96 to
// the inch, within kMetafileOwnPixels), not the device's: a page of a hundred layers drawn whole
// on the screen is drawn whole at a printer's resolution too. What the device does for them is
// counted as well, against kDeviceWorkAllowance budgets: a picture drawn finer than its own size
// (an export at three times the screen's) may take that many times its second there, and one
// stretched far past its own size on a fine device still ends within that time.

#include <array>
#include <cstddef>
#include <cstdint>

enum class MetafileWork {
    Records,    // records played
    PathPoints, // points of the figures filled, regions as paths included
    Strokes,    // points and dashes of the lines stroked
    Triangles,  // the flat pieces gradient triangles are shaded with
    RegionRects, // rectangles of the regions built, filled, framed or combined
    SaveLevels, // device contexts saved
    ClipRects,  // rectangles of the clips set on the painter
    Characters, // characters of the texts drawn a glyph to a character
    Pixels,     // pixels of the target that fills, lines, texts and bitmaps cover
    GlyphOutlines, // glyphs filled as outlines, by their size on the target (GlyphOutlineWork)
    ShapedCharacters, // characters of the texts laid out whole by the shaper
};
inline constexpr int kMetafileWorkKinds = 11;

// A character that Qt's shaper lays out (its script items found, each item's face looked up, its
// glyphs placed) takes 1 to 2 us in an ordinary build: counted at 5 us, a picture shapes up to
// 200,000 characters, so a text far longer than its picture (tens of thousands of accented
// letters) is still drawn whole. Under the address sanitizer (the fuzzers and the sanitized
// replays) the same character takes a hundred times that and more, every allocation of the shaper
// (several for each item of a script) paying for its stack: there it is counted at 50 us, so that
// a picture shapes no more than 20,000 characters (the rest left out and said) within the fuzzers'
// time.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int64_t kShapedCharacterCost = 50000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int64_t kShapedCharacterCost = 50000;
#else
inline constexpr int64_t kShapedCharacterCost = 5000;
#endif
#else
inline constexpr int64_t kShapedCharacterCost = 5000;
#endif

// The units one item of each kind costs, in the order of MetafileWork.
inline constexpr std::array<int64_t, kMetafileWorkKinds> kMetafileWorkCosts = {
    200,  // a record
    100,  // a point of a filled figure
    600,  // a point or dash of a stroked line
    3000, // a piece of a gradient triangle
    150,  // a rectangle of a region
    3000, // a saved device context (a copy of all of it, in memory new to the process)
    100,  // a rectangle of a clip set on the painter
    3000, // a character
    2,    // a pixel covered
    300,  // a unit of a glyph outline's work
    kShapedCharacterCost, // a character laid out whole by the shaper (ShapedCharacters), and drawn
};

// A glyph whose em on the target is no more than kCachedGlyphPixels pixels is drawn from the
// glyph cache, a small bitmap made once for each glyph and size (Qt's own bound): its work is
// its character's and the pixels of its cell. A larger one is filled as its outline, at about a
// unit of work for each pixel of its em e (the rows it spans, the edges it crosses in each) and,
// as it grows, for the pixels it fills: GlyphOutlineWork(e) units, however little of it is seen.
// A glyph of an em past kGlyphOutlineSeen times the side of what can be seen is cut to what can
// be seen before it is filled, and counts as one of that em.
inline constexpr double kCachedGlyphPixels = 64;
inline constexpr double kGlyphOutlineAreaEm = 300;
inline constexpr double kGlyphOutlineSeen = 2;

inline double GlyphOutlineWork(double em)
{
    return em * (1 + em / kGlyphOutlineAreaEm);
}

// The pixels a line's stroke counts as, for each pixel of its length. A line through the
// stroker (any pen wider than the cosmetic one) is filled as an outline by the antialiasing
// rasteriser, whose work follows the edges it crosses row by row: each pixel under such a line
// costs about 180 filled pixels, and a thin one as much as a line 9 pixels wide. A
// cosmetic line is drawn by Qt's line drawer at about ten filled pixels' work a pixel of length.
inline constexpr double kStrokedPixelWeight = 180;
inline constexpr double kThinnestStrokeCounted = 9;
inline constexpr double kCosmeticLinePixels = 10;

// Qt's antialiasing rasteriser fills a figure in bands of rows, as many bands as the figure's
// cells (the pixels its edges pass through, at most its box) need at about kRasterBandCells
// each, up to one a row. In every band it walks all the figure's edges again, and an edge that
// crosses the band over every row the edge spans: a figure of many long edges over the same
// rows (a zigzag across the picture, thousands of triangles in one path) costs about the square
// of its height for each edge. One such step costs about kRasterStepPixels filled pixels.
// The first band's walk is in the cost of the figure's points.
inline constexpr double kRasterBandCells = 100;
inline constexpr double kRasterStepPixels = 10;

// What one picture may take: about a second of drawing.
inline constexpr int64_t kMetafileWorkBudget = int64_t{1000} * 1000 * 1000;

// The most pixels a picture's own frame counts as: a little more than an A3 page at 96 to the
// inch. A larger frame (a poster, a header whose units make it metres wide) counts as if shrunk
// to this area, so that a fill of its whole frame costs what one of a large page does.
inline constexpr double kMetafileOwnPixels = double(int64_t{1} << 21);
// How many budgets of the device's own pixel and outline work a picture may take: drawn at its
// own size up to four times finer each way (a printer's 288 to the inch against the screen's
// 96), the picture's own count ends it first, the same on every road.
inline constexpr int64_t kDeviceWorkAllowance = 16;

class MetafileWorkBudget {
public:
    explicit MetafileWorkBudget(int64_t units = kMetafileWorkBudget)
        : left_(units), deviceLeft_(units > 0 ? units * kDeviceWorkAllowance : 0)
    {
    }

    // Takes the work of `count` items of `kind`. When it is more than is left, nothing is
    // taken, the budget is spent for good and the answer is false: the work is not to be done.
    bool Take(MetafileWork kind, double count)
    {
        if (spent_)
            return false;
        const double units = count * double(kMetafileWorkCosts[std::size_t(kind)]);
        if (!(units <= double(left_))) {
            spent_ = true;
            exhausted_ = kind;
            return false;
        }
        const auto taken = int64_t(units);
        left_ -= taken;
        taken_[std::size_t(kind)] += taken;
        return true;
    }
    // Takes work that grows with the size drawn: `own` items of `kind` counted in the picture's
    // own pixels, `device` in the device's, the latter against the device's allowance. False,
    // taking nothing, when either passes what is left.
    bool TakeMeasured(MetafileWork kind, double own, double device)
    {
        if (spent_)
            return false;
        const double deviceUnits = device * double(kMetafileWorkCosts[std::size_t(kind)]);
        if (!(deviceUnits <= double(deviceLeft_))) {
            spent_ = true;
            exhausted_ = kind;
            return false;
        }
        if (!Take(kind, own))
            return false;
        deviceLeft_ -= int64_t(deviceUnits);
        return true;
    }
    bool Spent() const { return spent_; }
    // The kind whose work found the budget spent.
    MetafileWork Exhausted() const { return exhausted_; }
    int64_t Left() const { return left_; }
    // The units taken by each kind so far.
    int64_t Taken(MetafileWork kind) const { return taken_[std::size_t(kind)]; }

private:
    int64_t left_;
    int64_t deviceLeft_; // of the device's measured work (TakeMeasured)
    bool spent_ = false;
    MetafileWork exhausted_ = MetafileWork::Records;
    std::array<int64_t, kMetafileWorkKinds> taken_{};
};

// How a picture was played: whole, or as far as its budget went, or without the records whose
// bitmaps could not be read.
struct MetafilePlayed {
    bool Whole = true;         // nothing left out
    bool BudgetSpent = false;  // the budget ended the drawing
    MetafileWork Exhausted = MetafileWork::Records; // when the budget is spent: the work that passed it
    int64_t RecordsPlayed = 0;                     // records played whole (the one it stopped in is not)
    int64_t Records = 0;                           // records the picture holds
    // Records left out because their bitmap could not be read (the decoder's and the player's
    // together), and the first one's number in the file.
    int64_t LeftOut = 0;
    int64_t FirstLeftOut = -1;
    // On a device that cannot read back what lies under a picture (paper), a picture that
    // combines its drawing with it is flattened on bitmaps of the device's pixels, of at most
    // FlattenedPixels together: past that, at FlattenedDpi instead of the device's DeviceDpi
    // (0 when at the device's own).
    int FlattenedDpi = 0;
    int DeviceDpi = 0;
    int64_t FlattenedPixels = 0;
};
