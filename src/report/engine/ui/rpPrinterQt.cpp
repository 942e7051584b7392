#include "rpPrinterQt.h"

#include "report/core/OutputFiles.h"
#include "report/core/PdfPageUnit.h"
#include "report/core/Rounding.h"
#include "report/core/Services.h"
#include "report/engine/rpPdfFilePrinter.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"
#include "report/model/rpUtils.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QMetaEnum>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <cstdint>

#include <cups/cups.h>
// The queue's description names its trays with their keywords and the texts a user knows them
// by; the scheduler's IPP attributes give the keywords only. (Its interface is marked
// deprecated, not removed: every queue of the scheduler still has a description.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

constexpr double kMillimetresPerInch = 25.4;

// The queue's library comes when the first job is sent, not with the program: it brings a dozen
// more (TLS, Kerberos, service discovery) that every start would load and relocate otherwise.
struct CupsLibrary {
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsPrintFile) printFile = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    decltype(&cupsLastError) lastError = nullptr;
    // Asking the scheduler about a queue.
    decltype(&ippNewRequest) newRequest = nullptr;
    decltype(&ippAddString) addString = nullptr;
    decltype(&cupsDoRequest) doRequest = nullptr;
    decltype(&ippDelete) deleteIpp = nullptr;
    // A raw job, written as it goes.
    decltype(&cupsCreateJob) createJob = nullptr;
    decltype(&cupsStartDocument) startDocument = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsFinishDocument) finishDocument = nullptr;
    decltype(&cupsCancelJob2) cancelJob = nullptr;
    // The queue's trays, from its description.
    decltype(&cupsGetPPD2) getPpd = nullptr;
    decltype(&ppdOpenFile) openPpd = nullptr;
    decltype(&ppdFindOption) findPpdOption = nullptr;
    decltype(&ppdClose) closePpd = nullptr;
    QString error; // why it could not be used
};

const CupsLibrary& Cups()
{
    static const CupsLibrary cups = [] {
        CupsLibrary loaded;
        QLibrary library(QStringLiteral("cups"), 2);
        if (!library.load()) {
            loaded.error = library.errorString();
            return loaded;
        }
        loaded.addOption = reinterpret_cast<decltype(&cupsAddOption)>(library.resolve("cupsAddOption"));
        loaded.freeOptions = reinterpret_cast<decltype(&cupsFreeOptions)>(library.resolve("cupsFreeOptions"));
        loaded.printFile = reinterpret_cast<decltype(&cupsPrintFile)>(library.resolve("cupsPrintFile"));
        loaded.lastErrorString =
            reinterpret_cast<decltype(&cupsLastErrorString)>(library.resolve("cupsLastErrorString"));
        loaded.lastError = reinterpret_cast<decltype(&cupsLastError)>(library.resolve("cupsLastError"));
        loaded.newRequest = reinterpret_cast<decltype(&ippNewRequest)>(library.resolve("ippNewRequest"));
        loaded.addString = reinterpret_cast<decltype(&ippAddString)>(library.resolve("ippAddString"));
        loaded.doRequest = reinterpret_cast<decltype(&cupsDoRequest)>(library.resolve("cupsDoRequest"));
        loaded.deleteIpp = reinterpret_cast<decltype(&ippDelete)>(library.resolve("ippDelete"));
        loaded.createJob = reinterpret_cast<decltype(&cupsCreateJob)>(library.resolve("cupsCreateJob"));
        loaded.startDocument = reinterpret_cast<decltype(&cupsStartDocument)>(library.resolve("cupsStartDocument"));
        loaded.writeRequestData =
            reinterpret_cast<decltype(&cupsWriteRequestData)>(library.resolve("cupsWriteRequestData"));
        loaded.finishDocument =
            reinterpret_cast<decltype(&cupsFinishDocument)>(library.resolve("cupsFinishDocument"));
        loaded.cancelJob = reinterpret_cast<decltype(&cupsCancelJob2)>(library.resolve("cupsCancelJob2"));
        loaded.getPpd = reinterpret_cast<decltype(&cupsGetPPD2)>(library.resolve("cupsGetPPD2"));
        loaded.openPpd = reinterpret_cast<decltype(&ppdOpenFile)>(library.resolve("ppdOpenFile"));
        loaded.findPpdOption = reinterpret_cast<decltype(&ppdFindOption)>(library.resolve("ppdFindOption"));
        loaded.closePpd = reinterpret_cast<decltype(&ppdClose)>(library.resolve("ppdClose"));
        if (!loaded.getPpd || !loaded.openPpd || !loaded.findPpdOption || !loaded.closePpd)
            loaded.getPpd = nullptr; // no trays: "prDefault" only
        if (!loaded.addOption || !loaded.freeOptions || !loaded.printFile || !loaded.lastErrorString ||
            !loaded.lastError || !loaded.newRequest || !loaded.addString || !loaded.doRequest ||
            !loaded.deleteIpp || !loaded.createJob || !loaded.startDocument || !loaded.writeRequestData ||
            !loaded.finishDocument || !loaded.cancelJob) {
            loaded.error = library.errorString();
            loaded.printFile = nullptr;
            loaded.createJob = nullptr;
        }
        return loaded;
    }();
    return cups;
}

// Bin codes of the print options for Qt's paper sources, in the order of Qt's enumeration.
struct SourceCode {
    QPrinter::PaperSource source;
    int32_t code;
};
constexpr SourceCode kSourceCodes[] = {
    {QPrinter::OnlyOne, 1},          {QPrinter::Lower, 2},
    {QPrinter::Middle, 3},          {QPrinter::Manual, 4},
    {QPrinter::Envelope, 5},      {QPrinter::EnvelopeManual, 6},
    {QPrinter::Auto, kDefaultBin},    {QPrinter::Tractor, 8},
    {QPrinter::SmallFormat, 9}, {QPrinter::LargeFormat, 10},
    {QPrinter::LargeCapacity, 11}, {QPrinter::Cassette, 14},
    {QPrinter::FormSource, 15},
};

// Bin codes of the trays whose keywords name a kind of tray the print options know; the codes
// a template stores for them on any queue.
struct SlotCode {
    const char* keyword;
    int32_t code;
};
constexpr SlotCode kSlotCodes[] = {
    {"Upper", 1},         {"OnlyOne", 1},        {"Lower", 2},           {"Middle", 3},
    {"Manual", 4},        {"ManualFeed", 4},     {"Envelope", 5},        {"EnvManual", 6},
    {"EnvelopeManual", 6}, {"Auto", kDefaultBin}, {"AutoSelect", kDefaultBin}, {"Default", kDefaultBin},
    {"Tractor", 8},       {"SmallFormat", 9},    {"LargeFormat", 10},    {"LargeCapacity", 11},
    {"Cassette", 14},     {"FormSource", 15},
};

// The first code of the trays of a queue's own (the print options' range of a driver's bins).
constexpr int32_t kFirstOwnBin = 256;
constexpr int32_t kOwnBins = 0x7F00;

// A tray's bin code: the print options' code of its kind, else one of the queue's own range made
// from its keyword, so that a template names the same tray in every run and after trays are
// added to the queue. `taken` are the codes of the trays listed before it.
int32_t SlotBinCode(const QByteArray& keyword, const std::vector<TrpPrinterItem>& taken)
{
    for (const SlotCode& entry : kSlotCodes) {
        if (keyword.compare(entry.keyword, Qt::CaseInsensitive) == 0)
            return entry.code;
    }
    uint32_t hash = 2166136261u; // FNV-1a of the keyword in lower case
    for (const char c : keyword.toLower()) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    int32_t code = kFirstOwnBin + static_cast<int32_t>(hash % kOwnBins);
    const auto used = [&taken](int32_t candidate) {
        return std::any_of(taken.begin(), taken.end(),
                           [candidate](const TrpPrinterItem& bin) { return bin.Code == candidate; });
    };
    while (used(code))
        code = code + 1 < kFirstOwnBin + kOwnBins ? code + 1 : kFirstOwnBin;
    return code;
}

// The queue's refusal of a job, with its reason.
platform::Exception JobRefused(const QString& printer, const QString& reason)
{
    return platform::Exception(
        FormatResource(GetResourcesInstance().Get(u"prJobRefused"), {Variant(printer), Variant(reason)}).toStdString());
}

// A message of ours (not the queue's answer) naming the printer.
platform::Exception PrinterError(const char16_t* text, const QString& printer)
{
    return platform::Exception(FormatResource(GetResourcesInstance().Get(text), {Variant(printer)}).toStdString());
}

// Whether the scheduler answers that it has no such queue. Asked directly: libcups's own look-up
// says "does not exist" also when no scheduler answers at all, which says nothing of the queue.
bool QueueGone(const CupsLibrary& cups, const QByteArray& queue)
{
    ipp_t* request = cups.newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/printers/" + QUrl::toPercentEncoding(QString::fromLocal8Bit(queue));
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t* answer = cups.doRequest(CUPS_HTTP_DEFAULT, request, "/");
    const bool gone = answer != nullptr && cups.lastError() == IPP_STATUS_ERROR_NOT_FOUND;
    cups.deleteIpp(answer);
    return gone;
}

// Why the queue did not take a job. A queue removed since the list was read is named as such
// (libcups gives it as "No such file or directory"); any other refusal carries the queue's answer.
platform::Exception SubmitFailure(const CupsLibrary& cups, const QString& printer, const QByteArray& queue)
{
    const QString reason = QString::fromUtf8(cups.lastErrorString());
    if (QueueGone(cups, queue))
        return PrinterError(u"prQueueGone", printer);
    return JobRefused(printer, reason);
}

// Whole millimetres, as the sizes and margins of a printer are given.
double WholeMillimetres(double value)
{
    return RoundHalfEven(value);
}

// The trays of a queue as its description lists them: each one's keyword and the text a user
// knows it by (the keyword where there is none).
struct QueueTrays {
    std::vector<std::pair<QByteArray, QString>> trays;
};

QueueTrays ReadTrays(const QByteArray& queue)
{
    QueueTrays found;
    const CupsLibrary& cups = Cups();
    if (!cups.getPpd)
        return found;
    // A copy of the description in a temporary file of libcups; a queue without one (a raw
    // queue) has no trays to choose.
    const char* copy = cups.getPpd(CUPS_HTTP_DEFAULT, queue.constData());
    if (copy == nullptr)
        return found;
    const QByteArray file(copy);
    if (ppd_file_t* ppd = cups.openPpd(file.constData())) {
        if (const ppd_option_t* slot = cups.findPpdOption(ppd, "InputSlot")) {
            for (int i = 0; i < slot->num_choices; ++i) {
                const ppd_choice_t& choice = slot->choices[i];
                const QString text = QString::fromUtf8(choice.text).trimmed();
                found.trays.emplace_back(QByteArray(choice.choice),
                                         text.isEmpty() ? QString::fromUtf8(choice.choice) : text);
            }
        }
        cups.closePpd(ppd);
    }
    QFile::remove(QFile::decodeName(file));
    return found;
}

} // namespace
#pragma GCC diagnostic pop

int32_t BinCodeOfPaperSource(QPrinter::PaperSource source)
{
    for (const SourceCode& entry : kSourceCodes) {
        if (entry.source == source)
            return entry.code;
    }
    return kDefaultBin;
}

QPrinter::PaperSource PaperSourceOfBinCode(int32_t code)
{
    for (const SourceCode& entry : kSourceCodes) {
        if (entry.code == code)
            return entry.source;
    }
    return QPrinter::Auto;
}

TrpPrinter::TrpPrinter(const QPrinterInfo& info) : TrpCustomPrinter(info.printerName(), info.location()), info_(info)
{
}

TrpPrinter::~TrpPrinter()
{
    // A file printed to ends the canvas on its writer and goes.
    file_.reset();
    if (canvas_->isActive())
        canvas_->end();
}

void TrpPrinter::Init()
{
    if (initialized_)
        return;
    auto printer = std::make_unique<QPrinter>(info_, QPrinter::HighResolution);
    if (!printer->isValid())
        return;
    printer->setFullPage(true);
    printer_ = std::move(printer);
    if (!ReadCapabilities()) {
        printer_.reset();
        return;
    }
    const QPageSize defaultSize = info_.defaultPageSize();
    const int32_t defaultCode = defaultSize.isValid() ? defaultSize.windowsId() : kPaperA4;
    defPaper_ = defaultCode;
    defPaperWidth_ = paperWidth_;
    defPaperHeight_ = paperHeight_;
    defOrientation_ = printer_->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
    paper_ = defPaper_;
    orientation_ = defOrientation_;
    defBin_ = BinCodeOfPaperSource(printer_->paperSource());
    defDuplex_ = 0;

    for (const QPageSize& size : info_.supportedPageSizes()) {
        const int32_t code = size.windowsId();
        if (code <= 0 || code >= kPaperCustom)
            continue;
        papers_.push_back({size.name(), code});
    }
    if (papers_.size() == 1)
        AddTablePapers(true);
    // The queue's trays after "prDefault" (the queue's own choice), each with the code the
    // print options store for it.
    for (const auto& [keyword, text] : ReadTrays(Queue()).trays) {
        const int32_t code = SlotBinCode(keyword, bins_);
        if (code == kDefaultBin || trays_.count(code) != 0)
            continue;
        bins_.push_back({text, code});
        trays_[code] = keyword;
    }
    pending_ = printer_->pageLayout();
    bin_ = -1;
    duplex_ = -1;
    initialized_ = true;
}

bool TrpPrinter::ReadCapabilities()
{
    const int resolution = printer_->resolution();
    if (resolution <= 0) {
        ErrorMessageBox(GetResourcesInstance().Get(u"prNotValid"));
        return false;
    }
    dpi_ = QPoint(resolution, resolution);
    QPageLayout layout = printer_->pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF margins = layout.minimumMargins();
    paperWidth_ = WholeMillimetres(full.width());
    paperHeight_ = WholeMillimetres(full.height());
    leftMargin_ = WholeMillimetres(margins.left());
    topMargin_ = WholeMillimetres(margins.top());
    rightMargin_ = WholeMillimetres(margins.right());
    bottomMargin_ = WholeMillimetres(margins.bottom());
    return true;
}

QPageLayout TrpPrinter::LayoutFor(int32_t code, double width, double height, TPrinterOrientation orientation) const
{
    const QPageLayout::Orientation qtOrientation =
        orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    QPageSize size;
    if (code != kPaperCustom)
        size = QPageSize(QPageSize::id(code));
    if (!size.isValid() || code == kPaperCustom) {
        // Width and height are given in the orientation; the size is portrait.
        const QSizeF portrait = orientation == poLandscape ? QSizeF(height, width) : QSizeF(width, height);
        size = QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    }
    return QPageLayout(size, qtOrientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool TrpPrinter::ApplyLayout(const QPageLayout& layout)
{
    // Paper and orientation only: the queue gives the sheet its own unprintable margins. (A layout
    // without margins is refused by a queue that has some, and every sheet stayed on the queue's
    // default paper, a landscape page cut off on a portrait sheet.)
    const bool turned = printer_->setPageOrientation(layout.orientation());
    return printer_->setPageSize(layout.pageSize()) && turned;
}

void TrpPrinter::SetViewParams(int32_t paperSize, double paperWidth, double paperHeight,
                               TPrinterOrientation orientation)
{
    if (printer_ == nullptr)
        return;
    if (paperSize == kPaperCustom) {
        SetViewParams(kPaperA4, 0, 0, orientation);
        paper_ = kPaperCustom;
        paperWidth_ = paperWidth;
        paperHeight_ = paperHeight;
        return;
    }
    if (!ApplyLayout(LayoutFor(paperSize, paperWidth, paperHeight, orientation)) || !ReadCapabilities())
        return;
    paper_ = paperSize;
    orientation_ = orientation;
}

void TrpPrinter::SetPrintParams(int32_t paperSize, double paperWidth, double paperHeight,
                                TPrinterOrientation orientation, int32_t bin, int32_t duplex, int32_t copies)
{
    if (printer_ == nullptr)
        return;
    int32_t source = bin;
    if (bin == kDefaultBin)
        source = bin_ >= 0 ? bin_ : defBin_;
    // A bin the queue lacks (a template made for another printer) leaves the tray to the queue.
    const auto tray = trays_.find(source);
    pendingTray_ = tray != trays_.end() ? tray->second : QByteArray();
    // The queue takes its tray per job: the sheets from another tray are a job of their own,
    // sent after the sheets before them, which keep what they were printed with. (A document
    // added to a job keeps the job's options.) A file printed to holds every sheet.
    if (printing_ && pageStarted_ && pendingTray_ != runTray_ && FileName.isEmpty())
        EndRun();
    pending_ = LayoutFor(paperSize, paperWidth, paperHeight, orientation);
    if (!printing_)
        ApplyLayout(pending_);
    // The copies are the job's: set before its first sheet begins (once it has, Qt keeps them
    // and warns on stderr), and the same for every sheet of one print.
    if (!canvas_->isActive()) {
        printer_->setCopyCount(std::max(1, copies));
        // Uncollated copies: collated ones are printed as passes.
        printer_->setCollateCopies(false);
    }
    printer_->setPaperSource(PaperSourceOfBinCode(source));
    QPrinter::DuplexMode mode = QPrinter::DuplexAuto;
    switch (duplex) {
    case 1: mode = QPrinter::DuplexLongSide; break;
    case 2: mode = QPrinter::DuplexShortSide; break;
    case 3: mode = QPrinter::DuplexNone; break;
    default: break;
    }
    // The properties dialog's choice, as the device numbers it: 1 one-sided, 2 long edge, 3 short.
    switch (duplex_) {
    case 1: mode = QPrinter::DuplexNone; break;
    case 2: mode = QPrinter::DuplexLongSide; break;
    case 3: mode = QPrinter::DuplexShortSide; break;
    default: break;
    }
    printer_->setDuplex(mode);
    paper_ = paperSize;
    orientation_ = orientation;
    // The sizes of the paper to come.
    QPageLayout layout = pending_;
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    if (paperSize == kPaperCustom) {
        paperWidth_ = paperWidth;
        paperHeight_ = paperHeight;
    } else {
        paperWidth_ = WholeMillimetres(full.width());
        paperHeight_ = WholeMillimetres(full.height());
    }
    if (!printing_)
        ReadCapabilities();
}

void TrpPrinter::BeginDoc()
{
    if (printer_ == nullptr)
        throw platform::Exception(GetResourcesInstance().Get(u"prNotValid").toStdString());
    printer_->setDocName(Title.isEmpty() ? QString::fromLatin1(kDefaultJobTitle) : Title);
    if (FileName.isEmpty()) {
        // A name without the ".pdf" ending keeps the queue's own engine (its papers and margins).
        auto spool = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/daxprint-XXXXXX"));
        if (!spool->open())
            RaiseCannotCreate(spool->fileTemplate(), spool->errorString());
        spool->close();
        printer_->setOutputFormat(QPrinter::NativeFormat);
        printer_->setOutputFileName(spool->fileName());
        spool_ = std::move(spool);
    } else {
        // Printed into a file: a PDF written as the PDF-file printer writes its own (Qt's
        // printer would write it by name, every photograph in three channels), at the queue's
        // resolution, on the paper each sheet asks for.
        file_ = std::make_unique<TrpPdfFileJob>(FileName, Title, dpi_.x());
    }
    printing_ = true;
    pageStarted_ = false;
}

void TrpPrinter::BeginPage()
{
    if (!printing_)
        return;
    ApplyLayout(pending_);
    int unit = 1; // of the page in the file printed to (PdfPageUnit)
    if (file_ != nullptr) {
        // The paper's corner is the page's (no margins of the file's own), as on the queue. A
        // sheet past what readers take keeps its printed size in a unit of its own, as the
        // PDF-file printer writes it: the page that many times smaller, and the drawing with it.
        const QSizeF paper = pending_.fullRect(QPageLayout::Millimeter).size();
        unit = PdfPageUnit(paper.width() * 72 / kMillimetresPerInch, paper.height() * 72 / kMillimetresPerInch);
        const QPageLayout sheet =
            unit == 1 ? pending_
                      : QPageLayout(QPageSize(paper / unit, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        if (!file_->BeginSheet(*canvas_, sheet, unit)) {
            printing_ = false;
            throw platform::Exception(GetResourcesInstance().Get(u"prNotValid").toStdString());
        }
        pageStarted_ = true;
    } else if (!pageStarted_) {
        if (!canvas_->begin(printer_.get())) {
            printing_ = false;
            throw platform::Exception(GetResourcesInstance().Get(u"prNotValid").toStdString());
        }
        pageStarted_ = true;
        runTray_ = pendingTray_;
    } else {
        printer_->newPage();
    }
    // Drawing measures from the printable corner.
    canvas_->resetTransform();
    canvas_->scale(1.0 / unit, 1.0 / unit);
    canvas_->translate(leftMargin_ * dpi_.x() / kMillimetresPerInch, topMargin_ * dpi_.y() / kMillimetresPerInch);
}

void TrpPrinter::EndPage() {}

void TrpPrinter::EndDoc()
{
    Finish(true);
}

void TrpPrinter::Abort()
{
    rawSpool_.reset();
    Finish(false);
}

TrpPrinter::Run TrpPrinter::TakeRun()
{
    Run run;
    run.spool = std::move(spool_);
    if (printer_ != nullptr) {
        run.layout = printer_->pageLayout();
        run.copies = printer_->copyCount();
        run.collate = printer_->collateCopies();
        run.duplex = printer_->duplex();
    }
    run.tray = runTray_;
    return run;
}

void TrpPrinter::EndRun()
{
    canvas_->end();
    runs_.push_back(TakeRun());
    auto spool = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/daxprint-XXXXXX"));
    if (!spool->open())
        RaiseCannotCreate(spool->fileTemplate(), spool->errorString());
    spool->close();
    printer_->setOutputFileName(spool->fileName());
    spool_ = std::move(spool);
    pageStarted_ = false;
}

void TrpPrinter::Finish(bool handOn)
{
    // A file printed to and not handed on goes with its writer: an earlier one stays. (The
    // canvas on it ends with the job's file, which keeps what the writer writes as it ends.)
    const std::unique_ptr<TrpPdfFileJob> file = std::move(file_);
    if (file == nullptr && canvas_->isActive())
        canvas_->end();
    std::vector<Run> runs = std::move(runs_);
    runs_.clear();
    const bool drawn = handOn && printing_ && pageStarted_ && (spool_ != nullptr || file != nullptr);
    // What the job asked for, before the printer's defaults come back.
    runs.push_back(TakeRun());
    printing_ = false;
    pageStarted_ = false;
    runTray_.clear();
    pendingTray_.clear();
    bin_ = -1;
    duplex_ = -1;
    if (printer_ != nullptr) {
        printer_->setPaperSource(PaperSourceOfBinCode(defBin_));
        printer_->setDuplex(QPrinter::DuplexAuto);
        printer_->setOutputFileName(QString());
        printer_->setOutputFormat(QPrinter::NativeFormat);
    }
    if (file != nullptr) {
        file->Finish(drawn);
        return;
    }
    if (drawn)
        SubmitRuns(runs);
}

void TrpPrinter::SubmitRuns(const std::vector<Run>& runs) const
{
    // The runs are one print: a run the queue refuses takes back the runs it took before.
    std::vector<int> sent;
    try {
        for (const Run& run : runs)
            sent.push_back(Submit(run.spool->fileName(), run.layout, run.copies, run.collate, run.duplex, run.tray));
    } catch (...) {
        const CupsLibrary& cups = Cups();
        const QByteArray queue = Queue();
        for (const int job : sent)
            cups.cancelJob(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        throw;
    }
}

int TrpPrinter::Submit(const QString& spool, const QPageLayout& layout, int copies, bool collate,
                       QPrinter::DuplexMode duplex, const QByteArray& tray) const
{
    // The options Qt's own spooling gives a job. The sheets carry their orientation (a landscape
    // sheet is a page wider than high), so the queue is not asked to turn them.
    const CupsLibrary& cups = Cups();
    if (!cups.printFile)
        throw JobRefused(Name(), cups.error);
    cups_option_t* options = nullptr;
    int count = 0;
    count = cups.addOption("media", layout.pageSize().key().toUtf8().constData(), count, &options);
    if (copies > 1) {
        count = cups.addOption("copies", QByteArray::number(copies).constData(), count, &options);
        if (collate)
            count = cups.addOption("Collate", "True", count, &options);
    }
    const char* sides = "one-sided";
    switch (duplex) {
    case QPrinter::DuplexAuto:
        sides = layout.orientation() == QPageLayout::Portrait ? "two-sided-long-edge" : "two-sided-short-edge";
        break;
    case QPrinter::DuplexLongSide: sides = "two-sided-long-edge"; break;
    case QPrinter::DuplexShortSide: sides = "two-sided-short-edge"; break;
    default: break;
    }
    count = cups.addOption("sides", sides, count, &options);
    if (!tray.isEmpty())
        count = cups.addOption("InputSlot", tray.constData(), count, &options);
    const QByteArray queue = Queue();
    const int job = cups.printFile(queue.constData(), QFile::encodeName(spool).constData(),
                                  printer_->docName().toUtf8().constData(), count, options);
    cups.freeOptions(count, options);
    if (job == 0)
        throw JobRefused(Name(), QString::fromUtf8(cups.lastErrorString()));
    return job;
}

QByteArray TrpPrinter::Queue() const
{
    return Name().section(u'/', 0, 0).toLocal8Bit();
}

void TrpPrinter::BeginRAWDoc()
{
    // A second job would drop the bytes of the first: the first goes on.
    if (rawSpool_ != nullptr)
        throw PrinterError(u"prRawJobOpen", Name());
    auto spool = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/daxraw-XXXXXX"));
    if (!spool->open())
        RaiseCannotCreate(spool->fileTemplate(), spool->errorString());
    rawSpool_ = std::move(spool);
}

void TrpPrinter::WriteRAWDoc(const QByteArray& buf)
{
    if (rawSpool_ == nullptr)
        throw PrinterError(u"prRawNoJob", Name());
    if (rawSpool_->write(buf) != buf.size()) {
        const std::unique_ptr<QTemporaryFile> spool = std::move(rawSpool_);
        RaiseCannotCreate(spool->fileName(), spool->errorString());
    }
}

void TrpPrinter::EndRAWDoc()
{
    if (rawSpool_ == nullptr)
        throw PrinterError(u"prRawNoJobToEnd", Name());
    // The job ends here whatever the queue answers: its bytes go with the spool file.
    const std::unique_ptr<QTemporaryFile> spool = std::move(rawSpool_);
    if (!spool->flush() || !spool->seek(0))
        RaiseCannotCreate(spool->fileName(), spool->errorString());
    SubmitRaw(*spool);
}

void TrpPrinter::SubmitRaw(QTemporaryFile& spool) const
{
    const CupsLibrary& cups = Cups();
    if (!cups.createJob)
        throw JobRefused(Name(), cups.error);
    const QByteArray queue = Queue();
    const QByteArray title = (Title.isEmpty() ? QString::fromLatin1(kDefaultJobTitle) : Title).toUtf8();
    const int job = cups.createJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(), 0, nullptr);
    if (job == 0)
        throw SubmitFailure(cups, Name(), queue);
    // One document, the job's last, in the raw format: no filter of the queue touches it.
    bool sent = cups.startDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1) ==
                HTTP_STATUS_CONTINUE;
    while (sent && !spool.atEnd()) {
        const QByteArray chunk = spool.read(1 << 16);
        sent = !chunk.isEmpty() && cups.writeRequestData(CUPS_HTTP_DEFAULT, chunk.constData(),
                                                         static_cast<size_t>(chunk.size())) == HTTP_STATUS_CONTINUE;
    }
    // Finishing reads the queue's answer, also after a failed write.
    const bool finished = cups.finishDocument(CUPS_HTTP_DEFAULT, queue.constData()) == IPP_STATUS_OK;
    if (!sent || !finished) {
        const platform::Exception failure = SubmitFailure(cups, Name(), queue);
        cups.cancelJob(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        throw failure;
    }
}

void TrpPrinter::PropertiesDlg()
{
    if (printer_ == nullptr)
        return;
    const QPrinter::DuplexMode before = printer_->duplex();
    QPageSetupDialog dialog(printer_.get());
    // Qt's dialog offers no tray: the queue's trays are offered below its settings.
    QComboBox* trays = nullptr;
    if (auto* layout = qobject_cast<QBoxLayout*>(dialog.layout()); layout != nullptr && bins_.size() > 1) {
        auto* row = new QWidget(&dialog);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(GetResourcesInstance().Get(u"2711") + u':', row);
        trays = new QComboBox(row);
        trays->setObjectName(QStringLiteral("TraysCB"));
        for (const TrpPrinterItem& bin : bins_)
            trays->addItem(bin.Name, bin.Code);
        trays->setCurrentIndex(std::max(0, trays->findData(bin_ >= 0 ? bin_ : kDefaultBin)));
        label->setBuddy(trays);
        rowLayout->addWidget(label);
        rowLayout->addWidget(trays, 1);
        layout->insertWidget(std::max(0, layout->count() - 1), row);
    }
    if (ReportServices::Ui().RunModal(dialog, QStringLiteral("QPageSetupDialog")) != mrOk)
        return;
    bin_ = trays != nullptr ? trays->currentData().toInt() : BinCodeOfPaperSource(printer_->paperSource());
    if (printer_->duplex() != before) {
        switch (printer_->duplex()) {
        case QPrinter::DuplexNone: duplex_ = 1; break;
        case QPrinter::DuplexLongSide: duplex_ = 2; break;
        case QPrinter::DuplexShortSide: duplex_ = 3; break;
        default: break;
        }
    }
    pending_ = printer_->pageLayout();
    ReadCapabilities();
}
