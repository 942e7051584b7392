#pragma once

// What every designer dialog shares: a QDialog created with the designer window as owner and
// shown through the user-interface service's modal seam; captions from the resource table by
// number (a number without a text shows the number itself); children
// mirrored under right-to-left alignment; F1 opens the help topic of the dialog's class;
// placement kept under "Form4." + class name through procedures the designer window installs.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

// The widgets the designer's dialogs hold, declared once for all of them.
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TrpCustomDesigner;
class TrpIniFile;
class TrpReport;

namespace DesignerDialogs {

// The resource text of a name (the name itself when the table has none).
QString Text(QStringView name);
// Sets the caption (window title, button, label, group box text) of `widget` from the text of
// the number.
void Caption(QWidget* widget, int id);
// Caption for each widget and number, in order.
void Captions(std::initializer_list<std::pair<QWidget*, int>> captions);
// The same for the widget's hint (tool tip).
void Hint(QWidget* widget, int id);
// Turns "description|mask|description|mask" into Qt's filter form "description (mask);;…";
// masks joined by ";" become blank-separated patterns; a description that already names its
// patterns in brackets is kept as it is.
QString QtFilter(const QString& descriptionsAndMasks);
// Number texts of the designer's edits: plain when whole, two decimals otherwise, with the
// designer's decimal separator; ParseNumber accepts "." and "," and raises on bad text.
QString NumberText(double value);
double ParseNumber(const QString& text);
// A button of a dialog's tool bar, added to it: the picture `image` of the designer's button
// images (or the fallback text where there is none), the fallback as its tool tip and the
// hint of the number `hint`.
QToolButton* ToolButton(QToolBar* bar, const char* name, int image, int hint, const QString& fallback);
// The item data role where a dialog's list of data sets keeps each one's object.
inline constexpr int kDataSetRole = Qt::UserRole + 1;
// A row of buttons standing at its right end, in the order given (OK, Cancel, Help...).
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons);
// The user names of the report's data sets, as its list holds them (the lists of a dialog).
QStringList DataSetNames(const TrpReport& report);

// Where the designer window keeps a dialog's placement: it installs both procedures; without
// them a dialog opens at its designed size. `section` is "Form4." + class name.
struct PlacementProcedures {
    std::function<void(QWidget& form, TrpIniFile& settings, const QString& section)> Restore;
    std::function<void(QWidget& form, TrpIniFile& settings, const QString& section)> Save;
};
void SetPlacementProcedures(PlacementProcedures procedures);
const PlacementProcedures& Placement();

// The folders of the designer component for opening and saving files (styles, variables);
// empty until the designer window installs them.
struct DesignerFolders {
    std::function<QString()> OpenDir;
    std::function<QString()> SaveDir;
};
void SetDesignerFolders(DesignerFolders folders);
QString OpenDir();
QString SaveDir();

} // namespace DesignerDialogs

// The base of the designer dialogs.
class TrpDesignerDialog : public QDialog {
public:
    // `className` names the dialog for help, placement and the modal seam.
    TrpDesignerDialog(QWidget* owner, TrpCustomDesigner* designer, const QString& className);

    TrpCustomDesigner* Designer() const { return FDesigner; }
    const QString& ClassName() const { return FClassName; }

    // Shows the dialog through the modal seam: Showing, the seam, then Hiding with the result.
    // Answers mrOk when the dialog closed with OK.
    int Execute();
    // OK: the values are checked first (CheckValues); a refused one keeps the dialog open.
    void accept() override;
    // The settings store of the report being designed (none without a designer).
    std::unique_ptr<TrpIniFile> Settings() const;
    QString Section() const { return QStringLiteral("Form4.") + FClassName; }

protected:
    // What the dialog does as it opens and as it closes (with its modal result).
    virtual void Showing() {}
    virtual void Hiding(int) {}
    // What OK checks first: a field holding a value the dialog cannot take raises (the message
    // names the field, which takes the focus), and the dialog stays open with what was typed.
    virtual void CheckValues() {}
    // "Visible" true and the placement restored; the placement saved.
    void RestorePlacement();
    void SavePlacement();
    // OK and Cancel buttons with the texts 1 and 2, bound to accept and reject.
    void MakeOkCancel(QAbstractButton* ok, QAbstractButton* cancel);
    // OK and Cancel push buttons made on the dialog as MakeOkCancel makes them, into `ok` and
    // `cancel`; answers the row of both at its right end, for the dialog's layout.
    QHBoxLayout* OkCancelButtons(QPushButton*& ok, QPushButton*& cancel);
    // The expression `edit` holds, edited in the designer's expression editor: OK there puts
    // the new one in, Cancel (an empty answer) keeps it. Nothing without a designer.
    void EditExpression(QComboBox* edit);
    // Puts `widget` (the dialog's own controls) on `host`, a page of another window, in a
    // column with a margin of 4, and shows it there.
    static void HostWidget(QWidget* widget, QWidget* host);
    // Return with the focus on no button of its own is OK: the other push buttons take it only
    // when clicked, and an OK of a tool bar is pressed by Return as a default push button is.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Runs a handler so that an error inside it is shown instead of crossing the event loop.
    void Guard(const std::function<void()>& body);

private:
    TrpCustomDesigner* FDesigner;
    QString FClassName;
};

// A designer dialog closed by an OK and a Cancel push button, made by OkCancelButtons().
class TrpOkCancelDialog : public TrpDesignerDialog {
public:
    using TrpDesignerDialog::TrpDesignerDialog;

    QPushButton* OkB = nullptr;
    QPushButton* CancelB = nullptr;

protected:
    using TrpDesignerDialog::OkCancelButtons;
    // The dialog's OK and Cancel buttons made; the row of both, for the dialog's layout.
    QHBoxLayout* OkCancelButtons() { return OkCancelButtons(OkB, CancelB); }
};
