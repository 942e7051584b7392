// A family with a regular face only, in a font folder of the test's own: its bold and italic are
// that face made up as fontconfig asks (fc-match's "embolden" and oblique "matrix"), measured
// with the advances FreeType gives the emboldened glyphs and drawn emboldened and slanted, so
// that a bold or italic memo differs from a regular one. Each test runs in a process of its own
// (the font folder must be in place before fontconfig starts): in a run of several, it starts one.

#include "DrawTextTestSupport.h"

#include "report/core/gui/DrawMetafile.h"
#include "report/model/ModelRuntime.h"
#include "report/model/rpFontResolver.h"

#include "FontMatch.h"
#include "MetafileBytes.h"
#include "OwnProcess.h"
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <string>

namespace {

const QString kFamily = QStringLiteral("Dax Solo Sans");
const QString kText = QStringLiteral("Hamburgefonstiv 0123 Съешь");

class SyntheticFaces : public testing::Test {
protected:
    void SetUp() override
    {
        // In a process that runs other tests too, the test runs in one of its own instead.
        if (!testsupport::AloneInThisProcess())
            return;
        file = fonts.AddRegularOnlyFamily(kFamily);
        fonts.UseInThisProcess();
    }

    // What fc-match asks to make up for the family in a style: embolden, and the matrix's shear.
    std::pair<bool, double> FcSynthesis(bool bold, bool italic) const
    {
        const testsupport::ProgramRun run = testsupport::RunProgram(
            {"env", fonts.Environment()[0], fonts.Environment()[1], fonts.Environment()[2], "fc-match", "-f",
             "%{embolden}|%{matrix}",
             kFamily.toStdString() + ":weight=" + (bold ? "bold" : "regular") + ":slant=" + (italic ? "italic" : "roman")});
        EXPECT_EQ(run.status, 0) << run.err;
        const QString out = QString::fromStdString(run.out);
        const QStringList parts = out.section(u'|', 1).split(u' ', Qt::SkipEmptyParts);
        return {out.section(u'|', 0, 0).contains(QStringLiteral("True"), Qt::CaseInsensitive),
                parts.size() == 4 ? parts[1].toDouble() : 0.0};
    }

    testsupport::PrivateFonts fonts;
    QString file;
};

// Each style of the family is its one face, with what fontconfig asks to make up: nothing for
// the regular face, emboldening for bold, the oblique shear for italic, both for bold italic.
TEST_F(SyntheticFaces, EachStyleIsTheRegularFaceWithWhatFcMatchMakesUp)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS();
    for (const bool bold : {false, true}) {
        for (const bool italic : {false, true}) {
            SCOPED_TRACE(std::string(bold ? "bold" : "") + (italic ? " italic" : ""));
            const TrpFontFace face = ResolveReportFont(kFamily, bold, italic);
            EXPECT_EQ(face.FileName.toStdString(),
                      testsupport::FcMatch(kFamily.toStdString(), bold, italic, fonts.Environment()).File);
            EXPECT_EQ(face.FileName, file);
            const auto [embolden, slant] = FcSynthesis(bold, italic);
            EXPECT_EQ(face.Synthesis.Embolden, embolden);
            EXPECT_DOUBLE_EQ(face.Synthesis.Slant, slant);
            EXPECT_EQ(embolden, bold);
            EXPECT_EQ(slant != 0, italic);
        }
    }
    // A family with each style's face makes nothing up.
    for (const bool bold : {false, true})
        for (const bool italic : {false, true})
            EXPECT_FALSE(ResolveReportFont(u"Liberation Sans", bold, italic).Synthesis.Any());
}

// The width of a bold line is what FreeType gives the emboldened glyphs of the face at the
// measuring size (FT_GlyphSlot_Embolden, which fontconfig's "embolden" asks of its renderers),
// wider than the regular line's by as much.
TEST_F(SyntheticFaces, ABoldLineMeasuresAsFreeTypeEmboldensIt)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS();
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, file.toUtf8().constData(), 0, &face), 0);
    const int pixelSize = 83; // 10 points at 600 dots per inch
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, pixelSize), 0);
    double plain = 0;
    double emboldened = 0;
    for (const QChar c : kText) {
        ASSERT_EQ(FT_Load_Char(face, c.unicode(), FT_LOAD_NO_HINTING), 0);
        plain += face->glyph->linearHoriAdvance / 65536.0;
        const FT_Pos before = face->glyph->advance.x;
        FT_GlyphSlot_Embolden(face->glyph);
        emboldened += face->glyph->linearHoriAdvance / 65536.0 + (face->glyph->advance.x - before) / 64.0;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    drawtexttest::LayoutSetup setup;
    setup.FontName = kFamily;
    const double regular = drawtexttest::WidthOf(setup, kText) * 6.25;
    setup.Style = kTextStyleBold;
    const double bold = drawtexttest::WidthOf(setup, kText) * 6.25;
    EXPECT_NEAR(regular, plain, 1.0);
    // FreeType's strength is a whole 64th of a pixel: a 64th a character at most.
    EXPECT_NEAR(bold, emboldened, 1.0 + kText.size() / 64.0);
    EXPECT_GT(bold - regular, kText.size() * 3.0);
}

// The line drawn in each style: bold covers more of the paper than regular, italic as much but
// elsewhere (its tops lean right), and on paper (the printing road, glyphs from the face's own
// file) as on the screen.
TEST_F(SyntheticFaces, BoldAndItalicDifferFromRegularByPixels)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS();
    for (const bool printing : {false, true}) {
        SCOPED_TRACE(printing ? "printed" : "on the screen");
        std::vector<QImage> images;
        for (const uint32_t style : {0u, kTextStyleBold, kTextStyleItalic}) {
            drawtexttest::LayoutSetup setup;
            setup.FontName = kFamily;
            setup.Size = 24;
            setup.Style = style;
            setup.Box = QRectF(0, 0, 700, 60);
            const auto text = drawtexttest::LaidOut(setup, {kText});
            QImage image(720, 60, QImage::Format_RGB32);
            image.setDotsPerMeterX(3780);
            image.setDotsPerMeterY(3780);
            image.fill(Qt::white);
            QPainter painter(&image);
            TrpDrawContext context;
            context.Printing = printing;
            text->DrawText(painter, haLeft, vaTop, context);
            painter.end();
            images.push_back(image);
        }
        const auto ink = [](const QImage& image, int top, int bottom) {
            long sum = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < image.width(); ++x)
                    sum += 255 - qGray(image.pixel(x, y));
            return sum;
        };
        const long regular = ink(images[0], 0, 60);
        EXPECT_GT(regular, 0);
        EXPECT_GT(ink(images[1], 0, 60), regular * 115 / 100);
        EXPECT_NE(images[2], images[0]);
        EXPECT_NEAR(static_cast<double>(ink(images[2], 0, 60)), static_cast<double>(regular), regular * 0.1);
        // The slant moves what stands high to the right: the upper half's ink starts further right.
        const auto firstInkColumn = [](const QImage& image, int top, int bottom) {
            for (int x = 0; x < image.width(); ++x)
                for (int y = top; y < bottom; ++y)
                    if (qGray(image.pixel(x, y)) < 128)
                        return x;
            return image.width();
        };
        EXPECT_GT(firstInkColumn(images[2], 0, 20), firstInkColumn(images[0], 0, 20));
    }
}

// Text of a metafile picture in the family: its bold is made up as the report's own text is,
// the metafile's player asking the report fonts' resolver.
TEST_F(SyntheticFaces, MetafileTextIsMadeUpAsTheReportsTextIs)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS();
    ModelRuntime::init();
    std::vector<long> inks;
    for (const int weight : {400, 700}) {
        metafiletest::FontLook look;
        look.weight = weight;
        const QByteArray emf = metafiletest::EmfBuilder(500, 60)
                                   .Raw(metafiletest::EmfFont(1, 32, kFamily, 1, look))
                                   .Raw(metafiletest::EmfText(10, 10, QStringLiteral("Hamburgefonstiv"), {24}))
                                   .Bytes();
        QImage image(500, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        ASSERT_TRUE(DrawMetafile(painter, QRectF(0, 0, 500, 60), emf));
        painter.end();
        long ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += 255 - qGray(image.pixel(x, y));
        inks.push_back(ink);
    }
    EXPECT_GT(inks[0], 0);
    EXPECT_GT(inks[1], inks[0] * 115 / 100);
}

} // namespace
