#include "rpDesgnCtrls.h"

#include "report/core/ScopeGuard.h"
#include "report/engine/rpPictureCache.h"
#include "report/model/rpClass.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpRes.h"
#include "report/model/rpXML.h"
#include "report/model/rpXMLSerializer.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

namespace {

std::vector<TrpPictureView*> PictureViews(TrpComponent* component)
{
    std::vector<TrpPictureView*> views;
    std::vector<TrpComponent*> objects = component->AllObjects();
    objects.insert(objects.begin(), component);
    for (TrpComponent* object : objects)
        if (auto* view = dynamic_cast<TrpPictureView*>(object))
            views.push_back(view);
    return views;
}

// The clipboard's own picture store: the pictures of the designer text last copied.
TrpPictureCache& ClipboardPictures()
{
    static TrpPictureCache pictures;
    return pictures;
}

// The pictures a copied text numbers travel beside it on the clipboard, so that a designer of
// another process (its own store numbers other pictures, or none) pastes them too.
constexpr char kClipboardPicturesFormat[] = "application/x-daxconfig-clipboard-pictures";
constexpr qsizetype kMaxClipboardPicturesLength = 256 * 1024 * 1024;

QByteArray PicturesBytes(const TrpPictureCache& cache)
{
    TrpXMLDocument document;
    document.Root()->SetName(QStringLiteral("pictures"));
    cache.SaveToXML(document.Root(), false); // a picture not held travels as its kind and length
    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::WriteOnly);
    document.SaveToStream(stream);
    return bytes;
}

// Fills `cache` with the pictures carried beside a clipboard text; it stays empty when there
// are none or they cannot be read.
void ReadCarriedPictures(const QMimeData& data, TrpPictureCache& cache)
{
    const QString format = QLatin1String(kClipboardPicturesFormat);
    if (!data.hasFormat(format))
        return;
    QByteArray bytes = data.data(format);
    if (bytes.isEmpty() || bytes.size() > kMaxClipboardPicturesLength)
        return;
    try {
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        TrpXMLDocument document;
        document.LoadFromStream(stream);
        cache.LoadFromXML(document.Root());
    } catch (const std::exception&) {
        cache.Clear();
    }
}

// Gives a view the number of its picture in the cache, storing the picture only when the
// number it has does not hold it already (snapshots are taken often).
void NumberPicture(TrpPictureCache& cache, TrpPictureView& view)
{
    if (view.Picture().IsEmpty()) {
        view.ImageIndex = 0;
        return;
    }
    // (A picture without its bytes, too long to keep, is stored again: it costs no bytes.)
    if (view.ImageIndex > 0 && view.ImageIndex <= cache.Count() && view.Picture().OmittedBytes() == 0 &&
        cache.PictureBytes(view.ImageIndex) == view.Picture().Data())
        return;
    cache.AddPicture(&view);
}

// Picture views write their picture number instead of the picture while it lives, and the
// picture again afterwards, whatever happens meanwhile.
class ImageIndexWriting {
public:
    ImageIndexWriting(TrpComponent* component, TrpPictureCache* cache) : views_(PictureViews(component))
    {
        if (cache == nullptr) {
            views_.clear();
            return;
        }
        for (TrpPictureView* view : views_) {
            NumberPicture(*cache, *view);
            view->IsPictureStored = false;
            view->IsImageIndexStored = true;
        }
    }
    ~ImageIndexWriting()
    {
        for (TrpPictureView* view : views_) {
            view->IsPictureStored = true;
            view->IsImageIndexStored = false;
        }
    }
    ImageIndexWriting(const ImageIndexWriting&) = delete;
    ImageIndexWriting& operator=(const ImageIndexWriting&) = delete;

private:
    std::vector<TrpPictureView*> views_;
};

bool ClassInherits(const ScriptClassInfo* info, QStringView name)
{
    for (; info != nullptr; info = info->Ancestor)
        if (info->Name == name)
            return true;
    return false;
}

bool IsOneOf(const ScriptClassInfo* info, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* name : names)
        if (ClassInherits(info, QStringView(name)))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Undo

QByteArray TrpUndoBuffer::Snapshot(TrpComponent* component)
{
    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::WriteOnly);
    ImageIndexWriting indexes(component, pictureCache_);
    component->SaveToStream(stream, true, false, false);
    return bytes;
}

void TrpUndoBuffer::Restore(TrpComponent* component, const QByteArray& snapshot)
{
    QByteArray bytes = snapshot;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    auto* report = dynamic_cast<TrpReport*>(component);
    if (report != nullptr)
        report->Reloading = true;
    const ScopeGuard reloading([report] {
        if (report != nullptr)
            report->Reloading = false;
    });
    component->LoadFromStream(stream);
    if (pictureCache_ != nullptr)
        for (TrpPictureView* view : PictureViews(component))
            pictureCache_->GetPicture(view);
}

void TrpUndoBuffer::AddUndo(TrpComponent* component)
{
    undo_.push_back(Snapshot(component));
}

bool TrpUndoBuffer::ChangedSinceLastUndo(TrpComponent* component)
{
    return undo_.empty() || Snapshot(component) != undo_.back();
}

void TrpUndoBuffer::AddRedo(TrpComponent* component)
{
    redo_.push_back(Snapshot(component));
}

void TrpUndoBuffer::GetUndo(TrpComponent* component)
{
    if (undo_.size() < 2)
        return;
    Restore(component, undo_[undo_.size() - 2]);
    undo_.pop_back();
}

void TrpUndoBuffer::RestoreLastUndo(TrpComponent* component)
{
    if (undo_.empty())
        return;
    const QByteArray snapshot = undo_.back();
    undo_.pop_back();
    Restore(component, snapshot);
}

void TrpUndoBuffer::GetRedo(TrpComponent* component)
{
    if (redo_.empty())
        return;
    const QByteArray snapshot = redo_.back();
    redo_.pop_back();
    Restore(component, snapshot);
}

// ---------------------------------------------------------------------------------------------
// Clipboard

TrpClipboard::TrpClipboard(TrpCustomDesigner* designer) : designer_(designer), pictureCache_(&ClipboardPictures()) {}

QString TrpClipboard::CopyText() const
{
    TrpComponent* page = designer_->Page();
    TrpComponent* report = designer_->Report();
    QString text = QLatin1String(kClipboardMarker) + QStringLiteral("\n\r");
    if (page == nullptr)
        return text;
    std::vector<TrpComponent*> selected;
    for (const auto& object : designer_->SelectedObjects())
        if (object != nullptr)
            selected.push_back(object.data());
    double minLeft = 100000;
    double minTop = 100000;
    for (TrpComponent* object : selected) {
        minLeft = std::min(minLeft, object->AbsLeft());
        minTop = std::min(minTop, object->AbsTop());
    }
    const auto isSelected = [&](const TrpComponent* object) {
        return std::find(selected.begin(), selected.end(), object) != selected.end();
    };
    TrpXMLSerializer serializer;
    serializer.SetOwner(report);
    const auto element = [&](TrpComponent* source) {
        std::unique_ptr<TrpComponent> copy = TrpComponent::CreateByName(source->ClassName());
        if (!copy)
            return;
        copy->SetOwner(report);
        copy->Assign(*source);
        // The copy takes its number in the clipboard's store; the source keeps the one the
        // undo snapshots gave it.
        if (auto* picture = dynamic_cast<TrpPictureView*>(copy.get()); picture != nullptr && pictureCache_ != nullptr) {
            NumberPicture(*pictureCache_, *picture);
            picture->IsPictureStored = false;
            picture->IsImageIndexStored = true;
        }
        copy->SetLeft(copy->Left() - minLeft);
        copy->SetTop(source->AbsTop() - minTop);
        TrpXMLItem attributes;
        attributes.SetText(serializer.ObjToXML(copy.get()));
        attributes.DeleteProp(u"Name");
        QString attributeText = attributes.Text();
        if (!attributeText.isEmpty() && !attributeText.startsWith(u' '))
            attributeText.prepend(u' ');
        text += u'<' + source->ClassName() + QStringLiteral(" Name=\"") + source->Name() + u'"' + attributeText +
                QStringLiteral("/>");
    };
    for (TrpComponent* object : page->AllObjects()) {
        if (!isSelected(object))
            continue;
        element(object);
        if (object->IsBand()) {
            const std::vector<TrpComponent*> children = object->AllObjects();
            if (std::none_of(children.begin(), children.end(), isSelected))
                for (TrpComponent* child : children)
                    element(child);
        }
    }
    return text;
}

void TrpClipboard::Copy() const
{
    // The new text replaces the one whose pictures the store held.
    if (pictureCache_ == &ClipboardPictures())
        pictureCache_->Clear();
    const QString text = CopyText();
    auto* data = new QMimeData();
    data->setText(text);
    if (pictureCache_ != nullptr && pictureCache_->Count() > 0)
        data->setData(QLatin1String(kClipboardPicturesFormat), PicturesBytes(*pictureCache_));
    QGuiApplication::clipboard()->setMimeData(data);
}

bool TrpClipboard::PasteAvailable() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    return clipboard->text().startsWith(QLatin1String(kClipboardMarker));
}

void TrpClipboard::Paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The picture numbers of the text are those of the store that copied it, whose pictures
    // travel beside it; a text that comes without them (from elsewhere) gets no picture rather
    // than one of this process's pictures that happens to have the same number.
    TrpPictureCache carried;
    if (data != nullptr)
        ReadCarriedPictures(*data, carried);
    const auto carriedPictures = SetForScope(pictureCache_, &carried);
    PasteText(data != nullptr ? data->text() : QString());
}

void TrpClipboard::PasteText(const QString& text)
{
    TrpComponent* page = designer_->Page();
    TrpComponent* report = designer_->Report();
    auto& selection = designer_->SelectedObjects();
    selection.clear();
    if (page == nullptr || report == nullptr)
        return;
    // The text comes from anywhere: only the designer's own, of a sane size, is read.
    if (!text.startsWith(QLatin1String(kClipboardMarker)) || text.size() > kMaxClipboardTextLength)
        return;
    const qsizetype firstBreak = text.indexOf(u'\n');
    QByteArray bytes = firstBreak < 0 ? QByteArray() : text.mid(firstBreak + 1).toUtf8();
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    TrpXMLReader reader(&stream);
    TrpXMLSerializer serializer;
    serializer.SetOwner(report);

    const bool reportPage = page->InheritsFromClass(u"TrpReportPage");
    const bool dialogPage = page->IsDialogPage();
    const bool dmpPage = page->InheritsFromClass(u"TrpDMPPage");
    const bool dataPage = page->InheritsFromClass(u"TrpDataPage");
    std::vector<TrpComponent*> pasted;
    const RegisteredClass* pageClass = PropertyRegistry::Global().FindFor(page->ScriptClass());

    for (;;) {
        TrpXMLItem item;
        try {
            if (!reader.ReadRootItem(item, false))
                break;
        } catch (const std::exception&) {
            break; // an unreadable element ends the paste; what came before stays
        }
        const RegisteredClass* cls = PropertyRegistry::Global().FindCreatable(item.Name());
        if (cls == nullptr)
            break;
        const ScriptClassInfo* info = &cls->Info;

        // A page holds one of each of these bands.
        if (IsOneOf(info, {u"TrpReportTitle", u"TrpReportSummary", u"TrpPageHeader", u"TrpPageFooter",
                           u"TrpColumnHeader", u"TrpColumnFooter"})) {
            bool present = false;
            for (TrpComponent* object : page->AllObjects())
                present = present || &object->ScriptClass() == info;
            if (present)
                continue;
        }
        // The object must suit the page.
        const bool dialogControl = ClassInherits(info, u"TrpDialogControl");
        const bool dialogComponent = ClassInherits(info, u"TrpDialogComponent");
        const bool dmpObject = IsOneOf(info, {u"TrpDMPMemoView", u"TrpDMPLineView", u"TrpDMPCommand"});
        const bool band = ClassInherits(info, u"TrpBand");
        if (dialogControl && reportPage)
            continue;
        if (dialogPage && !dialogComponent && !dialogControl)
            continue;
        if (dmpObject && !dmpPage)
            continue;
        if (dmpPage && !band && !dmpObject)
            continue;
        if (dataPage && !IsOneOf(info, {u"TrpLineView", u"TrpMemoView", u"TrpShapeView", u"TrpDialogComponent"}))
            continue;

        std::unique_ptr<TrpComponent> object = TrpComponent::CreateByName(item.Name());
        if (!object)
            break;
        const QString name = item.Prop(u"Name");
        item.DeleteProp(u"Name");
        object->SetOwner(report);
        try {
            serializer.ApplyComponentStr(object.get(), item.Text());
        } catch (const std::exception&) {
            break;
        }
        if (auto* picture = dynamic_cast<TrpPictureView*>(object.get()); picture != nullptr && pictureCache_ != nullptr)
            pictureCache_->GetPicture(picture);

        // The parent: bands go to the page, others into the last pasted band they lie in.
        TrpComponent* parent = page;
        if (!band) {
            for (auto it = pasted.rbegin(); it != pasted.rend(); ++it) {
                TrpComponent* candidate = *it;
                if (candidate->IsBand() && candidate->Top() <= object->Top() &&
                    object->Top() < candidate->Top() + candidate->Height()) {
                    parent = candidate;
                    object->SetTop(object->Top() - candidate->Top());
                    break;
                }
            }
        }
        const RegisteredClass* parentClass =
            parent == page ? pageClass : PropertyRegistry::Global().FindFor(parent->ScriptClass());
        if (parentClass != nullptr && !parentClass->Accepts(*parent, *info))
            continue;
        TrpComponent* placed = object.release();
        try {
            placed->SetParent(parent);
        } catch (const std::exception&) {
            delete placed;
            break;
        }
        placed->SetOwner(report);
        pasted.push_back(placed);

        bool named = false;
        if (!name.isEmpty() && report->FindObject(name) == nullptr) {
            try {
                placed->SetName(name);
                named = true;
            } catch (const std::exception&) {
                // no identifier: a generated name below
            }
        }
        if (!named)
            placed->CreateUniqueName();
        placed->SetGroupIndex(0);
        designer_->Objects().emplace_back(placed);
        if (parent == page)
            selection.emplace_back(placed);
        placed->OnPaste();
    }
    if (selection.empty())
        selection.emplace_back(page);
}
