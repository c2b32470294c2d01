/*
 * Holds a chart's settings and its owned list of series, and works out the value ranges to draw.
 * Setters, the parts and the series' reports end in changed(), which calls the owner's callback
 * when there is one. The series list holds raw pointers that the destructor deletes, so a series
 * deleted elsewhere has to be taken off through seriesRemoved() first. axisRanges() stores
 * nothing: it merges the series' extents afresh at each call and passes both axes through
 * normaliseRange().
 */
#include "model/ChartModel.h"

#include "Exception.h"
#include "model/TChartSeries.h"
#include "model/TPointSeries.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A usable range: ordered, and not empty; on a logarithmic axis, positive as well.
void normaliseRange(double &minimum, double &maximum, bool logarithmic)
{
    if (logarithmic) {
        if (minimum > maximum)
            std::swap(minimum, maximum);
        // The tests are negated comparisons so that NaN, which fails every comparison, is replaced
        // too. The upper end is settled first because the lower one is derived from it: 0 .. 0
        // becomes 0.01 .. 10, and -5 .. 1000 becomes 1 .. 1000.
        if (!(maximum > 0.0) || !std::isfinite(maximum))
            maximum = std::isfinite(minimum) && minimum > 0.0 ? minimum * 10.0 : 10.0;
        if (!(minimum > 0.0) || !std::isfinite(minimum) || minimum > maximum)
            minimum = maximum / 1000.0;
        // A single positive value gets a decade above it: 5 .. 5 becomes 5 .. 50.
        if (!(maximum > minimum))
            maximum = minimum * 10.0;
        return;
    }
    if (minimum > maximum)
        std::swap(minimum, maximum);
    // An empty range opens by a tenth of its value to each side, 5 .. 5 to 4.5 .. 5.5; around
    // zero, where a tenth would still be nothing, it becomes -1 .. 1.
    if (!(maximum - minimum > 0.0) || !std::isfinite(maximum - minimum)) {
        const double centre = std::isfinite(minimum) ? minimum : 0.0;
        const double half = centre != 0.0 ? std::fabs(centre) * 0.1 : 1.0;
        minimum = centre - half;
        maximum = centre + half;
    }
}

} // namespace

ChartModel::ChartModel(std::function<void()> changed, TChartAxis::Position position)
    : changed_(std::move(changed)),
      title_([this] { this->changed(); }),
      legend_([this] { this->changed(); }),
      backWall_([this] { this->changed(); }),
      bottomAxis_([this] { this->changed(); }, position, true),
      leftAxis_([this] { this->changed(); }, position, false)
{}

ChartModel::~ChartModel() { deleteAllSeries(); }

void ChartModel::changed() const
{
    if (changed_)
        changed_();
}

void ChartModel::SetView3D(bool v)
{
    if (assignIfChanged(view3D_, v))
        changed();
}

void ChartModel::SetSquarePlot(bool square)
{
    if (assignIfChanged(squarePlot_, square))
        changed();
}

void ChartModel::SetMinimumPlotMargins(double left, double right)
{
    // Assigned before the condition below, since || would skip the second assignment once the
    // first was true. Both margins together report one change.
    const bool leftChanged = assignIfChanged(minimumPlotLeft_, std::max(0.0, left));
    if (assignIfChanged(minimumPlotRight_, std::max(0.0, right)) || leftChanged)
        changed();
}

TChartSeries *ChartModel::Series(int index) const
{
    if (index < 0 || index >= SeriesCount())
        throw Exception("Series index " + std::to_string(index) + " out of range (" +
                        std::to_string(SeriesCount()) + " series)");
    return series_[static_cast<std::size_t>(index)];
}

int ChartModel::firstPointSeries() const
{
    for (std::size_t i = 0; i < series_.size(); ++i)
        if (series_[i]->asPointSeries() != nullptr)
            return static_cast<int>(i);
    return SeriesCount();
}

void ChartModel::deleteAllSeries()
{
    // Off the list first: each series still tells its chart that it goes, and finds itself
    // gone from the list already.
    std::vector<TChartSeries *> owned;
    owned.swap(series_);
    for (TChartSeries *series : owned)
        delete series;
}

int ChartModel::seriesAdded(TChartSeries &series)
{
    // The count before adding is the new series' index in the list.
    const int before = SeriesCount();
    series_.push_back(&series);
    changed();
    return before;
}

void ChartModel::seriesRemoved(TChartSeries &series)
{
    series_.erase(std::remove(series_.begin(), series_.end(), &series), series_.end());
    changed();
}

void ChartModel::seriesChanged(const TChartSeries &) { changed(); }

void ChartModel::seriesDataAppended(const TChartSeries &) { changed(); }

void ChartModel::seriesDataReplaced(const TChartSeries &) { changed(); }

void ChartModel::pointsCleared(const TPointSeries &)
{
    // A cleared series may take the automatic axes' range with it.
    if (bottomAxis_.Automatic() || leftAxis_.Automatic())
        changed();
}

DataExtent ChartModel::axisRanges() const
{
    DataExtent r{bottomAxis_.Minimum(), bottomAxis_.Maximum(), leftAxis_.Minimum(),
                 leftAxis_.Maximum()};
    if (bottomAxis_.Automatic() || leftAxis_.Automatic()) {
        bool any = false;
        DataExtent all;
        for (const TChartSeries *series : series_) {
            DataExtent e;
            if (!series->Visible() || !series->dataExtent(e))
                continue;
            // The first extent is copied, not merged, so that the initial values of all never
            // widen the range.
            if (!any) {
                all = e;
                any = true;
            } else {
                all.include(e);
            }
        }
        if (!any)
            all = {0.0, 1.0, 0.0, 1.0};
        if (bottomAxis_.Automatic()) {
            // With data from -5 to 100 whose smallest positive value is 0.1, a logarithmic axis
            // gets 0.1 .. 100.
            r.minX = bottomAxis_.Logarithmic() ? all.minPositiveX : all.minX;
            r.maxX = all.maxX;
        }
        if (leftAxis_.Automatic()) {
            r.minY = leftAxis_.Logarithmic() ? all.minPositiveY : all.minY;
            r.maxY = all.maxY;
        }
    }
    // Fixed ranges pass through here as well: a linear axis left at 0 .. 0 is drawn as -1 .. 1.
    normaliseRange(r.minX, r.maxX, bottomAxis_.Logarithmic());
    normaliseRange(r.minY, r.maxY, leftAxis_.Logarithmic());
    return r;
}
