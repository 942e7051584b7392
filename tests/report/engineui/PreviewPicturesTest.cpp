// Pictures the preview cannot draw, in the program's own preview window (the report start-up,
// the prepared pages shown as the program shows them): such a picture is the placeholder with
// its reason written in it, the reason is told once on the status line after the paint, no
// message box is asked for at any time, and the page's other pictures and memos are drawn. A
// picture too long for a report to hold, whose file changed, is asked about before a save.

#include "ExportFixtures.h"
#include "LongPictures.h"
#include "MetafileBytes.h"
#include "NoiseImages.h"
#include "PreparedPagesBuilder.h"
#include "PreviewProgram.h"
#include "UiScope.h"
#include "UnderLocale.h"

#include "report/core/ScopeGuard.h"
#include "report/desktop/ReportDesktop.h"
#include "report/engine/ui/rpPreview.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpPictureLimits.h"
#include "report/model/rpPictureSource.h"

#include <QAction>
#include <QCryptographicHash>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

using exportfixtures::OneBandPages;

namespace {

constexpr TColor kMagenta = 0xFF00FF;

// The pixels of `image` within `tolerance` of the colour.
int CountNear(const QImage& image, QRgb colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                     std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
        }
    }
    return count;
}

// A page of three things: a metafile cut short (drawn as the placeholder), the sample metafile
// and a memo in magenta.
void BuildPage(TrpBand& band)
{
    const auto picture = [&band](const QString& name, double top, const QByteArray& bytes) {
        auto* view = new TrpPictureView(&band);
        view->SetName(name);
        view->SetBounds(20, top, 200, 100);
        view->KeepAspectRatio = false;
        TrpPicture data;
        data.SetData(QStringLiteral("EMF"), bytes);
        view->SetPicture(data);
    };
    band.SetHeight(400);
    picture(QStringLiteral("Broken"), 10, metafiletest::SampleEmf().left(200));
    picture(QStringLiteral("Chart"), 130, metafiletest::SampleEmf());
    auto* memo = new TrpMemoView(&band);
    memo->SetName(QStringLiteral("Total"));
    memo->SetBounds(20, 250, 300, 40);
    memo->SetText(QStringLiteral("Итого 12345"));
    memo->Font().SetName(QStringLiteral("Arial"));
    memo->Font().SetSize(20);
    memo->Font().SetColor(kMagenta);
}

} // namespace

TEST(PreviewPictures, APictureThatCannotBeDrawnIsThePlaceholderToldOnceAfterThePaint)
{
    UiScope user;
    ReportDesktop::start();
    enginetest::PreparedReport prepared = OneBandPages(2, BuildPage);
    TrpReport& report = prepared.Report();
    report.PreviewOptions().Modal = true;
    report.PreviewOptions().Maximized = false;
    report.PreviewOptions().ZoomMode = zmDefault;
    report.PreviewOptions().Zoom = 1;
    bool shown = false;
    user.ui.OnModal = [&](QObject& dialog, const QString&) {
        auto* form = dynamic_cast<TrpPreviewForm*>(&dialog);
        EXPECT_NE(form, nullptr);
        if (form == nullptr)
            return int{mrCancel};
        shown = true;
        form->resize(900, 1000);
        form->show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        TrpPreviewWorkspace* area = form->PreviewControl()->Workspace();
        const QImage drawn = area->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QApplication::processEvents();
        // The placeholder's grey, the sample's red square, the memo's letters.
        EXPECT_GT(CountNear(drawn, qRgb(0xE8, 0xE8, 0xE8), 2), 5000);
        EXPECT_GT(CountNear(drawn, qRgb(255, 0, 0), 10), 9000);
        EXPECT_GT(CountNear(drawn, qRgb(255, 0, 255), 60), 40);
        // The reason, told after the paint on the status line.
        auto* status = form->findChild<QLabel*>(QStringLiteral("StatusPanel1"));
        EXPECT_NE(status, nullptr);
        if (status == nullptr)
            return int{mrNone};
        const QString told = status->text();
        EXPECT_TRUE(told.startsWith(QStringLiteral("Рисунок-метафайл «Broken» (EMF) не будет нарисован: файл обрывается на записи ")))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(QStringLiteral("на его месте печатается серый прямоугольник."))) << told.toStdString();
        EXPECT_EQ(told.count(QStringLiteral("не будет нарисован")), 1) << told.toStdString();
        // Once: the next pages and paints draw the placeholder again and tell nothing more.
        status->clear();
        form->PreviewControl()->SetPageNo(2);
        area->Repaint();
        area->viewport()->grab();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(status->text().toStdString(), "");
        form->close();
        return int{mrNone};
    };
    report.ShowPreparedReport();
    EXPECT_TRUE(shown);
    // Nothing but the preview itself was asked of the user: no message box, during the paint
    // or after it.
    ASSERT_EQ(user.ui.Prompts.size(), 1u);
    EXPECT_EQ(user.ui.Prompts[0].Kind, QStringLiteral("ShowModal"));
}

class PreviewLongPictures : public testsupport::UnderLocale {};

// The report's page "Page1" with a title band holding the picture view "Chart".
TrpPictureView* ChartOf(TrpReport& report)
{
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* view = new TrpPictureView(enginetest::AddBand<TrpReportTitle>(page, QStringLiteral("Title1"), 0, 300));
    view->SetName(QStringLiteral("Chart"));
    view->SetBounds(20, 20, 200, 100);
    return view;
}

// A picture file longer than a report holds, linked by FileLink, stands in the pages where that
// file is. Saved from the preview while the file is as it was, "Сохранить" asks nothing and
// offers its dialog (cancelled here: the copy of the picture is another test's). Once the file
// was written to, "Сохранить" asks first whether to save the pages without it: "Нет" writes
// nothing (the file of that name stays as it was), "Да" goes on to the dialog and replaces it
// with the pages holding the picture's kind and length only, as Python reads the file. So also
// when the file was written to in place with its size and time kept: the save reads its bytes.
TEST_P(PreviewLongPictures, SavingPagesWhoseLongPictureFileChangedAsksFirst)
{
    struct Rewrite {
        const char* name;
        std::function<void(const QString&)> write;
    };
    const Rewrite kRewrites[] = {
        {"a line appended",
         [](const QString& file) {
             QFile appended(file);
             EXPECT_TRUE(appended.open(QIODevice::Append));
             appended.write("\n");
         }},
        {"a byte changed, its size and time kept",
         [](const QString& file) { testsupport::RewriteKeepingSizeAndTime(file.toStdString()); }},
    };
    for (const Rewrite& rewrite : kRewrites) {
        SCOPED_TRACE(rewrite.name);
        QTemporaryDir folder;
        const QString big = folder.filePath(QStringLiteral("big.emf"));
        const qint64 length = kMaxHeldPictureBytes + 1;
        {
            // Sparse: the metafile's header, then a hole.
            QFile file(big);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(metafiletest::SampleEmf().left(108));
            ASSERT_TRUE(file.resize(length));
        }
        const QString saved = folder.filePath(QStringLiteral("pages.zp3"));
        const QByteArray earlier = "pages saved earlier";
        {
            QFile file(saved);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        const auto savedBytes = [&saved] {
            QFile file(saved);
            return file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray("(none)");
        };
        ProgramPreview program({QStringLiteral("cancel"), QStringLiteral("mrNo"), QStringLiteral("mrYes"),
                                QStringLiteral("ok ") + saved, QStringLiteral("mrYes")});
        TrpReport& report = program.report;
        report.EngineOptions().NewSilentMode = simSilent;
        TrpPictureView* view = ChartOf(report);
        view->FileLink = big;
        ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'|').toStdString();
        EXPECT_EQ(ShowFile(program,
                           [&](TrpPreviewForm& form) {
                               QAction* save = form.Button(QStringLiteral("SaveB"));
                               save->trigger();
                               rewrite.write(big);
                               save->trigger();
                               EXPECT_EQ(savedBytes(), earlier) << "Нет wrote the pages";
                               save->trigger();
                           }),
                  1);

        UiScope& user = program.user;
        EXPECT_EQ(user.ui.AnswersLeft(), 0);
        QStringList met;
        for (const ScriptedUi::Prompt& prompt : user.ui.Prompts) {
            met << prompt.Kind;
            if (prompt.Kind == QLatin1String("MessageDlg"))
                met.last() += QStringLiteral(" %1 | %2").arg(prompt.Text).arg(prompt.Buttons == UiButtons({mbYes, mbNo}));
        }
        const QString question = QStringLiteral("MessageDlg Эти рисунки длиннее, чем отчёт держит в памяти, и сохраняются из "
                                                "файлов, откуда прочитаны, но эти файлы с тех пор изменились:\n"
                                                "№ 1: EMF, %1 байт, файл «%2»\n"
                                                "Сохранить отчёт без этих рисунков (от них останутся только вид и длина)? | 1")
                                     .arg(length)
                                     .arg(QFileInfo(big).canonicalFilePath());
        EXPECT_EQ(met.join(u'\n').toStdString(),
                  QStringList({QStringLiteral("ShowModal"), QStringLiteral("SaveDialog"), question, question,
                               QStringLiteral("SaveDialog"),
                               QStringLiteral("MessageDlg Файл «%1» уже существует. Заменить его? | 1").arg(saved)})
                      .join(u'\n')
                      .toStdString());
        EXPECT_EQ(testsupport::PictureInFile(saved.toStdString(), true), "EMF " + std::to_string(length) + " kind and length only");
        EXPECT_LT(QFileInfo(saved).size(), 1 << 20);
    }
}

// Pages whose picture, longer than a report holds, stands in memory (the report's file read
// whole) are saved whole by "Сохранить", nothing asked; a picture whose file is written to while
// the save dialog is open, after the save found nothing to ask about, stops the save, which says
// so naming the file, and the file saved before stays as it was. A picture whose file was removed
// since the run is saved whole from the file the run opened. (Bytes held in memory ended the
// program at the question before the save; a file changed after it was written without the
// picture and without a word.)
TEST_P(PreviewLongPictures, SavingPagesKeepsALongPictureWhereverItStandsOrSaysWhyNot)
{
    QByteArray bytes = metafiletest::SampleEmf();
    for (qsizetype i = bytes.size(); i < 3 * 1024 * 1024 + 5; ++i)
        bytes.append(static_cast<char>(i * 5 % 253));
    const qint64 length = bytes.size();
    const std::string whole =
        std::to_string(length) + " " + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
    QTemporaryDir folder;
    const QString pictureFile = folder.filePath(QStringLiteral("Рисунок.emf"));
    const QString removedFile = folder.filePath(QStringLiteral("Удалённый.emf"));
    for (const QString& name : {pictureFile, removedFile}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString held = folder.filePath(QStringLiteral("held.zp3"));
    const QString removed = folder.filePath(QStringLiteral("removed.zp3"));
    const QString changed = folder.filePath(QStringLiteral("changed.zp3"));
    const QByteArray earlier = "pages saved earlier";
    {
        QFile file(changed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    struct Shown {
        const char* name;
        std::function<std::shared_ptr<const TrpPictureSource>()> source;
    };
    QFile opened(pictureFile);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    QFile openedRemoved(removedFile);
    ASSERT_TRUE(openedRemoved.open(QIODevice::ReadOnly));
    const auto saveWith = [&](const std::shared_ptr<const TrpPictureSource>& source, const QString& file,
                              const std::function<void()>& meanwhile) {
        ProgramPreview program;
        TrpReport& report = program.report;
        report.EngineOptions().NewSilentMode = simSilent;
        TrpPictureView* view = ChartOf(report);
        view->Picture().SetOmitted(QStringLiteral("EMF"), length, source);
        EXPECT_TRUE(report.PrepareReport()) << report.Errors().join(u'|').toStdString();
        AnswersMeanwhile user({QStringLiteral("ok ") + file, QStringLiteral("mrYes"), QStringLiteral("mrOk")}, meanwhile);
        QStringList met;
        EXPECT_EQ(ShowFile(program,
                           [&](TrpPreviewForm& form) {
                               ReportServices::SetUi(&user);
                               form.Button(QStringLiteral("SaveB"))->trigger();
                               ReportServices::SetUi(&program.user.ui);
                           }),
                  1);
        for (const ScriptedUi::Prompt& prompt : user.Prompts)
            met << prompt.Kind + (prompt.Kind == QLatin1String("SaveDialog") ? QString() : u' ' + prompt.Text);
        return met.join(u'\n').toStdString();
    };

    EXPECT_EQ(saveWith(TrpPictureSource::InBytes(bytes, 0, length, false), held, {}), "SaveDialog");
    EXPECT_EQ(testsupport::PictureInFile(held.toStdString(), true), whole);

    const auto fromRemoved = TrpPictureSource::InFile(openedRemoved.handle(), 0, length, false);
    openedRemoved.close();
    ASSERT_TRUE(QFile::remove(removedFile));
    EXPECT_EQ(saveWith(fromRemoved, removed, {}), "SaveDialog");
    EXPECT_EQ(testsupport::PictureInFile(removed.toStdString(), true), whole);

    const std::string said = saveWith(TrpPictureSource::InFile(opened.handle(), 0, length, false), changed, [&pictureFile] {
        QFile file(pictureFile);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\n");
    });
    const std::string refused = ("Отчёт не записан: эти рисунки длиннее, чем отчёт держит в памяти, а файлы, из которых они "
                                 "сохраняются, с тех пор изменились:\n№ 1: EMF, "
                                 + QString::number(length) + QStringLiteral(" байт, файл «") + QFileInfo(pictureFile).canonicalFilePath() + u'»')
                                    .toStdString();
    EXPECT_EQ(said.rfind("SaveDialog\nMessageDlg Файл «", 0), 0u) << said;
    EXPECT_NE(said.find(refused), std::string::npos) << said;
    QFile again(changed);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), earlier) << "the refused save wrote the file";
}

// A prepared-report file cut short inside its long picture, opened by "Открыть": the window says
// so, naming the file and the byte it ends at, and keeps showing the pages it showed. (It said
// "Invalid file format", naming nothing, after reading the whole picture into memory.)
TEST_P(PreviewLongPictures, OpeningAFileCutShortInsideItsPictureSaysWhereNamingIt)
{
    QTemporaryDir folder;
    const QString whole = folder.filePath(QStringLiteral("Отчёт.zp3"));
    const QString cut = folder.filePath(QStringLiteral("Отчёт, обрезанный.zp3"));
    ProgramPreview program({QStringLiteral("ok ") + cut});
    TrpReport& report = program.report;
    report.EngineOptions().NewSilentMode = simSilent;
    TrpPictureView* view = ChartOf(report);
    QByteArray bytes = metafiletest::SampleEmf();
    bytes.append(QByteArray(200 * 1024, '\x11'));
    TrpPicture picture;
    picture.SetData(QStringLiteral("EMF"), bytes);
    view->SetPicture(picture);
    ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'|').toStdString();
    report.PreviewPages()->SaveToFile(whole);
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    const qsizetype at = saved.indexOf("<item stream=\"") + 14 + 300000;
    ASSERT_GT(at, 300014);
    {
        QFile part(cut);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(saved.left(at));
    }
    int pagesBefore = 0;
    int pagesAfter = 0;
    EXPECT_EQ(ShowFile(program,
                       [&](TrpPreviewForm& form) {
                           pagesBefore = form.PreviewControl()->PageCount();
                           form.Button(QStringLiteral("OpenB"))->trigger();
                           pagesAfter = form.PreviewControl()->PageCount();
                       }),
              1);
    EXPECT_EQ(program.user.ui.Messages.join(u'\n').toStdString(),
              QStringLiteral("Подготовленный отчёт «%1» не открыт: файл обрывается на байте %2 посреди длинного значения (рисунка)")
                  .arg(cut)
                  .arg(at)
                  .toStdString());
    EXPECT_EQ(pagesBefore, 1);
    EXPECT_EQ(pagesAfter, pagesBefore);
}

DAX_INSTANTIATE_UNDER_LOCALES(PreviewLongPictures);

// A linked picture file that changes while the run the preview starts reads it (a block at a
// time, the tests' hook called after each): grown by a byte, or rewritten in place, at a few
// megabytes (read into the pages) and past 64 MiB (kept where it stands, read for its
// digests). The preview's run stops and a box names the file, as `prepare` says it on stderr;
// made unreadable meanwhile, the file is read whole through the file already open and nothing
// is said. (Each kind of change on the run itself: LinkedPictureFiles in the engine's tests.)
TEST(PreviewPictures, ALinkedPictureChangedWhileThePreviewsRunReadsItIsSaidInABox)
{
    const QByteArray photograph = testsupport::NoiseImage(1100, 1000, 17, "PNG"); // three blocks and more
    ASSERT_GT(photograph.size(), 3 * 1048576);
    enum class Change { Grown, WrittenOver, Unreadable };
    const struct {
        const char* name;
        Change change;
    } kChanges[] = {{"grown by a byte", Change::Grown}, {"written over in place", Change::WrittenOver},
                    {"made unreadable", Change::Unreadable}};
    for (const bool large : {false, true}) {
        const qint64 length = large ? kMaxPictureBytes + 1 : photograph.size();
        for (const auto& c : kChanges) {
            SCOPED_TRACE(std::string(large ? "past 64 MiB, " : "of a few MB, ") + c.name);
            QTemporaryDir folder;
            const QString file = folder.filePath(large ? QStringLiteral("Большой рисунок.emf") : QStringLiteral("Снимок.png"));
            {
                QFile written(file);
                ASSERT_TRUE(written.open(QIODevice::WriteOnly));
                written.write(large ? metafiletest::SampleEmf().left(108) : photograph);
                ASSERT_TRUE(written.resize(length));
            }
            ProgramPreview program({QStringLiteral("mrOk")});
            TrpPictureView* view = ChartOf(program.report);
            view->FileLink = file;
            bool changed = false;
            TrpPictureSource::SetBlockReadHook([&](qint64 read) {
                if (changed || read >= length)
                    return;
                changed = true;
                QFile other(file);
                switch (c.change) {
                case Change::Grown:
                    ASSERT_TRUE(other.open(QIODevice::Append));
                    other.write("\n");
                    break;
                case Change::WrittenOver:
                    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
                    ASSERT_TRUE(other.seek(length / 2));
                    other.write("written over");
                    break;
                case Change::Unreadable:
                    ASSERT_EQ(::chmod(file.toLocal8Bit().constData(), 0), 0);
                    break;
                }
            });
            const ScopeGuard unhooked([] { TrpPictureSource::SetBlockReadHook(nullptr); });
            EXPECT_EQ(ShowInPreview(program, true, [](TrpPreviewForm&) {}), 1);
            ::chmod(file.toLocal8Bit().constData(), 0644);
            EXPECT_TRUE(changed);
            QStringList boxes;
            for (const ScriptedUi::Prompt& prompt : program.user.ui.Prompts)
                if (prompt.Kind == QStringLiteral("MessageDlg") || prompt.Kind == QStringLiteral("ShowMessage"))
                    boxes << prompt.Text;
            if (c.change == Change::Unreadable) {
                EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
                continue;
            }
            if (boxes.size() != 1) {
                ADD_FAILURE() << boxes.size() << " boxes: " << boxes.join(u'\n').toStdString();
                continue;
            }
            EXPECT_TRUE(boxes[0].contains(QStringLiteral("Файл «%1» не открыт: он изменился, пока его читали").arg(file)))
                << boxes[0].toStdString();
        }
    }
}
