// One picture, one copy, through rptool as a user runs it: a list whose rows all show the same
// picture (a file linked by FileLink on every row, the picture embedded, the same bytes in two
// files named by turns, a picture a script loads on every row) prepares into a small file that
// holds the picture once, opens again, and exports to a PDF, and prints to the printer's PDF
// file (the lists of 2,000 rows), in which poppler finds one image object; two pictures by
// turns make two. Files written under the C and a Russian locale alike.

#include "ExportFixtures.h"
#include "MetafileBytes.h"
#include "MetafilePages.h"
#include "NoiseImages.h"
#include "PictureLists.h"
#include "RenderedPictures.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/export/ExportRuntime.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using testsupport::WithLocale;

namespace {

// A PNG of noise, about 43 KB: a company logo's size.
QByteArray NoisePng(uint32_t seed)
{
    return testsupport::NoiseImage(120, 120, seed, "PNG");
}

struct Folder {
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    QString QPath(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void Write(const char* name, const QByteArray& bytes) const
    {
        QFile file(QPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
};

// How each row gets its picture: the view as `setUp` makes it, in `folder`.
struct SharingCase {
    const char* name;
    int rows;
    int images; // distinct pictures the rows show
    std::function<void(const Folder&, TrpReport&, TrpPictureView&)> setUp;
    bool allowFiles = false; // the script reads the picture's file
};

const SharingCase kCases[] = {
    {"EmbeddedOnEveryRow", 20000, 1,
     [](const Folder& folder, TrpReport&, TrpPictureView& view) {
         QFile file(folder.QPath("logo.png"));
         ASSERT_TRUE(file.open(QIODevice::ReadOnly));
         TrpPicture picture;
         picture.SetData(QStringLiteral("PNG"), file.readAll());
         view.SetPicture(picture);
     }},
    {"OneFileLinkedOnEveryRow", 20000, 1,
     [](const Folder& folder, TrpReport&, TrpPictureView& view) { view.FileLink = folder.QPath("logo.png"); }},
    // The rows name two files of the same bytes by turns: each row reads its file again, and the
    // copy is found by its digest.
    {"OneBytesInTwoFilesByTurns", 2000, 1,
     [](const Folder& folder, TrpReport&, TrpPictureView& view) {
         view.FileLink = folder.QPath("copy") + QStringLiteral("[Get('Line') mod 2].png");
     }},
    {"TwoPicturesByTurns", 2000, 2,
     [](const Folder& folder, TrpReport&, TrpPictureView& view) {
         view.FileLink = folder.QPath("pic") + QStringLiteral("[Get('Line') mod 2].png");
     }},
    {"LoadedByAScriptOnEveryRow", 2000, 1,
     [](const Folder& folder, TrpReport& report, TrpPictureView& view) {
         view.OnBeforePrint = QStringLiteral("LogoOnBeforePrint");
         report.SetScriptText({QStringLiteral("procedure LogoOnBeforePrint(Sender: TrpComponent);"), QStringLiteral("begin"),
                               QStringLiteral("  Logo.LoadFromFile('%1')").arg(folder.QPath("logo.png")), QStringLiteral("end;"),
                               QStringLiteral("begin"), QStringLiteral("end.")});
     },
     true},
};

// The case's list, its picture view as the case makes it.
void SaveList(const Folder& folder, const SharingCase& sharing)
{
    ExportRuntime::init();
    TrpReport report;
    testsupport::BuildPictureList(report, sharing.rows, [&](TrpPictureView& view) { sharing.setUp(folder, report, view); });
    report.SaveToFile(folder.QPath("list.zi3"));
}

// The object numbers of the images `pdfimages -list` finds in the PDF, each once.
std::set<std::string> ImageObjects(const std::string& pdf)
{
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("pdfimages -list '" + pdf + "'", output), 0) << output;
    std::set<std::string> objects;
    std::istringstream lines(output);
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        if (++row <= 2)
            continue; // the heading and its rule
        std::istringstream fields(line);
        std::vector<std::string> columns;
        for (std::string field; fields >> field;)
            columns.push_back(field);
        // page num type width height color comp bpc enc interp object ID ...
        if (columns.size() > 11)
            objects.insert(columns[10] + " " + columns[11]);
    }
    return objects;
}

class PictureSharing : public testsupport::UnderLocale {};

} // namespace

TEST_P(PictureSharing, TheRowsPicturesAreStoredOnceOpenAgainAndExportAsOneImageEach)
{
    Folder folder;
    ASSERT_TRUE(folder.dir.isValid());
    const QByteArray logo = NoisePng(1);
    folder.Write("logo.png", logo);
    folder.Write("copy0.png", logo);
    folder.Write("copy1.png", logo);
    folder.Write("pic0.png", logo);
    folder.Write("pic1.png", NoisePng(2));
    ASSERT_GT(logo.size(), 40000);

    qint64 embeddedSize = 0;
    for (const SharingCase& sharing : kCases) {
        SCOPED_TRACE(sharing.name);
        SaveList(folder, sharing);
        if (testing::Test::HasFatalFailure())
            return;
        std::vector<std::string> prepare = {DAX_RPTOOL, "prepare", folder.Path("list.zi3"), "--out", folder.Path("list.zp3")};
        if (sharing.allowFiles)
            prepare.insert(prepare.end(), {"--allow-files", folder.dir.path().toStdString()});
        const auto prepared = testsupport::RunProgram(WithLocale(GetParam(), prepare));
        ASSERT_EQ(prepared.status, 0) << prepared.err;

        // The pictures once, beside the rows' own elements (a few dozen bytes each).
        const qint64 size = QFileInfo(folder.QPath("list.zp3")).size();
        EXPECT_LT(size, sharing.rows * 100 + sharing.images * 2 * logo.size() + 64 * 1024);
        // The list linking the picture takes about what the list embedding it takes (first).
        if (std::string(sharing.name) == "EmbeddedOnEveryRow") {
            embeddedSize = size;
        } else if (sharing.rows == 20000) {
            EXPECT_NEAR(static_cast<double>(size), static_cast<double>(embeddedSize), 0.1 * embeddedSize);
        }

        const auto info = testsupport::RunProgram(WithLocale(GetParam(), {DAX_RPTOOL, "zp3-info", folder.Path("list.zp3")}));
        ASSERT_EQ(info.status, 0) << info.err;
        // An A4 page's 277 mm between its margins hold 21 rows of 48 pixels.
        EXPECT_EQ(info.out.substr(0, info.out.find('\n')), "pages=" + std::to_string((sharing.rows + 20) / 21));

        const auto exported = testsupport::RunProgram(WithLocale(
            GetParam(), {DAX_RPTOOL, "export", folder.Path("list.zp3"), "--format", "pdf", "--out", folder.Path("list.pdf")}));
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(ImageObjects(folder.Path("list.pdf")).size(), static_cast<size_t>(sharing.images));

        // On paper (the printer's PDF file) too: each picture one image object, however many
        // rows and pages show it.
        if (sharing.rows <= 2000) {
            const auto printed = testsupport::RunProgram(
                WithLocale(GetParam(), {DAX_RPTOOL, "print", folder.Path("list.zp3"), "--pdf", folder.Path("paper.pdf")}));
            ASSERT_EQ(printed.status, 0) << printed.err;
            EXPECT_EQ(ImageObjects(folder.Path("paper.pdf")).size(), static_cast<size_t>(sharing.images));
        }
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(PictureSharing);

// On paper a picture keeps what it shows and is stored once: line art with small blue text (a
// PNG, and the same pixels as a metafile's bitmap) keeps every pixel (poppler reads it as a
// flate image, not a JPEG) and shows as many blue pixels as the screen draws; a photograph
// (noise of every colour, a PNG and a metafile's bitmap) may be a JPEG; the same pixels on
// six views, from either, are one image object. Printed under the C and a Russian locale alike.
class PaperPictures : public testsupport::UnderLocale {};

namespace {

QByteArray LineArtPng()
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(0, 0, 255));
    painter.drawRect(0, 0, 119, 59);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    painter.drawText(QPointF(6, 24), QStringLiteral("Total 12,5 kWh"));
    painter.drawText(QPointF(6, 44), QStringLiteral("Итог за май"));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A metafile whose one record is a blit of the picture's pixels at their size.
QByteArray BlitOf(const QByteArray& png)
{
    const QImage image = QImage::fromData(png).convertToFormat(QImage::Format_RGB32);
    const QByteArray dib = metafiletest::Dib(image.width(), image.height(), 24,
                                             [&](int x, int y) { return uint32_t(image.pixel(x, y)) & 0xFFFFFF; });
    metafiletest::EmfBuilder emf(image.width(), image.height());
    emf.Raw(metafiletest::EmfStretchDib(QRect(0, 0, image.width(), image.height()), image.width(), image.height(), dib));
    return emf.Bytes();
}

} // namespace

TEST_P(PaperPictures, LineArtKeepsItsPixelsAPhotographMayBeAJpegEachStoredOnce)
{
    const QByteArray lineArt = LineArtPng();
    const QByteArray photograph = testsupport::NoiseImage(120, 60, 7, "PNG");
    const struct {
        const char* name;
        QString kind;
        QByteArray bytes;
        const char* encoding; // as pdfimages -list names it
    } pictures[] = {
        {"line art", QStringLiteral("PNG"), lineArt, "image"},
        {"line art in a metafile", QStringLiteral("EMF"), BlitOf(lineArt), "image"},
        {"a photograph", QStringLiteral("PNG"), photograph, "jpeg"},
        {"a photograph in a metafile", QStringLiteral("EMF"), BlitOf(photograph), "jpeg"},
    };
    std::vector<metafilepages::PagePicture> placed;
    for (size_t k = 0; k < std::size(pictures); ++k)
        for (int n = 0; n < 3; ++n)
            placed.push_back({pictures[k].kind, pictures[k].bytes, QRectF(10 + 140 * n, 10 + 80 * double(k), 120, 60)});
    metafilepages::CaseFolder folder;
    folder.Write(QStringLiteral("p.zp3"), metafilepages::PreparedPage(placed, {}, 400));
    const auto printed = testsupport::RunProgram(
        WithLocale(GetParam(), {DAX_RPTOOL, "print", folder.Path("p.zp3"), "--pdf", folder.Path("p.pdf")}));
    ASSERT_EQ(printed.status, 0) << printed.err;

    // pdfimages -list: page num type width height color comp bpc enc interp object ID ...
    std::string list;
    ASSERT_EQ(testsupport::RunCommand("pdfimages -list '" + folder.Path("p.pdf") + "'", list), 0) << list;
    std::map<std::pair<int, int>, std::set<std::string>> encodings; // by the image's size
    std::set<std::string> objects;
    std::istringstream lines(list);
    std::string line;
    for (int row = 0; std::getline(lines, line); ++row) {
        std::istringstream fields(line);
        std::vector<std::string> c;
        for (std::string field; fields >> field;)
            c.push_back(field);
        if (row < 2 || c.size() < 12)
            continue;
        objects.insert(c[10] + " " + c[11]);
        encodings[{std::stoi(c[3]), std::stoi(c[4])}].insert(c[8] + " " + c[10]);
    }
    // The same pixels from a PNG and from a metafile's bitmap are one image: one line art, a
    // flate image, and one photograph, a JPEG.
    EXPECT_EQ(objects.size(), 2u) << list;
    const std::set<std::string>& of = encodings[std::pair(120, 60)];
    EXPECT_EQ(of.size(), 2u) << list;
    for (const auto& picture : pictures)
        EXPECT_EQ(std::count_if(of.begin(), of.end(),
                                [&](const std::string& e) { return e.rfind(std::string(picture.encoding) + " ", 0) == 0; }),
                  1)
            << picture.name << " is not a " << picture.encoding << ": " << list;

    // The line art's blue text as poppler draws the printed page, against the screen's.
    const auto blue = testsupport::pictures::CountBlue;
    const auto screen = testsupport::RunProgram(WithLocale(
        GetParam(), {DAX_RPTOOL, "zp3-render", folder.Path("p.zp3"), "--page", "1", "--out", folder.Path("screen.png")}));
    ASSERT_EQ(screen.status, 0) << screen.err;
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("pdftocairo -r 96 -png -singlefile '" + folder.Path("p.pdf") + "' '" +
                                          folder.Path("paper") + "'",
                                      output),
              0)
        << output;
    const QImage shown = metafilepages::ReadPicture(folder.Path("screen.png"));
    const QImage paper = metafilepages::ReadPicture(folder.Path("paper.png"));
    for (int k = 0; k < 2; ++k) {
        const QRectF at = placed[size_t(3 * k)].at.translated(metafilepages::kMargin, metafilepages::kMargin);
        const QRect part = at.toAlignedRect().adjusted(2, 2, -2, -2);
        const int onScreen = blue(shown, part);
        ASSERT_GT(onScreen, 100) << pictures[k].name;
        EXPECT_GE(blue(paper, part), onScreen * 8 / 10) << pictures[k].name << ": blue pixels on the screen " << onScreen;
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(PaperPictures);
