/*
 * A focusable widget showing one box per item of `items_`, each box standing for one bit of a
 * 32-bit value and marked with a symbol. A click or Space toggles the bit under it unless the
 * widget is read-only; the arrow keys move the selected item. Every bit change goes through
 * `DoChange`, which emits `OnChange`. Box placement comes from `GetBitRect`: painting skips boxes
 * whose rect is empty, and hit tests take the first box holding the point. Setters of the look go
 * through `AssignAndRepaint`, and the cell size is cached until the font changes.
 */
#include "CustomBitEdit.h"
#include "ControlHelpers.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Every symbol a box can show; its average width sizes the boxes.
constexpr const char* kSymbolRun = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The count of characters in `kSymbolRun`: 10 digits and 26 letters.
constexpr int32_t kSymbolRunLength = 36;
constexpr int32_t kDefaultItemCount = 8;
constexpr int32_t kBitsInValue = 32;

} // namespace

TCustomBitEdit::TCustomBitEdit(QWidget* parent) : QWidget(parent)
{
    // Eight items, "Bit 0" to "Bit 7", until `SetItems` replaces them.
    for (int32_t bit = 0; bit < kDefaultItemCount; ++bit)
        items_.push_back(QStringLiteral("Bit %1").arg(bit));
    setFocusPolicy(Qt::StrongFocus);
    // `paintEvent` fills its whole rect first, so Qt need not erase the background before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCustomBitEdit::SetItems(const QStringList& items)
{
    items_ = items;
    update();
}

uint32_t TCustomBitEdit::NamedBitsMask() const
{
    const int32_t count = ItemCount();
    // Shifting by 32 would overflow the 32-bit mask, so 32 or more items name every bit. Five
    // items give (1 << 5) - 1 = 0x1F.
    if (count >= kBitsInValue)
        return 0xFFFFFFFFu;
    return count <= 0 ? 0u : (1u << count) - 1u;
}

uint32_t TCustomBitEdit::BitFlags() const
{
    // Bits past the named items stay in `value_` but never show in `BitFlags`.
    return value_ & NamedBitsMask();
}

void TCustomBitEdit::SetBitFlags(uint32_t value)
{
    // Setting the value it already holds neither repaints nor emits `OnChange`.
    if (value == value_)
        return;
    value_ = value;
    update();
    DoChange();
}

void TCustomBitEdit::ChangeBitFlag(int32_t index)
{
    // An index of 32 or more is refused, since `1u << index` would overflow.
    if (!IsValidIndex(index) || index >= kBitsInValue)
        return;
    value_ ^= 1u << index;
    update();
    DoChange();
}

void TCustomBitEdit::SetSelectedItem(int32_t index)
{
    AssignAndRepaint(selectedItem_, index);
}

void TCustomBitEdit::SetBitBorder(int32_t border)
{
    AssignAndRepaint(bitBorder_, border);
}

void TCustomBitEdit::SetFirstBitSym(char symbol)
{
    AssignAndRepaint(firstBitSym_, symbol);
}

void TCustomBitEdit::SetBitSelectColor(const QColor& color)
{
    AssignAndRepaint(bitSelectColor_, color);
}

void TCustomBitEdit::SetSingleBorder(bool single)
{
    AssignAndRepaint(singleBorder_, single);
}

void TCustomBitEdit::SetInverted(bool inverted)
{
    AssignAndRepaint(inverted_, inverted);
}

void TCustomBitEdit::SetColor(const QColor& color)
{
    AssignAndRepaint(color_, color);
}

int32_t TCustomBitEdit::CellSize() const
{
    // A negative `symbolRoom_` means not yet measured. The room is the run's average width, but no
    // less than the font's height. For example, a run of 252 px gives 7, a height of 15 gives 15,
    // and a `bitBorder_` of 2 gives a cell of 2*2 + 15 + 2 = 21.
    if (symbolRoom_ < 0) {
        const int32_t width = KeptTextAdvance(font(), QString::fromLatin1(kSymbolRun));
        symbolRoom_ = std::max(width / kSymbolRunLength, QFontMetrics(font()).height());
    }
    return 2 * bitBorder_ + symbolRoom_ + 2;
}

void TCustomBitEdit::changeEvent(QEvent* event)
{
    // Its own font or one it takes from its parent.
    if (event->type() == QEvent::FontChange)
        symbolRoom_ = -1;
    QWidget::changeEvent(event);
}

QString TCustomBitEdit::BitSymbol(int32_t index) const
{
    const int first = static_cast<unsigned char>(firstBitSym_);
    int symbol = first + index;
    // The count skips the characters between '9' and 'A'. With `firstBitSym_` '0', index 10 gives
    // ':' (58), and adding 'A' - '9' - 1 = 7 turns it into 'A'. A first symbol past '9' counts on
    // without a skip.
    if (symbol > '9' && first <= '9')
        symbol += 'A' - '9' - 1;
    return QString(QChar::fromLatin1(static_cast<char>(symbol & 0xFF)));
}

QRect TCustomBitEdit::GetBitRect(int32_t) const
{
    return {};
}

int32_t TCustomBitEdit::BitAt(const QPoint& point) const
{
    for (int32_t bit = 0; bit < ItemCount(); ++bit) {
        if (GetBitRect(bit).contains(point))
            return bit;
    }
    return -1;
}

int32_t TCustomBitEdit::PositionIndex(int32_t index) const
{
    // With eight items, index 0 maps to 7; an index past the end clamps to 0.
    return inverted_ ? std::max(ItemCount() - 1 - index, 0) : index;
}

void TCustomBitEdit::DoChange()
{
    emit OnChange();
}

void TCustomBitEdit::DoPaint(QPainter&, const QRect&) {}

bool TCustomBitEdit::DoKeyDown(QKeyEvent* event)
{
    // The old selection decides the result: true only when the selection moved. Space returns
    // false, but `ChangeBitFlag` repaints on its own.
    const int32_t before = selectedItem_;
    switch (event->key()) {
    case Qt::Key_Space:
        if (IsValidIndex(selectedItem_) && !readOnly_)
            ChangeBitFlag(selectedItem_);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // With no selection (-1), Left gives 0. With no items, Right gives -1.
        selectedItem_ = std::max(selectedItem_ - 1, 0);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        selectedItem_ = std::min(selectedItem_ + 1, ItemCount() - 1);
        break;
    default:
        break;
    }
    if (selectedItem_ == before)
        return false;
    update();
    return true;
}

void TCustomBitEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect area = rect();
    painter.fillRect(area, color_);
    if (singleBorder_) {
        painter.setPen(Qt::black);
        // A one-pixel outline is drawn one pixel wider and taller than its rect, hence the -1.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
    } else {
        // A sunken frame: dark above and left, light below and right.
        const QColor dark = palette().color(QPalette::Shadow);
        const QColor light = palette().color(QPalette::Light);
        for (int32_t line = 0; line < 2; ++line) {
            const QRect edge = area.adjusted(line, line, -line, -line);
            painter.setPen(dark);
            painter.drawLine(edge.topLeft(), edge.topRight());
            painter.drawLine(edge.topLeft(), edge.bottomLeft());
            painter.setPen(light);
            painter.drawLine(edge.bottomLeft(), edge.bottomRight());
            painter.drawLine(edge.topRight(), edge.bottomRight());
        }
        // The frame is two lines thick on each side.
        area.adjust(2, 2, -2, -2);
    }
    if (items_.isEmpty())
        return;

    // Boxes are clipped to the inside of the frame so they cannot draw over it.
    painter.setClipRect(area);
    painter.setFont(font());
    // A set bit shows its box in BitSelectColor with outline and symbol inverted, as drawing
    // the box over a white control in XOR would.
    const QColor inverse = QColor::fromRgb(~bitSelectColor_.rgb() & 0xFFFFFF);
    for (int32_t bit = 0; bit < ItemCount(); ++bit) {
        const QRect box = GetBitRect(bit);
        if (box.isEmpty())
            continue;
        // A bit index of 32 or more never shows as set.
        const bool set = bit < kBitsInValue && (value_ >> bit & 1u) != 0;
        if (set)
            painter.fillRect(box, bitSelectColor_);
        const QColor ink = set ? inverse : QColor(Qt::black);
        painter.setPen(ink);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(1, 1, -2, -2));
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, BitSymbol(bit));
    }
    DoPaint(painter, area);
}

void TCustomBitEdit::BasePress(const QPoint& point)
{
    // The press takes focus even when it falls outside every box.
    setFocus(Qt::MouseFocusReason);
    const int32_t bit = BitAt(point);
    if (bit < 0)
        return;
    selectedItem_ = bit;
    // When read-only, the press only moves the selection, so only a repaint is needed;
    // `ChangeBitFlag` repaints on its own.
    if (readOnly_)
        update();
    else
        ChangeBitFlag(bit);
}

void TCustomBitEdit::mousePressEvent(QMouseEvent* event)
{
    BasePress(event->position().toPoint());
}

void TCustomBitEdit::keyPressEvent(QKeyEvent* event)
{
    // `DoKeyDown`'s result is ignored. The five keys it handles are accepted even when nothing
    // changed, so they never reach the parent; any other key goes to `QWidget`.
    DoKeyDown(event);
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        event->accept();
        break;
    default:
        QWidget::keyPressEvent(event);
        break;
    }
}

void TCustomBitEdit::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // `OnSetFocus` slots still see `hasFocus_` at its old value.
    emit OnSetFocus();
    hasFocus_ = true;
    update();
}

void TCustomBitEdit::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    emit OnKillFocus();
    // `update` only schedules the paint, so the paint sees `hasFocus_` already false.
    update();
    hasFocus_ = false;
}
