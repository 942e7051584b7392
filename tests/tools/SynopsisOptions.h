#pragma once

// What the tools' synopses say of their options, for the tests of every program's command line.

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The options of a synopsis that take a value: an option word followed by one that is no
// option, bracket or bar ("--page N", "[--locale C|ru_RU]", "--csv NAME=FILE]...").
inline std::vector<std::string> OptionsWithValues(const std::string& synopsis)
{
    std::vector<std::string> words;
    std::istringstream text(synopsis);
    for (std::string word; text >> word;)
        words.push_back(word);
    std::vector<std::string> options;
    const std::regex option(R"(^[\[(]*(--[a-z0-9][a-z0-9-]*)$)");
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        std::smatch found;
        const char next = words[i + 1].front();
        if (std::regex_match(words[i], found, option) && next != '-' && next != '[' && next != '|' && next != ']' &&
            next != '(' && std::find(options.begin(), options.end(), found[1].str()) == options.end())
            options.push_back(found[1]);
    }
    return options;
}

} // namespace testsupport
