// Drawing prepared pages (clip, cull, mirrored margins, printing, the text sink, a PDF writer)
// and the export loop (the filter's calls in order, page choice, headers and footers, data
// only, stopping, failing filters, the heap given back at its end, AutoWidth memos laid out
// without a painter).

#include "EngineTestSupport.h"

#include "RecordingPaintDevice.h"
#include "RecordingSink.h"
#include "ReportFakes.h"

#include "report/engine/rpPreviewPages_internal.h"
#include "report/model/rpClass_exportfilter.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace enginetest;

namespace {

// --- drawing

// A store of one page (no margins) whose band holds the memos "Near", 10 pixels right of a
// 200 x 200 device, and "Far", 30 pixels right of it, and the memo "Hidden", not printable.
class DrawPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        TrpReport& report = prepared.Report();
        report.CheckDataPage();
        page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        // The band starts at the page top and is 50 high, so every memo's horizontal place is its
        // offset from the page's left edge.
        auto* band = AddBand<TrpMasterData>(page, QStringLiteral("Band"), 0, 50);
        AddMemo(band, QStringLiteral("Inside"), 10, 10, 100, 20, QStringLiteral("inside"));
        AddMemo(band, QStringLiteral("Near"), 210, 10, 100, 20, QStringLiteral("near"));
        AddMemo(band, QStringLiteral("Far"), 230, 10, 100, 20, QStringLiteral("far"));
        // Hidden sits under Inside and is not printable, so screen drawing still shows it but
        // printing leaves it out.
        TrpMemoView* hidden = AddMemo(band, QStringLiteral("Hidden"), 10, 30, 100, 20, QStringLiteral("hidden"));
        hidden->Printable = false;
    }

    // The texts the sink received when drawing page 0 on a device of the size given.
    QStringList Draw(bool printing, QSize deviceSize = QSize(200, 200), RecordingPaintDevice* keep = nullptr)
    {
        // The store is filled only on the first call, so a test that draws twice reuses the one
        // prepared page; the steps follow the same order as the other builders here: source page,
        // pass, page, its first object (the band), finish.
        if (prepared.Store().GetCount() == 0) {
            TrpPreviewPages& store = prepared.Store();
            store.AddSourcePage(page);
            store.BeginPass();
            store.AddPage(page);
            store.AddObject(page->Objects()[0]);
            store.Finish();
        }
        // The device's size is what culling is judged against, so the same store can give
        // different texts on different devices.
        RecordingPaintDevice device(deviceSize);
        RecordingSink sink;
        TrpDrawContext context;
        context.Printing = printing;
        context.Sink = &sink;
        {
            QPainter painter(&device);
            prepared.Store().DrawPage(0, painter, 1, 1, 0, 0, context);
        }
        // Only whether keep is null matters: when it is set, the clip changes of this draw replace
        // clips; the device it points to is not used.
        if (keep != nullptr)
            clips = device.Operations(RecordedOperation::ClipChange);
        QStringList texts;
        // Only the texts are returned, in the order the sink got them; their rectangles are
        // dropped.
        for (const auto& [text, rect] : sink.runs)
            texts << text;
        return texts;
    }

    PreparedReport prepared;
    TrpReportPage* page = nullptr;
    std::vector<RecordedOperation> clips;
};

TEST_F(DrawPageTest, ViewsFarOutsideTheDeviceAreNotDrawn)
{
    // On 200 x 200, Near (10 pixels past the edge) is still drawn but Far (30 past) is culled; on
    // 2000 x 2000 nothing is culled, and Hidden shows because this is not printing.
    EXPECT_EQ(Draw(false).join(u' '), "inside near hidden");
    EXPECT_EQ(Draw(false, QSize(2000, 2000)).join(u' '), "inside near far hidden");
}

TEST_F(DrawPageTest, PrintingLeavesOutWhatIsNotPrintableAndSetsNoClip)
{
    RecordingPaintDevice keep;
    // On screen the paper clips first: A4 at scale 1 is 794 x 1123, less one pixel (the memos
    // clip their own texts after it).
    const QRectF paper(0, 0, 793, 1122);
    // The first draw fills the store and records the screen's clips; the second reuses the store
    // and overwrites clips with the printing draw's.
    Draw(false, QSize(200, 200), &keep);
    ASSERT_FALSE(clips.empty());
    EXPECT_EQ(clips.front().DeviceRect, paper);
    // Printing drops Hidden and culls Far the same as the screen draw does on this 200 x 200
    // device.
    EXPECT_EQ(Draw(true, QSize(200, 200), &keep).join(u' '), "inside near");
    // No clip of the printing draw may equal the paper rectangle, though later memo clips may
    // exist.
    for (const RecordedOperation& clip : clips)
        EXPECT_NE(clip.DeviceRect, paper) << clip.Describe().toStdString();
}

TEST_F(DrawPageTest, PrintingOnAPdfWriterLeavesOutWhatIsNotPrintable)
{
    // This draw only fills the store; its texts are not checked.
    Draw(true);
    QTemporaryDir folder;
    QPdfWriter writer(folder.filePath(QStringLiteral("page.pdf")));
    // At 96 dots per inch the scale of 1 matches the screen's pixels.
    writer.setResolution(96);
    RecordingSink sink;
    TrpDrawContext context;
    context.Printing = true;
    context.Sink = &sink;
    {
        QPainter painter(&writer);
        prepared.Store().DrawPage(0, painter, 1, 1, 0, 0, context);
    }
    QStringList texts;
    for (const auto& [text, rect] : sink.runs)
        texts << text;
    // Far is drawn here because the PDF page is much larger than 200 pixels, while Hidden is still
    // left out as not printable.
    EXPECT_EQ(texts.join(u' '), "inside near far");
    // The file is checked after the painter's scope has ended, so the writer has had the chance to
    // put its output on disk.
    EXPECT_GT(QFileInfo(folder.filePath(QStringLiteral("page.pdf"))).size(), 0);
}

TEST(DrawPage, MirroredMarginsOnOddPagesAndTheMarginsPutBack)
{
    PreparedReport prepared;
    TrpReport& report = prepared.Report();
    report.CheckDataPage();
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = 10;
    page->RightMargin = 30;
    page->MirrorMargins = true;
    auto* band = AddBand<TrpMasterData>(page, QStringLiteral("Band"), 0, 30);
    AddMemo(band, QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("x"));
    TrpPreviewPages& store = prepared.Store();
    store.AddSourcePage(page);
    store.BeginPass();
    // apAdd makes each AddPage append a new page, giving two pages from the same source page with
    // no Finish call.
    store.AddPageAction = apAdd;
    store.AddPage(page);
    store.AddObject(band);
    store.AddPage(page);
    store.AddObject(band);
    const auto left = [&](int32_t index) {
        RecordingPaintDevice device;
        RecordingSink sink;
        TrpDrawContext context;
        context.Sink = &sink;
        QPainter painter(&device);
        store.DrawPage(index, painter, 1, 1, 0, 0, context);
        // -1 when nothing reached the sink, so the near-equal checks fail plainly rather than
        // reading an empty list.
        return sink.runs.empty() ? -1.0 : sink.runs.front().second.left();
    };
    // The text starts 2 pixels (the gap) right of the memo.
    EXPECT_NEAR(left(0), 10 * kPixelsPerMillimetre + 2, 1);
    // Page 1 mirrors the margins, so its text starts at the 30 mm right margin plus the gap.
    EXPECT_NEAR(left(1), 30 * kPixelsPerMillimetre + 2, 1);
    // Mirroring during drawing must not change the page's stored margins: they read 10 and 30
    // again afterwards.
    EXPECT_EQ(store.GetPage(1)->LeftMargin, 10);
    EXPECT_EQ(store.GetPage(1)->RightMargin, 30);
}

TEST(DrawPage, SinkReceivesEveryMemoInDrawingOrderWithItsMacros)
{
    PreparedReport prepared = BuildTwoPageStore();
    RecordingPaintDevice device(QSize(800, 1200));
    RecordingSink sink;
    TrpDrawContext context;
    context.Sink = &sink;
    {
        QPainter painter(&device);
        prepared.Store().DrawPage(0, painter, 1, 1, 0, 0, context);
    }
    QStringList texts;
    for (const auto& [text, rect] : sink.runs)
        texts << text;
    // Macros are expanded before the sink sees the text, so the footer reads its page number and
    // page count.
    EXPECT_EQ(texts.join(u'|').toStdString(),
              "Отчет «Пример»|Строка 1|12.5|Строка 2|25.0|Строка 3|37.5|Страница 1 из 2");
    ASSERT_EQ(sink.runs.size(), 8u);
    // Each run lies in its memo: the title's at the printable area's corner plus the gaps.
    EXPECT_GT(sink.runs[0].second.left(), 38);
    EXPECT_NEAR(sink.runs[1].second.top(), 38 + 60 + 1, 2);
    // Glyphs also reach the device itself, not only the sink.
    EXPECT_GT(device.GlyphRuns().size(), 0u);
}

TEST(DrawPage, NothingForAnEmptyStore)
{
    PreparedReport prepared;
    RecordingPaintDevice device;
    {
        QPainter painter(&device);
        // Drawing index 0 of a store with no pages records no operation at all and does not fail.
        prepared.Store().DrawPage(0, painter, 1, 1, 0, 0, TrpDrawContext());
    }
    EXPECT_TRUE(device.Operations().empty());
}

// --- the export loop

class RecordingFilter : public TrpCustomExportFilter {
public:
    // With no dialog, Export never calls ShowModal unless a test turns ShowDialog back on.
    explicit RecordingFilter(TrpNoRegister tag) : TrpCustomExportFilter(tag) { ShowDialog = false; }

    bool Start() override
    {
        Calls << QStringLiteral("Start");
        return StartAnswer;
    }
    // Page indexes are recorded as the loop passes them, counted from 0.
    void StartPage(TrpReportPage*, int32_t index) override { Calls << QStringLiteral("StartPage %1").arg(index); }
    void FinishPage(TrpReportPage*, int32_t index) override { Calls << QStringLiteral("FinishPage %1").arg(index); }
    void Finish() override
    {
        Calls << QStringLiteral("Finish");
        // OnFinish runs after Finish has been recorded, so a hook sees the export at the moment
        // the filter finishes.
        if (OnFinish)
            OnFinish();
    }
    int ShowModal() override
    {
        Calls << QStringLiteral("ShowModal");
        return ModalAnswer;
    }
    void ExportObject(TrpComponent* object) override
    {
        QString call = object->Name();
        // Only the memo named PageNo also records its trimmed text, which makes the expanded page
        // number macros visible in Calls.
        if (auto* memo = dynamic_cast<TrpCustomMemoView*>(object); memo != nullptr && memo->Name() == u"PageNo")
            call += u'=' + memo->Text().trimmed();
        Calls << call;
        if (OnObject)
            OnObject(*object);
    }

    QStringList Calls;
    bool StartAnswer = true;
    int ModalAnswer = mrOk;
    std::function<void(TrpComponent&)> OnObject;
    std::function<void()> OnFinish;
};

class ExportLoop : public testing::Test {
protected:
    bool Export() { return prepared.Store().Export(filter.get()); }
    QString Calls() const { return filter->Calls.join(u' '); }

    // The fixed clock's value is what the filter must get as its CreationTime.
    reporttest::FixedReportClock clock{45678.25};
    PreparedReport prepared = BuildTwoPageStore();
    // A filter made without registering, created fresh for each test; the heap test replaces it
    // case by case.
    std::unique_ptr<RecordingFilter> filter = TrpCustomExportFilter::CreateNoRegister<RecordingFilter>();
};

TEST_F(ExportLoop, EveryPageAndObjectInOrder)
{
    // The background picture comes first on each page, and page 1 has no PageHeader1, as the
    // expected order shows.
    EXPECT_TRUE(Export());
    EXPECT_EQ(Calls().toStdString(),
              "Start "
              "StartPage 0 _pagebackground PageHeader1 Title Logo MasterData1 Name Value MasterData1 Name Value "
              "MasterData1 Name Value PageFooter1 PageNo=Страница 1 из 2 FinishPage 0 "
              "StartPage 1 _pagebackground MasterData1 Name Value MasterData1 Name Value PageFooter1 PageNo=Страница 2 из 2 "
              "FinishPage 1 Finish");
    EXPECT_EQ(filter->CreationTime, 45678.25);
    EXPECT_EQ(filter->Report, &prepared.Report());
    // Without a preview the pages are not kept.
    EXPECT_EQ(prepared.Store().CachedPages(), 0);
}

TEST_F(ExportLoop, BackgroundStandsForThePrintableArea)
{
    TrpPreviewPages& store = prepared.Store();
    filter->OnObject = [&](TrpComponent& object) {
        if (object.Name() != u"_pagebackground")
            return;
        auto& view = dynamic_cast<TrpPictureView&>(object);
        // Logs the background's left, top, width, height and whether it is stretched without
        // keeping its aspect ratio.
        filter->Calls << QStringLiteral("bg %1 %2 %3 %4 %5")
                             .arg(view.Left(), 0, 'f', 2)
                             .arg(view.Top(), 0, 'f', 2)
                             .arg(view.Width(), 0, 'f', 2)
                             .arg(view.Height(), 0, 'f', 2)
                             .arg(view.Stretched && !view.KeepAspectRatio);
        // The page's objects include the margins meanwhile.
        filter->Calls << QStringLiteral("page %1 %2").arg(store.GetPage(0)->Left(), 0, 'f', 2).arg(store.GetPage(0)->Top(), 0, 'f', 2);
    };
    // Limits the export to the first page so the background is seen once.
    filter->PageNumbers = QStringLiteral("1");
    EXPECT_TRUE(Export());
    // 37.80 + 718.41 + 37.80 = 794.01 and 37.80 + 1047.41 + 37.80 = 1123.01: the background fills
    // the A4 page at scale 1 less its margins on each side.
    EXPECT_TRUE(Calls().contains(u"bg 37.80 37.80 718.41 1047.41 1 page 37.80 37.80")) << Calls().toStdString();
}

TEST_F(ExportLoop, PageNumbersChooseThePages)
{
    // Page numbers are counted from 1, so "2" chooses index 1.
    filter->PageNumbers = QStringLiteral("2");
    EXPECT_TRUE(Export());
    EXPECT_FALSE(Calls().contains(u"StartPage 0"));
    EXPECT_TRUE(Calls().contains(u"StartPage 1"));
    EXPECT_TRUE(Calls().endsWith(u"FinishPage 1 Finish"));
}

TEST_F(ExportLoop, CurrentPageWithoutAPreviewIsTheFirst)
{
    filter->CurPage = true;
    EXPECT_TRUE(Export());
    // Without a preview, the current page becomes the page number "1" written back into the
    // filter.
    EXPECT_EQ(filter->PageNumbers, "1");
    EXPECT_TRUE(Calls().contains(u"StartPage 0"));
    EXPECT_FALSE(Calls().contains(u"StartPage 1"));
}

TEST_F(ExportLoop, HeadersOnTheFirstPageAndFootersOnTheLastOnly)
{
    filter->SuppressPageHeadersFooters = true;
    EXPECT_TRUE(Export());
    // The header stays only on the first page and the footer only on the last, so the first page's
    // "Страница 1 из 2" never goes out.
    EXPECT_EQ(Calls().count(u"PageHeader1"), 1);
    EXPECT_EQ(Calls().count(u"PageFooter1"), 1);
    EXPECT_TRUE(Calls().contains(u"PageFooter1 PageNo=Страница 2 из 2 FinishPage 1"));
    EXPECT_FALSE(Calls().contains(u"Страница 1 из 2"));
}

TEST_F(ExportLoop, DataOnlyExportsTheObjectsOfDataBands)
{
    filter->DataOnly = true;
    EXPECT_TRUE(Export());
    // Only the memos inside data bands go out; the bands, the background and the header and footer
    // bands do not, though each page still starts and finishes.
    EXPECT_EQ(Calls().toStdString(),
              "Start StartPage 0 Name Value Name Value Name Value FinishPage 0 "
              "StartPage 1 Name Value Name Value FinishPage 1 Finish");
}

TEST_F(ExportLoop, StopAtPageTwoStillFinishes)
{
    filter->OnObject = [&](TrpComponent& object) {
        // Terminates on page 1's first data band, after the export has already handed that band
        // over.
        if (object.Name() == u"MasterData1" && filter->Calls.contains(QStringLiteral("StartPage 1")))
            prepared.Report().SetTerminated(true);
    };
    EXPECT_TRUE(Export());
    // The loop stops right after the object that terminated it, yet still finishes the page and
    // the filter and answers true with no error.
    EXPECT_TRUE(Calls().endsWith(u"StartPage 1 _pagebackground MasterData1 FinishPage 1 Finish")) << Calls().toStdString();
    EXPECT_TRUE(prepared.Report().Errors().isEmpty());
}

TEST_F(ExportLoop, FailingFilterAnswersFalseWithItsError)
{
    // Silent mode keeps the error in the report's list instead of showing it.
    prepared.Report().EngineOptions().NewSilentMode = simSilent;
    filter->OnObject = [](TrpComponent& object) {
        if (object.Name() == u"Value")
            throw platform::Exception("Disk full");
    };
    // The exception fails the export, but FinishPage 0 and Finish still follow the object that
    // threw.
    EXPECT_FALSE(Export());
    EXPECT_EQ(prepared.Report().Errors().join(u'|'), "Disk full");
    EXPECT_TRUE(Calls().endsWith(u"Value FinishPage 0 Finish")) << Calls().toStdString();

    // Shown in a message box with the collected errors when the report shows its errors.
    reporttest::RecordingReportUi ui;
    // Errors are cleared so the message box below holds only this run's error.
    prepared.Report().ClearErrors();
    prepared.Report().EngineOptions().NewSilentMode = simMessageBoxes;
    filter->Calls.clear();
    EXPECT_FALSE(Export());
    ASSERT_EQ(ui.Messages.size(), 1);
    // The collected errors follow the message's first text after a CRLF.
    EXPECT_TRUE(ui.Messages.front().endsWith(u"\r\nDisk full")) << ui.Messages.front().toStdString();
}

TEST_F(ExportLoop, BadPageNumbersAreAnErrorOfTheExport)
{
    prepared.Report().EngineOptions().NewSilentMode = simSilent;
    filter->PageNumbers = QStringLiteral("1-x");
    EXPECT_FALSE(Export());
    // The page list is checked before the filter is started, so a bad one leaves Calls empty and
    // fails the export.
    EXPECT_EQ(prepared.Report().Errors().join(u'|'), "\"x\" is an invalid integer");
    EXPECT_EQ(Calls(), "");
}

TEST_F(ExportLoop, CancelledDialogOrStartAndNoFilter)
{
    filter->ShowDialog = true;
    filter->ModalAnswer = mrCancel;
    // A cancelled dialog stops the export before Start.
    EXPECT_FALSE(Export());
    EXPECT_EQ(Calls(), "ShowModal");
    filter->ModalAnswer = mrOk;
    filter->StartAnswer = false;
    filter->Calls.clear();
    int begun = 0;
    filter->OnBeginExport = [&](TrpCustomExportFilter&) { ++begun; };
    // A Start that answers false still counts as a successful export and still fires OnBeginExport
    // once, but no page goes out.
    EXPECT_TRUE(Export());
    EXPECT_EQ(Calls(), "ShowModal Start");
    EXPECT_EQ(begun, 1);
    // No filter, no export.
    EXPECT_FALSE(prepared.Store().Export(nullptr));
}

// What an export went through (its pages rebuilt, its filter's matrix, the heap it left free) is
// given back to the system once the filter has finished, however the export ended.
TEST_F(ExportLoop, TheHeapIsGivenBackOnceTheFilterHasFinished)
{
    struct Case {
        const char* name;
        std::function<void()> set;
        bool exported;
    };
    const Case cases[] = {
        {"every page", [] {}, true},
        {"the second page", [this] { filter->PageNumbers = QStringLiteral("2"); }, true},
        {"stopped on the second page",
         [this] {
             filter->OnObject = [this](TrpComponent& object) {
                 if (object.Name() == u"MasterData1" && filter->Calls.contains(QStringLiteral("StartPage 1")))
                     prepared.Report().SetTerminated(true);
             };
         },
         true},
        {"a filter that fails",
         [this] {
             prepared.Report().EngineOptions().NewSilentMode = simSilent;
             filter->OnObject = [](TrpComponent& object) {
                 if (object.Name() == u"Value")
                     throw platform::Exception("Disk full");
             };
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filter = TrpCustomExportFilter::CreateNoRegister<RecordingFilter>();
        // The stopping case terminates the report, so each case starts from an unterminated one.
        prepared.Report().SetTerminated(false);
        c.set();
        std::optional<uint64_t> atFinish;
        // The counter of returns is read when Finish runs; a larger value after Export means the
        // heap was handed back after the filter finished.
        filter->OnFinish = [&atFinish] { atFinish = previewpages::FreedMemoryReturns(); };
        EXPECT_EQ(Export(), c.exported);
        // Finish must have been called in every case, including the one whose filter throws.
        ASSERT_TRUE(atFinish.has_value()) << Calls().toStdString();
        EXPECT_GT(previewpages::FreedMemoryReturns(), *atFinish);
    }
}

// Giving the heap back hands the system the pages of what was freed, also where the heap goes on
// beyond them (the free space is then no top of the heap that malloc would trim on its own).
TEST(ReturnFreedMemory, HandsTheSystemThePagesOfWhatWasFreed)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own allocator keeps the heap, not malloc's";
#endif
    // The second field of /proc/self/statm is the resident page count, turned into bytes by the
    // page size.
    const auto resident = [] {
        std::ifstream statm("/proc/self/statm");
        uint64_t size = 0;
        uint64_t pages = 0;
        statm >> size >> pages;
        return pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    };
    constexpr size_t kBlock = 1000;
    // 65536 blocks of 1000 bytes are 65,536,000 bytes, each block small enough to come from the
    // heap itself.
    constexpr size_t kBlocks = 64 * 1024; // 64 MB, each block below the size malloc maps on its own
    std::vector<std::unique_ptr<char[]>> blocks(kBlocks);
    for (auto& block : blocks) {
        block = std::make_unique<char[]>(kBlock);
        std::memset(block.get(), 1, kBlock);
    }
    // Beyond them, kept: what was freed is not at the heap's end.
    const auto fence = std::make_unique<char[]>(kBlock);
    std::memset(fence.get(), 1, kBlock);
    // A first return beforehand so that memory freed earlier does not count towards the drop
    // measured below.
    previewpages::ReturnFreedMemory();
    blocks.clear();
    const uint64_t before = resident();
    previewpages::ReturnFreedMemory();
    const uint64_t after = resident();
    // At least half of the 65,536,000 bytes freed, 32,768,000, must have left the resident set.
    EXPECT_GT(before, after + kBlock * kBlocks / 2) << "resident " << before << " bytes before, " << after << " after";
}

TEST_F(ExportLoop, PreviewIsLockedAndProgressReported)
{
    // The preview writes its calls into the filter's list, so they interleave with the filter's
    // calls and the progress events in one order.
    class Preview : public TrpCustomPreview {
    public:
        explicit Preview(QStringList& calls) : calls_(calls) {}
        void Init() override {}
        void Lock() override { calls_ << QStringLiteral("Lock"); }
        void Unlock() override { calls_ << QStringLiteral("Unlock"); }
        void RefreshReport() override { calls_ << QStringLiteral("Refresh"); }
        void InternalOnProgressStart(TrpReport&, TrpProgressType, int32_t) override {}
        void InternalOnProgress(TrpReport&, TrpProgressType, int32_t) override {}
        void InternalOnProgressStop(TrpReport&, TrpProgressType, int32_t) override {}

    private:
        QStringList& calls_;
    };
    TrpReport& report = prepared.Report();
    Preview preview(filter->Calls);
    report.SetPreview(&preview);
    report.OnProgressStart = [&](TrpReport&, TrpProgressType type, int32_t) {
        filter->Calls << QStringLiteral("progress start %1").arg(type);
    };
    report.OnProgress = [&](TrpReport&, TrpProgressType type, int32_t page) {
        filter->Calls << QStringLiteral("progress %1 %2").arg(type).arg(page);
    };
    report.OnProgressStop = [&](TrpReport&, TrpProgressType type, int32_t) {
        filter->Calls << QStringLiteral("progress stop %1").arg(type);
    };
    // With CurPage, the preview's current page 2 chooses index 1 as the only page to export.
    prepared.Store().CurPreviewPage = 2;
    filter->CurPage = true;
    EXPECT_TRUE(Export());
    // The preview is detached before it goes out of scope, since the report holds only a pointer
    // to it.
    report.SetPreview(nullptr);
    // The lock is taken after Start and released before Finish, and no Refresh appears, so the
    // report is not prepared again.
    EXPECT_EQ(Calls().toStdString(),
              "Start Lock progress start 1 progress 1 2 StartPage 1 _pagebackground MasterData1 Name Value "
              "MasterData1 Name Value PageFooter1 PageNo=Страница 2 из 2 FinishPage 1 Unlock progress stop 1 Finish")
        << "the pages go out as shown: the report is not prepared again";
    // With a preview the page stays in the cache, back at its place.
    ASSERT_EQ(prepared.Store().CachedPages(), 1);
    // The page kept in the cache is moved back from the margins to 0, 0 after the export.
    EXPECT_EQ(prepared.Store().GetPage(1)->Left(), 0);
    EXPECT_EQ(prepared.Store().GetPage(1)->Top(), 0);
}

TEST(ExportLoopAutoWidth, MemoGetsTheWidthAndPlaceItHasWhenDrawn)
{
    const auto build = [](PreparedReport& prepared) {
        TrpReport& report = prepared.Report();
        report.CheckDataPage();
        auto* page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto* band = AddBand<TrpMasterData>(page, QStringLiteral("Band"), 0, 30);
        // Right-aligned and 300 wide at left 100, so its right edge is at 400 before any auto
        // width.
        TrpMemoView* memo = AddMemo(band, QStringLiteral("Auto"), 100, 0, 300, 20, QStringLiteral("Итого: 1 234,50"));
        memo->AutoWidth = true;
        memo->HAlign = haRight;
        TrpPreviewPages& store = prepared.Store();
        store.AddSourcePage(page);
        store.BeginPass();
        store.AddPage(page);
        store.AddObject(band);
        store.Finish();
    };
    PreparedReport drawn;
    build(drawn);
    {
        RecordingPaintDevice device;
        QPainter painter(&device);
        // The drawn copy is laid out at scale 2 through a painter; its memo's width and place are
        // the reference.
        drawn.Store().DrawPage(0, painter, 2, 2, 0, 0, TrpDrawContext());
    }
    const TrpComponent* drawnMemo = drawn.Store().GetPage(0)->FindObject(u"Auto");

    PreparedReport exported;
    build(exported);
    // The exported copy is built the same way but never drawn, so the export must lay out the memo
    // itself.
    auto filter = TrpCustomExportFilter::CreateNoRegister<RecordingFilter>();
    double left = 0;
    double width = 0;
    filter->OnObject = [&](TrpComponent& object) {
        if (object.Name() == u"Auto") {
            left = object.Left();
            width = object.Width();
        }
    };
    EXPECT_TRUE(exported.Store().Export(filter.get()));
    // Shrunk from 300 to the text's width, yet wider than 50, and equal to the width drawing gave
    // it.
    EXPECT_LT(width, 150);
    EXPECT_GT(width, 50);
    EXPECT_DOUBLE_EQ(width, drawnMemo->Width());
    EXPECT_DOUBLE_EQ(left, drawnMemo->Left());
    // The right edge stays where it was.
    EXPECT_NEAR(left + width, 400, 1e-9);
}

} // namespace
