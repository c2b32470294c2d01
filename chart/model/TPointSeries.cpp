#include "model/TPointSeries.h"

#include "model/SeriesCanvas.h"

#include "Exception.h"
#include "MemoryGuard.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Attributes are booked in blocks, so that a series of labelled points does not ask the
// machine about its memory on every add.
constexpr std::size_t attributeBlockBytes = std::size_t(1) << 20;

// A rough price of one attribute: its table entry, its label and a hash-map node.
std::size_t attributePrice(const std::string &label) { return 40 + label.size() + 64; }

} // namespace

AddedPoint::operator int() const
{
    if (generation_ != series_->contentsGeneration())
        return -1;
    return series_->indexOf(x_, y_, attribute_);
}

TPointSeries::TPointSeries(SeriesHost *parentChart)
    : TChartSeries(parentChart), pointer_([this] { changed(); })
{}

TPointSeries::~TPointSeries()
{
    if (ParentChart() != nullptr)
        ParentChart()->pointsChanging(*this);
    MemoryGuard::give(attributeBytesBooked_);
}

void TPointSeries::Clear()
{
    if (ParentChart() != nullptr)
        ParentChart()->pointsChanging(*this);
    store_.clear();
    attributes_.clear();
    attributes_.shrink_to_fit();
    labelledAttributes_.clear();
    unlabelledAttributes_.clear();
    colourCache_ = {};
    stretchColours_ = {};
    MemoryGuard::give(attributeBytesBooked_);
    attributeBytesBooked_ = attributeBytesUsed_ = 0;
    extent_ = {};
    extentCount_ = 0;
    reorderedAtCount_ = 0;
    ++contentsGeneration_;
    if (ParentChart() != nullptr)
        ParentChart()->pointsCleared(*this);
}

std::uint32_t TPointSeries::attributeFor(const std::string &label, TColor colour)
{
    std::string key;
    if (label.empty()) {
        if (const auto found = unlabelledAttributes_.find(colour);
            found != unlabelledAttributes_.end())
            return found->second;
    } else {
        key = label;
        key.push_back('\0');
        key.append(reinterpret_cast<const char *>(&colour), sizeof colour);
        if (const auto found = labelledAttributes_.find(key); found != labelledAttributes_.end())
            return found->second;
    }

    if (attributes_.size() >= UINT32_MAX - 1)
        throw Exception("A point series holds at most " + std::to_string(UINT32_MAX - 1) +
                        " different labels and colours");
    const std::size_t price = attributePrice(label);
    if (attributeBytesUsed_ + price > attributeBytesBooked_) {
        const std::size_t block = std::max(attributeBlockBytes, price);
        if (!MemoryGuard::take(block))
            rejectForMemory(static_cast<long long>(Count()) + 1);
        attributeBytesBooked_ += block;
    }
    const auto attribute = static_cast<std::uint32_t>(attributes_.size());
    try {
        attributes_.push_back({colour, label});
        if (label.empty())
            unlabelledAttributes_.emplace(colour, attribute);
        else
            labelledAttributes_.emplace(std::move(key), attribute);
    } catch (const std::bad_alloc &) {
        if (attributes_.size() > attribute)
            attributes_.pop_back();
        rejectForMemory(static_cast<long long>(Count()) + 1);
    }
    attributeBytesUsed_ += price;
    return attribute;
}

void TPointSeries::rejectCoordinates(double x, double y) const
{
    throw Exception("A point needs finite x and y values within the range of a single-precision "
                    "number, not " +
                    std::to_string(x) + ", " + std::to_string(y));
}

void TPointSeries::rejectForMemory(long long points) const
{
    throw PointMemoryShort("Not enough memory for " + std::to_string(points) + " points");
}

void TPointSeries::appendGrowing(float x, float y, std::uint32_t attribute)
{
    if (!store_.hasRoom()) {
        if (Count() == INT_MAX)
            throw Exception("A point series holds at most " + std::to_string(INT_MAX) + " points");
        if (!store_.grow(attribute))
            rejectForMemory(static_cast<long long>(Count()) + 1);
    } else {
        // Widening moves the attributes of the points in the current chunk, which the chart
        // may be drawing.
        if (ParentChart() != nullptr)
            ParentChart()->pointsChanging(*this);
        if (!store_.widen(attribute))
            rejectForMemory(static_cast<long long>(Count()) + 1);
        // The chart stopped drawing ahead for the widening; the point is reported again, so
        // that it starts again at once rather than with its next repaint, which would draw
        // all points come meanwhile on the thread adding them.
        liveSignalled_ = false;
    }
    store_.tryAppend(x, y, attribute);
}

AddedPoint TPointSeries::addWithAttribute(float x, float y, const std::string &label, TColor colour)
{
    const std::uint32_t attribute = attributeFor(label, colour);
    if (!store_.tryAppend(x, y, attribute))
        appendGrowing(x, y, attribute);
    if (label.empty())
        colourCache_[slotOf(colour)] = {colour, attribute + 1};
    if (!liveSignalled_)
        signalLive();
    return AddedPoint(*this, x, y, attribute, contentsGeneration_);
}

namespace {

// True when none of `count` values is infinite or not a number, found with an add a value: an
// infinity or a NaN makes every sum it goes into one too. A sum that overflows gives false for
// finite values as well; the caller then looks at them one by one.
bool allFinite(const float *values, int count)
{
    // Sixteen sums side by side, four vectors' lanes, so that no add waits for the one before;
    // what is left over goes to sums of its own, and the sums are added up pairwise.
    constexpr int lanes = 16;
    float sums[lanes] = {};
    int i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (int lane = 0; lane < lanes; ++lane)
            sums[lane] += values[i + lane];
    }
    for (int lane = 0; i < count; ++i, ++lane)
        sums[lane] += values[i];
    for (int half = lanes / 2; half > 0; half /= 2) {
        for (int lane = 0; lane < half; ++lane)
            sums[lane] += sums[lane + half];
    }
    return std::isfinite(sums[0]);
}

} // namespace

void TPointSeries::addPoints(const float *coordinates, const TColor *colours, int count, int &added)
{
    // A stretch of points at a time, their attributes gathered on the stack.
    constexpr int stretch = 256;
    std::uint32_t attributes[stretch];
    const std::string noLabel;
    while (added < count) {
        const int length = std::min(count - added, stretch);
        const float *xy = coordinates + 2 * added;
        const TColor *colour = colours + added;
        // How many from `added` on are of colours taken before and have usable coordinates:
        // all, found without a branch a point, when the stretch holds only the last two
        // colours and no infinity or NaN, else up to the first that is not so.
        int usable = 0;
        if (stretchColours_[1].attributePlusOne != 0) {
            const ColourSlot first = stretchColours_[0];
            const ColourSlot second = stretchColours_[1];
            unsigned odd = 0;
            for (int i = 0; i < length; ++i) {
                attributes[i] =
                    (colour[i] == first.colour ? first.attributePlusOne : second.attributePlusOne) -
                    1;
                odd |= (colour[i] != first.colour) & (colour[i] != second.colour);
            }
            if (odd == 0 && allFinite(xy, 2 * length))
                usable = length;
        }
        if (usable == 0) {
            constexpr float largestSingle = std::numeric_limits<float>::max();
            for (; usable < length; ++usable) {
                const ColourSlot &slot = colourCache_[slotOf(colour[usable])];
                if (!(std::fabs(xy[2 * usable]) <= largestSingle &&
                      std::fabs(xy[2 * usable + 1]) <= largestSingle) ||
                    slot.attributePlusOne == 0 || slot.colour != colour[usable])
                    break;
                attributes[usable] = slot.attributePlusOne - 1;
                if (slot.colour != stretchColours_[0].colour ||
                    stretchColours_[0].attributePlusOne == 0) {
                    stretchColours_[1] =
                        stretchColours_[0].attributePlusOne != 0 ? stretchColours_[0] : slot;
                    stretchColours_[0] = slot;
                }
            }
        }
        const int taken = store_.appendTaken(xy, attributes, usable);
        added += taken;
        if (taken != 0 && !liveSignalled_) [[unlikely]]
            signalLive();
        // The next point needs more than a store: a colour not cached, coordinates to refuse
        // or a chunk to take. AddXY takes it, or raises with `added` at it.
        if (taken < length) {
            AddXY(xy[2 * taken], xy[2 * taken + 1], noLabel, colour[taken]);
            ++added;
        }
    }
}

void TPointSeries::addPointsChoosing(const float *coordinates, const std::uint64_t *flags,
                                     TColor whenSet, TColor whenClear, int count, int &added)
{
    constexpr int stretch = 256;
    while (added < count) {
        const int first = added;
        const int length = std::min(count - first, stretch);
        const float *xy = coordinates + 2 * first;
        const std::uint32_t set = takenAttributePlusOne(whenSet);
        const std::uint32_t clear = takenAttributePlusOne(whenClear);
        if (set != 0 && clear != 0 && allFinite(xy, 2 * length)) {
            const int taken = store_.appendChosen(xy, flags, first, set - 1, clear - 1, length);
            added += taken;
            if (taken != 0 && !liveSignalled_) [[unlikely]]
                signalLive();
            if (taken == length)
                continue;
        }
        // What the store could not take so: the rest of the stretch by colour, which takes a
        // chunk, a colour new to the series, or refuses a point as AddXY does.
        const int from = added;
        const int rest = first + length - from;
        TColor colours[stretch];
        for (int i = 0; i < rest; ++i)
            colours[i] =
                readPacked(flags, 1, static_cast<std::size_t>(from + i)) != 0 ? whenSet : whenClear;
        int taken = 0;
        try {
            addPoints(coordinates + 2 * from, colours, rest, taken);
        } catch (...) {
            added = from + taken;
            throw;
        }
        added = from + taken;
    }
}

void TPointSeries::checkRoomFor(int count) const
{
    const auto colours = std::max<std::size_t>(attributes_.size(), 2);
    const unsigned width = PointStore::widthFor(static_cast<std::uint32_t>(
        std::min<std::size_t>(colours - 1, std::numeric_limits<std::uint32_t>::max())));
    const std::size_t needed = PointStore::bytesFor(count, width) + attributeBlockBytes;
    // A clear gives back what the series holds, and the pool is emptied when memory runs short.
    const std::size_t givenBack =
        store_.bytes() + attributeBytesBooked_ + PointStore::pooledBytes();
    if (!MemoryGuard::wouldFit(needed, givenBack))
        rejectForMemory(count);
}

void TPointSeries::signalLive()
{
    liveSignalled_ = true;
    if (ParentChart() != nullptr)
        ParentChart()->pointsAppended(*this);
}

void TPointSeries::ensureOrdered() const
{
    if (store_.isOrdered())
        return;
    // The extent is gathered in stored order; finish it before the order changes.
    updateExtent();
    reorderedAtCount_ = Count();
    ++orderGeneration_;
    if (ParentChart() != nullptr)
        ParentChart()->pointsChanging(*this);
    if (!store_.order())
        rejectForMemory(Count());
}

void TPointSeries::readyToRead(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception("Point index " + std::to_string(index) + " out of range (" +
                        std::to_string(Count()) + " points)");
    ensureOrdered();
}

double TPointSeries::XValue(int index) const
{
    readyToRead(index);
    return store_.point(index).x;
}

double TPointSeries::YValue(int index) const
{
    readyToRead(index);
    return store_.point(index).y;
}

TColor TPointSeries::ValueColor(int index) const
{
    readyToRead(index);
    return attributeColour(store_.attribute(index));
}

std::string TPointSeries::Label(int index) const
{
    readyToRead(index);
    return attributes_[store_.attribute(index)].label;
}

TColor TPointSeries::attributeColour(std::uint32_t attribute) const
{
    const TColor colour = attributes_[attribute].colour;
    return colour == clDefault ? SeriesColor() : colour;
}

int TPointSeries::countWithColour(TColor colour) const
{
    std::vector<char> matches(attributes_.size());
    for (std::size_t attribute = 0; attribute < matches.size(); ++attribute)
        matches[attribute] = attributeColour(static_cast<std::uint32_t>(attribute)) == colour;
    return store_.countMatching(matches);
}

int TPointSeries::indexOf(float x, float y, std::uint32_t attribute) const
{
    ensureOrdered();
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (store_.point(middle).x < x)
            low = middle + 1;
        else
            high = middle;
    }
    for (int i = low; i < Count() && store_.point(i).x == x; ++i)
        if (store_.point(i).y == y && store_.attribute(i) == attribute)
            return i;
    return -1;
}

void TPointSeries::updateExtent() const
{
    if (extentCount_ == Count())
        return;
    DataExtent e = extent_;
    if (extentCount_ == 0) {
        const StoredPoint first = store_.point(0);
        e = {first.x, first.x, first.y, first.y};
    }
    store_.forEachRun(
        extentCount_, Count(),
        [&e](const StoredPoint *begin, const StoredPoint *end, const PackedAttributes &) {
            float minX = static_cast<float>(e.minX), maxX = static_cast<float>(e.maxX);
            float minY = static_cast<float>(e.minY), maxY = static_cast<float>(e.maxY);
            for (const StoredPoint *p = begin; p != end; ++p) {
                minX = std::min(minX, p->x);
                maxX = std::max(maxX, p->x);
                minY = std::min(minY, p->y);
                maxY = std::max(maxY, p->y);
            }
            e = {minX, maxX, minY, maxY};
        });
    extent_ = e;
    extentCount_ = Count();
}

bool TPointSeries::dataExtent(DataExtent &extent) const
{
    if (Count() == 0)
        return false;
    updateExtent();
    extent = extent_;
    // Scanning every point for the smallest positive value would cost a pass per layout; the
    // smallest value stands for it when it is positive, which holds for data drawn on a
    // logarithmic axis.
    extent.minPositiveX = extent.minX > 0.0 ? extent.minX : DataExtent::noPositive;
    extent.minPositiveY = extent.minY > 0.0 ? extent.minY : DataExtent::noPositive;
    return true;
}

void TPointSeries::setMemoryBudget(std::size_t bytes) { MemoryGuard::setBudget(bytes); }

std::size_t TPointSeries::memoryBudget() { return MemoryGuard::budget(); }

void TPointSeries::paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const
{
    const CanvasFill fill{SeriesColor(), 0};
    const CanvasPen outline{clBlack, 1.0, psSolid, 0};
    if (pointer_.Style() == psCircle)
        canvas.ellipse(box, &fill, &outline);
    else
        canvas.rectangle(box, &fill, &outline);
}
