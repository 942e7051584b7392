// The designer window's parts: the action list with its short cuts and the handlers that come
// with the window, the menus and pop-up menus, the tool bars, the panels of the design, script
// and dialog pages, and the tool windows in their dock sites.

#include "rpDesgnForm.h"

#include "report/core/gui/QtConversions.h"

#include "rpAbout.h"
#include "rpConnEditor.h"
#include "rpDataTree.h"
#include "rpDesgnCtrls.h"
#include "rpDock.h"
#include "rpDsgnImages.h"
#include "rpEvaluateForm.h"
#include "rpInsp.h"
#include "rpReportTree.h"
#include "rpSynMemo.h"
#include "rpWatchForm.h"

#include "report/core/Services.h"
#include "report/core/gui/QtConversions.h"
#include "report/engine/ui/rpCtrls.h"
#include "report/model/rpRes.h"
#include "report/script/ScriptDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One row of the action table: the object name the action is looked up by, a category kept as a
// property, the caption shown until resource texts replace it, and a short cut in QKeySequence
// text form, where an empty string means none.
struct ActionRow {
    const char* name;
    const char* category;
    const char* caption;
    const char* shortcut;
};

// The action list with the form's captions (the resource texts replace them) and short cuts.
constexpr ActionRow kActions[] = {
    {"NewItemCmd", "File", "New...", ""},
    {"NewReportCmd", "File", "New Report", ""},
    {"NewPageCmd", "File", "New Page", ""},
    {"NewDialogCmd", "File", "New Dialog", ""},
    {"OpenCmd", "File", "Open...", "Ctrl+O"},
    {"SaveCmd", "File", "Save", "Ctrl+S"},
    {"SaveAsCmd", "File", "Save As...", ""},
    {"PageSettingsCmd", "File", "Page Settings...", ""},
    {"PreviewCmd", "File", "Preview", "Ctrl+P"},
    {"ExitCmd", "File", "Exit", "Alt+X"},
    {"UndoCmd", "Edit", "Undo", "Ctrl+Z"},
    {"RedoCmd", "Edit", "Redo", ""},
    {"CutCmd", "Edit", "Cut", "Ctrl+X"},
    {"CopyCmd", "Edit", "Copy", "Ctrl+C"},
    {"PasteCmd", "Edit", "Paste", "Ctrl+V"},
    {"DeleteCmd", "Edit", "Delete", ""},
    {"DeletePageCmd", "Edit", "Delete Page", ""},
    {"SelectAllCmd", "Edit", "Select All", "Ctrl+A"},
    {"EditCmd", "Edit", "Edit...", ""},
    {"BringToFrontCmd", "Edit", "Bring to Front", ""},
    {"SendToBackCmd", "Edit", "Send to Back", ""},
    {"GroupCmd", "Edit", "Group", ""},
    {"UngroupCmd", "Edit", "Ungroup", ""},
    {"FindCmd", "Edit", "Find...", "Ctrl+F"},
    {"ReplaceCmd", "Edit", "Replace...", "Ctrl+R"},
    {"FindNextCmd", "Edit", "Find Next", "F3"},
    {"ReportDataCmd", "Report", "Data...", ""},
    {"VariablesCmd", "Report", "Variables...", ""},
    {"ReportStylesCmd", "Report", "Styles...", ""},
    {"ReportOptionsCmd", "Report", "Options...", ""},
    {"ShowRulersCmd", "View", "Rulers", ""},
    {"ShowGuidesCmd", "View", "Guides", ""},
    {"DeleteGuidesCmd", "View", "Delete Guides", ""},
    {"OptionsCmd", "View", "Options...", ""},
    {"HelpContentsCmd", "Help", "Help Contents...", "F1"},
    {"AboutCmd", "Help", "About RedaVedera...", ""},
    {"ToolbarsCmd", "Toolbars", "Toolbars", ""},
    {"StandardTBCmd", "Toolbars", "Standard", ""},
    {"TextTBCmd", "Toolbars", "Text", ""},
    {"FrameTBCmd", "Toolbars", "Frame", ""},
    {"AlignTBCmd", "Toolbars", "Alignment Palette", ""},
    {"ExtraTBCmd", "Toolbars", "Extra Tools", ""},
    {"InspectorTBCmd", "Toolbars", "Object Inspector", "F11"},
    {"DataTreeTBCmd", "Toolbars", "Data Tree", ""},
    {"ReportTreeTBCmd", "Toolbars", "Report Tree", ""},
};

// Commands whose handlers this window has now; the others stay disabled until they come.
const QStringList kHandledCommands = {
    QStringLiteral("NewItemCmd"),
    QStringLiteral("SaveCmd"),        QStringLiteral("ExitCmd"),        QStringLiteral("ShowRulersCmd"),
    QStringLiteral("ShowGuidesCmd"),  QStringLiteral("HelpContentsCmd"), QStringLiteral("AboutCmd"),
    QStringLiteral("ToolbarsCmd"),    QStringLiteral("StandardTBCmd"),  QStringLiteral("TextTBCmd"),
    QStringLiteral("FrameTBCmd"),     QStringLiteral("AlignTBCmd"),     QStringLiteral("ExtraTBCmd"),
    QStringLiteral("InspectorTBCmd"), QStringLiteral("DataTreeTBCmd"),  QStringLiteral("ReportTreeTBCmd"),
    QStringLiteral("PageSettingsCmd"),
    QStringLiteral("ReportOptionsCmd"),
    QStringLiteral("OptionsCmd"),
    QStringLiteral("UndoCmd"),
    QStringLiteral("RedoCmd"),
    QStringLiteral("CutCmd"),
    QStringLiteral("CopyCmd"),
    QStringLiteral("PasteCmd"),
    QStringLiteral("DeleteCmd"),
    QStringLiteral("SelectAllCmd"),
    QStringLiteral("EditCmd"),
    QStringLiteral("BringToFrontCmd"),
    QStringLiteral("SendToBackCmd"),
    QStringLiteral("GroupCmd"),
    QStringLiteral("UngroupCmd"),
    QStringLiteral("NewReportCmd"),
    QStringLiteral("NewPageCmd"),
    QStringLiteral("NewDialogCmd"),
    QStringLiteral("DeletePageCmd"),
    QStringLiteral("OpenCmd"),
    QStringLiteral("SaveAsCmd"),
    QStringLiteral("FindCmd"),
    QStringLiteral("ReplaceCmd"),
    QStringLiteral("FindNextCmd"),
    QStringLiteral("ReportDataCmd"),
    QStringLiteral("VariablesCmd"),
    QStringLiteral("ReportStylesCmd"),
    QStringLiteral("DeleteGuidesCmd"),
    QStringLiteral("PreviewCmd"),
};

// Wraps content in a dock widget that belongs to host, without placing it in any dock area;
// CreateDocks hands the result to a dock site. The object name is what Dock() finds it by, and the
// formClass property carries the content's class name as text. setWidget makes the dock the
// content's parent, which is why content created without a parent, such as the data tree or the
// watch list, is still owned.
QDockWidget* MakeDock(QMainWindow* host, const QString& name, const QString& formClass, QWidget* content)
{
    auto* dock = new QDockWidget(host);
    dock->setObjectName(name);
    dock->setProperty("formClass", formClass);
    dock->setWidget(content);
    // Every dock starts closable, movable and floatable; a caller can narrow this afterwards, as
    // CreateDocks does for the watch dock.
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    return dock;
}

} // namespace

// Builds one QAction per kActions row into actions_, keyed by object name, and connects the
// handlers, partly here and partly through the three Connect calls at the end. It has to run
// before CreateMenus, CreateToolBars and CreateDocks, because they look the actions up by name
// through Action(). It also has to run before any lookup whose result is used without a null
// check.
void TrpDesignerForm::CreateActions()
{
    for (const ActionRow& row : kActions) {
        // Captions are read as UTF-8, while names, categories and short cuts are read as Latin-1
        // text.
        auto* action = new QAction(QString::fromUtf8(row.caption), this);
        const QString name = QString::fromLatin1(row.name);
        action->setObjectName(name);
        action->setProperty("category", QString::fromLatin1(row.category));
        // An empty short cut string is skipped, so no empty key sequence is set; "Ctrl+O", for
        // example, becomes the sequence Ctrl+O on OpenCmd.
        if (row.shortcut[0] != '\0') {
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
            // The window's own key map decides when the short cuts of the editing commands act.
            action->setShortcutContext(Qt::WindowShortcut);
        }
        // A name missing from kHandledCommands starts disabled. With the current table every row
        // is listed, so at this point each action is enabled.
        action->setEnabled(HasHandler(name));
        actions_[name] = action;
    }
    // These two lines override the loop: Paste and Find Next start disabled even though both have
    // handlers.
    actions_[QStringLiteral("PasteCmd")]->setEnabled(false);
    actions_[QStringLiteral("FindNextCmd")]->setEnabled(false);
    // Checkable, so triggered(bool) carries the new checked state, which the handlers below and
    // the bar and dock toggles in CreateToolBars and CreateDocks pass on.
    for (const char* name : {"ShowRulersCmd", "ShowGuidesCmd", "StandardTBCmd", "TextTBCmd", "FrameTBCmd",
                             "AlignTBCmd", "ExtraTBCmd", "InspectorTBCmd", "DataTreeTBCmd", "ReportTreeTBCmd"})
        actions_[QString::fromLatin1(name)]->setCheckable(true);

    // Exit simply closes the window; whatever runs on close decides the rest.
    connect(Action(QStringLiteral("ExitCmd")), &QAction::triggered, this, [this] { close(); });
    // Edits still in progress are committed first, so a save includes them. SaveFile runs only
    // when CheckOp returns true for drDontSaveReport.
    connect(Action(QStringLiteral("SaveCmd")), &QAction::triggered, this, [this] {
        Guard([this] {
            CommitPendingEdits();
            if (CheckOp(drDontSaveReport))
                SaveFile(false, true);
        });
    });
    connect(Action(QStringLiteral("AboutCmd")), &QAction::triggered, this, [this] {
        Guard([this] {
            // The about form lives on the stack, so it is destroyed when the modal run returns.
            TrpAboutForm about(this);
            ReportServices::Ui().RunModal(about, about.objectName());
        });
    });
    connect(Action(QStringLiteral("HelpContentsCmd")), &QAction::triggered, this,
            [this] { GetResourcesInstance().Help(HelpTopicClass()); });
    // on is the state after the click, because the action is checkable.
    connect(Action(QStringLiteral("ShowRulersCmd")), &QAction::triggered, this,
            [this](bool on) { SetShowRulers(on); });
    connect(Action(QStringLiteral("ShowGuidesCmd")), &QAction::triggered, this,
            [this](bool on) { SetShowGuides(on); });
    ConnectSettingsCommands();
    ConnectNewItemCommand();

    // ConnectCommands is called last, after the settings and New Item handlers are connected.
    ConnectCommands();
}

// Returns nullptr for a name that is not in actions_. Callers in this file that pass the result
// straight to connect rely on the name being in kActions.
QAction* TrpDesignerForm::Action(const QString& name) const
{
    const auto found = actions_.find(name);
    return found == actions_.end() ? nullptr : found->second;
}

// Finds only widgets registered in controls_, that is tool buttons made by AddButton, the tool bar
// combo boxes, and the code bar's label and language box. It returns nullptr for any other name.
QWidget* TrpDesignerForm::Control(const QString& name) const
{
    const auto found = controls_.find(name);
    return found == controls_.end() ? nullptr : found->second.data();
}

// Exact, case-sensitive membership test against kHandledCommands.
bool TrpDesignerForm::HasHandler(const QString& name) const
{
    return kHandledCommands.contains(name);
}

// Builds the menu bar and the window's pop-up menus from the actions made by CreateActions. Menus
// and tool buttons share the same QAction objects, so enabling or checking a command shows in both
// places. The pop-up menus are only created as named children of the window here, with their own
// items disabled or hidden.
void TrpDesignerForm::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // The & in a caption marks the menu's keyboard mnemonic.
    const auto menu = [&](const QString& name, const QString& caption) {
        QMenu* result = bar->addMenu(caption);
        result->setObjectName(name);
        return result;
    };
    const auto item = [&](QMenu* parentMenu, const char* action) { parentMenu->addAction(Action(QString::fromLatin1(action))); };
    // The separator's action is returned so a caller can hide it, as the File menu does with
    // SepMI11.
    const auto separator = [&](QMenu* parentMenu, const QString& name) {
        QAction* result = parentMenu->addSeparator();
        result->setObjectName(name);
        return result;
    };

    QMenu* file = menu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    item(file, "NewItemCmd");
    item(file, "NewReportCmd");
    item(file, "NewPageCmd");
    item(file, "NewDialogCmd");
    separator(file, QStringLiteral("SepMI1"));
    item(file, "OpenCmd");
    item(file, "SaveCmd");
    item(file, "SaveAsCmd");
    separator(file, QStringLiteral("SepMI2"));
    item(file, "PreviewCmd");
    item(file, "PageSettingsCmd");
    // Added hidden; its object name is what lets it be found later.
    separator(file, QStringLiteral("SepMI11"))->setVisible(false);
    separator(file, QStringLiteral("SepMI4"));
    item(file, "ExitCmd");

    QMenu* edit = menu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    // The Edit menu follows this list's order, with no separators.
    for (const char* name : {"UndoCmd", "RedoCmd", "CutCmd", "CopyCmd", "PasteCmd", "DeleteCmd", "DeletePageCmd",
                             "SelectAllCmd", "GroupCmd", "UngroupCmd", "EditCmd", "FindCmd", "ReplaceCmd",
                             "FindNextCmd", "BringToFrontCmd", "SendToBackCmd"})
        item(edit, name);

    QMenu* report = menu(QStringLiteral("ReportMenu"), QStringLiteral("&Report"));
    for (const char* name : {"ReportDataCmd", "VariablesCmd", "ReportStylesCmd", "ReportOptionsCmd"})
        item(report, name);

    QMenu* view = menu(QStringLiteral("ViewMenu"), QStringLiteral("&View"));
    // The literal title here is replaced by ToolbarsCmd's text as soon as that action changes.
    QMenu* toolbars = view->addMenu(QStringLiteral("Toolbars"));
    toolbars->setObjectName(QStringLiteral("ToolbarsMI"));
    toolbars->menuAction()->setObjectName(QStringLiteral("ToolbarsMIAction"));
    // QAction::changed fires when the action's text is set, for example when resource texts
    // replace the caption, so the sub-menu title follows it. ToolbarsCmd itself is not put in any
    // menu; it only carries the title.
    connect(Action(QStringLiteral("ToolbarsCmd")), &QAction::changed, toolbars,
            [this, toolbars] { toolbars->setTitle(Action(QStringLiteral("ToolbarsCmd"))->text()); });
    for (const char* name : {"StandardTBCmd", "TextTBCmd", "FrameTBCmd", "AlignTBCmd", "ExtraTBCmd",
                             "InspectorTBCmd", "DataTreeTBCmd", "ReportTreeTBCmd"})
        item(toolbars, name);
    for (const char* name : {"ShowRulersCmd", "ShowGuidesCmd", "DeleteGuidesCmd", "OptionsCmd"})
        item(view, name);
    // Shown only for a stand-alone designer component (the window's start decides).
    QAction* connections = view->addAction(QStringLiteral("Connections..."));
    connections->setObjectName(QStringLiteral("ConnectionsMI"));
    connections->setVisible(false);
    // Like the command handlers, the connections editor runs inside Guard.
    connect(connections, &QAction::triggered, this,
            [this] { Guard([this] { DesignerDialogs::RunConnectionsEditor(*this, this); }); });

    QMenu* help = menu(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
    item(help, "HelpContentsCmd");
    item(help, "AboutCmd");

    // Pop-up menus.
    auto* pagePopup = new QMenu(this);
    pagePopup->setObjectName(QStringLiteral("PagePopup"));
    // Both page pop-up items start disabled, and Tab Order is hidden as well.
    QAction* addChild = pagePopup->addAction(QStringLiteral("Add child band"));
    addChild->setObjectName(QStringLiteral("AddChildMI"));
    addChild->setEnabled(false);
    QAction* tabOrder = pagePopup->addAction(QStringLiteral("Tab Order..."));
    tabOrder->setObjectName(QStringLiteral("TabOrderMI"));
    tabOrder->setVisible(false);
    tabOrder->setEnabled(false);
    auto* tabPopup = new QMenu(this);
    tabPopup->setObjectName(QStringLiteral("TabPopup"));
    // The tab pop-up reuses the page commands, so its items follow the same enabled state as the
    // File menu and the tool bar.
    for (const char* name : {"NewPageCmd", "NewDialogCmd", "DeletePageCmd", "PageSettingsCmd"})
        item(tabPopup, name);
    auto* bandsPopup = new QMenu(this);
    bandsPopup->setObjectName(QStringLiteral("BandsPopup"));
    for (const char* name : {"ReportTitleMI", "ReportSummaryMI", "PageHeaderMI", "PageFooterMI", "HeaderMI",
                             "FooterMI", "MasterDataMI", "DetailDataMI", "SubdetailDataMI", "Data4levelMI",
                             "Data5levelMI", "Data6levelMI", "GroupHeaderMI", "GroupFooterMI", "ChildMI",
                             "ColumnHeaderMI", "ColumnFooterMI", "OverlayMI"}) {
        // The object name also serves as the item's caption here.
        QAction* band = bandsPopup->addAction(QString::fromLatin1(name));
        band->setObjectName(QString::fromLatin1(name));
        band->setEnabled(false);
    }
    QMenu* vertical = bandsPopup->addMenu(QStringLiteral("Vertical bands"));
    vertical->setObjectName(QStringLiteral("VerticalbandsMI"));
    vertical->menuAction()->setObjectName(QStringLiteral("VerticalbandsMIAction"));
    // The trailing 1 keeps each vertical band item's object name distinct from the horizontal item
    // of the same kind, so a lookup by name finds one item.
    for (const char* name : {"HeaderMI1", "FooterMI1", "MasterDataMI1", "DetailDataMI1", "SubdetailDataMI1",
                             "GroupHeaderMI1", "GroupFooterMI1", "ChildMI1"}) {
        QAction* band = vertical->addAction(QString::fromLatin1(name));
        band->setObjectName(QString::fromLatin1(name));
        band->setEnabled(false);
    }
    auto* objectsPopup = new QMenu(this);
    objectsPopup->setObjectName(QStringLiteral("ObjectsPopup"));
    auto* rotationPopup = new QMenu(this);
    rotationPopup->setObjectName(QStringLiteral("RotationPopup"));
    // The captions are the rotation values as text, each item named after its value.
    for (const auto& [name, caption] : {std::pair{"R0MI", "0"}, {"R45MI", "45"}, {"R90MI", "90"},
                                        {"R180MI", "180"}, {"R270MI", "270"}}) {
        QAction* rotation = rotationPopup->addAction(QString::fromLatin1(caption));
        rotation->setObjectName(QString::fromLatin1(name));
        rotation->setEnabled(false);
    }
    auto* dmpPopup = new QMenu(this);
    dmpPopup->setObjectName(QStringLiteral("DMPPopup"));
    for (const char* name : {"BoldMI", "ItalicMI", "UnderlineMI", "SuperScriptMI", "SubScriptMI", "CondensedMI",
                             "WideMI", "N12cpiMI", "N15cpiMI"}) {
        QAction* style = dmpPopup->addAction(QString::fromLatin1(name));
        style->setObjectName(QString::fromLatin1(name));
        // The DMP style items are checkable and start disabled.
        style->setCheckable(true);
        style->setEnabled(false);
    }
}

// Creates a flat, auto-raise tool button that starts disabled and is registered in controls_ under
// its name, so Control() finds it. A second button with the same name would replace the map entry.
// The icon is taken from MainButtonImages by index, and an index outside the list, including a
// negative one, leaves the button without an icon.
QToolButton* TrpDesignerForm::AddButton(QToolBar* bar, const QString& name, int image, bool checkable)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    const auto& images = MainButtonImages();
    if (image >= 0 && image < static_cast<int>(images.size()))
        button->setIcon(QIcon(QPixmap::fromImage(images[image])));
    button->setEnabled(false);
    bar->addWidget(button);
    controls_[name] = button;
    return button;
}

// Builds the five top tool bars and the left Objects bar, which holds the selection and drawing
// tools. Buttons that belong to a command take that action as their default action, so their
// enabled and checked state and their clicks follow the command. The remaining buttons and combo
// boxes start disabled and are reached through Control(). The View menu's bar items are wired to
// show and hide their bars in both directions.
void TrpDesignerForm::CreateToolBars()
{
    const auto makeBar = [&](const QString& name, const QString& title) {
        auto* bar = new QToolBar(title, this);
        bar->setObjectName(name);
        // Every bar made by makeBar uses 16×16 icons, cannot float, and is added to the top area
        // in creation order.
        bar->setIconSize(QSize(16, 16));
        bar->setFloatable(false);
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    // The button's icon is copied to the action before setDefaultAction, because the default
    // action replaces the button's icon with its own. Without the copy the button would lose its
    // picture, while the menu item gains the same picture. If the name is not a known command, the
    // button keeps its own state and stays disabled.
    const auto buttonWithAction = [&](QToolBar* bar, const QString& name, const QString& action, int image) {
        QToolButton* button = AddButton(bar, name, image);
        if (QAction* command = Action(action)) {
            QIcon icon = button->icon();
            command->setIcon(icon);
            button->setDefaultAction(command);
        }
        return button;
    };
    // Each combo gets a fixed width, starts disabled and is registered in controls_ under its
    // name.
    const auto combo = [&](QToolBar* bar, QComboBox* box, const QString& name, int width) {
        box->setObjectName(name);
        box->setFixedWidth(width);
        box->setEnabled(false);
        bar->addWidget(box);
        controls_[name] = box;
        return box;
    };

    QToolBar* standard = makeBar(QStringLiteral("StandardTB"), QStringLiteral("Standard"));
    buttonWithAction(standard, QStringLiteral("NewB"), QStringLiteral("NewItemCmd"), 100);
    buttonWithAction(standard, QStringLiteral("OpenB"), QStringLiteral("OpenCmd"), 1);
    buttonWithAction(standard, QStringLiteral("SaveB"), QStringLiteral("SaveCmd"), 2);
    buttonWithAction(standard, QStringLiteral("PreviewB"), QStringLiteral("PreviewCmd"), 3);
    standard->addSeparator();
    buttonWithAction(standard, QStringLiteral("NewPageB"), QStringLiteral("NewPageCmd"), 4);
    buttonWithAction(standard, QStringLiteral("NewDialogB"), QStringLiteral("NewDialogCmd"), 5);
    buttonWithAction(standard, QStringLiteral("DeletePageB"), QStringLiteral("DeletePageCmd"), 6);
    buttonWithAction(standard, QStringLiteral("PageSettingsB"), QStringLiteral("PageSettingsCmd"), 7);
    buttonWithAction(standard, QStringLiteral("VariablesB"), QStringLiteral("VariablesCmd"), 80);
    standard->addSeparator();
    buttonWithAction(standard, QStringLiteral("CutB"), QStringLiteral("CutCmd"), 9);
    buttonWithAction(standard, QStringLiteral("CopyB"), QStringLiteral("CopyCmd"), 10);
    buttonWithAction(standard, QStringLiteral("PasteB"), QStringLiteral("PasteCmd"), 11);
    buttonWithAction(standard, QStringLiteral("UndoB"), QStringLiteral("UndoCmd"), 12);
    buttonWithAction(standard, QStringLiteral("RedoB"), QStringLiteral("RedoCmd"), 13);
    buttonWithAction(standard, QStringLiteral("GroupB"), QStringLiteral("GroupCmd"), 14);
    buttonWithAction(standard, QStringLiteral("UngroupB"), QStringLiteral("UngroupCmd"), 15);
    standard->addSeparator();
    AddButton(standard, QStringLiteral("ShowGridB"), 16, true);
    AddButton(standard, QStringLiteral("AlignToGridB"), 17, true);
    AddButton(standard, QStringLiteral("SetToGridB"), 18);
    auto* scale = combo(standard, new QComboBox(standard), QStringLiteral("ScaleCB"), 80);
    scale->setEditable(true);
    // Scale changes go through Guard and are ignored once closed_ is set.
    connect(scale, &QComboBox::activated, this, [this] {
        if (!closed_)
            Guard([this] { ScaleCBClick(); });
    });

    QToolBar* text = makeBar(QStringLiteral("TextTB"), QStringLiteral("Text"));
    // The break puts the Text bar on a new row below the Standard bar.
    insertToolBarBreak(text);
    combo(text, new QComboBox(text), QStringLiteral("StyleCB"), 100);
    auto* fontName = combo(text, new TrpFontComboBox(text), QStringLiteral("FontNameCB"), 130);
    // Editable, so that it shows a report's font the system does not have ("Arial").
    fontName->setEditable(true);
    fontName->setInsertPolicy(QComboBox::NoInsert);
    auto* fontSize = combo(text, new QComboBox(text), QStringLiteral("FontSizeCB"), 45);
    fontSize->setEditable(true);
    // Nineteen preset sizes; the next line lets all of them show in the drop-down without
    // scrolling.
    for (int size : {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        fontSize->addItem(QString::number(size));
    fontSize->setMaxVisibleItems(fontSize->count());
    AddButton(text, QStringLiteral("BoldB"), 20, true)->setText(QStringLiteral("B"));
    AddButton(text, QStringLiteral("ItalicB"), 21, true)->setText(QStringLiteral("I"));
    AddButton(text, QStringLiteral("UnderlineB"), 22, true)->setText(QStringLiteral("U"));
    AddButton(text, QStringLiteral("FontB"), 23);
    AddButton(text, QStringLiteral("FontColorB"), 24);
    AddButton(text, QStringLiteral("HighlightB"), 19);
    AddButton(text, QStringLiteral("RotateB"), 26);
    text->addSeparator();
    // The text alignment buttons are checkable toggles; each pair gives the button name and its
    // image index.
    for (const auto& [name, image] : {std::pair{"TextAlignLeftB", 27}, {"TextAlignCenterB", 28},
                                      {"TextAlignRightB", 29}, {"TextAlignBlockB", 30}, {"TextAlignTopB", 31},
                                      {"TextAlignMiddleB", 38}, {"TextAlignBottomB", 41}})
        AddButton(text, QString::fromLatin1(name), image, true);

    QToolBar* frame = makeBar(QStringLiteral("FrameTB"), QStringLiteral("Frame"));
    for (const auto& [name, image] : {std::pair{"FrameTopB", 32}, {"FrameBottomB", 33}, {"FrameLeftB", 34},
                                      {"FrameRightB", 35}})
        AddButton(frame, QString::fromLatin1(name), image, true);
    AddButton(frame, QStringLiteral("FrameAllB"), 36);
    AddButton(frame, QStringLiteral("FrameNoB"), 37);
    AddButton(frame, QStringLiteral("ShadowB"), 60, true);
    AddButton(frame, QStringLiteral("FillColorB"), 42);
    AddButton(frame, QStringLiteral("FrameColorB"), 39);
    AddButton(frame, QStringLiteral("FrameStyleB"), 40);
    auto* frameWidth = combo(frame, new QComboBox(frame), QStringLiteral("FrameWidthCB"), 45);
    // Editable, so that it shows the selected frame's width, also one the list does not offer.
    frameWidth->setEditable(true);
    frameWidth->setInsertPolicy(QComboBox::NoInsert);

    QToolBar* align = makeBar(QStringLiteral("AlignTB"), QStringLiteral("Alignment"));
    for (const auto& [name, image] :
         {std::pair{"AlignLeftsB", 43}, {"AlignHorzCentersB", 44}, {"AlignRightsB", 45}, {"AlignTopsB", 46},
          {"AlignVertCentersB", 47}, {"AlignBottomsB", 48}, {"SpaceHorzB", 49}, {"SpaceVertB", 50},
          {"CenterHorzB", 51}, {"CenterVertB", 57}, {"SameWidthB", 58}, {"SameHeightB", 59}})
        AddButton(align, QString::fromLatin1(name), image);
    // The Alignment and Extra Tools bars start hidden, so their View items start unchecked.
    align->hide();

    QToolBar* extra = makeBar(QStringLiteral("ExtraToolsTB"), QStringLiteral("Extra Tools"));
    extra->hide();

    // Objects is placed in the left area and cannot be moved, and no command shows or hides it.
    auto* objects = new QToolBar(QStringLiteral("Objects"), this);
    objects->setObjectName(QStringLiteral("ObjectsTB1"));
    // Always shown: the menu of a right click on the tool bars does not offer to hide it.
    objects->toggleViewAction()->setVisible(false);
    objects->setIconSize(QSize(16, 16));
    objects->setMovable(false);
    addToolBar(Qt::LeftToolBarArea, objects);
    AddButton(objects, QStringLiteral("ObjectSelectB"), 56, true);
    AddButton(objects, QStringLiteral("HandToolB"), 57, true);
    AddButton(objects, QStringLiteral("ZoomToolB"), 58, true);
    AddButton(objects, QStringLiteral("TextToolB"), 59, true);
    AddButton(objects, QStringLiteral("FormatToolB"), 60, true);
    objects->addSeparator();
    AddButton(objects, QStringLiteral("ObjectBandB"), 61);

    // The tool bar items of the View menu show and hide their bars.
    for (const auto& [command, barName] : {std::pair{"StandardTBCmd", "StandardTB"}, {"TextTBCmd", "TextTB"},
                                           {"FrameTBCmd", "FrameTB"}, {"AlignTBCmd", "AlignTB"},
                                           {"ExtraTBCmd", "ExtraToolsTB"}}) {
        QToolBar* bar = ToolBar(QString::fromLatin1(barName));
        QAction* action = Action(QString::fromLatin1(command));
        connect(action, &QAction::triggered, bar, [bar](bool on) { bar->setVisible(on); });
        connect(bar, &QToolBar::visibilityChanged, action, [action](bool on) { action->setChecked(on); });
    }
}

// findChild searches recursively, so this also finds CodeTB, which lives inside the script page's
// own main window. It returns nullptr for an unknown name.
QToolBar* TrpDesignerForm::ToolBar(const QString& name) const
{
    return findChild<QToolBar*>(name);
}

namespace {

// The tool bars' look with the designer component's gradient behind them, top to bottom; the
// buttons and everything else keep the window's style.
class GradientBarStyle : public QProxyStyle {
public:
    // start is the colour at the top of a bar and end the colour at the bottom.
    GradientBarStyle(const QColor& start, const QColor& end) : start_(start), end_(end) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // The tool bar background is painted with the gradient instead of the base style's
        // drawing.
        if (element == CE_ToolBar) {
            Fill(option->rect, painter);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The panel primitive is replaced as well, so the bar gets the gradient whichever of the
        // two elements the base style paints it with.
        if (element == PE_PanelToolBar) {
            Fill(option->rect, painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    // Vertical gradient from the rectangle's top edge to its bottom edge. For a 22-pixel bar, row
    // 0 is the start colour, the bottom row is the end colour, and the rows between blend from one
    // to the other.
    void Fill(const QRect& rect, QPainter* painter) const
    {
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, start_);
        gradient.setColorAt(1, end_);
        painter->fillRect(rect, gradient);
    }

    QColor start_;
    QColor end_;
};

} // namespace

// Does nothing when there is no current designer component or its Gradient flag is off, so the
// bars keep the window's style.
void TrpDesignerForm::ApplyGradient()
{
    const TrpDesigner* component = CurrentDesignerComponent();
    if (component == nullptr || !component->Gradient)
        return;
    // The component's start and end colours are converted with ToQColor, and the palette's Base
    // and Window colours are passed along as second arguments.
    auto* style = new GradientBarStyle(ToQColor(component->GradientStart, palette().color(QPalette::Base)),
                                       ToQColor(component->GradientEnd, palette().color(QPalette::Window)));
    // setStyle does not take ownership of a style, so the window is made its parent. That way the
    // one instance shared by the bars is deleted with the window.
    style->setParent(this);
    // CodeTB exists only after CreatePanels. Any name ToolBar cannot find is skipped, and the
    // Objects bar is not listed, so it keeps the window's style.
    for (const char* name : {"CodeTB", "StandardTB", "TextTB", "FrameTB", "AlignTB", "ExtraToolsTB"}) {
        if (QToolBar* bar = ToolBar(QString::fromLatin1(name)))
            bar->setStyle(style);
    }
}

// Builds the central area: a tab bar above a stacked widget whose pages, in insertion order, are
// the design page, the script page and the dialog host. The design page is a 2×2 grid with a
// corner square, the two rulers and the scroll box holding the workspace. The fields set here are
// used elsewhere, and CreateDocks needs FCodePanel, so this must run first.
void TrpDesignerForm::CreatePanels()
{
    auto* back = new QWidget(this);
    back->setObjectName(QStringLiteral("BackPanel"));
    auto* backLayout = new QVBoxLayout(back);
    backLayout->setContentsMargins(0, 0, 0, 0);
    backLayout->setSpacing(0);

    auto* tabPanel = new QWidget(back);
    tabPanel->setObjectName(QStringLiteral("TabPanel"));
    auto* tabLayout = new QVBoxLayout(tabPanel);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    FTabs = new QTabBar(tabPanel);
    FTabs->setObjectName(QStringLiteral("FTabs"));
    FTabs->setShape(QTabBar::RoundedNorth);
    FTabs->setExpanding(false);
    FTabs->setDrawBase(true);
    FTabs->setFixedHeight(22);
    // Events of the tab bar go through this window's eventFilter first.
    FTabs->installEventFilter(this);
    tabLayout->addWidget(FTabs);
    backLayout->addWidget(tabPanel);
    // tabBarClicked fires on the press itself and passes -1 for a click on the bar outside any
    // tab, so SetTabIndex can receive -1.
    connect(FTabs, &QTabBar::tabBarClicked, this, [this](int index) {
        Guard([this, index] { SetTabIndex(index); });
    });

    FPagesStack = new QStackedWidget(back);
    // Stretch 1 gives the pages stack all the height the tab panel does not use.
    backLayout->addWidget(FPagesStack, 1);

    FScrollBoxPanel = new QWidget(FPagesStack);
    FScrollBoxPanel->setObjectName(QStringLiteral("ScrollBoxPanel"));
    // The page as it prints, with its rulers, is drawn left to right in a mirrored window too.
    FScrollBoxPanel->setLayoutDirection(Qt::LeftToRight);
    auto* grid = new QGridLayout(FScrollBoxPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    FTopRuler = new TrpRuler(FScrollBoxPanel, false);
    FTopRuler->setObjectName(QStringLiteral("TopRuler"));
    // The rulers are 20 pixels thick to match the fixed 20×20 corner widget, so the rulers line up
    // with the scroll box edges.
    FTopRuler->setFixedHeight(20);
    FLeftRuler = new TrpRuler(FScrollBoxPanel, true);
    FLeftRuler->setObjectName(QStringLiteral("LeftRuler"));
    FLeftRuler->setFixedWidth(20);
    FScrollBox = new TrpScrollBox(FScrollBoxPanel);
    FScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    // The page keeps its own size and scrolls when it is larger than the view. The alignment pins
    // a smaller page to the top left, where the rulers start.
    FScrollBox->setWidgetResizable(false);
    FScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Viewport events such as mouse and paint events reach this window's eventFilter before the
    // viewport handles them.
    FScrollBox->viewport()->installEventFilter(this);
    auto* corner = new QWidget(FScrollBoxPanel);
    corner->setFixedSize(20, 20);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(FTopRuler, 0, 1);
    grid->addWidget(FLeftRuler, 1, 0);
    grid->addWidget(FScrollBox, 1, 1);
    FPagesStack->addWidget(FScrollBoxPanel);
    // Called once the scroll box and both rulers exist.
    CreateWorkspace();
    const auto rulerOffsets = [this] { UpdateRulerOffsets(); };
    // Every scroll position change on either axis calls UpdateRulerOffsets.
    connect(FScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, this, rulerOffsets);
    connect(FScrollBox->verticalScrollBar(), &QScrollBar::valueChanged, this, rulerOffsets);

    // The script page: a small main window of its own, so that the watch list docks under the
    // script editor.
    FCodePanel = new QMainWindow(FPagesStack);
    FCodePanel->setObjectName(QStringLiteral("CodePanel"));
    // The Qt::Widget flag makes this main window an embedded child widget rather than a separate
    // top-level window.
    FCodePanel->setWindowFlags(Qt::Widget);
    // Its tool bar and the watch list always show: no menu offers to hide them.
    FCodePanel->setContextMenuPolicy(Qt::NoContextMenu);
    auto* codeTB = new QToolBar(QStringLiteral("Code"), FCodePanel);
    codeTB->setObjectName(QStringLiteral("CodeTB"));
    // The code bar cannot be moved.
    codeTB->setMovable(false);
    codeTB->setIconSize(QSize(16, 16));
    FCodePanel->addToolBar(Qt::TopToolBarArea, codeTB);
    auto* langL = new QLabel(QStringLiteral("Language:"), codeTB);
    langL->setObjectName(QStringLiteral("LangL"));
    codeTB->addWidget(langL);
    // The label and the language box are not made by AddButton or the combo helper, so they are
    // registered by hand for Control().
    controls_[QStringLiteral("LangL")] = langL;
    auto* langCB = new QComboBox(codeTB);
    langCB->setObjectName(QStringLiteral("LangCB"));
    langCB->setFixedWidth(120);
    codeTB->addWidget(langCB);
    controls_[QStringLiteral("LangCB")] = langCB;
    // The script buttons start disabled like every AddButton button.
    for (const auto& [name, image] : {std::pair{"OpenScriptB", 1}, {"SaveScriptB", 2}, {"RunScriptB", 61},
                                      {"RunToCursorB", 76}, {"StepScriptB", 64}, {"StopScriptB", 71},
                                      {"EvaluateB", 70}, {"BreakPointB", 75}})
        AddButton(codeTB, QString::fromLatin1(name), image);
    FCodeWindow = new TrpSyntaxMemo(FCodePanel);
    // Script text reads left to right whatever the window's controls do.
    FCodeWindow->setLayoutDirection(Qt::LeftToRight);
    FCodeWindow->setObjectName(QStringLiteral("CodeWindow"));
    FCodePanel->setCentralWidget(FCodeWindow);
    FPagesStack->addWidget(FCodePanel);

    // The dialog host is the third stack page, with a margin-free vertical layout.
    FDialogHost = new QWidget(FPagesStack);
    FDialogHost->setObjectName(QStringLiteral("DialogHost"));
    FDialogHost->setLayout(new QVBoxLayout);
    FDialogHost->layout()->setContentsMargins(0, 0, 0, 0);
    FPagesStack->addWidget(FDialogHost);

    // Index 1 of backLayout is the pages stack; the tab panel is index 0.
    backLayout->setStretch(1, 1);
    // The window takes ownership of the back panel and everything inside it.
    setCentralWidget(back);
}

QScrollArea* TrpDesignerForm::ScrollBox() const
{
    return FScrollBox;
}

QWidget* TrpDesignerForm::DialogHost() const
{
    return FDialogHost;
}

// Creates the four dock sites and the four tool windows, puts each window in a dock, docks them
// into their sites and links the View items to the docks. Three sites belong to the window and
// CodeDockSite to the script page's main window, so CreatePanels must already have made
// FCodePanel. The actions must also exist, since the loop at the end connects them without a null
// check.
void TrpDesignerForm::CreateDocks()
{
    setDockNestingEnabled(true);
    new TrpDockSite(this, QStringLiteral("LeftDockSite1"), this, Qt::LeftDockWidgetArea);
    new TrpDockSite(this, QStringLiteral("LeftDockSite2"), this, Qt::LeftDockWidgetArea);
    new TrpDockSite(this, QStringLiteral("RightDockSite"), this, Qt::RightDockWidgetArea);
    new TrpDockSite(this, QStringLiteral("CodeDockSite"), FCodePanel, Qt::BottomDockWidgetArea);
    // Only sites that are direct children of the window are reached here, and DockSite() looks
    // them up the same way.
    for (TrpDockSite* site : findChildren<TrpDockSite*>(Qt::FindDirectChildrenOnly))
        site->SetTopParentWin(this);

    FInspector = new TrpObjectInspector(this);
    FInspector->setObjectName(QStringLiteral("rpObjectInspector"));
    // The inspector's callbacks name the inspector as the source of the change.
    FInspector->OnModify = [this] { ObjectModified(FInspector); };
    FInspector->OnSelectionChanged = [this] { SelectionChanged(FInspector); };
    QDockWidget* inspector = MakeDock(this, QStringLiteral("InspectorDock"),
                                      QStringLiteral("TrpObjectInspector"), FInspector);
    // This is created without a parent; the dock made by MakeDock becomes its owner.
    FDataTree = new TrpDataTreeForm(nullptr, true);
    FDataTree->setObjectName(QStringLiteral("rpDataTreeForm"));
    // The window's data tree offers its insert and sort boxes; the editors' trees do not.
    FDataTree->CBPanel->show();
    QDockWidget* dataTree = MakeDock(this, QStringLiteral("DataTreeDock"), QStringLiteral("TrpDataTreeForm"),
                                     FDataTree);
    FReportTree = new TrpReportTreeForm(this);
    FReportTree->setObjectName(QStringLiteral("rpReportTreeForm"));
    // The report tree passes itself as the source of a selection change.
    FReportTree->OnSelectionChanged = [this](TrpReportTreeForm* tree) { SelectionChanged(tree); };
    // Delete in the tree deletes the chosen object as Delete in the workspace does; not while a
    // run of the report prints the objects (as Edit > Delete).
    FReportTree->OnWorkspaceKey = [this](QKeyEvent* key) {
        // FWorkspace is read when the key arrives, not when the callback is set.
        if (!FScriptRunning)
            FWorkspace->KeyDown(key->key(), key->modifiers());
    };
    QDockWidget* reportTree = MakeDock(this, QStringLiteral("ReportTreeDock"), QStringLiteral("TrpReportTreeForm"),
                                       FReportTree);
    // This also has no parent until MakeDock gives it to the watch dock.
    FWatchList = new TrpWatchForm;
    FWatchList->setObjectName(QStringLiteral("rpWatchForm"));
    // Add and Edit ask through the evaluate window in watch mode.
    FWatchList->AskExpression = [this](const QString& preset) { return AskWatchExpression(this, this, preset); };
    QDockWidget* watch = MakeDock(FCodePanel, QStringLiteral("WatchDock"), QStringLiteral("TrpWatchForm"),
                                  FWatchList);
    // The watch list stays under the script editor.
    watch->setFeatures(QDockWidget::NoDockWidgetFeatures);
    watch->setAllowedAreas(Qt::BottomDockWidgetArea);

    // The inspector and the report tree share LeftDockSite2, docked in that order; LeftDockSite1
    // gets no window here.
    DockSite(QStringLiteral("LeftDockSite2"))->Dock(inspector);
    DockSite(QStringLiteral("LeftDockSite2"))->Dock(reportTree);
    DockSite(QStringLiteral("RightDockSite"))->Dock(dataTree);
    DockSite(QStringLiteral("CodeDockSite"))->Dock(watch);

    // Same two-way link as for the tool bars. Checking uses isHidden rather than the signal's
    // argument, because visibilityChanged(false) also fires when a dock is only covered by another
    // tab, and the item should then stay checked.
    for (const auto& [command, dock] : {std::pair{"InspectorTBCmd", inspector}, {"DataTreeTBCmd", dataTree},
                                        {"ReportTreeTBCmd", reportTree}}) {
        QAction* action = Action(QString::fromLatin1(command));
        // A structured binding cannot be captured by a lambda before C++20, so dock is copied into
        // a plain variable first.
        QDockWidget* target = dock;
        connect(action, &QAction::triggered, target, [target](bool on) { target->setVisible(on); });
        connect(target, &QDockWidget::visibilityChanged, action,
                [action, target] { action->setChecked(!target->isHidden()); });
    }
}

// The recursive search also finds WatchDock inside the script page's main window; it returns
// nullptr for an unknown name.
QDockWidget* TrpDesignerForm::Dock(const QString& name) const
{
    return findChild<QDockWidget*>(name);
}

TrpDockSite* TrpDesignerForm::DockSite(const QString& name) const
{
    // Direct children only, so nested widgets with the same name are not returned.
    return findChild<TrpDockSite*>(name, Qt::FindDirectChildrenOnly);
}
