// What an export takes it gives back when it ends: every cache the PDF export fills
// (KeptCaches.h) holds something while it writes and nothing once its file is written, by each
// cache's own count of entries and bytes; of the pages it rebuilt, an export from the preview
// keeps the one the preview shows.

#include "KeptCaches.h"

#include "report/export/ExportRuntime.h"
#include "report/export/rpExportPDF.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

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
