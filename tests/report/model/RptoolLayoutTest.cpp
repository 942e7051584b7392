// rptool layout against golden files: a Russian paragraph in Arial and DejaVu Sans at two
// widths, with and without hyphenation.

#include "Subprocess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QString>

#include <cmath>
#include <charconv>
#include <string>

namespace {

using testsupport::ProgramRun;
using testsupport::RunProgram;

struct GoldenCase {
    const char* Font;
    const char* Size;
    const char* Width;
    bool WordBreak;
    const char* Golden;
};

void PrintTo(const GoldenCase& c, std::ostream* out)
{
    *out << c.Golden;
}

std::string ReadGolden(const char* name)
{
    QFile file(QStringLiteral(DAX_TEXT_DATA_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

class RptoolLayout : public testing::TestWithParam<GoldenCase> {};

TEST_P(RptoolLayout, PrintsTheGoldenLines)
{
    const GoldenCase& c = GetParam();
    std::vector<std::string> arguments{DAX_RPTOOL, "layout", "--font", c.Font, "--size", c.Size, "--width", c.Width};
    if (c.WordBreak)
        arguments.push_back("--wordbreak");
    arguments.push_back(DAX_TEXT_DATA_DIR "/ru_para.txt");
    const ProgramRun run = RunProgram(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ReadGolden(c.Golden));
}

const GoldenCase kGoldenCases[] = {
    {"Arial", "10", "150", false, "ru_para.arial10.w150.txt"},
    {"Arial", "10", "400", false, "ru_para.arial10.w400.txt"},
    {"Arial", "10", "150", true, "ru_para.arial10.w150.wordbreak.txt"},
    {"DejaVu Sans", "10", "150", false, "ru_para.dejavu10.w150.txt"},
    {"DejaVu Sans", "10", "400", false, "ru_para.dejavu10.w400.txt"},
    {"DejaVu Sans", "10", "150", true, "ru_para.dejavu10.w150.wordbreak.txt"},
};

INSTANTIATE_TEST_SUITE_P(Golden, RptoolLayout, testing::ValuesIn(kGoldenCases));

// Arabic is measured in its shaped glyphs: a lam before an alef is one ligature, and the line
// is as wide as that glyph's advance in the font (read by fontTools), not as the two letters'
// own advances. At 72 points the measuring font is 600 pixels to the em. In "Arial" and "Times
// New Roman", whose Liberation faces have no Arabic, the glyph and its advance are those of the
// face fontconfig's own tools give for the letters (fallback_face.py).
TEST(RptoolLayoutShaping, ArabicIsMeasuredInItsShapedGlyphs)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lam-alef.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xD9\x84\xD8\xA7\n"); // lam, alef
    file.close();
    const std::pair<const char*, const char*> fonts[] = {
        {"DejaVu Sans", "DejaVu Sans"}, {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}};
    for (const auto& [font, family] : fonts) {
        SCOPED_TRACE(font);
        const ProgramRun run =
            RunProgram({DAX_RPTOOL, "layout", "--font", font, "--size", "72", "--width", "2000", path.toStdString()});
        ASSERT_EQ(run.status, 0) << run.err;
        double width = 0;
        const std::string widthText = run.out.substr(0, run.out.find('\t'));
        ASSERT_EQ(std::from_chars(widthText.data(), widthText.data() + widthText.size(), width).ec, std::errc())
            << run.out;

        std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (std::string(family) != "DejaVu Sans") {
            const ProgramRun fallback = RunProgram(
                {"/usr/bin/python3", DAX_EXPORT_TOOLS "/fallback_face.py", family, "400", "0", "\xD9\x84\xD8\xA7"});
            ASSERT_EQ(fallback.status, 0) << fallback.err;
            face = fallback.out.substr(0, fallback.out.find('\n'));
            ASSERT_NE(face, "none");
        }
        std::string advances;
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; "
                                          "f = TTFont('" + face + "'); c = f.getBestCmap(); "
                                          "print(f['head'].unitsPerEm, *(f['hmtx'][c[u]][0] for u in (0xFEFB, 0x0644, 0x0627)))\"",
                                          advances),
                  0)
            << advances;
        double numbers[4] = {0, 0, 0, 0}; // units per em, the ligature's, the lam's and the alef's advance
        const char* at = advances.data();
        const char* end = advances.data() + advances.size();
        for (double& number : numbers) {
            while (at < end && *at == ' ')
                ++at;
            const auto read = std::from_chars(at, end, number);
            ASSERT_EQ(read.ec, std::errc()) << advances;
            at = read.ptr;
        }
        const auto [upem, ligature, lam, alef] = numbers;
        EXPECT_NEAR(width, std::nearbyint(ligature * 600 / upem) / 6.25, 0.01) << run.out;
        EXPECT_GT(std::abs(width - (lam + alef) * 600 / upem / 6.25), 1.0) << run.out;
    }
}

TEST(RptoolLayoutErrors, UsageAndMissingFile)
{
    const ProgramRun noWidth = RunProgram({DAX_RPTOOL, "layout", "--font", "Arial", "--size", "10", "x.txt"});
    EXPECT_EQ(noWidth.status, 2);
    EXPECT_NE(noWidth.err.find("usage: rptool layout"), std::string::npos);
    const ProgramRun badSize =
        RunProgram({DAX_RPTOOL, "layout", "--font", "Arial", "--size", "0", "--width", "10", "x.txt"});
    EXPECT_EQ(badSize.status, 2);
    EXPECT_NE(badSize.err.find("--size: expected a number from 1 to 1000, got \"0\""), std::string::npos);
    const ProgramRun missing =
        RunProgram({DAX_RPTOOL, "layout", "--font", "Arial", "--size", "10", "--width", "10", "/nonexistent/x.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open \"/nonexistent/x.txt\""), std::string::npos);
}

} // namespace
