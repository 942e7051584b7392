/*
 * Starts the report engine once per process. It runs the model's start-up, adds the engine's texts
 * to the report resources, and fills the model's service hooks so the model can create engines and
 * preview page stores and can read or pick printers. It then registers the script binding modules,
 * and a static object that removes them again at program exit. The PDF file printer mode is the
 * one setting that a repeated call still applies.
 */
#include "EngineRuntime.h"

#include "rpChBoxRTTI.h"
#include "rpClassRTTI.h"
#include "rpDMPClass.h"
#include "rpEngine.h"
#include "rpPreviewPages.h"
#include "rpPrinter.h"

#include "report/model/ModelRuntime.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/script/sc_iclassesrtti.h"
#include "report/script/sc_iconsts.h"


// Outside any namespace, as Qt's resource initialisation needs.
static void InitEngineResourceBlock()
{
    Q_INIT_RESOURCE(rpEngineRes);
}

namespace {

bool gInitialized = false;

// The texts the engine adds to the report resources.
constexpr char kEngineResources[] = ":/report/engine/rpEngineRes.xml";

void AddEngineTexts()
{
    InitEngineResourceBlock();
    GetResourcesInstance().AddBlockWhenRead(QString::fromLatin1(kEngineResources));
}

} // namespace

namespace EngineRuntime {

void InstallPrinters()
{
    // Yields no defaults while no printer is chosen or the chosen one has not initialised.
    MutableModelServices().PrinterDefaults = []() -> std::optional<TrpPrinterDefaults> {
        const TrpCustomPrinter* printer = GetPrintersInstance().Printer();
        if (printer == nullptr || !printer->Initialized())
            return std::nullopt;
        TrpPrinterDefaults defaults;
        defaults.PaperSize = printer->Paper();
        defaults.PaperWidth = printer->PaperWidth();
        defaults.PaperHeight = printer->PaperHeight();
        defaults.Orientation = printer->Orientation();
        return defaults;
    };
    MutableModelServices().SelectPrinter = [](const QString& printerName) {
        TrpPrinters& printers = GetPrintersInstance();
        const int32_t index = printers.IndexOf(printerName);
        // An unknown printer name leaves the current printer as it is and reports false.
        if (index < 0)
            return false;
        printers.SetPrinterIndex(index);
        return true;
    };
}

void init(std::optional<TrpPdfFilePrinterMode> pdfFilePrinter)
{
    // A changed mode drops the printers instance so that it is built again with the new mode. This
    // runs before the guard below, so it takes effect on every call, not only the first.
    if (pdfFilePrinter.has_value() && MutableEngineServices().PdfFilePrinter != *pdfFilePrinter) {
        MutableEngineServices().PdfFilePrinter = *pdfFilePrinter;
        ResetPrintersInstance();
    }
    if (gInitialized)
        return;
    ModelRuntime::init();
    AddEngineTexts();
    MutableModelServices().CreateEngine = [](TrpReport& report) -> std::unique_ptr<TrpCustomEngine> {
        return std::make_unique<TrpEngine>(&report);
    };
    MutableModelServices().CreatePreviewPages = [](TrpReport& report) -> std::unique_ptr<TrpCustomPreviewPages> {
        return std::make_unique<TrpPreviewPages>(&report);
    };
    InstallPrinters();
    RegisterDMPClasses();
    // Every script made from now on sees the class library (lists, string lists, streams) and
    // the report classes after it; the report modules leave the list when the program ends.
    RegisterClassLibraryModules();
    RegisterRTTIModule(CreateReportClassFunctions);
    RegisterRTTIModule(CreateCheckBoxFunctions);
    // A function-local static is destroyed at program exit, which removes the two modules in the
    // reverse of their registration order.
    static const struct ModuleRemoval {
        ~ModuleRemoval()
        {
            UnregisterRTTIModule(CreateCheckBoxFunctions);
            UnregisterRTTIModule(CreateReportClassFunctions);
        }
    } removal;
    gInitialized = true;
}

bool initialized()
{
    return gInitialized;
}

} // namespace EngineRuntime
