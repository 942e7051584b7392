/*
 * Builds a form for the TCP channel's address, port, net address and time-out. Each edit writes
 * straight into `edited_` through `params_`; without settings from the channel, `params_` is null
 * and the handlers do nothing. The port and time-out are read strictly. A failure only raises a
 * refusal flag and keeps the last accepted value, and `ShowMessages` lists every raised flag.
 * `Apply` copies `edited_` onto the channel's settings only when no flag is up and the net address
 * is taken. `LoadFromParams` runs before the signals are connected, so the first fill calls no
 * handler.
 */
#include "TcpChanelFrame.h"

#include "FrameSupport.h"
#include "controls/ControlHelpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

const char* const TTcpChanelFrame::kPortMessage = "Порт должен быть числом от 1 до 65535";
const char* const TTcpChanelFrame::kTimeoutMessage = "Таймаут канала должен быть числом от 0 до 600000 мс";

TTcpChanelFrame::TTcpChanelFrame(TTcpChanelParams* params, QWidget* parent)
    : TChanelSettingsFrame(parent), target_(params), edited_(params != nullptr ? *params : TTcpChanelParams()),
      params_(params != nullptr ? &edited_ : nullptr)
{
    setObjectName(QStringLiteral("TcpChanelFrame"));
    IP_Address = new QComboBox(this);
    IP_Address->setObjectName(QStringLiteral("IP_Address"));
    IP_Address->setEditable(true);
    IP_Address->setInsertPolicy(QComboBox::NoInsert);
    IP_Address->setMinimumContentsLength(18);
    IP_Port = new QLineEdit(this);
    IP_Port->setObjectName(QStringLiteral("IP_Port"));
    NetAddress = MakeNetAddressEdit(this);
    TcpTimeout = new QLineEdit(this);
    TcpTimeout->setObjectName(QStringLiteral("TcpTimeout"));
    message_ = new FrameMessageLabel(this);

    QFormLayout* layout = MakeFrameLayout(this);
    layout->addRow(QStringLiteral("IP адрес"), IP_Address);
    layout->addRow(QStringLiteral("Порт"), IP_Port);
    layout->addRow(QStringLiteral("Сетевой адрес"), NetAddress);
    layout->addRow(QStringLiteral("Таймаут канала, мс"), TcpTimeout);
    layout->addRow(message_);

    LoadFromParams();

    connect(IP_Address, &QComboBox::currentTextChanged, this, &TTcpChanelFrame::IP_AddressChange);
    connect(IP_Port, &QLineEdit::textChanged, this, &TTcpChanelFrame::IP_PortChange);
    connect(NetAddress, &QSpinBox::valueChanged, this, &TTcpChanelFrame::NetAddressChange);
    connect(TcpTimeout, &QLineEdit::textChanged, this, &TTcpChanelFrame::TcpTimeoutChange);
}

void TTcpChanelFrame::LoadFromParams()
{
    if (!params_)
        return;
    // A reload drops edits that were never applied. `target_` is non-null here, since `params_` is
    // only set when it is.
    edited_ = *target_;
    QStringList recent;
    for (const auto& address : params_->IPAddressList)
        recent << QString::fromStdString(address);
    // The recent addresses show in case-insensitive order, whatever order they were stored in.
    recent.sort(Qt::CaseInsensitive);
    IP_Address->clear();
    IP_Address->addItems(recent);
    // Set after the items, because adding items to an empty combo makes its first item current and
    // puts that item's text in the edit.
    IP_Address->setEditText(QString::fromStdString(params_->TcpAddress));
    IP_Port->setText(QString::number(params_->TcpPort));
    NetAddress->setValue(params_->NetAddr);
    TcpTimeout->setText(QString::number(params_->TcpTimeout));
}

void TTcpChanelFrame::IP_AddressChange(const QString& text)
{
    if (params_)
        params_->TcpAddress = text.trimmed().toStdString();
}

void TTcpChanelFrame::IP_PortChange(const QString& text)
{
    if (!params_)
        return;
    // A text that is not a whole number from `kMinIpPort` to `kMaxIpPort` gives no value;
    // `TcpPort` then keeps the last good port.
    const auto port = StrictNumber(text, kMinIpPort, kMaxIpPort);
    portRefused_ = !port;
    if (port)
        params_->TcpPort = *port;
    ShowMessages();
}

void TTcpChanelFrame::NetAddressChange(int value)
{
    // A value typed or stepped to after a refusal gives the field its own range back.
    SettleBlank(NetAddress);
    // A net address left blank does not overwrite `NetAddr`.
    if (params_ && !IsBlank(NetAddress))
        params_->NetAddr = value;
}

void TTcpChanelFrame::TcpTimeoutChange(const QString& text)
{
    if (!params_)
        return;
    const auto timeout = StrictNumber(text, 0, kMaxChanelTimeoutMs);
    timeoutRefused_ = !timeout;
    if (timeout)
        params_->TcpTimeout = *timeout;
    ShowMessages();
}

bool TTcpChanelFrame::Apply()
{
    if (portRefused_ || timeoutRefused_) {
        (portRefused_ ? IP_Port : TcpTimeout)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // A net address that is not taken refuses the whole apply, even when the other fields are
    // good.
    if (!NetAddressTaken(NetAddress))
        return false;
    // Without the channel's settings nothing is written, yet the apply still counts as done.
    if (target_ != nullptr)
        *target_ = edited_;
    return true;
}

void TTcpChanelFrame::ShowMessages()
{
    QStringList texts;
    if (portRefused_)
        texts << QString::fromUtf8(kPortMessage);
    if (timeoutRefused_)
        texts << QString::fromUtf8(kTimeoutMessage);
    // Each refusal goes on its own line; with none, the text shown is empty.
    message_->Show(texts.join(QLatin1Char('\n')));
}
