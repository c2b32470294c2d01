#include "bridge/PageWindow.h"

#include "EstimationRun.h"

#include <emscripten.h>

// The worker's hooks on the module; each copies what it is given before it returns.
EM_JS(void, pageRunStarts, (std::int32_t points), { Module["onRunStart"](points); });
EM_JS(void, pagePoints,
      (const float *coordinates, const std::uint8_t *inside, int count, std::int32_t position), {
          Module["onPoints"](HEAPF32.slice(coordinates >> 2, (coordinates >> 2) + 2 * count),
                             HEAPU8.slice(inside, inside + count), position);
      });
EM_JS(void, pageResultLine, (const char *line), { Module["onResultLine"](UTF8ToString(line)); });
EM_JS(void, pageResult, (std::int32_t points, std::int32_t inside),
      { Module["onResult"](points, inside); });

PageWindow::PageWindow()
    : coordinates_(2 * static_cast<std::size_t>(stagingCapacity)), inside_(stagingCapacity)
{}

void PageWindow::setProgressMax(std::int32_t maximum)
{
    staged_ = 0;
    position_ = 0;
    lastHandover_ = emscripten_get_now();
    pageRunStarts(maximum);
}

void PageWindow::processMessages()
{
    if (staged_ > 0 && emscripten_get_now() - lastHandover_ >= handoverInterval)
        handOver();
}

void PageWindow::handOver()
{
    pagePoints(coordinates_.data(), inside_.data(), staged_, position_);
    staged_ = 0;
    lastHandover_ = emscripten_get_now();
}

float *PageWindow::placeForPoints(int count)
{
    if (staged_ + count > stagingCapacity)
        handOver();
    return coordinates_.data() + 2 * static_cast<std::size_t>(staged_);
}

void PageWindow::addPoint(double x, double y, const std::string &, TColor colour)
{
    if (staged_ == stagingCapacity)
        handOver();
    coordinates_[2 * staged_] = static_cast<float>(x);
    coordinates_[2 * staged_ + 1] = static_cast<float>(y);
    inside_[staged_] = colour == insideColour;
    ++staged_;
    ++pointTotal_;
}

void PageWindow::addClassifiedPoints(const float *coordinates, const std::uint64_t *insideBits, int,
                                     int count, int &added)
{
    float *place = placeForPoints(count - added);
    // A run writes its coordinates where placeForPoints said; other callers hand their own.
    if (coordinates + 2 * added != place) {
        for (int i = added; i < count; ++i, place += 2) {
            place[0] = coordinates[2 * i];
            place[1] = coordinates[2 * i + 1];
        }
    }
    for (int i = added; i < count; ++i)
        inside_[staged_ + i - added] = static_cast<std::uint8_t>(insideBit(insideBits, i));
    staged_ += count - added;
    pointTotal_ += count - added;
    added = count;
}

void PageWindow::appendResultLine(const std::string &line)
{
    if (staged_ > 0)
        handOver();
    pageResultLine(line.c_str());
}

void PageWindow::appendResult(const RunResult &result) { pageResult(result.points, result.inside); }
