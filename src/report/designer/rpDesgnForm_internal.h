#pragma once

// What the designer window's units share: the coordinates panel of its status bar, and the
// text each tool bar box was last given to show.

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

class TrpComponent;
class TrpDesignerForm;

// The coordinates panel of the status bar: up to three texts with the position and size
// images before the first two.
class TrpStatusPanel : public QWidget {
public:
    explicit TrpStatusPanel(TrpDesignerForm* form);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TrpDesignerForm* form_;
};


// The property of a tool bar box holding the text the window gave it to show (the object's
// font, size, frame width or style): Return over that text, however the value was rounded for
// it, or the entry shown taken again from the list, is no change.
inline constexpr const char* kShownTextProperty = "shownText";
