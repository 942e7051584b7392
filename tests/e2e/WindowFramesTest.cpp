// Every window of the program and its tools comes up whole on a screen whose window manager
// frames it: the frame (title bar and borders, as the window manager drew them) within the
// screen, so that the title, the window's buttons and moving it by the title are in reach. The
// configurator's main window, the report designer and the report preview of rptool, as they open
// for the first time and as a placement kept from an earlier session (the whole screen, its
// corner at the screen's) places them. The designer's and the preview's windows opened with the
// client area at the top of the screen and their title bars above it.

#include "FramingDisplay.h"
#include "Subprocess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::FramingDisplay;
using testsupport::Subprocess;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

std::string Absolute(const char* path)
{
    return QFileInfo(QString::fromUtf8(path)).absoluteFilePath().toStdString();
}

// A placement kept from an earlier session: the whole screen, its frame's corner at the
// screen's, for the designer and the preview alike.
const char* const kKeptPlacement = R"({
  "Software\\Zuvo Dideziz\\Form4.TrpDesignerForm": {"Scale": "1", "WorkspaceColor": 16777215,
    "Left": 0, "Top": 0, "Width": 1280, "Height": 800, "Maximized": 0},
  "Software\\Zuvo Dideziz\\Form4.TrpPreviewForm": {"Left": 0, "Top": 0, "Width": 1280, "Height": 800,
    "Maximized": 0}
})";

struct Case {
    const char* name;
    std::vector<std::string> command;
    const char* title; // a part of the window's title
    bool kept;         // a placement kept from an earlier session
};

// A case as a failure's message names it.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class WindowFrames : public testing::TestWithParam<Case> {};

TEST_P(WindowFrames, TheWholeFrameIsOnTheScreen)
{
    const Case& c = GetParam();
    FramingDisplay display(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(display.Ready()) << "no X server with a window manager: " << display.Diagnosis();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ::setenv("DAXCONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    if (c.kept) {
        QFile settings(home.filePath(QStringLiteral("registry.json")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(kKeptPlacement);
    }
    Subprocess program(c.command, Subprocess::OutputToFile{display.Log("program")});
    ASSERT_TRUE(program.Started());
    const QString title = QString::fromUtf8(c.title);
    const auto first = display.FramedWindow(program.Pid(), title);
    ASSERT_TRUE(first.has_value()) << "no window \"" << c.title << "\" shown; the program wrote:\n"
                                   << program.Log() << display.Diagnosis();
    // The program may still place its window once its frame is known: the frame is looked at
    // again until it stands on the screen (or the bound has passed).
    const QRect screen = display.Screen();
    const auto settled = display.WindowWhen(program.Pid(), title,
                                            [&screen](const FramingDisplay::Window& w) { return screen.contains(w.frame); });
    ASSERT_TRUE(settled.has_value()) << program.Log() << display.Diagnosis();
    const QRect frame = settled->frame;
    EXPECT_TRUE(screen.contains(frame)) << settled->title.toStdString() << ": frame " << frame.x() << "," << frame.y()
                                        << " " << frame.width() << "x" << frame.height() << ", client "
                                        << settled->client.x() << "," << settled->client.y();
    // A frame the window manager drew: the title bar is above the client area.
    EXPECT_GT(settled->client.top(), frame.top());
}

const Case kCases[] = {
    {"configurator", {Absolute(DAXCONFIG_PATH)}, "Dax Конфигуратор", false},
    {"designer", {Absolute(DAXRPTOOL_PATH), "design", Absolute(DAX_REPORT_MODEL_DATA "/reports/views.zi3")},
     "RedaVedera", false},
    {"designer_kept", {Absolute(DAXRPTOOL_PATH), "design", Absolute(DAX_REPORT_MODEL_DATA "/reports/views.zi3")},
     "RedaVedera", true},
    {"preview",
     {Absolute(DAXRPTOOL_PATH), "preview", Absolute(DAX_ENGINE_DATA "/reports/list.zi3"), "--csv",
      "Rows=" + Absolute(DAX_ENGINE_DATA "/reports/rows-99.csv")},
     "", false},
    {"preview_kept",
     {Absolute(DAXRPTOOL_PATH), "preview", Absolute(DAX_ENGINE_DATA "/reports/list.zi3"), "--csv",
      "Rows=" + Absolute(DAX_ENGINE_DATA "/reports/rows-99.csv")},
     "", true},
};

INSTANTIATE_TEST_SUITE_P(Windows, WindowFrames, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The window rptool's --grab pictures, on the same framed display: the window as it is laid out
// and painted, its page on white paper, never the black of a window the window manager has put
// on the screen before the program painted it (the preview's picture of prepared pages was
// black in every run; the designer's, painted for the picture, was right).
struct GrabCase {
    const char* name;
    std::vector<std::string> prepare;   // rptool's arguments that make PREPARED, first; none: nothing
    std::vector<std::string> arguments; // the picture's file follows
};

void PrintTo(const GrabCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowGrabs : public testing::TestWithParam<GrabCase> {};

TEST_P(WindowGrabs, ThePictureShowsTheWindowUnderAWindowManager)
{
    FramingDisplay display(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(display.Ready()) << "no X server with a window manager: " << display.Diagnosis();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ::setenv("DAXCONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    const std::string picture = home.filePath(QStringLiteral("grab.png")).toStdString();
    const std::string prepared = home.filePath(QStringLiteral("prepared.zp3")).toStdString();
    const auto withPrepared = [&prepared](std::vector<std::string> arguments) {
        for (std::string& argument : arguments)
            argument = argument == "PREPARED" ? prepared : argument;
        arguments.insert(arguments.begin(), Absolute(DAXRPTOOL_PATH));
        return arguments;
    };
    if (!GetParam().prepare.empty()) {
        const testsupport::ProgramRun preparing = testsupport::RunProgram(withPrepared(GetParam().prepare));
        ASSERT_EQ(preparing.status, 0) << preparing.err;
    }
    std::vector<std::string> command = withPrepared(GetParam().arguments);
    command.push_back(picture);
    const testsupport::ProgramRun run = testsupport::RunProgram(command);
    ASSERT_EQ(run.status, 0) << run.err << display.Diagnosis();
    QImage image(QString::fromStdString(picture));
    ASSERT_FALSE(image.isNull()) << "no picture written";
    image = image.convertToFormat(QImage::Format_RGB32);
    qint64 black = 0;
    qint64 white = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            black += qGray(line[x]) < 16 ? 1 : 0;
            white += line[x] == qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    const qint64 pixels = qint64{image.width()} * image.height();
    EXPECT_LT(black * 4, pixels) << black << " of " << pixels << " pixels black";
    EXPECT_GT(white * 10, pixels) << white << " of " << pixels << " pixels white: no page on paper";
}

const GrabCase kGrabs[] = {
    {"preview",
     {},
     {"preview", Absolute(DAX_ENGINE_DATA "/reports/list.zi3"), "--csv",
      "Rows=" + Absolute(DAX_ENGINE_DATA "/reports/rows-99.csv"), "--zoom", "1", "--grab"}},
    {"preview_of_prepared_pages",
     {"prepare", Absolute(DAX_ENGINE_DATA "/reports/list.zi3"), "--csv",
      "Rows=" + Absolute(DAX_ENGINE_DATA "/reports/rows-99.csv"), "--out", "PREPARED"},
     {"preview", "PREPARED", "--grab"}},
    {"preview_of_prepared_pages_at_a_zoom",
     {"prepare", Absolute(DAX_ENGINE_DATA "/reports/list.zi3"), "--csv",
      "Rows=" + Absolute(DAX_ENGINE_DATA "/reports/rows-99.csv"), "--out", "PREPARED"},
     {"preview", "PREPARED", "--zoom", "1", "--grab"}},
    {"designer", {}, {"design", Absolute(DAX_REPORT_MODEL_DATA "/reports/views.zi3"), "--grab"}},
};

INSTANTIATE_TEST_SUITE_P(Tools, WindowGrabs, testing::ValuesIn(kGrabs),
                         [](const testing::TestParamInfo<GrabCase>& info) { return std::string(info.param.name); });

} // namespace
