// Where a slot returns to Qt. Qt's documentation leaves an exception thrown through its frames
// (a slot a signal calls, a call it posts) undefined, so every command of the windows is
// connected through atSlotBoundary: whatever the slot throws is caught as it returns and handed
// to the failure the application set, which shows the standard error box there (and lets the
// closing of the program pass without a word), as it does for an event handler that fails.
#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// What the application does with an error caught at a slot's boundary; `context` is the object
// whose slot failed. Set once, before any window is made.
using SlotFailure = std::function<void(std::exception_ptr error, QObject *context)>;
void setSlotFailure(SlotFailure failure);

// Hands `error` to the failure set; without one it is thrown again, as it would have been.
void slotFailed(std::exception_ptr error, QObject *context);

// `slot` (a callable or a member function of `context`'s class) wrapped to catch at its
// boundary, for QObject::connect(sender, signal, context, atSlotBoundary(context, slot)).
template <class Context, class Slot>
auto atSlotBoundary(Context *context, Slot slot)
{
    return [context, slot = std::move(slot)](auto &&...arguments) {
        try {
            // The signal's arguments where the slot takes them (a toggle's state), else none.
            if constexpr (std::is_member_function_pointer_v<Slot>)
                std::invoke(slot, context);
            else if constexpr (std::is_invocable_v<const Slot &, decltype(arguments)...>)
                std::invoke(slot, std::forward<decltype(arguments)>(arguments)...);
            else
                std::invoke(slot);
        } catch (...) {
            slotFailed(std::current_exception(), context);
        }
    };
}
