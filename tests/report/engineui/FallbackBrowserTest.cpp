// Letters the report fonts lack, drawn as a browser draws them: Chromium prints a page of the
// memos of rtl-fallback.zi3 written as HTML (each in its font, weight, slant and direction) to
// PDF, and its glyphs, line by line, are those the preview window draws and the PDF export
// writes, in the same faces (pdf_glyph_lines.py reads all three). The report's own HTML export,
// printed by Chromium, shows them too: a browser finds the fallback face by itself. And memos of
// mixed directions that wrap (rtl-wrap.zi3), ordered line by line as Chromium orders the same
// paragraphs in boxes as wide. Heavy: needs chromium, which scripts/test --heavy installs.

#include "EngineTestSupport.h"
#include "GlyphLines.h"
#include "PreviewProgram.h"
#include "RecordingPaintDevice.h"
#include "RtlFallbackChecks.h"
#include "Subprocess.h"

#include "report/engine/ui/rpPreview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

std::string Quote(const QString& text)
{
    return "'" + text.toStdString() + "'";
}

// The memos as a page of their own: one line each, in the memo's font and style, 16 pixels
// high as the memos' fonts, read in the memo's direction.
QString MemosAsHtml()
{
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                                  "div { white-space: pre; font-size: 16px; height: 30px }</style></head><body>\n");
    for (const enginefixtures::RtlFallbackMemo& memo : enginefixtures::RtlFallbackMemos()) {
        html += QStringLiteral("<div dir=\"%1\" style=\"font-family: '%2'; font-weight: %3; font-style: %4\">%5</div>\n")
                    .arg(memo.RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"), QString::fromLatin1(memo.Font),
                         (memo.Style & kFontStyleBold) ? QStringLiteral("bold") : QStringLiteral("normal"),
                         (memo.Style & kFontStyleItalic) ? QStringLiteral("italic") : QStringLiteral("normal"),
                         QString::fromUtf8(memo.Text).toHtmlEscaped());
    }
    return html + QStringLiteral("</body></html>\n");
}

// The memos of rtl-wrap.zi3 as a page of their own: each paragraph in a box as wide as the
// memo's text, in its font and direction, aligned as the memo.
QString WrapMemosAsHtml()
{
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                                  "div { font-family: 'DejaVu Sans'; font-size: 16px; height: 70px }"
                                  "</style></head><body>\n");
    for (const enginefixtures::RtlWrapMemo& memo : enginefixtures::RtlWrapMemos())
        html += QStringLiteral("<div dir=\"%1\" style=\"width: %2px; text-align: %3\">%4</div>\n")
                    .arg(memo.RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"))
                    .arg(memo.Width - 3)
                    .arg(memo.RightToLeft ? QStringLiteral("right") : QStringLiteral("left"),
                         QString::fromUtf8(memo.Text).toHtmlEscaped());
    return html + QStringLiteral("</body></html>\n");
}

// Chromium's print of a page into `pdf`, in a profile of its own, bounded in time.
void PrintInChromium(const QString& folder, const QString& page, const QString& pdf)
{
    std::string output;
    const std::string chromium = "timeout 180 chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer "
                                 "--user-data-dir=" + Quote(folder + QStringLiteral("/profile")) +
                                 " --print-to-pdf=" + Quote(pdf) + " " + Quote(QStringLiteral("file://") + page);
    testsupport::RunCommand(chromium, output);
    ASSERT_TRUE(QFileInfo::exists(pdf)) << output;
}

std::vector<glyphlines::Line> LinesOfPdf(const QString& pdf)
{
    std::string error;
    const std::vector<glyphlines::Line> lines = glyphlines::OfPdf(DAX_EXPORT_TOOLS, pdf.toStdString(), false, error);
    EXPECT_EQ(error, "") << pdf.toStdString();
    return lines;
}

// A line as family and glyph name, a blank by its name alone: between two words of a fallback
// face the report keeps the blank in that face, where Chromium takes the memo's own.
QString FacedBlanksAside(const glyphlines::Line& line)
{
    QStringList glyphs = glyphlines::Faced(line);
    for (std::size_t g = 0; g < line.size(); ++g)
        if (line[g].Character == QStringLiteral(" "))
            glyphs[static_cast<qsizetype>(g)] = line[g].Name;
    return glyphs.join(u' ');
}

// Two drawings agree line by line on every glyph's family and name, marks included (the weight
// aside: Chromium draws a bold fallback by emboldening the regular face, where the report takes
// the bold face fontconfig has, whose glyphs have the same names). `names` names each line.
void ExpectSameGlyphs(const std::vector<glyphlines::Line>& drawn, const std::vector<glyphlines::Line>& browser,
                      const std::vector<std::string>& names, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(drawn.size(), names.size());
    ASSERT_EQ(browser.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(FacedBlanksAside(drawn[i]).toStdString(), FacedBlanksAside(browser[i]).toStdString()) << names[i];
}

std::vector<std::string> FallbackLineNames()
{
    std::vector<std::string> names;
    for (const enginefixtures::RtlFallbackMemo& memo : enginefixtures::RtlFallbackMemos())
        names.emplace_back(memo.Name);
    return names;
}

// A report file prepared and exported by rptool into `folder`: r.zp3 and r.<format>.
void ExportWithRptool(const QString& report, const QString& folder, const char* format, const QString& out)
{
    std::string output;
    const QString rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath();
    ASSERT_EQ(testsupport::RunCommand(Quote(rptool) + " prepare " + Quote(QFileInfo(report).absoluteFilePath()) +
                                          " --out " + Quote(folder + "/r.zp3"),
                                      output),
              0)
        << output;
    ASSERT_EQ(testsupport::RunCommand(Quote(rptool) + " export " + Quote(folder + "/r.zp3") + " --format " + format +
                                          " --out " + Quote(out),
                                      output),
              0)
        << output;
}

// The glyph lines the preview window, with the program's start-up, draws of a report's page.
std::vector<glyphlines::Line> PreviewLines(const QString& report)
{
    ProgramPreview program;
    program.report.EngineOptions().NewSilentMode = simSilent;
    program.report.LoadFromFile(report);
    std::vector<RecordedOperation> glyphRuns;
    EXPECT_EQ(ShowInPreview(program, true,
                            [&](TrpPreviewForm& form) {
                                // Tall enough for every memo of the page to be in view.
                                form.resize(900, 1200);
                                ProgramPreview::Paint(form);
                                RecordingPaintDevice device(QSize(2000, 2000));
                                form.PreviewControl()->Workspace()->render(&device);
                                glyphRuns = device.GlyphRuns();
                            }),
              1);
    std::string error;
    std::vector<glyphlines::Line> lines = glyphlines::OfDrawing(DAX_EXPORT_TOOLS, glyphRuns, error);
    EXPECT_EQ(error, "");
    return lines;
}

} // namespace

TEST(FallbackBrowser, ThePreviewAndThePdfDrawTheGlyphsChromiumDraws)
{
    std::string output;
    if (testsupport::RunCommand("command -v chromium", output) != 0)
        GTEST_FAIL() << "chromium is not installed: run scripts/test --heavy";
    QTemporaryDir folder;
    const QString t = folder.path();

    // The browser's drawing of the same texts.
    QFile page(t + QStringLiteral("/memos.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(MemosAsHtml().toUtf8());
    page.close();
    PrintInChromium(t, page.fileName(), t + QStringLiteral("/browser.pdf"));
    const std::vector<glyphlines::Line> browser = LinesOfPdf(t + QStringLiteral("/browser.pdf"));

    // The PDF export, through rptool, and the preview window.
    const QString report = kEngineReports + QStringLiteral("rtl-fallback.zi3");
    ExportWithRptool(report, t, "pdf", t + QStringLiteral("/r.pdf"));
    ExpectSameGlyphs(LinesOfPdf(t + QStringLiteral("/r.pdf")), browser, FallbackLineNames(), "the PDF export");
    ExpectSameGlyphs(PreviewLines(report), browser, FallbackLineNames(), "the preview");

    // The HTML export names the report's fonts only; printed, it shows the same glyphs.
    ExportWithRptool(report, t, "html", t + QStringLiteral("/h/r.html"));
    PrintInChromium(t, t + QStringLiteral("/h/r.html"), t + QStringLiteral("/html.pdf"));
    ExpectSameGlyphs(LinesOfPdf(t + QStringLiteral("/html.pdf")), browser, FallbackLineNames(), "the HTML export printed");
}

// Paragraphs of Arabic or Hebrew with Latin words, a comma and a number, read right to left
// (RTLReading) and left to right, each wrapped into two lines: the comma at the end of a first
// line stands where the words of the whole paragraph put it ("الله،" left of its word, before
// "في" on the next line), a number starting the second line on the side its Arabic neighbour
// gives it ("42 کلو" with the digits right of the word), as Chromium orders the same paragraphs
// in boxes as wide. Resolved line by line instead, each of them lands on the other side. And
// lines without a right-to-left letter of their own, ordered by their paragraph all the same:
// numbers after an Arabic word ("400 300." under "200 100 المبالغ"), a Latin last line read right
// to left (".end 2024"), a paragraph of Latin read right to left (".RTL"); drawn left to right
// as typed instead, each of them differs from Chromium's line.
TEST(FallbackBrowser, WrappedMixedDirectionsAreOrderedAsChromiumOrdersThem)
{
    std::string output;
    if (testsupport::RunCommand("command -v chromium", output) != 0)
        GTEST_FAIL() << "chromium is not installed: run scripts/test --heavy";
    QTemporaryDir folder;
    const QString t = folder.path();
    QFile page(t + QStringLiteral("/wrap.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(WrapMemosAsHtml().toUtf8());
    page.close();
    PrintInChromium(t, page.fileName(), t + QStringLiteral("/browser.pdf"));
    const std::vector<glyphlines::Line> browser = LinesOfPdf(t + QStringLiteral("/browser.pdf"));

    std::vector<std::string> names;
    for (const enginefixtures::RtlWrapMemo& memo : enginefixtures::RtlWrapMemos())
        for (const char* line : memo.Lines)
            names.push_back(std::string(memo.Name) + ": " + line);
    const QString report = kEngineReports + QStringLiteral("rtl-wrap.zi3");
    ExportWithRptool(report, t, "pdf", t + QStringLiteral("/r.pdf"));
    ExpectSameGlyphs(LinesOfPdf(t + QStringLiteral("/r.pdf")), browser, names, "the PDF export");
    ExpectSameGlyphs(PreviewLines(report), browser, names, "the preview");
}
