#pragma once

// The device frame's four export components as one set, each set up as the frame holds it.
// While the set lives its filters stand in the export registry, so every preview's export menu
// offers them (PDF, HTML, the workbook, RTF) and the PDF button writes through the first: the
// report tools' previews export as the program's does. Made once the export runtime has started
// (ExportRuntime::init, which the report windows' start-up runs).

#include "rpExportHTML.h"
#include "rpExportPDF.h"
#include "rpExportRTF.h"
#include "rpExportXLS.h"

struct TrpDeviceFrameExports {
    TrpDeviceFrameExports();
    TrpDeviceFrameExports(const TrpDeviceFrameExports&) = delete;
    TrpDeviceFrameExports& operator=(const TrpDeviceFrameExports&) = delete;

    TrpPDFExport Pdf;
    TrpHTMLExport Html;
    TrpXLSExport Xls;
    TrpRTFExport Rtf;
};
