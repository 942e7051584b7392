/*
 * Holds the pieces the export option windows share: resource captions, error guarding, the
 * page-range group, the dialog frame and the steps around a modal run. A filter's Run loads its
 * settings into the controls, for example through ShowRange. It then runs the window through
 * RunDialog and copies the choices back (ApplyRange) only after mrOk. Last, ChooseFile asks for
 * the output file.
 */
#include "rpExportDialog.h"

#include "report/core/Services.h"
#include "report/model/rpClass_exportfilter.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"
#include "report/script/ScriptDialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace ExportDialogParts {

QString Text(const char16_t* key)
{
    return GetResourcesInstance().Get(key);
}

QCheckBox* Check(QWidget* parent, const char* name, const char16_t* key)
{
    return Named(new QCheckBox(Text(key), parent), name);
}

bool Guard(const std::function<void()>& body)
{
    // done starts true and only the error callback clears it, so a handler that reported an error
    // through Guarded gives false after its message is shown.
    bool done = true;
    ReportServices::Guarded(body, [&done](const QString&, const QString& message) {
        done = false;
        ReportServices::Ui().ShowMessage(message);
    });
    return done;
}

QString ProposedFileName(const TrpCustomExportFilter& filter)
{
    // A filter that already names a file, an export driven by another export, or a filter without
    // a report keeps FileName as it stands, even when it is empty.
    if (!filter.FileName.isEmpty() || filter.SlaveExport || filter.Report == nullptr)
        return filter.FileName;
    // A report that was never a file (a device report) is proposed under its name.
    const QString base = ReportFileBaseName(*filter.Report);
    // An empty base name gives no proposal rather than the bare extension; otherwise DefaultExt is
    // appended as it stands.
    return base.isEmpty() ? QString() : base + filter.DefaultExt;
}

int RunDialog(QDialog& dialog)
{
    const int result = ReportServices::Ui().RunModal(dialog, dialog.objectName());
    // A window closed without an answer (mrNone) reads as mrCancel, so callers need only test for
    // mrOk.
    return result == mrNone ? int(mrCancel) : result;
}

bool ChooseFile(TrpCustomExportFilter& filter, const char16_t* filterKey, const QString& extension,
                const QString& proposed)
{
    // An export driven by another export skips the save dialog and keeps its FileName; this counts
    // as success.
    if (filter.SlaveExport)
        return true;
    UiFileDialog save;
    save.Filter = QtFileFilter(Text(filterKey));
    save.DefaultExt = extension;
    save.InitialDir = filter.DefaultPath;
    save.FileName = proposed;
    save.OverwritePrompt = filter.OverwritePrompt;
    if (!ReportServices::ChooseSaveFile(save))
        return false;
    // FileName changes only once the save dialog is confirmed; on cancel the filter keeps its
    // earlier name.
    filter.FileName = save.FileName;
    return true;
}

} // namespace ExportDialogParts

using ExportDialogParts::Guard;
using ExportDialogParts::Named;
using ExportDialogParts::Text;

// --- TrpPageRangeGroup -----------------------------------------------------------------------

TrpPageRangeGroup::TrpPageRangeGroup(QWidget* parent) : QGroupBox(Text(u"7"), parent)
{
    setObjectName(QStringLiteral("GroupPageRange"));
    auto* layout = new QVBoxLayout(this);
    AllRB = Named(new QRadioButton(Text(u"3"), this), "AllRB");
    CurPageRB = Named(new QRadioButton(Text(u"4"), this), "CurPageRB");
    PageNumbersRB = Named(new QRadioButton(Text(u"5"), this), "PageNumbersRB");
    PageNumbersE = Named(new QLineEdit(this), "PageNumbersE");
    // Only digits, commas and hyphens can be typed, so "1,3,5-12" passes but spaces or letters do
    // not; the validator does not check that the ranges make sense.
    PageNumbersE->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,-]*")), PageNumbersE));
    auto* descr = Named(new QLabel(Text(u"9"), this), "DescrL");
    descr->setWordWrap(true);
    AllRB->setChecked(true);
    layout->addWidget(AllRB);
    layout->addWidget(CurPageRB);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(PageNumbersRB);
    numbers->addWidget(PageNumbersE);
    layout->addLayout(numbers);
    layout->addWidget(descr);
    // textEdited fires on the user's typing only, not on setText, so ShowRange loading stored
    // numbers does not trigger this and instead checks the button itself.
    connect(PageNumbersE, &QLineEdit::textEdited, this, [this] { Guard([this] { PageNumbersRB->setChecked(true); }); });
}

void TrpPageRangeGroup::ShowRange(const TrpCustomExportFilter& filter)
{
    // An export of the current page leaves that page's number in PageNumbers; shown as
    // "Номера:", the next export wrote the page current then, not the one shown now.
    if (filter.CurPage) {
        CurPageRB->setChecked(true);
        return;
    }
    // With no stored numbers and no current-page export, the "all pages" choice set in the
    // constructor stays.
    if (filter.PageNumbers.isEmpty())
        return;
    PageNumbersE->setText(filter.PageNumbers);
    PageNumbersRB->setChecked(true);
}

void TrpPageRangeGroup::ApplyRange(TrpCustomExportFilter& filter) const
{
    // Both fields are cleared first, so choosing all pages removes what an earlier export stored.
    filter.PageNumbers.clear();
    filter.CurPage = false;
    if (CurPageRB->isChecked())
        filter.CurPage = true;
    else if (PageNumbersRB->isChecked())
        filter.PageNumbers = PageNumbersE->text();
}

// --- TrpExportDialog -------------------------------------------------------------------------

TrpExportDialog::TrpExportDialog(const char* name, const QString& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
}

TrpPageRangeGroup* TrpExportDialog::AddPageRange(QWidget* parent, QBoxLayout& layout)
{
    range_ = new TrpPageRangeGroup(parent);
    layout.addWidget(range_);
    // The group's buttons are mirrored on the dialog so dialog code reaches them directly; the
    // group stays their parent.
    AllRB = range_->AllRB;
    CurPageRB = range_->CurPageRB;
    PageNumbersRB = range_->PageNumbersRB;
    PageNumbersE = range_->PageNumbersE;
    return range_;
}

void TrpExportDialog::AddButtons(QBoxLayout& layout)
{
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = Named(buttons->addButton(Text(u"1"), QDialogButtonBox::AcceptRole), "OkB");
    // Cancel does not become the default when it takes focus, so Enter still triggers OK.
    Named(buttons->addButton(Text(u"2"), QDialogButtonBox::RejectRole), "CancelB")->setAutoDefault(false);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout.addWidget(buttons);
    // The window is mirrored explicitly when the application runs right-to-left.
    if (QApplication::layoutDirection() == Qt::RightToLeft)
        setLayoutDirection(Qt::RightToLeft);
}

void TrpExportDialog::keyPressEvent(QKeyEvent* event)
{
    // F1 asks for the help topic named by the window's objectName and is not passed on to QDialog.
    if (event->key() == Qt::Key_F1) {
        Guard([this] { GetResourcesInstance().Help(objectName()); });
        return;
    }
    QDialog::keyPressEvent(event);
}
