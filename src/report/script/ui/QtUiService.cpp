#include "QtUiService.h"

#include "report/core/ProgramCaption.h"

#include "report/script/sc_iconsts.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QPointer>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <map>

namespace {

QWidget* ActiveWindow()
{
    return QApplication::activeWindow();
}

// Return in a colour, font or input dialog is its OK: the toolkit's other push buttons ("Взять цвет с
// экрана", "Добавить к пользовательским цветам", "Отмена") take it only when clicked, so Return
// with the focus on one of them changes nothing but closing the dialog as OK does.
void ReturnMeansOk(QDialog& dialog)
{
    QPushButton* ok = nullptr;
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole && ok == nullptr)
                ok = qobject_cast<QPushButton*>(button);
        }
    }
    if (ok == nullptr)
        return;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button != ok)
            button->setAutoDefault(false);
    }
    ok->setDefault(true);
}

// Gives the focus back to the control that had it once a modal window has closed: without a
// window manager nothing else does, and keys would reach no window until a click. A control
// hidden, disabled or gone meanwhile is left alone. The window's activation arrives later than
// the focus is given back; a modal window opened meanwhile (a message right after a dialog)
// finds the focus still in the closed window and takes the control given it last.
class FocusReturn {
public:
    FocusReturn()
    {
        QWidget* focus = QApplication::focusWidget();
        focus_ = focus != nullptr && focus->isVisible() ? focus : Returned().data();
        modal_ = QApplication::activeModalWidget();
    }
    ~FocusReturn()
    {
        QWidget* focus = focus_.data();
        if (focus == nullptr || !focus->isVisible() || !focus->isEnabled())
            return;
        // A modal window opened meanwhile (and still open) keeps the focus.
        if (QWidget* modal = QApplication::activeModalWidget();
            modal != nullptr && modal != modal_.data() && modal != focus->window())
            return;
        focus->window()->activateWindow();
        focus->setFocus(Qt::ActiveWindowFocusReason);
        Returned() = focus;
    }
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    static QPointer<QWidget>& Returned()
    {
        static QPointer<QWidget> returned;
        return returned;
    }

    QPointer<QWidget> focus_;
    QPointer<QWidget> modal_;  // the modal window open before, which does not count
};

QString CaptionOr(const QString& caption)
{
    return caption.isEmpty() ? ReportServices::ProgramCaption() : caption;
}

// A message box sizes itself to its text: a short one ("Текст не найден") made a box narrower
// than its caption needs beside the title bar's buttons, the text pressed against its right
// edge. Every box is at least as wide as the report windows' message panel and as its caption
// with room for three title-bar buttons.
constexpr int kMessageBoxMinimumWidth = 260;
constexpr int kTitleBarButtonsWidth = 3 * 32;

void KeepMessageBoxWide(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    const int width = std::max(kMessageBoxMinimumWidth,
                               box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarButtonsWidth);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

int QtUiService::Exec(QDialog& dialog)
{
    const FocusReturn focus;
    return dialog.exec();
}

int QtUiService::MessageBox(QWidget* parent, const QString& caption, const QString& text, UiMessageType type,
                            uint32_t buttons, int defaultResult)
{
    static const QMessageBox::Icon kIcons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                               QMessageBox::Question, QMessageBox::NoIcon};
    QMessageBox box(parent);
    box.setWindowTitle(CaptionOr(caption));
    box.setText(text);
    box.setIcon(kIcons[std::clamp(static_cast<int>(type), 0, 4)]);
    struct Button {
        UiMessageButton Bit;
        QMessageBox::StandardButton Standard;
        int Result;
    };
    static const Button kButtons[] = {
        {mbYes, QMessageBox::Yes, mrYes},           {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},              {mbCancel, QMessageBox::Cancel, mrCancel},
        {mbAbort, QMessageBox::Abort, mrAbort},     {mbRetry, QMessageBox::Retry, mrRetry},
        {mbIgnore, QMessageBox::Ignore, mrIgnore},  {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
        {mbYesToAll, QMessageBox::YesToAll, mrYesToAll}, {mbHelp, QMessageBox::Help, mrNone},
    };
    std::map<QAbstractButton*, int> results;
    for (const Button& button : kButtons) {
        if (buttons & (uint32_t{1} << button.Bit))
            results[box.addButton(button.Standard)] = button.Result;
    }
    if (buttons & (uint32_t{1} << mbAll))
        results[box.addButton(ScMessage(TscMessage::SMsgDlgAll), QMessageBox::AcceptRole)] = mrAll;
    if (results.empty())
        results[box.addButton(QMessageBox::Ok)] = mrOk;
    for (const auto& [button, result] : results) {
        if (result == defaultResult && defaultResult != mrNone)
            box.setDefaultButton(qobject_cast<QPushButton*>(button));
    }
    KeepMessageBoxWide(box);
    Exec(box);
    const auto found = results.find(box.clickedButton());
    if (found != results.end())
        return found->second;
    return (buttons & (uint32_t{1} << mbCancel)) ? mrCancel : mrNone;
}

void QtUiService::ShowMessage(const QString& text)
{
    MessageBox(ActiveWindow(), QString(), text, UiMessageType::Custom, UiButtons({mbOK}));
}

int QtUiService::MessageDlg(const QString& caption, const QString& text, UiMessageType type, uint32_t buttons)
{
    return MessageBox(ActiveWindow(), caption, text, type, buttons);
}

bool QtUiService::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    QInputDialog dialog(ActiveWindow());
    dialog.setWindowTitle(CaptionOr(caption));
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    (void)dialog.sizeHint(); // lays the dialog out: its buttons are made then
    ReturnMeansOk(dialog);
    if (Exec(dialog) != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

bool QtUiService::FileDialog(QWidget* parent, UiFileDialog& dialog, bool save)
{
    QFileDialog files(parent, dialog.Title, dialog.InitialDir, dialog.Filter);
    files.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    files.setFileMode(save ? QFileDialog::AnyFile
                           : dialog.MultiSelect ? QFileDialog::ExistingFiles
                                                : (dialog.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    // Qt's own question would be in English and take Yes for Enter: the callers ask ours
    // (ReportServices::SaveWithOverwritePrompt).
    files.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!dialog.DefaultExt.isEmpty())
        files.setDefaultSuffix(dialog.DefaultExt);
    const QStringList filters = dialog.Filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
        files.selectNameFilter(filters[dialog.FilterIndex - 1]);
    if (!dialog.FileName.isEmpty())
        files.selectFile(dialog.FileName);
    if (Exec(files) != QDialog::Accepted || files.selectedFiles().isEmpty())
        return false;
    dialog.Files = files.selectedFiles();
    dialog.FileName = dialog.Files.front();
    dialog.FilterIndex = static_cast<int>(filters.indexOf(files.selectedNameFilter())) + 1;
    if (dialog.FilterIndex <= 0)
        dialog.FilterIndex = 1;
    return true;
}

int QtUiService::ConfirmOverwrite(QWidget* parent, const QString&, const QString& fileName)
{
    // One title for the question whichever window asks: the program's name.
    return MessageBox(parent, ReportServices::ProgramCaption(), ReportServices::OverwriteQuestion(fileName),
                      UiMessageType::Confirmation, UiButtons({mbYes, mbNo}), mrNo);
}

int QtUiService::ConfirmOverwrite(const QString& caption, const QString& fileName)
{
    return ConfirmOverwrite(ActiveWindow(), caption, fileName);
}

bool QtUiService::OpenFileDialog(UiFileDialog& dialog)
{
    return FileDialog(ActiveWindow(), dialog, false);
}

bool QtUiService::SaveFileDialog(UiFileDialog& dialog)
{
    return FileDialog(ActiveWindow(), dialog, true);
}

bool QtUiService::SelectFolder(const QString& title, QString& folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(ActiveWindow(), title, folder);
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    return true;
}

bool QtUiService::ColorDialog(uint32_t& rgb)
{
    QColorDialog dialog(QColor::fromRgb(rgb), ActiveWindow());
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    ReturnMeansOk(dialog);
    if (Exec(dialog) != QDialog::Accepted)
        return false;
    rgb = dialog.selectedColor().rgb() & 0xFFFFFF;
    return true;
}

bool QtUiService::FontDialog(UiFont& font)
{
    QFont initial(font.Name);
    initial.setPointSize(std::max(1, font.Size));
    initial.setBold(font.Bold);
    initial.setItalic(font.Italic);
    initial.setUnderline(font.Underline);
    initial.setStrikeOut(font.StrikeOut);
    QFontDialog dialog(initial, ActiveWindow());
    ReturnMeansOk(dialog);
    const QString shown = dialog.currentFont().family();
    if (Exec(dialog) != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    font.Name = ChosenFontName(font.Name, shown, chosen.family());
    font.Size = chosen.pointSize() > 0 ? chosen.pointSize() : font.Size;
    font.Bold = chosen.bold();
    font.Italic = chosen.italic();
    font.Underline = chosen.underline();
    font.StrikeOut = chosen.strikeOut();
    return true;
}

QString QtUiService::ChosenFontName(const QString& given, const QString& shown, const QString& chosen)
{
    return chosen.compare(shown, Qt::CaseInsensitive) == 0 && !given.isEmpty() ? given : chosen;
}

int QtUiService::RunModal(QObject& dialog, const QString&)
{
    if (auto* window = qobject_cast<QDialog*>(&dialog))
        return Exec(*window);
    if (auto* window = qobject_cast<QWidget*>(&dialog))
        return ExecWindow(*window);
    return mrNone;
}

namespace {

// Ends a local loop when its window closes, hides or goes.
class ModalWatcher : public QObject {
public:
    ModalWatcher(QWidget& window, QEventLoop& loop) : loop_(loop) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close) {
            // A refused close (ignored event) keeps the window: check once it is handled.
            QMetaObject::invokeMethod(this, [this] { Check(); }, Qt::QueuedConnection);
        }
        return false;
    }

public:
    QPointer<QWidget> Window;
    void Check()
    {
        if (Window == nullptr || !Window->isVisible())
            loop_.quit();
    }

private:
    QEventLoop& loop_;
};

} // namespace

int QtUiService::ExecWindow(QWidget& window)
{
    const FocusReturn focus;
    QEventLoop loop;
    ModalWatcher watcher(window, loop);
    watcher.Window = &window;
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    const Qt::WindowModality oldModality = window.windowModality();
    window.setWindowModality(Qt::ApplicationModal);
    window.setProperty("modalResult", QVariant());
    window.show();
    if (window.isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (watcher.Window == nullptr)
        return mrNone;
    window.setWindowModality(oldModality);
    const QVariant result = window.property("modalResult");
    return result.isValid() ? result.toInt() : mrNone;
}

void QtUiService::ProcessEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtUiService::ProcessInputEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool QtUiService::WaitInputEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return true;
}

void QtUiService::OpenUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}
