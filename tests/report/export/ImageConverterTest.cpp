// The picture converter: the GIF writer's bytes read back by Qt's GIF reader and by Pillow
// (an independent decoder), PNG transparency, the extension table, and the metafiles of gpEMF
// and gpWMF (and of any drawing on a metafile canvas) walked record by record in Python, read
// back by libemf2svg and libwmf and drawn by libwmf's wmf2gd.

#include "MetafileChecks.h"
#include "RenderedPictures.h"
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

#include <initializer_list>
#include <random>
#include <utility>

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

// The six hatch brushes and an opaque background, and texts right to left: the hatches reach
// the readers as lines in their colours, where Qt paints them on screen (libemf2svg's lines,
// libwmf's pixels: both readers, like LibreOffice, fill a hatched brush of either format solid),
// over the background colour where the painter asked for it; Hebrew and Arabic are carried as
// characters in their logical order with the right-to-left reading flag in the EMF, and drawn
// as their glyphs in the order they read in the WMF (Windows-1251 has no letters for them).
TEST_P(MetafileWriter, HatchesAndRightToLeftTextsReachIndependentReaders)
{
    namespace pictures = testsupport::pictures;
    const QSize size(440, 280);
    struct Hatch {
        Qt::BrushStyle Style;
        QColor Colour;
        std::initializer_list<pictures::Direction> Runs;
    };
    const Hatch hatches[] = {
        {Qt::HorPattern, QColor(255, 0, 0), {pictures::kAcross}},
        {Qt::VerPattern, QColor(0, 0, 255), {pictures::kDown}},
        {Qt::FDiagPattern, QColor(0, 160, 0), {pictures::kFalling}},
        {Qt::BDiagPattern, QColor(200, 0, 200), {pictures::kRising}},
        {Qt::CrossPattern, QColor(0, 160, 160), {pictures::kAcross, pictures::kDown}},
        {Qt::DiagCrossPattern, QColor(230, 120, 0), {pictures::kFalling, pictures::kRising}},
    };
    const auto hatchRect = [](int i) { return QRectF(10 + 70 * i, 10, 60, 60); };
    const QRectF ellipse(10, 90, 200, 70);
    const QColor ellipseHatch(128, 0, 255);
    const QColor background(255, 230, 0);
    const QString hebrew = QStringLiteral("שלום עולם");
    const QString arabic = QStringLiteral("مرحبا بالعالم");
    const QString russian = QStringLiteral("Счётчик");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    MetafileCanvas canvas(size);
    {
        QPainter painter(&canvas);
        pictures::DrawMarkers(painter, size);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 6; ++i) {
            painter.setBrush(QBrush(hatches[i].Colour, hatches[i].Style));
            painter.drawRect(hatchRect(i));
        }
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(background);
        painter.setBrush(QBrush(ellipseHatch, Qt::CrossPattern));
        painter.drawEllipse(ellipse);
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(20, 200), hebrew);
        painter.drawText(QPointF(20, 250), arabic);
        painter.drawText(QPointF(260, 200), russian);
    }
    QTemporaryDir folder;
    const QString emfName = folder.filePath(QStringLiteral("h.emf"));
    const QString wmfName = folder.filePath(QStringLiteral("h.wmf"));
    for (const auto& [name, bytes] : {std::pair{emfName, WriteEnhancedMetafile(canvas.Drawing())},
                                      std::pair{wmfName, WriteWindowsMetafile(canvas.Drawing())}}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The EMF: the texts as characters, in logical order, the right-to-left ones flagged.
    const QJsonObject emfRecords = MetafileRecords(emfName, QStringLiteral(DAX_EXPORT_TOOLS));
    ExpectSoundStructure(emfRecords, size);
    EXPECT_EQ(Texts(emfRecords), QStringList({hebrew, arabic, russian}));
    EXPECT_EQ(TextOptions(emfRecords), QList<int>({0x80, 0x80, 0}));
    const SvgReadBack emf = ReadBackAsSvg(emfName);
    EXPECT_EQ(emf.texts, hebrew + arabic + russian);
    // Each hatch as the lines Qt paints on screen, in its colour, and nothing filled in it.
    for (const Hatch& hatch : hatches) {
        SCOPED_TRACE(hatch.Colour.name().toStdString());
        EXPECT_EQ(StrokedLines(emf, hatch.Colour.red(), hatch.Colour.green(), hatch.Colour.blue()),
                  pictures::HatchLinesOnScreen(hatch.Style));
        EXPECT_FALSE(emf.svg.contains(QStringLiteral("fill=\"") + hatch.Colour.name()));
    }
    EXPECT_EQ(StrokedLines(emf, ellipseHatch.red(), ellipseHatch.green(), ellipseHatch.blue()),
              pictures::HatchLinesOnScreen(Qt::CrossPattern));
    EXPECT_TRUE(emf.svg.contains(QStringLiteral("fill=\"") + background.name())) << "the opaque background";

    // The WMF: the Russian text as characters, the others as their glyphs; libwmf's pixels.
    const QJsonObject wmfRecords = MetafileRecords(wmfName, QStringLiteral(DAX_EXPORT_TOOLS));
    ExpectSoundStructure(wmfRecords, size);
    EXPECT_EQ(Texts(wmfRecords), QStringList({russian}));
    EXPECT_TRUE(ReadBackAsSvg(wmfName).texts.contains(russian)); // and leaves its font map for wmf2gd
    const QString png = folder.filePath(QStringLiteral("h.png"));
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/wmf2gd --wmf-gs-fontmap=" + Quoted(wmfName + QStringLiteral(".Fontmap")) +
                                          " -o " + Quoted(png) + " " + Quoted(wmfName) + " 2>&1",
                                      output),
              0)
        << output;
    const QImage drawn(png);
    ASSERT_FALSE(drawn.isNull()) << output;
    const QRect box = pictures::DrawingBox(drawn);
    ASSERT_GT(box.width(), size.width() / 2) << "the markers";
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(hatches[i].Colour.name().toStdString());
        const QRect part = pictures::Mapped(hatchRect(i).adjusted(6, 6, -6, -6), size, box);
        EXPECT_TRUE(pictures::IsHatched(pictures::ReadHatch(drawn, part, hatches[i].Colour), hatches[i].Runs));
    }
    const QRect middle = pictures::Mapped(QRectF(ellipse.center() - QPointF(40, 15), QSizeF(80, 30)), size, box);
    EXPECT_TRUE(pictures::IsHatched(pictures::ReadHatch(drawn, middle, ellipseHatch), {pictures::kAcross, pictures::kDown}));
    EXPECT_GT(pictures::ReadHatch(drawn, middle, background).cover, 0.4) << "the opaque background";
    EXPECT_TRUE(pictures::ReadsInOrder(drawn, pictures::Mapped(QRectF(10, 170, 240, 40), size, box), hebrew, font));
    EXPECT_TRUE(pictures::ReadsInOrder(drawn, pictures::Mapped(QRectF(10, 220, 240, 45), size, box), arabic, font));
}
