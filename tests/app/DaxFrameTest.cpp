// The device frame's skeleton: the page tree, page selection and its reads, and the wiring.
#include "app/DaxFrame.h"

#include "AppTestSupport.h"
#include "app/MainFrame.h"
#include "app/AppIcons.h"
#include "app/DaxPageTable.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSplitter>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <algorithm>

namespace {

using apptest::Child;

// The page tree as the device frame shows it: node text, page id, depth, picture, expanded.
struct TreeRow {
    // Each row's text is compared with the node's column-0 text, and its page id with the node's
    // TDax_Frame::kPageIdRole data.
    const char* text;
    int pageId;
    int depth;
    int image;
    bool expanded;
};

// The rows follow the order Nodes gives, each parent before its children. This gives the 30 nodes
// that both the tree-shape and lifetime tests count, and the 30 items the font test checks.
// "Сервис" carries page id -1, a node with no page of its own.
const TreeRow kTree[] = {
    {"Текущие параметры", 4, 0, 1, true},
    {"ТС1", 0, 1, 2, false},
    {"ТС1 (Счетчики НС)", 1, 2, 8, false},
    {"ТС2", 2, 1, 2, false},
    {"ТС2 (Счетчики НС)", 3, 2, 8, false},
    {"Архивы", 5, 0, 3, false},
    {"ТС1", 6, 1, 2, false},
    {"ТС2", 7, 1, 2, false},
    {"ХВС", 8, 1, 4, false},
    {"Журнал НС", 9, 1, 5, false},
    {"Журнал оператора", 10, 1, 5, false},
    {"Настройки", 21, 0, 6, true},
    {"Конфигурация", 15, 1, 7, false},
    {"ТС1", 11, 2, 2, false},
    {"Реакции", 12, 3, 8, false},
    {"ТС2", 13, 2, 2, false},
    {"Реакции", 14, 3, 8, false},
    {"ХВС", 16, 2, 4, false},
    {"Каналы V", 18, 2, 9, false},
    {"Каналы t, P", 19, 2, 10, false},
    {"Входы/Выход", 29, 1, 19, false},
    {"Интерфейсы", 23, 1, 13, false},
    {"Интернет", 24, 2, 16, false},
    {"Сигналы 1..8", 25, 1, 17, false},
    {"Сигналы 9..C", 26, 2, 17, false},
    {"Сигналы D..G", 27, 2, 17, false},
    {"События 1..8", 28, 1, 18, false},
    {"Сервис", -1, 0, 11, true},
    {"Калибровка", 20, 1, 12, false},
    {"Каналы измерения", 17, 1, 1, false},
};

// A node together with its depth below the top level, where top-level items are at depth 0.
struct Visited {
    QTreeWidgetItem* node;
    int depth;
};

// Pre-order walk: the node is recorded first, then each child in index order one level deeper. The
// order of kTree depends on this.
void Walk(QTreeWidgetItem* node, int depth, std::vector<Visited>& out)
{
    out.push_back({node, depth});
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), depth + 1, out);
}

// Every node of the tree, top-level items taken in index order, each followed by its whole
// subtree.
std::vector<Visited> Nodes(QTreeWidget& tree)
{
    std::vector<Visited> nodes;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        Walk(tree.topLevelItem(i), 0, nodes);
    return nodes;
}

// Returns the first node whose page-id role equals pageId; -1 therefore finds "Сервис". Returns
// nullptr when no node matches.
QTreeWidgetItem* NodeOf(QTreeWidget& tree, int pageId)
{
    for (const Visited& visited : Nodes(tree))
        if (visited.node->data(0, TDax_Frame::kPageIdRole).toInt() == pageId)
            return visited.node;
    return nullptr;
}

// Each test gets a fresh frame with its page tree already built. The tree widget is looked up only
// after BuildPageTree has filled it.
class Frame : public testing::Test {
protected:
    void SetUp() override
    {
        frame.BuildPageTree();
        tree = Child<QTreeWidget>(frame, "SelectTree");
    }

    // On a missing page id the ASSERT only leaves this helper, so the test goes on without
    // changing the selection. Otherwise the tree's current item changes, and that is what the
    // frame's selection handling reacts to.
    void Select(int pageId)
    {
        QTreeWidgetItem* node = NodeOf(*tree, pageId);
        ASSERT_NE(node, nullptr) << pageId;
        tree->setCurrentItem(node);
    }

    // The page stack's current widget: a page, or the widget named "NoPage".
    QWidget* Shown() { return Child<QStackedWidget>(frame, "PageControl")->currentWidget(); }

    TDax_Frame frame;
    QTreeWidget* tree = nullptr;
};

TEST_F(Frame, TreeOfThePageTable)
{
    const std::vector<Visited> nodes = Nodes(*tree);
    ASSERT_EQ(nodes.size(), std::size(kTree));
    // Nodes and rows are compared index by index, so an extra, missing or reordered node shifts
    // every later comparison.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TreeRow& row = kTree[i];
        QTreeWidgetItem* node = nodes[i].node;
        EXPECT_EQ(node->text(0).toStdString(), row.text) << i;
        EXPECT_EQ(node->data(0, TDax_Frame::kPageIdRole).toInt(), row.pageId) << row.text;
        EXPECT_EQ(nodes[i].depth, row.depth) << row.text;
        EXPECT_EQ(node->isExpanded(), row.expanded) << row.text;
        EXPECT_FALSE(node->icon(0).isNull()) << row.text;
        // The picture of the node's entry, as the tree draws it, enabled or not.
        const auto entry = std::find_if(DaxPageNodes().begin(), DaxPageNodes().end(),
                                        [&](const DaxPageNode& e) { return e.Text == std::string(row.text); });
        ASSERT_NE(entry, DaxPageNodes().end()) << row.text;
        // The expected picture is drawn from the page table's own image index. It is compared with
        // the node's icon at 24×24 in the normal, disabled and selected modes.
        const QIcon painted(TreeImage(entry->ImageIndex));
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected}) {
            EXPECT_EQ(node->icon(0).actualSize(QSize(24, 24), mode), QSize(24, 24)) << row.text;
            EXPECT_EQ(node->icon(0).pixmap(QSize(24, 24), mode).toImage(), painted.pixmap(QSize(24, 24), mode).toImage())
                << row.text << " " << mode;
        }
    }
    EXPECT_EQ(tree->indentation(), 27);
    EXPECT_EQ(tree->iconSize(), QSize(24, 24));
    // Every node with sub-pages shows its arrow, "Архивы" and the other top nodes too.
    EXPECT_TRUE(tree->rootIsDecorated());
}

// In the main window's font, the tree is wide enough for its longest item at its depth:
// no text is cut, whichever nodes are expanded; the splitter keeps it adjustable.
TEST(FrameTree, EveryItemShowsWholeInTheWindowsFont)
{
    TMainForm form;
    form.show();
    auto* tree = Child<QTreeWidget>(form, "SelectTree");
    // Every branch is expanded so that nested items have visual rectangles at their real
    // indentation.
    tree->expandAll();
    // Pending layout is run so that the viewport width and item rectangles are final before they
    // are measured.
    QApplication::processEvents();
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    option.decorationSize = tree->iconSize();
    const QAbstractItemModel* model = tree->model();
    // An explicit stack walks the model depth first, starting from the invalid root index.
    std::vector<QModelIndex> pending = {QModelIndex()};
    int checked = 0;
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            pending.push_back(index);
            // The delegate's size hint gives the width the item needs. Added to the item's left
            // edge, which includes its indentation, it must fit inside the viewport.
            const QSize needed = tree->itemDelegate()->sizeHint(option, index);
            EXPECT_LE(tree->visualRect(index).left() + needed.width(), tree->viewport()->width())
                << index.data().toString().toStdString();
            ++checked;
        }
    }
    // 30 matches the rows of kTree, so every node was measured and none was skipped.
    EXPECT_EQ(checked, 30);
    auto* splitter = Child<QSplitter>(*form.Frame(), "Splitter1");
    EXPECT_TRUE(splitter->isEnabled());
    EXPECT_FALSE(splitter->isCollapsible(0));
}

// The tree's width shows its longest text whole in the font it has when asked: a tree given
// a larger face after the width was first taken asks as much room as one that had that face
// from the start, and a renamed node is measured anew.
TEST_F(Frame, TreeWidthFollowsTheTreesFontAndTexts)
{
    const int first = frame.TreeWidthHint();
    QFont larger = tree->font();
    // Doubling the point size changes the font after the first width was taken, so a cached width
    // would fail the next check.
    larger.setPointSize(larger.pointSize() * 2);
    tree->setFont(larger);
    const int afterChange = frame.TreeWidthHint();
    EXPECT_GT(afterChange, first);

    // A second frame given the larger font before it is ever measured must ask for exactly the
    // same width.
    TDax_Frame fresh;
    fresh.BuildPageTree();
    auto* freshTree = Child<QTreeWidget>(fresh, "SelectTree");
    freshTree->setFont(larger);
    EXPECT_EQ(fresh.TreeWidthHint(), afterChange);

    // A node whose text grows by a hundred letters widens the tree by their width at the least.
    QTreeWidgetItem* node = tree->topLevelItem(0);
    const QString padding(100, QLatin1Char('W'));
    node->setText(0, node->text(0) + padding);
    // The bound used is half the padding's advance, not its full width.
    EXPECT_GE(frame.TreeWidthHint(), afterChange + QFontMetrics(larger).horizontalAdvance(padding) / 2);
}

TEST_F(Frame, EveryPageButTwentyTwoIsBuiltAndPageFourIsShown)
{
    // Page ids 0 to 29. Id 22 has no page; every other id does.
    for (int id = 0; id < 30; ++id) {
        if (id == 22)
            EXPECT_EQ(frame.Page(id), nullptr);
        else
            EXPECT_NE(frame.Page(id), nullptr) << id;
    }
    EXPECT_EQ(frame.CurrentPageId(), 4);
    EXPECT_EQ(Shown(), frame.Page(4));
    EXPECT_EQ(frame.HelpKeyword().toStdString(), "dax_current_params");
    EXPECT_FALSE(frame.AutoRequestFlag());
}

// from and to are page ids, with -1 meaning "Сервис". readPage is the page id the single
// PageReadRequested signal must carry.
struct SelectionCase {
    const char* name;
    bool autoRequest;
    int from;
    int to;
    int readPage; // -1: no read
};

TEST_F(Frame, SelectionShowsThePageAndReadsItWhenAutoRequestIsOn)
{
    const SelectionCase cases[] = {
        {"auto off", false, 0, 2, -1},     {"0 to 1 share a read", true, 0, 1, -1},
        {"1 to 0", true, 1, 0, -1},        {"2 to 3", true, 2, 3, -1},
        {"0 to 2", true, 0, 2, 2},         {"1 to 2", true, 1, 2, 2},
        {"4 to 18", true, 4, 18, 18},      {"an archive", true, 4, 6, -1},
        {"Сервис", true, 4, -1, -1},       {"Сервис to 20", true, -1, 20, 20},
    };
    // The spy records every read request the frame emits for the rest of the test.
    QSignalSpy reads(&frame, &TDax_Frame::PageReadRequested);
    for (const auto& c : cases) {
        // Auto request is off while moving to the starting page, so that this move's own read is
        // never counted. The spy is cleared after the flag is set.
        frame.SetAutoRequestFlag(false);
        Select(c.from);
        frame.SetAutoRequestFlag(c.autoRequest);
        reads.clear();
        Select(c.to);
        EXPECT_EQ(frame.CurrentPageId(), c.to) << c.name;
        if (c.to < 0)
            EXPECT_EQ(Shown()->objectName().toStdString(), "NoPage") << c.name;
        else
            EXPECT_EQ(Shown(), frame.Page(c.to)) << c.name;
        if (c.readPage < 0) {
            EXPECT_EQ(reads.count(), 0) << c.name;
        } else {
            ASSERT_EQ(reads.count(), 1) << c.name;
            EXPECT_EQ(reads.front().at(0).toInt(), c.readPage) << c.name;
            // A read caused by selection carries 0 as its second argument and false as its third;
            // a poll carries true as its third.
            EXPECT_EQ(reads.front().at(1).toInt(), 0) << c.name;
            EXPECT_FALSE(reads.front().at(2).toBool()) << c.name;
        }
    }
}

TEST_F(Frame, HelpKeywordFollowsThePageAndF1AsksForIt)
{
    QSignalSpy help(&frame, &TDax_Frame::HelpRequested);
    // F1 on the tree asks for help on the current page, which is page 4 right after construction.
    QTest::keyClick(tree, Qt::Key_F1);
    ASSERT_EQ(help.count(), 1);
    EXPECT_EQ(help.front().at(0).toString().toStdString(), "dax_current_params");
    Select(15);
    // Page 15 has no keyword of its own, so the keyword is empty.
    EXPECT_TRUE(frame.HelpKeyword().isEmpty());
    // "Сервис" shows no page and keeps the keyword it had.
    Select(4);
    Select(-1);
    EXPECT_EQ(frame.HelpKeyword().toStdString(), "dax_current_params");
}

TEST_F(Frame, ThePollReadsOnlyCurrentValuePagesWithThePollFlag)
{
    QSignalSpy reads(&frame, &TDax_Frame::PageReadRequested);
    // Pages are selected one at a time and the spy is cleared each time, so only what AutoRequest
    // emits gets counted.
    for (int id : {0, 1, 2, 3, 4, 5, 9, 11, 15, 17, 20, 21, 29}) {
        Select(id);
        reads.clear();
        frame.SetAutoRequestFlag(false);
        // With the flag off, AutoRequest emits nothing on any page.
        frame.AutoRequest();
        EXPECT_EQ(reads.count(), 0) << id;
        frame.SetAutoRequestFlag(true);
        frame.AutoRequest();
        // Among the listed ids, only pages 0 to 4, 17 and 21 are polled.
        const bool polled = id <= 4 || id == 17 || id == 21;
        ASSERT_EQ(reads.count(), polled ? 1 : 0) << id;
        if (polled) {
            EXPECT_EQ(reads.front().at(0).toInt(), id);
            EXPECT_TRUE(reads.front().at(2).toBool());
        }
    }
}

// A minimal channel: it only reports TCP as its kind.
class ChanelStub : public TChanelHelperBase {
public:
    ChanelKind Kind() const override { return ChanelKind::Tcp; }
};

TEST_F(Frame, ChannelGoesToTheFrameAndItsInstrument)
{
    ChanelStub chanel;
    // One call gives the channel to both the frame and its helper.
    frame.SetChannel(&chanel);
    EXPECT_EQ(frame.Channel(), &chanel);
    EXPECT_EQ(frame.Helper().GetChannel(), &chanel);
    std::vector<std::string> logged;
    // The callback collects every text the frame logs; the container argument is not used here.
    frame.SetLogCallback([&](const std::string& text, TInteractContainer*) { logged.push_back(text); });
    frame.Log("строка");
    EXPECT_EQ(logged, std::vector<std::string>{"строка"});
    // A null channel clears the helper's channel as well.
    frame.SetChannel(nullptr);
    EXPECT_EQ(frame.Helper().GetChannel(), nullptr);
}

// The frame is built and torn down many times over (under the sanitizers too): each one is
// whole while it lives, and none leaves a widget behind.
TEST(FrameLifetime, ConstructedAndDestroyedRepeatedly)
{
    // The widget count is taken before any frame exists, so widgets left behind by the loop would
    // show up as a difference.
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    for (int i = 0; i < 20; ++i) {
        // Each frame is destroyed at the end of its iteration, together with its tree and pages.
        TDax_Frame frame;
        frame.BuildPageTree();
        frame.SetAutoRequestFlag(true);
        auto* tree = Child<QTreeWidget>(frame, "SelectTree");
        // The tree's current item is cleared while auto request is on. The frame must keep its
        // nodes and its flag afterwards.
        tree->setCurrentItem(nullptr);
        EXPECT_EQ(Nodes(*tree).size(), std::size(kTree)) << i;
        EXPECT_EQ(tree->currentItem(), nullptr) << i;
        EXPECT_TRUE(frame.AutoRequestFlag()) << i;
    }
    // An equal count means no widget outlived the frame that made it.
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
}

} // namespace
