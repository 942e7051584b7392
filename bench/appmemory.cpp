// appmemory [--hours] [--all-pages] [--sim PATH]: daxconfig's resident memory as a user of the
// demo finds it, on a display (run it under xvfb-run): the program's own start-up, main window
// and dialogs, with settings of its own whose TCP channel points at `dax-sim --demo` (started
// as the demo starts it); "Открыть", "Считать параметры" with every archive and journal, then
// "Отчет" with OK in "Параметры отчета" (with "Часовые значения" ticked for --hours), the
// archive report's preview shown and built (with --all-pages, then every page shown in turn
// with "Следующая"). It prints the resident memory (VmRSS) once everything is read and with the
// preview open, and the peak (VmHWM). The goal: 80 MB with the preview open. A measured run,
// never a test.

#include "app/Application.h"
#include "app/DeviceReportFeature.h"
#include "app/MainFrame.h"
#include "app/ProgramStartUp.h"
#include "app/UserPrompts.h"
#include "device/ProcessThread.h"
#include "devreport/ui/DaxReportSetupFrame.h"
#include "report/engine/ui/rpPreview.h"
#include "report/engine/ui/rpPreviewForm.h"

#include "PeakMemory.h"
#include "Subprocess.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

double Megabytes(uint64_t bytes)
{
    return static_cast<double>(bytes) / 1048576.0;
}

// The simulator's "on tcp" line: it listens and has written the program's settings.
bool WaitForDemo(testsupport::Subprocess& simulator)
{
    for (int i = 0; i < 20; ++i) {
        const std::string line = simulator.ReadLine(std::chrono::seconds(10));
        if (line.find(" on tcp ") != std::string::npos)
            return true;
        if (line.empty())
            return false;
    }
    return false;
}

// The user, as a timer of the program's own event loops: each tick looks at what shows and
// does the next step. Steps that open a modal window are posted, so that the ticks go on in the
// window's own loop.
class DemoUser : public QObject {
public:
    DemoUser(TMainForm& form, bool hours, bool allPages) : form_(form), hours_(hours), allPages_(allPages)
    {
        connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
        tick_.start(50);
        clock_.start();
    }

    bool Failed = false;
    uint64_t AfterRead = 0;
    uint64_t WithPreview = 0;
    int Pages = 0;

private:
    enum class Step { Connect, Connecting, Read, Reading, Settle, Report, Preview, Done };

    void Post(QAction* action)
    {
        QMetaObject::invokeMethod(action, [action] { action->trigger(); }, Qt::QueuedConnection);
    }

    // A dialog of the program that shows now, answered with its OK button.
    template <typename Dialog>
    bool AnswerOk(const std::function<void(Dialog&)>& before = nullptr)
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<Dialog*>(window);
            if (dialog == nullptr || !dialog->isVisible())
                continue;
            if (before)
                before(*dialog);
            if (auto* ok = dialog->template findChild<QPushButton*>(QStringLiteral("OkButton"))) {
                ok->click();
                return true;
            }
        }
        return false;
    }

    void Fail(const char* what)
    {
        std::fprintf(stderr, "appmemory: %s\n", what);
        Failed = true;
        step_ = Step::Done;
        QApplication::exit(1);
    }

    void Next(Step step)
    {
        step_ = step;
        clock_.restart();
    }

    void Tick()
    {
        // Every step has a minute at most: a program that stops answering is named, not waited for.
        if (step_ != Step::Done && clock_.elapsed() > 60000)
            return Fail("a step took longer than a minute");
        switch (step_) {
        case Step::Connect:
            QMetaObject::invokeMethod(form_.findChild<QPushButton*>(QStringLiteral("OpenPort")), "click",
                                      Qt::QueuedConnection);
            Next(Step::Connecting);
            break;
        case Step::Connecting:
            if (!form_.ChanelJobRunning() && form_.Chanel() != nullptr && form_.Chanel()->IsOpen()) {
                Post(form_.findChild<QAction*>(QStringLiteral("ReadDataAction")));
                Next(Step::Read);
            }
            break;
        case Step::Read:
            // Every archive and journal, as the dialog offers them.
            if (AnswerOk<QDialog>())
                Next(Step::Reading);
            break;
        case Step::Reading:
            // The read is done once no process is left but the 3 s polls of the page shown.
            if (form_.Pool().Count() == 0 && clock_.elapsed() > 1000)
                Next(Step::Settle);
            break;
        case Step::Settle:
            if (clock_.elapsed() > 2000) {
                AfterRead = testsupport::ResidentBytes();
                Post(form_.findChild<QAction*>(QStringLiteral("ReportAction")));
                Next(Step::Report);
            }
            break;
        case Step::Report:
            if (AnswerOk<TReportSetupForm>([this](TReportSetupForm& setup) {
                    if (hours_)
                        setup.HourArchiveShow->setChecked(true);
                }))
                Next(Step::Preview);
            break;
        case Step::Preview:
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* preview = dynamic_cast<TrpPreviewForm*>(window);
                if (preview == nullptr || !preview->isVisible())
                    continue;
                TrpPreview* control = preview->PreviewControl();
                if (control->Running() || control->PageCount() == 0) {
                    clock_.restart();
                    continue;
                }
                // Built: the pages are drawn once the window has been painted a while.
                if (clock_.elapsed() > 2000) {
                    for (int page = 1; allPages_ && page < control->PageCount(); ++page) {
                        preview->Button(QStringLiteral("NextB"))->trigger();
                        QApplication::processEvents();
                    }
                    WithPreview = testsupport::ResidentBytes();
                    Pages = control->PageCount();
                    preview->close();
                    step_ = Step::Done;
                    QTimer::singleShot(0, [] { QApplication::quit(); });
                }
            }
            break;
        case Step::Done:
            break;
        }
    }

    TMainForm& form_;
    bool hours_;
    bool allPages_;
    Step step_ = Step::Connect;
    QTimer tick_;
    QElapsedTimer clock_;
};

} // namespace

int main(int argc, char* argv[])
{
    // Settings of its own: the user's are neither read nor changed.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fputs("appmemory: no temporary folder\n", stderr);
        return 1;
    }
    qputenv("DAXCONFIG_HOME", QFile::encodeName(home.path()));
    TDaxApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DaxConfig"));
    QString simulatorPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/daxsim/dax-sim");
    bool hours = false;
    bool allPages = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hours") == 0) {
            hours = true;
        } else if (std::strcmp(argv[i], "--all-pages") == 0) {
            allPages = true;
        } else if (std::strcmp(argv[i], "--sim") == 0 && i + 1 < argc) {
            simulatorPath = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fputs("usage: appmemory [--hours] [--all-pages] [--sim PATH]\n", stderr);
            return 2;
        }
    }
    testsupport::Subprocess simulator({QFile::encodeName(simulatorPath).toStdString(), "--demo", "--tcp", "127.0.0.1:0",
                                       "--configurator-settings", QFile::encodeName(home.path()).toStdString()});
    if (!simulator.Started() || !WaitForDemo(simulator)) {
        std::fprintf(stderr, "appmemory: the simulator %s did not start\n", qPrintable(simulatorPath));
        return 1;
    }

    UserPrompts& prompts = UserPrompts::System();
    TDaxReportSide reportSide;
    TDaxMainWindow window(prompts, {QStringLiteral("appmemory"), QString(), QString()});
    DemoUser user(window.form, hours, allPages);
    QApplication::exec();
    if (user.Failed || user.WithPreview == 0)
        return 1;
    std::printf("after a full read:   %6.1f MB resident\n", Megabytes(user.AfterRead));
    std::printf("preview open:        %6.1f MB resident, %d pages of the archive report%s%s; goal 80 MB: %s\n",
                Megabytes(user.WithPreview), user.Pages, hours ? " with hours" : "", allPages ? ", every page shown" : "",
                Megabytes(user.WithPreview) <= 80 ? "met" : "missed");
    std::printf("peak:                %6.1f MB resident\n", Megabytes(testsupport::PeakResidentBytes()));
    return 0;
}
