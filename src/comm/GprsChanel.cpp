/*
 * Runs the GPRS channel by handing commands to a relay thread through a command queue and waiting
 * for their results, and keeps the channel's settings in the registry. Open and Close each run one
 * command while holding the operation lock, and wait for it to finish. Transact queues its send
 * command first and takes the operation lock only around each log step, so its wait never holds
 * the lock. The endpoint shown in the exchange log is read by Transact and replaced by Open under
 * its own mutex. The channel time-out is an atomic that Open sets and Transact reads. A failed
 * transaction logs a line and returns a count of 0 rather than throwing.
 */
#include "GprsChanel.h"

#include "Sysutil.h"
#include "Texts.h"
#include "platform/Exceptions.h"
#include "platform/RegistryStore.h"

#include <algorithm>

namespace {

// Slack added to every wait bound, on top of the command's own time and the longest open of
// another caller.
constexpr std::chrono::milliseconds kWaitMargin{1000};

} // namespace

void TGprsChanelParams::Load(const platform::RegistryStore& store)
{
    IPAddress = store.ReadString(kRegistryKey, "IPAddress", "");
    DeviceID = store.ReadString(kRegistryKey, "DeviceID", "");
    IPAddressList = TextToLines(store.ReadString(kRegistryKey, "IPAddressList", ""));
    // A stored list longer than kMaxRecentAddresses keeps only its first entries.
    if (IPAddressList.size() > kMaxRecentAddresses)
        IPAddressList.resize(kMaxRecentAddresses);
    // 0 the relay server, 1 "Real IP".
    GprsChanelType = StoredInRange(store.ReadInteger(kRegistryKey, "GprsChanelType", 0), 0, 1, 0);
    TcpUdpPort = StoredInRange(store.ReadInteger(kRegistryKey, "TcpUdpPort", 5100), kMinIpPort, kMaxIpPort, 5100);
    // A stored ChanelTimeout of 700000 is above kMaxChanelTimeoutMs and becomes 6000, while 0 is
    // kept.
    ChanelTimeout = StoredInRange(store.ReadInteger(kRegistryKey, "ChanelTimeout", 6000), 0, kMaxChanelTimeoutMs, 6000);
}

void TGprsChanelParams::Save(platform::RegistryStore& store)
{
    // The current address goes into the recent list before anything is stored, so the list has
    // already changed in memory even when the key cannot be created and nothing is written.
    RememberRecent(IPAddressList, IPAddress, kMaxRecentAddresses);
    if (!store.CreateKey(kRegistryKey))
        return;
    store.WriteString(kRegistryKey, "IPAddress", IPAddress);
    store.WriteString(kRegistryKey, "DeviceID", DeviceID);
    store.WriteString(kRegistryKey, "IPAddressList", LinesToText(IPAddressList));
    store.WriteInteger(kRegistryKey, "GprsChanelType", GprsChanelType);
    store.WriteInteger(kRegistryKey, "TcpUdpPort", TcpUdpPort);
    store.WriteInteger(kRegistryKey, "ChanelTimeout", ChanelTimeout);
}

// The queue is built in the initialiser list before the thread is made in the body, because the
// thread is given a reference to the queue. With useRegistry false, the time-out and endpoint come
// from the defaults.
GprsChanelHelper::GprsChanelHelper(GprsTimings timings, bool useRegistry)
    : useRegistry_(useRegistry), timings_(timings), queue_(std::make_unique<GprsCommandQueue>())
{
    if (useRegistry_)
        params_.Load(platform::RegistryStore::CurrentUser());
    chanelTimeoutMs_.store(params_.ChanelTimeout);
    endpoint_ = params_.DeviceID;
    thread_ = std::make_unique<GprsThread>(*queue_, timings_);
}

GprsChanelHelper::~GprsChanelHelper()
{
    // Stops the relay thread here, while the queue it works on still exists.
    StopThread();
}

void GprsChanelHelper::StopThread()
{
    if (thread_)
        thread_->Stop();
}

// A negative ownMs counts as 0. With a channel time-out of 6000 ms and a longest open of 20000 ms,
// the bound is 6000 + 20000 + 1000 = 27000 ms.
std::chrono::milliseconds GprsChanelHelper::WaitBound(int32_t ownMs) const
{
    // The relay thread ends every command itself; this bound only guards against a thread
    // that could not. Its longest other work is an open of another caller.
    return std::chrono::milliseconds(std::max(ownMs, 0)) + std::chrono::milliseconds(timings_.LongestOpenMs()) +
           kWaitMargin;
}

int32_t GprsChanelHelper::RunCommand(TGprsCommandInteract& command, std::chrono::milliseconds bound,
                                     TInteractContainer* target)
{
    // Texts the queue reports while it executes the command are logged with this call's target.
    return queue_->Execute(command, bound, [this, target](const std::string& text) { Log(text, target); });
}

std::string GprsChanelHelper::Endpoint() const
{
    // Transact reads the endpoint without the operation lock while Open may replace it, so both go
    // through this mutex, and a copy is returned.
    std::lock_guard lock(endpointMutex_);
    return endpoint_;
}

void GprsChanelHelper::Open(TInteractContainer* target)
{
    std::lock_guard lock(operationLock_);
    TGprsCommandInteract command(TGprsCommandInteract::kOpen);
    const GprsConnectSettings settings = params_.ConnectSettings();
    command.SetSettings(settings);
    // An open's bound counts the longest open twice: once for this open and once for another
    // caller's open that may be ahead of it.
    const int32_t result = RunCommand(command, WaitBound(timings_.LongestOpenMs()), target);
    // On failure, the endpoint, the time-out and the stored settings keep their values; only the
    // open flag is cleared.
    if (result != kGprsResultOk) {
        open_.store(false);
        throw platform::Exception(comm::kGprsOpenFailedText);
    }
    {
        std::lock_guard endpointLock(endpointMutex_);
        // The endpoint comes from the settings sent with the command, not from params_ as it may
        // read now.
        endpoint_ = settings.DeviceID;
    }
    // Later transactions wait by the time-out this open was made with.
    chanelTimeoutMs_.store(settings.ChanelTimeout);
    open_.store(true);
    Log(comm::kGprsOpenedText, target);
    if (useRegistry_) {
        platform::RegistryStore store = platform::RegistryStore::CurrentUser();
        params_.Save(store);
    }
}

void GprsChanelHelper::Close(TInteractContainer* target)
{
    std::lock_guard lock(operationLock_);
    TGprsCommandInteract command(TGprsCommandInteract::kClose);
    // The close result is not checked: the channel counts as closed whatever the relay thread
    // answered.
    RunCommand(command, WaitBound(0), target);
    open_.store(false);
    Log(comm::kGprsClosedText, target);
}

int32_t GprsChanelHelper::Transact(std::span<const uint8_t> request, std::span<uint8_t> answer,
                                   TInteractContainer* target)
{
    TGprsCommandInteract command(TGprsCommandInteract::kSend);
    command.SetBuffers(request, answer);
    // The command is queued before the request is logged and without the operation lock, so this
    // wait does not keep Open, Close or other transactions from taking the lock.
    queue_->Push(command);
    const std::string endpoint = Endpoint();
    {
        std::lock_guard lock(operationLock_);
        LogExchange(request, endpoint, ExchangeDirection::Request, target);
    }
    Notify(kNotifyTransmit);

    // The bound is read from the time-out now, so an Open that completes during the wait does not
    // change it.
    const int32_t result = queue_->Wait(command, WaitBound(chanelTimeoutMs_.load()),
                                        [this, target](const std::string& text) { Log(text, target); });
    // Done was seen under the queue's mutex: the relay thread has finished with the command.
    for (const std::vector<uint8_t>& late : command.GetLateAnswers()) {
        std::lock_guard lock(operationLock_);
        LogExchange(late, endpoint, ExchangeDirection::Answer, target);
        Log(comm::kLateAnswerText, target);
    }
    // Only kGprsResultOk sends the receive notice and returns a count. Every other result logs its
    // reason and returns 0.
    switch (result) {
    case kGprsResultOk: {
        // Done was seen under the queue's mutex: the relay thread has finished with the buffer.
        const int32_t received = command.GetReceived();
        Notify(kNotifyReceive);
        std::lock_guard lock(operationLock_);
        LogExchange(answer.first(static_cast<size_t>(received)), endpoint, ExchangeDirection::Answer, target);
        return received;
    }
    case kGprsResultNoConnection:
        // A lost connection clears the open flag that Open set.
        open_.store(false);
        Log(comm::kGprsConnectionLostText, target);
        return 0;
    case kGprsResultRejected:
        Log(comm::kGprsCommandRejectedText, target);
        return 0;
    default:
        Log(comm::kGprsPacketLostText, target);
        return 0;
    }
}
