/*
 * Tests how TrpAggregateScanner finds aggregate calls in an expression. Each table case scans one
 * expression with a scanner built by NewScanner. Its variable lookup reads kVariables, and its
 * data-field test knows two data sets. The calls found are flattened by Describe into one string
 * and compared with the case's expected text. Two more tests check that nesting depth is bounded
 * by kMaxAggregateScanDepth, and that calls are still found after 200000 unclosed '<' signs.
 */
#include "report/model/ModelRuntime.h"
#include "report/model/rpClass_aggregates.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// One table row; its name also becomes the test's name, so it must be unique and made only of
// letters, digits and underscores.
struct ScanCase {
    const char* name;
    const char* expression;
    // The calls found, each "TEXT|NAME|arg1|arg2...", joined by "\n".
    const char* calls;
};

// googletest finds this overload by argument-dependent lookup when it prints a parameter, so
// failure output shows only the case name, not the whole row.
void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.name;
}

// Report variables of the cases.
const std::map<QString, QString> kVariables = {
    {QStringLiteral("Total"), QStringLiteral("SUM(<Data.\"Value\">)")},
    {QStringLiteral("Twice"), QStringLiteral("Total * 2")},
    {QStringLiteral("LoopA"), QStringLiteral("LoopB")},
    {QStringLiteral("LoopB"), QStringLiteral("LoopA + MAX(Z)")},
    {QStringLiteral("Plain"), QStringLiteral("2+3")},
};

TrpAggregateScanner NewScanner()
{
    TrpAggregateScanner scanner;
    // Variable names match regardless of case, so "total" would also give Total's text; an unknown
    // name, such as the Cyrillic word in the last case, gives nullopt.
    scanner.VariableText = [](const QString& name) -> std::optional<QString> {
        for (const auto& [variable, value] : kVariables) {
            if (variable.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    };
    // DataSet."Field" of the two data sets the cases know.
    scanner.IsDataField = [](const QString& text) {
        // For Data."Value" the mark is 4, so dataSet is "Data" and the text ends with a quote,
        // giving true. A text without ." has a mark of -1 and fails on mark > 0. Data."SUM(x)"
        // counts as a field, so its inner call is not reported.
        const qsizetype mark = text.indexOf(QStringLiteral(".\""));
        const QString dataSet = text.left(mark);
        return mark > 0 && text.endsWith(u'"') && (dataSet == QStringLiteral("Data") || dataSet == QStringLiteral("Данные"));
    };
    return scanner;
}

// Describe joins each call as Text|Name|arguments, with calls separated by newlines. No calls
// gives an empty string, which is what the cases expecting "" compare against.
QString Describe(const std::vector<TrpAggregateCall>& calls)
{
    QStringList lines;
    for (const TrpAggregateCall& call : calls)
        lines << (QStringList{call.Text, call.Name} + call.Arguments).join(u'|');
    return lines.join(u'\n');
}

class AggregateScan : public testing::TestWithParam<ScanCase> {};

} // namespace

TEST_P(AggregateScan, FindsTheCalls)
{
    ModelRuntime::init();
    const ScanCase& c = GetParam();
    TrpAggregateScanner scanner = NewScanner();
    std::vector<TrpAggregateCall> calls;
    // Scan appends to calls; each case starts with an empty vector.
    scanner.Scan(QString::fromUtf8(c.expression), calls);
    EXPECT_EQ(Describe(calls).toStdString(), c.calls);
}

// Among the rows: "at_most_three_arguments" expects only a, b and c to be kept.
// "variables_referring_to_each_other" expects LoopA, then LoopB, then back to LoopA to yield
// MAX(Z) just once.
INSTANTIATE_TEST_SUITE_P(
    Table, AggregateScan,
    testing::Values(
        ScanCase{"field", "SUM(<Data.\"Value\">)", "SUM(<Data.\"Value\">)|SUM|<Data.\"Value\">"},
        ScanCase{"two_calls_any_case", "SUM(A) + avg(B, MasterData1, 2)",
                 "SUM(A)|SUM|A\navg(B, MasterData1, 2)|AVG|B|MasterData1|2"},
        ScanCase{"inside_parentheses", "IIF(X > 0, min(A), 0)", "min(A)|MIN|A"},
        ScanCase{"quoted_text_skipped", "'SUM(A)' + \"COUNT()\" + COUNT()", "COUNT()|COUNT"},
        ScanCase{"count_with_band", "COUNT(DetailData1, 1)", "COUNT(DetailData1, 1)|COUNT|DetailData1|1"},
        ScanCase{"arguments_split_outside_quotes_and_parentheses", "SUM(IIF(a, 'x,y', (b, c)), Band1, 1)",
                 "SUM(IIF(a, 'x,y', (b, c)), Band1, 1)|SUM|IIF(a, 'x,y', (b, c))|Band1|1"},
        ScanCase{"at_most_three_arguments", "SUM(a, b, c, d)", "SUM(a, b, c, d)|SUM|a|b|c"},
        ScanCase{"name_not_directly_followed", "SUM (1) + SUMX(2) + X.SUM", ""},
        ScanCase{"variable_as_whole_text", "Total", "SUM(<Data.\"Value\">)|SUM|<Data.\"Value\">"},
        ScanCase{"variable_inside_variable", "Twice + 1", "SUM(<Data.\"Value\">)|SUM|<Data.\"Value\">"},
        ScanCase{"variable_in_angle_brackets", "<Twice>", "SUM(<Data.\"Value\">)|SUM|<Data.\"Value\">"},
        ScanCase{"variables_referring_to_each_other", "LoopA", "MAX(Z)|MAX|Z"},
        ScanCase{"plain_variable", "Plain", ""},
        ScanCase{"data_field_holds_nothing", "Data.\"SUM(x)\"", ""},
        ScanCase{"less_than_without_closing", "A < SUM(B)", "SUM(B)|SUM|B"},
        ScanCase{"greater_than_in_quotes_closes_nothing", "A < '>' + SUM(B)", "SUM(B)|SUM|B"},
        ScanCase{"angle_pair_after_an_unclosed_one", "<<Total> + 1", "SUM(<Data.\"Value\">)|SUM|<Data.\"Value\">"},
        ScanCase{"unclosed_call", "SUM(A", ""},
        ScanCase{"unclosed_parenthesis", "IIF(a, COUNT()", "COUNT()|COUNT"},
        ScanCase{"cyrillic_words", "Сумма + MAX(<Данные.\"Т1\">)", "MAX(<Данные.\"Т1\">)|MAX|<Данные.\"Т1\">"}),
    [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

// At depth kMaxAggregateScanDepth - 1, SUM(x) is still found. At depth 100000 the scan must throw
// a platform::Exception whose message starts with the fixed text followed by the head of the
// expression.
TEST(AggregateScanner, NestingIsBoundedAndNamed)
{
    ModelRuntime::init();
    TrpAggregateScanner scanner = NewScanner();
    const auto nested = [](int depth) {
        // depth d gives d '(' characters, then SUM(x), then d ')' characters; for example, depth 2
        // gives ((SUM(x))).
        return QString(depth, u'(') + QStringLiteral("SUM(x)") + QString(depth, u')');
    };
    std::vector<TrpAggregateCall> calls;
    scanner.Scan(nested(kMaxAggregateScanDepth - 1), calls);
    EXPECT_EQ(calls.size(), 1u);
    try {
        scanner.Scan(nested(100000), calls);
        FAIL() << "no error";
    } catch (const platform::Exception& error) {
        EXPECT_TRUE(QString::fromStdString(error.Message()).startsWith(QStringLiteral("Выражение вложено слишком глубоко: (((")))
            << error.Message();
    }
}

// Both scans share one vector, so C's call follows B's. The second text closes a '<' at its end,
// and the call inside that angle pair is still reported.
TEST(AggregateScanner, ManyUnclosedLessThanSignsAreSearchedOnce)
{
    ModelRuntime::init();
    TrpAggregateScanner scanner = NewScanner();
    const QString many(200000, u'<');
    std::vector<TrpAggregateCall> calls;
    scanner.Scan(many + QStringLiteral("SUM(B)"), calls);
    scanner.Scan(many + QStringLiteral("SUM(C)>"), calls);
    EXPECT_EQ(Describe(calls).toStdString(), "SUM(B)|SUM|B\nSUM(C)|SUM|C");
}
