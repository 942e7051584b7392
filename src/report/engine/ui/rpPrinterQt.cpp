#include "rpPrinterQt.h"

#include "report/core/Rounding.h"
#include "report/core/Services.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"
#include "report/model/rpUtils.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMetaEnum>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>

#include <cups/cups.h>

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

} // namespace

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
    // Qt's printing interface does not list a queue's input slots: the bins are "prDefault"
    // only, and a bin a page asks for reaches the queue as Qt's paper source.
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
    pending_ = LayoutFor(paperSize, paperWidth, paperHeight, orientation);
    if (!printing_)
        ApplyLayout(pending_);
    printer_->setCopyCount(std::max(1, copies));
    // Uncollated copies: collated ones are printed as passes.
    printer_->setCollateCopies(false);
    int32_t source = bin;
    if (bin == kDefaultBin)
        source = bin_ >= 0 ? bin_ : defBin_;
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
    // A name without the ".pdf" ending keeps the queue's own engine (its papers and margins).
    auto spool = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/daxprint-XXXXXX"));
    if (!spool->open())
        RaiseCannotCreate(spool->fileTemplate(), spool->errorString());
    spool->close();
    printer_->setOutputFormat(FileName.isEmpty() ? QPrinter::NativeFormat : QPrinter::PdfFormat);
    printer_->setOutputFileName(spool->fileName());
    spool_ = std::move(spool);
    printing_ = true;
    pageStarted_ = false;
}

void TrpPrinter::BeginPage()
{
    if (!printing_)
        return;
    ApplyLayout(pending_);
    if (!pageStarted_) {
        if (!canvas_->begin(printer_.get())) {
            printing_ = false;
            throw platform::Exception(GetResourcesInstance().Get(u"prNotValid").toStdString());
        }
        pageStarted_ = true;
    } else {
        printer_->newPage();
    }
    // Drawing measures from the printable corner.
    canvas_->resetTransform();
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

void TrpPrinter::Finish(bool handOn)
{
    if (canvas_->isActive())
        canvas_->end();
    const std::unique_ptr<QTemporaryFile> spool = std::move(spool_);
    const bool drawn = handOn && printing_ && pageStarted_ && spool != nullptr;
    // What the job asked for, before the printer's defaults come back.
    const QPageLayout layout = printer_ != nullptr ? printer_->pageLayout() : QPageLayout();
    const int copies = printer_ != nullptr ? printer_->copyCount() : 1;
    const bool collate = printer_ != nullptr && printer_->collateCopies();
    const QPrinter::DuplexMode duplex = printer_ != nullptr ? printer_->duplex() : QPrinter::DuplexNone;
    printing_ = false;
    pageStarted_ = false;
    bin_ = -1;
    duplex_ = -1;
    if (printer_ != nullptr) {
        printer_->setPaperSource(PaperSourceOfBinCode(defBin_));
        printer_->setDuplex(QPrinter::DuplexAuto);
        printer_->setOutputFileName(QString());
        printer_->setOutputFormat(QPrinter::NativeFormat);
    }
    if (!drawn)
        return;
    if (FileName.isEmpty()) {
        Submit(spool->fileName(), layout, copies, collate, duplex);
        return;
    }
    if (!spool->open())
        RaiseCannotCreate(FileName, spool->errorString());
    QSaveFile target(FileName);
    if (!target.open(QIODevice::WriteOnly))
        RaiseCannotCreate(FileName, target.errorString());
    while (!spool->atEnd()) {
        const QByteArray chunk = spool->read(1 << 20);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size())
            break;
    }
    if (!spool->atEnd() || !target.commit())
        RaiseCannotCreate(FileName, target.errorString());
}

void TrpPrinter::Submit(const QString& spool, const QPageLayout& layout, int copies, bool collate,
                        QPrinter::DuplexMode duplex) const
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
    const QByteArray queue = Queue();
    const int job = cups.printFile(queue.constData(), QFile::encodeName(spool).constData(),
                                  printer_->docName().toUtf8().constData(), count, options);
    cups.freeOptions(count, options);
    if (job == 0)
        throw JobRefused(Name(), QString::fromUtf8(cups.lastErrorString()));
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
    if (ReportServices::Ui().RunModal(dialog, QStringLiteral("QPageSetupDialog")) != mrOk)
        return;
    bin_ = BinCodeOfPaperSource(printer_->paperSource());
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
