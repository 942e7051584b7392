// The preview window's "Найти" over memos in Hebrew and Arabic, read right to left and left to
// right, through the program's report start-up: the search finds what the user typed, letters
// and digits in the order they were typed, whatever order the shaping drew them in, and marks
// the phrase found, not its whole line.

#include "EngineTestSupport.h"
#include "FindChild.h"
#include "PreviewProgram.h"

#include "report/engine/ui/rpPreview.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/engine/ui/rpProgress.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// The pages' margins, where the memos' boxes begin (10 mm).
constexpr double kMargin = 10 * 3.77953;

// The width Qt gives a phrase set in one line in DejaVu Sans at 16 pixels with the font's own
// advances, in its own bidirectional order: what the mark over it covers.
double PhraseWidth(const QString& phrase)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    font.setHintingPreference(QFont::PreferNoHinting);
    QTextLayout layout(phrase, font);
    QTextOption option;
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    return line.naturalTextWidth();
}

struct FindCase {
    const char* phrase;
    int page;        // the page that holds it, from 1
    const char* memo; // the memo whose text holds it
    int line;         // the memo's line that holds it, from 0
};

} // namespace

// rtl-find.zi3 holds on two pages memos in Hebrew and Arabic with digits and punctuation, read
// right to left (RTLReading) and left to right, a memo with a bold run and one of two lines.
// Each phrase, typed into "Найти" with "Искать с начала", is found on its page, and the mark
// stands over the phrase in the line of the memo that holds it: as wide as Qt sets the phrase
// alone (two pixels either way), never the whole line. The drawing shows "ימין3" as "3" left of
// "ימין" and "25 رجلاً" with the digits on the right; a search over what was drawn, run by run
// and left to right, finds none of the mixed phrases ("Текст не найден").
TEST(PreviewFind, FindsRightToLeftPhrasesAsTheyWereTyped)
{
    const FindCase cases[] = {
        {"ימין3", 1, "HebrewRtl", 0},
        {"3ימין", 2, "HebrewLtr", 0},
        {"عام 2024", 1, "ArabicLtr", 0},
        {"25 رجلاً", 2, "ArabicRtl", 0},
        {"(מה?) 7,", 2, "HebrewMarks", 0},
        {"«مرحبا»، 10", 2, "ArabicMarks", 0},
        {"קוד 12א", 2, "Tagged", 0},
        {"السطر 2", 2, "Lines", 1},
        {"воды 25", 1, "Cyrillic", 0},
    };
    ProgramPreview program;
    program.report.EngineOptions().NewSilentMode = simSilent;
    ASSERT_TRUE(program.report.LoadFromFile(kEngineReports + QStringLiteral("rtl-find.zi3")));
    QString typed;
    struct Result {
        bool found = false;
        int page = 0;
        QRectF mark;
    };
    std::vector<Result> results;
    const int shown = ShowInPreview(
        program, true,
        [&](TrpPreviewForm& form) {
            TrpPreview& control = *form.PreviewControl();
            ASSERT_EQ(control.PageCount(), 2);
            for (const FindCase& c : cases) {
                typed = QString::fromUtf8(c.phrase);
                // Each search starts away from the page it looks for.
                form.Button(QString::fromLatin1(c.page == 1 ? "LastB" : "FirstB"))->trigger();
                form.Button(QStringLiteral("FindB"))->trigger();
                QApplication::processEvents();
                results.push_back({control.FindTextFound(), control.Workspace()->FoundPage() + 1,
                                   control.Workspace()->FoundRect()});
            }
        },
        [&](QObject& window) {
            // "Найти"'s window: the phrase typed, from the top, OK.
            auto* dialog = dynamic_cast<TrpSearchDialog*>(&window);
            EXPECT_NE(dialog, nullptr) << window.objectName().toStdString();
            if (dialog == nullptr)
                return int(mrCancel);
            dialog->show();
            QApplication::processEvents();
            Find<QLineEdit>(*dialog, "TextE")->setText(typed);
            Find<QCheckBox>(*dialog, "TopCB")->setChecked(true);
            Find<QCheckBox>(*dialog, "CaseCB")->setChecked(false);
            Find<QPushButton>(*dialog, "OkB")->click();
            return int(mrOk);
        });
    ASSERT_EQ(shown, 1);
    ASSERT_EQ(results.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const FindCase& c = cases[i];
        SCOPED_TRACE(c.phrase);
        EXPECT_TRUE(results[i].found);
        if (!results[i].found)
            continue;
        EXPECT_EQ(results[i].page, c.page);
        // The mark: the memo's line, within the memo's box on the page (a pixel of rounding).
        const auto* memo = dynamic_cast<TrpMemoView*>(program.report.FindObject(QString::fromUtf8(c.memo)));
        ASSERT_NE(memo, nullptr);
        const QRectF box(kMargin + memo->AbsLeft(), kMargin + memo->AbsTop(), memo->Width(), memo->Height());
        const QRectF mark = results[i].mark;
        EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(mark)) << "mark " << mark.x() << "," << mark.y() << " "
                                                                << mark.width() << "x" << mark.height();
        EXPECT_NEAR(mark.width(), PhraseWidth(QString::fromUtf8(c.phrase)), 2);
        const double lineHeight = memo->Height() / (c.line + 1);
        EXPECT_NEAR(mark.top(), box.top() + c.line * lineHeight, lineHeight / 2);
    }
}

// F3 after a find goes on to the next occurrence in the same line: "д" of "Расход", then of
// "воды", each marked alone, the second right of the first.
TEST(PreviewFind, FindNextMarksTheNextOccurrenceInTheSameLine)
{
    ProgramPreview program;
    program.report.EngineOptions().NewSilentMode = simSilent;
    ASSERT_TRUE(program.report.LoadFromFile(kEngineReports + QStringLiteral("rtl-find.zi3")));
    std::vector<QRectF> marks;
    const int shown = ShowInPreview(program, true, [&](TrpPreviewForm& form) {
        TrpPreview& control = *form.PreviewControl();
        ASSERT_TRUE(control.FindText(QStringLiteral("д"), true, false));
        marks.push_back(control.Workspace()->FoundRect());
        control.FindNext();
        ASSERT_TRUE(control.FindTextFound());
        marks.push_back(control.Workspace()->FoundRect());
    });
    ASSERT_EQ(shown, 1);
    ASSERT_EQ(marks.size(), 2u);
    const double letter = PhraseWidth(QStringLiteral("д"));
    for (const QRectF& mark : marks)
        EXPECT_NEAR(mark.width(), letter, 2);
    // The second starts where "д во" ends after the first.
    EXPECT_NEAR(marks[1].left() - marks[0].left(), PhraseWidth(QStringLiteral("д во")), 2);
}
