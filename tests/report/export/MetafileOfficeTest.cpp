// Metafiles made by LibreOffice Draw at test time, drawn by the program as LibreOffice draws them.
// Draw converts the drawings of data/metafiles (shapes with a filled circle, Cyrillic and Latin
// text, a serif and a mono line, an underlined and a struck-out line, a stretched bitmap, a
// group the drawing's edge cuts off) to EMF and to WMF; each metafile
// is put on a report page beside two memos and drawn on the program's three roads: rptool
// zp3-render, the preview window (rptool preview --grab) and the PDF export as poppler draws it
// (pdftoppm). The reference is LibreOffice's own drawing of the same metafile: a drawing whose
// page and only picture are the metafile's size, converted to PNG at the size the roads draw it.
//
// The two are compared by the mean colour of cells (a blur that forgives anti-aliasing and the
// small differences of two text rasterisers) and of blocks of cells (where a faint figure, a
// line of text, weighs enough), so a placeholder, a black box, a missing figure or a wrong
// colour fails; by fine cells of 4 pixels, each held to the likest fine cell of the other
// picture near it, both ways, so that a line, a stroke or a serif one picture has and the other
// lacks fails (a missing underline, a sans face for a serif one) while an edge a rasteriser puts
// a pixel over does not; and the band around the picture must stay white, so a drawing that
// spills past its clip over its neighbours fails. A failing case prints its worst cells and
// keeps the three pictures (ours, LibreOffice's, their difference) in its folder.
//
// Heavy: needs LibreOffice Draw (scripts/test --heavy installs it).

#include "MetafilePages.h"
#include "Subprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

using namespace metafilepages;

namespace {

// The drawings, each 3 x 1.5 inches (288 x 144 pixels at 96 per inch).
const char* const kDrawings[] = {"shapes", "text", "bitmap", "clipped", "faces", "decorated"};
constexpr double kInchesWide = 3;
constexpr double kInchesHigh = 1.5;

// Every road draws at 192 dots per inch: zp3-render at scale 2, the preview at 200 %,
// pdftoppm at 192.
constexpr int kScale = 2;
const QRectF kPicture(20, 10, kInchesWide * 96, kInchesHigh * 96); // band pixels at 96 per inch
const QSize kDrawn(int(kInchesWide * 96 * kScale), int(kInchesHigh * 96 * kScale));
// The memos beside the picture and below it, clear of the band the spill check watches.
const PageMemo kBeside{QStringLiteral("Соседняя заметка"), QRectF(340, 10, 200, 20)};
const PageMemo kBelow{QStringLiteral("Заметка под рисунком"), QRectF(20, 180, 288, 20)};

// The comparison: cells of 16 pixels (at 192 dots per inch) may differ by this much in a
// channel's mean, blocks of 4 x 4 cells by the smaller amount.
constexpr int kCell = 16;
constexpr int kBlock = 64;
constexpr double kCellTolerance = 56;
constexpr double kBlockTolerance = 16;
// Drawing places may differ by a pixel or two of rounding: the best of the shifts up to this.
constexpr int kShift = 4;
// The fine comparison: cells of 4 pixels, each against the likest of the other picture's within
// kReach pixels across and kReachUpOrDown up or down. LibreOffice puts an underline by a rule
// of its own (half the descent below the baseline), GDI and the player where the face's post
// table says: 5 pixels apart at the drawings' size, which the reach up and down forgives; a
// line missing from either picture still has no like near it.
constexpr int kFineCell = 4;
constexpr int kReach = 2;
constexpr int kReachUpOrDown = 6;
constexpr double kFineTolerance = 64;
// The band around the picture that stays white: from 3 pixels out (anti-aliasing) to 28.
constexpr int kBandInside = 3;
constexpr int kBandOutside = 28;

// One soffice run converting every file to the format, into `out`: a private profile in the
// test's folder (the first start of an office suite on a busy machine may stay silent for long,
// hence its own time limit).
testsupport::ProgramRun Office(const QTemporaryDir& folder, const std::string& format, const std::string& out,
                               const std::vector<std::string>& files)
{
    std::vector<std::string> argv = {
        "timeout",    "240",
        "soffice",    "-env:UserInstallation=file://" + folder.filePath(QStringLiteral("profile")).toStdString(),
        "--headless", "--convert-to",
        format,       "--outdir",
        out};
    argv.insert(argv.end(), files.begin(), files.end());
    return testsupport::RunProgram(argv);
}

// A drawing whose page is the picture's size and whose only object is the picture, filling it.
QByteArray HolderDrawing(const QByteArray& metafile)
{
    const QByteArray width = QByteArray::number(kInchesWide) + "in";
    const QByteArray height = QByteArray::number(kInchesHigh) + "in";
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
    xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
    xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
    xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
    xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
    office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.graphics">
 <office:styles/>
 <office:automatic-styles>
  <style:page-layout style:name="Paper"><style:page-layout-properties fo:margin-top="0in" fo:margin-bottom="0in"
      fo:margin-left="0in" fo:margin-right="0in" fo:page-width=")") +
           width + R"(" fo:page-height=")" + height + R"("/></style:page-layout>
  <style:style style:name="Page" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid"
      draw:fill-color="#ffffff"/></style:style>
  <style:style style:name="Plain" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="none"/></style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Default" style:page-layout-name="Paper" draw:style-name="Page"/>
 </office:master-styles>
 <office:body><office:drawing><draw:page draw:name="Holder" draw:master-page-name="Default">
  <draw:frame draw:style-name="Plain" svg:x="0in" svg:y="0in" svg:width=")" +
           width + R"(" svg:height=")" + height + R"("><draw:image><office:binary-data>)" + metafile.toBase64() +
           R"(</office:binary-data></draw:image></draw:frame>
 </draw:page></office:drawing></office:body>
</office:document>
)";
}

// The mean colour (red, green, blue) of a square of an image from (x, y); pixels outside the
// image count as white.
struct Mean {
    double c[3] = {0, 0, 0};
};

Mean MeanOf(const QImage& image, int x, int y, int side)
{
    Mean m;
    for (int j = y; j < y + side; ++j) {
        for (int i = x; i < x + side; ++i) {
            const QRgb p = image.rect().contains(i, j) ? image.pixel(i, j) : qRgb(255, 255, 255);
            m.c[0] += qRed(p);
            m.c[1] += qGreen(p);
            m.c[2] += qBlue(p);
        }
    }
    for (double& v : m.c)
        v /= double(side) * side;
    return m;
}

double Farthest(const Mean& a, const Mean& b)
{
    return std::max({std::fabs(a.c[0] - b.c[0]), std::fabs(a.c[1] - b.c[1]), std::fabs(a.c[2] - b.c[2])});
}

std::string Colour(const Mean& m)
{
    return QColor(int(m.c[0] + 0.5), int(m.c[1] + 0.5), int(m.c[2] + 0.5)).name().toStdString();
}

// Sums of a picture's channels over every rectangle from its top left corner, the picture set
// in a white margin, so that the mean of any square near it costs four look-ups.
class Sums {
public:
    static constexpr int kMargin = 8;

    explicit Sums(const QImage& image)
        : width_(image.width() + 2 * kMargin), height_(image.height() + 2 * kMargin),
          sums_(size_t(width_ + 1) * size_t(height_ + 1) * 3, 0.0)
    {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const QPoint at(x - kMargin, y - kMargin);
                const QRgb p = image.rect().contains(at) ? image.pixel(at) : qRgb(255, 255, 255);
                const int channel[3] = {qRed(p), qGreen(p), qBlue(p)};
                for (int c = 0; c < 3; ++c)
                    Sum(x + 1, y + 1, c) = channel[c] + Sum(x, y + 1, c) + Sum(x + 1, y, c) - Sum(x, y, c);
            }
        }
    }
    // The mean of the square of `side` from (x, y), no more than kMargin outside the picture.
    Mean Of(int x, int y, int side) const
    {
        Mean m;
        const int x0 = x + kMargin;
        const int y0 = y + kMargin;
        for (int c = 0; c < 3; ++c)
            m.c[c] = (Sum(x0 + side, y0 + side, c) - Sum(x0, y0 + side, c) - Sum(x0 + side, y0, c) + Sum(x0, y0, c)) /
                     (double(side) * side);
        return m;
    }

private:
    double& Sum(int x, int y, int c) { return sums_[(size_t(y) * size_t(width_ + 1) + size_t(x)) * 3 + size_t(c)]; }
    double Sum(int x, int y, int c) const { return sums_[(size_t(y) * size_t(width_ + 1) + size_t(x)) * 3 + size_t(c)]; }

    int width_;
    int height_;
    std::vector<double> sums_;
};

// How far a fine cell of one picture is from the likest fine cell of the other within reach.
double FromLikest(const Sums& one, const Sums& other, int x, int y)
{
    const Mean m = one.Of(x, y, kFineCell);
    double best = 255;
    for (int dy = -kReachUpOrDown; dy <= kReachUpOrDown; ++dy)
        for (int dx = -kReach; dx <= kReach; ++dx)
            best = std::min(best, Farthest(m, other.Of(x + dx, y + dy, kFineCell)));
    return best;
}

// The picture a road drew, cut from its page at `origin` (where the picture's top left corner
// falls), shifted by the offset that matches the reference best.
QImage CutBest(const QImage& page, QPointF origin, const QImage& reference)
{
    QImage best;
    double bestSum = 0;
    for (int dy = -kShift; dy <= kShift; ++dy) {
        for (int dx = -kShift; dx <= kShift; ++dx) {
            const QImage cut = page.copy(int(std::lround(origin.x())) + dx, int(std::lround(origin.y())) + dy,
                                         reference.width(), reference.height());
            double sum = 0;
            for (int y = 0; y < reference.height(); y += kCell)
                for (int x = 0; x < reference.width(); x += kCell)
                    sum += Farthest(MeanOf(cut, x, y, kCell), MeanOf(reference, x, y, kCell));
            if (best.isNull() || sum < bestSum) {
                best = cut;
                bestSum = sum;
            }
        }
    }
    return best;
}

// The cells and blocks where the two pictures differ more than they may, worst first.
std::vector<std::string> Differences(const QImage& ours, const QImage& reference)
{
    struct Found {
        double by;
        std::string text;
    };
    std::vector<Found> found;
    for (const auto& [side, tolerance, kind] :
         {std::tuple{kCell, kCellTolerance, "cell"}, std::tuple{kBlock, kBlockTolerance, "block"}}) {
        for (int y = 0; y < reference.height(); y += side) {
            for (int x = 0; x < reference.width(); x += side) {
                const Mean a = MeanOf(ours, x, y, side);
                const Mean b = MeanOf(reference, x, y, side);
                const double by = Farthest(a, b);
                if (by > tolerance) {
                    std::ostringstream text;
                    text << kind << " at (" << x << ", " << y << "): drawn " << Colour(a) << ", LibreOffice "
                         << Colour(b) << " (" << int(by) << " apart, " << int(tolerance) << " allowed)";
                    found.push_back({by - tolerance, text.str()});
                }
            }
        }
    }
    const Sums drawn(ours);
    const Sums theirs(reference);
    for (int y = 0; y < reference.height(); y += kFineCell) {
        for (int x = 0; x < reference.width(); x += kFineCell) {
            for (const auto& [from, to, whose] : {std::tuple{&drawn, &theirs, "drawn"}, std::tuple{&theirs, &drawn, "LibreOffice's"}}) {
                const double by = FromLikest(*from, *to, x, y);
                if (by > kFineTolerance) {
                    std::ostringstream text;
                    text << "fine cell at (" << x << ", " << y << "): " << whose << ' ' << Colour(from->Of(x, y, kFineCell))
                         << " has no like near it in the other (" << int(by) << " apart, " << int(kFineTolerance)
                         << " allowed)";
                    found.push_back({by - kFineTolerance, text.str()});
                }
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.by > b.by; });
    std::vector<std::string> lines;
    for (const Found& f : found)
        lines.push_back(f.text);
    return lines;
}

// Pixels of the band around the picture (from kBandInside to kBandOutside pixels out) that are
// not white.
int InkAround(const QImage& page, QPointF origin)
{
    const QRect picture(int(std::lround(origin.x())), int(std::lround(origin.y())), kDrawn.width(), kDrawn.height());
    const QRect outer = picture.adjusted(-kBandOutside, -kBandOutside, kBandOutside, kBandOutside);
    const QRect inner = picture.adjusted(-kBandInside, -kBandInside, kBandInside, kBandInside);
    int ink = 0;
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (inner.contains(x, y) || !page.rect().contains(x, y))
                continue;
            const QRgb p = page.pixel(x, y);
            ink += qRed(p) < 200 || qGreen(p) < 200 || qBlue(p) < 200 ? 1 : 0;
        }
    }
    return ink;
}

QImage DifferenceImage(const QImage& a, const QImage& b)
{
    QImage d(b.size(), QImage::Format_RGB32);
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            const QRgb p = a.rect().contains(x, y) ? a.pixel(x, y) : qRgb(255, 255, 255);
            const QRgb q = b.pixel(x, y);
            d.setPixel(x, y,
                       qRgb(255 - std::abs(qRed(p) - qRed(q)), 255 - std::abs(qGreen(p) - qGreen(q)),
                            255 - std::abs(qBlue(p) - qBlue(q))));
        }
    }
    return d;
}

// One road's page against LibreOffice's drawing. Answers whether they agree; a disagreement is
// reported with its worst cells and the pictures written into the case's folder.
bool SameAsLibreOffice(const std::string& what, const QImage& page, QPointF origin, const QImage& reference,
                       CaseFolder& folder, const QString& stem)
{
    if (page.isNull()) {
        ADD_FAILURE() << what << ": no picture";
        return false;
    }
    const QImage ours = CutBest(page, origin, reference);
    const std::vector<std::string> differences = Differences(ours, reference);
    const int ink = InkAround(page, origin);
    // A few pixels of an outline's anti-aliasing may reach the band; a spill is a figure.
    const bool spills = ink > 40;
    if (differences.empty() && !spills)
        return true;
    std::ostringstream report;
    report << what << " differs from LibreOffice's drawing of the metafile:";
    for (size_t i = 0; i < differences.size() && i < 12; ++i)
        report << "\n  " << differences[i];
    if (differences.size() > 12)
        report << "\n  ... " << differences.size() - 12 << " more";
    if (spills)
        report << "\n  " << ink << " pixels drawn around the picture, past its clip";
    ADD_FAILURE() << report.str();
    ours.save(QString::fromStdString(folder.Path(stem + QStringLiteral("-ours.png"))));
    reference.save(QString::fromStdString(folder.Path(stem + QStringLiteral("-libreoffice.png"))));
    DifferenceImage(ours, reference)
        .save(QString::fromStdString(folder.Path(stem + QStringLiteral("-difference.png"))));
    page.save(QString::fromStdString(folder.Path(stem + QStringLiteral("-page.png"))));
    return false;
}

} // namespace

TEST(MetafilesOffice, LibreOfficesMetafilesAreDrawnAsLibreOfficeDrawsThem)
{
    QTemporaryDir office;
    CaseFolder folder;
    const QDir drawings(QFileInfo(QStringLiteral(DAX_METAFILE_DRAWINGS)).absoluteFilePath());
    std::vector<std::string> sources;
    for (const char* name : kDrawings)
        sources.push_back(drawings.filePath(QString::fromLatin1(name) + QStringLiteral(".fodg")).toStdString());

    // The metafiles, as LibreOffice Draw makes them.
    const std::string made = folder.Path("made");
    for (const char* format : {"emf", "wmf"}) {
        const auto run = Office(office, format, made, sources);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
    }
    // LibreOffice's drawing of each, through a drawing that holds only it.
    std::vector<std::string> holders;
    std::vector<QString> cases;
    for (const char* name : kDrawings) {
        for (const char* format : {"emf", "wmf"}) {
            const QString stem = QString::fromLatin1(name) + u'-' + QString::fromLatin1(format);
            const QByteArray metafile =
                folder.Read(QStringLiteral("made/%1.%2").arg(QString::fromLatin1(name), QString::fromLatin1(format)));
            ASSERT_FALSE(metafile.isEmpty()) << stem.toStdString();
            folder.Write(stem + QStringLiteral(".fodg"), HolderDrawing(metafile));
            holders.push_back(folder.Path(stem + QStringLiteral(".fodg")));
            cases.push_back(stem);
        }
    }
    const std::string png = "png:draw_png_Export:{\"PixelWidth\":{\"type\":\"long\",\"value\":\"" +
                            std::to_string(kDrawn.width()) + "\"},\"PixelHeight\":{\"type\":\"long\",\"value\":\"" +
                            std::to_string(kDrawn.height()) + "\"}}";
    const auto drawn = Office(office, png, folder.Path("libreoffice"), holders);
    ASSERT_EQ(drawn.status, 0) << drawn.out << drawn.err;

    bool agreed = true;
    for (const QString& stem : cases) {
        SCOPED_TRACE(stem.toStdString());
        const QString kind = stem.section(u'-', 1).toUpper();
        const QString name = stem.section(u'-', 0, 0);
        const QByteArray metafile = folder.Read(QStringLiteral("made/%1.%2").arg(name, kind.toLower()));
        QImage reference = ReadPicture(folder.Path(QStringLiteral("libreoffice/%1.png").arg(stem)));
        ASSERT_EQ(reference.size(), kDrawn) << "LibreOffice did not draw " << stem.toStdString();

        folder.Write(stem + QStringLiteral(".zp3"), PreparedPage({{kind, metafile, kPicture}}, {kBeside, kBelow}));
        const std::string zp3 = folder.Path(stem + QStringLiteral(".zp3"));
        // Where the picture falls on a page at 192 dots per inch: the margin, then its place on the band.
        const QPointF onPage((kMargin + kPicture.x()) * kScale, (kMargin + kPicture.y()) * kScale);

        {
            const std::string out = folder.Path(stem + QStringLiteral("-render.png"));
            const auto run =
                Rptool({"zp3-render", zp3, "--page", "1", "--scale", std::to_string(kScale), "--out", out});
            ASSERT_EQ(run.status, 0) << run.err;
            agreed &= SameAsLibreOffice("zp3-render", ReadPicture(out), onPage, reference, folder,
                                        stem + QStringLiteral("-render"));
        }
        {
            const std::string out = folder.Path(stem + QStringLiteral("-grab.png"));
            const auto run = Rptool({"preview", zp3, "--zoom", std::to_string(kScale), "--grab", out});
            ASSERT_EQ(run.status, 0) << run.err;
            const QImage grab = ReadPicture(out);
            const QPoint corner = PageCorner(grab);
            ASSERT_GE(corner.x(), 0) << "no page in the preview's window";
            agreed &= SameAsLibreOffice("the preview", grab, QPointF(corner) + onPage, reference, folder,
                                        stem + QStringLiteral("-preview"));
        }
        {
            const std::string pdf = folder.Path(stem + QStringLiteral(".pdf"));
            const auto run = Rptool({"export", zp3, "--format", "pdf", "--out", pdf});
            ASSERT_EQ(run.status, 0) << run.err;
            std::string output;
            ASSERT_EQ(testsupport::RunCommand("pdftoppm -r " + std::to_string(96 * kScale) + " -png -singlefile '" +
                                                  pdf + "' '" + folder.Path(stem + QStringLiteral("-pdf")) + "'",
                                              output),
                      0)
                << output;
            agreed &= SameAsLibreOffice("the PDF export", ReadPicture(folder.Path(stem + QStringLiteral("-pdf.png"))),
                                        onPage, reference, folder, stem + QStringLiteral("-pdf"));
        }
    }
    if (!agreed)
        folder.Keep();
}
