#pragma once

#include "SyntheticFace.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringView>

#include <map>
#include <string>
#include <optional>
#include <vector>

class QColor;
class QPainter;
class QPointF;

// Faces made from a face's own tables for the devices that write text with their fonts (Qt's
// PDF engine: the PDF-file printer, a print queue). Such a device embeds a face only as Qt's
// font list holds it and maps each glyph back to text by the face's character map (the lowest
// character of the basic plane the map gives it), so each face drawn in is added to Qt's font
// list under a family name of its own: its printed copy, every glyph under the number it has in
// the face, and faces made of some of its glyphs, emboldened for a made-up bold or read as
// another character than the face's map gives them. A print keeps them until it ends
// (ReleasePrintedFaces); each is made again the next time it is asked for.
//
// The faces made of glyphs are shared by every memo of a print that draws the face: a glyph made
// once is found again, and a face's glyphs grow in faces of their own as the print meets more
// (each new face taking whole blocks of the face's glyphs once a few were made, so that a print
// of a thousand memos each bringing a new letter makes a few faces, not a thousand). They are
// bounded by what they cost (faces and glyphs made in a print); past that bound the text is
// still text, in the printed copy, and the bound is told (MadeFacesUse().BoundMet). A printed
// copy is never refused for the made faces' bound: every face a print draws in stays text.

// Whether the painter's device writes text with its fonts: a glyph run drawn there is text in
// an embedded font, where a path is a path of every curve.
bool WritesTextWithItsFont(const QPainter& painter);

// The face `font` holds, as such a device embeds it: whatever family, weight, width or place
// in a collection the face has (light, medium, condensed, a collection's face), Qt's font
// list can find no other face under its family name. Left out: the hinting programs (a PDF
// reader draws without them, and a damaged one stops FreeType drawing the face's outlines),
// the layout tables, and an OS/2 table shorter than its version says. At the pixel size of
// `font`; invalid when the face has no TrueType outlines.
QRawFont PrintedRawFont(const QRawFont& font);

// The glyphs of `run` (drawn in a face of Qt's font list, PrintedRawFont) in the same order and
// places, a run for each stretch of one face: emboldened as FreeType emboldens them (the stroke
// SynthesisGeometry draws: a 24th of the em, grown right and up) when `emboldened`, each in a
// face whose character map gives it the character a device mapping glyphs back to text is to
// read it as: `characters` gives one a glyph (0, or none given: as the run's face reads it; one
// past the basic plane, or several (PrintedSequence), as a private character of the face,
// PrintedPrivateReadings). A
// joined Arabic letter so reads as its letter, not its presentation form; a Devanagari conjunct
// or vowel variant, which the map gives no character, as a letter of its cluster; a bracket
// mirrored in a right-to-left run as the bracket the text has. Glyphs that need neither stay in
// the run's face. Empty when every glyph stays there, when the face has no TrueType outlines or
// when the made faces' bounds are met.
std::vector<QGlyphRun> MadeGlyphRuns(const QGlyphRun& run, const std::vector<char32_t>& characters, bool emboldened);

// Glyphs of `font` (and the characters they are to read as, as MadeGlyphRuns takes them) about
// to be drawn, made together with the next glyphs asked for: one face for all the glyphs of a
// memo, not one a line.
void ReserveMadeGlyphs(const QRawFont& font, const QList<quint32>& glyphs, const std::vector<char32_t>& characters,
                       bool emboldened);

// The face of `font` without its hinting programs, at its pixel size, held by the raw font alone
// (not in Qt's font list): Qt reads a glyph's outline hinted, so a face whose font program or
// control value program runs past its end gives no outline at all, where FreeType still draws
// the glyph unhinted. Invalid when the face has no TrueType outlines. Kept, the most recent
// first, within a bound of bytes, until a print ends (ReleasePrintedFaces).
QRawFont UnhintedRawFont(const QRawFont& font);

// Where a glyph of `font` is drawn for `text` in the stead of its own (`text` one character
// with a mirror image, which the face maps to another glyph, and its mirror image to `glyph`: a
// bracket in a right-to-left run, drawn as the glyph of the other bracket), the glyph's own
// character, that mirror image; none where the glyph is `text`'s own or another's.
std::optional<char32_t> MirroredCharacter(const QRawFont& font, quint32 glyph, QStringView text);

// Draws a glyph run in `color` as its face with the synthesis (DrawSynthesizedGlyphRun): on a
// device that writes text with its fonts, its glyphs are drawn in the faces of MadeGlyphRuns
// where they are emboldened or read as `characters` says, so that they stay text at a real
// face's cost; past the bounds, in the run's face, with the emboldening stroke over them.
void DrawFaceGlyphRun(QPainter& painter, const QPointF& origin, const QGlyphRun& run, double baselineY,
                      const TrpSynthesis& synthesis, const QColor& color, const std::vector<char32_t>& characters = {});

// What a glyph that stands for several characters (a ligature, a conjunct: one glyph for a
// cluster's letters) reads as in this print, as MadeGlyphRuns takes a glyph's character: a
// value past Unicode's last character, the same for the same characters until the print ends
// (ReleasePrintedFaces). A single character is itself.
char32_t PrintedSequence(const std::u32string& characters);

// The characters past the basic plane, and the several characters of one glyph
// (PrintedSequence), the made faces of this print read as, by the PostScript name of each face
// that draws glyphs for them and the character of its own that stands for each: Qt's PDF engine
// maps a glyph back to one character of the basic plane alone, so the PDF-file printer writes
// these into the file's text maps once the job is written.
std::map<QByteArray, std::map<char16_t, std::u32string>> PrintedPrivateReadings();

// Takes every face made or kept for a print out of Qt's font list and frees it: called when a
// print has ended, when the device no longer holds the faces it drew with.
void ReleasePrintedFaces();

// What the made faces hold: faces made of glyphs and printed copies in Qt's font list, the
// glyphs made, the bytes of those faces' files, the faces kept without their hinting programs,
// and whether a bound was met in this print.
struct TrpMadeFacesUse {
    int Faces = 0;            // made of a face's glyphs
    int Copies = 0;           // printed copies of whole faces
    int EmboldenedGlyphs = 0; // glyphs made emboldened
    int MappedGlyphs = 0;     // glyphs made as they are, to read as another character
    qint64 Bytes = 0;         // the files of the faces in Qt's font list
    int UnhintedFaces = 0;
    qint64 UnhintedBytes = 0;
    bool BoundMet = false;
    int MaxFaces = 0;  // the bounds in force
    int MaxGlyphs = 0;
    int Sequences = 0; // readings of several letters (PrintedSequence)
    qint64 SequenceBytes = 0;
};
TrpMadeFacesUse MadeFacesUse();

// Bounds of what one print makes: faces made of glyphs, and glyphs made in all. Printed copies
// are bounded by the faces a print draws in.
inline constexpr int kMaxMadeFaces = 256;
inline constexpr int kMaxMadeGlyphs = 65536;

// Narrows (or, with the constants above, restores) the bounds, for the tests that pass them.
void LimitMadeFaces(int faces, int glyphs);
