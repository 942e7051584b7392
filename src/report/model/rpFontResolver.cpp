#include "rpFontResolver.h"

#include "rpRes.h"

#include "report/core/InputFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextBoundaryFinder>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

struct FamilyMapping {
    const char* ReportName;
    const char* Family;
    const char* Package; // the Debian package that installs the family
};

const FamilyMapping kFamilyMappings[] = {
    {"Arial", "Liberation Sans", "fonts-liberation2"},
    {"Times New Roman", "Liberation Serif", "fonts-liberation2"},
    {"Courier New", "Liberation Mono", "fonts-liberation2"},
};
const FamilyMapping kOtherNames = {"", "DejaVu Sans", "fonts-dejavu-core"};

const FamilyMapping& MappingOf(QStringView reportFontName)
{
    for (const FamilyMapping& mapping : kFamilyMappings)
        if (reportFontName.compare(QLatin1String(mapping.ReportName), Qt::CaseInsensitive) == 0)
            return mapping;
    return kOtherNames;
}

// Fontconfig's weights: regular faces lie below this, bold ones at or above it.
constexpr int kFcBoldThreshold = (FC_WEIGHT_MEDIUM + FC_WEIGHT_DEMIBOLD) / 2;

// Raw fonts kept per face and size; past this the cache starts over (a hostile report may
// ask for any number of sizes).
constexpr std::size_t kMaxCachedRawFonts = 128;

// Font files larger than this are not read (the largest installed faces are a few megabytes).
constexpr qint64 kMaxFontFileBytes = qint64{256} * 1024 * 1024;

struct Candidate {
    QString File;
    int Index = 0;
    int Weight = FC_WEIGHT_REGULAR;
    int Slant = FC_SLANT_ROMAN;
    int Version = 0;
};

// Every scalable face fontconfig knows whose family list holds `family`, of normal width.
std::vector<Candidate> ListFaces(const QString& family)
{
    std::vector<Candidate> faces;
    const QByteArray familyUtf8 = family.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.constData()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FONTVERSION, static_cast<char*>(nullptr));
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    if (set != nullptr) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* file = nullptr;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
                continue;
            int width = FC_WIDTH_NORMAL;
            FcPatternGetInteger(font, FC_WIDTH, 0, &width);
            if (width != FC_WIDTH_NORMAL)
                continue; // "DejaVu Sans Condensed" lists "DejaVu Sans" as a family too
            Candidate candidate;
            candidate.File = QString::fromUtf8(reinterpret_cast<const char*>(file));
            FcPatternGetInteger(font, FC_INDEX, 0, &candidate.Index);
            FcPatternGetInteger(font, FC_WEIGHT, 0, &candidate.Weight);
            FcPatternGetInteger(font, FC_SLANT, 0, &candidate.Slant);
            FcPatternGetInteger(font, FC_FONTVERSION, 0, &candidate.Version);
            faces.push_back(std::move(candidate));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return faces;
}

// The best face for the style: the right slant and weight class, the weight nearest the
// style's own, then the newest revision, then the file name (so the choice never depends on
// the order fontconfig lists files in).
const Candidate* ChooseFace(const std::vector<Candidate>& faces, bool bold, bool italic)
{
    const int wantedWeight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    const Candidate* best = nullptr;
    auto rank = [&](const Candidate& c) {
        return std::make_tuple(-std::abs(c.Weight - wantedWeight), c.Version, c.File);
    };
    for (const Candidate& face : faces) {
        if ((face.Slant != FC_SLANT_ROMAN) != italic)
            continue;
        if ((face.Weight >= kFcBoldThreshold) != bold)
            continue;
        if (best == nullptr || rank(face) > rank(*best))
            best = &face;
    }
    return best;
}

const char* StyleText(bool bold, bool italic)
{
    if (bold && italic)
        return "bold italic";
    if (bold)
        return "bold";
    if (italic)
        return "italic";
    return "regular";
}

// A model text with its arguments filled in, as the exception's UTF-8 message.
template <typename... Arguments>
std::string Text(QStringView name, const Arguments&... arguments)
{
    return ResourceText(name, {Variant(QString(arguments))...}).toStdString();
}

void RequireGuiApplication()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        throw EFontNotInstalled(Text(u"fnNeedsGuiApplication"));
}

struct LoadedFile {
    QByteArray Data;
    QString Family; // the family its face names
};

// A face of fontconfig's sort for a family and style that may draw what another lacks: a
// TrueType file's one static face (the layout loads a file's first face, and the PDF export
// embeds TrueType outlines only), with the families fontconfig lists for it and its characters.
struct SortedFace {
    TrpFontFace Face;
    QStringList Families;
    FcCharSet* Charset = nullptr; // fontconfig's, kept for the life of the program
};

// A fallback choice is remembered per report face and characters.
using FallbackKey = std::tuple<QString, int, int, bool, std::u32string>;

// Fallback choices kept; past this the cache starts over (a hostile text may hold any number of
// different characters).
constexpr std::size_t kMaxCachedFallbacks = 4096;

struct State {
    std::mutex Lock;
    std::map<std::tuple<QString, bool, bool>, TrpFontFace> Faces;
    std::map<QString, LoadedFile> FileData;                 // font files read, by name
    std::map<std::pair<QString, int>, QRawFont> RawFonts;   // by file and pixel size
    std::map<std::pair<QString, int>, QRawFont> FileFonts;  // bound to their files, by file and pixel size
    std::map<QString, bool> AddedFiles;                     // files added to Qt's font list: whether it took them
    std::map<std::tuple<QString, int, QByteArray>, QByteArray> Tables; // by file, face and tag
    std::map<FallbackKey, std::optional<TrpFontFace>> Fallbacks;
    std::map<std::tuple<QString, int, bool>, std::vector<SortedFace>> Sorted; // by family, weight and slant
    std::map<std::pair<QString, int>, std::vector<uint8_t>> Coverage; // by file and face: 0 not asked, 1 has, 2 lacks
    std::set<QString> RefusedFallbackFiles;                 // fallback candidates that failed the checks
};

State& GlobalState()
{
    static State* state = new State; // outlives every static object that might still draw
    return *state;
}

// A font file's data, read and loaded once: raises when it cannot be read or holds no usable font.
const LoadedFile& LoadFile(State& state, const QString& fileName)
{
    auto found = state.FileData.find(fileName);
    if (found != state.FileData.end())
        return found->second;
    QByteArray data;
    QString reason;
    if (!ReadInputFile(fileName, kMaxFontFileBytes, data, reason))
        throw EFontNotInstalled(Text(u"fnFileUnreadable", fileName, reason));
    const QRawFont probe(data, 12, QFont::PreferNoHinting);
    if (!probe.isValid())
        throw EFontNotInstalled(Text(u"fnFileUnusable", fileName));
    return state.FileData.emplace(fileName, LoadedFile{std::move(data), probe.familyName()}).first->second;
}

// The file's data; checks that it holds the family the face claims.
const QByteArray& FileDataOf(State& state, const TrpFontFace& face)
{
    const LoadedFile& file = LoadFile(state, face.FileName);
    if (file.Family != face.Family)
        throw EFontNotInstalled(Text(u"fnFamilyMismatch", face.FileName, file.Family, face.Family));
    return file.Data;
}

} // namespace

QString ReportFontFamily(QStringView reportFontName)
{
    return QString::fromLatin1(MappingOf(reportFontName).Family);
}

TrpFontFace ResolveReportFont(QStringView reportFontName, bool bold, bool italic)
{
    const FamilyMapping& mapping = MappingOf(reportFontName);
    const QString family = QString::fromLatin1(mapping.Family);
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    const auto key = std::make_tuple(family, bold, italic);
    if (auto found = state.Faces.find(key); found != state.Faces.end())
        return found->second;

    const std::vector<Candidate> faces = ListFaces(family);
    const Candidate* chosen = ChooseFace(faces, bold, italic);
    if (chosen == nullptr)
        throw EFontNotInstalled(Text(u"fnNotInstalled", QString::fromLatin1(mapping.Family),
                                     QString::fromLatin1(StyleText(bold, italic)), reportFontName.toString(),
                                     QString::fromLatin1(mapping.Package)));
    TrpFontFace face;
    face.Family = family;
    face.Weight = static_cast<int>(FcWeightToOpenTypeDouble(chosen->Weight) + 0.5);
    face.Italic = italic;
    face.FileName = chosen->File;
    face.FaceIndex = chosen->Index;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        FileDataOf(state, face);
    state.Faces.emplace(key, face);
    return face;
}

namespace {

// The raw font of a face at a size, from the file's bytes, with the state locked.
QRawFont RawFontLocked(State& state, const TrpFontFace& face, int pixelSize)
{
    const auto key = std::make_pair(face.FileName, pixelSize);
    if (auto found = state.RawFonts.find(key); found != state.RawFonts.end())
        return found->second;
    const QByteArray& data = FileDataOf(state, face);
    QRawFont font(data, pixelSize, QFont::PreferNoHinting);
    if (!font.isValid())
        throw EFontNotInstalled(Text(u"fnFileUnusable", face.FileName));
    if (state.RawFonts.size() >= kMaxCachedRawFonts)
        state.RawFonts.clear();
    state.RawFonts.emplace(key, font);
    return font;
}

// Whether two raw fonts are the same face of the same file, unsynthesised: the tables that
// name a face and sum its file agree, and so do the slant and weight Qt reports (a style Qt
// makes up by slanting or emboldening another face reports the style asked for). Qt calls
// the same face italic when read from bytes and oblique when found by name.
bool SameFace(const QRawFont& a, const QRawFont& b)
{
    return a.isValid() && b.isValid() && (a.style() == QFont::StyleNormal) == (b.style() == QFont::StyleNormal) &&
           a.weight() == b.weight() &&
           a.fontTable("head") == b.fontTable("head") && a.fontTable("name") == b.fontTable("name");
}

} // namespace

QRawFont ReportRawFont(const TrpFontFace& face, int pixelSize)
{
    RequireGuiApplication();
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    return RawFontLocked(state, face, pixelSize);
}

QRawFont ReportEmbeddableRawFont(const TrpFontFace& face, int pixelSize)
{
    RequireGuiApplication();
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    const auto key = std::make_pair(face.FileName, pixelSize);
    if (auto found = state.FileFonts.find(key); found != state.FileFonts.end())
        return found->second;
    const QRawFont fromData = RawFontLocked(state, face, pixelSize);
    // Qt's font list holds the system's files, but not necessarily this one when several
    // revisions of a family are installed: added, the file's faces are the ones Qt picks for
    // the family (files added last win).
    auto added = state.AddedFiles.find(face.FileName);
    if (added == state.AddedFiles.end())
        added = state.AddedFiles.emplace(face.FileName, QFontDatabase::addApplicationFont(face.FileName) >= 0).first;
    QRawFont chosen = fromData;
    if (added->second && pixelSize > 0) {
        QFont font(face.Family);
        font.setPixelSize(pixelSize);
        font.setWeight(static_cast<QFont::Weight>(face.Weight));
        font.setItalic(face.Italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::NoFontMerging);
        const QRawFont fromFile = QRawFont::fromFont(font);
        // Any other face Qt finds would draw other glyphs under the same numbers.
        if (SameFace(fromFile, fromData))
            chosen = fromFile;
    }
    if (state.FileFonts.size() >= kMaxCachedRawFonts)
        state.FileFonts.clear();
    state.FileFonts.emplace(key, chosen);
    return chosen;
}

QByteArray ReportFontData(const TrpFontFace& face)
{
    RequireGuiApplication();
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    return FileDataOf(state, face);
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

bool FaceCoversCyrillic(const TrpFontFace& face)
{
    const QRawFont font = ReportRawFont(face, 12);
    for (char16_t letter = u'А'; letter <= u'я'; ++letter)
        if (!font.supportsCharacter(QChar(letter)))
            return false;
    return font.supportsCharacter(QChar(u'Ё')) && font.supportsCharacter(QChar(u'ё'));
}

namespace {

std::u32string CodePoints(QStringView text)
{
    std::u32string codes;
    codes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codes.push_back(QChar::surrogateToUcs4(text[i], text[i + 1]));
            ++i;
        } else {
            codes.push_back(text[i].unicode());
        }
    }
    return codes;
}

// Characters no face needs a glyph for: they steer the layout or the shaping, and draw nothing.
bool DrawsNothing(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    return code == 0x034F || (code >= 0xFE00 && code <= 0xFE0F) || (code >= 0xE0100 && code <= 0xE01EF);
}

bool Covers(const QRawFont& font, const std::u32string& codes)
{
    for (char32_t code : codes)
        if (!DrawsNothing(code) && !font.supportsCharacter(static_cast<uint>(code)))
            return false;
    return true;
}

// Whether the face has every character of the text that draws something, with the state
// locked: the answers for the Basic Multilingual Plane are remembered per face, as the layout
// asks for every character of every line it measures or draws.
bool HasCharactersLocked(State& state, const TrpFontFace& face, QStringView text)
{
    std::vector<uint8_t>& known = state.Coverage[{face.FileName, face.FaceIndex}];
    if (known.empty())
        known.assign(0x10000, 0);
    std::optional<QRawFont> font;
    const auto has = [&](char32_t code) {
        if (DrawsNothing(code))
            return true;
        if (!font)
            font = RawFontLocked(state, face, 12);
        return font->supportsCharacter(static_cast<uint>(code));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (code >= known.size()) {
            if (!has(code))
                return false;
            continue;
        }
        uint8_t& answer = known[code];
        if (answer == 0)
            answer = has(code) ? 1 : 2;
        if (answer == 2)
            return false;
    }
    return true;
}

// The face of a font of fontconfig's sort, when it may serve as a fallback.
std::optional<SortedFace> SortedFaceOf(FcPattern* font)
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
    if (index != 0 || variable)
        return std::nullopt;
    SortedFace sorted;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    sorted.Face.Weight = static_cast<int>(FcWeightToOpenTypeDouble(weight) + 0.5);
    sorted.Face.Italic = slant != FC_SLANT_ROMAN;
    sorted.Face.FileName = QString::fromUtf8(reinterpret_cast<const char*>(file));
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        sorted.Families << QString::fromUtf8(reinterpret_cast<const char*>(family));
    sorted.Charset = FcCharSetCopy(charset);
    return sorted;
}

// The faces fontconfig sorts for the face's family, weight and slant, with the state locked:
// sorted once per family and style. The first of them that has a text's characters is the
// first of fontconfig's sort for those characters (which puts the faces that have them before
// the others, and orders those as it orders every face).
const std::vector<SortedFace>& SortedFaces(State& state, const TrpFontFace& face)
{
    const auto key = std::make_tuple(face.Family, face.Weight, face.Italic);
    if (auto found = state.Sorted.find(key); found != state.Sorted.end())
        return found->second;
    std::vector<SortedFace> faces;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = face.Family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(face.Weight));
    FcPatternAddInteger(pattern, FC_SLANT, face.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultMatch;
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    if (set != nullptr) {
        for (int i = 0; i < set->nfont; ++i)
            if (std::optional<SortedFace> sorted = SortedFaceOf(set->fonts[i]))
                faces.push_back(std::move(*sorted));
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return state.Sorted.emplace(key, std::move(faces)).first->second;
}

// The first face of the sort that fontconfig says has the characters, whose file passes the
// checks of every face and whose face has them, with the state locked.
std::optional<TrpFontFace> ChooseFallback(State& state, const TrpFontFace& face, const std::u32string& codes)
{
    for (const SortedFace& sorted : SortedFaces(state, face)) {
        const bool listed = std::all_of(codes.begin(), codes.end(), [&sorted](char32_t code) {
            return DrawsNothing(code) || FcCharSetHasChar(sorted.Charset, code);
        });
        if (!listed || sorted.Face.FileName == face.FileName || state.RefusedFallbackFiles.count(sorted.Face.FileName) > 0)
            continue;
        try {
            const LoadedFile& file = LoadFile(state, sorted.Face.FileName);
            // The family its own face names, which fontconfig lists among the font's families.
            if (!sorted.Families.contains(file.Family)) {
                state.RefusedFallbackFiles.insert(sorted.Face.FileName);
                continue;
            }
            TrpFontFace candidate = sorted.Face;
            candidate.Family = file.Family;
            if (Covers(RawFontLocked(state, candidate, 12), codes))
                return candidate;
        } catch (const EFontNotInstalled&) {
            state.RefusedFallbackFiles.insert(sorted.Face.FileName);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<TrpFontFace> ResolveFallbackFont(const TrpFontFace& face, QStringView characters)
{
    RequireGuiApplication();
    const std::u32string codes = CodePoints(characters);
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    if (face.FileName.isEmpty() || HasCharactersLocked(state, face, characters))
        return std::nullopt;
    FallbackKey key(face.FileName, face.FaceIndex, face.Weight, face.Italic, codes);
    if (auto found = state.Fallbacks.find(key); found != state.Fallbacks.end())
        return found->second;
    std::optional<TrpFontFace> chosen = ChooseFallback(state, face, codes);
    if (state.Fallbacks.size() >= kMaxCachedFallbacks)
        state.Fallbacks.clear();
    state.Fallbacks.emplace(std::move(key), chosen);
    return chosen;
}

std::vector<TrpFaceRun> ReportFaceRuns(const TrpFontFace& face, QStringView text)
{
    RequireGuiApplication();
    const int length = static_cast<int>(text.size());
    const auto hasCharacters = [&face](QStringView part) {
        State& state = GlobalState();
        std::lock_guard guard(state.Lock);
        return HasCharactersLocked(state, face, part);
    };
    if (hasCharacters(text))
        return {TrpFaceRun{0, length, std::nullopt}};

    std::vector<TrpFaceRun> runs;
    const auto sameFace = [](const std::optional<TrpFontFace>& a, const std::optional<TrpFontFace>& b) {
        return a.has_value() == b.has_value() &&
               (!a || (a->FileName == b->FileName && a->FaceIndex == b->FaceIndex));
    };
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text.data(), length);
    for (qsizetype start = 0; start < length;) {
        qsizetype end = clusters.toNextBoundary();
        if (end <= start || end > length)
            end = length;
        const QStringView cluster = text.sliced(start, end - start);
        const std::u32string codes = CodePoints(cluster);
        std::optional<TrpFontFace> fallback;
        const bool drawsNothing = std::all_of(codes.begin(), codes.end(), DrawsNothing);
        if (drawsNothing && !runs.empty())
            fallback = runs.back().Fallback; // goes with the characters before it
        else if (!drawsNothing && !hasCharacters(cluster))
            fallback = ResolveFallbackFont(face, cluster);
        if (!runs.empty() && sameFace(runs.back().Fallback, fallback))
            runs.back().Length += static_cast<int>(end - start);
        else
            runs.push_back(TrpFaceRun{static_cast<int>(start), static_cast<int>(end - start), std::move(fallback)});
        start = end;
    }
    return runs;
}
