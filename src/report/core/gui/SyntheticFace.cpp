#include "SyntheticFace.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QTransform>

double EmboldenStrength(double em)
{
    return em / 24;
}

double EmboldenedAdvance(double advance, double em)
{
    return advance != 0 ? advance + EmboldenStrength(em) : advance;
}

void DrawSynthesizedGlyphRun(QPainter& painter, const QPointF& origin, const QGlyphRun& run, double baselineY,
                             const TrpSynthesis& synthesis, const QColor& color)
{
    painter.setPen(color);
    if (!synthesis.Any()) {
        painter.drawGlyphRun(origin, run);
        return;
    }
    painter.save();
    painter.translate(origin);
    // The slant leans the glyphs about their baseline: what stands on it stays in place.
    if (synthesis.Slant != 0)
        painter.setTransform(QTransform(1, 0, -synthesis.Slant, 1, synthesis.Slant * baselineY, 0), true);
    if (!synthesis.Embolden) {
        painter.drawGlyphRun(QPointF(), run);
        painter.restore();
        return;
    }
    // FreeType grows an emboldened glyph to the right and upwards by the strength, its left
    // side and its foot where they were: the outline widened by half the strength all round,
    // moved right and up by as much.
    const QRawFont font = run.rawFont();
    const double strength = EmboldenStrength(font.pixelSize());
    const QPointF shift(strength / 2, -strength / 2);
    painter.drawGlyphRun(shift, run);
    QPainterPath outlines;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
        outlines.addPath(font.pathForGlyph(glyphs[i]).translated(positions[i] + shift));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, strength, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(outlines);
    painter.restore();
}
