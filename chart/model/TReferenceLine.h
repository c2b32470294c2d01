// A reference line: a straight line across the whole plot at a fixed value of y (horizontal)
// or of x (vertical), whatever the axes' ranges, with an optional label at its end (the right
// end of a horizontal line, the top of a vertical one). Its value counts towards the range of
// an automatic axis, so that the line is always in view.
#pragma once

#include "model/TChartSeries.h"

#include <string>

class TReferenceLine : public TChartSeries {
public:
    enum class Orientation { horizontal, vertical };

    explicit TReferenceLine(SeriesHost *parentChart);

    Orientation orientation() const { return orientation_; }
    void setOrientation(Orientation orientation);
    // Raises Exception for a value that is not finite.
    double value() const { return value_; }
    void setValue(double value);
    // UTF-8; empty for none.
    const std::string &label() const { return label_; }
    void setLabel(const std::string &label);
    // In logical pixels, 0 .. 100; 1 by default.
    int lineWidth() const { return lineWidth_; }
    void setLineWidth(int pixels);
    TPenStyle lineStyle() const { return lineStyle_; }
    void setLineStyle(TPenStyle style);

    bool dataExtent(DataExtent &extent) const override;
    void paint(SeriesCanvas &canvas) const override;
    void paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const override;

private:
    Orientation orientation_ = Orientation::horizontal;
    double value_ = 0.0;
    std::string label_;
    int lineWidth_ = 1;
    TPenStyle lineStyle_ = psDash;
};
