// The main window's channel: open and close on the job thread, the channel dialog, and a real
// TCP channel against the simulator on loopback.
#include "app/MainFrame.h"

#include "AppTestSupport.h"
#include "FakePrompts.h"
#include "LambdaAlgorithm.h"
#include "RelayServer.h"
#include "Servers.h"
#include "Simulator.h"
#include "comm/GprsChanel.h"
#include "comm/TcpChanel.h"
#include "device/DaxAlgorithms.h"
#include "platform/Exceptions.h"
#include "platform/RegistryStore.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

using apptest::Caption;
using apptest::Child;
using apptest::Console;
using apptest::LightOf;
using apptest::WaitFor;
using testsupport::FakePrompts;
using testsupport::LambdaAlgorithm;

bool ChanelButtonsEnabled(const TMainForm& form)
{
    return Child<QPushButton>(form, "OpenPort")->isEnabled() && Child<QPushButton>(form, "ChanelParams")->isEnabled();
}

bool ChanelButtonsDisabled(const TMainForm& form)
{
    return !Child<QPushButton>(form, "OpenPort")->isEnabled() && !Child<QPushButton>(form, "ChanelParams")->isEnabled();
}

// Clicks "Открыть"/"Закрыть" and waits until the job has ended.
void ClickOpenPort(TMainForm& form)
{
    Child<QPushButton>(form, "OpenPort")->click();
    ASSERT_TRUE(WaitFor([&form] { return !form.ChanelJobRunning(); }));
}

// A channel whose open can be held until the test releases it, and made to fail.
class LatchChanel : public TChanelHelperBase {
public:
    explicit LatchChanel(int tag) : tag_(tag) {}

    ChanelKind Kind() const override { return ChanelKind::Tcp; }
    int Tag() const { return tag_; }

    void Open(TInteractContainer* target) override
    {
        Log("Соединение с сервером...", target);
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return !held_ || released_; });
        released_ = false;
        if (!failure_.empty())
            throw platform::Exception(failure_);
        open_ = true;
    }
    void Close(TInteractContainer*) override { open_ = false; }
    bool IsOpen() override { return open_; }
    void SetTimeouts(int32_t firstByteMs, int32_t interByteMs, TInteractContainer*) override
    {
        std::lock_guard lock(mutex_);
        timeouts_ = {firstByteMs, interByteMs};
    }

    // From now on an open waits until Release.
    void Hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // Lets a waiting open go on: it fails with the text when one is given.
    void Release(std::string failure = {})
    {
        {
            std::lock_guard lock(mutex_);
            failure_ = std::move(failure);
            released_ = true;
            held_ = false;
        }
        cv_.notify_all();
    }
    std::pair<int32_t, int32_t> Timeouts()
    {
        std::lock_guard lock(mutex_);
        return timeouts_;
    }

private:
    int tag_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool held_ = false;
    bool released_ = false;
    std::string failure_;
    std::atomic<bool> open_{false};
    std::pair<int32_t, int32_t> timeouts_{0, 0};
};

std::vector<ChanelKindEntry> LatchKinds()
{
    std::vector<ChanelKindEntry> kinds;
    for (int tag : {0, 1})
        kinds.push_back({QStringLiteral("Канал %1").arg(tag), [tag] { return std::make_unique<LatchChanel>(tag); },
                         nullptr});
    return kinds;
}

// A window whose channel holds every open until the test releases it.
class HeldOpen : public testing::Test {
protected:
    void SetUp() override
    {
        chanel = dynamic_cast<LatchChanel*>(form.Chanel());
        ASSERT_NE(chanel, nullptr);
        chanel->Hold();
        // A poll on the open channel would set a read's own time-outs; on a loaded machine it
        // can come before the check of those the open set.
        Child<QTimer>(form, "PollTimer")->stop();
    }
    // Whatever a test asserts, a held open is let go before the window (which joins it) goes.
    void TearDown() override
    {
        if (chanel)
            chanel->Release();
    }

    TMainForm form{LatchKinds()};
    LatchChanel* chanel = nullptr;
};

TEST_F(HeldOpen, ASlowOpenKeepsTheWindowResponsiveAndTheCaptionFollowsAfterIt)
{
    Child<QPushButton>(form, "OpenPort")->click();
    EXPECT_TRUE(form.ChanelJobRunning());
    EXPECT_TRUE(ChanelButtonsDisabled(form));
    // The GUI thread goes on: a timer fires, and the 100 ms pass prints what the open logs.
    bool fired = false;
    QTimer::singleShot(20, [&fired] { fired = true; });
    EXPECT_TRUE(WaitFor([&fired] { return fired; }));
    EXPECT_TRUE(WaitFor([this] { return Console(form).contains(QStringLiteral("Соединение с сервером...")); }));
    EXPECT_TRUE(form.ChanelJobRunning());
    EXPECT_EQ(Caption(form).toStdString(), "Открыть");
    // Clicks meanwhile start nothing.
    form.OpenPortClick();
    form.ChanelParamsClick();

    chanel->Release();
    ASSERT_TRUE(WaitFor([this] { return !form.ChanelJobRunning(); }));
    EXPECT_EQ(Caption(form).toStdString(), "Закрыть");
    EXPECT_TRUE(ChanelButtonsEnabled(form));
    EXPECT_EQ(chanel->Timeouts(), (std::pair<int32_t, int32_t>{1000, 20}));

    ClickOpenPort(form);
    EXPECT_EQ(Caption(form).toStdString(), "Открыть");
    EXPECT_FALSE(chanel->IsOpen());
}

TEST_F(HeldOpen, AFailedOpenPrintsItsTextAndTheCaptionStays)
{
    Child<QPushButton>(form, "OpenPort")->click();
    chanel->Release("Сервер не отвечает");
    ASSERT_TRUE(WaitFor([this] { return !form.ChanelJobRunning(); }));
    EXPECT_TRUE(WaitFor([this] { return Console(form).endsWith(QStringLiteral("Сервер не отвечает")); }));
    EXPECT_EQ(Caption(form).toStdString(), "Открыть");
    EXPECT_TRUE(ChanelButtonsEnabled(form));
}

TEST(MainWindowChannel, AKindChangeAcceptedIsWiredIntoTheWindowTheFrameAndTheInstrument)
{
    FakePrompts prompts;
    TMainForm form(LatchKinds());
    form.SetPrompts(&prompts);
    Child<QTimer>(form, "RxTxTimer")->stop();
    TChanelHelperBase* old = form.Chanel();
    Child<QAction>(form, "ChanelLogAction")->trigger();
    EXPECT_TRUE(old->LogEnabled());

    TChanelHelperBase* duringDialog = old;
    prompts.OnModal = [&](QDialog& dialog) {
        duringDialog = form.Chanel();
        dialog.show();
        auto* kinds = Child<QComboBox>(dialog, "ChanelComboBox");
        EXPECT_TRUE(kinds->isEnabled());
        kinds->setCurrentIndex(1);
        emit kinds->activated(1);
        Child<QPushButton>(dialog, "OkButton")->click();
        return dialog.result();
    };
    Child<QPushButton>(form, "ChanelParams")->click();
    EXPECT_EQ(duringDialog, nullptr);
    auto* chanel = dynamic_cast<LatchChanel*>(form.Chanel());
    ASSERT_NE(chanel, nullptr);
    EXPECT_EQ(chanel->Tag(), 1);
    EXPECT_EQ(form.Frame()->Channel(), chanel);
    EXPECT_EQ(form.Frame()->Helper().GetChannel(), chanel);
    // The new channel logs as the switch says, into the console, and lights the panels.
    EXPECT_TRUE(chanel->LogEnabled());
    chanel->Log("через новый канал", nullptr);
    EXPECT_TRUE(Console(form).endsWith(QStringLiteral("через новый канал")));
    chanel->Notify(kNotifyReceive);
    form.RxTxTimerTimer();
    EXPECT_EQ(LightOf(form, "RxPanel"), TMainForm::kLitLightColor);
    EXPECT_EQ(platform::RegistryStore::CurrentUser().ReadInteger(TChanelSetupFrame::kRegistryKey,
                                                                 TChanelSetupFrame::kCurentChanelValue, -1),
              1);
}

// Tab goes from the kind through the shown channel's settings to OK, for every kind, also
// after the kind was changed in the open dialog.
TEST(MainWindowChannel, TabGoesFromTheKindThroughTheSettingsToOk)
{
    FakePrompts prompts;
    TMainForm form;
    form.SetPrompts(&prompts);
    const auto tabOrder = [](QDialog& dialog) { return apptest::TabStops(Child<QComboBox>(dialog, "ChanelComboBox")); };
    int kindsSeen = 0;
    prompts.OnModal = [&](QDialog& dialog) {
        dialog.show();
        auto* kinds = Child<QComboBox>(dialog, "ChanelComboBox");
        auto* panel = Child<QWidget>(dialog, "ParamsPanel");
        for (int kind : {0, 1, 2, 0}) {
            kinds->setCurrentIndex(kind);
            emit kinds->activated(kind);
            QApplication::processEvents(); // a frame put into the shown dialog shows queued
            const std::vector<QWidget*> order = tabOrder(dialog);
            const auto ok = std::find(order.begin(), order.end(), Child<QPushButton>(dialog, "OkButton"));
            EXPECT_NE(ok, order.end()) << kind;
            int settings = 0;
            for (auto it = order.begin(); it != order.end(); ++it) {
                if (!panel->isAncestorOf(*it))
                    continue;
                ++settings;
                EXPECT_LT(it, ok) << "kind " << kind << ": " << (*it)->objectName().toStdString() << " after OK";
            }
            EXPECT_GE(settings, 3) << kind;
            ++kindsSeen;
        }
        dialog.reject();
        return dialog.result();
    };
    Child<QPushButton>(form, "ChanelParams")->click();
    EXPECT_EQ(kindsSeen, 4);
}

TEST(MainWindowChannel, ARunningProcessLocksTheKindListAndCancelKeepsTheChannel)
{
    FakePrompts prompts;
    TMainForm form(LatchKinds());
    form.SetPrompts(&prompts);
    TChanelHelperBase* old = form.Chanel();
    ASSERT_NE(form.Pool().Start(std::make_unique<LambdaAlgorithm>(testsupport::UntilAborted), 0, 0, ""), nullptr);

    bool kindsEnabled = true;
    prompts.OnModal = [&](QDialog& dialog) {
        dialog.show();
        kindsEnabled = Child<QComboBox>(dialog, "ChanelComboBox")->isEnabled();
        dialog.reject();
        return dialog.result();
    };
    form.ChanelParamsClick();
    EXPECT_FALSE(kindsEnabled);
    EXPECT_EQ(form.Chanel(), old);
    EXPECT_EQ(form.Frame()->Channel(), old);

    form.Pool().AbortAll();
    ASSERT_TRUE(WaitFor([&form] { return form.Pool().Count() == 0; }));
    form.ChanelParamsClick();
    EXPECT_TRUE(kindsEnabled);
}

// The kind list that a running process locked comes free as soon as the process has ended,
// while the dialog stays open: the user need not close the dialog and open it again.
TEST(MainWindowChannel, TheKindListComesFreeWhenTheLastProcessEnds)
{
    FakePrompts prompts;
    TMainForm form(LatchKinds());
    form.SetPrompts(&prompts);
    ASSERT_NE(form.Pool().Start(std::make_unique<LambdaAlgorithm>(testsupport::UntilAborted), 0, 0, ""), nullptr);

    bool lockedAtFirst = false;
    bool freedAfter = false;
    prompts.OnModal = [&](QDialog& dialog) {
        dialog.show();
        auto* kinds = Child<QComboBox>(dialog, "ChanelComboBox");
        lockedAtFirst = !kinds->isEnabled();
        form.Pool().AbortAll();
        freedAfter = WaitFor([kinds] { return kinds->isEnabled(); });
        dialog.reject();
        return dialog.result();
    };
    form.ChanelParamsClick();
    EXPECT_TRUE(lockedAtFirst);
    EXPECT_TRUE(freedAfter);
    EXPECT_EQ(form.Pool().Count(), 0);
}

// The simulator on a loopback port, and the window's TCP channel pointed at it.
class TcpWindow : public testing::Test {
protected:
    static std::vector<ChanelKindEntry> TcpKinds()
    {
        return {{QStringLiteral("TCP / IP (прозрачный канал)"), [] { return std::make_unique<TcpChanelHelper>(false); },
                 nullptr}};
    }

    void PointAt(TMainForm& form, int32_t port)
    {
        auto* tcp = dynamic_cast<TcpChanelHelper*>(form.Chanel());
        ASSERT_NE(tcp, nullptr);
        tcp->Params().TcpAddress = "127.0.0.1";
        tcp->Params().TcpPort = port;
    }

    // The simulator on a free loopback port, each answer delayed by that much.
    std::unique_ptr<daxsim::TcpServer> Serve(int32_t delayMs = 0)
    {
        daxsim::FaultOptions faults;
        faults.DelayMs = delayMs;
        simulator.SetFaults(faults);
        auto server = std::make_unique<daxsim::TcpServer>(simulator, "127.0.0.1", 0);
        server->Start();
        return server;
    }

    daxsim::Simulator simulator{daxsim::FixtureState(daxsim::Model::Dax01), 1};
};

TEST_F(TcpWindow, NoListenerPrintsTheErrorAndTheCaptionStays)
{
    // A port that was free a moment ago: nobody listens on it.
    const int32_t port = Serve()->Port();

    TMainForm form(TcpKinds());
    PointAt(form, port);
    ClickOpenPort(form);
    const QString refused = QStringLiteral("Не удалось подключиться к 127.0.0.1:%1: Ошибка - ").arg(port);
    EXPECT_TRUE(WaitFor([&form, &refused] { return Console(form).startsWith(refused); }))
        << Console(form).toStdString();
    EXPECT_EQ(Caption(form).toStdString(), "Открыть");
}

TEST_F(TcpWindow, OpenReadWithTheLogOnAndClose)
{
    const auto server = Serve();
    TMainForm form(TcpKinds());
    Child<QTimer>(form, "RxTxTimer")->stop();
    // The poll of the shown page reads on the open channel with a read's own socket waits; on a
    // loaded machine it can come between the open and the check of the waits the open set.
    Child<QTimer>(form, "PollTimer")->stop();
    PointAt(form, server->Port());
    auto* tcp = dynamic_cast<TcpChanelHelper*>(form.Chanel());

    ClickOpenPort(form);
    EXPECT_EQ(Caption(form).toStdString(), "Закрыть");
    EXPECT_EQ(tcp->SocketWaits(), (std::pair<int32_t, int32_t>{1000 + tcp->Params().TcpTimeout, 70}));

    Child<QAction>(form, "ChanelLogAction")->trigger();
    ASSERT_NE(form.Pool().Start(std::make_unique<DaxReadModbusRegAlgorithm>(30001, 10, &form.Frame()->Helper(), nullptr),
                                0, -1, ""),
              nullptr);
    ASSERT_TRUE(WaitFor([&form] { return form.Pool().Count() == 0; }));
    const QRegularExpression requestLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d \\[127\\.0\\.0\\.1:\\d+\\] << "),
                                         QRegularExpression::MultilineOption);
    EXPECT_TRUE(requestLine.match(Console(form)).hasMatch()) << Console(form).toStdString();
    form.RxTxTimerTimer();
    EXPECT_EQ(LightOf(form, "TxPanel"), TMainForm::kLitLightColor);
    EXPECT_EQ(LightOf(form, "RxPanel"), TMainForm::kLitLightColor);

    ClickOpenPort(form);
    EXPECT_EQ(Caption(form).toStdString(), "Открыть");
    EXPECT_FALSE(tcp->IsOpen());
}

// The gateway goes away while the channel is open: the next exchange finds the connection
// lost, the channel closes itself and the button says so at the next pass.
TEST_F(TcpWindow, ALostConnectionShowsOpenAgain)
{
    auto server = Serve();
    TMainForm form(TcpKinds());
    PointAt(form, server->Port());
    ClickOpenPort(form);
    ASSERT_EQ(Caption(form).toStdString(), "Закрыть");

    server->Stop();
    server.reset();
    ASSERT_NE(form.Pool().Start(std::make_unique<DaxReadModbusRegAlgorithm>(30001, 10, &form.Frame()->Helper(), nullptr),
                                0, -1, ""),
              nullptr);
    ASSERT_TRUE(WaitFor([&form] { return form.Pool().Count() == 0; }));
    EXPECT_TRUE(WaitFor([&form] { return Caption(form) == QStringLiteral("Открыть"); })) << Console(form).toStdString();
    EXPECT_FALSE(form.Chanel()->IsOpen());
    EXPECT_TRUE(ChanelButtonsEnabled(form));
}

// "Считать параметры" on a channel that is not open sends nothing, so the console must not
// blame the instrument's answer: it says once that the channel is not open, whether it was never
// opened, was closed by the user before, or is closed by the user while the read waits.
struct NotOpenReadCase {
    const char* name;
    bool openFirst;
    bool closeDuringRead;   // else closed (when opened) before the read
};

void PrintTo(const NotOpenReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class NotOpenRead : public TcpWindow, public testing::WithParamInterface<NotOpenReadCase> {};

TEST_P(NotOpenRead, SaysTheChannelIsNotOpen)
{
    const NotOpenReadCase& c = GetParam();
    // An instrument that would answer in ten minutes: a read under way waits for the close.
    const auto server = Serve(600000);
    FakePrompts prompts;
    TMainForm form(TcpKinds());
    form.SetPrompts(&prompts);
    Child<QTimer>(form, "PollTimer")->stop();
    PointAt(form, server->Port());
    if (c.openFirst) {
        ClickOpenPort(form);
        ASSERT_EQ(Caption(form).toStdString(), "Закрыть") << Console(form).toStdString();
        if (!c.closeDuringRead)
            ClickOpenPort(form);
    }
    prompts.OnModal = [](QDialog& dialog) {
        dialog.accept();
        return static_cast<int>(QDialog::Accepted);
    };
    Child<QAction>(form, "ReadDataAction")->trigger();
    if (c.closeDuringRead) {
        ASSERT_TRUE(WaitFor([this] { return simulator.RequestCount() > 0; }));
        ClickOpenPort(form);
    }
    ASSERT_TRUE(WaitFor([&form] { return form.Pool().Count() == 0; }));
    EXPECT_EQ(Console(form).toStdString(), "Канал не открыт");
    EXPECT_EQ(simulator.RequestCount(), c.closeDuringRead ? 1u : 0u) << "requests reaching the instrument";
    EXPECT_EQ(Caption(form).toStdString(), "Открыть");
}

const NotOpenReadCase kNotOpenReads[] = {
    {"NeverOpened", false, false},
    {"ClosedBefore", true, false},
    {"ClosedDuringTheRead", true, true},
};

INSTANTIATE_TEST_SUITE_P(MainWindowChannel, NotOpenRead, testing::ValuesIn(kNotOpenReads),
                         [](const auto& info) { return std::string(info.param.name); });

// Settings of an earlier run, edited by hand, hold a network address that no instrument can
// have: the settings dialog shows an address in its range, and the channel opened after the
// program's start must send that one, not the stored number's low byte.
TEST_F(TcpWindow, AStoredNetworkAddressOutOfRangeIsSentAsTheDialogShowsIt)
{
    const auto server = Serve();
    for (const int32_t stored : {300, -5}) {
        {
            auto store = platform::RegistryStore::CurrentUser();
            store.WriteInteger(kChanelChoiceKey, kCurentChanelValue, static_cast<int32_t>(ChanelKind::Tcp));
            store.WriteString(TTcpChanelParams::kRegistryKey, "TcpAddress", "127.0.0.1");
            store.WriteInteger(TTcpChanelParams::kRegistryKey, "TcpPort", server->Port());
            store.WriteInteger(TTcpChanelParams::kRegistryKey, "NetAddr", stored);
        }
        FakePrompts prompts;
        TMainForm form;
        form.SetPrompts(&prompts);
        Child<QTimer>(form, "PollTimer")->stop();
        int shown = -1;
        prompts.OnModal = [&shown](QDialog& dialog) {
            dialog.show();
            shown = Child<QSpinBox>(dialog, "NetAddress")->value();
            dialog.reject();
            return dialog.result();
        };
        Child<QPushButton>(form, "ChanelParams")->click();
        ClickOpenPort(form);
        ASSERT_EQ(Caption(form).toStdString(), "Закрыть") << Console(form).toStdString();
        EXPECT_EQ(form.Chanel()->DeviceAddress(), shown) << "stored " << stored;
        ClickOpenPort(form);
    }
}

// What the test channel saw of its own end.
struct ChanelEnd {
    std::function<int()> poolCount;
    std::atomic<int> transactions{0};
    std::atomic<int> inFlight{0};
    bool destroyed = false;
    int poolCountAtEnd = -1;
    int inFlightAtEnd = -1;
};

class RecordingTcpChanel : public TcpChanelHelper {
public:
    explicit RecordingTcpChanel(std::shared_ptr<ChanelEnd> end) : TcpChanelHelper(false), end_(std::move(end)) {}
    ~RecordingTcpChanel() override
    {
        end_->destroyed = true;
        end_->poolCountAtEnd = end_->poolCount ? end_->poolCount() : -1;
        end_->inFlightAtEnd = end_->inFlight.load();
    }
    int32_t Transact(std::span<const uint8_t> request, std::span<uint8_t> answer, TInteractContainer* target) override
    {
        ++end_->transactions;
        ++end_->inFlight;
        // A transaction that fails (the channel closed under it) is over too.
        struct Over {
            std::atomic<int>& inFlight;
            ~Over() { --inFlight; }
        } over{end_->inFlight};
        return TcpChanelHelper::Transact(request, answer, target);
    }

private:
    std::shared_ptr<ChanelEnd> end_;
};

std::vector<ChanelKindEntry> RecordingKinds(const std::shared_ptr<ChanelEnd>& end)
{
    return {{QStringLiteral("TCP"), [end] { return std::make_unique<RecordingTcpChanel>(end); }, nullptr}};
}

TEST_F(TcpWindow, ClosingDuringASlowReadAllEndsAfterTheWorkerAndOnlyThenDeletesTheChannel)
{
    const auto server = Serve(100);
    auto end = std::make_shared<ChanelEnd>();
    TMainForm form(RecordingKinds(end));
    end->poolCount = [&form] { return form.Pool().Count(); };
    PointAt(form, server->Port());
    form.show();
    ClickOpenPort(form);
    ASSERT_EQ(Caption(form).toStdString(), "Закрыть");

    ASSERT_NE(form.Pool().Start(std::make_unique<DaxReadAllParamsAlgorithm>(&form.Frame()->Helper(),
                                                                            DaxReadAllDataSetup{}, nullptr),
                                2, 104, ""),
              nullptr);
    ASSERT_TRUE(WaitFor([&end] { return end->transactions.load() >= 2; }));

    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.Closing());
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.ChanelDialog(), nullptr);
    EXPECT_FALSE(Child<QPushButton>(form, "OpenPort")->isEnabled());
    EXPECT_FALSE(Child<QAction>(form, "OptionAction")->isEnabled());

    ASSERT_TRUE(WaitFor([&form] { return !form.isVisible(); }));
    EXPECT_TRUE(end->destroyed);
    EXPECT_EQ(end->poolCountAtEnd, 0);
    EXPECT_EQ(end->inFlightAtEnd, 0);
    EXPECT_EQ(form.ChanelDialog(), nullptr);
    EXPECT_TRUE(Console(form).contains(QStringLiteral("Выполнение процесса прервано"))) << Console(form).toStdString();
}

// Page reads the user started one after another on a slow line wait for the instrument in
// turn. Closing the window stops them all: those still waiting send nothing, so the window
// goes after the exchange under way, not after one exchange for every read queued.
TEST_F(TcpWindow, ClosingStopsThePageReadsWaitingForTheLineBeforeTheySendAnything)
{
    constexpr int kReads = 6;
    const auto server = Serve(150);
    auto end = std::make_shared<ChanelEnd>();
    TMainForm form(RecordingKinds(end));
    end->poolCount = [&form] { return form.Pool().Count(); };
    Child<QTimer>(form, "PollTimer")->stop();
    PointAt(form, server->Port());
    form.show();
    ClickOpenPort(form);
    ASSERT_EQ(Caption(form).toStdString(), "Закрыть");

    auto* read = Child<QPushButton>(*form.Frame(), "ReadPageParams4");
    ASSERT_NE(read, nullptr);
    for (int i = 0; i < kReads; ++i)
        read->click();
    ASSERT_EQ(form.Pool().Count(), kReads);
    ASSERT_TRUE(WaitFor([&end] { return end->transactions.load() >= 1; }));

    EXPECT_FALSE(form.close());
    const int sentBeforeClose = end->transactions.load();
    ASSERT_TRUE(WaitFor([&form] { return !form.isVisible(); }));
    // At most the one a worker had begun as the close came.
    EXPECT_LE(end->transactions.load() - sentBeforeClose, 1);
    EXPECT_EQ(end->inFlightAtEnd, 0);
    EXPECT_EQ(end->poolCountAtEnd, 0);
}

// While the window waits for a stopped read to end, the pages start nothing more: neither
// their buttons nor a page chosen with "Автозапрос" on.
TEST_F(TcpWindow, WhileClosingThePagesStartNoExchange)
{
    const auto server = Serve(100);
    auto end = std::make_shared<ChanelEnd>();
    TMainForm form(RecordingKinds(end));
    PointAt(form, server->Port());
    form.show();
    ClickOpenPort(form);
    ASSERT_EQ(Caption(form).toStdString(), "Закрыть");
    ASSERT_TRUE(Child<QAction>(form, "AutoRequestAction")->isChecked());
    ASSERT_NE(form.Pool().Start(std::make_unique<DaxReadAllParamsAlgorithm>(&form.Frame()->Helper(),
                                                                            DaxReadAllDataSetup{}, nullptr),
                                2, 104, ""),
              nullptr);
    ASSERT_TRUE(WaitFor([&end] { return end->transactions.load() >= 1; }));
    EXPECT_FALSE(form.close());
    ASSERT_TRUE(form.Closing());

    auto* tree = Child<QTreeWidget>(*form.Frame(), "SelectTree");
    QTreeWidgetItem* general = apptest::PageNode(form, 15);
    ASSERT_NE(general, nullptr);
    tree->scrollToItem(general);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(general).center());
    QTest::mouseClick(Child<QPushButton>(*form.Frame(), "ReadPageParams4"), Qt::LeftButton);
    EXPECT_EQ(form.Frame()->CurrentPageId(), 4);
    EXPECT_LE(form.Pool().Count(), 1);

    ASSERT_TRUE(WaitFor([&form] { return !form.isVisible(); }));
}

// A window destroyed without closing stops and joins its workers before the channel goes.
TEST_F(TcpWindow, DestroyingTheWindowUnclosedJoinsTheWorkersFirst)
{
    const auto server = Serve(50);
    auto end = std::make_shared<ChanelEnd>();
    std::atomic<int> destroyed{0};
    {
        TMainForm form(RecordingKinds(end));
        PointAt(form, server->Port());
        ClickOpenPort(form);
        ASSERT_NE(form.Pool().Start(std::make_unique<DaxReadAllParamsAlgorithm>(&form.Frame()->Helper(),
                                                                                DaxReadAllDataSetup{}, nullptr),
                                    2, 104, ""),
                  nullptr);
        ASSERT_NE(form.Pool().Start(std::make_unique<LambdaAlgorithm>(testsupport::UntilAborted, &destroyed), 0, 0, ""),
                  nullptr);
        ASSERT_TRUE(WaitFor([&end] { return end->transactions.load() >= 1; }));
    }
    EXPECT_TRUE(end->destroyed);
    EXPECT_EQ(end->inFlightAtEnd, 0);
    EXPECT_EQ(destroyed.load(), 1);
}

// The instrument keeps silent behind a channel that waits long for an answer (its own time-out
// set to ten minutes, as the settings allow), and the user closes the window while a read waits:
// the window goes at once, not when the channel's time-out has passed. Closing the channel ends
// the wait; the window goes once the read has ended, and only then is the channel deleted.
struct SilentLineCase {
    const char* name;
    ChanelKind kind;
};

void PrintTo(const SilentLineCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClosingOnASilentLine : public testing::TestWithParam<SilentLineCase> {};

TEST_P(ClosingOnASilentLine, DoesNotWaitOutTheChannelsTimeOut)
{
    constexpr int32_t kLongMs = 600000;
    daxsim::FaultOptions faults;
    faults.DelayMs = kLongMs;
    daxsim::Simulator simulator{daxsim::FixtureState(daxsim::Model::Dax01), 1, faults};
    std::unique_ptr<daxsim::TcpServer> gateway;
    std::unique_ptr<daxsim::RelayServer> relay;
    std::vector<ChanelKindEntry> kinds;
    if (GetParam().kind == ChanelKind::Tcp) {
        gateway = std::make_unique<daxsim::TcpServer>(simulator, "127.0.0.1", 0);
        gateway->Start();
        kinds.push_back({QStringLiteral("TCP"), [port = gateway->Port()] {
                             auto tcp = std::make_unique<TcpChanelHelper>(false);
                             tcp->Params().TcpAddress = "127.0.0.1";
                             tcp->Params().TcpPort = port;
                             tcp->Params().TcpTimeout = kLongMs;
                             return tcp;
                         },
                         nullptr});
    } else {
        daxrelay::RelayOptions options;
        options.devices = {"DAX0001"};
        relay = std::make_unique<daxsim::RelayServer>(simulator, options, "127.0.0.1", 0);
        relay->Start();
        kinds.push_back({QStringLiteral("GPRS"), [port = relay->Port()] {
                             auto gprs = std::make_unique<GprsChanelHelper>(GprsTimings{}, false);
                             gprs->Params().IPAddress = "127.0.0.1";
                             gprs->Params().TcpUdpPort = port;
                             gprs->Params().DeviceID = "DAX0001";
                             gprs->Params().ChanelTimeout = kLongMs;
                             return gprs;
                         },
                         nullptr});
    }
    FakePrompts prompts;
    TMainForm form(std::move(kinds));
    form.SetPrompts(&prompts);
    Child<QTimer>(form, "PollTimer")->stop();
    form.show();
    ClickOpenPort(form);
    ASSERT_EQ(Caption(form).toStdString(), "Закрыть") << Console(form).toStdString();
    prompts.OnModal = [](QDialog& dialog) {
        dialog.accept();
        return static_cast<int>(QDialog::Accepted);
    };
    Child<QAction>(form, "ReadDataAction")->trigger();
    ASSERT_TRUE(WaitFor([&simulator] { return simulator.RequestCount() > 0; }));

    EXPECT_FALSE(form.close());
    EXPECT_TRUE(WaitFor([&form] { return !form.isVisible(); })) << Console(form).toStdString();
    EXPECT_EQ(form.ChanelDialog(), nullptr);
    EXPECT_EQ(form.Pool().Count(), 0);
    if (form.isVisible() && form.Chanel())
        form.Chanel()->Close(nullptr);   // a failed case ends its wait here instead
}

const SilentLineCase kSilentLines[] = {
    {"TcpGateway", ChanelKind::Tcp},
    {"RelayServer", ChanelKind::Gprs},
};

INSTANTIATE_TEST_SUITE_P(MainWindowChannel, ClosingOnASilentLine, testing::ValuesIn(kSilentLines),
                         [](const auto& info) { return std::string(info.param.name); });

// The line to the instrument goes away (a serial adapter unplugged, a gateway stopped) while the
// channel is open, and the user chooses a page, whose read finds the line lost: the console
// names the loss once, however many attempts the read made, and the button offers "Открыть".
struct LostLineCase {
    const char* name;
    int kind;                 // item of the channel dialog's list
    const char* lostText;
};

void PrintTo(const LostLineCase& c, std::ostream* out)
{
    *out << c.name;
}

class LostLine : public testing::TestWithParam<LostLineCase> {};

TEST_P(LostLine, IsNamedOnceOnTheConsole)
{
    daxsim::Simulator simulator{daxsim::FixtureState(daxsim::Model::Dax01), 1};
    std::unique_ptr<daxsim::PtyServer> pty;
    std::unique_ptr<daxsim::TcpServer> gateway;
    if (GetParam().kind == static_cast<int>(ChanelKind::ComPort)) {
        pty = std::make_unique<daxsim::PtyServer>(simulator);
        pty->Start();
    } else {
        gateway = std::make_unique<daxsim::TcpServer>(simulator, "127.0.0.1", 0);
        gateway->Start();
    }
    FakePrompts prompts;
    TMainForm form;
    form.SetPrompts(&prompts);
    prompts.OnModal = [&](QDialog& dialog) {
        dialog.show();
        auto* kinds = Child<QComboBox>(dialog, "ChanelComboBox");
        kinds->setCurrentIndex(GetParam().kind);
        emit kinds->activated(GetParam().kind);
        if (pty) {
            Child<QComboBox>(dialog, "ComPortCombo")->setEditText(QString::fromStdString(pty->SlavePath()));
        } else {
            Child<QComboBox>(dialog, "IP_Address")->setEditText(QStringLiteral("127.0.0.1"));
            Child<QLineEdit>(dialog, "IP_Port")->setText(QString::number(gateway->Port()));
        }
        Child<QSpinBox>(dialog, "NetAddress")->setValue(1);
        Child<QPushButton>(dialog, "OkButton")->click();
        return dialog.result();
    };
    Child<QPushButton>(form, "ChanelParams")->click();
    ClickOpenPort(form);
    ASSERT_EQ(Caption(form).toStdString(), "Закрыть") << Console(form).toStdString();

    pty.reset();
    gateway.reset();
    apptest::OpenPage(form, 17);
    ASSERT_TRUE(WaitFor([&form] { return form.Pool().Count() == 0; }));
    EXPECT_EQ(apptest::ConsoleLines(form).count(QString::fromUtf8(GetParam().lostText)), 1)
        << Console(form).toStdString();
    EXPECT_TRUE(WaitFor([&form] { return Caption(form) == QStringLiteral("Открыть"); }));
}

const LostLineCase kLostLines[] = {
    {"SerialAdapter", static_cast<int>(ChanelKind::ComPort), "COM-порт отключен"},
    {"TcpGateway", static_cast<int>(ChanelKind::Tcp), "Соединение закрыто удаленной стороной"},
};

INSTANTIATE_TEST_SUITE_P(MainWindowChannel, LostLine, testing::ValuesIn(kLostLines),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
