// One estimation run: N random points in the square [-1, 1]^2, each classified against the
// unit circle and handed to the window, then three result lines (inside count, the area
// estimate 4 * count / N, its error against pi in percent). The window is reached only through
// WindowOperations, so the run works the same in the window, on a terminal and in tests.
#pragma once

#include "PointClasses.h"
#include "WindowOperations.h"

#include <atomic>
#include <cstdint>
#include <string>

class PhiloxStream;
class UniformGenerator;

// The result-line prefixes, UTF-8.
inline constexpr char insideCountPrefix[] = "원 내부에 들어온 포인트 개수 : ";
inline constexpr char areaPrefix[] = "원의 넓이 : ";
inline constexpr char errorPrefix[] = "오차(%) : ";

// Every run restarts the congruential sequence here; the shuffle state carries on.
inline constexpr std::int32_t runSeed = 12323;

// The count a run takes from the count text; raises Exception, as the run does, when the text is
// no whole number from 1 to 2147483647.
std::int32_t acceptedPointCount(const std::string &text);

// Performs one run on the process-wide generator state (the one RandomUniform draws from).
// Raises Exception, before anything changes, when the count text is no whole number from 1 to
// 2147483647; errors raised by the window operations pass through unchanged.
void runEstimation(WindowOperations &window);

// Where a run on the design's generator starts its sequence: at runSeed, as every run of the
// main window does (only the table carries on), or where the last run's sequence ended.
enum class SequenceStart { restart, carryOn };

// The same run on a generator of the caller's: its table carries on from run to run as the
// process-wide one does, and its seed is left where the run's sequence ended; with carryOn the
// run starts from that seed instead of runSeed.
void runEstimation(WindowOperations &window, UniformGenerator &generator,
                   SequenceStart start = SequenceStart::restart);

// The same run with independent points: run `run` (from 1) of `stream`. Nothing else changes.
void runEstimation(WindowOperations &window, const PhiloxStream &stream, std::uint64_t run);

// What a run of n points shows once its count is known: the three result lines, the numbers,
// the progress back at 0.
void showResults(WindowOperations &window, std::int32_t n, std::int32_t inside);
// A run counted elsewhere (countInside), shown on `window` as runEstimation shows a run of the
// same points, without the points: the run starts on the window (setProgressMax) and ends with
// its results.
void showCountedRun(WindowOperations &window, std::int32_t n, std::int32_t inside);

// A run of n points on `generator` without a window, exactly as runEstimation would draw them,
// at full speed: no point is kept and no event pass is made. Where a pass would be (every 100
// points) it checks `stop`, when given, and ends there once it is set, the generator left as
// the points drawn so far leave it. Raises Exception for n < 1, before anything changes.
InsideCount countInside(UniformGenerator &generator, std::int32_t n,
                        const std::atomic<bool> *stop = nullptr,
                        SequenceStart start = SequenceStart::restart);
