// The HTML export through the real export road, over prepared pages built by hand: the style
// rules, row heights, page breaks, links, picture and page file names, escaping, line breaks,
// the navigator, the file list, a folder that cannot be written, and rptool export --format
// html checked by Python's HTML parser against rptool matrix.

#include "ExportFixtures.h"
#include "PreparedPagesBuilder.h"
#include "ReadOnlyFolder.h"
#include "ReportFakes.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/core/Colors.h"
#include "report/core/PropertyRegistry.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportDefaults.h"
#include "report/export/rpExportHTML.h"
#include "report/export/rpExportMatrix.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpRes.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

using namespace enginetest;
using exportfixtures::OneBandPages;

namespace {

// The shared pages on a page without margins, so that positions are exact.
PreparedReport Pages(int count, const std::function<void(TrpBand&)>& build,
                     const std::function<void(int, TrpBand&)>& fill = {})
{
    // Passes count, build and fill on to OneBandPages unchanged, and zeroes all four margins so
    // that an object's position maps to the same pixel offset in the table.
    return OneBandPages(count, build, fill, [](TrpReportPage& page) {
        page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = 0;
    });
}

// Gives an empty string when the file cannot be opened, so a page that was never written fails a
// contains check rather than stopping the test.
QString ReadText(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The files under a folder, relative to it, sorted.
QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    // Hidden files are listed and subfolders walked, so any stray output under the folder makes
    // the list differ from the expected one.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Holds one export's results. The temporary folder sits behind a pointer so that ExportHtml can
// return the run by value while the folder, and every file in it, lives as long as the run.
struct HtmlRun {
    std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
    QString file;            // the export file
    QStringList files;       // Files() after the run, relative to the folder, sorted
    bool exported = false;
    QString main;            // the export file's text
    QString Path(const QString& relative) const { return folder->filePath(relative); }
    QString Read(const QString& relative) const { return ReadText(Path(relative)); }
};

// Exports with no window and no progress, in silent mode. `set` runs after the defaults, so a case
// can override any of them, FileName included. Afterwards it gathers the filter's file list
// relative to the folder and reads the main file. `main` stays empty when that file was not
// written.
HtmlRun ExportHtml(PreparedReport& prepared, const std::function<void(TrpHTMLExport&)>& set = {},
                   const QString& name = QStringLiteral("rep.html"))
{
    HtmlRun run;
    run.file = run.folder->filePath(name);
    auto filter = TrpCustomExportFilter::CreateNoRegister<TrpHTMLExport>();
    filter->ShowDialog = false;
    filter->ShowProgress = false;
    filter->FileName = run.file;
    if (set)
        set(*filter);
    prepared.Report().EngineOptions().NewSilentMode = simSilent;
    run.exported = prepared.Report().Export(filter.get());
    // Files() may return null, and the list then stays empty.
    if (filter->Files() != nullptr)
        for (const QString& written : *filter->Files())
            run.files << QDir(run.folder->path()).relativeFilePath(written);
    run.files.sort();
    run.main = ReadText(run.file);
    return run;
}

TrpMemoView* Memo(TrpBand& band, const QString& name, double left, double top, double width, double height,
                  const QString& text)
{
    return AddMemo(&band, name, left, top, width, height, text);
}

// Counts occurrences of `what`. Used below to compare the number of LF with the number of CR LF.
int Count(const QString& text, const QString& what)
{
    return static_cast<int>(text.count(what));
}

} // namespace

TEST(HtmlExport, StyleRulesWriteTheMendedDeclarations)
{
    PreparedReport prepared = Pages(1, [](TrpBand& band) {
        TrpMemoView* memo = Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("Текст"));
        memo->Font().SetStyle(TrpFont::kBold | TrpFont::kUnderline | TrpFont::kStrikeOut);
        memo->Font().SetColor(RGBColor(0x12, 0x34, 0x56));
        memo->Color = RGBColor(0xFF, 0xFF, 0x00);
        memo->Frame().Typ = kAllFrameSides;
        memo->ParagraphGap = 2.5;
        Memo(band, QStringLiteral("N"), 0, 30, 200, 20, QStringLiteral("Plain"))->Font().SetStyle(TrpFont::kItalic);
    });
    const HtmlRun run = ExportHtml(prepared);
    ASSERT_TRUE(run.exported);
    const QString& html = run.main;
    // Bold, underline and strike-out give one text-decoration with both values separated by a
    // blank. The next check rules out a form joined with "|".
    EXPECT_TRUE(html.contains(QStringLiteral(" font-weight: bold; font-style: normal; text-decoration: underline line-through;")))
        << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("underline |")));
    // The default family Arial is followed by its generic family sans-serif, and RGBColor(0x12,
    // 0x34, 0x56) is written as #123456.
    EXPECT_TRUE(html.contains(QStringLiteral(" font-family: \"Arial\", sans-serif;\r\n font-size: 13px;\r\n color: #123456;")));
    EXPECT_TRUE(html.contains(QStringLiteral(" font-style: italic;")));
    EXPECT_TRUE(html.contains(QStringLiteral(" background-color: #FFFF00;")));
    // "transparent" comes from memo N, which has no fill colour of its own.
    EXPECT_TRUE(html.contains(QStringLiteral(" background-color: transparent;")));
    // ParagraphGap 2.5 becomes a text-indent of 2.5px.
    EXPECT_TRUE(html.contains(QStringLiteral("  text-indent: 2.5px;")));
    // kAllFrameSides writes all four border widths at 1px, in black and solid.
    EXPECT_TRUE(html.contains(QStringLiteral(" border-color:#000000; border-style: solid;\r\n border-left-width: 1px;\r\n"
                                             " border-right-width: 1px;\r\n border-top-width: 1px;\r\n"
                                             " border-bottom-width: 1px;")));
    EXPECT_TRUE(html.contains(QStringLiteral(" text-align: Left; vertical-align: Top;")));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta name=\"Generator\" content=\"RedaVedera 4.0\">\r\n")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</body></html>\r\n")));
    // Every line ends with CR LF.
    EXPECT_EQ(Count(html, QStringLiteral("\n")), Count(html, QStringLiteral("\r\n")));
}

// Rows of 20.6, 0.5 and 10 pixels come out as 20, 1 and 10: the fraction is dropped, and a row
// under one pixel is raised to one.
TEST(HtmlExport, RowHeightsAreDividedBy103AndAtLeastOne)
{
    PreparedReport prepared = Pages(1, [](TrpBand& band) {
        Memo(band, QStringLiteral("A"), 0, 0, 100, 20.6, QStringLiteral("a"));
        Memo(band, QStringLiteral("B"), 0, 20.6, 100, 0.5, QString());
        Memo(band, QStringLiteral("C"), 0, 21.1, 100, 10, QStringLiteral("c"));
    });
    const HtmlRun run = ExportHtml(prepared);
    ASSERT_TRUE(run.exported);
    // The pattern has no blank after "height:", so the leading "height: 1px" row, which carries
    // the column widths, is not captured.
    const QRegularExpression row(QStringLiteral("<tr style=\"height:(\\d+)px\">"));
    QStringList heights;
    for (auto it = row.globalMatch(run.main); it.hasNext();)
        heights << it.next().captured(1);
    EXPECT_EQ(heights, QStringList({QStringLiteral("20"), QStringLiteral("1"), QStringLiteral("10")})) << run.main.toStdString();
    // That width row has one empty cell 100 wide, the width of the memos.
    EXPECT_TRUE(run.main.contains(QStringLiteral("<tr style=\"height: 1px\"><td width=\"100\"/></tr>")));
    // The blank memo's cell is shrunk to a 1-pixel font and shows a non-breaking blank.
    EXPECT_TRUE(run.main.contains(QStringLiteral(" style=\"font-size:1px\">&nbsp;</td>")));
}

TEST(HtmlExport, TwoPagesInOneFileAreTwoTablesWithAPageBreak)
{
    // `fill` gets the page number and gives each page's memo its own text, so the check can tell
    // which table a text sits in.
    PreparedReport prepared = Pages(
        2, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QString()); },
        [](int page, TrpBand& band) {
            dynamic_cast<TrpMemoView*>(band.Objects()[0])->SetText(QStringLiteral("Страница %1").arg(page));
        });
    const HtmlRun run = ExportHtml(prepared);
    ASSERT_TRUE(run.exported);
    const QString& html = run.main;
    EXPECT_EQ(Count(html, QStringLiteral("<table")), 2);
    EXPECT_EQ(Count(html, QStringLiteral("</table>")), 2);
    // Only the second table has the page_break class, and the style sheet declares
    // page-break-before for it, so printing starts page 2 on a new sheet. The first table has no
    // such class.
    EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"PageN1\"></a>\r\n<table width=\"200\" border=\"0\" cellspacing=\"0\" "
                                             "cellpadding=\"0\">\r\n<tr style=\"height: 1px\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("</tr>\r\n</table>\r\n<a name=\"PageN2\"></a>\r\n<table width=\"200\" border=\"0\" "
                                             "cellspacing=\"0\" cellpadding=\"0\" class=\"page_break\">\r\n"
                                             "<tr style=\"height: 1px\"><td width=\"200\"/></tr>\r\n")))
        << html.toStdString();
    // The first page's text comes before the second anchor, and the second page's text after it.
    EXPECT_LT(html.indexOf(QStringLiteral("Страница 1")), html.indexOf(QStringLiteral("PageN2")));
    EXPECT_GT(html.indexOf(QStringLiteral("Страница 2")), html.indexOf(QStringLiteral("PageN2")));
    EXPECT_TRUE(html.contains(QStringLiteral(".page_break {page-break-before: always;}")));
    // One file holds both pages, and no other file is written.
    EXPECT_EQ(run.files, QStringList{QStringLiteral("rep.html")});
}

TEST(HtmlExport, LinksToAPageInOneFileAndInPageFiles)
{
    const auto build = [](TrpBand& band) {
        Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("к странице 3"))->URL = QStringLiteral("@3");
    };
    struct Case {
        const char* name;
        std::function<void(TrpHTMLExport&)> set;
        QString page;   // the file to read, relative
        QString href;
    };
    const Case cases[] = {
        {"one file", {}, QStringLiteral("rep.html"), QStringLiteral("#PageN3")},
        {"page files", [](TrpHTMLExport& f) { f.Multipage = true; }, QStringLiteral("rep.files/1.html"),
         QStringLiteral("3.html")},
        {"page files beside the export file",
         [](TrpHTMLExport& f) {
             f.Multipage = true;
             f.PicsInSameFolder = true;
         },
         QStringLiteral("rep.1.html"), QStringLiteral("rep.3.html")},
        {"with a target",
         [](TrpHTMLExport& f) { f.URLTarget = QStringLiteral("_blank"); },
         QStringLiteral("rep.html"), QStringLiteral("#PageN3\" target=\"_blank")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh three-page report for each case, so one case's export leaves nothing behind for
        // the next.
        PreparedReport prepared = Pages(3, build);
        const HtmlRun run = ExportHtml(prepared, c.set);
        ASSERT_TRUE(run.exported);
        const QString page = run.Read(c.page);
        EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"") + c.href + QStringLiteral("\">к странице 3</a></td>")))
            << page.toStdString();
    }
}

TEST(HtmlExport, PageAndPictureFilesAndTheFileList)
{
    const auto build = [](TrpBand& band) {
        Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("Текст"));
        // The view is made with the band as its parent, and BmpBytes supplies its data, which the
        // default type writes out as PNG.
        auto* picture = new TrpPictureView(&band);
        picture->SetName(QStringLiteral("Logo"));
        picture->SetBounds(220, 0, 32, 32);
        TrpPicture bmp;
        bmp.SetData(QStringLiteral("BMP"), BmpBytes());
        picture->SetPicture(bmp);
    };
    struct Case {
        const char* name;
        std::function<void(TrpHTMLExport&)> set;
        QStringList files;
        QString page;
        QString src;
    };
    // The logo of both pages is one file, which both pages show.
    const Case cases[] = {
        {"one file, pictures in their folder", {},
         {QStringLiteral("rep.files/img0.png"), QStringLiteral("rep.html")},
         QStringLiteral("rep.html"), QStringLiteral("rep.files/img0.png")},
        {"pictures beside the export file", [](TrpHTMLExport& f) { f.PicsInSameFolder = true; },
         {QStringLiteral("rep.html"), QStringLiteral("rep.img0.png")},
         QStringLiteral("rep.html"), QStringLiteral("rep.img0.png")},
        {"JPEG pictures", [](TrpHTMLExport& f) { f.PictureType = gpJPG; },
         {QStringLiteral("rep.files/img0.jpg"), QStringLiteral("rep.html")},
         QStringLiteral("rep.html"), QStringLiteral("rep.files/img0.jpg")},
        {"a metafile type: the page shows PNG, the metafile beside it", [](TrpHTMLExport& f) { f.PictureType = gpEMF; },
         {QStringLiteral("rep.files/img0.emf"), QStringLiteral("rep.files/img0.png"), QStringLiteral("rep.html")},
         QStringLiteral("rep.html"), QStringLiteral("rep.files/img0.png")},
        {"page files with the navigator",
         [](TrpHTMLExport& f) {
             f.Multipage = true;
             f.Navigator = true;
         },
         {QStringLiteral("rep.files/1.html"), QStringLiteral("rep.files/2.html"), QStringLiteral("rep.files/img0.png"),
          QStringLiteral("rep.files/nav.html"), QStringLiteral("rep.html")},
         QStringLiteral("rep.files/2.html"), QStringLiteral("img0.png")},
        {"one file with the navigator", [](TrpHTMLExport& f) { f.Navigator = true; },
         {QStringLiteral("rep.files/img0.png"), QStringLiteral("rep.files/main.html"),
          QStringLiteral("rep.files/nav.html"), QStringLiteral("rep.html")},
         QStringLiteral("rep.files/main.html"), QStringLiteral("img0.png")},
        {"no pictures", [](TrpHTMLExport& f) { f.ExportPictures = false; }, {QStringLiteral("rep.html")},
         QStringLiteral("rep.html"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedReport prepared = Pages(2, build);
        const HtmlRun run = ExportHtml(prepared, c.set);
        ASSERT_TRUE(run.exported) << prepared.Report().Errors().join(u'\n').toStdString();
        // Both the filter's list and the disk are compared with the expected files, so a file
        // written but not listed, or listed but not written, fails.
        EXPECT_EQ(run.files, c.files);
        EXPECT_EQ(FilesUnder(run.folder->path()), c.files);
        const QString page = run.Read(c.page);
        // An empty src means the case turns pictures off, and the page must then hold no img tag
        // at all.
        if (c.src.isEmpty())
            EXPECT_FALSE(page.contains(QStringLiteral("<img"))) << page.toStdString();
        else
            EXPECT_TRUE(page.contains(QStringLiteral("<img src=\"") + c.src + QStringLiteral("\" width=\"")))
                << page.toStdString();
    }
}

// A style's font family with what a reader without it draws instead: the family an old
// character-set name stands for, then the generic family of the face drawn here, as the face's
// own tables class it (Liberation Mono and DejaVu Sans Mono are fixed-pitch, Liberation Serif
// and DejaVu Serif serif faces, Liberation Sans, Carlito and DejaVu Sans, the face of a name
// nothing stands for, sans serif). Under the C and the Russian locale.
class HtmlFontFamilies : public testsupport::UnderLocale {};

// Each memo is named after its family with the blanks removed and placed 25 pixels below the one
// before. Each also has a different family and style, so each gets its own style rule.
TEST_P(HtmlFontFamilies, FollowAFamilyTheReaderMayLack)
{
    struct Case {
        const char* Font;
        uint32_t Style;
        const char* Expected;
    };
    const Case cases[] = {
        {"Courier New Cyr", 0, R"("Courier New Cyr", "Courier New", monospace)"},
        {"Courier New", TrpFont::kBold, R"("Courier New", monospace)"},
        {"Arial Cyr", TrpFont::kItalic, R"("Arial Cyr", "Arial", sans-serif)"},
        {"Times New Roman Cyr", 0, R"("Times New Roman Cyr", "Times New Roman", serif)"},
        {"Times New Roman", TrpFont::kBold | TrpFont::kItalic, R"("Times New Roman", serif)"},
        {"DejaVu Sans Mono", 0, R"("DejaVu Sans Mono", monospace)"},
        {"DejaVu Serif", 0, R"("DejaVu Serif", serif)"},
        {"Calibri", 0, R"("Calibri", sans-serif)"},
        {"No Such Family 42", 0, R"("No Such Family 42", sans-serif)"},
    };
    PreparedReport prepared = Pages(1, [&](TrpBand& band) {
        double top = 0;
        for (const Case& c : cases) {
            TrpMemoView* memo = Memo(band, QString::fromLatin1(c.Font).remove(u' '), 0, top, 300, 20,
                                     QStringLiteral("Итого 0,5"));
            memo->Font().SetName(QString::fromLatin1(c.Font));
            memo->Font().SetStyle(c.Style);
            top += 25;
        }
    });
    const HtmlRun run = ExportHtml(prepared);
    ASSERT_TRUE(run.exported);
    // "." does not match a line break, so each capture is the family list of one declaration line.
    static const QRegularExpression kFamily(QStringLiteral(" font-family: (.*);\r\n"));
    QStringList written;
    for (QRegularExpressionMatchIterator it = kFamily.globalMatch(run.main); it.hasNext();)
        written << it.next().captured(1);
    // Each expected list must appear somewhere, in any order. The count check then rules out extra
    // or repeated font-family declarations: nine memos give exactly nine.
    for (const Case& c : cases)
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.Expected))) << c.Expected << "\n"
                                                                    << written.join(u'\n').toStdString();
    EXPECT_EQ(written.size(), static_cast<qsizetype>(std::size(cases)));
}

// Runs the whole test once under each locale that UnderLocale supplies.
DAX_INSTANTIATE_UNDER_LOCALES(HtmlFontFamilies);

TEST(HtmlExport, NamesAndAddressesCannotBreakOutOfTheirPlace)
{
    PreparedReport prepared = Pages(1, [](TrpBand& band) {
        TrpMemoView* memo = Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("a < b & \"c\" > d"));
        memo->Font().SetName(QStringLiteral("Ari\"al</style>"));
        memo->URL = QStringLiteral("http://example.org/?q=\"<x>");
    });
    // A report name with quotes, a tag and an ampersand is used to check the title's escaping.
    prepared.Report().ReportOptions().Name = QStringLiteral("Отчет \"A\" <b>&</title>");
    const HtmlRun run = ExportHtml(prepared, [](TrpHTMLExport& f) {
        f.URLTarget = QStringLiteral("_blank\" onclick=\"alert(1)");
    });
    ASSERT_TRUE(run.exported);
    const QString& html = run.main;
    struct Case {
        const char* name;
        QString expected;
    };
    // Text and attribute values use entities for quote, ampersand and angle brackets. The font
    // name inside the style sheet is written with CSS escapes instead: a backslash before the
    // quote, and "<" as \3C followed by a blank.
    const Case cases[] = {
        {"title", QStringLiteral("<title>Отчет &quot;A&quot; &lt;b&gt;&amp;&lt;/title&gt;</title>")},
        {"font name", QStringLiteral(" font-family: \"Ari\\\"al\\3C /style>\", sans-serif;")},
        {"address", QStringLiteral("<a href=\"http://example.org/?q=&quot;&lt;x&gt;\"")},
        {"target", QStringLiteral(" target=\"_blank&quot; onclick=&quot;alert(1)\">")},
        {"text", QStringLiteral(">a &lt; b &amp; &quot;c&quot; &gt; d</a></td>")},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(html.contains(c.expected)) << c.name << "\n" << html.toStdString();
    // Only the style sheet's own closing tag is left: the one in the font name was escaped.
    EXPECT_EQ(Count(html, QStringLiteral("</style>")), 1);
}

TEST(HtmlExport, AViewLargerThanItsPageIsDrawnAtWhatThePageShows)
{
    // An ellipse of 20000 x 20000 pixels: drawn whole it took 1.2 GB; now its picture fits
    // the page (A4 without margins) and the browser shows it at the object's size.
    PreparedReport prepared = Pages(
        1, [](TrpBand& band) { AddShape(&band, QStringLiteral("Huge"), skEllipse, 0, 0, 20000, 20000, 0x3366CC); });
    const HtmlRun run = ExportHtml(prepared);
    ASSERT_TRUE(run.exported) << prepared.Report().Errors().join(u'\n').toStdString();
    // The 20000-pixel ellipse is given 20001 as its width and height attributes.
    EXPECT_TRUE(run.main.contains(QStringLiteral("width=\"20001\" height=\"20001\"")));
    const QImage picture(run.Path(QStringLiteral("rep.files/img0.png")));
    ASSERT_FALSE(picture.isNull());
    // The picture file is 795 by 795 pixels, the page's width rather than the object's 20000. The
    // browser scales it up through the attributes checked above.
    EXPECT_EQ(picture.width(), 795);
    EXPECT_EQ(picture.height(), 795);
    // Blue inside the ellipse.
    EXPECT_EQ(picture.pixelColor(397, 397), QColor(0x33, 0x66, 0xCC));
}

// Only http and https, in either case, mailto, and "@n" page links become anchors. A leading
// blank, a tab inside the scheme, any other scheme or a bare path leaves plain text. The "&" of a
// query is written as &amp;.
TEST(HtmlExport, OnlyWebMailAndTheReportsOwnLinksAreLive)
{
    struct Case {
        const char* url;
        const char* href; // nullptr: the text stays plain
    };
    const Case cases[] = {
        {"javascript:alert(1)", nullptr},
        {"JavaScript:alert(document.cookie)", nullptr},
        {" javascript:alert(1)", nullptr},
        {"java\tscript:alert(1)", nullptr},
        {"vbscript:msgbox(1)", nullptr},
        {"data:text/html,<script>alert(1)</script>", nullptr},
        {"file:///etc/passwd", nullptr},
        {"/usr/bin/xterm", nullptr},
        {" http://example.org/", nullptr},
        {"http://example.org/a", "http://example.org/a"},
        {"HTTPS://example.org/b?c=1&d=2", "HTTPS://example.org/b?c=1&amp;d=2"},
        {"mailto:user@example.org", "mailto:user@example.org"},
        {"@1", "#PageN1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        PreparedReport prepared = Pages(1, [&](TrpBand& band) {
            Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("Ссылка"))->URL = QString::fromUtf8(c.url);
        });
        const HtmlRun run = ExportHtml(prepared);
        ASSERT_TRUE(run.exported);
        // A refused URL must leave no anchor at all, and the text closes its cell directly.
        if (c.href == nullptr) {
            EXPECT_EQ(Count(run.main, QStringLiteral("<a href")), 0) << run.main.toStdString();
            EXPECT_TRUE(run.main.contains(QStringLiteral(">Ссылка</td>")));
        } else {
            EXPECT_TRUE(run.main.contains(QStringLiteral("<a href=\"") + QString::fromUtf8(c.href) +
                                          QStringLiteral("\">Ссылка</a>")))
                << run.main.toStdString();
        }
    }
}

TEST(HtmlExport, TextRulesOfTheTagParserAndLineBreaks)
{
    // Initialised here because TextToHTML is called directly, before any filter is made.
    ExportRuntime::init();
    struct Case {
        const char* name;
        QString text;
        QString html;
    };
    // Any of CR LF, LF or CR gives one <br>, so two CR LF give two. <strike> becomes <s>, and a
    // font colour becomes a span with lower-case hex. A "<" that opens no known tag is escaped.
    // Bold running across a line break is closed before the <br> and opened again after it.
    // Control characters are dropped, except tab.
    const Case cases[] = {
        {"CR LF", QStringLiteral("a\r\nb"), QStringLiteral("a<br>b")},
        {"lone LF", QStringLiteral("a\nb"), QStringLiteral("a<br>b")},
        {"lone CR", QStringLiteral("a\rb"), QStringLiteral("a<br>b")},
        {"empty line kept", QStringLiteral("a\r\n\r\nb"), QStringLiteral("a<br><br>b")},
        {"bold", QStringLiteral("<b>x</b> y"), QStringLiteral("<b>x</b> y")},
        {"all four, innermost bold",
         QStringLiteral("<strike><u><i><b>x</b></i></u></strike>"), QStringLiteral("<s><u><i><b>x</b></i></u></s>")},
        {"colour", QStringLiteral("<font color=\"#FF8000\">r</font>g"), QStringLiteral("<span style=\"color:#ff8000\">r</span>g")},
        {"not a tag", QStringLiteral("<5 and a < b"), QStringLiteral("&lt;5 and a &lt; b")},
        {"entities", QStringLiteral("\"&\""), QStringLiteral("&quot;&amp;&quot;")},
        {"Russian", QStringLiteral("Часовые <b>данные</b>"), QStringLiteral("Часовые <b>данные</b>")},
        {"bold across a line break", QStringLiteral("<b>a\r\nb</b>"), QStringLiteral("<b>a</b><br><b>b</b>")},
        {"control characters left out", QStringLiteral("a\u0001b\u000Bc\u000C\u001Fd\u007F\u0085e\tf"),
         QStringLiteral("abcde\tf")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrpHTMLExport::TextToHTML(c.text), c.html) << c.name;

    // Memo lines, however they were broken, reach the page as "<br>".
    PreparedReport prepared = Pages(1, [](TrpBand& band) {
        // The three lines are broken by LF and by a lone CR, and both kinds reach the page as
        // "<br>".
        Memo(band, QStringLiteral("M"), 0, 0, 200, 40, QStringLiteral("первая\nвторая\rтретья"));
    });
    const HtmlRun run = ExportHtml(prepared);
    ASSERT_TRUE(run.exported);
    EXPECT_TRUE(run.main.contains(QStringLiteral(">первая<br>вторая<br>третья</td>"))) << run.main.toStdString();
}

TEST(HtmlExport, MemosReadRightToLeftGiveTheirCellsThatDirection)
{
    PreparedReport prepared = Pages(1, [](TrpBand& band) {
        Memo(band, QStringLiteral("R"), 0, 0, 200, 20, QStringLiteral("שלום עולם"))->RTLReading = true;
        Memo(band, QStringLiteral("L"), 200, 0, 200, 20, QStringLiteral("слева"));
        TrpMemoView* linked = Memo(band, QStringLiteral("U"), 0, 20, 200, 20, QStringLiteral("مرحبا"));
        linked->RTLReading = true;
        linked->URL = QStringLiteral("https://example.com/");
    });
    // Runs with and without styles, so dir must come from the cell itself and not from a style
    // class.
    for (const bool styles : {true, false}) {
        SCOPED_TRACE(styles ? "styles" : "no styles");
        const HtmlRun run = ExportHtml(prepared, [&](TrpHTMLExport& f) { f.ExportStyles = styles; });
        ASSERT_TRUE(run.exported);
        // Each cell opening with its attributes, by the text it holds.
        const QRegularExpression cell(QStringLiteral("<td([^>]*)>(?:<a [^>]*>)?([^<]*)"));
        QMap<QString, QString> attributes;
        for (auto it = cell.globalMatch(run.main); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            attributes[m.captured(2)] = m.captured(1);
        }
        // For the plain right-to-left cell, dir is the last attribute. For the linked cell it only
        // has to be present. The left-to-right cell has none.
        EXPECT_TRUE(attributes.value(QStringLiteral("שלום עולם")).endsWith(QStringLiteral(" dir=\"rtl\"")))
            << run.main.toStdString();
        EXPECT_TRUE(attributes.value(QStringLiteral("مرحبا")).contains(QStringLiteral(" dir=\"rtl\"")));
        ASSERT_TRUE(attributes.contains(QStringLiteral("слева")));
        EXPECT_FALSE(attributes.value(QStringLiteral("слева")).contains(QStringLiteral("dir=")));
    }
}

TEST(HtmlExport, ControlCharactersNeverReachTheDocument)
{
    // An HTML document may hold no control character but tab, LF and CR, not even as a
    // character reference; a memo or a report name with one (read from an instrument's text,
    // say) made a document that browsers show with boxes and validators reject.
    const QString controls = QStringLiteral("\u0001\u0008\u000B\u000C\u001B\u001F\u007F\u0085\u009F");
    PreparedReport prepared = Pages(1, [&](TrpBand& band) {
        Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("до") + controls + QStringLiteral("после"));
        Memo(band, QStringLiteral("L"), 0, 20, 200, 20, QStringLiteral("ссылка"))->URL =
            QStringLiteral("http://example.org/") + controls;
    });
    prepared.Report().ReportOptions().Name = QStringLiteral("Отчет") + controls;
    const HtmlRun run = ExportHtml(prepared);
    ASSERT_TRUE(run.exported);
    QFile file(run.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    // Checks each UTF-16 unit. Below 0x20 only tab, LF and CR pass, and the whole range 0x7F to
    // 0x9F is refused, which covers U+0085 and U+009F in the input.
    for (const QChar c : html) {
        const bool allowed = c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r';
        EXPECT_TRUE(allowed && !(c.unicode() >= 0x7F && c.unicode() <= 0x9F)) << "U+" << std::hex << int{c.unicode()};
    }
    // The control characters are removed, not replaced, so the texts on either side meet.
    EXPECT_TRUE(html.contains(QStringLiteral(">допосле</td>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Отчет</title>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"http://example.org/\">ссылка</a>"))) << html.toStdString();
}

TEST(HtmlExport, TheNavigatorCarriesTheReportNameAsUtf8PercentCodes)
{
    struct Case {
        QString name;
        QString encoded;
    };
    // The name's UTF-8 bytes are percent-coded, and so are the blank, "/" and "." (%20, %2F, %2E),
    // while ASCII letters and digits are kept. The emoji is one code point of four UTF-8 bytes, so
    // it gives four codes.
    const Case cases[] = {
        {QStringLiteral("Отчёт"), QStringLiteral("%D0%9E%D1%82%D1%87%D1%91%D1%82")},
        {QStringLiteral("a b/1.zi3"), QStringLiteral("a%20b%2F1%2Ezi3")},
        {QStringLiteral("😀"), QStringLiteral("%F0%9F%98%80")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrpHTMLExport::EncodeReportName(c.name), c.encoded);

    PreparedReport prepared = Pages(2, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("x")); });
    // The report's file name has a folder in front. The navigator's rpRepName carries only the
    // part after the last "/", coded as above.
    prepared.Report().SetFileName(QStringLiteral("/reports/Архив.zi3"));
    const HtmlRun run = ExportHtml(prepared, [](TrpHTMLExport& f) {
        f.Multipage = true;
        f.Navigator = true;
        f.ReportPath = QStringLiteral("/reports/");
    });
    ASSERT_TRUE(run.exported);
    const QString navigator = run.Read(QStringLiteral("rep.files/nav.html"));
    EXPECT_TRUE(navigator.contains(QStringLiteral("var rpRepName = \"%D0%90%D1%80%D1%85%D0%B8%D0%B2%2Ezi3\";")))
        << navigator.toStdString();
    EXPECT_TRUE(navigator.contains(QStringLiteral("var rpPgCnt = 2;")));
    EXPECT_TRUE(navigator.contains(QStringLiteral("var rpMultipage = 1;")));
    EXPECT_TRUE(navigator.contains(QStringLiteral("value=\"Начало\"")));
    EXPECT_TRUE(navigator.contains(QStringLiteral("Всего страниц: ")));
    EXPECT_FALSE(navigator.contains(QStringLiteral("bRefresh")));
    // With page files and the navigator, the main file is a frameset: the navigator in topFrame
    // and page 1 in mainFrame.
    EXPECT_TRUE(run.main.contains(QStringLiteral("<frame name=\"topFrame\" src=\"rep.files/nav.html\" noresize scrolling=\"no\">")));
    EXPECT_TRUE(run.main.contains(QStringLiteral("<frame name=\"mainFrame\" src=\"rep.files/1.html\">")));
}

TEST(HtmlExport, TemplatesReplaceTheNavigatorAndTheFrameset)
{
    PreparedReport prepared = Pages(1, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("x")); });
    QString navigatorArguments;
    const HtmlRun run = ExportHtml(prepared, [&](TrpHTMLExport& f) {
        f.Navigator = true;
        f.UseTemplates = true;
        f.PicsInSameFolder = true;
        // Records the arguments the navigator template hook receives. Traced here: an empty first
        // argument, multipage 0, 1 page, the prefix "rep." and 1 for the same folder. Its text
        // becomes the whole of rep.nav.html.
        f.OnGetNavTemplate = [&](const QString& name, bool multipage, QString& text, int32_t pages, const QString& path,
                                 bool same) {
            navigatorArguments = QStringLiteral("%1|%2|%3|%4|%5").arg(name).arg(multipage).arg(pages).arg(path).arg(same);
            text = QStringLiteral("навигатор");
        };
        // The main template's text replaces the main file, so rep.html holds just the prefix
        // "rep.", and the tables go to rep.main.html.
        f.OnGetMainTemplate = [](const QString&, const QString& prefix, QString& text, bool) { text = prefix; };
    });
    ASSERT_TRUE(run.exported);
    EXPECT_EQ(navigatorArguments, QStringLiteral("|0|1|rep.|1"));
    EXPECT_EQ(run.Read(QStringLiteral("rep.nav.html")), QStringLiteral("навигатор"));
    EXPECT_EQ(run.main, QStringLiteral("rep."));
    EXPECT_TRUE(run.Read(QStringLiteral("rep.main.html")).contains(QStringLiteral("<table")));
}

TEST(HtmlExport, AnUnwritableFolderIsAnErrorLineAndNoHalfFile)
{
    PreparedReport prepared = Pages(2, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("x")); });
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(target));
    // Makes the folder read-only for the lifetime of `locked`. The test is skipped where the file
    // system cannot do that.
    testsupport::ReadOnlyFolder locked(target.toStdString());
    if (!locked.Ok())
        GTEST_SKIP() << "the file system cannot make a folder read-only";
    for (const bool multipage : {false, true}) {
        SCOPED_TRACE(multipage ? "page files" : "one file");
        // Errors are cleared on each pass, so each pass counts only its own lines.
        prepared.Report().ClearErrors();
        auto filter = TrpCustomExportFilter::CreateNoRegister<TrpHTMLExport>();
        filter->ShowDialog = false;
        filter->ShowProgress = false;
        filter->Multipage = multipage;
        filter->FileName = target + QStringLiteral("/rep.html");
        prepared.Report().EngineOptions().NewSilentMode = simSilent;
        prepared.Report().Export(filter.get());
        const QStringList errors = prepared.Report().Errors();
        // One line per file attempted: each page file, or the one document.
        ASSERT_EQ(errors.size(), multipage ? 2 : 1) << errors.join(u'\n').toStdString();
        for (const QString& error : errors)
            EXPECT_TRUE(error.startsWith(QStringLiteral("Файл «") + target)) << error.toStdString();
        // Nothing is listed and nothing is left on disk, in either mode.
        EXPECT_TRUE(filter->Files()->isEmpty());
        EXPECT_TRUE(FilesUnder(target).isEmpty());
    }
}

TEST(HtmlExport, AStreamGetsOneDocumentWithoutPictures)
{
    // Two pages, each with a memo and a picture view that has no picture set.
    PreparedReport prepared = Pages(2, [](TrpBand& band) {
        Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("в поток"));
        auto* picture = new TrpPictureView(&band);
        picture->SetBounds(220, 0, 32, 32);
    });
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    auto filter = TrpCustomExportFilter::CreateNoRegister<TrpHTMLExport>();
    filter->ShowDialog = true; // a stream needs no window
    filter->ShowProgress = false;
    filter->Multipage = true;
    filter->Navigator = true;
    filter->Stream = &buffer;
    // Into a stream, both pages go into one document without img tags, and Export clears Multipage
    // and Navigator on the filter.
    ASSERT_TRUE(prepared.Report().Export(filter.get()));
    const QString html = QString::fromUtf8(buffer.data());
    EXPECT_EQ(Count(html, QStringLiteral("в поток")), 2);
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    EXPECT_FALSE(filter->Multipage);
    EXPECT_FALSE(filter->Navigator);
}

TEST(HtmlExport, OptionsAndDefaults)
{
    ExportRuntime::init();
    auto filter = TrpCustomExportFilter::CreateNoRegister<TrpHTMLExport>();
    EXPECT_EQ(filter->GetDescription(), QStringLiteral("Документ HTML (табличный)"));
    EXPECT_EQ(filter->FilterDesc, QStringLiteral("Файл HTML (*.html)|*.html"));
    EXPECT_EQ(filter->DefaultExt, QStringLiteral(".html"));
    EXPECT_TRUE(filter->FixedWidth);
    EXPECT_TRUE(filter->ExportPictures);
    EXPECT_TRUE(filter->ExportStyles);
    EXPECT_TRUE(filter->EmptyLines);
    EXPECT_EQ(filter->PictureType, gpPNG);
    // The default document opening is four lines, and the closing is the single line checked at
    // the end of StyleRulesWriteTheMendedDeclarations.
    EXPECT_EQ(filter->HTMLDocumentBegin.size(), 4);
    EXPECT_EQ(filter->HTMLDocumentEnd, QStringList{QStringLiteral("</body></html>")});
    filter->Centered = true;
    filter->Print = true;
    filter->DataOnly = true;
    // ApplyDeviceFrameSettings clears Centered, Print and DataOnly, and leaves ShowProgress on.
    ApplyDeviceFrameSettings(*filter);
    EXPECT_FALSE(filter->Centered);
    EXPECT_FALSE(filter->Print);
    EXPECT_FALSE(filter->DataOnly);
    EXPECT_TRUE(filter->ShowProgress);
    // Each listed property must be registered under this exact name.
    const RegisteredClass* registered = PropertyRegistry::Global().FindByName(u"TrpHTMLExport");
    ASSERT_NE(registered, nullptr);
    for (const char* name : {"OpenAfterExport", "FixedWidth", "ExportPictures", "PicsInSameFolder", "ExportStyles",
                             "Navigator", "Multipage", "MozillaFrames", "AbsLinks", "Background", "Centered",
                             "EmptyLines", "HTMLDocumentBegin", "HTMLDocumentBody", "HTMLDocumentEnd", "URLTarget", "Print",
                             "PictureType", "FileName", "ShowProgress"})
        EXPECT_NE(registered->Find(QString::fromLatin1(name)), nullptr) << name;
}

// rptool export --format html on the archive fixture, as a user runs it: Python's HTML parser
// lays out every table, and every cell matches rptool matrix's placement at its position.
TEST(HtmlExport, RptoolExportMatchesTheMatrixCellForCell)
{
    QTemporaryDir folder;
    const std::string rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    const std::string tools = QFileInfo(QStringLiteral(DAX_EXPORT_TOOLS)).absoluteFilePath().toStdString();
    const std::string t = folder.path().toStdString();
    std::string output;
    // The archive fixture is prepared with hours.csv as its Hours data, and this same a.zp3 feeds
    // the HTML export, the matrix and the page-file exports below.
    ASSERT_EQ(testsupport::RunCommand("'" + rptool + "' prepare '" + data + "/archive.zi3' --csv Hours='" + data
                                          + "/hours.csv' --out '" + t + "/a.zp3'",
                                      output),
              0)
        << output;
    ASSERT_EQ(testsupport::RunCommand("'" + rptool + "' export '" + t + "/a.zp3' --format html --out '" + t + "/h/r.html'",
                                      output),
              0)
        << output;
    // The shell redirect writes the matrix to m.txt, which the checker reads through --matrix.
    ASSERT_EQ(testsupport::RunCommand("'" + rptool + "' matrix '" + t + "/a.zp3' > '" + t + "/m.txt'", output), 0)
        << output;
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + tools + "/check_html_tables.py' '" + t + "/h/r.html' --matrix '"
                                          + t + "/m.txt'",
                                      output),
              0)
        << output;
    // "tables=20" matches the 20 page files expected below, one table per page.
    EXPECT_NE(output.find("ok tables=20 "), std::string::npos) << output;
    const QString html = ReadText(folder.filePath(QStringLiteral("h/r.html")));
    EXPECT_TRUE(html.contains(QStringLiteral("Часовые данные")));
    EXPECT_FALSE(html.contains(QStringLiteral("underline |")));

    ASSERT_EQ(testsupport::RunCommand("'" + rptool + "' export '" + t + "/a.zp3' --format html --set Multipage=True "
                                          "--set Navigator=True --out '" + t + "/m/r.html'",
                                      output),
              0)
        << output;
    // With no pictures in the fixture, page files and the navigator give only nav.html, 20
    // numbered pages and the frameset.
    QStringList expected{QStringLiteral("r.files/nav.html"), QStringLiteral("r.html")};
    for (int page = 1; page <= 20; ++page)
        expected << QStringLiteral("r.files/%1.html").arg(page);
    expected.sort();
    EXPECT_EQ(FilesUnder(folder.filePath(QStringLiteral("m"))), expected);
    for (int page = 1; page <= 20; ++page) {
        // Each page file is checked on its own, without a matrix, only for its table layout.
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + tools + "/check_html_tables.py' '" + t + "/m/r.files/"
                                              + std::to_string(page) + ".html'",
                                          output),
                  0)
            << page << output;
    }
    // A property the filter does not have is refused, and nothing is written.
    EXPECT_EQ(testsupport::RunCommand("'" + rptool + "' export '" + t + "/a.zp3' --format html --set Colour=1 --out '" + t
                                          + "/x/r.html' 2>&1",
                                      output),
              2);
    EXPECT_NE(output.find("Colour"), std::string::npos) << output;
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("x"))));
    // So is a picture type the enumeration does not know.
    EXPECT_EQ(testsupport::RunCommand("'" + rptool + "' export '" + t + "/a.zp3' --format html --set PictureType=gpXYZ --out '"
                                          + t + "/x/r.html'",
                                      output),
              2);
    EXPECT_NE(output.find("\"gpXYZ\" is no element of TrpPictureType"), std::string::npos) << output;
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("x"))));
    // Lists of lines take their text.
    ASSERT_EQ(testsupport::RunCommand("'" + rptool + "' export '" + t + "/a.zp3' --format html --pages 2 --set "
                                          "'HTMLDocumentBody=<p>Шапка</p>' --set ExportStyles=False --out '" + t + "/b/r.html'",
                                      output),
              0)
        << output;
    const QString body = ReadText(folder.filePath(QStringLiteral("b/r.html")));
    EXPECT_TRUE(body.contains(QStringLiteral("\r\n<p>Шапка</p>\r\n<a name=\"PageN1\"></a>"))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("<style")));
    EXPECT_TRUE(body.contains(QStringLiteral("Страница 2 из 20")));
    EXPECT_FALSE(body.contains(QStringLiteral("Страница 1 из 20")));
}

TEST(HtmlExport, OpenAfterExportOpensTheDocumentOrTheFirstPage)
{
    struct Case {
        const char* name;
        std::function<void(TrpHTMLExport&)> set;
        QString opened; // relative to the folder
    };
    const Case cases[] = {
        {"one file", {}, QStringLiteral("rep.html")},
        {"page files", [](TrpHTMLExport& f) { f.Multipage = true; }, QStringLiteral("rep.files/1.html")},
        {"page files in the frameset",
         [](TrpHTMLExport& f) {
             f.Multipage = true;
             f.Navigator = true;
         },
         QStringLiteral("rep.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recording UI is made before the export, so the single open request it records is
        // read after the run.
        reporttest::RecordingReportUi ui;
        PreparedReport prepared = Pages(1, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("x")); });
        const HtmlRun run = ExportHtml(prepared, [&](TrpHTMLExport& f) {
            f.OpenAfterExport = true;
            if (c.set)
                c.set(f);
        });
        ASSERT_TRUE(run.exported);
        // The document opened is the file itself in one file, the first page file for page files
        // alone, and the frameset once the navigator is on. It is given as a file URL.
        EXPECT_EQ(ui.OpenedUrls, QStringList{QUrl::fromLocalFile(run.Path(c.opened)).toString()});
    }
}

TEST(HtmlExport, DocumentOptions)
{
    const auto build = [](TrpBand& band) {
        TrpMemoView* memo = Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("<b>жирный</b>"));
        // AllowHTMLTags is off, yet <b> still reaches the cell as a tag in every case below.
        memo->AllowHTMLTags = false; // tags are read all the same
    };
    struct Case {
        const char* name;
        std::function<void(TrpHTMLExport&)> set;
        QStringList present;
        QStringList absent;
    };
    // By default the table is fixed at the band's 200 pixels and the cell has class s0. Print adds
    // a script before the title. Centered with FixedWidth off gives align="center" and no width.
    // Without styles there is no style sheet and no class, and the body lines follow the body tag.
    const Case cases[] = {
        {"defaults", {},
         {QStringLiteral("<table width=\"200\" border=\"0\""), QStringLiteral(" class=\"s0\"><b>жирный</b></td>"),
          QStringLiteral("<style type=\"text/css\">")},
         {QStringLiteral("parent.print()"), QStringLiteral("align=\"center\"")}},
        {"print, centred, no fixed width",
         [](TrpHTMLExport& f) {
             f.Print = true;
             f.Centered = true;
             f.FixedWidth = false;
         },
         {QStringLiteral("<script language=\"javascript\" type=\"text/javascript\"> parent.focus(); parent.print();</script>\r\n<title>"),
          QStringLiteral("<table align=\"center\" border=\"0\"")},
         {QStringLiteral("<table width=")}},
        {"no styles, own body lines",
         [](TrpHTMLExport& f) {
             f.ExportStyles = false;
             f.HTMLDocumentBody = QStringList{QStringLiteral("<h1>Шапка</h1>")};
         },
         {QStringLiteral("<td><b>жирный</b></td>"), QStringLiteral("text=\"#000000\">\r\n<h1>Шапка</h1>\r\n<a name=\"PageN1\">")},
         {QStringLiteral("<style"), QStringLiteral("class=\"s")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedReport prepared = Pages(1, build);
        const HtmlRun run = ExportHtml(prepared, c.set);
        ASSERT_TRUE(run.exported);
        for (const QString& text : c.present)
            EXPECT_TRUE(run.main.contains(text)) << text.toStdString() << "\n" << run.main.toStdString();
        for (const QString& text : c.absent)
            EXPECT_FALSE(run.main.contains(text)) << text.toStdString();
    }
}

// A report whose objects would make a grid past the matrix's limit: the export reports it and
// writes no file (nothing of that size is allocated).
TEST(HtmlExport, AGridPastTheLimitIsAnErrorLineAndNoFile)
{
    // Memos 1 pixel wide at a step of 2 give each memo four edges of its own: 3000 memos give 6000
    // x 6000 cells, 36,000,000 in all, which the test expects to exceed TrpIEMatrix::kMaxCells.
    PreparedReport prepared = Pages(1, [](TrpBand& band) {
        // 3,000 memos on a diagonal, each with edges of its own: 6,000 x 6,000 cells.
        for (int i = 0; i < 3000; ++i)
            Memo(band, QStringLiteral("M%1").arg(i), i * 2, i * 2, 1, 1, QString());
    });
    const HtmlRun run = ExportHtml(prepared);
    const QStringList errors = prepared.Report().Errors();
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Страницы отчёта дают слишком большую сетку ячеек"))) << errors[0].toStdString();
    // The one error line ends with the limit itself, followed by the word for cells.
    EXPECT_TRUE(errors[0].endsWith(QString::number(TrpIEMatrix::kMaxCells) + QStringLiteral(" ячеек")));
    // Neither the disk nor the filter's list has any file.
    EXPECT_TRUE(FilesUnder(run.folder->path()).isEmpty());
    EXPECT_TRUE(run.files.isEmpty());
}

// The page background is drawn over each page's table, stretched over it as the preview
// stretches it over the page (a body's background picture is tiled at its own size), and one
// picture serves every page that shows it.
TEST(HtmlExport, ThePageBackgroundIsStretchedOverEachPagesTable)
{
    struct Case {
        const char* name;
        std::function<void(TrpHTMLExport&)> set;
        QStringList files;
        QString page;
        QString background; // the tables' background picture, empty for none
        // Left at 0, the page keeps its own paper size.
        double paperWidth = 0, paperHeight = 0; // millimetres; 0 keeps the page's
    };
    const Case cases[] = {
        {"one file", [](TrpHTMLExport& f) { f.Background = true; },
         {QStringLiteral("rep.files/backgrnd.png"), QStringLiteral("rep.html")}, QStringLiteral("rep.html"),
         QStringLiteral("rep.files/backgrnd.png")},
        {"page files, one picture for both",
         [](TrpHTMLExport& f) {
             f.Background = true;
             f.Multipage = true;
         },
         {QStringLiteral("rep.files/1.html"), QStringLiteral("rep.files/2.html"), QStringLiteral("rep.files/backgrnd.png")},
         QStringLiteral("rep.files/2.html"), QStringLiteral("backgrnd.png")},
        {"background off", {}, {QStringLiteral("rep.html")}, QStringLiteral("rep.html"), QString()},
        // Past a picture's 20,000 pixels a side the page is drawn whole at a smaller scale: the
        // picture has the page's shape (it was cut at the bound, and stretched over the page).
        {"a page wider than a background picture", [](TrpHTMLExport& f) { f.Background = true; },
         {QStringLiteral("rep.files/backgrnd.png"), QStringLiteral("rep.html")}, QStringLiteral("rep.html"),
         QStringLiteral("rep.files/backgrnd.png"), 6000, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedReport prepared = Pages(2, [&](TrpBand& band) {
            Memo(band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("x"));
            // The band's parent is its page. The page gets a pale yellow colour, which the
            // centre-pixel check reads back, and the paper size is set only when the case gives
            // one.
            auto* page = dynamic_cast<TrpReportPage*>(band.Parent());
            page->SetColor(RGBColor(0xFF, 0xFF, 0xC0));
            if (c.paperWidth > 0) {
                page->SetPaperWidth(c.paperWidth);
                page->SetPaperHeight(c.paperHeight);
            }
        });
        const HtmlRun run = ExportHtml(prepared, c.set);
        ASSERT_TRUE(run.exported);
        EXPECT_EQ(run.files, c.files);
        EXPECT_EQ(FilesUnder(run.folder->path()), c.files);
        const QString page = run.Read(c.page);
        // No background attribute is written: the picture comes only through each table's style.
        EXPECT_FALSE(page.contains(QStringLiteral(" background="))) << page.toStdString();
        const QString table = QStringLiteral(" style=\"background-image: url(&quot;") + c.background +
                              QStringLiteral("&quot;); background-size: 100% 100%; background-repeat: no-repeat; "
                                             "-webkit-print-color-adjust: exact; print-color-adjust: exact\"");
        if (c.background.isEmpty()) {
            EXPECT_FALSE(page.contains(QStringLiteral("background-image"))) << page.toStdString();
        } else {
            // Each page's table, the second one's too in one file.
            EXPECT_EQ(page.count(table), c.page == QStringLiteral("rep.html") ? 2 : 1) << page.toStdString();
            const QImage picture(run.Path(c.files.filter(QStringLiteral("backgrnd")).value(0)));
            ASSERT_FALSE(picture.isNull());
            // The alpha byte is masked off, so only the page colour 0xFFFFC0 is compared.
            EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() / 2) & 0xFFFFFF, 0xFFFFC0u);
            if (c.paperWidth > 0) {
                EXPECT_EQ(std::max(picture.width(), picture.height()), 20000);
                // For a 6000 by 30 mm page, the picture's longer side is held at 20000 pixels and
                // its shape keeps the ratio of 200, within 1.
                EXPECT_NEAR(double(picture.width()) / picture.height(), c.paperWidth / c.paperHeight, 1);
            }
        }
    }
}
