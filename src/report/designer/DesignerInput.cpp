/*
 * Feeds the design workspace synthetic mouse and key events, delivered synchronously through
 * QCoreApplication::sendEvent. Mouse positions arrive in page units, are scaled into widget pixels
 * and mapped to global coordinates. `held_` keeps the buttons down across calls, so every mouse
 * event carries the button state a real mouse would report. Key events go to the in-place memo
 * while it is visible, otherwise to the workspace. Click, Drag and DoubleClick are fixed sequences
 * of Move, Press, DragTo and Release.
 */
#include "DesignerInput.h"

#include "rpDesgnWorkspace.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

QPointF DesignerInput::ToPixels(QPointF page) const
{
    // Example: with a scale of 2, page point (10, 5) becomes (20, 10) pixels.
    return page * workspace_.Scale();
}

void DesignerInput::SendMouse(int type, QPointF page, Qt::MouseButton button, Qt::MouseButtons buttons,
                              Qt::KeyboardModifiers modifiers)
{
    const QPointF local = ToPixels(page);
    const QPointF global = workspace_.mapToGlobal(local);
    QMouseEvent event(static_cast<QEvent::Type>(type), local, global, button, buttons, modifiers);
    // sendEvent returns only after the workspace has handled the event, so its effects are visible
    // to the caller right away; the event lives on the stack.
    QCoreApplication::sendEvent(&workspace_, &event);
}

void DesignerInput::Move(QPointF page, Qt::KeyboardModifiers modifiers)
{
    // A move carries the buttons still held, so a Move between a Press and a Release reads as a
    // drag.
    SendMouse(QEvent::MouseMove, page, Qt::NoButton, held_, modifiers);
}

void DesignerInput::Press(QPointF page, Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    // The button is added before sending, so the press event's buttons already include it.
    held_ |= button;
    SendMouse(QEvent::MouseButtonPress, page, button, held_, modifiers);
}

void DesignerInput::DragTo(QPointF page, Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    // The button counts as held even without an earlier Press; the event names no triggering
    // button, as a move never does.
    held_ |= button;
    SendMouse(QEvent::MouseMove, page, Qt::NoButton, held_, modifiers);
}

void DesignerInput::Release(QPointF page, Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    // Removed before sending: a release reports the buttons still down after it.
    held_ &= ~Qt::MouseButtons(button);
    SendMouse(QEvent::MouseButtonRelease, page, button, held_, modifiers);
}

void DesignerInput::Click(QPointF page, Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    Move(page, modifiers);
    Press(page, modifiers, button);
    Release(page, modifiers, button);
}

void DesignerInput::Drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers)
{
    Move(from, modifiers);
    Press(from, modifiers);
    DragTo(to, modifiers);
    Release(to, modifiers);
}

void DesignerInput::DoubleClick(QPointF page, Qt::KeyboardModifiers modifiers)
{
    // The click supplies the first press and release. held_ is then set again, so the double-click
    // event reports the left button as down, and the final Release clears it.
    Click(page, modifiers);
    held_ |= Qt::LeftButton;
    SendMouse(QEvent::MouseButtonDblClick, page, Qt::LeftButton, held_, modifiers);
    Release(page, modifiers);
}

QWidget* DesignerInput::KeyTarget() const
{
    QWidget* memo = workspace_.InplaceMemo();
    if (memo != nullptr && memo->isVisible())
        return memo;
    return &workspace_;
}

void DesignerInput::Key(int key, Qt::KeyboardModifiers modifiers)
{
    // The target is chosen once, before the press, so both events of the pair reach the same
    // widget.
    QWidget* target = KeyTarget();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    // The press may have closed the in-place editor: the release goes where the press went.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

void DesignerInput::HoldKey(int key, Qt::KeyboardModifiers modifiers, int repeats)
{
    QWidget* target = KeyTarget();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    // Example: 2 repeats send press, auto-release, auto-press, auto-release, auto-press, release:
    // six events in all.
    for (int i = 0; i < repeats; ++i) {
        QKeyEvent repeatedRelease(QEvent::KeyRelease, key, modifiers, QString(), true);
        QCoreApplication::sendEvent(target, &repeatedRelease);
        QKeyEvent repeatedPress(QEvent::KeyPress, key, modifiers, QString(), true);
        QCoreApplication::sendEvent(target, &repeatedPress);
    }
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

void DesignerInput::Key(const QKeySequence& keys)
{
    // Each combination of the sequence, up to four, is sent as one press-and-release pair with its
    // own modifiers.
    for (int i = 0; i < keys.count(); ++i)
        Key(keys[i].key(), keys[i].keyboardModifiers());
}

void DesignerInput::Type(const QString& text)
{
    QWidget* target = KeyTarget();
    for (const QChar ch : text) {
        // A newline becomes Return with no text; every other character is sent with key 0 and the
        // character as its text, so only receivers that read text() see it.
        const int key = ch == u'\n' ? Qt::Key_Return : 0;
        const QString typed = ch == u'\n' ? QString() : QString(ch);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(target, &release);
    }
}
