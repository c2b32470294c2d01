// The program's application object: start-up, the main window, the event loop and the standard
// error box. Every exception that escapes an event handler while the loop runs ends up in
// notify(), which reports it through ShowException and lets the loop go on.
//
// Closing the main window while the loop runs (the user, or the desktop through quit()), or its
// loss (another program destroyed it) ends the program at once, runs in progress or not: from then on every event pass throws Abandon, which
// unwinds the run that called it; notify() lets it go without a word, and the event pass of the
// run around it throws it again, until the outermost run has gone and the loop ends.
#pragma once

#include "Exception.h"

#include <QApplication>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

class GatedDispatcher;
class QWidget;
class WindowLoss;

class TApplication : public QApplication {
public:
    // What an event pass throws once the program is closing. Not an Exception, and derived from
    // nothing, so that only the application object and the entry catch it, and never report it.
    class Abandon final {};

    // The program takes no command-line options: only argv[0], its name, reaches Qt.
    explicit TApplication(char **argv);
    ~TApplication() override;

    void Initialize();

    // Creates a window of the given class and stores it in `reference`; the first window created
    // this way is the main window. The application owns the windows it created.
    template <class TFormClass>
    void CreateForm(TFormClass *&reference);

    // Shows the main window and handles events until it is closed.
    void Run();

    // The standard error box: a modal critical message with the error's message as plain text,
    // its control characters written out (\x1B), captioned with the program's title. Returns when
    // the user has closed it. While the program is closing no box could be seen: the message goes
    // to standard error instead. The box belongs to the window whose action failed (the one that
    // took the event, else the active one, else the main window), so that closing it gives the
    // focus back where it was in that window, not to another.
    void ShowException(const Exception &error);

    // Handles every waiting event, posted ones included, and returns; throws Abandon instead, at
    // once or after the events, once the main window has been closed while the loop runs.
    void ProcessMessages();

    // Whether ProcessMessages asks the event dispatcher first if anything waits, and passes at
    // once when nothing does. On wherever the dispatcher can tell, unless
    // CIRCLE_AREA_FULL_EVENT_PASSES is set when the program starts; off, every pass is a full
    // one. setEventGate(true) is refused (returns false) where the dispatcher cannot tell.
    bool eventGate() const { return gate_ != nullptr && gated_; }
    bool setEventGate(bool on);

    QWidget *MainForm() const { return mainForm_; }
    QString Title() const;

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void adoptForm(QWidget *form);
    void fullPassUnlessNothingWaits();
    // What escaped an event handler (`painting` one) or a window's slot, `taker` the object
    // that failed: an Exception is reported, the closing's Abandon passes without a word, no
    // memory is told as such and anything else with an empty message.
    void failed(std::exception_ptr error, QObject *taker, bool painting);
    void report(const Exception &error, QWidget *window);
    void reportLater(const Exception &error, QWidget *window);
    // The window an error of an event to `receiver` is shown over.
    QWidget *windowActedOn(QObject *receiver) const;
    void noticeClosing(QObject *receiver, const QEvent *event);
    // The main window was destroyed by another program: ends the loop as closing it does.
    void mainWindowLost();

    std::unique_ptr<WindowLoss> windowLoss_;
    // The main thread's dispatcher when it is the gate; Qt owns it.
    GatedDispatcher *gate_ = nullptr;
    bool gated_ = false;
    std::vector<std::unique_ptr<QWidget>> forms_;
    QWidget *mainForm_ = nullptr;
    // The window the box of the error being reported belongs to, while it is reported.
    QWidget *failedWindow_ = nullptr;
    bool paintErrorPending_ = false;
    bool looping_ = false;
    bool closing_ = false;
};

// The one application object of the process, set while a TApplication exists.
extern TApplication *Application;

template <class TFormClass>
void TApplication::CreateForm(TFormClass *&reference)
{
    auto form = std::make_unique<TFormClass>(nullptr);
    // A window that lets events in during long work is handed this application's event pass.
    if constexpr (requires { form->setEventPass([] {}); })
        form->setEventPass([this] { ProcessMessages(); });
    // A window that keeps its user's choices takes them up before it is first shown.
    if constexpr (requires { form->KeepChoices(); })
        form->KeepChoices();
    // A window that can fit its screen does so before it is first shown.
    if constexpr (requires { form->FitToScreen(); })
        form->FitToScreen();
    reference = form.get();
    adoptForm(form.release());
}
