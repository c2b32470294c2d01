/*
 * Hands one block at a time to a thread through memory_: fault() sets it, work() writes to each
 * page and sets it back to null, and wait() sleeps until it is null.
 */
#include "store/PageFaulter.h"

#include <system_error>

PageFaulter::PageFaulter()
{
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) {
        error = pthread_attr_setstacksize(&attributes, stackBytes);
        if (error == 0)
            error = pthread_create(
                &thread_, &attributes,
                [](void *faulter) -> void * {
                    static_cast<PageFaulter *>(faulter)->work();
                    return nullptr;
                },
                this);
        pthread_attr_destroy(&attributes);
    }
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "cannot start a thread");
}

PageFaulter::~PageFaulter()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    pthread_join(thread_, nullptr);
}

void PageFaulter::fault(void *memory, std::size_t bytes)
{
    {
        const std::lock_guard lock(mutex_);
        // The block before must be done, or work() could clear this one unwritten.
        memory_ = static_cast<unsigned char *>(memory);
        bytes_ = bytes;
    }
    wake_.notify_all();
}

bool PageFaulter::wait()
{
    std::unique_lock lock(mutex_);
    // Read before waiting, since memory_ is null afterwards either way.
    const bool busy = memory_ != nullptr;
    wake_.wait(lock, [this] { return memory_ == nullptr; });
    return busy;
}

void PageFaulter::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return memory_ != nullptr || stopping_; });
        // A block in hand is finished before stopping_ counts.
        if (memory_ == nullptr)
            return;
        // Volatile, so that the compiler keeps writes nobody reads; a 2 MiB chunk takes 512.
        auto *bytes = reinterpret_cast<volatile unsigned char *>(memory_);
        const std::size_t size = bytes_;
        lock.unlock();
        for (std::size_t at = 0; at < size; at += smallPage)
            bytes[at] = 0;
        lock.lock();
        // Only after the last write, so that wait() cannot return early.
        memory_ = nullptr;
        wake_.notify_all();
    }
}
