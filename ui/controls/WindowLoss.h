// Notices when another program destroys a window of ours through the X window system (as
// `xdotool windowclose` does): Qt keeps the widget as if nothing had happened, and a program
// whose main window is gone would run on for ever, unseen, and a window of its own beside it
// would neither stop what it does nor ever show again. Installed on the application, it reads the
// window system's events as they come and calls back for the window it watches.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGlobal>

#include <functional>

class WindowLoss : public QAbstractNativeEventFilter {
public:
    // `watched` names the window system's window to watch (0 for none yet); `lost` is called
    // once it has been destroyed.
    WindowLoss(std::function<quintptr()> watched, std::function<void()> lost);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<quintptr()> watched_;
    std::function<void()> lost_;
};
