// The views taking their data through a table of expression values: memo texts with
// expressions and display formats, hidden zeros, suppressed repeats, macros, highlights,
// field-bound memos, the template back after printing, splitting and flowing; tags and
// links; check boxes; pictures from streams and files.

#include "ViewTestSupport.h"
#include "HeavyMetafiles.h"
#include "LongStream.h"
#include "RecordingPaintDevice.h"
#include "ReportFakes.h"
#include "TableEvaluator.h"

#include "report/model/ModelRuntime.h"
#include "report/model/rpChBox.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpPictureLimits.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Fixture for every test below: a new report per test whose bracketed expressions are answered by
// the TableEvaluator. Views are created with the report passed as their owner and are never
// deleted by the tests themselves.
class ViewsData : public testing::Test {
protected:
    void SetUp() override
    {
        // The model runtime is initialised before the report is constructed. SetUp runs before
        // each test, so no report or evaluator state carries from one test to the next.
        ModelRuntime::init();
        report_ = std::make_unique<TrpReport>();
        // The C settings make numbers print with a decimal point, so a value of 12.5 comes out as
        // "12.5" in the expected texts rather than with a locale's comma.
        FormatSettings settings = FormatSettings::C();
        evaluator_.SetSettings(settings);
        // The report keeps only a pointer to evaluator_. This works because evaluator_ is declared
        // before report_, so the report is destroyed first and the evaluator outlives every use
        // through that pointer.
        report_->SetExpressionEvaluator(&evaluator_);
    }

    // A memo of the report with the text, taken through one record.
    TrpMemoView* Memo(const QString& text)
    {
        auto* memo = new TrpMemoView(report_.get());
        // The 40-unit height is what the splitting and flowing tests rely on: five text lines do
        // not fit in it.
        memo->SetBounds(0, 0, 300, 40);
        memo->SetText(text);
        return memo;
    }

    // Runs the steps of one printing pass in order: BeforePrint, then GetData, which evaluates the
    // expressions. It returns the memo's resulting text, which ends each line with CR LF even for
    // one line. For a check box, shape or picture it returns an empty string, so those tests read
    // the view's fields instead.
    static QString Print(TrpView& view)
    {
        view.BeforePrint();
        view.GetData();
        QString text;
        if (auto* memo = dynamic_cast<TrpCustomMemoView*>(&view))
            text = memo->Text();
        return text;
    }

    // Declared before report_ on purpose; see the comment on SetUp about destruction order.
    TableEvaluator evaluator_;
    std::unique_ptr<TrpReport> report_;
};

} // namespace

TEST_F(ViewsData, ExpressionsAndTheirFormats)
{
    // An empty expression means no value is put into the evaluator for that row. Values set by
    // earlier rows stay in the table, because nothing clears it between iterations.
    struct Case {
        const char* text;
        const char* expression;
        Variant value;
        bool hideZeros;
        const char* expected;
    };
    // Hiding zeros removes only the expression's value, so the surrounding words stay: 0.0 with
    // HideZeros gives "Итого: ", and without it gives "Итого: 0". The TOTALPAGES# row is only
    // normalised to "[TotalPages#]" at this point, since the page count is not known while data is
    // taken.
    const Case cases[] = {
        {"Итого: [Value]", "Value", Variant(12.5), false, "Итого: 12.5\r\n"},
        {"Итого: [Value]", "Value", Variant(0.0), true, "Итого: \r\n"},
        {"Итого: [Value]", "Value", Variant(0.0), false, "Итого: 0\r\n"},
        {"[X #n%2,2f]", "X", Variant(3.14159), false, "3,14\r\n"},
        {"[B #bНет,Да]", "B", Variant(true), false, "Да\r\n"},
        {"[B #bНет,Да]", "B", Variant(false), false, "Нет\r\n"},
        {"Всего [TOTALPAGES#] стр.", "", Variant(), false, "Всего [TotalPages#] стр.\r\n"},
        // A format that does not suit the value prints the plain text.
        {"[S #n%d]", "S", Variant(QStringLiteral("abc")), false, "abc\r\n"},
    };
    for (const Case& c : cases) {
        // Tests the first character, so a row whose expression is "" skips the Set call.
        if (*c.expression != 0)
            evaluator_.Set(QString::fromUtf8(c.expression), c.value);
        TrpMemoView* memo = Memo(QString::fromUtf8(c.text));
        memo->HideZeros = c.hideZeros;
        EXPECT_EQ(Print(*memo), QString::fromUtf8(c.expected)) << c.text;
    }
    // The evaluator keeps the value of the last expression it evaluated. Here that is the plain
    // text "abc" of the final row, whose %d format failed.
    EXPECT_EQ(evaluator_.LocalValue.ToString(), "abc"); // the script's Value after the last memo
}

TEST_F(ViewsData, OtherDelimitersLeaveBracketsAlone)
{
    evaluator_.Set(QStringLiteral("X"), Variant(7));
    TrpMemoView* memo = Memo(QStringLiteral("[X] и <X>"));
    // The opening and closing delimiters are given as one text split at the comma. With "<" and
    // ">" chosen, the square-bracketed "[X]" is printed as written.
    memo->ExpressionDelimiters = QStringLiteral("<,>");
    EXPECT_EQ(Print(*memo), "[X] и 7\r\n");
}

TEST_F(ViewsData, TemplateTextBackAfterPrinting)
{
    // SetSequence hands out 1 on the first evaluation of N and 2 on the second.
    evaluator_.SetSequence(QStringLiteral("N"), {Variant(1), Variant(2)});
    TrpMemoView* memo = Memo(QStringLiteral("№ [N]"));
    EXPECT_EQ(Print(*memo), "№ 1\r\n");
    // AfterPrint puts the template "№ [N]" back. This is why the next Print evaluates N again and
    // gets 2, instead of reprinting the already expanded "№ 1".
    memo->AfterPrint();
    EXPECT_EQ(memo->Text(), "№ [N]\r\n");
    EXPECT_EQ(Print(*memo), "№ 2\r\n");
}

TEST_F(ViewsData, SuppressedRepeatsUntilReset)
{
    // Trace of the four values: record 1 prints A; record 2 repeats A and prints nothing, not even
    // CR LF; record 3 changes to B and prints it. The fourth value, B, is used only after the
    // reset below.
    evaluator_.SetSequence(QStringLiteral("V"), {Variant("A"), Variant("A"), Variant("B"), Variant("B")});
    TrpMemoView* memo = Memo(QStringLiteral("[V]"));
    memo->SuppressRepeated = true;
    QStringList printed;
    for (int record = 0; record < 3; ++record) {
        printed.append(Print(*memo));
        memo->AfterPrint();
    }
    EXPECT_EQ(printed, QStringList({"A\r\n", "", "B\r\n"}));
    // ResetSuppress clears the remembered previous value. So the fourth B, although equal to the
    // third, prints again.
    memo->ResetSuppress();
    EXPECT_EQ(Print(*memo), "B\r\n");
}

TEST_F(ViewsData, MacrosWaitForTheirPage)
{
    // The copy name's variable text is "Копия ". Drawing with CopyNo 2 yields "Копия 2", so the
    // copy number is appended to that text.
    report_->Variables().SetValue(QStringLiteral("CopyName"), Variant(QStringLiteral("Копия ")));
    TrpMemoView* memo = Memo(QStringLiteral("[COPYNAME#]: стр. из [TotalPages#]"));
    // Taking data leaves both macros unexpanded, only normalised in case. Their values are known
    // only once the page is drawn.
    EXPECT_EQ(Print(*memo), "[CopyName#]: стр. из [TotalPages#]\r\n");
    memo->TotalPages = 12;
    memo->CopyNo = 2;
    RecordingPaintDevice device;
    {
        QPainter painter(&device);
        memo->Draw(painter, 1, 1, 0, 0, {});
    }
    EXPECT_EQ(memo->Text(), "Копия 2: стр. из 12\r\n");
}

TEST_F(ViewsData, HighlightSwitchesColourWhileDrawing)
{
    // Low is true on the first record and false on the second, so the highlight is on only for the
    // first print.
    evaluator_.SetSequence(QStringLiteral("Low"), {Variant(true), Variant(false)});
    TrpMemoView* memo = Memo(QStringLiteral("текст"));
    memo->Highlight().Condition = QStringLiteral("Low");
    // The colour value 0x0000FF is drawn as Qt red below, so its low byte holds red.
    memo->Highlight().Color = 0x0000FF;
    Print(*memo);
    EXPECT_TRUE(memo->Highlight().Active);
    RecordingPaintDevice device;
    {
        QPainter painter(&device);
        memo->Draw(painter, 1, 1, 0, 0, {});
    }
    const auto fills = device.Operations(RecordedOperation::Rectangle);
    ASSERT_FALSE(fills.empty());
    // The highlight colour is applied only while drawing. Afterwards the memo's own clNone colour
    // is back, which leaves the next record's state unchanged.
    EXPECT_EQ(memo->Color, clNone); // the memo's own colour again after drawing
    bool red = false;
    for (const auto& op : device.Operations(RecordedOperation::BrushChange))
        red = red || op.Brush.color() == QColor(Qt::red);
    EXPECT_TRUE(red);
    // Highlight font: Arial 10 pt in red, drawn as glyphs in red.
    const auto runs = device.GlyphRuns();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].TextColor, QColor(Qt::red));

    // Second record: Low is now false, so the condition switches the highlight off.
    memo->AfterPrint();
    Print(*memo);
    EXPECT_FALSE(memo->Highlight().Active);
}

TEST_F(ViewsData, FieldBoundMemoTakesTheFieldValue)
{
    auto* dataSet = new TrpUserDataSet(report_.get());
    dataSet->SetUserName(QStringLiteral("Archive"));
    dataSet->SetFields({QStringLiteral("Q"), QStringLiteral("Flag")});
    Variant q(0.0);
    // The lambda captures q by reference, so changing q between prints changes the field value
    // that the next GetData reads.
    dataSet->OnGetValue = [&](const QString& name, Variant& value) {
        if (name == u"Q")
            value = q;
        else if (name == u"Flag")
            value = Variant::NullValue();
    };
    TrpMemoView* memo = Memo(QString());
    memo->SetDataSet(dataSet);
    memo->DataField = QStringLiteral("Q");
    q = Variant(1.5);
    EXPECT_EQ(Print(*memo), "1.5\r\n");
    memo->HideZeros = true;
    q = Variant(0.0);
    // With a field-bound memo, a hidden zero empties the whole text, CR LF included. This differs
    // from an expression in a text, where the surrounding words stay.
    EXPECT_EQ(Print(*memo), "");
    memo->DisplayFormat().Kind = fkNumeric;
    memo->DisplayFormat().FormatStr = QStringLiteral("0.00");
    memo->HideZeros = false;
    q = Variant(2.0);
    // The numeric display format "0.00" turns 2.0 into "2.00".
    EXPECT_EQ(Print(*memo), "2.00\r\n");
    // The designer shows where the text comes from.
    memo->SetDesigning(true);
    // In the designer the memo shows its source as the data set's user name followed by the quoted
    // field name, not the field's value.
    EXPECT_EQ(memo->DrawnLines(), QStringList{QStringLiteral("[Archive.\"Q\"]")});

    // A check box bound to a Null field is unchecked.
    auto* box = new TrpCheckBoxView(report_.get());
    box->SetDataSet(dataSet);
    box->DataField = QStringLiteral("Flag");
    Print(*box);
    EXPECT_FALSE(box->Checked);
}

TEST_F(ViewsData, CheckBoxFromItsExpression)
{
    // Ok evaluates to false on the first print and true on the second, and the box follows each.
    evaluator_.SetSequence(QStringLiteral("Ok"), {Variant(false), Variant(true)});
    auto* box = new TrpCheckBoxView(report_.get());
    box->Expression = QStringLiteral("Ok");
    Print(*box);
    EXPECT_FALSE(box->Checked);
    Print(*box);
    EXPECT_TRUE(box->Checked);
}

TEST_F(ViewsData, TagAndLinkExpandedAndRestored)
{
    evaluator_.Set(QStringLiteral("Id"), Variant(42));
    auto* view = new TrpShapeView(report_.get());
    view->TagStr = QStringLiteral("tag [Id]");
    view->URL = QStringLiteral("https://example.org/?id=[Id]");
    // Both TagStr and URL are expanded during the print.
    Print(*view);
    EXPECT_EQ(view->TagStr, "tag 42");
    EXPECT_EQ(view->URL, "https://example.org/?id=42");
    // SelfValues holds exactly one entry, the view itself, although two of its texts held
    // expressions.
    ASSERT_EQ(evaluator_.SelfValues.size(), 1u);
    EXPECT_EQ(evaluator_.SelfValues[0], view);
    // AfterPrint restores both texts to their templates, as it does for a memo's text.
    view->AfterPrint();
    EXPECT_EQ(view->TagStr, "tag [Id]");
    EXPECT_EQ(view->URL, "https://example.org/?id=[Id]");
}

TEST_F(ViewsData, SplitKeepsTheLinesThatFit)
{
    TrpMemoView* memo = Memo(QString());
    memo->SetBounds(0, 0, 300, 40);
    memo->SetText(QStringLiteral("Один\r\nДва\r\nТри\r\nЧетыре\r\nПять"));
    // InitPart prepares the memo for splitting before DrawPart lays out the lines that fit.
    memo->InitPart();
    // The value returned lies strictly between 0 and the memo's 40-unit height.
    const double left = memo->DrawPart();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 40);
    // Fewer than all five lines stay in the memo, starting with the first. The rest, down to
    // "Пять", is moved to PartMemo and no longer holds "Один".
    const QStringList kept = memo->Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_LT(kept.size(), 5);
    EXPECT_EQ(kept[0], u"Один");
    EXPECT_TRUE(memo->PartMemo().contains(QStringLiteral("Пять")));
    EXPECT_FALSE(memo->PartMemo().contains(QStringLiteral("Один")));
}

TEST_F(ViewsData, FlowToReceivesTheRestWithoutExpressions)
{
    evaluator_.Set(QStringLiteral("X"), Variant(1));
    TrpMemoView* target = Memo(QString());
    // Only part of the five lines fits in the 40-unit memo, so the remainder is handed to target.
    TrpMemoView* memo = Memo(QStringLiteral("Первая [X]\r\nВторая\r\nТретья\r\n[X]-я\r\nПятая"));
    memo->SetBounds(0, 0, 300, 40);
    memo->SetFlowTo(target);
    Print(*memo);
    EXPECT_TRUE(memo->Text().startsWith(QStringLiteral("Первая 1")));
    EXPECT_TRUE(target->Text().contains(QStringLiteral("Пятая")));
    // "1-я" shows that expressions in the overflowing lines were already evaluated before
    // hand-over. With AllowExpressions off, the target does not evaluate its text again.
    EXPECT_TRUE(target->Text().contains(QStringLiteral("1-я")));
    EXPECT_FALSE(target->AllowExpressions);
}

TEST_F(ViewsData, PictureFromAStreamWithOrWithoutItsHeader)
{
    const QByteArray png = PngBytes(4, 3);
    struct Case {
        const char* name;
        QByteArray bytes;
        uint32_t result;
        const char* kind;
    };
    // An 8-byte header whose bytes 4 to 7 hold a qint32 length, copied in the machine's byte
    // order. The matching header states the PNG's exact size; the mismatching one states one byte
    // more, and that stream is not recognised.
    QByteArray header(8, '\0');
    header[0] = 1;
    header[3] = 1;
    QByteArray matching = header;
    const qint32 length = static_cast<qint32>(png.size());
    std::memcpy(matching.data() + 4, &length, 4);
    QByteArray mismatching = header;
    const qint32 wrong = length + 1;
    std::memcpy(mismatching.data() + 4, &wrong, 4);
    const Case cases[] = {
        {"plain", png, 0, "PNG"},
        {"matching header", matching + png, 0, "PNG"},
        {"mismatching header", mismatching + png, kPictureNotRecognised, ""},
        {"five bytes", QByteArray("\x01\x02\x03\x04\x05", 5), kPictureNotRecognised, ""},
        {"empty", QByteArray(), kPictureNotRecognised, ""},
    };
    for (const Case& c : cases) {
        TrpPictureView picture;
        // The picture already holds a PNG before each load. The expected empty Kind in failing
        // rows shows that a failed load clears the earlier picture.
        picture.Picture().SetData(QStringLiteral("PNG"), png);
        QByteArray bytes = c.bytes;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        // A result of 0 means the picture was loaded; any failure returns kPictureNotRecognised.
        // That covers the five-byte and empty streams as well as the bad header.
        EXPECT_EQ(picture.LoadPictureFromStream(stream, true), c.result) << c.name;
        EXPECT_EQ(picture.Picture().Kind(), QString::fromLatin1(c.kind)) << c.name;
    }
}

TEST_F(ViewsData, PictureFromTheFileItsLinkNames)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("p.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PngBytes(20, 10));
    file.close();
    evaluator_.Set(QStringLiteral("Dir"), Variant(dir.path()));
    auto* picture = new TrpPictureView(report_.get());
    // FileLink is expanded like a memo text, so "[Dir]" becomes the temporary directory's path
    // before the file is opened.
    picture->FileLink = QStringLiteral("[Dir]/p.png");
    Print(*picture);
    EXPECT_EQ(picture->Picture().Kind(), "PNG");
    EXPECT_EQ(picture->Picture().Width(), 20);
    picture->FileLink = QStringLiteral("[Dir]/missing.png");
    Print(*picture);
    // A link to a file that does not exist leaves the picture empty instead of keeping the PNG
    // loaded before.
    EXPECT_TRUE(picture->Picture().IsEmpty());
}

TEST_F(ViewsData, DifferenceTexts)
{
    struct Case {
        const char* name;
        std::function<void(TrpView& printed, TrpView& original)> change;
        std::function<TrpView*(TrpComponent* owner)> make;
        const char* expected;
    };
    // Each case builds two views of one class: the original stays at its defaults apart from what
    // the case sets on it, and the printed copy is changed from there.
    const auto memo = [](TrpComponent* owner) -> TrpView* { return new TrpMemoView(owner); };
    const auto shape = [](TrpComponent* owner) -> TrpView* { return new TrpShapeView(owner); };
    const auto picture = [](TrpComponent* owner) -> TrpView* { return new TrpPictureView(owner); };
    const Case cases[] = {
        {"frame side", [](TrpView& p, TrpView& o) {
             o.Frame().SetColor(0xFF0000);
             p.Frame().SetColor(0xFF0000);
             p.Frame().LeftLine().Color = 0x0000FF;
         }, shape, R"( Frame.LeftLine.Color="255")"},
        {"frame colour", [](TrpView& p, TrpView&) {
             p.Frame().SetColor(0xFF0000);
             p.Frame().LeftLine().Color = 0x0000FF;
         }, shape, R"( Frame.Color="16711680" Frame.LeftLine.Color="255")"},
        {"view", [](TrpView& p, TrpView&) {
             p.BrushStyle = bsCross;
             p.Color = 0xFFFF;
             p.Printable = false;
             p.TagStr = QStringLiteral("a<b");
             static_cast<TrpShapeView&>(p).Shape = skEllipse;
         }, shape, R"( BrushStyle="6" Color="65535" Printable="0" TagStr="a&#60;b" Shape="2")"},
        {"memo", [](TrpView& p, TrpView& o) {
             static_cast<TrpMemoView&>(o).SetText(QStringLiteral("[X]"));
             static_cast<TrpMemoView&>(p).SetText(QStringLiteral("Итого\r\n5"));
             static_cast<TrpMemoView&>(p).HAlign = haRight;
             static_cast<TrpMemoView&>(p).SetRotation(450);
             static_cast<TrpMemoView&>(p).LastParaBreak = true;
         }, memo, R"( HAlign="1" u="Итого&#13;&#10;5" Rotation="90" LastParaBreak="1")"},
        {"empty memo", [](TrpView&, TrpView&) {}, memo, R"( u="")"},
        {"picture", [](TrpView& p, TrpView&) {
             static_cast<TrpPictureView&>(p).SetTransparent(true);
             static_cast<TrpPictureView&>(p).ImageIndex = 3;
         }, picture, R"( Transparent="1" Color="536870911" ImageIndex="3")"},
        // What the run changed of how the picture fits and shows, each printed copy its own.
        {"picture fitted by the run", [](TrpView& p, TrpView&) {
             auto& view = static_cast<TrpPictureView&>(p);
             view.SetAutoSize(true);
             view.Center = true;
             view.KeepAspectRatio = false;
             view.Stretched = false;
             view.HightQuality = true;
         }, picture, R"( ImageIndex="0" AutoSize="1" Center="1" KeepAspectRatio="0" Stretched="0" HightQuality="1")"},
        {"picture made opaque by the run", [](TrpView& p, TrpView& o) {
             for (TrpView* view : {&p, &o}) {
                 static_cast<TrpPictureView&>(*view).SetTransparent(true);
                 static_cast<TrpPictureView&>(*view).TransparentColor = 0xC8F0FF;
             }
             static_cast<TrpPictureView&>(p).SetTransparent(false);
             static_cast<TrpPictureView&>(p).TransparentColor = clWhite;
         }, picture, R"( Transparent="0" Color="16777215" ImageIndex="0" TransparentColor="16777215")"},
    };
    for (const Case& c : cases) {
        TrpView* original = c.make(report_.get());
        TrpView* printed = c.make(report_.get());
        c.change(*printed, *original);
        // Diff gives only what differs from the original, as attribute text that begins with a
        // space.
        EXPECT_EQ(printed->Diff(*original).toStdString(), c.expected) << c.name;
    }
}

TEST_F(ViewsData, SplitMemoHandsItsParagraphStateToTheNextPart)
{
    TrpMemoView* original = Memo(QString());
    TrpMemoView* memo = Memo(QString());
    memo->LastParaBreak = true;
    // The diff text is not used here. Diff itself moves the state on: a LastParaBreak of the
    // printed part becomes FirstParaBreak, and LastParaBreak is cleared.
    memo->Diff(*original);
    EXPECT_TRUE(memo->FirstParaBreak);
    EXPECT_FALSE(memo->LastParaBreak);
}

// A metafile the decoder refuses is kept as it came and tells nobody when it is loaded (a page
// rebuilt while the preview paints loads its pictures): only its drawing says why, to the
// context of the drawing, once; it is no error of the report.
TEST_F(ViewsData, ARefusedMetafileIsKeptAndOnlyItsDrawingTellsWhy)
{
    reporttest::RecordingReportUi ui;
    // 120 bytes with the " EMF" mark at offset 40: enough to be loaded as kind EMF, though the
    // decoder refuses to draw it.
    QByteArray emf(120, '\0');
    emf.replace(40, 4, " EMF");
    TrpPictureFaults faults;
    TrpDrawContext context;
    context.PictureFaults = &faults;
    QImage image(200, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int i = 0; i < 2; ++i) {
        auto* picture = new TrpPictureView(report_.get());
        picture->SetName(QStringLiteral("Chart%1").arg(i + 1));
        picture->SetBounds(0, 0, 100, 100);
        QByteArray bytes = emf;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        // Loading succeeds and keeps the bytes unchanged. The report's UI is not told anything at
        // load time.
        EXPECT_EQ(picture->LoadPictureFromStream(stream, true), 0u);
        EXPECT_EQ(picture->Picture().Kind(), "EMF");
        EXPECT_EQ(picture->Picture().Data(), emf);
        EXPECT_TRUE(ui.Messages.isEmpty());
        // Each picture is drawn twice, as rows of a list would draw it.
        picture->Draw(painter, 1, 1, 0, 0, context);
        picture->Draw(painter, 1, 1, 0, 0, context);
    }
    // Both drew the placeholder, twice each (a list's rows); the reason is told once for each.
    const QStringList told = faults.TakeNew();
    ASSERT_EQ(told.size(), 2) << told.join(u'|').toStdString();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(told[i].startsWith(QStringLiteral("Рисунок-метафайл «Chart%1» (EMF) не будет нарисован: ").arg(i + 1)))
            << told[i].toStdString();
    EXPECT_TRUE(faults.TakeNew().isEmpty());
    EXPECT_TRUE(ui.Messages.isEmpty());
    // Neither the UI messages nor the report's errors hold anything: the reason reaches only the
    // drawing context's fault list.
    EXPECT_TRUE(report_->Errors().isEmpty());
}

// A picture longer than a report holds (a data field's, a prepared report's picture cache's)
// is not kept, yet it neither vanishes nor passes unsaid: it stands as the placeholder wherever
// it is drawn, and its copies too, with its reason: a metafile is past the drawing limits; a
// raster picture is bounded by its pixels, not its bytes, so its reason is that its data did
// not go into the report (it was said to be "longer than 67108864 bytes").
TEST_F(ViewsData, APictureLongerThanAReportHoldsIsThePlaceholderWithItsReason)
{
    QByteArray emf(120, '\0');
    emf.replace(40, 4, " EMF");
    // Eight-byte PNG signature padded to 120 bytes, the same length as the metafile head.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(QByteArray(112, '\0'));
    const struct {
        QByteArray head;
        const char* kind;
        const char* told;
    } kCases[] = {
        {emf, "EMF", "Рисунок-метафайл «%1» (EMF) не будет нарисован: он длиннее 67108864 байт."},
        {png, "PNG", "Рисунок «%1» (PNG) не будет нарисован: его данные не вошли в отчёт."},
    };
    for (const auto& item : kCases) {
        auto* picture = new TrpPictureView(report_.get());
        picture->SetName(QStringLiteral("Long%1").arg(item.kind));
        picture->SetBounds(0, 0, 100, 100);
        // The stream delivers the head followed by more bytes, one more in total than a report
        // holds.
        testsupport::LongStream stream(item.head, kMaxHeldPictureBytes + 1);
        EXPECT_EQ(picture->LoadPictureFromStream(stream, true), 0u) << item.kind;
        EXPECT_EQ(picture->Picture().Kind(), item.kind);
        // Only the kind and the count of bytes left out are kept; the data itself is empty.
        EXPECT_EQ(picture->Picture().OmittedBytes(), kMaxHeldPictureBytes + 1);
        EXPECT_TRUE(picture->Picture().Data().isEmpty());
        auto* copy = new TrpPictureView(report_.get());
        copy->SetName(QStringLiteral("LongCopy%1").arg(item.kind));
        copy->SetBounds(0, 0, 100, 100);
        // The copy receives the picture with its omitted length, so it too is drawn as the
        // placeholder and gives its own reason.
        copy->SetPicture(picture->Picture());
        for (TrpPictureView* view : {picture, copy}) {
            // A fresh fault list for each view, so each must report exactly one message.
            TrpPictureFaults faults;
            TrpDrawContext context;
            context.PictureFaults = &faults;
            QImage image(120, 120, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                view->Draw(painter, 1, 1, 0, 0, context);
            }
            const QStringList told = faults.TakeNew();
            ASSERT_EQ(told.size(), 1) << item.kind;
            // Only the first sentence is compared, up to and including the first period. The
            // numbers in the texts hold no period.
            EXPECT_EQ(told[0].left(told[0].indexOf(u'.') + 1), QString::fromUtf8(item.told).arg(view->Name()));
            // The placeholder's grey, not the white of nothing drawn.
            EXPECT_EQ(image.pixelColor(50, 3), QColor(0xE8, 0xE8, 0xE8)) << item.kind;
        }
    }
    // Within the bound the bytes are kept as they came.
    QByteArray held = emf;
    QBuffer stream(&held);
    stream.open(QIODevice::ReadOnly);
    auto* picture = new TrpPictureView(report_.get());
    EXPECT_EQ(picture->LoadPictureFromStream(stream, true), 0u);
    // A stream within the bound omits nothing and keeps the bytes exactly.
    EXPECT_EQ(picture->Picture().OmittedBytes(), 0);
    EXPECT_EQ(picture->Picture().Data(), emf);
}

// Every message of a picture a view cannot draw whole names the view (its Name, as a memo's
// does) and the picture's kind, whichever road draws it: a raster picture and a metafile not
// drawn, a metafile drawn in part by its work budget, a raster picture and a metafile longer
// than a report holds, and a prepared report's picture that is not there.
TEST_F(ViewsData, EveryMessageOfAPictureNotDrawnNamesItsView)
{
    QByteArray emfHead(120, '\0');
    emfHead.replace(40, 4, " EMF");
    QByteArray pngHead("\x89PNG\r\n\x1a\n", 8);
    pngHead.append(QByteArray(112, '\0'));
    // Builds a setup that stores the given bytes directly as the view's picture, under the named
    // kind.
    const auto held = [](const char* kind, QByteArray bytes) {
        return [kind, bytes](TrpPictureView& view) {
            TrpPicture picture;
            picture.SetData(QString::fromLatin1(kind), bytes);
            view.SetPicture(picture);
        };
    };
    // Builds a setup that loads a stream one byte past the held limit, starting with the given
    // head.
    const auto tooLong = [](QByteArray head) {
        return [head](TrpPictureView& view) {
            testsupport::LongStream stream(head, kMaxHeldPictureBytes + 1);
            EXPECT_EQ(view.LoadPictureFromStream(stream, true), 0u);
        };
    };
    const struct {
        const char* message; // the resource the row is about
        std::function<void(TrpPictureView&)> setUp;
        const char* told;    // what the user is told first, %1 the view's name
        const char* also;    // and further on
    } kCases[] = {
        {"rnPictureNotDrawn", held("PNG", pngHead.left(40)), "Рисунок «%1» (PNG) не будет нарисован: ", "Он сохраняется в отчёте как есть"},
        {"rnMetafileNotDrawn", held("EMF", emfHead), "Рисунок-метафайл «%1» (EMF) не будет нарисован: ", "Он сохраняется в отчёте как есть"},
        {"rnMetafileDrawnInPart", held("EMF", metafiletest::FullFrameTriangles(1, 10000)),
         "Рисунок-метафайл «%1» (EMF) нарисован не полностью: ", "Он сохраняется в отчёте как есть"},
        {"rnPictureNotKept", tooLong(pngHead), "Рисунок «%1» (PNG) не будет нарисован: его данные не вошли в отчёт",
         "только вид и длина"},
        {"rnMetafileNotKept", tooLong(emfHead), "Рисунок-метафайл «%1» (EMF) не будет нарисован: он длиннее ", "только вид и длина"},
        {"rnPreparedPictureNotDrawn", [](TrpPictureView& view) { view.MissingPictureReason = QStringLiteral("рисунок № 1 в файле пуст"); },
         "Рисунок «%1» подготовленного отчёта не будет нарисован: рисунок № 1 в файле пуст.", "серый прямоугольник"},
    };
    // Each view gets its own numbered name, Picture1 and onward, which each expected message must
    // contain.
    int n = 0;
    for (const auto& item : kCases) {
        SCOPED_TRACE(item.message);
        auto* view = new TrpPictureView(report_.get());
        view->SetName(QStringLiteral("Picture%1").arg(++n));
        view->SetBounds(0, 0, 100, 100);
        item.setUp(*view);
        TrpPictureFaults faults;
        TrpDrawContext context;
        context.PictureFaults = &faults;
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            view->Draw(painter, 1, 1, 0, 0, context);
        }
        const QStringList told = faults.TakeNew();
        // Every road gives exactly one message. It starts with the row's text naming the view and
        // contains the row's further wording.
        ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
        EXPECT_TRUE(told[0].startsWith(QString::fromUtf8(item.told).arg(view->Name()))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(item.also))) << told[0].toStdString();
    }
}

TEST_F(ViewsData, ComponentTextAndWrappedText)
{
    TrpMemoView* memo = Memo(QStringLiteral("Стр. из [totalpages] <b>всего</b>"));
    memo->TotalPages = 7;
    // The component text expands "[totalpages]" to 7, set directly on TotalPages, and keeps the
    // HTML tags.
    EXPECT_EQ(memo->GetComponentText(), "Стр. из 7 <b>всего</b>\r\n");
    memo->AllowExpressions = false;
    // With expressions off, the text is returned unexpanded.
    EXPECT_EQ(memo->GetComponentText(), "Стр. из [totalpages] <b>всего</b>\r\n");
    memo->AllowHTMLTags = true;
    // With HTML tags allowed, wrapping drops the "<b>" and "</b>" tags from the text.
    EXPECT_EQ(memo->WrapText(false), "Стр. из [totalpages] всего\r\n");
    // At 60 units wide the four words no longer fit on one line, so WrapText(true) breaks them
    // onto at least two lines.
    memo->SetBounds(0, 0, 60, 100);
    memo->SetText(QStringLiteral("один два три четыре"));
    EXPECT_GE(memo->WrapText(true).count(QStringLiteral("\r\n")), 1);
}

TEST_F(ViewsData, WithoutATableTheReportComputes)
{
    // Without a table the report's own script evaluates the expressions, and PrepareScript must
    // succeed before the first print.
    report_->SetExpressionEvaluator(nullptr);
    ASSERT_TRUE(report_->PrepareScript());
    TrpMemoView* memo = Memo(QStringLiteral("Сумма: [2 + 3] [1.5 #n%1.2f]"));
    // "2 + 3" is computed to 5, and 1.5 with the "%1.2f" format gives "1.50".
    EXPECT_EQ(Print(*memo), "Сумма: 5 1.50\r\n");
    // The report keeps the value of the last expression, 1.5, not its formatted text.
    EXPECT_EQ(report_->LocalValue().ToDouble(), 1.5);
}

// A GIF is a picture from its file and from a data field alike, and stays one once the report is
// prepared (its picture cache reads it back as a blob is read): it was drawn from the report,
// and the placeholder once prepared.
TEST_F(ViewsData, GifLoadsFromItsFileAndFromABlob)
{
    // A white 1 x 1 GIF.
    const QByteArray gif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001"
                                               "000002024401003b");
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("p.gif")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gif);
    file.close();
    auto* picture = new TrpPictureView(report_.get());
    // An absolute path, with no expression to expand.
    picture->FileLink = file.fileName();
    Print(*picture);
    EXPECT_EQ(picture->Picture().Kind(), "GIF");
    EXPECT_EQ(picture->Picture().Width(), 1);

    QByteArray bytes = gif;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    // Clearing first means the kind and width checked below come from the stream alone, not from
    // the file loaded before.
    picture->Picture().Clear();
    EXPECT_EQ(picture->LoadPictureFromStream(stream, true), 0u);
    EXPECT_EQ(picture->Picture().Kind(), "GIF");
    EXPECT_EQ(picture->Picture().Width(), 1);
}
