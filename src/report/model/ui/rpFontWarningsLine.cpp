/*
 * Fits the font warnings line to a label's width and refits it when that width changes.
 * FittedFontWarningsLine works out the label's free width and hands ReportFontWarningsLine a test
 * of whether a text fits in it; RefitOnResize attaches a resize watcher to the label.
 */
#include "rpFontWarningsLine.h"

#include "report/model/rpFontResolver.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace {

// Refits a label's line when its width changes.
class ResizeWatcher : public QObject {
public:
    // Parented to the label, so the watcher is destroyed with it.
    ResizeWatcher(QLabel& label, std::function<void()> refit) : QObject(&label), refit_(std::move(refit)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            // Only a change of width refits; a height-only resize keeps the line, and an empty
            // refit is ignored.
            if (resize->size().width() != resize->oldSize().width() && refit_)
                refit_();
        }
        // The event goes on to the label, never consumed here.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> refit_;
};

} // namespace

QString FittedFontWarningsLine(const QLabel& label)
{
    const QFontMetrics metrics(label.font());
    // QLabel's own indent where none is set: half an "x" beside a frame.
    const int indent = label.indent() >= 0 ? label.indent()
                                           : (label.frameWidth() > 0 ? metrics.horizontalAdvance(u'x') / 2 : 0);
    // For example, contents 200 wide, margin 4 and indent 6 leave 200 - 8 - 6 = 186.
    const int width = label.contentsRect().width() - 2 * label.margin() - indent;
    // A label not yet laid out has no width, so it gets the whole line.
    if (width <= 0)
        return ReportFontWarningsLine();
    return ReportFontWarningsLine([&](const QString& text) { return metrics.horizontalAdvance(text) <= width; });
}

void RefitOnResize(QLabel& label, std::function<void()> refit)
{
    label.installEventFilter(new ResizeWatcher(label, std::move(refit)));
}
