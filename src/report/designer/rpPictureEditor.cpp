/*
 * Edits the dialog's own picture object, which SetPicture fills and the caller reads back through
 * Picture after OK. The load, copy, paste and clear buttons run through Guard, and each path that
 * changes or may change the picture ends in UpdateStatus. UpdateStatus redraws the preview and
 * both status panels: bitmaps are decoded, metafiles are drawn as vectors at the size shown, and a
 * picture that cannot be drawn becomes DrawnPixmap's placeholder, whose reason fills the refusal
 * panel. Showing and every resize call UpdateStatus again, because whether the picture is
 * stretched depends on the label's current room.
 */
#include "rpPictureEditor.h"

#include "rpDsgnImages.h"

#include "platform/Exceptions.h"
#include "report/core/ScopeGuard.h"
#include "report/core/Services.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpRes.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool IsMetafile(const TrpPicture& picture)
{
    // The comparison is case-sensitive, so only the kinds spelled exactly like this count as
    // metafiles here.
    return picture.Kind() == QStringLiteral("WMF") || picture.Kind() == QStringLiteral("EMF");
}

// The picture drawn at the size it is shown at: a metafile as vectors, one that cannot be
// drawn as the placeholder with its reason, which `refusal` receives.
QPixmap DrawnPixmap(const TrpPicture& picture, QSize size, QString& refusal, bool& inPart)
{
    // Growing to at least 1 x 1 keeps the pixmap paintable when the room is still zero, as before
    // the label is laid out.
    QPixmap pixmap(size.expandedTo(QSize(1, 1)));
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    // DrawGraphic returns the refusal, which is empty when the picture was drawn; the flag it sets
    // through inPart goes unchanged into PictureNotDrawnMessage.
    refusal = DrawGraphic(painter, pixmap.rect(), picture.Kind(), QImage(), clWhite, false, true, picture.Data(), &inPart);
    return pixmap;
}

} // namespace

TrpPictureEditorForm::TrpPictureEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpDesignerDialog(owner, designer, QStringLiteral("TrpPictureEditorForm")),
      FPicture(std::make_unique<TrpPicture>())
{
    setWindowTitle(QString());
    setSizeGripEnabled(true);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    // Every button a picture, as the designer's own tool bars show them: open, copy, paste, delete.
    LoadB = DesignerDialogs::ToolButton(ToolBar, "LoadB", 1, 4001, QString());
    CopyB = DesignerDialogs::ToolButton(ToolBar, "CopyB", 10, 4002, QString());
    PasteB = DesignerDialogs::ToolButton(ToolBar, "PasteB", 11, 4003, QString());
    ClearB = DesignerDialogs::ToolButton(ToolBar, "ClearB", 98, 4004, QString());
    ToolBar->addSeparator();
    CancelB = DesignerDialogs::ToolButton(ToolBar, "CancelB", 55, 2, QString());
    OkB = DesignerDialogs::ToolButton(ToolBar, "OkB", 56, 1, QStringLiteral("OK"));
    Box = new QFrame(this);
    Box->setObjectName(QStringLiteral("Box"));
    Box->setFrameShape(QFrame::Box);
    Image = new QLabel(Box);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(Box))->addWidget(Image);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    FStatusPanel = new QLabel(StatusBar);
    StatusBar->addWidget(FStatusPanel);
    FRefusalPanel = new QLabel(StatusBar);
    FRefusalPanel->setObjectName(QStringLiteral("RefusalPanel"));
    // A long reason is cut at the window's edge rather than widening it; the tip shows it whole.
    FRefusalPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar->addWidget(FRefusalPanel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(Box, 1);
    layout->addWidget(StatusBar);
    resize(400, 300);
    DesignerDialogs::Caption(this, 4000);

    // OK and Cancel close the dialog directly; the other four buttons go through Guard, so an
    // exception a handler raises (a bad file, an empty clipboard) is handled there instead of
    // leaving the slot.
    connect(OkB, &QToolButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QToolButton::clicked, this, &QDialog::reject);
    connect(LoadB, &QToolButton::clicked, this, [this] { Guard([this] { LoadBClick(); }); });
    connect(CopyB, &QToolButton::clicked, this, [this] { Guard([this] { CopyBClick(); }); });
    connect(PasteB, &QToolButton::clicked, this, [this] { Guard([this] { PasteBClick(); }); });
    connect(ClearB, &QToolButton::clicked, this, [this] { Guard([this] { ClearBClick(); }); });
}

TrpPictureEditorForm::~TrpPictureEditorForm() = default;

void TrpPictureEditorForm::SetPicture(const TrpPicture& picture, const QString& object)
{
    // Edits happen on this object only; the caller's picture stays as it was until it takes
    // Picture after OK.
    FPicture->Assign(picture);
    FObject = object;
}

void TrpPictureEditorForm::Showing()
{
    UpdateStatus();
}

QString TrpPictureEditorForm::StatusText() const
{
    return FStatusPanel->text();
}

QString TrpPictureEditorForm::RefusalText() const
{
    return FRefusalPanel->text();
}

void TrpPictureEditorForm::UpdateStatus()
{
    // Both refusal texts are cleared first, so a placeholder reason from an earlier picture never
    // stays beside a new one.
    FRefusalPanel->clear();
    FRefusalPanel->setToolTip(QString());
    if (FPicture->IsEmpty()) {
        FStatusPanel->setText(GetResourcesInstance().Get(u"piEmpty"));
        Image->clear();
        // An empty picture is never stretched, so Stretched reports false after Clear.
        FStretched = false;
        return;
    }
    const int width = FPicture->Width();
    const int height = FPicture->Height();
    FStatusPanel->setText(QStringLiteral("%1 x %2").arg(width).arg(height));
    const QSize room = Image->contentsRect().size();
    // Stretched when either side exceeds the room: a 500 x 200 picture in a 380 x 250 room is
    // stretched and drawn at 380 x 250, with its aspect ratio ignored.
    FStretched = width > room.width() || height > room.height();
    QPixmap pixmap;
    QString refusal;
    bool inPart = false;
    if (IsMetafile(*FPicture)) {
        // Vectors: drawn at the size shown rather than scaled as a bitmap.
        pixmap = DrawnPixmap(*FPicture, FStretched ? room : QSize(width, height), refusal, inPart);
    } else if (const QImage image = DecodePicture(FPicture->Kind(), FPicture->Data()); !image.isNull()) {
        pixmap = QPixmap::fromImage(image);
    } else {
        // A picture that is no metafile and cannot be decoded becomes the placeholder, at its own
        // size when that size is known and fits, otherwise filling the room.
        pixmap = DrawnPixmap(*FPicture, width > 0 && height > 0 && !FStretched ? QSize(width, height) : room, refusal, inPart);
    }
    if (!refusal.isEmpty()) {
        const QString message = PictureNotDrawnMessage(FObject, FPicture->Kind(), refusal, inPart);
        FRefusalPanel->setText(message);
        FRefusalPanel->setToolTip(message);
    }
    // The metafile branch already drew at the room's size, so only a decoded bitmap, or a
    // placeholder of another size, is scaled here.
    if (FStretched && !pixmap.isNull() && pixmap.size() != room)
        pixmap = pixmap.scaled(room, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Image->setPixmap(pixmap);
}

void TrpPictureEditorForm::resizeEvent(QResizeEvent* event)
{
    TrpDesignerDialog::resizeEvent(event);
    // The room changes with the window, so the stretch decision and the drawing are made again.
    UpdateStatus();
}

void TrpPictureEditorForm::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Exception(QStringLiteral("Cannot open file \"%1\"").arg(fileName).toStdString());
    // The size is checked before readAll, so a file over the limit is never read into memory.
    if (file.size() > kMaxPictureBytes)
        throw platform::Exception(GetResourcesInstance().Get(u"erInvalidImg").toStdString());
    QByteArray bytes = file.readAll();
    // A metafile the decoder refuses is not taken: the user learns why now, not from a grey
    // box on paper.
    const QString kind = SniffPictureKind(bytes);
    if (IsMetafileKind(kind)) {
        const QString refusal = MetafileRefusal(bytes);
        if (!refusal.isEmpty())
            throw platform::Exception(ResourceText(u"rnMetafileRefused", {Variant(kind), Variant(refusal)}).toStdString());
    }
    // Read into a scratch view: a file that is no picture leaves the edited one as it was.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TrpPictureView scratch;
    // A nonzero result from the load, or a load that leaves the picture empty, counts as failure.
    if (scratch.LoadPictureFromStream(buffer, true) != 0 || scratch.Picture().IsEmpty())
        throw platform::Exception(GetResourcesInstance().Get(u"erInvalidImg").toStdString());
    FPicture->Assign(scratch.Picture());
}

void TrpPictureEditorForm::LoadBClick()
{
    const TrpResources& res = GetResourcesInstance();
    UiFileDialog dialog;
    // The filter is written as description, patterns and separators for DesignerDialogs::QtFilter
    // to turn into the dialog's form.
    dialog.Filter = DesignerDialogs::QtFilter(res.Get(u"ftPictures") + QStringLiteral(" (*.bmp ") +
                                              QStringLiteral("*.jpg ") + QStringLiteral("*.png ") +
                                              QStringLiteral("*.ico *.wmf *.emf)|*.bmp;") + QStringLiteral("*.jpg;") +
                                              QStringLiteral("*.png;") + QStringLiteral("*.ico;*.wmf;*.emf|") +
                                              res.Get(u"ftAllFiles") + QStringLiteral("|*.*"));
    // The status tells of the picture there is, loaded or not.
    const ScopeGuard status([this] { UpdateStatus(); });
    // The guard refreshes the status whether the user cancels, the file loads, or LoadFromFile
    // throws.
    if (ReportServices::Ui().OpenFileDialog(dialog))
        LoadFromFile(dialog.FileName);
}

void TrpPictureEditorForm::CopyBClick()
{
    // Metafiles and an empty picture put nothing on the clipboard, and neither does a bitmap that
    // does not decode.
    if (FPicture->IsEmpty() || IsMetafile(*FPicture))
        return;
    const QImage image = DecodePicture(FPicture->Kind(), FPicture->Data());
    if (!image.isNull())
        QApplication::clipboard()->setImage(image);
}

void TrpPictureEditorForm::PasteBClick()
{
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull()) {
        // The status is refreshed before the throw; the picture itself is left as it was.
        UpdateStatus();
        throw platform::Exception(GetResourcesInstance().Get(u"erInvalidImg").toStdString());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Whatever form the clipboard held, the picture is stored re-encoded as PNG and its kind set
    // to match.
    image.save(&buffer, "PNG");
    FPicture->SetData(QStringLiteral("PNG"), bytes);
    UpdateStatus();
}

void TrpPictureEditorForm::ClearBClick()
{
    FPicture->Clear();
    UpdateStatus();
}
