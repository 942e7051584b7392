/*
 * Builds the frameless about dialog: a painted logo, the title, the version, a rights notice with
 * the clock's year, and three invitation-and-address pairs read from the resources. Labels whose
 * text is missing stay hidden. Address labels carry a nonzero "tag" property, and the dialog
 * filters their mouse releases into OpenLabel, which opens the text as a web address or as a mail
 * address depending on the tag. Logo, RightsNotice and OpenLabel are static, so they work without
 * a dialog instance.
 */
#include "rpAbout.h"

#include "report/core/DateValues.h"
#include "report/core/Services.h"
#include "report/engine/ui/rpWindowPlacement.h"
#include "report/model/rpRes.h"
#include "report/script/ui/FramelessBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A resource text, or nothing when the table has none (a name without text reads as itself).
QString TextOf(int number)
{
    const QString text = GetResourcesInstance().GetResourceTextById(number);
    // Example: a missing text 2603 comes back as "2603", which equals QString::number(2603), so an
    // empty string is returned and callers treat the text as absent.
    return text == QString::number(number) ? QString() : text;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int tag)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // The tag is kept as a dynamic property, so eventFilter and OpenLabel can read it back from
    // the label alone; 0 means not a link.
    label->setProperty("tag", tag);
    if (tag != 0)
        label->setCursor(Qt::PointingHandCursor);
    // Labels whose text the resources lack stay hidden.
    label->setVisible(!text.isEmpty());
    return label;
}

} // namespace

QPixmap TrpAboutForm::Logo()
{
    // A report page: a sheet with a folded corner, a title bar, table rows and a small chart.
    constexpr int kSize = 48;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x20, 0x40, 0x80);
    QPainterPath sheet;
    // The .5 coordinates put the 1-pixel pen on pixel centres, so the sheet's straight edges draw
    // sharp.
    sheet.moveTo(7.5, 2.5);
    sheet.lineTo(31.5, 2.5);
    sheet.lineTo(41.5, 12.5);
    sheet.lineTo(41.5, 45.5);
    sheet.lineTo(7.5, 45.5);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(sheet);
    painter.setBrush(QColor(0xD8, 0xD8, 0xD8));
    // A grey triangle fills the corner cut off between (31.5, 2.5) and (41.5, 12.5): the folded
    // corner.
    painter.drawPolygon(QPolygonF({QPointF(31.5, 2.5), QPointF(31.5, 12.5), QPointF(41.5, 12.5)}));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRect(QRectF(11, 7, 17, 4));
    painter.setBrush(QColor(0xA0, 0xA8, 0xB8));
    for (int row = 0; row < 3; ++row)
        painter.drawRect(QRectF(11, 16 + 5 * row, 27, 2));
    const QColor bars[] = {QColor(0xE0, 0x80, 0x20), QColor(0x30, 0x90, 0x50), ink};
    const double heights[] = {7, 11, 5};
    for (int bar = 0; bar < 3; ++bar) {
        painter.setBrush(bars[bar]);
        // The bars all stand on y 42. Example: the middle bar, at x 21 with height 11, spans y 31
        // to 42.
        painter.drawRect(QRectF(13 + 8 * bar, 42 - heights[bar], 5, heights[bar]));
    }
    return pixmap;
}

TrpAboutForm::TrpAboutForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("rpAboutForm"));
    setWindowTitle(GetResourcesInstance().GetResourceTextById(2600));
    // The box has a fixed size of 261 by 265 and cannot be resized.
    setFixedSize(261, 265);
    setAutoFillBackground(true);
    QPalette colours = palette();
    // With autoFillBackground on, the dialog fills itself with the palette's Base colour instead
    // of its usual Window colour.
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    setPalette(colours);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Shape1"));
    frame->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(frame);
    auto* outer = new QVBoxLayout(this);
    // No margins, so the box frame forms the dialog's visible edge.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    // The logo, and right of it the name with its registered-trade-mark sign over the version.
    auto* head = new QHBoxLayout;
    auto* logo = new QLabel(frame);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setPixmap(Logo());
    head->addWidget(logo, 0, Qt::AlignTop);
    head->addStretch(1);
    auto* names = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(1);
    auto* title = MakeLabel(frame, QStringLiteral("Label1"), QStringLiteral("RedaVedera"), 0);
    QFont big = title->font();
    big.setPointSize(16);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignRight);
    nameRow->addStretch(1);
    nameRow->addWidget(title);
    auto* mark = MakeLabel(frame, QStringLiteral("Label10"), QStringLiteral("®"), 0);
    mark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    nameRow->addWidget(mark, 0, Qt::AlignTop);
    names->addLayout(nameRow);
    auto* version = MakeLabel(frame, QStringLiteral("Label2"), QStringLiteral(DAX_REPORT_VERSION), 0);
    version->setAlignment(Qt::AlignRight);
    names->addWidget(version);
    head->addLayout(names);
    layout->addLayout(head);
    auto* bevel = new QFrame(frame);
    bevel->setObjectName(QStringLiteral("Bevel2"));
    bevel->setFrameShape(QFrame::HLine);
    layout->addWidget(bevel);
    // An empty notice, from a missing resource text, leaves this label hidden.
    auto* rights = MakeLabel(frame, QStringLiteral("Label3"), RightsNotice(), 0);
    rights->setAlignment(Qt::AlignCenter);
    rights->setWordWrap(true);
    layout->addWidget(rights);
    // The invitations with the web address and the two mail addresses come from the resources;
    // an invitation shows only with a real address after it (the built-in texts hold none).
    struct Link {
        const char* invitation;
        const char* address;
        int invitationId;
        int addressId;
        int tag;
    };
    // Tag 1 makes the first address a web link and tag 2 makes the other two mail links;
    // invitation labels always get tag 0 and never react to clicks.
    for (const Link& link : {Link{"Label4", "Label5", 2602, 2603, 1}, Link{"Label6", "Label7", 2604, 2605, 2},
                             Link{"Label8", "Label9", 2606, 2607, 2}}) {
        const QString address = TextOf(link.addressId).trimmed();
        auto* invitation = MakeLabel(frame, QLatin1String(link.invitation), TextOf(link.invitationId), 0);
        // An invitation is also hidden when its address is empty, even if it has text; the address
        // label hides itself by its own empty text.
        invitation->setVisible(!address.isEmpty() && !invitation->text().isEmpty());
        layout->addWidget(invitation);
        layout->addWidget(MakeLabel(frame, QLatin1String(link.address), address, link.tag));
    }
    // Filters are installed after every label exists, and only on labels with a tag, which are the
    // address labels.
    for (QLabel* label : frame->findChildren<QLabel*>()) {
        if (label->property("tag").toInt() != 0)
            label->installEventFilter(this);
    }
    layout->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), frame);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    if (layoutDirection() == Qt::RightToLeft)
        setLayoutDirection(Qt::RightToLeft);
    // The box has no frame for the window manager to place by: it stands in the screen's middle.
    PlaceWindowCentred(*this, size());
    RaiseFramelessBoxWhenActive(*this);
}

QString TrpAboutForm::RightsNotice()
{
    // The year comes from the report clock service, so whatever clock ReportServices holds decides
    // the year shown.
    const int year = DateValueToQDate(ReportServices::Clock().Now()).year();
    const QString text = TextOf(2601);
    if (text.isEmpty())
        return QString();
    // The resource text is formatted with the year as its only argument, passed as a 32-bit
    // integer Variant.
    return FormatResource(text, {Variant(static_cast<int32_t>(year))});
}

void TrpAboutForm::OpenLabel(const QLabel& label)
{
    const int tag = label.property("tag").toInt();
    // Tag 1 opens the label's text as a URL, tag 2 prefixes "mailto:", and any other tag does
    // nothing.
    if (tag == 1)
        ReportServices::Ui().OpenUrl(QUrl(label.text()));
    else if (tag == 2)
        ReportServices::Ui().OpenUrl(QUrl(QStringLiteral("mailto:") + label.text()));
}

bool TrpAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            // The second callable receives two strings and ignores them, so nothing is shown from
            // this handler.
            ReportServices::Guarded([label] { OpenLabel(*label); }, [](const QString&, const QString&) {});
            // Only tagged labels are watched, so every release on a QLabel here is a link click
            // and is consumed; other events go to the base filter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
