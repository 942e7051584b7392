#pragma once

#include "FrameSupport.h"
#include "comm/TcpChanel.h"

class FrameMessageLabel;
class QComboBox;
class QLineEdit;
class QSpinBox;

// Edits the TCP channel's settings; OK writes what is shown and the next open uses it. A port
// or a time-out that is not a number in its range is refused with a message and cannot be
// taken.
class TTcpChanelFrame : public TChanelSettingsFrame {
public:
    static const char* const kPortMessage;
    static const char* const kTimeoutMessage;

    explicit TTcpChanelFrame(TTcpChanelParams* params, QWidget* parent = nullptr);

    void LoadFromParams();
    bool Apply() override;

private:
    void IP_AddressChange(const QString& text);
    void IP_PortChange(const QString& text);
    void NetAddressChange(int value);
    void TcpTimeoutChange(const QString& text);
    void ShowMessages();

    TTcpChanelParams* target_; // the channel's own settings, written by Apply; not owned
    TTcpChanelParams edited_;  // what the frame shows and the user changes
    TTcpChanelParams* params_; // the edited copy; null without the channel's settings
    QComboBox* IP_Address;
    QLineEdit* IP_Port;
    QSpinBox* NetAddress;
    QLineEdit* TcpTimeout;
    FrameMessageLabel* message_;
    bool portRefused_ = false;
    bool timeoutRefused_ = false;
};
