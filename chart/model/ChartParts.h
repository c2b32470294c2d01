// The parts of a chart that carry settings only: title, legend, back wall, axes, and a series'
// marks and point markers. Like the tools, each reports every change to its owner; the chart
// reads them when it lays itself out and paints.
// They share one file because each is a handful of getters and setters.
#pragma once

#include "model/ChartTools.h"

class TChartTitle {
public:
    explicit TChartTitle(const std::function<void()> &changed)
        : text_(changed, {"TChart"}), font_(changed)
    {}

    TStrings &Text() { return text_; }
    const TStrings &Text() const { return text_; }
    TFont &Font() { return font_; }
    const TFont &Font() const { return font_; }

private:
    TStrings text_;
    TFont font_;
};

class TChartLegend : public ChartProperty {
public:
    explicit TChartLegend(std::function<void()> changed) : ChartProperty(std::move(changed)) {}

    bool Visible() const { return visible_; }
    void SetVisible(bool v);

private:
    bool visible_ = true;
};

// The wall behind the series, i.e. the plotting area's background.
class TChartWall {
public:
    explicit TChartWall(const std::function<void()> &changed) : brush_(changed) {}

    TBrush &Brush() { return brush_; }
    const TBrush &Brush() const { return brush_; }

private:
    TBrush brush_;
};

class TChartAxis : public ChartProperty {
public:
    // Where a value lands on an axis, in the pixels of whatever shows the chart.
    using Position = std::function<int(const TChartAxis &axis, double value)>;

    TChartAxis(std::function<void()> changed, Position position, bool horizontal)
        : ChartProperty(std::move(changed)), position_(std::move(position)), horizontal_(horizontal)
    {}

    // With Automatic the axis spans the data of all series; without it, Minimum .. Maximum
    // whatever the data.
    bool Automatic() const { return automatic_; }
    void SetAutomatic(bool a);
    // Raise Exception for a value that is not finite.
    double Minimum() const { return minimum_; }
    void SetMinimum(double v);
    double Maximum() const { return maximum_; }
    void SetMaximum(double v);
    // Distance between labels; 0 lets the axis choose. Raises Exception when negative or not
    // finite. The axis widens the distance when labels this close would overlap.
    double DesiredIncrement() const { return desiredIncrement_; }
    void SetDesiredIncrement(double v);

    // A logarithmic axis (base 10) maps the logarithm of a value linearly, ticks at powers of
    // ten; it shows positive values only, and when Automatic it starts from the data's smallest
    // positive value.
    bool Logarithmic() const { return logarithmic_; }
    void SetLogarithmic(bool l);
    // The axis' title, beside the axis (the vertical one's turned upwards); empty for none.
    const std::string &Title() const { return title_; }
    void SetTitle(const std::string &title);

    bool Horizontal() const { return horizontal_; }
    // Where value lands on this axis, in the chart widget's pixels as last laid out; 0 for an
    // axis that nothing shows.
    int CalcPosValue(double value) const;

private:
    Position position_;
    bool horizontal_;
    bool automatic_ = true;
    bool logarithmic_ = false;
    std::string title_;
    double minimum_ = 0.0;
    double maximum_ = 0.0;
    double desiredIncrement_ = 0.0;
};

// The value labels by a series' points. Kept as a setting; this chart never draws them.
class TSeriesMarks : public ChartProperty {
public:
    explicit TSeriesMarks(std::function<void()> changed) : ChartProperty(std::move(changed)) {}

    bool Visible() const { return visible_; }
    void SetVisible(bool v);

private:
    bool visible_ = true;
};

// A fixed underlying type, so that a value from outside (a cast int) can be checked, not assumed.
enum TSeriesPointerStyle : int { psRectangle, psCircle };

// The marker drawn at each point of a point series.
class TSeriesPointer : public ChartProperty {
public:
    explicit TSeriesPointer(std::function<void()> changed) : ChartProperty(std::move(changed)) {}

    TSeriesPointerStyle Style() const { return style_; }
    void SetStyle(TSeriesPointerStyle s);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    // With automatic axes, leave room so that the markers at the data's edges show whole.
    bool InflateMargins() const { return inflateMargins_; }
    void SetInflateMargins(bool v);

private:
    TSeriesPointerStyle style_ = psRectangle;
    bool visible_ = true;
    bool inflateMargins_ = true;
};
