// circle-area-mpi: circle-area-cli's call made by the processes of an MPI job (mpirun, srun).
// Rank 0 reads the options and tells every process the call's runs; each counts its share of
// the independent runs on its own threads; rank 0 gathers the counts (and the curves) in run
// order and writes what circle-area-cli writes for the same options, byte for byte, once every
// run is counted. With one process it is circle-area-cli.

#include "CommandLine.h"
#include "ConvergenceTracking.h"
#include "Exception.h"
#include "ExperimentRunner.h"
#include "Interruption.h"
#include "Processors.h"
#include "RunSharing.h"
#include "TerminalWindow.h"

#include <fcntl.h>
#include <mpi.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <iostream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#ifndef CIRCLE_AREA_VERSION
#error "CIRCLE_AREA_VERSION comes from the project's version in CMake"
#endif

namespace {

constexpr char programName[] = "circle-area-mpi";

constexpr char usageStart[] =
    "Usage: mpirun [MPIRUN OPTION ...] circle-area-mpi [OPTION ...] [COUNT ...]\n"
    "       srun [SRUN OPTION ...] circle-area-mpi [OPTION ...] [COUNT ...]\n"
    "The runs of circle-area-cli made by the processes of an MPI job: each process counts a\n"
    "share of the independent runs (--seed) on its threads, and the first writes what\n"
    "circle-area-cli writes for the same options, the same bytes for any number of processes.\n"
    "With more than one process, --seed is needed and --points is refused.\n"
    "\n";

constexpr char usageEnd[] =
    "  The exit status is every process's; a process that fails ends the whole job.\n";

constexpr int root = 0;
constexpr int progressTag = 1;

// How often a process tells rank 0 its runs done, when a progress line is shown.
constexpr std::chrono::milliseconds progressInterval{200};

int rank = 0;
int ranks = 1;

// What the other processes wait for from rank 0: the call, nothing (they were told to stop), or
// the exit status once the results are written.
enum class Others { waitForCall, stopped, waitForStatus };
Others others = Others::waitForCall;

// A failure on a process while the runs are shared: said once, and the job ends everywhere.
[[noreturn]] void abortJob(const std::string &message, int status)
{
    wipeShownProgress();
    std::cerr << programName << ": "
              << (rank == root ? "" : "process " + std::to_string(rank) + ": ") << message
              << std::endl;
    MPI_Abort(MPI_COMM_WORLD, status);
    _exit(status);
}

// The call as rank 0 sends it: whether to stop at once and the status to end with then, whether
// a progress line is shown, the seed, the threads, the curves, then a point count, first run and
// number of runs for each group.
std::vector<std::uint64_t> encode(bool stop, int stopStatus, bool progress, const SharedCall &call)
{
    std::vector<std::uint64_t> message{stop,         static_cast<std::uint64_t>(stopStatus),
                                       progress,     call.seed,
                                       call.threads, call.curves};
    for (const RunGroup &group : call.groups) {
        message.push_back(static_cast<std::uint64_t>(group.points));
        message.push_back(group.first);
        message.push_back(static_cast<std::uint64_t>(group.runs));
    }
    return message;
}

// Waits for a collective operation without spinning: a process that waits for the others (for
// rank 0 to read the options, for the slowest to finish its runs) leaves its processor to those
// still counting on the same machine, where MPI's own wait would keep it busy.
void waitIdly(MPI_Request &request)
{
    for (;;) {
        int done = 0;
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void broadcast(void *data, int count, MPI_Datatype type)
{
    MPI_Request request = MPI_REQUEST_NULL;
    MPI_Ibcast(data, count, type, root, MPI_COMM_WORLD, &request);
    waitIdly(request);
}

void broadcast(std::vector<std::uint64_t> &message)
{
    std::uint64_t size = message.size();
    broadcast(&size, 1, MPI_UINT64_T);
    message.resize(size);
    broadcast(message.data(), static_cast<int>(size), MPI_UINT64_T);
}

void sendStop(int status)
{
    std::vector<std::uint64_t> message = encode(true, status, false, {});
    broadcast(message);
    others = Others::stopped;
}

// The terminal the job's messages reach, or -1. Rank 0's standard error is that terminal when
// it runs alone; under mpirun it is a pipe to mpirun, its parent here, whose own standard error
// is the one the user sees.
int jobTerminal()
{
    if (isatty(STDERR_FILENO) == 1)
        return dup(STDERR_FILENO);
    const std::string parentError = "/proc/" + std::to_string(getppid()) + "/fd/2";
    const int fd = open(parentError.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && isatty(fd) != 1) {
        close(fd);
        return -1;
    }
    return fd;
}

// Rank 0's line of the runs done by every process, on a terminal, as the command line draws
// its own: not before half a second, at most ten times a second, fitted to the terminal. It is
// written to standard error, which reaches the terminal `terminal` (-1: none, no line).
class ProgressLine {
public:
    ProgressLine(int terminal, std::int64_t total)
        : terminal_(terminal), total_(total), start_(std::chrono::steady_clock::now())
    {
        // A signal that ends the job wipes the line first.
        if (terminal_ >= 0)
            exitOnInterruption(STDERR_FILENO);
    }
    ~ProgressLine()
    {
        if (terminal_ >= 0)
            close(terminal_);
    }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    void set(std::int64_t done)
    {
        if (terminal_ < 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < TerminalWindow::quietStart ||
            (width_ > 0 && now - drawn_ < TerminalWindow::redrawInterval))
            return;
        winsize size = {};
        const std::size_t columns =
            ioctl(terminal_, TIOCGWINSZ, &size) == 0 ? std::size_t{size.ws_col} : 0;
        const std::size_t width =
            drawProgressLine(std::cerr, done, total_, "runs", width_, columns);
        if (width == 0)
            return;
        width_ = width;
        drawn_ = now;
    }

    bool shown() const { return terminal_ >= 0; }

    void wipe()
    {
        if (width_ == 0)
            return;
        std::cerr << '\r' << std::string(width_, ' ') << '\r' << std::flush;
        width_ = 0;
        setShownProgressWidth(0);
    }

private:
    int terminal_;
    std::int64_t total_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
    std::size_t width_ = 0;
};

// What rank 0 hears of the others' runs: each tells how many it has done, the last time all
// of them.
class ProgressGathering {
public:
    ProgressGathering(const SharedCall &call, ProgressLine &line) : line_(line)
    {
        for (int r = 0; r < ranks; ++r)
            total_.push_back(runsOf(call, r, ranks));
        done_.assign(static_cast<std::size_t>(ranks), 0);
    }

    // Rank 0's own runs done so far; takes the messages that came meanwhile.
    void poll(std::int64_t ownDone)
    {
        done_[root] = ownDone;
        int waiting = 1;
        while (waiting) {
            MPI_Status status;
            MPI_Iprobe(MPI_ANY_SOURCE, progressTag, MPI_COMM_WORLD, &waiting, &status);
            if (!waiting)
                break;
            std::int64_t done = 0;
            MPI_Recv(&done, 1, MPI_INT64_T, status.MPI_SOURCE, progressTag, MPI_COMM_WORLD,
                     MPI_STATUS_IGNORE);
            done_[static_cast<std::size_t>(status.MPI_SOURCE)] = done;
        }
        std::int64_t all = 0;
        for (const std::int64_t done : done_)
            all += done;
        line_.set(all);
    }

    // Waits until every process has said it is done, showing their progress meanwhile.
    void waitForAll()
    {
        for (;;) {
            poll(total_[root]);
            if (done_ == total_)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    ProgressLine &line_;
    std::vector<std::int64_t> total_;
    std::vector<std::int64_t> done_;
};

// What a process other than rank 0 tells it of its runs done: often while a line is shown, and
// once at the end in any case.
class ProgressReport {
public:
    explicit ProgressReport(bool often) : often_(often) {}
    ~ProgressReport() { finish(); }

    void set(std::int64_t done)
    {
        done_ = done;
        const auto now = std::chrono::steady_clock::now();
        if (!often_ || now - sent_ < progressInterval)
            return;
        int completed = 1;
        if (pending_ != MPI_REQUEST_NULL)
            MPI_Test(&pending_, &completed, MPI_STATUS_IGNORE);
        if (!completed)
            return;
        message_ = done_;
        MPI_Isend(&message_, 1, MPI_INT64_T, root, progressTag, MPI_COMM_WORLD, &pending_);
        sent_ = now;
    }

    void finish()
    {
        if (finished_)
            return;
        finished_ = true;
        if (pending_ != MPI_REQUEST_NULL)
            MPI_Wait(&pending_, MPI_STATUS_IGNORE);
        message_ = done_;
        MPI_Send(&message_, 1, MPI_INT64_T, root, progressTag, MPI_COMM_WORLD);
    }

private:
    bool often_;
    bool finished_ = false;
    std::int64_t done_ = 0;
    std::int64_t message_ = 0;
    MPI_Request pending_ = MPI_REQUEST_NULL;
    std::chrono::steady_clock::time_point sent_;
};

// Counts this process's share of the call's runs, telling `progress(done)` as runs complete.
template <class Progress>
CountedShare countShare(const SharedCall &call, Progress &&progress)
{
    CountedShare counted;
    counted.inside.reserve(static_cast<std::size_t>(runsOf(call, rank, ranks)));
    const std::atomic<bool> stop{false};
    const PhiloxStream stream(call.seed);
    const unsigned threads = call.threads == 0 ? usableProcessors() : call.threads;
    for (const RunGroup &group : call.groups) {
        const RunShare share = shareOf(group, rank, ranks);
        const std::uint64_t first = group.first + static_cast<std::uint64_t>(share.begin);
        if (share.end == share.begin)
            continue;
        if (!call.curves) {
            ExperimentRunner runner(group.points, RunWay::independent, call.seed, threads, first);
            runner.run(
                share.end - share.begin, stop,
                [&](std::span<const std::int32_t> batch) {
                    counted.inside.insert(counted.inside.end(), batch.begin(), batch.end());
                    progress(static_cast<std::int64_t>(counted.inside.size()));
                },
                std::chrono::milliseconds(50));
            continue;
        }
        // The curves a few runs a thread at a time, so that the progress moves.
        const std::int64_t chunk = 4 * static_cast<std::int64_t>(threads);
        for (std::int64_t i = share.begin; i < share.end; i += chunk) {
            const int count = static_cast<int>(std::min(chunk, share.end - i));
            const auto curves =
                independentCurves(stream, group.first + static_cast<std::uint64_t>(i), count,
                                  group.points, threads, stop);
            if (curves.size() != static_cast<std::size_t>(count))
                throw Exception("a run's curve was not completed");
            for (const ConvergenceCurve &curve : curves) {
                counted.inside.push_back(curve.inside.back());
                counted.curveValues.insert(counted.curveValues.end(), curve.inside.begin(),
                                           curve.inside.end());
            }
            progress(static_cast<std::int64_t>(counted.inside.size()));
        }
    }
    return counted;
}

// Gathers every process's counts (and curves) at rank 0 in run order; `share` is this one's.
void gather(const SharedCall &call, const CountedShare &share, PrecomputedRuns *runs)
{
    const auto gatherValues = [&](const std::vector<std::int32_t> &values, bool curves,
                                  std::vector<std::int32_t> &all, std::vector<int> &offsets) {
        std::vector<int> sizes;
        if (rank == root) {
            std::int64_t total = 0;
            for (int r = 0; r < ranks; ++r) {
                const std::int64_t size =
                    curves ? curveValuesOf(call, r, ranks) : runsOf(call, r, ranks);
                sizes.push_back(static_cast<int>(size));
                offsets.push_back(static_cast<int>(total));
                total += size;
            }
            all.resize(static_cast<std::size_t>(total));
        }
        MPI_Request request = MPI_REQUEST_NULL;
        MPI_Igatherv(values.data(), static_cast<int>(values.size()), MPI_INT32_T, all.data(),
                     sizes.data(), offsets.data(), MPI_INT32_T, root, MPI_COMM_WORLD, &request);
        waitIdly(request);
    };
    std::vector<std::int32_t> inside;
    std::vector<int> insideOffsets;
    gatherValues(share.inside, false, inside, insideOffsets);
    std::vector<std::int32_t> curveValues;
    std::vector<int> curveOffsets;
    if (call.curves)
        gatherValues(share.curveValues, true, curveValues, curveOffsets);
    if (rank != root)
        return;
    const auto total = static_cast<std::size_t>(totalRuns(call));
    runs->inside.assign(total, 0);
    if (call.curves)
        runs->curves.assign(total, {});
    for (int r = 0; r < ranks; ++r)
        placeShare(call, r, ranks, inside.data() + insideOffsets[static_cast<std::size_t>(r)],
                   call.curves ? curveValues.data() + curveOffsets[static_cast<std::size_t>(r)]
                               : nullptr,
                   *runs);
}

// Rank 0's part of a call of more than one process, once its outputs are open.
int prepareOnRoot(const CommandLineOptions &options, PrecomputedRuns &runs)
{
    try {
        const SharedCall call = sharedCall(options);
        // One gather takes at most INT_MAX values from all processes.
        std::int64_t curveValues = 0;
        for (int r = 0; r < ranks; ++r)
            curveValues += curveValuesOf(call, r, ranks);
        if (curveValues > INT_MAX || totalRuns(call) > INT_MAX) {
            std::cerr << programName << ": the call's curves are too many to gather ("
                      << curveValues << " values; at most " << INT_MAX << ")\n";
            sendStop(5);
            return 5;
        }
        ProgressLine line(jobTerminal(), totalRuns(call));
        std::vector<std::uint64_t> message = encode(false, 0, line.shown(), call);
        broadcast(message);
        others = Others::waitForStatus;
        ProgressGathering progress(call, line);
        const CountedShare share =
            countShare(call, [&](std::int64_t done) { progress.poll(done); });
        progress.waitForAll();
        line.wipe();
        gather(call, share, &runs);
        return 0;
    } catch (const std::bad_alloc &) {
        abortJob("not enough memory", 5);
    } catch (const Exception &e) {
        abortJob(e.Message(), 5);
    }
}

int runOnRoot(const CommandLineOptions &options)
{
    if (ranks == 1)
        return runCommandLine(options);
    const auto refused = [](const std::string &message) {
        std::cerr << programName << ": " << message << "\nTry '" << programName << " --help'.\n";
        sendStop(2);
        return 2;
    };
    if (!options.seed)
        return refused(std::string(options.carryOn ? "--carry-on" : "the design's sequence") +
                       " is one sequence, made by one process: with " + std::to_string(ranks) +
                       " processes, give --seed S for independent runs");
    if (options.pointsFile)
        return refused("--points is written by one process only: with " + std::to_string(ranks) +
                       " processes, leave it out, or run one process");
    return runCommandLine(options,
                          [&](PrecomputedRuns &runs) { return prepareOnRoot(options, runs); });
}

// The other processes: the call rank 0 sends, this one's share of it, the exit status.
int runElsewhere()
{
    std::vector<std::uint64_t> message;
    broadcast(message);
    if (message.at(0) != 0)
        return static_cast<int>(message.at(1));
    try {
        SharedCall call;
        const bool progressShown = message.at(2) != 0;
        call.seed = message.at(3);
        call.threads = static_cast<unsigned>(message.at(4));
        call.curves = message.at(5) != 0;
        for (std::size_t i = 6; i + 2 < message.size(); i += 3)
            call.groups.push_back({static_cast<std::int32_t>(message[i]), message[i + 1],
                                   static_cast<std::int64_t>(message[i + 2])});
        CountedShare share;
        {
            ProgressReport report(progressShown);
            share = countShare(call, [&](std::int64_t done) { report.set(done); });
            report.finish();
        }
        gather(call, share, nullptr);
    } catch (const std::bad_alloc &) {
        abortJob("not enough memory", 5);
    } catch (const Exception &e) {
        abortJob(e.Message(), 5);
    }
    int status = 0;
    broadcast(&status, 1, MPI_INT);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // Only the main thread of each process calls MPI; the counting threads do not.
    int provided = 0;
    if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) {
        std::cerr << programName << ": MPI could not start\n";
        return 6;
    }
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    int status = 0;
    if (rank == root) {
        CommandLineTool tool;
        tool.name = programName;
        tool.version = CIRCLE_AREA_VERSION;
        tool.usageStart = usageStart;
        tool.usageEnd = usageEnd;
        tool.run = runOnRoot;
        status = commandLineMain(argc, argv, tool);
        if (ranks > 1) {
            // The others end with the same status: before their runs, or after the results.
            if (others == Others::waitForCall)
                sendStop(status);
            else if (others == Others::waitForStatus)
                broadcast(&status, 1, MPI_INT);
        }
    } else {
        status = runElsewhere();
    }
    MPI_Finalize();
    return status;
}
