#pragma once

// What the export filters' options windows share: the helpers that name and caption their
// controls, the page range group, the window frame (OK and Cancel, F1, right-to-left) and the
// steps of ShowModal around the window (the proposed file, the modal run, the save dialog).

#include "report/core/Named.h"

#include <QDialog>
#include <QGroupBox>

#include <functional>

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class TrpCustomExportFilter;

namespace ExportDialogParts {

// The text of a resource key of the report subsystems.
QString Text(const char16_t* key);

// The widget with its object name, which the tests and the dialog's own code find it by.
using ::Named;

// A check box captioned by a resource key.
QCheckBox* Check(QWidget* parent, const char* name, const char16_t* key);

// Runs a handler so that nothing it throws crosses the event loop: the error is shown, and the
// answer says whether the handler ran through.
bool Guard(const std::function<void()>& body);

} // namespace ExportDialogParts

// "Страницы": every page, the current one, or the numbers typed ("1,3,5-12": digits, commas
// and hyphens only), with the description under them. Typing a number chooses "Номера:".
class TrpPageRangeGroup : public QGroupBox {
public:
    explicit TrpPageRangeGroup(QWidget* parent);

    // The filter's choice: "Текущая" when it exports the current page, else "Номера:" with its
    // page numbers when there are any, else "Все".
    void ShowRange(const TrpCustomExportFilter& filter);
    // The choice into the filter: CurPage for "Текущая", the numbers for "Номера:", neither
    // for "Все".
    void ApplyRange(TrpCustomExportFilter& filter) const;

    QRadioButton* AllRB = nullptr;
    QRadioButton* CurPageRB = nullptr;
    QRadioButton* PageNumbersRB = nullptr;
    QLineEdit* PageNumbersE = nullptr;
};

// The frame of an export filter's options window: its object name and caption, the page range
// group, the buttons "ОК" (the default) and "Отмена", F1 asking for the window's help topic,
// and the mirrored layout of a right-to-left application.
class TrpExportDialog : public QDialog {
public:
    TrpExportDialog(const char* name, const QString& caption, QWidget* parent);

    QRadioButton* AllRB = nullptr;
    QRadioButton* CurPageRB = nullptr;
    QRadioButton* PageNumbersRB = nullptr;
    QLineEdit* PageNumbersE = nullptr;

protected:
    // The page range group on `parent`, added to `layout`; its buttons become this window's.
    TrpPageRangeGroup* AddPageRange(QWidget* parent, QBoxLayout& layout);
    // The OK and Cancel row at the end of `layout`; called once the controls are made, so that
    // the buttons come last in the tab order.
    void AddButtons(QBoxLayout& layout);
    void keyPressEvent(QKeyEvent* event) override;

    TrpPageRangeGroup* range_ = nullptr;
};

namespace ExportDialogParts {

// The file the save dialog proposes: the filter's own, else, unless the export is driven by
// another, the report file's base name, or for a report without a file its name (the report
// option), with the filter's extension.
QString ProposedFileName(const TrpCustomExportFilter& filter);

// Runs the window through the user-interface service: mrOk, or the answer of a window that was
// not confirmed (mrCancel when it gave none).
int RunDialog(QDialog& dialog);

// After OK: unless the export is driven by another, asks for the output file (filter text of
// `filterKey`, default extension `extension`, starting in the filter's DefaultPath, proposing
// `proposed`) and takes it as the filter's FileName. False when the user cancels.
bool ChooseFile(TrpCustomExportFilter& filter, const char16_t* filterKey, const QString& extension,
                const QString& proposed);

} // namespace ExportDialogParts
