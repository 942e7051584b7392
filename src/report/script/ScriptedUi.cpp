/*
 * Answers UI requests from a prepared list instead of showing anything. Each call appends a
 * Prompts entry, takes the next answer in order through Next, and parses it for the request: ok or
 * cancel with optional text, or a modal result given by name or number. ReadAnswers loads the list
 * from a file, one answer per non-blank line. OnMessage, OnModal and OnInputEvents let a caller
 * take over messages, modal runs and input polling, while ProcessEvents only counts its calls.
 */
#include "ScriptedUi.h"
#include "sc_iconsts.h"

#include "report/core/Colors.h"
#include "report/core/InputFiles.h"
#include "report/core/NumberText.h"
#include "report/core/ScriptErrors.h"


namespace {

// A name's position is its result value: "mrOk" is 1 and "mrYesToAll" is 10.
const char* const kModalResults[] = {"mrNone", "mrOk",    "mrCancel", "mrAbort",   "mrRetry",   "mrIgnore",
                                     "mrYes",  "mrNo",    "mrAll",    "mrNoToAll", "mrYesToAll"};

// Answers files are short; more is a mistake.
constexpr qint64 kMaxAnswersBytes = 1024 * 1024;

// For example, kind "MessageDlg" with text "Save?" gives MessageDlg "Save?", and empty text gives
// just the kind; error texts use this to name the prompt.
QString Named(const QString& kind, const QString& text)
{
    return text.isEmpty() ? kind : QStringLiteral("%1 \"%2\"").arg(kind, text);
}

} // namespace

ScriptedUi::ScriptedUi(QStringList answers) : FAnswers(std::move(answers)) {}

bool ScriptedUi::ReadAnswers(const QString& fileName, QStringList& answers, QString& reason)
{
    QByteArray bytes;
    if (!ReadInputFile(fileName, kMaxAnswersBytes, bytes, reason))
        return false;
    answers.clear();
    // Both LF and CRLF end a line. Whitespace-only lines are dropped, and the kept lines stay
    // untrimmed because Next trims them.
    for (QString line : QString::fromUtf8(bytes).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            answers << line;
    }
    return true;
}

QString ScriptedUi::Next(const QString& prompt)
{
    // Running out of answers raises an error naming the prompt, and answers are used strictly in
    // order.
    if (FNext >= FAnswers.size())
        throw EScriptException(ScErrorText(TscMessage::SNoAnswerLeft, {prompt}));
    return FAnswers[FNext++].trimmed();
}

// Matching is case-insensitive. "cancel" gives false, "ok" gives true with empty text, and "OK
// C:\a.txt" gives true with "C:\a.txt". Anything else, such as "okay", raises.
bool ScriptedUi::OkOrCancel(const QString& prompt, QString& text)
{
    const QString answer = Next(prompt);
    if (answer.compare(QLatin1String("cancel"), Qt::CaseInsensitive) == 0)
        return false;
    if (answer.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0) {
        text.clear();
        return true;
    }
    if (answer.left(3).compare(QLatin1String("ok "), Qt::CaseInsensitive) == 0) {
        text = answer.mid(3);
        return true;
    }
    throw EScriptException(ScErrorText(TscMessage::SAnswerDoesNotFit, {answer, prompt}));
}

int ScriptedUi::ModalResult(const QString& prompt)
{
    const QString answer = Next(prompt);
    for (int i = 0; i < static_cast<int>(std::size(kModalResults)); ++i) {
        if (answer.compare(QLatin1String(kModalResults[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    int64_t number = 0;
    // A number such as "7" is accepted as 7 if it fits in int32, so codes with no name still work.
    if (TextToInt64(answer, number) && number >= INT32_MIN && number <= INT32_MAX)
        return static_cast<int>(number);
    throw EScriptException(ScErrorText(TscMessage::SAnswerDoesNotFit, {answer, prompt}));
}

void ScriptedUi::ShowMessage(const QString& text)
{
    Prompts.push_back({QStringLiteral("ShowMessage"), QString(), text});
    Messages << text;
    if (OnMessage)
        OnMessage(text);
}

void ScriptedUi::ShowHelp(const QString& file, const QString& topic)
{
    Prompts.push_back({QStringLiteral("ShowHelp"), file, topic});
}

int ScriptedUi::MessageDlg(const QString& caption, const QString& text, UiMessageType type, uint32_t buttons)
{
    Prompts.push_back({QStringLiteral("MessageDlg"), caption, text, static_cast<int>(type), buttons});
    return ModalResult(Named(QStringLiteral("MessageDlg"), text));
}

bool ScriptedUi::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    Prompts.push_back({QStringLiteral("InputQuery"), caption, prompt});
    QString text;
    if (!OkOrCancel(Named(QStringLiteral("InputQuery"), prompt), text))
        return false;
    value = text;
    return true;
}

bool ScriptedUi::FileDialog(const QString& kind, UiFileDialog& dialog)
{
    Prompts.push_back({kind, dialog.Title, dialog.Filter, 0, 0, dialog.InitialDir, dialog.FileName});
    QString path;
    if (!OkOrCancel(Named(kind, dialog.Title), path))
        return false;
    dialog.FileName = path;
    dialog.Files = QStringList{path};
    return true;
}

bool ScriptedUi::OpenFileDialog(UiFileDialog& dialog)
{
    return FileDialog(QStringLiteral("OpenDialog"), dialog);
}

bool ScriptedUi::SaveFileDialog(UiFileDialog& dialog)
{
    return FileDialog(QStringLiteral("SaveDialog"), dialog);
}

bool ScriptedUi::SelectFolder(const QString& title, QString& folder)
{
    Prompts.push_back({QStringLiteral("SelectFolder"), title, folder});
    QString path;
    if (!OkOrCancel(Named(QStringLiteral("SelectFolder"), title), path))
        return false;
    folder = path;
    return true;
}

bool ScriptedUi::ColorDialog(uint32_t& rgb)
{
    Prompts.push_back({QStringLiteral("ColorDialog"), QString(), QString()});
    const QString prompt = QStringLiteral("ColorDialog");
    QString text;
    if (!OkOrCancel(prompt, text))
        return false;
    text = text.trimmed();
    int64_t number = 0;
    // The text after "ok" may be a colour name or a number. Both "-1" and "4294967295" are in
    // range and give the same 32-bit value.
    if (const ColorIdentifier* named = FindColorIdentifier(text))
        rgb = ColorToRgb(named->Color);
    else if (TextToInt64(text, number) && number >= INT32_MIN && number <= UINT32_MAX)
        rgb = ColorToRgb(static_cast<TColor>(static_cast<uint32_t>(number)));
    else
        throw EScriptException(ScErrorText(TscMessage::SOkAnswerDoesNotFit, {text, prompt}));
    return true;
}

bool ScriptedUi::FontDialog(UiFont& font)
{
    Prompts.push_back({QStringLiteral("FontDialog"), QString(), font.Name});
    const QString prompt = QStringLiteral("FontDialog");
    QString text;
    if (!OkOrCancel(prompt, text))
        return false;
    // For example, "ok Arial,12" sets Name to Arial and Size to 12, and "ok ,10" keeps the name
    // and sets only the size. Size must be 1..1638.
    const QStringList parts = text.split(u',');
    if (!parts.value(0).trimmed().isEmpty())
        font.Name = parts[0].trimmed();
    if (parts.size() > 1) {
        int64_t size = 0;
        if (!TextToInt64(parts[1].trimmed(), size) || size <= 0 || size > 1638)
            throw EScriptException(ScErrorText(TscMessage::SOkAnswerDoesNotFit, {text, prompt}));
        font.Size = static_cast<int>(size);
    }
    return true;
}

// The dialog is left unchanged; only the ok or cancel answer matters.
bool ScriptedUi::PrintDialog(UiPrintDialog&)
{
    Prompts.push_back({QStringLiteral("PrintDialog"), QString(), QString()});
    QString text;
    return OkOrCancel(QStringLiteral("PrintDialog"), text);
}

bool ScriptedUi::PrinterSetupDialog()
{
    Prompts.push_back({QStringLiteral("PrinterSetupDialog"), QString(), QString()});
    QString text;
    return OkOrCancel(QStringLiteral("PrinterSetupDialog"), text);
}

int ScriptedUi::RunModal(QObject& dialog, const QString& caption)
{
    Prompts.push_back({QStringLiteral("ShowModal"), caption, QString()});
    // When OnModal is set it decides the result, and no answer is taken from the list.
    if (OnModal)
        return OnModal(dialog, caption);
    return ModalResult(Named(QStringLiteral("ShowModal"), caption));
}

void ScriptedUi::ProcessEvents()
{
    ++ProcessEventsCalls;
}

void ScriptedUi::ProcessInputEvents()
{
    ++ProcessInputEventsCalls;
    if (OnInputEvents)
        OnInputEvents();
}

bool ScriptedUi::WaitInputEvents()
{
    ProcessInputEvents();
    // True only when a hook exists, meaning the caller's hook has just run.
    return static_cast<bool>(OnInputEvents);
}
