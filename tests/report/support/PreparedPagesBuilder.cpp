/*
 * Builds prepared-page stores for tests without running a real engine. A PreparedReport owns a
 * report and a StubEngine and points the report's prepared-page store and the engine at each
 * other. The builders make a template, then follow one order on the store: Initialize,
 * AddSourcePage, BeginPass, AddPage for each page, PrintBand for each band, Finish. PrintBand
 * fills a band for one printing and afterwards puts the template back, so bands can be printed
 * again and again. SaveStore and LoadStore pass a store through memory bytes, and BandsOfPage
 * reads a stored page's bands back.
 */
#include "PreparedPagesBuilder.h"

#include "report/core/Colors.h"
#include "report/engine/EngineRuntime.h"
#include "report/model/rpClass_views.h"

#include <QBuffer>
#include <QImage>

#include <stdexcept>
#include <utility>
#include <vector>

namespace enginetest {

// EngineRuntime::init runs before the report is made. The store must be the engine library's
// TrpPreviewPages, or construction throws. The engine and the store then hold pointers to each
// other.
PreparedReport::PreparedReport()
{
    EngineRuntime::init();
    report = std::make_unique<TrpReport>();
    report->EngineOptions().NewSilentMode = simSilent;
    store = dynamic_cast<TrpPreviewPages*>(report->PreviewPages());
    if (store == nullptr)
        throw std::logic_error("the report has no prepared-page store of the engine library");
    engine = std::make_unique<StubEngine>(report.get());
    engine->SetPreviewPages(store);
    store->SetEngine(engine.get());
}

// Unhooks the engine from the store. A moved-from object has a null store and skips this.
PreparedReport::~PreparedReport()
{
    if (store != nullptr)
        store->SetEngine(nullptr);
}

// std::exchange leaves other.store null, so the moved-from destructor no longer reaches the store
// this object now holds.
PreparedReport::PreparedReport(PreparedReport&& other) noexcept
    : report(std::move(other.report)), engine(std::move(other.engine)), store(std::exchange(other.store, nullptr))
{
}

// The current store is detached from its engine before this object's engine and report are
// replaced by the other's.
PreparedReport& PreparedReport::operator=(PreparedReport&& other) noexcept
{
    if (this != &other) {
        if (store != nullptr)
            store->SetEngine(nullptr);
        engine = std::move(other.engine);
        report = std::move(other.report);
        store = std::exchange(other.store, nullptr);
    }
    return *this;
}

// The whole store is written into an in-memory buffer, and its bytes are returned.
QByteArray SaveStore(TrpPreviewPages& store)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    store.SaveToStream(buffer);
    return buffer.data();
}

// setData comes before open, so reading starts at the first byte of `bytes`.
void LoadStore(TrpPreviewPages& store, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    store.LoadFromStream(buffer, false);
}

// Each memo made here gets the same Arial font of height -13, whatever its text.
TrpMemoView* AddMemo(TrpComponent* parent, const QString& name, double left, double top, double width, double height,
                     const QString& text)
{
    auto* memo = new TrpMemoView(parent);
    memo->SetName(name);
    memo->SetBounds(left, top, width, height);
    memo->SetText(text);
    TrpFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetHeight(-13);
    memo->SetFont(font);
    return memo;
}

// `rgb` goes through RgbToColor before it becomes the shape's colour.
TrpShapeView* AddShape(TrpComponent* parent, const QString& name, TrpShapeKind kind, double left, double top,
                       double width, double height, uint32_t rgb)
{
    auto* shape = new TrpShapeView(parent);
    shape->SetName(name);
    shape->Shape = kind;
    shape->SetBounds(left, top, width, height);
    shape->Color = RgbToColor(rgb);
    return shape;
}

// An 8 x 8 image of one colour, encoded as BMP bytes.
QByteArray BmpBytes(uint32_t rgb)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Prints `band` into the store at `top`. The texts of every custom memo are recorded before `fill`
// changes them, and they are restored with the band's top once the store has taken the band.
// Without this, the next printing would start from the previous row's texts.
void PrintBand(TrpPreviewPages& store, TrpBand& band, double top, const std::function<void()>& fill)
{
    // What a copy changes of the template is put back afterwards, as the engine does.
    struct Saved {
        TrpCustomMemoView* memo;
        QString text;
    };
    std::vector<Saved> texts;
    for (TrpComponent* object : band.AllObjects()) {
        if (auto* memo = dynamic_cast<TrpCustomMemoView*>(object))
            texts.push_back({memo, memo->Text()});
    }
    const double savedTop = band.Top();
    band.SetTop(top);
    if (fill)
        fill();
    // The band is added while it still stands at `top` with the filled texts; the restoring
    // follows.
    store.AddObject(&band);
    band.SetTop(savedTop);
    for (const Saved& saved : texts)
        saved.memo->SetText(saved.text);
}

// The template has a header at 0 and 40 high (a centred, framed title and a 32 x 32 BMP logo), a
// master data band at 60 and 20 high, and a footer at 1000 and 20 high.
void BuildTwoPageTemplate(TrpReport& report)
{
    report.CheckDataPage();
    report.ReportOptions().Name = QStringLiteral("Пример");
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;

    auto* header = AddBand<TrpPageHeader>(page, QStringLiteral("PageHeader1"), 0, 40);
    TrpMemoView* title = AddMemo(header, QStringLiteral("Title"), 0, 0, 600, 24, QStringLiteral("Отчет «Пример»"));
    title->HAlign = haCenter;
    title->Frame().Typ = kAllFrameSides;
    auto* logo = new TrpPictureView(header);
    logo->SetName(QStringLiteral("Logo"));
    logo->SetBounds(640, 0, 32, 32);
    TrpPicture picture;
    picture.SetData(QStringLiteral("BMP"), BmpBytes());
    logo->SetPicture(picture);

    auto* rows = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 60, 20);
    AddMemo(rows, QStringLiteral("Name"), 0, 0, 300, 20, QStringLiteral("[Name]"));
    TrpMemoView* value = AddMemo(rows, QStringLiteral("Value"), 300, 0, 120, 20, QStringLiteral("[Value]"));
    value->HAlign = haRight;

    auto* footer = AddBand<TrpPageFooter>(page, QStringLiteral("PageFooter1"), 1000, 20);
    AddMemo(footer, QStringLiteral("PageNo"), 0, 0, 300, 20, QStringLiteral("Страница N из [TotalPages#]"));
}

// Prints the template into two pages. Rows keep counting across pages: page 1 gets rows 1 to 3 and
// page 2 gets rows 4 and 5. Each row shows row x 12.5 to one decimal, so row 3 shows "37.5".
PreparedReport BuildTwoPageStore()
{
    PreparedReport prepared;
    TrpReport& report = prepared.Report();
    BuildTwoPageTemplate(report);
    auto* page = dynamic_cast<TrpReportPage*>(report.FindObject(u"Page1"));
    auto* header = dynamic_cast<TrpBand*>(report.FindObject(u"PageHeader1"));
    auto* rows = dynamic_cast<TrpBand*>(report.FindObject(u"MasterData1"));
    auto* footer = dynamic_cast<TrpBand*>(report.FindObject(u"PageFooter1"));
    auto* name = dynamic_cast<TrpMemoView*>(report.FindObject(u"Name"));
    auto* value = dynamic_cast<TrpMemoView*>(report.FindObject(u"Value"));
    auto* pageNo = dynamic_cast<TrpMemoView*>(report.FindObject(u"PageNo"));
    auto* logo = dynamic_cast<TrpPictureView*>(report.FindObject(u"Logo"));

    TrpPreviewPages& store = prepared.Store();
    StubEngine& engine = prepared.Engine();
    // Running stays true while pages are built and is cleared once Finish has run.
    engine.Running = true;
    store.Initialize();
    store.AddSourcePage(page);
    store.BeginPass();
    store.AddPageAction = apAdd;
    TrpCustomOutline& outline = *store.Outline();
    int row = 0;
    for (int pageNumber = 1; pageNumber <= 2; ++pageNumber) {
        store.AddPage(page);
        outline.LevelRoot();
        outline.AddItem(QStringLiteral("Страница %1").arg(pageNumber), 0);
        // y restarts at 0 on each page. On page 1 the header takes 40 plus 20 of space, so rows
        // stand at 60, 80 and 100. On page 2 they stand at 0 and 20.
        double y = 0;
        if (pageNumber == 1) {
            // The picture reaches the picture cache once; the second page has no header.
            logo->PictureChanged = true;
            PrintBand(store, *header, y);
            y += header->Height() + 20;
        }
        const int lastRow = pageNumber == 1 ? 3 : 5;
        while (row < lastRow) {
            ++row;
            // The engine's position follows y for each row. The anchor "row4" is added on the
            // first row of page 2.
            engine.CurY = y;
            if (row == 4)
                store.AddAnchor(QStringLiteral("row4"));
            outline.AddItem(QStringLiteral("Строка %1").arg(row), static_cast<int32_t>(y));
            outline.LevelUp();
            PrintBand(store, *rows, y, [&] {
                name->SetText(QStringLiteral("Строка %1").arg(row));
                value->SetText(QString::number(row * 12.5, 'f', 1));
            });
            y += rows->Height();
        }
        // The footer keeps its template top of 1000 on each page. Only the page number is filled
        // in, and [TotalPages#] is left in the text.
        PrintBand(store, *footer, footer->Top(),
                  [&] { pageNo->SetText(QStringLiteral("Страница %1 из [TotalPages#]").arg(pageNumber)); });
        outline.LevelUp();
    }
    store.Finish();
    engine.Running = false;
    return prepared;
}

// Makes one source page per PaperPage. Each page gets a band filling its printable area, a framed
// memo inset by kPaperStoreFrameInset carrying the page's URL, and a framed memo that is not
// printable. Every source page is added before BeginPass; the pages are then printed in the same
// order.
PreparedReport BuildPaperStore(const std::vector<PaperPage>& pages)
{
    PreparedReport prepared;
    TrpReport& report = prepared.Report();
    report.CheckDataPage();
    report.ReportOptions().Name = QStringLiteral("Бумага");
    TrpPreviewPages& store = prepared.Store();
    StubEngine& engine = prepared.Engine();
    engine.Running = true;
    store.Initialize();
    std::vector<TrpReportPage*> sources;
    for (size_t i = 0; i < pages.size(); ++i) {
        const PaperPage& paper = pages[i];
        auto* page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page%1").arg(i + 1));
        // A custom size has its orientation set before SetSizeAndDimensions. A named size is set
        // first and oriented after.
        if (paper.paperSize == kPaperCustom) {
            page->SetOrientation(paper.orientation);
            page->SetSizeAndDimensions(kPaperCustom, paper.width, paper.height);
        } else {
            page->SetPaperSize(paper.paperSize);
            page->SetOrientation(paper.orientation);
        }
        page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = kPaperStoreMargins;
        page->Bin = paper.bin;
        page->BinOtherPages = paper.binOtherPages;
        page->Duplex = paper.duplex;
        auto* band = new TrpMasterData(page);
        band->SetName(QStringLiteral("Band%1").arg(i + 1));
        band->SetBounds(0, 0, page->PrintableWidth(), page->PrintableHeight());
        TrpMemoView* frame = AddMemo(band, QStringLiteral("Frame%1").arg(i + 1), kPaperStoreFrameInset,
                                     kPaperStoreFrameInset, page->PrintableWidth() - 2 * kPaperStoreFrameInset,
                                     page->PrintableHeight() - 2 * kPaperStoreFrameInset, QString());
        frame->Frame().Typ = kAllFrameSides;
        frame->URL = paper.frameUrl;
        TrpMemoView* hidden = AddMemo(band, QStringLiteral("Hidden%1").arg(i + 1), 0, 0, 30, 20, QStringLiteral("X"));
        hidden->Frame().Typ = kAllFrameSides;
        hidden->Printable = false;
        store.AddSourcePage(page);
        sources.push_back(page);
    }
    store.BeginPass();
    store.AddPageAction = apAdd;
    for (size_t i = 0; i < pages.size(); ++i) {
        TrpReportPage* page = sources[i];
        store.AddPage(page);
        // The band and frame are found again by the names the first loop gave them, using the same
        // i + 1.
        auto* band = dynamic_cast<TrpBand*>(report.FindObject(QStringLiteral("Band%1").arg(i + 1)));
        auto* frame = dynamic_cast<TrpMemoView*>(report.FindObject(QStringLiteral("Frame%1").arg(i + 1)));
        // Each band is printed at 0, and its frame reads "Страница" followed by the page's number
        // from 1.
        PrintBand(store, *band, 0, [&] { frame->SetText(QStringLiteral("Страница %1").arg(i + 1)); });
    }
    store.Finish();
    engine.Running = false;
    return prepared;
}

// Returns the bands of prepared page `index` in the page's object order, or none when the store
// has no such page.
std::vector<PrintedBand> BandsOfPage(TrpReport& report, int index)
{
    auto& store = dynamic_cast<TrpPreviewPages&>(*report.PreviewPages());
    std::vector<PrintedBand> bands;
    TrpReportPage* page = store.GetPage(index);
    if (page == nullptr)
        return bands;
    for (TrpComponent* object : page->Objects()) {
        if (!object->IsBand())
            continue;
        PrintedBand band;
        const QString source = store.Dictionary().GetSourceName(object->AliasName());
        // A band with a source name in the dictionary takes the part after its first dot, so
        // "Page1.MasterData1" gives "MasterData1". A name with no dot is kept whole, since indexOf
        // gives -1 and mid starts at 0.
        band.name = source.isEmpty() ? object->Name() : source.mid(source.indexOf(u'.') + 1);
        band.top = object->Top();
        band.height = object->Height();
        for (TrpComponent* child : object->Objects()) {
            if (auto* memo = dynamic_cast<TrpCustomMemoView*>(child)) {
                // Texts are trimmed; the memo pointers are kept beside them in the same order.
                band.texts << memo->Text().trimmed();
                band.memos.push_back(memo);
            }
        }
        bands.push_back(band);
    }
    return bands;
}

} // namespace enginetest
