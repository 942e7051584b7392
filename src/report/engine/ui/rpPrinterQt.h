#pragma once

// A printer of the system through Qt's printing support (CUPS queues): its papers, resolution
// and margins from the queue, its bins from the trays of the queue's description, and the
// sheets of a job drawn on a QPrinter. The paper corner is the origin of each sheet; the canvas
// is moved by the unprintable margins so that drawing measures from the printable corner, as
// callers of a printer expect. Where the tray changes between sheets, the sheets that follow
// are a job of their own (CUPS takes a tray per job).
//
// A job is drawn into a spool file of its own and handed on only when it ends: to the queue,
// whose refusal (a queue removed since the list was read, one not accepting jobs) is raised, or,
// printed into a file, as the PDF-file printer writes its file (TrpPdfFileJob), at the queue's
// resolution and with its margins. A stopped job hands nothing on. (Qt's own spooling sends whatever was
// drawn, also after QPrinter::abort, and drops the queue's answer.)
//
// A raw job is kept the same way and handed on at EndRAWDoc as one document of CUPS's raw
// format, which no filter touches: the printer gets the bytes as they were written. Abort drops
// it; the queue's refusal is raised, a queue removed since Begin as a printer no longer there.

#include "report/engine/rpPrinter.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <map>
#include <memory>
#include <vector>

class QTemporaryFile;
class TrpPdfFileJob;

class TrpPrinter : public TrpCustomPrinter {
public:
    explicit TrpPrinter(const QPrinterInfo& info);
    ~TrpPrinter() override;

    void Init() override;
    void Abort() override;
    void BeginDoc() override;
    void BeginPage() override;
    void BeginRAWDoc() override;
    void EndDoc() override;
    void EndPage() override;
    void EndRAWDoc() override;
    void WriteRAWDoc(const QByteArray& buf) override;
    void SetViewParams(int32_t paperSize, double paperWidth, double paperHeight,
                       TPrinterOrientation orientation) override;
    void SetPrintParams(int32_t paperSize, double paperWidth, double paperHeight, TPrinterOrientation orientation,
                        int32_t bin, int32_t duplex, int32_t copies) override;
    // The page set-up dialog of the queue; a bin or duplex chosen there lasts until EndDoc.
    void PropertiesDlg() override;
    // The queue makes the copies; a file printed to is a PDF, which holds none.
    bool MakesCopies() const override { return FileName.isEmpty(); }

    // The device (tests read what a job was given).
    QPrinter* Device() const { return printer_.get(); }

private:
    // Reads resolution, paper size and margins from the device; false (after the "not valid"
    // message) for a device without a resolution.
    bool ReadCapabilities();
    QPageLayout LayoutFor(int32_t code, double width, double height, TPrinterOrientation orientation) const;
    // Gives the device the layout's paper and orientation; false when it keeps others.
    bool ApplyLayout(const QPageLayout& layout);
    // Ends the job; `handOn` sends the spool file to the queue or puts it in the file printed
    // to, otherwise it is dropped.
    void Finish(bool handOn);
    // The sheets of one tray, drawn into a spool file of their own, with what their job asks.
    struct Run {
        std::unique_ptr<QTemporaryFile> spool;
        QPageLayout layout;
        int copies = 1;
        bool collate = false;
        QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
        QByteArray tray; // the queue's keyword of the tray; empty: the queue's choice
    };
    // The run in progress, its spool file taken.
    Run TakeRun();
    // Ends the run in progress and starts the next one in a new spool file.
    void EndRun();
    // Sends the runs to the queue in order, each as a job; when one is refused, the jobs sent
    // before it are cancelled and the refusal is raised.
    void SubmitRuns(const std::vector<Run>& runs) const;
    // Sends the spool file to the queue with the job's paper, copies, sides and tray; answers
    // the job's number.
    int Submit(const QString& spool, const QPageLayout& layout, int copies, bool collate,
               QPrinter::DuplexMode duplex, const QByteArray& tray) const;
    // The queue's name (a queue's instance, "name/instance", prints on the queue).
    QByteArray Queue() const;
    // Sends the raw job's spool file to the queue as it is.
    void SubmitRaw(QTemporaryFile& spool) const;

    QPrinterInfo info_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QTemporaryFile> spool_; // the job in progress, for the queue
    std::unique_ptr<TrpPdfFileJob> file_;   // the job in progress, for the file printed to
    QPageLayout pending_;       // paper of the next sheet
    bool pageStarted_ = false;  // the canvas is open on the device
    std::unique_ptr<QTemporaryFile> rawSpool_; // the raw job in progress
    std::map<int32_t, QByteArray> trays_; // the queue's trays by bin code: their keywords
    QByteArray pendingTray_;    // tray of the next sheet (empty: the queue's choice)
    QByteArray runTray_;        // tray of the sheets in the spool file
    std::vector<Run> runs_;     // the job's runs ended before the one in progress
};

// Paper sources of Qt by the bin codes of the print options, and back.
int32_t BinCodeOfPaperSource(QPrinter::PaperSource source);
QPrinter::PaperSource PaperSourceOfBinCode(int32_t code);
