// Every key a window offers (its actions' and shortcuts') works from every control in it that
// takes the focus: no control keeps such a key for itself, as a line edit keeps Ctrl+E for "end
// of line" on X11.
#include "ShownForm.h"

#include "convergence/ConvergenceWindow.h"
#include "experiment/ExperimentWindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

#include <string>
#include <vector>

namespace {

// A key of a window's and what it triggers: an action or a shortcut.
struct WindowKey {
    QKeySequence key;
    QObject *target;
};

std::vector<WindowKey> keysOf(QWidget &window)
{
    std::vector<WindowKey> keys;
    QList<QAction *> actions = window.findChildren<QAction *>();
    for (QAction *action : window.actions())
        if (!actions.contains(action))
            actions << action;
    for (QAction *action : actions)
        if (action->isEnabled() && action->shortcutContext() != Qt::WidgetShortcut)
            for (const QKeySequence &key : action->shortcuts())
                keys.push_back({key, action});
    for (QShortcut *shortcut : window.findChildren<QShortcut *>())
        if (shortcut->isEnabled() && shortcut->context() != Qt::WidgetShortcut)
            for (const QKeySequence &key : shortcut->keys())
                keys.push_back({key, shortcut});
    return keys;
}

QList<QWidget *> focusableIn(QWidget &window)
{
    QList<QWidget *> controls;
    for (QWidget *control : window.findChildren<QWidget *>())
        if (control->window() == &window && (control->focusPolicy() & Qt::TabFocus) &&
            control->isVisible() && control->isEnabled())
            controls << control;
    return controls;
}

// Records the object each key reaches as a shortcut, and keeps the key from acting: a test of
// which key reaches what, not of what the commands do.
class ShortcutCatcher : public QObject {
public:
    ShortcutCatcher() { qApp->installEventFilter(this); }
    ~ShortcutCatcher() override { qApp->removeEventFilter(this); }
    QObject *take() { return std::exchange(reached_, nullptr); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        reached_ = watched;
        return true;
    }

private:
    QObject *reached_ = nullptr;
};

// Makes a control keep every key with a modifier for itself, as a line edit keeps Ctrl+E ("end of
// line") on X11: the headless platform binds the keys as Windows does, where no control keeps a
// window's key.
class KeepsEveryKey : public QObject {
public:
    explicit KeepsEveryKey(QWidget &control) : control_(control)
    {
        control.installEventFilter(this);
    }
    ~KeepsEveryKey() override { control_.removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        event->accept();
        return true;
    }

private:
    QWidget &control_;
};

// The keys of `window` pressed from each of its controls; what went wrong, one line each.
std::vector<std::string> keysThatMissFromAnyControl(QWidget &window)
{
    std::vector<std::string> missed;
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return {"the window never became active"};
    const std::vector<WindowKey> keys = keysOf(window);
    if (keys.empty())
        return {"no keys found"};
    ShortcutCatcher catcher;
    for (QWidget *control : focusableIn(window)) {
        control->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == control; })) {
            missed.push_back(control->objectName().toStdString() + ": takes no focus");
            continue;
        }
        const KeepsEveryKey keeps(*control);
        for (const WindowKey &key : keys) {
            const QKeyCombination combination = key.key[0];
            QTest::keyClick(control, combination.key(), combination.keyboardModifiers());
            if (catcher.take() != key.target)
                missed.push_back(key.key.toString().toStdString() + " from " +
                                 control->metaObject()->className() + " " +
                                 control->objectName().toStdString());
        }
    }
    return missed;
}

TEST(WindowShortcuts, EveryKeyOfEveryWindowWorksFromEveryControlInIt)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    form.runWith("1000");
    EXPECT_EQ(keysThatMissFromAnyControl(*form), std::vector<std::string>{});

    form->showExperiment();
    ExperimentWindow &experiment = *form->experimentWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&experiment));
    EXPECT_EQ(keysThatMissFromAnyControl(experiment), std::vector<std::string>{});

    form->showConvergence();
    ConvergenceWindow &convergence = form->convergenceWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&convergence));
    EXPECT_EQ(keysThatMissFromAnyControl(convergence), std::vector<std::string>{});
}

} // namespace
