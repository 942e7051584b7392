/*
 * Builds the fixed-size modal about dialog: a sunken panel holding the logo, a link label, the
 * description and a grid of version and date, with an OK button below that accepts the dialog. The
 * constructor creates and lays out every widget, then calls FormCreate, which fills the labels
 * from the AboutInfo and keeps the design texts for empty fields. The date line comes from the
 * compiler's __DATE__ and __TIME__, rewritten by RussianDateTime. A double click on the panel is
 * caught by the event filter installed on Panel1 and passed to Panel1DblClick, which hands the
 * link's text to opener_.
 */
#include "About.h"

#include "AppIcons.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr int kClientWidth = 298;
constexpr int kClientHeight = 225;
constexpr QSize kLogoSize(241, 49);
} // namespace

// opener_ starts as the desktop opener; SetUrlOpener can replace it later, and Panel1DblClick
// reads it only when a double click arrives.
TAboutBox::TAboutBox(AboutInfo info, QWidget* parent) : QDialog(parent), opener_(DesktopUrlOpener())
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(kLogoSize);
    Image1->setPixmap(ProgramLogo(kLogoSize));
    LinkLabel1 = new QLabel(Panel1);
    LinkLabel1->setObjectName(QStringLiteral("LinkLabel1"));
    // Only the palette makes the label look like a link. The label has no link markup, so opening
    // the address depends on the panel's double click.
    QPalette linkPalette = LinkLabel1->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    LinkLabel1->setPalette(linkPalette);
    LinkLabel1->setCursor(Qt::PointingHandCursor);
    // Design texts: the control names, kept when the build gives nothing.
    FileDescription = new QLabel(QStringLiteral("FileDescription"), Panel1);
    FileDescription->setObjectName(QStringLiteral("FileDescription"));
    FileDescription->setWordWrap(true);
    Version = new QLabel(QStringLiteral("Version"), Panel1);
    Version->setObjectName(QStringLiteral("Version"));
    DataTime = new QLabel(QStringLiteral("DataTime"), Panel1);
    DataTime->setObjectName(QStringLiteral("DataTime"));

    auto* facts = new QGridLayout;
    facts->addWidget(new QLabel(QStringLiteral("Версия: "), Panel1), 0, 0);
    facts->addWidget(Version, 0, 1);
    facts->addWidget(new QLabel(QStringLiteral("Дата: "), Panel1), 1, 0);
    facts->addWidget(DataTime, 1, 1);
    facts->setColumnStretch(1, 1);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(Image1, 0, Qt::AlignHCenter);
    panelLayout->addWidget(LinkLabel1, 0, Qt::AlignHCenter);
    panelLayout->addWidget(FileDescription);
    panelLayout->addLayout(facts);
    panelLayout->addStretch(1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Without this filter, double clicks on the panel would never reach eventFilter, and the link
    // could not be opened.
    Panel1->installEventFilter(this);

    // FormCreate comes last because it writes into the labels created above.
    FormCreate(info);
}

void TAboutBox::FormCreate(const AboutInfo& info)
{
    // A build configured without the maker's address shows no link.
    LinkLabel1->setText(info.Link);
    // The text is set even when it is blank; only visibility depends on it, so an address of
    // spaces alone also hides the label.
    LinkLabel1->setVisible(!info.Link.trimmed().isEmpty());
    if (!info.Description.isEmpty())
        FileDescription->setText(info.Description);
    if (!info.Version.isEmpty())
        Version->setText(info.Version);
    // The date is always overwritten, unlike the description and version, which keep their design
    // text when empty.
    DataTime->setText(BuildDateTime());
}

QString TAboutBox::BuildDateTime()
{
    // These are the date and time at which this source file was compiled, not when the program
    // runs.
    return RussianDateTime(QStringLiteral(__DATE__), QStringLiteral(__TIME__));
}

QString TAboutBox::RussianDateTime(const QString& compilerDate, const QString& compilerTime)
{
    // The compiler writes "Mmm dd yyyy" (a blank before a one-digit day) in English.
    const QDate date = QLocale::c().toDate(compilerDate.simplified(), QStringLiteral("MMM d yyyy"));
    // A text that does not parse is returned unchanged, joined to the time by one blank, so the
    // dialog still shows something.
    if (!date.isValid())
        return compilerDate + u' ' + compilerTime;
    // The day and month get leading zeros, so a day of 1 becomes "01". The time is passed through
    // as the compiler wrote it.
    return date.toString(QStringLiteral("dd.MM.yyyy")) + u' ' + compilerTime;
}

void TAboutBox::Panel1DblClick()
{
    // Whether a browser opened is not reported. The address may be written as web addresses
    // usually are, without "http://", which the shell takes as one; a URL without its scheme
    // opens nothing.
    const QString link = LinkLabel1->text().trimmed();
    // Empty text or a null opener makes the double click do nothing.
    if (link.isEmpty() || !opener_)
        return;
    opener_(QUrl::fromUserInput(link));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel1 && event->type() == QEvent::MouseButtonDblClick) {
        Panel1DblClick();
        // Returning true consumes the double click, so the panel does not handle it a second time.
        return true;
    }
    // Every other event, and every other watched object, goes to the dialog's default handling.
    return QDialog::eventFilter(watched, event);
}
