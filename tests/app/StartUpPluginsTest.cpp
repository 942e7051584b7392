// The program's own start-up, with its own application object, on Qt's offscreen platform: the
// window is shown without Qt having loaded any image-format plugin (reading the style's
// pictures makes Qt try every one of them), the spreadsheet library or the report runtimes,
// and what is left for later is there when first used.
// A program of its own: each test makes the application object, as the program does.
#include "app/Application.h"
#include "app/ProgramStartUp.h"
#include "app/UserPrompts.h"

#include "AppTestSupport.h"

#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpDesgn.h"
#include "report/export/XlsxWorkbook.h"
#include "report/export/rpExportDialogs.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"

#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <string>

namespace {

using apptest::Child;

// The files mapped into this process whose path holds the text, one a line.
std::string MappedFiles(const QByteArray& text)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read /proc/self/maps";
        return {};
    }
    QByteArrayList plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains(text)) {
            const QByteArray path = line.mid(line.indexOf('/'));
            if (!plugins.contains(path))
                plugins.push_back(path);
        }
    }
    return plugins.join('\n').toStdString();
}

std::string ImagePluginsLoaded()
{
    return MappedFiles("/imageformats/");
}

// The program as main() starts it, up to its window shown.
struct Program {
    Program()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<TDaxApplication>(argc, argv);
        reportSide = std::make_unique<TDaxReportSide>();
        window = std::make_unique<TDaxMainWindow>(UserPrompts::System(), AboutInfo {});
        form = &window->form;
    }

    int argc = 1;
    char name[10] = "daxconfig";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<TDaxApplication> application;
    std::unique_ptr<TDaxReportSide> reportSide;
    std::unique_ptr<TDaxMainWindow> window;
    TMainForm* form = nullptr;
};

TEST(StartUpPlugins, TheWindowIsShownWithoutAnyImageFormatPlugin)
{
    Program program;
    EXPECT_TRUE(program.form->isVisible());
    EXPECT_EQ(ImagePluginsLoaded(), "");

    // Reading a picture file the way the style does loads them: the check above sees them.
    QPixmap picture(QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-ok-16.png"));
    EXPECT_FALSE(picture.isNull());
    EXPECT_NE(ImagePluginsLoaded(), "");
}

TEST(StartUpPlugins, TheSpreadsheetLibraryComesWithTheFirstWorkbook)
{
    Program program;
    EXPECT_TRUE(program.form->isVisible());
    // libxlsxwriter and the crypto library it needs.
    EXPECT_EQ(MappedFiles("/libxlsxwriter."), "");
    EXPECT_EQ(MappedFiles("/libcrypto."), "");

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("sheet.xlsx"));
    {
        XlsxWorkbook workbook(target, folder.path());
        workbook.WriteNumber(0, 0, 42, nullptr);
        EXPECT_NO_THROW(workbook.Commit());
    }
    EXPECT_NE(MappedFiles("/libxlsxwriter."), "");
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(2) == "PK"); // a zip container
}

// The first report starts them (tested through the report command with the preview's
// exports); Qt's own dialogs speak Russian from the start.
TEST(StartUpPlugins, TheReportRuntimesWaitForTheFirstReport)
{
    Program program;
    EXPECT_TRUE(program.form->isVisible());
    EXPECT_TRUE(ExportDialogs().empty());
    EXPECT_FALSE(static_cast<bool>(ModelServices().CreateDesigner));
    EXPECT_EQ(CurrentDesignerComponent(), nullptr);

    QMessageBox question;
    question.addButton(QMessageBox::Yes);
    question.addButton(QMessageBox::No);
    EXPECT_EQ(question.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')).toStdString(), "Да");
    EXPECT_EQ(question.button(QMessageBox::No)->text().remove(QLatin1Char('&')).toStdString(), "Нет");
}

// A report the user opens in the program shows its values as the system writes numbers and
// dates (here the Russian formats, pinned as the system's): plain values, the memo's format
// specifications and the run-time library's conversions alike.
TEST(StartUpPlugins, ReportsShowNumbersAndDatesInTheSystemFormats)
{
    DesignerRuntime::SetFormats(FormatSettings::RuRu());
    struct Unpin {
        ~Unpin() { DesignerRuntime::SetFormats(FormatSettings::FromLocale(QLocale::system())); }
    } unpin;
    Program program;
    ASSERT_TRUE(program.form->isVisible());
    // What the first report of the program starts.
    program.window->reportFeature.CreateFrameState();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fileName = folder.filePath(QStringLiteral("formats.zi3"));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TrpReport ScriptLanguage="RireroRidoze" ScriptText.Text="begin&#13;&#10;end.">
  <TrpDataPage Name="Data" Left="0" Top="0" Width="1000" Height="1000"/>
  <TrpReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9">
    <TrpReportTitle Name="ReportTitle1" Left="0" Top="0" Width="718" Height="160">
      <TrpMemoView Name="Plain" Left="0" Top="0" Width="400" Height="20" Text="[12.5]"/>
      <TrpMemoView Name="Printf" Left="0" Top="22" Width="400" Height="20" Text="[1234.5 #n%2,2n]"/>
      <TrpMemoView Name="Picture" Left="0" Top="44" Width="400" Height="20" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="#,##0.00" Text="[1234.5]"/>
      <TrpMemoView Name="Day" Left="0" Top="66" Width="400" Height="20" Text="[DateToStr(EncodeDate(2024, 5, 3))]"/>
      <TrpMemoView Name="Library" Left="0" Top="88" Width="400" Height="20" Text="[FloatToStr(0.25)]"/>
      <TrpMemoView Name="Display" Left="0" Top="110" Width="400" Height="20" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2f" Text="[2.5]"/>
    </TrpReportTitle>
  </TrpReportPage>
</TrpReport>
)");
    file.close();

    TrpReport report;
    report.LoadFromFile(fileName);
    ASSERT_EQ(report.Errors(), QStringList());
    ASSERT_TRUE(report.PrepareReport());
    ASSERT_EQ(report.Errors(), QStringList());
    QMap<QString, QString> shown;
    for (TrpComponent* object : report.PreviewPages()->GetPage(0)->AllObjects()) {
        if (auto* memo = dynamic_cast<TrpCustomMemoView*>(object))
            shown.insert(object->Name(), memo->Text().trimmed());
    }
    const QString groups(QChar(0x00A0));
    EXPECT_EQ(shown.value(QStringLiteral("Plain")), QStringLiteral("12,5"));
    EXPECT_EQ(shown.value(QStringLiteral("Printf")), QStringLiteral("1") + groups + QStringLiteral("234,50"));
    EXPECT_EQ(shown.value(QStringLiteral("Picture")), QStringLiteral("1") + groups + QStringLiteral("234,50"));
    EXPECT_EQ(shown.value(QStringLiteral("Day")), QStringLiteral("03.05.2024"));
    EXPECT_EQ(shown.value(QStringLiteral("Library")), QStringLiteral("0,25"));
    EXPECT_EQ(shown.value(QStringLiteral("Display")), QStringLiteral("2,50"));
}

TEST(StartUpPlugins, ANarrowedToolBarShowsItsExtensionArrow)
{
    Program program;
    TMainForm& form = *program.form;
    ASSERT_TRUE(apptest::WaitFor([&] { return form.windowHandle() && form.windowHandle()->isExposed(); }));
    auto* bar = Child<QToolBar>(form, "SysToolBar");
    ASSERT_NE(bar, nullptr);
    auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(extension, nullptr);
    EXPECT_FALSE(extension->isVisible());

    // Narrower than its buttons: the last ones go behind the arrow.
    bar->setMaximumWidth(bar->sizeHint().width() / 2);
    ASSERT_TRUE(apptest::WaitFor([&] { return extension->isVisible(); }));
    const QImage shown = extension->grab().toImage();

    // The arrow the desktop's style draws, asked of a style of the program's style's name.
    const std::unique_ptr<QStyle> desktop(QStyleFactory::create(QApplication::style()->name()));
    ASSERT_NE(desktop, nullptr);
    QStyleOption option;
    option.initFrom(extension);
    const QIcon arrow = desktop->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option);
    ASSERT_FALSE(arrow.isNull());
    EXPECT_TRUE(extension->icon().pixmap(extension->iconSize()).toImage() ==
                arrow.pixmap(extension->iconSize()).toImage());

    // The button shows that arrow, and shows something where it had no arrow.
    extension->setIcon(arrow);
    EXPECT_TRUE(extension->grab().toImage() == shown);
    extension->setIcon(QIcon());
    EXPECT_FALSE(extension->grab().toImage() == shown);
}

} // namespace
