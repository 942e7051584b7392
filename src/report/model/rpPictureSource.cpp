#include "rpPictureSource.h"

#include "platform/ByteOrder.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/HexDigits.h"
#include "report/core/ScriptErrors.h"
#include "rpRes.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <unistd.h>

// What a span reads from: a file by a descriptor of its own with the stamp it had when opened,
// or bytes in memory.
struct TrpPictureSource::Store {
    int Descriptor = -1;
    platform::FileStamp Stamp;
    QByteArray Bytes;

    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store()
    {
        if (Descriptor >= 0)
            ::close(Descriptor);
    }
};

namespace {

// The bytes (or digits) of a file's span read, compared with one digest and handed on at a time.
constexpr qint64 kDigestBlock = 1 << 20;

// The digest of a block: a hash seeded afresh in each process, so no file can be made to match
// another's blocks by design; fast enough that reading the span again costs more.
size_t BlockDigest(QByteArrayView block)
{
    static const size_t seed = static_cast<size_t>(QRandomGenerator::system()->generate64());
    return qHashBits(block.data(), static_cast<size_t>(block.size()), seed);
}

// The sources a reference may name, and the key that tells this process's references apart.
struct SourceRegistry {
    std::mutex Lock;
    QByteArray Key;
    uint64_t Next = 1;
    std::unordered_map<uint64_t, std::weak_ptr<const TrpPictureSource>> Sources;
    std::unordered_map<const TrpPictureSource*, uint64_t> Numbers;

    SourceRegistry()
    {
        Key.resize(16);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(Key.data()), 4);
    }

    // Forgets the sources no picture holds any more (now and then, as numbers are given).
    void Prune()
    {
        Numbers.clear();
        for (auto it = Sources.begin(); it != Sources.end();) {
            if (const auto source = it->second.lock()) {
                Numbers[source.get()] = it->first;
                ++it;
            } else {
                it = Sources.erase(it);
            }
        }
    }
};

SourceRegistry& Registry()
{
    static SourceRegistry registry;
    return registry;
}

std::function<void(qint64)>& BlockReadHook()
{
    static std::function<void(qint64)> hook;
    return hook;
}

thread_local bool tCopyThrough = false;
thread_local bool tLeaveOutChanged = false;

} // namespace

EPictureSourceChanged::EPictureSourceChanged(const QString& fileName, qint64 length)
    : EReadError(ResourceText(u"rnPictureSourceChangedWhileRead", {Variant(fileName), Variant(static_cast<int64_t>(length))})
                     .toStdString())
{
}

TrpPictureSource::TrpPictureSource(std::shared_ptr<const Store> store, qint64 offset, qint64 length, bool digits)
    : store_(std::move(store)), offset_(offset), length_(length), digits_(digits)
{
    if (store_->Descriptor < 0)
        return;
    // The span's bytes as they are now, read back while the file keeps the stamp it was opened
    // with: the picture as it was read.
    QByteArray block;
    for (qint64 done = 0; done < Extent(); done += kDigestBlock) {
        block.resize(std::min(Extent() - done, kDigestBlock));
        try {
            const size_t got = platform::ReadAt(store_->Descriptor, static_cast<uint64_t>(offset_ + done),
                                                std::span(reinterpret_cast<uint8_t*>(block.data()), block.size()));
            if (static_cast<qint64>(got) != block.size())
                break;
        } catch (const platform::Exception&) {
            break;
        }
        digests_.push_back(BlockDigest(block));
        if (const auto& hook = BlockReadHook())
            hook(done + block.size());
    }
    if (static_cast<qint64>(digests_.size()) * kDigestBlock < Extent() || !Available())
        rewritten_ = true;
}

std::shared_ptr<const TrpPictureSource> TrpPictureSource::InFile(int fd, qint64 offset, qint64 length, bool digits)
{
    if (fd < 0 || offset < 0 || length < 0)
        return nullptr;
    auto store = std::make_shared<Store>();
    try {
        store->Descriptor = platform::DuplicateDescriptor(fd);
        store->Stamp = platform::StampOfDescriptor(store->Descriptor);
    } catch (const platform::Exception&) {
        return nullptr;
    }
    return std::shared_ptr<const TrpPictureSource>(new TrpPictureSource(std::move(store), offset, length, digits));
}

std::shared_ptr<const TrpPictureSource> TrpPictureSource::InBytes(const QByteArray& bytes, qint64 offset, qint64 length,
                                                                  bool digits)
{
    if (offset < 0 || length < 0)
        return nullptr;
    auto store = std::make_shared<Store>();
    store->Bytes = bytes;
    return std::shared_ptr<const TrpPictureSource>(new TrpPictureSource(std::move(store), offset, length, digits));
}

std::shared_ptr<const TrpPictureSource> TrpPictureSource::InStream(QIODevice& stream, qint64 offset, qint64 length,
                                                                   bool digits)
{
    if (auto* file = qobject_cast<QFile*>(&stream); file != nullptr && file->handle() >= 0)
        return InFile(file->handle(), offset, length, digits);
    if (auto* buffer = qobject_cast<QBuffer*>(&stream))
        return InBytes(buffer->data(), offset, length, digits);
    return nullptr;
}

std::shared_ptr<const TrpPictureSource> TrpPictureSource::Part(qint64 from, qint64 length) const
{
    const qint64 offset = offset_ + (digits_ ? 2 * from : from);
    if (offset < 0 || length < 0)
        return nullptr;
    return std::shared_ptr<const TrpPictureSource>(new TrpPictureSource(store_, offset, length, digits_));
}

QString TrpPictureSource::FileName() const
{
    if (store_->Descriptor < 0)
        return QString();
    const QString link = QStringLiteral("/proc/self/fd/%1").arg(store_->Descriptor);
    return QFile::symLinkTarget(link);
}

bool TrpPictureSource::Available() const
{
    if (store_->Descriptor < 0)
        return offset_ + Extent() <= store_->Bytes.size();
    if (rewritten_)
        return false;
    try {
        const platform::FileStamp now = platform::StampOfDescriptor(store_->Descriptor);
        return now == store_->Stamp && static_cast<uint64_t>(offset_ + Extent()) <= now.Size;
    } catch (const platform::Exception&) {
        return false;
    }
}

bool TrpPictureSource::ReadBlocks(const std::function<void(QByteArrayView)>& block) const
{
    if (store_->Descriptor < 0) {
        // Bytes in memory stay as they were: nothing to compare, only to hand on when asked.
        if (offset_ + Extent() > store_->Bytes.size())
            return false;
        for (qint64 done = 0; block && done < Extent(); done += kDigestBlock)
            block(QByteArrayView(store_->Bytes).sliced(offset_ + done, std::min(Extent() - done, kDigestBlock)));
        return true;
    }
    QByteArray read;
    for (qint64 done = 0; done < Extent(); done += kDigestBlock) {
        read.resize(std::min(Extent() - done, kDigestBlock));
        const size_t got = platform::ReadAt(store_->Descriptor, static_cast<uint64_t>(offset_ + done),
                                            std::span(reinterpret_cast<uint8_t*>(read.data()), read.size()));
        const auto number = static_cast<size_t>(done / kDigestBlock);
        if (static_cast<qint64>(got) != read.size() || number >= digests_.size() || BlockDigest(read) != digests_[number]) {
            rewritten_ = true;
            return false;
        }
        if (block)
            block(read);
    }
    return true;
}

bool TrpPictureSource::Unchanged() const
{
    try {
        return Available() && ReadBlocks(nullptr) && Available();
    } catch (const platform::Exception&) {
        return false;
    }
}

void TrpPictureSource::ReadDigits(const std::function<void(QByteArrayView)>& sink) const
{
    // Bytes in memory stay as they are; a file that is no longer as it was when the picture was
    // read is said so, with its name, however the change shows.
    const bool inFile = store_->Descriptor >= 0;
    const auto changed = [this] { return EPictureSourceChanged(FileName(), length_); };
    if (!Available())
        throw changed();
    QByteArray digits;
    const bool whole = ReadBlocks([&](QByteArrayView read) {
        const qsizetype count = read.size();
        if (digits_) {
            digits.resize(count);
            for (qsizetype i = 0; i < count; ++i) {
                const int value = platform::HexDigitValue(static_cast<unsigned char>(read[i]));
                if (value < 0 && inFile)
                    throw changed();
                if (value < 0)
                    throw EReadError();
                digits[i] = platform::kUpperHexDigits[value];
            }
        } else {
            digits.resize(2 * count);
            char* out = digits.data();
            for (qsizetype i = 0; i < count; ++i)
                out = platform::PutHexByte(static_cast<uint8_t>(read[i]), out);
        }
        sink(digits);
        // A file written to while it was read is not taken for the picture: checked after each
        // block (the sink may have taken its time), so that a change stops the copy there.
        if (inFile && !Available())
            throw changed();
    });
    // A file written to since the span was made (its bytes read otherwise than they were) is
    // not taken for the picture either.
    if (!whole || !Available())
        throw changed();
}

// The span's blocks read in order, each checked as ReadBlocks checks them, digits turned into bytes.
class TrpPictureSource::Input final : public PictureInput {
public:
    explicit Input(const TrpPictureSource& span) : span_(span), store_(span.store_) {}

    QByteArrayView Next() noexcept override
    {
        if (failed_ || done_ >= span_.Extent())
            return {};
        try {
            const qint64 count = std::min(span_.Extent() - done_, kDigestBlock);
            QByteArrayView read;
            if (store_->Descriptor < 0) {
                if (span_.offset_ + span_.Extent() > store_->Bytes.size())
                    return Fail();
                read = QByteArrayView(store_->Bytes).sliced(span_.offset_ + done_, count);
            } else {
                if (done_ == 0 && !span_.Available())
                    return Fail();
                raw_.resize(count);
                const size_t got = platform::ReadAt(store_->Descriptor, static_cast<uint64_t>(span_.offset_ + done_),
                                                    std::span(reinterpret_cast<uint8_t*>(raw_.data()), raw_.size()));
                const auto number = static_cast<size_t>(done_ / kDigestBlock);
                if (static_cast<qint64>(got) != count || number >= span_.digests_.size()
                    || BlockDigest(raw_) != span_.digests_[number]) {
                    span_.rewritten_ = true;
                    return Fail();
                }
                read = raw_;
            }
            done_ += count;
            if (!span_.digits_)
                return read;
            // Two digits a byte: a block holds whole bytes (kDigestBlock is even).
            bytes_.resize(read.size() / 2);
            for (qsizetype i = 0; i < bytes_.size(); ++i) {
                const int high = platform::HexDigitValue(static_cast<unsigned char>(read[2 * i]));
                const int low = platform::HexDigitValue(static_cast<unsigned char>(read[2 * i + 1]));
                if (high < 0 || low < 0)
                    return Fail();
                bytes_[i] = static_cast<char>(high * 16 + low);
            }
            return bytes_;
        } catch (...) {
            return Fail();
        }
    }
    bool Failed() const noexcept override { return failed_; }

private:
    QByteArrayView Fail() noexcept
    {
        failed_ = true;
        return {};
    }

    const TrpPictureSource& span_;
    std::shared_ptr<const Store> store_; // the file stays open while the input lives
    qint64 done_ = 0;                    // bytes (or digits) of the span read
    QByteArray raw_;
    QByteArray bytes_;
    bool failed_ = false;
};

std::unique_ptr<PictureInput> TrpPictureSource::OpenInput() const
{
    return std::make_unique<Input>(*this);
}

void TrpPictureSource::SetBlockReadHook(std::function<void(qint64 read)> hook)
{
    BlockReadHook() = std::move(hook);
}

void TrpPictureSource::BlockRead(qint64 read)
{
    if (const auto& hook = BlockReadHook())
        hook(read);
}

bool TrpPictureSource::SamePlace(const TrpPictureSource& other) const
{
    return store_ == other.store_ && offset_ == other.offset_ && length_ == other.length_ && digits_ == other.digits_;
}

QByteArray TrpPictureSource::Reference(const std::shared_ptr<const TrpPictureSource>& source)
{
    SourceRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    uint64_t number = 0;
    if (const auto found = registry.Numbers.find(source.get()); found != registry.Numbers.end()
        && !registry.Sources[found->second].expired()) {
        number = found->second;
    } else {
        if (registry.Next % 64 == 0)
            registry.Prune();
        number = registry.Next++;
        registry.Sources[number] = source;
        registry.Numbers[source.get()] = number;
    }
    std::vector<uint8_t> reference(registry.Key.cbegin(), registry.Key.cend());
    platform::AppendLittleEndian<uint64_t>(reference, number);
    return QByteArray(reinterpret_cast<const char*>(reference.data()), static_cast<qsizetype>(reference.size()));
}

std::shared_ptr<const TrpPictureSource> TrpPictureSource::FromReference(QByteArrayView reference)
{
    SourceRegistry& registry = Registry();
    if (reference.size() != kReferenceBytes)
        return nullptr;
    const std::lock_guard lock(registry.Lock);
    if (reference.first(registry.Key.size()) != QByteArrayView(registry.Key))
        return nullptr;
    const auto number = platform::ReadLittleEndian<uint64_t>(
        std::span(reinterpret_cast<const uint8_t*>(reference.data()), static_cast<size_t>(reference.size())),
        static_cast<size_t>(registry.Key.size()));
    const auto found = registry.Sources.find(number);
    return found != registry.Sources.end() ? found->second.lock() : nullptr;
}

TrpPictureCopyThrough::TrpPictureCopyThrough(bool leaveOutChanged)
    : previous_(tCopyThrough), previousLeaveOut_(tLeaveOutChanged)
{
    tCopyThrough = true;
    tLeaveOutChanged = leaveOutChanged;
}

TrpPictureCopyThrough::~TrpPictureCopyThrough()
{
    tCopyThrough = previous_;
    tLeaveOutChanged = previousLeaveOut_;
}

bool TrpPictureCopyThrough::InUse()
{
    return tCopyThrough;
}

bool TrpPictureCopyThrough::LeavesOutChanged()
{
    return tLeaveOutChanged;
}
