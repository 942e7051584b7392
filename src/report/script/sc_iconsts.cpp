/*
 * Keeps one process-wide table of message texts indexed by TscMessage, filled at first with the
 * built-in English defaults and replaceable by key or by id. A step installed with
 * SetScMessageSource is taken out and run once, by the first ScMessage or SetScMessage call,
 * outside the mutex so that it can call SetScMessage itself. ResetScMessages puts every default
 * back and drops a step not yet run. FormatScMessage fills "%s" placeholders in order and falls
 * back to the default text when the current one has too few placeholders for the arguments.
 */
#include "sc_iconsts.h"

#include <array>
#include <mutex>
#include <utility>

namespace {

// One built-in message: the key that SetScMessage(key, text) matches exactly, and the English
// default text in UTF-8.
struct MessageEntry {
    const char* key;
    const char* text;
};

// Entries are in TscMessage order, so an id cast to size_t is its index. The array is sized by
// TscMessage::Count, so an entry too many does not compile, and each entry must sit at the
// position of its id.
constexpr std::array<MessageEntry, static_cast<size_t>(TscMessage::Count)> kDefaults{{
    {"SLangNotFound", "Language '%s' not found"},
    {"SInvalidLanguage", "Invalid language definition"},
    {"SIdRedeclared", "Identifier redeclared: "},
    {"SUnknownType", "Unknown type: "},
    {"SIncompatibleTypes", "Incompatible types"},
    {"SIdUndeclared", "Undeclared identifier: "},
    {"SClassRequired", "Class type required"},
    {"SIndexRequired", "Index required"},
    {"SStringError", "Strings doesn't have properties or methods"},
    {"SClassError", "Class %s does not have a default property"},
    {"SArrayRequired", "Array type required"},
    {"SVarRequired", "Variable required"},
    {"SNotEnoughParams", "Not enough actual parameters"},
    {"STooManyParams", "Too many actual parameters"},
    {"SLeftCantAssigned", "Left side cannot be assigned to"},
    {"SForError", "For loop variable must be numeric variable"},
    {"SEventError", "Event handler must be a procedure"},
    {"SScInvalidFileFormat", "Invalid file format"},
    {"SScXMLTooDeep", "XML elements nested too deep (limit is %s)"},
    {"SScXMLTooLarge", "XML document too large (limit is %s bytes or elements)"},
    {"SScListIndexError", "List index (%s) out of bounds"},
    {"SScCannotOpenFile", "Cannot open file \"%s\". %s"},
    {"SScCannotCreateFile", "Cannot create file \"%s\". %s"},
    {"SScSyntaxError", "Syntax error"},
    {"SScScriptTooLarge", "Script too large (limit is %s characters)"},
    {"SScScriptTooDeep", "Script nested too deep (limit is %s levels)"},
    {"SScRulesTooDeep", "Script nested too deep for the parser (limit is %s grammar rules inside each other)"},
    {"SScStackTooShort", "Script nested too deep for the thread's stack"},
    {"SScScriptTooComplex", "Script too complex (limit is %s parsing steps)"},
    {"SScUnitNotAllowed", "Unit name not allowed: '%s'"},
    {"SScUnitsTooDeep", "Units nested too deep (limit is %s)"},
    {"SScTooManyUnits", "Too many units (limit is %s)"},
    {"SScInvalidProgramTree", "Invalid program tree"},
    {"SScExpressionTooDeep", "Expression nested too deep (limit is %s operators inside each other)"},
    {"SScClassNameAlone", "Class name used alone: '%s' (a constructor or a typecast expected)"},
    {"SScNotCompiled", "The script did not compile"},
    {"SScInvalidDeclaration", "Invalid declaration: %s"},
    {"SScNoAnswerLeft", "No answer left for %s"},
    {"SScAnswerDoesNotFit", "Answer \"%s\" does not fit %s"},
    {"SScOkAnswerDoesNotFit", "Answer \"ok %s\" does not fit %s"},
    {"SScNeedsWindows", "Controls need a running application with windows"},
    {"SScControlOwnParent", "A control cannot be its own parent"},
    {"SScCanvasNoDrawing", "Canvas does not allow drawing"},
    {"SScBitmapInvalid", "Bitmap image is not valid"},
    {"SScBitmapEmpty", "Cannot write an empty bitmap"},
    {"SScMetafileInvalid", "Metafile is not valid"},
    {"SScMetafileDrawnInPart", "Metafile drawn in part: %s"},
    {"SScMetafileWorkSpent", "drawing it takes more work than one picture may, and only records 1 to %s of %s were drawn"},
    {"SScMetafileWorkSpentAtOnce", "drawing it takes more work than one picture may, and none of its %s records was drawn whole"},
    {"SScMetafileBitmapsUnread", "the bitmaps of %s of its records (the first in record %s) could not be read and were left out"},
    {"SScCannotFocus", "Cannot focus a disabled or invisible window"},
    {"SScCannotMakeModal", "Cannot make a visible window modal"},
    {"SScNoOwningScript", "No script to own the object"},
    {"SScItemInAnotherTree", "The item belongs to another tree"},
    {"SScScriptEnclosesItself", "A script cannot enclose itself"},
    {"SScRunningScriptParent", "A running script cannot change its parent"},
    {"SScSortedListOperation", "Operation not allowed on sorted list"},
    {"SScDuplicatesNotAllowed", "String list does not allow duplicates"},
    {"SScCannotCreateInstance", "Cannot create an instance of %s"},
    {"SScConstructorNeedsClass", "A constructor needs a class"},
    {"SScComponentOwnsItself", "A component cannot own itself or its owner"},
    {"SScInvalidStreamOrigin", "Invalid stream origin (%s)"},
    {"SScInvalidDateParts", "%s-%s-%s is not a valid date"},
    {"SScInvalidTimeParts", "%s:%s:%s.%s is not a valid time of day"},
    {"SScListCapacityError", "List capacity (%s) exceeded"},
    {"SScIniCannotWrite", "Cannot write [%s] %s: %s"},
    {"SScIniInvalidSection", "invalid section name"},
    {"SScIniInvalidKey", "invalid key"},
    {"SScIniValueOneLine", "a value must be one line"},
    {"SScCannotAssign", "Cannot assign a %s to a %s"},
    {"SMsgDlgAll", "All"},
}};

// The changeable state. lock guards both the current texts and the pending source.
struct Table {
    std::mutex lock;
    std::array<QString, kDefaults.size()> texts;
    std::function<void()> source; // sets the texts when first needed
    // Building the table fills every text from its default, and Reset does the same again later.
    Table() { Reset(); }
    void Reset()
    {
        for (size_t i = 0; i < kDefaults.size(); ++i)
            texts[i] = QString::fromUtf8(kDefaults[i].text);
    }
};

// A function-local static is built on first use, and that is thread-safe under the language rules,
// whatever order other statics are initialised in.
Table& Messages()
{
    static Table table;
    return table;
}

// Runs the source once, outside the lock (it sets the texts through SetScMessage).
void RunPendingSource(Table& table)
{
    std::function<void()> source;
    {
        std::lock_guard guard(table.lock);
        // std::exchange empties the slot while the lock is still held, so only one caller ever
        // gets the source; callers that come later find it empty and go on.
        source = std::exchange(table.source, nullptr);
    }
    if (source)
        source();
}

size_t IndexOf(TscMessage id)
{
    const auto index = static_cast<size_t>(id);
    // An id outside 0..Count-1, such as Count itself or a cast integer, maps to entry 0
    // (SLangNotFound) instead of indexing past the array.
    return index < kDefaults.size() ? index : 0;
}

// Replaces each "%s" in turn with the next argument. complete turns false only when arguments
// outnumber placeholders, and the extra arguments are then dropped; placeholders beyond the
// arguments stay as a literal "%s". Example: "Cannot open file \"%s\". %s" with {"a.txt"} gives
// "Cannot open file \"a.txt\". %s", with complete still true.
QString Fill(const QString& text, const QStringList& arguments, bool& complete)
{
    QString result;
    qsizetype from = 0;
    complete = true;
    for (const QString& argument : arguments) {
        // The search starts after the last substitution, so a "%s" inside an argument is never
        // expanded again.
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0) {
            complete = false;
            break;
        }
        result += QStringView(text).mid(from, at - from);
        result += argument;
        from = at + 2;
    }
    result += QStringView(text).mid(from);
    return result;
}

} // namespace

QString ScMessage(TscMessage id)
{
    Table& table = Messages();
    RunPendingSource(table);
    std::lock_guard guard(table.lock);
    // The text is returned by value under the lock, so a later SetScMessage does not change a text
    // already handed out.
    return table.texts[IndexOf(id)];
}

QString ScMessageKey(TscMessage id)
{
    // Keys and defaults come from the constant table, so neither the lock nor the pending source
    // is involved.
    return QString::fromLatin1(kDefaults[IndexOf(id)].key);
}

QString ScMessageDefault(TscMessage id)
{
    return QString::fromUtf8(kDefaults[IndexOf(id)].text);
}

bool SetScMessage(const QString& key, const QString& text)
{
    // Linear, case-sensitive search; the first matching key wins.
    for (size_t i = 0; i < kDefaults.size(); ++i) {
        if (key == QLatin1String(kDefaults[i].key)) {
            // Going through the id overload runs any pending source first, so a deferred source
            // can never overwrite a text set here.
            SetScMessage(static_cast<TscMessage>(i), text);
            return true;
        }
    }
    return false;
}

void SetScMessage(TscMessage id, const QString& text)
{
    Table& table = Messages();
    // Running the source before the store keeps this explicit text from being overwritten by that
    // source afterwards.
    RunPendingSource(table);
    std::lock_guard guard(table.lock);
    table.texts[IndexOf(id)] = text;
}

void ResetScMessages()
{
    Table& table = Messages();
    std::lock_guard guard(table.lock);
    // Dropping the source keeps a step not yet run from later replacing the defaults restored
    // here.
    table.source = nullptr;
    table.Reset();
}

void SetScMessageSource(std::function<void()> source)
{
    Table& table = Messages();
    std::lock_guard guard(table.lock);
    // Replaces any source not yet run and does not run this one; it runs on the next ScMessage or
    // SetScMessage, even after texts were already read.
    table.source = std::move(source);
}

QString FormatScMessage(TscMessage id, const QStringList& arguments)
{
    bool complete = false;
    // The current text may be a translation; complete is false only when it has fewer "%s" than
    // arguments.
    const QString text = Fill(ScMessage(id), arguments, complete);
    if (complete)
        return text;
    // The default is used even if it is itself incomplete; its result is returned whatever
    // complete turns out to be.
    return Fill(ScMessageDefault(id), arguments, complete);
}

QString FormatScMessage(TscMessage id, const QString& argument)
{
    return FormatScMessage(id, QStringList{argument});
}

std::string ScErrorText(TscMessage id, const QStringList& arguments)
{
    // toStdString converts to UTF-8.
    return FormatScMessage(id, arguments).toStdString();
}
