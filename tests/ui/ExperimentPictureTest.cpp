// The Experiment window's histogram as the screen shows it, at the pixel ratio the process runs
// at (ctest runs it at 1, 2 and 3): the tallest bar and the line at pi where they must be.

#include "ShownForm.h"
#include "TChart.h"
#include "experiment/ExperimentWindow.h"
#include "model/TChartSeries.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <numbers>

namespace {

// Within a little of the series' colour (0x00BBGGRR), as blending at fractional edges allows.
bool near(QRgb pixel, TColor colour)
{
    const int red = static_cast<int>(colour & 0xFF);
    const int green = static_cast<int>((colour >> 8) & 0xFF);
    const int blue = static_cast<int>((colour >> 16) & 0xFF);
    return std::abs(qRed(pixel) - red) + std::abs(qGreen(pixel) - green) +
        std::abs(qBlue(pixel) - blue) <
        40;
}

} // namespace

TEST(ExperimentPicture, TheTallestBarAndPiAreWhereTheirValuesLand)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    form->showExperiment();
    ExperimentWindow &window = *form->experimentWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.runsEdit()->setText(QStringLiteral("200"));
    QTest::mouseClick(window.startButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }));
    QTest::qWait(100);

    TChart &chart = *window.histogramChart();
    const qreal ratio = chart.devicePixelRatioF();
    const QImage picture = chart.shownPicture();
    ASSERT_EQ(picture.size(), (QSizeF(chart.size()) * ratio).toSize());
    const auto at = [&](int x, int y) {
        return picture.pixel(static_cast<int>((x + 0.5) * ratio),
                             static_cast<int>((y + 0.5) * ratio));
    };

    const Histogram histogram = window.statistics()->histogram(40);
    const auto tallest = std::max_element(
        histogram.bins.begin(), histogram.bins.end(),
        [](const HistogramBin &a, const HistogramBin &b) { return a.runs < b.runs; });
    const TChartSeries &bars = *chart.Series(0);
    // A quarter of the way in from the bar's left edge, halfway up: clear of the expected
    // counts' marks at its middle.
    const double x = tallest->low + (tallest->high - tallest->low) / 4;
    const int barX = chart.CalcPosValue(chart.BottomAxis(), x);
    const int barY = chart.CalcPosValue(chart.LeftAxis(), static_cast<double>(tallest->runs) / 2);
    EXPECT_TRUE(near(at(barX, barY), bars.SeriesColor()))
        << std::hex << at(barX, barY) << " at " << std::dec << barX << ", " << barY;
    // Above the tallest bar's top there is no bar.
    const int aboveY = chart.CalcPosValue(chart.LeftAxis(), static_cast<double>(tallest->runs)) - 4;
    EXPECT_FALSE(near(at(barX, aboveY), bars.SeriesColor()));

    // The expected count is a step across its bin: near the right end of the bin whose count
    // changes most to the next one's, still at its own height, where a line from centre to
    // centre would have gone a third of the way to the next.
    std::size_t steep = 0;
    for (std::size_t b = 0; b + 1 < histogram.bins.size(); ++b)
        if (std::abs(histogram.bins[b + 1].expectedRuns - histogram.bins[b].expectedRuns) >
            std::abs(histogram.bins[steep + 1].expectedRuns - histogram.bins[steep].expectedRuns))
            steep = b;
    const HistogramBin &bin = histogram.bins[steep];
    const TChartSeries &expected = *chart.Series(1);
    const int stepX = chart.CalcPosValue(chart.BottomAxis(), bin.low + (bin.high - bin.low) * 0.85);
    const int stepY = chart.CalcPosValue(chart.LeftAxis(), bin.expectedRuns);
    bool onStep = false;
    for (int y = stepY - 1; y <= stepY + 1; ++y)
        onStep = onStep || near(at(stepX, y), expected.SeriesColor());
    EXPECT_TRUE(onStep) << "no step at " << stepX << ", " << stepY;

    const TChartSeries &pi = *chart.Series(2);
    const int piX = chart.CalcPosValue(chart.BottomAxis(), std::numbers::pi);
    const int piY = chart.ChartRect().top() + chart.ChartRect().height() / 3;
    // The line is drawn at pi's own position, which the whole pixel piX rounds: within one of it.
    bool onPi = false;
    for (int x = piX - 1; x <= piX + 1; ++x)
        onPi = onPi || near(at(x, piY), pi.SeriesColor());
    EXPECT_TRUE(onPi) << std::hex << at(piX, piY) << " at " << std::dec << piX << ", " << piY;
}
