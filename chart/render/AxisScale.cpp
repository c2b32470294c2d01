/*
 * Tick positions are worked out from whole numbers, multiples of a step on a linear axis and
 * exponents of ten on a logarithmic one, so rounding errors do not build up from tick to tick. An
 * unusable range or length gives an empty list, and a logarithmic range with fewer than two
 * decades is passed on to the linear ticks. The functions keep no state between calls.
 */
#include "render/AxisScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

double AxisScale::roundStep(double step)
{
    // For a step of 0.03 the power is 0.01, and 5 is the first factor that reaches it, giving
    // 0.05. The tolerance keeps a step a rounding error above 0.2 from jumping to 0.5.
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
    // Written as negated comparisons so that NaN is turned away as well.
    if (!(span > 0.0) || !std::isfinite(span) || !(length > 0.0))
        return values;
    const double maxLabels = std::max(1.0, std::floor(length / std::max(minSpacing, 1.0)));

    double step = increment > 0.0 ? increment : roundStep(span / maxLabels);
    // With room for 7 labels, an increment of 0.5 over a span of 10 doubles to 1 and then 2, which
    // leaves 5 intervals. The bound of 2100 is enough to take the smallest double past the
    // largest.
    for (int widen = 0; widen < 2100 && span / step > maxLabels; ++widen)
        step *= 2.0;
    if (!(step > 0.0) || !std::isfinite(step) || span / step > maxLabels)
        return values;

    // A little slack, so that 1.5 / 0.5 counts as the multiple 3 it is meant to be.
    const double slack = 1e-9;
    const double first = std::ceil(minimum / step - slack);
    const double last = std::floor(maximum / step + slack);
    // The size limit also ends the loop when k is so large that adding 1 no longer changes it.
    for (double k = first; k <= last && values.size() <= maxLabels + 1; k += 1.0) {
        double value = k * step;
        // Rounding up a small negative quotient gives -0.0, which becomes a plain zero here.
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
    // Fifteen digits hide binary rounding: 0.1 * 3 comes out as "0.3".
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    return std::string(text, result.ptr);
}

namespace {

// The exponent when value is a power of ten (to the rounding of pow), else nothing.
bool powerOfTen(double value, int &exponent)
{
    if (!(value > 0.0) || !std::isfinite(value))
        return false;
    // Rounded first and then compared by ratio, since log10 of an exact power may be slightly off
    // a whole number.
    const double e = std::round(std::log10(value));
    if (std::fabs(value / std::pow(10.0, e) - 1.0) > 1e-9)
        return false;
    exponent = static_cast<int>(e);
    return true;
}

// The decades' exponents within minimum .. maximum.
void decadeRange(double minimum, double maximum, int &first, int &last)
{
    const double slack = 1e-9;
    first = static_cast<int>(std::ceil(std::log10(minimum) - slack));
    last = static_cast<int>(std::floor(std::log10(maximum) + slack));
}

} // namespace

std::vector<double> AxisScale::logTickValues(double minimum, double maximum, double length,
                                             double minSpacing)
{
    std::vector<double> values;
    if (!(minimum > 0.0) || !(maximum > minimum) || !std::isfinite(maximum) || !(length > 0.0))
        return values;
    int first = 0;
    int last = 0;
    decadeRange(minimum, maximum, first, last);
    // A range of 2 .. 50 holds only the decade 10, so first equals last and linear labels are
    // used.
    if (last - first < 1) {
        values = tickValues(minimum, maximum, 0.0, length, minSpacing);
        return values;
    }
    const double decadePixels = length / (std::log10(maximum) - std::log10(minimum));
    int step = 1;
    // With 12 pixels a decade and a spacing of 30, steps 1 and 2 give 12 and 24, so 3 is taken. If
    // none is wide enough, 100 stays.
    for (int k : {1, 2, 3, 5, 10, 20, 50, 100}) {
        step = k;
        if (k * decadePixels >= minSpacing)
            break;
    }
    // Multiples of the step, so that the labels keep their places as the range grows.
    const int start = static_cast<int>(std::ceil(static_cast<double>(first) / step)) * step;
    for (int e = start; e <= last; e += step)
        values.push_back(std::pow(10.0, e));
    return values;
}

std::vector<double> AxisScale::logMinorTickValues(double minimum, double maximum, double length,
                                                  double minSpacing)
{
    std::vector<double> values;
    if (!(minimum > 0.0) || !(maximum > minimum) || !std::isfinite(maximum) || !(length > 0.0))
        return values;
    const double decadePixels = length / (std::log10(maximum) - std::log10(minimum));
    // From 9 to 10 is about 0.046 of a decade, so a spacing of 4 pixels needs decades of about 88
    // pixels.
    if (decadePixels * std::log10(10.0 / 9.0) < minSpacing)
        return values;
    // Rounded down, so that a range starting at 30 still gets 30 .. 90 from the decade of 10.
    const int first = static_cast<int>(std::floor(std::log10(minimum)));
    const int last = static_cast<int>(std::floor(std::log10(maximum)));
    for (int e = first; e <= last; ++e)
        for (int m = 2; m <= 9; ++m) {
            const double v = m * std::pow(10.0, e);
            if (v >= minimum && v <= maximum)
                values.push_back(v);
        }
    return values;
}

std::string AxisScale::logLabelText(double value)
{
    int exponent = 0;
    if (!powerOfTen(value, exponent))
        return labelText(value);
    if (exponent >= -3 && exponent <= 3)
        return labelText(std::pow(10.0, exponent));
    static const char *const superscripts[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string text = "10";
    if (exponent < 0)
        text += "⁻";
    // The sign is already written, so only the digits of the absolute value follow: -12 gives
    // "10⁻¹²".
    const std::string digits = std::to_string(std::abs(exponent));
    for (char d : digits)
        text += superscripts[d - '0'];
    return text;
}
