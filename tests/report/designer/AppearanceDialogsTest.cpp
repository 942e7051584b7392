/*
 * Drives the designer's frame, highlight, style and picture editors as a user would. Each test
 * queues a script with modal.Then for the form's type, then calls Execute, and the script runs
 * while the form is modal: it clicks buttons, checks widgets and ends with Ok or Cancel. The
 * answers the dialogs ask for come from modal.ui (a colour, file names) and from the fixture's
 * ExpressionDesigner (an expression), and each error shown is counted in modal.ui.Errors. After
 * Execute the test checks what the form, the memo or the report holds. Screenshots of the editors
 * are saved on the way.
 */
#include "DialogTestSupport.h"
#include "MetafileBytes.h"

#include "report/designer/rpDesgnCtrls.h"
#include "report/designer/rpFrameEditor.h"
#include "report/designer/rpHighlightEditor.h"
#include "report/designer/rpMemoEditor.h"
#include "report/designer/rpPictureEditor.h"
#include "report/designer/rpStyleEditor.h"
#include "report/engine/ui/rpCtrls.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpClass_views.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Encodes a solid blue RGB32 picture as PNG bytes in memory through a QBuffer, so a file can hold
// PNG bytes under any extension.
QByteArray PngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives the style names in collection order, so a whole list, order included, can be compared at
// once.
QStringList Names(const TrpStyles& styles)
{
    QStringList names;
    for (int i = 0; i < styles.Count(); ++i)
        names.append(styles.Items(i)->Name());
    return names;
}

// `designer` is built from &report, so `report` must be declared before it: members are
// constructed in declaration order. `modal` is declared first, before any form is shown.
class AppearanceDialogs : public ::testing::Test {
protected:
    ModalScript modal;
    TrpReport report;
    ExpressionDesigner designer{&report};
};

TEST_F(AppearanceDialogs, FrameEditorAllLinesAndOneLine)
{
    // Every side is set, so the line combo opens on index 1, and index 0 ("all lines") then makes
    // the picked colour apply to all four lines.
    TrpFrame frame;
    frame.Typ = kAllFrameSides;
    {
        TrpFrameEditorForm form(nullptr, &designer);
        form.SetFrame(frame);
        modal.Then<TrpFrameEditorForm>([](TrpFrameEditorForm& form) {
            EXPECT_EQ(form.FrameLineCB->currentIndex(), 1);
            EXPECT_EQ(form.FrameLineCB->itemText(0), QStringLiteral("Все линии"));
            form.FrameLineCB->setCurrentIndex(0);
            form.FrameColorB->click();
            ASSERT_NE(form.Selector(), nullptr);
            auto* picker = static_cast<TrpColorSelector*>(form.Selector());
            picker->Pick(8 + 18 * 3 + 2, 8 + 18 + 2); // red
            form.OkB->click();
        });
        ASSERT_EQ(form.Execute(), mrOk);
        for (const TrpFrameLine* line : {&form.Frame().LeftLine(), &form.Frame().RightLine(),
                                         &form.Frame().TopLine(), &form.Frame().BottomLine()})
            EXPECT_EQ(line->Color, clRed);
    }
    // This form starts from the untouched `frame`, since SetFrame gave the first form its own
    // copy: the right line is black again below. Here the colour and the width "2,5", read with a
    // comma as 2.5, reach only the left line, which the combo shows first.
    TrpFrameEditorForm form(nullptr, &designer);
    form.SetFrame(frame);
    modal.Then<TrpFrameEditorForm>([](TrpFrameEditorForm& form) {
        ASSERT_EQ(form.FrameLineCB->currentText(), QStringLiteral("Левая линия"));
        form.BClick(70, TColor(0xFF0000));
        form.FrameWidthCB->setEditText(QStringLiteral("2,5"));
        form.BClick(9);
        SaveScreenshot(form, QStringLiteral("frame-editor"));
        form.OkB->click();
    });
    ASSERT_EQ(form.Execute(), mrOk);
    EXPECT_EQ(form.Frame().LeftLine().Color, TColor(0xFF0000));
    EXPECT_EQ(form.Frame().LeftLine().Width, 2.5);
    EXPECT_EQ(form.Frame().RightLine().Color, clBlack);
    EXPECT_EQ(form.Frame().TopLine().Width, 1);
}

// FrameAllB checks every side and clicking Top unchecks it again, leaving the left, right and
// bottom bits in Typ.
TEST_F(AppearanceDialogs, FrameEditorSidesShadowAndRefusedWidth)
{
    TrpFrame frame;
    TrpFrameEditorForm form(nullptr, &designer);
    form.SetFrame(frame);
    modal.Then<TrpFrameEditorForm>([&](TrpFrameEditorForm& form) {
        form.FrameAllB->click();
        EXPECT_TRUE(form.FrameTopB->isChecked());
        form.FrameTopB->click();
        form.ShadowB->click();
        form.ShadowWidthCB->setEditText(QStringLiteral("6"));
        form.BClick(12);
        form.FrameLineCB->setCurrentIndex(4);
        // A width that is no number is refused when editing ends: the combo goes back to "1", and
        // the single error counted below is this refusal.
        form.FrameWidthCB->setEditText(QStringLiteral("abc"));
        form.FrameWidthCB->lineEdit()->editingFinished();
        EXPECT_EQ(form.FrameWidthCB->currentText(), QStringLiteral("1"));
        form.OkB->click();
    });
    ASSERT_EQ(form.Execute(), mrOk);
    EXPECT_EQ(form.Frame().Typ, (1u << ftLeft) | (1u << ftRight) | (1u << ftBottom));
    EXPECT_TRUE(form.Frame().DropShadow);
    EXPECT_EQ(form.Frame().ShadowWidth, 6);
    EXPECT_EQ(form.Frame().BottomLine().Width, 1);
    ASSERT_EQ(modal.ui.Errors.size(), 1);
}

TEST_F(AppearanceDialogs, HighlightTransparentCancelAndHosting)
{
    TrpMemoView memo;
    // A highlight colour of clNone opens as "transparent", with the colour button disabled until
    // "other" is chosen.
    memo.Highlight().Color = clNone;
    modal.ui.ColorAnswer = 0x00FF00;
    modal.Then<TrpHighlightEditorForm>([](TrpHighlightEditorForm& form) {
        EXPECT_TRUE(form.TransparentRB->isChecked());
        EXPECT_FALSE(form.BackColorB->isEnabled());
        form.OtherRB->click();
        form.BackColorB->click();
        EXPECT_EQ(form.BackColor(), RgbToColor(0x00FF00));
        form.CancelB->click();
    });
    TrpHighlightEditorForm cancelled(nullptr, &designer);
    cancelled.SetMemoView(&memo);
    // Cancel leaves the memo's highlight as it was, although the script chose a colour.
    EXPECT_EQ(cancelled.Execute(), mrCancel);
    EXPECT_EQ(memo.Highlight().Color, clNone);

    // Transparent is clicked after a colour was picked, so the stored colour is 536870911 and not
    // the picked one. The font colour takes modal.ui.ColorAnswer, and the condition comes from
    // designer.Answer, set before Execute runs the script.
    modal.Then<TrpHighlightEditorForm>([](TrpHighlightEditorForm& form) {
        form.OtherRB->click();
        form.BackColorB->click();
        form.TransparentRB->click();
        form.FontColorB->click();
        form.ItalicCB->setChecked(true);
        form.ConditionE->Button()->click();
        SaveScreenshot(form, QStringLiteral("highlight-editor"));
        form.OkB->click();
    });
    designer.Answer = QStringLiteral("[Total] > 0");
    TrpHighlightEditorForm form(nullptr, &designer);
    form.SetMemoView(&memo);
    ASSERT_EQ(form.Execute(), mrOk);
    EXPECT_EQ(memo.Highlight().Color, 536870911);
    EXPECT_EQ(memo.Highlight().Font().Color(), RgbToColor(0x00FF00));
    EXPECT_EQ(memo.Highlight().Font().Style(), kFontStyleItalic);
    EXPECT_EQ(memo.Highlight().Condition, QStringLiteral("[Total] > 0"));
}

TEST_F(AppearanceDialogs, StylesDeleteAddRenameAndFiles)
{
    for (const char* name : {"Style1", "Style3"})
        report.Styles().Add()->SetName(QString::fromLatin1(name));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sheet"));
    modal.ui.Files = QStringList{file, file + QStringLiteral(".fs3")};
    // Add names the new style with the first free number, Style2 (Style1 and Style3 are taken),
    // and appends it at the end.
    modal.Then<TrpStyleEditorForm>([](TrpStyleEditorForm& form) {
        EXPECT_EQ(form.StylesTV->topLevelItemCount(), 2);
        form.AddB->click();
        EXPECT_EQ(form.Selected()->Name(), QStringLiteral("Style2"));
        EXPECT_EQ(Names(form.Styles()), (QStringList{"Style1", "Style3", "Style2"}));
        // Renaming to a name already in use is refused: both the style and its item keep "Style2",
        // and one error is recorded. A new unique name is taken.
        form.StylesTV->currentItem()->setText(0, QStringLiteral("Style1"));
        EXPECT_EQ(form.Selected()->Name(), QStringLiteral("Style2"));
        EXPECT_EQ(form.StylesTV->currentItem()->text(0), QStringLiteral("Style2"));
        form.StylesTV->currentItem()->setText(0, QStringLiteral("Заголовок"));
        EXPECT_EQ(form.Selected()->Name(), QStringLiteral("Заголовок"));
        form.Selected()->Color = TColor(0x00FFFF);
        form.StylesTV->setCurrentItem(form.StylesTV->topLevelItem(2));
        form.resize(389, 251);
        SaveScreenshot(form, QStringLiteral("style-editor"));
        // Save takes the first file answer, "sheet", and writes it with ".fs3" added. Delete then
        // removes the selected "Заголовок", and Load reads the second answer, bringing all three
        // styles back with the colour set before.
        form.SaveB->click();
        form.DeleteB->click();
        EXPECT_EQ(form.StylesTV->currentItem()->text(0), QStringLiteral("Style3"));
        form.LoadB->click();
        EXPECT_EQ(Names(form.Styles()), (QStringList{"Style1", "Style3", "Заголовок"}));
        EXPECT_EQ(form.Styles().Items(2)->Color, TColor(0x00FFFF));
        form.CancelB->click();
    });
    // The form edits its own list: after Cancel the report still has only its two styles.
    TrpStyleEditorForm form(nullptr, &designer);
    EXPECT_EQ(form.Execute(), mrCancel);
    EXPECT_EQ(Names(report.Styles()), (QStringList{"Style1", "Style3"}));
    EXPECT_TRUE(QFile::exists(file + QStringLiteral(".fs3")));
    ASSERT_FALSE(modal.ui.Filters.isEmpty());
    EXPECT_TRUE(modal.ui.Filters[0].endsWith(QStringLiteral("(*.fs3)"))) << modal.ui.Filters[0].toStdString();
    EXPECT_EQ(modal.ui.Errors.size(), 1); // the refused duplicate name

    // Deleting every style leaves nothing selected and disables the colour, font and frame
    // buttons. Ok then writes the empty list back to the report.
    modal.Then<TrpStyleEditorForm>([](TrpStyleEditorForm& form) {
        form.DeleteB->click();
        EXPECT_EQ(form.Selected()->Name(), QStringLiteral("Style3"));
        form.DeleteB->click();
        EXPECT_EQ(form.Selected(), nullptr);
        EXPECT_FALSE(form.ColorB->isEnabled());
        EXPECT_FALSE(form.FontB->isEnabled());
        EXPECT_FALSE(form.FrameB->isEnabled());
        form.OkB->click();
    });
    TrpStyleEditorForm emptied(nullptr, &designer);
    emptied.Execute();
    EXPECT_EQ(report.Styles().Count(), 0);
}

TEST_F(AppearanceDialogs, PictureLoadPasteClearAndMetafiles)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    };
    // A PNG named .bmp: the bytes decide.
    const QString png = write("small.bmp", PngBytes(10, 10));
    const QString text = write("notes.png", QByteArray("just words, no picture\n"));
    const QString emf = write("drawing.emf", metafiletest::SampleEmf());
    // Cut short: the editor refuses it and says why, keeping the picture it holds.
    const QString broken = write("broken.emf", metafiletest::SampleEmf().left(150));
    // A GIF of 1 x 1 pixel: taken, and kept a GIF.
    const QByteArray gifBytes("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
                              ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                              35);
    const QString gif = write("dot.gif", gifBytes);
    // The file dialog answers with these paths in this order, one for each LoadB click in the
    // script.
    modal.ui.Files = QStringList{png, text, emf, broken, gif};
    QApplication::clipboard()->setText(QStringLiteral("no picture"));
    modal.Then<TrpPictureEditorForm>([&](TrpPictureEditorForm& form) {
        form.resize(400, 300);
        EXPECT_EQ(form.StatusText(), QStringLiteral("Пусто"));
        // The PNG named .bmp loads as PNG, because the bytes decide. The text file named .png is
        // refused with one error, keeping the PNG.
        form.LoadB->click();
        EXPECT_EQ(form.Picture().Kind(), QStringLiteral("PNG"));
        EXPECT_EQ(form.StatusText(), QStringLiteral("10 x 10"));
        EXPECT_FALSE(form.Stretched());
        SaveScreenshot(form, QStringLiteral("picture-editor"));
        form.LoadB->click();
        EXPECT_EQ(form.Picture().Kind(), QStringLiteral("PNG"));
        EXPECT_EQ(modal.ui.Errors.size(), 1);
        // The clipboard holds only text, so Paste fails with "Invalid image format" and the
        // picture stays 10 x 10.
        form.PasteB->click();
        EXPECT_EQ(modal.ui.Errors.size(), 2);
        EXPECT_EQ(modal.ui.Errors.value(1), QStringLiteral("Invalid image format"));
        EXPECT_EQ(form.StatusText(), QStringLiteral("10 x 10"));
        // Copy puts the PNG on the clipboard, so after Clear a Paste brings it back.
        form.CopyB->click();
        form.ClearB->click();
        EXPECT_EQ(form.StatusText(), QStringLiteral("Пусто"));
        form.PasteB->click();
        EXPECT_EQ(form.Picture().Kind(), QStringLiteral("PNG"));
        EXPECT_EQ(form.StatusText(), QStringLiteral("10 x 10"));
        // A picture of 2000 x 1500 is larger than the 400 x 300 form, so it is shown stretched.
        QImage big(2000, 1500, QImage::Format_RGB32);
        big.fill(Qt::green);
        QApplication::clipboard()->setImage(big);
        form.PasteB->click();
        EXPECT_TRUE(form.Stretched());
        form.LoadB->click();
        EXPECT_EQ(form.Picture().Kind(), QStringLiteral("EMF"));
        EXPECT_EQ(form.Picture().Data(), metafiletest::SampleEmf());
        // The metafile (200 x 100 pixels) is drawn into the room shown: the red square on the
        // left, the blue box at the top right.
        EXPECT_EQ(form.StatusText(), QStringLiteral("200 x 100"));
        const QImage shown = form.Image->pixmap().toImage();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.pixelColor(shown.width() / 4, shown.height() / 2), QColor(Qt::red));
        EXPECT_EQ(shown.pixelColor(shown.width() * 3 / 4, shown.height() / 4), QColor(Qt::blue));
        // The count is taken here so the broken metafile can be checked to add exactly one error,
        // and the GIF after it none.
        const auto errors = modal.ui.Errors.size();
        form.LoadB->click();
        ASSERT_EQ(modal.ui.Errors.size(), errors + 1) << modal.ui.Errors.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(modal.ui.Errors.last().startsWith(QStringLiteral("Рисунок-метафайл (EMF) не загружен: файл обрывается на записи")))
            << modal.ui.Errors.last().toStdString();
        // The refused metafile leaves the previous EMF bytes in place.
        EXPECT_EQ(form.Picture().Data(), metafiletest::SampleEmf());
        form.LoadB->click();
        EXPECT_EQ(modal.ui.Errors.size(), errors + 1) << modal.ui.Errors.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(form.Picture().Kind(), QStringLiteral("GIF"));
        EXPECT_EQ(form.Picture().Data(), gifBytes);
        EXPECT_EQ(form.StatusText(), QStringLiteral("1 x 1"));
        form.OkB->click();
    });
    TrpPictureEditorForm form(nullptr, &designer);
    ASSERT_EQ(form.Execute(), mrOk);
    // The GIF's bytes reach the picture unchanged, not re-encoded.
    EXPECT_EQ(form.Picture().Data(), gifBytes);
}

} // namespace
