#include "DesignCommand.h"

#include "CsvDBDataSet.h"
#include "DesignDialogOption.h"
#include "DesignNewOption.h"
#include "CommandArguments.h"

#include "report/core/PropertyRegistry.h"
#include "report/core/Services.h"
#include "report/designer/DesignerInput.h"
#include "report/designer/rpDesgnCtrls.h"
#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpDesgnWorkspace1.h"
#include "report/engine/ui/EngineUi.h"
#include "report/engine/ui/rpWindowPlacement.h"
#include "report/export/rpDeviceFrameExports.h"

#include "report/designer/rpDesignerDialogs.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpRes.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QTabBar>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

bool ParsePoint(const QString& text, QPointF& point)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return false;
    bool okX = false;
    bool okY = false;
    point = QPointF(parts[0].toDouble(&okX), parts[1].toDouble(&okY));
    return okX && okY;
}

bool ParseModifiers(const QStringList& words, int from, Qt::KeyboardModifiers& modifiers)
{
    modifiers = Qt::NoModifier;
    for (int i = from; i < words.size(); ++i) {
        if (words[i] == QLatin1String("shift"))
            modifiers |= Qt::ShiftModifier;
        else if (words[i] == QLatin1String("ctrl"))
            modifiers |= Qt::ControlModifier;
        else if (words[i] == QLatin1String("alt"))
            modifiers |= Qt::AltModifier;
        else
            return false;
    }
    return true;
}

// The designer's units by their names on the command line, in the order of TrpDesignerUnits.
const std::vector<std::string> kUnitNames = {"cm", "in", "px", "chars"};

// What the command line asks the designer for.
struct DesignRequest {
    DesignNewOptions created;                 // --new, --wizard, --csv-db
    std::optional<DesignDialogOptions> dialog; // --dialog
    QString fileName, select, save, grab, password;
    std::string units;                        // cm, in, px or chars; empty: the designer's own
    int32_t pageNumber = 0;                   // report pages counted from 1; 0: the first shown
    int32_t tab = -1;                         // none; else 0 script, 1 data, 2... pages
    double scale = 0;                         // 0: the designer's own
    QSize size{1280, 800};
    bool state = false;
    QStringList actions;
};

// Reads the command line; none when it goes on, else the exit status it ends with.
std::optional<int> ParseDesign(const QStringList& arguments, DesignRequest& request)
{
    std::string dialogClass;
    // A dialog class there is none of is refused with the line, before the window opens.
    std::vector<std::string> dialogClasses;
    for (const QString& name : DesignerDialogs::DialogClasses())
        dialogClasses.push_back(name.toStdString());
    QStringList csvTexts;
    QStringList inDialog;
    std::string answer;
    int32_t width = request.size.width();
    int32_t height = request.size.height();
    DesignNewOptions& created = request.created;
    const daxcli::Option options[] = {
        daxcli::Flag("--new", created.New),
        daxcli::Text("--wizard", created.Wizard),
        Assignments("--csv-db", "NAME=FILE", csvTexts, AssignedValue::Needed),
        daxcli::Choice("--dialog", dialogClasses, dialogClass),
        daxcli::Texts("--in-dialog", inDialog),
        daxcli::Choice("--answer", {"ok", "cancel"}, answer),
        daxcli::Number("--page", 1, INT32_MAX, request.pageNumber),
        daxcli::Real("--scale", 0, 20, request.scale),
        daxcli::Text("--select", request.select),
        daxcli::Texts("--do", request.actions),
        daxcli::Text("--save", request.save),
        daxcli::Text("--grab", request.grab),
        daxcli::Text("--password", request.password),
        daxcli::Number("--tab", 0, INT32_MAX, request.tab),
        daxcli::Choice("--units", kUnitNames, request.units),
        daxcli::Size("--size", width, height),
        daxcli::Flag("--state", request.state),
    };
    QStringList files;
    daxcli::CommandLine read;
    if (const auto ended = ReadArguments("design", arguments, options, files, 0, 1, &read))
        return ended;
    created.CsvDataSets = SplitAssignments(csvTexts);
    request.size = QSize(width, height);
    const bool answerOk = answer == "ok";
    // The actions in a window and its answer go to the wizard, or else to the dialog.
    const bool wizard = read.Given("--wizard");
    const bool dialog = read.Given("--dialog");
    if (wizard && dialog)
        return WrongArguments("design", "--wizard and --dialog do not go together");
    if (!wizard && !dialog && (read.Given("--in-dialog") || read.Given("--answer")))
        return WrongArguments("design", "--in-dialog and --answer need --dialog");
    if (files.isEmpty() != created.New)
        return WrongArguments("design", "give FILE or --new");
    if (wizard) {
        created.Actions = inDialog;
        created.AnswerOk = answerOk;
    }
    if (dialog)
        request.dialog = DesignDialogOptions{QString::fromStdString(dialogClass), inDialog, answerOk};
    if (!files.isEmpty())
        request.fileName = files[0];
    return std::nullopt;
}

// On stderr, once per name: each data set the report uses that this run does not have.
void NoteMissingDataSets(TrpReport& report)
{
    QStringList missing;
    for (int i = 0; i < report.DataSets().Count(); ++i) {
        const TrpDataSetItem* item = report.DataSets().Items(i);
        const QString name = item->DataSetName();
        if (item->DataSet() == nullptr && !name.isEmpty() && !missing.contains(name))
            missing << name;
    }
    for (const QString& name : missing)
        PrintLine(stderr, QStringLiteral("The report uses the data set \"%1\", which this run does not have: give its "
                                         "CSV table with --csv-db %1=FILE (a report file keeps only the name)")
                              .arg(name));
}

} // namespace

int RunDesign(const QStringList& arguments)
{
    DesignRequest request;
    if (const auto ended = ParseDesign(arguments, request))
        return *ended;
    const DesignNewOptions& created = request.created;
    const std::optional<DesignDialogOptions>& dialog = request.dialog;
    const QString& fileName = request.fileName;
    const int32_t pageNumber = request.pageNumber;
    QString grab = request.grab;
    // Page defaults and printing never depend on the machine's printers here.
    if (const auto failed = StartReportWindows(TrpPdfFilePrinterMode::Forced))
        return *failed;
    // The previews the designer opens export as the program's preview does.
    const TrpDeviceFrameExports exports;

    // Declared before the report: data sets outlive the reports that use them.
    QString dataSetError;
    const std::vector<std::unique_ptr<TrpCsvDBDataSet>> dataSets = LoadDesignDataSets(created, dataSetError);
    if (!dataSetError.isEmpty()) {
        PrintFailure(dataSetError);
        return kExitFailure;
    }
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.ReportOptions().HiddenPassword = request.password;
    try {
        if (!created.New)
            report.LoadFromFile(fileName);
    } catch (const platform::Exception& failure) {
        PrintFailure(QString::fromStdString(failure.Message()));
        return kExitFailure;
    }
    if (!report.Errors().isEmpty()) {
        PrintErrors(report.Errors());
        return kExitRefused;
    }
    // A report file keeps only the names of its data sets: a CSV table it was made over is no
    // part of it. Without the table the memos bound to it show nothing and its preview says
    // "Набор данных ... не найден"; the note names the option that brings the table back.
    NoteMissingDataSets(report);
    // The designer window, as the preview's commands open it.
    auto* form = new TrpDesignerForm(&report, false);
    report.SetDesigner(form);
    form->Start();
    // The page is looked for once the window holds the report: a new report has its pages only
    // from the window's start.
    TrpReportPage* page = nullptr;
    if (pageNumber > 0) {
        int counted = 0;
        for (int i = 0; i < report.PagesCount() && page == nullptr; ++i) {
            if (auto* reportPage = dynamic_cast<TrpReportPage*>(report.Pages(i));
                reportPage != nullptr && ++counted == pageNumber)
                page = reportPage;
        }
        if (page == nullptr) {
            form->CloseNow();
            delete form;
            return RefusePage(QString::number(pageNumber), counted);
        }
    }
    // A tab the window lacks is refused as a page is, before anything is shown or written.
    if (request.tab >= form->Tabs()->count()) {
        const int tabs = form->Tabs()->count();
        form->CloseNow();
        delete form;
        return RefuseTab(QString::number(request.tab), tabs);
    }
    const bool forPerson = grab.isEmpty() && request.save.isEmpty() && !request.state && !dialog;
    // The given size wins over the remembered placement, maximized included; the window stays
    // where it was kept, its frame on the screen.
    form->setWindowState(Qt::WindowNoState);
    PlaceWindowFrame(*form, form->pos(), request.size);
    form->show();
    QApplication::processEvents();
    if (page != nullptr)
        form->SetPage(page);
    if (request.tab >= 0)
        form->SetTabIndex(request.tab);
    if (!request.units.empty()) {
        const auto index = std::find(kUnitNames.begin(), kUnitNames.end(), request.units) - kUnitNames.begin();
        form->SetUnits(static_cast<TrpDesignerUnits>(index));
        form->SetOldUnits(form->Units());
    }
    if (request.scale > 0)
        form->SetScale(request.scale);
    QApplication::processEvents();
    const auto finish = [&](int code) {
        form->CloseNow();
        delete form;
        return code;
    };
    if (!created.Wizard.isEmpty() && RunDesignWizard(created, *form) != 0)
        return finish(kExitRefused);
    TDesignerWorkspace* workspace = form->Workspace();
    if (!request.select.isEmpty()) {
        TrpComponent* shown = form->Page();
        auto& selected = form->SelectedObjects();
        selected.clear();
        for (const QString& name : request.select.split(u',')) {
            TrpComponent* object = shown != nullptr ? shown->FindObject(name.trimmed()) : nullptr;
            if (object == nullptr || object == shown) {
                PrintFailure(QStringLiteral("No object %1 on the page").arg(name.trimmed()));
                return finish(kExitRefused);
            }
            selected.push_back(object);
        }
        workspace->AfterSelectionChange();
        form->SelectionChanged(nullptr);
    }
    // Without a person at the window no command may wait for one: every dialog a command opens
    // is cancelled and message boxes go to stderr.
    struct ScriptedUiScope {
        IUiService& previous = ReportServices::Ui();
        std::unique_ptr<DialogScriptUi> ui;
        ~ScriptedUiScope()
        {
            if (ui != nullptr)
                ReportServices::SetUi(&previous);
        }
    } uiScope;
    // A person answers the dialogs and message boxes the commands open: without a window service
    // every dialog was cancelled unseen (the memo editor, Save As, New…, Page Settings).
    struct PersonUiScope {
        IUiService& previous = ReportServices::Ui();
        QtPrintingUiService ui;
        ~PersonUiScope() { ReportServices::SetUi(&previous); }
    };
    std::optional<PersonUiScope> personUi;
    if (forPerson) {
        personUi.emplace();
        ReportServices::SetUi(&personUi->ui);
    }
    if (!forPerson) {
        uiScope.ui = std::make_unique<DialogScriptUi>(QStringList(), QString(), false);
        uiScope.ui->OnMessage = [](const QString& text) { PrintLine(stderr, text); };
        uiScope.ui->OnOpenUrl = [](const QUrl& url) { PrintLine(stdout, QStringLiteral("open ") + url.toString()); };
        ReportServices::SetUi(uiScope.ui.get());
    }
    // The report was read silently (its errors end the run above); from now on the errors of
    // what is done are shown, a preview's run included: to a person in message boxes, to a
    // scripted run on stderr. The silence was the reading's own and no saved file keeps it.
    report.EngineOptions().NewSilentMode = simMessageBoxes;
    DesignerInput input(*workspace);
    for (const QString& action : request.actions) {
        const QString verb = action.section(u' ', 0, 0);
        const QString rest = action.section(u' ', 1);
        const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
        bool ok = true;
        Qt::KeyboardModifiers modifiers;
        QPointF from, to;
        try {
            if (verb == QLatin1String("click")) {
                ok = !words.isEmpty() && ParsePoint(words[0], from) && ParseModifiers(words, 1, modifiers);
                if (ok)
                    input.Click(from, modifiers);
            } else if (verb == QLatin1String("drag")) {
                ok = words.size() >= 2 && ParsePoint(words[0], from) && ParsePoint(words[1], to) &&
                     ParseModifiers(words, 2, modifiers);
                if (ok)
                    input.Drag(from, to, modifiers);
            } else if (verb == QLatin1String("key")) {
                const QKeySequence keys = QKeySequence::fromString(rest);
                ok = !rest.isEmpty() && keys.count() > 0 && keys[0].key() != Qt::Key_unknown;
                if (ok)
                    input.Key(keys);
            } else if (verb == QLatin1String("insert")) {
                const QString className = rest.section(u'/', 0, 0);
                const int flags = rest.contains(u'/') ? rest.section(u'/', 1).toInt(&ok) : 0;
                const RegisteredClass* cls = PropertyRegistry::Global().FindCreatable(className);
                ok = ok && cls != nullptr && cls->Info.InheritsFrom(TrpReportComponent::Class());
                if (ok) {
                    std::unique_ptr<TrpComponent> probe(
                        TrpComponent::CreateForDesign(*cls, nullptr, static_cast<uint16_t>(flags)));
                    double w = probe != nullptr ? probe->Width() : 0;
                    double h = probe != nullptr ? probe->Height() : 0;
                    if (w == 0 && h == 0) {
                        w = form->GetDefaultObjectSize().width();
                        h = form->GetDefaultObjectSize().height();
                    }
                    workspace->SetTool(dtSelect);
                    workspace->SetInsertion(&cls->Info, w, h, static_cast<uint16_t>(flags));
                }
            } else if (verb == QLatin1String("button")) {
                const QString className = rest.section(u'/', 0, 0);
                const int flags = rest.contains(u'/') ? rest.section(u'/', 1).toInt(&ok) : 0;
                ok = ok && flags >= 0 && flags <= 0xFFFF && form->PressObjectButton(className, static_cast<uint16_t>(flags));
            } else if (verb == QLatin1String("tool")) {
                static const std::pair<const char*, TrpDesignTool> kTools[] = {
                    {"select", dtSelect}, {"hand", dtHand}, {"zoom", dtZoom}, {"text", dtText}, {"format", dtFormat}};
                ok = false;
                for (const auto& [name, tool] : kTools) {
                    if (rest == QLatin1String(name)) {
                        workspace->SetInsertion(nullptr, 0, 0, 0);
                        workspace->SetTool(tool);
                        ok = true;
                    }
                }
            } else if (verb == QLatin1String("type")) {
                input.Type(rest);
            } else if (verb == QLatin1String("cmd")) {
                // A command of the window by its action's object name, as its menu item runs it.
                QAction* command = rest.isEmpty() ? nullptr : form->findChild<QAction*>(rest);
                ok = command != nullptr && command->isEnabled();
                if (ok)
                    command->trigger();
            } else if (verb == QLatin1String("tabdrag")) {
                bool okSource = false;
                bool okTarget = false;
                ok = words.size() == 2;
                if (ok) {
                    const int source = words[0].toInt(&okSource);
                    const int target = words[1].toInt(&okTarget);
                    ok = okSource && okTarget;
                    if (ok)
                        form->TabDrop(source, target);
                }
            } else {
                ok = false;
            }
        } catch (const platform::Exception& failure) {
            PrintFailure(QString::fromStdString(failure.Message()));
            return finish(kExitRefused);
        }
        if (!ok) {
            PrintFailure(QStringLiteral("Invalid action: %1").arg(action));
            return finish(kExitRefused);
        }
        QApplication::processEvents();
    }
    // An editor still open ends as a click elsewhere would end it.
    if (workspace->InplaceMemo()->isVisible())
        workspace->InplaceMemo()->EditDone();
    QApplication::processEvents();

    if (dialog) {
        // The dialog takes the grab: it shows the dialog, not the window behind it.
        const int result = RunDesignDialog(*dialog, *form, form, grab);
        if (result != kExitDone)
            return finish(result);
        grab.clear();
        QApplication::processEvents();
    }

    if (request.state) {
        TrpComponent* shown = form->Page();
        const QString line = QStringLiteral("scale=%1 units=%2 page=%3\n")
                                 .arg(QString::number(form->Scale(), 'f', 2))
                                 .arg(QString::fromStdString(kUnitNames[static_cast<size_t>(form->Units())]))
                                 .arg(shown != nullptr ? shown->Name() : QString());
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    }
    if (!grab.isEmpty()) {
        if (const int saved = SavePicture(form->grab().toImage(), grab); saved != kExitDone)
            return finish(saved);
    }
    if (!request.save.isEmpty()) {
        // Nobody is asked whether pictures whose files changed may be left out: they may not, and
        // the save is refused naming them (exit 2, as report-roundtrip's).
        if (const int saved = SaveStep([&] { report.SaveToFile(request.save, TrpReport::LeftOutPictures::Refused); });
            saved != kExitDone)
            return finish(saved);
    }
    if (forPerson) {
        // A person works in the window until it closes (asking about unsaved changes).
        QPointer<TrpDesignerForm> open(form);
        form->setAttribute(Qt::WA_DeleteOnClose, true);
        QApplication::exec();
        if (open != nullptr)
            delete open.data();
        return kExitDone;
    }
    return finish(kExitDone);
}
