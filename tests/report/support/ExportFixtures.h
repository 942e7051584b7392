#pragma once

// The export tests' fixture reports, built in code: archive.zi3, hours.csv, graphics.zi3,
// graphics.csv, options.zi3 and options.csv under tests/report/export/data (export_fixture_gen
// writes them; a test checks that the committed files are what it makes).

#include "EngineFixtures.h"
#include "PreparedPagesBuilder.h"

#include <QByteArray>

#include <functional>

namespace exportfixtures {

// 744 hour rows from 1 January 2026 (a month): Time, Day and the columns P1..P24.
QByteArray HoursCsv(int count = 744);

// archive.zi3: A4 landscape, 10 mm margins, the bold title "Часовые данные", a column header
// on every page, a group header per day, rows of 25 framed Arial 7 pt cells (the time and 24
// right-aligned numbers) over the data set "Hours", and the page footer
// "Страница [Page#] из [TotalPages#]"; two passes.
void BuildArchive(TrpReport& report, enginefixtures::DataSets& keep);

// The rows of graphics.csv: Key A, A, B, C, C, C with N = 1..6.
QByteArray GraphicsCsv();

// graphics.zi3 over the data set "Rows" (graphics.csv): A4 portrait, 10 mm margins. The report
// title holds lines with arrows (plain, dashed with both heads, vertical, diagonal with a solid
// head), the seven shapes, three check boxes (cross, tick, unchecked), one picture placed three
// times and three links: "@3", "#total" and an http address. A group header per Key starts a
// new page, so the three groups are pages 1 to 3. The outline has three levels: the page's
// "Лист" item, the group header's Key and the row's N. The summary's
// script sets the anchor "total" on page 3.
void BuildGraphics(TrpReport& report, enginefixtures::DataSets& keep);

// The rows of options.csv: N = 1..count and Value = N * 1.25.
QByteArray OptionsCsv(int count = 24);

// options.zi3 over the data set "Opts" (options.csv): A4 portrait, 10 mm margins, a small
// checked background picture stretched over the printable area, the page header "Параметры
// экспорта" with a memo that is not printable ("Непечатаемый"), a row per record (the number
// "№ N", two pictures of their own, the same on every row, a memo with tags "x<sup>2</sup>
// H<sub>2</sub>O <b>жирный</b> <i>курсив</i> <font color="#FF0000">красный</font>", a memo
// in Hebrew read right to left, "שלום N", and the value "%2.2f"), an outline item per row, and
// the page footer "Страница [Page#] из [TotalPages#]", a link to http://example.org/dax; 60
// rows of 120 pixels make three pages of eight rows.
void BuildOptions(TrpReport& report, enginefixtures::DataSets& keep);

// The pictures of options.zi3 as BMP files: two blocks of two colours each and the background's
// checks.
QByteArray OptionsPictureBmp(int which);

// The export tests' small stores, with the export runtime started: `count` prepared pages of
// one master band "Band1" (200 pixels high, at the top of the page "Page1", A4 with margins of
// 10 mm). `setPage` changes the page first (margins, paper), `build` makes the band's objects,
// and `fill` changes them for page N (from 1) before the band is printed on it.
enginetest::PreparedReport OneBandPages(int count, const std::function<void(TrpBand&)>& build,
                                        const std::function<void(int, TrpBand&)>& fill = {},
                                        const std::function<void(TrpReportPage&)>& setPage = {});

} // namespace exportfixtures
