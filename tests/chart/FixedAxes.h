// The set-up most chart tests share: both axes fixed to one range, whatever the points.
#pragma once

#include "model/ChartParts.h"

// Both axes of `chart` (a TChart or a ChartModel) from minimum to maximum, not automatic, with
// labels every `increment` where one is given.
template <class Chart>
void fixAxes(Chart &chart, double minimum, double maximum, double increment = 0.0)
{
    for (TChartAxis *axis : {&chart.BottomAxis(), &chart.LeftAxis()}) {
        axis->SetAutomatic(false);
        axis->SetMinimum(minimum);
        axis->SetMaximum(maximum);
        if (increment > 0.0)
            axis->SetDesiredIncrement(increment);
    }
}
