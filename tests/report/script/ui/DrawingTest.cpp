// Script drawing: a canvas draws on a recording paint device (lines, rectangles, glyph runs
// with the pen, brush and font the script set), bitmaps hold their pixels, pictures load and
// save through the file-access policy, and a form's canvas draws inside OnPaint.

#include "ScriptUiTestSupport.h"

#include "CapturedStderr.h"
#include "HeavyMetafiles.h"
#include "MetafileBytes.h"
#include "PngStreams.h"
#include "RecordingPaintDevice.h"

#include "report/script/ui/ScriptGraphics.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <regex>

namespace {

using DrawingTest = scripttest::ScriptUiTest;

// The canvas paints through a QPainter on a recording device that logs each primitive and each pen
// or brush change, so geometry and style are checked after the script ends.
TEST_F(DrawingTest, ACanvasDrawsWithItsPenBrushAndFont)
{
    RecordingPaintDevice device;
    QPainter painter(&device);
    ScriptCanvas canvas;
    canvas.AttachPainter(&painter);
    // Exposes the C++ canvas to the script under the name C.
    script_->AddObject(QStringLiteral("C"), &canvas);
    Run("begin C.Pen.Color := clRed; C.Pen.Width := 3; C.MoveTo(10, 20); C.LineTo(50, 20);\n"
        "  C.Pen.Width := 1; C.Pen.Style := psDash; C.Brush.Color := clBlue; C.Rectangle(0, 0, 20, 10);\n"
        "  C.Brush.Style := bsClear; C.Font.Name := 'Arial'; C.Font.Size := 12; C.Font.Color := clGreen;\n"
        "  C.TextOut(5, 30, 'Hi'); ShowMessage(C.TextWidth('Hi') > 0); ShowMessage(C.TextHeight('Hi'));\n"
        "  C.Ellipse(100, 100, 110, 120); end.");
    // The painter is ended before the log is read, so everything it drew has reached the device.
    painter.end();
    // TextHeight is the metrics height of the canvas font converted by ScriptQFont. The expected
    // value is computed the same way rather than fixed.
    EXPECT_EQ(Lines(), "True\n" + std::to_string(QFontMetrics(ScriptQFont(canvas.Font)).height()));

    const auto lines = device.Operations(RecordedOperation::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].DevicePoints, QPolygonF({QPointF(10, 20), QPointF(50, 20)}));
    const auto rectangles = device.Operations(RecordedOperation::Rectangle);
    ASSERT_EQ(rectangles.size(), 1u);
    // The right and bottom edges are outside the rectangle, as the class library draws it.
    EXPECT_EQ(rectangles[0].DeviceRect, QRectF(0, 0, 19, 9));
    const auto ellipses = device.Operations(RecordedOperation::Ellipse);
    ASSERT_EQ(ellipses.size(), 1u);
    // The ellipse (100, 100)-(110, 120) follows the same rule and becomes 9 by 19.
    EXPECT_EQ(ellipses[0].DeviceRect, QRectF(100, 100, 9, 19));
    const auto runs = device.GlyphRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Glyphs.size(), 2);
    // Font.Size 12 is recorded as pixel size 16, clGreen as (0, 128, 0), and the first glyph
    // starts at the TextOut x of 5.
    EXPECT_EQ(runs[0].PixelSize, 16);
    EXPECT_EQ(runs[0].TextColor, QColor(0, 128, 0));
    EXPECT_NEAR(runs[0].GlyphPositions[0].x(), 5, 0.5);

    // The pen and brush in force for each shape.
    QPen linePen;
    QPen rectanglePen;
    QBrush rectangleBrush;
    for (const RecordedOperation& op : device.Operations()) {
        if (op.What == RecordedOperation::PenChange)
            rectanglePen = op.Pen;
        if (op.What == RecordedOperation::BrushChange)
            rectangleBrush = op.Brush;
        if (op.What == RecordedOperation::Line)
            linePen = rectanglePen;
        if (op.What == RecordedOperation::Rectangle)
            break;
    }
    EXPECT_EQ(linePen.color(), QColor(255, 0, 0));
    EXPECT_EQ(linePen.width(), 3);
    EXPECT_EQ(rectanglePen.style(), Qt::DashLine);
    EXPECT_EQ(rectangleBrush.color(), QColor(0, 0, 255));
    EXPECT_EQ(rectangleBrush.style(), Qt::SolidPattern);
}

TEST_F(DrawingTest, BitmapPixelsAreTColors)
{
    Run("var B: TBitmap;\n"
        "begin B := TBitmap.Create; B.Width := 10; B.Height := 8; B.Canvas.Pixels[3, 4] := clRed;\n"
        "  ShowMessage(B.Canvas.Pixels[3, 4]); ShowMessage(B.Canvas.Pixels[0, 0]); ShowMessage(B.Canvas.Pixels[10, 0]);\n"
        "  B.Canvas.Brush.Color := clBlue; B.Canvas.Pen.Color := clBlue; B.Canvas.Rectangle(5, 5, 8, 8);\n"
        "  ShowMessage(B.Canvas.Pixels[7, 7]); ShowMessage(B.Canvas.Pixels[8, 7]); end.");
    // Pixels gives a TColor with red in the low byte: clRed is 255 and clBlue 16711680. A new
    // bitmap is white, 16777215, and column 10 of a 10-wide bitmap is outside it, giving -1. The
    // rectangle (5, 5)-(8, 8) fills (7, 7) but leaves column 8 white.
    EXPECT_EQ(Lines(), "255\n16777215\n-1\n16711680\n16777215");
}

TEST_F(DrawingTest, PicturesLoadAndSaveInsideAllowedFolders)
{
    QTemporaryDir folder;
    // Only this temporary folder is opened to the script's file access.
    script_->FileAccess().AllowFolder(folder.path());
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    image.setPixel(1, 2, qRgb(0, 255, 0));
    ASSERT_TRUE(image.save(folder.filePath(QStringLiteral("in.png"))));
    QFile text(folder.filePath(QStringLiteral("text.bmp")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    QString source = QStringLiteral(
        "var P, Q: TPicture; B: TBitmap;\n"
        "begin P := TPicture.Create; P.LoadFromFile('DIR/in.png'); ShowMessage(IntToStr(P.Width) + 'x' + IntToStr(P.Height));\n"
        "  B := TBitmap.Create; B.Assign(P); ShowMessage(B.Canvas.Pixels[1, 2]); B.Canvas.Pixels[0, 0] := clRed;\n"
        "  B.SaveToFile('DIR/out.bmp'); Q := TPicture.Create; Q.LoadFromFile('DIR/out.bmp'); Q.SaveToFile('DIR/copy.jpg');\n"
        "  B.LoadFromFile('DIR/text.bmp'); end.");
    // DIR stands in the script for the folder's path and is replaced before the run.
    source.replace(QStringLiteral("DIR"), folder.path());
    Run(source);
    // 65280 is the green pixel set at (1, 2). Loading text.bmp fails last, so the lines before it
    // show the earlier loads, copies and saves worked.
    EXPECT_EQ(Lines(), "4x3\n65280\nEInvalidGraphic: Bitmap image is not valid");
    const QImage saved(folder.filePath(QStringLiteral("out.bmp")));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(QColor(saved.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(saved.pixel(1, 2)), QColor(0, 255, 0));
    QImageReader jpeg(folder.filePath(QStringLiteral("copy.jpg")));
    // The JPEG format comes from the .jpg name given to SaveToFile, and the size survives the BMP
    // round trip.
    EXPECT_EQ(jpeg.format(), "jpeg");
    EXPECT_EQ(jpeg.size(), QSize(4, 3));
}

// A damaged PNG file is an invalid bitmap to the script, and nothing of libpng's reaches stderr
// (its errors passed by every message handler); a sound one loads.
TEST_F(DrawingTest, ADamagedPngIsAnInvalidBitmapWithoutAWordOnStderr)
{
    QTemporaryDir folder;
    script_->FileAccess().AllowFolder(folder.path());
    // The damaged pictures as 0.png, 1.png, ..., the sound one last.
    std::vector<QByteArray> pictures;
    std::string expected;
    // The expected lines are built alongside the files: one line per damaged sample, named, and
    // then "sound: 40x20" for the sound picture written last.
    for (const testsupport::DamagedPng& damaged : testsupport::DamagedPngs()) {
        pictures.push_back(damaged.bytes);
        expected += std::string(damaged.name) + ": EInvalidGraphic Bitmap image is not valid\n";
    }
    pictures.push_back(testsupport::RedPng(40, 20));
    expected += "sound: 40x20";
    for (size_t i = 0; i < pictures.size(); ++i) {
        QFile file(folder.filePath(QStringLiteral("%1.png").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(pictures[i]), pictures[i].size());
    }
    QStringList names;
    for (const testsupport::DamagedPng& damaged : testsupport::DamagedPngs())
        names << QStringLiteral("'%1'").arg(QString::fromUtf8(damaged.name).replace(u'\'', QStringLiteral("''")));
    names << QStringLiteral("'sound'");
    QString source = QStringLiteral(
        "var B: TBitmap; I: Integer; Names: array of string;\n"
        "begin Names := [NAMES];\n"
        "  for I := 0 to LAST do begin\n"
        "    B := TBitmap.Create;\n"
        "    try B.LoadFromFile('DIR/' + IntToStr(I) + '.png'); ShowMessage(Names[I] + ': ' + IntToStr(B.Width) + 'x' + IntToStr(B.Height));\n"
        "    except ShowMessage(Names[I] + ': ' + ExceptionClassName + ' ' + ExceptionMessage); end;\n"
        "    B.Free;\n"
        "  end;\n"
        "end.");
    source.replace(QStringLiteral("DIR"), folder.path());
    source.replace(QStringLiteral("NAMES"), names.join(QStringLiteral(", ")));
    // The script's loop bounds are inclusive, so LAST is the index of the final file,
    // pictures.size() - 1.
    source.replace(QStringLiteral("LAST"), QString::number(pictures.size() - 1));
    // Captures standard error around the run; its text must stay empty, so no decoder warning
    // leaks out.
    const testsupport::CapturedStderr err;
    Run(source);
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(err.Text(), "");
}

TEST_F(DrawingTest, PicturesOutsideAllowedFoldersAreRefused)
{
    Run("var B: TBitmap; begin B := TBitmap.Create; B.Width := 2; B.Height := 2; B.SaveToFile('/tmp/x.bmp'); end.");
    EXPECT_EQ(Lines(), "EFCreateError: Unable to create file \"/tmp/x.bmp\": file access is not allowed");
}

TEST_F(DrawingTest, AMetafileRecordsWhatItsCanvasDraws)
{
    Run("var M: TMetafile; MC: TMetafileCanvas; B: TBitmap;\n"
        "begin M := TMetafile.Create; M.Width := 20; M.Height := 20; MC := TMetafileCanvas.Create(M, 0);\n"
        "  MC.Brush.Color := clRed; MC.Pen.Color := clRed; MC.Rectangle(0, 0, 10, 10); MC.Free;\n"
        "  B := TBitmap.Create; B.Width := 20; B.Height := 20; B.Canvas.Draw(5, 5, M);\n"
        "  ShowMessage(B.Canvas.Pixels[7, 7]); ShowMessage(B.Canvas.Pixels[2, 2]);\n"
        "  MC := TMetafileCanvas.Create(M, 0); M.Free; MC.LineTo(1, 1); end.");
    EXPECT_EQ(Lines(), "255\n16777215\nEInvalidOperation: Canvas does not allow drawing");
}

// A metafile a canvas draws only in part (its work budget spent, or a bitmap of a record
// unreadable) is said where the script's messages go, once for the picture however often it is
// drawn, and again once it is loaded anew; a picture drawn whole says nothing. The canvas drew
// the first records of a picture past its budget without a word.
TEST_F(DrawingTest, AMetafileDrawnInPartIsSaidWithTheScriptsMessages)
{
    QTemporaryDir folder;
    script_->FileAccess().AllowFolder(folder.path());
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        // True only if the file opened and every byte was written; each call is wrapped in
        // ASSERT_TRUE.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // Twenty texts of 32,000 letters: about twice the characters one picture's work may draw.
    ASSERT_TRUE(write("heavy.wmf", metafiletest::HeavyText(50)));
    // A red square, then a record whose PNG rows do not decode (record 5).
    const QByteArray damaged = testsupport::DamagedPngs().front().bytes;
    // The header words come first and the damaged PNG's bytes follow them. The record therefore
    // carries a bitmap that cannot be decoded, while the red square drawn before it still can be.
    const QByteArray dib = metafiletest::Words({40, 40, 20, uint32_t(24) << 16 | 1u, 5, uint32_t(damaged.size()), 0, 0, 0, 0}) + damaged;
    ASSERT_TRUE(write("unread.emf", metafiletest::EmfBuilder(200, 100).SolidBrush(1, metafiletest::kRed).Rectangle(0, 0, 20, 20)
                                        .Raw(metafiletest::EmfStretchDib(QRect(0, 0, 200, 100), 40, 20, dib)).Bytes()));
    ASSERT_TRUE(write("sound.emf", metafiletest::SampleEmf()));
    // heavy.wmf is drawn twice, by Draw and StretchDraw, but must be reported once. Loading it
    // again at the end must report it anew. sound.emf draws whole and adds no message.
    QString source = QStringLiteral(
        "var M: TMetafile; B: TBitmap;\n"
        "begin B := TBitmap.Create; B.Width := 700; B.Height := 1000; M := TMetafile.Create;\n"
        "  M.LoadFromFile('DIR/sound.emf'); B.Canvas.Draw(0, 0, M); ShowMessage('sound');\n"
        "  M.LoadFromFile('DIR/heavy.wmf'); B.Canvas.Draw(0, 0, M); B.Canvas.StretchDraw(0, 0, 700, 1000, M); ShowMessage('heavy twice');\n"
        "  M.LoadFromFile('DIR/unread.emf'); B.Canvas.Draw(0, 0, M); ShowMessage(B.Canvas.Pixels[5, 5]);\n"
        "  M.LoadFromFile('DIR/heavy.wmf'); B.Canvas.Draw(0, 0, M); end.");
    source.replace(QStringLiteral("DIR"), folder.path());
    Run(source);
    const QStringList lines = ui_.Messages;
    // Six messages in order: sound, the first heavy report, heavy twice, the unread-bitmap report,
    // the pixel, and the second heavy report.
    ASSERT_EQ(lines.size(), 6) << Lines();
    EXPECT_EQ(lines[0], QStringLiteral("sound"));
    const std::regex workSpent("Metafile drawn in part: drawing it takes more work than one picture may, and only records "
                               "1 to ([0-9]+) of ([0-9]+) were drawn");
    for (int i : {1, 5}) {
        std::smatch numbers;
        const std::string line = lines[i].toStdString();
        ASSERT_TRUE(std::regex_match(line, numbers, workSpent)) << line;
        // Beside its twenty texts the picture holds a few records that set them up; the work
        // of about ten texts is all it may take.
        const int records = std::stoi(numbers[2]);
        const int drawn = std::stoi(numbers[1]);
        // With at least 21 records, drawn above 5 and below records - 5 shows the budget cut
        // somewhere in the middle, not at either end.
        EXPECT_GE(records, 21) << line;
        EXPECT_GT(drawn, 5) << line;
        EXPECT_LT(drawn, records - 5) << line;
    }
    EXPECT_EQ(lines[1], lines[5]);
    EXPECT_EQ(lines[2], QStringLiteral("heavy twice"));
    EXPECT_EQ(lines[3], QStringLiteral("Metafile drawn in part: the bitmaps of 1 of its records (the first in record 5) could not "
                                       "be read and were left out"));
    EXPECT_EQ(lines[4], QStringLiteral("255")); // the red square of the records drawn
    // errors_ stays empty: partial drawing is said as a message, never raised as a script error.
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(u'\n').toStdString();
}

TEST_F(DrawingTest, ACanvasWithoutADeviceRefusesToDraw)
{
    // A TCanvas the script creates has no device. Pixels reads -1, and drawing raises
    // EInvalidOperation.
    Run("var C: TCanvas; begin C := TCanvas.Create; ShowMessage(C.Pixels[0, 0]); C.Rectangle(0, 0, 5, 5); end.");
    EXPECT_EQ(Lines(), "-1\nEInvalidOperation: Canvas does not allow drawing");
}

TEST_F(DrawingTest, AFormsCanvasDrawsInsideOnPaint)
{
    Run("var F: TForm; Painted: Integer;\n"
        "procedure Paint(Sender: TObject);\n"
        "begin Painted := Painted + 1; F.Canvas.Brush.Color := clRed; F.Canvas.Pen.Color := clRed;\n"
        "  F.Canvas.Rectangle(10, 10, 30, 30); end;\n"
        "begin F := TForm.Create(nil); F.Width := 100; F.Height := 80; Painted := 0;\n"
        "  F.Canvas.Rectangle(0, 0, 50, 50); F.OnPaint := 'Paint'; F.Show; end.");
    // The rectangle drawn before Show raises no error, yet (5, 5) stays un-red below, so only
    // drawing inside OnPaint reaches the form.
    ASSERT_EQ(Lines(), "");
    QWidget* form = Widget(QStringLiteral("F"));
    ASSERT_NE(form, nullptr);
    QImage image(form->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    // render paints the form into the image, which calls OnPaint; Painted counts those calls.
    form->render(&image);
    EXPECT_GE(script_->Evaluate(QStringLiteral("Painted")).ToInt32(), 1);
    EXPECT_EQ(QColor(image.pixel(20, 20)), QColor(255, 0, 0));
    EXPECT_NE(QColor(image.pixel(5, 5)), QColor(255, 0, 0));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(u'\n').toStdString();
}

} // namespace
