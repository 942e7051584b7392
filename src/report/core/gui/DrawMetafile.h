#pragma once

// Metafile pictures drawn from their bytes: each decoded once (MetafileDecoder.h) and kept,
// then played (MetafilePlayer.h) on whatever painter asks. Every place that draws a picture
// comes here.

#include "MetafileDecoder.h"
#include "MetafileFonts.h"
#include "MetafileWork.h"

#include <QByteArray>
#include <QRectF>

#include <functional>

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

bool DrawMetafile(QPainter& painter, const QRectF& target, const QByteArray& bytes, MetafilePlayed* played = nullptr,
                  const MetafileUnderneath& underneath = {});
