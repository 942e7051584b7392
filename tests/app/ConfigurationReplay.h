#pragma once

// A configuration file's write frames replayed into a simulated instrument, which answers each
// as the real one does: how the tests read back what "Сохранить конфигурацию" wrote.

#include "Instrument.h"

#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace apptest {

// The file is "DEVCFG", its count of frames in byte 7, a directory of six bytes a frame
// holding the frame's length in bytes 2..3, then the frames. Each frame (its check word right)
// goes to `instrument`; `answers` gets each answer in order. A file whose directory does not
// add up to it fails the test.
inline void ReplayConfiguration(const std::vector<uint8_t>& file, daxsim::Instrument& instrument,
                                std::vector<std::vector<uint8_t>>& answers)
{
    ASSERT_GE(file.size(), 8u);
    ASSERT_EQ(std::string(file.begin(), file.begin() + 6), "DEVCFG");
    const size_t entries = file[7];
    size_t frameAt = 8 + 6 * entries;
    for (size_t e = 0; e < entries; ++e) {
        const auto length = platform::ReadLittleEndian<uint16_t>(file, 8 + 6 * e + 2);
        ASSERT_LE(frameAt + length, file.size());
        const std::span<const uint8_t> frame(file.data() + frameAt, length);
        EXPECT_TRUE(daxsim::CrcIsValid(frame)) << e;
        answers.push_back(instrument.Answer(frame));
        frameAt += length;
    }
    EXPECT_EQ(frameAt, file.size());
}

} // namespace apptest
