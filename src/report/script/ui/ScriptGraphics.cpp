/*
 * Implements the script's drawing objects on QPainter. Pens, brushes and fonts hold settings that
 * a TCanvas copies onto the painter its current target provides: a borrowed paint-event painter,
 * its own painter recording into a QPicture, or a short-lived painter on a QImage. Bitmaps own a
 * QImage their canvas draws into. Metafiles hold either a QPicture recorded by a TMetafileCanvas
 * or loaded metafile bytes played by a decoder, and a TPicture wraps whichever graphic a load or
 * assignment gave it. Image sides are capped at kMaxSide and charged to the script's memory before
 * pixels exist, and the recording canvas is tracked by handle so restarting, saving or destroying
 * a metafile ends its recording first.
 */
#include "ScriptGraphics.h"
#include "report/script/sc_iconsts.h"

#include "report/core/PropertyRegistry.h"
#include "report/core/ScriptErrors.h"
#include "report/core/Services.h"
#include "report/core/gui/Metafile.h"
#include "report/core/gui/DrawMetafile.h"
#include "report/core/gui/ImageReaderMessages.h"
#include "report/core/gui/PngReader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The bytes of a 32-bit image of this size, for the script's memory.
int64_t ImageBytes(int width, int height)
{
    // Widened to 64 bits before multiplying; for example 30000 x 30000 x 4 is 3 600 000 000, which
    // an int cannot hold.
    return int64_t{width} * height * 4;
}

// What a script is told of a metafile its work budget or unreadable bitmaps left drawn in part.
QString DrawnInPartMessage(const MetafilePlayed& played)
{
    QStringList reasons;
    // A spent budget with no records played gives the at-once message with the total; a partly
    // spent one gives played and total, such as 120 and 500; unread bitmaps add their count and
    // the first one, with the reasons joined by "; ".
    if (played.BudgetSpent && played.RecordsPlayed == 0)
        reasons << FormatScMessage(TscMessage::SMetafileWorkSpentAtOnce, QString::number(played.Records));
    else if (played.BudgetSpent)
        reasons << FormatScMessage(TscMessage::SMetafileWorkSpent,
                                   {QString::number(played.RecordsPlayed), QString::number(played.Records)});
    if (played.LeftOut > 0)
        reasons << FormatScMessage(TscMessage::SMetafileBitmapsUnread,
                                   {QString::number(played.LeftOut), QString::number(played.FirstLeftOut)});
    return FormatScMessage(TscMessage::SMetafileDrawnInPart, reasons.join(QStringLiteral("; ")));
}

// A picture that cannot be read.
class EInvalidGraphic : public EScriptErrorFamily {
public:
    explicit EInvalidGraphic(std::string message) : EScriptErrorFamily("EInvalidGraphic", std::move(message)) {}
};

Qt::PenStyle QtPenStyle(int style)
{
    switch (style) {
    case ScriptPen::psDash:
        return Qt::DashLine;
    case ScriptPen::psDot:
        return Qt::DotLine;
    case ScriptPen::psDashDot:
        return Qt::DashDotLine;
    case ScriptPen::psDashDotDot:
        return Qt::DashDotDotLine;
    case ScriptPen::psClear:
        return Qt::NoPen;
    default:
        // psSolid, psInsideFrame and any unknown value draw a solid line.
        return Qt::SolidLine;
    }
}

Qt::BrushStyle QtBrushStyle(int style)
{
    switch (style) {
    case ScriptBrush::bsClear:
        return Qt::NoBrush;
    case ScriptBrush::bsHorizontal:
        return Qt::HorPattern;
    case ScriptBrush::bsVertical:
        return Qt::VerPattern;
    case ScriptBrush::bsFDiagonal:
        return Qt::FDiagPattern;
    case ScriptBrush::bsBDiagonal:
        return Qt::BDiagPattern;
    case ScriptBrush::bsCross:
        return Qt::CrossPattern;
    case ScriptBrush::bsDiagCross:
        return Qt::DiagCrossPattern;
    default:
        // bsSolid and any value not listed fill solid.
        return Qt::SolidPattern;
    }
}

// Pen modes that change how the pen combines with what is there (raster devices only).
std::optional<QPainter::CompositionMode> QtPenMode(int mode)
{
    // Any mode not listed, pmCopy among them, leaves the painter's composition mode as it is.
    switch (mode) {
    case 3: // pmNot
        return QPainter::RasterOp_NotDestination;
    case 5: // pmNotCopy
        return QPainter::RasterOp_NotSource;
    case 10: // pmMerge
        return QPainter::RasterOp_SourceOrDestination;
    case 12: // pmMask
        return QPainter::RasterOp_SourceAndDestination;
    case 14: // pmXor
        return QPainter::RasterOp_SourceXorDestination;
    case 15: // pmNotXor
        return QPainter::RasterOp_NotSourceXorDestination;
    default:
        return std::nullopt;
    }
}

// The rectangle a GDI call with corners (x1, y1) and (x2, y2) outlines: the right and bottom
// edges are outside it.
QRect OutlineRect(int x1, int y1, int x2, int y2)
{
    // Example: corners (10, 10) and (20, 15) give x 10, y 10, width 9 and height 4, and Qt's
    // one-pixel outline then covers columns 10 to 19 and rows 10 to 14. Swapped corners give the
    // same rectangle, and equal corners give 0 x 0.
    return QRect(std::min(x1, x2), std::min(y1, y2), std::max(0, std::abs(x2 - x1) - 1),
                 std::max(0, std::abs(y2 - y1) - 1));
}

bool IsMetafileData(const QByteArray& bytes)
{
    // An enhanced metafile starts with its header record (type 1) and holds " EMF" at 40;
    // a placeable Windows metafile starts with its magic number.
    if (bytes.size() >= 44 && qFromLittleEndian<quint32>(bytes.constData()) == 1 &&
        std::memcmp(bytes.constData() + 40, " EMF", 4) == 0)
        return true;
    return bytes.size() >= 22 && qFromLittleEndian<quint32>(bytes.constData()) == 0x9AC6CDD7u;
}

// The size in pixels (96 per inch) a metafile's header gives, 0 x 0 when it gives none.
QSize MetafileSize(const QByteArray& bytes)
{
    // The header's bounds, at offsets 8 to 20, are inclusive, so left 0 and right 99 give a width
    // of 100. A side of 0 or less, or over kMaxSide, falls through to 0 x 0.
    if (bytes.size() >= 44 && qFromLittleEndian<quint32>(bytes.constData()) == 1) {
        const qint32 left = qFromLittleEndian<qint32>(bytes.constData() + 8);
        const qint32 top = qFromLittleEndian<qint32>(bytes.constData() + 12);
        const qint32 right = qFromLittleEndian<qint32>(bytes.constData() + 16);
        const qint32 bottom = qFromLittleEndian<qint32>(bytes.constData() + 20);
        const int64_t width = int64_t{right} - left + 1;
        const int64_t height = int64_t{bottom} - top + 1;
        if (width > 0 && height > 0 && width <= ScriptGraphic::kMaxSide && height <= ScriptGraphic::kMaxSide)
            return QSize(static_cast<int>(width), static_cast<int>(height));
    } else if (bytes.size() >= 22 && qFromLittleEndian<quint32>(bytes.constData()) == 0x9AC6CDD7u) {
        // The placeable header's box is measured in units of which inch make one inch; for example
        // 0 to 1440 at 1440 per inch gives 96 pixels.
        const qint16 left = qFromLittleEndian<qint16>(bytes.constData() + 6);
        const qint16 top = qFromLittleEndian<qint16>(bytes.constData() + 8);
        const qint16 right = qFromLittleEndian<qint16>(bytes.constData() + 10);
        const qint16 bottom = qFromLittleEndian<qint16>(bytes.constData() + 12);
        const quint16 inch = qFromLittleEndian<quint16>(bytes.constData() + 14);
        if (inch > 0 && right > left && bottom > top)
            return QSize(static_cast<int>((right - left) * 96 / inch), static_cast<int>((bottom - top) * 96 / inch));
    }
    return QSize();
}

} // namespace

// --- Colours and fonts ----------------------------------------------------------------------

QFont ScriptQFont(const ScriptFont& font)
{
    // A height of 0 falls back to 11, a negative height uses its magnitude, and the result is
    // clamped to 1 to 4096.
    const int height = font.Height() == 0 ? 11 : std::abs(font.Height());
    QFont qfont = ToQFont(font, font.Name(), std::clamp(height, 1, 4096));
    if (font.PitchValue() == ScriptFont::fpFixed)
        qfont.setFixedPitch(true);
    return qfont;
}

// --- Pens and brushes -----------------------------------------------------------------------

const ScriptClassInfo& ScriptPen::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TPen"), &ScriptPlainObject::PersistentClass()};
    return info;
}

bool ScriptPen::AssignFrom(ScriptObject& source)
{
    auto* other = dynamic_cast<ScriptPen*>(&source);
    if (other == nullptr)
        return false;
    // Only these four settings are copied; a source that is not a pen returns false and leaves
    // this pen unchanged.
    Color = other->Color;
    Width = other->Width;
    PenStyle = other->PenStyle;
    Mode = other->Mode;
    return true;
}

const ScriptClassInfo& ScriptBrush::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TBrush"), &ScriptPlainObject::PersistentClass()};
    return info;
}

bool ScriptBrush::AssignFrom(ScriptObject& source)
{
    auto* other = dynamic_cast<ScriptBrush*>(&source);
    if (other == nullptr)
        return false;
    Color = other->Color;
    BrushStyle = other->BrushStyle;
    return true;
}

// --- TCanvas --------------------------------------------------------------------------------

const ScriptClassInfo& ScriptCanvas::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TCanvas"), &ScriptPlainObject::PersistentClass()};
    return info;
}

ScriptCanvas::ScriptCanvas()
{
    // A canvas's font starts black, as the class library's does.
    Font.SetColor(0);
}

ScriptCanvas::~ScriptCanvas()
{
    // Detach ends any painter the canvas owns, so a picture being recorded is complete when the
    // canvas goes away.
    Detach();
}

void ScriptCanvas::AttachImage(QImage* image)
{
    // Leaving any other target first ends a picture recording.
    Detach();
    FImage = image;
    FTarget = Target::Image;
}

void ScriptCanvas::AttachPainter(QPainter* painter)
{
    // Staying on the painter target only swaps the pointer. ScriptForm::paintEvent relies on this
    // when it attaches a painter and clears it again for each event.
    if (FTarget != Target::Painter)
        Detach();
    FPainter = painter;
    FTarget = Target::Painter;
}

void ScriptCanvas::AttachPicture(QPicture* picture)
{
    Detach();
    // The canvas owns this painter, which records into the picture until Detach ends it.
    FPicturePainter = std::make_unique<QPainter>(picture);
    FTarget = Target::Picture;
}

void ScriptCanvas::Detach()
{
    if (FPicturePainter) {
        // end() completes the QPicture's recording so that it can be played.
        FPicturePainter->end();
        FPicturePainter.reset();
    }
    FImage = nullptr;
    FPainter = nullptr;
    FTarget = Target::None;
}

void ScriptCanvas::Prepare(QPainter& painter) const
{
    // Antialiasing is off so lines and outlines fall on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A pen width of 0 draws as 1.
    QPen pen(ToQColor(Pen.Color), std::max(1, Pen.Width), QtPenStyle(Pen.PenStyle));
    if (Pen.Mode == 0) // pmBlack
        pen.setColor(Qt::black);
    else if (Pen.Mode == 1) // pmWhite
        pen.setColor(Qt::white);
    else if (Pen.Mode == 2) // pmNop: the pen draws nothing
        pen.setStyle(Qt::NoPen);
    painter.setPen(pen);
    painter.setBrush(QBrush(ToQColor(Brush.Color), QtBrushStyle(Brush.BrushStyle)));
    painter.setFont(ScriptQFont(Font));
    // Raster modes are set only where the paint engine supports them; on any other engine the pen
    // combines with the destination normally.
    if (const auto mode = QtPenMode(Pen.Mode); mode && painter.paintEngine() != nullptr &&
                                               painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        painter.setCompositionMode(*mode);
}

// Runs one drawing step with the canvas's pen, brush and font. A borrowed or owned painter is
// saved and restored around the step so these settings do not carry over into later painting,
// while an image gets a new painter for each call. An unattached canvas raises a script error.
template <class F>
void ScriptCanvas::Paint(F&& draw)
{
    switch (FTarget) {
    case Target::None:
        throw EInvalidOperation(ScErrorText(TscMessage::SCanvasNoDrawing));
    case Target::Painter:
        // Between paint events there is nothing to draw on.
        if (FPainter == nullptr || !FPainter->isActive())
            return;
        FPainter->save();
        Prepare(*FPainter);
        draw(*FPainter);
        FPainter->restore();
        return;
    case Target::Picture:
        FPicturePainter->save();
        Prepare(*FPicturePainter);
        draw(*FPicturePainter);
        FPicturePainter->restore();
        return;
    case Target::Image: {
        // A bitmap with no pixels, such as one of width or height 0, takes no drawing.
        if (FImage == nullptr || FImage->isNull())
            return;
        QPainter painter(FImage);
        Prepare(painter);
        draw(painter);
        return;
    }
    }
}

void ScriptCanvas::MoveTo(int x, int y)
{
    PenPos = QPoint(x, y);
}

void ScriptCanvas::LineTo(int x, int y)
{
    const QPoint from = PenPos;
    Paint([&](QPainter& p) { p.drawLine(from, QPoint(x, y)); });
    // The pen moves to the end point even when nothing was drawn, for example between paint
    // events.
    PenPos = QPoint(x, y);
}

void ScriptCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Paint([&](QPainter& p) { p.drawRect(OutlineRect(x1, y1, x2, y2)); });
}

void ScriptCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    Paint([&](QPainter& p) { p.drawEllipse(OutlineRect(x1, y1, x2, y2)); });
}

void ScriptCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    // The corner sizes are halved because drawRoundedRect takes radii; for example 20 and 10 give
    // radii of 10 and 5.
    Paint([&](QPainter& p) { p.drawRoundedRect(OutlineRect(x1, y1, x2, y2), x3 / 2.0, y3 / 2.0); });
}

void ScriptCanvas::TextOut(int x, int y, const QString& text)
{
    Paint([&](QPainter& p) {
        const QFontMetrics metrics(p.font());
        // Unless the brush is clear, the text's box is filled with the brush colour. The text is
        // drawn in the font colour with its baseline at y + ascent, so y is the top of the text.
        if (Brush.BrushStyle != ScriptBrush::bsClear)
            p.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), ToQColor(Brush.Color));
        p.setPen(ToQColor(Font.Color()));
        p.drawText(QPoint(x, y + metrics.ascent()), text);
    });
    // TextWidth measures with the script font, not the painter's, so PenPos moves on even when
    // nothing was drawn.
    PenPos = QPoint(x + TextWidth(text), y);
}

int ScriptCanvas::TextWidth(const QString& text) const
{
    return QFontMetrics(ScriptQFont(Font)).horizontalAdvance(text);
}

int ScriptCanvas::TextHeight(const QString&) const
{
    return QFontMetrics(ScriptQFont(Font)).height();
}

void ScriptCanvas::Draw(int x, int y, ScriptGraphic& graphic)
{
    // The graphic is drawn at its own size.
    Paint([&](QPainter& p) { graphic.DrawOn(p, QRect(x, y, graphic.Width(), graphic.Height())); });
}

void ScriptCanvas::StretchDraw(int x1, int y1, int x2, int y2, ScriptGraphic& graphic)
{
    // The right and bottom corners are exclusive: (0, 0, 100, 50) gives a 100 x 50 target.
    Paint([&](QPainter& p) { graphic.DrawOn(p, QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1))); });
}

TColor ScriptCanvas::Pixel(int x, int y) const
{
    // -1 is returned when the canvas is not on an image or the point lies outside it.
    if (FTarget != Target::Image || FImage == nullptr || !FImage->valid(x, y))
        return -1;
    return FromQColor(QColor::fromRgb(FImage->pixel(x, y)));
}

void ScriptCanvas::SetPixel(int x, int y, TColor color)
{
    // On an image the pixel is written directly, so the pen and its mode play no part; off the
    // image nothing happens.
    if (FTarget == Target::Image) {
        if (FImage != nullptr && FImage->valid(x, y))
            FImage->setPixel(x, y, ToQColor(color).rgb());
        return;
    }
    Paint([&](QPainter& p) {
        p.setPen(QPen(ToQColor(color), 1));
        p.drawPoint(x, y);
    });
}

bool ScriptCanvas::AssignFrom(ScriptObject& source)
{
    auto* other = dynamic_cast<ScriptCanvas*>(&source);
    if (other == nullptr)
        return false;
    // Only pen, brush and font settings are copied; the target and PenPos stay as they were.
    Pen.AssignFrom(other->Pen);
    Brush.AssignFrom(other->Brush);
    Font.Assign(other->Font);
    return true;
}

// --- TGraphic, TBitmap ----------------------------------------------------------------------

const ScriptClassInfo& ScriptGraphic::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TGraphic"), &ScriptPlainObject::PersistentClass()};
    return info;
}

const ScriptClassInfo& ScriptBitmap::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TBitmap"), &ScriptGraphic::Class()};
    return info;
}

ScriptBitmap::ScriptBitmap()
{
    // Every method here that replaces FImage attaches the canvas to it again.
    FCanvas.AttachImage(&FImage);
}

void ScriptBitmap::Resize(int width, int height)
{
    // Negative sizes become 0.
    width = std::max(0, width);
    height = std::max(0, height);
    // The side limit is checked before anything is charged or changed.
    if (width > kMaxSide || height > kMaxSide)
        throw EOutOfMemory();
    if (width == FWidth && height == FHeight)
        return;
    // Example: 100 x 50 charges 20 000 bytes before the image is made; a side of 0 charges nothing
    // and leaves a null image.
    if (width > 0 && height > 0)
        ChargeScriptMemory(ImageBytes(width, height));
    FWidth = width;
    FHeight = height;
    QImage image;
    if (width > 0 && height > 0) {
        image = QImage(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Old pixels stay at the top left and new area is white, so growing pads the image and
        // shrinking crops it.
        if (!FImage.isNull()) {
            QPainter painter(&image);
            painter.drawImage(0, 0, FImage);
        }
    }
    FImage = image;
    FCanvas.AttachImage(&FImage);
}

void ScriptBitmap::DrawOn(QPainter& painter, const QRect& target)
{
    if (!FImage.isNull())
        painter.drawImage(target, FImage);
}

void ScriptBitmap::CountMemory(ScriptMemoryCounter& counter) const
{
    counter.AddBytes(kScriptObjectBytes + FImage.sizeInBytes());
}

void ScriptBitmap::LoadFromBytes(const QByteArray& bytes, const QString&)
{
    // Read quietly: a damaged file is the script's error, in its words, with nothing of the
    // readers' on stderr (a PNG by libpng under our own handlers, see PngReader.h).
    const bool png = IsPngStream(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const ImageReaderMessages quiet;
    QImageReader reader(&buffer);
    // PNG is found by its own check and read by ReadPng; for anything else QImageReader guesses
    // the format from the content, and only BMP and JPEG are accepted.
    const QByteArray format = png ? QByteArray("png") : reader.format().toLower();
    if (format != "bmp" && format != "png" && format != "jpeg" && format != "jpg")
        throw EInvalidGraphic(ScErrorText(TscMessage::SBitmapInvalid));
    // The size comes from the header before decoding, so the side limit and the memory charge
    // apply before any pixels are allocated.
    const QSize size = png ? PngSize(bytes) : reader.size();
    if (!size.isValid())
        throw EInvalidGraphic(ScErrorText(TscMessage::SBitmapInvalid));
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        throw EOutOfMemory();
    ChargeScriptMemory(ImageBytes(size.width(), size.height()));
    QImage image = png ? ReadPng(bytes) : reader.read();
    // A message from a decoder while reading also rejects the image, even when pixels came back.
    if (image.isNull() || quiet.Heard())
        throw EInvalidGraphic(ScErrorText(TscMessage::SBitmapInvalid));
    // Stored as 32-bit RGB, so any alpha channel is dropped.
    FImage = image.convertToFormat(QImage::Format_RGB32);
    FWidth = FImage.width();
    FHeight = FImage.height();
    FCanvas.AttachImage(&FImage);
}

QByteArray ScriptBitmap::SaveToBytes(const QString& fileName) const
{
    // The format follows the file name's suffix: "out.JPG" saves JPEG, and an unknown or missing
    // suffix saves BMP.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const char* format = suffix == QLatin1String("png")                                      ? "PNG"
                         : (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) ? "JPEG"
                                                                                                : "BMP";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty bitmap and an encoder failure both raise the empty-bitmap error.
    if (FImage.isNull() || !FImage.save(&buffer, format))
        throw EInvalidGraphic(ScErrorText(TscMessage::SBitmapEmpty));
    return bytes;
}

bool ScriptBitmap::AssignFrom(ScriptObject& source)
{
    // A picture source copies its graphic, and an empty picture empties this bitmap; a picture
    // holding a metafile falls through to the bitmap check below and returns false.
    if (auto* picture = dynamic_cast<ScriptPicture*>(&source)) {
        if (picture->Graphic() == nullptr) {
            FImage = QImage();
            FWidth = 0;
            FHeight = 0;
            FCanvas.AttachImage(&FImage);
            return true;
        }
        return AssignFrom(*picture->Graphic());
    }
    auto* other = dynamic_cast<ScriptBitmap*>(&source);
    if (other == nullptr)
        return false;
    // copy() gives this bitmap its own pixels, separate from the source's.
    FImage = other->FImage.copy();
    FWidth = other->FWidth;
    FHeight = other->FHeight;
    FCanvas.AttachImage(&FImage);
    return true;
}

// --- TMetafile ------------------------------------------------------------------------------

const ScriptClassInfo& ScriptMetafile::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TMetafile"), &ScriptGraphic::Class()};
    return info;
}

int ScriptMetafile::Width() const
{
    // The size from a load or an assignment wins; otherwise it is taken from the recorded
    // picture's bounds, so drawing out to x = 199 gives 200.
    return FWidth > 0 ? FWidth : std::max(0, FPicture.boundingRect().right() + 1);
}

int ScriptMetafile::Height() const
{
    return FHeight > 0 ? FHeight : std::max(0, FPicture.boundingRect().bottom() + 1);
}

void ScriptMetafile::DrawOn(QPainter& painter, const QRect& target)
{
    painter.save();
    if (!FLoaded.isEmpty()) {
        // A loaded metafile is drawn by the decoder; one it refuses (it was checked when
        // loaded, so only one past its limits) leaves a framed place of its size.
        MetafilePlayed played;
        if (!DrawMetafile(painter, QRectF(target), FLoaded, &played)) {
            painter.setPen(QPen(Qt::gray, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(target.adjusted(0, 0, -1, -1));
        } else if (!played.Whole && !FToldInPart) {
            // Said as the script's messages are, once for the picture however often it is drawn.
            FToldInPart = true;
            ReportServices::Ui().ShowMessage(DrawnInPartMessage(played));
        }
    } else {
        // A recorded picture is scaled from its own size to the target; for example 100 wide into
        // 200 gives a factor of 2. A zero size draws the picture unscaled.
        painter.translate(target.topLeft());
        if (Width() > 0 && Height() > 0)
            painter.scale(double(target.width()) / Width(), double(target.height()) / Height());
        painter.drawPicture(0, 0, FPicture);
    }
    painter.restore();
}

void ScriptMetafile::LoadFromBytes(const QByteArray& bytes, const QString&)
{
    // A metafile the decoder refuses (damaged, lying about its records, past the limits) is
    // refused here too, before it replaces what the object held.
    if (!IsMetafileData(bytes) || !CachedMetafile(bytes).IsValid())
        throw EInvalidGraphic(ScErrorText(TscMessage::SMetafileInvalid));
    StartRecording();
    FLoaded = bytes;
    // The header may give 0 x 0, in which case Width and Height fall back to the bounds of the
    // cleared picture.
    const QSize size = MetafileSize(bytes);
    FWidth = size.width();
    FHeight = size.height();
}

QByteArray ScriptMetafile::SaveToBytes(const QString& fileName) const
{
    // Loaded bytes are returned as they are, whatever the file name asks for.
    if (!FLoaded.isEmpty())
        return FLoaded;
    // A canvas still drawing finishes its picture first, as freeing it would.
    if (auto* recorder = dynamic_cast<ScriptMetafileCanvas*>(ObjectHandles::Find(FRecorder)))
        recorder->Detach();
    // The canvas is at least 1 x 1, even for an empty picture.
    MetafileCanvas canvas(QSize(std::max(1, Width()), std::max(1, Height())));
    {
        QPainter painter(&canvas);
        painter.drawPicture(0, 0, FPicture);
    }
    // An enhanced metafile unless the name asks for a Windows one.
    if (fileName.endsWith(QStringLiteral(".wmf"), Qt::CaseInsensitive))
        return WriteWindowsMetafile(canvas.Drawing());
    return WriteEnhancedMetafile(canvas.Drawing());
}

bool ScriptMetafile::AssignFrom(ScriptObject& source)
{
    if (auto* picture = dynamic_cast<ScriptPicture*>(&source)) {
        if (picture->Graphic() == nullptr)
            return false;
        return AssignFrom(*picture->Graphic());
    }
    auto* other = dynamic_cast<ScriptMetafile*>(&source);
    if (other == nullptr)
        return false;
    // Assigning to itself returns early because StartRecording would otherwise clear the source
    // too.
    if (other == this)
        return true;
    StartRecording();
    FPicture = other->FPicture;
    FLoaded = other->FLoaded;
    FWidth = other->FWidth;
    FHeight = other->FHeight;
    return true;
}

void ScriptMetafile::StartRecording()
{
    // A canvas recording into the old picture stops first.
    if (auto* recorder = dynamic_cast<ScriptMetafileCanvas*>(ObjectHandles::Find(FRecorder)))
        recorder->Detach();
    // A handle of 0 means no recorder.
    FRecorder = 0;
    FPicture = QPicture();
    FLoaded.clear();
    // Cleared so that the new contents can report drawing in part once again.
    FToldInPart = false;
}

const ScriptClassInfo& ScriptMetafileCanvas::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TMetafileCanvas"), &ScriptCanvas::Class()};
    return info;
}

ScriptMetafile::~ScriptMetafile()
{
    // A canvas still recording into this picture stops now, while the picture exists.
    if (auto* recorder = dynamic_cast<ScriptMetafileCanvas*>(ObjectHandles::Find(FRecorder)))
        recorder->Detach();
}

ScriptMetafileCanvas::ScriptMetafileCanvas(ScriptMetafile& metafile)
{
    // StartRecording ends any earlier recorder and clears the picture; this canvas then records
    // into it and leaves its handle, so the metafile can stop the recording later.
    metafile.StartRecording();
    AttachPicture(&metafile.Picture());
    metafile.FRecorder = Handle();
}

ScriptMetafileCanvas::~ScriptMetafileCanvas()
{
    // Ending the recording here completes the metafile's picture.
    Detach();
}

// --- TPicture -------------------------------------------------------------------------------

const ScriptClassInfo& ScriptPicture::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TPicture"), &ScriptPlainObject::PersistentClass()};
    return info;
}

void ScriptPicture::LoadFromBytes(const QByteArray& bytes, const QString& fileName)
{
    std::unique_ptr<ScriptGraphic> graphic;
    // The type comes from the bytes' header. The new graphic is loaded before it replaces
    // FGraphic, so a failed load keeps the old one.
    if (IsMetafileData(bytes))
        graphic = std::make_unique<ScriptMetafile>();
    else
        graphic = std::make_unique<ScriptBitmap>();
    graphic->LoadFromBytes(bytes, fileName);
    FGraphic = std::move(graphic);
}

QByteArray ScriptPicture::SaveToBytes(const QString& fileName) const
{
    // An empty picture saves as empty bytes.
    if (FGraphic == nullptr)
        return QByteArray();
    return FGraphic->SaveToBytes(fileName);
}

bool ScriptPicture::AssignFrom(ScriptObject& source)
{
    if (auto* other = dynamic_cast<ScriptPicture*>(&source)) {
        if (other == this)
            return true;
        // An empty source empties this picture.
        if (other->FGraphic == nullptr) {
            FGraphic.reset();
            return true;
        }
        // The source's graphic comes back through the branch below as a bitmap or a metafile.
        return AssignFrom(*other->FGraphic);
    }
    std::unique_ptr<ScriptGraphic> copy;
    if (dynamic_cast<ScriptBitmap*>(&source) != nullptr)
        copy = std::make_unique<ScriptBitmap>();
    else if (dynamic_cast<ScriptMetafile*>(&source) != nullptr)
        copy = std::make_unique<ScriptMetafile>();
    else
        return false;
    // A fresh graphic of the source's own type is made, filled from the source, and only then put
    // in place.
    copy->AssignFrom(source);
    FGraphic = std::move(copy);
    return true;
}

// --- Registration ---------------------------------------------------------------------------

namespace {

// Exposes a member object, such as a pen, brush or font, as a nested property: reading hands out a
// handle to the member itself, and writing passes the object behind the assigned handle to
// ScriptAssign with the member as target instead of replacing the member.
template <class T, class Member>
PropertyInfo& AddNested(RegisteredClass& c, const char* name, const ScriptClassInfo& cls, Member T::*member)
{
    return c.AddObject(
        QString::fromLatin1(name), PropertyKind::NestedObject, cls,
        GetterOf<T>([member](const T& o) { return ObjectHandles::ToVariant(const_cast<Member*>(&(o.*member))); }),
        SetterOf<T>([member](T& o, const Variant& v) {
            ScriptAssign(o.*member, ObjectHandles::Find(ObjectHandles::HandleOf(v)));
        }));
}

} // namespace

void RegisterScriptGraphicsClasses()
{
    PropertyRegistry& registry = PropertyRegistry::Global();
    // TPen marks that registration has already been done; the font class comes first because the
    // canvas's Font property refers to it.
    if (registry.Contains(ScriptPen::Class()))
        return;
    ScriptFont::RegisterClass(registry);
    // Each list is in the order of the numbers the drawing code tests; for example pmCopy, the
    // default Mode of 4, is fifth, and pmXor is fifteenth to match its 14 in QtPenMode.
    const EnumTypeInfo& penStyles = registry.AddEnum(
        QStringLiteral("TPenStyle"), EnumNames("psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame"));
    const EnumTypeInfo& penModes = registry.AddEnum(
        QStringLiteral("TPenMode"), EnumNames("pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, "
                                          "pmMaskPenNot, pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, "
                                          "pmNotMask, pmXor, pmNotXor"));
    const EnumTypeInfo& brushStyles = registry.AddEnum(
        QStringLiteral("TBrushStyle"),
        EnumNames("bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross"));

    RegisteredClass& pen = registry.Register(ScriptPen::Class(), [] { return std::make_unique<ScriptPen>(); });
    pen.AddInteger(
        QStringLiteral("Color"), GetterOf<ScriptPen>([](const ScriptPen& p) { return Variant(p.Color); }),
        SetterOf<ScriptPen>([](ScriptPen& p, const Variant& v) { p.Color = v.ToInt32(); }), 0, QStringLiteral("TColor"));
    pen.AddEnum(QStringLiteral("Mode"), penModes,
                GetterOf<ScriptPen>([](const ScriptPen& p) { return Variant(p.Mode); }),
                SetterOf<ScriptPen>([](ScriptPen& p, const Variant& v) { p.Mode = v.ToInt32(); }), 4);
    pen.AddEnum(QStringLiteral("Style"), penStyles,
                GetterOf<ScriptPen>([](const ScriptPen& p) { return Variant(p.PenStyle); }),
                SetterOf<ScriptPen>([](ScriptPen& p, const Variant& v) { p.PenStyle = v.ToInt32(); }));
    pen.AddInteger(QStringLiteral("Width"), GetterOf<ScriptPen>([](const ScriptPen& p) { return Variant(p.Width); }),
                   SetterOf<ScriptPen>([](ScriptPen& p, const Variant& v) {
                       const int32_t width = v.ToInt32();
                       // Widths from 0 to 4096 are accepted; Prepare draws a width of 0 as 1.
                       if (width < 0 || width > 4096)
                           throw ERangeError();
                       p.Width = width;
                   }),
                   1);

    RegisteredClass& brush = registry.Register(ScriptBrush::Class(), [] { return std::make_unique<ScriptBrush>(); });
    brush.AddInteger(
        QStringLiteral("Color"), GetterOf<ScriptBrush>([](const ScriptBrush& b) { return Variant(b.Color); }),
        SetterOf<ScriptBrush>([](ScriptBrush& b, const Variant& v) { b.Color = v.ToInt32(); }), 0xFFFFFF,
        QStringLiteral("TColor"));
    brush.AddEnum(QStringLiteral("Style"), brushStyles,
                  GetterOf<ScriptBrush>([](const ScriptBrush& b) { return Variant(b.BrushStyle); }),
                  SetterOf<ScriptBrush>([](ScriptBrush& b, const Variant& v) { b.BrushStyle = v.ToInt32(); }));

    RegisteredClass& canvas = registry.Register(ScriptCanvas::Class(), [] { return std::make_unique<ScriptCanvas>(); });
    AddNested<ScriptCanvas>(canvas, "Brush", ScriptBrush::Class(), &ScriptCanvas::Brush);
    AddNested<ScriptCanvas>(canvas, "Font", ScriptFont::Class(), &ScriptCanvas::Font);
    AddNested<ScriptCanvas>(canvas, "Pen", ScriptPen::Class(), &ScriptCanvas::Pen);

    // TGraphic and TMetafileCanvas get no factory; a metafile canvas is built only from a
    // metafile.
    registry.Register(ScriptGraphic::Class());
    registry.Register(ScriptBitmap::Class(), [] { return std::make_unique<ScriptBitmap>(); });
    registry.Register(ScriptMetafile::Class(), [] { return std::make_unique<ScriptMetafile>(); });
    registry.Register(ScriptMetafileCanvas::Class());
    registry.Register(ScriptPicture::Class(), [] { return std::make_unique<ScriptPicture>(); });
}
