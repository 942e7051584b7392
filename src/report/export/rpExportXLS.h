#pragma once

// The spreadsheet export: a prepared report laid out with the export matrix and saved as an
// .xlsx workbook of one worksheet. Two writers: the fast one (quarter-point rows, the most used
// height as the sheet's default, numbers from numeric display formats, rotated texts) and the
// cell writer (exact heights, every cell filled, every value a text). The workbook replaces the
// target file only when it was written whole.

#include "XlsxWorkbook.h"

#include "report/model/rpClass_exportfilter.h"
#include "report/model/rpPaperSizes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TrpIEMatrix;
class TrpView;
class TrpIEMObject;
class TrpIEMStyle;
class TrpExportProgress;
class TrpFormat;
class XlsxWorkbook;
struct XlsxCellFormat;
struct lxw_format;
struct FormatSettings;

class TrpXLSExport : public TrpCustomExportFilter {
    // ShowModal: the options window of the export user interface when one is registered (mrOk
    // without); shown also when an output stream is set, which this export does not use.
    DAX_EXPORT_FILTER(TrpXLSExport)

    // --- options (published)
    bool ExportEMF = true;
    bool ExportStyles = true;
    bool ExportPictures = true;
    bool MergeCells = true;
    bool OpenExcelAfterExport = false;
    bool Wysiwyg = true;
    bool AsText = false;
    bool Background = true;
    bool FastExport = true;
    bool PageBreaks = true;
    bool EmptyLines = true;
    bool TruncateLongTexts = true;
    bool GridLines = true;

    // The longest text TruncateLongTexts keeps.
    static constexpr int kTruncatedLength = 900;
    // Row heights: pixels / kPixelsPerPoint; column widths: pixels / kPixelsPerCharacter.
    static constexpr double kPixelsPerPoint = 1.315;
    static constexpr double kPixelsPerCharacter = 8;
    // Page margins: millimetres x kMarginPoints points.
    static constexpr double kMarginPoints = 2.6;
    // Picture sizes: pixels / kPicturePixelsPerPoint points.
    static constexpr double kPicturePixelsPerPoint = 1.38;
    static constexpr double kMaxCellHeight = 537.835;
    // The widest column a sheet keeps, in characters: a wider gap of the grid is cut into
    // columns of at most this width (a wider column was left at the sheet's default width).
    static constexpr int kMaxColumnCharacters = 255;

    // --- value rules (public for the tests)
    // The number format a workbook stores for a display format string ("%2.2n" gives
    // "#,##0.00"); empty for a format this export does not translate.
    static QString NumberFormat(const QString& formatString);
    // The number of a numeric-format text, its separators given: grouping removed, the decimal
    // separator read as the point, then the minus signs and digits. False when no digit is left.
    static bool NumberValue(const QString& text, const QString& thousand, const QString& decimal, double& value);
    // The number a text shows under the report's formats, with the number format that shows
    // it with the same digits ("0.000", "#,##0.00"): the whole text one number written with
    // the formats' decimal separator and, when grouped, their thousands separator (each group
    // of three digits), its sign a leading minus only, no leading zero, not minus zero, and no
    // more digits than a number keeps (15). False for any other text: a code such as "007", a
    // duration "01:35", a text with a unit.
    static bool ShownNumber(const QString& text, const FormatSettings& settings, double& value, QString& numberFormat);
    // The date value (days from 30 December 1899, with the time of day) of a text written with
    // a date format of the report ("dd.mm.yy", "dd/mm/yyyy hh:nn"; "/" and ":" the formats'
    // separators), with the number format that shows it the same: the format has a day, a
    // month and a year and no other fields than those, hours, minutes and seconds as numbers,
    // and writes the same text for the date read (two-digit years are of the 2000s, the
    // instruments' own). False for any other text or format, and before March 1900, where a
    // workbook counts its days otherwise.
    static bool ShownDate(const QString& text, const QString& format, const FormatSettings& settings, double& value,
                          QString& numberFormat);
    // A memo's text as a cell value: CR removed, trailing LFs dropped.
    static QString CellText(const QStringList& memo);
    // A tagged memo's cell text (as CellText gives it) without its tags, and the runs of
    // characters its tags give one look (bold, italic, underline, strike-out, colour,
    // superscript, subscript) over the font's: each run's text and its font in `font`'s
    // description, changed as its tags say.
    struct TaggedText {
        QString Text;
        std::vector<XlsxTextRun> Runs;
    };
    static TaggedText ExpandTags(const QString& text, const XlsxCellFormat& font);
    // A row height in points as the fast writer stores it: the nearest quarter point.
    static double QuarterPoints(double points);

    // Called with the prepared matrix before the workbook is written (tests compare the
    // workbook with it).
    std::function<void(const TrpIEMatrix& matrix)> OnMatrixPrepared;

    // The count of page breaks the last run asked for (also those a workbook cannot keep).
    int RequestedPageBreaks() const { return requestedBreaks_; }
    // The objects of the last run that start past the sheet's last row or column: not written.
    int64_t UnplacedObjects() const { return unplaced_; }

private:
    struct Writer;
    // Fills the workbook; false when the user cancelled in the progress window, which ends
    // the whole write, not only the phase under way.
    bool Write(XlsxWorkbook& book, TrpExportProgress& progress);
    // rightToLeft: the cell reads right to left (a memo with RTLReading).
    // sides: the frame sides the cell keeps of its style's (a cell of an unmerged area keeps
    // those on its edges).
    // font: the look of a tagged text's one run, which the cell's own font takes (a rich text
    // holds two runs or more); none keeps the style's.
    lxw_format* StyleFormat(XlsxWorkbook& book, int32_t styleIndex, const QString& numberFormat,
                            bool rightToLeft = false, uint8_t sides = 15, bool filled = true,
                            const XlsxCellFormat* font = nullptr);
    uint8_t SidesOf(int32_t styleIndex) const;
    // The border a style's frame is written as.
    static XlsxBorderKind BorderKindOf(const TrpIEMStyle& style);
    // The cells of an object's area [x, lastX] x [y, lastY] framed as one area: each cell
    // keeps the sides of the style's frame that lie on the area's edges. The first cell is
    // left to the caller, who gets its format; without `filled` the cells carry no fill (a
    // picture over them paints its own).
    lxw_format* FrameCells(XlsxWorkbook& book, const TrpIEMObject& obj, int32_t x, int32_t y, int32_t lastX, int32_t lastY,
                           const QString& numberFormat, bool filled = true);
    lxw_format* PlainFormat(XlsxWorkbook& book, const QString& numberFormat, bool rightToLeft = false,
                            const XlsxCellFormat* font = nullptr);
    // The look all the runs of a tagged text share, when its tags give the whole text one look
    // ("<b>Итого</b>", "<sup>2</sup>"): the cell's font then carries it.
    static std::optional<XlsxCellFormat> OneLook(const std::vector<XlsxTextRun>& runs);
    // Takes the font of `font` (name, size, colour, style and script) into `format`.
    static void TakeFont(XlsxCellFormat& format, const XlsxCellFormat& font);
    // The font of a style as a format's description (nothing without styles).
    XlsxCellFormat FontFormat(const TrpIEMStyle* style) const;
    // Whether a page of the report ends at matrix row `row`; then `first` is the sheet row the
    // next page begins with.
    bool PageBreakAt(int32_t row, int32_t& page, int32_t& first) const;
    // What the fast writer writes for a text object: a number or a date with its number
    // format, or its text (then numberFormat may still name the text format).
    struct CellValue;
    CellValue ValueOf(const TrpIEMStyle* style, const QString& text, const FormatSettings& settings) const;
    void WritePicture(XlsxWorkbook& book, const TrpIEMObject& obj, int32_t x, int32_t y);
    void ReportError(const QString& message);
    // The page background (Background): its colour and frame as a cell under the page's
    // objects; a picture, which a sheet cannot draw under its cells, is said to be left out.
    void ExportBackground(TrpView& background);

    std::unique_ptr<TrpIEMatrix> FMatrix;
    bool FFirstPage = true;
    double FPageLeft = 0, FPageTop = 0, FPageRight = 0, FPageBottom = 0; // points
    TPrinterOrientation FPageOrientation = poPortrait;
    int32_t FPagePaper = 0;   // the first page's paper code, 0 when it has none
    double FSavedPageTop = 0; // the current page's top before the export moved it
    int requestedBreaks_ = 0;
    // Objects that start past the sheet's last row or column, left out, and the first of them
    // (0-based row and column).
    int64_t unplaced_ = 0;
    int32_t firstUnplacedRow_ = 0;
    int32_t firstUnplacedColumn_ = 0;
    // Texts a cell could not hold as they were: cut to its length, or written without the
    // looks of their runs; the first of each, as it is said.
    struct TextsNotWhole {
        int64_t Count = 0;
        QString Object;      // the first one's object
        int32_t Row = 0;     // its cell, 0-based
        int32_t Column = 0;
        int64_t Length = 0;  // its length as a cell stores it
        void Add(const TrpIEMObject& obj, int32_t row, int32_t column, const QString& text);
    };
    TextsNotWhole cutTexts_;
    TextsNotWhole plainTexts_;
    QStringList shortDates_; // the date formats a text of no format of its own is read with
};
