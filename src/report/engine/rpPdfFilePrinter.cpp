#include "rpPdfFilePrinter.h"

#include "rpPdfTextMaps.h"

#include "report/core/OutputFiles.h"
#include "report/core/PdfPageUnit.h"
#include "report/core/gui/DeviceImages.h"
#include "report/core/gui/DerivedFaces.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"

#include "platform/Files.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageSize>
#include <QPdfWriter>

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr int kPdfPrinterDpi = 600;

[[noreturn]] void RefuseRaw(const QString& printer)
{
    throw platform::Exception(
        FormatResource(GetResourcesInstance().Get(u"prRawNotTaken"), {Variant(printer)}).toStdString());
}

// The quality Qt's engine writes a colour photograph's JPEG at: a grey one looks as good.
constexpr int kPhotographQuality = 94;

// The brightness of a picture whose every pixel is grey, as a one-channel JPEG; empty when it
// cannot be written.
QByteArray GreyJpeg(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QImage grey(rgb.size(), QImage::Format_Grayscale8);
    if (rgb.isNull() || grey.isNull())
        return {};
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* to = grey.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            to[x] = uchar(qRed(from[x]));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kPhotographQuality);
    return writer.write(grey) ? jpeg : QByteArray();
}

} // namespace

// Greyscale photographs written as their brightness alone: the image object Qt's engine writes
// for one (a JPEG of three channels) is held back as it is written and goes to the file with a
// one-channel JPEG in its place; the file's cross-reference table is moved to match when the
// job ends.
class TrpPdfGreyPhotographs : public TrpGreyPhotographs {
public:
    explicit TrpPdfGreyPhotographs(TrpRecordingDevice& device) : device_(device) {}

    void Before(const QImage& image) override
    {
        image_ = image;
        device_.Hold();
    }

    void After() override
    {
        const QImage image = std::exchange(image_, QImage());
        const QByteArray held = device_.Held();
        const PdfRgbJpeg found = RgbJpegImageIn(held);
        QByteArray jpeg;
        try {
            if (found.DataFrom >= 0)
                jpeg = GreyJpeg(image);
        } catch (const std::bad_alloc&) {
            // Told as a drawing ends, however it ends: the engine's own object is written.
        }
        if (jpeg.isEmpty()) {
            device_.PutHeld(held, {});
            return;
        }
        const PdfGreyJpeg grey = WithGreyJpeg(held, found, jpeg);
        device_.PutHeld(grey.Bytes, grey.Moves);
    }

private:
    TrpRecordingDevice& device_;
    QImage image_;
};

TrpPdfFileJob::TrpPdfFileJob(const QString& fileName, const QString& title, int dpi) : fileName_(fileName)
{
    file_ = std::make_unique<CheckedSaveFile>(fileName);
    device_ = std::make_unique<TrpRecordingDevice>(file_.get());
    device_->open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(device_.get());
    writer_->setResolution(dpi);
    writer_->setTitle(title.isEmpty() ? QString::fromLatin1(kDefaultJobTitle) : title);
    writer_->setCreator(QStringLiteral("DaxConfig"));
    greys_ = std::make_unique<TrpPdfGreyPhotographs>(*device_);
    SetGreyPhotographsOf(writer_.get(), greys_.get());
}

TrpPdfFileJob::~TrpPdfFileJob()
{
    if (writer_ != nullptr)
        Finish(false);
}

void TrpPdfFileJob::KeepPageInUnit(const QByteArray& written)
{
    const QByteArray page = PageObjectInUnit(written, sheetUnits_.back());
    if (!page.isEmpty())
        pagesInUnits_.emplace_back(page.left(page.indexOf(' ')), page);
    else
        unitsLost_ = true;
}

bool TrpPdfFileJob::BeginSheet(QPainter& painter, const QPageLayout& layout, int unit)
{
    if (writer_ == nullptr)
        return false;
    writer_->setPageLayout(layout);
    if (sheetUnits_.empty()) {
        // The engine writes the document's catalog as it begins: kept, to be given the
        // version of pages in a unit of their own.
        device_->Record();
        const bool begun = painter.begin(writer_.get());
        head_ = device_->Recorded();
        device_->StopRecording();
        if (!begun)
            return false;
        painter_ = &painter;
    } else {
        // The engine writes the sheet before this one now; in a unit of its own, its page
        // object is kept to be given the unit once the file is written.
        const bool inUnit = sheetUnits_.back() != 1;
        if (inUnit)
            device_->Record();
        writer_->newPage();
        if (inUnit) {
            KeepPageInUnit(device_->Recorded());
            device_->StopRecording();
        }
    }
    sheetUnits_.push_back(unit);
    return true;
}

void TrpPdfFileJob::Finish(bool keep)
{
    // The writer writes the file's fonts, text maps and trailer when it ends: held, to be
    // written with its offsets where the file has them.
    if (device_ != nullptr)
        device_->Hold();
    if (painter_ != nullptr && painter_->isActive() && painter_->device() == writer_.get())
        painter_->end();
    painter_ = nullptr;
    if (writer_ != nullptr)
        SetGreyPhotographsOf(writer_.get(), nullptr);
    writer_.reset();
    greys_.reset();
    std::unique_ptr<CheckedSaveFile> file = std::move(file_);
    const std::unique_ptr<TrpRecordingDevice> device = std::move(device_); // into file: goes first
    // A job without a sheet writes no file: an earlier one stays (the file not committed goes
    // with its writer). The PDF writer does not look at what its writes answer: a refused one
    // is raised here.
    if (file == nullptr || !keep || sheetUnits_.empty())
        return;
    // Letters past the basic plane read as themselves, and sheets past what readers take keep
    // their printed size in a unit of their own (a refused write is raised by the commit).
    if (device != nullptr) {
        // A refused write is the reason the file is not written, whatever the engine's tail
        // holds after it (the engine may have written no more).
        if (file->Refused())
            file->RaiseRefusal();
        QByteArray tail = device->Held();
        if (device->Moved())
            tail = WithOffsetsMoved(tail, [&device](qint64 offset) { return device->InFile(offset); });
        if (tail.isEmpty())
            throw platform::Exception(
                FormatResource(GetResourcesInstance().Get(u"prPdfGreyPhotographs"), {Variant(fileName_)}).toStdString());
        device->PutHeld(tail, {});
        PdfObjects objects = TextMapsObjects(tail, PrintedPrivateReadings());
        // The last sheet's page is in the tail.
        if (sheetUnits_.back() != 1)
            KeepPageInUnit(tail);
        PdfObjects pages = std::move(pagesInUnits_);
        if (!pages.empty()) {
            const QByteArray catalog = CatalogOfVersion(head_, tail, "1.6");
            if (catalog.isEmpty())
                unitsLost_ = true;
            else
                pages.emplace_back(catalog.left(catalog.indexOf(' ')), catalog);
        }
        // A sheet the engine wrote otherwise than it is read here would be a page of the wrong
        // size: the job fails rather than leave such a file.
        if (unitsLost_)
            throw platform::Exception(
                FormatResource(GetResourcesInstance().Get(u"prPdfPageUnit"), {Variant(fileName_)}).toStdString());
        objects.insert(objects.end(), pages.begin(), pages.end());
        const QByteArray update = PdfUpdate(tail, device->Written() - tail.size(), objects);
        if (!update.isEmpty())
            file->write(update);
    }
    file->Commit();
}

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
    TakePaperUnit();
}

void TrpPdfFilePrinter::SetPrintParams(int32_t paperSize, double paperWidth, double paperHeight,
                                       TPrinterOrientation orientation, int32_t, int32_t, int32_t)
{
    SetTablePaper(paperSize, paperWidth, paperHeight, orientation, 0);
    TakePaperUnit();
}

void TrpPdfFilePrinter::TakePaperUnit()
{
    constexpr double kPointsPerMillimetre = 72 / 25.4;
    unit_ = PdfPageUnit(paperWidth_ * kPointsPerMillimetre, paperHeight_ * kPointsPerMillimetre);
    // Qt's engine writes the page in points of the unit: the sheet drawn at 600 dots per inch of
    // the paper is as many dots of a page `unit_` times smaller.
    dpi_ = QPoint(kPdfPrinterDpi / unit_, kPdfPrinterDpi / unit_);
}

QPageLayout TrpPdfFilePrinter::CurrentLayout() const
{
    // The size is taken as it is in the current orientation, so a landscape sheet is a page
    // wider than high; a sheet past what readers take, in its unit.
    const QPageSize size(QSizeF(paperWidth_ / unit_, paperHeight_ / unit_), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void TrpPdfFilePrinter::BeginDoc()
{
    if (printing_)
        Finish(false);
    if (FileName.isEmpty())
        throw platform::Exception(GetResourcesInstance().Get(u"prNoPdfFileName").toStdString());
    job_ = std::make_unique<TrpPdfFileJob>(FileName, Title, kPdfPrinterDpi);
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
    job_->BeginSheet(file, CurrentLayout(), unit_);
    file.resetTransform();
    file.setClipping(false);
    sheetsWritten_ = job_->Sheets();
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
    printing_ = false;
    const std::unique_ptr<TrpPdfFileJob> job = std::move(job_);
    if (job != nullptr)
        job->Finish(keep);
}
