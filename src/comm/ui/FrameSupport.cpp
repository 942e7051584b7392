/*
 * Holds the helpers the settings frames share: a strict decimal parser, the red message line, a
 * common form layout and the network address field. The address field and NetAddressTaken work as
 * a pair: a refused text leaves the field blank, and NetAddressTaken turns that blank into a
 * refusal when OK is pressed.
 */
#include "FrameSupport.h"

#include "comm/ChanelHelper.h"
#include "controls/ControlHelpers.h"
#include "controls/RefusingEdit.h"

#include <QFormLayout>
#include <QSpinBox>

#include <charconv>

std::optional<int32_t> StrictNumber(const QString& text, int32_t minimum, int32_t maximum)
{
    const std::string digits = text.trimmed().toStdString();
    if (digits.empty())
        return std::nullopt;
    // Parsed as 64-bit, so a number too large for int32 is refused by the range check rather than
    // by overflow. With range 0..254, "  42 " gives 42; "42x" stops at x and is refused; "+5" is
    // refused by from_chars.
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < minimum || value > maximum)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

FrameMessageLabel::FrameMessageLabel(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("MessageLabel"));
    setWordWrap(true);
    setStyleSheet(QStringLiteral("color: #b00000;"));
    hide();
}

void FrameMessageLabel::Show(const QString& text)
{
    setText(text);
    // An empty text hides the line.
    setVisible(!text.isEmpty());
}

QFormLayout* MakeFrameLayout(QWidget* frame)
{
    auto* layout = new QFormLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return layout;
}

const char* const kNetAddressMessage = "Сетевой адрес должен быть числом от 0 до 254";

QSpinBox* MakeNetAddressEdit(QWidget* parent)
{
    auto* edit = new RefusingEdit<QSpinBox>(parent);
    edit->setObjectName(QStringLiteral("NetAddress"));
    edit->setRange(0, kMaxNetAddr);
    edit->SetRefusalText([] { return QString::fromUtf8(kNetAddressMessage); });
    return edit;
}

bool NetAddressTaken(QSpinBox* edit)
{
    // A field that is not blank already holds a number in 0..kMaxNetAddr, because the spin box
    // range is set to that.
    if (!IsBlank(edit))
        return true;
    edit->setFocus(Qt::OtherFocusReason);
    ShowRefusal(edit, QString::fromUtf8(kNetAddressMessage));
    return false;
}
