#pragma once

// Helpers of the window tests: finding children by name, waiting on the event loop, reading
// the main window's console, lights and channel button.
#include "app/DaxFrame.h"
#include "app/MainFrame.h"
#include "controls/GoodTable.h"
#include "platform/Files.h"
#include "presentation/ControlPort.h"
#include "presentation/ExchangeInfo.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace apptest {

// The child of that name and type; a test failure when there is none.
template <typename T>
T* Child(const QObject& root, const char* name)
{
    T* child = root.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(child, nullptr) << "no child " << name;
    return child;
}

// Runs the event loop until the condition holds or the time is up; true when it held.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
{
    return QTest::qWaitFor(condition, static_cast<int>(limit.count()));
}

// The widgets Tab stops at, in the order it walks them from `start` round to it again: shown,
// enabled, taking the focus by Tab, and not handing it to a proxy.
inline std::vector<QWidget*> TabStops(QWidget* start)
{
    std::vector<QWidget*> order;
    QWidget* widget = start;
    do {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) != 0
            && widget->focusProxy() == nullptr)
            order.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != start && widget != nullptr);
    return order;
}

inline QString Console(const TMainForm& form)
{
    return Child<QPlainTextEdit>(form, "ConsoleMemo")->toPlainText();
}

inline QStringList ConsoleLines(const TMainForm& form)
{
    const QString text = Console(form);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

inline QColor LightOf(const TMainForm& form, const char* name)
{
    return Child<QLabel>(form, name)->palette().color(QPalette::Window);
}

// The caption of the open/close button.
inline QString Caption(const TMainForm& form)
{
    return Child<QPushButton>(form, "OpenPort")->text();
}

// The node of a page in the device frame's tree (the frame or a window holding it); none when
// the tree has none.
inline QTreeWidgetItem* PageNode(const QObject& root, int32_t pageId)
{
    auto* tree = Child<QTreeWidget>(root, "SelectTree");
    if (tree == nullptr)
        return nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, TDax_Frame::kPageIdRole).toInt() == pageId)
            return *it;
    return nullptr;
}

// Chooses the page in the tree, as a click does (with auto request on, it is read). A page is
// built when it is first shown: a test reaches the controls of a page the way the user does.
inline void OpenPage(const QObject& root, int32_t pageId)
{
    QTreeWidgetItem* node = PageNode(root, pageId);
    ASSERT_NE(node, nullptr) << "no page " << pageId;
    node->treeWidget()->setCurrentItem(node);
}

// Looks at every page in turn through the tree, then goes back to the page shown before.
inline void OpenEveryPage(const QObject& root)
{
    auto* tree = Child<QTreeWidget>(root, "SelectTree");
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* shown = tree->currentItem();
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        tree->setCurrentItem(*it);
    tree->setCurrentItem(shown);
}

// The state of a control a binding shows, for comparing two frames.
struct Shown {
    std::string name;
    std::string text;
    int32_t value;
    std::optional<ControlDate> date;
    std::optional<ControlTime> time;

    friend bool operator==(const Shown&, const Shown&) = default;
};

inline void PrintTo(const Shown& s, std::ostream* out)
{
    *out << s.name << " \"" << s.text << "\" " << s.value;
}

// Every control the bindings of a group (-1: all groups) show, in binding order.
inline std::vector<Shown> GroupShown(TDax_Frame& frame, int32_t group)
{
    std::vector<Shown> shown;
    frame.Bindings().ForEach(group, [&shown](ExchangeInfo& binding) {
        if (const ControlPort* port = binding.Control())
            shown.push_back({port->ComponentName(), port->Text(), port->Value(), port->Date(), port->Time()});
    });
    return shown;
}

// The bytes of a file (a test failure when it cannot be read).
inline std::vector<uint8_t> FileBytes(const QString& path)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(platform::ReadFileBytes(QFile::encodeName(path).toStdString(), size_t{1} << 30, bytes));
    return bytes;
}

// Everything the frame shows, every page looked at: every bound control, then every caption and
// cell of every grid.
inline std::vector<Shown> Everything(TDax_Frame& frame)
{
    OpenEveryPage(frame);
    std::vector<Shown> shown = GroupShown(frame, -1);
    for (const TGoodTable* grid : frame.findChildren<TGoodTable*>()) {
        const std::string name = grid->objectName().toStdString();
        for (int32_t col = 0; col < grid->GetColCount(); ++col)
            shown.push_back({name + " caption", grid->GetCaptions(col), col, {}, {}});
        for (int32_t row = 0; row < grid->GetRowCount(); ++row)
            for (int32_t col = 0; col < grid->GetColCount(); ++col)
                shown.push_back({name, grid->GetCells(row, col), static_cast<int32_t>(grid->GetCellsTextColor(row, col)),
                                 {}, {}});
    }
    return shown;
}

} // namespace apptest
