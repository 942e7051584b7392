#pragma once

// The name of a table's row as GoogleTest takes it for a parameterised test: the row's own name
// with every character but a letter or a digit made an underscore, so that ctest lists the
// row by what it says.

#include <cctype>
#include <string>
#include <string_view>

namespace testsupport {

inline std::string ParamName(std::string_view text)
{
    std::string name;
    for (const char ch : text)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

} // namespace testsupport
