#pragma once

#include "FrameSupport.h"
#include "comm/GprsChanel.h"

#include <QFutureWatcher>
#include <QStringList>

#include <optional>

#include <string>
#include <vector>

class FrameMessageLabel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Edits the GPRS channel's settings; OK writes what is shown and the next open uses it. A port
// or a time-out that is not a number in its range is refused with a message and cannot be
// taken. "Обновить" asks the relay server for the device IDs it knows on a worker of the thread
// pool, so the window stays responsive while the server is slow to answer.
class TGprsChanelFrame : public TChanelSettingsFrame {
    Q_OBJECT

public:
    // Said under the device ID after a refresh the server answered: how many IDs it knows.
    static const char* const kDeviceCountFormat;

    explicit TGprsChanelFrame(TGprsChanelParams* params, QWidget* parent = nullptr);
    ~TGprsChanelFrame() override;

    void LoadFromParams();
    bool Apply() override;
    // True while a device-ID refresh is under way.
    bool Refreshing() const;

    // What one refresh found: the device IDs, or none and why the server could not be asked.
    struct RefreshAnswer {
        std::optional<QStringList> ids;
        QString failure;
    };

signals:
    // The device-ID list was filled or emptied by a refresh.
    void DeviceListRefreshed();

private:
    void GPRSChanelChange(int index);
    void IPAddressChange(const QString& text);
    void IPDataPortChange(const QString& text);
    void DeviceIDChange(const QString& text);
    void GprsTimeoutChange(const QString& text);
    void RefreshIDClick();
    void RefreshFinished();
    // Fills the device-ID list; a box left empty takes the first ID of the list.
    void SetDeviceList(const QStringList& ids);
    // The line under the device ID: the count of the last refresh; hidden when empty.
    void ShowDeviceCount(const QString& text);
    void ShowMessages();

    TGprsChanelParams* target_; // the channel's own settings, written by Apply; not owned
    TGprsChanelParams edited_;  // what the frame shows and the user changes
    TGprsChanelParams* params_; // the edited copy; null without the channel's settings
    QComboBox* GPRSChanel;
    QComboBox* IPAddress;
    QLineEdit* IPDataPort;
    QComboBox* DeviceID;
    QLineEdit* GprsTimeout;
    QPushButton* RefreshID;
    QLabel* DeviceCount;
    FrameMessageLabel* message_;
    bool portRefused_ = false;
    bool timeoutRefused_ = false;
    QFutureWatcher<RefreshAnswer> refresh_;
    // From the query's start until its answer is taken here: the query's own thread may end
    // well before the answer reaches the window, and until then another must not start.
    bool refreshing_ = false;
    QString refreshFailure_; // why the last refresh got no list, shown under the fields
};
