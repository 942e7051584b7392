/*
 * Keeps a case-insensitive table from names to interface texts and fills it lazily. Built-in
 * resource blocks are queued by path and parsed only the first time the table is read, counted or
 * loaded into. Texts added while blocks are queued wait behind them, so the order of additions
 * decides which text wins. Get serves lookups: it falls back to the name itself and strips one
 * leading "!". The file also lists the language files of a folder, maps window classes to help
 * pages, and holds the process-wide instance that ResourceText formats from.
 */
#include "rpRes.h"

// Resources compiled into a static library need an explicit initialisation, outside any
// namespace.
static void InitModelResourceBlocks()
{
    // AddBuiltInBlocks calls this before queuing the ":/" paths, so those paths can be opened when
    // the blocks are read later.
    Q_INIT_RESOURCE(rpRes);
}

#include "platform/Exceptions.h"
#include "rpUtils.h"

#include "report/core/FormatSettings.h"
#include "report/core/Formats.h"
#include "report/core/Services.h"
#include "report/script/sc_iconsts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <utility>

namespace {

// The char16_t pointers let the table be constexpr and be compared through QStringView without
// building strings.
struct HelpTopicRow {
    const char16_t* className;
    const char16_t* page;
};

// HelpTopic searches these rows in order with a case-insensitive compare, and the first match
// wins; the size 17 must stay equal to the number of rows.
constexpr std::array<HelpTopicRow, 17> kHelpTopics{{
    {u"TrpDesignerForm", u"Designer.htm"},
    {u"TrpOptionsEditor", u"Designer_options.htm"},
    {u"TrpReportEditorForm", u"Report_options.htm"},
    {u"TrpPageEditorForm", u"Page_options.htm"},
    {u"TrpCrossEditorForm", u"Cross_tab_reports.htm"},
    {u"TrpChartEditorForm", u"Diagrams.htm"},
    {u"TrpSyntaxMemo", u"Script.htm"},
    {u"TrpDialogPage", u"Dialogue_forms.htm"},
    {u"TrpDialogComponent", u"Data_access_components.htm"},
    {u"TrpVarEditorForm", u"Variables.htm"},
    {u"TrpHighlightEditorForm", u"Conditional_highlighting.htm"},
    {u"TrpSysMemoEditorForm", u"Inserting_aggregate_function.htm"},
    {u"TrpFormatEditorForm", u"Values_formatting.htm"},
    {u"TrpGroupEditorForm", u"Report_with_groups.htm"},
    {u"TrpPictureEditorForm", u"Picture_object.htm"},
    {u"TrpMemoEditorForm", u"Text_object.htm"},
    {u"TrpSQLEditorForm", u"TrpADOQuery.htm"},
}};

// Removes only one "!": "!!x" gives "!x", and an empty text comes back as it is.
QString WithoutBang(const QString& text)
{
    return text.startsWith(u'!') ? text.mid(1) : text;
}

} // namespace

// The help file starts at a fixed name, and SetHelpFile can replace it.
TrpResources::TrpResources() : helpFile_(QStringLiteral("ZOZude.vev"))
{
}

// Nothing is opened here; a path that cannot be opened shows up only later, as texts that are
// missing.
void TrpResources::AddBlockWhenRead(const QString& path)
{
    pending_.push_back({path, QString(), QString()});
}

void TrpResources::ReadPendingBlocks() const
{
    // Every Get passes through here, so the common case with nothing queued returns at once.
    if (pending_.empty())
        return;
    // Storing and loading need a non-const object; the header states that the table is never made
    // const.
    auto& table = const_cast<TrpResources&>(*this);
    // Taken first: loading a block reads the table again (the script messages).
    const std::vector<PendingAddition> additions = std::exchange(pending_, {});
    for (const PendingAddition& addition : additions) {
        // An entry without a block is a text added after a queued block. Storing it at its turn
        // lets it override that block: for block A and then AddW("x", "1"), A is read first and x
        // ends as "1" even if A holds an x.
        if (addition.block.isEmpty()) {
            table.Store(addition.name, addition.text);
            continue;
        }
        // A block that cannot be opened is skipped without a message.
        QFile file(addition.block);
        if (file.open(QIODevice::ReadOnly))
            table.LoadFromStream(file);
    }
}

QString TrpResources::Get(QStringView name) const
{
    ReadPendingBlocks();
    // NameLess makes the lookup ignore case, so "MBERROR" finds a text stored as "mbError".
    const auto found = names_.find(name.toString());
    if (found == names_.end()) {
        // The observer gets the name as asked, with any "!" still in it; Get("!clX") with no text
        // returns "clX".
        if (missingTextObserver_)
            missingTextObserver_(name);
        return WithoutBang(name.toString());
    }
    return WithoutBang(values_[static_cast<size_t>(found->second)]);
}

// 101 is looked up as the name "101".
QString TrpResources::GetResourceTextById(int id) const
{
    return Get(QString::number(id));
}

void TrpResources::AddW(const QString& name, const QString& text)
{
    // While blocks are queued, a text must wait behind them; otherwise reading an earlier block
    // would later overwrite a text that was added after it.
    if (!pending_.empty()) {
        pending_.push_back({QString(), name, text});
        return;
    }
    Store(name, text);
}

void TrpResources::Store(const QString& name, const QString& text)
{
    // A replaced text keeps its index and its map key, so values_ stays in order of first addition
    // and the name keeps the case of its first spelling.
    const auto found = names_.find(name);
    if (found != names_.end()) {
        values_[static_cast<size_t>(found->second)] = text;
        return;
    }
    values_.push_back(text);
    names_.emplace(name, static_cast<int>(values_.size() - 1));
}

void TrpResources::AddStrings(QStringView text)
{
    // Splits on '\n' and chops a trailing '\r', so CRLF text works too. equals is -1 when the line
    // has no "=", 0 for an empty name, and the last index for an empty value; all three are
    // skipped. "a=b=c" adds name "a" with value "b=c".
    for (QStringView line : text.tokenize(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || equals == line.size() - 1)
            continue;
        // Goes through AddW so that the ordering behind queued blocks applies here too.
        AddW(line.left(equals).toString(), line.mid(equals + 1).toString());
    }
}

void TrpResources::UpdateSCResources() const
{
    // For a message with no text, Get returns the key itself without its "!", and that key is what
    // the engine receives.
    for (int i = 0; i < kScEngineMessageCount; ++i) {
        const auto id = static_cast<TscMessage>(i);
        SetScMessage(id, Get(ScMessageKey(id)));
    }
    // The message boxes' own captions, where the resources hold a text for them.
    const QString allKey = ScMessageKey(TscMessage::SMsgDlgAll);
    // Unlike the loop, this caption is set only when Get returns something other than the key; a
    // name with no text leaves the engine's caption as it was.
    if (const QString all = Get(allKey); all != allKey)
        SetScMessage(TscMessage::SMsgDlgAll, all);
}

void TrpResources::Clear()
{
    // Queued built-in blocks are dropped as well, so they are not read after a Clear. The code
    // page, the language list and the help file are kept.
    pending_.clear();
    names_.clear();
    values_.clear();
}

void TrpResources::ScanLanguages(const QString& folderName)
{
    languages_.clear();
    languagesFolder_ = folderName.isEmpty() ? GetModuleFolder() : folderName;
    const QDir folder(languagesFolder_);
    // For example, "RUSSIAN.zrc" is lower-cased to "russian.zrc", gets its first letter
    // upper-cased to "Russian.zrc", and then loses ".zrc" to give "Russian".
    for (const QString& file : folder.entryList({QStringLiteral("*.zrc")}, QDir::Files)) {
        QString name = file.toLower();
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        const qsizetype extension = name.indexOf(QLatin1String(".zrc"));
        if (extension >= 0)
            name.remove(extension, 4);
        languages_ << name;
    }
    languages_.sort();
    // The flag stops ScanLanguagesOnce from replacing this result with a scan of the program's
    // folder.
    languagesScanned_ = true;
}

QString TrpResources::HelpTopic(QStringView className)
{
    for (const HelpTopicRow& row : kHelpTopics) {
        // Ignores case, so "trpdesignerform" gives "::/Designer.htm".
        if (className.compare(QStringView(row.className), Qt::CaseInsensitive) == 0)
            return QStringLiteral("::/") + QString::fromUtf16(row.page);
    }
    return QString();
}

void TrpResources::Help(QStringView senderClassName) const
{
    // An unknown class passes an empty topic to ShowHelp.
    ReportServices::ShowHelp(helpFile_, HelpTopic(senderClassName));
}

namespace {

// The built-in blocks: the texts of the preview, printing, engine and script messages, the
// texts the model adds itself, and the designer's texts block, whose invalid-value,
// duplicate-name and password texts the model raises too (each text has its one home there).
const char* const kResourceBlocks[] = {":/report/model/rpRes.xml", ":/report/model/rpModelRes.xml",
                                       ":/report/designer/rpDsgnRes.xml"};

// Only queues the paths; the XML is parsed when a text is first needed.
void AddBuiltInBlocks(TrpResources& resources)
{
    InitModelResourceBlocks();
    for (const char* block : kResourceBlocks)
        resources.AddBlockWhenRead(QString::fromLatin1(block));
}

} // namespace

TrpResources& GetResourcesInstance()
{
    // The lambda runs once, on the first call, and the object is never deleted, so it stays usable
    // from the destructors of other static objects.
    static TrpResources* instance = [] {
        auto* resources = new TrpResources; // outlives every static object
        AddBuiltInBlocks(*resources);
        return resources;
    }();
    return *instance;
}

QString ResourceText(QStringView name, std::initializer_list<Variant> values)
{
    // Looks the name up in the shared table, then fills the placeholders.
    return FormatResource(GetResourcesInstance().Get(name), values);
}

QString FormatResource(const QString& text, std::initializer_list<Variant> values)
{
    // FormatText does the filling.
    return FormatText(text, values);
}
