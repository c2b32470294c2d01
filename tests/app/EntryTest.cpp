// The entry sequence: a main window that cannot be created gives one error report and no event
// loop; every path returns 0.
#include "Entry.h"
#include "Application.h"
#include "Exception.h"

#include "ErrorBoxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

namespace {

int windowsShown = 0;

class ShownCounter : public QWidget {
public:
    explicit ShownCounter(QWidget *parent) : QWidget(parent) {}

protected:
    void showEvent(QShowEvent *) override { ++windowsShown; }
};

class FailsWithException : public ShownCounter {
public:
    explicit FailsWithException(QWidget *parent) : ShownCounter(parent)
    {
        throw Exception("The window could not be built");
    }
};

class FailsWithOtherError : public ShownCounter {
public:
    explicit FailsWithOtherError(QWidget *parent) : ShownCounter(parent)
    {
        throw std::logic_error("not for the user");
    }
};

class ClosesItself : public ShownCounter {
public:
    explicit ClosesItself(QWidget *parent) : ShownCounter(parent)
    {
        QTimer::singleShot(10, this, &QWidget::close);
    }
};

TEST(WinMain, WhenTheMainWindowRaisesAnExceptionReportsItsMessageOnceWithoutALoop)
{
    ErrorBoxes boxes;
    FailsWithException *form = nullptr;
    EXPECT_EQ(WinMain(form), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().front().text, QStringLiteral("The window could not be built"));
    EXPECT_EQ(windowsShown, 0);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(WinMain, WhenTheMainWindowRaisesAnotherErrorReportsAnEmptyMessageOnce)
{
    ErrorBoxes boxes;
    FailsWithOtherError *form = nullptr;
    EXPECT_EQ(WinMain(form), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().front().text, QString());
    EXPECT_EQ(windowsShown, 0);
}

TEST(WinMain, ShowsTheMainWindowAndReturnsZeroOnceItIsClosed)
{
    ErrorBoxes boxes;
    ClosesItself *form = nullptr;
    EXPECT_EQ(WinMain(form), 0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Application->MainForm(), form);
    EXPECT_EQ(windowsShown, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace
