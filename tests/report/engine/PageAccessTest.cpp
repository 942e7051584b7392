// Prepared pages as page objects: rebuilding, the page cache (and callers that keep a page),
// page sizes, the preview's page editing, appending another report's pages, and the mouse over
// a page in the preview: links, anchors, hints, cursors, click handlers and drill-down groups.

#include "EngineTestSupport.h"

#include "ReportFakes.h"

#include "report/core/Cursors.h"

#include <QPointer>

#include <ostream>

using namespace enginetest;

namespace {

// --- rebuilding and the cache

TEST(PageAccess, RebuiltPagesHoldTheSourceObjectsWithTheirDifferences)
{
    // The store built here holds two pages, and the tests below expect page 0 to be rebuilt from
    // the stored document with the source page's name and left margin.
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    TrpReportPage* page = store.GetPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Name(), "Page1");
    EXPECT_EQ(page->LeftMargin, 10);
    // Each line is alias, dictionary source name, left, top, width, height, then a memo's trimmed
    // text. All three printed copies of MasterData1 share alias b2 at tops 60, 80 and 100, and the
    // footer text still holds [TotalPages#].
    EXPECT_EQ(DumpPage(store, page).toStdString(),
              "b1 Page0.PageHeader1 0.00 0.00 718.11 40.00\n"
              "  m1 Page0.Title 0.00 0.00 600.00 24.00 Отчет «Пример»\n"
              "  p1 Page0.Logo 640.00 0.00 32.00 32.00\n"
              "b2 Page0.MasterData1 0.00 60.00 718.11 20.00\n"
              "  m2 Page0.Name 0.00 0.00 300.00 20.00 Строка 1\n"
              "  m3 Page0.Value 300.00 0.00 120.00 20.00 12.5\n"
              "b2 Page0.MasterData1 0.00 80.00 718.11 20.00\n"
              "  m2 Page0.Name 0.00 0.00 300.00 20.00 Строка 2\n"
              "  m3 Page0.Value 300.00 0.00 120.00 20.00 25.0\n"
              "b2 Page0.MasterData1 0.00 100.00 718.11 20.00\n"
              "  m2 Page0.Name 0.00 0.00 300.00 20.00 Строка 3\n"
              "  m3 Page0.Value 300.00 0.00 120.00 20.00 37.5\n"
              "b3 Page0.PageFooter1 0.00 1000.00 718.11 20.00\n"
              "  m4 Page0.PageNo 0.00 0.00 300.00 20.00 Страница 1 из [TotalPages#]");
    // Objects()[1] is the first MasterData1 copy and its child [1] is the Value memo. HAlign and
    // font are not in the dump, so they are checked on the object itself.
    auto* value = dynamic_cast<TrpMemoView*>(page->Objects()[1]->Objects()[1]);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Name(), "Value");
    EXPECT_EQ(value->HAlign, haRight);
    EXPECT_EQ(value->Font().Name(), "Arial");
    // The picture comes from the picture cache.
    auto* logo = dynamic_cast<TrpPictureView*>(page->Objects()[0]->Objects()[1]);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->Picture().Data(), BmpBytes());
}

// An empty store answers with nullptr and zero sizes for any index, negative ones included,
// instead of throwing.
TEST(PageAccess, EmptyStoreHasNoPagesAndNoSizes)
{
    PreparedReport prepared;
    TrpPreviewPages& store = prepared.Store();
    EXPECT_EQ(store.GetPage(0), nullptr);
    for (int32_t index : {-1, 0, 5})
        EXPECT_EQ(store.GetPageSize(index), QPoint(0, 0));
}

TEST(PageAccess, SizesOfPagesAndIndexesOutside)
{
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    // Page sizes are whole pixels, and an index past the last page or below zero gives (0, 0).
    EXPECT_EQ(store.GetPageSize(0), QPoint(794, 1123));
    EXPECT_EQ(store.GetPageSize(2), QPoint(0, 0));
    EXPECT_EQ(store.GetPageSize(-1), QPoint(0, 0));
    // Unlike the empty store, a filled store throws for a page index past its last page, even
    // though GetPageSize for the same index quietly returns zero.
    EXPECT_THROW(store.GetPage(2), platform::Exception);
}

TEST(PageAccess, TheSameIndexGivesTheSameObjectUnlessTheEngineRuns)
{
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    TrpReportPage* first = store.GetPage(1);
    EXPECT_EQ(store.GetPage(1), first);
    // While the engine runs, the page is rebuilt rather than taken from the cache, so a second
    // object for index 1 appears.
    prepared.Engine().Running = true;
    TrpReportPage* rebuilt = store.GetPage(1);
    EXPECT_NE(rebuilt, first);
    prepared.Engine().Running = false;
    // Once the engine stops, the cache holds two objects for index 1, and the lookup returns the
    // one added last.
    EXPECT_EQ(store.GetPage(1), rebuilt); // the newest is found first
}

TEST(PageAccess, CacheOfNoPagesStillHoldsOne)
{
    PreparedReport prepared = BuildTwoPageStore();
    // PagesInCache of 0 is treated as a cache of one page, so the page just fetched survives until
    // another index is asked for.
    prepared.Report().PreviewOptions().PagesInCache = 0;
    TrpPreviewPages& store = prepared.Store();
    TrpReportPage* page = store.GetPage(0);
    EXPECT_EQ(store.CachedPages(), 1);
    EXPECT_EQ(store.GetPage(0), page);
    store.GetPage(1);
    EXPECT_EQ(store.CachedPages(), 1);
}

TEST(PageAccess, KeptPageIsGoneOnceTheCacheDropsItAndIsFetchedAgain)
{
    PreparedReport prepared;
    FillRows(prepared, AddRowsPage(prepared.Report()), 6, 2);
    prepared.Report().PreviewOptions().PagesInCache = 3;
    TrpPreviewPages& store = prepared.Store();
    // QPointer turns null when the cache deletes the page object, so the test can see the eviction
    // without touching a dangling pointer.
    QPointer<TrpReportPage> kept = store.GetPage(0);
    ASSERT_NE(kept, nullptr);
    for (int32_t i = 1; i <= 2; ++i)
        store.GetPage(i);
    EXPECT_NE(kept, nullptr);
    for (int32_t i = 3; i <= 5; ++i)
        store.GetPage(i);
    // Six pages were fetched into a cache of three, so page 0 has been deleted.
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(store.CachedPages(), 3);
    // A caller that held it asks again.
    kept = store.GetPage(0);
    ASSERT_NE(kept, nullptr);
    // After eviction the page is rebuilt from the store, with FillRows's first two rows at tops 20
    // * (1 - 1) = 0 and 20 * (2 - 1) = 20.
    EXPECT_EQ(DumpPage(store, kept).toStdString(),
              "b1 Page0.MasterData1 0.00 0.00 755.91 20.00\n"
              "  m1 Page0.Row 0.00 0.00 200.00 20.00 Row 1.1\n"
              "b1 Page0.MasterData1 0.00 20.00 755.91 20.00\n"
              "  m1 Page0.Row 0.00 0.00 200.00 20.00 Row 1.2");
}

TEST(PageAccess, ObjectsThatCannotBePlacedFailTheRebuild)
{
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    // A memo under a memo, and an unknown class.
    ItemAt(store, QStringLiteral("previewpages/page0/b1/m1"))->Add(QStringLiteral("m2"));
    try {
        store.GetPage(0);
        FAIL() << "rebuilt";
    } catch (const platform::Exception& error) {
        EXPECT_EQ(error.Message(), "Недопустимое размещение объекта класса TrpMemoView");
    }
    // Items(1) is the second page's element; a child named after a class that does not exist makes
    // the class lookup fail.
    ItemAt(store, QStringLiteral("previewpages"))->Items(1)->Add(QStringLiteral("TrpNoSuchView"));
    try {
        store.GetPage(1);
        FAIL() << "rebuilt";
    } catch (const platform::Exception& error) {
        EXPECT_EQ(error.Message(), "Class TrpNoSuchView not found");
    }
    // A failed rebuild leaves no page in the cache.
    EXPECT_EQ(store.CachedPages(), 0);
}

// --- editing

TEST(PageAccess, DeletingTheLastPageDoesNothing)
{
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    // The first delete removes page 0, leaving the old second page, which holds row 4, as the only
    // page. The second delete is refused, so a store never drops below one page.
    store.DeletePage(0);
    EXPECT_EQ(store.GetCount(), 1);
    store.DeletePage(0);
    EXPECT_EQ(store.GetCount(), 1);
    EXPECT_TRUE(DumpPage(store, store.GetPage(0)).contains(u"Строка 4"));
}

TEST(PageAccess, EmptyPageTakesTheSourcePageOfThePageAtItsPlace)
{
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    TrpReportPage* kept = store.GetPage(0);
    const QPointer<TrpReportPage> watched = kept;
    // Inserting a page empties the cache, so the page the test still points at is destroyed.
    store.AddEmptyPage(0);
    EXPECT_EQ(watched, nullptr); // the cache was emptied
    EXPECT_EQ(store.GetCount(), 3);
    // The new element is also named page0, after the source page it refers to, which gives the
    // blank page that source page's margins and size.
    EXPECT_EQ(ChildNames(ItemAt(store, QStringLiteral("previewpages"))), "page0 page0 page0");
    TrpReportPage* blank = store.GetPage(0);
    EXPECT_TRUE(blank->Objects().empty());
    EXPECT_EQ(blank->LeftMargin, 10);
    EXPECT_EQ(store.GetPageSize(0), QPoint(794, 1123));
    EXPECT_TRUE(DumpPage(store, store.GetPage(1)).contains(u"Строка 1"));
}

TEST(PageAccess, ModifiedPageIsStoredWholeAndSurvivesAFile)
{
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    TrpReportPage* page = store.GetPage(1);
    auto* memo = dynamic_cast<TrpMemoView*>(page->Objects()[0]->Objects()[0]);
    memo->SetText(QStringLiteral("Изменено"));
    memo->SetLeft(7);
    // ModifyPage stores the edited page whole, under its class name rather than its source page's
    // element name, and marks it as not unloadable.
    store.ModifyPage(1, page);
    EXPECT_EQ(store.PageElementName(1), "TrpReportPage");
    EXPECT_FALSE(ItemAt(store, QStringLiteral("previewpages"))->Items(1)->Unloadable());
    const QString edited = DumpPage(store, store.GetPage(1));
    // Whole pages keep their objects under class names without an alias, so the dictionary finds
    // no source name and the dump shows two blanks before the position.
    EXPECT_TRUE(edited.contains(u"TrpMemoView  7.00 0.00 300.00 20.00 Изменено")) << edited.toStdString();

    const QByteArray saved = SaveStore(store);
    PreparedReport loaded;
    LoadStore(loaded.Store(), saved);
    EXPECT_EQ(DumpPage(loaded.Store(), loaded.Store().GetPage(1)).toStdString(), edited.toStdString());
    // A save and a load reproduce the edited page, and saving the loaded store again gives the
    // same bytes.
    EXPECT_EQ(SaveStore(loaded.Store()), saved);
}

TEST(PageAccess, AnotherReportsPagesAreAppendedWhole)
{
    PreparedReport prepared = BuildTwoPageStore();
    PreparedReport other = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    const QString firstOfOther = DumpPage(other.Store(), other.Store().GetPage(0));
    // AddFrom appends the other report's two pages as whole pages, giving 2 + 2 = 4.
    store.AddFrom(other.Report());
    EXPECT_EQ(store.GetCount(), 4);
    EXPECT_EQ(ChildNames(ItemAt(store, QStringLiteral("previewpages"))), "page0 page0 TrpReportPage TrpReportPage");
    // Whole pages hold their objects under their classes, with their names.
    EXPECT_EQ(DumpPage(store, store.GetPage(2)).count(u"TrpMemoView"), 8);
    EXPECT_TRUE(DumpPage(store, store.GetPage(2)).contains(u"Страница 1 из [TotalPages#]"));
    // The row4 anchor exists in both reports. The appended one, whose page attribute was shifted
    // past this store's two pages to 3, is found, and GetAnchorPage answers one more than that
    // attribute, 4.
    EXPECT_EQ(store.GetAnchorPage(QStringLiteral("row4")), 4); // the last one added is found
    EXPECT_EQ(ItemAt(store, QStringLiteral("anchors"))->Items(1)->Text(), "text=\"row4\" page=\"3\" top=\"0\"");
    const TrpXMLItem* outline = ItemAt(store, QStringLiteral("outline"));
    ASSERT_EQ(outline->Count(), 4);
    // Outline entries are shifted the same way: the other report's second page and its row 5 now
    // point at page 3.
    EXPECT_EQ(outline->Items(3)->Text(), "text=\"Страница 2\" page=\"3\" top=\"0\"");
    EXPECT_EQ(outline->Items(3)->Items(1)->Text(), "text=\"Строка 5\" page=\"3\" top=\"20\"");
    // The bottom of the last band of the other report's last page (page footers do not count).
    store.CurPage = 3;
    // On the last page, row 5 starts at top 20 and is 20 high, so the last band ends at 40.
    EXPECT_EQ(store.GetLastY(0), 40);
    // The source report is left untouched: its current page stays -1 and its first page still
    // dumps the same.
    EXPECT_EQ(other.Store().CurPage, -1);
    EXPECT_EQ(DumpPage(other.Store(), other.Store().GetPage(0)), firstOfOther);
}

// --- the mouse

// A preview that records what the store asks of it.
class RecordingPreview : public TrpCustomPreview {
public:
    void Init() override {}
    void Lock() override { Calls << QStringLiteral("Lock"); }
    void Unlock() override { Calls << QStringLiteral("Unlock"); }
    void RefreshReport() override { Calls << QStringLiteral("RefreshReport"); }
    void InternalOnProgressStart(TrpReport&, TrpProgressType, int32_t) override {}
    void InternalOnProgress(TrpReport&, TrpProgressType, int32_t) override {}
    void InternalOnProgressStop(TrpReport&, TrpProgressType, int32_t) override {}
    void SetPageNo(int32_t page) override { Calls << QStringLiteral("SetPageNo %1").arg(page); }
    void SetPosition(int32_t page, int32_t top) override { Calls << QStringLiteral("SetPosition %1 %2").arg(page).arg(top); }
    void SetObjectHint(const QString& hint, bool show) override
    {
        Calls << QStringLiteral("SetObjectHint %1 %2").arg(hint).arg(show ? 1 : 0);
    }
    void InvalidatePage() override { Calls << QStringLiteral("InvalidatePage"); }

    // Each call the store makes is kept as one line, in order. SetObjectHint writes the hint and
    // then 1 or 0, so clearing the hint reads "SetObjectHint  0" with two blanks.
    QStringList Calls;
};

// Two pages of one source page with 10 mm margins (20 mm on the right, mirrored): a band of
// linked memos 100 pixels wide at the top, a drill-down group header below it.
class MouseOver : public testing::Test {
protected:
    void SetUp() override
    {
        TrpReport& report = prepared.Report();
        report.CheckDataPage();
        auto* page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->LeftMargin = page->TopMargin = 10;
        page->RightMargin = 20;
        page->MirrorMargins = true;
        auto* links = AddBand<TrpMasterData>(page, QStringLiteral("Links"), 0, 20);
        // Link0 to Link5 take these URLs in order: a page number, a known anchor, an unknown
        // anchor, a web link, a local file link and none.
        const char* urls[] = {"@3", "#a1", "#nope", "http://example.com/x", "file:///etc/passwd", ""};
        for (int i = 0; i < 6; ++i) {
            TrpMemoView* memo = AddMemo(links, QStringLiteral("Link%1").arg(i), 100.0 * i, 0, 100, 20, QString());
            memo->URL = QString::fromLatin1(urls[i]);
        }
        // Link5 has no URL, so it is the one used to check the cursor and the hint text before the
        // bar.
        auto* plain = dynamic_cast<TrpMemoView*>(report.FindObject(u"Link5"));
        plain->Cursor = crCross;
        plain->Hint = QStringLiteral("Short|Long text");
        plain->ShowHint = true;
        // The drill-down group header lies from top 40 to 70, leaving a gap from 20 to 40 below
        // the link band.
        auto* group = AddBand<TrpGroupHeader>(page, QStringLiteral("Group1"), 40, 30);
        group->DrillDown = true;
        group->DrillName = QStringLiteral("G1");
        AddMemo(group, QStringLiteral("InGroup"), 0, 0, 100, 30, QStringLiteral("group"));

        TrpPreviewPages& store = prepared.Store();
        store.AddSourcePage(page);
        store.BeginPass();
        store.AddPageAction = apAdd;
        for (int i = 0; i < 2; ++i) {
            store.AddPage(page);
            // CurY is set before the anchor is added, so a1 is recorded at 55.4, which later
            // reaches the preview as top 55.
            prepared.Engine().CurY = 55.4;
            // Only the second page gets anchor a1.
            if (i == 1)
                store.AddAnchor(QStringLiteral("a1"));
            PrintBand(store, *links, 0);
            PrintBand(store, *group, 40);
        }
        store.Finish();
        preview.UseReportHints = true;
        report.SetPreview(&preview);
        // The handler records "name/button" and reports the page as modified only when a test sets
        // modifyOnClick.
        report.OnClickObject = [this](TrpView& view, int32_t button, uint32_t, bool& modified) {
            clicks << QStringLiteral("%1/%2").arg(view.Name()).arg(button);
            modified = modifyOnClick;
        };
        report.OnMouseOverObject = [this](TrpView& view) { over << view.Name(); };
    }
    // Members are destroyed in reverse order, so the preview goes before the report; detaching it
    // first keeps the report from holding a destroyed preview.
    void TearDown() override { prepared.Report().SetPreview(nullptr); }

    // One mouse event at (x, y) on page `index` at scale 1 with the paper at (0, 0).
    int32_t Mouse(int32_t index, int32_t x, int32_t y, bool click, int32_t button = kMouseButtonLeft,
                  double scale = 1)
    {
        int32_t cursor = crDefault;
        // The cursor is an out parameter that starts at crDefault, so if the store sets no cursor
        // the call returns crDefault.
        prepared.Store().ObjectOver(index, x, y, button, 0, scale, 0, 0, click, cursor, false);
        return cursor;
    }

    PreparedReport prepared;
    RecordingPreview preview;
    reporttest::RecordingReportUi ui;
    QStringList clicks;
    QStringList over;
    bool modifyOnClick = false;
};

// The printable area starts at 10 mm = 37.8 pixels: 38 after rounding.
constexpr int kLeft = 38;
// The top margin is also 10 mm, so the printable area starts at the same 38 pixels.
constexpr int kTop = 38;

TEST_F(MouseOver, LinkToAPageNumber)
{
    // x = 43 falls inside Link0 (pixels 38 to 137), whose "@3" opens page 3. The hint is cleared
    // first and the left button reaches the handler as 0.
    EXPECT_EQ(Mouse(0, kLeft + 5, kTop + 5, true), crHandPoint);
    EXPECT_EQ(preview.Calls.join(u';'), "SetObjectHint  0;SetPageNo 3");
    EXPECT_EQ(clicks.join(u' '), "Link0/0");
    EXPECT_TRUE(over.isEmpty());
}

TEST_F(MouseOver, LinkToAnAnchorShowsItsPageAndPosition)
{
    // 150 lies in Link1 (100 to 199). The anchor a1 is on page index 1, and the preview gets page
    // 2 with top 55 from the stored 55.4.
    Mouse(0, kLeft + 150, kTop + 5, true);
    EXPECT_TRUE(preview.Calls.contains(QStringLiteral("SetPosition 2 55"))) << preview.Calls.join(u';').toStdString();
    EXPECT_EQ(clicks.join(u' '), "Link1/0");
}

TEST_F(MouseOver, UnknownAnchorOnlyRunsTheClickHandlers)
{
    // "#nope" matches no anchor, so nothing is navigated and no URL is opened, but the click
    // handler still runs.
    Mouse(0, kLeft + 250, kTop + 5, true);
    EXPECT_EQ(preview.Calls.join(u';'), "SetObjectHint  0");
    EXPECT_EQ(clicks.join(u' '), "Link2/0");
    EXPECT_TRUE(ui.OpenedUrls.isEmpty());
}

TEST_F(MouseOver, WebLinksOpenAndLocalOnesDoNot)
{
    // Link3's http URL goes to the UI, while Link4's file URL at 450 adds nothing.
    Mouse(0, kLeft + 350, kTop + 5, true);
    EXPECT_EQ(ui.OpenedUrls.join(u' '), "http://example.com/x");
    Mouse(0, kLeft + 450, kTop + 5, true);
    EXPECT_EQ(ui.OpenedUrls.join(u' '), "http://example.com/x");
    EXPECT_EQ(clicks.join(u' '), "Link3/0 Link4/0");
}

TEST_F(MouseOver, MovingOverAViewShowsItsHintAndCursorWithoutClicking)
{
    // The view's own cursor comes back, and the test expects it as -3. Only the hint's text before
    // the bar is shown, and OnMouseOverObject runs without any click.
    EXPECT_EQ(Mouse(0, kLeft + 550, kTop + 5, false), -3);
    EXPECT_EQ(preview.Calls.join(u';'), "SetObjectHint Short 1");
    EXPECT_EQ(over.join(u' '), "Link5");
    EXPECT_TRUE(clicks.isEmpty());
    // Over nothing: the hint goes.
    preview.Calls.clear();
    // 650 lies past the last memo, which ends at 599, so the hint is cleared and the cursor stays
    // at its default.
    EXPECT_EQ(Mouse(0, kLeft + 650, kTop + 5, false), crDefault);
    EXPECT_EQ(preview.Calls.join(u';'), "SetObjectHint  0");
}

TEST_F(MouseOver, EdgePixels)
{
    struct Case {
        int32_t x;
        int32_t y;
        double scale;
        const char* clicked;
    };
    // Right and bottom edges belong to what lies beyond; at scale 2 the margin is 75.6 -> 76.
    const Case cases[] = {{kLeft, kTop, 1, "Link0/0"},          {kLeft - 1, kTop, 1, ""},
                          {kLeft + 99, kTop + 19, 1, "Link0/0"}, {kLeft + 100, kTop + 5, 1, "Link1/0"},
                          {kLeft + 599, kTop + 5, 1, "Link5/0"}, {kLeft + 600, kTop + 5, 1, ""},
                          {kLeft + 5, kTop + 20, 1, ""},         {76, 76, 2, "Link0/0"},
                          {75, 76, 2, ""},                       {76 + 199, 76 + 39, 2, "Link0/0"},
                          {76 + 200, 76, 2, "Link1/0"},          {76 + 5, 76 + 40, 2, ""}};
    // At scale 2 the memo is 200 pixels wide and the band 40 high, so 76 + 199 still hits Link0,
    // 76 + 200 hits Link1 and 76 + 40 falls in the gap above the group.
    for (const Case& c : cases) {
        clicks.clear();
        Mouse(0, c.x, c.y, true, kMouseButtonLeft, c.scale);
        EXPECT_EQ(clicks.join(u' ').toStdString(), c.clicked) << c.x << "," << c.y << " at " << c.scale;
    }
}

TEST_F(MouseOver, MirroredMarginsOnOddPages)
{
    // Page 2 (index 1) starts at its right margin, 20 mm = 75.6 -> 76 pixels.
    Mouse(1, 76, kTop + 5, true);
    EXPECT_EQ(clicks.join(u' '), "Link0/0");
    clicks.clear();
    Mouse(1, 75, kTop + 5, true);
    EXPECT_EQ(clicks.join(u' '), "");
    // Page index 0 still starts at the 38-pixel left margin.
    Mouse(0, kLeft, kTop + 5, true);
    EXPECT_EQ(clicks.join(u' '), "Link0/0");
    // The page keeps its own margins.
    EXPECT_EQ(prepared.Store().GetPage(1)->LeftMargin, 10);
}

TEST_F(MouseOver, DrillDownGroupTogglesItsStateOnALeftClick)
{
    // On the group's memo and on the group itself.
    EXPECT_EQ(Mouse(0, kLeft + 5, kTop + 45, true), crHandPoint);
    EXPECT_EQ(prepared.Report().DrillState.join(u' '), "G1");
    EXPECT_EQ(over.join(u' '), "InGroup"); // a drill-down view is not clicked
    EXPECT_TRUE(clicks.isEmpty());
    EXPECT_TRUE(preview.Calls.contains(QStringLiteral("RefreshReport")));
    // A second left click on the group itself, outside its memo, removes G1 again.
    Mouse(0, kLeft + 300, kTop + 45, true);
    EXPECT_EQ(prepared.Report().DrillState.join(u' '), "");
    // A right click only sets the cursor.
    preview.Calls.clear();
    // Button 1 only returns the hand cursor and leaves the drill state alone.
    EXPECT_EQ(Mouse(0, kLeft + 5, kTop + 45, true, 1), crHandPoint);
    EXPECT_EQ(prepared.Report().DrillState.join(u' '), "");
    EXPECT_FALSE(preview.Calls.contains(QStringLiteral("RefreshReport")));
    // Moving over it only sets the cursor too.
    EXPECT_EQ(Mouse(0, kLeft + 300, kTop + 45, false), crHandPoint);
    EXPECT_EQ(prepared.Report().DrillState.join(u' '), "");
}

TEST_F(MouseOver, ClickThatModifiesStoresThePage)
{
    modifyOnClick = true;
    // The handler reports a change, so the page is stored whole under its class name and the
    // preview is told to repaint it.
    Mouse(0, kLeft + 5, kTop + 5, true);
    EXPECT_EQ(prepared.Store().PageElementName(0), "TrpReportPage");
    EXPECT_TRUE(preview.Calls.contains(QStringLiteral("InvalidatePage")));
}

TEST_F(MouseOver, NothingWhileTheEngineRunsOrOutsideThePages)
{
    // While the engine runs, and for page indexes outside the store, the call returns the default
    // cursor without calling the preview or any handler.
    prepared.Engine().Running = true;
    EXPECT_EQ(Mouse(0, kLeft + 5, kTop + 5, true), crDefault);
    prepared.Engine().Running = false;
    EXPECT_EQ(Mouse(2, kLeft + 5, kTop + 5, true), crDefault);
    EXPECT_EQ(Mouse(-1, kLeft + 5, kTop + 5, true), crDefault);
    EXPECT_TRUE(clicks.isEmpty());
    EXPECT_TRUE(preview.Calls.isEmpty());
}

} // namespace
