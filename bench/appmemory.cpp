// appmemory [--hours] [--set NAME=VALUE]... [--device-pages] [--all-pages] [--print] [--prints N]
//           [--exports F,...] [--export-rounds N] [--window-manager [--screen WxH]] [--sim PATH]
//           [--program PATH]: the resident memory of the real daxconfig as a user of
// the demo finds it, on a display (run it under xvfb-run; with --window-manager it makes a
// display of its own, 1366 x 768 or the --screen given, with the openbox window manager framing
// the windows, as a desktop does). The built program is started as a user starts it (its own start-up, its Qt
// plugins, every library it links, the locale of the environment), with settings of its own
// whose TCP channel points at `dax-sim --demo` (started beside it as the demo starts it). Its
// user is the start driver of the end-to-end tests, a Qt generic plugin the program's own
// start-up loads: "Открыть", "Считать параметры" with every archive and journal (with
// --device-pages, then every page of the main window's page tree shown in turn), then "Отчет"
// with OK in "Параметры отчета" (with "Часовые значения" ticked for --hours; --set sets any
// control of that dialog by its name: a check box to 0 or 1, a list to an item's index), the
// preview built and painted (with --all-pages, then every page shown in turn with
// "Следующая"; with --print, then printed from the preview into a PDF file: "Печать в файл"
// ticked in the print dialog; with --prints N, N times; with --exports, then exported from the
// preview in each format of the list in turn, pdf, html, xlsx or rtf, through its options window
// and file dialog, the list made N times with --export-rounds N), the preview and the window
// closed.
// It prints the resident memory (VmRSS) at each step as the driver read it inside the program
// (everything read, every device page visited, the preview built, every page shown, each print dialog open, its file
// chosen, each print written, each export's options window open, its file chosen, each export
// written, the peak of each print and export, the preview about to close and the main window
// alone after it), and the program's
// peak (its maximum resident set size as the system counted it when the program ended, or the
// driver's last reading of the peak where that is higher). The goals: a peak of 80 MB, from the
// second print to the last at most 1 MB more resident, and after the last export at most 3 MB
// more resident than after the first. A measured run, never a test.

#include "QtOptions.h"
#include "FramingDisplay.h"
#include "Subprocess.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kGoalMegabytes = 80;
constexpr double kGrowthGoalMegabytes = 1; // from the second print to the last
constexpr double kExportGrowthGoalMegabytes = 3; // from the first export to the last

double Megabytes(double kilobytes)
{
    return kilobytes / 1024.0;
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

// The kilobytes of the driver's note "resident WHEN: N kB", or -1.
double NotedKilobytes(const QStringList& notes, const QString& when)
{
    const QString start = QStringLiteral("resident %1: ").arg(when);
    for (const QString& note : notes)
        if (note.startsWith(start))
            return note.mid(start.size()).section(QLatin1Char(' '), 0, 0).toDouble();
    return -1;
}

QString Noted(const QStringList& notes, const QString& start)
{
    for (const QString& note : notes)
        if (note.startsWith(start))
            return note.mid(start.size());
    return {};
}

const daxcli::Usage kUsage{"appmemory",
                          "usage: appmemory [--hours] [--set NAME=VALUE]... [--device-pages] [--all-pages] [--print] [--prints N]\n"
                          "                 [--exports F,...] [--export-rounds N] [--window-manager [--screen WxH]] [--sim PATH]\n"
                          "                 [--program PATH]\n",
                          "The configurator's resident memory at each step of a session against dax-sim --demo.\n"};

} // namespace

int main(int argc, char* argv[])
{
    QString simulatorPath = QStringLiteral(DAXSIM_PATH);
    QString programPath = QStringLiteral(DAXCONFIG_PATH);
    QStringList plan = {QStringLiteral("report")};
    bool allPages = false;
    bool devicePages = false;
    int screenWidth = 1366;
    int screenHeight = 768;
    int prints = 0;
    QStringList exports;
    int exportRounds = 1;
    bool windowManager = false;
    bool print = false;
    std::string simPath = simulatorPath.toStdString();
    std::string programText = programPath.toStdString();
    const auto screenOption = daxcli::Size("--screen", screenWidth, screenHeight);
    const auto settingOption = daxcli::Assignments("--set", "NAME=VALUE", plan);
    const auto exportsOption = daxcli::Option{"--exports", true, [&](const std::string& value) -> std::optional<std::string> {
        exports = QString::fromLocal8Bit(value.c_str()).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& format : exports)
            if (!QStringList({QStringLiteral("pdf"), QStringLiteral("html"), QStringLiteral("xlsx"), QStringLiteral("rtf")})
                     .contains(format))
                return "--exports: expected pdf, html, xlsx or rtf, got \"" + format.toStdString() + "\"";
        return std::nullopt;
    }};
    // The hour archive and the settings go into the plan in the order given.
    const auto hoursOption = daxcli::Option{"--hours", false, [&](const std::string&) -> std::optional<std::string> {
        plan << QStringLiteral("HourArchiveShow=1");
        return std::nullopt;
    }};
    const daxcli::Option options[] = {hoursOption,
                                      settingOption,
                                      daxcli::Flag("--device-pages", devicePages),
                                      screenOption,
                                      daxcli::Flag("--all-pages", allPages),
                                      daxcli::Flag("--print", print),
                                      daxcli::Number("--prints", 1, 1000, prints),
                                      exportsOption,
                                      daxcli::Number("--export-rounds", 1, 1000, exportRounds),
                                      daxcli::Flag("--window-manager", windowManager),
                                      daxcli::Program("--sim", simPath),
                                      daxcli::Program("--program", programText)};
    daxcli::CommandLine line = daxcli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
    line.ExpectOperands(0, 0);
    if (const auto answered = daxcli::Answer(line, kUsage))
        return *answered;
    if (print)
        prints = std::max(prints, 1);
    simulatorPath = QString::fromLocal8Bit(simPath.c_str());
    programPath = QString::fromLocal8Bit(programText.c_str());
    if (devicePages)
        plan << QStringLiteral("device-pages");
    if (allPages)
        plan << QStringLiteral("all-pages");
    if (prints > 0)
        plan << QStringLiteral("prints=%1").arg(prints);
    QStringList exported;
    for (int round = 0; round < exportRounds; ++round)
        exported << exports;
    if (!exported.isEmpty())
        plan << QStringLiteral("exports=%1").arg(exported.join(QLatin1Char(',')));

    // A display of its own whose window manager frames the windows, as a desktop's does.
    std::unique_ptr<testsupport::FramingDisplay> display;
    if (windowManager) {
        display = std::make_unique<testsupport::FramingDisplay>(screenWidth, screenHeight);
        if (!display->Ready()) {
            std::fputs("appmemory: no X server with a window manager (Xvfb, openbox)\n", stderr);
            return 1;
        }
    }

    // Settings and a home of its own: the user's are neither read nor changed.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fputs("appmemory: no temporary folder\n", stderr);
        return 1;
    }
    const std::string homePath = QFile::encodeName(home.path()).toStdString();
    testsupport::Subprocess simulator({QFile::encodeName(simulatorPath).toStdString(), "--demo", "--tcp", "127.0.0.1:0",
                                       "--configurator-settings", homePath});
    if (!simulator.Started() || !WaitForDemo(simulator)) {
        std::fprintf(stderr, "appmemory: the simulator %s did not start\n", qPrintable(simulatorPath));
        return 1;
    }

    const std::string report = homePath + "/driver.txt";
    ::setenv("DAXCONFIG_HOME", homePath.c_str(), 1);
    ::setenv("HOME", homePath.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (homePath + "/config").c_str(), 1);
    ::setenv("QT_PLUGIN_PATH", DAX_START_DRIVER_PLUGINS, 1);
    ::setenv("QT_QPA_GENERIC_PLUGINS", "daxstartdriver", 1);
    ::setenv("DAX_START_DRIVER_REPORT", report.c_str(), 1);
    ::setenv("DAX_START_DRIVER_PLAN", plan.join(QLatin1Char(' ')).toUtf8().constData(), 1);
    const testsupport::ProgramRun run = testsupport::RunProgram({QFile::encodeName(programPath).toStdString()});

    QFile notesFile(QString::fromStdString(report));
    const QStringList notes = notesFile.open(QIODevice::ReadOnly)
                                  ? QString::fromUtf8(notesFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  : QStringList();
    const double afterRead = NotedKilobytes(notes, QStringLiteral("after the read"));
    const double withPreview = NotedKilobytes(notes, QStringLiteral("with the preview"));
    if (run.status != 0 || withPreview < 0) {
        std::fprintf(stderr, "appmemory: the program ended with %d; its driver noted:\n%s\n%s", run.status,
                     qPrintable(notes.join(QLatin1Char('\n'))), run.err.c_str());
        return 1;
    }
    // The system's count of the program's peak, or the driver's reading of it just before the
    // windows closed where that is higher (the system updates its count in batches).
    const double peak = std::max(static_cast<double>(run.peakResidentBytes) / 1024.0,
                                 NotedKilobytes(notes, QStringLiteral("at the peak")));
    std::printf("locale %s, %s\n", std::getenv("LANG") != nullptr ? std::getenv("LANG") : "C",
                windowManager ? qPrintable(QStringLiteral("openbox on a display of its own, %1 x %2")
                                               .arg(screenWidth)
                                               .arg(screenHeight))
                              : "the display given");
    std::printf("after a full read:     %6.1f MB resident\n", Megabytes(afterRead));
    if (devicePages)
        std::printf("device pages visited:  %6.1f MB resident, %s pages\n",
                    Megabytes(NotedKilobytes(notes, QStringLiteral("with every device page visited"))),
                    qPrintable(Noted(notes, QStringLiteral("device pages visited: "))));
    std::printf("preview built:         %6.1f MB resident, %s pages (%s)\n",
                Megabytes(NotedKilobytes(notes, QStringLiteral("with the preview built"))),
                qPrintable(Noted(notes, QStringLiteral("pages: "))), qPrintable(plan.mid(1).join(QLatin1Char(' '))));
    if (allPages)
        std::printf("every page shown:      %6.1f MB resident\n",
                    Megabytes(NotedKilobytes(notes, QStringLiteral("with every page shown"))));
    for (int print = 1; print <= prints; ++print) {
        std::printf("print dialog %2d:       %6.1f MB resident\n", print,
                    Megabytes(NotedKilobytes(notes, QStringLiteral("with the print dialog %1").arg(print))));
        std::printf("file dialog %2d:        %6.1f MB resident\n", print,
                    Megabytes(NotedKilobytes(notes, QStringLiteral("with the file dialog %1").arg(print))));
        std::printf("after print %2d:        %6.1f MB resident\n", print,
                    Megabytes(NotedKilobytes(notes, QStringLiteral("after print %1").arg(print))));
        std::printf("peak of print %2d:      %6.1f MB resident\n", print,
                    Megabytes(NotedKilobytes(notes, QStringLiteral("at the peak of print %1").arg(print))));
    }
    if (prints > 0)
        std::printf("printed:               %s\n", qPrintable(Noted(notes, QStringLiteral("printed: "))));
    for (int k = 1; k <= exported.size(); ++k) {
        const QString format = exported[k - 1];
        std::printf("export dialog %2d %-4s: %6.1f MB resident\n", k, qPrintable(format),
                    Megabytes(NotedKilobytes(notes, QStringLiteral("with the export dialog %1").arg(k))));
        std::printf("export file %2d %-4s:   %6.1f MB resident\n", k, qPrintable(format),
                    Megabytes(NotedKilobytes(notes, QStringLiteral("with the export file dialog %1").arg(k))));
        std::printf("after export %2d %-4s:  %6.1f MB resident\n", k, qPrintable(format),
                    Megabytes(NotedKilobytes(notes, QStringLiteral("after export %1").arg(k))));
        std::printf("peak of export %2d %-4s:%6.1f MB resident\n", k, qPrintable(format),
                    Megabytes(NotedKilobytes(notes, QStringLiteral("at the peak of export %1").arg(k))));
    }
    std::printf("preview closing:       %6.1f MB resident\n", Megabytes(withPreview));
    std::printf("preview closed:        %6.1f MB resident\n",
                Megabytes(NotedKilobytes(notes, QStringLiteral("after the preview closed"))));
    if (exported.size() > 1) {
        const double growth = Megabytes(NotedKilobytes(notes, QStringLiteral("after export %1").arg(exported.size())) -
                                        NotedKilobytes(notes, QStringLiteral("after export 1")));
        std::printf("growth, export 1 to %lld: %+6.1f MB; goal %.0f MB: %s\n", static_cast<long long>(exported.size()),
                    growth, kExportGrowthGoalMegabytes, growth <= kExportGrowthGoalMegabytes ? "met" : "missed");
    }
    if (prints > 2) {
        const double growth = Megabytes(NotedKilobytes(notes, QStringLiteral("after print %1").arg(prints)) -
                                        NotedKilobytes(notes, QStringLiteral("after print 2")));
        std::printf("growth, print 2 to %d: %+6.1f MB; goal %.0f MB: %s\n", prints, growth, kGrowthGoalMegabytes,
                    growth <= kGrowthGoalMegabytes ? "met" : "missed");
    }
    std::printf("peak:                  %6.1f MB resident; goal %.0f MB: %s\n", Megabytes(peak), kGoalMegabytes,
                Megabytes(peak) <= kGoalMegabytes ? "met" : "missed");
    return 0;
}
