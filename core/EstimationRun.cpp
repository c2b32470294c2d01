#include "EstimationRun.h"

#include "Conversions.h"
#include "Exception.h"
#include "RunResult.h"
#include "UniformGenerator.h"
#include "internal/FloatRounding.h"
#include "internal/PointLoop.h"
#include "internal/RandomUniformState.h"

#include <cstdint>

namespace {

void refuseCount(std::int32_t n)
{
    // A count of 0 would divide by zero and a negative one would count down through the whole
    // 32-bit range; refuse both as plainly as a text that is no number.
    if (n < 1)
        throw Exception("The number of points must be a whole number from 1 to 2147483647");
}

// Every point to the window, a block at a time, an event pass and the progress after every
// 100th.
class WindowSink {
public:
    static constexpr bool takesPoints = true;

    explicit WindowSink(WindowOperations &window) : window_(window) {}

    float *placeFor(int count) { return window_.placeForPoints(count); }
    void add(const point_loop::Block &block, int count, std::int32_t inside, int &added)
    {
        window_.addClassifiedPoints(block.coordinates, block.insideBits, inside, count, added);
    }
    bool pass(std::int32_t index)
    {
        window_.processMessages();
        window_.setProgressPosition(index);
        return true;
    }

private:
    WindowOperations &window_;
};

class CountingSink {
public:
    static constexpr bool takesPoints = false;

    explicit CountingSink(const std::atomic<bool> *stop) : stop_(stop) {}

    bool pass(std::int32_t) { return stop_ == nullptr || !stop_->load(std::memory_order_relaxed); }

private:
    const std::atomic<bool> *stop_;
};

// The run on `window` with the points of `source`; `begin` is called once the count is accepted
// and the window cleared, before the first point.
template <class Source, class Begin>
void runOn(WindowOperations &window, Source &source, Begin begin)
{
    const std::int32_t n = acceptedPointCount(window.pointCountText());

    window.setProgressMax(n);
    if (window.pointCount() > 0)
        window.clearPoints();

    begin();
    WindowSink sink(window);
    const std::int32_t inside = point_loop::runFrom(source, n, sink);
    showResults(window, n, inside);
}

} // namespace

void showResults(WindowOperations &window, std::int32_t n, std::int32_t inside)
{
    const float area = estimatedArea(inside, n);
    window.appendResultLine(insideCountPrefix + IntToStr(inside));
    window.appendResultLine(areaPrefix + resultText(area));
    const float error = errorPercent(area);
    window.appendResultLine(errorPrefix + resultText(error));
    window.appendResult({n, inside, area, error});
    window.setProgressPosition(0);
}

void showCountedRun(WindowOperations &window, std::int32_t n, std::int32_t inside)
{
    window.setProgressMax(n);
    if (window.pointCount() > 0)
        window.clearPoints();
    showResults(window, n, inside);
}

std::int32_t acceptedPointCount(const std::string &text)
{
    const std::int32_t n = StrToInt(text);
    refuseCount(n);
    return n;
}

void runEstimation(WindowOperations &window)
{
    // The seed is the run's own; only the table carries on.
    std::int32_t seed = runSeed;
    point_loop::DesignSource source(random_uniform_internals::processTable(), seed);
    runOn(window, source, [&] { seed = runSeed; });
}

void runEstimation(WindowOperations &window, UniformGenerator &generator, SequenceStart start)
{
    // As above: a run nested in an event pass restarts the sequence, so the seed is the run's
    // own until it ends.
    std::int32_t seed = generator.seed();
    point_loop::DesignSource source(generator.table_, seed);
    try {
        runOn(window, source, [&] {
            if (start == SequenceStart::restart)
                seed = runSeed;
        });
    } catch (...) {
        generator.setSeed(seed);
        throw;
    }
    generator.setSeed(seed);
}

void runEstimation(WindowOperations &window, const PhiloxStream &stream, std::uint64_t run)
{
    point_loop::PhiloxSource source(stream, run);
    runOn(window, source, [] {});
}

InsideCount countInside(UniformGenerator &generator, std::int32_t n, const std::atomic<bool> *stop,
                        SequenceStart start)
{
    refuseCount(n);
    std::int32_t seed = start == SequenceStart::restart ? runSeed : generator.seed();
    CountingSink sink(stop);
    InsideCount count;
    count.inside = point_loop::run(generator.table_, seed, n, sink, &count.points);
    generator.setSeed(seed);
    return count;
}
