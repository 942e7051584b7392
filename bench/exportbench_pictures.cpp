// exportbench's picture runs: 200 views of one picture (a chart as EMF and as PNG, a
// photograph-like PNG of about 1 MB), ours against Qt's writer and printed; a photo-heavy
// report exported and printed; and transparent pictures against opaque ones.

#include "exportbench.h"

#include "ExportFixtures.h"
#include "MetafileBytes.h"
#include "NoiseImages.h"

#include "report/core/gui/Metafile.h"
#include "report/engine/rpPreviewPages.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace exportbench;

// A chart as a metafile, the kind of picture a report holds: a frame with a grid and axis
// labels, twelve bars with their values and a line of 400 measurements, about 100 KB as EMF;
// and the same chart drawn into a 600 x 300 PNG.
MetafileDrawing ChartDrawing()
{
    MetafileCanvas canvas(QSize(600, 300));
    {
        QPainter painter(&canvas);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(10);
        painter.setFont(font);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(40, 10, 550, 260);
        for (int i = 0; i <= 10; ++i) {
            const int y = 270 - i * 26;
            painter.setPen(QPen(QColor(200, 200, 200), 1));
            painter.drawLine(40, y, 590, y);
            painter.setPen(Qt::black);
            painter.drawText(4, y + 4, QString::number(i * 10));
        }
        for (int i = 0; i < 12; ++i) {
            const int height = 40 + (i * 37) % 200;
            painter.fillRect(QRect(50 + i * 45, 270 - height, 30, height), QColor::fromHsv(i * 30, 200, 220));
            painter.drawText(50 + i * 45, 265 - height, QStringLiteral("%1,%2").arg(height / 2).arg(i));
            painter.drawText(50 + i * 45, 284, QStringLiteral("Мес %1").arg(i + 1));
        }
        painter.setPen(QPen(QColor(160, 0, 0), 2));
        QPolygonF line;
        for (int i = 0; i < 400; ++i)
            line << QPointF(40 + i * 550.0 / 400, 140 + 80 * std::sin(i / 20.0) + (i * 7919 % 23) - 11);
        painter.drawPolyline(line);
        for (int i = 0; i < 400; i += 4)
            painter.drawEllipse(line[i], 2, 2);
    }
    return canvas.TakeDrawing();
}

QByteArray ChartPng(const MetafileDrawing& drawing)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    drawing.ToImage().save(&buffer, "PNG");
    return bytes;
}

// 200 views of one picture, four to a page on 50 pages: ours (which stores the picture once
// and draws it once for its size) against Qt's writer drawing the same pictures (a PNG stored
// once, as Qt stores a repeated image; a metafile's vectors drawn for every view).
bool RunPictures(const char* name, const QString& kind, const QByteArray& bytes, int runs)
{
    enginetest::PreparedReport prepared = exportfixtures::OneBandPages(50, [&](TrpBand& band) {
        band.SetHeight(1000);
        TrpPicture picture;
        picture.SetData(kind, bytes);
        for (int k = 0; k < 4; ++k) {
            auto* view = new TrpPictureView(&band);
            view->SetName(QStringLiteral("Chart%1").arg(k + 1));
            view->SetBounds(20, 10 + k * 240, 400, 200);
            view->SetPicture(picture);
        }
    });
    TrpReport& report = prepared.Report();
    report.EngineOptions().NewSilentMode = simSilent;
    const int pages = report.PreviewPages()->Count();
    std::vector<double> ours;
    std::vector<double> qt;
    Result last;
    qint64 qtBytes = 0;
    for (int r = 0; r < runs; ++r) {
        last = Ours(report, {});
        ours.push_back(last.seconds);
        const Result drawn = QtWriter(report);
        qt.push_back(drawn.seconds);
        qtBytes = drawn.bytes;
    }
    const double oursSpeed = pages / Median(ours);
    const double qtSpeed = pages / Median(qt);
    std::printf("pdf-speed %s views=200 pages=%d picture=%lld bytes ours=%.1f pages/s qt=%.1f pages/s ratio=%.2f "
                "(goal >= 1)\n",
                name, pages, static_cast<long long>(bytes.size()), oursSpeed, qtSpeed, oursSpeed / qtSpeed);
    std::printf("pdf-size %s views=200 pages=%d ours=%lld bytes qt=%lld bytes ratio=%.2f (goal <= 1)\n", name, pages,
                static_cast<long long>(last.bytes), static_cast<long long>(qtBytes),
                static_cast<double>(last.bytes) / static_cast<double>(qtBytes));
    Composition(name, last.file);
    // The same pages on paper (the PDF-file printer): a bitmap stored once there too, so the
    // file stays about one picture's size; a metafile's vectors are drawn on every view.
    QTemporaryDir folder;
    const Result printed = Printed(report, folder.filePath(QStringLiteral("printed.pdf")));
    std::printf("pdf-print %s views=200 pages=%d printed=%lld bytes, against ours: size=%.2f\n", name, pages,
                static_cast<long long>(printed.bytes), static_cast<double>(printed.bytes) / static_cast<double>(last.bytes));
    return true;
}

// A photo-heavy report: twelve metafiles, each holding a photograph of its own, two to a page
// on six pages, exported by ours (the median time of `runs`) and printed by the PDF-file printer
// (`rptool print --pdf`). Paper may compress a photograph as a photograph too, so its file is
// held to ours.
bool RunPhotos(int runs)
{
    std::vector<QByteArray> photos;
    for (int k = 0; k < 12; ++k) {
        MetafileCanvas canvas(QSize(1440, 954));
        {
            QPainter painter(&canvas);
            painter.drawImage(QRect(0, 0, 1440, 954), testsupport::PhotoImage(1440, 954, k));
        }
        photos.push_back(WriteEnhancedMetafile(canvas.TakeDrawing()));
    }
    std::vector<TrpPictureView*> views;
    enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
        6,
        [&](TrpBand& band) {
            band.SetHeight(1000);
            for (int k = 0; k < 2; ++k) {
                auto* view = new TrpPictureView(&band);
                view->SetName(QStringLiteral("Photo%1").arg(k + 1));
                view->SetBounds(20, 10 + k * 450, 640, 424);
                view->KeepAspectRatio = false;
                views.push_back(view);
            }
        },
        [&](int page, TrpBand&) {
            for (size_t k = 0; k < views.size(); ++k) {
                TrpPicture picture;
                picture.SetData(QStringLiteral("EMF"), photos[(2 * static_cast<size_t>(page - 1) + k) % photos.size()]);
                views[k]->SetPicture(picture);
            }
        });
    TrpReport& report = prepared.Report();
    report.EngineOptions().NewSilentMode = simSilent;
    const int32_t pageCount = report.PreviewPages()->Count();
    qint64 metafiles = 0;
    for (const QByteArray& photo : photos)
        metafiles += photo.size();
    std::vector<double> seconds;
    Result ours;
    for (int run = 0; run < runs; ++run) {
        ours = Ours(report, {});
        seconds.push_back(ours.seconds);
    }
    std::printf("pdf-photos emf-photos-12 pages=%d ours=%lld bytes, %.3f s (median of %d)\n", pageCount,
                static_cast<long long>(ours.bytes), Median(seconds), runs);
    QTemporaryDir folder;
    const Result printed = Printed(report, folder.filePath(QStringLiteral("printed.pdf")));
    std::printf("pdf-print emf-photos-12 pages=%d metafiles=%lld bytes ours=%lld bytes printed=%lld bytes ratio=%.2f "
                "(goal <= 1.5)\n",
                pageCount, static_cast<long long>(metafiles), static_cast<long long>(ours.bytes),
                static_cast<long long>(printed.bytes), static_cast<double>(printed.bytes) / static_cast<double>(ours.bytes));
    return true;
}

// A photograph-like picture of about 1 MB as PNG: 600 x 560 pixels of noise, which PNG cannot
// compress (the same every run).
QByteArray LargePng()
{
    return testsupport::NoiseImage(600, 560, 12345, "PNG");
}

// A stamp of 100 x 50 pixels ANDed onto the page: white but for a blue square.
QByteArray StampMetafile()
{
    using namespace metafiletest;
    const QByteArray dib = Dib(100, 50, 24, [](int x, int y) -> uint32_t {
        return x >= 10 && x < 40 && y >= 10 && y < 40 ? 0x0000FF : 0xFFFFFF;
    });
    EmfBuilder emf(100, 50);
    emf.Raw(EmfStretchDib(QRect(0, 0, 100, 50), 100, 50, dib, kSrcAnd));
    return emf.Bytes();
}

// What letting a transparent picture through costs: 200 pages, each with a picture of its own
// over a line of text and a yellow shape, the views transparent against the same views opaque
// (drawn on white, as every picture was before): a 360 x 180 PNG with an alpha channel (a
// chart on transparency, its page's number in it), written with a soft mask; and a stamp whose
// raster operations combine it with the text and shape under it, drawn over what lies under
// it. The median time of `runs` exports each, and the file's bytes.
bool RunTransparency(int runs)
{
    const auto report = [](bool transparent, bool stamp) {
        TrpPictureView* view = nullptr;
        TrpMemoView* memo = nullptr;
        const QByteArray stampBytes = StampMetafile();
        return exportfixtures::OneBandPages(
            200,
            [&](TrpBand& band) {
                band.SetHeight(220);
                auto* shape = new TrpShapeView(&band);
                shape->SetName(QStringLiteral("Under"));
                shape->SetBounds(20, 10, 180, 180);
                shape->Color = RGBColor(0xFF, 0xFF, 0x00);
                memo = new TrpMemoView(&band);
                memo->SetName(QStringLiteral("Text"));
                memo->SetBounds(20, 90, 400, 20);
                view = new TrpPictureView(&band);
                view->SetName(QStringLiteral("Picture"));
                view->SetBounds(20, 10, 360, 180);
                view->KeepAspectRatio = false;
                view->SetTransparent(transparent);
            },
            [&](int page, TrpBand&) {
                memo->SetText(QStringLiteral("Строка %1 под рисунком").arg(page));
                TrpPicture picture;
                if (stamp) {
                    picture.SetData(QStringLiteral("EMF"), stampBytes);
                } else {
                    QImage chart(360, 180, QImage::Format_ARGB32);
                    chart.fill(Qt::transparent);
                    QPainter painter(&chart);
                    painter.setPen(QPen(QColor(0, 0, 200), 2));
                    for (int k = 0; k < 12; ++k)
                        painter.drawLine(10 + 28 * k, 170 - (k * page * 7) % 150, 38 + 28 * k, 170 - ((k + 1) * page * 7) % 150);
                    painter.setPen(QColor(200, 0, 0));
                    painter.drawText(QPointF(10, 20), QStringLiteral("Страница %1").arg(page));
                    painter.end();
                    picture.SetData(QStringLiteral("PNG"), testsupport::ImageFileBytes(chart, "PNG"));
                }
                view->SetPicture(picture);
            });
    };
    for (const bool stamp : {false, true}) {
        Result results[2];
        double medians[2] = {0, 0};
        for (const bool transparent : {false, true}) {
            enginetest::PreparedReport prepared = report(transparent, stamp);
            prepared.Report().EngineOptions().NewSilentMode = simSilent;
            std::vector<double> seconds;
            for (int run = 0; run < runs; ++run) {
                results[transparent] = Ours(prepared.Report(), {});
                seconds.push_back(results[transparent].seconds);
            }
            medians[transparent] = Median(seconds);
        }
        std::printf("pdf-transparent %s pages=200 transparent=%lld bytes %.3f s opaque=%lld bytes %.3f s size=%.2f time=%.2f\n",
                    stamp ? "stamp-200" : "png-alpha-200", static_cast<long long>(results[1].bytes), medians[1],
                    static_cast<long long>(results[0].bytes), medians[0],
                    static_cast<double>(results[1].bytes) / static_cast<double>(results[0].bytes), medians[1] / medians[0]);
    }
    return true;
}

} // namespace

namespace exportbench {

bool PictureRuns(int runs)
{
    const MetafileDrawing chart = ChartDrawing();
    return RunPictures("emf-200-views", QStringLiteral("EMF"), WriteEnhancedMetafile(chart), runs) &&
           RunPictures("png-200-views", QStringLiteral("PNG"), ChartPng(chart), runs) &&
           RunPictures("png-1mb-200-views", QStringLiteral("PNG"), LargePng(), runs) && PhotoRuns(runs);
}

bool PhotoRuns(int runs)
{
    return RunPhotos(runs) && RunTransparency(runs);
}

} // namespace exportbench
