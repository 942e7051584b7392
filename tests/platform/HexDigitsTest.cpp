// The one home of hexadecimal digits: every byte written as printf's "%02X" writes it, into
// narrow and wide characters and through an inserter; every character code read back as
// strtol reads a digit of base 16, and nothing else taken for a digit.
#include "platform/HexDigits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(HexDigits, EveryByteIsWrittenAsPrintfWritesIt)
{
    for (int value = 0; value < 256; ++value) {
        char expected[3] = {};
        std::snprintf(expected, sizeof expected, "%02X", value);
        const auto byte = static_cast<uint8_t>(value);
        char narrow[2] = {};
        EXPECT_EQ(platform::PutHexByte(byte, narrow), narrow + 2);
        EXPECT_EQ(std::string(narrow, 2), expected) << value;
        char16_t wide[2] = {};
        platform::PutHexByte(byte, wide);
        EXPECT_EQ(wide[0], static_cast<char16_t>(expected[0])) << value;
        EXPECT_EQ(wide[1], static_cast<char16_t>(expected[1])) << value;
        std::string appended = "x";
        platform::PutHexByte(byte, std::back_inserter(appended));
        EXPECT_EQ(appended, std::string("x") + expected) << value;
    }
}

TEST(HexDigits, EveryCharacterCodeReadsAsStrtolReadsADigit)
{
    for (char32_t c = 0; c < 0x180; ++c) {
        int expected = -1;
        if (c > 0 && c < 0x80) {
            const char text[2] = {static_cast<char>(c), '\0'};
            char* end = nullptr;
            const long value = std::strtol(text, &end, 16);
            if (end == text + 1 && c != '+' && c != '-' && c != ' ')
                expected = static_cast<int>(value);
        }
        EXPECT_EQ(platform::HexDigitValue(c), expected) << static_cast<uint32_t>(c);
    }
    // Far past ASCII: full-width digits and letters are no digits here.
    for (const char32_t c : {U'\uFF10', U'\uFF21', U'\U0001D7CE', char32_t{0xFFFFFFFF}})
        EXPECT_EQ(platform::HexDigitValue(c), -1) << static_cast<uint32_t>(c);
}

} // namespace
