// The designer's "Сохранить как..." and the first "Сохранить" of a new report, after the program's
// own start-up, as every other save of the report windows does it: the save dialog proposes the
// report's own file in its folder, and a file chosen that exists is replaced only when the user
// answers "Да" to "Файл «…» уже существует. Заменить его?"; "Нет" leaves it byte for byte and shows
// the dialog again. (The designer replaced such a file without a word, and started in the home
// folder with no name.)
#include "DesignerWindowFixture.h"
#include "UiScope.h"

#include "report/desktop/ReportDesktop.h"
#include "report/designer/rpDesgnForm.h"

#include "report/core/Services.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/script/ScriptedUi.h"

#include "LongPictures.h"
#include "MetafileBytes.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpPictureLimits.h"
#include "report/model/rpPictureSource.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <functional>
#include <memory>
#include <utility>

namespace {

QString SavedReportFixture(const char* name)
{
    return QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/") + QString::fromLatin1(name);
}

// The file's MD5 as md5sum gives it; empty when it cannot be read.
std::string Md5(const QString& path)
{
    std::string output;
    if (testsupport::RunCommand("md5sum '" + path.toStdString() + "'", output) != 0)
        return std::string();
    return output.substr(0, output.find(' '));
}

// The page names of a report file as the model reads it back.
QStringList PagesOf(const QString& path)
{
    TrpReport saved;
    saved.LoadFromFile(path);
    QStringList names;
    for (int i = 0; i < saved.PagesCount(); ++i)
        names << saved.Pages(i)->Name();
    return names;
}

class DesignerSave : public testsupport::UnderLocale {
protected:
    // The program's own start-up, as every program with report windows makes it.
    static void SetUpTestSuite() { ReportDesktop::start(); }

    void SetUp() override
    {
        testsupport::UnderLocale::SetUp();
        ASSERT_TRUE(own.isValid() && elsewhere.isValid());
        ReportServices::ForgetSaveFolder();
        previousUi = &ReportServices::Ui();
        report.IniFile = own.filePath(QStringLiteral("designer.ini"));
        opened = own.filePath(QStringLiteral("Отчёт.zi3"));
        ASSERT_TRUE(QFile::copy(SavedReportFixture("views.zi3"), opened));
        other = elsewhere.filePath(QStringLiteral("Другой.zi3"));
        ASSERT_TRUE(QFile::copy(SavedReportFixture("views.zi3"), other));
        report.LoadFromFile(opened);
        ASSERT_TRUE(report.Errors().isEmpty());
    }

    void TearDown() override
    {
        if (form != nullptr)
            form->CloseNow();
        form.reset();
        user.reset();
        ReportServices::SetUi(previousUi);
        testsupport::UnderLocale::TearDown();
    }

    // The user's answers from here on, one per dialog and question; a window is not expected.
    // With `meanwhile`, another program does that while the first save dialog is open.
    ScriptedUi& Answers(const QStringList& answers, std::function<void()> meanwhile = {})
    {
        user = meanwhile ? std::make_unique<AnswersMeanwhile>(answers, std::move(meanwhile))
                         : std::make_unique<ScriptedUi>(answers);
        user->OnModal = [](QObject& window, const QString&) {
            ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
            return static_cast<int>(mrCancel);
        };
        ReportServices::SetUi(user.get());
        return *user;
    }

    // The save dialogs and questions met, in order: "SaveDialog FOLDER | NAME" and
    // "MessageDlg TEXT | Да/Нет".
    QStringList Met() const
    {
        QStringList met;
        for (const ScriptedUi::Prompt& prompt : user->Prompts) {
            if (prompt.Kind == QLatin1String("SaveDialog"))
                met << QStringLiteral("SaveDialog %1 | %2").arg(prompt.Folder, prompt.FileName);
            else if (prompt.Kind == QLatin1String("MessageDlg"))
                met << QStringLiteral("MessageDlg %1 | %2")
                           .arg(prompt.Text, prompt.Buttons == UiButtons({mbYes, mbNo}) ? QStringLiteral("Да/Нет")
                                                                                         : QStringLiteral("other buttons"));
            else
                met << prompt.Kind;
        }
        return met;
    }

    static QString Question(const QString& path)
    {
        return QStringLiteral("Файл «%1» уже существует. Заменить его?").arg(path);
    }

    QTemporaryDir own;       // the folder of the report's file
    QTemporaryDir elsewhere; // a folder with another report file
    QString opened;
    QString other;
    IUiService* previousUi = nullptr;
    std::unique_ptr<ScriptedUi> user;
    TrpReport report;
    std::unique_ptr<TrpDesignerForm> form;
};

TEST_P(DesignerSave, SaveAsProposesTheReportInItsFolderAndAsksBeforeReplacing)
{
    form = ShowDesigner(report);
    TriggerDesignerCommand(*form, "NewPageCmd");
    const QStringList pagesNow = [&] {
        QStringList names;
        for (int i = 0; i < report.PagesCount(); ++i)
            names << report.Pages(i)->Name();
        return names;
    }();
    const std::string otherBefore = Md5(other);
    const std::string openedBefore = Md5(opened);
    ASSERT_FALSE(otherBefore.empty());

    // "Нет": the file stays, the dialog comes again on the name chosen; then cancelled.
    Answers({QStringLiteral("ok ") + other, QStringLiteral("mrNo"), QStringLiteral("cancel")});
    TriggerDesignerCommand(*form, "SaveAsCmd");
    EXPECT_EQ(Met().join(u'\n').toStdString(),
              QStringList({QStringLiteral("SaveDialog %1 | Отчёт.zi3").arg(own.path()),
                           QStringLiteral("MessageDlg %1 | Да/Нет").arg(Question(other)),
                           QStringLiteral("SaveDialog %1 | %2").arg(elsewhere.path(), other)})
                  .join(u'\n')
                  .toStdString());
    EXPECT_EQ(user->AnswersLeft(), 0);
    EXPECT_EQ(Md5(other), otherBefore) << "Нет replaced the file";
    EXPECT_EQ(Md5(opened), openedBefore);
    EXPECT_EQ(report.FileName().toStdString(), opened.toStdString());
    EXPECT_TRUE(form->Modified());

    // "Да": the report goes into that file and takes its name.
    Answers({QStringLiteral("ok ") + other, QStringLiteral("mrYes")});
    TriggerDesignerCommand(*form, "SaveAsCmd");
    EXPECT_EQ(Met().join(u'\n').toStdString(),
              QStringList({QStringLiteral("SaveDialog %1 | Отчёт.zi3").arg(own.path()),
                           QStringLiteral("MessageDlg %1 | Да/Нет").arg(Question(other))})
                  .join(u'\n')
                  .toStdString());
    EXPECT_NE(Md5(other), otherBefore);
    EXPECT_EQ(PagesOf(other), pagesNow);
    EXPECT_EQ(Md5(opened), openedBefore);
    EXPECT_EQ(report.FileName().toStdString(), other.toStdString());
    EXPECT_FALSE(form->Modified());
}

// A new report has no file yet: its first "Сохранить" is a save dialog, which proposes the name
// the window's title shows ("Untitled.zi3") in the folder of the report opened last and asks
// before it replaces a file there. (It proposed no name, where the report windows saved last.)
TEST_P(DesignerSave, TheFirstSaveOfANewReportAsksBeforeReplacing)
{
    form = ShowDesigner(report);
    // Where the user saved last in this run.
    Answers({QStringLiteral("ok ") + other, QStringLiteral("mrYes")});
    TriggerDesignerCommand(*form, "SaveAsCmd");
    ASSERT_EQ(report.FileName().toStdString(), other.toStdString());
    const std::string kept = Md5(other);

    Answers({});
    TriggerDesignerCommand(*form, "NewReportCmd");
    ASSERT_TRUE(report.FileName().isEmpty());
    TriggerDesignerCommand(*form, "NewPageCmd");
    ASSERT_TRUE(form->windowTitle().endsWith(QStringLiteral(" - Untitled.zi3"))) << form->windowTitle().toStdString();
    Answers({QStringLiteral("ok ") + other, QStringLiteral("mrNo"), QStringLiteral("cancel")});
    TriggerDesignerCommand(*form, "SaveCmd");
    EXPECT_EQ(Met().join(u'\n').toStdString(),
              QStringList({QStringLiteral("SaveDialog %1 | Untitled.zi3").arg(elsewhere.path()),
                           QStringLiteral("MessageDlg %1 | Да/Нет").arg(Question(other)),
                           QStringLiteral("SaveDialog %1 | %2").arg(elsewhere.path(), other)})
                  .join(u'\n')
                  .toStdString());
    EXPECT_EQ(Md5(other), kept) << "Нет replaced the file";
    EXPECT_TRUE(report.FileName().isEmpty());
    EXPECT_TRUE(form->Modified());

    // A name that is free is taken without a question.
    const QString fresh = elsewhere.filePath(QStringLiteral("Новый.zi3"));
    Answers({QStringLiteral("ok ") + fresh});
    TriggerDesignerCommand(*form, "SaveCmd");
    EXPECT_EQ(Met().size(), 1) << Met().join(u'\n').toStdString();
    EXPECT_EQ(report.FileName().toStdString(), fresh.toStdString());
    EXPECT_EQ(PagesOf(fresh), (QStringList{QStringLiteral("Data"), QStringLiteral("Page1"), QStringLiteral("Page2")}));
    EXPECT_EQ(Md5(other), kept);
    EXPECT_FALSE(form->Modified());

    // A report opened from another folder since: the next new report goes there.
    Answers({QStringLiteral("ok ") + opened});
    TriggerDesignerCommand(*form, "OpenCmd");
    ASSERT_EQ(report.FileName().toStdString(), opened.toStdString());
    Answers({});
    TriggerDesignerCommand(*form, "NewReportCmd");
    TriggerDesignerCommand(*form, "NewPageCmd");
    Answers({QStringLiteral("cancel")});
    TriggerDesignerCommand(*form, "SaveCmd");
    EXPECT_EQ(Met().join(u'\n').toStdString(), QStringLiteral("SaveDialog %1 | Untitled.zi3").arg(own.path()).toStdString());
}

// What the designer's status line tells once the shown page is painted.
QString ToldAfterPaint(TrpDesignerForm& form)
{
    form.statusBar()->clearMessage();
    form.Workspace()->grab();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    return form.statusBar()->currentMessage();
}

// A picture longer than a report holds is saved, by "Сохранить как...", from the file it was
// read from: the file saved holds it as the file opened does (Python reads both), and the
// placeholder says it is kept as it is. Once that file was written to, the placeholder says so
// and every save asks first: "Нет" writes nothing, "Да" writes the report with the picture's
// kind and length only, and the file saved says so when it is drawn. (Every save wrote the
// report without the picture and without a word, while the placeholder promised it was kept.)
// Written to in place with its size and time kept, the file is found changed by its bytes when
// the save reads them, and the save asks the same. (Such a file was copied as it stood.)
TEST_P(DesignerSave, APictureTheReportDoesNotHoldIsSavedFromItsFileOrTheSaveAsks)
{
    const QString longFile = own.filePath(QStringLiteral("Длинный.zi3"));
    {
        TrpReport source;
        auto* page = new TrpReportPage(&source);
        page->SetName(QStringLiteral("Page1"));
        auto* band = new TrpReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 0, 700, 300);
        auto* view = new TrpPictureView(band);
        view->SetName(QStringLiteral("Chart"));
        view->SetBounds(20, 20, 300, 200);
        TrpPicture picture;
        picture.SetData(QStringLiteral("EMF"), metafiletest::SampleEmf());
        view->SetPicture(picture);
        source.SaveToFile(longFile);
    }
    const qint64 length = kMaxHeldPictureBytes + 1024 * 1024;
    testsupport::PutLongPicture(longFile.toStdString(), "EMF", metafiletest::SampleEmf(), length);
    if (HasFatalFailure())
        return;
    const std::string held = testsupport::LongPictureDigest("EMF", metafiletest::SampleEmf(), length);
    ASSERT_EQ(testsupport::PictureInFile(longFile.toStdString()), held);
    report.LoadFromFile(longFile);
    ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'|').toStdString();
    form = ShowDesigner(report);
    const QString tooLong = QStringLiteral("Рисунок-метафайл «Chart» (EMF) не будет нарисован: он длиннее %1 байт. ").arg(kMaxPictureBytes);
    EXPECT_EQ(ToldAfterPaint(*form).toStdString(),
              (tooLong + QStringLiteral("Он сохраняется в отчёте как есть, а на его месте печатается серый прямоугольник."))
                  .toStdString());

    const QString copy = elsewhere.filePath(QStringLiteral("Копия.zi3"));
    Answers({QStringLiteral("ok ") + copy});
    TriggerDesignerCommand(*form, "SaveAsCmd");
    EXPECT_EQ(Met().join(u'\n').toStdString(), QStringLiteral("SaveDialog %1 | Длинный.zi3").arg(own.path()).toStdString());
    EXPECT_EQ(testsupport::PictureInFile(copy.toStdString()), held);
    EXPECT_FALSE(form->Modified());
    const QString question = QStringLiteral("Эти рисунки длиннее, чем отчёт держит в памяти, и сохраняются из файлов, откуда "
                                            "прочитаны, но эти файлы с тех пор изменились:\nChart: EMF, %1 байт, файл «%2»\n"
                                            "Сохранить отчёт без этих рисунков (от них останутся только вид и длина)?")
                                 .arg(length)
                                 .arg(longFile);
    const QString changed = tooLong + QStringLiteral("Файл «%1», из которого берутся его данные, изменился, и при "
                                                     "сохранении отчёта программа спросит, сохранить ли отчёт без этого "
                                                     "рисунка, а на его месте печатается серый прямоугольник.")
                                          .arg(longFile);
    const std::string copyBefore = Md5(copy);

    // The file opened is written to in place, its size and time kept: a digit of the picture's
    // is another. The save reads it, asks, and "Нет" writes nothing.
    testsupport::RewriteKeepingSizeAndTime(longFile.toStdString());
    if (HasFatalFailure())
        return;
    Answers({QStringLiteral("mrNo")});
    TriggerDesignerCommand(*form, "SaveAsCmd");
    EXPECT_EQ(Met().join(u'\n').toStdString(), QStringLiteral("MessageDlg %1 | Да/Нет").arg(question).toStdString());
    EXPECT_EQ(Md5(copy), copyBefore) << "Нет wrote the report";

    // Opened again as it now is, and saved into the copy again.
    form->CloseNow();
    form.reset();
    report.LoadFromFile(longFile);
    ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'|').toStdString();
    form = ShowDesigner(report);
    Answers({QStringLiteral("ok ") + copy, QStringLiteral("mrYes")});
    TriggerDesignerCommand(*form, "SaveAsCmd");
    ASSERT_EQ(report.FileName().toStdString(), copy.toStdString());
    const std::string copyAgain = Md5(copy);

    // The file opened is written to since: its bytes are no longer the picture's.
    {
        QFile opened(longFile);
        ASSERT_TRUE(opened.open(QIODevice::Append));
        opened.write("\n");
    }
    EXPECT_EQ(ToldAfterPaint(*form).toStdString(), changed.toStdString());
    Answers({QStringLiteral("mrNo")});
    TriggerDesignerCommand(*form, "SaveAsCmd");
    EXPECT_EQ(Met().join(u'\n').toStdString(), QStringLiteral("MessageDlg %1 | Да/Нет").arg(question).toStdString());
    EXPECT_EQ(Md5(copy), copyAgain) << "Нет wrote the report";

    Answers({QStringLiteral("mrYes"), QStringLiteral("ok ") + copy, QStringLiteral("mrYes")});
    TriggerDesignerCommand(*form, "SaveAsCmd");
    EXPECT_EQ(Met().join(u'\n').toStdString(),
              QStringList({QStringLiteral("MessageDlg %1 | Да/Нет").arg(question),
                           QStringLiteral("SaveDialog %1 | Копия.zi3").arg(elsewhere.path()),
                           QStringLiteral("MessageDlg %1 | Да/Нет").arg(Question(copy))})
                  .join(u'\n')
                  .toStdString());
    EXPECT_EQ(testsupport::PictureInFile(copy.toStdString()), "EMF " + std::to_string(length) + " kind and length only");
    EXPECT_LT(QFileInfo(copy).size(), 1 << 20);
    const testsupport::ProgramRun drawn = testsupport::RunProgram(testsupport::WithLocale(
        GetParam(), {DAX_RPTOOL, "render-design", copy.toStdString(), "--page", "1", "--out",
                     elsewhere.filePath(QStringLiteral("copy.png")).toStdString()}));
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_NE(drawn.err.find((tooLong + QStringLiteral("В отчёте от него остаются только вид и длина")).toStdString()),
              std::string::npos)
        << drawn.err;
}

// A picture longer than a report holds whose bytes the report holds in memory (a report file
// read whole: longer than is drawn, within what a file's value carries) is saved whole by
// "Сохранить как..." and "Сохранить", nothing asked. A picture whose file is written to after the
// save found nothing to ask about (while its dialog is open) stops the save, which says so naming
// the file, and the file saved before stays as it was; nothing is left out unasked. (Bytes held
// in memory ended the program at the question before the save; a file changed after it was
// written without the picture.)
TEST_P(DesignerSave, APictureHeldInMemoryIsSavedWholeAndOneWhoseFileChangesMeanwhileStopsTheSave)
{
    QByteArray bytes = metafiletest::SampleEmf();
    for (qsizetype i = bytes.size(); i < 3 * 1024 * 1024 + 5; ++i)
        bytes.append(static_cast<char>(i * 7 % 251));
    const qint64 length = bytes.size();
    const std::string whole = "EMF " + std::to_string(length) + " "
                              + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
    report.Clear();
    report.CheckDataPage();
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* band = new TrpReportTitle(page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetBounds(0, 0, 700, 300);
    auto* view = new TrpPictureView(band);
    view->SetName(QStringLiteral("Held"));
    view->SetBounds(20, 20, 300, 200);
    view->Picture().SetOmitted(QStringLiteral("EMF"), length, TrpPictureSource::InBytes(bytes, 0, length, false));
    form = ShowDesigner(report);

    const QString copy = elsewhere.filePath(QStringLiteral("Копия.zi3"));
    Answers({QStringLiteral("ok ") + copy});
    TriggerDesignerCommand(*form, "SaveAsCmd");
    EXPECT_EQ(Met().join(u'\n').toStdString(), QStringLiteral("SaveDialog %1 | Отчёт.zi3").arg(own.path()).toStdString());
    EXPECT_EQ(testsupport::PictureInFile(copy.toStdString()), whole);
    const std::string saved = Md5(copy);

    // The same picture in a file, beside it: saved whole by "Сохранить" while the file is as it
    // was.
    const QString picture = own.filePath(QStringLiteral("Рисунок.emf"));
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        auto* second = new TrpPictureView(band);
        second->SetName(QStringLiteral("InFile"));
        second->SetBounds(340, 20, 300, 200);
        second->Picture().SetOmitted(QStringLiteral("EMF"), length, TrpPictureSource::InFile(file.handle(), 0, length, false));
    }
    form->SetModified(true);
    Answers({});
    TriggerDesignerCommand(*form, "SaveCmd");
    EXPECT_EQ(Met().join(u'\n').toStdString(), "");
    EXPECT_EQ(testsupport::PictureInFile(copy.toStdString()), whole);
    const std::string savedTwice = Md5(copy);
    EXPECT_NE(savedTwice, saved);

    // Written to while the save dialog is open, after the save found nothing to ask about.
    form->SetModified(true);
    const QString other = elsewhere.filePath(QStringLiteral("Другая копия.zi3"));
    Answers({QStringLiteral("ok ") + other, QStringLiteral("mrOk")}, [&picture] {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\n");
    });
    TriggerDesignerCommand(*form, "SaveAsCmd");
    const QString refused = QStringLiteral("Отчёт не записан: эти рисунки длиннее, чем отчёт держит в памяти, а файлы, из которых "
                                           "они сохраняются, с тех пор изменились:\nInFile: EMF, %1 байт, файл «%2»")
                                .arg(length)
                                .arg(QFileInfo(picture).canonicalFilePath());
    const QStringList met = Met();
    ASSERT_EQ(met.size(), 2) << met.join(u'\n').toStdString();
    EXPECT_EQ(met[0].toStdString(), QStringLiteral("SaveDialog %1 | Копия.zi3").arg(elsewhere.path()).toStdString());
    EXPECT_TRUE(met[1].contains(refused)) << met[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(other)) << "the refused save wrote the file";
    EXPECT_EQ(Md5(copy), savedTwice);
    EXPECT_TRUE(form->Modified());
}

DAX_INSTANTIATE_UNDER_LOCALES(DesignerSave);

} // namespace
