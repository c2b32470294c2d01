#include "Application.h"

#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

TApplication *Application = nullptr;

namespace {

// QApplication keeps a reference to the count for its whole life.
int qtArgumentCount = 1;

} // namespace

TApplication::TApplication(char **argv) : QApplication(qtArgumentCount, argv)
{
    Application = this;
    setApplicationName(QStringLiteral("circle-area"));
}

TApplication::~TApplication()
{
    // The windows go first, while the application they belong to still exists.
    forms_.clear();
    Application = nullptr;
}

void TApplication::Initialize()
{
    // Qt has done everything at construction; the step is kept so start-up reads as it runs.
}

void TApplication::adoptForm(QWidget *form)
{
    forms_.emplace_back(form);
    if (mainForm_ == nullptr)
        mainForm_ = form;
}

void TApplication::Run()
{
    if (mainForm_ == nullptr)
        return;
    mainForm_->show();
    exec();
}

QString TApplication::Title() const { return applicationName(); }

void TApplication::ShowException(const Exception &error)
{
    QWidget *parent = mainForm_ != nullptr && mainForm_->isVisible() ? mainForm_ : nullptr;
    QMessageBox box(QMessageBox::Critical, Title(), QString::fromStdString(error.Message()),
                    QMessageBox::Ok, parent);
    box.exec();
}

void TApplication::ProcessMessages()
{
    sendPostedEvents();
    processEvents(QEventLoop::AllEvents);
}

void TApplication::report(const Exception &error)
{
    // Nothing may escape notify(): Qt cannot unwind through its own event delivery.
    try {
        ShowException(error);
    } catch (...) {
        std::fprintf(stderr, "circle-area: %s\n", error.Message().c_str());
    }
}

void TApplication::reportLater(const Exception &error)
{
    // A modal box opened inside a paint would paint the window again from within its own
    // paint; show it once painting is over, and only one at a time, since a paint that fails
    // once usually fails on every repaint.
    if (paintErrorPending_)
        return;
    paintErrorPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            report(error);
            paintErrorPending_ = false;
        },
        Qt::QueuedConnection);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    const bool painting = event->type() == QEvent::Paint;
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception &error) {
        painting ? reportLater(error) : report(error);
    } catch (...) {
        // Errors of other kinds carry no message the user could read.
        const Exception error{std::string()};
        painting ? reportLater(error) : report(error);
    }
    return true;
}
