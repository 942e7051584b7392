#pragma once

// The designer's font dialog ("Выбор шрифта"): the family, style, size, underline and
// strike-out of a report font. It offers the families the Text tool bar's font list offers,
// under the same names (those a report draws as themselves on every road), and opens on the
// font it is given: a family the list lacks ("Arial", drawn by its stand-in) stays the font's
// own until another is chosen, so OK without a change gives back the font as it came. Only a
// font that exists is taken: OK refuses a family typed that the list lacks.

#include "rpDsgnDialog.h"

#include "report/core/ScriptFont.h"
#include "report/core/Services.h"

class TrpFontDialog : public TrpOkCancelDialog {
public:
    TrpFontDialog(QWidget* owner, TrpCustomDesigner* designer);

    // The font the dialog opens on; Font() is that font with what the user changed.
    void SetFont(const ScriptFont& font);
    const ScriptFont& Font() const { return FFont; }

    QLabel* FamilyL = nullptr;
    QLineEdit* FamilyE = nullptr;     // the family chosen or typed, or the font's own name
    QListWidget* FamilyLB = nullptr;
    QLabel* StyleL = nullptr;
    QListWidget* StyleLB = nullptr;   // regular, italic, bold, bold italic
    QLabel* SizeL = nullptr;
    QLineEdit* SizeE = nullptr;
    QListWidget* SizeLB = nullptr;
    QGroupBox* EffectsGB = nullptr;
    QCheckBox* StrikeOutCB = nullptr;
    QCheckBox* UnderlineCB = nullptr;
    QGroupBox* SampleGB = nullptr;
    QLabel* SampleL = nullptr;

protected:
    void Showing() override;
    void Hiding(int result) override;
    // A family typed that the list lacks, and a size typed that a report object cannot take, are
    // refused; the font's own family and size, whatever they are, pass.
    void CheckValues() override;

private:
    void ShowSample();
    // The name the font gets: the family picked in the list or typed in the family field (a
    // family the list holds under the list's name), or its own name while none other was chosen
    // (the same family in another letter case is no other). A family typed that the list lacks
    // comes back as typed, for the sample; OK refuses it.
    QString ChosenName() const;
    // Whether `name` may be taken: the font's own family, or one the list holds.
    bool FamilyListed(const QString& name) const;

    ScriptFont FFont;
    bool FFilling = false; // the controls are being set from the font
};

// Runs the font dialog on `font`: true on OK, with `chosen` holding the font as the dialog left
// it (every value the dialog does not show, colour and character set, as `font` has them).
bool ExecuteFontDialog(QWidget* owner, TrpCustomDesigner* designer, const ScriptFont& font, ScriptFont& chosen);

// Gives `target` what the dialog changed of the font it opened on (`opened` became `chosen`):
// the family, the size and each style, only where it was changed, so that several objects
// keep what they do not share and OK without a change leaves every one as it was.
void TakeFontChanges(const ScriptFont& opened, const ScriptFont& chosen, ScriptFont& target);
