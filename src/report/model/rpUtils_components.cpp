// The report utilities that need report components: component paths over the named global
// roots, the collection form of the report's defined properties and the message boxes.

#include "rpUtils.h"

#include "rpClass.h"
#include "rpClass_report.h"
#include "rpRes.h"
#include "rpTaggedValues.h"
#include "rpXMLSerializer.h"

#include "report/core/Services.h"

#include <QFileInfo>
#include <QPointer>

#include <vector>

namespace {

// Text after a dot is taken up to this many characters.
constexpr qsizetype kMaxPathPart = 255;

// A registered root: its name, the object whose components it holds, and the lookup that finds a
// component in it by name.
struct GlobalRoot {
    QString Name;
    QPointer<QObject> Root;
    std::function<TrpComponent*(QStringView)> Find;
    QPointer<QObject> Parent; // the root this one lives in, or none
    // Kept apart from Parent because a QPointer turns null when its object is destroyed; only this
    // flag tells a nested root whose parent is gone from a top-level one.
    bool HasParent = false;
};

// Each call first drops entries whose root or recorded parent has been destroyed, so callers see
// only live roots. Because this can move elements, a pointer from RootOf or RootNamed stays good
// only until the next call here.
std::vector<GlobalRoot>& Roots()
{
    static std::vector<GlobalRoot>* roots = new std::vector<GlobalRoot>; // outlives every static object
    std::erase_if(*roots, [](const GlobalRoot& r) { return r.Root.isNull() || (r.HasParent && r.Parent.isNull()); });
    return *roots;
}

// The first entry whose root is exactly `object`; null for a null object or one never registered.
const GlobalRoot* RootOf(const QObject* object)
{
    if (object == nullptr)
        return nullptr;
    for (const GlobalRoot& root : Roots()) {
        if (root.Root.data() == object)
            return &root;
    }
    return nullptr;
}

// A root by name; with `parent` only a root registered inside it, else only a top-level one.
const GlobalRoot* RootNamed(QStringView name, const QObject* parent)
{
    for (const GlobalRoot& root : Roots()) {
        // Top-level means HasParent is false; a nested root matches only its exact parent object.
        // Names compare ignoring case, and among duplicates the earliest registered wins.
        const bool placed = parent == nullptr ? !root.HasParent : root.Parent.data() == parent;
        if (placed && root.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &root;
    }
    return nullptr;
}

TrpComponent* FindInRoot(const GlobalRoot& root, QStringView name)
{
    // The part is cut to kMaxPathPart characters first; a root registered without a lookup finds
    // nothing.
    return root.Find ? root.Find(name.left(kMaxPathPart)) : nullptr;
}

} // namespace

void RegisterGlobalRoot(const QString& name, QObject* root, std::function<TrpComponent*(QStringView name)> find,
                        QObject* parentRoot)
{
    // Registering an object again replaces its old entry; a null root only runs this removal. New
    // entries go last, so an older root with the same name and placement still wins.
    UnregisterGlobalRoot(root);
    if (root == nullptr)
        return;
    Roots().push_back(GlobalRoot{name, root, std::move(find), parentRoot, parentRoot != nullptr});
}

void UnregisterGlobalRoot(QObject* root)
{
    std::erase_if(Roots(), [root](const GlobalRoot& r) { return r.Root.data() == root; });
}

TrpComponent* FindComponentByPath(const TrpComponent* owner, QStringView name)
{
    // Example: "Main.Frame.Edit1" finds top-level "Main", then "Frame" registered inside it, and
    // asks Frame's lookup for "Edit1"; "Main.Edit1" asks Main's lookup. Text after a second dot
    // goes whole to the lookup, dots included.
    try {
        const qsizetype dot = name.indexOf(u'.');
        if (dot >= 0) {
            const GlobalRoot* root = RootNamed(name.left(dot), nullptr);
            // A dotted path never falls back to the owner, even when no root has that name.
            if (root == nullptr)
                return nullptr;
            const QStringView rest = name.mid(dot + 1);
            const qsizetype second = rest.indexOf(u'.');
            if (second < 0)
                return FindInRoot(*root, rest);
            const GlobalRoot* frame = RootNamed(rest.left(second).left(kMaxPathPart), root->Root.data());
            return frame != nullptr ? FindInRoot(*frame, rest.mid(second + 1)) : nullptr;
        }
        if (owner == nullptr)
            return nullptr;
        // A bare name is tried in the owner first; only for a report is the root holding the
        // report tried next.
        if (TrpComponent* found = owner->FindObject(name))
            return found;
        if (owner->IsReport()) {
            if (const GlobalRoot* root = RootOf(owner->Owner()))
                return FindInRoot(*root, name);
        }
        return nullptr;
    } catch (const platform::Exception&) {
        throw EClassNotFound(ResourceText(u"xrMissingComponent", {Variant(name.toString())}).toStdString());
    }
}

// Builds the name FindComponentByPath resolves from `root`. A component owned by nothing, by
// `root`, or by the object holding the root report gets its bare name; one in a registered root
// gets "Root.Name", or "Parent.Root.Name" when that root's parent is registered too. Any other
// owner, or a null component, gives an empty string.
QString GetComponentPath(const TrpComponent* root, const TrpComponent* component)
{
    if (component == nullptr)
        return QString();
    const QObject* owner = component->Owner();
    if (owner == nullptr || owner == root || (root != nullptr && root->IsReport() && owner == root->Owner()))
        return component->Name();
    if (const GlobalRoot* global = RootOf(owner)) {
        if (const GlobalRoot* parent = global->HasParent ? RootOf(global->Parent.data()) : nullptr)
            return parent->Name + u'.' + global->Name + u'.' + component->Name();
        return global->Name + u'.' + component->Name();
    }
    return QString();
}

// One inner list per item, holding the item's XML text, which is the form ReadCollectionItems
// expects; the serializer is owned by the report.
void WriteCollectionItems(TrpCollection& collection, TrpValueWriter& writer, TrpComponent* report)
{
    TrpXMLSerializer serializer;
    serializer.SetOwner(report);
    writer.WriteListBegin();
    for (int i = 0; i < collection.Count(); ++i) {
        writer.WriteListBegin();
        writer.WriteString(serializer.ObjToXML(collection.CollectionItem(i)));
        writer.WriteListEnd();
    }
    writer.WriteListEnd();
}

void ReadCollectionItems(TrpCollection& collection, TrpValueReader& reader, TrpComponent* report)
{
    TrpXMLSerializer* loading = report != nullptr ? report->CurrentSerializer() : nullptr;
    // A value in the other collection form is skipped and only an error is recorded, on the
    // loading serializer or else on the report; the collection stays unchanged.
    if (reader.NextValue() == vaCollection) {
        reader.SkipValue();
        const QString message = GetResourcesInstance().Get(u"xrCollectionForm");
        if (loading != nullptr)
            loading->AddError(message);
        else if (report != nullptr)
            report->AddErrors({message});
        return;
    }
    collection.ClearItems();
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        reader.ReadListBegin();
        // Each inner list adds an item even when empty, so item positions hold; values after the
        // first are skipped.
        ScriptObject* item = collection.AddItem();
        if (!reader.EndOfList()) {
            const QString text = reader.ReadString();
            // During a report load its own serializer parses the item, gathering errors with the
            // rest of that load; otherwise a temporary serializer's errors go to the report.
            if (loading != nullptr) {
                loading->XMLToObj(text, item);
            } else {
                TrpXMLSerializer own;
                own.SetOwner(report);
                own.ReadPersistentStr(report, item, text);
                if (report != nullptr && !own.Errors().isEmpty())
                    report->AddErrors(own.Errors());
            }
        }
        while (!reader.EndOfList())
            reader.SkipValue();
        reader.ReadListEnd();
    }
    reader.ReadListEnd();
}

QString ReportFileBaseName(const TrpReport& report)
{
    // Backslashes become slashes so QFileInfo splits Windows-style paths on any platform;
    // completeBaseName drops only the last suffix, so "dir\Sales.v2.frx" gives "Sales.v2".
    const QString base = QFileInfo(QString(report.FileName()).replace(u'\\', u'/')).completeBaseName();
    if (!base.isEmpty())
        return base;
    // Without a file name, control characters and the listed characters in the report's name
    // become '_', then blanks and trailing dots are trimmed. Example: "  Q1: Sales.. " gives "Q1_
    // Sales"; the last trim handles "Sales ." where removing the dot exposes a blank.
    QString name;
    const QString given = report.ReportOptions().Name;
    name.reserve(given.size());
    for (const QChar c : given)
        name += c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c) ? QChar(u'_') : c;
    name = name.trimmed();
    while (name.endsWith(u'.'))
        name.chop(1);
    return name.trimmed();
}

void ErrorMessageBox(const QString& text)
{
    // Error and information boxes offer only OK and ignore the result; ConfirmMessageBox passes
    // the caller's buttons and returns MessageDlg's result.
    ReportServices::Ui().MessageDlg(GetResourcesInstance().Get(u"mbError"), text, UiMessageType::Error,
                                    UiButtons({mbOK}));
}

int ConfirmMessageBox(const QString& text, uint32_t buttons)
{
    return ReportServices::Ui().MessageDlg(GetResourcesInstance().Get(u"mbConfirm"), text,
                                           UiMessageType::Confirmation, buttons);
}

void InfoMessageBox(const QString& text)
{
    ReportServices::Ui().MessageDlg(GetResourcesInstance().Get(u"mbInfo"), text, UiMessageType::Information,
                                    UiButtons({mbOK}));
}
