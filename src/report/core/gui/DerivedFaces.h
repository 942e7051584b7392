#pragma once

#include "SyntheticFace.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QStringView>

#include <optional>
#include <vector>

class QColor;
class QPainter;
class QPointF;

// Faces made from a face's own tables for the devices that write text with their fonts (Qt's
// PDF engine: the PDF-file printer, a print queue). Such a device embeds a face only as Qt's
// font list holds it and maps each glyph back to text by the face's character map, so each
// made face is a TrueType face of its own, added to Qt's font list under a family name of its
// own, every glyph under the number it has in the face it is made from. A print keeps them
// until it ends (ReleasePrintedFaces); each is made again the next time it is asked for.

// Whether the painter's device writes text with its fonts: a glyph run drawn there is text in
// an embedded font, where a path is a path of every curve.
bool WritesTextWithItsFont(const QPainter& painter);

// The face `font` holds, as such a device embeds it: whatever family, weight, width or place
// in a collection the face has (light, medium, condensed, a collection's face), Qt's font
// list can find no other face under its family name. Left out: the hinting programs (a PDF
// reader draws without them, and a damaged one stops FreeType drawing the face's outlines),
// the layout tables, and an OS/2 table shorter than its version says. At the pixel size of
// `font`; invalid when the face has no TrueType outlines or the bound below is passed.
QRawFont PrintedRawFont(const QRawFont& font);

// The glyphs of `run` in faces made of its face's outlines emboldened as FreeType emboldens
// them (the stroke SynthesisGeometry draws: a 24th of the em, grown right and up), each
// glyph under its own run of the face that holds it, at the same positions. Only the glyphs
// drawn are emboldened: those of the run, those reserved before it and, with the first, the
// face's Latin and Cyrillic letters and digits; glyphs met later are made into another small
// face. Empty when the face has no TrueType outlines or the bounds below are passed.
std::vector<QGlyphRun> EmboldenedGlyphRuns(const QGlyphRun& run);

// Glyphs of `font` about to be drawn emboldened, made together with the next glyphs asked for
// (one face for all the glyphs of a memo, not one a line).
void ReserveEmboldenedGlyphs(const QRawFont& font, const QList<quint32>& glyphs);

// The face of `font` without its hinting programs, at its pixel size, held by the raw font alone
// (not in Qt's font list): Qt reads a glyph's outline hinted, so a face whose font program or
// control value program runs past its end gives no outline at all, where FreeType still draws
// the glyph unhinted. Invalid when the face has no TrueType outlines.
QRawFont UnhintedRawFont(const QRawFont& font);

// The glyphs of `run` (drawn in a face of Qt's font list, PrintedRawFont) in the same order and
// places, each that a device mapping glyphs back to text by the face's character map (Qt's PDF
// engine: the lowest character of the basic plane the map gives it) reads as another character
// than `characters` gives it (one a glyph; 0: as the face reads it) drawn in a face whose map
// gives the glyph that character alone: a joined Arabic letter reads as its letter, not its
// presentation form; a Devanagari conjunct or vowel variant, which the map gives no character,
// reads as a letter of its cluster; a bracket mirrored in a right-to-left run as the bracket
// the text has. A run for each stretch of one face; empty when every glyph reads right already
// or a face cannot be made (the bound below).
std::vector<QGlyphRun> TextMappedGlyphRuns(const QGlyphRun& run, const std::vector<char16_t>& characters);

// Where a glyph of `font` is drawn for `text` in the stead of its own (`text` one character
// with a mirror image, which the face maps to another glyph, and its mirror image to `glyph`: a
// bracket in a right-to-left run, drawn as the glyph of the other bracket), the glyph's own
// character, that mirror image; none where the glyph is `text`'s own or another's.
std::optional<char32_t> MirroredCharacter(const QRawFont& font, quint32 glyph, QStringView text);

// Draws a glyph run in `color` as its face with the synthesis (DrawSynthesizedGlyphRun): on a
// device that writes text with its fonts, an emboldened face's glyphs are drawn in the faces
// of EmboldenedGlyphRuns, so that they stay text at a real bold face's cost; past the bounds,
// the glyphs are drawn as text with the emboldening stroke over them.
void DrawFaceGlyphRun(QPainter& painter, const QPointF& origin, const QGlyphRun& run, double baselineY,
                      const TrpSynthesis& synthesis, const QColor& color);

// Takes every made face out of Qt's font list and frees it: called when a print has ended,
// when the device no longer holds the faces it drew with.
void ReleasePrintedFaces();

// What the made faces hold: faces in Qt's font list, glyphs emboldened, and the bytes of the
// faces' files.
struct TrpMadeFacesUse {
    int Faces = 0;
    int EmboldenedGlyphs = 0;
    qint64 Bytes = 0;
};
TrpMadeFacesUse MadeFacesUse();

// Bounds of what one print makes: faces added to Qt's font list, and glyphs emboldened in all.
inline constexpr int kMaxMadeFaces = 256;
inline constexpr int kMaxEmboldenedGlyphs = 65536;

// Narrows (or, with the constants above, restores) the bounds, for the tests that pass them.
void LimitMadeFaces(int faces, int emboldenedGlyphs);
