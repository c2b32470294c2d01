// The picture the program draws its points over: the square [-1, 1]² and the unit circle in it,
// on axes from -1.5 to 1.5 with labels every 0.5. The main window sets its chart up with it; the
// chart's tests and benchmarks use it to draw what the window draws. It lies in the window
// layer, since the chart component itself knows nothing of circles.
#pragma once

class TChart;
class TChartShape;

// Fixes both axes of `chart` to the range above and makes `square` the square, outlined in black,
// and `circle` the circle, outlined in green, both with pens 2 pixels wide.
void setUpSquareAndCircle(TChart &chart, TChartShape &square, TChartShape &circle);
