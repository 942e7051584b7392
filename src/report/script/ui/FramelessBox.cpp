/*
 * Raises a frameless box each time it becomes the active window, through an event filter object
 * owned by the box and found again by its object name.
 */
#include "FramelessBox.h"

#include <QEvent>
#include <QWidget>

namespace {

const QString kWatchName = QStringLiteral("FramelessBoxRaiser");

// Watches its box's activation; a child of the box, gone with it.
class Raiser : public QObject {
public:
    explicit Raiser(QWidget& box) : QObject(&box), box_(box)
    {
        setObjectName(kWatchName);
        box.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &box_ && event->type() == QEvent::ActivationChange && box_.isActiveWindow()
            && box_.windowFlags().testFlag(Qt::FramelessWindowHint))
            box_.raise();
        return false;
    }

private:
    QWidget& box_;
};

} // namespace

void RaiseFramelessBoxWhenActive(QWidget& box)
{
    // Looking among direct children for that name keeps repeat calls from installing a second
    // filter.
    if (box.findChild<QObject*>(kWatchName, Qt::FindDirectChildrenOnly) == nullptr)
        new Raiser(box);
}

