#include "rpPictureCache.h"

#include "report/core/ScopeGuard.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpRes.h"
#include "report/model/rpPictureSource.h"
#include "report/model/rpStreams.h"
#include "report/model/rpUtils.h"
#include "report/model/rpXML.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryFile>

struct TrpPictureCache::Segment {
    std::unique_ptr<QTemporaryFile> File; // removed when the segment goes
    QString FileName;
    qint64 FileSize = 0;
};

EPictureNotDigits::EPictureNotDigits(int32_t number, qint64 at)
    : EConvertError(ResourceText(u"xrInvalidHexText").toStdString()), number_(number), at_(at)
{
}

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
    byDigest_.clear();
    omittedNumbers_.clear();
    indexed_ = 0;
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

qint64 TrpPictureCache::CopiedThroughBytes() const
{
    qint64 total = 0;
    for (const Entry& entry : items_) {
        if (entry.OmittedBytes > 0 && entry.Source != nullptr && entry.Source->Available())
            total += entry.OmittedBytes;
    }
    return total;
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

int32_t TrpPictureCache::AppendOmitted(const QString& kind, qint64 bytes, std::shared_ptr<const TrpPictureSource> source)
{
    Entry entry;
    entry.OmittedKind = kind;
    entry.OmittedBytes = bytes;
    entry.Source = std::move(source);
    items_.push_back(std::move(entry));
    return Count();
}

void TrpPictureCache::IndexPictures()
{
    for (; indexed_ < Count(); ++indexed_) {
        Entry& entry = items_[static_cast<size_t>(indexed_)];
        const int32_t number = indexed_ + 1;
        if (!entry.Refusal.isEmpty())
            continue;
        if (entry.OmittedBytes > 0) {
            omittedNumbers_.push_back(number);
            continue;
        }
        if (entry.Digest->isEmpty())
            *entry.Digest = QCryptographicHash::hash(PictureBytes(number), QCryptographicHash::Md5);
        byDigest_.insert(*entry.Digest, number);
    }
}

int32_t TrpPictureCache::Find(const TrpPicture& picture)
{
    if (picture.IsEmpty())
        return 0;
    IndexPictures();
    if (picture.OmittedBytes() > 0) {
        const auto& source = picture.Source();
        for (const int32_t number : omittedNumbers_) {
            const Entry& entry = items_[static_cast<size_t>(number - 1)];
            if (entry.OmittedKind != picture.Kind() || entry.OmittedBytes != picture.OmittedBytes())
                continue;
            if (entry.Source == nullptr ? source == nullptr : source != nullptr && entry.Source->SamePlace(*source))
                return number;
        }
        return 0;
    }
    // The digest tells the candidates; the bytes themselves decide, so that two pictures of one
    // digest never show as one.
    const QByteArray digest = picture.Digest();
    for (auto it = byDigest_.constFind(digest); it != byDigest_.cend() && it.key() == digest; ++it) {
        const Entry& entry = items_[static_cast<size_t>(it.value() - 1)];
        const bool same = entry.Segment < 0 ? entry.Bytes == picture.Data() : PictureBytes(it.value()) == picture.Data();
        if (same)
            return it.value();
    }
    return 0;
}

void TrpPictureCache::AddPicture(TrpPictureView* picture)
{
    if (picture != nullptr)
        AddAs(picture, picture->Picture());
}

void TrpPictureCache::AddWithoutSource(TrpPictureView* picture)
{
    if (picture == nullptr)
        return;
    const TrpPicture& held = picture->Picture();
    if (held.OmittedBytes() == 0 || held.Source() == nullptr) {
        AddAs(picture, held);
        return;
    }
    TrpPicture kindOnly;
    kindOnly.SetOmitted(held.Kind(), held.OmittedBytes());
    AddAs(picture, kindOnly);
}

int32_t TrpPictureCache::RefusalNumber(const QString& refusal)
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].Refusal == refusal)
            return static_cast<int32_t>(i + 1);
    }
    return AppendRefusal(refusal);
}

int32_t TrpPictureCache::AppendRefusal(const QString& refusal)
{
    Entry entry;
    entry.Refusal = refusal;
    items_.push_back(std::move(entry));
    return Count();
}

void TrpPictureCache::AddAs(TrpPictureView* view, const TrpPicture& held)
{
    view->ImageIndex = 0;
    if (held.IsEmpty()) {
        if (!view->MissingPictureReason.isEmpty())
            view->ImageIndex = RefusalNumber(view->MissingPictureReason);
        return;
    }
    if (const int32_t number = Find(held); number > 0) {
        view->ImageIndex = number;
        return;
    }
    const int32_t number = held.OmittedBytes() > 0 ? AppendOmitted(held.Kind(), held.OmittedBytes(), held.Source())
                                                   : Append(held.Data());
    // Indexed at once, its digest (computed for the lookup) kept for every view it is loaded into.
    Entry& entry = items_[static_cast<size_t>(number - 1)];
    if (held.OmittedBytes() == 0)
        *entry.Digest = held.Digest();
    IndexPictures();
    view->ImageIndex = number;
}

qint64 TrpPictureCache::EntrySize(int32_t number) const
{
    const Entry& entry = items_[static_cast<size_t>(number - 1)];
    if (entry.Segment < 0 || entry.OmittedBytes > 0)
        return entry.Bytes.size();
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
    return end - entry.Offset;
}

QByteArray TrpPictureCache::PictureBytes(int32_t number) const
{
    if (number <= 0 || number > Count())
        return QByteArray();
    const Entry& entry = items_[static_cast<size_t>(number - 1)];
    if (entry.Segment < 0 || entry.OmittedBytes > 0)
        return entry.Bytes;
    const Segment& segment = *segments_[static_cast<size_t>(entry.Segment)];
    const qint64 size = EntrySize(number);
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
        // No number is no picture; a number past those held is a file that lost its pictures.
        if (number > Count())
            picture->MissingPictureReason = ResourceText(u"enPictureNotInCache", {Variant(number), Variant(Count())});
        return;
    }
    const Entry& entry = items_[static_cast<size_t>(number - 1)];
    if (!entry.Refusal.isEmpty()) {
        picture->Picture().Clear();
        picture->MissingPictureReason = entry.Refusal;
        return;
    }
    if (entry.OmittedBytes > 0) {
        picture->Picture().SetOmitted(entry.OmittedKind, entry.OmittedBytes, entry.Source);
        return;
    }
    // A picture the cache holds that is longer than a report holds (read whole from a file, a
    // little past that length) is one the view does not hold either: it stands where the cache
    // keeps it.
    if (const qint64 size = EntrySize(number); size > kMaxHeldPictureBytes) {
        const Segment* segment = entry.Segment >= 0 ? segments_[static_cast<size_t>(entry.Segment)].get() : nullptr;
        const QString kind = SniffPictureKind(segment == nullptr ? QByteArrayView(entry.Bytes).first(kSniffedPictureBytes)
                                                                 : QByteArrayView(ReadStart(number)));
        if (kind.isEmpty()) {
            picture->Picture().Clear();
            picture->MissingPictureReason = ResourceText(u"enPictureItemUnknown", {Variant(number)});
            return;
        }
        picture->Picture().SetOmitted(kind, size,
                                      segment == nullptr ? TrpPictureSource::InBytes(entry.Bytes, 0, size, false)
                                                         : TrpPictureSource::InFile(segment->File->handle(), entry.Offset, size, false));
        return;
    }
    QByteArray bytes = PictureBytes(number);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Bytes of no known picture kind leave the view without a picture, drawn as the placeholder
    // that says so.
    if (picture->LoadPictureFromStream(buffer, true) != 0 || picture->Picture().IsEmpty()) {
        picture->MissingPictureReason = ResourceText(bytes.isEmpty() ? u"enPictureItemEmpty" : u"enPictureItemUnknown",
                                                     {Variant(number)});
        return;
    }
    // Every view of this picture takes the same bytes: its digest is computed once for them all.
    if (!picture->Picture().IsEmpty())
        picture->Picture().ShareDigest(items_[static_cast<size_t>(number - 1)].Digest);
}

void TrpPictureCache::SaveToXML(TrpXMLItem* item, bool copyThrough, TrpChangedPictures changed) const
{
    if (item == nullptr)
        return;
    item->Clear();
    for (int32_t number = 1; number <= Count(); ++number) {
        TrpXMLItem* child = item->Add(QStringLiteral("item"));
        const Entry& entry = items_[static_cast<size_t>(number - 1)];
        // A picture not held, written again from where it stands: as it was read. One whose
        // file changed since is left out only where the user agreed: never without a word.
        if (copyThrough && entry.OmittedBytes > 0 && entry.Source != nullptr) {
            if (entry.Source->Available()) {
                child->SetHexProp(u"stream", QByteArray(), entry.Source);
                continue;
            }
            if (changed == TrpChangedPictures::Refused)
                throw EComponentError(
                    (QStringList{ResourceText(u"rnPicturesLeftOutRefused"), LeftOutLine(number)}).join(u'\n').toStdString());
        }
        // The bytes themselves: the writer makes their digits as it writes them.
        child->SetHexProp(u"stream", PictureBytes(number));
        if (!entry.Refusal.isEmpty())
            child->SetProp(u"refusal", entry.Refusal);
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
            throw EPictureNotDigits(i + 1, item->Items(i)->At());
    }
    Clear();
    // Bytes the reader held are taken as they are, shared with the element.
    for (int i = 0; i < item->Count(); ++i) {
        const TrpXMLItem& child = *item->Items(i);
        QByteArray bytes = child.HexProp(u"stream");
        qint64 omitted = 0;
        QString kind;
        std::shared_ptr<const TrpPictureSource> source;
        if (child.HeldLength() > bytes.size()) {
            // Cut short as it was read: the kind from its first bytes, as a picture's is told,
            // and where the whole picture stands in the file it came from.
            omitted = child.HeldLength();
            kind = SniffPictureKind(bytes);
            if (child.HeldRest() != nullptr)
                source = child.HeldRest()->Part(-bytes.size(), omitted);
        } else if (bytes.isEmpty() && child.PropExists(u"omitted")) {
            bool ok = false;
            omitted = child.Prop(u"omitted").toLongLong(&ok);
            kind = child.Prop(u"kind");
            if (!ok)
                omitted = 0;
        }
        if (omitted > 0 && TrpPicture::IsKnownKind(kind))
            AppendOmitted(kind, omitted, std::move(source));
        else if (bytes.isEmpty() && omitted == 0 && !child.Prop(u"refusal").isEmpty())
            AppendRefusal(child.Prop(u"refusal"));
        else
            Append(omitted > 0 ? QByteArray() : bytes);
    }
}

QByteArray TrpPictureCache::ReadStart(int32_t number) const
{
    const Entry& entry = items_[static_cast<size_t>(number - 1)];
    const Segment& segment = *segments_[static_cast<size_t>(entry.Segment)];
    if (!segment.File->seek(entry.Offset))
        throw EReadError();
    return segment.File->read(std::min<qint64>(kSniffedPictureBytes, EntrySize(number)));
}

QString TrpPictureCache::LeftOutLine(int32_t number) const
{
    const Entry& entry = items_[static_cast<size_t>(number - 1)];
    return ResourceText(u"rnPictureLeftOut", {Variant(QStringLiteral("№ %1").arg(number)), Variant(entry.OmittedKind),
                                              Variant(static_cast<int64_t>(entry.OmittedBytes)),
                                              Variant(entry.Source != nullptr ? entry.Source->FileName() : QString())});
}

QStringList TrpPictureCache::SourcesChanged() const
{
    QStringList lines;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Entry& entry = items_[i];
        if (entry.OmittedBytes > 0 && entry.Source != nullptr && !entry.Source->Unchanged())
            lines << LeftOutLine(static_cast<int32_t>(i + 1));
    }
    return lines;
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
