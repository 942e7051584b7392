/*
 * Builds and runs the HTML export's options window. Run first forces fixed settings for an export
 * driven by another export and disables their boxes. It then loads the filter's settings into the
 * controls and runs the window. Only after OK does it copy the choices back and ask for the file.
 * The picture combo's index is turned into ExportPictures and PictureType through PictureItem.
 */
#include "rpHTMLExportDialog.h"

#include "report/core/Services.h"
#include "report/export/rpExportHTML.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The picture list: none, then the formats; PNG was added last so that the older indexes
// keep their meaning.
enum PictureItem : int { piNone, piJPEG, piBMP, piGIF, piPNG };

} // namespace

using ExportDialogParts::Check;
using ExportDialogParts::Named;
using ExportDialogParts::Text;

TrpHTMLExportDialog::TrpHTMLExportDialog(QWidget* parent)
    : TrpExportDialog("TrpHTMLExportDialog", Text(u"8200"), parent)
{
    auto* layout = new QVBoxLayout(this);
    AddPageRange(this, *layout);

    auto* quality = Named(new QGroupBox(Text(u"8"), this), "GroupQuality");
    auto* grid = new QGridLayout(quality);
    StylesCB = Check(quality, "StylesCB", u"8202");
    PicsSameCB = Check(quality, "PicsSameCB", u"8204");
    FixWidthCB = Check(quality, "FixWidthCB", u"8205");
    NavigatorCB = Check(quality, "NavigatorCB", u"8206");
    MultipageCB = Check(quality, "MultipageCB", u"8207");
    BackgrCB = Check(quality, "BackgrCB", u"8209");
    grid->addWidget(StylesCB, 0, 0);
    grid->addWidget(PicsSameCB, 1, 0);
    grid->addWidget(FixWidthCB, 2, 0);
    grid->addWidget(NavigatorCB, 0, 1);
    grid->addWidget(MultipageCB, 1, 1);
    grid->addWidget(BackgrCB, 2, 1);
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(Named(new QLabel(Text(u"8203"), quality), "PicturesL"));
    PFormatCB = Named(new QComboBox(quality), "PFormatCB");
    // The order of these items must match PictureItem, since the index is read and written through
    // it.
    PFormatCB->addItems({Text(u"8313"), QStringLiteral("JPEG"), QStringLiteral("BMP"), QStringLiteral("GIF"),
                         QStringLiteral("PNG")});
    PFormatCB->setEditable(false);
    pictures->addWidget(PFormatCB);
    pictures->addStretch();
    grid->addLayout(pictures, 3, 0, 1, 2);
    layout->addWidget(quality);

    OpenAfterCB = Check(this, "OpenAfterCB", u"8201");
    layout->addWidget(OpenAfterCB);

    AddButtons(*layout);
}

int TrpHTMLExportDialog::PictureIndex(const TrpHTMLExport& f)
{
    // With pictures off, the list shows the first item whatever PictureType holds.
    if (!f.ExportPictures)
        return piNone;
    switch (f.PictureType) {
    case gpBMP: return piBMP;
    case gpGIF: return piGIF;
    case gpPNG: return piPNG;
    // Any picture type other than BMP, GIF and PNG is shown as JPEG.
    default: return piJPEG;
    }
}

int TrpHTMLExportDialog::Run(TrpHTMLExport& f)
{
    TrpHTMLExportDialog dialog(QApplication::activeWindow());
    // The forced values are loaded into the boxes below and the disabled boxes cannot change, so
    // reading them back after OK keeps these values.
    if (f.SlaveExport) {
        f.OpenAfterExport = false;
        f.ExportPictures = true;
        f.PicsInSameFolder = true;
        f.Navigator = false;
        f.Multipage = false;
        f.Background = false;
        dialog.OpenAfterCB->hide();
        for (QCheckBox* box : {dialog.MultipageCB, dialog.BackgrCB, dialog.NavigatorCB, dialog.PicsSameCB})
            box->setEnabled(false);
    }
    const QString fileName = ExportDialogParts::ProposedFileName(f);
    dialog.StylesCB->setChecked(f.ExportStyles);
    dialog.PicsSameCB->setChecked(f.PicsInSameFolder);
    dialog.FixWidthCB->setChecked(f.FixedWidth);
    dialog.NavigatorCB->setChecked(f.Navigator);
    dialog.MultipageCB->setChecked(f.Multipage);
    dialog.BackgrCB->setChecked(f.Background);
    dialog.OpenAfterCB->setChecked(f.OpenAfterExport);
    dialog.PFormatCB->setCurrentIndex(PictureIndex(f));
    dialog.range_->ShowRange(f);

    const int result = ExportDialogParts::RunDialog(dialog);
    // On any answer but OK, the window's choices are not copied into the filter, although a driven
    // export's forced values above are already set.
    if (result != mrOk)
        return result;
    dialog.range_->ApplyRange(f);
    f.ExportStyles = dialog.StylesCB->isChecked();
    f.PicsInSameFolder = dialog.PicsSameCB->isChecked();
    f.OpenAfterExport = dialog.OpenAfterCB->isChecked();
    f.FixedWidth = dialog.FixWidthCB->isChecked();
    f.Multipage = dialog.MultipageCB->isChecked();
    f.Navigator = dialog.NavigatorCB->isChecked();
    f.Background = dialog.BackgrCB->isChecked();
    const int picture = dialog.PFormatCB->currentIndex();
    // Index 0 (none) turns pictures off; PictureType is still set below, and the default branch
    // makes it PNG.
    f.ExportPictures = picture > piNone;
    switch (picture) {
    case piJPEG: f.PictureType = gpJPG; break;
    case piBMP: f.PictureType = gpBMP; break;
    case piGIF: f.PictureType = gpGIF; break;
    default: f.PictureType = gpPNG; break;
    }
    // The file is asked for last, so cancelling the save dialog returns mrCancel with the options
    // already written into the filter.
    return ExportDialogParts::ChooseFile(f, u"8210", QStringLiteral("html"), fileName) ? int(mrOk) : int(mrCancel);
}
