#pragma once

// Bounds for what a metafile may ask for. The decoder refuses a picture past them before
// anything is drawn; the player relies on them for what it makes of the checked records.

#include <QtGlobal>

#include <cstdint>

inline constexpr qsizetype kMaxMetafileBytes = 64 * 1024 * 1024;
inline constexpr int64_t kMaxMetafileRecords = 1000000;
// The picture's frame, in pixels at 96 per inch.
inline constexpr double kMaxMetafileSide = 100000;
// Pixels of one bitmap inside a metafile, and of all its bitmaps together.
inline constexpr int64_t kMaxMetafileBitmapPixels = 16 * 1024 * 1024;
inline constexpr int64_t kMaxMetafileBitmapBudget = 4 * kMaxMetafileBitmapPixels;
// Rectangles of one region.
inline constexpr int64_t kMaxMetafileRegionRects = 65536;
