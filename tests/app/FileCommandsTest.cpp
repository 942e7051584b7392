// The main window's file commands on real widgets: opening a data file (with the auto-request
// question, its failures and its refusal during a read all), saving one, and saving a
// configuration file, down to replaying that file into a fresh simulated instrument.
#include "app/DaxFrame.h"
#include "app/DaxReadAllFrame.h"
#include "app/DaxWriteAllFrame.h"
#include "app/MainFrame.h"

#include "AppTestSupport.h"
#include "ConfigurationReplay.h"
#include "DataFile.h"
#include "DemoState.h"
#include "FakePrompts.h"
#include "LambdaAlgorithm.h"
#include "Servers.h"
#include "Simulator.h"

#include "comm/Crc16.h"
#include "comm/TcpChanel.h"
#include "controls/GoodTable.h"
#include "device/Daxhelper.h"
#include "device/Texts.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Texts.h"
#include "presentation/ControlPort.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

namespace {

// The demo's hour records: every hour from 1 May 2024 00:00 to 14 June 09:00.
constexpr int32_t kDemoHours = 1066;

using apptest::Child;
using apptest::ConsoleLines;
using apptest::Everything;
using apptest::FileBytes;
using apptest::GroupShown;
using apptest::Shown;
using apptest::WaitFor;
using testsupport::FakePrompts;

// The exact text of the auto-request question, CR-LF breaks included; it is compared whole against
// what the prompts recorded, so any change of wording or spacing in the window must be made here
// too.
const QString kQuestion = QString::fromUtf8("При включенном режиме автозапроса\r\nзагруженные данные могут быть "
                                            "искажены.\r\n\r\nОтключить режим автозапроса ?");

// A main window over test prompts, with files in a folder of its own.
class FileCommands : public testing::Test {
protected:
    // Runs before each test on a new fixture object: a fresh main window over fresh prompts, so
    // answers, recorded dialogs and console lines never carry over between tests.
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test runs without its folder.
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TMainForm>();
        // From here on the window's file dialogs, questions, error boxes and modal runs are
        // answered and recorded by prompts, which the tests read afterwards.
        form->SetPrompts(&prompts);
    }

    // The absolute path of a name inside the test's folder; used both to make files and to build
    // the paths the window is expected to print, so the two agree character for character.
    QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // A data file of an instrument, as the configurator saves it after reading everything.
    QString InstrumentFile(const QString& name, daxsim::InstrumentState state = daxsim::DemoState(daxsim::Model::Dax01))
    {
        // Builds an instrument from the given state and writes its data file; the returned path is
        // what Open expects.
        daxsim::Instrument instrument(std::move(state), 1);
        // encodeName gives the file system's 8-bit form of the path, so names with Cyrillic
        // letters reach the std::string-based writer intact.
        daxsim::SaveInstrumentDataFile(instrument, QFile::encodeName(Path(name)).toStdString());
        return Path(name);
    }

    // Sets the name the open dialog will return, then fires the action; an empty name makes the
    // dialog count as cancelled, as the first test uses.
    void Open(const QString& path)
    {
        prompts.openName = path;
        Child<QAction>(*form, "FileOpen")->trigger();
    }

    // Its checked state is read before and after an open to see whether the question switched
    // auto-request off.
    QAction& AutoRequest() { return *Child<QAction>(*form, "AutoRequestAction"); }

    // Console lines as std::string, so they compare with vectors built from std::strerror and the
    // dax_namespace texts.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const QString& line : ConsoleLines(*form))
            lines.push_back(line.toStdString());
        return lines;
    }

    // The folder's file names.
    QStringList Files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    // Created under DAXCONFIG_HOME when that is set, else under the system's temporary folder;
    // XXXXXX becomes a unique suffix, and the folder and its contents are removed when the fixture
    // is destroyed.
    QTemporaryDir folder{QDir(qEnvironmentVariable("DAXCONFIG_HOME", QDir::tempPath())).filePath("files-XXXXXX")};
    FakePrompts prompts;
    // Held by unique_ptr so a test can replace the window with a new one, as on the program's next
    // run.
    std::unique_ptr<TMainForm> form;
};

// All three file actions start enabled and, with every dialog cancelled, record only their
// filters: two data-file filters and one configuration filter, in trigger order.
TEST_F(FileCommands, TheFileActionsAreThereAndAsk)
{
    for (const char* name : {"FileOpen", "FileSaveAs", "SaveConfigurationAction"})
        EXPECT_TRUE(Child<QAction>(*form, name)->isEnabled()) << name;
    // An empty open name: the dialog counts as cancelled, so no file is read and no question
    // asked.
    Open(QString());
    Child<QAction>(*form, "FileSaveAs")->trigger();
    Child<QAction>(*form, "SaveConfigurationAction")->trigger();
    EXPECT_EQ(prompts.filters, (std::vector<QString>{QStringLiteral("Файл данных (*.daxdat);;Все файлы (*)"),
                                                     QStringLiteral("Файл данных (*.daxdat);;Все файлы (*)"),
                                                     QStringLiteral("Файл конфигурации (*.zivaze);;Все файлы (*)")}));
    // Cancelled dialogs: nothing asked, nothing printed, nothing written.
    EXPECT_TRUE(prompts.questions.empty());
    // No modal dialog ran, so cancelling the configuration save's file dialog stops before the
    // group choice.
    EXPECT_EQ(prompts.modalRuns, 0);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(Files().isEmpty());
}

// The file dialogs start in the folder of the file last chosen, kept across runs, and in the
// user's home before any was chosen or when that folder is gone.
TEST_F(FileCommands, TheDialogsStartInTheFolderLastUsed)
{
    // Fires the three actions in one order; each records the folder its dialog starts in, so every
    // call adds three entries to prompts.folders.
    const auto triggerAll = [this] {
        Child<QAction>(*form, "FileOpen")->trigger();
        Child<QAction>(*form, "FileSaveAs")->trigger();
        Child<QAction>(*form, "SaveConfigurationAction")->trigger();
    };
    prompts.openName.clear();
    triggerAll();
    // Nothing chosen yet, so all three dialogs start in the home folder.
    EXPECT_EQ(prompts.folders, std::vector<QString>(3, QDir::homePath()));

    const QString file = InstrumentFile(QStringLiteral("chosen.daxdat"));
    prompts.answer = false;
    Open(file);
    // With openName empty the next dialogs cancel, so only the start folders they record change.
    prompts.openName.clear();
    prompts.folders.clear();
    triggerAll();
    const QString chosenFolder = QFileInfo(file).absolutePath();
    EXPECT_EQ(prompts.folders, std::vector<QString>(3, chosenFolder));

    // A new window reads the remembered folder back from the settings, as on the program's next
    // run.
    form = std::make_unique<TMainForm>();
    form->SetPrompts(&prompts);
    prompts.folders.clear();
    triggerAll();
    EXPECT_EQ(prompts.folders, std::vector<QString>(3, chosenFolder)) << "kept in the settings";

    // With the remembered folder deleted, the dialogs fall back to home rather than a path that no
    // longer exists.
    ASSERT_TRUE(QDir(chosenFolder).removeRecursively());
    prompts.folders.clear();
    triggerAll();
    EXPECT_EQ(prompts.folders, std::vector<QString>(3, QDir::homePath()));
}

// Settings that cannot be written (the settings folder lies under a file) keep nothing across
// runs, but the dialogs still start where the user last chose a file in this run.
TEST_F(FileCommands, WithSettingsThatCannotBeWrittenTheDialogsStillStartInTheFolderLastUsed)
{
    // A plain file; a settings folder placed beneath it cannot be created, since a file holds no
    // entries.
    const QString blocker = Path(QStringLiteral("a-file"));
    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
    // Each test starts with a settings folder of its own again.
    qputenv("DAXCONFIG_HOME", QFile::encodeName(QDir(blocker).filePath(QStringLiteral("settings"))));
    // This window's settings location lies under the file, so storing its settings fails.
    form = std::make_unique<TMainForm>();
    form->SetPrompts(&prompts);

    const QString file = InstrumentFile(QStringLiteral("chosen.daxdat"));
    prompts.answer = false;
    Open(file);
    prompts.openName.clear();
    prompts.folders.clear();
    Child<QAction>(*form, "FileOpen")->trigger();
    Child<QAction>(*form, "FileSaveAs")->trigger();
    Child<QAction>(*form, "SaveConfigurationAction")->trigger();
    // The folder chosen in this run still applies within the run.
    EXPECT_EQ(prompts.folders, std::vector<QString>(3, QFileInfo(file).absolutePath()));
    // Nothing was created under the blocking file.
    EXPECT_FALSE(QFileInfo::exists(QDir(blocker).filePath(QStringLiteral("settings"))));
}

TEST_F(FileCommands, AMissingFileIsNamedWithItsErrorAndAsksNothing)
{
    // The window starts with auto-request on; a missing file fails before the question, so none is
    // recorded.
    ASSERT_TRUE(AutoRequest().isChecked());
    Open(Path("missing.daxdat"));
    EXPECT_TRUE(prompts.questions.empty());
    // The system's reason alone, on one line: no "System Error.  Code: 2.".
    EXPECT_EQ(Lines(), std::vector<std::string>{"Файл " + Path("missing.daxdat").toStdString() + " не загружен: " +
                                                std::strerror(ENOENT)});
    // The same failure goes to exactly one error box, and auto-request is left as it was.
    EXPECT_EQ(prompts.errors.size(), 1u);
    EXPECT_TRUE(AutoRequest().isChecked());
}

TEST_F(FileCommands, OpeningWithAutoRequestOnAndNoKeepsItOn)
{
    const QString path = InstrumentFile("demo.daxdat");
    // false answers the question with No.
    prompts.answer = false;
    Open(path);
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].caption, QStringLiteral("Внимание"));
    EXPECT_EQ(prompts.questions[0].text, kQuestion);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Файл " + path.toStdString() + " загружен"});
    EXPECT_TRUE(AutoRequest().isChecked());
    // Auto-request must stay on in both the action and the frame.
    EXPECT_TRUE(form->Frame()->AutoRequestFlag());
    EXPECT_EQ(Child<QLineEdit>(*form->Frame(), "Model")->text(), QStringLiteral("Dax-01"));
    // One row per demo hour: 1066 is 44 whole days (31 in May, 13 in June) of 24 hours, 1056, plus
    // the 10 hours 00:00 to 09:00 of 14 June.
    EXPECT_EQ(form->Frame()->ArchiveGrid(0, 0)->GetRowCount(), kDemoHours);
}

TEST_F(FileCommands, OpeningWithYesSwitchesAutoRequestOff)
{
    const QString path = InstrumentFile("demo.daxdat");
    prompts.answer = true;
    Open(path);
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_FALSE(AutoRequest().isChecked());
    EXPECT_FALSE(form->Frame()->AutoRequestFlag());
    EXPECT_EQ(form->AutoRequestImageIndex(), 3);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Файл " + path.toStdString() + " загружен"});
    EXPECT_EQ(form->Frame()->ArchiveGrid(0, 0)->GetRowCount(), kDemoHours);

    // With auto request off nothing is asked.
    Open(path);
    // The second open, with auto-request now off, asked nothing, so the count stays at one.
    EXPECT_EQ(prompts.questions.size(), 1u);
}

// Each malformed file must leave every shown value unchanged and add exactly one failure line.
TEST_F(FileCommands, ABadFileChangesNothing)
{
    Open(InstrumentFile("demo.daxdat"));
    const std::vector<Shown> before = Everything(*form->Frame());
    const std::vector<std::string> linesBefore = Lines();

    struct Bad {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const std::vector<uint8_t> good = FileBytes(Path("demo.daxdat"));
    // A valid file with one zero byte appended: header and version pass, so only the length check
    // can reject it.
    std::string wrongLength(good.begin(), good.end());
    wrongLength.push_back('\0');
    // From the header down to the length: foreign text, text too short for a header, a header with
    // a version the reader refuses, and a correct file one byte too long.
    const Bad cases[] = {
        {"header.daxdat", "NOT A DATA FILE", dax_namespace::kBadHeaderText},
        {"short.daxdat", "DEV", dax_namespace::kBadHeaderText},
        {"version.daxdat", std::string("DEVDAT\x01\x00", 8), dax_namespace::kBadFileVersionText},
        {"length.daxdat", wrongLength, dax_namespace::kBadDataLengthText},
    };
    // The expected console length starts after the good open's lines and grows by one per case.
    size_t line = linesBefore.size();
    for (const Bad& bad : cases) {
        // The temporary ofstream is flushed and closed at the end of the statement, before Open
        // reads the file.
        std::ofstream(QFile::encodeName(Path(bad.name)).toStdString(), std::ios::binary) << bad.bytes;
        Open(Path(bad.name));
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), line + 1) << bad.name;
        EXPECT_EQ(lines.back(), "Файл " + Path(bad.name).toStdString() + " не загружен: " + bad.message) << bad.name;
        line = lines.size();
        // Everything snapshots the frame's shown values; equality shows a failed load changed
        // nothing.
        EXPECT_EQ(Everything(*form->Frame()), before) << bad.name;
    }
}

TEST_F(FileCommands, OpeningIsRefusedWhileAReadAllRuns)
{
    const QString path = InstrumentFile("demo.daxdat");
    // Set from the test thread to let the blocking body finish; atomic because the pool runs that
    // body away from the test thread, which goes on to open files meanwhile.
    std::atomic<bool> release{false};
    // Occupies the pool under the read-all process and id, as a read all would, with a body that
    // sleeps in 1 ms steps until released.
    ASSERT_NE(form->Pool().Start(std::make_unique<testsupport::LambdaAlgorithm>([&release](ProcessAlgorithm&) {
                                     while (!release)
                                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                 }),
                                 TDax_Frame::kReadAllProcess, TDax_Frame::kReadAllId, std::string()),
              nullptr);
    const std::vector<Shown> before = Everything(*form->Frame());
    Open(path);
    // Also calls the accept handler directly, skipping the dialog, so the refusal is checked on
    // the loading path too.
    form->FileOpenAccept(path);
    EXPECT_TRUE(prompts.filters.empty()); // the file dialog was not even shown
    EXPECT_TRUE(prompts.questions.empty());
    const std::string refused = "Идет считывание параметров: файл данных не открыт";
    // Two attempts, two identical refusal lines.
    EXPECT_EQ(Lines(), (std::vector<std::string>{refused, refused}));
    // Shown in the error box too: a refusal in the console alone read as done.
    EXPECT_EQ(prompts.errors, (std::vector<QString>(2, QString::fromStdString(refused))));
    EXPECT_EQ(Everything(*form->Frame()), before);

    release = true;
    // WaitFor polls until the pool holds no process; only then is opening allowed again.
    ASSERT_TRUE(WaitFor([this] { return form->Pool().Count() == 0; }));
    Open(path);
    EXPECT_EQ(Lines().back(), "Файл " + path.toStdString() + " загружен");
}

// A data file of an instrument shows exactly what reading everything from it over TCP shows.
TEST_F(FileCommands, LoadingEqualsReadingEverything)
{
    // A Dax-02 demo instrument served over loopback TCP; port 0 lets the system choose a free
    // port, read back with server.Port().
    daxsim::Simulator simulator(daxsim::DemoState(daxsim::Model::Dax02), 1);
    daxsim::TcpServer server(simulator, "127.0.0.1", 0);
    server.Start();
    TcpChanelHelper chanel;
    chanel.Params().TcpAddress = "127.0.0.1";
    chanel.Params().TcpPort = server.Port();
    chanel.Params().TcpTimeout = 0;
    chanel.Params().NetAddr = 1;
    chanel.Open(nullptr);
    ASSERT_TRUE(chanel.IsOpen());
    chanel.SetTimeouts(1000, 20, nullptr);

    // A bare frame rather than a main window, wired by hand to channel, pool, options, prompts and
    // the two choice dialogs, its page tree built before the read.
    TDax_Frame reader;
    ProcessPool pool;
    FakePrompts readerPrompts;
    // The read-all choice dialog is accepted as shown.
    readerPrompts.OnModal = [](QDialog&) { return QDialog::Accepted; };
    TDaxReadAllForm readAllForm;
    TDaxWriteAllForm writeAllForm;
    DisplayOptions options;
    std::vector<std::string> readerLog;
    reader.BuildPageTree();
    reader.SetLogCallback([&readerLog](const std::string& text, TInteractContainer*) { readerLog.push_back(text); });
    reader.SetChannel(&chanel);
    reader.SetPool(&pool);
    reader.SetOptions(&options);
    reader.SetPrompts(&readerPrompts);
    reader.SetChoiceDialogs([&] { return &readAllForm; }, [&] { return &writeAllForm; });
    reader.ReadAll();
    // The test thread drives the pool: each Poll passes finished output to the log, and WaitFor
    // repeats until no process remains.
    ASSERT_TRUE(WaitFor([&] {
        pool.Poll([&readerLog](const std::string& text) { readerLog.push_back(text); });
        return pool.Count() == 0;
    }));
    EXPECT_TRUE(readerLog.empty()) << readerLog.front();

    prompts.answer = false;
    // The data file is saved from the simulator's current state, the one the frame just read over
    // TCP.
    Open(InstrumentFile("same.daxdat", simulator.Device().State()));
    ASSERT_EQ(Lines().size(), 1u);
    const std::vector<Shown> loaded = Everything(*form->Frame());
    const std::vector<Shown> read = Everything(reader);
    ASSERT_EQ(loaded.size(), read.size());
    // Over 1000 shown values, so the comparison covers a large part of the window, not a handful
    // of fields.
    EXPECT_GT(loaded.size(), 1000u);
    // Compared one by one so a failure names the index of the differing value.
    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded[i], read[i]) << i;
}

TEST_F(FileCommands, SavingProposesTheInstrumentsNameAndOpensAgainTheSame)
{
    prompts.answer = false;
    Open(InstrumentFile("demo.daxdat"));
    Child<QAction>(*form, "FileSaveAs")->trigger();
    ASSERT_EQ(prompts.proposedNames.size(), 1u);
    // Model, a five-digit group and two six-digit groups, then the data extension.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^DAX-0[12]_\\d{5}_\\d{6}_\\d{6}\\.daxdat$"))
                    .match(prompts.proposedNames[0])
                    .hasMatch())
        << prompts.proposedNames[0].toStdString();
    // For the demo file only the prefix is fixed; the two six-digit groups are not checked.
    EXPECT_TRUE(prompts.proposedNames[0].startsWith(QStringLiteral("DAX-01_12345_")));

    // A Cyrillic file name exercises the path's encoding on save.
    const QString saved = Path(QStringLiteral("сохранено.daxdat"));
    prompts.saveName = saved;
    Child<QAction>(*form, "FileSaveAs")->trigger();
    EXPECT_EQ(Lines().back(), "Файл " + saved.toStdString() + " сохранен");
    // Saving writes back exactly the bytes that were loaded.
    EXPECT_EQ(FileBytes(saved), FileBytes(Path("demo.daxdat")));

    // A second, fresh window opens the saved file and must show the same values as the first.
    FakePrompts freshPrompts;
    freshPrompts.openName = saved;
    TMainForm fresh;
    fresh.SetPrompts(&freshPrompts);
    Child<QAction>(fresh, "FileOpen")->trigger();
    EXPECT_EQ(Everything(*fresh.Frame()), Everything(*form->Frame()));
}

TEST_F(FileCommands, AFailedSaveLeavesNoFileBehind)
{
    prompts.answer = false;
    Open(InstrumentFile("demo.daxdat"));
    // A folder named like a data file, so saving onto it fails with the is-a-folder reason.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.daxdat")));
    const QStringList filesBefore = Files();

    struct Failing {
        QString name;
        const char* reason; // the system's reason in the program's words
    };
    // A path whose parent folder does not exist, and a path that is a folder.
    const Failing cases[] = {
        {Path(QStringLiteral("no such folder/data.daxdat")), platform::kNoSuchFolderText},
        {Path(QStringLiteral("folder.daxdat")), platform::kIsAFolderText},
    };
    for (const Failing& failing : cases) {
        prompts.saveName = failing.name;
        // Cleared per case so each failure's single error box is counted alone.
        prompts.errors.clear();
        Child<QAction>(*form, "FileSaveAs")->trigger();
        // Said on the console and in a box, the file named.
        const std::string said = "Файл «" + failing.name.toStdString() + "» не записан: " + failing.reason;
        EXPECT_EQ(Lines().back(), said);
        ASSERT_EQ(prompts.errors.size(), 1u) << failing.name.toStdString();
        // The box may hold more than the console line, so only containment is checked.
        EXPECT_TRUE(prompts.errors.front().contains(QString::fromStdString(said))) << prompts.errors.front().toStdString();
        // No file, partial or temporary, was left in the folder.
        EXPECT_EQ(Files(), filesBefore) << failing.name.toStdString();
    }
    // The folder used as a target survives, still empty.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("folder.daxdat"))).isDir());
    EXPECT_EQ(QDir(Path(QStringLiteral("folder.daxdat"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

// The configuration file's base name: at most 14 characters of the system's code page, the
// folder not counted, the extension after the last point only.
struct BaseNameCase {
    // Readable case name, also used as the generated test's name.
    const char* name;
    QString folder; // below the test's folder
    QString file;
    // Whether the save should go through.
    bool accepted;
};

// Prints only the case's name in gtest's messages instead of the struct's raw bytes.
void PrintTo(const BaseNameCase& c, std::ostream* out)
{
    *out << c.name;
}

// Inherits FileCommands' setup, so every case starts with a fresh window and folder.
class ConfigBaseName : public FileCommands, public testing::WithParamInterface<BaseNameCase> {};

TEST_P(ConfigBaseName, LongNamesAreRefused)
{
    const BaseNameCase& c = GetParam();
    prompts.answer = false;
    Open(InstrumentFile("demo.daxdat"));
    const size_t linesBefore = Lines().size();
    // Creates the subfolder only when a case has one.
    ASSERT_TRUE(c.folder.isEmpty() || QDir(folder.path()).mkpath(c.folder));
    const QString path = QDir(Path(c.folder)).filePath(c.file);
    prompts.saveName = path;
    // The group choice is accepted, so an accepted name is really saved.
    prompts.OnModal = [](QDialog&) { return QDialog::Accepted; };
    Child<QAction>(*form, "SaveConfigurationAction")->trigger();
    const std::vector<std::string> lines = Lines();
    // Either outcome adds exactly one console line.
    ASSERT_EQ(lines.size(), linesBefore + 1);
    const QString refusal = QStringLiteral("Имя файла конфигурации должно иметь длину не более 14 символов");
    if (c.accepted) {
        // An accepted name reaches the group choice; a refused one stops before it.
        EXPECT_EQ(prompts.modalRuns, 1);
        EXPECT_EQ(lines.back(), "Файл конфигурации " + path.toStdString() + " сохранен");
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_TRUE(prompts.errors.empty());
    } else {
        EXPECT_EQ(prompts.modalRuns, 0);
        EXPECT_EQ(lines.back(), refusal.toStdString());
        EXPECT_FALSE(QFileInfo::exists(path));
        // Shown in the error box too: the file dialog had closed as if the file were saved.
        EXPECT_EQ(prompts.errors, std::vector<QString>{refusal});
    }
}

// abcdefghijklmn has 14 letters and passes; 15 and 17 fail. The folder's 41 characters are not
// counted. Each Cyrillic letter counts as one, so 14 pass and 15 fail. Inner points count:
// abcdefghijkl.n is 14 characters, abcdefghijklm.n is 15.
INSTANTIATE_TEST_SUITE_P(
    Names, ConfigBaseName,
    testing::Values(BaseNameCase{"fourteen", QString(), QStringLiteral("abcdefghijklmn.zivaze"), true},
                    BaseNameCase{"fifteen", QString(), QStringLiteral("abcdefghijklmno.zivaze"), false},
                    BaseNameCase{"seventeen", QString(), QStringLiteral("abcdefghijklmnopq.zivaze"), false},
                    BaseNameCase{"long_folder", QStringLiteral("a folder name of forty characters long..."),
                                 QStringLiteral("short.zivaze"), true},
                    BaseNameCase{"fourteen_cyrillic", QString(), QStringLiteral("абвгдежзийклмн.zivaze"), true},
                    BaseNameCase{"fifteen_cyrillic", QString(), QStringLiteral("абвгдежзийклмно.zivaze"), false},
                    BaseNameCase{"inner_point", QString(), QStringLiteral("a.b.zivaze"), true},
                    BaseNameCase{"inner_point_fourteen", QString(), QStringLiteral("abcdefghijkl.n.zivaze"), true},
                    BaseNameCase{"inner_point_fifteen", QString(), QStringLiteral("abcdefghijklm.n.zivaze"), false}),
    [](const testing::TestParamInfo<BaseNameCase>& info) { return std::string(info.param.name); });

TEST_F(FileCommands, ACancelledGroupChoiceCreatesNothing)
{
    prompts.answer = false;
    Open(InstrumentFile("demo.daxdat"));
    const size_t linesBefore = Lines().size();
    prompts.saveName = Path(QStringLiteral("config.zivaze"));
    // Rejecting the group choice cancels the save after the file name was chosen.
    prompts.OnModal = [](QDialog&) { return QDialog::Rejected; };
    Child<QAction>(*form, "SaveConfigurationAction")->trigger();
    EXPECT_EQ(prompts.modalRuns, 1);
    // The one modal run was the window's write-all form.
    EXPECT_EQ(prompts.modalDialogs.front(), form->WriteAllForm());
    // No console line and no file: cancelling adds nothing.
    EXPECT_EQ(Lines().size(), linesBefore);
    EXPECT_FALSE(QFileInfo::exists(prompts.saveName));
}

TEST_F(FileCommands, AnInvalidValueKeepsTheEarlierFile)
{
    prompts.answer = false;
    Open(InstrumentFile("demo.daxdat"));
    const QString path = Path(QStringLiteral("config.zivaze"));
    {
        // An earlier file at the target, in its own scope so the stream closes before the save.
        std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << "an earlier file";
    }
    // Shown so the field can take keyboard focus, which is awaited below.
    form->show();
    // The Internet settings page, where the field is.
    auto* tree = Child<QTreeWidget>(*form->Frame(), "SelectTree");
    // Selects the tree item whose page-id role is 24.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, TDax_Frame::kPageIdRole).toInt() == 24)
            tree->setCurrentItem(*it);
    auto* address = Child<QLineEdit>(*form->Frame(), "ServerIpAddress");
    // An empty server IP address makes the save fail validation.
    address->clear();
    prompts.saveName = path;
    prompts.OnModal = [](QDialog&) { return QDialog::Accepted; };
    Child<QAction>(*form, "SaveConfigurationAction")->trigger();
    // The failure line names the field.
    EXPECT_NE(Lines().back().find("IP адрес сервера"), std::string::npos) << Lines().back();
    // Focus reaches the offending field later, hence WaitFor.
    EXPECT_TRUE(WaitFor([address] { return address->hasFocus(); }));
    const std::vector<uint8_t> bytes = FileBytes(path);
    // The earlier file's bytes are untouched, and no other file appears beside it.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "an earlier file");
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("config.zivaze"), QStringLiteral("demo.daxdat")}));
}

// The default choice written to a file and every frame of it replayed into a fresh instrument:
// the blocks of every group hold what the source's setup image holds.
TEST_F(FileCommands, AConfigurationFileReplaysIntoAFreshInstrument)
{
    prompts.answer = false;
    Open(InstrumentFile("demo.daxdat"));
    const QString path = Path(QStringLiteral("config.zivaze"));
    prompts.saveName = path;
    prompts.OnModal = [](QDialog&) { return QDialog::Accepted; };
    Child<QAction>(*form, "SaveConfigurationAction")->trigger();
    ASSERT_EQ(Lines().back(), "Файл конфигурации " + path.toStdString() + " сохранен");

    // A fresh instrument from the fixture state, not the demo, so matching registers show the file
    // carried them.
    daxsim::Instrument fresh(daxsim::FixtureState(daxsim::Model::Dax01), 1);
    std::vector<std::vector<uint8_t>> answers;
    // Feeds every frame of the file to the instrument and collects one answer per frame.
    ASSERT_NO_FATAL_FAILURE(apptest::ReplayConfiguration(FileBytes(path), fresh, answers));
    // Every answer has at least two bytes and the same second byte.
    for (size_t e = 0; e < answers.size(); ++e) {
        ASSERT_GE(answers[e].size(), 2u) << e;
        EXPECT_EQ(answers[e][1], 0x10) << e;
    }

    const daxsim::InstrumentState replayed = fresh.State();
    DaxHelper& source = form->Frame()->Helper();
    // The helper stays locked while its register image is read.
    DaxHelperLocker lock(&source);
    size_t blocks = 0;
    for (uint32_t group = 0; group < dax_namespace::kConfigGroupCount; ++group) {
        int32_t first = 0;
        int32_t count = 0;
        // ConfigGroupBlock returns the group's block count and fills first and count for block b;
        // blocks totals every block of every group.
        for (int32_t b = 0; b < DaxHelper::ConfigGroupBlock(group, b, first, count); ++b, ++blocks) {
            for (int32_t r = first; r < first + count; ++r) {
                // Two bytes per register from 40001: register 40003 is at bytes 4 and 5, the first
                // the high byte, so bytes 0x12 and 0x34 give 0x1234.
                const size_t at = 2 * static_cast<size_t>(r - 40001);
                const uint16_t expected = static_cast<uint16_t>(source.HoldingRegisterImage[at] << 8 |
                                                                source.HoldingRegisterImage[at + 1]);
                EXPECT_EQ(replayed.Register(static_cast<uint16_t>(r)), expected) << group << " " << r;
            }
        }
    }
    // One answer per block, so the file holds exactly one frame per block.
    EXPECT_EQ(blocks, answers.size());
}

} // namespace
