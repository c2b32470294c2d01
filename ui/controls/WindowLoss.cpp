#include "controls/WindowLoss.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>

namespace {

// X11's DestroyNotify event as the X protocol lays it out (libxcb's xcb_destroy_notify_event_t):
// the event's code in the first byte, the high bit set for events another client sent, and the
// destroyed window in the four bytes from the ninth.
constexpr std::uint8_t destroyNotify = 17;
constexpr std::size_t destroyedWindowAt = 8;

} // namespace

WindowLoss::WindowLoss(std::function<quintptr()> watched, std::function<void()> lost)
    : watched_(std::move(watched)), lost_(std::move(lost))
{}

bool WindowLoss::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || message == nullptr)
        return false;
    const auto *bytes = static_cast<const std::uint8_t *>(message);
    if ((bytes[0] & 0x7f) != destroyNotify)
        return false;
    std::uint32_t destroyed = 0;
    std::memcpy(&destroyed, bytes + destroyedWindowAt, sizeof destroyed);
    const quintptr window = watched_();
    if (window != 0 && destroyed == window)
        lost_();
    // Qt goes on handling the event as it does.
    return false;
}
