// The warnings of the font resolver: faces passed over, families drawn in another face and
// letters no face draws, told once each, and the line the report windows show of them.

#include "rpFontResolver.h"

#include "rpFontResolver_internal.h"

#include <QChar>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace fontresolver;

namespace {

// The names of the model's texts that name each script as its letters are named ("буквы:
// тайские"), in the order of QChar::Script.
constexpr const char16_t* kScriptNames[] = {
    u"fnScriptUnknown",
    u"fnScriptInherited",
    u"fnScriptCommon",
    u"fnScriptLatin",
    u"fnScriptGreek",
    u"fnScriptCyrillic",
    u"fnScriptArmenian",
    u"fnScriptHebrew",
    u"fnScriptArabic",
    u"fnScriptSyriac",
    u"fnScriptThaana",
    u"fnScriptDevanagari",
    u"fnScriptBengali",
    u"fnScriptGurmukhi",
    u"fnScriptGujarati",
    u"fnScriptOriya",
    u"fnScriptTamil",
    u"fnScriptTelugu",
    u"fnScriptKannada",
    u"fnScriptMalayalam",
    u"fnScriptSinhala",
    u"fnScriptThai",
    u"fnScriptLao",
    u"fnScriptTibetan",
    u"fnScriptMyanmar",
    u"fnScriptGeorgian",
    u"fnScriptHangul",
    u"fnScriptEthiopic",
    u"fnScriptCherokee",
    u"fnScriptCanadianAboriginal",
    u"fnScriptOgham",
    u"fnScriptRunic",
    u"fnScriptKhmer",
    u"fnScriptMongolian",
    u"fnScriptHiragana",
    u"fnScriptKatakana",
    u"fnScriptBopomofo",
    u"fnScriptHan",
    u"fnScriptYi",
    u"fnScriptOldItalic",
    u"fnScriptGothic",
    u"fnScriptDeseret",
    u"fnScriptTagalog",
    u"fnScriptHanunoo",
    u"fnScriptBuhid",
    u"fnScriptTagbanwa",
    u"fnScriptCoptic",
    u"fnScriptLimbu",
    u"fnScriptTaiLe",
    u"fnScriptLinearB",
    u"fnScriptUgaritic",
    u"fnScriptShavian",
    u"fnScriptOsmanya",
    u"fnScriptCypriot",
    u"fnScriptBraille",
    u"fnScriptBuginese",
    u"fnScriptNewTaiLue",
    u"fnScriptGlagolitic",
    u"fnScriptTifinagh",
    u"fnScriptSylotiNagri",
    u"fnScriptOldPersian",
    u"fnScriptKharoshthi",
    u"fnScriptBalinese",
    u"fnScriptCuneiform",
    u"fnScriptPhoenician",
    u"fnScriptPhagsPa",
    u"fnScriptNko",
    u"fnScriptSundanese",
    u"fnScriptLepcha",
    u"fnScriptOlChiki",
    u"fnScriptVai",
    u"fnScriptSaurashtra",
    u"fnScriptKayahLi",
    u"fnScriptRejang",
    u"fnScriptLycian",
    u"fnScriptCarian",
    u"fnScriptLydian",
    u"fnScriptCham",
    u"fnScriptTaiTham",
    u"fnScriptTaiViet",
    u"fnScriptAvestan",
    u"fnScriptEgyptianHieroglyphs",
    u"fnScriptSamaritan",
    u"fnScriptLisu",
    u"fnScriptBamum",
    u"fnScriptJavanese",
    u"fnScriptMeeteiMayek",
    u"fnScriptImperialAramaic",
    u"fnScriptOldSouthArabian",
    u"fnScriptInscriptionalParthian",
    u"fnScriptInscriptionalPahlavi",
    u"fnScriptOldTurkic",
    u"fnScriptKaithi",
    u"fnScriptBatak",
    u"fnScriptBrahmi",
    u"fnScriptMandaic",
    u"fnScriptChakma",
    u"fnScriptMeroiticCursive",
    u"fnScriptMeroiticHieroglyphs",
    u"fnScriptMiao",
    u"fnScriptSharada",
    u"fnScriptSoraSompeng",
    u"fnScriptTakri",
    u"fnScriptCaucasianAlbanian",
    u"fnScriptBassaVah",
    u"fnScriptDuployan",
    u"fnScriptElbasan",
    u"fnScriptGrantha",
    u"fnScriptPahawhHmong",
    u"fnScriptKhojki",
    u"fnScriptLinearA",
    u"fnScriptMahajani",
    u"fnScriptManichaean",
    u"fnScriptMendeKikakui",
    u"fnScriptModi",
    u"fnScriptMro",
    u"fnScriptOldNorthArabian",
    u"fnScriptNabataean",
    u"fnScriptPalmyrene",
    u"fnScriptPauCinHau",
    u"fnScriptOldPermic",
    u"fnScriptPsalterPahlavi",
    u"fnScriptSiddham",
    u"fnScriptKhudawadi",
    u"fnScriptTirhuta",
    u"fnScriptWarangCiti",
    u"fnScriptAhom",
    u"fnScriptAnatolianHieroglyphs",
    u"fnScriptHatran",
    u"fnScriptMultani",
    u"fnScriptOldHungarian",
    u"fnScriptSignWriting",
    u"fnScriptAdlam",
    u"fnScriptBhaiksuki",
    u"fnScriptMarchen",
    u"fnScriptNewa",
    u"fnScriptOsage",
    u"fnScriptTangut",
    u"fnScriptMasaramGondi",
    u"fnScriptNushu",
    u"fnScriptSoyombo",
    u"fnScriptZanabazarSquare",
    u"fnScriptDogra",
    u"fnScriptGunjalaGondi",
    u"fnScriptHanifiRohingya",
    u"fnScriptMakasar",
    u"fnScriptMedefaidrin",
    u"fnScriptOldSogdian",
    u"fnScriptSogdian",
    u"fnScriptElymaic",
    u"fnScriptNandinagari",
    u"fnScriptNyiakengPuachueHmong",
    u"fnScriptWancho",
    u"fnScriptChorasmian",
    u"fnScriptDivesAkuru",
    u"fnScriptKhitanSmallScript",
    u"fnScriptYezidi",
    u"fnScriptCyproMinoan",
    u"fnScriptOldUyghur",
    u"fnScriptTangsa",
    u"fnScriptToto",
    u"fnScriptVithkuqi"
};
static_assert(std::size(kScriptNames) == QChar::ScriptCount, "a text for every script");

// The script's name in the model's texts.
QString ScriptName(int script)
{
    if (script == kScriptJapaneseKanji)
        return ResourceText(u"fnScriptJapaneseKanji", {});
    if (script < 0 || script >= static_cast<int>(std::size(kScriptNames)))
        script = QChar::Script_Unknown;
    return ResourceText(kScriptNames[script], {});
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

// An installed face that has the character in colour pictures only (no outlines: a colour emoji
// face), which no road can draw or embed: its family, empty where there is none.
QString ColourOnlyFamilyWith(char32_t code)
{
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* characters = FcCharSetCreate();
    FcCharSetAddChar(characters, code);
    FcPatternAddCharSet(pattern, FC_CHARSET, characters);
    FcPatternAddBool(pattern, FC_OUTLINE, FcFalse);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    QString family;
    FcChar8* name = nullptr;
    if (set != nullptr && set->nfont > 0 && FcPatternGetString(set->fonts[0], FC_FAMILY, 0, &name) == FcResultMatch)
        family = QString::fromUtf8(reinterpret_cast<const char*>(name));
    if (set != nullptr)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcCharSetDestroy(characters);
    FcPatternDestroy(pattern);
    return family;
}

// Past this many letters a warning names "…".
constexpr std::size_t kMaxLettersNamed = 20;

} // namespace

namespace fontresolver {

void Warn(State& state, const QString& text)
{
    if (!state.Warnings.contains(text) && !state.Untold.contains(text)) {
        state.Untold << text;
        state.HasUntold = true;
    }
}

WarningTeller::~WarningTeller()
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

void LettersNotDrawn::Add(qsizetype start, QStringView cluster, const std::u32string& codes)
{
    const auto base = std::find_if_not(codes.begin(), codes.end(), DrawsNothing);
    if (base == codes.end())
        return;
    const char* package = PackageDrawing(*base);
    clusters_.push_back(Cluster{start, cluster.toString(), static_cast<int>(QChar::script(*base)),
                                package != nullptr ? QString::fromLatin1(package) : QString()});
}

void LettersNotDrawn::NoteText(QStringView text)
{
    text_ = text.toString();
}

namespace {

// Whether the letter at `at` stands in a word of Japanese: the letters around it without a
// break (Han letters, kana and the prolonged sound mark) hold kana.
bool InJapaneseWord(const QString& text, qsizetype at)
{
    const auto kind = [](QChar c) {
        const QChar::Script script = c.script();
        if (script == QChar::Script_Hiragana || script == QChar::Script_Katakana)
            return 2;
        return script == QChar::Script_Han || c.isSurrogate() || c.unicode() == 0x30FC ? 1 : 0;
    };
    for (qsizetype i = at; i >= 0 && kind(text[i]) != 0; --i)
        if (kind(text[i]) == 2)
            return true;
    for (qsizetype i = at; i < text.size() && kind(text[i]) != 0; ++i)
        if (kind(text[i]) == 2)
            return true;
    return false;
}

} // namespace

void LettersNotDrawn::Tell(State& state) const
{
    // Han letters in Japanese words are kanji.
    std::vector<Cluster> clusters = clusters_;
    for (Cluster& cluster : clusters)
        if (cluster.Script == QChar::Script_Han && cluster.Start < text_.size() && InJapaneseWord(text_, cluster.Start))
            cluster.Script = kScriptJapaneseKanji;
    // The scripts not told yet, by the package that would draw them, each in the order met.
    std::vector<std::pair<QString, std::vector<int>>> packages;
    for (const Cluster& cluster : clusters) {
        if (state.ScriptsTold.contains(cluster.Script))
            continue;
        auto group = std::find_if(packages.begin(), packages.end(),
                                  [&cluster](const auto& entry) { return entry.first == cluster.Package; });
        if (group == packages.end())
            group = packages.insert(packages.end(), {cluster.Package, {}});
        if (std::find(group->second.begin(), group->second.end(), cluster.Script) == group->second.end())
            group->second.push_back(cluster.Script);
    }
    for (const auto& [package, scripts] : packages) {
        // The letters of those scripts as the text has them: a stretch of them as one word, the
        // stretches apart by a blank, each stretch once in the order met (a text of the same
        // letter a thousand times names it once).
        std::vector<std::pair<std::size_t, std::size_t>> stretches; // first and last cluster
        qsizetype end = -1;
        for (std::size_t i = 0; i < clusters.size(); ++i) {
            const Cluster& cluster = clusters[i];
            if (std::find(scripts.begin(), scripts.end(), cluster.Script) == scripts.end())
                continue;
            if (stretches.empty() || cluster.Start != end)
                stretches.emplace_back(i, i);
            else
                stretches.back().second = i;
            end = cluster.Start + cluster.Text.size();
        }
        QString letters;
        std::size_t named = 0;
        char32_t first = 0;
        QSet<QString> seen;
        for (const auto& [from, to] : stretches) {
            QString word;
            for (std::size_t i = from; i <= to; ++i)
                if (std::find(scripts.begin(), scripts.end(), clusters[i].Script) != scripts.end())
                    word += clusters[i].Text;
            if (seen.contains(word))
                continue;
            seen.insert(word);
            bool full = false;
            for (std::size_t i = from; i <= to; ++i) {
                const Cluster& cluster = clusters[i];
                if (std::find(scripts.begin(), scripts.end(), cluster.Script) == scripts.end())
                    continue;
                if (named == kMaxLettersNamed) {
                    letters += u'…';
                    full = true;
                    break;
                }
                if (named == 0)
                    first = cluster.Text.toUcs4().value(0);
                else if (i == from)
                    letters += u' ';
                letters += cluster.Text;
                ++named;
            }
            if (full)
                break;
        }
        LettersTold told;
        told.Package = package;
        for (const int script : scripts) {
            state.ScriptsTold.insert(script);
            const QString name = ScriptName(script);
            if (!told.Scripts.contains(name))
                told.Scripts << name;
        }
        const QString names = told.Scripts.join(QStringLiteral(", "));
        const QString colourFamily = ColourOnlyFamilyWith(first);
        QString text;
        if (!colourFamily.isEmpty())
            text = ResourceText(u"fnLettersInColourFaceOnly", {Variant(letters), Variant(names), Variant(colourFamily)});
        else if (package.isEmpty())
            text = ResourceText(u"fnLettersNotDrawn", {Variant(letters), Variant(names)});
        else
            text = ResourceText(u"fnLettersNotDrawnPackage", {Variant(letters), Variant(names), Variant(package)});
        state.Letters.emplace(text, std::move(told));
        Warn(state, text);
    }
}

} // namespace fontresolver

void SetReportFontWarningSink(TrpFontWarningSink sink)
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    state.Sink = std::move(sink);
}

void WarnReportText(const QString& text)
{
    const WarningTeller teller; // tells once the lock is released
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    Warn(state, text);
}

QStringList ReportFontWarnings()
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    return state.Warnings;
}

namespace {

// The scripts of letters no face draws that one package would draw, for the status line.
struct LettersLineGroup {
    QString Package;     // "" where none is known
    QStringList Scripts; // in the order told
    qsizetype Shown = 0; // how many of them the line names; "и ещё" the others
};

QString LettersLine(const std::vector<LettersLineGroup>& groups)
{
    QStringList parts;
    for (const LettersLineGroup& group : groups) {
        QString names = group.Scripts.first(group.Shown).join(QStringLiteral(", "));
        if (group.Shown < group.Scripts.size())
            names = ResourceText(u"fnLettersLineMore",
                                 {Variant(names), Variant(QString::number(group.Scripts.size() - group.Shown))});
        parts << (group.Package.isEmpty() ? names
                                          : ResourceText(u"fnLettersLinePackage", {Variant(names), Variant(group.Package)}));
    }
    return ResourceText(u"fnLettersLine", {Variant(parts.join(QStringLiteral("; ")))});
}

} // namespace

QString ReportFontWarningsLine(const std::function<bool(const QString&)>& fits)
{
    State& state = GlobalState();
    std::lock_guard guard(state.Lock);
    // The letters no face draws first, their scripts named in words: the letters themselves may
    // have no face in the window's font either.
    std::vector<LettersLineGroup> groups;
    for (const QString& text : state.Warnings) {
        const auto told = state.Letters.find(text);
        if (told == state.Letters.end())
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&told](const LettersLineGroup& g) { return g.Package == told->second.Package; });
        if (group == groups.end())
            group = groups.insert(groups.end(), LettersLineGroup{told->second.Package, {}, 0});
        for (const QString& script : told->second.Scripts)
            if (!group->Scripts.contains(script))
                group->Scripts << script;
    }
    QStringList line;
    if (!groups.empty()) {
        for (LettersLineGroup& group : groups)
            group.Shown = group.Scripts.size();
        // Where the line does not fit, the package that names most scripts names one fewer,
        // until it fits or each names one: every package stays.
        QString letters = LettersLine(groups);
        while (fits && !fits(letters)) {
            const auto widest = std::max_element(groups.begin(), groups.end(),
                                                 [](const LettersLineGroup& a, const LettersLineGroup& b) {
                                                     return a.Shown < b.Shown;
                                                 });
            if (widest->Shown <= 1) {
                // Named by how many scripts they are, with the packages.
                QStringList packages;
                qsizetype scripts = 0;
                for (const LettersLineGroup& group : groups) {
                    scripts += group.Scripts.size();
                    if (!group.Package.isEmpty())
                        packages << group.Package;
                }
                letters = packages.isEmpty()
                              ? ResourceText(u"fnLettersLineCount", {Variant(QString::number(scripts))})
                              : ResourceText(u"fnLettersLineCountPackages",
                                             {Variant(QString::number(scripts)),
                                              Variant(packages.join(QStringLiteral(", ")))});
                break;
            }
            --widest->Shown;
            letters = LettersLine(groups);
        }
        line << letters;
    }
    QStringList families;
    for (const QString& text : state.Warnings)
        if (const auto found = state.DrawnAsOther.find(text); found != state.DrawnAsOther.end())
            families << u'«' + found->second + u'»';
    bool drawnAsOtherTold = false;
    for (const QString& text : state.Warnings) {
        if (state.Letters.contains(text))
            continue;
        if (families.size() < 2 || !state.DrawnAsOther.contains(text))
            line << text;
        else if (!drawnAsOtherTold) {
            line << ResourceText(u"fnDrawnAsOtherLine", {Variant(families.join(QStringLiteral(", ")))});
            drawnAsOtherTold = true;
        }
    }
    return line.join(u' ');
}
