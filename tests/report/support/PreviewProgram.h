#pragma once

// A report shown in the preview window the way a program shows it: the program's own report
// start-up, the report's modal preview, offscreen, and a scripted user who answers the windows.

#include "UiScope.h"

#include "report/desktop/ReportDesktop.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/model/rpClass_report.h"

#include <QApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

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
// (`run`) a run of the report, worked once the run has ended. The windows the work opens over
// the preview (find, export options...) are answered by `otherWindows`.
inline int ShowInPreview(ProgramPreview& program, bool run, const std::function<void(TrpPreviewForm&)>& work,
                         const std::function<int(QObject&)>& otherWindows = {})
{
    int shown = 0;
    program.user.ui.OnModal = [&](QObject& window, const QString&) {
        auto* form = dynamic_cast<TrpPreviewForm*>(&window);
        if (form == nullptr && otherWindows)
            return otherWindows(window);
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

inline int ShowFile(ProgramPreview& program, const std::function<void(TrpPreviewForm&)>& work)
{
    return ShowInPreview(program, false, work);
}
