#include "controls/KeyboardConventions.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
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
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            modifiers != Qt::NoModifier)
            return false;
        button_.click();
        return true;
    }

private:
    QPushButton &button_;
};

} // namespace

void openContextMenusWithShiftF10(QWidget &window)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, [&window] {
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
