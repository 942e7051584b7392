/*
 * Implements the controls the report windows share: channel-wise colour mixing, a scroll area,
 * plain and button-ended combo boxes, and a font list with recently used entries. TrpScrollWin
 * holds its own range, page and position per axis. Each setter stores a value and pushes it to the
 * Qt scroll bar under the applying_ guard, and only bar moves from outside come back through
 * SetHorzPosition or SetVertPosition. TrpFontComboBox fills its list in PopulateList and reads the
 * recent fonts from the settings. SelectItem, run when the user picks an entry, moves that font to
 * the top and writes the five recent slots back.
 */
#include "rpCtrls.h"

#include "report/core/gui/QtConversions.h"
#include "report/model/rpClass_ini.h"
#include "report/model/rpFontResolver.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

// Integer arithmetic, rounded to nearest by base / 2. Amount 30 uses base 100, so channels 200 and
// 100 give (6000 + 7000 + 50) / 100 = 130. Amount 250 uses base 1000, giving (50000 + 75000 + 500)
// / 1000 = 125.
TColor MixColors(TColor color1, TColor color2, int amount)
{
    // A system colour has no channels of its own, so it is turned into its current RGB before
    // RedPart and the other part functions split it.
    const auto resolve = [](TColor color) {
        const QColor rgb = ToQColor(color);
        return RGBColor(rgb.red(), rgb.green(), rgb.blue());
    };
    const TColor a = IsSystemColor(color1) ? resolve(color1) : color1;
    const TColor b = IsSystemColor(color2) ? resolve(color2) : color2;
    const int base = amount < 100 ? 100 : 1000;
    const auto mix = [&](int x, int y) { return (x * amount + y * (base - amount) + base / 2) / base; };
    return RGBColor(mix(RedPart(a), RedPart(b)), mix(GreenPart(a), GreenPart(b)), mix(BluePart(a), BluePart(b)));
}

int FontCellHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

// --- TrpScrollWin ----------------------------------------------------------------------------

TrpScrollWin::TrpScrollWin(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    // While ApplyHorz or ApplyVert is running, the bar's own valueChanged signals (from setRange
    // clamping or setValue) are not taken back as position changes. Only user or outside moves
    // reach the setters.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!applying_)
            SetHorzPosition(value);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!applying_)
            SetVertPosition(value);
    });
}

void TrpScrollWin::ApplyHorz()
{
    applying_ = true;
    QScrollBar* bar = horizontalScrollBar();
    // The bar runs from 0 to range − page, never below 0: range 1000 with page 300 gives 0..700.
    // The page step is at least 1.
    bar->setRange(0, std::max(0, horzRange_ - horzPage_));
    bar->setPageStep(std::max(1, horzPage_));
    bar->setSingleStep(SmallChange);
    bar->setValue(horzPosition_);
    applying_ = false;
}

void TrpScrollWin::ApplyVert()
{
    applying_ = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, vertRange_ - vertPage_));
    bar->setPageStep(std::max(1, vertPage_));
    bar->setSingleStep(SmallChange);
    bar->setValue(vertPosition_);
    applying_ = false;
}

void TrpScrollWin::SetHorzRange(int value)
{
    horzRange_ = value;
    ApplyHorz();
}

void TrpScrollWin::SetHorzPage(int value)
{
    horzPage_ = value;
    ApplyHorz();
}

void TrpScrollWin::SetVertRange(int value)
{
    vertRange_ = value;
    ApplyVert();
}

void TrpScrollWin::SetVertPage(int value)
{
    vertPage_ = value;
    ApplyVert();
}

void TrpScrollWin::SetHorzPosition(int value)
{
    // Range 500 with page 800 gives min(value, −300), which is then raised to 0. An unchanged
    // position returns without updating the bar or notifying.
    value = std::max(0, std::min(value, horzRange_ - horzPage_));
    if (value == horzPosition_)
        return;
    horzPosition_ = value;
    ApplyHorz();
    HorzScrollChanged();
}

void TrpScrollWin::SetVertPosition(int value)
{
    value = std::max(0, std::min(value, vertRange_ - vertPage_));
    if (value == vertPosition_)
        return;
    vertPosition_ = value;
    ApplyVert();
    VertScrollChanged();
}

void TrpScrollWin::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // After a resize, the viewport's width and height become the pages, so the bars' maxima follow
    // the visible size.
    horzPage_ = viewport()->width();
    vertPage_ = viewport()->height();
    ApplyHorz();
    ApplyVert();
}

// --- TrpComboBox -----------------------------------------------------------------------------

TrpComboBox::TrpComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Text typed in the edit is never added to the list.
    setInsertPolicy(QComboBox::NoInsert);
}

void TrpComboBox::SetReadOnly(bool value)
{
    readOnly_ = value;
    // The flag is kept even when there is no line edit, that is when the box is not editable.
    if (lineEdit() != nullptr)
        lineEdit()->setReadOnly(value);
}

void TrpComboBox::showPopup()
{
    view()->setMinimumWidth(listWidth_ > 0 ? listWidth_ : width());
    QComboBox::showPopup();
}

// --- TrpFontComboBox -------------------------------------------------------------------------

TrpFontComboBox::TrpFontComboBox(QWidget* parent) : QComboBox(parent)
{
    setMaxVisibleItems(12);
    setMinimumWidth(150);
    sample_ = new QLabel(this, Qt::ToolTip);
    sample_->setObjectName(QStringLiteral("rpFontViewForm"));
    sample_->setFixedSize(200, 50);
    sample_->setAlignment(Qt::AlignCenter);
    sample_->setFrameShape(QFrame::Box);
    sample_->setAutoFillBackground(true);
    sample_->hide();
    // Activating an entry is a choice and goes to SelectItem. Highlighting an entry only updates
    // the sample.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { SelectItem(index); });
    connect(this, QOverload<int>::of(&QComboBox::highlighted), this, [this](int index) { ShowSample(itemText(index)); });
    PopulateList();
    if (count() > 0)
        setCurrentIndex(0);
}

TrpFontComboBox::~TrpFontComboBox() = default;

void TrpFontComboBox::PopulateList()
{
    // While updating_ is set, SelectItem returns at once, so refilling the list never rewrites the
    // recent fonts.
    updating_ = true;
    clear();
    numused_ = -1;
    // The families a report draws as themselves on every road, each once by its plain name:
    // all of them TrueType faces.
    for (const QString& family : ReportDrawableFamilies())
        addItem(family, kTrueType);
    for (int i = 0; i < count(); ++i)
        setItemData(i, itemText(i), Qt::ToolTipRole);
    if (ShowMRU) {
        const std::unique_ptr<TrpIniFile> ini = CreateRegistryIniFile(MRURoot);
        // Reads from Font4 down to Font0: each entry is inserted at index 0, so Font0 ends up on
        // top. A name only counts when it is found below the entries already inserted (found >
        // numused_), so a repeated name is skipped. A name the list lacks has its slot blanked in
        // the settings.
        for (int n = 4; n >= 0; --n) {
            const QString name = ini->ReadString(MRUSection, QStringLiteral("Font%1").arg(n), QString());
            const int found = name.isEmpty() ? -1 : findText(name, Qt::MatchExactly);
            if (found > numused_) {
                InsertAtTop(name, ini->ReadInteger(MRUSection, QStringLiteral("FontType%1").arg(n), 0));
                ++numused_;
            } else if (found < 0) {
                ini->WriteString(MRUSection, QStringLiteral("Font%1").arg(n), QString());
                ini->WriteInteger(MRUSection, QStringLiteral("FontType%1").arg(n), 0);
            }
        }
    }
    updating_ = false;
}

void TrpFontComboBox::SelectItem(int index)
{
    // Index 0 is already the top entry, so choosing it changes nothing.
    if (updating_ || index <= 0 || index >= count() || !ShowMRU)
        return;
    const QString name = itemText(index);
    const QVariant type = itemData(index);
    // An entry from the family part is copied to the top and the original stays in place. With
    // five recent entries already (numused_ 4), the one pushed to index 5 is removed. Otherwise
    // the recent part grows by one.
    if (index > numused_) {
        InsertAtTop(name, type);
        if (numused_ > 3)
            removeItem(5);
        else
            ++numused_;
    } else {
        // A font already among the recent entries is moved to the top, and the count stays the
        // same.
        removeItem(index);
        InsertAtTop(name, type);
    }
    setCurrentIndex(0);
    WriteMRU();
}

void TrpFontComboBox::InsertAtTop(const QString& name, const QVariant& type)
{
    insertItem(0, name, type);
    setItemData(0, name, Qt::ToolTipRole);
}

void TrpFontComboBox::WriteMRU()
{
    const std::unique_ptr<TrpIniFile> ini = CreateRegistryIniFile(MRURoot);
    // All five slots are written. Slots past numused_ get an empty name and type 0, so old entries
    // do not come back.
    for (int i = 0; i < 5; ++i) {
        const bool used = i <= numused_;
        ini->WriteString(MRUSection, QStringLiteral("Font%1").arg(i), used ? itemText(i) : QString());
        ini->WriteInteger(MRUSection, QStringLiteral("FontType%1").arg(i), used ? itemData(i).toInt() : 0);
    }
}

void TrpFontComboBox::showPopup()
{
    // As wide as the longest name needs, so that names alike but for their end ("DejaVu Sans
    // Condensed", "DejaVu Serif Condensed") read apart; half the screen at most.
    const QFontMetrics metrics = view()->fontMetrics();
    // Width is the widest name plus the margins, capped at half the screen (600 when there is no
    // screen), and never narrower than the box.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    // The text's margins in its item, the scroll bar, the list's frame and a little air.
    const int margins = 2 * (view()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view()) + 1) +
                        view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view()) +
                        2 * view()->frameWidth() + 8;
    int limit = 600;
    if (const QScreen* screen = this->screen())
        limit = screen->availableGeometry().width() / 2;
    view()->setMinimumWidth(std::max(width(), std::min(widest + margins, limit)));
    QComboBox::showPopup();
    // The list opens on the family in the box (the memo's own), or on nothing: Return, or a
    // click outside, must never set a family the box did not show. Set on the view itself, so
    // that the list taking the focus does not move to its first entry either.
    const int index = currentIndex();
    view()->setCurrentIndex(index >= 0 ? model()->index(index, modelColumn(), rootModelIndex()) : QModelIndex());
    ShowSample(index >= 0 ? itemText(index) : currentText());
    // The sample beside the list, left of it when it would pass the screen's right edge.
    QPoint at = mapToGlobal(QPoint(width() + 1, height()));
    if (QScreen* screen = this->screen(); screen != nullptr && at.x() + sample_->width() > screen->geometry().right())
        at.setX(mapToGlobal(QPoint(0, 0)).x() - sample_->width());
    sample_->move(at);
    sample_->show();
}

void TrpFontComboBox::hidePopup()
{
    sample_->hide();
    QComboBox::hidePopup();
}

void TrpFontComboBox::ShowSample(const QString& family)
{
    QFont font(family);
    // The sample shows the family's name drawn in that family at 18 points.
    font.setPointSize(18);
    sample_->setFont(font);
    sample_->setText(family);
}

// --- TrpComboEdit ----------------------------------------------------------------------------

TrpComboEdit::TrpComboEdit(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setFixedHeight(21);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("Button"));
    button_->setText(QStringLiteral("..."));
    button_->setCursor(Qt::ArrowCursor);
    // Focus moves to the box before the handler runs, so the handler finds the edit focused.
    connect(button_, &QToolButton::clicked, this, [this] {
        setFocus();
        if (OnButtonClick)
            OnButtonClick();
    });
}

bool TrpComboEdit::ButtonEnabled() const
{
    return buttonEnabled_;
}

void TrpComboEdit::SetButtonEnabled(bool value)
{
    buttonEnabled_ = value;
    // The button is enabled only when both its own flag and the box allow it. changeEvent
    // reapplies this rule, so enabling the box again restores the flag's state.
    button_->setEnabled(value && isEnabled());
}

void TrpComboEdit::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        button_->setEnabled(buttonEnabled_ && isEnabled());
}

void TrpComboEdit::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    const int side = height() - 4;
    // The button is a square of height − 4, placed 2 px in from the top and right. At height 21 it
    // is 17 px wide, starting at width − 19 and ending at width − 2.
    button_->setGeometry(width() - height() + 2, 2, side, side);
}

void TrpComboEdit::keyPressEvent(QKeyEvent* event)
{
    // The combo box handles the key first. Ignoring the event afterwards lets it propagate to the
    // parent dialog.
    QComboBox::keyPressEvent(event);
    // Enter and Esc are the dialog's default and cancel keys as well: they go on to the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)
        event->ignore();
}
