// The main window's first size and place: large enough for the largest device page, within
// the screen. Measuring that page means building the two largest pages, which start-up would
// otherwise do only to measure them; the size measured is kept in the settings with what it
// depends on, and a later start that finds it for this program, these fonts, style and screen
// takes it and builds those pages only once the window has shown itself.

#include "MainFrame.h"

#include "platform/RegistryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <string>

namespace {

// A page larger than this in either direction is no size any screen shows: a kept value
// beyond it is not a size measured here.
constexpr int kLargestKeptPageSide = 32767;

} // namespace

QSize TMainForm::FirstSize(const QSize& wanted, const QRect& available)
{
    // Room for the window's frame and title, which are not known before it is shown.
    const QSize usable = available.size() - QSize(kDecorationWidth, kDecorationHeight);
    return wanted.boundedTo(usable).expandedTo(QSize(1, 1));
}

QPoint TMainForm::FirstPosition(const QSize& size, const QRect& available)
{
    // Centring the window without its frame and title put them below and to the right of the
    // room FirstSize left: on a screen the window fills, its bottom edge went off the screen.
    QRect frame(QPoint(), size + QSize(kDecorationWidth, kDecorationHeight));
    frame.moveCenter(available.center());
    // A window larger than the screen (its least size) keeps its title bar on the screen.
    return {std::max(frame.left(), available.left()), std::max(frame.top(), available.top())};
}

QString TMainForm::PageSizeConditions() const
{
    // What the pages' size follows: this build of the program, Qt and its style, the screen's
    // resolution, and the window's font as it draws (a text measured with it, so that another
    // face, size or spacing tells).
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QFontMetrics metrics(font());
    return QStringLiteral("program %1 %2; Qt %3; style %4; screen %5 %6; font %7 %8")
        .arg(program.lastModified().toMSecsSinceEpoch())
        .arg(program.size())
        .arg(QLatin1String(qVersion()), style()->name())
        .arg(screen != nullptr ? screen->logicalDotsPerInch() : 0.0, 0, 'g', 10)
        .arg(screen != nullptr ? screen->devicePixelRatio() : 1.0, 0, 'g', 10)
        .arg(metrics.horizontalAdvance(QStringLiteral("Расход Q1, м³/ч 0123456789")))
        .arg(metrics.height());
}

std::optional<QSize> TMainForm::KeptPageSize(const QString& conditions) const
{
    // "WIDTH HEIGHT CONDITIONS", as RememberPageSize writes it.
    const std::string kept =
        platform::RegistryStore::CurrentUser().ReadString(kRegistryKey, kPageSizeValue, "");
    const size_t first = kept.find(' ');
    const size_t second = first == std::string::npos ? std::string::npos : kept.find(' ', first + 1);
    if (second == std::string::npos || QString::fromStdString(kept.substr(second + 1)) != conditions)
        return std::nullopt;
    int width = 0;
    int height = 0;
    const char* text = kept.data();
    const auto w = std::from_chars(text, text + first, width);
    const auto h = std::from_chars(text + first + 1, text + second, height);
    if (w.ec != std::errc() || w.ptr != text + first || h.ec != std::errc() || h.ptr != text + second ||
        width < 1 || height < 1 || width > kLargestKeptPageSide || height > kLargestKeptPageSide)
        return std::nullopt;
    return QSize(width, height);
}

void TMainForm::KeepPageSize(const QSize& largestPage, const QString& conditions)
{
    // Only a change is written (every write of the settings flushes them to the disk).
    const std::string value = std::to_string(largestPage.width()) + ' ' + std::to_string(largestPage.height()) +
                              ' ' + conditions.toStdString();
    auto store = platform::RegistryStore::CurrentUser();
    if (store.ReadString(kRegistryKey, kPageSizeValue, "") != value)
        store.WriteString(kRegistryKey, kPageSizeValue, value); // not kept: measured again next time
}

void TMainForm::PlaceFirstTime()
{
    // The largest page as the last start measured it under the same conditions; otherwise it is
    // measured now, its pages built, and kept for the next start.
    const QString conditions = PageSizeConditions();
    std::optional<QSize> largest = KeptPageSize(conditions);
    pageSizeToConfirm_ = largest.has_value();
    if (!largest) {
        largest = frame_->LargestPageSize();
        KeepPageSize(*largest, conditions);
    }
    PlaceFor(*largest);
}

void TMainForm::PlaceFor(const QSize& largestPage)
{
    // The widest page whole, or at least the designed size (widened by what the tree needs
    // beyond its designed width), within the screen.
    const QSize pages = frame_->PagesSizeHint(largestPage);
    const int workHeight = WorkPanel->layout()->itemAt(0)->sizeHint().height() + pages.height();
    const int treeGrowth = std::max(0, frame_->TreeWidthHint() - TDax_Frame::kDesignTreeWidth);
    const QSize wanted(std::max(kClientWidth + treeGrowth, pages.width()),
                       std::max(kClientHeight, workHeight + Splitter1->handleWidth() + kConsoleHeight) +
                           menuBar()->sizeHint().height());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), wanted);
    resize(FirstSize(wanted, available));
    const int menu = menuBar()->sizeHint().height();
    Splitter1->setSizes({height() - menu - kConsoleHeight, kConsoleHeight});
    move(FirstPosition(size(), available));
    placedPage_ = largestPage;
    placedSize_ = size();
}

void TMainForm::ConfirmPageSizeAfterPainting(const QObject* watched, const QEvent* event)
{
    // The console is painted with the rest of the window's first picture: once that is done,
    // the pages the kept size stood for are built and measured.
    if (!pageSizeToConfirm_ || watched != ConsoleMemo->viewport() || event->type() != QEvent::Paint)
        return;
    pageSizeToConfirm_ = false;
    QTimer::singleShot(0, this, GuardedSlot([this] { ConfirmPageSize(); }));
}

void TMainForm::ConfirmPageSize()
{
    if (closed_)
        return;
    const QSize measured = frame_->LargestPageSize();
    if (measured == placedPage_)
        return;
    // Something the conditions do not name changed the pages: the size measured now is kept,
    // and shown too while the window still has the size it was given.
    KeepPageSize(measured, PageSizeConditions());
    if (size() == placedSize_ && !isMaximized() && !isFullScreen())
        PlaceFor(measured);
}
