#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QFormLayout;
class QSpinBox;
class QWidget;

// What the channel settings frames share.

// A whole decimal number in minimum..maximum, blanks around allowed; none otherwise.
std::optional<int32_t> StrictNumber(const QString& text, int32_t minimum, int32_t maximum);

// The frame's line for refused input: hidden while every field is valid.
class FrameMessageLabel : public QLabel {
public:
    explicit FrameMessageLabel(QWidget* parent);
    // Shows the text, or hides the line when the text is empty.
    void Show(const QString& text);
};

// A settings frame's form layout with labels aligned the same way in every frame.
QFormLayout* MakeFrameLayout(QWidget* frame);

// The refusal of a network address that is not a number 0..kMaxNetAddr.
extern const char* const kNetAddressMessage;

// The "Сетевой адрес" field: a keystroke it cannot take, or a text it cannot take when editing
// ends, is refused in words at the field (the text it cannot take leaves it blank).
QSpinBox* MakeNetAddressEdit(QWidget* parent);
// Whether the field holds an address OK may take; when not, the refusal is said again at the
// field and the field takes the focus.
bool NetAddressTaken(QSpinBox* edit);

// A channel's settings frame. It edits a copy of the channel's settings: they reach the channel
// only when the dialog closes with OK, and a dialog closed otherwise leaves them as they were.
class TChanelSettingsFrame : public QWidget {
public:
    using QWidget::QWidget;

    // Writes what the frame shows into the channel's settings. A field that shows a refusal
    // cannot be taken: false, nothing written, and the focus on that field.
    virtual bool Apply() = 0;
};
