// The picture converter: the GIF writer's bytes read back by Qt's GIF reader and by Pillow
// (an independent decoder), PNG transparency, the extension table, and the metafiles of gpEMF
// and gpWMF (and of any drawing on a metafile canvas) walked record by record in Python and
// read back by libemf2svg and libwmf.

#include "MetafileChecks.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/core/gui/Metafile.h"
#include "report/export/rpImageConverter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray Gif(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteGIF(buffer, image);
    return bytes;
}

// 512 x 512 pixels of 256 different colours in random order: codes reach 12 bits and the
// table is reset many times.
QImage Noise()
{
    std::mt19937 random(11);
    std::vector<QRgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back(qRgb(i, static_cast<int>(random() % 256), (i * 37) % 256));
    QImage image(512, 512, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, palette[random() % 256]);
    return image;
}

class MetafileWriter : public testsupport::UnderLocale {};
DAX_INSTANTIATE_UNDER_LOCALES(MetafileWriter);

using namespace testsupport::metafiles;

} // namespace

TEST(GifWriter, OnePixel)
{
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(qRgb(10, 20, 30));
    const QByteArray gif = Gif(one);
    ASSERT_EQ(gif.size(), 13 + 768 + 8 + 14 + 10 + 1 + 6 + 1);
    EXPECT_EQ(gif.left(13), QByteArray("GIF89a\x01\x00\x01\x00\xE7\x00\x00", 13));
    EXPECT_EQ(gif.mid(13, 3), QByteArray("\x0A\x14\x1E", 3));
    EXPECT_EQ(gif.mid(781, 8), QByteArray("\x21\xF9\x04\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(gif.mid(789, 14), QByteArray("\x21\xFE\x0ARedaVedera\x00", 14));
    EXPECT_EQ(gif.mid(803, 10), QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10));
    // Minimum code size 8, one sub-block: clear (256), pixel 0, end (257) in 9-bit codes.
    EXPECT_EQ(gif.mid(813), QByteArray("\x08\x04\x00\x01\x04\x04\x00\x3B", 8));
}

TEST(GifWriter, NoiseDecodesPixelForPixel)
{
    const QImage source = Noise();
    const QByteArray gif = Gif(source);
    // Qt's reader.
    QImage decoded = QImage::fromData(gif, "GIF").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(decoded.size(), source.size());
    EXPECT_TRUE(decoded == source.convertToFormat(QImage::Format_RGB32));
    // Sub-blocks never exceed 254 bytes.
    qsizetype at = 813 + 1;
    while (at < gif.size() && gif[at] != 0) {
        EXPECT_LE(static_cast<uchar>(gif[at]), 254);
        at += static_cast<uchar>(gif[at]) + 1;
    }
    EXPECT_EQ(at, gif.size() - 2);
    // Pillow.
    QTemporaryDir folder;
    const QString gifName = folder.filePath(QStringLiteral("n.gif"));
    const QString rawName = folder.filePath(QStringLiteral("n.rgb"));
    QFile file(gifName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gif);
    file.close();
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                      "im = Image.open(sys.argv[1]); print(im.info.get('comment').decode()); "
                                      "open(sys.argv[2], 'wb').write(im.convert('RGB').tobytes())\" '" +
                                          gifName.toStdString() + "' '" + rawName.toStdString() + "'",
                                      output),
              0)
        << output;
    EXPECT_EQ(output, "RedaVedera\n");
    QFile raw(rawName);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray pixels = raw.readAll();
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    QByteArray expected;
    for (int y = 0; y < rgb.height(); ++y)
        expected.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    EXPECT_TRUE(pixels == expected);
}

TEST(PictureConverter, PngKeepsTheTransparentColour)
{
    QImage image(4, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0x56, 0x34, 0x12));
    image.setPixel(1, 0, qRgb(0x12, 0x34, 0x56));
    image.setPixel(2, 0, qRgb(0, 0, 0));
    image.setPixel(3, 0, qRgb(0x56, 0x34, 0x12));
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("t.png"));
    SaveGraphicToFile(image, name, gpPNG);
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                      "print([p[3] for p in Image.open(sys.argv[1]).convert('RGBA').getdata()])\" '" +
                                          name.toStdString() + "'",
                                      output),
              0)
        << output;
    EXPECT_EQ(output, "[0, 255, 255, 0]\n");
}

TEST(PictureConverter, ExtensionsAndFormats)
{
    const std::pair<int, const char*> table[] = {{gpPNG, "png"}, {gpBMP, "bmp"}, {gpEMF, "emf"}, {gpWMF, "wmf"},
                                                 {gpJPG, "jpg"}, {gpGIF, "gif"}, {6, ""},     {-1, ""}};
    for (const auto& [type, extension] : table)
        EXPECT_EQ(PictureExtension(type).toStdString(), extension) << type;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(qRgb(200, 100, 50));
    for (const TrpPictureType type : {gpPNG, gpBMP, gpEMF, gpWMF, gpJPG, gpGIF}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        SaveGraphicAs(image, buffer, type);
        buffer.close();
        if (type == gpEMF) {
            EXPECT_EQ(bytes.mid(40, 4), QByteArray(" EMF"));
            continue;
        }
        if (type == gpWMF) {
            EXPECT_EQ(bytes.left(4), QByteArray("\xD7\xCD\xC6\x9A"));
            continue;
        }
        buffer.open(QIODevice::ReadOnly);
        // What was written is what the extension says.
        EXPECT_EQ(QString::fromLatin1(QImageReader(&buffer).format()).replace(QStringLiteral("jpeg"), QStringLiteral("jpg")),
                  PictureExtension(type))
            << type;
    }
}

// gpEMF and gpWMF: the picture drawn on a metafile canvas of its size becomes one stretched
// device-independent bitmap; both readers find it, and its pixels are the picture's.
TEST(PictureConverter, MetafilesCarryThePictureToIndependentReaders)
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 15; x < 30; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    QTemporaryDir folder;
    for (const TrpPictureType type : {gpEMF, gpWMF}) {
        const QString name = folder.filePath(QStringLiteral("p.") + PictureExtension(type));
        SaveGraphicToFile(image, name, type);
        const QJsonObject records = MetafileRecords(name, QStringLiteral(DAX_EXPORT_TOOLS));
        ExpectSoundStructure(records, image.size());
        EXPECT_TRUE(Types(records).contains(type == gpEMF ? 81 : 0x0F43)) << name.toStdString();
        const SvgReadBack read = ReadBackAsSvg(name);
        ASSERT_TRUE(read.svg.contains(QStringLiteral("<svg"))) << read.svg.toStdString();
        // The bitmap inside the SVG, decoded by Pillow: red on the left, blue on the right.
        const QString svgName = name + QStringLiteral(".svg");
        std::string output;
        ASSERT_EQ(testsupport::RunCommand(
                      "/usr/bin/python3 -c \"import sys, re, base64, io; from PIL import Image; "
                      "s = open(sys.argv[1], encoding='latin-1').read(); m = re.search(r'data:image/(png|bmp);base64,([A-Za-z0-9+/=\\s]+)', s); "
                      "im = Image.open(io.BytesIO(base64.b64decode(m.group(2)))).convert('RGB'); "
                      "print(im.size, im.getpixel((3, 10)), im.getpixel((26, 10)))\" " +
                          Quoted(svgName),
                      output),
                  0)
            << output << read.svg.left(2000).toStdString();
        EXPECT_EQ(output, "(30, 20) (255, 0, 0) (0, 0, 255)\n") << name.toStdString();
    }
}

// Whatever is painted on a metafile canvas: shapes in their colours, texts as characters
// (Cyrillic in both formats; a text with no Windows-1251 form as outlines in the WMF), clipping.
TEST_P(MetafileWriter, ShapesAndTextsReachIndependentReaders)
{
    const QSize size(300, 200);
    MetafileCanvas canvas(size);
    {
        QPainter painter(&canvas);
        painter.fillRect(QRectF(10, 10, 100, 50), QColor(255, 0, 0));
        painter.setPen(QPen(QColor(0, 0, 255), 3));
        painter.drawLine(QPointF(0, 199), QPointF(299, 100));
        painter.setBrush(QColor(0, 128, 0));
        painter.drawEllipse(QRectF(150, 20, 80, 40));
        painter.setPen(QColor(0, 0, 0));
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(20);
        painter.setFont(font);
        painter.drawText(QPointF(20, 120), QStringLiteral("Hello"));
        painter.drawText(QPointF(120, 120), QStringLiteral("Привет"));
        painter.drawText(QPointF(20, 180), QStringLiteral("Ωμέγα"));
        painter.setClipRect(QRectF(200, 150, 50, 30));
        painter.fillRect(QRectF(0, 0, 300, 200), QColor(255, 255, 0));
    }
    const MetafileDrawing& drawing = canvas.Drawing();
    QTemporaryDir folder;
    const QString emfName = folder.filePath(QStringLiteral("d.emf"));
    const QString wmfName = folder.filePath(QStringLiteral("d.wmf"));
    QFile emf(emfName);
    ASSERT_TRUE(emf.open(QIODevice::WriteOnly));
    emf.write(WriteEnhancedMetafile(drawing));
    emf.close();
    QFile wmf(wmfName);
    ASSERT_TRUE(wmf.open(QIODevice::WriteOnly));
    wmf.write(WriteWindowsMetafile(drawing));
    wmf.close();

    const QJsonObject emfRecords = MetafileRecords(emfName, QStringLiteral(DAX_EXPORT_TOOLS));
    ExpectSoundStructure(emfRecords, size);
    EXPECT_EQ(Texts(emfRecords), QStringList({QStringLiteral("Hello"), QStringLiteral("Привет"), QStringLiteral("Ωμέγα")}));
    EXPECT_TRUE(Types(emfRecords).contains(30)); // the clip
    const QJsonObject wmfRecords = MetafileRecords(wmfName, QStringLiteral(DAX_EXPORT_TOOLS));
    ExpectSoundStructure(wmfRecords, size);
    // Greek has no Windows-1251 form: that text went as outlines.
    EXPECT_EQ(Texts(wmfRecords), QStringList({QStringLiteral("Hello"), QStringLiteral("Привет")}));
    EXPECT_TRUE(Types(wmfRecords).contains(0x0416));

    for (const QString& name : {emfName, wmfName}) {
        const SvgReadBack read = ReadBackAsSvg(name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(read.texts.contains(QStringLiteral("Hello"))) << read.texts.toStdString();
        EXPECT_TRUE(read.texts.contains(QStringLiteral("Привет"))) << read.texts.toStdString();
        EXPECT_EQ(read.texts.contains(QStringLiteral("Ωμέγα")), name == emfName) << read.texts.toStdString();
        EXPECT_TRUE(HasColour(read, 255, 0, 0)) << read.svg.left(3000).toStdString();
        EXPECT_TRUE(HasColour(read, 0, 128, 0));
        EXPECT_TRUE(HasColour(read, 0, 0, 255));
        EXPECT_TRUE(HasColour(read, 255, 255, 0));
        // libwmf does not clip; libemf2svg does.
        if (name == emfName) {
            EXPECT_TRUE(read.svg.contains(QStringLiteral("clip-path")));
        }
    }
}
