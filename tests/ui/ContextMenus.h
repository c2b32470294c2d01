// Context menus worked as a user works them: a right click, then, once the menu is up, a click
// on one of its entries. And the file name question answered by the test in place of the
// file dialog.
#pragma once

#include "saving/WindowSaving.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

// Waits for the next popup menu and clicks the entry with `text`; an empty text closes the
// menu with Escape. Keeps the entries the menu showed.
class MenuChoice {
public:
    explicit MenuChoice(QString text) : text_(std::move(text))
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { pick(); });
        timer_.start();
    }

    bool picked() const { return picked_; }
    // The entries' texts, a separator as an empty text.
    const QStringList &entries() const { return entries_; }
    // The entries' object names.
    const QStringList &names() const { return names_; }

private:
    void pick()
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible())
            return;
        timer_.stop();
        for (QAction *action : menu->actions()) {
            entries_ << (action->isSeparator() ? QString() : action->text());
            names_ << action->objectName();
        }
        for (QAction *action : menu->actions())
            if (!text_.isEmpty() && action->text() == text_) {
                picked_ = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        QTest::keyClick(menu, Qt::Key_Escape);
    }

    QString text_;
    QTimer timer_;
    bool picked_ = false;
    QStringList entries_;
    QStringList names_;
};

// A right click on `widget` at `position`, delivered to its window as the window system
// delivers it, so that Qt makes the context menu event of it.
inline void rightClick(QWidget *widget, QPoint position)
{
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, widget->mapTo(window, position));
}

// Answers the window's file name questions in place of the file dialog and keeps them.
class FileAnswers {
public:
    explicit FileAnswers(WindowSaving &saving)
    {
        saving.setAskFileName([this](QWidget *, const SaveQuestion &question) {
            questions.push_back(question);
            if (beforeAnswer)
                beforeAnswer();
            return answer;
        });
    }

    SaveAnswer answer;
    std::function<void()> beforeAnswer;
    std::vector<SaveQuestion> questions;
};
