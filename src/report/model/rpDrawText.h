#pragma once

#include "rpDrawContext.h"
#include "rpFontResolver.h"

#include "report/core/Colors.h"
#include "report/core/gui/RecentlyUsed.h"

#include <QImage>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <limits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

class QPainter;

namespace drawtext {
struct ShapingSpan;
struct ShapedItem;
}

// Text layout and drawing of memos and exports. A text is laid out once on a private
// measuring canvas at 600 dots per inch and drawn on any device at the positions that
// measurement gives, so it breaks into the same lines and takes the same width on the screen
// at every zoom, in the preview and on every printer.
//
// Units: widths, heights, gaps and spacing given and returned are pixels at 96 per inch;
// font sizes are points. Rounding to whole pixels takes halves to the even neighbour.
//
// Inline tags (letters in any case): <b> <i> <u> <strike> and their closing forms,
// <sub> <sup> (two-thirds size, a subscript lower), </sub> </sup>, <nowrap> </nowrap> (no
// line break at its blanks), <font color="#RRGGBB"> or <font color=name> (a colour
// identifier without its "cl"), </font>. Anything else that starts with "<" is text.

// The fonts text in a script that joins or reorders its letters was shaped in, one for each
// face met: kept while a road draws, let go of when it ends (a preview closed, a print or an
// export done), and what they hold now (their faces' bytes).
void ForgetShapingFaces();
TrpKeptCount KeptShapingFacesCount();

enum TrpHAlign : int { haLeft, haRight, haCenter, haBlock };
enum TrpVAlign : int { vaTop, vaBottom, vaCenter };

// Font styles as a set: bold 1, italic 2, underline 4, strike-out 8.
inline constexpr uint32_t kTextStyleBold = 1;
inline constexpr uint32_t kTextStyleItalic = 2;
inline constexpr uint32_t kTextStyleUnderline = 4;
inline constexpr uint32_t kTextStyleStrikeOut = 8;

// Paragraph flags of a laid-out line.
inline constexpr int32_t kFirstLineOfParagraph = 1;
inline constexpr int32_t kLastLineOfParagraph = 2;

// Limits that keep hostile report data from exhausting memory: font pixel sizes (on the
// measuring canvas and on a device) are clamped to 1..kMaxFontPixelSize; gaps, spacing and
// box sizes to +-kMaxTextDistance pixels.
inline constexpr int kMaxFontPixelSize = 10000;
inline constexpr double kMaxTextDistance = 1e6;

// The most of a text one layout takes, in characters: a surrogate pair is one character, a line
// break none, and an empty line one (its line break), so that the lines laid out never pass
// the characters. A text is laid out only as far as it shows (the lines a box holds, the part
// of a page), so this bounds only what takes a text whole (its height, its width, its wrapped
// lines) and the parts a memo's text is split into; what lies past it is not laid out and is
// said, and the text itself is kept whole. At this bound a text of one script takes a few
// seconds to lay out.
inline constexpr qsizetype kMaxMemoTextLength = 2000000;

// SetText's line count for "every line".
inline constexpr int kAllLines = std::numeric_limits<int>::max();

// The font the text is laid out in, as a plain value (the memo's font, adapted).
struct TrpDrawFont {
    QString Name = QStringLiteral("Arial");
    int32_t Size = 10;      // points
    uint32_t Style = 0;     // kTextStyle* bits
    TColor Color = clBlack;
    uint8_t Charset = 1;    // kept for the exports; the text stays Unicode
};

// The style of one character of a laid-out text.
class TrpHTMLTag {
public:
    int32_t Position = 0; // 1-based position in the source text, tags included, two per line break
    int32_t Size = 0;     // points
    int32_t AddY = 0;     // 1 for a subscript character
    uint32_t Style = 0;   // kTextStyle* bits
    TColor Color = 0;
    bool Default = false;  // same style, colour, size, shift and no-wrap state as the character before
    bool Small = false;    // Size differs from the default size
    bool DontWRAP = false; // inside a no-wrap run

    // Copies every field but DontWRAP.
    void Assign(const TrpHTMLTag& source);
};

// The tags of one laid-out line, one per character.
class TrpHTMLTags {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const TrpHTMLTag& operator[](int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    TrpHTMLTag& operator[](int index) { return FItems.at(static_cast<std::size_t>(index)); }
    void Add(const TrpHTMLTag& tag) { FItems.push_back(tag); }
    void Append(const TrpHTMLTags& tags) { FItems.insert(FItems.end(), tags.FItems.begin(), tags.FItems.end()); }
    void Clear() { FItems.clear(); }
    // The tags first .. first + count - 1 as a line of their own.
    TrpHTMLTags Slice(int first, int count) const;
    std::span<const TrpHTMLTag> Items() const { return FItems; }

private:
    std::vector<TrpHTMLTag> FItems;
};

// The tags of all laid-out lines, and the state of the tag expansion that produces them.
class TrpHTMLTagsList {
public:
    TrpHTMLTagsList();

    bool AllowTags() const { return FAllowTags; }
    void SetAllowTags(bool value) { FAllowTags = value; }
    int32_t Position() const { return FPosition; }
    void SetPosition(int32_t value) { FPosition = value; }

    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    const TrpHTMLTags& operator[](int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    TrpHTMLTags& operator[](int index) { return FItems.at(static_cast<std::size_t>(index)); }
    void Add(TrpHTMLTags tags) { FItems.push_back(std::move(tags)); }
    // Keeps the first `count` lines.
    void Truncate(int count);

    // Starts a text: the state becomes the defaults (no shift, no no-wrap run), Position 1.
    void SetDefaults(TColor DefColor, int32_t DefSize, uint32_t DefStyle);
    // Removes the tags from one line of text and answers one tag per remaining character;
    // Position advances over the line (not over its line break). A line that is empty
    // afterwards becomes one blank with one tag.
    TrpHTMLTags ExpandHTMLTags(QString& text);
    // The same for a piece of a line, appending its characters and their tags; an empty piece
    // stays empty. A piece must not end inside a tag.
    void ExpandHTMLTags(QStringView source, QString& plain, TrpHTMLTags& tags);
    // The tag of the blank that stands for a line of tags only, which starts at `lineStart`.
    TrpHTMLTags BlankLineTags(int32_t lineStart);

private:
    // The length of the tag starting at text[at] (0 when none starts there), applying its
    // effect to the state.
    int MatchTag(QStringView text, int at);
    TrpHTMLTag CurrentTag() const;
    // The tag of the next character at `position`, with its Default mark; it becomes the
    // character before the one after it.
    TrpHTMLTag NextTag(int32_t position);

    bool FAllowTags = true;
    TColor FColor = 0;
    TColor FDefColor = 0;
    int32_t FAddY = 0;
    int32_t FDefSize = 10;
    uint32_t FDefStyle = 0;
    std::vector<TrpHTMLTags> FItems; // one per laid-out line
    int32_t FPosition = 1;
    int32_t FSize = 10;
    uint32_t FStyle = 0;
    bool FDontWRAP = false;
    TrpHTMLTag FPrevious;            // the state of the character before the next one
};

// Where a laid-out text goes on a device: its lines as runs of one style each, placed from an
// origin and turned by the text's rotation (device pixels, y downwards).
struct TrpTextPlacement {
    struct Run {
        int Line = 0;              // the laid-out line it belongs to
        int Start = 0;             // where Text begins in its line (code units)
        QString Text;              // its characters
        TrpHTMLTag Tag;            // their style
        QRawFont Font;             // the device font that lays it out
        QRawFont DrawnFont;        // printing: the same face from its own file, so that a PDF
                                   // printer embeds it (else none, and Font draws)
        std::optional<TrpFontFace> Fallback; // the face of Font where the memo's face lacks the
                                             // run's characters (ReportFaceRuns), else none
        TrpSynthesis Synthesis;    // what its face makes up for its style (emboldened, slanted);
                                   // every road draws it so, through DrawSynthesizedGlyphRun
        double X = 0;              // start along the line, from the origin
        double Top = 0;            // top of its line (a subscript's lowered by its shift)
        double Baseline = 0;       // Top + the font's rounded ascent
        std::vector<int> Advances; // the device advance of each character (0 after a high surrogate)
        // A shaped run (right-to-left or joined script): one level and script of its line, its
        // glyphs as shaped in Font's file, in visual order, with their places from (X,
        // Baseline) and, for each, the characters Text[GlyphClusters .. GlyphClusterEnds) it
        // stands for. Empty for the runs drawn one glyph per character.
        bool Shaped = false;
        bool RightToLeft = false;
        std::vector<quint32> Glyphs;
        std::vector<QPointF> GlyphPositions;
        std::vector<int> GlyphClusters;
        std::vector<int> GlyphClusterEnds;
    };
    double OriginX = 0;            // where the lines start on the device
    double OriginY = 0;
    int Rotation = 0;              // 0..359 degrees, counter-clockwise on the page
    std::vector<Run> Runs;         // line by line, each line's runs in text order (shaped lines:
                                   // in visual order, left to right)
};

// The text engine. Configure it (SetFont, SetOptions, SetGaps, SetDimensions), lay a text
// out (SetText), then measure, split or draw it; measuring and drawing leave the layout as
// it is, so one layout can be measured and drawn any number of times. The engine shared by
// many users is used between Lock and Unlock only; an engine made for one caller needs no
// lock.
class TrpDrawText {
public:
    TrpDrawText();
    TrpDrawText(const TrpDrawText&) = delete;
    TrpDrawText& operator=(const TrpDrawText&) = delete;

    // The engine's lock; recursive, because a memo measuring its own width (AutoWidth) does
    // so inside its locked drawing.
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    std::recursive_mutex& Mutex() { return FLock; }

    void SetFont(const TrpDrawFont& Font);
    // Rotation in degrees, kept modulo 360 with its sign.
    void SetOptions(bool WordWrap, bool HTMLTags, bool RTLReading, bool WordBreak, bool Clipped, bool Wysiwyg,
                    int Rotation);
    void SetGaps(double ParagraphGap, double CharSpacing, double LineSpacing);
    // The box at 96 per inch and zoom 1 (the layout's), and on the output device.
    void SetDimensions(double ScaleX, double ScaleY, double PrintScale, const QRectF& OriginalRect,
                       const QRectF& ScaledRect);

    // Lays the lines out; each source line is a paragraph. Raises EFontNotInstalled when the
    // font's face is missing.
    // The lines before FirstLine are wrapped and counted but not kept, and laying out stops once
    // MaxLines lines are kept (FirstLine kAllLines and MaxLines 0 only count them): a text is
    // laid out as far as it shows. At most kMaxMemoTextLength characters are laid out (TextCut
    // tells whether the text went on).
    void SetText(const QStringList& Lines, int FirstLine = 0, int MaxLines = kAllLines);
    // The same from the first line for a text whose lines end at CR LF, CR, LF or U+2028 (as a
    // memo's text is cut into lines), read only as far as it is laid out; source positions are
    // its own offsets (GetOutBoundsText hands back the rest of this very text).
    void SetSourceText(QString Text, int MaxLines = kAllLines);
    // How many laid-out lines the text had before LineCount's first (SetText's FirstLine, or as
    // many as there were), and the lines of the text up to where the layout stopped.
    int FirstLine() const { return FFirstLine; }
    int TextLineCount() const { return FFirstLine + LineCount(); }
    // Whether the text went on past the lines laid out (MaxLines reached, or the bounds).
    bool MoreText() const { return FMoreText; }
    // Whether the text passed kMaxMemoTextLength characters: its rest was not laid out.
    bool TextCut() const { return FTextCut; }
    // The lines the whole text makes when only some are laid out (SetText's FirstLine and
    // MaxLines), known to the caller from counting them: the lines stand where they stand in
    // the whole text, aligned and turned as the whole text is. 0: the lines laid out.
    void SetBlockLines(int Count) { FBlockLines = Count; }
    // The whole lines the box holds (SetDimensions), 0 when none.
    int FittingLines() const;
    // Clears flag 1 of the text's first line (FirstParaBreak) and flag 2 of its last
    // (LastParaBreak), where they were laid out: the parts of a memo split across pages
    // continue one paragraph.
    void SetParaBreaks(bool FirstParaBreak, bool LastParaBreak);
    // The text without the inline tags.
    static QString DeleteTags(const QString& Txt);
    // Whether the text holds right-to-left or joined-script characters: its lines are shaped
    // and put in bidirectional order, and readers of the exports treat them as complex script.
    static bool HoldsComplexScript(QStringView text);

    // Draws the laid-out text into the box given by SetDimensions.
    void DrawText(QPainter& Canvas, TrpHAlign HAlign, TrpVAlign VAlign, const TrpDrawContext& Context = {}) const;
    // Where DrawText puts the text on a device of that resolution (used only when printing):
    // the exports place their text exactly as the preview draws it.
    TrpTextPlacement Place(TrpHAlign HAlign, TrpVAlign VAlign, bool printing, double dpiX, double dpiY) const;

    double TextHeight() const;
    double LineHeight() const;
    // The height of the text's lines up to where the layout stopped (TextLineCount).
    double CalcHeight() const;
    double CalcWidth() const;
    // The height left in the box below the whole lines that fit (1e-4 when none is left);
    // 0 when no line fits.
    double UnusedSpace() const;
    // Cuts the layout after the lines that fit the box and answers the source text of the
    // rest (empty when everything fits), prefixed with the tags that continue its style.
    // ParaBreak tells whether the cut fell inside a paragraph.
    QString GetOutBoundsText(bool& ParaBreak);
    // The source text (after GetOutBoundsText: of the part that fits); empty after a SetText
    // that did not keep the lines from the first one.
    QString GetInBoundsText() const { return FPlainText; }
    // The laid-out lines, CR LF between them.
    QString WrappedText() const;

    // The layout at scale 1, without a painter (the exports read it).
    int LineCount() const { return static_cast<int>(FText.size()); }
    QString Line(int index) const { return FText.at(static_cast<std::size_t>(index)).Text; }
    int32_t LineFlags(int index) const { return FText.at(static_cast<std::size_t>(index)).Flags; }
    const TrpHTMLTags& LineTags(int index) const { return FHTMLTags[index]; }
    // A line's width: its characters as measured, its character spacing and, on the first
    // line of a paragraph, the paragraph gap.
    double LineWidth(int index) const;
    struct TextRun {
        int Start = 0;  // first character in the line
        int Length = 0;
        TrpHTMLTag Tag; // the style of all its characters
        std::optional<TrpFontFace> Fallback; // measuring and drawing: the face that draws it
                                             // where the style's face lacks its characters
    };
    // A line cut where the style changes.
    std::vector<TextRun> LineRuns(int index) const;

    QImage& Canvas() { return FBMP; }
    int DefPPI() const { return FDefPPI; }
    int ScrPPI() const { return FScrPPI; }
    bool UseDefaultCharset() const { return FUseDefaultCharset; }
    void SetUseDefaultCharset(bool value) { FUseDefaultCharset = value; }

    // Spreads `count` increments of `unit` (+1 or -1) over the elements first .. last of
    // `values` so that they fall evenly: count >= the number of elements gives each element
    // count div number first; the rest goes half to the first half of the range, half to
    // the other, down to single elements.
    static void SpreadIncrements(std::span<int> values, int first, int last, int unit, int count);

private:
    // A line as measured: its style runs cut again where a fallback face draws, and the width
    // of each character on the measuring canvas at 600 per inch, without character spacing.
    struct LineMeasure {
        std::vector<TextRun> Runs;
        std::vector<int32_t> Widths;
        // A line that needs shaping: its items in font units, placed again at any size.
        std::shared_ptr<const std::vector<drawtext::ShapedItem>> Shaped;
    };
    struct TextLine {
        QString Text;
        int32_t Flags = 0;
        // The bidirectional level of each code unit as its whole paragraph resolved them; empty
        // for a line of a paragraph that needs no bidirectional ordering (NeedsBidi).
        std::vector<uint8_t> Levels;
        // Its measure once asked for (or known from the wrapping): placing a line on a device
        // asks for it again, and shaping is the dearest step of the layout. Dropped when the
        // font or the reading direction changes.
        mutable std::optional<LineMeasure> Measure;
    };

    class Paragraphs; // the paragraphs of a text, read as they are laid out
    void LayOut(Paragraphs& paragraphs, int FirstLine, int MaxLines, bool keepSource);
    // Wraps one paragraph (its source, tags included) followed by a line break of that many
    // code units; a long one window by window (WrapWindow), so that only what is laid out is
    // expanded, measured and shaped.
    void WrapParagraph(QStringView source, int breakLength, int64_t width, int64_t firstWidth, int64_t spacing);
    void WrapLine(QString line, int64_t width, int64_t firstWidth, int64_t spacing);
    // Wraps text[0 ..) from the start of a line (the paragraph's first with `firstLine`); short
    // of the end (`last` false) only the lines that end well before it, whose breaks the text
    // after them cannot change. Answers where the line not finished starts.
    int WrapWindow(const QString& text, const TrpHTMLTags& tags, int64_t width, int64_t firstWidth, int64_t spacing,
                   bool firstLine, bool last);
    void AddLine(const QString& text, const TrpHTMLTags& tags, const std::vector<uint8_t>& levels, int first, int count,
                 bool hyphen, bool paragraphStart);
    // Whether laying out stops here: as many lines kept as asked for, or the bounds reached
    // (FMoreText and FTextCut say which).
    bool LayoutFull();
    // The measure of text[0 .. count); a line of a paragraph with its levels from the paragraph
    // (none: the text is a paragraph of its own).
    LineMeasure Measure(QStringView text, const TrpHTMLTags& tags, std::span<const uint8_t> levels = {}) const;
    // The measure of a laid-out line, kept with it.
    const LineMeasure& MeasuredLine(int index) const;
    // Forgets every line's measure (the font or the reading direction changed).
    void ForgetMeasures();
    // The line's shaping spans: its style runs in their faces at the given pixel sizes.
    std::vector<drawtext::ShapingSpan> ShapingSpans(const std::vector<TextRun>& runs,
                                                    const std::vector<double>& pixelSizes) const;
    const TrpFontFace& FaceFor(uint32_t style) const;
    // Whether a paragraph is laid out by the bidirectional algorithm (its lines shaped and
    // ordered by its levels): read right to left, or holding right-to-left or joined-script
    // characters.
    bool NeedsBidi(QStringView paragraph) const;
    // Whether a laid-out line is shaped and ordered by its paragraph's levels.
    bool LineShaped(int index) const;
    // The style runs of a line cut again where a fallback face draws (ReportFaceRuns); the
    // pieces of one style run keep its tag.
    std::vector<TextRun> WithFallbacks(QStringView text, const std::vector<TextRun>& runs) const;
    // The face that draws a run: its fallback, or its style's face.
    const TrpFontFace& FaceOf(const TextRun& run) const;
    int MeasurePixelSize() const;
    int64_t CharSpacing600() const;

    // Place's steps, see rpDrawText_draw.cpp.
    struct DeviceLine; // one laid-out line on the output device: its runs, fonts and advances
    // The device step from one line's top to the next's without Wysiwyg, and the last line's
    // height.
    int64_t PlainLineStep(double fontPixelsPerInch) const;
    // Each laid-out line's top on the device, from the text's first line's, and the top of the
    // text's line `textLine`.
    std::vector<int64_t> DeviceLineTops(int64_t plainStep, bool printing, double dpiY) const;
    int64_t DeviceLineTop(int textLine, int64_t plainStep, bool printing, double dpiY) const;
    // The line's runs (cut again where a fallback face draws) with their device fonts.
    DeviceLine DeviceRuns(int index, int64_t top, bool printing, double fontPixelsPerInch) const;
    // Each character's advance on the device: its measured position scaled with Wysiwyg, else
    // the device font's own width (shaped where the line needs it).
    std::vector<int> WysiwygAdvances(const DeviceLine& line, bool printing, double dpiX) const;
    std::vector<int> DeviceFontAdvances(const DeviceLine& line) const;
    // A shaped line's items at the device sizes of its spans: from its measure where the line
    // has one, else shaped now.
    std::vector<drawtext::ShapedItem> DeviceItems(const DeviceLine& line,
                                                  const std::vector<drawtext::ShapingSpan>& spans) const;
    // Where the line starts along its width by the alignment and paragraph gap; a justified
    // line's free space goes to its blanks' advances.
    int64_t AlignLine(DeviceLine& line, TrpHAlign HAlign, double lineWidth, int rotation) const;
    // The line's runs placed from x: shaped lines item by item in visual order, the others run
    // by run from left to right.
    void PlaceShapedLine(const DeviceLine& line, int64_t x, std::vector<TrpTextPlacement::Run>& placed) const;
    void PlaceLineRuns(const DeviceLine& line, int64_t x, std::vector<TrpTextPlacement::Run>& placed) const;
    // The line's run r as placed at x, for its characters start .. start + length - 1.
    TrpTextPlacement::Run PlacedRun(const DeviceLine& line, std::size_t r, int start, int length, int64_t x) const;

    QImage FBMP;                     // the measuring canvas, 600 dots per inch
    int FDefPPI = 600;
    int FScrPPI = 96;
    int32_t FFontSize = 10;          // points
    TrpDrawFont FFont;
    TrpHTMLTagsList FHTMLTags;
    double FCharSpacing = 0;
    double FLineSpacing = 0;
    int32_t FOptions = 0;            // 4 clip to the box, 128 right-to-left reading
    QRectF FOriginalRect;
    double FParagraphGap = 0;
    QString FPlainText;              // source lines, each followed by CR LF
    double FPrintScale = 1;
    int32_t FRotation = 0;
    bool FRTLReading = false;
    QRectF FScaledRect;
    double FScaleX = 1;
    double FScaleY = 1;
    std::vector<TextLine> FText;     // the laid-out lines with their paragraph flags
    int FFirstLine = 0;              // the text's lines before FText's first
    int FSkipLines = 0;              // lines still to count before keeping any
    int FMaxLines = kAllLines;       // the most lines kept
    int FBlockLines = 0;             // the whole text's lines, when only some are kept
    bool FMoreText = false;          // the text goes on past the lines laid out
    bool FTextCut = false;           // past the bounds: the rest is not laid out
    QStringList FRestLines;          // SetText's lines not read (GetOutBoundsText's rest)
    bool FWordBreak = false;
    bool FWordWrap = true;
    bool FWysiwyg = true;
    bool FUseDefaultCharset = false;
    mutable std::array<std::optional<TrpFontFace>, 4> FFaces; // by bold and italic bits, resolved when first used
    std::recursive_mutex FLock;
};
