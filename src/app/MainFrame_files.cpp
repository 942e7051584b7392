// The main window's file commands: opening and saving data files, and saving a configuration
// file for later loading into an instrument. Every save is atomic: a failed one leaves an
// earlier file as it was and no partial file.
#include "MainFrame.h"

#include "Texts.h"
#include "UserPrompts.h"

#include "comm/Sysutil.h"
#include "device/Daxhelper.h"
#include "device/Texts.h"
#include "platform/Cp1251.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/RegistryStore.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace texts = app;

namespace {

// The name of a file as the system opens it, and as the console shows it.
std::string SystemPath(const QString& fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

std::string ShownPath(const QString& fileName)
{
    return QFileInfo(fileName).absoluteFilePath().toStdString();
}

} // namespace

// A data file replaces everything the pages show: not while read all would overwrite it at its
// end, nor while write all sends what the pages held when it was pressed.
bool TMainForm::RefuseOpenWhileReadingAll()
{
    const char* refusal = pool_->FindByKind(TDax_Frame::kReadAllProcess)    ? texts::kOpenDuringReadAllText
                          : pool_->FindByKind(TDax_Frame::kWriteAllProcess) ? texts::kOpenDuringWriteAllText
                                                                            : nullptr;
    if (!refusal)
        return false;
    Refuse(refusal);
    return true;
}

// A data file is saved only from a state some read or load completed: not while read all
// runs, nor after one that failed or was stopped (its images are new, its records old) until a
// read all ends whole or a data file is loaded.
bool TMainForm::RefuseSaveOfUnfinishedRead()
{
    const char* refusal = pool_->FindByKind(TDax_Frame::kReadAllProcess) ? texts::kSaveDuringReadAllText
                          : frame_->ReadAllUnfinished()                   ? texts::kSaveAfterUnfinishedReadAllText
                                                                          : nullptr;
    if (!refusal)
        return false;
    Refuse(refusal);
    return true;
}

bool TMainForm::RefuseConfigurationDuringReadAll()
{
    if (!pool_->FindByKind(TDax_Frame::kReadAllProcess))
        return false;
    Refuse(texts::kConfigDuringReadAllText);
    return true;
}

void TMainForm::Refuse(const char* text)
{
    Log(text, nullptr);
    prompts_->ErrorBox(this, QString::fromUtf8(text));
}

QString TMainForm::FileFolder() const
{
    const QString kept = QString::fromStdString(
        platform::RegistryStore::CurrentUser().ReadString(kRegistryKey, kFileFolderValue, ""));
    for (const QString& folder : {fileFolder_, kept}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

void TMainForm::RememberFileFolder(const QString& fileName)
{
    // Kept for this run whether or not the settings can keep it for the next.
    fileFolder_ = QFileInfo(fileName).absolutePath();
    if (registryOpen_)
        platform::RegistryStore::CurrentUser().WriteString(kRegistryKey, kFileFolderValue, fileFolder_.toStdString());
}

void TMainForm::FileOpenExecute()
{
    if (RefuseOpenWhileReadingAll())
        return;
    const QString fileName = prompts_->OpenFileName(this, FileFolder(), QString::fromUtf8(texts::kDataFileFilterText));
    if (fileName.isEmpty())
        return;
    RememberFileFolder(fileName);
    FileOpenAccept(fileName);
}

void TMainForm::FileOpenAccept(const QString& fileName)
{
    try {
        if (RefuseOpenWhileReadingAll())
            return;
        // The whole file is read and checked before anything is asked or changed: a file that
        // is refused asks nothing.
        std::vector<uint8_t> bytes;
        if (!platform::ReadFileBytes(SystemPath(fileName), dax_namespace::kMaxDataFileSize, bytes))
            throw platform::Exception(dax_namespace::kBadDataLengthText);
        DaxHelper::CheckedDataFile file = DaxHelper::CheckDataFileBytes(bytes);
        bytes = {};
        if (AutoRequestAction->isChecked() &&
            prompts_->Question(this, QString::fromUtf8(texts::kAttentionText),
                               QString::fromUtf8(texts::kAutoRequestOnLoadText))) {
            AutoRequestAction->setChecked(false);
            AutoRequestActionExecute();
        }
        frame_->LoadDataFile(std::move(file));
        Log(FormatText(texts::kFileLoadedFormat, ShownPath(fileName).c_str()), nullptr);
    } catch (...) {
        RefuseDataFile(fileName, platform::CurrentExceptionMessage());
    }
}

void TMainForm::RefuseDataFile(const QString& fileName, const std::string& reason)
{
    // The instrument object takes a file only once all of it is read and sound: the pages and
    // the state saved next are still those of before.
    const std::string text = FormatText(texts::kFileNotLoadedFormat, ShownPath(fileName).c_str(), reason.c_str());
    Log(text, nullptr);
    QString shown = QString::fromStdString(text) + u'\n' + QString::fromUtf8(texts::kEarlierValuesKeptText);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    prompts_->ErrorBox(this, shown);
}

void TMainForm::FileSaveAsExecute()
{
    if (RefuseSaveOfUnfinishedRead())
        return;
    const QString fileName = prompts_->SaveFileName(this, FileFolder(), FileSaveAsBeforeExecute(),
                                                    QString::fromUtf8(texts::kDataFileFilterText),
                                                    QString::fromUtf8(texts::kDataFileSuffixText));
    if (!fileName.isEmpty())
        RememberFileFolder(fileName);
    FileSaveAsAccept(fileName);
}

QString TMainForm::FileSaveAsBeforeExecute() const
{
    return QString::fromStdString(frame_->DataFileName());
}

void TMainForm::FileSaveAsAccept(const QString& fileName)
{
    if (fileName.isEmpty() || RefuseSaveOfUnfinishedRead())
        return;
    try {
        frame_->SaveDataFile(SystemPath(fileName));
        Log(FormatText(texts::kFileSavedFormat, ShownPath(fileName).c_str()), nullptr);
    } catch (const platform::EFileWriteError& refused) {
        RefuseSave(refused);
    } catch (...) {
        Log(platform::CurrentExceptionMessage(), nullptr);
    }
}

void TMainForm::RefuseSave(const platform::EFileWriteError& refused)
{
    // The system would not let the file be written: an earlier file of the name stays as it
    // was. Said on the console, as every file command's outcome is, and in a box, since
    // nothing the user asked for was done.
    Log(refused.Message(), nullptr);
    prompts_->ErrorBox(this, QString::fromStdString(refused.Message()));
}

void TMainForm::SaveConfigurationActionExecute()
{
    if (RefuseConfigurationDuringReadAll())
        return;
    const QString fileName = prompts_->SaveFileName(this, FileFolder(), QString(),
                                                    QString::fromUtf8(texts::kConfigFileFilterText),
                                                    QString::fromUtf8(texts::kConfigFileSuffixText));
    if (!fileName.isEmpty())
        RememberFileFolder(fileName);
    SaveConfigurationActionAccept(fileName);
}

void TMainForm::SaveConfigurationActionAccept(const QString& fileName)
{
    if (fileName.isEmpty() || RefuseConfigurationDuringReadAll())
        return;
    // The length counts the bytes of the name in the system's 8-bit code page.
    const std::string baseName = platform::Utf8ToCp1251(QFileInfo(fileName).completeBaseName().toStdString());
    if (baseName.size() > texts::kMaxConfigBaseName) {
        Refuse(texts::kConfigNameTooLongText);
        return;
    }
    try {
        if (frame_->SaveConfigFile(SystemPath(fileName)))
            Log(FormatText(texts::kConfigSavedFormat, ShownPath(fileName).c_str()), nullptr);
    } catch (const platform::EFileWriteError& refused) {
        RefuseSave(refused);
    } catch (...) {
        Log(platform::CurrentExceptionMessage(), nullptr);
    }
}
