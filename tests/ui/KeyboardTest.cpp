// The window worked from the keyboard alone: from every control that takes the focus, Shift+F10
// opens the control's own context menu, the one a right click opens (none where that opens
// none), Save Results As… has a shortcut that works, and Run, pressed by Enter while it has the
// focus, is not told as the default button.
#include "ContextMenus.h"
#include "ErrorBoxes.h"
#include "ShownForm.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>

namespace {

// The entries of the menu that `press` opens, or nothing when no menu opens.
QStringList menuOpenedBy(const std::function<void()> &press)
{
    MenuChoice choice{QString()};
    press();
    // Where no menu comes, this waits the whole five seconds: a menu that does come may take
    // that long on a slow machine under the sanitizers.
    static_cast<void>(QTest::qWaitFor([&] { return !choice.entries().isEmpty(); }, 5000));
    return choice.entries();
}

class Keyboard : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(form.ready()); }

    void focus(QWidget *control)
    {
        // Window shortcuts work in the active window only.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&*form));
        control->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == control; }));
    }

    QList<QWidget *> focusable() const
    {
        QList<QWidget *> controls;
        for (QWidget *control : form->findChildren<QWidget *>())
            if (control->focusPolicy() & Qt::TabFocus && control->isVisibleTo(&*form))
                controls.append(control);
        return controls;
    }

    ShownForm form;
};

TEST_F(Keyboard, ShiftF10OpensTheFocusedControlsOwnContextMenu)
{
    const QList<QWidget *> controls = focusable();
    ASSERT_EQ(controls.size(), 3) << "the Run button, the count box and the result list";
    for (QWidget *control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        focus(control);
        const QStringList byMouse =
            menuOpenedBy([&] { rightClick(control, control->rect().center()); });
        // A popup takes the window's activation with it; the user's next key finds it back.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&*form));
        focus(control);
        const QStringList byKey = menuOpenedBy(
            [&] { QTest::keyClick(form->windowHandle(), Qt::Key_F10, Qt::ShiftModifier); });
        EXPECT_EQ(byKey, byMouse);
        if (control == form->Memo1)
            EXPECT_TRUE(byKey.contains(QStringLiteral("Save Results As\u2026")));
        else if (control == form->edtNumbers)
            EXPECT_FALSE(byKey.isEmpty());
        else
            EXPECT_TRUE(byKey.isEmpty()) << "a push button has no context menu";
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&*form));
    }
}

TEST_F(Keyboard, SaveResultsHasAShortcutShownInItsMenuAndWorkingFromEveryControl)
{
    QAction *save = form->saving().saveResultsAction();
    EXPECT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_TRUE(save->isShortcutVisibleInContextMenu());

    FileAnswers answers(form->saving());
    ErrorBoxes boxes;
    std::size_t asked = 0;
    for (QWidget *control : focusable()) {
        SCOPED_TRACE(control->objectName().toStdString());
        focus(control);
        // Answered with no name: the user cancelled.
        QTest::keyClick(&*form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(answers.questions.size(), ++asked);
        EXPECT_EQ(answers.questions.back().caption, QStringLiteral("Save Results As"));
        EXPECT_EQ(QApplication::focusWidget(), control);
    }
    EXPECT_EQ(form->edtNumbers->text(), QStringLiteral("1000"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Keyboard, RunIsPressedByEnterButIsNoDefaultButton)
{
    focus(form->btnRun);
    QAccessibleInterface *run = QAccessible::queryAccessibleInterface(form->btnRun);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->state().focused);
    EXPECT_FALSE(run->state().defaultButton);
    EXPECT_FALSE(form->btnRun->isDefault());

    QTest::keyClick(form->btnRun, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form->Memo1->Lines().size(), 4u);
    // Enter with Ctrl or Shift is not Enter.
    QTest::keyClick(form->btnRun, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(form->Memo1->Lines().size(), 4u);
    EXPECT_FALSE(run->state().defaultButton);
}

} // namespace
