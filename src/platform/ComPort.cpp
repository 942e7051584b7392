/*
 * Drives a serial port through POSIX calls. OpenDevice takes the device with an exclusive
 * non-blocking flock, and Open adds raw 8N1 termios settings at a speed from a fixed table. Write
 * and Read poll the descriptor alongside the wake event, so Interrupt can end any wait. Read turns
 * the stored time-outs into first-byte, inter-byte and cap waits, hands the Stream adapter to the
 * shared answer loop, and maps how it ended into ELineLost, win_error or kNoAnswerText. The
 * interrupted flag and the wake event stay set until Close, which OpenDevice runs first.
 */
#include "ComPort.h"

#include "ByteStream.h"
#include "Format.h"
#include "Texts.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace comprt {

namespace {

using platform::Deadline;

// Longest device path accepted; a longer one is refused before open with kComPortNotOpenText.
constexpr size_t kMaxNameLength = 255;
constexpr size_t kMaxListedPorts = 256;


// Pairs a baud rate with the termios speed constant that cfsetispeed and cfsetospeed take.
struct SpeedEntry {
    int32_t baud;
    speed_t code;
};
// The only speeds Open, IsSupportedSpeed and SupportedSpeeds know, slowest first; a baud missing
// here is refused even if the driver could run it.
constexpr SpeedEntry kSpeeds[] = {
    {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// Time of one byte on the line (start, 8 data and stop bit), rounded up to whole ms.
int32_t ByteTimeMs(int32_t baud)
{
    // Ten bits per byte at baud bits per second is 10000/baud ms, rounded up. At 9600 baud
    // (10000+9599)/9600 gives 2 ms, and at 115200 baud it gives 1 ms. A baud of zero or less falls
    // back to 1 ms.
    return baud > 0 ? (10000 + baud - 1) / baud : 1;
}

// poll sets these in revents without being asked for them, when the device has gone or the
// descriptor is not valid.
constexpr short kGoneEvents = POLLHUP | POLLERR | POLLNVAL;

} // namespace

ELineLost::ELineLost() : platform::Exception(platform::kComPortLostText) {}

// The port as the shared answer loops see it. Every wait also watches the interruption, which
// ends the operation with platform::kComPortNotOpenText.
class ComPort::Stream final : public platform::ByteStream {
public:
    explicit Stream(ComPort& port) : port_(port) {}

    // Polls the port and the wake event together, so Interrupt ends the wait at once. EINTR
    // restarts the poll with the deadline's remaining time, and a wake or the set flag throws
    // rather than returning.
    Wait WaitReadable(const Deadline& deadline) override
    {
        for (;;) {
            pollfd entries[2] = {{port_.handle_, POLLIN, 0}, {port_.wake_.Handle(), POLLIN, 0}};
            const int ready = ::poll(entries, 2, deadline.RemainingMs());
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                error_ = errno;
                return Wait::Failed;
            }
            // Checked before the ready count, so an interruption wins even when bytes are also
            // waiting.
            if (entries[1].revents != 0 || port_.interrupted_.load())
                throw platform::Exception(platform::kComPortNotOpenText);
            // A poll that returns with nothing ready before the deadline has passed goes round
            // again, so TimedOut comes only once Passed says so.
            if (ready == 0) {
                if (deadline.Passed())
                    return Wait::TimedOut;
                continue;
            }
            // A hang-up may come with the last bytes still buffered: those are read first.
            hungUp_ = (entries[0].revents & kGoneEvents) != 0;
            if (hungUp_ && (entries[0].revents & POLLIN) == 0)
                return Wait::HungUp;
            return Wait::Ready;
        }
    }

    ReadResult ReadSome(std::span<uint8_t> buffer) override
    {
        // The descriptor is non-blocking and VMIN and VTIME are 0, so read returns at once, with 0
        // or EAGAIN when nothing is there.
        const ssize_t n = ::read(port_.handle_, buffer.data(), buffer.size());
        if (n > 0)
            return {Read::Data, static_cast<size_t>(n)};
        // A raw terminal read finds nothing also on a live line; after a hang-up nothing more comes.
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return {hungUp_ ? Read::Closed : Read::Nothing};
        error_ = errno;
        return {Read::Failed};
    }

    int Error() const override { return error_; }

private:
    ComPort& port_;
    bool hungUp_ = false;
    int error_ = 0;
};

ComPort::~ComPort()
{
    // Closing releases the descriptor and, with it, the flock.
    Close();
}

bool ComPort::IsSupportedSpeed(int32_t baud)
{
    return std::any_of(std::begin(kSpeeds), std::end(kSpeeds), [baud](const SpeedEntry& e) { return e.baud == baud; });
}

std::vector<int64_t> ComPort::SupportedSpeeds()
{
    std::vector<int64_t> speeds;
    for (const SpeedEntry& entry : kSpeeds)
        speeds.push_back(entry.baud);
    return speeds;
}

// ttyUSB0 becomes /dev/ttyUSB0, while a name with a slash passes unchanged. An empty name also
// passes unchanged and is then refused by OpenDevice.
std::string ComPort::DevicePath(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    return "/dev/" + name;
}

void ComPort::OpenDevice(const std::string& name)
{
    // Closing first also clears any interruption and the wake event, so a fresh open starts
    // uninterrupted.
    Close();
    const std::string path = DevicePath(name);
    if (path.empty() || path.size() > kMaxNameLength)
        throw platform::Exception(platform::kComPortNotOpenText);
    // O_NOCTTY keeps the port from becoming the controlling terminal, O_NONBLOCK leaves all
    // waiting to poll, and O_CLOEXEC keeps the descriptor out of child processes.
    const int handle = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        throw platform::Exception(platform::kComPortNotOpenText);
    // LOCK_NB makes a held lock fail at once instead of waiting; the descriptor is closed before
    // throwing so it does not stay open.
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        ::close(handle);
        throw platform::Exception(platform::kComPortNotOpenText);
    }
    handle_ = handle;
}

void ComPort::Open(const std::string& name, int32_t baud, int32_t readTotalTimeoutMs)
{
    OpenDevice(name);
    const auto speed = std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                                    [baud](const SpeedEntry& e) { return e.baud == baud; });
    // The speed is checked only after the device is open, so a bad speed closes it again before
    // throwing.
    if (speed == std::end(kSpeeds)) {
        Close();
        throw platform::Exception(platform::Format(platform::kBadPortSpeedFormat, baud));
    }
    termios settings{};
    if (::tcgetattr(handle_, &settings) != 0) {
        // errno is saved before Close, whose close call may change it.
        const int error = errno;
        Close();
        throw win_error(error);
    }
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    // Software flow control off, so XON and XOFF bytes pass through as data.
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both 0, reads never block in the driver; Stream's poll does the waiting.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::cfsetispeed(&settings, speed->code) != 0 || ::cfsetospeed(&settings, speed->code) != 0 ||
        ::tcsetattr(handle_, TCSANOW, &settings) != 0) {
        const int error = errno;
        Close();
        throw win_error(error);
    }
    baud_ = baud;
    // Only the first-byte time-out is set. An interval of 0 lets no pause end an answer, and a
    // write time-out of 0 gives Write its one-second default.
    timeouts_ = CommTimeouts{0, readTotalTimeoutMs, 0};
}

void ComPort::Close()
{
    if (handle_ >= 0) {
        ::close(handle_);   // also releases the flock
        handle_ = -1;
    }
    // Runs even with no device open, so Close alone ends an interruption.
    interrupted_.store(false);
    wake_.Clear();
}

void ComPort::Interrupt()
{
    // The flag stops calls that start later, through RequireOpen; the event wakes a poll already
    // waiting.
    interrupted_.store(true);
    wake_.Signal();
}

void ComPort::RequireOpen() const
{
    // An interrupted port counts as not open until Close clears the flag.
    if (handle_ < 0 || interrupted_.load())
        throw platform::Exception(platform::kComPortNotOpenText);
}

void ComPort::ThrowFailure(int error)
{
    // What a serial device answers once it has been unplugged or its other side has closed.
    if (error == EIO || error == ENXIO || error == ENODEV)
        throw ELineLost();
    throw win_error(error);
}

std::chrono::microseconds ComPort::ByteTime() const
{
    // Ten bits in microseconds: at the default 19200 baud, 10,000,000/19200 gives 520 µs; with no
    // positive speed, 10 ms.
    return std::chrono::microseconds(baud_ > 0 ? 10'000'000 / baud_ : 10'000);
}

CommTimeouts ComPort::GetTimeouts() const
{
    RequireOpen();
    return timeouts_;
}

void ComPort::SetTimeouts(const CommTimeouts& timeouts)
{
    RequireOpen();
    timeouts_ = timeouts;
}

void ComPort::PurgeReceive()
{
    RequireOpen();
    // TCIFLUSH drops bytes received but not read; output still queued is untouched.
    if (::tcflush(handle_, TCIFLUSH) != 0)
        ThrowFailure(errno);
}

void ComPort::SetModemLine(int line, bool on)
{
    RequireOpen();
    // TIOCMBIS raises the bits given in line and TIOCMBIC lowers them; the mask is passed by
    // address.
    if (::ioctl(handle_, on ? TIOCMBIS : TIOCMBIC, &line) != 0) {
        const int error = errno;
        // Pseudo-terminals and some adapters have no modem lines; that is no failure.
        if (error == ENOTTY || error == EINVAL || error == ENOTSUP)
            return;
        ThrowFailure(error);
    }
}

void ComPort::SetDtr(bool on)
{
    SetModemLine(TIOCM_DTR, on);
}

void ComPort::SetRts(bool on)
{
    SetModemLine(TIOCM_RTS, on);
}

void ComPort::Write(std::span<const uint8_t> bytes)
{
    RequireOpen();
    // The deadline covers all chunks together: 100 bytes at 9600 baud with no write time-out set
    // get 1000 + 100·2 = 1200 ms.
    const int32_t allowance = timeouts_.WriteTotalTimeoutConstant > 0 ? timeouts_.WriteTotalTimeoutConstant : 1000;
    const Deadline deadline = Deadline::After(std::chrono::milliseconds(allowance) +
                                              std::chrono::milliseconds(static_cast<int64_t>(bytes.size()) *
                                                                        ByteTimeMs(baud_)));
    size_t written = 0;
    // A partial write moves on to the rest; a write that takes nothing falls through to wait for
    // room in the output buffer.
    while (written < bytes.size()) {
        const ssize_t n = ::write(handle_, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        // A zero count or a retryable errno is no failure: the loop polls for POLLOUT and tries
        // again.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            ThrowFailure(errno);
        pollfd entries[2] = {{handle_, POLLOUT, 0}, {wake_.Handle(), POLLIN, 0}};
        const int ready = ::poll(entries, 2, deadline.RemainingMs());
        if (ready < 0 && errno != EINTR)
            throw win_error(errno);
        if (entries[1].revents != 0 || interrupted_.load())
            throw platform::Exception(platform::kComPortNotOpenText);
        // A hang-up or error on the port during the wait means the device has gone.
        if (ready > 0 && (entries[0].revents & kGoneEvents) != 0)
            throw ELineLost();
        // Times out only when poll returned with nothing ready and the deadline has passed;
        // otherwise the loop retries the write.
        if (ready == 0 && deadline.Passed())
            throw win_error(ETIMEDOUT);
    }
}

uint32_t ComPort::Read(std::span<uint8_t> buffer)
{
    RequireOpen();
    // Taken after RequireOpen, so a closed or interrupted port throws without waiting for the
    // lock.
    std::lock_guard lock(readLock_);
    // Copied once, so the whole read works from one set of time-outs even if SetTimeouts runs
    // meanwhile.
    const CommTimeouts timeouts = timeouts_;
    const int32_t firstByte = std::max<int32_t>(timeouts.ReadTotalTimeoutConstant, 0);
    const int32_t interval = std::max<int32_t>(timeouts.ReadIntervalTimeout, 0);
    platform::AnswerWaits waits;
    waits.firstByte = std::chrono::milliseconds(firstByte);
    // An interval of 0 is not used: then only the whole-answer cap ends a slow answer.
    if (interval > 0)
        waits.interByte = std::chrono::milliseconds(interval);
    // Worked cap: a 500 ms first byte and a 20 ms interval with a 64-byte buffer at 9600 baud give
    // 500 + 64·(20+2) = 1908 ms.
    waits.cap = Deadline::After(std::chrono::milliseconds(firstByte) +
                                std::chrono::milliseconds(static_cast<int64_t>(buffer.size()) *
                                                          (interval + ByteTimeMs(baud_))));
    Stream stream(*this);
    const platform::AnswerResult result = platform::ReceiveAnswer(stream, buffer, waits);
    // A hang-up with nothing left buffered means the device has gone; other system failures are
    // mapped by errno in ThrowFailure.
    if (result.end == platform::AnswerEnd::Closed)
        throw ELineLost();
    if (result.end == platform::AnswerEnd::Failed)
        ThrowFailure(result.error);
    // Receiving no byte at all, whichever wait ran out, is reported as no answer, never as a
    // zero-length read.
    if (result.count == 0)
        throw platform::Exception(platform::kNoAnswerText);
    return static_cast<uint32_t>(result.count);
}

size_t ComPort::DiscardUntilQuiet(std::chrono::milliseconds guard, const Deadline& limit)
{
    RequireOpen();
    std::lock_guard lock(readLock_);
    Stream stream(*this);
    // Ends are mapped the same way as in Read, under the same lock, so a discard never overlaps a
    // read.
    const platform::QuietResult result = platform::DiscardUntilQuiet(stream, guard, limit);
    if (result.end == platform::AnswerEnd::Closed)
        throw ELineLost();
    if (result.end == platform::AnswerEnd::Failed)
        ThrowFailure(result.error);
    return result.discarded;
}

std::vector<std::string> ComPort::ComList(const std::filesystem::path& dir)
{
    // Prefix order here sets the listing order: every ttyS device comes before every ttyUSB
    // device, and so on.
    static const char* const kPrefixes[] = {"ttyS", "ttyUSB", "ttyACM", "ttyAMA", "ttyXRUSB", "ttymxc", "ttyO", "rfcomm"};
    struct Found {
        size_t prefixIndex;
        std::string prefix;
        uint64_t number;
        std::string name;
    };
    std::vector<Found> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        for (size_t i = 0; i < std::size(kPrefixes); ++i) {
            const std::string_view prefix = kPrefixes[i];
            // Only names with 1 to 9 digits after the prefix are taken, so stoull cannot overflow.
            // A bare ttyS, or a name with too many digits, is skipped. The first matching prefix
            // wins.
            if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 9)
                continue;
            const std::string_view digits = std::string_view(name).substr(prefix.size());
            if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            found.push_back({i, std::string(prefix), std::stoull(std::string(digits)), name});
            break;
        }
    }
    // Numbers compare as numbers, not text, so ttyUSB2 comes before ttyUSB10.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.prefixIndex != b.prefixIndex ? a.prefixIndex < b.prefixIndex : a.number < b.number;
    });
    std::vector<std::string> list;
    for (const Found& f : found) {
        // Past 256 entries the rest of the sorted list is dropped.
        if (list.size() == kMaxListedPorts)
            break;
        list.push_back((dir / f.name).string());
    }
    // An empty or unreadable directory (the error_code absorbs the failure) gives ttyS0 to ttyS19
    // under /dev whatever dir was.
    if (list.empty()) {
        for (int i = 0; i < 20; ++i)
            list.push_back("/dev/ttyS" + std::to_string(i));
    }
    return list;
}

} // namespace comprt
