/*
 * Adds key handling to a window or a button from outside, so that the controls need no subclasses.
 * Two event filters catch keys before a control handles them, and two functions turn a shortcut
 * into a keyboard context menu event sent to a window or a part. The helper objects are children
 * of the window or button they serve: callers keep nothing, and the helpers go when it goes.
 */
#include "controls/KeyboardConventions.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

namespace {

class EnterPresses final : public QObject {
public:
    explicit EnterPresses(QPushButton &button) : QObject(&button), button_(button) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &button_ || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries KeypadModifier; masked off, it counts as a plain key,
        // while Ctrl+Enter and the like still go on to the button.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            modifiers != Qt::NoModifier)
            return false;
        // click() does nothing on a disabled button, and returning true keeps the button from
        // handling the key as well.
        button_.click();
        return true;
    }

private:
    QPushButton &button_;
};

// Before any control sees it, a key that is one of the window's is kept from the control that
// has the focus, which would otherwise take the key as its own and leave the shortcut silent.
class WindowKeysFirst final : public QObject {
public:
    explicit WindowKeysFirst(QWidget &window) : QObject(&window), window_(window)
    {
        // Installed on the application, since a filter on the window would see the window's own
        // events but not those sent to the controls in it.
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType() ||
            static_cast<QWidget *>(watched)->window() != &window_)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // A sequence of one key, so a shortcut made of several keys in a row does not match here.
        const QKeySequence pressed(
            QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        if (!isWindowKey(pressed))
            return false;
        // Not accepted: the shortcut goes ahead, and the control never sees the key.
        event->ignore();
        return true;
    }

private:
    bool isWindowKey(const QKeySequence &pressed) const
    {
        const auto takes = [&pressed](Qt::ShortcutContext context, bool enabled,
                                      const QList<QKeySequence> &keys) {
            // A WidgetShortcut works only while its own widget has the focus, so it claims no key
            // for the whole window.
            return enabled && context != Qt::WidgetShortcut && keys.contains(pressed);
        };
        // Looked up afresh at each key press: actions added, enabled or given other keys later
        // count at once.
        for (const QAction *action : window_.findChildren<QAction *>())
            if (takes(action->shortcutContext(), action->isEnabled(), action->shortcuts()))
                return true;
        // Actions merely added to the window may belong to another object, and findChildren would
        // miss them.
        for (const QAction *action : window_.actions())
            if (takes(action->shortcutContext(), action->isEnabled(), action->shortcuts()))
                return true;
        for (const QShortcut *shortcut : window_.findChildren<QShortcut *>())
            if (takes(shortcut->context(), shortcut->isEnabled(), shortcut->keys()))
                return true;
        return false;
    }

    QWidget &window_;
};

} // namespace

void letWindowKeysWin(QWidget &window) { new WindowKeysFirst(window); }

void openContextMenusWithShiftF10(QWidget &window)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, [&window] {
        // There is no handle until the window has been made in the window system.
        QWindow *handle = window.windowHandle();
        if (handle == nullptr)
            return;
        // The event the window system makes of the Menu key: Qt gives it to the focused
        // control, at its caret or middle.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QCoreApplication::sendEvent(handle, &event);
    });
}

void openContextMenuWithKey(QWidget &window, QWidget &target, const QKeySequence &key)
{
    auto *shortcut = new QShortcut(key, &window);
    shortcut->setContext(Qt::WindowShortcut);
    // With `target` as the context object the connection ends when `target` is destroyed, so its
    // reference is not used after that.
    QObject::connect(shortcut, &QShortcut::activated, &target, [&target] {
        const QPoint middle = target.rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, middle, target.mapToGlobal(middle));
        QCoreApplication::sendEvent(&target, &event);
    });
}

void pressWithEnterWhenFocused(QPushButton &button)
{
    button.setAutoDefault(false);
    button.setDefault(false);
    button.installEventFilter(new EnterPresses(button));
}
