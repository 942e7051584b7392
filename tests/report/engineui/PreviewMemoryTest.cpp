// Memory that follows the pages shown, through the preview window a user pages through with
// "Следующая": a report of a large picture a page keeps in memory only the pictures the picture
// cache's budget holds (the others in its temporary file) and only the rebuilt pages the page
// cache's bytes hold, not PagesInCache of them; every page still shows its own picture; and the
// pictures decoded to show them, and every other cache the window filled, are given back when
// it closes.

#include "KeptCaches.h"
#include "ListReportRun.h"
#include "UiScope.h"

#include "report/desktop/ReportDesktop.h"
#include "report/engine/rpPreviewPages.h"
#include "report/engine/ui/rpPreview.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/model/rpGraphicUtils.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace enginetest;

namespace {

// The pixels of `image` within a few steps of the colour.
int CountNear(const QImage& image, QRgb colour)
{
    constexpr int kTolerance = 8;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += std::abs(qRed(p) - qRed(colour)) <= kTolerance && std::abs(qGreen(p) - qGreen(colour)) <= kTolerance &&
                     std::abs(qBlue(p) - qBlue(colour)) <= kTolerance;
        }
    }
    return count;
}

TEST(PreviewMemory, PagingThroughLargePicturesKeepsTheCachesWithinTheirBytes)
{
    UiScope user;
    ReportDesktop::start();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Twelve pictures of 1.5 MB, each in a colour of its own: 18 MB, more than the page cache
    // keeps, and fewer pages than PagesInCache (50).
    constexpr int kPages = 12;
    constexpr int kSide = 700;
    QByteArray rows = "File\n";
    std::vector<QRgb> colours;
    qint64 pictureBytes = 0;
    for (int i = 0; i < kPages; ++i) {
        colours.push_back(QColor::fromHsv(i * 30, 255, 230).rgb());
        QImage image(kSide, kSide, QImage::Format_RGB32);
        image.fill(colours.back());
        const QString name = folder.filePath(QStringLiteral("picture-%1.bmp").arg(i + 1));
        ASSERT_TRUE(image.save(name, "BMP"));
        pictureBytes = QFileInfo(name).size();
        rows += QFile::encodeName(name) + '\n';
    }
    ASSERT_GT(pictureBytes * kPages, kMaxCachedPageBytes + 2 * pictureBytes);
    ListReportRun run(0, QStringLiteral("picture-rows.zi3"));
    run.data.LoadFromText(rows, QStringLiteral("rows"));
    auto* store = dynamic_cast<TrpPreviewPages*>(run.report.PreviewPages());
    ASSERT_NE(store, nullptr);
    // Two pictures fit in memory; the others go to the file.
    const qint64 memoryBudget = pictureBytes * 5 / 2;
    store->PictureCache().SetMemoryBudget(memoryBudget);

    int shownPages = 0;
    std::vector<int> shownColour;
    TrpKeptCount whileShown;
    TrpKeptCount afterClose{-1, -1};
    int32_t cachedPages = -1;
    qint64 cachedPageBytes = -1;
    user.ui.OnModal = [&](QObject& window, const QString&) {
        auto* form = dynamic_cast<TrpPreviewForm*>(&window);
        if (form == nullptr)
            return int(mrCancel);
        form->resize(900, 900);
        form->show();
        run.report.PrepareTimerTick();
        TrpPreview* preview = form->PreviewControl();
        shownPages = preview->PageCount();
        for (int page = 1; page <= shownPages; ++page) {
            if (page > 1)
                form->Button(QStringLiteral("NextB"))->trigger();
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
            const QImage drawn =
                preview->Workspace()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            shownColour.push_back(CountNear(drawn, colours[static_cast<size_t>(page - 1)]));
        }
        whileShown = KeptDrawnPicturesCount();
        cachedPages = store->CachedPages();
        cachedPageBytes = store->CachedPageBytes();
        form->close();
        afterClose = KeptDrawnPicturesCount();
        return int(mrNone);
    };
    run.report.ShowReport();
    ASSERT_EQ(shownPages, kPages);
    // The pictures decoded to show the pages go with the window.
    EXPECT_GT(whileShown.Entries, 0);
    EXPECT_GT(whileShown.Bytes, 0);
    EXPECT_EQ(afterClose, TrpKeptCount()) << "decoded pictures kept after the preview closed";
    // Each page showed its own picture, from memory or from the file.
    for (int page = 1; page <= kPages; ++page)
        EXPECT_GT(shownColour[static_cast<size_t>(page - 1)], 100000) << "page " << page;

    const TrpPictureCache& pictures = store->PictureCache();
    EXPECT_EQ(pictures.Count(), kPages);
    EXPECT_EQ(pictures.MemoryBytes(), 2 * pictureBytes);
    EXPECT_EQ(pictures.TempFiles().size(), 1);
    // The page cache while the pages were shown: the newest page and as many more as its budget
    // by bytes holds (nothing once the window closed: ClosingThePreviewGivesBackEveryCacheItFilled).
    EXPECT_LT(cachedPages, kPages);
    EXPECT_GE(cachedPages, 2);
    EXPECT_LE(cachedPageBytes, kMaxCachedPageBytes + pictureBytes + kPages * kRebuiltObjectBytes);
    EXPECT_GE(cachedPageBytes, cachedPages * pictureBytes);
}

} // namespace

// Every cache the preview fills to show the pages (KeptCaches.h) holds something while the
// window shows them and nothing once the user has closed it: the pages rebuilt to draw them, the
// pictures decoded, the metafiles, the faces their text fell back on, the fonts text was shaped in.
TEST(PreviewMemory, ClosingThePreviewGivesBackEveryCacheItFilled)
{
    UiScope user;
    ReportDesktop::start();
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    keptcaches::BuildReport(report);
    auto* store = dynamic_cast<TrpPreviewPages*>(report.PreviewPages());
    ASSERT_NE(store, nullptr);
    const std::vector<keptcaches::Kept> caches = keptcaches::EveryCache(*store);
    std::vector<TrpKeptCount> whileShown;
    std::vector<TrpKeptCount> afterClose;
    user.ui.OnModal = [&](QObject& window, const QString&) {
        auto* form = dynamic_cast<TrpPreviewForm*>(&window);
        if (form == nullptr)
            return int(mrCancel);
        form->resize(900, 900);
        form->show();
        report.PrepareTimerTick();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        // What preparing the report filled let go of: what is counted next is the window's.
        keptcaches::ForgetEveryCache(*store);
        form->PreviewControl()->Workspace()->viewport()->grab();
        for (const keptcaches::Kept& cache : caches)
            whileShown.push_back(cache.count());
        form->close();
        for (const keptcaches::Kept& cache : caches)
            afterClose.push_back(cache.count());
        return int(mrNone);
    };
    report.ShowReport();
    ASSERT_EQ(whileShown.size(), caches.size());
    ASSERT_EQ(afterClose.size(), caches.size());
    for (size_t k = 0; k < caches.size(); ++k) {
        if (caches[k].roads & keptcaches::kPreview) {
            EXPECT_GT(whileShown[k].Entries, 0) << caches[k].name << ": the preview filled nothing";
            EXPECT_GT(whileShown[k].Bytes, 0) << caches[k].name << ": the preview filled nothing";
        }
        EXPECT_EQ(afterClose[k], TrpKeptCount()) << caches[k].name << ": kept after the preview closed";
    }
}
