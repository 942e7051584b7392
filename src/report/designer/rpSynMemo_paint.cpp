// The script editor's looks: the lazy syntax colouring of its lines and the painting of the text,
// the gutter with its marks, the selection, the caret and the message bar.

#include "report/designer/rpSynMemo.h"
#include "report/designer/rpSynMemo_internal.h"

#include "report/model/rpXML.h"
#include "report/script/sc_itools.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>

namespace {

// This comma-separated list becomes the keyword list when the syntax name is "SQL".
const char kSqlKeywords[] =
    "active,after,all,alter,and,any,as,asc,ascending,at,auto,base_name,before,begin,between,by,cache,call,cast,"
    "check,column,commit,committed,computed,conditional,constraint,containing,count,create,current,cursor,"
    "database,debug,declare,default,delete,desc,descending,distinct,do,domain,drop,else,end,entry_point,escape,"
    "exception,execute,exists,exit,external,extract,filter,for,foreign,from,full,function,generator,grant,group,"
    "having,if,in,inactive,index,inner,insert,into,is,isolation,join,key,left,level,like,merge,names,no,not,null,"
    "of,on,only,or,order,outer,parameter,password,plan,position,primary,privileges,procedure,protected,read,"
    "retain,returns,revoke,right,rollback,schema,select,set,shadow,shared,snapshot,some,suspend,table,then,to,"
    "transaction,trigger,uncommitted,union,unique,update,user,using,values,view,wait,when,where,while,with,work";

} // namespace

using SynMemoText::kCrLf;
using SynMemoText::SplitLines;

// ---- syntax ----------------------------------------------------------------------------------

void TrpSyntaxMemo::SetSyntax(const QString& name)
{
    FSyntax = name;
    // Keywords are cleared first, so neither a switch of syntax nor an unknown name keeps earlier
    // keywords. Other parser settings stay for an unknown name.
    FParser.SetKeywords(QStringList());
    if (name.compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0) {
        FParser.SetKeywords(QString::fromLatin1(kSqlKeywords).split(u','));
        // SQL is built in: "--" line comments, one block comment given as its start and end joined
        // by a comma, double-quoted strings and a "0x" hex prefix.
        FParser.SetCommentLine1(QStringLiteral("--"));
        FParser.SetCommentLine2(QString());
        FParser.SetCommentBlock1(QStringLiteral("/*,*/"));
        FParser.SetCommentBlock2(QString());
        FParser.SetStringQuotes(QStringLiteral("\""));
        FParser.SetHexSequence(QStringLiteral("0x"));
        FParser.SetSpecStrChar(false);
    } else {
        QStringList languages;
        GetLanguageList(languages);
        bool known = false;
        // The name is matched case-insensitively against GetLanguageList.
        for (const QString& language : languages)
            known = known || language.compare(name, Qt::CaseInsensitive) == 0;
        if (known) {
            // Only the languages whose grammar says so escape quotes with a backslash.
            FParser.SetSpecStrChar(false);
            // The grammar text is parsed as XML from an in-memory buffer. Settings are the
            // children of its "parser" item, matched by lower-cased tag with the value in each
            // item's "text" property. Keywords are the names of the keywords item's children.
            // Unknown tags are ignored, and with no parser item the loop does not run.
            QByteArray bytes = GetLanguageGrammar(name).toUtf8();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            TrpXMLDocument document;
            document.LoadFromStream(buffer);
            TrpXMLItem* parser = document.Root()->FindItem(QStringLiteral("parser"));
            for (int i = 0; parser && i < parser->Count(); ++i) {
                TrpXMLItem* item = parser->Items(i);
                const QString tag = item->Name().toLower();
                const QString value = item->Prop(u"text");
                if (tag == QLatin1String("keywords")) {
                    for (int k = 0; k < item->Count(); ++k)
                        FParser.AddKeyword(item->Items(k)->Name());
                } else if (tag == QLatin1String("identchars")) {
                    FParser.ConstructCharset(value);
                } else if (tag == QLatin1String("commentline1")) {
                    FParser.SetCommentLine1(value);
                } else if (tag == QLatin1String("commentline2")) {
                    FParser.SetCommentLine2(value);
                } else if (tag == QLatin1String("commentblock1")) {
                    FParser.SetCommentBlock1(value);
                } else if (tag == QLatin1String("commentblock2")) {
                    FParser.SetCommentBlock2(value);
                } else if (tag == QLatin1String("stringquotes")) {
                    FParser.SetStringQuotes(value);
                } else if (tag == QLatin1String("hexsequence")) {
                    FParser.SetHexSequence(value);
                } else if (tag == QLatin1String("specstrchar")) {
                    // As the scripts compile: a quote after a backslash does not end the string.
                    FParser.SetSpecStrChar(value == QLatin1String("1"));
                }
            }
        }
    }
    RestartColouring(1);
}

void TrpSyntaxMemo::RestartColouring(int line)
{
    // While this flag is set, PaintTo paints only the background.
    FUpdatingSyntax = true;
    const int keep = line < 2 ? 0 : line - 2;
    while (FSynStrings.size() > keep)
        FSynStrings.removeLast();
    FUpdatingSyntax = false;
    viewport()->update();
}

// n is a 0-based line index. FSynStrings holds one string per line, as long as the line, where
// each character's code is the class of that column.
void TrpSyntaxMemo::ClassifyUpTo(int n)
{
    n = std::min(n, FText.Count() - 1);
    if (n < FSynStrings.size())
        return;
    FUpdatingSyntax = true;
    for (int i = FSynStrings.size(); i <= n; ++i)
        FSynStrings.append(FText[i]);
    QString p = FSynStrings.join(kCrLf);
    FParser.SetText(FText.Text());
    int start = 1;
    // Classified cells hold codes 1 to 6 and raw text is above 31. Parsing restarts at the start
    // of the last run of class-1 cells. For p ending with two class-1 cells followed by raw text,
    // it restarts at the first of those two cells.
    const int last = p.lastIndexOf(QChar(1));
    if (last >= 0) {
        int first = last;
        while (first > 0 && p[first - 1] == QChar(1))
            --first;
        start = first + 1;
    }
    FParser.SetPosition(start);
    const int end = p.size();
    // Only characters above 31 are overwritten, so CR and LF and cells that already hold a class
    // stay as they are. from is 1-based and to is exclusive.
    auto mark = [&p](int from, int to, ushort code) { // 1-based, to exclusive
        for (int i = from; i < to && i <= p.size(); ++i) {
            if (p[i - 1].unicode() > 31)
                p[i - 1] = QChar(code);
        }
    };
    // Each pass gives the stretch SkipSpaces passes over code 3, which PaintTo draws with
    // CommentAttr. A word then gets 4 if it is a keyword and 1 otherwise, a number gets 6 and a
    // string gets 5. Any other character gets 1, one at a time.
    while (FParser.Position() <= end) {
        int from = FParser.Position();
        FParser.SkipSpaces();
        mark(from, FParser.Position(), 3);
        from = FParser.Position();
        if (from > end)
            break;
        const QString word = FParser.GetWord();
        if (!word.isEmpty()) {
            mark(from, FParser.Position(), FParser.IsKeyWord(word) ? 4 : 1);
        } else if (FParser.SetPosition(from), !FParser.GetNumber().isEmpty()) {
            mark(from, FParser.Position(), 6);
        } else if (FParser.SetPosition(from), !FParser.GetString().isEmpty()) {
            mark(from, FParser.Position(), 5);
        } else {
            FParser.SetPosition(from + 1);
            mark(from, from + 1, 1);
        }
        // A step that did not advance is pushed one position on, so the loop always ends.
        if (FParser.Position() <= from)
            FParser.SetPosition(from + 1);
    }
    // The marked text is split back into lines, and any lines beyond n are dropped.
    FSynStrings = SplitLines(p);
    while (FSynStrings.size() > n + 1)
        FSynStrings.removeLast();
    FUpdatingSyntax = false;
}

QString TrpSyntaxMemo::ClassLine(int y)
{
    // y is 1-based while ClassifyUpTo takes a 0-based index. A line past the cache gives an empty
    // class string.
    ClassifyUpTo(y - 1);
    return y - 1 < FSynStrings.size() ? FSynStrings[y - 1] : QString();
}

// ---- painting --------------------------------------------------------------------------------

void TrpSyntaxMemo::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    PaintTo(painter);
}

void TrpSyntaxMemo::PaintTo(QPainter& painter)
{
    const QSize client = viewport()->size();
    const QPalette pal = palette();
    // The background is painted before the FUpdatingSyntax check, so a paint during classification
    // still clears the area.
    painter.fillRect(QRect(QPoint(0, 0), client), pal.color(QPalette::Base));
    if (FGutterWidth > 0) {
        painter.fillRect(QRect(0, 0, FGutterWidth - 1, client.height()), pal.color(QPalette::Button));
        painter.setPen(pal.color(QPalette::Light));
        painter.drawLine(FGutterWidth - 4, 0, FGutterWidth - 4, client.height());
    }
    if (FUpdatingSyntax)
        return;
    // One extra row and one extra column cover cells that are only partly visible.
    const int lines = client.height() / FCharHeight + 1;
    const int columns = (client.width() - FGutterWidth) / FCharWidth + 1;
    const int lastLine = std::min(FText.Count(), FOffset.y() + lines);
    // Only lines up to the last visible one are classified, so lines further down stay unparsed
    // until scrolled to.
    ClassifyUpTo(lastLine - 1);
    QPoint selA, selB;
    OrderedSelection(selA, selB);
    auto selected = [&](int x, int y) {
        if (!HasSelection())
            return false;
        // Cells are compared by the linear value y * kMaxLength + x, the same form Compare gives
        // the ordered ends. The start end is inclusive and the other end exclusive.
        const int v = y * kMaxLength + x;
        return v >= Compare(selA) && v < Compare(selB);
    };
    // Both arrays are indexed by class code. Codes 0 to 2 use plain text, 3 comment, 4 keyword, 5
    // string and 6 number.
    const QFont* fonts[7] = {&TextAttr, &TextAttr, &TextAttr, &CommentAttr, &KeywordAttr, &StringAttr, &NumberAttr};
    const QColor fontColours[7] = {pal.color(QPalette::Text), pal.color(QPalette::Text), pal.color(QPalette::Text),
                                   QColor(0, 0, 128), pal.color(QPalette::Text), QColor(0, 0, 128),
                                   QColor(0, 128, 0)};
    for (int y = FOffset.y() + 1; y <= lastLine; ++y) {
        const QString line = FText[y - 1];
        const QString classes = y - 1 < FSynStrings.size() ? FSynStrings[y - 1] : QString();
        const int top = (y - FOffset.y() - 1) * FCharHeight;
        const bool active = y == FActiveLine;
        int x = FGutterWidth;
        // A run is drawn at its own column grid and then advances x by its length times the cell
        // width, so every column stays at a fixed pixel position.
        auto drawRun = [&](const QString& run, int cls, bool block) {
            if (run.isEmpty())
                return;
            const int width = run.size() * FCharWidth;
            const QRect rect(x, top, width, FCharHeight);
            painter.fillRect(rect, block ? BlockColor : pal.color(QPalette::Base));
            const int style = cls >= 1 && cls <= 6 ? cls : 1;
            painter.setFont(*fonts[style]);
            painter.setPen(block ? BlockFontColor : fontColours[style]);
            const int baseline = top + QFontMetrics(*fonts[style]).ascent();
            // With a proportional font, each character is drawn at its own cell so its width does
            // not shift later columns.
            if (FIsMonoType) {
                painter.drawText(x, baseline, run);
            } else {
                for (int i = 0; i < run.size(); ++i)
                    painter.drawText(x + i * FCharWidth, baseline, QString(run[i]));
            }
            x += width;
        };
        QString run;
        int runClass = -1;
        bool runBlock = false;
        // Only columns inside the horizontal view are drawn. A run ends whenever the class or the
        // highlighted state changes.
        for (int col = FOffset.x() + 1; col <= line.size() && col <= FOffset.x() + columns; ++col) {
            // Columns the cache does not cover are treated as class 1.
            const int cls = col - 1 < classes.size() ? classes[col - 1].unicode() : 1;
            const bool block = active || selected(col, y);
            if (!run.isEmpty() && (cls != runClass || block != runBlock)) {
                drawRun(run, runClass, runBlock);
                run.clear();
            }
            runClass = cls;
            runBlock = block;
            // Control characters such as Tab are shown as spaces.
            run.append(line[col - 1].unicode() < 32 ? QChar(u' ') : line[col - 1]);
        }
        drawRun(run, runClass, runBlock);
        // The area past the line end is filled with the block colour when the line is active, or
        // when the selection covers column 1 or the position just after the line end. A selected
        // line break therefore shows as highlight to the right edge.
        if (active || selected(1, y) || (HasSelection() && Compare(QPoint(line.size() + 1, y)) >= Compare(selA)
                                         && Compare(QPoint(line.size() + 1, y)) < Compare(selB))) {
            const int blanks = columns - line.size() + FOffset.x() + 3;
            if (blanks > 0)
                painter.fillRect(QRect(x, top, blanks * FCharWidth, FCharHeight), BlockColor);
        }
        if (FGutterWidth > 0) {
            const int bookmark = IsBookmark(y - 1);
            if (bookmark >= 0) {
                // The bookmark badge is a black box offset by one pixel, with a green box and the
                // digit drawn on it.
                painter.fillRect(QRect(13, top + 3, 10, 11), Qt::black);
                painter.fillRect(QRect(12, top + 4, 10, 11), QColor(0, 128, 0));
                QFont small(QStringLiteral("Tahoma"), 7);
                small.setBold(true);
                painter.setFont(small);
                painter.setPen(Qt::white);
                painter.drawText(QRect(12, top + 4, 10, 11), Qt::AlignCenter, QString::number(bookmark));
            }
            // A line whose Object value is 1 gets a small blue dot with a cyan highlight at the
            // gutter's left.
            if (FText.Object(y - 1) == 1) {
                painter.setPen(Qt::black);
                painter.setBrush(Qt::blue);
                painter.drawEllipse(QRect(4, top + 7, 4, 4));
                painter.setPen(Qt::cyan);
                painter.drawPoint(5, top + 7);
                painter.drawPoint(4, top + 8);
                painter.setBrush(Qt::NoBrush);
            }
            // IsBreakPoint takes the 1-based line, while IsBookmark and Object above take the
            // 0-based index.
            if (IsBreakPoint(y)) {
                painter.setPen(Qt::red);
                painter.setBrush(Qt::red);
                painter.drawEllipse(QRect(2, top + 4, 11, 11));
                painter.setBrush(Qt::NoBrush);
            }
        }
    }
    // The text being composed, underlined at the caret.
    if (!FPreedit.isEmpty() && FPos.x() > FOffset.x()) {
        // The composed text covers the cells from the caret onward with the base colour and is
        // underlined along the cell's bottom edge. It is drawn only when the caret column is not
        // scrolled off to the left.
        const QRect rect(FGutterWidth + (FPos.x() - FOffset.x() - 1) * FCharWidth,
                         (FPos.y() - FOffset.y() - 1) * FCharHeight, FPreedit.size() * FCharWidth, FCharHeight);
        painter.fillRect(rect, pal.color(QPalette::Base));
        painter.setFont(TextAttr);
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(rect.left(), rect.top() + QFontMetrics(TextAttr).ascent(), FPreedit);
        painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    }
    // The caret: a 2-pixel bar one cell high.
    if (hasFocus() && FPos.x() > FOffset.x()) {
        const QString line = FText[FPos.y() - 1];
        // The caret uses the same column-to-pixel formula as ImCursorRectangle, so the input
        // method window lines up with it.
        const int cx = FGutterWidth + (FPos.x() - FOffset.x() - 1) * FCharWidth;
        const int cy = (FPos.y() - FOffset.y() - 1) * FCharHeight;
        Q_UNUSED(line);
        painter.fillRect(QRect(cx, cy, 2, FCharHeight), pal.color(QPalette::Text));
    }
    if (!FMessage.isEmpty()) {
        QFont bar(QStringLiteral("Tahoma"), 8);
        bar.setBold(true);
        // The bar is the font height plus 6 pixels tall and is drawn across the bottom, over any
        // text there.
        const int h = QFontMetrics(bar).height() + 6;
        painter.fillRect(QRect(0, client.height() - h, client.width(), h), QColor(128, 0, 0));
        painter.setFont(bar);
        painter.setPen(Qt::white);
        painter.drawText(6, client.height() - h + 3 + QFontMetrics(bar).ascent(), FMessage);
    }
}
