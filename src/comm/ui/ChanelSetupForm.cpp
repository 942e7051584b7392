#include "ChanelSetupForm.h"
#include "FrameSupport.h"

#include "controls/ControlHelpers.h"
#include "platform/RegistryStore.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TChanelSetupFrame::TChanelSetupFrame(std::vector<ChanelKindEntry> kinds, QWidget* parent)
    : QDialog(parent), kinds_(std::move(kinds))
{
    setObjectName(QStringLiteral("ChanelSetupFrame"));
    setWindowTitle(QStringLiteral("Настройка канала связи"));

    Label1 = new QLabel(QStringLiteral("Канал связи"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ChanelComboBox = new QComboBox(this);
    ChanelComboBox->setObjectName(QStringLiteral("ChanelComboBox"));
    ChanelComboBox->setEditable(false);
    for (const auto& kind : kinds_)
        ChanelComboBox->addItem(kind.title);
    Label1->setBuddy(ChanelComboBox);

    ParamsPanel = new QWidget(this);
    ParamsPanel->setObjectName(QStringLiteral("ParamsPanel"));
    auto* panelLayout = new QVBoxLayout(ParamsPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(Label1);
    kindRow->addWidget(ChanelComboBox, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kindRow);
    layout->addWidget(ParamsPanel, 1);
    layout->addLayout(buttonRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ChanelComboBox, &QComboBox::activated, this, &TChanelSetupFrame::ChanelComboBoxChange);
    connect(OkButton, &QPushButton::clicked, this, &TChanelSetupFrame::OkButtonClick);
    // The operations that lock the kind end while the dialog is shown: the kind list comes
    // free then, not only when the dialog is next opened.
    busyTimer_ = new QTimer(this);
    busyTimer_->setInterval(100);
    connect(busyTimer_, &QTimer::timeout, this, [this] {
        if (isVisible())
            FormActivate();
        else
            busyTimer_->stop();
    });

    FormCreate();
}

TChanelSetupFrame::~TChanelSetupFrame()
{
    // A frame edits its channel's settings: it goes before the channels do.
    DeleteFrame();
    pending_.reset();
    chanel_.reset();
}

void TChanelSetupFrame::FormCreate()
{
    const auto store = platform::RegistryStore::CurrentUser();
    int kind = store.ReadInteger(kRegistryKey, kCurentChanelValue, 0);
    // A stored kind that names no channel would leave the program without one.
    if (kind < 0 || kind >= static_cast<int>(kinds_.size()))
        kind = 0;
    SetComboIndex(ChanelComboBox, kind);
    chanel_ = CreateChanel(kind);
    chanelKind_ = kind;
    // The settings frame waits until the dialog is first opened (setVisible): the program
    // needs the channel from its start, the frame's controls only then.
}

std::unique_ptr<TChanelHelperBase> TChanelSetupFrame::CreateChanel(int kind) const
{
    if (kind < 0 || kind >= static_cast<int>(kinds_.size()) || !kinds_[static_cast<size_t>(kind)].create)
        return nullptr;
    try {
        return kinds_[static_cast<size_t>(kind)].create();
    } catch (...) {
        // A channel that cannot be made leaves the dialog without one of that kind.
        return nullptr;
    }
}

void TChanelSetupFrame::DeleteFrame()
{
    if (!settingsFrame_)
        return;
    ParamsPanel->layout()->removeWidget(settingsFrame_);
    delete settingsFrame_;
    settingsFrame_ = nullptr;
}

void TChanelSetupFrame::ShowFrameFor(TChanelHelperBase* chanel, int kind)
{
    DeleteFrame();
    if (!chanel || kind < 0 || kind >= static_cast<int>(kinds_.size()))
        return;
    const auto& entry = kinds_[static_cast<size_t>(kind)];
    if (!entry.createFrame)
        return;
    settingsFrame_ = entry.createFrame(*chanel, ParamsPanel);
    if (!settingsFrame_)
        return;
    ParamsPanel->layout()->addWidget(settingsFrame_);
    // Tab goes through the settings between the kind and OK, as they stand in the dialog.
    TabFromGroupTo(settingsFrame_, OkButton);
}

void TChanelSetupFrame::ChanelComboBoxChange(int index)
{
    if (chanel_ && chanel_->IsOpen())
        return;
    DeleteFrame();
    pending_.reset();
    if (index == chanelKind_) {
        ShowFrameFor(chanel_.get(), chanelKind_);
        return;
    }
    pending_ = CreateChanel(index);
    ShowFrameFor(pending_.get(), index);
}

void TChanelSetupFrame::FormActivate()
{
    const bool open = chanel_ && chanel_->IsOpen();
    const bool busy = busy_ && busy_();
    ChanelComboBox->setEnabled(!open && !busy);
    ParamsPanel->setEnabled(!open);
    OkButton->setEnabled(!open);
    if (busy && !open)
        busyTimer_->start();
    else
        busyTimer_->stop();
}

void TChanelSetupFrame::setVisible(bool visible)
{
    // Before the dialog is laid out and placed, so that it opens at its full size; made anew at
    // each opening, so that it shows the settings the channel holds now.
    if (visible && !isVisible()) {
        const int shown = GetComboIndex(ChanelComboBox);
        ShowFrameFor(shown == chanelKind_ ? chanel_.get() : pending_.get(), shown);
    }
    QDialog::setVisible(visible);
}

void TChanelSetupFrame::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TChanelSetupFrame::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TChanelSetupFrame::OkButtonClick()
{
    accept();
}

void TChanelSetupFrame::done(int result)
{
    if (result == QDialog::Accepted) {
        // The settings shown reach the channel now; a field that shows a refusal keeps the
        // dialog open with the focus on it.
        if (auto* frame = dynamic_cast<TChanelSettingsFrame*>(settingsFrame_); frame != nullptr && !frame->Apply())
            return;
        if (pending_) {
            DeleteFrame();
            chanel_ = std::move(pending_);
            chanelKind_ = GetComboIndex(ChanelComboBox);
            ShowFrameFor(chanel_.get(), chanelKind_);
        }
        // A registry that cannot be written does not stop the dialog.
        platform::RegistryStore::CurrentUser().WriteInteger(kRegistryKey, kCurentChanelValue, chanelKind_);
    } else {
        // Closed without OK: what was changed is dropped, the frame shows the channel's
        // settings as they are.
        DeleteFrame();
        pending_.reset();
        SetComboIndex(ChanelComboBox, chanelKind_);
        ShowFrameFor(chanel_.get(), chanelKind_);
    }
    QDialog::done(result);
}
