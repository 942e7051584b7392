#pragma once

#include "report/core/gui/MetafileDecoder.h" // kMaxMetafileBytes

#include <QtGlobal>

// How long one picture may be. One bound serves every kind and every reader: a picture file or
// blob read, a raster picture decoded, a metafile drawn (the metafile decoder's own limit).
inline constexpr qsizetype kMaxPictureBytes = kMaxMetafileBytes;

// What a report file or a prepared report carries of one picture: more than is drawn, so that
// a picture past the drawing limits is kept as it is and stands as the placeholder with its
// reason, rather than the whole file being refused. The XML limits (kMaxXMLTagLength,
// kMaxPropDataBytes) are made to hold it as hexadecimal text.
inline constexpr qsizetype kMaxHeldPictureBytes = 2 * kMaxPictureBytes;
