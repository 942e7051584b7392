#include "rpPictureCache.h"

#include "report/core/ScopeGuard.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpStreams.h"
#include "report/model/rpUtils.h"
#include "report/model/rpXML.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryFile>

struct TrpPictureCache::Segment {
    std::unique_ptr<QTemporaryFile> File; // removed when the segment goes
    QString FileName;
    qint64 FileSize = 0;
};

TrpPictureCache::TrpPictureCache() = default;

TrpPictureCache::~TrpPictureCache()
{
    Clear();
}

void TrpPictureCache::SetUseFileCache(bool value)
{
    if (items_.empty() && segments_.empty())
        useFileCache_ = value;
}

void TrpPictureCache::SetTempDir(const QString& value)
{
    if (items_.empty() && segments_.empty())
        tempDir_ = value;
}

void TrpPictureCache::Clear()
{
    segments_.clear();
    items_.clear();
    memoryBytes_ = 0;
}

void TrpPictureCache::AddSegment()
{
    auto segment = std::make_unique<Segment>();
    const QString folder = tempDir_.isEmpty() ? GetTempFolder() : tempDir_;
    auto file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("rpPicXXXXXX")));
    if (!file->open())
        RaiseCannotCreate(file->fileTemplate(), file->errorString());
    // Asking for the name gives the file its name in the folder (Qt may open it unnamed).
    segment->FileName = file->fileName();
    segment->File = std::move(file);
    segments_.push_back(std::move(segment));
}

void TrpPictureCache::AppendToFile(const QByteArray& bytes)
{
    if (segments_.empty() || segments_.back()->FileSize > kMaxPictureSegmentBytes)
        AddSegment();
    Segment& segment = *segments_.back();
    Entry entry;
    entry.Segment = static_cast<int32_t>(segments_.size() - 1);
    entry.Offset = segment.FileSize;
    if (!segment.File->seek(entry.Offset))
        throw EWriteError();
    // What was written of a picture that failed is cut off again, so the next one starts here.
    ScopeGuard cutOff([&] { segment.File->resize(entry.Offset); });
    WriteAllBytes(*segment.File, bytes);
    cutOff.Dismiss();
    segment.FileSize += bytes.size();
    items_.push_back(std::move(entry));
}

qint64 TrpPictureCache::TotalBytes() const
{
    qint64 total = memoryBytes_;
    for (const auto& segment : segments_)
        total += segment->FileSize;
    return total;
}

int32_t TrpPictureCache::Append(const QByteArray& bytes)
{
    if (!useFileCache_ && memoryBytes_ + bytes.size() <= memoryBudget_) {
        Entry entry;
        entry.Bytes = bytes; // shared with the picture it came from, not copied
        items_.push_back(std::move(entry));
        memoryBytes_ += bytes.size();
    } else {
        AppendToFile(bytes);
    }
    return Count();
}

int32_t TrpPictureCache::AppendOmitted(const QString& kind, qint64 bytes)
{
    Entry entry;
    entry.OmittedKind = kind;
    entry.OmittedBytes = bytes;
    items_.push_back(std::move(entry));
    return Count();
}

void TrpPictureCache::AddPicture(TrpPictureView* picture)
{
    if (picture == nullptr)
        return;
    picture->ImageIndex = 0;
    const TrpPicture& held = picture->Picture();
    if (held.IsEmpty())
        return;
    picture->ImageIndex = held.OmittedBytes() > 0 ? AppendOmitted(held.Kind(), held.OmittedBytes()) : Append(held.Data());
}

QByteArray TrpPictureCache::PictureBytes(int32_t number) const
{
    if (number <= 0 || number > Count())
        return QByteArray();
    const Entry& entry = items_[static_cast<size_t>(number - 1)];
    if (entry.Segment < 0 || entry.OmittedBytes > 0)
        return entry.Bytes;
    const Segment& segment = *segments_[static_cast<size_t>(entry.Segment)];
    qint64 end = segment.FileSize;
    for (size_t next = static_cast<size_t>(number); next < items_.size(); ++next) {
        if (items_[next].Segment == entry.Segment) {
            end = items_[next].Offset;
            break;
        }
        if (items_[next].Segment > entry.Segment)
            break;
    }
    const qint64 size = end - entry.Offset;
    if (!segment.File->seek(entry.Offset))
        throw EReadError();
    QByteArray bytes = segment.File->read(size);
    if (bytes.size() != size)
        throw EReadError();
    return bytes;
}

void TrpPictureCache::GetPicture(TrpPictureView* picture) const
{
    if (picture == nullptr)
        return;
    const int32_t number = picture->ImageIndex;
    if (number <= 0 || number > Count()) {
        picture->Picture().Clear();
        return;
    }
    const Entry& entry = items_[static_cast<size_t>(number - 1)];
    if (entry.OmittedBytes > 0) {
        picture->Picture().SetOmitted(entry.OmittedKind, entry.OmittedBytes);
        return;
    }
    QByteArray bytes = PictureBytes(number);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Bytes of no known picture kind leave the view without a picture.
    picture->LoadPictureFromStream(buffer, true);
    // Every view of this picture takes the same bytes: its digest is computed once for them all.
    if (!picture->Picture().IsEmpty())
        picture->Picture().ShareDigest(items_[static_cast<size_t>(number - 1)].Digest);
}

void TrpPictureCache::SaveToXML(TrpXMLItem* item) const
{
    if (item == nullptr)
        return;
    item->Clear();
    for (int32_t number = 1; number <= Count(); ++number) {
        TrpXMLItem* child = item->Add(QStringLiteral("item"));
        // The bytes themselves: the writer makes their digits as it writes them.
        child->SetHexProp(u"stream", PictureBytes(number));
        const Entry& entry = items_[static_cast<size_t>(number - 1)];
        if (entry.OmittedBytes > 0) {
            child->SetProp(u"kind", entry.OmittedKind);
            child->SetProp(u"omitted", QString::number(entry.OmittedBytes));
        }
    }
}

void TrpPictureCache::LoadFromXML(TrpXMLItem* item)
{
    if (item == nullptr)
        return;
    // Every text is checked before the cache changes, so a bad digit leaves it as it was; then
    // each is decoded and stored in turn, so that only the pictures the memory budget keeps
    // are in memory together.
    for (int i = 0; i < item->Count(); ++i) {
        if (!item->Items(i)->IsHexProp(u"stream"))
            item->Items(i)->HexProp(u"stream"); // raises "Invalid hexadecimal text"
    }
    Clear();
    // Bytes the reader held are taken as they are, shared with the element.
    for (int i = 0; i < item->Count(); ++i) {
        const TrpXMLItem& child = *item->Items(i);
        QByteArray bytes = child.HexProp(u"stream");
        qint64 omitted = 0;
        QString kind;
        if (child.HeldLength() > bytes.size()) {
            // Cut short as it was read: the kind from its first bytes, as a picture's is told.
            omitted = child.HeldLength();
            kind = SniffPictureKind(bytes);
        } else if (bytes.isEmpty() && child.PropExists(u"omitted")) {
            bool ok = false;
            omitted = child.Prop(u"omitted").toLongLong(&ok);
            kind = child.Prop(u"kind");
            if (!ok)
                omitted = 0;
        }
        if (omitted > 0 && TrpPicture::IsKnownKind(kind))
            AppendOmitted(kind, omitted);
        else
            Append(omitted > 0 ? QByteArray() : bytes);
    }
}

QStringList TrpPictureCache::TempFiles() const
{
    QStringList files;
    for (const auto& segment : segments_) {
        if (segment->File != nullptr)
            files << segment->FileName;
    }
    return files;
}
