/*
 * Implements the two socket classes over POSIX non-blocking sockets. TAsyncSocket makes one system
 * call per operation and records errno in lastError_ and an end of stream in peerClosed_.
 * TSyncSocket wraps those calls in poll waits bounded by its first-byte and inter-byte time-outs.
 * For receive and discard it hands a private Stream adapter to the shared ReceiveAnswer and
 * DiscardUntilQuiet loops, which call back WaitReadable and ReadSome. A socket must be made by
 * Open or CreateHandle first: on a closed object the operations return false, -1 or 0 without
 * changing lastError_.
 */
#include "SocketCore.h"

#include "ByteStream.h"
#include "Exceptions.h"
#include "Format.h"
#include "Texts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using platform::Deadline;

// Numeric IPv4 text, as the classic inet_addr reads it ("0" included).
bool ParseIPv4(std::string_view text, in_addr& address)
{
    // inet_aton needs a NUL-terminated string, which a string_view need not be, so the text is
    // copied; a nonzero result means it parsed.
    const std::string copy(text);
    return ::inet_aton(copy.c_str(), &address) != 0;
}

// A negative time-out is clamped to zero, so -5 gives a wait that ends at once instead of a
// deadline in the past.
std::chrono::milliseconds Milliseconds(int32_t value)
{
    return std::chrono::milliseconds(std::max<int32_t>(value, 0));
}

} // namespace

TAsyncSocket::~TAsyncSocket()
{
    if (handle_ >= 0)
        ::close(handle_);
}

bool TAsyncSocket::Open(int32_t localPort, std::string_view localAddress, int type, int protocol)
{
    if (!CreateHandle(type, protocol, AF_INET))
        return false;
    // The bind's error is saved and restored around Close, so a failed Open leaves the object
    // closed and still reports why.
    if (!Bind(localPort, localAddress)) {
        const int error = lastError_;
        Close();
        lastError_ = error;
        return false;
    }
    return true;
}

bool TAsyncSocket::CreateHandle(int type, int protocol, int family)
{
    // Refusing with EISCONN keeps the held descriptor from being overwritten and lost.
    if (handle_ >= 0) {
        lastError_ = EISCONN;
        return false;
    }
    // Non-blocking so every call returns at once; close-on-exec so child processes do not inherit
    // the socket.
    const int handle = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (handle < 0) {
        lastError_ = errno;
        return false;
    }
    handle_ = handle;
    // Clears the closed flag and error left by any earlier socket this object held.
    peerClosed_ = false;
    lastError_ = 0;
    return true;
}

bool TAsyncSocket::Bind(int32_t localPort, std::string_view localAddress)
{
    if (handle_ < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (localPort < 0 || localPort > 65535) {
        lastError_ = EINVAL;
        return false;
    }
    if (localAddress.empty()) {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (!ParseIPv4(localAddress, address.sin_addr)) {
        lastError_ = EINVAL;
        return false;
    }
    address.sin_port = htons(static_cast<uint16_t>(localPort));
    // Port 0 asks the system to choose a free port, so the reuse option is set only for a fixed
    // port.
    if (localPort != 0) {
        // A listener restarted at once must not be refused for the old connection's TIME_WAIT.
        const int on = 1;
        ::setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (::bind(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

bool TAsyncSocket::Listen(int backlog)
{
    if (handle_ < 0)
        return false;
    if (::listen(handle_, backlog) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

bool TAsyncSocket::ConnectByName(std::string_view host, int32_t port)
{
    if (handle_ < 0)
        return false;
    // For example port 0 or 70000, or an empty host, fails here with EINVAL before any lookup.
    if (host.empty() || port < 1 || port > 65535) {
        lastError_ = EINVAL;
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Numeric text skips the lookup; otherwise the first IPv4 result of getaddrinfo is used.
    if (!ParseIPv4(host, address.sin_addr)) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* result = nullptr;
        const std::string name(host);
        // Any lookup failure is reported as kHostNotFound, not as getaddrinfo's own code.
        if (::getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
            if (result)
                ::freeaddrinfo(result);
            lastError_ = kHostNotFound;
            return false;
        }
        // The cast holds because the hints limit results to AF_INET.
        address.sin_addr = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
        ::freeaddrinfo(result);
    }
    return Connect(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

bool TAsyncSocket::Connect(const sockaddr* address, socklen_t length)
{
    if (handle_ < 0)
        return false;
    // A non-blocking connect usually fails with EINPROGRESS; that is returned as true with the
    // code kept, so TSyncSocket::Connect knows to wait.
    if (::connect(handle_, address, length) == 0) {
        lastError_ = 0;
        return true;
    }
    lastError_ = errno;
    return lastError_ == EINPROGRESS;
}

int32_t TAsyncSocket::Send(std::span<const uint8_t> data, int flags)
{
    if (handle_ < 0)
        return -1;
    // May send fewer bytes than given; the count is returned and the caller sends the rest.
    const ssize_t sent = ::send(handle_, data.data(), data.size(), flags | MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
        lastError_ = errno;
        return -1;
    }
    return static_cast<int32_t>(sent);
}

int32_t TAsyncSocket::Receive(std::span<uint8_t> buffer, int flags)
{
    if (handle_ < 0)
        return -1;
    const ssize_t received = ::recv(handle_, buffer.data(), buffer.size(), flags | MSG_DONTWAIT);
    if (received < 0) {
        lastError_ = errno;
        return -1;
    }
    // Zero from a non-empty buffer is the peer's orderly close; a read into an empty buffer also
    // gives zero and is not taken as one.
    if (received == 0 && !buffer.empty())
        peerClosed_ = true;
    return static_cast<int32_t>(received);
}

bool TAsyncSocket::Accept(TAsyncSocket& target)
{
    // A target that already holds a socket would lose its descriptor, so it is refused.
    if (handle_ < 0 || target.handle_ >= 0)
        return false;
    // The accepted socket gets the same non-blocking and close-on-exec flags as one made by
    // CreateHandle.
    const int handle = ::accept4(handle_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (handle < 0) {
        lastError_ = errno;
        return false;
    }
    target.handle_ = handle;
    target.peerClosed_ = false;
    target.lastError_ = 0;
    return true;
}

void TAsyncSocket::Close()
{
    if (handle_ < 0)
        return;
    ::close(handle_);
    // The closed flag and last error stay until CreateHandle or an Accept into this object resets
    // them.
    handle_ = -1;
}

uint32_t TAsyncSocket::BytesAvailable()
{
    if (handle_ < 0)
        return 0;
    int count = 0;
    // FIONREAD reports the bytes queued for reading; a failed query counts as none.
    if (::ioctl(handle_, FIONREAD, &count) != 0 || count < 0)
        return 0;
    return static_cast<uint32_t>(count);
}

int32_t TAsyncSocket::DrainInput()
{
    if (handle_ < 0)
        return 0;
    int32_t dropped = 0;
    uint8_t scrap[512];
    // Reads until no more is queued. For example 1300 waiting bytes are read as 512, 512 and 276;
    // the next read gives EAGAIN, which is not recorded, and 1300 is returned.
    for (;;) {
        const ssize_t received = ::recv(handle_, scrap, sizeof scrap, MSG_DONTWAIT);
        if (received > 0) {
            dropped += static_cast<int32_t>(received);
            continue;
        }
        if (received == 0)
            peerClosed_ = true;
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            lastError_ = errno;
        return dropped;
    }
}

void TAsyncSocket::Shutdown()
{
    // Unlike Close, the descriptor stays valid, so a thread polling it is not left with a number
    // the system may reuse.
    if (handle_ >= 0)
        ::shutdown(handle_, SHUT_RDWR);
}

int32_t TAsyncSocket::LocalPort() const
{
    if (handle_ < 0)
        return 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Anything other than an IPv4 address gives 0 instead of a wrong port.
    if (::getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
        return 0;
    return ntohs(address.sin_port);
}

void TSyncSocket::SetTimeouts(int32_t firstByteTimeoutMs, int32_t interByteTimeoutMs)
{
    firstByteTimeout_ = firstByteTimeoutMs;
    interByteTimeout_ = interByteTimeoutMs;
}

// The connection as the shared answer loops see it.
class TSyncSocket::Stream final : public platform::ByteStream {
public:
    Stream(TSyncSocket& socket, int flags) : socket_(socket), flags_(flags) {}

    Wait WaitReadable(const Deadline& deadline) override
    {
        const int ready = socket_.WaitFor(POLLIN, deadline);
        if (ready > 0)
            return Wait::Ready;   // a hang-up shows as the end of stream in the read
        return ready == 0 ? Wait::TimedOut : Wait::Failed;
    }

    ReadResult ReadSome(std::span<uint8_t> buffer) override
    {
        // The base Receive is named explicitly because TSyncSocket::Receive would run
        // ReceiveAnswer again instead of making one non-blocking read.
        const int32_t received = socket_.TAsyncSocket::Receive(buffer, flags_);
        if (received > 0)
            return {Read::Data, static_cast<size_t>(received)};
        if (received == 0)
            return {Read::Closed};
        const int error = socket_.LastError();
        // A read that finds nothing or is interrupted becomes Nothing, so the loop waits again
        // instead of failing.
        return {error == EAGAIN || error == EWOULDBLOCK || error == EINTR ? Read::Nothing : Read::Failed};
    }

    int Error() const override { return socket_.LastError(); }

private:
    TSyncSocket& socket_;
    int flags_;
};

int TSyncSocket::WaitFor(short events, const Deadline& deadline)
{
    for (;;) {
        // The descriptor and remaining time are taken anew on each pass, so retries after EINTR do
        // not stretch the total wait.
        pollfd entry{Handle(), events, 0};
        const int result = ::poll(&entry, 1, deadline.RemainingMs());
        if (result > 0)
            return 1;
        // poll can give up just short of the deadline; the loop then polls again for what remains.
        if (result == 0) {
            if (deadline.Passed())
                return 0;
            continue;
        }
        if (errno != EINTR) {
            SetLastError(errno);
            return -1;
        }
    }
}

bool TSyncSocket::Connect(const sockaddr* address, socklen_t length)
{
    if (!TAsyncSocket::Connect(address, length))
        return false;
    if (LastError() != EINPROGRESS)
        return true;
    // Writability marks the end of the connect attempt, whether it succeeded or not; SO_ERROR then
    // tells which.
    const int ready = WaitFor(POLLOUT, Deadline::After(Milliseconds(firstByteTimeout_)));
    if (ready == 0) {
        SetLastError(ETIMEDOUT);
        return false;
    }
    if (ready < 0)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(Handle(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    SetLastError(error);
    return error == 0;
}

int32_t TSyncSocket::Send(std::span<const uint8_t> data, int flags)
{
    if (!IsOpen())
        return -1;
    size_t position = 0;
    while (position < data.size()) {
        // Each wait gets a fresh deadline, so with a 1000 ms time-out a send done in three parts
        // may take up to about 3000 ms in all.
        const int ready = WaitFor(POLLOUT, Deadline::After(Milliseconds(firstByteTimeout_)));
        if (ready == 0) {
            SetLastError(ETIMEDOUT);
            return -1;
        }
        if (ready < 0)
            return -1;
        const int32_t sent = TAsyncSocket::Send(data.subspan(position), flags);
        if (sent < 0) {
            // Room reported by poll may already be gone; the loop waits again.
            if (LastError() == EAGAIN || LastError() == EWOULDBLOCK || LastError() == EINTR)
                continue;
            return -1;
        }
        position += static_cast<size_t>(sent);
    }
    return static_cast<int32_t>(data.size());
}

int32_t TSyncSocket::Receive(std::span<uint8_t> buffer, int flags)
{
    if (!IsOpen())
        return -1;
    // After the peer has closed, a receive fails at once instead of waiting out the first-byte
    // time-out.
    if (PeerClosed()) {
        SetLastError(ECONNRESET);
        return -1;
    }
    platform::AnswerWaits waits;
    waits.firstByte = Milliseconds(firstByteTimeout_);
    waits.interByte = Milliseconds(interByteTimeout_);
    Stream stream(*this, flags);
    const platform::AnswerResult result = platform::ReceiveAnswer(stream, buffer, waits);
    // Data that arrived counts even when the answer ended with a close or a failure; an error is
    // set only when nothing came.
    if (result.count > 0)
        return static_cast<int32_t>(result.count);
    switch (result.end) {
    case platform::AnswerEnd::Closed: SetLastError(ECONNRESET); break;
    case platform::AnswerEnd::Failed: SetLastError(result.error); break;
    // An answer that ends without data for any other reason is reported as EWOULDBLOCK.
    default: SetLastError(EWOULDBLOCK); break;
    }
    return -1;
}

int32_t TSyncSocket::DiscardUntilQuiet(std::chrono::milliseconds guard, const Deadline& limit)
{
    if (!IsOpen() || PeerClosed())
        return 0;
    Stream stream(*this, 0);
    const platform::QuietResult result = platform::DiscardUntilQuiet(stream, guard, limit);
    if (result.end == platform::AnswerEnd::Failed)
        SetLastError(result.error);
    // The dropped count is clamped so that it fits the int32 result.
    return static_cast<int32_t>(std::min<size_t>(result.discarded, INT32_MAX));
}

bool TSyncSocket::Accept(TAsyncSocket& target)
{
    if (!IsOpen() || target.IsOpen())
        return false;
    // One deadline covers every retry, so interrupted or spurious wake-ups cannot extend the
    // accept past the first-byte time-out.
    const Deadline deadline = Deadline::After(Milliseconds(firstByteTimeout_));
    for (;;) {
        if (TAsyncSocket::Accept(target))
            return true;
        if (LastError() != EAGAIN && LastError() != EWOULDBLOCK && LastError() != EINTR)
            return false;
        const int ready = WaitFor(POLLIN, deadline);
        if (ready == 0) {
            SetLastError(ETIMEDOUT);
            return false;
        }
        if (ready < 0)
            return false;
    }
}

std::string SocketErrorText(int errorCode)
{
    // kHostNotFound is not an errno value, so it gets its own text and no code.
    if (errorCode == kHostNotFound)
        return platform::Format(platform::kSocketErrorWithoutCodeFormat, platform::kHostNotFoundText);
    std::string text = platform::SystemErrorText(errorCode);
    // A code the system has no description for yields a text starting "Unknown error"; it is
    // dropped, so the message shows just the code.
    if (text.starts_with("Unknown error"))
        text.clear();
    return platform::Format(platform::kSocketErrorFormat, errorCode, text.c_str());
}
