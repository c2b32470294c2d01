// A shape series: one rectangle, or one ellipse filling its box, between the corners
// (X0, Y0) and (X1, Y1) in axis values, with an outline pen and a fill brush.
#pragma once

#include "model/TChartSeries.h"

// A fixed underlying type, so that a value from outside (a cast int) can be checked, not assumed.
enum TChartShapeStyle : int { chasRectangle, chasCircle };

class TChartShape : public TChartSeries {
public:
    explicit TChartShape(SeriesHost *parentChart);

    TChartShapeStyle Style() const { return style_; }
    void SetStyle(TChartShapeStyle s);
    // The corners raise Exception for a value that is not finite.
    double X0() const { return x0_; }
    void SetX0(double v);
    double X1() const { return x1_; }
    void SetX1(double v);
    double Y0() const { return y0_; }
    void SetY0(double v);
    double Y1() const { return y1_; }
    void SetY1(double v);
    TPen &Pen() { return pen_; }
    const TPen &Pen() const { return pen_; }
    // A clear brush fills nothing.
    TBrush &Brush() { return brush_; }
    const TBrush &Brush() const { return brush_; }

    bool dataExtent(DataExtent &extent) const override;
    void paint(SeriesCanvas &canvas) const override;

private:
    void setCorner(double &corner, double v);

    TChartShapeStyle style_ = chasRectangle;
    double x0_ = 0.0;
    double x1_ = 0.0;
    double y0_ = 0.0;
    double y1_ = 0.0;
    TPen pen_;
    TBrush brush_;
};
