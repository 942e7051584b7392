// The binding module of the report classes. Members that move, free or reload report objects
// refuse to act on the report that is being prepared (the engine walks those objects), and
// members that touch files ask the script's file-access policy first.

#include "rpClassRTTI.h"

#include "rpEngine.h"
#include "rpPreviewPages.h"

#include "report/core/Colors.h"
#include "report/core/Formats.h"
#include "report/core/Cursors.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/Rounding.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpLinkedPictures.h"
#include "report/model/rpRes.h"
#include "report/model/rpVariables.h"
#include "report/model/rpWideStrings.h"
#include "report/script/ScriptBindings.h"
#include "report/script/ScriptObjects.h"
#include "report/script/ScriptStreams.h"
#include "report/script/ScriptStrings.h"

#include "platform/DateTime.h"

#include <QBuffer>
#include <QFileInfo>

#include <memory>

using namespace scbind;
using Frame = TscCallFrame;

namespace {

// Picture files a script loads into a picture view are refused beyond this size.
constexpr qint64 kMaxPictureFileBytes = qint64{64} * 1024 * 1024;

// The picture file a script loads into a view while its report runs, read once for the run as
// the files the views link are (TrpLinkedPictures): a script that loads a file on every row
// reads it once, while it stays as it was; one changed while it is read stops the run naming it.
// None where the file is to be read as any other a script reads (outside a run, or a file of
// no picture, unreadable, missing or longer than a script loads: said as before).
std::shared_ptr<const TrpLinkedPictures::Picture> PictureReadForTheRun(const Frame& f, const TrpPictureView& view,
                                                                       const QString& fileName)
{
    // Only a report that is being prepared has a picture cache for its run. A view outside any
    // report, or in a report that is not running, takes the ordinary file read in LoadFromFile.
    auto* report = dynamic_cast<TrpReport*>(view.Report());
    if (report == nullptr || !report->Preparing())
        return nullptr;
    // The file-access policy is asked first, so a refused file stays refused even when the run has
    // already read it.
    Files(f).Check(fileName, FileAccessMode::Read);
    const QFileInfo file(fileName);
    // A directory, or a file over 64 MiB (67,108,864 bytes), bypasses the cache and is left to the
    // ordinary read.
    if (!file.isFile() || file.size() > kMaxPictureFileBytes)
        return nullptr;
    std::shared_ptr<const TrpLinkedPictures::Picture> read = report->LinkedPictures().Read(fileName);
    // A file the cache could not take as a picture (no kind found), or read only in part, is left
    // to the ordinary read as well.
    if (read == nullptr || read->Kind.isEmpty() || read->OmittedBytes > 0)
        return nullptr;
    return read;
}

Variant Ref(ScriptObject* object)
{
    return ObjectHandles::ToVariant(object);
}

// The text as the code page of a character set keeps it: every character that code page lacks
// becomes "?".
QString ThroughCodePage(const QString& text, uint8_t charset)
{
    QString result;
    result.reserve(text.size());
    // Walks by character rather than by UTF-16 unit. A surrogate pair is converted as one, so a
    // character beyond the basic plane that the code page lacks becomes a single "?", not two. A
    // high surrogate at the very end counts as one unit.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView character = QStringView(text).mid(i, length);
        // A character is kept only if converting it to the code page and back gives it unchanged.
        // For example, "Aж" through a code page without Cyrillic yields "A?", while a Cyrillic
        // code page returns it whole.
        const QString back = AnsiToWideByCharset(WideToAnsiByCharset(character, charset), charset);
        if (back == character)
            result += back;
        else
            result += u'?';
        i += length;
    }
    return result;
}

// --- TWideStrings as a script object -------------------------------------------------------

// A wide string list for scripts: one of its own (TWideStrings.Create), or the lines of a
// memo, reached through the memo's handle so that a freed memo is a script error.
class ScriptWideStrings : public ScriptObject {
public:
    // One class record serves every instance, created on first use, with the plain persistent
    // class as its parent.
    static const ScriptClassInfo& Class()
    {
        static const ScriptClassInfo info{QStringLiteral("TWideStrings"), &ScriptPlainObject::PersistentClass()};
        return info;
    }
    const ScriptClassInfo& ScriptClass() const override { return Class(); }

    ScriptWideStrings() = default;
    // A list made with a memo handle has no lines of its own: every access goes to that memo's
    // lines.
    explicit ScriptWideStrings(uint32_t memo) : memo_(memo) {}

    // The memo's handle is resolved on every call rather than kept as a pointer, so each access
    // finds out whether the memo still exists.
    TrpWideStrings& List()
    {
        if (memo_ == 0)
            return own_;
        return Cast<TrpCustomMemoView>(ObjectHandles::Resolve(memo_)).Memo();
    }

private:
    TrpWideStrings own_;
    uint32_t memo_ = 0; // handle of the memo whose lines these are; 0 for a list of its own
};

// --- guards --------------------------------------------------------------------------------

TrpReport* ReportOf(TrpComponent& object)
{
    // A report is its own report; any other object asks for the report it belongs to. The result
    // is null when that is not a TrpReport, and such an object is never refused below.
    return dynamic_cast<TrpReport*>(object.IsReport() ? &object : object.Report());
}

// Reloading, clearing or moving objects of a report that is being prepared would pull them
// from under the engine: such calls are refused with a script error.
void RefuseWhilePreparing(TrpComponent& object, const char* member)
{
    TrpReport* report = ReportOf(object);
    if (report != nullptr && report->Preparing())
        throw EInvalidOperation(
            FormatResource(GetResourcesInstance().Get(u"enScriptObjectBusy"), {Variant(QString::fromLatin1(member))})
                .toStdString());
}

// The engine's page operations have a page to work on only while the engine runs.
TrpCustomEngine& RunningEngine(TrpCustomEngine& engine, const char* member)
{
    // Throws with the member's name in the resource text. For example, a script calling NewPage
    // before the run starts gets the idle-engine message naming NewPage.
    if (!engine.Running)
        throw EInvalidOperation(
            FormatResource(GetResourcesInstance().Get(u"enScriptEngineIdle"), {Variant(QString::fromLatin1(member))})
                .toStdString());
    return engine;
}

// A property the class publishes already reaches scripts through the registry: it is not
// declared a second time.
bool Published(TscClassVariable* c, const QString& name)
{
    // Only published properties count, matched without regard to case, so a published "text" also
    // keeps "Text" from being added a second time.
    for (int i = 0; i < c->MembersCount(); ++i) {
        auto* property = dynamic_cast<TscPropertyHelper*>(c->Member(i));
        if (property != nullptr && property->IsPublished && property->Name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void AddPropertyOnce(TscClassVariable* c, const QString& name, const QString& typ, TscNativeCallable getter,
                     TscNativeCallable setter = {})
{
    if (!Published(c, name))
        c->AddProperty(name, typ, std::move(getter), std::move(setter));
}

// The class record of a report class as the property registry knows it, else the given one.
const ScriptClassInfo* Info(const char* name, const ScriptClassInfo* fallback = nullptr)
{
    // The registry's record wins over the fallback. A name the registry lacks yields the fallback,
    // which is null when none is given.
    if (const RegisteredClass* registered = PropertyRegistry::Global().FindByName(QString::fromLatin1(name)))
        return &registered->Info;
    return fallback;
}

TscClassVariable* Declare(TscScript* script, const char* name, const char* parent,
                          const ScriptClassInfo* fallback = nullptr)
{
    TscClassVariable* c =
        script->AddClass(QString::fromLatin1(name), Info(name, fallback), QString::fromLatin1(parent));
    // When AddClass returns null, the class already known by that name is looked up instead, so
    // the caller can still add members to it.
    if (c == nullptr)
        c = script->FindClass(QString::fromLatin1(name));
    return c;
}

// --- constants and enumerations ------------------------------------------------------------

void AddConstants(TscScript* script)
{
    const auto ext = QStringLiteral("Extended");
    const auto integer = QStringLiteral("Integer");
    // Lengths in screen pixels at 96 per inch: 1 in = 96, and 1 cm = 96 / 2.54 ≈ 37.7953. The "01"
    // names are a tenth of each (9.6 and 3.77953).
    script->AddConst(QStringLiteral("rp01cm"), ext, Variant(3.77953));
    script->AddConst(QStringLiteral("rp1cm"), ext, Variant(37.7953));
    script->AddConst(QStringLiteral("rp01in"), ext, Variant(9.6));
    script->AddConst(QStringLiteral("rp1in"), ext, Variant(96.0));
    script->AddConst(QStringLiteral("rp1CharX"), ext, Variant(kDotMatrixColumn));
    script->AddConst(QStringLiteral("rp1CharY"), ext, Variant(kDotMatrixRow));
    // clTransparent is the no-colour value clNone under its script name.
    script->AddConst(QStringLiteral("clTransparent"), integer, Variant(static_cast<int32_t>(clNone)));
    script->AddConst(QStringLiteral("crHand"), integer, Variant(int32_t{crHand}));
    script->AddConst(QStringLiteral("crZoom"), integer, Variant(int32_t{crZoom}));
    script->AddConst(QStringLiteral("crFormat"), integer, Variant(int32_t{crFormat}));
}

// One script enumeration: its type name, its value names separated by commas in declaration order,
// and whether it is declared as a set type rather than a plain enumeration.
struct EnumDeclaration {
    const char* type;
    const char* names;
    bool set;
};

// Only TrpPreviewButtons has its values rewritten afterwards, by MapPreviewButtons.
constexpr EnumDeclaration kEnumerations[] = {
    {"TrpStretchMode", "smDontStretch, smActualHeight, smMaxHeight", false},
    {"TrpShiftMode", "smDontShift, smAlways, smWhenOverlapped", false},
    {"TrpDuplexMode", "dmNone, dmVertical, dmHorizontal, dmSimplex", false},
    {"TrpAlign", "baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient", false},
    {"TrpFrameStyle", "fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble", false},
    {"TrpFrameTypes", "ftLeft, ftRight, ftTop, ftBottom", true},
    {"TrpHAlign", "haLeft, haRight, haCenter, haBlock", false},
    {"TrpVAlign", "vaTop, vaBottom, vaCenter", false},
    {"TrpRestrictions", "rfDontModify, rfDontSize, rfDontMove, rfDontDelete", true},
    {"TrpShapeKind", "skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2", false},
    {"TrpPreviewButtons",
     "pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbTree, pbPageSetup, pbRefresh, pbTools, pbEdit, "
     "pbNavigator, pbExportQuick",
     true},
    {"TrpZoomMode", "zmDefault, zmWholePage, zmPageWidth, zmManyPages", false},
    {"TrpPrintPages", "ppAll, ppOdd, ppEven", false},
    {"TrpDMPFontStyles", "fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, fsxCondensed, fsxWide, "
                         "fsx12cpi, fsx15cpi",
     true},
    {"TrpRangeBegin", "rbFirst, rbCurrent", false},
    {"TrpRangeEnd", "reLast, reCurrent, reCount", false},
    {"TrpFieldType", "fftNumeric, fftString, fftBoolean", false},
    {"TrpFormatKind", "fkText, fkNumeric, fkDateTime, fkBoolean", false},
};

// The preview options hold one set of buttons, with an outline button and no refresh button;
// the script names address the bits of that set by name, not by position.
void MapPreviewButtons(TscScript* script)
{
    struct Mapping {
        const char* name;
        int bit; // -1: no bit
    };
    // Each script name with the bit of the preview options' set it stands for. pbTree addresses
    // the outline button, and pbRefresh, which that set lacks, has -1.
    static constexpr Mapping kMappings[] = {
        {"pbPrint", pbPrint},       {"pbLoad", pbLoad},         {"pbSave", pbSave},
        {"pbExport", pbExport},     {"pbZoom", pbZoom},         {"pbFind", pbFind},
        {"pbTree", pbOutline},      {"pbPageSetup", pbPageSetup}, {"pbRefresh", -1},
        {"pbTools", pbTools},       {"pbEdit", pbEdit},         {"pbNavigator", pbNavigator},
        {"pbExportQuick", pbExportQuick},
    };
    // Each name is looked up among the script's declared values, so this must run after AddEnumSet
    // has declared them; a name not found is skipped. The value becomes a one-bit mask: a button
    // on bit 3 becomes 8, and pbRefresh becomes 0, so adding it to a set changes nothing.
    for (const Mapping& mapping : kMappings) {
        auto* value = dynamic_cast<TscVariable*>(script->FindLocal(QString::fromLatin1(mapping.name)));
        if (value != nullptr)
            value->PValue() = Variant(mapping.bit < 0 ? int32_t{0} : static_cast<int32_t>(uint32_t{1} << mapping.bit));
    }
}

void AddEnumerations(TscScript* script)
{
    for (const EnumDeclaration& e : kEnumerations) {
        // Normalises the separators whatever the spacing in the table. For example, "a,b,  c"
        // becomes "a,b,c" and then "a, b, c", which also joins the table's split string literals
        // evenly.
        const QString names = QString::fromLatin1(e.names).remove(u' ').replace(u',', QStringLiteral(", "));
        if (e.set)
            script->AddEnumSet(QString::fromLatin1(e.type), names);
        else
            script->AddEnum(QString::fromLatin1(e.type), names);
    }
    // Runs last, once every enumeration name exists.
    MapPreviewButtons(script);
}

// --- classes -------------------------------------------------------------------------------

void AddWideStrings(TscScript* script)
{
    // Without TPersistent, the parent this class needs, nothing here is declared.
    if (script->FindClass(QStringLiteral("TPersistent")) == nullptr)
        return;
    const ScriptClassInfo& cls = ScriptWideStrings::Class();
    // Every member reaches the list through this call. It checks that the script object is a
    // TWideStrings, then uses that object's own list or its memo's lines.
    const auto list = [&cls](Frame& f) -> TrpWideStrings& { return Self<ScriptWideStrings>(f, cls).List(); };
    TscClassVariable* c = script->AddClass(QStringLiteral("TWideStrings"), &cls, QStringLiteral("TPersistent"));
    c->AddConstructor(QStringLiteral("constructor Create"),
                      [](Frame& f) { return Adopt(f, std::make_unique<ScriptWideStrings>()); });
    c->AddMethod(QStringLiteral("function Add(const S: string): Integer"),
                 [list](Frame& f) { return Variant(int32_t{list(f).Add(Text(f, 0))}); });
    c->AddMethod(QStringLiteral("function AddObject(const S: string; AObject: TObject): Integer"), [list](Frame& f) {
        const uint32_t object = ReferenceArg(f.Arg(1));
        // The object is stored as its handle, as a 32-bit number; Objects converts it back into a
        // handle when read.
        return Variant(int32_t{list(f).AddObject(Text(f, 0), static_cast<int32_t>(object))});
    });
    c->AddMethod(QStringLiteral("procedure Clear"), [list](Frame& f) {
        list(f).Clear();
        return kNothing;
    });
    c->AddMethod(QStringLiteral("procedure Delete(Index: Integer)"), [list](Frame& f) {
        list(f).Delete(Int(f, 0));
        return kNothing;
    });
    c->AddMethod(QStringLiteral("function IndexOf(const S: string): Integer"),
                 [list](Frame& f) { return Variant(int32_t{list(f).IndexOf(Text(f, 0))}); });
    c->AddMethod(QStringLiteral("procedure Insert(Index: Integer; const S: string)"), [list](Frame& f) {
        list(f).Insert(Int(f, 0), Text(f, 1));
        return kNothing;
    });
    c->AddMethod(QStringLiteral("procedure LoadFromFile(const FileName: string)"), [list](Frame& f) {
        // The whole file is read by ReadFile with kMaxWideStringsStreamSize as its limit, then
        // parsed from memory exactly as LoadFromStream parses a stream.
        QByteArray bytes = ReadFile(f, Text(f, 0), kMaxWideStringsStreamSize);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        list(f).LoadFromStream(buffer);
        return kNothing;
    });
    c->AddMethod(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), [list](Frame& f) {
        TrpWideStrings& lines = list(f);
        RequiredArg<ScriptStream>(f, 0).WithDevice([&lines](QIODevice& device) { lines.LoadFromStream(device); });
        return kNothing;
    });
    c->AddMethod(QStringLiteral("procedure SaveToFile(const FileName: string)"), [list](Frame& f) {
        // The lines are written to memory first and handed to WriteFile in one piece, so nothing
        // is written until the whole list has been serialised.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        list(f).SaveToStream(buffer);
        WriteFile(f, Text(f, 0), bytes);
        return kNothing;
    });
    c->AddMethod(QStringLiteral("procedure SaveToStream(Stream: TStream)"), [list](Frame& f) {
        TrpWideStrings& lines = list(f);
        RequiredArg<ScriptStream>(f, 0).WithDevice([&lines](QIODevice& device) { lines.SaveToStream(device); });
        return kNothing;
    });
    c->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"),
                   [list](Frame& f) { return Variant(int32_t{list(f).Count()}); });
    c->AddIndexProperty(QStringLiteral("Objects"), QStringLiteral("Integer"), QStringLiteral("TObject"),
                        [list](Frame& f) {
                            TrpWideStrings& lines = list(f);
                            const int index = Int(f, 0);
                            // One callable serves both read and write. A non-null AssignedValue
                            // means a write, which returns nothing; otherwise the object at the
                            // index is returned.
                            if (f.AssignedValue != nullptr) {
                                lines.PutObject(index, static_cast<int32_t>(ReferenceArg(*f.AssignedValue)));
                                return kNothing;
                            }
                            return Variant::FromObject(static_cast<uint32_t>(lines.Objects(index)));
                        });
    c->AddDefaultProperty(QStringLiteral("Strings"), QStringLiteral("Integer"), QStringLiteral("string"),
                          [list](Frame& f) {
                              TrpWideStrings& lines = list(f);
                              if (f.AssignedValue != nullptr) {
                                  // An assigned value is converted to text with the script's
                                  // settings, so a number is stored in its textual form.
                                  lines.Put(Int(f, 0), VarToStr(*f.AssignedValue, Settings(f)));
                                  return kNothing;
                              }
                              return Variant(lines.Strings(Int(f, 0)));
                          });
    c->AddProperty(
        QStringLiteral("Text"), QStringLiteral("string"), [list](Frame& f) { return Variant(list(f).Text()); },
        [list](Frame& f) {
            list(f).SetText(VarToStr(Assigned(f), Settings(f)));
            return kNothing;
        });
}

void AddDataSet(TscScript* script)
{
    const ScriptClassInfo& cls = TrpDataSet::Class();
    const auto self = [&cls](Frame& f) -> TrpDataSet& { return Self<TrpDataSet>(f, cls); };
    // The registry's record is preferred, with TrpDataSet's own class as the fallback.
    TscClassVariable* c = Declare(script, "TrpDataSet", "TComponent", &cls);
    // Binds a parameterless member of TrpDataSet as a script procedure through a member pointer,
    // so each navigation call below takes one line.
    const auto action = [c, self](const char* declaration, void (TrpDataSet::*call)()) {
        c->AddMethod(QString::fromLatin1(declaration), [self, call](Frame& f) {
            (self(f).*call)();
            return kNothing;
        });
    };
    action("procedure Open", &TrpDataSet::Open);
    action("procedure Close", &TrpDataSet::Close);
    action("procedure First", &TrpDataSet::First);
    action("procedure Next", &TrpDataSet::Next);
    action("procedure Prior", &TrpDataSet::Prior);
    c->AddMethod(QStringLiteral("function Eof: Boolean"), [self](Frame& f) { return Variant(self(f).Eof()); });
    c->AddMethod(QStringLiteral("function FieldsCount: Integer"),
                 [self](Frame& f) { return Variant(self(f).FieldsCount()); });
    c->AddMethod(QStringLiteral("function HasField(const fName: String): Boolean"),
                 [self](Frame& f) { return Variant(self(f).HasField(Text(f, 0))); });
    c->AddMethod(QStringLiteral("function IsBlobField(const fName: String): Boolean"),
                 [self](Frame& f) { return Variant(self(f).IsBlobField(Text(f, 0))); });
    c->AddMethod(QStringLiteral("function RecordCount: Integer"),
                 [self](Frame& f) { return Variant(self(f).RecordCount()); });
    // The field names are collected into a QStringList first, then set as the lines of the
    // script's string list.
    c->AddMethod(QStringLiteral("procedure GetFieldList(List: TStrings)"), [self](Frame& f) {
        TrpDataSet& dataSet = self(f);
        ScriptStrings& strings = RequiredArg<ScriptStrings>(f, 0);
        QStringList fields;
        dataSet.GetFieldList(fields);
        strings.SetLines(fields);
        return kNothing;
    });
    // RecNo is read-only here: no setter is given.
    AddPropertyOnce(c, QStringLiteral("RecNo"), QStringLiteral("Integer"),
                    [self](Frame& f) { return Variant(self(f).RecNo()); });
    // Each of these takes a field name as its index, as in DataSet.Value['NAME'], and has a getter
    // only.
    c->AddIndexProperty(
        QStringLiteral("DisplayText"), QStringLiteral("String"), QStringLiteral("String"),
        [self](Frame& f) { return Variant(self(f).GetDisplayText(Text(f, 0))); }, true);
    c->AddIndexProperty(
        QStringLiteral("DisplayWidth"), QStringLiteral("String"), QStringLiteral("Integer"),
        [self](Frame& f) { return Variant(self(f).GetDisplayWidth(Text(f, 0))); }, true);
    c->AddIndexProperty(
        QStringLiteral("FieldType"), QStringLiteral("String"), QStringLiteral("TrpFieldType"),
        [self](Frame& f) { return Variant(static_cast<int32_t>(self(f).GetFieldType(Text(f, 0)))); }, true);
    c->AddIndexProperty(
        QStringLiteral("Value"), QStringLiteral("String"), QStringLiteral("Variant"),
        [self](Frame& f) { return self(f).GetValue(Text(f, 0)); }, true);
    // Declared without members of their own; in scripts they take those of TrpDataSet.
    Declare(script, "TrpUserDataSet", "TrpDataSet", &TrpUserDataSet::Class());
    Declare(script, "TrpCustomDBDataSet", "TrpDataSet", &TrpCustomDBDataSet::Class());
}

// Builds a new script-owned list on every read, filled with the handles of the objects at that
// moment. It is a snapshot, not a live view of the component.
Variant ObjectList(Frame& f, const std::vector<TrpComponent*>& objects)
{
    auto list = std::make_unique<ScriptList>();
    for (TrpComponent* object : objects)
        list->Add(object->Handle());
    return Adopt(f, std::move(list));
}

void AddComponent(TscScript* script)
{
    const ScriptClassInfo& cls = TrpComponent::Class();
    const auto self = [&cls](Frame& f) -> TrpComponent& { return Self<TrpComponent>(f, cls); };
    TscClassVariable* c = Declare(script, "TrpComponent", "TComponent", &cls);
    c->AddMethod(QStringLiteral("procedure Clear"), [self](Frame& f) {
        TrpComponent& object = self(f);
        // Clear and LoadFromStream are refused on a report being prepared; SaveToStream and
        // SetBounds are not.
        RefuseWhilePreparing(object, "Clear");
        object.Clear();
        return kNothing;
    });
    c->AddMethod(QStringLiteral("function FindObject(s: String): TrpComponent"),
                 [self](Frame& f) { return Ref(self(f).FindObject(Text(f, 0))); });
    c->AddMethod(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), [self](Frame& f) {
        TrpComponent& object = self(f);
        RefuseWhilePreparing(object, "LoadFromStream");
        RequiredArg<ScriptStream>(f, 0).WithDevice([&object](QIODevice& device) { object.LoadFromStream(device); });
        return kNothing;
    });
    c->AddMethod(QStringLiteral("procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)"),
                 [self](Frame& f) {
                     TrpComponent& object = self(f);
                     // SaveChildren defaults to true when the argument is left out or unassigned,
                     // so SaveToStream(S) saves the object together with its children.
                     const bool children = f.Args.size() < 2 || f.Arg(1).IsUnassigned() || Bool(f, 1);
                     RequiredArg<ScriptStream>(f, 0).WithDevice(
                         [&object, children](QIODevice& device) { object.SaveToStream(device, children, false, false); });
                     return kNothing;
                 });
    c->AddMethod(QStringLiteral("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)"), [self](Frame& f) {
        self(f).SetBounds(Real(f, 0), Real(f, 1), Real(f, 2), Real(f, 3));
        return kNothing;
    });
    AddPropertyOnce(c, QStringLiteral("Objects"), QStringLiteral("TList"),
                    [self](Frame& f) { return ObjectList(f, self(f).Objects()); });
    AddPropertyOnce(c, QStringLiteral("AllObjects"), QStringLiteral("TList"),
                    [self](Frame& f) { return ObjectList(f, self(f).AllObjects()); });
    AddPropertyOnce(
        c, QStringLiteral("Parent"), QStringLiteral("TrpComponent"), [self](Frame& f) { return Ref(self(f).Parent()); },
        [self](Frame& f) {
            TrpComponent& object = self(f);
            // A nil value (handle 0) detaches the object. Any other handle is resolved as a
            // TrpComponent.
            const uint32_t handle = ObjectHandles::HandleOf(Assigned(f));
            TrpComponent* parent =
                handle == 0 ? nullptr : &Cast<TrpComponent>(ObjectHandles::Resolve(handle, TrpComponent::Class()));
            // Both the object's report and the new parent's report are checked, so an object can
            // be moved neither out of nor into a report being prepared.
            RefuseWhilePreparing(object, "Parent");
            if (parent != nullptr)
                RefuseWhilePreparing(*parent, "Parent");
            object.SetParent(parent);
            return kNothing;
        });
    AddPropertyOnce(c, QStringLiteral("Page"), QStringLiteral("TrpPage"),
                    [self](Frame& f) { return Ref(self(f).Page()); });
    AddPropertyOnce(c, QStringLiteral("AbsLeft"), QStringLiteral("Extended"),
                    [self](Frame& f) { return Variant(self(f).AbsLeft()); });
    AddPropertyOnce(c, QStringLiteral("AbsTop"), QStringLiteral("Extended"),
                    [self](Frame& f) { return Variant(self(f).AbsTop()); });
}

void AddViews(TscScript* script, TrpClassRTTIFunctions* module)
{
    Declare(script, "TrpReportComponent", "TrpComponent", &TrpReportComponent::Class());
    // No fallback is given: the class record comes from the registry or is left null.
    Declare(script, "TrpDialogComponent", "TrpReportComponent");
    // The dialog controls live with the widgets; they are declared when that library has
    // registered them.
    if (const ScriptClassInfo* control = Info("TrpDialogControl")) {
        TscClassVariable* c = script->AddClass(QStringLiteral("TrpDialogControl"), control,
                                               QStringLiteral("TrpReportComponent"));
        if (c != nullptr)
            c->AddMethod(QStringLiteral("procedure SetFocus"), [control](Frame& f) {
                // The object is fetched as the registered control class and used through its
                // TrpReportComponent base.
                Cast<TrpReportComponent>(f.Object(*control)).SetFocus();
                return kNothing;
            });
    }
    Declare(script, "TrpFrameLine", "TPersistent", &TrpFrameLine::Class());
    Declare(script, "TrpFrame", "TPersistent", &TrpFrame::Class());

    const ScriptClassInfo& viewClass = TrpView::Class();
    TscClassVariable* view = Declare(script, "TrpView", "TrpReportComponent", &viewClass);
    // TagStr is read and written as text; an assigned value is converted with the script's
    // settings.
    AddPropertyOnce(
        view, QStringLiteral("TagStr"), QStringLiteral("String"),
        [&viewClass](Frame& f) { return Variant(Self<TrpView>(f, viewClass).TagStr); },
        [&viewClass](Frame& f) {
            Self<TrpView>(f, viewClass).TagStr = VarToStr(Assigned(f), Settings(f));
            return kNothing;
        });
    Declare(script, "TrpShapeView", "TrpView");
    const ScriptClassInfo& stretchClass = TrpStretcheable::Class();
    TscClassVariable* stretch = Declare(script, "TrpStretcheable", "TrpView", &stretchClass);
    stretch->AddMethod(QStringLiteral("function CalcHeight: Extended"), [&stretchClass](Frame& f) {
        return Variant(Self<TrpStretcheable>(f, stretchClass).CalcHeight());
    });
    Declare(script, "TrpHighlight", "TPersistent", &TrpHighlight::Class());
    Declare(script, "TrpFormat", "TPersistent", &TrpFormat::Class());

    const ScriptClassInfo& memoClass = TrpCustomMemoView::Class();
    const auto memo = [&memoClass](Frame& f) -> TrpCustomMemoView& { return Self<TrpCustomMemoView>(f, memoClass); };
    TscClassVariable* m = Declare(script, "TrpCustomMemoView", "TrpStretcheable", &memoClass);
    m->AddMethod(QStringLiteral("function CalcWidth: Extended"),
                 [memo](Frame& f) { return Variant(memo(f).CalcWidth()); });
    // Text reads and writes all the memo's lines as one string.
    AddPropertyOnce(
        m, QStringLiteral("Text"), QStringLiteral("String"), [memo](Frame& f) { return Variant(memo(f).Memo().Text()); },
        [memo](Frame& f) {
            memo(f).Memo().SetText(VarToStr(Assigned(f), Settings(f)));
            return kNothing;
        });
    // Script texts are Unicode: the 8-bit text is the lines taken through the code page of the
    // font's character set and back, so characters that code page lacks come back as "?".
    AddPropertyOnce(
        m, QStringLiteral("AnsiText"), QStringLiteral("String"),
        [memo](Frame& f) {
            TrpCustomMemoView& self = memo(f);
            return Variant(ThroughCodePage(self.Memo().Text(), self.Font().Charset()));
        },
        [memo](Frame& f) {
            TrpCustomMemoView& self = memo(f);
            self.Memo().SetText(ThroughCodePage(VarToStr(Assigned(f), Settings(f)), self.Font().Charset()));
            return kNothing;
        });
    // Each read of Lines gives the same TWideStrings object for a given memo (LinesViewOf), and
    // that object works on the memo's own lines through its handle.
    AddPropertyOnce(
        m, QStringLiteral("Lines"), QStringLiteral("TWideStrings"),
        [memo, module](Frame& f) { return Variant::FromObject(module->LinesViewOf(memo(f))); },
        [memo](Frame& f) {
            TrpCustomMemoView& self = memo(f);
            const uint32_t handle = ObjectHandles::HandleOf(Assigned(f));
            // Assigning nil clears the memo.
            if (handle == 0) {
                self.Memo().Clear();
                return kNothing;
            }
            TrpWideStrings& source = Cast<ScriptWideStrings>(ObjectHandles::Resolve(handle)).List();
            // Assigning a memo its own Lines would copy a list onto itself, so it is skipped. Any
            // other list, whether one of its own or another memo's, is copied, and the memo stays
            // separate from its source afterwards.
            if (&source != &self.Memo())
                self.Memo().Assign(TrpWideStrings(source));
            return kNothing;
        });
    // Value is read-only.
    AddPropertyOnce(m, QStringLiteral("Value"), QStringLiteral("Variant"), [memo](Frame& f) { return memo(f).Value; });
    Declare(script, "TrpMemoView", "TrpCustomMemoView");
    Declare(script, "TrpSysMemoView", "TrpCustomMemoView");
    Declare(script, "TrpDMPMemoView", "TrpCustomMemoView");
    Declare(script, "TrpCustomLineView", "TrpStretcheable");
    Declare(script, "TrpLineView", "TrpCustomLineView");
    Declare(script, "TrpDMPLineView", "TrpCustomLineView");
    Declare(script, "TrpDMPCommand", "TrpView");

    const ScriptClassInfo& pictureClass = TrpPictureView::Class();
    TscClassVariable* picture = Declare(script, "TrpPictureView", "TrpView", &pictureClass);
    picture->AddMethod(QStringLiteral("procedure LoadFromFile(filename: String)"), [&pictureClass](Frame& f) {
        TrpPictureView& self = Self<TrpPictureView>(f, pictureClass);
        const QString fileName = Text(f, 0);
        // While a report runs, the picture comes from the run's cache. Otherwise, and whenever the
        // cache declines, the file is read directly below.
        if (const std::shared_ptr<const TrpLinkedPictures::Picture> read = PictureReadForTheRun(f, self, fileName)) {
            QByteArray bytes = read->Bytes; // shared, not copied
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            // The view loads from the cache's own bytes. The check below compares data pointers,
            // so the digest is shared only when the picture kept exactly those bytes, not when
            // loading produced other data.
            self.LoadPictureFromStream(buffer, true);
            // The rows that load it share its digest, as the rows that link it do.
            if (self.Picture().Data().constData() == read->Bytes.constData())
                self.Picture().ShareDigest(read->Digest);
            return kNothing;
        }
        // The ordinary path reads the file by ReadFile with the 64 MiB limit and loads it the same
        // way, with no digest shared.
        QByteArray bytes = ReadFile(f, fileName, kMaxPictureFileBytes);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        self.LoadPictureFromStream(buffer, true);
        return kNothing;
    });
    Declare(script, "TrpSubreport", "TrpView");
}

void AddBandsAndPages(TscScript* script)
{
    const ScriptClassInfo& bandClass = TrpBand::Class();
    TscClassVariable* band = Declare(script, "TrpBand", "TrpReportComponent", &bandClass);
    // Overflow is read-only.
    AddPropertyOnce(band, QStringLiteral("Overflow"), QStringLiteral("Boolean"),
                    [&bandClass](Frame& f) { return Variant(Self<TrpBand>(f, bandClass).Overflow); });
    for (const char* name : {"TrpDataBand", "TrpHeader", "TrpFooter"})
        Declare(script, name, "TrpBand");
    // The data bands form their own branch under TrpDataBand; the other bands derive from TrpBand
    // directly. None of these adds members.
    for (const char* name : {"TrpMasterData", "TrpDetailData", "TrpSubdetailData", "TrpDataBand4", "TrpDataBand5",
                             "TrpDataBand6"})
        Declare(script, name, "TrpDataBand");
    for (const char* name : {"TrpPageHeader", "TrpPageFooter", "TrpColumnHeader", "TrpColumnFooter",
                             "TrpGroupHeader", "TrpGroupFooter", "TrpReportTitle", "TrpReportSummary", "TrpChild",
                             "TrpOverlay"})
        Declare(script, name, "TrpBand");

    Declare(script, "TrpPage", "TrpComponent", &TrpPage::Class());
    Declare(script, "TrpReportPage", "TrpPage", &TrpReportPage::Class());
    const ScriptClassInfo& dialogClass = TrpDialogPage::Class();
    TscClassVariable* dialog = Declare(script, "TrpDialogPage", "TrpPage", &dialogClass);
    // ShowModal returns the dialog page's result as an integer. ModalResult can also be read, or
    // set with a value converted to a 32-bit integer using the script's settings.
    dialog->AddMethod(QStringLiteral("function ShowModal: Integer"), [&dialogClass](Frame& f) {
        return Variant(Self<TrpDialogPage>(f, dialogClass).ShowModal());
    });
    AddPropertyOnce(
        dialog, QStringLiteral("ModalResult"), QStringLiteral("Integer"),
        [&dialogClass](Frame& f) { return Variant(Self<TrpDialogPage>(f, dialogClass).ModalResult()); },
        [&dialogClass](Frame& f) {
            Self<TrpDialogPage>(f, dialogClass).SetModalResult(Assigned(f).ToInt32(Settings(f)));
            return kNothing;
        });
    Declare(script, "TrpDMPPage", "TrpReportPage");
    Declare(script, "TrpDataPage", "TrpPage", &TrpDataPage::Class());
}

void AddOptionsAndLists(TscScript* script)
{
    const ScriptClassInfo& engineOptionsClass = TrpEngineOptions::Class();
    TscClassVariable* options = Declare(script, "TrpEngineOptions", "TPersistent", &engineOptionsClass);
    // DestroyForms is read and written as a Boolean converted with the script's settings.
    AddPropertyOnce(
        options, QStringLiteral("DestroyForms"), QStringLiteral("Boolean"),
        [&engineOptionsClass](Frame& f) { return Variant(Self<TrpEngineOptions>(f, engineOptionsClass).DestroyForms); },
        [&engineOptionsClass](Frame& f) {
            Self<TrpEngineOptions>(f, engineOptionsClass).DestroyForms = Assigned(f).ToBoolean(Settings(f));
            return kNothing;
        });
    Declare(script, "TrpPrintOptions", "TPersistent", &TrpPrintOptions::Class());
    Declare(script, "TrpPreviewOptions", "TPersistent", &TrpPreviewOptions::Class());
    Declare(script, "TrpReportOptions", "TPersistent", &TrpReportOptions::Class());
    Declare(script, "TrpVariable", "TCollectionItem", &TrpVariable::Class());

    const ScriptClassInfo& variablesClass = TrpVariables::Class();
    TscClassVariable* variables = Declare(script, "TrpVariables", "TCollection", &variablesClass);
    variables->AddConstructor(QStringLiteral("constructor Create"),
                              [](Frame& f) { return Adopt(f, std::make_unique<TrpVariables>()); });
    // Variables is the default property, keyed by name: V['Total'] reads a value, and V['Total']
    // := 5 sets it.
    variables->AddDefaultProperty(QStringLiteral("Variables"), QStringLiteral("String"), QStringLiteral("Variant"),
                                  [&variablesClass](Frame& f) {
                                      TrpVariables& self = Self<TrpVariables>(f, variablesClass);
                                      if (f.AssignedValue != nullptr) {
                                          self.SetValue(Text(f, 0), *f.AssignedValue);
                                          return kNothing;
                                      }
                                      return self.GetValue(Text(f, 0));
                                  });

    Declare(script, "TrpStyleItem", "TCollectionItem", &TrpStyleItem::Class());
    const ScriptClassInfo& stylesClass = TrpStyles::Class();
    const auto styles = [&stylesClass](Frame& f) -> TrpStyles& { return Self<TrpStyles>(f, stylesClass); };
    TscClassVariable* s = Declare(script, "TrpStyles", "TCollection", &stylesClass);
    // Create takes the report the style list is made for.
    s->AddConstructor(QStringLiteral("constructor Create(AReport: TrpReport)"), [](Frame& f) {
        return Adopt(f, std::make_unique<TrpStyles>(ObjectArg<TrpReport>(f, 0)));
    });
    // Declared writable, as scripts know it; a write changes nothing.
    s->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TrpStyleItem"),
                          [styles](Frame& f) {
                              TrpStyles& self = styles(f);
                              if (f.AssignedValue != nullptr)
                                  return kNothing;
                              const int index = Int(f, 0);
                              // An index outside 0..Count-1 raises a list error that names it:
                              // with three styles, Items[3] gives "List index (3) out of bounds".
                              if (index < 0 || index >= self.Count())
                                  throw EListError(
                                      QStringLiteral("List index (%1) out of bounds").arg(index).toStdString());
                              return Ref(self.Items(index));
                          });
    s->AddMethod(QStringLiteral("function Add: TrpStyleItem"), [styles](Frame& f) { return Ref(styles(f).Add()); });
    s->AddMethod(QStringLiteral("function Find(const Name: String): TrpStyleItem"),
                 [styles](Frame& f) { return Ref(styles(f).Find(Text(f, 0))); });
    s->AddMethod(QStringLiteral("procedure Apply"), [styles](Frame& f) {
        styles(f).Apply();
        return kNothing;
    });
    s->AddMethod(QStringLiteral("procedure GetList(List: TStrings)"), [styles](Frame& f) {
        TrpStyles& self = styles(f);
        QStringList names;
        self.GetList(names);
        RequiredArg<ScriptStrings>(f, 0).SetLines(names);
        return kNothing;
    });
    s->AddMethod(QStringLiteral("procedure LoadFromFile(const FileName: String)"), [styles](Frame& f) {
        TrpStyles& self = styles(f);
        // Loading a style file asks the file policy for read access first, and saving (below) asks
        // for create access first; stream loading and saving need no such check.
        CheckFile(f, Text(f, 0), FileAccessMode::Read);
        self.LoadFromFile(Text(f, 0));
        return kNothing;
    });
    s->AddMethod(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), [styles](Frame& f) {
        TrpStyles& self = styles(f);
        RequiredArg<ScriptStream>(f, 0).WithDevice([&self](QIODevice& device) { self.LoadFromStream(device); });
        return kNothing;
    });
    s->AddMethod(QStringLiteral("procedure SaveToFile(const FileName: String)"), [styles](Frame& f) {
        TrpStyles& self = styles(f);
        CheckFile(f, Text(f, 0), FileAccessMode::Create);
        self.SaveToFile(Text(f, 0));
        return kNothing;
    });
    s->AddMethod(QStringLiteral("procedure SaveToStream(Stream: TStream)"), [styles](Frame& f) {
        TrpStyles& self = styles(f);
        RequiredArg<ScriptStream>(f, 0).WithDevice([&self](QIODevice& device) { self.SaveToStream(device); });
        return kNothing;
    });

    const ScriptClassInfo& arrayClass = TrpArray::Class();
    TscClassVariable* array = Declare(script, "TrpArray", "TCollection", &arrayClass);
    array->AddConstructor(QStringLiteral("constructor Create"),
                          [](Frame& f) { return Adopt(f, std::make_unique<TrpArray>()); });
    // The index is passed on as a Variant, unconverted, so entries can be keyed by numbers as well
    // as strings.
    array->AddDefaultProperty(QStringLiteral("Variables"), QStringLiteral("Variant"), QStringLiteral("Variant"),
                              [&arrayClass](Frame& f) {
                                  TrpArray& self = Self<TrpArray>(f, arrayClass);
                                  if (f.AssignedValue != nullptr) {
                                      self.SetValue(f.Arg(0), *f.AssignedValue);
                                      return kNothing;
                                  }
                                  return self.GetValue(f.Arg(0));
                              });
}

void AddReport(TscScript* script)
{
    const ScriptClassInfo& cls = TrpReport::Class();
    const auto self = [&cls](Frame& f) -> TrpReport& { return Self<TrpReport>(f, cls); };
    TscClassVariable* c = Declare(script, "TrpReport", "TrpComponent", &cls);
    c->AddMethod(QStringLiteral("function Calc(const Expr: String): Variant"),
                 [self](Frame& f) { return self(f).Calc(Text(f, 0), f.Script, true); });
    c->AddMethod(QStringLiteral("function GetDataset(const Alias: String): TrpDataset"),
                 [self](Frame& f) { return Ref(self(f).GetDataset(Text(f, 0))); });
    c->AddMethod(QStringLiteral("function LoadFromFile(const FileName: String): Boolean"), [self](Frame& f) {
        TrpReport& report = self(f);
        // Loading into a report that is being prepared is refused, and the file policy is asked
        // for read access. SaveToFile below is never refused for a preparing report; it only asks
        // for create access.
        RefuseWhilePreparing(report, "LoadFromFile");
        const QString name = Text(f, 0);
        CheckFile(f, name, FileAccessMode::Read);
        return Variant(report.LoadFromFile(name, false));
    });
    c->AddMethod(QStringLiteral("procedure SaveToFile(const FileName: String)"), [self](Frame& f) {
        TrpReport& report = self(f);
        const QString name = Text(f, 0);
        CheckFile(f, name, FileAccessMode::Create);
        report.SaveToFile(name);
        return kNothing;
    });
    c->AddMethod(QStringLiteral("procedure ShowReport"), [self](Frame& f) {
        TrpReport& report = self(f);
        // ShowReport is refused while the same report is being prepared.
        RefuseWhilePreparing(report, "ShowReport");
        report.ShowReport(true);
        return kNothing;
    });
    AddPropertyOnce(
        c, QStringLiteral("Terminated"), QStringLiteral("Boolean"), [self](Frame& f) { return Variant(self(f).Terminated()); },
        [self](Frame& f) {
            self(f).SetTerminated(Assigned(f).ToBoolean(Settings(f)));
            return kNothing;
        });
    // Variables and Styles refer to the report's own collections by handle, not to copies.
    AddPropertyOnce(c, QStringLiteral("Variables"), QStringLiteral("TrpVariables"),
                    [self](Frame& f) { return Ref(&self(f).Variables()); });
    AddPropertyOnce(c, QStringLiteral("Styles"), QStringLiteral("TrpStyles"),
                    [self](Frame& f) { return Ref(&self(f).Styles()); });
}

void AddEngineAndOutline(TscScript* script)
{
    const ScriptClassInfo& cls = TrpCustomEngine::Class();
    const auto self = [&cls](Frame& f) -> TrpCustomEngine& { return Self<TrpCustomEngine>(f, cls); };
    // The page-store members need a running engine whose preview pages are a TrpPreviewPages;
    // otherwise they raise the idle-engine error with the member's name.
    const auto store = [self](Frame& f, const char* member) -> TrpPreviewPages& {
        TrpCustomEngine& engine = RunningEngine(self(f), member);
        auto* pages = dynamic_cast<TrpPreviewPages*>(engine.PreviewPages());
        if (pages == nullptr)
            throw EInvalidOperation(
                FormatResource(GetResourcesInstance().Get(u"enScriptEngineIdle"), {Variant(QString::fromLatin1(member))})
                    .toStdString());
        return *pages;
    };
    TscClassVariable* c = Declare(script, "TrpCustomEngine", "TPersistent", &cls);
    c->AddMethod(QStringLiteral("procedure AddAnchor(const Text: String)"), [store](Frame& f) {
        store(f, "AddAnchor").AddAnchor(Text(f, 0));
        return kNothing;
    });
    c->AddMethod(QStringLiteral("procedure NewPage"), [self](Frame& f) {
        RunningEngine(self(f), "NewPage").NewPage();
        return kNothing;
    });
    c->AddMethod(QStringLiteral("procedure NewColumn"), [self](Frame& f) {
        RunningEngine(self(f), "NewColumn").NewColumn();
        return kNothing;
    });
    c->AddMethod(QStringLiteral("procedure ShowBand(Band: TrpBand)"), [self](Frame& f) {
        TrpCustomEngine& engine = RunningEngine(self(f), "ShowBand");
        engine.ShowBand(ObjectArg<TrpBand>(f, 0));
        return kNothing;
    });
    // StopReport is the only engine member here that works without a running engine.
    c->AddMethod(QStringLiteral("procedure StopReport"), [self](Frame& f) {
        self(f).StopReport();
        return kNothing;
    });
    c->AddMethod(QStringLiteral("function FreeSpace: Extended"),
                 [self](Frame& f) { return Variant(RunningEngine(self(f), "FreeSpace").FreeSpace()); });
    c->AddMethod(QStringLiteral("function GetAnchorPage(const Text: String): Integer"),
                 [store](Frame& f) { return Variant(store(f, "GetAnchorPage").GetAnchorPage(Text(f, 0))); });
    Declare(script, "TrpEngine", "TrpCustomEngine", &TrpEngine::Class());

    const ScriptClassInfo& outlineClass = TrpCustomOutline::Class();
    const auto outline = [&outlineClass](Frame& f) -> TrpCustomOutline& {
        return Self<TrpCustomOutline>(f, outlineClass);
    };
    TscClassVariable* o = Declare(script, "TrpCustomOutline", "TPersistent", &outlineClass);
    o->AddMethod(QStringLiteral("procedure AddItem(const Text: String)"), [outline](Frame& f) {
        TrpCustomOutline& self = outline(f);
        TrpCustomEngine* engine = self.Engine();
        // An outline with no engine, or whose engine is idle, raises the idle-engine error naming
        // AddItem.
        if (engine == nullptr)
            throw EInvalidOperation(
                FormatResource(GetResourcesInstance().Get(u"enScriptEngineIdle"), {Variant(QStringLiteral("AddItem"))})
                    .toStdString());
        RunningEngine(*engine, "AddItem");
        // The item records the engine's current vertical position, rounded half to even and
        // clamped to the 32-bit range: 12.5 becomes 12, and 13.5 becomes 14.
        self.AddItem(Text(f, 0), RoundHalfEvenClamped(engine->CurY, INT32_MIN, INT32_MAX));
        return kNothing;
    });
    // LevelRoot and LevelUp work on the outline alone and need no running engine.
    o->AddMethod(QStringLiteral("procedure LevelRoot"), [outline](Frame& f) {
        outline(f).LevelRoot();
        return kNothing;
    });
    o->AddMethod(QStringLiteral("procedure LevelUp"), [outline](Frame& f) {
        outline(f).LevelUp();
        return kNothing;
    });
    Declare(script, "TrpOutline", "TrpCustomOutline", &TrpOutline::Class());
}

// --- functions -----------------------------------------------------------------------------

Variant DatePart(Frame& f, int DateTimeParts::*part)
{
    // The script's TDateTime is a real number. It is decoded once, and the member pointer picks
    // the day, month or year from the parts.
    const DateTimeParts parts = DecodeScriptDateTime(Real(f, 0));
    return Variant(static_cast<int32_t>(parts.*part));
}

void AddFunctions(TscScript* script)
{
    const auto date = QStringLiteral("ctDate");
    script->AddMethod(QStringLiteral("function DayOf(Date: TDateTime): Integer"),
                      [](Frame& f) { return DatePart(f, &DateTimeParts::day); }, date);
    script->AddMethod(QStringLiteral("function MonthOf(Date: TDateTime): Integer"),
                      [](Frame& f) { return DatePart(f, &DateTimeParts::month); }, date);
    script->AddMethod(QStringLiteral("function YearOf(Date: TDateTime): Integer"),
                      [](Frame& f) { return DatePart(f, &DateTimeParts::year); }, date);
    // A report declares these again in its own script and computes them there; here they only
    // make the names known.
    const auto zero = [](Frame&) { return Variant(int32_t{0}); };
    script->AddMethod(QStringLiteral("function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant"), zero,
                      QStringLiteral("ctOther"));
    const auto aggregate = QStringLiteral("ctAggregate");
    // The aggregates are declared with default Band and Flags, so shorter calls such as SUM(X)
    // match the declaration; each stub returns 0.
    for (const char* declaration : {"function SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                                    "function AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                                    "function MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                                    "function MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                                    "function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant"})
        script->AddMethod(QString::fromLatin1(declaration), zero, aggregate);
}

} // namespace

// Keeps one view per memo, cached by the memo's handle, so reading Lines twice returns the same
// object. A cached view that the script has since freed is dropped, and a new one is made.
uint32_t TrpClassRTTIFunctions::LinesViewOf(TrpCustomMemoView& memo)
{
    const uint32_t memoHandle = memo.Handle();
    if (auto found = linesViews_.find(memoHandle); found != linesViews_.end()) {
        if (ObjectHandles::Find(found->second) != nullptr)
            return found->second;
        linesViews_.erase(found);
    }
    TscScript* script = Script();
    // The view is owned by this module's script; without a script there is nothing to own it, so
    // the call throws.
    if (script == nullptr)
        throw EInvalidOperation("No script to own the object");
    const Variant view = script->AdoptObject(std::make_unique<ScriptWideStrings>(memoHandle));
    const uint32_t handle = ObjectHandles::HandleOf(view);
    linesViews_[memoHandle] = handle;
    return handle;
}

std::unique_ptr<TscRTTIModule> CreateReportClassFunctions(TscScript* script)
{
    return std::make_unique<TrpClassRTTIFunctions>(script);
}

// Declares everything in one pass on construction: constants and enumerations first, then the
// classes, each after the class it names as its parent, then the global variables object and the
// functions. TWideStrings is declared before the views, whose Lines property returns it.
TrpClassRTTIFunctions::TrpClassRTTIFunctions(TscScript* script) : TscRTTIModule(script)
{
    AddConstants(script);
    AddEnumerations(script);
    // TJPEGImage and TPngImage are declared as names only, with no class record and no members.
    script->AddClass(QStringLiteral("TJPEGImage"), nullptr, QStringLiteral("TGraphic"));
    script->AddClass(QStringLiteral("TPngImage"), nullptr, QStringLiteral("TGraphic"));
    AddWideStrings(script);
    AddDataSet(script);
    AddComponent(script);
    // The module itself is passed so that the memo's Lines getter can reach LinesViewOf and its
    // cache.
    AddViews(script, this);
    AddBandsAndPages(script);
    AddOptionsAndLists(script);
    AddReport(script);
    AddEngineAndOutline(script);
    // rpGlobalVariables gives scripts the object that GlobalVariables returns.
    script->AddObject(QStringLiteral("rpGlobalVariables"), &GlobalVariables());
    AddFunctions(script);
}
