#pragma once

// Which objects of a band move which when one of them grows: the shift tree, as areas.

#include "report/model/rpUtils.h" // TrpRectArea

#include <cstdint>
#include <span>
#include <vector>

// The shift children of every area: `areas` is the band's auxiliary area (0) followed by its
// objects sorted by top. An area B is a shift child of an earlier area A when the two do not
// overlap vertically, A's top is above B's, they overlap horizontally, and no area between them
// in the order overlaps neither of them vertically and overlaps the horizontal part they share
// (that one moves B instead). The answer holds, for each area, the indices of its children in
// the order of `areas`.
//
// Areas of a sound size (finite, not turned inside out) are gone through top down once for each
// area, from where its bottom lies until what lies below it covers it across its width: a band
// of thousands of objects costs about the objects beside and below each, not the square of
// their count. Any other band takes every pair, and every area between each pair, by the rule.
// `examined`, when given, grows by the areas looked at (the work the band cost).
std::vector<std::vector<int>> ShiftTreeChildren(std::span<const TrpRectArea> areas, int64_t* examined = nullptr);
