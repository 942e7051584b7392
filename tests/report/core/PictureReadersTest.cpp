// The program's own readers of raster pictures at the size a road needs, held to Pillow's reading
// of the same bytes (tests/report/export/tools/picture_reference.py): BMP rows of every kind the
// readers take and PNG pictures shrunk as their rows are read, each pixel the average of the part
// of the picture it covers, against Pillow's whole picture averaged by numpy; JPEG decoded by
// libjpeg at eighths of its size, against Pillow's draft of the same eighths, and shrunk the rest
// of the way. Damaged pictures are refused with nothing on standard error, pictures past the
// bound of pixels read are refused by their header, and the bound is the program's own whatever
// Qt's allocation limit says.

#include "CapturedStderr.h"
#include "Subprocess.h"

#include "report/core/gui/BmpReader.h"
#include "report/core/gui/JpegReader.h"
#include "report/core/gui/PictureBounds.h"
#include "report/core/gui/PictureInput.h"
#include "report/core/gui/PngReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// --- BMP files of every kind the readers take, made here (Pillow writes few of them)

// The pixel at (x, y) of the pictures made here: smooth shades with fine grain, and where
// `alpha`, an alpha that rises across.
QRgb BmpSample(int x, int y, bool alpha)
{
    uint32_t grain = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
    grain = (grain >> 13) % 29;
    const int r = (x * 7 + int(grain)) % 256;
    const int g = (y * 5 + 3 * int(grain)) % 256;
    const int b = (x * 3 + y * 2) % 256;
    return qRgba(r, g, b, alpha ? (x * 255) / 96 % 256 : 255);
}

void PutLe16(QByteArray& bytes, uint16_t value)
{
    char b[2];
    qToLittleEndian(value, b);
    bytes.append(b, 2);
}

void PutLe32(QByteArray& bytes, uint32_t value)
{
    char b[4];
    qToLittleEndian(value, b);
    bytes.append(b, 4);
}

struct BmpKind {
    const char* name;
    int bits;
    int header;        // bytes of the information header: 12, 40 or 124
    uint32_t compression; // 0 plain, 3 bit fields
    uint32_t masks[4];  // red, green, blue, alpha (bit fields)
    bool topDown;
};

// A BMP of `width` x `height` of the samples (through a palette of 2, 16 or 256 greys and
// colours for 1, 4 and 8 bits).
QByteArray MakeBmp(const BmpKind& kind, int width, int height)
{
    const bool alpha = kind.masks[3] != 0;
    std::vector<QRgb> palette;
    if (kind.bits <= 8) {
        const int count = 1 << kind.bits;
        for (int i = 0; i < count; ++i)
            palette.push_back(qRgb((i * 255) / (count - 1), (i * 97) % 256, 255 - (i * 255) / (count - 1)));
    }
    const int rowBytes = (width * kind.bits + 31) / 32 * 4;
    QByteArray info;
    PutLe32(info, uint32_t(kind.header));
    if (kind.header == 12) {
        PutLe16(info, uint16_t(width));
        PutLe16(info, uint16_t(height));
        PutLe16(info, 1);
        PutLe16(info, uint16_t(kind.bits));
    } else {
        PutLe32(info, uint32_t(width));
        PutLe32(info, uint32_t(kind.topDown ? -height : height));
        PutLe16(info, 1);
        PutLe16(info, uint16_t(kind.bits));
        PutLe32(info, kind.compression);
        PutLe32(info, uint32_t(rowBytes * height));
        PutLe32(info, 2835);
        PutLe32(info, 2835);
        PutLe32(info, uint32_t(palette.size()));
        PutLe32(info, 0);
        if (kind.header >= 56) {
            for (uint32_t mask : kind.masks)
                PutLe32(info, mask);
        }
        while (info.size() < kind.header)
            info.append('\0');
        if (kind.header == 40 && kind.compression == 3) {
            for (int i = 0; i < 3; ++i)
                PutLe32(info, kind.masks[i]);
        }
    }
    for (const QRgb colour : palette) {
        info.append(char(qBlue(colour)));
        info.append(char(qGreen(colour)));
        info.append(char(qRed(colour)));
        if (kind.header != 12)
            info.append('\0');
    }
    const auto component = [](QRgb colour, int channel) {
        return channel == 0 ? qRed(colour) : channel == 1 ? qGreen(colour) : channel == 2 ? qBlue(colour) : qAlpha(colour);
    };
    const auto packed = [&](QRgb colour) {
        uint32_t value = 0;
        for (int c = 0; c < 4; ++c) {
            const uint32_t mask = kind.masks[c];
            if (mask == 0)
                continue;
            int shift = 0;
            while (((mask >> shift) & 1u) == 0)
                ++shift;
            const uint32_t most = mask >> shift;
            value |= ((uint32_t(component(colour, c)) * most + 127) / 255) << shift;
        }
        return value;
    };
    QByteArray rows;
    for (int i = 0; i < height; ++i) {
        const int y = kind.topDown ? i : height - 1 - i;
        QByteArray row(rowBytes, '\0');
        auto* out = reinterpret_cast<uchar*>(row.data());
        for (int x = 0; x < width; ++x) {
            const QRgb colour = BmpSample(x, y, alpha);
            switch (kind.bits) {
            case 1:
            case 4:
            case 8: {
                const int index = (x + y) % int(palette.size());
                const int perByte = 8 / kind.bits;
                out[x / perByte] |= uchar(index << (8 - kind.bits * (x % perByte + 1)));
                break;
            }
            case 16:
                qToLittleEndian(uint16_t(packed(colour)), out + 2 * x);
                break;
            case 24:
                out[3 * x] = uchar(qBlue(colour));
                out[3 * x + 1] = uchar(qGreen(colour));
                out[3 * x + 2] = uchar(qRed(colour));
                break;
            case 32:
                qToLittleEndian(kind.compression == 0 ? uint32_t(colour & 0xFFFFFF) : packed(colour), out + 4 * x);
                break;
            default:
                break;
            }
        }
        rows += row;
    }
    QByteArray file("BM");
    PutLe32(file, uint32_t(14 + info.size() + rows.size()));
    PutLe32(file, 0);
    PutLe32(file, uint32_t(14 + info.size()));
    return file + info + rows;
}

const BmpKind kBmpKinds[] = {
    {"palette of 1 bit", 1, 40, 0, {0, 0, 0, 0}, false},
    {"palette of 4 bits", 4, 40, 0, {0, 0, 0, 0}, false},
    {"palette of 8 bits", 8, 40, 0, {0, 0, 0, 0}, false},
    {"palette of 8 bits, OS/2 header", 8, 12, 0, {0, 0, 0, 0}, false},
    {"16 bits 5-5-5", 16, 40, 0, {0x7C00, 0x03E0, 0x001F, 0}, false},
    {"16 bits 5-6-5 bit fields", 16, 40, 3, {0xF800, 0x07E0, 0x001F, 0}, false},
    {"24 bits", 24, 40, 0, {0, 0, 0, 0}, false},
    {"24 bits top down", 24, 40, 0, {0, 0, 0, 0}, true},
    {"32 bits", 32, 40, 0, {0xFF0000, 0xFF00, 0xFF, 0}, false},
    {"32 bits with alpha, version 5 header", 32, 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, false},
};

// --- references

class ReaderFolder {
public:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray Read(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};

std::string ReferenceTool()
{
    return std::string("/usr/bin/python3 '") + DAX_EXPORT_TOOLS + "/picture_reference.py'";
}

// What picture_reference.py wrote: "WIDTH HEIGHT\n" and RGBA rows, as an ARGB32 image.
QImage ReadPillowRows(const QByteArray& bytes)
{
    const qsizetype line = bytes.indexOf('\n');
    const QList<QByteArray> size = bytes.first(std::max<qsizetype>(line, 0)).split(' ');
    if (line < 0 || size.size() != 2)
        return QImage();
    const int width = size[0].toInt();
    const int height = size[1].toInt();
    if (bytes.size() - line - 1 != qsizetype(width) * height * 4)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    const auto* in = reinterpret_cast<const uchar*>(bytes.constData() + line + 1);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += 4)
            out[x] = qRgba(in[0], in[1], in[2], in[3]);
    }
    return image;
}

// Pillow's readings, a table of them in one start of Python: each job's words (a command of
// picture_reference.py without its output) and the file its output goes to.
class PillowJobs {
public:
    explicit PillowJobs(const ReaderFolder& folder) : folder_(folder) {}

    // The job's output file; its words are run by Run.
    QString Add(const QStringList& words)
    {
        const QString out = folder_.Path(QStringLiteral("job%1").arg(count_++));
        text_ += (words + QStringList{out}).join(u'\t').toUtf8() + '\n';
        return out;
    }
    void Run()
    {
        folder_.Write(QStringLiteral("jobs"), text_);
        std::string output;
        const int status = testsupport::RunCommand(ReferenceTool() + " batch '" + folder_.Path(QStringLiteral("jobs")).toStdString() + "'", output);
        ASSERT_EQ(status, 0) << output;
        text_.clear();
    }

private:
    const ReaderFolder& folder_;
    QByteArray text_;
    int count_ = 0;
};

QImage PillowPicture(const QString& out)
{
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? ReadPillowRows(file.readAll()) : QImage();
}

QString SizeText(QSize size)
{
    return QString::number(size.width()) + u' ' + QString::number(size.height());
}

// How many pixels differ from the reference by more than `tolerance` in a colour (where the
// reference shows any) or in alpha; the first one described in `first`.
int PixelsDiffering(const QImage& ours, const QImage& reference, int tolerance, std::string& first)
{
    if (ours.size() != reference.size()) {
        first = "sizes differ";
        return -1;
    }
    int count = 0;
    const bool alpha = ours.hasAlphaChannel();
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            const int alphaA = alpha ? qAlpha(a) : 255;
            bool differs = std::abs(alphaA - qAlpha(b)) > tolerance;
            if (qAlpha(b) > 8)
                differs = differs || std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance
                          || std::abs(qBlue(a) - qBlue(b)) > tolerance;
            if (differs && count++ == 0)
                first = "(" + std::to_string(x) + "," + std::to_string(y) + ") ours " + QColor::fromRgba(a).name(QColor::HexArgb).toStdString()
                        + " reference " + QColor::fromRgba(b).name(QColor::HexArgb).toStdString();
        }
    }
    return count;
}

// The sizes each picture of 97 x 61 pixels is read at: its own, by whole squares, and by parts.
const QSize kReadSizes[] = {QSize(97, 61), QSize(48, 30), QSize(32, 20), QSize(41, 29), QSize(7, 5), QSize(1, 1)};

} // namespace

TEST(PictureReaders, BmpRowsShrinkAsPillowsPictureAveraged)
{
    ReaderFolder folder;
    PillowJobs jobs(folder);
    std::vector<std::vector<QString>> references;
    for (size_t k = 0; k < std::size(kBmpKinds); ++k) {
        const QString name = QStringLiteral("p%1.bmp").arg(k);
        folder.Write(name, MakeBmp(kBmpKinds[k], 97, 61));
        references.emplace_back();
        for (const QSize size : kReadSizes)
            references.back().push_back(jobs.Add({QStringLiteral("shrink"), folder.Path(name), QString::number(size.width()),
                                                  QString::number(size.height())}));
    }
    jobs.Run();
    for (size_t k = 0; k < std::size(kBmpKinds); ++k) {
        const BmpKind& kind = kBmpKinds[k];
        SCOPED_TRACE(kind.name);
        const QByteArray bmp = folder.Read(QStringLiteral("p%1.bmp").arg(k));
        PictureBytesInput header(bmp);
        const BmpHeader read = ReadBmpHeader(header);
        EXPECT_EQ(read.Size, QSize(97, 61));
        EXPECT_TRUE(read.RowsHere);
        for (size_t i = 0; i < std::size(kReadSizes); ++i) {
            const QSize size = kReadSizes[i];
            SCOPED_TRACE(SizeText(size).toStdString());
            PictureBytesInput input(bmp);
            const QImage ours = ReadBmpAt(input, size);
            ASSERT_FALSE(ours.isNull());
            EXPECT_EQ(ours.hasAlphaChannel(), read.Alpha);
            std::string first;
            EXPECT_EQ(PixelsDiffering(ours, PillowPicture(references[k][i]), 1, first), 0) << first;
        }
    }
}

TEST(PictureReaders, PngRowsShrinkAsPillowsPictureAveraged)
{
    ReaderFolder folder;
    PillowJobs jobs(folder);
    const char* const kinds[] = {"png", "png-alpha", "png-palette", "png-grey16", "png-interlaced"};
    for (const char* kind : kinds)
        jobs.Add({QStringLiteral("make"), QString::fromLatin1(kind), QStringLiteral("97"), QStringLiteral("61"), QStringLiteral("7")});
    jobs.Run();
    std::vector<std::vector<QString>> references;
    for (size_t k = 0; k < std::size(kinds); ++k) {
        references.emplace_back();
        for (const QSize size : kReadSizes)
            references.back().push_back(jobs.Add({QStringLiteral("shrink"), folder.Path(QStringLiteral("job%1").arg(k)),
                                                  QString::number(size.width()), QString::number(size.height())}));
    }
    jobs.Run();
    for (size_t k = 0; k < std::size(kinds); ++k) {
        SCOPED_TRACE(kinds[k]);
        const QByteArray png = folder.Read(QStringLiteral("job%1").arg(k));
        for (size_t i = 0; i < std::size(kReadSizes); ++i) {
            SCOPED_TRACE(SizeText(kReadSizes[i]).toStdString());
            PictureBytesInput input(png);
            const QImage ours = ReadPngAt(input, kReadSizes[i]);
            ASSERT_FALSE(ours.isNull());
            std::string first;
            EXPECT_EQ(PixelsDiffering(ours, PillowPicture(references[k][i]), 1, first), 0) << first;
        }
    }
}

// JPEG at each eighth of its size libjpeg decodes at (Pillow's draft gives halves, quarters and
// eighths) as libjpeg decodes it for Pillow; and at sizes between, the eighth just above shrunk
// the rest of the way.
TEST(PictureReaders, JpegDecodesAtEighthsAsLibjpegDoesForPillow)
{
    ReaderFolder folder;
    PillowJobs jobs(folder);
    const char* const kinds[] = {"jpeg", "jpeg444", "jpeg-grey", "jpeg-cmyk"};
    const int eighths[] = {8, 4, 2, 1};
    for (const char* kind : kinds)
        jobs.Add({QStringLiteral("make"), QString::fromLatin1(kind), QStringLiteral("160"), QStringLiteral("96"), QStringLiteral("11")});
    jobs.Run();
    std::vector<std::vector<QString>> references;
    for (size_t k = 0; k < std::size(kinds); ++k) {
        references.emplace_back();
        for (const int e : eighths)
            references.back().push_back(
                jobs.Add({QStringLiteral("draft"), folder.Path(QStringLiteral("job%1").arg(k)), QString::number(e)}));
    }
    jobs.Run();
    for (size_t k = 0; k < std::size(kinds); ++k) {
        SCOPED_TRACE(kinds[k]);
        const QByteArray jpeg = folder.Read(QStringLiteral("job%1").arg(k));
        PictureBytesInput header(jpeg);
        ASSERT_EQ(JpegSize(header), QSize(160, 96));
        for (size_t i = 0; i < std::size(eighths); ++i) {
            SCOPED_TRACE(eighths[i]);
            const QSize size(160 * eighths[i] / 8, 96 * eighths[i] / 8);
            EXPECT_EQ(JpegScaleFor(QSize(160, 96), size), eighths[i]);
            PictureBytesInput input(jpeg);
            const QImage ours = ReadJpegAt(input, size);
            ASSERT_FALSE(ours.isNull());
            std::string first;
            EXPECT_EQ(PixelsDiffering(ours, PillowPicture(references[k][i]), 2, first), 0) << first;
        }
        // 50 x 30: a quarter (40 x 24) is too small, so three eighths (60 x 36) shrunk by parts,
        // against the whole picture averaged: the same within JPEG's own smoothing.
        EXPECT_EQ(JpegScaleFor(QSize(160, 96), QSize(50, 30)), 3);
        PictureBytesInput input(jpeg);
        const QImage between = ReadJpegAt(input, QSize(50, 30));
        EXPECT_EQ(between.size(), QSize(50, 30));
        const QImage averaged = PillowPicture(references[k][0]).scaled(50, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        std::string first;
        EXPECT_LT(PixelsDiffering(between, averaged, 12, first), 50 * 30 / 50) << first;
    }
}

TEST(PictureReaders, DamagedPicturesAreRefusedWithoutAWord)
{
    ReaderFolder folder;
    PillowJobs jobs(folder);
    const QString made = jobs.Add({QStringLiteral("make"), QStringLiteral("jpeg"), QStringLiteral("160"), QStringLiteral("96"), QStringLiteral("3")});
    jobs.Run();
    QFile madeFile(made);
    ASSERT_TRUE(madeFile.open(QIODevice::ReadOnly));
    const QByteArray jpeg = madeFile.readAll();
    const QByteArray bmp = MakeBmp(kBmpKinds[6], 97, 61);
    struct Damaged {
        const char* name;
        QByteArray bytes;
        std::function<QImage(PictureInput&)> read;
    };
    const auto jpegAt = [](PictureInput& in) { return ReadJpegAt(in, QSize(40, 24)); };
    const auto bmpAt = [](PictureInput& in) { return ReadBmpAt(in, QSize(40, 24)); };
    QByteArray badMarker = jpeg;
    badMarker[jpeg.size() / 2] = char(0xFF);
    badMarker[jpeg.size() / 2 + 1] = char(0xC7); // a frame marker amid the data
    const Damaged cases[] = {
        {"JPEG cut short", jpeg.left(jpeg.size() / 2), jpegAt},
        {"JPEG of its header alone", jpeg.left(200), jpegAt},
        {"JPEG with a marker amid its data", badMarker, jpegAt},
        {"BMP cut short", bmp.left(bmp.size() - 10), bmpAt},
        {"BMP of its headers alone", bmp.left(54), bmpAt},
        {"BMP whose rows start inside its header", QByteArray(bmp).replace(10, 4, QByteArray("\x10\0\0\0", 4)), bmpAt},
    };
    for (const Damaged& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        const testsupport::CapturedStderr err;
        PictureBytesInput input(damaged.bytes);
        EXPECT_TRUE(damaged.read(input).isNull());
        EXPECT_EQ(err.Text(), "");
    }
}

// A header that asks for more pixels than a reader goes through is refused before any pixel is
// read, at every size asked for; and the bound is the program's own: with Qt's allocation limit
// at one megabyte, a picture of 600 x 600 pixels still reads whole.
TEST(PictureReaders, TheBoundIsThePixelsReadAndNoLibrarysLimit)
{
    // A JPEG whose frame says 65,000 x 65,000 pixels (4.2 billion): nothing after its header.
    ReaderFolder folder;
    PillowJobs jobs(folder);
    const QString small = jobs.Add({QStringLiteral("make"), QStringLiteral("jpeg"), QStringLiteral("16"), QStringLiteral("16"), QStringLiteral("3")});
    const QString big = jobs.Add({QStringLiteral("make"), QStringLiteral("jpeg"), QStringLiteral("600"), QStringLiteral("600"), QStringLiteral("3")});
    jobs.Run();
    QFile smallFile(small);
    ASSERT_TRUE(smallFile.open(QIODevice::ReadOnly));
    QByteArray huge = smallFile.readAll();
    const qsizetype frame = huge.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    qToBigEndian<uint16_t>(65000, huge.data() + frame + 5);
    qToBigEndian<uint16_t>(65000, huge.data() + frame + 7);
    PictureBytesInput size(huge);
    EXPECT_EQ(JpegSize(size), QSize(65000, 65000));
    for (const QSize wanted : {QSize(10, 10), QSize(8125, 8125), QSize()}) {
        PictureBytesInput input(huge);
        EXPECT_TRUE(ReadJpegAt(input, wanted).isNull());
    }
    // A BMP's header of 40,000 x 30,000 pixels, 24 bits.
    QByteArray bmp = MakeBmp(kBmpKinds[6], 4, 4);
    qToLittleEndian<uint32_t>(40000, bmp.data() + 18);
    qToLittleEndian<uint32_t>(30000, bmp.data() + 22);
    PictureBytesInput bmpInput(bmp);
    EXPECT_TRUE(ReadBmpAt(bmpInput, QSize(100, 75)).isNull());
    EXPECT_GT(qint64{40000} * 30000, kMaxReadPicturePixels);

    // Qt's reader (GIF, icons, run-length BMP, a JPEG read whole) under Qt's limit of one
    // megabyte: refused outside our bound's scope, read within it.
    const auto readByQt = [&] {
        QImageReader reader(big);
        return reader.read();
    };
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    const QImage refusedByQt = readByQt();
    QImage read;
    {
        const QtReadersWithinOurBound ours;
        read = readByQt();
        EXPECT_GE(QImageReader::allocationLimit(), int(kMaxDecodedPicturePixels * 4 / 1048576));
    }
    EXPECT_EQ(QImageReader::allocationLimit(), 1);
    QImageReader::setAllocationLimit(limit);
    EXPECT_TRUE(refusedByQt.isNull());
    EXPECT_EQ(read.size(), QSize(600, 600));
    EXPECT_EQ(MaxPicturePixels(), kMaxDecodedPicturePixels);
}
