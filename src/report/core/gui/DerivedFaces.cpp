#include "DerivedFaces.h"

#include "DerivedFaces_internal.h"
#include "DeviceKind.h"
#include "RecentlyUsed.h"

#include "platform/ByteOrder.h"
#include "report/core/SfntFile.h"

#include <QCryptographicHash>
#include <QFont>
#include <QFontDatabase>
#include <QHashFunctions>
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
constexpr qsizetype kRecentFaces = 32;
// Faces read without their hinting programs kept, by the bytes of their files: a memo's runs ask
// for the same face run after run, and a face may be one of many megabytes.
constexpr qsizetype kUnhintedBytes = qsizetype{64} << 20;

// What a made-up bold's first face holds besides the glyphs asked for: a report's letters,
// digits and marks (Latin, Cyrillic, dashes, quotes, the numero sign), so that most reports'
// bold takes one face.
const std::vector<std::pair<char32_t, char32_t>> kFirstLetters = {
    {0x20, 0x7E}, {0xA0, 0xFF}, {0x400, 0x45F}, {0x2013, 0x2014}, {0x2018, 0x201E}, {0x2026, 0x2026}, {0x2116, 0x2116}};

// Faces of one kind made of a face's glyphs that hold just the glyphs asked for; each face made
// after them also takes every glyph of the blocks of glyph numbers its glyphs fall in, of
// kGrowthBlock glyphs at first and twice as many with each face after, so that a face's glyphs
// take some ten faces at most however they come.
constexpr std::size_t kExactFaces = 8;
constexpr uint32_t kGrowthBlock = 64;

// A face added to Qt's font list.
struct MadeFace {
    int Id = -1;    // Qt's application font; -1: none could be made
    QString Family; // its family, no other face's
    qint64 Bytes = 0;
    std::map<double, QRawFont> Sizes;
    // A made face's characters that stand for others past the basic plane (which a device
    // mapping glyphs back to text by the basic plane cannot read), and its PostScript name, by
    // which a written file names it (PrintedPrivateReadings).
    std::map<char16_t, char32_t> Private;
    QByteArray PostScript;
};

// A glyph of the face and the character it is to read as (0: none).
using GlyphReading = std::pair<quint32, char32_t>;

// The first of the values that stand for several characters (PrintedSequence): past Unicode's last.
constexpr char32_t kFirstSequence = 0x110000;

// The first of the characters a made face gives glyphs that stand for characters past the basic
// plane, and the last: the private use area, where no face made of glyphs has another.
constexpr char16_t kFirstPrivate = 0xE000;
constexpr char16_t kLastPrivate = 0xF8FF;

// A PostScript name of a made face, as a PDF names it: the letters and digits of ASCII of the
// name of the face it is made of (its family and digest), cut from the front where the whole
// would pass the 63 characters a name holds, so that the digest and `made` (the made face's
// kind and number) keep every face's name its own.
QByteArray AsciiPostScript(const QString& name, const QByteArray& made)
{
    QByteArray ascii;
    for (const QChar c : name)
        if (c.unicode() < 0x80 && c.isLetterOrNumber())
            ascii += char(c.unicode());
    return ascii.right(63 - made.size()) + made;
}

// The faces made of a face's glyphs of one kind (emboldened, or as they are to read as other
// characters), and the face and number of each glyph made.
struct MadeGlyphs {
    std::vector<MadeFace> Faces;
    std::map<GlyphReading, std::pair<std::size_t, quint32>> Glyphs; // → face, its number there
    std::set<GlyphReading> Reserved;                                // asked to be made with the next
};

// One face a print drew with, and what was made of it.
struct PrintedFace {
    QByteArray Key;   // the tables that name and measure it, and its character map
    QString Name;     // its family and a digest, which the made faces' families start with
    QByteArray File;  // the printed copy's file; FreeType reads the made glyphs from it
    MadeFace Copy;
    bool CopyTried = false;
    std::optional<std::map<quint32, char16_t>> Reads; // what a device reads each glyph of the face as
    std::unique_ptr<GlyphFaceMaker> Maker;
    bool MakerFailed = false;
    MadeGlyphs Emboldened;
    MadeGlyphs Mapped;
};

struct RecentFace {
    QRawFont Source;
    PrintedFace* Face = nullptr;
};

struct UnhintedFace {
    QRawFont Source;
    QRawFont Face;
    qsizetype Bytes = 0;
};

// A key the recently-used lists file a raw font under; the font itself tells them apart.
size_t KeyOf(const QRawFont& font)
{
    return qHashMulti(0, font.familyName(), font.styleName(), font.pixelSize(), font.weight());
}

struct State {
    std::recursive_mutex Lock;
    std::map<QByteArray, std::unique_ptr<PrintedFace>> Faces;
    std::map<QString, PrintedFace*> ByCopy; // a printed copy's family: the face it is a copy of
    TrpRecentlyUsed<RecentFace> Recent{kRecentFaces, [](const RecentFace&) { return qsizetype{1}; }};
    TrpRecentlyUsed<UnhintedFace> Unhinted{kUnhintedBytes, [](const UnhintedFace& face) { return face.Bytes; }};
    int MaxFaces = kMaxMadeFaces;
    int MaxGlyphs = kMaxMadeGlyphs;
    int MadeFaces = 0;        // made of glyphs in this print
    int Copies = 0;           // printed copies in this print
    int EmboldenedGlyphs = 0; // in this print
    int MappedGlyphs = 0;     // in this print
    qint64 Bytes = 0;
    bool BoundMet = false;
    // The several characters a glyph reads as in this print (PrintedSequence): the first is
    // kFirstSequence.
    std::map<std::u32string, char32_t> SequenceIds;
    std::vector<std::u32string> Sequences;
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

// Adds the file to Qt's font list as `family`.
MadeFace AddFace(State& state, const QByteArray& file, const QString& family)
{
    MadeFace made;
    made.Family = family;
    if (file.isEmpty())
        return made;
    const int id = QFontDatabase::addApplicationFontFromData(file);
    if (id < 0)
        return made;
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
    const size_t recentKey = KeyOf(font);
    if (const RecentFace* recent = state.Recent.Find(recentKey, [&](const RecentFace& r) { return r.Source == font; }))
        return recent->Face;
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
    state.Recent.Add(recentKey, RecentFace{font, found->second.get()});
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

// The face's printed copy, made the first time, with the state locked.
MadeFace& CopyOfLocked(State& state, PrintedFace& face, const QRawFont& font)
{
    if (!face.CopyTried) {
        face.CopyTried = true;
        const QString family = face.Name + QStringLiteral(" Printed");
        face.File = PrintedFile(font, family);
        face.Copy = AddFace(state, face.File, family);
        if (face.Copy.Id < 0) {
            face.File.clear();
        } else {
            ++state.Copies;
            state.ByCopy.emplace(family, &face);
        }
    }
    return face.Copy;
}

// What a device reads each glyph of the face as, read the first time, with the state locked.
const std::map<quint32, char16_t>& ReadsOfLocked(PrintedFace& face, const QRawFont& font)
{
    if (!face.Reads)
        face.Reads = GlyphReadings(font);
    return *face.Reads;
}

char16_t ReadingOf(const std::map<quint32, char16_t>& reads, quint32 glyph)
{
    const auto found = reads.find(glyph);
    return found != reads.end() ? found->second : char16_t{0};
}

// The maker of the face's glyph faces, made the first time, with the state locked; null when
// the face's glyphs cannot be made into faces.
GlyphFaceMaker* MakerOfLocked(State& state, PrintedFace& face, const QRawFont& font)
{
    if (face.MakerFailed)
        return nullptr;
    if (!face.Maker) {
        CopyOfLocked(state, face, font);
        SourceTables tables{ToBytes(TableOf(font, "head")), ToBytes(TableOf(font, "hhea")),
                            ToBytes(TableOf(font, "maxp")), SoundOs2(TableOf(font, "OS/2")),
                            ToBytes(TableOf(font, "post"))};
        face.Maker = std::make_unique<GlyphFaceMaker>(face.File, std::move(tables));
        if (face.File.isEmpty() || !face.Maker->Valid()) {
            face.MakerFailed = true;
            return nullptr;
        }
    }
    return face.Maker.get();
}

// The glyphs `wanted` (with those reserved) made into faces of their own, as few as hold them
// with no character twice in one, with the state locked. An emboldened kind's first face takes
// the face's first letters too, and every face of a kind past its first few the whole blocks its
// glyphs fall in (as the face reads them); a kind read as other characters takes what it is
// asked for. False when they cannot be made, or only past the
// print's bounds (which is then noted).
bool MakeGlyphsLocked(State& state, PrintedFace& face, const QRawFont& font, std::set<GlyphReading> wanted, bool emboldened)
{
    MadeGlyphs& kind = emboldened ? face.Emboldened : face.Mapped;
    GlyphFaceMaker* maker = MakerOfLocked(state, face, font);
    if (maker == nullptr)
        return false;
    const auto count = static_cast<quint32>(maker->GlyphCount());
    for (const GlyphReading& asked : wanted)
        if (asked.first >= count)
            return false;
    for (const GlyphReading& reserved : kind.Reserved)
        if (reserved.first < count && !kind.Glyphs.contains(reserved))
            wanted.insert(reserved);
    kind.Reserved.clear();
    // Glyphs the print is likely to draw next, made now while they cost a face no more.
    std::set<GlyphReading> likely;
    const std::map<quint32, char16_t>& reads = ReadsOfLocked(face, font);
    const auto addLikely = [&](quint32 glyph) {
        const GlyphReading reading(glyph, ReadingOf(reads, glyph));
        if (glyph != 0 && glyph < count && !wanted.contains(reading) && !kind.Glyphs.contains(reading))
            likely.insert(reading);
    };
    if (emboldened && kind.Faces.empty())
        for (const uint32_t glyph : maker->GlyphsOf(kFirstLetters))
            addLikely(glyph);
    if (emboldened && kind.Faces.size() >= kExactFaces) {
        const std::size_t doubling = std::min<std::size_t>(kind.Faces.size() - kExactFaces, 16);
        const uint32_t block = kGrowthBlock << doubling;
        std::set<uint32_t> blocks;
        for (const GlyphReading& asked : wanted)
            blocks.insert(asked.first / block);
        for (const uint32_t b : blocks)
            for (uint32_t glyph = b * block; glyph < std::min<uint64_t>(uint64_t{b + 1} * block, count); ++glyph)
                addLikely(glyph);
    }
    int& made = emboldened ? state.EmboldenedGlyphs : state.MappedGlyphs;
    const qsizetype room = qsizetype{state.MaxGlyphs} - state.EmboldenedGlyphs - state.MappedGlyphs;
    if (static_cast<qsizetype>(wanted.size()) > room) {
        state.BoundMet = true;
        return false;
    }
    if (static_cast<qsizetype>(wanted.size() + likely.size()) <= room)
        wanted.insert(likely.begin(), likely.end());
    // As few faces as hold them: a character reads as one glyph of a face. A character past the
    // basic plane reads as a private one of the face, which the written file names it by.
    std::vector<std::vector<MadeGlyph>> faces;
    std::vector<std::set<char16_t>> characters;
    std::vector<std::map<char16_t, char32_t>> privates;
    std::vector<char32_t> nextPrivate; // of each face: the first private character not yet taken
    std::vector<std::vector<GlyphReading>> readings;
    for (const GlyphReading& glyph : wanted) {
        // A face's empty box (its glyph 0) reads as its letter by a private character too: a made
        // face whose character map gave it the letter would be taken for a face that draws it.
        const bool basic = glyph.second <= 0xFFFF && glyph.first != 0;
        std::size_t index = 0;
        for (; index < faces.size() && glyph.second != 0; ++index) {
            if (basic ? !characters[index].contains(static_cast<char16_t>(glyph.second)) : nextPrivate[index] <= kLastPrivate)
                break;
        }
        if (index == faces.size()) {
            faces.emplace_back();
            characters.emplace_back();
            privates.emplace_back();
            nextPrivate.push_back(kFirstPrivate);
            readings.emplace_back();
        }
        char16_t code = static_cast<char16_t>(glyph.second);
        if (!basic) {
            code = static_cast<char16_t>(nextPrivate[index]);
            privates[index].emplace(code, glyph.second);
        }
        faces[index].push_back({glyph.first, code});
        readings[index].push_back(glyph);
        if (code != 0)
            characters[index].insert(code);
        while (nextPrivate[index] <= kLastPrivate && characters[index].contains(static_cast<char16_t>(nextPrivate[index])))
            ++nextPrivate[index];
    }
    if (state.MadeFaces + static_cast<qsizetype>(faces.size()) > state.MaxFaces) {
        state.BoundMet = true;
        return false;
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const std::vector<MadeGlyph>& glyphs = faces[f];
        const QString family = face.Name + (emboldened ? QStringLiteral(" Emboldened ") : QStringLiteral(" Text ")) +
                               QString::number(kind.Faces.size() + 1);
        const QByteArray postScript = AsciiPostScript(face.Name, (emboldened ? "Emboldened" : "Text") +
                                                                     QByteArray::number(kind.Faces.size() + 1));
        MadeFace added = AddFace(state, maker->Face(glyphs, emboldened, family, QString::fromLatin1(postScript)), family);
        if (added.Id < 0)
            return false;
        added.Private = std::move(privates[f]);
        added.PostScript = postScript;
        ++state.MadeFaces;
        const std::size_t index = kind.Faces.size();
        kind.Faces.push_back(std::move(added));
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            kind.Glyphs.emplace(readings[f][i], std::make_pair(index, static_cast<quint32>(i + 1)));
        made += static_cast<int>(glyphs.size());
    }
    return true;
}

// What each glyph of a run of the face is to read as: the character given, or as the face
// reads it; and whether the glyph must be drawn in a made face to read so (or be emboldened).
struct WantedReading {
    GlyphReading Reading;
    bool Made = false;
};

std::vector<WantedReading> WantedReadings(const std::map<quint32, char16_t>& reads, const QList<quint32>& glyphs,
                                          const std::vector<char32_t>& characters, bool emboldened)
{
    std::vector<WantedReading> wanted(static_cast<std::size_t>(glyphs.size()));
    for (qsizetype g = 0; g < glyphs.size(); ++g) {
        const quint32 glyph = glyphs[g];
        const char32_t own = ReadingOf(reads, glyph);
        const char32_t given = g < static_cast<qsizetype>(characters.size()) ? characters[static_cast<std::size_t>(g)] : 0;
        const char32_t reading = given != 0 ? given : own;
        // The empty box a face draws for a letter it lacks (its glyph 0) is made too where the
        // text gives its letter: it reads back as that letter, as the export's box does.
        const bool made = (glyph != 0 || reading != 0) && (emboldened || reading != own);
        wanted[static_cast<std::size_t>(g)] = {GlyphReading(glyph, reading), made};
    }
    return wanted;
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
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    const size_t key = KeyOf(font);
    if (const UnhintedFace* known = state.Unhinted.Find(key, [&](const UnhintedFace& u) { return u.Source == font; }))
        return known->Face;
    const QByteArray file = PrintedFile(font, font.familyName());
    QRawFont face = file.isEmpty() ? QRawFont() : QRawFont(file, font.pixelSize(), QFont::PreferNoHinting);
    if (!face.isValid())
        face = QRawFont();
    state.Unhinted.Add(key, UnhintedFace{font, face, file.size()});
    return face;
}

std::vector<QGlyphRun> MadeGlyphRuns(const QGlyphRun& run, const std::vector<char32_t>& characters, bool emboldened)
{
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    PrintedFace* face = FaceOfLocked(state, font);
    if (face == nullptr)
        return {};
    const std::vector<WantedReading> wanted = WantedReadings(ReadsOfLocked(*face, font), glyphs, characters, emboldened);
    MadeGlyphs& kind = emboldened ? face->Emboldened : face->Mapped;
    std::set<GlyphReading> missing;
    for (const WantedReading& glyph : wanted)
        if (glyph.Made && !kind.Glyphs.contains(glyph.Reading))
            missing.insert(glyph.Reading);
    if (!missing.empty() && !MakeGlyphsLocked(state, *face, font, std::move(missing), emboldened))
        return {};
    if (kind.Faces.empty())
        return {};
    // The glyphs in the run's order, a run for each stretch of one face (the run's own, or a made
    // face): a text extractor joins letters into words in the order they are written. A glyph
    // no face has (0) and no letter is given goes with the face before it, whose glyph 0 it is.
    std::vector<QGlyphRun> runs;
    std::size_t runFace = 0; // 0: the run's own face; 1 + i: the made face i
    QList<quint32> numbers;
    QList<QPointF> places;
    const auto close = [&] {
        if (numbers.isEmpty())
            return true;
        const QRawFont raw = runFace == 0 ? font : RawFontOf(kind.Faces[runFace - 1], font.pixelSize());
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
    bool anyMade = false;
    for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
        const WantedReading& glyph = wanted[static_cast<std::size_t>(g)];
        std::size_t index = 0;
        quint32 number = glyph.Reading.first;
        if (glyph.Made) {
            const auto [madeFace, madeNumber] = kind.Glyphs.at(glyph.Reading);
            index = madeFace + 1;
            number = madeNumber;
            anyMade = true;
        } else if (glyph.Reading.first == 0 && emboldened) {
            index = runFace != 0 ? runFace : 1;
        }
        if (index != runFace && !close())
            return {};
        runFace = index;
        numbers.append(number);
        places.append(positions[g]);
    }
    if (!close() || !anyMade)
        return {};
    return runs;
}

void ReserveMadeGlyphs(const QRawFont& font, const QList<quint32>& glyphs, const std::vector<char32_t>& characters,
                       bool emboldened)
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    PrintedFace* face = FaceOfLocked(state, font);
    if (face == nullptr)
        return;
    MadeGlyphs& kind = emboldened ? face->Emboldened : face->Mapped;
    for (const WantedReading& glyph : WantedReadings(ReadsOfLocked(*face, font), glyphs, characters, emboldened))
        if (glyph.Made && !kind.Glyphs.contains(glyph.Reading))
            kind.Reserved.insert(glyph.Reading);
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
                      const TrpSynthesis& synthesis, const QColor& color, const std::vector<char32_t>& characters)
{
    if (WritesTextWithItsFont(painter) && (synthesis.Embolden || !characters.empty())) {
        // The glyphs emboldened in their outlines, as the stroke draws them, and read as the text
        // has them: text, at a real face's cost.
        const std::vector<QGlyphRun> runs = MadeGlyphRuns(run, characters, synthesis.Embolden);
        if (!runs.empty()) {
            const TrpSynthesis slant{false, synthesis.Slant};
            for (const QGlyphRun& made : runs)
                DrawSynthesizedGlyphRun(painter, origin, made, baselineY, slant, color, UnhintedRawFont);
            return;
        }
    }
    DrawSynthesizedGlyphRun(painter, origin, run, baselineY, synthesis, color, UnhintedRawFont);
}

char32_t PrintedSequence(const std::u32string& characters)
{
    if (characters.size() == 1)
        return characters.front();
    if (characters.empty())
        return 0;
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    const auto [at, added] =
        state.SequenceIds.emplace(characters, kFirstSequence + static_cast<char32_t>(state.Sequences.size()));
    if (added)
        state.Sequences.push_back(characters);
    return at->second;
}

std::map<QByteArray, std::map<char16_t, std::u32string>> PrintedPrivateReadings()
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    std::map<QByteArray, std::map<char16_t, std::u32string>> readings;
    for (const auto& [key, face] : state.Faces)
        for (const MadeGlyphs* kind : {&face->Emboldened, &face->Mapped})
            for (const MadeFace& made : kind->Faces) {
                if (made.Private.empty())
                    continue;
                std::map<char16_t, std::u32string>& own = readings[made.PostScript];
                for (const auto& [code, reading] : made.Private) {
                    const std::size_t sequence = reading >= kFirstSequence ? reading - kFirstSequence : state.Sequences.size();
                    own.emplace(code, sequence < state.Sequences.size() ? state.Sequences[sequence] : std::u32string(1, reading));
                }
            }
    return readings;
}

void ReleasePrintedFaces()
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    state.Recent.Clear();
    state.Unhinted.Clear();
    std::vector<int> ids;
    for (auto& [key, face] : state.Faces) {
        if (face->Copy.Id >= 0)
            ids.push_back(face->Copy.Id);
        for (const MadeGlyphs* kind : {&face->Emboldened, &face->Mapped})
            for (const MadeFace& made : kind->Faces)
                ids.push_back(made.Id);
    }
    // The raw fonts go first: a face is freed once nothing draws with it.
    state.ByCopy.clear();
    state.Faces.clear();
    for (const int id : ids)
        QFontDatabase::removeApplicationFont(id);
    state.MadeFaces = 0;
    state.Copies = 0;
    state.EmboldenedGlyphs = 0;
    state.MappedGlyphs = 0;
    state.Bytes = 0;
    state.BoundMet = false;
    state.SequenceIds.clear();
    state.Sequences.clear();
}

void LimitMadeFaces(int faces, int glyphs)
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    state.MaxFaces = faces;
    state.MaxGlyphs = glyphs;
}

TrpMadeFacesUse MadeFacesUse()
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    qint64 sequenceBytes = 0;
    for (const std::u32string& sequence : state.Sequences)
        sequenceBytes += static_cast<qint64>(sequence.size() * sizeof(char32_t));
    return {state.MadeFaces, state.Copies, state.EmboldenedGlyphs, state.MappedGlyphs, state.Bytes,
            static_cast<int>(state.Unhinted.Count()), state.Unhinted.HeldSize(), state.BoundMet, state.MaxFaces,
            state.MaxGlyphs, static_cast<int>(state.Sequences.size()), sequenceBytes};
}
