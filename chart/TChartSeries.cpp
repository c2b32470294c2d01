/*
 * Ties a series to its parent chart from construction to destruction, and reports a setting to it
 * only when the value differs.
 */
#include "TChartSeries.h"

#include "TChart.h"

TChartSeries::TChartSeries(TChart *parentChart)
    : parent_(parentChart), marks_([this] { Changed(); })
{
    // Counted before the series adds itself: with two there already it becomes "Series3".
    title_ = "Series" + std::to_string((parent_ != nullptr ? parent_->SeriesCount() : 0) + 1);
    if (parent_ != nullptr)
        parent_->addSeries(this);
}

TChartSeries::~TChartSeries()
{
    if (parent_ != nullptr)
        parent_->removeSeries(this);
}

void TChartSeries::SetSeriesColor(TColor c)
{
    if (assignIfChanged(seriesColor_, c))
        Changed();
}

void TChartSeries::SetTitle(const std::string &title)
{
    if (assignIfChanged(title_, title))
        Changed();
}

void TChartSeries::Changed() const
{
    if (parent_ != nullptr)
        parent_->settingsChanged();
}
