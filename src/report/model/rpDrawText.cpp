#include "rpDrawText.h"

#include "rpDrawText_internal.h"
#include "rpGraphicUtils.h"
#include "rpUtils.h"
#include "rpWideStrings.h"

#include "report/core/Rounding.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using namespace drawtext;

namespace drawtext {

void RunCharWidths(const QRawFont& font, QStringView text, int32_t* widths, bool embolden)
{
    const int count = static_cast<int>(text.size());
    if (count == 0)
        return;
    QVarLengthArray<quint32, 256> glyphs(count);
    int glyphCount = count;
    if (!font.glyphIndexesForChars(text.data(), count, glyphs.data(), &glyphCount))
        glyphCount = 0;
    QVarLengthArray<QPointF, 256> advances(std::max(glyphCount, 1));
    if (glyphCount > 0)
        font.advancesForGlyphIndexes(glyphs.data(), advances.data(), glyphCount, QRawFont::UseDesignMetrics);
    double sum = 0;
    int64_t previous = 0;
    int glyph = 0;
    for (int i = 0; i < count;) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < count && text[i + 1].isLowSurrogate();
        if (glyph < glyphCount) {
            const double advance = advances[glyph++].x();
            sum += embolden ? EmboldenedAdvance(advance, font.pixelSize()) : advance;
        }
        const int64_t position = static_cast<int64_t>(RoundHalfEven(sum));
        widths[i] = static_cast<int32_t>(position - previous);
        previous = position;
        if (pair)
            widths[i + 1] = 0;
        i += pair ? 2 : 1;
    }
}

double Bounded(double value)
{
    if (std::isnan(value))
        return 0;
    return std::clamp(value, -kMaxTextDistance, kMaxTextDistance);
}

int64_t Nearest(double value)
{
    constexpr double kBound = 1125899906842624.0; // 2^50
    if (std::isnan(value))
        return 0;
    return static_cast<int64_t>(RoundHalfEven(std::clamp(value, -kBound, kBound)));
}

int ClampToInt(int64_t value)
{
    constexpr int64_t kBound = int64_t{1} << 30;
    return static_cast<int>(std::clamp(value, -kBound, kBound));
}

int FontPixelSize(double points, double pixelsPerInch)
{
    const double pixels = RoundHalfEven(points * pixelsPerInch / 72);
    if (!(pixels >= 1))
        return 1;
    return pixels > kMaxFontPixelSize ? kMaxFontPixelSize : static_cast<int>(pixels);
}

int NormalizedRotation(int rotation)
{
    return ((rotation % 360) + 360) % 360;
}

} // namespace drawtext

namespace {

constexpr QStringView kVowels = u"АЕЁИОУЫЭЮЯ";
constexpr QStringView kConsonants = u"БВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪ";

bool IsVowel(QChar c)
{
    return kVowels.contains(c);
}

bool IsConsonant(QChar c)
{
    return kConsonants.contains(c);
}

bool EndsWord(QChar c)
{
    return c == u' ' || c == u'.' || c == u',' || c == u'-' || c == u';';
}

// Longer words are not hyphenated (no language has them; a line of data without blanks
// would otherwise be scanned again at every break).
constexpr int kMaxHyphenatedWordLength = 100;

// Where the Russian word starting at text[wordStart] may be broken: the length of the part
// before the hyphen, the largest allowed one shorter than `fitCount`; 0 when there is none.
int HyphenationPoint(QStringView text, int wordStart, int fitCount)
{
    const int scanEnd = std::min(static_cast<int>(text.size()), wordStart + kMaxHyphenatedWordLength + 1);
    int wordEnd = wordStart;
    while (wordEnd < scanEnd && !EndsWord(text[wordEnd]))
        ++wordEnd;
    const int length = wordEnd - wordStart;
    if (length <= 3 || length > kMaxHyphenatedWordLength || fitCount <= 2)
        return 0;
    const QString word = text.sliced(wordStart, length).toString().toUpper();
    std::vector<bool> vowelsBefore(static_cast<std::size_t>(length) + 1, false); // a vowel in word[0 .. p)
    for (int p = 1; p <= length; ++p)
        vowelsBefore[static_cast<std::size_t>(p)] = vowelsBefore[static_cast<std::size_t>(p) - 1] || IsVowel(word[p - 1]);
    int best = 0;
    bool vowelAfter = false; // a vowel in word[p .. length), updated walking back
    for (int p = length - 1; p >= 1; --p) {
        vowelAfter = vowelAfter || IsVowel(word[p]);
        if (p >= fitCount || p < 2 || length - p < 2)
            continue;
        const QChar c = word[p - 1];
        const QChar next = word[p];
        bool allowed = false;
        if (IsConsonant(c)) {
            allowed = !IsVowel(next) && next != u'Ь' && next != u'Ъ';
        } else if (IsVowel(c)) {
            const bool doubledBeforeVowel =
                p + 2 < length && IsConsonant(next) && word[p + 1] == next && IsVowel(word[p + 2]);
            allowed = next != u'Й' && !doubledBeforeVowel;
        }
        if (allowed && vowelsBefore[static_cast<std::size_t>(p)] && vowelAfter) {
            best = p;
            break; // walking back, the first allowed point is the largest
        }
    }
    return best;
}

} // namespace

TrpDrawText::TrpDrawText() : FBMP(1, 1, QImage::Format_RGB32)
{
    const int dotsPerMeter = static_cast<int>(RoundHalfEven(FDefPPI / 0.0254));
    FBMP.setDotsPerMeterX(dotsPerMeter);
    FBMP.setDotsPerMeterY(dotsPerMeter);
}

void TrpDrawText::SetFont(const TrpDrawFont& Font)
{
    FFont = Font;
    FFontSize = Font.Size;
    FFaces = {};
    ForgetMeasures();
}

void TrpDrawText::SetOptions(bool WordWrap, bool HTMLTags, bool RTLReading, bool WordBreak, bool Clipped,
                             bool Wysiwyg, int Rotation)
{
    if (RTLReading != FRTLReading)
        ForgetMeasures();
    FWordWrap = WordWrap;
    FHTMLTags.SetAllowTags(HTMLTags);
    FRTLReading = RTLReading;
    FWordBreak = WordBreak;
    FOptions = (RTLReading ? 128 : 0) | (Clipped ? 4 : 0);
    FWysiwyg = Wysiwyg;
    FRotation = Rotation % 360;
}

void TrpDrawText::SetGaps(double ParagraphGap, double CharSpacing, double LineSpacing)
{
    FParagraphGap = Bounded(ParagraphGap);
    FCharSpacing = Bounded(CharSpacing);
    FLineSpacing = Bounded(LineSpacing);
}

void TrpDrawText::SetDimensions(double ScaleX, double ScaleY, double PrintScale, const QRectF& OriginalRect,
                                const QRectF& ScaledRect)
{
    FScaleX = Bounded(ScaleX);
    FScaleY = Bounded(ScaleY);
    FPrintScale = Bounded(PrintScale);
    FOriginalRect = OriginalRect;
    FScaledRect = ScaledRect;
}

const TrpFontFace& TrpDrawText::FaceFor(uint32_t style) const
{
    const bool bold = (style & kTextStyleBold) != 0;
    const bool italic = (style & kTextStyleItalic) != 0;
    std::optional<TrpFontFace>& face = FFaces[(bold ? 1 : 0) + (italic ? 2 : 0)];
    if (!face)
        face = ResolveReportFont(FFont.Name, bold, italic);
    return *face;
}

const TrpFontFace& TrpDrawText::FaceOf(const TextRun& run) const
{
    return run.Fallback ? *run.Fallback : FaceFor(run.Tag.Style);
}

namespace {

bool SameFallback(const std::optional<TrpFontFace>& a, const std::optional<TrpFontFace>& b)
{
    return a && b && a->FileName == b->FileName && a->FaceIndex == b->FaceIndex;
}

// Whether every character of `text` is a blank, a digit, a punctuation mark or a combining
// mark that `face` has: such characters between two stretches of one fallback face stay in it.
bool GoesWithFallback(QStringView text, const TrpFontFace& face, int pixelSize)
{
    const QRawFont font = ReportRawFont(face, pixelSize);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::category(code)) {
        case QChar::Separator_Space:
        case QChar::Number_DecimalDigit:
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            break;
        default:
            return false;
        }
        if (!font.supportsCharacter(static_cast<uint>(code)))
            return false;
    }
    return true;
}

} // namespace

std::vector<TrpDrawText::TextRun> TrpDrawText::WithFallbacks(QStringView text, const std::vector<TextRun>& runs) const
{
    std::vector<TextRun> result;
    result.reserve(runs.size());
    for (const TextRun& run : runs) {
        const std::size_t first = result.size();
        for (TrpFaceRun& piece : ReportFaceRuns(FaceFor(run.Tag.Style), text.sliced(run.Start, run.Length))) {
            TextRun next{run.Start + piece.Start, piece.Length, run.Tag, std::move(piece.Fallback)};
            // Blanks, digits and marks between two stretches of one fallback face (the words of
            // an Arabic line in "Arial") are drawn in it where it has them: the line is then
            // one run in one face, shaped whole, as the reader's eye takes it.
            const std::size_t count = result.size() - first;
            if (count >= 2 && SameFallback(next.Fallback, result[result.size() - 2].Fallback) &&
                !result.back().Fallback &&
                GoesWithFallback(text.sliced(result.back().Start, result.back().Length), *next.Fallback,
                                 MeasurePixelSize())) {
                const int gap = result.back().Length;
                result.pop_back();
                result.back().Length += gap + next.Length;
                continue;
            }
            result.push_back(std::move(next));
        }
    }
    return result;
}

bool TrpDrawText::NeedsBidi(QStringView paragraph) const
{
    // Read right to left, even a paragraph of Latin letters has its ends ordered by the
    // direction (a full stop at the left end); read left to right, only a paragraph with a
    // right-to-left or joined-script letter leaves the one glyph per character of the others.
    return FRTLReading || NeedsShaping(paragraph);
}

bool TrpDrawText::LineShaped(int index) const
{
    return !FText.at(static_cast<std::size_t>(index)).Levels.empty();
}

int TrpDrawText::MeasurePixelSize() const
{
    return FontPixelSize(FFontSize, FDefPPI);
}

int64_t TrpDrawText::CharSpacing600() const
{
    return Nearest(FCharSpacing * kMeasureFactor);
}

TrpDrawText::LineMeasure TrpDrawText::Measure(QStringView text, const TrpHTMLTags& tags,
                                              std::span<const uint8_t> levels) const
{
    const int count = static_cast<int>(text.size());
    LineMeasure measure;
    measure.Widths.assign(static_cast<std::size_t>(count), 0);
    const int pixelSize = MeasurePixelSize();
    std::vector<TextRun> runs;
    for (int start = 0; start < count;) {
        int end = start + 1;
        while (end < count && tags[end].Default)
            ++end;
        runs.push_back(TextRun{start, end - start, tags[start], std::nullopt});
        start = end;
    }
    measure.Runs = WithFallbacks(text, runs);
    const bool shaped = !levels.empty() || NeedsBidi(text);
    if (shaped) {
        const std::vector<ShapingSpan> spans =
            ShapingSpans(measure.Runs, std::vector<double>(measure.Runs.size(), pixelSize));
        auto units = std::make_shared<std::vector<ShapedItem>>(ShapeLineInUnits(text, spans, FRTLReading, levels));
        ShapedCharWidths(ScaledItems(*units, spans), spans, count, measure.Widths.data());
        measure.Shaped = std::move(units);
    }
    for (const TextRun& run : measure.Runs) {
        int32_t* runWidths = measure.Widths.data() + run.Start;
        if (!shaped) {
            const TrpFontFace& face = FaceOf(run);
            RunCharWidths(ReportRawFont(face, pixelSize), text.sliced(run.Start, run.Length), runWidths,
                          face.Synthesis.Embolden);
        }
        if (run.Tag.Small)
            for (int i = 0; i < run.Length; ++i)
                runWidths[i] = static_cast<int32_t>(RoundHalfEven(runWidths[i] / 1.5));
    }
    return measure;
}

const TrpDrawText::LineMeasure& TrpDrawText::MeasuredLine(int index) const
{
    const TextLine& line = FText.at(static_cast<std::size_t>(index));
    if (!line.Measure)
        line.Measure = Measure(line.Text, FHTMLTags[index], line.Levels);
    return *line.Measure;
}

void TrpDrawText::ForgetMeasures()
{
    for (TextLine& line : FText)
        line.Measure.reset();
}

std::vector<ShapingSpan> TrpDrawText::ShapingSpans(const std::vector<TextRun>& runs,
                                                   const std::vector<double>& pixelSizes) const
{
    std::vector<ShapingSpan> spans;
    spans.reserve(runs.size());
    for (const TextRun& run : runs) {
        const TrpFontFace& face = FaceOf(run);
        spans.push_back(ShapingSpan{run.Start, run.Length, &face, ReportFontData(face), pixelSizes[spans.size()]});
    }
    return spans;
}

// The paragraphs of a text as they are laid out: the lines of a list (each followed by CR LF
// in the source), or a text read line by line as a memo cuts it into lines.
class TrpDrawText::Paragraphs {
public:
    explicit Paragraphs(const QStringList& lines) : lines_(&lines) {}
    explicit Paragraphs(const QString& text) : text_(text) {}

    // The next paragraph and the code units of the break after it; false after the last.
    bool Next(QStringView& paragraph, int& breakLength)
    {
        if (lines_ != nullptr) {
            if (next_ >= lines_->size())
                return false;
            paragraph = (*lines_)[next_++];
            breakLength = 2;
            return true;
        }
        const qsizetype from = next_;
        const qsizetype after = TrpWideStrings::ReadLine(text_, from, paragraph);
        if (after < 0)
            return false;
        next_ = after;
        breakLength = static_cast<int>(after - from - paragraph.size());
        return true;
    }
    // The lines of a list not read yet.
    QStringList Rest() const { return lines_ != nullptr ? lines_->mid(next_) : QStringList(); }

private:
    const QStringList* lines_ = nullptr;
    QStringView text_;
    qsizetype next_ = 0; // the next line of the list, or where the next line of the text starts
};

namespace {

// Paragraphs longer than this (code units, tags included) are laid out window by window, so a
// text is expanded, measured and shaped only as far as it is laid out; shorter ones as one.
constexpr int kWrapWindow = 16384;
// A window's lines are final where they end this far before its end: a line's break looks
// ahead along its last word (HyphenationPoint) and shaping and fallback faces along the
// characters after it, never further.
constexpr int kWrapWindowMargin = 256;

// The code units of `text` that hold at most `characters` characters (a surrogate pair is one),
// and how many they hold.
qsizetype PrefixOfCharacters(QStringView text, qsizetype characters, qsizetype& held)
{
    held = 0;
    qsizetype i = 0;
    while (i < text.size() && held < characters) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        i += pair ? 2 : 1;
        ++held;
    }
    return i;
}

} // namespace

void TrpDrawText::SetText(const QStringList& Lines, int FirstLine, int MaxLines)
{
    Paragraphs paragraphs(Lines);
    // Only a layout that keeps the lines from the first one is cut by source positions; any
    // other holds no source, rather than the text of an earlier layout.
    FPlainText.clear();
    LayOut(paragraphs, FirstLine, MaxLines, FirstLine == 0 && MaxLines > 0);
    if (FMoreText)
        FRestLines = paragraphs.Rest();
}

void TrpDrawText::SetSourceText(QString Text, int MaxLines)
{
    // The source is the text itself: the positions of its characters are its offsets.
    FPlainText = std::move(Text);
    const QString source = FPlainText;
    Paragraphs paragraphs(source);
    LayOut(paragraphs, 0, MaxLines, false);
}

void TrpDrawText::LayOut(Paragraphs& paragraphs, int FirstLine, int MaxLines, bool keepSource)
{
    FText.clear();
    FHTMLTags.Clear();
    FRestLines.clear();
    FFirstLine = 0;
    FSkipLines = std::max(FirstLine, 0);
    FMaxLines = std::max(MaxLines, 0);
    FBlockLines = 0;
    FMoreText = false;
    FTextCut = false;
    FHTMLTags.SetDefaults(FFont.Color, FFontSize, FFont.Style);
    const int rotation = NormalizedRotation(FRotation);
    const bool across = (rotation >= 90 && rotation <= 179) || rotation >= 270;
    const double wrapWidth = Bounded(across ? FOriginalRect.height() : FOriginalRect.width());
    const int64_t width = Nearest(wrapWidth * kMeasureFactor);
    const int64_t firstWidth = Nearest((wrapWidth - FParagraphGap) * kMeasureFactor);
    qsizetype characters = kMaxMemoTextLength; // still to lay out
    QStringView paragraph;
    int breakLength = 0;
    while (paragraphs.Next(paragraph, breakLength)) {
        if (LayoutFull())
            break;
        // An empty line takes its line break's character: the lines never pass the bound.
        if (paragraph.isEmpty()) {
            if (characters == 0) {
                FTextCut = true;
                FMoreText = true;
                break;
            }
            --characters;
        }
        qsizetype held = 0;
        const qsizetype taken = PrefixOfCharacters(paragraph, characters, held);
        // The bounds cut a text only where its layout reaches them.
        const bool cutHere = taken < paragraph.size();
        if (cutHere) {
            if (taken == 0) {
                FTextCut = true;
                FMoreText = true;
                break;
            }
            paragraph = paragraph.first(taken);
        }
        characters -= held;
        if (keepSource) {
            FPlainText += paragraph.isEmpty() ? QStringView(u" ") : paragraph;
            FPlainText += u"\r\n";
        }
        const std::size_t keptBefore = FText.size();
        WrapParagraph(paragraph, breakLength, width, firstWidth, CharSpacing600());
        // The paragraph's last line, when it was laid out whole and kept.
        if (FText.size() > keptBefore && !FMoreText)
            FText.back().Flags |= kLastLineOfParagraph;
        if (cutHere && !FMoreText)
            FTextCut = true;
        if (FTextCut || FMoreText) {
            FMoreText = true;
            break;
        }
    }
}

bool TrpDrawText::LayoutFull()
{
    if (FSkipLines > 0 || LineCount() < FMaxLines)
        return false;
    FMoreText = true;
    return true;
}

int TrpDrawText::FittingLines() const
{
    const double lineHeight = LineHeight();
    if (!(lineHeight > 0))
        return 0;
    const double quotient = std::trunc((Bounded(FOriginalRect.height()) + 1) / lineHeight);
    return quotient < 1 ? 0 : static_cast<int>(std::min<double>(quotient, kAllLines - 1));
}

void TrpDrawText::AddLine(const QString& text, const TrpHTMLTags& tags, const std::vector<uint8_t>& levels, int first,
                          int count, bool hyphen, bool paragraphStart)
{
    if (FSkipLines > 0) {
        // Counted, not kept: a line before the first one shown.
        --FSkipLines;
        ++FFirstLine;
        return;
    }
    TextLine line;
    line.Text = text.mid(first, count);
    line.Flags = paragraphStart ? kFirstLineOfParagraph : 0;
    TrpHTMLTags lineTags = tags.Slice(first, count);
    if (!levels.empty())
        line.Levels.assign(levels.begin() + first, levels.begin() + first + count);
    if (hyphen) {
        if (!line.Levels.empty())
            line.Levels.push_back(line.Levels.back()); // the hyphen goes with the word it ends
        line.Text += u'-';
        TrpHTMLTag hyphenTag = tags[first + count - 1];
        hyphenTag.Default = true;
        lineTags.Add(hyphenTag);
    }
    FText.push_back(std::move(line));
    FHTMLTags.Add(std::move(lineTags));
}

void TrpDrawText::WrapParagraph(QStringView source, int breakLength, int64_t width, int64_t firstWidth,
                                int64_t spacing)
{
    if (!FWordWrap || source.size() <= kWrapWindow) {
        WrapLine(source.toString(), width, firstWidth, spacing);
        FHTMLTags.SetPosition(FHTMLTags.Position() + breakLength);
        return;
    }
    const int32_t paragraphPosition = FHTMLTags.Position();
    QString pending;          // the characters of the line not finished yet, tags removed
    TrpHTMLTags pendingTags;
    bool firstLine = true;    // the paragraph's first line is still to come
    bool anyLine = false;
    qsizetype consumed = 0;   // source read so far
    qsizetype window = kWrapWindow;
    for (;;) {
        qsizetype end = std::min(source.size(), consumed + window);
        if (end < source.size()) {
            // Never inside a tag or a surrogate pair: what may begin a tag goes to the next window.
            for (qsizetype i = std::max(consumed + 1, end - kMaxTagLength); i < end; ++i) {
                if (source[i] == u'<') {
                    end = i;
                    break;
                }
            }
            if (end > consumed + 1 && source[end - 1].isHighSurrogate())
                --end;
        }
        QString text = std::move(pending);
        TrpHTMLTags tags = std::move(pendingTags);
        FHTMLTags.ExpandHTMLTags(source.sliced(consumed, end - consumed), text, tags);
        consumed = end;
        const bool last = consumed == source.size();
        if (text.isEmpty()) {
            if (!last)
                continue;
            if (!anyLine) {
                // A paragraph of tags only: the blank stands for it, as for a short one.
                text = QStringLiteral(" ");
                tags = FHTMLTags.BlankLineTags(paragraphPosition);
                WrapWindow(text, tags, width, firstWidth, spacing, true, true);
            }
            break;
        }
        const int linesBefore = FFirstLine + LineCount();
        const int rest = WrapWindow(text, tags, width, firstWidth, spacing, firstLine, last);
        anyLine = anyLine || FFirstLine + LineCount() > linesBefore;
        if (last)
            break;
        if (rest > 0)
            firstLine = false;
        // A window that finished no line (a line wider than it) is read on with a larger one.
        window = rest == 0 ? window * 2 : kWrapWindow;
        pending = text.mid(rest);
        pendingTags = tags.Slice(rest, tags.Count() - rest);
        if (LayoutFull())
            break;
    }
    FHTMLTags.SetPosition(FHTMLTags.Position() + breakLength);
}

void TrpDrawText::WrapLine(QString line, int64_t width, int64_t firstWidth, int64_t spacing)
{
    const TrpHTMLTags tags = FHTMLTags.ExpandHTMLTags(line);
    if (line.size() < 2 || !FWordWrap) {
        const std::vector<uint8_t> levels = NeedsBidi(line) ? ParagraphLevels(line, FRTLReading) : std::vector<uint8_t>{};
        AddLine(line, tags, levels, 0, static_cast<int>(line.size()), false, true);
        return;
    }
    WrapWindow(line, tags, width, firstWidth, spacing, true, true);
}

int TrpDrawText::WrapWindow(const QString& line, const TrpHTMLTags& tags, int64_t width, int64_t firstWidth,
                            int64_t spacing, bool firstLine, bool last)
{
    const int count = static_cast<int>(line.size());
    // Directions are resolved on the whole paragraph (as far as it is read), before it is cut
    // into lines: every line of it is ordered by them, whether or not it holds a right-to-left
    // letter of its own.
    const std::vector<uint8_t> levels = NeedsBidi(line) ? ParagraphLevels(line, FRTLReading) : std::vector<uint8_t>{};
    LineMeasure measure = Measure(line, tags);
    const std::vector<int32_t>& widths = measure.Widths;
    std::vector<int64_t> ends(static_cast<std::size_t>(count)); // cumulative width through each character
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        total += widths[static_cast<std::size_t>(i)] + spacing;
        ends[static_cast<std::size_t>(i)] = total;
    }
    if (firstLine && last && total < firstWidth) {
        const bool kept = FSkipLines == 0;
        AddLine(line, tags, levels, 0, count, false, true);
        // The paragraph is its line: measured as a line it measures the same, unless its end
        // goes back to the base level.
        if (kept && (levels.empty() || drawtext::LineKeepsParagraphLevels(line, levels, FRTLReading)))
            FText.back().Measure = std::move(measure);
        return count;
    }
    const bool allowTags = FHTMLTags.AllowTags();
    auto endAt = [&](int i) { return ends[static_cast<std::size_t>(i)]; };
    // Short of the paragraph's end, only the breaks well before the window's end are final.
    const int safeEnd = last ? count : count - kWrapWindowMargin;
    int start = 0;         // first character of the output line in work
    int candidate = -1;    // the last blank after `start` where the line may break
    int64_t previousEnd = 0;
    int64_t available = firstLine ? firstWidth : width;
    bool paragraphStart = firstLine;
    for (int i = 0; i < count; ++i) {
        if (i >= safeEnd)
            return start;
        if (i < start)
            continue;
        if (line[i] == u' ' && i > start && !(allowTags && tags[i].DontWRAP))
            candidate = i;
        while (i >= start && endAt(i) - previousEnd > available) {
            int next;
            if (candidate < 0) {
                if (i == start) {
                    const bool pair = line[i].isHighSurrogate() && i + 1 < count && line[i + 1].isLowSurrogate();
                    AddLine(line, tags, levels, start, pair ? 2 : 1, false, paragraphStart);
                    next = i + (pair ? 2 : 1);
                } else {
                    const int point = FWordBreak ? HyphenationPoint(line, start, i - start) : 0;
                    if (point > 0) {
                        AddLine(line, tags, levels, start, point, true, paragraphStart);
                        next = start + point;
                    } else {
                        int cut = i;
                        if (cut > start + 1 && line[cut].isLowSurrogate() && line[cut - 1].isHighSurrogate())
                            --cut; // never between the halves of a surrogate pair
                        AddLine(line, tags, levels, start, cut - start, false, paragraphStart);
                        next = cut;
                    }
                }
            } else {
                const int wordStart = candidate + 1;
                const int point = FWordBreak ? HyphenationPoint(line, wordStart, i - wordStart) : 0;
                if (point > 0) {
                    AddLine(line, tags, levels, start, wordStart + point - start, true, paragraphStart);
                    next = wordStart + point;
                } else {
                    AddLine(line, tags, levels, start, candidate - start, false, paragraphStart);
                    next = wordStart; // the blank goes to neither line
                }
            }
            paragraphStart = false;
            start = next;
            previousEnd = endAt(start - 1);
            available = width;
            candidate = -1;
        }
    }
    if (start < count)
        AddLine(line, tags, levels, start, count - start, false, paragraphStart);
    return count;
}

void TrpDrawText::SetParaBreaks(bool FirstParaBreak, bool LastParaBreak)
{
    if (FText.empty())
        return;
    if (FirstParaBreak && FFirstLine == 0)
        FText.front().Flags &= ~kFirstLineOfParagraph;
    if (LastParaBreak && !FMoreText)
        FText.back().Flags &= ~kLastLineOfParagraph;
}

double TrpDrawText::TextHeight() const
{
    return MeasurePixelSize() / kMeasureFactor;
}

double TrpDrawText::LineHeight() const
{
    return TextHeight() + FLineSpacing;
}

double TrpDrawText::CalcHeight() const
{
    if (TextLineCount() == 0)
        return 0;
    double height = LineHeight() * static_cast<double>(TextLineCount());
    if (FLineSpacing < 0)
        height -= FLineSpacing; // the last line keeps its full height
    return height;
}

double TrpDrawText::LineWidth(int index) const
{
    const TextLine& line = FText.at(static_cast<std::size_t>(index));
    const std::vector<int32_t>& widths = MeasuredLine(index).Widths;
    int64_t total = 0;
    for (int32_t width : widths)
        total += width;
    // The same rounded spacing per character as the wrapping, so a box as wide as this
    // holds the line without breaking it.
    double width = static_cast<double>(total) + static_cast<double>(widths.size()) * static_cast<double>(CharSpacing600());
    if (line.Flags & kFirstLineOfParagraph)
        width += FParagraphGap * kMeasureFactor;
    return width / kMeasureFactor;
}

double TrpDrawText::CalcWidth() const
{
    double widest = 0;
    for (int i = 0; i < LineCount(); ++i)
        widest = std::max(widest, LineWidth(i));
    return widest;
}

std::vector<TrpDrawText::TextRun> TrpDrawText::LineRuns(int index) const
{
    const TrpHTMLTags& tags = FHTMLTags[index];
    std::vector<TextRun> runs;
    for (int start = 0; start < tags.Count();) {
        int end = start + 1;
        while (end < tags.Count() && tags[end].Default)
            ++end;
        runs.push_back(TextRun{start, end - start, tags[start], std::nullopt});
        start = end;
    }
    return runs;
}

double TrpDrawText::UnusedSpace() const
{
    const double lineHeight = LineHeight();
    if (!(lineHeight > 0))
        return 0;
    const double boxHeight = Bounded(FOriginalRect.height());
    const int fitting = FittingLines();
    if (fitting < 1)
        return 0;
    // Less than this counts as nothing left (the line heights are not exact in binary).
    constexpr double kNothingLeft = 1e-4;
    const double left = boxHeight - fitting * lineHeight;
    return left > kNothingLeft ? left : kNothingLeft;
}

QString TrpDrawText::GetOutBoundsText(bool& ParaBreak)
{
    ParaBreak = false;
    const int lineCount = LineCount();
    const int fitting = LineHeight() > 0 ? std::min(FittingLines(), lineCount) : lineCount;
    // Every line laid out fits: the text ends here, or what the bounds left out goes.
    if (fitting >= lineCount)
        return QString();
    const TrpHTMLTag first = FHTMLTags[fitting][0];
    ParaBreak = fitting > 0 && (FText[static_cast<std::size_t>(fitting) - 1].Flags & kLastLineOfParagraph) == 0;
    const qsizetype cut = std::clamp<qsizetype>(first.Position - 1, 0, FPlainText.size());
    // The rest is the source itself from the cut on (moved, not copied, when nobody else holds
    // it), with the lines never read after it.
    QString head = FPlainText.first(cut);
    QString rest = std::exchange(FPlainText, std::move(head));
    rest.remove(0, cut);
    for (const QString& line : std::exchange(FRestLines, {})) {
        rest += line;
        rest += u"\r\n";
    }
    FText.resize(static_cast<std::size_t>(fitting));
    FHTMLTags.Truncate(fitting);
    FMoreText = false;
    if (ParaBreak && rest.startsWith(u' '))
        rest.remove(0, 1);
    if (FWordBreak && fitting > 0 && FText.back().Text.endsWith(u'-'))
        FPlainText += u'-';
    if (FHTMLTags.AllowTags()) {
        QString prefix;
        if (first.Style & kTextStyleBold)
            prefix = QStringLiteral("<b>");
        if (first.Style & kTextStyleItalic)
            prefix = QStringLiteral("<i>") + prefix;
        if (first.Style & kTextStyleUnderline)
            prefix = QStringLiteral("<u>") + prefix;
        const QColor color = ToQColor(first.Color, ToQColor(FFont.Color));
        prefix = QStringLiteral("<font color=\"") + ColorToHexText(RGBColor(color.red(), color.green(), color.blue())) +
                 QStringLiteral("\">") + prefix;
        rest.prepend(prefix);
    }
    return rest;
}

QString TrpDrawText::WrappedText() const
{
    QString text;
    for (std::size_t i = 0; i < FText.size(); ++i) {
        if (i > 0)
            text += u"\r\n";
        text += FText[i].Text;
    }
    return text;
}
