#include "rpRTFExportDialog.h"

#include "report/core/Services.h"
#include "report/export/rpExportRTF.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

using ExportDialogParts::Check;
using ExportDialogParts::Named;
using ExportDialogParts::Text;

TrpRTFExportDialog::TrpRTFExportDialog(QWidget* parent)
    : TrpExportDialog("TrpRTFExportDialog", Text(u"8500"), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddPageRange(this, *layout);

    auto* quality = Named(new QGroupBox(Text(u"8"), this), "GroupQuality");
    auto* grid = new QGridLayout(quality);
    WCB = Check(quality, "WCB", u"8502");
    PageBreaksCB = Check(quality, "PageBreaksCB", u"6");
    PicturesCB = Check(quality, "PicturesCB", u"8501");
    ContinuousCB = Check(quality, "ContinuousCB", u"8950");
    grid->addWidget(WCB, 0, 0);
    grid->addWidget(PageBreaksCB, 1, 0);
    grid->addWidget(PicturesCB, 0, 1);
    grid->addWidget(ContinuousCB, 1, 1);
    HeadFootL = Named(new QLabel(Text(u"8951"), quality), "HeadFootL");
    PColontitulCB = Named(new QComboBox(quality), "PColontitulCB");
    PColontitulCB->addItems({Text(u"8952"), Text(u"8953"), Text(u"8954")});
    PColontitulCB->setEditable(false);
    auto* headFoot = new QHBoxLayout;
    headFoot->addWidget(HeadFootL);
    headFoot->addWidget(PColontitulCB);
    headFoot->addStretch();
    grid->addLayout(headFoot, 2, 0, 1, 2);
    layout->addWidget(quality);

    OpenCB = Check(this, "OpenCB", u"8503");
    layout->addWidget(OpenCB);

    AddButtons(*layout);
}

int TrpRTFExportDialog::Run(TrpRTFExport& f)
{
    TrpRTFExportDialog dialog(QApplication::activeWindow());
    if (f.SlaveExport) {
        dialog.OpenCB->hide();
        f.OpenAfterExport = false;
    }
    const QString fileName = ExportDialogParts::ProposedFileName(f);
    dialog.ContinuousCB->setChecked(f.SuppressPageHeadersFooters);
    dialog.PicturesCB->setChecked(f.ExportPictures);
    dialog.PageBreaksCB->setChecked(f.ExportPageBreaks);
    dialog.WCB->setChecked(f.Wysiwyg);
    dialog.OpenCB->setChecked(f.OpenAfterExport);
    dialog.range_->ShowRange(f);
    dialog.PColontitulCB->setCurrentIndex(static_cast<int>(f.HeaderFooterMode));

    const int result = ExportDialogParts::RunDialog(dialog);
    if (result != mrOk)
        return result;
    switch (dialog.PColontitulCB->currentIndex()) {
    case 1: f.HeaderFooterMode = hfPrint; break;
    case 2: f.HeaderFooterMode = hfNone; break;
    default: f.HeaderFooterMode = hfText; break;
    }
    dialog.range_->ApplyRange(f);
    // Page headers and footers in the document's own header and footer come once, not on
    // every page of the flow.
    f.SuppressPageHeadersFooters = dialog.ContinuousCB->isChecked() || f.HeaderFooterMode == hfPrint;
    f.ExportPictures = dialog.PicturesCB->isChecked();
    f.ExportPageBreaks = dialog.PageBreaksCB->isChecked();
    f.Wysiwyg = dialog.WCB->isChecked();
    f.OpenAfterExport = dialog.OpenCB->isChecked();
    return ExportDialogParts::ChooseFile(f, u"8504", QStringLiteral("rtf"), fileName) ? int(mrOk) : int(mrCancel);
}
