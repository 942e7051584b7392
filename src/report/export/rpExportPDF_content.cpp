// The page content of a PDF export: memo texts as PDF text in the document's fonts, fills
// and frame lines as paths (lines, shapes and check boxes in rpExportPDF_paths.cpp).

#include "rpExportPDF.h"

#include "report/core/Colors.h"
#include "report/core/NumberText.h"
#include "report/core/Rounding.h"
#include "report/core/ScopeGuard.h"
#include "report/model/rpClass.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpChBox.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpDrawText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_map>

namespace {

bool HasSide(const TrpFrame& frame, TrpFrameType side)
{
    return (frame.Typ & (1u << side)) != 0;
}

// Whether glyph 0, the face's missing glyph, is among the glyphs (four hexadecimal digits each).
bool HasMissingGlyph(const QByteArray& hex)
{
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        if (hex.mid(i, 4) == "0000")
            return true;
    return false;
}

} // namespace

QByteArray TrpPDFExport::Fixed(double value)
{
    return FloatToFixedText(value, 2, u'.').toLatin1();
}

QByteArray TrpPDFExport::Num(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    FixedSlot& slot = fixedCache_[(bits * 0x9E3779B97F4A7C15ULL) >> 54];
    if (!slot.Used || slot.Bits != bits) {
        slot.Bits = bits;
        slot.Used = true;
        slot.Text = Fixed(value);
    }
    return slot.Text;
}

QByteArray TrpPDFExport::ColorText(int32_t color)
{
    if (color == 0)
        return "0 0 0";
    if (color == 0xFFFFFF)
        return "1 1 1";
    if (color == FLastColor)
        return FLastColorResult;
    const uint32_t rgb = ColorToRgb(color);
    FLastColor = color;
    FLastColorResult = Fixed(((rgb >> 16) & 0xFF) / 255.0) + ' ' + Fixed(((rgb >> 8) & 0xFF) / 255.0) + ' ' +
                       Fixed((rgb & 0xFF) / 255.0);
    return FLastColorResult;
}

double TrpPDFExport::DiagonalStretch(double dx, double dy)
{
    const double major = std::max(std::abs(dx), std::abs(dy));
    return major > 0 ? std::hypot(dx, dy) / major : 1;
}

TrpPDFExport::Dash TrpPDFExport::DashPattern(int style, double width, Stroke stroke, double stretch)
{
    // The screen's dashes count report pixels whatever the line's width: a dash of four, a dot
    // of one, two between them. A shape's outline is one pen of its width, whose square caps
    // lengthen each dash by the width; a diagonal line knows no dots of the two pattern styles
    // and is solid in them; a side's pattern styles are squares, or round dots once wider than a
    // pixel, of the width every twice the width.
    if (stroke == Stroke::Outline) {
        if (style == fsAltDot)
            style = fsDot;
        else if (style == fsSquare)
            style = fsDash;
    } else if (stroke == Stroke::Side && (style == fsAltDot || style == fsSquare)) {
        if (style == fsSquare || width <= 1)
            return {"[" + Fixed(width * 0.75) + "] 0 d", 0};
        const double dot = width / 64;
        return {"[" + Fixed(dot * 0.75) + ' ' + Fixed((2 * width - dot) * 0.75) + "] 0 d", 1};
    }
    const QByteArray d = Fixed(4 * 0.75 * stretch) + ' ';
    const QByteArray o = Fixed(1 * 0.75 * stretch) + ' ';
    const QByteArray g = Fixed(2 * 0.75 * stretch);
    const int cap = stroke == Stroke::Outline ? 2 : 0;
    switch (style) {
    case fsDash:
        return {"[" + d + g + "] 0 d", cap};
    case fsDot:
        return {"[" + o + g + "] 0 d", cap};
    case fsDashDot:
        return {"[" + d + g + ' ' + o + g + "] 0 d", cap};
    case fsDashDotDot:
        return {"[" + d + g + ' ' + o + g + ' ' + o + g + "] 0 d", cap};
    default:
        return {"[] 0 d", 0};
    }
}

void TrpPDFExport::ExportObject(TrpComponent* object)
{
    auto* view = dynamic_cast<TrpView*>(object);
    if (view == nullptr || !(ExportNotPrintable || view->Printable))
        return;
    ExportViewContent(*view);
    NoteExported(*view);
}

void TrpPDFExport::ExportViewContent(TrpView& view)
{
    ExportLink(view);
    if (auto* memo = dynamic_cast<TrpCustomMemoView*>(&view)) {
        const bool tags = memo->AllowHTMLTags && HTMLTags && memo->Text().contains(u'<');
        if ((view.BrushStyle == bsSolid || view.BrushStyle == bsClear) && !tags) {
            const qsizetype start = OutStream.size();
            try {
                ExportMemoText(*memo);
                return;
            } catch (const EFontNotInstalled&) {
                // A font no face can draw takes this memo only, as on the screen and paper: the
                // memo is drawn as its refusal (which says why where the picture faults are
                // told), nothing of its text kept, and the export goes on.
                OutStream.truncate(start);
            }
        }
    }
    if (auto* line = dynamic_cast<TrpCustomLineView*>(&view)) {
        ExportLine(*line);
        return;
    }
    if (auto* shape = dynamic_cast<TrpShapeView*>(&view)) {
        ExportShape(*shape);
        return;
    }
    if (auto* box = dynamic_cast<TrpCheckBoxView*>(&view)) {
        // The writer's path draws the tick of a ticked box. Every other box shows what the
        // preview shows, drawn as a picture with its frame lines: a cross is no tick, and an
        // unticked box keeps its frame, background and the mark of its unchecked style.
        const TrpCheckMark mark = box->Mark();
        if (mark == TrpCheckMark::Tick) {
            ExportCheckBox(*box);
            return;
        }
        if (mark == TrpCheckMark::None && box->Color == clNone && (box->Frame().Typ & kAllFrameSides) == 0)
            return;
    }
    // The page background only when asked for; every other view with an area is a picture.
    if (view.Name() == QStringLiteral("_pagebackground") && !Background)
        return;
    if (view.Width() > 0 && view.Height() > 0)
        ExportPicture(view);
}

void TrpPDFExport::ExportFrameLines(TrpView& view)
{
    const TrpFrame& frame = view.Frame();
    if (frame.Typ == 0 || frame.Color() == clNone)
        return;
    // A drop shadow takes its width off the box the frame goes round, as in the preview; a
    // kind of view that draws its frame elsewhere (a dot-matrix memo's half a character cell
    // outside) places it by its bounds alone.
    const QMarginsF out = view.FrameOutsets();
    const double shadow = frame.DropShadow && out.isNull() ? frame.ShadowWidth : 0;
    const double left = view.AbsLeft() - out.left();
    const double top = view.AbsTop() - out.top();
    const double right = view.AbsLeft() + view.Width() - shadow + out.right();
    const double bottom = view.AbsTop() + view.Height() - shadow + out.bottom();
    // The sides of a frame mostly share their pen: its colour, dash pattern and width are
    // written when a side's differ from the pen in force (the frame's own colour, which every
    // side sets again before it strokes, is never in force for a stroke).
    bool first = true;
    int32_t lastColor = 0;
    int lastStyle = -1;
    double lastWidth = 0;
    QByteArray dash;
    int cap = 0;
    const auto side = [&](const TrpFrameLine& line, double x1, double y1, double x2, double y2) {
        if (first || line.Color != lastColor)
            Put(ColorText(line.Color), " RG\r\n");
        if (first || line.Style != lastStyle || line.Width != lastWidth) {
            const Dash pattern = DashPattern(line.Style, line.Width, Stroke::Side);
            if (first || pattern.pattern != dash || pattern.cap != cap) {
                Put(pattern.pattern, "\r\n");
                NoteDash(pattern.pattern);
                if (pattern.cap != cap)
                    Put(QByteArray::number(pattern.cap), " J\r\n");
            }
            if (first || line.Width != lastWidth)
                Put(Num(line.Width * 0.75), " w\r\n");
            dash = pattern.pattern;
            cap = pattern.cap;
        }
        first = false;
        lastColor = line.Color;
        lastStyle = line.Style;
        lastWidth = line.Width;
        if (cap == 1) {
            // Round dots: none begins at the side's very end, where the screen's pattern ends.
            const double length = std::hypot(x2 - x1, y2 - y1);
            const double back = length > 0 ? line.Width / 16 / length : 0;
            x2 -= (x2 - x1) * back;
            y2 -= (y2 - y1) * back;
        }
        Put(Num(X(x1)), ' ', Num(Y(y1)), " m\r\n", Num(X(x2)), ' ', Num(Y(y2)), " l\r\nS\r\n");
    };
    const bool hasLeft = HasSide(frame, ftLeft);
    const bool hasRight = HasSide(frame, ftRight);
    const bool hasTop = HasSide(frame, ftTop);
    const bool hasBottom = HasSide(frame, ftBottom);
    // A double side is two lines as the preview draws them; the pen in force after it is
    // written again for the next side.
    const auto either = [&](const TrpFrameLine& line, double x1, double y1, double x2, double y2, bool startJoined,
                            bool endJoined, int outward) {
        if (line.Style != fsDouble) {
            side(line, x1, y1, x2, y2);
            return;
        }
        OutStream += DoubleSide(x1, y1, x2, y2, startJoined, endJoined, outward, line.Width, line.Color, view.Color);
        NoteDash("[] 0 d");
        first = true;
        cap = 0;
    };
    if (hasTop)
        either(frame.TopLine(), left, top, right, top, hasLeft, hasRight, -1);
    if (hasRight)
        either(frame.RightLine(), right, top, right, bottom, hasTop, hasBottom, 1);
    if (hasBottom)
        either(frame.BottomLine(), left, bottom, right, bottom, hasLeft, hasRight, 1);
    if (hasLeft)
        either(frame.LeftLine(), left, top, left, bottom, hasTop, hasBottom, -1);
    // The page's butt caps again for what follows.
    if (cap != 0)
        Put("0 J\r\n");
}

QByteArray TrpPDFExport::DropShadow(const TrpView& view)
{
    const TrpFrame& frame = view.Frame();
    if (!frame.DropShadow)
        return {};
    // The shadow's two strips right of and below the view's box less the shadow, filled as the
    // preview fills them, not stroked: no pen widens them.
    const double shadow = frame.ShadowWidth;
    const double left = view.AbsLeft();
    const double bottom = view.AbsTop() + view.Height();
    const double w1 = view.Width() - shadow;
    const double h1 = view.Height() - shadow;
    return ColorText(frame.ShadowColor) + " rg\r\n" + Fixed(X(left + w1)) + ' ' + Fixed(Y(bottom)) + ' ' +
           Fixed(shadow * 0.75) + ' ' + Fixed(h1 * 0.75) + " re\r\nf\r\n" + Fixed(X(left + shadow)) + ' ' +
           Fixed(Y(bottom)) + ' ' + Fixed(w1 * 0.75) + ' ' + Fixed(shadow * 0.75) + " re\r\nf\r\n";
}

QByteArray TrpPDFExport::DoubleSide(double x1, double y1, double x2, double y2, bool startJoined, bool endJoined,
                                    int outward, double width, int32_t color, int32_t fill)
{
    // Two lines of the side's width at that distance either side of it, square-capped; at an
    // end another side joins the outer line reaches on and the inner one stops short by the
    // width, so that the lines of two sides meet in the corner; an end no side joins is pulled
    // in by half the width. Between them the view's colour, where it has one.
    const bool across = std::abs(x2 - x1) >= std::abs(y2 - y1);
    const double ax = across ? 1 : 0; // a step along the side
    const double ay = across ? 0 : 1;
    const double half = width / 2;
    if (!startJoined) {
        x1 += ax * half;
        y1 += ay * half;
    }
    if (!endJoined) {
        x2 -= ax * half;
        y2 -= ay * half;
    }
    const double ox = (across ? 0 : 1) * outward * width; // a step out of the frame
    const double oy = (across ? 1 : 0) * outward * width;
    const double s = startJoined ? width : 0;
    const double e = endJoined ? width : 0;
    QByteArray out = "[] 0 d\r\n" + ColorText(color) + " RG\r\n" + Fixed(width * 0.75) + " w\r\n2 J\r\n";
    const auto stroke = [&](double fx, double fy, double tx, double ty) {
        out += Fixed(X(fx)) + ' ' + Fixed(Y(fy)) + " m\r\n" + Fixed(X(tx)) + ' ' + Fixed(Y(ty)) + " l\r\nS\r\n";
    };
    stroke(x1 + ox - ax * s, y1 + oy - ay * s, x2 + ox + ax * e, y2 + oy + ay * e);
    stroke(x1 - ox + ax * s, y1 - oy + ay * s, x2 - ox - ax * e, y2 - oy - ay * e);
    out += "0 J\r\n";
    if (fill != clNone) {
        out += ColorText(fill) + " RG\r\n";
        stroke(x1, y1, x2, y2);
    }
    return out;
}

void TrpPDFExport::ExportMemoText(TrpCustomMemoView& memo)
{
    // 3. both locks for the whole memo
    TrpDrawText& renderer = TrpCustomMemoView::Renderer();
    std::lock_guard rendererLock(renderer.Mutex());
    std::lock_guard unitLock(PDFExportLock());
    // 4., 5. The layout, placed as the preview draws it at the measuring resolution (tags laid
    // out as text: memos carrying tags never come here).
    memo.LayOutForExport(renderer, false, kPlacementScale);
    // An active highlight gives the font and the fill, as the preview draws it.
    const bool highlighted = memo.Highlight().Active;
    const TrpFont& font = highlighted ? memo.Highlight().Font() : memo.Font();
    const TrpTextPlacement placement = renderer.Place(memo.HAlign, memo.VAlign, false, kMeasureDpi, kMeasureDpi);
    // 8., 10. The text is written first aside: whether the clip is needed depends on where
    // its glyphs land.
    MemoTextMarks marks;
    // A clipped memo's line that begins below its text's box is not shown (the layout holds a
    // line more than fits): it is left out, not written for a reader to find.
    const double shownBottom = memo.Clipped && placement.Rotation == 0 ? Y(memo.TextRect().Y1) : -1e300;
    const QByteArray text = MemoTextAside(placement, font, shownBottom, marks);
    ExportMemoBox(memo, placement, marks, highlighted ? memo.Highlight().Color : memo.Color, renderer.LineHeight(),
                  text);
}

QByteArray TrpPDFExport::MemoTextAside(const TrpTextPlacement& placement, const TrpFont& font, double shownBottom,
                                       MemoTextMarks& marks)
{
    // The page's content waits meanwhile; a failure halfway gives it back with what was
    // written of the memo, as when everything went straight into it.
    QByteArray page = std::exchange(OutStream, QByteArray());
    auto aside = ScopeGuard([this, &page] {
        page += OutStream;
        OutStream = std::move(page);
    });
    if (!placement.Runs.empty())
        WriteMemoRuns(placement, font, shownBottom, marks);
    QByteArray text = std::move(OutStream);
    OutStream = std::move(page);
    aside.Dismiss();
    return text;
}

void TrpPDFExport::WriteMemoRuns(const TrpTextPlacement& placement, const TrpFont& font, double shownBottom,
                                 MemoTextMarks& marks)
{
    MemoPen pen;
    pen.Face = FPageFonts[static_cast<size_t>(FindFont(font))];
    // The size the preview draws: the font's pixel size at the measuring resolution (the
    // layout's advances are that font's).
    pen.Size = placement.Runs.front().Font.pixelSize() * 72.0 / kMeasureDpi;
    OutStream += pen.Face->Name.toLatin1() + ' ' + Fixed(pen.Size) + " Tf\r\n";
    pen.FontInForce = pen.Face;
    pen.Color = ColorText(font.Color() == clNone ? clBlack : font.Color());
    OutStream += pen.Color + " rg\r\n";
    // Device pixels of the placement to points; a rotated text is written in its own
    // frame, turned about the placement's origin as the preview turns it.
    pen.OriginX = X(placement.OriginX / kPlacementScale);
    pen.OriginY = Y(placement.OriginY / kPlacementScale);
    if (const int rotation = placement.Rotation; rotation != 0) {
        const double a = rotation * std::numbers::pi / 180;
        OutStream += Fixed(std::cos(a)) + ' ' + Fixed(std::sin(a)) + ' ' + Fixed(-std::sin(a)) + ' ' +
                     Fixed(std::cos(a)) + ' ' + Fixed(pen.OriginX) + ' ' + Fixed(pen.OriginY) + " cm\r\n";
        pen.OriginX = 0;
        pen.OriginY = 0;
    }
    for (const TrpTextPlacement::Run& run : placement.Runs) {
        // A blank of a shaped line is written as a glyph: between runs of opposite
        // direction it is the only thing that gives a reader the space.
        if (!run.Shaped && run.Text.trimmed().isEmpty())
            continue;
        if (pen.OriginY - run.Top * kPointsPerPixel <= shownBottom)
            continue;
        WriteMemoRun(run, pen, marks);
    }
}

void TrpPDFExport::WriteMemoRun(const TrpTextPlacement::Run& run, MemoPen& pen, MemoTextMarks& marks)
{
    // What the memo's face lacks comes in a fallback face (a box of the memo's family
    // where no face has a letter), in the style the memo asks of it: the fallback's own,
    // or made up on it as on the memo's face below (the preview draws it so).
    TrpPDFFont& runFont = run.Fallback ? *FPageFonts[static_cast<size_t>(FindFallbackFont(*run.Fallback))] : *pen.Face;
    if (&runFont != pen.FontInForce) {
        OutStream += runFont.Name.toLatin1() + ' ' + Fixed(pen.Size) + " Tf\r\n";
        pen.FontInForce = &runFont;
    }
    // A style the face lacks is made up by the rule the layout and the preview make it
    // up by: the glyphs slanted by the face's shear, emboldened by stroking their
    // outlines as wide as emboldening grows them (their left sides and feet kept where
    // they were), and every glyph that advances as much wider, which the character
    // spacing gives them (written to the thousandth, which the placement then counts).
    const TrpSynthesisGeometry synthesis = SynthesisGeometry(run.Synthesis, pen.Size);
    const bool runBold = synthesis.Stroke != 0;
    const bool runItalic = synthesis.Slant != 0;
    const double spacing = runBold ? std::round(synthesis.Advance * 1000) / 1000 : 0;
    marks.Outlined = marks.Outlined || runBold;
    const double x = pen.OriginX + run.X * kPointsPerPixel;
    const double y = pen.OriginY - run.Baseline * kPointsPerPixel;
    // The page's y runs up.
    const double glyphX = x + synthesis.Shift.x();
    const double glyphY = y - synthesis.Shift.y();
    // A character the face lacks is drawn as its missing glyph, and the font's text map
    // gives that one glyph one text only (the first character it stood for): the run
    // carries its own text, so that every such character copies back as itself. A run
    // with a glyph the map gives another character for (a bracket mirrored in a
    // right-to-left run is drawn as its mirror image), and a shaped run whose glyphs
    // do not map back to its characters one by one, carry their text as well.
    bool exact = true;
    const QByteArray shapedHex = run.Shaped ? runFont.RemapGlyphs(run, exact) : QByteArray();
    const bool carriesText = run.Shaped ? !exact : HasMissingGlyph(runFont.RemapString(run.Text, &exact)) || !exact;
    SetEmboldening(synthesis.Stroke, spacing, pen);
    if (carriesText)
        OutStream += "/Span << /ActualText " + TextString(run.Shaped ? TrpPDFFont::AsOnThePage(run, run.Text) : run.Text) +
                     " >> BDC\r\n";
    // A slanted run's matrix places it too: no move before it.
    OutStream += "BT\r\n";
    if (runItalic)
        Put("1 0 ", Num(synthesis.Slant), " 1 ", Num(glyphX), ' ', Num(glyphY), " Tm\r\n");
    else
        OutStream += Fixed(glyphX) + ' ' + Fixed(glyphY) + " Td\r\n";
    InkBox runInk;
    OutStream += (run.Shaped ? PlacedShapedGlyphs(runFont, run, shapedHex, pen.Size, kPointsPerPixel, spacing,
                                                  !carriesText, runInk)
                             : PlacedGlyphs(runFont, run, pen.Size, kPointsPerPixel, spacing, runInk)) +
                 "\r\nET\r\n";
    if (carriesText)
        OutStream += "EMC\r\n";
    AddRunInk(runInk, x, y, synthesis, marks.Ink);
    WriteRunDecorations(run, x, y, pen, marks);
}

void TrpPDFExport::SetEmboldening(double stroke, double spacing, MemoPen& pen)
{
    // The stroke round at the corners, as the preview strokes it.
    if (stroke != 0 && (stroke != pen.StrokeInForce || spacing != pen.SpacingInForce)) {
        // Memo after memo of one face and size write the same: the text is kept.
        Emboldening& last = emboldening_;
        if (last.Text.isEmpty() || last.Stroke != stroke || last.Spacing != spacing || last.Color != pen.Color)
            last = {stroke, spacing, pen.Color,
                    "2 Tr " + Fixed(stroke) + " w 1 j " + pen.Color + " RG\r\n" +
                        FloatToFixedText(spacing, 3, u'.').toLatin1() + " Tc\r\n"};
        OutStream += last.Text;
        pen.StrokeInForce = stroke;
        pen.SpacingInForce = spacing;
    } else if (stroke == 0 && pen.StrokeInForce != 0) {
        OutStream += "0 Tr\r\n0 Tc\r\n";
        pen.StrokeInForce = 0;
        pen.SpacingInForce = 0;
    }
}

void TrpPDFExport::AddRunInk(InkBox runInk, double x, double y, const TrpSynthesisGeometry& synthesis, InkBox& ink)
{
    if (synthesis.Slant != 0 && runInk.Left <= runInk.Right) {
        // The slant moves each point of ink right by the slant times its height above
        // the baseline.
        const double low = synthesis.Slant * runInk.Bottom;
        const double high = synthesis.Slant * runInk.Top;
        runInk.Left += std::min(low, high);
        runInk.Right += std::max(low, high);
    }
    ink.Known = ink.Known && runInk.Known;
    ink.Left = std::min(ink.Left, x + runInk.Left);
    ink.Right = std::max(ink.Right, x + runInk.Right + synthesis.Stroke * 1.5);
    ink.Bottom = std::min(ink.Bottom, y + runInk.Bottom);
    ink.Top = std::max(ink.Top, y + runInk.Top + synthesis.Stroke * 1.5);
}

void TrpPDFExport::WriteRunDecorations(const TrpTextPlacement::Run& run, double x, double y, MemoPen& pen,
                                       MemoTextMarks& marks)
{
    const bool underline = (run.Tag.Style & kTextStyleUnderline) != 0;
    const bool strikeOut = (run.Tag.Style & kTextStyleStrikeOut) != 0;
    if (!underline && !strikeOut)
        return;
    double runWidth = 0;
    for (const int advance : run.Advances)
        runWidth += advance;
    runWidth *= kPointsPerPixel;
    const auto decoration = [&](double offset, double thickness) {
        const double lineY = y - offset * kPointsPerPixel;
        OutStream += pen.Color + " RG\r\n" + Fixed(std::max(1.0, std::round(thickness)) * kPointsPerPixel) + " w\r\n";
        OutStream += Fixed(x) + ' ' + Fixed(lineY) + " m\r\n";
        OutStream += Fixed(x + runWidth) + ' ' + Fixed(lineY) + " l\r\nS\r\n";
        marks.Decorated = true;
        if (pen.StrokeInForce != 0)
            pen.StrokeInForce = -1;
    };
    // Where the preview draws them, in its line thickness.
    if (underline)
        decoration(std::max(1.0, std::round(run.Font.underlinePosition())), run.Font.lineThickness());
    if (strikeOut)
        decoration(-std::round(run.Font.xHeight() / 2), run.Font.lineThickness());
}

void TrpPDFExport::ExportMemoBox(TrpCustomMemoView& memo, const TrpTextPlacement& placement,
                                 const MemoTextMarks& marks, int32_t fillColor, double lineHeight,
                                 const QByteArray& text)
{
    const TrpFrame& frame = memo.Frame();
    const double f = frame.Typ != 0 ? frame.Width() : 0;
    const auto [left, top, width, height, right, bottom] = SidesOf(memo);
    // 1. The clip, to the view enlarged by its frame width, only where it can cut something:
    // fills and frame lines stay inside it, and mostly the text too. The memo's "Q" gives back
    // the dash pattern in force before it.
    const bool dashSolidBefore = dashSolid_;
    OutStream += "q\r\n";
    if (MemoNeedsClip(memo, placement, marks.Ink, marks.Decorated)) {
        const QMarginsF out = memo.FrameOutsets();
        Put(Num(X(left - f - out.left())), ' ', Num(Y(bottom + f + out.bottom())), ' ',
            Num((2 * f + width + out.left() + out.right()) * 0.75), ' ',
            Num((2 * f + height + out.top() + out.bottom()) * 0.75), " re\r\nW\r\nn\r\n");
    }
    // 2. shadow
    const double shadow = frame.DropShadow ? frame.ShadowWidth : 0;
    const double w1 = width - shadow;
    const double h1 = height - shadow;
    OutStream += DropShadow(memo);
    // 6. fill: the memo's box less its shadow, which stays beside it as the preview shows it.
    if (fillColor != clNone)
        Put(ColorText(fillColor), " rg\r\n", Num(X(left)), ' ', Num(Y(top + h1)), ' ', Num(w1 * 0.75), ' ',
            Num(h1 * 0.75), " re\r\nf\r\n");
    // 7. frame
    ExportFrameLines(memo);
    // Underlines, the font's lines and stroked outlines are solid, as the preview draws them,
    // whatever dash pattern the frame or an earlier view left in force.
    const bool underlines = memo.Underlines && lineHeight > 0;
    if ((underlines || marks.Decorated || marks.Outlined) && !dashSolid_) {
        OutStream += "[] 0 d\r\n";
        dashSolid_ = true;
    }
    // 9. underlines, where the preview rules them: under the lines of an upright text only,
    // one a line's height below the gap (less the line spacing) while above the bottom edge,
    // across the view less its shadow.
    if (underlines && placement.Rotation == 0) {
        OutStream += ColorText(frame.Color()) + " RG\r\n" + Fixed(frame.Width() * 0.75) + " w\r\n";
        for (double y = top + memo.GapY - memo.LineSpacing + 1 + lineHeight; y < bottom - shadow; y += lineHeight)
            OutStream += Fixed(X(left)) + ' ' + Fixed(Y(y)) + " m\r\n" + Fixed(X(right - shadow)) + ' ' + Fixed(Y(y)) +
                         " l\r\nS\r\n";
    }
    // 10. The text of a clipped memo within its text's box, inside the frame and the gaps, as
    // the preview clips it: a line the gaps leave no room for shows no more than there.
    const TrpDeviceRect& box = memo.TextRect();
    const bool textClipped = memo.Clipped && !text.isEmpty() && TextLeavesBox(box, placement, marks.Ink, marks.Decorated);
    if (textClipped)
        Put("q\r\n", Num(X(box.X)), ' ', Num(Y(box.Y1)), ' ', Num(box.DX() * 0.75), ' ', Num(box.DY() * 0.75),
            " re\r\nW\r\nn\r\n");
    OutStream += text;
    if (textClipped)
        OutStream += "Q\r\n";
    // 11.
    OutStream += "Q\r\n";
    dashSolid_ = dashSolidBefore;
}

bool TrpPDFExport::MemoNeedsClip(const TrpCustomMemoView& memo, const TrpTextPlacement& placement,
                                 const InkBox& ink, bool decorated) const
{
    const TrpFrame& frame = memo.Frame();
    // A shadow's rectangles are stroked with whatever pen is in force, underlines may run
    // below the memo, and turned text is not measured here (slanted text is: its ink leans).
    if (frame.DropShadow || memo.Underlines || placement.Rotation != 0 || decorated || !ink.Known)
        return true;
    // A side stroked wider than twice the frame width reaches beyond the clip.
    const double f = frame.Typ != 0 ? frame.Width() : 0;
    if (frame.Typ != 0 && frame.Color() != clNone) {
        const std::pair<TrpFrameType, const TrpFrameLine*> sides[] = {{ftTop, &frame.TopLine()},
                                                                      {ftRight, &frame.RightLine()},
                                                                      {ftBottom, &frame.BottomLine()},
                                                                      {ftLeft, &frame.LeftLine()}};
        for (const auto& [type, line] : sides)
            if (HasSide(frame, type) && line->Width > 2 * f)
                return true;
    }
    if (ink.Left > ink.Right)
        return false; // no glyph drawn
    // The text's ink at least a point inside: the clip then leaves whole every pixel a glyph
    // touches down to 72 dots per inch.
    constexpr double kMargin = 1;
    const double left = memo.AbsLeft();
    const double top = memo.AbsTop();
    return ink.Left < X(left - f) + kMargin || ink.Right > X(left + memo.Width() + f) - kMargin ||
           ink.Top > Y(top - f) - kMargin || ink.Bottom < Y(top + memo.Height() + f) + kMargin;
}

bool TrpPDFExport::TextLeavesBox(const TrpDeviceRect& box, const TrpTextPlacement& placement, const InkBox& ink,
                                 bool decorated) const
{
    if (placement.Rotation != 0 || decorated || !ink.Known)
        return true;
    if (ink.Left > ink.Right)
        return false; // no glyph drawn
    // The ink of a made-up style is reckoned a stroke and a half wider than its glyphs draw:
    // a point's room keeps a text the box holds from a clip that would cut nothing.
    constexpr double room = 1;
    return ink.Left < X(box.X) - room || ink.Right > X(box.X1) + room || ink.Top > Y(box.Y) + room ||
           ink.Bottom < Y(box.Y1) - room;
}

QByteArray TrpPDFExport::PlacedGlyphs(TrpPDFFont& font, const TrpTextPlacement::Run& run, double size, double k,
                                      double spacing, InkBox& ink)
{
    // Each glyph where the preview puts it: the pen moves by the glyph's nominal advance, and
    // where that strays from the layout's position by more than a tenth of a point (the
    // rounding of the measuring font's size, a justified line's blanks, character spacing)
    // a displacement brings it back.
    const QByteArray& hex = font.RemapString(run.Text);
    QByteArray result = "[<";
    double pen = 0;      // where the PDF's pen stands, in points from the run's start
    double expected = 0; // where the layout puts the next glyph
    qsizetype glyph = 0;
    const QString& text = run.Text;
    for (qsizetype i = 0; i < text.size() && glyph * 4 + 4 <= hex.size(); ++i) {
        if (i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) {
            expected += run.Advances[static_cast<size_t>(i)] * k;
            continue;
        }
        if (glyph > 0 && std::abs(pen - expected) > kPlacementTolerance) {
            result += "> " + Fixed((pen - expected) * 1000 / size) + " <";
            pen = expected;
        }
        const QByteArray id = hex.mid(glyph * 4, 4);
        result += id;
        const auto glyphId = static_cast<uint16_t>(id.toUInt(nullptr, 16));
        if (const auto box = font.GlyphInk(glyphId)) {
            ink.Left = std::min(ink.Left, pen + (*box)[0] * size / 1000);
            ink.Bottom = std::min(ink.Bottom, (*box)[1] * size / 1000);
            ink.Right = std::max(ink.Right, pen + (*box)[2] * size / 1000);
            ink.Top = std::max(ink.Top, (*box)[3] * size / 1000);
        } else {
            ink.Known = false;
        }
        pen += font.GlyphWidth(glyphId) * size / 1000 + spacing;
        expected += run.Advances[static_cast<size_t>(i)] * k;
        ++glyph;
    }
    return result + ">] TJ";
}

QByteArray TrpPDFExport::PlacedShapedGlyphs(TrpPDFFont& font, const TrpTextPlacement::Run& run, const QByteArray& hex,
                                            double size, double k, double spacing, bool clusterTexts, InkBox& ink)
{
    const std::size_t count = std::min<std::size_t>(run.Glyphs.size(), static_cast<std::size_t>(hex.size() / 4));
    const auto isMark = [&](std::size_t g) { return font.GlyphWidth(static_cast<uint16_t>(run.Glyphs[g])) == 0; };
    // The glyphs in the order they are written: visual order, but in a cluster of several
    // glyphs (a letter and its marks) given its text whole, the glyphs that advance come
    // first and the marks after them. A text extractor takes such a span's start and
    // baseline from its first glyph and its end from its last: the letter's own give it the
    // letter's place, where a mark lifted or dropped off the baseline would make a word of
    // its own.
    struct Written {
        std::size_t Glyph = 0;
        int Span = 0; // 1 opens the cluster's span, 2 the marks' span, 0 neither
        bool Closes = false;
    };
    std::vector<Written> order;
    order.reserve(count);
    for (std::size_t g = 0; g < count;) {
        std::size_t end = g + 1;
        while (end < count && run.GlyphClusters[end] == run.GlyphClusters[g])
            ++end;
        const std::size_t first = order.size();
        if (!clusterTexts || end - g == 1) {
            for (std::size_t i = g; i < end; ++i)
                order.push_back(Written{i});
        } else {
            for (std::size_t i = g; i < end; ++i)
                if (!isMark(i))
                    order.push_back(Written{i});
            const std::size_t marks = order.size();
            for (std::size_t i = g; i < end; ++i)
                if (isMark(i))
                    order.push_back(Written{i});
            order[first].Span = 1;
            if (marks > first && marks < order.size())
                order[marks].Span = 2;
            order.back().Closes = true;
        }
        g = end;
    }

    QByteArray result = "[<";
    // Ends the array in work and begins the next after `between`; an array that holds nothing
    // yet is left out.
    const auto breakArray = [&result](const QByteArray& between) {
        if (result.endsWith("[<"))
            result.chop(2);
        else
            result += ">] TJ\r\n";
        result += between + "[<";
    };
    double pen = 0;  // points from the run's start
    double rise = 0; // the text rise in force
    for (const Written& written : order) {
        const std::size_t g = written.Glyph;
        if (written.Span == 1) {
            const int cluster = run.GlyphClusters[g];
            const QString text = run.Text.mid(cluster, run.GlyphClusterEnds[g] - cluster);
            breakArray("/Span << /ActualText " + TextString(TrpPDFFont::AsOnThePage(run, text)) + " >> BDC\r\n");
        } else if (written.Span == 2) {
            // The marks' text is their letter's.
            breakArray("EMC\r\n/Span << /ActualText <FEFF> >> BDC\r\n");
        }
        const double expected = run.GlyphPositions[g].x() * k;
        const double lift = -run.GlyphPositions[g].y() * k;
        if (std::abs(lift - rise) > kPlacementTolerance) {
            // The rise is no part of a TJ array: the array ends and the next begins where the
            // pen stands.
            result += ">] TJ\r\n" + Fixed(lift) + " Ts\r\n[<";
            rise = lift;
        }
        if (std::abs(pen - expected) > kPlacementTolerance) {
            result += "> " + Fixed((pen - expected) * 1000 / size) + " <";
            pen = expected;
        }
        const auto glyphId = static_cast<uint16_t>(run.Glyphs[g]);
        result += hex.mid(static_cast<qsizetype>(g) * 4, 4);
        if (const auto box = font.GlyphInk(glyphId)) {
            ink.Left = std::min(ink.Left, pen + (*box)[0] * size / 1000);
            ink.Bottom = std::min(ink.Bottom, rise + (*box)[1] * size / 1000);
            ink.Right = std::max(ink.Right, pen + (*box)[2] * size / 1000);
            ink.Top = std::max(ink.Top, rise + (*box)[3] * size / 1000);
        } else {
            ink.Known = false;
        }
        pen += font.GlyphWidth(glyphId) * size / 1000 + spacing;
        if (written.Closes)
            breakArray("EMC\r\n");
    }
    if (result.endsWith("\r\n[<"))
        result.chop(4); // the last span ended the last array
    else
        result += ">] TJ";
    if (rise != 0)
        result += "\r\n0 Ts";
    return result;
}
