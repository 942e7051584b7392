#include "rpFontResolver.h"

#include "rpFontResolver_internal.h"

#include "platform/ByteOrder.h"
#include "report/core/InputFiles.h"
#include "report/core/SfntFile.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QGuiApplication>

#include <fontconfig/fcfreetype.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace fontresolver;

namespace {

// The default sans face, what fontconfig gives a name it knows nothing of, the Debian package
// that installs it and a file of that package: a refusal names the package only where that
// file is missing (fontconfig may list nothing for other reasons, a configuration of its own).
struct DefaultFace {
    const char* Family;
    const char* Package;
    const char* File;
};
const DefaultFace kDefaultFamily = {"DejaVu Sans", "fonts-dejavu-core", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

// The style's name in the model's texts.
QString StyleText(bool bold, bool italic)
{
    if (bold && italic)
        return ResourceText(u"fnStyleBoldItalic", {});
    if (bold)
        return ResourceText(u"fnStyleBold", {});
    if (italic)
        return ResourceText(u"fnStyleItalic", {});
    return ResourceText(u"fnStyleRegular", {});
}

bool SameFamilyAndStyle(const SortedFace& a, const SortedFace& b)
{
    return a.Families.contains(b.Face.Family) && a.FcWeight == b.FcWeight && a.FcSlant == b.FcSlant &&
           a.FcWidth == b.FcWidth;
}

// Whether a font of fontconfig's has outlines: a face of colour pictures only (a colour emoji
// face, TrueType tables without glyf) is no face the layout can draw, paper print or the PDF
// export embed, and is passed over as quietly as a face in other outlines.
bool HasOutlines(FcPattern* font)
{
    FcBool outline = FcTrue;
    return FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || outline != FcFalse;
}

// The face of a font of fontconfig's sort, when it may draw a report's text; its characters
// only when asked for (a copy kept for the life of the program).
std::optional<SortedFace> SortedFaceOf(FcPattern* font, bool withCharset)
{
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    FcCharSet* charset = nullptr;
    int index = 0;
    FcBool variable = FcFalse;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        qstrcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 ||
        FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
        return std::nullopt;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcPatternGetBool(font, FC_VARIABLE, 0, &variable);
    // Every face of a collection is drawn; a variable font's named instances (an index above
    // 0xFFFF) are not, nor the variable font itself.
    if (index < 0 || index > 0xFFFF || variable || !HasOutlines(font))
        return std::nullopt;
    SortedFace sorted;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &sorted.FcWeight);
    FcPatternGetInteger(font, FC_SLANT, 0, &sorted.FcSlant);
    FcPatternGetInteger(font, FC_WIDTH, 0, &sorted.FcWidth);
    sorted.Face.Weight = static_cast<int>(FcWeightToOpenTypeDouble(sorted.FcWeight) + 0.5);
    sorted.Face.Italic = sorted.FcSlant != FC_SLANT_ROMAN;
    sorted.Face.FileName = QString::fromUtf8(reinterpret_cast<const char*>(file));
    sorted.Face.FaceIndex = index;
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        sorted.Families << QString::fromUtf8(reinterpret_cast<const char*>(family));
    if (sorted.Families.isEmpty())
        return std::nullopt;
    sorted.Face.Family = sorted.Families.front();
    if (withCharset) {
        sorted.Charset = FcCharSetCopy(charset);
        FcPatternReference(font);
        sorted.Font = font;
    }
    return sorted;
}

// FreeType, for reading a face's names and tables, with the state locked; made once.
FT_Library FreeTypeLocked()
{
    static FT_Library library = nullptr;
    if (library == nullptr && FT_Init_FreeType(&library) != 0)
        library = nullptr;
    return library;
}

// A face of a font file as FreeType opens it, closed when it goes out of scope.
struct OpenFace {
    FT_Face Face = nullptr;
    OpenFace(const QByteArray& data, int faceIndex)
    {
        FT_Library library = FreeTypeLocked();
        if (library != nullptr &&
            FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.constData()),
                               static_cast<FT_Long>(data.size()), faceIndex, &Face) != 0)
            Face = nullptr;
    }
    ~OpenFace()
    {
        if (Face != nullptr)
            FT_Done_Face(Face);
    }
    OpenFace(const OpenFace&) = delete;
    OpenFace& operator=(const OpenFace&) = delete;
};

// The first family a face names, as fontconfig reads the names of a face it lists: every
// language and encoding of the name table, in Unicode (Qt's family name is FreeType's, which
// gives each letter outside ASCII as '?', so a family named in Cyrillic never matched the
// family fontconfig lists). Empty when it names none.
QString FirstFamily(FT_Face face, const QString& fileName, int faceIndex)
{
    const QByteArray file = fileName.toUtf8();
    FcPattern* read = FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(file.constData()),
                                          static_cast<unsigned>(faceIndex), nullptr);
    if (read == nullptr)
        return {};
    FcChar8* family = nullptr;
    QString first;
    if (FcPatternGetString(read, FC_FAMILY, 0, &family) == FcResultMatch)
        first = QString::fromUtf8(reinterpret_cast<const char*>(family));
    FcPatternDestroy(read);
    return first;
}

// A collection's face after its first as a font file of its own: its tables, as FreeType finds
// them through the face's directory, framed anew. Empty when a table does not read or the
// tables add up to more than the file (a directory naming one table many times over).
QByteArray OwnFontFile(FT_Face face, qsizetype fileSize)
{
    FT_ULong count = 0;
    if (FT_Sfnt_Table_Info(face, 0, nullptr, &count) != 0)
        return {};
    std::vector<sfnt::Table> tables;
    qsizetype total = 0;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_ULong tag = 0;
        FT_ULong length = 0;
        if (FT_Sfnt_Table_Info(face, i, &tag, &length) != 0)
            return {};
        if (length > static_cast<FT_ULong>(fileSize - total))
            return {};
        total += static_cast<qsizetype>(length);
        std::vector<uint8_t> bytes(length);
        FT_ULong read = length;
        if (length > 0 && (FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &read) != 0 || read != length))
            return {};
        tables.push_back({static_cast<uint32_t>(tag), std::move(bytes)});
    }
    return sfnt::Write(std::move(tables));
}

// Why a face's glyph outlines do not hold together, in the model's words; empty when they do,
// or when its tables cannot be found (the other checks speak of those). `data` is a font file
// or a collection, `faceIndex` the face's place there. Every entry of its outlines' index (loca)
// must lie in order within its outlines (glyf), and glyf within the file: a face cut short, or
// whose index points past its outlines, draws some letters as nothing or as another's outline
// and cannot be embedded whole.
QString GlyphTablesFault(const QByteArray& data, int faceIndex)
{
    const std::span<const uint8_t> bytes = platform::ByteSpan(data);
    try {
        std::size_t directory = 0;
        if (bytes.size() >= 4 && data.startsWith("ttcf")) {
            const uint32_t faces = platform::ReadBigEndian<uint32_t>(bytes, 8);
            if (faceIndex < 0 || static_cast<uint32_t>(faceIndex) >= faces)
                return {};
            directory = platform::ReadBigEndian<uint32_t>(bytes, 12 + 4 * std::size_t(faceIndex));
        }
        const uint16_t tables = platform::ReadBigEndian<uint16_t>(bytes, directory + 4);
        struct Place {
            uint64_t Offset = 0;
            uint64_t Length = 0;
            bool Found = false;
        };
        Place head, maxp, loca, glyf;
        for (uint16_t i = 0; i < tables; ++i) {
            const std::size_t record = directory + sfnt::kOffsetTableSize + sfnt::kTableRecordSize * i;
            const uint32_t tag = platform::ReadBigEndian<uint32_t>(bytes, record);
            const Place place{platform::ReadBigEndian<uint32_t>(bytes, record + 8),
                              platform::ReadBigEndian<uint32_t>(bytes, record + 12), true};
            if (tag == sfnt::Tag("head"))
                head = place;
            else if (tag == sfnt::Tag("maxp"))
                maxp = place;
            else if (tag == sfnt::Tag("loca"))
                loca = place;
            else if (tag == sfnt::Tag("glyf"))
                glyf = place;
        }
        if (!head.Found || !maxp.Found || !loca.Found || !glyf.Found || head.Length < 54 || maxp.Length < 6)
            return {};
        if (glyf.Offset > bytes.size() || glyf.Length > bytes.size() - glyf.Offset)
            return ResourceText(u"fnGlyphsCut", {});
        const bool longOffsets = platform::ReadBigEndian<int16_t>(bytes, head.Offset + 50) != 0;
        const uint32_t glyphs = platform::ReadBigEndian<uint16_t>(bytes, maxp.Offset + 4);
        const uint64_t width = longOffsets ? 4 : 2;
        if (loca.Length < (uint64_t{glyphs} + 1) * width || loca.Offset > bytes.size() ||
            (uint64_t{glyphs} + 1) * width > bytes.size() - loca.Offset)
            return ResourceText(u"fnGlyphIndexShort", {Variant(QString::number(glyphs))});
        uint64_t previous = 0;
        for (uint32_t g = 0; g <= glyphs; ++g) {
            const std::size_t at = loca.Offset + width * g;
            const uint64_t offset = longOffsets ? uint64_t{platform::ReadBigEndian<uint32_t>(bytes, at)}
                                                : uint64_t{platform::ReadBigEndian<uint16_t>(bytes, at)} * 2;
            if (offset > glyf.Length)
                return ResourceText(u"fnGlyphIndexPastOutlines",
                                    {Variant(QString::number(g == 0 ? 0 : g - 1)), Variant(QString::number(offset)),
                                     Variant(QString::number(glyf.Length))});
            if (offset < previous)
                return ResourceText(u"fnGlyphIndexOutOfOrder", {Variant(QString::number(g - 1))});
            previous = offset;
        }
    } catch (const std::exception&) {
        // A directory past the file's end: the face does not load, and that check says so.
    }
    return {};
}

} // namespace

namespace fontresolver {

void RequireGuiApplication()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        throw EFontNotInstalled(Text(u"fnNeedsGuiApplication"));
}

TrpSynthesis SynthesisOf(FcPattern* pattern, FcPattern* font)
{
    TrpSynthesis synthesis;
    FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern, font);
    if (prepared == nullptr)
        return synthesis;
    FcBool embolden = FcFalse;
    if (FcPatternGetBool(prepared, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
        synthesis.Embolden = embolden != FcFalse;
    FcMatrix* matrix = nullptr;
    // Only the shear is taken: the matrix's other parts (a configuration's own stretching) are
    // no style of the font.
    if (FcPatternGetMatrix(prepared, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix != nullptr &&
        std::isfinite(matrix->xy) && std::abs(matrix->xy) <= 1)
        synthesis.Slant = matrix->xy;
    FcPatternDestroy(prepared);
    return synthesis;
}

State& GlobalState()
{
    static State* state = new State; // outlives every static object that might still draw
    return *state;
}

bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

const LoadedFile& LoadFile(State& state, const QString& fileName, int faceIndex)
{
    const FaceKey key(fileName, faceIndex);
    auto found = state.FileData.find(key);
    if (found != state.FileData.end())
        return found->second;
    // The faces of one collection share the file's bytes.
    QByteArray data;
    if (auto sibling = state.FileData.lower_bound(FaceKey(fileName, std::numeric_limits<int>::min()));
        sibling != state.FileData.end() && sibling->first.first == fileName) {
        data = sibling->second.Data;
    } else {
        QString reason;
        if (!ReadInputFile(fileName, kMaxFontFileBytes, data, reason))
            throw EFontNotInstalled(Text(u"fnFileUnreadable", fileName, reason));
    }
    const OpenFace face(data, faceIndex);
    if (face.Face == nullptr)
        throw EFontNotInstalled(Text(u"fnFileUnusable", fileName));
    QByteArray faceData = data;
    if (faceIndex != 0) {
        faceData = OwnFontFile(face.Face, data.size());
        if (faceData.isEmpty())
            throw EFontNotInstalled(Text(u"fnFileUnusable", fileName));
    }
    const QRawFont probe(faceData, 12, QFont::PreferNoHinting);
    if (!probe.isValid())
        throw EFontNotInstalled(Text(u"fnFileUnusable", fileName));
    LoadedFile loaded{std::move(data), std::move(faceData), FirstFamily(face.Face, fileName, faceIndex)};
    return state.FileData.emplace(key, std::move(loaded)).first->second;
}

const LoadedFile& FileDataOf(State& state, const TrpFontFace& face)
{
    const LoadedFile& file = LoadFile(state, face.FileName, face.FaceIndex);
    if (file.Family != face.Family)
        throw EFontNotInstalled(Text(u"fnFamilyMismatch", face.FileName, file.Family, face.Family));
    return file;
}

FcPattern* MatchPattern(const QString& family, int fcWeight, int fcSlant)
{
    FcPattern* pattern = FcPatternCreate();
    const QByteArray familyUtf8 = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight);
    FcPatternAddInteger(pattern, FC_SLANT, fcSlant);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

std::vector<SortedFace> SortFaces(const QString& family, int fcWeight, int fcSlant, bool withCharsets,
                                  bool withSynthesis)
{
    std::vector<SortedFace> faces;
    FcPattern* pattern = MatchPattern(family, fcWeight, fcSlant);
    FcResult result = FcResultMatch;
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    if (set != nullptr) {
        for (int i = 0; i < set->nfont; ++i)
            if (std::optional<SortedFace> sorted = SortedFaceOf(set->fonts[i], withCharsets)) {
                if (withSynthesis && (faces.empty() || SameFamilyAndStyle(*sorted, faces.front())))
                    sorted->Face.Synthesis = SynthesisOf(pattern, set->fonts[i]);
                faces.push_back(std::move(*sorted));
            }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return faces;
}

QString FaceFailure(State& state, const SortedFace& sorted, QString& family)
{
    const QString& fileName = sorted.Face.FileName;
    const FaceKey key(fileName, sorted.Face.FaceIndex);
    auto checked = state.Checked.find(key);
    if (checked == state.Checked.end()) {
        QString failure;
        try {
            QByteArray data;
            QString reason;
            if (HasGuiApplication()) {
                const LoadedFile& file = LoadFile(state, fileName, sorted.Face.FaceIndex);
                if (!sorted.Families.contains(file.Family))
                    throw EFontNotInstalled(Text(u"fnFamilyMismatch", fileName, file.Family, sorted.Families.front()));
                data = file.Data;
            } else if (!ReadInputFile(fileName, kMaxFontFileBytes, data, reason)) {
                throw EFontNotInstalled(Text(u"fnFileUnreadable", fileName, reason));
            }
            if (const QString fault = GlyphTablesFault(data, sorted.Face.FaceIndex); !fault.isEmpty())
                throw EFontNotInstalled(fault.toStdString());
            if (state.Check) {
                try {
                    state.Check(data, sorted.Face.FaceIndex);
                } catch (const std::exception& refused) {
                    // The export library's own words, after what they mean here.
                    throw EFontNotInstalled(Text(u"fnFaceNotEmbeddable", QString::fromUtf8(refused.what())));
                }
            }
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            if (failure.isEmpty())
                failure = QString::fromStdString(Text(u"fnFileUnusable", fileName));
            Warn(state, ResourceText(u"fnFacePassedOver", {Variant(fileName), Variant(failure)}));
        }
        checked = state.Checked.emplace(key, failure).first;
    }
    if (checked->second.isEmpty()) {
        const auto loaded = state.FileData.find(key);
        family = loaded != state.FileData.end() ? loaded->second.Family : sorted.Face.Family;
    }
    return checked->second;
}

QRawFont RawFontLocked(State& state, const TrpFontFace& face, int pixelSize)
{
    const auto key = std::make_tuple(face.FileName, face.FaceIndex, pixelSize);
    if (auto found = state.RawFonts.find(key); found != state.RawFonts.end())
        return found->second;
    QRawFont font(FileDataOf(state, face).FaceData, pixelSize, QFont::PreferNoHinting);
    if (!font.isValid())
        throw EFontNotInstalled(Text(u"fnFileUnusable", face.FileName));
    if (state.RawFonts.size() >= kMaxCachedRawFonts)
        state.RawFonts.clear();
    state.RawFonts.emplace(key, font);
    return font;
}

} // namespace fontresolver

namespace {

// Whether fontconfig lists a face of the family, in any outlines.
bool FamilyListed(const QString& family)
{
    FcPattern* pattern = FcPatternCreate();
    const QByteArray familyUtf8 = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    const bool listed = set != nullptr && set->nfont > 0;
    if (set != nullptr)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return listed;
}

bool ListsFamily(const SortedFace& face, const QString& family)
{
    return std::any_of(face.Families.begin(), face.Families.end(),
                       [&family](const QString& listed) { return listed.compare(family, Qt::CaseInsensitive) == 0; });
}

// Whether a face fontconfig lists passes the checks every face drawn passes, with the state
// locked. The verdict is kept; the face's bytes only where something had read them before (the
// list looks at every family installed).
bool ListedFaceDraws(State& state, const SortedFace& face)
{
    const FaceKey key(face.Face.FileName, face.Face.FaceIndex);
    const bool loaded = state.FileData.contains(key);
    QString family;
    const bool passes = FaceFailure(state, face, family).isEmpty();
    if (!loaded)
        state.FileData.erase(key);
    return passes;
}

// The refusal where fontconfig sorts no face that can draw a report font: the package of the
// default face to install where it is missing, else that nothing listed can stand for it.
EFontNotInstalled NothingListed(QStringView reportFontName, const QString& style)
{
    if (!QFile::exists(QString::fromLatin1(kDefaultFamily.File)))
        return EFontNotInstalled(Text(u"fnNotInstalled", QString::fromLatin1(kDefaultFamily.Family), style,
                                      reportFontName.toString(), QString::fromLatin1(kDefaultFamily.Package)));
    return EFontNotInstalled(Text(u"fnNothingListed", reportFontName.toString(), style));
}

// The first face after those of the family and style fontconfig sorts first for a report font
// (`first`, whose files `tried` all failed) that passes the checks, with what fontconfig makes
// up for the style asked; none where no face does. With the state locked.
std::optional<TrpFontFace> NextSortedFace(State& state, const QString& family, bool bold, bool italic,
                                          const SortedFace& first, QStringList& tried)
{
    const int fcWeight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    const int fcSlant = italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
    const std::vector<SortedFace> sorted = SortFaces(family, fcWeight, fcSlant, true);
    for (const SortedFace& candidate : sorted) {
        if (SameFamilyAndStyle(candidate, first) || tried.contains(candidate.Face.FileName))
            continue;
        QString faceFamily;
        if (!FaceFailure(state, candidate, faceFamily).isEmpty()) {
            tried << candidate.Face.FileName;
            continue;
        }
        TrpFontFace face = candidate.Face;
        face.Family = faceFamily;
        FcPattern* pattern = MatchPattern(family, fcWeight, fcSlant);
        face.Synthesis = SynthesisOf(pattern, candidate.Font);
        FcPatternDestroy(pattern);
        return face;
    }
    return std::nullopt;
}

// The face of a report font, with the state locked: of the faces fontconfig sorts for the
// name's family and style, those of the first one's family and style, in the order sorted; the
// first that passes the checks; where none does, the next face of the sort that does (and a
// warning says which). A family fontconfig lists that resolves to a face of another family
// (installed in other outlines only) is drawn in it, and a warning says so. Raises when no face
// of the sort passes.
TrpFontFace ResolveLocked(State& state, QStringView reportFontName, bool bold, bool italic)
{
    const QString style = StyleText(bold, italic);
    const QString family = ReportFamilyName(reportFontName);
    const std::vector<SortedFace> sorted = SortFaces(family, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR,
                                                     italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN, false, true);
    if (sorted.empty())
        throw NothingListed(reportFontName, style);
    const SortedFace& first = sorted.front();
    QStringList tried;
    QString firstFailure;
    for (const SortedFace& candidate : sorted) {
        if (!SameFamilyAndStyle(candidate, first) || tried.contains(candidate.Face.FileName))
            continue;
        QString faceFamily;
        const QString failure = FaceFailure(state, candidate, faceFamily);
        if (failure.isEmpty()) {
            TrpFontFace face = candidate.Face;
            face.Family = faceFamily;
            if (!family.isEmpty() && !ListsFamily(candidate, family) && FamilyListed(family))
            {
                const QString text = ResourceText(u"fnDrawnAsOther", {Variant(family), Variant(face.Family)});
                state.DrawnAsOther.emplace(text, family);
                Warn(state, text);
            }
            return face;
        }
        tried << candidate.Face.FileName;
        if (firstFailure.isEmpty())
            firstFailure = failure;
    }
    // No file of that family and style passes: the next face fontconfig sorts that does (another
    // face of the family, or the fallback), drawn as fontconfig makes it up for the style asked.
    if (std::optional<TrpFontFace> next = NextSortedFace(state, family, bold, italic, first, tried)) {
        const QString text = ResourceText(u"fnDrawnInNextFace", {Variant(reportFontName.toString()), Variant(style),
                                                                  Variant(next->Family), Variant(first.Face.Family)});
        Warn(state, text);
        return *next;
    }
    throw EFontNotInstalled(Text(u"fnNoUsableFace", firstFailure, first.Face.Family, style, reportFontName.toString(),
                                 u'«' + tried.join(QStringLiteral("», «")) + u'»'));
}

} // namespace

TrpFontFace ResolveReportFont(QStringView reportFontName, bool bold, bool italic)
{
    const WarningTeller teller;
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    const auto key = std::make_tuple(reportFontName.toString().toCaseFolded(), bold, italic);
    auto found = state.Faces.find(key);
    if (found == state.Faces.end()) {
        Resolved resolved;
        try {
            resolved.Face = ResolveLocked(state, reportFontName, bold, italic);
        } catch (const EFontNotInstalled& e) {
            resolved.Refusal = e.what();
        }
        if (state.Faces.size() >= kMaxCachedFaces)
            state.Faces.clear();
        // Without the GUI application the files are not loaded yet: nothing is kept.
        if (!HasGuiApplication()) {
            if (!resolved.Face)
                throw EFontNotInstalled(resolved.Refusal);
            return *resolved.Face;
        }
        found = state.Faces.emplace(key, std::move(resolved)).first;
    }
    if (!found->second.Face)
        throw EFontNotInstalled(found->second.Refusal);
    return *found->second.Face;
}

QString ReportFamilyName(QStringView reportFontName)
{
    QStringView name = reportFontName.trimmed();
    // Qt's font lists name a family that several foundries make "Family [foundry]".
    if (name.endsWith(u']')) {
        const qsizetype open = name.lastIndexOf(u'[');
        if (open > 0 && !name.sliced(open + 1).contains(u'['))
            name = name.first(open).trimmed();
    }
    // The specified platform's font substitutes: its families under the names of their old
    // character-set variants.
    static const char* const kFamilies[] = {"Arial", "Courier New", "Times New Roman"};
    static const char* const kCharsetNames[] = {"Baltic", "CE", "Cyr", "Greek", "Tur"};
    for (const char* family : kFamilies) {
        const QLatin1StringView base(family);
        if (name.size() <= base.size() + 1 || !name.startsWith(base, Qt::CaseInsensitive) ||
            name[base.size()] != u' ')
            continue;
        const QStringView suffix = name.sliced(base.size() + 1);
        for (const char* charsetName : kCharsetNames)
            if (suffix.compare(QLatin1StringView(charsetName), Qt::CaseInsensitive) == 0)
                return QString(base);
    }
    return name.toString();
}

QStringList ReportDrawableFamilies()
{
    // Every family name fontconfig lists, each once whatever its foundries and files.
    QStringList names;
    {
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        for (int i = 0; set != nullptr && i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            for (int f = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, f, &family) == FcResultMatch; ++f) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char*>(family));
                if (!names.contains(name, Qt::CaseInsensitive))
                    names << name;
            }
        }
        if (set != nullptr)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    // Those whose regular style fontconfig draws in a face of their own, among the faces a report
    // draws (SortFaces takes only static TrueType faces with outlines): a family installed
    // only in Type 1 or CFF outlines, only in a variable font, or only as colour
    // bitmaps is drawn in another family's face, and so is one that a configuration of
    // fontconfig's puts another family before.
    // A family all of whose faces fail the checks is drawn in the next face fontconfig sorts,
    // another family's: it is not offered either.
    QStringList drawable;
    std::vector<SortedFace> faces; // the face each is drawn in
    {
        const WarningTeller teller;
        State& state = GlobalState();
        std::lock_guard guard(state.Lock);
        for (const QString& name : names) {
            std::vector<SortedFace> sorted = SortFaces(name, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, false);
            const auto drawn = std::find_if(sorted.begin(), sorted.end(), [&](const SortedFace& face) {
                return ListsFamily(face, name) && ListedFaceDraws(state, face);
            });
            if (!sorted.empty() && ListsFamily(sorted.front(), name) && drawn != sorted.end()) {
                drawable << name;
                faces.push_back(std::move(*drawn));
            }
        }
    }
    // A face's other names ("Noto Sans AnatoHiero" beside "Noto Sans Anatolian Hieroglyphs",
    // "Noto Looped Lao Bold" beside "Noto Looped Lao") are no families of their own where its
    // first family draws that face in a report's style: the family is offered once, by the
    // name fontconfig gives first. A name for a face the first family does not reach so (a
    // condensed or light face, "DejaVu Sans Condensed") stays.
    QStringList offered;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const SortedFace& face = faces[i];
        const QString& first = face.Families.front();
        if (first.compare(drawable[static_cast<qsizetype>(i)], Qt::CaseInsensitive) != 0 &&
            drawable.contains(first, Qt::CaseInsensitive)) {
            const bool bold = face.FcWeight >= FC_WEIGHT_BOLD;
            const bool italic = face.FcSlant != FC_SLANT_ROMAN;
            const std::vector<SortedFace> reached = SortFaces(first, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR,
                                                              italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN, false);
            if (!reached.empty() && reached.front().Face.FileName == face.Face.FileName)
                continue;
        }
        offered << drawable[static_cast<qsizetype>(i)];
    }
    drawable = offered;
    std::sort(drawable.begin(), drawable.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return drawable;
}

QString ReportFontFamily(QStringView reportFontName)
{
    try {
        return ResolveReportFont(reportFontName, false, false).Family;
    } catch (const EFontNotInstalled&) {
        return reportFontName.toString();
    }
}

void SetReportFontCheck(TrpFontFaceCheck check)
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    state.Check = std::move(check);
    // A check set later applies to every face from now on.
    state.Checked.clear();
    state.Faces.clear();
    state.Fallbacks.clear();
    state.BoxFaces.clear();
}

QRawFont ReportRawFont(const TrpFontFace& face, int pixelSize)
{
    RequireGuiApplication();
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    return RawFontLocked(state, face, pixelSize);
}

QByteArray ReportFontData(const TrpFontFace& face)
{
    RequireGuiApplication();
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    return FileDataOf(state, face).Data;
}

QByteArray ReportFontTable(const TrpFontFace& face, const char* tag)
{
    RequireGuiApplication();
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    const auto key = std::make_tuple(face.FileName, face.FaceIndex, QByteArray(tag));
    if (auto found = state.Tables.find(key); found != state.Tables.end())
        return found->second;
    const QByteArray table = RawFontLocked(state, face, 12).fontTable(tag);
    return state.Tables.emplace(key, table).first->second;
}

QString ReportGenericFamily(const TrpFontFace& face)
{
    const auto byte = [](const QByteArray& table, qsizetype at) {
        return at < table.size() ? static_cast<uint8_t>(table[at]) : uint8_t{0};
    };
    const QByteArray post = ReportFontTable(face, "post");
    const QByteArray os2 = ReportFontTable(face, "OS/2");
    // post: isFixedPitch, a 32-bit value at 12. OS/2: sFamilyClass's class at 30, PANOSE at 32
    // (family kind, serif style, weight, proportion).
    const bool fixedPitch = byte(post, 12) != 0 || byte(post, 13) != 0 || byte(post, 14) != 0 || byte(post, 15) != 0;
    const uint8_t familyKind = byte(os2, 32);
    if (fixedPitch || (familyKind == 2 && byte(os2, 35) == 9))
        return QStringLiteral("monospace");
    switch (byte(os2, 30)) {
    case 1: // oldstyle serifs
    case 2: // transitional serifs
    case 3: // modern serifs
    case 4: // clarendon serifs
    case 5: // slab serifs
    case 7: // freeform serifs
        return QStringLiteral("serif");
    case 8: // sans serif
        return QStringLiteral("sans-serif");
    default:
        break;
    }
    // PANOSE of a Latin text face: serif styles 2 (cove) to 10 (triangle) are serifs; 11 to 13
    // are sans serif, 14 and 15 flared and rounded.
    const uint8_t serifStyle = byte(os2, 33);
    if (familyKind == 2 && serifStyle >= 2 && serifStyle <= 10)
        return QStringLiteral("serif");
    return QStringLiteral("sans-serif");
}

bool FaceCoversCyrillic(const TrpFontFace& face)
{
    const QRawFont font = ReportRawFont(face, 12);
    for (char16_t letter = u'А'; letter <= u'я'; ++letter)
        if (!font.supportsCharacter(QChar(letter)))
            return false;
    return font.supportsCharacter(QChar(u'Ё')) && font.supportsCharacter(QChar(u'ё'));
}
