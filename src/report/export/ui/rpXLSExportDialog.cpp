/*
 * Builds the spreadsheet export's options window and moves a TrpXLSExport filter's settings into
 * it and, on OK, back out, choosing the xlsx output file last. A slave export hides the open-after
 * box and clears its flag. One box, ContinuousCB, stands for two filter fields at once.
 */
#include "rpXLSExportDialog.h"

#include "report/core/Services.h"
#include "report/export/rpExportXLS.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

using ExportDialogParts::Check;
using ExportDialogParts::Named;
using ExportDialogParts::Text;

// The window names the file kind written, not a program this system does not drive.
TrpXLSExportDialog::TrpXLSExportDialog(QWidget* parent)
    : TrpExportDialog("TrpXLSExportDialog", Text(u"XlsxCaption"), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddPageRange(this, *layout);

    auto* quality = Named(new QGroupBox(Text(u"8"), this), "GroupQuality");
    auto* grid = new QGridLayout(quality);
    MergeCB = Check(quality, "MergeCB", u"8003");
    WCB = Check(quality, "WCB", u"8005");
    ContinuousCB = Check(quality, "ContinuousCB", u"8950");
    PicturesCB = Check(quality, "PicturesCB", u"8002");
    AsTextCB = Check(quality, "AsTextCB", u"8006");
    BackgrCB = Check(quality, "BackgrCB", u"8007");
    FastExpCB = Check(quality, "FastExpCB", u"8004");
    PageBreaksCB = Check(quality, "PageBreaksCB", u"6");
    cbGrid = Check(quality, "cbGrid", u"9155");
    QCheckBox* const order[] = {MergeCB, WCB, ContinuousCB, PicturesCB, AsTextCB, BackgrCB, FastExpCB, PageBreaksCB, cbGrid};
    int i = 0;
    // Fills columns of five rows: box i goes to row i % 5, column i / 5. The first five boxes fill
    // column 0, and cbGrid, the ninth (i = 8), lands at row 3, column 1.
    for (QCheckBox* box : order) {
        grid->addWidget(box, i % 5, i / 5);
        ++i;
    }
    layout->addWidget(quality);

    OpenExcelCB = Check(this, "OpenExcelCB", u"XlsxOpenAfter");
    layout->addWidget(OpenExcelCB);

    AddButtons(*layout);
}

int TrpXLSExportDialog::Run(TrpXLSExport& f)
{
    TrpXLSExportDialog dialog(QApplication::activeWindow());
    if (f.SlaveExport) {
        dialog.OpenExcelCB->hide();
        f.OpenExcelAfterExport = false;
    }
    const QString fileName = ExportDialogParts::ProposedFileName(f);
    // Ticked when either field asks for a continuous sheet. Only EmptyLines true with
    // SuppressPageHeadersFooters false shows the box clear.
    dialog.ContinuousCB->setChecked(!f.EmptyLines || f.SuppressPageHeadersFooters);
    dialog.MergeCB->setChecked(f.MergeCells);
    dialog.PageBreaksCB->setChecked(f.PageBreaks);
    dialog.PicturesCB->setChecked(f.ExportPictures);
    dialog.WCB->setChecked(f.Wysiwyg);
    dialog.OpenExcelCB->setChecked(f.OpenExcelAfterExport);
    dialog.AsTextCB->setChecked(f.AsText);
    dialog.BackgrCB->setChecked(f.Background);
    dialog.FastExpCB->setChecked(f.FastExport);
    dialog.cbGrid->setChecked(f.GridLines);
    dialog.range_->ShowRange(f);

    // Any result but OK leaves the filter as it was, apart from the slave flag.
    const int result = ExportDialogParts::RunDialog(dialog);
    if (result != mrOk)
        return result;
    dialog.range_->ApplyRange(f);
    f.MergeCells = dialog.MergeCB->isChecked();
    f.PageBreaks = dialog.PageBreaksCB->isChecked();
    f.ExportPictures = dialog.PicturesCB->isChecked();
    // Both fields come from the one box, so they always leave as opposites: ticked gives
    // EmptyLines false and SuppressPageHeadersFooters true. A filter with both fields false,
    // opened and closed with OK, therefore comes back with suppression on.
    f.EmptyLines = !dialog.ContinuousCB->isChecked();
    f.SuppressPageHeadersFooters = dialog.ContinuousCB->isChecked();
    f.Wysiwyg = dialog.WCB->isChecked();
    f.OpenExcelAfterExport = dialog.OpenExcelCB->isChecked();
    f.AsText = dialog.AsTextCB->isChecked();
    f.Background = dialog.BackgrCB->isChecked();
    f.FastExport = dialog.FastExpCB->isChecked();
    f.GridLines = dialog.cbGrid->isChecked();
    return ExportDialogParts::ChooseFile(f, u"XlsxFilter", QStringLiteral("xlsx"), fileName) ? int(mrOk)
                                                                                              : int(mrCancel);
}
