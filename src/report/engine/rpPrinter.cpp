/*
 * Keeps the engine's swappable service table and the one shared printer list, and models a
 * printer's paper and tray choices. The list is built lazily from the services: first the printers
 * they create, then a PDF file printer as the PDF mode allows, or a lone virtual printer when
 * neither gives one. Selecting a printer calls its Init, so whatever Init sets up is there only
 * once that printer has been chosen. Swapping the services drops the list, and the next
 * GetPrintersInstance rebuilds it from the new table.
 */
#include "rpPrinter.h"

#include "EngineServices.h"
#include "rpPdfFilePrinter.h"

#include "report/model/rpRes.h"

#include <QPageSize>

#include <cmath>
#include <utility>

namespace {

QString ResourceText(const char16_t* name)
{
    return GetResourcesInstance().Get(name);
}

// One table for the whole program, made on first use; EngineServices and MutableEngineServices
// both hand out this same object.
TrpEngineServices& ServicesTable()
{
    static TrpEngineServices services;
    return services;
}

std::unique_ptr<TrpPrinters>& PrintersInstance()
{
    static std::unique_ptr<TrpPrinters> instance;
    return instance;
}

// Unprintable margins of the virtual printer.
constexpr double kVirtualPrinterMargins = 5;
constexpr int kVirtualPrinterDpi = 600;

// Linear search for the first item with that code; -1 when there is none.
int32_t IndexOfCode(const std::vector<TrpPrinterItem>& items, int32_t code)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].Code == code)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// A name not in the list gives the first item's code, which for a printer is the default bin or
// the custom paper its constructor put first; -1 only for an empty list.
int32_t CodeOfName(const std::vector<TrpPrinterItem>& items, const QString& name)
{
    for (const TrpPrinterItem& item : items) {
        if (item.Name == name)
            return item.Code;
    }
    return items.empty() ? -1 : items.front().Code;
}

} // namespace

// --- services ----------------------------------------------------------------------------------

const TrpEngineServices& EngineServices()
{
    return ServicesTable();
}

TrpEngineServices& MutableEngineServices()
{
    return ServicesTable();
}

// The current table is moved aside and handed back by the destructor, so scopes nest. The printer
// list is dropped on both sides because its printers were made by the services it was built from.
EngineServicesScope::EngineServicesScope(TrpEngineServices services) : previous_(std::move(ServicesTable()))
{
    ServicesTable() = std::move(services);
    ResetPrintersInstance();
}

EngineServicesScope::~EngineServicesScope()
{
    ServicesTable() = std::move(previous_);
    ResetPrintersInstance();
}

// --- one printer -------------------------------------------------------------------------------

TrpCustomPrinter::TrpCustomPrinter(const QString& name, const QString& port)
    : name_(name), port_(port), ownCanvas_(std::make_unique<TrpPrinterCanvas>(this)), canvas_(ownCanvas_.get())
{
    // Each printer's lists start with these entries, so a lookup by an unknown name falls back to
    // them.
    bins_.push_back({ResourceText(u"prDefault"), kDefaultBin});
    papers_.push_back({ResourceText(u"prCustom"), kPaperCustom});
}

TrpCustomPrinter::~TrpCustomPrinter() = default;

int32_t TrpCustomPrinter::BinIndex(int32_t bin) const
{
    return IndexOfCode(bins_, bin);
}

int32_t TrpCustomPrinter::PaperIndex(int32_t paper) const
{
    return IndexOfCode(papers_, paper);
}

int32_t TrpCustomPrinter::BinNameToNumber(const QString& bin) const
{
    return CodeOfName(bins_, bin);
}

int32_t TrpCustomPrinter::PaperNameToNumber(const QString& paper) const
{
    return CodeOfName(papers_, paper);
}

void TrpCustomPrinter::AddTablePapers(bool named)
{
    for (const TrpPaperSize& paper : PaperSizes())
        papers_.push_back({named ? PaperSizeName(paper.Code) : QString(), paper.Code});
}

// A code found in the table takes the table's size, turned for landscape (a table size of 210 x
// 297 becomes 297 x 210), and ignores width and height. The custom code, or a code missing from
// the table, keeps the given width and height as they are, whatever the orientation. All four
// margins get the same value.
void TrpCustomPrinter::SetTablePaper(int32_t code, double width, double height, TPrinterOrientation orientation,
                                     double margins)
{
    double tableWidth = 0;
    double tableHeight = 0;
    if (code != kPaperCustom && LookupPaperDimensions(code, tableWidth, tableHeight)) {
        paper_ = code;
        if (orientation == poLandscape)
            std::swap(tableWidth, tableHeight);
        paperWidth_ = tableWidth;
        paperHeight_ = tableHeight;
    } else {
        paper_ = kPaperCustom;
        paperWidth_ = width;
        paperHeight_ = height;
    }
    orientation_ = orientation;
    leftMargin_ = topMargin_ = rightMargin_ = bottomMargin_ = margins;
}

// --- the virtual printer -----------------------------------------------------------------------

TrpVirtualPrinter::TrpVirtualPrinter(const QString& name) : TrpCustomPrinter(name, QString()) {}

// Runs only once; later calls return at once, so a printer chosen again does not add its table
// papers a second time.
void TrpVirtualPrinter::Init()
{
    if (initialized_)
        return;
    dpi_ = QPoint(kVirtualPrinterDpi, kVirtualPrinterDpi);
    defPaper_ = kPaperA4;
    defOrientation_ = poPortrait;
    defPaperWidth_ = 210;
    defPaperHeight_ = 297;
    paper_ = kPaperA4;
    paperWidth_ = 210;
    paperHeight_ = 297;
    AddTablePapers(false);
    bin_ = -1;
    duplex_ = -1;
    initialized_ = true;
}

void TrpVirtualPrinter::SetViewParams(int32_t paperSize, double paperWidth, double paperHeight,
                                      TPrinterOrientation orientation)
{
    SetTablePaper(paperSize, paperWidth, paperHeight, orientation, kVirtualPrinterMargins);
}

// Duplex and copies are not taken; only the paper, orientation and bin change.
void TrpVirtualPrinter::SetPrintParams(int32_t paperSize, double paperWidth, double paperHeight,
                                       TPrinterOrientation orientation, int32_t bin, int32_t, int32_t)
{
    SetTablePaper(paperSize, paperWidth, paperHeight, orientation, kVirtualPrinterMargins);
    bin_ = bin;
}

// --- the list ----------------------------------------------------------------------------------

TrpPrinters::TrpPrinters()
{
    FillPrinters();
}

TrpPrinters::~TrpPrinters() = default;

void TrpPrinters::Clear()
{
    printers_.clear();
    names_.clear();
    printerIndex_ = -1;
}

void TrpPrinters::FillPrinters()
{
    Clear();
    defaultName_.clear();
    hasPhysicalPrinters_ = false;
    const TrpEngineServices& services = EngineServices();
    const TrpPdfFilePrinterMode pdfMode = services.PdfFilePrinter;
    // Forced mode leaves the system printers out, and so does a missing PrinterNames or
    // CreatePrinter service. A printer the service cannot create is skipped together with its
    // name, so printers_ and names_ stay index for index.
    if (pdfMode != TrpPdfFilePrinterMode::Forced && services.PrinterNames && services.CreatePrinter) {
        for (const QString& name : services.PrinterNames()) {
            std::unique_ptr<TrpCustomPrinter> printer = services.CreatePrinter(name);
            if (printer == nullptr)
                continue;
            printers_.push_back(std::move(printer));
            names_.append(name);
        }
        if (!printers_.empty() && services.DefaultPrinterName)
            defaultName_ = services.DefaultPrinterName();
    }
    if (pdfMode != TrpPdfFilePrinterMode::Off) {
        printers_.push_back(std::make_unique<TrpPdfFilePrinter>());
        names_.append(PdfFilePrinterName());
        // The PDF file printer becomes the default when the system gave no default name, and
        // always in Forced mode.
        if (defaultName_.isEmpty() || pdfMode == TrpPdfFilePrinterMode::Forced)
            defaultName_ = PdfFilePrinterName();
    }
    // This is set even when the PDF file printer is the only one; it stays false only for the
    // virtual printer below.
    if (!printers_.empty()) {
        hasPhysicalPrinters_ = true;
        SetPrinterIndex(-1);
        // A default name that matches no listed printer leaves the index at -1, so the first
        // printer is taken instead.
        if (printerIndex_ == -1)
            SetPrinterIndex(0);
        return;
    }
    // Its name is not added to names_, so IndexOf never finds it; index 0 selects it.
    printers_.push_back(std::make_unique<TrpVirtualPrinter>(ResourceText(u"prVirtual")));
    SetPrinterIndex(0);
}

int32_t TrpPrinters::IndexOf(const QString& name) const
{
    for (qsizetype i = 0; i < names_.size(); ++i) {
        // Names match case-insensitively, and the first match wins.
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void TrpPrinters::SetPrinterIndex(int32_t value)
{
    // -1 means the default printer, looked up by name. Only a printer that exists is initialized;
    // an index out of range leaves Printer() null.
    printerIndex_ = value == -1 ? IndexOf(defaultName_) : value;
    if (TrpCustomPrinter* printer = Printer())
        printer->Init();
}

TrpCustomPrinter* TrpPrinters::Printer() const
{
    return (*this)[printerIndex_];
}

TrpCustomPrinter* TrpPrinters::operator[](int32_t index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return printers_[static_cast<size_t>(index)].get();
}

TrpPrinters& GetPrintersInstance()
{
    std::unique_ptr<TrpPrinters>& instance = PrintersInstance();
    // Built on first use and kept until ResetPrintersInstance, so a printer added to the system
    // afterwards is not seen before a reset.
    if (instance == nullptr)
        instance = std::make_unique<TrpPrinters>();
    return *instance;
}

void ResetPrintersInstance()
{
    PrintersInstance().reset();
}

QString PdfFilePrinterName()
{
    return ResourceText(u"prPdfFile");
}

QString PaperSizeName(int32_t code)
{
    double width = 0;
    double height = 0;
    if (!LookupPaperDimensions(code, width, height)) {
        // A code outside the table is looked up as a Qt page size id; a code Qt does not know
        // gives an empty name.
        const QPageSize::PageSizeId id = QPageSize::id(code);
        return id != QPageSize::Custom ? QPageSize::name(id) : QString();
    }
    // A paper is named by the standard size it is: the sheet printed has the table's size, and
    // the standard size of the same code number is for some codes another one ("Architect C"
    // for a sheet of 431.8 x 558.8 mm, "Letter" for one 210.1 mm wide).
    const auto sameSize = [width, height](QPageSize::PageSizeId id) {
        // Each side may differ from the table's size by at most 1 mm.
        constexpr double kToleranceMm = 1;
        const QSizeF size = QPageSize::size(id, QPageSize::Millimeter);
        return id != QPageSize::Custom && std::fabs(size.width() - width) <= kToleranceMm
               && std::fabs(size.height() - height) <= kToleranceMm;
    };
    if (const QPageSize::PageSizeId byCode = QPageSize::id(code); sameSize(byCode))
        return QPageSize::name(byCode);
    if (const QPageSize::PageSizeId bySize = QPageSize::id(QSizeF(width, height), QPageSize::Millimeter, QPageSize::FuzzyMatch);
        sameSize(bySize))
        return QPageSize::name(bySize);
    // With no standard size within the tolerance, the paper is named by its measurements, as in
    // "215 x 280 mm".
    return QStringLiteral("%1 x %2 mm").arg(width).arg(height);
}

QString AbsentPaperText(int32_t code)
{
    const QString name = PaperSizeName(code);
    // An empty name, for a code that neither the table nor Qt knows, is shown as the bare code
    // number.
    return ResourceText(u"prAbsentChoice", {Variant(name.isEmpty() ? QString::number(code) : name)});
}

QString AbsentTrayText(int32_t bin)
{
    return ResourceText(u"prAbsentChoice", {Variant(ResourceText(u"prTrayNumber", {Variant(bin)}))});
}
