#include "EngineUi.h"

#include "rpPreviewForm.h"
#include "rpPrintDialog.h"
#include "rpProgress.h"
#include "rpPrinterQt.h"

#include "report/engine/EngineRuntime.h"
#include "report/engine/rpPrinter.h"
#include "report/model/rpFontResolver.h"
#include "report/model/ui/ModelUi.h"
#include "report/script/ui/ChoiceBoxes.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdio>

// Outside any namespace, as Qt's resource initialisation needs.
static void InitPreviewIcons()
{
    Q_INIT_RESOURCE(rpPreviewIcons);
}

namespace {

bool gInitialized = false;

// Dialogs need a widgets application; tools run with a GUI one only.
bool WidgetsRunning()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

namespace EngineUi {

void init(std::optional<TrpPdfFilePrinterMode> pdfFilePrinter)
{
    EngineRuntime::init(pdfFilePrinter);
    // The report windows' boxes and lists change only by a choice (each application's own).
    if (WidgetsRunning())
        ChoiceBoxes::Install();
    if (gInitialized)
        return;
    InitPreviewIcons();
    TrpEngineServices& services = MutableEngineServices();
    services.PrinterNames = [] { return QPrinterInfo::availablePrinterNames(); };
    services.DefaultPrinterName = [] { return QPrinterInfo::defaultPrinterName(); };
    services.CreatePrinter = [](const QString& name) -> std::unique_ptr<TrpCustomPrinter> {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (info.isNull())
            return nullptr;
        return std::make_unique<TrpPrinter>(info);
    };
    services.RunPrintDialog = [](TrpReport& report, TrpDuplexMode& duplex) {
        // Tools without widgets print with the options as they are.
        if (!WidgetsRunning())
            return true;
        TrpPrintDialog dialog(&report, duplex, QApplication::activeWindow());
        const int result = ReportServices::Ui().RunModal(dialog, dialog.objectName());
        if (!dialog.FormHide(result == mrOk))
            return false;
        duplex = dialog.ADuplexMode;
        return true;
    };
    // The report windows; without a widgets application a report runs without them.
    if (WidgetsRunning()) {
        ModelUi::init();
        // A font warning (a font file passed over, a family drawn in another, letters no face
        // draws) is told in the status line of the previews and the designer, and on stderr
        // as the tools tell it: a window's line holds only so much, and may be gone.
        SetReportFontWarningSink([](const QString& text) {
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
            std::fflush(stderr);
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* view = dynamic_cast<ITrpFontWarningView*>(window))
                    view->ShowFontWarnings();
        });
    }
    TrpModelServices& model = MutableModelServices();
    model.CreatePreviewWindow = [](TrpReport& report) -> std::unique_ptr<ITrpPreviewWindow> {
        if (!WidgetsRunning())
            return nullptr;
        return std::make_unique<TrpPreviewForm>(&report);
    };
    model.CreateProgressWindow = [](TrpReport&) -> std::unique_ptr<ITrpProgressWindow> {
        if (!WidgetsRunning())
            return nullptr;
        return std::make_unique<TrpProgressWindow>();
    };
    model.CreateDialogWindow = [](TrpDialogPage&) -> std::unique_ptr<ITrpDialogWindow> {
        if (!WidgetsRunning())
            return nullptr;
        return std::make_unique<TrpDialogForm>();
    };
    ResetPrintersInstance();
    gInitialized = true;
}

} // namespace EngineUi

bool QtPrintingUiService::PrintDialog(UiPrintDialog& dialog)
{
    if (!WidgetsRunning())
        return false;
    QPrinter printer;
    printer.setCopyCount(dialog.Copies);
    printer.setCollateCopies(dialog.Collate);
    printer.setFromTo(dialog.FromPage, dialog.ToPage);
    QPrintDialog window(&printer);
    if (dialog.MinPage > 0 || dialog.MaxPage > 0)
        window.setMinMax(dialog.MinPage, dialog.MaxPage);
    window.setPrintRange(dialog.PrintRange == 2   ? QAbstractPrintDialog::PageRange
                         : dialog.PrintRange == 1 ? QAbstractPrintDialog::Selection
                                                  : QAbstractPrintDialog::AllPages);
    if (RunModal(window, QStringLiteral("QPrintDialog")) != mrOk)
        return false;
    dialog.Copies = printer.copyCount();
    dialog.Collate = printer.collateCopies();
    dialog.FromPage = printer.fromPage();
    dialog.ToPage = printer.toPage();
    switch (window.printRange()) {
    case QAbstractPrintDialog::PageRange: dialog.PrintRange = 2; break;
    case QAbstractPrintDialog::Selection: dialog.PrintRange = 1; break;
    default: dialog.PrintRange = 0; break;
    }
    dialog.PrintToFile = !printer.outputFileName().isEmpty();
    return true;
}

bool QtPrintingUiService::PrinterSetupDialog()
{
    if (!WidgetsRunning())
        return false;
    QPrinter printer;
    QPageSetupDialog window(&printer);
    return RunModal(window, QStringLiteral("QPageSetupDialog")) == mrOk;
}
