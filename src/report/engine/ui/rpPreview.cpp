#include "rpPreview.h"

#include "rpPreviewEdit.h"
#include "rpPreviewPageSettings.h"
#include "rpProgress.h"

#include "report/engine/rpPreviewPages.h"

#include "report/core/Cursors.h"
#include "report/core/Rounding.h"
#include "report/core/ScopeGuard.h"
#include "report/core/gui/QtConversions.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_exportfilter.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"
#include "report/script/ui/ScriptControls.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Pages considered for painting around the first visible one.
constexpr int kPaintReach = 40;
// Pages shown one by one while a report is built.
constexpr int kPagesDuringRun = 50;
// What an outline node carries: its page (from 1) and its top in pixels.
constexpr int kOutlinePageRole = Qt::UserRole + 1;
constexpr int kOutlineTopRole = Qt::UserRole + 2;

QString Res(const char16_t* name)
{
    return GetResourcesInstance().Get(QStringView(name));
}

void Guard(const std::function<void()>& body)
{
    ReportServices::Guarded(body, [](const QString&, const QString& message) {
        ReportServices::Ui().ShowMessage(message);
    });
}

// Keeps every text run a page drawing hands over, in drawing order.
class RunCollector : public ITrpTextSink {
public:
    explicit RunCollector(std::vector<TrpFoundRun>& runs) : runs_(runs) {}
    void TextRun(const QString& text, const QRectF& deviceRect, std::span<const QRectF> characters) override
    {
        runs_.push_back({text, deviceRect, {characters.begin(), characters.end()}});
    }

private:
    std::vector<TrpFoundRun>& runs_;
};

} // namespace

// --- TrpPageList -----------------------------------------------------------------------------

void TrpPageList::AddPage(int width, int height, double zoom)
{
    items_.push_back(TrpPageItem{RoundPixel(width * zoom), RoundPixel(height * zoom), 0, 0});
}

void TrpPageList::CalcBounds(int clientWidth)
{
    maxWidth_ = 0;
    size_t i = 0;
    int y = 10;
    while (i < items_.size()) {
        const size_t first = i;
        int rowWidth = 0;
        int rowHeight = 0;
        while (i < items_.size() && (i == first || rowWidth + items_[i].Width <= clientWidth)) {
            items_[i].OffsetX = rowWidth;
            items_[i].OffsetY = y;
            rowHeight = std::max(rowHeight, items_[i].Height);
            rowWidth += items_[i].Width + 10;
            ++i;
        }
        maxWidth_ = std::max(maxWidth_, rowWidth);
        int c = (clientWidth - rowWidth + 10) / 2;
        c = c < 0 ? 10 : c + 10;
        for (size_t k = first; k < i; ++k)
            items_[k].OffsetX += c;
        y += rowHeight + 10;
    }
}

int TrpPageList::FindPage(int offsetY, int offsetX) const
{
    int low = 0;
    int high = Count() - 1;
    int result = -1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const TrpPageItem& item = items_[static_cast<size_t>(middle)];
        const int e = offsetX != 0 ? 0 : RoundPixel(item.Height / 5.0);
        if (offsetY + e < item.OffsetY) {
            high = middle - 1;
        } else {
            result = middle;
            low = middle + 1;
        }
    }
    if (offsetX == 0)
        return result;
    for (int i = std::max(0, result - 20); i <= std::min(Count() - 1, result + 20); ++i) {
        const TrpPageItem& item = items_[static_cast<size_t>(i)];
        if (QRect(item.OffsetX, item.OffsetY, item.Width, item.Height).contains(offsetX, offsetY))
            return i;
    }
    return result;
}

QRect TrpPageList::GetPageBounds(int index, int clientWidth, double scale, bool rtl) const
{
    if (index >= 0 && index < Count()) {
        const TrpPageItem& item = items_[static_cast<size_t>(index)];
        const int left = rtl ? clientWidth - item.Width - item.OffsetX : item.OffsetX;
        return QRect(QPoint(left, item.OffsetY), QPoint(left + item.Width, item.OffsetY + item.Height));
    }
    const double width = 794 * scale;
    const int left = clientWidth >= width ? RoundPixel((clientWidth - width) / 2) : 10;
    const int top = RoundPixel(10 * scale);
    return QRect(QPoint(left, top), QPoint(left + RoundPixel(width), top + RoundPixel(1123 * scale)));
}

QPoint TrpPageList::GetMaxBounds() const
{
    if (items_.empty())
        return QPoint(0, 0);
    return QPoint(maxWidth_, items_.back().OffsetY + items_.back().Height);
}

// --- TrpPreviewWorkspace ---------------------------------------------------------------------

TrpPreviewWorkspace::TrpPreviewWorkspace(TrpPreview* preview, QWidget* parent)
    : TrpScrollWin(parent), DefaultCursor(crHand), preview_(preview)
{
    LargeChange = 300;
    SmallChange = 8;
    viewport()->setMouseTracking(true);
    viewport()->setCursor(QCursor(static_cast<Qt::CursorShape>(QtCursorShapeOf(DefaultCursor))));
}

QRect TrpPreviewWorkspace::PageBounds(int index) const
{
    return pageList_.GetPageBounds(index, viewport()->width(), Zoom, RTLLanguage);
}

QPoint TrpPreviewWorkspace::ScrollShift() const
{
    return QPoint(RTLLanguage ? HorzPosition() : -HorzPosition(), -VertPosition());
}

int TrpPreviewWorkspace::PageAt(const QPoint& point) const
{
    const int x = RTLLanguage ? viewport()->width() - point.x() + HorzPosition() : point.x() + HorzPosition();
    return pageList_.FindPage(point.y() + VertPosition(), x);
}

void TrpPreviewWorkspace::UpdateScrollRanges()
{
    const QPoint max = pageList_.GetMaxBounds();
    SetHorzRange(max.x() + 10);
    SetVertRange(max.y() + 10);
}

QRect TrpPreviewWorkspace::FoundMark(const QRect& page) const
{
    return QRect(QPoint(page.left() + RoundPixel(foundRect_.left() * Zoom) - 1, page.top() + RoundPixel(foundRect_.top() * Zoom)),
                 QPoint(page.left() + RoundPixel(foundRect_.right() * Zoom) + 1,
                        page.top() + RoundPixel(foundRect_.bottom() * Zoom)));
}

void TrpPreviewWorkspace::ScrollToPage(int pageNo)
{
    if (DisableUpdate)
        return;
    // The page gone to stays the current page. The last pages cannot scroll up to the view's
    // top, and the page the view's top then lies on (the one before) took its place: "Следующая"
    // stayed on the page before the last one.
    scrollingToPage_ = true;
    SetVertPosition(PageBounds(pageNo - 1).top() - 10);
    scrollingToPage_ = false;
}

QString TrpPreviewWorkspace::PageError(int index) const
{
    const auto found = pageErrors_.find(index);
    return found != pageErrors_.end() ? found->second : QString();
}

void TrpPreviewWorkspace::RememberPageError(int index, const QString& message)
{
    pageErrors_[index] = message;
    viewport()->update();
}

bool TrpPreviewWorkspace::PageReadable(int index)
{
    if (pageErrors_.count(index) != 0)
        return false;
    bool readable = true;
    ReportServices::Guarded([&] { PreviewPages->GetPage(index); },
                            [&](const QString&, const QString& message) {
                                readable = false;
                                RememberPageError(index, message);
                            });
    return readable;
}

double TrpPreviewWorkspace::TopMargin(int index)
{
    double margin = 0;
    if (pageErrors_.count(index) != 0)
        return margin;
    ReportServices::Guarded(
        [&] {
            if (TrpReportPage* page = PreviewPages->GetPage(index))
                margin = page->TopMargin;
        },
        [&](const QString&, const QString& message) { RememberPageError(index, message); });
    return margin;
}

void TrpPreviewWorkspace::DrawPageOrItsError(QPainter& painter, int index, const QRect& bounds)
{
    if (pageErrors_.count(index) == 0) {
        // Nothing met while drawing a page crosses the event loop: a page of a hostile file,
        // or one that cannot be rebuilt, must not take the program down with whatever the
        // user has not saved.
        TrpDrawContext context;
        context.PictureFaults = &preview_->PictureFaults();
        ReportServices::Guarded(
            [&] { PreviewPages->DrawPage(index, painter, Zoom, Zoom, bounds.left(), bounds.top(), context); },
            [&](const QString&, const QString& message) { pageErrors_[index] = message; });
    }
    const auto failed = pageErrors_.find(index);
    if (failed == pageErrors_.end())
        return;
    // The paper stays, and the error stands on it in the system's words.
    painter.save();
    painter.fillRect(bounds.adjusted(1, 1, -1, -1), Qt::white);
    painter.setClipRect(bounds.adjusted(1, 1, -1, -1));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::clamp(bounds.width() / 40, 6, 14));
    painter.setFont(font);
    painter.setPen(Qt::red);
    const int margin = std::max(2, bounds.width() / 20);
    painter.drawText(bounds.adjusted(margin, margin, -margin, -margin), Qt::AlignTop | Qt::AlignHCenter | Qt::TextWordWrap,
                     failed->second);
    painter.restore();
}

void TrpPreviewWorkspace::SetPosition(int pageN, int top)
{
    if (pageN < 1 || pageN > pageList_.Count() || PreviewPages == nullptr)
        return;
    int y = 0;
    if (top != 0)
        y = RoundPixel((TopMargin(pageN - 1) * kPixelsPerMillimetre + top) * Zoom);
    // The page shown stays the page asked for (the preview control makes it current), as when
    // going to a page.
    scrollingToPage_ = true;
    SetVertPosition(PageBounds(pageN - 1).top() + y - 10);
    scrollingToPage_ = false;
}

int TrpPreviewWorkspace::GetTopPosition()
{
    const int index = preview_->PageNo() - 1;
    if (index < 0 || index >= pageList_.Count() || PreviewPages == nullptr)
        return 0;
    return RoundPixel((VertPosition() - PageBounds(index).top() + 10) / Zoom - TopMargin(index) * kPixelsPerMillimetre);
}

void TrpPreviewWorkspace::resizeEvent(QResizeEvent* event)
{
    TrpScrollWin::resizeEvent(event);
    // The rows depend on the width (the splitter moved, the window was resized).
    if (!IsThumbnail)
        Guard([this] { preview_->RebuildPageList(); });
}

void TrpPreviewWorkspace::wheelEvent(QWheelEvent* event)
{
    // Ctrl with the wheel zooms: the preview control takes it. The scroll bar would take it as a
    // page step, so that the zoom changed only where the pages could scroll no further.
    if ((event->modifiers() & Qt::ControlModifier) != 0) {
        preview_->wheelEvent(event);
        return;
    }
    TrpScrollWin::wheelEvent(event);
}

void TrpPreviewWorkspace::keyPressEvent(QKeyEvent* event)
{
    // The preview control takes every key, also once a click gave the pages the focus: the
    // scroll area would move Page Down and Page Up by a whole screen instead of 300 pixels.
    event->ignore();
}

void TrpPreviewWorkspace::HorzScrollChanged()
{
    viewport()->update();
}

void TrpPreviewWorkspace::VertScrollChanged()
{
    viewport()->update();
    if (IsThumbnail || scrollingToPage_ || pageList_.Count() == 0)
        return;
    DisableUpdate = true;
    preview_->SetPageNo(pageList_.FindPage(VertPosition(), 0) + 1);
    DisableUpdate = false;
}

void TrpPreviewWorkspace::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    painter.fillRect(client, ToQColor(BackColor));
    if (Locked || pageList_.Count() == 0 || PreviewPages == nullptr)
        return;
    const QPoint offset = ScrollShift();
    const int e = std::max(0, pageList_.FindPage(VertPosition(), 0));
    // The current page's frame.
    if (PageNo >= 1 && PageNo <= pageList_.Count()) {
        const QRect r = PageBounds(PageNo - 1).translated(offset);
        painter.setPen(QPen(ToQColor(ActiveFrameColor), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(-1, -1, 1, 1));
    }
    for (int i = std::max(0, e - kPaintReach); i <= std::min(pageList_.Count() - 1, e + kPaintReach); ++i) {
        const QRect r = PageBounds(i).translated(offset);
        if (r.top() > client.height() || r.bottom() < 0 || !r.intersects(client))
            continue;
        painter.setPen(QPen(ToQColor(FrameColor), 1));
        painter.setBrush(Qt::white);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.save();
        DrawPageOrItsError(painter, i, r);
        painter.restore();
        if (IsThumbnail) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPointSize(8);
            const QFontMetrics metrics(font);
            const QString number = QStringLiteral(" %1 ").arg(i + 1);
            painter.setFont(font);
            painter.fillRect(QRect(r.left() + 1, r.top() + 1, metrics.horizontalAdvance(number), metrics.height()),
                             ToQColor(BackColor));
            painter.setPen(Qt::white);
            painter.drawText(QPoint(r.left() + 1, r.top() + 1 + metrics.ascent()), number);
        }
        if (found_ && lastFoundPage_ == i) {
            painter.setCompositionMode(QPainter::CompositionMode_Difference);
            painter.fillRect(FoundMark(r), Qt::white);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    if (preview_->PictureFaults().HasNew())
        preview_->ReportPictureFaultsLater();
}

void TrpPreviewWorkspace::ObjectOverAt(const QPoint& point, bool click, bool doubleClick, int button, int shift)
{
    if (PreviewPages == nullptr)
        return;
    const int index = PageAt(point);
    // A page that cannot be rebuilt shows why; the mouse over it asks nothing (the store
    // answers nothing while a report runs).
    if (index < 0 || (!preview_->Running() && !PageReadable(index)))
        return;
    const QRect r = PageBounds(index).translated(ScrollShift());
    int cursor = DefaultCursor;
    PreviewPages->ObjectOver(index, point.x(), point.y(), button, static_cast<uint32_t>(shift), Zoom, r.left(), r.top(),
                             click, cursor, doubleClick);
    viewport()->setCursor(QCursor(static_cast<Qt::CursorShape>(QtCursorShapeOf(cursor))));
}

void TrpPreviewWorkspace::mousePressEvent(QMouseEvent* event)
{
    if (pageList_.Count() > 0 && !Locked && event->button() == Qt::LeftButton) {
        down_ = true;
        lastPoint_ = event->position().toPoint();
    }
}

void TrpPreviewWorkspace::mouseMoveEvent(QMouseEvent* event)
{
    if (IsThumbnail || Locked || pageList_.Count() == 0)
        return;
    const QPoint point = event->position().toPoint();
    if (down_) {
        const QPoint delta = point - lastPoint_;
        SetHorzPosition(RTLLanguage ? HorzPosition() + delta.x() : HorzPosition() - delta.x());
        SetVertPosition(VertPosition() - delta.y());
        lastPoint_ = point;
        return;
    }
    Guard([&] { ObjectOverAt(point, false, false, mbLeft, 0); });
}

void TrpPreviewWorkspace::mouseReleaseEvent(QMouseEvent* event)
{
    if (pageList_.Count() == 0 || Locked)
        return;
    down_ = false;
    const QPoint point = event->position().toPoint();
    const int index = PageAt(point);
    const QPointer<TrpPreviewWorkspace> self(this);
    Guard([&] {
        if (index >= 0) {
            DisableUpdate = !IsThumbnail;
            preview_->SetPageNo(index + 1);
            if (self != nullptr)
                DisableUpdate = false;
        }
        if (self == nullptr || IsThumbnail || event->button() == Qt::RightButton)
            return;
        const bool doubleClick =
            lastClick_.isValid() && lastClick_.elapsed() <= QApplication::doubleClickInterval();
        if (doubleClick)
            lastClick_.invalidate();
        else
            lastClick_.start();
        // The button and keys as the report numbers them: drill-down groups open with the left
        // button only, and click handlers tell the buttons and keys apart.
        ObjectOverAt(point, true, doubleClick, ScriptMouseButtonOf(event->button()),
                     ScriptShiftState(event->modifiers(), event->buttons()));
    });
}

void TrpPreviewWorkspace::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports the second press as a double click; the release above counts it.
    mousePressEvent(event);
    if (!IsThumbnail && preview_->OnDblClick)
        Guard([&] { preview_->OnDblClick(); });
}

void TrpPreviewWorkspace::StartSearch(const QString& text, bool caseSensitive, int fromPage)
{
    searchText_ = text;
    caseSensitive_ = caseSensitive;
    lastFoundPage_ = fromPage;
    lastHit_ = -1;
    lastHitAt_ = -1;
    found_ = false;
}

void TrpPreviewWorkspace::ClearSearch()
{
    found_ = false;
    lastFoundPage_ = 0;
    lastHit_ = -1;
    lastHitAt_ = -1;
    viewport()->update();
}

bool TrpPreviewWorkspace::FindNext()
{
    found_ = false;
    if (PreviewPages == nullptr)
        return false;
    const QString needle = caseSensitive_ ? searchText_ : searchText_.toUpper();
    const int count = PreviewPages->GetCount();
    while (!needle.isEmpty() && lastFoundPage_ < count) {
        if (searchPage_ != lastFoundPage_) {
            runs_.clear();
            const QPoint size = PreviewPages->GetPageSize(lastFoundPage_);
            QImage image(std::max(1, size.x()), std::max(1, size.y()), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            RunCollector collector(runs_);
            TrpDrawContext context;
            context.Sink = &collector;
            PreviewPages->DrawPage(lastFoundPage_, painter, 1, 1, 0, 0, context);
            searchPage_ = lastFoundPage_;
        }
        // The next occurrence after the last hit: later in its run, then in the runs after it.
        for (int i = std::max(lastHit_, 0); i < static_cast<int>(runs_.size()) && !found_; ++i) {
            const TrpFoundRun& run = runs_[static_cast<size_t>(i)];
            const QString text = caseSensitive_ ? run.Text : run.Text.toUpper();
            const qsizetype at = text.indexOf(needle, i == lastHit_ ? lastHitAt_ + 1 : 0);
            if (at < 0)
                continue;
            found_ = true;
            lastHit_ = i;
            lastHitAt_ = static_cast<int>(at);
            // The phrase's own characters are marked where the drawing told where they stand
            // (and the upper case kept the text's length), else the whole run.
            foundRect_ = run.Rect;
            if (run.Characters.size() == static_cast<size_t>(run.Text.size()) && text.size() == run.Text.size()) {
                std::optional<QRectF> phrase;
                for (qsizetype k = at; k < at + needle.size(); ++k) {
                    const QRectF& character = run.Characters[static_cast<size_t>(k)];
                    phrase = phrase ? phrase->united(character) : character;
                }
                if (phrase)
                    foundRect_ = *phrase;
            }
        }
        if (found_) {
            // Whether the match shows whole is judged on its mark as painted, its last row and
            // the pixel either side included: a mark ending under the view's edge is brought in.
            const QRect hit = FoundMark(PageBounds(lastFoundPage_));
            // Laid out from the right edge, the view shows the pages' x from -position on, and
            // a hit beyond its left edge comes in 20 pixels from there.
            const int viewLeft = RTLLanguage ? -HorzPosition() : HorzPosition();
            const QRect view(viewLeft, VertPosition(), viewport()->width(), viewport()->height());
            if (hit.top() < view.top() || hit.bottom() > view.bottom())
                SetVertPosition(hit.bottom() - view.height() + 20);
            if (hit.left() < view.left() || hit.right() > view.right())
                SetHorzPosition(RTLLanguage ? 20 - hit.left() : hit.right() - view.width() + 20);
            viewport()->update();
            return true;
        }
        lastHit_ = -1;
        lastHitAt_ = -1;
        ++lastFoundPage_;
    }
    viewport()->update();
    return false;
}

// --- TrpPreview ------------------------------------------------------------------------------

TrpPreview::TrpPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrpPreview"));
    setFocusPolicy(Qt::StrongFocus);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    splitter_->setHandleWidth(4);
    auto* leftPane = new QWidget(splitter_);
    auto* leftLayout = new QVBoxLayout(leftPane);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    outline_ = new QTreeWidget(leftPane);
    outline_->setObjectName(QStringLiteral("OutlineTree"));
    outline_->setHeaderHidden(true);
    outline_->setFrameShape(QFrame::NoFrame);
    outline_->setContextMenuPolicy(Qt::CustomContextMenu);
    thumbnail_ = new TrpPreviewWorkspace(this, leftPane);
    thumbnail_->setObjectName(QStringLiteral("Thumbnail"));
    thumbnail_->IsThumbnail = true;
    thumbnail_->Zoom = 0.1;
    // The strip's pages are drawn from the left; its scroll bar goes with them.
    thumbnail_->setLayoutDirection(Qt::LeftToRight);
    leftLayout->addWidget(outline_);
    leftLayout->addWidget(thumbnail_);
    outline_->hide();
    thumbnail_->hide();
    leftPane->hide();
    workspace_ = new TrpPreviewWorkspace(this, splitter_);
    workspace_->setObjectName(QStringLiteral("Workspace"));
    splitter_->addWidget(leftPane);
    splitter_->addWidget(workspace_);
    splitter_->setStretchFactor(1, 1);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { RebuildPageList(); });

    outlinePopup_ = new QMenu(this);
    outlinePopup_->setObjectName(QStringLiteral("OutlinePopup"));
    outlinePopup_->addAction(Res(u"601"), this, [this] {
        outline_->collapseAll();
        workspace_->setFocus();
    });
    outlinePopup_->addAction(Res(u"600"), this, [this] {
        outline_->expandAll();
        outline_->scrollToTop();
        workspace_->setFocus();
    });
    connect(outline_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { outlinePopup_->popup(outline_->viewport()->mapToGlobal(point)); });
    connect(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        Guard([&] {
            SetPosition(item->data(0, kOutlinePageRole).toInt(), item->data(0, kOutlineTopRole).toInt());
            setFocus();
        });
    });

    messagePanel_ = new QFrame(this);
    messagePanel_->setObjectName(QStringLiteral("MessagePanel"));
    static_cast<QFrame*>(messagePanel_)->setFrameShape(QFrame::Panel);
    messagePanel_->setAutoFillBackground(true);
    messageLabel_ = new QLabel(messagePanel_);
    messageLabel_->setObjectName(QStringLiteral("MessageLabel"));
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setGeometry(4, 20, 255, 20);
    cancelButton_ = new QPushButton(Res(u"clCancel"), messagePanel_);
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));
    cancelButton_->setGeometry(92, 44, 75, 25);
    cancelButton_->hide();
    connect(cancelButton_, &QPushButton::clicked, this, [this] { Cancel(); });
    messagePanel_->hide();
    resize(100, 100);
}

TrpPreview::~TrpPreview() = default;

void TrpPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    splitter_->setGeometry(rect());
    Guard([this] { RebuildPageList(); });
}

int TrpPreview::PageCount() const
{
    return PreviewPages() != nullptr ? PreviewPages()->GetCount() : 0;
}

int TrpPreview::ScrollBarWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

bool TrpPreview::HasButton(TrpPreviewButton button) const
{
    return Report() != nullptr && (Report()->PreviewOptions().Buttons & (1u << button)) != 0;
}

void TrpPreview::PageChanged()
{
    if (OnPageChanged)
        OnPageChanged(pageNo_);
}

void TrpPreview::SetPageNo(int32_t value)
{
    const int old = pageNo_;
    value = std::max(1, value);
    value = std::min(value, PageCount());
    pageNo_ = value;
    workspace_->PageNo = value;
    thumbnail_->PageNo = value;
    if (old != value) {
        workspace_->Repaint();
        thumbnail_->Repaint();
    }
    workspace_->ScrollToPage(value);
    if (thumbnail_->isVisible())
        thumbnail_->ScrollToPage(value);
    PageChanged();
}

void TrpPreview::SetPosition(int32_t pageN, int32_t top)
{
    pageN = std::max(1, std::min(pageN, PageCount()));
    workspace_->SetPosition(pageN, top);
    // An outline entry or an anchor lies on this page: it becomes the current page, also where
    // the view cannot bring it to the top (pages side by side, the last pages of a tall window),
    // and the page at the view's top took its place.
    workspace_->DisableUpdate = true;
    SetPageNo(pageN);
    workspace_->DisableUpdate = false;
}

void TrpPreview::SetObjectHint(const QString& hint, bool)
{
    if (OnHint)
        OnHint(hint);
}

void TrpPreview::InvalidatePage()
{
    workspace_->Repaint();
}

void TrpPreview::SetZoom(double value)
{
    zoom_ = std::max(0.25, value);
    zoomMode_ = zmDefault;
    RebuildPageList();
}

void TrpPreview::SetZoomMode(TrpZoomMode value)
{
    zoomMode_ = value;
    RebuildPageList();
}

void TrpPreview::MouseWheelScroll(int delta, bool horz, bool zoom)
{
    if (delta == 0)
        return;
    const int sign = delta > 0 ? 1 : -1;
    if (zoom) {
        SetZoom(std::max(0.3, zoom_ + sign / 10.0));
    } else if (horz) {
        workspace_->SetHorzPosition(workspace_->HorzPosition() - sign * 20);
    } else {
        workspace_->SetVertPosition(workspace_->VertPosition() - sign * 20);
    }
}

void TrpPreview::SetOutlineVisible(bool value)
{
    const bool changed = value != outlineVisible_;
    outlineVisible_ = value;
    if (value)
        thumbnailVisible_ = false;
    outline_->setVisible(value);
    thumbnail_->setVisible(thumbnailVisible_);
    outline_->parentWidget()->setVisible(outlineVisible_ || thumbnailVisible_);
    if (changed)
        RebuildPageList();
    if (OnRunningChanged)
        OnRunningChanged();
}

void TrpPreview::SetThumbnailVisible(bool value)
{
    const bool changed = value != thumbnailVisible_;
    thumbnailVisible_ = value;
    if (value)
        outlineVisible_ = false;
    outline_->setVisible(outlineVisible_);
    thumbnail_->setVisible(value);
    outline_->parentWidget()->setVisible(outlineVisible_ || thumbnailVisible_);
    if (changed)
        RebuildPageList();
    if (value)
        thumbnail_->ScrollToPage(pageNo_);
    if (OnRunningChanged)
        OnRunningChanged();
}

void TrpPreview::SetOutlineWidth(int value)
{
    splitter_->setSizes({value, std::max(1, width() - value)});
}

void TrpPreview::ShowMessage(const QString& text)
{
    messagePanel_->setGeometry((width() - 260) / 2, (height() - 75) / 3, 260, 75);
    // The label and the button mirrored in a right-to-left layout.
    const QRect panel(0, 0, 260, 75);
    messageLabel_->setGeometry(QStyle::visualRect(layoutDirection(), panel, QRect(4, 20, 255, 20)));
    cancelButton_->setGeometry(QStyle::visualRect(layoutDirection(), panel, QRect(92, 44, 75, 25)));
    messageLabel_->setText(text);
    messagePanel_->show();
    messagePanel_->raise();
    messagePanel_->repaint();
}

void TrpPreview::HideMessage()
{
    messagePanel_->hide();
    cancelButton_->hide();
}

void TrpPreview::Lock()
{
    locked_ = true;
    workspace_->Locked = true;
    thumbnail_->Locked = true;
}

void TrpPreview::Unlock()
{
    HideMessage();
    locked_ = false;
    workspace_->Locked = false;
    thumbnail_->Locked = false;
    RebuildPageList();
    workspace_->Repaint();
    thumbnail_->Repaint();
}

void TrpPreview::Init()
{
    workspace_->PreviewPages = PreviewPages();
    thumbnail_->PreviewPages = PreviewPages();
    workspace_->StartSearch(QString(), false, 0);
    workspace_->ForgetSearchImage();
    allowF3_ = false;
    if (Report() != nullptr) {
        if (reportGuard_ != Report()) {
            reportGuard_ = Report();
            // A report that goes takes its pages with it.
            connect(Report(), &QObject::destroyed, this, [this] { ForgetReport(); });
        }
        const TrpPreviewOptions& options = Report()->PreviewOptions();
        SetOutlineWidth(options.OutlineWidth);
        outlineVisible_ = options.OutlineVisible;
        thumbnailVisible_ = options.ThumbnailVisible && !outlineVisible_;
        outline_->setVisible(outlineVisible_);
        thumbnail_->setVisible(thumbnailVisible_);
        outline_->parentWidget()->setVisible(outlineVisible_ || thumbnailVisible_);
        zoomMode_ = options.ZoomMode;
        zoom_ = std::max(0.25, options.Zoom);
    }
    RebuildPageList();
    RebuildOutline();
    First();
}

void TrpPreview::ForgetReport()
{
    workspace_->PreviewPages = nullptr;
    thumbnail_->PreviewPages = nullptr;
    workspace_->ClearPageList();
    thumbnail_->ClearPageList();
    outline_->clear();
    SetPreviewPages(nullptr);
    running_ = false;
}

void TrpPreview::ReportPictureFaultsLater()
{
    if (pictureFaultsPending_)
        return;
    pictureFaultsPending_ = true;
    // After the paint: told from inside it, the message would be shown (a box waited for) in
    // the middle of painting.
    QTimer::singleShot(0, this, [this] {
        pictureFaultsPending_ = false;
        // While a run builds the pages its progress holds the status line (and the window
        // clears it when the run ends): the pictures are told once the run is over.
        if (running_)
            return;
        const QStringList messages = pictureFaults_.TakeNew();
        if (!messages.isEmpty() && Report() != nullptr)
            Report()->SetProgressMessage(messages.join(u' '), false);
    });
}

void TrpPreview::RebuildPageList()
{
    if (locked_ || PageCount() == 0) {
        if (PageCount() == 0) {
            workspace_->ClearPageList();
            thumbnail_->ClearPageList();
            workspace_->UpdateScrollRanges();
            workspace_->Repaint();
        }
        return;
    }
    allowF3_ = false;
    workspace_->ForgetSearchImage();
    const QPoint size = PreviewPages()->GetPageSize(std::max(0, pageNo_ - 1));
    const int w = size.x();
    const int h = size.y();
    if (h == 0 || w == 0)
        return;
    const int areaWidth = workspace_->viewport()->width() + (workspace_->verticalScrollBar()->isVisible() ? ScrollBarWidth() : 0);
    const int areaHeight = workspace_->height();
    switch (zoomMode_) {
    case zmWholePage:
        if (static_cast<double>(h) / std::max(1, height()) >= static_cast<double>(w) / std::max(1, width()))
            zoom_ = (areaHeight - 26.0) / h;
        else
            zoom_ = (areaWidth - ScrollBarWidth() - 26.0) / w;
        break;
    case zmPageWidth:
        zoom_ = (areaWidth - ScrollBarWidth() - 26.0) / w;
        break;
    default:
        break;
    }
    zoom_ = std::max(0.01, zoom_);
    workspace_->Zoom = zoom_;
    thumbnail_->Zoom = 0.1;
    workspace_->ClearPageList();
    thumbnail_->ClearPageList();
    const int count = running_ ? std::min(PageCount(), kPagesDuringRun) : PageCount();
    for (int i = 0; i < count; ++i) {
        const QPoint pageSize = PreviewPages()->GetPageSize(i);
        workspace_->AddPage(pageSize.x(), pageSize.y());
        if (!running_)
            thumbnail_->AddPage(pageSize.x(), pageSize.y());
    }
    workspace_->CalcPageBounds(areaWidth - ScrollBarWidth() - 26);
    workspace_->UpdateScrollRanges();
    if (!running_) {
        if (thumbnailVisible_)
            FitThumbnailStrip();
        // The pages are laid out for the width left beside the vertical scroll bar, which
        // would otherwise come with the scroll range and cover their right part.
        const QScrollBar* bar = thumbnail_->verticalScrollBar();
        thumbnail_->CalcPageBounds(thumbnail_->viewport()->width() - (bar->isVisible() ? 0 : ScrollBarWidth()));
        thumbnail_->UpdateScrollRanges();
    }
    workspace_->SetHorzPosition(workspace_->HorzPosition());
    workspace_->SetVertPosition(workspace_->VertPosition());
    if (zoomMode_ == zmWholePage)
        workspace_->SetPosition(pageNo_, 0);
    if (!refreshing_) {
        workspace_->Repaint();
        thumbnail_->Repaint();
    }
    if (OnZoomChanged)
        OnZoomChanged();
}

void TrpPreview::FitThumbnailStrip()
{
    // The strip is at least as wide as its widest page, with the 10 pixels the layout keeps on
    // either side and the scroll bar: a landscape page is wider than the outline's width.
    int widest = 0;
    for (int i = 0; i < thumbnail_->PageList().Count(); ++i)
        widest = std::max(widest, thumbnail_->PageList().Item(i).Width);
    const int needed = widest + 20 + ScrollBarWidth() + 2 * thumbnail_->frameWidth();
    thumbnail_->setMinimumWidth(needed);
    const QList<int> sizes = splitter_->sizes();
    if (sizes.size() == 2 && sizes[0] < needed)
        splitter_->setSizes({needed, std::max(1, sizes[0] + sizes[1] - needed)});
}

bool TrpPreview::HasOutline() const
{
    return outline_->topLevelItemCount() > 0;
}

void TrpPreview::RebuildOutline()
{
    outline_->clear();
    if (PreviewPages() == nullptr || PreviewPages()->Outline() == nullptr)
        return;
    TrpCustomOutline* outline = PreviewPages()->Outline();
    std::function<void(QTreeWidgetItem*, int)> add = [&](QTreeWidgetItem* parent, int depth) {
        const int count = outline->GetCount();
        for (int i = 0; i < count; ++i) {
            QString text;
            int page = 0;
            int top = 0;
            outline->GetItem(i, text, page, top);
            auto* node = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(outline_);
            node->setText(0, text);
            node->setData(0, kOutlinePageRole, page + 1);
            node->setData(0, kOutlineTopRole, top);
            if (depth < 64) {
                outline->LevelDown(i);
                add(node, depth + 1);
                outline->LevelUp();
            }
        }
    };
    outline->LevelRoot();
    add(nullptr, 0);
    if (Report() != nullptr && Report()->PreviewOptions().OutlineExpand)
        outline_->expandAll();
    outline_->scrollToTop();
    if (OnRunningChanged)
        OnRunningChanged();
}

void TrpPreview::RefreshReport()
{
    if (Report() == nullptr)
        return;
    const int h = workspace_->HorzPosition();
    const int v = workspace_->VertPosition();
    const int page = pageNo_;
    Lock();
    refreshing_ = true;
    const QPointer<QObject> self(this);
    // A run that fails leaves the preview as it was, unlocked (unless the run closed it).
    ScopeGuard unlockAfterFailure([&] {
        if (self != nullptr) {
            refreshing_ = false;
            Unlock();
        }
    });
    Report()->PrepareReport(true);
    unlockAfterFailure.Dismiss();
    if (self == nullptr)
        return;
    FindTextClear();
    locked_ = false;
    thumbnail_->Locked = false;
    pageNo_ = page <= PageCount() ? page : 1;
    RebuildPageList();
    RebuildOutline();
    refreshing_ = false;
    workspace_->SetHorzPosition(h);
    workspace_->SetVertPosition(v);
    workspace_->Locked = false;
    workspace_->Repaint();
    thumbnail_->Repaint();
    SetPageNo(pageNo_);
}

void TrpPreview::InternalOnProgressStart(TrpReport& sender, TrpProgressType, int32_t)
{
    if (refreshing_)
        return;
    Clear();
    sender.DrillState.clear();
    running_ = true;
    cancelButton_->setText(Res(u"clCancel"));
    if (OnRunningChanged)
        OnRunningChanged();
}

void TrpPreview::InternalOnProgress(TrpReport& sender, TrpProgressType, int32_t progress)
{
    if (refreshing_) {
        PageChanged();
        return;
    }
    const bool finalPass = sender.Engine() == nullptr || sender.Engine()->FinalPass;
    if (finalPass && progress < kPagesDuringRun && progress >= 0 && PageCount() > progress) {
        const QPoint size = PreviewPages()->GetPageSize(progress);
        workspace_->Zoom = zoom_;
        workspace_->AddPage(size.x(), size.y());
        workspace_->CalcPageBounds(workspace_->viewport()->width() - 26);
    }
    if (progress == 0) {
        pageNo_ = 1;
        if (finalPass)
            RebuildPageList();
        tick_.start();
    } else if (progress == 1) {
        const qint64 took = tick_.isValid() ? tick_.elapsed() : 10;
        interval_ = took <= 4 ? 50 : took > 9 ? 5 : 20;
        pageNo_ = 1;
        if (finalPass)
            RebuildPageList();
    } else if (progress > 0 && progress % interval_ == 0) {
        PageChanged();
        if (finalPass)
            workspace_->UpdateScrollRanges();
    }
    // The user may press Cancel or close the window here.
    ReportServices::Ui().ProcessInputEvents();
}

void TrpPreview::InternalOnProgressStop(TrpReport&, TrpProgressType, int32_t)
{
    if (refreshing_)
        return;
    running_ = false;
    PageChanged();
    RebuildPageList();
    workspace_->UpdateScrollRanges();
    thumbnail_->UpdateScrollRanges();
    RebuildOutline();
    cancelButton_->setText(Res(u"clClose"));
    if (OnRunningChanged)
        OnRunningChanged();
    if (pictureFaults_.HasNew())
        ReportPictureFaultsLater();
}

// --- commands --------------------------------------------------------------------------------

void TrpPreview::Print()
{
    if (running_ || PreviewPages() == nullptr)
        return;
    PreviewPages()->CurPreviewPage = pageNo_;
    const ScopeGuard unlock([this] { Unlock(); });
    PreviewPages()->Print();
}

void TrpPreview::Export(TrpCustomExportFilter* filter)
{
    if (running_ || PreviewPages() == nullptr || filter == nullptr)
        return;
    PreviewPages()->CurPreviewPage = pageNo_;
    // The file chosen and the title taken from this report are this export's: the next one, of
    // another report maybe, proposes its own (it proposed the first one's file, and wrote over
    // it with the first one's title).
    const ScopeGuard giveBack(filter->KeepExportChoices());
    bool exported = false;
    {
        const ScopeGuard unlock([this] { Unlock(); });
        exported = PreviewPages()->Export(filter);
    }
    // An export that ran without a file to write (no options window asked for one) wrote
    // nothing: the user is told, never left to look for a file. A cancelled dialog answers false,
    // a failure has been reported by the export itself.
    if (exported && filter->Stream == nullptr && !filter->SlaveExport && filter->FileName.isEmpty())
        ErrorMessageBox(Res(u"enNoExportFileName"));
}

void TrpPreview::SaveToFile()
{
    if (running_ || PreviewPages() == nullptr)
        return;
    // A picture the pages do not hold is saved from the file it was read from; when that file
    // changed since, the save would leave the picture out, and the user says first.
    auto* store = dynamic_cast<TrpPreviewPages*>(PreviewPages());
    const QStringList leftOut = store != nullptr ? store->PictureCache().SourcesChanged() : QStringList();
    if (!leftOut.isEmpty()
        && ConfirmMessageBox(FormatResource(Res(u"enPicturesLeftOut"), {Variant(leftOut.join(u'\n'))}),
                             UiButtons({mbYes, mbNo}))
               != mrYes)
        return;
    // Only what the user agreed to is left out: a file that changes after the question stops the
    // save, naming it.
    const TrpChangedPictures changed = leftOut.isEmpty() ? TrpChangedPictures::Refused : TrpChangedPictures::KindAndLength;
    UiFileDialog dialog;
    dialog.Filter = Res(u"clZP3files") + QStringLiteral(" (*.zp3)");
    dialog.DefaultExt = QStringLiteral("zp3");
    dialog.OverwritePrompt = true;
    // The pages saved are those of the report shown: its name is proposed.
    if (const QString base = Report() != nullptr ? ReportFileBaseName(*Report()) : QString(); !base.isEmpty())
        dialog.FileName = base + QStringLiteral(".zp3");
    if (!ReportServices::ChooseSaveFile(dialog))
        return;
    workspace_->Repaint();
    QString name = dialog.FileName;
    const int dot = name.lastIndexOf(u'.');
    if (dot > name.lastIndexOf(u'/'))
        name.truncate(dot);
    name += QStringLiteral(".zp3");
    // The dialog asked about the name as typed; the file written may be another one ("Архив
    // 17.03.24" is written as "Архив 17.03.zp3"), and that one is replaced only when the user
    // says so.
    if (name != dialog.FileName && QFileInfo::exists(name)
        && ReportServices::Ui().ConfirmOverwrite(dialog.Title, name) != mrYes)
        return;
    SaveToFile(name, changed);
}

void TrpPreview::SaveToFile(const QString& fileName)
{
    SaveToFile(fileName, TrpChangedPictures::Refused);
}

void TrpPreview::SaveToFile(const QString& fileName, TrpChangedPictures changed)
{
    if (running_ || PreviewPages() == nullptr)
        return;
    Lock();
    ShowMessage(Res(u"clSaving"));
    const ScopeGuard unlock([this] { Unlock(); });
    if (auto* store = dynamic_cast<TrpPreviewPages*>(PreviewPages()))
        store->SaveToFile(fileName, changed);
    else
        PreviewPages()->SaveToFile(fileName);
}

void TrpPreview::LoadFromFile()
{
    if (running_ || PreviewPages() == nullptr)
        return;
    UiFileDialog dialog;
    dialog.Filter = Res(u"clZP3files") + QStringLiteral(" (*.zp3)");
    dialog.FileMustExist = true;
    if (!ReportServices::Ui().OpenFileDialog(dialog))
        return;
    workspace_->Repaint();
    LoadFromFile(dialog.FileName);
}

void TrpPreview::LoadFromFile(const QString& fileName)
{
    if (running_ || PreviewPages() == nullptr)
        return;
    Lock();
    ShowMessage(Res(u"clLoading"));
    const int oldPage = pageNo_;
    // A file that cannot be read leaves the store with the pages it had: stay where we were.
    ScopeGuard stayAfterFailure([&] {
        pageNo_ = std::min(oldPage, std::max(1, PageCount()));
        RebuildOutline();
        Unlock();
        SetPageNo(pageNo_);
        if (OnLoaded)
            OnLoaded();
    });
    PreviewPages()->LoadFromFile(fileName, false);
    stayAfterFailure.Dismiss();
    FindTextClear();
    pageNo_ = 1;
    RebuildOutline();
    Unlock();
    SetPageNo(1);
    if (OnLoaded)
        OnLoaded();
}

void TrpPreview::Clear()
{
    if (running_ || PreviewPages() == nullptr)
        return;
    Lock();
    PreviewPages()->Clear();
    FindTextClear();
    Unlock();
    workspace_->ClearPageList();
    thumbnail_->ClearPageList();
    RebuildOutline();
    pageNo_ = 1;
    SetPageNo(1);
    workspace_->SetHorzRange(0);
    workspace_->SetVertRange(0);
    thumbnail_->SetHorzRange(0);
    thumbnail_->SetVertRange(0);
}

void TrpPreview::AddPage()
{
    if (running_ || PreviewPages() == nullptr)
        return;
    PreviewPages()->AddEmptyPage(pageNo_ - 1);
    FindTextClear();
    RebuildPageList();
    SetPageNo(pageNo_);
}

void TrpPreview::DeletePage()
{
    if (running_ || PreviewPages() == nullptr || PageCount() == 0)
        return;
    PreviewPages()->DeletePage(pageNo_ - 1);
    FindTextClear();
    if (pageNo_ >= PageCount())
        pageNo_ = std::max(1, pageNo_ - 1);
    RebuildPageList();
    SetPageNo(pageNo_);
}

void TrpPreview::PageSetupDlg()
{
    if (running_ || PreviewPages() == nullptr || Report() == nullptr)
        return;
    TrpReportPage* page = PreviewPages()->GetPage(pageNo_ - 1);
    if (page == nullptr)
        return;
    TrpPageSettingsForm dialog(Report(), page, QApplication::activeWindow());
    if (ReportServices::Ui().RunModal(dialog, dialog.objectName()) != mrOk)
        return;
    dialog.FormHide(true);
    if (dialog.NeedRebuild() && PreviewPages()->PagesFromFile) {
        // Pages read from a file cannot be made again by a run: each of them takes the
        // settings itself (a run of this report would replace them with its own, or none).
        const TPrinterOrientation orientation = page->Orientation();
        const double width = page->PaperWidth();
        const double height = page->PaperHeight();
        const int32_t size = page->PaperSize();
        const double left = page->LeftMargin;
        const double top = page->TopMargin;
        const double right = page->RightMargin;
        const double bottom = page->BottomMargin;
        Lock();
        const ScopeGuard unlock([this] {
            FindTextClear();
            Unlock();
        });
        for (int32_t i = 0; i < PageCount(); ++i) {
            TrpReportPage* each = PreviewPages()->GetPage(i);
            if (each == nullptr)
                continue;
            each->SetOrientation(orientation);
            each->SetPaperWidth(width);
            each->SetPaperHeight(height);
            each->SetPaperSize(size);
            each->LeftMargin = left;
            each->TopMargin = top;
            each->RightMargin = right;
            each->BottomMargin = bottom;
            each->AlignChildren();
            PreviewPages()->ModifyPage(i, each);
        }
    } else if (dialog.NeedRebuild()) {
        for (int i = 0; i < Report()->PagesCount(); ++i) {
            auto* templatePage = dynamic_cast<TrpReportPage*>(Report()->Pages(i));
            if (templatePage == nullptr)
                continue;
            templatePage->SetOrientation(page->Orientation());
            templatePage->SetPaperWidth(page->PaperWidth());
            templatePage->SetPaperHeight(page->PaperHeight());
            templatePage->SetPaperSize(page->PaperSize());
            templatePage->LeftMargin = page->LeftMargin;
            templatePage->TopMargin = page->TopMargin;
            templatePage->RightMargin = page->RightMargin;
            templatePage->BottomMargin = page->BottomMargin;
        }
        Report()->PrepareReport(true);
    } else {
        Lock();
        PreviewPages()->ModifyPage(pageNo_ - 1, page);
        FindTextClear();
        Unlock();
    }
}

void TrpPreview::Edit()
{
    // The designer edits a copy of the current page in a report of its own; the page comes
    // back in place of the prepared one only when the designer answers that it changed.
    if (Report() == nullptr || running_ || PreviewPages() == nullptr || PageCount() == 0)
        return;
    try {
        TrpReportPage* source = PreviewPages()->GetPage(pageNo_ - 1);
        if (source == nullptr)
            return;
        TrpReport temporary;
        temporary.IniFile = Report()->IniFile;
        // The page as printed, every object on it at its place: the bands that placed them go.
        TrpReportPage* copy = FlattenedPageCopy(*source).release();
        copy->SetParent(&temporary);
        // A page printed from one whose name a damaged file left empty is given one.
        if (copy->Name().isEmpty())
            copy->CreateUniqueName();
        NameRepeatsApart(*copy);
        if (!temporary.DesignPreviewPage())
            return;
        auto* edited = temporary.PagesCount() > 0 ? dynamic_cast<TrpReportPage*>(temporary.Pages(0)) : nullptr;
        if (edited == nullptr)
            return;
        Lock();
        PreviewPages()->ModifyPage(pageNo_ - 1, edited);
        FindTextClear();
        Unlock();
        SetPageNo(pageNo_);
    } catch (...) {
    }
}

void TrpPreview::ShowTemplate()
{
    // The designer works on a report holding the previewed report's own pages; they go back
    // to it afterwards, whatever the designer did with them.
    if (Report() == nullptr || running_)
        return;
    TrpReport* report = Report();
    TrpReport temporary;
    temporary.IniFile = report->IniFile;
    temporary.SetFileName(report->FileName());
    temporary.SetScriptText(report->ScriptText());
    temporary.ScriptLanguage = report->ScriptLanguage;
    std::vector<TrpComponent*> pages;
    for (int i = 0; i < report->PagesCount(); ++i)
        pages.push_back(report->Pages(i));
    for (TrpComponent* page : pages)
        page->SetParent(&temporary);
    try {
        temporary.DesignReport(true);
    } catch (...) {
    }
    std::vector<TrpComponent*> back;
    for (int i = 0; i < temporary.PagesCount(); ++i)
        back.push_back(temporary.Pages(i));
    for (TrpComponent* page : back)
        page->SetParent(report);
    if (temporary.Modified()) {
        report->SetScriptText(temporary.ScriptText());
        report->SetModified(true);
    }
}

void TrpPreview::Find()
{
    // A half-built report is not searched.
    if (running_)
        return;
    TrpSearchDialog dialog(QApplication::activeWindow());
    if (ReportServices::Ui().RunModal(dialog, dialog.objectName()) == mrOk) {
        dialog.FormHide(true);
        workspace_->StartSearch(dialog.Text(), dialog.CaseSensitive(), dialog.FromTop() ? 0 : pageNo_ - 1);
        FindNext();
    }
    allowF3_ = true;
}

void TrpPreview::FindNext()
{
    if (running_)
        return;
    if (workspace_->FindNext()) {
        allowF3_ = true;
        workspace_->DisableUpdate = true;
        SetPageNo(workspace_->FoundPage() + 1);
        workspace_->DisableUpdate = false;
    } else {
        ReportServices::Ui().ShowMessage(Res(u"clStrNotFound"));
    }
}

bool TrpPreview::FindText(const QString& text, bool fromTop, bool caseSensitive)
{
    workspace_->StartSearch(text, caseSensitive, fromTop ? 0 : pageNo_ - 1);
    const bool found = workspace_->FindNext();
    allowF3_ = true;
    if (found) {
        workspace_->DisableUpdate = true;
        SetPageNo(workspace_->FoundPage() + 1);
        workspace_->DisableUpdate = false;
    }
    return found;
}

void TrpPreview::FindTextClear()
{
    // Also whenever the pages are replaced or changed (a file opened, a run, a page edited):
    // the mark of a found text belongs to the pages that were searched, and over other pages
    // it would mark text that was never found.
    workspace_->ClearSearch();
}

void TrpPreview::Cancel()
{
    // The run begins with the report's script, before the first page starts.
    if (Report() != nullptr && (running_ || Report()->Preparing()))
        Report()->RequestStop();
}

void TrpPreview::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    Guard([&] {
        switch (event->key()) {
        case Qt::Key_Up: workspace_->SetVertPosition(workspace_->VertPosition() - 8); break;
        case Qt::Key_Down: workspace_->SetVertPosition(workspace_->VertPosition() + 8); break;
        // The arrows move the view the way they point; pages laid out from the right edge
        // scroll the other way round.
        case Qt::Key_Left:
            workspace_->SetHorzPosition(workspace_->HorzPosition() + (workspace_->RTLLanguage ? 8 : -8));
            break;
        case Qt::Key_Right:
            workspace_->SetHorzPosition(workspace_->HorzPosition() + (workspace_->RTLLanguage ? -8 : 8));
            break;
        case Qt::Key_PageUp:
            if (ctrl) Prior(); else workspace_->SetVertPosition(workspace_->VertPosition() - 300);
            break;
        case Qt::Key_PageDown:
            if (ctrl) Next(); else workspace_->SetVertPosition(workspace_->VertPosition() + 300);
            break;
        case Qt::Key_Home: First(); break;
        case Qt::Key_End: Last(); break;
        case Qt::Key_F3:
            if (HasButton(pbFind) && allowF3_)
                FindNext();
            break;
        case Qt::Key_P: if (ctrl && HasButton(pbPrint)) Print(); break;
        case Qt::Key_S: if (ctrl && HasButton(pbSave)) SaveToFile(); break;
        case Qt::Key_F: if (ctrl && HasButton(pbFind)) Find(); break;
        case Qt::Key_O: if (ctrl && HasButton(pbLoad)) LoadFromFile(); break;
        default: event->ignore(); return;
        }
        event->accept();
    });
}

void TrpPreview::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    MouseWheelScroll(delta, event->angleDelta().y() == 0, (event->modifiers() & Qt::ControlModifier) != 0);
    event->accept();
}
