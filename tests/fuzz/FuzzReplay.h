#pragma once

// What the replays of the fuzz targets share: the seeds of a target's corpus, a fixed,
// deterministic set of mutations of them, and running an input under the fuzzers' contract
// (nothing thrown but platform::Exception, every promise the target checks kept). The replay
// of every target (FuzzReplayTest.cpp) and the sanitized replay of the metafile target
// (SanitizedMetafileReplayTest.cpp) use them.

#include "platform/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fuzzreplay {

using Bytes = std::vector<uint8_t>;
using Entry = int (*)(const uint8_t*, size_t);

// Mutations per target; all of them together keep the replay well under a second, also in
// the sanitizer builds. The simulator targets build a whole instrument per input; the script
// targets parse, write and read back sources and trees of several kilobytes.
inline size_t MutationCount(const std::string& name)
{
    if (name == "scriptxml" || name == "scriptil")
        return 300;
    return name == "simrequest" || name == "simstate" || name == "script" ? 1000 : 3000;
}

inline std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size() && i < 96; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    if (bytes.size() > 96)
        text += "... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

// Runs one input; a failure names the target, the input and what escaped.
inline ::testing::AssertionResult Survives(Entry entry, const std::string& name, const Bytes& input)
{
    try {
        entry(input.data(), input.size());
        return ::testing::AssertionSuccess();
    } catch (const std::exception& failure) {
        return ::testing::AssertionFailure() << name << " on " << Hex(input) << ": " << failure.what();
    } catch (...) {
        return ::testing::AssertionFailure() << name << " on " << Hex(input) << ": an exception of an unknown type";
    }
}

inline std::vector<Bytes> Seeds(const std::string& name)
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = std::filesystem::path(DAX_FUZZ_CORPUS_DIR) / name;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    std::sort(files.begin(), files.end()); // the mutations depend on the order
    std::vector<Bytes> seeds;
    for (const auto& file : files) {
        Bytes bytes;
        if (platform::ReadFileBytes(file.string(), size_t{1} << 20, bytes))
            seeds.push_back(std::move(bytes));
    }
    return seeds;
}

// One to four edits of the kinds that find decoder faults: byte and bit flips, boundary
// values, truncation, removal, insertion and duplication of a run.
inline Bytes Mutate(Bytes input, std::mt19937& random)
{
    const auto below = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    static const uint8_t kBoundaries[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    const size_t edits = 1 + below(4);
    for (size_t e = 0; e < edits; ++e) {
        const size_t at = below(input.size() + 1);
        switch (below(7)) {
        case 0:
            if (at < input.size())
                input[at] = static_cast<uint8_t>(below(256));
            break;
        case 1:
            if (at < input.size())
                input[at] ^= static_cast<uint8_t>(1u << below(8));
            break;
        case 2:
            if (at < input.size())
                input[at] = kBoundaries[below(std::size(kBoundaries))];
            break;
        case 3:
            input.resize(at);
            break;
        case 4: {
            const size_t n = std::min(input.size() - std::min(at, input.size()), 1 + below(16));
            input.erase(input.begin() + static_cast<std::ptrdiff_t>(at), input.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
        case 5: {
            Bytes run(1 + below(8));
            for (auto& byte : run)
                byte = static_cast<uint8_t>(below(256));
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
            break;
        }
        default: {
            if (at >= input.size())
                break;
            const size_t n = std::min(input.size() - at, 1 + below(32));
            const Bytes run(input.begin() + static_cast<std::ptrdiff_t>(at), input.begin() + static_cast<std::ptrdiff_t>(at + n));
            const size_t to = below(input.size() + 1);
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(to), run.begin(), run.end());
            break;
        }
        }
    }
    return input;
}

} // namespace fuzzreplay
