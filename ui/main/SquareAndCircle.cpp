/*
 * Gives both shapes the same corners, so the circle touches the square's sides, and fixes the axes
 * around them.
 */
#include "main/SquareAndCircle.h"

#include "TChart.h"
#include "model/TChartShape.h"

void setUpSquareAndCircle(TChart &chart, TChartShape &square, TChartShape &circle)
{
    for (TChartAxis *axis : {&chart.BottomAxis(), &chart.LeftAxis()}) {
        // Off, so that the range set next holds rather than one fitted to the data.
        axis->SetAutomatic(false);
        axis->SetMinimum(-1.5);
        axis->SetMaximum(1.5);
        axis->SetDesiredIncrement(0.5);
    }

    square.SetStyle(chasRectangle);
    square.SetX0(-1);
    square.SetX1(1);
    square.SetY0(-1);
    square.SetY1(1);
    square.Pen().SetWidth(2);
    square.Pen().SetColor(clBlack);

    circle.SetStyle(chasCircle);
    circle.SetX0(-1);
    circle.SetX1(1);
    circle.SetY0(-1);
    circle.SetY1(1);
    circle.Pen().SetColor(clGreen);
    circle.Pen().SetWidth(2);
}
