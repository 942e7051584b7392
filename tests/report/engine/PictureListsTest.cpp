// Lists of several pictures: 3,000 rows cycling 1, 2, 3 and 30 distinct photographs linked by
// FileLink with [<Line#> mod N], prepared, drawn as the preview draws their pages and printed
// into the PDF-file printer's file. What a list costs is counted, not timed: each photograph is
// decoded once for the screen and once for paper (at the size each shows it), however many rows
// show it, and paper holds each once, as pdfimages lists the file's images. The decoded pictures
// were kept in 16 MB, fewer than three photographs, so every row decoded its picture again and
// compared its pixels (a list of three printed at 100 to 250 times the export's time), and paper
// wrote the picture again for every row once its bitmaps passed 128 MB. And a list cycling six
// photographs of 3000 x 2000 pixels in views of half a page, whose bitmaps on paper pass its
// budget of 128 MB (24 MB each): each is still decoded and written once, its bitmap's pixels
// given back past the budget while the file's image of it stays. And a list whose rows show
// their photograph in three sizes, the smallest first: on paper each photograph is decoded once,
// for the largest (it was decoded for each size), and written once for each size it is sent at;
// the screen decodes each size it draws.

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

#include <algorithm>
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
    // size there, whole on paper. And larger ones for views of half a page, sent whole.
    for (int i = 0; i < 30; ++i)
        WriteFileBytes(folder.filePath(QStringLiteral("%1.jpg").arg(i)),
                       testsupport::ImageFileBytes(testsupport::PhotoImage(480, 318, 40 + i), "JPEG"));
    for (int i = 0; i < 6; ++i)
        WriteFileBytes(folder.filePath(QStringLiteral("large%1.jpg").arg(i)),
                       testsupport::ImageFileBytes(testsupport::PhotoImage(3000, 2000, 80 + i), "JPEG"));
    struct ListCase {
        int distinct;
        int rows;
        const char* file;  // the linked file's name before its number
        int viewHeight;    // and the band's; the view half as wide again
        int pages;
        int sizes = 1;     // views of the row's photograph: of viewHeight, twice and three times it
    };
    for (const ListCase& c : {ListCase{1, 3000, "", 48, 143}, ListCase{2, 3000, "", 48, 143}, ListCase{3, 3000, "", 48, 143},
                              ListCase{30, 3000, "", 48, 143}, ListCase{6, 30, "large", 460, 15},
                              ListCase{5, 30, "large", 32, 3, 3}}) {
        const int distinct = c.distinct;
        SCOPED_TRACE(std::to_string(distinct) + " pictures " + c.file + " in " + std::to_string(c.sizes) + " sizes");
        const auto report = NewSilentReport();
        report->EngineOptions().DoublePass = false;
        report->ShowProgress = false;
        testsupport::BuildPictureList(*report, c.rows, [&](TrpPictureView& view) {
            view.FileLink = folder.filePath(QStringLiteral("%1[<Line#> mod %2].jpg").arg(QString::fromLatin1(c.file)).arg(distinct));
            view.SetBounds(0, 0, c.viewHeight * 3 / 2, c.viewHeight);
            view.Parent()->SetBounds(0, 0, 700, c.viewHeight * c.sizes);
            for (int k = 2; k <= c.sizes; ++k) {
                auto* larger = new TrpPictureView(view.Parent());
                larger->SetName(QStringLiteral("Logo%1").arg(k));
                larger->SetBounds(300 + (k - 2) * 200, 0, c.viewHeight * k * 3 / 2, c.viewHeight * k);
                larger->FileLink = view.FileLink;
            }
        });
        ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
        TrpPreviewPages& store = StoreOf(*report);
        ASSERT_EQ(store.PictureCache().Count(), distinct);
        ASSERT_EQ(store.GetCount(), c.pages);

        // The screen: the first ten pages, or all (each picture on one of them or more).
        ForgetDrawnPictures();
        uint64_t before = DecodedPictureCount();
        QImage page(QSize(794, 1123), QImage::Format_RGB32);
        for (int i = 0; i < std::min(10, c.pages); ++i) {
            page.fill(Qt::white);
            QPainter painter(&page);
            store.DrawPage(i, painter, 1, 1, 0, 0, TrpDrawContext());
        }
        EXPECT_EQ(DecodedPictureCount() - before, uint64_t(distinct * c.sizes)) << "decoded for the screen";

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
        EXPECT_EQ(objects.size(), distinct * c.sizes) << "images written on paper";
    }
}
