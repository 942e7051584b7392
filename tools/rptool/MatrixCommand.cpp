/*
 * Implements the matrix command: loads a prepared report, feeds the views of its pages (or of one
 * --page) into a TrpIEMatrix through a collector filter, prepares the matrix and prints its grid
 * as text. Options are first set as the HTML export sets them, then overridden by --set NAME=VALUE
 * pairs that SetOption checks. A failed export or any recorded error ends with kExitRefused before
 * anything is printed. The dump lists column, row and page edges, then cells, then styles.
 */
#include "MatrixCommand.h"
#include "CommandArguments.h"

#include "report/core/NumberText.h"
#include "report/engine/rpPreviewPages.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportMatrix.h"
#include "report/model/rpClass_exportfilter.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpStreams.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Hands the matrix the views of each page as the HTML export does (pictures included) and
// closes each page.
class MatrixCollector : public TrpCustomExportFilter {
public:
    // ShowDialog is switched off at once, as the export command does for its filters; the matrix
    // is held by reference, so it must outlive the collector.
    explicit MatrixCollector(TrpIEMatrix& matrix) : TrpCustomExportFilter(TrpNoRegister{}), matrix_(matrix)
    {
        ShowDialog = false;
    }
    // Only TrpView objects reach the matrix; a view that is not printable is passed only when
    // ExportNotPrintable is set, and other components are ignored.
    void ExportObject(TrpComponent* object) override
    {
        auto* view = dynamic_cast<TrpView*>(object);
        if (view != nullptr && (view->Printable || ExportNotPrintable))
            matrix_.AddObject(*view);
    }
    // Called for each finished page, it passes the page's orientation, size, margins and mirroring
    // together with its index; a null page adds nothing.
    void FinishPage(TrpReportPage* page, int32_t index) override
    {
        if (page != nullptr)
            matrix_.AddPage(page->Orientation(), page->Width(), page->Height(), page->LeftMargin, page->TopMargin,
                            page->RightMargin, page->BottomMargin, page->MirrorMargins, index);
    }

private:
    TrpIEMatrix& matrix_;
};

// Accepts True or False in any letter case, or exactly 1 or 0; anything else, such as "yes", gives
// nullopt so the caller can report it.
std::optional<bool> BoolValue(const QString& text)
{
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || text == QStringLiteral("1"))
        return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0 || text == QStringLiteral("0"))
        return false;
    return std::nullopt;
}

// Sets a matrix option by its name; an error text for an unknown name or a bad value.
QString SetOption(TrpIEMatrix& m, const QString& name, const QString& value)
{
    // Names map to member pointers, so one loop per kind finds the option by case-insensitive name
    // and writes through m.*member.
    const std::pair<const char*, bool TrpIEMatrix::*> flags[] = {
        {"ShowProgress", &TrpIEMatrix::ShowProgress},       {"RotatedAsImage", &TrpIEMatrix::RotatedAsImage},
        {"RichText", &TrpIEMatrix::RichText},               {"PlainRich", &TrpIEMatrix::PlainRich},
        {"AreaFill", &TrpIEMatrix::AreaFill},               {"CropAreaFill", &TrpIEMatrix::CropAreaFill},
        {"FramesOptimization", &TrpIEMatrix::FramesOptimization},
        {"DeleteHTMLTags", &TrpIEMatrix::DeleteHTMLTags},   {"BackgroundImage", &TrpIEMatrix::BackgroundImage},
        {"Background", &TrpIEMatrix::Background},           {"Printable", &TrpIEMatrix::Printable},
        {"Images", &TrpIEMatrix::Images},                   {"WrapText", &TrpIEMatrix::WrapText},
        {"EmptyLines", &TrpIEMatrix::EmptyLines},           {"BrushAsBitmap", &TrpIEMatrix::BrushAsBitmap},
        {"EMFPictures", &TrpIEMatrix::EMFPictures},         {"DotMatrix", &TrpIEMatrix::DotMatrix},
    };
    const std::pair<const char*, double TrpIEMatrix::*> numbers[] = {
        {"MaxCellHeight", &TrpIEMatrix::MaxCellHeight},
        {"MaxCellWidth", &TrpIEMatrix::MaxCellWidth},
        {"Inaccuracy", &TrpIEMatrix::Inaccuracy},
    };
    // The first matching name decides: a flag with a bad value returns its error without looking
    // at the number options.
    for (const auto& [flagName, member] : flags) {
        if (name.compare(QLatin1String(flagName), Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<bool> flag = BoolValue(value);
        if (!flag)
            return QStringLiteral("\"%1\" is not a valid value for %2 (True or False)").arg(value, name);
        m.*member = *flag;
        return QString();
    }
    for (const auto& [numberName, member] : numbers) {
        if (name.compare(QLatin1String(numberName), Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        // A comma is read as the decimal point, so "2,5" sets 2.5; values that are not finite or
        // are negative are refused.
        const double number = QString(value).replace(u',', u'.').toDouble(&ok);
        if (!ok || !std::isfinite(number) || number < 0)
            return QStringLiteral("\"%1\" is not a valid value for %2 (a number of 0 or more)").arg(value, name);
        m.*member = number;
        return QString();
    }
    // An empty return means success; the caller treats any non-empty text as the failure message.
    return QStringLiteral("The matrix has no option \"%1\"").arg(name);
}

QString Fixed(double value)
{
    return FloatToFixedText(value, 2, u'.');
}

// A report colour (red in the low byte) as #RRGGBB; "none" for no colour.
QString ColorText(int32_t color)
{
    // 0x1FFFFFFF is the value printed as none; any other value is read byte by byte from the low
    // end as red, green and blue.
    if (color == 0x1FFFFFFF)
        return QStringLiteral("none");
    const uint32_t c = uint32_t(color);
    // For example, 0x123456 prints as #563412, and 0x0000FF prints as #FF0000.
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// A text on one line: backslash, tab, CR and LF escaped.
QString OneLine(const QString& text)
{
    QString result;
    // Because a literal backslash is doubled, a backslash followed by n in the text stays distinct
    // from an escaped line feed.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': result += QStringLiteral("\\\\"); break;
        case u'\t': result += QStringLiteral("\\t"); break;
        case u'\r': result += QStringLiteral("\\r"); break;
        case u'\n': result += QStringLiteral("\\n"); break;
        default: result += c;
        }
    }
    return result;
}

QString EdgeLine(const char* caption, int32_t count, const std::function<double(int32_t)>& edge)
{
    // For example, a count of 2 with edges 0 and 15.5 gives "rows 2: 0.00 15.50".
    QString line = QLatin1String(caption) + u' ' + QString::number(count) + u':';
    for (int32_t i = 0; i < count; ++i)
        line += u' ' + Fixed(edge(i));
    return line;
}

void Write(const QString& line)
{
    // Each line goes to stdout as UTF-8 followed by a newline.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// The grid as text: edges, page breaks, one line per cell-owning object in the order a
// table writes them (row by row, column by column), one line per style.
void Dump(const TrpIEMatrix& m)
{
    Write(EdgeLine("columns", m.Width(), [&](int32_t i) { return m.GetCellXPos(i); }));
    Write(EdgeLine("rows", m.Height(), [&](int32_t i) { return m.GetCellYPos(i); }));
    Write(EdgeLine("pages", m.PagesCount(), [&](int32_t i) { return m.GetPageBreak(i); }));
    QStringList cells;
    // An object spanning several cells is found at each of them, and these flags keep only its
    // first occurrence in row order; a negative index marks an empty cell.
    std::vector<bool> written(size_t(m.ObjectsCount()), false);
    for (int32_t y = 0; y < m.Height(); ++y) {
        for (int32_t x = 0; x < m.Width(); ++x) {
            const int32_t index = m.GetCell(x, y);
            if (index < 0 || written[size_t(index)])
                continue;
            written[size_t(index)] = true;
            int32_t px = 0, py = 0, dx = 0, dy = 0;
            // The four values are filled as out parameters and printed in the header's order: x,
            // y, dx, dy.
            m.GetObjectPos(index, px, py, dx, dy);
            const TrpIEMObject* obj = m.GetObjectById(index);
            QString kind = obj->IsText ? QStringLiteral("text") : QStringLiteral("picture");
            // The picture size is appended whenever Image is set, for text objects as well.
            if (!obj->Image.isNull())
                kind += QStringLiteral(" %1x%2").arg(obj->Image.width()).arg(obj->Image.height());
            cells << QStringLiteral("%1\t%2\t%3\t%4\ts%5\t%6\t%7")
                         .arg(px)
                         .arg(py)
                         .arg(dx)
                         .arg(dy)
                         .arg(obj->StyleIndex)
                         .arg(kind, OneLine(obj->Memo.value(0)));
        }
    }
    Write(QStringLiteral("cells %1: x y dx dy style kind text").arg(cells.size()));
    for (const QString& cell : cells)
        Write(cell);
    Write(QStringLiteral("styles %1").arg(m.StylesCount()));
    // Alignment values past these tables are printed as "?" instead of being looked up.
    static const char* const kHAlign[] = {"left", "right", "center", "justify"};
    static const char* const kVAlign[] = {"top", "bottom", "middle"};
    for (int32_t i = 0; i < m.StylesCount(); ++i) {
        const TrpIEMStyle& s = *m.GetStyleById(i);
        QString font = s.Font.Name() + u' ' + QString::number(s.Font.Size());
        if (s.Font.Style() & ScriptFont::kBold)
            font += QStringLiteral(" bold");
        if (s.Font.Style() & ScriptFont::kItalic)
            font += QStringLiteral(" italic");
        if (s.Font.Style() & ScriptFont::kUnderline)
            font += QStringLiteral(" underline");
        if (s.Font.Style() & ScriptFont::kStrikeOut)
            font += QStringLiteral(" strikeout");
        // Style lines are numbered s0, s1 and so on, matching the s-prefixed style column of the
        // cell lines.
        Write(QStringLiteral("s%1\tfont=%2 %3\tbackground=%4\tframe=%5 %6 %7\talign=%8 %9\tcharset=%10")
                  .arg(i)
                  .arg(font, ColorText(s.Font.Color()), ColorText(s.Color))
                  .arg(s.FrameTyp)
                  .arg(Fixed(s.FrameWidth), ColorText(s.FrameColor))
                  .arg(QLatin1String(s.HAlign < 4 ? kHAlign[s.HAlign] : "?"),
                       QLatin1String(s.VAlign < 3 ? kVAlign[s.VAlign] : "?"))
                  .arg(s.Charset));
    }
}

} // namespace

int RunMatrix(const QStringList& arguments)
{
    int32_t pageNumber = 0;
    QStringList sets;
    const daxcli::Option options[] = {
        daxcli::Number("--page", 1, INT32_MAX, pageNumber),
        Assignments("--set", "NAME=VALUE", sets),
    };
    QStringList files;
    if (const auto ended = ReadArguments("matrix", arguments, options, files, 1, 1))
        return *ended;
    const QString& in = files[0];
    // Without --page, pageNumber stays 0 and the page text is empty.
    const QString page = pageNumber > 0 ? QString::number(pageNumber) : QString();

    if (const auto failed = RunOrFail([] { ExportRuntime::init(); }, kExitRefused))
        return *failed;
    auto report = std::make_unique<TrpReport>();
    TrpPreviewPages* store = nullptr;
    if (const int failed = LoadPreparedSilently(*report, in, store))
        return failed;
    // Only an upper bound is needed because --page starts at 1; for example, --page 5 on a report
    // of 3 pages is refused.
    if (pageNumber > store->GetCount())
        return RefusePage(page, store->GetCount());

    TrpIEMatrix matrix;
    MatrixCollector collector(matrix);
    collector.PageNumbers = page;
    // As the HTML export sets it for one file holding every page, without a window.
    ApplyHTMLMatrixOptions(matrix, report.get(), false, false, collector.ExportNotPrintable, true);
    for (const QString& setting : sets) {
        const qsizetype equals = setting.indexOf(u'=');
        // The text before the first '=' is the name and the rest is the value, both trimmed;
        // settings apply in command-line order, so a later --set of the same name wins.
        const QString error = SetOption(matrix, setting.left(equals).trimmed(), setting.mid(equals + 1).trimmed());
        if (!error.isEmpty()) {
            PrintFailure(error);
            return kExitRefused;
        }
    }
    bool exported = false;
    try {
        exported = report->Export(&collector);
        // Prepare runs only after a successful export, once the objects of every page are in the
        // matrix.
        if (exported)
            matrix.Prepare();
    } catch (const platform::Exception& failure) {
        report->AddError(QString::fromStdString(failure.Message()));
        exported = false;
    }
    // An error recorded during the export fails the run even when Export returned true.
    if (!exported || !report->Errors().isEmpty()) {
        for (const QString& error : report->Errors())
            PrintLine(stderr, error);
        if (report->Errors().isEmpty())
            PrintLine(stderr, QStringLiteral("The pages could not be read."));
        return kExitRefused;
    }
    Dump(matrix);
    return kExitDone;
}
