#pragma once

#include "ReportFeature.h"

#include "devreport/DaxReportSetupFrame.h"
#include "report/export/rpExportHTML.h"
#include "report/export/rpExportXLS.h"
#include "report/export/rpExportPDF.h"
#include "report/export/rpExportRTF.h"
#include "report/model/rpClass_report.h"

#include <memory>

// What the device frame keeps for its reports: the report data over its records, the four
// report templates loaded from the device report library (each loaded when first asked for,
// then kept as long as the frame; each report rewrites them in memory) and the frame's export
// filters (PDF, HTML, RTF, spreadsheet), which are listed among the export filters while the
// frame exists. Starts the export filters and the device report classes when they have not
// been started.
class DeviceReportState : public FrameReportState {
public:
    DeviceReportState();
    ~DeviceReportState() override;

    // The templates. A report document holds its own script engine with the description of
    // every class scripts reach (about 1.5 MB): a user who asks only for the archive report
    // does not pay for the other three.
    TrpReport& rpReport();         // the archive report
    TrpReport& rpInfoReport();     // the two journals
    TrpReport& rpSetupReport_01(); // the settings of the Dax-01
    TrpReport& rpSetupReport_02(); // the settings of every other model

private:
    int started_; // made first: the start-up the members below need
    std::unique_ptr<TrpReport> templates_[4]; // in the order of the accessors, once loaded

    TrpReport& Template(size_t index, const char* name);

public:
    TReportData ReportData;
    TrpPDFExport rpPDFExport1;
    TrpHTMLExport rpHTMLExport1;
    TrpXLSExport rpXLSExport1;
    TrpRTFExport rpRTFExport1;
};
