/*
 * Drives the syntax editor widget TrpSyntaxMemo through key, mouse and input-method events and
 * through direct calls, then checks its lines, caret, undo steps, bookmarks and breakpoints, class
 * codes, completion list and painted output. Key presses go through small Press helpers that send
 * events synchronously, so each check sees the result at once. Painting checks either draw into a
 * RecordingPaintDevice and read back its glyph runs and rectangles, or read pixels from a grabbed
 * viewport. The last test runs the command-line tool through Rptool and compares its class-code
 * output with golden files.
 */
#include "report/designer/rpSynMemo.h"
#include "report/script/sc_itools.h"

#include "RecordingPaintDevice.h"

#include <QClipboard>
#include <QDir>
#include <QPainter>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "RptoolRun.h"

#include <gtest/gtest.h>

namespace {

// One key press: a key code, its modifiers and the text it types; Char builds one with key code 0
// and only the text, so the memo sees a typed character with no key code.
struct Key {
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text = {};
};

Key Ctrl(int key) { return {key, Qt::ControlModifier}; }
Key Char(char c) { return {0, Qt::NoModifier, QString(QLatin1Char(c))}; }

// QApplication::sendEvent delivers the event synchronously, so the memo's state can be checked
// right after the call returns.
void Press(TrpSyntaxMemo& memo, const Key& key)
{
    QKeyEvent event(QEvent::KeyPress, key.key, key.modifiers, key.text);
    QApplication::sendEvent(&memo, &event);
}

void Press(TrpSyntaxMemo& memo, const std::vector<Key>& keys)
{
    for (const Key& key : keys)
        Press(memo, key);
}

struct EditRow {
    const char* name;
    QStringList lines;
    QPoint caret;
    QPoint selStart, selEnd; // (0, 0): none
    std::vector<Key> keys;
    QStringList expected;
    QPoint expectedCaret;
};

TEST(SyntaxMemo, EditingByKeys)
{
    // Tab rows worked through the rule in their names: column 3 gives 8 - 3 = 5 blanks and caret
    // 8; column 1 gives 7 blanks and caret 8; column 8 gives 8 - 0 = 8 blanks and caret 16; column
    // 9 gives 8 - 1 = 7 blanks and caret 16.
    const EditRow rows[] = {
        {"enter in an indented line carries the indentation", {"    abc def"}, {9, 1}, {}, {},
         {{Qt::Key_Return}}, {"    abc ", "    def"}, {5, 2}},
        {"enter on a blank line indents to the caret", {""}, {4, 1}, {}, {}, {{Qt::Key_Return}}, {"   ", "   "}, {4, 2}},
        {"backspace on the first non-blank jumps to the enclosing level",
         {"begin", "  if x then", "      y;"}, {7, 3}, {}, {}, {{Qt::Key_Backspace}},
         {"begin", "  if x then", "  y;"}, {3, 3}},
        {"backspace inside text deletes one character", {"abc"}, {3, 1}, {}, {}, {{Qt::Key_Backspace}}, {"ac"}, {2, 1}},
        {"backspace at column 1 joins the trimmed previous line", {"ab  ", "cd"}, {1, 2}, {}, {},
         {{Qt::Key_Backspace}}, {"abcd"}, {3, 1}},
        {"ctrl+i indents the selected lines by two", {"a", "b", "c"}, {1, 1}, {1, 1}, {2, 2}, {Ctrl(Qt::Key_I)},
         {"  a", "  b", "c"}, {1, 1}},
        {"ctrl+u removes one blank of one-blank indentation", {" a", "  b"}, {1, 1}, {1, 1}, {3, 2},
         {Ctrl(Qt::Key_U)}, {"a", " b"}, {1, 1}},
        {"a selection ending in column 1 leaves its last line", {"  a", "  b"}, {1, 1}, {1, 1}, {1, 2},
         {Ctrl(Qt::Key_U)}, {"a", "  b"}, {1, 1}},
        {"tab inserts eight minus the column mod eight blanks", {"ab"}, {3, 1}, {}, {}, {{Qt::Key_Tab}}, {"ab     "}, {8, 1}},
        {"tab in column 1 inserts seven blanks", {"ab"}, {1, 1}, {}, {}, {{Qt::Key_Tab}}, {"       ab"}, {8, 1}},
        {"tab in column 8 inserts eight blanks", {"abcdefg"}, {8, 1}, {}, {}, {{Qt::Key_Tab}}, {"abcdefg        "},
         {16, 1}},
        {"tab in column 9 inserts seven blanks", {"abcdefgh"}, {9, 1}, {}, {}, {{Qt::Key_Tab}}, {"abcdefgh       "},
         {16, 1}},
        {"ctrl+y on the last line empties it", {"a", "b"}, {2, 2}, {}, {}, {Ctrl(Qt::Key_Y)}, {"a", ""}, {1, 2}},
        {"ctrl+y above the last line deletes it", {"a", "b"}, {2, 1}, {}, {}, {Ctrl(Qt::Key_Y)}, {"b"}, {1, 1}},
        {"ctrl+left stops at the start of the line", {"ab", "  cd"}, {3, 2}, {}, {}, {Ctrl(Qt::Key_Left)},
         {"ab", "  cd"}, {1, 2}},
        {"ctrl+right at a line's end goes to the next line", {"ab", "cd"}, {3, 1}, {}, {}, {Ctrl(Qt::Key_Right)},
         {"ab", "cd"}, {1, 2}},
        {"ctrl+right to the next word", {"ab cd"}, {1, 1}, {}, {}, {Ctrl(Qt::Key_Right)}, {"ab cd"}, {4, 1}},
        {"home and end", {"  ab  "}, {3, 1}, {}, {}, {{Qt::Key_End}}, {"  ab  "}, {5, 1}},
        {"ctrl+end goes after the last line's text", {"a", "bc "}, {1, 1}, {}, {}, {Ctrl(Qt::Key_End)},
         {"a", "bc "}, {3, 2}},
        {"pgup at the top goes to line 1", {"a", "b", "c"}, {1, 3}, {}, {}, {{Qt::Key_PageUp}}, {"a", "b", "c"},
         {1, 1}},
        {"pgdn at the bottom goes to the last line", {"a", "b", "c"}, {1, 1}, {}, {}, {{Qt::Key_PageDown}},
         {"a", "b", "c"}, {1, 3}},
        {"delete beyond a line's end pads and joins", {"ab", "  cd"}, {5, 1}, {}, {}, {{Qt::Key_Delete}},
         {"ab    cd"}, {5, 1}},
        {"ctrl+backspace deletes the word at the caret", {"one two"}, {6, 1}, {}, {},
         {{Qt::Key_Backspace, Qt::ControlModifier}}, {"one "}, {5, 1}},
        {"ctrl+delete deletes the word right of the caret", {"one two"}, {5, 1}, {}, {},
         {{Qt::Key_Delete, Qt::ControlModifier}}, {"one "}, {5, 1}},
        {"typing beyond a line's end pads", {"ab"}, {5, 1}, {}, {}, {Char('x')}, {"ab  x"}, {6, 1}},
        {"typing replaces the selection", {"abcd"}, {2, 1}, {2, 1}, {4, 1}, {Char('x')}, {"axd"}, {3, 1}},
    };
    // A fresh memo for each row keeps undo steps, selection and scroll state from leaking between
    // rows.
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.name);
        TrpSyntaxMemo memo;
        memo.SetLines(row.lines);
        memo.SetPos(row.caret.x(), row.caret.y());
        // A selection is set only when its start column is not 0, matching the field's (0, 0)
        // convention; it is set after SetPos so the caret placement cannot clear it.
        if (row.selStart.x() != 0)
            memo.SetSelection(row.selStart, row.selEnd);
        Press(memo, row.keys);
        // Reads the text back line by line through LineCount and Line, so a trailing empty line
        // shows up as an empty entry in the compared list.
        QStringList lines;
        for (int y = 1; y <= memo.LineCount(); ++y)
            lines.append(memo.Line(y));
        EXPECT_EQ(lines, row.expected);
        EXPECT_EQ(memo.GetPos(), row.expectedCaret);
    }
}

TEST(SyntaxMemo, CtrlShiftDeleteCutsTheWordRightOfTheCaret)
{
    TrpSyntaxMemo memo;
    memo.SetLines({"one two"});
    memo.SetPos(5, 1);
    // The clipboard is filled with a known text first, so finding "two" there proves that the key
    // cut the word rather than leaving older contents.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    Press(memo, Key{Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier});
    EXPECT_EQ(memo.Line(1), QStringLiteral("one "));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("two"));
}

TEST(SyntaxMemo, PageKeysScrollByAPageLessOneLine)
{
    TrpSyntaxMemo memo;
    QStringList lines;
    for (int i = 1; i <= 100; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    memo.SetLines(lines);
    // The widget is resized and shown so VertPage reflects a real viewport height instead of a
    // default.
    memo.resize(300, 200);
    memo.show();
    const int page = memo.VertPage();
    // Page must exceed 2 and three pages must fit in the 100 lines, so every row's start and
    // expected numbers below stay distinct and inside the text.
    ASSERT_GT(page, 2);
    ASSERT_LT(3 * page, 100);

    // Sets the top line before the caret and then asserts the top did not move, so a caret
    // placement that scrolled the view cannot hide a page-key failure.
    const auto placeAt = [&memo](int top, int line) {
        memo.SetVertPosition(top);
        memo.SetPos(1, line);
        ASSERT_EQ(memo.VertPosition(), top);
    };
    struct Row {
        const char* name;
        int top, line;
        int key;
        int expectedTop, expectedLine;
    };
    const Row rows[] = {
        {"pgup far from the top", 2 * page, 2 * page + 2, Qt::Key_PageUp, page + 1, page + 3},
        {"pgup with the top line near the start", 2, 5, Qt::Key_PageUp, 0, 3},
        {"pgdn in the middle", page, page + 1, Qt::Key_PageDown, 2 * page - 1, 2 * page},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        placeAt(row.top, row.line);
        Press(memo, Key{row.key});
        EXPECT_EQ(memo.VertPosition(), row.expectedTop);
        EXPECT_EQ(memo.GetPos().y(), row.expectedLine);
    }

    // Near the end the caret goes to the last line, which becomes the top line of the view.
    placeAt(100 - page, 100 - page + 1);
    Press(memo, Key{Qt::Key_PageDown});
    EXPECT_EQ(memo.GetPos().y(), 100);
    RecordingPaintDevice device(QSize(300, 200));
    {
        QPainter painter(&device);
        memo.PaintTo(painter);
    }
    QString shown;
    for (const RecordedOperation& op : device.GlyphRuns())
        shown += op.Text;
    EXPECT_EQ(shown.trimmed(), QStringLiteral("line 100"));
}

TEST(SyntaxMemo, UndoStepsAndTheirLimit)
{
    TrpSyntaxMemo memo;
    // The Left key ends the first typing group, so "abc" and "d" make two undo steps; the first
    // Undo also puts the caret back at column 3, where it stood before "d" was typed.
    Press(memo, {Char('a'), Char('b'), Char('c'), {Qt::Key_Left}, Char('d')});
    EXPECT_EQ(memo.Text(), QStringLiteral("abdc"));
    EXPECT_EQ(memo.UndoCount(), 2);
    memo.Undo();
    EXPECT_EQ(memo.Text(), QStringLiteral("abc"));
    EXPECT_EQ(memo.GetPos(), QPoint(3, 1));
    memo.Undo();
    EXPECT_EQ(memo.Text(), QString());

    TrpSyntaxMemo many;
    // Each round types one "x" and then moves the caret, so 33 rounds would make 33 steps; the
    // count stops at 32.
    for (int i = 0; i < 33; ++i)
        Press(many, {Char('x'), {Qt::Key_Left}, {Qt::Key_Right}});
    EXPECT_EQ(many.UndoCount(), 32);
    for (int i = 0; i < 32; ++i)
        many.Undo();
    // The oldest snapshot (the empty text) was dropped: one character remains.
    EXPECT_EQ(many.Text(), QStringLiteral("x"));
}

TEST(SyntaxMemo, SettingLinesResetsCaretAndUndo)
{
    TrpSyntaxMemo memo;
    Press(memo, {Char('a'), {Qt::Key_Return}, Char('b')});
    ASSERT_GT(memo.UndoCount(), 0);
    // SetLines replaces the text, puts the caret at (1, 1) and empties the undo history.
    memo.SetLines({QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(memo.GetPos(), QPoint(1, 1));
    EXPECT_EQ(memo.UndoCount(), 0);
    memo.SetPos(1, 2);
    memo.Lines().Add(QStringLiteral("z"));
    EXPECT_EQ(memo.GetPos(), QPoint(1, 1));
    // Clearing the list still leaves one line, so LineCount never reaches 0 here.
    memo.Lines().Clear();
    EXPECT_EQ(memo.LineCount(), 1);
}

TEST(SyntaxMemo, BookmarksByKeysAndMarksFollowingLines)
{
    TrpSyntaxMemo memo;
    memo.SetLines({"a", "b", "c", "d"});
    memo.AddBookmark(1, 3);
    memo.AddBookmark(2, 5);
    memo.SetPos(1, 2);
    // Ctrl+Shift with a digit key sets or clears that numbered bookmark on the caret line; the
    // expectations trace how bookmarks 3 and 5 move or stay.
    Press(memo, Key{Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier});
    EXPECT_EQ(memo.IsBookmark(1), -1);
    memo.SetPos(1, 3);
    Press(memo, Key{Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier});
    EXPECT_EQ(memo.IsBookmark(2), 5);
    memo.SetPos(1, 4);
    // Key_NumberSign with Shift stands for the shifted 3 key; the expectation treats it as
    // bookmark 3.
    Press(memo, Key{Qt::Key_NumberSign, Qt::ControlModifier | Qt::ShiftModifier});
    EXPECT_EQ(memo.IsBookmark(3), 3);
    // Ctrl with a digit jumps to that bookmark, putting the caret in column 1 of its line.
    Press(memo, Ctrl(Qt::Key_5));
    EXPECT_EQ(memo.GetPos(), QPoint(1, 3));

    memo.AddBreakPoint(4, QStringLiteral("i > 2"));
    memo.AddBreakPoint(1, QStringLiteral("F4"));
    memo.SetPos(2, 1);
    Press(memo, std::vector<Key>{{Qt::Key_Return}, {Qt::Key_Return}}); // two lines inserted after line 1
    EXPECT_EQ(memo.IsBookmark(4), 5);
    EXPECT_EQ(memo.IsBookmark(5), 3);
    EXPECT_TRUE(memo.IsBreakPoint(6));
    EXPECT_EQ(memo.GetBreakPointCondition(6), QStringLiteral("i > 2"));
    EXPECT_TRUE(memo.IsBreakPoint(1));
    memo.SetPos(1, 2);
    Press(memo, Ctrl(Qt::Key_Y));
    EXPECT_EQ(memo.IsBookmark(3), 5);
    EXPECT_TRUE(memo.IsBreakPoint(5));
    memo.DeleteF4BreakPoints();
    EXPECT_FALSE(memo.IsBreakPoint(1));
    memo.ToggleBreakPoint(5, QString());
    EXPECT_TRUE(memo.BreakPoints().isEmpty());
}

TEST(SyntaxMemo, FindContinuesAndSearchesOneLineTexts)
{
    TrpSyntaxMemo memo;
    memo.SetLines({"Memo1 x", "memo1 y"});
    int from = 0;
    // The same `from` variable is passed each time, so each call continues after the previous
    // match; "MEMO1" finds both "Memo1" and "memo1", and a third call fails after the last match.
    ASSERT_TRUE(memo.Find(QStringLiteral("MEMO1"), false, from));
    EXPECT_EQ(memo.GetPos(), QPoint(1, 1));
    ASSERT_TRUE(memo.Find(QStringLiteral("MEMO1"), false, from));
    EXPECT_EQ(memo.GetPos(), QPoint(1, 2));
    EXPECT_EQ(memo.SelText(), QStringLiteral("memo1"));
    EXPECT_FALSE(memo.Find(QStringLiteral("MEMO1"), false, from));

    TrpSyntaxMemo one;
    one.SetLines({"abc"});
    int start = 0;
    // A one-line text is searched as well; the match "c" leaves the caret at column 3.
    EXPECT_TRUE(one.Find(QStringLiteral("c"), true, start));
    EXPECT_EQ(one.GetPos(), QPoint(3, 1));
}

TEST(SyntaxMemo, ColouringFollowsEdits)
{
    // The script languages are set up before SetSyntax names one, as in each test here that sets a
    // language.
    InitScriptLanguages();
    TrpSyntaxMemo memo;
    memo.SetSyntax(QStringLiteral("RireroRidoze"));
    memo.SetLines({"{ begin", "x := 1;", "y"});
    EXPECT_EQ(memo.ClassLine(1), QStringLiteral("3333333").replace(u'3', QChar(3)));
    EXPECT_EQ(memo.ClassLine(3), QString(QChar(3)));
    // Typing the comment's end reclassifies the lines below.
    memo.SetPos(8, 1);
    Press(memo, Char('}'));
    EXPECT_EQ(memo.ClassLine(2).at(0), QChar(1));
    EXPECT_EQ(memo.ClassLine(2).at(5), QChar(6));
    EXPECT_EQ(memo.ClassLine(3), QString(QChar(1)));

    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines.append(QStringLiteral("begin x%1 end;").arg(i));
    memo.SetLines(lines);
    memo.ClassLine(12);
    memo.SetPos(1, 10);
    Press(memo, Char('{'));
    EXPECT_EQ(memo.ClassLine(8).at(0), QChar(4));
    EXPECT_EQ(memo.ClassLine(11).at(0), QChar(3));
}

// A backslash escapes a quote inside a string in the languages that have escapes, as their
// scripts compile; elsewhere it is a character like any other, also after such a language.
TEST(SyntaxMemo, EscapedQuotesStayInsideTheirStrings)
{
    InitScriptLanguages();
    const struct {
        const char* language;
        const char* line;
        const char* classes;
    } cases[] = {
        {"R++Idirud", R"(s = "a \"b // c\""; // d)", "131355555555555555133333"},
        {"JScript", R"(s = "\\"; x = 1;)", "1313555513131361"},
        {"RireroRidoze", R"(s := 'a\'; x := 1; // c)", "13113555513131136133333"},
        {"SQL", R"(select "a\" x)", "4444443555531"},
    };
    TrpSyntaxMemo memo;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        memo.SetSyntax(QString::fromLatin1(c.language));
        memo.SetLines({QString::fromLatin1(c.line)});
        QString classes = memo.ClassLine(1);
        // Adding '0' turns each class code into a digit, code 3 into '3', so the expected string
        // reads one digit per character.
        for (QChar& code : classes)
            code = QChar(code.unicode() + u'0');
        EXPECT_EQ(classes.toStdString(), c.classes) << c.line;
    }
}

TEST(SyntaxMemo, MouseTogglesBreakPointsInTheGutterAndSelectsWords)
{
    TrpSyntaxMemo memo;
    memo.resize(400, 300);
    memo.SetLines({"alpha beta", "gamma"});
    memo.show();
    const int h = memo.CharHeight();
    const int w = memo.CharWidth();
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, h + 2));
    EXPECT_TRUE(memo.IsBreakPoint(2));
    EXPECT_EQ(memo.GetPos(), QPoint(1, 2));
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, h + 2));
    EXPECT_FALSE(memo.IsBreakPoint(2));
    // Seven cells past the gutter, plus one pixel, falls inside "beta" in "alpha beta", so the
    // double-click selects that word.
    const QPoint inBeta(memo.GutterWidth() + 7 * w + 1, 2);
    QTest::mouseDClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, inBeta);
    EXPECT_EQ(memo.SelText(), QStringLiteral("beta"));
    // The release ends the double-click sequence before the next click, which the test expects to
    // move the caret and drop the selection.
    QTest::mouseRelease(memo.viewport(), Qt::LeftButton, Qt::NoModifier, inBeta);
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(memo.GutterWidth() + 1, h + 2));
    EXPECT_EQ(memo.GetPos(), QPoint(1, 2)) << "the press after a double-click is not lost";
    EXPECT_FALSE(memo.HasSelection());
}

TEST(SyntaxMemo, CompletionNameBeforeTheCaret)
{
    const struct {
        const char* line;
        int column;
        const char* name;
    } rows[] = {
        // Blanks belong to the name; the character at the caret's left is left out.
        {"  Report.", 9, "Report"},
        {"x := Memo1.Font.", 17, " Memo1.Font"},
        {"x := Memo1.Fo", 13, " Memo1.F"},
        {"a := Copy('x.y', 1, 2).Len", 27, " Copy.Le"},
        {"a := Items[Sel(1)].Na", 22, " Items.N"},
    };
    // Worked row: in "a := Copy('x.y', 1, 2).Len" with the caret at 27, after the text, the call's
    // parentheses and arguments drop out and the name is " Copy.Le", without the last "n".
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        TrpSyntaxMemo memo;
        memo.SetLines({QString::fromUtf8(row.line)});
        memo.SetPos(row.column, 1);
        EXPECT_EQ(memo.CompletionName(), QString::fromUtf8(row.name));
    }
}

TEST(SyntaxMemo, CompletionListAndPicking)
{
    TrpSyntaxMemo memo;
    memo.resize(400, 300);
    memo.show();
    memo.SetLines({"Report."});
    memo.SetPos(8, 1);
    QString handed;
    // The handler receives the name before the caret and fills the list; each item's Qt::UserRole
    // value is its kind number.
    memo.OnCodeCompletion = [&handed](QObject*, const QString& name, QListWidget& list) {
        handed = name;
        const char* items[] = {"Title: String", "Name: String", "ShowReport()", "Calc(Expr: String): Variant",
                               "Create: Constructor"};
        for (int i = 0; i < 5; ++i) {
            auto* item = new QListWidgetItem(QString::fromLatin1(items[i]), &list);
            // The nested conditional gives the five items kinds 0, 1, 2, 3 and 3.
            item->setData(Qt::UserRole, i == 4 ? 3 : i < 2 ? i : i);
        }
    };
    Press(memo, Key{Qt::Key_Space, Qt::ControlModifier});
    EXPECT_EQ(handed, QStringLiteral("Report"));
    ASSERT_NE(memo.CompletionList(), nullptr);
    EXPECT_EQ(memo.CompletionList()->count(), 5);
    // "Calc(...)" was added fourth but is expected first, so the shown list is not in insertion
    // order.
    EXPECT_EQ(memo.CompletionList()->item(0)->text(), QStringLiteral("Calc(Expr: String): Variant"));
    EXPECT_EQ(memo.CompletionForm()->size(), QSize(300, 100));
    if (const QByteArray shots = qgetenv("DAX_SCREENSHOT_DIR"); !shots.isEmpty())
        memo.CompletionForm()->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath("syntax-completion.png"));
    // Return is sent to the list, not the memo; picking "Calc(Expr: String): Variant" inserts
    // "Calc()" and puts the caret at 13, between the parentheses, since "Report.Calc(" is 12
    // characters.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(memo.CompletionList(), &enter);
    EXPECT_EQ(memo.Line(1), QStringLiteral("Report.Calc()"));
    EXPECT_EQ(memo.GetPos(), QPoint(13, 1));
    // Picking "Title: String" inserts only the name "Title" at the caret, inside the parentheses
    // left by the previous pick.
    memo.PickCompletion(QStringLiteral("Title: String"));
    EXPECT_EQ(memo.Line(1), QStringLiteral("Report.Calc(Title)"));
}

TEST(SyntaxMemo, CompletionItemsDrawnWithTheirKindWords)
{
    TrpSyntaxMemo memo;
    memo.resize(400, 300);
    memo.show();
    memo.SetLines({"x"});
    memo.SetPos(2, 1);
    memo.OnCodeCompletion = [](QObject*, const QString&, QListWidget& list) {
        const struct {
            const char* text;
            int kind;
        } items[] = {{"Alpha: Integer", 0}, {"Bravo: String", 1}, {"Charlie(X: Integer)", 2},
                     {"Delta: Double", 3}, {"Echo: Constructor", 3}};
        for (const auto& item : items)
            (new QListWidgetItem(QString::fromLatin1(item.text), &list))->setData(Qt::UserRole, item.kind);
    };
    Press(memo, Key{Qt::Key_Space, Qt::ControlModifier});
    QListWidget* list = memo.CompletionList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 5);
    // With no current row and no selection, only option.state below decides whether an item is
    // painted as selected.
    list->setCurrentRow(-1);
    list->clearSelection();

    const QColor blue(Qt::blue), fuchsia(255, 0, 255), black(Qt::black), white(Qt::white);
    struct Row {
        const char* text;
        bool selected;
        QStringList pieces; // kind word, identifier, rest
        QColor wordColour, textColour;
    };
    // Kinds 0 to 3 draw "var", "property", "procedure" and "function"; "Echo: Constructor" has
    // kind 3 yet draws "constructor" and no rest; a selected row draws both pieces in white.
    const Row rows[] = {
        {"Alpha: Integer", false, {"var", "Alpha", ": Integer"}, blue, black},
        {"Bravo: String", false, {"property", "Bravo", ": String"}, blue, black},
        {"Charlie(X: Integer)", false, {"procedure", "Charlie", "(X: Integer)"}, fuchsia, black},
        {"Delta: Double", false, {"function", "Delta", ": Double"}, fuchsia, black},
        {"Echo: Constructor", false, {"constructor", "Echo", ""}, blue, black},
        {"Delta: Double", true, {"function", "Delta", ": Double"}, white, white},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + (row.selected ? " selected" : ""));
        const QList<QListWidgetItem*> found = list->findItems(QString::fromLatin1(row.text), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        const QModelIndex index = list->indexFromItem(found.first());
        // Each item is painted through the list's delegate into a 300 by 20 recording device, so
        // glyph runs and colours can be read back.
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.font = list->font();
        option.rect = QRect(0, 0, 300, 20);
        option.state = row.selected ? QStyle::State_Selected : QStyle::State_None;
        RecordingPaintDevice device(QSize(300, 20));
        {
            QPainter painter(&device);
            list->itemDelegate()->paint(&painter, option, index);
        }
        QStringList drawn;
        std::vector<RecordedOperation> runs;
        for (const RecordedOperation& op : device.GlyphRuns()) {
            if (!op.Text.isEmpty()) {
                drawn.append(op.Text);
                runs.push_back(op);
            }
        }
        // Empty pieces are dropped from the expectation, since an empty rest draws no glyph run.
        QStringList expected;
        for (const QString& piece : row.pieces)
            if (!piece.isEmpty())
                expected.append(piece);
        ASSERT_EQ(drawn, expected);
        EXPECT_EQ(runs[0].TextColor, row.wordColour);
        EXPECT_EQ(runs[1].TextColor, row.textColour);
        // The identifiers line up after the widest kind word.
        EXPECT_EQ(runs[1].GlyphPositions.first().x(),
                  QFontMetrics(option.font).horizontalAdvance(QStringLiteral("constructor")) + 6);
    }
}

TEST(SyntaxMemo, InputMethodComposition)
{
    TrpSyntaxMemo memo;
    memo.SetLines({"ab"});
    memo.SetPos(3, 1);
    const int steps = memo.UndoCount();
    QInputMethodEvent preedit(QStringLiteral("ни"), {});
    QApplication::sendEvent(&memo, &preedit);
    EXPECT_EQ(memo.Preedit(), QStringLiteral("ни"));
    EXPECT_EQ(memo.Line(1), QStringLiteral("ab"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("нив"));
    QApplication::sendEvent(&memo, &commit);
    EXPECT_EQ(memo.Preedit(), QString());
    EXPECT_EQ(memo.Line(1), QStringLiteral("abнив"));
    // The commit adds exactly one undo step, and one Undo removes the committed text.
    EXPECT_EQ(memo.UndoCount(), steps + 1);
    memo.Undo();
    EXPECT_EQ(memo.Line(1), QStringLiteral("ab"));
}

// The glyph runs the editor paints for the one line `line`, with no active line.
std::vector<RecordedOperation> PaintedGlyphRuns(TrpSyntaxMemo& memo, const QString& line)
{
    // A 900-pixel width leaves room for the whole line, and active line -1 turns off the
    // active-line highlight so only text runs are recorded.
    const QSize size(900, 200);
    memo.resize(size);
    memo.SetLines({line});
    memo.SetActiveLine(-1);
    RecordingPaintDevice device(size);
    {
        QPainter painter(&device);
        memo.PaintTo(painter);
    }
    return device.GlyphRuns();
}

TEST(SyntaxMemo, MarksActiveLineAndFontsDrawn)
{
    InitScriptLanguages();
    // The sample scripts' directory comes from the DAX_SCRIPT_SAMPLES build definition.
    const QString samples = QFileInfo(QStringLiteral(DAX_SCRIPT_SAMPLES)).absoluteFilePath();
    const struct {
        const char* language;
        const char* file;
    } cases[] = {{"RireroRidoze", "report.pas"}, {"R++Idirud", "report.cpp"}, {"JScript", "report.js"},
                 {"ZuvivUradur", "report.vb"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        TrpSyntaxMemo memo;
        memo.resize(640, 480);
        memo.SetSyntax(QString::fromLatin1(c.language));
        QFile file(samples + u'/' + QLatin1String(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        memo.SetText(QString::fromUtf8(file.readAll()));
        memo.show();
        memo.AddBookmark(1, 1);
        memo.AddBookmark(4, 7);
        memo.AddBreakPoint(6, QString());
        for (int line : {5, 6, 7, 8})
            memo.MarkExecutableLine(line, true);
        memo.SetActiveLine(7);
        memo.SetPos(3, 3);
        const QImage image = memo.viewport()->grab().toImage();
        const int h = memo.CharHeight();
        // The active line's highlight reaches the right edge; the breakpoint is a red dot.
        EXPECT_EQ(image.pixelColor(image.width() - 2, 6 * h + h / 2), memo.BlockColor);
        EXPECT_EQ(image.pixelColor(7, 5 * h + 9), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(12, 1 * h + 5), QColor(0, 128, 0)); // bookmark box
        if (const QByteArray shots = qgetenv("DAX_SCREENSHOT_DIR"); !shots.isEmpty())
            memo.grab().save(QDir(QString::fromLocal8Bit(shots))
                                 .filePath(QStringLiteral("syntax-%1.png").arg(QLatin1String(c.file))));
    }

    // Any font other than the fixed one draws one cell per character: the cell stays the width of "W".
    TrpSyntaxMemo memo;
    QFont proportional(QStringLiteral("DejaVu Sans"), 10);
    // With a proportional font the cell width is the advance of a bold "W", the widest common
    // glyph, so every character fits in one cell.
    memo.SetEditorFont(proportional);
    EXPECT_FALSE(memo.IsMonoType());
    QFont bold = proportional;
    bold.setBold(true);
    EXPECT_EQ(memo.CharWidth(), QFontMetrics(bold).horizontalAdvance(QLatin1Char('W')));

    // Each character is written in its own cell, so columns line up whatever the font.
    std::vector<double> starts;
    QString text;
    // Blank runs are skipped; each remaining run must start exactly one cell after the previous
    // one, whatever the glyph's own width.
    for (const RecordedOperation& op : PaintedGlyphRuns(memo, QStringLiteral("iiWW.i"))) {
        if (op.Text.trimmed().isEmpty())
            continue;
        text += op.Text;
        starts.push_back(op.GlyphPositions.first().x());
    }
    ASSERT_EQ(text, QStringLiteral("iiWW.i"));
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_DOUBLE_EQ(starts[i] - starts[i - 1], memo.CharWidth()) << i;
}

// The fixed font writes a run in one piece; its characters must still stand in their cells,
// where the caret, the selection and a click put them. The font's own advance (7.8 pixels at
// 10 points) made a long run fall short of its cells: gaps opened before the next word and the
// caret stood a character away from the text.
TEST(SyntaxMemo, TheFixedFontKeepsEveryCharacterInItsCell)
{
    // Several point sizes are tried because the font's own advance differs from the cell width by
    // a different amount at each size.
    for (const int size : {8, 9, 10, 11, 12, 14}) {
        SCOPED_TRACE(size);
        TrpSyntaxMemo memo;
        QFont fixed(QStringLiteral("Courier New"));
        fixed.setPointSize(size);
        memo.SetEditorFont(fixed);
        ASSERT_TRUE(memo.IsMonoType());
        const QString line = QStringLiteral("    RowsCityOnBeforePrint(Sender: TrpComponent);");
        std::vector<double> xs;
        QString text;
        for (const RecordedOperation& op : PaintedGlyphRuns(memo, line)) {
            text += op.Text;
            for (const QPointF& at : op.GlyphPositions)
                xs.push_back(at.x());
        }
        ASSERT_EQ(text, line);
        // One glyph position per character is required; character i must stand i cells from the
        // first within half a pixel, so with a cell of 8 the tenth glyph sits at 80 ± 0.5.
        ASSERT_EQ(xs.size(), static_cast<size_t>(line.size()));
        for (size_t i = 1; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i] - xs[0], static_cast<double>(i) * memo.CharWidth(), 0.5) << i;
    }
}

TEST(SyntaxMemo, ActiveLineAndSelectionPaintedToTheRightEdge)
{
    TrpSyntaxMemo memo;
    memo.resize(400, 200);
    memo.show();
    memo.SetLines({"short", "x", "other"});
    memo.SetActiveLine(2);
    RecordingPaintDevice device(QSize(400, 200));
    {
        QPainter painter(&device);
        memo.PaintTo(painter);
    }
    // The block-coloured rectangles of line 2 reach the visible width.
    const int h = memo.CharHeight();
    double right = 0;
    const std::vector<RecordedOperation> ops = device.Operations();
    QBrush brush;
    // The last brush change is tracked because rectangle operations carry no brush of their own.
    for (const RecordedOperation& op : ops) {
        if (op.What == RecordedOperation::BrushChange)
            brush = op.Brush;
        if (op.What == RecordedOperation::Rectangle && brush.color() == memo.BlockColor &&
            op.DeviceRect.top() >= h - 0.5 && op.DeviceRect.bottom() <= 2 * h + 0.5)
            right = std::max(right, op.DeviceRect.right());
    }
    // The rectangle may stop short of the viewport's width by less than one cell.
    EXPECT_GE(right, memo.viewport()->width() - memo.CharWidth());
}

QString ReadFile(const QString& name)
{
    QFile file(name);
    // EXPECT_TRUE does not stop the test: a missing file yields an empty string, and the caller's
    // comparison then fails with the file name logged.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

TEST(RptoolSyntax, ClassCodesEqualTheGoldens)
{
    const QString samples = QFileInfo(QStringLiteral(DAX_SCRIPT_SAMPLES)).absoluteFilePath();
    const QString goldens = QFileInfo(QStringLiteral(DAX_SYNTAX_DATA)).absoluteFilePath();
    const struct {
        const char* language;
        QString file;
        QString golden;
    } cases[] = {
        {"RireroRidoze", samples + "/report.pas", goldens + "/report.pas.classes"},
        {"R++Idirud", samples + "/report.cpp", goldens + "/report.cpp.classes"},
        {"JScript", samples + "/report.js", goldens + "/report.js.classes"},
        {"ZuvivUradur", samples + "/report.vb", goldens + "/report.vb.classes"},
        {"SQL", goldens + "/sample.sql", goldens + "/sample.sql.classes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const ToolRun run = Rptool({QStringLiteral("syntax"), QStringLiteral("--lang"), c.language, c.file});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, ReadFile(c.golden));
    }
    const ToolRun pas = Rptool({QStringLiteral("syntax"), QStringLiteral("--lang"), QStringLiteral("RireroRidoze"),
                                samples + "/report.pas"});
    const QStringList lines = pas.out.split(u'\n');
    ASSERT_GT(lines.size(), 12);
    // Spot checks in the Pascal-style output: the second line is fifty '3' codes, and two other
    // lines have fixed digit strings.
    EXPECT_EQ(lines[1], QString(50, u'3'));
    EXPECT_EQ(lines[3], QStringLiteral("4444355555555551"));
    EXPECT_EQ(lines[11], QStringLiteral("33111113136661"));

    const ToolRun unknown = Rptool({QStringLiteral("syntax"), QStringLiteral("--lang"), QStringLiteral("Nope"),
                                    samples + "/report.js"});
    // An unknown language makes the tool exit with code 2 and report the name on standard error.
    EXPECT_EQ(unknown.exitCode, 2);
    // In the model's own words, as the designer's windows give them (the drawing commands start
    // the report runtimes the program starts).
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Язык 'Nope' не найден"))) << unknown.err.toStdString();

    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("s.png"));
    // With --grab the tool writes a PNG of the painted editor, expected at 640 by 480.
    const ToolRun grab = Rptool({QStringLiteral("syntax"), QStringLiteral("--lang"), QStringLiteral("JScript"),
                                 samples + "/report.js", QStringLiteral("--grab"), picture});
    ASSERT_EQ(grab.exitCode, 0);
    const QImage image(picture);
    EXPECT_EQ(image.size(), QSize(640, 480));
    if (const QByteArray shots = qgetenv("DAX_SCREENSHOT_DIR"); !shots.isEmpty())
        QFile::copy(picture, QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("syntax-js.png")));
}

} // namespace
