#include "rpGraphicUtils.h"

#include "rpDrawContext.h"
#include "rpFont.h"
#include "rpFontResolver.h"

#include "rpRes.h"

#include "report/core/Rounding.h"
#include "report/core/gui/DeviceImages.h"
#include "report/core/gui/DrawMetafile.h"
#include "rpClass_views.h"
#include "rpPictureSource.h"

#include "report/core/gui/BmpReader.h"
#include "report/core/gui/ImageReaderMessages.h"
#include "report/core/gui/JpegReader.h"
#include "report/core/gui/PictureBounds.h"
#include "report/core/gui/PictureInput.h"
#include "report/core/gui/RecentlyUsed.h"
#include "report/core/gui/PngReader.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

// --- Device geometry

int32_t RoundToDevice(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    const double bounded = std::clamp(value, -double{kMaxDeviceCoordinate}, double{kMaxDeviceCoordinate});
    return static_cast<int32_t>(RoundHalfEven(bounded));
}

// --- Pictures

namespace {

uint16_t ReadUInt16(QByteArrayView bytes, qsizetype at)
{
    uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return qFromLittleEndian(value);
}

uint32_t ReadUInt32(QByteArrayView bytes, qsizetype at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return qFromLittleEndian(value);
}

constexpr uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;
constexpr uint32_t kEnhancedMetafileSignature = 0x464D4520; // " EMF"
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// A GIF's signature and version: "GIF87a" or "GIF89a".
constexpr char kGifSignature[] = "GIF8";

// Qt's names of the formats behind the picture kinds.
const char* QtFormatOf(QStringView kind)
{
    if (kind == u"BMP")
        return "bmp";
    if (kind == u"JPEG")
        return "jpeg";
    if (kind == u"PNG")
        return "png";
    if (kind == u"GIF")
        return "gif";
    if (kind == u"ICO")
        return "ico";
    return nullptr;
}

// The format Qt's reader is given for bytes that are no PNG stream (a PNG stream is read by
// PngReader): the kind's own, but for a picture said to be PNG, whose content decides. Qt's PNG
// handler would hand the bytes to libpng, whose default handler writes its error on stderr
// ("libpng error: Not a PNG file") for a signature damaged in a single byte.
QByteArray QtReaderFormat(const char* format)
{
    return std::strcmp(format, "png") == 0 ? QByteArray() : QByteArray(format);
}

} // namespace

QString SniffPictureKind(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(bytes[at]); };
    if (size >= 14 && byte(0) == 'B' && byte(1) == 'M')
        return QStringLiteral("BMP");
    if (size >= 2 && byte(0) == 0xFF && byte(1) == 0xD8)
        return QStringLiteral("JPEG");
    if (size >= 8 && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0)
        return QStringLiteral("PNG");
    // A GIF loaded from a file must stay one once the report is prepared (its picture cache
    // tells the kind from the bytes) and in a data field. Its signature starts with none of the
    // bytes tested above, and no metafile or icon starts with it.
    if (size >= 6 && std::memcmp(bytes.data(), kGifSignature, 4) == 0 && (byte(4) == '7' || byte(4) == '9') &&
        byte(5) == 'a')
        return QStringLiteral("GIF");
    // A metafile is known by its key or signature alone, so that a damaged one (cut short) is
    // named as what it is and refused by the metafile decoder with its reason.
    if (size >= 4 && ReadUInt32(bytes, 0) == kPlaceableMetafileKey)
        return QStringLiteral("WMF");
    if (size >= 44 && ReadUInt32(bytes, 40) == kEnhancedMetafileSignature)
        return QStringLiteral("EMF");
    if (size >= 6 && ReadUInt16(bytes, 2) <= 1)
        return QStringLiteral("ICO");
    return QString();
}

bool IsPictureBlobHeader(QByteArrayView header, qint64 streamSize)
{
    if (header.size() < kPictureBlobHeaderSize)
        return false;
    if (ReadUInt16(header, 0) != 1 || ReadUInt16(header, 2) != 256)
        return false;
    return qint64{ReadUInt32(header, 4)} + kPictureBlobHeaderSize == streamSize;
}

bool IsMetafileKind(QStringView kind)
{
    return kind == u"WMF" || kind == u"EMF";
}

QString MetafileRefusal(const QByteArray& bytes)
{
    const MetafileImage& image = CachedMetafile(bytes);
    const auto record = Variant(static_cast<int64_t>(image.Record));
    switch (image.Fault) {
    case MetafileFault::None:
        return image.IsValid() ? QString() : ResourceText(u"rnMetafileNotConverted");
    case MetafileFault::NotMetafile:
        return ResourceText(u"rnMetafileNotMetafile");
    case MetafileFault::BadHeader:
        return ResourceText(u"rnMetafileBadHeader");
    case MetafileFault::Truncated:
        return ResourceText(u"rnMetafileTruncated", {record});
    case MetafileFault::BadRecord:
        return ResourceText(u"rnMetafileBadRecord", {record});
    case MetafileFault::TooManyRecords:
        return ResourceText(u"rnMetafileTooManyRecords", {Variant(kMaxMetafileRecords)});
    case MetafileFault::TooLarge:
        return ResourceText(u"rnMetafileTooLarge", {Variant(static_cast<int64_t>(kMaxMetafileBytes))});
    case MetafileFault::BadFrame:
        return ResourceText(u"rnMetafileBadFrame", {Variant(static_cast<int64_t>(kMaxMetafileSide))});
    case MetafileFault::BitmapTooLarge:
        return ResourceText(u"rnMetafileBitmapTooLarge", {record, Variant(kMaxMetafileBitmapPixels)});
    case MetafileFault::BitmapsTooLarge:
        return ResourceText(u"rnMetafileBitmapsTooLarge", {Variant(kMaxMetafileBitmapBudget), record});
    case MetafileFault::RegionTooLarge:
        return ResourceText(u"rnMetafileRegionTooLarge", {record, Variant(kMaxMetafileRegionRects)});
    case MetafileFault::NotConverted:
        break;
    }
    return ResourceText(u"rnMetafileNotConverted");
}

namespace {

// Which reader decodes a raster picture: told by its first bytes, whatever kind it was named.
enum class RasterReader { Png, Jpeg, Bmp, Qt };

RasterReader ReaderFor(QByteArrayView start)
{
    if (IsPngStream(start))
        return RasterReader::Png;
    if (start.size() >= 2 && static_cast<unsigned char>(start[0]) == 0xFF && static_cast<unsigned char>(start[1]) == 0xD8)
        return RasterReader::Jpeg;
    if (start.size() >= 2 && start[0] == 'B' && start[1] == 'M')
        return RasterReader::Bmp;
    return RasterReader::Qt;
}

// A raster picture's bytes as the readers take them: held in memory, or standing in a source
// (a picture longer than a report holds), read again from their start for each reader.
class RasterBytes {
public:
    RasterBytes(QStringView kind, const QByteArray& bytes) : kind_(kind), bytes_(&bytes) {}
    RasterBytes(QStringView kind, const TrpPictureSource& source) : kind_(kind), source_(&source) {}

    QStringView Kind() const { return kind_; }
    // The bytes when they are held; none when they stand in a source.
    const QByteArray* Held() const { return bytes_; }
    std::unique_ptr<PictureInput> Open() const
    {
        if (bytes_ != nullptr)
            return std::make_unique<PictureBytesInput>(*bytes_);
        return source_->OpenInput();
    }
    // The first bytes, enough to tell the reader.
    QByteArray Start() const
    {
        if (bytes_ != nullptr)
            return bytes_->first(std::min<qsizetype>(bytes_->size(), kSniffedPictureBytes));
        const std::unique_ptr<PictureInput> input = Open();
        PictureInputCursor cursor(*input);
        QByteArray start(kSniffedPictureBytes, Qt::Uninitialized);
        start.resize(cursor.Read(start.data(), start.size()));
        return start;
    }

private:
    QStringView kind_;
    const QByteArray* bytes_ = nullptr;
    const TrpPictureSource* source_ = nullptr;
};

// The width and height Qt's reader finds in the header of a picture it reads whole.
QSize QtHeaderSize(QStringView kind, QByteArrayView bytes)
{
    const char* format = QtFormatOf(kind);
    if (format == nullptr || bytes.isEmpty())
        return QSize();
    QByteArray data = bytes.toByteArray();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const ImageReaderMessages quiet;
    QImageReader reader(&buffer, QtReaderFormat(format));
    const QSize size = reader.size();
    return quiet.Heard() ? QSize() : size;
}

// The width and height a raster picture's header gives, read without its pixels; an invalid size
// where the header cannot be read.
QSize HeaderSize(const RasterBytes& picture, RasterReader reader)
{
    switch (reader) {
    case RasterReader::Png:
        return PngSize(*picture.Open());
    case RasterReader::Jpeg:
        return JpegSize(*picture.Open());
    case RasterReader::Bmp:
        if (const BmpHeader header = ReadBmpHeader(*picture.Open()); header.RowsHere)
            return header.Size;
        break;
    case RasterReader::Qt:
        break;
    }
    return picture.Held() != nullptr ? QtHeaderSize(picture.Kind(), *picture.Held()) : QSize();
}

// Whether the picture's reader decodes it whole only (Qt's: GIF, ICO, run-length BMP), so that
// its whole size is what it costs.
bool ReadWholeOnly(const RasterBytes& picture, RasterReader reader)
{
    if (reader == RasterReader::Bmp)
        return !ReadBmpHeader(*picture.Open()).RowsHere;
    return reader == RasterReader::Qt;
}

// The picture read whole by Qt's reader, as pictures were read before they were read at the size
// a road needs: a null image when the bytes do not decode or the reader says anything of them.
QImage DecodeWholeByQt(QStringView kind, QByteArrayView bytes)
{
    const char* format = QtFormatOf(kind);
    if (format == nullptr || bytes.isEmpty())
        return QImage();
    QByteArray data = bytes.toByteArray();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const ImageReaderMessages quiet;
    const QtReadersWithinOurBound bound;
    QImageReader reader(&buffer, QtReaderFormat(format));
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    return quiet.Heard() ? QImage() : image;
}

// Counts the pictures decoded for drawing (DecodedPictureCount).
std::atomic<uint64_t> gDecoded{0};

// The picture decoded for a road that needs `needed` pixels (an invalid size: all of them): at
// that size where it is smaller than the picture (JPEG's scaled decoding, then its rows shrunk
// the rest of the way; the others' rows shrunk as they are read), within
// kMaxDecodedPicturePixels; a picture whose reader decodes it whole only, at its whole size. A
// picture decoded whole and held in memory is read as before (Qt's reader, libpng for PNG), so
// that a picture drawn at its own size or larger is the same pixels.
QImage DecodeRaster(const RasterBytes& picture, QSize needed)
{
    if (QtFormatOf(picture.Kind()) == nullptr)
        return QImage();
    const QByteArray start = picture.Start();
    if (start.isEmpty())
        return QImage();
    const RasterReader reader = ReaderFor(start);
    const QSize full = HeaderSize(picture, reader);
    if (full.isEmpty() || qint64{full.width()} * full.height() > kMaxReadPicturePixels)
        return QImage();
    const QSize size = DecodedSizeFor(full, needed, kMaxDecodedPicturePixels);
    const bool whole = size == full;
    ++gDecoded;
    switch (reader) {
    case RasterReader::Jpeg:
        if (whole && picture.Held() != nullptr)
            return DecodeWholeByQt(picture.Kind(), *picture.Held());
        return ReadJpegAt(*picture.Open(), size);
    case RasterReader::Png:
        return ReadPngAt(*picture.Open(), whole ? QSize() : size);
    case RasterReader::Bmp:
        if (ReadBmpHeader(*picture.Open()).RowsHere) {
            if (whole && picture.Held() != nullptr)
                return DecodeWholeByQt(picture.Kind(), *picture.Held());
            return ReadBmpAt(*picture.Open(), size);
        }
        break;
    case RasterReader::Qt:
        break;
    }
    if (picture.Held() == nullptr || qint64{full.width()} * full.height() > kMaxDecodedPicturePixels)
        return QImage();
    return DecodeWholeByQt(picture.Kind(), *picture.Held());
}

// Why a raster picture does not decode, in the user's words: past a bound of pixels (read, or
// decoded where its reader decodes it whole only), else its bytes unreadable.
QString RasterRefusal(const RasterBytes& picture)
{
    const QByteArray start = picture.Start();
    const RasterReader reader = ReaderFor(start);
    const QSize full = start.isEmpty() ? QSize() : HeaderSize(picture, reader);
    if (full.isValid()) {
        const qint64 pixels = qint64{full.width()} * full.height();
        if (pixels > kMaxReadPicturePixels)
            return ResourceText(u"rnPictureTooManyPixels", {Variant(static_cast<int64_t>(kMaxReadPicturePixels))});
        if (pixels > kMaxDecodedPicturePixels && ReadWholeOnly(picture, reader))
            return ResourceText(u"rnPictureTooManyPixels", {Variant(static_cast<int64_t>(kMaxDecodedPicturePixels))});
    }
    return ResourceText(u"rnPictureNotDecoded");
}

// Why a raster picture will not decode, as far as its header tells: unreadable, or past a bound
// of pixels; empty where it tells nothing against it.
QString RasterCheck(const RasterBytes& picture)
{
    const QByteArray start = picture.Start();
    const RasterReader reader = ReaderFor(start);
    const QSize full = start.isEmpty() ? QSize() : HeaderSize(picture, reader);
    if (!full.isValid() || full.isEmpty())
        return ResourceText(u"rnPictureNotDecoded");
    const qint64 pixels = qint64{full.width()} * full.height();
    if (pixels > kMaxReadPicturePixels || (pixels > kMaxDecodedPicturePixels && ReadWholeOnly(picture, reader)))
        return RasterRefusal(picture);
    return QString();
}

} // namespace

QString PictureCheck(const TrpPicture& picture)
{
    if (picture.IsEmpty())
        return QString();
    const QString& kind = picture.Kind();
    if (picture.OmittedBytes() > 0) {
        if (IsMetafileKind(kind) || picture.Source() == nullptr || !picture.Source()->Available())
            return ResourceText(u"rnMetafileTooLarge", {Variant(static_cast<int64_t>(kMaxPictureBytes))});
        return RasterCheck(RasterBytes(kind, *picture.Source()));
    }
    if (IsMetafileKind(kind))
        return MetafileRefusal(picture.Data());
    return RasterCheck(RasterBytes(kind, picture.Data()));
}

QImage DecodePicture(QStringView kind, QByteArrayView bytes)
{
    const QByteArray held = QByteArray::fromRawData(bytes.data(), bytes.size());
    return DecodeRaster(RasterBytes(kind, held), QSize());
}

QImage DecodePicture(QStringView kind, const QByteArray& bytes, QSize needed)
{
    return DecodeRaster(RasterBytes(kind, bytes), needed);
}

QImage DecodePicture(QStringView kind, const TrpPictureSource& source, QSize needed)
{
    return DecodeRaster(RasterBytes(kind, source), needed);
}

QSize RasterPictureSize(QStringView kind, const TrpPictureSource& source)
{
    const RasterBytes picture(kind, source);
    const QByteArray start = picture.Start();
    return start.isEmpty() || QtFormatOf(kind) == nullptr ? QSize() : HeaderSize(picture, ReaderFor(start));
}

uint64_t DecodedPictureCount()
{
    return gDecoded.load();
}

namespace {

struct DecodedPicture {
    QString Kind;
    QSize Needed;                                   // the size it was decoded for (invalid: whole)
    QByteArray Digest;                              // of its bytes, where known
    QByteArray Bytes;                               // the bytes, sharing those of the picture it was decoded for
    std::shared_ptr<const TrpPictureSource> Source; // of a picture not held
    QImage Image;
};

// The decoded pictures kept while their pixels fit this budget (TrpRecentlyUsed): what a page
// shows, a page of pictures at a printer's 600 dots an inch or a list's distinct pictures in
// their views (thirty photographs in views of 5 x 4 cm on paper are some 90 MB), each decoded
// at the size it is drawn at. A picture past it stays alone.
constexpr qsizetype kDrawnPicturesBytes = qsizetype{160} * 1024 * 1024;

TrpRecentlyUsed<DecodedPicture>& DrawnPictures()
{
    static TrpRecentlyUsed<DecodedPicture> kept(kDrawnPicturesBytes, [](const DecodedPicture& p) {
        return p.Image.sizeInBytes() + p.Bytes.size();
    });
    return kept;
}

// Every size a picture is decoded at is filed under the picture's key, its length (its digest
// may become known between two views of it: the device's key computes it): a decoding for a
// larger size serves the smaller ones.
size_t DrawnKey(const TrpPicture& picture)
{
    return picture.OmittedBytes() > 0 ? size_t(picture.OmittedBytes()) : size_t(picture.Data().size());
}

bool SamePicture(const DecodedPicture& kept, const TrpPicture& picture)
{
    if (kept.Kind != picture.Kind())
        return false;
    if (picture.OmittedBytes() > 0)
        return kept.Source != nullptr && picture.Source() != nullptr && kept.Source->SamePlace(*picture.Source());
    if (kept.Source != nullptr)
        return false;
    if (picture.DigestKnown() && !kept.Digest.isEmpty())
        return kept.Digest == picture.Digest();
    const QByteArray& bytes = picture.Data();
    return kept.Bytes.size() == bytes.size() && (kept.Bytes.constData() == bytes.constData() || kept.Bytes == bytes);
}

// Whether a decoding for `decoded` pixels (invalid: all of them) has at least `needed` both ways.
bool Covers(QSize decoded, QSize needed)
{
    if (!decoded.isValid())
        return true;
    return needed.isValid() && decoded.width() >= needed.width() && decoded.height() >= needed.height();
}

// The pixels that have at least both `a` and `b` both ways (invalid: all of them).
QSize Largest(QSize a, QSize b)
{
    if (!a.isValid() || !b.isValid())
        return QSize();
    return a.expandedTo(b);
}

// The pictures the page being printed shows, each with the most pixels any of its views needs
// (ExpectDrawnPicture): a decoding for the first view that shows one serves them all.
std::unordered_multimap<size_t, DecodedPicture>& ExpectedPictures()
{
    static std::unordered_multimap<size_t, DecodedPicture> expected;
    return expected;
}

// What identifies `picture` among the decoded and expected pictures (its image left null):
// its digest where it is known, otherwise its bytes, shared (a copy of bytes that are not the
// picture's own), or where a picture not held stands.
DecodedPicture IdentityOf(const TrpPicture& picture, QSize needed)
{
    DecodedPicture entry{picture.Kind(), needed, picture.DigestKnown() ? picture.Digest() : QByteArray(), {}, picture.Source(), {}};
    if (picture.OmittedBytes() == 0 && entry.Digest.isEmpty())
        entry.Bytes = IsRawData(picture.Data()) ? QByteArray(picture.Data().constData(), picture.Data().size()) : picture.Data();
    return entry;
}

} // namespace

void ExpectDrawnPicture(const TrpPicture& picture, QSize needed)
{
    if (picture.IsEmpty() || IsMetafileKind(picture.Kind()))
        return;
    auto& expected = ExpectedPictures();
    const size_t key = DrawnKey(picture);
    const auto [from, to] = expected.equal_range(key);
    for (auto it = from; it != to; ++it) {
        if (SamePicture(it->second, picture)) {
            it->second.Needed = Largest(it->second.Needed, needed);
            return;
        }
    }
    expected.emplace(key, IdentityOf(picture, needed));
}

void ForgetExpectedPictures()
{
    ExpectedPictures().clear();
}

QImage DrawnPicture(const TrpPicture& picture, QSize needed)
{
    if (picture.IsEmpty() || IsMetafileKind(picture.Kind()))
        return QImage();
    const bool fromSource = picture.OmittedBytes() > 0;
    if (fromSource && (picture.Source() == nullptr || !picture.Source()->Available()))
        return QImage();
    TrpRecentlyUsed<DecodedPicture>& kept = DrawnPictures();
    const size_t key = DrawnKey(picture);
    // On a page being printed that shows the picture in several sizes, it is decoded for the
    // largest, once for them all: that decoding serves the others (the device scales it the rest
    // of the way). Elsewhere each size is decoded as its own (a screen draws what it is given).
    const DecodedPicture* expected = nullptr;
    const auto [from, to] = ExpectedPictures().equal_range(key);
    for (auto it = from; it != to && expected == nullptr; ++it) {
        if (SamePicture(it->second, picture))
            expected = &it->second;
    }
    const QSize decodeFor = expected != nullptr ? Largest(needed, expected->Needed) : needed;
    if (const DecodedPicture* found = kept.Find(key, [&](const DecodedPicture& p) {
            return SamePicture(p, picture) && (p.Needed == needed || (expected != nullptr && Covers(p.Needed, decodeFor)));
        }))
        return found->Image;
    QImage image = fromSource ? DecodePicture(picture.Kind(), *picture.Source(), decodeFor)
                              : DecodePicture(picture.Kind(), picture.Data(), decodeFor);
    if (!image.isNull()) {
        // The smaller decodings of the picture are served by this one from now on.
        if (expected != nullptr)
            kept.Remove(key, [&](const DecodedPicture& p) { return SamePicture(p, picture) && Covers(decodeFor, p.Needed); });
        DecodedPicture entry = IdentityOf(picture, decodeFor);
        entry.Image = image;
        kept.Add(key, std::move(entry));
    }
    return image;
}

void ForgetDrawnPictures()
{
    DrawnPictures().Clear();
    ForgetExpectedPictures();
    ForgetDeviceImages();
    ForgetDecodedMetafiles();
}

TrpKeptCount KeptDrawnPicturesCount()
{
    return {DrawnPictures().Count(), DrawnPictures().HeldSize()};
}

QString DetectPictureFileKind(QByteArrayView bytes)
{
    const QString sniffed = SniffPictureKind(bytes);
    if (!sniffed.isEmpty() && sniffed != u"ICO")
        return sniffed;
    QByteArray data = bytes.toByteArray();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    if (format == "gif")
        return QStringLiteral("GIF");
    if (format == "bmp")
        return QStringLiteral("BMP");
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral("JPEG");
    if (format == "png")
        return QStringLiteral("PNG");
    if (format == "ico" || (format.isEmpty() && sniffed == u"ICO"))
        return QStringLiteral("ICO");
    return QString();
}

QSize MetafileSize(QStringView kind, QByteArrayView bytes)
{
    // The size by the decoder's one rule for the frame, when the bytes are of the kind named.
    if (!IsMetafileKind(kind) || SniffPictureKind(bytes) != kind)
        return QSize();
    const std::optional<QSizeF> size = MetafileFrameSize(bytes);
    if (!size)
        return QSize();
    return QSize(RoundToDevice(size->width()), RoundToDevice(size->height()));
}

QImage MaskedByColor(const QImage& image, const QColor& color)
{
    // Not premultiplied: a pixel left out keeps its own colour, the transparent colour, under a
    // zero alpha. Premultiplied it would be black, and paper writes what an image holds under
    // its mask: a reader smoothing the picture mixes the hidden colour into the edges it keeps,
    // black fringes round anti-aliased text where the screen shows none.
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = color.rgb() | 0xFF000000u;
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x) {
            if (line[x] == key)
                line[x] = key & 0x00FFFFFFu;
        }
    }
    return masked;
}

QString PictureRefusal(QStringView kind, const QByteArray& bytes)
{
    if (IsMetafileKind(kind)) {
        const QString refusal = MetafileRefusal(bytes);
        return refusal.isEmpty() ? ResourceText(u"rnMetafileNotConverted") : refusal;
    }
    // A raster picture by its pixels (what decoding it costs), never by its bytes: a BMP's are
    // three or four a pixel.
    return RasterRefusal(RasterBytes(kind, bytes));
}

QString PictureRefusal(QStringView kind, const TrpPictureSource& source)
{
    return RasterRefusal(RasterBytes(kind, source));
}

QString PictureNotDrawnMessage(const QString& object, QStringView kind, const QString& reason, bool inPart)
{
    const QStringView name = inPart ? u"rnMetafileDrawnInPart"
                                    : (IsMetafileKind(kind) ? u"rnMetafileNotDrawn" : u"rnPictureNotDrawn");
    return ResourceText(name, {Variant(object), Variant(kind.toString()), Variant(reason)});
}

QString MetafileInPartReason(const MetafilePlayed& played)
{
    static const char16_t* const kWork[kMetafileWorkKinds] = {
        u"rnMetafileWorkRecords",     u"rnMetafileWorkPathPoints", u"rnMetafileWorkStrokes",
        u"rnMetafileWorkTriangles",   u"rnMetafileWorkRegionRects", u"rnMetafileWorkSaveLevels",
        u"rnMetafileWorkClipRects",   u"rnMetafileWorkCharacters", u"rnMetafileWorkPixels",
        u"rnMetafileWorkGlyphOutlines", u"rnMetafileWorkShapedCharacters",
    };
    QStringList reasons;
    if (played.BudgetSpent) {
        const Variant work(ResourceText(kWork[int(played.Exhausted)]));
        if (played.RecordsPlayed == 0)
            reasons << ResourceText(u"rnMetafileWorkSpentAtOnce", {work, Variant(played.Records)});
        else
            reasons << ResourceText(u"rnMetafileWorkSpent", {work, Variant(played.RecordsPlayed), Variant(played.Records)});
    }
    if (played.LeftOut == 1)
        reasons << ResourceText(u"rnMetafileBitmapUnread", {Variant(played.FirstLeftOut)});
    else if (played.LeftOut > 1)
        reasons << ResourceText(u"rnMetafileBitmapsUnread", {Variant(played.LeftOut), Variant(played.FirstLeftOut)});
    if (played.FlattenedDpi > 0)
        reasons << ResourceText(u"rnMetafileFlattenedCoarser",
                                {Variant(played.FlattenedDpi), Variant(played.DeviceDpi), Variant(played.FlattenedPixels)});
    return reasons.join(QStringLiteral("; "));
}

QString DrawGraphic(QPainter& painter, const QRect& rect, QStringView kind, const QImage& image,
                    TColor transparentColor, bool transparent, bool smooth, const QByteArray& bytes, bool* inPart,
                    double scale, const MetafileUnderneath& underneath, const QByteArray& deviceKey, QSize full)
{
    if (inPart != nullptr)
        *inPart = false;
    if (IsMetafileKind(kind)) {
        MetafilePlayed played;
        if (DrawMetafile(painter, QRectF(rect), bytes, &played, underneath, deviceKey)) {
            if (played.Whole)
                return QString();
            if (inPart != nullptr)
                *inPart = true;
            return MetafileInPartReason(played);
        }
    } else if (!image.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        // On paper a picture shown on many views is one image of the file, kept whole unless
        // it is a photograph.
        const QImage shown = transparent ? MaskedByColor(image, ToQColor(transparentColor, Qt::white)) : image;
        DrawImageForDevice(painter, QRectF(rect), shown, deviceKey, full);
        painter.restore();
        return QString();
    }
    const QString reason = PictureRefusal(kind, bytes);
    DrawPicturePlaceholder(painter, rect, kind, reason, scale);
    return reason;
}

QByteArray DevicePictureKey(const TrpPicture& picture, bool transparent, TColor transparentColor)
{
    if (picture.IsEmpty())
        return QByteArray();
    QByteArray key = picture.Kind().toLatin1() + ':';
    if (picture.OmittedBytes() > 0) {
        if (picture.Source() == nullptr)
            return QByteArray();
        key += "source:" + TrpPictureSource::Reference(picture.Source());
    } else {
        key += picture.Digest();
    }
    if (transparent)
        key += ":transparent:" + QByteArray::number(transparentColor);
    return key;
}

void DrawBitmapTransparent(QPainter& painter, int x, int y, const QImage& image)
{
    if (image.isNull())
        return;
    const QColor transparentColor = image.pixelColor(0, image.height() - 1);
    painter.drawImage(QPoint(x, y), MaskedByColor(image, transparentColor));
}

namespace {

// Whether the face the placeholder writes its words in can be drawn: where fontconfig has only a
// damaged file for it (which the report fonts' resolver passes over, and Qt would load), the words
// are left out, the box and its cross still drawn.
bool PlaceholderFaceUsable()
{
    try {
        ResolveReportFont(u"DejaVu Sans", false, false);
        ResolveReportFont(u"DejaVu Sans", true, false);
        return true;
    } catch (const EFontNotInstalled&) {
        return false;
    }
}

} // namespace

void DrawPicturePlaceholder(QPainter& painter, const QRect& rect, QStringView kind, const QString& reason, double scale)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int line = std::clamp(RoundToDevice(scale), 1, std::max(1, std::min(rect.width(), rect.height()) / 4));
    painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(QColor(0xE8, 0xE8, 0xE8));
    // The lines inside the box: a wide pen is centred on the rectangle it draws.
    const double in = (line - 1) / 2.0;
    const QRectF box = QRectF(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1).adjusted(in, in, -in, -in);
    painter.drawRect(box);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.bottomLeft(), box.topRight());
    const bool canDrawText =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr && PlaceholderFaceUsable();
    if (canDrawText && (!kind.isEmpty() || !reason.isEmpty())) {
        // The kind in bold, the reason below it in smaller letters, wrapped to the box; what
        // does not fit a small box is cut at its edges.
        painter.setClipRect(rect, Qt::IntersectClip);
        // Letters in proportion to the box, so that the placeholder looks the same at every
        // zoom and on every device (a printer's box is six times the screen's), but never too
        // small to read.
        const int side = std::min(rect.width(), rect.height());
        QFont kindFont(QStringLiteral("DejaVu Sans"));
        kindFont.setPixelSize(std::max(side / 5, 6));
        kindFont.setBold(true);
        QFont reasonFont(QStringLiteral("DejaVu Sans"));
        reasonFont.setPixelSize(std::max(side / 10, 6));
        const QFontMetrics kindMetrics(kindFont);
        const QFontMetrics reasonMetrics(reasonFont);
        const QString kindText = kind.toString();
        const int room = std::max(1, rect.width() - 8);
        const QRect kindBox = kindText.isEmpty() ? QRect() : kindMetrics.boundingRect(kindText);
        const QRect reasonBox = reason.isEmpty() ? QRect()
                                                 : reasonMetrics.boundingRect(QRect(0, 0, room, rect.height()),
                                                                              Qt::AlignHCenter | Qt::TextWordWrap, reason);
        const int width = std::min(std::max(kindBox.width(), reasonBox.width()) + 6, rect.width());
        const int height = kindBox.height() + reasonBox.height() + 2;
        QRect label(0, 0, width, height);
        label.moveCenter(rect.center());
        painter.fillRect(label, QColor(0xE8, 0xE8, 0xE8));
        painter.setPen(QColor(0x60, 0x60, 0x60));
        if (!kindText.isEmpty()) {
            painter.setFont(kindFont);
            painter.drawText(QRect(label.left(), label.top() + 1, label.width(), kindBox.height()), Qt::AlignCenter,
                             kindText);
        }
        if (!reason.isEmpty()) {
            painter.setFont(reasonFont);
            painter.drawText(QRect(rect.left() + 4, label.top() + 1 + kindBox.height(), room, reasonBox.height()),
                             Qt::AlignHCenter | Qt::TextWordWrap, reason);
        }
    }
    painter.restore();
}

// --- Plain text

QFont ReportQFont(const TrpFont& font, double scale)
{
    return ToQFont(font, ReportFontFamily(font.Name()), std::clamp(RoundToDevice(std::abs(font.Height()) * scale), 1, 10000));
}

int DrawTextLine(QPainter& painter, int x, int y, const QString& text, const QFont& font, const QColor& color,
                 const QColor& background, const TrpDrawContext& context)
{
    const QFontMetrics metrics(font);
    const QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
    painter.save();
    if (background.isValid())
        painter.fillRect(box, background);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
    painter.restore();
    if (context.Sink != nullptr)
        context.Sink->TextRun(text, painter.deviceTransform().mapRect(QRectF(box)), {});
    return box.width();
}

// --- Object images

namespace {

std::vector<QImage>& ObjectImages()
{
    static std::vector<QImage> images;
    return images;
}

std::function<std::vector<QImage>()>& PendingObjectImages()
{
    static std::function<std::vector<QImage>()> source;
    return source;
}

} // namespace

QImage ObjectImage(int index)
{
    if (auto source = std::exchange(PendingObjectImages(), nullptr))
        ObjectImages() = source();
    const std::vector<QImage>& images = ObjectImages();
    if (index < 0 || static_cast<std::size_t>(index) >= images.size())
        return QImage();
    return images[static_cast<std::size_t>(index)];
}

void SetObjectImages(std::vector<QImage> images)
{
    PendingObjectImages() = nullptr;
    ObjectImages() = std::move(images);
}

void SetObjectImageSource(std::function<std::vector<QImage>()> source)
{
    ObjectImages().clear();
    PendingObjectImages() = std::move(source);
}

void DrawPictureSymbol(QPainter& painter, int x, int y)
{
    const QImage symbol = ObjectImage(kPictureObjectImage);
    if (!symbol.isNull()) {
        DrawBitmapTransparent(painter, x, y, symbol);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    painter.setBrush(QColor(0xFF, 0xFF, 0xF0));
    painter.drawRect(x, y, 15, 15);
    // A sun and two hills.
    painter.setBrush(QColor(0xE0, 0xB0, 0x20));
    painter.drawEllipse(x + 9, y + 3, 3, 3);
    painter.setBrush(QColor(0x40, 0x90, 0x40));
    const QPoint hills[] = {{x + 1, y + 14}, {x + 5, y + 7}, {x + 8, y + 11}, {x + 10, y + 9}, {x + 14, y + 14}};
    painter.drawPolygon(hills, 5);
    painter.restore();
}
