#pragma once

#include <array>
#include <cstdint>
#include <iterator>

// Hexadecimal digits, written and read the one way everywhere: bytes logged and shown as
// upper-case digits, pictures and binary values written as their digits into files, digits of
// either case read back.
namespace platform {

// The upper-case hexadecimal digits, by value.
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// Writes the byte's two upper-case digits, the high one first, through `out` (a pointer into
// characters of any width, or an inserter); the iterator after them.
template <typename Out>
constexpr Out PutHexByte(uint8_t byte, Out out)
{
    *out++ = kUpperHexDigits[byte >> 4];
    *out++ = kUpperHexDigits[byte & 0x0F];
    return out;
}

// The value of a hexadecimal digit (either case), or -1 for any other character code.
constexpr int HexDigitValue(char32_t c) noexcept
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A') + 10;
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a') + 10;
    return -1;
}

// HexDigitValue of every byte value, as a table for reading long runs of digits (a picture's
// value is tens of millions of them).
inline constexpr std::array<int8_t, 256> kHexDigitValues = [] {
    std::array<int8_t, 256> values{};
    for (int c = 0; c < 256; ++c)
        values[static_cast<size_t>(c)] = static_cast<int8_t>(HexDigitValue(static_cast<char32_t>(c)));
    return values;
}();

} // namespace platform
