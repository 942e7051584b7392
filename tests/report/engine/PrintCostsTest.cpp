// What printing costs, counted rather than timed. What a print takes it gives back when it ends:
// every cache a print fills (the decoded pictures, the bitmaps kept for paper, the decoded
// metafiles, the stamps flattened over their own background, the faces made for its text) holds
// something while the print runs and nothing once it has ended, by each cache's own count of
// entries and bytes, not the process's memory (a Clear() that does nothing, or a print that
// skips the release, leaves its row's count above zero). An opaque stamp on every row is played
// once over its own background. And a page of many stamps looks at the views near each stamp to
// draw what lies under it, not at every view before it.

#include "EngineTestSupport.h"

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

namespace printcosts {

// Every cache a preview or a print fills, by its own count.
struct Kept {
    const char* name;
    std::function<TrpKeptCount()> count;
};

const std::vector<Kept>& EveryCache()
{
    static const std::vector<Kept> caches = {
        {"decoded pictures", KeptDrawnPicturesCount},
        {"bitmaps kept for paper", KeptDeviceImagesCount},
        {"decoded metafiles", KeptMetafilesCount},
        {"stamps flattened over their background", KeptFlattenedCount},
        {"faces made for the text",
         [] {
             const TrpMadeFacesUse use = MadeFacesUse();
             return TrpKeptCount{use.Faces + use.Copies, use.Bytes};
         }},
    };
    return caches;
}

// A list of four rows, each a photograph, an opaque stamp ANDed onto its white background, and
// its number in a memo.
std::unique_ptr<TrpReport> PicturesReport()
{
    auto report = NewSilentReport();
    report->EngineOptions().DoublePass = false;
    report->ShowProgress = false;
    auto* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    auto* band = new TrpMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 700, 100);
    band->SetRowCount(4);
    auto* photo = new TrpPictureView(band);
    photo->SetName(QStringLiteral("Photo"));
    photo->SetBounds(0, 0, 120, 80);
    TrpPicture jpeg;
    jpeg.SetData(QStringLiteral("JPEG"), testsupport::ImageFileBytes(testsupport::PhotoImage(240, 160, 7), "JPEG"));
    photo->SetPicture(jpeg);
    auto* stamp = new TrpPictureView(band);
    stamp->SetName(QStringLiteral("Stamp"));
    // Of whole printer's dots (600 an inch), so that every row draws it alike.
    stamp->SetBounds(144, 0, 96, 48);
    stamp->Color = clWhite;
    TrpPicture emf;
    emf.SetData(QStringLiteral("EMF"), metafiletest::AndedStamp({96, 48}, {8, 8, 24, 24}));
    stamp->SetPicture(emf);
    auto* memo = new TrpMemoView(band);
    memo->SetName(QStringLiteral("Row"));
    memo->SetBounds(260, 14, 200, 20);
    memo->SetText(QStringLiteral("Строка [Line#]"));
    return report;
}

} // namespace printcosts

TEST(PrintCosts, APrintGivesBackEveryCacheItFilled)
{
    EngineRuntime::init();
    TrpEngineServices services;
    services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
    const EngineServicesScope printers(services);
    QTemporaryDir folder;
    const auto report = printcosts::PicturesReport();
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    ForgetDrawnPictures();
    ReleasePrintedFaces();
    const std::vector<printcosts::Kept>& caches = printcosts::EveryCache();
    std::vector<TrpKeptCount> whilePrinting;
    report->OnAfterPrintReport = [&](TrpReport&) {
        for (const printcosts::Kept& cache : caches)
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
        EXPECT_GT(whilePrinting[k].Entries, 0) << caches[k].name << ": the print filled nothing";
        EXPECT_GT(whilePrinting[k].Bytes, 0) << caches[k].name << ": the print filled nothing";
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
