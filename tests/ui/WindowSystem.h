// What the X window system tells every client that watches a window when another client has
// destroyed it (as `xdotool windowclose` does), fed to the application's native event filters as
// the window system would: a DestroyNotify event (code 17) naming the window.
#pragma once

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <cstring>

inline void windowSystemDestroys(quintptr window)
{
    std::array<std::uint8_t, 32> event{};
    event[0] = 17;
    const auto id = static_cast<std::uint32_t>(window);
    std::memcpy(event.data() + 4, &id, sizeof id); // the window the event is reported to
    std::memcpy(event.data() + 8, &id, sizeof id); // the window destroyed
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", event.data(),
                                                            &result);
}
