/*
 * Works out the geometry of a synthesised bold or oblique face and draws glyph runs with it.
 * SynthesisGeometry derives the stroke width, shift and advance gain from a single strength of
 * em/24 and copies the slant. DrawSynthesizedGlyphRun asks SynthesisGeometry for these at the run
 * font's pixel size, shears the painter about the baseline, then draws the glyphs shifted and
 * strokes their outlines over them. When Qt gives no outline for a glyph that has ink, the
 * outline-face callback is asked at most once per run.
 */
#include "SyntheticFace.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QTransform>


double EmboldenStrength(double em)
{
    // Example: an em of 24 pixels gives a strength of 1, an em of 48 gives 2.
    return em / 24;
}

double EmboldenedAdvance(double advance, double em)
{
    // Only an advance of exactly zero stays unchanged; any other advance, a negative one included,
    // gains the strength.
    return advance != 0 ? advance + EmboldenStrength(em) : advance;
}

TrpSynthesisGeometry SynthesisGeometry(const TrpSynthesis& synthesis, double em)
{
    TrpSynthesisGeometry geometry;
    geometry.Slant = synthesis.Slant;
    // Without emboldening, Stroke, Advance and Shift stay zero, and DrawSynthesizedGlyphRun treats
    // a zero Stroke as slant only.
    if (synthesis.Embolden) {
        const double strength = EmboldenStrength(em);
        geometry.Stroke = strength;
        geometry.Advance = strength;
        // Example: em 48 gives strength 2, so Stroke 2 and Shift (1, -1). The stroke adds 1 on
        // every side, and the shift cancels it on the left and at the foot, so the glyph grows 2
        // to the right and 2 upwards.
        geometry.Shift = QPointF(strength / 2, -strength / 2);
    }
    return geometry;
}

void DrawSynthesizedGlyphRun(QPainter& painter, const QPointF& origin, const QGlyphRun& run, double baselineY,
                             const TrpSynthesis& synthesis, const QColor& color, TrpOutlineFace outlineFace)
{
    painter.setPen(color);
    // With nothing to synthesise, the run is drawn plainly, without saving or restoring the
    // painter.
    if (!synthesis.Any()) {
        painter.drawGlyphRun(origin, run);
        return;
    }
    const QRawFont font = run.rawFont();
    const TrpSynthesisGeometry geometry = SynthesisGeometry(synthesis, font.pixelSize());
    painter.save();
    painter.translate(origin);
    if (geometry.Slant != 0)
        painter.setTransform(QTransform(1, 0, -geometry.Slant, 1, geometry.Slant * baselineY, 0), true);
    if (geometry.Stroke == 0) {
        painter.drawGlyphRun(QPointF(), run);
        painter.restore();
        return;
    }
    // The filled glyphs go down first, at the same shift the outlines get below, so the stroke
    // lies centred on their edges.
    painter.drawGlyphRun(geometry.Shift, run);
    QPainterPath outlines;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QRawFont outlined = font;
    // Once set, no further outline face is asked for in this run, even when the one answered was
    // invalid; a valid face replaces `outlined` for every later glyph.
    bool unhinted = false;
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
        QPainterPath path = outlined.pathForGlyph(glyphs[i]);
        // A glyph that draws without an outline of Qt's: its outlines are read from the face
        // the caller gives.
        if (path.isEmpty() && !unhinted && outlineFace != nullptr && !font.boundingRect(glyphs[i]).isEmpty()) {
            // A glyph with an empty bounding rect, such as a space, rightly has no outline, so
            // only glyphs with ink start the lookup.
            unhinted = true;
            if (const QRawFont face = outlineFace(font); face.isValid()) {
                outlined = face;
                path = outlined.pathForGlyph(glyphs[i]);
            }
        }
        outlines.addPath(path.translated(positions[i] + geometry.Shift));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // Round caps and joins thicken corners evenly; with no brush, only the band along each outline
    // is added.
    painter.setPen(QPen(color, geometry.Stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(outlines);
    painter.restore();
}
