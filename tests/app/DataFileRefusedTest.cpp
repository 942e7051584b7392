// A data file that cannot be read, opened through the program's own main window as a user opens
// it ("&Открыть...", the file dialog answered in the user's place): refused in the error box and
// on the console, which name the file and say why; the box says that the pages still show the
// values they showed before, and they do: every page and table, and the state a save would write,
// are those of the file opened before, which stays on disk as it was. Under the C locale and a
// Russian one (the system's own texts, a missing file's among them, follow the locale).
#include "app/DaxFrame.h"
#include "app/MainFrame.h"
#include "app/ProgramStartUp.h"

#include "AppTestSupport.h"
#include "DataFile.h"
#include "DemoState.h"
#include "FakePrompts.h"
#include "Instrument.h"
#include "UnderLocale.h"

#include "device/Daxhelper.h"
#include "device/Texts.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using apptest::Child;
using apptest::ConsoleLines;
using apptest::Everything;
using apptest::FileBytes;
using apptest::Shown;
using Bytes = std::vector<uint8_t>;

constexpr size_t kDirectoryStart = 8;
constexpr size_t kEntrySize = 6;

void WriteBytes(const QString& path, const Bytes& bytes)
{
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 16-bit field of the directory: entry e, at offset 0 (type), 2 (record size) or 4 (count).
void SetEntryField(Bytes& file, size_t entry, size_t field, uint16_t value)
{
    const size_t at = kDirectoryStart + kEntrySize * entry + field;
    file.at(at) = static_cast<uint8_t>(value & 0xFF);
    file.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

// What the reader says of a file, and how the file is made from a sound one of the instrument.
struct RefusedFile {
    const char* name;
    std::function<bool(const QString& path, const Bytes& sound)> make; // false: nothing was made
    std::function<std::string()> reason;
};

std::string Text(const char* text)
{
    return text;
}

const RefusedFile kRefusedFiles[] = {
    {"cut_short.daxdat",
     [](const QString& path, const Bytes& sound) {
         WriteBytes(path, Bytes(sound.begin(), sound.end() - 300)); // within the operator journal
         return true;
     },
     [] { return Text(dax_namespace::kBadDataLengthText); }},
    {"cut_in_its_directory.daxdat",
     [](const QString& path, const Bytes& sound) {
         WriteBytes(path, Bytes(sound.begin(), sound.begin() + kDirectoryStart + 10));
         return true;
     },
     [] { return Text(dax_namespace::kBadDataLengthText); }},
    {"a_picture.daxdat",
     [](const QString& path, const Bytes&) {
         QImage picture(16, 16, QImage::Format_RGB32);
         picture.fill(Qt::blue);
         return picture.save(path, "PNG");
     },
     [] { return Text(dax_namespace::kBadHeaderText); }},
    {"a_configuration_file.zivaze",
     [](const QString& path, const Bytes&) {
         // The configuration file's header and one group of one block: the other file the
         // program saves, chosen in the dialog's "Все файлы (*)".
         Bytes file = {'D', 'E', 'V', 'C', 'F', 'G', 0, 1, 19, 0, 17, 0, 1, 0};
         file.resize(file.size() + 17, 0x10);
         WriteBytes(path, file);
         return true;
     },
     [] { return Text(dax_namespace::kBadHeaderText); }},
    {"a_count_its_sections_do_not_hold.daxdat",
     [](const QString& path, Bytes sound) {
         const size_t entries = sound.at(7);
         SetEntryField(sound, entries - 1, 4, 0xFFFF);
         WriteBytes(path, sound);
         return true;
     },
     [] { return Text(dax_namespace::kBadDataLengthText); }},
    {"an_identification_of_two_records.daxdat",
     [](const QString& path, Bytes sound) {
         // Still ten bytes in all, so that the length holds: the entry itself is wrong.
         EXPECT_EQ(sound.at(kDirectoryStart), 0) << "the identification is not the first section";
         SetEntryField(sound, 0, 2, 5);
         SetEntryField(sound, 0, 4, 2);
         WriteBytes(path, sound);
         return true;
     },
     [] { return Text(dax_namespace::kBadIdentificationText); }},
    {"a_section_twice.daxdat",
     [](const QString& path, Bytes sound) {
         // The current values' section renamed the settings': two settings sections.
         SetEntryField(sound, 1, 0, 3);
         WriteBytes(path, sound);
         return true;
     },
     [] { return Text(dax_namespace::kRepeatedSectionText); }},
    {"only_its_header.daxdat",
     [](const QString& path, const Bytes& sound) {
         // Sound by the format: a directory of no sections.
         Bytes header(sound.begin(), sound.begin() + kDirectoryStart);
         header.at(7) = 0;
         WriteBytes(path, header);
         return true;
     },
     [] { return Text(dax_namespace::kNoValuesText); }},
    {"only_its_identification.daxdat",
     [](const QString& path, const Bytes& sound) {
         // The identification's entry and its ten bytes, after a directory of that one entry.
         EXPECT_EQ(sound.at(kDirectoryStart), 0) << "the identification is not the first section";
         const size_t sections = kDirectoryStart + kEntrySize * sound.at(7);
         Bytes file(sound.begin(), sound.begin() + kDirectoryStart + kEntrySize);
         file.at(7) = 1;
         file.insert(file.end(), sound.begin() + static_cast<std::ptrdiff_t>(sections),
                     sound.begin() + static_cast<std::ptrdiff_t>(sections) + 10);
         WriteBytes(path, file);
         return true;
     },
     [] { return Text(dax_namespace::kNoValuesText); }},
    {"missing.daxdat", [](const QString&, const Bytes&) { return false; },
     [] { return std::string(std::strerror(ENOENT)); }},
};

class DataFileRefused : public testsupport::UnderLocale {
protected:
    void SetUp() override
    {
        UnderLocale::SetUp();
        ASSERT_TRUE(folder.isValid());
        window = std::make_unique<TDaxMainWindow>(prompts, AboutInfo{});
        // "Автозапрос" stays on: the user answers No to switching it off.
        prompts.answer = false;
    }

    void TearDown() override
    {
        window.reset();
        UnderLocale::TearDown();
    }

    QString Path(const char* name) const { return QDir(folder.path()).filePath(QString::fromUtf8(name)); }
    TMainForm& Form() { return window->form; }

    // "Файл → &Открыть..." with the file chosen in the dialog.
    void Open(const QString& path)
    {
        prompts.openName = path;
        Child<QAction>(Form(), "FileOpen")->trigger();
    }

    QTemporaryDir folder{QDir(qEnvironmentVariable("DAXCONFIG_HOME", QDir::tempPath())).filePath("refused-XXXXXX")};
    testsupport::FakePrompts prompts;
    std::unique_ptr<TDaxMainWindow> window;
};

TEST_P(DataFileRefused, TheBoxNamesTheFileAndWhyAndThePagesKeepTheFileOpenedBefore)
{
    // The demo instrument's file, opened first: what the pages show and a save would write.
    const QString earlier = Path("demo.daxdat");
    {
        daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax01), 1);
        daxsim::SaveInstrumentDataFile(instrument, QFile::encodeName(earlier).toStdString());
    }
    const Bytes sound = FileBytes(earlier);
    Open(earlier);
    ASSERT_EQ(ConsoleLines(Form()).last().toStdString(), "Файл " + earlier.toStdString() + " загружен");
    ASSERT_TRUE(prompts.errors.empty());
    const std::vector<Shown> shown = Everything(*Form().Frame());
    const Bytes state = Form().Frame()->Helper().DataFileBytes();

    for (const RefusedFile& refused : kRefusedFiles) {
        SCOPED_TRACE(refused.name);
        const QString path = Path(refused.name);
        const bool made = refused.make(path, sound);
        const Bytes bad = made ? FileBytes(path) : Bytes();
        const qsizetype lines = ConsoleLines(Form()).size();
        prompts.errors.clear();

        Open(path);

        const std::string said = "Файл " + path.toStdString() + " не загружен: " + refused.reason();
        ASSERT_EQ(prompts.errors.size(), 1u);
        QString box = QString::fromStdString(said + "\n" + "На страницах остались прежние значения");
        box.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(prompts.errors.front().toStdString(), box.toStdString());
        EXPECT_EQ(ConsoleLines(Form()).mid(lines).join(u'\n').toStdString(),
                  QString::fromStdString(said).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString());
        EXPECT_EQ(Everything(*Form().Frame()), shown);
        EXPECT_EQ(Form().Frame()->Helper().DataFileBytes(), state);
        EXPECT_EQ(FileBytes(earlier), sound);
        if (made) {
            EXPECT_EQ(FileBytes(path), bad);
        }
    }
    // Only the first open asked about "Автозапрос": a file refused asks nothing, and it stays on.
    EXPECT_EQ(prompts.questions.size(), 1u);
    EXPECT_TRUE(Child<QAction>(Form(), "AutoRequestAction")->isChecked());
}

DAX_INSTANTIATE_UNDER_LOCALES(DataFileRefused);

} // namespace
