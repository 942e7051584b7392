#pragma once

// app-screens --report: a device report made the way a user makes it. The main window opens a
// data file with "&Открыть...", "Отчет" runs the settings dialog, whose controls are set from
// the request and OK pressed, and the preview that follows is exported to PDF with the frame's
// own PDF export and pictured, all without a modal loop.

#include "CommandLine.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TDax_Frame;
class TrpPreviewForm;

struct DeviceReportRequest {
    int32_t Kind = 0;        // 0 archive, 1 emergency journal, 2 operator journal, 3 settings
    QString DataFile;        // the data file "&Открыть..." loads
    int32_t System = 0;      // the dialog's data list: 0 ТС1, 1 ТС2, 2 ХВС, 3 general
    std::optional<double> From; // the period (days since 30.12.1899); none: "Весь период"
    std::optional<double> To;
    bool Totals = false;
    bool Hours = false;
    bool Codes = false;
    std::string Channels;    // --channels as given: any of M, V and P
    bool Mass = false;       // M, V, P among them
    bool Volume = false;
    bool Pressure = false;
    bool Hardware = false;
    bool Modes = false;
    QString Consumer;
    QString Supplier;
    bool Portrait = false;
    bool AllFormats = false; // also report_KIND.rtf, .html and .xlsx through the frame's other exports
    QString OutDir;
};

// The period's days as the command line gives them (YYYY-MM-DD), their order checked once the
// whole line is read.
struct DeviceReportPeriod {
    std::optional<double> From;
    std::optional<double> To;
};

// The options of a report's command line (--report KIND --data FILE ... but --out), each
// filling the request, for the tool's option table (src/cli).
std::vector<daxcli::Option> DeviceReportOptions(DeviceReportRequest& request, DeviceReportPeriod& period);

// Once the command line is read: --report, --data and --out given, the period whole, its days
// real and in order (set into the request). The mistake, or none.
std::optional<std::string> FinishDeviceReportRequest(DeviceReportRequest& request, const DeviceReportPeriod& period,
                                                     const daxcli::CommandLine& line);

// Makes the report of the request through the main window as a user does and hands the
// preview it shows to `look` (with the device frame of the window) before the preview closes.
// Answers what the program said instead of one report: its messages and error boxes, a
// dialog that was not expected, a data file it did not load; empty when the one preview came.
QStringList MakeDeviceReport(const DeviceReportRequest& request,
                             const std::function<void(TrpPreviewForm&, TDax_Frame&)>& look);

// Makes the report: OutDir/report_KIND.pdf and OutDir/preview_KIND.png (with AllFormats also
// report_KIND.rtf, report_KIND.html and report_KIND.xlsx), their names printed on standard
// output. 0 when both were written; 2, with the program's message on standard error,
// when the program answered with a message (a file it refused, no data for the period, an
// error box) instead of a report; 1 when a file could not be written.
int RunDeviceReport(const DeviceReportRequest& request);
