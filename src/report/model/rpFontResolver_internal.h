#pragma once

// Shared by the halves of the font resolver (the faces of report fonts, the fallback faces and
// the warnings); not part of the model's interface.

#include "rpFontResolver.h"

#include "rpRes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fontresolver {

// Raw fonts kept per face and size; past this the cache starts over (a hostile report may
// ask for any number of sizes).
constexpr std::size_t kMaxCachedRawFonts = 128;

// Font files larger than this are not read (the largest installed faces are a few megabytes).
constexpr qint64 kMaxFontFileBytes = qint64{256} * 1024 * 1024;

// Fallback choices kept per report face; past this its choices start over (a hostile text may
// hold any number of different characters).
constexpr std::size_t kMaxCachedFallbacks = 4096;

// Report font answers kept; past this the cache starts over (a hostile report may name any
// number of fonts).
constexpr std::size_t kMaxCachedFaces = 4096;

// A model text with its arguments filled in, as the exception's UTF-8 message.
template <typename... Arguments>
std::string Text(QStringView name, const Arguments&... arguments)
{
    return ResourceText(name, {Variant(QString(arguments))...}).toStdString();
}

bool HasGuiApplication();
// Raises EFontNotInstalled without a running QGuiApplication.
void RequireGuiApplication();

// A face of a font file, read and loaded once.
struct LoadedFile {
    QByteArray Data;     // the file's bytes, a font or a collection: what the PDF export and the
                         // shaping read the face from by its index
    QByteArray FaceData; // what the raw fonts load: the file where the face is its first, else
                         // the face's own tables as a font of its own (Qt loads a file's first
                         // face only)
    QString Family;      // the family its face names first, as fontconfig reads its names
};

// A face by its file and its index in that file.
using FaceKey = std::pair<QString, int>;

// A face of fontconfig's sort for a family and style: a static TrueType face, of a font file or
// any of a collection's (the PDF export embeds TrueType outlines only), with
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

// A report face (file, face, and the weight and slant its text asks for) and its fallback
// choices by the characters asked for: a line asks for its characters one cluster at a time,
// so the face is looked up once a line and each cluster in the face's own choices.
using FallbackFaceKey = std::tuple<QString, int, int, bool>;
using FallbackChoices = std::map<std::u32string, std::optional<TrpFontFace>>;

// A report font's answer: its face, or why none can draw it.
struct Resolved {
    std::optional<TrpFontFace> Face;
    std::string Refusal;
};

// A warning of letters no face draws: the names of the scripts it told of, in the order met,
// and the package whose faces would draw them ("" where none is known).
struct LettersTold {
    QStringList Scripts;
    QString Package;
};

struct State {
    std::mutex Lock;
    std::map<std::tuple<QString, bool, bool>, Resolved> Faces; // by name (case folded) and style
    std::map<FaceKey, LoadedFile> FileData;                 // faces read, by file and index
    std::map<std::tuple<QString, int, int>, QRawFont> RawFonts; // by file, face and pixel size
    std::map<std::tuple<QString, int, QByteArray>, QByteArray> Tables; // by file, face and tag
    std::map<FallbackFaceKey, FallbackChoices> Fallbacks;
    std::map<FallbackFaceKey, std::optional<TrpFontFace>> BoxFaces; // the face drawing a report face's
                                                            // missing-letter boxes, by its key
    std::map<std::pair<QString, int>, bool> EmptyMissingGlyphs; // by file and face: whether its missing
                                                            // glyph draws nothing
    std::map<QString, QString> DrawnAsOther;                // the warnings of families drawn in another
                                                            // face, and each one's family
    std::set<int> ScriptsTold;                              // scripts named for letters no face draws
                                                            // (QChar::Script, kScriptJapaneseKanji)
    std::map<QString, LettersTold> Letters;                 // the warnings of letters no face draws
    std::map<std::tuple<QString, int, bool>, std::vector<SortedFace>> Sorted; // by family, weight and slant
    std::map<std::pair<QString, int>, std::vector<uint8_t>> Coverage; // by file and face: 0 not asked, 1 has, 2 lacks
    std::map<FaceKey, QString> Checked;                     // faces checked: why each fails, empty when it passes
    TrpFontFaceCheck Check;                                 // the export library's check, when set
    TrpFontWarningSink Sink;
    QStringList Warnings;                                   // told so far
    QStringList Untold;                                     // to tell once the lock is released
    std::atomic<bool> HasUntold{false};
};

State& GlobalState();

// A face of a font file, read and loaded once, with the state locked: raises when the file
// cannot be read or the face is no usable font.
const LoadedFile& LoadFile(State& state, const QString& fileName, int faceIndex);

// The face's data, with the state locked; checks that it holds the family the face claims.
const LoadedFile& FileDataOf(State& state, const TrpFontFace& face);

// The raw font of a face at a size, from the file's bytes, with the state locked.
QRawFont RawFontLocked(State& state, const TrpFontFace& face, int pixelSize);

// What fontconfig asks to make up when the font drawn for the pattern is this one: the
// configuration's rules for fonts (fontconfig's own "embolden" where a bold is asked of a
// lighter face, its oblique matrix where an italic is asked of an upright one), as a renderer
// that matches through fontconfig applies them.
TrpSynthesis SynthesisOf(FcPattern* pattern, FcPattern* font);

// The pattern fontconfig matches for a family name, weight and slant, its configuration's
// substitutions applied as fc-match applies them; the caller destroys it.
FcPattern* MatchPattern(const QString& family, int fcWeight, int fcSlant);

// Fontconfig's sort of the faces for a family name, weight and slant, its configuration's
// substitutions applied as fc-match applies them: the family of that name first where it is
// installed, else its aliases, else the default faces. `withCharsets`: each face keeps its
// characters and font. `withSynthesis`: the faces of the first one's family and style carry
// what fontconfig asks to make up for the style asked for.
std::vector<SortedFace> SortFaces(const QString& family, int fcWeight, int fcSlant, bool withCharsets,
                                  bool withSynthesis = false);

// Why a face fails the checks of every face, empty when it passes, with the state locked:
// checked once per face. The face must read and load, hold a family fontconfig lists for it,
// and pass the export library's check. `family` receives the family its own face names.
QString FaceFailure(State& state, const SortedFace& sorted, QString& family);

// Characters no face needs a glyph for: they steer the layout or the shaping, and draw nothing.
bool DrawsNothing(char32_t code);

// A warning to tell once the state's lock is released, once per text.
void Warn(State& state, const QString& text);

// Tells the warnings gathered under the lock, when it goes out of scope (declared before the
// lock's guard, it runs after the guard has released it: a window showing the text may draw).
class WarningTeller {
public:
    WarningTeller() = default;
    WarningTeller(const WarningTeller&) = delete;
    WarningTeller& operator=(const WarningTeller&) = delete;
    ~WarningTeller();
};

// Letters no installed face draws in a text, told once for each script (QChar::Script) with the
// package whose faces would draw them, with the state locked.
class LettersNotDrawn {
public:
    // A cluster of the text (starting at code unit `start`) that no face draws; `codes` its
    // characters.
    void Add(qsizetype start, QStringView cluster, const std::u32string& codes);
    // The whole text the clusters come from (their starts count in it): a Han letter in a word
    // that holds kana is a Japanese kanji, named as such whether or not Chinese letters were
    // named before.
    void NoteText(QStringView text);
    void Tell(State& state) const;

private:
    struct Cluster {
        qsizetype Start = 0;
        QString Text;
        int Script = 0;      // QChar::Script of its first character that draws something
        QString Package;     // "" where none is known
    };
    std::vector<Cluster> clusters_; // in the text's order
    QString text_;                  // the text they come from, where noted
};

// The key of Han letters in a Japanese text among the scripts told (past QChar's scripts).
inline constexpr int kScriptJapaneseKanji = QChar::ScriptCount;

} // namespace fontresolver
