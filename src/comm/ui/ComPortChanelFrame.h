#pragma once

#include "FrameSupport.h"
#include "comm/ComPortChanel.h"

#include <QComboBox>
#include <QWidget>

class FrameMessageLabel;
class QSpinBox;

// A port combo box whose list is read anew from the system each time it drops down.
class PortComboBox : public QComboBox {
public:
    explicit PortComboBox(QWidget* parent = nullptr);
    void showPopup() override;
    // Replaces the items with the serial ports found now, keeping the typed text.
    void RefillPorts();
};

// Edits the serial channel's settings; OK writes what is shown and the next open uses it. A
// speed that is not one of the port's speeds is refused with a message and cannot be taken.
class TComPortChanelFrame : public TChanelSettingsFrame {
public:
    static const char* const kSpeedMessage;

    explicit TComPortChanelFrame(TComPortChanelParams* params, QWidget* parent = nullptr);

    void LoadFromParams();
    bool Apply() override;

private:
    void ComPortComboChange(const QString& text);
    void PortSpeedChange(const QString& text);
    void NetAddressChange(int value);

    TComPortChanelParams* target_; // the channel's own settings, written by Apply; not owned
    TComPortChanelParams edited_;  // what the frame shows and the user changes
    TComPortChanelParams* params_; // the edited copy; null without the channel's settings
    bool speedRefused_ = false;
    PortComboBox* ComPortCombo;
    QComboBox* PortSpeed;
    QSpinBox* NetAddress;
    FrameMessageLabel* message_;
};
