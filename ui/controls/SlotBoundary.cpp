/*
 * Keeps one failure handler for the whole program, in a function's static that is made at its
 * first use.
 */
#include "controls/SlotBoundary.h"

namespace {

SlotFailure &failureSet()
{
    static SlotFailure failure;
    return failure;
}

} // namespace

void setSlotFailure(SlotFailure failure) { failureSet() = std::move(failure); }

void slotFailed(std::exception_ptr error, QObject *context)
{
    if (!failureSet())
        std::rethrow_exception(error);
    failureSet()(std::move(error), context);
}
