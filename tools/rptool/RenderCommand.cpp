/*
 * Carries out render-design: loads a report file, takes its Nth report page and paints it into a
 * white picture with every object at its design position, then saves that picture as a PNG. The
 * paper is painted first at the origin, then the band outlines, then the views, both shifted by
 * the page margins, so views cover the outlines. Pictures that fail to draw are gathered in one
 * TrpPictureFaults, which SaveDrawnPage receives with the image.
 */
#include "RenderCommand.h"
#include "CommandArguments.h"

#include "report/engine/EngineRuntime.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpGraphicUtils.h"

#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// The report pages of the report, in order (dialog and data pages are not printed).
std::vector<TrpReportPage*> ReportPages(const TrpReport& report)
{
    std::vector<TrpReportPage*> pages;
    for (int i = 0; i < report.PagesCount(); ++i) {
        // Only TrpReportPage entries are kept, so the number the user gives counts report pages
        // alone: a dialog page between two report pages does not shift it.
        if (auto* page = dynamic_cast<TrpReportPage*>(report.Pages(i)))
            pages.push_back(page);
    }
    return pages;
}

// Draws the views under `parent` (and under views holding others) at their positions.
void DrawViews(QPainter& painter, const TrpComponent& parent, double scale, double offsetX, double offsetY,
               const TrpDrawContext& context)
{
    for (TrpComponent* child : parent.Objects()) {
        if (!child->Visible())
            continue;
        // Bands are not drawn here (DrawBandOutlines marks them), but the recursion below still
        // walks into them, so views inside bands are drawn; an invisible component hides its whole
        // subtree because the continue skips the recursion.
        if (auto* view = dynamic_cast<TrpReportComponent*>(child); view != nullptr && !child->IsBand())
            view->Draw(painter, scale, scale, offsetX, offsetY, context);
        DrawViews(painter, *child, scale, offsetX, offsetY, context);
    }
}

// A thin grey outline around every band and its name at its top-left corner.
void DrawBandOutlines(QPainter& painter, const TrpComponent& page, double scale, double offsetX, double offsetY)
{
    const QColor grey(160, 160, 160);
    QFont font;
    // The label grows with the scale but never below 8 pixels: at scale 0.5, 10 * 0.5 = 5 becomes
    // 8.
    font.setPixelSize(std::max(8, RoundToDevice(10 * scale)));
    painter.save();
    painter.setFont(font);
    for (TrpComponent* child : page.Objects()) {
        if (!child->IsBand())
            continue;
        // Only direct children of the page are checked, and each band's absolute position and size
        // times the scale, shifted by the margin offsets, give its pixel box.
        const QRect box(RoundToDevice(offsetX + scale * child->AbsLeft()), RoundToDevice(offsetY + scale * child->AbsTop()),
                        RoundToDevice(scale * child->Width()), RoundToDevice(scale * child->Height()));
        painter.setPen(QPen(grey, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        painter.setPen(grey);
        // The name sits 2 pixels above the box's top edge and 2 pixels in from its left.
        painter.drawText(box.left() + 2, box.top() - 2, child->Name());
    }
    painter.restore();
}

} // namespace

int RunRenderDesign(const QStringList& arguments)
{
    QString out;
    int32_t pageNumber = 0;
    double scale = 1;
    const daxcli::Option options[] = {
        daxcli::Number("--page", 1, INT32_MAX, pageNumber),
        daxcli::Text("--out", out),
        ScaleOption(scale),
    };
    QStringList files;
    if (const auto ended = ReadArguments("render-design", arguments, options, files, 1, 1))
        return *ended;
    // pageNumber keeps its initial 0 unless --page set it, since that option accepts only 1 and
    // up.
    if (pageNumber == 0 || out.isEmpty())
        return WrongArguments("render-design", "--page N and --out PNG are needed");
    const QString& file = files[0];

    // The model and the engine's classes (dot-matrix objects).
    if (const auto failed = RunOrFail([] { EngineRuntime::init(); }))
        return *failed;
    TrpReport report;
    if (const int loaded = LoadReportSilently(report, file); loaded != kExitDone)
        return loaded;
    const std::vector<TrpReportPage*> pages = ReportPages(report);
    if (pageNumber > static_cast<int>(pages.size()))
        return RefusePage(QString::number(pageNumber), static_cast<int32_t>(pages.size()));
    // The page number is 1-based, so page 1 is pages[0]; the check above keeps the index inside
    // the vector.
    TrpReportPage& page = *pages[static_cast<std::size_t>(pageNumber - 1)];

    const double pixelsPerMillimetre = kPixelsPerMillimetre * scale;
    QImage image = PaperImage(page, scale);
    // A null image is taken as a page too large to draw, and nothing is painted or saved.
    if (image.isNull()) {
        PrintLine(stderr, QStringLiteral("The page is too large to draw."));
        return kExitRefused;
    }
    // Margins are in millimetres and are scaled like everything else: at scale 2 a 10 mm margin
    // becomes 20 * kPixelsPerMillimetre pixels.
    const double offsetX = page.LeftMargin * pixelsPerMillimetre;
    const double offsetY = page.TopMargin * pixelsPerMillimetre;
    // A picture that cannot be drawn is the placeholder with its reason; the reason goes to
    // stderr once the page is drawn.
    TrpPictureFaults faults;
    TrpDrawContext context;
    context.PictureFaults = &faults;
    try {
        QPainter painter(&image);
        // The paper is drawn at offset 0, 0, while the outlines and views that follow take the
        // margin offsets.
        page.Draw(painter, scale, scale, 0, 0, context);
        DrawBandOutlines(painter, page, scale, offsetX, offsetY);
        DrawViews(painter, page, scale, offsetX, offsetY, context);
    } catch (const platform::Exception& failure) {
        PrintFailure(QString::fromStdString(failure.Message()));
        return kExitRefused;
    }
    return SaveDrawnPage(faults, image, out);
}
