// Drawing and measuring of memos: the text rectangle inside frame and gaps, the renderer
// prepared with the memo's font, options and gaps, underlines, and the heights and widths
// the text needs.

#include "ModelRuntime.h"
#include "rpClass_datasets.h"
#include "rpClass_memo.h"
#include "rpFontResolver.h"
#include "rpGraphicUtils.h"
#include "rpRes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// The box a text is measured in when its width is free.
constexpr double kFreeLayoutSize = 10000;

bool HasSide(const TrpFrame& frame, TrpFrameType side)
{
    return (frame.Typ & (1u << side)) != 0;
}

TrpDrawFont DrawFontOf(const TrpFont& font)
{
    TrpDrawFont result;
    result.Name = font.Name();
    result.Size = font.Size();
    result.Style = font.Style();
    result.Color = font.Color();
    result.Charset = font.Charset();
    return result;
}

QRectF ToRectF(const TrpDeviceRect& rect)
{
    return QRectF(rect.X, rect.Y, rect.DX(), rect.DY());
}

} // namespace

TrpDrawText& TrpCustomMemoView::Renderer()
{
    // The report's own renderer comes with the report run; until then every memo shares the
    // process-wide one.
    return ModelRuntime::SharedDrawText();
}

double TrpCustomMemoView::HorizontalPadding() const
{
    const TrpFrame& frame = Frame();
    double result = 2 * GapX;
    if (HasSide(frame, ftLeft))
        result += (frame.Width() - 1) / 2;
    if (HasSide(frame, ftRight))
        result += frame.Width() / 2;
    if (frame.DropShadow)
        result += frame.ShadowWidth;
    return result;
}

double TrpCustomMemoView::VerticalPadding() const
{
    const TrpFrame& frame = Frame();
    double result = 2 * GapY;
    if (HasSide(frame, ftTop))
        result += (frame.Width() - 1) / 2;
    if (HasSide(frame, ftBottom))
        result += frame.Width() / 2;
    if (frame.DropShadow)
        result += frame.ShadowWidth;
    return result;
}

TrpDeviceRect TrpCustomMemoView::ComputeTextRect(double scaleX, double scaleY, double offsetX, double offsetY)
{
    TrpView::SetDrawParams(scaleX, scaleY, offsetX, offsetY);
    const TrpFrame& frame = Frame();
    const double fwX = scaleX * frame.Width();
    const double fwY = scaleY * frame.Width();
    int left = FRect.X;
    int top = FRect.Y;
    int right = FRect.X1;
    int bottom = FRect.Y1;
    if (HasSide(frame, ftLeft))
        left += RoundToDevice((fwX - 1) / 2);
    if (HasSide(frame, ftRight))
        right -= RoundToDevice(fwX / 2);
    if (HasSide(frame, ftTop))
        top += RoundToDevice((fwY - 1) / 2);
    if (HasSide(frame, ftBottom))
        bottom -= RoundToDevice(fwY / 2);
    const int gx = RoundToDevice(scaleX * GapX);
    const int gy = RoundToDevice(scaleY * GapY);
    return TrpDeviceRect{left + gx, top + gy, right - gx + 1, bottom - gy + 1};
}

void TrpCustomMemoView::SetDrawParams(double scaleX, double scaleY, double offsetX, double offsetY)
{
    FTextRect = ComputeTextRect(scaleX, scaleY, offsetX, offsetY);
}

QStringList TrpCustomMemoView::DrawnLines() const
{
    if (IsDesigning() && IsDataField()) {
        return {QStringLiteral("[") + DataSetName() + QStringLiteral(".\"") + DataField + QStringLiteral("\"]")};
    }
    QStringList lines;
    Memo().AssignTo(lines);
    return lines;
}

void TrpCustomMemoView::TellTextCut() const
{
    WarnReportText(ResourceText(u"rnMemoTextCut", {Variant(Name()), Variant(static_cast<int64_t>(kMaxMemoTextLength))}));
}

void TrpCustomMemoView::TellLettersNoFaceDraws() const
{
    const TrpFont& font = Font();
    const bool bold = (font.Style() & TrpFont::kBold) != 0;
    const bool italic = (font.Style() & TrpFont::kItalic) != 0;
    for (int i = 0; i < Memo().Count(); ++i)
        TellLettersNotDrawn(font.Name(), bold, italic, Memo()[i]);
}

void TrpCustomMemoView::LayOutShownLines(TrpDrawText& renderer, const QStringList& lines)
{
    // How far the lines stack in the box (across it for a turned text), and down the page when
    // the text is not clipped to the box.
    const int rotation = ((Rotation() % 360) + 360) % 360;
    const double width = std::max(0, FTextRect.DX());
    const double height = std::max(0, FTextRect.DY());
    double extent = rotation == 0 || rotation == 180   ? height
                    : rotation == 90 || rotation == 270 ? width
                                                        : std::hypot(width, height);
    if (!Clipped) {
        const TrpComponent* page = Page();
        extent += page != nullptr && page != this ? std::max(page->Width(), page->Height()) : kFreeLayoutSize;
    }
    const double lineHeight = renderer.LineHeight();
    const double quotient = lineHeight > 0 ? std::ceil(extent / lineHeight) + 1 : kAllLines;
    const int shown = !(quotient < kAllLines / 2) ? kAllLines : std::max(1, static_cast<int>(quotient));
    renderer.SetText(lines, 0, shown);
    if (renderer.TextCut())
        TellTextCut();
    if (!renderer.MoreText() || renderer.TextCut() || (VAlign == vaTop && rotation % 90 == 0))
        return;
    // The lines shown depend on the whole text's: counted first, then laid out from the first
    // one shown (all of them for a text turned by other than a right angle).
    renderer.SetText(lines, kAllLines, 0);
    const int total = renderer.TextLineCount();
    int first = 0;
    int count = kAllLines;
    if (rotation % 90 == 0) {
        first = std::max(0, (VAlign == vaBottom ? total - shown : (total - shown) / 2) - 1);
        count = shown + 2;
    }
    renderer.SetText(lines, first, count);
    renderer.SetBlockLines(total);
}

void TrpCustomMemoView::SetRendererStyle(TrpDrawText& renderer)
{
    renderer.SetUseDefaultCharset(UseDefaultCharset);
    if (Highlight().Active) {
        renderer.SetFont(DrawFontOf(Highlight().Font()));
        Color = Highlight().Color;
    } else {
        renderer.SetFont(DrawFontOf(Font()));
    }
    renderer.SetOptions(WordWrap, AllowHTMLTags, RTLReading, WordBreak, Clipped, Wysiwyg, Rotation());
    renderer.SetGaps(ParagraphGap, CharSpacing, LineSpacing);
}

void TrpCustomMemoView::PrepareRenderer(TrpDrawText& renderer, double scaleX, double scaleY, double offsetX,
                                        double offsetY, double printScale)
{
    SetRendererStyle(renderer);
    const QStringList lines = DrawnLines();
    ApplyAutoWidthLocked(renderer);
    const TrpDeviceRect scaled = ComputeTextRect(scaleX, scaleY, offsetX, offsetY);
    const TrpDeviceRect original = ComputeTextRect(1, 1, 0, 0);
    FTextRect = original;
    renderer.SetDimensions(scaleX, scaleY, printScale, ToRectF(original), ToRectF(scaled));
    LayOutShownLines(renderer, lines);
    renderer.SetParaBreaks(FirstParaBreak, LastParaBreak);
    // The view's rectangle at the drawing scale for background, frame and underlines.
    TrpView::SetDrawParams(scaleX, scaleY, offsetX, offsetY);
}

void TrpCustomMemoView::ApplyAutoWidthLocked(TrpDrawText& renderer)
{
    if (!AutoWidth || IsDesigning())
        return;
    const QRectF free(0, 0, kFreeLayoutSize, kFreeLayoutSize);
    renderer.SetDimensions(1, 1, 1, free, free);
    renderer.SetText(DrawnLines());
    const double oldWidth = Width();
    const double newWidth = renderer.CalcWidth() + HorizontalPadding();
    SetWidth(newWidth);
    if (HAlign == haRight)
        SetLeft(Left() + (oldWidth - newWidth));
    else if (HAlign == haCenter)
        SetLeft(Left() + (oldWidth - newWidth) / 2);
    if (TrpComponent* parent = Parent())
        parent->AlignChildren();
}

void TrpCustomMemoView::ApplyAutoWidth()
{
    if (!AutoWidth || IsDesigning())
        return;
    // The style may take the highlight's colour; the memo keeps its own.
    const int32_t savedColor = Color;
    TrpDrawText& renderer = Renderer();
    {
        std::lock_guard lock(renderer.Mutex());
        SetRendererStyle(renderer);
        ApplyAutoWidthLocked(renderer);
    }
    Color = savedColor;
}

void TrpCustomMemoView::Draw(QPainter& painter, double scaleX, double scaleY, double offsetX, double offsetY,
                             const TrpDrawContext& context)
{
    const int32_t savedColor = Color;
    // A memo that cannot be laid out stands in its box as the placeholder with the reason, and
    // the views around it are drawn.
    const auto drawRefused = [&](const QString& reason) {
        Color = savedColor;
        TrpView::SetDrawParams(scaleX, scaleY, offsetX, offsetY);
        DrawBackground(painter);
        DrawFrame(painter);
        const TrpFont& font = Highlight().Active ? Highlight().Font() : Font();
        DrawPicturePlaceholder(painter, QRect(FRect.X, FRect.Y, FRect.DX(), FRect.DY()), font.Name(), reason, scaleX);
        // Which memo and why, where the road tells what it drew as the placeholder.
        if (context.PictureFaults != nullptr)
            context.PictureFaults->Add(ResourceText(u"rnMemoFontRefused", {Variant(Name()), Variant(reason)}));
    };
    if (!IsDesigning())
        ExtractMacros();
    TrpDrawText& renderer = Renderer();
    try {
        std::lock_guard lock(renderer.Mutex());
        PrepareRenderer(renderer, scaleX, scaleY, offsetX, offsetY, context.Printing ? context.PrintScale : 1);
        DrawBackground(painter);
        DrawFrame(painter);
        if (Underlines && Rotation() == 0) {
            const double lineHeight = renderer.LineHeight() * scaleY;
            if (lineHeight > 0) {
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.setPen(QPen(ToQColor(Frame().Color()), FFrameWidth, Qt::SolidLine, Qt::SquareCap));
                for (double y = FRect.Y + (GapY - LineSpacing + 1) * scaleY + lineHeight; y < FRect.Y1;
                     y += lineHeight) {
                    const int row = RoundToDevice(y);
                    painter.drawLine(FRect.X, row, FRect.X1, row);
                }
                painter.restore();
            }
        }
        renderer.DrawText(painter, HAlign, VAlign, context);
    } catch (const EFontNotInstalled& refusal) {
        // A font no face can draw takes this memo only.
        drawRefused(QString::fromUtf8(refusal.what()));
    }
    Color = savedColor;
}

void TrpCustomMemoView::LayOutAtScaleOne(TrpDrawText& renderer, bool freeWidth, int firstLine, int maxLines)
{
    const int32_t savedColor = Color;
    SetRendererStyle(renderer);
    const QRectF box = freeWidth ? QRectF(0, 0, kFreeLayoutSize, kFreeLayoutSize) : ToRectF(ComputeTextRect(1, 1, 0, 0));
    renderer.SetDimensions(1, 1, 1, box, box);
    renderer.SetText(DrawnLines(), firstLine, maxLines);
    if (renderer.TextCut())
        TellTextCut();
    Color = savedColor;
}

void TrpCustomMemoView::LayOutForExport(TrpDrawText& renderer, bool htmlTags, double scale)
{
    const int32_t savedColor = Color;
    SetRendererStyle(renderer);
    if (!htmlTags)
        renderer.SetOptions(WordWrap, false, RTLReading, WordBreak, Clipped, Wysiwyg, Rotation());
    const QRectF scaled = ToRectF(ComputeTextRect(scale, scale, 0, 0));
    FTextRect = ComputeTextRect(1, 1, 0, 0);
    const QRectF box = ToRectF(FTextRect);
    renderer.SetDimensions(scale, scale, 1, box, scale == 1 ? box : scaled);
    LayOutShownLines(renderer, DrawnLines());
    renderer.SetParaBreaks(FirstParaBreak, LastParaBreak);
    Color = savedColor;
}

double TrpCustomMemoView::CalcHeight()
{
    TrpDrawText& renderer = Renderer();
    std::lock_guard lock(renderer.Mutex());
    // Every line counted, none kept: the height costs no memory for the lines it counts.
    LayOutAtScaleOne(renderer, AutoWidth, kAllLines, 0);
    return RoundToDevice(VerticalPadding() + renderer.CalcHeight());
}

double TrpCustomMemoView::CalcWidth()
{
    TrpDrawText& renderer = Renderer();
    std::lock_guard lock(renderer.Mutex());
    LayOutAtScaleOne(renderer, true);
    return RoundToDevice(HorizontalPadding() + renderer.CalcWidth());
}

double TrpCustomMemoView::DrawPart()
{
    TrpDrawText& renderer = Renderer();
    std::lock_guard lock(renderer.Mutex());
    // Only the lines this part's height holds are laid out, and the one after them that tells
    // where the rest begins: a part costs what it prints, however long the text still to come.
    const int32_t savedColor = Color;
    SetRendererStyle(renderer);
    const QRectF box = ToRectF(ComputeTextRect(1, 1, 0, 0));
    renderer.SetDimensions(1, 1, 1, box, box);
    Color = savedColor;
    const int fitting = renderer.FittingLines();
    renderer.SetSourceText(std::move(partMemo_), fitting + 1);
    renderer.SetParaBreaks(FirstParaBreak, LastParaBreak);
    bool paraBreak = false;
    partMemo_ = renderer.GetOutBoundsText(paraBreak);
    SetText(renderer.GetInBoundsText());
    LastParaBreak = paraBreak;
    const double unused = renderer.UnusedSpace();
    partPrinted_ = unused == 0 ? 0 : std::max(0.0, box.height() - unused);
    // The text ends in this part: its height is what its lines need, within the part.
    if (partMemo_.isEmpty())
        SaveHeight = std::min(Height(), static_cast<double>(RoundToDevice(VerticalPadding() + renderer.CalcHeight())));
    return unused == 0 ? Height() : unused;
}

double TrpCustomMemoView::PrintedPartHeight(double, double) const
{
    return partPrinted_;
}
