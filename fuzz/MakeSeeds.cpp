// dax-fuzz-seeds <corpus folder>: writes the generated seeds of the decoder fuzzers (valid
// answers, data files, relay streams, requests, journal records, images, grammars, program
// trees, script sources, prepared reports, fonts whose structures lie and PNG pictures) into
// <corpus folder>/<target>/, one file per seed. The answers and data files come from the
// simulated instrument, so every seed is an input the decoders accept.

#include "CommandLine.h"
#include "DataFile.h"
#include "HostileFonts.h"
#include "PreparedPagesBuilder.h"
#include "Instrument.h"
#include "MetafileBytes.h"
#include "PngStreams.h"
#include "ScriptedChanel.h"
#include "comm/GprsProtocol.h"
#include "device/Daxcore.h"
#include "device/Daxhelper.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "report/script/sc_iilparser.h"
#include "report/script/sc_itools.h"

#include <QFile>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A pacer whose Pause returns at once. AnswerOf hands it to DaxHelper, so any pause the helper
// asks for costs no time while seeds are made.
class NoPauses : public platform::Pacer {
public:
    void Pause(std::chrono::milliseconds) override {}
};

// Makes folder/target on every call and writes the seed as folder/target/name. create_directories
// leaves an existing folder alone. A later seed with the same target and name replaces the earlier
// one.
void Write(const std::filesystem::path& folder, const std::string& target, const std::string& name, const Bytes& bytes)
{
    std::filesystem::create_directories(folder / target);
    platform::WriteFileAtomically((folder / target / name).string(), bytes);
}

// Concatenates the parts in order. For example, Join({{4, 5, 16}, answer}) gives 4, 5, 16 followed
// by every byte of answer. The seeds use it to put their leading bytes ahead of a payload.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The instrument's answer to the request DaxHelper sends for one operation.
Bytes AnswerOf(daxsim::Instrument& instrument, const std::function<void(DaxHelper&)>& operation)
{
    // The responder passes each request the helper sends to the instrument and keeps the reply in
    // answer. If the operation sends more than one request, only the last answer is returned; if
    // it sends none, the result is empty.
    testsupport::ScriptedChanel chanel;
    chanel.SetAddress(instrument.Address());
    Bytes answer;
    chanel.SetResponder([&](const Bytes& request) {
        answer = instrument.Answer(request);
        return testsupport::ScriptedReply::Answer(answer);
    });
    // pacer and chanel are declared before helper, so they are destroyed after it, even though
    // helper is given their addresses.
    NoPauses pacer;
    DaxHelper helper;
    helper.SetPacer(&pacer);
    // Log messages are dropped; only the bytes of the answer are used here.
    helper.SetLogCallback([](const std::string&, TInteractContainer*) {});
    helper.SetChannel(&chanel);
    operation(helper);
    return answer;
}

// A state with one record in every ring, for a small data file.
daxsim::InstrumentState SmallState()
{
    daxsim::InstrumentState state = daxsim::FixtureState(daxsim::Model::Dax02);
    for (auto& ring : state.Rings) {
        // The record at First is copied by value before Slots.assign replaces the vector, since a
        // reference into Slots would dangle after it. Each ring must have a valid First slot.
        const Bytes record = ring.Slots[ring.First];
        // Each ring ends with three slots and First 0, Next 1, Highest 2. The kept record sits in
        // slot 0, and the other two slots are 0xFF bytes of the same length.
        ring.Highest = 2;
        ring.First = 0;
        ring.Next = 1;
        ring.Slots.assign(3, Bytes(record.size(), 0xFF));
        ring.Slots[0] = record;
    }
    // Runs once, after every ring has its new First, Next and Highest.
    state.StoreRingPointers();
    return state;
}

void AnswerSeeds(const std::filesystem::path& folder)
{
    // One instrument answers all these operations in the order they appear, so any state an
    // earlier request changes is what the later ones meet.
    daxsim::Instrument instrument(daxsim::FixtureState(daxsim::Model::Dax01), 1);
    // Each answer seed is a few leading bytes chosen per seed, here just 0, followed by the
    // instrument's answer frame as AnswerOf returns it.
    Write(folder, "answer", "check_read", Join({{0}, AnswerOf(instrument, [](DaxHelper& h) { h.ReadRegisters(30001, 1, nullptr, 1); })}));
    Write(folder, "answer", "read_input_2", Join({{1, 1, 0}, AnswerOf(instrument, [](DaxHelper& h) { h.ReadRegisters(30001, 2, nullptr, 1); })}));
    Write(folder, "answer", "read_holding_8", Join({{1, 7, 1}, AnswerOf(instrument, [](DaxHelper& h) { h.ReadRegisters(40001, 8, nullptr, 1); })}));
    // This seed is not asked of the instrument. The three bytes are framed by testsupport::WithCrc
    // and placed behind the same leading bytes as read_input_2.
    Write(folder, "answer", "read_exception", Join({{1, 1, 0}, testsupport::WithCrc({1, 0x84, 0x02})}));
    Write(folder, "answer", "write_3", Join({{2, 2, 0}, AnswerOf(instrument, [](DaxHelper& h) { h.WriteRegisters(40001, 3, nullptr, 1); })}));
    Write(folder, "answer", "identify", Join({{3, 0, 0}, AnswerOf(instrument, [](DaxHelper& h) { h.Identify(nullptr, 1); })}));
    // The three (type, count) pairs make page_type0, page_type5 and page_type6. type and count are
    // copied by init-capture because, before C++20, a lambda cannot capture structured bindings
    // directly.
    for (const auto& [type, count] : {std::pair<uint8_t, uint8_t>{0, 1}, {5, 16}, {6, 3}}) {
        const Bytes answer = AnswerOf(instrument, [type = type, count = count](DaxHelper& h) {
            uint16_t start = 0;
            // Each page read gets a fresh start of 0 and asked equal to count. For page_type5,
            // asked is 16 and the seed begins 4, 5, 16.
            uint8_t asked = count;
            h.ReadArchivePage(type, 0, start, asked, nullptr, 1);
        });
        Write(folder, "answer", "page_type" + std::to_string(type), Join({{4, type, count}, answer}));
    }
}

void DataFileSeeds(const std::filesystem::path& folder)
{
    daxsim::Instrument full(daxsim::FixtureState(daxsim::Model::Dax01), 1);
    daxsim::Instrument small(SmallState(), 1);
    DaxHelper unidentified;
    // The third file comes from a DaxHelper that is never given a channel or asked anything.
    const Bytes files[] = {daxsim::DataFileBytesOfInstrument(full), daxsim::DataFileBytesOfInstrument(small),
                           unidentified.DataFileBytes()};
    // names must stay in step with files by index; the loop bound of 3 is the length of both
    // arrays.
    const char* names[] = {"fixture_dax01", "one_record_each_dax02", "images_only"};
    for (size_t i = 0; i < 3; ++i) {
        Write(folder, "datafile", names[i], files[i]);
        if (i < 2) // the simulator refuses a file without identification
            Write(folder, "simstate", names[i], files[i]);
    }
}

void RelaySeeds(const std::filesystem::path& folder)
{
    // One request frame with its CRC, carried inside a data packet below.
    const Bytes frame = testsupport::WithCrc({0, 0x04, 0x00, 0x00, 0x00, 0x02});
    const auto status = gprs::BuildStatusPacket(8, 0x01, 0x02);
    // The stream holds, in order: the leading byte 5; a data packet with 7 and the frame; the
    // status packet copied into Bytes; three stray bytes; and a data packet with 0xFFFF and no
    // payload.
    Write(folder, "relay", "data_status_noise",
          Join({{5}, gprs::BuildDataPacket(7, frame), Bytes(status.begin(), status.end()), {0x50, 0x01, 0x99},
                gprs::BuildDataPacket(0xFFFF, {})}));
    // The leading byte 27 comes first, then the records back to back, each gprs::kDeviceRecordSize
    // bytes long.
    Bytes records = {27};
    for (const char* id : {"DAX0001", "Прибор-16-байт!!"}) {
        // Every record is filler bytes of 0x11 with the id field copied in at offset 10, so the
        // field must fit in kDeviceRecordSize minus 10 bytes. The second id is Cyrillic text,
        // which takes several bytes per character in UTF-8.
        Bytes record(gprs::kDeviceRecordSize, 0x11);
        const auto field = gprs::DeviceIdField(id);
        std::copy(field.begin(), field.end(), record.begin() + 10);
        records.insert(records.end(), record.begin(), record.end());
    }
    Write(folder, "relay", "device_records", records);
}

void RequestSeeds(const std::filesystem::path& folder)
{
    // Six framed requests are joined with no separator, each carrying its own CRC from WithCrc.
    const Bytes requests = Join({
        testsupport::WithCrc({1, 0x04, 0x00, 0x00, 0x00, 0x7F}),
        testsupport::WithCrc({1, 0x03, 0x00, 0x10, 0x00, 0x02}),
        testsupport::WithCrc({0, 0x10, 0x00, 0x00, 0x00, 0x02, 0x04, 1, 2, 3, 4}),
        testsupport::WithCrc({1, 0x11}),
        testsupport::WithCrc({1, 0x41, 0x00, 0x00, 0x0C, 0x00, 0x01}),
        testsupport::WithCrc({1, 0x41, 0x05, 0x01, 0x00, 0x00, 0x10}),
    });
    // every_function puts the leading byte 7 before all six requests; unknown_function puts 0
    // before a single request.
    Write(folder, "simrequest", "every_function", Join({{7}, requests}));
    Write(folder, "simrequest", "unknown_function", Join({{0}, testsupport::WithCrc({1, 0x2B, 0x0E, 0x01, 0x00})}));
}

void JournalSeeds(const std::filesystem::path& folder)
{
    const Bytes stamp = {24, 5, 17, 10, 20, 30};
    // Each record is the six-byte stamp, then the code low byte first, then the values. With eight
    // values, a record is 16 bytes, the same length as empty_page's block of 0xFF. For example,
    // 0x2000 | 128 is 0x2080, written as 0x80, 0x20.
    const auto record = [&](uint16_t code, Bytes values) {
        return Join({stamp, {static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8)}, values});
    };
    Write(folder, "journal", "notstaff_channel", Join({{0, 0, 0}, record(2, {0x05, 0, 0, 0, 0x82, 0, 0, 0})}));
    Write(folder, "journal", "notstaff_hardware", Join({{0, 0, 0}, record(8, {0xFF, 0x3F, 0, 0, 0, 0, 0, 0})}));
    Write(folder, "journal", "operator_scheme", Join({{0, 0, 0}, record(0x2000 | 128, {0x11, 0, 0, 0, 0x22, 0, 0, 0})}));
    // Here 0x8000 | 279 is 0x8117, so the code bytes are 0x17, 0x81, and the leading bytes are 1,
    // 1, 1 instead of 0, 0, 0.
    Write(folder, "journal", "operator_float", Join({{1, 1, 1}, record(0x8000 | 279, {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40})}));
    Write(folder, "journal", "operator_datetime", Join({{0, 0, 0}, record(0x9000 | 1, {24, 6, 1, 12, 0, 0, 0, 0})}));
    Write(folder, "journal", "operator_duration", Join({{0, 0, 1}, record(0x6000 | 553, {0xA0, 0x05, 0, 0, 0, 0, 0, 0})}));
    Write(folder, "journal", "empty_page", Join({{0, 0, 0}, Bytes(16, 0xFF)}));
}

void SchemeSeeds(const std::filesystem::path& folder)
{
    // Both fixture seeds carry the input image and then the holding image of the same Dax01 state,
    // and they differ only in the leading byte. short_images has the leading byte 0x80 and only
    // 100 zero bytes.
    const daxsim::InstrumentState state = daxsim::FixtureState(daxsim::Model::Dax01);
    Write(folder, "scheme", "fixture_ts1", Join({{0}, state.InputImage, state.HoldingImage}));
    Write(folder, "scheme", "fixture_ts2", Join({{1}, state.InputImage, state.HoldingImage}));
    Write(folder, "scheme", "short_images", Join({{0x80}, Bytes(100, 0)}));
}

} // namespace

// Copies the bytes of a QByteArray. When given a string literal, it converts through QByteArray,
// which takes the bytes up to the terminating zero.
Bytes BytesOf(const QByteArray& bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

// The script samples of the tests with the first byte of the script target (the language)
// in front, the grammars and the samples' program trees for the XML reader.
void ScriptSeeds(const std::filesystem::path& folder)
{
    // Called before any grammar is looked up or parser is made, here and again in
    // CompiledCodeSeeds.
    InitScriptLanguages();
    // languages and extensions pair by index, and that index (0 to 3) is the byte put in front of
    // the script and tree seeds.
    const char* languages[] = {"RireroRidoze", "R++Idirud", "JScript", "ZuvivUradur"};
    const char* extensions[] = {"pas", "cpp", "js", "vb"};
    for (uint8_t language = 0; language < 4; ++language) {
        const QString name = QString::fromLatin1(languages[language]);
        const QByteArray grammar = GetLanguageGrammar(name).toUtf8();
        // Every grammar seed takes the leading byte 0, whatever language its grammar belongs to.
        Write(folder, "scriptxml", std::string("grammar-") + extensions[language], Join({{0}, BytesOf(grammar)}));

        // Reads a file from the sample folder by name. A file that cannot be opened throws
        // platform::Exception, which main reports before returning 1. The parser's unit callback
        // below uses it too.
        auto sample = [&](const QString& file) {
            QFile source(QStringLiteral(DAX_SCRIPT_SAMPLES "/") + file);
            if (!source.open(QIODevice::ReadOnly))
                throw platform::Exception("cannot read the sample " + file.toStdString());
            return source.readAll();
        };
        const QByteArray text = sample(QStringLiteral("report.") + QString::fromLatin1(extensions[language]));
        Write(folder, "script", std::string("report-") + extensions[language], Join({{language}, BytesOf(text)}));
        // The leading byte is the language index with the bits of 12 set: 0 gives 12, 1 gives 13,
        // 2 gives 14 and 3 gives 15.
        Write(folder, "script", std::string("expression-") + extensions[language],
              Join({{static_cast<uint8_t>(language | 12)}, BytesOf("a + b * (c - 1) <= <Data.\"X\">")}));

        TscILParser parser;
        // When the parser asks for a unit by name, the sample file of that name is read and turned
        // into script text the same way as the report.
        parser.SetOnGetUnit([&](const QString& unit, QString& unitText) { unitText = ScriptTextFromBytes(sample(unit)); });
        parser.SelectLanguage(name);
        // A sample that fails to parse stops the whole run with an exception instead of writing a
        // tree.
        if (!parser.MakeILScript(ScriptTextFromBytes(text)))
            throw platform::Exception("the sample in " + name.toStdString() + " does not parse");
        // Auto-indent is on for indexes 0 and 2 and off for 1 and 3, set before the tree is saved
        // below.
        parser.ILScript().SetAutoIndent(language % 2 == 0);
        // Small texts at the edges: a syntax error, a unit of its own, a language line.
        const char* edges[] = {"begin if x x", "uses 'u', 'v'; { x = a || b && c; }",
                               "#language ZuvivUradur\r\nFor i = 1 To 3\r\n  x = i\r\nNext i\r\n", "'It''s'#13#10\"\\x41\"/*",
                               "((((((((((1))))))))))"};
        // Each edge text is written once per language with that language's byte, so all five texts
        // reach every language. Names run from edge-<extension>-0 to edge-<extension>-4.
        for (size_t e = 0; e < std::size(edges); ++e)
            Write(folder, "script", std::string("edge-") + extensions[language] + "-" + std::to_string(e),
                  Join({{language}, BytesOf(edges[e])}));
        // The program tree saved here is the one built from the report sample, with the
        // auto-indent setting chosen above.
        Write(folder, "scriptxml", std::string("tree-") + extensions[language],
              Join({{language}, BytesOf(parser.ILScript().SaveToBytes())}));
    }
}

// The program trees of the script cases, as compiled code for the loader.
void CompiledCodeSeeds(const std::filesystem::path& folder)
{
    // The case folder is walked once, not recursively. Each file is matched against the four
    // extensions, and files with any other extension are skipped.
    InitScriptLanguages();
    const struct {
        const char* extension;
        const char* language;
        uint8_t code;
    } languages[] = {{"pas", "RireroRidoze", 0}, {"cpp", "R++Idirud", 1}, {"js", "JScript", 2}, {"vb", "ZuvivUradur", 3}};
    for (const auto& entry : std::filesystem::directory_iterator(DAX_SCRIPT_CASES)) {
        const std::string extension = entry.path().extension().string();
        for (const auto& language : languages) {
            // extension() keeps its dot, which is why a "." is put before the table's extension.
            if (extension != std::string(".") + language.extension)
                continue;
            QFile source(QString::fromStdString(entry.path().string()));
            if (!source.open(QIODevice::ReadOnly))
                throw platform::Exception("cannot read " + entry.path().string());
            TscILParser parser;
            parser.SelectLanguage(QString::fromLatin1(language.language));
            if (!parser.MakeILScript(ScriptTextFromBytes(source.readAll())))
                throw platform::Exception(entry.path().string() + " does not parse");
            // The seed is named stem-extension with the language's code in front. For example, a
            // case named loop.js becomes loop-js with the leading byte 2.
            Write(folder, "scriptil", entry.path().stem().string() + "-" + language.extension,
                  Join({{language.code}, BytesOf(parser.ILScript().SaveToBytes())}));
        }
    }
}

// Prepared reports as the store saves them: the tests' two-page report, one with a page stored
// whole, one of five pages (some marked for partial loading), and an empty one.
void PreparedReportSeeds(const std::filesystem::path& folder)
{
    {
        // Each block owns its PreparedReport, so that store is destroyed at the end of the block
        // before the next one is built.
        enginetest::PreparedReport prepared = enginetest::BuildTwoPageStore();
        Write(folder, "preparedreport", "two-pages", BytesOf(enginetest::SaveStore(prepared.Store())));
        TrpPreviewPages& store = prepared.Store();
        // Page 1 is put back with its own content through ModifyPage, and the store is saved again
        // as a second seed.
        store.ModifyPage(1, store.GetPage(1));
        Write(folder, "preparedreport", "whole-page", BytesOf(enginetest::SaveStore(store)));
    }
    {
        enginetest::PreparedReport prepared;
        TrpReport& report = prepared.Report();
        enginetest::BuildTwoPageTemplate(report);
        // Looks up the template's page and band by name; dynamic_cast gives their typed pointers.
        auto* page = dynamic_cast<TrpReportPage*>(report.FindObject(u"Page1"));
        auto* rows = dynamic_cast<TrpBand*>(report.FindObject(u"MasterData1"));
        TrpPreviewPages& store = prepared.Store();
        store.AddSourcePage(page);
        // The steps run in this order: the source page is added, a pass is begun and the add
        // action is set. Then five pages are each added and printed with the band. Finish comes
        // before the store is saved.
        store.BeginPass();
        store.AddPageAction = apAdd;
        for (int i = 0; i < 5; ++i) {
            store.AddPage(page);
            enginetest::PrintBand(store, *rows, 0);
        }
        store.Finish();
        Write(folder, "preparedreport", "five-pages", BytesOf(enginetest::SaveStore(store)));
    }
    // A store with no pages at all, saved as it stands.
    enginetest::PreparedReport empty;
    Write(folder, "preparedreport", "empty", BytesOf(enginetest::SaveStore(empty.Store())));
}

// Fonts whose structures lie, made from the two small fonts of the truetype corpus (fontTools
// subsets of installed fonts, committed as they are): the subsetter refuses each or carries
// only what it read and checked.
void TrueTypeSeeds(const std::filesystem::path& folder)
{
    namespace hostile = testsupport::hostilefonts;
    // Reads a font from the seed folder with a limit of 1 << 20, that is 1,048,576 bytes. A failed
    // read throws std::runtime_error, which main catches like any other std::exception.
    const auto read = [](const char* name) {
        Bytes bytes;
        if (!platform::ReadFileBytes((std::filesystem::path(DAX_TRUETYPE_SEEDS) / name).string(), size_t{1} << 20, bytes))
            throw std::runtime_error(std::string("cannot read the seed ") + name);
        return bytes;
    };
    const Bytes liberation = read("liberation-sans.ttf");
    const Bytes dejavu = read("dejavu-sans.ttf");
    // Every font seed is named lying-<name>.ttf under the truetype target.
    const auto write = [&](const std::string& name, const Bytes& font) { Write(folder, "truetype", "lying-" + name + ".ttf", font); };
    // Seven cmap subtable formats, making cmap-format2 through cmap-format99.
    for (const uint16_t format : {2, 8, 10, 12, 13, 14, 99})
        write("cmap-format" + std::to_string(format), hostile::CmapWithSubtableOfFormat(liberation, format));
    write("cmap-range-offset", hostile::CmapRangeOffsetPastArray(liberation, 0x0400));
    // This seed alone goes through FixChecksums after it is changed.
    write("glyph-contours", hostile::FixChecksums(hostile::GlyphZeroContourCount(liberation, -2)));
    write("composite-instructions", hostile::GlyphZeroInstructionsPastItsEnd(liberation));
    write("glyph-flags", hostile::GlyphZeroFlagsPastItsLastPoint(liberation));
    write("glyph-noise", hostile::GlyphZeroWithNoisePastItsEnd(liberation));
    // The MATH table is given GPOS's offset with its own length, so the two overlap. The gasp and
    // OS/2 seeds below place a table in the same way: over glyf two bytes in, and at offset 12.
    write("math-over-gpos", hostile::TablePlacedAt(dejavu, "MATH", hostile::Table(dejavu, "GPOS").offset,
                                                   hostile::Table(dejavu, "MATH").length));
    write("gasp-over-glyf", hostile::TablePlacedAt(liberation, "gasp", hostile::Table(liberation, "glyf").offset + 2, 16));
    write("os2-in-directory", hostile::TablePlacedAt(liberation, "OS/2", 12, 96));
    write("os2-version5", hostile::OS2Version(liberation, 5));
    write("os2-version99", hostile::OS2Version(dejavu, 99));
    write("head-56", hostile::HeadWithTwoMoreBytes(liberation));
    write("maxp-half", hostile::MaxpVersionHalf(liberation));
    write("cvt-odd", hostile::CvtOfOddLength(liberation));
    write("name-record", hostile::NameRecordPastStorage(liberation));
    write("fpgm-push", hostile::ProgramPushPastItsEnd(liberation, "fpgm"));
    write("prep-push", hostile::ProgramPushPastItsEnd(liberation, "prep"));
    write("glyph-push", hostile::GlyphZeroPushPastItsInstructions(liberation));
    // The three matching-points seeds pass the point pairs (0, 0), (1, 0) and (0, 1).
    write("matching-points", hostile::GlyphZeroMatchingPoints(liberation, 0, 0));
    write("matching-parent-point", hostile::GlyphZeroMatchingPoints(liberation, 1, 0));
    write("matching-child-point", hostile::GlyphZeroMatchingPoints(liberation, 0, 1));
    write("no-hmtx", hostile::WithoutTable(liberation, "hmtx"));
}

// Metafiles the decoder draws: the two sample pictures, and ones with text, a bitmap, a path
// and polygons, so that mutations reach the records that carry counts and offsets.
void MetafileSeeds(const std::filesystem::path& folder)
{
    using namespace metafiletest;
    const auto write = [&](const std::string& name, const QByteArray& bytes) {
        Write(folder, "metafile", name, Bytes(bytes.begin(), bytes.end()));
    };
    write("sample.emf", SampleEmf());
    write("sample.wmf", SampleWmf());
    // EMF: a polygon, a 16-bit polyline, a text run with its advances, a 2 x 2 bitmap.
    QByteArray text;
    // The text record is built as 32-bit little-endian words. The twenty words here make 80 bytes,
    // the two UTF-16 characters add 4, and three more words add 12, giving 96 bytes in all. PutLE
    // then writes that size into the word at offset 4.
    for (uint32_t w : {84u, 96u, 0u, 0u, 50u, 20u, 1u, 0u, 0u, 5u, 15u, 2u, 80u, 0u, 0u, 0u, 50u, 20u, 84u, 0u})
        AppendLE(text, w, 4);
    AppendLE(text, 0x0041004Bu, 4); // "KA"
    for (uint32_t w : {10u, 10u, 0u})
        AppendLE(text, w, 4);
    PutLE(text, 4, uint64_t(text.size()), 4);
    QByteArray blit;
    // Twenty words (80 bytes), then ten (40 bytes), then four (16 bytes) give 136 bytes, which
    // PutLE writes at offset 4 over the 0. The words 80, 40, 120 and 16 in the first list equal
    // the offsets and sizes at which the second and third lists land.
    for (uint32_t w : {81u, 0u, 0u, 0u, 1u, 1u, 0u, 0u, 0u, 0u, 2u, 2u, 80u, 40u, 120u, 16u, 0u, 0xCC0020u, 40u, 40u})
        AppendLE(blit, w, 4);
    for (uint32_t w : {40u, 2u, 2u, (24u << 16) | 1u, 0u, 16u, 0u, 0u, 0u, 0u})
        AppendLE(blit, w, 4);
    for (uint32_t w : {0x00FF0000u, 0x0000FF00u, 0x00FF0000u, 0x0000FF00u})
        AppendLE(blit, w, 4);
    PutLE(blit, 4, uint64_t(blit.size()), 4);
    // The two hand-built records are appended after the builder's own records, text first and then
    // the blit.
    write("records.emf", EmfBuilder(100, 60)
                             .SolidBrush(1, kBlue)
                             .Record(3, {0, 0, 50, 50, 3, 0, 0, 50, 0, 25, 50})
                             .Record(87, {0, 0, 50, 50, 3, 0x00000000u, 0x00320032u, 0x00000032u})
                             .Record(59, {}).Record(27, {5, 5}).Record(54, {40, 40}).Record(60, {}).Record(64, {0, 0, 50, 50})
                             .Raw(text)
                             .Raw(blit)
                             .Bytes());
    // WMF: a polygon, a polypolygon, a text run, a font.
    write("records.wmf", WmfBuilder(100, 60)
                             .Objects(3)
                             .SolidBrush(kGreen)
                             .Record(0x0324, {3, 0, 0, 50, 0, 25, 50})
                             .Record(0x0538, {2, 3, 3, 0, 0, 10, 0, 5, 10, 20, 20, 30, 20, 25, 30})
                             .Record(0x02FB, {12, 0, 0, 0, 400, 0, 0, 0, 0x4120, 0x6972, 0x6C61, 0})
                             .Record(0x012D, {2})
                             .Record(0x0521, {2, 0x414B, 10, 10})
                             .Record(0x0A32, {20, 10, 2, 0, 0x414B, 6, 6})
                             .Bytes());
    // EMF: the blits with their bitmaps and without, an alpha blend, gradients, regions and the
    // clip, mapping modes, a world transform, the device context saved and restored, a hatch.
    const QByteArray quadrants = Quadrants(0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00);
    write("blits.emf", EmfBuilder(100, 60)
                           .SolidBrush(1, kRed)
                           .Raw(EmfBitBlt(QRect(0, 0, 20, 20), kSrcCopy, Solid(4, 4, 0x0000FF)))
                           .Raw(EmfBitBlt(QRect(20, 0, 20, 20), kSrcAnd, quadrants, QSize(2, 2)))
                           .Raw(EmfBitBlt(QRect(40, 0, 20, 20), kPatCopy))
                           .Raw(EmfSetDibitsToDevice(QPoint(60, 0), 2, 2, quadrants))
                           .Raw(EmfAlphaBlend(QRect(0, 20, 40, 20), 2, 1, 200, true,
                                              Dib(2, 1, 32, [](int x, int) { return x == 0 ? 0xFF0000FFu : 0x80800000u; })))
                           .Raw(EmfStretchDib(QRect(40, 20, 40, 40), 2, 2, quadrants, kSrcInvert))
                           .Bytes());
    // The uint32_t(-1) given to the restore record is 0xFFFFFFFF, the all-ones 32-bit word.
    write("regions.emf", EmfBuilder(100, 60)
                             .Record(kEmfSetMapMode, {8})
                             .Record(kEmfSetWindowExt, {200, 120})
                             .Record(kEmfSetViewportExt, {100, 60})
                             .Record(kEmfSaveDc, {})
                             .Raw(EmfClipRegion(5, {QRect(0, 0, 50, 50), QRect(60, 10, 20, 20)}))
                             .Record(kEmfCreateBrush, {1, 0, kBlue, 0})
                             .Raw(EmfRegionRecord(kEmfFillRgn, {QRect(10, 10, 40, 40)}, 1))
                             .Raw(EmfRegionRecord(kEmfFrameRgn, {QRect(50, 10, 40, 40)}, 1, QSize(3, 3)))
                             .Raw(EmfRegionRecord(kEmfInvertRgn, {QRect(0, 0, 30, 30)}))
                             .Record(kEmfRestoreDc, {uint32_t(-1)})
                             .Record(kEmfBeginPath, {})
                             .Ellipse(0, 0, 100, 60)
                             .Record(kEmfEndPath, {})
                             .Record(kEmfSelectClipPath, {1})
                             .Raw(EmfHatchBrush(2, kGreen, 5))
                             .Raw(EmfRegionRecord(kEmfPaintRgn, {QRect(0, 0, 100, 60)}))
                             .Bytes());
    write("gradients.emf", EmfBuilder(100, 60)
                               .Raw(EmfWorld(1, 0.2f, -0.2f, 1, 5, 5))
                               .Raw(EmfGradient(0, {{0, 0, kRed}, {50, 30, kBlue}}, {0, 1}))
                               .Raw(EmfGradient(2, {{50, 0, kRed}, {100, 0, kGreen}, {50, 60, kBlue}}, {0, 1, 2}))
                               .Record(kEmfSetMapMode, {2})
                               .Raw(EmfFont(3, 20, QStringLiteral("Arial"), 204))
                               .Record(kEmfSetTextAlign, {6})
                               .Raw(EmfText(10, -50, QStringLiteral("Ab"), {9, 9}, 0x6, QRect(0, -60, 40, -40)))
                               .Bytes());
    // WMF: regions, the blits with and without a bitmap, Cyrillic text in Windows-1251.
    WmfBuilder more(100, 60);
    // This builder is a named object because its records are added over several statements and
    // WmfFont takes it as an argument.
    more.Objects(5).SolidBrush(kRed);
    // kPatCopy's 32-bit value goes into the PatBlt record as two 16-bit words, low half first.
    more.Raw(WmfRegion({QRect(0, 0, 50, 30), QRect(10, 30, 20, 20)}))
        .Record(kWmfSelectClipRegion, {2})
        .Record(kWmfFillRegion, {2, 0})
        .Record(kWmfInvertRegion, {2})
        .Raw(WmfStretchDib(QRect(0, 0, 40, 40), 2, 2, quadrants))
        .Raw(WmfDibBitBlt(QRect(40, 0, 4, 4), Solid(4, 4, 0x00FF00)))
        .Raw(WmfDibStretchBlt(QRect(50, 0, 40, 40), 2, 2, quadrants))
        .Record(kWmfPatBlt, {uint16_t(kPatCopy & 0xFFFF), uint16_t(kPatCopy >> 16), 10, 10, 50, 50});
    more.Record(kWmfSetTextJustification, {1, 6});
    // The text is given as raw bytes, not a QString, so it reaches the record without any
    // conversion.
    WmfFont(more, 3, 16, "Arial", 204).Raw(WmfTextOut(5, 55, QByteArray("\xD1\xF7 \xB8\xF2")));
    write("records2.wmf", more.Bytes());
    // The bitmap kinds beside the plain ones: PNG and JPEG rows, palette indices through a
    // palette of the picture's own, the device bitmaps of old WMFs, a mirrored layout, and
    // underlined and struck-out text.
    QImage tiny(8, 8, QImage::Format_RGB32);
    tiny.fill(qRgb(200, 40, 40));
    // A 4 x 4 bitmap of palette indices: columns 0 and 1 take index 0, and columns 2 and 3 take
    // index 1.
    const QByteArray indices = PaletteIndexDib(4, 4, {0, 1}, [](int x, int) { return x < 2 ? 0 : 1; });
    write("bitmap-kinds.emf",
          EmfBuilder(100, 60)
              .Raw(EmfStretchDib(QRect(0, 0, 20, 20), 8, 8, StreamDib(tiny, "PNG", 0), kSrcCopy, 40))
              .Raw(EmfStretchDib(QRect(20, 0, 20, 20), 8, 8, StreamDib(tiny, "JPEG", 24), kSrcCopy, 40))
              .Raw(EmfPalette(2, {0xFF0000, 0x00FF00}))
              .Raw(EmfStretchDib(QRect(40, 0, 20, 20), 4, 4, indices, kSrcCopy, 44, 1))
              .Record(kEmfSetLayout, {9})
              .Raw(EmfStretchDib(QRect(60, 0, 20, 20), 2, 2, quadrants))
              .Raw(EmfFont(3, 14, QStringLiteral("Arial"), 1, FontLook{true, true, 300}))
              .Raw(EmfText(10, 40, QStringLiteral("Ab"), {8}))
              .Bytes());
    WmfBuilder kinds(100, 60);
    // The device bitmaps are built row by row from the lambdas. The 8 x 2 one-bit bitmap gets one
    // byte per row, 0xF0 on row 0 and 0x0F on row 1. The 2 x 2 24-bit bitmap gets the same 6 bytes
    // on each row.
    kinds.Objects(2)
        .Raw(WmfPalette(0, {0x0000FF, 0xFFFF00}))
        .Raw(WmfStretchDib(QRect(0, 0, 20, 20), 4, 4, indices, kSrcCopy, 1))
        .Raw(WmfDeviceBlit(QRect(20, 0, 8, 2), DeviceBitmap(8, 2, 1, [](int y) { return QByteArray(1, char(y == 0 ? 0xF0 : 0x0F)); })))
        .Raw(WmfDeviceBlit(QRect(30, 0, 20, 20), DeviceBitmap(2, 2, 24, [](int) { return QByteArray("\xFF\0\0\0\xFF\0", 6); }),
                           QSize(2, 2)))
        .Record(0x0149, {1, 0});
    WmfFont(kinds, 1, 14, "Arial", 204, FontLook{true, true, 0}).Raw(WmfTextOut(5, 55, QByteArray("\xD1\xF7")));
    write("bitmap-kinds.wmf", kinds.Bytes());
    // Pattern brushes of old WMFs: device bitmaps (CREATEPATTERNBRUSH) and a bitmap made a
    // device one (BS_PATTERN).
    WmfBuilder patterns(100, 40);
    // Rows of the first brush alternate 0x55 and 0xAA, since 0x55 << 1 is 0xAA. Row y of the 8-bit
    // brush holds four bytes of 249 + y, from 249 to 252. Each brush is selected as object 0 and
    // deleted before the next is made; the last one stays selected.
    patterns.Objects(1)
        .Raw(WmfDevicePatternBrush(DeviceBitmap(8, 8, 1, [](int y) { return QByteArray(1, char(0x55 << (y % 2))); })))
        .Record(kWmfSelectObject, {0})
        .Rectangle(0, 0, 30, 30)
        .Record(kWmfDeleteObject, {0})
        .Raw(WmfDevicePatternBrush(DeviceBitmap(4, 4, 8, [](int y) { return QByteArray(4, char(249 + y)); })))
        .Record(kWmfSelectObject, {0})
        .Rectangle(30, 0, 60, 30)
        .Record(kWmfDeleteObject, {0})
        .Raw(WmfDibPatternBrush(3, 1, MonoDib(8, 8, [](int x, int y) { return (x + y) % 3 == 0; })))
        .Record(kWmfSelectObject, {0})
        .Rectangle(60, 0, 90, 30);
    write("pattern-brushes.wmf", patterns.Bytes());
}

// Small PNG pictures of the kinds of pixel the reader turns into its two formats: a palette with
// a transparent entry, grey with alpha, 16-bit colour with alpha, an interlaced one, and one cut
// short inside its image data.
void PngSeeds(const std::filesystem::path& folder)
{
    using namespace testsupport;
    const auto write = [&](const std::string& name, const QByteArray& bytes) {
        Write(folder, "png", name, Bytes(bytes.begin(), bytes.end()));
    };
    // Each sample is x*7 + y*3 + c*5 taken modulo 2 to the depth. At depth 2, x = 2, y = 1, c = 0
    // gives 17 mod 4 = 1, so the palette seed only uses indexes 0 to 3.
    const auto samples = [](int width, int height, int depth, int channels) {
        PngSamples s{width, height, depth, channels, {}};
        // With depth 16, top is 65535, and the shift stays inside uint32_t.
        const uint32_t top = (uint32_t{1} << depth) - 1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c)
                    s.values.push_back(uint32_t(x * 7 + y * 3 + c * 5) % (top + 1));
        return s;
    };
    // PLTE's 12 bytes are four RGB entries. Following the PNG standard, the 3-byte tRNS gives
    // alpha to the first three entries in order and leaves the fourth opaque.
    const QByteArray palette = PngChunk("PLTE", QByteArray("\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF", 12)) +
                               PngChunk("tRNS", QByteArray("\xFF\x80\0", 3));
    // The second argument of PngOf is the PNG colour type: 3 is palette, 4 is grey with alpha, 6
    // is RGB with alpha and 2 is RGB. The third argument turns on interlacing.
    write("palette-2bit.png", PngOf(samples(5, 3, 2, 1), 3, false, palette));
    write("grey-alpha.png", PngOf(samples(4, 4, 8, 2), 4));
    write("rgba-16bit.png", PngOf(samples(3, 2, 16, 4), 6));
    write("interlaced-rgb.png", PngOf(samples(9, 9, 8, 3), 2, true));
    // Only the first 60 bytes of an 8 x 8 RGB picture are kept.
    write("truncated.png", PngOf(samples(8, 8, 8, 3), 2).left(60));
}

int main(int argc, char** argv)
{
    // An option is never taken for the folder: "--version" would become a corpus of that name.
    const daxcli::Usage usage{"dax-fuzz-seeds", "usage: dax-fuzz-seeds FOLDER\n",
                              "Writes the generated seeds of every fuzz target into FOLDER/<target>/.\n"};
    // Exactly one operand, the folder, is required. When Answer returns a value, the command line
    // has been answered without seeds to write, and that value is the exit code.
    daxcli::CommandLine line = daxcli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), {});
    line.ExpectOperands(1, 1);
    if (const auto answered = daxcli::Answer(line, usage))
        return *answered;
    // The seed sets are written in this fixed order into the folder as given. The first exception
    // stops the rest and ends the run with exit code 1, leaving the seeds already written in
    // place.
    try {
        const std::filesystem::path folder(line.operands.front());
        AnswerSeeds(folder);
        DataFileSeeds(folder);
        RelaySeeds(folder);
        RequestSeeds(folder);
        JournalSeeds(folder);
        SchemeSeeds(folder);
        ScriptSeeds(folder);
        CompiledCodeSeeds(folder);
        PreparedReportSeeds(folder);
        TrueTypeSeeds(folder);
        MetafileSeeds(folder);
        PngSeeds(folder);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "dax-fuzz-seeds: %s\n", failure.what());
        return 1;
    }
    return 0;
}
