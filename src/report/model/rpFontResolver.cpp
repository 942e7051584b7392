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
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

// Raw fonts kept per face and size; past this the cache starts over (a hostile report may
// ask for any number of sizes).
constexpr std::size_t kMaxCachedRawFonts = 128;

// Font files larger than this are not read (the largest installed faces are a few megabytes).
constexpr qint64 kMaxFontFileBytes = qint64{256} * 1024 * 1024;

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

// A face of fontconfig's sort for a family and style: a TrueType file's one static face (the
// layout loads a file's first face, and the PDF export embeds TrueType outlines only), with
// the families fontconfig lists for it, its style as fontconfig gives it, and its characters.
struct SortedFace {
    TrpFontFace Face;
    QStringList Families;
    int FcWeight = FC_WEIGHT_REGULAR;
    int FcSlant = FC_SLANT_ROMAN;
    int FcWidth = FC_WIDTH_NORMAL;
    FcCharSet* Charset = nullptr; // fontconfig's, kept for the life of the program
    FcPattern* Font = nullptr;    // fontconfig's font, kept with its characters: what it makes up
                                  // for a style is asked of it once it is chosen
};

bool SameFamilyAndStyle(const SortedFace& a, const SortedFace& b)
{
    return a.Families.contains(b.Face.Family) && a.FcWeight == b.FcWeight && a.FcSlant == b.FcSlant &&
           a.FcWidth == b.FcWidth;
}

// What fontconfig asks to make up when the font drawn for the pattern is this one: the
// configuration's rules for fonts (fontconfig's own "embolden" where a bold is asked of a
// lighter face, its oblique matrix where an italic is asked of an upright one), as a renderer
// that matches through fontconfig applies them.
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

// A report face (file, face, and the weight and slant its text asks for) and its fallback
// choices by the characters asked for: a line asks for its characters one cluster at a time,
// so the face is looked up once a line and each cluster in the face's own choices.
using FallbackFaceKey = std::tuple<QString, int, int, bool>;
using FallbackChoices = std::map<std::u32string, std::optional<TrpFontFace>>;

// Fallback choices kept per report face; past this its choices start over (a hostile text may
// hold any number of different characters).
constexpr std::size_t kMaxCachedFallbacks = 4096;

// Report font answers kept; past this the cache starts over (a hostile report may name any
// number of fonts).
constexpr std::size_t kMaxCachedFaces = 4096;

// A report font's answer: its face, or why none can draw it.
struct Resolved {
    std::optional<TrpFontFace> Face;
    std::string Refusal;
};

struct State {
    std::mutex Lock;
    std::map<std::tuple<QString, bool, bool>, Resolved> Faces; // by name (case folded) and style
    std::map<QString, LoadedFile> FileData;                 // font files read, by name
    std::map<std::pair<QString, int>, QRawFont> RawFonts;   // by file and pixel size
    std::map<std::pair<QString, int>, QRawFont> FileFonts;  // bound to their files, by file and pixel size
    std::map<QString, bool> AddedFiles;                     // files added to Qt's font list: whether it took them
    std::map<std::tuple<QString, int, QByteArray>, QByteArray> Tables; // by file, face and tag
    std::map<FallbackFaceKey, FallbackChoices> Fallbacks;
    std::map<QString, QString> DrawnAsOther;                // the warnings of families drawn in another
                                                            // face, and each one's family
    std::set<QString> LettersTold;                          // packages named for letters no face draws
                                                            // ("" where none is known)
    std::map<std::tuple<QString, int, bool>, std::vector<SortedFace>> Sorted; // by family, weight and slant
    std::map<std::pair<QString, int>, std::vector<uint8_t>> Coverage; // by file and face: 0 not asked, 1 has, 2 lacks
    std::map<QString, QString> Checked;                     // files checked: why each fails, empty when it passes
    TrpFontFaceCheck Check;                                 // the export library's check, when set
    TrpFontWarningSink Sink;
    QStringList Warnings;                                   // told so far
    QStringList Untold;                                     // to tell once the lock is released
    std::atomic<bool> HasUntold{false};
};

State& GlobalState()
{
    static State* state = new State; // outlives every static object that might still draw
    return *state;
}

bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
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
    if (index != 0 || variable)
        return std::nullopt;
    SortedFace sorted;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &sorted.FcWeight);
    FcPatternGetInteger(font, FC_SLANT, 0, &sorted.FcSlant);
    FcPatternGetInteger(font, FC_WIDTH, 0, &sorted.FcWidth);
    sorted.Face.Weight = static_cast<int>(FcWeightToOpenTypeDouble(sorted.FcWeight) + 0.5);
    sorted.Face.Italic = sorted.FcSlant != FC_SLANT_ROMAN;
    sorted.Face.FileName = QString::fromUtf8(reinterpret_cast<const char*>(file));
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

// Fontconfig's sort of the faces for a family name, weight and slant, its configuration's
// substitutions applied as fc-match applies them: the family of that name first where it is
// installed, else its aliases, else the default faces. `withSynthesis`: the faces of the first
// one's family and style carry what fontconfig asks to make up for the style asked for.
// The pattern fontconfig matches for a family name, weight and slant, its configuration's
// substitutions applied as fc-match applies them; the caller destroys it.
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
                                  bool withSynthesis = false)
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

// A warning to tell once the state's lock is released, once per text.
void Warn(State& state, const QString& text)
{
    if (!state.Warnings.contains(text) && !state.Untold.contains(text)) {
        state.Untold << text;
        state.HasUntold = true;
    }
}

// Tells the warnings gathered under the lock, when it goes out of scope (declared before the
// lock's guard, it runs after the guard has released it: a window showing the text may draw).
class WarningTeller {
public:
    WarningTeller() = default;
    WarningTeller(const WarningTeller&) = delete;
    WarningTeller& operator=(const WarningTeller&) = delete;
    ~WarningTeller()
    {
        State& state = GlobalState();
        if (!state.HasUntold)
            return;
        QStringList texts;
        TrpFontWarningSink sink;
        {
            std::lock_guard guard(state.Lock);
            texts.swap(state.Untold);
            state.HasUntold = false;
            state.Warnings << texts;
            sink = state.Sink;
        }
        for (const QString& text : texts) {
            try {
                if (sink)
                    sink(text);
                else
                    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
            } catch (...) {
                // A warning never stops the text it concerns.
            }
        }
    }
};

// Why a face fails the checks of every face, empty when it passes, with the state locked:
// checked once per file. The file must read and load, hold a family fontconfig lists for it,
// and pass the export library's check. `family` receives the family its own face names.
QString FaceFailure(State& state, const SortedFace& sorted, QString& family)
{
    const QString& fileName = sorted.Face.FileName;
    auto checked = state.Checked.find(fileName);
    if (checked == state.Checked.end()) {
        QString failure;
        try {
            QByteArray data;
            QString reason;
            if (HasGuiApplication()) {
                const LoadedFile& file = LoadFile(state, fileName);
                if (!sorted.Families.contains(file.Family))
                    throw EFontNotInstalled(Text(u"fnFamilyMismatch", fileName, file.Family, sorted.Families.front()));
                data = file.Data;
            } else if (!ReadInputFile(fileName, kMaxFontFileBytes, data, reason)) {
                throw EFontNotInstalled(Text(u"fnFileUnreadable", fileName, reason));
            }
            if (state.Check)
                state.Check(data, sorted.Face.FaceIndex);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            if (failure.isEmpty())
                failure = QString::fromStdString(Text(u"fnFileUnusable", fileName));
            Warn(state, ResourceText(u"fnFacePassedOver", {Variant(fileName), Variant(failure)}));
        }
        checked = state.Checked.emplace(fileName, failure).first;
    }
    if (checked->second.isEmpty()) {
        const auto loaded = state.FileData.find(fileName);
        family = loaded != state.FileData.end() ? loaded->second.Family : sorted.Face.Family;
    }
    return checked->second;
}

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

// The refusal where fontconfig sorts no face that can draw a report font: the package of the
// default face to install where it is missing, else that nothing listed can stand for it.
EFontNotInstalled NothingListed(QStringView reportFontName, const QString& style)
{
    if (!QFile::exists(QString::fromLatin1(kDefaultFamily.File)))
        return EFontNotInstalled(Text(u"fnNotInstalled", QString::fromLatin1(kDefaultFamily.Family), style,
                                      reportFontName.toString(), QString::fromLatin1(kDefaultFamily.Package)));
    return EFontNotInstalled(Text(u"fnNothingListed", reportFontName.toString(), style));
}

// The face of a report font, with the state locked: of the faces fontconfig sorts for the
// name's family and style, those of the first one's family and style, in the order sorted; the
// first that passes the checks. A family fontconfig lists that resolves to a face of another
// family (installed in other outlines only) is drawn in it, and a warning says so. Raises when
// there is none.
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
    // draws (SortFaces takes only single-face TrueType files): a family installed only in Type 1
    // or CFF outlines, or only in a collection or a variable font, is drawn in another family's
    // face, and one a configuration of fontconfig's puts another family before too.
    QStringList drawable;
    std::vector<SortedFace> faces; // the face each is drawn in
    for (const QString& name : names) {
        std::vector<SortedFace> sorted = SortFaces(name, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, false);
        if (!sorted.empty() && ListsFamily(sorted.front(), name)) {
            drawable << name;
            faces.push_back(std::move(sorted.front()));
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
}

void SetReportFontWarningSink(TrpFontWarningSink sink)
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    state.Sink = std::move(sink);
}

QStringList ReportFontWarnings()
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    return state.Warnings;
}

QString ReportFontWarningsLine()
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    QStringList families;
    for (const QString& text : state.Warnings)
        if (const auto found = state.DrawnAsOther.find(text); found != state.DrawnAsOther.end())
            families << u'«' + found->second + u'»';
    QStringList line;
    bool drawnAsOtherTold = false;
    for (const QString& text : state.Warnings) {
        if (families.size() < 2 || !state.DrawnAsOther.contains(text))
            line << text;
        else if (!drawnAsOtherTold) {
            line << ResourceText(u"fnDrawnAsOtherLine", {Variant(families.join(QStringLiteral(", ")))});
            drawnAsOtherTold = true;
        }
    }
    return line.join(u' ');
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

// The face's answers for the Basic Multilingual Plane (0 not asked, 1 has, 2 lacks), with the
// state locked: remembered per face, as the layout asks for every character of every line it
// measures or draws.
std::vector<uint8_t>& CoverageLocked(State& state, const TrpFontFace& face)
{
    std::vector<uint8_t>& known = state.Coverage[{face.FileName, face.FaceIndex}];
    if (known.empty())
        known.assign(0x10000, 0);
    return known;
}

// Whether the face has every character of the text that draws something, with the state
// locked; `known` is the face's coverage.
bool HasCharactersLocked(State& state, const TrpFontFace& face, std::vector<uint8_t>& known, QStringView text)
{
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

// The style a report face's text asks for, as fontconfig weighs it: the face's own, or the
// one its synthesis makes up (a family without its italic is drawn slanted, and its letters
// from another face are asked for in italic too).
struct AskedStyle {
    int FcWeight = FC_WEIGHT_REGULAR;
    int FcSlant = FC_SLANT_ROMAN;
};

AskedStyle AskedStyleOf(const TrpFontFace& face)
{
    AskedStyle asked;
    asked.FcWeight = FcWeightFromOpenTypeDouble(face.Weight);
    if (face.Synthesis.Embolden)
        asked.FcWeight = std::max(asked.FcWeight, static_cast<int>(FC_WEIGHT_BOLD));
    if (face.Italic || face.Synthesis.Slant != 0)
        asked.FcSlant = FC_SLANT_ITALIC;
    return asked;
}

// The faces fontconfig sorts for the face's family in the style its text asks for, with the
// state locked: sorted once per family and style. The first of them that has a text's
// characters is the first of fontconfig's sort for those characters (which puts the faces that
// have them before the others, and orders those as it orders every face).
const std::vector<SortedFace>& SortedFaces(State& state, const TrpFontFace& face, const AskedStyle& asked)
{
    const auto key = std::make_tuple(face.Family, asked.FcWeight, asked.FcSlant != FC_SLANT_ROMAN);
    if (auto found = state.Sorted.find(key); found != state.Sorted.end())
        return found->second;
    std::vector<SortedFace> faces = SortFaces(face.Family, asked.FcWeight, asked.FcSlant, true);
    return state.Sorted.emplace(key, std::move(faces)).first->second;
}

// The first face of the sort that fontconfig says has the characters, whose file passes the
// checks of every face and whose face has them, with the state locked. It carries what
// fontconfig asks to make up for the style asked of it (an upright face slanted for an italic
// text, a regular one emboldened for a bold one), as the report face's own family does.
std::optional<TrpFontFace> ChooseFallback(State& state, const TrpFontFace& face, const std::u32string& codes)
{
    const AskedStyle asked = AskedStyleOf(face);
    for (const SortedFace& sorted : SortedFaces(state, face, asked)) {
        const bool listed = std::all_of(codes.begin(), codes.end(), [&sorted](char32_t code) {
            return DrawsNothing(code) || FcCharSetHasChar(sorted.Charset, code);
        });
        if (!listed || sorted.Face.FileName == face.FileName)
            continue;
        QString family;
        if (!FaceFailure(state, sorted, family).isEmpty())
            continue;
        TrpFontFace candidate = sorted.Face;
        candidate.Family = family;
        if (!Covers(RawFontLocked(state, candidate, 12), codes))
            continue;
        FcPattern* pattern = MatchPattern(face.Family, asked.FcWeight, asked.FcSlant);
        candidate.Synthesis = SynthesisOf(pattern, sorted.Font);
        FcPatternDestroy(pattern);
        return candidate;
    }
    return std::nullopt;
}

FallbackChoices& FallbackChoicesLocked(State& state, const TrpFontFace& face)
{
    const AskedStyle asked = AskedStyleOf(face);
    return state.Fallbacks[std::make_tuple(face.FileName, face.FaceIndex, asked.FcWeight, asked.FcSlant != FC_SLANT_ROMAN)];
}

// The face's fallback for the characters, with the state locked: chosen once per face and
// characters.
std::optional<TrpFontFace> FallbackLocked(State& state, const TrpFontFace& face, FallbackChoices& choices,
                                          const std::u32string& codes)
{
    if (auto found = choices.find(codes); found != choices.end())
        return found->second;
    std::optional<TrpFontFace> chosen = ChooseFallback(state, face, codes);
    if (choices.size() >= kMaxCachedFallbacks)
        choices.clear();
    choices.emplace(codes, chosen);
    return chosen;
}

// The Debian package whose TrueType faces draw a letter, where one is known: the Chinese,
// Japanese and Korean scripts are drawn by WenQuanYi Zen Hei (a TrueType collection; the Noto
// CJK faces are CFF, which no road draws), the other scripts of Unicode 14 by the Noto faces
// of fonts-noto-core, but for the few that came too late for them. Symbols, digits and marks
// shared by many scripts name none: which face has them differs from one to the next.
const char* PackageDrawing(char32_t code)
{
    const QChar::Script script = QChar::script(code);
    switch (script) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return code <= 0xFFFF ? "fonts-wqy-zenhei" : nullptr;
    case QChar::Script_Unknown:
    case QChar::Script_Inherited:
    case QChar::Script_Common:
    case QChar::Script_Chorasmian:
    case QChar::Script_CyproMinoan:
    case QChar::Script_DivesAkuru:
    case QChar::Script_KhitanSmallScript:
    case QChar::Script_Makasar:
    case QChar::Script_Nandinagari:
    case QChar::Script_OldUyghur:
    case QChar::Script_Tangsa:
    case QChar::Script_Toto:
    case QChar::Script_Vithkuqi:
        return nullptr;
    default:
        return script < QChar::Script_Vithkuqi ? "fonts-noto-core" : nullptr;
    }
}

// Letters no installed face draws, told once per package that would draw them (the letters of
// the text that first lacked them), with the state locked.
class LettersNotDrawn {
public:
    // A cluster of the text that no face draws; `codes` its characters.
    void Add(QStringView cluster, const std::u32string& codes)
    {
        const auto base = std::find_if_not(codes.begin(), codes.end(), DrawsNothing);
        if (base == codes.end())
            return;
        const char* package = PackageDrawing(*base);
        QStringList& letters = byPackage_[package != nullptr ? QString::fromLatin1(package) : QString()];
        const QString text = cluster.toString();
        if (letters.size() < kMaxLettersNamed && !letters.contains(text))
            letters << text;
        else if (letters.size() == kMaxLettersNamed && !letters.contains(text))
            letters << QStringLiteral("…");
    }
    void Tell(State& state) const
    {
        for (const auto& [package, letters] : byPackage_) {
            if (!state.LettersTold.insert(package).second)
                continue;
            const QString named = letters.join(QString());
            Warn(state, package.isEmpty()
                            ? ResourceText(u"fnLettersNotDrawn", {Variant(named)})
                            : ResourceText(u"fnLettersNotDrawnPackage", {Variant(named), Variant(package)}));
        }
    }

private:
    static constexpr qsizetype kMaxLettersNamed = 20; // past this, "…"
    std::map<QString, QStringList> byPackage_;
};

} // namespace

std::optional<TrpFontFace> ResolveFallbackFont(const TrpFontFace& face, QStringView characters)
{
    RequireGuiApplication();
    const WarningTeller teller;
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    if (face.FileName.isEmpty() || HasCharactersLocked(state, face, CoverageLocked(state, face), characters))
        return std::nullopt;
    const std::u32string codes = CodePoints(characters);
    std::optional<TrpFontFace> fallback = FallbackLocked(state, face, FallbackChoicesLocked(state, face), codes);
    if (!fallback) {
        LettersNotDrawn lacking;
        lacking.Add(characters, codes);
        lacking.Tell(state);
    }
    return fallback;
}

std::vector<TrpFaceRun> ReportFaceRuns(const TrpFontFace& face, QStringView text)
{
    RequireGuiApplication();
    const int length = static_cast<int>(text.size());
    const WarningTeller teller; // tells after the lock is released
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    std::vector<uint8_t>& coverage = CoverageLocked(state, face);
    if (HasCharactersLocked(state, face, coverage, text))
        return {TrpFaceRun{0, length, std::nullopt}};

    FallbackChoices& choices = FallbackChoicesLocked(state, face);
    LettersNotDrawn lacking;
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
        else if (!drawsNothing && !face.FileName.isEmpty() && !HasCharactersLocked(state, face, coverage, cluster)) {
            fallback = FallbackLocked(state, face, choices, codes);
            if (!fallback)
                lacking.Add(cluster, codes);
        }
        if (!runs.empty() && sameFace(runs.back().Fallback, fallback))
            runs.back().Length += static_cast<int>(end - start);
        else
            runs.push_back(TrpFaceRun{static_cast<int>(start), static_cast<int>(end - start), std::move(fallback)});
        start = end;
    }
    lacking.Tell(state);
    return runs;
}
