// What a slot throws is caught as it returns to Qt and handed, with the slot's object, to the
// failure the application set; nothing crosses Qt's frames, and a slot that does not fail gets
// the signal's arguments where it takes them.
#include "controls/SlotBoundary.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <QObject>

#include <exception>
#include <string>

namespace {

// Drives wrapped slots by a real signal, or by a direct call, and checks where their exceptions
// end up. Failures records what the handler receives, and the tests read it after emitting. Sender
// and context live in one thread, so the connections are direct and the slots have run when emit
// returns.
class Sender : public QObject {
    Q_OBJECT
signals:
    void toggled(bool on);
};

struct Failures {
    Failures()
    {
        // The handler keeps `this`, so a Failures must stay where it was built while the handler
        // is set; a copy would not receive the records.
        setSlotFailure([this](std::exception_ptr error, QObject *context) {
            contexts.push_back(context);
            try {
                // An exception_ptr shows its type only when rethrown; std::bad_alloc, for one,
                // lands in the second handler.
                std::rethrow_exception(error);
            } catch (const Exception &e) {
                messages.push_back(e.Message());
            } catch (...) {
                messages.push_back("(not an Exception)");
            }
        });
    }
    // The handler is set outside this object, so leaving it would dangle, and the last test needs
    // none set.
    ~Failures() { setSlotFailure({}); }
    std::vector<QObject *> contexts;
    std::vector<std::string> messages;
};

TEST(SlotBoundary, WhatASlotThrowsGoesToTheFailureWithTheSlotsObject)
{
    Failures failures;
    Sender sender;
    QObject context;
    QObject::connect(&sender, &Sender::toggled, &context,
                     atSlotBoundary(&context, [] { throw Exception("The count is no number"); }));
    QObject::connect(&sender, &Sender::toggled, &context,
                     atSlotBoundary(&context, [] { throw std::bad_alloc(); }));
    // One emit runs both slots in connection order, which fixes the order of the messages; the
    // first throw must not stop the second slot.
    EXPECT_NO_THROW(emit sender.toggled(true));
    EXPECT_EQ(failures.messages,
              (std::vector<std::string>{"The count is no number", "(not an Exception)"}));
    EXPECT_EQ(failures.contexts, (std::vector<QObject *>{&context, &context}));
}

TEST(SlotBoundary, ASlotGetsTheSignalsArgumentsWhereItTakesThem)
{
    Failures failures;
    Sender sender;
    QObject context;
    std::vector<bool> states;
    int calls = 0;
    QObject::connect(&sender, &Sender::toggled, &context,
                     atSlotBoundary(&context, [&](bool on) { states.push_back(on); }));
    QObject::connect(&sender, &Sender::toggled, &context,
                     atSlotBoundary(&context, [&] { ++calls; }));
    emit sender.toggled(true);
    emit sender.toggled(false);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(failures.messages.empty());
}

TEST(SlotBoundary, WithoutAFailureSetTheErrorIsThrownOnAsBefore)
{
    // Called directly, with no signal between, so the exception can reach EXPECT_THROW.
    const auto slot = atSlotBoundary(static_cast<QObject *>(nullptr),
                                     [] { throw Exception("Not enough memory"); });
    EXPECT_THROW(slot(), Exception);
}

} // namespace

#include "SlotBoundaryTest.moc"
