// The RTF export read by an office suite nobody here wrote: rptool exports the archive and
// graphics fixtures, LibreOffice converts both documents to PDF and to HTML (one call per
// format for all files, a private profile, a time limit), and the text and the table rows
// come out as the export wrote them. Heavy: needs LibreOffice, which scripts/test --heavy
// installs.

#include "OfficeConvert.h"
#include "PdfWordBoxes.h"
#include "RenderedPictures.h"
#include "Subprocess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Absolute(const char* path)
{
    return QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath().toStdString();
}

testsupport::ProgramRun Rptool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {Absolute(DAX_RPTOOL)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::RunProgram(argv);
}

// One soffice run converting every file to the format, into `out` (its own time limit: the
// first start of an office suite on a busy machine may stay silent for a long time).
struct Converted {
    int status = -1;
    std::string output;
};

Converted Convert(const QTemporaryDir& folder, const std::string& format, const std::string& out,
                  const std::vector<std::string>& files)
{
    const testsupport::ProgramRun run =
        testsupport::ConvertWithOffice(folder.filePath(QStringLiteral("lo")).toStdString(), format, out, files);
    return Converted{run.status, run.out + run.err};
}

// The table rows of a document: each ends with a line of its own ("\\row"), whether it
// defines its cells or takes the row before it's.
int RowLines(const QString& rtf)
{
    QFile file(rtf);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    int rows = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        rows += line.trimmed().endsWith("\\row") ? 1 : 0;
    return rows;
}

using testsupport::ExpectPagesWithFootersAtTheBottom;
using testsupport::PdfLayout;
using testsupport::PdfWord;
using testsupport::WordsOfPdf;

} // namespace

TEST(RtfOffice, LibreOfficeReadsTheArchiveAndGraphicsExports)
{
    QTemporaryDir folder;
    const std::string data = Absolute(DAX_EXPORT_DATA);
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    ASSERT_EQ(Rptool({"prepare", data + "/archive.zi3", "--csv", "Hours=" + data + "/hours.csv", "--out", path("a.zp3")}).status, 0);
    ASSERT_EQ(Rptool({"prepare", data + "/graphics.zi3", "--csv", "Rows=" + data + "/graphics.csv", "--out", path("g.zp3")}).status, 0);
    for (const char* name : {"a", "g"}) {
        const std::string base = path(name);
        const auto run = Rptool({"export", base + ".zp3", "--format", "rtf", "--out", base + ".rtf"});
        ASSERT_EQ(run.status, 0) << run.err;
    }

    const auto pdf = Convert(folder, "pdf", path("pdf"), {path("a.rtf"), path("g.rtf")});
    ASSERT_EQ(pdf.status, 0) << pdf.output;
    std::string text;
    ASSERT_EQ(testsupport::RunCommand("pdftotext -layout '" + path("pdf/a.pdf") + "' -", text), 0);
    EXPECT_NE(text.find("Часовые данные"), std::string::npos);
    // Every hour of the month, in order.
    size_t at = 0;
    for (int day = 1; day <= 31; ++day)
        for (int hour = 0; hour < 24; ++hour) {
            const std::string time = QStringLiteral("%1.01.2026 %2:00").arg(day, 2, 10, QChar(u'0')).arg(hour, 2, 10, QChar(u'0')).toStdString();
            const size_t found = text.find(time, at);
            ASSERT_NE(found, std::string::npos) << time;
            at = found;
        }
    std::string graphics;
    ASSERT_EQ(testsupport::RunCommand("pdftotext '" + path("pdf/g.pdf") + "' -", graphics), 0);
    EXPECT_FALSE(graphics.empty());

    const auto html = Convert(folder, "html", path("html"), {path("a.rtf"), path("g.rtf")});
    ASSERT_EQ(html.status, 0) << html.output;
    for (const char* name : {"a", "g"}) {
        SCOPED_TRACE(name);
        std::string counted;
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + Absolute(DAX_EXPORT_TOOLS) + "/count_html_rows.py' '" +
                                              path("html") + "/" + name + ".html'",
                                          counted),
                  0)
            << counted;
        const int rows = RowLines(QString::fromStdString(path(name)) + QStringLiteral(".rtf"));
        EXPECT_GT(rows, 0);
        EXPECT_NE(counted.find("rows=" + std::to_string(rows) + " "), std::string::npos) << counted << " rtf rows " << rows;
    }
}

// Metafiles read by LibreOffice: the RTF export's EMF pictures of the graphics fixture (its
// three picture views' bitmaps come out as images of the PDF, its memos as text), and the HTML
// export's pictures written as EMF and as WMF: its pages show each picture's PNG (every file an
// image of the printed page), and every metafile written beside one opens with its bitmap.
TEST(RtfOffice, LibreOfficeReadsTheMetafilePictures)
{
    QTemporaryDir folder;
    const std::string data = Absolute(DAX_EXPORT_DATA);
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    ASSERT_EQ(Rptool({"prepare", data + "/graphics.zi3", "--csv", "Rows=" + data + "/graphics.csv", "--out", path("g.zp3")}).status, 0);
    ASSERT_EQ(Rptool({"export", path("g.zp3"), "--format", "rtf", "--pages", "1", "--set", "PictureType=gpEMF", "--out",
                      path("emf.rtf")})
                  .status,
              0);
    std::vector<std::string> files = {path("emf.rtf")};
    qsizetype pictureFiles[2] = {0, 0};
    const char* const types[2] = {"gpEMF", "gpWMF"};
    for (int i = 0; i < 2; ++i) {
        const auto run = Rptool({"export", path("g.zp3"), "--format", "html", "--pages", "1", "--set",
                                 std::string("PictureType=") + types[i], "--out", path(types[i]) + ".html"});
        ASSERT_EQ(run.status, 0) << run.err;
        const QDir pictures(QString::fromStdString(path(types[i])) + QStringLiteral(".files"));
        const QStringList metafiles = pictures.entryList({i == 0 ? QStringLiteral("*.emf") : QStringLiteral("*.wmf")}, QDir::Files);
        pictureFiles[i] = metafiles.size();
        EXPECT_GE(pictureFiles[i], 9) << types[i];
        // Each metafile beside its PNG, under a name of its own among both kinds' files.
        for (const QString& name : metafiles) {
            const QString copy = QString::fromStdString(path("beside/")) + QString::fromLatin1(types[i]) + u'-' + name;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
            ASSERT_TRUE(QFile::copy(pictures.filePath(name), copy)) << copy.toStdString();
            files.push_back(copy.toStdString());
        }
        files.push_back(path(types[i]) + ".html");
    }
    const auto pdf = Convert(folder, "pdf", path("pdf"), files);
    ASSERT_EQ(pdf.status, 0) << pdf.output;
    // The images of a PDF, without the masks that carry their transparency.
    const auto images = [&](const std::string& file) {
        std::string list;
        EXPECT_EQ(testsupport::RunCommand("pdfimages -list '" + file + "'", list), 0) << list;
        // Two heading lines, then one line per image, its type the third column.
        qsizetype count = 0;
        const QList<QByteArray> lines = QByteArray::fromStdString(list).trimmed().split('\n');
        for (qsizetype line = 2; line < lines.size(); ++line)
            count += lines[line].simplified().split(' ').value(2) == "image" ? 1 : 0;
        return count;
    };
    EXPECT_GE(images(path("pdf/emf.pdf")), 3);
    std::string text;
    ASSERT_EQ(testsupport::RunCommand("pdftotext '" + path("pdf/emf.pdf") + "' -", text), 0);
    EXPECT_NE(text.find("Графика"), std::string::npos) << text;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(types[i]);
        // Every picture file shown (a picture shown in several places is one file).
        EXPECT_GE(images(path("pdf/") + types[i] + ".pdf"), pictureFiles[i]);
        for (const QString& name :
             QDir(QString::fromStdString(path(types[i])) + QStringLiteral(".files")).entryList({QStringLiteral("*.emf"), QStringLiteral("*.wmf")}, QDir::Files)) {
            const std::string printed = path("pdf/") + types[i] + "-" + QFileInfo(name).completeBaseName().toStdString() + ".pdf";
            EXPECT_EQ(images(printed), 1) << printed;
        }
    }
}

// A report page is a sheet in LibreOffice Writer, with its page header and footer once on it:
// as page cells (hfText), and as each section's own header and footer (hfPrint).
TEST(RtfOffice, EveryReportPageIsOneSheetWithItsFooterAtTheBottom)
{
    QTemporaryDir folder;
    const std::string data = Absolute(DAX_EXPORT_DATA);
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    ASSERT_EQ(Rptool({"prepare", data + "/archive.zi3", "--csv", "Hours=" + data + "/hours.csv", "--out", path("a.zp3")}).status, 0);
    ASSERT_EQ(Rptool({"export", path("a.zp3"), "--format", "rtf", "--out", path("text.rtf")}).status, 0);
    ASSERT_EQ(Rptool({"export", path("a.zp3"), "--format", "rtf", "--set", "HeaderFooterMode=hfPrint", "--out", path("print.rtf")})
                  .status,
              0);
    ASSERT_EQ(Rptool({"export", path("a.zp3"), "--format", "rtf", "--pages", "1-3", "--out", path("three.rtf")}).status, 0);
    const auto pdf = Convert(folder, "pdf", path("pdf"), {path("text.rtf"), path("print.rtf"), path("three.rtf")});
    ASSERT_EQ(pdf.status, 0) << pdf.output;
    for (const char* name : {"text", "print"}) {
        SCOPED_TRACE(name);
        const PdfLayout layout = WordsOfPdf(path("pdf") + "/" + name + ".pdf");
        ExpectPagesWithFootersAtTheBottom(layout, 20);
        // The title and the column heads stand on the sheets they stand on in the report.
        int titles = 0;
        for (const PdfWord& w : layout.words)
            titles += w.text == QStringLiteral("Часовые") ? 1 : 0;
        EXPECT_EQ(titles, 1);
    }
    // Three pages of twenty (the last of them a section of its own).
    ExpectPagesWithFootersAtTheBottom(WordsOfPdf(path("pdf") + "/three.pdf"), 3);
}

// A page of no size (a damaged file's 0 x 0 mm) is written as the smallest paper, which
// LibreOffice converts like any other.
TEST(RtfOffice, APageOfNoSizeConverts)
{
    QTemporaryDir folder;
    const std::string data = Absolute(DAX_EXPORT_DATA);
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    ASSERT_EQ(Rptool({"prepare", data + "/archive.zi3", "--csv", "Hours=" + data + "/hours.csv", "--out", path("a.zp3")}).status, 0);
    QFile file(QString::fromStdString(path("a.zp3")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray zp3 = file.readAll();
    file.close();
    const QByteArray paper = "PaperWidth=\"297\" PaperHeight=\"210\" PaperSize=\"9\"";
    ASSERT_TRUE(zp3.contains(paper));
    zp3.replace(paper, "PaperWidth=\"0\" PaperHeight=\"0\" PaperSize=\"256\"");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(zp3);
    file.close();
    const auto run = Rptool({"export", path("a.zp3"), "--format", "rtf", "--pages", "1", "--out", path("tiny.rtf")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto pdf = Convert(folder, "pdf", path("pdf"), {path("tiny.rtf")});
    ASSERT_EQ(pdf.status, 0) << pdf.output;
    const PdfLayout layout = WordsOfPdf(path("pdf") + "/tiny.pdf");
    ASSERT_FALSE(layout.pages.empty());
    // 10 mm: 28.5 points (LibreOffice keeps the page within a point of it).
    EXPECT_NEAR(layout.pages.front().first, 28.5, 1);
    EXPECT_NEAR(layout.pages.front().second, 28.5, 1);
}

// The metafile writer's hatches and right-to-left text as LibreOffice draws them, by the two
// roads a user takes: a red cross-hatched ellipse and a red diagonally hatched rectangle of a
// report, exported to RTF with its pictures as EMF (a hatched rectangle is a picture, as cells
// have no hatch), and the same ellipse with a Hebrew line drawn by the report's script on a metafile
// canvas and saved as EMF and as WMF. The ellipse is hatched, not filled; the Hebrew reads in
// its order (held to the program's own drawing of it, and of its letters turned round).
TEST(RtfOffice, LibreOfficeDrawsTheWrittenHatchesAndRightToLeftText)
{
    namespace pictures = testsupport::pictures;
    QTemporaryDir folder;
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    const QString hebrew = QStringLiteral("שלום עולם");
    const QSize size(420, 200);
    const QRectF ellipse(10, 10, 200, 100);
    const QRectF line(10, 120, 300, 40);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24); // 18 points
    const QString script =
        QStringLiteral("var M: TMetafile; C: TMetafileCanvas;\n"
                       "begin\n"
                       "  M := TMetafile.Create; M.Width := 420; M.Height := 200;\n"
                       "  C := TMetafileCanvas.Create(M, 0);\n"
                       "  C.Brush.Color := clBlack; C.Pen.Color := clBlack;\n"
                       "  C.Rectangle(0, 0, 4, 4); C.Rectangle(416, 196, 420, 200);\n"
                       "  C.Pen.Color := clRed; C.Brush.Color := clRed; C.Brush.Style := bsCross;\n"
                       "  C.Ellipse(10, 10, 210, 110);\n"
                       "  C.Brush.Style := bsClear; C.Font.Name := 'DejaVu Sans'; C.Font.Size := 18;\n"
                       "  C.Font.Color := clBlack; C.TextOut(20, 125, '%1');\n"
                       "  C.Free;\n"
                       "  M.SaveToFile('%2'); M.SaveToFile('%3'); M.Free;\n"
                       "end.")
            .arg(hebrew, QString::fromStdString(path("enhanced.emf")), QString::fromStdString(path("windows.wmf")))
            .toHtmlEscaped()
            .replace(QStringLiteral("\n"), QStringLiteral("&#13;&#10;"));
    const QString report =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
            "<TrpReport Version=\"4.15\" DotMatrixReport=\"False\" ScriptLanguage=\"RireroRidoze\" ScriptText.Text=\"%1\">\n"
            "  <TrpReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\""
            " RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n"
            "    <TrpReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"140\">\n"
            "      <TrpShapeView Name=\"Ellipse\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"100\" Shape=\"skEllipse\""
            " BrushStyle=\"bsCross\" Frame.Color=\"255\"/>\n"
            "      <TrpShapeView Name=\"Hatched\" Left=\"420\" Top=\"20\" Width=\"200\" Height=\"100\" Shape=\"skRectangle\""
            " BrushStyle=\"bsFDiagonal\" Frame.Color=\"255\"/>\n"
            "    </TrpReportTitle>\n"
            "  </TrpReportPage>\n"
            "</TrpReport>\n")
            .arg(script);
    {
        QFile file(QString::fromStdString(path("hatch.zi3")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(report.toUtf8());
    }
    const auto prepared = Rptool({"prepare", path("hatch.zi3"), "--allow-files", folder.path().toStdString(), "--out",
                                  path("hatch.zp3")});
    ASSERT_EQ(prepared.status, 0) << prepared.err;
    const auto exported = Rptool({"export", path("hatch.zp3"), "--format", "rtf", "--set", "PictureType=gpEMF", "--out",
                                  path("hatch.rtf")});
    ASSERT_EQ(exported.status, 0) << exported.err;

    // The RTF: the middles of the ellipse (left of the page's middle) and of the rectangle
    // (right of it) on the page LibreOffice prints, its lines drawn without smoothing (a
    // smoothed diagonal hairline is pink, not red).
    const auto pdf = Convert(folder, "pdf", path("pdf"), {path("hatch.rtf")});
    ASSERT_EQ(pdf.status, 0) << pdf.output;
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 96 -aaVector no -png -singlefile '" + path("pdf/hatch.pdf") + "' '" +
                                          path("page") + "'",
                                      output),
              0)
        << output;
    const QImage page(QString::fromStdString(path("page.png")));
    ASSERT_FALSE(page.isNull());
    const auto redMiddle = [&](const QRect& part) {
        QRect red;
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                if (pictures::IsOfColour(page.pixel(x, y), Qt::red))
                    red = red.united(QRect(x, y, 1, 1));
        return red.width() > 150 ? QRect(red.center() - QPoint(red.width() / 4, red.height() / 4), red.size() / 2)
                                 : QRect();
    };
    const QRect ellipseMiddle = redMiddle(QRect(0, 0, page.width() / 2, page.height()));
    const QRect rectangleMiddle = redMiddle(QRect(page.width() / 2, 0, page.width() - page.width() / 2, page.height()));
    ASSERT_FALSE(ellipseMiddle.isEmpty()) << "the ellipse on the page";
    ASSERT_FALSE(rectangleMiddle.isEmpty()) << "the rectangle on the page";
    EXPECT_TRUE(pictures::IsHatched(pictures::ReadHatch(page, ellipseMiddle, Qt::red), {pictures::kAcross, pictures::kDown}))
        << "the RTF's ellipse";
    EXPECT_TRUE(pictures::IsHatched(pictures::ReadHatch(page, rectangleMiddle, Qt::red), {pictures::kFalling}))
        << "the RTF's rectangle";

    // The script's metafiles, each drawn by LibreOffice on a page of its own.
    const auto drawn = Convert(folder, "png", path("png"), {path("enhanced.emf"), path("windows.wmf")});
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    for (const char* name : {"enhanced", "windows"}) {
        SCOPED_TRACE(name);
        const QImage picture(QString::fromStdString(path("png") + "/" + name + ".png"));
        ASSERT_FALSE(picture.isNull()) << drawn.output;
        const QRect box = pictures::DrawingBox(picture);
        ASSERT_GT(box.width(), size.width() / 2) << "the markers";
        const QRect inside = pictures::Mapped(QRectF(ellipse.center() - QPointF(50, 25), QSizeF(100, 50)), size, box);
        EXPECT_TRUE(pictures::IsHatched(pictures::ReadHatch(picture, inside, Qt::red), {pictures::kAcross, pictures::kDown}));
        EXPECT_TRUE(pictures::ReadsInOrder(picture, pictures::Mapped(line, size, box), hebrew, font));
    }
}
