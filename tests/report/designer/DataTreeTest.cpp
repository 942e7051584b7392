/*
 * Runs the data tree form against a report holding two user data sets and one variable, where the
 * second data set throws after listing a field. The tests check the data tab's listing, sorting,
 * field texts and drags, the panel shown when there are no data sets, and the collapsed data sets
 * remembered from one form to the next. They also cover the functions and classes tabs, the
 * check-box panel's defaults, and how the data tab follows the designer's selection. Each test
 * makes its own form, gives it the fixture's report with SetReport and fills it with UpdateItems
 * before reading any tree.
 */
#include "StandInDesigner.h"

#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpDataTree.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_report.h"

#include "platform/Exceptions.h"
#include "SaveScreenshot.h"

#include <QCheckBox>
#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives one field, then fails.
class BrokenDataSet : public TrpUserDataSet {
public:
    // Appends a field before it throws, so the tree has to keep what was listed before the
    // failure: the data tab still shows "First" under Broken.
    void GetFieldList(QStringList& list) override
    {
        list.append(QStringLiteral("First"));
        throw platform::Exception("cannot open");
    }
};

// Texts of the item's direct children only, in tree order; grandchildren are not read.
QStringList Children(QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names.append(item->child(i)->text(0));
    return names;
}

// First item anywhere in the tree whose first column equals text exactly, or null when none does.
QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

class DataTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesignerRuntime::init();
        orders.SetUserName(QStringLiteral("Orders"));
        orders.SetFields({"Total", "Name", "Amount"});
        broken.SetUserName(QStringLiteral("Broken"));
        report.DataSets().Add(&orders);
        report.DataSets().Add(&broken);
        // A variable with the same name as a field of Orders, so the variables tab has its own
        // "Total", whose text is "<Total>" with no data set in front.
        report.Variables().SetValue(QStringLiteral("Total"), Variant(1));
    }
    TrpReport report;
    // Fields are given unsorted (Total, Name, Amount) so that turning sorting on shows in their
    // order.
    TrpUserDataSet orders;
    BrokenDataSet broken;
};

TEST_F(DataTree, DataSetsFieldsSortingAndFieldNames)
{
    TrpDataTreeForm form(nullptr, false);
    form.resize(260, 400);
    form.SetReport(&report);
    form.UpdateItems();
    // The data tab has a single root, and the data sets are its children.
    ASSERT_EQ(form.DataTree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = form.DataTree->topLevelItem(0);
    // Unsorted, the data sets keep the order in which they were added.
    EXPECT_EQ(Children(root), (QStringList{"Orders", "Broken"}));
    EXPECT_EQ(Children(root->child(0)), (QStringList{"Total", "Name", "Amount"}));
    EXPECT_EQ(Children(root->child(1)), QStringList{"First"});
    // Checking the box rebuilds the tree at once, so the root is read again rather than reused.
    // Sorted, Broken comes before Orders, which moves Orders to child 1, and its fields become
    // Amount, Name, Total.
    form.SortCB->setChecked(true);
    root = form.DataTree->topLevelItem(0);
    EXPECT_EQ(Children(root), (QStringList{"Broken", "Orders"}));
    EXPECT_EQ(Children(root->child(1)), (QStringList{"Amount", "Name", "Total"}));

    form.DataTree->setCurrentItem(Find(form.DataTree, QStringLiteral("Name")));
    // A field's text is the data set's user name, a dot, and the field name in double quotes, all
    // inside angle brackets.
    EXPECT_EQ(form.GetFieldName(), QStringLiteral("<Orders.\"Name\">"));
    form.show();
    SaveScreenshot(form, QStringLiteral("datatree-data"));

    // The drag is never executed, so it is held in a unique_ptr. It carries the same text as
    // GetFieldName and names the data tree as its source, which the editors' DragOverFrom and
    // DropFrom check.
    const std::unique_ptr<QDrag> drag(form.CreateFieldDrag());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->mimeData()->text(), QStringLiteral("<Orders.\"Name\">"));
    EXPECT_EQ(drag->source(), form.DataTree);

    form.ShowTab(1);
    form.VariablesTree->setCurrentItem(Find(form.VariablesTree, QStringLiteral("Total")));
    EXPECT_EQ(form.GetFieldName(), QStringLiteral("<Total>"));
    // The top-level item has children and no text of its own, so no drag is made from it.
    form.VariablesTree->setCurrentItem(form.VariablesTree->topLevelItem(0));
    EXPECT_EQ(form.CreateFieldDrag(), nullptr) << "a node with children gives no text";
    EXPECT_NE(Find(form.VariablesTree, QStringLiteral("CopyName#")), nullptr);
    SaveScreenshot(form, QStringLiteral("datatree-variables"));
}

TEST_F(DataTree, NoDataPanel)
{
    TrpReport empty;
    TrpDataTreeForm form(nullptr, false);
    form.SetReport(&empty);
    form.UpdateItems();
    // A report with no data sets shows the no-data panel, and its label opens with a heading
    // followed by a blank line.
    EXPECT_FALSE(form.NoDataPn->isHidden());
    EXPECT_TRUE(form.NoDataL->text().startsWith(QStringLiteral("Нет данных.\n\n")));
}

TEST_F(DataTree, CollapsedDataSetKeptForTheNextDesigner)
{
    {
        TrpDataTreeForm form;
        form.SetReport(&report);
        form.UpdateItems();
        form.DataTree->topLevelItem(0)->child(0)->setExpanded(false);
    }
    EXPECT_EQ(TrpDataTreeForm::CollapsedDataSets(), QStringLiteral("Orders,"));
    TrpDataTreeForm again;
    again.SetReport(&report);
    again.UpdateItems();
    EXPECT_FALSE(again.DataTree->topLevelItem(0)->child(0)->isExpanded());
    // Broken was never collapsed, so it opens expanded: expanded is the default.
    EXPECT_TRUE(again.DataTree->topLevelItem(0)->child(1)->isExpanded());
}

TEST_F(DataTree, FunctionsAndClassesFromTheCatalogue)
{
    // Remembers each object's IsDesigning flag so that the final check can show that filling the
    // functions and classes tabs changes no object's flag.
    std::vector<bool> designing;
    for (TrpComponent* object : report.AllObjects())
        designing.push_back(object->IsDesigning());
    TrpDataTreeForm form(nullptr, false);
    form.resize(300, 500);
    form.SetReport(&report);
    form.UpdateItems();
    form.show();
    form.ShowTab(2);
    QTreeWidgetItem* copy = nullptr;
    QTreeWidgetItem* date = nullptr;
    QTreeWidgetItem* sum = nullptr;
    // Walks every item in the functions tree; for each prefix, the last matching item is the one
    // kept.
    for (QTreeWidgetItemIterator it(form.FunctionsTree); *it; ++it) {
        const QString text = (*it)->text(0);
        if (text.startsWith(QLatin1String("Copy(")))
            copy = *it;
        if (text.startsWith(QLatin1String("Date:")))
            date = *it;
        if (text.startsWith(QLatin1String("SUM(")))
            sum = *it;
    }
    ASSERT_NE(copy, nullptr);
    form.FunctionsTree->setCurrentItem(copy);
    // A function's text is its name with one comma for each gap between parameters: three
    // parameters give "Copy(,,)".
    EXPECT_EQ(form.GetFieldName(), QStringLiteral("Copy(,,)"));
    // The Date item is optional. When it is present, its text starts with "Date:" and yields just
    // "Date", with no parentheses.
    if (date != nullptr) {
        form.FunctionsTree->setCurrentItem(date);
        EXPECT_EQ(form.GetFieldName(), QStringLiteral("Date"));
    }
    ASSERT_NE(sum, nullptr) << "the aggregate category is listed";
    SaveScreenshot(form, QStringLiteral("datatree-functions"));

    form.ShowTab(3);
    QTreeWidgetItem* classes = form.ClassesTree->topLevelItem(0);
    ASSERT_GT(classes->childCount(), 0);
    // Each class starts with a single "more..." placeholder. Expanding it replaces the placeholder
    // with the class's members, and collapsing and expanding again must not add them a second
    // time.
    QTreeWidgetItem* first = classes->child(0);
    EXPECT_EQ(Children(first), QStringList{"more..."});
    first->setExpanded(true);
    const QStringList members = Children(first);
    EXPECT_NE(members, QStringList{"more..."});
    first->setExpanded(false);
    first->setExpanded(true);
    EXPECT_EQ(Children(first), members) << "filled once";
    SaveScreenshot(form, QStringLiteral("datatree-classes"));

    std::vector<bool> after;
    for (TrpComponent* object : report.AllObjects())
        after.push_back(object->IsDesigning());
    EXPECT_EQ(after, designing);
}

TEST_F(DataTree, CheckBoxPanelHiddenWithItsDefaults)
{
    TrpDataTreeForm form(nullptr, false);
    // In a bare form the check-box panel is hidden, with inserting the field on and inserting the
    // caption and sorting off.
    EXPECT_TRUE(form.CBPanel->isHidden());
    EXPECT_TRUE(form.InsFieldCB->isChecked());
    EXPECT_FALSE(form.InsCaptionCB->isChecked());
    EXPECT_FALSE(form.SortCB->isChecked());
    for (QCheckBox* box : {form.InsFieldCB, form.InsCaptionCB, form.SortCB})
        EXPECT_FALSE(box->text().isEmpty());
    EXPECT_EQ(form.InsFieldCB->parentWidget(), form.CBPanel);
}

TEST_F(DataTree, SelectionFollowsTheDesignersOnlySelectedDataSet)
{
    StandInDesigner designer(&report);
    report.SetDesigner(&designer);
    TrpDataTreeForm form(nullptr, false);
    form.SetReport(&report);
    form.UpdateItems();
    QTreeWidgetItem* root = form.DataTree->topLevelItem(0);

    struct Case {
        const char* name;
        std::vector<TrpComponent*> selected;
        QTreeWidgetItem* expected;
    };
    // Only exactly one selected data set moves the current item to that set's node. Two data sets,
    // or none, leave no current item and no selection.
    const Case cases[] = {
        {"one data set", {&orders}, root->child(0)},
        {"the other one", {&broken}, root->child(1)},
        {"two data sets", {&orders, &broken}, nullptr},
        {"nothing", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a field being current, so that the update has something to replace
        // or clear.
        form.DataTree->setCurrentItem(root->child(0)->child(1)); // a field
        designer.SelectedObjects().clear();
        for (TrpComponent* object : c.selected)
            designer.SelectedObjects().emplace_back(object);
        form.UpdateSelection();
        EXPECT_EQ(form.DataTree->currentItem(), c.expected);
        EXPECT_EQ(form.DataTree->selectedItems().size(), c.expected != nullptr ? 1 : 0);
    }

    // Other tabs are left alone.
    designer.SelectedObjects().assign({QPointer<TrpComponent>(&orders)});
    // On the variables tab the current variable stays as it is, even with a single data set
    // selected.
    form.ShowTab(1);
    QTreeWidgetItem* variable = Find(form.VariablesTree, QStringLiteral("Total"));
    form.VariablesTree->setCurrentItem(variable);
    form.UpdateSelection();
    EXPECT_EQ(form.VariablesTree->currentItem(), variable);
    // The report is a fixture member and outlives this local designer, so its designer pointer is
    // cleared before the test returns.
    report.SetDesigner(nullptr);
}

TEST_F(DataTree, FunctionsDeclaredByTheProgramAreListed)
{
    // A function declared with two parameters under the "ctOther" category gives "HeatOf(,)".
    // Counting every item shows it is listed exactly once.
    report.AddFunction(QStringLiteral("function HeatOf(Channel: Integer; Hour: Integer): Double"),
                       QStringLiteral("ctOther"), QStringLiteral("HeatOf description"));
    TrpDataTreeForm form(nullptr, false);
    form.SetReport(&report);
    form.UpdateItems();
    form.ShowTab(2);
    QTreeWidgetItem* heat = nullptr;
    for (QTreeWidgetItemIterator it(form.FunctionsTree); *it; ++it) {
        if ((*it)->text(0).startsWith(QLatin1String("HeatOf(")))
            heat = *it;
    }
    ASSERT_NE(heat, nullptr);
    form.FunctionsTree->setCurrentItem(heat);
    EXPECT_EQ(form.GetFieldName(), QStringLiteral("HeatOf(,)"));
    int copies = 0;
    for (QTreeWidgetItemIterator it(form.FunctionsTree); *it; ++it)
        copies += (*it)->text(0).startsWith(QLatin1String("HeatOf(")) ? 1 : 0;
    EXPECT_EQ(copies, 1);
}

} // namespace
