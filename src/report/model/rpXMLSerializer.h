#pragma once

#include "report/core/PropertyCodec.h"
#include "rpPictureLimits.h" // kMaxHeldPictureBytes, kMaxHeldValueBytes

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TrpPictureSource;
struct TrpValueSplice;

class QIODevice;
struct PropertyInfo;
class RegisteredClass;
class ScriptObject;
class TrpComponent;
class TrpXMLItem;

// A reference read from a file that waits for the whole tree: the object (by handle, so a
// freed object is passed over), its property and the name it refers to.
struct TrpFixupItem {
    uint32_t Obj = 0;
    const PropertyInfo* PropInfo = nullptr;
    QString Value;

    // The object, or none when it is gone.
    ScriptObject* Object() const;
};

// Maps report objects to the report XML dialect and back. A component becomes one element
// named by its class, whose attribute text carries its published properties: for every
// component but the root "Name" first, then the properties in registry order (ancestors'
// first), nested objects as dotted names ("Font.Name", "Frame.LeftLine.Color"), string lists
// as "<path>.Text" without their final line break, a memo's text as "Text" without its final
// CR LF, and last the defined properties as "PropData" (two upper-case hexadecimal digits a
// byte). Integers are decimal, enumerations their value names, sets their bits in decimal,
// floats the general text of 15 digits, references the qualified name of the object (or "nil").
//
// Reading creates the components from the element names, applies the attributes through the
// property registry and resolves references once the whole tree is read. A load never stops
// at a bad attribute: its message goes to Errors and the property keeps its value.
class TrpXMLSerializer {
public:
    // The ancestor an object is compared with when writing: called with the object's name,
    // it may set `ancestor`.
    using GetAncestorEvent = std::function<void(const QString& componentName, TrpComponent*& ancestor)>;

    // `stream` serves ReadRootComponent, WriteRootComponent, ReadComponent and WriteComponent
    // without an item; it stays the caller's.
    explicit TrpXMLSerializer(QIODevice* stream = nullptr);
    ~TrpXMLSerializer();
    TrpXMLSerializer(const TrpXMLSerializer&) = delete;
    TrpXMLSerializer& operator=(const TrpXMLSerializer&) = delete;

    // Messages of the reads so far: sorted, each once.
    const QStringList& Errors() const { return errors_; }
    // The object names are resolved against and references written for (normally the report).
    TrpComponent* Owner() const { return owner_; }
    void SetOwner(TrpComponent* owner) { owner_ = owner; }
    QIODevice* Stream() const { return stream_; }
    // The file the stream is read from, as the user named it: a message of an element read
    // from it names the file and the byte its element starts at. Empty: neither is said.
    void SetFileName(const QString& fileName) { fileName_ = fileName; }
    // Write every stored property, also one equal to its default.
    bool SerializeDefaultValues = false;
    GetAncestorEvent OnGetAncestor;
    // The text read comes from an old-format document: memo texts in it are UTF-8.
    bool OldFormat = false;

    // The attribute text of an object: `add` goes before every attribute name (nested
    // objects); with an ancestor only what differs from it is written, else what differs
    // from the declared defaults.
    QString ObjToXML(const ScriptObject* obj, const QString& add = QString(), const ScriptObject* ancestor = nullptr);
    // The same appended to `result`.
    void AppendObjToXML(QString& result, const ScriptObject* obj, const QString& add = QString(),
                        const ScriptObject* ancestor = nullptr);
    // Applies an attribute text to an object.
    void XMLToObj(QStringView text, ScriptObject* obj);
    // The same for an element's attribute text, a value the reader held as bytes (a picture)
    // taken as it is.
    void XMLToObj(const TrpXMLItem& item, ScriptObject* obj);

    // Reads a component tree into `root`: from `item`, or without one from a document loaded
    // from Stream (its failure, "Invalid file format", passes to the caller). A tree of more
    // than kMaxReportObjects objects raises EReadError ("xrTooManyObjects") and makes nothing.
    void ReadRootComponent(TrpComponent* root, TrpXMLItem* item = nullptr);
    // Writes `root` (and its children with saveChildren) into `item`, or without one into an
    // indented document saved to Stream. An inherited object is written as "inherited" unless
    // `streaming`.
    void WriteRootComponent(TrpComponent* root, bool saveChildren, TrpXMLItem* item = nullptr, bool streaming = false);
    // A component read from the next element of Stream (its children are not read); it
    // belongs to `root` (its parent), or to the caller without root.
    TrpComponent* ReadComponent(TrpComponent* root);
    // Writes one component as an empty element straight to Stream (no header, no line break).
    void WriteComponent(const TrpComponent* component);
    // A component from a class name, a blank and an attribute text, placed under `root`,
    // which owns it (without root the caller owns it); none for an empty text. An unknown
    // class raises "Class <name> not found"; a class `root` does not take raises the
    // placement error. With dontFixup references stay unset (see CopyFixupList).
    TrpComponent* ReadComponentStr(TrpComponent* root, QStringView text, bool dontFixup = false);
    // The class name followed by the attribute text.
    QString WriteComponentStr(const TrpComponent* component);
    // Applies an attribute text to an existing object and resolves its references.
    void ReadPersistentStr(TrpComponent* root, ScriptObject* obj, QStringView text);
    // Appends a copy of every pending reference; nothing for no list.
    void CopyFixupList(std::vector<TrpFixupItem>* list) const;

    // For the prepared pages, which rebuild every object from a base text and a difference:
    // an attribute text applied to an existing object as ReadComponentStr applies it (loading
    // flag, references, loaded notification), and a copy of an object made without text that
    // equals the object ReadComponentStr makes under `root` from WriteComponentStr of the
    // source by a serializer of the source's report. The copy belongs to `root` (its parent),
    // or to the caller without root.
    void ApplyComponentStr(TrpComponent* component, QStringView attributeText, bool dontFixup = false);
    TrpComponent* CloneComponent(const TrpComponent& source, TrpComponent* root, bool dontFixup = false);

    // Whether an object of the class may be made under `parent` (none: as a root): a report
    // component class whose parent's class takes it. Every read of an object tree asks this.
    static bool CanPlace(const RegisteredClass* cls, const ScriptObject* parent);

    // Resolves the pending references and empties the list.
    void ResolveFixups();
    // Adds a message to Errors (the collections read inside a load report through it).
    void AddError(const QString& message);

private:
    void ReadElement(TrpXMLItem& item, TrpComponent* object, std::vector<QPointer<TrpComponent>>& read);
    void WriteItem(TrpXMLItem& item, TrpComponent* component, bool isRoot, bool saveChildren, bool streaming);
    // The attribute text of ObjToXML, part by part: published properties (nested objects
    // under dotted names), a memo's text, the defined properties as "PropData".
    void WritePublishedProperties(QString& result, const ScriptObject& obj, const QString& add,
                                  const ScriptObject* ancestor);
    void WriteMemoText(QString& result, const ScriptObject& obj, const QString& add, const ScriptObject* ancestor);
    void WritePropData(QString& result, const ScriptObject& obj, const QString& add, const ScriptObject* ancestor) const;
    static void AppendAttribute(QString& text, const QString& add, const QString& name, const QString& value);
    // How references are stored (paths from the owner) and compared (object names).
    propertycodec::ReferenceNames ReferenceNames() const;
    // With `propBytes` the defined properties the name leads to are those bytes, not the value
    // (the start of `propLength` bytes when that is longer: a value the reader cut short).
    // `propRest`: where the bytes past `propBytes` stand (the file a value cut short was read from).
    void ApplyAttribute(ScriptObject* obj, QStringView name, QString value, const QByteArray* propBytes = nullptr,
                        qint64 propLength = 0, const std::shared_ptr<const TrpPictureSource>& propRest = nullptr);
    void SetValue(ScriptObject* obj, const PropertyInfo& prop, const QString& value);
    void ReplayPropData(ScriptObject* obj, QStringView hexText);
    void XMLToObj(QStringView text, ScriptObject* obj, qsizetype hexAt, const QByteArray& hexBytes, qint64 heldLength,
                  const std::shared_ptr<const TrpPictureSource>& heldRest, bool heldLower);
    // The same, of the bytes themselves; with a `length` past them, they are the start of values
    // that long, the others standing in `rest` when it is given.
    void ReplayPropBytes(ScriptObject* obj, const QByteArray& bytes, qint64 length = 0,
                         const std::shared_ptr<const TrpPictureSource>& rest = nullptr);
    // While an element is written: where the first large defined properties of it (a picture)
    // go as bytes, the bytes of them that stay in their source, and the name of their attribute.
    mutable QByteArray* propDataOut_ = nullptr;
    mutable std::vector<TrpValueSplice>* propSplicesOut_ = nullptr;
    mutable QString propDataName_;
    // With `splices`, a picture may leave its bytes where they stand (in a save of the report).
    QByteArray DefinedPropertyBytes(const ScriptObject& obj, std::vector<TrpValueSplice>* splices = nullptr) const;
    void CopyProperties(const ScriptObject& source, ScriptObject& target, const QString& path);
    TrpComponent* Create(QStringView className, TrpComponent* parent);
    // The same, with the class already found by that name (nullptr: none).
    TrpComponent* Create(const RegisteredClass* cls, QStringView className, TrpComponent* parent);
    void FinishRead(TrpComponent* component, bool dontFixup);

    QStringList errors_;
    QString fileName_;
    qint64 errorAt_ = -1; // where the element read now starts in the file, -1: not said
    std::vector<TrpFixupItem> fixups_;
    TrpComponent* owner_ = nullptr;
    QIODevice* stream_ = nullptr;
};

// Limits of what one read may do, so a hostile text cannot exhaust the machine.
inline constexpr int kMaxSerializerNesting = 32;        // dotted name parts
// The defined properties of one object: at most one picture (kMaxHeldPictureBytes) with its
// name, kind and value tags, or a few lists of short texts; what the XML reader keeps of a value.
inline constexpr qsizetype kMaxPropDataBytes = kMaxHeldValueBytes;
inline constexpr int kMaxSerializerErrors = 1000;       // further messages are dropped
// The objects of a report, or of one prepared page: every element below the report or page
// counts, the report or page itself does not. A report holds far fewer, and each object costs
// a few kilobytes, so a small hostile file cannot make the load take gigabytes. A tree with more
// is refused before anything is made, and a report run stops before a page passes it.
inline constexpr int kMaxReportObjects = 200000;

// The objects below `root` (the report or page read), counted up to just past
// kMaxReportObjects: the one count every reader and the engine apply.
int CountReportObjects(const TrpXMLItem& root);
// Raises EReadError with TooManyObjectsText when `root` holds more than kMaxReportObjects
// objects.
void CheckReportObjects(const TrpXMLItem& root);
// "Слишком много объектов в отчете (не более <limit>)".
QString TooManyObjectsText(int limit = kMaxReportObjects);
// Why a report is not written: it would pass what a load of it keeps (kMaxXMLDocumentSize).
QString ReportFileTooLargeText();
// "Недопустимое размещение объекта класса <className>": an object where its parent cannot
// hold it.
QString CantPlaceClassText(QStringView className);
