// The designer's windows as a report author sees them: menus with their separators and without
// tick boxes on plain commands, texts that are not cut, tool bars in their order and look, the
// designer component's gradient and the side windows' collapse grips.

#include "DesignerWindowFixture.h"
#include "DialogTestSupport.h"
#include "FontMatch.h"
#include "MetafileBytes.h"

#include "report/designer/rpAbout.h"
#include "report/designer/rpDataTree.h"
#include "report/designer/rpDesgn.h"
#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpDock.h"
#include "report/designer/rpFontDialog.h"
#include "report/designer/rpInsp.h"
#include "report/designer/rpPictureEditor.h"
#include "report/designer/rpWizardStd.h"
#include "report/desktop/ReportDesktop.h"
#include "report/engine/ui/rpCtrls.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpFontResolver.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class AuthorLooks : public DesignerWindowFixture {};

// A text shown whole in a widget of the given width (less the frame and padding the style adds).
bool Fits(const QFontMetrics& metrics, const QString& text, int width)
{
    return metrics.horizontalAdvance(text) <= width;
}

TEST_F(AuthorLooks, MemoContextMenuKeepsItsSeparatorsAndTicksOnlyItsSwitches)
{
    Open();
    Select(memo);
    auto* popup = form->findChild<QMenu*>(QStringLiteral("PagePopup"));
    ASSERT_NE(popup, nullptr);
    emit popup->aboutToShow();
    // The memo editor's items in their order, "-" for a separator; then the view's switches.
    QStringList items;
    bool inEditorItems = false;
    for (QAction* item : popup->actions()) {
        if (!item->property("editorItem").toBool()) {
            if (inEditorItems)
                break;
            continue;
        }
        inEditorItems = true;
        items << (item->isSeparator() ? QStringLiteral("-")
                                      : item->text() + (item->isCheckable() ? QStringLiteral(" [ ]") : QString()));
    }
    const QStringList expected = {
        QStringLiteral("Форматирование..."),          QStringLiteral("Очистить текст"),
        QStringLiteral("-"),                          QStringLiteral("Автоширина [ ]"),
        QStringLiteral("Переносить слова [ ]"),        QStringLiteral("Скрывать повторяющиеся [ ]"),
        QStringLiteral("Скрывать нули [ ]"),           QStringLiteral("Выражения в тексте [ ]"),
        QStringLiteral("HTML-тэги в тексте [ ]"),      QStringLiteral("-"),
        QStringLiteral("Растягиваемый [ ]"),           QStringLiteral("Растягивание до макс.высоты [ ]"),
        QStringLiteral("Смещаемый [ ]"),               QStringLiteral("Смещаемый при перекрытии [ ]"),
        QStringLiteral("Видимый [ ]"),                 QStringLiteral("Печатаемый [ ]")};
    EXPECT_EQ(items, expected);
    // A second opening has the same items, not twice the separators.
    emit popup->aboutToShow();
    int separators = 0;
    for (QAction* item : popup->actions())
        separators += item->property("editorItem").toBool() && item->isSeparator() ? 1 : 0;
    EXPECT_EQ(separators, 2);
    popup->popup(QPoint(100, 100));
    QApplication::processEvents();
    SaveScreenshot(*popup, QStringLiteral("memo-context-menu"));
    popup->hide();
}

TEST_F(AuthorLooks, ZoomListShowsWholePageWhole)
{
    Open();
    auto* scale = form->findChild<QComboBox*>(QStringLiteral("ScaleCB"));
    ASSERT_NE(scale, nullptr);
    const int whole = scale->findText(QStringLiteral("Страница целиком"));
    ASSERT_GE(whole, 0);
    scale->showPopup();
    QApplication::processEvents();
    QAbstractItemView* list = scale->view();
    const QRect item = list->visualRect(list->model()->index(whole, 0));
    EXPECT_TRUE(Fits(list->fontMetrics(), scale->itemText(whole), item.width() - 8))
        << item.width() << " px for " << list->fontMetrics().horizontalAdvance(scale->itemText(whole)) << " px";
    SaveScreenshot(*list->window(), QStringLiteral("zoom-list"));
    scale->hidePopup();
}

TEST_F(AuthorLooks, CodeToolBarHoldsItsControlsInTheirOrder)
{
    Open();
    auto* bar = form->findChild<QToolBar*>(QStringLiteral("CodeTB"));
    ASSERT_NE(bar, nullptr);
    QStringList names;
    for (QAction* action : bar->actions()) {
        if (QWidget* widget = bar->widgetForAction(action))
            names << widget->objectName();
    }
    EXPECT_EQ(names, (QStringList{"LangL", "LangCB", "OpenScriptB", "SaveScriptB", "RunScriptB", "RunToCursorB",
                                  "StepScriptB", "StopScriptB", "EvaluateB", "BreakPointB"}));
}

TEST_F(AuthorLooks, DesignerComponentGradientIsDrawnBehindTheToolBars)
{
    TrpDesigner component;
    component.Gradient = true;
    component.GradientStart = 0x0000FF;  // red
    component.GradientEnd = 0xFF0000;    // blue
    Open();
    for (const char* name : {"StandardTB", "TextTB", "CodeTB"}) {
        SCOPED_TRACE(name);
        auto* bar = form->findChild<QToolBar*>(QString::fromLatin1(name));
        ASSERT_NE(bar, nullptr);
        bar->resize(bar->sizeHint());
        const QImage picture = bar->grab().toImage();
        SaveScreenshot(*bar, QStringLiteral("gradient-") + QString::fromLatin1(name));
        // The far right end of the bar holds no button: the background shows there.
        const int x = picture.width() - 3;
        const QColor top = picture.pixelColor(x, 1);
        const QColor bottom = picture.pixelColor(x, picture.height() - 2);
        EXPECT_GT(top.red(), top.blue()) << top.name().toStdString();
        EXPECT_GT(bottom.blue(), bottom.red()) << bottom.name().toStdString();
    }
    SaveScreenshot(*form, QStringLiteral("designer-gradient"));
}

TEST_F(AuthorLooks, DockSiteGripCollapsesAndRestoresTheSiteByMouse)
{
    Open(QSize(1200, 800));
    for (const char* name : {"LeftDockSite2", "RightDockSite"}) {
        SCOPED_TRACE(name);
        auto* site = form->findChild<TrpDockSite*>(QString::fromLatin1(name));
        ASSERT_NE(site, nullptr);
        ASSERT_FALSE(site->DockedClients().empty());
        auto* grip = form->findChild<QWidget*>(QString::fromLatin1(name) + QStringLiteral("Splitter"));
        ASSERT_NE(grip, nullptr);
        EXPECT_TRUE(grip->isVisible());
        EXPECT_EQ(grip->cursor().shape(), Qt::PointingHandCursor);
        // The grip lies on the site's inner edge, beside its windows.
        QDockWidget* dock = site->DockedClients().front();
        const int edge = site->Area() == Qt::LeftDockWidgetArea ? dock->geometry().right() + 1
                                                                 : dock->geometry().left() - grip->width();
        EXPECT_EQ(grip->x(), edge);
        const int open = site->Size();
        ASSERT_GT(open, 0);

        QTest::mouseClick(grip, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(site->Collapsed());
        EXPECT_EQ(site->SavedSize(), open);
        for (QDockWidget* client : site->DockedClients())
            EXPECT_FALSE(client->isVisible());
        // The grip stays where a person can click it again.
        EXPECT_TRUE(grip->isVisible());
        EXPECT_TRUE(form->rect().contains(grip->geometry()));

        QTest::mouseClick(grip, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(site->Collapsed());
        EXPECT_TRUE(dock->isVisible());
        EXPECT_NEAR(site->Size(), open, 2);
    }
    SaveScreenshot(*form, QStringLiteral("dock-grips"));
}

// A left site closed by its grip, or by hiding both its windows from the View menu, is closed
// again after the designer is closed and opened: its grip lies at the left edge, apart from the
// right site's grip (which still answers), and a click brings the windows back at the width they
// had, which the next opening keeps.
TEST_F(AuthorLooks, ClosedDockSiteStaysClosedAcrossARestartAndOpensByItsGrip)
{
    const auto grip = [this](const char* site) {
        return form->findChild<QWidget*>(QString::fromLatin1(site) + QStringLiteral("Splitter"));
    };
    const auto site = [this](const char* name) { return form->DockSite(QString::fromLatin1(name)); };
    const auto reopen = [this] {
        form->CloseNow();
        form.reset();
        Open(QSize(1200, 800));
    };
    for (const bool viewMenu : {false, true}) {
        SCOPED_TRACE(viewMenu ? "View menu" : "grip");
        report.IniFile = folder.filePath(viewMenu ? QStringLiteral("menu.ini") : QStringLiteral("grip.ini"));
        Open(QSize(1200, 800));
        const int open = site("LeftDockSite2")->Size();
        ASSERT_GT(open, 0);
        if (viewMenu) {
            form->Action(QStringLiteral("InspectorTBCmd"))->trigger();
            form->Action(QStringLiteral("ReportTreeTBCmd"))->trigger();
        } else {
            QTest::mouseClick(grip("LeftDockSite2"), Qt::LeftButton);
        }
        QApplication::processEvents();
        ASSERT_TRUE(site("LeftDockSite2")->Collapsed());

        reopen();
        TrpDockSite* left = site("LeftDockSite2");
        EXPECT_TRUE(left->Collapsed());
        EXPECT_EQ(left->Size(), 0);
        EXPECT_EQ(left->SavedSize(), open);
        QWidget* leftGrip = grip("LeftDockSite2");
        QWidget* rightGrip = grip("RightDockSite");
        ASSERT_TRUE(leftGrip->isVisible());
        ASSERT_TRUE(rightGrip->isVisible());
        EXPECT_FALSE(leftGrip->geometry().intersects(rightGrip->geometry()));
        EXPECT_LT(leftGrip->geometry().right(), form->width() / 2);
        EXPECT_GT(rightGrip->geometry().left(), form->width() / 2);
        SaveScreenshot(*form, viewMenu ? QStringLiteral("dock-closed-by-menu-reopened")
                                       : QStringLiteral("dock-closed-by-grip-reopened"));

        // The right grip is not covered: it closes and opens its own site.
        QTest::mouseClick(rightGrip, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(site("RightDockSite")->Collapsed());
        QTest::mouseClick(grip("RightDockSite"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(site("RightDockSite")->Collapsed());

        // One click opens the left site with both its windows at their width.
        QTest::mouseClick(leftGrip, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(left->Collapsed());
        for (const char* name : {"InspectorDock", "ReportTreeDock"})
            EXPECT_TRUE(form->Dock(QString::fromLatin1(name))->isVisible()) << name;
        EXPECT_NEAR(left->Size(), open, 2);
        EXPECT_TRUE(form->Action(QStringLiteral("InspectorTBCmd"))->isChecked());

        reopen();
        EXPECT_FALSE(site("LeftDockSite2")->Collapsed());
        EXPECT_NEAR(site("LeftDockSite2")->Size(), open, 2);
        form->CloseNow();
        form.reset();
    }
}

// The about box the Help menu opens shows the library's logo, its name with the
// registered-trade-mark sign after it and the version under it, everything inside the box.
TEST_F(AuthorLooks, AboutBoxShowsTheLogoAndTheTradeMarkSign)
{
    Open();
    bool shown = false;
    modal.Then<TrpAboutForm>([&](TrpAboutForm& about) {
        shown = true;
        about.show();
        QApplication::processEvents();
        const auto label = [&about](const char* name) { return about.findChild<QLabel*>(QString::fromLatin1(name)); };
        const auto place = [&about](const QWidget* widget) {
            return QRect(widget->mapTo(&about, QPoint(0, 0)), widget->size());
        };
        QLabel* logo = label("Image1");
        ASSERT_NE(logo, nullptr);
        const QImage picture = logo->pixmap().toImage();
        ASSERT_FALSE(picture.isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 4);
        QLabel* name = label("Label1");
        QLabel* mark = label("Label10");
        QLabel* version = label("Label2");
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->text(), QStringLiteral("®"));
        for (QLabel* shownLabel : {logo, name, mark, version, label("Label3")}) {
            EXPECT_TRUE(shownLabel->isVisible()) << shownLabel->objectName().toStdString();
            EXPECT_TRUE(about.rect().contains(place(shownLabel))) << shownLabel->objectName().toStdString();
        }
        EXPECT_LT(place(logo).right(), place(name).left());
        EXPECT_LE(place(name).right(), place(mark).left());
        EXPECT_LT(place(mark).top(), place(name).center().y());
        EXPECT_GT(place(version).top(), place(name).top());
        SaveScreenshot(about, QStringLiteral("designer-about-logo"));
        about.accept();
    });
    TriggerDesignerCommand(*form, "AboutCmd");
    EXPECT_TRUE(shown);
}

// The data tree's hint of a report without data is whole and stands clear of the check boxes
// under it ("Вставлять поле" ...): in the designer as `rptool design` opens it on a screen of
// 1366 x 768, and in narrow tool windows. (At 1366 x 768 the hint ran under "Вставлять поле".)
TEST_F(AuthorLooks, DataTreeNoDataHintIsWholeAndClearOfTheCheckBoxes)
{
    Open(QSize(1280, 720));
    TrpDataTreeForm* tree = form->DataTree();
    ASSERT_NE(tree, nullptr);
    auto* dock = form->findChild<QDockWidget*>(QStringLiteral("DataTreeDock"));
    ASSERT_NE(dock, nullptr);
    const QSize sizes[] = {QSize(), QSize(143, 400), QSize(200, 400)}; // none: as the window has it
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.isValid() ? std::to_string(size.width()) + " x " + std::to_string(size.height())
                                    : std::string("as the window opens"));
        if (size.isValid())
            tree->resize(size);
        tree->UpdateItems();
        QApplication::processEvents();
        QLabel* hint = nullptr;
        for (QLabel* label : tree->findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("Нет данных")))
                hint = label;
        }
        ASSERT_NE(hint, nullptr);
        ASSERT_TRUE(hint->isVisibleTo(tree));
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()))
            << "the wrapped hint needs " << hint->heightForWidth(hint->width()) << " px";
        ASSERT_TRUE(tree->CBPanel->isVisibleTo(tree));
        const int hintBottom = hint->mapTo(tree, QPoint(0, hint->height())).y();
        for (QCheckBox* box : {tree->InsFieldCB, tree->InsCaptionCB, tree->SortCB}) {
            EXPECT_LE(hintBottom, box->mapTo(tree, QPoint()).y()) << box->text().toStdString();
            EXPECT_TRUE(tree->rect().contains(QRect(box->mapTo(tree, QPoint()), box->size())))
                << box->text().toStdString();
        }
    }
    SaveScreenshot(*tree, QStringLiteral("data-tree-no-data"));
}

// The extent of a sample report's memos, as the wizard's preview draws them 10 pixels in.
QSize SampleExtent(TrpReport& sample)
{
    QRectF extent;
    for (TrpComponent* object : sample.AllObjects()) {
        if (auto* memoView = dynamic_cast<TrpCustomMemoView*>(object))
            extent = extent.united(QRectF(memoView->AbsLeft(), memoView->AbsTop(), memoView->Width(), memoView->Height()));
    }
    return QSize(static_cast<int>(std::ceil(extent.right())) + 10, static_cast<int>(std::ceil(extent.bottom())) + 10);
}

TEST_F(AuthorLooks, WizardPreviewsShowTheirSamplesWhole)
{
    Open();
    TrpStdWizardForm wizard(form.get(), false);
    wizard.FormShow();
    wizard.show();
    for (bool tabular : {true, false}) {
        SCOPED_TRACE(tabular ? "tabular" : "columnar");
        wizard.Pages->setCurrentWidget(wizard.LayoutTab);
        (tabular ? wizard.TabularRB : wizard.ColumnarRB)->setChecked(true);
        QApplication::processEvents();
        QWidget* preview = wizard.findChild<QWidget*>(QStringLiteral("LayoutPB"));
        ASSERT_NE(preview, nullptr);
        const QSize extent = SampleExtent(wizard.LayoutReport());
        EXPECT_GE(preview->width(), extent.width());
        EXPECT_GE(preview->height(), extent.height());
        SaveScreenshot(wizard, tabular ? QStringLiteral("wizard-layout-tabular") : QStringLiteral("wizard-layout-columnar"));
    }
    wizard.Pages->setCurrentWidget(wizard.StyleTab);
    QApplication::processEvents();
    QWidget* preview = wizard.findChild<QWidget*>(QStringLiteral("StylePB"));
    ASSERT_NE(preview, nullptr);
    const QSize extent = SampleExtent(wizard.StyleReport());
    EXPECT_GE(preview->width(), extent.width());
    EXPECT_GE(preview->height(), extent.height());
    SaveScreenshot(wizard, QStringLiteral("wizard-style"));
}

TEST_F(AuthorLooks, InspectorNamesAreWholeAtTheDefaultWidth)
{
    Open();
    Select(memo);
    TrpObjectInspector* inspector = form->Inspector();
    ASSERT_NE(inspector, nullptr);
    auto* dock = form->findChild<QDockWidget*>(QStringLiteral("InspectorDock"));
    ASSERT_NE(dock, nullptr);
    EXPECT_GE(dock->width(), 198);
    // Every name of a memo's properties fits left of the border, 13 pixels in as the grid
    // draws them (bold for the five main ones), and the values keep room right of it.
    QFont bold = inspector->font();
    bold.setBold(true);
    const QStringList boldNames = {"Name", "Width", "Height", "Left", "Top"};
    int rows = 0;
    for (int row = 0; row < inspector->VisibleRowCount(); ++row) {
        const QString name = inspector->RowName(row);
        const QFontMetrics metrics(boldNames.contains(name) ? bold : inspector->font());
        EXPECT_LE(13 + inspector->RowLevel(row) * 12 + metrics.horizontalAdvance(name), inspector->SplitterPos() - 1)
            << name.toStdString();
        ++rows;
    }
    EXPECT_GT(rows, 20);
    EXPECT_GE(inspector->width() - inspector->SplitterPos(), 60);
    SaveScreenshot(*inspector, QStringLiteral("inspector-default"));
}

TEST_F(AuthorLooks, InspectorKeepsTheBorderAPersonPlaced)
{
    Open();
    form->Inspector()->SetSplitterPos(70);
    form->CloseNow();
    form.reset();
    Open();
    Select(memo);
    EXPECT_EQ(form->Inspector()->SplitterPos(), 70);
}

TEST_F(AuthorLooks, PictureEditorToolBarShowsPicturesOnly)
{
    Open();
    TrpPictureEditorForm editor(form.get(), form.get());
    auto* bar = editor.findChild<QToolBar*>(QStringLiteral("ToolBar"));
    ASSERT_NE(bar, nullptr);
    int buttons = 0;
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (button->objectName().isEmpty() || !button->objectName().endsWith(u'B'))
            continue;
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_NE(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
        EXPECT_FALSE(button->toolTip().isEmpty());
        ++buttons;
    }
    EXPECT_EQ(buttons, 6);
    editor.show();
    QApplication::processEvents();
    SaveScreenshot(editor, QStringLiteral("picture-editor"));
}

// A picture the designer cannot draw (a metafile cut short): the placeholder on the page, and
// its reason on the status line once the page is painted, never a box; told once.
TEST_F(AuthorLooks, APictureThatCannotBeDrawnIsToldOnTheStatusLineAfterThePaint)
{
    auto* picture = new TrpPictureView(band);
    picture->SetName(QStringLiteral("Broken"));
    picture->SetBounds(200, 10, 200, 80);
    TrpPicture broken;
    broken.SetData(QStringLiteral("EMF"), metafiletest::SampleEmf().left(200));
    picture->SetPicture(broken);
    Open();
    QWidget* workspace = form->Workspace();
    const QImage drawn = workspace->grab().toImage();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    int grey = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            grey += drawn.pixel(x, y) == qRgb(0xE8, 0xE8, 0xE8);
    EXPECT_GT(grey, 3000);
    const QString told = form->statusBar()->currentMessage();
    EXPECT_TRUE(told.startsWith(QStringLiteral("Рисунок-метафайл «Broken» (EMF) не будет нарисован: файл обрывается на записи ")))
        << told.toStdString();
    EXPECT_TRUE(modal.ui.Errors.isEmpty()) << modal.ui.Errors.join(u'|').toStdString();
    // Once: painting the page again tells nothing more.
    form->statusBar()->clearMessage();
    workspace->grab();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(form->statusBar()->currentMessage().isEmpty());
}

// The picture editor on a picture it cannot draw: the placeholder in its place and the reason
// beside the picture's size, without a box.
TEST_F(AuthorLooks, PictureEditorShowsWhyAPictureIsThePlaceholder)
{
    Open();
    TrpPictureEditorForm editor(form.get(), form.get());
    TrpPicture broken;
    broken.SetData(QStringLiteral("EMF"), metafiletest::SampleEmf().left(200));
    editor.SetPicture(broken, QStringLiteral("Logo"));
    editor.resize(400, 300);
    editor.show();
    QApplication::processEvents();
    EXPECT_EQ(editor.StatusText(), QStringLiteral("200 x 100"));
    EXPECT_TRUE(editor.RefusalText().startsWith(
        QStringLiteral("Рисунок-метафайл «Logo» (EMF) не будет нарисован: файл обрывается на записи ")))
        << editor.RefusalText().toStdString();
    const QImage shown = editor.Image->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(shown.width() / 4, shown.height() / 8), qRgb(0xE8, 0xE8, 0xE8));
    EXPECT_TRUE(modal.ui.Errors.isEmpty());
}

// A damaged copy of DejaVu Serif in a font folder of the user's, which fontconfig sorts before
// the installed file (its revision is newer): the designer draws the page's memo in the sound
// file and names the damaged one, once, in its status line, as the preview does.
class DesignerFonts : public DesignerWindowFixture {};

TEST_F(DesignerFonts, ADamagedFontFileIsNamedInTheStatusLine)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS();
    testsupport::PrivateFonts fonts;
    const QString damaged = fonts.AddDamagedDejaVuSerif();
    ASSERT_EQ(testsupport::FcMatch("DejaVu Serif", false, false, fonts.Environment()).File, damaged.toStdString());
    fonts.UseInThisProcess();
    ReportDesktop::start();
    memo->SetBounds(40, 10, 300, 30);
    memo->SetText(QStringLiteral("Показания за сутки"));
    memo->Font().SetName(QStringLiteral("DejaVu Serif"));
    Open();
    form->grab();
    QApplication::processEvents();

    auto* panel = form->findChild<QLabel*>(QStringLiteral("StatusBarPanel3"));
    ASSERT_NE(panel, nullptr);
    const QString status = form->StatusText(3);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(status.count(damaged), 1) << status.toStdString();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Файл шрифта «%1» пропущен: ").arg(damaged)))
        << status.toStdString();
}

// Memos of letters no installed face draws (Chinese, Japanese and Korean, a Thai word,
// Devanagari, and two symbols only a colour face has: the colour-only face of
// make_test_fonts.py "colour" in a font folder of the user's), in a designer window of its
// usual size: its status line says that letters cannot be drawn and names the packages that
// would draw them, in words its font draws, within its width; the tool tip names every script
// with its letters as the memo has them; the colour face is never called a damaged file.
TEST_F(DesignerFonts, LettersNoFaceDrawsAreSaidInTheStatusLine)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS();
    testsupport::PrivateFonts fonts;
    const testsupport::ProgramRun made = testsupport::RunProgram(
        {"/usr/bin/python3", DAX_EXPORT_TOOLS "/make_test_fonts.py", fonts.File("fonts"), "colour"});
    ASSERT_EQ(made.status, 0) << made.err;
    fonts.UseInThisProcess();
    ReportDesktop::start();
    const struct {
        const char* Text;
        const char* Scripts;
    } memos[] = {{"中文字", "китайские иероглифы"},
                 {"かな 한글", "японские, корейские"},
                 {"สวัสดีครับ", "тайские"},
                 {"नमस्ते", "деванагари"},
                 {"⌚🧡", "символы"}};
    for (int i = 0; i < int(std::size(memos)); ++i) {
        auto* view = i == 0 ? memo : new TrpMemoView(band);
        view->SetName(QStringLiteral("Memo%1").arg(i + 1));
        view->SetBounds(40, 10 + 30 * i, 300, 25);
        view->SetText(QString::fromUtf8(memos[i].Text));
        view->Font().SetName(QStringLiteral("DejaVu Sans"));
    }
    testing::internal::CaptureStderr();
    Open();
    form->grab();
    QApplication::processEvents();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    auto* panel = form->findChild<QLabel*>(QStringLiteral("StatusBarPanel3"));
    ASSERT_NE(panel, nullptr);
    const QString status = panel->text();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(status), panel->contentsRect().width()) << status.toStdString();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Нечем нарисовать буквы"))) << status.toStdString();
    for (const char* package : {"fonts-wqy-zenhei", "fonts-noto-core"})
        EXPECT_TRUE(status.contains(QString::fromLatin1(package))) << status.toStdString();
    const QFontMetrics metrics(panel->font());
    for (const uint code : status.toUcs4())
        EXPECT_TRUE(metrics.inFontUcs4(code)) << "U+" << std::hex << code << " in " << status.toStdString();
    for (const auto& m : memos) {
        const QString named = QStringLiteral("Буквы «%1» (%2) нечем нарисовать: ")
                                  .arg(QString::fromUtf8(m.Text), QString::fromUtf8(m.Scripts));
        EXPECT_EQ(panel->toolTip().count(named), 1) << panel->toolTip().toStdString();
        EXPECT_EQ(err.count(named), 1) << err.toStdString();
    }
    EXPECT_FALSE(err.contains(QStringLiteral("пропущен"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("IndexToLocation"))) << err.toStdString();
}

// The designer's font list on a machine with families of two foundries (a family of the test's
// own made twice, from a DejaVu face and from a Liberation face, which Qt's own list names with
// their foundries), families installed only in other outlines than TrueType and a TrueType
// family that a configuration of fontconfig's draws as another (as a user's own fonts.conf
// may): each family once by its plain name, marked TrueType, each drawn as itself (fc-match
// gives a TrueType face of that very family), none of the others; a foundry-qualified name
// resolves to its family. The font dialog offers the very same entries.
TEST_F(DesignerFonts, TheFontListOffersEachFamilyOnceByItsNameAndAsItDraws)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS();
    testsupport::PrivateFonts fonts;
    fonts.AddRegularOnlyFamily(QStringLiteral("Dax Twin"));
    fonts.AddRegularOnlyFamily(QStringLiteral("Dax Twin Second"),
                               QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
    // The second file is renamed to the first's family in place, so the family has two foundries.
    {
        const testsupport::ProgramRun run = testsupport::RunProgram(
            {"/usr/bin/python3", "-c",
             "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
             "for r in f['name'].names:\n    if r.nameID in (1, 3, 4, 6):\n"
             "        r.string = str(r).replace('Dax Twin Second', 'Dax Twin').replace('DaxTwinSecond', 'DaxTwin2')\n"
             "f.save(sys.argv[1])\n",
             fonts.File("fonts/DaxTwinSecond-Regular.ttf")});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // "Dax Redirected" is drawn as DejaVu Serif, and C059 (CFF and Type 1 only) as "Dax
    // Redirected", a family the list does not offer either.
    fonts.AddRegularOnlyFamily(QStringLiteral("Dax Redirected"));
    const auto prefer = [&](const char* family, const char* instead) {
        fonts.AddConfiguration(QByteArray("<match target=\"pattern\"><test name=\"family\"><string>") + family +
                               "</string></test><edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>" +
                               instead + "</string></edit></match>");
    };
    prefer("Dax Redirected", "DejaVu Serif");
    prefer("C059", "Dax Redirected");
    ASSERT_EQ(testsupport::FcMatch("Dax Redirected", false, false, fonts.Environment()).Family, "DejaVu Serif");
    ASSERT_EQ(testsupport::FcMatch("C059", false, false, fonts.Environment()).Family, "Dax Redirected");
    fonts.UseInThisProcess();
    ASSERT_TRUE(testsupport::RunProgram({"fc-list", "-f", "%{family}|%{fontformat}\n"})
                    .out.find("Dax Redirected|TrueType") != std::string::npos);
    ReportDesktop::start();
    Open();
    QStringList qtFamilies = QFontDatabase::families();
    ASSERT_FALSE(qtFamilies.filter(QStringLiteral("Dax Twin [")).isEmpty()) << "Qt names the family with its foundries";
    const QStringList withoutTrueType = testsupport::FamiliesWithoutTrueType();
    ASSERT_FALSE(withoutTrueType.isEmpty()) << "fonts-urw-base35 is installed (scripts/setup-deps)";

    auto* list = form->findChild<TrpFontComboBox*>(QStringLiteral("FontNameCB"));
    ASSERT_NE(list, nullptr);
    QSet<QString> offered;
    for (int i = list->Numused() + 1; i < list->count(); ++i) {
        const QString family = list->itemText(i);
        SCOPED_TRACE(family.toStdString());
        EXPECT_FALSE(family.contains(u'[')) << "a foundry";
        EXPECT_FALSE(offered.contains(family.toCaseFolded())) << "offered twice";
        offered.insert(family.toCaseFolded());
        EXPECT_EQ(list->itemData(i).toInt(), TrpFontComboBox::kTrueType);
        EXPECT_FALSE(withoutTrueType.contains(family.toCaseFolded()));
        const testsupport::FontMatch match = testsupport::FcMatch(family.toStdString(), false, false, fonts.Environment());
        EXPECT_EQ(match.Format, "TrueType");
        EXPECT_TRUE(QString::fromStdString(match.Families).split(u',').contains(family));
        EXPECT_EQ(ResolveReportFont(family, false, false).FileName.toStdString(), match.File);
    }
    EXPECT_TRUE(offered.contains(QStringLiteral("dax twin")));
    EXPECT_TRUE(offered.contains(QStringLiteral("dejavu sans")));
    EXPECT_FALSE(offered.contains(QStringLiteral("dax redirected"))) << "drawn as DejaVu Serif";
    EXPECT_FALSE(offered.contains(QStringLiteral("c059"))) << "drawn as Dax Redirected";
    QStringList entries;
    for (int i = list->Numused() + 1; i < list->count(); ++i)
        entries << list->itemText(i);
    Select(memo);
    QStringList inDialog;
    modal.Then<TrpFontDialog>([&](TrpFontDialog& dialog) {
        for (int i = 0; i < dialog.FamilyLB->count(); ++i)
            inDialog << dialog.FamilyLB->item(i)->text();
        dialog.CancelB->click();
    });
    qobject_cast<QToolButton*>(form->Control(QStringLiteral("FontB")))->click();
    EXPECT_EQ(inDialog, entries);
    // The name Qt's list gives a family of two foundries is that family.
    for (const QString& qualified : qtFamilies.filter(QStringLiteral("Dax Twin [")))
        EXPECT_EQ(ResolveReportFont(qualified, false, false).FileName, ResolveReportFont(u"Dax Twin", false, false).FileName)
            << qualified.toStdString();
}

// The font box opened on a memo in each of the first five families of its list (a recently
// used family or one of the installed ones): the family highlighted and in the box is the
// memo's, and Return keeps it the memo's font.
class DesignerFontList : public DesignerWindowFixture {};

TEST_F(DesignerFontList, OpensOnTheMemosOwnFamily)
{
    ReportDesktop::start();
    memo->SetText(QStringLiteral("Итого"));
    Open();
    auto* box = form->findChild<TrpFontComboBox*>(QStringLiteral("FontNameCB"));
    ASSERT_NE(box, nullptr);
    ASSERT_GE(box->count(), 6);
    QStringList firstFive;
    for (int i = 0; i < 5; ++i)
        firstFive << box->itemText(i);
    for (const QString& family : firstFive) {
        SCOPED_TRACE(family.toStdString());
        memo->Font().SetName(family);
        Select(memo);
        box->showPopup();
        QApplication::processEvents();
        EXPECT_EQ(box->currentText().toStdString(), family.toStdString());
        EXPECT_EQ(box->view()->currentIndex().data().toString().toStdString(), family.toStdString());
        QTest::keyClick(box->view(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(box->view()->isVisible());
        EXPECT_EQ(memo->Font().Name().toStdString(), family.toStdString());
    }
}

// Five families a report cannot draw as themselves, a memo each, in a designer window of 1366 x
// 768: its status line names every one, each once, in the width it shows; each warning whole is
// in its tooltip, and on stderr, as a tool tells it.
TEST_F(DesignerFontList, EveryFamilyDrawnAsAnotherIsNamedInTheStatusLine)
{
    ReportDesktop::start();
    QStringList families = testsupport::FamiliesWithoutTrueType();
    families.sort();
    ASSERT_GE(families.size(), 5) << "fonts-urw-base35 is installed (scripts/setup-deps)";
    families = families.mid(0, 5);
    for (int i = 0; i < 5; ++i) {
        auto* view = i == 0 ? memo : new TrpMemoView(band);
        view->SetName(QStringLiteral("Memo%1").arg(i + 1));
        view->SetBounds(40, 10 + 30 * i, 300, 25);
        view->SetText(QStringLiteral("Итого"));
        view->Font().SetName(families[i]);
    }
    // A warning is told once in a process: one told before this test is not told again.
    const QString toldBefore = ReportFontWarnings().join(u'\n');
    testing::internal::CaptureStderr();
    Open();
    // The size wins over the remembered placement, maximized included.
    form->setWindowState(Qt::WindowNoState);
    form->resize(1366, 768);
    QApplication::processEvents();
    form->grab();
    QApplication::processEvents();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    auto* panel = form->findChild<QLabel*>(QStringLiteral("StatusBarPanel3"));
    ASSERT_NE(panel, nullptr);
    const QString status = panel->text();
    for (const QString& family : families) {
        SCOPED_TRACE(family.toStdString());
        const QString named = u'«' + family + u'»';
        EXPECT_EQ(status.count(named, Qt::CaseInsensitive), 1) << status.toStdString();
        EXPECT_EQ(panel->toolTip().count(named, Qt::CaseInsensitive), 1) << panel->toolTip().toStdString();
        EXPECT_EQ(err.count(QStringLiteral("У шрифта ") + named, Qt::CaseInsensitive) +
                      toldBefore.count(QStringLiteral("У шрифта ") + named, Qt::CaseInsensitive),
                  1)
            << err.toStdString();
    }
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(status), panel->contentsRect().width()) << status.toStdString();
    EXPECT_EQ(form->width(), 1366);
}

// A report naming a family installed in other outlines only ("C059", CFF and Type 1 on a stock
// Debian) is drawn in the face fontconfig puts in its place, and the designer's status line
// says so once.
TEST_F(DesignerFonts, AFamilyDrawnAsAnotherIsNamedOnceInTheStatusLine)
{
    ReportDesktop::start();
    const QStringList withoutTrueType = testsupport::FamiliesWithoutTrueType();
    ASSERT_TRUE(withoutTrueType.contains(QStringLiteral("c059"))) << "fonts-urw-base35 is installed (scripts/setup-deps)";
    memo->SetBounds(40, 10, 300, 30);
    memo->SetText(QStringLiteral("Показания за сутки"));
    memo->Font().SetName(QStringLiteral("C059"));
    auto* second = new TrpMemoView(band);
    second->SetName(QStringLiteral("Memo2"));
    second->SetBounds(40, 50, 300, 30);
    second->SetText(QStringLiteral("Итого"));
    second->Font().SetName(QStringLiteral("C059"));
    second->Font().SetStyle(kFontStyleBold);
    Open();
    form->grab();
    QApplication::processEvents();

    const TrpFontFace drawn = ResolveReportFont(u"C059", false, false);
    EXPECT_NE(drawn.Family, QStringLiteral("C059"));
    const QString status = form->StatusText(3);
    EXPECT_EQ(status.count(QStringLiteral("«C059»")), 1) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("У шрифта «C059» нет начертания TrueType")) &&
                status.contains(QStringLiteral("он рисуется шрифтом «%1»").arg(drawn.Family)))
        << status.toStdString();
}

} // namespace
