// The report options (what Assign copies and Clear resets, the silent-mode view) and the stored
// form of the printable objects: frames, highlights, memos, pictures, lines, shapes and check
// boxes.

#include "report/core/PropertyRegistry.h"
#include "report/model/ModelRuntime.h"
#include "report/model/rpChBox.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpXMLSerializer.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// One option: set a value in the source and another in the target, then whether the target
// holds the source's after Assign (or the default after Clear).
template <class Options>
struct OptionField {
    // The field's name as written in the macro; it only labels a failed expectation.
    const char* Name;
    // SetSource writes the value that should travel and SetTarget a different one, so
    // HasSourceValue on the target after Assign is true exactly when that field was copied.
    std::function<void(Options&)> SetSource;
    std::function<void(Options&)> SetTarget;
    std::function<bool(const Options&)> HasSourceValue;
    // The expected outcome: false marks a field that Assign must leave at the target's own value.
    bool Copied;
};

// Every field is set in both objects before a single Assign, so all fields are checked against the
// same copy; a field's check only means something when its source and target values differ, or it
// would read as copied either way.
template <class Options>
void CheckAssign(const std::vector<OptionField<Options>>& fields)
{
    Options source;
    Options target;
    for (const auto& field : fields) {
        field.SetSource(source);
        field.SetTarget(target);
    }
    // One Assign for all fields; a field wrongly left out or wrongly copied shows up as a mismatch
    // named by its field.
    target.Assign(source);
    for (const auto& field : fields)
        EXPECT_EQ(field.HasSourceValue(target), field.Copied) << field.Name;
}

// Stringizes the field name and builds the three lambdas from two values; for example,
// OPTION_FIELD(E, MaxMemSize, 20, 30, true) gives a source of 20 and a target of 30, and expects
// the target to read 20 after Assign.
#define OPTION_FIELD(Type, field, a, b, copied)                                                                       \
    OptionField<Type>{#field, [](Type& o) { o.field = a; }, [](Type& o) { o.field = b; },                              \
                      [](const Type& o) { return o.field == a; }, copied}

// Each test starts from ModelRuntime::init, which these options and views are built after.
class OptionsTest : public testing::Test {
protected:
    void SetUp() override { ModelRuntime::init(); }
};

// Of the engine options, DestroyForms, EnableThreadSafe and UseGlobalDataSetList are the three the
// target keeps through Assign.
TEST_F(OptionsTest, EngineOptionsAssign)
{
    using E = TrpEngineOptions;
    CheckAssign<E>({
        OPTION_FIELD(E, ConvertNulls, false, true, true),
        OPTION_FIELD(E, DoublePass, true, false, true),
        OPTION_FIELD(E, MaxMemSize, 20, 30, true),
        OPTION_FIELD(E, PrintIfEmpty, false, true, true),
        OPTION_FIELD(E, NewSilentMode, simReThrow, simSilent, true),
        OPTION_FIELD(E, TempDir, QStringLiteral("/a"), QStringLiteral("/b"), true),
        OPTION_FIELD(E, UseFileCache, true, false, true),
        OPTION_FIELD(E, IgnoreDevByZero, true, false, true),
        OPTION_FIELD(E, DestroyForms, false, true, false),
        OPTION_FIELD(E, EnableThreadSafe, true, false, false),
        OPTION_FIELD(E, UseGlobalDataSetList, false, true, false),
    });
}

TEST_F(OptionsTest, PreviewOptionsAssignEverything)
{
    using P = TrpPreviewOptions;
    CheckAssign<P>({
        OPTION_FIELD(P, AllowEdit, false, true, true),
        OPTION_FIELD(P, Buttons, 5u, 6u, true),
        OPTION_FIELD(P, DoubleBuffered, false, true, true),
        OPTION_FIELD(P, Maximized, false, true, true),
        OPTION_FIELD(P, MDIChild, true, false, true),
        OPTION_FIELD(P, Modal, false, true, true),
        OPTION_FIELD(P, OutlineExpand, false, true, true),
        OPTION_FIELD(P, OutlineVisible, true, false, true),
        OPTION_FIELD(P, OutlineWidth, 10, 20, true),
        OPTION_FIELD(P, PagesInCache, 3, 4, true),
        OPTION_FIELD(P, ShowCaptions, true, false, true),
        OPTION_FIELD(P, ThumbnailVisible, true, false, true),
        OPTION_FIELD(P, Zoom, 2.0, 3.0, true),
        OPTION_FIELD(P, ZoomMode, zmPageWidth, zmWholePage, true),
        OPTION_FIELD(P, PictureCacheInFile, true, false, true),
        OPTION_FIELD(P, RTLPreview, true, false, true),
    });
}

// Duplex, PagesOnSheet, SwapPageSize and PrnOutFileName stay at the target's values; every other
// listed print option is copied.
TEST_F(OptionsTest, PrintOptionsAssignKeepsDuplex)
{
    using P = TrpPrintOptions;
    CheckAssign<P>({
        OPTION_FIELD(P, Copies, 2, 3, true),
        OPTION_FIELD(P, Collate, false, true, true),
        OPTION_FIELD(P, PageNumbers, QStringLiteral("1"), QStringLiteral("2"), true),
        OPTION_FIELD(P, Printer, QStringLiteral("A"), QStringLiteral("B"), true),
        OPTION_FIELD(P, PrintMode, pmJoin, pmScale, true),
        OPTION_FIELD(P, PrintOnSheet, 1, 2, true),
        OPTION_FIELD(P, PrintPages, ppOdd, ppEven, true),
        OPTION_FIELD(P, Reverse, true, false, true),
        OPTION_FIELD(P, ShowDialog, false, true, true),
        OPTION_FIELD(P, SplicingLine, 5, 6, true),
        OPTION_FIELD(P, PagesOnSheet, 2, 4, false),
        OPTION_FIELD(P, SwapPageSize, true, false, false),
        OPTION_FIELD(P, PrnOutFileName, QStringLiteral("a"), QStringLiteral("b"), false),
        OPTION_FIELD(P, Duplex, dmVertical, dmHorizontal, false),
    });
}

// Most report options are copied; PrevPassword, HiddenPassword and Info are kept by the target.
TEST_F(OptionsTest, ReportOptionsAssignThePublishedOnes)
{
    using R = TrpReportOptions;
    CheckAssign<R>({
        OPTION_FIELD(R, Author, QStringLiteral("a"), QStringLiteral("b"), true),
        OPTION_FIELD(R, Compressed, true, false, true),
        OPTION_FIELD(R, CreateDate, 1.0, 2.0, true),
        OPTION_FIELD(R, InitString, QStringLiteral("a"), QStringLiteral("b"), true),
        OPTION_FIELD(R, Name, QStringLiteral("a"), QStringLiteral("b"), true),
        OPTION_FIELD(R, LastChange, 1.0, 2.0, true),
        OPTION_FIELD(R, Password, QStringLiteral("a"), QStringLiteral("b"), true),
        OPTION_FIELD(R, VersionBuild, QStringLiteral("a"), QStringLiteral("b"), true),
        OPTION_FIELD(R, VersionMajor, QStringLiteral("a"), QStringLiteral("b"), true),
        OPTION_FIELD(R, VersionMinor, QStringLiteral("a"), QStringLiteral("b"), true),
        OPTION_FIELD(R, VersionRelease, QStringLiteral("a"), QStringLiteral("b"), true),
        OPTION_FIELD(R, PrevPassword, QStringLiteral("a"), QStringLiteral("b"), false),
        OPTION_FIELD(R, HiddenPassword, QStringLiteral("a"), QStringLiteral("b"), false),
        OPTION_FIELD(R, Info, true, false, false),
    });
    // ConnectionName and Description are reached through setters and getters rather than plain
    // fields, so they cannot go through OPTION_FIELD and are checked on their own pair.
    TrpReportOptions source;
    TrpReportOptions target;
    source.SetConnectionName(QStringLiteral("db"));
    source.SetDescription({QStringLiteral("line")});
    target.Assign(source);
    EXPECT_EQ(target.ConnectionName(), "db");
    EXPECT_EQ(target.Description(), QStringList{QStringLiteral("line")});
}

// Clear resets only some fields of each group; each block sets fields away from their reset values
// and checks one untouched field, labelled "nothing else", to prove Clear did not reach it.
TEST_F(OptionsTest, ClearResetsWhatEachGroupResets)
{
    TrpEngineOptions engine;
    engine.ConvertNulls = false;
    engine.DoublePass = true;
    engine.IgnoreDevByZero = true;
    engine.MaxMemSize = 99;
    // ConvertNulls returns to true and DoublePass and IgnoreDevByZero to false, while MaxMemSize
    // keeps 99.
    engine.Clear();
    EXPECT_TRUE(engine.ConvertNulls);
    EXPECT_FALSE(engine.DoublePass);
    EXPECT_FALSE(engine.IgnoreDevByZero);
    EXPECT_EQ(engine.MaxMemSize, 99) << "nothing else";

    TrpPreviewOptions preview;
    preview.OutlineVisible = true;
    preview.OutlineWidth = 1;
    preview.PagesInCache = 1;
    preview.Modal = false;
    // Clear hides the outline, sets its width to 120 and PagesInCache to 50; Modal was set false
    // and must still read false.
    preview.Clear();
    EXPECT_FALSE(preview.OutlineVisible);
    EXPECT_EQ(preview.OutlineWidth, 120);
    EXPECT_EQ(preview.PagesInCache, 50);
    EXPECT_FALSE(preview.Modal) << "nothing else";

    TrpPrintOptions print;
    print.Copies = 5;
    print.Duplex = dmSimplex;
    print.SwapPageSize = true;
    print.PrnOutFileName = QStringLiteral("out.prn");
    print.Printer = QStringLiteral("Laser");
    // Copies returns to 1, Duplex to dmNone and Printer to the default printer name, while
    // SwapPageSize and PrnOutFileName keep what was set.
    print.Clear();
    EXPECT_EQ(print.Copies, 1);
    EXPECT_EQ(print.Duplex, dmNone);
    EXPECT_EQ(print.Printer, "По умолчанию");
    EXPECT_TRUE(print.SwapPageSize);
    EXPECT_EQ(print.PrnOutFileName, "out.prn");

    TrpReportOptions report;
    // The same object is cleared twice, first with Info false and then true, and every field is
    // set again before each Clear so the second pass does not depend on the first.
    for (const bool info : {false, true}) {
        report.Author = QStringLiteral("Автор");
        report.Name = QStringLiteral("Имя");
        report.Password = QStringLiteral("p");
        report.PrevPassword = QStringLiteral("p");
        report.HiddenPassword = QStringLiteral("h");
        report.Info = info;
        report.Clear();
        // Author is emptied only when Info is false; Name, Password and PrevPassword are emptied
        // in both passes, and HiddenPassword survives both.
        EXPECT_EQ(report.Author.isEmpty(), !info) << info;
        EXPECT_TRUE(report.Name.isEmpty());
        EXPECT_TRUE(report.Password.isEmpty());
        EXPECT_TRUE(report.PrevPassword.isEmpty());
        EXPECT_EQ(report.HiddenPassword, "h");
    }
}

// SilentMode reads and writes NewSilentMode: setting it true stores simSilent, setting it false
// stores simMessageBoxes, and simReThrow reads as not silent.
TEST_F(OptionsTest, SilentModeIsAViewOfNewSilentMode)
{
    TrpEngineOptions engine;
    EXPECT_FALSE(engine.SilentMode());
    engine.SetSilentMode(true);
    EXPECT_EQ(engine.NewSilentMode, simSilent);
    engine.NewSilentMode = simReThrow;
    EXPECT_FALSE(engine.SilentMode());
    engine.SetSilentMode(false);
    EXPECT_EQ(engine.NewSilentMode, simMessageBoxes);
}

// The serializer writes only what differs from a default; each attribute is preceded by one space,
// and a default preview yields just Zoom.
TEST_F(OptionsTest, DefaultPreviewOptionsWriteOnlyZoom)
{
    TrpPreviewOptions preview;
    TrpXMLSerializer serializer;
    EXPECT_EQ(serializer.ObjToXML(&preview).toStdString(), " Zoom=\"1\"");
    // The Buttons default is checked directly because it is not among what the serializer writes.
    EXPECT_EQ(preview.Buttons, 4095u);
    TrpPrintOptions print;
    print.SwapPageSize = true;
    // SwapPageSize set to true does not appear among the print options written.
    EXPECT_EQ(serializer.ObjToXML(&print).toStdString(), " Printer=\"По умолчанию\" PrintOnSheet=\"0\"");
}

// --- views

class ViewsTest : public testing::Test {
protected:
    void SetUp() override { ModelRuntime::init(); }
    // One serializer serves every step of a test.
    TrpXMLSerializer serializer;
};

TEST_F(ViewsTest, AFrameLineIsStoredWhereItDiffersFromItsFrame)
{
    TrpMemoView memo;
    // Setting the frame's colour also sets the colour of each of its four lines, as the two reads
    // below show for the left and bottom ones.
    memo.Frame().SetColor(0xFF0000);
    EXPECT_EQ(memo.Frame().LeftLine().Color, 0xFF0000) << "all four lines follow the frame";
    EXPECT_EQ(memo.Frame().BottomLine().Color, 0xFF0000);
    // Only the left line now differs from its frame, so only it gets a LeftLine attribute;
    // 0xFF0000 is written in decimal as 16711680 and clRed as 255.
    memo.Frame().LeftLine().Color = clRed;
    // The "Frame." prefix is put before every attribute name, matching how the memo's own text
    // names its frame.
    const QString text = serializer.ObjToXML(&memo.Frame(), QStringLiteral("Frame."));
    EXPECT_EQ(text.toStdString(), " Frame.Color=\"16711680\" Frame.LeftLine.Color=\"255\"");
    TrpMemoView copy;
    // Reading the prefixed text into a memo fills that memo's frame, including the left line's own
    // colour.
    serializer.XMLToObj(text, &copy);
    EXPECT_TRUE(copy.Frame().SameAs(memo.Frame()));
    memo.Frame().SetWidth(2);
    memo.Frame().SetStyle(fsDot);
    memo.Frame().ShadowWidth = 3;
    // Without a prefix, the frame's own attributes come in alphabetical order (Color, ShadowWidth,
    // Style, Width), followed by the line that differs.
    EXPECT_EQ(serializer.ObjToXML(&memo.Frame()).toStdString(),
              " Color=\"16711680\" ShadowWidth=\"3\" Style=\"fsDot\" Width=\"2\" LeftLine.Color=\"255\"");
}

// Assign copies the highlight's condition and colour, but the target keeps its own Active flag,
// here false.
TEST_F(ViewsTest, HighlightAssignKeepsItsOwnActiveFlag)
{
    TrpHighlight source;
    source.Active = true;
    source.Color = clRed;
    source.Condition = QStringLiteral("Value > 0");
    TrpHighlight target;
    // A new highlight's font is Arial, size 10, colour 255.
    EXPECT_EQ(target.Font().Name(), "Arial");
    EXPECT_EQ(target.Font().Size(), 10);
    EXPECT_EQ(target.Font().Color(), 255);
    target.Assign(source);
    EXPECT_FALSE(target.Active);
    EXPECT_EQ(target.Condition, "Value > 0");
    EXPECT_EQ(target.Color, clRed);
}

struct MemoStoringCase {
    const char* Name;
    std::function<void(TrpMemoView&)> Change;
    const char* Expected; // attributes after the common ones ("" for none)
};

TEST_F(ViewsTest, MemoStoringRules)
{
    // Each case changes one thing on a fresh memo; a condition of only spaces writes nothing, as
    // an empty one does, while a real condition also brings the whole highlight font; a rotation
    // of 450 is written as 90.
    const MemoStoringCase cases[] = {
        {"defaults", [](TrpMemoView&) {}, ""},
        {"delimiters", [](TrpMemoView& m) { m.ExpressionDelimiters = QStringLiteral("<,>"); }, " ExpressionDelimiters=\"&#60;,&#62;\""},
        {"line spacing", [](TrpMemoView& m) { m.LineSpacing = 3; }, " LineSpacing=\"3\""},
        {"gaps", [](TrpMemoView& m) { m.GapX = 4; m.GapY = 0; }, " GapX=\"4\" GapY=\"0\""},
        {"paragraph gap and character spacing", [](TrpMemoView& m) { m.ParagraphGap = 5; m.CharSpacing = 1.5; },
         " CharSpacing=\"1.5\" ParagraphGap=\"5\""},
        {"blank highlight condition", [](TrpMemoView& m) { m.Highlight().Condition = QStringLiteral("  "); }, ""},
        {"highlight", [](TrpMemoView& m) { m.Highlight().Condition = QStringLiteral("V"); },
         " Highlight.Font.Charset=\"1\" Highlight.Font.Color=\"255\" Highlight.Font.Height=\"-13\" "
         "Highlight.Font.Name=\"Arial\" Highlight.Font.Style=\"0\" Highlight.Condition=\"V\""},
        {"rotation", [](TrpMemoView& m) { m.SetRotation(450); }, " Rotation=\"90\""},
    };
    for (const MemoStoringCase& c : cases) {
        TrpMemoView memo;
        // The defaults' text is the baseline, so only the attributes a case adds or changes are
        // compared.
        const QString common = serializer.ObjToXML(&memo);
        c.Change(memo);
        QString text = serializer.ObjToXML(&memo);
        // The changed attributes are the ones that are not in the defaults' text.
        QString added;
        // Splitting on a quote and a space separates the attributes; each piece except the last
        // loses its closing quote, which the next line puts back.
        for (const QString& attribute : text.split(QStringLiteral("\" "))) {
            const QString a = attribute.endsWith(u'"') ? attribute : attribute + u'"';
            // Trimming drops the leading space; an attribute whose name and value both appear in
            // the baseline text is taken as unchanged, so only new or changed ones are kept.
            if (!common.contains(a.trimmed()))
                added += u' ' + a.trimmed();
        }
        EXPECT_EQ(added.toStdString(), c.Expected) << c.Name;
    }
}

TEST_F(ViewsTest, MemoAndSystemMemoPublishDifferentProperties)
{
    const RegisteredClass* memo = PropertyRegistry::Global().FindByName(u"TrpMemoView");
    const RegisteredClass* sys = PropertyRegistry::Global().FindByName(u"TrpSysMemoView");
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(sys, nullptr);
    // These properties are published for the memo and absent from the system memo.
    for (const char* name : {"DataField", "DataSetName", "AllowExpressions", "FlowTo", "Wysiwyg", "WordBreak"}) {
        EXPECT_NE(memo->Find(QString::fromLatin1(name)), nullptr) << name;
        EXPECT_EQ(sys->Find(QString::fromLatin1(name)), nullptr) << name;
    }
    // Properties published on the system memo as well.
    for (const char* name : {"AutoWidth", "Memo", "Highlight", "Style", "StretchMode", "FirstParaBreak", "TagStr"})
        EXPECT_NE(sys->Find(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(TrpMemoView().GetDescription(), "Текстовый объект");
    EXPECT_EQ(TrpSysMemoView().GetDescription(), "Системный текст");
    TrpMemoView defaults;
    EXPECT_TRUE(defaults.AllowExpressions);
    EXPECT_TRUE(defaults.WordWrap);
    EXPECT_TRUE(defaults.ParentFont());
    EXPECT_EQ(defaults.ExpressionDelimiters, "[,]");
    EXPECT_TRUE(defaults.LastValue.IsNull());
    // A memo measures its text; a stretchable that does not (a line) answers its height.
    TrpLineView line;
    line.SetBounds(0, 0, 100, 37);
    EXPECT_EQ(line.CalcHeight(), line.Height()) << "a plain stretchable's height";
}

// A picture's bytes travel unchanged in its "Data" defined property.
TEST_F(ViewsTest, PicturesOfEveryKindTravelByteForByte)
{
    // A real 3 by 2 PNG is encoded in memory so that case holds a complete image file.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    image.save(&pngBuffer, "PNG");
    // The bytes of each case are only required to come back unchanged after a write and a read.
    const QByteArray emf = QByteArray("\x01\x00\x00\x00", 4) + QByteArray(36, '\x07') + QByteArray(" EMF", 4) +
                           QByteArray(60, '\x00');
    struct Case {
        const char* Kind;
        QByteArray Bytes;
    };
    const Case cases[] = {{"PNG", png}, {"EMF", emf}, {"WMF", QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(30, 'w')},
                          {"JPEG", QByteArray("\xFF\xD8\xFF\xE0", 4)}, {"BMP", QByteArray("BM")},
                          {"GIF", QByteArray("GIF89a")}, {"ICO", QByteArray(6, '\x00')}};
    for (const Case& c : cases) {
        TrpPictureView view;
        // SetData records the kind with the bytes and marks the view's picture as changed.
        view.Picture().SetData(QString::fromLatin1(c.Kind), c.Bytes);
        EXPECT_TRUE(view.PictureChanged);
        const QString text = serializer.ObjToXML(&view);
        // One length byte, the kind name, the file's bytes, under vaBinary (10) with its length.
        QByteArray data;
        data.append(static_cast<char>(qstrlen(c.Kind)));
        data.append(c.Kind);
        data.append(c.Bytes);
        // The property name "Data" carries a length prefix of 4, as the kind name does; after it
        // come the vaBinary marker and a 4-byte length written in the machine's byte order.
        QByteArray tagged = QByteArray("\x04") + "Data" + '\x0A';
        const int32_t length = static_cast<int32_t>(data.size());
        tagged.append(reinterpret_cast<const char*>(&length), 4);
        tagged.append(data);
        // The stored form is this tagged block as upper-case hex under Picture.PropData.
        EXPECT_TRUE(text.contains(QStringLiteral(" Picture.PropData=\"") + QString::fromLatin1(tagged.toHex().toUpper()) + u'"'))
            << c.Kind << ": " << text.toStdString();
        TrpPictureView copy;
        // Reading the text back must restore both the kind name and every byte.
        serializer.XMLToObj(text, &copy);
        EXPECT_EQ(copy.Picture().Kind(), c.Kind);
        EXPECT_EQ(copy.Picture().Data(), c.Bytes) << c.Kind;
    }
}

TEST_F(ViewsTest, APictureViewStoresItsCacheIndexInsteadOfItsPictureWhenAsked)
{
    TrpPictureView view;
    view.Picture().SetData(QStringLiteral("BMP"), QByteArray("BM1234"));
    view.ImageIndex = 7;
    // ImageIndex is not written while the picture itself is stored, even when it is set to 7.
    EXPECT_FALSE(serializer.ObjToXML(&view).contains(u"ImageIndex"));
    view.IsPictureStored = false;
    view.IsImageIndexStored = true;
    const QString text = serializer.ObjToXML(&view);
    EXPECT_TRUE(text.contains(u" ImageIndex=\"7\""));
    EXPECT_FALSE(text.contains(u"PropData"));
    // Turning transparency on sets Color to clNone; turning it off sets clWhite.
    view.SetTransparent(true);
    EXPECT_EQ(view.Color, clNone);
    view.SetTransparent(false);
    EXPECT_EQ(view.Color, clWhite);
}

TEST_F(ViewsTest, AutoSizeTakesThePicturesSize)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    TrpPictureView view;
    view.SetBounds(0, 0, 5, 5);
    view.Picture().SetData(QStringLiteral("PNG"), png);
    // Setting the picture alone keeps the view's bounds; switching AutoSize on takes the decoded
    // image's 40 by 30 size.
    EXPECT_EQ(view.Width(), 5);
    view.SetAutoSize(true);
    EXPECT_EQ(view.Width(), 40);
    EXPECT_EQ(view.Height(), 30);
    // A kind the picture does not know throws platform::Exception naming the refused kind, rather
    // than storing the bytes.
    try {
        view.Picture().SetData(QStringLiteral("TIFF"), QByteArray("II*"));
        ADD_FAILURE() << "an unknown kind was taken";
    } catch (const platform::Exception& refused) {
        EXPECT_EQ(refused.Message(), "Неверное значение свойства Picture=\"TIFF\"");
    }
}

TEST_F(ViewsTest, DesignTimeKindsOfShapesAndLines)
{
    TrpShapeView shape;
    shape.DesignCreate(skDiamond);
    EXPECT_EQ(shape.Shape, skDiamond);
    EXPECT_EQ(shape.GetDescription(), "Фигура");
    struct LineCase {
        uint16_t Flags;
        bool Diagonal;
        bool End;
        bool Start;
    };
    // Flags 0 give a plain line, 1 a diagonal, 2 a diagonal with an end arrow, 3 one with a start
    // arrow, and 4 one with both; every kind gets an arrow 20 long and 5 wide.
    for (const LineCase c : {LineCase{0, false, false, false}, LineCase{1, true, false, false},
                             LineCase{2, true, true, false}, LineCase{3, true, false, true}, LineCase{4, true, true, true}}) {
        TrpLineView line;
        line.DesignCreate(c.Flags);
        EXPECT_EQ(line.Diagonal, c.Diagonal) << c.Flags;
        EXPECT_EQ(line.ArrowEnd, c.End) << c.Flags;
        EXPECT_EQ(line.ArrowStart, c.Start) << c.Flags;
        EXPECT_EQ(line.ArrowLength, 20);
        EXPECT_EQ(line.ArrowWidth, 5);
    }
    // A new check box is checked and has the width below.
    TrpCheckBoxView box;
    EXPECT_DOUBLE_EQ(box.Width(), 5 * 3.77953);
    EXPECT_TRUE(box.Checked);
    EXPECT_EQ(box.GetDescription(), "Флажок");
    EXPECT_TRUE(serializer.ObjToXML(&box).contains(u" CheckColor=\"0\" CheckStyle=\"csCross\""))
        << "check colour and style have no default";
}

TEST_F(ViewsTest, BoundsOutsideTheirLimitsAreRefused)
{
    TrpReport report;
    auto* page = new TrpReportPage(&report);
    const struct {
        const char* Attribute;
        const char* Error;
    } cases[] = {
        {" LeftMargin=\"-1\"", "Неверное значение свойства LeftMargin=\"-1\""},
        {" PaperWidth=\"1e9\"", "Неверное значение свойства PaperWidth=\"1000000000\""},
        {" PageCount=\"100000\"", "Неверное значение свойства PageCount=\"100000\""},
        {" Columns=\"1001\"", "Неверное значение свойства Columns=\"1001\""},
    };
    // A fresh reader for each attribute keeps Errors to that case's single message; the message
    // shows the value as it was parsed, so 1e9 appears as 1000000000 and 1e300 as 1E300.
    for (const auto& c : cases) {
        TrpXMLSerializer reader;
        reader.XMLToObj(QString::fromUtf8(c.Attribute), page);
        EXPECT_EQ(reader.Errors(), QStringList{QString::fromUtf8(c.Error)});
    }
    // The memo belongs to a title band on the page, so its positions are read in the band's
    // context.
    auto* memo = new TrpMemoView(new TrpReportTitle(page));
    const struct {
        const char* Attribute;
        const char* Error;
    } memoCases[] = {
        {" Font.Height=\"99999\"", "Font height 99999 out of range"},
        {" Left=\"1e9\"", "Неверное значение свойства Left=\"1000000000\""},
        {" Width=\"-2e7\"", "Неверное значение свойства Width=\"-20000000\""},
        {" GapX=\"1e300\"", "Неверное значение свойства GapX=\"1E300\""},
        // The one-letter forms of the positions meet the same bounds.
        {" t=\"2000000000\"", "Неверное значение свойства Top=\"2000000000\""},
        {" h=\"-1e8\"", "Неверное значение свойства Height=\"-100000000\""},
        {" w=\"nan\"", "Неверное значение свойства Width=\"nan\""},
    };
    for (const auto& c : memoCases) {
        TrpXMLSerializer reader;
        reader.XMLToObj(QString::fromUtf8(c.Attribute), memo);
        EXPECT_EQ(reader.Errors(), QStringList{QString::fromUtf8(c.Error)});
    }
    // The refused values changed nothing: the font height is still -13 and Left and Top are still
    // 0.
    EXPECT_EQ(memo->Font().Height(), -13);
    EXPECT_EQ(memo->Left(), 0);
    EXPECT_EQ(memo->Top(), 0);
    // Valid one-letter forms are applied without any error, fractional Top included.
    TrpXMLSerializer reader;
    reader.XMLToObj(u" l=\"12\" t=\"3.5\"", memo);
    EXPECT_TRUE(reader.Errors().isEmpty());
    EXPECT_EQ(memo->Left(), 12);
    EXPECT_EQ(memo->Top(), 3.5);
    // None of the refused page attributes took effect: the margin, paper width, page count and
    // columns keep their values.
    EXPECT_EQ(page->LeftMargin, 0);
    EXPECT_EQ(page->PaperWidth(), 210);
    EXPECT_EQ(page->PageCount(), 1);
    EXPECT_EQ(page->Columns(), 0);
}

} // namespace
