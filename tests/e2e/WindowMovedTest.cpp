// A window the user moves while the program is still placing it stays where the user put it:
// rptool's report designer and preview on a screen of 1366 x 768 whose window manager frames
// them (openbox), moved by the user as soon as their frame first shows, within the two seconds
// the program watches a new window's frame (on a busy machine the window manager carries out
// the program's requests late, and the program keeps the window whole on the screen until it
// has stood so). The user moves the window as a pager or a drag by its title bar does: the
// window manager is asked to put the frame elsewhere. Whether the program still places the
// window, and when it has done, is told by the start driver inside it (plan placement). The
// program took the user's move for one of the window manager's and moved the window back; on a
// machine too busy to run the program while the window manager framed the window and the user
// moved it (the driver holds the program meanwhile), it learnt the frame and the user's place at
// once and moved the window back as one the window manager had put partly off the screen.
// A window the user moves after the program has seen it stand whole, while the program still
// watches it, stays too (the driver holds the program from the moment it has seen the window
// whole until the user has moved it, so that the move comes then on any machine).

#include "FramingDisplay.h"
#include "Subprocess.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::FramingDisplay;
using testsupport::Subprocess;

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;

std::string Absolute(const char* path)
{
    return QFileInfo(QString::fromUtf8(path)).absoluteFilePath().toStdString();
}

// Where the user puts a window: its frame's top-left corner and its client area's size.
struct Placement {
    QPoint corner;
    QSize size;
    bool moved = true; // false: resized where it stands (by its bottom or right edge)
};

std::string Text(const Placement& placement)
{
    return std::to_string(placement.corner.x()) + "," + std::to_string(placement.corner.y()) + " " +
           std::to_string(placement.size.width()) + "x" + std::to_string(placement.size.height());
}

// Asks the window manager of the display in DISPLAY to place `window` (a client window's id,
// "0x400007") as the user does with a pager, or by dragging its title bar or an edge (source 2
// of _NET_MOVERESIZE_WINDOW: the user's own hand).
bool AskToPlace(const QString& window, const Placement& placement)
{
    bool ok = false;
    const xcb_window_t id = window.toUInt(&ok, 16);
    if (!ok)
        return false;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                 &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return false;
    const char name[] = "_NET_MOVERESIZE_WINDOW";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection.get(), xcb_intern_atom(connection.get(), 0, sizeof name - 1, name), nullptr);
    if (atom == nullptr)
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atom->atom;
    std::free(atom);
    constexpr uint32_t kNorthWest = 1; // the frame's top-left corner is the point given
    constexpr uint32_t kPlace = 3u << 8; // x and y are given
    constexpr uint32_t kSize = 3u << 10; // width and height are given
    constexpr uint32_t kFromTheUser = 2u << 12;
    message.data.data32[0] = kNorthWest | (placement.moved ? kPlace : 0) | kSize | kFromTheUser;
    message.data.data32[1] = static_cast<uint32_t>(placement.corner.x());
    message.data.data32[2] = static_cast<uint32_t>(placement.corner.y());
    message.data.data32[3] = static_cast<uint32_t>(placement.size.width());
    message.data.data32[4] = static_cast<uint32_t>(placement.size.height());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    xcb_send_event(connection.get(), 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    return xcb_flush(connection.get()) > 0;
}

// When the start driver holds the program until the user has moved its window.
enum class Held {
    No,
    FromShowing,  // from the window's showing (plan placement held)
    OnceSeenWhole // from when the program has seen it stand whole (plan placement held-whole)
};

struct Case {
    const char* name;
    std::vector<std::string> command;
    const char* title; // a part of the window's title
    // Where the user puts the window, from the screen and the window as it first showed.
    Placement (*place)(const QRect& screen, const FramingDisplay::Window& window);
    Held held = Held::No;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Moved half past the screen's right edge, its title bar lower down: a place the program keeps
// no window of its own in.
Placement PartlyOff(const QRect& screen, const FramingDisplay::Window& window)
{
    return {{screen.right() + 1 - window.frame.width() / 2, screen.height() / 3}, window.client.size()};
}

// Moved elsewhere on the screen, whole.
Placement Elsewhere(const QRect& screen, const FramingDisplay::Window& window)
{
    return {{(screen.width() - window.frame.width()) / 4, (screen.height() - window.frame.height()) * 3 / 4},
            window.client.size()};
}

// Made taller than the screen by its bottom edge (the window manager moves it up as far as
// it can).
Placement Taller(const QRect& screen, const FramingDisplay::Window& window)
{
    return {window.frame.topLeft(), QSize(window.client.width(), screen.height()), false};
}

class WindowMoved : public testing::TestWithParam<Case> {};

// A run that tried nothing is told in the test's output (ctest shows it with a failure or a
// skip), with what the start driver noted.
void Retried(int run, const std::string& why, const QString& notes)
{
    std::printf("[  RETRY   ] run %d: %s; the driver noted:\n%s", run, why.c_str(), notes.toUtf8().constData());
    std::fflush(stdout);
}

TEST_P(WindowMoved, AWindowMovedInItsFirstSecondsStaysWhereTheUserPutIt)
{
    const Case& c = GetParam();
    const QString title = QString::fromUtf8(c.title);
    // A run whose move the window manager carried out only once the program had done placing
    // the window (a very busy machine) tries nothing: it is run again, and where every run
    // came too late the machine is too busy to tell (the rows whose program is held meanwhile
    // tell it on any machine).
    constexpr int kRuns = 5;
    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        FramingDisplay display(kScreenWidth, kScreenHeight);
        ASSERT_TRUE(display.Ready()) << "no X server with a window manager";
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString notesFile = home.filePath(QStringLiteral("driver.txt"));
        ::setenv("DAXCONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
        ::setenv("QT_PLUGIN_PATH", Absolute(DAX_START_DRIVER_PLUGINS).c_str(), 1);
        ::setenv("QT_QPA_GENERIC_PLUGINS", "daxstartdriver", 1);
        ::setenv("DAX_START_DRIVER_REPORT", notesFile.toLocal8Bit().constData(), 1);
        ::setenv("DAX_START_DRIVER_PLAN",
                 c.held == Held::FromShowing     ? "placement held"
                 : c.held == Held::OnceSeenWhole ? "placement held-whole"
                                                 : "placement",
                 1);
        const auto notes = [&notesFile] {
            QFile file(notesFile);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        const auto noted = [&](const char* what) {
            for (const QString& line : notes().split(u'\n')) {
                if (line.startsWith(QString::fromLatin1(what)) && line.contains(title))
                    return true;
            }
            return false;
        };

        Subprocess program(c.command);
        ASSERT_TRUE(program.Started());
        // Framed, and known to the driver as a window the program places (or held).
        const char* const shown = c.held == Held::FromShowing     ? "held: "
                                  : c.held == Held::OnceSeenWhole ? "held whole: "
                                                                  : "placing: ";
        // A window the program left be before it stood whole (the window manager put it where the
        // program never asked, which the program takes for the user's place) cannot be held once
        // it stands whole: that run tries nothing and is run again.
        const bool onceWhole = c.held == Held::OnceSeenWhole;
        const auto first = display.WindowWhen(program.Pid(), title, [&](const FramingDisplay::Window&) {
            return noted(shown) || (onceWhole && noted("placed: "));
        });
        ASSERT_TRUE(first.has_value()) << "no window \"" << c.title << "\" shown";
        if (onceWhole && !noted(shown) && noted("placed: ")) {
            const std::string why = "the program left the window be before it stood whole";
            if (run < kRuns) {
                Retried(run, why, notes());
                continue;
            }
            GTEST_SKIP() << "in each of " << kRuns << " runs " << why << ": " << notes().toStdString();
        }
        ASSERT_TRUE(noted(shown)) << "the program does not place its window: " << notes().toStdString();

        // The user moves the window at once. The window manager drops a request that comes
        // while it is still taking the window in: it is asked again until the window follows.
        const Placement wanted = c.place(display.Screen(), *first);
        const auto where = [](const FramingDisplay::Window& w) { return Text({w.frame.topLeft(), w.client.size()}); };
        const std::string asked = Text(wanted);
        // A window resized by the user stands where the window manager lets it.
        const auto there = [&wanted](const FramingDisplay::Window& w) {
            return (!wanted.moved || w.frame.topLeft() == wanted.corner) && w.client.size() == wanted.size;
        };
        // Whether the program had placed the window before the request the window manager
        // carried out first (the last one asked while the window stood as it first showed).
        bool placedBeforeAsked = false;
        const auto moved = display.WindowWhen(program.Pid(), title, [&](const FramingDisplay::Window& w) {
            if (there(w))
                return true;
            if (w.frame == first->frame)
                placedBeforeAsked = noted("placed: ");
            AskToPlace(w.id, wanted);
            return false;
        });
        ASSERT_TRUE(moved.has_value());
        ASSERT_TRUE(there(*moved)) << "the window never stood where the user put it (" << asked << "): at "
                                   << where(*moved);
        if (c.held != Held::No) {
            QFile release(home.filePath(QStringLiteral("release")));
            ASSERT_TRUE(release.open(QIODevice::WriteOnly));
        }
        if (placedBeforeAsked) {
            const std::string why = "the window moved only after the program had placed it";
            if (run < kRuns) {
                Retried(run, why, notes());
                continue;
            }
            GTEST_SKIP() << "in each of " << kRuns << " runs " << why << ": " << notes().toStdString();
        }

        // Once the program has done placing it, the window is where the user put it.
        const auto placed = display.WindowWhen(program.Pid(), title,
                                               [&](const FramingDisplay::Window&) { return noted("placed: "); });
        ASSERT_TRUE(placed.has_value());
        ASSERT_TRUE(noted("placed: ")) << notes().toStdString();
        EXPECT_EQ(where(*placed), where(*moved)) << "put at " << asked;
        return;
    }
}

const Case kCases[] = {
    {"designer_partly_off_the_screen",
     {Absolute(DAXRPTOOL_PATH), "design", Absolute(DAX_REPORT_MODEL_DATA "/reports/views.zi3")},
     "RedaVedera",
     PartlyOff},
    {"designer_elsewhere_on_the_screen",
     {Absolute(DAXRPTOOL_PATH), "design", Absolute(DAX_REPORT_MODEL_DATA "/reports/views.zi3"), "--size", "800x500"},
     "RedaVedera",
     Elsewhere},
    {"preview_partly_off_the_screen",
     {Absolute(DAXRPTOOL_PATH), "preview", Absolute(DAX_ENGINE_DATA "/reports/list.zi3"), "--csv",
      "Rows=" + Absolute(DAX_ENGINE_DATA "/reports/rows-99.csv")},
     "Предварительный просмотр",
     PartlyOff},
    {"preview_made_taller_than_the_screen",
     {Absolute(DAXRPTOOL_PATH), "preview", Absolute(DAX_ENGINE_DATA "/reports/list.zi3"), "--csv",
      "Rows=" + Absolute(DAX_ENGINE_DATA "/reports/rows-99.csv")},
     "Предварительный просмотр",
     Taller},
    {"designer_partly_off_the_screen_on_a_busy_machine",
     {Absolute(DAXRPTOOL_PATH), "design", Absolute(DAX_REPORT_MODEL_DATA "/reports/views.zi3")},
     "RedaVedera",
     PartlyOff,
     Held::FromShowing},
    {"preview_made_taller_than_the_screen_on_a_busy_machine",
     {Absolute(DAXRPTOOL_PATH), "preview", Absolute(DAX_ENGINE_DATA "/reports/list.zi3"), "--csv",
      "Rows=" + Absolute(DAX_ENGINE_DATA "/reports/rows-99.csv")},
     "Предварительный просмотр",
     Taller,
     Held::FromShowing},
    {"designer_partly_off_the_screen_after_it_stood_whole",
     {Absolute(DAXRPTOOL_PATH), "design", Absolute(DAX_REPORT_MODEL_DATA "/reports/views.zi3")},
     "RedaVedera",
     PartlyOff,
     Held::OnceSeenWhole},
};

INSTANTIATE_TEST_SUITE_P(Windows, WindowMoved, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
