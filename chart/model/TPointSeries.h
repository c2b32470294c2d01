// A point series: points from x, y, a label and a colour, each drawn as a marker in its
// colour. Index access sees the points in ascending order of x, points with equal x side by
// side. Built for millions of points: x and y are kept as singles, colour and label as a
// number into a small table, packed to the bits that number needs, so that a point of a series
// with two colours and no labels takes 8.125 bytes; a series of many different colours or
// labels takes up to four bytes more a point. Adding a point is a store into a chunk, and the
// order is only worked out when somebody reads the points by index.
#pragma once

#include "model/TChartSeries.h"
#include "store/PointStore.h"

#include "Exception.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TPointSeries;

// What a point series raises when the memory for its points cannot be had ("Not enough memory
// for N points"), so that a caller who knows more of what it was doing can say so instead.
class PointMemoryShort : public Exception {
public:
    using Exception::Exception;
};

// Where AddXY put a point, worked out when it is read: callers that add millions of points
// and never look would otherwise pay for ordering the series on every add. Read it at once;
// it tells the place the point has when it is read (-1 once the series was cleared).
class AddedPoint {
public:
    AddedPoint(const TPointSeries &series, float x, float y, std::uint32_t attribute,
               std::uint64_t generation)
        : series_(&series), x_(x), y_(y), attribute_(attribute), generation_(generation)
    {}
    operator int() const;

private:
    const TPointSeries *series_;
    float x_;
    float y_;
    std::uint32_t attribute_;
    std::uint64_t generation_;
};

class TPointSeries : public TChartSeries {
public:
    explicit TPointSeries(SeriesHost *parentChart);
    ~TPointSeries() override;

    int Count() const { return store_.count(); }
    void Clear();

    // Adds a point. Its x and y are kept as singles (the nearest one); they must be finite and
    // within the range of a single. Raises PointMemoryShort ("Not enough memory for N points")
    // when the memory for the point cannot be had, or for unusable coordinates; the series then
    // holds what it held before. The colour clDefault stands for the series colour.
    AddedPoint AddXY(double x, double y, const std::string &label, TColor colour);
    // Adds points given as singles, x and y in turn, each with its colour and no label, from
    // the one at `added` on: the same as AddXY for each in turn, with `added` counting the
    // points taken, so that when one is refused (the call raises as AddXY does) it is the
    // refused one's. The points of colours added before go into the store a group at a time.
    void addPoints(const float *coordinates, const TColor *colours, int count, int &added);
    // The same for points each of one of two colours, `whenSet` where its flag is set and
    // `whenClear` where not, the flags packed one bit a point (point i's bit i % 64 of
    // flags[i / 64], as readPacked reads them at a width of 1): once both colours are the
    // series', a stretch goes into the store without a colour looked up a point.
    void addPointsChoosing(const float *coordinates, const std::uint64_t *flags, TColor whenSet,
                           TColor whenClear, int count, int &added);
    // Where the next `count` points go when the series can keep them where they stand: their
    // coordinates, written there, x and y in turn, are handed to addPoints at that place, which
    // then copies none. Null when they have to be handed over from elsewhere. The place holds
    // until the series next changes; what addPoints refuses there is not kept.
    float *placeForPoints(int count) { return store_.placeFor(count); }

    // The points in ascending order of x. An index out of 0 .. Count() - 1 raises Exception,
    // and so does a read that finds the points out of order and no memory to order them
    // ("Not enough memory for N points").
    double XValue(int index) const;
    double YValue(int index) const;
    TColor ValueColor(int index) const;
    // How many points are drawn in `colour`: one pass over their colour numbers, in the order
    // they are stored (no ordering needed).
    int countWithColour(TColor colour) const;
    std::string Label(int index) const;

    TSeriesPointer &Pointer() { return pointer_; }
    const TSeriesPointer &Pointer() const { return pointer_; }

    // The memory all point series together may take; 0 means only the memory the machine
    // actually has available limits them.
    static void setMemoryBudget(std::size_t bytes);
    static std::size_t memoryBudget();
    // Raises PointMemoryShort ("Not enough memory for N points") unless `count` points of two colours,
    // or of as many as the series has now, fit in the memory the series may take once it is
    // cleared, so that a run that would not fit is refused before it starts. Changes nothing.
    // The memory can still run short later, when other programs take it meanwhile.
    void checkRoomFor(int count) const;

    bool dataExtent(DataExtent &extent) const override;
    const TPointSeries *asPointSeries() const override { return this; }
    // Whether its points are drawn: the series shown and its pointer visible.
    bool drawsPoints() const { return Visible() && pointer_.Visible(); }
    // The points are pixels of a layer of their own (render/PointsLayer): nothing to paint here.
    void paint(SeriesCanvas &) const override {}
    // The pointer's shape in the series' colour.
    void paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const override;

    // The next point added is reported to the chart again (SeriesHost::pointsAppended): the
    // chart asks for it once points have stopped arriving.
    void reportNextPoints() { liveSignalled_ = false; }

    // For the chart's painting: the points in the order they are stored, the colour an
    // attribute stands for, and what tells a painter whether its picture still fits.
    // With every attribute added so far written into the store's words (see
    // PointStore::flushPending), on the thread adding points.
    const PointStore &storedPoints() const
    {
        store_.flushPending();
        return store_;
    }
    std::size_t attributeCount() const { return attributes_.size(); }
    TColor attributeColour(std::uint32_t attribute) const;
    // Changes on every Clear.
    std::uint64_t contentsGeneration() const { return contentsGeneration_; }
    // Changes whenever ordering moved stored points; reorderedAtCount() is the count then.
    std::uint64_t orderGeneration() const { return orderGeneration_; }
    int reorderedAtCount() const { return reorderedAtCount_; }

    // The colour that stands for "the series colour".
    static constexpr TColor clDefault = 0x20000000;

private:
    friend class AddedPoint;

    struct Attribute {
        TColor colour;
        std::string label;
    };
    // Colours of unlabelled points added lately, so that the usual add finds its attribute with
    // one comparison. Only colours of points the store took are kept, so their attributes fit
    // its packing.
    struct ColourSlot {
        TColor colour = 0;
        std::uint32_t attributePlusOne = 0;
    };
    static unsigned slotOf(TColor c) { return (c * 0x9E3779B1u) >> 29; }
    // The attribute plus one of unlabelled points of `colour` the store took, or 0.
    std::uint32_t takenAttributePlusOne(TColor colour) const
    {
        const ColourSlot &slot = colourCache_[slotOf(colour)];
        return slot.colour == colour ? slot.attributePlusOne : 0;
    }

    std::uint32_t attributeFor(const std::string &label, TColor colour);
    [[noreturn]] void rejectCoordinates(double x, double y) const;
    [[noreturn]] void rejectForMemory(long long points) const;
    void appendGrowing(float x, float y, std::uint32_t attribute);
    AddedPoint addWithAttribute(float x, float y, const std::string &label, TColor colour);
    void signalLive();
    void ensureOrdered() const;
    // Checks the index and orders the points.
    void readyToRead(int index) const;
    int indexOf(float x, float y, std::uint32_t attribute) const;
    void updateExtent() const;

    mutable PointStore store_;
    std::vector<Attribute> attributes_;
    std::unordered_map<std::string, std::uint32_t> labelledAttributes_;
    std::unordered_map<TColor, std::uint32_t> unlabelledAttributes_;
    std::array<ColourSlot, 8> colourCache_{};
    // The last two colours addPoints found in the cache, the same one twice while there was
    // one: a stretch of points of these two is looked up without a branch a point.
    std::array<ColourSlot, 2> stretchColours_{};
    std::size_t attributeBytesBooked_ = 0;
    std::size_t attributeBytesUsed_ = 0;

    TSeriesPointer pointer_;
    // Set once the chart was told that points are arriving; reportNextPoints clears it.
    bool liveSignalled_ = false;

    std::uint64_t contentsGeneration_ = 0;
    mutable std::uint64_t orderGeneration_ = 0;
    mutable int reorderedAtCount_ = 0;

    mutable DataExtent extent_;
    mutable int extentCount_ = 0;
};

inline AddedPoint TPointSeries::AddXY(double x, double y, const std::string &label, TColor colour)
{
    constexpr double largestSingle = 3.4028234663852886e38;
    if (!(std::fabs(x) <= largestSingle && std::fabs(y) <= largestSingle)) [[unlikely]]
        rejectCoordinates(x, y);
    const ColourSlot &slot = colourCache_[slotOf(colour)];
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // A point of a colour added before and no label; the others take the longer way, out of
    // line, so that the usual one keeps the point in registers.
    if (!label.empty() || slot.attributePlusOne == 0 || slot.colour != colour) [[unlikely]]
        return addWithAttribute(fx, fy, label, colour);
    const std::uint32_t attribute = slot.attributePlusOne - 1;
    if (!store_.tryAppendTaken(fx, fy, attribute)) [[unlikely]]
        appendGrowing(fx, fy, attribute);
    if (!liveSignalled_) [[unlikely]]
        signalLive();
    return AddedPoint(*this, fx, fy, attribute, contentsGeneration_);
}
