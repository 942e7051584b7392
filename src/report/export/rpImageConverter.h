#pragma once

// Pictures of the exports as files: six formats by type, their extensions, and a GIF writer
// of the exports' own (GIF89a, one global 256-colour table, LZW).

#include <QString>

#include <cstdint>

class QIODevice;
class QImage;
class TrpReport;
struct MetafileDrawing;

enum TrpPictureType : int { gpPNG, gpBMP, gpEMF, gpWMF, gpJPG, gpGIF };

// The most pixels an export draws one view into. A view shows no more than its page, and a
// page at the exports' resolutions (96 per inch for the table exports, three times that for
// the PDF's memos) stays well within this; a view larger than its page is drawn at a lower
// resolution instead of allocating gigabytes for parts no reader can show.
inline constexpr int64_t kMaxExportPicturePixels = int64_t{4096} * 4096;

// A view whose picture could not be had even within the budget: the report's error (through
// its silent mode), or an exception without a report. Never left out without a word.
void ReportPictureNotDrawn(TrpReport* report, const QString& viewName);

// "png", "bmp", "emf", "wmf", "jpg", "gif" by type; any other value gives an empty text.
QString PictureExtension(int type);

// Writes the picture in the format of `type`. PNG keeps the pixels of colour 0x123456 (red
// 0x56, green 0x34, blue 0x12) transparent. gpEMF and gpWMF write a metafile that draws the
// picture as a device-independent bitmap of its size; the Windows metafile carries the
// placeable header. A failure of the image writer raises.
void SaveGraphicAs(const QImage& graphic, QIODevice& stream, TrpPictureType type);
// A recorded drawing in the format of `type`: itself as an enhanced or Windows metafile, or
// played onto a bitmap of its size for the other formats (on the transparent colour for PNG,
// on white otherwise).
void SaveGraphicAs(const MetafileDrawing& graphic, QIODevice& stream, TrpPictureType type);

// The picture as a file: written whole or not at all (an older file stays as it was).
void SaveGraphicToFile(const QImage& graphic, const QString& fileName, TrpPictureType type);

// GIF89a: the picture reduced to at most 256 colours, the graphic-control and comment
// extensions, LZW data in sub-blocks of 254 bytes.
void WriteGIF(QIODevice& stream, const QImage& bitmap);
