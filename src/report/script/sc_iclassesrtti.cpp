// The base-class module. Every member resolves its instance through the handle table for the
// class it was registered on, so a freed, nil or foreign object is a script error; objects the
// script constructs belong to it; members that touch files ask the script's file-access
// policy first.

#include "sc_iclassesrtti.h"
#include "report/core/Texts.h"
#include "sc_iconsts.h"

#include "ScriptBindings.h"
#include "ScriptObjects.h"
#include "ScriptStreams.h"
#include "ScriptStrings.h"
#include "sc_idialogsrtti.h"
#include "sc_iinirtti.h"
#include "sc_xml.h"

#include "report/core/PropertyRegistry.h"

using namespace scbind;
using Frame = TscCallFrame;

namespace {

// An index into a list of count elements, as the lists raise it.
void CheckListIndex(int index, int count)
{
    // The valid range is 0 to count - 1, so with count 3 the index 3 raises, and with count 0
    // every index raises. The message carries the index that was asked for.
    if (index < 0 || index >= count)
        throw EListError(ScErrorText(TscMessage::SListIndexError, {QString::number(index)}));
}

// Turns a native object into the script's object value through the handle table. Members that
// return an object use it, so the script only ever holds a handle and never a raw pointer.
Variant Ref(ScriptObject* object)
{
    return ObjectHandles::ToVariant(object);
}

// Fills the global property registry with the factories that let scripts construct these classes.
// It is called both by the module's constructor and by RegisterClassLibraryModules, so it must
// tolerate being run more than once.
void RegisterBaseClasses()
{
    PropertyRegistry& registry = PropertyRegistry::Global();
    // Only the first class is tested. If TObject is already known, the whole set is taken as
    // registered and nothing is added twice.
    if (registry.Contains(ScriptPlainObject::ObjectClass()))
        return;
    registry.Register(ScriptPlainObject::ObjectClass(),
                      [] { return std::make_unique<ScriptPlainObject>(ScriptPlainObject::ObjectClass()); });
    registry.Register(ScriptPlainObject::PersistentClass(),
                      [] { return std::make_unique<ScriptPlainObject>(ScriptPlainObject::PersistentClass()); });
    registry.Register(ScriptPlainObject::CollectionItemClass(),
                      [] { return std::make_unique<ScriptPlainObject>(ScriptPlainObject::CollectionItemClass()); });
    // TCollection, TStream and TFileStream are registered without a factory lambda, unlike the
    // classes around them.
    registry.Register(ScriptCollection::Class());
    registry.Register(ScriptList::Class(), [] { return std::make_unique<ScriptList>(); });
    // A TStrings made by a script is a string list: the abstract list has no storage.
    registry.Register(ScriptStrings::Class(), [] { return std::make_unique<ScriptStringList>(); });
    registry.Register(ScriptStringList::Class(), [] { return std::make_unique<ScriptStringList>(); });
    registry.Register(ScriptStream::Class());
    registry.Register(ScriptFileStream::Class());
    registry.Register(ScriptMemoryStream::Class(), [] { return std::make_unique<ScriptMemoryStream>(); });
    // The component class registers itself rather than being listed here.
    ScriptComponent::RegisterClass();
    registry.Register(TscXMLItem::Class(), [] { return std::make_unique<TscXMLItem>(); });
    registry.Register(TscXMLDocument::Class(), [] { return std::make_unique<TscXMLDocument>(); });
}

// Declares TObject, TPersistent, TCollectionItem, TCollection and TList to the script. Each class
// is added after the parent it names.
void AddObjectClasses(TscScript* script)
{
    TscClassVariable* object = script->AddClass(QStringLiteral("TObject"), &ScriptPlainObject::ObjectClass(), QString());
    object->AddConstructor(QStringLiteral("constructor Create"), Construct);
    // Free goes through the script's FreeObject, so ownership and the handle are released
    // together.
    object->AddMethod(QStringLiteral("procedure Free"), [](Frame& f) {
        // A handle of 0 skips all the work below, so calling Free on an instance with no handle
        // does nothing.
        const uint32_t handle = ObjectHandles::HandleOf(f.Instance);
        if (handle != 0) {
            if (f.Script == nullptr)
                throw EInvalidPointer();
            // A created file goes in its place as its stream is freed; a refusal is raised
            // after the stream is gone.
            if (auto* file = dynamic_cast<ScriptFileStream*>(ObjectHandles::Find(handle));
                file != nullptr && f.Script->CreatedObject(handle)) {
                try {
                    file->Commit();
                } catch (...) {
                    f.Script->FreeObject(handle);
                    throw;
                }
            }
            // Reached when there is no file stream to commit or when the commit has succeeded. A
            // failed commit has already freed the object and rethrown in the catch above.
            f.Script->FreeObject(handle);
        }
        return kNothing;
    });
    object->AddMethod(QStringLiteral("function ClassName: String"), [](Frame& f) {
        // Resolve raises for a handle that no longer maps to a live object. The name returned is
        // the one in the object's ScriptClass() info.
        return Variant(ObjectHandles::Resolve(ObjectHandles::HandleOf(f.Instance)).ScriptClass().Name);
    });

    TscClassVariable* persistent =
        script->AddClass(QStringLiteral("TPersistent"), &ScriptPlainObject::PersistentClass(), QStringLiteral("TObject"));
    // ScriptAssign decides whether the pair can be copied. The destination is resolved here
    // without a class check, so any live object can be the target.
    persistent->AddMethod(QStringLiteral("procedure Assign(Source: TPersistent)"), [](Frame& f) {
        // Any object may be asked; one that cannot copy the source says so.
        ScriptObject& dest = ObjectHandles::Resolve(ObjectHandles::HandleOf(f.Instance));
        ScriptAssign(dest, ObjectArg<ScriptObject>(f, 0));
        return kNothing;
    });
    script->AddClass(QStringLiteral("TCollectionItem"), &ScriptPlainObject::CollectionItemClass(),
                     QStringLiteral("TPersistent"));

    const ScriptClassInfo& collectionClass = ScriptCollection::Class();
    TscClassVariable* collection =
        script->AddClass(QStringLiteral("TCollection"), &collectionClass, QStringLiteral("TPersistent"));
    // Self checks that the instance belongs to collectionClass before the method runs. Each lambda
    // captures a reference to that class info rather than a copy.
    collection->AddMethod(QStringLiteral("procedure Clear"), [&collectionClass](Frame& f) {
        Self<ScriptCollection>(f, collectionClass).Clear();
        return kNothing;
    });
    collection->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), [&collectionClass](Frame& f) {
        return Variant(int32_t{Self<ScriptCollection>(f, collectionClass).Count()});
    });
    collection->AddDefaultProperty(
        QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TCollectionItem"),
        [&collectionClass](Frame& f) {
            ScriptCollection& self = Self<ScriptCollection>(f, collectionClass);
            const int index = Int(f, 0);
            // The index is checked here before Item is called. For example, Items[5] on a
            // collection of 5 items raises EListError instead of reaching the collection.
            CheckListIndex(index, self.Count());
            return Ref(self.Item(index));
        },
        true);

    const ScriptClassInfo& listClass = ScriptList::Class();
    TscClassVariable* list = script->AddClass(QStringLiteral("TList"), &listClass, QStringLiteral("TObject"));
    // ReferenceArg converts the script argument into the reference the list stores. The result is
    // the position the item was added at.
    list->AddMethod(QStringLiteral("function Add(Item: TObject): Integer"), [&listClass](Frame& f) {
        return Variant(int32_t{Self<ScriptList>(f, listClass).Add(ReferenceArg(f.Arg(0)))});
    });
    list->AddMethod(QStringLiteral("procedure Clear"), [&listClass](Frame& f) {
        Self<ScriptList>(f, listClass).Clear();
        return kNothing;
    });
    list->AddMethod(QStringLiteral("procedure Delete(Index: Integer)"), [&listClass](Frame& f) {
        Self<ScriptList>(f, listClass).Delete(Int(f, 0));
        return kNothing;
    });
    list->AddMethod(QStringLiteral("function IndexOf(Item: TObject): Integer"), [&listClass](Frame& f) {
        // The lookup compares handles, so it finds the same object only, not an equal one. Remove
        // below works the same way.
        return Variant(int32_t{Self<ScriptList>(f, listClass).IndexOf(ObjectHandles::HandleOf(f.Arg(0)))});
    });
    list->AddMethod(QStringLiteral("procedure Insert(Index: Integer; Item: TObject)"), [&listClass](Frame& f) {
        Self<ScriptList>(f, listClass).Insert(Int(f, 0), ReferenceArg(f.Arg(1)));
        return kNothing;
    });
    list->AddMethod(QStringLiteral("function Remove(Item: TObject): Integer"), [&listClass](Frame& f) {
        return Variant(int32_t{Self<ScriptList>(f, listClass).Remove(ObjectHandles::HandleOf(f.Arg(0)))});
    });
    list->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), [&listClass](Frame& f) {
        return Variant(int32_t{Self<ScriptList>(f, listClass).Count()});
    });
    list->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TObject"),
                             [&listClass](Frame& f) {
                                 ScriptList& self = Self<ScriptList>(f, listClass);
                                 // A non-null AssignedValue means the script is writing Items[i];
                                 // otherwise it is reading. Unlike TCollection.Items, no
                                 // CheckListIndex call is made here, so index handling is left to
                                 // ScriptList.
                                 if (f.AssignedValue != nullptr) {
                                     self.SetItem(Int(f, 0), ReferenceArg(*f.AssignedValue));
                                     return kNothing;
                                 }
                                 return Variant::FromObject(self.Item(Int(f, 0)));
                             });
}

// Declares TStrings and TStringList to the script. The self lambda resolves and class-checks the
// instance once per call so each member can share it.
void AddStringClasses(TscScript* script)
{
    const ScriptClassInfo& cls = ScriptStrings::Class();
    const auto self = [&cls](Frame& f) -> ScriptStrings& { return Self<ScriptStrings>(f, cls); };
    TscClassVariable* strings = script->AddClass(QStringLiteral("TStrings"), &cls, QStringLiteral("TPersistent"));
    // Constructing TStrings goes through the registry, where TStrings maps to a ScriptStringList
    // factory, so the script gets a working list.
    strings->AddConstructor(QStringLiteral("constructor Create"), Construct);
    strings->AddMethod(QStringLiteral("function Add(const S: string): Integer"),
                       [self](Frame& f) { return Variant(int32_t{self(f).Add(Text(f, 0))}); });
    strings->AddMethod(QStringLiteral("function AddObject(const S: string; AObject: TObject): Integer"), [self](Frame& f) {
        return Variant(int32_t{self(f).AddObject(Text(f, 0), ReferenceArg(f.Arg(1)))});
    });
    strings->AddMethod(QStringLiteral("procedure Clear"), [self](Frame& f) {
        self(f).Clear();
        return kNothing;
    });
    strings->AddMethod(QStringLiteral("procedure Delete(Index: Integer)"), [self](Frame& f) {
        self(f).DeleteAt(Int(f, 0));
        return kNothing;
    });
    strings->AddMethod(QStringLiteral("function IndexOf(const S: string): Integer"),
                       [self](Frame& f) { return Variant(int32_t{self(f).IndexOf(Text(f, 0))}); });
    strings->AddMethod(QStringLiteral("function IndexOfName(const Name: string): Integer"),
                       [self](Frame& f) { return Variant(int32_t{self(f).IndexOfName(Text(f, 0))}); });
    strings->AddMethod(QStringLiteral("function IndexOfObject(AObject: TObject): Integer"), [self](Frame& f) {
        return Variant(int32_t{self(f).IndexOfObject(ObjectHandles::HandleOf(f.Arg(0)))});
    });
    strings->AddMethod(QStringLiteral("procedure Insert(Index: Integer; const S: string)"), [self](Frame& f) {
        self(f).Insert(Int(f, 0), Text(f, 1));
        return kNothing;
    });
    strings->AddMethod(QStringLiteral("procedure InsertObject(Index: Integer; const S: string; AObject: TObject)"),
                       [self](Frame& f) {
                           self(f).InsertObject(Int(f, 0), Text(f, 1), ReferenceArg(f.Arg(2)));
                           return kNothing;
                       });
    strings->AddMethod(QStringLiteral("procedure LoadFromFile(const FileName: string)"), [self](Frame& f) {
        ScriptStrings& list = self(f);
        // ReadFile applies the script's file-access policy and the kMaxTextBytes limit before the
        // bytes reach the list.
        list.LoadFromBytes(ReadFile(f, Text(f, 0), ScriptStrings::kMaxTextBytes));
        return kNothing;
    });
    strings->AddMethod(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), [self](Frame& f) {
        ScriptStrings& list = self(f);
        ScriptStream& stream = RequiredArg<ScriptStream>(f, 0);
        // One byte more than the limit is asked for, so a stream longer than the limit can be told
        // apart from one exactly at it. With a limit of N, getting N + 1 bytes back means the
        // source is too large, and EOutOfMemory is raised. The bytes read stay consumed from the
        // stream.
        const QByteArray bytes = stream.ReadBytes(ScriptStrings::kMaxTextBytes + 1);
        if (bytes.size() > ScriptStrings::kMaxTextBytes)
            throw EOutOfMemory();
        list.LoadFromBytes(bytes);
        return kNothing;
    });
    strings->AddMethod(QStringLiteral("procedure SaveToFile(const FileName: string)"), [self](Frame& f) {
        ScriptStrings& list = self(f);
        WriteFile(f, Text(f, 0), list.SaveToBytes());
        return kNothing;
    });
    strings->AddMethod(QStringLiteral("procedure Move(CurIndex, NewIndex: Integer)"), [self](Frame& f) {
        self(f).Move(Int(f, 0), Int(f, 1));
        return kNothing;
    });
    strings->AddMethod(QStringLiteral("procedure SaveToStream(Stream: TStream)"), [self](Frame& f) {
        ScriptStrings& list = self(f);
        const QByteArray bytes = list.SaveToBytes();
        // A short write raises EWriteError. Whatever bytes the stream accepted before that stay
        // written.
        if (RequiredArg<ScriptStream>(f, 0).WriteBytes(bytes) != bytes.size())
            throw EWriteError();
        return kNothing;
    });
    strings->AddProperty(
        QStringLiteral("CommaText"), QStringLiteral("string"), [self](Frame& f) { return Variant(self(f).CommaText()); },
        [self](Frame& f) {
            // The setter converts the assigned value to text with the script's own settings, so
            // numbers and other variants become strings the same way everywhere.
            self(f).SetCommaText(VarToStr(Assigned(f), Settings(f)));
            return kNothing;
        });
    strings->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"),
                         [self](Frame& f) { return Variant(int32_t{self(f).Count()}); });
    strings->AddIndexProperty(
        QStringLiteral("Names"), QStringLiteral("Integer"), QStringLiteral("string"),
        [self](Frame& f) { return Variant(self(f).Names(Int(f, 0))); }, true);
    strings->AddIndexProperty(QStringLiteral("Objects"), QStringLiteral("Integer"), QStringLiteral("TObject"),
                              [self](Frame& f) {
                                  ScriptStrings& list = self(f);
                                  // Objects is read/write by index. Writing stores a reference
                                  // through ReferenceArg, and reading wraps the stored object with
                                  // Variant::FromObject.
                                  if (f.AssignedValue != nullptr) {
                                      list.SetObjects(Int(f, 0), ReferenceArg(*f.AssignedValue));
                                      return kNothing;
                                  }
                                  return Variant::FromObject(list.Objects(Int(f, 0)));
                              });
    strings->AddIndexProperty(QStringLiteral("Values"), QStringLiteral("String"), QStringLiteral("string"),
                              [self](Frame& f) {
                                  ScriptStrings& list = self(f);
                                  // Values is indexed by a name string, not a position, and Names
                                  // above is indexed by position. Both come from the list's
                                  // name=value lines.
                                  if (f.AssignedValue != nullptr) {
                                      list.SetValues(Text(f, 0), VarToStr(*f.AssignedValue, Settings(f)));
                                      return kNothing;
                                  }
                                  return Variant(list.Values(Text(f, 0)));
                              });
    strings->AddDefaultProperty(QStringLiteral("Strings"), QStringLiteral("Integer"), QStringLiteral("string"),
                                [self](Frame& f) {
                                    ScriptStrings& list = self(f);
                                    if (f.AssignedValue != nullptr) {
                                        list.SetStrings(Int(f, 0), VarToStr(*f.AssignedValue, Settings(f)));
                                        return kNothing;
                                    }
                                    return Variant(list.Strings(Int(f, 0)));
                                });
    strings->AddProperty(
        QStringLiteral("Text"), QStringLiteral("string"), [self](Frame& f) { return Variant(self(f).Text()); },
        [self](Frame& f) {
            self(f).SetText(VarToStr(Assigned(f), Settings(f)));
            return kNothing;
        });

    const ScriptClassInfo& listClass = ScriptStringList::Class();
    const auto sl = [&listClass](Frame& f) -> ScriptStringList& { return Self<ScriptStringList>(f, listClass); };
    TscClassVariable* stringList =
        script->AddClass(QStringLiteral("TStringList"), &listClass, QStringLiteral("TStrings"));
    // Find needs the sorted-list subclass, so it is declared on TStringList, not TStrings.
    stringList->AddMethod(QStringLiteral("function Find(s: String; var Index: Integer): Boolean"), [sl](Frame& f) {
        int index = 0;
        const bool found = sl(f).Find(Text(f, 0), index);
        // The var parameter is written back only when the caller passed a second argument. The
        // index is written whether or not the string was found.
        if (f.Args.size() > 1)
            f.Args[1] = Variant(int32_t{index});
        return Variant(found);
    });
    stringList->AddMethod(QStringLiteral("procedure Sort"), [sl](Frame& f) {
        sl(f).Sort();
        return kNothing;
    });
    stringList->AddProperty(
        QStringLiteral("Duplicates"), QStringLiteral("TDuplicates"),
        [sl](Frame& f) { return Variant(int32_t{sl(f).DuplicatesMode()}); },
        [sl](Frame& f) {
            // The mode is read and written as an integer and matches the order of the TDuplicates
            // enum the module declares.
            sl(f).SetDuplicates(Assigned(f).ToInt32(Settings(f)));
            return kNothing;
        });
    stringList->AddProperty(
        QStringLiteral("Sorted"), QStringLiteral("Boolean"), [sl](Frame& f) { return Variant(sl(f).Sorted()); },
        [sl](Frame& f) {
            sl(f).SetSorted(Assigned(f).ToBoolean(Settings(f)));
            return kNothing;
        });
}

// Declares TStream, TFileStream, TMemoryStream and TComponent. File-touching members go through
// CheckFile, ReadFile or WriteFile so that the file-access policy is asked first.
void AddStreamClasses(TscScript* script)
{
    const ScriptClassInfo& cls = ScriptStream::Class();
    const auto self = [&cls](Frame& f) -> ScriptStream& { return Self<ScriptStream>(f, cls); };
    TscClassVariable* stream = script->AddClass(QStringLiteral("TStream"), &cls, QStringLiteral("TObject"));
    stream->AddMethod(QStringLiteral("function Read(var Buffer: string; Count: Longint): Longint"), [self](Frame& f) {
        ScriptStream& s = self(f);
        // The request is for up to Count bytes, and the returned count is what actually arrived,
        // which may be less near the end of the stream. The Buffer var argument is replaced only
        // if the caller passed one.
        const QByteArray bytes = s.ReadBytes(Int64(f, 1));
        if (!f.Args.empty())
            f.Args[0] = Variant(BytesToScriptString(bytes));
        return Integer(bytes.size());
    });
    stream->AddMethod(QStringLiteral("function Write(Buffer: string; Count: Longint): Longint"), [self](Frame& f) {
        ScriptStream& s = self(f);
        // The text is converted to bytes limited by Count before the write. The result is the
        // number of bytes the stream accepted.
        return Integer(s.WriteBytes(ScriptStringToBytes(Text(f, 0), Int64(f, 1))));
    });
    stream->AddMethod(QStringLiteral("function Seek(Offset: Longint; Origin: Word): Longint"), [self](Frame& f) {
        ScriptStream& s = self(f);
        return Variant(s.Seek(Int64(f, 0), Int(f, 1)));
    });
    stream->AddMethod(QStringLiteral("function CopyFrom(Source: TStream; Count: Longint): Longint"), [self](Frame& f) {
        ScriptStream& s = self(f);
        return Variant(s.CopyFrom(RequiredArg<ScriptStream>(f, 0), Int64(f, 1)));
    });
    stream->AddProperty(
        QStringLiteral("Position"), QStringLiteral("Longint"), [self](Frame& f) { return Variant(self(f).Position()); },
        [self](Frame& f) {
            // The position is taken as a 64-bit value even though the script type is Longint.
            self(f).SetPosition(Assigned(f).ToInt64(Settings(f)));
            return kNothing;
        });
    stream->AddProperty(QStringLiteral("Size"), QStringLiteral("Longint"),
                        [self](Frame& f) { return Variant(self(f).Size()); });

    TscClassVariable* fileStream =
        script->AddClass(QStringLiteral("TFileStream"), &ScriptFileStream::Class(), QStringLiteral("TStream"));
    fileStream->AddConstructor(QStringLiteral("constructor Create(Filename: String; Mode: Word)"), [](Frame& f) {
        const QString name = Text(f, 0);
        const int mode = Int(f, 1);
        // Bit masking picks the access the policy is asked for. fmCreate (65280) gives Create;
        // fmOpenRead or fmShareDenyWrite (0 or 32) has low bits 0 and gives Read; fmOpenWrite (1)
        // and fmOpenReadWrite (2) give Write. The share bits 16, 32 and 64 are ignored by the
        // mask.
        const FileAccessMode access = ScriptFileStream::Creates(mode) ? FileAccessMode::Create
                                      : (mode & 3) == ScriptFileStream::fmOpenRead ? FileAccessMode::Read
                                                                                   : FileAccessMode::Write;
        // The policy is checked before the stream is built, so a refused name is never opened.
        CheckFile(f, name, access);
        // Adopt hands the new stream to the script, which makes it a created object. This is what
        // lets Free commit it later.
        return Adopt(f, std::make_unique<ScriptFileStream>(name, mode));
    });

    const ScriptClassInfo& memoryClass = ScriptMemoryStream::Class();
    const auto memory = [&memoryClass](Frame& f) -> ScriptMemoryStream& {
        return Self<ScriptMemoryStream>(f, memoryClass);
    };
    TscClassVariable* memoryStream =
        script->AddClass(QStringLiteral("TMemoryStream"), &memoryClass, QStringLiteral("TStream"));
    memoryStream->AddMethod(QStringLiteral("procedure Clear"), [memory](Frame& f) {
        memory(f).Clear();
        return kNothing;
    });
    memoryStream->AddMethod(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), [memory](Frame& f) {
        ScriptMemoryStream& m = memory(f);
        // LoadFrom is given the source stream object and does the copying itself.
        m.LoadFrom(RequiredArg<ScriptStream>(f, 0));
        return kNothing;
    });
    memoryStream->AddMethod(QStringLiteral("procedure LoadFromFile(Filename: String)"), [memory](Frame& f) {
        ScriptMemoryStream& m = memory(f);
        // The file is read through the policy and capped at kMaxSize before becoming the stream's
        // data.
        m.SetData(ReadFile(f, Text(f, 0), ScriptMemoryStream::kMaxSize));
        return kNothing;
    });
    memoryStream->AddMethod(QStringLiteral("procedure SaveToStream(Stream: TStream)"), [memory](Frame& f) {
        ScriptMemoryStream& m = memory(f);
        ScriptStream& target = RequiredArg<ScriptStream>(f, 0);
        const QByteArray data = m.Data();
        // As with TStrings.SaveToStream, a short write raises EWriteError after a partial write.
        if (target.WriteBytes(data) != data.size())
            throw EWriteError();
        return kNothing;
    });
    memoryStream->AddMethod(QStringLiteral("procedure SaveToFile(Filename: String)"), [memory](Frame& f) {
        ScriptMemoryStream& m = memory(f);
        WriteFile(f, Text(f, 0), m.Data());
        return kNothing;
    });

    const ScriptClassInfo& componentClass = ScriptComponent::Class();
    TscClassVariable* component =
        script->AddClass(QStringLiteral("TComponent"), &componentClass, QStringLiteral("TPersistent"));
    // CreateInstance builds the class actually being constructed, which may be a subclass, so the
    // cast guards against a non-component. The owner is set before Adopt hands the object to the
    // script.
    component->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](Frame& f) {
        ScriptComponent* owner = ObjectArg<ScriptComponent>(f, 0);
        std::unique_ptr<ScriptObject> object = CreateInstance(f);
        auto* created = dynamic_cast<ScriptComponent*>(object.get());
        if (created == nullptr)
            throw EInvalidCast();
        created->SetOwner(owner);
        return Adopt(f, std::move(object));
    });
    component->AddProperty(QStringLiteral("Owner"), QStringLiteral("TComponent"), [&componentClass](Frame& f) {
        // Owner is read-only from scripts. It can only be set through the constructor.
        return Ref(Self<ScriptComponent>(f, componentClass).Owner());
    });
}

// An item a script created that is not in a tree, and may go under `parent`.
TscXMLItem& FreeItemFor(Frame& f, TscXMLItem& parent, size_t argument)
{
    // The item must be one the script created, not already attached to a parent, and not the root
    // of the tree it would join. For example, if A is created and B := A.Add, then B.AddItem(A)
    // finds B.Root() is A and raises, because that would make a cycle. Without a script, nothing
    // counts as created, so it always raises.
    TscXMLItem& item = RequiredArg<TscXMLItem>(f, argument);
    if (item.Parent() != nullptr || f.Script == nullptr || !f.Script->CreatedObject(item.Handle()) ||
        parent.Root() == &item)
        throw EInvalidOperation(ScErrorText(TscMessage::SItemInAnotherTree));
    return item;
}

// Declares TscXMLItem and TscXMLDocument. Items returned by Add, FindItem, Root, Items and Parent
// are handed out as handles, while the tree keeps ownership.
void AddXMLClasses(TscScript* script)
{
    const ScriptClassInfo& cls = TscXMLItem::Class();
    const auto self = [&cls](Frame& f) -> TscXMLItem& { return Self<TscXMLItem>(f, cls); };
    TscClassVariable* item = script->AddClass(QStringLiteral("TscXMLItem"), &cls, QStringLiteral("TObject"));
    item->AddConstructor(QStringLiteral("constructor Create"), Construct);
    // The item moves into the tree, which owns it from then on; the script still may free it.
    item->AddMethod(QStringLiteral("procedure AddItem(Item: TscXMLItem)"), [self](Frame& f) {
        TscXMLItem& parent = self(f);
        TscXMLItem& child = FreeItemFor(f, parent, 0);
        // The unique_ptr takes over the raw pointer, so the parent's tree now deletes the child.
        // FreeItemFor is what makes that take-over allowed.
        parent.AddItem(std::unique_ptr<TscXMLItem>(&child));
        return kNothing;
    });
    item->AddMethod(QStringLiteral("procedure Clear"), [self](Frame& f) {
        self(f).Clear();
        return kNothing;
    });
    item->AddMethod(QStringLiteral("procedure InsertItem(Index: Integer; Item: TscXMLItem)"), [self](Frame& f) {
        TscXMLItem& parent = self(f);
        const int index = Int(f, 0);
        TscXMLItem& child = FreeItemFor(f, parent, 1);
        // The insert index is passed through to InsertItem without the range check that Items
        // uses.
        parent.InsertItem(index, std::unique_ptr<TscXMLItem>(&child));
        return kNothing;
    });
    // The new child is created and owned by this item, and the script gets only its handle.
    item->AddMethod(QStringLiteral("function Add: TscXMLItem"), [self](Frame& f) { return Ref(self(f).Add()); });
    item->AddMethod(QStringLiteral("function Find(const Name: String): Integer"),
                    [self](Frame& f) { return Variant(int32_t{self(f).Find(Text(f, 0))}); });
    item->AddMethod(QStringLiteral("function FindItem(const Name: String): TscXMLItem"),
                    [self](Frame& f) { return Ref(self(f).FindItem(Text(f, 0))); });
    item->AddMethod(QStringLiteral("function Root: TscXMLItem"), [self](Frame& f) { return Ref(self(f).Root()); });
    item->AddProperty(
        QStringLiteral("Data"), QStringLiteral("Integer"),
        [self](Frame& f) { return Variant(static_cast<int32_t>(reinterpret_cast<intptr_t>(self(f).Data()))); },
        [self](Frame& f) {
            self(f).SetData(reinterpret_cast<void*>(static_cast<intptr_t>(Assigned(f).ToInt32(Settings(f)))));
            return kNothing;
        });
    item->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"),
                      [self](Frame& f) { return Variant(int32_t{self(f).Count()}); });
    item->AddDefaultProperty(
        QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TscXMLItem"),
        [self](Frame& f) {
            TscXMLItem& parent = self(f);
            const int index = Int(f, 0);
            // The range check happens before Items is called, so an index equal to Count raises
            // EListError.
            CheckListIndex(index, parent.Count());
            return Ref(parent.Items(index));
        },
        true);
    item->AddIndexProperty(QStringLiteral("Prop"), QStringLiteral("String"), QStringLiteral("String"),
                           [self](Frame& f) {
                               TscXMLItem& it = self(f);
                               if (f.AssignedValue != nullptr) {
                                   // Prop is read/write by attribute name, and the value is
                                   // converted to text with the script's settings.
                                   it.SetProp(Text(f, 0), VarToStr(*f.AssignedValue, Settings(f)));
                                   return kNothing;
                               }
                               return Variant(it.Prop(Text(f, 0)));
                           });
    item->AddProperty(
        QStringLiteral("Name"), QStringLiteral("String"), [self](Frame& f) { return Variant(self(f).Name()); },
        [self](Frame& f) {
            self(f).SetName(VarToStr(Assigned(f), Settings(f)));
            return kNothing;
        });
    item->AddProperty(QStringLiteral("Parent"), QStringLiteral("TscXMLItem"),
                      [self](Frame& f) { return Ref(self(f).Parent()); });
    item->AddProperty(
        QStringLiteral("Text"), QStringLiteral("String"), [self](Frame& f) { return Variant(self(f).Text()); },
        [self](Frame& f) {
            self(f).SetText(VarToStr(Assigned(f), Settings(f)));
            return kNothing;
        });

    const ScriptClassInfo& docClass = TscXMLDocument::Class();
    const auto doc = [&docClass](Frame& f) -> TscXMLDocument& { return Self<TscXMLDocument>(f, docClass); };
    TscClassVariable* document =
        script->AddClass(QStringLiteral("TscXMLDocument"), &docClass, QStringLiteral("TObject"));
    document->AddConstructor(QStringLiteral("constructor Create"), Construct);
    document->AddMethod(QStringLiteral("procedure SaveToStream(Stream: TStream)"), [doc](Frame& f) {
        TscXMLDocument& d = doc(f);
        // WithDevice lets the document write straight through the script stream as a QIODevice.
        // LoadFromStream below reads the same way.
        RequiredArg<ScriptStream>(f, 0).WithDevice([&d](QIODevice& device) { d.SaveToStream(device); });
        return kNothing;
    });
    document->AddMethod(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), [doc](Frame& f) {
        TscXMLDocument& d = doc(f);
        RequiredArg<ScriptStream>(f, 0).WithDevice([&d](QIODevice& device) { d.LoadFromStream(device); });
        return kNothing;
    });
    document->AddMethod(QStringLiteral("procedure SaveToFile(const FileName: String)"), [doc](Frame& f) {
        TscXMLDocument& d = doc(f);
        WriteFile(f, Text(f, 0), d.SaveToBytes());
        return kNothing;
    });
    document->AddMethod(QStringLiteral("procedure LoadFromFile(const FileName: String)"), [doc](Frame& f) {
        TscXMLDocument& d = doc(f);
        // The document file is read through the access policy and capped at kScXMLMaxDocumentBytes
        // before parsing.
        d.LoadFromBytes(ReadFile(f, Text(f, 0), kScXMLMaxDocumentBytes));
        return kNothing;
    });
    document->AddProperty(QStringLiteral("Root"), QStringLiteral("TscXMLItem"),
                          [doc](Frame& f) { return Ref(doc(f).Root()); });
}

} // namespace

// The factory handed to RegisterRTTIModule. It builds this module for the given script.
std::unique_ptr<TscRTTIModule> CreateClassesFunctions(TscScript* script)
{
    return std::make_unique<TscClassesFunctions>(script);
}

TscClassesFunctions::TscClassesFunctions(TscScript* script) : TscRTTIModule(script)
{
    // The registry is filled before any class is declared, so constructors called from the script
    // can find their factories.
    RegisterBaseClasses();
    static const struct {
        const char* name;
        int32_t value;
    } kConstants[] = {
        {"fmCreate", 65280},   {"fmOpenRead", 0},       {"fmOpenWrite", 1},       {"fmOpenReadWrite", 2},
        {"fmShareExclusive", 16}, {"fmShareDenyWrite", 32}, {"fmShareDenyNone", 64}, {"soFromBeginning", 0},
        {"soFromCurrent", 1},  {"soFromEnd", 2},
    };
    for (const auto& constant : kConstants)
        script->AddConst(QString::fromLatin1(constant.name), QStringLiteral("Integer"), Variant(constant.value));
    // TDuplicates backs the TStringList.Duplicates property, whose value is this enum's order as
    // an integer.
    script->AddEnum(QStringLiteral("TDuplicates"), QStringLiteral("dupIgnore, dupAccept, dupError"));
    script->AddEnum(QStringLiteral("TPrinterOrientation"), QStringLiteral("poPortrait, poLandscape"));

    // Each group declares parents before children, and later groups name TObject and TPersistent,
    // so the object classes must come first.
    AddObjectClasses(script);
    AddStringClasses(script);
    AddStreamClasses(script);
    AddXMLClasses(script);
}

void RegisterClassLibraryModules()
{
    // Registers the base classes up front and then the ini, classes and dialogs module factories.
    // A later call to RegisterBaseClasses from the constructor returns at once.
    RegisterBaseClasses();
    RegisterRTTIModule(&CreateIniFunctions);
    RegisterRTTIModule(&CreateClassesFunctions);
    RegisterRTTIModule(&CreateDialogsFunctions);
}
