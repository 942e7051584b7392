#pragma once

#include "ReportFeature.h"

#include "report/designer/rpDesgn.h"

#include <optional>

// The device reports behind the main window's "Отчет": the settings dialog of the program,
// the frame's report state (templates, report data, PDF export) and the report builder over
// the frame's controls. The report runtimes with their windows (the preview, the export
// dialogs, the designer its edit button opens) start with the first report: a run that makes
// none does not pay for them.
class DeviceReportFeature : public ReportFeature {
public:
    void BuildAndShowReport(TDax_Frame& frame) override;
    std::unique_ptr<FrameReportState> CreateFrameState() override;

private:
    void StartReports();

    // Made with the runtimes; carries the device frame's defaults to the designer.
    std::optional<TrpDesigner> designer_;
};
