// A bar series: bars over x intervals, each from left to right and from 0 (the plot's bottom on
// a logarithmic axis) up to its height, filled with the series' colour and outlined; for
// histograms, whose bins need not be equal.
#pragma once

#include "model/TChartSeries.h"

#include <vector>

class TBarSeries : public TChartSeries {
public:
    explicit TBarSeries(SeriesHost *parentChart);

    // Raises Exception when a value is not finite or right is not above left.
    void add(double left, double right, double height);
    void clear();
    int count() const { return static_cast<int>(bars_.size()); }

    struct Bar {
        double left = 0.0;
        double right = 0.0;
        double height = 0.0;
    };
    // Raises Exception for an index out of 0 .. count() - 1.
    const Bar &bar(int index) const;

    // The outline's colour and width in logical pixels (0 for none); black and 1 by default.
    TColor outlineColour() const { return outlineColour_; }
    void setOutlineColour(TColor colour);
    int outlineWidth() const { return outlineWidth_; }
    void setOutlineWidth(int pixels);
    // How much of what lies below shows through the fill, 0 (none) .. 100 (all).
    int transparency() const { return transparency_; }
    void setTransparency(int percent);

    bool dataExtent(DataExtent &extent) const override;
    void paint(SeriesCanvas &canvas) const override;
    void paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const override;

private:
    std::vector<Bar> bars_;
    DataExtent extent_ = DataExtent::empty();
    TColor outlineColour_ = clBlack;
    int outlineWidth_ = 1;
    int transparency_ = 0;
};
