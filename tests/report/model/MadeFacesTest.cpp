// The faces made for paper (Qt's PDF engine writes text only in faces of its font list): a
// made-up bold emboldens the glyphs a print draws, not the face; a face is copied for paper
// without what would reach the PDF damaged; a print gives back every face it made, and past
// the bounds of what it may make its text is still text. Each drawing goes into a PDF file
// through Qt's PDF writer and is read back by poppler (pdftotext, pdffonts).

#include "report/core/gui/DerivedFaces.h"

#include "HostileFonts.h"
#include "Subprocess.h"

#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace madefaces {

namespace hostile = testsupport::hostilefonts;

const QString kDejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

QByteArray FileBytes(const QString& name)
{
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The glyph run of the text in the face, one glyph a character, from the left.
QGlyphRun RunOf(const QRawFont& font, const QString& text)
{
    QList<quint32> glyphs = font.glyphIndexesForString(text);
    QList<QPointF> positions;
    double x = 0;
    for (const QPointF& advance : font.advancesForGlyphIndexes(glyphs)) {
        positions.append(QPointF(x, 0));
        x += advance.x();
    }
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}

// A PDF file of lines drawn by DrawFaceGlyphRun, emboldened, each at its own height.
class MadeFaces : public testing::Test {
protected:
    void TearDown() override
    {
        ReleasePrintedFaces();
        LimitMadeFaces(kMaxMadeFaces, kMaxMadeGlyphs);
    }

    void Begin()
    {
        writer = std::make_unique<QPdfWriter>(folder.filePath(QStringLiteral("a.pdf")));
        writer->setResolution(600);
        ASSERT_TRUE(painter.begin(writer.get()));
    }
    // The text in the face as paper draws it: in its printed copy (its face in Qt's font list,
    // which the PDF writer embeds), or where none could be made, in the face itself.
    // Each glyph reads back as the character it is drawn for, as the text layout asks on paper.
    void DrawBold(const QRawFont& font, const QString& text)
    {
        y += font.pixelSize() * 2;
        const QRawFont printed = PrintedRawFont(font);
        const QList<uint> codes = text.toUcs4();
        DrawFaceGlyphRun(painter, QPointF(100, y), RunOf(printed.isValid() ? printed : font, text), 0,
                         TrpSynthesis{true, 0}, Qt::black, std::vector<char32_t>(codes.begin(), codes.end()));
    }
    void End() { painter.end(); }
    std::string File() const { return folder.filePath(QStringLiteral("a.pdf")).toStdString(); }
    QString Text() const
    {
        const testsupport::ProgramRun run = testsupport::RunProgram({"pdftotext", "-enc", "UTF-8", File(), "-"});
        EXPECT_EQ(run.status, 0) << run.err;
        return QString::fromStdString(run.out).remove(QRegularExpression(QStringLiteral("\\s")));
    }
    std::string Fonts() const { return testsupport::RunProgram({"pdffonts", File()}).out; }

    QTemporaryDir folder;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    double y = 0;
};

// A made-up bold of DejaVu Sans (some 6,000 glyphs) drawn on Qt's PDF writer: the first
// letters drawn make one face of a few hundred glyphs (those asked for and the face's Latin and
// Cyrillic letters), Greek letters drawn after them a second face of just those; both read back
// as text, in faces named emboldened.
TEST_F(MadeFaces, AMadeUpBoldEmboldensTheGlyphsDrawnNotTheFace)
{
    const QRawFont font(FileBytes(kDejaVuSans), 96, QFont::PreferNoHinting);
    ASSERT_TRUE(font.isValid());
    const int faceGlyphs = static_cast<int>(font.fontTable("maxp").mid(4, 2).toHex().toInt(nullptr, 16));
    ASSERT_GT(faceGlyphs, 5000);
    ASSERT_NO_FATAL_FAILURE(Begin());
    DrawBold(font, QStringLiteral("Съешь ещё 0123"));
    const TrpMadeFacesUse first = MadeFacesUse();
    EXPECT_GT(first.EmboldenedGlyphs, 14);
    EXPECT_LT(first.EmboldenedGlyphs, 400) << "of " << faceGlyphs;
    DrawBold(font, QStringLiteral("αβγδ"));
    const TrpMadeFacesUse second = MadeFacesUse();
    EXPECT_EQ(second.EmboldenedGlyphs, first.EmboldenedGlyphs + 4);
    EXPECT_EQ(second.Faces, first.Faces + 1);
    DrawBold(font, QStringLiteral("βγ Съешь"));
    EXPECT_EQ(MadeFacesUse().EmboldenedGlyphs, second.EmboldenedGlyphs) << "glyphs made once";
    End();
    EXPECT_EQ(Text(), QStringLiteral("Съешьещё0123αβγδβγСъешь"));
    EXPECT_NE(Fonts().find("Emboldened"), std::string::npos) << Fonts();
}

// What a print made it gives back when it ends: no face left in Qt's font list, nothing held;
// the next print makes them again.
TEST_F(MadeFaces, APrintGivesBackTheFacesItMade)
{
    const QRawFont font(FileBytes(kDejaVuSans), 96, QFont::PreferNoHinting);
    ASSERT_NO_FATAL_FAILURE(Begin());
    DrawBold(font, QStringLiteral("Съешь ещё 0123"));
    ASSERT_TRUE(PrintedRawFont(font).isValid());
    End();
    const QString made = PrintedRawFont(font).familyName();
    ASSERT_GE(MadeFacesUse().Faces, 1);
    ASSERT_EQ(MadeFacesUse().Copies, 1);
    ReleasePrintedFaces();
    EXPECT_EQ(MadeFacesUse().Faces, 0);
    EXPECT_EQ(MadeFacesUse().Copies, 0);
    EXPECT_EQ(MadeFacesUse().EmboldenedGlyphs, 0);
    EXPECT_EQ(MadeFacesUse().Bytes, 0);
    EXPECT_FALSE(QFontDatabase::families().contains(made)) << made.toStdString();
    for (const QString& family : QFontDatabase::families())
        EXPECT_FALSE(family.contains(QStringLiteral("Emboldened"))) << family.toStdString();
    ASSERT_NO_FATAL_FAILURE(Begin());
    DrawBold(font, QStringLiteral("Съешь"));
    End();
    EXPECT_EQ(Text(), QStringLiteral("Съешь"));
}

// 600 memos each bringing a letter of its own in made-up bold, as a list of symbols prints them:
// the glyphs are made into faces shared by the print, growing as it meets more, not a face a
// memo, so that a few faces hold them all, far within the bound, and every letter reads back.
TEST_F(MadeFaces, MemosEachBringingALetterShareAFewFaces)
{
    const QRawFont font(FileBytes(kDejaVuSans), 24, QFont::PreferNoHinting);
    QString letters;
    for (char16_t c = 0x2190; c < 0x2C00 && letters.size() < 600; ++c)
        if ((QChar::category(c) == QChar::Symbol_Math || QChar::category(c) == QChar::Symbol_Other) &&
            font.supportsCharacter(QChar(c)))
            letters += QChar(c);
    ASSERT_EQ(letters.size(), 600);
    ASSERT_NO_FATAL_FAILURE(Begin());
    for (qsizetype i = 0; i < letters.size(); ++i) {
        if (i > 0 && i % 100 == 0) {
            writer->newPage();
            y = 0;
        }
        const QRawFont printed = PrintedRawFont(font);
        const QGlyphRun run = RunOf(printed, letters.mid(i, 1));
        ReserveMadeGlyphs(printed, run.glyphIndexes(), {letters[i].unicode()}, true);
        DrawBold(font, letters.mid(i, 1));
    }
    End();
    const TrpMadeFacesUse use = MadeFacesUse();
    EXPECT_FALSE(use.BoundMet);
    EXPECT_LE(use.Faces, 24) << "faces made for 600 memos";
    EXPECT_LE(use.EmboldenedGlyphs, 6000);
    QString read = Text();
    QString wanted = letters;
    std::sort(read.begin(), read.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(read, wanted);
}

// The faces read without their hinting programs for the outlines a made-up bold is stroked with
// (the screen's, or paper's past the bounds) are kept while they are drawn, and given back with
// the rest when a print ends.
TEST_F(MadeFaces, FacesReadWithoutHintingAreGivenBackToo)
{
    const QByteArray sound = FileBytes(kDejaVuSans);
    const hostile::Bytes damaged =
        hostile::FixChecksums(hostile::ProgramPushPastItsEnd(hostile::Bytes(sound.begin(), sound.end()), "fpgm"));
    const QRawFont font(QByteArray(reinterpret_cast<const char*>(damaged.data()), static_cast<qsizetype>(damaged.size())), 48,
                        QFont::PreferNoHinting);
    ASSERT_TRUE(font.isValid());
    QImage screen(400, 100, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    QPainter onScreen(&screen);
    DrawFaceGlyphRun(onScreen, QPointF(10, 60), RunOf(font, QStringLiteral("Съешь")), 0, TrpSynthesis{true, 0}, Qt::black);
    onScreen.end();
    EXPECT_EQ(MadeFacesUse().UnhintedFaces, 1);
    EXPECT_GT(MadeFacesUse().UnhintedBytes, 100000);
    ReleasePrintedFaces();
    EXPECT_EQ(MadeFacesUse().UnhintedFaces, 0);
    EXPECT_EQ(MadeFacesUse().UnhintedBytes, 0);
}

// Past the bounds of what a print may make (here no face made of glyphs, or ten glyphs made), a
// made-up bold is still text: the printed copy's glyphs with the emboldening stroke over them;
// the bound is noted, for the print to tell.
TEST_F(MadeFaces, PastTheirBoundsAMadeUpBoldIsStillText)
{
    const QRawFont font(FileBytes(kDejaVuSans), 96, QFont::PreferNoHinting);
    for (const auto& [faces, glyphs] : {std::pair{0, kMaxMadeGlyphs}, std::pair{kMaxMadeFaces, 10}}) {
        SCOPED_TRACE(std::to_string(faces) + " faces, " + std::to_string(glyphs) + " glyphs");
        ReleasePrintedFaces();
        LimitMadeFaces(faces, glyphs);
        ASSERT_NO_FATAL_FAILURE(Begin());
        DrawBold(font, QStringLiteral("Съешь ещё 0123"));
        End();
        EXPECT_LE(MadeFacesUse().Faces, faces);
        EXPECT_LE(MadeFacesUse().EmboldenedGlyphs, glyphs);
        EXPECT_EQ(MadeFacesUse().Copies, 1);
        EXPECT_TRUE(MadeFacesUse().BoundMet);
        EXPECT_EQ(Text(), QStringLiteral("Съешьещё0123"));
    }
}

// A face is copied for paper whole in its glyphs, under a family of its own; an OS/2 table
// shorter than its version says (a damaged font's, which Qt's PDF writer would copy as it is into
// the PDF) is left out, a sound one kept.
TEST_F(MadeFaces, APrintedFaceIsTheFaceWithoutAShortWindowsMetricsTable)
{
    const QByteArray sound = FileBytes(kDejaVuSans);
    const hostile::Bytes cut = hostile::FixChecksums(hostile::OS2Length(hostile::Bytes(sound.begin(), sound.end()), 68));
    const QByteArray damaged(reinterpret_cast<const char*>(cut.data()), static_cast<qsizetype>(cut.size()));
    for (const auto& [name, bytes, keeps] : {std::tuple{"sound", sound, true}, std::tuple{"short OS/2", damaged, false}}) {
        SCOPED_TRACE(name);
        const QRawFont source(bytes, 48, QFont::PreferNoHinting);
        ASSERT_TRUE(source.isValid());
        const QRawFont printed = PrintedRawFont(source);
        ASSERT_TRUE(printed.isValid());
        EXPECT_NE(printed.familyName(), source.familyName());
        EXPECT_EQ(printed.fontTable("OS/2").isEmpty(), !keeps);
        if (keeps) {
            EXPECT_EQ(printed.fontTable("OS/2"), source.fontTable("OS/2"));
        }
        for (const QString& text : {QStringLiteral("Съешь"), QStringLiteral("0123")}) {
            const QList<quint32> glyphs = source.glyphIndexesForString(text);
            EXPECT_EQ(printed.glyphIndexesForString(text), glyphs);
            for (const quint32 glyph : glyphs)
                EXPECT_EQ(printed.pathForGlyph(glyph), source.pathForGlyph(glyph)) << glyph;
        }
    }
}

} // namespace madefaces
