// Text runs as GDI draws them: the selected font at the height the mapping gives it, turned by
// its escapement, placed by the text alignment from the reference point (or the current
// position), each character at the advance the record gives (or the font's own), with the
// opaque rectangle, the clipping rectangle and the background the options and modes ask for,
// and the underline and strike-out where the face's own tables put them. Of a run that reaches
// far past the picture (thousands of letters, a font thousands of units high) only the letters
// that can be seen are drawn, and its cells and bands are cut to what can be seen, so that no
// device is handed numbers past what it holds and the drawing's work is the picture's.

#include "MetafilePlayer.h"

#include "DerivedFaces.h"

#include "report/core/Charsets.h"
#include "report/core/CodePageText.h"
#include "report/core/TextScripts.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <utility>

using namespace gdi;

namespace {

// Font sizes on the canvas: below the least nothing is drawn, above the largest the glyphs are
// drawn at that size and scaled (no glyph cache of giant bitmaps).
constexpr double kLeastTextPixels = 0.5;
constexpr int kLargestFontPixels = 4096;
// The em of a font of height 0, in device pixels.
constexpr double kDefaultEmPixels = 13;

// Whether the text is laid out whole rather than character by character: a text that needs
// shaping, combining marks, or characters outside the basic plane.
bool LaidOutWhole(const QString& text)
{
    return NeedsShaping(text) ||
           std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate() || c.isMark(); });
}

QPointF Unit(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF(1, 0);
}

} // namespace

namespace metafileplay {

QString MetafilePlayer::AnsiText(QByteArrayView bytes) const
{
    const CharsetInfo* charset = FindCharset(dc_.SelectedFont.Charset);
    const int codePage = ResolveCodePage(charset != nullptr ? charset->CodePage : kSystemAnsiCodePage);
    const QString text = DecodeCodePageText(bytes, codePage);
    return text.isEmpty() && !bytes.isEmpty() ? QString::fromLatin1(bytes) : text;
}

namespace {

// The text's axes on the canvas per logical unit: along the baseline (turned by the
// escapement, counter-clockwise as the device shows it) and down. The world transform turns
// and scales the text; a mapping that turns the y axis up does not turn it over.
struct TextAxes {
    QPointF Along;
    QPointF Down;
    double AlongScale = 0;
    double DownScale = 0;
};

std::optional<TextAxes> AxesOf(const DeviceContext& dc, const QTransform& pageToCanvas)
{
    const double angle = dc.SelectedFont.Escapement / 10.0 * M_PI / 180;
    QTransform page(pageToCanvas.m11(), pageToCanvas.m12(), pageToCanvas.m21(), pageToCanvas.m22(), 0, 0);
    if (page.determinant() < 0)
        page = QTransform(1, 0, 0, -1, 0, 0) * page;
    const QTransform frame = QTransform(dc.World.m11(), dc.World.m12(), dc.World.m21(), dc.World.m22(), 0, 0) * page;
    TextAxes axes;
    axes.Along = frame.map(QPointF(std::cos(angle), -std::sin(angle)));
    axes.Down = frame.map(QPointF(std::sin(angle), std::cos(angle)));
    axes.AlongScale = std::hypot(axes.Along.x(), axes.Along.y());
    axes.DownScale = std::hypot(axes.Down.x(), axes.Down.y());
    if (!(axes.AlongScale > 0) || !(axes.DownScale > 0) || !IsFinite(axes.Along) || !IsFinite(axes.Down))
        return std::nullopt;
    return axes;
}

// The font at its size on the canvas: whole pixels for Qt, and how many canvas pixels a
// pixel of the font is.
struct SizedFont {
    QFont Qt;
    double GlyphUnit = 1;
    TrpSynthesis Synthesis; // what is made up for a style the family lacks
};

std::optional<SizedFont> SizedFontOf(const Font& f, double downScale, double defaultEm)
{
    SizedFont sized;
    sized.Qt = MetafileFont(f.Face, f.Weight, f.Italic, &sized.Synthesis);
    QFont& font = sized.Qt;
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    double em = defaultEm;
    if (f.Height < 0) {
        em = -f.Height * downScale;
    } else if (f.Height > 0) {
        // A positive height is the cell's: the em is what is left of it without the leading.
        font.setPixelSize(100);
        const QFontMetricsF cell(font);
        const double ratio = (cell.ascent() + cell.descent()) / 100;
        em = f.Height * downScale / (ratio > 0 ? ratio : 1);
    }
    if (!(em >= kLeastTextPixels) || !std::isfinite(em) || em > 1e6)
        return std::nullopt;
    const int pixels = std::clamp(int(std::lround(em)), 1, kLargestFontPixels);
    font.setPixelSize(pixels);
    sized.GlyphUnit = em / pixels;
    return sized;
}

// Whether a run is laid out whole by Qt's shaper (a text that needs shaping, or one with a
// letter its face lacks, drawn from another face), and its glyphs when it is drawn one by one.
struct RunGlyphs {
    QList<quint32> Glyphs;
    bool Shaped = false;
};

RunGlyphs GlyphsOf(const TextRun& run, const QRawFont& raw)
{
    RunGlyphs out;
    const bool glyphIndices = (run.Options & ETO_GLYPH_INDEX) != 0;
    if (glyphIndices)
        out.Glyphs = QList<quint32>(run.Glyphs.begin(), run.Glyphs.end());
    else if (raw.isValid())
        out.Glyphs = raw.glyphIndexesForString(run.Text);
    const bool missing = std::any_of(out.Glyphs.begin(), out.Glyphs.end(), [](quint32 g) { return g == 0; });
    out.Shaped = !glyphIndices && (LaidOutWhole(run.Text) || missing || !raw.isValid());
    return out;
}

// The run laid out along its baseline in the font's pixels: its glyphs (when drawn one by
// one) and where each stands, its width, and how much wider than the face's own the font's
// width makes it.
struct LaidOut {
    QList<quint32> Glyphs;
    QList<QPointF> Positions;
    double Width = 0;
    double Stretch = 1;
    bool Shaped = false; // laid out whole by Qt
};

// The extra space SETTEXTJUSTIFICATION gives the break characters (blanks) of a run, in logical
// units: the extra divided by the count for each, what is left over one unit each to the first.
std::vector<double> BreakExtras(const QString& text, int breakExtra, int breakCount)
{
    std::vector<double> extras(size_t(text.size()), 0);
    if (breakCount <= 0 || breakExtra == 0)
        return extras;
    const int each = breakExtra / breakCount;
    const int rest = breakExtra % breakCount;
    int seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u' ')
            continue;
        extras[size_t(i)] = each + (seen < std::abs(rest) ? (rest > 0 ? 1 : -1) : 0);
        ++seen;
    }
    return extras;
}

// `shapedAdvance`: the width the shaper gives a run laid out whole.
LaidOut LayOut(const TextRun& run, const Font& f, const SizedFont& font, const QRawFont& raw, RunGlyphs glyphs,
               double shapedAdvance, double alongScale, double charExtra, int breakExtra, int breakCount)
{
    LaidOut out;
    const QFontMetricsF metrics(font.Qt);
    const bool glyphIndices = (run.Options & ETO_GLYPH_INDEX) != 0;
    out.Glyphs = std::move(glyphs.Glyphs);
    out.Shaped = glyphs.Shaped;
    if (f.Width > 0 && metrics.averageCharWidth() > 0)
        out.Stretch = std::clamp(f.Width * alongScale / (metrics.averageCharWidth() * font.GlyphUnit), 0.01, 100.0);
    const double perLogical = alongScale / (font.GlyphUnit * out.Stretch); // font pixels per logical unit
    const qsizetype count = glyphIndices ? qsizetype(run.Glyphs.size()) : run.Text.size();
    if (!run.Advances.empty()) {
        for (qsizetype i = 0; i < count; ++i) {
            out.Positions.append(QPointF(out.Width, 0));
            const QPointF advance = size_t(i) < run.Advances.size() ? run.Advances[size_t(i)] : QPointF();
            out.Width += (advance.x() + charExtra) * perLogical;
        }
    } else if (out.Shaped) {
        // Laid out whole by Qt: the justification widens the run, its blanks stay as Qt sets them.
        const std::vector<double> extras = BreakExtras(run.Text, breakExtra, breakCount);
        out.Width = shapedAdvance +
                    (charExtra * count + std::accumulate(extras.begin(), extras.end(), 0.0)) * perLogical;
    } else {
        // Glyph indices name no character: only a run of characters has its breaks widened.
        const std::vector<double> extras =
            glyphIndices ? std::vector<double>() : BreakExtras(run.Text, breakExtra, breakCount);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(out.Glyphs);
        for (qsizetype i = 0; i < out.Glyphs.size(); ++i) {
            out.Positions.append(QPointF(out.Width, 0));
            const double extra = size_t(i) < extras.size() ? extras[size_t(i)] : 0;
            const double advance = i < advances.size() ? advances[i].x() : 0;
            out.Width += (font.Synthesis.Embolden ? EmboldenedAdvance(advance, raw.pixelSize()) : advance) +
                         (charExtra + extra) * perLogical;
        }
    }
    return out;
}

// Where the run starts from its reference point, in the font's pixels, by the alignment.
QPointF AlignmentOffset(uint32_t align, double width, const QFontMetricsF& metrics)
{
    QPointF offset;
    if ((align & TA_HORIZONTAL) == TA_RIGHT)
        offset.setX(-width);
    else if ((align & TA_HORIZONTAL) == TA_CENTER)
        offset.setX(-width / 2);
    if ((align & TA_VERTICAL) == TA_BOTTOM)
        offset.setY(-metrics.descent());
    else if ((align & TA_VERTICAL) == 0)
        offset.setY(metrics.ascent());
    return offset;
}

// The underline and strike-out of a face as GDI takes them from its tables: where each band's
// top lies above the baseline and how thick it is, in the font's pixels (the post table's
// underline, the OS/2 table's strike-out, in font units), Qt's own figures where a table is
// missing or says nothing.
struct Decorations {
    double UnderlineTop = 0;
    double UnderlineSize = 0;
    double StrikeOutTop = 0;
    double StrikeOutSize = 0;
};

int16_t TableInt16(const QByteArray& table, qsizetype at)
{
    return int16_t(uint16_t(uint8_t(table[at]) << 8 | uint8_t(table[at + 1])));
}

Decorations DecorationsOf(const QRawFont& raw, const QFontMetricsF& metrics)
{
    Decorations d{-metrics.underlinePos(), metrics.lineWidth(), metrics.strikeOutPos(), metrics.lineWidth()};
    if (!raw.isValid() || !(raw.unitsPerEm() > 0))
        return d;
    const double scale = raw.pixelSize() / raw.unitsPerEm();
    const QByteArray post = raw.fontTable("post");
    if (post.size() >= 12 && TableInt16(post, 10) > 0) {
        d.UnderlineTop = TableInt16(post, 8) * scale;
        d.UnderlineSize = TableInt16(post, 10) * scale;
    }
    const QByteArray os2 = raw.fontTable("OS/2");
    if (os2.size() >= 30 && TableInt16(os2, 26) > 0) {
        d.StrikeOutSize = TableInt16(os2, 26) * scale;
        d.StrikeOutTop = TableInt16(os2, 28) * scale;
    }
    return d;
}

} // namespace

namespace {

// Whether the glyphs can go through the painter's glyph cache: turned, sheared or scaled far,
// they are filled as outlines instead (the cache renders each glyph as a bitmap of that shape,
// and FreeType's bitmaps of a bent or vast glyph have been seen to crash Qt).
bool CachedGlyphsFit(const QTransform& glyphs)
{
    if (glyphs.type() > QTransform::TxScale)
        return false;
    const double sx = std::abs(glyphs.m11());
    const double sy = std::abs(glyphs.m22());
    return sx > 1.0 / 64 && sx < 64 && sy > 1.0 / 64 && sy < 64;
}

// A text laid out whole: its glyph runs (each in the face that has its glyphs) in the font's
// pixels from the left end of its baseline, its width, and what is made up in drawing them (Qt's
// shaper's runs are drawn as their faces are; runs of the font's own face and of the faces that
// draw its missing letters, as the font is).
struct ShapedText {
    QList<QGlyphRun> Runs;
    double Advance = 0;
    TrpSynthesis Synthesis;
};

// The faces that draw the letters a font's face lacks, the answers of Qt's own fallback kept
// for a font and a script (looked up with the script's first letter met), and for a letter a
// script's face lacks too: a text of thousands of such letters needs no shaping for each piece
// of it to find its faces again.
class FallbackFaces {
public:
    // The face Qt's fallback draws `c` in where `font`'s face (its key() `key`) lacks it, kept for
    // `c`'s script (`byScript`) or for `c` itself; invalid where the face's own missing glyph is
    // drawn. `asked` counts the letters looked up; none is looked up past `mostAsked` (`found`
    // false then).
    QRawFont Face(const QFont& font, const QString& key, char32_t c, bool byScript, int& asked, int mostAsked,
                  bool& found)
    {
        found = true;
        std::lock_guard guard(lock_);
        if (faces_.size() > kMostKept)
            faces_.clear();
        const int what = byScript ? -1 - static_cast<int>(QChar::script(c)) : static_cast<int>(c);
        const auto it = faces_.find({key, what});
        if (it != faces_.end())
            return it->second;
        if (asked >= mostAsked) {
            found = false;
            return {};
        }
        ++asked;
        QRawFont face;
        QTextLayout layout(QString::fromUcs4(&c, 1), font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        if (line.isValid())
            for (const QGlyphRun& run : layout.glyphRuns())
                if (!run.glyphIndexes().isEmpty() && run.glyphIndexes().front() != 0)
                    face = run.rawFont();
        faces_.emplace(std::make_pair(key, what), face);
        return face;
    }

    void Clear()
    {
        std::lock_guard guard(lock_);
        faces_.clear();
    }

    // The answers kept, and the bytes of their entries (the faces themselves are Qt's).
    TrpKeptCount Count()
    {
        std::lock_guard guard(lock_);
        TrpKeptCount kept{static_cast<qsizetype>(faces_.size()), 0};
        for (const auto& [key, face] : faces_)
            kept.Bytes += qsizetype(sizeof(key) + sizeof(face)) + key.first.size() * qsizetype(sizeof(QChar));
        return kept;
    }

private:
    static constexpr std::size_t kMostKept = 4096;

    std::mutex lock_;
    std::map<std::pair<QString, int>, QRawFont> faces_;
};

FallbackFaces& Fallbacks()
{
    static FallbackFaces faces;
    return faces;
}

// The most letters of one text whose faces are looked up; a text that needs more goes to Qt's
// shaper whole.
constexpr int kMostLettersAsked = 64;

// A text that needs no shaping (no joined or reordered script, no mark, nothing past the basic
// plane) whose face lacks some of its letters: each letter in the face's glyph (`glyphs`, one a
// letter), or in the face that draws it (FallbackFaces: its script's, or where that lacks it
// the letter's own; none, where no face draws the script's first letter met), a run for each
// face, at the faces' advances. None where its letters need more faces looked up than a text
// may ask.
std::optional<ShapedText> WithFallbackFaces(const QString& text, const QList<quint32>& glyphs, const QFont& font,
                                            const QRawFont& raw, const TrpSynthesis& synthesis)
{
    if (glyphs.size() != text.size())
        return std::nullopt;
    ShapedText laid;
    laid.Synthesis = synthesis;
    int asked = 0;
    const QString key = font.key();
    // The faces the letters are drawn in (the font's own first); each letter's face and glyph;
    // the faces of the scripts of this text's letters its face lacks (-1: none draws them, -2:
    // not asked yet), and of such letters looked up one by one.
    std::vector<QRawFont> faces = {raw};
    std::vector<std::pair<std::size_t, quint32>> letters(static_cast<std::size_t>(text.size()));
    std::array<int, QChar::ScriptCount> scriptFaces;
    scriptFaces.fill(-2);
    QHash<char16_t, std::pair<std::size_t, quint32>> drawnBy;
    const auto indexOf = [&faces](const QRawFont& face) {
        std::size_t at = 0;
        while (at < faces.size() && !(faces[at] == face))
            ++at;
        if (at == faces.size()) {
            QRawFont sized = face;
            sized.setPixelSize(faces.front().pixelSize());
            faces.push_back(sized);
        }
        return at;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        auto& letter = letters[static_cast<std::size_t>(i)];
        if (glyphs[i] != 0) {
            letter = {0, glyphs[i]};
            continue;
        }
        const QChar c = text[i];
        const QChar::Script script = c.script();
        // Symbols, digits and marks shared by scripts are each in faces of their own.
        const bool shared =
            script == QChar::Script_Common || script == QChar::Script_Inherited || script == QChar::Script_Unknown;
        if (!shared) {
            int& scriptFace = scriptFaces[static_cast<std::size_t>(script)];
            if (scriptFace == -2) {
                bool found = true;
                const QRawFont other = Fallbacks().Face(font, key, c.unicode(), true, asked, kMostLettersAsked, found);
                if (!found)
                    return std::nullopt;
                scriptFace = other.isValid() ? static_cast<int>(indexOf(other)) : -1;
            }
            letter = {0, 0};
            if (scriptFace == -1)
                continue;
            quint32 glyph = 0;
            int count = 1;
            if (faces[static_cast<std::size_t>(scriptFace)].glyphIndexesForChars(&c, 1, &glyph, &count) && glyph != 0) {
                letter = {static_cast<std::size_t>(scriptFace), glyph};
                continue;
            }
        }
        // The letter's own face, where its script's lacks it (or it has none of its own).
        auto known = drawnBy.constFind(c.unicode());
        if (known == drawnBy.constEnd()) {
            bool found = true;
            const QRawFont other = Fallbacks().Face(font, key, c.unicode(), false, asked, kMostLettersAsked, found);
            if (!found)
                return std::nullopt;
            quint32 glyph = 0;
            int count = 1;
            std::pair<std::size_t, quint32> drawn(0, 0);
            if (other.isValid() && other.glyphIndexesForChars(&c, 1, &glyph, &count) && glyph != 0)
                drawn = {indexOf(other), glyph};
            known = drawnBy.insert(c.unicode(), drawn);
        }
        letter = *known;
    }
    // A run for each face, its glyphs in the text's order wherever they stand: letters of two
    // faces by turns would make a run of each letter.
    std::vector<QList<quint32>> indexes(faces.size());
    for (const auto& [face, glyph] : letters)
        indexes[face].append(glyph);
    std::vector<QList<QPointF>> advances(faces.size());
    std::vector<QList<QPointF>> positions(faces.size());
    std::vector<qsizetype> next(faces.size(), 0);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        advances[f] = faces[f].advancesForGlyphIndexes(indexes[f]);
        positions[f].reserve(indexes[f].size());
    }
    for (const auto& [face, glyph] : letters) {
        const qsizetype n = next[face]++;
        positions[face].append(QPointF(laid.Advance, 0));
        const double width = n < advances[face].size() ? advances[face][n].x() : 0;
        laid.Advance += synthesis.Embolden ? EmboldenedAdvance(width, faces[face].pixelSize()) : width;
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (indexes[f].isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(faces[f]);
        run.setGlyphIndexes(indexes[f]);
        run.setPositions(positions[f]);
        laid.Runs.append(run);
    }
    return laid;
}

// The most characters shaped together. Qt's layout of a text grows its glyph store by each
// script item it shapes, so a run of thousands of letters of changing scripts costs about the
// square of its items (copied again for each, where the store cannot grow in place); no line a
// metafile writes holds more than this.
constexpr qsizetype kShapedPiece = 512;

// Where the piece of `text` from `start` ends: after a blank in its last eighth, else at its
// length, never inside a surrogate pair or before a combining mark.
qsizetype PieceEnd(const QString& text, qsizetype start)
{
    const qsizetype end = std::min(text.size(), start + kShapedPiece);
    if (end == text.size())
        return end;
    for (qsizetype at = end; at > end - kShapedPiece / 8; --at)
        if (text[at - 1] == u' ')
            return at;
    qsizetype at = end;
    while (at > start + 1 && (text[at].isLowSurrogate() || text[at].isMark()))
        --at;
    return at > start + 1 ? at : end;
}

// One piece as QPainter::drawText lays out a text it draws at a point: one line, its runs from
// left to right in the direction's order.
ShapedText ShapedPiece(const QString& text, const QFont& font, bool rightToLeft)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setNumColumns(int(std::min<qsizetype>(text.size(), INT_MAX)));
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (!line.isValid())
        return {};
    ShapedText shaped{layout.glyphRuns(), line.horizontalAdvance(), TrpSynthesis()};
    for (QGlyphRun& run : shaped.Runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions)
            p.ry() -= line.ascent();
        run.setPositions(positions);
    }
    return shaped;
}

// The text shaped a piece at a time, the pieces side by side in the reading direction (the
// first at the right end when read from the right).
ShapedText Shaped(const QString& text, const QFont& font, bool rightToLeft)
{
    std::vector<ShapedText> pieces;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = PieceEnd(text, start);
        pieces.push_back(ShapedPiece(text.sliced(start, end - start), font, rightToLeft));
        start = end;
    }
    ShapedText whole;
    for (const ShapedText& piece : pieces)
        whole.Advance += piece.Advance;
    double before = 0; // the pieces' width before this one in reading order
    for (ShapedText& piece : pieces) {
        const double x = rightToLeft ? whole.Advance - before - piece.Advance : before;
        before += piece.Advance;
        for (QGlyphRun& run : piece.Runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions)
                p.rx() += x;
            run.setPositions(positions);
            whole.Runs.append(std::move(run));
        }
    }
    return whole;
}

} // namespace

bool MetafilePlayer::DrawSeenGlyphs(const QList<QGlyphRun>& runs, const QTransform& glyphs, double baselineY,
                                    const TrpSynthesis& synthesis)
{
    // What can be seen, and the side past which a glyph is cut to it before it is filled.
    const QRectF seen = QRectF(universe_).adjusted(-2, -2, 2, 2);
    const double seenSide = std::max(seen.width(), seen.height());
    // A device that fills elsewhere counts its pixels as drawn at a printer's resolution at most.
    const double lengthWeight = std::sqrt(pixelWeight_);
    const double ownSeenSide = seenSide * ownLinear_;
    const double scale = std::sqrt(std::abs(glyphs.determinant()));
    for (const QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const double em = raw.pixelSize();
        const double canvasEm = em * scale;
        // Where a glyph may have ink, from its place on the baseline, by the face's widest
        // advance and its extent above and below, with what a made-up style adds (the
        // emboldening stroke, the slant over the glyph's height): no glyph's outline is read
        // for it, so a run of thousands of letters costs nothing here for those left out.
        const double wide = std::max(raw.maxCharWidth(), em);
        const double grown = em * (1.0 / 12 + std::abs(synthesis.Slant) * 1.5) + 1;
        const QRectF inked(-wide - grown, -raw.ascent() - em / 2 - grown, 3 * wide + 2 * grown,
                           raw.ascent() + raw.descent() + em + 2 * grown);
        // The run is drawn from its first glyph that can be seen: what reaches the painter lies
        // near what can be seen, however far the run reaches.
        QList<quint32> kept;
        QList<QPointF> at;
        double from = 0;
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            if (!glyphs.mapRect(inked.translated(positions[i])).intersects(seen))
                continue;
            if (kept.isEmpty())
                from = positions[i].x();
            kept.append(indexes[i]);
            at.append(positions[i] - QPointF(from, 0));
        }
        if (kept.isEmpty())
            continue;
        const QTransform drawn = QTransform::fromTranslate(from, 0) * glyphs;
        const bool outlines = !CachedGlyphsFit(drawn) || canvasEm > kGlyphOutlineSeen * seenSide;
        // Counted by the glyphs' em in the picture's own pixels, the same on every device, and by
        // what this device fills.
        const double ownEm = canvasEm * ownLinear_;
        const double own = ownEm > kCachedGlyphPixels
                               ? double(kept.size()) * GlyphOutlineWork(std::min(ownEm, kGlyphOutlineSeen * ownSeenSide))
                               : 0;
        const double device =
            canvasEm > kCachedGlyphPixels
                ? double(kept.size()) * GlyphOutlineWork(std::min(canvasEm, kGlyphOutlineSeen * seenSide) * lengthWeight)
                : 0;
        if ((own > 0 || device > 0) && !MeasuredWork(MetafileWork::GlyphOutlines, own, device))
            return false;
        if (outlines) {
            // Filled as one figure, cut to what can be seen; glyphs that overlap (a run without
            // advances, a face's overlapping contours) fill where any of them does.
            QPainterPath outline;
            outline.setFillRule(Qt::WindingFill);
            for (qsizetype i = 0; i < kept.size(); ++i)
                outline.addPath(raw.pathForGlyph(kept[i]).translated(at[i]));
            painter_.setWorldTransform(QTransform());
            painter_.fillPath(SeenPath(drawn.map(outline), 2, true), dc_.TextColor);
            continue;
        }
        QGlyphRun seenRun = run;
        seenRun.setGlyphIndexes(kept);
        seenRun.setPositions(at);
        painter_.setWorldTransform(drawn);
        DrawFaceGlyphRun(painter_, QPointF(0, 0), seenRun, baselineY, synthesis, dc_.TextColor);
    }
    return true;
}

void MetafilePlayer::TextOut(const TextRun& run)
{
    if (!PrepareToDraw())
        return;
    const QTransform& l = LogicalToCanvas();
    const bool updateCp = (dc_.TextAlign & TA_UPDATECP) != 0;
    const QPointF origin = l.map(updateCp ? dc_.Position : run.Reference);
    if ((run.Options & ETO_OPAQUE) != 0 && !run.Rect.isEmpty()) {
        FillCanvasPolygon(l.map(QPolygonF(run.Rect.normalized())), QBrush(dc_.BkColor),
                          QPainter::CompositionMode_SourceOver);
        if (budget_.Spent())
            return;
    }
    const bool glyphIndices = (run.Options & ETO_GLYPH_INDEX) != 0;
    const bool empty = glyphIndices ? run.Glyphs.empty() : run.Text.isEmpty();
    if (empty || !IsFinite(origin) || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    const std::optional<TextAxes> axes = AxesOf(dc_, PageTransform() * deviceToCanvas_);
    const std::optional<SizedFont> font =
        axes ? SizedFontOf(dc_.SelectedFont, axes->DownScale, kDefaultEmPixels * CanvasPixelsPerDevicePixel())
             : std::nullopt;
    if (!font)
        return;
    const QRawFont raw = QRawFont::fromFont(font->Qt);
    const QFontMetricsF metrics(font->Qt);
    // Drawn glyph by glyph, a text costs its characters; laid out whole (it needs shaping, or its
    // face lacks one of its letters, which another face draws), it goes through Qt's shaper
    // first, whose work is its own. Which of the two is known from the face's glyphs, looked up
    // before anything of the text is laid out.
    // A text whose face lacks some of its letters but that needs no shaping takes them from the
    // faces that draw them, looked up once a script: it costs its characters.
    RunGlyphs glyphs = GlyphsOf(run, raw);
    std::optional<ShapedText> fallback;
    if (glyphs.Shaped && !glyphIndices && raw.isValid() && !LaidOutWhole(run.Text))
        fallback = WithFallbackFaces(run.Text, glyphs.Glyphs, font->Qt, raw, font->Synthesis);
    const double characters = double(glyphIndices ? run.Glyphs.size() : size_t(run.Text.size()));
    if (!Work(glyphs.Shaped && !fallback ? MetafileWork::ShapedCharacters : MetafileWork::Characters, characters))
        return;
    const ShapedText shaped =
        fallback ? *fallback
                 : glyphs.Shaped ? Shaped(run.Text, font->Qt, (run.Options & ETO_RTLREADING) != 0) : ShapedText();
    LaidOut laid = LayOut(run, dc_.SelectedFont, *font, raw, std::move(glyphs), shaped.Advance, axes->AlongScale,
                          dc_.CharExtra, dc_.BreakExtra, dc_.BreakCount);
    // A mirrored layout mirrors where the run stands, not its glyphs: its left end goes right.
    uint32_t align = dc_.TextAlign;
    if ((dc_.Layout & LAYOUT_RTL) != 0 && (align & TA_HORIZONTAL) != TA_CENTER)
        align ^= TA_RIGHT;
    const QPointF start = AlignmentOffset(align, laid.Width, metrics);

    // The font's pixels to the canvas: along and down the text from the reference point.
    const QPointF u = Unit(axes->Along) * (font->GlyphUnit * laid.Stretch);
    const QPointF v = Unit(axes->Down) * font->GlyphUnit;
    const QTransform glyphToCanvas(u.x(), u.y(), v.x(), v.y(), origin.x(), origin.y());
    // The characters' cells: the run's width, from the font's ascent to its descent.
    const QRectF cells(start.x(), start.y() - metrics.ascent(), laid.Width, metrics.ascent() + metrics.descent());
    if (!PixelWork(CoveredPixels(glyphToCanvas.mapRect(cells))))
        return;
    if (updateCp) {
        // The position moves on by the run's width, along its baseline.
        const QPointF moved = l.inverted().map(glyphToCanvas.map(QPointF(laid.Width, 0)));
        if (IsFinite(moved))
            dc_.Position = moved;
    }

    painter_.save();
    if ((run.Options & ETO_CLIPPED) != 0) {
        QPainterPath clip;
        clip.addPolygon(l.map(QPolygonF(run.Rect.normalized())));
        painter_.setClipPath(SeenPath(clip, 2, true), Qt::IntersectClip);
    }
    // The background behind the characters is the cells filled here, never the painter's: in
    // its opaque mode (which PrepareToDraw sets for GDI's, for the gaps of hatches and dashes)
    // Qt draws a glyph run from its glyph cache at the device's origin, whatever the
    // transform, so the letters would leave their cells for the page's corner.
    painter_.setBackgroundMode(Qt::TransparentMode);
    if (dc_.BkMode == OPAQUE && (run.Options & ETO_OPAQUE) == 0)
        FillCanvasPolygon(glyphToCanvas.map(QPolygonF(cells)), QBrush(dc_.BkColor),
                          QPainter::CompositionMode_SourceOver);
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(dc_.TextColor);
    bool drawn = !budget_.Spent();
    if (drawn && laid.Shaped) {
        // Laid out whole, and fitted to the width the advances give.
        const double fit = !run.Advances.empty() && shaped.Advance > 0 ? laid.Width / shaped.Advance : 1;
        QList<QGlyphRun> placed = shaped.Runs;
        for (QGlyphRun& r : placed) {
            QList<QPointF> positions = r.positions();
            for (QPointF& p : positions)
                p += QPointF(start.x() / fit, start.y());
            r.setPositions(positions);
        }
        drawn = DrawSeenGlyphs(placed, QTransform::fromScale(fit, 1) * glyphToCanvas, start.y(), shaped.Synthesis);
    } else if (drawn) {
        for (QPointF& p : laid.Positions)
            p += start;
        QGlyphRun glyphRun;
        glyphRun.setRawFont(raw);
        glyphRun.setGlyphIndexes(laid.Glyphs.mid(0, laid.Positions.size()));
        glyphRun.setPositions(laid.Positions.mid(0, laid.Glyphs.size()));
        drawn = DrawSeenGlyphs({glyphRun}, glyphToCanvas, start.y(), font->Synthesis);
    }
    if (drawn && (dc_.SelectedFont.Underline || dc_.SelectedFont.StrikeOut)) {
        // Bands along the whole run from its start, turned with it, at least a pixel of the
        // device thick as GDI draws them.
        const Decorations d = DecorationsOf(raw, metrics);
        const double least = 1 / font->GlyphUnit;
        painter_.setWorldTransform(QTransform());
        const auto band = [&](double top, double size) {
            QPainterPath area;
            const QRectF along(start.x(), start.y() - top, laid.Width, std::max(size, least));
            area.addPolygon(glyphToCanvas.map(QPolygonF(along)));
            area.closeSubpath();
            painter_.fillPath(SeenPath(area, 2, true), dc_.TextColor);
        };
        if (dc_.SelectedFont.Underline)
            band(d.UnderlineTop, d.UnderlineSize);
        if (dc_.SelectedFont.StrikeOut)
            band(d.StrikeOutTop, d.StrikeOutSize);
    }
    painter_.restore();
}

} // namespace metafileplay

void ForgetMetafileFallbackFaces()
{
    metafileplay::Fallbacks().Clear();
}

TrpKeptCount KeptMetafileFallbackFacesCount()
{
    return metafileplay::Fallbacks().Count();
}
