/*
 * Builds the serial channel's settings frame: a port box, a speed box and a network address field.
 * The fields edit edited_, a copy of the channel's settings taken from target_. Each change
 * handler writes an accepted value into that copy through params_, which is null when no settings
 * were given, and then every handler does nothing. LoadFromParams copies target_ again and fills
 * the controls. Apply copies edited_ back into target_ only when both the speed and the address
 * are accepted.
 */
#include "ComPortChanelFrame.h"

#include "FrameSupport.h"
#include "controls/ControlHelpers.h"
#include "platform/ComPort.h"

#include <QFormLayout>
#include <QSpinBox>

const char* const TComPortChanelFrame::kSpeedMessage =
    "Скорость должна быть одной из: 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200";

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMinimumContentsLength(14);
}

void PortComboBox::showPopup()
{
    RefillPorts();
    QComboBox::showPopup();
}

void PortComboBox::RefillPorts()
{
    const QString typed = currentText();
    // Clearing and refilling would change the current text and fire currentTextChanged, which
    // would write an empty or wrong port name into the settings; blocking keeps the handler out.
    const QSignalBlocker blocker(this);
    clear();
    QStringList ports;
    for (const auto& name : comprt::ComPort::ComList())
        ports << QString::fromStdString(name);
    // The sort is by text, so for example "COM10" comes before "COM2".
    ports.sort();
    addItems(ports);
    setEditText(typed);
}

TComPortChanelFrame::TComPortChanelFrame(TComPortChanelParams* params, QWidget* parent)
    : TChanelSettingsFrame(parent), target_(params), edited_(params != nullptr ? *params : TComPortChanelParams()),
      params_(params != nullptr ? &edited_ : nullptr)
{
    setObjectName(QStringLiteral("ComPortChanelFrame"));
    ComPortCombo = new PortComboBox(this);
    ComPortCombo->setObjectName(QStringLiteral("ComPortCombo"));
    PortSpeed = new QComboBox(this);
    PortSpeed->setObjectName(QStringLiteral("PortSpeed"));
    PortSpeed->setEditable(true);
    PortSpeed->setInsertPolicy(QComboBox::NoInsert);
    PortSpeed->addItems({QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                         QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
                         QStringLiteral("115200")});
    PortSpeed->setCurrentText(QStringLiteral("19200"));
    NetAddress = MakeNetAddressEdit(this);
    message_ = new FrameMessageLabel(this);

    QFormLayout* layout = MakeFrameLayout(this);
    layout->addRow(QStringLiteral("Порт"), ComPortCombo);
    layout->addRow(QStringLiteral("Скорость"), PortSpeed);
    layout->addRow(QStringLiteral("Сетевой адрес"), NetAddress);
    layout->addRow(message_);

    // Done before the connections below, so filling the controls runs none of the change handlers.
    LoadFromParams();

    connect(ComPortCombo, &QComboBox::currentTextChanged, this, &TComPortChanelFrame::ComPortComboChange);
    connect(PortSpeed, &QComboBox::currentTextChanged, this, &TComPortChanelFrame::PortSpeedChange);
    connect(NetAddress, &QSpinBox::valueChanged, this, &TComPortChanelFrame::NetAddressChange);
}

void TComPortChanelFrame::LoadFromParams()
{
    if (!params_)
        return;
    // Any edits not yet applied are dropped. When this runs again later, a control whose text
    // changes fires its handler, which writes the same value back into edited_.
    edited_ = *target_;
    ComPortCombo->RefillPorts();
    // Set after the refill, so a stored port that the system does not list now is still shown.
    ComPortCombo->setEditText(QString::fromStdString(params_->ComPortName));
    PortSpeed->setCurrentText(QString::number(params_->ComPortSpeed));
    NetAddress->setValue(params_->NetAddr);
}

void TComPortChanelFrame::ComPortComboChange(const QString& text)
{
    if (params_)
        params_->ComPortName = text.trimmed().toStdString();
}

void TComPortChanelFrame::PortSpeedChange(const QString& text)
{
    if (!params_)
        return;
    // Text such as "abc" or "200000" fails StrictNumber, and a number in range must still pass
    // IsSupportedSpeed. On refusal, ComPortSpeed keeps the last accepted speed.
    const auto speed = StrictNumber(text, 1, 115200);
    speedRefused_ = !speed || !comprt::ComPort::IsSupportedSpeed(*speed);
    if (speedRefused_) {
        message_->Show(QString::fromUtf8(kSpeedMessage));
        return;
    }
    message_->Show({});
    params_->ComPortSpeed = *speed;
}

bool TComPortChanelFrame::Apply()
{
    // The speed is checked before the address, so when both are refused the focus goes to the
    // speed box.
    if (speedRefused_) {
        PortSpeed->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!NetAddressTaken(NetAddress))
        return false;
    // The whole copy is written, so the port name and the address reach the channel together with
    // the speed.
    if (target_ != nullptr)
        *target_ = edited_;
    return true;
}

void TComPortChanelFrame::NetAddressChange(int value)
{
    // A value typed or stepped to after a refusal gives the field its own range back.
    SettleBlank(NetAddress);
    // A blank field leaves NetAddr at its last accepted value; Apply refuses it anyway through
    // NetAddressTaken.
    if (params_ && !IsBlank(NetAddress))
        params_->NetAddr = value;
}
