#pragma once

// Bitmaps handed to a device that keeps what it is drawn: a PDF writer (the printer's PDF
// file) and a printer's queue, both Qt's PDF engine. That engine writes an image object for
// each QImage it meets and writes it again only for another QImage: a picture drawn on 3,000
// rows, decoded again for each, was 3,000 objects. Here the same pixels are the same QImage
// (kept while they fit a budget, until the print ends), so the file holds each bitmap once.
// And the engine compresses a bitmap as a photograph (JPEG, its colour at half resolution)
// unless told to keep its pixels: here a photograph may be, while line art, charts,
// screenshots and small coloured detail keep every pixel.

#include "DeviceKind.h"
#include "RecentlyUsed.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

class QPaintDevice;
class QPainter;
class QRectF;

// Whether the image is compressed as a photograph (JPEG, its colour at half resolution): a
// picture of continuous tone (few of its pixels equal to their neighbour, where line art, a
// chart or a screenshot is mostly flat fills), colour or grey alike, whose colour at half
// resolution loses no sharp colour edge (small coloured text, a coloured line on its
// background), on an image large enough to be one. Every pixel counts, whatever the size: the
// same picture gets the same answer at every size, on paper and in the export.
bool LooksLikeAPhotograph(const QImage& image);

// Draws the image scaled into `target`. On a bitmap of ours it is the image itself; on a
// device that keeps what it is given, the one QImage of these pixels at the size they are sent
// at (the same for every call with equal pixels and size while it is kept): no denser than the
// device's dots under `target`, an image at or under them as it is, its pixels kept whole
// unless it is a photograph. The painter's settings are left as they were found.
void DrawImageForDevice(QPainter& painter, const QRectF& target, const QImage& image);
// The same for a picture known by `key` (its bytes' digest and how it is drawn) whose whole
// size is `full` and of which `image` is a decoding (at the size PixelsNeeded gave, or whole):
// the one QImage kept for the key at the size sent, made from `image` the first time. Only
// what is sent is kept, never the decoded picture, nor are its pixels looked at again.
void DrawImageForDevice(QPainter& painter, const QRectF& target, const QImage& image, const QByteArray& key, QSize full);
// Draws the QImage kept for the picture `key` of `full` pixels into `target`, as the call above
// drew it, and answers true; false where none is kept for it at the size it would be sent at
// (or the device keeps nothing): the caller then decodes the picture and draws it with its key.
// A picture drawn on every row of a list is decoded and sent once, however many rows repeat it
// and however many other pictures the list cycles through: on paper a keyed picture's bitmap
// let go past the budget gives back its pixels, while the image the PDF engine knows it by
// stays for the rest of the print.
bool DrawKeptImageForDevice(QPainter& painter, const QRectF& target, const QByteArray& key, QSize full);

// The pixels a picture of `full` pixels is decoded at to be drawn into `target`: on a bitmap the
// device pixels it covers, on paper the dots it is sent at (see DrawImageForDevice), never more
// than `full`; on any other device (a recording played later at any resolution: the metafile of
// an export) the dots a printer's 600 an inch gives it, a drawing's unit being 96 an inch.
QSize PixelsNeeded(const QPainter& painter, const QRectF& target, QSize full);

// A device that writes the image of a greyscale photograph itself: Qt's PDF engine writes
// every JPEG in three channels, where a grey picture needs its brightness alone. Told when the
// engine is given one (a photograph, every pixel of it grey) and when that drawing is done: what
// the engine wrote in between holds the image object, if it wrote one (none for an image it
// has met before).
class TrpGreyPhotographs {
public:
    virtual ~TrpGreyPhotographs() = default;
    virtual void Before(const QImage& image) = 0;
    virtual void After() = 0;
};

// The writer of the greyscale photographs drawn on `device` (a PDF writer), or none (nullptr).
void SetGreyPhotographsOf(const QPaintDevice* device, TrpGreyPhotographs* writer);

// Lets go of every bitmap kept for a device. A print ends with it: its file or job holds what
// it was given, and the next print keeps what it draws again.
void ForgetDeviceImages();
// What is kept for a device now: the bitmaps (those whose pixels were given back past the
// budget among them) and their bytes.
TrpKeptCount KeptDeviceImagesCount();
