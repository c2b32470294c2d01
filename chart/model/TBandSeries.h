// A band series: the region between a lower and an upper curve over the same x values, filled
// with the series' colour, translucent, with optional edge lines along both curves; where a
// value is not finite the band has a gap.
#pragma once

#include "model/TChartSeries.h"

#include <vector>

class TBandSeries : public TChartSeries {
public:
    explicit TBandSeries(SeriesHost *parentChart);

    // Appends the band's span low .. high at x.
    void add(double x, double low, double high);
    void clear();
    int count() const { return static_cast<int>(xs_.size()); }
    // Raise Exception for an index out of 0 .. count() - 1.
    double xValue(int index) const;
    double lowValue(int index) const;
    double highValue(int index) const;

    // How much of what lies below shows through the fill, 0 (none) .. 100 (all); 70 by default.
    int transparency() const { return transparency_; }
    void setTransparency(int percent);
    // Lines along both edges, in the series' colour, this many logical pixels wide; 0 for
    // none (the default).
    int edgeWidth() const { return edgeWidth_; }
    void setEdgeWidth(int pixels);

    bool dataExtent(DataExtent &extent) const override;
    void paint(SeriesCanvas &canvas) const override;
    // A swatch of the fill, with the edges when the band has them.
    void paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const override;

private:
    void checkIndex(int index) const;

    std::vector<double> xs_;
    std::vector<double> lows_;
    std::vector<double> highs_;
    DataExtent extent_ = DataExtent::empty();
    bool hasExtent_ = false;
    int transparency_ = 70;
    int edgeWidth_ = 0;
};
