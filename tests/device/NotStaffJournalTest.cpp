/*
 * Checks DecodeNotStaffJournalRecord against records built by Journal from six time-stamp bytes, a
 * group code and two 16-bit flag words, or by FilledJournal as a uniform page marker. Each flag
 * bit that differs between the two words becomes one appended row giving the group, a bit label
 * and whether the bit was set or cleared. Further tests pin the time conversion, the append-only
 * use of the output vector and the sizes of the name tables. A fuzz loop feeds random records to
 * both journal decoders.
 */
#include "RecordBuilders.h"

#include "device/Daxcore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dax_namespace::NotStaffDecodedStruct;
using testsupport::FilledJournal;
using testsupport::Journal;

// Expected Source, Item and State of one decoded row, compared with the decoder's rows in order.
struct Row {
    std::string source;
    std::string item;
    std::string state;
};

struct Case {
    const char* what;
    dax_namespace::JournalStruct record;
    bool result;
    std::vector<Row> rows;
};

// Year, month, day, hour, minute and second, as the expected text "05/03/24 14:07:09" shows.
const std::initializer_list<uint8_t> kStamp = {24, 3, 5, 14, 7, 9};

TEST(NotStaffJournal, Decoding)
{
    // Month byte 0 is not a valid month, yet the case that uses this record still expects a row
    // for bit 13 under code 8.
    auto month0 = Journal({24, 0, 5, 14, 7, 9}, 8, 0, 0x2000);
    // Rows come only from bits that differ between the old and new words, lowest bit first, and
    // each is labelled with its bit index plus one in hex. Under code 6, old 0x0000 and new 0x1001
    // set bits 0 and 12, giving "[1]" and "[D]". Under code 2, old 0x05 and new 0x04 clear bit 0.
    // A bit past the group's name table gives no row, and neither do codes 5 and 11 or equal
    // words.
    const Case cases[] = {
        {"two flags of heat system 1", Journal(kStamp, 6, 0x0000, 0x1001), true,
         {{"НС ТС1", "[1] Q1 < 0", "Установлен(а)"}, {"НС ТС1", "[D] Отсутствие питания", "Установлен(а)"}}},
        {"channel 3 cleared", Journal(kStamp, 2, 0x05, 0x04), true, {{"Кан.НС3", "[1] Отказ ПР", "Снят(а)"}}},
        {"channel label 3", Journal(kStamp, 0, 0, 0x04), true, {{"Кан.НС1", "[3] Gv < G_отс", "Установлен(а)"}}},
        {"channel 5", Journal(kStamp, 4, 0x80, 0), true, {{"Кан.НС5", "[8] Отказ ПД", "Снят(а)"}}},
        {"unnamed heat-system bit", Journal(kStamp, 7, 0, 1u << 9), true, {{"НС ТС2", "[A] ", "Установлен(а)"}}},
        {"heat system 2 top flag", Journal(kStamp, 7, 1u << 14, 0), true, {{"НС ТС2", "[F] Останов ТС", "Снят(а)"}}},
        {"event group has 8 flags", Journal(kStamp, 10, 0, 1u << 8), true, {}},
        {"event 8", Journal(kStamp, 10, 0, 0x80), true, {{"Фл.событий", "[8] Событие 8", "Установлен(а)"}}},
        {"hardware bits above 13 ignored", Journal(kStamp, 8, 0, 0xC000 | 0x2000), true,
         {{"Апп.НС", "[E] Разряд батареи", "Установлен(а)"}}},
        {"code 5 has no group", Journal(kStamp, 5, 0, 0xFFFF), true, {}},
        {"code 11 has no group", Journal(kStamp, 11, 0, 0xFFFF), true, {}},
        {"bits 12-15 of the code ignored", Journal(kStamp, 0x2009, 0, 0x800), true,
         {{"Фл.реж.раб.", "[C] Коррекция времени", "Установлен(а)"}}},
        {"equal flag words", Journal(kStamp, 6, 0x1234, 0x1234), true, {}},
        {"sixteen 0xFF", FilledJournal(0xFF), false, {}},
        {"sixteen 0x00", FilledJournal(0x00), false, {}},
        {"month 0 decodes with incorrect time", month0, true, {{"Апп.НС", "[E] Разряд батареи", "Установлен(а)"}}},
    };
    for (const auto& c : cases) {
        std::vector<NotStaffDecodedStruct> rows;
        // Each case decodes into a fresh vector, so the count checked next belongs to this record
        // alone.
        EXPECT_EQ(DecodeNotStaffJournalRecord(rows, c.record), c.result) << c.what;
        // ASSERT ends the test on a count mismatch, so the indexed loop below never reads past
        // either vector.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].Source, c.rows[i].source) << c.what;
            EXPECT_EQ(rows[i].Item, c.rows[i].item) << c.what;
            EXPECT_EQ(rows[i].State, c.rows[i].state) << c.what;
        }
    }
}

TEST(NotStaffJournal, TimeStampsAndAppending)
{
    std::vector<NotStaffDecodedStruct> rows;
    // Code 9 with new word 0x3 sets bits 0 and 1, so two rows share one time stamp.
    ASSERT_TRUE(DecodeNotStaffJournalRecord(rows, Journal(kStamp, 9, 0, 0x3)));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].TimeText, "05/03/24 14:07:09");
    // Whole days plus the time of day as a fraction: 14:07:09 is 50829 seconds, so 50829 / 86400 ≈
    // 0.5883 is added to day 45356.
    EXPECT_DOUBLE_EQ(rows[0].Time, 45356 + (14 * 3600 + 7 * 60 + 9) / 86400.0);
    EXPECT_EQ(rows[1].Item, "[2] Сигнал на входе UV2");

    // Rows are appended, never cleared; an invalid date gives time 0 with its own text.
    ASSERT_TRUE(DecodeNotStaffJournalRecord(rows, Journal({24, 13, 5, 14, 7, 9}, 9, 0x3, 0x1)));
    // Old 0x3 and new 0x1 differ only in bit 1, so exactly one row is added and it reads cleared.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].Time, 0);
    EXPECT_EQ(rows[2].TimeText, "Некорректное время");
    EXPECT_EQ(rows[2].State, "Снят(а)");

    // A page marker appends nothing and leaves earlier rows alone.
    EXPECT_FALSE(DecodeNotStaffJournalRecord(rows, FilledJournal(0x00)));
    EXPECT_EQ(rows.size(), 3u);
}

TEST(NotStaffJournal, VocabularyFacts)
{
    // These sizes fix how many bits each group can report; EventFlagNames having 8 entries is why
    // bit 8 under code 10 yields no row.
    EXPECT_EQ(kFlagLabels.size(), 31u);
    EXPECT_EQ(ChannelFlagNames.size(), 8u);
    EXPECT_EQ(HeatSystem1FlagNames.size(), 15u);
    EXPECT_EQ(HeatSystem2FlagNames.size(), 15u);
    EXPECT_EQ(HardwareFlagNames.size(), 14u);
    EXPECT_EQ(ModeFlagNames.size(), 14u);
    EXPECT_EQ(EventFlagNames.size(), 8u);
    // Exactly bits 8-11 of the heat-system groups have no name.
    for (size_t bit = 0; bit < 15; ++bit) {
        const bool unnamed = bit >= 8 && bit <= 11;
        // An empty name still yields a row, as the "[A] " case for heat system 2 shows, with
        // nothing after the label.
        EXPECT_EQ(std::string(HeatSystem1FlagNames[bit]).empty(), unnamed) << bit;
        EXPECT_EQ(std::string(HeatSystem2FlagNames[bit]).empty(), unnamed) << bit;
    }
    for (const auto& group : {std::span<const char* const>(ChannelFlagNames), std::span<const char* const>(HardwareFlagNames),
                              std::span<const char* const>(ModeFlagNames), std::span<const char* const>(EventFlagNames)})
        for (const char* name : group)
            EXPECT_FALSE(std::string(name).empty());
    // Cyrillic words in Cyrillic letters only: the "с" of "G_отс", the "К" of "Кпр".
    EXPECT_EQ(std::string(ChannelFlagNames[2]), "Gv < G_отс");
    EXPECT_EQ(std::string(HeatSystem1FlagNames[4]), "G1*Кпр >= G2 > G1");
    // Ten groups carry names, which leaves codes such as 5 and 11 decoding to nothing.
    size_t withGroup = 0;
    for (const auto& group : NotStaffGroups)
        withGroup += group.Names.empty() ? 0 : 1;
    EXPECT_EQ(withGroup, 10u);
}

} // namespace

namespace {

// Any sixteen bytes decode without failing: journal records come from the instrument or a file.
TEST(JournalDecoders, TakeAnyRecord)
{
    // A fixed seed and a linear congruential step make every run feed the same 20000 records.
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Only the top byte is kept, since the low bits of a power-of-two-modulus generator repeat
        // with short periods.
        return static_cast<uint8_t>(state >> 24);
    };
    std::vector<NotStaffDecodedStruct> rows;
    dax_namespace::JournalDecodeStruct decoded;
    for (int i = 0; i < 20000; ++i) {
        dax_namespace::JournalStruct record;
        for (auto& b : record.bytes)
            b = next();
        if (i % 4 == 0) { // a plausible time stamp now and then
            // Month is forced into 1..12 and day into 1..28, so every fourth record also reaches
            // the valid-time path.
            record.bytes[1] = static_cast<uint8_t>(1 + record.bytes[1] % 12);
            record.bytes[2] = static_cast<uint8_t>(1 + record.bytes[2] % 28);
        }
        rows.clear();
        EXPECT_NO_THROW(DecodeNotStaffJournalRecord(rows, record));
        // Fifteen is the largest name table, so no record can produce more rows.
        EXPECT_LE(rows.size(), 15u);
        // Bytes 0..2 double as heat unit, pressure unit and time format, so those selectors also
        // see arbitrary values.
        EXPECT_NO_THROW(DecodeOperatorJournalRecord(decoded, record, record.bytes[0], record.bytes[1], record.bytes[2]));
    }
}

} // namespace
