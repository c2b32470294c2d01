// Where an axis puts its labels and what they say: on a linear axis the multiples of an
// increment within the axis range, spread out further when they would crowd each other, written
// in their shortest form ("-1.5", "0", "0.5"); on a logarithmic one the powers of ten, every
// second, third or fifth when they crowd, with minor ticks at 2 .. 9 times them where a decade
// has room, written "0.001" .. "1000" and as "10⁴", "10⁻⁴" beyond.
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

    // The label values of a logarithmic axis from minimum to maximum (0 < minimum < maximum) on
    // length pixels: the powers of ten, thinned to every k-th decade until no two labels stand
    // closer than minSpacing pixels. A range holding no power of ten, or just one, gets the
    // linear labels of its span instead.
    static std::vector<double> logTickValues(double minimum, double maximum, double length,
                                             double minSpacing);
    // The minor ticks 2 .. 9 times each power of ten within the range, when every decade is long
    // enough that the closest two (9 and 10) stand minSpacing pixels apart; none otherwise.
    static std::vector<double> logMinorTickValues(double minimum, double maximum, double length,
                                                  double minSpacing);
    // A label of a logarithmic axis: a power of ten from 0.001 to 1000 as a plain number, one
    // beyond as 10 with a superscript exponent ("10⁴", "10⁻⁵"); any other value as labelText.
    static std::string logLabelText(double value);
};
