#include "AppStyle.h"

#include <QApplication>
#include <QPointer>

#include <QtGui/private/qicon_p.h>
#include <QtWidgets/private/qstyle_p.h>

namespace {

// A style's standard icon, asked of the style when it is first needed. Until then nothing is
// read; afterwards every question goes to the icon the style gave, as if it had been given at
// once.
class DeferredStyleIconEngine final : public QIconEngine {
public:
    // The option, when given, is a plain QStyleOption (kept as a copy).
    DeferredStyleIconEngine(const QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option,
                            const QWidget* widget)
        : style_(style), which_(which), widget_(widget)
    {
        if (option != nullptr) {
            option_ = *option;
            hasOption_ = true;
            styleObject_ = option->styleObject;
        }
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        if (QIconEngine* real = Real())
            real->paint(painter, rect, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QIconEngine* real = Real();
        return real ? real->actualSize(size, mode, state) : QSize();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QIconEngine* real = Real();
        return real ? real->pixmap(size, mode, state) : QPixmap();
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QIconEngine* real = Real();
        return real ? real->scaledPixmap(size, mode, state, scale) : QPixmap();
    }

    // Pictures added to an icon the style left empty make it an icon of pictures, as they
    // would have had the style's icon been asked at once.
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        if (QIconEngine* real = Real())
            real->addPixmap(pixmap, mode, state);
        else
            icon_.addPixmap(pixmap, mode, state);
    }

    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (QIconEngine* real = Real())
            real->addFile(fileName, size, mode, state);
        else
            icon_.addFile(fileName, size, mode, state);
    }

    QString key() const override
    {
        const QIconEngine* real = Real();
        return real ? real->key() : QIconEngine::key();
    }

    QIconEngine* clone() const override
    {
        if (asked_) {
            if (const QIconEngine* real = Real())
                return real->clone();
        }
        return new DeferredStyleIconEngine(*this);
    }

    bool read(QDataStream& in) override
    {
        QIconEngine* real = Real();
        return real ? real->read(in) : QIconEngine::read(in);
    }

    bool write(QDataStream& out) const override
    {
        const QIconEngine* real = Real();
        return real ? real->write(out) : QIconEngine::write(out);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QIconEngine* real = Real();
        return real ? real->availableSizes(mode, state) : QList<QSize>();
    }

    QString iconName() override
    {
        QIconEngine* real = Real();
        return real ? real->iconName() : QString();
    }

    bool isNull() override
    {
        QIconEngine* real = Real();
        return real == nullptr || real->isNull();
    }

    void virtual_hook(int id, void* data) override
    {
        if (QIconEngine* real = Real())
            real->virtual_hook(id, data);
        else
            QIconEngine::virtual_hook(id, data);
    }

private:
    // The style's icon, asked the first time; null when the style gave none (or is gone).
    QIconEngine* Real() const
    {
        if (!asked_) {
            asked_ = true;
            if (style_) {
                QStyleOption option = option_;
                option.styleObject = styleObject_.data();
                icon_ = style_->standardIcon(which_, hasOption_ ? &option : nullptr, widget_);
            }
        }
        const QIconPrivate* d = const_cast<QIcon&>(icon_).data_ptr();
        return d ? d->engine : nullptr;
    }

    QPointer<const QStyle> style_;     // the style that makes the icon
    QStyle::StandardPixmap which_;
    QPointer<const QWidget> widget_;   // the widget it was asked for, while it lives
    QStyleOption option_;              // the option it was asked with, if any
    bool hasOption_ = false;
    QPointer<QObject> styleObject_;    // the option's object, while it lives
    mutable bool asked_ = false;       // the style has been asked
    mutable QIcon icon_;               // its answer
};

} // namespace

TDaxStyle::TDaxStyle(QStyle* desktopStyle) : QProxyStyle(desktopStyle)
{
    // Whoever asks the application's style its name (to make another like it, say) gets the
    // desktop style's.
    if (desktopStyle != nullptr)
        static_cast<QStylePrivate*>(d_ptr.data())->name = desktopStyle->name();
}

QIcon TDaxStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    // A plain option (a widget's state, direction and palette) is kept; one of a kind that
    // carries more than that cannot be copied whole, and such an icon is made at once.
    if (option != nullptr && option->type != QStyleOption::SO_Default)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    return QIcon(new DeferredStyleIconEngine(baseStyle(), standardIcon, option, widget));
}

void InstallDaxStyle()
{
    QStyle* current = QApplication::style();
    if (current == nullptr || qobject_cast<TDaxStyle*>(current) != nullptr)
        return;
    QApplication::setStyle(new TDaxStyle(current));
}
