#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace testsupport {

// A read-only, seekable stream of `size` bytes made as they are read: `head`, then `fill` up to
// where `tail` ends the stream. It stands for a file far longer than a test wants to write or
// hold (a picture past the limits, a value of hundreds of megabytes of digits).
class LongStream : public QIODevice {
public:
    LongStream(QByteArray head, qint64 size, char fill = '\0', QByteArray tail = {})
        : head_(std::move(head)), tail_(std::move(tail)), size_(size), fill_(fill)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return size_; }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 at = pos();
        const qint64 count = std::max<qint64>(0, std::min(maxSize, size_ - at));
        const qint64 tailStart = size_ - tail_.size();
        for (qint64 i = 0; i < count;) {
            const qint64 p = at + i;
            qint64 run = 0;
            if (p < head_.size()) {
                run = std::min(count - i, head_.size() - p);
                std::memcpy(data + i, head_.constData() + p, static_cast<size_t>(run));
            } else if (p < tailStart) {
                run = std::min(count - i, tailStart - p);
                std::memset(data + i, fill_, static_cast<size_t>(run));
            } else {
                run = std::min(count - i, size_ - p);
                std::memcpy(data + i, tail_.constData() + (p - tailStart), static_cast<size_t>(run));
            }
            i += run;
        }
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    QByteArray tail_;
    qint64 size_;
    char fill_;
};

} // namespace testsupport
