#pragma once

#include "platform/Exceptions.h"
#include "report/core/gui/SyntheticFace.h"

#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// The one place where a report font name becomes an installed font face. The text layout
// measures with the face resolved here and the PDF export embeds that very file, so a text
// measures, draws and exports the same everywhere. A name resolves as fontconfig matches it:
// an installed family of that name (in any case) is the family drawn, in the face fontconfig
// sorts first for the style; a name not installed takes fontconfig's substitute (its
// metric-compatible aliases: Liberation Sans for "Arial", Liberation Serif for "Times New
// Roman", Liberation Mono for "Courier New", Carlito for "Calibri"), and then its default sans
// face. Only static TrueType faces are taken, a font file's or any face of a collection (the
// PDF export embeds TrueType outlines). A name as the specified platform's font lists write
// it resolves as its family: a foundry after the family ("C059 [urw]") is dropped, and the old
// character-set names ("Arial Cyr", "Times New Roman CE") are their families, as the
// platform's table of font substitutes has them. Where the family lacks the style asked for,
// fontconfig's answer says how to make it up (emboldened, slanted), and every road draws and
// measures the face so (TrpFontFace::Synthesis). A face that fails the font checks (it does not
// load, holds another family, its outlines' index points past its outlines or they are cut
// short, or it fails the check the export library sets) is passed over for the next file
// fontconfig sorts of the same family and style, or where none passes for the next face of the
// sort that does (another face of the family, or the fallback), and the file is named in one
// warning, in words of its fault; fontconfig's ranking of a newer revision never puts a face
// that fails above one that passes. Where the face has no glyph for a character another face draws it
// (ReportFaceRuns), as the browsers and the specified platform's font linking do: Arabic in
// "Arial", whose Liberation face has none, comes out in the face fontconfig matches for Arabic
// (slanted in an italic memo, where that face is upright). Letters no installed TrueType face
// has (Chinese where only the CFF Noto CJK faces are installed) are told with the package
// whose faces would draw them.

// Raised when no face can draw a report font: nothing is installed, or no file of the family
// fontconfig chose passes the checks (the refusal names the family and the files tried).
class EFontNotInstalled : public platform::Exception {
public:
    using platform::Exception::Exception;
};

struct TrpFontFace {
    QString Family;    // the installed family: "Liberation Sans"
    int Weight = 400;  // OpenType weight: 400 regular, 700 bold
    bool Italic = false;
    QString FileName;  // the font file holding the face
    int FaceIndex = 0; // the face's index in that file
    // What fontconfig asks to make up for the style asked for (the family's regular face drawn
    // emboldened for bold, slanted for italic); nothing where the face has the style.
    TrpSynthesis Synthesis;
};

// The installed family a report font name is drawn in (its regular face's); the name itself
// when nothing can draw it.
QString ReportFontFamily(QStringView reportFontName);

// The family name a report font name stands for: the name without a foundry after it ("C059
// [urw]" is "C059"), an old character-set name as its family ("Arial Cyr" is "Arial", as the
// specified platform's font substitutes have it); any other name as it is.
QString ReportFamilyName(QStringView reportFontName);

// The installed families a report can name and have drawn as themselves on every road, each
// once by its plain name, sorted without regard to case: every family of a static TrueType
// face (a font file's or a collection's, as the layout and the PDF export take them) whose regular style
// fontconfig resolves to a face of that family. A face's other names are not offered apart
// where its first family reaches that face in a report's style ("Noto Sans AnatoHiero" is
// "Noto Sans Anatolian Hieroglyphs", "Noto Looped Lao Bold" is "Noto Looped Lao" bold). A
// family installed only in other outlines (Type 1, CFF) is drawn in the face fontconfig puts
// in its place, and is not among them; nor is one none of whose faces passes the checks
// (ResolveReportFont draws it in another family's face).
QStringList ReportDrawableFamilies();

// The face of a report font in the given style: the first face of fontconfig's sort for the
// name, weight and slant that passes the checks, among the files of the family and style
// fontconfig sorts first. A face of colour pictures without outlines (a colour emoji face) is
// never one: no road could draw or embed it. Raises EFontNotInstalled when none does. Thread-safe; the answers
// are cached.
TrpFontFace ResolveReportFont(QStringView reportFontName, bool bold, bool italic);

// A check of a face's data beyond loading it: raises (any std::exception, its message the
// reason) when the face must not be used. The export library sets the reading of its font
// subsetter at start-up, so that no face is measured or drawn that the PDF export would refuse.
using TrpFontFaceCheck = std::function<void(const QByteArray& data, int faceIndex)>;
void SetReportFontCheck(TrpFontFaceCheck check);

// Where the warning of a face passed over goes, once per file: to the sink set here (the
// report windows show it in their status line), to stderr while none is set (the tools).
using TrpFontWarningSink = std::function<void(const QString& text)>;
void SetReportFontWarningSink(TrpFontWarningSink sink);
// Every such warning told so far, oldest first.
QStringList ReportFontWarnings();
// A warning about text that no font causes (a memo's text longer than is laid out), told the
// same way and kept among them.
void WarnReportText(const QString& text);
// Those warnings as one line for a window's status line, which shows only so much: first the
// letters no face draws, named by their scripts in words (the window's own font may have no
// face for the letters either) with the package whose faces would draw them; then the families
// drawn in another face, where there are several, named together in one sentence where the
// first was told; the other warnings as they are (ReportFontWarnings has every text whole, the
// letters too). `fits`, when given, tells whether a text fits the window's line: the letters'
// sentence then names as many scripts of each package as fit ("и ещё 2" for the others),
// every package kept.
QString ReportFontWarningsLine(const std::function<bool(const QString&)>& fits = {});
// A window that shows those warnings in its status line (the previews, the designer): the report
// windows' sink tells every such window when one more is told.
class ITrpFontWarningView {
public:
    virtual ~ITrpFontWarningView() = default;
    virtual void ShowFontWarnings() = 0;
};

// The face at a pixel size with hinting off, as the layout measures and draws it. Needs a
// running QGuiApplication (the offscreen platform will do); raises EFontNotInstalled when
// there is none or the file does not load. Cached per face and size.
QRawFont ReportRawFont(const TrpFontFace& face, int pixelSize);

// The bytes of the file holding a resolved face (a font or a collection; FaceIndex names the
// face): the very data the layout's raw fonts were made from, read and checked once. Raises
// EFontNotInstalled as ReportRawFont does.
QByteArray ReportFontData(const TrpFontFace& face);

// A table of a resolved face by its tag ("head", "glyf", ...), empty when the face has none:
// read once, and the copies handed out share the data (a report may name hundreds of fonts
// drawn with one face). Raises EFontNotInstalled as ReportRawFont does.
QByteArray ReportFontTable(const TrpFontFace& face, const char* tag);

// The generic family a face stands nearest to, by the names CSS and fontconfig both give them:
// "monospace" for a fixed-pitch face, "serif" for a serif one, "sans-serif" for the rest, as
// its own tables class it ('post' fixed pitch, OS/2 family class, PANOSE). A reader without the
// face's family draws a text there in the kind of face it was set in.
QString ReportGenericFamily(const TrpFontFace& face);

// Whether the face has a glyph for every letter of the Russian alphabet.
bool FaceCoversCyrillic(const TrpFontFace& face);

// A stretch of a text and the face that draws it: the report face, or a fallback face where
// the report face lacks a character of the stretch.
struct TrpFaceRun {
    int Start = 0;                       // code units of the text
    int Length = 0;
    std::optional<TrpFontFace> Fallback; // empty: the report face draws it
};

// The face that draws `characters` (a grapheme cluster) where `face` lacks one of them: the
// first face of fontconfig's sort for those characters in the face's family and the style its
// text asks for (the face's own, or the one its synthesis makes up) that has every one of
// them, is a static TrueType face (a collection's too), and reads and loads with the checks every face
// passes (ReportFontData). It carries what fontconfig asks to make up for that style (an
// italic text's letters from an upright face are slanted). None when the face has them all,
// when no installed face has them, or when the face given has no file. Letters no face draws
// are told in a warning, once for each script, named with the Debian package whose faces would
// draw them (where one is known) and the letters of the text that first lacked them, in its
// order. Needs a running QGuiApplication. Thread-safe; the answers are cached.
std::optional<TrpFontFace> ResolveFallbackFont(const TrpFontFace& face, QStringView characters);

// Tells the letters of `text` that no installed face draws in the report font (its name and
// style), as a memo's layout tells them (ReportFaceRuns), for the roads that write a memo's text
// without laying it out (the HTML, RTF and spreadsheet exports: their readers draw it with the
// faces they have). Nothing where no face draws the font at all (that is told where it is
// drawn) or without a running QGuiApplication.
void TellLettersNotDrawn(QStringView reportFontName, bool bold, bool italic, QStringView text);

// A text cut where the face that draws it changes: each grapheme cluster whose characters the
// report face has stays with it, each other cluster goes to its fallback face
// (ResolveFallbackFont), and characters that draw nothing (controls, joiners, directional
// marks, variation selectors) never ask for one. A cluster no face draws is told and drawn as a
// missing glyph: the report face's own, where that draws a box; else (Liberation's italic and
// serif faces draw none) the box of the first face of fontconfig's sort for the family upright
// whose missing glyph draws one, slanted or emboldened as the text's style asks. A text the
// face has whole is one run without a fallback, and is then measured and drawn exactly as
// without this cut.
std::vector<TrpFaceRun> ReportFaceRuns(const TrpFontFace& face, QStringView text);
