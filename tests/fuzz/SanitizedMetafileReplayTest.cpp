// The metafile decoder and player compiled apart under AddressSanitizer and
// UndefinedBehaviorSanitizer inside the ordinary build (nothing else of the program is), and
// the metafile fuzz target run on its seeds, on the fixed mutations that fuzz_replay_tests runs,
// and on the hostile metafiles of the decoder's table; the PNG reader's target (the reader is of
// the same library) on its seeds and the same mutations of them. A memory error or undefined behaviour
// stops the program with the sanitizer's report, which fails the test.

#include "FuzzReplay.h"
#include "HeavyMetafiles.h"
#include "HostileMetafiles.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

extern "C" int DaxFuzz_metafile(const uint8_t* data, size_t size);
extern "C" int DaxFuzz_png(const uint8_t* data, size_t size);

// The leaks of the libraries the program is not compiled with are left out by the target itself
// (`__lsan_default_suppressions` in metafile_fuzz.cpp).

using namespace fuzzreplay;

namespace {

const char* const kTarget = "metafile";

} // namespace

TEST(SanitizedMetafileReplay, SeedsKeepTheContract)
{
    const std::vector<Bytes> seeds = Seeds(kTarget);
    ASSERT_FALSE(seeds.empty()) << "no seed corpus for " << kTarget;
    for (const Bytes& seed : seeds)
        EXPECT_TRUE(Survives(DaxFuzz_metafile, kTarget, seed));
    EXPECT_TRUE(Survives(DaxFuzz_metafile, kTarget, {}));
}

TEST(SanitizedMetafileReplay, MutationsKeepTheContract)
{
    const std::vector<Bytes> seeds = Seeds(kTarget);
    ASSERT_FALSE(seeds.empty());
    std::mt19937 random(20240517u); // the seed of fuzz_replay_tests: the same inputs
    const size_t count = MutationCount(kTarget);
    size_t failures = 0;
    for (size_t i = 0; i < count && failures < 5; ++i) {
        const auto result = Survives(DaxFuzz_metafile, kTarget, Mutate(seeds[i % seeds.size()], random));
        if (!result) {
            ++failures;
            ADD_FAILURE() << result.message();
        }
    }
}

TEST(SanitizedMetafileReplay, HostileMetafilesKeepTheContract)
{
    for (const metafiletest::HostileMetafile& m : metafiletest::HostileMetafiles()) {
        SCOPED_TRACE(m.name);
        const QByteArray bytes = m.bytes();
        EXPECT_TRUE(Survives(DaxFuzz_metafile, kTarget, Bytes(bytes.begin(), bytes.end())));
    }
}

// A WMF filling an object table of 65,535 slots, a tenth of them deleted and made again: each new
// object takes the lowest free slot without searching the table from its start (searched so,
// the target ran past the fuzzer's time-out on it).
TEST(SanitizedMetafileReplay, AFullObjectTableKeepsTheContract)
{
    const QByteArray bytes = metafiletest::HeavyObjectTable();
    EXPECT_TRUE(Survives(DaxFuzz_metafile, kTarget, Bytes(bytes.begin(), bytes.end())));
}

// Texts of 32,000 letters that Qt's shaper lays out whole (for four letters their face lacks,
// for their seven scripts), and of 16,000 Chinese and Braille letters: one run of each, as the
// fuzzer found them, and as many runs as a picture's work allows.
TEST(SanitizedMetafileReplay, LongShapedTextsKeepTheContract)
{
    using namespace metafiletest;
    for (const QString& letters : {LettersTheFaceLacks(), LettersOfMixedScripts(), LettersOfChineseAndBraille()})
        for (const int texts : {1, 100}) {
            const QByteArray bytes = LongTextRun(letters, 100, 60, texts);
            EXPECT_TRUE(Survives(DaxFuzz_metafile, kTarget, Bytes(bytes.begin(), bytes.end())));
        }
}

TEST(SanitizedPngReplay, SeedsAndMutationsKeepTheContract)
{
    const std::vector<Bytes> seeds = Seeds("png");
    ASSERT_FALSE(seeds.empty()) << "no seed corpus for png";
    for (const Bytes& seed : seeds)
        EXPECT_TRUE(Survives(DaxFuzz_png, "png", seed));
    std::mt19937 random(20240517u);
    size_t failures = 0;
    for (size_t i = 0; i < MutationCount("png") && failures < 5; ++i) {
        const auto result = Survives(DaxFuzz_png, "png", Mutate(seeds[i % seeds.size()], random));
        if (!result) {
            ++failures;
            ADD_FAILURE() << result.message();
        }
    }
}
