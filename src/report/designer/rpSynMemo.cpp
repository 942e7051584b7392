// The script editor's text and caret: the line list, the editor's lines and positions, scrolling,
// editing with undo snapshots, bookmarks and breakpoints.

#include "report/designer/rpSynMemo.h"
#include "report/designer/rpSynMemo_internal.h"

#include "report/model/rpFontResolver.h"

#include <QFontMetrics>

namespace SynMemoText {

// Each CR, each LF and each CR LF pair ends one line, and the piece after the last break is always
// added. So empty text gives one empty line, and "a\r\nb\n" gives "a", "b" and "".
QStringList SplitLines(const QString& text)
{
    QStringList result;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            result.append(current);
            current.clear();
            // Only the pair CR then LF counts as a single break: "\n\r" still gives two breaks and
            // so an empty line between them.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            current.append(c);
        }
    }
    result.append(current);
    return result;
}

} // namespace SynMemoText

using SynMemoText::SplitLines;

// ---- line list -------------------------------------------------------------------------------

void TrpMemoLines::SetText(const QString& text)
{
    SetList(SplitLines(text));
}

// Both lists are replaced together and every line's object is reset to 0. This keeps objects_ the
// same length as lines_, which every mutation below relies on.
void TrpMemoLines::SetList(const QStringList& lines)
{
    lines_ = lines;
    objects_ = QVector<int>(lines_.size(), 0);
    Changed();
}

void TrpMemoLines::Add(const QString& line)
{
    Insert(Count(), line);
}

void TrpMemoLines::Insert(int index, const QString& line)
{
    lines_.insert(index, line);
    objects_.insert(index, 0);
    Changed();
}

void TrpMemoLines::Delete(int index)
{
    lines_.removeAt(index);
    objects_.removeAt(index);
    Changed();
}

// Put changes only the text, so a line keeps its executable mark.
void TrpMemoLines::Put(int index, const QString& line)
{
    lines_[index] = line;
    Changed();
}

void TrpMemoLines::Clear()
{
    lines_.clear();
    objects_.clear();
    Changed();
}

// An index out of range is ignored. Changed is not called, so setting a mark never reaches
// OnChange.
void TrpMemoLines::SetObject(int index, int value)
{
    if (index >= 0 && index < objects_.size())
        objects_[index] = value;
}

// ---- construction ----------------------------------------------------------------------------

TrpSyntaxMemo::TrpSyntaxMemo(QWidget* parent) : TrpScrollWin(parent)
{
    // -1 means an unset bookmark. A set one holds a 0-based line index, which is why GotoBookmark
    // adds 1.
    FBookmarks.fill(-1);
    // The memo starts with one empty line. SetPos clamps y into 1..Count and many methods read
    // FText[FPos.y() - 1], so at least one line must always exist.
    FText.lines_.append(QString());
    FText.objects_.append(0);
    // Every change made through the line list's own methods lands in LinesChangedOutside, which
    // acts only while FAllowLinesChange is set.
    FText.OnChange = [this] { LinesChangedOutside(); };
    FParser.SetSkipSpace(false);
    FParser.SetUseY(false);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    const QPalette pal = palette();
    BlockColor = pal.color(QPalette::Highlight);
    BlockFontColor = pal.color(QPalette::HighlightedText);
    QFont font(ReportFontFamily(u"Courier New"));
    font.setPointSize(10);
    SetEditorFont(font);
    FIsMonoType = true;
    CommentAttr.setItalic(true);
    KeywordAttr.setBold(true);
    SetHorzRange(kMaxLength);
}

TrpSyntaxMemo::~TrpSyntaxMemo()
{
    // The callback captures this, so it is dropped before the members are destroyed.
    FText.OnChange = nullptr;
}

void TrpSyntaxMemo::SetEditorFont(const QFont& font)
{
    FFont = font;
    // Whole-pixel advances: a run of the fixed font is written in one piece and must fill
    // exactly its cells, where the caret, the selection and a click place its characters.
    // Unhinted, Courier New's stand-in advances 7.8 pixels a character at 10 points against
    // a cell of 8, so the text drifted off its cells along a line.
    FFont.setHintingPreference(QFont::PreferFullHinting);
    for (QFont* attr : {&TextAttr, &CommentAttr, &KeywordAttr, &StringAttr, &NumberAttr}) {
        attr->setFamily(font.family());
        attr->setPointSizeF(font.pointSizeF());
        attr->setHintingPreference(QFont::PreferFullHinting);
    }
    // The cell is measured on the bold face of 'W' so a bold keyword is no wider than its cells.
    // The std::max keeps UpdateWindowSize from dividing by zero.
    QFont bold = FFont;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    FCharHeight = metrics.height() + 1;
    FCharWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('W')));
    FIsMonoType = font.family().toUpper().contains(QLatin1String("COURIER NEW"))
        || font.family() == ReportFontFamily(u"Courier New");
    UpdateWindowSize();
    viewport()->update();
}

// ---- lines -----------------------------------------------------------------------------------

TrpMemoLines& TrpSyntaxMemo::Lines()
{
    // Handing out writable access arms FAllowLinesChange. The caller's next change through the
    // list then resets caret, undo and colouring. Internal edits write lines_ directly and disarm
    // the flag first.
    FAllowLinesChange = true;
    return FText;
}

void TrpSyntaxMemo::SetLines(const QStringList& lines)
{
    FAllowLinesChange = true;
    FText.SetList(lines);
}

void TrpSyntaxMemo::SetText(const QString& text)
{
    SetLines(SplitLines(text));
}

// The flag makes this one-shot: only the first change after Lines() or SetLines resets. An emptied
// list gets its one line back directly, without firing OnChange again. Undo snapshots are dropped
// because their text no longer matches.
void TrpSyntaxMemo::LinesChangedOutside()
{
    if (!FAllowLinesChange)
        return;
    FAllowLinesChange = false;
    if (FText.Count() == 0) {
        FText.lines_.append(QString());
        FText.objects_.append(0);
    }
    RestartColouring(1);
    FUndo.clear();
    FMoved = true;
    FPos = QPoint(1, 1);
    FOffset = QPoint(0, 0);
    ClearSelection();
    SetPos(1, 1);
}

// Lines_ and objects_ are written directly, so OnChange does not fire and caret, undo, bookmarks
// and breakpoints stay as they are. For example, going from 5 lines to 3 keeps the marks of the
// first 3.
void TrpSyntaxMemo::SetLinesQuietly(const QString& text)
{
    FAllowLinesChange = false;
    const QStringList lines = SplitLines(text);
    // Keep the executable marks of the lines that stay where they were.
    QVector<int> objects(lines.size(), 0);
    for (int i = 0; i < lines.size() && i < FText.objects_.size(); ++i)
        objects[i] = FText.objects_[i];
    FText.lines_ = lines;
    FText.objects_ = objects;
}

void TrpSyntaxMemo::MarkExecutableLine(int line, bool flag)
{
    if (line < 1 || line > FText.Count())
        return;
    FText.SetObject(line - 1, flag ? 1 : 0);
    viewport()->update();
}

// ---- positions -------------------------------------------------------------------------------

int TrpSyntaxMemo::PlainIndex(QPoint p) const
{
    // The result is a 1-based index into the text joined with CR LF, two characters per break. For
    // lines "ab" and "cd", the point (2,2) gives 0 + (2+2) + 2 = 6, which is the 'd' in
    // "ab\r\ncd". Lines past Count add nothing.
    int index = 0;
    for (int i = 0; i < p.y() - 1 && i < FText.Count(); ++i)
        index += FText[i].size() + 2;
    return index + p.x();
}

QPoint TrpSyntaxMemo::PosOfPlain(int index) const
{
    // index is 1-based over the joined text.
    int y = 1;
    int rest = index;
    // This is the inverse of PlainIndex. Index 6 over "ab" and "cd" goes: 6 > 4, so rest becomes 2
    // and y becomes 2, giving (2,2). On the last line rest is not limited to the line's length.
    while (y < FText.Count() && rest > FText[y - 1].size() + 2) {
        rest -= FText[y - 1].size() + 2;
        ++y;
    }
    // An index on the CR LF of a line's end lands after its last character.
    if (y < FText.Count() && rest > FText[y - 1].size() + 1) {
        rest -= FText[y - 1].size() + 2;
        ++y;
    }
    return QPoint(std::max(1, rest), y);
}

QString TrpSyntaxMemo::TrimRight(const QString& s)
{
    int n = s.size();
    // Any code up to 32 counts as blank here, so tabs and control characters are trimmed along
    // with spaces.
    while (n > 0 && s[n - 1].unicode() <= 32)
        --n;
    return s.left(n);
}

bool TrpSyntaxMemo::IsWordChar(QChar c)
{
    const ushort u = c.unicode();
    // Anything at or above 127 counts as a word character, so non-ASCII letters join identifiers.
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 127;
}

void TrpSyntaxMemo::OrderedSelection(QPoint& a, QPoint& b) const
{
    a = FSelStart;
    b = FSelEnd;
    // The two ends are ordered by Compare, so a never comes after b, whichever way the selection
    // was dragged.
    if (Compare(a) > Compare(b))
        std::swap(a, b);
}

void TrpSyntaxMemo::SetPos(int x, int y)
{
    FMessage.clear();
    // The column may lie past the end of the line, up to kMaxLength, which gives virtual space.
    // The row is clamped into the existing lines.
    x = std::clamp(x, 1, kMaxLength);
    y = std::clamp(y, 1, FText.Count());
    FPos = QPoint(x, y);
    // Scrolling is skipped until the viewport has whole cells. With 80 visible columns at offset
    // 0, x = 85 sets the offset to 5 so column 85 is the last one shown, and x <= offset makes x
    // the first column shown.
    if (FWindowSize.width() > 0 && FWindowSize.height() > 0) {
        QPoint offset = FOffset;
        // An offset left beyond the text after lines were removed is first pulled back to the last
        // line.
        if (offset.y() > FText.Count() - 1)
            offset.setY(std::max(0, FText.Count() - 1));
        if (x > offset.x() + FWindowSize.width())
            offset.setX(x - FWindowSize.width());
        else if (x <= offset.x())
            offset.setX(x - 1);
        if (y > offset.y() + FWindowSize.height())
            offset.setY(y - FWindowSize.height());
        else if (y <= offset.y())
            offset.setY(y - 1);
        FOffset = offset;
    }
    viewport()->update();
    UpdateScrollBars();
    if (OnChangePos)
        OnChangePos();
}

void TrpSyntaxMemo::UpdateScrollBars()
{
    SetVertRange(FText.Count());
    SetHorzRange(kMaxLength);
    LargeChange = std::max(1, FWindowSize.height());
    SetVertPage(std::max(1, FWindowSize.height()));
    SetHorzPage(std::max(1, FWindowSize.width()));
    SetVertPosition(FOffset.y());
    SetHorzPosition(FOffset.x());
}

void TrpSyntaxMemo::UpdateWindowSize()
{
    const QSize size = viewport()->size();
    // Only whole cells right of the gutter count. For example, width 500, gutter 40 and a cell of
    // 8 give 57 columns, and any partial cell is dropped.
    FWindowSize = QSize(std::max(0, (size.width() - FGutterWidth) / FCharWidth), size.height() / FCharHeight);
}

void TrpSyntaxMemo::resizeEvent(QResizeEvent* event)
{
    TrpScrollWin::resizeEvent(event);
    UpdateWindowSize();
    UpdateScrollBars();
}

void TrpSyntaxMemo::HorzScrollChanged()
{
    FOffset.setX(std::clamp(HorzPosition(), 0, kMaxLength));
    viewport()->update();
    if (OnChangePos)
        OnChangePos();
}

void TrpSyntaxMemo::VertScrollChanged()
{
    FOffset.setY(std::clamp(VertPosition(), 0, FText.Count()));
    viewport()->update();
    if (OnChangePos)
        OnChangePos();
}

// ---- editing ---------------------------------------------------------------------------------

void TrpSyntaxMemo::AddUndo()
{
    // A snapshot is taken only when FMoved is set. Since TypeText clears it after each insertion,
    // a run of typing becomes one undo step. The entry is two 5-wide fields, x then y, then the
    // whole text: caret (3,12) gives "    3   12" and then the text. At most 32 entries are kept.
    if (!FMoved)
        return;
    FUndo.append(QString::asprintf("%5d%5d", FPos.x(), FPos.y()) + FText.Text());
    while (FUndo.size() > 32)
        FUndo.removeFirst();
    FMoved = false;
}

void TrpSyntaxMemo::Changed()
{
    FModified = true;
    viewport()->update();
    if (OnChangeText)
        OnChangeText();
}

void TrpSyntaxMemo::Undo()
{
    if (FUndo.isEmpty())
        return;
    const QString entry = FUndo.takeLast();
    // The fixed-width header is read back and the text is restored quietly. Line marks are kept by
    // index, and bookmarks and breakpoints are not restored. FMoved makes the next edit take a
    // fresh snapshot.
    const int x = entry.mid(0, 5).trimmed().toInt();
    const int y = entry.mid(5, 5).trimmed().toInt();
    SetLinesQuietly(entry.mid(10));
    FMoved = true;
    ClearSelection();
    SetPos(x, y);
    RestartColouring(1);
    Changed();
}

QString TrpSyntaxMemo::SelText() const
{
    if (!HasSelection())
        return QString();
    QPoint a, b;
    OrderedSelection(a, b);
    // A start past the end of its line's text skips to the next line's start, unless it is on the
    // last line. An end past the trimmed text is pulled back to just after its last non-blank
    // character, so virtual space and trailing blanks are never copied.
    if (a.y() <= FText.Count() && a.x() > TrimRight(FText[a.y() - 1]).size() + 1 && a.y() < FText.Count())
        a = QPoint(1, a.y() + 1);
    if (b.y() <= FText.Count() && b.x() - 1 > TrimRight(FText[b.y() - 1]).size())
        b = QPoint(TrimRight(FText[b.y() - 1]).size() + 1, b.y());
    const int from = PlainIndex(a);
    const int to = PlainIndex(b);
    if (to <= from)
        return QString();
    // PlainIndex is 1-based and QString::mid is 0-based, hence from - 1.
    return FText.Text().mid(from - 1, to - from);
}

void TrpSyntaxMemo::SetSelText(const QString& insertion)
{
    // The lines are kept joined with CR LF: text from elsewhere (the clipboard of another
    // program) breaks its lines so too, or the caret would end up short of its end by one
    // place for each bare line feed.
    const QString text = insertion.contains(u'\n') || insertion.contains(u'\r')
                             ? SplitLines(insertion).join(QStringLiteral("\r\n"))
                             : insertion;
    // The snapshot is taken before anything changes, so undo returns to the text as it was before
    // this insertion.
    AddUndo();
    FAllowLinesChange = false;
    QPoint a = FPos, b = FPos;
    if (HasSelection())
        OrderedSelection(a, b);
    a.setY(std::clamp(a.y(), 1, FText.Count()));
    b.setY(std::clamp(b.y(), 1, FText.Count()));
    // Pad the start line so that text can go anywhere right of a line's end.
    QString startLine = FText[a.y() - 1];
    // For example, line "ab" with the caret at column 6 gets 6 - 1 - 2 = 3 spaces, becoming "ab
    // ", so the text goes right after them.
    if (a.x() > startLine.size() + 1) {
        startLine += QString(a.x() - 1 - startLine.size(), u' ');
        FText.lines_[a.y() - 1] = startLine;
    }
    // The end is clamped to one past its line. When it is on the start line, that line may just
    // have been padded, so the padded length is used.
    if (b.y() == a.y() && b.x() > startLine.size() + 1)
        b.setX(startLine.size() + 1);
    else if (b.x() > FText[b.y() - 1].size() + 1)
        b.setX(FText[b.y() - 1].size() + 1);
    const int oldCount = FText.Count();
    QString joined = FText.Text();
    const int from = PlainIndex(a);
    const int to = PlainIndex(b);
    // The edit runs on the joined text: [from, to) is removed and the new text inserted, so a
    // selection over several lines merges them. delta is the change in line count.
    joined.remove(from - 1, std::max(0, to - from));
    joined.insert(from - 1, text);
    // Rebuild, keeping line objects before the edit point and shifting those after it.
    const QStringList lines = SplitLines(joined);
    QVector<int> objects(lines.size(), 0);
    const int delta = lines.size() - oldCount;
    for (int i = 0; i < FText.objects_.size(); ++i) {
        int target = i;
        if (i + 1 > a.y())
            target = i + delta;
        if (i + 1 > a.y() && i + 1 <= b.y())
            continue;
        if (target >= 0 && target < objects.size())
            objects[target] = FText.objects_[i];
    }
    FText.lines_ = lines;
    FText.objects_ = objects;
    if (delta != 0)
        MoveMarks(a.y(), delta);
    // The caret lands right after the inserted text, found by converting from + text.size() back
    // into a position.
    const QPoint end = PosOfPlain(from + text.size());
    ClearSelection();
    RestartColouring(a.y());
    SetPos(end.x(), end.y());
    Changed();
}

void TrpSyntaxMemo::MoveMarks(int afterLine, int delta)
{
    for (int& bookmark : FBookmarks) {
        if (bookmark >= 0 && bookmark + 1 > afterLine)
            bookmark = std::max(afterLine - 1, bookmark + delta);
    }
    for (TrpBreakPoint& point : FBreakPoints) {
        if (point.line > afterLine)
            point.line = std::max(afterLine, point.line + delta);
    }
}

void TrpSyntaxMemo::TypeText(const QString& text)
{
    const bool moved = FMoved;
    SetSelText(text);
    Q_UNUSED(moved);
    // Clearing FMoved means the next keystroke does not snapshot again. Typing stays one undo step
    // until something sets FMoved, such as a bookmark jump, an undo or a deleted line.
    FMoved = false;
}

void TrpSyntaxMemo::ExtendSelection()
{
    // A new selection is anchored at FTempPos, the caret place saved before the move, and runs to
    // the current caret.
    if (!HasSelection())
        FSelStart = FTempPos;
    FSelEnd = FPos;
    viewport()->update();
}

void TrpSyntaxMemo::SelectWordAt(int x, int y)
{
    const QString line = FText[y - 1];
    int start = x - 1; // 0-based
    // Nothing is selected when x is beyond the line or not on a word character.
    if (start >= line.size() || start < 0 || !IsWordChar(line[start])) {
        ClearSelection();
        return;
    }
    int end = start;
    while (start > 0 && IsWordChar(line[start - 1]))
        --start;
    while (end < line.size() && IsWordChar(line[end]))
        ++end;
    // For "foo_bar(x)" at x = 3, start walks back to 0 and end forward to 7. The selection covers
    // columns 1 to 8 and the caret goes to 8.
    FSelStart = QPoint(start + 1, y);
    FSelEnd = QPoint(end + 1, y);
    SetPos(end + 1, y);
}

void TrpSyntaxMemo::Unindent()
{
    // The nearest non-blank line above whose indent, counted in spaces only, is left of the caret
    // sets the target column. Everything from there to the caret is removed through SetSelText,
    // which takes the undo snapshot. With the caret at column 9 and a line above indented 4,
    // columns 5 to 8 go. With no such line, column 1 is used.
    int column = 1;
    for (int y = FPos.y() - 1; y >= 1; --y) {
        const QString line = FText[y - 1];
        if (line.trimmed().isEmpty())
            continue;
        int first = 0;
        while (first < line.size() && line[first] == u' ')
            ++first;
        if (first + 1 < FPos.x()) {
            column = first + 1;
            break;
        }
    }
    FSelStart = QPoint(column, FPos.y());
    FSelEnd = FPos;
    SetSelText(QString());
}

void TrpSyntaxMemo::BlockIndent(bool indent)
{
    if (!HasSelection())
        return;
    AddUndo();
    QPoint a, b;
    OrderedSelection(a, b);
    int last = b.y();
    // A selection ending at column 1 does not include that line.
    if (b.x() == 1)
        --last;
    last = std::min(last, FText.Count());
    if (indent) {
        for (int y = a.y(); y <= last; ++y)
            FText.lines_[y - 1].prepend(QStringLiteral("  "));
    } else {
        // The smallest indent among non-blank lines, at most 2, is removed from each non-blank
        // line, so relative indentation is kept. For example, indents 4 and 1 give width 1.
        int width = 2;
        for (int y = a.y(); y <= last; ++y) {
            const QString& line = FText[y - 1];
            if (line.trimmed().isEmpty())
                continue;
            int first = 0;
            while (first < line.size() && line[first] == u' ')
                ++first;
            width = std::min(width, first);
        }
        for (int y = a.y(); y <= last; ++y) {
            if (!FText[y - 1].trimmed().isEmpty())
                FText.lines_[y - 1].remove(0, width);
        }
    }
    // Lines were written directly, so OnChange does not fire. FMoved makes the next edit take a
    // fresh snapshot.
    FMoved = true;
    RestartColouring(a.y());
    Changed();
}

void TrpSyntaxMemo::DeleteLine()
{
    AddUndo();
    FAllowLinesChange = false;
    const int y = FPos.y();
    // The last line is only cleared, since at least one line must remain. Otherwise bookmarks
    // (0-based) and breakpoints (1-based) on the line are removed and those below move up by one.
    // The backward loop lets removeAt skip nothing.
    if (y < FText.Count()) {
        FText.lines_.removeAt(y - 1);
        FText.objects_.removeAt(y - 1);
        for (int& bookmark : FBookmarks) {
            if (bookmark == y - 1)
                bookmark = -1;
            else if (bookmark > y - 1)
                --bookmark;
        }
        for (int i = FBreakPoints.size() - 1; i >= 0; --i) {
            if (FBreakPoints[i].line == y)
                FBreakPoints.removeAt(i);
            else if (FBreakPoints[i].line > y)
                --FBreakPoints[i].line;
        }
        SetPos(1, y);
    } else {
        FText.lines_[y - 1].clear();
        SetPos(1, y);
    }
    ClearSelection();
    FMoved = true;
    RestartColouring(y);
    Changed();
}

void TrpSyntaxMemo::CtrlLeft()
{
    const QString line = FText[FPos.y() - 1];
    // A caret past the line's end counts as at its end. Non-word characters are skipped and then
    // the word, so the caret stops at the start of the previous word. In "ab  cd" from column 7 it
    // lands on 5. It never moves to the line above.
    int x = std::min(FPos.x(), static_cast<int>(line.size()) + 1) - 1; // 0-based index of the caret
    while (x > 0 && !IsWordChar(line[x - 1]))
        --x;
    while (x > 0 && IsWordChar(line[x - 1]))
        --x;
    SetPos(x + 1, FPos.y());
}

void TrpSyntaxMemo::CtrlRight()
{
    const QString line = FText[FPos.y() - 1];
    const QString trimmed = TrimRight(line);
    int x = FPos.x() - 1;
    // At or past the trimmed end, the caret goes to the start of the next line, or stays put on
    // the last line. Otherwise it skips the current word and then the gap. Reaching the line's end
    // lands it just after the trimmed text.
    if (x >= trimmed.size()) {
        if (FPos.y() < FText.Count())
            SetPos(1, FPos.y() + 1);
        return;
    }
    while (x < line.size() && IsWordChar(line[x]))
        ++x;
    while (x < line.size() && !IsWordChar(line[x]))
        ++x;
    if (x >= line.size())
        x = trimmed.size();
    SetPos(x + 1, FPos.y());
}

// ---- bookmarks and breakpoints ---------------------------------------------------------------

int TrpSyntaxMemo::IsBookmark(int line) const
{
    // There are ten slots. The first one holding this value wins; values are compared as stored,
    // 0-based.
    for (int i = 0; i < 10; ++i) {
        if (FBookmarks[i] == line)
            return i;
    }
    return -1;
}

void TrpSyntaxMemo::AddBookmark(int line, int number)
{
    if (number < 0 || number >= 10)
        return;
    FBookmarks[number] = line;
    viewport()->update();
}

void TrpSyntaxMemo::DeleteBookmark(int number)
{
    if (number < 0 || number >= 10)
        return;
    FBookmarks[number] = -1;
    viewport()->update();
}

void TrpSyntaxMemo::GotoBookmark(int number)
{
    if (number < 0 || number > 9 || FBookmarks[number] == -1)
        return;
    FTempPos = FPos;
    ClearSelection();
    FMoved = true;
    // The stored index is 0-based, hence +1 for the line.
    SetPos(1, FBookmarks[number] + 1);
}

void TrpSyntaxMemo::AddBreakPoint(int number, const QString& condition)
{
    // A breakpoint is appended even when the line already has one; ToggleBreakPoint is the path
    // that checks first. DeleteBreakPoint removes only the first match.
    FBreakPoints.append({condition, number});
    viewport()->update();
}

void TrpSyntaxMemo::ToggleBreakPoint(int number, const QString& condition)
{
    if (IsBreakPoint(number))
        DeleteBreakPoint(number);
    else
        AddBreakPoint(number, condition);
}

void TrpSyntaxMemo::DeleteBreakPoint(int number)
{
    for (int i = 0; i < FBreakPoints.size(); ++i) {
        if (FBreakPoints[i].line == number) {
            FBreakPoints.removeAt(i);
            break;
        }
    }
    viewport()->update();
}

bool TrpSyntaxMemo::IsBreakPoint(int number) const
{
    for (const TrpBreakPoint& point : FBreakPoints) {
        if (point.line == number)
            return true;
    }
    return false;
}

QString TrpSyntaxMemo::GetBreakPointCondition(int number) const
{
    for (const TrpBreakPoint& point : FBreakPoints) {
        if (point.line == number)
            return point.condition;
    }
    return QString();
}

void TrpSyntaxMemo::DeleteF4BreakPoints()
{
    for (int i = FBreakPoints.size() - 1; i >= 0; --i) {
        // This removes every breakpoint whose condition is exactly "F4", walking backward so
        // removals skip nothing.
        if (FBreakPoints[i].condition == QLatin1String("F4"))
            FBreakPoints.removeAt(i);
    }
    viewport()->update();
}
