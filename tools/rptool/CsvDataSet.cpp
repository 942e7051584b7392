/*
 * Reads UTF-8 CSV text into an in-memory table that a report reads as a data set. LoadFromText
 * strips a byte-order mark and feeds the text to ParseRecords, which hands each complete record to
 * a callback. The first record becomes the field names, and each later one becomes a row of values
 * typed by CellValue. SetTable builds a field-name index that ignores letter case and surrounding
 * blanks, and marks each column numeric or string. GetValue reads the row at RecNo(), and ToCsv
 * writes the table back as CSV.
 */
#include "CsvDataSet.h"

#include "report/core/NumberText.h"
#include "report/model/rpStreams.h"

#include "platform/Exceptions.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

[[noreturn]] void Fail(const QString& source, int line, const QString& what)
{
    throw platform::Exception((source + QStringLiteral(": line ") + QString::number(line) + QStringLiteral(": ") + what)
                                  .toStdString());
}

// Splits CSV text into records of cells (RFC 4180: quoted cells may hold separators, line
// breaks and doubled quotes; CR LF or LF end a record) and hands each to `take` with the line
// it began on, as it is complete: a large table is never held twice.
template <typename Take>
void ParseRecords(const QString& text, const QString& source, const Take& take)
{
    // quoted means the scan is inside quotes; wasQuoted stays set from a cell's opening quote
    // until the next separator or record end. line counts every break, including breaks inside
    // quoted cells, and recordLine is where the current record began.
    QStringList record;
    QString cell;
    bool quoted = false;
    bool wasQuoted = false;
    int line = 1;
    int recordLine = 1;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside a quoted cell gives one quote: "a""b" reads as a"b.
                if (i + 1 < size && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Breaks inside quotes are kept in the cell as they are, a CR included, and are
                // still counted.
                if (c == u'\n')
                    ++line;
                cell += c;
            }
            continue;
        }
        if (c == u'"') {
            // A quote may only open a cell; both x"y and a second quoted part after "a""b" fail
            // here.
            if (!cell.isEmpty() || wasQuoted)
                Fail(source, line, QStringLiteral("a quote inside an unquoted cell"));
            quoted = true;
            wasQuoted = true;
        } else if (c == u',') {
            record << cell;
            cell.clear();
            wasQuoted = false;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is taken as one break, and a lone CR or a lone LF also ends the record.
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
            record << cell;
            take(record, recordLine);
            record.clear();
            cell.clear();
            wasQuoted = false;
            ++line;
            recordLine = line;
        } else {
            if (wasQuoted)
                Fail(source, line, QStringLiteral("text after a closing quote"));
            cell += c;
        }
    }
    // The error names the line where the unclosed record began, not the end of the text.
    if (quoted)
        Fail(source, recordLine, QStringLiteral("a quoted cell is not closed"));
    // Handles a last record with no line break after it. Text that ends with a break leaves
    // everything empty, so no extra empty record is passed on.
    if (!cell.isEmpty() || wasQuoted || !record.isEmpty()) {
        record << cell;
        take(record, recordLine);
    }
}

QString QuotedCell(const QString& text)
{
    // Only cells holding a comma, a quote or a line break are quoted.
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

TrpCsvDataSet::TrpCsvDataSet()
{
    RangeEnd = reCount;
    ValuesFollowRecNo = true;
}

Variant TrpCsvDataSet::CellValue(const QString& text)
{
    // Empty cells are null; this means an empty string and a missing value both write back as
    // nothing.
    if (text.isEmpty())
        return Variant::NullValue();
    const QByteArray bytes = text.toLatin1();
    // Text containing a space stays text, so " 12" is never read as a number.
    if (text.size() == bytes.size() && !text.contains(u' ')) {
        const char* first = bytes.constData();
        const char* last = first + bytes.size();
        bool integral = true;
        // Digits, with a minus sign only in first place. A lone "-" passes this test but fails
        // from_chars and ends up as text.
        for (const char* p = first; p != last; ++p) {
            if (!((*p >= '0' && *p <= '9') || (p == first && *p == '-')))
                integral = false;
        }
        if (integral) {
            int64_t value = 0;
            const auto [end, error] = std::from_chars(first, last, value);
            if (error == std::errc() && end == last) {
                // "-12" becomes int32. "3000000000" lies outside int32 and becomes a double.
                // Integers beyond int64 fail this parse, and the double parse below reads them.
                if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
                    return Variant(static_cast<int32_t>(value));
                return Variant(static_cast<double>(value));
            }
        }
        // from_chars takes no leading '+', so "+1" stays text. "inf" and "nan" parse, but isfinite
        // turns them back into text.
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc() && end == last && std::isfinite(value))
            return Variant(value);
    }
    return Variant(text);
}

void TrpCsvDataSet::LoadFromFile(const QString& fileName)
{
    // The same size limit that LoadCsvDataSets applies.
    const std::unique_ptr<QFile> file = OpenFileForReading(fileName, kMaxCsvFileBytes);
    LoadFromText(file->readAll(), fileName);
}

void TrpCsvDataSet::LoadFromText(const QByteArray& text, const QString& source)
{
    QByteArray bytes = text;
    // The UTF-8 byte-order mark is removed, so that the first field name does not begin with it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList fields;
    bool header = true;
    // Error messages count records, so they diverge from file lines once a quoted cell spans
    // several lines; the parser's own line number is ignored.
    int recordNumber = 0; // the line a record would begin on were there no line breaks in cells
    std::vector<std::vector<Variant>> rows;
    ParseRecords(QString::fromUtf8(bytes), source, [&](const QStringList& record, int) {
        ++recordNumber;
        if (header) {
            header = false;
            fields = record;
            for (const QString& field : fields) {
                // A blank first line makes a header with one empty field, and it fails here.
                if (field.trimmed().isEmpty())
                    Fail(source, 1, QStringLiteral("a field without a name"));
            }
            return;
        }
        // Blank lines are skipped only after the header.
        if (record.size() == 1 && record.front().isEmpty())
            return; // a blank line
        if (record.size() != fields.size())
            Fail(source, recordNumber,
                 QString::number(record.size()) + QStringLiteral(" cells, the header has ")
                     + QString::number(fields.size()));
        std::vector<Variant> row;
        row.reserve(static_cast<size_t>(record.size()));
        for (const QString& cell : record)
            row.push_back(CellValue(cell));
        rows.push_back(std::move(row));
    });
    // Empty text, or text holding only a byte-order mark, never reaches the callback.
    if (header)
        Fail(source, 1, QStringLiteral("no header row"));
    SetTable(fields, std::move(rows));
}

void TrpCsvDataSet::SetTable(const QStringList& fields, std::vector<std::vector<Variant>> rows)
{
    SetFields(fields);
    index_.clear();
    for (int i = 0; i < fields.size(); ++i) {
        // Keys are trimmed and lowercased; when two fields share a key, the first column keeps it.
        const QString key = fields[i].trimmed().toLower();
        if (!index_.contains(key))
            index_.insert(key, i);
    }
    // A column stays numeric unless it has a cell that is neither null nor a number, so a column
    // of empty cells is numeric.
    types_.assign(static_cast<size_t>(fields.size()), fftNumeric);
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size() && c < types_.size(); ++c) {
            const VariantKind kind = row[c].Kind();
            if (!row[c].IsNull() && kind != VariantKind::Int32 && kind != VariantKind::Double)
                types_[c] = fftString;
        }
    }
    rows_ = std::move(rows);
    RangeEndCount = static_cast<int32_t>(rows_.size());
}

int TrpCsvDataSet::FieldIndex(const QString& fieldName) const
{
    // Names are normalised as in SetTable, and an unknown name gives -1.
    return index_.value(fieldName.trimmed().toLower(), -1);
}

Variant TrpCsvDataSet::GetValue(const QString& fieldName)
{
    const int column = FieldIndex(fieldName);
    const int32_t record = RecNo();
    // An unknown field or a record outside the rows reads as null.
    if (column < 0 || record < 0 || record >= RowCount())
        return Variant::NullValue();
    const std::vector<Variant>& row = rows_[static_cast<size_t>(record)];
    return static_cast<size_t>(column) < row.size() ? row[static_cast<size_t>(column)] : Variant::NullValue();
}

QString TrpCsvDataSet::GetDisplayText(const QString& fieldName)
{
    const Variant value = GetValue(fieldName);
    return value.IsNull() ? QString() : value.ToString();
}

TrpFieldType TrpCsvDataSet::GetFieldType(const QString& fieldName)
{
    const int column = FieldIndex(fieldName);
    // An unknown field reports the string type.
    return column >= 0 && static_cast<size_t>(column) < types_.size() ? types_[static_cast<size_t>(column)] : fftString;
}

QByteArray TrpCsvDataSet::ToCsv() const
{
    QString text;
    QStringList header;
    for (const QString& field : Fields())
        header << QuotedCell(field);
    text += header.join(u',') + QStringLiteral("\r\n");
    for (const auto& row : rows_) {
        QStringList cells;
        for (const Variant& value : row)
            cells << (value.IsNull() ? QString() : QuotedCell(value.ToString()));
        text += cells.join(u',') + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}
