// The designer window: made with its parts, started with its report, shown modal, modeless or
// embedded, and closed (asking to save the changes); the expression routine of its editors.

#include "rpDesgnForm.h"
#include "rpExprEditor.h"

#include "DesignerRuntime.h"
#include "rpDataTree.h"
#include "rpDesgnCtrls.h"
#include "rpDock.h"
#include "rpDsgnDialog.h"
#include "rpInsp.h"
#include "rpSynMemo.h"
#include "rpWatchForm.h"

#include "report/core/Services.h"
#include "report/engine/rpPictureCache.h"
#include "report/model/rpClass_ini.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"
#include "report/script/ScriptDialogs.h"
#include "report/script/sc_itools.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLayout>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

// The message the report posts after creating the window: the start-up screen may follow.
const QEvent::Type kShowStartupEvent = static_cast<QEvent::Type>(QEvent::User + 1);

} // namespace

TrpDesignerForm::TrpDesignerForm(TrpReport* report, bool previewDesigner, QWidget* parent)
    : QMainWindow(parent), TrpCustomDesigner(report, previewDesigner)
{
    setObjectName(QStringLiteral("rpDesignerForm"));
    setProperty("designerWindow", true);
    setWindowTitle(QStringLiteral("Designer"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    const TrpDesigner* component = CurrentDesignerComponent();
    FTemplateExt = QStringLiteral("zi3");
    if (component != nullptr) {
        FTemplateExt = component->TemplatesExt;
        if (FTemplateExt.size() > 1 && FTemplateExt.startsWith(u'.'))
            FTemplateExt.remove(0, 1);
    }
    CreateStructure();
    resize(1024, 700);
}

TrpDesignerForm::~TrpDesignerForm()
{
    if (!closed_)
        Close();
}

void TrpDesignerForm::CreateStructure()
{
    CreateActions();
    CreateMenus();
    ConnectPagePopup();
    CreateToolBars();
    CreatePanels();
    CreateDocks();
    CreateStatusBar();
    ConnectScriptCommands();
    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("Timer"));
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, [this] { Guard([this] { TimerTimer(); }); });
    ConnectObjectTools();
}

void TrpDesignerForm::Guard(const std::function<void()>& body)
{
    ReportServices::Guarded(body, [](const QString&, const QString& message) { ErrorMessageBox(message); });
}

// --- life cycle ---

void TrpDesignerForm::Start()
{
    if (started_)
        return;
    started_ = true;
    TrpReport* report = Report();
    // The window sees every key of its controls first.
    qApp->installEventFilter(this);

    // 1, 2: the tool bars' gradient and the objects tool bar.
    ApplyGradient();
    CreateObjectsToolbar();
    // 3: the workspace, the script editor and the page tabs are in place; the editor takes the
    // report's script.
    FCodeWindow->SetLines(report->ScriptText());
    // 4: the side windows.
    FDataTree->SetReport(report);
    FWatchList->SetScript(&report->Script());
    FDataTree->UpdateItems();
    // The editor dialogs keep their placement in the report's settings, as the tool windows do.
    // Nothing stored yet: a dialog opens at its designed size where it would open anyway. A
    // dialog that never showed (a scripted run) has no place of its own to keep.
    DesignerDialogs::SetPlacementProcedures(
        {[](QWidget& form, TrpIniFile& settings, const QString& section) {
             if (settings.ValueExists(section, QStringLiteral("Width")))
                 RestoreFormPlacement(settings, form, form.parentWidget() != nullptr ? *form.parentWidget() : form);
         },
         [](QWidget& form, TrpIniFile& settings, const QString&) {
             if (form.windowHandle() != nullptr)
                 SaveFormPlacement(settings, form, form.parentWidget() != nullptr ? *form.parentWidget() : form);
         }});
    // 5: shared state.
    FScale = 1;
    auto* langCB = static_cast<QComboBox*>(Control(QStringLiteral("LangCB")));
    QStringList languages;
    GetLanguageList(languages);
    langCB->addItems(languages);
    FPictureCache = std::make_unique<TrpPictureCache>();
    FUndoBuffer = std::make_unique<TrpUndoBuffer>();
    FUndoBuffer->SetPictureCache(FPictureCache.get());
    // The clipboard keeps its pictures in its own store, which outlives this window's.
    FClipboard = std::make_unique<TrpClipboard>(this);
    FTimer->start();
    FRecentFiles.clear();
    FSampleFormat = std::make_unique<TSampleFormat>();
    FPagePositions.fill(QString());
    if (IsPreviewDesigner()) {
        FOldDesignerComp = CurrentDesignerComponent();
        auto* temporary = new TrpDesigner(this);
        temporary->Restrictions =
            kPreviewDesignerRestrictions | (FOldDesignerComp != nullptr ? FOldDesignerComp->Restrictions : 0);
        // Standing alone is the program's, not the window's: a designer opened from the preview
        // of a stand-alone designer shows the named connections as that designer does.
        temporary->Standalone = FOldDesignerComp != nullptr && FOldDesignerComp->Standalone;
        FTempDesignerComp = temporary;
        Control(QStringLiteral("ObjectBandB"))->setEnabled(false);
        FInspector->SetTab(0);
    }
    report->SelectPrinter();
    Enable(QStringLiteral("NewReportCmd"), CheckOp(drDontCreateReport));
    Enable(QStringLiteral("NewItemCmd"), CheckOp(drDontCreateReport));
    Enable(QStringLiteral("NewPageCmd"), CheckOp(drDontCreatePage));
    Enable(QStringLiteral("NewDialogCmd"), CheckOp(drDontCreatePage));
    Enable(QStringLiteral("SaveAsCmd"), CheckOp(drDontSaveReport));
    Enable(QStringLiteral("OpenCmd"), CheckOp(drDontLoadReport));
    Enable(QStringLiteral("ReportOptionsCmd"), CheckOp(drDontChangeReportOptions));
    Enable(QStringLiteral("ReportStylesCmd"), CheckOp(drDontChangeReportOptions));
    Enable(QStringLiteral("ReportDataCmd"), CheckOp(drDontEditReportData));
    Enable(QStringLiteral("VariablesCmd"), CheckOp(drDontEditVariables));
    Enable(QStringLiteral("PreviewCmd"), CheckOp(drDontPreviewReport));
    // 6: no wizard is registered here. 7: texts.
    Localize();
    BuildLanguageMenu();
    // 8: the scale box.
    auto* scale = static_cast<QComboBox*>(Control(QStringLiteral("ScaleCB")));
    scale->clear();
    scale->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                     QStringLiteral("150%"), QStringLiteral("200%"), ResourceText(u"zmPageWidth"),
                     ResourceText(u"zmWholePage")});
    // The drop-down list is wider than the box when a text needs it ("Страница целиком"): the
    // widest text, the room the list's items take for their tick and margins, and a scroll bar.
    int widest = 0;
    for (int i = 0; i < scale->count(); ++i)
        widest = std::max(widest, scale->view()->fontMetrics().horizontalAdvance(scale->itemText(i)));
    scale->view()->setMinimumWidth(widest + 2 * scale->view()->fontMetrics().height() +
                                   scale->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // 9: the settings without the window's own placement.
    RestoreState(false, false);
    // 10: the wizard tool bar only with wizard buttons.
    const bool hasWizards = !ToolBar(QStringLiteral("ExtraToolsTB"))->actions().isEmpty();
    Action(QStringLiteral("ExtraTBCmd"))->setVisible(hasWizards);
    ToolBar(QStringLiteral("ExtraToolsTB"))->toggleViewAction()->setVisible(hasWizards);
    if (!hasWizards)
        ToolBar(QStringLiteral("ExtraToolsTB"))->hide();
    // 11, 12.
    ReloadReport();
    RestoreState(false, true);
    // 13, 14.
    TrpDesigner* component = CurrentDesignerComponent();
    findChild<QAction*>(QStringLiteral("ConnectionsMI"))->setVisible(component != nullptr && component->Standalone);
    if (component != nullptr) {
        FTemplatePath = component->TemplateDir;
        if (component->OnShow)
            component->OnShow(this);
    }
    if (FTemplatePath.isEmpty())
        FTemplatePath = report->GetApplicationFolder();
    // The report's posted message: the start-up screen may follow once the window runs.
    if (!IsPreviewDesigner())
        QCoreApplication::postEvent(this, new QEvent(kShowStartupEvent));
}

void TrpDesignerForm::customEvent(QEvent* event)
{
    if (event->type() != kShowStartupEvent)
        return;
    Guard([this] {
        TrpDesigner* component = CurrentDesignerComponent();
        if (FShowStartup && component != nullptr && component->OnShowStartupScreen)
            component->OnShowStartupScreen(this);
    });
}

void TrpDesignerForm::ShowModal()
{
    if (!started_)
        Start();
    modal_ = true;
    setAttribute(Qt::WA_DeleteOnClose, false);
    ReportServices::Ui().RunModal(*this, objectName());
    if (!closed_)
        Close();
}

void TrpDesignerForm::ShowModeless()
{
    if (!started_)
        Start();
    setAttribute(Qt::WA_DeleteOnClose, true);
    show();
}

void TrpDesignerForm::EmbedIn(QObject* panel)
{
    auto* host = qobject_cast<QWidget*>(panel);
    if (host == nullptr)
        return;
    if (!started_)
        Start();
    setParent(host, Qt::Widget);
    if (host->layout() != nullptr)
        host->layout()->addWidget(this);
    setAttribute(Qt::WA_DeleteOnClose, true);
    show();
}

void TrpDesignerForm::CommitPendingEdits()
{
    // Re-selecting the inspector's row commits its edit; the in-place editor ends as a click
    // beside it ends it, keeping the text.
    FInspector->SetItemIndex(FInspector->ItemIndex());
    if (TInplaceMemo* inplace = FWorkspace->InplaceMemo(); inplace != nullptr && inplace->isVisible())
        inplace->EditDone();
}

bool TrpDesignerForm::CloseQuery()
{
    if (FScriptRunning)
        return false;
    CommitPendingEdits();
    Report()->SetScriptText(FCodeWindow->Lines().List());
    const TrpDesigner* component = CurrentDesignerComponent();
    const bool ask = (component == nullptr || component->CloseQuery) && Modified() && CheckOp(drDontSaveReport);
    if (!ask)
        return true;
    const int answer = AskSaveChanges();
    if (answer == mrCancel || answer == mrNone)
        return false;
    if (IsPreviewDesigner()) {
        // Yes keeps the changes for the preview to take back; No drops them.
        if (answer == mrNo)
            TrpCustomDesigner::SetModified(false);
        return true;
    }
    if (answer == mrYes && !SaveFile(false, true))
        return false;
    modified_ = answer != mrNo;
    return true;
}

int TrpDesignerForm::AskSaveChanges()
{
    if (IsPreviewDesigner())
        return ConfirmMessageBox(ResourceText(u"dsSavePreviewChanges"), UiButtons({mbYes, mbNo, mbCancel}));
    // The text ends in a blank of its own (a language file's may not): one blank before the name.
    QString text = ResourceText(u"dsSaveChangesTo");
    if (!text.endsWith(u' '))
        text += u' ';
    text += GetReportDisplayName() + u'?';
    return ConfirmMessageBox(text, UiButtons({mbYes, mbNo, mbCancel}));
}

QString TrpDesignerForm::GetReportDisplayName() const
{
    const QString fileName = Report()->FileName();
    if (!fileName.isEmpty())
        return QFileInfo(QString(fileName).replace(u'\\', u'/')).fileName();
    // A report that was never a file goes by its own name where it has one: the title shows the
    // name its first save proposes.
    const QString base = ReportFileBaseName(*Report());
    return (base.isEmpty() ? QStringLiteral("Untitled") : base) + u'.' + FTemplateExt;
}

void TrpDesignerForm::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        event->accept();
        return;
    }
    bool allow = false;
    Guard([&] { allow = CloseQuery(); });
    if (!allow) {
        event->ignore();
        return;
    }
    event->accept();
    Close();
}

void TrpDesignerForm::CloseNow()
{
    Close();
    hide();
}

void TrpDesignerForm::Close()
{
    if (closed_)
        return;
    closed_ = true;
    qApp->removeEventFilter(this);
    for (auto& [name, control] : controls_) {
        if (control != nullptr)
            control->disconnect(this);
    }
    FTimer->stop();
    Guard([this] {
        if (started_)
            SaveState();
    });
    DetachDialogForm();
    if (FTempDesignerComp != nullptr) {
        delete FTempDesignerComp.data();
        SetCurrentDesignerComponent(FOldDesignerComp.data());
    }
    FPictureCache.reset();
    FUndoBuffer.reset();
    FClipboard.reset();
    FSampleFormat.reset();
    FRecentFiles.clear();
    Report()->SetModified(Modified());
    if (Report()->Designer() == this)
        Report()->SetDesigner(nullptr);
    if (OnClosed)
        OnClosed();
}

QString TrpDesignerForm::InsertExpression(const QString& expression)
{
    // The expression editor with its data tree of fields, variables and functions, on the text;
    // Cancel answers an empty text, which the callers leave unused.
    return RunExpressionEditor(this, this, expression);
}
