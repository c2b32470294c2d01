/*
 * Setters for the parts of a chart: each ignores a value equal to the stored one, and otherwise
 * stores it before calling Changed(). Where input is checked, that comes first, so a throw leaves
 * the field as it was. An axis position is left to the chart to work out.
 */
#include "ChartParts.h"

#include "Exception.h"
#include "TChart.h"

#include <cmath>

void TChartLegend::SetVisible(bool v)
{
    if (v == visible_)
        return;
    visible_ = v;
    Changed();
}

void TChartAxis::SetAutomatic(bool a)
{
    if (a == automatic_)
        return;
    automatic_ = a;
    Changed();
}

void TChartAxis::SetMinimum(double v)
{
    // NaN equals nothing, itself included, so without this check it would count as a change at
    // every call.
    if (!std::isfinite(v))
        throw Exception("An axis minimum must be a finite number");
    if (v == minimum_)
        return;
    minimum_ = v;
    Changed();
}

void TChartAxis::SetMaximum(double v)
{
    // Not compared with the minimum, so the two ends can be set in either order.
    if (!std::isfinite(v))
        throw Exception("An axis maximum must be a finite number");
    if (v == maximum_)
        return;
    maximum_ = v;
    Changed();
}

void TChartAxis::SetDesiredIncrement(double v)
{
    // 0 passes and -0.5 throws; positive infinity is not below 0, so only the first test stops it.
    if (!std::isfinite(v) || v < 0.0)
        throw Exception("An axis increment must be a finite number, 0 or more");
    if (v == desiredIncrement_)
        return;
    desiredIncrement_ = v;
    Changed();
}

int TChartAxis::CalcPosValue(double value) const { return chart_.CalcPosValue(*this, value); }

void TSeriesMarks::SetVisible(bool v)
{
    if (v == visible_)
        return;
    visible_ = v;
    Changed();
}

void TSeriesPointer::SetStyle(TSeriesPointerStyle s)
{
    // A cast can put other numbers into the enum.
    if (s != psRectangle && s != psCircle)
        throw Exception("Unknown pointer style " + std::to_string(static_cast<int>(s)));
    if (s == style_)
        return;
    style_ = s;
    Changed();
}

void TSeriesPointer::SetVisible(bool v)
{
    if (v == visible_)
        return;
    visible_ = v;
    Changed();
}

void TSeriesPointer::SetInflateMargins(bool v)
{
    if (v == inflateMargins_)
        return;
    inflateMargins_ = v;
    Changed();
}
