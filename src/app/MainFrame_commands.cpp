// The main window's switches and commands: auto request, exchange log, stay on top, options,
// report, reading and writing everything (the device frame's), help and about.
#include "MainFrame.h"

#include "About.h"
#include "DaxFrame.h"
#include "AppIcons.h"
#include "OptionsFrame.h"
#include "ReportFeature.h"
#include "Texts.h"
#include "UserPrompts.h"

#include "comm/Sysutil.h"

#include <QAction>
#include <QApplication>

int TMainForm::AutoRequestImageIndex() const
{
    return ActionImageIndex(AutoRequestAction);
}

void TMainForm::AutoRequestActionExecute()
{
    const bool on = AutoRequestAction->isChecked();
    SetActionImage(AutoRequestAction, on ? ActionImage::AutoRequestOn : ActionImage::AutoRequestOff);
    frame_->SetAutoRequestFlag(on);
}

void TMainForm::ChanelLogActionExecute()
{
    if (chanel_)
        chanel_->SetLogEnabled(ChanelLogAction->isChecked());
}

void TMainForm::OnTopActionExecute()
{
    SetStayOnTop(OnTopAction->isChecked());
}

void TMainForm::SetStayOnTop(bool on)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing a window's flags hides it; a shown window is shown again.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
}

void TMainForm::WithoutStayOnTop(const std::function<void()>& step)
{
    const bool onTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    SetStayOnTop(false);
    try {
        step();
    } catch (...) {
        SetStayOnTop(onTop);
        throw;
    }
    SetStayOnTop(onTop);
}

void TMainForm::OptionActionExecute()
{
    TOptionsForm* dialog = OptionsDialog();
    if (!dialog)
        return;
    WithoutStayOnTop([this, dialog] {
        if (prompts_->RunModal(*dialog) == QDialog::Accepted)
            frame_->ApplyOptions();
    });
}

void TMainForm::SetReportFeature(ReportFeature* feature)
{
    // The frame's report state (templates, script classes, exports) is made by the first
    // report the user asks for, not here: it would cost the start-up more than all else.
    report_ = feature;
    ReportAction->setEnabled(report_ != nullptr && !closing_);
}

void TMainForm::ReportActionExecute()
{
    if (!report_)
        return;
    WithoutStayOnTop([this] { report_->BuildAndShowReport(*frame_); });
}

void TMainForm::ReadDataActionExecute()
{
    SetStayOnTop(false);
    OnTopAction->setChecked(false);
    frame_->ReadAll();
}

void TMainForm::WriteDataActionExecute()
{
    SetStayOnTop(false);
    OnTopAction->setChecked(false);
    frame_->WriteAll();
}

void TMainForm::AboutActionExecute()
{
    if (!aboutInfo_)
        return;
    if (!aboutBox_)
        aboutBox_ = std::make_unique<TAboutBox>(*aboutInfo_, this);
    WithoutStayOnTop([this] { prompts_->RunModal(*aboutBox_); });
}

void TMainForm::SetHelpViewer(std::unique_ptr<HelpViewer> viewer)
{
    helpViewer_ = std::move(viewer);
}

void TMainForm::HelpActionExecute()
{
    ShowHelpTopic(QString());
}

void TMainForm::ShowHelpTopic(const QString& topic)
{
    const QString shown = topic.isEmpty() ? QString::fromUtf8(FolderHelpViewer::kContentsPage) : topic;
    ShowHelpPage(helpViewer_.get(), QCoreApplication::applicationDirPath(), shown);
}

void TMainForm::ShowReportHelp(const QString& topic)
{
    // The report windows' pages are in the program's help folder, named as their help file
    // names them ("::/Designer.htm"); a window without a topic of its own opens the contents.
    ShowHelpTopic(ReportHelpPage(topic));
}
