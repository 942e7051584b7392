/*
 * Tests the designer's standard component editors and property editors, the event-handler path
 * through a designer form, and the units option of a command-line tool. The StandardEditors
 * fixture builds a report with one page and a designer without a window whose design units each
 * test sets. Its helpers replace the selection, turn a component editor's context menu into
 * "tag=checked" strings, and run Execute. The EventHandlers fixture opens a real designer form
 * over a report whose script is written empty for a chosen language. Dialogs are answered by
 * callbacks queued on ModalScript, and painting is captured by a RecordingPaintDevice.
 */
#include "DialogTestSupport.h"
#include "RecordingPaintDevice.h"

#include "platform/Exceptions.h"
#include "report/core/PropertyRegistry.h"
#include "report/designer/rpDataBandEditor.h"
#include "report/designer/rpDesgn.h"
#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpDsgnEditors.h"
#include "report/designer/rpGroupEditor.h"
#include "report/designer/rpPictureEditor.h"
#include "report/engine/rpPictureCache.h"
#include "report/designer/rpMemoEditor.h"
#include "report/designer/rpScriptTemplates.h"
#include "report/designer/rpSynMemo.h"
#include "report/designer/rpSysMemoEditor.h"
#include "report/engine/rpDMPClass.h"
#include "report/engine/rpPrinter.h"
#include "report/model/rpPaperSizes.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpDsgnIntf.h"
#include "report/model/rpFont.h"
#include "report/model/ui/rpClass_dialogcontrol.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A designer without a window whose lengths show in the units a test sets.
class UnitsDesigner : public StandInDesigner, public ITrpDesignUnits {
public:
    using StandInDesigner::StandInDesigner;
    // Reads Units on every call, so a test can switch units between two reads of the same editor
    // and see the new units at once.
    std::optional<TrpDesignerUnits> DesignUnits() const override { return Units; }
    // Starts in centimetres; tests that need another unit assign it before reading values.
    TrpDesignerUnits Units = duCM;
};

// Finds the registered class for the object's script class, then the property by name. A missing
// class and a missing name both end in a thrown runtime_error, so a misspelled name fails the test
// instead of being dereferenced as null.
const PropertyInfo& Property(const ScriptObject& object, const char16_t* name)
{
    const RegisteredClass* cls = PropertyRegistry::Global().FindFor(object.ScriptClass());
    const PropertyInfo* info = cls != nullptr ? cls->Find(QStringView(name)) : nullptr;
    if (info == nullptr)
        throw std::runtime_error("no property");
    return *info;
}

// Builds a property editor of the given type for the designer and adds one object and its property
// as the edited target. The caller owns the editor and reads or writes the value through it.
template <class Editor>
std::unique_ptr<Editor> EditorOn(TrpCustomDesigner* designer, ScriptObject& object, const char16_t* name)
{
    auto editor = std::make_unique<Editor>(designer);
    editor->AddEdited(&object, &Property(object, name));
    return editor;
}

// A negative index means no entry matched and becomes "-". This keeps unregistered rows apart from
// entries whose EditorClass is empty, which is what the hidden-list test expects for properties
// that must not show.
QString EditorFor(const QString& type, const ScriptClassInfo* cls, const QString& name)
{
    const TrpPropertyEditorCollection& registry = GetPropertyEditorRegistry();
    const int entry = registry.GetPropertyEditor(type, cls, name);
    return entry < 0 ? QStringLiteral("-") : registry.Items(entry).EditorClass;
}

class StandardEditors : public testing::Test {
protected:
    // C formats make decimals use a point, which the expected strings below depend on. The page
    // and every component the tests create with new are given a parent and are not deleted here.
    void SetUp() override
    {
        DesignerRuntime::SetFormats(FormatSettings::C());
        page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        designer = std::make_unique<UnitsDesigner>(&report);
    }

    // Band editors read the designer's selection to build their menus, so each menu check selects
    // its band first.
    void Select(std::initializer_list<TrpComponent*> objects)
    {
        designer->SelectedObjects().clear();
        for (TrpComponent* object : objects)
            designer->SelectedObjects().emplace_back(object);
    }

    // The editor fills the supplied menu during GetMenuItems. Separators are skipped, and each
    // remaining action yields its data as the tag plus 1 or 0 for its check state. For example,
    // "10=0" is an unchecked action whose data is 10.
    QStringList Menu(TrpComponent* object)
    {
        QMenu menu;
        auto editor = GetComponentEditor(object, designer.get(), &menu);
        if (!editor)
            return {QStringLiteral("no editor")};
        editor->GetMenuItems();
        QStringList items;
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                items.append(QStringLiteral("%1=%2").arg(action->data().toInt()).arg(action->isChecked() ? 1 : 0));
        return items;
    }

    // No menu is passed because Execute needs only the tag and the new check state. A missing
    // editor and a refused change both give false.
    bool Execute(TrpComponent* object, int tag, bool checked)
    {
        auto editor = GetComponentEditor(object, designer.get(), nullptr);
        return editor != nullptr && editor->Execute(tag, checked);
    }

    // Members are destroyed in reverse order, so the designer goes first, before the report it was
    // built on, and ModalScript goes last.
    ModalScript modal;
    TrpReport report;
    TrpReportPage* page = nullptr;
    std::unique_ptr<UnitsDesigner> designer;
};

// --- registration

TEST_F(StandardEditors, ComponentEditorsByClassAndByNearestAncestor)
{
    // Each case pairs a component with the editor class expected for it. Classes without their own
    // entry get the editor of their nearest registered ancestor, as the shape view falls back to
    // the view editor.
    struct Case {
        TrpComponent* object;
        const char* editor;
    };
    const Case cases[] = {
        {page, "TrpPageEditor"},
        {new TrpMemoView(page), "TrpMemoEditor"},
        {new TrpSysMemoView(page), "TrpSysMemoEditor"},
        {new TrpDMPMemoView(page), "TrpMemoEditor"},
        {new TrpLineView(page), "TrpLineEditor"},
        {new TrpDMPLineView(page), "TrpLineEditor"},
        {new TrpPictureView(page), "TrpPictureEditor"},
        {new TrpShapeView(page), "TrpViewEditor"},
        {new TrpSubreport(page), "TrpSubreportEditor"},
        {new TrpReportTitle(page), "TrpBandEditor"},
        {new TrpReportSummary(page), "TrpBandEditor"},
        {new TrpChild(page), "TrpBandEditor"},
        {new TrpFooter(page), "TrpBandEditor"},
        {new TrpGroupFooter(page), "TrpBandEditor"},
        {new TrpMasterData(page), "TrpDataBandEditor"},
        {new TrpDetailData(page), "TrpDataBandEditor"},
        {new TrpHeader(page), "TrpHeaderEditor"},
        {new TrpPageHeader(page), "TrpPageHeaderEditor"},
        {new TrpPageFooter(page), "TrpPageFooterEditor"},
        {new TrpGroupHeader(page), "TrpGroupHeaderEditor"},
        {new TrpColumnHeader(page), "TrpColumnHeaderEditor"},
        {new TrpColumnFooter(page), "TrpColumnFooterEditor"},
        {new TrpOverlay(page), "TrpOverlayEditor"},
        {new TrpDMPPage(&report), "TrpPageEditor"},
    };
    for (const Case& c : cases) {
        auto editor = GetComponentEditor(c.object, designer.get(), nullptr);
        ASSERT_NE(editor, nullptr) << c.object->ClassName().toStdString();
        EXPECT_EQ(editor->ClassName(), QString::fromLatin1(c.editor)) << c.object->ClassName().toStdString();
    }
    // The report itself matches no entry, so no editor is made for it.
    EXPECT_EQ(GetComponentEditor(&report, designer.get(), nullptr), nullptr);

    // The registry holds the table in its order.
    QStringList entries;
    // Each row is written as "component class>editor class" so that the whole table can be
    // compared as strings.
    const TrpComponentEditorCollection& registry = GetComponentEditorRegistry();
    for (int i = 0; i < registry.Count(); ++i)
        entries.append(registry.Items(i).ComponentClass->Name + u'>' + registry.Items(i).ComponentEditor);
    const QStringList table{
        "TrpReportPage>TrpPageEditor",         "TrpView>TrpViewEditor",
        "TrpMemoView>TrpMemoEditor",           "TrpSysMemoView>TrpSysMemoEditor",
        "TrpDMPMemoView>TrpMemoEditor",        "TrpLineView>TrpLineEditor",
        "TrpDMPLineView>TrpLineEditor",        "TrpPictureView>TrpPictureEditor",
        "TrpBand>TrpBandEditor",               "TrpDataBand>TrpDataBandEditor",
        "TrpHeader>TrpHeaderEditor",           "TrpPageHeader>TrpPageHeaderEditor",
        "TrpPageFooter>TrpPageFooterEditor",   "TrpGroupHeader>TrpGroupHeaderEditor",
        "TrpColumnHeader>TrpColumnHeaderEditor", "TrpColumnFooter>TrpColumnFooterEditor",
        "TrpOverlay>TrpOverlayEditor",         "TrpDialogControl>TrpDialogControlEditor",
        "TrpSubreport>TrpSubreportEditor"};
    // Other entries may come before the table, but its 19 rows must follow one another in this
    // order, starting where the first one is found.
    const qsizetype first = entries.indexOf(table.first());
    ASSERT_GE(first, 0);
    EXPECT_EQ(entries.mid(first, table.size()), table);
}

TEST_F(StandardEditors, PropertyEditorsByTypeClassAndName)
{
    struct Case {
        const char* type;
        const ScriptClassInfo* cls;
        const char* name;
        const char* editor;
    };
    // Matches are made by type, by class and by name. The TBitmap row uses an arbitrary name to
    // show that the type alone picks the bitmap editor.
    const Case cases[] = {
        {"Extended", &TrpMemoView::Class(), "Left", "TrpLocSizeXProperty"},
        {"Extended", &TrpBand::Class(), "Top", "TrpLocSizeYProperty"},
        {"Extended", &TrpMasterData::Class(), "Width", "TrpLocSizeXProperty"},
        {"Extended", &TrpLineView::Class(), "Height", "TrpLocSizeYProperty"},
        {"Extended", &TrpReportPage::Class(), "PaperWidth", "TrpPaperXProperty"},
        {"Extended", &TrpDMPPage::Class(), "PaperHeight", "TrpPaperYProperty"},
        {"Extended", &TrpReportPage::Class(), "LeftMargin", "TrpPaperXProperty"},
        {"Extended", &TrpReportPage::Class(), "RightMargin", "TrpPaperXProperty"},
        {"Extended", &TrpReportPage::Class(), "TopMargin", "TrpPaperYProperty"},
        {"Extended", &TrpReportPage::Class(), "BottomMargin", "TrpPaperYProperty"},
        {"Integer", &TrpReportPage::Class(), "PaperSize", "TrpPaperProperty"},
        {"TrpNotifyEvent", &TrpMemoView::Class(), "OnBeforePrint", "TrpEventProperty"},
        {"Boolean", &TrpMemoView::Class(), "WordWrap", "TrpBooleanProperty"},
        {"TrpFrame", &TrpMemoView::Class(), "Frame", "TrpFrameProperty"},
        {"TPicture", &TrpPictureView::Class(), "Picture", "TrpPictureProperty"},
        {"TBitmap", &TrpPictureView::Class(), "Anything", "TrpBitmapProperty"},
        {"TrpDataSet", &TrpMasterData::Class(), "DataSet", "TrpDataSetProperty"},
        {"String", &TrpMemoView::Class(), "DataField", "TrpDataFieldProperty"},
        {"TStrings", &TrpMemoView::Class(), "Lines", "TrpStringsProperty"},
        {"TWideStrings", &TrpSysMemoView::Class(), "Memo", "TrpMemoProperty"},
        {"TBrushStyle", &TrpShapeView::Class(), "BrushStyle", "TrpBrushProperty"},
        {"TrpFrameStyle", &TrpFrameLine::Class(), "Style", "TrpFrameStyleProperty"},
        // A class and a name match whatever the type: the display format is a nested object.
        {"TrpFormat", &TrpMemoView::Class(), "DisplayFormat", "TrpDisplayFormatProperty"},
        {"TrpFormat", &TrpDMPMemoView::Class(), "DisplayFormat", "TrpDisplayFormatProperty"},
        {"String", &TrpMemoView::Class(), "Style", "TrpStyleProperty"},
        {"Extended", &TrpMasterData::Class(), "ColumnWidth", "TrpLocSizeXProperty"},
        {"Extended", &TrpDataBand::Class(), "ColumnGap", "TrpLocSizeXProperty"},
        {"String", &TrpPrintOptions::Class(), "Printer", "TrpPrinterProperty"},
        {"Integer", &TrpPrintOptions::Class(), "PrintOnSheet", "TrpPaperProperty"},
        {"Extended", &TrpMemoView::Class(), "NextCrossGap", "TrpLocSizeXProperty"},
        {"Extended", &TrpReportPage::Class(), "AddWidth", "TrpLocSizeXProperty"},
        {"Extended", &TrpReportPage::Class(), "AddHeight", "TrpLocSizeYProperty"},
        // Not registered: the default of the kind decides.
        {"Extended", &TrpMemoView::Class(), "GapX", "-"},
        {"String", &TrpSysMemoView::Class(), "Style", "-"},
    };
    // On failure the message names the class and the property, so the row that failed is easy to
    // find.
    for (const Case& c : cases)
        EXPECT_EQ(EditorFor(QString::fromLatin1(c.type), c.cls, QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.editor))
            << c.cls->Name.toStdString() << '.' << c.name;
}

TEST_F(StandardEditors, EveryHiddenListHidesItsRows)
{
    // Each class carries a semicolon-separated list of property names that must be hidden.
    const std::pair<const ScriptClassInfo*, const char*> lists[] = {
        {&TrpReport::Class(), "DefaultLanguage;IniFile;Name;Preview;ScriptLanguage;ScriptText;Tag;Variables;"
                              "DataSetName;DotMatrixReport;OldStyleProgress;ShowProgress;StoreInDFM;ParentReport"},
        {&TrpEngineOptions::Class(), "NewSilentMode;MaxMemSize;PrintIfEmpty;SilentMode;TempDir;UseFileCache"},
        {&TrpPreviewOptions::Class(),
         "AllowEdit;Buttons;DoubleBuffered;Maximized;MDIChild;Modal;ShowCaptions;Zoom;ZoomMode"},
        {&TrpReportOptions::Class(), "CreateDate;LastChange;Compressed;Password"},
        {&TrpReportPage::Class(), "Bin;BinOtherPages;ColumnWidth;ColumnPositions;DataSetName;HGuides;VGuides"},
        {&TrpDMPPage::Class(), "BackPicture;Color;Font;Frame"},
        {&TrpReportComponent::Class(), "GroupIndex"},
        {&TrpView::Class(), "DataSetName"},
        {&TrpBand::Class(), "Vertical"},
        {&TrpDataBand::Class(), "DataSetName"},
        {&TrpGroupHeader::Class(), "DrillName"},
        {&TrpFont::Class(), "Height;Pitch"},
        {&TrpHighlight::Class(), "Active"},
        {&TrpPictureView::Class(), "ImageIndex"},
        {&TrpSubreport::Class(), "Page"},
        {&TrpDataPage::Class(), "Left;Tag;Top;Visible"},
        {&TrpCustomMemoView::Class(), "FirstParaBreak;LastParaBreak"},
    };
    // The type passed here is always "Extended". A hidden entry must answer with an empty editor
    // class whatever type is asked for.
    for (const auto& [cls, names] : lists)
        for (const QString& name : QString::fromLatin1(names).split(u';'))
            EXPECT_EQ(EditorFor(QStringLiteral("Extended"), cls, name), QString()) << name.toStdString();
    // Descendants are hidden too; the same name elsewhere is not.
    EXPECT_EQ(EditorFor(QStringLiteral("Boolean"), &TrpMasterData::Class(), QStringLiteral("Vertical")), QString());
    EXPECT_NE(EditorFor(QStringLiteral("Boolean"), &TrpMemoView::Class(), QStringLiteral("Visible")), QString());

    // The inspector's list for a data page leaves those rows out.
    auto* dataPage = new TrpDataPage(&report);
    // The inspector's list for a single data page must leave out the four rows that are hidden for
    // that class.
    const auto list = BuildCommonPropertyList({dataPage}, designer.get());
    ASSERT_NE(list, nullptr);
    for (const char16_t* name : {u"Left", u"Top", u"Visible", u"Tag"})
        EXPECT_EQ(list->Find(QStringView(name)), nullptr);
}

// The inspector's list for one memo must show each row below with the editor the registry names.
// Rows hidden for the memo's ancestors must be absent.
TEST_F(StandardEditors, TheInspectorsRowsUseTheStandardEditors)
{
    auto* memo = new TrpMemoView(page);
    const auto list = BuildCommonPropertyList({memo}, designer.get());
    ASSERT_NE(list, nullptr);
    const std::pair<const char16_t*, const char*> rows[] = {
        {u"Left", "TrpLocSizeXProperty"},     {u"Top", "TrpLocSizeYProperty"},
        {u"Width", "TrpLocSizeXProperty"},    {u"Height", "TrpLocSizeYProperty"},
        {u"Memo", "TrpMemoProperty"},         {u"DisplayFormat", "TrpDisplayFormatProperty"},
        {u"DataSet", "TrpDataSetProperty"},   {u"DataField", "TrpDataFieldProperty"},
        {u"Frame", "TrpFrameProperty"},       {u"BrushStyle", "TrpBrushProperty"},
        {u"WordWrap", "TrpBooleanProperty"},  {u"Style", "TrpStyleProperty"},
        {u"OnBeforePrint", "TrpEventProperty"}};
    for (const auto& [name, editor] : rows) {
        const TrpPropertyItem* item = list->Find(QStringView(name));
        ASSERT_NE(item, nullptr) << QString::fromUtf16(name).toStdString();
        EXPECT_EQ(item->Editor()->ClassName(), QString::fromLatin1(editor)) << QString::fromUtf16(name).toStdString();
    }
    EXPECT_EQ(list->Find(u"FirstParaBreak"), nullptr);
    EXPECT_EQ(list->Find(u"DataSetName"), nullptr);
    // The Boolean editor asks to paint its own items, which the owner-drawn test below draws.
    EXPECT_NE(list->Find(u"WordWrap")->Editor()->GetAttributes() & paOwnerDraw, 0u);
}

// --- component editors

TEST_F(StandardEditors, BandSwitchesFollowTheBandKindAndTheSelection)
{
    auto* title = new TrpReportTitle(page);
    auto* pageHeader = new TrpPageHeader(page);
    auto* pageFooter = new TrpPageFooter(page);
    auto* footer = new TrpFooter(page);
    auto* column = new TrpColumnHeader(page);
    auto* data = new TrpMasterData(page);
    Select({title});
    EXPECT_EQ(Menu(title), (QStringList{"10=0", "11=0", "12=0", "13=0", "14=0"}));
    Select({pageHeader});
    EXPECT_EQ(Menu(pageHeader), (QStringList{"10=0", "13=0", "0=1"}));
    Select({pageFooter});
    EXPECT_EQ(Menu(pageFooter), (QStringList{"0=1", "1=1"}));
    Select({footer});
    EXPECT_EQ(Menu(footer), (QStringList{"10=0", "11=0", "12=0", "13=0"}));
    Select({column});
    EXPECT_EQ(Menu(column), (QStringList{"10=0"}));
    data->Vertical = true;
    Select({data});
    EXPECT_EQ(Menu(data), (QStringList{"13=0", "14=0", "0=0", "1=0"}));

    // Two bands selected: no band switches at all.
    Select({title, data});
    EXPECT_TRUE(Menu(title).isEmpty());
    EXPECT_TRUE(Menu(data).isEmpty());
    EXPECT_TRUE(Menu(pageFooter).isEmpty());
}

// Tag 3 set to true turns on both ResetPageNumbers and StartNewPage. Set to false, it clears only
// ResetPageNumbers. StartNewPage is cleared separately, by tag 14.
TEST_F(StandardEditors, BandExecuteSetsTheFlagsOfTheFirstSelectedBand)
{
    auto* group = new TrpGroupHeader(page);
    Select({group});
    EXPECT_TRUE(Execute(group, 3, true));
    EXPECT_TRUE(group->ResetPageNumbers);
    EXPECT_TRUE(group->StartNewPage);
    EXPECT_TRUE(Execute(group, 3, false));
    EXPECT_FALSE(group->ResetPageNumbers);
    EXPECT_TRUE(group->StartNewPage);
    EXPECT_TRUE(Execute(group, 14, false));
    EXPECT_FALSE(group->StartNewPage);
    EXPECT_TRUE(Execute(group, 2, true));
    EXPECT_TRUE(group->DrillDown);

    auto* data = new TrpMasterData(page);
    Select({data});
    // Tags 0 to 4 on a data band each set one of the five flags checked below.
    for (int tag = 0; tag <= 4; ++tag)
        EXPECT_TRUE(Execute(data, tag, true));
    EXPECT_TRUE(data->PrintIfDetailEmpty && data->FooterAfterEach && data->KeepTogether && data->KeepFooter &&
                data->KeepHeader);
    EXPECT_TRUE(Execute(data, 11, true));
    EXPECT_TRUE(data->AllowSplit);

    // A restricted first object: nothing changes and the answer is false.
    auto* footer = new TrpPageFooter(page);
    auto* column = new TrpColumnHeader(page);
    for (TrpBand* band : std::initializer_list<TrpBand*>{data, footer, column}) {
        // Once the rfDontModify bit is set, Execute refuses tag 10 and reports false. Stretched
        // stays off for each of the three band kinds.
        band->SetRestrictions(1u << rfDontModify);
        Select({band});
        EXPECT_FALSE(Execute(band, 10, true)) << band->ClassName().toStdString();
        EXPECT_FALSE(band->Stretched);
    }
    // The page footer keeps its restriction, so unchecking tag 0 is refused and PrintOnFirstPage
    // keeps its default of true.
    EXPECT_FALSE(Execute(footer, 0, false));
    EXPECT_TRUE(footer->PrintOnFirstPage);
}

// Lines offer tags 0 and 1 followed by the shared tags 50 to 53. Pictures add tags 2 and 3. A
// subreport has a single switch.
TEST_F(StandardEditors, LinePictureAndSubreportSwitches)
{
    auto* line = new TrpLineView(page);
    auto* picture = new TrpPictureView(page);
    auto* subreport = new TrpSubreport(page);
    Select({line});
    EXPECT_EQ(Menu(line), (QStringList{"0=0", "1=0", "50=1", "51=0", "52=1", "53=1"}));
    EXPECT_TRUE(Execute(line, 0, true));
    EXPECT_TRUE(line->Diagonal);
    // Tag 1 on a line toggles StretchMode between smMaxHeight when checked and smDontStretch when
    // unchecked.
    EXPECT_TRUE(Execute(line, 1, true));
    EXPECT_EQ(line->StretchMode, smMaxHeight);
    EXPECT_TRUE(Execute(line, 1, false));
    EXPECT_EQ(line->StretchMode, smDontStretch);

    Select({picture});
    EXPECT_EQ(Menu(picture), (QStringList{"0=0", "1=1", "2=0", "3=1", "50=1", "51=0", "52=1", "53=1"}));
    EXPECT_TRUE(Execute(picture, 2, true));
    EXPECT_TRUE(picture->Center);
    // Stretched is shown checked by default ("1=1"). The restriction makes the attempt to uncheck
    // it fail and leaves it on.
    picture->SetRestrictions(1u << rfDontModify);
    EXPECT_FALSE(Execute(picture, 1, false));
    EXPECT_TRUE(picture->Stretched);

    Select({subreport});
    EXPECT_EQ(Menu(subreport), QStringList{"0=0"});
    EXPECT_TRUE(Execute(subreport, 0, true));
    EXPECT_TRUE(subreport->PrintOnParent);
}

// A memo opens the memo dialog. Rejecting it returns false and keeps the bound DataField.
// Accepting new text returns true, stores the text, and clears DataField.
TEST_F(StandardEditors, DoubleClicksOpenTheirDialogs)
{
    auto* memo = new TrpMemoView(page);
    memo->SetText(QStringLiteral("old"));
    memo->DataField = QStringLiteral("Field");
    Select({memo});
    auto memoEditor = GetComponentEditor(memo, designer.get(), nullptr);
    ASSERT_TRUE(memoEditor->HasEditor());
    modal.Then<TrpMemoEditorForm>([](TrpMemoEditorForm& form) { form.reject(); });
    EXPECT_FALSE(memoEditor->Edit());
    EXPECT_EQ(memo->DataField, QStringLiteral("Field"));
    modal.Then<TrpMemoEditorForm>([](TrpMemoEditorForm& form) {
        form.Editor()->setPlainText(QStringLiteral("new"));
        form.accept();
    });
    EXPECT_TRUE(memoEditor->Edit());
    // Text comes back with each line ended by "\r\n", so "new" reads as "new\r\n".
    EXPECT_EQ(memo->Text(), QStringLiteral("new\r\n"));
    EXPECT_TRUE(memo->DataField.isEmpty());

    auto* sys = new TrpSysMemoView(page);
    sys->SetText(QStringLiteral("[PAGE#]"));
    // Rejecting the system memo dialog leaves the text as it was, line break included.
    modal.Then<TrpSysMemoEditorForm>([](TrpSysMemoEditorForm& form) { form.reject(); });
    EXPECT_FALSE(GetComponentEditor(sys, designer.get(), nullptr)->Edit());
    EXPECT_EQ(sys->Text(), QStringLiteral("[PAGE#]\r\n"));

    auto* data = new TrpMasterData(page);
    // The data band dialog returns true when accepted. The group header dialog returns false when
    // rejected.
    modal.Then<TrpDataBandEditorForm>([](TrpDataBandEditorForm& form) { form.accept(); });
    EXPECT_TRUE(GetComponentEditor(data, designer.get(), nullptr)->Edit());
    auto* group = new TrpGroupHeader(page);
    modal.Then<TrpGroupEditorForm>([](TrpGroupEditorForm& form) { form.reject(); });
    EXPECT_FALSE(GetComponentEditor(group, designer.get(), nullptr)->Edit());

    // Bands without a dialog have no double-click action.
    EXPECT_FALSE(GetComponentEditor(new TrpReportTitle(page), designer.get(), nullptr)->HasEditor());
    // ModalScript records the class of every dialog shown, in order, which proves each Edit opened
    // exactly one dialog.
    EXPECT_EQ(modal.Shown, (QStringList{"TrpMemoEditorForm", "TrpMemoEditorForm", "TrpSysMemoEditorForm",
                                        "TrpDataBandEditorForm", "TrpGroupEditorForm"}));
}

// Editing the page that a subreport points to shows no dialog and returns false. Editing the
// subreport itself also returns false, but it switches the designer to the subreport's page.
TEST_F(StandardEditors, ASubreportsPageOpensNoDialogAndTheSubreportShowsIt)
{
    auto* subreport = new TrpSubreport(page);
    auto* sub = new TrpReportPage(&report);
    subreport->SetPage(sub);
    EXPECT_FALSE(GetComponentEditor(sub, designer.get(), nullptr)->Edit());
    EXPECT_TRUE(modal.Shown.isEmpty());
    designer->SetPage(page);
    EXPECT_FALSE(GetComponentEditor(subreport, designer.get(), nullptr)->Edit());
    EXPECT_EQ(designer->Page(), sub);
}

// --- property editors

TEST_F(StandardEditors, LengthsInTheDesignUnits)
{
    auto* memo = new TrpMemoView(page);
    memo->SetWidth(96);
    memo->SetHeight(34);
    auto width = EditorOn<TrpLocSizeXProperty>(designer.get(), *memo, u"Width");
    auto height = EditorOn<TrpLocSizeYProperty>(designer.get(), *memo, u"Height");
    struct Case {
        TrpDesignerUnits units;
        const char* width;
        const char* height;
    };
    const Case cases[] = {{duCM, "2.54", "0.90"}, {duInches, "1", "0.35"}, {duPixels, "96", "34"}, {duChars, "10", "2"}};
    for (const Case& c : cases) {
        designer->Units = c.units;
        EXPECT_EQ(width->GetValue(), QString::fromLatin1(c.width)) << c.units;
        EXPECT_EQ(height->GetValue(), QString::fromLatin1(c.height)) << c.units;
    }
    {
        // Russian formats use a comma for decimals, both when a value is shown and when it is
        // parsed.
        DesignerRuntime::SetFormats(*FormatSettings::Named(QStringLiteral("ru_RU")));
        designer->Units = duCM;
        EXPECT_EQ(width->GetValue(), QStringLiteral("2,54"));
        width->SetValue(QStringLiteral("1"));
        // One centimetre is stored as 96/2.54 pixels.
        EXPECT_DOUBLE_EQ(memo->Width(), 96 / 2.54);
        // What was typed shows as typed, not a hair below it.
        EXPECT_EQ(width->GetValue(), QStringLiteral("1"));
        width->SetValue(QStringLiteral("1,5"));
        EXPECT_DOUBLE_EQ(memo->Width(), 1.5 * 96 / 2.54);
        // The formats are set for the whole runtime, so they are put back to C before the block
        // ends.
        DesignerRuntime::SetFormats(FormatSettings::C());
    }
    designer->Units = duChars;
    // Three characters of height become 51 stored, which is 17 per character; this matches 34
    // showing as 2.
    height->SetValue(QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(memo->Height(), 51);
    // Text that is not a number throws. The height set just before is still 51 afterwards.
    EXPECT_THROW(width->SetValue(QStringLiteral("abc")), std::exception);
    EXPECT_DOUBLE_EQ(memo->Height(), 51);
}

// Paper margins are stored in millimetres. A margin of 10 reads as 1 cm, as 10/25.4 = 0.39 in, and
// as 10/25.4*96 = 37.80 px.
TEST_F(StandardEditors, PaperLengthsFromMillimetres)
{
    page->LeftMargin = 10;
    auto margin = EditorOn<TrpPaperXProperty>(designer.get(), *page, u"LeftMargin");
    designer->Units = duCM;
    EXPECT_EQ(margin->GetValue(), QStringLiteral("1"));
    designer->Units = duInches;
    EXPECT_EQ(margin->GetValue(), QStringLiteral("0.39"));
    designer->Units = duPixels;
    EXPECT_EQ(margin->GetValue(), QStringLiteral("37.80"));
    // Typing 96 pixels stores 96/96*25.4 = 25.4 mm.
    margin->SetValue(QStringLiteral("96"));
    EXPECT_DOUBLE_EQ(page->LeftMargin, 25.4);
    designer->Units = duCM;
    margin->SetValue(QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(page->LeftMargin, 20);
    // A designer without units shows what is stored.
    StandInDesigner plain(&report);
    auto stored = EditorOn<TrpPaperXProperty>(&plain, *page, u"LeftMargin");
    EXPECT_EQ(stored->GetValue(), QStringLiteral("20"));
}

// Two user data sets are registered, and only Customers has fields. A memo bound through the
// editors has its text rewritten to a field reference.
TEST_F(StandardEditors, DataSetsAndFieldsUpdateABoundMemo)
{
    auto* customers = new TrpUserDataSet(page);
    customers->SetUserName(QStringLiteral("Customers"));
    customers->SetFields({QStringLiteral("Company"), QStringLiteral("City")});
    auto* orders = new TrpUserDataSet(page);
    orders->SetUserName(QStringLiteral("Orders"));
    report.DataSets().Add(customers);
    report.DataSets().Add(orders);
    auto* memo = new TrpMemoView(page);

    auto dataSet = EditorOn<TrpDataSetProperty>(designer.get(), *memo, u"DataSet");
    // With no data set bound, the editor shows its placeholder text.
    EXPECT_EQ(dataSet->GetValue(), QStringLiteral("(Не определен)"));
    dataSet->GetValues();
    EXPECT_EQ(dataSet->Values(), (QStringList{"Customers", "Orders"}));
    // A name that no registered data set has throws, and the memo stays unbound.
    EXPECT_THROW(dataSet->SetValue(QStringLiteral("Nobody")), platform::Exception);
    EXPECT_EQ(memo->DataSet(), nullptr);

    auto field = EditorOn<TrpDataFieldProperty>(designer.get(), *memo, u"DataField");
    field->GetValues();
    // The field list stays empty until a data set is bound.
    EXPECT_TRUE(field->Values().isEmpty());
    dataSet->SetValue(QStringLiteral("Customers"));
    EXPECT_EQ(memo->DataSet(), customers);
    EXPECT_EQ(dataSet->GetValue(), QStringLiteral("Customers"));
    field->GetValues();
    EXPECT_EQ(field->Values(), (QStringList{"Company", "City"}));
    field->SetValue(QStringLiteral("City"));
    // Choosing a field writes a reference of the form [DataSet."Field"] into the memo's text.
    EXPECT_EQ(memo->Text(), QStringLiteral("[Customers.\"City\"]\r\n"));
    dataSet->SetValue(QStringLiteral("Orders"));
    // Switching the data set rewrites the reference but keeps the chosen field name.
    EXPECT_EQ(memo->Text(), QStringLiteral("[Orders.\"City\"]\r\n"));
    dataSet->SetValue(QString());
    EXPECT_EQ(memo->DataSet(), nullptr);

    // A data set's own list leaves itself out.
    TrpDataSetProperty ofDataSet(designer.get());
    ofDataSet.AddEdited(orders, &Property(*memo, u"DataSet"));
    ofDataSet.GetValues();
    EXPECT_EQ(ofDataSet.Values(), QStringList{QStringLiteral("Customers")});
}

TEST_F(StandardEditors, PictureStylePrinterAndPaperValues)
{
    auto* picture = new TrpPictureView(page);
    auto value = EditorOn<TrpPictureProperty>(designer.get(), *picture, u"Picture");
    // An empty picture shows the same placeholder text as an unbound data set.
    EXPECT_EQ(value->GetValue(), QStringLiteral("(Не определен)"));

    auto* memo = new TrpMemoView(page);
    TrpStyleItem* style = report.Styles().Add();
    style->SetName(QStringLiteral("Title"));
    auto styles = EditorOn<TrpStyleProperty>(designer.get(), *memo, u"Style");
    styles->GetValues();
    EXPECT_EQ(styles->Values(), QStringList{QStringLiteral("Title")});

    auto printer = EditorOn<TrpPrinterProperty>(designer.get(), report.PrintOptions(), u"Printer");
    printer->GetValues();
    ASSERT_FALSE(printer->Values().isEmpty());
    // The printer list begins with the default-printer entry, followed by the installed printers.
    EXPECT_EQ(printer->Values().first(), QStringLiteral("По умолчанию"));

    auto paper = EditorOn<TrpPaperProperty>(designer.get(), *page, u"PaperSize");
    paper->GetValues();
    ASSERT_FALSE(paper->Values().isEmpty());
    TrpCustomPrinter* current = GetPrintersInstance().Printer();
    ASSERT_NE(current, nullptr);
    // The expected text is the name the current printer gives to the custom paper size.
    const QString custom = current->Papers()[static_cast<size_t>(current->PaperIndex(kPaperCustom))].Name;
    // Size 9 is assumed to be a size the printer lists under a name other than the custom one.
    page->SetPaperSize(9);
    EXPECT_NE(paper->GetValue(), custom);
    paper->SetValue(custom);
    EXPECT_EQ(page->PaperSize(), kPaperCustom);
    // A code the printer does not know shows as the custom size.
    Property(*page, u"PaperSize").Set(*page, Variant(int32_t{12345}));
    EXPECT_EQ(paper->GetValue(), custom);
}

// Drawing is recorded, not shown, so the tests can check the exact shapes and brushes used.
TEST_F(StandardEditors, OwnerDrawnSamples)
{
    auto* memo = new TrpMemoView(page);
    memo->WordWrap = true;
    auto boolean = EditorOn<TrpStdBooleanProperty>(designer.get(), *memo, u"WordWrap");
    boolean->GetValues();
    RecordingPaintDevice device;
    {
        QPainter painter(&device);
        // A checked Boolean draws its tick as three polygons.
        boolean->OnDrawItem(painter, QRect(0, 0, 100, 16));
    }
    const auto marks = device.Operations(RecordedOperation::Polygon);
    ASSERT_EQ(marks.size(), 3u);
    // The third polygon is the first one moved down by 2 pixels.
    EXPECT_EQ(marks[0].DevicePoints, QPolygonF({QPointF(2, 5), QPointF(4, 7), QPointF(9, 2)}));
    EXPECT_EQ(marks[2].DevicePoints, QPolygonF({QPointF(2, 7), QPointF(4, 9), QPointF(9, 4)}));
    device.Clear();
    memo->WordWrap = false;
    {
        QPainter painter(&device);
        boolean->OnDrawItem(painter, QRect(0, 0, 100, 16));
    }
    // An unchecked Boolean draws no tick at all.
    EXPECT_TRUE(device.Operations(RecordedOperation::Polygon).empty());

    auto* shape = new TrpShapeView(page);
    shape->BrushStyle = bsCross;
    auto brush = EditorOn<TrpBrushProperty>(designer.get(), *shape, u"BrushStyle");
    device.Clear();
    {
        QPainter painter(&device);
        brush->OnDrawItem(painter, QRect(0, 0, 100, 16));
    }
    // At least one brush change must use the cross pattern set on the shape.
    const auto brushes = device.Operations(RecordedOperation::BrushChange);
    ASSERT_FALSE(brushes.empty());
    bool crossed = false;
    for (const RecordedOperation& change : brushes)
        crossed = crossed || change.Brush.style() == Qt::CrossPattern;
    EXPECT_TRUE(crossed);
    // The patterned box: Rectangle(Left, Top + 1, Left + height - 5, Bottom - 4).
    const auto boxes = device.Operations(RecordedOperation::Path);
    ASSERT_FALSE(boxes.empty());
    for (const RecordedOperation& box : boxes)
        EXPECT_EQ(box.DeviceRect.toAlignedRect(), QRect(QPoint(0, 1), QPoint(10, 11)));

    auto frameStyle = EditorOn<TrpFrameStyleProperty>(designer.get(), memo->Frame(), u"Style");
    frameStyle->GetValues();
    // The frame style list asks for 36 extra pixels per entry, which leaves room for its line
    // sample.
    EXPECT_EQ(frameStyle->GetExtraLBSize(), 36);
    const int dbl = frameStyle->Values().indexOf(QStringLiteral("fsDouble"));
    ASSERT_GE(dbl, 0);
    device.Clear();
    {
        QPainter painter(&device);
        frameStyle->OnDrawLBItem(painter, dbl, QRect(0, 0, 120, 16), false);
    }
    const auto lines = device.Operations(RecordedOperation::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].DevicePoints.first().y() - lines[0].DevicePoints.first().y(), 2);
    EXPECT_EQ(lines[0].DevicePoints.last().x() - lines[0].DevicePoints.first().x(), 31);
}

// --- events in the script

class EventHandlers : public testing::Test {
protected:
    // The ini file goes into a temporary folder, so settings the form writes are removed when the
    // folder is. The memo is named Memo1, so handler names are built from it.
    void SetUp() override
    {
        DesignerRuntime::init();
        DesignerRuntime::SetFormats(FormatSettings::C());
        ASSERT_TRUE(folder.isValid());
        report.IniFile = folder.filePath(QStringLiteral("designer.ini"));
        page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->SetDefaults();
        memo = new TrpMemoView(page);
        memo->SetName(QStringLiteral("Memo1"));
    }

    // Writes the empty script for the language into the report, then creates the form, attaches
    // it, starts it and shows the page. The report outlives the form, so every test resets the
    // report's designer before the form goes out of scope.
    std::unique_ptr<TrpDesignerForm> Open(const QString& language)
    {
        report.ScriptLanguage = language;
        QStringList script;
        WriteEmptyScript(script, language);
        report.SetScriptText(script);
        auto form = std::make_unique<TrpDesignerForm>(&report, false);
        report.SetDesigner(form.get());
        form->Start();
        form->SetPage(page);
        return form;
    }

    QTemporaryDir folder;
    ModalScript modal;
    TrpReport report;
    TrpReportPage* page = nullptr;
    TrpMemoView* memo = nullptr;
};

TEST_F(EventHandlers, ANewHandlerInEachLanguageAndAnExistingOneLocated)
{
    // The same memo is used for every language, so its handler is cleared at the start of each
    // pass.
    for (const char* language : {"RireroRidoze", "R++Idirud", "JScript"}) {
        SCOPED_TRACE(language);
        memo->OnBeforePrint.clear();
        auto form = Open(QString::fromLatin1(language));
        auto editor = EditorOn<TrpEventProperty>(form.get(), *memo, u"OnBeforePrint");
        // Editing an event with no handler creates one named after the object and the event. The
        // form switches to the script page and leaves the caret at column 3, three lines below the
        // header.
        ASSERT_TRUE(editor->Edit());
        EXPECT_EQ(memo->OnBeforePrint, QStringLiteral("Memo1OnBeforePrint"));
        EXPECT_EQ(form->Page(), nullptr); // the script page
        const QStringList script = form->Code();
        const int header = LocateEventHandler(script, report.ScriptLanguage, QStringLiteral("Memo1OnBeforePrint"));
        ASSERT_GE(header, 0);
        EXPECT_EQ(form->CodeWindow()->GetPos(), QPoint(3, header + 3));
        // The newly created handler also appears in the editor's list of choices.
        editor->GetValues();
        EXPECT_TRUE(editor->Values().contains(QStringLiteral("Memo1OnBeforePrint")));

        // Named already: located, caret at column 1 of the body line, nothing changed.
        form->SetPage(page);
        // A second edit only finds the handler. It returns false, puts the caret at column 1 of
        // the same line, and leaves the script text as it was.
        EXPECT_FALSE(editor->Edit());
        EXPECT_EQ(form->CodeWindow()->GetPos(), QPoint(1, header + 3));
        EXPECT_EQ(form->Code(), script);
        report.SetDesigner(nullptr);
    }
}

TEST_F(EventHandlers, NoPlaceForAHandlerClearsTheEventWithTheMessage)
{
    // The script is replaced by a single statement, so there is no main block for the handler to
    // go into.
    auto form = Open(QStringLiteral("RireroRidoze"));
    // No main block: nowhere to put a handler.
    form->CodeWindow()->SetLines({QStringLiteral("x := 1;")});
    auto editor = EditorOn<TrpEventProperty>(form.get(), *memo, u"OnBeforePrint");
    // Edit must throw a platform::Exception carrying this exact message. The event name stays
    // empty, so no handler name is left without a body.
    try {
        editor->Edit();
        ADD_FAILURE() << "no error";
    } catch (const platform::Exception& error) {
        EXPECT_EQ(QString::fromStdString(error.Message()), QStringLiteral("Не удалось найти главную процедуру"));
    }
    EXPECT_TRUE(memo->OnBeforePrint.isEmpty());
    report.SetDesigner(nullptr);
}

TEST_F(EventHandlers, TheScriptRestrictionLeavesEverythingAlone)
{
    auto form = Open(QStringLiteral("RireroRidoze"));
    // While a designer component carries the script-editing restriction, Edit returns false.
    // Neither the event name nor the script changes.
    TrpDesigner component;
    component.Restrictions = RestrictionBit(drDontEditReportScript);
    const QStringList before = form->Code();
    auto editor = EditorOn<TrpEventProperty>(form.get(), *memo, u"OnBeforePrint");
    EXPECT_FALSE(editor->Edit());
    EXPECT_TRUE(memo->OnBeforePrint.isEmpty());
    EXPECT_EQ(form->Code(), before);
    report.SetDesigner(nullptr);
}

TEST_F(EventHandlers, ADialogControlOpensItsClickHandler)
{
    auto form = Open(QStringLiteral("RireroRidoze"));
    TrpDialogControl control;
    control.SetName(QStringLiteral("Button1"));
    // A dialog control's editor opens its OnClick handler. It creates Button1OnClick the first
    // time and only finds it the second time, with the same caret columns as the event editor.
    auto editor = GetComponentEditor(&control, form.get(), nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->ClassName(), QStringLiteral("TrpDialogControlEditor"));
    ASSERT_TRUE(editor->Edit());
    EXPECT_EQ(control.OnClick, QStringLiteral("Button1OnClick"));
    const int header = LocateEventHandler(form->Code(), report.ScriptLanguage, QStringLiteral("Button1OnClick"));
    ASSERT_GE(header, 0);
    EXPECT_EQ(form->CodeWindow()->GetPos(), QPoint(3, header + 3));
    EXPECT_FALSE(editor->Edit());
    EXPECT_EQ(form->CodeWindow()->GetPos(), QPoint(1, header + 3));

    // Nowhere to put it: the caret goes to line 1 and nothing is raised.
    control.OnClick.clear();
    form->CodeWindow()->SetLines({QStringLiteral("x := 1;"), QStringLiteral("y := 2;")});
    form->CodeWindow()->SetPos(1, 2);
    EXPECT_FALSE(editor->Edit());
    EXPECT_EQ(form->CodeWindow()->GetPos(), QPoint(1, 1));
    report.SetDesigner(nullptr);
}

// The image is encoded as PNG in memory, so that the stored picture data can be compared byte for
// byte.
TEST_F(EventHandlers, AnEditedPictureGoesIntoTheDesignersPictureCache)
{
    auto form = Open(QStringLiteral("RireroRidoze"));
    auto* picture = new TrpPictureView(page);
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto editor = GetComponentEditor(picture, form.get(), nullptr);
    ASSERT_TRUE(editor->HasEditor());
    const int before = form->PictureCache()->Count();
    modal.Then<TrpPictureEditorForm>([](TrpPictureEditorForm& dialog) { dialog.reject(); });
    // A rejected picture dialog adds nothing to the form's picture cache.
    EXPECT_FALSE(editor->Edit());
    EXPECT_EQ(form->PictureCache()->Count(), before);
    modal.Then<TrpPictureEditorForm>([&](TrpPictureEditorForm& dialog) {
        dialog.Picture().SetData(QStringLiteral("PNG"), bytes);
        dialog.accept();
    });
    // An accepted picture is stored in the view and added to the cache once. The view's ImageIndex
    // becomes the old cache count plus 1.
    EXPECT_TRUE(editor->Edit());
    EXPECT_EQ(picture->Picture().Data(), bytes);
    EXPECT_EQ(form->PictureCache()->Count(), before + 1);
    EXPECT_EQ(picture->ImageIndex, before + 1);
    report.SetDesigner(nullptr);
}

// --- the command line

TEST(RptoolUnits, PropsShowsLengthsInTheUnitsAsked)
{
    // Runs the built tool and collects its exit code and its standard output as UTF-8. The wait is
    // limited to 60 seconds.
    auto run = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(DAX_RPTOOL), arguments);
        process.waitForFinished(60000);
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
    };
    // Width 118 is stored in pixels. In centimetres this is 118/96*2.54 = 3.12.
    const QString views = QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/views.zi3");
    const auto cm = run({QStringLiteral("props"), views, QStringLiteral("AlignMemo2"), QStringLiteral("--units"),
                         QStringLiteral("cm")});
    EXPECT_EQ(cm.first, 0);
    EXPECT_TRUE(cm.second.contains(QStringLiteral("\n0\tWidth\t3.12\tm\n"))) << cm.second.toStdString();
    const auto chars = run({QStringLiteral("props"), views, QStringLiteral("Page1"), QStringLiteral("--units"),
                            QStringLiteral("cm")});
    // The page's LeftMargin is stored as 10 mm and printed as 1 cm.
    EXPECT_TRUE(chars.second.contains(QStringLiteral("\n0\tLeftMargin\t1\tm\n")));
    const auto plain = run({QStringLiteral("props"), views, QStringLiteral("AlignMemo2")});
    // Without --units, the stored number is printed as it is.
    EXPECT_TRUE(plain.second.contains(QStringLiteral("\n0\tWidth\t118\tm\n")));
    // An unsupported unit makes the tool exit with code 2.
    EXPECT_EQ(run({QStringLiteral("props"), views, QStringLiteral("AlignMemo2"), QStringLiteral("--units"),
                   QStringLiteral("mm")})
                  .first,
              2);
}

} // namespace
