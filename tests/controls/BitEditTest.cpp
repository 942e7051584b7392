/*
 * Google Test cases for the bit-flag editors TBitEditComboBox and TBitEditListBox, both used
 * through the TCustomBitEdit interface. The editor shows one small box per named bit, each with a
 * symbol, and the box toggles that bit of a flag word. The tests cover the defaults, the symbol
 * numbering, cell sizes derived from the font, and bits beyond the named items, which stay stored
 * while BitFlags masks them out. They also cover when OnChange is raised, mouse and keyboard
 * editing, and read-only mode. For the combo box's drop-down list, they check where
 * DropDownPosition places it, that it copies the combo's state, and how clicks sent through the
 * window system open and close it.
 */
#include "controls/BitEditComboBox.h"
#include "controls/BitEditListBox.h"

#include <QApplication>
#include <QFrame>
#include <QKeySequence>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// Builds count names, "Бит 0" up to "Бит count-1". Mostly only the count matters; the names also
// make the combo's and the list's item lists comparable.
QStringList Names(int count)
{
    QStringList names;
    for (int bit = 0; bit < count; ++bit)
        names.push_back(QStringLiteral("Бит %1").arg(bit));
    return names;
}

// Joins the symbols shown for every item, bit 0 first; for example, three bits starting at '9'
// give "9AB".
QString AllSymbols(const TCustomBitEdit& edit)
{
    QString symbols;
    for (int bit = 0; bit < edit.ItemCount(); ++bit)
        symbols += edit.BitSymbol(bit);
    return symbols;
}

// The centre of the box drawn at one position of a one-row combo box, computed from the cell
// size alone (the boxes start 2 pixels in, one cell apart).
QPoint BoxCentre(const TCustomBitEdit& edit, int position)
{
    const int size = edit.CellSize();
    // With a cell size of 16, position 2 is at x = 2 + 32 + 8 = 42 and y = 2 + 8 = 10.
    return {2 + position * size + size / 2, 2 + size / 2};
}

TEST(BitEdit, DefaultsNameEightBits)
{
    TBitEditComboBox combo;
    EXPECT_EQ(combo.Items(), QStringList({"Bit 0", "Bit 1", "Bit 2", "Bit 3", "Bit 4", "Bit 5", "Bit 6", "Bit 7"}));
    EXPECT_EQ(combo.FirstBitSym(), '0');
    // A column count of 0 is the single-row layout that the BitEditRows cases with 0 columns use,
    // where Up and Down jump to the first and last item.
    EXPECT_EQ(combo.ButtonWidth(), 18);
    EXPECT_EQ(combo.ColumnCount(), 0);
    EXPECT_EQ(combo.SelectedItem(), 0);
    EXPECT_EQ(combo.BitFlags(), 0u);
}

// One parameter set: the symbol of bit 0, how many bits to name, and the expected run of symbols.
struct SymbolCase {
    char first;
    int count;
    const char* symbols;
};

// Lets Google Test name the case in failure output instead of printing its raw bytes.
void PrintTo(const SymbolCase& c, std::ostream* out)
{
    *out << "first '" << c.first << "', " << c.count << " bits";
}

class BitEditSymbols : public testing::TestWithParam<SymbolCase> {};

TEST_P(BitEditSymbols, RunOnFromTheFirstSymbol)
{
    const SymbolCase& c = GetParam();
    TBitEditComboBox combo;
    combo.SetFirstBitSym(c.first);
    combo.SetItems(Names(c.count));
    EXPECT_EQ(AllSymbols(combo), QString::fromLatin1(c.symbols));
}

// Symbols run on from the first one through the digits into capital letters: '9' is followed by
// 'A', and 36 bits starting at '0' end at 'Z'.
INSTANTIATE_TEST_SUITE_P(Cases, BitEditSymbols,
                         testing::Values(SymbolCase{'1', 16, "123456789ABCDEFG"},
                                         SymbolCase{'0', 36, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                                         SymbolCase{'9', 3, "9AB"}, SymbolCase{'A', 4, "ABCD"}));

TEST(BitEdit, CellSizeFollowsTheFontAndTheBorder)
{
    TBitEditComboBox combo;
    const QFontMetrics metrics(combo.font());
    const int run = metrics.horizontalAdvance(QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // The cell is the larger of the average symbol width (the advance of the 36-symbol run divided
    // by 36, rounded down) and the font height, plus 2. For example, a 360-pixel run and a height
    // of 14 give max(10, 14) + 2 = 16.
    EXPECT_EQ(combo.CellSize(), std::max(run / 36, metrics.height()) + 2);
    combo.SetBitBorder(2);
    // A bit border of 2 adds 4 more pixels, and the box drawn in a cell is 4 pixels narrower than
    // the cell.
    EXPECT_EQ(combo.CellSize(), std::max(run / 36, metrics.height()) + 6);
    EXPECT_EQ(combo.GetBitRect(0).width(), combo.CellSize() - 4);

    // A larger font of its own, or one it takes from its parent: the cells follow, also
    // after they were measured in the font before.
    QFont font = combo.font();
    font.setPointSize(24);
    const QFontMetrics larger(font);
    const int largerRun = larger.horizontalAdvance(QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    const int largerCell = std::max(largerRun / 36, larger.height()) + 2;
    combo.setFont(font);
    // The border of 2 set earlier still counts, hence 4 pixels more than the larger font's plain
    // cell.
    EXPECT_EQ(combo.CellSize(), largerCell + 4);
    QWidget parent;
    auto* child = new TBitEditComboBox(&parent);
    // The child keeps the default border, so only the base 2 pixels are added.
    EXPECT_EQ(child->CellSize(), std::max(run / 36, metrics.height()) + 2);
    parent.setFont(font);
    // The child had already been measured in the smaller font, yet it follows the parent's new
    // font.
    EXPECT_EQ(child->CellSize(), largerCell);
}

TEST(BitEdit, UnnamedBitsStayStoredButAreNotRead)
{
    TBitEditComboBox combo; // 8 items
    // 0x1FF sets bit 8, which the default 8 items do not name, so BitFlags masks it to 0xFF while
    // StoredBitFlags keeps bit 8.
    combo.SetBitFlags(0x1FF);
    EXPECT_EQ(combo.BitFlags(), 0xFFu);
    EXPECT_EQ(combo.StoredBitFlags(), 0x1FFu);

    // Naming 32 bits makes the kept bit 8 readable again without setting it anew.
    combo.SetItems(Names(32));
    EXPECT_EQ(combo.BitFlags(), 0x1FFu);
    combo.SetBitFlags(0xFFFFFFFF);
    EXPECT_EQ(combo.BitFlags(), 0xFFFFFFFFu);
    combo.SetItems({});
    // With no names, nothing is readable, yet all 32 stored bits survive.
    EXPECT_EQ(combo.BitFlags(), 0u);
    EXPECT_EQ(combo.StoredBitFlags(), 0xFFFFFFFFu);
}

TEST(BitEdit, ChangeIsRaisedOncePerNewValueAlsoFromCode)
{
    TBitEditComboBox combo;
    QSignalSpy changes(&combo, &TCustomBitEdit::OnChange);
    combo.SetBitFlags(0x05);
    // Setting the same value again raises nothing.
    combo.SetBitFlags(0x05);
    EXPECT_EQ(changes.count(), 1);
    // Unnamed bits count as a change too: the stored value differs.
    combo.SetBitFlags(0x105);
    EXPECT_EQ(changes.count(), 2);
    // Toggling bit 1 turns 0x105 into 0x107, and BitFlags shows only the named part, 0x07.
    combo.ChangeBitFlag(1);
    EXPECT_EQ(combo.BitFlags(), 0x07u);
    EXPECT_EQ(changes.count(), 3);
    // Bit 8 and bit -1 lie outside the 8 items, so they toggle nothing and raise nothing.
    combo.ChangeBitFlag(8); // no such bit
    combo.ChangeBitFlag(-1);
    EXPECT_EQ(changes.count(), 3);
}

TEST(BitEdit, RenamingKeepsTheValueAndRaisesNothing)
{
    TBitEditComboBox combo;
    combo.SetItems(Names(16));
    combo.SetBitFlags(0xFFE3);
    QSignalSpy changes(&combo, &TCustomBitEdit::OnChange);
    // Five names leave 0xFFE3 & 0x1F = 0x03 visible, and the stored value is untouched.
    combo.SetItems(Names(5));
    EXPECT_EQ(combo.StoredBitFlags(), 0xFFE3u);
    EXPECT_EQ(combo.BitFlags(), 0x03u);
    combo.SetItems({});
    // After passing through an empty list and back to 16 names, the whole stored value is still
    // there, and no change was raised.
    combo.SetItems(Names(16));
    EXPECT_EQ(combo.BitFlags(), 0xFFE3u);
    EXPECT_EQ(changes.count(), 0);
}

TEST(BitEdit, ClickTogglesTheBitUnderThePointer)
{
    TBitEditComboBox combo;
    // The combo is sized to its hint so the boxes lie where BoxCentre computes them.
    combo.resize(combo.sizeHint());
    QSignalSpy changes(&combo, &TCustomBitEdit::OnChange);
    QTest::mouseClick(&combo, Qt::LeftButton, {}, BoxCentre(combo, 2));
    EXPECT_EQ(combo.BitFlags(), 0x04u);
    EXPECT_EQ(combo.SelectedItem(), 2);
    QTest::mouseClick(&combo, Qt::LeftButton, {}, BoxCentre(combo, 2));
    EXPECT_EQ(combo.BitFlags(), 0u);
    EXPECT_EQ(changes.count(), 2);
    // Between the boxes and the button nothing changes.
    QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(combo.SelectedItem(), 2);
}

TEST(BitEdit, InvertedPutsBitZeroLast)
{
    TBitEditComboBox combo; // 8 items
    combo.SetInverted(true);
    combo.resize(combo.sizeHint());
    // With 8 items inverted, bit 0 takes the last position, 7, and position 0 holds bit 7, so a
    // click there sets 0x80 and selects item 7.
    EXPECT_EQ(combo.GetBitRect(0), QRect(BoxCentre(combo, 7) - QPoint(combo.CellSize() / 2, combo.CellSize() / 2),
                                        QSize(combo.CellSize(), combo.CellSize())));
    QTest::mouseClick(&combo, Qt::LeftButton, {}, BoxCentre(combo, 0));
    EXPECT_EQ(combo.BitFlags(), 0x80u);
    EXPECT_EQ(combo.SelectedItem(), 7);
}

// One keyboard case: the grid width (0 for a single row), the item count, the starting cursor, the
// key and the expected cursor.
struct KeyCase {
    int columns;
    int items;
    int from;
    Qt::Key key;
    int to;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.columns << " columns, " << c.items << " items, " << QKeySequence(c.key).toString().toStdString()
         << " from " << c.from;
}

class BitEditRows : public testing::TestWithParam<KeyCase> {};

TEST_P(BitEditRows, ArrowsMoveTheCursor)
{
    const KeyCase& c = GetParam();
    TBitEditComboBox combo;
    combo.SetItems(Names(c.items));
    combo.SetColumnCount(c.columns);
    combo.SetSelectedItem(c.from);
    QSignalSpy changes(&combo, &TCustomBitEdit::OnChange);
    QTest::keyClick(&combo, c.key);
    EXPECT_EQ(combo.SelectedItem(), c.to);
    // Moving the cursor never raises OnChange.
    EXPECT_EQ(changes.count(), 0);
}

// With 4 columns and 10 items, the rows are 0-3, 4-7 and 8-9. Down from 5 lands on 9, and Down
// from 6, which has nothing below it, also lands on the last item, 9. Up from 6 gives 2 and Up
// from 1 gives 0, while Right stops at 9. With 0 columns, Down and Up go to the ends and Left and
// Right move by one.
INSTANTIATE_TEST_SUITE_P(Cases, BitEditRows,
                         testing::Values(KeyCase{4, 10, 5, Qt::Key_Down, 9}, KeyCase{4, 10, 9, Qt::Key_Down, 9},
                                         KeyCase{4, 10, 1, Qt::Key_Up, 0}, KeyCase{4, 10, 6, Qt::Key_Down, 9},
                                         KeyCase{4, 10, 6, Qt::Key_Up, 2}, KeyCase{4, 10, 0, Qt::Key_Up, 0},
                                         KeyCase{4, 10, 5, Qt::Key_Left, 4}, KeyCase{4, 10, 9, Qt::Key_Right, 9},
                                         KeyCase{0, 10, 5, Qt::Key_Down, 9}, KeyCase{0, 10, 5, Qt::Key_Up, 0},
                                         KeyCase{0, 10, 0, Qt::Key_Left, 0}, KeyCase{0, 10, 3, Qt::Key_Right, 4}));

TEST(BitEdit, SpaceTogglesTheBitUnderTheCursor)
{
    TBitEditComboBox combo;
    combo.SetSelectedItem(3);
    QSignalSpy changes(&combo, &TCustomBitEdit::OnChange);
    QTest::keyClick(&combo, Qt::Key_Space);
    EXPECT_EQ(combo.BitFlags(), 0x08u);
    // SetSelectedItem accepts 8, one past the last item, and Space then has no bit to toggle.
    combo.SetSelectedItem(8); // beyond the items: nothing to toggle
    QTest::keyClick(&combo, Qt::Key_Space);
    EXPECT_EQ(combo.BitFlags(), 0x08u);
    EXPECT_EQ(changes.count(), 1);
}

TEST(BitEdit, ReadOnlyMovesTheCursorButNeverTheValue)
{
    TBitEditComboBox combo;
    combo.SetReadOnly(true);
    combo.SetBitFlags(0x21);
    combo.resize(combo.sizeHint());
    QSignalSpy changes(&combo, &TCustomBitEdit::OnChange);
    // In read-only mode a click still moves the cursor to box 5.
    QTest::mouseClick(&combo, Qt::LeftButton, {}, BoxCentre(combo, 5));
    EXPECT_EQ(combo.SelectedItem(), 5);
    QTest::keyClick(&combo, Qt::Key_Space);
    QTest::keyClick(&combo, Qt::Key_Right);
    EXPECT_EQ(combo.SelectedItem(), 6);
    // Space is ignored at both 5 and 6, while the arrows still move the cursor.
    QTest::keyClick(&combo, Qt::Key_Space);
    QTest::keyClick(&combo, Qt::Key_Left);
    QTest::keyClick(&combo, Qt::Key_Left);
    EXPECT_EQ(combo.SelectedItem(), 4);
    EXPECT_EQ(combo.BitFlags(), 0x21u);
    EXPECT_EQ(changes.count(), 0);
}

TEST(BitEdit, ListBoxNamesSelectAndBoxesToggle)
{
    TBitEditListBox list;
    list.SetItems(Names(4));
    // Four rows of one cell each, plus 4 pixels of border.
    list.resize(200, 4 * list.CellSize() + 4);
    QSignalSpy changes(&list, &TCustomBitEdit::OnChange);
    const QRect title = list.GetTitleRect(2);
    // A click on a name only selects; the value and OnChange are untouched.
    QTest::mouseClick(&list, Qt::LeftButton, {}, title.center());
    EXPECT_EQ(list.SelectedItem(), 2);
    EXPECT_EQ(changes.count(), 0);
    QTest::mouseClick(&list, Qt::LeftButton, {}, list.GetBitRect(3).center());
    EXPECT_EQ(list.BitFlags(), 0x08u);
    EXPECT_EQ(list.SelectedItem(), 3);
    // Names start one cell plus 2 pixels in, to the right of the boxes, and each row is one cell
    // high below a 2-pixel margin.
    EXPECT_EQ(title.left(), list.CellSize() + 2);
    EXPECT_EQ(list.GetBitRect(1).top(), list.CellSize() + 2);
}

struct PlacementCase {
    const char* name;
    QRect combo;
    QSize list;
    QRect available;
    QPoint expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.name;
}

class BitEditDropDownPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(BitEditDropDownPlacement, BelowUnlessItWouldPassTheBottom)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(DropDownPosition(c.combo, c.list, c.available), c.expected);
}

// Below the combo the list would end at 724 + 300 = 1024, exactly the bottom, so it stays below.
// From 703 it would end at 1025, so it goes above, to 703 - 300 = 403. Above a task bar the area
// ends at 984, and 922 + 100 = 1022 is too low, so the list goes to 900 - 100 = 800. The last case
// uses a screen that starts at x 1280.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitEditDropDownPlacement,
    testing::Values(PlacementCase{"room below", QRect(100, 100, 150, 22), QSize(200, 300), QRect(0, 0, 1280, 1024), QPoint(100, 122)},
                    PlacementCase{"ends exactly at the bottom", QRect(100, 702, 150, 22), QSize(200, 300),
                                  QRect(0, 0, 1280, 1024), QPoint(100, 724)},
                    PlacementCase{"one pixel too low: above", QRect(100, 703, 150, 22), QSize(200, 300),
                                  QRect(0, 0, 1280, 1024), QPoint(100, 403)},
                    PlacementCase{"above a task bar", QRect(40, 900, 150, 22), QSize(160, 100), QRect(0, 0, 1280, 984),
                                  QPoint(40, 800)},
                    PlacementCase{"second screen", QRect(1400, 50, 150, 22), QSize(160, 100), QRect(1280, 0, 1280, 1024),
                                  QPoint(1400, 72)}));

// A combo box in a window beside a line edit; clicks go through the window system so that the
// pop-up sees them as a user's clicks would reach it.
class BitEditDropDown : public testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window_);
        combo_ = new TBitEditComboBox(&window_);
        combo_->SetItems(Names(5));
        combo_->SetFirstBitSym('1');
        other_ = new QLineEdit(&window_);
        // The list opens below the combo box, so the line edit stands above it.
        layout->addWidget(other_);
        layout->addWidget(combo_);
        layout->addStretch();
        window_.resize(300, 400);
        window_.show();
        // The test stops here if the window never appears, because clicks sent through the window
        // system need a shown window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // Maps a point from the widget's coordinates to the top-level window and clicks there through
    // QWindow, so the pop-up's handling of outside clicks runs. Events are then processed, so the
    // click's effects are visible on return.
    void ClickAt(QWidget* widget, QPoint point)
    {
        QWindow* handle = window_.windowHandle();
        const QPoint inWindow = handle->mapFromGlobal(widget->mapToGlobal(point));
        QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow);
        QApplication::processEvents();
    }

    void ClickButton() { ClickAt(combo_, combo_->GetButtonRect().center()); }

    QWidget window_;
    TBitEditComboBox* combo_ = nullptr;
    QLineEdit* other_ = nullptr;
};

TEST_F(BitEditDropDown, ButtonOpensTheListBelowWithTheComboState)
{
    combo_->SetBitFlags(0x15);
    // A negative cursor opens as item 0 in the list.
    combo_->SetSelectedItem(-3);
    ClickButton();
    ASSERT_TRUE(combo_->IsDroppedDown());
    TBitEditListBox* list = combo_->DropDownList();
    EXPECT_EQ(list->Items(), combo_->Items());
    EXPECT_EQ(list->BitFlags(), 0x15u);
    EXPECT_EQ(list->FirstBitSym(), '1');
    EXPECT_TRUE(list->SingleBorder());
    EXPECT_EQ(list->SelectedItem(), 0);
    EXPECT_TRUE(list->hasFocus());
    // Five rows of one cell each, plus 4 pixels of border.
    EXPECT_EQ(combo_->DropDownWindow()->height(), 5 * combo_->CellSize() + 4);
    // The list's top-left is the combo's bottom-left corner in global coordinates.
    EXPECT_EQ(combo_->DropDownWindow()->geometry().topLeft(), combo_->mapToGlobal(QPoint(0, combo_->height())));
}

TEST_F(BitEditDropDown, ButtonWhileOpenClosesAndDoesNotReopen)
{
    ClickButton();
    ASSERT_TRUE(combo_->IsDroppedDown());
    QSignalSpy changes(combo_, &TCustomBitEdit::OnChange);
    ClickButton();
    EXPECT_FALSE(combo_->IsDroppedDown());
    // The closing press is not given back to the combo box, whose button would reopen the list.
    EXPECT_TRUE(combo_->DropDownWindow()->testAttribute(Qt::WA_NoMouseReplay));
    // Nor was the closing click taken as a click on a box.
    ClickAt(combo_, combo_->GetBitRect(0).center());
    // The only change is this box click; the two button clicks raised none.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(combo_->IsDroppedDown());
    ClickButton();
    EXPECT_TRUE(combo_->IsDroppedDown());
}

TEST_F(BitEditDropDown, ClosedElsewhereTheNextClickOpens)
{
    ClickButton();
    ASSERT_TRUE(combo_->IsDroppedDown());
    // A click on the line edit closes the open list.
    ClickAt(other_, other_->rect().center());
    EXPECT_FALSE(combo_->IsDroppedDown());
    // The closing click is left to be passed on to the control under it (Qt does so where
    // the window system grabbed the mouse for the pop-up).
    EXPECT_FALSE(combo_->DropDownWindow()->testAttribute(Qt::WA_NoMouseReplay));
    ClickButton();
    EXPECT_TRUE(combo_->IsDroppedDown());
}

TEST_F(BitEditDropDown, EscapeCloses)
{
    ClickButton();
    ASSERT_TRUE(combo_->IsDroppedDown());
    // The key goes to the list, which holds the focus while open.
    QTest::keyClick(combo_->DropDownList(), Qt::Key_Escape);
    EXPECT_FALSE(combo_->IsDroppedDown());
}

TEST_F(BitEditDropDown, ListChangesOnlyTheNamedBits)
{
    combo_->SetBitFlags(0xFFE3); // 5 named bits; the rest came from the instrument
    ClickButton();
    ASSERT_TRUE(combo_->IsDroppedDown());
    QSignalSpy changes(combo_, &TCustomBitEdit::OnChange);
    TBitEditListBox* list = combo_->DropDownList();
    QTest::mouseClick(list, Qt::LeftButton, {}, list->GetBitRect(0).center());
    // Toggling bit 0 in the list clears only that bit: 0xFFE3 becomes 0xFFE2, and the unnamed bits
    // 5 and up are kept.
    EXPECT_EQ(combo_->StoredBitFlags(), 0xFFE2u);
    EXPECT_EQ(combo_->BitFlags(), 0x02u);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(BitEditDropDown, OpenListFollowsTheComboWithoutEchoing)
{
    ClickButton();
    ASSERT_TRUE(combo_->IsDroppedDown());
    QSignalSpy changes(combo_, &TCustomBitEdit::OnChange);
    combo_->SetBitFlags(0x1F0A);
    EXPECT_EQ(combo_->DropDownList()->StoredBitFlags(), 0x1F0Au);
    EXPECT_EQ(combo_->StoredBitFlags(), 0x1F0Au);
    // The open list takes the new value without sending it back as a second change.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(BitEditDropDown, OpensAboveWhenTheScreenEndsBelow)
{
    QWidget low;
    auto* combo = new TBitEditComboBox(&low);
    combo->SetItems(Names(20));
    low.resize(200, 40);
    const QRect screen = low.screen()->availableGeometry();
    // The window is placed 60 pixels above the available bottom, too low for a 20-row list below
    // the combo.
    low.move(screen.left() + 10, screen.bottom() - 60);
    low.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&low));
    combo->resize(combo->sizeHint());
    combo->DoDropDown();
    ASSERT_TRUE(combo->IsDroppedDown());
    // The list ends on the row just above the combo's top edge.
    EXPECT_EQ(combo->DropDownWindow()->geometry().bottom() + 1, combo->mapToGlobal(QPoint(0, 0)).y());
    combo->DropDownWindow()->hide();
}

} // namespace
