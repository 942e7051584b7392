// The user of ProgramStartTest inside the real daxconfig: a Qt generic plugin, which the
// program's own QApplication loads at start-up when QT_QPA_GENERIC_PLUGINS names it, so the
// program is started, linked and set up exactly as a user starts it. It knows the program only
// through Qt (object names and class names), never through its code. Once the main window
// shows it presses "Открыть", waits until the page shown has been read (its fields show the
// instrument's values) and closes the window; what it saw goes, one line each, to the file
// named by DAX_START_DRIVER_REPORT. Any other window that shows (a question, an error box) is
// written down and the run ends there.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

class StartDriver : public QObject {
public:
    explicit StartDriver(QObject* parent) : QObject(parent)
    {
        connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
        tick_.start(50);
        clock_.start();
        Note(QStringLiteral("loaded"));
    }

private:
    enum class Step { Window, Opening, Reading, Closing, Done };

    // Bounds only a program that stops answering (a busy machine takes seconds, not minutes).
    static constexpr qint64 kStepBoundMs = 120000;

    static void Note(const QString& line)
    {
        QFile report(qEnvironmentVariable("DAX_START_DRIVER_REPORT"));
        if (report.fileName().isEmpty() || !report.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
        report.write((line + QLatin1Char('\n')).toUtf8());
    }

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

    void Finish(const QString& line)
    {
        Note(line);
        Next(Step::Closing);
        if (window_)
            window_->close();
        else
            QApplication::exit(3);
    }

    void Tick()
    {
        if (step_ == Step::Done)
            return;
        // A window the run did not ask for: named, and the run ends with it.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("TMainForm") || !top->isVisible() || !top->isWindow() || top->inherits("QMenu"))
                continue;
            if (top->inherits("QToolTip") || top->windowType() == Qt::ToolTip || top->windowType() == Qt::Popup)
                continue;
            QString text = top->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(top))
                text += QStringLiteral(": ") + box->text();
            Note(QStringLiteral("window shown: %1 %2").arg(QString::fromLatin1(top->metaObject()->className()), text));
            top->close();
            if (step_ != Step::Closing)
                Finish(QStringLiteral("ended early"));
        }
        if (step_ != Step::Closing && clock_.elapsed() > kStepBoundMs)
            return Finish(QStringLiteral("no progress at step %1").arg(static_cast<int>(step_)));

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
                Next(Step::Reading);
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
        case Step::Closing:
        case Step::Done:
            break;
        }
    }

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
