#pragma once

// An X display of a test's own with a window manager that frames its windows as a desktop does
// (title bar and borders): Xvfb on a free display number with openbox over it. While it lives,
// the programs the test starts show their windows there (DISPLAY, QT_QPA_PLATFORM=xcb). What the
// window manager made of a window is read from the X server by xwininfo and xprop (x11-utils),
// not from the program: the client area's place and size, and the frame around it
// (_NET_FRAME_EXTENTS).
//
// Nothing here waits a fixed time: the server tells its display number when it accepts clients,
// the window manager is ready when it has announced itself on the root window, and a window is
// looked for again when the server reports a change. What the server and the window manager
// wrote is kept in files of the display's own folder, for the message of a test that fails
// (Diagnosis).

#include "Subprocess.h"

#include <QElapsedTimer>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

class FramingDisplay {
public:
    // How long the server and the window manager may each take to come up, and a program's
    // window to show. They take seconds even on two busy cores; the bound only ends the wait
    // for one that never comes, within ctest's own time-out.
    static constexpr std::chrono::seconds kBound{90};

    // A screen of `width` x `height` pixels.
    FramingDisplay(int width, int height) : screen_(0, 0, width, height)
    {
        if (!logs_.isValid()) {
            failure_ = "no temporary folder for the servers' output";
            return;
        }
        // The server tells its display number on a pipe of its own once it accepts clients. It
        // does not reset when its last client leaves: each reset compiles the keyboard map
        // again and clears the root window's properties, most of a second on a quiet machine
        // and several on a busy one.
        server_ = std::make_unique<Subprocess>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
            Subprocess::OutputToFile{Log("Xvfb")});
        const std::string number = server_->ReadLine(kBound);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
            failure_ = server_->Running() ? "Xvfb told no display number" : "Xvfb ended before it told its display number";
            return;
        }
        display_ = ":" + number;
        events_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(events_)) {
            failure_ = "cannot connect to Xvfb on " + display_;
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(events_)).data->root;
        // Every window the window manager frames or moves is a child of the root window, and it
        // announces itself in a property of the root window: either change wakes a wait.
        Watch(root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
        Keep("DISPLAY", display_);
        Keep("QT_QPA_PLATFORM", "xcb");
        // The window manager writes a log of its own into its cache folder: one of the display's.
        manager_ = std::make_unique<Subprocess>(
            std::vector<std::string>{"env", "XDG_CACHE_HOME=" + Log("openbox-cache"), "openbox", "--sm-disable"},
            Subprocess::OutputToFile{Log("openbox")});
        ready_ = WaitForManager();
    }
    ~FramingDisplay()
    {
        manager_.reset();
        if (events_ != nullptr)
            xcb_disconnect(events_);
        server_.reset();
        for (const auto& [name, value] : kept_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    FramingDisplay(const FramingDisplay&) = delete;
    FramingDisplay& operator=(const FramingDisplay&) = delete;

    // The server runs and the window manager manages it.
    bool Ready() const { return ready_; }
    QRect Screen() const { return screen_; }

    // A file in the display's own folder, for the output of a program the test starts there.
    std::string Log(const std::string& name) const { return logs_.filePath(QString::fromStdString(name)).toStdString(); }

    // Why the display is not ready (when it is not), and what the server and the window manager
    // wrote: for a failure's message.
    std::string Diagnosis() const
    {
        std::string text = failure_.empty() ? std::string() : failure_ + "\n";
        const auto add = [&text](const char* what, Subprocess* program, const std::string& log) {
            if (program == nullptr)
                return;
            text += std::string(what) + (program->Running() ? " (running)" : " (ended)") + " wrote:\n" + program->Log();
            if (!log.empty())
                text += "its log:\n" + FileText(log);
        };
        add("Xvfb", server_.get(), {});
        add("openbox", manager_.get(), Log("openbox-cache/openbox/openbox.log"));
        return text;
    }

    // What the window manager made of a window of the program with process id `pid`.
    struct Window {
        QString id;     // the client window, as xwininfo names it ("0x400007")
        QString title;
        QRect client;   // in root coordinates
        QRect frame;    // the client grown by the frame the window manager drew around it
    };

    // The mapped window of process `pid` whose title contains `title`, once the window manager
    // has framed it; none if it does not come within the bound.
    std::optional<Window> FramedWindow(int pid, const QString& title) const
    {
        std::optional<Window> found;
        WaitFor([&] {
            found = Find(pid, title);
            return found.has_value();
        });
        return found;
    }

    // The window again, once `settled` holds for it or the bound has passed: a program may move
    // its window after the frame first shows.
    template <typename Settled>
    std::optional<Window> WindowWhen(int pid, const QString& title, Settled settled) const
    {
        std::optional<Window> found;
        WaitFor([&] {
            found = Find(pid, title);
            return found.has_value() && settled(*found);
        });
        return found;
    }

private:
    void Watch(xcb_window_t window, uint32_t events) const
    {
        xcb_change_window_attributes(events_, window, XCB_CW_EVENT_MASK, &events);
        xcb_flush(events_);
    }

    // The window a WINDOW property of `window` names; none when it has none.
    xcb_window_t WindowIn(xcb_window_t window, xcb_atom_t property) const
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            events_, xcb_get_property(events_, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t named = XCB_NONE;
        if (reply != nullptr && reply->type == XCB_ATOM_WINDOW && reply->format == 32
            && xcb_get_property_value_length(reply) >= 4)
            named = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return named;
    }

    // Waits until the server reports a change (or `ms` have passed); false when the server or
    // the process behind `processEnd` (a pidfd) has ended meanwhile. Events already read are
    // taken first: they arrived while a reply was awaited.
    bool AwaitChange(int ms, int processEnd = -1) const
    {
        bool changed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(events_)) {
            changed = true;
            std::free(event);
        }
        if (changed)
            return true;
        pollfd waits[2] = {{xcb_get_file_descriptor(events_), POLLIN, 0}, {processEnd, POLLIN, 0}};
        ::poll(waits, processEnd >= 0 ? 2 : 1, ms);
        return waits[1].revents == 0 && !xcb_connection_has_error(events_);
    }

    // Waits, by the server's events, until the window manager has announced itself as the
    // window manager protocol asks: the root window's _NET_SUPPORTING_WM_CHECK names a window
    // whose own property names itself. Ends at once when the window manager or the server ends.
    bool WaitForManager()
    {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* interned =
            xcb_intern_atom_reply(events_, xcb_intern_atom(events_, 0, sizeof name - 1, name), nullptr);
        if (interned == nullptr) {
            failure_ = "Xvfb did not answer";
            return false;
        }
        const xcb_atom_t check = interned->atom;
        std::free(interned);
        const int managerEnd = static_cast<int>(::syscall(SYS_pidfd_open, manager_->Pid(), 0));
        QElapsedTimer clock;
        clock.start();
        bool announced = false;
        for (xcb_window_t watched = XCB_NONE;;) {
            const xcb_window_t named = WindowIn(root_, check);
            if (named != XCB_NONE && named != watched) {
                Watch(named, XCB_EVENT_MASK_PROPERTY_CHANGE); // its own property may come after the root's
                watched = named;
            }
            if (named != XCB_NONE && WindowIn(named, check) == named) {
                announced = true;
                break;
            }
            const qint64 left = std::chrono::milliseconds(kBound).count() - clock.elapsed();
            if (left <= 0) {
                failure_ = "openbox did not announce itself within " + std::to_string(kBound.count()) + " s";
                break;
            }
            if (!AwaitChange(static_cast<int>(left), managerEnd) || !manager_->Running()) {
                failure_ = manager_->Running() ? "Xvfb ended before openbox announced itself"
                                               : "openbox ended before it announced itself";
                break;
            }
        }
        if (managerEnd >= 0)
            ::close(managerEnd);
        return announced;
    }

    static std::string Output(const std::string& command)
    {
        std::string output;
        RunCommand(command, output);
        return output;
    }

    // Looks again whenever the server reports a change, and once a second besides (a program's
    // own properties change without an event on the root window), within the bound.
    template <typename Condition>
    bool WaitFor(Condition condition) const
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            const qint64 left = std::chrono::milliseconds(kBound).count() - clock.elapsed();
            if (left <= 0 || events_ == nullptr || !AwaitChange(static_cast<int>(std::min<qint64>(left, 1000))))
                return false;
        }
        return true;
    }

    std::optional<Window> Find(int pid, const QString& title) const
    {
        const QString tree = QString::fromStdString(Output("xwininfo -root -tree"));
        static const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(.*)\":"));
        for (const QString& row : tree.split(u'\n')) {
            const QRegularExpressionMatch match = line.match(row);
            if (!match.hasMatch() || !match.captured(2).contains(title))
                continue;
            const QString id = match.captured(1);
            const std::string props = Output("xprop -id " + id.toStdString() + " _NET_WM_PID _NET_FRAME_EXTENTS");
            static const QRegularExpression pidLine(QStringLiteral("_NET_WM_PID\\(CARDINAL\\) = (\\d+)"));
            static const QRegularExpression extents(
                QStringLiteral("_NET_FRAME_EXTENTS\\(CARDINAL\\) = (\\d+), (\\d+), (\\d+), (\\d+)"));
            const QString text = QString::fromStdString(props);
            const QRegularExpressionMatch owner = pidLine.match(text);
            const QRegularExpressionMatch frame = extents.match(text);
            if (!owner.hasMatch() || owner.captured(1).toInt() != pid || !frame.hasMatch())
                continue;
            const QString info = QString::fromStdString(Output("xwininfo -id " + id.toStdString()));
            if (!info.contains(QStringLiteral("IsViewable")))
                continue;
            const auto number = [&info](const char* name) {
                const QRegularExpression field(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
                return field.match(info).captured(1).toInt();
            };
            Window window;
            window.id = id;
            window.title = match.captured(2);
            window.client = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                                  number("Height"));
            window.frame = window.client.adjusted(-frame.captured(1).toInt(), -frame.captured(3).toInt(),
                                                  frame.captured(2).toInt(), frame.captured(4).toInt());
            return window;
        }
        return std::nullopt;
    }

    void Keep(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        kept_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    QRect screen_;
    QTemporaryDir logs_;
    std::string failure_;
    std::unique_ptr<Subprocess> server_;
    std::unique_ptr<Subprocess> manager_;
    std::string display_;
    xcb_connection_t* events_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    bool ready_ = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

} // namespace testsupport
