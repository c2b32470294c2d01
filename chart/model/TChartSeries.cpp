#include "model/TChartSeries.h"

TChartSeries::TChartSeries(SeriesHost *parentChart)
    : parent_(parentChart), title_("Series1"), marks_([this] { changed(); })
{
    if (parent_ != nullptr)
        title_ = "Series" + std::to_string(parent_->seriesAdded(*this) + 1);
}

TChartSeries::~TChartSeries()
{
    if (parent_ != nullptr)
        parent_->seriesRemoved(*this);
}

void TChartSeries::SetSeriesColor(TColor c)
{
    if (assignIfChanged(seriesColor_, c))
        changed();
}

void TChartSeries::SetTitle(const std::string &title)
{
    if (assignIfChanged(title_, title))
        changed();
}

void TChartSeries::changed() const
{
    if (parent_ != nullptr)
        parent_->seriesChanged(*this);
}
