// The application object: its error box, its event pass, and the reporting of errors that
// escape event handlers of every kind while the loop goes on.
#include "Application.h"
#include "Exception.h"

#include "ErrorBoxes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// A widget whose handlers fail when told to.
class FailingWidget : public QWidget {
public:
    // Has to be set before a key, a click or a failing paint arrives: calling an empty
    // std::function throws std::bad_function_call instead.
    std::function<void()> fail;
    int paints = 0;
    // Makes one paint fail, then resets itself.
    bool failNextPaint = false;

protected:
    void keyPressEvent(QKeyEvent *) override { fail(); }
    void mousePressEvent(QMouseEvent *) override { fail(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        ++paints;
        if (failNextPaint) {
            // Cleared before the throw, since nothing after fail() runs; left set, the next paint
            // would raise a second box and break the count of one.
            failNextPaint = false;
            fail();
        }
    }
};

// programError throws Exception, whose message the box shows; otherError throws
// std::runtime_error, whose text must stay out of the box.
enum class Failure { programError, otherError };

struct HandlerCase {
    const char *name;
    Failure failure;
    std::function<void(FailingWidget &)> trigger;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name when a test fails.
void PrintTo(const HandlerCase &c, std::ostream *out) { *out << c.name; }

class HandlerErrors : public testing::TestWithParam<HandlerCase> {};

TEST_P(HandlerErrors, AreReportedOnceAndTheLoopGoesOn)
{
    const HandlerCase &c = GetParam();
    FailingWidget widget;
    widget.resize(100, 100);
    widget.fail = [&c] {
        if (c.failure == Failure::programError)
            throw Exception(std::string(c.name) + " failed");
        throw std::runtime_error("a message the user never sees");
    };
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // The first paint is over before the trigger runs, so a paint failure comes from the update
    // the trigger asks for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget.paints > 0; }));

    ErrorBoxes boxes;
    c.trigger(widget);
    ASSERT_TRUE(boxes.waitFor(1));
    // Keeps the loop running a little longer, so that a second report of the same error would show
    // up in the count below.
    QTest::qWait(50);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const ShownBox &box = boxes.shown().front();
    // The "timer" case expects "timer failed" for an Exception and an empty text for the other
    // error.
    EXPECT_EQ(box.text.toStdString(),
              c.failure == Failure::programError ? std::string(c.name) + " failed" : "");
    EXPECT_EQ(box.title, QStringLiteral("circle-area"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);

    // The loop still delivers timers and paints.
    bool timerFired = false;
    QTimer::singleShot(1, [&] { timerFired = true; });
    // Taken after the failure, so only a paint that follows the error satisfies the wait below.
    const int paintsBefore = widget.paints;
    widget.update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerFired && widget.paints > paintsBefore; }));
    EXPECT_EQ(boxes.shown().size(), 1u);
}

std::vector<HandlerCase> handlerCases()
{
    // The triggers differ in how the handler is reached: the timer, the posted call and the paint
    // fail later, from the event loop, while the key and the click are sent by QTest.
    const std::vector<std::pair<const char *, std::function<void(FailingWidget &)>>> triggers = {
        {"timer", [](FailingWidget &w) { QTimer::singleShot(5, &w, [&w] { w.fail(); }); }},
        {"posted call",
         [](FailingWidget &w) {
             // Queued, so the call goes through the event queue; a direct call would throw
             // straight into the test body.
             QMetaObject::invokeMethod(
                 &w, [&w] { w.fail(); }, Qt::QueuedConnection);
         }},
        {"key press", [](FailingWidget &w) { QTest::keyClick(&w, Qt::Key_A); }},
        {"mouse click", [](FailingWidget &w) { QTest::mouseClick(&w, Qt::LeftButton); }},
        {"paint",
         [](FailingWidget &w) {
             // update() only schedules the paint, so the flag is still set when the loop delivers
             // it.
             w.failNextPaint = true;
             w.update();
         }},
    };
    // Each trigger is paired with both kinds of failure: five triggers give ten cases.
    std::vector<HandlerCase> cases;
    for (const auto &[name, trigger] : triggers) {
        cases.push_back({name, Failure::programError, trigger});
        cases.push_back({name, Failure::otherError, trigger});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfEvent, HandlerErrors, testing::ValuesIn(handlerCases()),
                         [](const testing::TestParamInfo<HandlerCase> &info) {
                             // Test names may not hold spaces and must be unique, so "key press"
                             // becomes key_press_Exception and key_press_other.
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name +
                                 (info.param.failure == Failure::programError ? "_Exception"
                                                                              : "_other");
                         });

TEST(ShowException, ShowsTheMessageInAModalCriticalBoxCaptionedWithTheProgramName)
{
    ErrorBoxes boxes;
    // The count is checked with no wait in between, so the box must have been recorded by the time
    // ShowException returns.
    Application->ShowException(Exception("The disk is full"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    const ShownBox &box = boxes.shown().front();
    EXPECT_EQ(box.text, QStringLiteral("The disk is full"));
    EXPECT_EQ(box.title, QStringLiteral("circle-area"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(box.modal);
}

// `message` goes into the Exception, `shown` is the exact text expected in the box.
struct MessageCase {
    const char *name;
    std::string message;
    const char *shown;
};

void PrintTo(const MessageCase &c, std::ostream *out) { *out << c.name; }

class BoxMessages : public testing::TestWithParam<MessageCase> {};

// Messages quote what the user typed: the box obeys nothing in them.
TEST_P(BoxMessages, AreShownCharacterForCharacterAsPlainText)
{
    ErrorBoxes boxes;
    Application->ShowException(Exception(GetParam().message));
    ASSERT_EQ(boxes.shown().size(), 1u);
    // Under Qt's automatic format "<b>x</b>" could be taken for markup and lose its tags.
    EXPECT_EQ(boxes.shown().front().format, Qt::PlainText);
    EXPECT_EQ(boxes.shown().front().text.toStdString(), GetParam().shown);
}

// Some literals are split because a hex escape swallows every hex digit after it: "\x9B" followed
// by 2 would read as one larger value. The last two cases hold backslashes that must not be
// doubled, as the text was written out before it reached the box.
INSTANTIATE_TEST_SUITE_P(
    MarkupAndControlCharacters, BoxMessages,
    testing::Values(
        MessageCase{"Bold", "'<b>x</b>' is not a valid integer value",
                    "'<b>x</b>' is not a valid integer value"},
        MessageCase{"Image", "<img src=/etc/passwd>", "<img src=/etc/passwd>"},
        MessageCase{"Entity", "&amp;", "&amp;"},
        MessageCase{"Link", "<a href=x>y</a>", "<a href=x>y</a>"},
        MessageCase{"LineBreakTag", "a<br>b", "a<br>b"},
        // Written out where they reach the box, whoever raised the message.
        MessageCase{"EscapeAndBell", "title \x1B]0;x\x07 set", "title \\x1B]0;x\\x07 set"},
        MessageCase{"C1Control",
                    "\xC2\x9B"
                    "2J",
                    "\\u009B2J"},
        MessageCase{"RightToLeftOverride",
                    "'1\xE2\x80\xAE"
                    "0' is no count",
                    "'1\\u202E0' is no count"},
        MessageCase{"AlreadyWrittenOut", "'\\x1B[2J' is not a valid integer value",
                    "'\\x1B[2J' is not a valid integer value"},
        MessageCase{"WrittenOutBackslashKept", "'1\\\\x1B' is not a valid integer value",
                    "'1\\\\x1B' is not a valid integer value"}),
    [](const testing::TestParamInfo<MessageCase> &info) { return info.param.name; });

class CountingObject : public QObject {
public:
    int customEvents = 0;

protected:
    // Receives the posted QEvent::User events; the queued calls arrive as another event type and
    // are counted apart.
    void customEvent(QEvent *) override { ++customEvents; }
};

TEST(ProcessMessages, HandlesEveryWaitingEventBeforeItReturns)
{
    CountingObject receiver;
    int calls = 0;
    for (int i = 0; i < 5; ++i) {
        // The queue owns the posted event and deletes it after delivery, so it must come from the
        // heap.
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QMetaObject::invokeMethod(
            &receiver, [&calls] { ++calls; }, Qt::QueuedConnection);
    }
    bool timerFired = false;
    QTimer dueTimer;
    dueTimer.setSingleShot(true);
    QObject::connect(&dueTimer, &QTimer::timeout, &receiver, [&timerFired] { timerFired = true; });
    dueTimer.start(1);
    // Sleeps without running the loop, so the 1 ms timer is overdue but not yet delivered when
    // ProcessMessages starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // A single call has to empty the queue: five events, five calls and the timer, with no further
    // turn of the loop before the checks.
    Application->ProcessMessages();

    EXPECT_EQ(receiver.customEvents, 5);
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(timerFired);
}

} // namespace
