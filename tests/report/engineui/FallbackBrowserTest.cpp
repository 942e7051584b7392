// Letters the report fonts lack, drawn as a browser draws them: Chromium prints a page of the
// memos of rtl-fallback.zi3 written as HTML (each in its font, weight, slant and direction) to
// PDF, and its glyphs, line by line, are those the preview window draws and the PDF export
// writes, in the same faces (pdf_glyph_lines.py reads all three). The report's own HTML export,
// printed by Chromium, shows them too: a browser finds the fallback face by itself. Heavy: needs
// chromium, which scripts/test --heavy installs.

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

// Two drawings agree line by line on every glyph's family and name, marks included (the weight
// aside: Chromium draws a bold fallback by emboldening the regular face, where the report takes
// the bold face fontconfig has, whose glyphs have the same names).
void ExpectSameGlyphs(const std::vector<glyphlines::Line>& drawn, const std::vector<glyphlines::Line>& browser,
                      const char* what)
{
    SCOPED_TRACE(what);
    const std::vector<enginefixtures::RtlFallbackMemo>& memos = enginefixtures::RtlFallbackMemos();
    ASSERT_EQ(drawn.size(), memos.size());
    ASSERT_EQ(browser.size(), memos.size());
    for (std::size_t i = 0; i < memos.size(); ++i)
        EXPECT_EQ(glyphlines::Faced(drawn[i]).join(u' ').toStdString(), glyphlines::Faced(browser[i]).join(u' ').toStdString())
            << memos[i].Name;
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

    // The PDF export, through rptool.
    const QString rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath();
    const QString report = QFileInfo(kEngineReports + QStringLiteral("rtl-fallback.zi3")).absoluteFilePath();
    ASSERT_EQ(testsupport::RunCommand(Quote(rptool) + " prepare " + Quote(report) + " --out " + Quote(t + "/r.zp3"), output),
              0)
        << output;
    ASSERT_EQ(testsupport::RunCommand(Quote(rptool) + " export " + Quote(t + "/r.zp3") + " --format pdf --out " +
                                          Quote(t + "/r.pdf"),
                                      output),
              0)
        << output;
    ExpectSameGlyphs(LinesOfPdf(t + QStringLiteral("/r.pdf")), browser, "the PDF export");

    // The preview window, with the program's start-up.
    ProgramPreview program;
    program.report.EngineOptions().NewSilentMode = simSilent;
    program.report.LoadFromFile(kEngineReports + QStringLiteral("rtl-fallback.zi3"));
    std::vector<RecordedOperation> glyphRuns;
    ASSERT_EQ(ShowInPreview(program, true,
                            [&](TrpPreviewForm& form) {
                                RecordingPaintDevice device(QSize(2000, 2000));
                                form.PreviewControl()->Workspace()->render(&device);
                                glyphRuns = device.GlyphRuns();
                            }),
              1);
    std::string error;
    ExpectSameGlyphs(glyphlines::OfDrawing(DAX_EXPORT_TOOLS, glyphRuns, error), browser, "the preview");
    EXPECT_EQ(error, "");

    // The HTML export names the report's fonts only; printed, it shows the same glyphs.
    ASSERT_EQ(testsupport::RunCommand(Quote(rptool) + " export " + Quote(t + "/r.zp3") + " --format html --out " +
                                          Quote(t + "/h/r.html"),
                                      output),
              0)
        << output;
    PrintInChromium(t, t + QStringLiteral("/h/r.html"), t + QStringLiteral("/html.pdf"));
    ExpectSameGlyphs(LinesOfPdf(t + QStringLiteral("/html.pdf")), browser, "the HTML export printed");
}
