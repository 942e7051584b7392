// The picture path: a view the writer's operators cannot express is drawn into a bitmap,
// encoded as JPEG and placed as an image object, written once for the whole document.

#include "rpExportPDF.h"

#include "JpegWriter.h"
#include "rpCrypto.h"
#include "rpImageConverter.h"

#include "report/core/ScopeGuard.h"
#include "report/model/rpClass.h"
#include "report/model/rpChBox.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpUtils.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>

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

} // namespace

QByteArray TrpPDFExport::EncodeJpeg(const QImage& image, int quality)
{
    // Three components (the image is declared /DeviceRGB), each at full resolution: small
    // coloured detail keeps its colour.
    return EncodeFullColourJpeg(image, quality);
}

void TrpPDFExport::ExportPicture(TrpView& view)
{
    TrpFrame& frame = view.Frame();
    const double frameWidth = frame.Width();
    if (frameWidth > 0)
        frame.SetWidth(0);
    QImage image;
    // The part of the view drawn, in report pixels: the whole drawn rectangle, or of a view
    // reaching past its page only what lies on the page.
    QRectF drawn;
    const bool barCode = view.ScriptClass().Name == QStringLiteral("TrpBarCodeView");
    const bool vector = dynamic_cast<TrpCustomLineView*>(&view) != nullptr || dynamic_cast<TrpShapeView*>(&view) != nullptr ||
                        dynamic_cast<TrpCheckBoxView*>(&view) != nullptr;
    // The writer places pictures as images only: a metafile's vectors are drawn at about a
    // printer's resolution (288 per inch) so that its lines and text stay sharp on paper.
    const auto* pictureView = dynamic_cast<const TrpPictureView*>(&view);
    const bool metafile = pictureView != nullptr && IsMetafileKind(pictureView->Picture().Kind());
    bool notDrawn = false;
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
            // The drawn rectangle's corner is the bitmap's, and its right and bottom edges are
            // the bitmap's where the view's drawing rounds them: the view fills the bitmap to
            // its last column and row, and the bitmap placed on the drawn rectangle covers
            // nothing beside it (the frame lines of a box under a picture of its size, or of a
            // shape touching it, stay whole).
            const double offsetX = -drawn.left() * s;
            const double offsetY = -drawn.top() * s;
            const double width = std::max(1, RoundToDevice(offsetX + s * drawn.right()) - RoundToDevice(offsetX + s * drawn.left()));
            const double height = std::max(1, RoundToDevice(offsetY + s * drawn.bottom()) - RoundToDevice(offsetY + s * drawn.top()));
            if (pictureView != nullptr && &view.ScriptClass() == &TrpPictureView::Class()) {
                pictureKey = PictureViewKey(*pictureView, QSize(static_cast<int>(width), static_cast<int>(height)), s,
                                            offsetX, offsetY);
                if (const auto found = FPictureViews.constFind(pictureKey); found != FPictureViews.constEnd())
                    known = *found;
            }
            if (!known) {
                // 32 bits a pixel, converted for the JPEG writer once drawn: Qt's raster engine
                // fills this format itself, while on 24 bits it hands every large fill to its
                // thread pool in pieces, whose hand-offs cost a metafile of many lines more
                // processor time than its drawing, and more than its work budget counts.
                image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
                // Not even a picture within the budget could be had: said below, never silently
                // left out.
                notDrawn = image.isNull();
                if (!notDrawn) {
                    image.fill(Qt::white);
                    QPainter painter(&image);
                    try {
                        view.Draw(painter, s, s, offsetX, offsetY, DrawContext());
                    } catch (...) {
                        // The picture keeps what was drawn.
                    }
                }
            }
        }
    }
    if (notDrawn) {
        ReportPictureNotDrawn(Report, view.Name());
        ExportFrameLines(view);
        return;
    }
    if (!known && image.isNull()) {
        // Nothing of the view lies on the page.
        ExportFrameLines(view);
        return;
    }

    const size_t index = known ? *known : WriteImageObject(image, barCode || vector || metafile ? 95 : 90);
    if (!pictureKey.isEmpty())
        FPictureViews.insert(pictureKey, index);
    if (std::find(FUsedXObjects.begin(), FUsedXObjects.end(), index) == FUsedXObjects.end())
        FUsedXObjects.push_back(index);
    OutStream += "q\r\n" + Fixed(drawn.width() * 0.75) + " 0 0 " + Fixed(drawn.height() * 0.75) + ' ' +
                 Fixed(X(drawn.left())) + ' ' + Fixed(Y(drawn.bottom())) + " cm\r\n";
    OutStream += "/Im" + QByteArray::number(static_cast<qsizetype>(index)) + " Do\r\nQ\r\n";
    ExportFrameLines(view);
}

size_t TrpPDFExport::WriteImageObject(const QImage& image, int quality)
{
    const QByteArray jpeg = EncodeJpeg(image, quality);
    std::array<uint8_t, 16> hash{};
    TCryptoHash::Hash("MD5", hash, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(jpeg.constData()),
                                                            static_cast<size_t>(jpeg.size())));
    size_t index = 0;
    while (index < FXObjects.size() && FXObjects[index].Hash != hash)
        ++index;
    if (index < FXObjects.size())
        return index;
    const int o = UpdateXRef();
    FXObjects.push_back(XObject{o, hash});
    Line(Header(o));
    Line("<<");
    Line("/Type /XObject");
    Line("/Subtype /Image");
    Line("/ColorSpace /DeviceRGB");
    Line("/BitsPerComponent 8");
    Line("/Filter /DCTDecode");
    Line("/Width " + QByteArray::number(image.width()));
    Line("/Height " + QByteArray::number(image.height()));
    Line("/Length " + QByteArray::number(jpeg.size()));
    Line(">>");
    Write("stream\r\n");
    Write(Crypted(jpeg, o));
    Write("\r\nendstream\r\n");
    Line("endobj");
    FPicTotalSize += jpeg.size();
    return index;
}
