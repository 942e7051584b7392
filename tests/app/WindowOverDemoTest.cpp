// The main window over the real TCP channel to the simulated demo instrument, as a user drives
// it: what the writes send while page reads run, and the file commands refused while read all
// or write all runs. The simulator's request log (what dax-sim --log-requests prints) is
// compared with what the user chose.
#include "app/DaxFrame.h"
#include "app/DaxInteractFrame.h"
#include "app/MainFrame.h"

#include "AppTestSupport.h"
#include "DataFile.h"
#include "DemoState.h"
#include "FakePrompts.h"
#include "Servers.h"
#include "Simulator.h"

#include "comm/TcpChanel.h"
#include "controls/BitEditComboBox.h"
#include "device/Daxhelper.h"
#include "device/Registers.h"
#include "platform/Files.h"
#include "platform/RegistryStore.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <bit>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace {

using apptest::Child;
using apptest::Console;
using apptest::WaitFor;
using daxsim::RequestRecord;
using namespace std::chrono_literals;

constexpr int kTcpGraceMs = 5000; // the channel's own wait: a held answer stays in time

// Holds the simulator's serving thread at the first request that matches, until released, so
// that the test can act while an operation is in the middle of its exchanges.
class RequestGate {
public:
    using Match = std::function<bool(const RequestRecord&)>;

    void Arm(Match match)
    {
        std::lock_guard lock(mutex_);
        match_ = std::move(match);
        holding_ = false;
        released_ = false;
    }
    // On the serving thread. Bounded: a test that fails to release does not hang the server
    // past the channel's own wait.
    void Observe(const RequestRecord& record)
    {
        std::unique_lock lock(mutex_);
        if (!match_ || !match_(record))
            return;
        match_ = nullptr;
        holding_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::milliseconds(kTcpGraceMs - 1000), [this] { return released_; });
        holding_ = false;
    }
    bool Holding()
    {
        std::lock_guard lock(mutex_);
        return holding_;
    }
    void Release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Match match_;
    bool holding_ = false;
    bool released_ = false;
};

bool IsWrite(const RequestRecord& r)
{
    return r.Function == 0x10;
}

float FloatOf(uint16_t high, uint16_t low)
{
    return std::bit_cast<float>(static_cast<uint32_t>(high) << 16 | low);
}

class WindowOverDemo : public testing::Test {
protected:
    void SetUp() override
    {
        simulator.SetRequestObserver([this](const RequestRecord& r) { gate.Observe(r); });
        server = std::make_unique<daxsim::TcpServer>(simulator, "127.0.0.1", 0);
        server->Start();
        form = std::make_unique<TMainForm>(std::vector<ChanelKindEntry>{
            {QStringLiteral("TCP / IP (прозрачный канал)"), [] { return std::make_unique<TcpChanelHelper>(false); },
             nullptr}});
        form->SetPrompts(&prompts);
        auto* tcp = dynamic_cast<TcpChanelHelper*>(form->Chanel());
        ASSERT_NE(tcp, nullptr);
        tcp->Params().TcpAddress = "127.0.0.1";
        tcp->Params().TcpPort = server->Port();
        tcp->Params().TcpTimeout = kTcpGraceMs;
        tcp->Params().NetAddr = 1;
        Child<QPushButton>(*form, "OpenPort")->click();
        ASSERT_TRUE(WaitFor([this] { return !form->ChanelJobRunning(); }));
        ASSERT_TRUE(form->Chanel()->IsOpen()) << Console(*form).toStdString();
        tree = Child<QTreeWidget>(*form->Frame(), "SelectTree");
    }

    void TearDown() override
    {
        gate.Release();
        if (form) {
            form->Pool().AbortAll();
            EXPECT_TRUE(Idle());
        }
        form.reset();
        simulator.SetRequestObserver(nullptr);
    }

    // Every process has ended and its texts have reached the console (the window's 100 ms
    // pass empties the pool).
    bool Idle()
    {
        return WaitFor([this] { return form->Pool().Count() == 0; }, 30s);
    }

    // "Считать параметры" while the instrument refuses every request; it answers again after.
    bool ReadWhileRefused(daxsim::Simulator& instrument)
    {
        daxsim::FaultOptions faults;
        faults.ExceptionCode = 4;
        instrument.SetFaults(faults);
        AcceptDialogs();
        Child<QAction>(*form, "ReadDataAction")->trigger();
        const bool idle = Idle();
        instrument.SetFaults({});
        return idle;
    }

    // The dialogs of read all and write all answer OK with their default choice.
    void AcceptDialogs()
    {
        prompts.OnModal = [](QDialog& dialog) {
            dialog.accept();
            return static_cast<int>(QDialog::Accepted);
        };
    }

    // "Открыть" (or "Закрыть"); true once the open or close has ended.
    bool ClickOpenPort()
    {
        Child<QPushButton>(*form, "OpenPort")->click();
        return WaitFor([this] { return !form->ChanelJobRunning(); });
    }

    // The window as the program starts it, with the channel kinds and settings frames of its
    // own, its TCP channel stored as pointing at the demo instrument; not yet open.
    void StartWindowAsTheProgramDoes()
    {
        form.reset();
        {
            auto store = platform::RegistryStore::CurrentUser();
            store.WriteInteger(kChanelChoiceKey, kCurentChanelValue, static_cast<int32_t>(ChanelKind::Tcp));
            store.WriteString(TTcpChanelParams::kRegistryKey, "TcpAddress", "127.0.0.1");
            store.WriteInteger(TTcpChanelParams::kRegistryKey, "TcpPort", server->Port());
            store.WriteInteger(TTcpChanelParams::kRegistryKey, "NetAddr", 1);
            store.WriteInteger(TTcpChanelParams::kRegistryKey, "TcpTimeout", kTcpGraceMs);
        }
        form = std::make_unique<TMainForm>();
        form->SetPrompts(&prompts);
        tree = Child<QTreeWidget>(*form->Frame(), "SelectTree");
    }

    // "Канал связи" on the closed channel: its TCP port set to the one given, then OK.
    void PointChanelAt(uint16_t port)
    {
        prompts.OnModal = [port](QDialog& dialog) {
            dialog.show();
            Child<QLineEdit>(dialog, "IP_Port")->setText(QString::number(port));
            Child<QPushButton>(dialog, "OkButton")->click();
            return dialog.result();
        };
        Child<QPushButton>(*form, "ChanelParams")->click();
    }

    void ReadEverything()
    {
        AcceptDialogs();
        Child<QAction>(*form, "ReadDataAction")->trigger();
        ASSERT_TRUE(Idle());
        ASSERT_FALSE(Console(*form).contains(QStringLiteral("Ошибка"))) << Console(*form).toStdString();
    }

    // Reads everything, then switches auto request off: no poll comes between the test's steps.
    void ReadEverythingThenStopPolls()
    {
        ReadEverything();
        Child<QAction>(*form, "AutoRequestAction")->trigger();
        ASSERT_TRUE(Idle());
    }

    // Chooses the page in the tree, as a click does (with auto request on, it is read).
    void Choose(int pageId)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, TDax_Frame::kPageIdRole).toInt() == pageId)
                tree->setCurrentItem(*it);
        ASSERT_EQ(form->Frame()->CurrentPageId(), pageId);
    }

    // Starts the command and returns once the gate holds its first matching request.
    void StartAndHold(RequestGate::Match match, const std::function<void()>& command)
    {
        gate.Arm(std::move(match));
        command();
        ASSERT_TRUE(WaitFor([this] { return gate.Holding(); }, 20s));
    }

    // The log from the first request matching on.
    std::vector<RequestRecord> LogFrom(size_t first)
    {
        const auto all = simulator.RequestLog();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
    }

    // The writes of the log from the first request on.
    std::vector<RequestRecord> WritesFrom(size_t first)
    {
        std::vector<RequestRecord> writes;
        for (const RequestRecord& r : LogFrom(first))
            if (IsWrite(r))
                writes.push_back(r);
        return writes;
    }

    uint16_t DemoHolding(int32_t reg) const { return demo.Register(static_cast<uint16_t>(reg)); }

    // The model the identification page shows.
    std::string ShownModel() const { return Child<QLineEdit>(*form->Frame(), "Model")->text().toStdString(); }

    // The model text a saved data file names.
    static std::string SavedModel(const QString& path)
    {
        std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
        std::vector<char> saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The identification section comes first, after the header and the directory.
        const size_t at = 8 + 6 * static_cast<size_t>(saved.size() > 7 ? static_cast<uint8_t>(saved[7]) : 0);
        return saved.size() >= at + 6 ? std::string(saved.data() + at, 6) : std::string();
    }

    daxsim::InstrumentState demo = daxsim::DemoState(daxsim::Model::Dax01);
    daxsim::Simulator simulator{demo, 1};
    RequestGate gate;
    std::unique_ptr<daxsim::TcpServer> server;
    testsupport::FakePrompts prompts;
    std::unique_ptr<TMainForm> form;
    QTreeWidget* tree = nullptr;
};

// The user sets Gдог_1 to 7.25 and writes everything; while the write runs, choosing pages
// reads them (auto request is on), and the reads put the instrument's old values into the
// setup image. Every block written carries what the pages held when the button was pressed.
TEST_F(WindowOverDemo, WriteAllSendsWhatTheUserChoseWhateverPagesAreReadMeanwhile)
{
    ReadEverything();
    ASSERT_TRUE(form->Frame()->AutoRequestFlag());
    Choose(18);
    ASSERT_TRUE(Idle());
    Child<QLineEdit>(*form->Frame(), "G1_contract")->setText(QStringLiteral("7.25"));

    const size_t before = simulator.RequestLog().size();
    StartAndHold(IsWrite, [this] { Child<QAction>(*form, "WriteDataAction")->trigger(); });
    // Page reads started while the first block is on its way.
    Choose(16);
    Choose(18);
    Choose(28);
    Child<QPushButton>(*form->Frame(), "ReadPageParams28")->click();
    gate.Release();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Console(*form).contains(QStringLiteral("Все выбранные параметры установлены")))
        << Console(*form).toStdString();

    const std::vector<RequestRecord> log = LogFrom(before);
    std::vector<RequestRecord> writes;
    size_t readsBetweenWrites = 0;
    for (const RequestRecord& r : log) {
        if (IsWrite(r))
            writes.push_back(r);
        else if (!writes.empty() && r.Function == 0x03 && r.First == 40216)
            ++readsBetweenWrites;
    }
    size_t blocks = 0;
    for (uint32_t group = 0; group < dax_namespace::kConfigGroupCount; ++group) {
        int32_t first = 0, count = 0;
        blocks += static_cast<size_t>(DaxHelper::ConfigGroupBlock(group, 0, first, count));
    }
    ASSERT_EQ(writes.size(), blocks) << "every block of the twenty groups";
    EXPECT_GE(readsBetweenWrites, 1u) << "page 18 was read while the write ran";

    // What the user chose: the demo's settings as the pages showed them, Gдог_1 = 7.25.
    daxsim::InstrumentState chosen = demo;
    const uint32_t g1 = std::bit_cast<uint32_t>(7.25f);
    chosen.SetRegister(40234, static_cast<uint16_t>(g1 >> 16));
    chosen.SetRegister(40235, static_cast<uint16_t>(g1));
    bool contractWritten = false;
    for (const RequestRecord& w : writes) {
        SCOPED_TRACE(daxsim::RequestLine(w));
        ASSERT_EQ(w.Values.size(), static_cast<size_t>(w.Count));
        for (int32_t i = 0; i < w.Count; ++i)
            EXPECT_EQ(w.Values[static_cast<size_t>(i)], chosen.Register(static_cast<uint16_t>(w.First + i)))
                << "register " << w.First + i;
        if (w.First <= 40234 && 40235 < w.First + w.Count) {
            contractWritten = true;
            EXPECT_EQ(FloatOf(w.Values[40234 - w.First], w.Values[40235 - w.First]), 7.25f);
        }
    }
    EXPECT_TRUE(contractWritten);
}

// A page's "Установить" sends the page as the user left it, even when a read of the same page
// started right after the press ends before the write gets the line.
TEST_F(WindowOverDemo, APageWriteSendsThePageAsPressedThoughTheSamePageIsReadBeforeIt)
{
    ReadEverything();
    Choose(28);
    ASSERT_TRUE(Idle());
    auto* condition = form->Frame()->findChild<QWidget*>(QStringLiteral("DaxEvent2"));
    ASSERT_NE(condition, nullptr);
    auto* combo = condition->findChild<QComboBox*>(QStringLiteral("MaskCondition"));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(3);

    // The read goes first: the gate holds it, the write waits for the line behind it.
    const size_t before = simulator.RequestLog().size();
    StartAndHold([](const RequestRecord& r) { return r.Function == 0x03 && r.First == 40581; },
                 [this] { Child<QPushButton>(*form->Frame(), "ReadPageParams28")->click(); });
    Child<QPushButton>(*form->Frame(), "SetEvents")->click();
    gate.Release();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Console(*form).contains(QStringLiteral("Параметры событий 1...8 установлены")))
        << Console(*form).toStdString();
    const std::vector<RequestRecord> writes = WritesFrom(before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(daxsim::RequestLine(writes[0]).substr(0, 14), "0x10 40581 x16");
    ASSERT_EQ(writes[0].Values.size(), 16u);
    EXPECT_EQ(writes[0].Values[0], DemoHolding(40581));
    EXPECT_EQ(writes[0].Values[2], 3) << "event 2's condition as the user chose it";
    for (size_t i = 3; i < 16; ++i)
        EXPECT_EQ(writes[0].Values[i], DemoHolding(40581 + static_cast<int32_t>(i)));
}

// Opening a data file while write all runs is refused; the write sends the pages' values, not
// the file's.
TEST_F(WindowOverDemo, OpeningADataFileIsRefusedWhileWriteAllRuns)
{
    ReadEverything();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    daxsim::InstrumentState other = demo;
    other.SetRegister(40581, 3);
    other.SetRegister(40582, 0x00F0);
    daxsim::Instrument otherInstrument(other, 1);
    const std::vector<uint8_t> bytes = daxsim::DataFileBytesOfInstrument(otherInstrument);
    const QString file = folder.filePath(QStringLiteral("other.daxdat"));
    {
        std::ofstream out(QFile::encodeName(file).toStdString(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    prompts.openName = file;

    const size_t before = simulator.RequestLog().size();
    StartAndHold(IsWrite, [this] { Child<QAction>(*form, "WriteDataAction")->trigger(); });
    Child<QAction>(*form, "FileOpen")->trigger();
    form->FileOpenAccept(file);
    gate.Release();
    ASSERT_TRUE(Idle());
    const QString console = Console(*form);
    EXPECT_EQ(console.count(QStringLiteral("Идет запись параметров: файл данных не открыт")), 2)
        << console.toStdString();
    EXPECT_EQ(prompts.errors, std::vector<QString>(2, QStringLiteral("Идет запись параметров: файл данных не открыт")));
    EXPECT_FALSE(console.contains(QStringLiteral("загружен"))) << console.toStdString();
    EXPECT_TRUE(prompts.filters.empty()) << "no file dialog while write all runs";
    bool eventsWritten = false;
    for (const RequestRecord& r : LogFrom(before)) {
        if (!IsWrite(r) || r.First != 40581)
            continue;
        eventsWritten = true;
        EXPECT_EQ(r.Values[0], DemoHolding(40581));
        EXPECT_EQ(r.Values[1], DemoHolding(40582));
    }
    EXPECT_TRUE(eventsWritten);

    // Once it has ended, the file opens.
    prompts.answer = false;
    form->FileOpenAccept(file);
    EXPECT_TRUE(Console(*form).contains(QStringLiteral("загружен")));
}

// "Сохранить Как..." while read all runs is refused: the images are half read. Once read all
// has ended, the same command saves.
TEST_F(WindowOverDemo, SavingADataFileIsRefusedWhileReadAllRuns)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("half.daxdat"));
    prompts.saveName = file;
    AcceptDialogs();
    StartAndHold([](const RequestRecord& r) { return r.Function == 0x03 && r.First == 40001; },
                 [this] { Child<QAction>(*form, "ReadDataAction")->trigger(); });
    Child<QAction>(*form, "FileSaveAs")->trigger();
    form->FileSaveAsAccept(file);
    gate.Release();
    ASSERT_TRUE(Idle());
    const QString console = Console(*form);
    EXPECT_EQ(console.count(QStringLiteral("Идет считывание параметров: файл данных не сохранен")), 2)
        << console.toStdString();
    EXPECT_EQ(prompts.errors,
              std::vector<QString>(2, QStringLiteral("Идет считывание параметров: файл данных не сохранен")));
    EXPECT_FALSE(console.contains(QRegularExpression(QStringLiteral("^Файл .* сохранен$"),
                                                     QRegularExpression::MultilineOption)))
        << console.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(prompts.proposedNames.empty()) << "no file dialog while read all runs";

    Child<QAction>(*form, "FileSaveAs")->trigger();
    EXPECT_TRUE(QFile::exists(file)) << Console(*form).toStdString();
}

// "Сохранить конфигурацию" stores the pages into the setup image: while read all runs that would
// put the older values shown over what was just read, and the end of the read would show them.
// It is refused, and the pages end showing the instrument's values.
TEST_F(WindowOverDemo, SavingAConfigurationIsRefusedWhileReadAllRuns)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A data file of an earlier reading, with another day of the monthly report.
    daxsim::InstrumentState earlier = demo;
    earlier.SetRegister(40182, static_cast<uint16_t>(DemoHolding(40182) % 28 + 2));
    daxsim::Instrument instrument(earlier, 1);
    const QString loaded = folder.filePath(QStringLiteral("earlier.daxdat"));
    daxsim::SaveInstrumentDataFile(instrument, QFile::encodeName(loaded).toStdString());
    prompts.answer = true;
    form->FileOpenAccept(loaded);
    auto* day = Child<QLineEdit>(*form->Frame(), "MonthArchiveDayCreate");
    ASSERT_EQ(day->text(), QString::number(earlier.Register(40182))) << Console(*form).toStdString();

    const QString file = folder.filePath(QStringLiteral("config.zivaze"));
    prompts.saveName = file;
    AcceptDialogs();
    // Held once the images are read, at the first record request.
    StartAndHold([](const RequestRecord& r) { return r.Function == 0x41; },
                 [this] { Child<QAction>(*form, "ReadDataAction")->trigger(); });
    const int modalRuns = prompts.modalRuns;
    Child<QAction>(*form, "SaveConfigurationAction")->trigger();
    form->SaveConfigurationActionAccept(file);
    EXPECT_EQ(prompts.modalRuns, modalRuns) << "no group choice while read all runs";
    gate.Release();
    ASSERT_TRUE(Idle());
    const QString console = Console(*form);
    EXPECT_EQ(console.count(QStringLiteral("Идет считывание параметров: файл конфигурации не сохранен")), 2)
        << console.toStdString();
    EXPECT_EQ(prompts.errors,
              std::vector<QString>(2, QStringLiteral("Идет считывание параметров: файл конфигурации не сохранен")));
    EXPECT_FALSE(console.contains(QStringLiteral("Файл конфигурации"))) << console.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(prompts.proposedNames.empty()) << "no file dialog while read all runs";
    EXPECT_EQ(day->text(), QString::number(DemoHolding(40182)));

    Child<QAction>(*form, "SaveConfigurationAction")->trigger();
    EXPECT_TRUE(QFile::exists(file)) << Console(*form).toStdString();
}

// A read all that fails once it has read the images has replaced them but not the records:
// "Сохранить Как..." is refused until a data file is loaded or a read all ends whole.
TEST_F(WindowOverDemo, SavingADataFileIsRefusedAfterAReadAllThatDidNotEnd)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("half.daxdat"));
    prompts.saveName = file;
    const QString refusal = QStringLiteral("Считывание параметров не завершено: файл данных не сохранен");
    // A file of an earlier reading, whose images the read replaces.
    daxsim::InstrumentState earlier = demo;
    earlier.SetRegister(40038, 4321);
    daxsim::Instrument instrument(earlier, 1);
    const std::vector<uint8_t> bytes = daxsim::DataFileBytesOfInstrument(instrument);
    const QString whole = folder.filePath(QStringLiteral("whole.daxdat"));
    {
        std::ofstream out(QFile::encodeName(whole).toStdString(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The instrument refuses every request from the first record request on.
    const auto failReadAll = [this] {
        AcceptDialogs();
        StartAndHold([](const RequestRecord& r) { return r.Function == 0x41; },
                     [this] { Child<QAction>(*form, "ReadDataAction")->trigger(); });
        daxsim::FaultOptions faults;
        faults.ExceptionCode = 4;
        simulator.SetFaults(faults);
        gate.Release();
        ASSERT_TRUE(Idle());
        simulator.SetFaults({});
    };
    const auto saveRefused = [&] {
        const qsizetype before = Console(*form).count(refusal);
        const size_t boxes = prompts.errors.size();
        Child<QAction>(*form, "FileSaveAs")->trigger();
        form->FileSaveAsAccept(file);
        EXPECT_EQ(Console(*form).count(refusal), before + 2) << Console(*form).toStdString();
        EXPECT_EQ(std::vector<QString>(prompts.errors.begin() + static_cast<std::ptrdiff_t>(boxes), prompts.errors.end()),
                  std::vector<QString>(2, refusal));
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(prompts.proposedNames.empty()) << "no file dialog";
    };

    {
        SCOPED_TRACE("then a data file is loaded");
        failReadAll();
        saveRefused();
        prompts.answer = false;
        form->FileOpenAccept(whole);
        ASSERT_TRUE(Console(*form).contains(QStringLiteral("загружен"))) << Console(*form).toStdString();
        Child<QAction>(*form, "FileSaveAs")->trigger();
        EXPECT_TRUE(QFile::exists(file)) << Console(*form).toStdString();
        QFile::remove(file);
        prompts.proposedNames.clear();
    }
    {
        SCOPED_TRACE("then a read all ends whole");
        failReadAll();
        saveRefused();
        Child<QAction>(*form, "ReadDataAction")->trigger();
        ASSERT_TRUE(Idle());
        Child<QAction>(*form, "FileSaveAs")->trigger();
        EXPECT_TRUE(QFile::exists(file)) << Console(*form).toStdString();
    }
}

// A read all that ends before it has replaced anything (the instrument refusing every request,
// the channel closed) leaves the loaded file whole: "Сохранить Как..." saves it as it was
// opened. After one that was stopped once it had replaced the images, a read all that replaces
// nothing keeps the refusal.
TEST_F(WindowOverDemo, AReadAllThatReplacedNothingLeavesTheLoadedFileToSave)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString opened = folder.filePath(QStringLiteral("opened.daxdat"));
    daxsim::Instrument instrument(demo, 1);
    daxsim::SaveInstrumentDataFile(instrument, QFile::encodeName(opened).toStdString());
    prompts.answer = true; // auto request off
    form->FileOpenAccept(opened);
    ASSERT_TRUE(Console(*form).endsWith(QStringLiteral("загружен"))) << Console(*form).toStdString();
    const auto bytesOf = [](const QString& path) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(platform::ReadFileBytes(QFile::encodeName(path).toStdString(), size_t{1} << 24, bytes)) << path.toStdString();
        return bytes;
    };
    const QString refusal = QStringLiteral("Считывание параметров не завершено: файл данных не сохранен");
    const auto saveAs = [&](const QString& name) {
        prompts.saveName = folder.filePath(name);
        Child<QAction>(*form, "FileSaveAs")->trigger();
        return prompts.saveName;
    };

    {
        SCOPED_TRACE("the instrument refuses every request");
        ASSERT_TRUE(ReadWhileRefused(simulator));
        const QString saved = saveAs(QStringLiteral("refused.daxdat"));
        ASSERT_TRUE(QFile::exists(saved)) << Console(*form).toStdString();
        EXPECT_EQ(bytesOf(saved), bytesOf(opened));
    }
    {
        SCOPED_TRACE("the channel is closed");
        Child<QPushButton>(*form, "OpenPort")->click();
        ASSERT_TRUE(WaitFor([this] { return !form->ChanelJobRunning(); }));
        ASSERT_FALSE(form->Chanel()->IsOpen());
        AcceptDialogs();
        Child<QAction>(*form, "ReadDataAction")->trigger();
        ASSERT_TRUE(Idle());
        const QString saved = saveAs(QStringLiteral("closed.daxdat"));
        ASSERT_TRUE(QFile::exists(saved)) << Console(*form).toStdString();
        EXPECT_EQ(bytesOf(saved), bytesOf(opened));
        EXPECT_FALSE(Console(*form).contains(refusal));
    }
    {
        SCOPED_TRACE("after a read all stopped once it had replaced the images");
        // A file of an earlier reading, another serial number.
        daxsim::InstrumentState earlier = demo;
        earlier.SetRegister(40038, 4321);
        daxsim::Instrument earlierInstrument(earlier, 1);
        const QString earlierFile = folder.filePath(QStringLiteral("earlier.daxdat"));
        daxsim::SaveInstrumentDataFile(earlierInstrument, QFile::encodeName(earlierFile).toStdString());
        form->FileOpenAccept(earlierFile);
        ASSERT_TRUE(Console(*form).endsWith(QStringLiteral("загружен"))) << Console(*form).toStdString();
        Child<QPushButton>(*form, "OpenPort")->click();
        ASSERT_TRUE(WaitFor([this] { return !form->ChanelJobRunning(); }));
        ASSERT_TRUE(form->Chanel()->IsOpen());
        StartAndHold([](const RequestRecord& r) { return r.Function == 0x41; },
                     [this] { Child<QAction>(*form, "ReadDataAction")->trigger(); });
        Child<QPushButton>(*form->Frame()->ReadAllWindow(), "StopProcess")->click();
        gate.Release();
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(prompts.errors.empty());
        const QString stopped = saveAs(QStringLiteral("stopped.daxdat"));
        EXPECT_FALSE(QFile::exists(stopped));
        EXPECT_TRUE(Console(*form).endsWith(refusal)) << Console(*form).toStdString();
        // The command that did nothing says so in the error box, not in the console alone.
        EXPECT_EQ(prompts.errors, std::vector<QString>{refusal});
        // A read all that then replaces nothing keeps the refusal.
        ASSERT_TRUE(ReadWhileRefused(simulator));
        const QString refused = saveAs(QStringLiteral("still-refused.daxdat"));
        EXPECT_FALSE(QFile::exists(refused));
        EXPECT_TRUE(Console(*form).endsWith(refusal)) << Console(*form).toStdString();
    }
}

// A data file of another instrument names that instrument, not the one on the line: after
// opening a Dax-02 file, reading everything from this Dax-01 identifies it first, and the pages,
// the proposed file name and the saved file name the Dax-01. Until then, an identification the
// instrument refuses leaves the file's instrument named.
TEST_F(WindowOverDemo, ReadingEverythingAfterOpeningAnotherModelsFileNamesTheInstrumentOnTheLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    daxsim::Instrument otherModel(daxsim::DemoState(daxsim::Model::Dax02), 1);
    const QString file = folder.filePath(QStringLiteral("dax02.daxdat"));
    daxsim::SaveInstrumentDataFile(otherModel, QFile::encodeName(file).toStdString());
    prompts.answer = true; // auto request off: nothing but the user's commands reaches the line
    form->FileOpenAccept(file);
    ASSERT_TRUE(Console(*form).contains(QStringLiteral("загружен"))) << Console(*form).toStdString();
    ASSERT_EQ(ShownModel(), "Dax-02");

    {
        SCOPED_TRACE("an instrument that refuses every request");
        ASSERT_TRUE(ReadWhileRefused(simulator));
        const QString saved = folder.filePath(QStringLiteral("unanswered.daxdat"));
        prompts.saveName = saved;
        Child<QAction>(*form, "FileSaveAs")->trigger();
        ASSERT_EQ(prompts.proposedNames.size(), 1u) << Console(*form).toStdString();
        EXPECT_TRUE(prompts.proposedNames.back().startsWith(QStringLiteral("DAX-02_")));
        EXPECT_EQ(SavedModel(saved), "DAX-02");
    }

    const size_t before = simulator.RequestLog().size();
    ReadEverything();
    const std::vector<RequestRecord> log = LogFrom(before);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().Function, 0x11) << daxsim::RequestLine(log.front());
    EXPECT_EQ(ShownModel(), "Dax-01");
    const QString saved = folder.filePath(QStringLiteral("read.daxdat"));
    prompts.saveName = saved;
    Child<QAction>(*form, "FileSaveAs")->trigger();
    ASSERT_EQ(prompts.proposedNames.size(), 2u) << Console(*form).toStdString();
    EXPECT_TRUE(prompts.proposedNames.back().startsWith(QStringLiteral("DAX-01_"))) << prompts.proposedNames.back().toStdString();
    EXPECT_EQ(SavedModel(saved), "DAX-01");
}

// A channel pointed elsewhere in the channel dialog reaches another instrument: what was read
// over it named the instrument it reached before. Reading everything after the switch to a
// Dax-02 identifies it first, and the pages, the proposed file name and the saved file name the
// Dax-02; while it refuses, the instrument read before stays named. Closing and reopening the
// channel as it was identifies nothing again.
TEST_F(WindowOverDemo, ReadingEverythingAfterTheChannelWasPointedAtAnotherModelNamesTheInstrumentOnTheLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    daxsim::Simulator other{daxsim::DemoState(daxsim::Model::Dax02), 1};
    daxsim::TcpServer otherServer(other, "127.0.0.1", 0);
    otherServer.Start();
    const auto saveAs = [&](const QString& name) {
        const QString saved = folder.filePath(name);
        prompts.saveName = saved;
        Child<QAction>(*form, "FileSaveAs")->trigger();
        return saved;
    };
    StartWindowAsTheProgramDoes();
    ASSERT_TRUE(ClickOpenPort());
    ASSERT_TRUE(form->Chanel()->IsOpen()) << Console(*form).toStdString();
    // Auto request off: nothing but the user's commands reaches the line.
    if (form->Frame()->AutoRequestFlag())
        Child<QAction>(*form, "AutoRequestAction")->trigger();
    ASSERT_FALSE(form->Frame()->AutoRequestFlag());
    ReadEverything();
    ASSERT_EQ(ShownModel(), "Dax-01");

    {
        SCOPED_TRACE("the same channel closed and opened again");
        ASSERT_TRUE(ClickOpenPort());
        ASSERT_TRUE(ClickOpenPort());
        ASSERT_TRUE(form->Chanel()->IsOpen()) << Console(*form).toStdString();
        const size_t before = simulator.RequestLog().size();
        ReadEverything();
        const std::vector<RequestRecord> log = LogFrom(before);
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.front().Function, 0x11) << daxsim::RequestLine(log.front());
        EXPECT_EQ(ShownModel(), "Dax-01");
    }

    ASSERT_TRUE(ClickOpenPort());
    PointChanelAt(otherServer.Port());
    AcceptDialogs();
    ASSERT_TRUE(ClickOpenPort());
    ASSERT_TRUE(form->Chanel()->IsOpen()) << Console(*form).toStdString();

    {
        SCOPED_TRACE("an instrument that refuses every request");
        ASSERT_TRUE(ReadWhileRefused(other));
        EXPECT_EQ(ShownModel(), "Dax-01");
    }

    const size_t before = other.RequestLog().size();
    ReadEverything();
    const std::vector<RequestRecord> log = other.RequestLog();
    ASSERT_GT(log.size(), before);
    EXPECT_EQ(log[before].Function, 0x11) << daxsim::RequestLine(log[before]);
    EXPECT_EQ(ShownModel(), "Dax-02");
    const size_t asked = prompts.proposedNames.size();
    const QString saved = saveAs(QStringLiteral("other.daxdat"));
    ASSERT_EQ(prompts.proposedNames.size(), asked + 1) << Console(*form).toStdString();
    EXPECT_TRUE(prompts.proposedNames.back().startsWith(QStringLiteral("DAX-02_"))) << prompts.proposedNames.back().toStdString();
    EXPECT_EQ(SavedModel(saved), "DAX-02");
    ASSERT_TRUE(ClickOpenPort()); // closed before the second instrument's server goes
}

// A whole-number field given a fraction: "Установить" names the field in the console, gives it
// the focus and writes nothing, rather than sending the whole part as if the user had typed it.
// A zero fraction is the whole number and is written.
TEST_F(WindowOverDemo, AFractionInAWholeNumberFieldIsRefusedNotCutOff)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ReadEverythingThenStopPolls();
    struct Case {
        int page;
        const char* field;
        const char* text;
        const char* button;
        const char* name; // in the console's line
    };
    const Case refused[] = {
        {15, "MonthArchiveDayCreate", "1.5", "BitBtn8", "Дата отчета"},
        {18, "Du1", "-0.5", "SetImpulseParamButton", "Du V1"},
        {20, "BT_100", "-1,5", "SetCalibration", "BT_100"},
        {29, "DinDelay", "2.5", "WriteInOut", "Задержка входа IN"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.field);
        Choose(c.page);
        auto* edit = Child<QLineEdit>(*form->Frame(), c.field);
        const QString shown = edit->text();
        edit->setText(QString::fromUtf8(c.text));
        const size_t before = simulator.RequestLog().size();
        Child<QPushButton>(*form->Frame(), c.button)->click();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(apptest::ConsoleLines(*form).last().toStdString(),
                  "Некорректное значение параметра \"" + std::string(c.name) + "\"");
        EXPECT_EQ(form->focusWidget(), edit);
        for (const RequestRecord& r : LogFrom(before))
            EXPECT_FALSE(IsWrite(r)) << daxsim::RequestLine(r);
        edit->setText(shown);
    }

    Choose(15);
    Child<QLineEdit>(*form->Frame(), "MonthArchiveDayCreate")->setText(QStringLiteral("7,0"));
    const size_t before = simulator.RequestLog().size();
    Child<QPushButton>(*form->Frame(), "BitBtn8")->click();
    ASSERT_TRUE(Idle());
    const std::vector<RequestRecord> writes = WritesFrom(before);
    ASSERT_EQ(writes.size(), 1u) << Console(*form).toStdString();
    ASSERT_EQ(writes[0].First, 40179);
    EXPECT_EQ(writes[0].Values.at(40182 - 40179), 7);
    EXPECT_EQ(simulator.Device().State().Register(40182), 7);
}

// Settings the instrument keeps with more digits than their fields show (K1 of signal 9
// 1234567, shown "1,23457e+06"; G_min1 0.123456, shown "0,12346") are written back exactly
// when the user writes their page without touching them, also after "Опции" has chosen
// another decimal separator meanwhile; a field the user changed is written as typed.
TEST_F(WindowOverDemo, WritingAPageBackKeepsTheDigitsItsFieldsDoNotShow)
{
    const auto chooseSeparator = [this](int option) {
        prompts.OnModal = [option](QDialog& dialog) {
            dialog.show();
            Child<QComboBox>(dialog, "CommaSeparator")->setCurrentIndex(option);
            Child<QPushButton>(dialog, "OkBitBtn")->click();
            return dialog.result();
        };
        Child<QAction>(*form, "OptionAction")->trigger();
        prompts.OnModal = nullptr;
    };
    const auto poke = [this](uint16_t first, float value) {
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        simulator.Device().PokeRegister(first, static_cast<uint16_t>(bits >> 16));
        simulator.Device().PokeRegister(static_cast<uint16_t>(first + 1), static_cast<uint16_t>(bits));
    };
    poke(40491, 1234567.0f);
    poke(40258, 0.123456f);
    chooseSeparator(1); // "(,) Запятая"
    ReadEverythingThenStopPolls();
    auto* signal9 = form->Frame()->findChild<QWidget*>(QStringLiteral("DaxSignal9"));
    ASSERT_NE(signal9, nullptr);
    EXPECT_EQ(Child<QLineEdit>(*signal9, "ConditionKoef1")->text(), QStringLiteral("1,23457e+06"));
    EXPECT_EQ(Child<QLineEdit>(*form->Frame(), "G1_min")->text(), QStringLiteral("0,12346"));
    const daxsim::InstrumentState read = simulator.Device().State();
    chooseSeparator(2); // "(.) Точка": the pages keep their texts until the next read

    Choose(26);
    Child<QPushButton>(*form->Frame(), "SetSignal_1")->click();
    Choose(18);
    Child<QLineEdit>(*form->Frame(), "G1_contract")->setText(QStringLiteral("7.25"));
    Child<QPushButton>(*form->Frame(), "SetImpulseParamButton")->click();
    ASSERT_TRUE(Idle());
    // The two writes run as processes of their own: either may end first.
    const QString console = Console(*form);
    ASSERT_TRUE(console.contains(QStringLiteral("Параметры сигналов 9...С установлены"))) << console.toStdString();
    ASSERT_TRUE(console.contains(QStringLiteral("Конфигурация каналов расхода установлена"))) << console.toStdString();

    const daxsim::InstrumentState written = simulator.Device().State();
    EXPECT_EQ(FloatOf(written.Register(40491), written.Register(40492)), 1234567.0f);
    EXPECT_EQ(FloatOf(written.Register(40258), written.Register(40259)), 0.123456f);
    EXPECT_EQ(FloatOf(written.Register(40234), written.Register(40235)), 7.25f);
    for (uint16_t r = 40485; r < 40485 + 32; ++r)
        EXPECT_EQ(written.Register(r), read.Register(r)) << r;
    for (uint16_t r = 40216; r < 40216 + 84; ++r) {
        if (r != 40234 && r != 40235) {
            EXPECT_EQ(written.Register(r), read.Register(r)) << r;
        }
    }
}

// Signal 1 of the demo watches the hardware flags (14 bits, all set). Given the channel flags
// of V1 as its source, its mask shows eight bits, and eight bits are what the instrument gets:
// not the six further hardware bits, which the page no longer shows and the user cannot
// clear. Given its first source back before the write, the mask is written as it was read.
TEST_F(WindowOverDemo, AMaskGivenAnotherSourceWritesTheBitsItShows)
{
    ReadEverythingThenStopPolls();
    Choose(25);
    auto* signal1 = form->Frame()->findChild<QWidget*>(QStringLiteral("MaskSignal1"));
    ASSERT_NE(signal1, nullptr);
    auto* source = Child<QComboBox>(*signal1, "MaskParam");
    auto* mask = Child<TBitEditComboBox>(*signal1, "Mask");
    const uint16_t readMask = DemoHolding(40463);
    ASSERT_EQ(DemoHolding(40462), 0) << "the hardware flags";
    ASSERT_GT(readMask, 0xFF);

    struct Case {
        std::vector<int> choices; // the sources the user chooses, in turn
        uint16_t written;         // the mask the instrument gets
    };
    const Case cases[] = {
        {{2}, static_cast<uint16_t>(readMask & 0xFF)},
        {{2, 0}, readMask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choices.size());
        for (const int choice : c.choices)
            source->setCurrentIndex(choice);
        EXPECT_EQ(mask->BitFlags(), c.written) << "what the mask shows";
        const size_t before = simulator.RequestLog().size();
        Child<QPushButton>(*form->Frame(), "SetSignal_0")->click();
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(Console(*form).endsWith(QStringLiteral("Параметры сигналов 1...8 установлены")))
            << Console(*form).toStdString();
        const std::vector<RequestRecord> writes = WritesFrom(before);
        ASSERT_EQ(writes.size(), 1u);
        ASSERT_EQ(writes[0].First, 40461);
        EXPECT_EQ(writes[0].Values.at(1), c.choices.back());
        EXPECT_EQ(writes[0].Values.at(2), c.written);
        // The next case starts from the instrument as read.
        simulator.Device().PokeRegister(40462, 0);
        simulator.Device().PokeRegister(40463, readMask);
        Child<QPushButton>(*form->Frame(), "ReadPageParams25")->click();
        ASSERT_TRUE(Idle());
        ASSERT_EQ(source->currentIndex(), 0);
    }
}

// The box "Прибор" of "Настройки" says what the instrument is; no command writes it, so none of
// its fields takes what the user types (the serial number is set on "Калибровка", whose field
// does).
TEST_F(WindowOverDemo, TheInstrumentsIdentificationCannotBeTypedOver)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ReadEverythingThenStopPolls();
    const auto type = [](QLineEdit* edit) {
        edit->setFocus();
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("9"));
        return edit->text().toStdString();
    };

    Choose(21);
    auto* box = Child<QWidget>(*form->Frame(), "IdentificationGroupBox");
    ASSERT_NE(box, nullptr);
    QStringList names;
    for (QLineEdit* edit : box->findChildren<QLineEdit*>()) {
        SCOPED_TRACE(edit->objectName().toStdString());
        names.push_back(edit->objectName());
        const std::string shown = edit->text().toStdString();
        EXPECT_EQ(type(edit), shown);
    }
    EXPECT_TRUE(names.contains(QStringLiteral("SerialNumInfo"))) << names.join(u' ').toStdString();
    EXPECT_EQ(Child<QLineEdit>(*form->Frame(), "SerialNumInfo")->text().toStdString(), "12345");

    Choose(20);
    EXPECT_EQ(type(Child<QLineEdit>(*form->Frame(), "SerialNum")), "123459");
}

// A clear of the archive that fails leaves the button reading "Очистить"; pressing it again
// asks for the clear again rather than cancelling it.
TEST_F(WindowOverDemo, AFailedClearOfTheArchiveIsRetriedByTheNextPress)
{
    ReadEverything();
    Choose(21);
    ASSERT_TRUE(Idle());
    auto* button = Child<QPushButton>(*form->Frame(), "ResetArchive");
    ASSERT_EQ(button->text(), QStringLiteral("Очистить"));

    // No poll comes between: the press's write is the next request.
    Child<QAction>(*form, "AutoRequestAction")->trigger();
    ASSERT_FALSE(form->Frame()->AutoRequestFlag());
    ASSERT_TRUE(Idle());
    daxsim::FaultOptions faults;
    faults.ExceptionCode = 4;
    faults.FaultRequests = static_cast<int32_t>(simulator.RequestCount() + 1);
    simulator.SetFaults(faults);
    const size_t before = simulator.RequestLog().size();
    button->click();
    ASSERT_TRUE(Idle());
    simulator.SetFaults({});
    EXPECT_EQ(button->text(), QStringLiteral("Очистить"));
    EXPECT_FALSE(Console(*form).contains(QStringLiteral("Очистка архива активирована")));

    button->click();
    ASSERT_TRUE(Idle());
    std::vector<std::string> writes;
    for (const RequestRecord& r : LogFrom(before))
        if (IsWrite(r))
            writes.push_back(daxsim::RequestLine(r));
    EXPECT_EQ(writes, (std::vector<std::string>{"0x10 40010 x1 = A780", "0x10 40010 x1 = A780"}));
    EXPECT_TRUE(Console(*form).endsWith(QStringLiteral("Очистка архива активирована"))) << Console(*form).toStdString();
    EXPECT_FALSE(Console(*form).contains(QStringLiteral("Очистка архива отменена")));
}

// "Считать параметры" stopped with its archives nearly read, then pressed again: the progress
// window comes back for the new run with nothing of the stopped one, so the time-left tick that
// comes before its first look at the new run's state estimates nothing.
TEST_F(WindowOverDemo, TheProgressWindowOfANewReadShowsNothingOfTheStoppedOne)
{
    AcceptDialogs();
    StartAndHold([](const RequestRecord& r) { return r.Function == 0x41 && r.First == 3; },
                 [this] { Child<QAction>(*form, "ReadDataAction")->trigger(); });
    TDaxInteractForm* window = form->Frame()->ReadAllWindow();
    auto* bar = Child<QProgressBar>(*window, "ProgressBar");
    auto* status = Child<QLineEdit>(*window, "ProcessAction");
    auto* timeLeft = Child<QLabel>(*window, "LeftTimeLabel");
    // The window's ticks come from the test alone: on a busy machine its own 100 ms tick would
    // come while the next run is being started, before the look this test takes.
    Child<QTimer>(*window, "InteractTimer")->stop();
    Child<QTimer>(*window, "TimeLeftTimer")->stop();
    window->InteractTimerTimer();
    // The hour, day and month archives read: 1159 of the 1255 pages.
    EXPECT_EQ(bar->value(), 92);
    EXPECT_EQ(status->text(), QStringLiteral("Чтение итогового суточного архива"));
    Child<QPushButton>(*window, "StopProcess")->click();
    gate.Release();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Console(*form).endsWith(QStringLiteral("Выполнение процесса прервано"))) << Console(*form).toStdString();

    StartAndHold([](const RequestRecord& r) { return r.Function == 0x04; },
                 [this] { Child<QAction>(*form, "ReadDataAction")->trigger(); });
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(status->text(), QString());
    window->TimeLeftTimerTimer();
    EXPECT_EQ(timeLeft->text(), QString());
    window->InteractTimerTimer();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(status->text(), QStringLiteral("Чтение текущих параметров"));
    window->TimeLeftTimerTimer();
    EXPECT_EQ(timeLeft->text(), QString());
    gate.Release();
    ASSERT_TRUE(Idle());
}

// With "Лог обмена данных" on, every request and answer is a console line wider than the
// console, and the window's 100 ms pass prints what a read queued in one go. The console keeps
// its newest line in view through a read of everything, and a failure printed after it is
// seen; a user who scrolls back keeps the lines they went back to.
TEST_F(WindowOverDemo, TheConsoleKeepsItsNewestLineInViewThroughALoggedReadOfEverything)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Child<QAction>(*form, "ChanelLogAction")->trigger();
    // Auto request off: on a busy machine a poll's lines would otherwise follow the failure.
    auto* autoRequest = Child<QAction>(*form, "AutoRequestAction");
    autoRequest->trigger();
    ASSERT_FALSE(autoRequest->isChecked());
    auto* pass = Child<QTimer>(*form, "InteractTimer");
    pass->stop();
    AcceptDialogs();
    Child<QAction>(*form, "ReadDataAction")->trigger();
    ProcessDesctiptionStruct* readAll = form->Pool().FindByKind(2);
    ASSERT_NE(readAll, nullptr);
    ASSERT_TRUE(WaitFor(
        [readAll] {
            TInteractLock state(*readAll->Container);
            return state && state->GetDone();
        },
        30s));
    pass->start();
    ASSERT_TRUE(Idle());
    QApplication::processEvents();

    auto* console = Child<QPlainTextEdit>(*form, "ConsoleMemo");
    QScrollBar* lines = console->verticalScrollBar();
    ASSERT_GT(console->blockCount(), 100);
    EXPECT_TRUE(console->horizontalScrollBar()->isVisible());
    EXPECT_EQ(lines->value(), lines->maximum());

    const QString failure = QStringLiteral("Некорректное значение параметра \"G_max1\"");
    form->Log(failure.toStdString(), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(lines->value(), lines->maximum());
    const QTextBlock last = console->document()->lastBlock();
    EXPECT_EQ(last.text(), failure);
    const QRect shown = console->cursorRect(QTextCursor(last));
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), console->viewport()->height());

    lines->triggerAction(QAbstractSlider::SliderToMinimum);
    form->Log("Выполнение процесса прервано", nullptr);
    QApplication::processEvents();
    EXPECT_EQ(lines->value(), 0);
}

// "Настройки → Опции" chooses the decimal separator of every number shown: the temperatures
// and voltages "Каналы измерения" computes from the diagnostic codes carry it too, like the
// measured values bound beside them.
TEST_F(WindowOverDemo, TheChosenSeparatorReachesTheDiagnosticsOfTheMeasuringChannels)
{
    struct Case {
        int option; // "Разделитель дробной части"
        const char* temperature1;
        const char* adcTemperature;
        const char* cpuTemperature;
        const char* adcVoltage;
    };
    const Case cases[] = {
        {1, "92,50", "13,38", "35,00", "3,300"},
        {2, "92.50", "13.38", "35.00", "3.300"},
    };
    uint16_t cycle = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        prompts.OnModal = [&c](QDialog& dialog) {
            dialog.show();
            Child<QComboBox>(dialog, "CommaSeparator")->setCurrentIndex(c.option);
            Child<QPushButton>(dialog, "OkBitBtn")->click();
            return dialog.result();
        };
        Child<QAction>(*form, "OptionAction")->trigger();
        // A new cycle of the converter, so that the read shows the diagnostics again.
        simulator.Device().PokeRegister(30474, cycle++);
        Choose(17);
        Child<QPushButton>(*form->Frame(), "ReadPageParams17")->click();
        ASSERT_TRUE(Idle());
        const auto text = [this](const char* name) {
            return Child<QLineEdit>(*form->Frame(), name)->text().toStdString();
        };
        EXPECT_EQ(text("Temperature1"), c.temperature1);
        EXPECT_EQ(text("AdcTemperature"), c.adcTemperature);
        EXPECT_EQ(text("CpuTemperature"), c.cpuTemperature);
        EXPECT_EQ(text("AdcVoltage"), c.adcVoltage);
        EXPECT_EQ(text("CpuVoltage"), c.adcVoltage);
    }
}


// The units set at the instrument change while heat system 1's page is shown: its "Считать"
// reads the unit registers with the scheme, and the page shows its energies and pressures
// under the instrument's units, a pressure as many of them as the register counts.
TEST_F(WindowOverDemo, ReadingHeatSystem1ShowsTheUnitsTheInstrumentCounts)
{
    Choose(0);
    ASSERT_TRUE(Idle());
    Child<QAction>(*form, "AutoRequestAction")->trigger(); // no poll between the steps
    ASSERT_TRUE(Idle());
    const auto* page = Child<QWidget>(*form->Frame(), "TS1_Current");
    const auto label = [page](const char* name) { return Child<QLabel>(*page, name)->text().toStdString(); };
    // The separator the system gives either way.
    const auto number = [page](const char* name) {
        return Child<QLineEdit>(*page, name)->text().replace(QLatin1Char(','), QLatin1Char('.')).toStdString();
    };
    ASSERT_EQ(label("P1CurrentLabel"), "P1 (МПа)");
    ASSERT_EQ(demo.Register(30137), 6000);
    ASSERT_EQ(number("P1Current"), "0.6000");

    struct Case {
        uint16_t heat, pressure;
        const char *energy, *power, *pressureLabel, *pressure1;
    };
    const Case cases[] = {
        {1, 1, "Q1 (ГДж)", "W1 (ГДж/ч)", "P1 (кгс/см²)", "6.000"},
        {0, 0, "Q1 (Гкал)", "W1 (Гкал/ч)", "P1 (МПа)", "0.6000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressureLabel);
        simulator.Device().PokeRegister(40180, c.heat);
        simulator.Device().PokeRegister(40181, c.pressure);
        Child<QPushButton>(*form->Frame(), "ReadPageParams0")->click();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(label("Q1CurrentLabel"), c.energy);
        EXPECT_EQ(label("W1CurrentLabel"), c.power);
        EXPECT_EQ(label("P1CurrentLabel"), c.pressureLabel);
        EXPECT_EQ(number("P1Current"), c.pressure1);
    }
}

// Heat system 1's page is shown while the channel is closed and pointed at another instrument,
// whose heat system 1 has scheme "3.2" (one supply line on channel 2, with cold water) and
// which counts in ГДж and кгс/см². Once the channel is open again, the first poll reads the
// settings the page is laid out by with the current values, and the page shows the
// instrument on the line, not the one read before; later polls read current values only.
TEST_F(WindowOverDemo, AfterTheChannelReachesAnotherInstrumentThePollShowsItsSchemeAndUnits)
{
    daxsim::InstrumentState otherState = daxsim::DemoState(daxsim::Model::Dax02);
    otherState.SetRegister(40079, 0x32);
    otherState.SetRegister(40180, 1);
    otherState.SetRegister(40181, 1);
    daxsim::Simulator other{otherState, 1};
    daxsim::TcpServer otherServer(other, "127.0.0.1", 0);
    otherServer.Start();
    StartWindowAsTheProgramDoes();
    ASSERT_TRUE(ClickOpenPort());
    ASSERT_TRUE(form->Chanel()->IsOpen()) << Console(*form).toStdString();
    const auto* page = Child<QWidget>(*form->Frame(), "TS1_Current");
    const auto shownChanels = [page] {
        std::vector<std::string> names;
        for (int n = 1; n <= 5; ++n) {
            const QString name = QStringLiteral("GroupBoxChanel%1").arg(n);
            if (!Child<QWidget>(*page, name.toUtf8().constData())->isHidden())
                names.push_back(name.toStdString());
        }
        return names;
    };
    const auto label = [page](const char* name) { return Child<QLabel>(*page, name)->text().toStdString(); };
    // Whether the other instrument was asked for its scheme of heat system 1 since the request.
    const auto readScheme = [&other](size_t from) {
        const auto log = other.RequestLog();
        return std::any_of(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end(),
                           [](const RequestRecord& r) {
                               return r.Function == 0x03 && r.First <= 40079 && 40079 < r.First + r.Count;
                           });
    };

    Choose(0);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(shownChanels(), (std::vector<std::string>{"GroupBoxChanel1", "GroupBoxChanel2"}));
    ASSERT_EQ(label("Q1CurrentLabel"), "Q1 (Гкал)");

    ASSERT_TRUE(ClickOpenPort());
    ASSERT_FALSE(form->Chanel()->IsOpen());
    PointChanelAt(otherServer.Port());
    ASSERT_TRUE(ClickOpenPort());
    ASSERT_TRUE(form->Chanel()->IsOpen()) << Console(*form).toStdString();

    form->PollTimerTimer();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(readScheme(0));
    EXPECT_EQ(shownChanels(), std::vector<std::string>{"GroupBoxChanel2"});
    EXPECT_FALSE(Child<QWidget>(*page, "GroupBoxCW")->isHidden());
    EXPECT_EQ(label("Q1CurrentLabel"), "Q1 (ГДж)");
    EXPECT_EQ(label("P2CurrentLabel"), "P2 (кгс/см²)");

    const size_t before = other.RequestLog().size();
    form->PollTimerTimer();
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(readScheme(before));
    EXPECT_EQ(shownChanels(), std::vector<std::string>{"GroupBoxChanel2"});
    ASSERT_TRUE(ClickOpenPort()); // closed before the second instrument's server goes
}

// A value refused by "Записать параметры" or "Сохранить конфигурацию" that lies on a page the
// user has left: that page is shown with the field focused, as the user left it (not read
// again over the value to correct), and nothing is written.
TEST_F(WindowOverDemo, AValueRefusedOnAnotherPageIsShownThereWithTheFocus)
{
    ReadEverything();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString config = folder.filePath(QStringLiteral("config.zivaze"));
    form->show();
    form->activateWindow();
    auto* address = Child<QLineEdit>(*form->Frame(), "ServerIpAddress");
    for (const char* command : {"WriteDataAction", "SaveConfigurationAction"}) {
        SCOPED_TRACE(command);
        Choose(24); // "Интернет (GPRS)", read as it is chosen
        ASSERT_TRUE(Idle());
        address->clear();
        Choose(4);
        ASSERT_TRUE(Idle());
        const size_t requestsBefore = simulator.RequestLog().size();
        const qsizetype linesBefore = apptest::ConsoleLines(*form).size();

        AcceptDialogs();
        prompts.saveName = config;
        Child<QAction>(*form, command)->trigger();
        ASSERT_TRUE(Idle());

        const QStringList lines = apptest::ConsoleLines(*form).mid(linesBefore);
        ASSERT_EQ(lines.size(), 1) << Console(*form).toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("IP адрес сервера"))) << lines[0].toStdString();
        EXPECT_EQ(form->Frame()->CurrentPageId(), 24);
        EXPECT_EQ(tree->currentItem()->data(0, TDax_Frame::kPageIdRole).toInt(), 24);
        EXPECT_TRUE(address->isVisible());
        EXPECT_TRUE(address->text().isEmpty());
        EXPECT_TRUE(WaitFor([address] { return address->hasFocus(); }));
        // Polls of the current values may have run meanwhile; nothing else.
        for (const RequestRecord& r : LogFrom(requestsBefore))
            EXPECT_EQ(r.Function, 0x04) << "nothing written, the page not read";
        EXPECT_FALSE(QFileInfo::exists(config));
    }
}


// A page read the instrument answers only after the user has opened a data file (a poll of the
// shown page, or the read of a page just chosen, still on its way) stores nothing over the file
// and shows nothing: the pages, the clock, the instrument named and a data file saved afterwards
// hold the file, here one of the other model.
TEST_F(WindowOverDemo, APageReadAnsweredAfterADataFileWasOpenedLeavesTheFile)
{
    struct Case {
        int pageId;
        uint8_t function; // of the request held until the file is open
        int32_t first;
        bool identify;    // the read begins by identifying the instrument
    };
    const Case cases[] = {
        {4, 0x04, 30059, false},  // current values: the blocks of the page kind
        {21, 0x03, 40001, false}, // "Настройки": the clock among them
        {24, 0x03, 40407, false}, // one block
        // After the file the case before opened, the instrument on the line is identified first.
        {4, 0x11, 0, true},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("earlier.daxdat"));
    daxsim::Instrument earlier(daxsim::DemoState(daxsim::Model::Dax02), 1);
    daxsim::SaveInstrumentDataFile(earlier, QFile::encodeName(file).toStdString());
    std::vector<uint8_t> opened;
    ASSERT_TRUE(platform::ReadFileBytes(QFile::encodeName(file).toStdString(), size_t{1} << 24, opened));
    // Since then, every register the cases read has changed in the instrument.
    for (const Case& c : cases)
        for (int32_t reg = c.first; c.first != 0 && reg < c.first + 20; ++reg) {
            const auto number = static_cast<uint16_t>(reg);
            simulator.Device().PokeRegister(number, simulator.Device().State().Register(number) ^ 0x0101);
        }

    auto* autoRequest = Child<QAction>(*form, "AutoRequestAction");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageId);
        if (!autoRequest->isChecked())
            autoRequest->trigger();
        ASSERT_TRUE(autoRequest->isChecked());
        if (!c.identify) {
            Choose(0);
            ASSERT_TRUE(Idle());
        }
        const qsizetype linesBefore = apptest::ConsoleLines(*form).size();
        // Choosing the page reads it; its answer is held until the file is open ("Да": auto
        // request off).
        StartAndHold([&c](const RequestRecord& r) { return r.Function == c.function && r.First == c.first; },
                     [this, &c] { Choose(c.pageId); });
        prompts.answer = true;
        prompts.openName = file;
        Child<QAction>(*form, "FileOpen")->trigger();
        gate.Release();
        ASSERT_TRUE(Idle());
        EXPECT_FALSE(form->Frame()->ClockFollowing()) << "the file's clock does not run on";
        EXPECT_EQ(ShownModel(), "Dax-02");

        const QString saved = folder.filePath(QStringLiteral("saved.daxdat"));
        prompts.saveName = saved;
        Child<QAction>(*form, "FileSaveAs")->trigger();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadFileBytes(QFile::encodeName(saved).toStdString(), size_t{1} << 24, bytes));
        EXPECT_TRUE(bytes == opened) << "the saved file holds what was opened";
        const QStringList lines = apptest::ConsoleLines(*form).mid(linesBefore);
        EXPECT_EQ(lines, (QStringList{QStringLiteral("Файл %1 загружен").arg(QFileInfo(file).absoluteFilePath()),
                                      QStringLiteral("Файл %1 сохранен").arg(QFileInfo(saved).absoluteFilePath())}))
            << Console(*form).toStdString();
    }
}

} // namespace
