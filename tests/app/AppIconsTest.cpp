// The program's icons made when first shown: the style's standard icons and the command
// pictures give, at every size, mode, state and pixel ratio, exactly what the icons made at once
// give, and the main window's tool bars and menus show them so.
#include "app/AppIcons.h"
#include "app/AppStyle.h"
#include "app/MainFrame.h"

#include "AppTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QMenu>
#include <QMetaEnum>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <string>

namespace {

using apptest::Child;

constexpr QIcon::Mode kModes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
constexpr QIcon::State kStates[] = {QIcon::Off, QIcon::On};
// Asked from large to small and back, so that a lazy icon is asked a size before the sizes it
// would be scaled from are there.
constexpr int kSizes[] = {32, 20, 48, 12, 24, 16, 64, 8, 28};
constexpr qreal kPixelRatios[] = {1.0, 2.0};
// Sizes a view may ask of an icon that are not square or not a size at all: a size is answered
// from the sizes held, whatever has been painted.
constexpr QSize kOddSizes[] = {QSize(40, 20), QSize(12, 30), QSize(20, 0), QSize(0, 0), QSize(-1, -1), QSize(100, 100)};

QImage Painted(const QIcon& icon, int size, qreal ratio, QIcon::Mode mode, QIcon::State state)
{
    QImage canvas(QSize(size + 8, size + 8) * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    icon.paint(&painter, QRect(4, 4, size, size), Qt::AlignCenter, mode, state);
    return canvas;
}

QByteArray Stored(const QIcon& icon)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << icon;
    return bytes;
}

// Everything a button, a menu or a saved icon asks of an icon, of both icons alike.
void ExpectSameIcon(const QIcon& actual, const QIcon& expected, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(actual.isNull(), expected.isNull());
    EXPECT_EQ(actual.name(), expected.name());
    for (QIcon::Mode mode : kModes) {
        for (QIcon::State state : kStates) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " state " << state);
            EXPECT_EQ(actual.availableSizes(mode, state), expected.availableSizes(mode, state));
            for (QSize size : kOddSizes)
                EXPECT_EQ(actual.actualSize(size, mode, state), expected.actualSize(size, mode, state))
                    << size.width() << "x" << size.height();
            for (int size : kSizes) {
                SCOPED_TRACE(testing::Message() << "size " << size);
                EXPECT_EQ(actual.actualSize(QSize(size, size), mode, state),
                          expected.actualSize(QSize(size, size), mode, state));
                for (qreal ratio : kPixelRatios) {
                    SCOPED_TRACE(testing::Message() << "pixel ratio " << ratio);
                    const QPixmap got = actual.pixmap(QSize(size, size), ratio, mode, state);
                    const QPixmap want = expected.pixmap(QSize(size, size), ratio, mode, state);
                    EXPECT_EQ(got.devicePixelRatio(), want.devicePixelRatio());
                    EXPECT_TRUE(got.toImage() == want.toImage());
                    EXPECT_TRUE(Painted(actual, size, ratio, mode, state) == Painted(expected, size, ratio, mode, state));
                }
            }
        }
    }
    EXPECT_EQ(Stored(actual), Stored(expected));
}

// The command picture as it was made at once: every size painted into one icon.
QIcon PaintedAtOnce(int index)
{
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(ActionPicture(index, size));
    return icon;
}

TEST(ActionIcons, EverySizeModeAndRatioAsThePicturesPaintedAtOnce)
{
    for (int index = 0; index < kActionImageCount; ++index)
        ExpectSameIcon(ActionIcon(index), PaintedAtOnce(index), "picture " + std::to_string(index));
    EXPECT_TRUE(ActionIcon(kActionImageCount).isNull());
    EXPECT_TRUE(ActionIcon(-1).isNull());
}

// The page tree's pictures, painted when first drawn, as the picture painted at once.
TEST(TreeIcons, EverySizeModeAndRatioAsThePicturePaintedAtOnce)
{
    for (int index = 0; index < kTreeImageCount; ++index)
        ExpectSameIcon(TreeIcon(index), QIcon(TreeImage(index)), "tree picture " + std::to_string(index));
    EXPECT_TRUE(TreeIcon(kTreeImageCount).isNull());
    EXPECT_TRUE(TreeIcon(-1).isNull());
}

TEST(ActionIcons, ACopyChangedAfterwardsLeavesTheOriginal)
{
    const QIcon original = ActionIcon(static_cast<int>(ActionImage::FileOpen));
    QIcon changed = original;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    changed.addPixmap(red);
    ExpectSameIcon(original, PaintedAtOnce(static_cast<int>(ActionImage::FileOpen)), "original");
    EXPECT_EQ(changed.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));

    // A stored icon reads back as the pictures painted at once.
    QByteArray bytes = Stored(original);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    QIcon read;
    in >> read;
    ExpectSameIcon(read, PaintedAtOnce(static_cast<int>(ActionImage::FileOpen)), "read back");
}

// A style that counts the standard icons it is asked for.
class CountingStyle : public QProxyStyle {
public:
    explicit CountingStyle(QStyle* style) : QProxyStyle(style) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        ++asked;
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    mutable int asked = 0;
};

std::unique_ptr<QStyle> DesktopStyle()
{
    return std::unique_ptr<QStyle>(QStyleFactory::create(QApplication::style()->name()));
}

TEST(DaxStyle, EveryStandardIconAsTheDesktopStylesOwn)
{
    const std::unique_ptr<QStyle> desktop = DesktopStyle();
    TDaxStyle style(QStyleFactory::create(QApplication::style()->name()));
    EXPECT_EQ(style.name(), desktop->name());
    EXPECT_FALSE(style.name().isEmpty());
    EXPECT_EQ(style.standardPalette(), desktop->standardPalette());
    EXPECT_EQ(style.pixelMetric(QStyle::PM_ToolBarExtensionExtent), desktop->pixelMetric(QStyle::PM_ToolBarExtensionExtent));

    const QMetaEnum icons = QMetaEnum::fromType<QStyle::StandardPixmap>();
    for (int i = 0; i < icons.keyCount(); ++i) {
        const auto which = static_cast<QStyle::StandardPixmap>(icons.value(i));
        if (which == QStyle::SP_CustomBase)
            continue;
        ExpectSameIcon(style.standardIcon(which), desktop->standardIcon(which), icons.key(i));
        // With a widget's option (right to left, disabled), as a tool bar asks for its arrow.
        QStyleOption option;
        option.direction = Qt::RightToLeft;
        option.state = QStyle::State_None;
        ExpectSameIcon(style.standardIcon(which, &option), desktop->standardIcon(which, &option),
                       std::string(icons.key(i)) + " right to left");
    }
}

TEST(DaxStyle, AStandardIconIsAskedOfTheStyleWhenFirstNeededAndOnce)
{
    auto* counting = new CountingStyle(QStyleFactory::create(QApplication::style()->name()));
    TDaxStyle style(counting);
    const QIcon arrow = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon copy = arrow;
    EXPECT_EQ(counting->asked, 0);
    EXPECT_FALSE(copy.isNull());
    EXPECT_EQ(counting->asked, 1);
    EXPECT_FALSE(arrow.pixmap(16).isNull());
    EXPECT_FALSE(Painted(copy, 24, 2.0, QIcon::Normal, QIcon::Off).isNull());
    EXPECT_EQ(counting->asked, 1);

    // An icon changed after it was asked is the style's icon changed; the other copies stay.
    // (The icons compared have the same history: Qt learns a picture file's size when it reads it.)
    QPixmap red(64, 64);
    red.fill(Qt::red);
    QIcon changed = arrow;
    changed.addPixmap(red);
    const QIcon expected = counting->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    QIcon expectedChanged = expected;
    expectedChanged.addPixmap(red);
    ExpectSameIcon(arrow, expected, "unchanged");
    ExpectSameIcon(changed, expectedChanged, "changed");

    // Changed before it was ever asked: the same.
    QIcon early = style.standardIcon(QStyle::SP_DialogOkButton);
    const QIcon earlyCopy = early;
    early.addPixmap(red);
    QIcon earlyExpected = counting->baseStyle()->standardIcon(QStyle::SP_DialogOkButton);
    const QIcon earlyExpectedCopy = earlyExpected;
    earlyExpected.addPixmap(red);
    ExpectSameIcon(earlyCopy, earlyExpectedCopy, "unchanged before asked");
    ExpectSameIcon(early, earlyExpected, "changed before asked");
}

// What the widgets show with their icons now, against the same widgets showing icons made at once.
TEST(MainWindowIcons, ToolBarsAndMenusShowThePicturesPaintedAtOnce)
{
    TMainForm form;
    form.show();
    QApplication::processEvents();

    struct Shown {
        QWidget* widget;
        QImage image;
    };
    std::vector<Shown> shown;
    for (const char* name : {"SysToolBar", "CommandToolBar"}) {
        auto* bar = Child<QToolBar>(form, name);
        ASSERT_NE(bar, nullptr);
        for (QAction* action : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            ASSERT_NE(button, nullptr);
            shown.push_back({button, button->grab().toImage()});
        }
    }
    for (const char* name : {"FileMenu", "SettingsMenu"}) {
        auto* menu = Child<QMenu>(form, name);
        ASSERT_NE(menu, nullptr);
        shown.push_back({menu, menu->grab().toImage()});
    }

    const QList<QAction*> actions = form.findChildren<QAction*>();
    int pictures = 0;
    for (QAction* action : actions) {
        if (!action->icon().isNull()) {
            action->setIcon(PaintedAtOnce(ActionImageIndex(action)));
            ++pictures;
        }
    }
    EXPECT_EQ(pictures, 7); // every command picture but the other state of auto request
    QApplication::processEvents();
    for (const Shown& before : shown)
        EXPECT_TRUE(before.widget->grab().toImage() == before.image) << before.widget->objectName().toStdString();
}

} // namespace
