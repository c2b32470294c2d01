// The event passes' gate: a pass with nothing pending skips Qt's full pass, and whatever is
// pending at a pass (a posted event, a due timer, a click from the window system, a close) is
// handled in that very pass; a descriptor only the gate's watcher sees, within a few passes.
// Each case runs with the time-stamp counter standing in for the clock, where the processor's
// counter allows, and with the clock alone.
#include "Application.h"

#include <gtest/gtest.h>

#ifdef CIRCLE_AREA_EVENT_GATE
#include "GatedDispatcher.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qpa/qwindowsysteminterface.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class CountingObject : public QObject {
public:
    int customEvents = 0;

protected:
    void customEvent(QEvent *) override { ++customEvents; }
};

class InputCounter : public QWidget {
public:
    int presses = 0;
    int closes = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        event->accept();
    }
};

class EventGate : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        gate = dynamic_cast<GatedDispatcher *>(QAbstractEventDispatcher::instance());
        ASSERT_NE(gate, nullptr);
        const bool counter = GetParam();
        if (!gate->setTickPath(counter)) {
            GTEST_SKIP() << "the processor's time-stamp counter does not run at one rate";
        }
        if (counter) {
            ASSERT_TRUE(counterMeasured());
        }
        // Only the source under test may open the gate, not the catch-all.
        gate->setLongestQuiet(std::chrono::hours(1));
    }
    void TearDown() override
    {
        if (gate != nullptr) {
            gate->setLongestQuiet(GatedDispatcher::defaultLongestQuiet);
            gate->setTickPath(true);
        }
    }

    // Full passes a fraction of a millisecond apart until the counter's rate is known, as the
    // passes of a run measure it.
    bool counterMeasured()
    {
        CountingObject receiver;
        for (int i = 0; i < 1000 && !gate->tickPathActive(); ++i) {
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
            Application->ProcessMessages();
            std::this_thread::sleep_for(200us);
        }
        return gate->tickPathActive();
    }

    // Full passes until the gate sees nothing waiting; false if that never comes within two
    // seconds. After the first hundred the passes are a little apart: on a loaded machine a
    // burst of passes may all fall in the millisecond before a timer of the test is due.
    bool settled()
    {
        const auto until = std::chrono::steady_clock::now() + 2s;
        for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
            Application->ProcessMessages();
            if (!gate->anythingWaits())
                return true;
            if (i >= 100)
                std::this_thread::sleep_for(100us);
        }
        return false;
    }

    GatedDispatcher *gate = nullptr;
};

TEST_P(EventGate, IsOnUnlessAskedOffAndSeesNothingOnceAllIsHandled)
{
    EXPECT_TRUE(Application->eventGate());
    EXPECT_TRUE(Application->setEventGate(false));
    EXPECT_FALSE(Application->eventGate());
    EXPECT_TRUE(Application->setEventGate(true));
    EXPECT_TRUE(settled());
    EXPECT_FALSE(gate->anythingWaits());
}

TEST_P(EventGate, APostedEventIsDeliveredInTheNextPass)
{
    CountingObject receiver;
    ASSERT_TRUE(settled());
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    Application->ProcessMessages();
    EXPECT_EQ(receiver.customEvents, 1);
}

TEST_P(EventGate, AClickAndACloseFromTheWindowSystemAreHandledInTheNextPass)
{
    InputCounter window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(window.windowHandle() != nullptr);
    ASSERT_TRUE(settled());

    // Queued as a window system queues input, not delivered on the spot.
    const QPointF where(50, 50);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window.windowHandle(), where, window.mapToGlobal(where), Qt::LeftButton, Qt::LeftButton,
        QEvent::MouseButtonPress);
    Application->ProcessMessages();
    EXPECT_EQ(window.presses, 1);

    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window.windowHandle(), where, window.mapToGlobal(where), Qt::NoButton, Qt::LeftButton,
        QEvent::MouseButtonRelease);
    ASSERT_TRUE(settled());
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window.windowHandle());
    Application->ProcessMessages();
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_P(EventGate, ADueTimerFiresInTheNextPassEveryTimeItIsDue)
{
    // Kinds of timer, each due while no pass ran: the first firing, then the later ones the
    // gate knows from the firings before.
    for (const Qt::TimerType kind : {Qt::PreciseTimer, Qt::CoarseTimer}) {
        SCOPED_TRACE(kind == Qt::PreciseTimer ? "precise" : "coarse");
        const auto interval = kind == Qt::PreciseTimer ? 3ms : 25ms;
        QTimer timer;
        timer.setTimerType(kind);
        timer.setInterval(interval);
        int fired = 0;
        QObject::connect(&timer, &QTimer::timeout, &timer, [&fired] { ++fired; });
        timer.start();
        for (int round = 1; round <= 4; ++round) {
            ASSERT_TRUE(settled());
            EXPECT_EQ(gate->tickPathActive(), GetParam());
            const int before = fired;
            std::this_thread::sleep_for(interval + interval / 3 + 1ms);
            Application->ProcessMessages();
            EXPECT_EQ(fired, before + 1) << "round " << round;
        }
    }
}

TEST_P(EventGate, ATimerStartedSinceTheLastFullPassFiresInTheNextPassOnceDue)
{
    // Started after the passes settled, so after the gate last set its deadline: one already due
    // as it starts, one due a millisecond on.
    for (const auto interval : {0ms, 1ms}) {
        SCOPED_TRACE(std::to_string(interval.count()) + " ms");
        ASSERT_TRUE(settled());
        EXPECT_EQ(gate->tickPathActive(), GetParam());
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        timer.setInterval(interval);
        int fired = 0;
        QObject::connect(&timer, &QTimer::timeout, &timer, [&fired] { ++fired; });
        timer.start();
        std::this_thread::sleep_for(interval + 2ms);
        Application->ProcessMessages();
        EXPECT_EQ(fired, 1);
    }
}

TEST_P(EventGate, ADescriptorOnlyTheWatcherSeesIsHandledWithinItsPollingPasses)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    {
        QSocketNotifier notifier(ends[0], QSocketNotifier::Read);
        int activations = 0;
        QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&activations, &ends] {
            char byte;
            ASSERT_EQ(::read(ends[0], &byte, 1), 1);
            ++activations;
        });
        ASSERT_TRUE(settled());
        ASSERT_EQ(::write(ends[1], "x", 1), 1);
        unsigned passes = 0;
        while (activations == 0 && passes < 10 * GatedDispatcher::descriptorPollEvery) {
            Application->ProcessMessages();
            ++passes;
        }
        EXPECT_EQ(activations, 1);
        EXPECT_LE(passes, GatedDispatcher::descriptorPollEvery);
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

INSTANTIATE_TEST_SUITE_P(TimeFrom, EventGate, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "CounterAndClock" : "ClockAlone";
                         });

} // namespace
#else

// A build without the gate: its cases skip, saying why, rather than vanish from the list.
TEST(EventGate, IsBuiltWhereQtsPrivateHeadersAllowIt)
{
    GTEST_SKIP() << "this build has no event gate: CIRCLE_AREA_EVENT_GATE is OFF, or AUTO "
                    "without Qt 6.4 and its private headers (qt6-base-private-dev)";
}

#endif
