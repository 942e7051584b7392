// The Text tool bar's font list and the font dialog, worked in the designer window as a user
// works them: a memo's font changes only by a choice. Opened on a memo in a family of the list,
// in a name the list lacks (an alias drawn by its stand-in, a family nobody has, one installed
// without a TrueType face) or in the family used last, and closed with Return, a click outside
// or Esc (the dialog with OK, nothing changed), the memo keeps its font, the undo state and
// its drawing; the list highlights only the memo's own family, the dialog opens on the memo's
// family, size and style, and both offer the same families under the same names.

#include "DesignerWindowFixture.h"
#include "FontMatch.h"
#include "UnderLocale.h"

#include "report/desktop/ReportDesktop.h"
#include "report/designer/rpFontDialog.h"
#include "report/designer/rpInsp.h"
#include "report/engine/ui/rpCtrls.h"
#include "report/model/rpFontResolver.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QWindow>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A memo's font as the table gives it.
struct MemoFont {
    const char* Label;  // for the messages
    const char* Name;
    bool Listed;        // the font list holds the family (in any case)
    uint32_t Style;
    int Size;
};

// A family deep in the list (not among its first entries), a condensed face's family, a listed
// family written in another case, the aliases every device template and the designer's default
// use, a family nobody has, a family installed only in CFF and Type 1 outlines, each in a
// style and size of its own; the family used last is added by the test once it is chosen.
const MemoFont kMemoFonts[] = {
    {"listed", "Liberation Serif", true, 0, 10},
    {"listed condensed, bold italic", "DejaVu Sans Condensed", true, ScriptFont::kBold | ScriptFont::kItalic, 13},
    {"listed in another case, underlined", "liberation mono", true, ScriptFont::kUnderline, 7},
    {"alias Arial", "Arial", false, 0, 10},
    {"alias Times New Roman, italic", "Times New Roman", false, ScriptFont::kItalic, 12},
    {"Tahoma, bold", "Tahoma", false, ScriptFont::kBold, 9},
    {"a family nobody has, struck out", "Nobody Has This Family", false, ScriptFont::kStrikeOut, 11},
    {"no TrueType face (C059)", "C059", false, 0, 10},
    {"listed, regular (DejaVu Sans)", "DejaVu Sans", true, 0, 10},
};

// How the open list is closed.
enum class Closing { Return, ClickOutside, Escape };

const char* ClosingName(Closing closing)
{
    switch (closing) {
    case Closing::Return:
        return "Return";
    case Closing::ClickOutside:
        return "a click outside";
    default:
        return "Esc";
    }
}

// What a memo shows the user of its font: the font, the undo state and the drawing.
struct Look {
    QString Name;
    int32_t Height = 0;
    uint32_t Style = 0;
    bool Modified = false;
    bool UndoEnabled = false;
    QImage Drawn;
};

class FontChoice : public DesignerWindowFixtureOn<testsupport::UnderLocale> {
protected:
    static void SetUpTestSuite() { ReportDesktop::start(); }

    void SetUp() override
    {
        DesignerWindowFixtureOn<testsupport::UnderLocale>::SetUp();
        if (QByteArray(GetParam()) != "C")
            DesignerRuntime::SetFormats(FormatSettings::FromLocale(QLocale(QLocale::Russian, QLocale::Russia)));
        memo->SetBounds(40, 10, 400, 30);
        memo->SetText(QStringLiteral("Показания за сутки 1234"));
        other = new TrpMemoView(band);
        other->SetName(QStringLiteral("Memo2"));
        other->SetBounds(40, 50, 400, 30);
        other->SetText(QStringLiteral("Итого"));
        Open();
        box = form->findChild<TrpFontComboBox*>(QStringLiteral("FontNameCB"));
        ASSERT_NE(box, nullptr);
        undo = form->Action(QStringLiteral("UndoCmd"));
        ASSERT_NE(undo, nullptr);
    }

    void SetMemoFont(const MemoFont& font)
    {
        memo->Font().SetName(QString::fromUtf8(font.Name));
        memo->Font().SetStyle(font.Style);
        memo->Font().SetSize(font.Size);
        Select(memo);
    }

    Look LookNow()
    {
        QApplication::processEvents();
        return {memo->Font().Name(), memo->Font().Height(), memo->Font().Style(), form->Modified(),
                undo->isEnabled(), form->Workspace()->grab().toImage()};
    }

    void ExpectUnchanged(const Look& before)
    {
        const Look after = LookNow();
        EXPECT_EQ(after.Name.toStdString(), before.Name.toStdString());
        EXPECT_EQ(after.Height, before.Height);
        EXPECT_EQ(after.Style, before.Style);
        EXPECT_EQ(after.Modified, before.Modified) << "the report counts as changed";
        EXPECT_EQ(after.UndoEnabled, before.UndoEnabled) << "undo lit";
        EXPECT_TRUE(after.Drawn == before.Drawn) << "the memo is drawn otherwise";
    }

    // The entry the open list highlights, empty for none.
    QString Highlighted() const
    {
        const QModelIndex current = box->view()->currentIndex();
        return current.isValid() ? current.data().toString() : QString();
    }

    // The sample beside the open list.
    QString Sample() const
    {
        auto* sample = box->findChild<QLabel*>(QStringLiteral("rpFontViewForm"));
        return sample != nullptr ? sample->text() : QStringLiteral("(no sample)");
    }

    void OpenList()
    {
        // The window is the active one, as the user's is: the open list takes the focus.
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        box->showPopup();
        QApplication::processEvents();
        ASSERT_TRUE(box->view()->isVisible());
    }

    void CloseList(Closing closing)
    {
        switch (closing) {
        case Closing::Return:
            QTest::keyClick(box->view(), Qt::Key_Return);
            break;
        case Closing::ClickOutside:
            // On the window's status line, through the window system, as a pointer clicks.
            QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                              form->statusBar()->mapTo(form.get(), QPoint(5, 5)));
            break;
        case Closing::Escape:
            QTest::keyClick(box->view(), Qt::Key_Escape);
            break;
        }
        QApplication::processEvents();
        EXPECT_FALSE(box->view()->isVisible());
    }

    // Chooses `family` in the open list as a user does: up or down to it, Return.
    void ChooseInList(const QString& family)
    {
        OpenList();
        const int index = box->findText(family, Qt::MatchExactly);
        ASSERT_GT(index, box->Numused());
        ASSERT_GE(box->view()->currentIndex().row(), 0);
        while (box->view()->currentIndex().row() != index) {
            const int row = box->view()->currentIndex().row();
            QTest::keyClick(box->view(), row < index ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_NE(box->view()->currentIndex().row(), row);
        }
        QTest::keyClick(box->view(), Qt::Key_Return);
        QApplication::processEvents();
    }

    QToolButton* FontButton() const { return qobject_cast<QToolButton*>(form->Control(QStringLiteral("FontB"))); }

    TrpMemoView* other = nullptr;
    TrpFontComboBox* box = nullptr;
    QAction* undo = nullptr;
};

// The list opens on the memo's own family or on nothing; Return, a click outside and Esc leave
// the font, the undo state and the drawing as they were. The family used last, first in the
// list, is highlighted only on a memo in it.
TEST_P(FontChoice, TheListChangesNothingWithoutAChoice)
{
    // The window's first opening of the list, on a memo in the designer's default "Arial":
    // the list's first entry is not the memo's.
    {
        SCOPED_TRACE("the window's first opening, Arial, closed with Return");
        SetMemoFont(kMemoFonts[3]);
        const Look before = LookNow();
        OpenList();
        EXPECT_EQ(Highlighted().toStdString(), "") << "an entry the memo is not in";
        EXPECT_EQ(Sample(), QStringLiteral("Arial"));
        CloseList(Closing::Return);
        ExpectUnchanged(before);
    }
    // A family chosen for the other memo is the family used last: first in the list.
    other->Font().SetName(QStringLiteral("Liberation Sans"));
    Select(other);
    ChooseInList(QStringLiteral("Carlito"));
    ASSERT_EQ(other->Font().Name(), QStringLiteral("Carlito"));
    ASSERT_EQ(box->itemText(0), QStringLiteral("Carlito"));
    form->SetModified(false);

    std::vector<MemoFont> fonts(std::begin(kMemoFonts), std::end(kMemoFonts));
    fonts.push_back({"the family used last", "Carlito", true, ScriptFont::kBold, 10});
    QString sampleBefore = Sample();
    for (const MemoFont& font : fonts) {
        for (Closing closing : {Closing::Return, Closing::ClickOutside, Closing::Escape}) {
            SCOPED_TRACE(std::string(font.Label) + ", closed with " + ClosingName(closing));
            SetMemoFont(font);
            const Look before = LookNow();
            OpenList();
            if (font.Listed) {
                EXPECT_EQ(Highlighted().compare(QString::fromUtf8(font.Name), Qt::CaseInsensitive), 0)
                    << Highlighted().toStdString();
            } else {
                EXPECT_EQ(Highlighted().toStdString(), "") << "an entry the memo is not in";
            }
            // The sample shows the entry highlighted, or the memo's own font: never what an
            // earlier opening showed.
            const QString sample = Sample();
            EXPECT_EQ(sample.toStdString(), (font.Listed ? Highlighted() : QString::fromUtf8(font.Name)).toStdString())
                << "shown before: " << sampleBefore.toStdString();
            sampleBefore = sample;
            SaveScreenshot(*box->view()->window(), QStringLiteral("font-list"));
            CloseList(closing);
            ExpectUnchanged(before);
        }
    }
}

// A choice is a change: the other side of the rule. Down (Up from the list's last entry, as it
// is on a machine with few fonts) from the memo's own entry and Return sets the neighbouring
// family, and the memo is drawn in it, undo lit.
TEST_P(FontChoice, AFamilyChosenInTheListIsSet)
{
    SetMemoFont(kMemoFonts[0]);
    const Look before = LookNow();
    OpenList();
    ASSERT_EQ(Highlighted(), QStringLiteral("Liberation Serif"));
    const bool last = box->view()->currentIndex().row() == box->count() - 1;
    QTest::keyClick(box->view(), last ? Qt::Key_Up : Qt::Key_Down);
    const QString next = Highlighted();
    ASSERT_NE(next, QStringLiteral("Liberation Serif"));
    QTest::keyClick(box->view(), Qt::Key_Return);
    const Look after = LookNow();
    EXPECT_EQ(after.Name, next);
    EXPECT_TRUE(after.UndoEnabled);
    EXPECT_TRUE(after.Modified);
    EXPECT_FALSE(after.Drawn == before.Drawn);
}

// The font dialog opens on the memo's family (its own name where the list lacks it), style and
// size; OK with nothing changed changes nothing.
TEST_P(FontChoice, TheDialogOpensOnTheMemosFontAndOkChangesNothing)
{
    std::vector<MemoFont> fonts(std::begin(kMemoFonts), std::end(kMemoFonts));
    // A size past what the dialog lets a user type, as a report file may hold it.
    fonts.push_back({"a size past what may be typed", "Liberation Sans", true, 0, 1500});
    for (const MemoFont& font : fonts) {
        SCOPED_TRACE(font.Label);
        SetMemoFont(font);
        const Look before = LookNow();
        bool shown = false;
        modal.Then<TrpFontDialog>([&](TrpFontDialog& dialog) {
            shown = true;
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выбор шрифта"));
            EXPECT_EQ(dialog.FamilyE->text().toStdString(), font.Name);
            const QListWidgetItem* family = dialog.FamilyLB->currentItem();
            if (font.Listed) {
                ASSERT_NE(family, nullptr);
                EXPECT_EQ(family->text().compare(QString::fromUtf8(font.Name), Qt::CaseInsensitive), 0)
                    << family->text().toStdString();
                EXPECT_TRUE(family->isSelected());
            } else {
                EXPECT_EQ(family, nullptr) << family->text().toStdString();
                EXPECT_TRUE(dialog.FamilyLB->selectedItems().isEmpty());
            }
            const QStringList styles = {QStringLiteral("Обычный"), QStringLiteral("Курсив"),
                                        QStringLiteral("Полужирный"), QStringLiteral("Полужирный курсив")};
            const int style = ((font.Style & ScriptFont::kBold) ? 2 : 0) + ((font.Style & ScriptFont::kItalic) ? 1 : 0);
            ASSERT_NE(dialog.StyleLB->currentItem(), nullptr);
            EXPECT_EQ(dialog.StyleLB->currentItem()->text(), styles[style]);
            EXPECT_EQ(dialog.StyleLB->selectedItems().size(), 1);
            EXPECT_EQ(dialog.SizeE->text(), QString::number(font.Size));
            EXPECT_EQ(dialog.UnderlineCB->isChecked(), (font.Style & ScriptFont::kUnderline) != 0);
            EXPECT_EQ(dialog.StrikeOutCB->isChecked(), (font.Style & ScriptFont::kStrikeOut) != 0);
            SaveScreenshot(dialog, QStringLiteral("font-dialog"));
            dialog.OkB->click();
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << modal.ui.Errors.join(u'\n').toStdString();
        });
        FontButton()->click();
        QApplication::processEvents();
        EXPECT_TRUE(shown);
        ExpectUnchanged(before);
    }
}

// What is changed in the dialog is set, and only that: a family, a style, a size, each alone.
TEST_P(FontChoice, WhatTheDialogChangesIsSet)
{
    struct Change {
        const char* Label;
        std::function<void(TrpFontDialog&)> Work;
        const char* Name;
        uint32_t Style;
        int Size;
    };
    const Change changes[] = {
        {"a family", [](TrpFontDialog& d) {
             d.FamilyLB->setCurrentItem(d.FamilyLB->findItems(QStringLiteral("DejaVu Serif"), Qt::MatchExactly).value(0));
         }, "DejaVu Serif", 0, 10},
        {"italic", [](TrpFontDialog& d) { d.StyleLB->setCurrentRow(1); }, "Arial", ScriptFont::kItalic, 10},
        {"a size the list lacks", [](TrpFontDialog& d) { d.SizeE->setText(QStringLiteral("15")); }, "Arial", 0, 15},
        {"underlined", [](TrpFontDialog& d) { d.UnderlineCB->setChecked(true); }, "Arial", ScriptFont::kUnderline, 10},
    };
    // The other memo, selected too, keeps what it does not share with the first.
    other->Font().SetName(QStringLiteral("Carlito"));
    other->Font().SetStyle(ScriptFont::kBold);
    other->Font().SetSize(20);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.Label);
        SetMemoFont(kMemoFonts[3]); // Arial, regular, 10
        form->SelectedObjects().emplace_back(other);
        form->SelectionChanged(nullptr);
        form->SetModified(false);
        ScriptFont otherBefore;
        otherBefore.Assign(other->Font());
        modal.Then<TrpFontDialog>([&](TrpFontDialog& dialog) {
            change.Work(dialog);
            dialog.OkB->click();
        });
        FontButton()->click();
        QApplication::processEvents();
        EXPECT_EQ(memo->Font().Name().toStdString(), change.Name);
        EXPECT_EQ(memo->Font().Style(), change.Style);
        EXPECT_EQ(memo->Font().Size(), change.Size);
        EXPECT_TRUE(form->Modified());
        EXPECT_TRUE(undo->isEnabled());
        const bool family = QByteArray(change.Name) != "Arial";
        EXPECT_EQ(other->Font().Name().toStdString(), family ? change.Name : "Carlito");
        EXPECT_EQ(other->Font().Size(), change.Size != 10 ? change.Size : 20);
        EXPECT_EQ(other->Font().Style(), ScriptFont::kBold | change.Style);
        EXPECT_EQ(other->Font().Color(), otherBefore.Color());
        other->Font().Assign(otherBefore);
    }
}

// A size no report object takes is refused in the dialog, which stays open with it; a size it
// takes is set.
TEST_P(FontChoice, ASizeNoObjectTakesIsRefusedInTheDialog)
{
    SetMemoFont(kMemoFonts[3]); // Arial, regular, 10
    modal.Then<TrpFontDialog>([&](TrpFontDialog& dialog) {
        dialog.SizeE->setText(QStringLiteral("5000"));
        dialog.OkB->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(modal.ui.Errors, QStringList{QStringLiteral("Поле 'Размер': допустимы значения от 1 до 1000")});
        EXPECT_TRUE(dialog.SizeE->hasFocus() || !dialog.isVisible());
        dialog.SizeE->setText(QStringLiteral("12"));
        dialog.OkB->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    FontButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(memo->Font().Size(), 12);
    EXPECT_EQ(memo->Font().Name(), QStringLiteral("Arial"));
}

// The inspector's font row opens the same dialog: OK without a change changes nothing there
// either, and a change is set.
TEST_P(FontChoice, TheInspectorsFontRowChangesOnlyWhatTheDialogChanges)
{
    TrpObjectInspector* inspector = form->Inspector();
    ASSERT_NE(inspector, nullptr);
    for (const MemoFont& font : {kMemoFonts[3], kMemoFonts[7], kMemoFonts[1]}) {
        SCOPED_TRACE(font.Label);
        SetMemoFont(font);
        const Look before = LookNow();
        const int row = inspector->FindRow(u"Font");
        ASSERT_GE(row, 0);
        inspector->SetItemIndex(row);
        ASSERT_TRUE(inspector->EditBtn()->isVisible());
        bool shown = false;
        modal.Then<TrpFontDialog>([&](TrpFontDialog& dialog) {
            shown = true;
            EXPECT_EQ(dialog.FamilyE->text().toStdString(), font.Name);
            dialog.OkB->click();
        });
        inspector->EditBtn()->click();
        QApplication::processEvents();
        EXPECT_TRUE(shown);
        ExpectUnchanged(before);
    }
    modal.Then<TrpFontDialog>([](TrpFontDialog& dialog) {
        dialog.StyleLB->setCurrentRow(1);
        dialog.OkB->click();
    });
    inspector->EditBtn()->click();
    QApplication::processEvents();
    EXPECT_EQ(memo->Font().Style(), ScriptFont::kItalic);
    EXPECT_EQ(memo->Font().Name(), QString::fromUtf8(kMemoFonts[1].Name));
    EXPECT_TRUE(form->Modified());
}

// The dialog offers what the font list offers, under the same names: no foundry, no family
// without a TrueType face of its own.
TEST_P(FontChoice, TheDialogOffersWhatTheListOffers)
{
    QStringList listed;
    for (int i = box->Numused() + 1; i < box->count(); ++i)
        listed << box->itemText(i);
    ASSERT_TRUE(listed.contains(QStringLiteral("DejaVu Sans")));
    ASSERT_FALSE(listed.contains(QStringLiteral("C059")));
    SetMemoFont(kMemoFonts[0]);
    QStringList offered;
    modal.Then<TrpFontDialog>([&](TrpFontDialog& dialog) {
        for (int i = 0; i < dialog.FamilyLB->count(); ++i)
            offered << dialog.FamilyLB->item(i)->text();
        dialog.CancelB->click();
    });
    FontButton()->click();
    EXPECT_EQ(offered, listed);
    const QStringList withoutTrueType = testsupport::FamiliesWithoutTrueType();
    ASSERT_TRUE(withoutTrueType.contains(QStringLiteral("c059"))) << "fonts-urw-base35 is installed (scripts/setup-deps)";
    for (const QString& family : offered) {
        EXPECT_FALSE(family.contains(u'[')) << family.toStdString() << ": a foundry";
        EXPECT_FALSE(withoutTrueType.contains(family.toCaseFolded())) << family.toStdString() << ": no TrueType face";
    }
}

// Every entry of the open list reads apart from the others at the width it is shown (two
// condensed DejaVu families differ only past the box's width), and its tool tip is its name.
TEST_P(FontChoice, EachEntryOfTheOpenListReadsApart)
{
    SetMemoFont(kMemoFonts[0]);
    OpenList();
    QAbstractItemView* view = box->view();
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    QHash<QString, QString> shownAs;
    for (int i = box->Numused() + 1; i < box->count(); ++i) {
        const QModelIndex index = box->model()->index(i, 0);
        const QString name = index.data().toString();
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), name);
        // The entry's text is shown within the list's visible width, however wide the item.
        const int width = std::min(view->visualRect(index).width(), view->viewport()->width());
        const QString shown = view->fontMetrics().elidedText(name, view->textElideMode(), width - 2 * margin);
        EXPECT_FALSE(shownAs.contains(shown))
            << name.toStdString() << " and " << shownAs.value(shown).toStdString() << " both read " << shown.toStdString();
        shownAs.insert(shown, name);
    }
    ASSERT_TRUE(shownAs.values().contains(QStringLiteral("DejaVu Sans Condensed")));
    ASSERT_TRUE(shownAs.values().contains(QStringLiteral("DejaVu Serif Condensed")));
    view->scrollTo(box->model()->index(box->findText(QStringLiteral("DejaVu Sans Condensed")), 0),
                   QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    SaveScreenshot(*view->window(), QStringLiteral("font-list-condensed"));
    CloseList(Closing::Escape);
}

DAX_INSTANTIATE_UNDER_LOCALES(FontChoice);

} // namespace
