#pragma once

#include <QColor>
#include <QPointF>

class QGlyphRun;
class QPainter;
class QRawFont;

// A face drawn bolder or more slanted than its file holds it: what fontconfig asks for where a
// family has no bold or no italic face of its own ("embolden", and an oblique "matrix"). Every
// road draws and measures such a face the same way, through the functions below: the layout,
// the screen, paper, metafile text and the PDF export.
struct TrpSynthesis {
    bool Embolden = false; // strokes thickened and advances widened
    double Slant = 0;      // glyphs sheared: x moves right by Slant times the height above the baseline

    bool Any() const { return Embolden || Slant != 0; }
    bool operator==(const TrpSynthesis&) const = default;
};

// How much an emboldened glyph grows, in the units of `em` (pixels of the em, or font units
// with the em given as units per em): FreeType's emboldening, which fontconfig's "embolden"
// asks of its renderers, thickens the strokes and widens every glyph that advances by a 24th
// of the em.
double EmboldenStrength(double em);

// The advance of a glyph of the emboldened face: the face's own, widened by the strength where
// the glyph advances at all (a mark that does not advance stays at 0).
double EmboldenedAdvance(double advance, double em);

// What the synthesis draws, for glyphs of an em of `em` units (pixels on a device, points in a
// PDF), in coordinates whose y runs down: the one rule every road draws a synthesised face by.
// FreeType grows an emboldened glyph to the right and upwards by the strength, its left side
// and its foot where they were: the outline widened by half the strength all round (stroked
// `Stroke` wide about itself, filled), moved by `Shift`. The slant leans the glyphs about their
// baseline, so that what stands on it stays in place.
struct TrpSynthesisGeometry {
    double Stroke = 0;  // width of the stroke around each glyph's outline; 0: not emboldened
    QPointF Shift;      // where the emboldened glyphs move: right, and up (a negative y)
    double Advance = 0; // what every glyph that advances gains in advance
    double Slant = 0;   // x moves right by Slant times the height above the baseline
};
TrpSynthesisGeometry SynthesisGeometry(const TrpSynthesis& synthesis, double em);

// Where the outlines an emboldening strokes come from when the run's raw font gives none for a
// glyph it draws: Qt reads a glyph's outline hinted, and a face whose hinting programs are
// damaged gives no outline at all though the glyph draws. The face answered (invalid: none) is
// read instead, from then on for the run.
using TrpOutlineFace = QRawFont (*)(const QRawFont& font);

// Draws a glyph run (its raw font's glyphs at their positions, from `origin`) in `color`, as
// the face with the synthesis: sheared about the baseline `baselineY` (in the run's own
// coordinates, before `origin`) and emboldened as SynthesisGeometry says, the outlines stroked
// over the glyphs, taken from `outlineFace` where the run's font gives none. (DrawFaceGlyphRun
// draws the emboldening as text where the device writes text with its fonts.)
void DrawSynthesizedGlyphRun(QPainter& painter, const QPointF& origin, const QGlyphRun& run, double baselineY,
                             const TrpSynthesis& synthesis, const QColor& color, TrpOutlineFace outlineFace = nullptr);
