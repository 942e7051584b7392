#pragma once

#include "rpFont.h"
#include "rpPictureLimits.h" // kMaxPictureBytes, kMaxHeldPictureBytes

#include "report/core/Colors.h"
#include "report/core/gui/DrawMetafile.h"   // MetafileUnderneath
#include "report/core/gui/MetafileWork.h"   // MetafilePlayed
#include "report/core/gui/QtConversions.h" // ToQColor, ToQFont

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <vector>

class QFont;
class QPainter;
class TrpPicture;
class TrpPictureSource;
struct TrpDrawContext;

// --- Device geometry

// Device coordinates and lengths are kept within +-kMaxDeviceCoordinate. Report geometry
// comes from files and scripts; far outside any page it would overflow the integer
// arithmetic of drawing. The bound leaves room to add two coordinates in 32 bits and stays
// inside what Qt's raster painting handles.
inline constexpr int32_t kMaxDeviceCoordinate = 1 << 22;

// The one conversion of drawing geometry from report units to device pixels: rounded half to
// the even neighbour, clamped to +-kMaxDeviceCoordinate; NaN gives 0.
int32_t RoundToDevice(double value) noexcept;

// --- Pictures

// How the bytes of a picture are recognised (the kinds a picture holds: "BMP", "JPEG",
// "PNG", "GIF", "WMF" for a placeable metafile, "EMF", "ICO"). The test order is fixed; each
// test needs its minimum length: "BM" and 14 bytes, FF D8 and 2, the PNG signature and 8,
// "GIF87a" or "GIF89a" and 6, the placeable-metafile key and 4, " EMF" at offset 40 and 44, a second 16-bit value 0 or 1
// and 6 (an icon). Empty text when nothing matches.
QString SniffPictureKind(QByteArrayView bytes);
// What is read of a picture too long to keep to tell its kind (SniffPictureKind's longest test
// and then some).
inline constexpr qsizetype kSniffedPictureBytes = 128;

// Whether the first 8 bytes of a stored blob are its header (16-bit 1, 16-bit 256, 32-bit
// length) rather than picture data: the stream holding it is exactly that length plus 8.
inline constexpr qsizetype kPictureBlobHeaderSize = 8;
bool IsPictureBlobHeader(QByteArrayView header, qint64 streamSize);

// Metafiles ("WMF", "EMF") are kept byte for byte and drawn through the metafile decoder
// (report/core/gui/DrawMetafile.h), which refuses damaged or hostile ones.
bool IsMetafileKind(QStringView kind);
// Why the decoder refuses these metafile bytes, in the user's words; empty when it draws them.
QString MetafileRefusal(const QByteArray& bytes);

// Decodes the bytes of a raster picture of a known kind ("BMP", "JPEG", "PNG", "GIF", "ICO")
// whole; a null image when they do not decode, or when the picture has more pixels than its
// readers go through (kMaxReadPicturePixels) or decodes to more than kMaxDecodedPicturePixels
// (PictureBounds.h): bounded by its pixels, never by its bytes.
QImage DecodePicture(QStringView kind, QByteArrayView bytes);
// The same decoded for a road that needs `needed` pixels (an invalid size: all of them): at the
// smallest size its reader gives that has at least that many both ways (JPEG's scaled decoding,
// the others' rows averaged in squares; GIF, ICO and run-length BMP whole), within
// kMaxDecodedPicturePixels. A picture decoded whole is read as DecodePicture reads it.
QImage DecodePicture(QStringView kind, const QByteArray& bytes, QSize needed);
// The same of a picture longer than a report holds, read from where it stands (its source) as
// it is decoded; a null image also where the source changed since it was read.
QImage DecodePicture(QStringView kind, const TrpPictureSource& source, QSize needed);
// The size its header gives a raster picture that stands in a source; invalid where it cannot be
// read.
QSize RasterPictureSize(QStringView kind, const TrpPictureSource& source);
// The decoded image of a raster picture as drawing takes it, at the size a road needs (see
// DecodePicture; a picture not held from its source): the same QImage for the same picture at
// the same size while it is kept, so that a picture drawn on every row of a list is decoded once
// at the size its view shows it, and a list of several pictures once each. Kept while the images
// fit a budget sized to what a page and a list show, until ForgetDrawnPictures. A null image for
// a metafile, and for a picture that does not decode.
QImage DrawnPicture(const TrpPicture& picture, QSize needed);
// A page about to be printed shows this picture in a view that needs `needed` pixels (see
// DrawnPicture): until ForgetExpectedPictures, the picture is decoded once for the most pixels
// any of its views on the page needs, and that decoding is drawn in each of them (a photograph
// shown in three sizes on every row was decoded for each size).
void ExpectDrawnPicture(const TrpPicture& picture, QSize needed);
void ForgetExpectedPictures();
// How many times a raster picture was decoded for drawing since the program started: what the
// kept pictures spare is counted, not timed.
uint64_t DecodedPictureCount();
// Lets go of the decoded pictures and of the bitmaps kept for a device (DeviceImages.h): a
// print or an export ends with it, so that the program does not keep what it went through.
void ForgetDrawnPictures();
// What the decoded pictures hold now: how many, and their bytes.
TrpKeptCount KeptDrawnPicturesCount();
// The kind of a picture file judged by its content: the sniffed kind, else the format Qt's
// readers recognise among "GIF" (and the others); empty when none.
QString DetectPictureFileKind(QByteArrayView bytes);
// The size in pixels at 96 per inch that a metafile's header gives (the placeable header's
// box and units per inch, the enhanced header's frame in hundredths of a millimetre); an
// empty size when the header is unusable.
QSize MetafileSize(QStringView kind, QByteArrayView bytes);

// Draws a picture scaled into `rect`. With `transparent` the pixels of `transparentColor`
// leave the destination unchanged; `smooth` scales with filtering. A metafile is drawn from
// its bytes as vectors stretched into the rectangle, without the transparent colour, which
// concerns bitmaps only. A picture that cannot be drawn (a raster `image` that did not decode
// from `bytes`, a metafile the decoder refuses) is drawn as the placeholder with the reason
// written in it, and the reason is answered, so that the caller can tell the user once its
// painting is over; an empty text when the picture was drawn. A metafile whose drawing passes
// its work budget is drawn as far as the budget goes, without the placeholder: the reason is
// answered too and `inPart` (when given) is set.
// `scale` is the device's pixels to a report pixel (the placeholder's lines are a report pixel
// wide on every device); `underneath` paints what lies under the picture, for a metafile that
// combines what it draws with it on a device that cannot read it back (DrawMetafile.h).
// A raster picture known by `deviceKey` (DevicePictureKey), of `full` pixels, is given to a device
// that keeps what it is drawn as the one bitmap kept for that key (DeviceImages.h); for a metafile
// `deviceKey` tells what `underneath` paints, where that is all it depends on (DrawMetafile's
// `underKey`).
QString DrawGraphic(QPainter& painter, const QRect& rect, QStringView kind, const QImage& image,
                    TColor transparentColor, bool transparent, bool smooth, const QByteArray& bytes = {},
                    bool* inPart = nullptr, double scale = 1, const MetafileUnderneath& underneath = {},
                    const QByteArray& deviceKey = {}, QSize full = {});
// What tells a raster picture drawn with these settings apart from every other on a device that
// keeps what it is drawn: its kind and bytes' digest (or, not held, where its bytes stand) and
// its transparent colour.
QByteArray DevicePictureKey(const TrpPicture& picture, bool transparent, TColor transparentColor);
// Why a picture of this kind cannot be drawn from these bytes, in the user's words (a raster
// picture: past the bounds of pixels, or not readable as its kind; a metafile: what the decoder
// refuses).
QString PictureRefusal(QStringView kind, const QByteArray& bytes);
// The same of a raster picture not held, from the source its bytes stand in.
QString PictureRefusal(QStringView kind, const TrpPictureSource& source);
// Why a picture will not be drawn, as far as can be told without drawing it (a run tells it as
// the picture joins the prepared pages): a raster picture's header unreadable or past a bound of
// pixels, a metafile the decoder refuses, a picture whose bytes are not there; empty where
// nothing tells so (a picture damaged past its header is told when it is drawn).
QString PictureCheck(const TrpPicture& picture);
// What the user is told of a picture drawn as the placeholder (or, `inPart`, a metafile drawn
// only in part): the object that shows it (its Name), its kind, the reason, and that the picture
// stays in the report as it is.
QString PictureNotDrawnMessage(const QString& object, QStringView kind, const QString& reason, bool inPart = false);
// Why a metafile was drawn only in part, in the user's words.
QString MetafileInPartReason(const MetafilePlayed& played);
// Draws the image at (x, y) unscaled, leaving out the pixels of its transparent colour (the
// colour of its bottom-left pixel).
void DrawBitmapTransparent(QPainter& painter, int x, int y, const QImage& image);
// The image with the pixels of `color` made fully transparent.
QImage MaskedByColor(const QImage& image, const QColor& color);

// What stands for a picture that cannot be drawn (and for a memo whose font cannot be used): a
// light grey box with both diagonals, the kind name (the font's) in the middle and, below it,
// the reason it was not drawn, as far as there is room. Its lines are a report pixel wide,
// `scale` device pixels (a printer's hairline would all but vanish from the page).
void DrawPicturePlaceholder(QPainter& painter, const QRect& rect, QStringView kind, const QString& reason = {},
                            double scale = 1);

// --- Plain text outside the text layout (object names in the designer)

// The Qt font of a report font at a drawing scale: its installed family (see
// rpFontResolver.h), its height in pixels times the scale, its styles.
QFont ReportQFont(const TrpFont& font, double scale);
// Writes one line of text with its top-left corner at (x, y), on `background` when that is
// valid, and hands it to the context's sink; answers its width in pixels.
int DrawTextLine(QPainter& painter, int x, int y, const QString& text, const QFont& font, const QColor& color,
                 const QColor& background, const TrpDrawContext& context);

// --- Object images

// The images of the report object kinds (16 x 16), by their index in the object image list.
// The list is empty until the designer installs its images; a null image then.
QImage ObjectImage(int index);
void SetObjectImages(std::vector<QImage> images);
// Installs images that are drawn only when the first one is asked for (drawing them costs a
// program's start-up more than anything else the designer does). SetObjectImages drops a
// source not yet drawn.
void SetObjectImageSource(std::function<std::vector<QImage>()> source);
// The index of the picture symbol among the object images.
inline constexpr int kPictureObjectImage = 3;
// What the designer shows in a picture object without a picture: the picture symbol at
// (x, y), or an outline of a framed landscape of the same 16 x 16 pixels while the object
// images are not installed.
void DrawPictureSymbol(QPainter& painter, int x, int y);
