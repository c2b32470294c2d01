// The program's application object: start-up, the main window, the event loop and the standard
// error box. Every exception that escapes an event handler while the loop runs ends up in
// notify(), which reports it through ShowException and lets the loop go on.
#pragma once

#include "Exception.h"

#include <QApplication>
#include <QString>

#include <memory>
#include <vector>

class QWidget;

class TApplication : public QApplication {
public:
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

    // The standard error box: a modal critical message with the error's message, captioned
    // with the program's title. Returns when the user has closed it.
    void ShowException(const Exception &error);

    // Handles every waiting event, posted ones included, and returns.
    void ProcessMessages();

    QWidget *MainForm() const { return mainForm_; }
    QString Title() const;

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void adoptForm(QWidget *form);
    void report(const Exception &error);
    void reportLater(const Exception &error);

    std::vector<std::unique_ptr<QWidget>> forms_;
    QWidget *mainForm_ = nullptr;
    bool paintErrorPending_ = false;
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
    reference = form.get();
    adoptForm(form.release());
}
