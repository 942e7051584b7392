// The picture path: a view the writer's operators cannot express is drawn into a bitmap,
// encoded as JPEG and placed as an image object, written once for the whole document. A
// transparent picture lets through what lies under it, as the screen shows it: its bitmap
// carries a soft mask of what it covers.

#include "rpExportPDF.h"

#include "JpegWriter.h"
#include "rpCrypto.h"
#include "rpImageConverter.h"

#include "report/core/ScopeGuard.h"
#include "report/core/gui/DrawMetafile.h"
#include "report/core/gui/MetafilePlayer.h"
#include "report/model/rpClass.h"
#include "report/model/rpChBox.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpPictureSource.h"
#include "report/model/rpUtils.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace {

// The offset of the drawn rectangle against the view's own one, along one axis.
double DrawnOffset(double drawn, double size, double position, double realStart, double realEnd)
{
    if (drawn == size || position == realStart)
        return 0;
    return realEnd != position + size ? (drawn - size) / 2 : drawn - size;
}

// What decides a picture view's pixels in its bitmap, wherever it stands: its picture, how the
// picture is fitted and looks, and the bitmap and rectangle it is drawn into. Views of one key
// draw the same pixels, so one image object serves them all.
QByteArray PictureViewKey(const TrpPictureView& view, QSize pixels, double scale, double offsetX, double offsetY)
{
    // The picture's digest is computed once for the picture, not again for each view or page.
    const TrpPicture& picture = view.Picture();
    QByteArray key = picture.Kind().toLatin1();
    key.append(picture.Digest());
    // A picture not held is told apart by its length and where its bytes stand (its digest is
    // that of no bytes): two such photographs are two pictures.
    if (picture.OmittedBytes() > 0)
        key.append(':' + QByteArray::number(picture.OmittedBytes()) + ':'
                   + (picture.Source() != nullptr ? TrpPictureSource::Reference(picture.Source()) : QByteArray()));
    // A prepared report's picture not there to draw: its placeholder says which and why, and
    // each is told.
    const QByteArray missing = view.MissingPictureReason.toUtf8();
    key.append(QByteArray::number(missing.size()) + ':' + missing);
    const auto put = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(pixels.width());
    put(pixels.height());
    put(scale);
    // The view's rectangle in the bitmap, rounded as drawing rounds it.
    put(RoundToDevice(offsetX + scale * view.AbsLeft()));
    put(RoundToDevice(offsetY + scale * view.AbsTop()));
    put(RoundToDevice(offsetX + scale * (view.AbsLeft() + view.Width())));
    put(RoundToDevice(offsetY + scale * (view.AbsTop() + view.Height())));
    put(view.Color);
    put(view.BrushStyle);
    put(view.Frame().Color()); // the hatch of a hatched brush
    put(view.Frame().DropShadow);
    put(view.Frame().ShadowWidth);
    put(view.Frame().ShadowColor);
    put(view.Stretched);
    put(view.KeepAspectRatio);
    put(view.Center);
    put(view.HightQuality);
    put(view.Transparent());
    put(view.TransparentColor);
    return key;
}

// How a view's bitmap stands on the page.
enum class Backing {
    // The view paints its whole rectangle (its background): drawn on white, placed as it is.
    Opaque,
    // A transparent picture: what it leaves unpainted (a PNG's alpha, a metafile's unpainted
    // area, the room beside a picture kept in proportion) lets through what lies under it.
    SeeThrough,
    // A transparent picture whose drawing combines with what lies under it (raster
    // operations): played over a drawing of that, as the screen plays it over the page, and let
    // through wherever it leaves that as it was, so the page's own text and lines show there.
    Combined,
};

// Whether a picture's drawing combines with what is drawn already.
bool CombinesWithWhatLiesUnder(const TrpPictureView& view)
{
    const TrpPicture& picture = view.Picture();
    if (picture.IsEmpty() || picture.OmittedBytes() > 0 || !IsMetafileKind(picture.Kind()))
        return false;
    const std::shared_ptr<const MetafilePicture> played = CachedMetafile(picture.Data()).Picture;
    return played != nullptr && ReadsTheDevice(*played);
}

Backing BackingOf(const TrpView& view)
{
    // The page background lies on the paper alone, whose white its bitmap is drawn on.
    const auto* picture = dynamic_cast<const TrpPictureView*>(&view);
    if (picture == nullptr || view.Color != clNone || view.Name() == QStringLiteral("_pagebackground"))
        return Backing::Opaque;
    return CombinesWithWhatLiesUnder(*picture) ? Backing::Combined : Backing::SeeThrough;
}

// What a bitmap covers of what lies under it: the soft mask's bytes (a byte a pixel, 255
// where the bitmap covers what lies under it, 0 where it lets it through), none where it
// covers every pixel.
struct Coverage {
    QByteArray Mask;
    bool Nothing = false; // it covers no pixel at all
};

// The coverage of a bitmap drawn on transparency (premultiplied): its alpha. The bitmap
// becomes its colours, as they show where it covers what lies under it (white where it covers
// nothing: the JPEG around its edges as it was on white).
Coverage TakeAlpha(QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    QImage colours(width, height, QImage::Format_RGB32);
    QByteArray mask(qsizetype(width) * height, Qt::Uninitialized);
    bool partial = false;
    bool any = false;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(colours.scanLine(y));
        auto* alpha = reinterpret_cast<uchar*>(mask.data()) + qsizetype(y) * width;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = in[x];
            const int a = qAlpha(pixel);
            alpha[x] = uchar(a);
            if (a == 255) {
                out[x] = pixel;
                any = true;
            } else {
                partial = true;
                out[x] = a == 0 ? 0xFFFFFFFFu : (qUnpremultiply(pixel) | 0xFF000000u);
                any = any || a != 0;
            }
        }
    }
    image = colours;
    Coverage coverage;
    coverage.Nothing = !any;
    if (partial)
        coverage.Mask = mask;
    return coverage;
}

// Marks every pixel within `reach` pixels (a square around it) of a marked one: each row's
// marks widened, then the rows widened down the columns, each by running counts (the columns'
// counts row by row, so that the bitmap is read in its order).
void Widen(QByteArray& marks, int width, int height, int reach)
{
    auto* bytes = reinterpret_cast<uchar*>(marks.data());
    const auto row = [&](int y) { return bytes + qsizetype(y) * width; };
    std::vector<uchar> line(size_t(width), 0);
    for (int y = 0; y < height; ++y) {
        uchar* at = row(y);
        int inside = 0; // marked pixels within reach of the next one, counted ahead
        for (int x = 0; x < std::min(reach, width); ++x)
            inside += at[x] != 0;
        for (int x = 0; x < width; ++x) {
            if (x + reach < width)
                inside += at[x + reach] != 0;
            if (x - reach - 1 >= 0)
                inside -= at[x - reach - 1] != 0;
            line[size_t(x)] = inside > 0 ? 255 : 0;
        }
        std::copy(line.begin(), line.end(), at);
    }
    // The rows as they were before each was widened down, for the counts that leave them.
    std::vector<std::vector<uchar>> kept(size_t(reach) + 1, std::vector<uchar>(size_t(width)));
    std::vector<int> inside(size_t(width), 0);
    for (int y = 0; y < std::min(reach, height); ++y)
        for (int x = 0; x < width; ++x)
            inside[size_t(x)] += row(y)[x] != 0;
    for (int y = 0; y < height; ++y) {
        if (y + reach < height) {
            const uchar* entering = row(y + reach);
            for (int x = 0; x < width; ++x)
                inside[size_t(x)] += entering[x] != 0;
        }
        if (y - reach - 1 >= 0) {
            const std::vector<uchar>& leaving = kept[size_t((y - reach - 1) % (reach + 1))];
            for (int x = 0; x < width; ++x)
                inside[size_t(x)] -= leaving[size_t(x)] != 0;
        }
        uchar* at = row(y);
        std::copy(at, at + width, kept[size_t(y % (reach + 1))].begin());
        for (int x = 0; x < width; ++x)
            at[x] = inside[size_t(x)] > 0 ? 255 : 0;
    }
}

// The coverage of a bitmap drawn over `under`: the pixels it changed, and those within `reach`
// of them. What it left as it was is let through to the page's own drawing of it only well
// inside such a stretch: a reader draws the page's text and lines with edges of its own, and
// within a changed area (a letter under a stamp's black square, unchanged by an AND) they
// would show as outlines where the bitmap shows none.
Coverage ChangedFrom(const QImage& image, const QImage& under, int reach)
{
    const int width = image.width();
    const int height = image.height();
    QByteArray mask(qsizetype(width) * height, Qt::Uninitialized);
    bool any = false;
    for (int y = 0; y < height; ++y) {
        const auto* drawn = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* before = reinterpret_cast<const QRgb*>(under.constScanLine(y));
        auto* changed = reinterpret_cast<uchar*>(mask.data()) + qsizetype(y) * width;
        for (int x = 0; x < width; ++x) {
            const bool differs = ((drawn[x] ^ before[x]) & 0x00FFFFFFu) != 0;
            changed[x] = differs ? 255 : 0;
            any = any || differs;
        }
    }
    Coverage coverage;
    coverage.Nothing = !any;
    if (!any)
        return coverage;
    Widen(mask, width, height, reach);
    if (mask.contains('\0'))
        coverage.Mask = mask;
    return coverage;
}

// A bitmap drawn over what lies under it, cut to what it covers: the rectangle around the pixels
// its mask keeps (the whole bitmap where it has no mask), and within it every block of the JPEG's
// pixels the mask lets through whole filled with white. The page's own text and shapes under a
// stamp stay the page's objects, not pictures of them hidden by a mask: the image holds what the
// stamp paints and the little around it that the mask blends, and costs what that covers. Blocks
// of 16 x 16 (a 4:2:0 JPEG's smallest unit) are left whole where the mask keeps any pixel of
// them, so that no new edge is drawn within a block a reader shows. Answers the part of the
// bitmap kept, in its pixels.
QRect CutToCoverage(QImage& image, Coverage& coverage)
{
    const int width = image.width();
    const int height = image.height();
    if (coverage.Mask.isEmpty())
        return QRect(0, 0, width, height);
    const auto* mask = reinterpret_cast<const uchar*>(coverage.Mask.constData());
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask + qsizetype(y) * width;
        int first = 0;
        while (first < width && row[first] == 0)
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (row[last] == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    const QRect kept(QPoint(left, top), QPoint(right, bottom));
    QImage cut = kept.size() == image.size() ? image : image.copy(kept);
    QByteArray cutMask(qsizetype(kept.width()) * kept.height(), Qt::Uninitialized);
    bool partial = false;
    for (int y = 0; y < kept.height(); ++y) {
        const uchar* from = mask + qsizetype(kept.top() + y) * width + kept.left();
        uchar* to = reinterpret_cast<uchar*>(cutMask.data()) + qsizetype(y) * kept.width();
        std::copy(from, from + kept.width(), to);
        partial = partial || std::find(to, to + kept.width(), uchar(0)) != to + kept.width();
    }
    if (partial) {
        constexpr int kBlock = 16;
        const auto* m = reinterpret_cast<const uchar*>(cutMask.constData());
        for (int by = 0; by < kept.height(); by += kBlock) {
            const int rows = std::min(kBlock, kept.height() - by);
            for (int bx = 0; bx < kept.width(); bx += kBlock) {
                const int columns = std::min(kBlock, kept.width() - bx);
                bool letThrough = true;
                for (int y = by; y < by + rows && letThrough; ++y) {
                    const uchar* row = m + qsizetype(y) * kept.width() + bx;
                    letThrough = std::all_of(row, row + columns, [](uchar a) { return a == 0; });
                }
                if (!letThrough)
                    continue;
                for (int y = by; y < by + rows; ++y) {
                    auto* row = reinterpret_cast<QRgb*>(cut.scanLine(y)) + bx;
                    std::fill(row, row + columns, 0xFFFFFFFFu);
                }
            }
        }
        coverage.Mask = cutMask;
    } else {
        coverage.Mask.clear();
    }
    image = cut;
    return kept;
}

// Pixels of bitmaps drawn for pictures that combine with what lies under them.
std::atomic<uint64_t> combinedPixels{0};

// Report pixels around a view where its drawing may still reach (a frame's width, a shadow,
// a memo's text past its rectangle), as paper looks for what lies under a picture.
constexpr double kUnderReach = 20;

} // namespace

uint64_t CombinedPicturePixels()
{
    return combinedPixels.load(std::memory_order_relaxed);
}

std::vector<QRect> TrpPDFExport::CombinedReach(TrpView& view, const QByteArray& key, QSize pixels, double scale, double offsetX,
                                               double offsetY)
{
    if (!key.isEmpty())
        if (const auto found = FCombinedReaches.constFind(key); found != FCombinedReaches.constEnd())
            return *found;
    const TrpDrawContext quiet;
    const auto reach = DrawingReach(pixels, [&](QImage& band, int top, QRgb) {
        combinedPixels.fetch_add(uint64_t(band.width()) * uint64_t(band.height()), std::memory_order_relaxed);
        QPainter painter(&band);
        try {
            view.Draw(painter, scale, scale, offsetX, offsetY - top, quiet);
        } catch (...) {
            // What was drawn of it is what it changes.
        }
    });
    // No band could be had: all of it may change.
    if (!reach)
        return {QRect(QPoint(0, 0), pixels)};
    if (!key.isEmpty())
        FCombinedReaches.insert(key, *reach);
    return *reach;
}

void TrpPDFExport::NoteExported(TrpView& view)
{
    // The page background is the export road's own object, gone once exported: kept as a copy
    // while the page lasts, when it is in the file.
    if (view.Name() == QStringLiteral("_pagebackground")) {
        const auto* background = dynamic_cast<const TrpPictureView*>(&view);
        if (!Background || background == nullptr || !(view.Width() > 0 && view.Height() > 0))
            return;
        auto copy = std::make_shared<TrpPictureView>();
        copy->SetName(view.Name());
        copy->Color = background->Color;
        copy->SetFrame(background->Frame());
        copy->SetPicture(background->Picture());
        copy->Stretched = background->Stretched;
        copy->KeepAspectRatio = background->KeepAspectRatio;
        copy->SetBounds(view.AbsLeft(), view.AbsTop(), view.Width(), view.Height());
        FPageBackground = std::move(copy);
        return;
    }
    const double reach = kUnderReach + std::max(0.0, view.Frame().Width()) +
                         (view.Frame().DropShadow ? std::max(0.0, view.Frame().ShadowWidth) : 0.0);
    FPageViews.push_back(
        ExportedView{&view, QRectF(view.AbsLeft(), view.AbsTop(), view.Width(), view.Height()).adjusted(-reach, -reach, reach, reach)});
}

void TrpPDFExport::DrawUnderLayer(QPainter& painter, double scale, double offsetX, double offsetY)
{
    QRectF device(QPointF(0, 0), QSizeF(painter.device()->width(), painter.device()->height()));
    if (painter.hasClipping())
        device &= painter.clipBoundingRect();
    // The part of the page the bitmap shows, in report pixels.
    const QRectF shown((device.left() - offsetX) / scale, (device.top() - offsetY) / scale, device.width() / scale,
                       device.height() / scale);
    if (FPageFillColor != clNone) {
        painter.fillRect(QRectF(offsetX + scale * FPageFill.left(), offsetY + scale * FPageFill.top(),
                                scale * FPageFill.width(), scale * FPageFill.height()),
                         ToQColor(FPageFillColor));
    }
    // Quietly: what these views cannot draw is told where the page draws them.
    const TrpDrawContext quiet;
    if (FPageBackground != nullptr)
        FPageBackground->Draw(painter, scale, scale, offsetX, offsetY, quiet);
    for (const ExportedView& before : FPageViews) {
        if (!before.Reach.intersects(shown))
            continue;
        try {
            before.View->Draw(painter, scale, scale, offsetX, offsetY, quiet);
        } catch (...) {
            // What could be drawn of it stays.
        }
    }
}

void TrpPDFExport::ExportPicture(TrpView& view)
{
    TrpFrame& frame = view.Frame();
    const double frameWidth = frame.Width();
    if (frameWidth > 0)
        frame.SetWidth(0);
    // The part of the view drawn, in report pixels: the whole drawn rectangle, or of a view
    // reaching past its page only what lies on the page.
    QRectF drawn;
    const bool barCode = view.ScriptClass().Name == QStringLiteral("TrpBarCodeView");
    // The writer places pictures as images only: a metafile's vectors are drawn at about a
    // printer's resolution (288 per inch) so that its lines and text stay sharp on paper.
    const auto* pictureView = dynamic_cast<const TrpPictureView*>(&view);
    const bool metafile = pictureView != nullptr && IsMetafileKind(pictureView->Picture().Kind());
    bool notDrawn = false;
    bool unchanged = false; // a picture combining with what lies under it that changes none of it
    // The parts of the view's bitmap drawn (the whole of it, or of a picture combining with what
    // lies under it each part of its reach) and the size of that whole bitmap, in its pixels.
    std::vector<QRect> regions;
    QSize bitmap;
    double scale = 1; // device pixels of the bitmap to a report pixel
    Backing backing = Backing::Opaque;
    // Each part drawn, with what lies under it for a picture that combines its drawing with it.
    struct Part {
        QImage Image;
        QImage Under;
        QRect Region;
    };
    std::vector<Part> parts;
    // Where a picture view's picture lies in the bitmap: it alone tells whether it is a
    // photograph, not the edge between it and the view's background beside it (a photograph
    // kept in its proportions in a view of others).
    QRect judged;
    // The pixels that part is judged at: no more than the picture's own, as paper is sent them.
    QSize judgedAt;
    // A picture view met before with the same picture, look and pixels: its image object.
    std::optional<size_t> known;
    QByteArray pictureKey;
    {
        // The frame is drawn as lines of its own, with its width back, however drawing ends.
        const ScopeGuard frameBack([&frame, frameWidth] {
            if (frameWidth > 0)
                frame.SetWidth(frameWidth);
        });
        const TrpRect real = view.GetRealBounds();
        const double dx = real.Right - real.Left;
        const double dy = real.Bottom - real.Top;
        const double ox = DrawnOffset(dx, view.Width(), view.AbsLeft(), real.Left, real.Right);
        const double oy = DrawnOffset(dy, view.Height(), view.AbsTop(), real.Top, real.Bottom);
        drawn = QRectF(view.AbsLeft() - ox, view.AbsTop() - oy, dx, dy);
        // The page in report pixels (X and Y map it onto the media box).
        const QRectF page(0, 0, FWidth / 0.75, FHeight / 0.75);
        if (!page.contains(drawn))
            drawn = drawn.intersected(page);
        if (!(drawn.width() > 0 && drawn.height() > 0) || !std::isfinite(drawn.width()) || !std::isfinite(drawn.height())) {
            drawn = QRectF();
        } else {
            const bool plainBrush = view.BrushStyle == bsSolid || view.BrushStyle == bsClear;
            double s = (PrintOptimized || metafile || dynamic_cast<TrpCustomMemoView*>(&view) != nullptr) && plainBrush ? 3 : 1;
            // A bar code at twice the resolution, on its rectangle as every view is.
            if (barCode && !PrintOptimized)
                s = 2;
            // Within the pixel budget whatever the page's size.
            const double pixels = (s * drawn.width()) * (s * drawn.height());
            if (pixels > static_cast<double>(kMaxExportPicturePixels))
                s *= std::sqrt(static_cast<double>(kMaxExportPicturePixels) / pixels);
            scale = s;
            // The drawn rectangle's corner is the bitmap's, and its right and bottom edges are
            // the bitmap's where the view's drawing rounds them: the view fills the bitmap to
            // its last column and row, and the bitmap placed on the drawn rectangle covers
            // nothing beside it (the frame lines of a box under a picture of its size, or of a
            // shape touching it, stay whole).
            const double offsetX = -drawn.left() * s;
            const double offsetY = -drawn.top() * s;
            const double width = std::max(1, RoundToDevice(offsetX + s * drawn.right()) - RoundToDevice(offsetX + s * drawn.left()));
            const double height = std::max(1, RoundToDevice(offsetY + s * drawn.bottom()) - RoundToDevice(offsetY + s * drawn.top()));
            backing = BackingOf(view);
            const QSize bitmapSize(static_cast<int>(width), static_cast<int>(height));
            QByteArray key;
            if (pictureView != nullptr && &view.ScriptClass() == &TrpPictureView::Class())
                key = PictureViewKey(*pictureView, bitmapSize, s, offsetX, offsetY);
            // A picture drawn over what lies under it draws other pixels wherever it stands.
            if (backing != Backing::Combined && !key.isEmpty()) {
                pictureKey = key;
                if (const auto found = FPictureViews.constFind(pictureKey); found != FPictureViews.constEnd())
                    known = *found;
            }
            if (backing == Backing::Combined) {
                // Drawn over what lies under it on every page, but only where it can change
                // anything, and what lies within reach of that as the coverage is widened: a
                // page-size stamp that paints a square costs the square on every page.
                // Each part of its reach on its own: marks far apart cost their marks, not the
                // rectangle around them.
                const int widened = static_cast<int>(std::ceil(s)) + 1;
                for (const QRect& reach : CombinedReach(view, key, bitmapSize, s, offsetX, offsetY))
                    regions.push_back(reach.adjusted(-widened, -widened, widened, widened).intersected(QRect(QPoint(0, 0), bitmapSize)));
                bitmap = bitmapSize;
            } else {
                regions.push_back(QRect(QPoint(0, 0), bitmapSize));
            }
            if (!known && regions.empty()) {
                // It changes nothing of what lies under it.
                unchanged = true;
            } else if (!known) {
                // 32 bits a pixel, converted for the JPEG writer once drawn: Qt's raster engine
                // fills this format itself, while on 24 bits it hands every large fill to its
                // thread pool in pieces, whose hand-offs cost a metafile of many lines more
                // processor time than its drawing, and more than its work budget counts. A
                // transparent picture is drawn on transparency, which its alpha keeps.
                const bool seeThrough = backing == Backing::SeeThrough;
                QImage canvas(bitmapSize, seeThrough ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
                // Not even a picture within the budget could be had: said below, never silently
                // left out.
                notDrawn = canvas.isNull();
                for (const QRect& region : regions) {
                    if (notDrawn)
                        break;
                    const bool whole = region == canvas.rect();
                    if (whole)
                        canvas.fill(seeThrough ? Qt::transparent : Qt::white);
                    Part part;
                    part.Region = region;
                    QPainter painter(&canvas);
                    if (!whole) {
                        // Of a picture combining with what lies under it, only its reach is
                        // filled and drawn on, the rest of the bitmap never touched: drawn on
                        // the bitmap of the whole rectangle, it draws there what it draws
                        // there on the whole (a bitmap stretched past a bitmap's part is drawn
                        // otherwise than on the whole). A part overlapping one drawn before
                        // draws the same pixels there anew.
                        painter.setClipRect(region);
                        painter.fillRect(region, Qt::white);
                    }
                    if (backing == Backing::Combined) {
                        combinedPixels.fetch_add(uint64_t(region.width()) * uint64_t(region.height()),
                                                 std::memory_order_relaxed);
                        DrawUnderLayer(painter, s, offsetX, offsetY);
                        part.Under = canvas.copy(region);
                    }
                    try {
                        view.Draw(painter, s, s, offsetX, offsetY, DrawContext());
                    } catch (...) {
                        // The picture keeps what was drawn.
                    }
                    painter.end();
                    part.Image = whole ? canvas : canvas.copy(region);
                    if (pictureView != nullptr && backing != Backing::Combined) {
                        const QRect shown = pictureView->DrawnPictureRect();
                        judged = shown.intersected(part.Image.rect());
                        // A raster picture drawn larger than its pixels (a view larger than it, or the
                        // bitmap's three dots a pixel for print) is judged at its own pixels: spread over
                        // more, a greyscale photograph's smooth tones repeat pixel for pixel and pass for
                        // the flat fills of a drawing.
                        const TrpPicture& picture = pictureView->Picture();
                        if (!metafile && !judged.isEmpty() && picture.Width() > 0 && picture.Height() > 0) {
                            const double kx = std::min(1.0, double(picture.Width()) / std::max(1, shown.width()));
                            const double ky = std::min(1.0, double(picture.Height()) / std::max(1, shown.height()));
                            judgedAt = QSize(std::max(1, int(std::lround(judged.width() * kx))),
                                             std::max(1, int(std::lround(judged.height() * ky))));
                        }
                    }
                    parts.push_back(std::move(part));
                }
            }
        }
    }
    if (notDrawn) {
        ReportPictureNotDrawn(Report, view.Name());
        ExportFrameLines(view);
        return;
    }
    if (unchanged) {
        // A transparent picture that changes nothing shows what lies under it whole.
        ExportFrameLines(view);
        return;
    }
    if (!known && parts.empty()) {
        // Nothing of the view lies on the page.
        ExportFrameLines(view);
        return;
    }

    // Placed on `at` (report pixels of the page).
    const auto place = [this](size_t index, const QRectF& at) {
        if (std::find(FUsedXObjects.begin(), FUsedXObjects.end(), index) == FUsedXObjects.end())
            FUsedXObjects.push_back(index);
        OutStream += "q\r\n" + Fixed(at.width() * 0.75) + " 0 0 " + Fixed(at.height() * 0.75) + ' ' + Fixed(X(at.left())) + ' ' +
                     Fixed(Y(at.bottom())) + " cm\r\n";
        OutStream += "/Im" + QByteArray::number(static_cast<qsizetype>(index)) + " Do\r\nQ\r\n";
    };
    if (known) {
        place(*known, drawn);
        ExportFrameLines(view);
        return;
    }
    for (Part& part : parts) {
        Coverage coverage;
        if (backing == Backing::SeeThrough)
            coverage = TakeAlpha(part.Image);
        else if (backing == Backing::Combined)
            coverage = ChangedFrom(part.Image, part.Under, static_cast<int>(std::ceil(scale)) + 1);
        if (coverage.Nothing) {
            // A transparent picture that draws nothing here (none loaded, or all of it
            // transparent) shows what lies under it whole.
            continue;
        }
        QRectF at = drawn;
        if (backing == Backing::Combined) {
            // The part kept, in the pixels of the bitmap of the whole drawn rectangle.
            const QRect kept = CutToCoverage(part.Image, coverage).translated(part.Region.topLeft());
            const double width = bitmap.width();
            const double height = bitmap.height();
            at = QRectF(drawn.left() + drawn.width() * kept.left() / width, drawn.top() + drawn.height() * kept.top() / height,
                        drawn.width() * kept.width() / width, drawn.height() * kept.height() / height);
        }
        // The document's quality, libjpeg's lowest for 0 (its 0 is its default).
        const size_t index = WriteImageObject(part.Image, std::max(1, Quality), coverage.Mask, judged, judgedAt);
        if (!pictureKey.isEmpty())
            FPictureViews.insert(pictureKey, index);
        place(index, at);
    }
    ExportFrameLines(view);
}

size_t TrpPDFExport::WriteImageObject(const QImage& image, int quality, const QByteArray& mask, const QRect& judged,
                                      QSize judgedAt)
{
    const bool part = !judged.isEmpty() && judged != image.rect();
    QImage looked = part ? image.copy(judged) : image;
    if (judgedAt.isValid() && (judgedAt.width() < looked.width() || judgedAt.height() < looked.height()))
        looked = looked.scaled(judgedAt.boundedTo(looked.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    JpegColour colour = JpegColourFor(looked);
    // A grey photograph beside a coloured background in one bitmap keeps the colour.
    if (colour == JpegColour::Grey && part && !image.allGray())
        colour = JpegColour::Halved;
    const QByteArray jpeg = EncodeJpeg(image, quality, colour);
    // The soft mask deflated whatever the content streams are, as the picture's colours are
    // compressed whatever they are.
    const QByteArray packedMask = mask.isEmpty() ? QByteArray() : Deflate(mask);
    // One picture is one object: the same JPEG bytes, let through the same way.
    std::array<uint8_t, 16> hash{};
    {
        const std::unique_ptr<TCryptoHash> md5 = TCryptoHash::Create("MD5");
        md5->Push(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(jpeg.constData()), static_cast<size_t>(jpeg.size())));
        md5->Push(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(packedMask.constData()),
                                           static_cast<size_t>(packedMask.size())));
        md5->GetDigest(hash);
    }
    size_t index = 0;
    while (index < FXObjects.size() && FXObjects[index].Hash != hash)
        ++index;
    if (index < FXObjects.size())
        return index;
    // The soft mask first, so that the image names it: its alpha as a grey image.
    const auto head = [this, &image](int number, const QByteArray& colourSpace, const QByteArray& filter) {
        Line(Header(number));
        Line("<<");
        Line("/Type /XObject");
        Line("/Subtype /Image");
        Line("/ColorSpace " + colourSpace);
        Line("/BitsPerComponent 8");
        Line("/Filter " + filter);
        Line("/Width " + QByteArray::number(image.width()));
        Line("/Height " + QByteArray::number(image.height()));
    };
    const auto stream = [this](const QByteArray& data) {
        Line("/Length " + QByteArray::number(data.size()));
        Line(">>");
        Write("stream\r\n");
        Write(data);
        Write("\r\nendstream\r\n");
        Line("endobj");
    };
    int maskObject = 0;
    if (!mask.isEmpty()) {
        maskObject = UpdateXRef();
        const QByteArray packed = Crypted(packedMask, maskObject);
        head(maskObject, "/DeviceGray", "/FlateDecode");
        stream(packed);
        FPicTotalSize += packed.size();
    }
    const int o = UpdateXRef();
    FXObjects.push_back(XObject{o, hash});
    head(o, colour == JpegColour::Grey ? "/DeviceGray" : "/DeviceRGB", "/DCTDecode");
    if (maskObject != 0)
        Line("/SMask " + Ref(maskObject));
    stream(Crypted(jpeg, o));
    FPicTotalSize += jpeg.size();
    return index;
}
