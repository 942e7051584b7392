// The HTML export's documents: the page document (styles, one table per report page, cells
// with spans, links and pictures), the navigator page and the frameset.

#include "rpExportHTML.h"

#include "rpExportMatrix.h"

#include "report/core/Colors.h"
#include "report/core/NumberText.h"
#include "report/core/Rounding.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpFontResolver.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"
#include "report/model/rpUtils.h"

#include <QIODevice>

#include <algorithm>
#include <limits>

namespace {

// Collects the lines of a document and hands them to the device in large pieces.
class LineWriter {
public:
    // Holds only a reference, so the device must outlive the writer. The destructor does not
    // flush: bytes still in the buffer reach the device only through Flush, which every writer in
    // this file calls last.
    explicit LineWriter(QIODevice& device) : device_(device) {}
    ~LineWriter() = default;

    // Each line is stored as UTF-8 followed by CR LF. Once the buffer holds at least kChunk
    // (65536) bytes it is flushed, so a long page goes to the device in pieces of roughly that
    // size rather than line by line.
    void Line(const QString& text)
    {
        buffer_ += text.toUtf8();
        buffer_ += "\r\n";
        if (buffer_.size() >= kChunk)
            Flush();
    }
    void Lines(const QStringList& lines)
    {
        for (const QString& line : lines)
            Line(line);
    }
    void Flush()
    {
        // Hands the whole buffer to WriteAllBytes and empties it, so the same writer can go on
        // collecting lines afterwards.
        WriteAllBytes(device_, buffer_);
        buffer_.clear();
    }

private:
    static constexpr qsizetype kChunk = 1 << 16;
    QIODevice& device_;
    QByteArray buffer_;
};

QString Rounded(double value)
{
    // Rounds through RoundHalfEvenClamped with the int32_t limits as bounds and prints the
    // integer, so a coordinate or size becomes a whole number for HTML attributes and CSS pixel
    // values.
    return QString::number(RoundHalfEvenClamped(value, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

// "#RRGGBB" in upper case.
QString HexColor(TColor color)
{
    // ColorToRgb's value is printed in base 16, upper-cased and padded on the left to six digits:
    // a value of 255 gives #0000FF.
    return u'#' + QString::number(ColorToRgb(color), 16).toUpper().rightJustified(6, u'0');
}

// A font name as a CSS string: quoted, its quotation marks and backslashes escaped, and "<"
// written so that it cannot close the style element.
QString CssString(const QString& text)
{
    // Example: the name A"B<C gives "A\"B\3C C". The space after 3C ends the hex escape, so the
    // next letter is not read as part of it. Line breaks become spaces because a CSS string cannot
    // hold them raw.
    QString result = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            result += u'\\' + QString(c);
        else if (c == u'<')
            result += QStringLiteral("\\3C ");
        else if (c == u'\r' || c == u'\n')
            result += u' ';
        else
            result += c;
    }
    return result + u'"';
}

// A report font's family with what a reader without it draws in its place: the family a name
// stands for where the name is another ("Courier New" for "Courier New Cyr"), then the generic
// family of the face the font is drawn in here ("monospace" for a fixed-pitch face), so that a
// browser lacking the name does not draw a table of fixed-pitch columns in a proportional face.
QString FontFamilyList(const TrpFont& font)
{
    // The report's own name always comes first. A second name is added only when ReportFamilyName
    // gives a different one (compared without case), so no name is repeated. When
    // ResolveReportFont throws EFontNotInstalled, the list has no generic family.
    QString list = CssString(font.Name());
    const QString family = ReportFamilyName(font.Name());
    if (!family.isEmpty() && family.compare(font.Name(), Qt::CaseInsensitive) != 0)
        list += QStringLiteral(", ") + CssString(family);
    try {
        const TrpFontFace face = ResolveReportFont(font.Name(), (font.Style() & TrpFont::kBold) != 0,
                                                   (font.Style() & TrpFont::kItalic) != 0);
        list += QStringLiteral(", ") + ReportGenericFamily(face);
    } catch (const EFontNotInstalled&) {
        // Nothing draws the font here: the reader's own choice stands.
    }
    return list;
}

// A text as a JavaScript string literal inside a script element.
QString ScriptString(const QString& text)
{
    // Example: say "x" becomes "say \"x\"". A "<" is written as \x3C so the text cannot form a
    // closing script tag, and CR and LF become \r and \n so the literal stays on one line.
    QString result = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': result += QStringLiteral("\\\""); break;
        case u'\\': result += QStringLiteral("\\\\"); break;
        case u'<': result += QStringLiteral("\\x3C"); break;
        case u'\r': result += QStringLiteral("\\r"); break;
        case u'\n': result += QStringLiteral("\\n"); break;
        default: result += c;
        }
    }
    return result + u'"';
}

bool IsBlank(const QString& text)
{
    // An empty text, or one of spaces and line breaks only, counts as blank.
    return text.trimmed().isEmpty();
}

} // namespace

// Builds the CSS rule for one style index as the class .s<index>, the class CellLine puts on a
// cell with that StyleIndex. With no matrix, or no style at that index, it returns an empty text,
// and WriteStyles then writes an empty line.
QString TrpHTMLExport::StyleRule(int32_t index) const
{
    const TrpIEMStyle* style = FMatrix != nullptr ? FMatrix->GetStyleById(index) : nullptr;
    if (style == nullptr)
        return QString();
    QStringList lines;
    lines << u'.' + QStringLiteral("s") + QString::number(index) + QStringLiteral(" {");
    const TrpFont& font = style->Font;
    QString fontLines = QStringLiteral(" font-family: ") + FontFamilyList(font) + QStringLiteral(";\r\n");
    // Converts points to CSS pixels at 96 per inch. A 12 pt font gives 16px; a 10 pt font gives
    // 13.33, rounded to 13px.
    fontLines += QStringLiteral(" font-size: ") + Rounded(font.Size() * 96.0 / 72.0) + QStringLiteral("px;\r\n");
    fontLines += QStringLiteral(" color: ") + HexColor(font.Color()) + u';';
    if (font.Style() & TrpFont::kBold)
        fontLines += QStringLiteral(" font-weight: bold;");
    // font-style is always written, normal included, while font-weight is written only for bold.
    fontLines += (font.Style() & TrpFont::kItalic) ? QStringLiteral(" font-style: italic;")
                                                    : QStringLiteral(" font-style: normal;");
    const bool underline = font.Style() & TrpFont::kUnderline;
    const bool strikeOut = font.Style() & TrpFont::kStrikeOut;
    // Both decorations go into one text-decoration declaration, because a second declaration would
    // replace the first.
    if (underline)
        fontLines += strikeOut ? QStringLiteral(" text-decoration: underline line-through;")
                               : QStringLiteral(" text-decoration: underline;");
    else if (strikeOut)
        fontLines += QStringLiteral(" text-decoration: line-through;");
    lines << fontLines;
    // clNone becomes transparent, so a cell without a colour of its own shows whatever lies behind
    // the table, such as the page background.
    if (style->Color == clNone)
        lines << QStringLiteral(" background-color: transparent;");
    else
        lines << QStringLiteral(" background-color: ") + HexColor(style->Color) + u';';
    if (style->ParagraphGap > 0)
        lines << QStringLiteral("  text-indent: ") + FloatToGeneralText(style->ParagraphGap, 15, FormatSettings::C())
                     + QStringLiteral("px;");
    if (style->FrameTyp != 0) {
        // The border colour and the solid style are written once. Each of the four sides then gets
        // the frame width when its bit is set in FrameTyp and 0px otherwise, so an unset side
        // draws no line even though the style is solid.
        lines << QStringLiteral(" border-color:") + HexColor(style->FrameColor) + QStringLiteral("; border-style: solid;");
        const QString width = Rounded(style->FrameWidth) + QStringLiteral("px;");
        const struct {
            uint8_t bit;
            const char16_t* name;
        } sides[] = {{TrpIEMStyle::kFrameLeft, u" border-left-width: "},
                     {TrpIEMStyle::kFrameRight, u" border-right-width: "},
                     {TrpIEMStyle::kFrameTop, u" border-top-width: "},
                     {TrpIEMStyle::kFrameBottom, u" border-bottom-width: "}};
        for (const auto& side : sides)
            lines << QString::fromUtf16(side.name) + ((style->FrameTyp & side.bit) ? width : QStringLiteral("0px;"));
    }
    static const char16_t* const kHAlign[] = {u"Left", u"Right", u"Center", u"Justify"};
    static const char16_t* const kVAlign[] = {u"Top", u"Bottom", u"Middle"};
    // An HAlign above 3 is read as Justify and a VAlign above 2 as Middle, which keeps both table
    // lookups in range. The capitalised keywords work because CSS keywords ignore case.
    lines << QStringLiteral(" text-align: ") + QString::fromUtf16(kHAlign[std::min<int>(style->HAlign, 3)])
                 + QStringLiteral("; vertical-align: ") + QString::fromUtf16(kVAlign[std::min<int>(style->VAlign, 2)])
                 + u';';
    lines << QStringLiteral("}");
    return lines.join(QStringLiteral("\r\n"));
}

QString TrpHTMLExport::TableOpening(int32_t page)
{
    // Returns the opening tag without its closing '>', so WritePage can close it at once or first
    // append the page_break class.
    QString table = QStringLiteral("<table");
    if (FixedWidth)
        table += QStringLiteral(" width=\"") + Rounded(FMatrix->MaxWidth() - FMatrix->Left()) + u'"';
    if (Centered)
        table += QStringLiteral(" align=\"center\"");
    table += QStringLiteral(" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"");
    // The page's background stretched over its table, which covers the page's printable area
    // as the preview draws it there (a body's background picture is tiled at its own size),
    // and printed with it.
    const QImage* background =
        page >= 0 && page < static_cast<int32_t>(backgrounds_.size()) ? &backgrounds_[static_cast<size_t>(page)] : nullptr;
    // No background is added when ExportPictures is off, when the page has no entry in
    // backgrounds_ or when its image is null. StoredPicture returning an empty name also leaves
    // the table plain.
    if (ExportPictures && background != nullptr && !background->isNull()) {
        const QString name = StoredPicture(*background, QStringLiteral("backgrnd"));
        if (!name.isEmpty())
            table += QStringLiteral(" style=\"background-image: url(") +
                     Escape(u'"' + PathLink(pageLinkPrefix_ + name) + u'"') +
                     QStringLiteral("); background-size: 100% 100%; background-repeat: no-repeat; "
                                    "-webkit-print-color-adjust: exact; print-color-adjust: exact\"");
    }
    return table;
}

QString TrpHTMLExport::WidthRow() const
{
    // Writes a first row 1px high whose cells fix the column widths. Column x is the distance
    // between edges x and x+1, so a grid of 4 edges gives 3 cells. With fewer than 2 edges, one
    // empty cell keeps the row valid.
    QString row = QStringLiteral("<tr style=\"height: 1px\">");
    const int32_t width = FMatrix->Width();
    if (width < 2)
        row += QStringLiteral("<td/>");
    for (int32_t x = 0; x + 1 < width; ++x)
        row += QStringLiteral("<td width=\"") + Rounded(FMatrix->GetXPosById(x + 1) - FMatrix->GetXPosById(x))
               + QStringLiteral("\"/>");
    return row + QStringLiteral("</tr>");
}

QString TrpHTMLExport::Link(const TrpIEMObject& obj) const
{
    QString url = obj.URL;
    // The report's own pages and anchors, web pages and mail addresses; anything else (a
    // script, a local file or program) stays plain text.
    if (url.isEmpty() || !(url.startsWith(u'@') || url.startsWith(u'#') || IsOpenableLink(url)))
        return {};
    // A URL of the form "@n" names a report page. When exportedPages_ is filled, n (counted from
    // 1) is looked up there and replaced by the number the page was written under. Example: with
    // exportedPages_ {1, 0, 2}, "@3" gives page 2, which becomes <prefix>2.html with Multipage and
    // #PageN2 otherwise; "@2" gives no link.
    if (url.startsWith(u'@')) {
        // The text after '@' is trimmed. When exportedPages_ is empty, it is used as it stands,
        // even if it is not a number.
        QString page = url.mid(1).trimmed();
        if (!exportedPages_.empty()) {
            // A page of the report as the page this export wrote it as; a page it did not
            // write leaves the text without a link, which would lead nowhere.
            bool number = false;
            const int32_t n = page.toInt(&number);
            if (!number || n < 1 || n > static_cast<int32_t>(exportedPages_.size())
                || exportedPages_[static_cast<size_t>(n - 1)] == 0)
                return {};
            page = QString::number(exportedPages_[static_cast<size_t>(n - 1)]);
        }
        if (Multipage)
            url = PathLink(pageLinkPrefix_) + page + QStringLiteral(".html");
        else
            url = QStringLiteral("#PageN") + page;
    }
    // Any other accepted link is used unchanged, only escaped for the attribute. The tag is
    // returned open, for the cell's content to follow; CellLine closes it.
    QString link = QStringLiteral("<a href=\"") + Escape(url) + u'"';
    if (!URLTarget.isEmpty())
        link += QStringLiteral(" target=\"") + Escape(URLTarget) + u'"';
    return link + u'>';
}

QString TrpHTMLExport::PictureContent(const TrpIEMObject& obj)
{
    // The picture is stored through StoredPicture under an img name and linked relative to
    // pageLinkPrefix_. The width and height come from ImageSize, which RenderPicture sets to the
    // whole object's unscaled size; when ImageSize is not valid, the bitmap's own size is used.
    const QString name = StoredPicture(obj.Image, QStringLiteral("img"));
    // The size the picture takes on the page: a view larger than its page is drawn with fewer
    // pixels than that, and the browser stretches them.
    const QSize size = obj.ImageSize.isValid() ? obj.ImageSize : obj.Image.size();
    return QStringLiteral("<img src=\"") + Escape(PathLink(pageLinkPrefix_ + name)) + QStringLiteral("\" width=\"")
           + QString::number(size.width()) + QStringLiteral("\" height=\"") + QString::number(size.height())
           + QStringLiteral("\" alt=\"\">");
}

QString TrpHTMLExport::CellLine(int32_t y)
{
    // Writes the cells of grid row y. A cell that holds no object becomes an empty <td/>. Rows are
    // scanned from the top and cells from the left, so an object is written at its top-left cell,
    // with colspan and rowspan taken from its placement.
    QString line;
    const int32_t width = FMatrix->Width();
    // Width() counts edges, so there are Width()-1 columns, the same number WidthRow writes.
    for (int32_t x = 0; x + 1 < width; ++x) {
        const int32_t index = FMatrix->GetCell(x, y);
        TrpIEMObject* obj = index < 0 ? nullptr : FMatrix->GetObjectById(index);
        if (obj == nullptr) {
            line += QStringLiteral("<td/>");
            continue;
        }
        if (obj->Counter == 1)
            continue; // a span of an earlier cell covers it
        // Counter stays at 1 afterwards, so the scans of this row and the rows below skip the
        // object's remaining cells instead of writing it again.
        obj->Counter = 1;
        int32_t ox = 0, oy = 0, dx = 1, dy = 1;
        FMatrix->GetObjectPos(index, ox, oy, dx, dy);
        const QString text = obj->Memo.join(QStringLiteral("\r\n"));
        line += QStringLiteral("<td");
        // Spans of 1 are left out because 1 is the HTML default.
        if (dx >= 2)
            line += QStringLiteral(" colspan=\"") + QString::number(dx) + u'"';
        if (dy >= 2)
            line += QStringLiteral(" rowspan=\"") + QString::number(dy) + u'"';
        if (ExportStyles && obj->StyleIndex >= 0)
            line += QStringLiteral(" class=\"s") + QString::number(obj->StyleIndex) + u'"';
        // A blank cell gets a 1px font, so the style's font size cannot make the row taller than
        // the height WritePage sets for it.
        if (IsBlank(text))
            line += QStringLiteral(" style=\"font-size:1px\"");
        // A memo read right to left keeps its direction in the browser: the cell's own base
        // direction orders its text and puts its start at the right edge.
        if (obj->RTL)
            line += QStringLiteral(" dir=\"rtl\"");
        line += u'>';
        const QString link = Link(*obj);
        const bool linked = !link.isEmpty();
        line += link;
        // A picture replaces the text: a cell shows one or the other.
        if (!obj->Image.isNull()) {
            line += PictureContent(*obj);
        } else {
            const QString html = TextToHTML(text).trimmed();
            // Text that converts to nothing becomes &nbsp;, so the cell is never empty.
            line += html.isEmpty() ? QStringLiteral("&nbsp;") : html;
        }
        if (linked)
            line += QStringLiteral("</a>");
        line += QStringLiteral("</td>");
    }
    return line;
}

void TrpHTMLExport::WriteStyles(QIODevice& device)
{
    // Writes through its own LineWriter straight to the device, so a caller holding buffered lines
    // must flush them first. The .page_break class is the one WritePage puts on every table after
    // the first. A rule is written for each index from 0 to GetStylesCount()-1.
    LineWriter out(device);
    out.Line(QStringLiteral("<style type=\"text/css\"><!-- "));
    out.Line(QStringLiteral(".page_break {page-break-before: always;}"));
    for (int32_t i = 0; i < FMatrix->GetStylesCount(); ++i)
        out.Line(StyleRule(i));
    out.Line(QStringLiteral("--></style>"));
    out.Flush();
}

void TrpHTMLExport::WritePage(QIODevice& device, TrpExportProgress* progress)
{
    // cancelled_ is cleared at the start, so it reports only a cancel made during this run.
    cancelled_ = false;
    LineWriter out(device);
    out.Lines(HTMLDocumentBegin);
    if (Print)
        out.Line(QStringLiteral(
            "<script language=\"javascript\" type=\"text/javascript\"> parent.focus(); parent.print();</script>"));
    out.Line(QStringLiteral("<title>") + Escape(ReportTitle()) + QStringLiteral("</title>"));
    if (ExportStyles) {
        // The lines collected so far must reach the device before WriteStyles writes to it
        // directly; otherwise the style element would land ahead of them.
        out.Flush();
        WriteStyles(device);
    }
    out.Line(QStringLiteral("</head>"));
    out.Line(QStringLiteral("<body"));
    out.Line(QStringLiteral(" bgcolor=\"#FFFFFF\" text=\"#000000\">"));
    out.Lines(HTMLDocumentBody);
    // This is the first page's anchor. Later anchors are written at each page break, numbered from
    // 2.
    out.Line(QStringLiteral("<a name=\"PageN1\"></a>"));
    // The width row is built once and repeated at the top of every page's table, so all tables
    // share the same columns.
    const QString widthRow = WidthRow();
    out.Line(TableOpening(0) + u'>');
    out.Line(widthRow);
    bool tableOpen = true;

    int32_t page = 0;
    const int32_t pages = FMatrix->GetPagesCount();
    const int32_t height = FMatrix->Height();
    // Row y lies between edges y and y+1, so the last edge starts no row.
    for (int32_t y = 0; y + 1 < height; ++y) {
        if (progress != nullptr && progress->Terminated()) {
            cancelled_ = true;
            break;
        }
        bool pageBreak = false;
        // A page ends with the row whose lower edge reaches the page's break, both values rounded.
        // With a break at 1100 and row edges at 1080 and 1110, the row from 1080 to 1110 is the
        // last row of that page. At most one break is taken per row, and page counts the pages
        // ended so far, which is why the next anchor is page + 1.
        if (page < pages
            && RoundHalfEven(FMatrix->GetYPosById(y + 1)) >= RoundHalfEven(FMatrix->GetPageBreak(page))) {
            ++page;
            if (progress != nullptr)
                progress->Tick();
            pageBreak = true;
        }
        // The row's height in the grid is divided by 1.03 and rounded, and is never less than 1px.
        const double rowHeight = std::max(1.0, RoundHalfEven((FMatrix->GetYPosById(y + 1) - FMatrix->GetYPosById(y)) / 1.03));
        out.Line(QStringLiteral("<tr style=\"height:") + Rounded(rowHeight) + QStringLiteral("px\">"));
        out.Line(CellLine(y));
        out.Line(QStringLiteral("</tr>"));
        if (pageBreak) {
            out.Line(QStringLiteral("</table>"));
            tableOpen = false;
            // y < height - 2 holds when another row follows. After the last row no new table is
            // opened, so no empty table is left at the end.
            if (y < height - 2) {
                out.Line(QStringLiteral("<a name=\"PageN") + QString::number(page + 1) + QStringLiteral("\"></a>"));
                // The next table carries page_break, so a printout starts each report page on a
                // new sheet. Its background is the one stored for the page that is just beginning.
                out.Line(TableOpening(page) + QStringLiteral(" class=\"page_break\">"));
                out.Line(widthRow);
                tableOpen = true;
            }
        }
    }
    // Every table opened is closed, whatever rows the page breaks fell on.
    if (tableOpen)
        out.Line(QStringLiteral("</table>"));
    out.Lines(HTMLDocumentEnd);
    out.Flush();
}

void TrpHTMLExport::WriteNavigator(QIODevice& device)
{
    // reportName is the report's file name with ReportPath removed, passed through
    // EncodeReportName. With no report, it is the encoding of an empty text.
    const QString reportName =
        EncodeReportName(Report != nullptr ? QString(Report->FileName()).remove(ReportPath) : QString());
    // The navigator allows pages 1 to FCurrentPage, read at the moment this method is called.
    const int32_t pages = FCurrentPage;
    const QString prefix = PicsInSameFolder ? namePrefix_ : QString();
    // When templates are on and a handler is set, the handler's text is written as UTF-8 in place
    // of the built-in page, and nothing else is written.
    if (UseTemplates && OnGetNavTemplate) {
        QString text;
        OnGetNavTemplate(reportName, Multipage, text, pages, namePrefix_, PicsInSameFolder);
        WriteAllBytes(device, text.toUtf8());
        return;
    }
    TrpResources& res = GetResourcesInstance();
    // Each button is a 60px cell whose caption is the resource text under its key, escaped. Its
    // name is what UpdateNav uses to disable it.
    const auto button = [&res](const char* name, const char16_t* key, const QString& action) {
        return QStringLiteral("<td width=\"60\" align=\"center\"><input type=\"button\" name=\"") + QString::fromLatin1(name)
               + QStringLiteral("\" class=\"nav\" style=\"width: 60px\" value=\"") + Escape(res.Get(key))
               + QStringLiteral("\" onclick=\"") + action + QStringLiteral("\"></td>");
    };
    LineWriter out(device);
    out.Line(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"));
    out.Line(QStringLiteral("<html><head>"));
    out.Line(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
    out.Line(QStringLiteral("<meta name=\"Generator\" content=\"RedaVedera 4.0\">"));
    out.Line(QStringLiteral("<title></title>"));
    out.Line(QStringLiteral("<style type=\"text/css\"><!--"));
    out.Line(QStringLiteral("body { font-family: Tahoma; font-size: 8px; font-weight: bold; font-style: normal; "
                            "text-align: center; vertical-align: middle; }"));
    out.Line(QStringLiteral("input { text-align: center; }"));
    out.Line(QStringLiteral(".nav { font-family: Tahoma; font-size: 9pt; color: #283e66; font-weight: bold; "
                            "text-decoration: none; }"));
    out.Line(QStringLiteral("--></style>"));
    out.Line(QStringLiteral("<script language=\"javascript\" type=\"text/javascript\"><!--"));
    out.Line(QStringLiteral("var rpPgCnt = ") + QString::number(pages) + u';');
    out.Line(QStringLiteral("var rpRepName = \"") + reportName + QStringLiteral("\";"));
    // rpMultipage tells DoPage whether a page is a file of its own or an anchor inside main.html.
    out.Line(QStringLiteral("var rpMultipage = ") + (Multipage ? u'1' : u'0') + u';');
    // The script puts it in front of page file names: a path, encoded as the other links are.
    out.Line(QStringLiteral("var rpPrefix = ") + ScriptString(PathLink(prefix)) + u';');
    // DoPage accepts only a page from 1 to rpPgCnt that is not already shown. Anything else, a
    // number typed in the box included, puts the current page back in the box. The current page is
    // kept as rpCurPage in the frameset, the parent of this frame, which WriteFrameset starts at
    // 1.
    out.Line(QStringLiteral("function DoPage(PgN) {"));
    out.Line(QStringLiteral("  if ((PgN >= 1) && (PgN <= rpPgCnt) && (PgN != parent.rpCurPage)) {"));
    out.Line(QStringLiteral("    if (rpMultipage == 1) parent.mainFrame.location = rpPrefix + PgN + \".html\";"));
    out.Line(QStringLiteral("    else parent.mainFrame.location = rpPrefix + \"main.html#PageN\" + PgN;"));
    out.Line(QStringLiteral("    UpdateNav(PgN);"));
    out.Line(QStringLiteral("  } else document.PgForm.PgEdit.value = parent.rpCurPage;"));
    out.Line(QStringLiteral("}"));
    out.Line(QStringLiteral("function UpdateNav(PgN) {"));
    out.Line(QStringLiteral("  parent.rpCurPage = PgN;"));
    out.Line(QStringLiteral("  document.PgForm.PgEdit.value = PgN;"));
    // First and Previous are disabled on page 1, Next and Last on the last page.
    out.Line(QStringLiteral("  document.PgForm.bFirst.disabled = (PgN == 1);"));
    out.Line(QStringLiteral("  document.PgForm.bPrev.disabled = (PgN == 1);"));
    out.Line(QStringLiteral("  document.PgForm.bNext.disabled = (PgN == rpPgCnt);"));
    out.Line(QStringLiteral("  document.PgForm.bLast.disabled = (PgN == rpPgCnt);"));
    out.Line(QStringLiteral("}"));
    // Without RefreshLink, the whole window reloads from result with the report name and the
    // multipage flag as query values. A given RefreshLink is written as an escaped script string.
    if (RefreshLink.isEmpty())
        out.Line(QStringLiteral("function RefreshRep() { parent.location = \"result?report=\" + rpRepName + "
                                "\"&multipage=\" + rpMultipage; }"));
    else
        out.Line(QStringLiteral("function RefreshRep() { parent.location = ") + ScriptString(RefreshLink)
                 + QStringLiteral("; }"));
    if (PrintLink.isEmpty())
        out.Line(QStringLiteral("function PrintRep() { parent.mainFrame.focus(); parent.mainFrame.print(); }"));
    else
        out.Line(QStringLiteral("function PrintRep() { parent.location = ") + ScriptString(PrintLink)
                 + QStringLiteral("; }"));
    out.Line(QStringLiteral("--></script></head>"));
    out.Line(QStringLiteral("<body bgcolor=\"#DDDDDD\" text=\"#000000\" leftmargin=\"0\" topmargin=\"4\" "
                            "onload=\"UpdateNav(parent.rpCurPage)\">"));
    // Submitting the form, for example with Enter in the page box, goes to the typed page and
    // returns false so the browser does not send the form.
    out.Line(QStringLiteral("<form name=\"PgForm\" onsubmit=\"DoPage(Number(document.PgForm.PgEdit.value)); "
                            "return false;\">"));
    out.Line(QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\" width=\"100%\"><tr valign=\"middle\">"));
    out.Line(button("bFirst", u"HTMLNavFirst", QStringLiteral("DoPage(1)")));
    out.Line(button("bPrev", u"HTMLNavPrev", QStringLiteral("DoPage(parent.rpCurPage - 1)")));
    out.Line(QStringLiteral("<td width=\"100\" align=\"center\"><input type=\"text\" name=\"PgEdit\" size=\"4\" "
                            "value=\"1\"></td>"));
    out.Line(button("bNext", u"HTMLNavNext", QStringLiteral("DoPage(parent.rpCurPage + 1)")));
    out.Line(button("bLast", u"HTMLNavLast", QStringLiteral("DoPage(rpPgCnt)")));
    out.Line(QStringLiteral("<td width=\"20\">&nbsp;</td>"));
    // The Refresh and Print buttons appear only when Server is set.
    if (Server) {
        out.Line(button("bRefresh", u"HTMLNavRefresh", QStringLiteral("RefreshRep()")));
        out.Line(button("bPrint", u"HTMLNavPrint", QStringLiteral("PrintRep()")));
    }
    // The total is printed from rpPgCnt by document.write, so it is the same count DoPage checks
    // against.
    out.Line(QStringLiteral("<td align=\"right\" class=\"nav\">") + Escape(res.Get(u"HTMLNavTotal"))
             + QStringLiteral(": <script language=\"javascript\" type=\"text/javascript\">document.write(rpPgCnt);"
                              "</script></td>"));
    out.Line(QStringLiteral("<td width=\"10\">&nbsp;</td>"));
    out.Line(QStringLiteral("</tr></table></form></body></html>"));
    out.Flush();
}

void TrpHTMLExport::WriteFrameset(QIODevice& device)
{
    // The frameset holds the navigator, 32px high and without scrolling, above the main frame;
    // both are loaded relative to framesetLinkPrefix_. The main frame starts at 1.html with
    // Multipage and at main.html otherwise, the same names DoPage builds. The rpCurPage declared
    // here is the value the navigator reads and sets through parent.
    const QString prefix = PathLink(framesetLinkPrefix_);
    // As in WriteNavigator, a template handler, when one is set and templates are on, supplies the
    // whole page.
    if (UseTemplates && OnGetMainTemplate) {
        QString text;
        OnGetMainTemplate(ReportTitle(), prefix, text, Multipage);
        WriteAllBytes(device, text.toUtf8());
        return;
    }
    LineWriter out(device);
    out.Line(QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"http://www.w3.org/TR/html4/frameset.dtd\">"));
    out.Line(QStringLiteral("<html><head>"));
    out.Line(QStringLiteral("<title>") + Escape(ReportTitle()) + QStringLiteral("</title>"));
    out.Line(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
    out.Line(QStringLiteral("<script language=\"javascript\" type=\"text/javascript\"> var rpCurPage = 1;</script></head>"));
    out.Line(QStringLiteral("<frameset rows=\"32,*\" cols=\"*\">"));
    out.Line(QStringLiteral("<frame name=\"topFrame\" src=\"") + Escape(prefix) + QStringLiteral("nav.html\" noresize scrolling=\"no\">"));
    out.Line(QStringLiteral("<frame name=\"mainFrame\" src=\"") + Escape(prefix)
             + (Multipage ? QStringLiteral("1.html") : QStringLiteral("main.html")) + QStringLiteral("\">"));
    out.Line(QStringLiteral("</frameset>"));
    out.Line(QStringLiteral("</html>"));
    out.Flush();
}
