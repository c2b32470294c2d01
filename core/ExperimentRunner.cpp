/*
 * Produces the inside counts of repeated runs and hands them to a receiver in run order, on the
 * calling thread. Restarting and carried-on runs share one generator and are made one after
 * another, since each needs the table the last one left. Independent runs are made in groups by
 * worker threads, wait in a ring of slots guarded by one mutex, and are gathered in order by the
 * caller. Both ways collect counts in pending_ and advance runsDone_, from which the next call to
 * run() continues. forEachRun uses none of this state and reports how many runs completed without
 * a gap.
 */
#include "ExperimentRunner.h"

#include "EstimationRun.h"
#include "Exception.h"
#include "Processors.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

unsigned threadsFor(unsigned threads) { return threads == 0 ? usableProcessors() : threads; }

// About this many points go to a worker at a time: runs are handed out in groups so that even
// runs of a few points cost no lock each, and a group is short enough that the threads end
// together.
constexpr std::int64_t pointsPerHandOut = std::int64_t(1) << 18;

} // namespace

ExperimentRunner::ExperimentRunner(std::int32_t points)
    : ExperimentRunner(points, RunWay::restarting)
{}

// A carried-on run starts from the generator's own seed, so that seed is set to runSeed here; a
// restarting run puts runSeed in place itself.
ExperimentRunner::ExperimentRunner(std::int32_t points, RunWay way, std::uint64_t seed,
                                   unsigned threads, std::uint64_t firstRun)
    : points_(points),
      way_(way),
      stream_(seed),
      threads_(threadsFor(threads)),
      firstRun_(firstRun),
      generator_(way == RunWay::carriedOn ? UniformGenerator(runSeed) : UniformGenerator())
{
    // runIndependent divides by points_, so a count of 0 must not get past the constructor.
    if (points < 1)
        throw Exception("The number of points must be a whole number from 1 to 2147483647");
}

std::int64_t ExperimentRunner::run(std::int64_t runs, const std::atomic<bool> &stop,
                                   const Batch &batch, std::chrono::steady_clock::duration interval)
{
    // A receiver that threw in an earlier call leaves its counts here. They are already in
    // runsDone_, so they must not go out a second time.
    pending_.clear();
    if (runs <= 0)
        return 0;
    return way_ == RunWay::independent ? runIndependent(runs, stop, batch, interval)
                                       : runSequence(runs, stop, batch, interval);
}

std::int64_t ExperimentRunner::runSequence(std::int64_t runs, const std::atomic<bool> &stop,
                                           const Batch &batch,
                                           std::chrono::steady_clock::duration interval)
{
    using Clock = std::chrono::steady_clock;
    const SequenceStart start =
        way_ == RunWay::carriedOn ? SequenceStart::carryOn : SequenceStart::restart;
    // Short runs are given no stop flag below, so they cannot end early and need no copy of the
    // generator to go back to.
    const bool stoppableRuns = points_ > unstoppableRun;
    std::int64_t done = 0;
    auto lastBatch = Clock::now();
    // The clock is read after the receiver returns, so its own time does not use up the next
    // interval.
    const auto handOver = [&] {
        if (!pending_.empty() && batch)
            batch(pending_);
        pending_.clear();
        lastBatch = Clock::now();
    };
    while (done < runs && !stop.load(std::memory_order_relaxed)) {
        if (stoppableRuns) {
            // countInside moves both table and seed even when it is stopped. Fewer points than
            // asked for is the sign of a cut run, and putting the copy back lets the next call
            // draw that run again from its start.
            const UniformGenerator before = generator_;
            const InsideCount count = countInside(generator_, points_, &stop, start);
            if (count.points < points_) {
                generator_ = before;
                break;
            }
            pending_.push_back(count.inside);
        } else {
            pending_.push_back(countInside(generator_, points_, nullptr, start).inside);
        }
        ++done;
        ++runsDone_;
        if (Clock::now() - lastBatch >= interval)
            handOver();
    }
    handOver();
    return done;
}

std::int64_t ExperimentRunner::runIndependent(std::int64_t runs, const std::atomic<bool> &stop,
                                              const Batch &batch,
                                              std::chrono::steady_clock::duration interval)
{
    using Clock = std::chrono::steady_clock;
    // With 1000 points a run, a group is 262144 / 1000 = 262 runs, so 1000 runs make 4 groups, the
    // last of 214. Runs of more than 262144 points go out singly.
    const std::int64_t perGroup = std::max<std::int64_t>(1, pointsPerHandOut / points_);
    const std::int64_t groups = (runs + perGroup - 1) / perGroup;
    const auto workers = static_cast<unsigned>(std::min<std::int64_t>(threads_, groups));
    // Groups handed out but not yet gathered: the slots they wait in.
    const std::int64_t inFlight = 4 * static_cast<std::int64_t>(workers);
    // Taken once, before gathering advances runsDone_, because the workers number their runs from
    // it. After 10 completed runs with firstRun_ at 1, the next call starts at run 11.
    const std::uint64_t firstRun = firstRun_ + static_cast<std::uint64_t>(runsDone_);

    struct Slot {
        std::vector<std::int32_t> inside;
        bool ready = false;
    };
    // Group g waits in slot g % inFlight. Two groups never share a slot, since none is handed out
    // inFlight or more ahead of the oldest one not yet gathered.
    std::vector<Slot> slots(static_cast<std::size_t>(inFlight));
    std::mutex mutex;
    std::condition_variable handedBack;
    std::condition_variable gathered;
    // Guarded by mutex.
    std::int64_t nextGroup = 0;
    std::int64_t gatheredGroups = 0;
    // Workers started and not yet ended. At 0 no further slot can become ready, which is how
    // gathering knows to finish after a stop.
    unsigned active = 0;
    bool failed = false;

    const auto groupEnd = [&](std::int64_t group) {
        return std::min(runs, (group + 1) * perGroup);
    };
    const auto work = [&] {
        std::vector<std::int32_t> counts;
        for (;;) {
            std::int64_t group = 0;
            {
                std::unique_lock lock(mutex);
                // Holding workers back here bounds the memory used when the receiver is slower
                // than they are.
                gathered.wait(lock, [&] {
                    return failed || nextGroup >= groups || nextGroup < gatheredGroups + inFlight ||
                        stop.load(std::memory_order_relaxed);
                });
                if (failed || nextGroup >= groups || stop.load(std::memory_order_relaxed))
                    break;
                group = nextGroup++;
            }
            bool cut = false;
            try {
                counts.clear();
                counts.reserve(static_cast<std::size_t>(perGroup));
                for (std::int64_t i = group * perGroup; i < groupEnd(group); ++i) {
                    const InsideCount count = stream_.countInside(
                        firstRun + static_cast<std::uint64_t>(i), points_, &stop);
                    // The group's earlier, complete runs are still handed back; only the run cut
                    // short is dropped.
                    if (count.points < points_) {
                        cut = true;
                        break;
                    }
                    counts.push_back(count.inside);
                }
            } catch (...) {
                // Only memory can fail: the group ends at the runs it holds.
                cut = true;
            }
            {
                const std::lock_guard lock(mutex);
                Slot &slot = slots[static_cast<std::size_t>(group % inFlight)];
                // The swap gives the worker the vector gather() emptied, so its storage is used
                // again.
                slot.inside.swap(counts);
                slot.ready = true;
                // Set under the same lock that fills the slot, so no later group is handed out
                // once a cut one is visible.
                failed = failed || cut;
            }
            handedBack.notify_one();
            if (cut)
                break;
        }
        {
            // Comes after the worker's last slot is filled, so whoever sees active at 0 under the
            // lock also sees every slot that was filled.
            const std::lock_guard lock(mutex);
            --active;
        }
        handedBack.notify_one();
        gathered.notify_all();
    };

    std::vector<std::thread> threads;
    const auto joinAll = [&] {
        for (std::thread &thread : threads)
            thread.join();
    };
    try {
        threads.reserve(workers);
        for (unsigned t = 0; t < workers; ++t) {
            {
                // Counted before the thread exists: otherwise a quick worker could decrement
                // first, or gather() could see 0 and end too soon. A failed start takes the count
                // back.
                const std::lock_guard lock(mutex);
                ++active;
            }
            try {
                threads.emplace_back(work);
            } catch (...) {
                const std::lock_guard lock(mutex);
                --active;
                throw;
            }
        }
    } catch (...) {
        // Fewer threads than asked for: the runs go to those started; none at all fails the
        // call, with nothing done.
        if (threads.empty())
            throw;
    }

    std::int64_t done = 0;
    auto lastBatch = Clock::now();
    bool ended = false;
    const auto gather = [&] {
        {
            std::unique_lock lock(mutex);
            const auto ready = [&] {
                return slots[static_cast<std::size_t>(gatheredGroups % inFlight)].ready ||
                    active == 0;
            };
            // With nothing pending there is nothing to deliver, so the wait has no time limit;
            // otherwise it ends when the next batch is due.
            if (pending_.empty())
                handedBack.wait(lock, ready);
            else
                handedBack.wait_until(lock, lastBatch + interval, ready);
            // Stops at the first slot not ready, even if later ones are, which keeps the counts in
            // run order whichever worker finishes first.
            while (gatheredGroups < groups) {
                Slot &slot = slots[static_cast<std::size_t>(gatheredGroups % inFlight)];
                if (!slot.ready)
                    break;
                const auto expected =
                    static_cast<std::size_t>(groupEnd(gatheredGroups) - gatheredGroups * perGroup);
                // A group holding fewer runs than its range marks where the unbroken sequence
                // ends.
                const bool complete = slot.inside.size() == expected;
                pending_.insert(pending_.end(), slot.inside.begin(), slot.inside.end());
                done += static_cast<std::int64_t>(slot.inside.size());
                runsDone_ += static_cast<std::int64_t>(slot.inside.size());
                slot.inside.clear();
                slot.ready = false;
                ++gatheredGroups;
                if (!complete) {
                    // What follows a run cut short is made again by the next call.
                    failed = true;
                    ended = true;
                    break;
                }
            }
            if (gatheredGroups == groups || active == 0)
                ended = true;
        }
        gathered.notify_all();
        // The receiver is called with the mutex released, so a slow one does not keep workers from
        // handing groups back.
        if (ended || Clock::now() - lastBatch >= interval) {
            if (!pending_.empty() && batch)
                batch(pending_);
            pending_.clear();
            lastBatch = Clock::now();
        }
    };
    try {
        while (!ended)
            gather();
    } catch (...) {
        // The receiver failed: the workers end and the runs it was given stand.
        {
            const std::lock_guard lock(mutex);
            failed = true;
        }
        gathered.notify_all();
        joinAll();
        throw;
    }
    // The workers use this function's locals by reference, so they must have ended before it
    // returns.
    joinAll();
    return done;
}

// The result is the length of the unbroken row from the start: if indexes 0, 1 and 3 of 5
// completed, it is 2.
std::int64_t forEachRun(std::uint64_t first, std::int64_t count, unsigned threads,
                        const std::atomic<bool> &stop,
                        const std::function<bool(std::uint64_t run)> &make)
{
    if (count <= 0)
        return 0;
    // One char for each run lets workers write different elements without a lock; the packed bits
    // of a vector<bool> would not allow that.
    std::vector<char> completed(static_cast<std::size_t>(count), 0);
    std::atomic<std::int64_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (;;) {
            if (failed.load() || stop.load(std::memory_order_relaxed))
                return;
            // Each index goes to exactly one worker. The counter may pass count, as each worker
            // draws a last index only to find nothing left.
            const std::int64_t i = next.fetch_add(1);
            if (i >= count)
                return;
            bool made = false;
            try {
                // An exception leaving a thread's function would end the process, so here it
                // counts as a run not completed.
                made = make(first + static_cast<std::uint64_t>(i));
            } catch (...) {}
            if (!made) {
                failed.store(true);
                return;
            }
            completed[static_cast<std::size_t>(i)] = 1;
        }
    };
    const auto workers = static_cast<unsigned>(std::min<std::int64_t>(threadsFor(threads), count));
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (unsigned t = 0; t < workers; ++t)
        pool.emplace_back(work);
    for (std::thread &thread : pool)
        thread.join();
    return std::find(completed.begin(), completed.end(), 0) - completed.begin();
}
