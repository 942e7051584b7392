/*
 * Lets the shared report builder run over one device frame. FrameHost answers the builder's
 * questions from the frame and from the frame's DeviceReportState: templates, controls, dates,
 * options and the setup dialog. BuildAndShowReport starts the report runtimes once and gives the
 * frame a report state if it has none of this type. It then wraps both in a FrameHost that lives
 * only for that one build.
 */
#include "DeviceReportFeature.h"

#include "DaxFrame.h"
#include "DeviceReportState.h"

#include "controls/ControlHelpers.h"
#include "devreport/DeviceReportBuilder.h"
#include "devreport/DeviceReportTemplates.h"
#include "devreport/Texts.h"
#include "devreport/ui/DaxReportSetupFrame.h"
#include "devreport/ui/Texts.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "report/core/Services.h"
#include "report/desktop/ReportDesktop.h"

#include <QDateEdit>
#include <QLocale>

namespace {

// The device frame as the report builder sees it.
class FrameHost : public DeviceReportHost {
public:
    FrameHost(TDax_Frame& frame, DeviceReportState& state) : frame_(frame), state_(state) {}

    DaxHelper& Helper() override { return frame_.Helper(); }
    TReportData& ReportData() override { return state_.ReportData; }
    // Any name other than the three checked first falls to the second setup template, so an
    // unknown name never fails here.
    TrpReport& Template(const char* name) override
    {
        const QString wanted = QString::fromUtf8(name);
        if (wanted == QString::fromUtf8(DeviceReportTemplates::kArchiveReport))
            return state_.rpReport();
        if (wanted == QString::fromUtf8(DeviceReportTemplates::kInfoReport))
            return state_.rpInfoReport();
        if (wanted == QString::fromUtf8(DeviceReportTemplates::kSetupReport01))
            return state_.rpSetupReport_01();
        return state_.rpSetupReport_02();
    }
    QString ControlText(const QString& path) override { return ::ControlText(&Control<QWidget>(path)); }
    std::optional<double> PickerDate(const QString& name) override
    {
        const QDateEdit& picker = Control<QDateEdit>(name);
        // A blank date picker yields no date, so the builder can tell "not set" from a real date.
        if (IsBlank(&picker))
            return std::nullopt;
        const QDate date = picker.date();
        return EncodeDate(date.year(), date.month(), date.day());
    }
    // A frame without options gets default display options rather than a null.
    DisplayOptions Options() override { return frame_.Options() != nullptr ? *frame_.Options() : DisplayOptions{}; }
    // Takes only the first character of the system decimal point, as a Latin-1 char.
    char DecimalSeparator() override { return QLocale::system().decimalPoint().at(0).toLatin1(); }
    bool RunSetupDialog(ReportSetupStruct& setup) override
    {
        TReportSetupForm& form = TReportSetupForm::Program(frame_.window());
        form.ArchiveSource = &frame_.Helper();
        // On cancel the setup record is left untouched and false tells the builder to stop.
        if (ReportServices::Ui().RunModal(form, QString::fromUtf8(devreportui::kCaptionText)) != mrOk)
            return false;
        setup = form.Settings;
        return true;
    }

private:
    // The control at a path of object names ("ConfigurationTS1/SchemeComboBox"); an error
    // naming the path when the frame has none there.
    template <typename Widget>
    Widget& Control(const QString& path)
    {
        // Through the frame, which builds a page the user has not opened yet.
        Widget* found = frame_.Control<Widget>(path);
        // A missing control is an error naming its path, not a null the builder would dereference.
        if (found == nullptr)
            throw platform::Exception(QString::fromUtf8(devreport::kControlMissingText).arg(path).toStdString());
        return *found;
    }

    TDax_Frame& frame_;
    DeviceReportState& state_;
};

} // namespace

void DeviceReportFeature::StartReports()
{
    // An engaged designer_ marks the runtimes as started, so repeat calls cost nothing.
    if (designer_)
        return;
    ReportDesktop::start();
    // The designer is made only after ReportDesktop::start().
    designer_.emplace().ApplyDeviceFrameValues();
}

void DeviceReportFeature::BuildAndShowReport(TDax_Frame& frame)
{
    StartReports();
    // The frame's state may be missing or of another type; either way a fresh DeviceReportState
    // replaces it.
    auto* state = dynamic_cast<DeviceReportState*>(frame.ReportState());
    if (state == nullptr) {
        frame.SetReportState(CreateFrameState());
        state = dynamic_cast<DeviceReportState*>(frame.ReportState());
    }
    FrameHost host(frame, *state);
    ::BuildAndShowReport(host);
}

std::unique_ptr<FrameReportState> DeviceReportFeature::CreateFrameState()
{
    // Started here too, since a frame may ask for its state before any report is built.
    StartReports();
    return std::make_unique<DeviceReportState>();
}
