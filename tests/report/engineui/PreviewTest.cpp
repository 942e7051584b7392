// The preview offscreen: the page layout, the scrolling area, the preview control with its
// zoom, navigation, editing and search, the preview window's buttons, zoom box and status, a
// report run through the real engine into the window, and the small report windows.

#include "CsvDataSet.h"
#include "EngineFixtures.h"
#include "EngineTestSupport.h"
#include "FindChild.h"
#include "FontMatch.h"
#include "LayoutLocale.h"
#include "PreviewProgram.h"
#include "ListReportRun.h"
#include "RecordingPaintDevice.h"
#include "RtlFallbackChecks.h"
#include "SaveScreenshot.h"
#include "UiScope.h"

#include "report/desktop/ReportDesktop.h"
#include "report/engine/EngineRuntime.h"
#include "report/engine/ui/EngineUi.h"
#include "report/engine/ui/rpCtrls.h"
#include "report/engine/ui/rpPreview.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/engine/ui/rpProgress.h"
#include "report/export/rpDeviceFrameExports.h"
#include "report/model/rpClass_exportfilter.h"
#include "report/model/rpClass_ini.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpXMLSerializer.h"
#include "report/model/rpDsgnIntf.h"
#include "report/model/rpRes.h"
#include "report/script/ScriptedUi.h"
#include "report/script/sc_iinterpreter_script.h"
#include "report/script/ui/QtUiService.h"
#include "report/script/ui/ScriptControls.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QFile>
#include <QToolButton>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

using namespace enginetest;

namespace {

QString Res(const char16_t* name)
{
    return GetResourcesInstance().Get(QStringView(name));
}

// A store of `pages` pages with one memo line per row, shown in a preview of 600 × 500.
struct ShownStore {
    explicit ShownStore(int pages, int rows = 3)
    {
        EngineUi::init();
        TrpReportPage* page = AddRowsPage(prepared.Report());
        FillRows(prepared, page, pages, rows);
        preview.resize(600, 500);
        preview.show();
        prepared.Report().SetPreview(&preview);
        QApplication::processEvents();
    }
    PreparedReport prepared;
    TrpPreview preview;
};

} // namespace

// --- page layout ---------------------------------------------------------------------------

TEST(PageList, RowsAreCentredAndWidePagesStartAtTen)
{
    TrpPageList list;
    for (int i = 0; i < 3; ++i)
        list.AddPage(100, 150, 1);
    list.CalcBounds(250);
    // Row 1: two pages, width 220, c = (250 − 220 + 10) div 2 + 10 = 30.
    EXPECT_EQ(list.Item(0).OffsetX, 30);
    EXPECT_EQ(list.Item(1).OffsetX, 140);
    EXPECT_EQ(list.Item(0).OffsetY, 10);
    EXPECT_EQ(list.Item(1).OffsetY, 10);
    EXPECT_EQ(list.Item(2).OffsetY, 170);
    EXPECT_EQ(list.GetMaxBounds(), QPoint(220, 320));

    TrpPageList wide;
    wide.AddPage(400, 100, 1);
    wide.CalcBounds(250);
    EXPECT_EQ(wide.Item(0).OffsetX, 10);

    // Past the list: the A4-sized default, centred.
    EXPECT_EQ(list.GetPageBounds(5, 1000, 1, false), QRect(QPoint(103, 10), QPoint(897, 1133)));
    EXPECT_EQ(list.GetPageBounds(5, 500, 1, false).left(), 10);
}

TEST(PageList, APageBecomesCurrentOnceAFifthOfItIsAboveTheViewTop)
{
    for (const auto& [height, current] : std::vector<std::pair<int, int>>{{48, 1}, {47, 0}}) {
        TrpPageList list;
        list.AddPage(100, height, 1);
        list.AddPage(100, height, 1);
        list.CalcBounds(100);
        const int secondTop = list.Item(1).OffsetY;
        EXPECT_EQ(list.FindPage(secondTop - 10, 0), current) << height;
    }
}

// --- shared controls -------------------------------------------------------------------------

TEST(ScrollWin, PositionsClampToRangeMinusPage)
{
    TrpScrollWin area;
    area.SetHorzRange(100);
    area.SetHorzPage(30);
    area.SetHorzPosition(500);
    EXPECT_EQ(area.HorzPosition(), 70);
    area.SetHorzPage(200);
    area.SetHorzPosition(50);
    EXPECT_EQ(area.HorzPosition(), 0);
    area.SetVertRange(10);
    area.SetVertPage(0);
    area.SetVertPosition(-5);
    EXPECT_EQ(area.VertPosition(), 0);
}

TEST(ScrollWin, MixColorsPerChannel)
{
    struct Case {
        TColor a, b;
        int amount;
        TColor expected;
    };
    const Case cases[] = {
        {RGBColor(255, 0, 0), RGBColor(0, 0, 255), 50, RGBColor(128, 0, 128)},
        {RGBColor(200, 100, 0), RGBColor(0, 0, 0), 30, RGBColor(60, 30, 0)},
        {RGBColor(255, 255, 255), RGBColor(0, 0, 0), 500, RGBColor(128, 128, 128)},
        {RGBColor(10, 20, 30), RGBColor(40, 50, 60), 0, RGBColor(40, 50, 60)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MixColors(c.a, c.b, c.amount), c.expected) << c.amount;
}

namespace {

// A settings home of its own for as long as it lives.
struct TemporaryHome {
    TemporaryHome() : old(qgetenv("DAXCONFIG_HOME")) { qputenv("DAXCONFIG_HOME", dir.path().toLocal8Bit()); }
    ~TemporaryHome() { qputenv("DAXCONFIG_HOME", old); }
    QTemporaryDir dir;
    QByteArray old;
};

QString Mru(int n)
{
    return CreateRegistryIniFile(QStringLiteral("\\Software\\Zuvo Dideziz"))
        ->ReadString(QStringLiteral("MRUFont"), QStringLiteral("Font%1").arg(n), QStringLiteral("?"));
}

} // namespace

TEST(FontCombo, RecentFontsKeepFiveAndForgetUninstalledOnes)
{
    TemporaryHome home;
    const std::unique_ptr<TrpIniFile> ini = CreateRegistryIniFile(QStringLiteral("\\Software\\Zuvo Dideziz"));
    ini->WriteString(QStringLiteral("MRUFont"), QStringLiteral("Font2"), QStringLiteral("No Such Font Family"));
    ini->WriteInteger(QStringLiteral("MRUFont"), QStringLiteral("FontType2"), 4);
    TrpFontComboBox combo;
    EXPECT_EQ(combo.Numused(), -1);
    EXPECT_EQ(Mru(2), QString());
    ASSERT_GE(combo.count(), 1);

    // Item 0 (already first) writes nothing.
    const QString store = home.dir.filePath(QStringLiteral("registry.json"));
    const QByteArray before = ReadFileBytes(store);
    combo.SelectItem(0);
    EXPECT_EQ(ReadFileBytes(store), before);

    const int distinct = std::min(6, combo.count() - 1);
    if (distinct < 6)
        GTEST_SKIP() << "fewer than seven font families installed";
    QStringList chosen;
    for (int i = 0; i < 6; ++i) {
        // The first family not chosen yet, below the recent ones.
        const int index = combo.Numused() + 1 + i;
        chosen << combo.itemText(index);
        combo.SelectItem(index);
    }
    EXPECT_EQ(combo.Numused(), 4);
    EXPECT_EQ(Mru(0), chosen[5]);
    EXPECT_EQ(Mru(4), chosen[1]); // the oldest, chosen[0], is gone
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(Mru(i), chosen[0]);
    // Choosing a recent one moves it to the top.
    combo.SelectItem(3);
    EXPECT_EQ(Mru(0), chosen[2]);
    EXPECT_EQ(Mru(1), chosen[5]);
}

TEST(ComboEdit, EnterAndEscReachTheDialogAndTheButtonClicks)
{
    QDialog dialog;
    auto* edit = new TrpComboEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    int accepted = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++accepted; });
    int buttonClicks = 0;
    edit->OnButtonClick = [&] { ++buttonClicks; };
    dialog.show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(accepted, 1);
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(buttonClicks, 1);
    edit->setEnabled(false);
    EXPECT_FALSE(edit->Button()->isEnabled());
    edit->setEnabled(true);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

// --- the preview control -------------------------------------------------------------------

TEST(PreviewControl, PageNumbersClampAndAnEmptyPreviewShowsNone)
{
    UiScope user;
    ShownStore shown(12);
    TrpPreview& preview = shown.preview;
    ASSERT_EQ(preview.PageCount(), 12);
    preview.SetPageNo(0);
    EXPECT_EQ(preview.PageNo(), 1);
    preview.SetPageNo(1000);
    EXPECT_EQ(preview.PageNo(), 12);

    TrpPreview empty;
    empty.SetPageNo(5);
    EXPECT_EQ(empty.PageNo(), 0);
}

TEST(PreviewControl, ZoomKeepsItsFloors)
{
    UiScope user;
    ShownStore shown(2);
    TrpPreview& preview = shown.preview;
    preview.SetZoom(0.1);
    EXPECT_DOUBLE_EQ(preview.Zoom(), 0.25);
    for (int i = 0; i < 5; ++i)
        preview.MouseWheelScroll(-120, false, true);
    EXPECT_DOUBLE_EQ(preview.Zoom(), 0.3);
    preview.MouseWheelScroll(120, false, true);
    EXPECT_NEAR(preview.Zoom(), 0.4, 1e-9);
}

TEST(PreviewControl, PageSizesAtAZoomRoundHalvesToEven)
{
    UiScope user;
    ShownStore shown(1);
    TrpPreview& preview = shown.preview;
    ASSERT_EQ(shown.prepared.Store().GetPageSize(0), QPoint(794, 1123));
    // Zoom, the A4 page's width and height in whole pixels: a half goes to the even
    // neighbour, as the designer places the same page.
    const struct {
        double zoom;
        int width;
        int height;
    } cases[] = {{0.25, 198, 281}, {0.5, 397, 562}, {1.25, 992, 1404}, {1.5, 1191, 1684}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        preview.SetZoom(c.zoom);
        const QRect bounds = preview.Workspace()->PageList().GetPageBounds(0, 600, 1, false);
        EXPECT_EQ(bounds.right() - bounds.left(), c.width);
        EXPECT_EQ(bounds.bottom() - bounds.top(), c.height);
    }
}

TEST(PreviewControl, DeletingPagesMovesBack)
{
    UiScope user;
    {
        ShownStore shown(3);
        shown.preview.SetPageNo(3);
        shown.preview.DeletePage();
        EXPECT_EQ(shown.preview.PageCount(), 2);
        EXPECT_EQ(shown.preview.PageNo(), 2);
    }
    {
        ShownStore shown(3);
        shown.preview.SetPageNo(2);
        shown.preview.DeletePage();
        EXPECT_EQ(shown.preview.PageNo(), 1);
    }
}

TEST(PreviewControl, WholePageOfALandscapePageInATallWindowFitsTheWidth)
{
    UiScope user;
    PreparedReport prepared = BuildPaperStore({PaperPage{kPaperA4, poLandscape}});
    TrpPreview preview;
    preview.resize(400, 900);
    preview.show();
    prepared.Report().SetPreview(&preview);
    preview.SetZoomMode(zmWholePage);
    const QPoint size = prepared.Store().GetPageSize(0);
    ASSERT_GT(size.x(), size.y());
    EXPECT_LE(size.x() * preview.Zoom(), preview.Workspace()->viewport()->width());
    EXPECT_LT(size.y() * preview.Zoom(), 900 / 2);
}

TEST(PreviewControl, CtrlPWithoutThePrintButtonDoesNothing)
{
    UiScope user;
    ShownStore shown(2);
    shown.prepared.Report().PreviewOptions().Buttons &= ~(1u << pbPrint);
    int printed = 0;
    shown.prepared.Report().OnPrintReport = [&](TrpReport&) { ++printed; };
    QTest::keyClick(&shown.preview, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 0);
    EXPECT_TRUE(user.ui.Prompts.empty());
}

TEST(PreviewControl, ABadFileKeepsTheShownPages)
{
    UiScope user;
    ShownStore shown(4);
    shown.preview.SetPageNo(3);
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.zp3"));
    WriteFileBytes(bad, "not a prepared report");
    EXPECT_ANY_THROW(shown.preview.LoadFromFile(bad));
    EXPECT_EQ(shown.preview.PageCount(), 4);
    EXPECT_EQ(shown.preview.PageNo(), 3);
    EXPECT_FALSE(shown.preview.Locked());
}

TEST(PreviewControl, SavedAndLoadedThroughTheFileDialogs)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("saved.prn"));
    const QString saved = dir.filePath(QStringLiteral("saved.zp3"));
    UiScope user({QStringLiteral("ok ") + chosen, QStringLiteral("ok ") + saved});
    ShownStore shown(5);
    shown.preview.SaveToFile();
    ASSERT_TRUE(QFile::exists(saved)); // the extension becomes ".zp3"
    EXPECT_FALSE(QFile::exists(chosen));

    ShownStore other(2);
    other.preview.SetPageNo(2);
    other.preview.LoadFromFile();
    EXPECT_EQ(other.preview.PageCount(), 5);
    EXPECT_EQ(other.preview.PageNo(), 1);
    EXPECT_EQ(user.ui.Prompts.at(0).Kind, QStringLiteral("SaveDialog"));
    EXPECT_EQ(user.ui.Prompts.at(1).Kind, QStringLiteral("OpenDialog"));
}

TEST(PreviewControl, PageSettingsChangeTheCurrentPage)
{
    UiScope user;
    ShownStore shown(3);
    shown.preview.SetPageNo(2);
    const QPoint before = shown.prepared.Store().GetPageSize(1);
    user.ui.OnModal = [](QObject& dialog, const QString&) {
        auto* landscape = dialog.findChild<QRadioButton*>(QStringLiteral("LandscapeRB"));
        EXPECT_NE(landscape, nullptr);
        if (landscape == nullptr)
            return int(mrCancel);
        landscape->click();
        return int(mrOk);
    };
    shown.preview.PageSetupDlg();
    const QPoint after = shown.prepared.Store().GetPageSize(1);
    EXPECT_EQ(after, QPoint(before.y(), before.x()));
    EXPECT_EQ(shown.prepared.Store().GetPageSize(0), before);
}

// --- search --------------------------------------------------------------------------------

// Find in the preview window that finds nothing says "Текст не найден" in a box wide enough
// for its caption beside a title bar's buttons, the text as far from the right edge as from the
// left one. Through the program's own dialogs.
TEST(PreviewSearch, TheNothingFoundBoxHasRoomForItsTextAndCaption)
{
    EngineUi::init();
    QtUiService qt;
    ReportServices::SetUi(&qt);
    PreparedReport prepared;
    FillRows(prepared, AddRowsPage(prepared.Report()), 2, 2);
    QString text;
    QString caption;
    int width = 0;
    int textLeft = 0;
    int textRight = 0;
    int titleWidth = 0;
    bool searched = false;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modalWidget = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modalWidget); box != nullptr && box->isVisible()) {
            text = box->text();
            caption = box->windowTitle();
            width = box->width();
            titleWidth = box->fontMetrics().horizontalAdvance(caption);
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text() != text)
                    continue;
                textLeft = label->mapTo(box, QPoint(0, 0)).x();
                textRight = textLeft + label->fontMetrics().horizontalAdvance(text);
            }
            SaveScreenshot(*box, QStringLiteral("preview-text-not-found"));
            box->accept();
        } else if (auto* preview = dynamic_cast<TrpPreviewForm*>(modalWidget); preview != nullptr) {
            if (searched) {
                preview->close();
                return;
            }
            searched = true;
            // Pressed from a timer of its own: this one does not fire again while it runs.
            QTimer::singleShot(0, preview, [preview] { preview->Button(QStringLiteral("FindB"))->trigger(); });
        } else if (auto* find = qobject_cast<QDialog*>(modalWidget); find != nullptr && find->isVisible()) {
            find->findChild<QLineEdit*>(QStringLiteral("TextE"))->setText(QStringLiteral("nowhere"));
            find->accept();
        }
    });
    user.start();
    prepared.Report().ShowPreparedReport();
    user.stop();
    ReportServices::SetUi(nullptr);
    ASSERT_EQ(text, Res(u"clStrNotFound"));
    EXPECT_GT(textLeft, 0);
    EXPECT_GE(width - textRight, textLeft);
    // Room for the caption and three title-bar buttons of 24 pixels.
    EXPECT_GE(width, titleWidth + 3 * 24) << caption.toStdString();
}

TEST(PreviewSearch, FindsWithoutCaseThenGoesOnAndReportsTheEnd)
{
    UiScope user;
    ShownStore shown(3, 2); // "Row P.R"
    TrpPreview& preview = shown.preview;
    ASSERT_TRUE(preview.FindText(QStringLiteral("row 1."), true, false));
    EXPECT_EQ(preview.PageNo(), 1);
    const QRectF first = preview.Workspace()->FoundRect();
    preview.FindNext(); // Row 1.2, later on the same page
    EXPECT_EQ(preview.Workspace()->FoundPage(), 0);
    EXPECT_GT(preview.Workspace()->FoundRect().top(), first.top());
    preview.FindNext(); // nothing left
    EXPECT_FALSE(preview.FindTextFound());
    EXPECT_EQ(user.ui.Messages, QStringList{Res(u"clStrNotFound")});

    ASSERT_TRUE(preview.FindText(QStringLiteral("Row 2.2"), true, true));
    EXPECT_EQ(preview.PageNo(), 2);
    preview.FindNext();
    EXPECT_FALSE(preview.FindTextFound());
    EXPECT_FALSE(preview.FindText(QString(), true, false));
}

TEST(PreviewSearch, CyrillicIgnoresCaseAndTwoPreviewsSearchApart)
{
    UiScope user;
    // Page 1 "Row 1.1", page 2 "абв где".
    const auto build = [](ShownStore& shown) {
        TrpPreviewPages& store = shown.prepared.Store();
        TrpReportPage* page = dynamic_cast<TrpReportPage*>(shown.prepared.Report().FindObject(u"Page1"));
        auto* band = dynamic_cast<TrpBand*>(page->FindObject(u"MasterData1"));
        auto* memo = dynamic_cast<TrpCustomMemoView*>(page->FindObject(u"Row"));
        shown.prepared.Engine().Running = true;
        store.Initialize();
        store.AddSourcePage(page);
        store.BeginPass();
        store.AddPageAction = apAdd;
        for (const QString& text : {QStringLiteral("Row 1.1"), QStringLiteral("абв где")}) {
            store.AddPage(page);
            PrintBand(store, *band, 0, [&] { memo->SetText(text); });
        }
        store.Finish();
        shown.prepared.Engine().Running = false;
        shown.preview.Init();
    };
    ShownStore one(1, 1);
    ShownStore two(1, 1);
    build(one);
    build(two);
    ASSERT_EQ(one.preview.PageCount(), 2);
    ASSERT_TRUE(one.preview.FindText(QStringLiteral("АБВ"), true, false));
    EXPECT_EQ(one.preview.PageNo(), 2);
    EXPECT_FALSE(one.preview.FindText(QStringLiteral("АБВ"), true, true)); // case-sensitive
    ASSERT_TRUE(one.preview.FindText(QStringLiteral("ГДЕ"), true, false));
    // The other preview's search is its own.
    ASSERT_TRUE(two.preview.FindText(QStringLiteral("row"), true, false));
    EXPECT_EQ(two.preview.Workspace()->FoundPage(), 0);
    EXPECT_EQ(one.preview.Workspace()->FoundPage(), 1);
    EXPECT_TRUE(one.preview.FindTextFound());
}

TEST(PreviewMouse, TwoQuickClicksAreOneClickAndOneDoubleClick)
{
    UiScope user;
    ShownStore shown(1, 1);
    QStringList calls;
    // The handlers hear the button and the keys as the report numbers them.
    const auto call = [&](const char* kind, int32_t button, uint32_t shift) {
        calls << QStringLiteral("%1 %2%3")
                     .arg(QLatin1String(kind), button == mbLeft ? QStringLiteral("left") : QString::number(button),
                          (shift & ssCtrl) != 0 ? QStringLiteral(" ctrl") : QString());
    };
    shown.prepared.Report().OnClickObject = [&](TrpView&, int32_t button, uint32_t shift, bool&) { call("click", button, shift); };
    shown.prepared.Report().OnDblClickObject = [&](TrpView&, int32_t button, uint32_t shift, bool&) { call("double", button, shift); };
    TrpPreviewWorkspace* area = shown.preview.Workspace();
    const TrpPageItem& item = area->PageList().Item(0);
    // Inside the memo at the page's top-left margin (10 mm).
    const QPoint point(item.OffsetX - area->HorzPosition() + 45, item.OffsetY - area->VertPosition() + 45);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::ControlModifier, point);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(calls.join(u'|').toStdString(), "click left ctrl|double left");
}

// --- the window ----------------------------------------------------------------------------

namespace {

// A filter of the class the quick PDF button looks for.
class QuickPdfFilter : public TrpCustomExportFilter {
public:
    static const ScriptClassInfo& Class()
    {
        static const ScriptClassInfo info{QStringLiteral("TrpPDFExport"), &TrpCustomExportFilter::Class()};
        return info;
    }
    const ScriptClassInfo& ScriptClass() const override { return Class(); }
    QString GetDescription() const override { return QStringLiteral("PDF"); }
    void ExportObject(TrpComponent*) override {}
};

struct ShownWindow {
    explicit ShownWindow(int pages, TrpPreviewButtons buttons = kDefaultPreviewButtons)
    {
        EngineUi::init();
        TrpReportPage* page = AddRowsPage(prepared.Report());
        FillRows(prepared, page, pages, 3);
        prepared.Report().PreviewOptions().Buttons = buttons;
        prepared.Report().SetPreview(form.PreviewControl());
        form.Initialize(false);
        form.show();
        QApplication::processEvents();
    }
    PreparedReport prepared;
    TrpPreviewForm form;
};

} // namespace

namespace {

// What a preview window of three small pages shows: where its tool buttons and zoom box stand
// (x from the window's left and right edges), which page a click on each third of the page
// row makes current, and, at twice the size scrolled to the far end, whether the page shows
// at the pages' left edge.
struct SeenWindow {
    std::map<QString, int> fromLeft, fromRight;
    std::vector<int> pageOfThird; // left, middle, right
    bool scrolledPageShows = false;
    int arrowBack = 0;
};

SeenWindow LookAtWindow(bool pagesFromTheRight)
{
    SeenWindow seen;
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    FillRows(prepared, page, 3, 3);
    prepared.Report().PreviewOptions().RTLPreview = pagesFromTheRight;
    prepared.Report().PreviewOptions().Zoom = 0.25;
    TrpPreviewForm form;
    prepared.Report().SetPreview(form.PreviewControl());
    form.resize(1000, 700);
    form.Initialize(false);
    form.show();
    QApplication::processEvents();
    for (const char* name : {"PrintB", "FirstB", "ZoomPlusB"}) {
        QAction* action = form.Button(QString::fromLatin1(name));
        QWidget* button = nullptr;
        for (QObject* object : action->associatedObjects())
            if (auto* widget = qobject_cast<QToolButton*>(object))
                button = widget;
        EXPECT_NE(button, nullptr) << name;
        if (button == nullptr)
            continue;
        const int left = button->mapTo(&form, QPoint(0, 0)).x();
        seen.fromLeft[QString::fromLatin1(name)] = left;
        seen.fromRight[QString::fromLatin1(name)] = form.width() - left - button->width();
    }
    if (auto* zoom = Find<QComboBox>(form, "ZoomCB")) {
        const int left = zoom->mapTo(&form, QPoint(0, 0)).x();
        seen.fromLeft[QStringLiteral("ZoomCB")] = left;
        seen.fromRight[QStringLiteral("ZoomCB")] = form.width() - left - zoom->width();
    }
    TrpPreview* preview = form.PreviewControl();
    TrpPreviewWorkspace* area = preview->Workspace();
    EXPECT_EQ(area->PageList().Count(), 3);
    EXPECT_EQ(area->PageList().Item(2).OffsetY, area->PageList().Item(0).OffsetY) << "one row of pages";
    const int width = area->viewport()->width();
    const int y = area->PageList().Item(0).OffsetY + 40;
    for (const int x : {width / 2 - 220, width / 2, width / 2 + 220}) {
        preview->SetPageNo(1);
        QTest::mouseClick(area->viewport(), Qt::RightButton, {}, QPoint(x, y));
        seen.pageOfThird.push_back(preview->PageNo());
    }
    // Twice the size: the page is wider than the area; at the far end of the scroll bar the
    // pages' far edge shows 10 pixels in.
    preview->SetZoom(2);
    QApplication::processEvents();
    area->SetHorzPosition(area->HorzRange());
    QApplication::processEvents();
    const QImage shown = area->viewport()->grab().toImage();
    const int x = pagesFromTheRight ? 14 : shown.width() - 15;
    seen.scrolledPageShows = shown.pixelColor(x, shown.height() / 2) == QColor(Qt::white);
    // The arrow pointing back to the pages' start moves the view 8 pixels that way.
    const int end = area->HorzPosition();
    QTest::keyClick(preview, pagesFromTheRight ? Qt::Key_Right : Qt::Key_Left);
    seen.arrowBack = end - area->HorzPosition();
    return seen;
}

} // namespace

TEST(PreviewWindow, RightToLeftMirrorsTheControlsAndTakesPageClicksFromTheRight)
{
    UiScope user;
    // The program's start-up, under the locale of the test run (left to right).
    ReportDesktop::start();
    ASSERT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    const SeenWindow ltr = LookAtWindow(false);
    EXPECT_EQ(ltr.pageOfThird, std::vector<int>({1, 2, 3}));
    EXPECT_TRUE(ltr.scrolledPageShows);
    EXPECT_EQ(ltr.arrowBack, 8);
    // A right-to-left locale lays the program out right to left from its start-up on.
    const LayoutLocale hebrew(QLocale(QLocale::Hebrew, QLocale::Israel));
    ASSERT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    const SeenWindow rtl = LookAtWindow(true);
    for (const auto& [name, left] : ltr.fromLeft) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(rtl.fromRight.at(name), left);
        EXPECT_NE(rtl.fromLeft.at(name), left);
    }
    // The first page stands at the right, the last at the left, and clicks find them there.
    EXPECT_EQ(rtl.pageOfThird, std::vector<int>({3, 2, 1}));
    EXPECT_TRUE(rtl.scrolledPageShows);
    EXPECT_EQ(rtl.arrowBack, 8);
}

TEST(PreviewWindow, WithoutZoomTheZoomPartsAreHidden)
{
    UiScope user;
    ShownWindow shown(2, kDefaultPreviewButtons & ~(1u << pbZoom));
    for (const char* name : {"ZoomPlusB", "ZoomMinusB", "Sep3", "FullScreenBtn", "Sep1"})
        EXPECT_FALSE(shown.form.Button(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_TRUE(shown.form.Button(QStringLiteral("PrintB"))->isVisible());
}

TEST(PreviewWindow, ExportMenuAndQuickPdf)
{
    UiScope user;
    GetExportFilterRegistry().Clear();
    {
        ShownWindow shown(2);
        EXPECT_FALSE(shown.form.Button(QStringLiteral("ExportB"))->isVisible());
    }
    QuickPdfFilter filter;
    ShownWindow shown(2, kDefaultPreviewButtons | (1u << pbExportQuick));
    EXPECT_TRUE(shown.form.Button(QStringLiteral("ExportB"))->isVisible());
    EXPECT_TRUE(shown.form.Button(QStringLiteral("PdfB"))->isVisible());
    ASSERT_NE(shown.form.findChild<QMenu*>(QStringLiteral("ExportPopup")), nullptr);
    EXPECT_EQ(shown.form.findChild<QMenu*>(QStringLiteral("ExportPopup"))->actions().value(0)->text(),
              QStringLiteral("PDF..."));
}

TEST(PreviewWindow, ZoomBoxReadsPercentagesAndItems)
{
    UiScope user;
    ShownWindow shown(2);
    auto* zoom = shown.form.findChild<QComboBox*>(QStringLiteral("ZoomCB"));
    ASSERT_NE(zoom, nullptr);
    zoom->setEditText(QStringLiteral("150 %"));
    shown.form.ZoomCBClick();
    EXPECT_DOUBLE_EQ(shown.form.PreviewControl()->Zoom(), 1.5);
    zoom->setEditText(QStringLiteral("abc"));
    shown.form.ZoomCBClick();
    EXPECT_DOUBLE_EQ(shown.form.PreviewControl()->Zoom(), 1.5);
    QApplication::processEvents();
    EXPECT_EQ(zoom->currentText(), QStringLiteral("150%"));
    zoom->setCurrentIndex(6);
    shown.form.ZoomCBClick();
    EXPECT_EQ(shown.form.PreviewControl()->ZoomMode(), zmPageWidth);
}

TEST(PreviewWindow, ContextMenuMirrorsButtonsAndHasNoDrillDownItems)
{
    UiScope user;
    ShownWindow shown(2);
    QMenu* menu = shown.form.RightMenu();
    EXPECT_FALSE(shown.form.findChild<QAction*>(QStringLiteral("CollapseMI"))->isVisible());
    EXPECT_FALSE(shown.form.findChild<QAction*>(QStringLiteral("ExpandMI"))->isVisible());
    QStringList mirrored;
    for (QAction* action : menu->actions()) {
        if (action->objectName().endsWith(u'B') || action->objectName() == QLatin1String("FullScreenBtn")) {
            mirrored << action->objectName();
            EXPECT_EQ(action->isEnabled(), shown.form.Button(action->objectName())->isEnabled());
        }
    }
    EXPECT_TRUE(mirrored.contains(QStringLiteral("PrintB")));
    EXPECT_TRUE(mirrored.contains(QStringLiteral("FullScreenBtn")));
    EXPECT_FALSE(mirrored.contains(QStringLiteral("FirstB")));
}

TEST(PreviewWindow, ClosePreviewCalledOnce)
{
    UiScope user;
    ShownWindow shown(2);
    int closed = 0;
    shown.prepared.Report().OnClosePreview = [&](TrpReport&, QObject* window) {
        EXPECT_EQ(window, &shown.form);
        ++closed;
    };
    shown.form.close();
    shown.form.close();
    EXPECT_EQ(closed, 1);
}

TEST(PreviewWindow, AModelessPreviewFreesItselfWhenClosed)
{
    UiScope user;
    EngineUi::init();
    PreparedReport prepared = BuildPaperStore({PaperPage{}, PaperPage{}});
    prepared.Report().PreviewOptions().Modal = false;
    prepared.Report().ShowPreparedReport();
    auto* control = dynamic_cast<TrpPreview*>(prepared.Report().Preview());
    ASSERT_NE(control, nullptr);
    QPointer<QWidget> window = control->window();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(control->PageCount(), 2);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(prepared.Report().Preview(), nullptr);
}

TEST(PreviewWindow, AModalPreviewThroughTheQtServiceReallyShows)
{
    EngineUi::init();
    QtUiService ui;
    TrpPreviewForm form;
    bool visible = false;
    QTimer::singleShot(0, &form, [&] {
        visible = form.isVisible() && form.isModal();
        form.close();
    });
    ui.RunModal(form, form.objectName());
    EXPECT_TRUE(visible);
    EXPECT_FALSE(form.isVisible());
}

// --- a report run into the window -------------------------------------------------------------

namespace {

// A list report run into the preview window, with the user there from the start.
struct RunFixture {
    explicit RunFixture(int rows, const QString& file = QStringLiteral("list.zi3"))
        : run(rows, file), report(run.report) {}
    UiScope user;
    ListReportRun run;
    TrpReport& report;
};

} // namespace

TEST(PreviewRun, PagesAppearDuringTheRunAndTheStatusCountsThemAfter)
{
    RunFixture run(12 * 48 - 10);
    int most = 0;
    bool onlyNavigation = true;
    QString status;
    TrpPreviewForm* shown = nullptr;
    run.user.ui.OnInputEvents = [&] {
        if (shown == nullptr || !shown->PreviewControl()->Running())
            return;
        most = std::max(most, shown->PreviewControl()->Workspace()->PageList().Count());
        for (const char* name : {"PrintB", "OpenB", "SaveB", "FindB", "PageSettingsB", "DesignerB"})
            onlyNavigation = onlyNavigation && !shown->Button(QString::fromLatin1(name))->isEnabled();
        onlyNavigation = onlyNavigation && shown->Button(QStringLiteral("NextB"))->isEnabled();
    };
    run.user.ui.OnModal = [&](QObject& window, const QString&) {
        shown = dynamic_cast<TrpPreviewForm*>(&window);
        EXPECT_NE(shown, nullptr);
        if (shown == nullptr)
            return int(mrNone);
        shown->show();
        run.report.PrepareTimerTick();
        status = shown->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text();
        EXPECT_EQ(shown->PreviewControl()->PageCount(), 12);
        return int(mrNone);
    };
    run.report.ShowReport();
    EXPECT_GT(most, 0);
    EXPECT_TRUE(onlyNavigation);
    EXPECT_EQ(status, QStringLiteral("Страница 1 из 12"));
}

TEST(PreviewRun, AtMostFiftyPagesAreLaidOutWhileTheRunGoesOn)
{
    RunFixture run(70 * 48);
    int most = 0;
    int after = 0;
    TrpPreviewForm* shown = nullptr;
    run.user.ui.OnInputEvents = [&] {
        if (shown != nullptr && shown->PreviewControl()->Running())
            most = std::max(most, shown->PreviewControl()->Workspace()->PageList().Count());
    };
    run.user.ui.OnModal = [&](QObject& window, const QString&) {
        shown = dynamic_cast<TrpPreviewForm*>(&window);
        shown->show();
        run.report.PrepareTimerTick();
        after = shown->PreviewControl()->Workspace()->PageList().Count();
        return int(mrNone);
    };
    run.report.ShowReport();
    EXPECT_EQ(most, 50);
    EXPECT_GT(after, 60);
}

TEST(PreviewRun, CancelAndEscDuringTheRunTerminate)
{
    for (const bool escape : {false, true}) {
        RunFixture run(2000);
        TrpPreviewForm* shown = nullptr;
        bool terminated = false;
        run.user.ui.OnInputEvents = [&] {
            if (shown == nullptr || !shown->PreviewControl()->Running() || terminated)
                return;
            if (escape)
                QTest::keyClick(shown, Qt::Key_Escape);
            else
                shown->Button(QStringLiteral("CancelB"))->trigger();
            terminated = run.report.Terminated();
        };
        run.user.ui.OnModal = [&](QObject& window, const QString&) {
            shown = dynamic_cast<TrpPreviewForm*>(&window);
            shown->show();
            run.report.PrepareTimerTick();
            return int(mrNone);
        };
        run.report.ShowReport();
        EXPECT_TRUE(terminated) << escape;
    }
}

// script-loop.zi3: the data band's event shows "looping" and loops for ever (and, in the second
// kind of run, so does the script's main block, before any page exists). Cancel, Esc or
// closing the window while the script loops ends the run; the window is usable afterwards:
// its button reads "Закрыть" again and closes it.
TEST(PreviewRun, ALoopingScriptEndsWithCancelEscOrCloseAndTheWindowStaysUsable)
{
    const struct {
        const char* name;
        void (*press)(TrpPreviewForm& window);
    } kPresses[] = {
        {"Cancel", [](TrpPreviewForm& window) { window.Button(QStringLiteral("CancelB"))->trigger(); }},
        {"Esc", [](TrpPreviewForm& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
        {"close", [](TrpPreviewForm& window) { window.close(); }},
    };
    // The program's own start-up, as the configurator and rptool preview make it.
    ReportDesktop::start();
    for (const auto& press : kPresses) {
        for (const bool mainBlock : {false, true}) {
            const std::string name = std::string(press.name) + (mainBlock ? " in the main block" : " in an event");
            RunFixture run(3, QStringLiteral("script-loop.zi3"));
            if (mainBlock) {
                run.report.SetScriptText({QStringLiteral("begin"), QStringLiteral("  ShowMessage('looping');"),
                                          QStringLiteral("  while True do ;"), QStringLiteral("end.")});
            }
            TrpPreviewForm* shown = nullptr;
            int pollsAfterPress = -1;
            run.user.ui.OnInputEvents = [&] {
                if (shown == nullptr || !run.user.ui.Messages.contains(QStringLiteral("looping")))
                    return;
                if (pollsAfterPress < 0) {
                    pollsAfterPress = 0;
                    press.press(*shown);
                    return;
                }
                // A stop that did not get through fails the test instead of hanging it.
                if (++pollsAfterPress == 100)
                    run.report.Script().RequestTerminate();
            };
            bool runningAfter = true;
            bool visibleAfter = false;
            QString caption;
            bool closed = false;
            run.user.ui.OnModal = [&](QObject& window, const QString&) {
                shown = dynamic_cast<TrpPreviewForm*>(&window);
                shown->show();
                run.report.PrepareTimerTick();
                runningAfter = shown->PreviewControl()->Running() || run.report.Preparing();
                visibleAfter = shown->isVisible();
                caption = shown->Button(QStringLiteral("CancelB"))->text();
                shown->Button(QStringLiteral("CancelB"))->trigger();
                closed = !shown->isVisible();
                return int(mrNone);
            };
            run.report.ShowReport();
            EXPECT_EQ(pollsAfterPress, 0) << name;
            EXPECT_TRUE(run.report.Terminated()) << name;
            EXPECT_FALSE(runningAfter) << name;
            EXPECT_TRUE(visibleAfter) << name;
            EXPECT_EQ(caption, Res(u"clClose")) << name;
            EXPECT_TRUE(closed) << name;
            EXPECT_FALSE(run.report.Script().TerminateRequested()) << name;
        }
    }
}

// A run whose pages together would hold more objects than a prepared-report file may ends before
// the band that would pass the bound, with the words every reader refuses such a file with; the
// pages made so far stay on screen, "Сохранить" writes them and "Открыть" opens them again. The
// same bound holds on every side: pages past it are not saved and a file past it is not opened,
// with the same words, and the pages shown stay. (The bound is lowered here through the store's
// run limits; reportbench --bound runs the real one of 2,000,000 objects through rptool.)
TEST(PreviewRun, ARunStopsAtTheObjectBoundOfAFileAndWhatItMadeSavesAndOpens)
{
    // The program's own start-up, as the configurator and rptool preview make it.
    ReportDesktop::start();
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("made.zp3"));
    const QString refused = dir.filePath(QStringLiteral("refused.zp3"));
    UiScope user({QStringLiteral("mrOk"), QStringLiteral("ok ") + made, QStringLiteral("ok ") + made,
                  QStringLiteral("ok ") + refused, QStringLiteral("ok ") + made});
    ListReportRun run(300);
    run.report.EngineOptions().DoublePass = false;
    run.report.EngineOptions().NewSilentMode = simMessageBoxes;
    TrpPreviewPages& store = StoreOf(run.report);
    store.SetRunLimits(kMaxPreparedPages, kMaxPreparedMemoryBytes, 250);
    int pagesShown = 0;
    qint64 objectsMade = 0;
    int pagesOpened = 0;
    int pagesAfterRefusals = 0;
    QStringList refusals;
    user.ui.OnModal = [&](QObject& window, const QString&) {
        auto* shown = dynamic_cast<TrpPreviewForm*>(&window);
        if (shown == nullptr)
            return int(mrCancel);
        shown->show();
        run.report.PrepareTimerTick();
        TrpPreview* preview = shown->PreviewControl();
        pagesShown = preview->PageCount();
        objectsMade = store.TotalObjects();
        shown->Button(QStringLiteral("SaveB"))->trigger();
        shown->Button(QStringLiteral("OpenB"))->trigger();
        pagesOpened = preview->PageCount();
        // Fewer objects allowed than the store holds: it is not saved, nor is the file opened.
        store.SetRunLimits(kMaxPreparedPages, kMaxPreparedMemoryBytes, 100);
        const int before = user.ui.Messages.size();
        shown->Button(QStringLiteral("SaveB"))->trigger();
        shown->Button(QStringLiteral("OpenB"))->trigger();
        refusals = user.ui.Messages.mid(before);
        pagesAfterRefusals = preview->PageCount();
        return int(mrNone);
    };
    run.report.ShowReport();

    QStringList boxes;
    for (const ScriptedUi::Prompt& prompt : user.ui.Prompts) {
        if (prompt.Kind == QLatin1String("MessageDlg"))
            boxes << prompt.Text;
    }
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("\r\nСлишком много объектов в отчете (не более 250)"))) << boxes[0].toStdString();
    EXPECT_GT(pagesShown, 1);
    EXPECT_LE(objectsMade, 250);
    EXPECT_GT(objectsMade, 240);
    EXPECT_TRUE(QFile::exists(made));
    EXPECT_EQ(pagesOpened, pagesShown);
    // Saving says the bound; opening says it of the file it did not open.
    EXPECT_EQ(refusals, QStringList({QStringLiteral("Слишком много объектов в отчете (не более 100)"),
                                     QStringLiteral("Подготовленный отчёт «%1» не открыт: Слишком много объектов в отчете "
                                                    "(не более 100)")
                                         .arg(made)}));
    EXPECT_FALSE(QFile::exists(refused));
    EXPECT_EQ(pagesAfterRefusals, pagesShown);
    EXPECT_EQ(user.ui.AnswersLeft(), 0);
}

// A run that a limit of its pages ends shows what it made with a word in the window the user
// looks at: the status bar says that the report is cut short, and why, as long as those pages
// are shown; a file opened in their place, and a run to the report's end, say nothing there.
// (A silent report, as rptool preview runs one, told it only on stderr once the window had gone;
// the program's preview showed a box of errors, gone once answered.)
TEST(PreviewRun, ARunALimitEndedSaysSoInTheWindowWhileItsPagesAreShown)
{
    ReportDesktop::start();
    const QString cutByObjects =
        QStringLiteral("Отчёт построен не до конца: Слишком много объектов в отчете (не более 250)");
    const struct Case {
        const char* name;
        TrpSilentMode mode;
        int32_t pages;    // the run's limits
        int32_t objects;
        QString status;   // the word in the status bar after the run
        int boxes;        // message boxes met
    } cases[] = {
        {"the object bound, silent (rptool preview)", simSilent, kMaxPreparedPages, 250, cutByObjects, 0},
        {"the object bound, with message boxes (the program)", simMessageBoxes, kMaxPreparedPages, 250, cutByObjects, 1},
        {"the page bound", simSilent, 3, kMaxPreparedObjects,
         QStringLiteral("Отчёт построен не до конца: Отчёт больше 3 страниц: построение остановлено"), 0},
        {"no bound met", simSilent, kMaxPreparedPages, kMaxPreparedObjects, QString(), 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        QTemporaryDir dir;
        const QString made = dir.filePath(QStringLiteral("made.zp3"));
        QStringList answers;
        for (int i = 0; i < item.boxes; ++i)
            answers << QStringLiteral("mrOk");
        answers << QStringLiteral("ok ") + made << QStringLiteral("ok ") + made;
        UiScope user(answers);
        ListReportRun run(300);
        run.report.EngineOptions().DoublePass = false;
        run.report.EngineOptions().NewSilentMode = item.mode;
        StoreOf(run.report).SetRunLimits(item.pages, kMaxPreparedMemoryBytes, item.objects);
        int pagesShown = 0;
        QString afterRun;
        QString afterOpen;
        int pagesOpened = 0;
        user.ui.OnModal = [&](QObject& window, const QString&) {
            auto* shown = dynamic_cast<TrpPreviewForm*>(&window);
            if (shown == nullptr)
                return int(mrCancel);
            shown->show();
            run.report.PrepareTimerTick();
            QApplication::processEvents();
            const auto* status = shown->findChild<QLabel*>(QStringLiteral("StatusPanel1"));
            pagesShown = shown->PreviewControl()->PageCount();
            afterRun = status->isVisible() ? status->text() : QStringLiteral("(hidden)");
            // What it made, saved and opened again: a whole file of its own, nothing cut there.
            shown->Button(QStringLiteral("SaveB"))->trigger();
            shown->Button(QStringLiteral("OpenB"))->trigger();
            QApplication::processEvents();
            pagesOpened = shown->PreviewControl()->PageCount();
            afterOpen = status->text();
            return int(mrNone);
        };
        run.report.ShowReport();

        EXPECT_EQ(afterRun.toStdString(), item.status.toStdString());
        EXPECT_GT(pagesShown, 1);
        if (item.pages == 3) {
            EXPECT_EQ(pagesShown, 3);
        }
        EXPECT_EQ(pagesOpened, pagesShown);
        EXPECT_EQ(afterOpen.toStdString(), "");
        EXPECT_EQ(user.ui.AnswersLeft(), 0);
    }
}

// A run its own script stops says so in the preview's status line, with the pages it made or
// that it made none: stopped in its main block before the engine starts, when the report starts,
// and on the 100th row; a run to its end says nothing there. (The window of a report stopped
// before its first page closed without a word; one stopped later showed its pages as whole.)
TEST(PreviewRun, ARunItsScriptStoppedSaysSoInTheStatusLine)
{
    ReportDesktop::start();
    const struct Case {
        const char* name;
        QStringList mainBlock; // the script's main block
        const char* onStart;   // the report's OnStartReport handler
        const char* onRow;     // the data band's OnBeforePrint handler
        bool some;             // pages made
        QString status;
    } cases[] = {
        {"stopped in the main block", {QStringLiteral("  Engine.StopReport;")}, "", "", false,
         QStringLiteral("Отчёт остановлен сценарием, страниц нет")},
        {"Terminated set in the main block", {QStringLiteral("  Report.Terminated := True;")}, "", "", false,
         QStringLiteral("Отчёт остановлен сценарием, страниц нет")},
        {"stopped when the report starts", {}, "Started", "", false,
         QStringLiteral("Отчёт остановлен сценарием, страниц нет")},
        {"stopped on the 100th row", {}, "", "Row", true, QStringLiteral("Отчёт остановлен сценарием, построено страниц: %1")},
        {"not stopped", {}, "", "", true, QString()},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        UiScope user;
        ListReportRun run(300);
        run.report.EngineOptions().DoublePass = false;
        run.report.SetScriptText(QStringList{QStringLiteral("var N: Integer;"),
                                             QStringLiteral("procedure Started(Sender: Variant);"),
                                             QStringLiteral("begin"), QStringLiteral("  Engine.StopReport;"),
                                             QStringLiteral("end;"), QStringLiteral("procedure Row(Sender: Variant);"),
                                             QStringLiteral("begin"), QStringLiteral("  N := N + 1;"),
                                             QStringLiteral("  if N = 100 then Engine.StopReport;"),
                                             QStringLiteral("end;"), QStringLiteral("begin")}
                                 + item.mainBlock + QStringList{QStringLiteral("end.")});
        run.report.OnStartReport = QString::fromLatin1(item.onStart);
        auto* band = dynamic_cast<TrpReportComponent*>(run.report.FindObject(QStringLiteral("MasterData1")));
        ASSERT_NE(band, nullptr);
        band->OnBeforePrint = QString::fromLatin1(item.onRow);
        bool shownAfter = false;
        int pages = -1;
        QString status;
        user.ui.OnModal = [&](QObject& window, const QString&) {
            auto* shown = dynamic_cast<TrpPreviewForm*>(&window);
            if (shown == nullptr)
                return int(mrCancel);
            shown->show();
            run.report.PrepareTimerTick();
            QApplication::processEvents();
            shownAfter = shown->isVisible();
            pages = shown->PreviewControl()->PageCount();
            status = shown->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text();
            return int(mrNone);
        };
        run.report.ShowReport();

        EXPECT_TRUE(shownAfter);
        EXPECT_TRUE(run.report.Errors().isEmpty()) << run.report.Errors().join(u'\n').toStdString();
        if (item.some) {
            EXPECT_GT(pages, 1);
        } else {
            EXPECT_EQ(pages, 0);
        }
        const QString expected = item.status.contains(u'%') ? item.status.arg(pages) : item.status;
        EXPECT_EQ(status.toStdString(), expected.toStdString());
    }
}

// A report its script stopped before its first page has no pages: the preview shows it with
// printing, saving, exporting and "Редактировать страницу" disabled (it was enabled and did
// nothing), and an export reached all the same (the menu's items are the exports' own commands)
// is refused in words before any options window or file dialog, and writes nothing. (The PDF
// export wrote a file poppler refuses, "Invalid page count 0".)
TEST(PreviewRun, AReportStoppedBeforeItsFirstPageIsNotExported)
{
    ReportDesktop::start();
    const TrpDeviceFrameExports exports;
    UiScope user(QStringList(4, QStringLiteral("mrOk")));
    ListReportRun run(30);
    run.report.EngineOptions().NewSilentMode = simMessageBoxes;
    run.report.SetScriptText({QStringLiteral("procedure Started(Sender: Variant);"), QStringLiteral("begin"),
                              QStringLiteral("  Engine.StopReport"), QStringLiteral("end;"), QStringLiteral("begin"),
                              QStringLiteral("end.")});
    run.report.OnStartReport = QStringLiteral("Started");
    // The edit button offered, as a report that allows editing its pages offers it.
    run.report.PreviewOptions().Buttons |= 1u << pbEdit;
    run.report.PreviewOptions().AllowEdit = true;
    run.report.PrepareReport();
    ASSERT_EQ(StoreOf(run.report).Count(), 0);
    QStringList enabled;
    int items = 0;
    user.ui.OnModal = [&](QObject& window, const QString&) {
        auto* shown = dynamic_cast<TrpPreviewForm*>(&window);
        if (shown == nullptr) {
            ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
            return int(mrCancel);
        }
        shown->show();
        QApplication::processEvents();
        EXPECT_TRUE(shown->Button(QStringLiteral("DesignerB"))->isVisible());
        for (const char* name : {"PrintB", "SaveB", "ExportB", "PdfB", "FindB", "DesignerB"}) {
            if (shown->Button(QString::fromLatin1(name))->isEnabled())
                enabled << QString::fromLatin1(name);
        }
        for (QAction* item : shown->findChild<QMenu*>(QStringLiteral("ExportPopup"))->actions()) {
            ++items;
            item->trigger();
        }
        return int(mrNone);
    };
    run.report.ShowPreparedReport();

    EXPECT_EQ(enabled.join(u',').toStdString(), "");
    ASSERT_EQ(items, 4);
    QStringList met;
    for (const ScriptedUi::Prompt& prompt : user.ui.Prompts) {
        if (prompt.Kind != QLatin1String("ShowModal")) // the preview itself
            met << prompt.Kind + u' ' + prompt.Text;
    }
    const QString refusal = QStringLiteral(
        "MessageDlg Были обнаружены следующие ошибки:\r\nВ отчёте нет ни одной страницы: экспортировать нечего, файл не "
        "записан");
    // No options window, no file dialog: the refusal alone, once per export.
    EXPECT_EQ(met.join(u'\n').toStdString(), QStringList(4, refusal).join(u'\n').toStdString());
    EXPECT_EQ(user.ui.AnswersLeft(), 0);
}

// script-form.zi3: the report's dialog is a form its script builds (an edit, a drop-down list, a
// check box, OK and Cancel), run into the preview as the program runs it, from the report's
// OnRunDialogs or from the script's main block, which stops the report when it is cancelled.
// What the user enters reaches the report's memo; Cancel ends the run without an error: from
// OnRunDialogs (the dialogs cancelled) the window closes, while a script that stops the report
// itself leaves the window saying so.
TEST(PreviewRun, AFormTheScriptBuildsAsksBeforeTheRun)
{
    // The program's own start-up, as the configurator and rptool preview make it.
    ReportDesktop::start();
    for (const bool mainBlock : {false, true})
    for (const bool ok : {true, false}) {
        const std::string name = std::string(mainBlock ? "main block, " : "OnRunDialogs, ") + (ok ? "OK" : "Cancel");
        RunFixture run(1, QStringLiteral("script-form.zi3"));
        if (mainBlock) {
            QStringList script = run.report.ScriptText();
            ASSERT_EQ(script.mid(script.size() - 2), (QStringList{QStringLiteral("begin"), QStringLiteral("end.")}));
            script.removeLast();
            script << QStringLiteral("  if not Ask then Engine.StopReport;") << QStringLiteral("end.");
            run.report.SetScriptText(script);
            run.report.OnRunDialogs.clear();
        }
        QString caption;
        int pages = -1;
        bool shownAfter = false;
        QString status;
        QStringList printed;
        run.user.ui.OnModal = [&](QObject& window, const QString& title) {
            if (auto* shown = dynamic_cast<TrpPreviewForm*>(&window)) {
                shown->show();
                run.report.PrepareTimerTick();
                shownAfter = shown->isVisible();
                status = shown->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text();
                pages = shown->PreviewControl()->PageCount();
                if (pages > 0)
                    printed = PrintedMemos(*run.report.PreviewPages()->GetPage(0));
                return int(mrNone);
            }
            auto* form = qobject_cast<QDialog*>(&window);
            if (form == nullptr)
                return int(mrNone);
            caption = title;
            form->show();
            auto* edit = form->findChild<QLineEdit*>(QStringLiteral("NameEdit"));
            auto* combo = form->findChild<QComboBox*>(QStringLiteral("KindCombo"));
            auto* check = form->findChild<QCheckBox*>(QStringLiteral("TotalsCheck"));
            if (edit == nullptr || combo == nullptr || check == nullptr) {
                ADD_FAILURE() << "the form's controls are missing";
                return int(mrCancel);
            }
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("Ivanov 7"));
            QTest::keyClick(combo, Qt::Key_Down);
            QTest::keyClick(check, Qt::Key_Space);
            QTest::mouseClick(form->findChild<QPushButton*>(ok ? QStringLiteral("OkButton") : QStringLiteral("CancelButton")),
                              Qt::LeftButton);
            EXPECT_FALSE(form->isVisible());
            return form->result();
        };
        run.report.ShowReport();
        EXPECT_EQ(caption, QStringLiteral("Параметры отчёта")) << name;
        EXPECT_TRUE(run.report.Errors().isEmpty()) << name << ": " << run.report.Errors().join(u'\n').toStdString();
        if (ok) {
            EXPECT_TRUE(shownAfter) << name;
            EXPECT_EQ(pages, 1) << name;
            EXPECT_EQ(printed, QStringList{QStringLiteral("Ответ: Ivanov 7|два|1|итоги @0.00,0.00")}) << name;
            EXPECT_EQ(status.toStdString(), "") << name;
        } else if (mainBlock) {
            // The script stopped the report: its empty window stays and says so.
            EXPECT_TRUE(shownAfter) << name;
            EXPECT_EQ(pages, 0) << name;
            EXPECT_EQ(status.toStdString(), "Отчёт остановлен сценарием, страниц нет") << name;
        } else {
            // The run ends there: its empty window closes.
            EXPECT_FALSE(shownAfter) << name;
            EXPECT_EQ(pages, 0) << name;
        }
    }
}

// The progress window of a run prepared without the preview: its Cancel stops a script that
// loops, and the window it disabled is enabled again.
TEST(ProgressWindow, ItsCancelStopsALoopingScript)
{
    ReportDesktop::start();
    RunFixture run(3, QStringLiteral("script-loop.zi3"));
    run.report.OldStyleProgress = true;
    run.report.ShowProgress = true;
    QWidget owner;
    owner.show();
    QApplication::setActiveWindow(&owner);
    int pollsAfterPress = -1;
    run.user.ui.OnInputEvents = [&] {
        if (!run.user.ui.Messages.contains(QStringLiteral("looping")))
            return;
        if (pollsAfterPress < 0) {
            pollsAfterPress = 0;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* progress = dynamic_cast<TrpProgress*>(window); progress != nullptr && progress->isVisible())
                    QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
            }
            return;
        }
        if (++pollsAfterPress == 100)
            run.report.Script().RequestTerminate();
    };
    run.report.PrepareReport();
    EXPECT_EQ(pollsAfterPress, 0);
    EXPECT_TRUE(run.report.Terminated());
    EXPECT_TRUE(owner.isEnabled());
}

TEST(PreviewRun, TheOutlineListsTheEntriesAndAClickShowsTheirPage)
{
    EngineUi::init();
    UiScope user;
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.LoadFromFile(kEngineData + QStringLiteral("reports/keep.zi3"));
    report.PreviewOptions().OutlineVisible = true;
    int nodes = 0;
    int lastPage = 0;
    int shownPage = 0;
    user.ui.OnModal = [&](QObject& window, const QString&) {
        auto* shown = dynamic_cast<TrpPreviewForm*>(&window);
        shown->show();
        report.PrepareTimerTick();
        QTreeWidget* tree = shown->PreviewControl()->OutlineTree();
        nodes = tree->topLevelItemCount();
        if (nodes > 0) {
            QTreeWidgetItem* last = tree->topLevelItem(nodes - 1);
            lastPage = last->data(0, Qt::UserRole + 1).toInt();
            emit tree->itemClicked(last, 0);
            shownPage = shown->PreviewControl()->PageNo();
        }
        EXPECT_TRUE(tree->isVisible());
        return int(mrNone);
    };
    report.ShowReport();
    EXPECT_GT(nodes, 1);
    EXPECT_EQ(lastPage, 2);
    EXPECT_EQ(shownPage, 2);
}

TEST(PreviewRun, AClickOnADrillDownGroupOpensItAndASecondClosesIt)
{
    // The groups of groups.zi3 drilled down show closed. A left click on one opens its rows, a
    // second one closes them; a right click only points at it.
    UiScope user;
    ListReportRun run(0, QStringLiteral("groups.zi3"));
    run.data.LoadFromText("Key,N\nA,1\nA,2\nB,3\nC,4\nC,5\nC,6\n", QStringLiteral("rows"));
    run.data.SetUserName(QStringLiteral("Rows"));
    auto* group = dynamic_cast<TrpGroupHeader*>(run.report.FindObject(u"GroupHeader1"));
    ASSERT_NE(group, nullptr);
    group->DrillDown = true;
    QStringList seen;
    user.ui.OnModal = [&](QObject& window, const QString&) {
        auto* form = dynamic_cast<TrpPreviewForm*>(&window);
        form->show();
        run.report.PrepareTimerTick();
        TrpPreview* preview = form->PreviewControl();
        TrpPreviewWorkspace* area = preview->Workspace();
        const auto groupB = [&] {
            // The second group header, below the 10 mm margin and the first header (20 pixels).
            const TrpPageItem& item = area->PageList().Item(0);
            return QPoint(item.OffsetX - area->HorzPosition() + 60, item.OffsetY - area->VertPosition() + 38 + 30);
        };
        const auto rowsOfB = [&] {
            return preview->FindText(QStringLiteral("B 3"), true, true) ? QStringLiteral("open") : QStringLiteral("closed");
        };
        seen << rowsOfB();
        QTest::mouseClick(area->viewport(), Qt::RightButton, {}, groupB());
        seen << rowsOfB();
        QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, groupB());
        seen << rowsOfB();
        QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, groupB());
        seen << rowsOfB();
        return int(mrNone);
    };
    run.report.ShowReport();
    EXPECT_EQ(seen.join(u' ').toStdString(), "closed closed open closed");
    EXPECT_TRUE(user.ui.Messages.isEmpty()) << user.ui.Messages.join(u'\n').toStdString();
}

// --- the small windows ---------------------------------------------------------------------

TEST(ProgressWindow, TicksStopAtTheMaximumAndCancelEnablesTheWindowAgain)
{
    UiScope user;
    QWidget other;
    other.show();
    TrpProgress progress(&other);
    EXPECT_FALSE(other.isEnabled());
    progress.Execute(3, QStringLiteral("m"), true, false);
    EXPECT_FALSE(progress.Bar()->isVisible());
    EXPECT_EQ(progress.MessageLabel()->y(), 35);
    for (int i = 0; i < 5; ++i)
        progress.Tick();
    EXPECT_EQ(progress.Position(), 3);
    QTest::mouseClick(progress.CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(progress.Terminated());
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(other.isEnabled());
}

TEST(SearchDialog, ACancelledSearchKeepsThePreviousText)
{
    TrpSearchDialog::SetLastText(QStringLiteral("first"));
    {
        TrpSearchDialog dialog;
        dialog.findChild<QLineEdit*>(QStringLiteral("TextE"))->setText(QStringLiteral("second"));
        dialog.FormHide(false);
    }
    EXPECT_EQ(TrpSearchDialog::LastText(), QStringLiteral("first"));
    TrpSearchDialog again;
    EXPECT_EQ(again.Text(), QStringLiteral("first"));
    again.findChild<QLineEdit*>(QStringLiteral("TextE"))->setText(QStringLiteral("third"));
    again.FormHide(true);
    EXPECT_EQ(TrpSearchDialog::LastText(), QStringLiteral("third"));
}

TEST(DialogForm, TheCloseBoxGivesCancel)
{
    TrpDialogForm form;
    int result = -1;
    QTimer::singleShot(0, &form, [&] { form.close(); });
    QtUiService ui;
    result = ui.RunModal(form, QStringLiteral("dialog"));
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(form.ModalResult(), mrCancel);
}

// --- pages that cannot be drawn --------------------------------------------------------------

// A report the engine prepares up to the object limit of a page (rows 0 pixels high, all on
// the first page): the run ends at the limit with the loaders' own words, and the window shows
// the page it filled; nothing crosses the window's event loop.
TEST(PreviewRun, ARunStoppedAtTheObjectLimitShowsThePageItFilled)
{
    ProgramPreview program;
    program.report.EngineOptions().NewSilentMode = simSilent;
    // 2001 rows of a band and 99 memos: the last row would pass the limit.
    enginefixtures::BuildCountedRows(program.report, 2001, 0, 99);
    QString error;
    int pages = -1;
    const int shown = ShowInPreview(program, true, [&](TrpPreviewForm& form) {
        pages = form.PreviewControl()->PageCount();
        error = form.PreviewControl()->Workspace()->PageError(0);
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(program.report.Errors(), QStringList{QStringLiteral("Слишком много объектов в отчете (не более 200000)")});
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(error, QString()) << "the page of exactly the limit draws";
}

// A double-pass report that a limit stops in its first pass shows no pages (the first pass
// only lays them out: its memos hold their expressions and its page count is no count), so
// nothing of it can be printed, saved or exported as if it were the report; the run's error
// says which limit stopped it.
TEST(PreviewRun, ADoublePassRunStoppedByALimitInItsFirstPassLeavesNothingToPrintOrSave)
{
    ProgramPreview program;
    program.report.EngineOptions().NewSilentMode = simSilent;
    enginefixtures::BuildCountedRows(program.report, 2001, 0, 99, true);
    int pages = -1;
    QStringList enabled;
    const int shown = ShowInPreview(program, true, [&](TrpPreviewForm& form) {
        pages = form.PreviewControl()->PageCount();
        for (const char* name : {"PrintB", "SaveB", "ExportB", "FindB"}) {
            if (form.Button(QString::fromLatin1(name))->isEnabled())
                enabled << QString::fromLatin1(name);
        }
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(program.report.Errors(), QStringList{QStringLiteral("Слишком много объектов в отчете (не более 200000)")});
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(enabled.join(u' ').toStdString(), "");
}

// Damaged prepared reports opened by "Открыть" (an object where it cannot go, one byte of a tag's
// name changed, an alias no source object has): each is refused as the user opens it, the window
// saying so naming the file and the byte where the element stands, and it keeps its pages, which
// still draw. (It said "Class Q3 not found", naming neither.)
TEST(PreviewWindow, ADamagedFileIsRefusedNamingTheByteAndThePagesStay)
{
    const struct {
        const char* file;
        const char* at;     // the element's first bytes in the file
        const char* reason; // the byte in place of %1
    } kFiles[] = {
        {"memo-in-memo.zp3", "<m3 u=\"x\"/>", "на байте %1 стоит элемент «m3»: объект класса TrpMemoView не может стоять на этом месте"},
        {"changed-name-byte.zp3", "<Q3", "на байте %1 стоит элемент «Q3», а такого класса объектов нет"},
        {"unknown-alias.zp3", "<m99", "на байте %1 стоит элемент «m99», а такого класса объектов нет"},
    };
    for (const auto& damaged : kFiles) {
        SCOPED_TRACE(damaged.file);
        const QString file = kEngineData + QStringLiteral("hostile/") + QString::fromLatin1(damaged.file);
        QFile bytes(file);
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        const qsizetype at = bytes.readAll().indexOf(damaged.at);
        ASSERT_GT(at, 0);
        ProgramPreview program({QStringLiteral("ok ") + file});
        program.report.PreviewPages()->LoadFromFile(kEngineData + QStringLiteral("zp3/two-pages.zp3"), true);
        const int shown = ShowFile(program, [&](TrpPreviewForm& form) {
            form.Button(QStringLiteral("OpenB"))->trigger();
            EXPECT_EQ(form.PreviewControl()->PageCount(), 2);
            form.Button(QStringLiteral("NextB"))->trigger();
            ProgramPreview::Paint(form);
            EXPECT_EQ(form.PreviewControl()->PageNo(), 2);
            EXPECT_EQ(form.PreviewControl()->Workspace()->PageError(1), QString());
        });
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(program.user.ui.Messages.join(u'\n').toStdString(),
                  QStringLiteral("Подготовленный отчёт «%1» не открыт: %2")
                      .arg(file, QString::fromUtf8(damaged.reason).arg(at))
                      .toStdString());
    }
}

// A page left in the stream by partial loading is checked only when it is first shown; one that
// cannot be rebuilt (a memo in a memo) shows its paper with the error in the system's words,
// the mouse over it asks nothing, and the other pages and the window go on working.
TEST(PreviewWindow, APageThatCannotBeRebuiltShowsItsErrorAndTheWindowGoesOn)
{
    ProgramPreview program;
    PreparedReport built;
    FillRows(built, AddRowsPage(built.Report()), 3, 2);
    QByteArray bytes = SaveStore(built.Store());
    ASSERT_TRUE(bytes.contains("u=\"Row 3.1\"/>"));
    bytes.replace("u=\"Row 3.1\"/>", "u=\"Row 3.1\"><m1 u=\"inner\"/></m1>");
    auto stream = std::make_unique<QBuffer>();
    stream->setData(bytes);
    ASSERT_TRUE(stream->open(QIODevice::ReadOnly));
    program.report.PreviewPages()->LoadFromStream(std::move(stream), true);
    const QString expected = QStringLiteral("Недопустимое размещение объекта класса TrpMemoView");
    QImage drawn;
    const int shown = ShowFile(program, [&](TrpPreviewForm& form) {
        TrpPreviewWorkspace* pages = form.PreviewControl()->Workspace();
        form.Button(QStringLiteral("LastB"))->trigger();
        ProgramPreview::Paint(form);
        EXPECT_EQ(form.PreviewControl()->PageNo(), 3);
        EXPECT_EQ(pages->PageError(2), expected);
        // The mouse over the page and a click on it.
        const QPoint inside = pages->viewport()->rect().center();
        QTest::mouseMove(pages->viewport(), inside);
        QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, inside);
        drawn = form.grab().toImage();
        form.Button(QStringLiteral("FirstB"))->trigger();
        ProgramPreview::Paint(form);
        EXPECT_EQ(form.PreviewControl()->PageNo(), 1);
        EXPECT_EQ(pages->PageError(0), QString());
    });
    EXPECT_EQ(shown, 1);
    for (const ScriptedUi::Prompt& prompt : program.user.ui.Prompts) {
        if (prompt.Kind != QLatin1String("ShowModal"))
            ADD_FAILURE() << prompt.Kind.toStdString() << ": " << prompt.Text.toStdString();
    }
    // The error stands on the page in red.
    int red = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            red += pixel.red() > 200 && pixel.green() < 100 && pixel.blue() < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 20);
}

// --- right-to-left and joined scripts ---------------------------------------------------------

namespace {

// The glyphs of a text left to right as Qt's own text layout shapes and orders it in the face
// the memos name, with the given reading direction.
std::vector<quint32> QtLaidOutGlyphs(const QString& text, bool rightToLeft)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    std::vector<std::pair<double, quint32>> placed;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        EXPECT_EQ(run.rawFont().familyName(), QStringLiteral("DejaVu Sans"));
        for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i)
            placed.emplace_back(run.positions()[i].x(), run.glyphIndexes()[i]);
    }
    std::sort(placed.begin(), placed.end());
    std::vector<quint32> glyphs;
    for (const auto& [x, glyph] : placed)
        glyphs.push_back(glyph);
    return glyphs;
}

} // namespace

// Memos in Arabic, Hebrew and Hebrew with digits and Latin, right-to-left reading on and off,
// in the preview window: each line's glyphs, left to right, are those Qt's own layout gives
// the same text in the same face and direction (Arabic letters joined, the runs in
// bidirectional order), and a justified right-to-left paragraph fills its lines but the last,
// which ends against the right edge.
TEST(PreviewRun, RightToLeftMemosAreDrawnShapedAndInVisualOrder)
{
    ProgramPreview program;
    program.report.EngineOptions().NewSilentMode = simSilent;
    program.report.LoadFromFile(kEngineReports + QStringLiteral("rtl.zi3"));
    std::vector<std::vector<quint32>> lines;
    std::vector<double> lefts;
    const int shown = ShowInPreview(program, true, [&](TrpPreviewForm& form) {
        RecordingPaintDevice device(QSize(2000, 2000));
        form.PreviewControl()->Workspace()->render(&device);
        std::map<long, std::vector<std::pair<double, quint32>>> byBaseline;
        for (const RecordedOperation& run : device.GlyphRuns())
            for (qsizetype i = 0; i < run.Glyphs.size(); ++i)
                byBaseline[std::lround(run.GlyphPositions[i].y())].emplace_back(run.GlyphPositions[i].x(), run.Glyphs[i]);
        for (auto& [y, placed] : byBaseline) {
            std::sort(placed.begin(), placed.end());
            std::vector<quint32> glyphs;
            for (const auto& [x, glyph] : placed)
                glyphs.push_back(glyph);
            lines.push_back(glyphs);
            lefts.push_back(placed.front().first);
        }
    });
    ASSERT_EQ(shown, 1);
    struct Case {
        const char* text;
        bool rightToLeft;
    };
    const Case cases[] = {{"السلام عليكم", true},      {"السلام عليكم", false},       {"שלום עולם", true},
                          {"שלום 123 abc עולם", true}, {"שלום 123 abc עולם", false}, {"العدد 42", true}};
    ASSERT_GE(lines.size(), std::size(cases) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[i], QtLaidOutGlyphs(QString::fromUtf8(cases[i].text), cases[i].rightToLeft)) << cases[i].text;
    // The justified paragraph: its full lines start at the box's left edge, the last does not.
    const std::size_t first = std::size(cases);
    for (std::size_t i = first + 1; i + 1 < lines.size(); ++i)
        EXPECT_NEAR(lefts[i], lefts[first], 1.0) << "line " << i - first;
    EXPECT_GT(lefts.back(), lefts[first] + 10);
}

// Memos in installed families, in names fontconfig aliases and in an unknown name, in the four
// styles, in the preview window: each line is drawn in the face fc-match gives for its name and
// style, so "DejaVu Serif" draws other glyphs than "DejaVu Sans" for the same text.
TEST(PreviewRun, EachMemoIsDrawnInTheFaceItsFontNameResolvesTo)
{
    const char* const names[] = {"DejaVu Sans",     "DejaVu Serif", "dejavu serif", "DejaVu Sans Mono", "Liberation Sans",
                                 "Liberation Serif", "Liberation Mono", "Arial", "Times New Roman", "Courier New",
                                 "Calibri",          "Carlito",      "Tahoma",       "No Such Family 42"};
    ProgramPreview program;
    program.report.EngineOptions().NewSilentMode = simSilent;
    program.report.LoadFromFile(kEngineReports + QStringLiteral("font-names.zi3"));
    std::map<long, std::vector<RecordedOperation>> lines; // by baseline
    ASSERT_EQ(ShowInPreview(program, true,
                            [&](TrpPreviewForm& form) {
                                RecordingPaintDevice device(QSize(2000, 2000));
                                form.PreviewControl()->Workspace()->render(&device);
                                for (const RecordedOperation& run : device.GlyphRuns())
                                    lines[std::lround(run.GlyphPositions.value(0).y())].push_back(run);
                            }),
              1);
    // The lines the window shows, from the page's top: the first eight names at least.
    ASSERT_GE(lines.size(), 32u);
    std::vector<QList<quint32>> glyphs;
    auto line = lines.begin();
    for (const char* name : names) {
        for (int style = 0; style < 4 && line != lines.end(); ++style, ++line) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(style));
            const testsupport::FontMatch matched = testsupport::FcMatch(name, (style & 1) != 0, (style & 2) != 0);
            QList<quint32> drawn;
            for (const RecordedOperation& run : line->second) {
                EXPECT_EQ(run.FontFamily.toStdString(), matched.Family);
                EXPECT_EQ(run.FontWeight >= 700, (style & 1) != 0);
                EXPECT_EQ(run.FontItalic, (style & 2) != 0);
                drawn += run.Glyphs;
            }
            glyphs.push_back(drawn);
        }
    }
    // The same text in "DejaVu Serif" and in "DejaVu Sans": other glyphs.
    EXPECT_NE(glyphs[4], glyphs[0]);
    EXPECT_EQ(glyphs[4], glyphs[8]); // "dejavu serif" is the same family
}

// A damaged copy of DejaVu Serif in a font folder of the user's, which fontconfig sorts before
// the installed file (its revision is newer): the preview draws the memos and names the damaged
// file, once, in its status line.
TEST(PreviewRun, ADamagedFontFileIsNamedInTheStatusLine)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS();
    testsupport::PrivateFonts fonts;
    const QString damaged = fonts.AddDamagedDejaVuSerif();
    ASSERT_EQ(testsupport::FcMatch("DejaVu Serif", false, false, fonts.Environment()).File, damaged.toStdString());
    fonts.UseInThisProcess();

    ProgramPreview program;
    program.report.EngineOptions().NewSilentMode = simSilent;
    program.report.LoadFromFile(kEngineReports + QStringLiteral("font-names.zi3"));
    QString status;
    std::size_t runs = 0;
    ASSERT_EQ(ShowInPreview(program, true,
                            [&](TrpPreviewForm& form) {
                                RecordingPaintDevice device(QSize(2000, 2000));
                                form.PreviewControl()->Workspace()->render(&device);
                                runs = device.GlyphRuns().size();
                                if (QLabel* panel = Find<QLabel>(form, "StatusPanel1"))
                                    status = panel->text();
                            }),
              1);
    EXPECT_GE(runs, 32u);
    EXPECT_EQ(status.count(damaged), 1) << status.toStdString();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Файл шрифта «%1» пропущен: ").arg(damaged)))
        << status.toStdString();
}

// A family whose only face file is damaged is passed over: each of its memos is drawn in the
// face that stands in for it (DejaVu Sans, as the memo under them), with no placeholder, and the
// rest of the page is drawn, not the whole page replaced by a refusal.
TEST(PreviewRun, AMemoWhoseFontCannotBeUsedIsDrawnInTheFaceThatStandsIn)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS();
    namespace hostile = testsupport::hostilefonts;
    testsupport::PrivateFonts fonts;
    const QString family = QString::fromLatin1(enginefixtures::kSyntheticStylesFamily);
    const QString file = fonts.AddRegularOnlyFamily(family);
    {
        QFile font(file);
        ASSERT_TRUE(font.open(QIODevice::ReadWrite));
        const QByteArray sound = font.readAll();
        const hostile::Bytes damaged = hostile::FixChecksums(hostile::HmtxCutShort(hostile::Bytes(sound.begin(), sound.end())));
        font.seek(0);
        font.resize(0);
        font.write(reinterpret_cast<const char*>(damaged.data()), static_cast<qint64>(damaged.size()));
    }
    fonts.UseInThisProcess();

    ProgramPreview program;
    program.report.EngineOptions().NewSilentMode = simSilent;
    program.report.LoadFromFile(kEngineReports + QStringLiteral("synthetic-styles.zi3"));
    std::vector<RecordedOperation> drawn;
    ASSERT_EQ(ShowInPreview(program, true,
                            [&](TrpPreviewForm& form) {
                                RecordingPaintDevice device(QSize(2000, 2000));
                                form.PreviewControl()->Workspace()->render(&device);
                                drawn = device.Operations();
                            }),
              1);
    int laidOutRuns = 0; // glyph runs of the text layout (they carry no text)
    QStringList texts;   // texts written with drawText: the placeholders'
    for (const RecordedOperation& operation : drawn) {
        if (operation.What != RecordedOperation::GlyphRun)
            continue;
        if (operation.Text.isEmpty())
            laidOutRuns += operation.FontFamily == QStringLiteral("DejaVu Sans") ? 1 : 0;
        else
            texts << operation.Text;
    }
    // The four memos of the family and the memo in DejaVu Sans, all drawn in DejaVu Sans.
    EXPECT_GE(laidOutRuns, 5) << "the memos are drawn in the face that stands in";
    const QString written = texts.join(u' ');
    EXPECT_EQ(texts.count(family), 0) << written.toStdString();
    EXPECT_EQ(written.count(QStringLiteral("ни одно начертание шрифта")), 0) << written.toStdString();
}

// Arabic in "Arial" and "Times New Roman", whose faces have none, in the preview window: each
// memo's line shows the letters in the face fontconfig has for them (DejaVu Sans, bold for the
// bold memo), joined and in visual order, the rest in the memo's own face, on one baseline,
// as the glyphs read back through the installed faces' character maps show.
// Letters no installed face draws (missing-letters.zi3: Chinese in "Arial" in four styles and in
// "Times New Roman", Japanese and Korean, a Thai word, Devanagari, and two symbols only a colour
// face has: the colour-only face of make_test_fonts.py "colour" in a font folder of the user's)
// in a preview of the usual size: its status line says that letters cannot be drawn, names the
// packages that would draw them in words its font draws, and fits the panel; the tool tip and
// stderr have every script named, each with its letters as the text has them; the colour face
// is named as what it is, in Russian, never as a damaged file. Every memo shows its boxes.
TEST(PreviewRun, LettersNoFaceDrawsAreSaidInTheStatusLineAndOnStderr)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS();
    const testsupport::ProgramRun listed = testsupport::RunProgram({"fc-list", ":charset=4e2d:fontformat=TrueType", "file"});
    ASSERT_EQ(listed.out, "") << "a TrueType face with Chinese letters is installed";
    testsupport::PrivateFonts fonts;
    const testsupport::ProgramRun made = testsupport::RunProgram(
        {"/usr/bin/python3", DAX_EXPORT_TOOLS "/make_test_fonts.py", fonts.File("fonts"), "colour"});
    ASSERT_EQ(made.status, 0) << made.err;
    fonts.UseInThisProcess();

    ProgramPreview program;
    program.report.EngineOptions().NewSilentMode = simSilent;
    program.report.LoadFromFile(kEngineReports + QStringLiteral("missing-letters.zi3"));
    QString status;
    QString tip;
    int width = 0;
    int panelWidth = 0;
    bool drawable = true;
    std::vector<RecordedOperation> glyphRuns;
    testing::internal::CaptureStderr();
    ASSERT_EQ(ShowInPreview(program, true,
                            [&](TrpPreviewForm& form) {
                                QApplication::processEvents();
                                RecordingPaintDevice device(QSize(2000, 2000));
                                form.PreviewControl()->Workspace()->render(&device);
                                glyphRuns = device.GlyphRuns();
                                QLabel* panel = Find<QLabel>(form, "StatusPanel1");
                                ASSERT_NE(panel, nullptr);
                                status = panel->text();
                                tip = panel->toolTip();
                                width = panel->fontMetrics().horizontalAdvance(status);
                                panelWidth = panel->contentsRect().width();
                                const QFontMetrics metrics(panel->font());
                                for (const uint code : status.toUcs4())
                                    drawable = drawable && metrics.inFontUcs4(code);
                            }),
              1);
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_LE(width, panelWidth) << status.toStdString();
    EXPECT_TRUE(drawable) << "a letter the panel's font lacks: " << status.toStdString();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Нечем нарисовать буквы"))) << status.toStdString();
    for (const char* package : {"fonts-wqy-zenhei", "fonts-noto-core"})
        EXPECT_TRUE(status.contains(QString::fromLatin1(package))) << status.toStdString();
    // Each script with its letters, once, in the tool tip and on stderr.
    const struct {
        const char* Letters;
        const char* Scripts;
    } said[] = {{enginefixtures::kMissingLettersHan, "китайские иероглифы"},
                {enginefixtures::kMissingLettersKana, "японские, корейские"},
                {enginefixtures::kMissingLettersThai, "тайские"},
                {enginefixtures::kMissingLettersDevanagari, "деванагари"},
                {enginefixtures::kMissingLettersColour, "символы"}};
    for (const auto& s : said) {
        const QString named = QStringLiteral("Буквы «%1» (%2) нечем нарисовать: ")
                                  .arg(QString::fromUtf8(s.Letters), QString::fromUtf8(s.Scripts));
        EXPECT_EQ(tip.count(named), 1) << tip.toStdString();
        EXPECT_EQ(err.count(named), 1) << err.toStdString();
    }
    EXPECT_TRUE(err.contains(QStringLiteral("рисует только цветной шрифт «Dax Colour Emoji»"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("пропущен"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("IndexToLocation"))) << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("Буквы «")), static_cast<qsizetype>(std::size(said))) << err.toStdString();
    // Every memo's letters are drawn, as glyphs of some face (its boxes).
    std::set<int> lines;
    for (const RecordedOperation& run : glyphRuns)
        if (run.Text.isEmpty() && !run.GlyphPositions.isEmpty())
            lines.insert(static_cast<int>(std::lround(run.GlyphPositions.front().y())));
    EXPECT_GE(lines.size(), static_cast<std::size_t>(enginefixtures::kMissingLettersMemos));
}

TEST(PreviewRun, WhatTheReportFontLacksIsDrawnInTheFallbackFace)
{
    ProgramPreview program;
    program.report.EngineOptions().NewSilentMode = simSilent;
    program.report.LoadFromFile(kEngineReports + QStringLiteral("rtl-fallback.zi3"));
    std::vector<RecordedOperation> glyphRuns;
    const int shown = ShowInPreview(program, true, [&](TrpPreviewForm& form) {
        RecordingPaintDevice device(QSize(2000, 2000));
        form.PreviewControl()->Workspace()->render(&device);
        glyphRuns = device.GlyphRuns();
    });
    ASSERT_EQ(shown, 1);
    std::string error;
    glyphlines::ExpectRtlFallbackLines(glyphlines::OfDrawing(DAX_EXPORT_TOOLS, glyphRuns, error));
    EXPECT_EQ(error, "");
}
