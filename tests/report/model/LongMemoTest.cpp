// A memo's text at any length a report holds: a stretched memo that may split prints all its text
// over as many pages as it needs, its last line on its last page inside its box, read back from
// the export by poppler; a memo is laid out only as far as it shows, so a long text in a small
// box draws as the lines the box shows, at the top, the bottom or the middle as it is aligned;
// the bounds on what one layout takes count characters (a surrogate pair is one, a line break
// none) and laid-out lines, and past them the rest is said and left out, the text kept whole.

#include "PdfWordBoxes.h"
#include "RecordingSink.h"
#include "Subprocess.h"

#include "report/model/ModelRuntime.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpDrawText.h"
#include "report/model/rpFontResolver.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using testsupport::ProgramRun;
using testsupport::RunProgram;
using testsupport::WithLocale;

namespace {

// The margins of the pages the tests build, and the pixels of a point.
constexpr double kMarginMillimetres = 10;
constexpr double kPointsPerPixel = 0.75;

struct LongCase {
    const char* name;
    int characters;  // the text's characters, line breaks not counted
    bool lines;      // lines of 80 characters, or one paragraph of words
    const char* locale;
};

void PrintTo(const LongCase& c, std::ostream* out)
{
    *out << c.name;
}

// Words that tell their place: "с0000001 с0000002 ..." as one paragraph, or numbered lines of
// 80 characters ("0000001 wwww…"); the text holds `characters` characters, line breaks aside.
QString LongText(int characters, bool lines)
{
    QString text;
    text.reserve(characters + characters / 40 + 16);
    int held = 0;
    for (int n = 1; held < characters; ++n) {
        QString piece = lines ? QString::number(n).rightJustified(7, u'0') + u' ' + QString(72, u'w')
                              : u'с' + QString::number(n).rightJustified(7, u'0') + u' ';
        piece.truncate(characters - held);
        held += piece.size();
        text += piece;
        if (lines && held < characters)
            text += QStringLiteral("\r\n");
    }
    return text;
}

const LongCase kLongCases[] = {
    {"a_paragraph_of_300000_C", 300000, false, "C"},
    {"a_paragraph_of_300000_Russian", 300000, false, "ru_RU.UTF-8"},
    {"lines_of_1000000_C", 1000000, true, "C"},
    {"lines_of_1000000_Russian", 1000000, true, "ru_RU.UTF-8"},
};

class LongStretchedMemo : public testing::TestWithParam<LongCase> {};

// Where an object of a page of `rptool zp3-dump` stands on its page, in points from the sheet's
// top: its own top and bottom inside its band's.
struct DumpedBox {
    double top = 0;
    double bottom = 0;
    bool found = false;
};

DumpedBox BoxOf(const std::string& dump, const QString& source)
{
    static const QRegularExpression line(
        QStringLiteral("^( *)\\S+ (\\S+) ([\\d.-]+) ([\\d.-]+) ([\\d.-]+) ([\\d.-]+)"), QRegularExpression::MultilineOption);
    DumpedBox box;
    double bandTop = 0;
    auto it = line.globalMatch(QString::fromStdString(dump));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const double top = m.captured(4).toDouble();
        if (m.captured(1).isEmpty()) {
            bandTop = top;
            continue;
        }
        if (m.captured(2).endsWith(u'.' + source)) {
            const double margin = kMarginMillimetres * 3.77953;
            box.top = (margin + bandTop + top) * kPointsPerPixel;
            box.bottom = box.top + m.captured(6).toDouble() * kPointsPerPixel;
            box.found = true;
        }
    }
    return box;
}

} // namespace

// A report title that may split, holding a stretched memo of the text and a memo under it: rptool
// prepares it and exports it to PDF under the case's locale. The PDF has every page of the
// prepared report, its words are the text's in their order (nothing lost, nothing twice), the
// last line stands on the last page inside the memo's box there (not cut off by its clip), and the
// memo under it follows it there.
TEST_P(LongStretchedMemo, PrintsAllItsTextOverItsPages)
{
    ModelRuntime::init();
    const LongCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto at = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    const QString text = LongText(c.characters, c.lines);
    {
        TrpReport report;
        auto* page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = kMarginMillimetres;
        auto* band = new TrpReportTitle(page);
        band->SetName(QStringLiteral("Title1"));
        band->SetBounds(0, 0, 718, 60);
        band->Stretched = true;
        band->AllowSplit = true;
        auto* memo = new TrpMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(0, 0, 718, 20);
        memo->StretchMode = smActualHeight;
        memo->SetText(text);
        auto* after = new TrpMemoView(band);
        after->SetName(QStringLiteral("After"));
        after->SetBounds(0, 30, 718, 20);
        after->SetText(QStringLiteral("Конец"));
        report.SaveToFile(QString::fromStdString(at("long.zi3")));
    }
    const ProgramRun prepare =
        RunProgram(WithLocale(c.locale, {DAX_RPTOOL, "prepare", at("long.zi3"), "--out", at("long.zp3")}));
    ASSERT_EQ(prepare.status, 0) << prepare.err;
    EXPECT_EQ(prepare.err, "");
    const ProgramRun info = RunProgram({DAX_RPTOOL, "zp3-info", at("long.zp3")});
    ASSERT_EQ(info.out.rfind("pages=", 0), 0u) << info.out;
    const int pages = std::stoi(info.out.substr(6));
    EXPECT_GT(pages, c.characters / 10000) << "a page holds some thousands of characters";
    const ProgramRun exported = RunProgram(
        WithLocale(c.locale, {DAX_RPTOOL, "export", at("long.zp3"), "--format", "pdf", "--out", at("long.pdf")}));
    ASSERT_EQ(exported.status, 0) << exported.err;

    const testsupport::PdfLayout layout = testsupport::WordsOfPdf(at("long.pdf"));
    ASSERT_EQ(static_cast<int>(layout.pages.size()), pages);
    ASSERT_FALSE(layout.words.empty());
    // The text's words, then the memo under it.
    QStringList expected = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    expected << QStringLiteral("Конец");
    QStringList read;
    read.reserve(static_cast<qsizetype>(layout.words.size()));
    for (const testsupport::PdfWord& word : layout.words)
        read << word.text;
    ASSERT_EQ(read.size(), expected.size());
    for (qsizetype i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i], expected[i]) << "word " << i;

    const testsupport::PdfWord& lastWord = layout.words[layout.words.size() - 2];
    const testsupport::PdfWord& end = layout.words.back();
    EXPECT_EQ(lastWord.page, pages);
    EXPECT_EQ(end.page, pages);
    const ProgramRun dump = RunProgram({DAX_RPTOOL, "zp3-dump", at("long.zp3")});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const std::string lastPage = dump.out.substr(dump.out.rfind("page "));
    const DumpedBox box = BoxOf(lastPage, QStringLiteral("Memo1"));
    ASSERT_TRUE(box.found) << lastPage.substr(0, 400);
    EXPECT_GE(lastWord.yMin, box.top);
    EXPECT_LE(lastWord.yMax, box.bottom + 0.5) << "the last line lies below the memo's box, which clips it";
    EXPECT_GT(end.yMin, lastWord.yMax);
}

INSTANTIATE_TEST_SUITE_P(Texts, LongStretchedMemo, testing::ValuesIn(kLongCases),
                         [](const testing::TestParamInfo<LongCase>& info) { return std::string(info.param.name); });

namespace {

struct ShownCase {
    const char* name;
    TrpVAlign align;
};

const ShownCase kShownCases[] = {
    {"top", vaTop},
    {"bottom", vaBottom},
    {"centre", vaCenter},
};

class LongMemoShown : public testing::TestWithParam<ShownCase> {};

// A memo 300 x 60 of `lines` numbered lines of a few characters each (each fits a line), drawn on
// a white page; the sink gets the runs it draws.
QImage DrawnLines(int lines, TrpVAlign align, RecordingSink& sink)
{
    QString text;
    for (int n = 0; n < lines; ++n)
        text += QStringLiteral("L%1\r\n").arg(n);
    TrpMemoView memo;
    memo.SetName(QStringLiteral("Memo1"));
    memo.SetBounds(10, 10, 300, 60);
    memo.VAlign = align;
    memo.SetText(text);
    QImage page(400, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    TrpDrawContext context;
    context.Sink = &sink;
    QPainter painter(&page);
    memo.Draw(painter, 1, 1, 0, 0, context);
    return page;
}

} // namespace

// A text of 200,000 lines in a box that shows three or four of them is drawn as those: the first
// ones at the top, the last ones at the bottom, the middle ones in the centre, standing where the
// whole text's lines stand (a line counted is a line whatever was laid out). The lines drawn are
// the very lines there, whole, in order, and inside the box but for one cut at its edge.
TEST_P(LongMemoShown, ALongTextDrawsTheLinesItsBoxShows)
{
    ModelRuntime::init();
    constexpr int kLines = 200000;
    RecordingSink sink;
    DrawnLines(kLines, GetParam().align, sink);
    ASSERT_FALSE(sink.runs.empty());
    ASSERT_LT(sink.runs.size(), 12u) << "only what the box shows is laid out and drawn";
    std::vector<int> numbers;
    for (const auto& [text, rect] : sink.runs) {
        ASSERT_TRUE(text.startsWith(u'L')) << text.toStdString();
        numbers.push_back(text.mid(1).toInt());
    }
    for (size_t i = 1; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
    // Every run that stands inside the box, and the first and last inside it.
    std::vector<int> inside;
    for (size_t i = 0; i < sink.runs.size(); ++i) {
        const QRectF& rect = sink.runs[i].second;
        if (rect.top() >= 11 && rect.bottom() <= 70)
            inside.push_back(numbers[i]);
    }
    ASSERT_FALSE(inside.empty());
    switch (GetParam().align) {
    case vaTop:
        EXPECT_EQ(inside.front(), 0);
        break;
    case vaBottom:
        EXPECT_EQ(inside.back(), kLines - 1);
        break;
    case vaCenter:
        EXPECT_LE(inside.front(), kLines / 2);
        EXPECT_GE(inside.back(), kLines / 2 - 1);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Aligned, LongMemoShown, testing::ValuesIn(kShownCases),
                         [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

namespace {

struct LongScriptCase {
    const char* name;
    const char16_t* cycle; // the text repeats it to a million characters
};

const LongScriptCase kLongScriptCases[] = {
    {"one_script", u"слово "},
    {"mixed_scripts", u"aбعक中"},
};

// A memo of `text`, word-wrapped, drawn on a white page.
QImage DrawnMemo(const QString& text)
{
    TrpMemoView memo;
    memo.SetName(QStringLiteral("Memo1"));
    memo.SetBounds(10, 10, 300, 60);
    memo.WordWrap = true;
    memo.SetText(text);
    QImage page(400, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    TrpDrawContext context;
    QPainter painter(&page);
    memo.Draw(painter, 1, 1, 0, 0, context);
    return page;
}

class LongMemo : public testing::TestWithParam<LongScriptCase> {};

} // namespace

// A memo whose text is a million characters draws as a memo of its first few thousand: the lines
// its height shows, nothing else (its cost: bench_textlayout).
TEST_P(LongMemo, DrawsAsAShortMemoOfItsFirstLines)
{
    ModelRuntime::init();
    const QString cycle = QString::fromUtf16(GetParam().cycle);
    const QString text = cycle.repeated(1000000 / cycle.size());
    const QImage whole = DrawnMemo(text);
    const QImage first = DrawnMemo(text.left(3000));
    EXPECT_NE(first, DrawnMemo(QString()));
    EXPECT_EQ(whole, first);
}

INSTANTIATE_TEST_SUITE_P(Texts, LongMemo, testing::ValuesIn(kLongScriptCases),
                         [](const testing::TestParamInfo<LongScriptCase>& info) { return std::string(info.param.name); });

namespace {

struct CountCase {
    const char* name;
    QString text;
    qsizetype characters;
    QString kept; // what Text(characters) keeps
    bool cut;
};

void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << c.name;
}

const QString kFace = QString::fromUtf16(u"\U0001F600"); // one character, two code units

const CountCase kCountCases[] = {
    {"letters_at_the_bound", QStringLiteral("abcde"), 5, QStringLiteral("abcde\r\n"), false},
    {"letters_past_it", QStringLiteral("abcdef"), 5, QStringLiteral("abcde"), true},
    {"a_pair_is_one_character", QStringLiteral("ab") + kFace + QStringLiteral("cd"), 5,
     QStringLiteral("ab") + kFace + QStringLiteral("cd\r\n"), false},
    {"never_half_a_pair", QStringLiteral("abcd") + kFace, 4, QStringLiteral("abcd"), true},
    {"breaks_are_no_characters", QStringLiteral("ab\r\ncd\r\ne"), 5, QStringLiteral("ab\r\ncd\r\ne\r\n"), false},
    {"an_empty_line_is_one", QStringLiteral("ab\r\n\r\ncd"), 5, QStringLiteral("ab\r\n\r\ncd\r\n"), false},
    {"empty_lines_past_it", QStringLiteral("ab\r\n\r\n\r\n"), 3, QStringLiteral("ab\r\n\r\n"), true},
    {"cut_in_the_line_it_falls_in", QStringLiteral("ab\r\ncdef"), 3, QStringLiteral("ab\r\nc"), true},
};

class MemoTextCharacters : public testing::TestWithParam<CountCase> {};

} // namespace

// A text's characters as the bounds count them: a surrogate pair is one character and is never
// cut in two, a line break is none, an empty line one (so lines never pass the characters).
TEST_P(MemoTextCharacters, AreCountedAsCharacters)
{
    const CountCase& c = GetParam();
    TrpWideStrings lines;
    lines.SetText(c.text);
    bool cut = false;
    EXPECT_EQ(lines.Text(c.characters, cut), c.kept);
    EXPECT_EQ(cut, c.cut);
}

INSTANTIATE_TEST_SUITE_P(Texts, MemoTextCharacters, testing::ValuesIn(kCountCases),
                         [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

namespace {

// The message of a memo whose text passes the bounds.
QString CutMessage(const QString& memo)
{
    return QStringLiteral("Текстовый объект «%1» печатается не весь: в его тексте больше %2 символов, и "
                          "печатается только его начало. Текст сохраняется в отчёте целиком.")
        .arg(memo)
        .arg(kMaxMemoTextLength);
}

// A text of exactly `characters` characters: lines of 99 letters and a face, each followed by a
// line break, the breaks not counted.
QString TextOfCharacters(qsizetype characters)
{
    QString text;
    text.reserve(characters * 11 / 10 + 16);
    qsizetype held = 0;
    while (held < characters) {
        const qsizetype letters = std::min<qsizetype>(99, characters - held);
        text += QString(letters, u'x');
        held += letters;
        if (held < characters) {
            text += kFace;
            ++held;
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

} // namespace

// The text a prepared memo keeps: up to kMaxMemoTextLength characters, counted as characters
// whatever their code units and line breaks; a text one character longer keeps that many, and
// says so once, naming the memo.
TEST(MemoTextBounds, APreparedMemoKeepsTheCharactersTheBoundHolds)
{
    ModelRuntime::init();
    const QString said = CutMessage(QStringLiteral("Memo1"));
    for (const qsizetype characters : {kMaxMemoTextLength, kMaxMemoTextLength + 1}) {
        TrpMemoView template_;
        TrpMemoView memo;
        memo.SetName(QStringLiteral("Memo1"));
        const QString text = TextOfCharacters(characters);
        memo.SetText(text);
        const QString diff = memo.Diff(template_);
        const qsizetype start = diff.indexOf(QStringLiteral(" u=\"")) + 4;
        const QString kept = diff.mid(start, diff.indexOf(u'"', start) - start);
        const bool cut = characters > kMaxMemoTextLength;
        const QString breaks = QStringLiteral("&#13;&#10;");
        QString expected = text;
        if (cut)
            expected.chop(3); // the last letter and its break
        else
            expected.chop(2); // the last break, as every memo's text is written
        expected.replace(QStringLiteral("\r\n"), breaks);
        EXPECT_EQ(kept.size(), expected.size()) << characters;
        EXPECT_TRUE(kept == expected) << characters;
        EXPECT_EQ(ReportFontWarnings().contains(said), cut) << characters;
    }
}

// The bound counts characters, not lines: a text of many short lines is laid out whole however
// many lines it makes (it was cut at 200,000 lines), and a text of empty lines (each one
// character, its line break) is laid out whole at the bound and cut one past it. Counted as a
// memo's height is (every line wrapped and counted, none kept).
TEST(MemoTextBounds, ALayoutCountsLinesAsTheirCharacters)
{
    ModelRuntime::init();
    const struct {
        const char* name;
        QString line; // the text is this line, `lines` times
        int lines;
        bool cut;
    } rows[] = {
        {"ShortLines", QStringLiteral("a"), 300000, false},
        {"EmptyLinesAtTheBound", QString(), int(kMaxMemoTextLength), false},
        {"EmptyLinesOnePast", QString(), int(kMaxMemoTextLength) + 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A memo's box of 200 by 1000 at zoom 1, in its default font, wrapping words.
        TrpDrawText text;
        text.SetFont(TrpDrawFont{});
        text.SetOptions(true, false, false, false, true, true, 0);
        const QRectF box(0, 0, 200, 1000);
        text.SetDimensions(1, 1, 1, box, box);
        text.SetText(QStringList(row.lines, row.line), kAllLines, 0);
        EXPECT_EQ(text.TextCut(), row.cut);
        EXPECT_EQ(text.TextLineCount(), row.cut ? int(kMaxMemoTextLength) : row.lines);
    }
}

// A memo of many short lines prints them all and says nothing; one of more empty lines than the
// bound says, naming the memo, that only its beginning prints.
TEST(MemoTextBounds, AMemoSaysOnlyWhatPassesTheCharacters)
{
    ModelRuntime::init();
    for (const auto& [name, text, cut] :
         {std::tuple{"ShortLines", QStringLiteral("a\r\n").repeated(300000), false},
          std::tuple{"EmptyLinesOnePast", QStringLiteral("\r\n").repeated(kMaxMemoTextLength + 2), true}}) {
        TrpMemoView memo;
        memo.SetName(QString::fromLatin1(name));
        memo.SetBounds(0, 0, 300, 20);
        memo.StretchMode = smActualHeight;
        memo.SetText(text);
        memo.CalcHeight();
        EXPECT_EQ(ReportFontWarnings().contains(CutMessage(QString::fromLatin1(name))), cut) << name;
    }
}
