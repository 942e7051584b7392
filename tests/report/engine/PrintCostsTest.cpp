// What printing costs, counted rather than timed. What a print takes it gives back when it ends:
// every cache a print fills (KeptCaches.h) holds something while the print runs and nothing once
// it has ended, by each cache's own count of entries and bytes, not the process's memory (a
// Clear() that does nothing, or a print that skips the release, leaves its row's count above
// zero). An opaque stamp on every row is played once over its own background; a transparent one
// is played on every page; each over the part of it the stamp can change, not its whole size. And a
// page of many stamps looks at the views near each stamp to draw what lies under it, not at every
// view before it.

#include "EngineTestSupport.h"
#include "KeptCaches.h"
#include "PageStamps.h"

#include "MetafileBytes.h"
#include "NoiseImages.h"

#include "report/core/gui/DerivedFaces.h"
#include "report/core/gui/DeviceImages.h"
#include "report/core/gui/DrawMetafile.h"
#include "report/engine/EngineServices.h"
#include "report/engine/rpPreviewPages_internal.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpGraphicUtils.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using namespace enginetest;


TEST(PrintCosts, APrintGivesBackEveryCacheItFilled)
{
    EngineRuntime::init();
    TrpEngineServices services;
    services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
    const EngineServicesScope printers(services);
    QTemporaryDir folder;
    const auto report = NewSilentReport();
    keptcaches::BuildReport(*report);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    keptcaches::ForgetEveryCache(StoreOf(*report));
    const std::vector<keptcaches::Kept> caches = keptcaches::EveryCache(StoreOf(*report));
    std::vector<TrpKeptCount> whilePrinting;
    report->OnAfterPrintReport = [&](TrpReport&) {
        for (const keptcaches::Kept& cache : caches)
            whilePrinting.push_back(cache.count());
    };
    report->PrintOptions().ShowDialog = false;
    report->PrintOptions().PrnOutFileName = folder.filePath(QStringLiteral("list.pdf"));
    const uint64_t plays = FlattenedPlays();
    ASSERT_TRUE(StoreOf(*report).Print());
    // The opaque stamp of every row is played once, over its background, and placed from then on.
    EXPECT_EQ(FlattenedPlays() - plays, 1u) << "stamps flattened for four rows";
    ASSERT_EQ(whilePrinting.size(), caches.size());
    for (size_t k = 0; k < caches.size(); ++k) {
        if (caches[k].roads & keptcaches::kPrint) {
            EXPECT_GT(whilePrinting[k].Entries, 0) << caches[k].name << ": the print filled nothing";
            EXPECT_GT(whilePrinting[k].Bytes, 0) << caches[k].name << ": the print filled nothing";
        }
        EXPECT_EQ(caches[k].count(), TrpKeptCount()) << caches[k].name << ": kept after the print ended";
    }
}

// A page of stamps in a grid of cells, each a memo and a transparent stamp ANDed onto it: the
// views looked at to find what lies under each stamp are those of its cell and the cells beside
// it, a few a stamp, however many the page holds (looking at every view before each stamp is
// half their number squared).
TEST(PrintCosts, AStampLooksAtTheViewsNearItOnly)
{
    EngineRuntime::init();
    TrpEngineServices services;
    services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
    const EngineServicesScope printers(services);
    QTemporaryDir folder;
    constexpr int kColumns = 10;
    constexpr int kRows = 25;
    auto report = NewSilentReport();
    report->EngineOptions().DoublePass = false;
    report->ShowProgress = false;
    auto* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    auto* band = new TrpMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 700, kRows * 40);
    band->SetRowCount(1);
    TrpPicture stamp;
    stamp.SetData(QStringLiteral("EMF"), metafiletest::AndedStamp({50, 20}, {2, 2, 8, 8}));
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            auto* memo = new TrpMemoView(band);
            memo->SetName(QStringLiteral("Memo_%1_%2").arg(r).arg(c));
            memo->SetBounds(c * 70 + 5, r * 40 + 10, 60, 20);
            memo->SetText(QStringLiteral("%1").arg(r * kColumns + c));
            auto* view = new TrpPictureView(band);
            view->SetName(QStringLiteral("Stamp_%1_%2").arg(r).arg(c));
            view->SetBounds(c * 70 + 10, r * 40 + 10, 50, 20);
            view->SetPicture(stamp);
            view->SetTransparent(true);
        }
    }
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    ASSERT_EQ(StoreOf(*report).GetCount(), 1);
    report->PrintOptions().ShowDialog = false;
    report->PrintOptions().PrnOutFileName = folder.filePath(QStringLiteral("stamps.pdf"));
    const uint64_t before = previewpages::ViewsLookedAtUnder();
    ASSERT_TRUE(StoreOf(*report).Print());
    const uint64_t looked = previewpages::ViewsLookedAtUnder() - before;
    constexpr uint64_t kStamps = kColumns * kRows;
    EXPECT_GE(looked, kStamps) << "each stamp has its memo under it";
    EXPECT_LE(looked, 12 * kStamps) << "views looked at for " << kStamps << " stamps";
}

// A page-size stamp prints at what it paints, transparent and on a white view of its own: the
// pixels on which what lies under it is drawn and the stamp played over it are those of its
// square, or of its two squares far apart (at the printer's 600 dots an inch, with a few
// around each; not the rectangle around both), on every page for a
// transparent stamp and once for an opaque one, never its whole size, and none where it paints
// nothing; past the first page, no more than that is played at all. Where it can paint is found
// on bitmaps of a few megabytes, not of the stamp's size.
TEST(PrintCosts, AStampIsFlattenedWhereItPaintsOnEveryPage)
{
    EngineRuntime::init();
    TrpEngineServices services;
    services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
    const EngineServicesScope printers(services);
    QTemporaryDir folder;
    constexpr int kPages = 3;
    constexpr double kDotsPerPixel = 600.0 / 96;
    constexpr uint64_t kMostReachBand = 1024 * 1024;
    for (const bool opaque : {false, true}) {
        for (const pagestamps::PageStamp& row : pagestamps::PageStamps()) {
            const std::string name = std::string(row.name) + (opaque ? ", opaque" : ", transparent");
            auto report = NewSilentReport();
            pagestamps::BuildReport(*report, row, kPages, opaque);
            ASSERT_TRUE(report->PrepareReport()) << name << ": " << report->Errors().join(u'|').toStdString();
            ASSERT_EQ(StoreOf(*report).GetCount(), kPages) << name;
            std::vector<uint64_t> pixels;
            report->OnPrintPage = [&](TrpReportPage&, int32_t) { pixels.push_back(FlattenedPixels()); };
            report->OnAfterPrintReport = [&](TrpReport&) { pixels.push_back(FlattenedPixels()); };
            report->PrintOptions().ShowDialog = false;
            report->PrintOptions().PrnOutFileName = folder.filePath(QStringLiteral("stamps.pdf"));
            ForgetFlattenedPictures();
            const uint64_t plays = FlattenedPlays();
            const uint64_t under = FlattenedUnderPixels();
            ASSERT_TRUE(StoreOf(*report).Print()) << name;
            ASSERT_EQ(pixels.size(), size_t(kPages + 1)) << name;
            const uint64_t playedTimes = row.square.isEmpty() ? 0u : opaque ? 1u : uint64_t(kPages);
            EXPECT_EQ(FlattenedPlays() - plays, playedTimes) << name << ": played over what lies under it";
            // The square at 600 an inch, with room for the device pixels it straddles and the few
            // around a changed part.
            const double side = row.square.isEmpty() ? 0 : row.square.width() * kDotsPerPixel + 8;
            const auto most = uint64_t(side * side) * (row.far.isEmpty() ? 1u : 2u);
            const uint64_t whole = uint64_t(row.size.width() * kDotsPerPixel) * uint64_t(row.size.height() * kDotsPerPixel);
            EXPECT_LE(FlattenedUnderPixels() - under, playedTimes * most)
                << name << ": pixels played over what lies under it (the stamp has " << whole << ")";
            EXPECT_LE(LargestReachBand(), kMostReachBand) << name << ": pixels of a bitmap its reach was found on";
            for (int k = 1; k < kPages; ++k)
                EXPECT_LE(pixels[size_t(k) + 1] - pixels[size_t(k)], most)
                    << name << ": pixels flattened for page " << k + 1 << " (the stamp has " << whole << ")";
        }
    }
}
