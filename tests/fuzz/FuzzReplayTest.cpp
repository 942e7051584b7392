// Every fuzz target on its seed corpus, on a fixed, deterministic set of mutations of the
// seeds, and on the inputs that crashed it before. The contract is the fuzzers' own: no
// memory error (the sanitizer builds catch those), nothing thrown but platform::Exception,
// and every promise the target checks kept.

#include "FuzzReplay.h"
#include "CapturedStderr.h"
#include "FuzzTarget.h"
#include "HeavyMetafiles.h"
#include "HostileFonts.h"
#include "MetafileBytes.h"

#include "platform/Files.h"
#include "report/model/rpXML.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#define DAX_FUZZ_TARGET(name) extern "C" int DaxFuzz_##name(const uint8_t* data, size_t size);
#include "FuzzTargets.inc"
#undef DAX_FUZZ_TARGET

namespace {

using namespace fuzzreplay;

struct Target {
    const char* name;
    Entry entry;
};

// Names the target in test names and messages instead of its bytes.
void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.name;
}

const Target kTargets[] = {
#define DAX_FUZZ_TARGET(name) {#name, DaxFuzz_##name},
#include "FuzzTargets.inc"
#undef DAX_FUZZ_TARGET
};

Entry EntryOf(const std::string& name)
{
    for (const Target& target : kTargets)
        if (name == target.name)
            return target.entry;
    return nullptr;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, SeedsKeepTheContract)
{
    const Target& target = GetParam();
    const std::vector<Bytes> seeds = Seeds(target.name);
    ASSERT_FALSE(seeds.empty()) << "no seed corpus for " << target.name;
    for (const Bytes& seed : seeds)
        EXPECT_TRUE(Survives(target.entry, target.name, seed));
    EXPECT_TRUE(Survives(target.entry, target.name, {}));
}

TEST_P(FuzzReplay, MutationsKeepTheContract)
{
    const Target& target = GetParam();
    const std::vector<Bytes> seeds = Seeds(target.name);
    ASSERT_FALSE(seeds.empty());
    std::mt19937 random(20240517u); // fixed: the same inputs on every run
    const size_t count = MutationCount(target.name);
    size_t failures = 0;
    for (size_t i = 0; i < count && failures < 5; ++i) {
        const Bytes input = Mutate(seeds[i % seeds.size()], random);
        const auto result = Survives(target.entry, target.name, input);
        if (!result) {
            ++failures;
            ADD_FAILURE() << result.message();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

// Inputs that broke the contract before their decoder was mended (or that broke the program
// the decoder replaces), with what they did. Large inputs are made when their case runs.
struct CrashedBefore {
    const char* target;
    const char* what;
    std::function<Bytes()> input;
    bool quiet = false; // nothing may reach stderr either
};

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A seed of the corpus, for inputs made from it.
Bytes CorpusFile(const std::string& target, const std::string& name)
{
    Bytes bytes;
    platform::ReadFileBytes((std::filesystem::path(DAX_FUZZ_CORPUS_DIR) / target / name).string(), size_t{1} << 20, bytes);
    return bytes;
}

Bytes RealFont()
{
    return CorpusFile("truetype", "liberation-sans.ttf");
}

// The header of a GIF of `width` x `height` pixels (its screen and its one picture that size, no
// colour table), then zeros to `length` bytes.
Bytes GifHeaderOf(uint16_t width, uint16_t height, size_t length)
{
    const auto lo = [](uint16_t v) { return uint8_t(v & 0xFF); };
    const auto hi = [](uint16_t v) { return uint8_t(v >> 8); };
    Bytes bytes = {'G', 'I', 'F', '8', '9', 'a', lo(width), hi(width), lo(height), hi(height), 0, 0, 0,
                   ',', 0, 0, 0, 0, lo(width), hi(width), lo(height), hi(height), 0, 2};
    bytes.resize(std::max(length, bytes.size()), 0);
    return bytes;
}

const std::string kXmlHeader = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)";

std::string Repeated(const std::string& text, size_t count)
{
    std::string out;
    out.reserve(text.size() * count);
    for (size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

const CrashedBefore kCrashedBefore[] = {
    // Timed out once (5 s) in a 15-minute run on a machine whose load let a process have about a
    // quarter of a core; it replays in about 2 ms of work, as its neighbours do.
    {"answer", "a page of total-day records, one asked and a long answer, timed out on a busy machine",
     [] { return CorpusFile("answer", "total_day_page_busy_machine"); }},
    // Data files whose ring pointers claim rings of thousands of positions around their few
    // records: every position was made as an erased record of its own, in each of the three
    // states a run builds, about 0.2 s of work a run and past the time-out on a busy machine.
    {"simstate", "a data file whose ring pointers claim rings of more than 4,096 positions",
     [] { return CorpusFile("simstate", "huge_rings_few_records"); }},
    {"simstate", "another such file, found by the run after it",
     [] { return CorpusFile("simstate", "huge_rings_few_records_2"); }},
    {"relay", "a listed device ID holding the byte 0x98 was associated as '?' (a device never reached)",
     [] {
         return Bytes{0x1B, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0xFE, 0x44, 0x41, 0x58, 0x30, 0x98, 0x30, 0x31,
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
     }},
    {"script", "a C expression ending in an operator was taken, leaving an unpaired bracket operator in the tree",
     [] { return Bytes{0x0E, 'a', ' ', '+', ' ', 'b', ' ', '*', ' ', '(', 'c', ' ', '-', ' ', '1', ')', ' ', '<', '=', 'N', '<'}; }},
    {"reportxml", "100000 nested elements overflowed the stack", [] { return Text(kXmlHeader + Repeated("<a>", 100000)); }},
    {"reportxml", "a tag longer than any buffer grew it without limit",
     [] {
         // Made in place: its 257 MiB are written once, not copied from string to string.
         const std::string head = kXmlHeader + "<a x=\"";
         const std::string tail = "\"/>";
         Bytes input;
         input.reserve(head.size() + static_cast<size_t>(kMaxXMLTagLength) + tail.size());
         input.insert(input.end(), head.begin(), head.end());
         input.resize(input.size() + static_cast<size_t>(kMaxXMLTagLength), 'y');
         input.insert(input.end(), tail.begin(), tail.end());
         return input;
     }},
    {"reportxml", "\"&#\" with no ';' after it was scanned without bound",
     [] { return Text(kXmlHeader + "<a x=\"&#\" y=\"&#12\" z=\"a&#\"/>"); }},
    {"reportxml", "a root written as an end tag grew by a slash on every save", [] { return Text(kXmlHeader + "</a>"); }},
    {"reportxml", "an empty document was saved as a tag that reads as an end tag", [] { return Text(kXmlHeader); }},
    {"reportxml", "leading and trailing blanks of attribute text were lost one per save",
     [] { return Text(kXmlHeader + "<a  x=\"1\"  ><b   /><c x=\"2\"  ld=\"0\"/></a>"); }},
    {"reportxml", "a name and an attribute text both ending in a slash lost the name's slash on a save",
     [] { return Text(kXmlHeader + "<a// x><b/ y/></a>"); }},
    {"reportxml", "attribute text ending in a slash before its blanks made an element with children read as complete",
     [] { return Text(kXmlHeader + "<d  y=\"1/  ><e/></d>"); }},
    {"reportxml", "attribute text holding the marker twice lost the earlier one on every save",
     [] { return Text(kXmlHeader + "<page \"   ld=\"0\"\" s=\"no\"?  ld=\"0\"><b n=\"/></page>"); }},
    {"reportobject", "a memo text ending in empty lines lost one of them on every save",
     [] { return Text(std::string(1, '\0') + "TrpTestMemo Text=\"a&#13;&#10;&#13;&#10;&#13;&#10;\" Lines.Text=\"b\r\r\r\""); }},
    {"reportfile", "an empty printer name was not written and came back as the default printer's",
     [] { return Text(kXmlHeader + "<TrpReport PrintOptions.Printer=\"\"/>"); }},
    {"reportfile", "an empty script language was not written and came back as the default language",
     [] { return Text(kXmlHeader + "<TrpReport ScriptLanguage=\"\"/>"); }},
    {"reportfile", "an empty font name was not written and came back as \"Arial\"",
     [] {
         return Text(kXmlHeader + "<TrpReport><TrpReportPage Name=\"P\"><TrpReportTitle Name=\"T\">"
                                  "<TrpMemoView Name=\"M\" ParentFont=\"False\" Font.Name=\"\"/></TrpReportTitle>"
                                  "</TrpReportPage></TrpReport>");
     }},
    {"reportfile", "empty expression delimiters were not written and came back as the default ones",
     [] {
         return Text(kXmlHeader + "<TrpReport><TrpReportPage Name=\"P\"><TrpReportTitle Name=\"T\">"
                                  "<TrpMemoView Name=\"M\" ExpressionDelimiters=\"\"/></TrpReportTitle></TrpReportPage></TrpReport>");
     }},
    {"reportfile", "a one-letter position escaped the bounds of its property, was written out and refused on the next load",
     [] {
         return Text(kXmlHeader + "<TrpReport><TrpReportPage Name=\"P\"><TrpMasterData Name=\"M\" t=\"2000000000\"/>"
                                  "</TrpReportPage></TrpReport>");
     }},
    {"reportfile", "a property read before the template's name was kept over the template and saved differently the second time",
     [] { return Text(kXmlHeader + "<TrpReport PreviewOptions.Zoom=\"2\" ParentReport=\"t.zi3\"/>"); }},
    // Font files were trusted as coming from the system: no offset was checked.
    {"truetype", "a table placed past the end of the file was read there",
     [] { return testsupport::hostilefonts::TableOffsetPastEnd(RealFont()); }},
    {"truetype", "loca entries pointing past glyf copied outlines from beyond it",
     [] { return testsupport::hostilefonts::LocaBeyondGlyf(RealFont()); }},
    {"truetype", "a directory of 65535 tables was read past the file",
     [] { return testsupport::hostilefonts::NumTables(RealFont(), 65535); }},
    {"truetype", "a composite glyph holding itself (followed down to its components now)",
     [] { return testsupport::hostilefonts::CompositeOfItself(RealFont()); }},
    {"truetype", "a collection header cut after its first face offset was read past the file",
     [] { return testsupport::hostilefonts::TruncatedCollectionHeader(); }},
    {"truetype", "an OS/2 table of 10 bytes was read and written as 96",
     [] { return testsupport::hostilefonts::OS2Length(RealFont(), 10); }},
    {"rtf", "100000 nested groups overflowed the stack", [] { return Text(Repeated("{", 100000) + "x" + Repeated("}", 100000)); }},
    {"rtf", "a parameter of ten digits overflowed 32 bits", [] { return Text("{\\b9999999999 \\li-9999999999 x\\pard}"); }},
    {"truetype", "a collection of version 3.0", [] { return testsupport::hostilefonts::CollectionOfVersion(RealFont(), 0x00030000); }},
    // The glyph count of maxp was taken on trust: the subset kept a count its loca and hmtx
    // did not hold, and every reader of the embedded font refused it.
    {"truetype", "maxp claiming 65535 glyphs made a corrupt subset",
     [] { return testsupport::hostilefonts::NumGlyphs(RealFont(), 65535); }},
    {"truetype", "hhea claiming more metrics than glyphs made a corrupt subset",
     [] { return testsupport::hostilefonts::NumberOfHMetrics(RealFont(), 65535); }},
    // Removing the \\pard words one by one moved the rest of the list each time: minutes
    // under the sanitizers.
    {"rtf", "200000 paragraph words took minutes to remove", [] { return Text("{\\rtf1" + Repeated("\\pard\\f1 ", 200000) + "}"); }},
    {"metafile", "a gradient triangle two billion pixels long was shaded in a count of steps past an int",
     [] {
         using namespace metafiletest;
         const QByteArray bytes =
             EmfBuilder(100, 60).Raw(EmfGradient(2, {{0, 0, kRed}, {2000000000, 0, kGreen}, {0, 100, kBlue}}, {0, 1, 2})).Bytes();
         return Bytes(bytes.begin(), bytes.end());
     }},
    // The fuzzer stretches a picture far past its bitmap: each letter of the text, a few hundred
    // thousand pixels high, had its outline made and filled, though only the first can be seen.
    {"metafile", "a text of 32,000 letters in a font of 1,000 units ran past the fuzzer's time limit",
     [] {
         using namespace metafiletest;
         WmfBuilder wmf(100, 100);
         WmfFont(wmf, 0, 1000, "Arial", 0);
         const QByteArray bytes = wmf.Objects(1).Raw(WmfTextOut(0, 0, QByteArray(32000, 'M'))).Bytes();
         return Bytes(bytes.begin(), bytes.end());
     }},
    // A run that goes to Qt's shaper (for a letter its face lacks, or for its scripts) was
    // counted as characters drawn one by one, and shaped whole: seconds past the fuzzer's limit.
    {"metafile", "a text of 32,000 letters holding four its face lacks was shaped whole at every draw",
     [] {
         const QByteArray bytes = metafiletest::LongTextRun(metafiletest::LettersTheFaceLacks(), 100, 60);
         return Bytes(bytes.begin(), bytes.end());
     }},
    {"metafile", "a text of 32,000 letters of seven scripts was shaped whole at every draw",
     [] {
         const QByteArray bytes = metafiletest::LongTextRun(metafiletest::LettersOfMixedScripts(), 100, 60);
         return Bytes(bytes.begin(), bytes.end());
     }},
    // Every piece of a long text that Qt's shaper lays out asked fontconfig again for the faces
    // that draw letters its face lacks: 13 s under the sanitizers, past the fuzzer's time limit.
    {"metafile", "a text of 16,000 Chinese and Braille letters looked up its fallback faces for every piece",
     [] {
         const QByteArray bytes = metafiletest::LongTextRun(metafiletest::LettersOfChineseAndBraille(), 100, 60);
         return Bytes(bytes.begin(), bytes.end());
     }},
    // A picture said to be PNG whose signature did not read went to Qt's PNG handler, which left
    // libpng's error to libpng's default handler, on stderr: "PNG file corrupted by ASCII
    // conversion", "Not a PNG file".
    {"png", "a PNG whose signature was damaged put libpng's error on stderr",
     [] {
         Bytes bytes = CorpusFile("png", "grey-alpha.png");
         bytes[4] = '\n';
         return bytes;
     },
     true},
    {"png", "bytes of no picture said to be PNG put libpng's error on stderr", [] { return Text("not a picture at all"); },
     true},
    // The view takes a picture said to be PNG for what its content is; the target judged the
    // refusal by the PNG reader's header alone, which reads none here.
    {"png", "307 bytes said to be PNG that begin a GIF of 30,857 x 27,514 pixels, refused by the bound of pixels",
     [] { return GifHeaderOf(30857, 27514, 307); }},
    {"png", "a GIF of 65,535 x 65,535 pixels said to be PNG, past the bound of pixels read",
     [] { return GifHeaderOf(65535, 65535, 307); }},
    // A WMF making 65,535 objects searched its object table from the start for each one: past
    // the fuzzer's time-out.
    {"metafile", "a WMF filling an object table of 65,535 slots, a tenth of them deleted and made again",
     [] {
         const QByteArray bytes = metafiletest::HeavyObjectTable();
         return Bytes(bytes.begin(), bytes.end());
     }},
};

TEST(FuzzCrashedBefore, InputsThatBrokeTheContractNoLongerDo)
{
    for (const CrashedBefore& crash : kCrashedBefore) {
        SCOPED_TRACE(std::string(crash.target) + ": " + crash.what);
        const Entry entry = EntryOf(crash.target);
        ASSERT_NE(entry, nullptr) << crash.target;
        const Bytes input = crash.input();
        const testsupport::CapturedStderr err;
        EXPECT_TRUE(Survives(entry, crash.target, input));
        if (crash.quiet) {
            EXPECT_EQ(err.Text(), "");
        }
    }
}

} // namespace
