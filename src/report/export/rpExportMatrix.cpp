/*
 * Turns a report's laid-out views into a grid of cells for table-based exports such as HTML.
 * AddPage records each page's break and moves the objects that follow below everything added so
 * far. AddObject turns each view into a TrpIEMObject with a shared style index and collects its
 * left, right, top and bottom edges. Prepare, called once after all pages, sorts and merges the
 * edges, places each object on a span of columns and rows, fills a map of object indices, drops
 * empty rows, splits objects whose cells are not one rectangle and thins doubled frame lines.
 * Exporters then read the result through GetCell, GetObjectById, GetObjectPos, the edge positions
 * and the page getters.
 */
#include "rpExportMatrix.h"

#include "rpImageConverter.h"

#include "report/core/Charsets.h"
#include "report/core/Colors.h"
#include "report/core/Rounding.h"
#include "report/core/ScopeGuard.h"
#include "report/engine/rpPreviewPages.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpFontResolver.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpRes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The name that marks a view as its page's background; AddObject compares view names with it in
// steps 1 and 9.
const QString kPageBackground = QStringLiteral("_pagebackground");

bool IsClass(const TrpView& view, const char* name)
{
    return view.ClassName() == QLatin1String(name);
}

// A horizontal or vertical line: a cell whose frame side draws it.
bool IsFlatLine(const TrpView& view)
{
    // A line is flat when its width or its height is 0. A line with both sizes nonzero is diagonal
    // and goes out as a picture.
    return dynamic_cast<const TrpCustomLineView*>(&view) != nullptr && (view.Width() == 0 || view.Height() == 0);
}

// A rectangle that cells draw: its brush solid or clear. A hatched one is a picture when
// hatched views go out as pictures (BrushAsBitmap), as a hatched memo is: cells have no hatch.
bool IsPlainRectangle(const TrpView& view, bool hatchAsPicture)
{
    const auto* shape = dynamic_cast<const TrpShapeView*>(&view);
    return shape != nullptr && shape->Shape == skRectangle && !(shape->BrushStyle > bsClear && hatchAsPicture);
}

QStringList LinesOf(const QString& text)
{
    // Empty text gives no lines at all, where split would give one empty line.
    if (text.isEmpty())
        return {};
    return text.split(QStringLiteral("\r\n"));
}

// Where a drawn picture starts relative to the object: overhangs (arrow heads, a thick frame)
// spread to the side that is not flush with the object.
double DrawnOffset(double drawn, double size, double absStart, double realStart, double realEnd, double absEnd)
{
    // When the drawing is the object's size, or starts where the object starts, the offset is 0.
    // When only the ends match, the whole overhang lies before the start; otherwise it is split
    // evenly. Example: size 100 and drawn 110 give 0, 10 or 5 in those three cases.
    if (drawn == size || absStart == realStart)
        return 0;
    if (absEnd == realEnd)
        return drawn - size;
    return (drawn - size) / 2;
}

} // namespace

// --- progress

TrpExportProgress::TrpExportProgress(TrpReport* report) : report_(report) {}

TrpExportProgress::~TrpExportProgress()
{
    Stop();
}

void TrpExportProgress::Execute(int32_t maxValue, const QString& message, bool /*showCancel*/, bool /*showBar*/)
{
    // A second Execute first closes the window of the first, then resets the position and the
    // cancel flag.
    Stop();
    message_ = message;
    // A negative maximum counts as 0, for which Tick always reports 100 per cent.
    maxValue_ = std::max<int32_t>(maxValue, 0);
    position_ = 0;
    terminated_ = false;
    const auto& create = ModelServices().CreateProgressWindow;
    // Without a report, or without a CreateProgressWindow service, no window opens; Tick and
    // Terminated still work on the counters.
    if (report_ == nullptr || !create)
        return;
    window_ = create(*report_);
    if (window_)
        window_->Start(message_);
}

void TrpExportProgress::Tick()
{
    // The position stops at maxValue_, so extra ticks keep the bar at 100. The percentage is
    // worked out in 64 bits: with maxValue_ 11 and position 3 it is 300 / 11, which is 27.
    if (position_ < maxValue_)
        ++position_;
    if (window_)
        window_->Progress(message_, maxValue_ > 0 ? int32_t(int64_t(position_) * 100 / maxValue_) : 100);
}

bool TrpExportProgress::Terminated() const
{
    // True once Stop has latched a cancel, or while the open window reports one.
    return terminated_ || (window_ && window_->Cancelled());
}

void TrpExportProgress::Stop()
{
    if (!window_)
        return;
    // A cancel made in the window is copied into terminated_ before the window is dropped, so
    // Terminated stays true after Stop.
    terminated_ = terminated_ || window_->Cancelled();
    window_->Stop();
    window_.reset();
}

// --- style

TrpIEMStyle::TrpIEMStyle() = default;

void TrpIEMStyle::Assign(const TrpIEMStyle& source)
{
    // Copies every drawing property, the display format included. It is used to make a copy with
    // one field changed, which FindOrAddStyle may then share.
    Font.Assign(source.Font);
    LineSpacing = source.LineSpacing;
    VAlign = source.VAlign;
    HAlign = source.HAlign;
    FrameTyp = source.FrameTyp;
    FrameWidth = source.FrameWidth;
    FrameColor = source.FrameColor;
    FrameStyle = source.FrameStyle;
    Color = source.Color;
    Rotation = source.Rotation;
    BrushStyle = source.BrushStyle;
    ParagraphGap = source.ParagraphGap;
    GapX = source.GapX;
    GapY = source.GapY;
    CharSpacing = source.CharSpacing;
    WordBreak = source.WordBreak;
    Charset = source.Charset;
    displayFormat_.Assign(source.displayFormat_);
    WordWrap = source.WordWrap;
}

bool TrpIEMStyle::SameAs(const TrpIEMStyle& other) const
{
    // The test FindOrAddStyle uses to share styles. Two styles that are equal in the font's size,
    // colour, name and style, the frame, fill, alignment, spacing, gaps, charset, rotation,
    // wrapping, brush, and the display format's kind, separator and format text get one index.
    return Font.Size() == other.Font.Size() && HAlign == other.HAlign && VAlign == other.VAlign &&
           Font.Color() == other.Font.Color() && Font.Name() == other.Font.Name() &&
           Font.Style() == other.Font.Style() && FrameTyp == other.FrameTyp && FrameWidth == other.FrameWidth &&
           FrameColor == other.FrameColor && FrameStyle == other.FrameStyle && Color == other.Color &&
           displayFormat_.Kind == other.displayFormat_.Kind &&
           displayFormat_.DecimalSeparator == other.displayFormat_.DecimalSeparator &&
           displayFormat_.FormatStr == other.displayFormat_.FormatStr && LineSpacing == other.LineSpacing &&
           GapX == other.GapX && GapY == other.GapY && ParagraphGap == other.ParagraphGap &&
           CharSpacing == other.CharSpacing && Charset == other.Charset && WordBreak == other.WordBreak &&
           Rotation == other.Rotation && WordWrap == other.WordWrap && BrushStyle == other.BrushStyle;
}

// --- matrix

TrpIEMatrix::TrpIEMatrix(bool /*useFileCache*/, const QString& /*tempDir*/) {}

TrpIEMatrix::~TrpIEMatrix()
{
    Clear();
}

void TrpIEMatrix::Clear()
{
    // shrink_to_fit releases the map's memory, which can be large. The lists and counters reset so
    // a new run starts from an empty grid.
    objects_.clear();
    styles_.clear();
    xPos_.clear();
    yPos_.clear();
    pages_.clear();
    fontList_.clear();
    matrix_.clear();
    matrix_.shrink_to_fit();
    width_ = 0;
    height_ = 0;
    deltaY_ = 0;
}

bool TrpIEMatrix::IsTextView(const TrpView& view) const
{
    const auto* memo = dynamic_cast<const TrpCustomMemoView*>(&view);
    // A memo goes out as text unless it is hatched while BrushAsBitmap is set, or rotated while
    // RotatedAsImage is set; in those cases it becomes a picture.
    return memo != nullptr && !(memo->BrushStyle > bsClear && BrushAsBitmap) &&
           !(memo->Rotation() != 0 && RotatedAsImage);
}

bool TrpIEMatrix::IsRichCell(const TrpView& view) const
{
    // A rich view becomes a rich cell (step 6) only when rich text is exported and not as plain
    // text. With PlainRich set, step 3 has already turned it into a memo.
    return IsClass(view, "TrpRichView") && RichText && !PlainRich;
}

void TrpIEMatrix::AddObject(TrpView& view)
{
    // An object of a damaged or hostile file without a place of its own has no cell either.
    if (!std::isfinite(view.AbsLeft()) || !std::isfinite(view.AbsTop()) || !std::isfinite(view.Width()) ||
        !std::isfinite(view.Height()))
        return;
    // 1. The page background takes part only when asked for.
    if (view.Name() == kPageBackground && !(Background || (!Printable && !view.Printable)))
        return;

    // 2. A drop shadow becomes two strips beside the shrunken memo.
    if (view.Frame().DropShadow) {
        // The shadow path clears the flag and comes back here with the memo. A view that is not a
        // memo but has a drop shadow goes on like any other view.
        if (auto* memo = dynamic_cast<TrpCustomMemoView*>(&view)) {
            AddShadowedMemo(*memo);
            return;
        }
    }

    // 3. Rich text wanted as plain text: a memo with its text in its place.
    if (IsClass(view, "TrpRichView") && RichText && PlainRich) {
        // PlainText is set only while the text is fetched and is cleared again before the memo is
        // added, so the view is left as it was.
        view.PlainText = true;
        TrpMemoView plain;
        plain.SetName(view.Name());
        plain.SetText(view.GetComponentText());
        plain.SetLeft(view.AbsLeft());
        plain.SetTop(view.AbsTop());
        plain.SetWidth(view.Width());
        plain.SetHeight(view.Height());
        view.PlainText = false;
        // The copy is a memo, so the recursive call takes the text path (step 5) and never comes
        // back here.
        AddObject(plain);
        return;
    }

    // 8. A plain rectangle is four line cells, or one framed cell when it is filled.
    if (IsPlainRectangle(view, BrushAsBitmap) || IsClass(view, "TrpGradientView")) {
        // Gradient views go the same way: they become a filled cell in the view's Color, or four
        // lines where that Color is clNone.
        AddRectangle(view);
        return;
    }

    // 4.
    auto obj = std::make_unique<TrpIEMObject>();
    obj->Name = view.Name();
    // Style is looked up only after the index exists, because FindOrAddStyle may return an
    // existing style; both refer to the same entry of styles_.
    obj->StyleIndex = MakeStyle(view);
    obj->Style = GetStyleById(obj->StyleIndex);
    // A "#anchor" link becomes "@page" here.
    obj->URL = ResolveAnchor(view.URL);
    const double absLeft = view.AbsLeft();
    const double absTop = view.AbsTop();
    // Negative positions are clamped to 0 before the page's offset is added: a view at top -5 on a
    // page with deltaY_ 1100 starts at 1100.
    obj->Left = absLeft < 0 ? 0 : absLeft;
    obj->Top = absTop < 0 ? deltaY_ : absTop + deltaY_;
    obj->Width = view.Width();
    obj->Height = view.Height();

    if (IsTextView(view)) {
        // 5.
        auto& memo = static_cast<TrpCustomMemoView&>(view);
        // The memo wraps its own text when tags are to be removed from a memo that allows HTML, or
        // when WrapText is set; otherwise the lines are taken as stored.
        if ((DeleteHTMLTags && memo.AllowHTMLTags) || WrapText) {
            obj->Memo = LinesOf(memo.WrapText(true));
        } else {
            memo.Memo().AssignTo(obj->Memo);
        }
        if (!DeleteHTMLTags)
            obj->HTMLTags = memo.AllowHTMLTags;
        // The letters no face here draws are said as the memo's layout says them, though the
        // exports' readers draw the text with their own faces.
        memo.TellLettersNoFaceDraws();
        // Text is Unicode here whatever the font's charset says: an OEM font's text is kept.
        obj->IsText = true;
        obj->IsRichText = false;
        obj->RTL = memo.RTLReading;
    } else if (IsRichCell(view)) {
        // 6.
        obj->IsText = true;
        obj->IsRichText = true;
        obj->Memo = LinesOf(view.GetComponentText());
    } else if (IsFlatLine(view)) {
        // 7.
        obj->IsText = true;
        // A line drawn backwards is turned around: Left 100 with Width -30 becomes Left 70 with
        // Width 30. A zero size becomes 1, so the line gets a column or row of its own.
        if (obj->Width < 0) {
            obj->Left += obj->Width;
            obj->Width = -obj->Width;
        }
        if (obj->Height < 0) {
            obj->Top += obj->Height;
            obj->Height = -obj->Height;
        }
        if (obj->Width == 0)
            obj->Width = 1;
        if (obj->Height == 0)
            obj->Height = 1;
    } else {
        // 9.
        if (!((view.Name() != kPageBackground || BackgroundImage) && Images)) {
            // A page background asked for but not made a picture is drawn by the exporter over
            // its area (the HTML page's table): the grid reaches the area's edges, so that
            // the table covers what the preview covers with it.
            if (view.Name() == kPageBackground && Background && obj->Width > 0 && obj->Height > 0)
                AddArea(obj->Left, obj->Top, obj->Width, obj->Height);
            return;
        }
        // RenderPicture can leave the object without a picture when the bitmap cannot be made; the
        // object still gets its cell.
        RenderPicture(view, *obj);
    }
    FinishObject(view, std::move(obj));
}

void TrpIEMatrix::AddShadowedMemo(TrpCustomMemoView& memo)
{
    TrpFrame& frame = memo.Frame();
    // The memo is shrunk by the shadow width and added without its shadow. Clearing DropShadow
    // first keeps the recursive AddObject from coming back here. The guard restores the size and
    // the flag even if AddObject throws, so the view is left as it was.
    const double shadow = frame.ShadowWidth;
    const double width = memo.Width();
    const double height = memo.Height();
    const double left = memo.AbsLeft();
    const double top = memo.AbsTop();
    memo.SetWidth(width - shadow);
    memo.SetHeight(height - shadow);
    frame.DropShadow = false;
    const ScopeGuard restore([&memo, width, height] {
        memo.SetWidth(width);
        memo.SetHeight(height);
        memo.Frame().DropShadow = true;
    });
    AddObject(memo);

    const auto strip = [&](double x, double y, double w, double h) {
        // Each strip is a frameless memo in the shadow colour with a 1pt font, so it becomes a
        // filled cell with no text.
        TrpMemoView shadowMemo;
        shadowMemo.SetName(QStringLiteral("Shadow"));
        shadowMemo.Font().SetSize(1);
        shadowMemo.Color = frame.ShadowColor;
        shadowMemo.Frame().Typ = 0;
        shadowMemo.SetLeft(x);
        shadowMemo.SetTop(y);
        shadowMemo.SetWidth(w);
        shadowMemo.SetHeight(h);
        AddObject(shadowMemo);
    };
    // Example: a 100 x 40 memo at 0,0 with a shadow of 4 becomes a 96 x 36 memo, a 4 x 36 strip at
    // 96,4 on its right and a 96 x 4 strip at 4,36 below it.
    strip(left + width - shadow, top + shadow, shadow, height - shadow);
    strip(left + shadow, top + height - shadow, width - shadow, shadow);
}

void TrpIEMatrix::AddRectangle(TrpView& view)
{
    const double left = view.AbsLeft();
    const double top = view.AbsTop();
    const double width = view.Width();
    const double height = view.Height();
    // An unfilled rectangle becomes four flat lines that carry its frame: the top, left, bottom
    // and right edges, each with one size of 0.
    if (view.Color == clNone) {
        const auto line = [&](double x, double y, double w, double h) {
            TrpLineView edge;
            edge.SetName(QStringLiteral("Line"));
            edge.SetFrame(view.Frame());
            edge.Printable = view.Printable;
            edge.SetLeft(x);
            edge.SetTop(y);
            edge.SetWidth(w);
            edge.SetHeight(h);
            AddObject(edge);
        };
        line(left, top, width, 0);
        line(left, top, 0, height);
        line(left, top + height, width, 0);
        line(left + width, top, 0, height);
        return;
    }
    // A filled rectangle becomes one memo with the fill colour and the frame, so a single cell
    // draws both.
    TrpMemoView rect;
    rect.SetName(QStringLiteral("Rect"));
    rect.Color = view.Color;
    rect.SetFrame(view.Frame());
    rect.Frame().Typ = 15;
    rect.Font().SetSize(1);
    rect.Printable = view.Printable;
    rect.SetLeft(left);
    rect.SetTop(top);
    rect.SetWidth(width);
    rect.SetHeight(height);
    AddObject(rect);
}

QString TrpIEMatrix::ResolveAnchor(const QString& url) const
{
    // Any link that does not start with '#', and any link when there is no report, is returned as
    // it is.
    if (Report == nullptr || !url.startsWith(u'#'))
        return url;
    QString name = url;
    // remove drops every '#' in the text, not only the first one.
    name.remove(u'#');
    int32_t page = 1;
    // When the preview pages are not a TrpPreviewPages, the anchor points at page 1.
    if (auto* pages = dynamic_cast<TrpPreviewPages*>(Report->PreviewPages()))
        page = pages->GetAnchorPage(name);
    return QStringLiteral("@") + QString::number(page);
}

void TrpIEMatrix::RenderPicture(TrpView& view, TrpIEMObject& obj)
{
    // The frame goes out through the style; a line is its frame and is drawn with it.
    TrpFrame& frame = view.Frame();
    // For framed views other than lines, the frame width is set to 0 while drawing, because the
    // cell's style draws the frame. The guard restores it on every way out, the early return for a
    // failed image included.
    const bool line = dynamic_cast<TrpCustomLineView*>(&view) != nullptr;
    const bool zeroFrame = frame.Typ != 0 && frame.Width() > 0 && !line;
    TrpFrame saved;
    if (zeroFrame) {
        saved.Assign(frame);
        frame.SetWidth(0);
    }
    const ScopeGuard restore([&frame, &saved, zeroFrame] {
        if (zeroFrame)
            frame.Assign(saved);
    });

    obj.IsText = false;
    obj.IsRichText = false;
    const double absLeft = view.AbsLeft();
    const double absTop = view.AbsTop();
    // GetRealBounds can be larger than the object's box where arrow heads or a thick frame stick
    // out; DrawnOffset moves the object so the picture covers all of it.
    const TrpRect real = view.GetRealBounds();
    double dx = real.Right - real.Left;
    double dy = real.Bottom - real.Top;
    const double ox = DrawnOffset(dx, view.Width(), absLeft, real.Left, real.Right, absLeft + view.Width());
    const double oy = DrawnOffset(dy, view.Height(), absTop, real.Top, real.Bottom, absTop + view.Height());
    obj.Left -= ox;
    obj.Top -= oy;
    double originX = absLeft - ox;
    double originY = absTop - oy;
    // A size that rounds to 0 becomes 1, so the picture has at least one pixel. A negative size is
    // flipped and the object is moved back by it.
    if (RoundHalfEven(dx) == 0)
        dx = 1;
    if (dx < 0) {
        dx = -dx;
        obj.Left -= dx;
        originX -= dx;
    }
    if (RoundHalfEven(dy) == 0)
        dy = 1;
    if (dy < 0) {
        dy = -dy;
        obj.Top -= dy;
        originY -= dy;
    }
    obj.Width = dx;
    obj.Height = dy;

    // At 96 per inch the picture takes (dx + 1) x (dy + 1) pixels. A view larger than its page
    // shows no more than the page can: it is drawn at the scale that fits it into the page and
    // into the pixel budget, and its cell keeps the whole object's size.
    const double w = RoundHalfEven(dx) + 1;
    const double h = RoundHalfEven(dy) + 1;
    double scale = 1;
    if (const TrpComponent* page = view.Page(); page != nullptr && page->Width() > 0 && page->Height() > 0)
        scale = std::min({scale, (page->Width() + 1) / w, (page->Height() + 1) / h});
    // If the scaled area w x h x scale² still exceeds kMaxExportPicturePixels, scale is set so
    // that the drawn area equals that limit.
    if (w * h * scale * scale > static_cast<double>(kMaxExportPicturePixels))
        scale = std::sqrt(static_cast<double>(kMaxExportPicturePixels) / (w * h));
    const double drawnWidth = std::max(1.0, RoundHalfEven(w * scale));
    const double drawnHeight = std::max(1.0, RoundHalfEven(h * scale));
    QImage image;
    // A size that is not finite, or larger than 32767 pixels, gives no image. The view is then
    // reported through ReportPictureNotDrawn and the object stays without a picture.
    if (std::isfinite(drawnWidth) && std::isfinite(drawnHeight) && drawnWidth <= 32767 && drawnHeight <= 32767)
        image = QImage(int(drawnWidth), int(drawnHeight), QImage::Format_RGB32); // as the PDF export's (no thread pool)
    if (image.isNull()) {
        ReportPictureNotDrawn(Report, view.Name());
        return;
    }
    // The bitmap starts white, so any part the view does not draw stays white.
    image.fill(Qt::white);
    TrpDrawContext context;
    context.PictureFaults = PictureFaults;
    {
        QPainter painter(&image);
        try {
            // The origin is shifted by the scaled object position, so the object's own top-left
            // corner lands at pixel 0,0.
            view.Draw(painter, scale, scale, -RoundHalfEven(originX * scale), -RoundHalfEven(originY * scale), context);
        } catch (...) {
            // The picture keeps what was drawn.
        }
    }
    // The bitmap is stored as 24-bit RGB. ImageSize is the unscaled size, capped at 1e9 so the
    // conversion to int stays in range.
    obj.Image = image.convertToFormat(QImage::Format_RGB888);
    obj.ImageSize = QSize(int(std::min(w, 1e9)), int(std::min(h, 1e9)));
    // The picture's own metafile data is kept when the picture is of a metafile kind and
    // MetafileRefusal returns an empty text.
    if (const auto* picture = dynamic_cast<const TrpPictureView*>(&view);
        picture != nullptr && IsMetafileKind(picture->Picture().Kind()) && MetafileRefusal(picture->Picture().Data()).isEmpty())
        obj.SourceMetafile = picture->Picture().Data();

    // The metafile keeps the view's shapes and texts at scale 1 whatever its size; the bitmap
    // stays for the formats that hold no metafile.
    if (EMFPictures && RoundHalfEven(dx) <= 32767 && RoundHalfEven(dy) <= 32767) {
        MetafileCanvas canvas(QSize(int(RoundHalfEven(dx)), int(RoundHalfEven(dy))));
        {
            QPainter painter(&canvas);
            try {
                view.Draw(painter, 1, 1, -RoundHalfEven(originX), -RoundHalfEven(originY), context);
            } catch (...) {
                // The metafile keeps what was drawn.
            }
        }
        obj.Metafile = canvas.TakeDrawing();
    }
}

void TrpIEMatrix::FinishObject(TrpView& view, std::unique_ptr<TrpIEMObject> obj)
{
    // 10.
    if ((header_ != nullptr || footer_ != nullptr) && view.Parent() != nullptr) {
        // The header and footer flags are set only when a header or footer has been set since the
        // last AddPage and the view has a parent; they say whether that parent is header_ or
        // footer_.
        obj->Header = view.Parent() == header_;
        obj->Footer = view.Parent() == footer_;
    }
    // These extents bound all objects; Prepare uses them to size the area fill.
    maxHeight_ = std::max(maxHeight_, obj->Top + obj->Height);
    maxWidth_ = std::max(maxWidth_, obj->Left + obj->Width);
    minLeft_ = std::min(minLeft_, obj->Left);
    minTop_ = std::min(minTop_, obj->Top);
    // left_ and top_ keep the smallest position, with 0 read as not yet set, so the first object
    // always replaces it.
    if (obj->Left < left_ || left_ == 0)
        left_ = obj->Left;
    if (obj->Top < top_ || top_ == 0)
        top_ = obj->Top;
    // Both edges of each object go into the edge lists, from which Prepare makes the grid's
    // columns and rows.
    AddPosition(xPos_, obj->Left);
    AddPosition(xPos_, obj->Left + obj->Width);
    AddPosition(yPos_, obj->Top);
    AddPosition(yPos_, obj->Top + obj->Height);
    AddCellObject(std::move(obj));
}

void TrpIEMatrix::AddArea(double left, double top, double width, double height)
{
    // Widens the grid and the extents as an object would, but adds nothing to objects_, so the
    // area has no object of its own.
    maxHeight_ = std::max(maxHeight_, top + height);
    maxWidth_ = std::max(maxWidth_, left + width);
    minLeft_ = std::min(minLeft_, left);
    minTop_ = std::min(minTop_, top);
    if (left < left_ || left_ == 0)
        left_ = left;
    if (top < top_ || top_ == 0)
        top_ = top;
    AddPosition(xPos_, left);
    AddPosition(xPos_, left + width);
    AddPosition(yPos_, top);
    AddPosition(yPos_, top + height);
}

void TrpIEMatrix::AddPosition(std::vector<double>& list, double value)
{
    const size_t count = list.size();
    // Only the last 100 entries are checked, which cheaply catches an edge repeated by
    // neighbouring objects; older duplicates are merged away when Prepare sorts the list.
    const size_t stop = count > 100 ? count - 100 : 0;
    for (size_t i = count; i > stop; --i)
        if (list[i - 1] == value)
            return;
    list.push_back(value);
}

void TrpIEMatrix::AddCellObject(std::unique_ptr<TrpIEMObject> obj)
{
    TrpIEMObjectList placement;
    placement.Obj = std::move(obj);
    // The 1 x 1 span and the position are placeholders until PlaceObjects sets them.
    placement.dx = 1;
    placement.dy = 1;
    objects_.push_back(std::move(placement));
}

void TrpIEMatrix::AddPage(TPrinterOrientation orientation, double width, double height, double leftMargin,
                          double topMargin, double rightMargin, double bottomMargin, bool mirrorMargins, int32_t index)
{
    // The next page's objects are offset by the lowest edge so far, so pages stack one below the
    // other. The same value is recorded as the page's break.
    deltaY_ = maxHeight_;
    // The next page says its own header and footer, if it has them.
    header_ = nullptr;
    footer_ = nullptr;
    TrpIEMPage page;
    page.Value = maxHeight_;
    page.Orientation = orientation;
    page.Width = width;
    page.Height = height;
    page.TopMargin = topMargin;
    page.BottomMargin = bottomMargin;
    // With mirrorMargins, each odd index swaps the left and right margins: index 1 with left 20
    // and right 10 gets left 10 and right 20.
    const bool mirror = mirrorMargins && (index % 2) != 0;
    page.LeftMargin = mirror ? rightMargin : leftMargin;
    page.RightMargin = mirror ? leftMargin : rightMargin;
    page.MirrorMargin = mirror;
    pages_.push_back(page);
}

void TrpIEMatrix::Prepare()
{
    // 1.
    TrpExportProgress progress(ShowProgress ? Report : nullptr);
    // Eleven steps: four ticks in each of the two SortAndMergePositions calls and three more ticks
    // here.
    if (ShowProgress)
        progress.Execute(11, GetResourcesInstance().Get(u"ProgressWait"), false, true);

    // 2. A white frameless object under everything.
    if (AreaFill) {
        // The fill is inserted at index 0, so BuildCellMap paints it first and every other object
        // over it. The map does not exist yet, so shifting every index by one does no harm.
        auto style = std::make_unique<TrpIEMStyle>();
        style->FrameTyp = 0;
        style->Color = 0xFFFFFF;
        auto fill = std::make_unique<TrpIEMObject>();
        fill->StyleIndex = FindOrAddStyle(std::move(style));
        fill->Style = GetStyleById(fill->StyleIndex);
        fill->IsText = true;
        // Cropped, it covers exactly the objects' extent (nothing added: it starts at 0).
        const bool crop = CropAreaFill && minLeft_ <= maxWidth_ && minTop_ <= maxHeight_;
        fill->Left = crop ? minLeft_ : 0;
        fill->Top = crop ? minTop_ : 0;
        fill->Width = crop ? maxWidth_ - minLeft_ : maxWidth_;
        fill->Height = crop ? maxHeight_ - minTop_ : maxHeight_;
        // Edge 0 is added for the uncropped case, in which the fill starts at 0.
        AddPosition(xPos_, 0);
        AddPosition(yPos_, 0);
        TrpIEMObjectList placement;
        placement.Obj = std::move(fill);
        placement.dx = 1;
        placement.dy = 1;
        objects_.insert(objects_.begin(), std::move(placement));
    }

    // 3.
    SortAndMergePositions(xPos_, false, progress);
    SortAndMergePositions(yPos_, true, progress);
    PlaceObjects();
    progress.Tick();

    // 4.
    CheckCellCount(int64_t(xPos_.size()) * int64_t(yPos_.size()));
    width_ = int32_t(xPos_.size());
    height_ = int32_t(yPos_.size());

    // 5.
    BuildCellMap();
    progress.Tick();

    // 6. Rows without any object go; the last row is never looked at.
    if (!EmptyLines) {
        std::vector<bool> empty(size_t(height_), false);
        bool any = false;
        // Row y lies between edges y and y+1, so the last edge has no row of its own; its flag
        // stays false and the edge is kept.
        for (int32_t y = 0; y < height_ - 1; ++y) {
            const auto row = matrix_.begin() + ptrdiff_t(y) * width_;
            empty[size_t(y)] = std::all_of(row, row + width_, [](int32_t cell) { return cell == -1; });
            any = any || empty[size_t(y)];
        }
        // DeleteMatrixLines runs only when at least one row is empty.
        if (any)
            DeleteMatrixLines(empty);
    }

    // 7.
    SplitObjects();
    progress.Tick();

    // 8.
    if (FramesOptimization)
        OptimizeFrames();
    // Stop latches any cancel from the window and closes it before Prepare returns.
    progress.Stop();
}

void TrpIEMatrix::CheckCellCount(int64_t cells) const
{
    if (cells <= kMaxCells)
        return;
    // The first %s in the message is replaced by the limit. The EReportError thrown here ends
    // Prepare.
    QString text = GetResourcesInstance().Get(u"ieMatrixTooLarge");
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, QString::number(kMaxCells));
    throw EReportError(text.toStdString());
}

void TrpIEMatrix::SortAndMergePositions(std::vector<double>& list, bool rows, TrpExportProgress& progress)
{
    std::sort(list.begin(), list.end());
    progress.Tick();

    // Of a run of close edges the last one survives. Equal edges always merge: the check
    // while adding sees only the newest entries.
    const auto merge = [this](std::vector<double>& edges) {
        if (edges.empty())
            return;
        size_t kept = 0;
        for (size_t i = 1; i < edges.size(); ++i) {
            const double gap = edges[i] - edges[kept];
            if (Inaccuracy > gap || gap == 0)
                edges[kept] = edges[i];
            else
                edges[++kept] = edges[i];
        }
        edges.resize(kept + 1);
    };
    merge(list);
    progress.Tick();

    // When a maximum cell size is set, each gap wider than it gets trunc(gap / maximum) extra
    // edges. A gap of 250 with a maximum of 100 gets edges at +100 and +200, leaving 50. A gap of
    // exactly 200 gets +100 and +200, the second equal to the next edge; the sort and unique below
    // remove such repeats.
    const double maximum = rows ? MaxCellHeight : MaxCellWidth;
    if (maximum > 0 && list.size() > 1) {
        const size_t pairs = list.size() - 1;
        int64_t added = 0;
        for (size_t i = 0; i < pairs; ++i) {
            const double start = list[i];
            const double gap = list[i + 1] - start;
            if (!(gap > maximum))
                continue;
            const double n = std::trunc(gap / maximum);
            added += int64_t(n);
            // Every added edge is a column or row of the map: refuse before adding them.
            CheckCellCount(int64_t(list.size()) + added);
            for (int64_t k = 1; k <= int64_t(n); ++k)
                AddPosition(list, start + double(k) * maximum);
        }
        // Sorting is needed only when edges were added, since they were appended at the end of the
        // list.
        if (list.size() > pairs + 1) {
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
    }
    progress.Tick();
    progress.Tick();
}

void TrpIEMatrix::PlaceObjects()
{
    // Finds the first edge at or after start, then counts edges until one reaches start + size.
    // Example: edges 0, 10, 20, 30 with Left 10 and Width 20 give column 1 and a span of 2. An
    // object that starts after the last edge gets at = edges.size() and a span of 0.
    const auto place = [](const std::vector<double>& edges, double start, double size, int32_t& at, int32_t& count) {
        const size_t first = size_t(std::lower_bound(edges.begin(), edges.end(), start) - edges.begin());
        at = int32_t(first);
        count = 0;
        double running = start;
        for (size_t i = first; running < start + size && i + 1 < edges.size();) {
            ++i;
            running = edges[i];
            ++count;
        }
    };
    for (TrpIEMObjectList& placement : objects_) {
        place(xPos_, placement.Obj->Left, placement.Obj->Width, placement.x, placement.dx);
        place(yPos_, placement.Obj->Top, placement.Obj->Height, placement.y, placement.dy);
    }
}

void TrpIEMatrix::SetCell(int32_t x, int32_t y, int32_t value)
{
    // Coordinates outside the grid are ignored.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    matrix_[size_t(x) + size_t(y) * size_t(width_)] = value;
}

void TrpIEMatrix::BuildCellMap()
{
    // Every cell starts at -1, which means no object.
    matrix_.assign(size_t(width_) * size_t(height_), -1);
    for (size_t i = 0; i < objects_.size(); ++i) {
        TrpIEMObjectList& placement = objects_[i];
        TrpIEMObject& obj = *placement.Obj;
        // A transparent object takes the colour of what it lies on, unless its text would
        // vanish in it.
        if (obj.Style != nullptr && obj.Style->Color == clNone) {
            // The colour underneath is read from the map as painted so far, at the object's
            // top-left cell, so only objects earlier in objects_ count. The new style is a copy
            // with that colour, shared through FindOrAddStyle.
            const TrpIEMStyle* under = GetStyle(placement.x, placement.y);
            if (under != nullptr && under->Color != clNone && under->Color != obj.Style->Font.Color()) {
                auto style = std::make_unique<TrpIEMStyle>();
                style->Assign(*obj.Style);
                style->Color = under->Color;
                obj.StyleIndex = FindOrAddStyle(std::move(style));
                obj.Style = GetStyleById(obj.StyleIndex);
            }
        }
        // Spans are clipped to the grid, so an object placed at or past the last edge paints
        // nothing.
        const int32_t x0 = std::max(placement.x, 0);
        const int32_t y0 = std::max(placement.y, 0);
        const int32_t x1 = std::min(placement.x + placement.dx, width_);
        const int32_t y1 = std::min(placement.y + placement.dy, height_);
        // Later objects overwrite earlier ones where they overlap.
        for (int32_t y = y0; y < y1; ++y)
            std::fill(matrix_.begin() + ptrdiff_t(y) * width_ + x0, matrix_.begin() + ptrdiff_t(y) * width_ + x1,
                      int32_t(i));
    }
}

void TrpIEMatrix::DeleteMatrixLine(int32_t index)
{
    if (index < 0 || index >= height_)
        return;
    // Deletes a single row through the same pass as DeleteMatrixLines.
    std::vector<bool> rows(size_t(height_), false);
    rows[size_t(index)] = true;
    DeleteMatrixLines(rows);
}

void TrpIEMatrix::DeleteMatrixLines(const std::vector<bool>& rows)
{
    // Each deleted row's height comes off every later row edge and every later page break (a
    // break inside a deleted row moves to its top), so breaks stay on the rows they were on.
    // All rows go in one pass over the map.
    const size_t count = size_t(height_);
    // Example: edges 0, 10, 30, 50 with row 1 (from 10 to 30) deleted give shiftBefore 0, 0, 20,
    // 20 and the new edges 0, 10, 30. A break at 40 moves to 20, and a break at 25, inside the
    // deleted row, moves to 10.
    std::vector<double> shiftBefore(count, 0);   // heights deleted above each row
    double shift = 0;
    for (size_t r = 0; r < count; ++r) {
        shiftBefore[r] = shift;
        if (rows[r])
            shift += r + 1 < count ? yPos_[r + 1] - yPos_[r] : 0;
    }
    // The breaks are moved before the edges are rewritten, because upper_bound needs the old
    // positions. A break that lies before the first edge stays where it is.
    for (TrpIEMPage& page : pages_) {
        const auto after = std::upper_bound(yPos_.begin(), yPos_.end(), page.Value);
        if (after == yPos_.begin())
            continue;
        const size_t r = size_t(after - yPos_.begin()) - 1;
        page.Value = rows[r] ? yPos_[r] - shiftBefore[r] : page.Value - shiftBefore[r];
    }
    size_t kept = 0;
    for (size_t r = 0; r < count; ++r) {
        if (rows[r])
            continue;
        yPos_[kept] = yPos_[r] - shiftBefore[r];
        // kept never exceeds r, so copying rows down within the same map overwrites only rows that
        // were already moved or deleted.
        if (kept != r)
            std::copy(matrix_.begin() + ptrdiff_t(r * size_t(width_)), matrix_.begin() + ptrdiff_t((r + 1) * size_t(width_)),
                      matrix_.begin() + ptrdiff_t(kept * size_t(width_)));
        ++kept;
    }
    yPos_.resize(kept);
    matrix_.resize(kept * size_t(width_));
    height_ = int32_t(kept);
}

void TrpIEMatrix::MeasureCellArea(int32_t x, int32_t y, int32_t& width, int32_t& height) const
{
    // Measures the rectangle of one object index that starts at x, y. Its width is the run along
    // row y; rows below count while their first cell holds the index and their run is at least
    // that wide. Example: the L-shaped cells (0,0), (1,0) and (0,1) measured from 0,0 give width 2
    // and height 1.
    const int32_t obj = GetCell(x, y);
    const auto run = [&](int32_t row) {
        int32_t n = 0;
        while (x + n < width_ && GetCell(x + n, row) == obj)
            ++n;
        return n;
    };
    width = run(y);
    height = 0;
    while (y + height < height_ && GetCell(x, y + height) == obj && run(y + height) >= width)
        ++height;
}

void TrpIEMatrix::SplitObjects()
{
    // Rows are scanned from the top and cells from the left, so the first cell met of an object
    // not yet marked is its top-left one. If the rectangle there is the object's full span, the
    // placement moves there and is marked Exist. Otherwise that rectangle becomes a piece of its
    // own, and cells still holding the old index are met later in the scan and handled in turn.
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            const int32_t index = GetCell(x, y);
            if (index < 0 || objects_[size_t(index)].Exist)
                continue;
            int32_t width = 0;
            int32_t height = 0;
            MeasureCellArea(x, y, width, height);
            TrpIEMObjectList& placement = objects_[size_t(index)];
            if (width == placement.dx && height == placement.dy) {
                placement.x = x;
                placement.y = y;
            }
            if (placement.x == x && placement.y == y && placement.dx == width && placement.dy == height)
                placement.Exist = true;
            else
                SplitObject(index, x, y, width, height);
        }
    }
}

void TrpIEMatrix::SplitObject(int32_t objIndex, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The piece covers the measured rectangle, with its geometry taken from the grid edges. It is
    // appended marked Exist, so the scan does not look at it again.
    TrpIEMObject& whole = *objects_[size_t(objIndex)].Obj;
    auto piece = std::make_unique<TrpIEMObject>();
    piece->StyleIndex = whole.StyleIndex;
    piece->Style = whole.Style;
    piece->Name = whole.Name;
    piece->Left = GetXPosById(x);
    piece->Top = GetYPosById(y);
    piece->Width = GetXPosById(x + width) - piece->Left;
    piece->Height = GetYPosById(y + height) - piece->Top;
    piece->Parent = &whole;
    piece->IsText = whole.IsText;
    piece->IsRichText = whole.IsRichText;
    piece->HTMLTags = whole.HTMLTags;
    // The content goes with the first piece that holds most of the object's lower right.
    if (whole.Top + whole.Height - piece->Top > whole.Height / 3 &&
        whole.Left + whole.Width - piece->Left > whole.Width / 3) {
        piece->Image = whole.Image;
        piece->ImageSize = whole.ImageSize;
        piece->SourceMetafile = whole.SourceMetafile;
        piece->Metafile = std::move(whole.Metafile);
        piece->Link = whole.Link;
        piece->IsText = whole.IsText;
        piece->Memo = whole.Memo;
        // A link belongs to the content: it goes where the text goes.
        piece->URL = whole.URL;
        piece->RTL = whole.RTL;
        whole.Memo.clear();
        // The emptied remainder becomes a text object with no lines, so its cells show only their
        // style.
        whole.IsText = true;
        whole.Link = nullptr;
        whole.Image = QImage();
        whole.ImageSize = QSize();
        whole.SourceMetafile.clear();
        whole.Metafile = MetafileDrawing();
        whole.URL.clear();
    }
    AdjustPieceFrame(whole, *piece);
    const int32_t pieceIndex = int32_t(objects_.size());
    TrpIEMObjectList placement;
    placement.Obj = std::move(piece);
    placement.x = x;
    placement.y = y;
    placement.dx = width;
    placement.dy = height;
    placement.Exist = true;
    objects_.push_back(std::move(placement));
    // Only cells that still hold the old index are changed.
    ReplaceCellArea(x, y, width, height, objIndex, pieceIndex);
}

void TrpIEMatrix::ReplaceCellArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t oldIndex,
                                  int32_t newIndex)
{
    for (int32_t row = y; row < y + height; ++row)
        for (int32_t column = x; column < x + width; ++column)
            if (GetCell(column, row) == oldIndex)
                SetCell(column, row, newIndex);
}

void TrpIEMatrix::SetStyleOf(TrpIEMObject& obj, const TrpIEMStyle& base, uint8_t frameTyp)
{
    auto style = std::make_unique<TrpIEMStyle>();
    style->Assign(base);
    style->FrameTyp = frameTyp;
    obj.StyleIndex = FindOrAddStyle(std::move(style));
    obj.Style = GetStyleById(obj.StyleIndex);
}

void TrpIEMatrix::AdjustPieceFrame(TrpIEMObject& whole, TrpIEMObject& piece)
{
    if (whole.Style == nullptr || piece.Style == nullptr)
        return;
    // A piece keeps a frame side only where its edge lies on the same edge of the whole. For
    // example, the upper piece of an object split across rows keeps its top, left and right sides
    // but loses the bottom.
    const uint8_t sides = whole.Style->FrameTyp;
    uint8_t kept = 0;
    if (piece.Top == whole.Top)
        kept |= sides & TrpIEMStyle::kFrameTop;
    if (piece.Left == whole.Left)
        kept |= sides & TrpIEMStyle::kFrameLeft;
    if (piece.Top + piece.Height == whole.Top + whole.Height)
        kept |= sides & TrpIEMStyle::kFrameBottom;
    if (piece.Left + piece.Width == whole.Left + whole.Width)
        kept |= sides & TrpIEMStyle::kFrameRight;
    // A new style is made only when the sides change; otherwise the piece keeps the whole's style.
    if (kept != piece.Style->FrameTyp)
        SetStyleOf(piece, *whole.Style, kept);
}

void TrpIEMatrix::OptimizeFrames()
{
    // Where two objects meet with frames of the same width and colour on their shared edge, the
    // lower or right object drops its top or left side, and the neighbour's bottom or right side
    // draws the line once.
    const auto sameLine = [](const TrpIEMStyle& a, const TrpIEMStyle& b) {
        return a.FrameWidth == b.FrameWidth && a.FrameColor == b.FrameColor;
    };
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            const int32_t index = GetCell(x, y);
            TrpIEMObject* obj = GetObjectById(index);
            if (obj == nullptr || obj->Style == nullptr)
                continue;
            const TrpIEMStyle& style = *obj->Style;
            uint8_t sides = style.FrameTyp;
            if ((sides & TrpIEMStyle::kFrameTop) != 0 && y > 0) {
                const int32_t above = GetCell(x, y - 1);
                const TrpIEMStyle* other = GetStyle(x, y - 1);
                if (above >= 0 && above != index && other != nullptr &&
                    (other->FrameTyp & TrpIEMStyle::kFrameBottom) != 0 && sameLine(*other, style))
                    sides &= uint8_t(~TrpIEMStyle::kFrameTop);
            }
            if ((sides & TrpIEMStyle::kFrameLeft) != 0 && x > 0) {
                const int32_t left = GetCell(x - 1, y);
                const TrpIEMStyle* other = GetStyle(x - 1, y);
                if (left >= 0 && left != index && other != nullptr &&
                    (other->FrameTyp & TrpIEMStyle::kFrameRight) != 0 && sameLine(*other, style))
                    sides &= uint8_t(~TrpIEMStyle::kFrameLeft);
            }
            // The change applies to the whole object's style at the first cell where a neighbour
            // matched, so later cells of the same object see the reduced sides.
            if (sides != style.FrameTyp)
                SetStyleOf(*obj, style, sides);
        }
    }
}

int32_t TrpIEMatrix::FindOrAddStyle(std::unique_ptr<TrpIEMStyle> candidate)
{
    // A linear search: when a SameAs style is found, its index is returned and the candidate is
    // dropped.
    for (size_t i = 0; i < styles_.size(); ++i)
        if (styles_[i]->SameAs(*candidate))
            return int32_t(i);
    styles_.push_back(std::move(candidate));
    return int32_t(styles_.size() - 1);
}

int32_t TrpIEMatrix::MakeStyle(TrpView& view)
{
    // A plain rectangle gets no style (-1). AddObject sends it to AddRectangle, whose memo or
    // lines get styles of their own.
    if (IsPlainRectangle(view, BrushAsBitmap))
        return -1;
    auto style = std::make_unique<TrpIEMStyle>();
    const TrpFrame& frame = view.Frame();
    if (IsTextView(view)) {
        auto& memo = static_cast<TrpCustomMemoView&>(view);
        // An active highlight replaces the memo's font and fill.
        if (memo.Highlight().Active) {
            style->Font.Assign(memo.Highlight().Font());
            style->Color = memo.Highlight().Color;
        } else {
            style->Font.Assign(memo.Font());
            style->Color = memo.Color;
        }
        style->SetDisplayFormat(memo.DisplayFormat());
        style->HAlign = uint8_t(memo.HAlign);
        style->VAlign = uint8_t(memo.VAlign);
        style->LineSpacing = memo.LineSpacing;
        style->GapX = memo.GapX;
        style->GapY = memo.GapY;
        style->CharSpacing = memo.CharSpacing;
        style->ParagraphGap = memo.ParagraphGap;
        style->WordBreak = memo.WordBreak;
        style->WordWrap = memo.WordWrap;
        style->Rotation = memo.Rotation();
        style->BrushStyle = memo.BrushStyle;
        style->FrameTyp = uint8_t(frame.Typ);
        style->FrameWidth = float(frame.Width());
        style->FrameColor = frame.Color();
        style->FrameStyle = frame.Style();
        style->Charset = style->Font.Charset();
        // A font with the default charset gets a charset worked out from its face.
        if (style->Charset == ScriptFont::kDefaultCharset)
            style->Charset = GetFontCharset(style->Font);
    } else if (IsFlatLine(view)) {
        style->Color = view.Color;
        // A flat line is a cell with one frame side: the left side for a vertical line and the top
        // side for a horizontal one.
        style->FrameTyp = view.Width() == 0 ? TrpIEMStyle::kFrameLeft : TrpIEMStyle::kFrameTop;
        style->FrameWidth = float(frame.Width());
        style->FrameColor = frame.Color();
        style->FrameStyle = frame.Style();
        style->Font.SetName(QStringLiteral("Arial"));
        style->Font.SetSize(1);
    } else {
        style->Font.Assign(view.Font());
        // A view drawn as a picture paints its own fill (an ellipse's, a triangle's) on its
        // picture: its cell carries none, or the fill would show as a box around the figure
        // wherever a reader leaves the cell's edge uncovered.
        style->Color = IsRichCell(view) ? view.Color : clNone;
        style->FrameWidth = float(frame.Width());
        style->FrameColor = frame.Color();
        style->FrameStyle = frame.Style();
        // A diagonal line is a picture; its frame is the line, not a border.
        style->FrameTyp = dynamic_cast<TrpCustomLineView*>(&view) != nullptr ? 0 : uint8_t(frame.Typ);
    }
    // DotMatrix sets every font to 9pt except those of flat lines, which keep 1pt.
    if (DotMatrix && !IsFlatLine(view))
        style->Font.SetSize(9);
    return FindOrAddStyle(std::move(style));
}

int32_t TrpIEMatrix::GetFontCharset(const TrpFont& font)
{
    // The cache is keyed by font name only, so the bold and italic of the first request decide for
    // that name.
    const auto cached = fontList_.constFind(font.Name());
    if (cached != fontList_.constEnd())
        return cached.value();
    int32_t charset = ANSI_CHARSET;
    try {
        const TrpFontFace face = ResolveReportFont(font.Name(), (font.Style() & ScriptFont::kBold) != 0,
                                                   (font.Style() & ScriptFont::kItalic) != 0);
        // RUSSIAN_CHARSET when the face covers Cyrillic, ANSI_CHARSET otherwise.
        charset = FaceCoversCyrillic(face) ? RUSSIAN_CHARSET : ANSI_CHARSET;
    } catch (const EFontNotInstalled&) {
        // No face to ask: not remembered, so a font installed later is asked again.
        return 0;
    }
    fontList_.insert(font.Name(), charset);
    return charset;
}

int32_t TrpIEMatrix::GetCell(int32_t x, int32_t y) const
{
    // Coordinates outside the grid, or a map that is not yet built, give -1, so a neighbour past
    // the edge reads as empty.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return -1;
    const size_t at = size_t(x) + size_t(y) * size_t(width_);
    return at < matrix_.size() ? matrix_[at] : -1;
}

TrpIEMObject* TrpIEMatrix::GetObject(int32_t x, int32_t y) const
{
    return GetObjectById(GetCell(x, y));
}

TrpIEMStyle* TrpIEMatrix::GetStyle(int32_t x, int32_t y) const
{
    const TrpIEMObject* obj = GetObject(x, y);
    return obj != nullptr ? obj->Style : nullptr;
}

TrpIEMObject* TrpIEMatrix::GetObjectById(int32_t objIndex) const
{
    const TrpIEMObjectList* placement = GetPlacement(objIndex);
    return placement != nullptr ? placement->Obj.get() : nullptr;
}

const TrpIEMObjectList* TrpIEMatrix::GetPlacement(int32_t objIndex) const
{
    // Any index outside objects_, including the -1 of an empty cell, gives null.
    if (objIndex < 0 || objIndex >= int32_t(objects_.size()))
        return nullptr;
    return &objects_[size_t(objIndex)];
}

void TrpIEMatrix::GetObjectPos(int32_t objIndex, int32_t& x, int32_t& y, int32_t& dx, int32_t& dy) const
{
    const TrpIEMObjectList* placement = GetPlacement(objIndex);
    if (placement == nullptr) {
        // A missing placement reports position and span as 0.
        x = y = dx = dy = 0;
        return;
    }
    x = placement->x;
    y = placement->y;
    dx = placement->dx;
    dy = placement->dy;
}

TrpRect TrpIEMatrix::GetObjectBounds(const TrpIEMObject& obj) const
{
    return MakeRpRect(obj.Left, obj.Top, obj.Left + obj.Width, obj.Top + obj.Height);
}

TrpIEMStyle* TrpIEMatrix::GetStyleById(int32_t styleIndex) const
{
    if (styleIndex < 0 || styleIndex >= int32_t(styles_.size()))
        return nullptr;
    return styles_[size_t(styleIndex)].get();
}

double TrpIEMatrix::GetXPosById(int32_t posIndex) const
{
    // An index outside the edges gives 0.
    return posIndex >= 0 && posIndex < int32_t(xPos_.size()) ? xPos_[size_t(posIndex)] : 0;
}

double TrpIEMatrix::GetYPosById(int32_t posIndex) const
{
    return posIndex >= 0 && posIndex < int32_t(yPos_.size()) ? yPos_[size_t(posIndex)] : 0;
}

const TrpIEMPage* TrpIEMatrix::PageAt(int32_t page) const
{
    if (page < 0 || page >= int32_t(pages_.size()))
        return nullptr;
    return &pages_[size_t(page)];
}

double TrpIEMatrix::GetPageBreak(int32_t page) const
{
    const TrpIEMPage* p = PageAt(page);
    // A page that does not exist has its break at 0.
    return p != nullptr ? p->Value : 0;
}

double TrpIEMatrix::GetPageWidth(int32_t page) const
{
    const TrpIEMPage* p = PageAt(page);
    return p != nullptr ? p->Width : 0;
}

double TrpIEMatrix::GetPageHeight(int32_t page) const
{
    const TrpIEMPage* p = PageAt(page);
    return p != nullptr ? p->Height : 0;
}

double TrpIEMatrix::GetPageLMargin(int32_t page) const
{
    const TrpIEMPage* p = PageAt(page);
    return p != nullptr ? p->LeftMargin : 0;
}

double TrpIEMatrix::GetPageTMargin(int32_t page) const
{
    const TrpIEMPage* p = PageAt(page);
    return p != nullptr ? p->TopMargin : 0;
}

double TrpIEMatrix::GetPageRMargin(int32_t page) const
{
    const TrpIEMPage* p = PageAt(page);
    return p != nullptr ? p->RightMargin : 0;
}

double TrpIEMatrix::GetPageBMargin(int32_t page) const
{
    const TrpIEMPage* p = PageAt(page);
    return p != nullptr ? p->BottomMargin : 0;
}

TPrinterOrientation TrpIEMatrix::GetPageOrientation(int32_t page) const
{
    const TrpIEMPage* p = PageAt(page);
    // A page that does not exist reports orientation 0.
    return p != nullptr ? p->Orientation : TPrinterOrientation(0);
}

bool TrpIEMatrix::GetPageMirrorMargin(int32_t page) const
{
    const TrpIEMPage* p = PageAt(page);
    return p != nullptr && p->MirrorMargin;
}

void ApplyHTMLMatrixOptions(TrpIEMatrix& matrix, TrpReport* report, bool showProgress, bool background,
                            bool exportNotPrintable, bool emptyLines)
{
    // Edges closer than 0.5 merge. Rotated memos become pictures, rich text goes out as plain
    // memos (RichText with PlainRich), and frame lines shared by neighbours are thinned. The
    // Printable option takes exportNotPrintable, and with BackgroundImage off a page background
    // that is asked for only widens the grid (step 9).
    matrix.Report = report;
    matrix.ShowProgress = showProgress;
    matrix.Inaccuracy = 0.5;
    matrix.RotatedAsImage = true;
    matrix.FramesOptimization = true;
    matrix.Background = background;
    matrix.BackgroundImage = false;
    matrix.Printable = exportNotPrintable;
    matrix.RichText = true;
    matrix.PlainRich = true;
    matrix.EmptyLines = emptyLines;
}
