/*
 * Holds a device frame's report templates and export filters. The report runtimes are started
 * before any member that needs them is constructed. Each of the four templates loads on first
 * request and stays cached for the object's lifetime.
 */
#include "DeviceReportState.h"

#include "devreport/DeviceReportTemplates.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportDefaults.h"

namespace {

// The report classes and resources the members below need, before they are made.
int StartReports()
{
    ExportRuntime::init();
    DevReportRuntime::init();
    return 0;
}

} // namespace

// started_ is declared before the export members, so its initializer runs StartReports ahead of
// their construction.
DeviceReportState::DeviceReportState() : started_(StartReports())
{
    ApplyDeviceFrameSettings(rpPDFExport1);
    ApplyDeviceFrameSettings(rpHTMLExport1);
    ApplyDeviceFrameSettings(rpXLSExport1);
    ApplyDeviceFrameSettings(rpRTFExport1);
}

DeviceReportState::~DeviceReportState() = default;

// Loads the named template into slot index on first use and returns the cached object afterwards;
// the index must be below 4.
TrpReport& DeviceReportState::Template(size_t index, const char* name)
{
    if (templates_[index] == nullptr) {
        auto report = std::make_unique<TrpReport>();
        DeviceReportTemplates::Load(*report, QString::fromUtf8(name));
        templates_[index] = std::move(report);
    }
    return *templates_[index];
}

TrpReport& DeviceReportState::rpReport()
{
    // Slots 0 to 3 follow the order of the four accessors.
    return Template(0, DeviceReportTemplates::kArchiveReport);
}

TrpReport& DeviceReportState::rpInfoReport()
{
    return Template(1, DeviceReportTemplates::kInfoReport);
}

TrpReport& DeviceReportState::rpSetupReport_01()
{
    return Template(2, DeviceReportTemplates::kSetupReport01);
}

TrpReport& DeviceReportState::rpSetupReport_02()
{
    return Template(3, DeviceReportTemplates::kSetupReport02);
}
