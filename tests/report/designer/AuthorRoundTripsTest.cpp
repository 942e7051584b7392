// What a report author designed must come back as designed, after the program's own start-up:
// objects copied in one report and pasted into another, changes made with the formatting tool
// bars undone and redone, a report that could not be saved elsewhere saved to its own file.
#include "DesignerWindowFixture.h"

#include "report/desktop/ReportDesktop.h"
#include "report/designer/rpDesgnForm.h"

#include "report/core/Services.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QToolButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

QString ModelReport(const char* name)
{
    return QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/") + QString::fromLatin1(name);
}

class AuthorRoundTrips : public testing::Test {
protected:
    // The program's own start-up, as every program with report windows makes it.
    static void SetUpTestSuite() { ReportDesktop::start(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previousUi = &ReportServices::Ui();
        ReportServices::SetUi(&ui);
    }

    void TearDown() override
    {
        for (auto& window : windows)
            window->CloseNow();
        windows.clear();
        ReportServices::SetUi(previousUi);
    }

    // A designer window on a report of its own, as the preview opens one.
    TrpDesignerForm& Open()
    {
        reports.push_back(std::make_unique<TrpReport>());
        TrpReport& report = *reports.back();
        report.IniFile = folder.filePath(QStringLiteral("designer.ini"));
        windows.push_back(ShowDesigner(report));
        return *windows.back();
    }

    void Trigger(TrpDesignerForm& form, const char* action) { TriggerDesignerCommand(form, action); }

    // The open dialog answered with a report file, then its first report page shown.
    void OpenFile(TrpDesignerForm& form, const QString& path)
    {
        ui.Files = QStringList{path};
        Trigger(form, "OpenCmd");
        ASSERT_TRUE(ui.Files.isEmpty());
        form.SetTabIndex(2);
        QApplication::processEvents();
    }

    void Select(TrpDesignerForm& form, TrpComponent* object)
    {
        ASSERT_NE(object, nullptr);
        form.SelectedObjects().clear();
        form.SelectedObjects().emplace_back(object);
        form.SelectionChanged(nullptr);
        QApplication::processEvents();
    }

    QTemporaryDir folder;
    DialogUi ui;
    IUiService* previousUi = nullptr;
    std::vector<std::unique_ptr<TrpReport>> reports;
    std::vector<std::unique_ptr<TrpDesignerForm>> windows;
};

// The model report with one picture view (Picture2) showing a picture of its own.
QString ReportWithAnotherPicture(const QTemporaryDir& folder)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    TrpReport report;
    report.LoadFromFile(ModelReport("views.zi3"));
    auto* picture = dynamic_cast<TrpPictureView*>(report.FindObject(QStringLiteral("Picture2")));
    if (picture == nullptr)
        return QString();
    picture->Picture().SetData(QStringLiteral("PNG"), png);
    const QString path = folder.filePath(QStringLiteral("other-picture.zi3"));
    report.SaveToFile(path);
    return path;
}

// The clipboard text names a picture by its number in the window's picture store, which
// opening another report emptied and filled anew: the picture pasted there was blank (or
// another of that report's pictures), and in another window it was a picture of that window's
// report. Each road pastes the picture copied.
TEST_F(AuthorRoundTrips, APastedPictureIsThePictureCopied)
{
    const QString otherPicture = ReportWithAnotherPicture(folder);
    ASSERT_FALSE(otherPicture.isEmpty());
    TrpDesignerForm& form = Open();
    TrpReport& report = *form.Report();
    OpenFile(form, ModelReport("views.zi3"));
    auto* source = dynamic_cast<TrpPictureView*>(report.FindObject(QStringLiteral("Picture2")));
    ASSERT_NE(source, nullptr);
    const QByteArray copied = source->Picture().Data();
    ASSERT_FALSE(copied.isEmpty());
    Select(form, source);
    Trigger(form, "CopyCmd");

    const auto pasted = [&](TrpDesignerForm& into, TrpReport& target) {
        Trigger(into, "PasteCmd");
        EXPECT_EQ(into.SelectedObjects().size(), 1u);
        auto* picture = into.SelectedObjects().empty()
                            ? nullptr
                            : dynamic_cast<TrpPictureView*>(into.SelectedObjects().front().data());
        EXPECT_NE(picture, nullptr);
        EXPECT_EQ(picture != nullptr ? picture->Report() : nullptr, &target);
        return picture != nullptr ? picture->Picture().Data() : QByteArray();
    };
    // Into a report without pictures, opened in the same window.
    OpenFile(form, ModelReport("page-objects.zi3"));
    EXPECT_TRUE(pasted(form, report) == copied) << "a report without pictures";
    // Into a report with other pictures, opened in the same window.
    OpenFile(form, otherPicture);
    EXPECT_TRUE(pasted(form, report) == copied) << "a report with other pictures";
    // Into another designer window on a report with other pictures.
    TrpDesignerForm& secondForm = Open();
    OpenFile(secondForm, otherPicture);
    EXPECT_TRUE(pasted(secondForm, *secondForm.Report()) == copied) << "another window";
}

// The system clipboard is shared with designers of other programs, each numbering pictures in
// a store of its own: a picture copied in one was pasted in another as that program's picture
// of the same number (or blank). The pictures now travel beside the text; a text that comes
// without them, or with bytes that are no pictures, gets no picture rather than another one.
TEST_F(AuthorRoundTrips, APictureCopiedInAnotherProgramIsPastedAsCopied)
{
    const QString otherPicture = ReportWithAnotherPicture(folder);
    ASSERT_FALSE(otherPicture.isEmpty());
    TrpDesignerForm& elsewhere = Open();
    OpenFile(elsewhere, ModelReport("views.zi3"));
    auto* source = dynamic_cast<TrpPictureView*>(elsewhere.Report()->FindObject(QStringLiteral("Picture2")));
    ASSERT_NE(source, nullptr);
    const QByteArray copied = source->Picture().Data();
    ASSERT_FALSE(copied.isEmpty());
    Select(elsewhere, source);
    Trigger(elsewhere, "CopyCmd");
    // What the other program leaves on the clipboard.
    const QMimeData* left = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(left, nullptr);
    std::vector<std::pair<QString, QByteArray>> contents;
    for (const QString& format : left->formats())
        contents.emplace_back(format, left->data(format));

    TrpDesignerForm& form = Open();
    OpenFile(form, otherPicture);
    auto* own = dynamic_cast<TrpPictureView*>(form.Report()->FindObject(QStringLiteral("Picture2")));
    ASSERT_NE(own, nullptr);
    const QByteArray ownPicture = own->Picture().Data();
    ASSERT_NE(ownPicture, copied);
    const QString picturesFormat = QStringLiteral("application/x-daxconfig-clipboard-pictures");
    const struct {
        const char* what;
        std::optional<QByteArray> pictures; // in place of the ones carried
        QByteArray expected;
    } cases[] = {{"as left", std::nullopt, copied},
                 {"without the pictures", QByteArray(), QByteArray()},
                 {"with damaged pictures", QByteArray("<pictures><item stream=\"zz\"/></pictures>"), QByteArray()}};
    for (const auto& c : cases) {
        // This program copied its own picture first: its store now numbers that one.
        Select(form, own);
        Trigger(form, "CopyCmd");
        auto* data = new QMimeData();
        for (const auto& [format, bytes] : contents)
            data->setData(format, bytes);
        if (c.pictures && c.pictures->isEmpty())
            data->removeFormat(picturesFormat);
        else if (c.pictures)
            data->setData(picturesFormat, *c.pictures);
        QGuiApplication::clipboard()->setMimeData(data);
        Trigger(form, "PasteCmd");
        ASSERT_EQ(form.SelectedObjects().size(), 1u);
        auto* pasted = dynamic_cast<TrpPictureView*>(form.SelectedObjects().front().data());
        ASSERT_NE(pasted, nullptr);
        EXPECT_NE(pasted, own);
        EXPECT_TRUE(pasted->Picture().Data() == c.expected) << c.what;
        EXPECT_TRUE(own->Picture().Data() == ownPicture);
    }
}

// The formatting tool bars report their changes as the window's own, which left Undo and Redo
// as they were: the first change after opening a report could not be undone (Undo stayed
// disabled), and after an undo Redo stayed enabled over an emptied redo list.
TEST_F(AuthorRoundTrips, AToolBarChangeCanBeUndoneAndRedoneAtOnce)
{
    TrpDesignerForm& form = Open();
    TrpReport& report = *form.Report();
    OpenFile(form, ModelReport("views.zi3"));
    // Undo and redo read the report anew: the memo is looked up each time.
    const auto memo = [&] { return dynamic_cast<TrpMemoView*>(report.FindObject(QStringLiteral("AlignMemo1"))); };
    const auto bold = [&] { return memo() != nullptr && (memo()->Font().Style() & kFontStyleBold) != 0; };
    ASSERT_NE(memo(), nullptr);
    ASSERT_FALSE(bold());
    Select(form, memo());
    const auto press = [&](const char* button) {
        auto* control = form.findChild<QToolButton*>(QString::fromLatin1(button));
        ASSERT_NE(control, nullptr) << button;
        control->click();
        QApplication::processEvents();
    };
    press("BoldB");
    ASSERT_TRUE(bold());
    EXPECT_TRUE(form.Action(QStringLiteral("UndoCmd"))->isEnabled());
    Trigger(form, "UndoCmd");
    EXPECT_FALSE(bold());
    Trigger(form, "RedoCmd");
    EXPECT_TRUE(bold());
    Trigger(form, "UndoCmd");
    EXPECT_FALSE(bold());
    // A new change empties the redo list: Redo has nothing left to do.
    Select(form, memo());
    ASSERT_TRUE(form.Action(QStringLiteral("RedoCmd"))->isEnabled());
    press("ItalicB");
    EXPECT_FALSE(form.Action(QStringLiteral("RedoCmd"))->isEnabled());
    EXPECT_TRUE(form.Action(QStringLiteral("UndoCmd"))->isEnabled());
}

// Save As into a folder that cannot take the file told why, and yet the report took that name:
// Save went on failing there (the caption still named the report's own file), and the changes
// never reached the file the report came from. The report keeps its file until another is
// written; Save then writes the change there.
TEST_F(AuthorRoundTrips, AReportThatCouldNotBeSavedElsewhereIsSavedToItsOwnFile)
{
    const QString own = folder.filePath(QStringLiteral("own.zi3"));
    ASSERT_TRUE(QFile::copy(ModelReport("views.zi3"), own));
    QFile blocker(folder.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString elsewhere[] = {folder.filePath(QStringLiteral("no-such-folder/report.zi3")),
                                 folder.filePath(QStringLiteral("a-file/report.zi3"))};
    TrpDesignerForm& form = Open();
    TrpReport& report = *form.Report();
    OpenFile(form, own);
    const QString caption = form.windowTitle();
    const auto memo = [&] { return dynamic_cast<TrpMemoView*>(report.FindObject(QStringLiteral("AlignMemo1"))); };
    ASSERT_NE(memo(), nullptr);
    Select(form, memo());
    form.findChild<QToolButton*>(QStringLiteral("BoldB"))->click();
    QApplication::processEvents();
    for (const QString& name : elsewhere) {
        ui.Errors.clear();
        ui.Files = QStringList{name};
        Trigger(form, "SaveAsCmd");
        ASSERT_EQ(ui.Errors.size(), 1) << name.toStdString();
        EXPECT_TRUE(ui.Errors.front().contains(name)) << ui.Errors.front().toStdString();
        EXPECT_FALSE(QFileInfo::exists(name));
        EXPECT_EQ(report.FileName().toStdString(), own.toStdString());
        EXPECT_EQ(form.windowTitle(), caption);
        EXPECT_TRUE(form.Action(QStringLiteral("SaveCmd"))->isEnabled());
    }
    ui.Errors.clear();
    Trigger(form, "SaveCmd");
    EXPECT_TRUE(ui.Errors.isEmpty()) << ui.Errors.join(u'|').toStdString();
    TrpReport saved;
    ASSERT_TRUE(saved.LoadFromFile(own));
    auto* savedMemo = dynamic_cast<TrpMemoView*>(saved.FindObject(QStringLiteral("AlignMemo1")));
    ASSERT_NE(savedMemo, nullptr);
    EXPECT_NE(savedMemo->Font().Style() & kFontStyleBold, 0);
}

} // namespace
