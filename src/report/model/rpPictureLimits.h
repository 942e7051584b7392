#pragma once

#include "report/core/gui/MetafileLimits.h" // kMaxMetafileBytes

#include <QtGlobal>

// How long a picture read into memory may be: a linked picture file longer than this stands
// where it is (kept as its kind, length and file, and read from there as it is drawn or saved),
// and a metafile longer is not drawn (the metafile decoder's own limit). A raster picture is
// bounded by its pixels, never by its bytes (report/core/gui/PictureBounds.h): a BMP's bytes are
// three or four a pixel.
inline constexpr qsizetype kMaxPictureBytes = kMaxMetafileBytes;

// What a report file or a prepared report carries of one picture in memory: more than a
// metafile is drawn at, so that a metafile past the drawing limits is kept as it is and stands
// as the placeholder with its reason, rather than the whole file being refused. The XML limits
// (kMaxXMLTagLength, kMaxPropDataBytes) are made to hold it as hexadecimal text. A longer
// picture, wherever it comes from (a file, a data field, a report file's value), keeps its kind,
// its length and where its bytes stand (TrpPicture::SetOmitted): a raster picture is drawn from
// there while they stand there as they were read, a metafile (and a picture whose bytes are
// nowhere) stands as the placeholder, before the run and after it.
inline constexpr qsizetype kMaxHeldPictureBytes = 2 * kMaxPictureBytes;
// The most bytes a file carries in one value: a picture as long as kMaxHeldPictureBytes with
// what names it (its property's name, kind and length). A reader keeps no more of a value.
inline constexpr qsizetype kMaxHeldValueBytes = kMaxHeldPictureBytes + 64 * 1024;
