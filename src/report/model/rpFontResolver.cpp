#include "rpFontResolver.h"

#include "rpRes.h"

#include "report/core/InputFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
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

struct State {
    std::mutex Lock;
    std::map<std::tuple<QString, bool, bool>, TrpFontFace> Faces;
    std::map<QString, QByteArray> FileData;                 // font files read, by name
    std::map<std::pair<QString, int>, QRawFont> RawFonts;   // by file and pixel size
    std::map<std::pair<QString, int>, QRawFont> FileFonts;  // bound to their files, by file and pixel size
    std::map<QString, bool> AddedFiles;                     // files added to Qt's font list: whether it took them
    std::map<std::tuple<QString, int, QByteArray>, QByteArray> Tables; // by file, face and tag
};

State& GlobalState()
{
    static State* state = new State; // outlives every static object that might still draw
    return *state;
}

// The file's data, read once; checks that it holds the family the face claims.
const QByteArray& FileDataOf(State& state, const TrpFontFace& face)
{
    auto found = state.FileData.find(face.FileName);
    if (found != state.FileData.end())
        return found->second;
    QByteArray data;
    QString reason;
    if (!ReadInputFile(face.FileName, kMaxFontFileBytes, data, reason))
        throw EFontNotInstalled(Text(u"fnFileUnreadable", face.FileName, reason));
    const QRawFont probe(data, 12, QFont::PreferNoHinting);
    if (!probe.isValid())
        throw EFontNotInstalled(Text(u"fnFileUnusable", face.FileName));
    if (probe.familyName() != face.Family)
        throw EFontNotInstalled(Text(u"fnFamilyMismatch", face.FileName, probe.familyName(), face.Family));
    return state.FileData.emplace(face.FileName, std::move(data)).first->second;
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
