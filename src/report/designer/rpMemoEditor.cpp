/*
 * Implements the three-page memo editor dialog. The constructor builds the tabs, the text toolbar
 * and the OK/Cancel row, and connects each toolbar button. Showing runs when the dialog opens: it
 * creates the text control, hosts the format and highlight editors in their tabs, restores
 * placement and word wrap, and loads the memo's text. Hiding runs with the dialog result: it saves
 * those settings, copies the text into FText, lets OK apply the format and highlight, and deletes
 * both editors. The toolbar handlers build strings and pass them to ReplaceSelection; they depend
 * on Memo, which only Showing creates.
 */
#include "rpMemoEditor.h"

#include "DesignerRuntime.h"
#include "rpDsgnImages.h"
#include "rpFormatEditor.h"
#include "rpHighlightEditor.h"
#include "rpSysMemoEditor.h"
#include "rpUnicodeCtrls.h"

#include "report/core/Services.h"
#include "report/model/rpClass.h"
#include "report/model/rpClass_ini.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpFont.h"
#include "report/script/ui/ChoiceBoxes.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Upper limit on the closing delimiter's length: ExprBClick takes at most this many characters
// after the comma of ExpressionDelimiters.
constexpr int kMaxDelimiter = 255;

// Creates a button with the given object name, icon and tooltip and appends it to the bar. An
// image index past the end of MainButtonImages leaves the button without an icon rather than
// reading outside the vector.
QToolButton* ToolButton(QToolBar* bar, const char* name, int image, const QString& hint)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    const auto& images = MainButtonImages();
    if (image < static_cast<int>(images.size()))
        button->setIcon(QIcon(QPixmap::fromImage(images[image])));
    button->setToolTip(hint);
    bar->addWidget(button);
    return button;
}

} // namespace

TrpMemoEditorForm::TrpMemoEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpOkCancelDialog(owner, designer, QStringLiteral("TrpMemoEditorForm"))
{
    // The title and tab texts start empty; the resource lookups at the end of the constructor fill
    // them in.
    setWindowTitle(QString());
    setSizeGripEnabled(true);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setMinimumSize(324, 252);
    TextTS = new QWidget;
    TextTS->setObjectName(QStringLiteral("TextTS"));
    FormatTS = new QWidget;
    FormatTS->setObjectName(QStringLiteral("FormatTS"));
    HighlightTS = new QWidget;
    HighlightTS->setObjectName(QStringLiteral("HighlightTS"));
    PageControl1->addTab(TextTS, QString());
    PageControl1->addTab(FormatTS, QString());
    PageControl1->addTab(HighlightTS, QString());

    ToolBar = new QToolBar(TextTS);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ExprB = ToolButton(ToolBar, "ExprB", 70, QString());
    AggregateB = ToolButton(ToolBar, "AggregateB", 85, QString());
    LocalFormatB = ToolButton(ToolBar, "LocalFormatB", 86, QString());
    WordWrapB = ToolButton(ToolBar, "WordWrapB", 25, QString());
    WordWrapB->setCheckable(true);
    auto* textLayout = new QVBoxLayout(TextTS);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);
    textLayout->addWidget(ToolBar);

    // Neither button becomes the default when it takes focus. Closing with OK from the text goes
    // through Ctrl+Enter in eventFilter.
    auto* buttons = OkCancelButtons();
    OkB->setAutoDefault(false);
    CancelB->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    resize(338, 372);

    DesignerDialogs::Caption(this, 3900);
    DesignerDialogs::Hint(ExprB, 3901);
    DesignerDialogs::Hint(AggregateB, 3902);
    DesignerDialogs::Hint(LocalFormatB, 3903);
    DesignerDialogs::Hint(WordWrapB, 3904);
    // Tab texts are looked up by the number written as a string. Index i of this array names tab
    // i, in the order the tabs were added.
    const QString tabs[] = {QString::number(3905), QString::number(3906), QString::number(3907)};
    for (int i = 0; i < 3; ++i)
        PageControl1->setTabText(i, DesignerDialogs::Text(tabs[i]));

    // The clicked signal's checked argument is dropped; WordWrapBClick reads the button's state
    // itself.
    connect(ExprB, &QToolButton::clicked, this, [this] { Guard([this] { ExprBClick(); }); });
    connect(AggregateB, &QToolButton::clicked, this, [this] { Guard([this] { AggregateBClick(); }); });
    connect(LocalFormatB, &QToolButton::clicked, this, [this] { Guard([this] { LocalFormatBClick(); }); });
    connect(WordWrapB, &QToolButton::clicked, this, [this] { Guard([this] { WordWrapBClick(); }); });
}

TrpMemoEditorForm::~TrpMemoEditorForm() = default;

void TrpMemoEditorForm::Showing()
{
    // The Unicode memo is chosen when there is no memo view, when its font uses kDefaultCharset,
    // or when UseDefaultCharset is set; otherwise a plain QPlainTextEdit is used.
    FIsUnicode = FMemoView == nullptr || FMemoView->Font().Charset() == kDefaultCharset ||
                 FMemoView->UseDefaultCharset;
    // Both are UTF-16 here; the Unicode memo is the one the rest of the designer types into.
    Memo = FIsUnicode ? new TUnicodeMemo(TextTS) : new QPlainTextEdit(TextTS);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Routes the memo's key presses through eventFilter for Ctrl+Enter, Escape and Ctrl+A.
    Memo->installEventFilter(this);
    // TextTS already has the vertical layout from the constructor, so the memo sits below the
    // toolbar and fills the rest of the page.
    TextTS->layout()->addWidget(Memo);

    // The format and highlight editors are created on every showing and deleted in Hiding, so each
    // opening starts from the memo's current values.
    FFormat = new TrpFormatEditorForm(this, Designer());
    if (FMemoView != nullptr)
        FFormat->SetFormat(FMemoView->DisplayFormat());
    FFormat->HostControls(FormatTS);
    FHighlight = new TrpHighlightEditorForm(this, Designer());
    FHighlight->SetMemoView(FMemoView);
    FHighlight->HostControls(HighlightTS);

    RestorePlacement();
    // When Settings returns nothing, the button keeps its current checked state.
    if (std::unique_ptr<TrpIniFile> settings = Settings())
        WordWrapB->setChecked(settings->ReadBool(Section(), QStringLiteral("WordWrap"), false));
    // The wrap mode is applied here because Memo did not exist when the button was built.
    WordWrapBClick();

    QFont font;
    if (Designer() != nullptr && Designer()->UseObjectFont && FMemoView != nullptr) {
        const TrpFont& memoFont = FMemoView->Font();
        font.setFamily(memoFont.Name());
        // The font height may be negative, so its absolute value is used, with a minimum of 1
        // pixel. For example, -13 gives 13 px and 0 gives 1 px.
        font.setPixelSize(std::max(1, std::abs(memoFont.Height())));
        font.setBold((memoFont.Style() & kFontStyleBold) != 0);
        font.setItalic((memoFont.Style() & kFontStyleItalic) != 0);
        font.setUnderline((memoFont.Style() & kFontStyleUnderline) != 0);
        font.setStrikeOut((memoFont.Style() & kFontStyleStrikeOut) != 0);
        QPalette palette = Memo->palette();
        palette.setColor(QPalette::Text, Qt::black);
        Memo->setPalette(palette);
    } else if (Designer() != nullptr && !Designer()->MemoFontName.isEmpty()) {
        font.setFamily(Designer()->MemoFontName);
        if (Designer()->MemoFontSize > 0)
            font.setPointSize(Designer()->MemoFontSize);
    }
    Memo->setFont(font);

    // A memo's lines end with CR LF; the editor holds them with LF, and gives CR LF back.
    QString text = FMemoView != nullptr ? FMemoView->Text() : QString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo->setPlainText(text);
    // The caret goes to the start so the top of the text is visible; setPlainText alone does not
    // place it there.
    QTextCursor cursor = Memo->textCursor();
    cursor.movePosition(QTextCursor::Start);
    Memo->setTextCursor(cursor);
    Memo->ensureCursorVisible();
    Memo->setFocus();
}

void TrpMemoEditorForm::Hiding(int result)
{
    // Placement and word wrap are saved on every close, whether OK or Cancel.
    SavePlacement();
    if (std::unique_ptr<TrpIniFile> settings = Settings())
        settings->WriteBool(Section(), QStringLiteral("WordWrap"), WordWrapB->isChecked());
    // With no memo control, FText is empty.
    FText = Memo != nullptr ? ChoiceBoxes::TextOf(*Memo) : QString();
    // Each LF becomes CR LF. For example, "a\nb" becomes "a\r\nb", the reverse of the conversion
    // done in Showing.
    FText.replace(u'\n', QStringLiteral("\r\n"));
    // The text is edited; the format and highlight tabs choose properties, which a memo marked
    // not to be modified keeps, as "Форматирование..." and the highlight button leave them.
    const bool mayModify = FMemoView != nullptr && MayModify(FMemoView);
    if (FFormat != nullptr) {
        // The hosted controls go back to their editors before the format is read and before the
        // editors are deleted.
        FFormat->UnhostControls();
        if (result == mrOk && mayModify)
            FMemoView->SetDisplayFormat(FFormat->Format());
    }
    if (FHighlight != nullptr)
        FHighlight->UnhostControls(mayModify ? result : mrCancel);
    // Both pointers are reset to null, so FormatEditor and HighlightEditor return null while the
    // dialog is hidden, and the next Showing creates fresh editors.
    delete FFormat;
    FFormat = nullptr;
    delete FHighlight;
    FHighlight = nullptr;
}

void TrpMemoEditorForm::WordWrapBClick()
{
    if (Memo == nullptr)
        return;
    const bool wrap = WordWrapB->isChecked();
    Memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // While wrapping, lines never exceed the width, so the horizontal bar is hidden.
    Memo->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TrpMemoEditorForm::ReplaceSelection(const QString& text)
{
    if (Memo != nullptr)
        Memo->textCursor().insertText(text);
}

void TrpMemoEditorForm::ExprBClick()
{
    if (Designer() == nullptr)
        return;
    // An empty result (nothing chosen) inserts nothing.
    QString expression = Designer()->InsertExpression(QString());
    if (expression.isEmpty())
        return;
    // The part before the first comma opens and the part after it closes. For example, "[,]" with
    // "Sum" gives "[Sum]". A string without a comma, such as "%", becomes the opening delimiter
    // and gives "%Sum".
    const QString delimiters = FMemoView != nullptr ? FMemoView->ExpressionDelimiters : QStringLiteral("[,]");
    const qsizetype comma = delimiters.indexOf(u',');
    const QString open = comma < 0 ? delimiters : delimiters.left(comma);
    const QString close = comma < 0 ? QString() : delimiters.mid(comma + 1, kMaxDelimiter);
    // A single pair of angle brackets is removed, so "<Date>" is inserted as "[Date]". "<a><b>"
    // contains two '<' and is kept as it is.
    if (expression.startsWith(u'<') && expression.endsWith(u'>') && expression.count(u'<') == 1)
        expression = expression.mid(1, expression.size() - 2);
    ReplaceSelection(open + expression + close);
}

void TrpMemoEditorForm::AggregateBClick()
{
    // Runs a modal system-memo editor on the stack, limited to aggregates; it is destroyed when
    // this method returns.
    TrpSysMemoEditorForm editor(this, Designer());
    editor.SetAggregateOnly(true);
    // OK with no aggregate made inserts nothing, and leaves the selection as it is.
    if (editor.Execute() == mrOk && !editor.Text().isEmpty())
        ReplaceSelection(editor.Text());
}

QString TrpMemoEditorForm::FormatSuffix(const TrpFormat& format, const QString& systemSeparator)
{
    // Numeric formats replace every ',', '-' and '.' in FormatStr with the first character of the
    // separator: the format's own, or the system one when the format has none. For example,
    // "%2.2n" with "," gives " #n%2,2n". An empty separator leaves the characters as they are.
    // Date and boolean formats only add their prefix, and any other kind gives an empty string, so
    // LocalFormatBClick inserts nothing.
    switch (format.Kind) {
    case fkNumeric: {
        const QString separator = format.DecimalSeparator.isEmpty() ? systemSeparator : format.DecimalSeparator;
        QString text = format.FormatStr;
        for (QChar& c : text)
            if (c == u',' || c == u'-' || c == u'.')
                c = separator.isEmpty() ? c : separator.at(0);
        return QStringLiteral(" #n") + text;
    }
    case fkDateTime:
        return QStringLiteral(" #d") + format.FormatStr;
    case fkBoolean:
        return QStringLiteral(" #b") + format.FormatStr;
    default:
        return QString();
    }
}

void TrpMemoEditorForm::LocalFormatBClick()
{
    // Opens a separate, empty format editor, not the one hosted on the format tab, so the memo's
    // own display format is not touched.
    TrpFormatEditorForm editor(this, Designer());
    if (editor.Execute() != mrOk || Memo == nullptr)
        return;
    const QString suffix = FormatSuffix(editor.Format(), QString(DesignerRuntime::Formats().DecimalSeparator));
    if (suffix.isEmpty())
        return;
    QTextCursor cursor = Memo->textCursor();
    // With no selection and a ']' just before the caret, the caret steps inside the bracket first.
    // For example, "[Sum]|" becomes "[Sum #n%2,2n]". A selection is simply replaced by the suffix.
    if (!cursor.hasSelection() && cursor.position() > 0 &&
        Memo->document()->characterAt(cursor.position() - 1) == u']') {
        cursor.movePosition(QTextCursor::PreviousCharacter);
        Memo->setTextCursor(cursor);
    }
    ReplaceSelection(suffix);
}

bool TrpMemoEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is stripped so that Enter on the keypad and Ctrl+A typed with a keypad
        // key compare the same as the main keys.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (modifiers & Qt::ControlModifier)) {
            accept();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Only Ctrl alone selects everything; combinations such as Ctrl+Shift+A go on to the base
        // filter.
        if (key->key() == Qt::Key_A && modifiers == Qt::ControlModifier) {
            Memo->selectAll();
            return true;
        }
    }
    // Other events, and all events of other watched objects, go to the base class filter.
    return TrpDesignerDialog::eventFilter(watched, event);
}
