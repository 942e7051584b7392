// The fallback faces of the font resolver: which face draws the characters a report face
// lacks, and the box of a letter no face draws.

#include "rpFontResolver.h"

#include "rpFontResolver_internal.h"

#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace fontresolver;

namespace fontresolver {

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

} // namespace fontresolver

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
        if (!listed || (sorted.Face.FileName == face.FileName && sorted.Face.FaceIndex == face.FaceIndex))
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

// How many faces of fontconfig's sort are looked at for one whose missing glyph draws a box.
constexpr int kMaxBoxFacesTried = 16;

// Whether the face's missing glyph draws nothing (Liberation's italics and its serif faces), with
// the state locked: asked once per face.
bool MissingGlyphEmpty(State& state, const TrpFontFace& face)
{
    const auto key = std::make_pair(face.FileName, face.FaceIndex);
    if (const auto found = state.EmptyMissingGlyphs.find(key); found != state.EmptyMissingGlyphs.end())
        return found->second;
    const bool empty = RawFontLocked(state, face, 12).pathForGlyph(0).isEmpty();
    state.EmptyMissingGlyphs.emplace(key, empty);
    return empty;
}

// The face that draws the boxes of letters no face draws in the report face's text, with the
// state locked: none (the face's own missing glyph) where that draws something; else the first
// face of fontconfig's sort for the face's family, weight and upright slant whose missing glyph
// draws a box and that passes the checks of every face, with what fontconfig makes up for the
// style the text asks for (an italic memo's boxes lean as its letters do). Chosen once per face
// and style.
std::optional<TrpFontFace> BoxFaceLocked(State& state, const TrpFontFace& face)
{
    if (face.FileName.isEmpty() || !MissingGlyphEmpty(state, face))
        return std::nullopt;
    const AskedStyle asked = AskedStyleOf(face);
    const FallbackFaceKey key(face.FileName, face.FaceIndex, asked.FcWeight, asked.FcSlant != FC_SLANT_ROMAN);
    if (const auto found = state.BoxFaces.find(key); found != state.BoxFaces.end())
        return found->second;
    std::optional<TrpFontFace> chosen;
    int tried = 0;
    for (const SortedFace& sorted : SortedFaces(state, face, AskedStyle{asked.FcWeight, FC_SLANT_ROMAN})) {
        if (++tried > kMaxBoxFacesTried)
            break;
        QString family;
        if (!FaceFailure(state, sorted, family).isEmpty())
            continue;
        TrpFontFace candidate = sorted.Face;
        candidate.Family = family;
        if (MissingGlyphEmpty(state, candidate))
            continue;
        FcPattern* pattern = MatchPattern(face.Family, asked.FcWeight, asked.FcSlant);
        candidate.Synthesis = SynthesisOf(pattern, sorted.Font);
        FcPatternDestroy(pattern);
        chosen = std::move(candidate);
        break;
    }
    state.BoxFaces.emplace(key, chosen);
    return chosen;
}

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
        lacking.Add(0, characters, codes);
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
    lacking.NoteText(text);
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
            if (!fallback) {
                lacking.Add(start, cluster, codes);
                fallback = BoxFaceLocked(state, face);
            }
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

void TellLettersNotDrawn(QStringView reportFontName, bool bold, bool italic, QStringView text)
{
    if (text.isEmpty() || !HasGuiApplication())
        return;
    try {
        ReportFaceRuns(ResolveReportFont(reportFontName, bold, italic), text);
    } catch (const EFontNotInstalled&) {
        // No face draws the font: each road that draws it says so.
    }
}
