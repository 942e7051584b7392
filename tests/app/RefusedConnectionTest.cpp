// A connection refused, met as the user meets it: the program's own main window, the channel
// chosen and set in "Канал связи" to a loopback port nobody listens on, "Открыть" pressed. The
// console names the address and the port with the system's error (under the C locale and a
// Russian one, whose error texts are Russian), and the channel button stays "Открыть": over a
// TCP gateway and over the GPRS relay server alike.
#include "app/MainFrame.h"
#include "app/ProgramStartUp.h"

#include "AppTestSupport.h"
#include "FakePrompts.h"
#include "UnderLocale.h"

#include "platform/SocketCore.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace {

using apptest::Caption;
using apptest::Child;
using apptest::Console;
using apptest::ConsoleLines;
using apptest::WaitFor;
using namespace std::chrono_literals;

// The channel dialog's kinds, and how each is pointed at an address and a port.
struct Road {
    const char* name;
    int kind;                 // the item of "ChanelComboBox"
    const char* addressField; // a combo box
    const char* portField;    // a line edit
    std::vector<std::string> after; // what the console says after the refusal
};

const Road kRoads[] = {
    {"tcp_gateway", 1, "IP_Address", "IP_Port", {}},
    {"gprs_relay", 2, "IPAddress", "IPDataPort", {"GPRS канал не открыт"}},
};

class RefusedConnection : public testsupport::UnderLocale {
protected:
    void TearDown() override
    {
        if (window) {
            window->form.Pool().AbortAll();
            EXPECT_TRUE(Idle());
        }
        window.reset();
        UnderLocale::TearDown();
    }

    bool Idle()
    {
        return WaitFor([this] { return window->form.Pool().Count() == 0 && !window->form.ChanelJobRunning(); }, 60s);
    }

    testsupport::FakePrompts prompts;
    std::unique_ptr<TDaxMainWindow> window;
};

TEST_P(RefusedConnection, NamesTheAddressAndPortAndTheButtonStays)
{
    // Bound and never listening: a connection to it is refused at once.
    TSyncSocket closed(100, 0);
    ASSERT_TRUE(closed.Open(0, "127.0.0.1"));
    const int32_t port = closed.LocalPort();
    const std::string refusal = "Ошибка - 111 \"" + std::string(std::strerror(ECONNREFUSED)) + "\"";

    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.name);
        window = std::make_unique<TDaxMainWindow>(prompts, AboutInfo{});
        TMainForm& form = window->form;
        auto* autoRequest = Child<QAction>(form, "AutoRequestAction");
        if (autoRequest->isChecked())
            autoRequest->trigger();
        prompts.OnModal = [&](QDialog& dialog) {
            dialog.show();
            auto* kinds = Child<QComboBox>(dialog, "ChanelComboBox");
            kinds->setCurrentIndex(road.kind);
            emit kinds->activated(road.kind);
            Child<QComboBox>(dialog, road.addressField)->setEditText(QStringLiteral("127.0.0.1"));
            Child<QLineEdit>(dialog, road.portField)->setText(QString::number(port));
            Child<QPushButton>(dialog, "OkButton")->click();
            return dialog.result();
        };
        Child<QPushButton>(form, "ChanelParams")->click();
        prompts.OnModal = nullptr;

        const qsizetype before = ConsoleLines(form).size();
        Child<QPushButton>(form, "OpenPort")->click();
        ASSERT_TRUE(Idle());
        std::vector<std::string> said;
        for (const QString& line : ConsoleLines(form).mid(before))
            said.push_back(line.toStdString());
        std::vector<std::string> expected = {"Не удалось подключиться к 127.0.0.1:" + std::to_string(port) + ": " + refusal};
        expected.insert(expected.end(), road.after.begin(), road.after.end());
        EXPECT_EQ(said, expected) << Console(form).toStdString();
        EXPECT_EQ(Caption(form).toStdString(), "Открыть");
        window->form.Pool().AbortAll();
        ASSERT_TRUE(Idle());
        window.reset();
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(RefusedConnection);

} // namespace
