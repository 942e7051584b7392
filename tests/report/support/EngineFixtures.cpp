/*
 * Builds the engine's test reports in code and turns them into saved report bytes. Each Build
 * function fills a TrpReport with pages, bands and memos through A4Page, AddBand and AddMemo.
 * Those that read rows create a CSV data set, list it in the report, and move its owner into the
 * caller's DataSets so that it outlives the building. SavedReport runs one builder under a fixed
 * clock and writes the report to a byte array. Fixtures names each builder together with its CSV
 * bindings and a second name, and CsvFiles makes every CSV file those bindings refer to, using
 * RowsCsv and GroupsCsv.
 */
#include "EngineFixtures.h"

#include "PreparedPagesBuilder.h"
#include "ReportFakes.h"

#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_styles.h"

#include <QBuffer>

#include <span>

namespace enginefixtures {

namespace {

using enginetest::AddBand;
using enginetest::AddMemo;

// Every builder makes its pages here, so each page gets margins of 10 on all four sides.
// CheckDataPage is called on the report before every new page, including the second and later
// pages that the subreport builders add.
TrpReportPage* A4Page(TrpReport& report, const QString& name)
{
    report.CheckDataPage();
    auto* page = new TrpReportPage(&report);
    page->SetName(name);
    page->LeftMargin = page->TopMargin = page->RightMargin = page->BottomMargin = 10;
    return page;
}

// The report's data-set entry "Rows" (bound when the data set exists while the report loads).
void AddRowsEntry(TrpReport& report, TrpDataSet* dataSet)
{
    // Only the raw pointer goes into the report's list, so the caller must keep the data set
    // alive. Each builder does this by moving its unique_ptr into keep after its last use of
    // get().
    report.DataSets().Add(dataSet);
}

// A memo at the band's left edge in a font of a pixel height and a style.
TrpMemoView* AddMemoInFont(TrpComponent* band, const char* name, double top, double width, double height,
                           const QString& text, const QString& fontName, int pixels, uint32_t style = 0)
{
    // Left is always 0. The pixel height is stored negated, so 32 pixels is set as -32. The style
    // defaults to 0 and is passed through as given, as is the font name.
    TrpMemoView* memo = AddMemo(band, QString::fromLatin1(name), 0, top, width, height, text);
    TrpFont font;
    font.SetName(fontName);
    font.SetHeight(-pixels);
    font.SetStyle(style);
    memo->SetFont(font);
    return memo;
}

template <class Band>
Band* DataBand(TrpComponent* page, const QString& name, double top, double height, TrpDataSet* dataSet)
{
    // The band is bound to dataSet right after AddBand. Callers pass the same raw pointer they
    // listed with AddRowsEntry.
    auto* band = AddBand<Band>(page, name, top, height);
    band->SetDataSet(dataSet);
    return band;
}

} // namespace

// One header line N, then the numbers 1 to count, each line ended by CR LF. RowsCsv(2) is
// "N\r\n1\r\n2\r\n", and a count of 0 or less gives the header alone, since the loop never runs.
QByteArray RowsCsv(int count)
{
    QByteArray csv = "N\r\n";
    for (int i = 1; i <= count; ++i)
        csv += QByteArray::number(i) + "\r\n";
    return csv;
}

// Six rows whose keys run A, A, B, C, C, C, so consecutive rows with the same Key form runs of
// two, one and three. N counts 1 to 6 across them.
QByteArray GroupsCsv()
{
    return "Key,N\r\nA,1\r\nA,2\r\nB,3\r\nC,4\r\nC,5\r\nC,6\r\n";
}

// Loads the csv text and sets the user name to the same name. The caller owns the result and must
// keep it alive for as long as a report refers to it.
std::unique_ptr<TrpCsvDataSet> CsvData(const QString& name, const QByteArray& csv)
{
    auto dataSet = std::make_unique<TrpCsvDataSet>();
    dataSet->LoadFromText(csv, name);
    dataSet->SetUserName(name);
    return dataSet;
}

void BuildList(TrpReport& report, DataSets& keep)
{
    // The data set is built with zero rows, so it holds only the header. Fixtures pairs "list"
    // with rows-99.csv.
    auto rows = CsvData(QStringLiteral("Rows"), RowsCsv(0));
    AddRowsEntry(report, rows.get());
    // The page footer below prints [Page#] and [TotalPages#]. DoublePass set here carries over to
    // the three script builders that start from this list.
    report.EngineOptions().DoublePass = true;
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    // Bands are stacked by top: the title at 0 (40 high), the header at 60, the data band at 100
    // and the page footer at 200.
    auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 40);
    AddMemo(title, QStringLiteral("TitleText"), 0, 0, 400, 40, QStringLiteral("Список"));
    auto* header = AddBand<TrpHeader>(page, QStringLiteral("Header1"), 60, 20);
    header->ReprintOnNewPage = true;
    AddMemo(header, QStringLiteral("HeaderText"), 0, 0, 400, 20, QStringLiteral("Номер"));
    // MasterData1 is the name the script builders look up. Renaming it breaks BuildScriptNewPage,
    // BuildScriptLoop and BuildScriptPages.
    auto* master = DataBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 100, 20, rows.get());
    AddMemo(master, QStringLiteral("RowText"), 0, 0, 400, 20, QStringLiteral("[Rows.\"N\"]"));
    auto* footer = AddBand<TrpPageFooter>(page, QStringLiteral("PageFooter1"), 200, 20);
    AddMemo(footer, QStringLiteral("PageText"), 0, 0, 400, 20, QStringLiteral("Страница [Page#] из [TotalPages#]"));
    // This move comes last: after it rows is empty, and the report keeps only the raw pointer
    // taken earlier.
    keep.push_back(std::move(rows));
}

// No data set here: the band repeats rows times through SetRowCount. Every memo sits at the same
// place, 400 by 20 at the band's corner, printing [Line#]. A memos value of 0 leaves the band
// empty, and DoublePass comes from the caller.
void BuildCountedRows(TrpReport& report, int rows, double height, int memos, bool doublePass)
{
    report.EngineOptions().DoublePass = doublePass;
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* band = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, height);
    band->SetRowCount(rows);
    for (int i = 0; i < memos; ++i)
        AddMemo(band, QStringLiteral("RowText%1").arg(i + 1), 0, 0, 400, 20, QStringLiteral("[Line#]"));
}

void BuildGroups(TrpReport& report, DataSets& keep)
{
    // Unlike the list builders, this data set already holds the six GroupsCsv rows. Fixtures also
    // binds groups.csv, which has the same text.
    auto rows = CsvData(QStringLiteral("Rows"), GroupsCsv());
    AddRowsEntry(report, rows.get());
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* group = AddBand<TrpGroupHeader>(page, QStringLiteral("GroupHeader1"), 0, 20);
    group->Condition = QStringLiteral("Rows.\"Key\"");
    AddMemo(group, QStringLiteral("GroupText"), 0, 0, 400, 20, QStringLiteral("Группа [Rows.\"Key\"]"));
    auto* master = DataBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 40, 20, rows.get());
    AddMemo(master, QStringLiteral("RowText"), 0, 0, 400, 20, QStringLiteral("[Rows.\"Key\"] [Rows.\"N\"]"));
    auto* footer = AddBand<TrpGroupFooter>(page, QStringLiteral("GroupFooter1"), 80, 20);
    // The group footer at 80 prints the run's key and [COUNT()]. With groups.csv, the runs for A,
    // B and C hold 2, 1 and 3 rows.
    AddMemo(footer, QStringLiteral("FooterText"), 0, 0, 400, 20, QStringLiteral("[Rows.\"Key\"] [COUNT()]"));
    keep.push_back(std::move(rows));
}

void BuildGiantLine(TrpReport& report, DataSets& keep)
{
    auto rows = CsvData(QStringLiteral("Rows"), RowsCsv(0));
    AddRowsEntry(report, rows.get());
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* master = DataBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 40, rows.get());
    // The band may split and the memo stretches to its actual height. The memo's own font gets
    // size 1000 after AddMemo, far beyond the band's 40. Fixtures binds rows-98.csv.
    master->AllowSplit = true;
    TrpMemoView* memo = AddMemo(master, QStringLiteral("Giant"), 0, 0, 700, 40, QStringLiteral("[Rows.\"N\"]"));
    memo->StretchMode = smActualHeight;
    memo->Font().SetSize(1000);
    keep.push_back(std::move(rows));
}

// Page1's Subreport1 shows Page2, and Page2's own Subreport2 shows Page2 again, so the pages
// reached through subreports lead from Page2 back to Page2. Each band has one row, so each
// subreport is reached.
void BuildSubreportCycle(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 40);
    master->SetRowCount(1);
    auto* first = new TrpSubreport(master);
    first->SetName(QStringLiteral("Subreport1"));
    first->SetBounds(0, 0, 300, 40);
    TrpReportPage* inner = A4Page(report, QStringLiteral("Page2"));
    first->SetPage(inner);
    auto* innerMaster = AddBand<TrpMasterData>(inner, QStringLiteral("MasterData2"), 0, 40);
    innerMaster->SetRowCount(1);
    auto* second = new TrpSubreport(innerMaster);
    second->SetName(QStringLiteral("Subreport2"));
    second->SetBounds(0, 0, 300, 40);
    second->SetPage(inner);
}

// Subreport1 shows Page1, the same page whose band holds it. It sits at top 20, below the Row memo
// at 0, inside the 40-high band.
void BuildSubreportSelf(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 40);
    master->SetRowCount(1);
    AddMemo(master, QStringLiteral("Row"), 0, 0, 300, 20, QStringLiteral("Строка"));
    auto* subreport = new TrpSubreport(master);
    subreport->SetName(QStringLiteral("Subreport1"));
    subreport->SetBounds(0, 20, 300, 20);
    subreport->SetPage(page);
}

void BuildSubreportRing(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    TrpReportPage* second = A4Page(report, QStringLiteral("Page2"));
    TrpReportPage* third = A4Page(report, QStringLiteral("Page3"));
    // All three pages are made before the links, since each link names a target page. The links
    // run from Page1 to Page2, from Page2 to Page3 and from Page3 back to Page2: a ring of two
    // pages entered from a third.
    const struct {
        TrpReportPage* page;
        const char16_t* band;
        const char16_t* subreport;
        TrpReportPage* target;
    } kLinks[] = {{page, u"MasterData1", u"Subreport1", second},
                  {second, u"MasterData2", u"Subreport2", third},
                  {third, u"MasterData3", u"Subreport3", second}};
    for (const auto& link : kLinks) {
        auto* master = AddBand<TrpMasterData>(link.page, QString::fromUtf16(link.band), 0, 40);
        master->SetRowCount(1);
        auto* subreport = new TrpSubreport(master);
        subreport->SetName(QString::fromUtf16(link.subreport));
        subreport->SetBounds(0, 0, 300, 40);
        subreport->SetPage(link.target);
    }
}

void BuildColumns(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20);
    // Five rows in two columns of width 300 with a gap of 20, so the columns span 0 to 300 and 320
    // to 620. MasterData2 at 60 prints one row after them.
    master->SetRowCount(5);
    master->SetColumns(2);
    master->ColumnWidth = 300;
    master->ColumnGap = 20;
    AddMemo(master, QStringLiteral("Cell"), 0, 0, 300, 20, QStringLiteral("Ячейка [Line#]"));
    auto* after = AddBand<TrpMasterData>(page, QStringLiteral("MasterData2"), 60, 20);
    after->SetRowCount(1);
    AddMemo(after, QStringLiteral("After"), 0, 0, 300, 20, QStringLiteral("После"));
}

void BuildSubreports(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 30);
    master->SetRowCount(1);
    AddMemo(master, QStringLiteral("Caption"), 0, 0, 200, 20, QStringLiteral("Два подотчёта"));
    // Two subreports sit side by side in the single row of MasterData1. Subreport1 at left 0 shows
    // Page2 with 3 rows, and Subreport2 at left 350 shows Page3 with 5. Each is 300 wide and 10
    // high at top 20, below the Caption memo, inside the 30-high band.
    const struct {
        const char16_t* subreport;
        const char16_t* page;
        const char16_t* band;
        const char16_t* memo;
        double left;
        int rows;
    } kSides[] = {{u"Subreport1", u"Page2", u"MasterData2", u"Left", 0, 3},
                  {u"Subreport2", u"Page3", u"MasterData3", u"Right", 350, 5}};
    for (const auto& side : kSides) {
        auto* subreport = new TrpSubreport(master);
        subreport->SetName(QString::fromUtf16(side.subreport));
        subreport->SetBounds(side.left, 20, 300, 10);
        TrpReportPage* inner = A4Page(report, QString::fromUtf16(side.page));
        subreport->SetPage(inner);
        auto* rows = AddBand<TrpMasterData>(inner, QString::fromUtf16(side.band), 0, 20);
        rows->SetRowCount(side.rows);
        // The memo's text is its own name plus " [Line]", for example "Left [Line]".
        AddMemo(rows, QString::fromUtf16(side.memo), 0, 0, 300, 20,
                QString::fromUtf16(side.memo) + QStringLiteral(" [Line]"));
    }
    // MasterData4 at 60 follows both subreports on Page1.
    auto* below = AddBand<TrpMasterData>(page, QStringLiteral("MasterData4"), 60, 20);
    below->SetRowCount(1);
    AddMemo(below, QStringLiteral("Below"), 0, 0, 300, 20, QStringLiteral("Ниже"));
}

void BuildKeep(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 40);
    AddMemo(title, QStringLiteral("TitleText"), 0, 0, 400, 40, QStringLiteral("Блоки"));
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 60, 20);
    // Fifteen master rows, each followed by the three rows of DetailData1, with KeepTogether set
    // on the master band. The outline text is given with single quotes inside the value.
    master->SetRowCount(15);
    master->KeepTogether = true;
    master->OutlineText = QStringLiteral("'Блок'");
    AddMemo(master, QStringLiteral("MasterText"), 0, 0, 400, 20, QStringLiteral("Блок [Line]"));
    auto* detail = AddBand<TrpDetailData>(page, QStringLiteral("DetailData1"), 100, 20);
    detail->SetRowCount(3);
    AddMemo(detail, QStringLiteral("DetailText"), 20, 0, 380, 20, QStringLiteral("Строка [Line]"));
}

void BuildScriptNewPage(TrpReport& report, DataSets& keep)
{
    // Starts from BuildList, so it takes over that builder's data set, DoublePass and band names.
    // The lookup of MasterData1 is dereferenced without a check, so it needs BuildList to keep
    // that name.
    BuildList(report, keep);
    dynamic_cast<TrpReportComponent*>(report.FindObject(u"MasterData1"))->OnAfterPrint = QStringLiteral("RowPrinted");
    // The handler named in OnAfterPrint must match the procedure name in the script. RowPrinted
    // calls Engine.NewPage when Get('Line') is 10, and Fixtures binds rows-98.csv.
    report.SetScriptText({QStringLiteral("procedure RowPrinted(Sender: Variant);"), QStringLiteral("begin"),
                          QStringLiteral("  if Get('Line') = 10 then Engine.NewPage"), QStringLiteral("end;"),
                          QStringLiteral("begin"), QStringLiteral("end.")});
}

void BuildScriptLoop(TrpReport& report, DataSets& keep)
{
    BuildList(report, keep);
    dynamic_cast<TrpReportComponent*>(report.FindObject(u"MasterData1"))->OnBeforePrint = QStringLiteral("Loop");
    // Loop runs before each MasterData1 row. It calls ShowMessage, then enters a while True loop
    // with an empty body that has no exit. Fixtures gives it rows-1.csv, which holds one row.
    report.SetScriptText({QStringLiteral("procedure Loop(Sender: Variant);"), QStringLiteral("begin"),
                          QStringLiteral("  ShowMessage('looping');"), QStringLiteral("  while True do"),
                          QStringLiteral("  begin"), QStringLiteral("  end"), QStringLiteral("end;"),
                          QStringLiteral("begin"), QStringLiteral("end.")});
}

void BuildScriptPages(TrpReport& report, DataSets& keep)
{
    BuildList(report, keep);
    dynamic_cast<TrpReportComponent*>(report.FindObject(u"MasterData1"))->OnAfterPrint = QStringLiteral("RowPrinted");
    // After each row, RowPrinted calls Engine.NewPage inside while True, with no exit from the
    // loop. Fixtures gives it rows-1.csv, which holds one row.
    report.SetScriptText({QStringLiteral("procedure RowPrinted(Sender: Variant);"), QStringLiteral("begin"),
                          QStringLiteral("  while True do Engine.NewPage"), QStringLiteral("end;"),
                          QStringLiteral("begin"), QStringLiteral("end.")});
}

void BuildScriptSaveFile(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 40);
    AddMemo(title, QStringLiteral("TitleText"), 0, 0, 400, 40, QStringLiteral("Отчёт"));
    // No handler is attached: the script's main block itself calls Report.SaveToFile with the name
    // script-saved.zi3.
    report.SetScriptText({QStringLiteral("begin"), QStringLiteral("  Report.SaveToFile('script-saved.zi3')"),
                          QStringLiteral("end.")});
}

void BuildScriptFont(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 40);
    // AddMemo's result takes the handler name directly, which ties TitleFont to TitleText.
    AddMemo(title, QStringLiteral("TitleText"), 0, 0, 400, 40, QStringLiteral("Отчёт"))->OnBeforePrint =
        QStringLiteral("TitleFont");
    // TitleFont sets TitleText's font to bold and red, then sets its size to 12 through a with
    // block.
    report.SetScriptText({QStringLiteral("procedure TitleFont(Sender: Variant);"), QStringLiteral("begin"),
                          QStringLiteral("  TitleText.Font.Style := [fsBold];"),
                          QStringLiteral("  TitleText.Font.Color := clRed;"),
                          QStringLiteral("  with TitleText.Font do Size := 12"), QStringLiteral("end;"),
                          QStringLiteral("begin"), QStringLiteral("end.")});
}

void BuildDotMatrix(TrpReport& report, DataSets& keep)
{
    auto rows = CsvData(QStringLiteral("Rows"), RowsCsv(0));
    AddRowsEntry(report, rows.get());
    // DotMatrixReport is set and CheckDataPage is called before the page is made. The page is a
    // TrpDMPPage set up by SetDefaults rather than one from A4Page.
    report.DotMatrixReport = true;
    report.CheckDataPage();
    auto* page = new TrpDMPPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
    // Sizes come in steps. Heights are 17, the title is 34 (2 × 17) and the data band sits at 68
    // (4 × 17). Widths and lefts are multiples of 9.6: 96 = 10 × 9.6, 115.2 = 12 × 9.6, 192 = 20 ×
    // 9.6 and 480 = 50 × 9.6.
    auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 34);
    auto* heading = new TrpDMPMemoView(title);
    heading->SetName(QStringLiteral("TitleText"));
    heading->SetBounds(0, 0, 480, 17);
    heading->SetText(QStringLiteral("Список строк"));
    // Frame types and font styles are bit masks with one bit per ft or fsx constant. Several bits
    // are combined with |, as for RowText's left and right sides.
    heading->Frame().Typ = 1u << ftBottom;
    heading->SetFontStyle(1u << fsxBold);
    auto* master = DataBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 68, 17, rows.get());
    auto* cell = new TrpDMPMemoView(master);
    cell->SetName(QStringLiteral("RowText"));
    cell->SetBounds(0, 0, 96, 17);
    cell->SetText(QStringLiteral("[Rows.\"N\"]"));
    cell->Frame().Typ = (1u << ftLeft) | (1u << ftRight);
    auto* label = new TrpDMPMemoView(master);
    label->SetName(QStringLiteral("RowLabel"));
    label->SetBounds(115.2, 0, 192, 17);
    label->SetText(QStringLiteral("строка [Line]"));
    label->Frame().Typ = 1u << ftRight;
    // A command object at the data band's corner, 9.6 by 17, whose Command text is stored as
    // written.
    auto* command = new TrpDMPCommand(master);
    command->SetName(QStringLiteral("Reset"));
    command->SetBounds(0, 0, 9.6, 17);
    command->Command = QStringLiteral("#27#64");
    keep.push_back(std::move(rows));
}

void BuildVertical(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* header = AddBand<TrpHeader>(page, QStringLiteral("VHeader"), 0, 100);
    // The header and the data band are both vertical. Their SetBounds call resets left and width
    // after AddBand, giving VHeader 0 to 100 and VData 120 to 220, with VData set to a row count
    // of 10.
    header->Vertical = true;
    header->ReprintOnNewPage = true;
    header->SetBounds(0, 0, 100, 100);
    auto* columns = AddBand<TrpMasterData>(page, QStringLiteral("VData"), 0, 100);
    columns->Vertical = true;
    columns->SetBounds(120, 0, 100, 100);
    columns->SetRowCount(10);
    // The horizontal MasterData1 has two rows. Its memos at left 0 and 120, each 100 wide, line up
    // with VHeader and VData.
    auto* rows = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20);
    rows->SetRowCount(2);
    AddMemo(rows, QStringLiteral("RowCaption"), 0, 0, 100, 20, QStringLiteral("Строка"));
    AddMemo(rows, QStringLiteral("Cell"), 120, 0, 100, 20, QStringLiteral("Кол. [Line]"));
}

void BuildVerticalHeaders(TrpReport& report, DataSets& keep)
{
    // Adds to BuildVertical a page header from 0 to 20 and a reprinted header from 30 to 50. It
    // then moves MasterData1 from 0 to 60 so that it starts below both. Page1 and MasterData1 are
    // found by name and used without a check, so BuildVertical must keep those names.
    BuildVertical(report, keep);
    TrpComponent* page = report.FindObject(u"Page1");
    auto* pageHeader = AddBand<TrpPageHeader>(page, QStringLiteral("PageHeader1"), 0, 20);
    AddMemo(pageHeader, QStringLiteral("PageText"), 0, 0, 700, 20, QStringLiteral("Шапка страницы"));
    auto* header = AddBand<TrpHeader>(page, QStringLiteral("Header1"), 30, 20);
    header->ReprintOnNewPage = true;
    AddMemo(header, QStringLiteral("HeaderText"), 0, 0, 700, 20, QStringLiteral("Заголовок строк"));
    report.FindObject(u"MasterData1")->SetTop(60);
}

TrpMasterData* AddSubreportOfRows(TrpReport& report, TrpBand* band, const QString& name, double left, double width,
                                  bool onParent, const QString& pageName, const QString& bandName, int rows,
                                  const QString& memoName, const QString& text)
{
    // Places a subreport width by 20 at left, top 0, on band, with PrintOnParent as given. It gets
    // a new page named pageName holding one data band of rows rows and one memo 150 wide. The band
    // is returned so that a caller can set it up further or hang more subreports on it. Each call
    // below gives a distinct page name.
    auto* subreport = new TrpSubreport(band);
    subreport->SetName(name);
    subreport->SetBounds(left, 0, width, 20);
    subreport->PrintOnParent = onParent;
    TrpReportPage* page = A4Page(report, pageName);
    subreport->SetPage(page);
    auto* master = AddBand<TrpMasterData>(page, bandName, 0, 20);
    master->SetRowCount(rows);
    AddMemo(master, memoName, 0, 0, 150, 20, text);
    return master;
}

void BuildParentSubreportNested(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20);
    master->SetRowCount(2);
    master->Stretched = true;
    AddMemo(master, QStringLiteral("Record"), 0, 0, 200, 20, QStringLiteral("Запись [Line]"));
    // Two levels deep. Subreport1 at 220, printed on its parent, shows Page2, whose MasterData2
    // has 2 rows and is stretched like MasterData1.
    TrpMasterData* rows = AddSubreportOfRows(report, master, QStringLiteral("Subreport1"), 220, 500, true,
                                             QStringLiteral("Page2"), QStringLiteral("MasterData2"), 2,
                                             QStringLiteral("Nested"), QStringLiteral("Вложенная [Line]"));
    rows->Stretched = true;
    // On the collected page: a subreport printed on its band, and one printed in place.
    AddSubreportOfRows(report, rows, QStringLiteral("Subreport2"), 160, 150, true, QStringLiteral("Page3"),
                       QStringLiteral("MasterData3"), 2, QStringLiteral("Inner"), QStringLiteral("Внутренняя [Line]"));
    // Subreport3 differs from Subreport2 only in PrintOnParent being false. Its left of 320 is
    // Subreport2's 160 plus its width of 150 plus 10, and the Nested memo's width of 150 ends
    // before 160.
    AddSubreportOfRows(report, rows, QStringLiteral("Subreport3"), 320, 150, false, QStringLiteral("Page4"),
                       QStringLiteral("MasterData4"), 1, QStringLiteral("InPlace"), QStringLiteral("На месте [Line]"));
    auto* after = AddBand<TrpMasterData>(page, QStringLiteral("MasterData5"), 60, 20);
    after->SetRowCount(1);
    AddMemo(after, QStringLiteral("After"), 0, 0, 200, 20, QStringLiteral("После"));
}

void BuildParentSubreport(TrpReport& report, DataSets&)
{
    // One level of the same layout: two records, each with a subreport at 300 printed on its
    // parent that shows Page2's three rows. MasterData3 at 60 follows.
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20);
    master->SetRowCount(2);
    master->Stretched = true;
    AddMemo(master, QStringLiteral("Record"), 0, 0, 200, 20, QStringLiteral("Запись [Line]"));
    auto* subreport = new TrpSubreport(master);
    subreport->SetName(QStringLiteral("Subreport1"));
    subreport->SetBounds(300, 0, 300, 20);
    subreport->PrintOnParent = true;
    TrpReportPage* inner = A4Page(report, QStringLiteral("Page2"));
    subreport->SetPage(inner);
    auto* rows = AddBand<TrpMasterData>(inner, QStringLiteral("MasterData2"), 0, 20);
    rows->SetRowCount(3);
    AddMemo(rows, QStringLiteral("Nested"), 0, 0, 200, 20, QStringLiteral("Вложенная [Line]"));
    auto* after = AddBand<TrpMasterData>(page, QStringLiteral("MasterData3"), 60, 20);
    after->SetRowCount(1);
    AddMemo(after, QStringLiteral("After"), 0, 0, 200, 20, QStringLiteral("После"));
}

QByteArray SavedReport(const std::function<void(TrpReport&, DataSets&)>& build)
{
    // Fixed dates, so that the same generator writes the same bytes.
    const reporttest::FixedReportClock clock;
    // The report and the data sets kept for it are made fresh on each call, and the builder
    // receives both. The clock object stays alive until the return, through SaveToStream.
    TrpReport report;
    DataSets keep;
    build(report, keep);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The report is written to an in-memory buffer opened for writing only, and the buffer's bytes
    // are the saved report.
    report.SaveToStream(buffer);
    return buffer.data();
}

const std::vector<RtlFallbackMemo>& RtlFallbackMemos()
{
    // Built once on first call and returned by reference. Each row gives a memo name, font, style
    // bits, right-to-left flag, text and one more string; BuildRtlFallback reads only the first
    // five. ArabicArial and ArabicArialLtr have the same text and differ only in the flag.
    static const std::vector<RtlFallbackMemo> memos = {
        {"ArabicArial", "Arial", 0, true, "السلام عليكم",
         "\uFEE2\uFEDC\uFEF4\uFEE0\uFECB \u0645\uFEFC\uFEB4\uFEDF\u0627"},
        {"ArabicArialLtr", "Arial", 0, false, "السلام عليكم",
         "\uFEE2\uFEDC\uFEF4\uFEE0\uFECB \u0645\uFEFC\uFEB4\uFEDF\u0627"},
        {"ArabicTimes", "Times New Roman", 0, true, "مرحبا بالعالم",
         "\uFEE2\uFEDF\uFE8E\uFECC\uFEDF\uFE8E\uFE91 \uFE8E\uFE92\uFEA3\uFEAE\uFEE3"},
        {"ArabicBoldDigits", "Arial", kFontStyleBold, true, "العدد 42", "42 \u062F\uFEAA\uFECC\uFEDF\u0627"},
        {"Tanween", "Arial", 0, true, "25 \u0631\u062C\u0644\u0627\u064B", "\uFEFC\u064B\uFE9F\u0631 25"},
        {"Year", "Times New Roman", 0, true, "عام 2024", "2024 \u0645\uFE8E\uFECB"},
        {"ArabicItalic", "Arial", kFontStyleItalic, true, "كتاب جديد",
         "\uFEAA\uFEF3\uFEAA\uFE9F \u0628\uFE8E\uFE98\uFEDB"},
        {"ArabicInLatin", "Arial", 0, false, "Total: 15 دينار", "Total: 15 \u0631\uFE8E\uFEE8\uFEF3\u062F"},
        {"HebrewInLatin", "Arial", 0, false, "abc שלום def", "abc \u05DD\u05D5\u05DC\u05E9 def"},
        {"HebrewPoints", "Times New Roman", 0, true, "\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD \u05E2\u05D5\u05B9\u05DC\u05B8\u05DD",
         "\u05DD\u05DC\u05B8\uFB4B\u05E2 \u05DD\uFB4B\u05DC\uFB2A\u05B8"},
        {"HebrewMixed", "Times New Roman", 0, true, "שלום abc 123 עולם",
         "\u05DD\u05DC\u05D5\u05E2 abc 123 \u05DD\u05D5\u05DC\u05E9"},
    };
    return memos;
}

const std::vector<RtlWrapMemo>& RtlWrapMemos()
{
    // Built once and returned by reference. Each row gives a name, the right-to-left flag, the
    // text, the memo width and two lines; BuildRtlWrap uses all but the lines. NumbersLtr and
    // NumbersRtl, and LatinEndRtl and LatinEndLtr, share text, width and lines and differ only in
    // the flag.
    static const std::vector<RtlWrapMemo> memos = {
        {"CommaLtr", false, "Text الله، في البيت", 81, {"Text الله،", "في البيت"}},
        {"NumberLtr", false, "Weight کتاب 42 کلو", 109, {"Weight کتاب", "42 کلو"}},
        {"HebrewLtr", false, "Name שלום, עולם", 115, {"Name שלום,", "עולם"}},
        {"ArabicRtl", true, "مرحبا abc, def بالعالم", 94, {"مرحبا abc,", "def بالعالم"}},
        {"HebrewRtl", true, "שלום abc, def עולם", 93, {"שלום abc,", "def עולם"}},
        {"NumbersLtr", false, "المبالغ 100 200 300 400.", 119, {"المبالغ 100 200", "300 400."}},
        {"NumbersRtl", true, "المبالغ 100 200 300 400.", 119, {"المبالغ 100 200", "300 400."}},
        {"LatinEndRtl", true, "مرحبا بالعالم 2024 end.", 98, {"مرحبا بالعالم", "2024 end."}},
        {"LatinEndLtr", false, "مرحبا بالعالم 2024 end.", 98, {"مرحبا بالعالم", "2024 end."}},
        {"LatinOnlyRtl", true, "Read as RTL.", 73, {"Read as", "RTL."}},
    };
    return memos;
}

void BuildRtlWrap(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    const std::vector<RtlWrapMemo>& memos = RtlWrapMemos();
    // Each memo takes 70, so the ten rows make a title 700 high, with memos 50 high at tops 0, 70
    // and so on up to 630.
    auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 70.0 * static_cast<double>(memos.size()));
    double top = 0;
    for (const RtlWrapMemo& m : memos) {
        TrpMemoView* memo = AddMemo(title, QString::fromLatin1(m.Name), 0, top, m.Width, 50, QString::fromUtf8(m.Text));
        TrpFont font;
        font.SetName(QStringLiteral("DejaVu Sans"));
        font.SetHeight(-16);
        memo->SetFont(font);
        // Right-to-left memos are also right-aligned and the others left-aligned. Each uses DejaVu
        // Sans at 16 pixels, given as -16.
        memo->RTLReading = m.RightToLeft;
        memo->HAlign = m.RightToLeft ? haRight : haLeft;
        top += 70;
    }
}

void BuildSyntheticStyles(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 300);
    const char* const names[] = {"Regular", "Bold", "Italic", "BoldItalic", "Installed"};
    // The loop index is both the position in names and, for the first four memos, the style
    // passed, 0 to 3. The fifth, Installed, uses DejaVu Sans with style 0. Tops run 0, 60 and so
    // on up to 240, inside a 300-high band.
    for (uint32_t style = 0; style < 5; ++style)
        AddMemoInFont(title, names[style], 60.0 * style, 700, 40, QString::fromUtf8(kSyntheticStylesText),
                      style < 4 ? QString::fromLatin1(kSyntheticStylesFamily) : QStringLiteral("DejaVu Sans"), 32,
                      style < 4 ? style : 0);
}

namespace {

// A memo of letters: its name, font, style and text.
struct LettersMemo {
    const char* Name;
    const char* Font;
    // Style bits, combined with | as in the tables below.
    uint32_t Style;
    const char* Text;
};

// The memos in the title band, 700 x 40 pixels each, 60 pixels apart, 32 pixels high.
void AddLettersMemos(TrpComponent* title, std::span<const LettersMemo> memos)
{
    // Each memo goes 60 below the last, so n memos need a band of 60 × n, and the builders size
    // their title bands to match.
    double top = 0;
    for (const LettersMemo& m : memos) {
        AddMemoInFont(title, m.Name, top, 700, 40, QString::fromUtf8(m.Text), QString::fromLatin1(m.Font), 32, m.Style);
        top += 60;
    }
}

} // namespace

void BuildFallbackLetters(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    // Six memos, so the band is 360 = 6 × 60.
    auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 360);
    const LettersMemo memos[] = {
        {"Han", "DejaVu Sans", 0, kFallbackLettersHan},
        {"HanTwin", "DejaVu Sans", 0, kFallbackLettersHanTwin},
        {"Arabic", "Arial", 0, kFallbackLettersArabic},
        {"ArabicItalic", "Arial", kFontStyleItalic, kFallbackLettersArabic},
        {"ArabicBold", "Arial", kFontStyleBold, kFallbackLettersArabic},
        {"ArabicBoldItalic", "Arial", kFontStyleBold | kFontStyleItalic, kFallbackLettersArabic},
    };
    AddLettersMemos(title, memos);
}

void BuildMissingLetters(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 60.0 * kMissingLettersMemos);
    const LettersMemo memos[] = {
        {"Regular", "Arial", 0, kMissingLettersHan},
        {"Bold", "Arial", kFontStyleBold, kMissingLettersHan},
        {"Italic", "Arial", kFontStyleItalic, kMissingLettersHan},
        {"BoldItalic", "Arial", kFontStyleBold | kFontStyleItalic, kMissingLettersHan},
        {"Serif", "Times New Roman", 0, kMissingLettersHan},
        {"Kana", "DejaVu Sans", 0, kMissingLettersKana},
        {"Thai", "DejaVu Sans", 0, kMissingLettersThai},
        {"Devanagari", "DejaVu Sans", 0, kMissingLettersDevanagari},
        {"Colour", "DejaVu Sans", 0, kMissingLettersColour},
    };
    // Keeps the array length equal to kMissingLettersMemos, which also sizes the band above.
    // Adding a row without raising the constant stops the build.
    static_assert(std::size(memos) == kMissingLettersMemos);
    AddLettersMemos(title, memos);
}

void BuildFontKinds(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 240);
    const char* const fonts[] = {"Courier New Cyr", kFontKindsMonoFamily, "Times New Roman Cyr"};
    const char* const names[] = {"Memo1", "Memo2", "Memo3", "Memo4", "Memo5", "Memo6"};
    // Three fonts times two texts give six memos, named by n in font order. Memo1 and Memo2 are in
    // Courier New Cyr, Memo3 and Memo4 in kFontKindsMonoFamily, and Memo5 and Memo6 in Times New
    // Roman Cyr; each pair is narrow text, then wide. Tops are 40 × n, the last at 200 in a
    // 240-high band.
    int n = 0;
    for (const char* fontName : fonts)
        for (const char* text : {kFontKindsNarrow, kFontKindsWide}) {
            // The text and font name are read as Latin-1, and the font is 20 pixels.
            AddMemoInFont(title, names[n], 40.0 * n, 400, 30, QString::fromLatin1(text), QString::fromLatin1(fontName), 20);
            ++n;
        }
}

void BuildBoldList(TrpReport& report, const QString& family, int rows, uint32_t style)
{
    // Fixtures passes only the family, so rows and style take the defaults declared with the
    // function.
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    auto* band = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20);
    band->SetRowCount(rows);
    const struct {
        const char* Name;
        double Left;
        double Width;
        const char* Text;
    } memos[] = {{"Number", 0, 60, "[Line#]"},
                 {"Line", 70, 400, "Счётчик тепла Hamburgefonstiv, канал [Line#]"},
                 {"Total", 480, 230, "Total (net) 381,25 Гкал"}};
    // Three memos share one row: Number from 0 to 60, Line from 70 to 470 and Total from 480 to
    // 710, all 20 high. Each gets the family at 13 pixels, given as -13, with style applied.
    for (const auto& m : memos) {
        TrpMemoView* memo = AddMemo(band, QString::fromLatin1(m.Name), m.Left, 0, m.Width, 20, QString::fromUtf8(m.Text));
        TrpFont font;
        font.SetName(family);
        font.SetHeight(-13);
        font.SetStyle(style);
        memo->SetFont(font);
    }
}

void BuildRtlFallback(TrpReport& report, DataSets&)
{
    TrpReportPage* page = A4Page(report, QStringLiteral("Page1"));
    const std::vector<RtlFallbackMemo>& memos = RtlFallbackMemos();
    // Each memo takes 30, so the title is 30 times the table's size. Memos are 600 by 24 at tops
    // 0, 30 and so on, each in its row's font at 16 pixels.
    auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 30.0 * static_cast<double>(memos.size()));
    double top = 0;
    for (const RtlFallbackMemo& m : memos) {
        TrpMemoView* memo = AddMemoInFont(title, m.Name, top, 600, 24, QString::fromUtf8(m.Text),
                                          QString::fromLatin1(m.Font), 16, m.Style);
        // Right-to-left memos are right-aligned and the rest left-aligned, as in BuildRtlWrap.
        memo->RTLReading = m.RightToLeft;
        memo->HAlign = m.RightToLeft ? haRight : haLeft;
        top += 30;
    }
}

const std::vector<Fixture>& Fixtures()
{
    // Built once. Each entry names a fixture, gives its builder, lists bindings of the form
    // Name=file where the file is one that CsvFiles makes, and gives a second name that is empty
    // for many entries. The two bold-list entries wrap BuildBoldList in lambdas to fit the
    // builder's two-argument form.
    static const std::vector<Fixture> fixtures = {
        {QStringLiteral("list"), BuildList, {QStringLiteral("Rows=rows-99.csv")}, QStringLiteral("list-99")},
        {QStringLiteral("groups"), BuildGroups, {QStringLiteral("Rows=groups.csv")}, QStringLiteral("groups")},
        {QStringLiteral("giant-line"), BuildGiantLine, {QStringLiteral("Rows=rows-98.csv")}, QString()},
        {QStringLiteral("subreport-cycle"), BuildSubreportCycle, {}, QString()},
        {QStringLiteral("subreport-self"), BuildSubreportSelf, {}, QString()},
        {QStringLiteral("subreport-ring"), BuildSubreportRing, {}, QString()},
        {QStringLiteral("columns"), BuildColumns, {}, QStringLiteral("columns")},
        {QStringLiteral("subreports"), BuildSubreports, {}, QStringLiteral("subreports")},
        {QStringLiteral("keep"), BuildKeep, {}, QStringLiteral("keep")},
        {QStringLiteral("script-newpage"), BuildScriptNewPage, {QStringLiteral("Rows=rows-98.csv")}, QString()},
        {QStringLiteral("script-savefile"), BuildScriptSaveFile, {}, QString()},
        {QStringLiteral("script-font"), BuildScriptFont, {}, QString()},
        {QStringLiteral("script-loop"), BuildScriptLoop, {QStringLiteral("Rows=rows-1.csv")}, QString()},
        {QStringLiteral("script-pages"), BuildScriptPages, {QStringLiteral("Rows=rows-1.csv")}, QString()},
        {QStringLiteral("dmp"), BuildDotMatrix, {QStringLiteral("Rows=rows-98.csv")}, QString()},
        {QStringLiteral("vertical"), BuildVertical, {}, QStringLiteral("vertical")},
        {QStringLiteral("parent-subreport"), BuildParentSubreport, {}, QStringLiteral("parent-subreport")},
        {QStringLiteral("vertical-headers"), BuildVerticalHeaders, {}, QStringLiteral("vertical-headers")},
        {QStringLiteral("parent-subreport-nested"), BuildParentSubreportNested, {},
         QStringLiteral("parent-subreport-nested")},
        {QStringLiteral("rtl-fallback"), BuildRtlFallback, {}, QString()},
        {QStringLiteral("rtl-wrap"), BuildRtlWrap, {}, QString()},
        {QStringLiteral("synthetic-styles"), BuildSyntheticStyles, {}, QString()},
        {QStringLiteral("fallback-letters"), BuildFallbackLetters, {}, QString()},
        {QStringLiteral("missing-letters"), BuildMissingLetters, {}, QString()},
        {QStringLiteral("font-kinds"), BuildFontKinds, {}, QString()},
        {QStringLiteral("synthetic-bold-list"),
         [](TrpReport& report, DataSets&) { BuildBoldList(report, QString::fromLatin1(kSyntheticStylesFamily)); }, {},
         QString()},
        {QStringLiteral("bold-list"), [](TrpReport& report, DataSets&) { BuildBoldList(report, QStringLiteral("DejaVu Sans")); },
         {}, QString()},
    };
    return fixtures;
}

std::vector<std::pair<QString, QByteArray>> CsvFiles()
{
    std::vector<std::pair<QString, QByteArray>> files;
    // One rows-N.csv for each count in the list, for example rows-1.csv is "N\r\n1\r\n", plus
    // groups.csv. Every file named in Fixtures' bindings (rows-1, rows-98, rows-99 and groups) is
    // among them.
    for (const int count : {0, 1, 48, 49, 98, 99, 1000})
        files.emplace_back(QStringLiteral("rows-%1.csv").arg(count), RowsCsv(count));
    files.emplace_back(QStringLiteral("groups.csv"), GroupsCsv());
    return files;
}

} // namespace enginefixtures
