// Lists of several pictures: 3,000 rows cycling 1, 2, 3 and 30 distinct photographs linked by
// FileLink with [<Line#> mod N], prepared, drawn as the preview draws their pages and printed
// into the PDF-file printer's file. What a list costs is counted, not timed: each photograph is
// decoded once for the screen and once for paper (at the size each shows it), however many rows
// show it, and paper holds each once, as pdfimages lists the file's images. The decoded pictures
// were kept in 16 MB, fewer than three photographs, so every row decoded its picture again and
// compared its pixels (a list of three printed at 100 to 250 times the export's time), and paper
// wrote the picture again for every row once its bitmaps passed 128 MB.

#include "EngineTestSupport.h"

#include "NoiseImages.h"
#include "PictureLists.h"
#include "Subprocess.h"

#include "report/engine/EngineServices.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpGraphicUtils.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace enginetest;

TEST(PictureLists, EachPictureIsDecodedAndPrintedOnceHoweverManyRowsShowIt)
{
    EngineRuntime::init();
    TrpEngineServices services;
    services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
    const EngineServicesScope printers(services);
    QTemporaryDir folder;
    // Photographs of 480 x 318 pixels, larger than their views of 48 pixels show on the screen
    // and smaller than paper's 600 dots an inch under them (300 dots): decoded at the screen's
    // size there, whole on paper.
    for (int i = 0; i < 30; ++i)
        WriteFileBytes(folder.filePath(QStringLiteral("%1.jpg").arg(i)),
                       testsupport::ImageFileBytes(testsupport::PhotoImage(480, 318, 40 + i), "JPEG"));
    for (const int distinct : {1, 2, 3, 30}) {
        SCOPED_TRACE(std::to_string(distinct) + " pictures");
        const auto report = NewSilentReport();
        report->EngineOptions().DoublePass = false;
        report->ShowProgress = false;
        testsupport::BuildPictureList(*report, 3000, [&](TrpPictureView& view) {
            view.FileLink = folder.filePath(QStringLiteral("[<Line#> mod %1].jpg").arg(distinct));
        });
        ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
        TrpPreviewPages& store = StoreOf(*report);
        ASSERT_EQ(store.PictureCache().Count(), distinct);
        ASSERT_EQ(store.GetCount(), 143);

        // The screen: the first ten pages (210 rows, each picture on seven of them or more).
        ForgetDrawnPictures();
        uint64_t before = DecodedPictureCount();
        QImage page(QSize(794, 1123), QImage::Format_RGB32);
        for (int i = 0; i < 10; ++i) {
            page.fill(Qt::white);
            QPainter painter(&page);
            store.DrawPage(i, painter, 1, 1, 0, 0, TrpDrawContext());
        }
        EXPECT_EQ(DecodedPictureCount() - before, uint64_t(distinct)) << "decoded for the screen";

        // Paper: every page.
        before = DecodedPictureCount();
        const QString pdf = folder.filePath(QStringLiteral("list.pdf"));
        report->PrintOptions().ShowDialog = false;
        report->PrintOptions().PrnOutFileName = pdf;
        ASSERT_TRUE(store.Print());
        EXPECT_EQ(DecodedPictureCount() - before, uint64_t(distinct)) << "decoded for paper";
        std::string images;
        ASSERT_EQ(testsupport::RunCommand("pdfimages -list '" + pdf.toStdString() + "'", images), 0) << images;
        QStringList objects;
        for (const QString& line : QString::fromStdString(images).split(u'\n').mid(2)) {
            const QStringList fields = line.simplified().split(u' ');
            if (fields.size() > 10 && fields[2] == u"image" && !objects.contains(fields[10]))
                objects << fields[10];
        }
        EXPECT_EQ(objects.size(), distinct) << "images written on paper";
    }
}
