// The engineer's road through the GPRS relay server with the program's own main window: the
// relay chosen and set in the channel dialog, every setting read, saved to a data file, changed
// on a page, the file loaded back and written to the instrument, which then holds the file's
// settings; the channel's settings kept across a restart of the program; and what the console
// and the channel button say when the relay refuses or drops the session or the instrument
// behind it does not answer.
#include "app/DaxFrame.h"
#include "app/MainFrame.h"
#include "app/ProgramStartUp.h"

#include "AppTestSupport.h"
#include "DemoState.h"
#include "FakePrompts.h"
#include "RelayServer.h"
#include "Simulator.h"

#include "device/Daxcore.h"
#include "device/Daxhelper.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using apptest::Caption;
using apptest::Child;
using apptest::Console;
using apptest::WaitFor;
using namespace std::chrono_literals;

constexpr int kGprsKind = 2;       // the channel dialog's item "GPRS сервер"
constexpr int kCommonSettingsPage = 15;
constexpr int kChannelsPage = 17;

class RelayRoad : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    void TearDown() override
    {
        if (window) {
            window->form.Pool().AbortAll();
            EXPECT_TRUE(Idle());
        }
        window.reset();
        relay.reset();
    }

    void StartRelay(daxrelay::RelayOptions options = {})
    {
        options.devices = {"DAX0001"};
        relay = std::make_unique<daxsim::RelayServer>(simulator, options, "127.0.0.1", 0);
        relay->Start();
    }

    // The program's main window as the program starts it.
    void StartProgram() { window = std::make_unique<TDaxMainWindow>(prompts, AboutInfo{}); }
    TMainForm& Form() { return window->form; }

    bool Idle()
    {
        return WaitFor([this] { return Form().Pool().Count() == 0 && !Form().ChanelJobRunning(); }, 60s);
    }

    // "Автозапрос" switched off, as the user does before working on the settings.
    void AutoRequestOff()
    {
        auto* action = Child<QAction>(Form(), "AutoRequestAction");
        if (action->isChecked())
            action->trigger();
        ASSERT_FALSE(action->isChecked());
    }

    // "Канал связи": the relay server chosen and set, closed with OK.
    void ChooseRelay(const QString& deviceId, const QString& timeoutMs)
    {
        prompts.OnModal = [&](QDialog& dialog) {
            dialog.show();
            auto* kinds = Child<QComboBox>(dialog, "ChanelComboBox");
            kinds->setCurrentIndex(kGprsKind);
            emit kinds->activated(kGprsKind);
            Child<QComboBox>(dialog, "IPAddress")->setEditText(QStringLiteral("127.0.0.1"));
            Child<QLineEdit>(dialog, "IPDataPort")->setText(QString::number(relay->Port()));
            Child<QComboBox>(dialog, "DeviceID")->setEditText(deviceId);
            Child<QLineEdit>(dialog, "GprsTimeout")->setText(timeoutMs);
            Child<QPushButton>(dialog, "OkButton")->click();
            return dialog.result();
        };
        Child<QPushButton>(Form(), "ChanelParams")->click();
        prompts.OnModal = nullptr;
    }

    void ClickOpen()
    {
        Child<QPushButton>(Form(), "OpenPort")->click();
        ASSERT_TRUE(Idle());
    }

    // The read-all and write-all dialogs answer OK with their default choice.
    void Trigger(const char* action)
    {
        prompts.OnModal = [](QDialog& dialog) {
            dialog.accept();
            return static_cast<int>(QDialog::Accepted);
        };
        Child<QAction>(Form(), action)->trigger();
        ASSERT_TRUE(Idle());
        prompts.OnModal = nullptr;
    }

    // The shown page's "Считать".
    void ReadShownPage()
    {
        QPushButton* read = nullptr;
        for (QPushButton* button : Form().Frame()->findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == QStringLiteral("Считать"))
                read = button;
        ASSERT_NE(read, nullptr);
        read->click();
        ASSERT_TRUE(Idle());
    }

    std::vector<uint8_t> SetupImage()
    {
        DaxHelper& helper = Form().Frame()->Helper();
        DaxHelperLocker lock(&helper);
        return {std::begin(helper.HoldingRegisterImage), std::end(helper.HoldingRegisterImage)};
    }

    QTemporaryDir folder{QDir(qEnvironmentVariable("DAXCONFIG_HOME", QDir::tempPath())).filePath("relay-XXXXXX")};
    daxsim::Simulator simulator{daxsim::DemoState(daxsim::Model::Dax01), 1};
    std::unique_ptr<daxsim::RelayServer> relay;
    testsupport::FakePrompts prompts;
    std::unique_ptr<TDaxMainWindow> window;
};

TEST_F(RelayRoad, ASavedFileLoadedBackIsWhatTheInstrumentHoldsAndTheChannelOutlivesARestart)
{
    StartRelay();
    StartProgram();
    AutoRequestOff();
    ChooseRelay(QStringLiteral("DAX0001"), QStringLiteral("3000"));
    ClickOpen();
    ASSERT_EQ(Caption(Form()).toStdString(), "Закрыть") << Console(Form()).toStdString();
    Trigger("ReadDataAction");
    const QString path = QDir(folder.path()).filePath(QStringLiteral("saved.daxdat"));
    prompts.saveName = path;
    Child<QAction>(Form(), "FileSaveAs")->trigger();
    const std::vector<uint8_t> saved = SetupImage();

    // A setting changed on its page, in the instrument as well; the file brings back both.
    apptest::OpenPage(*Form().Frame(), kCommonSettingsPage);
    auto* winterColdWater = Child<QLineEdit>(*Form().Frame(), "ColdWaterTWinter");
    const QString original = winterColdWater->text();
    ASSERT_NE(original, QStringLiteral("7.00"));
    winterColdWater->setText(QStringLiteral("7.00"));
    simulator.Device().PokeRegister(40184, 700);
    prompts.openName = path;
    Child<QAction>(Form(), "FileOpen")->trigger();
    EXPECT_EQ(winterColdWater->text(), original);
    Trigger("WriteDataAction");
    EXPECT_TRUE(Console(Form()).endsWith(QStringLiteral("Все выбранные параметры установлены")))
        << Console(Form()).toStdString();

    const daxsim::InstrumentState held = simulator.Device().State();
    int32_t written = 0;
    for (uint32_t group = 0; group < dax_namespace::kConfigGroupCount; ++group) {
        int32_t first = 0;
        int32_t count = 0;
        for (int32_t b = 0; b < DaxHelper::ConfigGroupBlock(group, b, first, count); ++b)
            for (int32_t r = first; r < first + count; ++r, ++written) {
                const size_t at = 2 * static_cast<size_t>(r - 40001);
                EXPECT_EQ(held.Register(static_cast<uint16_t>(r)), saved[at] << 8 | saved[at + 1])
                    << "group " << group << " register " << r;
            }
    }
    EXPECT_GT(written, 400);

    // The program started again reaches the same instrument through the same relay at once.
    window.reset();
    StartProgram();
    bool shown = false;
    prompts.OnModal = [&](QDialog& dialog) {
        shown = true;
        dialog.show();
        EXPECT_EQ(Child<QComboBox>(dialog, "ChanelComboBox")->currentIndex(), kGprsKind);
        EXPECT_EQ(Child<QComboBox>(dialog, "IPAddress")->currentText().toStdString(), "127.0.0.1");
        EXPECT_EQ(Child<QLineEdit>(dialog, "IPDataPort")->text(), QString::number(relay->Port()));
        EXPECT_EQ(Child<QComboBox>(dialog, "DeviceID")->currentText().toStdString(), "DAX0001");
        EXPECT_EQ(Child<QLineEdit>(dialog, "GprsTimeout")->text().toStdString(), "3000");
        return static_cast<int>(QDialog::Rejected);
    };
    Child<QPushButton>(Form(), "ChanelParams")->click();
    EXPECT_TRUE(shown);
    prompts.OnModal = nullptr;
    ClickOpen();
    EXPECT_EQ(Caption(Form()).toStdString(), "Закрыть") << Console(Form()).toStdString();
    EXPECT_EQ(relay->Relay().HandshakeCount(), 2);
}

// What the user meets when the relay refuses the instrument, drops the session or the
// instrument behind it keeps silent: the console's last lines and the channel button.
struct RelayFailureCase {
    const char* name;
    const char* deviceId;
    int closeAfterPackets;          // the relay drops the session on this data packet
    bool silentInstrument;
    bool readPage;                  // the channels page is read once the channel is open
    std::vector<std::string> lastLines;
    const char* caption;
};

void PrintTo(const RelayFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class RelayFailure : public RelayRoad, public testing::WithParamInterface<RelayFailureCase> {};

TEST_P(RelayFailure, IsToldOnTheConsoleAndTheButtonFollows)
{
    daxrelay::RelayOptions options;
    options.closeAfterPackets = GetParam().closeAfterPackets;
    StartRelay(options);
    if (GetParam().silentInstrument) {
        daxsim::FaultOptions faults;
        faults.SilentRequests = 1000000;
        simulator.SetFaults(faults);
    }
    StartProgram();
    AutoRequestOff();
    ChooseRelay(QString::fromUtf8(GetParam().deviceId), QStringLiteral("300"));
    ClickOpen();
    if (GetParam().readPage) {
        apptest::OpenPage(*Form().Frame(), kChannelsPage);
        ReadShownPage();
    }
    const QStringList lines = apptest::ConsoleLines(Form());
    const auto expected = GetParam().lastLines;
    ASSERT_GE(static_cast<size_t>(lines.size()), expected.size()) << Console(Form()).toStdString();
    std::vector<std::string> last;
    for (qsizetype i = lines.size() - static_cast<qsizetype>(expected.size()); i < lines.size(); ++i)
        last.push_back(lines[i].toStdString());
    EXPECT_EQ(last, expected) << Console(Form()).toStdString();
    EXPECT_EQ(Caption(Form()).toStdString(), GetParam().caption);
}

const RelayFailureCase kRelayFailures[] = {
    {"UnknownInstrument", "DAX0009", 0, false, false,
     {"Ассоциация клиента с UDP каналом", "Прибор с требуемым идентификатором отсутствует", "GPRS канал не открыт"},
     "Открыть"},
    // Identification, then the serial number's read: the session ends on the latter.
    {"DroppedSession", "DAX0001", 2, false, true,
     {"Соединение с сервером разорвано", "Канал не открыт", "Соединение с сервером разорвано",
      "Недопустимый ответ от прибора"},
     "Открыть"},
    {"SilentInstrument", "DAX0001", 0, true, true, {"Пакет команды потерян", "Недопустимый ответ от прибора"},
     "Закрыть"},
};

INSTANTIATE_TEST_SUITE_P(RelayRoad, RelayFailure, testing::ValuesIn(kRelayFailures),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
