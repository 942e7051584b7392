#pragma once

// Metafile pictures drawn from their bytes: each decoded once (MetafileDecoder.h) and kept,
// then played (MetafilePlayer.h) on whatever painter asks. Every place that draws a picture
// comes here.

#include "MetafileDecoder.h"
#include "MetafileFonts.h"
#include "MetafileWork.h"
#include "RecentlyUsed.h"

#include <QByteArray>
#include <QRectF>
#include <QRgb>

#include <functional>
#include <optional>
#include <vector>

class QImage;
class QPainter;

// The decoded picture of these bytes: decoded once and kept, the most recently used first,
// while the bytes of the pictures kept fit the cache's budget (the one just used stays
// whatever its size), so repainting a page does not check it again. The cache shares the
// bytes rather than copying them. The reference holds until the next call, which may drop the
// entry: keep the picture's shared pointer to hold it longer.
const MetafileImage& CachedMetafile(const QByteArray& bytes);

// Plays the metafile scaled into `target`, within it (vector drawing: paths, text and
// bitmaps on the painter's device), as far as the picture's work budget goes: `played`, when
// given, tells whether it was drawn whole (see MetafileWork.h). Answers false, drawing
// nothing, when the bytes were refused.
// What lies under a picture, painted by the caller on a painter of the same coordinates as its
// own: a picture whose records combine what they draw with what is drawn already (raster
// operations), on a device that cannot read its pixels back (a printer), is played on a
// bitmap of what lies under it, as the screen plays it on the page.
using MetafileUnderneath = std::function<void(QPainter&)>;

// `underKey`, when given, says that what `underneath` paints depends on that key alone (a view's
// own opaque background covering the target): the bitmaps such a picture is flattened on are
// kept under it, so that the picture drawn again at the same size and place within a device
// pixel (a stamp on every page) is placed from them, played and written once.
bool DrawMetafile(QPainter& painter, const QRectF& target, const QByteArray& bytes, MetafilePlayed* played = nullptr,
                  const MetafileUnderneath& underneath = {}, const QByteArray& underKey = {});

// The rectangle around the pixels of a bitmap of 32 bits a pixel (RGB32 or ARGB32) other than
// `ground`; empty where every pixel is it. What a picture played over white and over black
// changes there is all it can change over anything (a raster operation works on each bit of
// what lies under it).
QRect PixelsOtherThan(const QImage& image, QRgb ground);

// The reach of a drawing that combines what it draws with what lies under it (raster operations,
// inverted regions): the parts of a bitmap of `size` where it can change anything at all, whatever
// lies under it. `draw` draws it on a band of the bitmap (its rows from `top`) filled with
// `ground`, white and then black: a raster operation works on each bit of what lies under it, so
// a pixel it leaves as it was on both it leaves so over anything. The bands hold at most a
// million pixels, filled, drawn on and looked at while they stay in the processor's cache, and
// the reach is kept band by band, and within a band by the runs of columns it changes: a stamp
// whose marks stand far apart (two corners of a page, the two ends of a row, its edges) reaches
// its marks, not the rectangle around them. Each part is grown by two pixels within the bitmap
// (the edges a reader smooths, drawings a fraction of a pixel apart); a part joins its neighbour
// in the band, or one of the band above, where the rectangle around both costs at most a quarter
// more than the two (a mark straddling two bands is one part). None where it changes nothing;
// nothing at all when a band could not be had.
using ReachDrawing = std::function<void(QImage& band, int top, QRgb ground)>;
std::optional<std::vector<QRect>> DrawingReach(QSize size, const ReachDrawing& draw);

// Lets go of the bitmaps flattened pictures were kept on (a print's end: its file holds them).
void ForgetFlattenedPictures();
// Lets go of the decoded metafiles too, and of the faces their text fell back on (a preview's,
// a print's or an export's end): the next drawing decodes what it shows.
void ForgetDecodedMetafiles();
// What the decoded metafiles and the flattened bitmaps hold now.
TrpKeptCount KeptMetafilesCount();
TrpKeptCount KeptFlattenedCount();
// How many times a picture has been played on bitmaps over what lies under it since the program
// started: what the kept ones spare a stamp on every page is counted, not timed.
uint64_t FlattenedPlays();
// How many pixels of such bitmaps have been played on since the program started (finding where a
// picture can change anything counted too): what a stamp costs a page, counted.
uint64_t FlattenedPixels();
// Of those, the pixels on which what lies under a picture was drawn and the picture played over
// it: a stamp's square, page after page, where the stamp changes nothing around it.
uint64_t FlattenedUnderPixels();
// The most pixels of one bitmap a picture's reach has been found on since the program started.
uint64_t LargestReachBand();
