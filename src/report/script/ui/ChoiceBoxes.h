#pragma once

// How the boxes and lists of every window take a value: only by the user's choice. A window
// shows the value its document or settings hold; nothing the user did not mean (a wheel turned
// over a box on the way to somewhere else, the focus entering a list, a box's list position
// left behind the text it shows) may change that value.
//
// The rules hold for the whole application once installed (the program's start-up does it,
// before its first window):
// - a wheel over a combo box or a spin box that does not hold the focus changes nothing of
//   it: the wheel scrolls what holds the box, as over a label;
// - a list that the focus enters (Tab, a window shown, a drop-down opened) without a current
//   row gets none: the focus alone does not make its first row current. The arrow keys still
//   begin at the first row; Return in a box's open list without a highlighted entry closes it
//   choosing nothing;
// - an editable combo box's current entry is always the entry its text names (in any case),
//   or none when its list lacks the text: so a wheel or an arrow key with the focus steps from
//   the value shown, and leaving the box does not "choose" the entry of the text it shows.

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QObject;
class QPlainTextEdit;

namespace ChoiceBoxes {

// Installs the rules for the running application; once per application, later calls do
// nothing. Does nothing without an application.
void Install();

// Shows `index` in a box that does not take typing; with no such entry (-1: the value the
// document holds is not in the list) the box has no entry and shows `absent`, the value's own
// name, until the user chooses an entry.
void Show(QComboBox* box, int index, const QString& absent);

// Whether the user chose an entry of a box opened with Show: false while it still shows the
// absent value.
bool Chosen(const QComboBox* box);

// The text a multi-line text box holds, as set and typed: its line breaks (Return, Shift+Return)
// as '\n', every other character as it is. (Qt's plain text also turns no-break spaces into
// spaces, so OK on a text nobody changed would change it.)
QString TextOf(const QPlainTextEdit& box);

} // namespace ChoiceBoxes

// The numbers a window writes into its fields, each with the text it was written as. A text
// shows a number rounded (two decimals of a unit, six digits of a width): left as written, the
// text stands for the number itself, so OK on a field nobody changed gives back the value the
// document holds, not the rounded one. A field may hold several numbers, one a line.
class ShownNumbers {
public:
    // `field` shows `value` as `text` (on `line`).
    void Show(const QObject* field, const QString& text, double value, int line = 0);
    // Every line `field` showed is forgotten (its text is written anew).
    void Forget(const QObject* field);
    // The numbers two fields show change places (a sheet turned).
    void Swap(const QObject* first, const QObject* second);
    // The number `text` stands for when `field` still shows on `line` the text written there;
    // none when the text was changed.
    std::optional<double> Kept(const QObject* field, const QString& text, int line = 0) const;

private:
    std::map<const QObject*, std::vector<std::optional<std::pair<QString, double>>>> shown_;
};
