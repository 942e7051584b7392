// Prepared-report files (".zp3"): the store's document with the report's preview settings,
// the source pages, the dictionary and the pictures added. A file is read into a document of
// its own and checked whole; the store changes only when everything in it is sound.

#include "rpPreviewPages.h"

#include "rpPreviewPages_internal.h"

#include "report/core/PropertyRegistry.h"
#include "report/core/ScopeGuard.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"
#include "report/model/rpXML.h"
#include "report/model/rpXMLSerializer.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <map>
#include <optional>

using previewpages::IsIntProp;

namespace {

using Fault = TrpInvalidXMLException::Fault;

// A file the dialect reads that is no prepared report, or one cut short between its tags:
// "Invalid file format", with what is wrong in the program's words beside it.
class PreparedFileFault : public TrpInvalidXMLException {
public:
    explicit PreparedFileFault(QString reason) : reason_(std::move(reason)) {}
    const QString& Reason() const { return reason_; }

private:
    QString reason_;
};

// What is wrong with a file the reader or the store refused, in the program's words.
QString FaultText(const TrpInvalidXMLException& fault)
{
    if (const auto* prepared = dynamic_cast<const PreparedFileFault*>(&fault))
        return prepared->Reason();
    if (fault.WhatIsWrong() == Fault::NoHeader)
        return ResourceText(u"enFileNoHeader");
    if (QString said = TrpXMLFaultText(fault); !said.isEmpty())
        return said;
    return ResourceText(u"enFileDamaged");
}

// An element the program never writes so (a value or name it cannot take): refused naming
// where the element stands in the file.
[[noreturn]] void RaiseDamaged(const TrpXMLItem* element)
{
    throw TrpInvalidXMLException(Fault::DamagedElement, element->At(), element->Name());
}

// What is wrong with an element of a file, and where, beside an error of its own kind: a load of
// bytes of no file says it in the error's own words, a file's load names the file, the byte and
// what is wrong (Reason).
class ElementReason {
public:
    explicit ElementReason(QString reason) : reason_(std::move(reason)) {}
    virtual ~ElementReason() = default;
    const QString& Reason() const { return reason_; }

private:
    QString reason_;
};

template <typename Error>
class PlacedError : public Error, public ElementReason {
public:
    PlacedError(const std::string& message, QString reason) : Error(message), ElementReason(std::move(reason)) {}
};

// Raises `Error` with `message`, and when the element's place in the file is known, with what
// is wrong there (a fault of the dialect's words at that byte, or `reason` with the byte).
template <typename Error>
[[noreturn]] void RaiseAt(const TrpXMLItem& element, const QString& message, const QString& reason)
{
    if (element.At() < 0)
        throw Error(message.toStdString());
    throw PlacedError<Error>(message.toStdString(), reason);
}

// The pictures' bytes a file of the cache holds as hexadecimal digits, two a byte.
qint64 PictureBytesOf(const TrpPictureCache& cache)
{
    return cache.TotalBytes() + cache.CopiedThroughBytes();
}

// What the pictures of a cache count in a file: their elements, each picture by its bytes (the
// store's FilePictureBytes).
qint64 FilePictureBytesOf(const TrpPictureCache& cache)
{
    return PictureBytesOf(cache) + qint64{24} * cache.Count();
}

constexpr char16_t kDotMatrix[] = u"DotMatrixReport";
constexpr char16_t kOutlineVisible[] = u"PreviewOptions.OutlineVisible";
constexpr char16_t kOutlineWidth[] = u"PreviewOptions.OutlineWidth";
constexpr char16_t kReportName[] = u"ReportOptions.Name";

QString FlagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// A child of the root by name, none when the file has none.
TrpXMLItem* FindChild(TrpXMLItem* root, QStringView name)
{
    const int index = root->Find(name);
    return index >= 0 ? root->Items(index) : nullptr;
}

// What a file says of the report: applied only once the whole file is sound.
struct ReportSettings {
    std::optional<bool> DotMatrix;
    std::optional<bool> OutlineVisible;
    std::optional<int32_t> OutlineWidth;
    std::optional<QString> Name;
};

std::optional<bool> FlagOf(const TrpXMLItem* item, QStringView name)
{
    if (!item->PropExists(name))
        return std::nullopt;
    const QString text = item->Prop(name);
    if (text == u"1" || text.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (text == u"0" || text.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    RaiseDamaged(item);
}

ReportSettings ReadReportSettings(TrpXMLItem* element)
{
    ReportSettings settings;
    if (element == nullptr || element->Count() == 0)
        return settings;
    // Only these four: a prepared report never changes what the report itself runs.
    const TrpXMLItem* item = element->Items(0);
    settings.DotMatrix = FlagOf(item, kDotMatrix);
    settings.OutlineVisible = FlagOf(item, kOutlineVisible);
    if (item->PropExists(kOutlineWidth)) {
        const int32_t width = previewpages::IntProp(item, kOutlineWidth, -1);
        if (!IsIntProp(item, kOutlineWidth, false) || width < 0 || width > kMaxOutlineWidth)
            RaiseDamaged(item);
        settings.OutlineWidth = width;
    }
    if (item->PropExists(kReportName))
        settings.Name = item->Prop(kReportName);
    return settings;
}

// "Page<N>.<Name>" with N a source page of the file and Name a component name.
bool ParseSourceName(const QString& value, size_t sourcePages, size_t& pageIndex, QString& objectName)
{
    if (!value.startsWith(u"Page"))
        return false;
    const qsizetype dot = value.indexOf(u'.');
    if (dot <= 4 || dot - 4 > 9)
        return false;
    size_t index = 0;
    for (const QChar c : QStringView(value).sliced(4, dot - 4)) {
        if (c < u'0' || c > u'9')
            return false;
        index = index * 10 + (c.unicode() - u'0');
    }
    objectName = value.mid(dot + 1);
    if (index >= sourcePages || !IsValidIdent(objectName))
        return false;
    pageIndex = index;
    return true;
}

// Every entry of the outline below `item` carries numbers (or nothing) in "page" and "top".
void CheckOutline(const TrpXMLItem* item)
{
    for (int i = 0; i < item->Count(); ++i) {
        const TrpXMLItem* entry = item->Items(i);
        if (!IsIntProp(entry, u"page", true) || !IsIntProp(entry, u"top", true))
            RaiseDamaged(entry);
        CheckOutline(entry);
    }
}

// Where the objects of a page may go, as rebuilding the page places them: an element names a
// source object through its alias, or else a class; that class must be one the registry makes,
// and the class of the element's parent must take it. What rebuilding would refuse, a file
// that holds it is refused for, so that a file that loads is one that shows.
class PagePlacement {
public:
    explicit PagePlacement(const TrpDictionary& dictionary) : dictionary_(dictionary) {}

    // The objects of a page element, whose page is `page`.
    void CheckObjects(const TrpXMLItem& element, const ScriptObject& page) { CheckChildren(element, page); }
    // The attributes of a page stored whole, which it is read with.
    void CheckWholePage(const TrpXMLItem& element) { CheckValues(element, ClassNamed(element.Name(), &element)); }

    // An object of the class of that name (EClassNotFound for none), for the placement test
    // of its class, which asks for the parent.
    const ScriptObject& Sample(const QString& className) { return Sample(ClassNamed(className)); }

private:
    void CheckChildren(const TrpXMLItem& element, const ScriptObject& parent)
    {
        for (int i = 0; i < element.Count(); ++i) {
            const TrpXMLItem& child = *element.Items(i);
            const TrpComponent* source = dictionary_.GetObject(child.Name());
            const RegisteredClass& cls = ClassNamed(source != nullptr ? source->ClassName() : child.Name(), &child);
            if (!TrpXMLSerializer::CanPlace(&cls, &parent))
                RaiseAt<EComponentError>(child, CantPlaceClassText(cls.Name()),
                                         ResourceText(u"enFileMisplaced", {Variant(static_cast<int64_t>(child.At())),
                                                                          Variant(child.Name()), Variant(cls.Name())}));
            CheckValues(child, cls);
            CheckChildren(child, source != nullptr ? static_cast<const ScriptObject&>(*source) : Sample(cls));
        }
    }

    // Of an element read from a file (`element`), one that names no class is refused naming
    // where it stands.
    static const RegisteredClass& ClassNamed(const QString& name, const TrpXMLItem* element = nullptr)
    {
        const RegisteredClass* cls = PropertyRegistry::Global().FindCreatable(name);
        if (cls == nullptr && element != nullptr)
            RaiseAt<EClassNotFound>(
                *element, ResourceText(u"xrClassNotFound", {Variant(name)}),
                TrpXMLFaultText(TrpInvalidXMLException(Fault::UnknownClass, element->At(), element->Name())));
        if (cls == nullptr)
            throw EClassNotFound(ResourceText(u"xrClassNotFound", {Variant(name)}).toStdString());
        return *cls;
    }

    // The element's attributes as rebuilding reads them, applied to a scratch object of its class:
    // a value its property cannot take (a band's position "3Q0", a colour, a flag) would be shown
    // as a default, the object moved or changed without a word, so the file is refused at it.
    void CheckValues(const TrpXMLItem& element, const RegisteredClass& cls)
    {
        std::unique_ptr<ScriptObject>& scratch = scratches_[&cls];
        if (scratch == nullptr)
            scratch = cls.Factory();
        auto* component = dynamic_cast<TrpComponent*>(scratch.get());
        if (component != nullptr)
            component->SetLoading(true);
        const ScopeGuard loaded([component] {
            if (component != nullptr)
                component->SetLoading(false);
        });
        TrpXMLSerializer serializer;
        serializer.XMLToObj(element, scratch.get());
        if (!serializer.Errors().isEmpty())
            RaiseDamaged(&element);
    }

    const ScriptObject& Sample(const RegisteredClass& cls)
    {
        std::unique_ptr<ScriptObject>& sample = samples_[&cls];
        if (sample == nullptr)
            sample = cls.Factory();
        return *sample;
    }

    const TrpDictionary& dictionary_;
    std::map<const RegisteredClass*, std::unique_ptr<ScriptObject>> samples_;
    // Apart from the samples: what an element's values do to an object may change what it takes.
    std::map<const RegisteredClass*, std::unique_ptr<ScriptObject>> scratches_;
};

} // namespace

// --- saving ------------------------------------------------------------------------------------

void TrpPreviewPages::SaveToStream(QIODevice& stream)
{
    SaveToStream(stream, TrpChangedPictures::Refused);
}

void TrpPreviewPages::SaveToStream(QIODevice& stream, TrpChangedPictures changed)
{
    // A file holds no more than a load takes: past the bound nothing is written. (A run never
    // passes it; pages edited or appended afterwards may.)
    if (TotalObjects() > objectLimit_)
        throw EWriteError(TooManyObjectsText(objectLimit_).toStdString());
    // Nor is a file written longer than a load takes: the pictures alone are known at once, the
    // rest is counted as it is written.
    if (FilePictureBytesOf(*pictureCache_) > fileLimit_)
        throw EWriteError(FileTooLargeText().toStdString());
    // Pictures whose files changed since they were read, their size and time kept or not, are
    // found before anything is written: refused unless the user agreed to leave them out.
    if (changed == TrpChangedPictures::Refused) {
        if (const QStringList lines = pictureCache_->SourcesChanged(); !lines.isEmpty())
            throw EComponentError((QStringList{ResourceText(u"rnPicturesLeftOutRefused")} + lines).join(u'\n').toStdString());
    }
    pagesItem_ = RootItem(QStringLiteral("previewpages"));
    TrpXMLItem* reportItem = RootItem(QStringLiteral("report"));
    TrpXMLItem* sourceItem = RootItem(QStringLiteral("sourcepages"));
    TrpXMLItem* dictionaryItem = RootItem(QStringLiteral("dictionary"));
    TrpXMLItem* pictureItem = RootItem(QStringLiteral("picturecache"));
    // The added parts are made for each save and dropped after it: the store keeps them live.
    const ScopeGuard drop([sourceItem, dictionaryItem, pictureItem] {
        sourceItem->Clear();
        dictionaryItem->Clear();
        pictureItem->Clear();
    });

    reportItem->Clear();
    TrpReport* report = Report();
    TrpXMLItem* settings = reportItem->Add(report != nullptr ? report->ClassName() : TrpReport::Class().Name);
    if (report != nullptr) {
        settings->SetText(QString::fromUtf16(kDotMatrix) + QStringLiteral("=\"") + FlagText(report->DotMatrixReport) + u'"' + u' '
                          + QString::fromUtf16(kOutlineVisible) + QStringLiteral("=\"")
                          + FlagText(report->PreviewOptions().OutlineVisible) + u'"' + u' ' + QString::fromUtf16(kOutlineWidth)
                          + QStringLiteral("=\"") + previewpages::IntText(report->PreviewOptions().OutlineWidth)
                          + u'"' + u' ' + QString::fromUtf16(kReportName) + QStringLiteral("=\"")
                          + EscapeXMLText(report->ReportOptions().Name) + u'"');
    }

    sourceItem->Clear();
    for (const auto& page : sourcePages_) {
        TrpXMLSerializer serializer;
        serializer.WriteRootComponent(page.get(), true, sourceItem->Add());
    }

    dictionaryItem->Clear();
    for (const QString& alias : dictionary_.Names()) {
        TrpXMLItem* entry = dictionaryItem->Add(alias);
        entry->SetText(QStringLiteral("name=\"") + dictionary_.GetSourceName(alias) + u'"');
    }

    pictureCache_->SaveToXML(pictureItem, true, changed);
    // The pictures count by their bytes; their digits are twice as many.
    xmlDoc_->SetWriteLimits(fileLimit_ + PictureBytesOf(*pictureCache_), -1, FileTooLargeText());
    xmlDoc_->SaveToStream(stream);
}

void TrpPreviewPages::SaveToFile(const QString& fileName)
{
    SaveToFile(fileName, TrpChangedPictures::Refused);
}

void TrpPreviewPages::SaveToFile(const QString& fileName, TrpChangedPictures changed)
{
    SaveFileAtomically(fileName, [this, changed](QIODevice& file) { SaveToStream(file, changed); });
}

// --- loading -----------------------------------------------------------------------------------

void TrpPreviewPages::LoadFromStream(QIODevice& stream, bool)
{
    // A file, or bytes in memory, is read where it stands: the pages' bytes are kept as they are
    // read (a page's objects are read from them when the page is first needed, whatever becomes
    // of the file meanwhile), and a picture too long to hold stays where it stands in the file
    // (its digits read once, to check them) instead of the whole file being copied first.
    if (stream.isSequential() || (qobject_cast<QFile*>(&stream) == nullptr && qobject_cast<QBuffer*>(&stream) == nullptr)) {
        const std::unique_ptr<QIODevice> copy = BufferedCopy(stream);
        LoadFromStream(*copy, false);
        return;
    }
    const qint64 bytes = stream.size() - stream.pos();
    std::unique_ptr<TrpXMLDocument> document = LoadingDocument(bytes);
    document->LoadFromStream(stream, QStringLiteral("previewpages"));
    Load(std::move(document), bytes);
}

void TrpPreviewPages::LoadFromStream(std::unique_ptr<QIODevice> stream, bool allowPartialLoading)
{
    if (!stream)
        throw EReadError();
    if (!allowPartialLoading) {
        LoadFromStream(*stream, false);
        return;
    }
    // The pages the file's own markers leave wait in the stream, which the store keeps.
    const qint64 bytes = stream->isSequential() ? 0 : stream->size();
    std::unique_ptr<TrpXMLDocument> document = LoadingDocument(bytes);
    document->LoadFromStream(std::move(stream), true);
    Load(std::move(document), bytes);
}

std::unique_ptr<QIODevice> TrpPreviewPages::BufferedCopy(QIODevice& stream) const
{
    // The file's bytes stay with the store (the file itself may change or go meanwhile): a
    // page's objects are read from them when the page is first needed.
    // Read straight into one buffer: a file's size is known, and the buffer is made that size
    // once (a byte more, to meet its end) rather than grown and copied block by block.
    QByteArray bytes;
    if (!stream.isSequential()) {
        const qint64 left = stream.size() - stream.pos();
        if (left > MostFileBytes())
            throw EReadError(FileTooLargeText().toStdString());
        bytes.reserve(std::max<qint64>(left, 0) + 1);
    }
    for (;;) {
        if (bytes.size() == bytes.capacity())
            bytes.reserve(std::max<qsizetype>(2 * bytes.capacity(), bytes.size() + (1 << 20)));
        const qsizetype at = bytes.size();
        const qint64 room = std::min<qint64>(bytes.capacity() - at, MostFileBytes() + 1 - at);
        bytes.resize(at + room);
        const qint64 got = stream.read(bytes.data() + at, room);
        bytes.resize(at + std::max<qint64>(got, 0));
        if (got < 0)
            throw EReadError();
        if (got == 0)
            break;
        if (bytes.size() > MostFileBytes())
            throw EReadError(FileTooLargeText().toStdString());
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    if (!buffer->open(QIODevice::ReadOnly))
        throw EReadError();
    return buffer;
}

std::unique_ptr<TrpXMLDocument> TrpPreviewPages::LoadingDocument(qint64 bytes) const
{
    // The file bound of the store, the one its runs and saves keep to (counted exactly once its
    // pictures are read: Load).
    if (bytes > MostFileBytes())
        throw EReadError(FileTooLargeText().toStdString());
    // Pages are read on demand: a prepared report of many objects costs memory only for the
    // pages in use. With partial loading the file's own markers say which pages wait.
    auto document = std::make_unique<TrpXMLDocument>();
    // Every part the store keeps is bounded as it is read (the pages' objects are counted when
    // each page is checked below); a part the store does not know holds no more than a page.
    const auto text = [](const char16_t* name, int32_t limit) { return ResourceText(name, {Variant(limit)}); };
    document->SetElementLimits({
        {QStringLiteral("previewpages"), kMaxPreparedPages, text(u"enTooManyPages", kMaxPreparedPages)},
        {QStringLiteral("logicalpagenumbers"), kMaxPreparedPages, text(u"enTooManyPages", kMaxPreparedPages)},
        {QStringLiteral("sourcepages"), kMaxReportObjects, TooManyObjectsText()},
        {QStringLiteral("dictionary"), kMaxReportObjects, text(u"enTooManyAliases", kMaxReportObjects)},
        {QStringLiteral("outline"), kMaxOutlineItems, text(u"enTooManyOutlineItems", kMaxOutlineItems)},
        {QStringLiteral("anchors"), kMaxAnchors, text(u"enTooManyAnchors", kMaxAnchors)},
        {QStringLiteral("picturecache"), kMaxPreparedPictures, text(u"enTooManyPictures", kMaxPreparedPictures)},
        {QStringLiteral("report"), 1, QString()}, // the report's settings
        {QString(), kMaxReportObjects, QString()},
    });
    // A picture of the cache longer than a report holds is never drawn (it stands as the
    // placeholder) nor held: its first bytes tell its kind, and its digits stay in the file.
    document->SetHeldValueLimit(kMaxHeldPictureBytes);
    // The reader counts a picture's digits, two a byte, where the bound counts its bytes.
    document->SetMemoryLimit(std::max(kMaxXMLDocumentSize, MostFileBytes()));
    return document;
}

bool TrpPreviewPages::LoadFromFile(const QString& fileName, bool exceptionIfNotFound)
{
    const bool exists = QFile::exists(fileName);
    if (!exists && !exceptionIfNotFound)
        return false;
    // The dialect's own words say neither which file nor what is wrong with it.
    const auto refused = [&fileName](const QString& reason) {
        return EReadError(ResourceText(u"enPreparedFileRefused", {Variant(fileName), Variant(reason)}).toStdString());
    };
    try {
        ReadFileWith(fileName, [this](QIODevice& file) { LoadFromStream(file, false); });
    } catch (const TrpInvalidXMLException& fault) {
        throw refused(FaultText(fault));
    } catch (const ElementReason& fault) {
        throw refused(fault.Reason());
    } catch (const EPictureNotDigits& damaged) {
        if (damaged.At() >= 0)
            throw refused(ResourceText(u"enFilePictureNotDigitsAt", {Variant(static_cast<int64_t>(damaged.At())), Variant(damaged.Number())}));
        throw refused(ResourceText(u"enFilePictureNotDigits", {Variant(damaged.Number())}));
    } catch (const TrpXMLLimitError& past) {
        // A part of the file holds more than the store keeps: where its first one too many starts.
        QString said = QString::fromStdString(past.Message());
        if (past.At() < 0)
            throw refused(said);
        if (!said.isEmpty())
            said[0] = said[0].toLower();
        throw refused(ResourceText(u"enFileLimitAt", {Variant(static_cast<int64_t>(past.At())), Variant(said)}));
    } catch (const EReadError& failure) {
        // The file's own bound (its size), or a read the system refused: the file named.
        throw refused(QString::fromStdString(failure.Message()));
    }
    return exists;
}

void TrpPreviewPages::Load(std::unique_ptr<TrpXMLDocument> document, qint64 fileBytes)
{
    TrpXMLItem* root = document->Root();
    if (root->Name().isEmpty())
        throw PreparedFileFault(ResourceText(u"enFileNoRoot"));
    if (root->Name().compare(u"preparedreport", Qt::CaseInsensitive) != 0)
        throw PreparedFileFault(ResourceText(u"enFileNotPrepared", {Variant(root->Name())}));
    // The writer closes every element: one the stream's end closed is a file cut short there.
    if (!document->EndedOpen().isEmpty())
        throw PreparedFileFault(
            ResourceText(u"enFileEndsUnclosed", {Variant(static_cast<int64_t>(fileBytes)), Variant(document->EndedOpen())}));

    // Source pages (their objects were counted as the file was read).
    std::vector<std::unique_ptr<TrpReportPage>> sources;
    if (TrpXMLItem* item = FindChild(root, u"sourcepages")) {
        for (int i = 0; i < item->Count(); ++i) {
            TrpXMLItem* element = item->Items(i);
            std::unique_ptr<TrpReportPage> page = NewWholePage(element->Name());
            TrpXMLSerializer serializer;
            serializer.OldFormat = document->OldVersion();
            serializer.ReadRootComponent(page.get(), element);
            if (!serializer.Errors().isEmpty())
                RaiseAt<EReadError>(*element, serializer.Errors().join(u'\n'),
                                    ResourceText(u"enFileSourcePageDamaged", {Variant(static_cast<int64_t>(element->At())),
                                                                              Variant(serializer.Errors().join(u'\n'))}));
            TrpXMLSerializer writer;
            for (TrpComponent* object : page->AllObjects())
                object->SetBaseName(writer.WriteComponentStr(object));
            sources.push_back(std::move(page));
        }
    }

    // Pages: each names a source page of the file, or is stored whole.
    if (TrpXMLItem* pages = FindChild(root, u"previewpages")) {
        for (int i = 0; i < pages->Count(); ++i) {
            const QString& name = pages->Items(i)->Name();
            if (IsWholePage(name)) {
                NewWholePage(name); // the class must be known
                continue;
            }
            const int32_t index = SourceIndexOf(name);
            if (index < 0 || static_cast<size_t>(index) >= sources.size())
                RaiseDamaged(pages->Items(i));
        }
    }

    TrpDictionary dictionary;
    if (TrpXMLItem* item = FindChild(root, u"dictionary")) {
        for (int i = 0; i < item->Count(); ++i) {
            const TrpXMLItem* entry = item->Items(i);
            const QString value = entry->Prop(u"name");
            size_t pageIndex = 0;
            QString objectName;
            if (!ParseSourceName(value, sources.size(), pageIndex, objectName))
                RaiseDamaged(entry);
            // An object that is no longer there keeps its alias without a source.
            dictionary.Add(entry->Name(), value, sources[pageIndex]->FindObject(objectName));
        }
    }

    // Every page is read as showing it reads it, and dropped again: at most kMaxReportObjects
    // objects on it (the store's object limit, kMaxPreparedObjects, on all pages), each an alias
    // or a class, each placed where its parent takes it.
    qint64 total = 0;
    bool everyPageCounted = true;
    if (TrpXMLItem* pages = FindChild(root, u"previewpages")) {
        PagePlacement placement(dictionary);
        for (int i = 0; i < pages->Count(); ++i) {
            TrpXMLItem* page = pages->Items(i);
            // Pages the partial-loading marker leaves in the stream are checked when read.
            if (!page->Loaded() && !page->Deferred()) {
                everyPageCounted = false;
                continue;
            }
            document->LoadItem(page);
            CheckReportObjects(*page);
            total += CountReportObjects(*page);
            if (total > objectLimit_)
                throw EReadError(TooManyObjectsText(objectLimit_).toStdString());
            const int32_t source = SourceIndexOf(page->Name());
            if (IsWholePage(page->Name()))
                placement.CheckWholePage(*page);
            placement.CheckObjects(*page, source >= 0 && !IsWholePage(page->Name())
                                              ? static_cast<const ScriptObject&>(*sources[static_cast<size_t>(source)])
                                              : placement.Sample(page->Name()));
            document->ReleaseItem(page);
        }
    }

    auto pictures = std::make_unique<TrpPictureCache>();
    pictures->SetUseFileCache(pictureCache_->UseFileCache());
    pictures->SetTempDir(pictureCache_->TempDir());
    pictures->SetMemoryBudget(pictureCache_->MemoryBudget());
    if (TrpXMLItem* item = FindChild(root, u"picturecache"))
        pictures->LoadFromXML(item);
    // The file by the bound the runs and saves keep to: its pictures by their bytes.
    const qint64 counted = fileBytes - PictureBytesOf(*pictures);
    if (counted > fileLimit_)
        throw EReadError(FileTooLargeText().toStdString());

    const ReportSettings settings = ReadReportSettings(FindChild(root, u"report"));
    if (TrpXMLItem* anchors = FindChild(root, u"anchors")) {
        for (int i = 0; i < anchors->Count(); ++i) {
            if (!IsIntProp(anchors->Items(i), u"page", false) || !IsIntProp(anchors->Items(i), u"top", false))
                RaiseDamaged(anchors->Items(i));
        }
    }
    if (TrpXMLItem* numbers = FindChild(root, u"logicalpagenumbers")) {
        for (int i = 0; i < numbers->Count(); ++i) {
            if (!IsIntProp(numbers->Items(i), u"n", false) || !IsIntProp(numbers->Items(i), u"t", true))
                RaiseDamaged(numbers->Items(i));
        }
    }
    if (TrpXMLItem* outline = FindChild(root, u"outline"))
        CheckOutline(outline);

    // The file is sound: it replaces the store.
    for (const char16_t* bulky : {u"sourcepages", u"dictionary", u"picturecache"}) {
        if (TrpXMLItem* item = FindChild(root, QStringView(bulky)))
            item->Clear();
    }
    ClearPageCache();
    prototypes_.clear();
    document->SetTempDir(xmlDoc_->TempDir());
    sourcePages_ = std::move(sources);
    dictionary_ = std::move(dictionary);
    pictureCache_ = std::move(pictures);
    xmlDoc_ = std::move(document);
    pagesItem_ = RootItem(QStringLiteral("previewpages"));
    Outline()->CurItem = nullptr;
    CurPage = -1;
    xmlSize_ = 0;
    lastY_ = 0;
    firstPageIndex_ = -1;
    outlineItems_ = -1;
    totalObjects_ = everyPageCounted ? total : -1; // pages left in the stream are counted when needed
    // The file as long as it was: a run appended to it counts on from there.
    sourceFileBytes_ = 0;
    pageFileBytes_ = counted;
    passStartPageFileBytes_ = counted;
    pictureFileBytes_ = 0;
    cutShort_.clear();
    PagesFromFile = true;
    if (TrpReport* report = Report()) {
        if (settings.DotMatrix)
            report->DotMatrixReport = *settings.DotMatrix;
        if (settings.OutlineVisible)
            report->PreviewOptions().OutlineVisible = *settings.OutlineVisible;
        if (settings.OutlineWidth)
            report->PreviewOptions().OutlineWidth = *settings.OutlineWidth;
        if (settings.Name)
            report->ReportOptions().Name = *settings.Name;
    }
}
