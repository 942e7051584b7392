// The RTF document: tables, information, sections, the header, footer and body passes over the
// matrix rows, text cells and picture cells. Twips come from report pixels and millimetres by
// fixed factors, each value rounded half to even.

#include "rpExportRTF.h"

#include "ExportTexts.h"
#include "rpExportMatrix.h"

#include "report/core/FormatSettings.h"
#include "report/core/Formats.h"
#include "report/core/OutputFiles.h"
#include "report/core/Rounding.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDrawText.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"

#include "platform/Exceptions.h"
#include "platform/HexDigits.h"

#include <QBuffer>
#include <QImage>
#include <QIODevice>

#include <algorithm>
#include <climits>

namespace {

constexpr double kPageTwips = 15.02;   // page width and height per pixel
constexpr double kMarginTwips = 56.48; // margins per millimetre
constexpr double kCellTwips = 15.05;   // cell edges and indents per pixel
constexpr double kPictureTwips = 25.3; // picture size per pixel
// Row heights, space before and line spacing per pixel, on every page alike: the last page's
// rows drawn shorter than the others' stood its footer a quarter of an inch above where the
// report and every other page have it (paragraphs of no height at the end of each section and
// of the document keep a full page from spilling onto another sheet).
constexpr double kRowTwipsPerPixel = 15;
constexpr int kTableLine = 254;        // font and colour table lines stay within this
// A paragraph of no height: a reader keeps one where the format asks for a paragraph (the
// end of a section, of a header or footer) that should take no room.
constexpr char kNoLine[] = "\\pard\\fs2\\sl-1\\slmult0";
constexpr int64_t kHeaderClearance = 40; // twips between a header or footer and the body
constexpr int64_t kPictureClearance = 40; // twips a reader keeps around a picture in a cell

int64_t Rounded(double value)
{
    return RoundHalfEvenClamped(value, INT32_MIN, INT32_MAX);
}

QString Twips(double value)
{
    return QString::number(Rounded(value));
}

// A picture's size words: its own extent (pixels x 25.3) and the size it is shown at, the
// object's, in the twips of the cell it fills. Left to the extent alone at 98 %, a reader
// showed it a sixteenth smaller than its cell, whose edge then showed beside it.
QString PictureSize(double width, double height)
{
    return QStringLiteral("\\picw") + Twips(width * kPictureTwips) + QStringLiteral("\\pich") + Twips(height * kPictureTwips) +
           QStringLiteral("\\picwgoal") + Twips(width * kCellTwips) + QStringLiteral("\\pichgoal") +
           Twips(height * kRowTwipsPerPixel);
}

// Bytes as upper-case hexadecimal, 64 bytes a line, each line ending in CR LF.
QString HexLines(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 2 + bytes.size() / 32 + 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        platform::PutHexByte(static_cast<uint8_t>(bytes[i]), std::back_inserter(out));
        if (i % 64 == 63 || i + 1 == bytes.size())
            out += "\r\n";
    }
    return QString::fromLatin1(out);
}

// Little-endian fields of the metafile in lower-case hexadecimal.
QString Le16(uint32_t value)
{
    return QStringLiteral("%1%2").arg(value & 0xFF, 2, 16, QChar(u'0')).arg((value >> 8) & 0xFF, 2, 16, QChar(u'0'));
}

QString Le32(uint32_t value)
{
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

} // namespace

void TrpRTFExport::WriteRaw(const QString& text)
{
    const QByteArray bytes = StringToAnsi(text);
    if (out_->write(bytes) != bytes.size())
        RaiseWriteFailure(*out_);
}

void TrpRTFExport::WriteLine(const QString& text)
{
    if (text.isEmpty())
        return;
    WriteRaw(text + QStringLiteral("\r\n"));
}

void TrpRTFExport::WriteTable(const QString& head, const QStringList& entries)
{
    QString line = head;
    for (const QString& entry : entries) {
        if (line.size() + entry.size() > kTableLine) {
            WriteLine(line);
            line = entry;
        } else {
            line += entry;
        }
    }
    WriteLine(line + u'}');
}

void TrpRTFExport::WriteSectionSettings(int32_t page)
{
    WriteLine(QStringLiteral("\\pgwsxn") + Twips(FMatrix->GetPageWidth(page) * kPageTwips) + QStringLiteral("\\pghsxn") +
              Twips(FMatrix->GetPageHeight(page) * kPageTwips) + QStringLiteral("\\marglsxn") +
              Twips(FMatrix->GetPageLMargin(page) * kMarginTwips) + QStringLiteral("\\margrsxn") +
              Twips(FMatrix->GetPageRMargin(page) * kMarginTwips) + QStringLiteral("\\margtsxn") +
              Twips(FMatrix->GetPageTMargin(page) * kMarginTwips) + QStringLiteral("\\margbsxn") +
              Twips(FMatrix->GetPageBMargin(page) * kMarginTwips));
    if (FMatrix->GetPageOrientation(page) == poLandscape)
        WriteLine(QStringLiteral("\\lndscpsxn"));
    // The page's header and footer start at its margins, where the report prints them, less
    // the small distance a reader keeps between them and the body (or the body would not fit
    // the sheet beside them).
    if (HeaderFooterMode == hfPrint) {
        const auto edge = [](double millimetres) {
            return QString::number(std::max<int64_t>(0, Rounded(millimetres * kMarginTwips) - kHeaderClearance));
        };
        WriteLine(QStringLiteral("\\headery") + edge(FMatrix->GetPageTMargin(page)) + QStringLiteral("\\footery") +
                  edge(FMatrix->GetPageBMargin(page)));
    }
}

void TrpRTFExport::WriteDocument()
{
    PrepareTables();
    // The code page the font names' bytes are in.
    WriteLine(QStringLiteral("{\\rtf1\\ansi\\ansicpg1251"));
    QStringList fonts;
    for (qsizetype i = 0; i < FFontTable.size(); ++i)
        fonts << QStringLiteral("{\\f%1\\fcharset%2 %3}").arg(i).arg(FCharsetTable[i], RTFFontName(FFontTable[i]));
    WriteTable(QStringLiteral("{\\fonttbl"), fonts);
    WriteTable(QStringLiteral("{\\colortbl;"), FColorTable);
    const FormatSettings& c = FormatSettings::C();
    WriteLine(QStringLiteral("{\\info{\\title ") + RTFEncodeText(Report != nullptr ? Report->ReportOptions().Name : QString()) +
              QStringLiteral("}{\\author ") + RTFEncodeText(Creator) + QStringLiteral("}{\\creatim\\yr") +
              FormatDateTime(u"yyyy", CreationTime, c) + QStringLiteral("\\mo") + FormatDateTime(u"mm", CreationTime, c) +
              QStringLiteral("\\dy") + FormatDateTime(u"dd", CreationTime, c) + QStringLiteral("\\hr") +
              FormatDateTime(u"hh", CreationTime, c) + QStringLiteral("\\min") + FormatDateTime(u"nn", CreationTime, c) +
              QStringLiteral("}}"));
    if (FProgress != nullptr)
        FProgress->Execute(std::max(0, FMatrix->Height() - 1), GetResourcesInstance().Get(u"ProgressWait"), true);
    // The first row of each page: a page holds its rows up to the next page's first.
    pageRows_.assign(static_cast<size_t>(std::max(1, FMatrix->GetPagesCount())), 0);
    for (int32_t page = 1, j = 0; page < FMatrix->GetPagesCount(); ++page) {
        while (j + 1 < FMatrix->Height() && FMatrix->GetYPosById(j) < FMatrix->GetPageBreak(page - 1))
            ++j;
        pageRows_[static_cast<size_t>(page)] = j;
    }
    WriteSectionSettings(0);
    WriteHeaderAndFooter(0);
    WriteBody();
    // A reader ends the document with a paragraph after its last table: of no height, or a
    // last page filled to its bottom margin would be followed by an empty sheet.
    WriteLine(QLatin1String(kNoLine) + QStringLiteral("\\par"));
    WriteLine(QStringLiteral("}"));
}

bool TrpRTFExport::BelongsToPass(const TrpIEMObject& obj, int pass) const
{
    switch (pass) {
    case kHeaderPass: return obj.Header;
    case kFooterPass: return obj.Footer;
    default:
        if (HeaderFooterMode == hfText)
            return true;
        return !obj.Header && !obj.Footer;
    }
}

void TrpRTFExport::WriteHeaderAndFooter(int32_t page)
{
    // Each page's own header and footer go with its section, so that a reader prints each
    // page's (its page number with it) once, on that page.
    if (HeaderFooterMode != hfPrint)
        return;
    const int32_t first = pageRows_.at(static_cast<size_t>(page));
    const int32_t last = ExportPageBreaks && page + 1 < static_cast<int32_t>(pageRows_.size())
                             ? pageRows_[static_cast<size_t>(page) + 1]
                             : std::max(0, FMatrix->Height() - 1);
    for (const int pass : {kHeaderPass, kFooterPass}) {
        WriteLine(pass == kHeaderPass ? QStringLiteral("{\\header ") : QStringLiteral("{\\footer "));
        previousDefinition_.clear();
        // Every object of the page starts unwritten (a scan of the page's cells, not of
        // every object of the document for each page).
        for (int32_t j = first; j < last; ++j)
            for (int32_t x = 0; x + 1 < FMatrix->Width(); ++x)
                if (TrpIEMObject* obj = FMatrix->GetObjectById(FMatrix->GetCell(x, j)))
                    obj->Counter = -1;
        for (int32_t j = first; j < last; ++j)
            WriteRow(j, pass, page, -1);
        // A reader ends the header with a paragraph of its own after the table: a line of no
        // height, so that the header takes no more room than its rows.
        WriteLine(QLatin1String(kNoLine) + u'}');
    }
}

void TrpRTFExport::WriteBody()
{
    // Every object starts unwritten.
    for (int32_t i = 0; i < FMatrix->GetObjectsCount(); ++i)
        FMatrix->GetObjectById(i)->Counter = -1;
    int32_t page = 0;
    int32_t sectionBreak = -1; // objects last written above this row start again below it
    previousDefinition_.clear();
    for (int32_t j = 0; j + 1 < FMatrix->Height(); ++j) {
        if (FProgress != nullptr) {
            FProgress->Tick();
            if (FProgress->Terminated())
                break;
        }
        if (ExportPageBreaks && page + 1 < FMatrix->GetPagesCount() && FMatrix->GetYPosById(j) >= FMatrix->GetPageBreak(page)) {
            // The paragraph that ends a section comes after the page's last row: of no height,
            // or a page filled to its bottom margin would push it, and the rows after it, onto
            // a sheet of its own.
            WriteLine(QLatin1String(kNoLine) + QStringLiteral("\\sect"));
            ++page;
            WriteSectionSettings(page);
            WriteHeaderAndFooter(page);
            // A section opens with a paragraph of no height: a reader that finds a table first
            // starts the section on the page before, its break and its header lost.
            WriteLine(QLatin1String(kNoLine) + QStringLiteral("\\par"));
            // A vertical merge cannot continue into a new section: what goes on (the empty
            // pieces of the background) starts afresh.
            sectionBreak = j;
            previousDefinition_.clear();
            continue;
        }
        // The header and footer stand in the margins of each page; their rows (and the
        // background around them) are not body rows.
        if (HeaderFooterMode == hfPrint && RowHoldsHeaderOrFooter(j))
            continue;
        WriteRow(j, kBodyPass, page, sectionBreak);
    }
}

bool TrpRTFExport::RowHoldsHeaderOrFooter(int32_t j) const
{
    for (int32_t x = 0; x + 1 < FMatrix->Width(); ++x)
        if (const TrpIEMObject* obj = FMatrix->GetObjectById(FMatrix->GetCell(x, j)); obj != nullptr && (obj->Header || obj->Footer))
            return true;
    return false;
}

void TrpRTFExport::WriteRow(int32_t j, int pass, int32_t page, int32_t sectionBreak)
{
    const int64_t rowTwips = Rounded((FMatrix->GetYPosById(j + 1) - FMatrix->GetYPosById(j)) * kRowTwipsPerPixel);
    const double left = RoundHalfEven(FMatrix->GetXPosById(0)) +
                        RoundHalfEven(FMatrix->GetPageLMargin(page) * kMarginTwips / kCellTwips);
    QString definition = (AutoSize ? QStringLiteral("\\trrh") : QStringLiteral("\\trrh-")) + QString::number(rowTwips) +
                         QStringLiteral("\\trgaph15");
    QString cells;
    bool any = false;
    bool rightToLeft = false; // a right-to-left paragraph starts in this row
    for (int32_t x = 0; x + 1 < FMatrix->Width(); ++x) {
        const int32_t index = FMatrix->GetCell(x, j);
        TrpIEMObject* obj = FMatrix->GetObjectById(index);
        if (obj == nullptr || !BelongsToPass(*obj, pass) || obj->Counter == j + 1)
            continue;
        int32_t ox = 0, oy = 0, dx = 0, dy = 0;
        FMatrix->GetObjectPos(index, ox, oy, dx, dy);
        const TrpIEMStyle* style = obj->Style;
        const QString right = QStringLiteral("\\cellx") + Twips((FMatrix->GetXPosById(ox + dx) - left) * kCellTwips);
        const QString borders = style != nullptr ? RTFBorderKeywords(*style) : QString();
        if (obj->Counter == -1 || obj->Counter <= sectionBreak) {
            if (dy > 1)
                definition += QStringLiteral("\\clvmgf");
            if (style != nullptr && (static_cast<uint32_t>(style->Color) % 0x1000000u) != 0xFFFFFFu)
                definition += QStringLiteral("\\clcbpat") + QString::number(GetColorIndex(style->Color));
            // Top alignment and left-to-right flow are a cell's defaults and go unsaid.
            const uint8_t valign = style != nullptr ? style->VAlign : 0;
            if (valign == 1)
                definition += QStringLiteral("\\clvertalb");
            else if (valign == 2)
                definition += QStringLiteral("\\clvertalc");
            definition += borders + right;
            cells += obj->IsText ? TextCellContent(*obj) : PictureCellContent(*obj);
            rightToLeft = rightToLeft || (obj->IsText && obj->RTL);
        } else {
            definition += QStringLiteral("\\clvmrg") + borders + right;
            // Rows of at least their height grow to what a cell holds: the cells a merge
            // goes on through hold a line of no height.
            cells += AutoSize ? QStringLiteral("{\\fs2\\sl-1\\slmult0\\cell}\r\n")
                              : QStringLiteral("{\\fs") + QString::number(std::min<int64_t>(rowTwips / 15, 20)) +
                                    QStringLiteral("\\cell}\r\n");
        }
        obj->Counter = j + 1;
        any = true;
    }
    if (!any)
        return;
    // A reader lays a whole table out right to left, its cells mirrored, when the paragraph
    // that opens it is right to left; the row says that its cells run left to right, as the
    // report places them.
    if (rightToLeft)
        definition.prepend(QStringLiteral("\\ltrrow"));
    // A row takes the definition of the row before it unless it starts one of its own: the
    // rows of a table, mostly alike, are defined once.
    const QString start = QStringLiteral("\\pard\\intbl");
    if (definition != previousDefinition_)
        WriteLine(QStringLiteral("\\trowd") + definition + start);
    else
        WriteLine(start);
    previousDefinition_ = definition;
    WriteRaw(cells);
    WriteLine(QStringLiteral("\\pard\\intbl\\row"));
}

QString TrpRTFExport::RTFBorderKeywords(const TrpIEMStyle& style)
{
    const QString width = Twips(style.FrameWidth * 20.0);
    const QString color = QString::number(GetColorIndex(style.FrameColor));
    const QString kind = style.FrameStyle == fsDouble  ? QStringLiteral("\\brdrdb")
                         : style.FrameStyle != fsSolid ? QStringLiteral("\\brdrdashsm")
                                                       : QString();
    const QString tail = QStringLiteral("\\brdrs\\brdrw") + width + QStringLiteral("\\brdrcf") + color + kind;
    QString out;
    if (style.FrameTyp & TrpIEMStyle::kFrameTop)
        out += QStringLiteral("\\clbrdrt") + tail;
    if (style.FrameTyp & TrpIEMStyle::kFrameLeft)
        out += QStringLiteral("\\clbrdrl") + tail;
    if (style.FrameTyp & TrpIEMStyle::kFrameBottom)
        out += QStringLiteral("\\clbrdrb") + tail;
    if (style.FrameTyp & TrpIEMStyle::kFrameRight)
        out += QStringLiteral("\\clbrdrr") + tail;
    return out;
}

TrpHTMLTags TrpRTFExport::TagRuns(QString& escaped, const TrpFont& font)
{
    TrpHTMLTagsList tags;
    tags.SetDefaults(font.Color(), font.Size(), font.Style());
    return tags.ExpandHTMLTags(escaped);
}

QString TrpRTFExport::TextCellContent(const TrpIEMObject& obj)
{
    static const TrpIEMStyle kPlain;
    const TrpIEMStyle& style = obj.Style != nullptr ? *obj.Style : kPlain;
    const TrpFont& font = style.Font;
    QString memo = obj.Memo.join(QStringLiteral("\r\n"));
    QString out;
    // A memo read right to left: a paragraph of that direction, in a group of its own so that
    // the cells after it in the row flow left to right again. \ql and \qr keep their sides in
    // such a paragraph (readers place them on the left and on the right whatever the direction),
    // so they say where the report puts the text.
    if (obj.RTL)
        out += QStringLiteral("{\\rtlpar");
    switch (style.HAlign) {
    case 1: out += QStringLiteral("\\qr"); break;
    case 2: out += QStringLiteral("\\qc"); break;
    case 3: out += QStringLiteral("\\qj"); break;
    default: out += QStringLiteral("\\ql"); break;
    }
    const QString fontNumber = QString::number(GetFontIndex(font.Name(), style.Charset));
    // A cell without text in a row of at least its height (AutoSize) holds a line of no
    // height: its empty paragraph in the style's font would make the row grow to a line.
    const bool noLine = AutoSize && !obj.IsRichText && memo.trimmed().isEmpty();
    const QString fontSize = noLine ? QStringLiteral("2") : QString::number(font.Size() * 2);
    out += QStringLiteral("{\\f") + fontNumber + QStringLiteral("\\fs") + fontSize;
    if (font.Style() & TrpFont::kItalic)
        out += QStringLiteral("\\i");
    if (font.Style() & TrpFont::kBold)
        out += QStringLiteral("\\b");
    if (font.Style() & TrpFont::kUnderline)
        out += QStringLiteral("\\ul");
    if (font.Style() & TrpFont::kStrikeOut)
        out += QStringLiteral("\\strike");
    out += QStringLiteral("\\cf") + QString::number(GetColorIndex(font.Color()));
    // Right-to-left and joined-script characters take a reader's complex-script font, size,
    // weight and slant, said after \rtlch (\af, \afs, \ab, \ai); without them a reader shows
    // them in its own default font and size (12 points). The runs of a memo read right to left
    // stay right-to-left runs; any other memo's go back to left to right (\ltrch).
    const bool complexScript = obj.RTL || (!obj.IsRichText && TrpDrawText::HoldsComplexScript(memo));
    if (complexScript) {
        out += QStringLiteral("\\rtlch\\af") + fontNumber + QStringLiteral("\\afs") + fontSize;
        if (font.Style() & TrpFont::kItalic)
            out += QStringLiteral("\\ai");
        if (font.Style() & TrpFont::kBold)
            out += QStringLiteral("\\ab");
        if (!obj.RTL)
            out += QStringLiteral("\\ltrch");
    }

    QString text;
    if (obj.IsRichText) {
        text = memo;
    } else if (obj.HTMLTags) {
        QString escaped = RTFEscapeText(memo);
        const TrpHTMLTags runs = TagRuns(escaped, font);
        TColor current = style.Color;
        uint32_t state = 0;
        int shift = 0; // 1 superscript, -1 subscript
        const int count = std::min<int>(runs.Count(), static_cast<int>(escaped.size()));
        for (int i = 0; i < count; ++i) {
            const TrpHTMLTag& tag = runs[i];
            const auto toggle = [&](uint32_t bit, const char* on, const char* off) {
                if ((tag.Style & bit) && !(state & bit))
                    text += QLatin1String(on);
                else if (!(tag.Style & bit) && (state & bit))
                    text += QLatin1String(off);
            };
            // Weight and slant go to both kinds of run, each said in its own state: a reader
            // takes \b and \i after \rtlch for the complex-script characters alone.
            if (!complexScript) {
                toggle(TrpFont::kBold, "\\b ", "\\b0 ");
                toggle(TrpFont::kItalic, "\\i ", "\\i0 ");
            } else if (obj.RTL) {
                toggle(TrpFont::kBold, "\\ltrch\\b\\rtlch\\ab ", "\\ltrch\\b0\\rtlch\\ab0 ");
                toggle(TrpFont::kItalic, "\\ltrch\\i\\rtlch\\ai ", "\\ltrch\\i0\\rtlch\\ai0 ");
            } else {
                toggle(TrpFont::kBold, "\\rtlch\\ab\\ltrch\\b ", "\\rtlch\\ab0\\ltrch\\b0 ");
                toggle(TrpFont::kItalic, "\\rtlch\\ai\\ltrch\\i ", "\\rtlch\\ai0\\ltrch\\i0 ");
            }
            toggle(TrpFont::kUnderline, "\\ul ", "\\ul0 ");
            toggle(TrpFont::kStrikeOut, "\\strike ", "\\strike0 ");
            state = tag.Style;
            // Superscript and subscript: the reader's smaller raised or lowered characters.
            const int place = !tag.Small ? 0 : tag.AddY != 0 ? -1 : 1;
            if (place != shift) {
                text += place > 0 ? QStringLiteral("\\super ") : place < 0 ? QStringLiteral("\\sub ")
                                                                        : QStringLiteral("\\nosupersub ");
                shift = place;
            }
            if (tag.Color != current) {
                text += QStringLiteral("\\cf") + QString::number(GetColorIndex(tag.Color)) + u' ';
                current = tag.Color;
            }
            text += RTFUnicodeText(QString(escaped[i]));
        }
        text += QStringLiteral("\\plain");
    } else {
        text = RTFEncodeText(memo);
    }

    if (!obj.IsRichText && !memo.trimmed().isEmpty()) {
        const double gapY = (style.GapY + style.LineSpacing - 1) * kRowTwipsPerPixel;
        // Values of 0 are the paragraph's defaults and go unsaid.
        const auto nonZero = [&out](const char* word, int64_t value) {
            if (value != 0)
                out += QLatin1String(word) + QString::number(value);
        };
        nonZero("\\sb", gapY > 0 ? Rounded(gapY) : 0);
        nonZero("\\li", Rounded(style.GapX / 2 * kCellTwips));
        nonZero("\\fi", Rounded(style.ParagraphGap * kCellTwips));
        const int64_t e = Rounded(style.CharSpacing * 15);
        nonZero("\\expnd", e / 5);
        nonZero("\\expndtw", e);
        out += QStringLiteral("\\sl-") + Twips((font.Size() * 96.0 / 72.0 + style.LineSpacing) * kRowTwipsPerPixel * 0.98) +
               QStringLiteral("\\slmult0");
        if (style.WordBreak)
            out += QStringLiteral("\\hyphauto1\\hyphcaps1");
    }
    if (noLine)
        out += QStringLiteral("\\sl-1\\slmult0");
    out += u' ' + text + QStringLiteral("\\cell}");
    const QString paragraphEnd = QStringLiteral("\\par\r\n\\cell");
    while (out.contains(paragraphEnd))
        out.replace(paragraphEnd, QStringLiteral("\\cell"));
    if (obj.RTL)
        out += u'}';
    return out + QStringLiteral("\r\n");
}

QString TrpRTFExport::PictureCellContent(const TrpIEMObject& obj)
{
    // A metafile picture goes out as itself: its vectors and text stay editable and sharp.
    if (!obj.SourceMetafile.isEmpty())
        return WriteSourceMetafile(obj.SourceMetafile, obj.Width, obj.Height);
    if (PictureType == gpEMF && !obj.Metafile.IsEmpty())
        return WritePicture(obj.Metafile, obj.Width, obj.Height);
    if (PictureType == gpWMF && !obj.Metafile.IsEmpty()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        SaveGraphicAs(obj.Metafile, buffer, gpWMF);
        return WriteSourceMetafile(bytes, obj.Width, obj.Height);
    }
    if (!obj.Image.isNull() && obj.Image.width() > 0 && obj.Image.height() > 0) {
        if (PictureType == gpBMP)
            return WriteBitmapMetafile(obj.Image, obj.Width, obj.Height);
        return WritePicture(obj.Image, obj.Width, obj.Height);
    }
    // Every cell defined in the row gets its content, or the cells after it would shift.
    return QStringLiteral("{\\cell}\r\n");
}

QString TrpRTFExport::PictureOpening(double height) const
{
    // The picture's paragraph. In rows of at least their height (AutoSize) its line is exactly
    // as high as the picture, less the point a reader keeps around a picture in a cell: a line
    // of the picture's own height and a letter's descent below it made every row of pictures
    // grow, and a page of them spill onto a second sheet.
    if (!AutoSize)
        return QStringLiteral("{\\sb0\\li0\\sl0\\slmult0 ");
    const int64_t line = std::max<int64_t>(1, Rounded(height * kRowTwipsPerPixel) - kPictureClearance);
    return QStringLiteral("{\\sb0\\li0\\sl-") + QString::number(line) + QStringLiteral("\\slmult0\\fs2 ");
}

QString TrpRTFExport::WriteSourceMetafile(const QByteArray& metafile, double width, double height)
{
    // An enhanced metafile is written whole; a Windows metafile without its placeable header,
    // which RTF replaces by the picture's own size words.
    constexpr qsizetype kPlaceableHeaderSize = 22;
    const bool enhanced = SniffPictureKind(metafile) == u"EMF";
    const QByteArray bytes = enhanced ? metafile : metafile.mid(kPlaceableHeaderSize);
    return PictureOpening(height) + QStringLiteral("{\\pict") +
           (enhanced ? QString() : QStringLiteral("\\wmetafile8")) + PictureSize(width, height) +
           QStringLiteral("\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0") +
           (enhanced ? QStringLiteral("\\emfblip") : QString()) + QStringLiteral("\r\n") + HexLines(bytes) +
           QStringLiteral("}\\cell}\r\n");
}

QString TrpRTFExport::WritePicture(const QImage& graphic, double width, double height)
{
    // Pictures drawn by the matrix (metafiles included, when they are not written as
    // themselves) go out as PNG or JPEG.
    const TrpPictureType type = PictureType == gpJPG ? gpJPG : gpPNG;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveGraphicAs(graphic, buffer, type);
    return PictureGroup(bytes, type == gpJPG ? QStringLiteral("jpegblip") : QStringLiteral("pngblip"), width, height);
}

QString TrpRTFExport::WritePicture(const MetafileDrawing& graphic, double width, double height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveGraphicAs(graphic, buffer, gpEMF);
    return PictureGroup(bytes, QStringLiteral("emfblip"), width, height);
}

QString TrpRTFExport::PictureGroup(const QByteArray& bytes, const QString& blip, double width, double height)
{
    return PictureOpening(height) + QStringLiteral("{\\pict") + PictureSize(width, height) +
           QStringLiteral("\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\") + blip +
           QStringLiteral("\r\n") + HexLines(bytes) + QStringLiteral("}\\cell}\r\n");
}

QString TrpRTFExport::WriteBitmapMetafile(const QImage& bitmap, double width, double height)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    SaveGraphicAs(bitmap.convertToFormat(QImage::Format_RGB888), buffer, gpBMP);
    if (bmp.size() < 54)
        throw platform::Exception(exporttexts::kRtfBitmapFailed);
    const uint32_t fileSize = static_cast<uint8_t>(bmp[2]) | static_cast<uint8_t>(bmp[3]) << 8 |
                              static_cast<uint8_t>(bmp[4]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bmp[5])) << 24;
    const uint32_t record = fileSize / 2 + 7; // words of the picture record
    const uint32_t w = static_cast<uint32_t>(bitmap.width());
    const uint32_t h = static_cast<uint32_t>(bitmap.height());
    const int64_t pw = Rounded(width);
    const int64_t ph = Rounded(height);
    QString out = PictureOpening(height) + QStringLiteral("{\\pict\\wmetafile8\\picw") +
                  QString::number(Rounded(static_cast<double>(pw) * kPictureTwips)) + QStringLiteral("\\pich") +
                  QString::number(Rounded(static_cast<double>(ph) * kPictureTwips)) + QStringLiteral("\\picwgoal") +
                  Twips(width * kCellTwips) + QStringLiteral("\\pichgoal") + Twips(height * kRowTwipsPerPixel) +
                  // The DIB the metafile carries is a 24-bit one.
                  QStringLiteral("\\picbmp\\picbpp24\r\n");
    out += QStringLiteral("010009000003") + Le32(record + 36) + QStringLiteral("0000") + Le32(record) +
           QStringLiteral("0000050000000b0200000000050000000c02") + Le16(h) + Le16(w) +
           QStringLiteral("05000000090200000000050000000102ffffff000400000007010300") + Le32(record) +
           QStringLiteral("430f2000cc000000") + Le16(h) + Le16(w) + QStringLiteral("00000000") + Le16(h) + Le16(w) +
           QStringLiteral("00000000\r\n");
    out += HexLines(bmp.mid(14));
    out += QStringLiteral("030000000000}\\cell}\r\n");
    return out;
}
