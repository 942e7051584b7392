/*
 * Provides the socket plumbing under the relay server. StopSignal is a flag plus a pipe whose read
 * end becomes readable once raised, so poll loops in WriteAll, Sleep and AcceptUntilStopped wake
 * on a stop. AcceptUntilStopped waits for incoming connections and hands each accepted
 * non-blocking socket to a callback. ConnectionThreads runs one thread per connection, closes the
 * socket when the thread's work returns, and joins finished threads whenever a new one is started.
 */
#include "ServerSupport.h"

#include "platform/Deadline.h"
#include "platform/Exceptions.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace daxrelay {

namespace {

// How long an accept loop rests after the system refused a connection.
constexpr std::chrono::milliseconds kAcceptBackOff{100};
// How long one wait for room to send lasts before the stop is looked at again.
constexpr int kSendWaitMs = 1000;

} // namespace

StopSignal::StopSignal()
{
    // Both ends are non-blocking and closed on exec; failure to create the pipe throws.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw win_error(errno);
}

StopSignal::~StopSignal()
{
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void StopSignal::Raise()
{
    // Only the first Raise writes; the byte is never read, so the pipe stays readable for every
    // later poll.
    if (raised_.exchange(true))
        return;
    const uint8_t byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipe_[1], &byte, 1);
}

// Returns true when the full duration passed and false as soon as the signal is raised, before or
// during the wait.
bool StopSignal::Sleep(std::chrono::milliseconds duration) const
{
    const platform::Deadline deadline = platform::Deadline::After(duration);
    while (!raised_.load()) {
        if (deadline.Passed())
            return true;
        pollfd entry{pipe_[0], POLLIN, 0};
        ::poll(&entry, 1, deadline.RemainingMs());
    }
    return false;
}

bool WriteAll(int handle, std::span<const uint8_t> bytes, const StopSignal& stop)
{
    size_t written = 0;
    while (written < bytes.size()) {
        // MSG_DONTWAIT keeps a full send buffer from blocking, so a client that stops reading
        // cannot hold up a stop; MSG_NOSIGNAL turns a closed peer into an error instead of
        // SIGPIPE.
        const ssize_t n = ::send(handle, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        ssize_t result = n;
        // Handles that are not sockets are written with write instead.
        if (n < 0 && errno == ENOTSOCK)
            result = ::write(handle, bytes.data() + written, bytes.size() - written);
        if (result > 0) {
            written += static_cast<size_t>(result);
            continue;
        }
        if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // With no progress, waits at most kSendWaitMs for room or a stop, then checks the stop
        // flag before trying again.
        pollfd entries[2] = {{handle, POLLOUT, 0}, {stop.Handle(), POLLIN, 0}};
        if (::poll(entries, 2, kSendWaitMs) < 0 && errno != EINTR)
            return false;
        if (stop.Raised())
            return false;
    }
    return true;
}

int AcceptConnection(int listener, const StopSignal& stop)
{
    const int handle = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (handle < 0) {
        // Nothing pending after all, or a connection that went away meanwhile: no rest needed.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            stop.Sleep(kAcceptBackOff);
        return -1;
    }
    // Small answers (and single-byte fragments) leave at once, not after the peer's ACK.
    const int on = 1;
    ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return handle;
}

void AcceptUntilStopped(int listener, const StopSignal& stop, const std::function<void(int handle)>& accepted)
{
    while (!stop.Raised()) {
        pollfd entries[2] = {{listener, POLLIN, 0}, {stop.Handle(), POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0 && errno != EINTR)
            return;
        if (stop.Raised())
            return;
        if ((entries[0].revents & POLLIN) == 0)
            continue;
        const int handle = AcceptConnection(listener, stop);
        if (handle >= 0)
            accepted(handle);
    }
}

ConnectionThreads::~ConnectionThreads()
{
    JoinAll();
}

bool ConnectionThreads::Start(int handle, std::function<void(int)> serve)
{
    std::lock_guard lock(mutex_);
    ReapFinished();
    // entries_ is a list, so the entry's address stays valid for the thread while other entries
    // are added, erased or spliced away.
    Entry& entry = entries_.emplace_back();
    try {
        entry.thread = std::thread([&entry, handle, serve = std::move(serve)] {
            serve(handle);
            ::close(handle);
            entry.finished.store(true);
        });
    } catch (const std::system_error&) {
        // The system has no thread to spare: this connection is refused, the others go on.
        entries_.pop_back();
        ::close(handle);
        return false;
    }
    return true;
}

void ConnectionThreads::ReapFinished()
{
    // Runs under mutex_ from Start, so joins here only wait for threads that already set finished.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->finished.load()) {
            it->thread.join();
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void ConnectionThreads::JoinAll()
{
    std::list<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        // Entries are moved out under the lock and joined outside it, so Start and Count are not
        // blocked by the joins.
        entries.splice(entries.end(), entries_);
    }
    for (Entry& entry : entries)
        if (entry.thread.joinable())
            entry.thread.join();
}

size_t ConnectionThreads::Count()
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace daxrelay
