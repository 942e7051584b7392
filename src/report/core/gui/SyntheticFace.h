#pragma once

#include <QColor>
#include <QPointF>

class QGlyphRun;
class QPainter;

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

// Draws a glyph run (its raw font's glyphs at their positions, from `origin`) in `color`, as
// the face with the synthesis: sheared about the baseline `baselineY` (in the run's own
// coordinates, before `origin`), emboldened by stroking the glyphs' outlines with the strength
// of their font's em around the glyphs themselves, so that the text stays text on a PDF printer.
void DrawSynthesizedGlyphRun(QPainter& painter, const QPointF& origin, const QGlyphRun& run, double baselineY,
                             const TrpSynthesis& synthesis, const QColor& color);
