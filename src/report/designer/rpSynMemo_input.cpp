// The script editor's input: keys, the clipboard, find, the mouse, the input method and focus.

#include "report/designer/rpSynMemo.h"
#include "report/designer/rpSynMemo_internal.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

using SynMemoText::kCrLf;

// ---- keys ------------------------------------------------------------------------------------

void TrpSyntaxMemo::keyPressEvent(QKeyEvent* event)
{
    // HandleKey gets the first say, so navigation, editing and shortcut keys it consumes never
    // reach the text-insertion path below.
    if (HandleKey(event)) {
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool altGr = event->modifiers() & Qt::GroupSwitchModifier;
    if (!text.isEmpty()) {
        const QChar c = text[0];
        // A space is typed unless Ctrl is held without AltGr, which leaves Ctrl+Space to fall
        // through. Any character from code 33 up is typed whatever the modifiers. Control
        // characters below 32 (Tab, Return) are never typed here.
        if ((c == u' ' && (!ctrl || altGr)) || c.unicode() >= 33) {
            // Code 127, the ASCII delete control character, is passed on instead of being
            // inserted.
            if (c.unicode() != 127) {
                TypeText(text);
                event->accept();
                return;
            }
        }
    }
    // Keys that are neither handled nor typed go to the scroll window base class.
    TrpScrollWin::keyPressEvent(event);
}

// Returns true when the key was consumed. Caret positions are 1-based, with x the column and y the
// line, as SetPos(1, ...) for Home shows.
bool TrpSyntaxMemo::HandleKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int key = event->key();
    // The caret position before any movement is kept so that FTempPos holds it when the selection
    // is extended or cleared below.
    const QPoint before = FPos;
    bool navigation = true;
    switch (key) {
    case Qt::Key_Left:
        if (ctrl)
            CtrlLeft();
        else
            SetPos(FPos.x() - 1, FPos.y());
        break;
    case Qt::Key_Right:
        if (ctrl)
            CtrlRight();
        else
            SetPos(FPos.x() + 1, FPos.y());
        break;
    case Qt::Key_Up: SetPos(FPos.x(), FPos.y() - 1); break;
    case Qt::Key_Down: SetPos(FPos.x(), FPos.y() + 1); break;
    case Qt::Key_Home: SetPos(1, ctrl ? 1 : FPos.y()); break;
    case Qt::Key_End: {
        const int y = ctrl ? FText.Count() : FPos.y();
        // End goes one column past the line as TrimRight returns it. With Ctrl, the last line is
        // used.
        SetPos(TrimRight(FText[y - 1]).size() + 1, y);
        break;
    }
    case Qt::Key_PageUp: {
        // A page is the window height in lines, at least 1, so a zero-height window still moves.
        const int page = std::max(1, FWindowSize.height());
        if (FOffset.y() > page) {
            FOffset.setY(FOffset.y() - (page - 1));
            SetPos(FPos.x(), FPos.y() - (page - 1));
        } else if (FOffset.y() == 0) {
            SetPos(FPos.x(), 1);
        } else {
            const int up = FOffset.y();
            FOffset.setY(0);
            SetPos(FPos.x(), FPos.y() - up);
        }
        break;
    }
    case Qt::Key_PageDown: {
        const int page = std::max(1, FWindowSize.height());
        if (FOffset.y() + page < FText.Count()) {
            FOffset.setY(FOffset.y() + (page - 1));
            SetPos(FPos.x(), FPos.y() + (page - 1));
        } else {
            FOffset.setY(FText.Count() - 1);
            SetPos(FPos.x(), FText.Count());
        }
        break;
    }
    default:
        navigation = false;
    }
    // All navigation keys share this tail: Shift extends the selection, any other state clears it,
    // and the view is repainted.
    if (navigation) {
        FTempPos = before;
        if (shift)
            ExtendSelection();
        else
            ClearSelection();
        FMoved = true;
        viewport()->update();
        return true;
    }

    // Ctrl plus a digit without Shift jumps to the bookmark of that number.
    if (ctrl && key >= Qt::Key_0 && key <= Qt::Key_9 && !shift) {
        GotoBookmark(key - Qt::Key_0);
        return true;
    }
    if (ctrl && shift) {
        // With Shift the digit keys report their shifted symbols on most layouts: map them back.
        static const QString kShifted = QStringLiteral(")!@#$%^&*(");
        int digit = -1;
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            digit = key - Qt::Key_0;
        else if (key < 128 && kShifted.indexOf(QChar(key)) >= 0)
            digit = kShifted.indexOf(QChar(key));
        if (digit >= 0) {
            // Bookmarks are keyed by the 0-based line index, as the painter's IsBookmark(y - 1)
            // also uses.
            const int line = FPos.y() - 1;
            const int current = IsBookmark(line);
            // A line with no bookmark gets the digit, and a line already holding that same digit
            // loses it. A line holding another digit is left as it is. The key is consumed in
            // every case.
            if (current == -1)
                AddBookmark(line, digit);
            else if (current == digit)
                DeleteBookmark(digit);
            return true;
        }
    }

    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Return with any modifier other than the keypad flag is swallowed without a line break.
        if (mods & ~Qt::KeypadModifier)
            return true;
        const QString line = FText[FPos.y() - 1];
        // Auto-indent: on a blank line the new line is indented to the caret column minus one. On
        // a line with text, it is indented by that line's leading spaces, so "    x := 1;" gives
        // 4.
        int indent = FPos.x() - 1;
        if (!line.trimmed().isEmpty()) {
            indent = 0;
            while (indent < line.size() && line[indent] == u' ')
                ++indent;
        }
        // The break goes in first, so the second SetSelText puts the spaces at the start of the
        // new line.
        SetSelText(kCrLf);
        if (indent > 0)
            SetSelText(QString(indent, u' '));
        FMoved = true;
        return true;
    }
    case Qt::Key_Tab:
        if (ctrl)
            return false;
        // Spaces are inserted up to the next stop at column 8, 16 and so on. From column 3, 8 - 3
        // = 5 spaces end at column 8. From column 8, 8 spaces end at column 16. Ctrl+Tab is not
        // handled here.
        SetSelText(QString(8 - (FPos.x() % 8), u' '));
        FMoved = true;
        return true;
    case Qt::Key_Backspace: {
        if (ctrl) {
            // Ctrl+Backspace removes whatever SelectWordAt selects at the caret. If it selects
            // nothing, no text changes.
            SelectWordAt(FPos.x(), FPos.y());
            if (HasSelection())
                SetSelText(QString());
            FMoved = true;
            return true;
        }
        if (HasSelection()) {
            SetSelText(QString());
        } else if (FPos.x() > 1) {
            const QString line = FText[FPos.y() - 1];
            int first = 0;
            while (first < line.size() && line[first] == u' ')
                ++first;
            // On a blank line, or with the caret on the first non-space character (first + 1 ==
            // x), Backspace unindents instead of deleting. On "    if" with the caret at column 5,
            // first is 4, so Unindent runs.
            if (line.trimmed().isEmpty() || first + 1 == FPos.x()) {
                Unindent();
            } else {
                // Otherwise the single character left of the caret is selected and removed through
                // SetSelText.
                FSelStart = QPoint(FPos.x() - 1, FPos.y());
                FSelEnd = FPos;
                SetSelText(QString());
            }
        } else if (FPos.y() > 1) {
            // At column 1 of any line but the first, the two lines are joined. The previous line
            // is first cut back to its TrimRight form, and the selection spans from its end to the
            // start of the current line. AddUndo is called before lines_ is written directly,
            // ahead of the SetSelText that removes the break.
            const int y = FPos.y();
            const QString previous = TrimRight(FText[y - 2]);
            FSelStart = QPoint(previous.size() + 1, y - 1);
            FSelEnd = QPoint(1, y);
            AddUndo();
            FText.lines_[y - 2] = previous;
            SetSelText(QString());
        }
        FMoved = true;
        return true;
    }
    case Qt::Key_Delete: {
        if (ctrl) {
            const QString line = FText[FPos.y() - 1];
            int start = FPos.x(); // 0-based index of the column right of the caret
            // With a word character right of the caret, s and e widen (0-based, e exclusive) to
            // the whole word around it, and columns s+1 to e+1 are selected. On "abc def" with the
            // caret at column 5, s is 4 and e is 7, so "def" is selected.
            if (start < line.size() && IsWordChar(line[start])) {
                int s = start, e = start;
                while (s > 0 && IsWordChar(line[s - 1]))
                    --s;
                while (e < line.size() && IsWordChar(line[e]))
                    ++e;
                if (FPos.x() - 1 >= e)
                    FSelStart = QPoint(FPos.x() - 1, FPos.y()), FSelEnd = FPos;
                else
                    FSelStart = QPoint(s + 1, FPos.y()), FSelEnd = QPoint(e + 1, FPos.y());
            } else if (FPos.x() > 1) {
                FSelStart = QPoint(FPos.x() - 1, FPos.y());
                FSelEnd = FPos;
            }
            if (HasSelection()) {
                // With Shift as well, the selection goes to the clipboard instead of being
                // discarded.
                if (shift)
                    CutToClipboard();
                else
                    SetSelText(QString());
            }
            FMoved = true;
            return true;
        }
        if (shift) {
            // Shift+Delete cuts the selection. With no selection, CutToClipboard leaves everything
            // unchanged.
            CutToClipboard();
            return true;
        }
        const QString line = FText[FPos.y() - 1];
        if (HasSelection()) {
            SetSelText(QString());
        } else if (FPos.x() <= line.size()) {
            FSelStart = FPos;
            FSelEnd = QPoint(FPos.x() + 1, FPos.y());
            SetSelText(QString());
        } else if (FPos.y() < FText.Count()) {
            AddUndo();
            const int y = FPos.y();
            const QString next = TrimRight(FText[y]);
            FText.lines_[y - 1] = line + QString(FPos.x() - 1 - line.size(), u' ');
            FSelStart = FPos;
            FSelEnd = QPoint(1, y + 1);
            const QPoint caret = FPos;
            FText.lines_[y] = next;
            SetSelText(QString());
            // The caret is put back at its saved position after the line break is removed.
            SetPos(caret.x(), caret.y());
        }
        FMoved = true;
        return true;
    }
    case Qt::Key_Insert:
        // Ctrl+Insert copies and Shift+Insert pastes. Plain Insert changes nothing but is still
        // consumed.
        if (ctrl)
            CopyToClipboard();
        else if (shift)
            PasteFromClipboard();
        FMoved = true;
        return true;
    default:
        break;
    }
    // The remaining shortcuts need Ctrl. A false result lets keyPressEvent still try to type the
    // key's text.
    if (!ctrl)
        return false;
    switch (key) {
    case Qt::Key_C: CopyToClipboard(); return true;
    case Qt::Key_V: PasteFromClipboard(); return true;
    case Qt::Key_X: CutToClipboard(); return true;
    case Qt::Key_A: SelectAll(); return true;
    case Qt::Key_Z: Undo(); return true;
    // Ctrl+Y deletes the current line.
    case Qt::Key_Y: DeleteLine(); return true;
    case Qt::Key_Space:
        // Ctrl+Space opens completion only when an OnCodeCompletion handler is set. Otherwise it
        // falls through, and keyPressEvent does not type the space because Ctrl is held.
        if (!OnCodeCompletion)
            return false;
        ShowCompletion();
        return true;
    case Qt::Key_I: BlockIndent(true); return true;
    case Qt::Key_U: BlockIndent(false); return true;
    default: return false;
    }
}

void TrpSyntaxMemo::CopyToClipboard()
{
    // Without a selection, the clipboard keeps what it had.
    if (HasSelection())
        QApplication::clipboard()->setText(SelText());
}

void TrpSyntaxMemo::CutToClipboard()
{
    if (!HasSelection())
        return;
    // The copy must come before SetSelText, which removes the selected text.
    CopyToClipboard();
    SetSelText(QString());
    viewport()->update();
}

void TrpSyntaxMemo::PasteFromClipboard()
{
    const QString text = QApplication::clipboard()->text();
    // An empty clipboard never replaces the selection.
    if (!text.isEmpty())
        SetSelText(text);
}

void TrpSyntaxMemo::SelectAll()
{
    FSelStart = QPoint(1, 1);
    FSelEnd = QPoint(FText[FText.Count() - 1].size() + 1, FText.Count());
    viewport()->update();
}

bool TrpSyntaxMemo::Find(const QString& searchText, bool caseSensitive, int& searchFrom)
{
    // A one-line text is searched too.
    if (searchText.isEmpty())
        return false;
    // searchFrom is a 1-based position in the plain text, carried between calls. A value of 0 is
    // taken as 1.
    if (searchFrom == 0)
        searchFrom = 1;
    // Compared letter by letter without case: upper-casing the whole text would make a letter
    // such as ß two letters and put every match after it one place too far.
    const int found = FText.Text().indexOf(searchText, searchFrom - 1,
                                           caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (found < 0)
        return false;
    // found is 0-based, while PosOfPlain takes a 1-based offset and returns the column and line of
    // the match start.
    const QPoint start = PosOfPlain(found + 1);
    SetPos(start.x(), start.y());
    FSelStart = start;
    // The end is start column plus length, on the same line as the start.
    FSelEnd = QPoint(start.x() + searchText.size(), start.y());
    // The next search starts after this match. A 3-letter match at index 10 gives searchFrom 14,
    // so the next indexOf begins at index 13.
    searchFrom = found + 1 + searchText.size();
    viewport()->update();
    return true;
}

// ---- mouse -----------------------------------------------------------------------------------

QPoint TrpSyntaxMemo::MousePos(const QPoint& pt) const
{
    // Pixels become a 1-based column and line: the gutter is subtracted, the result is divided by
    // the cell size, and the scroll offset and 1 are added. With a 30-pixel gutter, 8-pixel
    // characters, x = 50 and offset 0, (50 - 30) / 8 = 2, giving column 3.
    return QPoint((pt.x() - FGutterWidth) / FCharWidth + FOffset.x() + 1, pt.y() / FCharHeight + FOffset.y() + 1);
}

void TrpSyntaxMemo::mousePressEvent(QMouseEvent* event)
{
    // While FDoubleClicked is set, a press is ignored, so the word selected by the double-click
    // stays selected.
    if (FDoubleClicked) {
        FDoubleClicked = false;
        return;
    }
    FMoved = true;
    setFocus();
    FDown = true;
    // A press in the gutter is remembered. The breakpoint toggles only if the release is in the
    // gutter too.
    FToggleBreakPointDown = event->position().x() < FGutterWidth;
    const QPoint p = MousePos(event->position().toPoint());
    // The caret before the click goes to FTempPos, as for keyboard moves, so Shift+click can
    // extend from it.
    FTempPos = FPos;
    SetPos(p.x(), p.y());
    if (event->modifiers() & Qt::ShiftModifier)
        ExtendSelection();
    else
        ClearSelection();
}

void TrpSyntaxMemo::mouseMoveEvent(QMouseEvent* event)
{
    // The pointer shape follows the gutter boundary even when no button is held.
    viewport()->setCursor(event->position().x() < FGutterWidth ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (!FDown)
        return;
    const QPoint p = MousePos(event->position().toPoint());
    // The first drag move with no selection anchors FSelStart at the caret. FSelEnd then follows
    // the caret on every move.
    if (!HasSelection())
        FSelStart = FPos;
    SetPos(p.x(), p.y());
    FSelEnd = FPos;
    viewport()->update();
}

void TrpSyntaxMemo::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends no second press for a double-click: the next press is a new one.
    FDoubleClicked = false;
    FDown = false;
    // The line is the one the press placed the caret on.
    if (FToggleBreakPointDown && event->position().x() < FGutterWidth)
        ToggleBreakPoint(FPos.y(), QString());
    FToggleBreakPointDown = false;
}

void TrpSyntaxMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    FDoubleClicked = true;
    // Clearing FDown stops later moves from dragging over the word selection.
    FDown = false;
    // The press before has placed the caret there already; a lone double-click event does too.
    const QPoint p = MousePos(event->position().toPoint());
    SetPos(p.x(), p.y());
    SelectWordAt(FPos.x(), FPos.y());
}

void TrpSyntaxMemo::wheelEvent(QWheelEvent* event)
{
    // One standard wheel notch reports 120 units. Smaller deltas give 0 steps and do not scroll.
    const int steps = event->angleDelta().y() / 120;
    // Each notch moves SmallChange lines. A positive delta scrolls up, clamped to 0 through the
    // line count, and FOffset follows the scroll position.
    SetVertPosition(std::clamp(VertPosition() - steps * SmallChange, 0, FText.Count()));
    FOffset.setY(VertPosition());
    viewport()->update();
    event->accept();
}

// ---- input method and focus -----------------------------------------------------------------

void TrpSyntaxMemo::inputMethodEvent(QInputMethodEvent* event)
{
    // The commit replaces the composition as one insertion: one undo step.
    if (!event->commitString().isEmpty()) {
        FMoved = true;
        SetSelText(event->commitString());
        FMoved = true;
    }
    // The composition is kept for PaintTo, which draws it at the caret. It is empty once the
    // composition ends.
    FPreedit = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant TrpSyntaxMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImCursorRectangle:
        // The reported rectangle is the caret bar in viewport pixels, 2 pixels wide and one cell
        // high, so the candidate window appears next to the caret.
        return QRect(FGutterWidth + (FPos.x() - FOffset.x() - 1) * FCharWidth,
                     (FPos.y() - FOffset.y() - 1) * FCharHeight, 2, FCharHeight);
    case Qt::ImFont:
        return FFont;
    case Qt::ImCursorPosition:
        // This is the 0-based column in the current line, matching ImSurroundingText, which
        // returns only that line.
        return FPos.x() - 1;
    case Qt::ImSurroundingText:
        return FText[FPos.y() - 1];
    case Qt::ImEnabled:
        return true;
    default:
        return TrpScrollWin::inputMethodQuery(query);
    }
}

void TrpSyntaxMemo::focusInEvent(QFocusEvent* event)
{
    TrpScrollWin::focusInEvent(event);
    // The caret is drawn only while the widget has focus, so a focus change needs a repaint.
    viewport()->update();
}

void TrpSyntaxMemo::focusOutEvent(QFocusEvent* event)
{
    TrpScrollWin::focusOutEvent(event);
    // The caret disappears on focus loss because PaintTo draws it only when hasFocus() is true.
    viewport()->update();
}
