/*
 * Builds the PDF export's four-tab options window, checks its entries when OK is pressed, and
 * moves values between the window and a TrpPDFExport filter. Run fills every control from the
 * filter and shows the dialog. Only on OK does it copy the controls back, and only after that does
 * it ask for the output file. done() stands between OK and closing: while the JPEG quality or a
 * password is refused, it keeps the window open on the right tab and field. Permissions() turns
 * the four permission boxes into the one bit set that both done() and Run use.
 */
#include "rpPDFExportDialog.h"

#include "report/core/Conversions.h"
#include "report/core/Services.h"
#include "report/export/rpExportPDF.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using ExportDialogParts::Named;

// Makes a line edit carrying the given object name; the quality edit, the information rows and
// both password edits are all built through here.
QLineEdit* Edit(QWidget* parent, const char* name)
{
    return Named(new QLineEdit(parent), name);
}

} // namespace

using ExportDialogParts::Check;
using ExportDialogParts::Guard;
using ExportDialogParts::Text;

TrpPDFExportDialog::TrpPDFExportDialog(QWidget* parent)
    : TrpExportDialog("TrpPDFExportDialog", Text(u"8700"), parent)
{
    auto* layout = new QVBoxLayout(this);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    // Room for the four tab captions side by side.
    PageControl1->tabBar()->setExpanding(false);
    setMinimumWidth(440);
    layout->addWidget(PageControl1);

    // Export.
    auto* exportPage = Named(new QWidget(PageControl1), "ExportPage");
    auto* exportLayout = new QVBoxLayout(exportPage);
    AddPageRange(exportPage, *exportLayout);

    auto* quality = Named(new QGroupBox(Text(u"8"), exportPage), "GroupQuality");
    auto* qualityLayout = new QVBoxLayout(quality);
    CompressedCB = Check(quality, "CompressedCB", u"8701");
    EmbeddedCB = Check(quality, "EmbeddedCB", u"8702");
    PrintOptCB = Check(quality, "PrintOptCB", u"8703");
    OutlineCB = Check(quality, "OutlineCB", u"8704");
    BackgrCB = Check(quality, "BackgrCB", u"8705");
    for (QCheckBox* box : {CompressedCB, EmbeddedCB, PrintOptCB, OutlineCB, BackgrCB})
        qualityLayout->addWidget(box);
    // Fonts are always embedded.
    EmbeddedCB->setChecked(true);
    // The box is disabled as well as ticked, and Run never sets it from the filter, so on OK
    // EmbeddedFonts always comes back true.
    EmbeddedCB->setEnabled(false);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(Named(new QLabel(QStringLiteral("JPEG Quality"), quality), "Label2"));
    Quality = Edit(quality, "Quality");
    // The validator keeps letters out and caps the digits typed. QLineEdit still accepts an
    // emptied or part-typed value, though, so done() checks the number again before the window
    // closes.
    Quality->setValidator(new QIntValidator(TrpPDFExport::kQualityMin, TrpPDFExport::kQualityMax, Quality));
    qualityRow->addWidget(Quality);
    qualityLayout->addLayout(qualityRow);
    exportLayout->addWidget(quality);
    // This box sits on the export page itself, outside the quality group; Run hides it for a slave
    // export.
    OpenCB = Check(exportPage, "OpenCB", u"8706");
    exportLayout->addWidget(OpenCB);
    exportLayout->addStretch();
    // done() looks the pages up again by the object names given here (ExportPage, SecurityPage),
    // so renaming a page breaks the jump to the failing tab.
    PageControl1->addTab(exportPage, Text(u"107"));

    // Document information.
    auto* infoPage = Named(new QWidget(PageControl1), "InfoPage");
    auto* infoLayout = new QVBoxLayout(infoPage);
    auto* info = Named(new QGroupBox(Text(u"8971"), infoPage), "DocInfoGB");
    auto* form = new QFormLayout(info);
    // Adds one labelled edit to the information form and returns the edit; the label and the edit
    // both get object names.
    const auto row = [&](const char* label, const char16_t* key, const char* edit) {
        QLineEdit* e = Edit(info, edit);
        form->addRow(Named(new QLabel(Text(key), info), label), e);
        return e;
    };
    TitleE = row("TitleL", u"8973", "TitleE");
    AuthorE = row("AuthorL", u"8974", "AuthorE");
    SubjectE = row("SubjectL", u"8975", "SubjectE");
    KeywordsE = row("KeywordsL", u"8976", "KeywordsE");
    CreatorE = row("CreatorL", u"8977", "CreatorE");
    ProducerE = row("ProducerL", u"8978", "ProducerE");
    infoLayout->addWidget(info);
    infoLayout->addStretch();
    PageControl1->addTab(infoPage, Text(u"8972"));

    // Protection.
    auto* securityPage = Named(new QWidget(PageControl1), "SecurityPage");
    auto* securityLayout = new QVBoxLayout(securityPage);
    auto* sec = Named(new QGroupBox(Text(u"8979"), securityPage), "SecGB");
    auto* secForm = new QFormLayout(sec);
    OwnPassE = Edit(sec, "OwnPassE");
    UserPassE = Edit(sec, "UserPassE");
    // A password shows a "*" for each character, whatever the style would draw.
    for (QLineEdit* edit : {OwnPassE, UserPassE}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    secForm->addRow(Named(new QLabel(Text(u"8964"), sec), "OwnPassL"), OwnPassE);
    secForm->addRow(Named(new QLabel(Text(u"8965"), sec), "UserPassL"), UserPassE);
    securityLayout->addWidget(sec);
    auto* perm = Named(new QGroupBox(Text(u"8980"), securityPage), "PermGB");
    auto* permLayout = new QVBoxLayout(perm);
    PrintCB = Check(perm, "PrintCB", u"8966");
    ModCB = Check(perm, "ModCB", u"8967");
    CopyCB = Check(perm, "CopyCB", u"8968");
    AnnotCB = Check(perm, "AnnotCB", u"8969");
    for (QCheckBox* box : {PrintCB, ModCB, CopyCB, AnnotCB})
        permLayout->addWidget(box);
    securityLayout->addWidget(perm);
    securityLayout->addStretch();
    PageControl1->addTab(securityPage, Text(u"8962"));

    // Viewer.
    auto* viewerPage = Named(new QWidget(PageControl1), "ViewerPage");
    auto* viewerLayout = new QVBoxLayout(viewerPage);
    auto* viewer = Named(new QGroupBox(Text(u"8982"), viewerPage), "ViewerGB");
    auto* viewerBoxes = new QVBoxLayout(viewer);
    HideToolbarCB = Check(viewer, "HideToolbarCB", u"8983");
    HideMenubarCB = Check(viewer, "HideMenubarCB", u"8984");
    HideWindowUICB = Check(viewer, "HideWindowUICB", u"8985");
    FitWindowCB = Check(viewer, "FitWindowCB", u"8986");
    CenterWindowCB = Check(viewer, "CenterWindowCB", u"8987");
    PrintScalingCB = Check(viewer, "PrintScalingCB", u"8988");
    for (QCheckBox* box : {HideToolbarCB, HideMenubarCB, HideWindowUICB, FitWindowCB, CenterWindowCB, PrintScalingCB})
        viewerBoxes->addWidget(box);
    viewerLayout->addWidget(viewer);
    viewerLayout->addStretch();
    PageControl1->addTab(viewerPage, Text(u"8981"));

    // Called after the tab widget is added, so whatever AddButtons puts into the vertical layout
    // follows the tabs.
    AddButtons(*layout);
}

// Runs for OK and Cancel alike, but only an accepted close is checked. The checks go in this
// order: quality, owner password, user password, then owner against user. The first failure
// returns before QDialog::done, so the window stays open and that failure alone is shown.
void TrpPDFExportDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        // A quality that is no whole number (an emptied edit) is refused with the conversion's
        // error, not read as 0.
        // A quality outside libjpeg's scale is refused in the export's words.
        if (!Guard([this] { TrpPDFExport::CheckQuality(StrToInt(Quality->text())); })) {
            // The tab is switched before focusing, because a widget on a hidden page does not take
            // focus until it is shown.
            PageControl1->setCurrentWidget(findChild<QWidget*>(QStringLiteral("ExportPage")));
            Quality->setFocus();
            return;
        }
        // A password a viewer could never take is refused here, naming its first bad character.
        for (QLineEdit* edit : {OwnPassE, UserPassE}) {
            if (!Guard([edit] { TrpPDFExport::CheckPassword(edit->text()); })) {
                PageControl1->setCurrentWidget(findChild<QWidget*>(QStringLiteral("SecurityPage")));
                edit->setFocus();
                return;
            }
        }
        // An owner password that is the user's lets the user past the permissions unticked.
        if (!Guard([this] { TrpPDFExport::CheckOwnerPassword(UserPassE->text(), OwnPassE->text(), Permissions()); })) {
            PageControl1->setCurrentWidget(findChild<QWidget*>(QStringLiteral("SecurityPage")));
            OwnPassE->setFocus();
            return;
        }
    }
    // Reached for Cancel and for an OK that passed every check.
    QDialog::done(result);
}

// Each ticked box sets the bit at its enum's position, and nothing ticked gives 0. Ticking Print
// and Copy, for example, gives (1 << ePrint) | (1 << eCopy).
TrpPDFEncBits TrpPDFExportDialog::Permissions() const
{
    TrpPDFEncBits flags = 0;
    if (PrintCB->isChecked())
        flags |= 1u << ePrint;
    if (ModCB->isChecked())
        flags |= 1u << eModify;
    if (CopyCB->isChecked())
        flags |= 1u << eCopy;
    if (AnnotCB->isChecked())
        flags |= 1u << eAnnot;
    return flags;
}

// Changes the filter at three points: a slave export has OpenAfterExport forced off at once, OK
// copies every control back, and the file is chosen only after that copy.
int TrpPDFExportDialog::Run(TrpPDFExport& f)
{
    TrpPDFExportDialog dialog(QApplication::activeWindow());
    // The flag is cleared before the box is filled from it, so the hidden box is also unticked.
    if (f.SlaveExport) {
        dialog.OpenCB->hide();
        f.OpenAfterExport = false;
    }
    // The proposed name is taken before the dialog runs and handed to ChooseFile at the end.
    const QString fileName = ExportDialogParts::ProposedFileName(f);
    dialog.OpenCB->setChecked(f.OpenAfterExport);
    dialog.CompressedCB->setChecked(f.Compressed);
    dialog.PrintOptCB->setChecked(f.PrintOptimized);
    dialog.OutlineCB->setChecked(f.Outline);
    // Outline can be switched off here, but once it is off in the filter it can never be turned
    // on, because the box is only enabled while the filter's Outline is set.
    dialog.OutlineCB->setEnabled(f.Outline);
    dialog.BackgrCB->setChecked(f.Background);
    // The quality the pictures are written with, which OK keeps as it stands.
    dialog.Quality->setText(QString::number(f.Quality));
    // range_ comes from AddPageRange in the constructor; ShowRange and ApplyRange carry the page
    // range in and out.
    dialog.range_->ShowRange(f);
    dialog.OwnPassE->setText(f.OwnerPassword);
    dialog.UserPassE->setText(f.UserPassword);
    dialog.PrintCB->setChecked(f.ProtectionFlags & (1u << ePrint));
    dialog.CopyCB->setChecked(f.ProtectionFlags & (1u << eCopy));
    dialog.ModCB->setChecked(f.ProtectionFlags & (1u << eModify));
    dialog.AnnotCB->setChecked(f.ProtectionFlags & (1u << eAnnot));
    dialog.TitleE->setText(f.Title);
    dialog.AuthorE->setText(f.Author);
    dialog.SubjectE->setText(f.Subject);
    dialog.KeywordsE->setText(f.Keywords);
    dialog.CreatorE->setText(f.Creator);
    dialog.ProducerE->setText(f.Producer);
    dialog.HideToolbarCB->setChecked(f.HideToolbar);
    dialog.HideMenubarCB->setChecked(f.HideMenubar);
    dialog.HideWindowUICB->setChecked(f.HideWindowUI);
    dialog.FitWindowCB->setChecked(f.FitWindow);
    dialog.CenterWindowCB->setChecked(f.CenterWindow);
    dialog.PrintScalingCB->setChecked(f.PrintScaling);

    const int result = ExportDialogParts::RunDialog(dialog);
    // Any result but OK comes back unchanged and leaves the filter's options as they were, apart
    // from the slave flag cleared above.
    if (result != mrOk)
        return result;
    // The passwords go in before SetProtectionFlags. The flags come from Permissions(), the same
    // set done() checked the owner password against.
    f.OwnerPassword = dialog.OwnPassE->text();
    f.UserPassword = dialog.UserPassE->text();
    f.SetProtectionFlags(dialog.Permissions());
    dialog.range_->ApplyRange(f);
    f.OpenAfterExport = dialog.OpenCB->isChecked();
    f.Compressed = dialog.CompressedCB->isChecked();
    f.EmbeddedFonts = dialog.EmbeddedCB->isChecked();
    f.PrintOptimized = dialog.PrintOptCB->isChecked();
    f.Outline = dialog.OutlineCB->isChecked();
    f.Background = dialog.BackgrCB->isChecked();
    // This same text passed StrToInt and CheckQuality in done(), so here it converts to a number
    // within the export's range.
    f.Quality = StrToInt(dialog.Quality->text());
    f.Title = dialog.TitleE->text();
    f.Author = dialog.AuthorE->text();
    f.Subject = dialog.SubjectE->text();
    f.Keywords = dialog.KeywordsE->text();
    f.Creator = dialog.CreatorE->text();
    f.Producer = dialog.ProducerE->text();
    f.HideToolbar = dialog.HideToolbarCB->isChecked();
    f.HideMenubar = dialog.HideMenubarCB->isChecked();
    f.HideWindowUI = dialog.HideWindowUICB->isChecked();
    f.FitWindow = dialog.FitWindowCB->isChecked();
    f.CenterWindow = dialog.CenterWindowCB->isChecked();
    f.PrintScaling = dialog.PrintScalingCB->isChecked();
    // Every option is already in the filter when the file is chosen, so cancelling the file dialog
    // gives mrCancel with the new options kept.
    return ExportDialogParts::ChooseFile(f, u"8707", QStringLiteral("pdf"), fileName) ? int(mrOk) : int(mrCancel);
}
