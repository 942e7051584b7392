#include "rpPdfFilePrinter.h"

#include "rpPdfTextMaps.h"

#include "report/core/gui/DerivedFaces.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"

#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

#include <memory>
#include <utility>

namespace {

constexpr int kPdfPrinterDpi = 600;

[[noreturn]] void RefuseRaw(const QString& printer)
{
    throw platform::Exception(
        FormatResource(GetResourcesInstance().Get(u"prRawNotTaken"), {Variant(printer)}).toStdString());
}

} // namespace

TrpPdfFilePrinter::TrpPdfFilePrinter() : TrpCustomPrinter(PdfFilePrinterName(), QString()) {}

TrpPdfFilePrinter::~TrpPdfFilePrinter()
{
    if (printing_)
        Finish(false);
}

void TrpPdfFilePrinter::Init()
{
    if (initialized_)
        return;
    dpi_ = QPoint(kPdfPrinterDpi, kPdfPrinterDpi);
    AddTablePapers(true);
    SetTablePaper(kPaperA4, 0, 0, poPortrait, 0);
    defPaper_ = kPaperA4;
    defPaperWidth_ = paperWidth_;
    defPaperHeight_ = paperHeight_;
    defOrientation_ = poPortrait;
    bin_ = -1;
    duplex_ = -1;
    initialized_ = true;
}

void TrpPdfFilePrinter::SetViewParams(int32_t paperSize, double paperWidth, double paperHeight,
                                      TPrinterOrientation orientation)
{
    SetTablePaper(paperSize, paperWidth, paperHeight, orientation, 0);
}

void TrpPdfFilePrinter::SetPrintParams(int32_t paperSize, double paperWidth, double paperHeight,
                                       TPrinterOrientation orientation, int32_t, int32_t, int32_t)
{
    SetTablePaper(paperSize, paperWidth, paperHeight, orientation, 0);
}

QPageLayout TrpPdfFilePrinter::CurrentLayout() const
{
    // The size is taken as it is in the current orientation, so a landscape sheet is a page
    // wider than high.
    const QPageSize size(QSizeF(paperWidth_, paperHeight_), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void TrpPdfFilePrinter::BeginDoc()
{
    if (printing_)
        Finish(false);
    if (FileName.isEmpty())
        throw platform::Exception(GetResourcesInstance().Get(u"prNoPdfFileName").toStdString());
    auto file = std::make_unique<QSaveFile>(FileName);
    if (!file->open(QIODevice::WriteOnly))
        RaiseCannotCreate(FileName, file->errorString());
    file_ = std::move(file);
    device_ = std::make_unique<TrpRecordingDevice>(file_.get());
    device_->open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(device_.get());
    writer_->setResolution(kPdfPrinterDpi);
    writer_->setTitle(Title.isEmpty() ? QString::fromLatin1(kDefaultJobTitle) : Title);
    writer_->setCreator(QStringLiteral("DaxConfig"));
    sheetsWritten_ = 0;
    printing_ = true;
}

void TrpPdfFilePrinter::BeginPage()
{
    if (!printing_)
        return;
    if (pageOpen_)
        EndPage();
    TrpPrinterCanvas& file = *ownCanvas_;
    writer_->setPageLayout(CurrentLayout());
    if (sheetsWritten_ == 0)
        file.begin(writer_.get());
    else
        writer_->newPage();
    file.resetTransform();
    file.setClipping(false);
    ++sheetsWritten_;
    pageOpen_ = true;
}

void TrpPdfFilePrinter::BeginRAWDoc()
{
    RefuseRaw(Name());
}

void TrpPdfFilePrinter::WriteRAWDoc(const QByteArray&)
{
    RefuseRaw(Name());
}

void TrpPdfFilePrinter::EndRAWDoc()
{
    RefuseRaw(Name());
}

void TrpPdfFilePrinter::EndPage()
{
    pageOpen_ = false;
}

void TrpPdfFilePrinter::EndDoc()
{
    if (pageOpen_)
        EndPage();
    Finish(true);
}

void TrpPdfFilePrinter::Abort()
{
    Finish(false);
}

void TrpPdfFilePrinter::Finish(bool keep)
{
    pageOpen_ = false;
    // The writer writes the file's fonts, text maps and trailer when it ends.
    if (device_ != nullptr)
        device_->Record();
    if (ownCanvas_->isActive())
        ownCanvas_->end();
    writer_.reset();
    const std::unique_ptr<TrpRecordingDevice> device = std::move(device_);
    std::unique_ptr<QSaveFile> file = std::move(file_);
    printing_ = false;
    if (file == nullptr)
        return;
    // A job without a sheet writes no file: an earlier one stays.
    if (!keep || sheetsWritten_ == 0) {
        file->cancelWriting();
        return;
    }
    // Letters past the basic plane read as themselves.
    if (device != nullptr) {
        const QByteArray update =
            TextMapsUpdate(device->Recorded(), device->Written() - device->Recorded().size(), PrintedPrivateReadings());
        if (!update.isEmpty() && file->write(update) != update.size()) {
            const QString reason = file->errorString();
            file->cancelWriting();
            RaiseCannotCreate(FileName, reason);
        }
    }
    if (!file->commit())
        RaiseCannotCreate(FileName, file->errorString());
}
