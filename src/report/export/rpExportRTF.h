#pragma once

// The RTF export: a prepared report as one RTF document laid out as tables. The export matrix
// gives the rows and cells: every matrix row becomes a table row, every matrix object one cell
// (merged vertically over its rows), every page one section. Text is written as ASCII with
// Unicode escapes, pictures as PNG, JPEG or EMF blips (or a metafile around a DIB).

#include "rpImageConverter.h"

#include "report/model/rpClass_exportfilter.h"
#include "report/model/rpFont.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class QImage;
class CheckedSaveFile;
class TrpIEMatrix;
class TrpIEMObject;
class TrpIEMStyle;
class TrpExportProgress;
class TrpHTMLTags;

enum TrpHeaderFooterMode : int { hfText, hfPrint, hfNone };

class TrpRTFExport : public TrpCustomExportFilter {
    // ShowModal: OK at once with an output stream; otherwise the options window of the export
    // user interface when one is registered (OK without). Finish prepares the matrix and writes
    // the document; a failure goes through the report's silent mode.
    DAX_EXPORT_FILTER(TrpRTFExport)

    // --- options (published)
    TrpPictureType PictureType = gpPNG;
    bool ExportPageBreaks = true;
    bool ExportPictures = true;
    bool OpenAfterExport = false;
    bool Wysiwyg = true;
    QString Creator = QStringLiteral("RedaVedera");
    TrpHeaderFooterMode HeaderFooterMode = hfText;
    bool AutoSize = false;

    // --- text encoding (public for the tests)
    // "\\", "\{", "\}"; every line break inside the text (CR LF, CR or LF) gets "\line" before
    // it; a break that ends the text stays as it is.
    static QString RTFEscapeText(const QString& text);
    // Characters from 128 up as "\u" + the signed 16-bit value of the UTF-16 unit + "\'3f".
    static QString RTFUnicodeText(const QString& text);
    static QString RTFEncodeText(const QString& text);
    // The name as the font table holds it: bytes of the ANSI code page from 128 up, braces,
    // backslashes and semicolons as "\'hh".
    static QString RTFFontName(const QString& name);
    // A rich-text cell's RTF moved into this document: its content from the first "\pard" on,
    // "\pard" words removed, fonts and colours renumbered to this document's tables. A source
    // that cannot be moved gives its error text in braces.
    QString RemapRichText(const QByteArray& source);
    // Colour and font numbers of this document (entered when new).
    int GetColorIndex(int32_t color);
    int GetFontIndex(const QString& name, int32_t charset);
    const QStringList& ColorTable() const { return FColorTable; }
    const QStringList& FontTable() const { return FFontTable; }

private:
    // The number of a colour-table entry, entered when new.
    int EnterColor(const QString& entry);
    void PrepareTables();
    // Empties the colour, font and charset tables and the data list (at Start, and once
    // Finish is done).
    void ClearTables();
    // The style runs of a tagged text (already escaped), which loses its tags, over the
    // font's colour, size and style.
    static TrpHTMLTags TagRuns(QString& escaped, const TrpFont& font);
    void WriteDocument();
    void WriteLine(const QString& text);
    void WriteRaw(const QString& text);
    void WriteTable(const QString& head, const QStringList& entries);
    void WriteSectionSettings(int32_t page);
    // The objects a pass writes: those of the page header band, of the page footer band, or
    // the body (everything with hfText, the rest otherwise).
    static constexpr int kHeaderPass = 0;
    static constexpr int kFooterPass = 1;
    static constexpr int kBodyPass = 2;
    bool BelongsToPass(const TrpIEMObject& obj, int pass) const;
    // With hfPrint, the header and footer of one page (its rows' header and footer objects)
    // as the header and footer of its section.
    void WriteHeaderAndFooter(int32_t page);
    // Every row in turn, a section for each page.
    void WriteBody();
    // Row j as a table row of the pass's objects (nothing when it has none); objects last
    // written above sectionBreak start again.
    void WriteRow(int32_t j, int pass, int32_t page, int32_t sectionBreak);
    bool RowHoldsHeaderOrFooter(int32_t j) const;
    QString RTFBorderKeywords(const TrpIEMStyle& style);
    QString TextCellContent(const TrpIEMObject& obj);
    QString PictureCellContent(const TrpIEMObject& obj);
    QString WritePicture(const QImage& graphic, double width, double height);
    QString WritePicture(const MetafileDrawing& graphic, double width, double height);
    // The opening of a picture cell's paragraph, up to its picture group.
    QString PictureOpening(double height) const;
    // The picture group around converted picture bytes, named by their blip word.
    QString PictureGroup(const QByteArray& bytes, const QString& blip, double width, double height);
    QString WriteBitmapMetafile(const QImage& bitmap, double width, double height);
    QString WriteSourceMetafile(const QByteArray& metafile, double width, double height);

    QStringList FColorTable;  // "\redR\greenG\blueB;" entries
    int32_t FCurrentPage = 0;
    QStringList FDataList;    // made by Start and dropped by Finish
    bool FFirstPage = true;
    QStringList FFontTable;   // font names
    QStringList FCharsetTable; // the charset of each font entry, decimal
    QHash<QString, int> colorNumbers_; // entry -> its number in FColorTable (from 1)
    QHash<QString, int> fontNumbers_;  // name -> its number in FFontTable (from 0)
    std::unique_ptr<TrpIEMatrix> FMatrix;
    std::unique_ptr<TrpExportProgress> FProgress;
    std::vector<int32_t> pageRows_; // the first matrix row of each page
    QString previousDefinition_;    // of the row written last in the current table; empty at a table's start
    QIODevice* out_ = nullptr;
    std::unique_ptr<CheckedSaveFile> file_;
};
