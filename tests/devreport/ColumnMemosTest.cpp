/*
 * Checks how report bands are laid out from column schemas. CreateArchiveColumnMemos and
 * CreateTableColumnMemos put a caption memo per column on the header band and, on the data band, a
 * value memo bound to the data set's field, placing them edge to edge from left 0. When the
 * columns are wider than the page, the widths and fonts shrink by a scale passed by reference; a
 * narrower later table leaves that scale as it is, so later tables share the lowest scale.
 * ArchiveReport supplies a four-page report with named bands, and the fixture sets up FakeServices
 * and DevReportRuntime::init. The last tests read SetReportVariable values back through Calc.
 */
#include "RecordBuilders.h"
#include "ReportFakes.h"

#include "devreport/DaxReportSetupFrame.h"
#include "report/core/Colors.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpVariables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The archive report's pages as the builder finds them: A4 landscape, margins of 10.00125 mm,
// the bands under their template names.
struct ArchiveReport {
    // Four pages in the order day, hour, total and code list, each holding a header, an optional
    // group header and a data band under the names the tests refer to.
    ArchiveReport()
    {
        auto* dayPage = NewPage();
        DayHeader = NewBand<TrpHeader>(dayPage, "DayArchiveHeader");
        DayData = NewBand<TrpMasterData>(dayPage, "DayArchiveData");
        auto* hourPage = NewPage();
        HourHeader = NewBand<TrpHeader>(hourPage, "HourArchiveHeader");
        HourGroup = NewBand<TrpGroupHeader>(hourPage, "HourArchiveGroupHeader");
        HourData = NewBand<TrpMasterData>(hourPage, "HourArchiveData");
        auto* totalPage = NewPage();
        TotalHeader = NewBand<TrpHeader>(totalPage, "TotalArchiveHeader");
        TotalData = NewBand<TrpMasterData>(totalPage, "TotalArchiveData");
        auto* codesPage = NewPage();
        CodesHeader = NewBand<TrpHeader>(codesPage, "NotStaffHeader");
        CodesGroup = NewBand<TrpGroupHeader>(codesPage, "NotStaffGroupHeader");
        CodesData = NewBand<TrpMasterData>(codesPage, "NotStaffData");
    }

    TrpReportPage* NewPage()
    {
        auto* page = new TrpReportPage(&Report);
        // A4 landscape, 297 by 210 mm, with 10.00125 mm of margin on every side.
        page->SetOrientation(poLandscape);
        page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10.00125;
        return page;
    }

    template <typename Band>
    Band* NewBand(TrpReportPage* page, const char* name)
    {
        auto* band = new Band(page);
        band->SetName(QString::fromUtf8(name));
        return band;
    }

    TrpReport Report;
    TrpHeader* DayHeader;
    TrpMasterData* DayData;
    TrpHeader* HourHeader;
    TrpGroupHeader* HourGroup;
    TrpMasterData* HourData;
    TrpHeader* TotalHeader;
    TrpMasterData* TotalData;
    TrpHeader* CodesHeader;
    TrpGroupHeader* CodesGroup;
    TrpMasterData* CodesData;
};

// The printable width of the test pages, computed here from the paper.
const double kPageWidth = (297 - 2 * 10.00125) * 3.77953;

// Columns whose captions are their names: short enough for their columns at every scale the
// tests use, so the widths are the scaled widths alone.
void SetColumns(TReportData& data, int32_t tag, const std::vector<std::pair<const char*, int32_t>>& columns)
{
    // Each column's name serves as both its field name and its caption, with the given width.
    ArchiveTableExchangeContainer& container = data.ArchiveColumns[static_cast<size_t>(tag)];
    container.Clear();
    for (const auto& [name, width] : columns)
        container.Add(std::make_unique<ArchiveTableExchangeItem>(name, name, width));
}

// The width a framed, unwrapped memo of that font needs for the text, measured on a memo of
// its own.
double NeededWidth(const TrpMemoView& cell, const QString& text)
{
    // Measures on a separate memo so that the cell's own width and text cannot affect the result;
    // it uses no wrap and a full frame, the same way the captions are laid out.
    TrpMemoView probe;
    probe.SetFont(cell.Font());
    probe.WordWrap = false;
    probe.Frame().Typ = kAllFrameSides;
    probe.SetText(text);
    return probe.CalcWidth();
}

std::vector<TrpMemoView*> Memos(const TrpBand& band)
{
    std::vector<TrpMemoView*> memos;
    // Keeps only the memo views, in the band's object order, which runs left to right as the
    // builders add them.
    for (TrpComponent* object : band.Objects())
        if (auto* memo = dynamic_cast<TrpMemoView*>(object))
            memos.push_back(memo);
    return memos;
}

QStringList Names(const TrpBand& band)
{
    QStringList names;
    for (TrpMemoView* memo : Memos(band))
        names << memo->Name();
    return names;
}

class ColumnMemosTest : public testing::Test {
protected:
    // The runtime is initialised before each test; the members, the report included, are
    // constructed before SetUp runs.
    void SetUp() override { DevReportRuntime::init(); }

    reporttest::FakeServices services;
    TReportData data;
    ArchiveReport report;
};

TEST_F(ColumnMemosTest, PrintableWidthIsThePaperLessTheMargins)
{
    auto* page = dynamic_cast<TrpReportPage*>(report.DayData->Page());
    ASSERT_NE(page, nullptr);
    // The printable width is (297 - 2 * 10.00125) * 3.77953, about 1046.93, which is the
    // kPageWidth the scale tests use.
    EXPECT_DOUBLE_EQ(page->PrintableWidth(), kPageWidth);
    EXPECT_DOUBLE_EQ(page->PrintableHeight(), (210 - 2 * 10.00125) * 3.77953);
}

TEST_F(ColumnMemosTest, ATableNarrowerThanThePageKeepsScaleOne)
{
    SetColumns(data, ReportDataSetTag::Day, {{"Date", 75}, {"V1", 100}, {"M1", 90}});
    // 75 + 100 + 90 = 265 fits within about 1047, so the scale stays 1 and the widths are used as
    // given.
    float scale = 1.0f;
    CreateArchiveColumnMemos(data, report.Report, report.DayHeader, nullptr, *report.DayData, 0, scale);
    EXPECT_EQ(scale, 1.0f);
    // At scale 1, captions are 10-point bold, values are 11-point and rows are 17 high.
    EXPECT_EQ(report.DayHeader->Font().Size(), 10);
    EXPECT_TRUE(report.DayHeader->Font().Style() & kFontStyleBold);
    EXPECT_EQ(report.DayData->Font().Size(), 11);
    EXPECT_EQ(report.DayData->Height(), 17);
    // Tag 0 binds the day band to ArchiveDataSets[0] and registers that set with the report.
    EXPECT_EQ(report.DayData->DataSet(), data.ArchiveDataSets[0].get());
    ASSERT_NE(report.Report.DataSets().Find(data.ArchiveDataSets[0].get()), nullptr);

    const auto captions = Memos(*report.DayHeader);
    const auto values = Memos(*report.DayData);
    ASSERT_EQ(captions.size(), 3u);
    ASSERT_EQ(values.size(), 3u);
    const double lefts[] = {0, 75, 175};
    const double widths[] = {75, 100, 90};
    const char* names[] = {"Date", "V1", "M1"};
    for (size_t i = 0; i < 3; ++i) {
        for (TrpMemoView* memo : {captions[i], values[i]}) {
            EXPECT_EQ(memo->Align, baLeft);
            EXPECT_EQ(memo->Left(), lefts[i]);
            EXPECT_EQ(memo->Width(), widths[i]);
            EXPECT_EQ(memo->Height(), 17);
            EXPECT_EQ(memo->HAlign, haCenter);
            EXPECT_EQ(memo->VAlign, vaCenter);
            EXPECT_FALSE(memo->WordWrap);
            EXPECT_EQ(memo->Frame().Typ, kAllFrameSides);
        }
        EXPECT_EQ(captions[i]->Text().trimmed(), QString::fromUtf8(names[i]));
        // Each value memo is a field expression on the day data set, and rows whose BadRecord
        // field holds are shown in red.
        EXPECT_EQ(values[i]->Text().trimmed(), QStringLiteral("[DayArchiveDataSet.\"%1\"]").arg(names[i]));
        EXPECT_EQ(values[i]->Font().Size(), 11) << "the memos take their band's font";
        EXPECT_EQ(captions[i]->Font().Size(), 10);
        EXPECT_EQ(values[i]->Highlight().Condition, QStringLiteral("DayArchiveDataSet.\"BadRecord\""));
        EXPECT_EQ(values[i]->Highlight().Font().Color(), clRed);
    }
    EXPECT_EQ(data.ArchiveDataSets[0]->Fields(), (QStringList{"Date", "V1", "M1"}));

    // Table data sets: font 10.
    BuildNotStaffDataSet(data);
    CreateTableColumnMemos(data, report.Report, report.CodesHeader, nullptr, *report.CodesData, *data.NotStaffDataSet,
                           scale);
    EXPECT_EQ(report.CodesHeader->Font().Size(), 10);
    EXPECT_EQ(report.CodesData->Font().Size(), 10);
    EXPECT_EQ(report.CodesData->Height(), 17);
    EXPECT_EQ(scale, 1.0f);
}

TEST_F(ColumnMemosTest, ATableTwiceThePageHalvesTheScaleForTheLaterTablesToo)
{
    // Widths that add up to twice the printable width (to the pixel).
    const auto sum = static_cast<int32_t>(std::lround(2 * kPageWidth));
    SetColumns(data, ReportDataSetTag::Day, {{"Date", 75}, {"V1", 333}, {"V2", sum - 75 - 333}});
    float scale = 1.0f;
    CreateArchiveColumnMemos(data, report.Report, report.DayHeader, nullptr, *report.DayData, 0, scale);
    const float r = static_cast<float>(kPageWidth / sum);
    EXPECT_EQ(scale, r);
    EXPECT_NEAR(r, 0.5, 1e-3);
    const auto values = Memos(*report.DayData);
    ASSERT_EQ(values.size(), 3u);
    // Widths and lefts are truncated: 75 * r, about 37.5, gives 37, and 333 * r, about 166.49,
    // gives 166.
    EXPECT_EQ(values[0]->Width(), std::trunc(75 * r));
    EXPECT_EQ(values[1]->Width(), std::trunc(333 * r));
    EXPECT_EQ(values[1]->Left(), std::trunc(75 * r));
    // Fonts scale by r to the power 0.7 and are then rounded: 11 * 0.6155 + 0.5, about 7.27, gives
    // 7, and 10 * 0.6155 + 0.5, about 6.66, gives 6.
    EXPECT_EQ(report.DayData->Font().Size(), 7);
    EXPECT_EQ(report.DayHeader->Font().Size(), 6);
    EXPECT_EQ(report.DayData->Height(), 12);

    // A later, narrower table keeps the lower scale.
    SetColumns(data, ReportDataSetTag::Total, {{"Date", 75}, {"V1", 100}});
    // The total table is only 175 wide, yet the lower scale from the day table carries over.
    CreateArchiveColumnMemos(data, report.Report, report.TotalHeader, nullptr, *report.TotalData, 2, scale);
    EXPECT_EQ(scale, r);
    EXPECT_EQ(report.TotalData->Font().Size(), 7);
    EXPECT_EQ(report.TotalData->Height(), 12);
    const auto totals = Memos(*report.TotalData);
    ASSERT_EQ(totals.size(), 2u);
    // The totals' first column: 120 x r, left-aligned, whatever the schema says.
    EXPECT_FLOAT_EQ(totals[0]->Width(), 120 * r);
    EXPECT_EQ(totals[0]->HAlign, haLeft);
    EXPECT_FLOAT_EQ(totals[1]->Left(), 120 * r);
    EXPECT_EQ(totals[1]->HAlign, haCenter);
    EXPECT_FLOAT_EQ(Memos(*report.TotalHeader)[0]->Width(), 120 * r);

    BuildNotStaffDataSet(data);
    CreateTableColumnMemos(data, report.Report, report.CodesHeader, nullptr, *report.CodesData, *data.NotStaffDataSet,
                           scale);
    // The code-list font follows the same rule from a base of 10, which gives 6 at this scale.
    EXPECT_EQ(report.CodesData->Font().Size(), static_cast<int>(std::trunc(10 * std::pow(double{r}, 0.7) + 0.5)));
    EXPECT_EQ(Memos(*report.CodesData)[2]->Width(), 500) << "field widths are not scaled";
}

// A column narrower than its caption at the scale of the page takes the caption's width;
// while the widened table is wider than the page the scale goes down, so the table keeps to
// the page, each caption shows whole, and the fonts are those of the lower scale.
TEST_F(ColumnMemosTest, ACaptionWiderThanItsColumnWidensItAndTheScaleFollows)
{
    // The columns add up to 75 + 40 + 40 + 1939 = 2094, so before any widening the scale would be
    // about 0.5.
    const auto sum = static_cast<int32_t>(std::lround(2 * kPageWidth));
    ArchiveTableExchangeContainer& columns = data.ArchiveColumns[ReportDataSetTag::Day];
    columns.Clear();
    const char* const captions[] = {"Дата", "Аппаратные нештатные ситуации", "Флаги режимов работы", "V1"};
    columns.Add(std::make_unique<ArchiveTableExchangeItem>("Date", captions[0], 75));
    columns.Add(std::make_unique<ArchiveTableExchangeItem>("Hardware", captions[1], 40));
    columns.Add(std::make_unique<ArchiveTableExchangeItem>("Modes", captions[2], 40));
    columns.Add(std::make_unique<ArchiveTableExchangeItem>("V1", captions[3], sum - 155));
    float scale = 1.0f;
    CreateArchiveColumnMemos(data, report.Report, report.DayHeader, nullptr, *report.DayData, 0, scale);
    // At that scale the two 40-wide columns would be about 20 wide, too narrow for their long
    // captions; widening them leaves the table wider than the page, so the scale has to fall below
    // partScale.
    const float partScale = static_cast<float>(kPageWidth / sum);
    EXPECT_LT(scale, partScale) << "the widened captions took room the scale had to give";
    const auto memos = Memos(*report.DayHeader);
    ASSERT_EQ(memos.size(), 4u);
    double right = 0;
    // Captions must fit their text, sit edge to edge from 0 and end inside the page.
    for (size_t i = 0; i < memos.size(); ++i) {
        EXPECT_GE(memos[i]->Width(), NeededWidth(*memos[i], QString::fromUtf8(captions[i]))) << captions[i];
        EXPECT_EQ(memos[i]->Left(), right);
        right += memos[i]->Width();
    }
    EXPECT_LE(right, kPageWidth);
    EXPECT_GT(memos[1]->Width(), std::trunc(40 * partScale));
    // The data font follows the final, lower scale under the same 0.7-power rule.
    EXPECT_EQ(report.DayData->Font().Size(), static_cast<int>(std::trunc(11 * std::pow(double{scale}, 0.7) + 0.5)));
    EXPECT_EQ(Memos(*report.DayData)[1]->Width(), memos[1]->Width()) << "values stand under their captions";
}

TEST_F(ColumnMemosTest, TheHourDatePrintsOncePerGroupAcrossTheTable)
{
    // In the hour table the first column moves to the group header and the remaining columns form
    // the rows.
    SetColumns(data, ReportDataSetTag::Hour, {{"Date", 75}, {"Time", 45}, {"V1", 100}});
    float scale = 1.0f;
    CreateArchiveColumnMemos(data, report.Report, report.HourHeader, report.HourGroup, *report.HourData, 1, scale);
    const auto group = Memos(*report.HourGroup);
    ASSERT_EQ(group.size(), 1u);
    // The group memo spans the remaining columns: 45 + 100 = 145.
    EXPECT_EQ(group[0]->Width(), 145);
    EXPECT_EQ(group[0]->Text().trimmed(), QStringLiteral("[HourArchiveDataSet.\"Date\"]"));
    EXPECT_EQ(group[0]->HAlign, haCenter);
    EXPECT_EQ(group[0]->Frame().Typ, 0u);
    EXPECT_EQ(group[0]->Font().Size(), 11);
    EXPECT_TRUE(group[0]->Font().Style() & kFontStyleBold);
    // The group header repeats whenever the Date field changes, so the date prints once per group.
    EXPECT_EQ(report.HourGroup->Condition, QStringLiteral("HourArchiveDataSet.\"Date\""));
    const auto values = Memos(*report.HourData);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0]->Left(), 0);
    EXPECT_EQ(values[0]->Text().trimmed(), QStringLiteral("[HourArchiveDataSet.\"Time\"]"));
    // The Date column leaves the header and data bands but stays among the data set's fields.
    EXPECT_EQ(Memos(*report.HourHeader).size(), 2u);
    EXPECT_EQ(data.ArchiveDataSets[1]->Fields(), (QStringList{"Date", "Time", "V1"}));
}

TEST_F(ColumnMemosTest, TheCodeListGroupHeaderIsGreyAndTheTableUnframed)
{
    // The column is added without Date; hardware bit 0 gives a single code-list row.
    data.ArchiveColumns[0].Add(std::make_unique<ArchiveTableExchangeItem>("hardwareNotStaff"));
    data.HardwareNotStaff = 1;
    BuildNotStaffDataSet(data);
    float scale = 1.0f;
    CreateTableColumnMemos(data, report.Report, report.CodesHeader, report.CodesGroup, *report.CodesData,
                           *data.NotStaffDataSet, scale);
    const auto group = Memos(*report.CodesGroup);
    ASSERT_EQ(group.size(), 1u);
    // Under a group header the group memo spans the other fields, 200 + 500 = 700, filled with
    // clBtnFace.
    EXPECT_EQ(group[0]->Width(), 700);
    EXPECT_EQ(group[0]->Color, static_cast<int32_t>(clBtnFace));
    EXPECT_EQ(group[0]->Text().trimmed(), QStringLiteral("[NotStaffDataSet.\"Group\"]"));
    EXPECT_EQ(report.CodesGroup->Condition, QStringLiteral("NotStaffDataSet.\"Group\""));
    const auto values = Memos(*report.CodesData);
    // Group moves to the group header, leaving NS at left 0 and Description at 200.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0]->Width(), 200);
    EXPECT_EQ(values[1]->Left(), 200);
    EXPECT_EQ(values[1]->HAlign, haLeft);
    // The description wraps, and its row stretches in smMaxHeight mode.
    EXPECT_TRUE(values[1]->WordWrap);
    EXPECT_EQ(values[1]->StretchMode, smMaxHeight);
    EXPECT_EQ(values[1]->Frame().Typ, 0u) << "no frame under a group header";
    // The header's first caption is NS, and it is unframed like the rows below it.
    EXPECT_EQ(Memos(*report.CodesHeader)[0]->Text().trimmed(), QStringLiteral("NS"));
    EXPECT_EQ(Memos(*report.CodesHeader)[0]->Frame().Typ, 0u);
}

TEST_F(ColumnMemosTest, ASecondLayoutLeavesTheSameMemosAndFields)
{
    SetColumns(data, ReportDataSetTag::Day, {{"Date", 75}, {"V1", 100}});
    BuildNotStaffDataSet(data);
    QStringList names[2];
    QStringList fields[2];
    QStringList tableFields[2];
    // Laying out twice must replace the memos and fields rather than add to them.
    for (int pass = 0; pass < 2; ++pass) {
        float scale = 1.0f;
        CreateArchiveColumnMemos(data, report.Report, report.DayHeader, nullptr, *report.DayData, 0, scale);
        CreateTableColumnMemos(data, report.Report, report.CodesHeader, nullptr, *report.CodesData,
                               *data.NotStaffDataSet, scale);
        names[pass] = Names(*report.DayHeader) + Names(*report.DayData) + Names(*report.CodesData);
        fields[pass] = data.ArchiveDataSets[0]->Fields();
        tableFields[pass] = data.NotStaffDataSet->Fields();
    }
    EXPECT_EQ(names[1], names[0]);
    EXPECT_EQ(fields[1], fields[0]);
    EXPECT_EQ(fields[0], (QStringList{"Date", "V1"}));
    EXPECT_EQ(tableFields[1], (QStringList{"Group", "NS", "Description"}));
    // The day archive set and the code-list set are each registered once, even after two passes.
    EXPECT_EQ(report.Report.DataSets().Count(), 2) << "each data set listed once";
}

TEST_F(ColumnMemosTest, NoColumnsOrATinyScaleDoNotBreakTheLayout)
{
    // No column outside the group header: the scale stays.
    SetColumns(data, ReportDataSetTag::Hour, {{"Date", 75}});
    float scale = 0.8f;
    CreateArchiveColumnMemos(data, report.Report, report.HourHeader, report.HourGroup, *report.HourData, 1, scale);
    EXPECT_EQ(scale, 0.8f);
    EXPECT_EQ(Memos(*report.HourGroup).size(), 1u);
    EXPECT_EQ(Memos(*report.HourGroup)[0]->Width(), 0);

    // A scale of 0.01: fonts of one point, never less.
    scale = 0.01f;
    SetColumns(data, ReportDataSetTag::Day, {{"Date", 75}, {"V1", 100}});
    CreateArchiveColumnMemos(data, report.Report, report.DayHeader, nullptr, *report.DayData, 0, scale);
    EXPECT_EQ(scale, 0.01f);
    EXPECT_EQ(report.DayData->Font().Size(), 1);
    EXPECT_EQ(report.DayHeader->Font().Size(), 1);
    EXPECT_EQ(report.DayData->Height(), 2);

    // A page without printable width: scale 0, still fonts of one point.
    auto* page = dynamic_cast<TrpReportPage*>(report.DayData->Page());
    // Margins of 148.5 mm on each side use up all 297 mm, so the printable width is 0 and the
    // scale drops to 0.
    page->LeftMargin = 148.5;
    page->RightMargin = 148.5;
    scale = 1.0f;
    CreateArchiveColumnMemos(data, report.Report, report.DayHeader, nullptr, *report.DayData, 0, scale);
    EXPECT_EQ(scale, 0.0f);
    EXPECT_EQ(report.DayData->Font().Size(), 1);

    // An empty field list.
    data.InfoDataSet->Table.Clear();
    scale = 1.0f;
    CreateTableColumnMemos(data, report.Report, report.CodesHeader, report.CodesGroup, *report.CodesData,
                           *data.InfoDataSet, scale);
    EXPECT_EQ(scale, 1.0f);
    EXPECT_TRUE(Memos(*report.CodesData).empty());
}

// --- report variables

struct VariableCase {
    // Name becomes the test instance's name, and Text is the value to round-trip.
    const char* Name;
    QString Text;
};

class ReportVariables : public testing::TestWithParam<VariableCase> {
protected:
    void SetUp() override { DevReportRuntime::init(); }
};

// Quotes, semicolons, brackets, a CR LF line break, expression-like text and the empty string must
// all come back literally, so none of them may be evaluated as part of an expression.
const VariableCase kVariableCases[] = {
    {"Plain", QStringLiteral("ООО Тепло")},
    {"Apostrophe", QStringLiteral("O'Brien")},
    {"QuotesAndSemicolon", QStringLiteral("a'';b")},
    {"BracketsStayText", QStringLiteral("x[Model]y")},
    {"TwoLines", QStringLiteral("first line\r\nsecond line")},
    {"ScriptInjection", QStringLiteral("' + IntToStr(1) + '")},
    {"Empty", QString()},
};

TEST_P(ReportVariables, ComeBackUnchangedFromTheReport)
{
    reporttest::FakeServices services;
    TrpReport report;
    TrpVariable* variable = report.Variables().Add();
    variable->Name = QStringLiteral("Consumer");
    // The variable starts as the expression '' and is looked up below by an upper-case name, so
    // the lookup ignores case.
    variable->Value = Variant(QStringLiteral("''"));
    SetReportVariable(report, QStringLiteral("CONSUMER"), GetParam().Text);
    // Calc evaluates the variable's stored expression, which must yield the text unchanged.
    EXPECT_EQ(report.Calc(QStringLiteral("Consumer")).ToString(), GetParam().Text);
}

// Each instance is named after its case's Name.
INSTANTIATE_TEST_SUITE_P(Table, ReportVariables, testing::ValuesIn(kVariableCases),
                         [](const testing::TestParamInfo<VariableCase>& info) { return std::string(info.param.Name); });

TEST(ReportVariable, AnUnknownNameIsIgnored)
{
    DevReportRuntime::init();
    TrpReport report;
    TrpVariable* variable = report.Variables().Add();
    variable->Name = QStringLiteral("Supplier");
    // Values are stored as expression text, so 'x' keeps its quotes.
    variable->Value = Variant(QStringLiteral("'x'"));
    // No variable is named Consumer, so nothing is added and nothing changes.
    SetReportVariable(report, QStringLiteral("Consumer"), QStringLiteral("y"));
    EXPECT_EQ(report.Variables().Count(), 1);
    EXPECT_EQ(variable->Value.ToString(), QStringLiteral("'x'"));
}

} // namespace
