#include "PrintCommand.h"
#include "CommandArguments.h"
#include "StderrUi.h"

#include "report/engine/rpPreviewPages.h"
#include "report/engine/rpPrinter.h"
#include "report/engine/ui/EngineUi.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpPaperSizes.h"
#include "report/model/rpStreams.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int kMaxCopies = 1000;

// The print options of the command line.
struct PrintRequest {
    QString file;
    QString printer;
    QString pdf;
    int32_t copies = 1;
    bool collate = true;
    QString pages;
    TrpPrintPages which = ppAll;
    bool reverse = false;
    TrpPrintMode mode = pmDefault;
    int32_t sheet = kPaperA4;
    int32_t splicing = 3;
    TrpDuplexMode duplex = dmNone;
};

// The papers --sheet names: the table's, then kPaperCustom (the printer's own paper).
std::vector<int64_t> SheetCodes()
{
    std::vector<int64_t> codes;
    for (const TrpPaperSize& paper : PaperSizes())
        codes.push_back(paper.Code);
    codes.push_back(kPaperCustom);
    return codes;
}

// Reads the command line into the request; none when it goes on, else the exit status it ends
// with.
std::optional<int> ParsePrintArguments(const QStringList& arguments, PrintRequest& request)
{
    const std::pair<const char*, TrpPrintMode> modes[] = {
        {"default", pmDefault}, {"split", pmSplit}, {"join", pmJoin}, {"scale", pmScale}};
    const std::pair<const char*, TrpDuplexMode> duplexModes[] = {
        {"none", dmNone}, {"vertical", dmVertical}, {"horizontal", dmHorizontal}, {"simplex", dmSimplex}};
    std::string mode = "default";
    std::string duplex = "none";
    bool collate = false;
    bool noCollate = false;
    bool odd = false;
    bool even = false;
    const daxcli::Option options[] = {
        daxcli::Text("--printer", request.printer),
        daxcli::Text("--pdf", request.pdf),
        daxcli::Number("--copies", 1, kMaxCopies, request.copies),
        daxcli::Flag("--collate", collate),
        daxcli::Flag("--no-collate", noCollate),
        daxcli::Text("--pages", request.pages),
        daxcli::Flag("--odd", odd),
        daxcli::Flag("--even", even),
        daxcli::Flag("--reverse", request.reverse),
        daxcli::Choice("--mode", {"default", "split", "join", "scale"}, mode),
        // A paper of the table, or the printer's own: another code would print on a sheet of no size.
        daxcli::NumberOf("--sheet", SheetCodes(), request.sheet),
        daxcli::Number("--splicing", 0, 1000, request.splicing),
        daxcli::Choice("--duplex", {"none", "vertical", "horizontal", "simplex"}, duplex),
    };
    QStringList files;
    daxcli::CommandLine read;
    if (const auto ended = ReadArguments("print", arguments, options, files, 1, 1, &read))
        return ended;
    for (const auto& exclusive : {daxcli::Exclusive(read, {"--printer", "--pdf"}),
                                  daxcli::Exclusive(read, {"--collate", "--no-collate"}),
                                  daxcli::Exclusive(read, {"--odd", "--even"})})
        if (exclusive)
            return WrongArguments("print", *exclusive);
    request.file = files[0];
    request.collate = !noCollate;
    request.which = odd ? ppOdd : even ? ppEven : ppAll;
    for (const auto& [name, value] : modes)
        if (mode == name)
            request.mode = value;
    for (const auto& [name, value] : duplexModes)
        if (duplex == name)
            request.duplex = value;
    return std::nullopt;
}

} // namespace

int RunPrinters(const QStringList& arguments)
{
    QStringList none;
    if (const auto ended = ReadOperands("printers", arguments, none, 0))
        return *ended;
    try {
        EngineUi::init();
        TrpPrinters& printers = GetPrintersInstance();
        const TrpCustomPrinter* current = printers.Printer();
        for (int32_t i = 0; i < printers.Count(); ++i) {
            TrpCustomPrinter* printer = printers[i];
            printer->Init();
            PrintLine(stdout, QStringLiteral("%1\t%2\t%3\t%4\t%5")
                              .arg(i)
                              .arg(printer->Name(), printer == current ? QStringLiteral("*") : QStringLiteral("-"))
                              .arg(printer->DPI().x())
                              .arg(printer->Papers().size()));
        }
    } catch (const platform::Exception& failure) {
        PrintFailure(QString::fromStdString(failure.Message()));
        return kExitRefused;
    }
    return kExitDone;
}

// Printing ends with kExitRefused on any failure, a file that cannot be written too; a file that
// cannot be opened ends it with kExitFailure, as every command.
int RunPrint(const QStringList& arguments)
{
    PrintRequest request;
    if (const auto ended = ParsePrintArguments(arguments, request))
        return *ended;
    StderrUiService ui;
    const UiScope uiScope(&ui);
    try {
        EngineUi::init(request.pdf.isEmpty() ? TrpPdfFilePrinterMode::Listed : TrpPdfFilePrinterMode::Forced);
        auto report = std::make_unique<TrpReport>();
        report->EngineOptions().NewSilentMode = simSilent;
        auto* pages = dynamic_cast<TrpPreviewPages*>(report->PreviewPages());
        if (pages == nullptr)
            return kExitRefused;
        if (const int loaded = FileStep([&] { pages->LoadFromFile(request.file, true); }); loaded != kExitDone)
            return loaded;
        if (const auto outside = PageOutside(request.pages, pages->Count()))
            return RefusePage(*outside, pages->Count());
        TrpPrintOptions& options = report->PrintOptions();
        options.ShowDialog = false;
        if (!request.pdf.isEmpty()) {
            options.Printer = PdfFilePrinterName();
            options.PrnOutFileName = request.pdf;
        } else if (!request.printer.isEmpty()) {
            if (GetPrintersInstance().IndexOf(request.printer) < 0) {
                PrintFailure(QStringLiteral("No printer named \"%1\"").arg(request.printer));
                return kExitRefused;
            }
            options.Printer = request.printer;
        }
        options.Copies = request.copies;
        options.Collate = request.collate;
        options.PageNumbers = request.pages;
        options.PrintPages = request.which;
        options.Reverse = request.reverse;
        options.PrintMode = request.mode;
        options.PrintOnSheet = request.sheet;
        options.SplicingLine = request.splicing;
        options.Duplex = request.duplex;
        const bool printed = pages->Print();
        // Pictures drawn as the placeholder or in part, each said once, as the other tools say them.
        for (const QString& message : pages->PrintPictureFaults().Told())
            PrintLine(stderr, message);
        if (!printed || ui.shown) {
            // What the store refused the report for (no pages) is in its errors.
            PrintErrors(report->Errors());
            return kExitRefused;
        }
        // Printed, from the default tray where the printer lacks the one a page asks for: said,
        // as the print dialog says it, but no failure.
        if (const TrpCustomPrinter* printer = GetPrintersInstance().Printer()) {
            if (const QString note = pages->MissingTrayNote(*printer); !note.isEmpty())
                PrintLine(stderr, note);
        }
        PrintLine(stdout, QStringLiteral("sheets=%1").arg(pages->PrintedSheets()));
    } catch (const platform::Exception& failure) {
        PrintFailure(QString::fromStdString(failure.Message()));
        return kExitRefused;
    }
    return kExitDone;
}
