#include "render/AxisScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

double AxisScale::roundStep(double step)
{
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= step * (1.0 - 1e-12))
            return factor * power;
    return 10.0 * power;
}

std::vector<double> AxisScale::tickValues(double minimum, double maximum, double increment,
                                          double length, double minSpacing)
{
    std::vector<double> values;
    const double span = maximum - minimum;
    if (!(span > 0.0) || !std::isfinite(span) || !(length > 0.0))
        return values;
    const double maxLabels = std::max(1.0, std::floor(length / std::max(minSpacing, 1.0)));

    double step = increment > 0.0 ? increment : roundStep(span / maxLabels);
    for (int widen = 0; widen < 2100 && span / step > maxLabels; ++widen)
        step *= 2.0;
    if (!(step > 0.0) || !std::isfinite(step) || span / step > maxLabels)
        return values;

    // A little slack, so that 1.5 / 0.5 counts as the multiple 3 it is meant to be.
    const double slack = 1e-9;
    const double first = std::ceil(minimum / step - slack);
    const double last = std::floor(maximum / step + slack);
    for (double k = first; k <= last && values.size() <= maxLabels + 1; k += 1.0) {
        double value = k * step;
        if (std::fabs(value) < step * slack)
            value = 0.0;
        values.push_back(value);
    }
    return values;
}

std::string AxisScale::labelText(double value)
{
    if (value == 0.0)
        return "0";
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    return std::string(text, result.ptr);
}
