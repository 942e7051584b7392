// The preview window's commands on what it shows: printing and exporting send the prepared
// pages as they are (a prepared report opened from a file, the run of a template) and leave the
// view where it was; the built-in PDF-file printer asks for its file; editing a page hands the
// designer the page as printed and takes back every object; the window's size and place.

#include "ChartImages.h"
#include "EngineTestSupport.h"
#include "ExportFixtures.h"
#include "ListReportRun.h"
#include "RecordingPrinter.h"
#include "StandInDesigner.h"
#include "Subprocess.h"
#include "UiScope.h"
#include "UnderLocale.h"
#include "NoiseImages.h"
#include "OwnQueue.h"

#include "report/engine/EngineServices.h"
#include "report/engine/rpPrinter.h"
#include "report/engine/ui/EngineUi.h"
#include "report/engine/ui/rpPreview.h"
#include "report/engine/ui/rpPreviewEdit.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/engine/ui/rpPrintDialog.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_exportfilter.h"
#include "report/model/rpClass_ini.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpRes.h"
#include "report/script/ScriptedUi.h"
#include "report/script/ui/QtUiService.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

// One recording printer, the default, and the PDF-file printer after it.
TrpEngineServices RecordingPrinters(QStringList& log)
{
    EngineUi::init();
    TrpEngineServices services = EngineServices();
    services.PdfFilePrinter = TrpPdfFilePrinterMode::Listed;
    services.PrinterNames = [] { return QStringList{QStringLiteral("Recorder")}; };
    services.DefaultPrinterName = [] { return QStringLiteral("Recorder"); };
    services.CreatePrinter = [&log](const QString& name) -> std::unique_ptr<TrpCustomPrinter> {
        return std::make_unique<RecordingPrinter>(log, name);
    };
    return services;
}

int SheetsLogged(const QStringList& log)
{
    int sheets = 0;
    for (const QString& line : log)
        sheets += line.startsWith(QLatin1String("page")) ? 1 : 0;
    return sheets;
}

// The pages of a PDF file as poppler counts them; -1 when it is no PDF.
int PdfPages(const QString& pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(60000) || info.exitCode() != 0)
        return -1;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// The print dialog answered OK with the printer `name` chosen.
int ChoosePrinter(QObject& window, const QString& name)
{
    auto* dialog = dynamic_cast<TrpPrintDialog*>(&window);
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr)
        return mrCancel;
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("PrintersCB"));
    printers->setCurrentIndex(printers->findText(name));
    dialog->PrintersCBClick();
    return mrOk;
}

// A prepared report loaded from a .zp3 file, shown in a preview window of its own.
struct ShownFile {
    explicit ShownFile(const QString& file)
    {
        report.EngineOptions().NewSilentMode = simSilent;
        report.PreviewPages()->LoadFromFile(file, true);
        report.SetPreview(form.PreviewControl());
        form.Initialize(false);
        form.show();
        QApplication::processEvents();
    }
    // The engine and the windows are registered before the report is made.
    bool initialized = (EngineUi::init(), true);
    TrpReport report;
    TrpPreviewForm form;
};

// A template run into the preview window by the real engine, its runs counted.
struct TemplateRun : ListReportRun {
    explicit TemplateRun(int rows) : ListReportRun(rows)
    {
        report.OnProgressStart = [this](TrpReport&, TrpProgressType type, int32_t) {
            if (type == ptRunning)
                ++runs;
        };
    }
    int runs = 0;
};

// Counts what the export loop hands over.
class CountingFilter : public TrpCustomExportFilter {
public:
    QString GetDescription() const override { return QStringLiteral("Counting"); }
    int ShowModal() override { return modal; }
    bool Start() override { return Stream != nullptr || !FileName.isEmpty(); }
    void StartPage(TrpReportPage*, int32_t) override { ++pages; }
    void ExportObject(TrpComponent*) override {}
    int pages = 0;
    int modal = mrOk;
};

} // namespace

// --- printing and exporting what is shown ------------------------------------------------------

TEST(PreviewCommands, APreparedReportOpenedFromAFilePrintsAndExportsEveryPage)
{
    UiScope user;
    QStringList log;
    const EngineServicesScope printers(RecordingPrinters(log));
    ShownFile shown(kEngineData + QStringLiteral("zp3/two-pages.zp3"));
    shown.report.PrintOptions().ShowDialog = false;
    ASSERT_EQ(shown.form.PreviewControl()->PageCount(), 2);

    shown.form.Button(QStringLiteral("PrintB"))->trigger();
    EXPECT_EQ(SheetsLogged(log), 2) << log.join(u'\n').toStdString();
    EXPECT_EQ(shown.form.PreviewControl()->PageCount(), 2) << "the pages stay";

    CountingFilter filter;
    filter.ShowDialog = false;
    QBuffer out;
    filter.Stream = &out;
    shown.form.PreviewControl()->Export(&filter);
    EXPECT_EQ(filter.pages, 2);
    EXPECT_EQ(shown.form.PreviewControl()->PageCount(), 2);
    EXPECT_TRUE(user.ui.Messages.isEmpty()) << user.ui.Messages.join(u'\n').toStdString();
}

TEST(PreviewCommands, PageSettingsForAllPagesOfAReportOpenedFromAFileKeepItsPages)
{
    // A prepared report read from a file has no run to repeat: "Применить ко всем страницам"
    // turns each of its pages, and the pages stay.
    UiScope user;
    ShownFile shown(kEngineData + QStringLiteral("zp3/two-pages.zp3"));
    TrpPreview* preview = shown.form.PreviewControl();
    ASSERT_EQ(preview->PageCount(), 2);
    const QPoint portrait = shown.report.PreviewPages()->GetPageSize(0);
    ASSERT_LT(portrait.x(), portrait.y());
    int dialogs = 0;
    user.ui.OnModal = [&](QObject& window, const QString&) {
        ++dialogs;
        auto* landscape = window.findChild<QRadioButton*>(QStringLiteral("LandscapeRB"));
        auto* all = window.findChild<QRadioButton*>(QStringLiteral("ApplyToAllRB"));
        EXPECT_NE(landscape, nullptr);
        EXPECT_NE(all, nullptr);
        if (landscape == nullptr || all == nullptr)
            return int(mrCancel);
        landscape->click();
        all->click();
        return int(mrOk);
    };
    shown.form.Button(QStringLiteral("PageSettingsB"))->trigger();
    ASSERT_EQ(dialogs, 1);
    ASSERT_EQ(preview->PageCount(), 2) << "the pages opened are kept";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(shown.report.PreviewPages()->GetPageSize(i), QPoint(portrait.y(), portrait.x())) << i;
    EXPECT_TRUE(shown.report.Errors().isEmpty()) << shown.report.Errors().join(u'\n').toStdString();
}

TEST(PreviewCommands, ATemplatePrintsTheRunShownAndTheViewKeepsItsZoomAndPage)
{
    UiScope user;
    QStringList log;
    const EngineServicesScope printers(RecordingPrinters(log));
    TemplateRun run(5 * 48);
    int shownPages = 0;
    int runsBefore = 0;
    double zoomAfter = 0;
    int pageAfter = 0;
    user.ui.OnModal = [&](QObject& window, const QString&) {
        if (dynamic_cast<TrpPrintDialog*>(&window) != nullptr)
            return ChoosePrinter(window, QStringLiteral("Recorder"));
        auto* form = dynamic_cast<TrpPreviewForm*>(&window);
        if (form == nullptr)
            return int(mrCancel);
        form->show();
        run.report.PrepareTimerTick();
        TrpPreview* preview = form->PreviewControl();
        shownPages = preview->PageCount();
        runsBefore = run.runs;
        preview->SetZoom(1.16);
        preview->SetPageNo(3);
        form->Button(QStringLiteral("PrintB"))->trigger();
        zoomAfter = preview->Zoom();
        pageAfter = preview->PageNo();
        return int(mrNone);
    };
    run.report.ShowReport();
    ASSERT_EQ(runsBefore, 1);
    EXPECT_EQ(run.runs, 1) << "printing runs the report again";
    EXPECT_GT(shownPages, 2);
    EXPECT_EQ(SheetsLogged(log), shownPages);
    EXPECT_DOUBLE_EQ(zoomAfter, 1.16);
    EXPECT_EQ(pageAfter, 3);
}

TEST(PreviewCommands, AnExportWithoutAFileToWriteSaysSo)
{
    // What the user met when the program started no export dialogs: the filter had no file.
    UiScope user({QStringLiteral("mrOk")});
    ShownFile shown(kEngineData + QStringLiteral("zp3/two-pages.zp3"));
    CountingFilter filter;
    filter.ShowDialog = false;
    shown.form.PreviewControl()->Export(&filter);
    ASSERT_EQ(user.ui.Prompts.size(), 1u);
    EXPECT_EQ(user.ui.Prompts[0].Kind, QStringLiteral("MessageDlg"));
    EXPECT_EQ(user.ui.Prompts[0].Text, QStringLiteral("Не указано имя файла для экспорта: файл не записан"));

    // A cancelled options window is no failure: nothing is said.
    filter.ShowDialog = true;
    filter.modal = mrCancel;
    shown.form.PreviewControl()->Export(&filter);
    EXPECT_EQ(user.ui.Prompts.size(), 1u);
    EXPECT_EQ(filter.pages, 0);
}

// --- the PDF-file printer -----------------------------------------------------------------------

TEST(PreviewCommands, ThePdfFilePrinterAsksForItsFileAndWritesThePagesShown)
{
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("printed.pdf"));
    UiScope user({QStringLiteral("ok ") + folder.filePath(QStringLiteral("printed")), QStringLiteral("cancel")});
    QStringList log;
    const EngineServicesScope printers(RecordingPrinters(log));
    ShownFile shown(kEngineData + QStringLiteral("zp3/two-pages.zp3"));
    shown.form.PreviewControl()->SetZoom(1.16);
    shown.form.PreviewControl()->SetPageNo(2);
    user.ui.OnModal = [](QObject& window, const QString&) { return ChoosePrinter(window, PdfFilePrinterName()); };

    shown.form.Button(QStringLiteral("PrintB"))->trigger();
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_TRUE(user.ui.Messages.isEmpty()) << user.ui.Messages.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(shown.form.PreviewControl()->Zoom(), 1.16);
    EXPECT_EQ(shown.form.PreviewControl()->PageNo(), 2);
    QStringList asked;
    for (const ScriptedUi::Prompt& prompt : user.ui.Prompts)
        asked << prompt.Kind + u' ' + prompt.Caption;
    EXPECT_EQ(asked.join(u'|'), QStringLiteral("ShowModal TrpPrintDialog|SaveDialog ") + GetResourcesInstance().Get(u"507"));

    // Cancel in the save dialog: nothing is printed, the file stays as it was.
    QFile::remove(pdf);
    shown.form.Button(QStringLiteral("PrintB"))->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(user.ui.AnswersLeft(), 0);
    EXPECT_TRUE(user.ui.Messages.isEmpty()) << user.ui.Messages.join(u'\n').toStdString();
}

// --- photographs on paper and in the export -----------------------------------------------------

namespace {

// A kind of picture, given as a PNG of the pixels `stored` holds, and how pdfimages lists its
// image in the PDF export and on paper: colour space, channels and encoding.
struct RoadPicture {
    const char* name;
    std::function<QImage()> stored;
    int pngDepth;       // the PNG's bits a channel, and its colour type
    int pngColourType;
    const char* exported; // "COLOUR CHANNELS ENCODING"
    const char* printed;
    bool grey = false;    // a greyscale photograph: paper about the export's bytes and pixels
};

constexpr int kRoadPictureWidth = 400;
constexpr int kRoadPictureHeight = 300;

QImage RoadPhotograph(int seed)
{
    return testsupport::PhotoImage(kRoadPictureWidth, kRoadPictureHeight, seed);
}

// Each grey kind of other pixels, so that each is an image of its own in every file.
QImage GreyRoadPhotograph(int seed)
{
    return RoadPhotograph(seed).convertToFormat(QImage::Format_Grayscale8);
}

std::vector<RoadPicture> RoadPictures()
{
    return {
        {"colour photograph", [] { return RoadPhotograph(3); }, 8, 2, "rgb 3 jpeg", "rgb 3 jpeg"},
        {"greyscale photograph", [] { return GreyRoadPhotograph(3); }, 8, 0, "gray 1 jpeg", "gray 1 jpeg", true},
        {"greyscale photograph of 16 bits", [] { return GreyRoadPhotograph(5).convertToFormat(QImage::Format_Grayscale16); },
         16, 0, "gray 1 jpeg", "gray 1 jpeg", true},
        // Its grey levels listed from white down: a PNG of a palette (Qt writes the palette of
        // the levels in their order as a grey PNG).
        {"greyscale photograph in a palette",
         [] {
             QList<QRgb> greys;
             for (int level = 255; level >= 0; --level)
                 greys << qRgb(level, level, level);
             return GreyRoadPhotograph(7).convertToFormat(QImage::Format_Indexed8, greys);
         },
         8, 3, "gray 1 jpeg", "gray 1 jpeg", true},
        // Grey levels with an alpha that fades across the picture: a soft mask beside the image.
        {"transparent greyscale photograph",
         [] {
             QImage faded = GreyRoadPhotograph(9).convertToFormat(QImage::Format_ARGB32);
             for (int y = 0; y < faded.height(); ++y) {
                 auto* line = reinterpret_cast<QRgb*>(faded.scanLine(y));
                 for (int x = 0; x < faded.width(); ++x)
                     line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255 - 128 * x / faded.width());
             }
             return faded;
         },
         8, 6, "gray 1 jpeg", "gray 1 jpeg", true},
        // Soft tones with a level of grain: spread over more pixels than its own (the export
        // for print draws three dots a pixel), its tones repeat pixel for pixel, yet it is the
        // same photograph.
        {"greyscale photograph of soft tones",
         [] {
             return testsupport::PhotoImage(kRoadPictureWidth, kRoadPictureHeight, 11, 1).convertToFormat(QImage::Format_Grayscale8);
         },
         8, 0, "gray 1 jpeg", "gray 1 jpeg", true},
        // Every pixel kept on paper; 4:4:4 in the export.
        {"chart", [] { return testsupport::Chart(QSize(kRoadPictureWidth, kRoadPictureHeight), false); }, 8, 2, "rgb 3 jpeg",
         "rgb 3 image"},
    };
}

// One page a picture, each at its own size (more dots than pixels on paper: every road is given
// the picture's own pixels), as a prepared report's file.
QByteArray RoadPicturePages(const std::vector<RoadPicture>& pictures)
{
    TrpPictureView* view = nullptr;
    PreparedReport prepared = exportfixtures::OneBandPages(
        int(pictures.size()),
        [&](TrpBand& band) {
            band.SetHeight(kRoadPictureHeight + 20);
            view = new TrpPictureView(&band);
            view->SetName(QStringLiteral("Picture"));
            view->KeepAspectRatio = false;
        },
        [&](int page, TrpBand&) {
            view->SetBounds(0, 0, kRoadPictureWidth, kRoadPictureHeight);
            TrpPicture picture;
            picture.SetData(QStringLiteral("PNG"), testsupport::ImageFileBytes(pictures[size_t(page - 1)].stored(), "PNG"));
            view->SetPicture(picture);
        });
    return SaveStore(prepared.Store());
}

// The first image of each page as pdfimages lists it: "COLOUR CHANNELS ENCODING", and its bytes.
struct ListedImage {
    std::string kind;
    double bytes = 0;
};

std::map<int, ListedImage> ListedImages(const std::string& listing)
{
    std::map<int, ListedImage> images;
    std::istringstream lines(listing);
    std::string line;
    for (int skipped = 0; skipped < 2 && std::getline(lines, line); ++skipped) {
    }
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> word{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        if (word.size() < 15 || word[2] != "image")
            continue;
        const std::string& size = word[14];
        const double unit = size.back() == 'K' ? 1024.0 : size.back() == 'M' ? 1048576.0 : 1.0;
        images.emplace(std::stoi(word[0]), ListedImage{word[5] + ' ' + word[6] + ' ' + word[8], std::stod(size) * unit});
    }
    return images;
}

// The mean difference of the grey levels of the image page `page` of `pdf` holds from `stored`'s.
double GreyDifference(const std::string& pdf, int page, const QImage& stored, const QString& folder)
{
    const std::string prefix = (folder + QStringLiteral("/p%1").arg(page)).toStdString();
    std::string output;
    if (testsupport::RunCommand("pdfimages -png -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' '" +
                                    prefix + "'",
                                output) != 0)
        return 255;
    const QImage taken = QImage(QString::fromStdString(prefix) + QStringLiteral("-000.png")).convertToFormat(QImage::Format_RGB32);
    const QImage original = stored.convertToFormat(QImage::Format_RGB32);
    if (taken.size() != original.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < taken.height(); ++y)
        for (int x = 0; x < taken.width(); ++x)
            sum += std::abs(qGray(taken.pixel(x, y)) - qGray(original.pixel(x, y)));
    return sum / (double(taken.width()) * taken.height());
}

// The picture as it shows on white paper: the export draws it so, over the view's white.
QImage OnWhite(const QImage& picture)
{
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture);
    return shown;
}

class PicturesOnEveryRoad : public testsupport::UnderLocale {};

} // namespace

// One picture rule on every road: photographs, colour and grey alike, are compressed as
// photographs, a greyscale one (8 or 16 bits a channel, or grey levels in a palette) as its
// brightness alone, a one-channel JPEG, in the PDF export (also optimized for print, where a
// picture is drawn at three dots a pixel and a soft one was taken for a drawing), printed by
// `rptool print --pdf`, through the preview's print dialog into "Файл PDF" and into a queue's
// "Печать в файл" alike (paper wrote its three channels, up to three times the bytes), a
// transparent one with its soft mask
// beside it; a chart keeps every pixel on paper. pdfimages lists each image, qpdf finds each file whole, and the grey
// pictures read back as the pixels given (the export's as they show on white).
TEST_P(PicturesOnEveryRoad, GreyscalePhotographsAreOneChannelJpegsOnPaperAsInTheExport)
{
    const std::vector<RoadPicture> pictures = RoadPictures();
    QTemporaryDir folder;
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    {
        QFile zp3(folder.filePath(QStringLiteral("p.zp3")));
        ASSERT_TRUE(zp3.open(QIODevice::WriteOnly));
        zp3.write(RoadPicturePages(pictures));
    }
    for (const RoadPicture& picture : pictures) {
        const QByteArray png = testsupport::ImageFileBytes(picture.stored(), "PNG");
        ASSERT_GE(png.size(), 26);
        EXPECT_EQ(int(uchar(png[24])), picture.pngDepth) << picture.name;
        EXPECT_EQ(int(uchar(png[25])), picture.pngColourType) << picture.name;
    }
    const std::string rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{rptool, "export", path("p.zp3"), "--format", "pdf", "--out", path("export.pdf")},
          std::vector<std::string>{rptool, "export", path("p.zp3"), "--format", "pdf", "--set", "PrintOptimized=True", "--out",
                                   path("for print.pdf")},
          std::vector<std::string>{rptool, "print", path("p.zp3"), "--pdf", path("print.pdf")}}) {
        const auto run = testsupport::RunProgram(testsupport::WithLocale(GetParam(), arguments));
        ASSERT_EQ(run.status, 0) << arguments[1] << ": " << run.err;
    }
    {
        // The preview's print button, "Файл PDF" chosen in the print dialog, the file named in
        // the save dialog.
        UiScope user({QStringLiteral("ok ") + folder.filePath(QStringLiteral("dialog"))});
        QStringList log;
        const EngineServicesScope printers(RecordingPrinters(log));
        ShownFile shown(folder.filePath(QStringLiteral("p.zp3")));
        user.ui.OnModal = [](QObject& window, const QString&) { return ChoosePrinter(window, PdfFilePrinterName()); };
        shown.form.Button(QStringLiteral("PrintB"))->trigger();
        EXPECT_TRUE(user.ui.Messages.isEmpty()) << user.ui.Messages.join(u'\n').toStdString();
    }
    {
        // The same button, a queue of the test's own scheduler chosen and "Печать в файл" ticked.
        EngineUi::init();
        const apptest::OwnQueue queue(QStringLiteral("Capture"));
        ASSERT_TRUE(queue.Ready()) << queue.Log();
        UiScope user({QStringLiteral("ok ") + folder.filePath(QStringLiteral("queue file"))});
        ShownFile shown(folder.filePath(QStringLiteral("p.zp3")));
        user.ui.OnModal = [&queue](QObject& window, const QString&) {
            const int answer = ChoosePrinter(window, queue.Name());
            window.findChild<QCheckBox*>(QStringLiteral("FileCB"))->setChecked(true);
            return answer;
        };
        shown.form.Button(QStringLiteral("PrintB"))->trigger();
        EXPECT_TRUE(user.ui.Messages.isEmpty()) << user.ui.Messages.join(u'\n').toStdString();
        ResetPrintersInstance();
    }
    std::map<std::string, std::map<int, ListedImage>> listed;
    for (const char* road : {"export", "for print", "print", "dialog", "queue file"}) {
        const std::string pdf = path(road) + ".pdf";
        std::string output;
        ASSERT_EQ(testsupport::RunCommand("qpdf --check '" + pdf + "' 2>&1", output), 0) << road << ": " << output;
        ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 20 -png '" + pdf + "' '" + path("render") + "' 2>&1", output), 0);
        EXPECT_EQ(output, "") << road;
        ASSERT_EQ(testsupport::RunCommand("pdfimages -list '" + pdf + "'", output), 0) << output;
        listed[road] = ListedImages(output);
        ASSERT_EQ(listed[road].size(), pictures.size()) << road << ":\n" << output;
    }
    for (size_t k = 0; k < pictures.size(); ++k) {
        const RoadPicture& picture = pictures[k];
        const int page = int(k) + 1;
        SCOPED_TRACE(picture.name);
        const ListedImage& exported = listed["export"][page];
        EXPECT_EQ(exported.kind, picture.exported);
        // Drawn at three dots a pixel, judged as the picture it is.
        EXPECT_EQ(listed["for print"][page].kind, picture.exported) << "for print";
        for (const char* road : {"print", "dialog", "queue file"}) {
            const ListedImage& printed = listed[road][page];
            EXPECT_EQ(printed.kind, picture.printed) << road;
            if (!picture.grey)
                continue;
            // Qt's quality for paper's photographs against the export's: about its bytes (the
            // three channels were 1.5 to 3 times them).
            EXPECT_LE(printed.bytes, 1.3 * exported.bytes) << road << ": " << printed.bytes << " against " << exported.bytes;
            EXPECT_LE(GreyDifference(path(road) + ".pdf", page, picture.stored(), folder.path()), 2.0) << road;
        }
        if (picture.grey) {
            EXPECT_LE(GreyDifference(path("export") + ".pdf", page, OnWhite(picture.stored()), folder.path()), 2.0);
        }
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(PicturesOnEveryRoad);

// --- editing a page ----------------------------------------------------------------------------

namespace {

// What the designer would see and do: the report it is given, one memo's text changed.
class EditingDesigner : public StandInDesigner {
public:
    EditingDesigner(TrpReport* report, std::function<void(TrpReport&)> edit)
        : StandInDesigner(report, true), edit_(std::move(edit))
    {
    }
    void ShowModal() override
    {
        edit_(*Report());
        Report()->SetModified(true);
    }

private:
    std::function<void(TrpReport&)> edit_;
};

} // namespace

TEST(PreviewCommands, EditingOneMemoOfAPageKeepsEveryOtherObjectInPlace)
{
    UiScope user;
    EngineUi::init();
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    FillRows(prepared, page, 2, 20);
    QStringList seen;
    const auto previous = ModelServices().CreateDesigner;
    MutableModelServices().CreateDesigner = [&](TrpReport& report, bool) -> std::unique_ptr<TrpCustomDesigner> {
        return std::make_unique<EditingDesigner>(&report, [&](TrpReport& edited) {
            auto* copy = dynamic_cast<TrpReportPage*>(edited.Pages(0));
            ASSERT_NE(copy, nullptr);
            for (TrpComponent* object : copy->Objects()) {
                EXPECT_FALSE(object->IsBand()) << "the bands are gone";
                EXPECT_EQ(object->Parent(), copy) << "every object stands on the page";
            }
            seen = PrintedMemos(*copy);
            auto* memo = dynamic_cast<TrpCustomMemoView*>(copy->Objects()[4]);
            ASSERT_NE(memo, nullptr);
            memo->SetText(QStringLiteral("Changed"));
        });
    };
    TrpPreviewForm form;
    prepared.Report().PreviewOptions().AllowEdit = true;
    prepared.Report().PreviewOptions().Buttons |= 1u << pbEdit;
    prepared.Report().SetPreview(form.PreviewControl());
    form.Initialize(false);
    form.show();
    QApplication::processEvents();
    form.PreviewControl()->SetPageNo(2);
    QStringList expected = PrintedMemos(*prepared.Store().GetPage(1));
    ASSERT_EQ(expected.size(), 20);
    const QString firstPage = PrintedMemos(*prepared.Store().GetPage(0)).join(u'\n');
    ASSERT_TRUE(form.Button(QStringLiteral("DesignerB"))->isVisible());
    form.Button(QStringLiteral("DesignerB"))->trigger();
    MutableModelServices().CreateDesigner = previous;

    EXPECT_EQ(seen.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << "the designer sees the page";
    expected[4].replace(QStringLiteral("Row 2.5"), QStringLiteral("Changed"));
    EXPECT_EQ(PrintedMemos(*prepared.Store().GetPage(1)).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_EQ(PrintedMemos(*prepared.Store().GetPage(0)).join(u'\n'), firstPage) << "the other page is untouched";
    EXPECT_EQ(form.PreviewControl()->PageNo(), 2);
}

TEST(PreviewCommands, TheCopyOfAPageDropsBindingsRestrictionsAndBottomAlignment)
{
    EngineUi::init();
    TrpReport report;
    TrpReportPage* page = AddRowsPage(report);
    page->SetLeft(0);
    auto* band = dynamic_cast<TrpBand*>(page->FindObject(u"MasterData1"));
    band->SetTop(50);
    auto* row = dynamic_cast<TrpMemoView*>(page->FindObject(u"Row"));
    row->SetLeft(12);
    row->SetTop(3);
    row->DataField = QStringLiteral("N");
    row->SetRestrictions(3);
    row->Align = baBottom;
    AddMemo(band, QStringLiteral("Side"), 300, 0, 50, 20, QStringLiteral("side"))->Align = baRight;

    const std::unique_ptr<TrpReportPage> copy = FlattenedPageCopy(*page);
    ASSERT_EQ(copy->Objects().size(), 2u);
    auto* flat = dynamic_cast<TrpMemoView*>(copy->Objects()[0]);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->Parent(), copy.get());
    EXPECT_DOUBLE_EQ(flat->Left(), row->AbsLeft());
    EXPECT_DOUBLE_EQ(flat->Top(), row->AbsTop());
    EXPECT_TRUE(flat->DataField.isEmpty());
    EXPECT_EQ(flat->Restrictions(), 0u);
    EXPECT_EQ(flat->Align, baNone);
    EXPECT_FALSE(flat->ParentFont());
    EXPECT_EQ(dynamic_cast<TrpMemoView*>(copy->Objects()[1])->Align, baRight) << "other alignments stay";
    EXPECT_EQ(copy->LeftMargin, page->LeftMargin);
}

TEST(PreviewCommands, TheEditButtonIsOfferedOnlyWhereADesignerIsThere)
{
    UiScope user;
    EngineUi::init();
    const auto previous = ModelServices().CreateDesigner;
    for (const bool designer : {false, true}) {
        MutableModelServices().CreateDesigner = nullptr;
        if (designer) {
            MutableModelServices().CreateDesigner = [](TrpReport& report, bool) -> std::unique_ptr<TrpCustomDesigner> {
                return std::make_unique<StandInDesigner>(&report, true);
            };
        }
        TrpReport report;
        report.PreviewOptions().Buttons |= 1u << pbEdit;
        report.PreviewOptions().AllowEdit = true;
        report.PreviewPages()->LoadFromFile(kEngineData + QStringLiteral("zp3/two-pages.zp3"), true);
        TrpPreviewForm form;
        report.SetPreview(form.PreviewControl());
        form.Initialize(false);
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.Button(QStringLiteral("DesignerB"))->isVisible(), designer);
        EXPECT_EQ(form.Button(QStringLiteral("DesignerB"))->isEnabled(), designer);
        EXPECT_TRUE(form.Button(QStringLiteral("Sep2"))->isVisible()) << "the page settings stay";
    }
    MutableModelServices().CreateDesigner = previous;
}

// --- saving the prepared report ----------------------------------------------------------------

TEST(PreviewCommands, AFileTheSaveDialogDidNotAskAboutIsReplacedOnlyAfterAYes)
{
    // "Сохранить" writes the shown pages under the chosen name with ".zp3" in place of its last
    // extension: "архив 17.03.24" is written as "архив 17.03.zp3". The dialog asked about the
    // name typed, so another report kept under the name written is replaced only after a yes;
    // a name typed as written is asked about by the dialog itself, whose "Нет" shows it again.
    const struct {
        const char* typed;
        QStringList answers; // to the questions, and the dialog shown again
        int pagesAfter;      // of the file under the name written
    } cases[] = {
        {"архив 17.03.24", {QStringLiteral("mrNo")}, 1},
        {"архив 17.03.24", {QStringLiteral("mrYes")}, 2},
        {"архив 17.03.zp3", {QStringLiteral("mrYes")}, 2},
        {"архив 17.03.zp3", {QStringLiteral("mrNo"), QStringLiteral("cancel")}, 1},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromUtf8(step.typed), step.answers.join(u' ')).toStdString());
        QTemporaryDir dir;
        const QString written = dir.filePath(QStringLiteral("архив 17.03.zp3"));
        ASSERT_TRUE(QFile::copy(kEngineData + QStringLiteral("zp3/a3.zp3"), written));
        UiScope user(QStringList{QStringLiteral("ok ") + dir.filePath(QString::fromUtf8(step.typed))} + step.answers);
        ShownFile shown(kEngineData + QStringLiteral("zp3/two-pages.zp3"));
        shown.form.Button(QStringLiteral("SaveB"))->trigger();
        EXPECT_EQ(user.ui.AnswersLeft(), 0);
        QStringList questions;
        for (const ScriptedUi::Prompt& prompt : user.ui.Prompts) {
            if (prompt.Kind == QLatin1String("MessageDlg"))
                questions << QStringLiteral("%1 %2").arg(prompt.Text).arg(prompt.Buttons == UiButtons({mbYes, mbNo}));
        }
        EXPECT_EQ(questions.join(u'\n').toStdString(),
                  QStringLiteral("Файл «%1» уже существует. Заменить его? 1").arg(written).toStdString());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("архив 17.03.zp3")});
        ShownFile reopened(written);
        EXPECT_EQ(reopened.form.PreviewControl()->PageCount(), step.pagesAfter);
    }
}

// The save dialog the user really sees, Qt's, through the program's service: Qt's own question
// before a replace is English and takes Yes for Enter. The question is the program's, in
// Russian, with "Нет" the default, so Enter keeps the file, and the dialog comes back on the
// name chosen; it starts in the program's folder for files, not the working folder.
TEST(PreviewCommands, TheQtSaveDialogAsksInRussianAndEnterKeepsTheFile)
{
    EngineUi::init();
    QtUiService qt;
    ReportServices::SetUi(&qt);
    QTemporaryDir dir;
    ReportServices::ForgetSaveFolder();
    ReportServices::SetFirstSaveFolder([&dir] { return dir.path(); });
    struct Restore {
        ~Restore()
        {
            ReportServices::SetFirstSaveFolder(nullptr);
            ReportServices::ForgetSaveFolder();
            ReportServices::SetUi(nullptr);
        }
    } restore;
    const QString existing = dir.filePath(QStringLiteral("архив.zp3"));
    ASSERT_TRUE(QFile::copy(kEngineData + QStringLiteral("zp3/a3.zp3"), existing));
    QFile before(existing);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    ShownFile shown(kEngineData + QStringLiteral("zp3/two-pages.zp3"));

    QStringList seen;
    int fileDialogs = 0;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal); files != nullptr && files->isVisible()) {
            if (fileDialogs++ == 0) {
                seen << QStringLiteral("dialog in ") + files->directory().absolutePath();
                files->selectFile(existing);
                // The dialog's save button, once this tick of the user is over: a question it
                // opens is met by the next tick.
                QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            } else {
                seen << QStringLiteral("again on ") + files->selectedFiles().value(0);
                QMetaObject::invokeMethod(files, "reject", Qt::QueuedConnection);
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && box->isVisible()) {
            seen << QStringLiteral("asked %1, default %2")
                        .arg(box->text(), box->defaultButton() != nullptr ? box->defaultButton()->text() : QString());
            QMetaObject::invokeMethod(
                box, [box] { QTest::keyClick(box, Qt::Key_Return); }, Qt::QueuedConnection);
        }
    });
    user.start();
    shown.form.Button(QStringLiteral("SaveB"))->trigger();
    user.stop();

    ASSERT_EQ(seen.size(), 3) << seen.join(u'\n').toStdString();
    EXPECT_EQ(seen[0].toStdString(), (QStringLiteral("dialog in ") + dir.path()).toStdString());
    EXPECT_TRUE(seen[1].startsWith(QStringLiteral("asked Файл «%1» уже существует. Заменить его?, default ").arg(existing)))
        << seen[1].toStdString();
    // The button's text is Qt's ("&No", "&Нет" with Qt's Russian texts installed).
    EXPECT_TRUE(seen[1].endsWith(QStringLiteral("No")) || seen[1].endsWith(QStringLiteral("Нет"))) << seen[1].toStdString();
    EXPECT_EQ(seen[2].toStdString(), (QStringLiteral("again on ") + existing).toStdString());
    QFile after(existing);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

// --- the mark of a found text ------------------------------------------------------------------

namespace {

// The page area as the user sees it.
QImage PageArea(TrpPreviewForm& form)
{
    QApplication::processEvents();
    return form.PreviewControl()->Workspace()->viewport()->grab().toImage();
}

// Answers the find dialog with `text` and the page settings with landscape for this page.
int FindOrTurn(QObject& window, const QString& text)
{
    if (auto* edit = window.findChild<QLineEdit*>(QStringLiteral("TextE"))) {
        edit->setText(text);
        return mrOk;
    }
    auto* landscape = window.findChild<QRadioButton*>(QStringLiteral("LandscapeRB"));
    EXPECT_NE(landscape, nullptr);
    if (landscape == nullptr)
        return mrCancel;
    landscape->click();
    return mrOk;
}

} // namespace

TEST(PreviewCommands, PagesChangedAfterASearchShowNoMarkOfIt)
{
    // "Строка 2" is found on the first page; then the pages change under it. The window then
    // shows what a window that never searched shows after the same steps: the mark belonged to
    // the pages searched and would now stand over text nobody looked for.
    const QString other = kEngineData + QStringLiteral("zp3/a3.zp3");
    const struct {
        const char* name;
        const char* button;
    } cases[] = {
        {"another file opened", "OpenB"},
        {"the page turned in the page settings", "PageSettingsB"},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        UiScope user({QStringLiteral("ok ") + other, QStringLiteral("ok ") + other});
        user.ui.OnModal = [](QObject& window, const QString&) { return FindOrTurn(window, QStringLiteral("Строка 2")); };
        ShownFile searched(kEngineData + QStringLiteral("zp3/two-pages.zp3"));
        TrpPreview* preview = searched.form.PreviewControl();
        searched.form.Button(QStringLiteral("FindB"))->trigger();
        ASSERT_TRUE(preview->FindTextFound());
        ASSERT_EQ(preview->Workspace()->FoundPage(), 0);
        searched.form.Button(QString::fromLatin1(step.button))->trigger();

        ShownFile unsearched(kEngineData + QStringLiteral("zp3/two-pages.zp3"));
        unsearched.form.resize(searched.form.size());
        QApplication::processEvents();
        unsearched.form.Button(QString::fromLatin1(step.button))->trigger();
        ASSERT_EQ(unsearched.form.PreviewControl()->PageCount(), preview->PageCount());
        ASSERT_EQ(unsearched.form.PreviewControl()->Workspace()->VertPosition(), preview->Workspace()->VertPosition());
        EXPECT_TRUE(PageArea(searched.form) == PageArea(unsearched.form)) << "a mark is left over the pages shown";
    }
}

// --- the outline -------------------------------------------------------------------------------

TEST(PreviewCommands, AnOutlineEntryMakesItsPageCurrentAlsoWhereItCannotComeToTheTop)
{
    // "Страница 2" in the outline makes the second page the current one: its frame, the status
    // bar and the page box say so, also where the view cannot bring that page to its top.
    const struct {
        const char* name;
        QSize window;
        const char* zoom;
        bool sideBySide;
    } cases[] = {
        {"beside the first page", QSize(1300, 650), "50", true},
        {"below the first page on a tall window", QSize(600, 1150), "40", false},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        UiScope user;
        ShownFile shown(kEngineData + QStringLiteral("zp3/two-pages.zp3"));
        shown.form.resize(step.window);
        shown.form.Button(QStringLiteral("OutlineB"))->trigger();
        auto* zoom = shown.form.findChild<QComboBox*>(QStringLiteral("ZoomCB"));
        ASSERT_NE(zoom, nullptr);
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(zoom->lineEdit(), QLatin1String(step.zoom));
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        TrpPreview* preview = shown.form.PreviewControl();
        TrpPreviewWorkspace* area = preview->Workspace();
        ASSERT_EQ(area->PageList().Count(), 2);
        const TrpPageItem& first = area->PageList().Item(0);
        const TrpPageItem& second = area->PageList().Item(1);
        ASSERT_EQ(second.OffsetY == first.OffsetY, step.sideBySide);
        ASSERT_LT(area->VertRange() - area->VertPage(), second.OffsetY - 10) << "the second page reaches the top";
        ASSERT_EQ(preview->PageNo(), 1);

        QTreeWidget* tree = preview->OutlineTree();
        ASSERT_TRUE(tree->isVisible());
        QTreeWidgetItem* entry = tree->topLevelItem(1);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->text(0), QStringLiteral("Страница 2"));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(entry).center());
        EXPECT_EQ(preview->PageNo(), 2);
        EXPECT_EQ(shown.form.findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text().toStdString(),
                  FormatResource(GetResourcesInstance().Get(u"clPageOf"), {Variant(2), Variant(2)}).toStdString());
        EXPECT_EQ(shown.form.findChild<QLineEdit*>(QStringLiteral("PageE"))->text().toStdString(), "2");
    }
}

// --- the window's size and place ---------------------------------------------------------------

TEST(PreviewCommands, TheWindowShowsAWholePageWidthAndOpensWhereItWasLeft)
{
    UiScope user;
    EngineUi::init();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect left;
    {
        ShownFile shown(kEngineData + QStringLiteral("zp3/two-pages.zp3"));
        TrpPreview* preview = shown.form.PreviewControl();
        const int pageWidth = preview->PreviewPages()->GetPageSize(0).x();
        EXPECT_GE(preview->Workspace()->viewport()->width(), pageWidth) << "a whole page width shows at 100 %";
        const QRect frame = shown.form.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        shown.form.setGeometry(area.left() + 40, area.top() + 30, 900, 700);
        left = shown.form.normalGeometry();
        shown.form.close();
    }
    ShownFile again(kEngineData + QStringLiteral("zp3/two-pages.zp3"));
    EXPECT_EQ(again.form.geometry().size(), left.size());
    EXPECT_EQ(again.form.geometry().topLeft(), left.topLeft());
}
