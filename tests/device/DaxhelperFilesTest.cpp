/*
 * Exercises DaxHelper's data-file and configuration-file formats through a fixture that supplies a
 * scripted channel, pacer and captured printout. Data-file tests fill a helper with distinct
 * patterned state, save or serialise it, and compare byte layouts, snapshots after loading, and
 * failure texts against files built by hand with DataFile. Every rejected load is checked to leave
 * the earlier Snapshot unchanged, and every accepted load is checked to replace the whole state.
 * Configuration-file tests compare ConfigFileBytes against write frames assembled by Frame from
 * the same holding image, in the group order and mask of a DaxWriteAllDataSetup.
 */
#include "DaxhelperFixture.h"
#include "RecordBytes.h"

#include "comm/Crc16.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace {

using namespace testsupport;
using Bytes = std::vector<uint8_t>;

// Expected failure texts. kHeader covers files shorter than the 8-byte header or with a wrong
// magic, kFileVersion covers a wrong version byte, and kDataLength covers any mismatch between
// directory sizes and the bytes present.
const char* const kHeader = "Неправильный заголовок файла";
const char* const kFileVersion = "Неизвестная версия файла";
const char* const kDataLength = "Неверная длина данных в файле";

// Byte i is seed + 13*i + i/256, truncated to 8 bits. Since 13*256 is a multiple of 256, the i/256
// term is what keeps successive 256-byte stretches apart: without it bytes 0 and 256 would both be
// seed, with it byte 256 is seed + 1.
Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 13 + i / 256);
    return bytes;
}

// Record must default-construct and expose a fixed-size `bytes` array, which is filled whole from
// Pattern.
template <typename Record>
Record MakeRecord(uint8_t seed)
{
    Record record;
    const Bytes bytes = Pattern(record.bytes.size(), seed);
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    return record;
}

// Everything a data file carries, for comparing two states.
struct Snapshot {
    bool identified;
    int32_t model;
    std::string modelText, firmware, modification;
    std::array<uint8_t, 4> version;
    Bytes input, holding;
    // Seven record lists in a fixed order: hour, day, month, total day, total month,
    // abnormal-situation journal, operator journal. Tests index them, e.g. records[5] and
    // records[6].
    std::vector<std::vector<Bytes>> records;
    // The defaulted comparison checks every field, so any change a failed load makes to the helper
    // shows up.
    bool operator==(const Snapshot&) const = default;
};

// The lock is held for the whole copy, so all fields come from one consistent state.
Snapshot Take(DaxHelper& helper)
{
    DaxHelperLocker lock(&helper);
    return {helper.Identified(),
            helper.Model(),
            helper.ModelText(),
            helper.FirmwareVersionText(),
            helper.ModificationText(),
            helper.Version(),
            Bytes(helper.InputRegisterImage.begin(), helper.InputRegisterImage.end()),
            Bytes(helper.HoldingRegisterImage.begin(), helper.HoldingRegisterImage.end()),
            {RecordBytes(helper.HourArchive), RecordBytes(helper.DayArchive), RecordBytes(helper.MonthArchive),
             RecordBytes(helper.TotalDayArchive), RecordBytes(helper.TotalMonthArchive), RecordBytes(helper.NotStaffJournal),
             RecordBytes(helper.OperatorJournal)}};
}

// Little-endian 16-bit number.
void Le(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// The content size is not checked against recordSize * count here, so tests can build files whose
// directory and data disagree.
struct Section {
    uint16_t type, recordSize, count;
    Bytes content; // recordSize * count bytes
};

// A data file laid out by hand: header, directory, sections.
Bytes DataFile(const std::vector<Section>& sections, const char* magic = "DEVDAT", uint8_t version = 0)
{
    // Layout: 6 magic bytes, a version byte, a section-count byte, one 6-byte entry per section
    // (type, record size, count, each little-endian), then the contents in directory order. One
    // input section gives 8 + 6 + 962 bytes.
    Bytes out(magic, magic + 6);
    out.push_back(version);
    // The section count is a single byte, so it is taken modulo 256.
    out.push_back(static_cast<uint8_t>(sections.size()));
    for (const auto& s : sections) {
        Le(out, s.type);
        Le(out, s.recordSize);
        Le(out, s.count);
    }
    for (const auto& s : sections)
        out.insert(out.end(), s.content.begin(), s.content.end());
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// DAXCONFIG_HOME selects the scratch directory when set, otherwise /tmp. An empty name yields the
// directory itself with a trailing slash.
std::string TempPath(const std::string& name)
{
    const char* home = std::getenv("DAXCONFIG_HOME");
    return std::string(home ? home : "/tmp") + "/" + name;
}

// A file that cannot be opened reads as an empty vector.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class DaxHelperFiles : public testsupport::DaxHelperFixture {
protected:
    // A state with every part distinct: identified Dax-01 1.2 / 1.3, patterned images, two hour
    // records (the second with a wrong check word), a total month record, three abnormal-situation
    // and five operator-journal records.
    void FillState(DaxHelper& helper, uint8_t seed = 1)
    {
        // The identification answer is queued before Identify runs. Channel and pacer are set on
        // the given helper, which may differ from helper_.
        chanel_.Queue(ScriptedReply::Answer(IdentificationAnswer("DAX-01", {1, 2, 1, 3})));
        helper.SetChannel(&chanel_);
        helper.SetPacer(&pacer_);
        // The fixture's lock is taken only after Identify returns. A failed ASSERT here returns
        // from FillState alone, leaving the test to go on with a partial state.
        ASSERT_TRUE(helper.Identify(nullptr, 1));
        DaxHelperLocker lock(&helper);
        // 962 and 1192 are the full image sizes, 481 input and 596 holding registers of 2 bytes
        // each. The holding seed is offset by 100 so the two images differ.
        const Bytes input = Pattern(962, seed), holding = Pattern(1192, static_cast<uint8_t>(seed + 100));
        std::copy(input.begin(), input.end(), helper.InputRegisterImage.begin());
        std::copy(holding.begin(), holding.end(), helper.HoldingRegisterImage.begin());
        helper.HourArchive = {MakeRecord<dax_namespace::ArchiveStruct>(seed + 1),
                              MakeRecord<dax_namespace::ArchiveStruct>(seed + 2)};
        auto& bad = helper.HourArchive[1].bytes;
        // The check word covers the first 254 bytes. Storing the complement of its low byte at 254
        // guarantees a mismatch whatever the pattern.
        const uint16_t crc = Crc16Ccitt(std::span<const uint8_t>(bad.data(), 254));
        bad[254] = static_cast<uint8_t>(~crc & 0xFF);
        helper.TotalMonthArchive = {MakeRecord<dax_namespace::TotalArchiveStruct>(seed + 3)};
        for (uint8_t i = 0; i < 3; ++i)
            helper.NotStaffJournal.push_back(MakeRecord<dax_namespace::JournalStruct>(seed + 10 + i));
        for (uint8_t i = 0; i < 5; ++i)
            helper.OperatorJournal.push_back(MakeRecord<dax_namespace::JournalStruct>(seed + 20 + i));
    }
};

// ---------------------------------------------------------------- data file

TEST_F(DaxHelperFiles, RoundTripGivesTheSameState)
{
    FillState(helper_);
    const Snapshot saved = Take(helper_);
    const std::string path = TempPath("instrument.daxdat");
    // The save writes to disk and the load runs in a separate helper, so nothing is shared but the
    // file.
    helper_.SaveDataFile(path);

    DaxHelper fresh;
    fresh.LoadDataFile(path);
    EXPECT_EQ(Take(fresh), saved);
    // The identification bytes {1, 2, 1, 3} split into modification 1.2 from the first pair and
    // firmware 1.3 from the second pair.
    EXPECT_EQ(fresh.FirmwareVersionText(), "1.3");
    EXPECT_EQ(fresh.ModificationText(), "1.2");
    EXPECT_EQ(ReadFile(path), helper_.DataFileBytes());
    // 8 header + 7 directory entries × 6 + 10 identification + 962 + 1192 images + 3 × 256 for two
    // hour records and one total month record + 8 × 16 journal records = 3110 bytes.
    EXPECT_EQ(ReadFile(path).size(), 8u + 6 * 7 + 10 + 962 + 1192 + 3 * 256 + 8 * 16);
}

TEST_F(DaxHelperFiles, SavedBytesMatchTheLayoutBuiltByHand)
{
    FillState(helper_);
    {
        DaxHelperLocker lock(&helper_);
        // Emptying both lists removes their sections altogether, leaving five directory entries.
        helper_.TotalMonthArchive.clear();
        helper_.NotStaffJournal.clear();
    }
    const Snapshot s = Take(helper_);
    // Section order is identification (type 0), input image (4), holding image (3), hour archive
    // (16), operator journal (33). Counts are little-endian, e.g. 0xE1, 0x01 is 481 and 0x54, 0x02
    // is 596.
    Bytes expected = {'D', 'E', 'V', 'D', 'A', 'T', 0, 5,
                      0, 0, 10, 0, 1, 0,           // identification
                      4, 0, 2, 0, 0xE1, 0x01,      // 481 input registers
                      3, 0, 2, 0, 0x54, 0x02,      // 596 holding registers
                      16, 0, 0, 1, 2, 0,           // 2 hour records of 256 bytes
                      33, 0, 16, 0, 5, 0,          // 5 operator records of 16 bytes
                      'D', 'A', 'X', '-', '0', '1', 1, 2, 1, 3};
    // Section contents follow the directory in the same order, so the snapshot parts are appended
    // in that order.
    expected = Concat({expected, s.input, s.holding, s.records[0][0], s.records[0][1]});
    for (const auto& r : s.records[6])
        expected = Concat({expected, r});
    // 8 + 5 × 6 + 10 + 962 + 1192 + 2 × 256 + 5 × 16 = 2794.
    EXPECT_EQ(expected.size(), 2794u);
    EXPECT_EQ(helper_.DataFileBytes(), expected);
}

TEST_F(DaxHelperFiles, EmptyAndUnidentifiedStates)
{
    // Identified, no records: 2190 bytes.
    chanel_.Queue(ScriptedReply::Answer(IdentificationAnswer("DAX-02", {2, 1, 1, 0})));
    ASSERT_TRUE(helper_.Identify(nullptr, 1));
    // 8 + 3 × 6 + 10 + 962 + 1192 = 2190, because the images are always written even when they
    // hold only zeros.
    EXPECT_EQ(helper_.DataFileBytes().size(), 2190u);

    // Not identified: no identification section, and the file loads as not identified.
    DaxHelper unidentified;
    const Bytes bytes = unidentified.DataFileBytes();
    // Without identification only two sections appear: input first, then holding.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 20),
              (Bytes{'D', 'E', 'V', 'D', 'A', 'T', 0, 2, 4, 0, 2, 0, 0xE1, 0x01, 3, 0, 2, 0, 0x54, 0x02}));
    EXPECT_EQ(bytes.size(), 8u + 12 + 962 + 1192);
    // Loading into helper_, which was identified above, shows that a file without an
    // identification section clears it.
    helper_.LoadDataFileBytes(bytes);
    EXPECT_FALSE(helper_.Identified());
    EXPECT_EQ(helper_.Model(), -1);
    EXPECT_EQ(helper_.ModelText(), "");
}

TEST_F(DaxHelperFiles, EveryTruncationFailsAndChangesNothing)
{
    DaxHelper source;
    FillState(source, 7);
    const Bytes file = source.DataFileBytes();
    FillState(helper_, 50);
    const Snapshot before = Take(helper_);
    // Every proper prefix of a valid file is tried, from empty up to one byte short.
    for (size_t length = 0; length < file.size(); ++length) {
        const std::string text =
            FailureText([&] { helper_.LoadDataFileBytes(std::span<const uint8_t>(file.data(), length)); });
        // Under 8 bytes the header itself is incomplete. From 8 on, the header is read and the
        // directory or contents fall short.
        ASSERT_EQ(text, length < 8 ? kHeader : kDataLength) << length;
    }
    // One trailing byte is also rejected, so a file must end exactly where its directory says.
    Bytes longer = file;
    longer.push_back(0);
    EXPECT_EQ(FailureText([&] { helper_.LoadDataFileBytes(longer); }), kDataLength);
    // After all the failed loads the state matches the snapshot, so a load may replace state only
    // once the whole file has been accepted.
    EXPECT_EQ(Take(helper_), before);
    // Failures are reported as errors alone, without printed warnings.
    EXPECT_TRUE(printed_.Lines().empty());
}

struct BadFileCase {
    const char* name;
    Bytes file;
    const char* text;
};

TEST_F(DaxHelperFiles, BadFilesFailWithTheirTextAndChangeNothing)
{
    const Bytes input = Pattern(962, 3), holding = Pattern(1192, 4);
    // Input is type 4 with 481 two-byte records and holding is type 3 with 596, matching the image
    // sizes.
    const Section inputSection{4, 2, 481, input}, holdingSection{3, 2, 596, holding};
    const auto id = [](const char* model, std::array<uint8_t, 4> v) {
        Bytes b(model, model + 6);
        b.insert(b.end(), v.begin(), v.end());
        return Section{0, 10, 1, b};
    };
    Bytes badDirectory = DataFile({inputSection, holdingSection});
    // Directory entries start at byte 8 as type, record size, count. Byte 10 is the low byte of
    // the first entry's record size.
    badDirectory[10] = 3; // the input image entry claims 3-byte records
    // Identification must be exactly one 10-byte record, firmware 2.0 is fatal while 1.4 only
    // warns, and any repeated type is refused. In the wrap case the directory claims 0xFFFF ×
    // 0xFFFF + 0xFFFF × 2 + 12 bytes, which is 0xFFFFFFFF + 12. In 32 bits that wraps to 11,
    // exactly the bytes present.
    const BadFileCase cases[] = {
        {"empty", {}, kHeader},
        {"wrong magic", DataFile({inputSection}, "DEVDAX"), kHeader},
        {"lower-case magic", DataFile({inputSection}, "devdat"), kHeader},
        {"configuration file", DataFile({inputSection}, "DEVCFG"), kHeader},
        {"version 1", DataFile({inputSection}, "DEVDAT", 1), kFileVersion},
        {"version 255", DataFile({inputSection}, "DEVDAT", 255), kFileVersion},
        {"directory cut", Bytes{'D', 'E', 'V', 'D', 'A', 'T', 0, 2, 4, 0, 2, 0, 0xE1, 0x01}, kDataLength},
        {"entry size wrong", badDirectory, kDataLength},
        {"count one more", [&] {
             Bytes f = DataFile({inputSection});
             // Byte 12 is the low byte of the first entry's count. Changing 0xE1 to 0xE2 claims
             // 482 records, 2 bytes more than the file holds.
             f[12] = 0xE2;
             return f;
         }(),
         kDataLength},
        {"identification of 5x2", DataFile({{0, 5, 2, Bytes(10, 'A')}}), "Неизвестный формат идентификационных параметров"},
        {"identification of 11", DataFile({{0, 11, 1, Bytes(11, 'A')}}), "Неизвестный формат идентификационных параметров"},
        {"unknown model", DataFile({id("DAX-03", {1, 0, 1, 0}), inputSection}), "Неизвестная модификация прибора"},
        {"firmware 2.0", DataFile({id("DAX-01", {1, 0, 2, 0})}), "Неизвестная версия прибора"},
        {"repeated image", DataFile({inputSection, holdingSection, inputSection}), "Повторяющийся раздел в файле"},
        {"repeated journal", DataFile({{33, 16, 1, Bytes(16, 1)}, {33, 16, 1, Bytes(16, 2)}}),
         "Повторяющийся раздел в файле"},
        {"repeated identification", DataFile({id("DAX-01", {1, 0, 1, 0}), id("DAX-02", {1, 0, 1, 0})}),
         "Повторяющийся раздел в файле"},
        // Section sizes whose sum wraps to the real length in 32 bits.
        {"sizes wrapping 32 bits", DataFile({{99, 0xFFFF, 0xFFFF, {}}, {98, 0xFFFF, 2, {}}, {97, 1, 12, Bytes(11, 0)}}),
         kDataLength},
    };
    // One filled state serves every case, and each case is checked against it after its failed
    // load.
    FillState(helper_);
    const Snapshot before = Take(helper_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureText([&] { helper_.LoadDataFileBytes(c.file); }), c.text);
        EXPECT_EQ(Take(helper_), before);
    }
    // No case may print a warning before it fails.
    EXPECT_TRUE(printed_.Lines().empty());
}

struct WarningCase {
    const char* name;
    std::vector<Section> sections;
    std::vector<std::string> warnings;
    std::function<void(DaxHelper&)> check;
};

TEST_F(DaxHelperFiles, SoundFilesWithWarningsLoad)
{
    // 1000 bytes is longer than the 962-byte input image, and its prefixes give the short case.
    const Bytes input = Pattern(1000, 5);
    // Short images load with a warning and zero-fill the rest. Longer images are cut to size
    // silently. A wrong record size drops that section with a warning but keeps the others.
    // Unknown types are skipped, and the warning gives the type and byte count.
    const WarningCase cases[] = {
        {"input image of 960 bytes", {{4, 2, 480, Bytes(input.begin(), input.begin() + 960)}},
         {"Не полные данные текущих параметров"},
         [&](DaxHelper& h) {
             DaxHelperLocker lock(&h);
             EXPECT_TRUE(std::equal(input.begin(), input.begin() + 960, h.InputRegisterImage.begin()));
             // The last register of the short input section reads as zero, not as a value left
             // from FillState.
             EXPECT_EQ(h.InputRegisterImage[960], 0);
             EXPECT_EQ(h.InputRegisterImage[961], 0);
         }},
        {"input image of 1000 bytes", {{4, 2, 500, input}}, {}, [&](DaxHelper& h) {
             DaxHelperLocker lock(&h);
             EXPECT_TRUE(std::equal(input.begin(), input.begin() + 962, h.InputRegisterImage.begin()));
         }},
        {"setup image of 2 bytes", {{3, 1, 2, {7, 8}}}, {"Не полные данные настроечных параметров"}, [](DaxHelper& h) {
             DaxHelperLocker lock(&h);
             EXPECT_EQ(h.HoldingRegisterImage[0], 7);
             // A holding section with 1-byte records still lands at the image start. Byte 2 onward
             // is zeroed.
             EXPECT_EQ(h.HoldingRegisterImage[2], 0);
         }},
        {"hour records of 128 bytes", {{16, 128, 2, Bytes(256, 1)}}, {"Неправильная длина страницы часового архива"},
         [](DaxHelper& h) {
             DaxHelperLocker lock(&h);
             EXPECT_TRUE(h.HourArchive.empty());
         }},
        {"operator records of 32 bytes", {{33, 32, 1, Bytes(32, 1)}, {32, 16, 1, Bytes(16, 9)}},
         {"Неправильная длина страницы журнала оператора"},
         [](DaxHelper& h) {
             DaxHelperLocker lock(&h);
             EXPECT_TRUE(h.OperatorJournal.empty());
             ASSERT_EQ(h.NotStaffJournal.size(), 1u);
             // Type 32 loads into NotStaffJournal even though the type 33 section beside it was
             // dropped.
             EXPECT_EQ(h.NotStaffJournal[0].bytes[15], 9);
         }},
        {"unknown section type 7", {{7, 3, 3, Bytes(9, 1)}, {32, 16, 1, Bytes(16, 9)}},
         {"Пропущен раздел неизвестного типа 7 (9 байт)"},
         [](DaxHelper& h) {
             EXPECT_FALSE(h.Identified());
             DaxHelperLocker lock(&h);
             EXPECT_EQ(h.NotStaffJournal.size(), 1u);
         }},
        // An hour archive whose section type was damaged: its records are not lost without a word.
        {"hour archive under type 272", {{272, 256, 2, Bytes(512, 3)}},
         {"Пропущен раздел неизвестного типа 272 (512 байт)"},
         [](DaxHelper& h) {
             DaxHelperLocker lock(&h);
             // Type 272 shares its low byte with the hour type 16, yet it is treated as unknown
             // and the hour archive stays empty.
             EXPECT_TRUE(h.HourArchive.empty());
         }},
        {"firmware 1.4", {{0, 10, 1, {'D', 'A', 'X', '-', '0', '2', 1, 0, 1, 4}}}, {"Неизвестная версия прибора"},
         [](DaxHelper& h) {
             EXPECT_TRUE(h.Identified());
             // An unknown firmware minor still identifies the device: this identification gives
             // Model() 1 and keeps the version text.
             EXPECT_EQ(h.Model(), 1);
             EXPECT_EQ(h.FirmwareVersionText(), "1.4");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a full state, so the checks show what the load replaced. Clearing
        // the printout isolates this case's warnings.
        FillState(helper_);
        printed_.Clear();
        helper_.LoadDataFileBytes(DataFile(c.sections));
        EXPECT_EQ(PrintedTexts(), c.warnings);
        // Load warnings carry no progress target.
        for (const auto& line : printed_.Lines())
            EXPECT_EQ(line.target, nullptr);
        c.check(helper_);
    }
}

TEST_F(DaxHelperFiles, LoadReplacesTheWholeStateButNotTheReadLists)
{
    FillState(helper_);
    // OperatorJournalList is a separate list that a load leaves alone.
    helper_.OperatorJournalList.push_back({});
    helper_.LoadDataFileBytes(DataFile({{32, 16, 1, Bytes(16, 4)}}));
    const Snapshot after = Take(helper_);
    EXPECT_FALSE(after.identified);
    // The file has no input section, so the input image is zeroed rather than kept.
    EXPECT_EQ(after.input, Bytes(962, 0));
    EXPECT_EQ(after.records[6].size(), 0u);
    // Only the abnormal-situation journal, records[5], came from the file.
    EXPECT_EQ(after.records[5].size(), 1u);
    EXPECT_EQ(helper_.OperatorJournalList.size(), 1u);
}

TEST_F(DaxHelperFiles, AFailedSaveLeavesThePreviousFile)
{
    FillState(helper_);
    const std::string path = TempPath("kept.daxdat");
    helper_.SaveDataFile(path);
    const Bytes previous = ReadFile(path);
    {
        DaxHelperLocker lock(&helper_);
        // 65536 records exceed the largest count a 16-bit directory field can hold, 65535.
        helper_.NotStaffJournal.resize(65536);
    }
    EXPECT_EQ(FailureText([&] { helper_.SaveDataFile(path); }), "Слишком много записей для сохранения в файле");
    // The rejected save leaves the previous file byte for byte.
    EXPECT_EQ(ReadFile(path), previous);

    // A target that cannot be replaced: the system's reason, and no temporary file left over.
    const std::string folder = TempPath("folder.daxdat");
    // A directory at the target path makes the final replacement fail.
    std::filesystem::create_directory(folder);
    EXPECT_EQ(MessageOf([&] { DaxHelper().SaveDataFile(folder); }), "Файл «" + folder + "» не записан: Это папка, а не файл");
    EXPECT_EQ(MessageOf([&] { DaxHelper().SaveDataFile(TempPath("missing/x.daxdat")); }),
              "Файл «" + TempPath("missing/x.daxdat") + "» не записан: Нет такой папки");
    size_t files = 0;
    // Exactly two entries means the scratch directory holds only what this test created, so
    // neither failed save left a temporary file.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(TempPath("")))
        ++files;
    EXPECT_EQ(files, 2u); // kept.daxdat and the folder
    // Load failures carry the plain system error text, unlike save failures, which wrap it in a
    // sentence naming the file.
    EXPECT_EQ(MessageOf([&] { helper_.LoadDataFile(folder); }), std::strerror(EISDIR));
    EXPECT_EQ(MessageOf([&] { helper_.LoadDataFile(TempPath("none.daxdat")); }), std::strerror(ENOENT));
}

TEST_F(DaxHelperFiles, WhatIsNotAFileIsRefusedWithoutHangingAndChangesNothing)
{
    FillState(helper_);
    const Snapshot before = Take(helper_);
    const std::string fifo = TempPath("pipe.daxdat");
    // A FIFO with no writer would block a plain open for reading. The load must report it as not a
    // regular file and return.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(MessageOf([&] { helper_.LoadDataFile(fifo); }), "Файл не является обычным файлом");
    // /dev/zero is a character device whose reads never end, and it is refused the same way.
    EXPECT_EQ(MessageOf([&] { helper_.LoadDataFile("/dev/zero"); }), "Файл не является обычным файлом");
    // The scratch directory path itself is rejected as a directory, not as a non-regular file.
    EXPECT_EQ(MessageOf([&] { helper_.LoadDataFile(TempPath("")); }), std::strerror(EISDIR));
    EXPECT_EQ(Take(helper_), before);
}

TEST_F(DaxHelperFiles, APrivateDataFileStaysPrivate)
{
    FillState(helper_);
    const std::string path = TempPath("private.daxdat");
    helper_.SaveDataFile(path);
    // After the mode is narrowed to owner-only, a second save must keep it.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    helper_.SaveDataFile(path);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // Only the permission bits are compared. The contents must still be complete after the
    // replacement.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(path), helper_.DataFileBytes());
}

TEST_F(DaxHelperFiles, ProposedFileName)
{
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 8;
    time.tm_hour = 19;
    time.tm_min = 30;
    time.tm_sec = 5;
    // An unidentified helper gives a placeholder model and serial 00000. The rest is two-digit
    // year, month and day, then hour, minute and second, taken from the given time.
    EXPECT_EQ(helper_.DataFileName(time), "DAX-00_00000_261208_193005.daxdat");
    chanel_.Queue(ScriptedReply::Answer(IdentificationAnswer("DAX-01", {1, 0, 1, 0})));
    ASSERT_TRUE(helper_.Identify(nullptr, 1));
    {
        DaxHelperLocker lock(&helper_);
        // The serial is a 32-bit big-endian value over holding registers 40037 and 40038, at byte
        // offset 72. Bytes 74 and 75 set the low register to 0x04D2, which is 1234, printed padded
        // to five digits.
        const size_t at = 2 * (40037 - 40001);
        helper_.HoldingRegisterImage[at + 2] = 0x04;
        helper_.HoldingRegisterImage[at + 3] = 0xD2;
    }
    EXPECT_EQ(helper_.DataFileName(time), "DAX-01_01234_261208_193005.daxdat");
    {
        DaxHelperLocker lock(&helper_);
        const size_t at = 2 * (40037 - 40001);
        // Byte 72 is the top byte, giving 0xFF0004D2 = 4278191314. Wider values are printed in
        // full, without padding or cutting.
        helper_.HoldingRegisterImage[at] = 0xFF; // 0xFF0004D2, more than five digits
    }
    EXPECT_EQ(helper_.DataFileName(time), "DAX-01_4278191314_261208_193005.daxdat");
    // The overload without arguments uses the current time, so only the prefix and the length are
    // fixed.
    const std::string now = helper_.DataFileName();
    EXPECT_EQ(now.rfind("DAX-01_4278191314_", 0), 0u);
    EXPECT_EQ(now.size(), std::string("DAX-01_4278191314_261208_193005.daxdat").size());
}

// ---------------------------------------------------------------- configuration file

TEST(ConfigGroupBlockTest, Table)
{
    const struct {
        uint32_t group;
        int32_t index;
        int32_t blocks, first, count;
    } cases[] = {{0, 0, 1, 40179, 16},   {0, 9, 1, 40179, 16},  {1, 0, 2, 40079, 10},  {1, 1, 2, 40126, 3},
                 {1, 7, 2, 40126, 3},    {1, -1, 2, 40126, 3},  {16, 0, 3, 40461, 24}, {16, 1, 3, 40485, 32},
                 {16, 5, 3, 40517, 64},  {6, 0, 1, 40222, 78},  {19, 0, 1, 40011, 4},  {18, 0, 1, 40015, 6},
                 {9, 0, 1, 40336, 12},   {20, 0, 0, -7, -7},    {0xFFFFFFFF, 0, 0, -7, -7}};
    // The -7 sentinels show that unknown groups, 20 and 0xFFFFFFFF, return 0 and leave first and
    // count untouched. For known groups, an index past the last block or a negative one gives the
    // last block, as group 1 with 7 and -1 shows.
    for (const auto& c : cases) {
        int32_t first = -7, count = -7;
        EXPECT_EQ(DaxHelper::ConfigGroupBlock(c.group, c.index, first, count), c.blocks) << c.group;
        EXPECT_EQ(first, c.first) << c.group;
        EXPECT_EQ(count, c.count) << c.group;
    }
    // Every block lies in the setup image and fits one write frame.
    for (uint32_t g = 0; g < 20; ++g) {
        int32_t first = 0, count = 0;
        const int32_t n = DaxHelper::ConfigGroupBlock(g, 0, first, count);
        for (int32_t i = 0; i < n; ++i) {
            DaxHelper::ConfigGroupBlock(g, i, first, count);
            EXPECT_GE(first, 40001);
            EXPECT_LE(first + count - 1, 40596);
            // 123 registers make a write frame of 7 + 246 + 2 = 255 bytes.
            EXPECT_LE(count, 123);
        }
    }
}

class DaxHelperConfigFile : public testsupport::DaxHelperFixture {
protected:
    void SetUp() override
    {
        DaxHelperFixture::SetUp();
        DaxHelperLocker lock(&helper_);
        // A patterned holding image makes each frame's data distinct, so a block taken from the
        // wrong offset shows.
        const Bytes holding = Pattern(1192, 77);
        std::copy(holding.begin(), holding.end(), helper_.HoldingRegisterImage.begin());
    }

    // The frame of a block built by hand: address 0, 0x10, register address, count, byte
    // count, the values as held, CRC.
    Bytes Frame(int32_t first, int32_t count)
    {
        // The register address is the offset from 40001, sent big-endian. The count's high byte is
        // 0 because counts stay at or below 123. A frame is 2 * count + 9 bytes, e.g. 4 registers
        // give 17.
        const uint16_t address = static_cast<uint16_t>(first - 40001);
        Bytes body = {0x00, 0x10, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF), 0x00,
                      static_cast<uint8_t>(count), static_cast<uint8_t>(2 * count)};
        DaxHelperLocker lock(&helper_);
        const size_t at = 2 * size_t(first - 40001);
        body.insert(body.end(), helper_.HoldingRegisterImage.begin() + at,
                    helper_.HoldingRegisterImage.begin() + at + 2 * count);
        return WithCrc(body);
    }
};

TEST_F(DaxHelperConfigFile, DefaultChoice)
{
    // The default setup yields 23 blocks from 20 groups: group 1 gives two blocks and group 16
    // gives three.
    const Bytes file = helper_.ConfigFileBytes(DaxWriteAllDataSetup{});
    const struct {
        uint16_t group;
        int32_t first, count;
        size_t frameLength;
    } blocks[] = {{19, 40011, 4, 17},  {18, 40015, 6, 21},  {0, 40179, 16, 41},  {1, 40079, 10, 29},
                  {1, 40126, 3, 15},   {2, 40097, 21, 51},  {3, 40129, 10, 29},  {4, 40147, 21, 51},
                  {5, 40203, 11, 31},  {6, 40222, 78, 165}, {7, 40300, 4, 17},   {8, 40304, 32, 73},
                  {9, 40336, 12, 33},  {10, 40356, 6, 21},  {11, 40365, 4, 17},  {12, 40369, 4, 17},  {13, 40385, 10, 29},
                  {14, 40399, 4, 17},  {15, 40407, 50, 109}, {16, 40461, 24, 57}, {16, 40485, 32, 73},
                  {16, 40517, 64, 137}, {17, 40581, 16, 41}};
    Bytes expected = {'D', 'E', 'V', 'C', 'F', 'G', 0, 23};
    Bytes frames;
    for (const auto& b : blocks) {
        Le(expected, b.group);
        Le(expected, static_cast<uint16_t>(b.frameLength));
        // Each block is one record whose size is its own frame length, under the group number as
        // section type.
        Le(expected, 1);
        const Bytes frame = Frame(b.first, b.count);
        EXPECT_EQ(frame.size(), b.frameLength);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(file, Concat({expected, frames}));
}

TEST_F(DaxHelperConfigFile, FramesAreThoseWriteAllSends)
{
    chanel_.SetAddress(0);
    // Echoing the first 6 request bytes with a CRC is the confirmation shape a write expects, so
    // every write succeeds.
    chanel_.SetResponder([](const Bytes& request) {
        return ScriptedReply::Answer(WithCrc(Bytes(request.begin(), request.begin() + 6)));
    });
    const DaxWriteAllDataSetup setup;
    Bytes sent;
    size_t blocks = 0;
    for (const uint32_t g : setup.Order) {
        int32_t first = 0, count = 0;
        // n starts at 1 so the first pass can learn the real block count. A group with no blocks
        // returns 0 and ends the inner loop.
        for (int32_t i = 0, n = 1; i < n; ++i) {
            n = DaxHelper::ConfigGroupBlock(g, i, first, count);
            if (n == 0)
                break;
            ASSERT_TRUE(helper_.WriteRegisters(first, count, nullptr, 3));
            const Bytes request = chanel_.Transactions().back().request;
            sent.insert(sent.end(), request.begin(), request.end());
            ++blocks;
        }
    }
    const Bytes file = helper_.ConfigFileBytes(setup);
    // The frames follow the 8-byte header and one 6-byte entry per block.
    const size_t framesAt = 8 + 6 * blocks;
    EXPECT_EQ(Bytes(file.begin() + framesAt, file.end()), sent);
}

TEST_F(DaxHelperConfigFile, ChosenGroups)
{
    const auto choice = [](std::vector<uint32_t> order, uint32_t mask) {
        DaxWriteAllDataSetup setup;
        setup.Order = std::move(order);
        setup.Mask = mask;
        return setup;
    };
    // Group 9 alone writes 12 registers, a frame of 33 bytes.
    EXPECT_EQ(helper_.ConfigFileBytes(choice({9}, 1u << 9)),
              Concat({{'D', 'E', 'V', 'C', 'F', 'G', 0, 1, 9, 0, 33, 0, 1, 0}, Frame(40336, 12)}));
    // A listed group whose mask bit is clear is left out, leaving just the header with count 0.
    EXPECT_EQ(helper_.ConfigFileBytes(choice({9}, 0)), (Bytes{'D', 'E', 'V', 'C', 'F', 'G', 0, 0}));
    EXPECT_EQ(helper_.ConfigFileBytes(choice({}, 0xFFFFF)).size(), 8u);

    const Bytes only19 = helper_.ConfigFileBytes(choice({19}, 1u << 19));
    // 8 + 6 + 17 = 31. The frame addresses register offset 10 (40011 - 40001) with 4 registers and
    // 8 data bytes.
    ASSERT_EQ(only19.size(), 31u);
    EXPECT_EQ(Bytes(only19.begin(), only19.begin() + 21),
              (Bytes{'D', 'E', 'V', 'C', 'F', 'G', 0, 1, 19, 0, 17, 0, 1, 0, 0x00, 0x10, 0x00, 0x0A, 0x00, 0x04, 0x08}));
    EXPECT_EQ(Bytes(only19.begin() + 14, only19.end()), Frame(40011, 4));

    // Groups beyond the table and unticked groups are passed over, also when repeated.
    EXPECT_EQ(helper_.ConfigFileBytes(choice({25, 3, 4, 4, 40}, 1u << 3)),
              Concat({{'D', 'E', 'V', 'C', 'F', 'G', 0, 1, 3, 0, 29, 0, 1, 0}, Frame(40129, 10)}));
    // A group chosen twice is taken once, in its first position, as write-all writes it.
    EXPECT_EQ(helper_.ConfigFileBytes(choice({3, 5, 3}, 0xFFFFF)), helper_.ConfigFileBytes(choice({3, 5}, 0xFFFFF)));
    // Groups 40 and beyond 20 are dropped, and repeats keep their first position.
    EXPECT_EQ(choice({3, 5, 3, 40, 5, 9}, 0xFFFFF).ChosenGroups(), (std::vector<uint32_t>{3, 5, 9}));
}

TEST(ConfigGroupName, TheTwentyNamesOfTheDialogs)
{
    const char* const names[] = {
        "Общие параметры",   "Конфигурация ТС1",  "Реакции ТС1",       "Конфигурация ТС2",      "Реакции ТС2",
        "Конфигурация ХВС",  "Каналы V",          "Фильтр расхода",    "Каналы t,P",            "Входы/Выход",
        "Интерфейсы.ЖКИ",    "Интерфейсы.Порт 1", "Интерфейсы.Порт 2", "Интерфейсы.SMS",        "Входящий звонок",
        "Интернет (GPRS)",   "Конфигурация сигналов", "Конфигурация событий", "Установка пароля", "Ввод пароля",
    };
    for (uint32_t g = 0; g < 20; ++g)
        EXPECT_STREQ(DaxHelper::ConfigGroupName(g), names[g]) << g;
    // Group numbers past the table give an empty name.
    EXPECT_STREQ(DaxHelper::ConfigGroupName(20), "");
}

TEST_F(DaxHelperConfigFile, EveryGroupAloneIsByteStable)
{
    for (uint32_t g = 0; g < 20; ++g) {
        SCOPED_TRACE(g);
        DaxWriteAllDataSetup setup;
        setup.Order = {g};
        setup.Mask = 1u << g;
        const Bytes file = helper_.ConfigFileBytes(setup);
        // A second call with the same setup must give identical bytes, so serialisation keeps no
        // state between calls.
        EXPECT_EQ(helper_.ConfigFileBytes(setup), file);
        Bytes expected = {'D', 'E', 'V', 'C', 'F', 'G', 0, 0};
        Bytes frames;
        int32_t first = 0, count = 0;
        const int32_t n = DaxHelper::ConfigGroupBlock(g, 0, first, count);
        for (int32_t i = 0; i < n; ++i) {
            DaxHelper::ConfigGroupBlock(g, i, first, count);
            Le(expected, static_cast<uint16_t>(g));
            Le(expected, static_cast<uint16_t>(2 * count + 9));
            Le(expected, 1);
            frames = Concat({frames, Frame(first, count)});
        }
        // The section count byte is filled in only after the loop, once n is known.
        expected[7] = static_cast<uint8_t>(n);
        EXPECT_EQ(file, Concat({expected, frames}));
    }
}

TEST_F(DaxHelperConfigFile, SaveWritesTheFileAndReportsFailures)
{
    const std::string path = TempPath("SETUP1.zivaze");
    helper_.SaveConfigFile(path, DaxWriteAllDataSetup{});
    EXPECT_EQ(ReadFile(path), helper_.ConfigFileBytes(DaxWriteAllDataSetup{}));
    // Save failures name the target path and append the system's reason.
    EXPECT_EQ(MessageOf([&] { helper_.SaveConfigFile(TempPath("no/SETUP1.zivaze"), {}); }),
              "Файл «" + TempPath("no/SETUP1.zivaze") + "» не записан: Нет такой папки");
}

} // namespace
