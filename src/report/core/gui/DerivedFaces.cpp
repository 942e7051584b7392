#include "DerivedFaces.h"

#include "SyntheticFace.h"

#include "platform/ByteOrder.h"

#include <QCryptographicHash>
#include <QFont>
#include <QFontDatabase>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using platform::AppendBigEndian;
using platform::ReadBigEndian;
using platform::WriteBigEndian;

// Raw fonts of made faces kept, by face and size; past this they are made again from the faces
// added (a report may draw a face at any number of sizes).
constexpr std::size_t kMaxCachedSizes = 256;

// Faces made; past this no more are added (each stays in Qt's font list for the life of the
// process), and the roads draw as they would without them.
constexpr std::size_t kMaxFaces = 64;

constexpr uint32_t Tag(const char* name)
{
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) | (uint32_t(uint8_t(name[2])) << 8) |
           uint32_t(uint8_t(name[3]));
}

struct Table {
    uint32_t Tag = 0;
    Bytes Data;
};

// A TrueType font file of the tables. The table checksums stay 0: the face never leaves the
// process (Qt's PDF engine writes subsets of its own, with their own sums), and neither Qt nor
// FreeType reads them.
Bytes Sfnt(std::vector<Table> tables)
{
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.Tag < b.Tag; });
    const auto count = static_cast<uint16_t>(tables.size());
    uint16_t selector = 0;
    while ((2u << selector) <= count)
        ++selector;
    const auto range = static_cast<uint16_t>((1u << selector) * 16);
    Bytes out;
    AppendBigEndian<uint32_t>(out, 0x00010000);
    AppendBigEndian<uint16_t>(out, count);
    AppendBigEndian<uint16_t>(out, range);
    AppendBigEndian<uint16_t>(out, selector);
    AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(count * 16 - range));
    uint32_t offset = 12 + 16 * uint32_t(count);
    for (const Table& table : tables) {
        AppendBigEndian<uint32_t>(out, table.Tag);
        AppendBigEndian<uint32_t>(out, 0);
        AppendBigEndian<uint32_t>(out, offset);
        AppendBigEndian<uint32_t>(out, static_cast<uint32_t>(table.Data.size()));
        offset += static_cast<uint32_t>((table.Data.size() + 3) / 4 * 4);
    }
    for (const Table& table : tables) {
        out.insert(out.end(), table.Data.begin(), table.Data.end());
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

Bytes TableOf(const QRawFont& font, const char* tag)
{
    const QByteArray data = font.fontTable(tag);
    return Bytes(data.begin(), data.end());
}

// The tables of a face a made face copies as they are, besides those it makes: the outlines and
// their metrics, and what hints them.
void CopyTables(const QRawFont& font, std::initializer_list<const char*> tags, std::vector<Table>& tables)
{
    for (const char* tag : tags) {
        Bytes table = TableOf(font, tag);
        if (!table.empty())
            tables.push_back({Tag(tag), std::move(table)});
    }
}

// A name table of the family alone (family, subfamily, full name, PostScript name), in
// Windows' Unicode names.
Bytes NameTable(const QString& family)
{
    const QString postScript = QString(family).remove(u' ');
    const std::array<std::pair<uint16_t, QString>, 4> names = {{{1, family},
                                                                {2, QStringLiteral("Regular")},
                                                                {4, family},
                                                                {6, postScript}}};
    Bytes strings;
    Bytes out;
    AppendBigEndian<uint16_t>(out, 0);
    AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(names.size()));
    AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(6 + 12 * names.size()));
    for (const auto& [id, text] : names) {
        const auto at = static_cast<uint16_t>(strings.size());
        for (const QChar c : text)
            AppendBigEndian<uint16_t>(strings, c.unicode());
        AppendBigEndian<uint16_t>(out, 3);      // Windows
        AppendBigEndian<uint16_t>(out, 1);      // Unicode, the basic plane
        AppendBigEndian<uint16_t>(out, 0x409);  // English (United States)
        AppendBigEndian<uint16_t>(out, id);
        AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(strings.size() - at));
        AppendBigEndian<uint16_t>(out, at);
    }
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

// One emboldened glyph as a simple glyph (its composite parts flattened, no instructions), and
// its bounds; nothing for a glyph without contours or one that does not fit the format.
struct Glyph {
    Bytes Data;
    int XMin = 0, YMin = 0, XMax = 0, YMax = 0; // font units
    int Points = 0, Contours = 0;
};

std::optional<Glyph> SimpleGlyph(const FT_Outline& outline)
{
    if (outline.n_contours <= 0 || outline.n_points <= 0)
        return std::nullopt;
    Glyph glyph;
    glyph.Points = outline.n_points;
    glyph.Contours = outline.n_contours;
    glyph.XMin = glyph.YMin = std::numeric_limits<int>::max();
    glyph.XMax = glyph.YMax = std::numeric_limits<int>::min();
    std::vector<int> xs(static_cast<std::size_t>(outline.n_points));
    std::vector<int> ys(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        constexpr long kLimit = std::numeric_limits<int16_t>::max();
        const long x = outline.points[i].x;
        const long y = outline.points[i].y;
        if (x < -kLimit || x > kLimit || y < -kLimit || y > kLimit)
            return std::nullopt;
        xs[i] = static_cast<int>(x);
        ys[i] = static_cast<int>(y);
        glyph.XMin = std::min(glyph.XMin, xs[i]);
        glyph.YMin = std::min(glyph.YMin, ys[i]);
        glyph.XMax = std::max(glyph.XMax, xs[i]);
        glyph.YMax = std::max(glyph.YMax, ys[i]);
    }
    Bytes& out = glyph.Data;
    AppendBigEndian<int16_t>(out, static_cast<int16_t>(outline.n_contours));
    AppendBigEndian<int16_t>(out, static_cast<int16_t>(glyph.XMin));
    AppendBigEndian<int16_t>(out, static_cast<int16_t>(glyph.YMin));
    AppendBigEndian<int16_t>(out, static_cast<int16_t>(glyph.XMax));
    AppendBigEndian<int16_t>(out, static_cast<int16_t>(glyph.YMax));
    for (int c = 0; c < outline.n_contours; ++c)
        AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(outline.contours[c]));
    AppendBigEndian<uint16_t>(out, 0); // no instructions
    for (std::size_t i = 0; i < xs.size(); ++i)
        out.push_back(FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_ON ? 1 : 0);
    // Each coordinate a 16-bit step from the point before.
    for (const std::vector<int>* axis : {&xs, &ys}) {
        int previous = 0;
        for (const int v : *axis) {
            const int step = v - previous;
            if (step < std::numeric_limits<int16_t>::min() || step > std::numeric_limits<int16_t>::max())
                return std::nullopt;
            AppendBigEndian<int16_t>(out, static_cast<int16_t>(step));
            previous = v;
        }
    }
    out.resize((out.size() + 3) / 4 * 4, 0);
    return glyph;
}

struct FreeTypeLibrary {
    FT_Library Library = nullptr;
    FreeTypeLibrary() { FT_Init_FreeType(&Library); }
    ~FreeTypeLibrary() { FT_Done_FreeType(Library); }
};

struct FreeTypeFace {
    FT_Face Face = nullptr;
    ~FreeTypeFace() { FT_Done_Face(Face); }
};

// The emboldened face of the tables `font` holds, named `family`; empty when the face has no
// TrueType outlines.
QByteArray EmboldenedFile(const QRawFont& font, const QString& family)
{
    Bytes head = TableOf(font, "head");
    Bytes hhea = TableOf(font, "hhea");
    Bytes maxp = TableOf(font, "maxp");
    const Bytes hmtx = TableOf(font, "hmtx");
    const Bytes loca = TableOf(font, "loca");
    const Bytes glyf = TableOf(font, "glyf");
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 32 || hmtx.empty() || loca.empty() || glyf.empty())
        return {};
    std::vector<Table> source = {{Tag("head"), head}, {Tag("hhea"), hhea}, {Tag("maxp"), maxp},
                                 {Tag("hmtx"), hmtx}, {Tag("loca"), loca}, {Tag("glyf"), glyf}};
    const Bytes sourceFile = Sfnt(source);

    FreeTypeLibrary library;
    if (library.Library == nullptr)
        return {};
    FreeTypeFace face;
    if (FT_New_Memory_Face(library.Library, sourceFile.data(), static_cast<FT_Long>(sourceFile.size()), 0, &face.Face) != 0 ||
        !FT_IS_SCALABLE(face.Face) || face.Face->num_glyphs <= 0 || face.Face->num_glyphs > 0xFFFF)
        return {};
    const int unitsPerEm = face.Face->units_per_EM;
    const auto strength = static_cast<FT_Pos>(std::lround(EmboldenStrength(unitsPerEm)));
    const auto count = static_cast<uint16_t>(face.Face->num_glyphs);

    Bytes newGlyf;
    Bytes newLoca;
    Bytes newHmtx;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool bounded = false;
    int maxPoints = 0, maxContours = 0, maxAdvance = 0;
    for (uint16_t g = 0; g < count; ++g) {
        AppendBigEndian<uint32_t>(newLoca, static_cast<uint32_t>(newGlyf.size()));
        std::optional<Glyph> glyph;
        double advance = 0;
        if (FT_Load_Glyph(face.Face, g, FT_LOAD_NO_SCALE) == 0) {
            advance = static_cast<double>(face.Face->glyph->metrics.horiAdvance);
            if (face.Face->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
                FT_Outline_EmboldenXY(&face.Face->glyph->outline, strength, strength) == 0)
                glyph = SimpleGlyph(face.Face->glyph->outline);
        }
        const auto widened = static_cast<int>(std::lround(EmboldenedAdvance(advance, unitsPerEm)));
        const auto width = static_cast<uint16_t>(std::clamp(widened, 0, 0xFFFF));
        maxAdvance = std::max<int>(maxAdvance, width);
        AppendBigEndian<uint16_t>(newHmtx, width);
        AppendBigEndian<int16_t>(newHmtx, static_cast<int16_t>(glyph ? glyph->XMin : 0));
        if (!glyph)
            continue;
        newGlyf.insert(newGlyf.end(), glyph->Data.begin(), glyph->Data.end());
        maxPoints = std::max(maxPoints, glyph->Points);
        maxContours = std::max(maxContours, glyph->Contours);
        xMin = bounded ? std::min(xMin, glyph->XMin) : glyph->XMin;
        yMin = bounded ? std::min(yMin, glyph->YMin) : glyph->YMin;
        xMax = bounded ? std::max(xMax, glyph->XMax) : glyph->XMax;
        yMax = bounded ? std::max(yMax, glyph->YMax) : glyph->YMax;
        bounded = true;
    }
    AppendBigEndian<uint32_t>(newLoca, static_cast<uint32_t>(newGlyf.size()));

    WriteBigEndian<uint32_t>(head, 8, 0); // checkSumAdjustment, unused as the sums are
    WriteBigEndian<int16_t>(head, 36, static_cast<int16_t>(xMin));
    WriteBigEndian<int16_t>(head, 38, static_cast<int16_t>(yMin));
    WriteBigEndian<int16_t>(head, 40, static_cast<int16_t>(xMax));
    WriteBigEndian<int16_t>(head, 42, static_cast<int16_t>(yMax));
    WriteBigEndian<int16_t>(head, 50, 1); // long offsets
    WriteBigEndian<uint16_t>(hhea, 10, static_cast<uint16_t>(maxAdvance));
    WriteBigEndian<uint16_t>(hhea, 34, count);
    // A face of simple glyphs without instructions.
    WriteBigEndian<uint16_t>(maxp, 6, static_cast<uint16_t>(maxPoints));
    WriteBigEndian<uint16_t>(maxp, 8, static_cast<uint16_t>(maxContours));
    WriteBigEndian<uint16_t>(maxp, 10, 0);
    WriteBigEndian<uint16_t>(maxp, 12, 0);
    WriteBigEndian<uint16_t>(maxp, 26, 0);
    WriteBigEndian<uint16_t>(maxp, 28, 0);
    WriteBigEndian<uint16_t>(maxp, 30, 0);

    std::vector<Table> tables = {{Tag("head"), head},   {Tag("hhea"), hhea},    {Tag("maxp"), maxp},
                                 {Tag("hmtx"), newHmtx}, {Tag("loca"), newLoca}, {Tag("glyf"), newGlyf},
                                 {Tag("name"), NameTable(family)}};
    // The character map keeps every glyph's characters (a PDF writer's text map reads them);
    // the metrics of the face's OS/2 and post tables stand as they are.
    CopyTables(font, {"cmap", "OS/2", "post"}, tables);
    const Bytes file = Sfnt(std::move(tables));
    return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
}

// A character map of the face's characters that have a mirror image, each given its mirror
// image's glyph (format 4, one segment a character); empty when the face has none.
Bytes MirroredCmap(const QRawFont& font)
{
    std::vector<std::pair<uint16_t, uint16_t>> pairs; // character, glyph
    for (char32_t c = 1; c < 0xFFFF; ++c) {
        const char32_t mirror = QChar::mirroredChar(c);
        if (mirror == c || mirror > 0xFFFF)
            continue;
        const QString text = QString::fromUcs4(&mirror, 1);
        quint32 glyph = 0;
        int count = 1;
        if (font.glyphIndexesForChars(text.constData(), 1, &glyph, &count) && count == 1 && glyph != 0 && glyph <= 0xFFFF)
            pairs.emplace_back(static_cast<uint16_t>(c), static_cast<uint16_t>(glyph));
    }
    if (pairs.empty())
        return {};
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

// The face with the mirrored character map, named `family`; empty when the face has no
// TrueType outlines or no character with a mirror image.
QByteArray MirroredFile(const QRawFont& font, const QString& family)
{
    std::vector<Table> tables;
    CopyTables(font, {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "OS/2", "post", "cvt ", "fpgm", "prep"}, tables);
    for (const char* required : {"head", "hhea", "maxp", "hmtx", "loca", "glyf"})
        if (std::none_of(tables.begin(), tables.end(), [&](const Table& t) { return t.Tag == Tag(required); }))
            return {};
    Bytes cmap = MirroredCmap(font);
    if (cmap.empty())
        return {};
    tables.push_back({Tag("cmap"), std::move(cmap)});
    tables.push_back({Tag("name"), NameTable(family)});
    const Bytes file = Sfnt(std::move(tables));
    return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
}

using FaceMaker = QByteArray (*)(const QRawFont& font, const QString& family);

// The raw fonts asked for last, and what was made of each: a run after run of one memo's face
// finds it here without reading the face's tables again.
constexpr std::size_t kRecent = 32;

struct RecentFace {
    const char* Kind = nullptr;
    QRawFont Source;
    QRawFont Made;
};

struct State {
    std::mutex Lock;
    std::map<QByteArray, QString> Families;                   // kind and face → the family made; empty: none
    std::map<std::pair<QString, double>, QRawFont> RawFonts;  // family made, and size
    std::vector<RecentFace> Recent;                            // at most kRecent, the newest last
};

State& GlobalState()
{
    static State state;
    return state;
}

// The raw font of the face `make` makes of `font`'s face (a kind of made face, named in
// `kind`), added to Qt's font list the first time, at the size of `font`.
QRawFont MadeRawFont(const QRawFont& font, const char* kind, FaceMaker make);

QRawFont RecentRawFont(const QRawFont& font, const char* kind, FaceMaker make)
{
    if (!font.isValid())
        return {};
    {
        State& state = GlobalState();
        std::lock_guard guard(state.Lock);
        for (const RecentFace& recent : state.Recent)
            if (recent.Kind == kind && recent.Source == font)
                return recent.Made;
    }
    QRawFont made = MadeRawFont(font, kind, make);
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    if (state.Recent.size() >= kRecent)
        state.Recent.erase(state.Recent.begin());
    state.Recent.push_back({kind, font, made});
    return made;
}

QRawFont MadeRawFont(const QRawFont& font, const char* kind, FaceMaker make)
{
    // The face as the tables that name and measure it, and its character map.
    const QByteArray key = QByteArray(kind) + '\0' + font.fontTable("head") + font.fontTable("name") +
                           font.fontTable("maxp") + font.fontTable("cmap");
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    auto family = state.Families.find(key);
    if (family == state.Families.end()) {
        QString name;
        if (state.Families.size() < kMaxFaces) {
            const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().left(8);
            name = font.familyName() + u' ' + QString::fromLatin1(kind) + u' ' + QString::fromLatin1(digest);
            const QByteArray file = make(font, name);
            const int id = file.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(file);
            if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(name))
                name.clear();
        }
        family = state.Families.emplace(key, name).first;
    }
    if (family->second.isEmpty())
        return {};
    const auto sized = std::make_pair(family->second, font.pixelSize());
    if (auto found = state.RawFonts.find(sized); found != state.RawFonts.end())
        return found->second;
    QFont qfont(family->second);
    qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize()))));
    qfont.setHintingPreference(QFont::PreferNoHinting);
    qfont.setStyleStrategy(QFont::NoFontMerging);
    QRawFont raw = QRawFont::fromFont(qfont);
    if (raw.familyName() != family->second)
        return {};
    raw.setPixelSize(font.pixelSize());
    if (state.RawFonts.size() >= kMaxCachedSizes)
        state.RawFonts.clear();
    state.RawFonts.emplace(sized, raw);
    return raw;
}

} // namespace

QRawFont EmboldenedRawFont(const QRawFont& font)
{
    return RecentRawFont(font, "Emboldened", EmboldenedFile);
}

QRawFont MirroredRawFont(const QRawFont& font)
{
    return RecentRawFont(font, "Mirrored", MirroredFile);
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
