// Dialog controls over native widgets: what follows the object (bounds, caption after a
// rename, font, state), where the widget lives (another control, the dialog page's window, the
// hidden parent widget) and the designer's picture of the control.

#include "ReportFakes.h"

#include "report/core/PropertyRegistry.h"
#include "report/core/Services.h"
#include "report/model/rpRes.h"
#include "report/model/ModelRuntime.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/ui/ModelUi.h"
#include "report/model/ui/rpClass_dialogcontrol.h"
#include "report/model/ui/rpPasswordForm.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A button, as the concrete controls would be: it shows its name until its caption is edited.
class TestButtonControl : public TrpDialogControl {
public:
    // The function-local static gives one ScriptClassInfo, whose parent is TrpDialogControl's
    // info. The registry and the Accepts checks below compare against this one object.
    static const ScriptClassInfo& Class()
    {
        static const ScriptClassInfo info{QStringLiteral("TrpButtonControl"), &TrpDialogControl::Class()};
        return info;
    }
    const ScriptClassInfo& ScriptClass() const override { return Class(); }

    // The native widget is a QPushButton, created before anything else. The owner constructor
    // delegates here first and only then attaches, so the widget already exists when the control
    // is placed under its owner.
    TestButtonControl() { SetControl(std::make_unique<QPushButton>()); }
    explicit TestButtonControl(TrpComponent* owner) : TestButtonControl() { AttachTo(owner); }

    // Returning true lets a caption that equals the name follow a rename, which the rename test
    // depends on.
    bool CaptionFollowsName() const override { return true; }
};

// A dialog page's window with a widget for the controls.
class WidgetDialogWindow : public reporttest::FakeDialogWindow {
public:
    // mutable lets this const method hand out a non-const pointer to the widget that the controls
    // are placed in.
    QObject* NativeWindow() const override { return &widget; }
    mutable QWidget widget;
};

class DialogControlTest : public testing::Test {
protected:
    // The registry is global and SetUp runs before every test, so the Contains check means only
    // the first test registers the button class.
    void SetUp() override
    {
        ModelUi::init();
        PropertyRegistry& registry = PropertyRegistry::Global();
        if (!registry.Contains(TestButtonControl::Class()))
            registry.Register(TestButtonControl::Class(), [] { return std::make_unique<TestButtonControl>(); });
    }
};

// The trace runs in three steps. The caption "Button1" equals the name, so it follows the rename
// to "OkButton". An edited caption stays through the next rename. While loading, even a caption
// equal to the name does not follow.
TEST_F(DialogControlTest, ARenameCarriesACaptionThatStillShowsTheName)
{
    TrpReport report;
    auto* page = new TrpDialogPage(&report);
    auto* button = new TestButtonControl(page);
    EXPECT_EQ(button->BaseName(), "Button");
    button->CreateUniqueName();
    EXPECT_EQ(button->Name(), "Button1");
    button->SetCaption(button->Name());
    button->SetName(QStringLiteral("OkButton"));
    EXPECT_EQ(button->Caption(), "OkButton");
    button->SetCaption(QStringLiteral("ОК"));
    button->SetName(QStringLiteral("AcceptButton"));
    EXPECT_EQ(button->Caption(), "ОК") << "an edited caption stays";
    button->SetLoading(true);
    button->SetCaption(QStringLiteral("AcceptButton"));
    button->SetName(QStringLiteral("Loaded"));
    EXPECT_EQ(button->Caption(), "AcceptButton") << "not while loading";
}

TEST_F(DialogControlTest, BoundsAndStateFollowTheObject)
{
    TestButtonControl button;
    QWidget* control = button.Control();
    ASSERT_NE(control, nullptr);
    button.SetLeft(10.6);
    button.SetTop(2.5);
    button.SetWidth(75.5);
    button.SetHeight(24.4);
    // Each side is rounded on its own: 10.6 becomes 11, 2.5 becomes 2 (half to even), 75.5 becomes
    // 76 and 24.4 becomes 24.
    EXPECT_EQ(control->geometry(), QRect(11, 2, 76, 24)) << "rounded half to even";
    button.SetVisible(false);
    EXPECT_FALSE(control->isVisibleTo(control->parentWidget()));
    button.SetEnabled(false);
    EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(button.Enabled());
    button.SetHint(QStringLiteral("Подсказка"));
    EXPECT_EQ(control->toolTip(), "Подсказка");
    TrpFont font;
    font.SetName(QStringLiteral("DejaVu Sans"));
    // A negative height is expected to come through as a pixel size of 16 on the widget's font.
    font.SetHeight(-16);
    font.SetStyle(kFontStyleBold);
    button.SetFont(font);
    EXPECT_EQ(control->font().pixelSize(), 16);
    EXPECT_TRUE(control->font().bold());
    // TabStop is expected to be true before anything sets it.
    EXPECT_TRUE(button.TabStop());
    button.SetTabStop(false);
    EXPECT_FALSE(button.TabStop());
}

// The widget's parent follows the object. A loose control sits in the hidden parent widget, a
// control on a dialog page sits in the window's widget, and a control inside another control sits
// in that control's widget. Cleared of its parent, the control goes back to the hidden widget.
TEST_F(DialogControlTest, TheWidgetLivesWhereTheObjectIs)
{
    TestButtonControl loose;
    EXPECT_EQ(loose.Control()->parentWidget(), HiddenParentWidget());

    TrpModelServices services;
    WidgetDialogWindow* window = nullptr;
    // The factory records the window it makes; window stays null unless building the page called
    // it, which the ASSERT checks.
    services.CreateDialogWindow = [&](TrpDialogPage&) {
        auto made = std::make_unique<WidgetDialogWindow>();
        window = made.get();
        return made;
    };
    ModelServicesScope scope(services);
    TrpReport report;
    auto* page = new TrpDialogPage(&report);
    ASSERT_NE(window, nullptr);
    auto* panel = new TestButtonControl(page);
    EXPECT_EQ(panel->Control()->parentWidget(), &window->widget);
    auto* inner = new TestButtonControl(panel);
    EXPECT_EQ(inner->Control()->parentWidget(), panel->Control());
    inner->SetParent(nullptr);
    EXPECT_EQ(inner->Control()->parentWidget(), HiddenParentWidget());
    // Once detached from its owner, inner is deleted by the test itself.
    delete inner;
}

// Each registered class decides which child classes a parent instance accepts. A dialog page
// accepts the button, while data and report pages do not. A button accepts another button but not
// a dialog page.
TEST_F(DialogControlTest, ControlsGoOnDialogPagesAndInOtherControlsOnly)
{
    PropertyRegistry& registry = PropertyRegistry::Global();
    const RegisteredClass* dialogPage = registry.FindByName(u"TrpDialogPage");
    const RegisteredClass* dataPage = registry.FindByName(u"TrpDataPage");
    const RegisteredClass* control = registry.FindByName(u"TrpButtonControl");
    ASSERT_NE(control, nullptr);
    TrpDialogPage dialog;
    TrpDataPage data;
    TestButtonControl button;
    EXPECT_TRUE(dialogPage->Accepts(dialog, TestButtonControl::Class()));
    EXPECT_FALSE(dataPage->Accepts(data, TestButtonControl::Class()));
    const RegisteredClass* reportPage = registry.FindByName(u"TrpReportPage");
    TrpReportPage sheet;
    EXPECT_FALSE(reportPage->Accepts(sheet, TestButtonControl::Class())) << "a report page prints, it shows no controls";
    EXPECT_TRUE(control->Accepts(button, TestButtonControl::Class()));
    EXPECT_FALSE(control->Accepts(button, TrpDialogPage::Class()));
}

// Bounds of 10, 20, 80, 30 cover x from 10 to 89 and y from 20 to 49. Every non-white pixel must
// fall inside, and more than 1200 of those 2400 pixels must change.
TEST_F(DialogControlTest, TheDesignerSeesTheControlsOwnPicture)
{
    TestButtonControl button;
    static_cast<QPushButton*>(button.Control())->setText(QStringLiteral("Кнопка"));
    button.SetBounds(10, 20, 80, 30);
    QImage canvas(120, 80, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        button.Draw(painter, 1, 1, 0, 0, TrpDrawContext{});
    }
    int changed = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const bool inside = x >= 10 && x < 90 && y >= 20 && y < 50;
            if (canvas.pixel(x, y) != qRgb(255, 255, 255)) {
                EXPECT_TRUE(inside) << x << "," << y;
                ++changed;
            }
        }
    }
    EXPECT_GT(changed, 80 * 30 / 2) << "the control's picture fills its place";
}

TEST_F(DialogControlTest, ShutdownDetachesTheControlsFromTheHiddenParent)
{
    auto button = std::make_unique<TestButtonControl>();
    // QPointer becomes null once the widget is destroyed, which shows who deletes it.
    QPointer<QWidget> control = button->Control();
    ModelUi::shutdown();
    ASSERT_FALSE(control.isNull()) << "the control belongs to its object";
    EXPECT_EQ(control->parentWidget(), nullptr);
    button.reset();
    EXPECT_TRUE(control.isNull());
    // init runs again so the UI model is initialized again after this test's shutdown.
    ModelUi::init();
}

// Plays the user of modal windows: types into the password edit and confirms or cancels.
class PasswordUser : public IUiService {
public:
    // The user is installed as the UI service for its lifetime and removed on destruction, so it
    // must outlive the loads that prompt.
    PasswordUser() { ReportServices::SetUi(this); }
    ~PasswordUser() override { ReportServices::SetUi(nullptr); }
    void ShowMessage(const QString&) override {}
    // The form is found by its children's object names. The method records the caption and the
    // label and button texts, checks that the edit hides its echo, and types Typed into it. It
    // then answers OK or Cancel according to Confirm.
    int RunModal(QObject& dialog, const QString& caption) override
    {
        Captions << caption;
        auto* form = qobject_cast<QWidget*>(&dialog);
        Label = form->findChild<QLabel*>(QStringLiteral("PasswordL"))->text();
        Ok = form->findChild<QPushButton*>(QStringLiteral("OkB"))->text();
        Cancel = form->findChild<QPushButton*>(QStringLiteral("CancelB"))->text();
        auto* edit = form->findChild<QLineEdit*>(QStringLiteral("PasswordE"));
        EchoHidden = edit->echoMode() == QLineEdit::Password;
        edit->setText(Typed);
        return Confirm ? mrOk : mrCancel;
    }
    QString Typed;
    bool Confirm = true;
    QStringList Captions;
    QString Label;
    QString Ok;
    QString Cancel;
    bool EchoHidden = false;
};

// The saved bytes come from a report with a password, and every load runs in silent mode. With no
// UI service the load opens no page. With the right password typed it opens one page. When
// cancelled it opens none and records one error.
TEST_F(DialogControlTest, ThePasswordPromptOfAProtectedReport)
{
    QByteArray saved;
    {
        TrpReport report;
        report.ReportOptions().Password = QStringLiteral("Тайна");
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        report.SaveToStream(buffer);
        saved = buffer.data();
    }
    const auto load = [&](TrpReport& report) {
        report.EngineOptions().NewSilentMode = simSilent;
        QBuffer buffer;
        buffer.setData(saved);
        buffer.open(QIODevice::ReadOnly);
        report.LoadFromStream(buffer);
    };
    {
        TrpReport report;
        load(report);
        EXPECT_EQ(report.PagesCount(), 0) << "headless, without a user, the prompt refuses";
    }
    PasswordUser user;
    user.Typed = QStringLiteral("Тайна");
    TrpReport opened;
    load(opened);
    EXPECT_EQ(opened.PagesCount(), 1);
    EXPECT_EQ(user.Captions, QStringList{QStringLiteral("Пароль")});
    EXPECT_EQ(user.Label, "Введите пароль:");
    // The OK text is compared with resource entry "1" rather than with a literal.
    EXPECT_EQ(user.Ok, GetResourcesInstance().Get(u"1"));
    EXPECT_EQ(user.Cancel, "Отмена");
    EXPECT_TRUE(user.EchoHidden);
    user.Confirm = false;
    TrpReport cancelled;
    load(cancelled);
    EXPECT_EQ(cancelled.PagesCount(), 0);
    EXPECT_EQ(cancelled.Errors(), QStringList{QStringLiteral("Неверный пароль")});
}

} // namespace
