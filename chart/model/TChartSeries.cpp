#include "model/TChartSeries.h"

#include "model/SeriesCanvas.h"

#include "Exception.h"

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

void TChartSeries::SetVisible(bool v)
{
    if (assignIfChanged(visible_, v))
        changed();
}

void TChartSeries::paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const
{
    const CanvasFill fill{seriesColor_, 0};
    const CanvasPen outline{clBlack, 1.0, psSolid, 0};
    canvas.rectangle(box, &fill, &outline);
}

void TChartSeries::dataAppended() const
{
    if (parent_ != nullptr)
        parent_->seriesDataAppended(*this);
}

int TChartSeries::checkedSetting(int v, int minimum, int maximum, const char *what)
{
    if (v < minimum || v > maximum)
        throw Exception(std::string(what) + " must be from " + std::to_string(minimum) + " to " +
                        std::to_string(maximum) + ", not " + std::to_string(v));
    return v;
}
