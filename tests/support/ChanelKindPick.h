#pragma once

// Chooses a channel kind in the channel dialog as the user does: the list's entry, then the
// activation that makes the dialog show the kind's frame.

#include <QComboBox>
#include <QString>
#include <QWidget>

inline void PickChanelKind(QWidget& dialog, int index)
{
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("ChanelComboBox"));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
