#include "DaxFrame.h"

#include "AppIcons.h"
#include "DaxFramePages.h"
#include "DaxInteractFrame.h"
#include "DaxPageTable.h"

#include "controls/ControlHelpers.h"
#include "presentation/qt/QtControlResolver.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <numeric>
#include <vector>

namespace {
constexpr int kTreeIndent = 27;
constexpr int kTreeTextSlack = 8;   // between an item's text and the tree's right edge
// The pages the first size is taken from: a heat system's current values, the tallest page
// (both heat systems' pages are alike), and the measuring channels, the widest. A test opens
// every page at that size.
constexpr int32_t kTallestPageId = 0;
constexpr int32_t kWidestPageId = 17;

// Lets every layout of a page take its controls' hints afresh. The layouts of a page that was
// never shown keep the hints its controls had when the page was laid out, before its set-up
// filled the lists: a status list then counted as an empty one, and the measuring channels came
// out a column of lists narrower than they show. Showing a page does the same.
void RefreshLayoutHints(QWidget* page)
{
    for (QLayout* layout : page->findChildren<QLayout*>())
        layout->invalidate();
    for (QWidget* widget : page->findChildren<QWidget*>())
        widget->updateGeometry();
}
} // namespace

TDax_Frame::TDax_Frame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Dax_Frame"));

    SelectTree = new QTreeWidget(this);
    SelectTree->setObjectName(QStringLiteral("SelectTree"));
    SelectTree->setHeaderHidden(true);
    SelectTree->setColumnCount(1);
    // Every node with sub-pages shows its arrow, the top ones too.
    SelectTree->setRootIsDecorated(true);
    SelectTree->setIndentation(kTreeIndent);
    SelectTree->setIconSize(QSize(kTreeImageSize, kTreeImageSize));
    SelectTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SelectTree->setSelectionMode(QAbstractItemView::SingleSelection);

    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    PageControl = new QStackedWidget(Panel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto* panelLayout = new QVBoxLayout(Panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(PageControl);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter1"));
    Splitter->addWidget(SelectTree);
    Splitter->addWidget(Panel);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setCollapsible(0, false);
    Splitter->setSizes({kDesignTreeWidth, 800});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter);

    noPage_ = new QWidget(PageControl);
    noPage_->setObjectName(QStringLiteral("NoPage"));
    PageControl->addWidget(noPage_);
    // The bindings are made when first asked for; they reach their controls by path when they
    // first use them, which builds the control's page if it is not there yet.
    // The progress windows come with the first read all or write all.

    connect(SelectTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { SelectTreeChange(current); });
}

TDax_Frame::~TDax_Frame()
{
    readAllWindow_.reset();
    writeAllWindow_.reset();
    reportState_.reset();
    // The bindings go with their container, then the ports and the instrument object (member
    // order); the controls go last, with the widget.
}

TDaxInteractForm* TDax_Frame::ReadAllWindow()
{
    if (!readAllWindow_) {
        readAllWindow_ = std::make_unique<TDaxInteractForm>(this);
        readAllWindow_->setObjectName(QStringLiteral("ReadAllInteractForm"));
    }
    return readAllWindow_.get();
}

TDaxInteractForm* TDax_Frame::WriteAllWindow()
{
    if (!writeAllWindow_) {
        writeAllWindow_ = std::make_unique<TDaxInteractForm>(this);
        writeAllWindow_->setObjectName(QStringLiteral("WriteAllInteractForm"));
    }
    return writeAllWindow_.get();
}

void TDax_Frame::BuildPageTree()
{
    autoRequest_ = false;

    const QSignalBlocker blocker(SelectTree);
    SelectTree->clear();
    std::map<int32_t, QTreeWidgetItem*> nodes; // page id (kNoPage for "Сервис") -> node
    std::map<int, QIcon> images;               // each picture one icon for the nodes that share it
    QTreeWidgetItem* top = nullptr;
    for (const DaxPageNode& entry : DaxPageNodes()) {
        QTreeWidgetItem* node = nullptr;
        if (entry.Parent == DaxPageNode::kRoot) {
            node = new QTreeWidgetItem(SelectTree);
        } else {
            const auto parent = nodes.find(entry.Parent);
            if (parent == nodes.end())
                continue;
            node = new QTreeWidgetItem(parent->second);
        }
        node->setText(0, QString::fromUtf8(entry.Text));
        node->setData(0, kPageIdRole, entry.PageId);
        QIcon& image = images[entry.ImageIndex];
        if (image.isNull())
            image = TreeIcon(entry.ImageIndex);
        node->setIcon(0, image);
        nodes[entry.PageId] = node;
        if (!top)
            top = node;
    }
    for (const DaxPageNode& entry : DaxPageNodes()) {
        if (entry.Expanded)
            nodes[entry.PageId]->setExpanded(true);
    }
    // Page 4 is shown and its node marked as the tree's current one; the marking itself does
    // not count as a page change.
    SelectTree->setCurrentItem(top);
    SelectTreeChange(top);
    FitTreeWidth();
}

int TDax_Frame::TreeWidthHint() const
{
    // Every item counts, whether or not its parent is expanded now: its indentation (one level
    // more for the arrows of the top nodes), its icon and its text, with the item's margins
    // around the icon and the text.
    const QFont font = SelectTree->font();
    const auto textWidth = [&](const QString& text) { return KeptTextAdvance(font, text); };
    const int itemMargin = SelectTree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, SelectTree) + 1;
    int widest = 0;
    for (QTreeWidgetItemIterator it(SelectTree); *it; ++it) {
        int levels = SelectTree->rootIsDecorated() ? 1 : 0;
        for (const QTreeWidgetItem* parent = (*it)->parent(); parent; parent = parent->parent())
            ++levels;
        widest = std::max(widest, levels * SelectTree->indentation() + SelectTree->iconSize().width() +
                                      4 * itemMargin + textWidth((*it)->text(0)));
    }
    return widest + kTreeTextSlack + 2 * SelectTree->frameWidth() +
           SelectTree->verticalScrollBar()->sizeHint().width();
}

void TDax_Frame::FitTreeWidth()
{
    const int width = std::max(kDesignTreeWidth, TreeWidthHint());
    QList<int> sizes = Splitter->sizes();
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    Splitter->setSizes({width, std::max(total - width, 1)});
}

QSize TDax_Frame::LargestPageSize()
{
    // The heat system's page as it was laid out, with the rows its set-up hides until a read
    // names the scheme still counted.
    Page(kTallestPageId);
    if (QWidget* channels = Page(kWidestPageId))
        RefreshLayoutHints(channels);
    // A page's contents whole, as its scroll area shows them without scrolling, with the
    // page's margins and its command buttons.
    QSize widest;
    for (const auto& [id, page] : pages_) {
        QSize size = page->sizeHint();
        if (const auto* scroll = page->findChild<QScrollArea*>(); scroll && scroll->widget()) {
            const QMargins margins = page->layout()->contentsMargins();
            QSize contents = scroll->widget()->sizeHint() + QSize(margins.left() + margins.right(),
                                                                  margins.top() + margins.bottom());
            if (page->layout()->count() > 1)
                contents.rheight() += page->layout()->spacing() + page->layout()->itemAt(1)->sizeHint().height();
            size = size.expandedTo(contents);
        }
        widest = widest.expandedTo(size);
    }
    return widest;
}

QSize TDax_Frame::PagesSizeHint(const QSize& largestPage) const
{
    return {TreeWidthHint() + Splitter->handleWidth() + largestPage.width(), largestPage.height()};
}

bool TDax_Frame::LargestPagesBuilt() const
{
    return pages_.contains(kTallestPageId) && pages_.contains(kWidestPageId);
}

void TDax_Frame::SelectTreeChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    previousPageId_ = currentPageId_;
    currentPageId_ = node->data(0, kPageIdRole).toInt();
    pageSubIndex_ = 0;

    if (QWidget* page = currentPageId_ >= 0 ? Page(currentPageId_) : nullptr)
        PageControl->setCurrentWidget(page);
    else
        PageControl->setCurrentWidget(noPage_);

    if (currentPageId_ >= 0) {
        const DaxPage* page = FindDaxPage(currentPageId_);
        helpKeyword_ = page ? QString::fromUtf8(page->HelpKeyword) : QString();
    }

    if (autoRequest_ && readOnSelect_ && !PagesShareRead(previousPageId_, currentPageId_))
        ReadPage(currentPageId_, pageSubIndex_, false);
}

void TDax_Frame::ShowPageOf(const ExchangeInfo& binding)
{
    QWidget* page = resolver_ ? resolver_->WidgetOf(binding.Control()) : nullptr;
    while (page != nullptr && page->parentWidget() != PageControl)
        page = page->parentWidget();
    if (page == nullptr || page == PageControl->currentWidget())
        return;
    const auto shown = std::find_if(pages_.begin(), pages_.end(), [page](const auto& p) { return p.second == page; });
    if (shown == pages_.end())
        return;
    for (QTreeWidgetItemIterator it(SelectTree); *it; ++it) {
        if ((*it)->data(0, kPageIdRole).toInt() != shown->first)
            continue;
        // A read of the page would put the instrument's values over what the user typed there,
        // the refused value among them.
        {
            const QScopedValueRollback<bool> noRead(readOnSelect_, false);
            SelectTree->setCurrentItem(*it);
        }
        SelectTree->scrollToItem(*it);
        return;
    }
}

QWidget* TDax_Frame::Page(int32_t id)
{
    if (const auto it = pages_.find(id); it != pages_.end())
        return it->second;
    if (FindDaxPage(id) == nullptr)
        return nullptr;
    QWidget* page = devicepages::BuildPage(id, PageControl);
    if (page == nullptr)
        return nullptr;
    PageControl->addWidget(page);
    pages_[id] = page;
    // The names the page's table gives, each its nearest widget, so that finding a control
    // never walks the frame.
    std::deque<QObject*> pending{page};
    while (!pending.empty()) {
        QObject* object = pending.front();
        pending.pop_front();
        if (auto* widget = qobject_cast<QWidget*>(object); widget && !widget->objectName().isEmpty() &&
                                                           !controls_.contains(widget->objectName()) &&
                                                           devicepages::PageOfControl(widget->objectName()) == id)
            controls_.insert(widget->objectName(), widget);
        pending.insert(pending.end(), object->children().begin(), object->children().end());
    }
    SetUpPage(id, page);
    emit PageMade();
    return page;
}

QWidget* TDax_Frame::BuiltControl(const QString& name) const
{
    return controls_.value(name).data();
}

QWidget* TDax_Frame::ControlOnPage(int32_t id, const QString& name) const
{
    return devicepages::PageOfControl(name) == id ? BuiltControl(name) : nullptr;
}

QWidget* TDax_Frame::FindControl(const QString& path)
{
    const QStringList names = path.split(QLatin1Char('/'));
    if (names.isEmpty() || names.front().isEmpty())
        return nullptr;
    QWidget* current = nullptr;
    const int32_t id = devicepages::PageOfControl(names.front());
    if (id >= 0 && Page(id) != nullptr) {
        current = BuiltControl(names.front());
        if (current == nullptr)
            current = FindNearestWidget(Page(id), names.front());
    } else {
        // A name no page's table gives: every page is built, so that no caller misses a control.
        for (const DaxPage& page : DaxPages())
            Page(page.Id);
        current = FindNearestWidget(this, names.front());
    }
    for (qsizetype i = 1; i < names.size() && current != nullptr; ++i)
        current = names[i].isEmpty() ? nullptr : FindNearestWidget(current, names[i]);
    return current;
}

void TDax_Frame::SetChannel(TChanelHelperBase* channel)
{
    channel_ = channel;
    daxHelper_.SetChannel(channel);
}

void TDax_Frame::SetLogCallback(LogCallback callback)
{
    log_ = callback;
    daxHelper_.SetLogCallback(std::move(callback));
}

void TDax_Frame::SetOptions(DisplayOptions* options)
{
    options_ = options;
    ApplyOptions();
}

void TDax_Frame::Log(const std::string& text) const
{
    if (log_)
        log_(text, nullptr);
}

void TDax_Frame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        emit HelpRequested(helpKeyword_);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
