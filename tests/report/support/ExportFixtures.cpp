/*
 * Builds the export tests' fixture reports in code: an hourly table grouped by day, a sheet of
 * lines, shapes, check boxes, pictures and links, and a page of export options (a background
 * picture, an unprintable memo, HTML tags, right-to-left text, number formats). Each Build
 * function creates its CSV data set and adds it to the report. It lays the bands out with NewBand
 * and the memos with Cell, and hands the data set to `keep` last so it outlives the report's raw
 * pointer to it. BuildArchive and BuildOptions bind to zero-row sets with the same columns as
 * HoursCsv and OptionsCsv, while BuildGraphics binds the full groups data. OneBandPages skips the
 * engine run and fills a prepared-pages store directly.
 */
#include "ExportFixtures.h"

#include "PreparedPagesBuilder.h"

#include "report/export/ExportRuntime.h"
#include "report/model/rpChBox.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"

#include <QBuffer>
#include <QImage>

#include <cmath>

namespace exportfixtures {

namespace {

// The count of value columns P1..P24 in the hours data, and of the header and data cells that
// match them.
constexpr int kColumns = 24;
// One hour as a fraction of a day. Row i's Time is kFirstDay + i/24, so row 25 falls on the next
// day at 01:00.
constexpr double kHour = 1.0 / 24;
constexpr double kFirstDay = 46023; // 1 January 2026

// Makes a framed 7-point Arial memo from the band's top, as tall as the band. Callers that want
// another height, frame or size change it afterwards, as the captions and links do.
TrpMemoView* Cell(TrpBand* band, const QString& name, double left, double width, const QString& text)
{
    auto* memo = new TrpMemoView(band);
    memo->SetName(name);
    memo->SetBounds(left, 0, width, band->Height());
    memo->SetText(text);
    memo->Frame().Typ = kAllFrameSides;
    memo->Font().SetName(QStringLiteral("Arial"));
    memo->Font().SetSize(7);
    return memo;
}

// Creates a band with the page as its parent, spanning the page's printable width at `top`.
template <class Band>
Band* NewBand(TrpReportPage* page, const QString& name, double top, double height)
{
    auto* band = new Band(page);
    band->SetName(name);
    band->SetBounds(0, top, page->PrintableWidth(), height);
    return band;
}

// The page footer "Страница [Page#] из [TotalPages#]" across the page, without a frame.
TrpMemoView* PageFooterText(TrpReportPage* page, double top, double height)
{
    auto* footer = NewBand<TrpPageFooter>(page, QStringLiteral("PageFooter1"), top, height);
    TrpMemoView* text = Cell(footer, QStringLiteral("PageText"), 0, page->PrintableWidth(),
                             QStringLiteral("Страница [Page#] из [TotalPages#]"));
    // Cell frames every side, so the footer clears the frame. The memo is returned so callers can
    // change its font or link.
    text->Frame().Typ = 0;
    return text;
}

} // namespace

// Writes the table through TrpCsvDataSet, so the bytes are in that class's own CSV form. With
// count 0 only the field names remain and there are no rows.
QByteArray HoursCsv(int count)
{
    TrpCsvDataSet rows;
    QStringList fields{QStringLiteral("Time"), QStringLiteral("Day")};
    for (int c = 0; c < kColumns; ++c)
        fields << QStringLiteral("P%1").arg(c + 1);
    std::vector<std::vector<Variant>> table;
    for (int i = 0; i < count; ++i) {
        std::vector<Variant> row;
        row.push_back(Variant(kFirstDay + i * kHour));
        // Integer division makes Day count from 1 and advance every 24 rows: rows 0..23 are day 1
        // and row 24 starts day 2.
        row.push_back(Variant(static_cast<int32_t>(i / 24 + 1)));
        for (int c = 0; c < kColumns; ++c)
            row.push_back(Variant(std::round((std::sin(i * 0.01 + c) * 100 + c * 10) * 1000) / 1000));
        table.push_back(std::move(row));
    }
    rows.SetTable(fields, std::move(table));
    return rows.ToCsv();
}

// A landscape page holding a title, a header naming the columns, a group header per day, one data
// row per hour and a page footer.
void BuildArchive(TrpReport& report, enginefixtures::DataSets& keep)
{
    auto hours = enginefixtures::CsvData(QStringLiteral("Hours"), HoursCsv(0));
    report.DataSets().Add(hours.get());
    // DoublePass goes with the footer's [TotalPages#].
    report.EngineOptions().DoublePass = true;
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetOrientation(poLandscape);
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    const double width = page->PrintableWidth();
    const double first = 90;
    // The width left after the 90-wide time column is split evenly among the 24 columns. A
    // printable width of 1050, for example, gives (1050 − 90) / 24 = 40.
    const double cell = (width - first) / kColumns;

    auto* title = NewBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 30);
    TrpMemoView* caption = Cell(title, QStringLiteral("Title"), 0, width, QStringLiteral("Часовые данные"));
    caption->Frame().Typ = 0;
    caption->Font().SetSize(14);
    caption->Font().SetStyle(kTextStyleBold);
    caption->HAlign = haCenter;
    auto* header = NewBand<TrpPageHeader>(page, QStringLiteral("PageHeader1"), 40, 17);
    Cell(header, QStringLiteral("HTime"), 0, first, QStringLiteral("Время"));
    for (int c = 0; c < kColumns; ++c)
        Cell(header, QStringLiteral("H%1").arg(c + 1), first + c * cell, cell, QStringLiteral("P%1").arg(c + 1));
    auto* group = NewBand<TrpGroupHeader>(page, QStringLiteral("GroupHeader1"), 70, 17);
    // The group header prints again whenever Day changes, which is every 24 rows of HoursCsv.
    group->Condition = QStringLiteral("Hours.\"Day\"");
    Cell(group, QStringLiteral("Day"), 0, width, QStringLiteral("Сутки [Hours.\"Day\"]"));
    auto* data = NewBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 100, 17);
    data->SetDataSet(hours.get());
    TrpMemoView* time = Cell(data, QStringLiteral("Time"), 0, first, QStringLiteral("[Hours.\"Time\"]"));
    time->DisplayFormat().Kind = fkDateTime;
    time->DisplayFormat().FormatStr = QStringLiteral("dd.mm.yyyy hh:nn");
    for (int c = 0; c < kColumns; ++c) {
        TrpMemoView* value = Cell(data, QStringLiteral("V%1").arg(c + 1), first + c * cell, cell,
                                  QStringLiteral("[Hours.\"P%1\"]").arg(c + 1));
        value->HAlign = haRight;
        value->DisplayFormat().Kind = fkNumeric;
        // Three decimals, matching the rounding in HoursCsv.
        value->DisplayFormat().FormatStr = QStringLiteral("%2.3f");
    }
    PageFooterText(page, 140, 17);
    // Moved into `keep` last; the report holds only the raw pointer added above.
    keep.push_back(std::move(hours));
}

QByteArray GraphicsCsv()
{
    return enginefixtures::GroupsCsv();
}

// One tall title band holds every graphic kind. Below it come a group header that starts a new
// page per key, the rows, and a summary whose script adds the anchor that the second link points
// to.
void BuildGraphics(TrpReport& report, enginefixtures::DataSets& keep)
{
    auto rows = enginefixtures::CsvData(QStringLiteral("Rows"), GraphicsCsv());
    report.DataSets().Add(rows.get());
    report.EngineOptions().DoublePass = true;
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    // The page's outline text is a quoted literal, while the bands below use field expressions.
    page->OutlineText = QStringLiteral("'Лист'");
    const double width = page->PrintableWidth();

    auto* title = NewBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 330);
    TrpMemoView* caption = Cell(title, QStringLiteral("Title"), 0, width, QStringLiteral("Графика"));
    // Cell made the caption as tall as the 330-high title band, so it is cut back to 30.
    caption->SetBounds(0, 0, width, 30);
    caption->Frame().Typ = 0;
    caption->Font().SetSize(14);
    caption->Font().SetStyle(kTextStyleBold);
    caption->HAlign = haCenter;

    int count = 0;
    // Names the views G1, G2, … in creation order: lines, then shapes, check boxes and pictures.
    const auto place = [&](TrpView* view, double left, double top, double w, double h) {
        view->SetName(QStringLiteral("G%1").arg(++count));
        view->SetBounds(left, top, w, h);
    };
    auto* plain = new TrpLineView(title);
    // A height of 0 makes a horizontal line; the vertical one below has a width of 0 instead.
    place(plain, 0, 50, 150, 0);
    plain->ArrowEnd = true;
    auto* dashed = new TrpLineView(title);
    place(dashed, 0, 90, 150, 0);
    dashed->Frame().SetStyle(fsDash);
    dashed->Frame().SetWidth(2);
    dashed->ArrowStart = dashed->ArrowEnd = true;
    auto* vertical = new TrpLineView(title);
    place(vertical, 190, 40, 0, 80);
    vertical->ArrowStart = true;
    auto* diagonal = new TrpLineView(title);
    place(diagonal, 230, 40, 120, 80);
    diagonal->Diagonal = true;
    diagonal->ArrowEnd = diagonal->ArrowSolid = true;
    diagonal->Frame().SetColor(0x0000C0); // dark red

    // Indexed by the shape kind's own value, so there is an entry for every kind from skRectangle
    // to skDiagonal2. Each shape sits at kind × 100, 90 wide.
    const int32_t fills[] = {0x80FFFF, 0xFFE0C0, 0xC0FFC0, clNone, 0xC0C0FF, clNone, clNone};
    for (int kind = skRectangle; kind <= skDiagonal2; ++kind) {
        auto* shape = new TrpShapeView(title);
        place(shape, kind * 100, 140, 90, 60);
        shape->Shape = static_cast<TrpShapeKind>(kind);
        shape->Color = fills[kind];
    }

    const TrpCheckStyle marks[] = {csCross, csCheck, csCross};
    for (int i = 0; i < 3; ++i) {
        auto* box = new TrpCheckBoxView(title);
        place(box, i * 40, 220, 30, 30);
        box->CheckStyle = marks[i];
        // The first two boxes, a cross and a check, are checked; the last cross is not.
        box->Checked = i < 2;
        box->Frame().Typ = kAllFrameSides;
    }
    TrpPicture picture;
    // One picture is set on three views placed 60 apart.
    picture.SetData(QStringLiteral("BMP"), enginetest::BmpBytes());
    for (int i = 0; i < 3; ++i) {
        auto* view = new TrpPictureView(title);
        place(view, 200 + i * 60, 220, 40, 30);
        view->SetPicture(picture);
    }

    // The targets are a page number ("@3"), the anchor "total" that the summary's script adds, and
    // a web address that is also the link's text.
    const QString links[][2] = {{QStringLiteral("На страницу 3"), QStringLiteral("@3")},
                                {QStringLiteral("К итогу"), QStringLiteral("#total")},
                                {QStringLiteral("http://example.org/dax"), QStringLiteral("http://example.org/dax")}};
    for (int i = 0; i < 3; ++i) {
        TrpMemoView* link = Cell(title, QStringLiteral("Link%1").arg(i + 1), i * 200, 180, links[i][0]);
        link->SetBounds(i * 200, 280, 180, 20);
        link->Font().SetSize(10);
        link->Font().SetColor(0xFF0000); // blue
        link->URL = links[i][1];
    }

    auto* group = NewBand<TrpGroupHeader>(page, QStringLiteral("GroupHeader1"), 360, 20);
    group->Condition = QStringLiteral("Rows.\"Key\"");
    // Each key's group starts on a new page.
    group->StartNewPage = true;
    group->OutlineText = QStringLiteral("Rows.\"Key\"");
    Cell(group, QStringLiteral("Group"), 0, width, QStringLiteral("Группа [Rows.\"Key\"]"));
    auto* data = NewBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 400, 20);
    data->SetDataSet(rows.get());
    data->OutlineText = QStringLiteral("Rows.\"N\"");
    Cell(data, QStringLiteral("Row"), 0, width, QStringLiteral("Строка [Rows.\"N\"]"));
    auto* summary = NewBand<TrpReportSummary>(page, QStringLiteral("ReportSummary1"), 440, 20);
    // Names the script procedure below. The script's closing begin … end. is an empty main block.
    summary->OnBeforePrint = QStringLiteral("SummaryPrinting");
    Cell(summary, QStringLiteral("Total"), 0, width, QStringLiteral("Итого"));
    report.SetScriptText({QStringLiteral("procedure SummaryPrinting(Sender: Variant);"), QStringLiteral("begin"),
                          QStringLiteral("  Engine.AddAnchor('total')"), QStringLiteral("end;"),
                          QStringLiteral("begin"), QStringLiteral("end.")});
    keep.push_back(std::move(rows));
}

// Written by hand with CRLF line ends: N runs 1..count and Value is N × 1.25 to two decimals, so
// row 3 is "3,3.75". A count of 0 leaves only the header line.
QByteArray OptionsCsv(int count)
{
    QByteArray csv = "N,Value\r\n";
    for (int i = 1; i <= count; ++i)
        csv += QByteArray::number(i) + ',' + QByteArray::number(i * 1.25, 'f', 2) + "\r\n";
    return csv;
}

QByteArray OptionsPictureBmp(int which)
{
    // Two pictures of two colours each, told apart by their colours, and the background's
    // light checks: small, so that a reader that tiles the background instead of stretching it
    // shows many checks.
    QImage image(which == 2 ? 16 : 24, 16, QImage::Format_RGB32);
    // Picture 0 is 24×16, split into left and right halves at x = 12. Picture 1 is 24×16, split
    // into top and bottom at y = 8. Picture 2 is 16×16, a checkerboard of 8-pixel squares whose
    // colour is picked by the parity of x/8 + y/8.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb rgb = 0;
            if (which == 0)
                rgb = x < 12 ? qRgb(0x20, 0x60, 0xC0) : qRgb(0xF0, 0xC0, 0x20);
            else if (which == 1)
                rgb = y < 8 ? qRgb(0x20, 0xA0, 0x40) : qRgb(0xC0, 0x30, 0x30);
            else
                rgb = ((x / 8 + y / 8) % 2 == 0) ? qRgb(0xE8, 0xF0, 0xFF) : qRgb(0xFF, 0xF4, 0xE0);
            image.setPixel(x, y, rgb);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory through QBuffer, in the BMP form that TrpPicture::SetData is given with
    // the "BMP" kind.
    image.save(&buffer, "BMP");
    return bytes;
}

void BuildOptions(TrpReport& report, enginefixtures::DataSets& keep)
{
    auto rows = enginefixtures::CsvData(QStringLiteral("Opts"), OptionsCsv(0));
    report.DataSets().Add(rows.get());
    report.EngineOptions().DoublePass = true;
    // The report's name is the same text as the page title.
    report.ReportOptions().Name = QStringLiteral("Параметры экспорта");
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    TrpPicture background;
    background.SetData(QStringLiteral("BMP"), OptionsPictureBmp(2));
    // The 16×16 checkerboard becomes the page background.
    page->SetBackPicture(background);
    const double width = page->PrintableWidth();

    auto* header = NewBand<TrpPageHeader>(page, QStringLiteral("PageHeader1"), 0, 40);
    TrpMemoView* title = Cell(header, QStringLiteral("Title"), 0, 500, QStringLiteral("Параметры экспорта"));
    title->Frame().Typ = 0;
    title->Font().SetSize(14);
    title->Font().SetStyle(kTextStyleBold);
    // Placed right of the 500-wide title, from 520 to the printable edge.
    TrpMemoView* hidden = Cell(header, QStringLiteral("Hidden"), 520, width - 520, QStringLiteral("Непечатаемый"));
    hidden->Frame().Typ = 0;
    hidden->Font().SetSize(10);
    hidden->Printable = false;

    // Cell makes every memo on this band 120 high. The pictures are only 32 high, from 4 down.
    auto* data = NewBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 60, 120);
    data->SetDataSet(rows.get());
    data->OutlineText = QStringLiteral("Opts.\"N\"");
    TrpMemoView* number = Cell(data, QStringLiteral("Number"), 0, 60, QStringLiteral("№ [Opts.\"N\"]"));
    number->Font().SetSize(10);
    for (int i = 0; i < 2; ++i) {
        TrpPicture picture;
        picture.SetData(QStringLiteral("BMP"), OptionsPictureBmp(i));
        auto* view = new TrpPictureView(data);
        view->SetName(QStringLiteral("Picture%1").arg(i + 1));
        // The pictures sit at 70 and 140, each 60 wide, so they end at 200, before the tags memo
        // at 220.
        view->SetBounds(70 + i * 70, 4, 60, 32);
        view->SetPicture(picture);
    }
    TrpMemoView* tags = Cell(data, QStringLiteral("Tags"), 220, 280,
                             QStringLiteral("x<sup>2</sup> H<sub>2</sub>O <b>жирный</b> <i>курсив</i> "
                                            "<font color=\"#FF0000\">красный</font>"));
    tags->Font().SetSize(10);
    // Makes the memo read the sup, sub, b, i and font tags as markup instead of printing them.
    tags->AllowHTMLTags = true;
    TrpMemoView* hebrew = Cell(data, QStringLiteral("Hebrew"), 510, 110, QStringLiteral("שלום [Opts.\"N\"]"));
    hebrew->Font().SetSize(10);
    // Right-to-left reading, right-aligned, on a line that mixes Hebrew with the row number.
    hebrew->RTLReading = true;
    hebrew->HAlign = haRight;
    TrpMemoView* value = Cell(data, QStringLiteral("Value"), 630, width - 630, QStringLiteral("[Opts.\"Value\"]"));
    value->Font().SetSize(10);
    value->HAlign = haRight;
    value->DisplayFormat().Kind = fkNumeric;
    // Two decimals, matching OptionsCsv.
    value->DisplayFormat().FormatStr = QStringLiteral("%2.2f");

    TrpMemoView* pageText = PageFooterText(page, 200, 20);
    pageText->Font().SetSize(10);
    pageText->URL = QStringLiteral("http://example.org/dax");
    keep.push_back(std::move(rows));
}

// Builds prepared pages without running a report. It makes one page with 10 margins, lets
// `setPage` change it, then adds a single 200-high master data band that `build` sets up once. It
// then prints that band at the top of each of `count` added pages. `build` is always called, while
// `setPage` and `fill` may be empty.
enginetest::PreparedReport OneBandPages(int count, const std::function<void(TrpBand&)>& build,
                                        const std::function<void(int, TrpBand&)>& fill,
                                        const std::function<void(TrpReportPage&)>& setPage)
{
    enginetest::PreparedReport prepared;
    // The export runtime is initialised before the page and its views are created.
    ExportRuntime::init();
    auto* page = new TrpReportPage(&prepared.Report());
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    if (setPage)
        setPage(*page);
    auto* band = enginetest::AddBand<TrpMasterData>(page, QStringLiteral("Band1"), 0, 200);
    build(*band);
    TrpPreviewPages& store = prepared.Store();
    // Running stays true while the store is filled: Initialize, AddSourcePage and BeginPass, then
    // the pages, then Finish. It is reset before returning.
    prepared.Engine().Running = true;
    store.Initialize();
    store.AddSourcePage(page);
    store.BeginPass();
    // apAdd makes each AddPage call append a new page.
    store.AddPageAction = apAdd;
    for (int p = 1; p <= count; ++p) {
        store.AddPage(page);
        // `fill` goes to PrintBand as its callback with the 1-based page number, so band content
        // can differ page by page. An empty `fill` leaves the band as `build` made it.
        enginetest::PrintBand(store, *band, 0, [&] {
            if (fill)
                fill(p, *band);
        });
    }
    store.Finish();
    prepared.Engine().Running = false;
    // Returned by value: `prepared` holds the report, the engine and the store filled above.
    return prepared;
}

} // namespace exportfixtures
