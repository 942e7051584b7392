#pragma once

#include "report/core/gui/MetafileLimits.h" // kMaxMetafileBytes

#include <QtGlobal>

// How long one picture may be. One bound serves every kind and every reader: a picture file or
// blob read, a raster picture decoded, a metafile drawn (the metafile decoder's own limit).
inline constexpr qsizetype kMaxPictureBytes = kMaxMetafileBytes;

// What a report file or a prepared report carries of one picture: more than is drawn, so that
// a picture past the drawing limits is kept as it is and stands as the placeholder with its
// reason, rather than the whole file being refused. The XML limits (kMaxXMLTagLength,
// kMaxPropDataBytes) are made to hold it as hexadecimal text. A longer picture, wherever it
// comes from (a file, a data field, a report file's value), keeps its kind and length only
// (TrpPicture::SetOmitted) and stands as the same placeholder, before the run and after it.
inline constexpr qsizetype kMaxHeldPictureBytes = 2 * kMaxPictureBytes;
// The most bytes a file carries in one value: a picture as long as kMaxHeldPictureBytes with
// what names it (its property's name, kind and length). A reader keeps no more of a value.
inline constexpr qsizetype kMaxHeldValueBytes = kMaxHeldPictureBytes + 64 * 1024;
