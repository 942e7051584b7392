// rptool ttf-subset as a user runs it: the subset checked by fontTools, and the exit status and
// message of a refused font, a missing file and wrong arguments.

#include "FontTestSupport.h"
#include "HostileFonts.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace fonttest;

namespace {

testsupport::ProgramRun Rptool(const std::vector<std::string>& arguments)
{
    return RptoolTtfSubset(arguments);
}

TEST(TrueTypeRptool, SubsetsOfTheReportFontsPassTheChecks)
{
    QTemporaryDir folder;
    const struct {
        std::string font;
        const char* text;
    } cases[] = {
        {kDejaVuSans, "Ёмкость ǖ №12"},
        {kLiberationSans, "Ѐ Часовые данные"},
    };
    for (const auto& c : cases) {
        const std::string out = folder.filePath(QStringLiteral("s.ttf")).toStdString();
        const auto run = Rptool({c.font, c.text, out});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        int status = 0;
        const std::string verdict = RunTool("check_subset.py", {c.font, out, c.text}, status);
        EXPECT_EQ(status, 0) << verdict;
        EXPECT_EQ(verdict.rfind("subset ok", 0), 0u) << verdict;
    }
}

TEST(TrueTypeRptool, FaceOfACollectionByIndex)
{
    const BuiltFonts built({"collection"});
    QTemporaryDir folder;
    const std::string out = folder.filePath(QStringLiteral("bold.ttf")).toStdString();
    const auto run = Rptool({built.Path("two-faces.ttc"), "Часовые", out, "--index", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    int status = 0;
    const std::string verdict = RunTool("check_subset.py", {built.Path("two-faces.ttc"), out, "Часовые", "--index", "1"}, status);
    EXPECT_EQ(status, 0) << verdict;

    const auto missing = Rptool({built.Path("two-faces.ttc"), "a", out + "2", "--index", "2"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "rptool ttf-subset: " + built.Path("two-faces.ttc") + ": The font file has no face 2 (it holds 2)\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out + "2")));
}

// A font whose structures lie: a format 4 cmap length past its table is subset with the length
// it was read with, a simple glyph whose contour count runs past its bytes refuses the font;
// neither leaves a file fontTools refuses.
TEST(TrueTypeRptool, LyingLengthsAreCheckedNotCopied)
{
    QTemporaryDir folder;
    const std::string text = "Ѐ Часовые данные";
    const std::string cmap = folder.filePath(QStringLiteral("cmap.ttf")).toStdString();
    WriteBytes(cmap, testsupport::hostilefonts::Format4LengthPastTable(ReadBytes(kLiberationSans)));
    const std::string out = folder.filePath(QStringLiteral("s.ttf")).toStdString();
    const auto run = Rptool({cmap, text, out});
    ASSERT_EQ(run.status, 0) << run.err;
    int status = 0;
    const std::string verdict = RunTool("check_subset.py", {kLiberationSans, out, text}, status);
    EXPECT_EQ(verdict.rfind("subset ok", 0), 0u) << verdict;

    const std::string contours = folder.filePath(QStringLiteral("contours.ttf")).toStdString();
    WriteBytes(contours, testsupport::hostilefonts::GlyphZeroContourCount(ReadBytes(kLiberationSans)));
    const std::string refusedOut = folder.filePath(QStringLiteral("refused.ttf")).toStdString();
    const auto refused = Rptool({contours, text, refusedOut});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "rptool ttf-subset: " + contours + ": TrueType font format error\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(refusedOut)));
}

// Structures a subset used to copy unread: a character map subtable of a format nothing
// reads and an OS/2 table of a version its bytes do not hold give a subset fontTools reads
// whole; a glyph of -2 contours is refused.
TEST(TrueTypeRptool, WhatIsNotReadIsNotCarried)
{
    namespace hostile = testsupport::hostilefonts;
    QTemporaryDir folder;
    const std::string text = "Ѐ Часовые данные";
    const std::string out = folder.filePath(QStringLiteral("s.ttf")).toStdString();
    const std::string lying = folder.filePath(QStringLiteral("lying.ttf")).toStdString();
    WriteBytes(lying, hostile::OS2Version(hostile::CmapWithSubtableOfFormat(ReadBytes(kLiberationSans), 14), 5));
    const auto run = Rptool({lying, text, out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string verdict = CheckSubsetFile(kLiberationSans, out, text);
    EXPECT_EQ(verdict.rfind("subset ok", 0), 0u) << verdict;

    const std::string glyph = folder.filePath(QStringLiteral("glyph.ttf")).toStdString();
    WriteBytes(glyph, hostile::FixChecksums(hostile::GlyphZeroContourCount(ReadBytes(kLiberationSans), -2)));
    const std::string refusedOut = folder.filePath(QStringLiteral("refused.ttf")).toStdString();
    const auto refused = Rptool({glyph, text, refusedOut});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "rptool ttf-subset: " + glyph + ": TrueType font format error\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(refusedOut)));
}

TEST(TrueTypeRptool, RefusedFontsAndWrongArguments)
{
    QTemporaryDir folder;
    const std::string cut = folder.filePath(QStringLiteral("cut.ttf")).toStdString();
    Bytes font = ReadBytes(kDejaVuSans);
    font.resize(3000);
    WriteBytes(cut, font);
    const std::string out = folder.filePath(QStringLiteral("x.ttf")).toStdString();

    const auto refused = Rptool({cut, "abc", out});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "rptool ttf-subset: " + cut + ": TrueType font format error\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));

    const auto absent = Rptool({folder.filePath(QStringLiteral("none.ttf")).toStdString(), "abc", out});
    EXPECT_EQ(absent.status, 1);
    EXPECT_NE(absent.err.find("Cannot open file"), std::string::npos) << absent.err;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));

    // Only a regular file is read: a device that never ends is refused at once.
    const auto device = Rptool({"/dev/zero", "abc", out});
    EXPECT_EQ(device.status, 1);
    EXPECT_EQ(device.err, "rptool ttf-subset: Cannot open file \"/dev/zero\". Not a regular file\n");

    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{cut, "abc"}, {cut, "abc", out, "--index"}, {cut, "abc", out, "--index", "-1"},
          {cut, "abc", out, "--face", "1"}}) {
        const auto usage = Rptool(wrong);
        EXPECT_EQ(usage.status, 2) << usage.err;
        EXPECT_NE(usage.err.find("ttf-subset FONT TEXT OUT [--index N]"), std::string::npos);
    }
}

} // namespace
