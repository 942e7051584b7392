// Filling the prepared-page store as the engine does: source pages and aliases, pages and
// their objects as differences, the memory budget, keep-together cut and paste, anchors,
// logical page numbers, and the golden two-page store.
//
// DAX_WRITE_ENGINE_FIXTURES=1 writes data/zp3/two-pages.zp3 again instead of comparing it.

#include "EngineTestSupport.h"

#include "report/engine/rpEngine.h"

#include "UnderLocale.h"

#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_views.h"

#include <QDir>
#include <QTemporaryDir>

using namespace enginetest;

namespace {

TEST(PreparedStore, TwoPageStoreIsTheCommittedFixture)
{
    // BuildTwoPageStore gives the same store each run, so its saved bytes can be compared with a
    // committed file.
    PreparedReport prepared = BuildTwoPageStore();
    const QByteArray saved = SaveStore(prepared.Store());
    const QString fileName = kEngineData + QStringLiteral("zp3/two-pages.zp3");
    // With the variable set, the fixture file is rewritten and nothing is compared, so this run
    // passes whatever bytes the store now saves.
    if (qEnvironmentVariableIsSet("DAX_WRITE_ENGINE_FIXTURES")) {
        WriteFileBytes(fileName, saved);
        return;
    }
    // Comparing as std::string makes gtest print both byte sequences when they differ.
    EXPECT_EQ(saved.toStdString(), ReadFileBytes(fileName).toStdString());
}

// What a printed copy of an object stores: only what differs from its source copy.
TEST(PreparedStore, ObjectsAreStoredAsDifferences)
{
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    // Each prepared page is an element named page0 whatever its index, so the two pages of the
    // store show as two page0 children.
    EXPECT_EQ(ChildNames(ItemAt(store, QStringLiteral("previewpages"))), "page0 page0");
    // Children are named by alias: one b1, three b2 rows and one b3 on the first page.
    EXPECT_EQ(ChildNames(ItemAt(store, QStringLiteral("previewpages/page0"))), "b1 b2 b2 b2 b3");
    // A band always stores its top; a memo changed only in its text stores only the text.
    const TrpXMLItem* row = ItemAt(store, QStringLiteral("previewpages/page0"))->Items(2);
    // Index 2 is the second b2 row; its own text holds nothing but its top.
    EXPECT_EQ(row->Text(), "t=\"80\"");
    // The row's first child is its memo, whose only stored attribute is the changed text.
    EXPECT_EQ(row->Items(0)->Text(), "u=\"Строка 2\"");
    // The picturecache element has no child items even though the cache object counts one picture,
    // so the count is held by PictureCache(), not by XML children.
    EXPECT_EQ(ChildNames(ItemAt(store, QStringLiteral("picturecache"))), "");
    // The picture went to the picture cache once.
    EXPECT_EQ(store.PictureCache().Count(), 1);
    // The picture object on b1 refers to its picture by index into the cache instead of holding
    // the bytes.
    EXPECT_EQ(ItemAt(store, QStringLiteral("previewpages/page0/b1"))->Items(1)->Text(), "ImageIndex=\"1\"");
}

TEST(PreparedStore, FirstPassOfTwoStoresOnlyTheCommonDifferences)
{
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    prepared.Report().EngineOptions().DoublePass = true;
    // DoublePass with FinalPass false makes this the first of two passes.
    prepared.Engine().FinalPass = false;
    auto* memo = dynamic_cast<TrpMemoView*>(page->FindObject(u"Row"));
    memo->Font().SetStyle(kFontStyleBold); // the font is part of the common differences
    FillRows(prepared, page, 1, 2);
    // FillRows takes the page count and then the rows per page, so this is one page of two rows;
    // index 1 is the second row, at top 20.
    const TrpXMLItem* first = ItemAt(prepared.Store(), QStringLiteral("previewpages/page0"))->Items(1);
    EXPECT_EQ(first->Text(), "t=\"20\"");
    // The row's memo stores nothing in the first pass: neither the per-row text nor the bold font
    // shows up in this item.
    EXPECT_EQ(first->Items(0)->Text(), "");

    PreparedReport final;
    TrpReportPage* finalPage = AddRowsPage(final.Report());
    final.Report().EngineOptions().DoublePass = true;
    // The same page filled in the final pass writes the text that differs on each row.
    final.Engine().FinalPass = true;
    FillRows(final, finalPage, 1, 2);
    EXPECT_EQ(ItemAt(final.Store(), QStringLiteral("previewpages/page0"))->Items(1)->Items(0)->Text(),
              "u=\"Row 1.2\"");
}

TEST(PreparedStore, ThreeMemosOfTheFirstPageGetAliasesInOrder)
{
    PreparedReport prepared;
    TrpReport& report = prepared.Report();
    // The data page comes first, so the report page made next is not the first page of the report.
    report.CheckDataPage();
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* band = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20);
    for (int i = 1; i <= 3; ++i)
        AddMemo(band, QStringLiteral("Memo%1").arg(i), 100.0 * i, 0, 90, 20, QString());
    TrpPreviewPages& store = prepared.Store();
    store.AddSourcePage(page);
    // The band takes the alias b1 and the memos m1 to m3 in the order they were added.
    EXPECT_EQ(store.Dictionary().Names().join(u' '), "b1 m1 m2 m3");
    // Source names start with Page0, the index of the page in the store, not the template's own
    // name Page1.
    EXPECT_EQ(store.Dictionary().SourceNames().join(u' '),
              "Page0.MasterData1 Page0.Memo1 Page0.Memo2 Page0.Memo3");
    // AddSourcePage writes the alias back onto the template object.
    EXPECT_EQ(report.FindObject(u"Memo2")->AliasName(), "m2");
    TrpComponent* copy = store.Dictionary().GetObject(u"m2");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Memo2");
    EXPECT_EQ(copy->AliasName(), "m2");
    // Template and copy point at each other through OriginalComponent, in both directions.
    EXPECT_EQ(copy->OriginalComponent(), report.FindObject(u"Memo2"));
    EXPECT_EQ(report.FindObject(u"Memo2")->OriginalComponent(), copy);
    // The copy keeps its base text: class name and every published property.
    EXPECT_TRUE(copy->BaseName().startsWith(u"TrpMemoView Left=\"200\" Top=\"0\" Width=\"90\"")) << copy->BaseName().toStdString();
    ASSERT_EQ(store.SourcePages().size(), 1u);
    // The source page itself keeps the template page as its original.
    EXPECT_EQ(store.SourcePages()[0]->OriginalComponent(), page);
}

TEST(PreparedStore, SourceCopiesLeaveOutPicturesBindingsAndHiddenObjects)
{
    PreparedReport prepared;
    TrpReport& report = prepared.Report();
    report.CheckDataPage();
    // The data set sits on the data page made by CheckDataPage.
    auto* data = new TrpUserDataSet(report.Pages(0));
    data->SetName(QStringLiteral("Rows"));
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* band = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20);
    TrpMemoView* bound = AddMemo(band, QStringLiteral("Bound"), 0, 0, 90, 20, QString());
    // This memo gets both a data set and a field, so the copy has two bindings to lose.
    bound->SetDataSet(data);
    bound->DataField = QStringLiteral("Value");
    auto* picture = new TrpPictureView(band);
    picture->SetName(QStringLiteral("Picture1"));
    TrpPicture bmp;
    bmp.SetData(QStringLiteral("BMP"), BmpBytes());
    picture->SetPicture(bmp);
    TrpMemoView* hidden = AddMemo(band, QStringLiteral("Hidden"), 100, 0, 90, 20, QString());
    // Clearing only csPreviewVisible keeps every other style bit of the memo.
    hidden->SetComponentStyle(hidden->rpComponentStyle() & ~SetBit(csPreviewVisible));
    TrpPreviewPages& store = prepared.Store();
    store.AddSourcePage(page);

    // The hidden memo takes no alias and uses up no number, so the picture is p1 and no m2 exists.
    EXPECT_EQ(store.Dictionary().Names().join(u' '), "b1 m1 p1");
    auto* boundCopy = dynamic_cast<TrpMemoView*>(store.Dictionary().GetObject(u"m1"));
    ASSERT_NE(boundCopy, nullptr);
    // The copy loses both its data set and its data field.
    EXPECT_EQ(boundCopy->DataSet(), nullptr);
    EXPECT_EQ(boundCopy->DataField, "");
    EXPECT_EQ(bound->DataField, "Value"); // the template keeps its binding
    auto* pictureCopy = dynamic_cast<TrpPictureView*>(store.Dictionary().GetObject(u"p1"));
    ASSERT_NE(pictureCopy, nullptr);
    // The copy has no picture of its own, while the template keeps its picture and
    // IsPictureStored.
    EXPECT_TRUE(pictureCopy->Picture().IsEmpty());
    EXPECT_FALSE(picture->Picture().IsEmpty());
    EXPECT_TRUE(picture->IsPictureStored);
    // The hidden memo is left out of the source page, and its template gets no alias.
    EXPECT_EQ(hidden->AliasName(), "");
    EXPECT_EQ(store.SourcePages()[0]->FindObject(u"Hidden"), nullptr);
}

TEST(PreparedStore, BandAliasesComeFromTheirKindOnlyInSourcePages)
{
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    TrpPreviewPages& store = prepared.Store();
    store.AddSourcePage(page);
    // A band the engine makes during the run takes the stem of its own name: "MasterData".
    TrpMasterData extra;
    extra.SetName(QStringLiteral("Extra"));
    // The band is not on the template page, so AddToSourcePage makes its copy on the source page
    // built above.
    store.AddToSourcePage(&extra);
    // The alias takes the m stem of the band's class, not the b that the template band got from
    // the source page.
    EXPECT_EQ(extra.AliasName(), "m2");
    TrpComponent* copy = store.Dictionary().GetObject(u"m2");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "MasterData2"); // a unique name of its own on the source page
    EXPECT_EQ(store.Dictionary().GetSourceName(u"m2"), "Page0.MasterData2");
    // The run-time band is linked to its copy, as templates are.
    EXPECT_EQ(extra.OriginalComponent(), copy);
    // The band that came in with the source page keeps its b alias.
    EXPECT_EQ(store.Dictionary().GetSourceName(u"b1"), "Page0.MasterData1");
}

TEST(PreparedStore, AddPageWritesOverAnExistingPageUnlessAdding)
{
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    TrpPreviewPages& store = prepared.Store();
    store.AddSourcePage(page);
    // BeginPass comes before the first AddPage of a pass.
    store.BeginPass();
    store.AddPage(page);
    store.AddPage(page);
    // Two calls on an empty store give two pages.
    EXPECT_EQ(store.GetCount(), 2);
    store.CurPage = -1;
    store.AddPageAction = apWriteOver;
    // With CurPage at -1, write-over moves to page 0 and replaces it, so the count stays 2 and
    // CurPage becomes 0.
    store.AddPage(page);
    EXPECT_EQ(store.GetCount(), 2);
    EXPECT_EQ(store.CurPage, 0);
    store.AddPageAction = apAdd;
    // apAdd appends after the last page whatever CurPage is: three pages, CurPage 2.
    store.AddPage(page);
    EXPECT_EQ(store.GetCount(), 3);
    EXPECT_EQ(store.CurPage, 2);
    // The action lasts for one call and then falls back to write-over.
    EXPECT_EQ(store.AddPageAction, apWriteOver);
}

TEST(PreparedStore, TheThirdPageIsTheFirstUnloadable)
{
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    // Four pages of one row each.
    FillRows(prepared, page, 4, 1);
    const TrpXMLItem* pages = ItemAt(prepared.Store(), QStringLiteral("previewpages"));
    // The first two pages are never marked unloadable; every later page is.
    EXPECT_FALSE(pages->Items(0)->Unloadable());
    EXPECT_FALSE(pages->Items(1)->Unloadable());
    EXPECT_TRUE(pages->Items(2)->Unloadable());
    EXPECT_TRUE(pages->Items(3)->Unloadable());
}

TEST(PreparedStore, AnchorsAreFoundFromTheLastAndShiftToThePastePage)
{
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    TrpPreviewPages& store = prepared.Store();
    store.AddSourcePage(page);
    store.BeginPass();
    store.AddPage(page);
    // An anchor that was never added gives page 1 here.
    EXPECT_EQ(store.GetAnchorPage(QStringLiteral("none")), 1);
    prepared.Engine().CurY = 12.5; // rounded half to even
    store.AddAnchor(QStringLiteral("first"));
    // Lookup ignores case, and the page it returns counts from 1.
    EXPECT_EQ(store.GetAnchorPage(QStringLiteral("FIRST")), 1);
    store.AddPageAction = apAdd;
    store.AddPage(page);
    prepared.Engine().CurY = 100;
    // A second anchor named first is added on the next page, and lookup finds this later one.
    store.AddAnchor(QStringLiteral("first"));
    prepared.Engine().CurY = 130;
    store.AddAnchor(QStringLiteral("second"));
    EXPECT_EQ(store.GetAnchorPage(QStringLiteral("first")), 2);
    // The stored page counts from 0, one less than GetAnchorPage returns.
    EXPECT_EQ(store.FindAnchor(QStringLiteral("first"))->Text(), "text=\"first\" page=\"1\" top=\"100\"");
    // The first anchor keeps the rounded top of 12.5.
    EXPECT_EQ(ItemAt(store, QStringLiteral("anchors"))->Items(0)->Prop(u"top"), "12");
    // Three anchors were added, and the current position is the index 2 of the last.
    EXPECT_EQ(store.GetAnchorCurPosition(), 2);

    // From the last index nothing moves.
    store.ShiftAnchors(2, 0);
    EXPECT_EQ(store.FindAnchor(QStringLiteral("second"))->Prop(u"top"), "130");
    // A block moved within its page (a new column): its anchors stay on the page.
    store.ShiftAnchors(0, 40);
    EXPECT_EQ(ItemAt(store, QStringLiteral("anchors"))->Items(1)->Text(), "text=\"first\" page=\"1\" top=\"40\"");
    EXPECT_EQ(store.FindAnchor(QStringLiteral("second"))->Text(), "text=\"second\" page=\"1\" top=\"70\"");
    // The anchor at index 0 is not moved and stays on page 0.
    EXPECT_EQ(ItemAt(store, QStringLiteral("anchors"))->Items(0)->Prop(u"page"), "0");
}

// Each parameter is a locale name set around one run of the test.
class PasteUnderLocale : public testing::TestWithParam<const char*> {};

TEST_P(PasteUnderLocale, CutObjectsMoveInTheCLocale)
{
    testsupport::ScopedLocale locale(GetParam());
    // A locale missing from the system skips the run instead of failing it.
    if (!locale.Ok())
        GTEST_SKIP() << GetParam() << " is not installed";
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    TrpPreviewPages& store = prepared.Store();
    auto* band = dynamic_cast<TrpBand*>(page->FindObject(u"MasterData1"));
    store.AddSourcePage(page);
    store.BeginPass();
    store.AddPage(page);
    // Nothing cut: nothing changes and no "cutted" is left.
    store.PasteObjects(5, 5);
    EXPECT_EQ(ItemAt(store, QStringLiteral("cutted")), nullptr);

    PrintBand(store, *band, 10);
    const int32_t position = store.GetCurPosition();
    // One band is on the page when the position is taken, so the cut starts after it.
    EXPECT_EQ(position, 1);
    // A fractional left shows whether a pasted number is written with a comma decimal separator
    // under ru_RU.
    band->SetLeft(2.25);
    PrintBand(store, *band, 30.5);
    PrintBand(store, *band, 50.5);
    // Only the two bands printed after the position go into cutted; the first stays, so the
    // position is still 1.
    store.CutObjects(position);
    EXPECT_EQ(ChildNames(ItemAt(store, QStringLiteral("cutted"))), "b1 b1");
    EXPECT_EQ(store.GetCurPosition(), 1);
    store.AddPageAction = apAdd;
    store.AddPage(page);
    // Pasting moves the first cut band to left 0.5 and top 0.25 and keeps the others at their
    // offsets: 50.5 minus 30.5 is 20, so the second lands at 20.25.
    store.PasteObjects(0.5, 0.25);
    // Pasting removes the cutted element once it is empty.
    EXPECT_EQ(ItemAt(store, QStringLiteral("cutted")), nullptr);
    const TrpXMLItem* moved = ItemAt(store, QStringLiteral("previewpages"))->Items(1);
    ASSERT_EQ(moved->Count(), 2);
    // Both bands had left 2.25 and both move to 0.5, written with a point in every locale.
    EXPECT_EQ(moved->Items(0)->Prop(u"l"), "0.5");
    EXPECT_EQ(moved->Items(0)->Prop(u"t"), "0.25");
    EXPECT_EQ(moved->Items(1)->Prop(u"l"), "0.5");
    EXPECT_EQ(moved->Items(1)->Prop(u"t"), "20.25");
}

INSTANTIATE_TEST_SUITE_P(Locales, PasteUnderLocale, testing::Values("C", "ru_RU.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names take C or ru_RU, since the dot and hyphen of ru_RU.UTF-8
                             // can't appear in a gtest name.
                             return std::string(info.param) == "C" ? "C" : "ru_RU";
                         });

TEST(PreparedStore, LogicalPageNumbersRestartAndCount)
{
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    TrpPreviewPages& store = prepared.Store();
    store.AddSourcePage(page);
    store.BeginPass();
    store.AddPageAction = apAdd;
    store.AddPage(page);
    store.AddPageAction = apAdd;
    store.AddPage(page);
    store.ResetLogicalPageNumber(); // a group with ResetPageNumbers ends on page 2
    store.AddPageAction = apAdd;
    store.AddPage(page);
    // A second reset after page 3 closes a group of one page.
    store.ResetLogicalPageNumber();
    // One entry is kept for each prepared page.
    EXPECT_EQ(ChildNames(ItemAt(store, QStringLiteral("logicalpagenumbers"))), "page page page");
    QStringList numbers;
    for (store.CurPage = 0; store.CurPage < 3; ++store.CurPage)
        numbers << QStringLiteral("%1/%2").arg(store.GetLogicalPageNo()).arg(store.GetLogicalTotalPages());
    // Pages 1 and 2 count within their group of two, and page 3 starts a group of one.
    EXPECT_EQ(numbers.join(u' '), "1/2 2/2 1/1");
    // Past the list: the page's index from the first page, and the engine's total.
    store.CurPage = 5;
    prepared.Engine().TotalPages = 9;
    // Page index 5 gives 6, one more than its index.
    EXPECT_EQ(store.GetLogicalPageNo(), 6);
    EXPECT_EQ(store.GetLogicalTotalPages(), 9);
}

TEST(PreparedStore, SecondPassReadsTheNumbersOfTheFirst)
{
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    prepared.Report().EngineOptions().DoublePass = true;
    TrpPreviewPages& store = prepared.Store();
    prepared.Engine().FinalPass = false;
    // Initialize comes before the source page and the first pass.
    store.Initialize();
    store.AddSourcePage(page);
    store.BeginPass();
    store.AddPageAction = apAdd;
    store.AddPage(page);
    prepared.Engine().CurY = 5;
    store.AddAnchor(QStringLiteral("a"));
    store.AddPageAction = apAdd;
    store.AddPage(page);
    store.Outline()->LevelRoot();
    store.Outline()->AddItem(QStringLiteral("first pass"), 0);
    // The store was empty when the pass began: only anchors and numbers survive.
    store.CurPage = store.GetCount() - 1;
    // The pages, CurPage and the outline go; anchors and logical page numbers are kept for the
    // final pass to read.
    store.ClearFirstPassPages();
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(store.CurPage, -1);
    EXPECT_EQ(ItemAt(store, QStringLiteral("outline"))->Count(), 0);
    EXPECT_EQ(ItemAt(store, QStringLiteral("anchors"))->Count(), 1);
    EXPECT_EQ(ItemAt(store, QStringLiteral("logicalpagenumbers"))->Count(), 2);
    prepared.Engine().FinalPass = true;
    store.AddPageAction = apAdd;
    store.AddPage(page);
    store.AddPage(page);
    // Pages added in the final pass don't add logical number entries; the two from the first pass
    // stay.
    EXPECT_EQ(ItemAt(store, QStringLiteral("logicalpagenumbers"))->Count(), 2);
    store.CurPage = 1;
    EXPECT_EQ(store.GetLogicalPageNo(), 2);
    // The second page reads 2 of 2 from the first pass's numbers.
    EXPECT_EQ(store.GetLogicalTotalPages(), 2);
}

TEST(PreparedStore, SecondRunAppendsAndItsFirstPassIsDroppedAlone)
{
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    // A first run of two pages with two rows each.
    FillRows(prepared, page, 2, 2);
    TrpPreviewPages& store = prepared.Store();
    auto* band = dynamic_cast<TrpBand*>(page->FindObject(u"MasterData1"));
    store.Outline()->LevelRoot();
    store.Outline()->AddItem(QStringLiteral("kept"), 0);
    // BeginPass on a store of two pages makes what follows the part that ClearFirstPassPages
    // drops.
    store.BeginPass();
    store.CurPage = 1;
    // This pass prints a band on the existing page 1 and then adds a page.
    PrintBand(store, *band, 100);
    store.AddPageAction = apAdd;
    store.AddPage(page);
    store.Outline()->LevelRoot();
    store.Outline()->AddItem(QStringLiteral("dropped"), 0);
    store.ClearFirstPassPages();
    // Only this pass goes: the count returns to the first run's two pages, the outline keeps just
    // the item made before BeginPass, and CurPage is back at 1.
    EXPECT_EQ(store.GetCount(), 2);
    EXPECT_EQ(ItemAt(store, QStringLiteral("previewpages"))->Items(1)->Count(), 2);
    EXPECT_EQ(ChildNames(ItemAt(store, QStringLiteral("outline"))), "item");
    EXPECT_EQ(store.CurPage, 1);
}

TEST(PreparedStore, BandExistsAndLastYLookAtTheCurrentPage)
{
    PreparedReport prepared;
    TrpReport& report = prepared.Report();
    TrpReportPage* page = AddRowsPage(report);
    // The footer is 30 high at top 1000, the header 30 high at top 0.
    auto* footer = AddBand<TrpPageFooter>(page, QStringLiteral("PageFooter1"), 1000, 30);
    auto* header = AddBand<TrpPageHeader>(page, QStringLiteral("PageHeader1"), 0, 30);
    auto* rows = dynamic_cast<TrpBand*>(page->FindObject(u"MasterData1"));
    TrpPreviewPages& store = prepared.Store();
    store.AddSourcePage(page);
    store.BeginPass();
    store.AddPage(page);
    PrintBand(store, *footer, 1000);
    EXPECT_EQ(store.GetLastY(0), 0); // only a page footer
    EXPECT_TRUE(store.BandExists(footer));
    TrpPageFooter otherFooter;
    EXPECT_TRUE(store.BandExists(&otherFooter)); // any page footer counts
    // No row band has been printed on the current page yet.
    EXPECT_FALSE(store.BandExists(rows));
    PrintBand(store, *header, 0);
    PrintBand(store, *rows, 40);
    rows->SetLeft(300); // a second column
    // The same band printed again at left 300 stands for a second column at the same top.
    PrintBand(store, *rows, 40);
    rows->SetLeft(0);
    EXPECT_TRUE(store.BandExists(rows));
    // Each column ends at 60, the bottom of the row band printed at top 40.
    EXPECT_EQ(store.GetLastY(0), 60);
    EXPECT_EQ(store.GetLastY(300), 60);
    // A column position that no band has: only the page header counts.
    EXPECT_EQ(store.GetLastY(600), 30);
}

TEST(PreparedStore, UpdatePageDimensionsMakesTheSourcePaperCustom)
{
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    TrpPreviewPages& store = prepared.Store();
    store.AddSourcePage(page);
    // The sizes are in pixels: 1000 by 1500.
    store.UpdatePageDimensions(page, 1000, 1500);
    TrpReportPage* source = store.SourcePages()[0];
    EXPECT_EQ(source->PaperSize(), kPaperCustom);
    // Pixels are turned into millimetres, so 1000 pixels give 264.58 and 1500 give 396.87.
    EXPECT_NEAR(source->PaperWidth(), 1000 / kPixelsPerMillimetre, 1e-6);
    EXPECT_NEAR(source->PaperHeight(), 1500 / kPixelsPerMillimetre, 1e-6);
    // The base text shows the custom paper code, 256, and both sizes rounded to two decimals.
    EXPECT_TRUE(source->BaseName().contains(u"PaperSize=\"256\" PaperWidth=\"264.58\" PaperHeight=\"396.87\""))
        << source->BaseName().toStdString();
    // Another page changes nothing.
    TrpReportPage other;
    // A page with no source copy in the store leaves the source page unchanged.
    store.UpdatePageDimensions(&other, 10, 10);
    EXPECT_NEAR(source->PaperWidth(), 264.58, 0.01);
    // The page built from it takes its size.
    store.BeginPass();
    store.AddPage(page);
    // The prepared page turns the source page's millimetres back into the 1000 by 1500 pixels.
    EXPECT_EQ(store.GetPageSize(0), QPoint(1000, 1500));
}

TEST(PreparedStore, ClearEmptiesEverything)
{
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    // Reading a page first gives Clear a cached page to empty.
    store.GetPage(0);
    store.Clear();
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(store.CurPage, -1);
    EXPECT_EQ(store.Dictionary().Count(), 0);
    EXPECT_EQ(store.PictureCache().Count(), 0);
    EXPECT_TRUE(store.SourcePages().empty());
    EXPECT_EQ(store.CachedPages(), 0);
    EXPECT_EQ(store.Outline()->CurItem, nullptr);
    // After Clear a page index past the end gives nullptr.
    EXPECT_EQ(store.GetPage(0), nullptr);
}

TEST(PreparedStore, FinishLetsGoOfTheTemplates)
{
    PreparedReport prepared = BuildTwoPageStore();
    // Once the store is built, source pages hold no link to their templates and no pages stay
    // cached.
    EXPECT_EQ(prepared.Store().SourcePages()[0]->OriginalComponent(), nullptr);
    EXPECT_EQ(prepared.Store().CachedPages(), 0);
}

// --- the memory budget

TEST(PreparedStore, PagesBeyondTheBudgetAreWrittenOutAndComeBackTheSame)
{
    constexpr int kPages = 300;
    QTemporaryDir folder;
    PreparedReport inMemory;
    FillRows(inMemory, AddRowsPage(inMemory.Report()), kPages, 3);

    PreparedReport onDisk;
    onDisk.Report().EngineOptions().UseFileCache = true;
    // With the file cache on and a zero memory size, finished pages are written out to the
    // temporary folder.
    onDisk.Report().EngineOptions().MaxMemSize = 0;
    onDisk.Report().EngineOptions().TempDir = folder.path();
    // The page cache holds three pages read back from the file.
    onDisk.Report().PreviewOptions().PagesInCache = 3;
    FillRows(onDisk, AddRowsPage(onDisk.Report()), kPages, 3);
    const TrpXMLItem* pages = ItemAt(onDisk.Store(), QStringLiteral("previewpages"));
    ASSERT_EQ(pages->Count(), kPages);
    // The first two pages stay loaded, as they are never unloadable.
    EXPECT_TRUE(pages->Items(0)->Loaded());
    EXPECT_TRUE(pages->Items(1)->Loaded());
    for (int i = 2; i < kPages - 2; ++i)
        EXPECT_FALSE(pages->Items(i)->Loaded()) << i;
    // The page finished last when the last one began, and the last one.
    EXPECT_TRUE(pages->Items(kPages - 2)->Loaded());
    EXPECT_TRUE(pages->Items(kPages - 1)->Loaded());

    for (int i = 0; i < kPages; ++i) {
        // Each page read back from the file must dump exactly as the page built in memory.
        const QString expected = DumpPage(inMemory.Store(), inMemory.Store().GetPage(i));
        ASSERT_EQ(DumpPage(onDisk.Store(), onDisk.Store().GetPage(i)).toStdString(), expected.toStdString()) << i;
    }
    // Pages pushed out of the page cache are written out again.
    for (int i = 2; i < kPages - 3; ++i)
        EXPECT_FALSE(pages->Items(i)->Loaded()) << i;
    EXPECT_EQ(onDisk.Store().CachedPages(), 3);
}

// A run past the store's limits ends with an error naming the limit; the pages made so far
// stay. Pages written out to the temporary file no longer count against the memory budget.
TEST(PreparedStore, ARunPastThePageOrMemoryLimitEndsWithItsErrorAndKeepsThePages)
{
    const struct {
        const char* name;
        int32_t pages;
        qint64 bytes;
        bool fileCache;
        const char* error; // empty: the run fits
        // A value of -1 means the count is not fixed; the run only has to have got past two pages.
        int pagesKept;
    } kCases[] = {
        {"page limit", 5, kMaxPreparedMemoryBytes, false, "Отчёт больше 5 страниц: построение остановлено", 5},
        {"memory budget", kMaxPreparedPages, 1048576 * 2, false,
         "Страницы отчёта заняли больше 2 МБ памяти: построение остановлено", -1},
        {"memory budget with the file cache", kMaxPreparedPages, 1048576 * 2, true, "", 300},
    };
    for (const auto& item : kCases) {
        PreparedReport prepared;
        QTemporaryDir folder;
        prepared.Report().EngineOptions().UseFileCache = item.fileCache;
        prepared.Report().EngineOptions().MaxMemSize = 1;
        prepared.Report().EngineOptions().TempDir = folder.path();
        // SetRunLimits replaces the store's page and byte limits for this run.
        prepared.Store().SetRunLimits(item.pages, item.bytes);
        std::string error;
        try {
            // Each row is a band and a memo in the store: a few hundred bytes.
            FillRows(prepared, AddRowsPage(prepared.Report()), 300, 40);
        } catch (const EEngineError& failure) {
            error = failure.Message();
        }
        EXPECT_EQ(error, item.error) << item.name;
        if (item.pagesKept >= 0)
            EXPECT_EQ(prepared.Store().Count(), item.pagesKept) << item.name;
        else
            EXPECT_GT(prepared.Store().Count(), 2) << item.name;
        // In every case the bytes held may pass the byte limit by no more than 64 KiB.
        EXPECT_LE(prepared.Store().HeldBytes(), item.bytes + 64 * 1024) << item.name;
        // What was made can be read.
        EXPECT_NE(prepared.Store().GetPage(prepared.Store().Count() - 1), nullptr) << item.name;
    }
}

// The pictures a run hands to the store are bounded as a file's picture cache is: another
// picture on every row (a picture field over a long table) ends the run at the bound with the
// words the loader refuses one picture more with (PreparedFiles).
TEST(PreparedStore, PicturesOfARunStopAtTheBoundOfTheFile)
{
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    auto* band = dynamic_cast<TrpBand*>(page->FindObject(u"MasterData1"));
    auto* picture = new TrpPictureView(band);
    picture->SetName(QStringLiteral("Photo"));
    // The picture stands at left 210 on the row band.
    picture->SetBounds(210, 0, 20, 20);
    TrpPicture bytes;
    bytes.SetData(QStringLiteral("BMP"), BmpBytes());
    picture->SetPicture(bytes);
    std::string error;
    int rows = 0;
    try {
        // The page count gives more rows than kMaxPreparedPictures, and the callback runs once for
        // each row.
        FillRows(prepared, page, kMaxPreparedPictures / 1000 + 1, 1000, [&] {
            ++rows;
            // New bytes on each row give the cache a picture it hasn't seen, so the count grows
            // with the rows.
            bytes.SetData(QStringLiteral("BMP"), BmpBytes(static_cast<uint32_t>(rows)));
            picture->SetPicture(bytes);
        });
    } catch (const EEngineError& failure) {
        error = failure.Message();
    }
    // The exception ended the run mid-way, so the engine's Running flag is cleared here.
    prepared.Engine().Running = false;
    EXPECT_EQ(error, "Слишком много рисунков в подготовленном отчёте (не более 200000)");
    // One row more than the bound ran: the row whose picture was refused.
    EXPECT_EQ(rows, kMaxPreparedPictures + 1);
    // The cache ends holding exactly the bound.
    EXPECT_EQ(prepared.Store().PictureCache().Count(), kMaxPreparedPictures);
}

} // namespace
