#pragma once

// A report in its preview window, offscreen, started as the program starts the report windows
// (ReportDesktop::start): what the tests of the preview's drawing and commands share.

#include "UiScope.h"

#include "report/desktop/ReportDesktop.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/model/rpClass_report.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>

// The program's report start-up and a modal preview window over `report`, shown by the report
// itself; the user answers through `user`.
struct ProgramPreview {
    explicit ProgramPreview(QStringList answers = {}) : user(std::move(answers))
    {
        report.PreviewOptions().Modal = true;
        report.PreviewOptions().Maximized = false;
    }
    // The window drawn as the screen shows it: every visible page painted.
    static void Paint(TrpPreviewForm& window)
    {
        QApplication::processEvents();
        window.grab();
    }
    bool started = (ReportDesktop::start(), true);
    UiScope user;
    TrpReport report;
};

// The report shown in its preview window, offscreen, worked by `work`: its prepared pages, or
// (`run`) a run of the report, worked once the run has ended.
inline int ShowInPreview(ProgramPreview& program, bool run, const std::function<void(TrpPreviewForm&)>& work)
{
    int shown = 0;
    program.user.ui.OnModal = [&](QObject& window, const QString&) {
        auto* form = dynamic_cast<TrpPreviewForm*>(&window);
        EXPECT_NE(form, nullptr);
        if (form == nullptr)
            return int(mrCancel);
        ++shown;
        form->resize(800, 600);
        form->show();
        if (run)
            program.report.PrepareTimerTick();
        ProgramPreview::Paint(*form);
        work(*form);
        return int(mrNone);
    };
    if (run)
        program.report.ShowReport();
    else
        program.report.ShowPreparedReport();
    return shown;
}
