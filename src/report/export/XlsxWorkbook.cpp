#include "XlsxWorkbook.h"

#include "report/core/OutputFiles.h"
#include "report/model/rpStreams.h"
#include "report/model/rpUtils.h"

#include "platform/CLocale.h"

#include <QFile>
#include <QLibrary>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// libxlsxwriter, and the crypto library it brings along, is loaded with the first workbook, not
// with the program: loading them cost every start of every program with the export several
// milliseconds, for a format few runs write.
#define DAX_XLSXWRITER_CALLS(X) \
    X(format_set_align) \
    X(format_set_bg_color) \
    X(format_set_bold) \
    X(format_set_border_color) \
    X(format_set_bottom) \
    X(format_set_font_color) \
    X(format_set_font_name) \
    X(format_set_font_script) \
    X(format_set_font_size) \
    X(format_set_font_strikeout) \
    X(format_set_italic) \
    X(format_set_left) \
    X(format_set_num_format) \
    X(format_set_pattern) \
    X(format_set_reading_order) \
    X(format_set_right) \
    X(format_set_rotation) \
    X(format_set_text_wrap) \
    X(format_set_top) \
    X(format_set_underline) \
    X(workbook_add_format) \
    X(workbook_add_worksheet) \
    X(workbook_close) \
    X(workbook_new_opt) \
    X(workbook_set_properties) \
    X(worksheet_fit_to_pages) \
    X(worksheet_gridlines) \
    X(worksheet_insert_image_buffer_opt) \
    X(worksheet_merge_range) \
    X(worksheet_set_column) \
    X(worksheet_set_default_row) \
    X(worksheet_set_h_pagebreaks) \
    X(worksheet_set_landscape) \
    X(worksheet_set_margins) \
    X(worksheet_set_paper) \
    X(worksheet_set_portrait) \
    X(worksheet_set_row) \
    X(worksheet_write_blank) \
    X(worksheet_write_number) \
    X(worksheet_write_rich_string) \
    X(worksheet_write_string)

// One call of the library, made under the C locale. libxlsxwriter formats the numbers of the
// file (row heights, column widths, margins, font sizes, cell values) with the C library's
// printf, which follows the locale Qt sets from the environment: under a Russian one it wrote
// "10,75" into the XML, which no reader takes. Whatever a call writes, now or when the workbook
// is closed, it writes with a point; the thread's own locale is back once the call returns.
template <typename Function>
struct LocaleFreeCall;

template <typename Result, typename... Args>
struct LocaleFreeCall<Result (*)(Args...)> {
    Result (*function)(Args...) = nullptr;

    Result operator()(Args... args) const
    {
        const platform::CLocaleScope c;
        return function(args...);
    }
};

struct XlsxWriterCalls {
#define DAX_XLSXWRITER_MEMBER(name) LocaleFreeCall<decltype(&::name)> name;
    DAX_XLSXWRITER_CALLS(DAX_XLSXWRITER_MEMBER)
#undef DAX_XLSXWRITER_MEMBER
    QString error; // why the library is not there; empty once every call is found
};

XlsxWriterCalls LoadXlsxWriter()
{
    XlsxWriterCalls calls;
    // Never unloaded: workbooks may be written until the program ends.
    QLibrary library(QStringLiteral("xlsxwriter"), XLSXWRITER_SOVERSION);
    if (!library.load()) {
        calls.error = library.errorString();
        return calls;
    }
#define DAX_XLSXWRITER_RESOLVE(name)                                                                               \
    calls.name.function = reinterpret_cast<decltype(&::name)>(library.resolve(#name));                             \
    if (calls.name.function == nullptr && calls.error.isEmpty())                                                   \
        calls.error = library.errorString();
    DAX_XLSXWRITER_CALLS(DAX_XLSXWRITER_RESOLVE)
#undef DAX_XLSXWRITER_RESOLVE
    return calls;
}

// The calls, loaded on the first use; a workbook exists only once they all are.
const XlsxWriterCalls& Lxw()
{
    static const XlsxWriterCalls calls = LoadXlsxWriter();
    return calls;
}

// libxlsxwriter prints its own lines on standard error when closing fails ("[ERROR]
// workbook_close(): Zip ZIP_ERRNO error while creating xlsx file 'NAME.tmp...'"), naming a
// temporary file the user never saw: the failure is told once, in the program's words, by the
// commit that reads the file back. Standard error goes nowhere while the workbook is closed.
class QuietStandardError {
public:
    QuietStandardError() : saved_(::dup(STDERR_FILENO))
    {
        const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nothing >= 0) {
            std::fflush(stderr);
            ::dup2(nothing, STDERR_FILENO);
        }
        if (nothing >= 0)
            ::close(nothing);
    }
    ~QuietStandardError()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_;
};

lxw_error CloseQuietly(lxw_workbook* workbook)
{
    const QuietStandardError quiet;
    return Lxw().workbook_close(workbook);
}

// A frame's kind as the sheet's border style.
uint8_t BorderStyleOf(XlsxBorderKind kind)
{
    switch (kind) {
    case XlsxBorderKind::Thin: return LXW_BORDER_THIN;
    case XlsxBorderKind::Medium: return LXW_BORDER_MEDIUM;
    case XlsxBorderKind::Thick: return LXW_BORDER_THICK;
    case XlsxBorderKind::Dashed: return LXW_BORDER_DASHED;
    case XlsxBorderKind::MediumDashed: return LXW_BORDER_MEDIUM_DASHED;
    case XlsxBorderKind::Dotted: return LXW_BORDER_DOTTED;
    case XlsxBorderKind::DashDot: return LXW_BORDER_DASH_DOT;
    case XlsxBorderKind::MediumDashDot: return LXW_BORDER_MEDIUM_DASH_DOT;
    case XlsxBorderKind::DashDotDot: return LXW_BORDER_DASH_DOT_DOT;
    case XlsxBorderKind::MediumDashDotDot: return LXW_BORDER_MEDIUM_DASH_DOT_DOT;
    case XlsxBorderKind::Double: return LXW_BORDER_DOUBLE;
    }
    return LXW_BORDER_THIN;
}

lxw_color_t Rgb(int32_t rgb)
{
    // libxlsxwriter takes 0 for "no colour": black has a value of its own.
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : static_cast<lxw_color_t>(rgb & 0xFFFFFF);
}

} // namespace

XlsxWorkbook::XlsxWorkbook(const QString& target, const QString& tempDir) : target_(target)
{
    if (!Lxw().error.isEmpty())
        RaiseNotWritten(target, Lxw().error);
    // The user is told of the file they chose, not of a temporary name they never saw.
    file_ = std::make_unique<CheckedSaveFile>(target);
    tempDir_ = QFile::encodeName(tempDir.isEmpty() ? GetTempFolder() : tempDir);
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = tempDir_.data();
    options.use_zip64 = LXW_TRUE; // a big report may pass 4 GB before compression
    const QByteArray name = QFile::encodeName(file_->TemporaryPath());
    workbook_ = Lxw().workbook_new_opt(name.constData(), &options);
    if (workbook_ != nullptr)
        worksheet_ = Lxw().workbook_add_worksheet(workbook_, nullptr);
    if (workbook_ == nullptr || worksheet_ == nullptr) {
        Discard();
        RaiseNotWritten(target, ENOMEM);
    }
}

XlsxWorkbook::~XlsxWorkbook()
{
    Discard();
}

void XlsxWorkbook::Discard()
{
    if (workbook_ != nullptr) {
        // Closing is the only way to free a workbook; what it writes is thrown away below.
        CloseQuietly(workbook_);
        workbook_ = nullptr;
        worksheet_ = nullptr;
    }
    // The file not committed goes with its writer.
    file_.reset();
}

lxw_format* XlsxWorkbook::Format(const XlsxCellFormat& f)
{
    const auto found = formats_.find(f);
    if (found != formats_.end())
        return found->second;
    lxw_format* format = Lxw().workbook_add_format(workbook_);
    if (format == nullptr)
        return nullptr;
    if (!f.FontName.isEmpty())
        Lxw().format_set_font_name(format, f.FontName.toUtf8().constData());
    if (f.FontSize > 0)
        Lxw().format_set_font_size(format, f.FontSize);
    if (f.FontColor >= 0)
        Lxw().format_set_font_color(format, Rgb(f.FontColor));
    if (f.Bold)
        Lxw().format_set_bold(format);
    if (f.Italic)
        Lxw().format_set_italic(format);
    if (f.Underline)
        Lxw().format_set_underline(format, LXW_UNDERLINE_SINGLE);
    if (f.StrikeOut)
        Lxw().format_set_font_strikeout(format);
    if (f.Script > 0)
        Lxw().format_set_font_script(format, f.Script == 1 ? LXW_FONT_SUPERSCRIPT : LXW_FONT_SUBSCRIPT);
    if (f.FillColor >= 0) {
        Lxw().format_set_pattern(format, LXW_PATTERN_SOLID);
        Lxw().format_set_bg_color(format, Rgb(f.FillColor));
    }
    switch (f.HAlign) {
    case 0: Lxw().format_set_align(format, LXW_ALIGN_LEFT); break;
    case 1: Lxw().format_set_align(format, LXW_ALIGN_RIGHT); break;
    case 2: Lxw().format_set_align(format, LXW_ALIGN_CENTER); break;
    case 3: Lxw().format_set_align(format, LXW_ALIGN_JUSTIFY); break;
    default: break;
    }
    switch (f.VAlign) {
    case 0: Lxw().format_set_align(format, LXW_ALIGN_VERTICAL_TOP); break;
    case 1: Lxw().format_set_align(format, LXW_ALIGN_VERTICAL_BOTTOM); break;
    case 2: Lxw().format_set_align(format, LXW_ALIGN_VERTICAL_CENTER); break;
    default: break;
    }
    const uint8_t border = BorderStyleOf(f.BorderKind);
    if (f.Borders & 1)
        Lxw().format_set_left(format, border);
    if (f.Borders & 2)
        Lxw().format_set_right(format, border);
    if (f.Borders & 4)
        Lxw().format_set_top(format, border);
    if (f.Borders & 8)
        Lxw().format_set_bottom(format, border);
    if ((f.Borders & 15) != 0 && f.BorderColor >= 0)
        Lxw().format_set_border_color(format, Rgb(f.BorderColor));
    if (f.Rotation != 0)
        Lxw().format_set_rotation(format, static_cast<int16_t>(std::clamp(f.Rotation, -90, 90)));
    if (f.Wrap)
        Lxw().format_set_text_wrap(format);
    // Reading order 2 is right to left; the default (context) is left unsaid.
    if (f.RightToLeft)
        Lxw().format_set_reading_order(format, 2);
    if (!f.NumberFormat.isEmpty())
        Lxw().format_set_num_format(format, f.NumberFormat.toUtf8().constData());
    formats_.emplace(f, format);
    return format;
}

void XlsxWorkbook::SetCreated(const QDateTime& created)
{
    if (!created.isValid())
        return;
    lxw_doc_properties properties{};
    properties.created = static_cast<time_t>(created.toSecsSinceEpoch());
    Lxw().workbook_set_properties(workbook_, &properties);
}

void XlsxWorkbook::SetColumnWidth(int column, double characters)
{
    Lxw().worksheet_set_column(worksheet_, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), characters,
                         nullptr);
}

void XlsxWorkbook::SetRowHeight(int row, double points)
{
    Lxw().worksheet_set_row(worksheet_, static_cast<lxw_row_t>(row), points, nullptr);
}

void XlsxWorkbook::SetDefaultRowHeight(double points)
{
    Lxw().worksheet_set_default_row(worksheet_, points, LXW_FALSE);
}

QString XlsxWorkbook::StoredText(const QString& text, bool* cut, qsizetype* storedLength)
{
    if (cut != nullptr)
        *cut = false;
    const auto isHex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // "_x" and four hexadecimal digits and "_" at i: a reader would take it for a character code.
    const auto isCode = [&](qsizetype i) {
        if (text.size() - i < 7 || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
            return false;
        return isHex(text[i + 2]) && isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]);
    };
    static constexpr QStringView kEscapedUnderscore = u"_x005F";
    QString result;
    result.reserve(std::min<qsizetype>(text.size(), kMaxTextLength));
    bool full = false;
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character: it is kept or cut whole.
        const qsizetype step = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        // What the character is stored as.
        QString piece = text.mid(i, step);
        if (isCode(i)) {
            piece.prepend(kEscapedUnderscore);
        } else if (text[i] == QChar(0xFFFE) || text[i] == QChar(0xFFFF)) {
            // XML holds no such character, not even escaped: written as it was, it made the
            // sheet unreadable from that text on.
            piece = QString(QChar(QChar::ReplacementCharacter));
        }
        // libxlsxwriter refuses a text longer than a cell holds whole: it is cut instead.
        if (!full && result.size() + piece.size() > kMaxTextLength) {
            if (cut != nullptr)
                *cut = true;
            full = true;
            if (storedLength == nullptr)
                break;
        }
        if (!full)
            result += piece;
        length += piece.size();
        i += step;
    }
    if (storedLength != nullptr)
        *storedLength = length;
    return result;
}

XlsxTextStored XlsxWorkbook::WriteString(int row, int column, const QString& text, lxw_format* format)
{
    XlsxTextStored stored;
    const QString value = StoredText(text, &stored.Cut);
    if (value.isEmpty()) {
        WriteBlank(row, column, format);
        return stored;
    }
    Lxw().worksheet_write_string(worksheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                           value.toUtf8().constData(), format);
    return stored;
}

XlsxTextStored XlsxWorkbook::WriteRichString(int row, int column, const std::vector<XlsxTextRun>& runs,
                                             lxw_format* format)
{
    bool whole = true;
    // The runs as the cell stores them: none empty, the whole cut where a cell's text ends.
    std::vector<QByteArray> texts;
    std::vector<lxw_format*> fonts;
    qsizetype length = 0;
    for (const XlsxTextRun& run : runs) {
        bool cut = false;
        QString value = StoredText(run.Text, &cut);
        whole = whole && !cut;
        if (value.isEmpty())
            continue;
        if (length + value.size() > kMaxTextLength) {
            whole = false;
            value.truncate(kMaxTextLength - length);
            if (!value.isEmpty() && value.back().isHighSurrogate())
                value.chop(1);
            // libxlsxwriter refuses a rich text with an empty run, and the cell with it.
            if (value.isEmpty())
                continue;
        }
        length += value.size();
        texts.push_back(value.toUtf8());
        fonts.push_back(Format(run.Font));
    }
    // A text of one run is a plain text in the run's cell format.
    if (texts.size() < 2) {
        QString text;
        for (const XlsxTextRun& run : runs)
            text += run.Text;
        return WriteString(row, column, text, format);
    }
    std::vector<lxw_rich_string_tuple> tuples(texts.size());
    std::vector<lxw_rich_string_tuple*> list;
    for (size_t i = 0; i < texts.size(); ++i) {
        tuples[i].format = fonts[i];
        tuples[i].string = texts[i].data();
        list.push_back(&tuples[i]);
    }
    list.push_back(nullptr);
    const lxw_error written = texts.size() > kMaxRuns
                                  ? LXW_ERROR_PARAMETER_VALIDATION
                                  : Lxw().worksheet_write_rich_string(worksheet_, static_cast<lxw_row_t>(row),
                                                                      static_cast<lxw_col_t>(column), list.data(), format);
    if (written != LXW_NO_ERROR) {
        QString text;
        for (const XlsxTextRun& run : runs)
            text += run.Text;
        XlsxTextStored plain = WriteString(row, column, text, format);
        plain.LooksLost = true;
        return plain;
    }
    return XlsxTextStored{!whole, false};
}

void XlsxWorkbook::WriteNumber(int row, int column, double value, lxw_format* format)
{
    Lxw().worksheet_write_number(worksheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value, format);
}

void XlsxWorkbook::WriteBlank(int row, int column, lxw_format* format)
{
    // libxlsxwriter ignores a blank cell without format; there is nothing to keep then.
    if (format != nullptr)
        Lxw().worksheet_write_blank(worksheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), format);
}

void XlsxWorkbook::MergeRange(int firstRow, int firstColumn, int lastRow, int lastColumn, lxw_format* format)
{
    Lxw().worksheet_merge_range(worksheet_, static_cast<lxw_row_t>(firstRow), static_cast<lxw_col_t>(firstColumn),
                          static_cast<lxw_row_t>(lastRow), static_cast<lxw_col_t>(lastColumn), "", format);
}

void XlsxWorkbook::InsertPicture(int row, int column, const QByteArray& png, int xOffset, int yOffset, double xScale,
                                 double yScale)
{
    if (png.isEmpty())
        return;
    pictures_.push_back(std::make_unique<QByteArray>(png));
    const QByteArray& bytes = *pictures_.back();
    lxw_image_options options{};
    options.x_offset = xOffset;
    options.y_offset = yOffset;
    options.x_scale = xScale;
    options.y_scale = yScale;
    Lxw().worksheet_insert_image_buffer_opt(worksheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                      reinterpret_cast<const unsigned char*>(bytes.constData()),
                                      static_cast<size_t>(bytes.size()), &options);
}

void XlsxWorkbook::SetMargins(double left, double right, double top, double bottom)
{
    Lxw().worksheet_set_margins(worksheet_, left, right, top, bottom);
}

void XlsxWorkbook::SetLandscape(bool landscape)
{
    if (landscape)
        Lxw().worksheet_set_landscape(worksheet_);
    else
        Lxw().worksheet_set_portrait(worksheet_);
}

void XlsxWorkbook::FitToPageWidth()
{
    Lxw().worksheet_fit_to_pages(worksheet_, 1, 0);
}

void XlsxWorkbook::SetPaper(int32_t code)
{
    if (code > 0 && code <= 255)
        Lxw().worksheet_set_paper(worksheet_, static_cast<uint8_t>(code));
}

void XlsxWorkbook::ShowGridLines(bool show)
{
    Lxw().worksheet_gridlines(worksheet_, show ? LXW_SHOW_SCREEN_GRIDLINES : LXW_HIDE_ALL_GRIDLINES);
}

int XlsxWorkbook::SetPageBreaks(const std::vector<uint32_t>& rows)
{
    breaks_.clear();
    for (uint32_t row : rows) {
        if (breaks_.size() >= static_cast<size_t>(kMaxPageBreaks))
            break;
        // 0 ends the list; a page cannot start before the first row anyway.
        if (row > 0)
            breaks_.push_back(row);
    }
    const int stored = static_cast<int>(breaks_.size());
    breaks_.push_back(0);
    if (stored > 0)
        Lxw().worksheet_set_h_pagebreaks(worksheet_, breaks_.data());
    return stored;
}

void XlsxWorkbook::Commit()
{
    lxw_workbook* workbook = workbook_;
    workbook_ = nullptr;
    worksheet_ = nullptr;
    const lxw_error error = workbook != nullptr ? CloseQuietly(workbook) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    pictures_.clear();
    formats_.clear();
    const std::unique_ptr<CheckedSaveFile> file = std::move(file_);
    if (file == nullptr)
        RaiseNotWritten(target_, EBADF);
    if (error == LXW_ERROR_MEMORY_MALLOC_FAILED)
        RaiseNotWritten(target_, ENOMEM);
    // What the library says of its writing is not all: the file is read back whole (its own
    // temporary files, in tempDir, may have been refused too).
    file->CommitWrittenByName(
        [error](int fd, uint64_t size) { return error == LXW_NO_ERROR && WorkbookFileIsWhole(fd, size); },
        {QFile::decodeName(tempDir_)});
}
