#include "Application.h"

#include "MemoryGuard.h"
#include "VisibleText.h"
#include "controls/SlotBoundary.h"
#include "controls/WindowLoss.h"

#ifdef CIRCLE_AREA_EVENT_GATE
#include "GatedDispatcher.h"
#endif

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <new>

TApplication *Application = nullptr;

namespace {

// QApplication keeps a reference to the count for its whole life.
int qtArgumentCount = 1;

// The main thread's dispatcher can only be chosen before Qt's application object exists: the
// gate goes in as the count is handed over.
int &argumentCountAfterChoosingTheDispatcher()
{
#ifdef CIRCLE_AREA_EVENT_GATE
    const char *full = std::getenv("CIRCLE_AREA_FULL_EVENT_PASSES");
    if ((full == nullptr || *full == '\0') && QAbstractEventDispatcher::instance() == nullptr)
        QCoreApplication::setEventDispatcher(new GatedDispatcher);
#endif
    return qtArgumentCount;
}

} // namespace

TApplication::TApplication(char **argv)
    : QApplication(argumentCountAfterChoosingTheDispatcher(), argv),
      windowLoss_(std::make_unique<WindowLoss>(
          [this] { return mainForm_ != nullptr ? mainForm_->internalWinId() : 0; },
          [this] { mainWindowLost(); }))
{
    Application = this;
#ifdef CIRCLE_AREA_EVENT_GATE
    gate_ = dynamic_cast<GatedDispatcher *>(eventDispatcher());
    gated_ = gate_ != nullptr;
#endif
    setApplicationName(QStringLiteral("circle-area"));
    // The error box needs memory of its own, also when the points took all there was.
    MemoryGuard::holdReportReserve();
    installNativeEventFilter(windowLoss_.get());
    // What a window's slot throws is reported as what an event handler throws.
    setSlotFailure([this](std::exception_ptr error, QObject *context) {
        failed(std::move(error), context, false);
    });
}

TApplication::~TApplication()
{
    removeNativeEventFilter(windowLoss_.get());
    setSlotFailure({});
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
    // notify() catches everything, so the loop returns normally.
    looping_ = true;
    exec();
    looping_ = false;
    closing_ = false;
}

QString TApplication::Title() const { return applicationName(); }

void TApplication::ShowException(const Exception &error)
{
    // Messages quote what the user typed; nothing in them is markup or a terminal's command.
    const std::string message = visibleMessage(error.Message());
    if (closing_) {
        // The loop is ending and would take a box down the moment it opened.
        std::fprintf(stderr, "circle-area: %s\n", message.c_str());
        return;
    }
    // The memory held back for this: the error may be that there is no more.
    const bool reserveHeld = MemoryGuard::lendReportReserve();
    {
        const QPointer<QWidget> parent =
            failedWindow_ != nullptr ? failedWindow_ : windowActedOn(nullptr);
        QMessageBox box(QMessageBox::Critical, Title(), QString::fromStdString(message),
                        QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        // Back to the window that failed, whose focus is where its action left it; not every
        // window system hands activation back to a closed box's owner.
        if (parent != nullptr && parent->isVisible())
            parent->activateWindow();
    }
    if (reserveHeld)
        MemoryGuard::holdReportReserve();
}

bool TApplication::setEventGate(bool on)
{
    if (on && gate_ == nullptr)
        return false;
    gated_ = on;
    return true;
}

void TApplication::ProcessMessages()
{
    if (!closing_)
        fullPassUnlessNothingWaits();
    // The window may have been closed just now, by an event handled above.
    if (closing_)
        throw Abandon();
}

void TApplication::fullPassUnlessNothingWaits()
{
#ifdef CIRCLE_AREA_EVENT_GATE
    if (gated_) {
        // Nothing posted, no window-system event, no timer due, no descriptor ready: a full
        // pass would deliver nothing.
        if (!gate_->anythingWaits())
            return;
        gate_->fullPassStarts();
        sendPostedEvents();
        processEvents(QEventLoop::AllEvents);
        gate_->fullPassEnded();
        return;
    }
#endif
    sendPostedEvents();
    processEvents(QEventLoop::AllEvents);
}

void TApplication::noticeClosing(QObject *receiver, const QEvent *event)
{
    if (event->type() != QEvent::Close || receiver != mainForm_ || !event->isAccepted() ||
        !looping_)
        return;
    closing_ = true;
    // Closing the main window ends the loop, whatever else is open.
    exit(0);
}

void TApplication::mainWindowLost()
{
    if (!looping_ || closing_)
        return;
    // As if the user had closed it: the loop ends, runs in progress or not.
    closing_ = true;
    exit(0);
}

QWidget *TApplication::windowActedOn(QObject *receiver) const
{
    // A widget's own window, or the window of what owns the action or object that took it.
    for (QObject *object = receiver; object != nullptr; object = object->parent()) {
        if (auto *widget = qobject_cast<QWidget *>(object)) {
            QWidget *window = widget->window();
            if (window->isVisible() && !(window->windowType() == Qt::Popup))
                return window;
            break;
        }
    }
    if (QWidget *active = activeWindow(); active != nullptr && active->isVisible())
        return active;
    return mainForm_ != nullptr && mainForm_->isVisible() ? mainForm_ : nullptr;
}

void TApplication::report(const Exception &error, QWidget *window)
{
    QWidget *const before = failedWindow_;
    failedWindow_ = window;
    // Nothing may escape notify(): Qt cannot unwind through its own event delivery.
    try {
        ShowException(error);
    } catch (...) {
        std::fprintf(stderr, "circle-area: %s\n", error.Message().c_str());
    }
    failedWindow_ = before;
}

void TApplication::reportLater(const Exception &error, QWidget *window)
{
    // A modal box opened inside a paint would paint the window again from within its own
    // paint; show it once painting is over, and only one at a time, since a paint that fails
    // once usually fails on every repaint.
    if (paintErrorPending_)
        return;
    paintErrorPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, error, window = QPointer<QWidget>(window)] {
            report(error, window);
            paintErrorPending_ = false;
        },
        Qt::QueuedConnection);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    const bool painting = event->type() == QEvent::Paint;
    // The handler may have destroyed what took the event before it failed.
    const QPointer<QObject> taker(receiver);
#ifdef CIRCLE_AREA_EVENT_GATE
    // The gate learns when each of the main thread's timers is next due from its firings.
    if (gate_ != nullptr && event->type() == QEvent::Timer && receiver->thread() == thread())
        gate_->timerFired(static_cast<const QTimerEvent *>(event)->timerId());
#endif
    try {
        const bool handled = QApplication::notify(receiver, event);
        noticeClosing(receiver, event);
        return handled;
    } catch (...) {
        failed(std::current_exception(), taker.data(), painting);
    }
    return true;
}

void TApplication::failed(std::exception_ptr error, QObject *taker, bool painting)
{
    const auto fail = [&](const Exception &failure) {
        QWidget *window = windowActedOn(taker);
        painting ? reportLater(failure, window) : report(failure, window);
    };
    try {
        std::rethrow_exception(std::move(error));
    } catch (const Abandon &) {
        // A run abandoned for the closing; the event pass of any run around this event throws
        // it again once it has come back out of Qt.
    } catch (const Exception &failure) {
        fail(failure);
    } catch (const std::bad_alloc &) {
        MemoryGuard::releaseReportReserve();
        fail(Exception("Not enough memory"));
    } catch (...) {
        // Errors of other kinds carry no message the user could read.
        fail(Exception(std::string()));
    }
}
