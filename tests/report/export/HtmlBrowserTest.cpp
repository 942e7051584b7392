// A real browser renders the HTML export: chromium prints the archive fixture's single-file
// export and the first page file of the multi-page export to PDF, and pdftotext finds every
// text of the report's page 1 there (the texts as rptool zp3-text prints them). A fixed-pitch
// font the browser lacks is drawn fixed-pitch all the same.

#include "EngineFixtures.h"
#include "FontMatch.h"
#include "Subprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string Quote(const QString& text)
{
    return "'" + text.toStdString() + "'";
}

// Blanks of any kind collapsed to one space, so that texts compare across line and cell breaks.
QString Collapse(const QString& text)
{
    return text.simplified();
}

} // namespace

TEST(HtmlBrowser, ChromiumPrintsEveryTextOfPageOne)
{
    std::string output;
    if (testsupport::RunCommand("command -v chromium", output) != 0)
        GTEST_FAIL() << "chromium is not installed: run scripts/test --heavy";
    QTemporaryDir folder;
    const QString t = folder.path();
    const QString rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath();
    const QString data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath();
    ASSERT_EQ(testsupport::RunCommand(Quote(rptool) + " prepare " + Quote(data + "/archive.zi3") + " --csv Hours="
                                          + Quote(data + "/hours.csv") + " --out " + Quote(t + "/a.zp3"),
                                      output),
              0)
        << output;
    ASSERT_EQ(testsupport::RunCommand(Quote(rptool) + " zp3-text " + Quote(t + "/a.zp3") + " --page 1", output), 0)
        << output;
    QStringList texts;
    for (const QString& line : QString::fromStdString(output).split(u'\n')) {
        const QString text = Collapse(line);
        if (!text.isEmpty())
            texts << text;
    }
    ASSERT_GT(texts.size(), 100);
    ASSERT_TRUE(texts.contains(QStringLiteral("Часовые данные")));

    struct Case {
        const char* name;
        QString options;
        QString page; // the file the browser opens
    };
    const Case cases[] = {
        {"one file", QString(), QStringLiteral("/h/r.html")},
        {"page files", QStringLiteral(" --set Multipage=True --set Navigator=True"), QStringLiteral("/m/r.files/1.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = t + (c.options.isEmpty() ? QStringLiteral("/h/r.html") : QStringLiteral("/m/r.html"));
        ASSERT_EQ(testsupport::RunCommand(Quote(rptool) + " export " + Quote(t + "/a.zp3") + " --format html" + c.options.toStdString()
                                              + " --out " + Quote(out),
                                          output),
                  0)
            << output;
        const QString pdf = t + QStringLiteral("/printed.pdf");
        QFile::remove(pdf);
        // Its own profile folder, so that no running browser is reused; bounded in time.
        const std::string chromium = "timeout 180 chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer "
                                     "--user-data-dir="
                                     + Quote(t + "/profile") + " --print-to-pdf=" + Quote(pdf) + " "
                                     + Quote(QStringLiteral("file://") + t + c.page);
        testsupport::RunCommand(chromium, output);
        ASSERT_TRUE(QFileInfo::exists(pdf)) << output;
        ASSERT_EQ(testsupport::RunCommand("pdftotext -layout " + Quote(pdf) + " -", output), 0) << output;
        const QString printed = Collapse(QString::fromStdString(output));
        int missing = 0;
        for (const QString& text : texts) {
            if (!printed.contains(text)) {
                ADD_FAILURE() << "not printed: " << text.toStdString();
                if (++missing > 10)
                    break;
            }
        }
    }
}

namespace {

// The words of a PDF file's first page and their widths, as pdftotext -bbox reads them.
std::vector<std::pair<QString, double>> WordWidths(const QString& pdf)
{
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("pdftotext -bbox -f 1 -l 1 " + Quote(pdf) + " -", output), 0) << output;
    static const QRegularExpression kWord(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    std::vector<std::pair<QString, double>> words;
    for (QRegularExpressionMatchIterator it = kWord.globalMatch(QString::fromStdString(output)); it.hasNext();) {
        const QRegularExpressionMatch word = it.next();
        words.emplace_back(word.captured(3), word.captured(2).toDouble() - word.captured(1).toDouble());
    }
    return words;
}

} // namespace

// font-kinds.zi3 exported to HTML on a machine with a fixed-pitch family of its own (a copy of
// DejaVu Sans Mono under another name, in a font folder of the test's), the same file under the
// C and the Russian locale, printed by Chromium on a machine without that family: ten narrow
// letters are as wide as ten wide ones in "Courier New Cyr" (which no reader has: the family it
// stands for follows it) and in the family of its own (the generic family of its face follows
// it), and not in "Times New Roman Cyr", a proportional face.
TEST(HtmlBrowser, AFixedPitchFontTheBrowserLacksIsDrawnFixedPitch)
{
    std::string output;
    if (testsupport::RunCommand("command -v chromium", output) != 0)
        GTEST_FAIL() << "chromium is not installed: run scripts/test --heavy";
    testsupport::PrivateFonts fonts;
    fonts.AddRegularOnlyFamily(QString::fromLatin1(enginefixtures::kFontKindsMonoFamily),
                               QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    const QString t = fonts.folder.path();
    const QString rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath();
    const QString reports = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath() + "/../../engine/data/reports";
    std::string environment;
    for (const std::string& variable : fonts.Environment())
        environment += variable + " ";
    ASSERT_EQ(testsupport::RunCommand("env " + environment + Quote(rptool) + " prepare " +
                                          Quote(reports + "/font-kinds.zi3") + " --out " + Quote(t + "/a.zp3"),
                                      output),
              0)
        << output;
    QByteArray written[2];
    const char* const locales[] = {"C", "ru_RU.UTF-8"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(testsupport::RunCommand("env " + environment + "LC_ALL=" + locales[i] + " " + Quote(rptool) +
                                              " export " + Quote(t + "/a.zp3") + " --format html --out " +
                                              Quote(t + "/h" + QString::number(i) + "/r.html"),
                                          output),
                  0)
            << output;
        QFile html(t + "/h" + QString::number(i) + "/r.html");
        ASSERT_TRUE(html.open(QIODevice::ReadOnly));
        written[i] = html.readAll();
    }
    EXPECT_EQ(written[0], written[1]) << "the same file under either locale";

    const QString pdf = t + QStringLiteral("/printed.pdf");
    const std::string chromium = "timeout 180 chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer "
                                 "--user-data-dir=" + Quote(t + "/profile") + " --print-to-pdf=" + Quote(pdf) + " " +
                                 Quote(QStringLiteral("file://") + t + "/h0/r.html");
    testsupport::RunCommand(chromium, output);
    ASSERT_TRUE(QFileInfo::exists(pdf)) << output;
    const std::vector<std::pair<QString, double>> words = WordWidths(pdf);
    ASSERT_EQ(words.size(), 6u);
    const char* const families[] = {"Courier New Cyr", enginefixtures::kFontKindsMonoFamily, "Times New Roman Cyr"};
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(families[f]);
        const auto& [narrowText, narrow] = words[static_cast<std::size_t>(2 * f)];
        const auto& [wideText, wide] = words[static_cast<std::size_t>(2 * f + 1)];
        EXPECT_EQ(narrowText, QString::fromLatin1(enginefixtures::kFontKindsNarrow));
        EXPECT_EQ(wideText, QString::fromLatin1(enginefixtures::kFontKindsWide));
        if (f < 2)
            EXPECT_NEAR(narrow, wide, wide * 0.01) << "fixed pitch";
        else
            EXPECT_LT(narrow, wide * 0.6) << "proportional";
    }
}
