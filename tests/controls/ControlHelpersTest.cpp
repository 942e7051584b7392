/*
 * Google Test cases for the free functions in ControlHelpers that read numbers from and write them
 * to Qt controls, choose and fill combo box entries, and measure text widths with kept results.
 * They check the conversions on plain, non-numeric and null controls, and that parsing and
 * formatting ignore a locale set through ScopedLocale. They also check the index rules of
 * GetComboIndex and SetComboIndex, and that KeptTextAdvance always equals a fresh QFontMetrics
 * measurement.
 */
#include "controls/ControlHelpers.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include "UnderLocale.h"

#include <gtest/gtest.h>


namespace {

TEST(ControlHelpers, NumbersFromControlTexts)
{
    QLineEdit edit;
    QComboBox combo;
    combo.setEditable(true);
    QSpinBox spin;
    spin.setRange(0, 254);

    // A comma is read as the decimal point here; the next test reads a point.
    edit.setText(QStringLiteral("3,25"));
    EXPECT_DOUBLE_EQ(ControlTextToFloat(&edit), 3.25);
    edit.setText(QStringLiteral("-1"));
    // -1 read as unsigned wraps to 2^32 - 1.
    EXPECT_EQ(EditTextToUInt(&edit), 4294967295u);
    combo.setEditText(QStringLiteral("19200"));
    EXPECT_EQ(ControlTextToUInt(&combo), 19200u);
    combo.setEditText(QStringLiteral("скорость"));
    // A text that is not a number reads as 0.
    EXPECT_EQ(ControlTextToUInt(&combo), 0u);
    spin.setValue(17);
    EXPECT_EQ(ControlTextToUInt(&spin), 17u);

    // Each reader gives 0 for a null control.
    EXPECT_EQ(ControlTextToFloat(nullptr), 0.0);
    EXPECT_EQ(EditTextToUInt(nullptr), 0u);
    EXPECT_EQ(ControlTextToUInt(nullptr), 0u);
}

TEST(ControlHelpers, NumbersDoNotFollowTheLocale)
{
    const testsupport::ScopedLocale russian("ru_RU.UTF-8");
    ASSERT_TRUE(russian.Ok());
    QLineEdit edit(QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(ControlTextToFloat(&edit), 1.5);
    QLabel label;
    // The printf-style format must still give plain zero-padded digits with the Russian locale
    // active.
    SetControlIntText(&label, 42, "%05d");
    EXPECT_EQ(label.text(), QStringLiteral("00042"));
}

TEST(ControlHelpers, ComboIndex)
{
    QComboBox combo;
    // An empty combo, whose current index is -1, reads as 0, and so does any combo with nothing
    // chosen.
    EXPECT_EQ(GetComboIndex(&combo), 0);
    combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    SetComboIndex(&combo, 2);
    EXPECT_EQ(GetComboIndex(&combo), 2);
    SetComboIndex(&combo, 3); // equal to the count: nothing chosen
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(GetComboIndex(&combo), 0);
    SetComboIndex(&combo, -5);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(GetComboIndex(nullptr), 0);
    // A null combo is ignored.
    SetComboIndex(nullptr, 1);
}

TEST(ControlHelpers, FilledComboStartsWithNothingChosen)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("old")});
    ASSERT_EQ(combo.currentIndex(), 0);
    SetComboItems(&combo, {QStringLiteral("не выбрано"), QStringLiteral("ТС1"), QStringLiteral("ТС2")});
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("ТС1"));
    // After filling, nothing is chosen, even though the old list had its entry chosen.
    EXPECT_EQ(combo.currentIndex(), -1);
    SetComboItems(&combo, {});
    EXPECT_EQ(combo.count(), 0);
    // A null combo is ignored.
    SetComboItems(nullptr, {QStringLiteral("a")});
}

TEST(ControlHelpers, SetControlIntText)
{
    QLineEdit edit(QStringLiteral("old"));
    SetControlIntText(&edit, 7, "%d");
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
    // An empty format leaves the text empty.
    SetControlIntText(&edit, 7, "");
    EXPECT_EQ(edit.text(), QString());
    SetControlIntText(&edit, 7, "%s"); // would read a text that is not there
    EXPECT_EQ(edit.text(), QString());
    SetControlIntText(nullptr, 7, "%d");
}

} // namespace

// A kept width is the width measured now, for every face and text: the same text in another
// family, size, weight or style, and another text in the same face, are each their own.
TEST(ControlHelpers, KeptTextAdvanceIsTheFacesOwnWidth)
{
    QFont sans(QStringLiteral("Liberation Sans"));
    sans.setPointSize(8);
    QFont larger = sans;
    larger.setPointSize(14);
    QFont bold = sans;
    bold.setBold(true);
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setPointSize(8);
    const QString digits(10, QLatin1Char('0'));
    const QString run = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString label = QStringLiteral("P1 (кгс/см²)");
    // One case: a label for the trace, the face to measure in, and the text.
    struct Case {
        const char* name;
        QFont font;
        QString text;
    };
    const Case cases[] = {
        {"digits, sans 8", sans, digits},       {"digits, sans 14", larger, digits},
        {"digits, bold", bold, digits},         {"digits, mono", mono, digits},
        {"symbol run, sans 8", sans, run},      {"symbol run, mono", mono, run},
        {"label, sans 8", sans, label},         {"label, sans 14", larger, label},
        {"empty, sans 8", sans, QString()},
    };
    // Twice over: the second round answers from what the first kept.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
            // Each case is compared with a fresh measurement, so a width kept for one face or text
            // cannot stand in for another.
            EXPECT_EQ(KeptTextAdvance(c.font, c.text), QFontMetrics(c.font).horizontalAdvance(c.text));
        }
    }
    // The 14-point digits must measure wider than the 8-point ones, which one shared kept value
    // for both sizes could not give.
    EXPECT_GT(KeptTextAdvance(larger, digits), KeptTextAdvance(sans, digits));
}
