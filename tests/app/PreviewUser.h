#pragma once

// The user of the report windows as the program's tests play it: options windows answered OK
// as clicked, save dialogs given files, message boxes kept, a printer chosen in the print
// dialog's list.

#include "AppTestSupport.h"

#include "report/engine/ui/rpPrintDialog.h"
#include "report/script/ScriptedUi.h"

#include "UiScope.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

namespace apptest {

// The user of the report windows: each options window answered OK as clicked, each save
// dialog given a file in `folder` (or the file `nextFile` once) and a file chosen that exists
// replaced, message boxes kept.
class ExportingUser : public ScriptedUi {
public:
    explicit ExportingUser(QString folder) : folder_(std::move(folder)) {}

    bool SaveFileDialog(UiFileDialog& dialog) override
    {
        Prompts.push_back({QStringLiteral("SaveDialog"), dialog.Title, dialog.Filter});
        proposed << dialog.FileName;
        if (!nextFile.isEmpty()) {
            dialog.FileName = nextFile;
            nextFile.clear();
        } else {
            dialog.FileName = QDir(folder_).filePath(QStringLiteral("report-%1.%2").arg(++saved).arg(dialog.DefaultExt));
        }
        files << dialog.FileName;
        return true;
    }
    int MessageDlg(const QString& caption, const QString& text, UiMessageType type, uint32_t buttons) override
    {
        Prompts.push_back({QStringLiteral("MessageDlg"), caption, text, static_cast<int>(type), buttons});
        boxes << text;
        return mrOk;
    }
    // The open dialog takes `openFile`; without one it is cancelled.
    bool OpenFileDialog(UiFileDialog& dialog) override
    {
        Prompts.push_back({QStringLiteral("OpenDialog"), dialog.Title, dialog.Filter});
        dialog.FileName = openFile;
        return !openFile.isEmpty();
    }
    int ConfirmOverwrite(const QString&, const QString& fileName) override
    {
        replaced << fileName;
        return mrYes;
    }
    // "Открыть после экспорта": the file is handed to the desktop, here only noted.
    void OpenUrl(const QUrl& url) override { opened << url.toLocalFile(); }

    QStringList proposed; // the names the save dialogs came with, in order
    QStringList files;   // as named in the save dialogs, in order
    QStringList boxes;   // message boxes
    QStringList replaced; // files the user agreed to replace
    QStringList opened;  // files opened after an export
    QString nextFile;
    QString openFile;
    int saved = 0;

private:
    QString folder_;
    UiInstalled installed_{*this};
};

// An options window as the user answers it: shown, OK clicked.
inline int ClickOk(QDialog& dialog)
{
    dialog.show();
    QApplication::processEvents();
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OkB"));
    EXPECT_NE(ok, nullptr) << dialog.objectName().toStdString();
    if (ok == nullptr)
        return mrCancel;
    ok->click();
    return dialog.result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
}

// A printer chosen in the print dialog's list as the user chooses it: the list tells the dialog.
inline void ChoosePrinter(TrpPrintDialog& dialog, const QString& name)
{
    auto* printers = Child<QComboBox>(dialog, "PrintersCB");
    const int index = printers->findText(name);
    printers->setCurrentIndex(index);
    emit printers->activated(index);
}

} // namespace apptest
