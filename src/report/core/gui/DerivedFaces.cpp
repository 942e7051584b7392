#include "DerivedFaces.h"

#include "DerivedFaces_internal.h"
#include "DeviceKind.h"

#include "platform/ByteOrder.h"
#include "report/core/SfntFile.h"

#include <QCryptographicHash>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace derivedfaces {

using platform::AppendBigEndian;
using platform::ReadBigEndian;

Bytes ToBytes(const QByteArray& data)
{
    return Bytes(data.begin(), data.end());
}

Bytes NameTable(const QString& family, const QString& postScript)
{
    const QString postScriptName = postScript.isEmpty() ? QString(family).remove(u' ') : postScript;
    const std::array<std::pair<uint16_t, QString>, 4> names = {{{1, family},
                                                                {2, QStringLiteral("Regular")},
                                                                {4, family},
                                                                {6, postScriptName}}};
    Bytes strings;
    Bytes out;
    AppendBigEndian<uint16_t>(out, 0);
    AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(names.size()));
    AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(6 + 12 * names.size()));
    for (const auto& [id, text] : names) {
        const auto at = static_cast<uint16_t>(strings.size());
        for (const QChar c : text)
            AppendBigEndian<uint16_t>(strings, c.unicode());
        AppendBigEndian<uint16_t>(out, 3);     // Windows
        AppendBigEndian<uint16_t>(out, 1);     // Unicode, the basic plane
        AppendBigEndian<uint16_t>(out, 0x409); // English (United States)
        AppendBigEndian<uint16_t>(out, id);
        AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(strings.size() - at));
        AppendBigEndian<uint16_t>(out, at);
    }
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

Bytes SoundOs2(const QByteArray& table)
{
    if (table.size() < 2)
        return {};
    const Bytes bytes = ToBytes(table);
    // The length of each version's fields: 0 as the table first stood, 1 with the code page
    // ranges, 2 to 4 with the heights and the break and default characters, 5 with the optical
    // sizes.
    const uint16_t version = ReadBigEndian<uint16_t>(bytes, 0);
    const std::size_t length = version == 0 ? 78 : version == 1 ? 86 : version <= 4 ? 96 : 100;
    return bytes.size() >= length ? bytes : Bytes{};
}

} // namespace derivedfaces

namespace {

using namespace derivedfaces;

// Sizes of one made face's raw fonts kept; past this they are made again (a report may draw a
// face at any number of sizes).
constexpr std::size_t kMaxCachedSizes = 64;
// Raw fonts asked for last, and the face made of each: a run after run of one memo's face finds
// it here without reading the face's tables again.
constexpr std::size_t kRecent = 32;

// What a made-up bold's first face holds besides the glyphs asked for: a report's letters,
// digits and marks (Latin, Cyrillic, dashes, quotes, the numero sign), so that most reports'
// bold takes one face.
const std::vector<std::pair<char32_t, char32_t>> kFirstLetters = {
    {0x20, 0x7E}, {0xA0, 0xFF}, {0x400, 0x45F}, {0x2013, 0x2014}, {0x2018, 0x201E}, {0x2026, 0x2026}, {0x2116, 0x2116}};

// A face added to Qt's font list.
struct MadeFace {
    int Id = -1;    // Qt's application font; -1: none could be made
    QString Family; // its family, no other face's
    qint64 Bytes = 0;
    std::map<double, QRawFont> Sizes;
};

// A face's emboldened glyphs: the faces they were made into, and each glyph's face and number.
struct EmboldenedGlyphs {
    std::unique_ptr<Emboldener> Maker; // null: not tried yet
    std::vector<MadeFace> Faces;
    std::map<quint32, std::pair<std::size_t, quint32>> Glyphs; // source glyph → face, its number there
    std::set<quint32> Reserved;                                // asked to be made with the next
    bool Failed = false;                                       // no more can be made of this face
};

// One face a print drew with, and what was made of it.
struct PrintedFace {
    QByteArray Key;   // the tables that name and measure it, and its character map
    QString Name;     // its family and a digest, which the made faces' families start with
    QByteArray File;  // the printed copy's file; FreeType reads the emboldened glyphs from it
    MadeFace Copy;
    bool CopyTried = false;
    // Faces whose character maps give glyphs the characters they are drawn for (TextMappedGlyphRuns):
    // each face's glyph → character, one character a glyph and one glyph a character.
    std::vector<MadeFace> TextFaces;
    std::vector<std::map<quint32, char16_t>> TextPairs;
    std::optional<std::map<quint32, char16_t>> Reads; // what a device reads each glyph of the copy as
    EmboldenedGlyphs Bold;
};

struct RecentFace {
    QRawFont Source;
    PrintedFace* Face = nullptr;
};

struct State {
    std::recursive_mutex Lock;
    std::map<QByteArray, std::unique_ptr<PrintedFace>> Faces;
    std::map<QString, PrintedFace*> ByCopy; // a printed copy's family: the face it is a copy of
    std::vector<RecentFace> Recent; // at most kRecent, the newest last
    int MaxFaces = kMaxMadeFaces;
    int MaxGlyphs = kMaxEmboldenedGlyphs;
    int MadeFaces = 0;              // added to Qt's font list in this print
    int EmboldenedGlyphs = 0;       // in this print
    qint64 Bytes = 0;
};

State& GlobalState()
{
    static State state;
    return state;
}

QByteArray TableOf(const QRawFont& font, const char* tag)
{
    return font.fontTable(tag);
}

// Adds the file to Qt's font list as `family`, within the print's bound.
MadeFace AddFace(State& state, const QByteArray& file, const QString& family)
{
    MadeFace made;
    made.Family = family;
    if (file.isEmpty() || state.MadeFaces >= state.MaxFaces)
        return made;
    const int id = QFontDatabase::addApplicationFontFromData(file);
    if (id < 0)
        return made;
    ++state.MadeFaces;
    if (!QFontDatabase::applicationFontFamilies(id).contains(family)) {
        QFontDatabase::removeApplicationFont(id);
        return made;
    }
    made.Id = id;
    made.Bytes = file.size();
    state.Bytes += made.Bytes;
    return made;
}

// The made face's raw font at a pixel size; invalid when Qt finds another face for its family.
QRawFont RawFontOf(MadeFace& made, double pixelSize)
{
    if (made.Id < 0)
        return {};
    if (auto found = made.Sizes.find(pixelSize); found != made.Sizes.end())
        return found->second;
    QFont qfont(made.Family);
    qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    qfont.setHintingPreference(QFont::PreferNoHinting);
    qfont.setStyleStrategy(QFont::NoFontMerging);
    QRawFont raw = QRawFont::fromFont(qfont);
    if (raw.familyName() != made.Family)
        return {};
    raw.setPixelSize(pixelSize);
    if (made.Sizes.size() >= kMaxCachedSizes)
        made.Sizes.clear();
    made.Sizes.emplace(pixelSize, raw);
    return raw;
}

// The face of the font, found or added to the list, with the state locked.
PrintedFace* FaceOfLocked(State& state, const QRawFont& font)
{
    if (!font.isValid())
        return nullptr;
    for (const RecentFace& recent : state.Recent)
        if (recent.Source == font)
            return recent.Face;
    // A printed copy is its face's: its glyphs are the face's, under the same numbers.
    if (const auto copy = state.ByCopy.find(font.familyName()); copy != state.ByCopy.end())
        return copy->second;
    const QByteArray key = TableOf(font, "head") + TableOf(font, "name") + TableOf(font, "maxp") + TableOf(font, "cmap");
    auto found = state.Faces.find(key);
    if (found == state.Faces.end()) {
        auto face = std::make_unique<PrintedFace>();
        face->Key = key;
        face->Name = font.familyName() + u' ' +
                     QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().left(8));
        found = state.Faces.emplace(key, std::move(face)).first;
    }
    if (state.Recent.size() >= kRecent)
        state.Recent.erase(state.Recent.begin());
    state.Recent.push_back({font, found->second.get()});
    return found->second.get();
}

// The face's PostScript name (name 6), as far as it is made of the letters a PDF name holds
// as they are; empty when it has none.
QString PostScriptName(const QByteArray& table)
{
    const Bytes name = ToBytes(table);
    try {
        const uint16_t count = ReadBigEndian<uint16_t>(name, 2);
        const uint16_t strings = ReadBigEndian<uint16_t>(name, 4);
        for (uint16_t i = 0; i < count; ++i) {
            const std::size_t record = 6 + std::size_t{12} * i;
            const uint16_t platform = ReadBigEndian<uint16_t>(name, record);
            const uint16_t id = ReadBigEndian<uint16_t>(name, record + 6);
            const uint16_t length = ReadBigEndian<uint16_t>(name, record + 8);
            const std::size_t at = std::size_t{strings} + ReadBigEndian<uint16_t>(name, record + 10);
            if (id != 6 || (platform != 1 && platform != 3))
                continue;
            platform::CheckByteRange(at, length, name.size());
            QString text;
            for (std::size_t k = 0; k + (platform == 3 ? 1 : 0) < length; k += platform == 3 ? 2 : 1)
                text += QChar(platform == 3 ? ReadBigEndian<uint16_t>(name, at + k) : name[at + k]);
            const bool plain = !text.isEmpty() && text.size() <= 63 && std::all_of(text.begin(), text.end(), [](QChar c) {
                return c.unicode() > 0x20 && c.unicode() < 0x7F && !QStringView(u"[](){}<>/%#").contains(c);
            });
            if (plain)
                return text;
        }
    } catch (const std::exception&) {
        // A damaged name table: the face is named by its family.
    }
    return {};
}

// The face's own file without what a device that embeds it never reads: its outlines, metrics
// and character map, its names under `family` (the PostScript name its own, which a PDF names
// the font by); empty when it has no TrueType outlines.
QByteArray PrintedFile(const QRawFont& font, const QString& family)
{
    std::vector<sfnt::Table> tables;
    for (const char* tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cmap", "post"}) {
        Bytes table = ToBytes(TableOf(font, tag));
        if (!table.empty())
            tables.push_back({sfnt::Tag(std::string_view(tag)), std::move(table)});
    }
    for (const char* required : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cmap"})
        if (std::none_of(tables.begin(), tables.end(), [&](const sfnt::Table& t) {
                return t.Tag == sfnt::Tag(std::string_view(required));
            }))
            return {};
    if (Bytes os2 = SoundOs2(TableOf(font, "OS/2")); !os2.empty())
        tables.push_back({sfnt::Tag("OS/2"), std::move(os2)});
    tables.push_back({sfnt::Tag("name"), NameTable(family, PostScriptName(TableOf(font, "name")))});
    return sfnt::Write(std::move(tables));
}

// The face's printed copy, made the first time, with the state locked.
MadeFace& CopyOfLocked(State& state, PrintedFace& face, const QRawFont& font)
{
    if (!face.CopyTried) {
        face.CopyTried = true;
        const QString family = face.Name + QStringLiteral(" Printed");
        face.File = PrintedFile(font, family);
        face.Copy = AddFace(state, face.File, family);
        if (face.Copy.Id < 0)
            face.File.clear();
        else
            state.ByCopy.emplace(family, &face);
    }
    return face.Copy;
}

// A character map of one subtable (Windows, the basic plane; format 4, one segment a
// character) giving each character of `pairs` (character, glyph) its glyph.
Bytes BasicPlaneCmap(const std::map<char16_t, quint32>& pairs)
{
    const auto segments = static_cast<uint16_t>(pairs.size() + 1);
    uint16_t selector = 0;
    while ((2u << selector) <= segments)
        ++selector;
    const auto range = static_cast<uint16_t>((1u << selector) * 2);
    Bytes out;
    AppendBigEndian<uint16_t>(out, 0); // version
    AppendBigEndian<uint16_t>(out, 1); // one subtable
    AppendBigEndian<uint16_t>(out, 3); // Windows
    AppendBigEndian<uint16_t>(out, 1); // Unicode, the basic plane
    AppendBigEndian<uint32_t>(out, 12);
    AppendBigEndian<uint16_t>(out, 4);
    AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(16 + 8 * segments));
    AppendBigEndian<uint16_t>(out, 0); // language
    AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(segments * 2));
    AppendBigEndian<uint16_t>(out, range);
    AppendBigEndian<uint16_t>(out, selector);
    AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(segments * 2 - range));
    for (const auto& [c, glyph] : pairs)
        AppendBigEndian<uint16_t>(out, c); // end codes
    AppendBigEndian<uint16_t>(out, 0xFFFF);
    AppendBigEndian<uint16_t>(out, 0); // reserved
    for (const auto& [c, glyph] : pairs)
        AppendBigEndian<uint16_t>(out, c); // start codes
    AppendBigEndian<uint16_t>(out, 0xFFFF);
    for (const auto& [c, glyph] : pairs)
        AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(glyph - c)); // deltas, modulo 65536
    AppendBigEndian<uint16_t>(out, 1);
    for (uint16_t i = 0; i < segments; ++i)
        AppendBigEndian<uint16_t>(out, 0); // no glyph index array
    return out;
}

// The face with the character map `pairs` (character, glyph) alone, named `family`; empty when
// the face has no TrueType outlines.
QByteArray TextMappedFile(const QRawFont& font, const QString& family, const std::map<char16_t, quint32>& pairs)
{
    std::vector<sfnt::Table> tables;
    for (const char* tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "post"}) {
        Bytes table = ToBytes(TableOf(font, tag));
        if (table.empty() && std::string_view(tag) != "post")
            return {};
        if (!table.empty())
            tables.push_back({sfnt::Tag(std::string_view(tag)), std::move(table)});
    }
    if (Bytes os2 = SoundOs2(TableOf(font, "OS/2")); !os2.empty())
        tables.push_back({sfnt::Tag("OS/2"), std::move(os2)});
    tables.push_back({sfnt::Tag("cmap"), BasicPlaneCmap(pairs)});
    tables.push_back({sfnt::Tag("name"), NameTable(family, PostScriptName(TableOf(font, "name")))});
    return sfnt::Write(std::move(tables));
}

// What a device that maps glyphs back to text by the face's character map reads each glyph of
// the face as: the lowest character of the basic plane the map gives it, as Qt's PDF engine
// writes its text map.
std::map<quint32, char16_t> GlyphReadings(const QRawFont& font)
{
    QString characters;
    characters.reserve(0xFFFF);
    for (char16_t c = 1; c < 0xFFFF; ++c)
        if (!QChar::isSurrogate(c))
            characters += QChar(c);
    std::vector<quint32> glyphs(static_cast<std::size_t>(characters.size()), 0);
    int count = static_cast<int>(characters.size());
    std::map<quint32, char16_t> readings;
    if (!font.glyphIndexesForChars(characters.constData(), count, glyphs.data(), &count))
        return readings;
    for (int i = 0; i < count; ++i)
        if (glyphs[static_cast<std::size_t>(i)] != 0)
            readings.emplace(glyphs[static_cast<std::size_t>(i)], characters[i].unicode());
    return readings;
}

// Makes faces for the pairs (glyph, character) no text face of the face holds yet, with the
// state locked: as few faces as hold them, one character a glyph and one glyph a character in
// each; false when one cannot be made.
bool MapTextLocked(State& state, PrintedFace& face, const QRawFont& font, const std::set<std::pair<quint32, char16_t>>& pairs)
{
    std::vector<std::map<char16_t, quint32>> wanted; // each new face's character → glyph
    std::vector<std::map<quint32, char16_t>> held;   // and its glyph → character
    for (const auto& [glyph, character] : pairs) {
        const bool made = std::any_of(face.TextPairs.begin(), face.TextPairs.end(), [&](const auto& each) {
            const auto found = each.find(glyph);
            return found != each.end() && found->second == character;
        });
        if (made)
            continue;
        std::size_t index = 0;
        while (index < wanted.size() && (wanted[index].contains(character) || held[index].contains(glyph)))
            ++index;
        if (index == wanted.size()) {
            wanted.emplace_back();
            held.emplace_back();
        }
        wanted[index].emplace(character, glyph);
        held[index].emplace(glyph, character);
    }
    for (std::size_t index = 0; index < wanted.size(); ++index) {
        const QString family = face.Name + QStringLiteral(" Text ") + QString::number(face.TextFaces.size() + 1);
        MadeFace added = AddFace(state, TextMappedFile(font, family, wanted[index]), family);
        if (added.Id < 0)
            return false;
        face.TextFaces.push_back(std::move(added));
        face.TextPairs.push_back(std::move(held[index]));
    }
    return true;
}

// The emboldened faces' maker of the face, made the first time, with the state locked; null
// when the face cannot be emboldened.
Emboldener* MakerOfLocked(State& state, PrintedFace& face, const QRawFont& font)
{
    EmboldenedGlyphs& bold = face.Bold;
    if (bold.Failed)
        return nullptr;
    if (!bold.Maker) {
        CopyOfLocked(state, face, font);
        SourceTables tables{ToBytes(TableOf(font, "head")), ToBytes(TableOf(font, "hhea")),
                            ToBytes(TableOf(font, "maxp")), SoundOs2(TableOf(font, "OS/2")),
                            ToBytes(TableOf(font, "post"))};
        bold.Maker = std::make_unique<Emboldener>(face.File, std::move(tables));
        if (face.File.isEmpty() || !bold.Maker->Valid()) {
            bold.Failed = true;
            return nullptr;
        }
    }
    return bold.Maker.get();
}

// Makes the glyphs of the face not yet emboldened into a face of their own (with those
// reserved, and with the first face the first letters), with the state locked; false when
// they cannot be made.
bool EmboldenLocked(State& state, PrintedFace& face, const QRawFont& font, const QList<quint32>& glyphs)
{
    EmboldenedGlyphs& bold = face.Bold;
    std::set<quint32> wanted;
    for (const quint32 glyph : glyphs)
        if (glyph != 0 && !bold.Glyphs.contains(glyph))
            wanted.insert(glyph);
    if (wanted.empty())
        return true;
    Emboldener* maker = MakerOfLocked(state, face, font);
    if (maker == nullptr)
        return false;
    for (const quint32 glyph : bold.Reserved)
        if (!bold.Glyphs.contains(glyph))
            wanted.insert(glyph);
    bold.Reserved.clear();
    if (bold.Faces.empty())
        for (const uint32_t glyph : maker->GlyphsOf(kFirstLetters))
            wanted.insert(glyph);
    std::erase_if(wanted, [&](quint32 glyph) { return glyph >= static_cast<quint32>(maker->GlyphCount()); });
    for (const quint32 glyph : glyphs)
        if (glyph != 0 && glyph >= static_cast<quint32>(maker->GlyphCount()))
            return false;
    if (state.EmboldenedGlyphs + static_cast<qsizetype>(wanted.size()) > state.MaxGlyphs)
        return false;
    const std::vector<uint32_t> made(wanted.begin(), wanted.end());
    const QString family = face.Name + QStringLiteral(" Emboldened ") + QString::number(bold.Faces.size() + 1);
    MadeFace added = AddFace(state, maker->Face(made, family), family);
    if (added.Id < 0)
        return false;
    const std::size_t index = bold.Faces.size();
    bold.Faces.push_back(std::move(added));
    for (std::size_t i = 0; i < made.size(); ++i)
        bold.Glyphs.emplace(made[i], std::make_pair(index, static_cast<quint32>(i + 1)));
    state.EmboldenedGlyphs += static_cast<int>(made.size());
    return true;
}

} // namespace

bool WritesTextWithItsFont(const QPainter& painter)
{
    // Qt's PDF engine writes a glyph run as text in its embedded font, and a stroked outline as
    // a path of every curve: a page of emboldened text as paths took hundreds of times the
    // bytes and tens of times the time of the same page in a real bold face.
    return DrawsIntoAPdf(painter);
}

QRawFont PrintedRawFont(const QRawFont& font)
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    PrintedFace* face = FaceOfLocked(state, font);
    if (face == nullptr)
        return {};
    return RawFontOf(CopyOfLocked(state, *face, font), font.pixelSize());
}

QRawFont UnhintedRawFont(const QRawFont& font)
{
    if (!font.isValid())
        return {};
    // Faces asked for last: a memo's runs ask for the same face run after run.
    struct Unhinted {
        QRawFont Source;
        QRawFont Face;
    };
    static std::mutex lock;
    static std::vector<Unhinted> recent; // at most kRecent, the newest last
    std::lock_guard guard(lock);
    for (const Unhinted& known : recent)
        if (known.Source == font)
            return known.Face;
    const QByteArray file = PrintedFile(font, font.familyName());
    QRawFont face = file.isEmpty() ? QRawFont() : QRawFont(file, font.pixelSize(), QFont::PreferNoHinting);
    if (!face.isValid())
        face = QRawFont();
    if (recent.size() >= kRecent)
        recent.erase(recent.begin());
    recent.push_back({font, face});
    return face;
}

std::vector<QGlyphRun> EmboldenedGlyphRuns(const QGlyphRun& run)
{
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    PrintedFace* face = FaceOfLocked(state, font);
    if (face == nullptr || !EmboldenLocked(state, *face, font, glyphs))
        return {};
    EmboldenedGlyphs& bold = face->Bold;
    if (bold.Faces.empty())
        return {};
    // The glyphs of each made face, in the run's order.
    std::vector<QList<quint32>> numbers(bold.Faces.size());
    std::vector<QList<QPointF>> places(bold.Faces.size());
    for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
        const auto [index, number] = glyphs[g] == 0 ? std::make_pair(std::size_t{0}, quint32{0}) : bold.Glyphs.at(glyphs[g]);
        numbers[index].append(number);
        places[index].append(positions[g]);
    }
    std::vector<QGlyphRun> runs;
    for (std::size_t index = 0; index < bold.Faces.size(); ++index) {
        if (numbers[index].isEmpty())
            continue;
        const QRawFont raw = RawFontOf(bold.Faces[index], font.pixelSize());
        if (!raw.isValid())
            return {};
        QGlyphRun made;
        made.setRawFont(raw);
        made.setGlyphIndexes(numbers[index]);
        made.setPositions(places[index]);
        runs.push_back(std::move(made));
    }
    return runs;
}

void ReserveEmboldenedGlyphs(const QRawFont& font, const QList<quint32>& glyphs)
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    PrintedFace* face = FaceOfLocked(state, font);
    if (face == nullptr)
        return;
    for (const quint32 glyph : glyphs)
        if (glyph != 0 && !face->Bold.Glyphs.contains(glyph))
            face->Bold.Reserved.insert(glyph);
}

std::vector<QGlyphRun> TextMappedGlyphRuns(const QGlyphRun& run, const std::vector<char16_t>& characters)
{
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    PrintedFace* face = FaceOfLocked(state, font);
    if (face == nullptr)
        return {};
    if (!face->Reads)
        face->Reads = GlyphReadings(font);
    // The glyphs that read as another character than they are drawn for.
    const auto wants = [&](qsizetype g) -> char16_t {
        if (g >= static_cast<qsizetype>(characters.size()) || glyphs[g] == 0 || characters[static_cast<std::size_t>(g)] == 0)
            return 0;
        const auto read = face->Reads->find(glyphs[g]);
        const char16_t wanted = characters[static_cast<std::size_t>(g)];
        return read != face->Reads->end() && read->second == wanted ? char16_t{0} : wanted;
    };
    std::set<std::pair<quint32, char16_t>> pairs;
    for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g)
        if (const char16_t wanted = wants(g); wanted != 0)
            pairs.emplace(glyphs[g], wanted);
    if (pairs.empty() || !MapTextLocked(state, *face, font, pairs))
        return {};
    // The glyphs in the run's order, a run for each stretch of one face (the run's own, or a text
    // face): a text extractor joins letters into words in the order they are written.
    std::vector<QGlyphRun> runs;
    std::size_t runFace = 0;
    QList<quint32> numbers;
    QList<QPointF> places;
    const auto close = [&] {
        if (numbers.isEmpty())
            return true;
        const QRawFont raw = runFace == 0 ? font : RawFontOf(face->TextFaces[runFace - 1], font.pixelSize());
        if (!raw.isValid())
            return false;
        QGlyphRun made;
        made.setRawFont(raw);
        made.setGlyphIndexes(numbers);
        made.setPositions(places);
        runs.push_back(std::move(made));
        numbers.clear();
        places.clear();
        return true;
    };
    for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
        std::size_t index = 0; // the run's own face; 1 + i the text face i
        if (const char16_t wanted = wants(g); wanted != 0)
            for (std::size_t i = 0; i < face->TextPairs.size() && index == 0; ++i)
                if (const auto held = face->TextPairs[i].find(glyphs[g]); held != face->TextPairs[i].end() && held->second == wanted)
                    index = i + 1;
        if (index != runFace && !close())
            return {};
        runFace = index;
        numbers.append(glyphs[g]);
        places.append(positions[g]);
    }
    if (!close())
        return {};
    return runs;
}

std::optional<char32_t> MirroredCharacter(const QRawFont& font, quint32 glyph, QStringView text)
{
    const QList<uint> codes = text.toUcs4();
    if (codes.size() != 1)
        return std::nullopt;
    const auto glyphOf = [&font](char32_t code) {
        const QString character = QString::fromUcs4(&code, 1);
        quint32 glyphs[2] = {0, 0};
        int count = 2;
        return font.glyphIndexesForChars(character.constData(), static_cast<int>(character.size()), glyphs, &count) &&
                       count == 1
                   ? glyphs[0]
                   : quint32(0);
    };
    const char32_t mirror = QChar::mirroredChar(codes[0]);
    if (mirror == codes[0] || glyphOf(codes[0]) == glyph || glyphOf(mirror) != glyph)
        return std::nullopt;
    return mirror;
}

void DrawFaceGlyphRun(QPainter& painter, const QPointF& origin, const QGlyphRun& run, double baselineY,
                      const TrpSynthesis& synthesis, const QColor& color)
{
    if (synthesis.Embolden && WritesTextWithItsFont(painter)) {
        // The face emboldened in its outlines, as the stroke draws it: text, at a real bold
        // face's cost.
        const std::vector<QGlyphRun> runs = EmboldenedGlyphRuns(run);
        if (!runs.empty()) {
            const TrpSynthesis slant{false, synthesis.Slant};
            for (const QGlyphRun& made : runs)
                DrawSynthesizedGlyphRun(painter, origin, made, baselineY, slant, color);
            return;
        }
    }
    DrawSynthesizedGlyphRun(painter, origin, run, baselineY, synthesis, color);
}

void ReleasePrintedFaces()
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    state.Recent.clear();
    std::vector<int> ids;
    for (auto& [key, face] : state.Faces) {
        if (face->Copy.Id >= 0)
            ids.push_back(face->Copy.Id);
        for (const MadeFace& made : face->TextFaces)
            ids.push_back(made.Id);
        for (const MadeFace& made : face->Bold.Faces)
            ids.push_back(made.Id);
    }
    // The raw fonts go first: a face is freed once nothing draws with it.
    state.ByCopy.clear();
    state.Faces.clear();
    for (const int id : ids)
        QFontDatabase::removeApplicationFont(id);
    state.MadeFaces = 0;
    state.EmboldenedGlyphs = 0;
    state.Bytes = 0;
}

void LimitMadeFaces(int faces, int emboldenedGlyphs)
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    state.MaxFaces = faces;
    state.MaxGlyphs = emboldenedGlyphs;
}

TrpMadeFacesUse MadeFacesUse()
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    return {state.MadeFaces, state.EmboldenedGlyphs, state.Bytes};
}
