/*
 * Builds the RTF export's options window and moves a TrpRTFExport filter's settings into it and,
 * on OK, back out. While the dialog is open, Run ties the page-break box to the header and footer
 * choice. Printed headers force page breaks on and lock the box, and leaving that choice gives
 * back the user's own setting. The output file is chosen only after the options are copied.
 */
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

#include <memory>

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
    // Two columns of two boxes, with the header and footer row spanning both columns beneath them.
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
    // Filling relies on HeaderFooterMode's integer values being the list positions. The switch on
    // OK spells that mapping out: 1 is hfPrint, 2 is hfNone, and anything else is hfText.
    dialog.PColontitulCB->setCurrentIndex(static_cast<int>(f.HeaderFooterMode));
    // Each page's header and footer go with the page's own section: the page breaks that make
    // the sections are not offered off with them.
    // The box comes back as the user left it when another kind is chosen.
    const auto chosen = std::make_shared<bool>(f.ExportPageBreaks);
    // chosen is shared because the lambda is copied into the connection, so the direct call below
    // and the connected copy must keep one remembered value. Trace: with ExportPageBreaks false
    // and hfPrint selected, the call saves false and locks the box ticked. Switching to hfText
    // unlocks the box and unticks it again.
    const auto headersNeedBreaks = [&dialog, chosen](int index) {
        if (index == hfPrint) {
            // The state is saved only while the box is enabled, so a repeated hfPrint does not
            // store the forced tick.
            if (dialog.PageBreaksCB->isEnabled())
                *chosen = dialog.PageBreaksCB->isChecked();
            dialog.PageBreaksCB->setEnabled(false);
            dialog.PageBreaksCB->setChecked(true);
        } else if (!dialog.PageBreaksCB->isEnabled()) {
            dialog.PageBreaksCB->setEnabled(true);
            dialog.PageBreaksCB->setChecked(*chosen);
        }
    };
    // Run once by hand, because setCurrentIndex above fired before the connection existed.
    headersNeedBreaks(dialog.PColontitulCB->currentIndex());
    // With &dialog as context, the connection ends with the dialog the lambda refers to.
    QObject::connect(dialog.PColontitulCB, &QComboBox::currentIndexChanged, &dialog, headersNeedBreaks);

    const int result = ExportDialogParts::RunDialog(dialog);
    if (result != mrOk)
        return result;
    switch (dialog.PColontitulCB->currentIndex()) {
    case 1: f.HeaderFooterMode = hfPrint; break;
    case 2: f.HeaderFooterMode = hfNone; break;
    default: f.HeaderFooterMode = hfText; break;
    }
    dialog.range_->ApplyRange(f);
    // Each page's header and footer stay with its section: "Колонтитулы" keeps every page's own
    // (its page number with it); "Неразрывный" alone leaves all but the first header and the
    // last footer out.
    f.SuppressPageHeadersFooters = dialog.ContinuousCB->isChecked();
    f.ExportPictures = dialog.PicturesCB->isChecked();
    // If the print choice is showing on OK, the box is locked ticked, so ExportPageBreaks comes
    // back true.
    f.ExportPageBreaks = dialog.PageBreaksCB->isChecked();
    f.Wysiwyg = dialog.WCB->isChecked();
    f.OpenAfterExport = dialog.OpenCB->isChecked();
    return ExportDialogParts::ChooseFile(f, u"8504", QStringLiteral("rtf"), fileName) ? int(mrOk) : int(mrCancel);
}
