/*
 * Runs the relay thread, which owns one TCP connection to the relay server and serves commands
 * handed over through a queue guarded by one mutex. Callers push a command and wait on a condition
 * variable, while the thread takes new commands oldest first, opens connections with a four-step
 * handshake, and sends data packets tagged with a 16-bit sequence number. Incoming status and data
 * packets are matched back to sent commands by that number. Every change to a command is made
 * under the mutex and followed by a notification, so waiters see log texts and results as they
 * come. A stop request makes the thread's waits throw; the thread then fails every queued command
 * and marks itself ended, so later pushes finish at once with no connection.
 */
#include "GprsThread.h"

#include "Sysutil.h"
#include "Texts.h"
#include "platform/ByteStream.h"
#include "platform/Exceptions.h"
#include "platform/SocketCore.h"

#include <algorithm>
#include <cerrno>

#include <netinet/in.h>
#include <poll.h>


namespace {

using SteadyClock = std::chrono::steady_clock;
using platform::Deadline;
using std::chrono::milliseconds;

constexpr size_t kMaxReadsPerPass = 16;   // a flooding server cannot keep the loop from its queue
constexpr milliseconds kIdleWait{1000};  // the idle wait is woken by new commands anyway

// The four-iterator std::equal also compares lengths, so the answer must be exactly the sent
// bytes. Client info and association are accepted this way, as the server echoes them.
bool EchoAccepted(std::span<const uint8_t> sent, std::span<const uint8_t> answer)
{
    return std::equal(sent.begin(), sent.end(), answer.begin(), answer.end());
}

// Takes the unused sent bytes only so that it has the same signature as EchoAccepted and can be
// passed to HandshakeStep.
bool VersionAccepted(std::span<const uint8_t>, std::span<const uint8_t> answer)
{
    return gprs::IsVersionAnswer(answer);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Command and queue records

void TGprsCommandInteract::StoreAnswer(std::span<const uint8_t> payload)
{
    // An answer longer than answer_ is cut to its size, and received_ tells how many bytes were
    // kept.
    const size_t kept = std::min(payload.size(), answer_.size());
    std::copy_n(payload.begin(), kept, answer_.begin());
    received_ = static_cast<int32_t>(kept);
}

void TGprsQueueInteract::Push(TGprsCommandInteract* command)
{
    // Ids come from a counter in the record, so the thread can name a command by id after dropping
    // the lock instead of keeping its pointer.
    command->SetId(nextId_++);
    commands_.push_back(command);
}

TGprsCommandInteract* TGprsQueueInteract::TakeNext(int32_t state) const
{
    // Returns without removing, and the scan runs in push order, so the oldest command in that
    // state is found first.
    for (TGprsCommandInteract* command : commands_)
        if (command->GetState() == state)
            return command;
    return nullptr;
}

TGprsCommandInteract* TGprsQueueInteract::Find(uint64_t id) const
{
    // nullptr once the command has left the queue (finished, expired or given up by its waiter);
    // every by-id helper of the thread then does nothing.
    for (TGprsCommandInteract* command : commands_)
        if (command->GetId() == id)
            return command;
    return nullptr;
}

void TGprsQueueInteract::Remove(const TGprsCommandInteract* command)
{
    // A pointer that is not queued any more is ignored, so removing twice is harmless.
    const auto found = std::find(commands_.begin(), commands_.end(), command);
    if (found != commands_.end())
        commands_.erase(found);
}

void TGprsQueueInteract::Finish(TGprsCommandInteract* command, int32_t code)
{
    // Leaves the command in commands_; each caller erases or removes it itself.
    command->SetError(code);
    command->SetState(TGprsCommandInteract::kStateFinished);
    command->SetDone(true);
}

size_t TGprsQueueInteract::ExpireSent(TGprsCommandInteract::TimePoint now, milliseconds timeout)
{
    // Only an elapsed time strictly above the timeout expires a command. With a timeout of 5000
    // ms, a command 5000 ms after its send still waits, and one 5001 ms after it is finished as
    // lost.
    return std::erase_if(commands_, [&](TGprsCommandInteract* command) {
        if (command->GetState() != TGprsCommandInteract::kStateSent || command->ElapsedSinceSend(now) <= timeout)
            return false;
        Finish(command, kGprsResultLost);
        return true;
    });
}

size_t TGprsQueueInteract::FailBySequence(uint16_t sequence, uint8_t)
{
    // The status byte is not used: any status packet for the sequence rejects every sent command
    // carrying it.
    return std::erase_if(commands_, [&](TGprsCommandInteract* command) {
        if (command->GetState() != TGprsCommandInteract::kStateSent || command->GetSequence() != sequence)
            return false;
        Finish(command, kGprsResultRejected);
        return true;
    });
}

size_t TGprsQueueInteract::CompleteBySequence(uint16_t sequence, std::span<const uint8_t> payload)
{
    // A return of 0 means no sent command has this sequence; ReceivePackets then treats the
    // payload as a late answer.
    return std::erase_if(commands_, [&](TGprsCommandInteract* command) {
        if (command->GetState() != TGprsCommandInteract::kStateSent || command->GetSequence() != sequence)
            return false;
        command->StoreAnswer(payload);
        Finish(command, kGprsResultOk);
        return true;
    });
}

void TGprsQueueInteract::NoteLateAnswer(std::span<const uint8_t> payload)
{
    // Only the oldest sent command gets the payload, and only while it holds fewer than
    // kMaxLateAnswers. With no sent command the payload is dropped.
    for (TGprsCommandInteract* command : commands_) {
        if (command->GetState() == TGprsCommandInteract::kStateSent) {
            if (command->GetLateAnswers().size() < kMaxLateAnswers)
                command->AddLateAnswer(payload);
            return;
        }
    }
}

size_t TGprsQueueInteract::FailSent(int32_t code)
{
    // New commands stay queued; only those whose answers can no longer arrive are finished.
    return std::erase_if(commands_, [&](TGprsCommandInteract* command) {
        if (command->GetState() != TGprsCommandInteract::kStateSent)
            return false;
        Finish(command, code);
        return true;
    });
}

void TGprsQueueInteract::FailAll(int32_t code, const std::string& text)
{
    // Every command, in any state, gets the text and the code, and the queue is then emptied.
    for (TGprsCommandInteract* command : commands_) {
        if (!text.empty())
            command->PushMessage(text);
        Finish(command, code);
    }
    commands_.clear();
}

std::optional<TGprsCommandInteract::TimePoint> TGprsQueueInteract::NextExpiry(milliseconds timeout) const
{
    std::optional<TGprsCommandInteract::TimePoint> earliest;
    for (const TGprsCommandInteract* command : commands_) {
        if (command->GetState() != TGprsCommandInteract::kStateSent)
            continue;
        // The added millisecond matches the strict comparison in ExpireSent: waking at exactly
        // send time plus timeout would find nothing to expire.
        const auto expiry = command->GetSendTime() + timeout + milliseconds(1);
        if (!earliest || expiry < *earliest)
            earliest = expiry;
    }
    return earliest;
}

bool TGprsQueueInteract::AnySent() const
{
    return std::any_of(commands_.begin(), commands_.end(), [](const TGprsCommandInteract* command) {
        return command->GetState() == TGprsCommandInteract::kStateSent;
    });
}

// ---------------------------------------------------------------------------------------
// The hand-over

void GprsCommandQueue::Push(TGprsCommandInteract& command)
{
    {
        std::lock_guard lock(mutex_);
        // Checked under the lock that MarkThreadEnded holds, so a command is either queued before
        // the thread finishes the queue, or finished here.
        if (record_.GetDone()) {
            // The thread has ended: nobody would ever take the command.
            if (!endText_.empty())
                command.PushMessage(endText_);
            command.SetError(kGprsResultNoConnection);
            command.SetState(TGprsCommandInteract::kStateFinished);
            command.SetDone(true);
            return;
        }
        record_.Push(&command);
    }
    // Signalled after the lock is released; the wake handle ends the thread's poll in WaitSocket,
    // WaitForWork or Pause.
    wake_.Signal();
}

int32_t GprsCommandQueue::Wait(TGprsCommandInteract& command, milliseconds bound, const LogFunction& log)
{
    // The deadline is fixed once, so the bound covers the whole wait, time spent logging included.
    const auto deadline = SteadyClock::now() + bound;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (command.MessageCount() > 0) {
            std::vector<std::string> texts;
            while (command.MessageCount() > 0)
                texts.push_back(command.PopMessage());
            // The texts are logged with the mutex released, so a slow log function does not hold
            // up the relay thread. The loop then checks again for new texts before looking at the
            // result.
            lock.unlock();
            if (log)
                for (const std::string& text : texts)
                    log(text);
            lock.lock();
            continue;
        }
        if (command.GetDone())
            return command.GetError();
        // A spurious or early wake-up just goes round the loop again. The command is given up only
        // when the deadline has passed with nothing new.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && !command.GetDone() &&
            command.MessageCount() == 0) {
            // The relay thread is stuck beyond every wait it makes: give the command up. The
            // thread finds it by id only, so it never touches it again.
            record_.Remove(&command);
            command.SetError(kGprsResultLost);
            command.SetState(TGprsCommandInteract::kStateFinished);
            command.SetDone(true);
            return command.GetError();
        }
    }
}

int32_t GprsCommandQueue::Execute(TGprsCommandInteract& command, milliseconds bound, const LogFunction& log)
{
    // After the thread has ended, Push finishes the command at once, and Wait returns its error
    // without blocking.
    Push(command);
    return Wait(command, bound, log);
}

void GprsCommandQueue::RequestStop()
{
    {
        std::lock_guard lock(mutex_);
        // Only sets the flag. The thread acts on it at its next CheckAbort, and the signal makes
        // any current poll reach one soon.
        record_.SetAbort(true);
    }
    wake_.Signal();
}

void GprsCommandQueue::MarkThreadEnded(const std::string& text)
{
    {
        std::lock_guard lock(mutex_);
        // Kept so that commands pushed after this point still receive the reason.
        endText_ = text;
        if (!text.empty())
            record_.PushMessage(text);
        record_.SetError(kGprsResultNoConnection);
        record_.FailAll(kGprsResultNoConnection, text);
        record_.SetDone(true);
    }
    // notify_all, because every caller waiting in Wait must see its command finished.
    changed_.notify_all();
}

bool GprsCommandQueue::ThreadEnded()
{
    std::lock_guard lock(mutex_);
    return record_.GetDone();
}

// ---------------------------------------------------------------------------------------
// The relay connection

GprsClientSocketWrapper::GprsClientSocketWrapper(GprsCommandQueue& queue, const GprsTimings& timings)
    : queue_(queue), timings_(timings)
{
}

GprsClientSocketWrapper::~GprsClientSocketWrapper()
{
    if (socket_)
        socket_->Close();
}

void GprsClientSocketWrapper::Run()
{
    // Never returns normally: the loop ends only by an exception, such as the stop thrown by
    // CheckAbort. Each pass handles all new commands first, then incoming packets, then expiries,
    // and only then sleeps.
    for (;;) {
        CheckAbort();
        while (ProcessNextCommand())
            CheckAbort();
        ReceivePackets();
        ExpireCommands();
        WaitForWork();
    }
}

void GprsClientSocketWrapper::CheckAbort()
{
    bool abort = false;
    {
        std::lock_guard lock(queue_.Mutex());
        abort = queue_.Record().GetAbort();
    }
    if (abort)
        throw platform::Exception(comm::kGprsThreadStopText);
}

bool GprsClientSocketWrapper::ProcessNextCommand()
{
    // Everything the step needs is copied under the lock, and the work is done with the lock
    // released. A waiter may give up meanwhile, so later steps reach the command only by id.
    uint64_t id = 0;
    int32_t kind = 0;
    std::optional<GprsConnectSettings> settings;
    std::vector<uint8_t> request;
    {
        std::lock_guard lock(queue_.Mutex());
        TGprsCommandInteract* command = queue_.Record().TakeNext(TGprsCommandInteract::kStateNew);
        if (!command)
            return false;
        id = command->GetId();
        kind = command->GetKind();
        settings = command->GetSettings();
        const auto bytes = command->GetRequest();
        request.assign(bytes.begin(), bytes.end());
    }

    switch (kind) {
    case TGprsCommandInteract::kOpen:
        // The channel timeout is taken from every open with settings, whether the connection is
        // reused, opened anew or fails.
        if (settings)
            chanelTimeout_ = milliseconds(settings->ChanelTimeout);
        // Reuse needs a live socket and a completed handshake whose settings SameConnection
        // accepts.
        if (socket_ && settings && connected_ && connected_->SameConnection(*settings)) {
            // Already connected for these settings: no second handshake.
        } else if (!settings) {
            SetCommandError(id, kGprsResultRejected);
            LogToCommand(id, comm::kNoChannelParamsText);
        } else {
            // Another server or device ID: the old connection cannot serve it.
            if (socket_)
                DropConnection();
            OpenConnection(id, *settings);
        }
        CompleteCommand(id);
        break;
    case TGprsCommandInteract::kClose:
        if (socket_)
            DropConnection();
        CompleteCommand(id);
        break;
    case TGprsCommandInteract::kSend:
        if (!socket_) {
            SetCommandError(id, kGprsResultNoConnection);
            LogToCommand(id, comm::kChannelNotOpenText);
            CompleteCommand(id);
        } else if (!SendData(id, request)) {
            CompleteCommand(id);
        }
        break;
    default:
        SetCommandError(id, kGprsResultRejected);
        CompleteCommand(id);
        break;
    }
    // True whenever a command was taken, so Run keeps calling until no new command is left.
    return true;
}

void GprsClientSocketWrapper::OpenConnection(uint64_t id, const GprsConnectSettings& settings)
{
    if (!Connect(settings)) {
        // ETIMEDOUT stands in only when the failure left no error code.
        const std::string error = SocketErrorText(ioError_ != 0 ? ioError_ : ETIMEDOUT);
        // Without an address no connection was tried: the error alone says it.
        LogToCommand(id, settings.IPAddress.empty() ? error
                                                    : FormatText(comm::kConnectFailedFormat, settings.IPAddress.c_str(),
                                                                 settings.TcpUdpPort, error.c_str()));
        SetCommandError(id, kGprsResultLost);
        socket_.reset();
        return;
    }
    // Bytes of an earlier connection must not be joined to this one's packets.
    splitter_.Reset();
    if (!OpenSession(id, settings)) {
        socket_.reset();
        return;
    }
    // Set only after the whole handshake, so a failed open never leaves a connection that a later
    // open would reuse.
    connected_ = settings;
}

bool GprsClientSocketWrapper::Connect(const GprsConnectSettings& settings)
{
    socket_ = std::make_unique<TAsyncSocket>();
    // Cleared before anything can fail, so a failed connect leaves nothing marked as connected.
    connected_.reset();
    ioError_ = 0;
    if (!socket_->Open(0, "0", SOCK_STREAM, IPPROTO_TCP)) {
        ioError_ = socket_->LastError();
        return false;
    }
    // One non-blocking connect; the wait below also sees a stop request.
    if (!socket_->ConnectByName(settings.IPAddress, settings.TcpUdpPort)) {
        ioError_ = socket_->LastError();
        return false;
    }
    // A connect that completes at once needs no wait; EINPROGRESS means the result comes later.
    if (socket_->LastError() != EINPROGRESS)
        return true;
    const WaitResult ready = WaitSocket(POLLOUT, Deadline::After(milliseconds(timings_.connectMs)));
    if (ready == WaitResult::TimedOut) {
        ioError_ = ETIMEDOUT;
        return false;
    }
    if (ready == WaitResult::Failed)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR gives the outcome of the non-blocking connect once the socket is writable; a
    // failing getsockopt reports its own errno instead.
    if (::getsockopt(socket_->Handle(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    ioError_ = error;
    return error == 0;
}

void GprsClientSocketWrapper::DropConnection()
{
    if (socket_)
        socket_->Close();
    socket_.reset();
    connected_.reset();
    splitter_.Reset();
    // Sent commands fail because their answers cannot arrive on another connection; new commands
    // stay queued for the next open.
    size_t failed = 0;
    {
        std::lock_guard lock(queue_.Mutex());
        failed = queue_.Record().FailSent(kGprsResultNoConnection);
    }
    if (failed > 0)
        queue_.NotifyChanged();
}

GprsClientSocketWrapper::WaitResult GprsClientSocketWrapper::WaitSocket(short events, const Deadline& deadline)
{
    for (;;) {
        // With no socket the second entry is -1, which poll ignores, so only the wake handle and
        // the deadline end the wait.
        pollfd entries[2] = {{queue_.Wake().Handle(), POLLIN, 0}, {socket_ ? socket_->Handle() : -1, events, 0}};
        const int result = ::poll(entries, 2, deadline.RemainingMs());
        if (result < 0) {
            // An interrupted poll is restarted with the time that remains.
            if (errno == EINTR)
                continue;
            ioError_ = errno;
            return WaitResult::Failed;
        }
        if (entries[0].revents != 0) {
            // New work or the stop request: the work waits for this step, the stop does not.
            queue_.Wake().Clear();
            CheckAbort();
        }
        // Any event counts, POLLERR and POLLHUP included.
        if (entries[1].revents != 0)
            return WaitResult::Ready;   // an error or hang-up shows in the call that follows
        if (deadline.Passed())
            return WaitResult::TimedOut;
    }
}

void GprsClientSocketWrapper::WaitForWork()
{
    Deadline deadline = Deadline::After(kIdleWait);
    {
        std::lock_guard lock(queue_.Mutex());
        // A new command may have arrived while the wake signal was consumed inside a handshake
        // wait, so the queue is checked before sleeping.
        if (queue_.Record().TakeNext(TGprsCommandInteract::kStateNew))
            return;
        if (const auto expiry = queue_.Record().NextExpiry(chanelTimeout_))
            deadline = deadline.Earlier(Deadline(*expiry));
    }
    pollfd entries[2] = {{queue_.Wake().Handle(), POLLIN, 0}, {socket_ ? socket_->Handle() : -1, POLLIN, 0}};
    // A readable socket also ends the wait, so ReceivePackets runs at once. A failed poll only
    // means an earlier pass.
    if (::poll(entries, 2, deadline.RemainingMs()) > 0 && entries[0].revents != 0)
        queue_.Wake().Clear();
}

void GprsClientSocketWrapper::Pause(milliseconds duration)
{
    const Deadline deadline = Deadline::After(duration);
    // A wake signal ends poll early, so the loop goes on until the deadline. New work waits for
    // the pause to end; only a stop cuts it short.
    while (!deadline.Passed()) {
        pollfd entry{queue_.Wake().Handle(), POLLIN, 0};
        if (::poll(&entry, 1, deadline.RemainingMs()) > 0) {
            queue_.Wake().Clear();
            CheckAbort();
        }
    }
}

bool GprsClientSocketWrapper::SendAll(std::span<const uint8_t> bytes)
{
    // One deadline covers the whole message, however many partial sends it takes.
    const Deadline deadline = Deadline::After(milliseconds(timings_.answerMs));
    size_t position = 0;
    while (position < bytes.size()) {
        if (!socket_) {
            ioError_ = ENOTCONN;
            return false;
        }
        const int32_t sent = socket_->Send(bytes.subspan(position), 0);
        // A partial send moves the position on, and the rest is sent in the next round.
        if (sent >= 0) {
            position += static_cast<size_t>(sent);
            continue;
        }
        const int error = socket_->LastError();
        if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
            ioError_ = error;
            return false;
        }
        const WaitResult ready = WaitSocket(POLLOUT, deadline);
        if (ready == WaitResult::TimedOut) {
            ioError_ = ETIMEDOUT;
            return false;
        }
        if (ready == WaitResult::Failed)
            return false;
    }
    return true;
}

// The relay connection as the shared answer loop sees it: every wait also sees a stop request.
class GprsClientSocketWrapper::Stream final : public platform::ByteStream {
public:
    explicit Stream(GprsClientSocketWrapper& connection) : connection_(connection) {}

    Wait WaitReadable(const Deadline& deadline) override
    {
        // Without a socket nothing can arrive, which is reported as a hang-up rather than a wait.
        if (!connection_.socket_)
            return Wait::HungUp;
        switch (connection_.WaitSocket(POLLIN, deadline)) {
        case WaitResult::Ready: return Wait::Ready;
        case WaitResult::TimedOut: return Wait::TimedOut;
        default: return Wait::Failed;
        }
    }

    ReadResult ReadSome(std::span<uint8_t> buffer) override
    {
        const int32_t received = connection_.socket_->Receive(buffer, 0);
        if (received > 0)
            return {Read::Data, static_cast<size_t>(received)};
        if (received == 0)
            return {Read::Closed};   // the server closed
        const int error = connection_.socket_->LastError();
        // A would-block read is reported as Nothing, so the answer loop waits again instead of
        // failing.
        return {error == EAGAIN || error == EWOULDBLOCK || error == EINTR ? Read::Nothing : Read::Failed};
    }

    // The code recorded by the last failed WaitSocket call.
    int Error() const override { return connection_.ioError_; }

private:
    GprsClientSocketWrapper& connection_;
};

size_t GprsClientSocketWrapper::ReceiveAnswer(std::span<uint8_t> buffer, int32_t firstMs, int32_t interMs)
{
    platform::AnswerWaits waits;
    // Negative waits are clamped to zero.
    waits.firstByte = milliseconds(std::max(firstMs, 0));
    waits.interByte = milliseconds(std::max(interMs, 0));
    Stream stream(*this);
    // Only the byte count is used; the bytes themselves are in the buffer passed in.
    return platform::ReceiveAnswer(stream, buffer, waits).count;
}

bool GprsClientSocketWrapper::HandshakeStep(uint64_t id, const char* tryText, std::span<const uint8_t> message,
                                            size_t answerSize,
                                            bool (*accept)(std::span<const uint8_t>, std::span<const uint8_t>),
                                            const char* failText, bool refusalPossible)
{
    constexpr int kTries = 3;
    // The message is copied into sendBuffer_, and the accept function compares the answer against
    // that copy.
    std::copy(message.begin(), message.end(), sendBuffer_.begin());
    const auto sent = std::span<const uint8_t>(sendBuffer_).first(message.size());
    for (int attempt = 0; attempt < kTries; ++attempt) {
        LogToCommand(id, tryText);
        // A late answer to the previous try must not pass for this try's.
        if (attempt > 0)
            socket_->DrainInput();
        size_t received = 0;
        // A failed send leaves received at 0, so it counts as a failed try like a missing answer.
        if (SendAll(sent))
            received = ReceiveAnswer(std::span<uint8_t>(receiveBuffer_).first(answerSize), timings_.answerMs,
                                     timings_.interByteMs);
        const auto answer = std::span<const uint8_t>(receiveBuffer_).first(received);
        // A short answer fails even when its bytes match, because exactly answerSize bytes are
        // required.
        if (received == answerSize && accept(sent, answer))
            return true;
        // A refusal ends the step at once with no further tries, and gives a different error than
        // a missing answer.
        if (refusalPossible && received > 0 && answer[0] == gprs::kDeviceRefused) {
            LogToCommand(id, comm::kDeviceIdUnknownText);
            SetCommandError(id, kGprsResultNoConnection);
            return false;
        }
        // No pause follows the last try. With the default timings a failing step takes at most
        // three answer waits and two pauses of 100 ms, plus its sends.
        if (attempt + 1 < kTries)
            Pause(milliseconds(timings_.retryPauseMs));
    }
    LogToCommand(id, failText);
    SetCommandError(id, kGprsResultLost);
    return false;
}

bool GprsClientSocketWrapper::QueryServerVersion(uint64_t id)
{
    if (!HandshakeStep(id, comm::kServerVersionQueryText, gprs::kVersionQuery, gprs::kVersionAnswerSize,
                       VersionAccepted, comm::kServerVersionFailedText, false))
        return false;
    // Bytes 8 to 11 of the 12-byte answer are the four version bytes, after the leading byte and
    // the seven signature bytes.
    LogToCommand(id, FormatText(comm::kServerVersionFormat, receiveBuffer_[8], receiveBuffer_[9],
                                receiveBuffer_[10], receiveBuffer_[11]));
    return true;
}

bool GprsClientSocketWrapper::SendClientInfo(uint64_t id)
{
    return HandshakeStep(id, comm::kClientInfoText, gprs::kClientInfo, gprs::kClientInfo.size(), EchoAccepted,
                         comm::kClientInfoFailedText, false);
}

bool GprsClientSocketWrapper::AssociateDevice(uint64_t id, const std::optional<GprsConnectSettings>& settings)
{
    if (!settings) {
        SetCommandError(id, kGprsResultRejected);
        LogToCommand(id, comm::kNoChannelParamsText);
        return false;
    }
    // Byte 0x03 and the 16-byte ID field; the server's 17-byte echo confirms the device, and a
    // first byte of 0xFF refuses it.
    const auto message = gprs::AssociationMessage(settings->DeviceID);
    return HandshakeStep(id, comm::kAssociationText, message, message.size(), EchoAccepted,
                         comm::kAssociationFailedText, true);
}

bool GprsClientSocketWrapper::ActivateExchange(uint64_t id)
{
    constexpr int kTries = 2;
    LogToCommand(id, comm::kActivationText);
    // Each try drains input first, so bytes left over from the association cannot pass for the
    // echo. A failed send moves straight to the next try.
    for (int attempt = 0; attempt < kTries && socket_; ++attempt) {
        socket_->DrainInput();
        if (!SendAll(gprs::kActivation))
            continue;
        const size_t received = ReceiveAnswer(std::span<uint8_t>(receiveBuffer_).first(gprs::kActivation.size()),
                                              timings_.answerMs, timings_.interByteMs);
        if (EchoAccepted(gprs::kActivation, std::span<const uint8_t>(receiveBuffer_).first(received)))
            return true;
    }
    // Relay servers are known to forward packets without confirming the activation: the
    // connection counts as open all the same, and the log says that no echo came.
    LogToCommand(id, comm::kActivationUnconfirmedText);
    return true;
}

bool GprsClientSocketWrapper::OpenSession(uint64_t id, const std::optional<GprsConnectSettings>& settings)
{
    // The steps run in this order and stop at the first failure; each failed step has already
    // logged its text and set the error.
    return QueryServerVersion(id) && SendClientInfo(id) && AssociateDevice(id, settings) && ActivateExchange(id);
}

bool GprsClientSocketWrapper::SendData(uint64_t id, std::span<const uint8_t> request)
{
    // Checked before the connection is touched, so an empty or oversized payload is rejected
    // without dropping a working connection.
    if (request.empty() || request.size() > gprs::kMaxPayload) {
        SetCommandError(id, kGprsResultRejected);
        return false;
    }
    // The 16-bit counter wraps from 65535 to 0, and a sequence is used up even if the send fails.
    const uint16_t sequence = sequence_++;
    // Seven bytes longer than the request: a 10-byte request with sequence 5 becomes a 17-byte
    // packet.
    const std::vector<uint8_t> packet = gprs::BuildDataPacket(sequence, request);
    std::copy(packet.begin(), packet.end(), sendBuffer_.begin());
    if (!SendAll(std::span<const uint8_t>(sendBuffer_).first(packet.size()))) {
        SetCommandError(id, kGprsResultNoConnection);
        LogToCommand(id, SocketErrorText(ioError_));
        // A connection that cannot take a packet is no longer usable: the channel counts as
        // closed after this result, so the next open must connect anew.
        DropConnection();
        return false;
    }
    // Answers are read only on this thread, so the sent state is set before any answer to this
    // sequence can be processed. A command whose waiter has gone is simply not found.
    std::lock_guard lock(queue_.Mutex());
    if (TGprsCommandInteract* command = queue_.Record().Find(id)) {
        command->SetState(TGprsCommandInteract::kStateSent);
        command->StampSendTime(SteadyClock::now());
        command->SetSequence(sequence);
    }
    return true;
}

void GprsClientSocketWrapper::ReceivePackets()
{
    std::vector<GprsPacketReport> reports;
    // The socket is non-blocking: reading stops at the first would-block, after 16 reads, or when
    // the connection is dropped, because socket_ is then empty.
    for (size_t read = 0; read < kMaxReadsPerPass && socket_; ++read) {
        const int32_t received = socket_->Receive(receiveBuffer_, 0);
        if (received > 0) {
            // Reports are only collected here. They are applied after the reads, under one lock,
            // and followed by one notification.
            splitter_.Feed(std::span<const uint8_t>(receiveBuffer_).first(static_cast<size_t>(received)), reports);
            continue;
        }
        if (received < 0) {
            const int error = socket_->LastError();
            if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
                break;
        }
        // End of stream or a broken connection: whoever waits on it learns at once.
        DropConnection();
    }
    if (reports.empty())
        return;
    {
        std::lock_guard lock(queue_.Mutex());
        for (const GprsPacketReport& report : reports) {
            // The sequence number alone ties an answer to its request: one that no sent command
            // waits for answers a request already given up, and is dropped.
            if (report.kind == GprsPacketReport::Kind::Status)
                queue_.Record().FailBySequence(report.sequence, report.status);
            else if (queue_.Record().CompleteBySequence(report.sequence, report.payload) == 0)
                queue_.Record().NoteLateAnswer(report.payload);
        }
    }
    queue_.NotifyChanged();
}

void GprsClientSocketWrapper::ExpireCommands()
{
    size_t expired = 0;
    bool waiting = false;
    {
        std::lock_guard lock(queue_.Mutex());
        // Expired commands are removed before the check below, so the splitter is also reset when
        // the last waiting command has just timed out.
        expired = queue_.Record().ExpireSent(SteadyClock::now(), chanelTimeout_);
        waiting = queue_.Record().AnySent();
    }
    // The start of a packet that nobody waits for any more can only hold up the next answer.
    if (!waiting)
        splitter_.Reset();
    if (expired > 0)
        queue_.NotifyChanged();
}

void GprsClientSocketWrapper::SetCommandError(uint64_t id, int32_t code)
{
    std::lock_guard lock(queue_.Mutex());
    // Does nothing if the waiter has given up the command meanwhile.
    if (TGprsCommandInteract* command = queue_.Record().Find(id))
        command->SetError(code);
}

void GprsClientSocketWrapper::LogToCommand(uint64_t id, const std::string& text)
{
    {
        std::lock_guard lock(queue_.Mutex());
        if (TGprsCommandInteract* command = queue_.Record().Find(id))
            command->PushMessage(text);
    }
    // Notifies even without a change, so a waiting caller logs the text while the step is still
    // running.
    queue_.NotifyChanged();
}

void GprsClientSocketWrapper::CompleteCommand(uint64_t id)
{
    {
        std::lock_guard lock(queue_.Mutex());
        TGprsCommandInteract* command = queue_.Record().Find(id);
        if (!command)
            return;
        // The error set by earlier steps is kept; only the state changes to finished. A command
        // that is no longer queued gets no notification.
        queue_.Record().Remove(command);
        command->SetState(TGprsCommandInteract::kStateFinished);
        command->SetDone(true);
    }
    queue_.NotifyChanged();
}

// ---------------------------------------------------------------------------------------
// The thread

GprsThread::GprsThread(GprsCommandQueue& queue, GprsTimings timings)
    : queue_(queue), timings_(timings), thread_([this] { Execute(); })
{
}

GprsThread::~GprsThread()
{
    // The thread is stopped and joined before its members are destroyed, since it uses them.
    Stop();
}

void GprsThread::Stop()
{
    // A second call, or a call after the join, does nothing.
    if (!thread_.joinable())
        return;
    queue_.RequestStop();
    thread_.join();
}

void GprsThread::Execute()
{
    std::string text;
    try {
        // Built inside the try, so its destructor closes the socket before the queue is marked as
        // ended.
        GprsClientSocketWrapper connection(queue_, timings_);
        connection.Run();
    } catch (...) {
        // The connection is closed by now; every caller still waiting must learn it.
        text = platform::CurrentExceptionMessage();
    }
    // Reached on every exit of the thread, so every waiting caller is finished with
    // kGprsResultNoConnection.
    queue_.MarkThreadEnded(text);
}
