// A memo's text past what a memo lays out (kMaxMemoTextLength characters, each line break one):
// not laid out on any road, drawn as the placeholder with the reason said, measured as an empty
// text and never split, and kept whole in the report; a text at the limit is laid out as any.

#include "Subprocess.h"

#include "report/model/ModelRuntime.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDrawContext.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

struct LimitCase {
    const char* name;
    std::function<QString()> text;
    bool refused;
};

void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.name;
}

// `count` lines of `length` letters.
QString Lines(int count, int length)
{
    QString text;
    const QString line = QString(length, QLatin1Char('x')) + QStringLiteral("\r\n");
    text.reserve(line.size() * count);
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

const LimitCase kLimitCases[] = {
    {"one line at the limit", [] { return QString(kMaxMemoTextLength - 1, QLatin1Char('x')); }, false},
    {"one line past it", [] { return QString(kMaxMemoTextLength, QLatin1Char('x')); }, true},
    {"lines at the limit", [] { return Lines(int(kMaxMemoTextLength / 100), 99); }, false},
    {"lines one past it", [] { return Lines(int(kMaxMemoTextLength / 100), 99) + QStringLiteral("y"); }, true},
    {"empty lines past it", [] { return Lines(int(kMaxMemoTextLength) + 1, 0); }, true},
};

const char* const kSaid = "Текстовый объект «Memo1» не будет нарисован: в его тексте больше 100000 символов.";

class MemoTextLimit : public testing::TestWithParam<LimitCase> {};

} // namespace

// On the screen: past the limit the memo stands as the placeholder and says why where the road
// tells its pictures, keeps its text, does not grow when stretched and is not split; at the
// limit it is laid out and drawn as any memo.
TEST_P(MemoTextLimit, PastItTheMemoIsRefusedOnItsOwn)
{
    ModelRuntime::init();
    const LimitCase& c = GetParam();
    TrpMemoView memo;
    memo.SetName(QStringLiteral("Memo1"));
    memo.SetBounds(10, 10, 300, 60);
    memo.WordWrap = false;
    memo.SetText(c.text());
    const int lines = memo.Memo().Count();
    EXPECT_EQ(memo.TextRefusal().isEmpty(), !c.refused) << memo.TextRefusal().toStdString();

    QImage page(400, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    TrpPictureFaults faults;
    TrpDrawContext context;
    context.PictureFaults = &faults;
    {
        QPainter painter(&page);
        memo.Draw(painter, 1, 1, 0, 0, context);
    }
    const QString told = faults.TakeNew().join(u'\n');
    if (c.refused) {
        EXPECT_TRUE(told.startsWith(QString::fromUtf8(kSaid))) << told.toStdString();
    } else {
        EXPECT_TRUE(told.isEmpty()) << told.toStdString();
    }
    // Something is drawn in the box either way: the text or the placeholder.
    bool ink = false;
    for (int y = 12; y < 68 && !ink; ++y)
        for (int x = 12; x < 308 && !ink; ++x)
            ink = page.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(ink);

    // Measured and split as the engine does it.
    memo.StretchMode = smActualHeight;
    const double needed = memo.CalcHeight();
    if (c.refused) {
        EXPECT_EQ(needed, memo.VerticalPadding());
    } else {
        EXPECT_GT(needed, memo.VerticalPadding());
    }
    memo.InitPart();
    memo.DrawPart();
    if (c.refused) {
        EXPECT_FALSE(memo.HasNextDataPart());
    }
    EXPECT_EQ(memo.Memo().Count() == lines, c.refused || !memo.HasNextDataPart());
}

INSTANTIATE_TEST_SUITE_P(Memos, MemoTextLimit, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

// The user's road: a report whose title holds a memo one character past the limit, stretched in a band
// that may split, and a memo after it. rptool prepares it (the memo kept whole in the prepared
// file), draws its page and exports it to PDF, each saying on stderr which memo is not drawn and
// why, and drawing the rest of the page.
TEST(MemoTextLimitRoads, PrepareDrawAndExportSayItAndGoOn)
{
    ModelRuntime::init();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto at = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    const int lines = int(kMaxMemoTextLength / 100);
    const QString text = Lines(lines, 99) + QStringLiteral("y");
    {
        TrpReport report;
        auto* page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto* band = new TrpReportTitle(page);
        band->SetName(QStringLiteral("Title1"));
        band->SetBounds(0, 0, 718, 200);
        band->Stretched = true;
        band->AllowSplit = true;
        auto* big = new TrpMemoView(band);
        big->SetName(QStringLiteral("Memo1"));
        big->SetBounds(0, 0, 700, 100);
        big->StretchMode = smActualHeight;
        big->SetText(text);
        auto* after = new TrpMemoView(band);
        after->SetName(QStringLiteral("After"));
        after->SetBounds(0, 120, 700, 20);
        after->SetText(QStringLiteral("После"));
        report.SaveToFile(QString::fromStdString(at("big.zi3")));
    }
    const testsupport::ProgramRun prepare = testsupport::RunProgram({DAX_RPTOOL, "prepare", at("big.zi3"), "--out", at("big.zp3")});
    ASSERT_EQ(prepare.status, 0) << prepare.err;
    const testsupport::ProgramRun info = testsupport::RunProgram({DAX_RPTOOL, "zp3-info", at("big.zp3")});
    EXPECT_EQ(info.out.rfind("pages=1\n", 0), 0u) << info.out;
    // The text is in the prepared file whole.
    const testsupport::ProgramRun texts = testsupport::RunProgram({DAX_RPTOOL, "zp3-text", at("big.zp3"), "--page", "1"});
    ASSERT_EQ(texts.status, 0) << texts.err;
    EXPECT_NE(texts.out.find("После"), std::string::npos);
    size_t whole = 0;
    for (size_t from = texts.out.find(std::string(99, 'x')); from != std::string::npos;
         from = texts.out.find(std::string(99, 'x'), from + 99))
        ++whole;
    EXPECT_EQ(whole, static_cast<size_t>(lines));

    const testsupport::ProgramRun render =
        testsupport::RunProgram({DAX_RPTOOL, "zp3-render", at("big.zp3"), "--page", "1", "--out", at("big.png")});
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_NE(render.err.find(kSaid), std::string::npos) << render.err;
    const QImage drawn(QString::fromStdString(at("big.png")));
    ASSERT_FALSE(drawn.isNull());

    const testsupport::ProgramRun exported =
        testsupport::RunProgram({DAX_RPTOOL, "export", at("big.zp3"), "--format", "pdf", "--out", at("big.pdf")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.err.find(kSaid), std::string::npos) << exported.err;
}

namespace {

struct LongCase {
    const char* name;
    const char16_t* cycle; // the text repeats it up to one character short of the limit
};

const LongCase kLongCases[] = {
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
    TrpPictureFaults faults;
    TrpDrawContext context;
    context.PictureFaults = &faults;
    QPainter painter(&page);
    memo.Draw(painter, 1, 1, 0, 0, context);
    return page;
}

class LongMemo : public testing::TestWithParam<LongCase> {};

} // namespace

// A memo whose text is just under the limit draws as a memo of its first few thousand
// characters: the lines its height shows, nothing else (its cost: bench_textlayout).
TEST_P(LongMemo, DrawsAsAShortMemoOfItsFirstLines)
{
    ModelRuntime::init();
    const QString cycle = QString::fromUtf16(GetParam().cycle);
    const QString text = cycle.repeated(kMaxMemoTextLength / cycle.size() + 1).left(kMaxMemoTextLength - 1);
    const QImage whole = DrawnMemo(text);
    const QImage first = DrawnMemo(text.left(3000));
    EXPECT_NE(first, DrawnMemo(QString()));
    EXPECT_EQ(whole, first);
}

INSTANTIATE_TEST_SUITE_P(Texts, LongMemo, testing::ValuesIn(kLongCases),
                         [](const testing::TestParamInfo<LongCase>& info) { return std::string(info.param.name); });
