// What an export costs, counted rather than timed. What an export takes it gives back when it
// ends: every cache the PDF export fills (KeptCaches.h) holds something while it writes and
// nothing once its file is written, by each cache's own count of entries and bytes; of the pages
// it rebuilt, an export from the preview keeps the one the preview shows. A transparent stamp on
// every page is drawn on each over the part of it the stamp can change, not its whole size, and
// a stamp's marks far apart over each mark, not the rectangle around them.

#include "KeptCaches.h"
#include "PageStamps.h"

#include "report/export/ExportRuntime.h"
#include "report/core/gui/DrawMetafile.h"
#include "report/export/rpExportPDF.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A preview that shows the pages and is locked while they are exported.
class ShownPreview : public TrpCustomPreview {
public:
    void Init() override {}
    void Lock() override {}
    void Unlock() override {}
    void RefreshReport() override {}
    void InternalOnProgressStart(TrpReport&, TrpProgressType, int32_t) override {}
    void InternalOnProgress(TrpReport&, TrpProgressType, int32_t) override {}
    void InternalOnProgressStop(TrpReport&, TrpProgressType, int32_t) override {}
};

// The PDF export telling each page it has written.
class PagedExport : public TrpPDFExport {
public:
    using TrpPDFExport::TrpPDFExport;
    std::function<void()> PageWritten;
    void FinishPage(TrpReportPage* page, int32_t index) override
    {
        TrpPDFExport::FinishPage(page, index);
        if (PageWritten)
            PageWritten();
    }
};

} // namespace

TEST(ExportCosts, AnExportGivesBackEveryCacheItFilled)
{
    ExportRuntime::init();
    QTemporaryDir folder;
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    // Three pages, the preview showing the second.
    keptcaches::BuildReport(report, 24);
    ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'|').toStdString();
    auto& store = *dynamic_cast<TrpPreviewPages*>(report.PreviewPages());
    ASSERT_EQ(store.GetCount(), 3);
    ShownPreview preview;
    report.SetPreview(&preview);
    store.CurPreviewPage = 2;
    keptcaches::ForgetEveryCache(store);
    const std::vector<keptcaches::Kept> caches = keptcaches::EveryCache(store);
    // Counted as the export stops, before it lets go.
    std::vector<TrpKeptCount> whileWriting;
    int32_t pagesWhileWriting = 0;
    report.OnProgressStop = [&](TrpReport&, TrpProgressType, int32_t) {
        for (const keptcaches::Kept& cache : caches)
            whileWriting.push_back(cache.count());
        pagesWhileWriting = store.CachedPages();
    };
    std::unique_ptr<TrpPDFExport> pdf = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
    pdf->ShowDialog = false;
    pdf->ShowProgress = true;
    pdf->FileName = folder.filePath(QStringLiteral("caches.pdf"));
    ASSERT_TRUE(store.Export(pdf.get())) << report.Errors().join(u'\n').toStdString();
    report.SetPreview(nullptr);
    // Every page went through the page cache; the one the preview shows stays, rebuilt.
    EXPECT_EQ(pagesWhileWriting, 3) << "pages rebuilt while the export wrote";
    ASSERT_EQ(whileWriting.size(), caches.size());
    for (size_t k = 0; k < caches.size(); ++k) {
        if (caches[k].roads & keptcaches::kExport) {
            EXPECT_GT(whileWriting[k].Entries, 0) << caches[k].name << ": the export filled nothing";
            EXPECT_GT(whileWriting[k].Bytes, 0) << caches[k].name << ": the export filled nothing";
        }
        const TrpKeptCount after = caches[k].count();
        if (caches[k].shownPageStays)
            EXPECT_EQ(after.Entries, 1) << caches[k].name << ": kept after the export ended";
        else
            EXPECT_EQ(after, TrpKeptCount()) << caches[k].name << ": kept after the export ended";
    }
}

// A page-size stamp exports at what it paints: past the first page (where the export finds, once,
// the parts of the stamp that can change anything, on bitmaps of at most a million pixels), the pixels
// drawn for each page are those of the stamp's square at the export's 288 per inch with a few
// around it, or of its two squares far apart (not the rectangle around both), never the stamp's
// whole size, and none where it paints nothing.
TEST(ExportCosts, ATransparentStampIsDrawnWhereItPaintsOnEveryPage)
{
    ExportRuntime::init();
    QTemporaryDir folder;
    constexpr int kPages = 3;
    constexpr double kDotsPerPixel = 288.0 / 96;
    constexpr uint64_t kMostReachBand = 1024 * 1024;
    for (const pagestamps::PageStamp& row : pagestamps::PageStamps()) {
        TrpReport report;
        report.EngineOptions().NewSilentMode = simSilent;
        pagestamps::BuildReport(report, row, kPages);
        ASSERT_TRUE(report.PrepareReport()) << row.name << ": " << report.Errors().join(u'|').toStdString();
        auto& store = *dynamic_cast<TrpPreviewPages*>(report.PreviewPages());
        ASSERT_EQ(store.GetCount(), kPages) << row.name;
        std::unique_ptr<PagedExport> pdf = TrpCustomExportFilter::CreateNoRegister<PagedExport>();
        pdf->ShowDialog = false;
        pdf->FileName = folder.filePath(QStringLiteral("stamps.pdf"));
        std::vector<uint64_t> pixels{CombinedPicturePixels()};
        pdf->PageWritten = [&pixels] { pixels.push_back(CombinedPicturePixels()); };
        ASSERT_TRUE(store.Export(pdf.get())) << row.name << ": " << report.Errors().join(u'\n').toStdString();
        ASSERT_EQ(pixels.size(), size_t(kPages + 1)) << row.name;
        // The square at 288 an inch, with room for the bitmap's pixels it straddles and those
        // within reach of its edges.
        const double side = row.square.isEmpty() ? 0 : row.square.width() * kDotsPerPixel + 16;
        const auto most = uint64_t(side * side) * (row.far.isEmpty() ? 1u : 2u);
        EXPECT_LE(LargestReachBand(), kMostReachBand) << row.name << ": pixels of a bitmap its reach was found on";
        for (int k = 1; k < kPages; ++k)
            EXPECT_LE(pixels[size_t(k) + 1] - pixels[size_t(k)], most)
                << row.name << ": pixels drawn for page " << k + 1 << " (the stamp has "
                << uint64_t(row.size.width() * kDotsPerPixel) * uint64_t(row.size.height() * kDotsPerPixel) << ")";
    }
}
