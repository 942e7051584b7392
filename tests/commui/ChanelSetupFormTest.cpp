/*
 * Tests the channel setup dialog against three fake channel kinds, so that which channels it
 * makes, keeps and destroys can be counted. FakeKinds gives each kind a title, a factory that
 * makes a FakeChanel recording its creation and destruction in a shared Census, and a frame
 * builder that returns a QLabel named FrameN carrying the address of the channel it edits. The
 * tests compare those counts and addresses with Chanel(), the channel in use, and ShownChanel(),
 * the channel whose frame is shown. They read the stored kind back from the current user's
 * registry store.
 */
#include "comm/ui/ChanelSetupForm.h"

#include "platform/RegistryStore.h"
#include "ChanelKindPick.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <map>

namespace {

// Counts the channels each kind made and destroyed.
struct Census {
    // Keyed by kind index; operator[] on a missing key inserts zero, so a kind never made reads as
    // 0 in the checks below.
    std::map<int, int> created;
    std::map<int, int> destroyed;
};

class FakeChanel : public TChanelHelperBase {
public:
    // The census is written on construction and destruction, so it must outlive the dialog; each
    // test declares it before the dialog for that reason.
    FakeChanel(int kind, Census* census) : kind_(kind), census_(census) { ++census_->created[kind_]; }
    ~FakeChanel() override { ++census_->destroyed[kind_]; }
    // Casts the index 0..2 straight to ChanelKind; the tests compare channels through KindIndex
    // rather than this.
    ChanelKind Kind() const override { return static_cast<ChanelKind>(kind_); }
    bool IsOpen() override { return open; }
    int KindIndex() const { return kind_; }
    // Public so a test can make IsOpen report true without a real connection.
    bool open = false;

private:
    int kind_;
    Census* census_;
};

std::vector<ChanelKindEntry> FakeKinds(Census* census)
{
    std::vector<ChanelKindEntry> kinds;
    const QString titles[] = {QStringLiteral("COM порт (RS232 / RS485)"), QStringLiteral("TCP / IP (прозрачный канал)"),
                              QStringLiteral("GPRS сервер")};
    for (int kind = 0; kind < 3; ++kind) {
        // The kind is captured by value, so each factory and frame keeps its own index while all
        // three share the census.
        kinds.push_back({titles[kind], [kind, census] { return std::make_unique<FakeChanel>(kind, census); },
                         [kind](TChanelHelperBase& chanel, QWidget* parent) -> QWidget* {
                             auto* frame = new QLabel(parent);
                             frame->setObjectName(QStringLiteral("Frame%1").arg(kind));
                             // Holds the channel's address as a void* so a test can check which
                             // channel a frame was built for.
                             frame->setProperty("chanel", QVariant::fromValue(static_cast<void*>(&chanel)));
                             return frame;
                         }});
    }
    return kinds;
}

int KindOf(const TChanelHelperBase* chanel)
{
    // Assumes every non-null channel here is a FakeChanel; null gives -1, which no kind index can
    // equal.
    return chanel ? static_cast<const FakeChanel*>(chanel)->KindIndex() : -1;
}

// Returns nullopt when no value exists, so a test can tell "nothing written" apart from any stored
// integer.
std::optional<int32_t> StoredKind()
{
    const auto store = platform::RegistryStore::CurrentUser();
    if (!store.ValueExists(TChanelSetupFrame::kRegistryKey, TChanelSetupFrame::kCurentChanelValue))
        return std::nullopt;
    return store.ReadInteger(TChanelSetupFrame::kRegistryKey, TChanelSetupFrame::kCurentChanelValue, -100);
}

TEST(ChanelSetupFrame, StoredKindChoosesTheChannel)
{
    struct Case {
        const char* name;
        std::function<void(platform::RegistryStore&)> store;
        int kind;
    };
    const char* key = TChanelSetupFrame::kRegistryKey;
    const char* value = TChanelSetupFrame::kCurentChanelValue;
    // A string, 7 and -1 all fall back to kind 0, as a missing value does; only the integers 1 and
    // 2 choose another kind.
    const Case cases[] = {
        {"missing", [](platform::RegistryStore&) {}, 0},
        {"a string", [&](platform::RegistryStore& s) { s.WriteString(key, value, "1"); }, 0},
        {"1", [&](platform::RegistryStore& s) { s.WriteInteger(key, value, 1); }, 1},
        {"2", [&](platform::RegistryStore& s) { s.WriteInteger(key, value, 2); }, 2},
        {"7 names no kind", [&](platform::RegistryStore& s) { s.WriteInteger(key, value, 7); }, 0},
        {"-1 names no kind", [&](platform::RegistryStore& s) { s.WriteInteger(key, value, -1); }, 0},
    };
    for (const auto& c : cases) {
        auto store = platform::RegistryStore::CurrentUser();
        // Deleting first keeps the previous case's value from deciding this one.
        store.DeleteValue(key, value);
        c.store(store);
        Census census;
        TChanelSetupFrame dialog(FakeKinds(&census));
        EXPECT_EQ(KindOf(dialog.Chanel()), c.kind) << c.name;
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("ChanelComboBox"))->currentIndex(), c.kind) << c.name;
        // Opened, the dialog shows the settings of that channel.
        dialog.show();
        auto* frame = dialog.findChild<QWidget*>(QStringLiteral("Frame%1").arg(c.kind));
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_EQ(frame->property("chanel").value<void*>(), dialog.Chanel()) << c.name;
        EXPECT_TRUE(frame->isVisible()) << c.name;
        dialog.hide();
    }
}

TEST(ChanelSetupFrame, TextsOfTheDialog)
{
    Census census;
    TChanelSetupFrame dialog(FakeKinds(&census));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройка канала связи"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Канал связи"));
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("ChanelComboBox"));
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("TCP / IP (прозрачный канал)"));
    EXPECT_FALSE(combo->isEditable());
}

TEST(ChanelSetupFrame, SwitchingKindsMakesAndDropsOnlyTheShownChannel)
{
    Census census;
    TChanelSetupFrame dialog(FakeKinds(&census));
    TChanelHelperBase* inUse = dialog.Chanel();
    // The pick makes a kind-1 channel only for the frame; the channel in use stays kind 0.
    PickChanelKind(dialog, 1);
    EXPECT_EQ(census.created[1], 1);
    EXPECT_EQ(KindOf(dialog.ShownChanel()), 1);
    EXPECT_EQ(dialog.Chanel(), inUse);
    auto* frame = dialog.findChild<QWidget*>(QStringLiteral("Frame1"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->property("chanel").value<void*>(), dialog.ShownChanel());

    // Going back to kind 0 destroys the kind-1 channel and shows the channel in use again without
    // making a second kind-0 one.
    PickChanelKind(dialog, 0);
    EXPECT_EQ(census.destroyed[1], 1);
    EXPECT_EQ(census.created[0], 1);
    EXPECT_EQ(census.destroyed[0], 0);
    EXPECT_EQ(dialog.ShownChanel(), inUse);
    EXPECT_NE(dialog.findChild<QWidget*>(QStringLiteral("Frame0")), nullptr);
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("Frame1")), nullptr);
}

TEST(ChanelSetupFrame, OkReplacesTheChannelAndStoresTheKind)
{
    Census census;
    TChanelSetupFrame dialog(FakeKinds(&census));
    PickChanelKind(dialog, 2);
    dialog.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(KindOf(dialog.Chanel()), 2);
    // OK destroys the kind-0 channel that was in use when it puts the kind-2 one in its place.
    EXPECT_EQ(census.destroyed[0], 1);
    EXPECT_EQ(StoredKind(), 2);
}

TEST(ChanelSetupFrame, ClosingWithoutOkStoresNothingAndKeepsTheChannel)
{
    Census census;
    TChanelSetupFrame dialog(FakeKinds(&census));
    TChanelHelperBase* inUse = dialog.Chanel();
    PickChanelKind(dialog, 1);
    dialog.reject();
    EXPECT_EQ(dialog.Chanel(), inUse);
    EXPECT_EQ(dialog.ShownChanel(), inUse);
    // Closing drops only the channel made for the frame and sets the combo back to the kind in
    // use.
    EXPECT_EQ(census.destroyed[1], 1);
    EXPECT_EQ(census.destroyed[0], 0);
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("ChanelComboBox"))->currentIndex(), 0);
    EXPECT_EQ(StoredKind(), std::nullopt);
}

TEST(ChanelSetupFrame, ControlsAreDisabledWhileTheChannelIsOpenOrBusy)
{
    Census census;
    TChanelSetupFrame dialog(FakeKinds(&census));
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("ChanelComboBox"));
    auto* panel = dialog.findChild<QWidget*>(QStringLiteral("ParamsPanel"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OkButton"));

    static_cast<FakeChanel*>(dialog.Chanel())->open = true;
    dialog.show();
    QApplication::processEvents();
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_FALSE(ok->isEnabled());
    // Even a pick that reaches the dialog leaves the open channel alone.
    emit combo->activated(1);
    EXPECT_EQ(census.created[1], 0);
    dialog.hide();

    static_cast<FakeChanel*>(dialog.Chanel())->open = false;
    bool busy = true;
    // A busy channel locks only the kind choice, while its settings and OK stay usable; the state
    // is read again at each show, hence the hide and show.
    dialog.SetBusyCheck([&] { return busy; });
    dialog.show();
    QApplication::processEvents();
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    dialog.hide();

    busy = false;
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(combo->isEnabled());
    dialog.hide();
}

TEST(ChanelSetupFrame, AChannelThatCannotBeMadeLeavesNone)
{
    Census census;
    auto kinds = FakeKinds(&census);
    // The kind-0 factory throws, so the dialog starts with no channel, yet OK after picking kind 1
    // still puts a channel in place.
    kinds[0].create = []() -> std::unique_ptr<TChanelHelperBase> { throw std::runtime_error("no"); };
    TChanelSetupFrame dialog(std::move(kinds));
    EXPECT_EQ(dialog.Chanel(), nullptr);
    PickChanelKind(dialog, 1);
    dialog.accept();
    EXPECT_EQ(KindOf(dialog.Chanel()), 1);
}

} // namespace
