// Pictures in the PDF export follow paper's rule for their colour: a photograph is compressed
// as a photograph, its colour at half resolution both ways (4:2:0) and its JPEG no larger than
// the usual writer (Qt's, which the export used before it kept every picture's colour whole)
// makes of the same pixels; a line drawing with coloured text keeps every colour component at
// every pixel (4:4:4). One page a case, exported by rptool, the JPEGs taken out by pdfimages
// and their sampling read by Pillow. Written under the C and a Russian locale alike.

#include "MetafilePages.h"
#include "NoiseImages.h"
#include "ParamName.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/core/gui/Metafile.h"
#include "report/export/rpExportDefaults.h"
#include "report/export/rpExportPDF.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_views.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testsupport::WithLocale;

namespace {

QByteArray Png(const QImage& image)
{
    return testsupport::ImageFileBytes(image, "PNG");
}

// The photograph of the first case, 480 x 320 pixels, drawn at its own size.
QImage Photograph()
{
    return testsupport::PhotoImage(480, 320, 3);
}

// A chart as line art: a frame, a grid, bars and a line in five colours, and small labels in
// three, on white.
void DrawChart(QPainter& painter, QSize size)
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    painter.setPen(QPen(QColor(200, 200, 200), 1));
    for (int y = 20; y < size.height(); y += 20)
        painter.drawLine(0, y, size.width(), y);
    const QColor colours[] = {QColor(0, 0, 255), QColor(220, 0, 0), QColor(0, 150, 0), QColor(230, 120, 0), QColor(140, 0, 160)};
    for (int k = 0; k < 10; ++k)
        painter.fillRect(20 + 36 * k, size.height() - 30 - 11 * k, 24, 11 * k + 10, colours[k % 5]);
    painter.setPen(QPen(colours[1], 2));
    for (int k = 0; k < 9; ++k)
        painter.drawLine(32 + 36 * k, 60 + (k * 37) % 50, 68 + 36 * k, 60 + ((k + 1) * 37) % 50);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    for (int k = 0; k < 3; ++k) {
        painter.setPen(colours[k]);
        painter.drawText(QPointF(8, 14 + 14 * k), QStringLiteral("Итог за май 12,5 кВт·ч"));
    }
}

struct ColourCase {
    const char* name;
    QString kind;
    std::function<QByteArray()> bytes;
    QSizeF view;        // report pixels
    int sampling;       // Pillow's: 0 for 4:4:4, 2 for 4:2:0
    QImage drawn;       // the bitmap the export draws, when known: its JPEG by Qt's writer
};

std::vector<ColourCase> ColourCases()
{
    return {
        {"a photograph as PNG", QStringLiteral("PNG"), [] { return Png(Photograph()); }, {480, 320}, 2, Photograph()},
        {"a photograph in a metafile", QStringLiteral("EMF"),
         [] {
             MetafileCanvas canvas(QSize(480, 320));
             {
                 QPainter painter(&canvas);
                 painter.drawImage(QRect(0, 0, 480, 320), Photograph());
             }
             return WriteEnhancedMetafile(canvas.TakeDrawing());
         },
         {240, 160}, 2, QImage()},
        {"a chart with small coloured text as PNG", QStringLiteral("PNG"),
         [] {
             QImage chart(400, 200, QImage::Format_RGB32);
             QPainter painter(&chart);
             DrawChart(painter, chart.size());
             painter.end();
             return Png(chart);
         },
         {400, 200}, 0, QImage()},
        {"a chart with small coloured text in a metafile", QStringLiteral("EMF"),
         [] {
             MetafileCanvas canvas(QSize(400, 200));
             {
                 QPainter painter(&canvas);
                 DrawChart(painter, QSize(400, 200));
             }
             return WriteEnhancedMetafile(canvas.TakeDrawing());
         },
         {400, 200}, 0, QImage()},
    };
}

class PdfJpegColour : public testsupport::UnderLocale {};

} // namespace

TEST_P(PdfJpegColour, PhotographsAreCompressedAsPhotographsAndDrawingsKeepTheirColour)
{
    const std::vector<ColourCase> cases = ColourCases();
    metafilepages::CaseFolder folder;
    {
        TrpPictureView* view = nullptr;
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
            int(cases.size()),
            [&](TrpBand& band) {
                band.SetHeight(340);
                view = new TrpPictureView(&band);
                view->SetName(QStringLiteral("Picture"));
                view->KeepAspectRatio = false;
            },
            [&](int page, TrpBand&) {
                const ColourCase& c = cases[size_t(page - 1)];
                view->SetBounds(10, 10, c.view.width(), c.view.height());
                TrpPicture picture;
                picture.SetData(c.kind, c.bytes());
                view->SetPicture(picture);
            });
        folder.Write(QStringLiteral("c.zp3"), enginetest::SaveStore(prepared.Store()));
    }
    const auto run = testsupport::RunProgram(WithLocale(
        GetParam(), {QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString(), "export", folder.Path("c.zp3"),
                     "--format", "pdf", "--out", folder.Path("c.pdf")}));
    ASSERT_EQ(run.status, 0) << run.err;
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("pdfimages -j -p '" + folder.Path("c.pdf") + "' '" + folder.Path("i") + "'", output), 0)
        << output;
    bool keep = false;
    for (size_t k = 0; k < cases.size(); ++k) {
        const ColourCase& c = cases[k];
        SCOPED_TRACE(c.name);
        const QStringList found =
            QDir(folder.Folder()).entryList({QStringLiteral("i-%1-*.jpg").arg(k + 1, 3, 10, QLatin1Char('0'))}, QDir::Files);
        ASSERT_EQ(found.size(), 1) << output;
        const std::string jpeg = folder.Path(found.front());
        std::string sampling;
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image, JpegImagePlugin; "
                                          "print(JpegImagePlugin.get_sampling(Image.open(sys.argv[1])))\" '" + jpeg + "'",
                                          sampling),
                  0)
            << sampling;
        EXPECT_EQ(sampling, std::to_string(c.sampling) + "\n");
        keep = keep || sampling != std::to_string(c.sampling) + "\n";
        if (!c.drawn.isNull()) {
            // The same pixels through Qt's writer at the quality rptool exports with (the
            // device frame's).
            auto exporter = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
            ApplyDeviceFrameSettings(*exporter);
            QByteArray usual;
            QBuffer buffer(&usual);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(exporter->Quality);
            ASSERT_TRUE(writer.write(c.drawn.convertToFormat(QImage::Format_RGB888)));
            const qint64 ours = QFileInfo(QString::fromStdString(jpeg)).size();
            EXPECT_LE(double(ours), 1.05 * double(usual.size())) << "Qt's writer: " << usual.size() << " bytes";
            keep = keep || double(ours) > 1.05 * double(usual.size());
        }
    }
    if (keep)
        folder.Keep();
}

DAX_INSTANTIATE_UNDER_LOCALES(PdfJpegColour);
