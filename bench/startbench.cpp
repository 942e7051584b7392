// startbench [--runs N] [--program PATH]: the time daxconfig takes to show its window against a
// bare Qt widgets window, started by turns in the same run on the same X display (run it under
// xvfb-run). Each start is timed from the spawn to the X server's notice that the program's
// first top-level window is mapped; the program is then ended and its CPU time until then read.
// It prints the medians of N runs (7 by default) and the ratios, ours / bare. A timed run, never
// a test. `startbench --bare` is the bare window itself: a QMainWindow of the same size, shown.
// It also starts, by turns with the other two, a plain Qt window with what any window of ours
// has at the least (`startbench --plain`: a menu bar of two menus, sixty labels and a text
// console): what Qt itself costs for a menu and text, which the bare window never pays; the
// goal is daxconfig within 1.3 times that plain window. For scale, the bare window with one
// label (`startbench --label`): what the first text alone costs.

#include "CommandLine.h"
#include "Median.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Start {
    double seconds = 0; // spawn to first window mapped
    double cpu = 0;     // user + system time of the program
};

using testsupport::Median;

// Starts the program and waits for the first MapNotify of a child of the root window.
bool TimeStart(xcb_connection_t* x, const std::vector<std::string>& command, Start& start)
{
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    // Events from before the spawn are not this program's.
    xcb_flush(x);
    while (xcb_generic_event_t* stale = xcb_poll_for_event(x))
        std::free(stale);
    const auto begin = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
        return false;
    }
    // Wait for the map, but not for ever: a program that ends before it shows a window (it
    // cannot load, or it fails at start) is named, not waited for.
    const int xfd = xcb_get_file_descriptor(x);
    bool mapped = false;
    while (!mapped) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            mapped = mapped || (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
            std::free(event);
        }
        if (mapped)
            break;
        if (xcb_connection_has_error(x) != 0) {
            std::fputs("startbench: the X display went away\n", stderr);
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "startbench: %s ended before it showed a window (%s %d)\n", argv[0],
                         WIFSIGNALED(status) ? "signal" : "exit status",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
            return false;
        }
        pollfd ready {xfd, POLLIN, 0};
        poll(&ready, 1, 50);
    }
    start.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    kill(child, SIGKILL);
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    start.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Let the server forget the window before the next start.
    xcb_flush(x);
    return mapped;
}

int Bare(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1024, 700);
    window.show();
    return QApplication::exec();
}

int Label(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1024, 700);
    window.setCentralWidget(new QLabel(QStringLiteral("Параметр")));
    window.show();
    return QApplication::exec();
}

int Plain(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1024, 700);
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("Файл"));
    file->addAction(QStringLiteral("Открыть..."));
    file->addAction(QStringLiteral("Сохранить Как..."));
    window.menuBar()->addMenu(QStringLiteral("Помощь"))->addAction(QStringLiteral("О программе"));
    auto* split = new QSplitter(Qt::Vertical);
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < 60; ++i)
        grid->addWidget(new QLabel(QStringLiteral("Параметр %1").arg(i + 1)), i % 20, i / 20);
    split->addWidget(page);
    auto* console = new QPlainTextEdit;
    console->setReadOnly(true);
    split->addWidget(console);
    window.setCentralWidget(split);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0)
        return Bare(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--plain") == 0)
        return Plain(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--label") == 0)
        return Label(argc, argv);
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    std::string program = (self.parent_path() / "../src/app/daxconfig").lexically_normal().string();
    int runs = 7;
    const daxcli::Usage usage{"startbench", "usage: startbench [--runs N] [--program PATH]   (under xvfb-run)\n",
                              "The time daxconfig takes to show its window against a bare and a plain Qt window.\n"};
    const daxcli::Option options[] = {daxcli::Number("--runs", 1, 1000, runs), daxcli::Program("--program", program)};
    daxcli::CommandLine line = daxcli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
    line.ExpectOperands(0, 0);
    if (const auto answered = daxcli::Answer(line, usage))
        return *answered;
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0) {
        std::fputs("startbench: no X display (run it under xvfb-run)\n", stderr);
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const std::vector<std::string> bare {self.string(), "--bare"};
    const std::vector<std::string> plain {self.string(), "--plain"};
    const std::vector<std::string> label {self.string(), "--label"};
    const std::vector<std::string> ours {program};
    std::vector<double> bareTime, bareCpu, labelTime, plainTime, plainCpu, oursTime, oursCpu;
    for (int r = 0; r < runs; ++r) {
        Start start;
        if (!TimeStart(x, bare, start))
            return 2;
        bareTime.push_back(start.seconds);
        bareCpu.push_back(start.cpu);
        if (!TimeStart(x, label, start))
            return 2;
        labelTime.push_back(start.seconds);
        if (!TimeStart(x, plain, start))
            return 2;
        plainTime.push_back(start.seconds);
        plainCpu.push_back(start.cpu);
        if (!TimeStart(x, ours, start))
            return 2;
        oursTime.push_back(start.seconds);
        oursCpu.push_back(start.cpu);
        std::printf("run %d: bare %.3f s (cpu %.3f s), one label %.3f s, plain %.3f s (cpu %.3f s), daxconfig %.3f s "
                    "(cpu %.3f s)\n",
                    r + 1, bareTime.back(), bareCpu.back(), labelTime.back(), plainTime.back(), plainCpu.back(),
                    oursTime.back(), oursCpu.back());
    }
    const double wall = Median(oursTime) / Median(bareTime);
    const double cpu = Median(oursCpu) / Median(bareCpu);
    std::printf("start-up median of %d: bare=%.3f s daxconfig=%.3f s ratio=%.2f; cpu bare=%.3f s "
                "daxconfig=%.3f s ratio=%.2f\n",
                runs, Median(bareTime), Median(oursTime), wall, Median(bareCpu), Median(oursCpu), cpu);
    // The goal is set against the plain window: any window that shows text pays Qt's font set-up,
    // which the bare window never does.
    std::printf("a plain Qt window with a menu bar, labels and a console: %.3f s, ratio=%.2f to bare; "
                "daxconfig to it: ratio=%.2f (goal <= 1.3); cpu plain=%.3f s, daxconfig to it: ratio=%.2f\n",
                Median(plainTime), Median(plainTime) / Median(bareTime), Median(oursTime) / Median(plainTime),
                Median(plainCpu), Median(oursCpu) / Median(plainCpu));
    std::printf("for scale, the bare window with one label: %.3f s, ratio=%.2f to bare\n", Median(labelTime),
                Median(labelTime) / Median(bareTime));
    xcb_disconnect(x);
    return 0;
}
