// The entry sequence: a main window that cannot be created gives one error report and no event
// loop; a main window closed, or destroyed by another program, ends the loop; every path
// returns 0.
#include "Entry.h"
#include "Application.h"
#include "Exception.h"

#include "ErrorBoxes.h"
#include "ProgramWindow.h"
#include "WindowSystem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

namespace {

// The entry, ::WinMain, makes the program's window.
using WinMain = ProgramWindow;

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

TEST_F(WinMain, WhenTheMainWindowRaisesAnExceptionReportsItsMessageOnceWithoutALoop)
{
    ErrorBoxes boxes;
    FailsWithException *form = nullptr;
    EXPECT_EQ(::WinMain(form), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().front().text, QStringLiteral("The window could not be built"));
    EXPECT_EQ(windowsShown, 0);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(WinMain, WhenTheMainWindowRaisesAnotherErrorReportsAnEmptyMessageOnce)
{
    ErrorBoxes boxes;
    FailsWithOtherError *form = nullptr;
    EXPECT_EQ(::WinMain(form), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().front().text, QString());
    EXPECT_EQ(windowsShown, 0);
}

// A window that another program destroys while it is being shown, or during a long run of
// event passes.
class DestroyedFromOutside : public ShownCounter {
public:
    explicit DestroyedFromOutside(QWidget *parent) : ShownCounter(parent)
    {
        QTimer::singleShot(10, this, [this] {
            if (!duringARun) {
                windowSystemDestroys(internalWinId());
                return;
            }
            // Event passes as a run makes them, until the program ends the run.
            QTimer::singleShot(10, this, [this] { windowSystemDestroys(internalWinId()); });
            try {
                while (true)
                    Application->ProcessMessages();
            } catch (const TApplication::Abandon &) {
                runAbandoned = true;
                throw;
            }
        });
        // Closes it, should its loss go unnoticed.
        QTimer::singleShot(5000, this, &QWidget::close);
    }
    static inline bool duringARun = false;
    static inline bool runAbandoned = false;
};

TEST_F(WinMain, EndsWhenAnotherProgramDestroysTheMainWindow)
{
    ErrorBoxes boxes;
    DestroyedFromOutside *form = nullptr;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(::WinMain(form), 0);
    EXPECT_LT(elapsed.elapsed(), 4000);
    EXPECT_EQ(windowsShown, 1);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(WinMain, EndsARunWhenAnotherProgramDestroysTheMainWindowDuringIt)
{
    ErrorBoxes boxes;
    DestroyedFromOutside::duringARun = true;
    DestroyedFromOutside *form = nullptr;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(::WinMain(form), 0);
    EXPECT_LT(elapsed.elapsed(), 4000);
    EXPECT_TRUE(DestroyedFromOutside::runAbandoned);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(WinMain, ShowsTheMainWindowAndReturnsZeroOnceItIsClosed)
{
    ErrorBoxes boxes;
    ClosesItself *form = nullptr;
    EXPECT_EQ(::WinMain(form), 0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Application->MainForm(), form);
    EXPECT_EQ(windowsShown, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace
