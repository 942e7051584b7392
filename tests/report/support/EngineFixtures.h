#pragma once

// The engine's fixture reports, built in code by this one generator: each is saved under
// tests/report/engine/data/reports with its CSV files (engine_fixture_gen writes them; a test
// checks that the committed files are what the generator makes), and each has a golden
// `rptool zp3-dump` of its prepared pages.

#include "CsvDataSet.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_report.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace enginefixtures {

// The data sets a built report refers to; they live as long as the caller keeps them.
using DataSets = std::vector<std::unique_ptr<TrpCsvDataSet>>;

// Rows "N" = 1..count, as rows-<count>.csv holds them.
QByteArray RowsCsv(int count);
// The key column of groups.csv: A, A, B, C, C, C (with N = 1..6).
QByteArray GroupsCsv();

// A CSV data set of the user name `name` over CSV text.
std::unique_ptr<TrpCsvDataSet> CsvData(const QString& name, const QByteArray& csv);

// A subreport named `name` on `band`, from `left`, `width` wide, printing a page of its own
// whose data band prints `rows` rows of one memo reading `text`: the page's data band.
TrpMasterData* AddSubreportOfRows(TrpReport& report, TrpBand* band, const QString& name, double left, double width,
                                  bool onParent, const QString& pageName, const QString& bandName, int rows,
                                  const QString& memoName, const QString& text);

struct Fixture {
    QString name;                               // the report file's base name
    std::function<void(TrpReport&, DataSets&)> build;      // builds the report (data sets bound by name "Rows")
    QStringList csvArguments;                   // the --csv arguments of its golden run
    QString golden;                             // the golden's base name, empty for a run that fails
};

// Every fixture, in a fixed order.
const std::vector<Fixture>& Fixtures();
// Every CSV file of the fixtures: name and bytes.
std::vector<std::pair<QString, QByteArray>> CsvFiles();

// list.zi3: A4 portrait, 10 mm margins, title 40, header 20 (ReprintOnNewPage), rows 20 of
// Rows."N", page footer 20 "Страница [Page#] из [TotalPages#]", DoublePass.
void BuildList(TrpReport& report, DataSets& keep);
// groups.zi3: group header over Rows."Key", rows, group footer "[Rows."Key"] [COUNT()]".
void BuildGroups(TrpReport& report, DataSets& keep);
// giant-line.zi3: a row that may split holding one line taller than the page.
void BuildGiantLine(TrpReport& report, DataSets& keep);
// subreport-cycle.zi3: a subreport whose page holds a subreport of that same page.
void BuildSubreportCycle(TrpReport& report, DataSets& keep);
// subreport-self.zi3: the data band of the only page holds a subreport of that same page.
void BuildSubreportSelf(TrpReport& report, DataSets& keep);
// subreport-ring.zi3: page 1 prints page 2 through a subreport, page 2 prints page 3, and page 3
// prints page 2 again.
void BuildSubreportRing(TrpReport& report, DataSets& keep);
// columns.zi3: a two-column data band of 5 rows with a column footer.
void BuildColumns(TrpReport& report, DataSets& keep);
// subreports.zi3: two subreports side by side (3 and 5 rows), then a band below the taller.
void BuildSubreports(TrpReport& report, DataSets& keep);
// keep.zi3: masters that keep their three details together, across a page break.
void BuildKeep(TrpReport& report, DataSets& keep);
// script-newpage.zi3: list.zi3 whose script starts a new page after row 10.
void BuildScriptNewPage(TrpReport& report, DataSets& keep);
// script-loop.zi3: list.zi3 whose data band's event shows "looping" and then loops for ever.
void BuildScriptLoop(TrpReport& report, DataSets& keep);
// script-pages.zi3: list.zi3 whose data band's event starts new pages for ever.
void BuildScriptPages(TrpReport& report, DataSets& keep);
// script-savefile.zi3: a title only, and a script that saves the report as "script-saved.zi3".
void BuildScriptSaveFile(TrpReport& report, DataSets& keep);
// script-font.zi3: a title memo whose event, before it prints, makes its font bold, red and 12
// points through the script's font styles and colours.
void BuildScriptFont(TrpReport& report, DataSets& keep);
// dmp.zi3: a dot-matrix page on defaults: a bold title with a bottom frame line, rows of
// framed cells with a printer command.
void BuildDotMatrix(TrpReport& report, DataSets& keep);

// vertical.zi3: two rows over a vertical header and ten vertical columns, across two pages.
void BuildVertical(TrpReport& report, DataSets& keep);

// parent-subreport.zi3: two records, each with a subreport of three rows printed on its band.
void BuildParentSubreport(TrpReport& report, DataSets& keep);

// vertical-headers.zi3: vertical.zi3 under a page header and a repeated header of the rows: the
// page the columns move on to shows the page header, not the rows' header.
void BuildVerticalHeaders(TrpReport& report, DataSets& keep);
// parent-subreport-nested.zi3: two records, each collecting a page of two rows onto its band;
// each of those rows collects a page of two rows onto its own band and prints a one-row page
// in place.
void BuildParentSubreportNested(TrpReport& report, DataSets& keep);
// rtl-fallback.zi3: a memo a line (RtlFallbackMemos), 600 x 24 pixels, 16 pixels high, in the
// title band of an A4 page.
void BuildRtlFallback(TrpReport& report, DataSets& keep);

// The memos of rtl-fallback.zi3: Arabic and Hebrew in "Arial" and "Times New Roman" (whose
// faces have no Arabic), in bold and italic, with digits, Latin, a tanween and Hebrew points,
// reading right to left or not. `Visual` is the line as the page must show it, left to right
// in the characters whose glyphs the faces draw (Arabic presentation forms for the joined
// letters, a precomposed Hebrew letter where the face composes one), each mark after its letter.
struct RtlFallbackMemo {
    const char* Name;
    const char* Font;
    uint32_t Style;       // font style bits
    bool RightToLeft;     // RTLReading
    const char* Text;     // as typed
    const char* Visual;
};
const std::vector<RtlFallbackMemo>& RtlFallbackMemos();

// rtl-wrap.zi3: memos in DejaVu Sans, 16 pixels high, that wrap into two lines (RtlWrapMemos), one
// under the other in the title band of an A4 page.
void BuildRtlWrap(TrpReport& report, DataSets& keep);

// The memos of rtl-wrap.zi3: mixed directions, read right to left or not, each as narrow as
// puts its break where `Lines` says (the first line's text fits with a few pixels to spare, the
// next word does not), so that a comma or a number at the break takes its direction from the
// other line's words, and a line without a right-to-left letter of its own (numbers after an
// Arabic word, a Latin last line with its full stop, a paragraph of Latin read right to left)
// is ordered by its paragraph all the same.
struct RtlWrapMemo {
    const char* Name;
    bool RightToLeft; // RTLReading
    const char* Text;
    double Width;     // the memo's, in pixels (its text has 3 pixels less)
    const char* Lines[2]; // where the text breaks, as typed
};
const std::vector<RtlWrapMemo>& RtlWrapMemos();

// synthetic-styles.zi3: the text of SyntheticStylesText in the family SyntheticStylesFamily, 32
// pixels high, in the four styles (regular, bold, italic, bold italic), a memo of 700 x 40
// pixels a line, each 60 pixels under the one before, and under them a fifth in DejaVu Sans, in
// the title band of an A4 page. The family is installed nowhere but in the font folders of the
// tests that want it, with one regular face: its bold and italic are made up as fontconfig asks.
void BuildSyntheticStyles(TrpReport& report, DataSets& keep);
inline constexpr const char* kSyntheticStylesFamily = "Dax Solo Sans";
inline constexpr const char* kSyntheticStylesText = "Hamburgefonstiv 0123 Съешь";

// fallback-letters.zi3: letters the memos' faces lack, a memo of 700 x 40 pixels a line, each 60
// pixels under the one before, 32 pixels high, in the title band of an A4 page: the Chinese,
// Japanese and Korean letters of FallbackLettersHan in DejaVu Sans, the Cyrillic letters of
// FallbackLettersHanTwin in DejaVu Sans (the test faces made by make_test_fonts.py draw the
// first with the glyphs of the second), then the Arabic of FallbackLettersArabic in "Arial"
// regular, italic, bold and bold italic (Liberation Sans, which has no Arabic; the faces that
// have it are upright).
void BuildFallbackLetters(TrpReport& report, DataSets& keep);
inline constexpr const char* kFallbackLettersHan = "中文字かな한";
inline constexpr const char* kFallbackLettersHanTwin = "ЖФШЮЯЩ";
inline constexpr const char* kFallbackLettersArabic = "كتاب جديد";

// missing-letters.zi3: letters no installed face draws, a memo of 700 x 40 pixels a line, each 60
// pixels under the one before, 32 pixels high, in the title band of an A4 page: the Chinese of
// MissingLettersHan in "Arial" regular, bold, italic and bold italic (Liberation Sans, whose
// italic faces' missing glyph is empty) and in "Times New Roman" (Liberation Serif, whose
// regular face's is too); then in DejaVu Sans the Japanese and Korean of MissingLettersKana,
// the Thai word of MissingLettersThai, the Devanagari of MissingLettersDevanagari and the
// watch and orange heart of MissingLettersColour (only the colour face of make_test_fonts.py
// "colour" has them).
void BuildMissingLetters(TrpReport& report, DataSets& keep);
inline constexpr const char* kMissingLettersHan = "中文字";
inline constexpr const char* kMissingLettersKana = "かな 한글";
inline constexpr const char* kMissingLettersThai = "สวัสดีครับ";
inline constexpr const char* kMissingLettersDevanagari = "नमस्ते";
inline constexpr const char* kMissingLettersColour = "⌚🧡";
inline constexpr int kMissingLettersMemos = 9;

// font-kinds.zi3: ten narrow letters and ten wide ones, a memo of 400 x 30 pixels each, 40
// pixels apart, 20 pixels high, in the title band of an A4 page: first in "Courier New Cyr" (an
// old character-set name no reader has), then in FontKindsMonoFamily, a family installed nowhere
// but in the font folders of the tests that want it (a fixed-pitch face), then in "Times New
// Roman Cyr". A fixed-pitch face draws both as wide.
void BuildFontKinds(TrpReport& report, DataSets& keep);
inline constexpr const char* kFontKindsMonoFamily = "Dax Plain Mono";
inline constexpr const char* kFontKindsNarrow = "iiiiiiiiii";
inline constexpr const char* kFontKindsWide = "WWWWWWWWWW";
// synthetic-bold-list.zi3 and bold-list.zi3: a list of kBoldListRows rows (RowCount, no data
// set; `rows` for a longer list) of three bold memos (`style` for others), 10 points (the row's number, a Latin and Russian line, a total),
// about three A4 pages; the first in SyntheticStylesFamily, whose bold is made up, the second in
// DejaVu Sans, whose bold is a face of its own (the family's one face is a copy of DejaVu Sans
// Book in the tests that install it).
inline constexpr int kBoldListRows = 150;
void BuildBoldList(TrpReport& report, const QString& family, int rows = kBoldListRows, uint32_t style = 1);

// Reports built by tests only (no file of them is kept):
// One A4 page whose data band, `height` pixels high, prints `rows` rows (RowCount, no data
// set) of `memos` memos reading "[Line#]": with height 0 every row is on the first page, which
// then holds rows × (memos + 1) objects and nothing else.
void BuildCountedRows(TrpReport& report, int rows, double height, int memos, bool doublePass = false);

// The saved bytes of a report built by `build`.
QByteArray SavedReport(const std::function<void(TrpReport&, DataSets&)>& build);

} // namespace enginefixtures
