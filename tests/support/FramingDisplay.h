#pragma once

// An X display of a test's own with a window manager that frames its windows as a desktop does
// (title bar and borders): Xvfb on a free display number with openbox over it. While it lives,
// the programs the test starts show their windows there (DISPLAY, QT_QPA_PLATFORM=xcb). What the
// window manager made of a window is read from the X server by xwininfo and xprop (x11-utils),
// not from the program: the client area's place and size, and the frame around it
// (_NET_FRAME_EXTENTS).

#include "Subprocess.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {

class FramingDisplay {
public:
    // A screen of `width` x `height` pixels.
    FramingDisplay(int width, int height) : screen_(0, 0, width, height)
    {
        server_ = std::make_unique<Subprocess>(std::vector<std::string>{
            "Xvfb", "-displayfd", "1", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
            "-nolisten", "tcp"});
        // The server writes its display number once it accepts clients.
        for (int line = 0; line < 50 && display_.empty(); ++line) {
            const std::string text = server_->ReadLine(std::chrono::seconds(60));
            if (text.empty())
                break;
            if (text.find_first_not_of("0123456789") == std::string::npos)
                display_ = ":" + text;
        }
        if (display_.empty())
            return;
        Keep("DISPLAY", display_);
        Keep("QT_QPA_PLATFORM", "xcb");
        manager_ = std::make_unique<Subprocess>(std::vector<std::string>{"openbox", "--sm-disable"});
        // The window manager is up once it has announced itself on the root window.
        ready_ = WaitFor([this] {
            return Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id #") != std::string::npos;
        });
    }
    ~FramingDisplay()
    {
        manager_.reset();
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

    // What the window manager made of a window of the program with process id `pid`.
    struct Window {
        QString id;     // the client window, as xwininfo names it ("0x400007")
        QString title;
        QRect client;   // in root coordinates
        QRect frame;    // the client grown by the frame the window manager drew around it
    };

    // The mapped window of process `pid` whose title contains `title`, once the window manager
    // has framed it; none if it does not come (the bound only catches a program that never
    // shows it).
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
    static std::string Output(const std::string& command)
    {
        std::string output;
        RunCommand(command, output);
        return output;
    }

    template <typename Condition>
    static bool WaitFor(Condition condition)
    {
        // Windows appear within seconds; the bound is only for one that never does.
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > 60000)
                return false;
            QThread::msleep(100);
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
    std::unique_ptr<Subprocess> server_;
    std::unique_ptr<Subprocess> manager_;
    std::string display_;
    bool ready_ = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

} // namespace testsupport
