// The spreadsheet export: the filter's steps, the two writers over the export matrix and the
// rules that turn a memo's text into a cell value.

#include "rpExportXLS.h"

#include "XlsxWorkbook.h"
#include "rpExportDialogs.h"
#include "rpExportMatrix.h"

#include "report/core/Colors.h"
#include "report/core/DateValues.h"
#include "report/core/FormatSettings.h"
#include "report/core/Formats.h"
#include "report/core/QuotedText.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/Rounding.h"
#include "report/core/ScopeGuard.h"
#include "report/core/Services.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpDrawText.h"
#include "report/model/rpPaperSizes.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"
#include "report/model/rpUtils.h"
#include "report/script/sc_iinterpreter_script.h"

#include <QBuffer>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace {

QString Text(const char16_t* key)
{
    return GetResourcesInstance().Get(key);
}

constexpr int32_t kWhite = 0xFFFFFF;
// The most digits a number keeps whole: a longer one (a serial number, a long code) would
// show other digits.
constexpr int kMaxNumberDigits = 15;
// The first date a workbook counts as the report does (days from 30 December 1899): before
// 1 March 1900 its day numbers are one off.
constexpr double kFirstWorkbookDate = 61;

// The paper code of the page for the worksheet's page set-up: a workbook numbers its papers
// as the paper table does. A size of the page's own is the table's paper of that size either
// way round (within half a millimetre); 0 when the table has none, leaving the reader's own.
int32_t WorksheetPaper(const TrpReportPage& page)
{
    double width = 0;
    double height = 0;
    if (page.PaperSize() < kPaperCustom && LookupPaperDimensions(page.PaperSize(), width, height))
        return page.PaperSize();
    const double shorter = std::min(page.PaperWidth(), page.PaperHeight());
    const double longer = std::max(page.PaperWidth(), page.PaperHeight());
    for (const TrpPaperSize& paper : PaperSizes()) {
        const double a = std::min(paper.Width, paper.Height) / 10.0;
        const double b = std::max(paper.Width, paper.Height) / 10.0;
        if (std::abs(a - shorter) <= 0.5 && std::abs(b - longer) <= 0.5)
            return paper.Code;
    }
    return 0;
}

// The local date and time of a date value; invalid for 0, the time of a filter no export has
// started.
QDateTime LocalDateTime(double value)
{
    const QDate date = DateValueToQDate(value);
    if (value <= 0 || !date.isValid())
        return QDateTime();
    constexpr int kDayMs = 86'400'000;
    const int ms = static_cast<int>(std::lround((value - std::floor(value)) * kDayMs));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(std::min(ms, kDayMs - 1)));
}

} // namespace

const ScriptClassInfo& TrpXLSExport::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpXLSExport"), &TrpCustomExportFilter::Class()};
    return info;
}

TrpXLSExport::TrpXLSExport(QObject* owner) : TrpCustomExportFilter(owner)
{
    FilterDesc = Text(u"XlsxFilter");
    DefaultExt = Text(u"XlsxExt");
}

TrpXLSExport::TrpXLSExport(TrpNoRegister tag) : TrpCustomExportFilter(tag)
{
    FilterDesc = Text(u"XlsxFilter");
    DefaultExt = Text(u"XlsxExt");
}

TrpXLSExport::~TrpXLSExport() = default;

QString TrpXLSExport::GetDescription() const
{
    return Text(u"XlsxExport");
}

int TrpXLSExport::ShowModal()
{
    return RunExportDialog(*this);
}

bool TrpXLSExport::Start()
{
    if (SlaveExport)
        FileName = CreateSlaveExportFile(Report, DefaultExt);
    if (FileName.isEmpty())
        return false;
    FileName = ExportFileInDefaultPath(*this);
    FFirstPage = true;
    requestedBreaks_ = 0;
    unplaced_ = 0;
    cutTexts_ = {};
    plainTexts_ = {};
    FMatrix = std::make_unique<TrpIEMatrix>(UseFileCache,
                                            Report != nullptr ? Report->EngineOptions().TempDir : QString());
    TrpIEMatrix& m = *FMatrix;
    m.Report = Report;
    m.PictureFaults = &PictureFaults;
    m.DotMatrix = Report != nullptr && Report->DotMatrixReport;
    m.ShowProgress = ShowProgress;
    m.MaxCellHeight = kMaxCellHeight;
    m.MaxCellWidth = kMaxColumnCharacters * kPixelsPerCharacter;
    m.BackgroundImage = false;
    m.Background = Background && EmptyLines;
    m.RichText = !ExportEMF;
    m.PlainRich = !ExportEMF;
    m.Inaccuracy = Wysiwyg ? 0.5 : 10;
    m.RotatedAsImage = false;
    // A memo's tags are read by the writer, which gives the cell their runs of rich text.
    m.DeleteHTMLTags = false;
    m.Printable = ExportNotPrintable;
    m.EmptyLines = EmptyLines;
    m.EMFPictures = ExportEMF;
    return true;
}

void TrpXLSExport::StartPage(TrpReportPage* page, int32_t)
{
    if (page == nullptr)
        return;
    FSavedPageTop = page->Top();
    if (!FFirstPage)
        return;
    FFirstPage = false;
    FPageLeft = page->LeftMargin * kMarginPoints;
    FPageTop = page->TopMargin * kMarginPoints;
    FPageBottom = page->BottomMargin * kMarginPoints;
    FPageRight = page->RightMargin * kMarginPoints;
    FPageOrientation = page->Orientation();
    FPagePaper = WorksheetPaper(*page);
}

void TrpXLSExport::ExportObject(TrpComponent* object)
{
    auto* view = dynamic_cast<TrpView*>(object);
    if (view == nullptr || FMatrix == nullptr)
        return;
    // Every object of the page starts below the first edge by the merging distance.
    if (TrpComponent* page = view->Page())
        page->SetTop(FMatrix->Inaccuracy);
    if (view->Name() == QStringLiteral("_pagebackground")) {
        ExportBackground(*view);
        return;
    }
    if ((view->Printable || ExportNotPrintable) && (dynamic_cast<TrpCustomMemoView*>(view) != nullptr || ExportPictures))
        FMatrix->AddObject(*view);
}

void TrpXLSExport::ExportBackground(TrpView& background)
{
    if (!Background)
        return;
    const auto* picture = dynamic_cast<const TrpPictureView*>(&background);
    const bool hasPicture = picture != nullptr && !picture->Picture().IsEmpty();
    const bool hasFrame = background.Frame().Typ != 0;
    if (!hasPicture && !hasFrame && background.Color == clNone)
        return;
    // A continuous sheet ("Неразрывный") has no pages to lay a background under.
    if (!EmptyLines) {
        PictureFaults.Add(Text(u"XlsxBackgroundContinuous"));
        return;
    }
    // A sheet draws pictures over its cells, never under them: the page's picture is said to
    // be left out, its colour and frame are the cells'.
    if (hasPicture)
        PictureFaults.Add(Text(u"XlsxBackgroundPicture"));
    if (background.Color == clNone && !hasFrame)
        return;
    // The page's area as a cell of the page's colour and frame, under everything the page
    // holds: the cells a memo without a colour of its own takes on that colour.
    TrpMemoView area;
    area.SetName(QStringLiteral("PageArea"));
    area.Color = background.Color;
    area.SetFrame(background.Frame());
    area.Font().SetSize(1);
    area.SetLeft(background.AbsLeft());
    area.SetTop(background.AbsTop());
    area.SetWidth(background.Width());
    area.SetHeight(background.Height());
    FMatrix->AddObject(area);
}

void TrpXLSExport::FinishPage(TrpReportPage* page, int32_t index)
{
    if (page == nullptr)
        return;
    // The page's top was moved for the matrix only; whoever reads the page next sees it as it was.
    page->SetTop(FSavedPageTop);
    if (FMatrix == nullptr)
        return;
    FMatrix->AddPage(page->Orientation(), page->Width(), page->Height(), page->LeftMargin, page->TopMargin,
                     page->RightMargin, page->BottomMargin, page->MirrorMargins, index);
}

void TrpXLSExport::ReportError(const QString& message)
{
    if (Report != nullptr)
        HandleReportError(*Report, message);
    else
        throw EReportError(message.toStdString());
}

void TrpXLSExport::Finish()
{
    if (FMatrix == nullptr)
        return;
    // The matrix lives for this run only, whatever happens.
    const ScopeGuard release([this] { FMatrix.reset(); });
    QString failure;
    try {
        FMatrix->Prepare();
        if (OnMatrixPrepared)
            OnMatrixPrepared(*FMatrix);
        XlsxWorkbook book(FileName, Report != nullptr ? Report->EngineOptions().TempDir : QString());
        book.SetCreated(LocalDateTime(CreationTime));
        TrpExportProgress progress(ShowProgress ? Report : nullptr);
        // Cancelled: the workbook, half filled, neither takes an older file's place nor is
        // opened.
        if (!Write(book, progress))
            return;
        book.Commit();
    } catch (const platform::Exception& error) {
        failure = QString::fromStdString(error.Message());
    }
    if (!failure.isEmpty()) {
        ReportError(failure);
        return;
    }
    if (requestedBreaks_ > XlsxWorkbook::kMaxPageBreaks)
        ReportError(ResourceText(u"XlsxPageBreaksLimit", {Variant(int32_t{requestedBreaks_}),
                                                           Variant(int32_t{XlsxWorkbook::kMaxPageBreaks})}));
    if (unplaced_ > 0)
        ReportError(ResourceText(u"XlsxCellsLimit",
                                 {Variant(static_cast<int64_t>(unplaced_)), Variant(int32_t{XlsxWorkbook::kMaxRows}),
                                  Variant(int32_t{XlsxWorkbook::kMaxColumns}), Variant(int32_t{firstUnplacedRow_ + 1}),
                                  Variant(int32_t{firstUnplacedColumn_ + 1})}));
    if (cutTexts_.Count > 0)
        ReportError(ResourceText(u"XlsxTextsCut",
                                 {Variant(cutTexts_.Count), Variant(int32_t{XlsxWorkbook::kMaxTextLength}),
                                  Variant(cutTexts_.Object), Variant(int32_t{cutTexts_.Row + 1}),
                                  Variant(int32_t{cutTexts_.Column + 1}), Variant(cutTexts_.Length)}));
    if (plainTexts_.Count > 0)
        ReportError(ResourceText(u"XlsxTextsPlain",
                                 {Variant(plainTexts_.Count), Variant(static_cast<int32_t>(XlsxWorkbook::kMaxRuns)),
                                  Variant(int32_t{XlsxWorkbook::kMaxTextLength}),
                                  Variant(plainTexts_.Object), Variant(int32_t{plainTexts_.Row + 1}),
                                  Variant(int32_t{plainTexts_.Column + 1})}));
    if (OpenExcelAfterExport && !SlaveExport)
        ReportServices::Ui().OpenUrl(QUrl::fromLocalFile(QFileInfo(FileName).absoluteFilePath()));
}

void TrpXLSExport::TextsNotWhole::Add(const TrpIEMObject& obj, int32_t row, int32_t column, const QString& text)
{
    if (Count++ > 0)
        return;
    Object = obj.Name;
    Row = row;
    Column = column;
    // As the cell counts it, the figure the bound of kMaxTextLength is met by: a message that
    // counted characters said a text of the bound's own length was past it.
    qsizetype stored = 0;
    XlsxWorkbook::StoredText(text, nullptr, &stored);
    Length = stored;
}

// --- value rules

QString TrpXLSExport::NumberFormat(const QString& formatString)
{
    if (formatString.isEmpty())
        return QString();
    const QChar last = formatString.back();
    int decimals = 0;
    const qsizetype point = formatString.indexOf(u'.');
    if (point >= 0) {
        const QString digits = formatString.mid(point + 1, formatString.size() - point - 2);
        bool ok = false;
        decimals = digits.toInt(&ok);
        if (!ok || decimals < 0)
            decimals = 0;
        decimals = std::min(decimals, 30); // as many as a number shows
    }
    QString result;
    QChar digit;
    switch (last.unicode()) {
    case u'd': result = QStringLiteral("#"); digit = u'#'; break;
    case u'f': result = QStringLiteral("0"); digit = u'0'; break;
    case u'm':
    case u'n': result = QStringLiteral("#,##0"); digit = u'0'; break;
    default: return QString();
    }
    if (decimals > 0)
        result += u'.' + QString(decimals, digit);
    return result;
}

bool TrpXLSExport::NumberValue(const QString& text, const QString& thousand, const QString& decimal, double& value)
{
    QString work = text;
    if (!thousand.isEmpty())
        work.remove(thousand);
    if (!decimal.isEmpty() && decimal != QStringLiteral("."))
        work.replace(decimal, QStringLiteral("."));
    // Minus signs and digits, "," and "." as the decimal point; the first point counts.
    std::string number;
    bool negative = false;
    bool point = false;
    bool digits = false;
    for (const QChar c : work) {
        if (c == u'-') {
            negative = true;
        } else if (c >= u'0' && c <= u'9') {
            number += static_cast<char>(c.unicode());
            digits = true;
        } else if ((c == u'.' || c == u',') && !point) {
            number += '.';
            point = true;
        }
    }
    if (!digits)
        return false;
    if (!number.empty() && number.back() == '.')
        number.pop_back();
    if (!number.empty() && number.front() == '.')
        number.insert(number.begin(), '0');
    double parsed = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), parsed);
    if (result.ec != std::errc())
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

bool TrpXLSExport::ShownNumber(const QString& text, const FormatSettings& settings, double& value,
                               QString& numberFormat)
{
    const QChar decimal = settings.DecimalSeparator;
    const QChar thousand = settings.ThousandSeparator;
    // A thousands separator that could be read as something else groups nothing.
    const bool grouping = !thousand.isNull() && thousand != decimal && !thousand.isDigit() && thousand != u'-';
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const qsizetype n = text.size();
    qsizetype i = 0;
    std::string plain;
    if (i < n && text[i] == u'-') {
        plain += '-';
        ++i;
    }
    // The whole part: "0", digits without a leading zero, or groups of three behind one to
    // three digits.
    const qsizetype start = i;
    while (i < n && isDigit(text[i]))
        plain += static_cast<char>(text[i++].unicode());
    const qsizetype lead = i - start;
    if (lead == 0 || (lead > 1 && text[start] == u'0'))
        return false;
    bool grouped = false;
    if (grouping && i < n && text[i] == thousand) {
        if (lead > 3 || text[start] == u'0')
            return false;
        while (i < n && text[i] == thousand) {
            ++i;
            for (int k = 0; k < 3; ++k, ++i) {
                if (i >= n || !isDigit(text[i]))
                    return false;
                plain += static_cast<char>(text[i].unicode());
            }
            grouped = true;
        }
        // A fourth digit ends no group.
        if (i < n && isDigit(text[i]))
            return false;
    }
    int decimals = 0;
    if (i < n && text[i] == decimal) {
        ++i;
        plain += '.';
        while (i < n && isDigit(text[i])) {
            plain += static_cast<char>(text[i++].unicode());
            ++decimals;
        }
        if (decimals == 0)
            return false;
    }
    if (i != n)
        return false;
    const auto digits = std::count_if(plain.begin(), plain.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits > kMaxNumberDigits)
        return false;
    double parsed = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size())
        return false;
    // A workbook keeps no minus zero: "-0,000" would show without its sign.
    if (parsed == 0 && plain.front() == '-')
        return false;
    value = parsed;
    numberFormat = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        numberFormat += u'.' + QString(decimals, u'0');
    return true;
}

namespace {

// One part of a date format: a field (its letter and the count of digits it shows, 0 for as
// many as the value has) or text shown as it is.
struct DatePart {
    char16_t Field = 0; // d m y h n s, 0 for text
    int Digits = 0;
    QString Text;
};

// The parts of a date format as FormatDateTime reads it; false for a format with a field
// that is no number of a date or a time (names, am/pm, "c", milliseconds, ...).
bool DateParts(QStringView format, const FormatSettings& settings, std::vector<DatePart>& parts)
{
    const auto text = [&parts](QStringView piece) {
        if (parts.empty() || parts.back().Field != 0)
            parts.push_back({});
        parts.back().Text += piece;
    };
    char16_t last = 0; // the previous field, for "m" right after an hour
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (IsQuoteCharacter(c)) {
            text(QuotedPartText(format, i));
            i = QuotedPartEnd(format, i);
            continue;
        }
        if (c == u'/' || c == u':') {
            text(QString(c == u'/' ? settings.DateSeparator : settings.TimeSeparator));
            ++i;
            continue;
        }
        if (!c.isLetter()) {
            text(format.mid(i, 1));
            ++i;
            continue;
        }
        const char16_t written = c.toLower().unicode();
        qsizetype count = 1;
        while (i + count < format.size() && format[i + count].toLower() == c.toLower())
            ++count;
        i += count;
        char16_t letter = written;
        if (letter == u'm' && count <= 2 && last == u'h')
            letter = u'n';
        switch (letter) {
        case u'd':
        case u'm':
        case u'h':
        case u'n':
        case u's':
            if (letter != u'h' && letter != u'n' && letter != u's' && count > 2)
                return false; // names of days and months, whole dates
            parts.push_back({letter, count >= 2 ? 2 : 0, {}});
            break;
        case u'y':
            parts.push_back({letter, count <= 2 ? 2 : 4, {}});
            break;
        default:
            return false;
        }
        last = written;
    }
    return true;
}

// The number format of a workbook that shows the parts as FormatDateTime writes them: text
// character by character behind a backslash (a "/" or "." of its own is no separator of the
// reader's), the minutes as "m" where they follow the hour.
bool DateNumberFormat(const std::vector<DatePart>& parts, QString& numberFormat)
{
    numberFormat.clear();
    char16_t previous = 0; // the previous field
    for (size_t k = 0; k < parts.size(); ++k) {
        const DatePart& part = parts[k];
        if (part.Field == 0) {
            for (const QChar c : part.Text) {
                // The reader's own time separator stands for ":" between an hour and its minutes.
                if (c == u':')
                    numberFormat += c;
                else
                    numberFormat += u'\\' + QString(c);
            }
            continue;
        }
        const int width = part.Digits == 2 ? 2 : 1;
        switch (part.Field) {
        case u'd': numberFormat += QString(width, u'd'); break;
        case u'y': numberFormat += part.Digits == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case u'h': numberFormat += QString(width, u'h'); break;
        case u's': numberFormat += QString(width, u's'); break;
        case u'n':
            // A workbook takes "m" for minutes only right after an hour.
            if (previous != u'h')
                return false;
            numberFormat += QString(width, u'm');
            break;
        case u'm': {
            // ... or right before seconds, where a month is no month.
            const DatePart* next = nullptr;
            for (size_t j = k + 1; j < parts.size() && next == nullptr; ++j)
                if (parts[j].Field != 0)
                    next = &parts[j];
            if (previous == u'h' || (next != nullptr && next->Field == u's'))
                return false;
            numberFormat += QString(width, u'm');
            break;
        }
        default:
            return false;
        }
        previous = part.Field;
    }
    return true;
}

} // namespace

bool TrpXLSExport::ShownDate(const QString& text, const QString& format, const FormatSettings& settings, double& value,
                             QString& numberFormat)
{
    std::vector<DatePart> parts;
    if (format.isEmpty() || !DateParts(format, settings, parts))
        return false;
    int fields[128] = {};
    bool seen[128] = {};
    qsizetype i = 0;
    for (const DatePart& part : parts) {
        if (part.Field == 0) {
            if (!QStringView(text).mid(i).startsWith(part.Text))
                return false;
            i += part.Text.size();
            continue;
        }
        // As many digits as the field shows: one or two for a field of one letter.
        const int most = part.Digits == 0 ? 2 : part.Digits;
        int read = 0;
        int number = 0;
        while (read < most && i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            number = number * 10 + (text[i].unicode() - u'0');
            ++read;
            ++i;
        }
        if (read == 0 || (part.Digits != 0 && read != part.Digits) || seen[part.Field])
            return false;
        seen[part.Field] = true;
        fields[part.Field] = number;
    }
    if (i != text.size() || !seen[u'd'] || !seen[u'm'] || !seen[u'y'])
        return false;
    const int year = fields[u'y'] < 100 ? 2000 + fields[u'y'] : fields[u'y'];
    const QDate date(year, fields[u'm'], fields[u'd']);
    const int hour = fields[u'h'];
    const int minute = fields[u'n'];
    const int second = fields[u's'];
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return false;
    const double day = QDateToDateValue(date);
    if (day < kFirstWorkbookDate)
        return false;
    const double read = day + (hour * 3600 + minute * 60 + second) / 86400.0;
    // The text is the format's own writing of that date, and no other.
    if (FormatDateTime(format, read, settings) != text)
        return false;
    if (!DateNumberFormat(parts, numberFormat))
        return false;
    value = read;
    return true;
}

struct TrpXLSExport::CellValue {
    enum ValueKind { Text, Number, Date } Kind = Text;
    double Value = 0;
    QString NumberFormat;
};

TrpXLSExport::CellValue TrpXLSExport::ValueOf(const TrpIEMStyle* style, const QString& text,
                                              const FormatSettings& settings) const
{
    CellValue cell;
    if (text.isEmpty())
        return cell;
    const TrpFormat* display = style != nullptr ? &style->DisplayFormat() : nullptr;
    const TrpFormatKind kind = display != nullptr ? display->Kind : fkText;
    if (kind == fkNumeric) {
        const QString thousand =
            !display->ThousandSeparator.isEmpty() ? display->ThousandSeparator : QString(settings.ThousandSeparator);
        const QString decimal =
            !display->DecimalSeparator.isEmpty() ? display->DecimalSeparator : QString(settings.DecimalSeparator);
        // A text without digits has no number: it stays text.
        if (NumberValue(text, thousand, decimal, cell.Value)) {
            cell.Kind = CellValue::Number;
            if (ExportStyles)
                cell.NumberFormat = NumberFormat(display->FormatStr);
        }
        return cell;
    }
    // A date shown with the memo's own date format.
    if (kind == fkDateTime) {
        if (ShownDate(text, display->FormatStr, settings, cell.Value, cell.NumberFormat))
            cell.Kind = CellValue::Date;
        return cell;
    }
    if (kind != fkText)
        return cell;
    // A code that looks like a number stays the text it is, in the workbook's text format.
    if (display != nullptr && display->FormatStr == TrpFormat::kKeepAsText) {
        cell.NumberFormat = TrpFormat::kKeepAsText.toString();
        return cell;
    }
    // A text that is a number or a date as the report writes them (its formats' separators,
    // its short date with or without the time) is that number or date.
    if (ShownNumber(text, settings, cell.Value, cell.NumberFormat)) {
        cell.Kind = CellValue::Number;
        return cell;
    }
    for (const QString& format : shortDates_) {
        if (ShownDate(text, format, settings, cell.Value, cell.NumberFormat)) {
            cell.Kind = CellValue::Date;
            return cell;
        }
    }
    cell.NumberFormat.clear();
    return cell;
}

QString TrpXLSExport::CellText(const QStringList& memo)
{
    QString text = memo.join(u'\n');
    text.remove(u'\r');
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

TrpXLSExport::TaggedText TrpXLSExport::ExpandTags(const QString& text, const XlsxCellFormat& font)
{
    TaggedText result;
    TrpHTMLTagsList parser;
    parser.SetAllowTags(true);
    uint32_t fontStyle = 0;
    if (font.Bold)
        fontStyle |= kTextStyleBold;
    if (font.Italic)
        fontStyle |= kTextStyleItalic;
    if (font.Underline)
        fontStyle |= kTextStyleUnderline;
    if (font.StrikeOut)
        fontStyle |= kTextStyleStrikeOut;
    // The parser's colours are the report's; the font's is kept apart as "no colour of a tag".
    constexpr TColor kFontColour = 0x1FFFFFFE;
    parser.SetDefaults(kFontColour, 10, fontStyle);
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        const bool empty = line.isEmpty();
        const TrpHTMLTags tags = parser.ExpandHTMLTags(line);
        if (n > 0) {
            // The line break belongs to the run before it.
            if (result.Runs.empty())
                result.Runs.push_back({QString(), font});
            result.Runs.back().Text += u'\n';
            result.Text += u'\n';
        }
        if (empty)
            continue;
        for (int i = 0; i < line.size(); ++i) {
            XlsxCellFormat look = font;
            if (i < tags.Count()) {
                const TrpHTMLTag& tag = tags[i];
                look.Bold = tag.Style & kTextStyleBold;
                look.Italic = tag.Style & kTextStyleItalic;
                look.Underline = tag.Style & kTextStyleUnderline;
                look.StrikeOut = tag.Style & kTextStyleStrikeOut;
                if (tag.Color != kFontColour)
                    look.FontColor = static_cast<int32_t>(ColorToRgb(tag.Color));
                look.Script = !tag.Small ? 0 : tag.AddY != 0 ? 2 : 1;
            }
            if (result.Runs.empty() || result.Runs.back().Font.Key() != look.Key())
                result.Runs.push_back({QString(), look});
            result.Runs.back().Text += line[i];
            result.Text += line[i];
        }
    }
    return result;
}

double TrpXLSExport::QuarterPoints(double points)
{
    return RoundHalfEven(points * 4) / 4;
}

// --- writing

std::optional<XlsxCellFormat> TrpXLSExport::OneLook(const std::vector<XlsxTextRun>& runs)
{
    std::optional<XlsxCellFormat> look;
    for (const XlsxTextRun& run : runs) {
        if (run.Text.isEmpty())
            continue;
        if (look && look->Key() != run.Font.Key())
            return std::nullopt;
        look = run.Font;
    }
    return look;
}

void TrpXLSExport::TakeFont(XlsxCellFormat& format, const XlsxCellFormat& font)
{
    format.FontName = font.FontName;
    format.FontSize = font.FontSize;
    format.FontColor = font.FontColor;
    format.Bold = font.Bold;
    format.Italic = font.Italic;
    format.Underline = font.Underline;
    format.StrikeOut = font.StrikeOut;
    format.Script = font.Script;
}

lxw_format* TrpXLSExport::PlainFormat(XlsxWorkbook& book, const QString& numberFormat, bool rightToLeft,
                                      const XlsxCellFormat* font)
{
    XlsxCellFormat format;
    if (font != nullptr)
        TakeFont(format, *font);
    format.Wrap = true;
    format.RightToLeft = rightToLeft;
    format.NumberFormat = numberFormat;
    return book.Format(format);
}

XlsxCellFormat TrpXLSExport::FontFormat(const TrpIEMStyle* style) const
{
    // Without styles the cells keep the workbook's font; the runs only their own looks.
    XlsxCellFormat f;
    if (style == nullptr || !ExportStyles)
        return f;
    f.FontName = style->Font.Name();
    f.FontSize = style->Font.Size();
    f.FontColor = static_cast<int32_t>(ColorToRgb(style->Font.Color()));
    const uint32_t fontStyle = style->Font.Style();
    f.Bold = (fontStyle & kFontStyleBold) != 0;
    f.Italic = (fontStyle & kFontStyleItalic) != 0;
    f.Underline = (fontStyle & kFontStyleUnderline) != 0;
    f.StrikeOut = (fontStyle & kFontStyleStrikeOut) != 0;
    return f;
}

XlsxBorderKind TrpXLSExport::BorderKindOf(const TrpIEMStyle& style)
{
    // A line wider than a pixel and a half is a sheet's medium line, one of three pixels or
    // more its thick one (the widths a sheet draws them at on the screen).
    const bool medium = style.FrameWidth > 1.5f;
    switch (style.FrameStyle) {
    case fsDash:
        return medium ? XlsxBorderKind::MediumDashed : XlsxBorderKind::Dashed;
    case fsDot:
    case fsAltDot:
    case fsSquare:
        return XlsxBorderKind::Dotted;
    case fsDashDot:
        return medium ? XlsxBorderKind::MediumDashDot : XlsxBorderKind::DashDot;
    case fsDashDotDot:
        return medium ? XlsxBorderKind::MediumDashDotDot : XlsxBorderKind::DashDotDot;
    case fsDouble:
        return XlsxBorderKind::Double;
    case fsSolid:
        break;
    }
    if (style.FrameWidth >= 2.5f)
        return XlsxBorderKind::Thick;
    return medium ? XlsxBorderKind::Medium : XlsxBorderKind::Thin;
}

uint8_t TrpXLSExport::SidesOf(int32_t styleIndex) const
{
    const TrpIEMStyle* style = FMatrix->GetStyleById(styleIndex);
    return style != nullptr ? style->FrameTyp & 15 : 0;
}

lxw_format* TrpXLSExport::StyleFormat(XlsxWorkbook& book, int32_t styleIndex, const QString& numberFormat,
                                      bool rightToLeft, uint8_t sides, bool filled, const XlsxCellFormat* font)
{
    const TrpIEMStyle* style = FMatrix->GetStyleById(styleIndex);
    if (style == nullptr)
        return PlainFormat(book, numberFormat, rightToLeft, font);
    XlsxCellFormat f = FontFormat(style);
    if (font != nullptr)
        TakeFont(f, *font);
    if (FastExport) {
        // The fast writer leaves white and transparent cells unfilled.
        if (style->Color != clNone) {
            const int32_t rgb = static_cast<int32_t>(ColorToRgb(style->Color, kWhite));
            if (rgb != kWhite)
                f.FillColor = rgb;
        }
        if (style->Rotation >= 1 && style->Rotation <= 90)
            f.Rotation = style->Rotation;
        else if (style->Rotation >= 270 && style->Rotation <= 359)
            f.Rotation = style->Rotation - 360;
    } else {
        f.FillColor = static_cast<int32_t>(ColorToRgb(style->Color, kWhite));
    }
    if (!filled)
        f.FillColor = -1;
    f.VAlign = style->VAlign <= 2 ? style->VAlign : -1;
    f.HAlign = style->HAlign <= 3 ? style->HAlign : -1;
    f.Borders = style->FrameTyp & sides & 15;
    if (f.Borders != 0) {
        // The frame's colour, width and style, as near as a sheet's borders come: a frame
        // written as a thin line of the reader's colour lost its blue, its dashes and its
        // weight.
        f.BorderColor = static_cast<int32_t>(ColorToRgb(style->FrameColor));
        f.BorderKind = BorderKindOf(*style);
    }
    f.Wrap = true;
    f.RightToLeft = rightToLeft;
    f.NumberFormat = numberFormat;
    return book.Format(f);
}

lxw_format* TrpXLSExport::FrameCells(XlsxWorkbook& book, const TrpIEMObject& obj, int32_t x, int32_t y, int32_t lastX,
                                     int32_t lastY, const QString& numberFormat, bool filled)
{
    const uint8_t outer = SidesOf(obj.StyleIndex);
    lxw_format* first = nullptr;
    for (int32_t yy = y; yy <= lastY; ++yy) {
        for (int32_t xx = x; xx <= lastX; ++xx) {
            uint8_t sides = outer;
            if (xx != x)
                sides &= ~TrpIEMStyle::kFrameLeft;
            if (xx != lastX)
                sides &= ~TrpIEMStyle::kFrameRight;
            if (yy != y)
                sides &= ~TrpIEMStyle::kFrameTop;
            if (yy != lastY)
                sides &= ~TrpIEMStyle::kFrameBottom;
            lxw_format* cellFormat = StyleFormat(book, obj.StyleIndex, numberFormat, obj.RTL, sides, filled);
            if (xx == x && yy == y)
                first = cellFormat;
            else
                book.WriteBlank(yy, xx, cellFormat);
        }
    }
    return first;
}

bool TrpXLSExport::PageBreakAt(int32_t row, int32_t& page, int32_t& first) const
{
    // Past the last page there is no break left to place.
    if (!PageBreaks || page >= FMatrix->GetPagesCount())
        return false;
    if (FMatrix->GetYPosById(row) < FMatrix->GetPageBreak(page))
        return false;
    ++page;
    // The row at the break is the empty one that parts two pages, and the next page begins
    // below it; with empty rows left out ("Неразрывный") it is the next page's first row, which
    // went to the bottom of the sheet before.
    bool empty = true;
    for (int32_t x = 0; x < FMatrix->Width() && empty; ++x)
        empty = FMatrix->GetCell(x, row) < 0;
    first = empty ? row + 1 : row;
    return true;
}

void TrpXLSExport::WritePicture(XlsxWorkbook& book, const TrpIEMObject& obj, int32_t x, int32_t y)
{
    if (obj.Image.isNull() || obj.Image.width() < 1 || obj.Image.height() < 1)
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage image = obj.Image;
    // 96 dots per inch: the sheet then shows one picture pixel as one screen pixel at 100 %.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    if (!image.save(&buffer, "PNG"))
        return;
    // The picture's size in points is the object's size / 1.38.
    const double xScale = (obj.Width / kPicturePixelsPerPoint) / (image.width() * 0.75);
    const double yScale = (obj.Height / kPicturePixelsPerPoint) / (image.height() * 0.75);
    // The fast writer moves each picture by one point off the cell's corner.
    const int offset = FastExport ? 1 : 0;
    book.InsertPicture(y, x, png, offset, offset, xScale, yScale);
}

bool TrpXLSExport::Write(XlsxWorkbook& book, TrpExportProgress& progress)
{
    TrpIEMatrix& m = *FMatrix;
    const int32_t width = m.Width();
    const int32_t height = m.Height();
    // Each phase shows a window of its own: a cancel in any of them holds for the rest.
    bool stopped = false;
    const auto cancelled = [&progress, &stopped] {
        stopped = stopped || progress.Terminated();
        return stopped;
    };

    book.SetMargins(FPageLeft / 72, FPageRight / 72, FPageTop / 72, FPageBottom / 72);
    book.SetLandscape(FPageOrientation == poLandscape);
    book.SetPaper(FPagePaper);
    // A column's width is counted in the digits of the workbook's font, which a reader draws in
    // whatever font it has in its place (LibreOffice without Carlito took another, wider one and
    // printed the last columns of every page on a sheet of their own): no scale fixed here fits
    // every reader. Fitted to the page's width by the reader itself, each page of the report
    // is one sheet wide; the page breaks keep one page of the report to a sheet.
    book.FitToPageWidth();
    book.ShowGridLines(GridLines);

    // Rows and page breaks.
    std::vector<uint32_t> breaks;
    int32_t page = 0;
    progress.Execute(std::max(height - 1, 0), FastExport ? Text(u"ProgressRows") + QStringLiteral(" - 1")
                                                          : Text(u"ProgressRows"), true);
    std::vector<double> heights;
    for (int32_t r = 1; r < height && !cancelled(); ++r) {
        if (int32_t first = 0; PageBreakAt(r, page, first))
            breaks.push_back(static_cast<uint32_t>(first));
        const double points = (m.GetYPosById(r) - m.GetYPosById(r - 1)) / kPixelsPerPoint;
        heights.push_back(std::min(FastExport ? QuarterPoints(points) : points, XlsxWorkbook::kMaxRowHeight));
        progress.Tick();
    }
    if (FastExport) {
        // The most used height becomes the sheet's default; the first of equal counts wins.
        std::map<double, int> uses;
        double common = 0;
        int most = 0;
        for (double h : heights) {
            const int count = ++uses[h];
            if (count > most) {
                most = count;
                common = h;
            }
        }
        if (common > 0)
            book.SetDefaultRowHeight(common);
        for (size_t r = 0; r < heights.size() && r < static_cast<size_t>(XlsxWorkbook::kMaxRows); ++r)
            if (heights[r] > 0 && heights[r] != common)
                book.SetRowHeight(static_cast<int>(r), heights[r]);
    } else {
        for (size_t r = 0; r < heights.size() && r < static_cast<size_t>(XlsxWorkbook::kMaxRows); ++r)
            if (heights[r] > 0)
                book.SetRowHeight(static_cast<int>(r), heights[r]);
    }
    requestedBreaks_ = static_cast<int>(breaks.size());
    book.SetPageBreaks(breaks);

    if (cancelled())
        return false;

    // Columns.
    progress.Execute(std::max(width - 1, 0), Text(u"ProgressColumns"), true);
    for (int32_t c = 1; c < width && !cancelled(); ++c) {
        const double characters = (m.GetXPosById(c) - m.GetXPosById(c - 1)) / kPixelsPerCharacter;
        if (characters > 0 && characters <= kMaxColumnCharacters && c - 1 < XlsxWorkbook::kMaxColumns)
            book.SetColumnWidth(c - 1, characters);
        progress.Tick();
    }
    if (cancelled())
        return false;

    // Styles: one format each, made before the cells need them.
    progress.Execute(m.GetStylesCount(), Text(u"ProgressStyles"), true);
    for (int32_t i = 0; i < m.GetStylesCount() && !cancelled(); ++i) {
        if (ExportStyles)
            StyleFormat(book, i, QString());
        ReportServices::Ui().ProcessEvents();
        progress.Tick();
    }

    if (cancelled())
        return false;

    // Objects, row by row.
    const FormatSettings& settings =
        Report != nullptr ? Report->Script().Settings() : FormatSettings::C();
    // The report's short date, alone or with its time, as a date-time value's text shows it.
    shortDates_ = {settings.ShortDateFormat, settings.ShortDateFormat + u' ' + settings.LongTimeFormat,
                   settings.ShortDateFormat + u' ' + settings.ShortTimeFormat};
    progress.Execute(height, Text(u"ProgressObjects"), true);
    for (int32_t y = 0; y < height && !cancelled(); ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t index = m.GetCell(x, y);
            TrpIEMObject* obj = m.GetObjectById(index);
            if (obj == nullptr || obj->Counter == 1)
                continue;
            obj->Counter = 1;
            const TrpIEMObjectList* placement = m.GetPlacement(index);
            const int32_t dx = placement != nullptr ? std::max(placement->dx, 1) : 1;
            const int32_t dy = placement != nullptr ? std::max(placement->dy, 1) : 1;
            if (x >= XlsxWorkbook::kMaxColumns || y >= XlsxWorkbook::kMaxRows) {
                // A sheet holds no more rows and columns: said once the workbook is written.
                if (unplaced_++ == 0) {
                    firstUnplacedRow_ = y;
                    firstUnplacedColumn_ = x;
                }
                continue;
            }
            const int32_t lastX = std::min(x + dx - 1, XlsxWorkbook::kMaxColumns - 1);
            const int32_t lastY = std::min(y + dy - 1, XlsxWorkbook::kMaxRows - 1);
            if (!obj->IsText) {
                // A sheet draws a picture over its cells: the object's frame (a check box's
                // box, a picture's or a hatched memo's frame) is the frame of the cells under
                // it, which carry no fill of their own.
                if (ExportStyles && SidesOf(obj->StyleIndex) != 0)
                    book.WriteBlank(y, x, FrameCells(book, *obj, x, y, lastX, lastY, QString(), false));
                WritePicture(book, *obj, x, y);
                continue;
            }
            QString text = CellText(obj->Memo);
            // A memo with tags: its text without them, in runs of their looks.
            std::vector<XlsxTextRun> runs;
            if (obj->HTMLTags) {
                const TrpIEMStyle* tagged = obj->StyleIndex >= 0 ? m.GetStyleById(obj->StyleIndex) : nullptr;
                TaggedText expanded = ExpandTags(text, FontFormat(tagged));
                text = expanded.Text;
                runs = std::move(expanded.Runs);
            }
            if (TruncateLongTexts && text.size() > kTruncatedLength) {
                // Never inside a character: half of a pair is no character a reader shows.
                const auto cutAt = [](QString& part, qsizetype length) {
                    if (part.size() <= length)
                        return;
                    part.truncate(length);
                    if (!part.isEmpty() && part.back().isHighSurrogate())
                        part.chop(1);
                };
                cutAt(text, kTruncatedLength);
                qsizetype kept = 0;
                for (XlsxTextRun& run : runs) {
                    cutAt(run.Text, std::max<qsizetype>(0, text.size() - kept));
                    kept += run.Text.size();
                }
            }
            // Runs of one look are no rich text: the cell's font takes the look of its tags.
            const std::optional<XlsxCellFormat> oneLook = OneLook(runs);
            const XlsxCellFormat* font = oneLook ? &*oneLook : nullptr;
            // The value: a text, or with the fast writer a number or a date. A text of several
            // looks stays its runs: "10<sup>3</sup>" is no 103.
            const TrpIEMStyle* style = obj->StyleIndex >= 0 ? m.GetStyleById(obj->StyleIndex) : nullptr;
            const bool severalLooks = !runs.empty() && !oneLook;
            const CellValue value =
                FastExport && !AsText && !severalLooks ? ValueOf(style, text, settings) : CellValue{};
            const bool isNumber = value.Kind != CellValue::Text;
            const double number = value.Value;
            const QString& numberFormat = value.NumberFormat;
            lxw_format* format =
                ExportStyles ? StyleFormat(book, obj->StyleIndex, numberFormat, obj->RTL, 15, true, font)
                             : PlainFormat(book, numberFormat, obj->RTL, font);
            const bool span = lastX > x || lastY > y;
            // Without merged cells a text stands in one cell of the grid, which would cut it:
            // refused, naming the object, rather than written cut.
            if (span && !MergeCells && !text.trimmed().isEmpty())
                throw EReportError(ResourceText(u"XlsxMergeNeeded", {Variant(obj->Name)}).toStdString());
            if (span && MergeCells) {
                book.MergeRange(y, x, lastY, lastX, format);
            } else if (span && ExportStyles && format != nullptr) {
                // Unmerged, the area is framed as one and not cell by cell.
                format = FrameCells(book, *obj, x, y, lastX, lastY, numberFormat);
            }
            if (isNumber) {
                book.WriteNumber(y, x, number, format);
            } else {
                const XlsxTextStored stored =
                    runs.size() > 1 ? book.WriteRichString(y, x, runs, format) : book.WriteString(y, x, text, format);
                // Said once the workbook is written.
                if (stored.Cut)
                    cutTexts_.Add(*obj, y, x, text);
                if (stored.LooksLost)
                    plainTexts_.Add(*obj, y, x, text);
            }
        }
        progress.Tick();
    }
    const bool whole = !cancelled();
    progress.Stop();
    return whole;
}

// --- registration

void TrpXLSExport::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpCustomExportFilter::RegisterClass(registry);
    RegisteredClass& c = registry.Register(Class(), [] {
        return std::unique_ptr<ScriptObject>(TrpCustomExportFilter::CreateNoRegister<TrpXLSExport>().release());
    });
    const auto boolean = [&c](const QString& name, bool TrpXLSExport::*field, bool def) {
        c.AddBoolean(
            name, [field](const ScriptObject& o) { return Variant(static_cast<const TrpXLSExport&>(o).*field); },
            [field](ScriptObject& o, const Variant& v) { static_cast<TrpXLSExport&>(o).*field = v.ToBoolean(); }, def);
    };
    boolean(QStringLiteral("ExportEMF"), &TrpXLSExport::ExportEMF, true);
    boolean(QStringLiteral("ExportStyles"), &TrpXLSExport::ExportStyles, true);
    boolean(QStringLiteral("ExportPictures"), &TrpXLSExport::ExportPictures, true);
    boolean(QStringLiteral("MergeCells"), &TrpXLSExport::MergeCells, true);
    boolean(QStringLiteral("OpenExcelAfterExport"), &TrpXLSExport::OpenExcelAfterExport, false);
    boolean(QStringLiteral("Wysiwyg"), &TrpXLSExport::Wysiwyg, true);
    boolean(QStringLiteral("AsText"), &TrpXLSExport::AsText, false);
    boolean(QStringLiteral("Background"), &TrpXLSExport::Background, true);
    boolean(QStringLiteral("FastExport"), &TrpXLSExport::FastExport, true);
    boolean(QStringLiteral("PageBreaks"), &TrpXLSExport::PageBreaks, true);
    boolean(QStringLiteral("EmptyLines"), &TrpXLSExport::EmptyLines, true);
    // The base keeps it public only; this export publishes it, with its options window's
    // "Неразрывный" (continuous).
    c.AddBoolean(
        QStringLiteral("SuppressPageHeadersFooters"),
        [](const ScriptObject& o) { return Variant(static_cast<const TrpXLSExport&>(o).SuppressPageHeadersFooters); },
        [](ScriptObject& o, const Variant& v) { static_cast<TrpXLSExport&>(o).SuppressPageHeadersFooters = v.ToBoolean(); },
        false);
    boolean(QStringLiteral("TruncateLongTexts"), &TrpXLSExport::TruncateLongTexts, true);
    boolean(QStringLiteral("GridLines"), &TrpXLSExport::GridLines, true);
}
