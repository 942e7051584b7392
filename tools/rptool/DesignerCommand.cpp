#include "DesignerCommand.h"

#include "StandInDesignerTool.h"
#include "CommandArguments.h"

#include "report/core/FormatSettings.h"
#include "report/core/NumberText.h"
#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpInsp.h"
#include "report/designer/rpReportTree.h"
#include "report/designer/rpSynMemo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpStreams.h"
#include "report/script/sc_iilparser.h"
#include "report/script/sc_itools.h"

#include <QFile>

#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The designer's runtime with the number and date texts of `formats`.
int Start(const FormatSettings& formats)
{
    // A runtime that fails to initialise ends with kExitFailure rather than the kExitRefused used
    // for bad input; the formats are applied only after init succeeds.
    try {
        DesignerRuntime::init();
    } catch (const platform::Exception& failure) {
        PrintFailure(QString::fromStdString(failure.Message()));
        return kExitFailure;
    }
    DesignerRuntime::SetFormats(formats);
    return kExitDone;
}

QString AttributeLetters(TrpPropertyAttributes attributes)
{
    QString letters;
    // One letter per attribute flag that is set, in table order; for example paValueList together
    // with paReadOnly gives "vr".
    const std::pair<TrpPropertyAttribute, char> table[] = {{paValueList, 'v'},     {paSortList, 's'},
                                                           {paDialog, 'd'},        {paMultiSelect, 'm'},
                                                           {paSubProperties, 'p'}, {paReadOnly, 'r'},
                                                           {paOwnerDraw, 'o'}};
    for (const auto& [attribute, letter] : table)
        if (attributes & attribute)
            letters += QLatin1Char(letter);
    return letters;
}

void PrintRow(int level, TrpPropertyEditor& editor)
{
    QString value;
    // A GetValue that throws puts the exception text in the value column, so the listing goes on
    // past that row.
    try {
        value = editor.GetValue();
    } catch (const std::exception& failure) {
        value = QString::fromUtf8(failure.what());
    }
    PrintLine(stdout, QStringLiteral("%1\t%2\t%3\t%4")
                        .arg(level)
                        .arg(editor.GetName(), value, AttributeLetters(editor.GetAttributes())));
}

// The row of a dotted row name ("Font.Name"), or none.
TrpPropertyItem* FindItem(TrpPropertyList* list, const QString& dotted)
{
    TrpPropertyItem* item = nullptr;
    // Each dotted part is looked up in the current list, and the list then moves to that item's
    // sub-properties. For example, "Font.Name" finds Font first and then Name among Font's
    // sub-rows. A part that follows a row without sub-rows yields null.
    for (const QString& part : dotted.split(u'.')) {
        if (list == nullptr)
            return nullptr;
        item = list->Find(part);
        if (item == nullptr)
            return nullptr;
        list = item->SubProperty();
    }
    return item;
}

// Why a read-only row takes no typed text, and the rows that do: a set is set member by member
// through its sub-rows, as the inspector does it.
QString ReadOnlyMessage(const QString& name, const TrpPropertyItem& item)
{
    QString message = QStringLiteral("Property %1 is read-only").arg(name);
    const TrpPropertyList* sub = item.SubProperty();
    // A row without sub-rows gets only the bare message; otherwise the first sub-row's dotted name
    // serves as the example.
    if (sub == nullptr || sub->Count() == 0)
        return message;
    const QString first = name + u'.' + sub->Items(0).Editor()->GetName();
    // A set editor's hint appends =True to the first member's name; any other row with sub-rows
    // shows the first sub-row's name alone.
    if (dynamic_cast<const TrpSetProperty*>(item.Editor()) != nullptr)
        return message + QStringLiteral("; set its members one by one, e.g. %1=True").arg(first);
    return message + QStringLiteral("; set its sub-rows instead, e.g. %1").arg(first);
}

} // namespace

int RunProps(const QStringList& arguments)
{
    QStringList sets;
    QString saveName;
    QString grabName;
    // Formats default to the C settings; --locale replaces them and rejects any name that
    // FormatSettings::Named does not know.
    const FormatSettings* formats = &FormatSettings::C();
    bool events = false;
    std::string unitsName;
    const daxcli::Option options[] = {
        daxcli::Flag("--events", events),
        daxcli::Choice("--units", {"cm", "in", "px", "chars"}, unitsName),
        Assignments("--set", "NAME=TEXT", sets),
        daxcli::Text("--save", saveName),
        daxcli::Text("--grab", grabName),
        {"--locale", true,
         [&formats](const std::string& value) -> std::optional<std::string> {
             formats = FormatSettings::Named(QString::fromStdString(value));
             if (formats == nullptr)
                 return "--locale: expected C or ru_RU, got \"" + value + "\"";
             return std::nullopt;
         }},
    };
    QStringList positional;
    // Exactly two positional arguments: the report file and a comma-separated list of object
    // names.
    if (const auto ended = ReadArguments("props", arguments, options, positional, 2, 2))
        return *ended;
    // units stays empty when --units is absent, because unitsName is then empty and matches no
    // table entry.
    std::optional<TrpDesignerUnits> units;
    const std::pair<const char*, TrpDesignerUnits> unitTable[] = {
        {"cm", duCM}, {"in", duInches}, {"px", duPixels}, {"chars", duChars}};
    for (const auto& [name, value] : unitTable)
        if (unitsName == name)
            units = value;
    if (const int status = Start(*formats); status != kExitDone)
        return status;
    TrpReport report;
    if (const int status = LoadReportSilently(report, positional[0]); status != kExitDone)
        return status;
    std::vector<ScriptObject*> objects;
    for (const QString& name : positional[1].split(u',', Qt::SkipEmptyParts)) {
        // "Report" in any letter case names the report itself; other names go through FindObject.
        // Empty items between commas are skipped by the split.
        TrpComponent* object = name.compare(u"Report", Qt::CaseInsensitive) == 0 ? &report : report.FindObject(name);
        if (object == nullptr) {
            PrintFailure(QStringLiteral("No object named %1").arg(name));
            return kExitRefused;
        }
        objects.push_back(object);
    }
    StandInDesignerTool designer(&report);
    designer.Units = units;
    TrpObjectInspector inspector(&designer);
    inspector.Inspect(objects);
    // With --events the inspector shows tab 1, so both the assignments and the listing below work
    // on that tab's rows.
    if (events)
        inspector.SetTab(1);

    for (const QString& assignment : sets) {
        // The name is everything before the first '=' and the text is everything after it, so
        // "Caption=a=b" sets Caption to "a=b".
        const qsizetype equals = assignment.indexOf(u'=');
        const QString name = assignment.left(equals);
        TrpPropertyItem* found = nullptr;
        // Rows of the current tab first; dotted names reach sub-rows.
        for (int row = 0; row < inspector.VisibleRowCount() && found == nullptr; ++row)
            if (inspector.RowLevel(row) == 0) {
                TrpPropertyItem* item = inspector.RowItem(row);
                // Only the first dotted part is compared with top-level row names, and FindItem
                // resolves the rest under that row. A failed sub-path leaves found null, and the
                // scan moves on to later rows.
                const QString head = name.section(u'.', 0, 0);
                if (item->Editor()->GetName() != head)
                    continue;
                if (head == name)
                    found = item;
                else
                    found = FindItem(item->SubProperty(), name.section(u'.', 1));
            }
        if (found == nullptr) {
            // The first unknown name ends the command, so nothing is listed or saved.
            PrintFailure(QStringLiteral("No property %1").arg(name));
            return kExitRefused;
        }
        // The inspector's edit of such a row takes no typing; its editor would ignore the text.
        if (found->Editor()->GetAttributes() & paReadOnly) {
            PrintFailure(ReadOnlyMessage(name, *found));
            return kExitRefused;
        }
        try {
            // An exception from the editor, such as text the property rejects, ends the command
            // with that exception's text.
            found->Editor()->SetValue(assignment.mid(equals + 1));
        } catch (const std::exception& failure) {
            PrintFailure(QString::fromUtf8(failure.what()));
            return kExitRefused;
        }
    }
    // UpdateProperties runs once after all assignments, and only when at least one was given.
    if (!sets.isEmpty())
        inspector.UpdateProperties();

    // Only visible level-0 rows are printed from the visible list. Their sub-rows come from the
    // property list itself, so all of them are printed at level 1 and deeper levels are not
    // printed.
    for (int row = 0; row < inspector.VisibleRowCount(); ++row) {
        if (inspector.RowLevel(row) != 0)
            continue;
        TrpPropertyItem* item = inspector.RowItem(row);
        PrintRow(0, *item->Editor());
        if (TrpPropertyList* sub = item->SubProperty())
            for (int i = 0; i < sub->Count(); ++i)
                PrintRow(1, *sub->Items(i).Editor());
    }

    if (!saveName.isEmpty()) {
        // The save runs in the simMessageBoxes silent mode; a status returned by RunOrFail ends
        // the command with that status.
        report.EngineOptions().NewSilentMode = simMessageBoxes;
        if (const auto failed = RunOrFail([&] { report.SaveToFile(saveName); }))
            return *failed;
    }
    if (!grabName.isEmpty()) {
        // The inspector is sized to 198 by 474 and shown before the grab, so the image is taken at
        // that widget size.
        inspector.resize(198, 474);
        inspector.show();
        if (const int saved = SavePicture(inspector.grab().toImage(), grabName); saved != kExitDone)
            return saved;
    }
    return kExitDone;
}

int RunTree(const QStringList& arguments)
{
    QStringList files;
    // A single operand, the report file; tree always uses the C formats.
    if (const auto ended = ReadOperands("tree", arguments, files, 1))
        return *ended;
    if (const int status = Start(FormatSettings::C()); status != kExitDone)
        return status;
    TrpReport report;
    if (const int status = LoadReportSilently(report, files[0]); status != kExitDone)
        return status;
    StandInDesignerTool designer(&report);
    TrpReportTreeForm tree(&designer);
    tree.UpdateItems();
    // Nodes() and Components() are read in parallel: entry i of one belongs to entry i of the
    // other.
    for (size_t i = 0; i < tree.Nodes().size(); ++i) {
        int depth = 0;
        // Depth counts the parent links up to a top-level item, and each level indents by two
        // spaces; a node with a grandparent has depth 2 and gets four spaces.
        for (QTreeWidgetItem* node = tree.Nodes()[i]->parent(); node != nullptr; node = node->parent())
            ++depth;
        TrpComponent* object = tree.Components()[i];
        QString line = QString(depth * 2, u' ') + tree.Nodes()[i]->text(0) + u' ' + object->ClassName();
        // Only bands and views get Left, Top, Width and Height appended, each with two decimals
        // and a '.' separator, so 1.5 prints as 1.50.
        if (object->IsBand() || object->IsView())
            for (double value : {object->Left(), object->Top(), object->Width(), object->Height()})
                line += u' ' + FloatToFixedText(value, 2, u'.');
        PrintLine(stdout, line);
    }
    return kExitDone;
}

int RunSyntax(const QStringList& arguments)
{
    QString language;
    QString grab;
    const daxcli::Option options[] = {daxcli::Text("--lang", language), daxcli::Text("--grab", grab)};
    QStringList files;
    if (const auto ended = ReadArguments("syntax", arguments, options, files, 1, 1))
        return *ended;
    // --lang is read as an option but is required.
    if (language.isEmpty())
        return WrongArguments("syntax", "--lang L is needed");
    const QString& fileName = files[0];
    // The language is checked before the designer's texts load, so the registry answers in
    // the command line's own words.
    InitScriptLanguages();
    // SQL is accepted without a grammar lookup; any other language must have a grammar, or the
    // command ends with the registry's message.
    if (language.compare(QLatin1String("SQL"), Qt::CaseInsensitive) != 0) {
        try {
            GetLanguageGrammar(language);
        } catch (const platform::Exception& failure) {
            PrintFailure(QString::fromStdString(failure.Message()));
            return kExitRefused;
        }
    }
    // syntax starts the runtime with the ru_RU formats, unlike tree, which uses C.
    if (const int started = Start(FormatSettings::RuRu()); started != kExitDone)
        return started;
    // A regular file of at most a script's size.
    QByteArray text;
    if (const int read = FileStep([&] { text = OpenFileForReading(fileName, kScMaxSourceFileBytes)->readAll(); });
        read != kExitDone)
        return read;
    TrpSyntaxMemo memo;
    memo.SetSyntax(language);
    // The file's bytes are decoded as UTF-8 before they reach the memo.
    memo.SetText(QString::fromUtf8(text));
    // Lines are numbered from 1; each source line is printed, followed by its class-code line of
    // the same length.
    for (int y = 1; y <= memo.LineCount(); ++y) {
        PrintLine(stdout, memo.Line(y));
        QString codes = memo.ClassLine(y);
        // Class codes 1 through 6 become the digits '1' to '6' so they print; for example, code 3
        // becomes '3'. Any other code passes through unchanged.
        for (QChar& c : codes) {
            if (c.unicode() >= 1 && c.unicode() <= 6)
                c = QChar(u'0' + c.unicode());
        }
        PrintLine(stdout, codes);
    }
    if (!grab.isEmpty()) {
        // The memo is grabbed at 640 by 480.
        memo.resize(640, 480);
        memo.show();
        return SavePicture(memo.grab().toImage(), grab);
    }
    return kExitDone;
}
