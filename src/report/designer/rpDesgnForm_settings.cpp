// The designer window's settings between runs (view settings, recent files, watch expressions,
// the placement of tool bars and tool windows) and its texts, with the language choice.

#include "rpDesgnForm.h"

#include "DesignerFields.h"
#include "rpDataTree.h"
#include "rpDock.h"
#include "rpInsp.h"
#include "rpReportTree.h"
#include "rpSynMemo.h"
#include "rpWatchForm.h"

#include "platform/RegistryStore.h"
#include "report/model/rpClass_ini.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/script/ScriptStrings.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// Section for the designer's own view settings. RestoreState also reads its Scale and
// WorkspaceColor keys to decide whether a stored set can be used at all.
const QString kSection = QStringLiteral("Form4.TrpDesignerForm");
// No side window opens narrower without a person's layout: the inspector's own 198 pixels and
// room for its longest names ("ExpressionDelimiters") in this system's window font.
constexpr int kToolWindowWidth = 220;
// Section for the inspector's two splitter positions, SplitPos and Split1Pos, which LoadState
// reads and SaveState writes.
const QString kInspectorSection = QStringLiteral("Form4.TrpObjectInspector");
// Current-user registry key for the chosen language. BuildLanguageMenu reads its "Language" value
// and LangSelectClick writes it, each only when the key already exists, so neither one creates it.
const std::string kResourcesKey = "\\Software\\Zuvo Dideziz\\Resources";

// Tool bars looked up by name. This order is the order of restoring and saving. ArrangeToolBarRows
// stable-sorts a list built in this order, so it also settles any bars whose stored top and left
// are equal.
const char* const kToolBars[] = {"StandardTB", "TextTB", "FrameTB", "AlignTB", "ExtraToolsTB"};
// LoadState restores these dock sites and widens the vertical ones among them. SaveState stores
// them only when all four tool windows carry their expected object names.
const char* const kDockSites[] = {"LeftDockSite1", "LeftDockSite2", "RightDockSite", "CodeDockSite"};
// SaveState saves the placement of all four tool windows. LoadState restores all four, but only
// the inspector in a preview designer.
const char* const kToolDocks[] = {"InspectorDock", "DataTreeDock", "ReportTreeDock", "WatchDock"};

// The watch expressions are one line in the store: a line end is written as "\n" and a
// backslash as "\\", so that the escapes of a string in an expression come back as written.
// A backslash before any other character reads as itself, as earlier versions wrote it.
QString WatchListToStore(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // Each backslash is doubled, each line feed becomes a backslash and an "n", and each carriage
    // return is dropped. An expression holding the two characters \n inside a string literal is
    // stored as three: two backslashes and an "n".
    for (const QChar c : text) {
        if (c == u'\\')
            result += QStringLiteral("\\\\");
        else if (c == u'\n')
            result += QStringLiteral("\\n");
        else if (c != u'\r')
            result += c;
    }
    return result;
}

// Reverses WatchListToStore by reading escapes as pairs. A backslash and an "n" give a line end,
// two backslashes give one. Any other character, including a backslash before any other character,
// is copied as it is.
QString WatchListFromStore(const QString& stored)
{
    QString result;
    result.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // At the last position next is a null QChar, so a trailing lone backslash falls to the
        // else branch and is kept.
        const QChar next = i + 1 < stored.size() ? stored[i + 1] : QChar();
        if (stored[i] == u'\\' && (next == u'n' || next == u'\\')) {
            result += next == u'n' ? QChar(u'\n') : next;
            // Skips the pair's second character, so two backslashes followed by "n" read as a
            // backslash then a plain "n", not as a line end.
            ++i;
        } else {
            result += stored[i];
        }
    }
    return result;
}

// What a table row sets. A Hint becomes a tool tip, a Caption becomes a text or title, and a
// Filter becomes a dynamic property on the form named by the target.
enum class LocalizeKind { Hint, Caption, Filter };

// The numbered texts of the designer window and what each one names.
struct LocalizeRow {
    // Resource text number passed to GetResourceTextById.
    int number;
    LocalizeKind kind;
    // Object name that Localize resolves through Action, Control or findChild, or uses as a
    // property name for Filter rows.
    const char* target;
};
// Localize applies the rows in this order. Number 2475 is not in the table: Localize and
// BuildLanguageMenu use it directly for the language menu's title.
constexpr LocalizeRow kLocalizeTable[] = {
    {2300, LocalizeKind::Hint, "OpenScriptB"},
    {2301, LocalizeKind::Hint, "SaveScriptB"},
    {2302, LocalizeKind::Hint, "RunScriptB"},
    {2303, LocalizeKind::Hint, "StepScriptB"},
    {2304, LocalizeKind::Hint, "StopScriptB"},
    {2305, LocalizeKind::Hint, "EvaluateB"},
    {2306, LocalizeKind::Caption, "LangL"},
    {2307, LocalizeKind::Caption, "AlignTB"},
    {2308, LocalizeKind::Hint, "AlignLeftsB"},
    {2309, LocalizeKind::Hint, "AlignHorzCentersB"},
    {2310, LocalizeKind::Hint, "AlignRightsB"},
    {2311, LocalizeKind::Hint, "AlignTopsB"},
    {2312, LocalizeKind::Hint, "AlignVertCentersB"},
    {2313, LocalizeKind::Hint, "AlignBottomsB"},
    {2314, LocalizeKind::Hint, "SpaceHorzB"},
    {2315, LocalizeKind::Hint, "SpaceVertB"},
    {2316, LocalizeKind::Hint, "CenterHorzB"},
    {2317, LocalizeKind::Hint, "CenterVertB"},
    {2318, LocalizeKind::Hint, "SameWidthB"},
    {2319, LocalizeKind::Hint, "SameHeightB"},
    {2320, LocalizeKind::Caption, "TextTB"},
    {2321, LocalizeKind::Hint, "StyleCB"},
    {2322, LocalizeKind::Hint, "FontNameCB"},
    {2323, LocalizeKind::Hint, "FontSizeCB"},
    {2324, LocalizeKind::Hint, "BoldB"},
    {2325, LocalizeKind::Hint, "ItalicB"},
    {2326, LocalizeKind::Hint, "UnderlineB"},
    {2327, LocalizeKind::Hint, "FontColorB"},
    {2328, LocalizeKind::Hint, "HighlightB"},
    {2329, LocalizeKind::Hint, "RotateB"},
    {2330, LocalizeKind::Hint, "TextAlignLeftB"},
    {2331, LocalizeKind::Hint, "TextAlignCenterB"},
    {2332, LocalizeKind::Hint, "TextAlignRightB"},
    {2333, LocalizeKind::Hint, "TextAlignBlockB"},
    {2334, LocalizeKind::Hint, "TextAlignTopB"},
    {2335, LocalizeKind::Hint, "TextAlignMiddleB"},
    {2336, LocalizeKind::Hint, "TextAlignBottomB"},
    {2337, LocalizeKind::Caption, "FrameTB"},
    {2338, LocalizeKind::Hint, "FrameTopB"},
    {2339, LocalizeKind::Hint, "FrameBottomB"},
    {2340, LocalizeKind::Hint, "FrameLeftB"},
    {2341, LocalizeKind::Hint, "FrameRightB"},
    {2342, LocalizeKind::Hint, "FrameAllB"},
    {2343, LocalizeKind::Hint, "FrameNoB"},
    {2344, LocalizeKind::Hint, "ShadowB"},
    {2345, LocalizeKind::Hint, "FillColorB"},
    {2346, LocalizeKind::Hint, "FrameColorB"},
    {2347, LocalizeKind::Hint, "FrameStyleB"},
    {2348, LocalizeKind::Hint, "FrameWidthCB"},
    {2349, LocalizeKind::Caption, "StandardTB"},
    {2350, LocalizeKind::Hint, "NewB"},
    {2351, LocalizeKind::Hint, "OpenB"},
    {2352, LocalizeKind::Hint, "SaveB"},
    {2353, LocalizeKind::Hint, "PreviewB"},
    {2354, LocalizeKind::Hint, "NewPageB"},
    {2355, LocalizeKind::Hint, "NewDialogB"},
    {2356, LocalizeKind::Hint, "DeletePageB"},
    {2357, LocalizeKind::Hint, "PageSettingsB"},
    {2358, LocalizeKind::Hint, "VariablesB"},
    {2359, LocalizeKind::Hint, "CutB"},
    {2360, LocalizeKind::Hint, "CopyB"},
    {2361, LocalizeKind::Hint, "PasteB"},
    {2363, LocalizeKind::Hint, "UndoB"},
    {2364, LocalizeKind::Hint, "RedoB"},
    {2365, LocalizeKind::Hint, "GroupB"},
    {2366, LocalizeKind::Hint, "UngroupB"},
    {2367, LocalizeKind::Hint, "ShowGridB"},
    {2368, LocalizeKind::Hint, "AlignToGridB"},
    {2369, LocalizeKind::Hint, "SetToGridB"},
    {2370, LocalizeKind::Hint, "ScaleCB"},
    {2371, LocalizeKind::Caption, "ExtraToolsTB"},
    {2372, LocalizeKind::Hint, "ObjectSelectB"},
    {2373, LocalizeKind::Hint, "HandToolB"},
    {2374, LocalizeKind::Hint, "ZoomToolB"},
    {2375, LocalizeKind::Hint, "TextToolB"},
    {2376, LocalizeKind::Hint, "FormatToolB"},
    {2377, LocalizeKind::Hint, "ObjectBandB"},
    {2378, LocalizeKind::Caption, "FileMenu"},
    {2379, LocalizeKind::Caption, "EditMenu"},
    {2380, LocalizeKind::Caption, "FindCmd"},
    {2381, LocalizeKind::Caption, "FindNextCmd"},
    {2382, LocalizeKind::Caption, "ReplaceCmd"},
    {2383, LocalizeKind::Caption, "ReportMenu"},
    {2384, LocalizeKind::Caption, "ReportDataCmd"},
    {2385, LocalizeKind::Caption, "ReportOptionsCmd"},
    {2386, LocalizeKind::Caption, "ReportStylesCmd"},
    {2387, LocalizeKind::Caption, "ViewMenu"},
    {2388, LocalizeKind::Caption, "ToolbarsCmd"},
    {2389, LocalizeKind::Caption, "StandardTBCmd"},
    {2390, LocalizeKind::Caption, "TextTBCmd"},
    {2391, LocalizeKind::Caption, "FrameTBCmd"},
    {2392, LocalizeKind::Caption, "AlignTBCmd"},
    {2393, LocalizeKind::Caption, "ExtraTBCmd"},
    {2394, LocalizeKind::Caption, "InspectorTBCmd"},
    {2395, LocalizeKind::Caption, "DataTreeTBCmd"},
    {2396, LocalizeKind::Caption, "ReportTreeTBCmd"},
    {2397, LocalizeKind::Caption, "ShowRulersCmd"},
    {2398, LocalizeKind::Caption, "ShowGuidesCmd"},
    {2399, LocalizeKind::Caption, "DeleteGuidesCmd"},
    {2400, LocalizeKind::Caption, "OptionsCmd"},
    {2401, LocalizeKind::Caption, "HelpMenu"},
    {2402, LocalizeKind::Caption, "HelpContentsCmd"},
    {2403, LocalizeKind::Caption, "AboutCmd"},
    {2404, LocalizeKind::Caption, "TabOrderMI"},
    {2405, LocalizeKind::Caption, "UndoCmd"},
    {2406, LocalizeKind::Caption, "RedoCmd"},
    {2407, LocalizeKind::Caption, "CutCmd"},
    {2408, LocalizeKind::Caption, "CopyCmd"},
    {2409, LocalizeKind::Caption, "PasteCmd"},
    {2410, LocalizeKind::Caption, "GroupCmd"},
    {2411, LocalizeKind::Caption, "UngroupCmd"},
    {2412, LocalizeKind::Caption, "DeleteCmd"},
    {2413, LocalizeKind::Caption, "DeletePageCmd"},
    {2414, LocalizeKind::Caption, "SelectAllCmd"},
    {2415, LocalizeKind::Caption, "EditCmd"},
    {2416, LocalizeKind::Caption, "BringToFrontCmd"},
    {2417, LocalizeKind::Caption, "SendToBackCmd"},
    {2418, LocalizeKind::Caption, "NewItemCmd"},
    {2419, LocalizeKind::Caption, "NewReportCmd"},
    {2420, LocalizeKind::Caption, "NewPageCmd"},
    {2421, LocalizeKind::Caption, "NewDialogCmd"},
    {2422, LocalizeKind::Caption, "OpenCmd"},
    {2423, LocalizeKind::Caption, "SaveCmd"},
    {2424, LocalizeKind::Caption, "SaveAsCmd"},
    {2425, LocalizeKind::Caption, "VariablesCmd"},
    {2426, LocalizeKind::Caption, "PageSettingsCmd"},
    {2427, LocalizeKind::Caption, "PreviewCmd"},
    {2428, LocalizeKind::Caption, "ExitCmd"},
    {2429, LocalizeKind::Caption, "ReportTitleMI"},
    {2430, LocalizeKind::Caption, "ReportSummaryMI"},
    {2431, LocalizeKind::Caption, "PageHeaderMI"},
    {2432, LocalizeKind::Caption, "PageFooterMI"},
    {2433, LocalizeKind::Caption, "HeaderMI"},
    {2434, LocalizeKind::Caption, "FooterMI"},
    {2435, LocalizeKind::Caption, "MasterDataMI"},
    {2436, LocalizeKind::Caption, "DetailDataMI"},
    {2437, LocalizeKind::Caption, "SubdetailDataMI"},
    {2438, LocalizeKind::Caption, "Data4levelMI"},
    {2439, LocalizeKind::Caption, "Data5levelMI"},
    {2440, LocalizeKind::Caption, "Data6levelMI"},
    {2441, LocalizeKind::Caption, "GroupHeaderMI"},
    {2442, LocalizeKind::Caption, "GroupFooterMI"},
    {2443, LocalizeKind::Caption, "ChildMI"},
    {2444, LocalizeKind::Caption, "ColumnHeaderMI"},
    {2445, LocalizeKind::Caption, "ColumnFooterMI"},
    {2446, LocalizeKind::Caption, "OverlayMI"},
    {2447, LocalizeKind::Caption, "VerticalbandsMI"},
    {2448, LocalizeKind::Caption, "HeaderMI1"},
    {2449, LocalizeKind::Caption, "FooterMI1"},
    {2450, LocalizeKind::Caption, "MasterDataMI1"},
    {2451, LocalizeKind::Caption, "DetailDataMI1"},
    {2452, LocalizeKind::Caption, "SubdetailDataMI1"},
    {2453, LocalizeKind::Caption, "GroupHeaderMI1"},
    {2454, LocalizeKind::Caption, "GroupFooterMI1"},
    {2455, LocalizeKind::Caption, "ChildMI1"},
    {2456, LocalizeKind::Caption, "R0MI"},
    {2457, LocalizeKind::Caption, "R45MI"},
    {2458, LocalizeKind::Caption, "R90MI"},
    {2459, LocalizeKind::Caption, "R180MI"},
    {2460, LocalizeKind::Caption, "R270MI"},
    {2461, LocalizeKind::Hint, "FontB"},
    {2462, LocalizeKind::Caption, "BoldMI"},
    {2463, LocalizeKind::Caption, "ItalicMI"},
    {2464, LocalizeKind::Caption, "UnderlineMI"},
    {2465, LocalizeKind::Caption, "SuperScriptMI"},
    {2466, LocalizeKind::Caption, "SubScriptMI"},
    {2467, LocalizeKind::Caption, "CondensedMI"},
    {2468, LocalizeKind::Caption, "WideMI"},
    {2469, LocalizeKind::Caption, "N12cpiMI"},
    {2470, LocalizeKind::Caption, "N15cpiMI"},
    {2471, LocalizeKind::Filter, "OpenDialog"},
    {2472, LocalizeKind::Filter, "OpenScriptDialog"},
    {2473, LocalizeKind::Filter, "SaveScriptDialog"},
    {2474, LocalizeKind::Caption, "ConnectionsMI"},
    {2476, LocalizeKind::Hint, "BreakPointB"},
    {2477, LocalizeKind::Hint, "RunToCursorB"},
    {2478, LocalizeKind::Caption, "AddChildMI"},
};

// Splits stored comma text into lines through ScriptStringList. LoadState uses it for the
// recent-file list, and CommaText below is its writing counterpart.
QStringList ParseCommaText(const QString& text)
{
    ScriptStringList list;
    list.SetCommaText(text);
    return list.Lines();
}

// Joins lines into comma text through the same ScriptStringList class. SaveState quotes the result
// further when the store is a file.
QString CommaText(const QStringList& lines)
{
    ScriptStringList list;
    list.SetLines(lines);
    return list.CommaText();
}

} // namespace

// Built-in settings as ini text with ";" in place of line ends. It holds no Scale key, and
// LoadState uses that absence to tell these settings from a person's own. Sections match the names
// LoadState and SaveState use: the form sections, ToolBar4.* for bars and Dock4.* for sites.
QString TrpDesignerForm::DefaultSettingsText()
{
    return QStringLiteral(
        "[Form4.TrpObjectInspector];Width=159;SplitPos=75;Split1Pos=65;Dock4=LeftDockSite2;"
        "[Form4.TrpDesignerForm];EditAfterInsert=1;Maximized=1;"
        "[Form4.TrpDataTreeForm];Width=143;Dock4=RightDockSite;"
        "[Form4.TrpReportTreeForm];Width=159;Dock4=LeftDockSite2;"
        "[Form4.TrpWatchForm];Height=100;Dock4=CodeDockSite;"
        "[ToolBar4.StandardTB];Float=0;Visible=1;Left=0;Top=0;Width=576;Height=27;Dock4=DockTop;"
        "[ToolBar4.TextTB];Float=0;Visible=1;Left=0;Top=27;Width=651;Height=27;Dock4=DockTop;"
        "[ToolBar4.FrameTB];Float=0;Visible=1;Left=651;Top=27;Width=305;Height=27;Dock4=DockTop;"
        "[ToolBar4.AlignTB];Visible=0;"
        "[ToolBar4.ExtraToolsTB];Visible=0;"
        "[Dock4.LeftDockSite2];Width=160;"
        "[Dock4.RightDockSite];Width=160");
}

namespace {

// Builds a text ini store from the built-in settings. Every ";" becomes a line end, so
// "[Dock4.RightDockSite];Width=160" becomes two lines: a section header and its key. A value
// holding ";" would be split the same way.
std::unique_ptr<TrpIniFile> DefaultStore()
{
    QString text = TrpDesignerForm::DefaultSettingsText();
    text.replace(u';', QStringLiteral("\n"));
    return CreateTextIniFile(text);
}

} // namespace

// Uses the report's ini store unless the caller asks for the defaults. The defaults are also used
// when Scale reads 0, which is what an absent key gives with this default, or when WorkspaceColor
// is stored as 0.
void TrpDesignerForm::RestoreState(bool restoreDefault, bool restoreMainForm)
{
    std::unique_ptr<TrpIniFile> store = Report()->GetIniFile();
    if (restoreDefault || store->ReadFloat(kSection, QStringLiteral("Scale"), 0) == 0 ||
        store->ReadInteger(kSection, QStringLiteral("WorkspaceColor"), kClWindow) == 0)
        store = DefaultStore();
    // If loading the stored settings throws a std::exception, the whole load runs again on the
    // defaults. An exception from that second run reaches the caller.
    try {
        LoadState(*store, restoreMainForm);
    } catch (const std::exception&) {
        // Damaged settings: the defaults once more.
        store = DefaultStore();
        LoadState(*store, restoreMainForm);
    }
}

// With restoreMainForm, only the main window's placement is restored and nothing else. Otherwise
// the order is: inspector splitters, view and grid settings, fonts, workspace options and the
// watch list, then tool window and tool bar placement, tool bar rows, dock sites, and finally the
// size corrections and the watch dock.
void TrpDesignerForm::LoadState(TrpIniFile& store, bool restoreMainForm)
{
    if (restoreMainForm) {
        RestoreFormPlacement(store, *this, *this);
        return;
    }
    // A person's own settings carry the scale; the built-in ones do not, and their border
    // position was measured for narrower window fonts than this system has, so the inspector
    // then fits its name column to the names.
    const bool ownSettings = store.ReadFloat(kSection, QStringLiteral("Scale"), 0) != 0;
    // This is the inspector's width before any placement is restored below, so the split position
    // is bounded against the current width.
    const int inspectorWidth = FInspector->width();
    int splitPos = store.ReadInteger(kInspectorSection, QStringLiteral("SplitPos"), inspectorWidth / 2);
    // For example, with a width of 200 a stored 195 exceeds 190 and becomes 100. A missing key
    // already reads as half the width.
    if (splitPos > inspectorWidth - 10)
        splitPos = inspectorWidth / 2;
    if (ownSettings)
        FInspector->SetSplitterPos(splitPos);
    else
        FInspector->FitSplitterToNames();
    int split1Pos = store.ReadInteger(kInspectorSection, QStringLiteral("Split1Pos"), 65);
    // Values under 10 fall back to 65, the same value as the read default.
    if (split1Pos < 10)
        split1Pos = 65;
    FInspector->SetSplitter1Pos(split1Pos);

    // Numbers a settings file edited by hand may hold beyond their fields' ranges fall back to
    // the defaults: a grid step of 1e300 would round every band onto one top.
    using DesignerFields::Sound;
    SetScale(Sound(store.ReadFloat(kSection, QStringLiteral("Scale"), 1), DesignerFields::kScale, 1));
    SetShowGrid(store.ReadBool(kSection, QStringLiteral("ShowGrid"), true));
    SetGridAlign(store.ReadBool(kSection, QStringLiteral("GridAlign"), true));
    SetShowRulers(store.ReadBool(kSection, QStringLiteral("ShowRulers"), true));
    SetShowGuides(store.ReadBool(kSection, QStringLiteral("ShowGuides"), true));
    // The fallback doubles as the value read when the key is absent and as the result when the
    // read value is out of range.
    const auto grid = [&](const char* key, NumberRange range, double fallback) {
        return Sound(store.ReadFloat(kSection, QString::fromLatin1(key), fallback), range, fallback);
    };
    // One grid step per unit kind, each with its own range: centimetres, inches, pixels and dialog
    // units.
    FGridSize1 = grid("Grid1", DesignerFields::kGridCM, 0.1);
    FGridSize2 = grid("Grid2", DesignerFields::kGridInches, 0.1);
    FGridSize3 = grid("Grid3", DesignerFields::kGridPixels, 4);
    FGridSize4 = grid("Grid4", DesignerFields::kGridDialog, 4);
    const int units = store.ReadInteger(kSection, QStringLiteral("Units"), 0);
    // Any stored integer outside duCM to duChars, such as -1 or 99, gives duCM. FOldUnits keeps
    // the loaded units, and SaveState copies them back into FUnits before writing.
    SetUnits(units >= duCM && units <= duChars ? static_cast<TrpDesignerUnits>(units) : duCM);
    FOldUnits = FUnits;
    FScriptFontName = store.ReadString(kSection, QStringLiteral("ScriptFontName"), QStringLiteral("Courier New"));
    FScriptFontSize = static_cast<int>(
        Sound(store.ReadInteger(kSection, QStringLiteral("ScriptFontSize"), 10), DesignerFields::kEditorFontSize, 10));
    QFont scriptFont(FScriptFontName);
    // setPointSize needs a positive size, so the size is raised to at least 1 here.
    scriptFont.setPointSize(std::max(1, FScriptFontSize));
    FCodeWindow->SetEditorFont(scriptFont);
    MemoFontName = store.ReadString(kSection, QStringLiteral("MemoFontName"), QStringLiteral("Arial"));
    MemoFontSize = static_cast<int>(
        Sound(store.ReadInteger(kSection, QStringLiteral("MemoFontSize"), 10), DesignerFields::kEditorFontSize, 10));
    UseObjectFont = store.ReadBool(kSection, QStringLiteral("UseObjectFont"), true);
    SetWorkspaceColor(store.ReadInteger(kSection, QStringLiteral("WorkspaceColor"), kClWindow));
    SetToolsColor(store.ReadInteger(kSection, QStringLiteral("ToolsColor"), kClWindow));
    SetGridLCD(store.ReadBool(kSection, QStringLiteral("GridLCD"), false));
    FEditAfterInsert = store.ReadBool(kSection, QStringLiteral("EditAfterInsert"), false);
    FRecentFiles = ParseCommaText(store.ReadString(kSection, QStringLiteral("RecentFiles"), QString()));
    // The workspace's own settings: it lays the bands out and draws them by these.
    SetFreeBands(store.ReadBool(kSection, QStringLiteral("FreeBands"), false));
    SetBandsGap(static_cast<int>(
        Sound(store.ReadInteger(kSection, QStringLiteral("BandsGap"), 4), DesignerFields::kBandsGap, 4)));
    SetShowBandCaptions(store.ReadBool(kSection, QStringLiteral("ShowBandCaptions"), true));
    FDropFields = store.ReadBool(kSection, QStringLiteral("DropFields"), true);
    FShowStartup = store.ReadBool(kSection, QStringLiteral("ShowStartup"), true);
    // Read through WatchListFromStore, the reverse of the escaping that SaveState applies to the
    // same key.
    FWatchList->SetWatchesText(WatchListFromStore(store.ReadString(kSection, QStringLiteral("WatchList"), QString())));

    // The inspector's placement is restored in every designer, the other three tool windows only
    // in the full designer.
    RestoreFormPlacement(store, *Dock(QStringLiteral("InspectorDock")), *this);
    if (!IsPreviewDesigner()) {
        RestoreFormPlacement(store, *Dock(QStringLiteral("DataTreeDock")), *this);
        RestoreFormPlacement(store, *Dock(QStringLiteral("ReportTreeDock")), *this);
        RestoreFormPlacement(store, *Dock(QStringLiteral("WatchDock")), *this);
    }
    // Each bar takes its stored placement first. ArrangeToolBarRows then regroups the bars in the
    // top area into rows by their stored tops.
    for (const char* name : kToolBars)
        RestoreToolbarPlacement(store, *ToolBar(QString::fromLatin1(name)), *this);
    ArrangeToolBarRows();
    if (!IsPreviewDesigner()) {
        for (const char* name : kDockSites)
            RestoreDockSitePlacement(store, *DockSite(QString::fromLatin1(name)));
    }
    // Without a restored layout (none stored, or a preview designer's) the inspector takes the
    // larger part of its site.
    if (IsPreviewDesigner() || !store.ValueExists(QStringLiteral("Dock4.LeftDockSite2"), QStringLiteral("Data2005"))) {
        QDockWidget* inspector = Dock(QStringLiteral("InspectorDock"));
        QDockWidget* tree = Dock(QStringLiteral("ReportTreeDock"));
        // Only when both windows are docked in the same site (a null host means not docked). Sizes
        // of 600 and 300 give the inspector about two thirds of the site's height.
        if (HostDockSite(*inspector, *this) != nullptr && HostDockSite(*inspector, *this) == HostDockSite(*tree, *this))
            resizeDocks({inspector, tree}, {600, 300}, Qt::Vertical);
    }
    // Side windows no layout of a person's placed (a preview designer restores none, the
    // built-in one was measured for narrower fonts) open at the inspector's own width at least,
    // so that names and values stay readable.
    if (!ownSettings || IsPreviewDesigner()) {
        for (const char* name : kDockSites) {
            TrpDockSite* site = DockSite(QString::fromLatin1(name));
            // Only vertical sites holding docked windows are widened. A site at 160 grows to 220,
            // while one at 300 keeps its size.
            if (site->IsVertical() && !site->DockedClients().empty())
                site->SetSize(std::max(site->Size(), kToolWindowWidth));
        }
    }
    // The watch list stays visible, under the script editor.
    QDockWidget* watch = Dock(QStringLiteral("WatchDock"));
    // The watch dock is docked back into the code site on every load, whatever placement was
    // restored for it.
    DockSite(QStringLiteral("CodeDockSite"))->Dock(watch);
    watch->show();
}

// Tops and lefts come from each bar's placedTop and placedLeft properties. A bar without them
// reads 0, since toInt of an invalid QVariant is 0. Only bars in the top area take part.
void TrpDesignerForm::ArrangeToolBarRows()
{
    // Rows from the stored tops: bars of one row in the order of their lefts.
    struct Placed {
        QToolBar* bar;
        int top;
        int left;
    };
    std::vector<Placed> top;
    for (const char* name : kToolBars) {
        QToolBar* bar = ToolBar(QString::fromLatin1(name));
        if (toolBarArea(bar) == Qt::TopToolBarArea)
            top.push_back({bar, bar->property("placedTop").toInt(), bar->property("placedLeft").toInt()});
    }
    // Example with the built-in tops and lefts: StandardTB 0/0, TextTB 27/0, FrameTB 27/651. This
    // gives StandardTB alone, then a row of TextTB and FrameTB.
    std::stable_sort(top.begin(), top.end(), [](const Placed& a, const Placed& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    int lastTop = 0;
    bool first = true;
    for (const Placed& placed : top) {
        // Visibility is taken before re-adding and set back afterwards, so moving a bar does not
        // change whether it shows.
        const bool visible = !placed.bar->isHidden();
        // Removes any break left from an earlier arrangement, so breaks do not pile up between
        // bars.
        removeToolBarBreak(placed.bar);
        addToolBar(Qt::TopToolBarArea, placed.bar);
        // A break goes before the first bar of each new row. The first bar never gets one, so no
        // empty row opens above it.
        if (!first && placed.top != lastTop)
            insertToolBarBreak(placed.bar);
        placed.bar->setVisible(visible);
        lastTop = placed.top;
        first = false;
    }
}

void TrpDesignerForm::SaveState()
{
    // Nothing is saved for a preview designer, or when the workspace color is 0, the same value
    // RestoreState rejects when reading.
    if (IsPreviewDesigner() || FWorkspaceColor == 0)
        return;
    std::unique_ptr<TrpIniFile> store = Report()->GetIniFile();
    if (!Report()->IniFile.startsWith(QLatin1String("\\Software\\"))) {
        const QFileInfo file(Report()->IniFile);
        if (!QDir().mkpath(file.absolutePath()))
            return;
    }
    store->WriteInteger(kInspectorSection, QStringLiteral("SplitPos"), FInspector->SplitterPos());
    store->WriteInteger(kInspectorSection, QStringLiteral("Split1Pos"), FInspector->Splitter1Pos());
    store->WriteFloat(kSection, QStringLiteral("Scale"), FScale);
    store->WriteBool(kSection, QStringLiteral("ShowGrid"), FShowGrid);
    store->WriteBool(kSection, QStringLiteral("GridAlign"), FGridAlign);
    store->WriteBool(kSection, QStringLiteral("ShowRulers"), FShowRulers);
    store->WriteBool(kSection, QStringLiteral("ShowGuides"), FShowGuides);
    store->WriteFloat(kSection, QStringLiteral("Grid1"), FGridSize1);
    store->WriteFloat(kSection, QStringLiteral("Grid2"), FGridSize2);
    store->WriteFloat(kSection, QStringLiteral("Grid3"), FGridSize3);
    store->WriteFloat(kSection, QStringLiteral("Grid4"), FGridSize4);
    // Puts back the units as loaded, so the value written is FOldUnits rather than the units in
    // use now.
    FUnits = FOldUnits;
    store->WriteInteger(kSection, QStringLiteral("Units"), FUnits);
    store->WriteString(kSection, QStringLiteral("ScriptFontName"), FScriptFontName);
    store->WriteInteger(kSection, QStringLiteral("ScriptFontSize"), FScriptFontSize);
    store->WriteString(kSection, QStringLiteral("MemoFontName"), MemoFontName);
    store->WriteInteger(kSection, QStringLiteral("MemoFontSize"), MemoFontSize);
    store->WriteBool(kSection, QStringLiteral("UseObjectFont"), UseObjectFont);
    store->WriteInteger(kSection, QStringLiteral("WorkspaceColor"), FWorkspaceColor);
    store->WriteInteger(kSection, QStringLiteral("ToolsColor"), FToolsColor);
    store->WriteBool(kSection, QStringLiteral("GridLCD"), FGridLCD);
    store->WriteBool(kSection, QStringLiteral("EditAfterInsert"), FEditAfterInsert);
    store->WriteBool(kSection, QStringLiteral("LocalizedOI"), FLocalizedOI);
    const QString recent = CommaText(FRecentFiles);
    const bool iniFile = !Report()->IniFile.startsWith(QLatin1String("\\Software\\"));
    // A file store gets the comma text wrapped in double quotes and the registry gets it bare.
    // Recent files a.rpt and b.rpt would be written as a quoted comma text in a file.
    store->WriteString(kSection, QStringLiteral("RecentFiles"), iniFile ? u'"' + recent + u'"' : recent);
    store->WriteBool(kSection, QStringLiteral("FreeBands"), FFreeBands);
    store->WriteInteger(kSection, QStringLiteral("BandsGap"), FBandsGap);
    store->WriteBool(kSection, QStringLiteral("ShowBandCaptions"), FShowBandCaptions);
    store->WriteBool(kSection, QStringLiteral("DropFields"), FDropFields);
    store->WriteBool(kSection, QStringLiteral("ShowStartup"), FShowStartup);
    // Escaped onto one line by WatchListToStore, so line ends in the watch list do not break the
    // store's own lines.
    store->WriteString(kSection, QStringLiteral("WatchList"), WatchListToStore(FWatchList->WatchesText()));

    // The main window first, then the four tool windows, then the tool bars; the dock sites follow
    // only under the check below.
    SaveFormPlacement(*store, *this, *this);
    for (const char* name : kToolDocks)
        SaveFormPlacement(*store, *Dock(QString::fromLatin1(name)), *this);
    for (const char* name : kToolBars)
        SaveToolbarPlacement(*store, *ToolBar(QString::fromLatin1(name)), *this);
    // Dock site layouts are saved only when all four tool windows carry their standard object
    // names.
    if (FInspector->objectName() == QLatin1String("rpObjectInspector") &&
        FDataTree->objectName() == QLatin1String("rpDataTreeForm") &&
        FReportTree->objectName() == QLatin1String("rpReportTreeForm") &&
        FWatchList->objectName() == QLatin1String("rpWatchForm")) {
        for (const char* name : kDockSites)
            SaveDockSitePlacement(*store, *DockSite(QString::fromLatin1(name)));
    }
    // Called once, after all the writes above.
    store->UpdateFile();
}

// --- texts ---

void TrpDesignerForm::Localize()
{
    // Each row goes the same way. Filter rows become a form property. Otherwise an action of that
    // name takes the text, whatever the kind. Failing that, Hint rows set tool tips, and Caption
    // rows try a menu, a tool bar, a label and a child action in that order.
    TrpResources& resources = GetResourcesInstance();
    for (const LocalizeRow& row : kLocalizeTable) {
        const QString text = resources.GetResourceTextById(row.number);
        const QString target = QString::fromLatin1(row.target);
        if (row.kind == LocalizeKind::Filter) {
            // The property name is the row's target itself, set as a dynamic property on the form.
            setProperty(row.target, text);
            continue;
        }
        // Actions are looked up first, so a Hint row whose target is an action sets the action's
        // text, not its tool tip.
        if (QAction* action = Action(target)) {
            action->setText(text);
            continue;
        }
        if (row.kind == LocalizeKind::Hint) {
            // A button that runs a command takes its hint from the command whenever the
            // command's caption changes, so the hint goes onto the command itself: "Новый
            // отчет" stays the hint of the New button beside the menu's "Новый...".
            auto* button = qobject_cast<QToolButton*>(Control(target));
            if (button != nullptr && button->defaultAction() != nullptr)
                button->defaultAction()->setToolTip(text);
            // The control's own tool tip is set as well, whether or not it has a default action.
            if (QWidget* control = Control(target))
                control->setToolTip(text);
            continue;
        }
        // The first kind that matches wins. Tool bars take the text as their window title, and a
        // target matching none of these is left unchanged.
        if (auto* menu = findChild<QMenu*>(target)) {
            menu->setTitle(text);
        } else if (auto* bar = findChild<QToolBar*>(target)) {
            bar->setWindowTitle(text);
        } else if (auto* label = qobject_cast<QLabel*>(Control(target))) {
            label->setText(text);
        } else if (auto* item = findChild<QAction*>(target)) {
            item->setText(text);
        }
    }
    // The ToolbarsMI submenu copies the ToolbarsCmd text set in the loop, so this has to run after
    // the loop.
    if (QAction* toolbars = Action(QStringLiteral("ToolbarsCmd")))
        findChild<QMenu*>(QStringLiteral("ToolbarsMI"))->setTitle(toolbars->text());
    // The three tool window titles come from numbers outside the table. The watch window's title
    // is not set here.
    Dock(QStringLiteral("InspectorDock"))->setWindowTitle(resources.GetResourceTextById(2000));
    Dock(QStringLiteral("DataTreeDock"))->setWindowTitle(resources.GetResourceTextById(2100));
    Dock(QStringLiteral("ReportTreeDock"))->setWindowTitle(resources.GetResourceTextById(2200));
    // The language menu exists only after BuildLanguageMenu has found at least one language.
    if (FLanguageMenu != nullptr)
        FLanguageMenu->setTitle(resources.GetResourceTextById(2475));
}

// Rebuilds the language submenu at the end of the View menu, removing and deleting any earlier one
// first. The separator is added once and kept across rebuilds. The QActionGroup is owned by the
// menu, so the items are exclusive and go away with it.
void TrpDesignerForm::BuildLanguageMenu()
{
    platform::RegistryStore registry = platform::RegistryStore::CurrentUser();
    QString stored;
    if (registry.KeyExists(kResourcesKey))
        stored = QString::fromStdString(registry.ReadString(kResourcesKey, "Language", ""));
    const QStringList& languages = GetResourcesInstance().Languages();
    auto* view = findChild<QMenu*>(QStringLiteral("ViewMenu"));
    if (FLanguageMenu != nullptr) {
        view->removeAction(FLanguageMenu->menuAction());
        delete FLanguageMenu;
        FLanguageMenu = nullptr;
    }
    // With no languages, the old menu is gone and no new one is added, but a separator from an
    // earlier call remains.
    if (languages.isEmpty())
        return;
    if (FLanguageSeparator == nullptr) {
        FLanguageSeparator = view->addSeparator();
        FLanguageSeparator->setObjectName(QStringLiteral("LanguageSep"));
    }
    FLanguageMenu = view->addMenu(GetResourcesInstance().GetResourceTextById(2475));
    FLanguageMenu->setObjectName(QStringLiteral("LanguageMI"));
    auto* group = new QActionGroup(FLanguageMenu);
    for (const QString& language : languages) {
        QAction* item = FLanguageMenu->addAction(language);
        item->setCheckable(true);
        group->addAction(item);
        // The stored language is compared without regard to case. If none matches, or the registry
        // key is absent, no item starts checked.
        item->setChecked(language.compare(stored, Qt::CaseInsensitive) == 0);
        // Each click runs LangSelectClick for its own item through Guard.
        connect(item, &QAction::triggered, this, [this, item] { Guard([this, item] { LangSelectClick(item); }); });
    }
}

void TrpDesignerForm::LangSelectClick(QAction* item)
{
    item->setChecked(true);
    // The menu shows the file's name capitalised; file names here are case-sensitive, so the
    // file is found by its name compared without regard to case.
    const QDir folder(GetResourcesInstance().LanguagesFolder());
    // For example, the item "English" looks for "English.zrc". If the folder holds "english.zrc",
    // that file is used. With no match the unchanged path is used, and with several matches the
    // last one listed wins.
    const QString wanted = item->text() + QStringLiteral(".zrc");
    QString fileName = folder.filePath(wanted);
    for (const QString& entry : folder.entryList({QStringLiteral("*.zrc")}, QDir::Files)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            fileName = folder.filePath(entry);
    }
    // The new texts are loaded before Localize applies them. The choice is written back only if
    // the registry key already exists.
    GetResourcesInstance().LoadFromFile(fileName);
    Localize();
    platform::RegistryStore registry = platform::RegistryStore::CurrentUser();
    if (registry.KeyExists(kResourcesKey))
        registry.WriteString(kResourcesKey, "Language", item->text().toStdString());
}
