// Where an axis puts its labels and what they say: the multiples of an increment within the
// axis range, spread out further when they would crowd each other, written in their shortest
// form ("-1.5", "0", "0.5").
#pragma once

#include <string>
#include <vector>

class AxisScale {
public:
    // The label values from minimum to maximum (minimum < maximum): multiples of increment,
    // or of a round step the scale chooses when increment is 0. The step doubles until no two
    // labels stand closer than minSpacing pixels on an axis length pixels long.
    static std::vector<double> tickValues(double minimum, double maximum, double increment,
                                          double length, double minSpacing);

    // A value as a label: the shortest text with up to 15 significant digits, "0" for zero.
    static std::string labelText(double value);

    // The smallest of 1, 2 and 5 times a power of ten that is at least step (step > 0).
    static double roundStep(double step);
};
