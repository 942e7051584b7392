/*
 * Carries Modbus RTU requests from a TCP connection or a pseudo-terminal to the Simulator and
 * sends its replies back paced like a serial line. ServeStream reads bytes into a RequestFramer,
 * which cuts whole frames by the length their function code implies. Bytes whose length cannot be
 * known are handed over as one frame once the line stays quiet for frameGap. SendReply applies
 * each reply's delay, request time, byte time and split. Both servers run their loops on threads
 * and stop by raising their StopSignal, joining, then closing handles.
 */
#include "Servers.h"

#include "platform/Exceptions.h"
#include "platform/SocketCore.h"

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace daxsim {

namespace {

// Expected length of a frame starting with these bytes: 0 when not yet known, SIZE_MAX when
// the function has no known length.
size_t ExpectedLength(std::span<const uint8_t> bytes)
{
    // The function code is the second byte, so fewer than two bytes cannot say how long the frame
    // is.
    if (bytes.size() < 2)
        return 0;
    switch (bytes[1]) {
    case 0x03:
    case 0x04:
        // Address, function, start (2), count (2) and CRC (2) make 8 bytes.
        return 8;
    case 0x11:
        return 4;
    case 0x41:
        return 9;
    case 0x10:
        // Byte 6 is the data byte count, so 7 header bytes + data + 2 CRC bytes: writing two
        // registers (count 4) gives 13 bytes.
        return bytes.size() < 7 ? 0 : size_t{9} + bytes[6];
    default:
        // An unknown function keeps its bytes pending until the line goes quiet or the buffer
        // overflows.
        return SIZE_MAX;
    }
}

// Sends bytes as a line at the given byte time would deliver them, the first one due at
// `from`. Deadlines are absolute, so rounding a wait never adds up over a long answer.
bool SendPaced(int handle, std::span<const uint8_t> bytes, std::chrono::microseconds byteTime,
               std::chrono::steady_clock::time_point from, const StopSignal& stop)
{
    // With no byte time the whole answer is written at once.
    if (byteTime.count() <= 0)
        return daxrelay::WriteAll(handle, bytes, stop);
    // Chunks of about 2 ms on the line keep the pacing close without a sleep per byte.
    const size_t chunk = std::max<size_t>(1, static_cast<size_t>(2000 / std::max<int64_t>(byteTime.count(), 1)));
    // The chunk size is 2000 µs divided by the byte time: 100 µs per byte gives 20-byte chunks,
    // and anything above 2000 µs gives single bytes.
    for (size_t sent = 0; sent < bytes.size();) {
        const size_t n = std::min(chunk, bytes.size() - sent);
        if (!daxrelay::WriteAll(handle, bytes.subspan(sent, n), stop))
            return false;
        sent += n;
        // Each deadline is measured from `from` by the total bytes sent: 40 bytes at 100 µs are
        // due 4 ms after `from`.
        const auto due = from + byteTime * static_cast<int64_t>(sent);
        // Rounding up never sends early. When sending is behind schedule the wait is not positive
        // and no sleep happens.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        if (wait.count() > 0 && !stop.Sleep(wait))
            return false;
    }
    return true;
}

bool SendReply(Simulator& simulator, int handle, const Reply& reply, const StopSignal& stop)
{
    // An empty reply means silence; it is not counted as sent.
    if (reply.Bytes.empty())
        return true;
    if (reply.DelayMs > 0 && !stop.Sleep(std::chrono::milliseconds(reply.DelayMs)))
        return false;
    // At a line speed the request itself has to cross the line before the instrument answers.
    auto from = std::chrono::steady_clock::now() + reply.RequestTime;
    // `from` is fixed before this sleep, so the pacing deadlines count from the moment the request
    // has crossed the line.
    if (reply.RequestTime.count() > 0) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(reply.RequestTime);
        if (!stop.Sleep(wait))
            return false;
    }
    const std::span<const uint8_t> bytes(reply.Bytes);
    // A SplitAt of 0, or one at or beyond the length, means no split. A 13-byte answer with
    // SplitAt 5 sends 5 bytes, sleeps GapMs, then sends 8.
    const size_t split = reply.SplitAt > 0 && reply.SplitAt < bytes.size() ? reply.SplitAt : bytes.size();
    if (!SendPaced(handle, bytes.first(split), reply.ByteTime, from, stop))
        return false;
    if (split < bytes.size()) {
        if (!stop.Sleep(std::chrono::milliseconds(reply.GapMs)))
            return false;
        // The second part is paced from now, so the gap is not swallowed by deadlines already
        // passed.
        from = std::chrono::steady_clock::now();
        if (!SendPaced(handle, bytes.subspan(split), reply.ByteTime, from, stop))
            return false;
    }
    // The reply is counted only once all of it is written; a stop or a failed write returns before
    // this.
    simulator.NoteReplySent();
    return true;
}

} // namespace

void RequestFramer::Append(std::span<const uint8_t> bytes)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

std::optional<std::vector<uint8_t>> RequestFramer::Take()
{
    const size_t expected = ExpectedLength(pending_);
    // The frame's length is still unknown, belongs to an unknown function, or more bytes are
    // needed.
    if (expected == 0 || expected == SIZE_MAX || pending_.size() < expected) {
        // A runaway stream of unknown frames is cut so that it cannot grow without bound.
        if (pending_.size() > kMaxFrame)
            return TakePending();
        return std::nullopt;
    }
    // Bytes beyond the frame stay pending, so two frames read at once both come out of
    // ServeStream's loop.
    std::vector<uint8_t> frame(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(expected));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(expected));
    return frame;
}

std::vector<uint8_t> RequestFramer::TakePending()
{
    std::vector<uint8_t> frame;
    frame.swap(pending_);
    return frame;
}

void ServeStream(Simulator& simulator, int handle, const StopSignal& stop, std::chrono::milliseconds frameGap)
{
    RequestFramer framer;
    uint8_t buffer[512];
    while (!stop.Raised()) {
        pollfd entries[2] = {{handle, POLLIN, 0}, {stop.Handle(), POLLIN, 0}};
        // With nothing pending the wait has no limit; with bytes pending it lasts frameGap, and
        // expiry means the line went quiet mid-frame.
        const int timeout = framer.Empty() ? -1 : static_cast<int>(frameGap.count());
        // The stop handle is polled too, so raising the stop wakes this wait.
        const int ready = ::poll(entries, 2, timeout);
        if (stop.Raised())
            return;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (ready == 0) {
            // The pending bytes go to Respond as they stand, even when incomplete or of an unknown
            // function.
            const std::vector<uint8_t> frame = framer.TakePending();
            if (!SendReply(simulator, handle, simulator.Respond(frame), stop))
                return;
            continue;
        }
        const ssize_t n = ::read(handle, buffer, sizeof buffer);
        // A read of 0 means the peer closed, which ends serving this handle.
        if (n == 0)
            return;
        if (n < 0) {
            // The pseudo-terminal master is non-blocking, so a poll wake-up without data is
            // retried.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return;
        }
        framer.Append(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
        while (auto frame = framer.Take()) {
            if (!SendReply(simulator, handle, simulator.Respond(*frame), stop))
                return;
        }
    }
}

TcpServer::TcpServer(Simulator& simulator, std::string host, int32_t port)
    : simulator_(simulator), host_(std::move(host)), port_(port)
{
}

TcpServer::~TcpServer()
{
    Stop();
}

void TcpServer::Start()
{
    TAsyncSocket socket;
    if (!socket.Open(port_, host_, SOCK_STREAM, IPPROTO_TCP) || !socket.Listen())
        throw platform::Exception("dax-sim: cannot listen on " + host_ + ":" + std::to_string(port_) + ": " +
                                  SocketErrorText(socket.LastError()));
    // The bound port replaces the asked one, so a request for port 0 reports the port actually
    // chosen.
    port_ = socket.LocalPort();
    // The handle is duplicated so the listener stays open once the socket object is closed.
    listener_ = ::dup(socket.Handle());
    socket.Close();
    if (listener_ < 0)
        throw win_error(errno);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void TcpServer::AcceptLoop()
{
    // A serial gateway passes bytes on as they come off the line: the connections have no
    // Nagle delays.
    daxrelay::AcceptUntilStopped(listener_, stop_, [this](int connection) {
        connections_.Start(connection, [this](int handle) { ServeStream(simulator_, handle, stop_); });
    });
}

void TcpServer::Stop()
{
    // Raising the stop before joining lets the loops leave their waits. The joinable and -1 checks
    // make a second call, such as the destructor's, harmless.
    stop_.Raise();
    if (acceptThread_.joinable())
        acceptThread_.join();
    connections_.JoinAll();
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
}

PtyServer::PtyServer(Simulator& simulator) : simulator_(simulator) {}

PtyServer::~PtyServer()
{
    Stop();
}

void PtyServer::Start()
{
    termios raw{};
    ::cfmakeraw(&raw);
    // CLOCAL ignores modem control lines and CREAD enables the receiver.
    raw.c_cflag |= CLOCAL | CREAD;
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0)
        throw platform::Exception("dax-sim: cannot create a pseudo-terminal: " + platform::SystemErrorText(errno));
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The client opens this slave path, while the server serves the master side.
    slavePath_ = name;
    thread_ = std::thread([this] { ServeStream(simulator_, master_, stop_); });
}

void PtyServer::Stop()
{
    stop_.Raise();
    if (thread_.joinable())
        thread_.join();
    // The handles are closed only after the join, so the serving thread never reads a closed
    // handle.
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
}

} // namespace daxsim
