// The user of ProgramStartTest and of the appmemory benchmark inside the real daxconfig: a Qt
// generic plugin, which the program's own QApplication loads at start-up when
// QT_QPA_GENERIC_PLUGINS names it, so the program is started, linked and set up exactly as a
// user starts it. It knows the program only through Qt (object names, window texts and class
// names), never through its code. What it saw goes, one line each, to the file named by
// DAX_START_DRIVER_REPORT. DAX_START_DRIVER_PLAN says what it does (words separated by blanks,
// the first naming the plan):
//
//   page (or nothing): once the main window shows, press "Открыть", wait until the page shown
//     has been read (its fields show the instrument's values) and close the window. Any other
//     window that shows (a question, an error box) is written down and the run ends there.
//   report [NAME=VALUE]... [device-pages] [all-pages] [print] [prints=N] [exports=F,...]: press "Открыть",
//     read everything ("Считать параметры", OK in its dialog; with device-pages, then every page of
//     the page tree chosen in turn, as a user clicks through them, each shown a second, and the
//     resident memory noted "with every device page visited"), then "Отчет": in the settings dialog each control
//     named is set (a check box to 0 or 1, a list to the item of that index) before OK; once the
//     preview holds its pages and has been painted a while (with all-pages, after every page has
//     been shown in turn with "Следующая"; with print, after the preview's print button,
//     "Печать в файл" ticked and OK in the print dialog, and the file "printed-1.pdf" beside the
//     report file chosen, once that file is written; with prints=N, N times, into
//     "printed-1.pdf" to "printed-N.pdf"; with exports=F,..., after the prints each export in
//     turn from the preview's export menu, F one of pdf, html, xlsx and rtf, as a user makes it:
//     OK in its options window, the file "exported-K.F" beside the report file chosen, once that
//     file is written), note the pages and the resident memory, close the preview and, once the
//     main window has been alone a while, the window. The resident memory is noted at each step:
//     the preview built ("resident with the preview built"), every page shown ("... with every
//     page shown"), the print dialog open ("... with the print dialog K"), the file chosen in the
//     file dialog ("... with the file dialog K"), each print written ("... after print K"), each
//     export's options window open ("... with the export dialog K"), its file chosen ("... with
//     the export file dialog K"), each export written ("... after export K") and the preview
//     closed ("... after the preview closed"); after each print and export, the peak of its own
//     ("resident at the peak of print K", "... of export K").
//   channels: press "Открыть", read everything, show "Каналы измерения" and note, once it has been
//     read again by the program's poll and laid out, each control of the page that is cut
//     (narrower than what it holds needs, or reaching past the visible part of the page),
//     whether the page scrolls sideways, and what its state lists show; then close the window.
//   placement: watch the windows the program shows as it places them: a window it places on the
//     screen carries its "FrameWatcher" until it has stood whole a while or its user has taken it
//     (moved or resized it, or worked in it). "placing: TITLE" is noted when such a window shows,
//     "placed: TITLE" when its placement is over. Nothing is pressed; the program runs until it
//     is ended. placement held: as a machine too busy to run the program does, the first window
//     the program places is held from the moment it is shown ("held: TITLE" noted) until a file
//     "release" shows beside the report file (a minute at most, "released" noted): the window
//     manager frames and moves the window meanwhile, and the program learns it all at once.
//     placement held-whole: the same, but from the moment the window stands framed and whole on
//     its screen and the program has looked at it so (asked to paint it, as the window system
//     does) while it still places it ("held whole: TITLE" noted): what the window manager does
//     meanwhile comes to a window the program has seen whole. First, once the window is shown,
//     the program is held until the window manager has framed it where the program asked
//     ("framed: TITLE" noted), as a machine too busy to run the program meanwhile holds it:
//     the window manager's own passing places while it frames a window are none the program
//     looks at. Then the driver looks at the window before the program does, at every event
//     that makes the program look at it (its moves, resizes, painting and activation, and any
//     timer's tick: the program's watch of it ticks on one), so that the program never sees it
//     whole unheld.
//
// In every plan an error box ends the run; where the plan reads everything, the resident memory
// after the read and at its peak so far, as the run ends, are noted ("resident ...: N kB").

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMargins>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {

// A size in kilobytes of /proc/self/status ("VmRSS:", "VmHWM:"); 0 where the system does not tell.
qint64 StatusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QByteArray name(field);
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

class StartDriver : public QObject {
public:
    explicit StartDriver(QObject* parent) : QObject(parent)
    {
        const QStringList words =
            qEnvironmentVariable("DAX_START_DRIVER_PLAN").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        plan_ = words.value(0, QStringLiteral("page"));
        for (const QString& word : words.mid(1)) {
            if (word == QStringLiteral("all-pages"))
                allPages_ = true;
            else if (word == QStringLiteral("device-pages"))
                devicePages_ = true;
            else if (word == QStringLiteral("print"))
                prints_ = std::max(prints_, 1);
            else if (word.startsWith(QStringLiteral("prints=")))
                prints_ = std::max(prints_, word.section(QLatin1Char('='), 1).toInt());
            else if (word.startsWith(QStringLiteral("exports=")))
                exports_ = word.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
            else if (word == QStringLiteral("held"))
                qApp->installEventFilter(this);
            else if (word == QStringLiteral("held-whole")) {
                holdWhole_ = true;
                qApp->installEventFilter(this);
            }
            else if (word.contains(QLatin1Char('=')))
                settings_.insert(word.section(QLatin1Char('='), 0, 0), word.section(QLatin1Char('='), 1).toInt());
        }
        connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
        tick_.start(50);
        clock_.start();
        Note(QStringLiteral("loaded"));
    }

protected:
    // The first window the program places, shown: held once the window system has it (plan
    // placement held).
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (holdWhole_) {
            auto* shown = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Show && !framing_ && shown != nullptr && shown->isWindow() &&
                shown->findChild<QObject*>(QStringLiteral("FrameWatcher"), Qt::FindDirectChildrenOnly) != nullptr) {
                framing_ = true;
                QTimer::singleShot(0, this, [window = QPointer<QWidget>(shown)] { AwaitFrame(window); });
            }
            HoldOnceSeenWhole(watched, event);
            return false;
        }
        auto* window = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && !held_ && window != nullptr && window->isWindow() &&
            window->findChild<QObject*>(QStringLiteral("FrameWatcher"), Qt::FindDirectChildrenOnly) != nullptr) {
            held_ = true;
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [title = window->windowTitle()] { Hold(title); });
        }
        return false;
    }

private:
    static void Hold(const QString& title, const QString& what = QStringLiteral("held"))
    {
        Note(QStringLiteral("%1: %2").arg(what, title));
        const QString release = QFileInfo(qEnvironmentVariable("DAX_START_DRIVER_REPORT")).absolutePath() +
                                QStringLiteral("/release");
        QElapsedTimer held;
        held.start();
        while (!QFile::exists(release) && held.elapsed() < kHoldBoundMs)
            QThread::msleep(10);
        Note(QStringLiteral("released"));
    }

    enum class Step {
        Window,
        Opening,
        Reading,     // the page shown (plan page)
        ReadAll,     // the read-all dialog
        ReadingAll,  // its progress window
        Settle,      // after the read
        DevicePages, // every page of the page tree shown in turn
        Report,      // the report settings dialog
        Preview,     // the preview building and painting
        Print,       // the print dialog
        Export,      // an export's options window
        OutputFile,  // the file the pages are printed or exported into
        Writing,     // until that file is written
        PreviewGone, // the main window alone again, after the preview
        Channels,    // the measuring channels shown
        Closing,
        Done
    };

    // Bounds only a program that stops answering (a busy machine takes seconds, not minutes).
    static constexpr qint64 kStepBoundMs = 120000;
    static constexpr qint64 kSettleMs = 2000; // painting, and the read's last show
    static constexpr qint64 kPollMs = 3000;   // the program's poll of the page shown
    static constexpr qint64 kHoldBoundMs = 60000;
    static constexpr qint64 kPageShownMs = 1000; // each device page, as a user clicking through them

    static void Note(const QString& line)
    {
        QFile report(qEnvironmentVariable("DAX_START_DRIVER_REPORT"));
        if (report.fileName().isEmpty() || !report.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
        report.write((line + QLatin1Char('\n')).toUtf8());
    }

    static void NoteResident(const QString& when)
    {
        Note(QStringLiteral("resident %1: %2 kB").arg(when).arg(StatusKilobytes("VmRSS:")));
    }

    // The peak so far kept, and the system's count of it started again from what is resident
    // now: the peak of one step (a print, an export) is then told apart from the others.
    void StartPeak()
    {
        peakKilobytes_ = std::max(peakKilobytes_, StatusKilobytes("VmHWM:"));
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly))
            refs.write("5");
    }

    // The peak since the start, over every step.
    qint64 Peak() const { return std::max(peakKilobytes_, StatusKilobytes("VmHWM:")); }

    void Next(Step step)
    {
        step_ = step;
        clock_.restart();
    }

    // What the fields of the window's work area show: the values a read fills in.
    static QMap<QString, QString> Fields(QWidget* window)
    {
        QMap<QString, QString> fields;
        int unnamed = 0;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisible() || qobject_cast<QAbstractButton*>(widget) != nullptr ||
                qobject_cast<QPlainTextEdit*>(widget) != nullptr)
                continue;
            QString text;
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                text = edit->text();
            else if (auto* label = qobject_cast<QLabel*>(widget))
                text = label->text();
            else
                continue;
            const QString name = widget->objectName().isEmpty() ? QStringLiteral("#%1").arg(++unnamed)
                                                                : widget->objectName();
            fields.insert(QStringLiteral("%1 %2").arg(QString::fromLatin1(widget->metaObject()->className()), name),
                          text);
        }
        return fields;
    }

    // A top-level window of this object name that shows now.
    static QWidget* Shown(const QString& name)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == name)
                return top;
        return nullptr;
    }

    // A dialog that shows now with an OK button: each control named in settings set, then OK
    // pressed (posted, so that the dialog's own loop runs it).
    bool AnswerOk(const QMap<QString, int>& settings, const QString& okName = QStringLiteral("OkButton"))
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || qobject_cast<QDialog*>(top) == nullptr)
                continue;
            auto* ok = top->findChild<QPushButton*>(okName);
            if (ok == nullptr)
                continue;
            for (auto it = settings.begin(); it != settings.end(); ++it) {
                if (auto* check = top->findChild<QCheckBox*>(it.key()))
                    check->setChecked(it.value() != 0);
                else if (auto* list = top->findChild<QComboBox*>(it.key()))
                    list->setCurrentIndex(it.value());
                else
                    Note(QStringLiteral("no control %1 in %2").arg(it.key(), top->windowTitle()));
            }
            QMetaObject::invokeMethod(ok, &QAbstractButton::click, Qt::QueuedConnection);
            return true;
        }
        return false;
    }

    void Trigger(const char* actionName)
    {
        if (auto* action = window_->findChild<QAction*>(QString::fromLatin1(actionName)))
            QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        else
            Finish(QStringLiteral("no action %1").arg(QString::fromLatin1(actionName)));
    }

    void Finish(const QString& line)
    {
        if (plan_ != QStringLiteral("page"))
            Note(QStringLiteral("resident at the peak: %1 kB").arg(Peak()));
        Note(line);
        Next(Step::Closing);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != window_ && top->isVisible() && top->isWindow())
                top->close();
        if (window_)
            window_->close();
        else
            QApplication::exit(3);
    }

    // Windows the run did not ask for: named, and the run ends with them. The page plan asks for
    // none; the others for their dialogs, progress windows and the preview, so that only an
    // error box or a question ends them.
    bool UnaskedWindow()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == window_ || top->inherits("TMainForm") || !top->isVisible() || !top->isWindow() ||
                top->inherits("QMenu"))
                continue;
            if (top->inherits("QToolTip") || top->windowType() == Qt::ToolTip || top->windowType() == Qt::Popup)
                continue;
            auto* box = qobject_cast<QMessageBox*>(top);
            if (plan_ != QStringLiteral("page") && box == nullptr)
                continue;
            QString text = top->windowTitle();
            if (box)
                text += QStringLiteral(": ") + box->text();
            Note(QStringLiteral("window shown: %1 %2").arg(QString::fromLatin1(top->metaObject()->className()), text));
            top->close();
            if (step_ != Step::Closing) {
                Finish(QStringLiteral("ended early"));
                return true;
            }
        }
        return false;
    }

    // The measuring channels' controls as the page shows them: each one cut is named.
    void NoteChannels()
    {
        QWidget* pressure = window_->findChild<QWidget*>(QStringLiteral("PressureChanelGroupBox"));
        QScrollArea* scroll = nullptr;
        for (QWidget* up = pressure; up != nullptr && scroll == nullptr; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea*>(up);
        if (scroll == nullptr || scroll->widget() == nullptr)
            return Finish(QStringLiteral("no measuring channels page"));
        Note(QStringLiteral("window: %1 x %2").arg(window_->width()).arg(window_->height()));
        Note(QStringLiteral("scrolls sideways: %1")
                 .arg(scroll->horizontalScrollBar()->isVisible() ? QStringLiteral("yes") : QStringLiteral("no")));
        const QRect visible = scroll->viewport()->rect();
        int controls = 0;
        for (QWidget* widget : scroll->widget()->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QLabel*>(widget) || qobject_cast<QComboBox*>(widget) ||
                                 qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractButton*>(widget);
            if (!control || !widget->isVisibleTo(scroll->widget()))
                continue;
            ++controls;
            const QString name = widget->objectName().isEmpty()
                                     ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                                      Text(widget))
                                     : widget->objectName();
            const QRect place(widget->mapTo(scroll->viewport(), QPoint()), widget->size());
            const int needed = NeededWidth(widget);
            if (widget->width() < needed)
                Note(QStringLiteral("cut: %1 is %2 wide of the %3 it needs").arg(name).arg(widget->width()).arg(needed));
            if (place.right() > visible.right())
                Note(QStringLiteral("cut: %1 ends at %2 past the page's %3").arg(name).arg(place.right()).arg(visible.right()));
            if (auto* list = qobject_cast<QComboBox*>(widget); list && widget->objectName().contains(QStringLiteral("_Status")))
                Note(QStringLiteral("state: %1 = %2%3")
                         .arg(widget->objectName(), list->currentText(),
                              widget->styleSheet().isEmpty() ? QString() : QStringLiteral(" (") + widget->styleSheet() + QLatin1Char(')')));
        }
        Note(QStringLiteral("controls: %1").arg(controls));
        Finish(QStringLiteral("closing"));
    }

    // The width a control needs to show what it holds: a field (sized for its digits, not for
    // its hint) its text within its frame and margins, any other control its size hint.
    static int NeededWidth(QWidget* widget)
    {
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (edit == nullptr)
            return widget->sizeHint().width();
        constexpr int kLineEditMargin = 2; // on each side of the text, within the frame
        const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        const QMargins margins = edit->textMargins();
        return edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * (frame + kLineEditMargin) + margins.left() +
               margins.right();
    }

    static QString Text(QWidget* widget)
    {
        if (auto* label = qobject_cast<QLabel*>(widget))
            return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return button->text();
        return {};
    }

    // The windows being placed and those placed (plan placement).
    void NotePlacements()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isWindow() || !top->isVisible() || placed_.contains(top))
                continue;
            const bool placing = top->findChild<QObject*>(QStringLiteral("FrameWatcher"), Qt::FindDirectChildrenOnly);
            if (placing && !placing_.contains(top)) {
                placing_.insert(top);
                Note(QStringLiteral("placing: %1").arg(top->windowTitle()));
            } else if (!placing && placing_.contains(top)) {
                placing_.remove(top);
                placed_.insert(top);
                Note(QStringLiteral("placed: %1").arg(top->windowTitle()));
            }
        }
    }

    // Plan placement held-whole, the window just shown: the program is held until the window
    // manager has framed the window where the program asked for it (the X server tells the frame
    // and the place; a minute at most), so that the program learns the frame and the place at
    // once. Framing it, the window manager moves it through places of its own for a moment (the
    // client area at the screen's corner), which a program that looks meanwhile takes for a
    // place its user chose: the program then leaves the window be before it has stood whole,
    // which on any machine spoilt two runs in three.
    static void AwaitFrame(const QPointer<QWidget>& window)
    {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (window == nullptr || x11 == nullptr || x11->connection() == nullptr)
            return;
        xcb_connection_t* connection = x11->connection();
        const xcb_window_t id = static_cast<xcb_window_t>(window->winId());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const QPoint asked = window->geometry().topLeft();
        static const char kExtents[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof kExtents - 1, kExtents), nullptr);
        if (atom == nullptr)
            return;
        const xcb_atom_t extents = atom->atom;
        std::free(atom);
        xcb_flush(connection);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kHoldBoundMs) {
            QMargins frame;
            bool framed = false;
            if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
                    connection, xcb_get_property(connection, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr)) {
                if (xcb_get_property_value_length(reply) == 4 * 4) {
                    const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply));
                    frame = QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
                    framed = true;
                }
                std::free(reply);
            }
            QPoint place;
            if (xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
                    connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr)) {
                place = QPoint(reply->dst_x, reply->dst_y);
                std::free(reply);
            }
            if (framed && (place == asked || place == asked + QPoint(frame.left(), frame.top()))) {
                Note(QStringLiteral("framed: %1").arg(window->windowTitle()));
                return;
            }
            QThread::msleep(10);
        }
    }

    // Plan placement held-whole: an event on which the program may look at a window it places
    // (one of the window's own, or a timer's: the program's watch of the window ticks on one),
    // seen before the program sees it. Once such a window stands whole the program is made to
    // look at it now, and held if it still places it.
    void HoldOnceSeenWhole(QObject*, QEvent* event)
    {
        if (held_ || looking_)
            return;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::UpdateRequest:
        case QEvent::Paint:
        case QEvent::WindowActivate:
        case QEvent::Timer:
            break;
        default:
            return;
        }
        const auto placing = [](const QWidget* window) {
            return window->findChild<QObject*>(QStringLiteral("FrameWatcher"), Qt::FindDirectChildrenOnly) != nullptr;
        };
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isWindow() || !window->isVisible() || !placing(window) || !StandsWhole(*window))
                continue;
            looking_ = true;
            QEvent paint(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(window, &paint);
            looking_ = false;
            if (placing(window)) {
                held_ = true;
                qApp->removeEventFilter(this);
                Hold(window->windowTitle(), QStringLiteral("held whole"));
            }
            return;
        }
    }

    // Whether the window manager has framed the window and the frame stands whole within the
    // available area of the window's screen, as Qt last heard of it.
    static bool StandsWhole(const QWidget& window)
    {
        const QWindow* handle = window.windowHandle();
        return handle != nullptr && !handle->frameMargins().isNull() && window.screen() != nullptr &&
               window.screen()->availableGeometry().contains(handle->frameGeometry());
    }

    void Tick()
    {
        if (plan_ == QStringLiteral("placement"))
            return NotePlacements();
        if (step_ == Step::Done || UnaskedWindow())
            return;
        if (step_ != Step::Closing && clock_.elapsed() > kStepBoundMs) {
            QString detail;
            if (step_ == Step::Writing) {
                const QWidget* modal = QApplication::activeModalWidget();
                Note(QStringLiteral("beside it: %1")
                         .arg(QDir(QFileInfo(outputFile_).absolutePath()).entryList(QDir::Files).join(u' ')));
                detail = QStringLiteral(" (%1 %2, modal window: %3)")
                             .arg(outputFile_, QFileInfo::exists(outputFile_) ? QStringLiteral("written") : QStringLiteral("absent"),
                                  modal != nullptr ? QString::fromLatin1(modal->metaObject()->className()) + u' ' +
                                                         modal->objectName()
                                                   : QStringLiteral("none"));
            }
            return Finish(QStringLiteral("no progress at step %1").arg(static_cast<int>(step_)) + detail);
        }

        switch (step_) {
        case Step::Window:
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->inherits("TMainForm") && top->isVisible())
                    window_ = qobject_cast<QMainWindow*>(top);
            if (window_) {
                auto* open = window_->findChild<QPushButton*>(QStringLiteral("OpenPort"));
                if (open == nullptr || !open->isEnabled())
                    break;
                Note(QStringLiteral("window: %1").arg(window_->windowTitle()));
                Note(QStringLiteral("button: %1").arg(open->text()));
                before_ = Fields(window_);
                QMetaObject::invokeMethod(open, &QAbstractButton::click, Qt::QueuedConnection);
                Next(Step::Opening);
            }
            break;
        case Step::Opening: {
            auto* open = window_ ? window_->findChild<QPushButton*>(QStringLiteral("OpenPort")) : nullptr;
            if (open != nullptr && open->text() == QStringLiteral("Закрыть")) {
                Note(QStringLiteral("opened: %1").arg(open->text()));
                if (plan_ == QStringLiteral("page")) {
                    Next(Step::Reading);
                } else {
                    Trigger("ReadDataAction");
                    Next(Step::ReadAll);
                }
            }
            break;
        }
        case Step::Reading: {
            // Read once every field that changes has changed and stayed so for half a second.
            const QMap<QString, QString> now = Fields(window_);
            if (now != last_) {
                last_ = now;
                settled_.restart();
                break;
            }
            int changed = 0;
            for (auto it = now.begin(); it != now.end(); ++it)
                if (before_.value(it.key()) != it.value())
                    ++changed;
            if (changed == 0 || settled_.elapsed() < 500)
                break;
            for (auto it = now.begin(); it != now.end(); ++it)
                if (before_.value(it.key()) != it.value())
                    Note(QStringLiteral("read: %1 = %2").arg(it.key(), it.value()));
            Finish(QStringLiteral("closing"));
            break;
        }
        case Step::ReadAll:
            if (AnswerOk({})) {
                readAllSeen_ = false;
                Next(Step::ReadingAll);
            }
            break;
        case Step::ReadingAll:
            // Its progress window shows while the read runs and goes when it is done.
            if (Shown(QStringLiteral("ReadAllInteractForm")) != nullptr)
                readAllSeen_ = true;
            else if (readAllSeen_)
                Next(Step::Settle);
            break;
        case Step::Settle:
            if (clock_.elapsed() < kSettleMs)
                break;
            Note(QStringLiteral("read everything"));
            NoteResident(QStringLiteral("after the read"));
            if (plan_ == QStringLiteral("report") && devicePages_) {
                Next(Step::DevicePages);
            } else if (plan_ == QStringLiteral("report")) {
                Trigger("ReportAction");
                Next(Step::Report);
            } else if (plan_ == QStringLiteral("channels")) {
                ShowChannels();
            } else {
                Finish(QStringLiteral("no plan %1").arg(plan_));
            }
            break;
        case Step::DevicePages: {
            if (clock_.elapsed() < kPageShownMs)
                break;
            auto* tree = window_->findChild<QTreeWidget*>(QStringLiteral("SelectTree"));
            if (tree == nullptr)
                return Finish(QStringLiteral("no page tree"));
            QTreeWidgetItemIterator it(tree);
            for (int k = 0; *it != nullptr && k < pagesVisited_; ++k)
                ++it;
            if (*it != nullptr) {
                tree->setCurrentItem(*it);
                ++pagesVisited_;
                clock_.restart();
                break;
            }
            Note(QStringLiteral("device pages visited: %1").arg(pagesVisited_));
            NoteResident(QStringLiteral("with every device page visited"));
            Trigger("ReportAction");
            Next(Step::Report);
            break;
        }
        case Step::Report:
            if (AnswerOk(settings_))
                Next(Step::Preview);
            break;
        case Step::Preview: {
            QWidget* preview = Shown(QStringLiteral("TrpPreviewForm"));
            auto* pages = preview ? preview->findChild<QLabel*>(QStringLiteral("StatusPanel0")) : nullptr;
            // "Страница 1 из N" once the run has ended; the first pass counts its pages.
            static const QRegularExpression kPageOf(QStringLiteral("^\\D+ \\d+ \\D+ (\\d+)$"));
            const QRegularExpressionMatch match = pages ? kPageOf.match(pages->text()) : QRegularExpressionMatch();
            if (!match.hasMatch() || pages->text() != pagesText_) {
                pagesText_ = pages ? pages->text() : QString();
                clock_.restart();
                break;
            }
            if (clock_.elapsed() < kSettleMs)
                break;
            const int count = match.captured(1).toInt();
            NoteResident(QStringLiteral("with the preview built"));
            auto* next = preview->findChild<QAction*>(QStringLiteral("NextB"));
            for (int page = 1; allPages_ && next != nullptr && page < count; ++page) {
                next->trigger();
                QApplication::processEvents();
            }
            if (allPages_)
                NoteResident(QStringLiteral("with every page shown"));
            pages_ = count;
            if (printed_ < prints_)
                return PrintAgain(preview);
            AfterPrints(preview);
            break;
        }
        case Step::Print:
            if (Shown(QStringLiteral("TrpPrintDialog")) != nullptr && !dialogNoted_) {
                dialogNoted_ = true;
                NoteResident(QStringLiteral("with the print dialog %1").arg(printed_ + 1));
            }
            if (AnswerOk({{QStringLiteral("FileCB"), 1}}, QStringLiteral("OkB")))
                Next(Step::OutputFile);
            break;
        case Step::Export:
            if (!dialogNoted_ && QApplication::activeModalWidget() != nullptr &&
                QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("OkB")) != nullptr) {
                dialogNoted_ = true;
                NoteResident(QStringLiteral("with the export dialog %1").arg(exported_ + 1));
            }
            if (dialogNoted_ && AnswerOk({}, QStringLiteral("OkB")))
                Next(Step::OutputFile);
            break;
        case Step::OutputFile: {
            // The file printed into or exported into, beside the report file.
            const QString folder = QFileInfo(qEnvironmentVariable("DAX_START_DRIVER_REPORT")).absolutePath();
            outputFile_ = exporting_ ? folder + QStringLiteral("/exported-%1.%2").arg(exported_ + 1).arg(exports_.value(exported_))
                                     : folder + QStringLiteral("/printed-%1.pdf").arg(printed_ + 1);
            const QString when = exporting_ ? QStringLiteral("with the export file dialog %1").arg(exported_ + 1)
                                            : QStringLiteral("with the file dialog %1").arg(printed_ + 1);
            if (ChooseFile(outputFile_, when))
                Next(Step::Writing);
            break;
        }
        case Step::Writing: {
            // Written once the file is there and no window of the printing or the export shows
            // (the preview itself may be modal), for a while; a file that never comes ends the
            // run at the step's bound.
            if (!QFileInfo::exists(outputFile_) ||
                (QApplication::activeModalWidget() != nullptr &&
                 QApplication::activeModalWidget() != Shown(QStringLiteral("TrpPreviewForm")))) {
                settled_.restart();
                break;
            }
            if (settled_.elapsed() < kSettleMs)
                break;
            const qint64 bytes = QFileInfo(outputFile_).size();
            const QString step = exporting_ ? QStringLiteral("export %1").arg(++exported_) : QStringLiteral("print %1").arg(++printed_);
            if (exporting_)
                Note(QStringLiteral("exported %1: %2 %3 bytes").arg(exported_).arg(exports_.value(exported_ - 1)).arg(bytes));
            else
                Note(QStringLiteral("printed: %1 bytes").arg(bytes));
            NoteResident(QStringLiteral("after %1").arg(step));
            Note(QStringLiteral("resident at the peak of %1: %2 kB").arg(step).arg(StatusKilobytes("VmHWM:")));
            if (QWidget* preview = Shown(QStringLiteral("TrpPreviewForm"))) {
                if (printed_ < prints_)
                    return PrintAgain(preview);
                return AfterPrints(preview);
            }
            ClosePreview();
            break;
        }
        case Step::PreviewGone:
            if (clock_.elapsed() < kSettleMs)
                break;
            NoteResident(QStringLiteral("after the preview closed"));
            Finish(QStringLiteral("closing"));
            break;
        case Step::Channels:
            // Shown, then read again by the program's 3-second poll of the page shown.
            if (clock_.elapsed() >= kPollMs + kSettleMs)
                NoteChannels();
            break;
        case Step::Closing:
        case Step::Done:
            break;
        }
    }

    // The preview's print button pressed; the print dialog comes next.
    void PrintAgain(QWidget* preview)
    {
        auto* print = preview->findChild<QAction*>(QStringLiteral("PrintB"));
        if (print == nullptr)
            return Finish(QStringLiteral("no print button"));
        dialogNoted_ = false;
        StartPeak();
        QMetaObject::invokeMethod(print, &QAction::trigger, Qt::QueuedConnection);
        Next(Step::Print);
    }

    // The file dialog that shows now given `file`: typed into its name field, as a user types it
    // (the dialog keeps its proposed name where the file is only selected), and accepted once
    // the dialog holds it, with the memory noted `when`. False while no such dialog shows.
    bool ChooseFile(const QString& file, const QString& when)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* files = qobject_cast<QFileDialog*>(top);
            if (files == nullptr || !files->isVisible())
                continue;
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(file);
            else
                files->selectFile(file);
            if (files->selectedFiles().value(0) != file)
                return false;
            NoteResident(when);
            QMetaObject::invokeMethod(files, &QDialog::accept, Qt::QueuedConnection);
            return true;
        }
        return false;
    }

    // The next export from the preview's export menu (the item whose text names the format), or,
    // when every export is made, the preview closed.
    void AfterPrints(QWidget* preview)
    {
        if (exported_ >= exports_.size())
            return ClosePreview();
        static const QMap<QString, QString> kMenuWords = {{QStringLiteral("pdf"), QStringLiteral("PDF")},
                                                         {QStringLiteral("html"), QStringLiteral("HTML")},
                                                         {QStringLiteral("xlsx"), QStringLiteral("XLSX")},
                                                         {QStringLiteral("rtf"), QStringLiteral("Word")}};
        const QString format = exports_.value(exported_);
        auto* menu = preview->findChild<QMenu*>(QStringLiteral("ExportPopup"));
        QAction* chosen = nullptr;
        for (QAction* action : menu != nullptr ? menu->actions() : QList<QAction*>())
            if (kMenuWords.contains(format) && action->text().contains(kMenuWords.value(format)))
                chosen = action;
        if (chosen == nullptr)
            return Finish(QStringLiteral("no export %1").arg(format));
        dialogNoted_ = false;
        exporting_ = true;
        StartPeak();
        QMetaObject::invokeMethod(chosen, &QAction::trigger, Qt::QueuedConnection);
        Next(Step::Export);
    }

    // The pages and the memory noted with the preview open, then the preview closed, and once
    // the main window has been alone a while, the memory noted again and the window closed.
    void ClosePreview()
    {
        Note(QStringLiteral("pages: %1").arg(pages_));
        NoteResident(QStringLiteral("with the preview"));
        if (QWidget* preview = Shown(QStringLiteral("TrpPreviewForm")))
            preview->close();
        Next(Step::PreviewGone);
    }

    // The page "Каналы измерения" chosen in the page tree, as a user clicks it.
    void ShowChannels()
    {
        auto* tree = window_->findChild<QTreeWidget*>(QStringLiteral("SelectTree"));
        const QList<QTreeWidgetItem*> items =
            tree ? tree->findItems(QStringLiteral("Каналы измерения"), Qt::MatchExactly | Qt::MatchRecursive)
                 : QList<QTreeWidgetItem*>();
        if (items.isEmpty())
            return Finish(QStringLiteral("no page \"Изм. Каналы\""));
        tree->setCurrentItem(items.front());
        Next(Step::Channels);
    }

    QString plan_;
    QMap<QString, int> settings_; // the report settings dialog's controls to set
    bool allPages_ = false;
    bool devicePages_ = false; // every page of the page tree shown before the report
    int pagesVisited_ = 0;     // and how many of them have been
    int prints_ = 0;       // how many times the report is printed
    int printed_ = 0;      // and how many times it has been
    QStringList exports_;  // the exports to make after the prints, by format
    int exported_ = 0;     // and how many have been made
    bool exporting_ = false; // the file being written is an export's, not a print's
    QString outputFile_;     // the file printed or exported into last
    qint64 peakKilobytes_ = 0; // the peak before the system's count was last started again
    bool dialogNoted_ = false;
    int pages_ = 0;
    QSet<QWidget*> placing_; // windows the program is placing (plan placement)
    QSet<QWidget*> placed_;  // and those it has placed
    bool held_ = false;      // a window has been held (plan placement held or held-whole)
    bool holdWhole_ = false; // hold it once it stands whole (plan placement held-whole)
    bool looking_ = false;   // the program is being made to look at the window (held-whole)
    bool framing_ = false;   // the program waits for the window manager to frame it (held-whole)
    bool readAllSeen_ = false;
    QString pagesText_;
    QPointer<QMainWindow> window_;
    Step step_ = Step::Window;
    QMap<QString, QString> before_;
    QMap<QString, QString> last_;
    QElapsedTimer settled_;
    QTimer tick_;
    QElapsedTimer clock_;
};

} // namespace

class StartDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "startdriver.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        if (key.compare(QStringLiteral("daxstartdriver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new StartDriver(nullptr);
    }
};

#include "StartDriver.moc"
