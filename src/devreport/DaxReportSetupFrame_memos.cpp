// Report variables and the column memos of the device reports' tables.

#include "DaxReportSetupFrame.h"

#include "report/core/Colors.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpVariables.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The width of the totals table's first column (the date captions), before scaling.
constexpr int32_t kTotalsDateColumnWidth = 120;
// Font sizes and row height at scale 1.
constexpr double kArchiveFontSize = 11;
constexpr double kTableFontSize = 10;
constexpr double kRowHeight = 17;
// A font is never smaller than this many points, however small the scale.
constexpr int32_t kMinFontSize = 1;

// The scale of this table against the page: min(1, page width / sum of widths, the scale of
// every earlier table of the report), and the shared scale lowered to it. A sum of 0 leaves
// the scale as it is.
float TableScale(double pageWidth, double sumOfWidths, float& shared)
{
    float r = shared;
    if (sumOfWidths > 0) {
        r = static_cast<float>(pageWidth / sumOfWidths);
        if (!(r >= 0))
            r = 0; // a page narrower than its margins, or no number
    }
    if (r > 1)
        r = 1;
    if (r > shared)
        r = shared;
    if (shared > r)
        shared = r;
    return r;
}

int32_t FontSize(double base, float r)
{
    return std::max(kMinFontSize, static_cast<int32_t>(std::trunc(base * std::pow(static_cast<double>(r), 0.7) + 0.5)));
}

int32_t RowHeight(float r)
{
    return static_cast<int32_t>(std::trunc(kRowHeight * std::pow(static_cast<double>(r), 0.5) + 0.5));
}

// The printable width of the band's page, as the engine gives it to a run.
double PageWidthOf(const TrpBand& band)
{
    const auto* page = dynamic_cast<const TrpReportPage*>(band.Page());
    return page != nullptr ? page->PrintableWidth() : 0;
}

// The band's font at another size, bold when asked (keepStyle: its own style unchanged).
void BandFontAt(TrpFont& font, const TrpBand& band, int32_t size, bool bold, bool keepStyle = false)
{
    font.Assign(band.Font());
    font.SetSize(size);
    if (!keepStyle)
        font.SetStyle(bold ? (font.Style() | kFontStyleBold) : font.Style());
}

void SetBandFont(TrpBand& band, int32_t size, bool bold, bool keepStyle = false)
{
    TrpFont font;
    BandFontAt(font, band, size, bold, keepStyle);
    band.SetFont(font);
}

TrpMemoView* NewMemo(TrpBand& band, double left, double width, double height)
{
    auto* memo = new TrpMemoView(&band);
    memo->CreateUniqueName();
    memo->Align = baLeft;
    memo->SetLeft(left);
    memo->SetWidth(width);
    memo->SetHeight(height);
    return memo;
}

QString FieldText(const QString& dataSetName, const QString& fieldName)
{
    return QStringLiteral("[%1.\"%2\"]").arg(dataSetName, fieldName);
}

QString FieldExpression(const QString& dataSetName, const QString& fieldName)
{
    return QStringLiteral("%1.\"%2\"").arg(dataSetName, fieldName);
}

void ClearBands(TrpBand* header, TrpBand* groupHeader, TrpDataBand& dataBand)
{
    for (TrpBand* band : {header, groupHeader, static_cast<TrpBand*>(&dataBand)})
        if (band != nullptr)
            band->Clear();
}

void SetCondition(TrpBand& groupHeader, const QString& condition)
{
    if (auto* group = dynamic_cast<TrpGroupHeader*>(&groupHeader))
        group->Condition = condition;
}

// A row whose check word does not match prints in red: the memo's highlight, in the band's
// font, turns on through the data set's bad-record field.
void MarkBadRecords(TrpMemoView& memo, const TrpBand& band, const QString& dataSetName)
{
    TrpFont font;
    font.Assign(band.Font());
    font.SetColor(clRed);
    memo.Highlight().SetFont(font);
    memo.Highlight().Condition = FieldExpression(dataSetName, QString::fromUtf16(kBadRecordField));
}

// What a spreadsheet makes of a column's values: the instrument's dates are dates, written as
// the date column writes them; flag fields are codes (a list "1,3" reads as a number where a
// comma is the decimal separator) and stay texts. The numbers are read from their texts with
// the report's separators, which the builder makes those of the tables.
void SetValueFormat(TrpMemoView& memo, const ArchiveTableExchangeItem& column, bool totals)
{
    TrpFormat& format = memo.DisplayFormat();
    // The totals' first column holds the captions of their rows, not dates.
    if (dynamic_cast<const DateArchiveItem*>(&column) != nullptr && !totals) {
        format.Kind = fkDateTime;
        format.FormatStr = QString::fromLatin1(DateArchiveItem::kDateFormat);
    } else if (dynamic_cast<const BitFlagsArchiveItem*>(&column) != nullptr) {
        format.Kind = fkText;
        format.FormatStr = TrpFormat::kKeepAsText.toString();
    }
}

// --- columns that show their texts whole

// A pixel more than the layout measures, so that rounding at a print scale never cuts the
// last letter.
constexpr double kFitSlack = 1;
// How often a table's scale is lowered before its columns fit the page, and the lowest scale
// tried (a page far too narrow for any table).
constexpr int kMaxFitSteps = 200;
constexpr float kMinFitScale = 0.01f;

// A value standing for every value of its shape: the report fonts draw all digits equally
// wide (tabular figures), so one text per shape is measured, with "0" for each digit.
QString ValueShape(const QString& text)
{
    QString shape = text;
    for (QChar& c : shape)
        if (c.isDigit())
            c = u'0';
    return shape;
}

// What the cells of one column show: its caption and one value of every shape its values take.
struct ColumnTexts {
    QString Caption;
    QStringList Values;
};

// The width a framed, unwrapped memo needs to show the text whole in the font, measured with
// the text layout the memo draws with (gaps and frame included).
class TextMeasure {
public:
    double Width(const TrpFont& font, const QString& text)
    {
        const QString key = QString::number(font.Size()) + u'|' + QString::number(font.Style()) + u'|' + font.Name() +
                            u'|' + text;
        const auto known = widths_.constFind(key);
        if (known != widths_.constEnd())
            return *known;
        TrpMemoView probe;
        probe.SetFont(font);
        probe.WordWrap = false;
        probe.Frame().Typ = kAllFrameSides;
        probe.SetText(text);
        const double width = probe.CalcWidth() + kFitSlack;
        widths_.insert(key, width);
        return width;
    }

private:
    QHash<QString, double> widths_;
};

// The texts of every column of archive table `tag`, from its rows as the data set gives them.
std::vector<ColumnTexts> ArchiveColumnTexts(TReportData& data, int32_t tag)
{
    const ArchiveTableExchangeContainer& columns = data.ArchiveColumns[static_cast<size_t>(tag)];
    std::vector<ColumnTexts> texts(columns.Count());
    const auto rows = static_cast<int32_t>(std::min<size_t>(data.RowCount(tag), INT32_MAX));
    for (size_t i = 0; i < columns.Count(); ++i) {
        const ArchiveTableExchangeItem& column = *columns.Item(i);
        texts[i].Caption = QString::fromStdString(column.GetCaption());
        const QString name = QString::fromStdString(column.GetName());
        QSet<QString> shapes;
        for (int32_t row = 0; row < rows; ++row) {
            Variant value;
            data.ArchiveValue(tag, name, row, value);
            const QString shape = ValueShape(value.ToString());
            if (!shapes.contains(shape)) {
                shapes.insert(shape);
                texts[i].Values << shape;
            }
        }
    }
    return texts;
}

// The widths of a table's columns at scale r: each column's own width scaled (the totals'
// first one from its fixed width), widened to its widest caption or value in the fonts of
// that scale. A column left to the group header takes no width.
std::vector<double> FittedWidths(const ArchiveTableExchangeContainer& columns, const std::vector<ColumnTexts>& texts,
                                 const TrpBand* header, const TrpBand& dataBand, bool grouped, bool totals, float r,
                                 TextMeasure& measure)
{
    const int32_t f = FontSize(kArchiveFontSize, r);
    TrpFont captionFont;
    if (header != nullptr)
        BandFontAt(captionFont, *header, std::max(kMinFontSize, f - 1), true);
    TrpFont valueFont;
    BandFontAt(valueFont, dataBand, f, false);
    std::vector<double> widths(columns.Count(), 0);
    for (size_t i = 0; i < columns.Count(); ++i) {
        if (grouped && i == 0)
            continue;
        double w = totals && i == 0 ? kTotalsDateColumnWidth * r : std::trunc(columns.Item(i)->GetWidth() * r);
        if (header != nullptr)
            w = std::max(w, measure.Width(captionFont, texts[i].Caption));
        for (const QString& value : texts[i].Values)
            w = std::max(w, measure.Width(valueFont, value));
        widths[i] = w;
    }
    return widths;
}

} // namespace

void SetReportVariable(TrpReport& report, const QString& name, const QString& text)
{
    const int index = report.Variables().IndexOf(name);
    if (index < 0)
        return;
    report.Variables().Items(index)->Value = Variant(report.QuotedText(text));
}

void CreateArchiveColumnMemos(TReportData& data, TrpReport& report, TrpBand* header, TrpBand* groupHeader,
                              TrpDataBand& dataBand, int32_t index, float& scale)
{
    if (index < 0 || index >= ReportDataSetTag::Count)
        return;
    TrpUserDataSet& dataSet = *data.ArchiveDataSets[static_cast<size_t>(index)];
    const ArchiveTableExchangeContainer& columns = data.ArchiveColumns[static_cast<size_t>(index)];
    const bool totals = index == ReportDataSetTag::Total;

    ClearBands(header, groupHeader, dataBand);
    if (report.DataSets().Find(&dataSet) == nullptr)
        report.DataSets().Add(&dataSet);
    dataBand.SetDataSet(&dataSet);

    double sum = 0;
    for (size_t i = 0; i < columns.Count(); ++i) {
        if (i == 0 && groupHeader != nullptr)
            continue;
        sum += i == 0 && totals ? kTotalsDateColumnWidth : columns.Item(i)->GetWidth();
    }
    const double pageWidth = PageWidthOf(dataBand);
    float r = TableScale(pageWidth, sum, scale);
    // Every caption and value shows whole: a column narrower than its texts in the fonts of
    // the scale is widened, and while the widened table is wider than the page the scale goes
    // down (the fonts shrink more slowly than the columns, so the narrowest columns set it).
    const std::vector<ColumnTexts> texts = ArchiveColumnTexts(data, index);
    TextMeasure measure;
    const bool grouped = groupHeader != nullptr;
    std::vector<double> widths = FittedWidths(columns, texts, header, dataBand, grouped, totals, r, measure);
    for (int step = 0; step < kMaxFitSteps && pageWidth > 0; ++step) {
        const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
        if (total <= pageWidth || r <= kMinFitScale)
            break;
        r = std::max(kMinFitScale, std::min(r * 0.98f, static_cast<float>(r * pageWidth / total)));
        widths = FittedWidths(columns, texts, header, dataBand, grouped, totals, r, measure);
    }
    if (scale > r)
        scale = r;
    const double tableWidth = std::accumulate(widths.begin(), widths.end(), 0.0);

    const int32_t f = FontSize(kArchiveFontSize, r);
    const int32_t h = RowHeight(r);
    if (header != nullptr) {
        SetBandFont(*header, std::max(kMinFontSize, f - 1), true);
        header->SetHeight(h);
    }
    if (groupHeader != nullptr) {
        SetBandFont(*groupHeader, f, true);
        groupHeader->SetHeight(h);
    }
    SetBandFont(dataBand, f, false);
    dataBand.SetHeight(h);

    const QString& dataSetName = dataSet.UserName();
    QStringList fields;
    double x = 0;
    for (size_t i = 0; i < columns.Count(); ++i) {
        const ArchiveTableExchangeItem& column = *columns.Item(i);
        const QString name = QString::fromStdString(column.GetName());
        fields << name;
        if (groupHeader != nullptr && i == 0) {
            TrpMemoView* memo = NewMemo(*groupHeader, 0, tableWidth, h);
            memo->HAlign = haCenter;
            memo->SetFont(groupHeader->Font());
            memo->SetText(FieldText(dataSetName, name));
            SetValueFormat(*memo, column, totals);
            MarkBadRecords(*memo, *groupHeader, dataSetName);
            SetCondition(*groupHeader, FieldExpression(dataSetName, name));
            continue;
        }
        const double w = widths[i];
        if (header != nullptr) {
            TrpMemoView* caption = NewMemo(*header, x, w, h);
            caption->HAlign = haCenter;
            caption->VAlign = vaCenter;
            caption->WordWrap = false;
            caption->Frame().Typ = kAllFrameSides;
            caption->SetText(texts[i].Caption);
        }
        TrpMemoView* value = NewMemo(dataBand, x, w, h);
        value->HAlign = totals && i == 0 ? haLeft : haCenter;
        value->VAlign = vaCenter;
        value->WordWrap = false;
        value->Frame().Typ = kAllFrameSides;
        value->SetText(FieldText(dataSetName, name));
        SetValueFormat(*value, column, totals);
        MarkBadRecords(*value, dataBand, dataSetName);
        x += w;
    }
    // The field list is this layout's alone: a second layout does not append to it.
    dataSet.SetFields(fields);
}

void CreateTableColumnMemos(TReportData& /*data*/, TrpReport& report, TrpBand* header, TrpBand* groupHeader,
                            TrpDataBand& dataBand, TrpSimpleBaseDataSet& dataSet, float& scale)
{
    const TSimpleBase& table = dataSet.Table;
    ClearBands(header, groupHeader, dataBand);
    if (report.DataSets().Find(&dataSet) == nullptr)
        report.DataSets().Add(&dataSet);
    dataBand.SetDataSet(&dataSet);

    double sum = 0;
    for (int32_t i = 0; i < table.FieldCount(); ++i)
        if (i != 0 || groupHeader == nullptr)
            sum += table.FieldWidth(i);
    const float r = TableScale(PageWidthOf(dataBand), sum, scale);
    const int32_t f = FontSize(kTableFontSize, r);
    const int32_t h = RowHeight(r);
    if (header != nullptr) {
        SetBandFont(*header, f, true);
        header->SetHeight(h);
    }
    if (groupHeader != nullptr) {
        SetBandFont(*groupHeader, f, false, true);
        groupHeader->SetHeight(h);
    }
    SetBandFont(dataBand, f, false);
    dataBand.SetHeight(h);

    const QString& dataSetName = dataSet.UserName();
    const TrpFrameTypes frame = groupHeader != nullptr ? 0 : kAllFrameSides;
    QStringList fields;
    double x = 0;
    for (int32_t i = 0; i < table.FieldCount(); ++i) {
        const QString name = table.FieldName(i);
        const int32_t width = table.FieldWidth(i);
        fields << name;
        if (groupHeader != nullptr && i == 0) {
            TrpMemoView* memo = NewMemo(*groupHeader, 0, sum, h);
            memo->HAlign = haCenter;
            memo->SetFont(groupHeader->Font());
            memo->Color = clBtnFace;
            memo->SetText(FieldText(dataSetName, name));
            SetCondition(*groupHeader, FieldExpression(dataSetName, name));
            continue;
        }
        if (header != nullptr) {
            TrpMemoView* caption = NewMemo(*header, x, width, h);
            caption->HAlign = haCenter;
            caption->VAlign = vaCenter;
            caption->WordWrap = true;
            caption->StretchMode = smMaxHeight;
            caption->Frame().Typ = frame;
            caption->SetText(name);
        }
        TrpMemoView* value = NewMemo(dataBand, x, width, h);
        const uint8_t align = table.FieldAlign(i);
        value->HAlign = align <= haBlock ? static_cast<TrpHAlign>(align) : haLeft;
        value->VAlign = vaCenter;
        value->WordWrap = true;
        value->StretchMode = smMaxHeight;
        value->Frame().Typ = frame;
        value->SetText(FieldText(dataSetName, name));
        x += width;
    }
    dataSet.SetFields(fields);
}
