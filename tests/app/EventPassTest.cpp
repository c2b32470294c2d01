// The window's event pass: the application hands the windows it creates its own, and a run in
// the main window lets events in through the pass it was handed.
#include "Application.h"
#include "main/Unit1.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <functional>

namespace {

class CountingObject : public QObject {
public:
    int customEvents = 0;

protected:
    void customEvent(QEvent *) override { ++customEvents; }
};

// A window that takes an event pass, as the main window does.
class TakesAPass : public QWidget {
public:
    explicit TakesAPass(QWidget *parent) : QWidget(parent) {}
    void setEventPass(std::function<void()> pass) { eventPass = std::move(pass); }
    std::function<void()> eventPass;
};

TEST(EventPass, TheApplicationHandsItsOwnToTheWindowsItCreates)
{
    TakesAPass *form = nullptr;
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->eventPass);

    CountingObject receiver;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    form->eventPass();
    EXPECT_EQ(receiver.customEvents, 3);
}

TEST(EventPass, ARunInTheMainWindowGoesThroughThePassItWasHanded)
{
    TForm1 form(nullptr);
    int passes = 0;
    form.setEventPass([&passes] { ++passes; });
    form.edtNumbers->setText(QStringLiteral("100000"));
    form.btnRunClick(form.btnRun);
    EXPECT_GT(passes, 0);
    EXPECT_EQ(form.Series3->Count(), 100000);
}

} // namespace
