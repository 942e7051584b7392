/*
 * Builds the GPRS channel's settings frame. Like the other frames, it edits edited_, a copy of the
 * channel's settings, through params_, and Apply copies that copy back into target_ unless the
 * port or time-out text was refused. The refresh button asks the relay server for its device IDs
 * on a worker thread through QtConcurrent::run. refresh_ then reports completion on the frame's
 * thread to RefreshFinished, which fills the ID list, shows the count or the failure, and emits
 * DeviceListRefreshed. refreshing_ keeps a second query from starting while one is running.
 */
#include "GprsChanelFrame.h"

#include "controls/ControlHelpers.h"
#include "FrameSupport.h"
#include "TcpChanelFrame.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Runs on the worker thread with its own copies of the address and port, so it touches no widget.
// An empty device list from the server is a result, not a failure; a failure gives no list and the
// failure text.
TGprsChanelFrame::RefreshAnswer QueryIds(std::string address, int32_t port)
{
    std::vector<GPRS_UDP_CHANEL_DATA> records;
    std::string failure;
    if (!QueryDeviceList(address, port, records, {}, &failure))
        return {std::nullopt, QString::fromStdString(failure)};
    QStringList ids;
    for (const auto& record : records)
        ids << QString::fromStdString(record.DeviceId());
    return {ids, QString()};
}
} // namespace

const char* const TGprsChanelFrame::kDeviceCountFormat = "Найдено ID приборов: %1";

TGprsChanelFrame::TGprsChanelFrame(TGprsChanelParams* params, QWidget* parent)
    : TChanelSettingsFrame(parent), target_(params), edited_(params != nullptr ? *params : TGprsChanelParams()),
      params_(params != nullptr ? &edited_ : nullptr)
{
    setObjectName(QStringLiteral("GprsChanelFrame"));
    GPRSChanel = new QComboBox(this);
    GPRSChanel->setObjectName(QStringLiteral("GPRSChanel"));
    // The index is stored as GprsChanelType; RefreshIDClick treats any index other than 0 as
    // having no server to ask.
    GPRSChanel->addItems({QStringLiteral("GPRS сервер"), QStringLiteral("Real IP")});
    IPAddress = new QComboBox(this);
    IPAddress->setObjectName(QStringLiteral("IPAddress"));
    IPAddress->setEditable(true);
    IPAddress->setInsertPolicy(QComboBox::NoInsert);
    IPAddress->setMinimumContentsLength(18);
    IPDataPort = new QLineEdit(this);
    IPDataPort->setObjectName(QStringLiteral("IPDataPort"));
    DeviceID = new QComboBox(this);
    DeviceID->setObjectName(QStringLiteral("DeviceID"));
    DeviceID->setEditable(true);
    DeviceID->setInsertPolicy(QComboBox::NoInsert);
    DeviceID->setMinimumContentsLength(16);
    RefreshID = new QPushButton(QStringLiteral("Обновить"), this);
    RefreshID->setAutoDefault(false); // Return in the channel dialog belongs to its OK
    RefreshID->setObjectName(QStringLiteral("RefreshID"));
    RefreshID->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    DeviceCount = new QLabel(this);
    DeviceCount->setObjectName(QStringLiteral("DeviceCount"));
    GprsTimeout = new QLineEdit(this);
    GprsTimeout->setObjectName(QStringLiteral("GprsTimeout"));
    message_ = new FrameMessageLabel(this);

    auto* idRow = new QHBoxLayout;
    idRow->addWidget(DeviceID, 1);
    idRow->addWidget(RefreshID);
    QFormLayout* layout = MakeFrameLayout(this);
    layout->addRow(QStringLiteral("Канал GPRS"), GPRSChanel);
    layout->addRow(QStringLiteral("IP адрес"), IPAddress);
    layout->addRow(QStringLiteral("UDP/TCP порт"), IPDataPort);
    layout->addRow(QStringLiteral("ID прибора"), idRow);
    layout->addRow(QString(), DeviceCount);
    // An empty text hides the count row until a refresh finds devices.
    ShowDeviceCount(QString());
    layout->addRow(QStringLiteral("Таймаут канала, мс"), GprsTimeout);
    layout->addRow(message_);

    // Loaded before the connections below, so filling the controls does not run the handlers.
    LoadFromParams();

    connect(GPRSChanel, &QComboBox::currentIndexChanged, this, &TGprsChanelFrame::GPRSChanelChange);
    connect(IPAddress, &QComboBox::currentTextChanged, this, &TGprsChanelFrame::IPAddressChange);
    connect(IPDataPort, &QLineEdit::textChanged, this, &TGprsChanelFrame::IPDataPortChange);
    connect(DeviceID, &QComboBox::currentTextChanged, this, &TGprsChanelFrame::DeviceIDChange);
    connect(GprsTimeout, &QLineEdit::textChanged, this, &TGprsChanelFrame::GprsTimeoutChange);
    connect(RefreshID, &QPushButton::clicked, this, &TGprsChanelFrame::RefreshIDClick);
    // finished is delivered to this frame's thread, so RefreshFinished may change the widgets.
    connect(&refresh_, &QFutureWatcher<RefreshAnswer>::finished, this,
            &TGprsChanelFrame::RefreshFinished);
}

TGprsChanelFrame::~TGprsChanelFrame()
{
    // A query still under way ends by its own bounded waits; its result is dropped.
    refresh_.disconnect(this);
}

void TGprsChanelFrame::LoadFromParams()
{
    if (!params_)
        return;
    // Any edits not yet applied are dropped before the controls are filled again.
    edited_ = *target_;
    SetComboIndex(GPRSChanel, params_->GprsChanelType);
    QStringList recent;
    for (const auto& address : params_->IPAddressList)
        recent << QString::fromStdString(address);
    // The list is shown in alphabetical order regardless of letter case, not in the order the
    // settings keep.
    recent.sort(Qt::CaseInsensitive);
    IPAddress->clear();
    IPAddress->addItems(recent);
    // Set after the items, so the saved address shows even when the list does not hold it.
    IPAddress->setEditText(QString::fromStdString(params_->IPAddress));
    IPDataPort->setText(QString::number(params_->TcpUdpPort));
    DeviceID->setEditText(QString::fromStdString(params_->DeviceID));
    GprsTimeout->setText(QString::number(params_->ChanelTimeout));
}

bool TGprsChanelFrame::Refreshing() const
{
    return refreshing_;
}

void TGprsChanelFrame::GPRSChanelChange(int)
{
    if (params_)
        params_->GprsChanelType = GetComboIndex(GPRSChanel);
}

void TGprsChanelFrame::IPAddressChange(const QString& text)
{
    if (params_)
        params_->IPAddress = text.trimmed().toStdString();
}

void TGprsChanelFrame::IPDataPortChange(const QString& text)
{
    if (!params_)
        return;
    // A refused port leaves TcpUdpPort at its last accepted value; portRefused_ blocks Apply until
    // the text is valid again.
    const auto port = StrictNumber(text, kMinIpPort, kMaxIpPort);
    portRefused_ = !port;
    if (port)
        params_->TcpUdpPort = *port;
    ShowMessages();
}

void TGprsChanelFrame::DeviceIDChange(const QString& text)
{
    if (params_)
        params_->DeviceID = text.toStdString();
}

void TGprsChanelFrame::GprsTimeoutChange(const QString& text)
{
    if (!params_)
        return;
    // A time-out of 0 is accepted; only text outside 0..kMaxChanelTimeoutMs or not a whole number
    // is refused.
    const auto timeout = StrictNumber(text, 0, kMaxChanelTimeoutMs);
    timeoutRefused_ = !timeout;
    if (timeout)
        params_->ChanelTimeout = *timeout;
    ShowMessages();
}

bool TGprsChanelFrame::Apply()
{
    // When both fields are refused, the focus goes to the port field.
    if (portRefused_ || timeoutRefused_) {
        (portRefused_ ? IPDataPort : GprsTimeout)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (target_ != nullptr)
        *target_ = edited_;
    return true;
}

// Joins every current reason on its own line; with none, the joined text is empty and the line
// hides.
void TGprsChanelFrame::ShowMessages()
{
    QStringList texts;
    if (portRefused_)
        texts << QString::fromUtf8(TTcpChanelFrame::kPortMessage);
    if (timeoutRefused_)
        texts << QString::fromUtf8(TTcpChanelFrame::kTimeoutMessage);
    if (!refreshFailure_.isEmpty())
        texts << refreshFailure_;
    message_->Show(texts.join(QLatin1Char('\n')));
}

void TGprsChanelFrame::RefreshIDClick()
{
    // A click while a query runs is ignored; the button is also disabled then.
    if (refreshing_)
        return;
    // What the last refresh could not do is said until the next one.
    refreshFailure_.clear();
    ShowMessages();
    // "Real IP" has no relay server to ask.
    if (GetComboIndex(GPRSChanel) != 0) {
        SetDeviceList({});
        ShowDeviceCount(QString());
        emit DeviceListRefreshed();
        return;
    }
    // The frame's own texts, not the saved settings: the user may not have opened yet.
    const auto port = StrictNumber(IPDataPort->text(), kMinIpPort, kMaxIpPort);
    // A refused port starts no query; its refusal is already shown by IPDataPortChange.
    if (!port)
        return;
    // The button is off while the server is asked; the focus it had goes to the box that gets
    // the answer, not on to the next field.
    if (RefreshID->hasFocus())
        DeviceID->setFocus(Qt::OtherFocusReason);
    RefreshID->setEnabled(false);
    ShowDeviceCount(QString());
    // Set before the query starts, so no second click can start another before RefreshFinished
    // clears it.
    refreshing_ = true;
    // The address is taken from the box's text, trimmed, just as IPAddressChange stores it.
    refresh_.setFuture(QtConcurrent::run(QueryIds, IPAddress->currentText().trimmed().toStdString(), *port));
}

void TGprsChanelFrame::RefreshFinished()
{
    // The button comes back on before the result is read, so a failed query can be retried at
    // once.
    refreshing_ = false;
    RefreshID->setEnabled(true);
    // Reading the result does not block, since finished means the query has ended.
    const RefreshAnswer answer = refresh_.result();
    const auto& ids = answer.ids;
    // A failed query gives no list, and the box is emptied of items.
    SetDeviceList(ids ? *ids : QStringList());
    // A server that could not be asked leaves the list empty and says why, as the channel
    // itself would on "Открыть".
    ShowDeviceCount(ids ? QString::fromUtf8(kDeviceCountFormat).arg(ids->size()) : QString());
    // Empty after a successful query, which removes an earlier failure from the message line.
    refreshFailure_ = answer.failure;
    ShowMessages();
    emit DeviceListRefreshed();
}

void TGprsChanelFrame::ShowDeviceCount(const QString& text)
{
    DeviceCount->setText(text);
    // The row's label is empty, so hiding the row hides nothing else.
    static_cast<QFormLayout*>(layout())->setRowVisible(DeviceCount, !text.isEmpty());
}

void TGprsChanelFrame::SetDeviceList(const QStringList& ids)
{
    // Kept before clearing, since clear and addItems would replace the edit text.
    const QString typed = DeviceID->currentText();
    QStringList sorted = ids;
    // Sorted with letter case counted, unlike the address list.
    sorted.sort();
    {
        const QSignalBlocker blocker(DeviceID);
        DeviceID->clear();
        DeviceID->addItems(sorted);
        DeviceID->setEditText(typed);
    }
    // An ID typed or kept from the settings stays; an empty box takes the first one listed,
    // and the channel with it.
    if (typed.isEmpty() && !sorted.isEmpty())
        DeviceID->setEditText(sorted.front());
}
