/*
 * Turns report pictures into file bytes. SaveGraphicAs takes either a bitmap or a recorded drawing
 * and hands it to the other overload when the target format needs the other form: metafile types
 * go through a MetafileCanvas recording, and bitmap types go through Qt's image writers, the JPEG
 * encoder or WriteGIF. WriteGIF writes the GIF headers, palette and extensions itself. It then
 * passes the indexed pixel rows to GifLzw, which packs codes into bits and bits into
 * length-prefixed sub-blocks appended to the same byte array. Failed writes and undrawn views
 * surface as EReportError or through the report's own error handling.
 */
#include "rpImageConverter.h"

#include "JpegWriter.h"

#include "report/core/gui/Metafile.h"

#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <array>
#include <vector>

namespace {

// The colour the exports keep transparent in PNG files (a report colour: blue 0x12, green
// 0x34, red 0x56).
constexpr QRgb kTransparentRgb = qRgb(0x56, 0x34, 0x12);

// A quality of -1 leaves the choice to the writer's default. A failed write raises with the
// writer's message instead of returning a status.
void WriteImage(const QImage& image, QIODevice& stream, const char* format, int quality = -1)
{
    QImageWriter writer(&stream, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        throw EReportError(writer.errorString().toStdString());
}

// The GIF variable-length LZW coder: codes from 9 to 12 bits, least significant bit first,
// the string table in an open-addressing hash of 5003 slots.
class GifLzw {
public:
    explicit GifLzw(QByteArray& out) : out_(out) {}

    // rows holds height pointers, each to width one-byte palette indices. The whole picture is
    // coded as one run of strings, with rows joined without a break. A zero width or height writes
    // only the clear and end codes.
    void Encode(const uchar* const* rows, int width, int height)
    {
        ClearHash();
        Output(kClear);
        // ent is the code of the string matched so far. -1 means none yet, so the first pixel only
        // starts a string.
        int ent = -1;
        for (int y = 0; y < height; ++y) {
            const uchar* row = rows[y];
            for (int x = 0; x < width; ++x) {
                const int c = row[x];
                if (ent < 0) {
                    ent = c;
                    continue;
                }
                // fcode names the pair (string so far, next pixel) uniquely: the pixel sits above
                // bit 12 and the 12-bit prefix code below it. For example, prefix 300 and pixel 7
                // give 7*4096+300 = 28972.
                const int32_t fcode = (static_cast<int32_t>(c) << 12) + ent;
                // Both operands fit in 12 bits, so the first probe lies below 4096, inside the
                // 5003 slots. On a collision the probe steps back by a fixed displacement,
                // wrapping at zero, until it finds the pair or an empty slot (-1).
                int i = (c << 4) ^ ent;
                bool found = false;
                if (hash_[static_cast<size_t>(i)] == fcode) {
                    found = true;
                } else if (hash_[static_cast<size_t>(i)] >= 0) {
                    const int disp = i == 0 ? 1 : kHashSize - i;
                    for (;;) {
                        i -= disp;
                        if (i < 0)
                            i += kHashSize;
                        if (hash_[static_cast<size_t>(i)] == fcode) {
                            found = true;
                            break;
                        }
                        if (hash_[static_cast<size_t>(i)] < 0)
                            break;
                    }
                }
                // A known pair extends the current string to that pair's code, and the scan goes
                // on with the next pixel.
                if (found) {
                    ent = codes_[static_cast<size_t>(i)];
                    continue;
                }
                // An unknown pair ends the string: its code goes out and the pixel starts the next
                // string. The pair then takes the next free code, in the slot where the probe
                // stopped.
                Output(ent);
                ent = c;
                if (free_ < kMaxCodes) {
                    codes_[static_cast<size_t>(i)] = free_++;
                    hash_[static_cast<size_t>(i)] = fcode;
                } else {
                    // A full table starts again.
                    ClearHash();
                    // With all 4096 codes taken, the table is emptied and a clear code is sent.
                    // clearPending_ makes that Output write the clear at the current width and
                    // only then drop back to 9 bits.
                    free_ = kFirstFree;
                    clearPending_ = true;
                    Output(kClear);
                }
            }
        }
        // The last open string still has to go out before the end code.
        if (ent >= 0)
            Output(ent);
        Output(kEnd);
        FlushBlock();
        // A zero-length sub-block ends the image data, after the final, possibly short, block.
        out_ += '\0';
    }

private:
    static constexpr int kHashSize = 5003;
    static constexpr int kClear = 256;
    static constexpr int kEnd = 257;
    static constexpr int kFirstFree = 258;
    static constexpr int kMaxCodes = 4096;

    void ClearHash() { hash_.fill(-1); }

    void Output(int code)
    {
        // Codes go in least significant bit first: each is shifted above the bits still pending,
        // and whole bytes leave from the bottom.
        accumulator_ |= static_cast<uint32_t>(code) << accumulatedBits_;
        accumulatedBits_ += bits_;
        while (accumulatedBits_ >= 8) {
            Byte(static_cast<uchar>(accumulator_ & 0xFF));
            accumulator_ >>= 8;
            accumulatedBits_ -= 8;
        }
        // The code width follows the next free code, as the decoder's table grows.
        if (free_ > maxCode_ || clearPending_) {
            // The width check runs after the code is written, so the code written as free_ first
            // passes maxCode_ still goes out at the old width. For example, free_ 512 passing 511
            // moves the next code to 10 bits, with maxCode_ 1023.
            if (clearPending_) {
                bits_ = 9;
                maxCode_ = 511;
                clearPending_ = false;
            } else {
                ++bits_;
                // At 12 bits maxCode_ is 4096, which free_ never exceeds, so the width stays at 12
                // until a clear.
                maxCode_ = bits_ == 12 ? kMaxCodes : (1 << bits_) - 1;
            }
        }
        // The end code flushes the leftover bits as one last byte, padded with zeros.
        if (code == kEnd) {
            while (accumulatedBits_ > 0) {
                Byte(static_cast<uchar>(accumulator_ & 0xFF));
                accumulator_ >>= 8;
                accumulatedBits_ = std::max(0, accumulatedBits_ - 8);
            }
        }
    }

    void Byte(uchar b)
    {
        block_[static_cast<size_t>(blockLength_++)] = b;
        // 254 bytes make one sub-block. FlushBlock writes its length byte and data, then starts an
        // empty block.
        if (blockLength_ == 254)
            FlushBlock();
    }

    void FlushBlock()
    {
        if (blockLength_ == 0)
            return;
        out_ += static_cast<char>(blockLength_);
        out_.append(reinterpret_cast<const char*>(block_.data()), blockLength_);
        blockLength_ = 0;
    }

    QByteArray& out_;
    std::array<int32_t, kHashSize> hash_{};
    std::array<int, kHashSize> codes_{};
    int free_ = kFirstFree;
    int bits_ = 9;
    int maxCode_ = 511;
    bool clearPending_ = false;
    uint32_t accumulator_ = 0;
    int accumulatedBits_ = 0;
    std::array<uchar, 254> block_{};
    int blockLength_ = 0;
};

// GIF's two-byte fields are little-endian: the low byte comes first.
void Word(QByteArray& out, int value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

} // namespace

QString PictureExtension(int type)
{
    switch (type) {
    case gpPNG:
        return QStringLiteral("png");
    case gpBMP:
        return QStringLiteral("bmp");
    case gpEMF:
        return QStringLiteral("emf");
    case gpWMF:
        return QStringLiteral("wmf");
    case gpJPG:
        return QStringLiteral("jpg");
    case gpGIF:
        return QStringLiteral("gif");
    default:
        return {};
    }
}

void SaveGraphicAs(const QImage& graphic, QIODevice& stream, TrpPictureType type)
{
    switch (type) {
    case gpEMF:
    case gpWMF: {
        // The painter's scope ends before Drawing() is read, so everything it drew is recorded.
        // The drawing then goes to the metafile overload, which writes it in the requested
        // metafile format.
        MetafileCanvas canvas(graphic.size());
        {
            QPainter painter(&canvas);
            painter.drawImage(QPoint(0, 0), graphic);
        }
        SaveGraphicAs(canvas.Drawing(), stream, type);
        break;
    }
    case gpPNG: {
        // Pixels of the key colour, or with zero alpha, become the key colour with alpha 0, so
        // every transparent pixel in the file carries the same colour.
        QImage image = graphic.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((row[x] & 0x00FFFFFF) == (kTransparentRgb & 0x00FFFFFF) || qAlpha(row[x]) == 0)
                    row[x] = kTransparentRgb & 0x00FFFFFF;
        }
        WriteImage(image, stream, "png");
        break;
    }
    case gpBMP:
        WriteImage(graphic.convertToFormat(QImage::Format_RGB888), stream, "bmp");
        break;
    case gpJPG:
        WriteAllBytes(stream, EncodeJpeg(graphic, -1));
        break;
    case gpGIF:
        WriteGIF(stream, graphic);
        break;
    }
}

void SaveGraphicAs(const MetafileDrawing& graphic, QIODevice& stream, TrpPictureType type)
{
    if (type == gpEMF) {
        WriteAllBytes(stream, WriteEnhancedMetafile(graphic));
        return;
    }
    if (type == gpWMF) {
        WriteAllBytes(stream, WriteWindowsMetafile(graphic));
        return;
    }
    // An empty drawing still gets a 1×1 bitmap. An image that cannot be allocated comes out null
    // and raises the undrawn-view error with an empty name.
    QImage image(graphic.IsEmpty() ? QSize(1, 1) : graphic.Size, QImage::Format_RGB32);
    if (image.isNull())
        throw EReportError(ResourceText(u"ieViewNotDrawn", {Variant(QString())}).toStdString());
    // PNG starts from the key colour, so areas the drawing leaves untouched come out transparent;
    // other formats start white.
    image.fill(type == gpPNG ? kTransparentRgb : qRgb(255, 255, 255));
    {
        QPainter painter(&image);
        graphic.Play(painter, QRectF(QPointF(0, 0), QSizeF(graphic.Size)));
    }
    // The played bitmap goes to the bitmap overload, which never hands these types back.
    SaveGraphicAs(image, stream, type);
}

void SaveGraphicToFile(const QImage& graphic, const QString& fileName, TrpPictureType type)
{
    SaveFileAtomically(fileName, [&](QIODevice& file) { SaveGraphicAs(graphic, file, type); });
}

void WriteGIF(QIODevice& stream, const QImage& bitmap)
{
    // Qt's indexed conversion picks the palette, and each pixel byte becomes an index into it.
    const QImage indexed = bitmap.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    const int width = indexed.width();
    const int height = indexed.height();
    QByteArray out = "GIF89a";
    Word(out, width);
    Word(out, height);
    out += '\xE7';
    out += '\0';
    out += '\0';
    const QList<QRgb> palette = indexed.colorTable();
    // The global table always gets 256 entries; slots past Qt's palette are filled with black.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : 0;
        out += static_cast<char>(qRed(c));
        out += static_cast<char>(qGreen(c));
        out += static_cast<char>(qBlue(c));
    }
    // A graphic-control extension with all fields zero, then a comment extension holding ten text
    // bytes.
    out += QByteArray("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
    out += QByteArray("\x21\xFE\x0A", 3) + "RedaVedera" + '\0';
    // The image descriptor places the picture at 0,0 in full size, with no local colour table.
    out += '\x2C';
    Word(out, 0);
    Word(out, 0);
    Word(out, width);
    Word(out, height);
    out += '\0';
    // A minimum code size of 8 makes the decoder's clear and end codes 256 and 257, which is what
    // GifLzw uses.
    out += '\x08';
    // These are pointers into indexed's scan lines; indexed lives until Encode returns.
    std::vector<const uchar*> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = indexed.constScanLine(y);
    GifLzw(out).Encode(rows.data(), width, height);
    out += '\x3B';
    WriteAllBytes(stream, out);
}

void ReportPictureNotDrawn(TrpReport* report, const QString& viewName)
{
    const QString message = ResourceText(u"ieViewNotDrawn", {Variant(viewName)});
    // Without a report the message raises; with one, HandleReportError decides what happens to it.
    if (report == nullptr)
        throw EReportError(message.toStdString());
    HandleReportError(*report, message);
}
