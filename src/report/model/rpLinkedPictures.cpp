#include "rpLinkedPictures.h"

#include "rpGraphicUtils.h"
#include "rpPictureSource.h"
#include "rpRes.h"

#include "platform/Exceptions.h"
#include "report/core/InputFiles.h"
#include "report/core/ScriptErrors.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <limits>

namespace {

// The bytes of the files kept for the run beside the prepared pages' own copies (which share
// them while the pages keep their pictures in memory): a list cycling some tens of photographs
// reads each once.
constexpr qsizetype kKeptBytes = qsizetype{128} * 1024 * 1024;
// A picture file is read a block at a time, each block told to the tests' hook
// (TrpPictureSource::SetBlockReadHook), where they write to it as another program may.
constexpr qint64 kReadBlock = 1 << 20;

[[noreturn]] void RaiseChanged(const QString& fileName)
{
    throw EReadError(ResourceText(u"xrFileChangedWhileRead", {Variant(fileName)}).toStdString());
}

// Why a file's bytes are no picture the program reads: the kind Qt's readers see in them, where
// they see one.
QString UnknownKindReason(const QString& fileName, const QByteArray& start)
{
    QByteArray data = start;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer).toUpper();
    if (!format.isEmpty())
        return ResourceText(u"rnLinkedPictureKindNotRead", {Variant(fileName), Variant(QString::fromLatin1(format))});
    return ResourceText(u"rnLinkedPictureNoKind", {Variant(fileName)});
}

} // namespace

TrpLinkedPictures::TrpLinkedPictures()
    : kept_(std::make_unique<TrpRecentlyUsed<Kept>>(kKeptBytes, [](const Kept& kept) {
          return kept.Read->Bytes.size() + kept.Name.size() * 2 + qsizetype{256};
      }))
{
}

TrpLinkedPictures::~TrpLinkedPictures() = default;

void TrpLinkedPictures::Clear()
{
    kept_->Clear();
}

std::shared_ptr<const TrpLinkedPictures::Picture> TrpLinkedPictures::Read(const QString& fileName)
{
    platform::FileStamp now;
    int missing = 0;
    if (!platform::StampOfPath(fileName.toStdString(), now, &missing)) {
        if (missing == ENOENT || missing == ENOTDIR)
            return nullptr; // no file: no picture
        // A path the system will not follow (a folder the user may not search, a loop of links)
        // is a file the user cannot read, said as one; nothing kept, as there is no file to stamp.
        auto refused = std::make_shared<Picture>();
        refused->Refusal = ResourceText(u"rnLinkedPictureUnreadable",
                                        {Variant(fileName), Variant(QString::fromStdString(platform::FileErrorText(missing)))});
        return refused;
    }
    const size_t key = qHash(fileName);
    if (const Kept* found = kept_->Find(key, [&](const Kept& k) { return k.Name == fileName; }); found != nullptr
        && found->Read->Stamp == now)
        return found->Read;

    auto picture = std::make_shared<Picture>();
    picture->Stamp = now;
    const auto keep = [&]() -> std::shared_ptr<const Picture> {
        kept_->Add(key, Kept{fileName, picture});
        return picture;
    };
    // Any picture file the user can read: reports are opened by the user on purpose.
    QString reason;
    const std::unique_ptr<QFile> file = OpenInputFileInProgramWords(fileName, std::numeric_limits<qint64>::max(), reason);
    if (file == nullptr) {
        picture->Refusal = ResourceText(u"rnLinkedPictureUnreadable", {Variant(fileName), Variant(reason)});
        return keep();
    }
    platform::FileStamp stamp;
    try {
        stamp = platform::StampOfDescriptor(file->handle());
    } catch (const platform::Exception& failure) {
        picture->Refusal =
            ResourceText(u"rnLinkedPictureUnreadable", {Variant(fileName), Variant(QString::fromStdString(failure.Message()))});
        return keep();
    }
    picture->Stamp = stamp;
    const auto size = static_cast<qint64>(stamp.Size);
    if (size > kMaxPictureBytes) {
        // A file longer than is read into memory stands where it is: its kind from its start, a
        // save of the pages copies its bytes through from the file, and it is drawn from there.
        // Its bytes (read once for their digests) must still be that file's.
        const QByteArray start = file->read(kSniffedPictureBytes);
        const QString kind = DetectPictureFileKind(start);
        if (kind.isEmpty()) {
            picture->Refusal = UnknownKindReason(fileName, start);
            return keep();
        }
        const auto source = TrpPictureSource::InFile(file->handle(), 0, size, false);
        if (source == nullptr) {
            picture->Refusal = ResourceText(u"rnLinkedPictureUnreadable",
                                            {Variant(fileName), Variant(QString::fromStdString(platform::SystemErrorText(EMFILE)))});
            return keep();
        }
        platform::FileStamp after;
        try {
            after = platform::StampOfDescriptor(file->handle());
        } catch (const platform::Exception&) {
        }
        if (!source->Available() || after != stamp)
            RaiseChanged(fileName);
        picture->Kind = kind;
        picture->OmittedBytes = size;
        picture->Source = source;
        return keep();
    }
    // The file as long as it was when it was opened, a block at a time; one that grew, shrank or
    // was written over meanwhile is refused, however short.
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file->read(bytes.data() + done, std::min(kReadBlock, size - done));
        if (got <= 0)
            break;
        done += got;
        TrpPictureSource::BlockRead(done);
    }
    platform::FileStamp after;
    try {
        after = platform::StampOfDescriptor(file->handle());
    } catch (const platform::Exception&) {
    }
    char more = 0;
    if (done != size || after != stamp || file->read(&more, 1) != 0)
        RaiseChanged(fileName);
    const QString kind = DetectPictureFileKind(bytes);
    if (kind.isEmpty()) {
        picture->Refusal = UnknownKindReason(fileName, bytes.first(std::min<qsizetype>(bytes.size(), 4096)));
        return keep();
    }
    picture->Kind = kind;
    picture->Bytes = std::move(bytes);
    return keep();
}
