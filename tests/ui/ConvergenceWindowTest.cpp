// The Convergence window over the main window's runs: opened from the chart's menu and by its
// key, following the runs as they go, each run its own curve (a run inside a run too), the last
// values on the result lines, the data file byte for byte the command-line tool's, and the
// plots' pictures read back where the band and pi must lie.
#include "ContextMenus.h"
#include "ErrorBoxes.h"
#include "ShownForm.h"
#include "WindowSystem.h"

#include "BinomialBand.h"
#include "ConfidenceInterval.h"
#include "ConvergenceRecorder.h"
#include "ConvergenceSampling.h"
#include "ConvergenceTable.h"
#include "ConvergenceTracking.h"
#include "Exception.h"
#include "MemoryGuard.h"
#include "PhiloxStream.h"
#include "PointClasses.h"
#include "RunResult.h"
#include "TChart.h"
#include "convergence/ConvergenceWindow.h"
#include "model/TBandSeries.h"
#include "model/TLineSeries.h"
#include "model/TPointSeries.h"
#include "model/TReferenceLine.h"
#include "render/ChartRenderer.h"
#include "saving/ChartPicture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Finds a series by its dynamic type and its title together, and the first match wins. Throwing
// when nothing matches makes a changed title stop a test with that title in the message, where a
// null pointer would be dereferenced by the callers below.
template <class Kind>
Kind &seriesTitled(const TChart &chart, const std::string &title)
{
    for (int i = 0; i < chart.SeriesCount(); ++i)
        if (auto *series = dynamic_cast<Kind *>(chart.Series(i));
            series && series->Title() == title)
            return *series;
    throw std::runtime_error("no series titled " + title);
}

// The lookup is repeated on each call, so event passes and reopened windows are read as they stand
// at that moment.
TLineSeries &latestLine(const ConvergenceWindow &window)
{
    return seriesTitled<TLineSeries>(window.estimatePlot(), "Latest run");
}
// Holds one entry more than an earlier curve has values: a run of 1000 values is expected to count
// 1001 here, one of 40 values 41.
TLineSeries &earlierLines(const ConvergenceWindow &window)
{
    return seriesTitled<TLineSeries>(window.estimatePlot(), "Earlier runs");
}
TLineSeries &errorLine(const ConvergenceWindow &window)
{
    return seriesTitled<TLineSeries>(window.errorPlot(), "Latest run's error");
}

// Scans to the end without stopping at a match, so later lines overwrite earlier ones: after runs
// of 1000 and 2500 the memo has two lines with the prefix and the second run's value is returned.
// Without a match the result is empty.
std::string lastLineAfter(const std::vector<std::string> &lines, const char *prefix)
{
    std::string value;
    for (const std::string &line : lines)
        if (line.starts_with(prefix))
            value = line.substr(std::string(prefix).size());
    return value;
}

// Gives the tests the main window and an exposed Convergence window, on top of the fixture that
// starts the form.
class Convergence : public FromProcessStart {
protected:
    ConvergenceWindow &opened()
    {
        (*form)->showConvergence();
        ConvergenceWindow &window = (*form)->convergenceWindow();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function must return a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return window;
    }
    TForm1 &main() { return **form; }
};

TEST_F(Convergence, OpensFromTheChartsMenuAndByItsKeyShowingNoRunYet)
{
    // Must exist before the right click: its timer looks for the popup while the menu is open. The
    // check of picked() straight afterwards has no wait, so it relies on the click returning after
    // the menu has been worked.
    MenuChoice choice(QStringLiteral("Convergence"));
    rightClick(main().Chart1, main().Chart1->rect().center());
    ASSERT_TRUE(choice.picked());
    ConvergenceWindow &window = main().convergenceWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Convergence"));
    EXPECT_EQ(window.summary(), QStringLiteral("No run yet."));
    for (const TChart *plot : {&window.estimatePlot(), &window.errorPlot()}) {
        // The second title line carries the state of the runs, hence exactly two lines even before
        // a run.
        ASSERT_EQ(plot->Title().Text().Count(), 2);
        EXPECT_EQ(plot->Title().Text()[1], "No run yet");
        EXPECT_TRUE(plot->BottomAxis().Logarithmic());
    }
    EXPECT_TRUE(window.errorPlot().LeftAxis().Logarithmic());

    // Closed, it opens again by the main window's key.
    window.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
    // A window's shortcut fires while that window is active, so the main window has to be brought
    // back before the key is sent.
    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    QTest::keyClick(&main(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }));
}

// The two plots' x axes line up to the pixel whatever their legends and labels need, at any
// width and zoom.
TEST_F(Convergence, PlotsLineUpThePictureHoldsTheSummaryAndCutEarlierRunsAreSaid)
{
    ConvergenceWindow &window = opened();
    form->runWith("100000");
    for (const int width : {760, 600, 1100}) {
        window.resize(width, window.height());
        QCoreApplication::processEvents();
        SCOPED_TRACE(width);
        TChart &estimate = window.estimatePlot();
        TChart &error = window.errorPlot();
        ASSERT_EQ(estimate.width(), error.width());
        for (const double n : {1.0, 10.0, 1000.0, 100000.0})
            EXPECT_EQ(estimate.CalcPosValue(estimate.BottomAxis(), n),
                      error.CalcPosValue(error.BottomAxis(), n))
                << n;
        EXPECT_EQ(estimate.ChartRect().left(), error.ChartRect().left());
        EXPECT_EQ(estimate.ChartRect().right(), error.ChartRect().right());
    }
    // The picture copied holds the summary line below the plots.
    window.copyPictureAction()->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    const qreal ratio = window.estimatePlot().devicePixelRatioF();
    const int plotsBottom =
        qRound((window.estimatePlot().height() + window.errorPlot().height()) * ratio);
    ASSERT_GT(copied.height(), plotsBottom + 10);
    const QRgb background = copied.pixel(0, copied.height() - 1);
    int written = 0;
    for (int y = plotsBottom; y < copied.height(); ++y)
        for (int x = 0; x < copied.width(); ++x)
            written += copied.pixel(x, y) != background;
    EXPECT_GT(written, 200);
    // A shorter run after it: the earlier curve is cut at the new axis's end, and the summary
    // says so.
    EXPECT_EQ(window.summary().indexOf(QStringLiteral("Earlier runs")), -1);
    form->runWith("1000");
    EXPECT_TRUE(window.summary().endsWith(
        QStringLiteral(" Earlier runs of up to 100,000 points are shown as far as 1,000.")))
        << window.summary().toStdString();
}

TEST_F(Convergence, TheLastValuesAreTheResultLinesAndClosingLosesNothing)
{
    // A run before the window was first opened is there too.
    form->runWith("1000");
    ConvergenceWindow &window = opened();
    form->runWith("2500");
    const std::vector<std::string> lines = main().Memo1->Lines();
    const std::string inside = lastLineAfter(lines, insideCountPrefix);
    const std::string area = lastLineAfter(lines, areaPrefix);
    const std::string error = lastLineAfter(lines, errorPrefix);

    const EstimateInterval interval = wilsonInterval(std::stoi(inside), 2500);
    EXPECT_EQ(window.summary().toStdString(),
              "After 2,500 points: " + area + " (error " + error +
                  " %). Its 95 % interval for \u03C0 (Wilson's) is " +
                  QString::number(interval.low, 'f', 5).toStdString() + " to " +
                  QString::number(interval.high, 'f', 5).toStdString() + ", which " +
                  (interval.holds(std::numbers::pi) ? "holds" : "misses") + " \u03C0. " +
                  QString::number(100 * bandCoverage(2500), 'f', 2).toStdString() +
                  " % of runs of 2,500 points end between " +
                  resultText(estimatedArea(insideCountBand(2500).low, 2500)) + " and " +
                  resultText(estimatedArea(insideCountBand(2500).high, 2500)) +
                  " (at least 95 %).");
    const TLineSeries &latest = latestLine(window);
    ASSERT_EQ(latest.Count(), static_cast<int>(convergence::sampledCounts(2500).size()));
    EXPECT_EQ(latest.XValue(latest.Count() - 1), 2500);
    EXPECT_EQ(resultText(static_cast<float>(latest.YValue(latest.Count() - 1))), area);
    const TLineSeries &errors = errorLine(window);
    EXPECT_EQ(resultText(static_cast<float>(errors.YValue(errors.Count() - 1))), error);
    // The run before, faint, with its thousand values.
    EXPECT_EQ(earlierLines(window).Count(), 1000 + 1);

    const std::vector<std::vector<std::string>> rows = csvRows(window.dataFile());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()[0], "2");
    EXPECT_EQ(rows.back()[1], "2500");
    EXPECT_EQ(rows.back()[2], inside);
    EXPECT_EQ(rows.back()[3], area);
    EXPECT_EQ(rows.back()[4], error);

    // Closed and opened again: the same curves.
    const QByteArray before = window.dataFile();
    window.close();
    main().showConvergence();
    EXPECT_EQ(&main().convergenceWindow(), &window);
    EXPECT_EQ(window.dataFile(), before);
    EXPECT_EQ(latestLine(window).Count(), latest.Count());
    EXPECT_EQ(window.estimatePlot().accessibleDescription(), window.estimateDescription());
}

// Another program destroys the window through the window system: as a close, and the next
// Ctrl+Shift+G shows the same curves in a new one.
TEST_F(Convergence, DestroyedFromOutsideItOpensAnewWithTheSameCurves)
{
    form->runWith("2500");
    ConvergenceWindow &window = opened();
    const QByteArray before = window.dataFile();
    const quintptr lost = window.internalWinId();
    ASSERT_NE(lost, 0u);
    windowSystemDestroys(lost);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 30000));

    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    QTest::keyClick(&main(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(&main().convergenceWindow(), &window);
    EXPECT_NE(window.internalWinId(), lost) << "a new window of the window system's";
    EXPECT_EQ(window.dataFile(), before);
}

TEST_F(Convergence, ARunInsideARunHasACurveOfItsOwn)
{
    ConvergenceWindow &window = opened();
    // Queued ahead of the click, so the outer run has already read its own count when the text
    // becomes 40. With the two swapped, the inner run would start with the outer run's count.
    QMetaObject::invokeMethod(
        &main(), [&] { main().edtNumbers->setText(QStringLiteral("40")); }, Qt::QueuedConnection);
    postClick(main().btnRun);
    form->clickRun();
    // The opening line plus three lines for each of two runs: 1 to 3 belong to the inner run, 4 to
    // 6 to the outer.
    ASSERT_EQ(main().Memo1->Lines().size(), 7u);

    const std::vector<std::vector<std::string>> rows = csvRows(window.dataFile());
    // The inner run finished first: its 40 rows, then the outer run's 1000.
    ASSERT_EQ(rows.size(), 1u + 40 + 1000);
    // Runs are numbered as they begin but written as they finish, so run 2 fills rows 1 to 40 and
    // run 1 starts at row 41.
    EXPECT_EQ(rows[1][0], "2");
    EXPECT_EQ(rows[40][1], "40");
    EXPECT_EQ(rows[41][0], "1");
    EXPECT_EQ(rows.back()[1], "1000");
    const std::vector<std::string> lines = main().Memo1->Lines();
    // Each curve ends on its own run's lines: the inner run's first, the outer's last.
    EXPECT_EQ(rows[40][2], lines[1].substr(std::string(insideCountPrefix).size()));
    EXPECT_EQ(rows[40][3], lines[2].substr(std::string(areaPrefix).size()));
    EXPECT_EQ(rows.back()[2], lines[4].substr(std::string(insideCountPrefix).size()));
    EXPECT_EQ(rows.back()[3], lines[5].substr(std::string(areaPrefix).size()));
    // The outer run ended last: strong; the inner one faint beside it.
    EXPECT_EQ(latestLine(window).Count(), 1000);
    EXPECT_EQ(earlierLines(window).Count(), 40 + 1);
}

TEST_F(Convergence, FollowsARunAsItGoesAndMarksOneCutShort)
{
    ConvergenceWindow &window = opened();
    // Seen at the run's event passes: the strong line grows while the run goes on.
    std::vector<int> seen;
    int passes = 0;
    main().setEventPass([&] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        seen.push_back(latestLine(window).Count());
        if (++passes == 15000) // after point 1,500,001 of 2,000,000
            throw Exception("the run was stopped");
    });
    ErrorBoxes boxes;
    form->runWith("2000000");
    ASSERT_TRUE(boxes.waitFor(1));
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int count) { return count > 1000; }))
        << "nothing drawn during the run";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    ASSERT_EQ(main().convergence().curves().size(), 1u);
    const ConvergenceCurve &curve = main().convergence().curves().back();
    EXPECT_TRUE(curve.cutShort);
    const std::vector<std::int32_t> counts = convergence::sampledCounts(2000000);
    const std::int32_t reached = counts[curve.inside.size() - 1];
    EXPECT_LE(reached, 1500001);
    EXPECT_GT(counts[curve.inside.size()], 1500001);
    // The summary says where the run stopped, past its last value: the points in the chart.
    const int made = main().Series3->Count();
    EXPECT_GT(made, reached);
    const float area = estimatedArea(main().Series3->countWithColour(insideColour), made);
    EXPECT_TRUE(window.summary().startsWith(
        QStringLiteral("Cut short after ") + QLocale(QLocale::English).toString(made) +
        QStringLiteral(" of 2,000,000 points: ") + QString::fromStdString(resultText(area)) +
        QStringLiteral(" (error ")))
        << window.summary().toStdString();
    EXPECT_EQ(latestLine(window).Count(), static_cast<int>(curve.inside.size()));
}

// Memory that runs short during a run: the summary says where the run stopped, as its error box
// says it.
TEST_F(Convergence, ARunCutShortForMemoryIsSummedUpWhereItsBoxSaysItStopped)
{
    ConvergenceWindow &window = opened();
    // After point 500,001 another program takes the memory: the run stops where its chunk of
    // points is full, past the curve's last value.
    int passes = 0;
    main().setEventPass([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (++passes == 5000)
            TPointSeries::setMemoryBudget(MemoryGuard::heldBytes() + (1u << 20));
    });
    ErrorBoxes boxes;
    form->runWith("2000000");
    TPointSeries::setMemoryBudget(0);
    ASSERT_TRUE(boxes.waitFor(1));
    const QString text = boxes.shown().front().text;
    const QString made = text.section(QStringLiteral("; the run stopped after "), 1);
    ASSERT_FALSE(made.isEmpty()) << text.toStdString();
    EXPECT_TRUE(window.summary().startsWith(QStringLiteral("Cut short after ") + made +
                                            QStringLiteral(" of 2,000,000 points: ")))
        << window.summary().toStdString() << " against " << text.toStdString();
}

// Whether a plot's kept picture, which repaints only what changed, is the plot painted afresh.
bool showsAFreshPaint(TChart &plot)
{
    const QImage kept = plot.shownPicture();
    // Size, format and pixel ratio are taken over before painting, because image equality also
    // compares size and format, and the ratio sets how logical coordinates map to pixels.
    QImage fresh(kept.size(), QImage::Format_RGB32);
    fresh.setDevicePixelRatio(plot.devicePixelRatioF());
    QPainter painter(&fresh);
    ChartRenderer::render(plot.model(), plot.chartStyle(), painter, QSizeF(plot.size()),
                          plot.devicePixelRatioF());
    painter.end();
    // Two null images compare equal, so the null check stops a plot that has shown nothing from
    // passing.
    return !kept.isNull() && kept == fresh;
}

TEST_F(Convergence, WhatThePlotsShowDuringAndAfterRunsIsAFreshPaint)
{
    ConvergenceWindow &window = opened();
    int passes = 0;
    int compared = 0;
    main().setEventPass([&] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The counter runs on across all four runs. At a pass per 100 points, their 231,000 points
        // give about 2310 passes and so 9 comparisons, enough for the minimum of 8 checked at the
        // end.
        if (++passes % 250 == 0) {
            EXPECT_TRUE(showsAFreshPaint(window.estimatePlot())) << "at pass " << passes;
            EXPECT_TRUE(showsAFreshPaint(window.errorPlot())) << "at pass " << passes;
            ++compared;
        }
    });
    for (const char *count : {"1000", "100000", "100000", "30000"}) {
        form->runWith(count);
        // Lets updates still queued when the run returns reach the plots before they are compared.
        QCoreApplication::processEvents();
        EXPECT_TRUE(showsAFreshPaint(window.estimatePlot())) << "after a run of " << count;
        EXPECT_TRUE(showsAFreshPaint(window.errorPlot())) << "after a run of " << count;
    }
    EXPECT_GE(compared, 8);
    // Confirms that earlier curves were on the plot too, so the comparisons covered more than the
    // strong line.
    EXPECT_GT(earlierLines(window).Count(), 0);
}

TEST_F(Convergence, ARefusedCountAddsNoCurveAndAOnePointRunShowsOneValue)
{
    ConvergenceWindow &window = opened();
    {
        // Scoped so that the box watcher is gone before the valid run starts.
        ErrorBoxes boxes;
        form->runWith("0");
        ASSERT_TRUE(boxes.waitFor(1));
    }
    EXPECT_EQ(window.summary(), QStringLiteral("No run yet."));
    // The refusal comes before a run is registered, so the counter stays at zero and no empty
    // curve is left behind.
    EXPECT_EQ(main().convergence().runsBegun(), 0);

    form->runWith("1");
    EXPECT_EQ(latestLine(window).Count(), 1);
    const std::string area = lastLineAfter(main().Memo1->Lines(), areaPrefix);
    // One point takes the singular, unlike the "points" of longer runs.
    EXPECT_TRUE(
        window.summary().startsWith(QString::fromStdString("After 1 point: " + area + " (error ")))
        << window.summary().toStdString();
}

TEST_F(Convergence, SavesTheDataTheCommandLineToolWritesForTheSameRuns)
{
    ConvergenceWindow &window = opened();
    for (const char *count : {"1000", "37", "5000"})
        form->runWith(count);
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("window.csv"));
    window.setAskFileName([&](QWidget *, const SaveQuestion &) {
        return SaveAnswer{folder.filePath(QStringLiteral("window")), {}};
    });
    window.saveData();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray fromWindow = file.readAll();

    const QString fromCli = folder.filePath(QStringLiteral("cli.csv"));
    QProcess cli;
    cli.start(QStringLiteral(CLI_PATH),
              {QStringLiteral("--convergence"), fromCli, QStringLiteral("1000"),
               QStringLiteral("37"), QStringLiteral("5000")});
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    QFile cliFile(fromCli);
    ASSERT_TRUE(cliFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(cliFile.readAll(), fromWindow);
    EXPECT_TRUE(fromWindow.startsWith("run,n,inside,estimate,error_percent,band_low,band_high\n"));

    // A name that ends in a dot had no suffix typed after it: the one rule of every save.
    window.setAskFileName([&](QWidget *, const SaveQuestion &) {
        return SaveAnswer{folder.filePath(QStringLiteral("dotted.")), {}};
    });
    window.saveData();
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("dotted*")}).join(u' ').toStdString(),
              "dotted.csv");
}

// The estimate plot's picture at a ratio, the band and pi found where the layout puts them.
class ConvergencePicture : public Convergence, public testing::WithParamInterface<int> {};

TEST_P(ConvergencePicture, TheBandLiesBetweenItsEdgesAndPiOnItsRow)
{
    ConvergenceWindow &window = opened();
    form->runWith("100000");
    const int scale = GetParam();
    const QImage image = stackedChartsImage({&window.estimatePlot(), &window.errorPlot()}, scale)
                             .convertToFormat(QImage::Format_RGB32);
    const TChart &plot = window.estimatePlot();
    const qreal ratio = plot.devicePixelRatioF() * scale;
    ChartRenderer renderer(plot.model());
    renderer.setStyle(plot.chartStyle());
    renderer.setTarget(QSizeF(plot.size()), ratio);
    const ChartLayout &l = renderer.layout();

    // At n = 300 the band spans its two quantiles; the green tint lies between them only.
    const TBandSeries &band = seriesTitled<TBandSeries>(plot, "At least 95 % of runs of n points");
    const int index = 299;
    ASSERT_EQ(band.xValue(index), 300);
    const int x = l.x.devicePixel(300);
    // The band's ends step by a whole count from one n to the next; the column's pixels reach
    // from the neighbour before to the one after.
    int high = l.y.devicePixel(band.highValue(index));
    int low = l.y.devicePixel(band.lowValue(index));
    for (const int neighbour : {index - 1, index + 1}) {
        high = std::min(high, l.y.devicePixel(band.highValue(neighbour)));
        low = std::max(low, l.y.devicePixel(band.lowValue(neighbour)));
    }
    ASSERT_LT(high, low);
    const int slack = static_cast<int>(std::ceil(ratio));
    int tinted = 0;
    for (int y = l.plot.top(); y <= l.plot.bottom(); ++y) {
        const QRgb p = image.pixel(x, y);
        const bool tint = qGreen(p) > qRed(p) + 20 && qGreen(p) > qBlue(p) + 20;
        // Give or take a logical pixel, where the fill's edge is smoothed.
        if (y < high - slack || y > low + slack) {
            EXPECT_FALSE(tint) << "row " << y << " outside the band at ratio " << ratio << ": "
                               << high << " .. " << low;
        }
        tinted += tint;
    }
    EXPECT_GE(tinted, (low - high) / 2);

    // Pi's line is dark across most of the plot on its row, and the rows well above and below it
    // are not.
    const int piRow = l.y.devicePixel(std::numbers::pi);
    const auto darkOn = [&](int row) {
        int dark = 0;
        for (int px = l.plot.left(); px <= l.plot.right(); ++px) {
            const QRgb p = image.pixel(px, row);
            dark += qRed(p) < 110 && qGreen(p) < 110 && qBlue(p) < 110;
        }
        return dark;
    };
    EXPECT_GE(darkOn(piRow), l.plot.width() / 3) << "at ratio " << ratio;
    EXPECT_LT(darkOn(l.y.devicePixel(3.5)), l.plot.width() / 10);
}

INSTANTIATE_TEST_SUITE_P(Ratios, ConvergencePicture, testing::Values(1, 2, 3));

TEST_F(Convergence, NamesItsPartsAndListsItsKeysInItsMenu)
{
    ConvergenceWindow &window = opened();
    form->runWith("1000");
    EXPECT_EQ(window.accessibleName(), QStringLiteral("Convergence"));
    EXPECT_FALSE(window.estimatePlot().accessibleName().isEmpty());
    EXPECT_FALSE(window.errorPlot().accessibleName().isEmpty());
    auto *summary = window.findChild<QLabel *>(QStringLiteral("summary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), window.summary());
    // The summary is read by its text, not as "Summary label".
    EXPECT_EQ(QAccessible::queryAccessibleInterface(summary)->text(QAccessible::Name),
              window.summary());
    EXPECT_EQ(window.errorPlot().accessibleDescription(), window.errorDescription());
    for (QWidget *part :
         {static_cast<QWidget *>(&window.estimatePlot()),
          static_cast<QWidget *>(&window.errorPlot()), static_cast<QWidget *>(summary)})
        EXPECT_TRUE(part->focusPolicy() & Qt::TabFocus) << part->objectName().toStdString();

    MenuChoice choice{QString()};
    rightClick(&window.estimatePlot(), window.estimatePlot().rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !choice.entries().isEmpty(); }));
    EXPECT_EQ(choice.entries(),
              (QStringList{QStringLiteral("Copy Picture"), QStringLiteral("Save Picture As\u2026"),
                           QStringLiteral("Save Data As\u2026"), QStringLiteral("Show as Table"),
                           QString(), QStringLiteral("Zoom In"), QStringLiteral("Zoom Out"),
                           QStringLiteral("Actual Size"), QString(),
                           QStringLiteral("Add Independent Runs"),
                           QStringLiteral("Save Independent Runs As\u2026"), QString(),
                           QStringLiteral("Close")}));
    EXPECT_EQ(window.showTableAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_EQ(window.saveDataAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
}

// A window of its own over a recorder the test feeds: one run of `points` points, the first
// `inside` of them inside the circle and the rest outside.
struct FedWindow {
    FedWindow(std::int32_t points, std::int32_t inside) : window(nullptr, recorder)
    {
        recorder.beginRun(points);
        for (std::int32_t i = 0; i < points; ++i)
            recorder.addPoint(i < inside);
        window.resize(760, 800);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.runsChanged();
    }
    ConvergenceRecorder recorder;
    ConvergenceWindow window;
};

class ErrorPicture : public testing::TestWithParam<int> {};

TEST_P(ErrorPicture, TheRegionOfNinetyFivePercentAndTheMedianLieOnTheirRows)
{
    // Every point inside: the run's error stays 27 % from the start, far above both lines.
    FedWindow fed(100000, 100000);
    const TChart &plot = fed.window.errorPlot();
    const int scale = GetParam();
    const QImage image = stackedChartsImage({&plot}, scale).convertToFormat(QImage::Format_RGB32);
    ChartRenderer renderer(plot.model());
    renderer.setStyle(plot.chartStyle());
    renderer.setTarget(QSizeF(plot.size()), plot.devicePixelRatioF() * scale);
    const ChartLayout &l = renderer.layout();
    const int slack = static_cast<int>(std::ceil(plot.devicePixelRatioF() * scale)) + 1;

    for (const std::int32_t n : {300, 5000, 60000}) {
        SCOPED_TRACE(testing::Message() << "n = " << n << " at scale " << scale);
        const double bound = errorQuantilePercent(n, 0.95);
        const double median = errorQuantilePercent(n, 0.5);
        ASSERT_LT(median, bound);
        const int x = l.x.devicePixel(n);
        const int boundRow = l.y.devicePixel(bound);
        const int medianRow = l.y.devicePixel(median);
        const int rmsRow = l.y.devicePixel(expectedErrorPercent(n));
        // The region's light blue from the bound down to the axis, and nothing of it above.
        const auto tinted = [&](int y) {
            const QRgb p = image.pixel(x, y);
            return qBlue(p) > qRed(p) + 25 && qBlue(p) > 200;
        };
        int inside = 0;
        for (int y = l.plot.top(); y <= l.plot.bottom(); ++y) {
            if (y < boundRow - slack) {
                EXPECT_FALSE(tinted(y)) << "row " << y << " above the bound's " << boundRow;
            } else if (y > boundRow + slack && y < l.plot.bottom() - slack &&
                       std::abs(y - medianRow) > slack && std::abs(y - rmsRow) > slack) {
                inside += tinted(y);
            }
        }
        EXPECT_GE(inside, (l.plot.bottom() - boundRow) / 2);
        // The median's dark blue dots on its row, a few columns either side, and not on rows
        // well clear of it.
        const auto dark = [&](int row) {
            int count = 0;
            for (int px = x - 6 * slack; px <= x + 6 * slack; ++px)
                for (int py = row - 1; py <= row + 1; ++py) {
                    const QRgb p = image.pixel(px, py);
                    count += qBlue(p) > 0x60 && qBlue(p) < 0xA0 && qRed(p) < 0x20 &&
                        qGreen(p) > 0x20 && qGreen(p) < 0x60;
                }
            return count;
        };
        EXPECT_GE(dark(medianRow), 3) << "on the median's row " << medianRow;
        EXPECT_EQ(dark((boundRow + medianRow) / 2 - 2 * slack), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, ErrorPicture, testing::Values(1, 2));

TEST(ZeroError, IsMarkedOnTheAxisWhereItHappened)
{
    // A count whose estimate rounds to pi itself in single precision: an error of exactly 0.
    std::int32_t points = 0;
    std::int32_t inside = 0;
    for (const std::int32_t n : convergence::sampledCounts(10000000)) {
        const auto k = static_cast<std::int32_t>(std::lround(n * std::numbers::pi / 4));
        if (errorPercent(estimatedArea(k, n)) == 0) {
            points = n;
            inside = k;
            break;
        }
    }
    ASSERT_GT(points, 0) << "no sampled count has an estimate of exactly pi";
    FedWindow fed(points, inside);
    const TChart &plot = fed.window.errorPlot();
    const TLineSeries &zeros = seriesTitled<TLineSeries>(plot, "Error exactly 0");
    EXPECT_TRUE(zeros.Visible());
    ASSERT_GE(zeros.Count(), 1);
    EXPECT_EQ(zeros.XValue(zeros.Count() - 2), points);
    EXPECT_EQ(zeros.YValue(zeros.Count() - 2), plot.LeftAxis().Minimum());
    // The mark reads on the axis at that n.
    const QImage image = stackedChartsImage({&plot}).convertToFormat(QImage::Format_RGB32);
    ChartRenderer renderer(plot.model());
    renderer.setStyle(plot.chartStyle());
    renderer.setTarget(QSizeF(plot.size()), plot.devicePixelRatioF());
    const ChartLayout &l = renderer.layout();
    const QRgb mark = image.pixel(l.x.devicePixel(points), l.plot.bottom() - 1);
    EXPECT_GT(qRed(mark), 0x90);
    EXPECT_LT(qGreen(mark), 0x40);

    // A run without one lists no such mark.
    FedWindow none(1000, 1000);
    EXPECT_FALSE(seriesTitled<TLineSeries>(none.window.errorPlot(), "Error exactly 0").Visible());
}

// The plots told by ear: the latest run after 10, 100 and 1000 points, against the band and
// with the error's shrinking from one decade to the next; none before the first run.
TEST_F(Convergence, ThePlotsTellTheCurveDecadeByDecade)
{
    ConvergenceWindow &window = opened();
    EXPECT_EQ(window.estimatePlot().accessibleDescription(),
              QStringLiteral("Estimate against the number of points: No run yet."));
    EXPECT_EQ(window.errorPlot().accessibleDescription(),
              QStringLiteral("Size of the error: No run yet."));
    form->runWith("1000");
    const std::vector<std::vector<std::string>> rows = csvRows(window.dataFile());
    QStringList estimates;
    QStringList errors;
    double before = 0;
    for (const std::size_t row : {10u, 100u, 1000u}) {
        const std::vector<std::string> &fields = rows[row];
        ASSERT_EQ(fields[1], std::to_string(row));
        const bool inBand = fields[3] >= fields[5] && fields[3] <= fields[6];
        estimates << QStringLiteral("after %1 points, %2, %3")
                         .arg(QLocale(QLocale::English).toString(static_cast<int>(row)))
                         .arg(QString::fromStdString(fields[3]),
                              inBand ? QStringLiteral("in the band")
                                     : QStringLiteral("outside the band"));
        const double error = std::stod(fields[4]);
        QString part = QStringLiteral("after %1 points, %2 %")
                           .arg(QLocale(QLocale::English).toString(static_cast<int>(row)))
                           .arg(QString::fromStdString(fields[4]));
        if (before > 0)
            part +=
                QStringLiteral(" (%1 times %2 than before)")
                    .arg(QString::number(error < before ? before / error : error / before, 'f', 1),
                         error < before ? QStringLiteral("smaller") : QStringLiteral("larger"));
        errors << part;
        before = error;
    }
    EXPECT_EQ(window.estimatePlot().accessibleDescription(),
              QStringLiteral("Estimate of run 1 of 1,000 points against the number of points: "
                             "%1.")
                  .arg(estimates.join(QStringLiteral("; "))));
    EXPECT_EQ(window.errorPlot().accessibleDescription(),
              QStringLiteral("Error of run 1 against the number of points: %1. Expected at "
                             "1,000 points: %2 %.")
                  .arg(errors.join(QStringLiteral("; ")),
                       QString::fromStdString(
                           resultText(static_cast<float>(expectedErrorPercent(1000))))));
}

// Show as Table: the latest run's sampled values, a row each, headed by its n, read cell by
// cell through the table's accessible interface; Escape closes it.
TEST_F(Convergence, ShowsTheLatestRunAsATableReadCellByCell)
{
    ConvergenceWindow &window = opened();
    form->runWith("2500");
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    QTableWidget *table = window.table();
    ASSERT_NE(table, nullptr);
    QWidget *tableWindow = table->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tableWindow));
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(tableWindow);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), QStringLiteral("Convergence: the latest run"));

    const std::vector<std::vector<std::string>> rows = csvRows(window.dataFile());
    ASSERT_EQ(table->rowCount(), static_cast<int>(rows.size()) - 1);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(table);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    QAccessibleTableInterface *cells = iface->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), table->rowCount());
    EXPECT_EQ(cells->columnCount(), 5);
    for (const int row : {0, 999, table->rowCount() - 1}) {
        const std::vector<std::string> &fields = rows[static_cast<std::size_t>(row) + 1];
        SCOPED_TRACE(fields[1]);
        const bool inBand = fields[3] >= fields[5] && fields[3] <= fields[6];
        const std::string expected[] = {fields[3], fields[4], fields[5], fields[6],
                                        inBand ? "yes" : "no"};
        for (int column = 0; column < 5; ++column) {
            QAccessibleInterface *cell = cells->cellAt(row, column);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), expected[column]);
            QAccessibleTableCellInterface *place = cell->tableCellInterface();
            ASSERT_NE(place, nullptr);
            ASSERT_EQ(place->rowHeaderCells().size(), 1);
            EXPECT_EQ(place->rowHeaderCells().front()->text(QAccessible::Name),
                      QStringLiteral("n = ") +
                          QLocale(QLocale::English).toString(std::stoi(fields[1])));
            ASSERT_EQ(place->columnHeaderCells().size(), 1);
            EXPECT_EQ(place->columnHeaderCells().front()->text(QAccessible::Name),
                      table->horizontalHeaderItem(column)->text());
        }
    }

    // The arrows go from cell to cell.
    EXPECT_EQ(QApplication::focusWidget(), table);
    table->setCurrentCell(0, 0);
    QTest::keyClick(table, Qt::Key_Right);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentRow(), 1);
    EXPECT_EQ(table->currentColumn(), 1);

    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tableWindow->isVisible(); }));
}

} // namespace

namespace {

// What the independent runs' data file holds for runs `first` on of `seed`, made on one thread
// by the core alone.
QByteArray independentRows(std::uint64_t seed, std::uint64_t first, int count, std::int32_t points)
{
    const std::atomic<bool> stop{false};
    BandCache bands;
    std::string rows = convergenceCsvHeader;
    for (const ConvergenceCurve &curve :
         independentCurves(PhiloxStream(seed), first, count, points, 1, stop))
        appendConvergenceRows(rows, curve, bands);
    return QByteArray::fromStdString(rows);
}

std::vector<std::int64_t> runsOf(const std::vector<ConvergenceCurve> &curves)
{
    std::vector<std::int64_t> runs;
    for (const ConvergenceCurve &curve : curves)
        runs.push_back(curve.run);
    return runs;
}

} // namespace

TEST_F(Convergence, AddIndependentRunsDrawsThemFaintInPlaceOfTheEarlierRunsWithTheirSeed)
{
    ConvergenceWindow &window = opened();
    for (const char *count : {"1000", "1000"})
        form->runWith(count);
    ASSERT_GT(earlierLines(window).Count(), 0);
    EXPECT_EQ(window.independentRunsEdit()->text(), QStringLiteral("20"));
    EXPECT_EQ(window.seedEdit()->text(), QStringLiteral("1"));
    EXPECT_FALSE(window.saveIndependentAction()->isEnabled());

    QTest::mouseClick(window.addIndependentButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.independentRunsGoing(); }, 30000));
    std::vector<std::int64_t> expectedRuns(20);
    std::iota(expectedRuns.begin(), expectedRuns.end(), 1);
    EXPECT_EQ(runsOf(window.independentCurves()), expectedRuns);
    TLineSeries &faint =
        seriesTitled<TLineSeries>(window.estimatePlot(), "Independent runs, seed 1");
    EXPECT_TRUE(faint.Visible());
    // Each curve's values and a gap after it.
    const std::size_t values = convergence::sampledCounts(1000).size();
    EXPECT_EQ(faint.Count(), static_cast<int>(20 * (values + 1)));
    EXPECT_EQ(earlierLines(window).Count(), 0);
    EXPECT_TRUE(window.summary().contains(QStringLiteral("Faint: 20 independent runs of seed 1")));
    // Run for run what the core makes of them on one thread.
    EXPECT_EQ(window.independentDataFile(), independentRows(1, 1, 20, 1000));

    // Again with the same seed and count: runs 21 to 25 are added.
    window.independentRunsEdit()->setText(QStringLiteral("5"));
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.independentRunsGoing(); }, 30000));
    EXPECT_EQ(window.independentCurves().size(), 25u);
    EXPECT_EQ(window.independentCurves().back().run, 25);
    EXPECT_EQ(window.independentDataFile(), independentRows(1, 1, 25, 1000));

    // Saved as the data file is, from the menu's entry.
    QTemporaryDir folder;
    window.setAskFileName([&](QWidget *, const SaveQuestion &) {
        return SaveAnswer{folder.filePath(QStringLiteral("independent")), {}};
    });
    window.saveIndependentData();
    QFile saved(folder.filePath(QStringLiteral("independent.csv")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Byte for byte what circle-area-cli writes for the same seed, runs and count.
    const QString fromCli = folder.filePath(QStringLiteral("cli.csv"));
    QProcess cli;
    cli.start(QStringLiteral(CLI_PATH),
              {QStringLiteral("--seed"), QStringLiteral("1"), QStringLiteral("--repeat"),
               QStringLiteral("25"), QStringLiteral("--convergence"), fromCli,
               QStringLiteral("1000")});
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    QFile cliFile(fromCli);
    ASSERT_TRUE(cliFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), cliFile.readAll());

    // Another seed starts afresh; the largest is taken.
    window.seedEdit()->setText(QStringLiteral("18446744073709551615"));
    window.independentRunsEdit()->setText(QStringLiteral("3"));
    window.addIndependentRuns();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.independentRunsGoing(); }, 30000));
    EXPECT_EQ(window.independentDataFile(), independentRows(18446744073709551615u, 1, 3, 1000));

    // A run of another count leaves them behind: the earlier runs come back.
    form->runWith("500");
    window.sync();
    EXPECT_TRUE(window.independentCurves().empty());
    EXPECT_FALSE(seriesTitled<TLineSeries>(window.estimatePlot(),
                                           "Independent runs, seed 18446744073709551615")
                     .Visible());
    EXPECT_GT(earlierLines(window).Count(), 0);
}

TEST_F(Convergence, IndependentRunsStopAtOnceAndWithTheWindowKeepingThoseCompleted)
{
    ConvergenceWindow &window = opened();
    form->runWith("10000000");
    // 1000 runs of 10,000,000 points take seconds on every core.
    window.independentRunsEdit()->setText(QStringLiteral("1000"));
    window.addIndependentRuns();
    ASSERT_TRUE(window.independentRunsGoing());
    EXPECT_EQ(window.addIndependentButton()->text(), QStringLiteral("Stop &Adding"));
    EXPECT_FALSE(window.independentRunsEdit()->isEnabled());
    // Live meanwhile: the summary follows them.
    // A curve of 10,000,000 points takes seconds under the sanitizers.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window.summary().contains(
                       QStringLiteral("Drawing independent runs of seed 1:")) &&
                !window.independentCurves().empty();
        },
        120000));
    // The button stops them before the click returns.
    QTest::mouseClick(window.addIndependentButton(), Qt::LeftButton);
    EXPECT_FALSE(window.independentRunsGoing());
    EXPECT_EQ(CurvesWorker::threadsAlive(), 0);
    const auto done = static_cast<int>(window.independentCurves().size());
    ASSERT_LT(done, 1000);
    EXPECT_EQ(window.independentDataFile(), independentRows(1, 1, done, 10000000));
    EXPECT_TRUE(window.summary().contains(QStringLiteral("Faint: %1 independent run").arg(done)));

    // Closing the window stops them too; what they completed is there when it opens again.
    window.addIndependentRuns();
    ASSERT_TRUE(window.independentRunsGoing());
    window.close();
    EXPECT_FALSE(window.independentRunsGoing());
    EXPECT_EQ(CurvesWorker::threadsAlive(), 0);
    const std::size_t kept = window.independentCurves().size();
    EXPECT_GE(kept, static_cast<std::size_t>(done));
    window.show();
    EXPECT_EQ(window.independentCurves().size(), kept);
}

TEST_F(Convergence, AddIndependentRunsGetsTheErrorBoxForBadFieldsAndBeforeAnyRun)
{
    ConvergenceWindow &window = opened();
    struct Case {
        const char *runs;
        const char *seed;
        const char *message;
    };
    const Case cases[] = {
        {"20", "1",
         "There is no run yet: independent runs take the latest run's number of points; make a "
         "run in the main window first"},
        {"0", "1", "Independent runs must be a whole number from 1 to 1,000; '0' is not"},
        {"1001", "1", "Independent runs must be a whole number from 1 to 1,000; '1001' is not"},
        {"", "1", "Independent runs must be a whole number from 1 to 1,000; the field is empty"},
        {"20", "-1",
         "Seed must be a whole number from 0 to 18,446,744,073,709,551,615; '-1' is not"},
        {"20", "18446744073709551616",
         "Seed must be a whole number from 0 to 18,446,744,073,709,551,615; "
         "'18446744073709551616' is not"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        if (&c == &cases[1])
            form->runWith("1000");
        ErrorBoxes boxes;
        window.independentRunsEdit()->setText(QString::fromLatin1(c.runs));
        window.seedEdit()->setText(QString::fromLatin1(c.seed));
        QTest::mouseClick(window.addIndependentButton(), Qt::LeftButton);
        ASSERT_TRUE(boxes.waitFor(1));
        EXPECT_EQ(boxes.shown().front().text, QString::fromLatin1(c.message));
        EXPECT_FALSE(window.independentRunsGoing());
        EXPECT_TRUE(window.independentCurves().empty());
    }
}
