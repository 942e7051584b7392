// Every metafile the tests have, drawn alike on every road: the pictures made byte by byte (the
// records' table and the player's), the hostile ones (refused ones draw their placeholder), the
// ones LibreOffice Draw made and the metafile fuzzer's seeds, each on a report page drawn by the
// screen (zp3-render) and the designer (render-design) at scales 1 and 2, and by the PDF export
// and the printer's PDF file read back by pdftocairo at 96 and 192 dots per inch. Every drawing of
// a picture, brought to the picture's size, is held to the screen's at scale 2, block by block
// of 4 x 4 pixels: anti-aliasing, two rasterisers' edges and the PDF export's JPEG stay within
// the tolerance, a figure or a word that one road leaves out or puts elsewhere does not. A
// difference names the picture and the road; the case keeps its pages and prints the worst
// blocks. The pictures drawn in part by their work budget are not among them: the budget counts
// the pixels of the size drawn, so each scale cuts them at another record.

#include "HostileMetafiles.h"
#include "MetafilePlaying.h"
#include "MetafileRecordCases.h"
#include "MetafileRoads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using metafileroads::Road;
using metafileroads::RoadPicture;

namespace {

// Each picture's cell on the page, pixels at 96 per inch.
const QSizeF kCell(160, 80);
// Blocks of 4 x 4 pixels at the picture's own size; a block's mean in a channel may differ by
// this much from the reference's.
constexpr int kBlock = 4;
constexpr int kBlockTolerance = 64;
constexpr int kReach = 1;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "WMF" for a placeable Windows metafile (its key first), else "EMF".
QString KindOf(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayLiteral("\xD7\xCD\xC6\x9A")) ? QStringLiteral("WMF") : QStringLiteral("EMF");
}

// Every metafile of the tests, by where it comes from.
std::vector<RoadPicture> AllPictures()
{
    std::vector<RoadPicture> pictures;
    for (const metafilerecords::RecordCase& c : metafilerecords::Cases()) {
        const QByteArray bytes = c.bytes();
        pictures.push_back({std::string("record: ") + c.name, KindOf(bytes), bytes});
    }
    for (const playertest::PlayCase& c : playertest::PlayCases()) {
        const QByteArray bytes = c.bytes();
        pictures.push_back({std::string("player: ") + c.name, KindOf(bytes), bytes});
    }
    for (const metafiletest::HostileMetafile& m : metafiletest::HostileMetafiles())
        pictures.push_back({std::string("hostile: ") + m.name, QString::fromLatin1(m.kind), m.bytes()});
    for (const QString& folder : {QStringLiteral(DAX_EXPORT_DATA "/metafiles/libreoffice"), QStringLiteral(DAX_FUZZ_METAFILES)}) {
        const QStringList names = QDir(folder).entryList({QStringLiteral("*.emf"), QStringLiteral("*.wmf")}, QDir::Files,
                                                         QDir::Name);
        EXPECT_FALSE(names.isEmpty()) << folder.toStdString();
        for (const QString& name : names) {
            const QByteArray bytes = ReadAll(folder + QLatin1Char('/') + name);
            pictures.push_back({QFileInfo(folder).fileName().toStdString() + ": " + name.toStdString(), KindOf(bytes), bytes});
        }
    }
    return pictures;
}

// A drawing brought to the picture's size, as a reader's eye averages it.
QImage AtSize(const QImage& drawn, QSize size)
{
    return drawn.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

struct Difference {
    int blocks = 0;     // blocks past the tolerance
    int worst = 0;      // the largest difference of a block's mean in a channel
    QPoint worstAt;     // its block's corner
};

// The largest difference of a channel's mean between the block of `a` at (bx, by) and the block
// of `b` moved by (dx, dy).
int BlockDifference(const QImage& a, const QImage& b, int bx, int by, int dx, int dy)
{
    int sums[2][3] = {};
    for (int y = by; y < by + kBlock; ++y)
        for (int x = bx; x < bx + kBlock; ++x)
            for (int k = 0; k < 2; ++k) {
                const QRgb p = k == 0 ? a.pixel(x, y) : b.pixel(std::clamp(x + dx, 0, b.width() - 1),
                                                                 std::clamp(y + dy, 0, b.height() - 1));
                sums[k][0] += qRed(p);
                sums[k][1] += qGreen(p);
                sums[k][2] += qBlue(p);
            }
    int most = 0;
    for (int c = 0; c < 3; ++c)
        most = std::max(most, std::abs(sums[0][c] - sums[1][c]) / (kBlock * kBlock));
    return most;
}

// Each block of `a` against the likest block of `b` within kReach pixels: a road may place the
// picture a fraction of a pixel apart (it is drawn at its device's rounding of the page's
// millimetres), not leave out or move what it draws.
Difference Compare(const QImage& a, const QImage& b)
{
    Difference d;
    for (int by = 0; by + kBlock <= a.height(); by += kBlock) {
        for (int bx = 0; bx + kBlock <= a.width(); bx += kBlock) {
            int least = 255;
            for (int dy = -kReach; dy <= kReach; ++dy)
                for (int dx = -kReach; dx <= kReach; ++dx)
                    least = std::min(least, BlockDifference(a, b, bx, by, dx, dy));
            if (least > kBlockTolerance)
                ++d.blocks;
            if (least > d.worst) {
                d.worst = least;
                d.worstAt = QPoint(bx, by);
            }
        }
    }
    return d;
}

} // namespace

TEST(MetafileRoads, EveryPictureIsDrawnAlikeOnEveryRoadAtTwoScales)
{
    const std::vector<RoadPicture> pictures = AllPictures();
    const metafileroads::RoadSheets sheets(pictures, kCell);
    metafilepages::CaseFolder folder;
    sheets.Write(folder);
    const QSize size = kCell.toSize();

    const std::vector<QImage> referencePages = sheets.Draw(folder, Road::Screen, 2);
    std::vector<QImage> references;
    for (size_t i = 0; i < pictures.size(); ++i)
        references.push_back(AtSize(sheets.Cut(referencePages, i, 2), size));

    const struct {
        Road road;
        double scale;
    } drawings[] = {{Road::Screen, 1},    {Road::Designer, 1}, {Road::Designer, 2}, {Road::PdfExport, 1},
                    {Road::PdfExport, 2}, {Road::Paper, 1},    {Road::Paper, 2}};
    for (const auto& drawing : drawings) {
        const std::vector<QImage> pages = sheets.Draw(folder, drawing.road, drawing.scale, metafileroads::PdfReader::Pdftocairo);
        for (size_t i = 0; i < pictures.size(); ++i) {
            const QImage drawn = sheets.Cut(pages, i, drawing.scale);
            if (drawn.isNull() || references[i].isNull()) {
                ADD_FAILURE() << pictures[i].name << ": no drawing on " << metafileroads::RoadName(drawing.road);
                continue;
            }
            const QImage atSize = AtSize(drawn, size);
            const Difference d = Compare(atSize, references[i]);
            EXPECT_EQ(d.blocks, 0) << pictures[i].name << ": " << metafileroads::RoadName(drawing.road) << " at scale "
                                   << drawing.scale << " differs from the screen at scale 2 in " << d.blocks
                                   << " blocks, the worst by " << d.worst << " at (" << d.worstAt.x() << ", "
                                   << d.worstAt.y() << ") of the picture; picture " << i << ", kept";
            if (d.blocks > 0) {
                // The two drawings side by side, as the failure names them.
                const QString name = QStringLiteral("picture%1-road%2-scale%3").arg(i).arg(int(drawing.road)).arg(drawing.scale);
                atSize.save(QString::fromStdString(folder.Path(name + QStringLiteral(".png"))));
                references[i].save(QString::fromStdString(folder.Path(QStringLiteral("picture%1-reference.png").arg(i))));
            }
        }
    }
    if (HasFailure())
        folder.Keep();
}
