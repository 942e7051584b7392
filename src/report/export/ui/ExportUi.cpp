/*
 * Fills the export library's table of option windows. init sets up the export runtime, then
 * registers a runner under each filter class's name for the PDF, HTML, RTF and spreadsheet
 * filters. Each runner casts the filter to its class and opens the matching dialog's Run.
 */
#include "ExportUi.h"

#include "rpHTMLExportDialog.h"
#include "rpPDFExportDialog.h"
#include "rpRTFExportDialog.h"
#include "rpXLSExportDialog.h"

#include "report/core/Services.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportDialogs.h"
#include "report/export/rpExportHTML.h"
#include "report/export/rpExportPDF.h"
#include "report/export/rpExportRTF.h"
#include "report/export/rpExportXLS.h"

#include <QApplication>

namespace {

// The runner of a filter class's options window. Without a widgets application the filter
// exports as it is set.
template <typename Filter, typename Dialog>
void Register()
{
    // Assigning under the class name replaces any earlier runner for that class, so a second init
    // does not add another one.
    ExportDialogs()[Filter::Class().Name] = [](TrpCustomExportFilter& filter) {
        auto* typed = dynamic_cast<Filter*>(&filter);
        // A filter of some other class, or a process without a widgets application (a plain
        // QCoreApplication), is answered as confirmed (mrOk), so the export goes on with the
        // filter's current settings.
        if (typed == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
            return static_cast<int>(mrOk);
        return Dialog::Run(*typed);
    };
}

} // namespace

namespace ExportUi {

void init()
{
    ExportRuntime::init();
    Register<TrpPDFExport, TrpPDFExportDialog>();
    Register<TrpHTMLExport, TrpHTMLExportDialog>();
    Register<TrpRTFExport, TrpRTFExportDialog>();
    Register<TrpXLSExport, TrpXLSExportDialog>();
}

} // namespace ExportUi
