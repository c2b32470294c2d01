/*
 * Setters for the chart's parts: each stores a value and calls changed() only if it differs from
 * the old one. Those that can refuse a value check it first, so an exception leaves the setting as
 * it was and reports nothing.
 */
#include "model/ChartParts.h"

#include "Exception.h"

#include <cmath>

void TChartLegend::SetVisible(bool v)
{
    if (assignIfChanged(visible_, v))
        changed();
}

void TChartAxis::SetAutomatic(bool a)
{
    if (assignIfChanged(automatic_, a))
        changed();
}

void TChartAxis::SetLogarithmic(bool l)
{
    if (assignIfChanged(logarithmic_, l))
        changed();
}

void TChartAxis::SetTitle(const std::string &title)
{
    if (assignIfChanged(title_, title))
        changed();
}

void TChartAxis::SetMinimum(double v)
{
    // The order of the two ends is not checked, so they can be set one after the other;
    // ChartModel::axisRanges() swaps them if needed.
    if (!std::isfinite(v))
        throw Exception("An axis minimum must be a finite number");
    if (assignIfChanged(minimum_, v))
        changed();
}

void TChartAxis::SetMaximum(double v)
{
    if (!std::isfinite(v))
        throw Exception("An axis maximum must be a finite number");
    if (assignIfChanged(maximum_, v))
        changed();
}

void TChartAxis::SetDesiredIncrement(double v)
{
    // NaN is not below zero, so the finite test has to catch it.
    if (!std::isfinite(v) || v < 0.0)
        throw Exception("An axis increment must be a finite number, 0 or more");
    if (assignIfChanged(desiredIncrement_, v))
        changed();
}

// Calling an empty std::function would throw, hence the test.
int TChartAxis::CalcPosValue(double value) const { return position_ ? position_(*this, value) : 0; }

void TSeriesMarks::SetVisible(bool v)
{
    if (assignIfChanged(visible_, v))
        changed();
}

void TSeriesPointer::SetStyle(TSeriesPointerStyle s)
{
    if (s != psRectangle && s != psCircle)
        throw Exception("Unknown pointer style " + std::to_string(static_cast<int>(s)));
    if (assignIfChanged(style_, s))
        changed();
}

void TSeriesPointer::SetVisible(bool v)
{
    if (assignIfChanged(visible_, v))
        changed();
}

void TSeriesPointer::SetInflateMargins(bool v)
{
    if (assignIfChanged(inflateMargins_, v))
        changed();
}
