#pragma once

// What exportbench's parts share (exportbench.cpp): the export of a report by ours, by Qt's
// writer and by the PDF-file printer, timed, and the parts that run pictures
// (exportbench_pictures.cpp).

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class TrpPDFExport;
class TrpReport;

namespace exportbench {

// One export: its time, its bytes and the file itself.
struct Result {
    double seconds = 0;
    qint64 bytes = 0;
    QByteArray file;
};

using Options = std::function<void(TrpPDFExport&)>;

double Median(std::vector<double> values);
// The report exported by ours into memory, with the device frame's settings and `options`.
Result Ours(TrpReport& report, const Options& options);
// The same pages as a plain Qt program draws them on Qt's PDF writer.
Result QtWriter(TrpReport& report);
// The same pages printed into a PDF file by the PDF-file printer, as `rptool print --pdf` does.
Result Printed(TrpReport& report, const QString& file);
// What a file of ours is made of: page contents, fonts and maps, the rest.
void Composition(const char* name, const QByteArray& pdf);

// The picture runs (--pictures-only): 200 views of one picture, a chart as EMF and as PNG and a
// photograph-like PNG, ours against Qt's writer and printed; then PhotoRuns.
bool PictureRuns(int runs);
// The photo-heavy report exported and printed, and transparent pictures against opaque ones
// (--photos-only).
bool PhotoRuns(int runs);

} // namespace exportbench
