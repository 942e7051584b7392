#pragma once

// The built-in printer that writes a PDF file: 600 dots per inch, no unprintable margins, the
// papers of the paper table, each sheet at the paper and orientation set for it. Text stays
// text, with the fonts embedded (the drawing's glyph runs come from the font files; see
// PrintedRawFont). The file is written into a temporary file beside it and put in
// place only when the job ends, so a failed or stopped job leaves an earlier file whole; letters
// past the basic plane get their text in the file's text maps then (rpPdfTextMaps.h). A PDF
// has no copies: the printer makes none, and printing draws a sheet of several copies that
// many times. A greyscale photograph is written as its brightness alone, a one-channel JPEG, as
// the PDF export writes it (Qt's engine would write its three channels).

#include "rpPrinter.h"

#include <QPageLayout>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QPdfWriter;
class CheckedSaveFile;
class TrpRecordingDevice;
class TrpPdfGreyPhotographs;

// The PDF file of one job that Qt's engine writes, as a PDF written for paper is written: into
// a temporary file beside it that takes its place only when the job ends well, a greyscale
// photograph as its brightness alone, letters past the basic plane with their text and sheets
// past what readers take in a unit of their own. The PDF-file printer's and a queue's printed
// into a file alike.
class TrpPdfFileJob {
public:
    // The job's file, `fileName`, written at `dpi` dots per inch under the title `title`; raises
    // when its temporary file cannot be created.
    TrpPdfFileJob(const QString& fileName, const QString& title, int dpi);
    // A job not finished drops its file (the painter ends on the writer first).
    ~TrpPdfFileJob();
    TrpPdfFileJob(const TrpPdfFileJob&) = delete;
    TrpPdfFileJob& operator=(const TrpPdfFileJob&) = delete;

    // Begins a sheet of `layout` whose page is in the unit `unit` (PdfPageUnit): the painter
    // begins on the file's writer with the first one. False when it could not.
    bool BeginSheet(QPainter& painter, const QPageLayout& layout, int unit);
    int32_t Sheets() const { return int32_t(sheetUnits_.size()); }
    // Ends the job and the painter on it; `keep` puts the file in place when a sheet was written
    // (a job without one writes no file: an earlier one stays), otherwise it is dropped. A
    // refused write, and a file the engine wrote otherwise than it is read here, are raised, the
    // earlier file left as it was.
    void Finish(bool keep);

private:
    // Keeps the page object among `written` (the bytes of the last sheet's page) in its unit.
    void KeepPageInUnit(const QByteArray& written);

    QString fileName_;
    std::unique_ptr<CheckedSaveFile> file_;
    std::unique_ptr<TrpRecordingDevice> device_;   // the writer's, into file_
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<TrpPdfGreyPhotographs> greys_; // into device_, for writer_
    QPainter* painter_ = nullptr;                  // begun on writer_
    std::vector<int> sheetUnits_;                                  // of each sheet begun
    std::vector<std::pair<QByteArray, QByteArray>> pagesInUnits_; // number, page object
    QByteArray head_;        // what the engine wrote as the document began
    bool unitsLost_ = false; // a sheet's page object was not found where the engine writes it
};

class TrpPdfFilePrinter : public TrpCustomPrinter {
public:
    TrpPdfFilePrinter();
    ~TrpPdfFilePrinter() override;

    void Init() override;
    void Abort() override;
    // Refuses without a file name ("prNoPdfFileName"), and when the file cannot be created.
    void BeginDoc() override;
    void BeginPage() override;
    // A PDF file holds pages, not a printer's commands: refused ("prRawNotTaken"), and so are the
    // bytes and the end of a raw job, which this printer never has.
    void BeginRAWDoc() override;
    void EndDoc() override;
    void EndPage() override;
    void EndRAWDoc() override;
    void WriteRAWDoc(const QByteArray&) override;
    void SetViewParams(int32_t paperSize, double paperWidth, double paperHeight,
                       TPrinterOrientation orientation) override;
    void SetPrintParams(int32_t paperSize, double paperWidth, double paperHeight, TPrinterOrientation orientation,
                        int32_t bin, int32_t duplex, int32_t copies) override;
    void PropertiesDlg() override {}
    bool MakesCopies() const override { return false; }

    // Sheets written into the file of the job in progress or the last one.
    int32_t SheetsWritten() const { return sheetsWritten_; }

private:
    // Ends the job; `keep` puts the file in place, otherwise it is dropped.
    void Finish(bool keep);
    QPageLayout CurrentLayout() const;
    // The unit of the paper set (PdfPageUnit), and the dots per inch of a page in it.
    void TakePaperUnit();

    std::unique_ptr<TrpPdfFileJob> job_;
    int32_t sheetsWritten_ = 0;
    bool pageOpen_ = false;
    int unit_ = 1; // of the paper set now
};
