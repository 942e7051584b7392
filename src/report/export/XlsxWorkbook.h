#pragma once

// A workbook of one worksheet written as an .xlsx file with libxlsxwriter: the few calls the
// spreadsheet export needs, in the export's own units (points, character widths, 0-based rows
// and columns). The workbook goes into a new file of the target's folder and replaces the
// target only once it is read back complete, so a failed export leaves an older file whole.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class CheckedSaveFile;
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// The line a cell's border is drawn with.
enum class XlsxBorderKind : uint8_t {
    Thin,
    Medium,
    Thick,
    Dashed,
    MediumDashed,
    Dotted,
    DashDot,
    MediumDashDot,
    DashDotDot,
    MediumDashDotDot,
    Double,
};

// What one cell format holds; equal descriptions share one format of the workbook.
struct XlsxCellFormat {
    QString FontName;
    double FontSize = 0;        // points; 0 keeps the workbook's default
    int32_t FontColor = -1;     // 0xRRGGBB; -1 keeps the default
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Script = 0;             // 1 superscript, 2 subscript, 0 neither
    int32_t FillColor = -1;     // 0xRRGGBB solid fill; -1 none
    int HAlign = -1;            // 0 left, 1 right, 2 centre, 3 justify; -1 none
    int VAlign = -1;            // 0 top, 1 bottom, 2 centre; -1 none
    uint8_t Borders = 0;        // sides: 1 left, 2 right, 4 top, 8 bottom
    XlsxBorderKind BorderKind = XlsxBorderKind::Thin;
    int32_t BorderColor = -1;   // 0xRRGGBB; -1 the reader's own (automatic)
    int Rotation = 0;           // degrees, -90..90
    bool Wrap = false;
    bool RightToLeft = false;   // the cell reads right to left
    QString NumberFormat;       // in the file's own form ("#,##0.00"); empty: general

    auto Key() const
    {
        return std::tie(FontName, FontSize, FontColor, Bold, Italic, Underline, StrikeOut, Script, FillColor, HAlign, VAlign,
                        Borders, BorderKind, BorderColor, Rotation, Wrap, RightToLeft, NumberFormat);
    }
    bool operator<(const XlsxCellFormat& other) const { return Key() < other.Key(); }
};

// One run of a cell's rich text: its characters and its font (name, size, colour, style and
// script of a format description).
struct XlsxTextRun {
    QString Text;
    XlsxCellFormat Font;
};

// Whether the workbook file open at `fd`, of `size` bytes, is whole: its zip directory where
// the end record says, every entry where the directory says and inflating to its size and
// checksum, every XML part well-formed to its end, every PNG picture ending with its last chunk.
bool WorkbookFileIsWhole(int fd, uint64_t size);

// What became of a text written into a cell.
struct XlsxTextStored {
    bool Cut = false;       // cut to what a cell holds (kMaxTextLength)
    bool LooksLost = false; // a rich text whose runs with their looks a cell cannot hold: written plain
};

class XlsxWorkbook {
public:
    // The most horizontal page breaks a worksheet stores; libxlsxwriter drops the rest silently.
    static constexpr int kMaxPageBreaks = 1023;
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxRows = 1048576;
    // The longest text a cell holds.
    static constexpr int kMaxTextLength = 32767;
    // The most runs of one rich text libxlsxwriter writes.
    static constexpr size_t kMaxRuns = 254;
    // The tallest row, in points.
    static constexpr double kMaxRowHeight = 409;

    // Creates the workbook in a new file of the target's folder (a CheckedSaveFile);
    // libxlsxwriter's temporary files go into tempDir (the system's when empty). Raises
    // EFCreateError naming the target when the folder takes no new file.
    XlsxWorkbook(const QString& target, const QString& tempDir);
    // An uncommitted workbook is discarded and its file removed.
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // The format of a description, made once per distinct description.
    lxw_format* Format(const XlsxCellFormat& format);

    // The workbook's creation time as its properties give it: the export's own, so that the
    // same pages exported at the same time give the same file. Without it (an invalid time),
    // the time the workbook is written.
    void SetCreated(const QDateTime& created);

    // Single calls whose failures are ignored, as a spreadsheet takes what it can.
    void SetColumnWidth(int column, double characters);
    void SetRowHeight(int row, double points);
    void SetDefaultRowHeight(double points);
    // Writes the text as StoredText gives it; an empty text makes a blank cell. Whether it was
    // cut is returned for the caller to say.
    XlsxTextStored WriteString(int row, int column, const QString& text, lxw_format* format);
    // A text as a cell stores it: the file format reads "_xHHHH_" as the character of code HHHH
    // (libxlsxwriter writes control characters so), so a text holding such a sequence itself
    // has its underscore written as "_x005F_", which every reader turns back into "_". U+FFFE
    // and U+FFFF, which XML cannot hold, become U+FFFD. Cut to what a cell holds
    // (kMaxTextLength stored characters), never inside a character; `cut`, when given, tells
    // whether it was, and `storedLength` how long the whole text is as a cell counts it
    // (UTF-16 units, an escaped underscore among them), the figure the bound is met by.
    static QString StoredText(const QString& text, bool* cut = nullptr, qsizetype* storedLength = nullptr);
    // A text of runs in fonts of their own (bold, italic, colour, superscript...); a text of
    // one run is written as a plain text in `format`. libxlsxwriter takes at most kMaxRuns runs
    // (it refused 255 and the cell with them, and never returned from 256) and at most
    // kMaxTextLength characters of the runs with their looks written out (it refused a longer
    // one, and the cell with it): such a text is written plain in `format`, its looks lost.
    // What became of it is returned for the caller to say.
    XlsxTextStored WriteRichString(int row, int column, const std::vector<XlsxTextRun>& runs, lxw_format* format);
    void WriteNumber(int row, int column, double value, lxw_format* format);
    void WriteBlank(int row, int column, lxw_format* format);
    // Merges the range (corners included) with the format on every cell; the first cell is
    // left empty for the value written afterwards.
    void MergeRange(int firstRow, int firstColumn, int lastRow, int lastColumn, lxw_format* format);
    // A PNG picture with its top-left corner in the cell, moved by the offsets (pixels) and
    // scaled.
    void InsertPicture(int row, int column, const QByteArray& png, int xOffset, int yOffset, double xScale,
                       double yScale);
    // Page margins in inches.
    void SetMargins(double left, double right, double top, double bottom);
    void SetLandscape(bool landscape);
    // Printed one sheet wide, as many sheets tall as the rows take (the horizontal page breaks
    // stay): the reader shrinks the sheet to the page's printable width by its own measure of
    // the columns, which follows the fonts it has.
    void FitToPageWidth();
    // The paper by its code (the paper table's numbering, which the file format shares); 0
    // writes none.
    void SetPaper(int32_t code);
    void ShowGridLines(bool show);
    // Horizontal page breaks, each the first row (0-based) of a new page, rising. The count
    // stored: at most kMaxPageBreaks.
    int SetPageBreaks(const std::vector<uint32_t>& rows);

    // Writes the workbook, reads it back (WorkbookFileIsWhole) and puts it in the target's
    // place; EFCreateError naming the target and the system's reason when the library or the
    // system failed (the target then keeps its old content and no file of this workbook is
    // left).
    void Commit();

private:
    void Discard();

    QString target_;
    std::unique_ptr<CheckedSaveFile> file_; // the file the library writes, by its name
    QByteArray tempDir_;            // kept alive for libxlsxwriter
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* worksheet_ = nullptr;
    std::map<XlsxCellFormat, lxw_format*> formats_;
    std::vector<std::unique_ptr<QByteArray>> pictures_; // the picture bytes until the file is written
    std::vector<uint32_t> breaks_;  // zero-terminated, as libxlsxwriter reads it at close
};
