/*
 * Shows how a run's estimate and its error settle as the points grow, in two charts above a
 * summary, and adds independent runs drawn by a worker. sync is the centre: it compares the
 * recorder's run counts with those last shown, then either rebuilds what changed or appends the
 * latest curve's new values. Fields that record what the charts hold keep unchanged parts from
 * being drawn again. News arrives through runsChanged when runs begin or end, through the follow_
 * timer while one goes on, and through takeIndependent for the worker's curves.
 */
#include "convergence/ConvergenceWindow.h"

#include "BinomialBand.h"
#include "ConfidenceInterval.h"
#include "ConvergenceSampling.h"
#include "Conversions.h"
#include "Exception.h"
#include "RunResult.h"
#include "TChart.h"
#include "controls/FocusRing.h"
#include "controls/GroupedNumber.h"
#include "controls/KeyboardConventions.h"
#include "controls/SlotBoundary.h"
#include "controls/WindowLoss.h"
#include "controls/WindowZoom.h"
#include "experiment/SeedText.h"
#include "model/TBandSeries.h"
#include "model/TLineSeries.h"
#include "model/TReferenceLine.h"
#include "render/ChartColour.h"
#include "saving/ChartPicture.h"
#include "saving/SaveTargets.h"
#include "saving/SavedFile.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The bytes hold blue, green and red from high to low, so 0x000000C0 is a red of 192 with no green
// or blue.
constexpr TColor latestColour = 0x000000C0; // dark red
constexpr TColor earlierColour = 0x00909090;
constexpr TColor independentColour = 0x00B07030; // blue-grey
constexpr TColor bandColour = 0x0000A000; // green, translucent
constexpr TColor expectedColour = 0x00A05000; // blue
constexpr TColor intervalColour = 0x004040E0; // red
constexpr TColor errorRegionColour = 0x00E0A060; // light blue, translucent
constexpr TColor medianColour = 0x00804000; // dark blue
constexpr TColor zeroColour = 0x000000C0;

// The estimates shown: wide enough for the first few hundred points' swings, close enough to
// tell the band's width at a million points.
constexpr double lowestEstimate = 2.6;
constexpr double highestEstimate = 3.7;
// The largest error shown, in percent: an estimate of 0 is 100 % off.
constexpr double largestErrorShown = 100.0;
// How often the summary changes while a run goes on, in milliseconds.
constexpr qint64 summaryInterval = 250;

QString grouped(std::int64_t value) { return groupedNumber(value); }

// The points a 95 % interval of +- half a unit of 1, 2, 3 and 4 decimals needs; the last is
// beyond the largest count and beyond the points the generator gives before it repeats
// (2^31 - 2 numbers, two a point).
QString decimalsCost()
{
    QStringList costs;
    for (int decimals = 1; decimals <= 4; ++decimals)
        costs << QStringLiteral("%1 for %2")
                     .arg(grouped(static_cast<std::int64_t>(pointsForDecimals(decimals))),
                          decimals == 1 ? QStringLiteral("1 decimal")
                                        : QStringLiteral("%1 decimals").arg(decimals));
    return QStringLiteral("Points for correct decimals with 95 % confidence (an interval of "
                          "±0.05, ±0.005, \u2026): %1; the last is beyond the largest "
                          "count, 2,147,483,647, and beyond the 1,073,741,823 points the "
                          "generator draws before its numbers repeat.")
        .arg(costs.join(QStringLiteral("; ")));
}

// The axis of n from 1 to the run's count; a decade at least, so that a short run has an axis.
double axisEnd(std::int32_t points) { return std::max(10.0, static_cast<double>(points)); }

// The sampled n of a curve's values, as many as it has.
std::vector<std::int32_t> countsOf(const ConvergenceCurve &curve)
{
    // The sampled n are those of the full count, while an open or cut-short curve has fewer
    // values. Cut to the same length, counts[i] is the n of inside[i], and callers can index both
    // alike.
    std::vector<std::int32_t> counts = convergence::sampledCounts(curve.points);
    counts.resize(std::min(counts.size(), curve.inside.size()));
    return counts;
}

// The estimate and its error as the run computes them, so that a curve's last value is the one
// its result lines show.
double estimateOf(std::int32_t inside, std::int32_t n) { return estimatedArea(inside, n); }
double errorOf(std::int32_t inside, std::int32_t n)
{
    return errorPercent(estimatedArea(inside, n));
}

void setTitle(TChart &chart, const char *title, bool noRun)
{
    TStrings &text = chart.Title().Text();
    // Set afresh, the title would lay the chart out and paint it anew with every run.
    if (text.Count() == (noRun ? 2 : 1) && text[0] == title && (!noRun || text[1] == "No run yet"))
        return;
    text.Clear();
    text.Add(title);
    if (noRun)
        text.Add("No run yet");
}

} // namespace

// Builds the window once, in an order that later steps need: the series exist before
// paintWallsInThePalette and sync write to them, and the charts before the zoom scales them. The
// sync at the end takes in runs the recorder already has.
ConvergenceWindow::ConvergenceWindow(QWidget *owner, const ConvergenceRecorder &recorder)
    : QWidget(owner, Qt::Window),
      recorder_(recorder),
      estimate_(new TChart(this)),
      error_(new TChart(this)),
      summary_(new QLabel(this)),
      decimals_(new QLabel(this)),
      copyPicture_(new QAction(QStringLiteral("Copy Picture"), this)),
      savePicture_(new QAction(QStringLiteral("Save Picture As\u2026"), this)),
      saveData_(new QAction(QStringLiteral("Save Data As\u2026"), this)),
      showTable_(new QAction(QStringLiteral("Show as Table"), this)),
      close_(new QAction(QStringLiteral("Close"), this)),
      addIndependent_(new QAction(QStringLiteral("Add Independent Runs"), this)),
      saveIndependent_(new QAction(QStringLiteral("Save Independent Runs As\u2026"), this)),
      independentRuns_(new QLineEdit(QStringLiteral("20"), this)),
      seed_(new QLineEdit(QStringLiteral("1"), this)),
      addButton_(new QPushButton(QStringLiteral("&Add Independent Runs"), this)),
      folder_(QDir::homePath()),
      pictureFilter_(pictureFilters().front()),
      dataFilter_(QStringLiteral("CSV file (*.csv)"))
{
    setObjectName(QStringLiteral("convergenceWindow"));
    setWindowTitle(QStringLiteral("Convergence"));
    setAccessibleName(QStringLiteral("Convergence"));
    // Closing the main window ends the program, whether or not this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(760, 800);
    // internalWinId, unlike winId, makes no native window and gives 0 while there is none, which
    // the watcher takes as nothing to watch.
    windowLoss_ = std::make_unique<WindowLoss>(
        [this] { return internalWinId(); },
        [this] {
            // Queued, because the loss is noticed inside the native event filter, while Qt still
            // has the same event to handle; windowLost destroys the window's handle and must not
            // run in the middle of that.
            QMetaObject::invokeMethod(this, &ConvergenceWindow::windowLost, Qt::QueuedConnection);
        });
    // The application does not own the filter. windowLoss_ does, and destroying it also takes the
    // filter out of the application.
    QCoreApplication::instance()->installNativeEventFilter(windowLoss_.get());

    estimate_->setObjectName(QStringLiteral("estimatePlot"));
    estimate_->setAccessibleName(QStringLiteral("Estimate against points"));
    error_->setObjectName(QStringLiteral("errorPlot"));
    error_->setAccessibleName(QStringLiteral("Error against points"));
    summary_->setObjectName(QStringLiteral("summary"));
    // Read by its text, which is its name; a name of its own would be read in place of it.
    summary_->setAccessibleDescription(QStringLiteral("Summary of the latest run"));
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::PlainText);
    // Text selectable by keyboard also sets the label's focus policy to ClickFocus, so the
    // StrongFocus that lets Tab reach the summary has to be set after this.
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    decimals_->setObjectName(QStringLiteral("decimalsCost"));
    decimals_->setAccessibleName(QStringLiteral("Points for correct decimals"));
    decimals_->setWordWrap(true);
    decimals_->setTextFormat(Qt::PlainText);
    decimals_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    decimals_->setText(decimalsCost());
    // Each reachable with Tab, so that a screen reader reads its name and description.
    for (QWidget *part : {static_cast<QWidget *>(estimate_), static_cast<QWidget *>(error_),
                          static_cast<QWidget *>(summary_)})
        part->setFocusPolicy(Qt::StrongFocus);

    auto *runsLabel = new QLabel(QStringLiteral("Independent &runs:"), this);
    runsLabel->setBuddy(independentRuns_);
    independentRuns_->setObjectName(QStringLiteral("independentRuns"));
    independentRuns_->setAccessibleName(QStringLiteral("Independent runs"));
    independentRuns_->setAccessibleDescription(
        QStringLiteral("How many independent runs of the latest run's count to add, 1 to 1000"));
    auto *seedLabel = new QLabel(QStringLiteral("S&eed:"), this);
    seedLabel->setBuddy(seed_);
    seed_->setObjectName(QStringLiteral("independentSeed"));
    seed_->setAccessibleName(QStringLiteral("Seed"));
    seed_->setAccessibleDescription(
        QStringLiteral("The seed of the independent runs, 0 to 18446744073709551615"));
    // Measured for the longest valid seed, the twenty digits of 2^64 - 1, in the font the field
    // has at this moment.
    seed_->setFixedWidth(
        seed_->fontMetrics().horizontalAdvance(QStringLiteral("18446744073709551615 ")) + 12);
    independentRuns_->setFixedWidth(
        independentRuns_->fontMetrics().horizontalAdvance(QStringLiteral("10000 ")) + 12);
    addButton_->setObjectName(QStringLiteral("addIndependentRuns"));
    addButton_->setAccessibleDescription(
        QStringLiteral("Draws independent runs of the latest run's count as the faint curves"));
    pressWithEnterWhenFocused(*addButton_);
    connect(addButton_, &QPushButton::clicked, this, atSlotBoundary(this, [this] {
                // The button stops the runs while they go.
                if (independentRunsGoing())
                    stopIndependentRuns();
                else
                    addIndependentRuns();
            }));
    auto *independent = new QHBoxLayout;
    independent->addWidget(runsLabel);
    independent->addWidget(independentRuns_);
    independent->addSpacing(12);
    independent->addWidget(seedLabel);
    independent->addWidget(seed_);
    independent->addSpacing(12);
    independent->addWidget(addButton_);
    independent->addStretch();

    auto *layout = new QVBoxLayout(this);
    // Height to spare is shared three to two between the plots; the texts and the row of fields
    // get no stretch and keep to their own height.
    layout->addWidget(estimate_, 3);
    layout->addWidget(error_, 2);
    layout->addWidget(summary_);
    layout->addWidget(decimals_);
    layout->addLayout(independent);
    setTabOrder(estimate_, error_);
    setTabOrder(error_, summary_);
    setTabOrder(summary_, independentRuns_);
    setTabOrder(independentRuns_, seed_);
    setTabOrder(seed_, addButton_);

    for (TChart *chart : {estimate_, error_}) {
        // Rebuilt at every run's start and end: painted at the data's pace, so that a short run
        // does not wait on repaints of a window that merely follows it.
        chart->setPacedRepaint(true);
        // Both plots follow one run that the main chart shows too: a fiftieth of its time each
        // for painting. At a twentieth each, a run of 10^7 points with the window shown took
        // 1.89-2.22 x the core run; at a fiftieth 1.38-1.79, against 1.29-1.54 with it hidden.
        chart->setPaintShare(2);
        chart->Legend().SetVisible(true);
        chart->SetView3D(false);
        TChartAxis &x = chart->BottomAxis();
        // A logarithmic axis has no place for 0, so n starts at 1. The maximum set here holds
        // until rebuild puts in the end for the first run's count.
        x.SetLogarithmic(true);
        x.SetAutomatic(false);
        x.SetMinimum(1);
        x.SetMaximum(axisEnd(1000));
        x.SetTitle("Points n");
    }
    TChartAxis &estimateAxis = estimate_->LeftAxis();
    estimateAxis.SetAutomatic(false);
    estimateAxis.SetMinimum(lowestEstimate);
    estimateAxis.SetMaximum(highestEstimate);
    estimateAxis.SetTitle("Estimate 4 k(n) / n");
    TChartAxis &errorAxis = error_->LeftAxis();
    errorAxis.SetLogarithmic(true);
    errorAxis.SetAutomatic(false);
    // This minimum holds only until the first run, when rebuild replaces it with errorFloor_; the
    // maximum stays as it is.
    errorAxis.SetMinimum(0.01);
    errorAxis.SetMaximum(largestErrorShown);
    errorAxis.SetTitle("|estimate − π| in % of π");

    band_ = new TBandSeries(estimate_);
    band_->SetSeriesColor(bandColour);
    band_->SetTitle("At least 95 % of runs of n points");
    earlier_ = new TLineSeries(estimate_);
    earlier_->SetSeriesColor(earlierColour);
    earlier_->setLineWidth(1);
    earlier_->setTransparency(50);
    earlier_->SetTitle("Earlier runs");
    interval_ = new TBandSeries(estimate_);
    // Its edges alone, so that the band beneath shows its own colour throughout.
    interval_->SetSeriesColor(intervalColour);
    interval_->setTransparency(100);
    interval_->setEdgeWidth(1);
    interval_->SetTitle("Latest run's 95 % interval for π");
    independentLines_ = new TLineSeries(estimate_);
    independentLines_->SetSeriesColor(independentColour);
    independentLines_->setLineWidth(1);
    independentLines_->setTransparency(50);
    independentLines_->SetTitle("Independent runs");
    // Hidden until showIndependent has curves for it.
    independentLines_->SetVisible(false);
    latestLine_ = new TLineSeries(estimate_);
    latestLine_->SetSeriesColor(latestColour);
    latestLine_->SetTitle("Latest run");
    pi_ = new TReferenceLine(estimate_);
    pi_->setValue(pi);
    pi_->setLabel("π");
    pi_->SetTitle("π");

    errorRegion_ = new TBandSeries(error_);
    errorRegion_->SetSeriesColor(errorRegionColour);
    errorRegion_->SetTitle("95 % of runs' errors lie below");
    medianError_ = new TLineSeries(error_);
    medianError_->SetSeriesColor(medianColour);
    medianError_->setLineStyle(psDot);
    medianError_->SetTitle("Median error");
    expectedError_ = new TLineSeries(error_);
    expectedError_->SetSeriesColor(expectedColour);
    expectedError_->setLineStyle(psDash);
    expectedError_->SetTitle("RMS error (σ)");
    errorLine_ = new TLineSeries(error_);
    errorLine_->SetSeriesColor(latestColour);
    errorLine_->SetTitle("Latest run's error");
    // An error of exactly 0 has no place on a logarithmic axis: a mark on the axis says where.
    zeroErrors_ = new TLineSeries(error_);
    zeroErrors_->SetSeriesColor(zeroColour);
    zeroErrors_->Pointer().SetVisible(true);
    zeroErrors_->Pointer().SetStyle(psRectangle);
    zeroErrors_->SetTitle("Error exactly 0");
    // Listed in the legend only while there is such a mark.
    zeroErrors_->SetVisible(false);

    copyPicture_->setObjectName(QStringLiteral("copyConvergencePicture"));
    savePicture_->setObjectName(QStringLiteral("saveConvergencePicture"));
    saveData_->setObjectName(QStringLiteral("saveConvergenceData"));
    showTable_->setObjectName(QStringLiteral("showConvergenceTable"));
    close_->setObjectName(QStringLiteral("closeConvergence"));
    addIndependent_->setObjectName(QStringLiteral("addIndependentRuns"));
    saveIndependent_->setObjectName(QStringLiteral("saveIndependentRuns"));
    addIndependent_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    saveIndependent_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    // The same keys as the main window's picture and results.
    copyPicture_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    savePicture_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveData_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    showTable_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    close_->setShortcuts({QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)});
    for (QAction *action : {copyPicture_, savePicture_, saveData_, showTable_, close_,
                            addIndependent_, saveIndependent_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        // A shortcut works only for an action that has been added to a widget; in the context menu
        // alone, the keys would do nothing while the menu is closed.
        addAction(action);
    }
    connect(copyPicture_, &QAction::triggered, this,
            atSlotBoundary(this, &ConvergenceWindow::copyPicture));
    connect(savePicture_, &QAction::triggered, this,
            atSlotBoundary(this, &ConvergenceWindow::savePicture));
    connect(saveData_, &QAction::triggered, this,
            atSlotBoundary(this, &ConvergenceWindow::saveData));
    connect(showTable_, &QAction::triggered, this, atSlotBoundary(this, [this] { showTable(); }));
    connect(close_, &QAction::triggered, this, &QWidget::close);
    connect(addIndependent_, &QAction::triggered, this, atSlotBoundary(this, [this] {
                runWithMemoryErrorsAsExceptions([this] { addIndependentRuns(); });
            }));
    connect(saveIndependent_, &QAction::triggered, this,
            atSlotBoundary(this, &ConvergenceWindow::saveIndependentData));
    // `base` is the font at 100 %, captured once. Each level is worked out from it, so rounding
    // does not build up over many steps. zoomed_ is the level that the window's size stands for,
    // and it changes only after scaleLaidOut has used it as the level to scale from.
    zoom_ = new WindowZoom(*this, [this, base = font()](double level) {
        WindowZoom::scaleLaidOut(*this, base, {estimate_, error_}, zoomed_, level);
        zoomed_ = level;
    });
    estimate_->installEventFilter(this);
    error_->installEventFilter(this);
    openContextMenusWithShiftF10(*this);
    letWindowKeysWin(*this);
    openContextMenuWithKey(*this, *estimate_, chartMenuKey);
    new FocusRing(*this);

    // No more often than the screen shows a frame; the charts repaint at its pace too.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // A missing screen, or one that reports a rate of 1 Hz or less, is taken as 60 Hz.
    const double rate = screen != nullptr && screen->refreshRate() > 1 ? screen->refreshRate() : 60;
    // At 60 Hz the interval is 16.7 ms rounded up to 17; at 144 Hz it would be 7 ms and is held at
    // 16.
    follow_.setInterval(std::max(16, static_cast<int>(std::ceil(1000.0 / rate))));
    // The sync comes before the check, so the last values of a run are drawn before the timer
    // stops itself.
    connect(&follow_, &QTimer::timeout, this, atSlotBoundary(this, [this] {
        sync();
        if (recorder_.openRuns() == 0)
            follow_.stop();
    }));

    updateIndependentControls();
    paintWallsInThePalette();
    sync();
}

// The worker's callback uses this window and so must have ended while the window is still whole.
// Calls already queued for the window are dropped by Qt along with it.
ConvergenceWindow::~ConvergenceWindow()
{
    // The threads end before the window's parts go.
    curvesWorker_.reset();
}

void ConvergenceWindow::paintWallsInThePalette()
{
    // The plots' walls in the palette's colour for a text's ground, so that pi's label, drawn
    // in the text's colour, reads on them in a dark palette as in a light one; pi's line too.
    const TColor wall = toTColor(palette().color(QPalette::Base));
    for (TChart *chart : {estimate_, error_})
        chart->BackWall().Brush().SetColor(wall);
    // Pi's line in the text's colour, black in a light palette as it always was.
    pi_->SetSeriesColor(toTColor(palette().color(QPalette::WindowText)));
}

// Works out the median and the 95 % quantile for an n once and keeps them, so a run of another
// count costs only the n not met before.
const ConvergenceWindow::ErrorQuantiles &ConvergenceWindow::errorQuantiles(std::int32_t n)
{
    const auto found = errorQuantiles_.find(n);
    if (found != errorQuantiles_.end())
        return found->second;
    return errorQuantiles_
        .emplace(n, ErrorQuantiles{errorQuantilePercent(n, 0.5), errorQuantilePercent(n, 0.95)})
        .first->second;
}

// An open run goes before the finished ones, and null means there has been no run. The pointer
// leads into the recorder's own data, so the methods here ask for it anew and none stores it in a
// field.
const ConvergenceCurve *ConvergenceWindow::latest() const
{
    if (recorder_.openRuns() > 0)
        return &recorder_.openCurve(recorder_.openRuns() - 1);
    if (!recorder_.curves().empty())
        return &recorder_.curves().back();
    return nullptr;
}

// While the window is hidden nothing is drawn; showEvent calls this again, and one sync catches up
// with whatever happened meanwhile. The plots are aligned after the sync, because new axis ranges
// bring labels of another width.
void ConvergenceWindow::runsChanged()
{
    if (!isVisible())
        return;
    sync();
    alignPlots();
    if (recorder_.openRuns() > 0)
        follow_.start();
    else
        follow_.stop();
}

void ConvergenceWindow::alignPlots()
{
    // Each plot as far in from the left and the right as the one whose labels and legend need
    // more: n lands on the same column in both.
    int left = 0;
    int right = 0;
    for (TChart *chart : {estimate_, error_}) {
        // The old minimum is lifted before measuring. Were it still in force, the margins found
        // could grow but never shrink again.
        chart->setMinimumPlotMargins(0, 0);
        const QRect plot = chart->ChartRect();
        // An empty plot has no margins to compare; the next resize of a chart tries again.
        if (plot.isEmpty())
            return;
        left = std::max(left, plot.left());
        // right() is the last column inside the plot: one that ends at column 699 of a chart 760
        // wide leaves 60 columns. If the charts need 60 and 20 columns on the right, both get 60.
        right = std::max(right, chart->width() - 1 - plot.right());
    }
    for (TChart *chart : {estimate_, error_})
        chart->setMinimumPlotMargins(left, right);
}

void ConvergenceWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    runsChanged();
}

void ConvergenceWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    keepSummaryHeight();
}

bool ConvergenceWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The plots take their new sizes from the window's layout after the window's own resize.
    if (event->type() == QEvent::Resize && (watched == estimate_ || watched == error_))
        alignPlots();
    return QWidget::eventFilter(watched, event);
}

// A new font or style changes how the summary wraps and so the height to keep for it. A new
// palette changes the colours that were copied into the charts, which do not follow it by
// themselves.
void ConvergenceWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        keepSummaryHeight();
    if (event->type() == QEvent::PaletteChange)
        paintWallsInThePalette();
}

// Reserves room for the longest summary, so that the plots do not change size as the text grows
// and shrinks during a run. The result depends on the label's width, font and style but not on its
// present text, which is why resizing and those changes call this again.
void ConvergenceWindow::keepSummaryHeight()
{
    // The longest there can be: the largest count, cut short, with the widest numbers.
    static const QString longest = QStringLiteral(
        "Cut short after 2,147,483,646 of 2,147,483,647 points: 4.00000 (error 100.00000 %). "
        "Its 95 % interval for π (Wilson's) is 3.14159 to 3.14159, which misses π. "
        "100.00 % of runs of 2,147,483,646 points end between 3.14159 and 3.14159 (at least "
        "95 %). Faint: 1000 independent runs of seed 18446744073709551615, 1000 in the band at "
        "the end.");
    const QMargins margins = summary_->contentsMargins();
    const int extra = 2 * summary_->margin();
    // At least 1, for a label narrower than its own margins.
    const int width = std::max(1, summary_->width() - margins.left() - margins.right() - extra);
    // Word wrap needs a fixed width, and the height of 2^20 pixels merely leaves the text room to
    // run down; the rectangle that comes back has the height really used.
    const QRect text = summary_->fontMetrics().boundingRect(
        QRect(0, 0, width, 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, longest);
    summary_->setMinimumHeight(text.height() + margins.top() + margins.bottom() + extra);
}

// close() hides the window, and hideEvent then stops the timer and the independent runs. destroy()
// lets go of the native window that no longer exists, so that the next show makes a new one.
void ConvergenceWindow::windowLost()
{
    close();
    destroy();
}

void ConvergenceWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    follow_.stop();
    // Closed, it stops its independent runs; those completed stay for the next opening.
    stopIndependentRuns();
}

// Brings the window up to date with the recorder and may be called at any time: with nothing new,
// the charts are left as they are.
void ConvergenceWindow::sync()
{
    // Both counts are compared, because a run that ends changes the number open but not the number
    // begun.
    const bool runsChanged =
        recorder_.runsBegun() != shownBegun_ || recorder_.openRuns() != shownOpen_;
    if (runsChanged)
        rebuild();
    else
        appendLatest();
    // While a run goes on its summary would change with every frame, faster than it can be
    // read, and each change lays the window out again: a few times a second, and whenever a
    // run begins or ends.
    if (runsChanged || recorder_.openRuns() == 0 || !summaryShown_.isValid() ||
        summaryShown_.elapsed() >= summaryInterval) {
        // With the timer at 17 ms, about every fifteenth tick of a long run gets here.
        showSummary();
        summaryShown_.start();
    }
}

// Updates the window part by part, each guarded by a record of what is drawn: shownEarlier_ for
// the earlier runs, shownIndependent_ for the independent ones, shownPoints_ for what depends on
// the count, shownRun_ and shownValues_ for the latest curve. A part whose record still fits is
// left alone, and appendLatest adds the latest curve's values at the end.
void ConvergenceWindow::rebuild()
{
    shownBegun_ = recorder_.runsBegun();
    shownOpen_ = recorder_.openRuns();

    const ConvergenceCurve *last = latest();
    setTitle(*estimate_, "Estimate against the number of points", last == nullptr);
    setTitle(*error_, "Size of the error", last == nullptr);
    if (last == nullptr) {
        earlier_->Clear();
        latestLine_->Clear();
        band_->clear();
        interval_->clear();
        errorLine_->Clear();
        zeroErrors_->Clear();
        if (zeroErrors_->Visible())
            zeroErrors_->SetVisible(false);
        errorRegion_->clear();
        medianError_->Clear();
        expectedError_->Clear();
        shownEarlier_.clear();
        // The records are reset together with the series. Otherwise a later run of the same count
        // would find its bands taken as drawn, and they would stay empty.
        shownPoints_ = 0;
        shownRun_ = 0;
        shownValues_ = 0;
        return;
    }

    // Only the curves that changed are drawn again: at a run's end none but the latest one's
    // last values, at a run's start the earlier runs and the latest, the band only for a new N.
    // The earlier runs, kept or still open beneath the latest, the most recent by number that
    // make the runs the recorder keeps with the latest,
    // each a stretch of one line apart from the next.
    std::vector<const ConvergenceCurve *> earlier;
    for (const ConvergenceCurve &curve : recorder_.curves())
        if (&curve != last)
            earlier.push_back(&curve);
    // Written as i + 1 < openRuns() because the count is unsigned: with no open run, openRuns() -
    // 1 would wrap round to a huge number. The last open run is left out, being the latest one
    // itself.
    for (std::size_t i = 0; i + 1 < recorder_.openRuns(); ++i)
        earlier.push_back(&recorder_.openCurve(i));
    std::sort(earlier.begin(), earlier.end(),
              [](const ConvergenceCurve *a, const ConvergenceCurve *b) { return a->run < b->run; });
    // One place goes to the latest run. With 10 kept there is room for 9 earlier ones, so of 12
    // the three with the lowest numbers are erased from the front of the sorted list. A setting of
    // 0 gives 0 here instead of wrapping.
    const std::size_t earlierKept = recorder_.keptRuns() > 0 ? recorder_.keptRuns() - 1 : 0;
    if (earlier.size() > earlierKept)
        earlier.erase(earlier.begin(), earlier.end() - static_cast<std::ptrdiff_t>(earlierKept));
    // A curve is known by its run number and how many values it has; if this list equals the one
    // last shown, the line need not be drawn again.
    std::vector<std::pair<std::int64_t, std::size_t>> earlierShown;
    for (const ConvergenceCurve *curve : earlier)
        earlierShown.emplace_back(curve->run, curve->inside.size());
    // Independent runs of this count take the earlier runs' place; of another count they go.
    if (last->points != independentPoints_ && !independent_.empty()) {
        // If runs are still going, stopping them leads back into rebuild through takeIndependent,
        // rebuildIndependent and sync. The outer call then goes on, and its guards find the parts
        // that the inner one has drawn.
        stopIndependentRuns();
        independent_.clear();
        independentPoints_ = 0;
    }
    showIndependent();
    // Emptying both lists also empties the line and its record, so the earlier runs are drawn
    // afresh once the independent ones are gone.
    if (!independent_.empty()) {
        earlier.clear();
        earlierShown.clear();
    }
    earlier_->SetVisible(independent_.empty());
    if (earlierShown != shownEarlier_) {
        // Handed over in one block, told to the chart once.
        std::vector<double> xs, ys;
        for (const ConvergenceCurve *curve : earlier) {
            const std::vector<std::int32_t> counts = countsOf(*curve);
            for (std::size_t i = 0; i < counts.size(); ++i) {
                xs.push_back(counts[i]);
                ys.push_back(estimateOf(curve->inside[i], counts[i]));
            }
            // A NaN breaks the line. Without it the end of one curve would be joined to the start
            // of the next by a stroke back across the plot.
            xs.push_back(std::nan(""));
            ys.push_back(std::nan(""));
        }
        earlier_->Clear();
        earlier_->addBlock(xs.data(), ys.data(), xs.size());
        shownEarlier_ = std::move(earlierShown);
    }

    // What follows depends on the count alone: the end of the axes, the floor of the errors, the
    // bands, the median and the expected error. A further run of the same count skips it all.
    if (last->points != shownPoints_) {
        const double end = axisEnd(last->points);
        for (TChart *chart : {estimate_, error_})
            chart->BottomAxis().SetMaximum(end);
        // Down to a tenth of the expected error at the run's count, a whole decade.
        errorFloor_ =
            std::pow(10.0, std::floor(std::log10(expectedErrorPercent(last->points) / 10)));
        // An expected error of 0.05 % gives a tenth of 0.005 and so the decade 0.001. The same
        // floor is the lower edge of the error region and the height of the marks for errors of 0,
        // so it has to be known before either is drawn.
        error_->LeftAxis().SetMinimum(errorFloor_);
        band_->clear();
        errorRegion_->clear();
        medianError_->Clear();
        std::vector<double> xs, medians;
        for (const std::int32_t n : convergence::sampledCounts(last->points)) {
            const CountBand band = bands_.band(n);
            // The band is held in counts of points inside; both limits go through the same
            // estimate as the curves, so that band and curves can be compared on the plot.
            band_->add(n, estimateOf(band.low, n), estimateOf(band.high, n));
            const ErrorQuantiles &error = errorQuantiles(n);
            errorRegion_->add(n, errorFloor_, error.bound);
            xs.push_back(n);
            medians.push_back(error.median);
        }
        medianError_->addBlock(xs.data(), medians.data(), xs.size());
        expectedError_->Clear();
        // Two points are enough: the RMS error falls with the square root of n, which is a
        // straight line where both axes are logarithmic.
        expectedError_->AddXY(1, expectedErrorPercent(1));
        expectedError_->AddXY(end, expectedErrorPercent(static_cast<std::int64_t>(end)));
        shownPoints_ = last->points;
    }

    // Another run, or fewer values than are drawn, starts the latest curve over. Otherwise its
    // points stay and only new ones are added, which is what keeps the end of a run cheap.
    if (last->run != shownRun_ || last->inside.size() < shownValues_) {
        latestLine_->Clear();
        interval_->clear();
        errorLine_->Clear();
        zeroErrors_->Clear();
        if (zeroErrors_->Visible())
            zeroErrors_->SetVisible(false);
        shownRun_ = last->run;
        shownValues_ = 0;
    }
    appendLatest();
}

// Draws the independent runs as one line with gaps, as rebuild does for the earlier ones. It
// returns early if the number of curves and the visibility are as last shown, so whoever replaces
// curves by as many others has to change shownIndependent_ too.
void ConvergenceWindow::showIndependent()
{
    if (independent_.size() == shownIndependent_ &&
        independentLines_->Visible() == !independent_.empty())
        return;
    std::vector<double> xs, ys;
    for (const ConvergenceCurve &curve : independent_) {
        const std::vector<std::int32_t> counts = countsOf(curve);
        for (std::size_t i = 0; i < counts.size(); ++i) {
            xs.push_back(counts[i]);
            ys.push_back(estimateOf(curve.inside[i], counts[i]));
        }
        xs.push_back(std::nan(""));
        ys.push_back(std::nan(""));
    }
    independentLines_->Clear();
    independentLines_->addBlock(xs.data(), ys.data(), xs.size());
    // The title carries the seed, and this is the only place that renews it after a change of
    // seed.
    independentLines_->SetTitle(
        QStringLiteral("Independent runs, seed %1").arg(independentSeed_).toStdString());
    independentLines_->SetVisible(!independent_.empty());
    shownIndependent_ = independent_.size();
}

// Starts a worker for more runs of the latest run's count. With count and seed unchanged the
// numbering goes on: with 20 curves there and 20 asked for, the first new run is 21 and the target
// becomes 40. Another count or seed drops the old curves and begins at 1. A field that cannot be
// used gets the focus and an exception is thrown, with the curves left as they were.
void ConvergenceWindow::addIndependentRuns()
{
    if (independentRunsGoing())
        return;
    // Every field is read before anything changes.
    const QString runsText = independentRuns_->text();
    // Stays 0 if StrToInt throws, so a text that is no number fails the same range check as a
    // number that is too small or too large.
    std::int32_t runs = 0;
    try {
        // Read as the main window reads its count.
        runs = StrToInt(runsText.toStdString());
    } catch (const Exception &) {}
    if (runs < 1 || runs > maxIndependentRuns) {
        independentRuns_->setFocus(Qt::OtherFocusReason);
        independentRuns_->selectAll();
        throw Exception(
            QStringLiteral("Independent runs must be a whole number from 1 to 1,000; %1")
                .arg(runsText.isEmpty() ? QStringLiteral("the field is empty")
                                        : QStringLiteral("'%1' is not").arg(runsText))
                .toStdString());
    }
    const std::optional<std::uint64_t> seedRead = seedFromText(seed_->text());
    if (!seedRead) {
        seed_->setFocus(Qt::OtherFocusReason);
        seed_->selectAll();
        throw Exception(seedError(QStringLiteral("Seed"), seed_->text()).toStdString());
    }
    const std::uint64_t seed = *seedRead;
    // The latest run may still be going; its full count is what matters here, not how far it has
    // come.
    const ConvergenceCurve *last = latest();
    if (last == nullptr)
        throw Exception("There is no run yet: independent runs take the latest run's number of "
                        "points; make a run in the main window first");
    const std::int32_t points = last->points;
    if (points != independentPoints_ || seed != independentSeed_) {
        independent_.clear();
        // The largest std::size_t, a size the vector never has, so showIndependent draws again
        // even if the new curves are as many as the old.
        shownIndependent_ = static_cast<std::size_t>(-1);
    }
    independentSeed_ = seed;
    independentPoints_ = points;
    const auto first = static_cast<std::int64_t>(independent_.size()) + 1;
    independentAsked_ = first - 1 + runs;
    independent_.reserve(static_cast<std::size_t>(independentAsked_));
    // The old worker is ended before the new one is made. Assigning alone would construct the new
    // one while the old one still existed.
    curvesWorker_.reset();
    // Queued, so that takeIndependent runs in the window's thread whichever thread calls back;
    // independent_ is then touched by one thread only and needs no lock.
    curvesWorker_ = std::make_unique<CurvesWorker>(PhiloxStream(seed), points, [this] {
        QMetaObject::invokeMethod(
            this, [this] { takeIndependent(); }, Qt::QueuedConnection);
    });
    curvesWorker_->start(static_cast<std::uint64_t>(first), runs, 0);
    updateIndependentControls();
    rebuildIndependent();
}

// Takes in what the worker had ready but had not yet handed over, so that completed curves are
// kept. Without runs going it does nothing, which lets hideEvent and rebuild call it freely.
void ConvergenceWindow::stopIndependentRuns()
{
    if (!independentRunsGoing())
        return;
    curvesWorker_->stop();
    takeIndependent();
}

// Moves the worker's finished curves into independent_. One call may take several, so a later
// queued call can find none, which does no harm; a call left over from an earlier worker simply
// takes what the present one has.
void ConvergenceWindow::takeIndependent()
{
    if (curvesWorker_ == nullptr)
        return;
    CurvesWorker::Taken taken = curvesWorker_->take();
    for (ConvergenceCurve &curve : taken.curves)
        independent_.push_back(std::move(curve));
    // The target comes down to what there is. Stopped at 12 of 20, it becomes 12, and the summary
    // then reports 12 runs instead of runs still being drawn.
    if (taken.ended)
        independentAsked_ = static_cast<std::int64_t>(independent_.size());
    updateIndependentControls();
    rebuildIndependent();
}

// Setting shownBegun_ to -1, which no count of runs begun equals, makes sync take its full path
// and also renew the summary at once.
void ConvergenceWindow::rebuildIndependent()
{
    // The earlier runs make way for the independent ones, or come back once they are gone.
    shownBegun_ = -1;
    sync();
}

// Counts the curves whose last value lies in the band at the common count, both limits included. A
// curve without values counts as outside.
std::int64_t ConvergenceWindow::independentInBand() const
{
    const CountBand band = bands_.band(independentPoints_);
    return std::count_if(independent_.begin(), independent_.end(), [&](const ConvergenceCurve &c) {
        return !c.inside.empty() && c.inside.back() >= band.low && c.inside.back() <= band.high;
    });
}

// Sets the controls from the state, whatever led to it. The fields are locked while runs go on, as
// they name the count and seed being drawn, and the button turns into the way to stop them.
void ConvergenceWindow::updateIndependentControls()
{
    const bool going = independentRunsGoing();
    addButton_->setText(going ? QStringLiteral("Stop &Adding")
                              : QStringLiteral("&Add Independent Runs"));
    independentRuns_->setEnabled(!going);
    seed_->setEnabled(!going);
    addIndependent_->setEnabled(!going);
    // One curve is enough for saving; the remaining runs need not be finished.
    saveIndependent_->setEnabled(!independent_.empty());
}

// Adds only the values not yet drawn: with 40 shown and 55 recorded, those at 40 to 54. It relies
// on the series holding the first shownValues_ values of this same run, which rebuild sees to
// whenever a run begins or ends.
void ConvergenceWindow::appendLatest()
{
    const ConvergenceCurve *last = latest();
    if (last == nullptr || last->inside.size() == shownValues_)
        return;
    const std::vector<std::int32_t> counts = convergence::sampledCounts(last->points);
    const std::size_t from = shownValues_;
    const std::size_t to = std::min(last->inside.size(), counts.size());
    std::vector<double> xs, estimates, errors;
    for (std::size_t i = from; i < to; ++i) {
        const std::int32_t n = counts[i];
        xs.push_back(n);
        estimates.push_back(estimateOf(last->inside[i], n));
        errors.push_back(errorOf(last->inside[i], n));
        const EstimateInterval interval = wilsonInterval(last->inside[i], n);
        // Within the axis, where the interval of the first hundred or so points reaches beyond.
        interval_->add(n, std::max(interval.low, lowestEstimate),
                       std::min(interval.high, highestEstimate));
        if (errors.back() == 0) {
            // The mark stands on the bottom edge of the plot. The NaN after it keeps two such
            // marks from being joined by a line.
            zeroErrors_->AddXY(n, errorFloor_);
            zeroErrors_->AddXY(std::nan(""), std::nan(""));
            if (!zeroErrors_->Visible())
                zeroErrors_->SetVisible(true);
        }
    }
    // The new points of each line go over in one block, so the chart is told once and not for each
    // value.
    latestLine_->addBlock(xs.data(), estimates.data(), xs.size());
    errorLine_->addBlock(xs.data(), errors.data(), xs.size());
    shownValues_ = to;
}

// Builds the text from the recorder and the independent runs alone and changes nothing, so
// showSummary can compare it with the text shown. The sentences depend on whether there is a run,
// whether it has values yet, and whether it is complete, cut short or still going.
QString ConvergenceWindow::summary() const
{
    const ConvergenceCurve *last = latest();
    if (last == nullptr)
        return QStringLiteral("No run yet.");
    if (last->inside.empty())
        return QStringLiteral("Run %1 of %2 points has begun.")
            .arg(last->run)
            .arg(grouped(last->points));
    // A run cut short is told where it stopped, as its error box tells it, past its last value.
    const std::int32_t n = last->cutShort ? last->stoppedAt : countsOf(*last).back();
    const std::int32_t inside = last->cutShort ? last->insideAtStop : last->inside.back();
    // The numbers as the result lines show them.
    const float area = estimatedArea(inside, n);
    // The band of the n reached, not of the full count: an unfinished run is held against what
    // runs of its present length do.
    const CountBand band = bands_.band(n);
    QString after;
    if (n == last->points)
        after = QStringLiteral("After %1 %2").arg(grouped(n), n == 1 ? "point" : "points");
    else if (last->cutShort)
        after = QStringLiteral("Cut short after %1 of %2 points")
                    .arg(grouped(n), grouped(last->points));
    else
        after = QStringLiteral("After %1 of %2 points").arg(grouped(n), grouped(last->points));
    const EstimateInterval interval = wilsonInterval(inside, n);
    // The call with many arguments fills %1 to %10 in one pass, so nothing in an inserted text is
    // taken for a place to fill. The single one after it fills %11.
    QString text =
        QStringLiteral("%1: %2 (error %3 %). Its 95 % interval for π (Wilson's) is "
                       "%4 to %5, which %6 π. %7 % of runs of %8 %9 end between %10 "
                       "and %11 (at least 95 %).")
            .arg(after, QString::fromStdString(resultText(area)),
                 QString::fromStdString(resultText(errorPercent(area))),
                 QString::number(interval.low, 'f', 5), QString::number(interval.high, 'f', 5),
                 interval.holds(pi) ? QStringLiteral("holds") : QStringLiteral("misses"),
                 QString::number(100 * bandCoverage(n), 'f', 2), grouped(n),
                 n == 1 ? QStringLiteral("point") : QStringLiteral("points"),
                 QString::fromStdString(resultText(estimatedArea(band.low, n))))
            .arg(QString::fromStdString(resultText(estimatedArea(band.high, n))));
    // The axis ends at the latest run's count: longer earlier runs are cut there, and say so.
    std::int32_t longest = 0;
    // Looked at only without independent runs, which would hide the earlier ones. After a run of
    // 1,000,000 points, a latest run of 1,000 adds that earlier runs of up to 1,000,000 are shown
    // as far as 1,000.
    if (independent_.empty()) {
        for (const ConvergenceCurve &curve : recorder_.curves())
            if (&curve != last)
                longest = std::max(longest, curve.points);
        for (std::size_t i = 0; i + 1 < recorder_.openRuns(); ++i)
            longest = std::max(longest, recorder_.openCurve(i).points);
    }
    if (longest > last->points)
        text += QStringLiteral(" Earlier runs of up to %1 points are shown as far as %2.")
                    .arg(grouped(longest), grouped(last->points));
    // Independent runs of another count are not mentioned, as they do not belong to the plot of
    // this run.
    if (independentAsked_ > 0 && independentPoints_ == last->points) {
        const auto done = static_cast<std::int64_t>(independent_.size());
        text += done < independentAsked_
            ? QStringLiteral(" Drawing independent runs of seed %1: %2 of %3 done.")
                  .arg(independentSeed_)
                  .arg(done)
                  .arg(independentAsked_)
            : QStringLiteral(" Faint: %1 independent %2 of seed %3, %4 in the band at the end.")
                  .arg(done)
                  .arg(done == 1 ? QStringLiteral("run") : QStringLiteral("runs"))
                  .arg(independentSeed_)
                  .arg(independentInBand());
    }
    return text;
}

// The plots' descriptions and an open table are renewed together with the text, at its slower pace
// and not with every frame. An unchanged text is not set again, which spares the window a new
// layout.
void ConvergenceWindow::showSummary()
{
    const QString text = summary();
    if (summary_->text() == text)
        return;
    summary_->setText(text);
    estimate_->setAccessibleDescription(estimateDescription());
    error_->setAccessibleDescription(errorDescription());
    if (tableWindow_ != nullptr && tableWindow_->isVisible())
        fillTable();
}

namespace {

// The sampled values of a curve that a listener is told: n = 10, 100, 1000, ... and its last.
std::vector<std::size_t> decadesOf(const std::vector<std::int32_t> &counts)
{
    std::vector<std::size_t> told;
    // 64 bits wide, because after 1,000,000,000 the next power of ten no longer fits in 32.
    std::int64_t next = 10;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Needs ascending counts that contain the powers of ten in turn: if one were missing,
        // `next` would stay there and the later ones would not be told. For 1, 5, 10, 50, 100, 200
        // the indices are 2 and 4, and then 5 for the last.
        if (counts[i] == next) {
            told.push_back(i);
            next *= 10;
        }
    }
    // The last value is added unless it is a power of ten and already told.
    if (!counts.empty() && (told.empty() || told.back() != counts.size() - 1))
        told.push_back(counts.size() - 1);
    return told;
}

QString pointsText(std::int32_t n)
{
    return grouped(n) + (n == 1 ? QStringLiteral(" point") : QStringLiteral(" points"));
}

} // namespace

// Puts the estimate plot into words: the values at 10, 100, 1000 and so on and the last one, each
// with whether it lies in the band of its own n. Before the first value there is nothing to list,
// and the summary takes the list's place.
QString ConvergenceWindow::estimateDescription() const
{
    const ConvergenceCurve *last = latest();
    if (last == nullptr || last->inside.empty())
        return QStringLiteral("Estimate against the number of points: %1").arg(summary());
    const std::vector<std::int32_t> counts = countsOf(*last);
    QStringList parts;
    for (const std::size_t i : decadesOf(counts)) {
        const std::int32_t n = counts[i];
        const CountBand band = bands_.band(n);
        const std::int32_t inside = last->inside[i];
        parts << QStringLiteral("after %1, %2, %3")
                     .arg(pointsText(n),
                          QString::fromStdString(resultText(estimatedArea(inside, n))),
                          inside >= band.low && inside <= band.high
                              ? QStringLiteral("in the band")
                              : QStringLiteral("outside the band"));
    }
    return QStringLiteral("Estimate of run %1 of %2 against the number of points: %3.")
        .arg(last->run)
        .arg(pointsText(last->points), parts.join(QStringLiteral("; ")));
}

// Puts the error plot into words at the same n as estimateDescription, each error compared with
// the one told before it. The expected error at the end is for the last n reached, not for the
// full count.
QString ConvergenceWindow::errorDescription() const
{
    const ConvergenceCurve *last = latest();
    if (last == nullptr || last->inside.empty())
        return QStringLiteral("Size of the error: %1").arg(summary());
    const std::vector<std::int32_t> counts = countsOf(*last);
    QStringList parts;
    // -1 means that no error has been told yet, so the first gets no comparison. From 4 % to 1 %
    // is "4.0 times smaller", from 1 % to 3 % "3.0 times larger". An error of 0 is told as none
    // left, and the one after it has no comparison, since dividing by 0 would give none.
    double before = -1;
    for (const std::size_t i : decadesOf(counts)) {
        const std::int32_t n = counts[i];
        const double error = errorOf(last->inside[i], n);
        QString part =
            QStringLiteral("after %1, %2 %")
                .arg(pointsText(n), QString::fromStdString(resultText(static_cast<float>(error))));
        if (before > 0 && error > 0)
            part +=
                QStringLiteral(" (%1 times %2 than before)")
                    .arg(QString::number(error < before ? before / error : error / before, 'f', 1),
                         error < before ? QStringLiteral("smaller") : QStringLiteral("larger"));
        else if (before > 0)
            part += QStringLiteral(" (none left)");
        parts << part;
        before = error;
    }
    return QStringLiteral("Error of run %1 against the number of points: %2. Expected at %3: "
                          "%4 %.")
        .arg(QString::number(last->run), parts.join(QStringLiteral("; ")),
             pointsText(counts.back()),
             QString::fromStdString(
                 resultText(static_cast<float>(expectedErrorPercent(counts.back())))));
}

// Makes the table's window at its first use and keeps it for later calls; as a child of this
// window it goes when this one does.
QWidget &ConvergenceWindow::showTable()
{
    if (tableWindow_ == nullptr) {
        tableWindow_ = new QWidget(this, Qt::Window);
        tableWindow_->setObjectName(QStringLiteral("convergenceTableWindow"));
        tableWindow_->setWindowTitle(QStringLiteral("Convergence: the latest run"));
        tableWindow_->setAttribute(Qt::WA_QuitOnClose, false);
        table_ = new QTableWidget(tableWindow_);
        table_->setObjectName(QStringLiteral("convergenceTable"));
        table_->setAccessibleName(QStringLiteral("The latest run, a row a sampled n"));
        table_->setColumnCount(5);
        table_->setHorizontalHeaderLabels({QStringLiteral("Estimate"), QStringLiteral("Error in %"),
                                           QStringLiteral("95 % band from"),
                                           QStringLiteral("95 % band to"),
                                           QStringLiteral("In the band")});
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Tab leaves the table; the arrows go from cell to cell, each read with its n (the row's
        // header) and its column's header.
        table_->setTabKeyNavigation(false);
        auto *layout = new QVBoxLayout(tableWindow_);
        layout->addWidget(table_);
        // close_ is a shortcut of the main plot window and does not reach this one, so the table
        // has a Close of its own with the same keys.
        auto *close = new QAction(QStringLiteral("Close"), tableWindow_);
        close->setShortcuts({QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)});
        close->setShortcutContext(Qt::WindowShortcut);
        tableWindow_->addAction(close);
        connect(close, &QAction::triggered, tableWindow_, &QWidget::close);
        tableWindow_->resize(620, 520);
        new FocusRing(*tableWindow_);
    }
    sync();
    // Filled here in any case: showSummary fills the table only while it is visible and its text
    // has changed, and neither need hold at this point.
    fillTable();
    tableWindow_->show();
    tableWindow_->raise();
    tableWindow_->activateWindow();
    table_->setFocus(Qt::OtherFocusReason);
    return *tableWindow_;
}

// Writes the latest run into the table, one row for each sampled n. Items already there are kept
// and only texts that differ are set, so filling it again during a run touches little beyond the
// new rows.
void ConvergenceWindow::fillTable()
{
    const ConvergenceCurve *last = latest();
    // Without a run there are no counts and so no rows, and the loop that reads `last` is not
    // entered.
    const std::vector<std::int32_t> counts =
        last != nullptr ? countsOf(*last) : std::vector<std::int32_t>();
    const int rows = static_cast<int>(counts.size());
    QStringList ns;
    table_->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const std::int32_t n = counts[static_cast<std::size_t>(row)];
        const std::int32_t inside = last->inside[static_cast<std::size_t>(row)];
        const float estimate = estimatedArea(inside, n);
        const CountBand band = bands_.band(n);
        ns << QStringLiteral("n = %1").arg(grouped(n));
        const QString cells[] = {QString::fromStdString(resultText(estimate)),
                                 QString::fromStdString(resultText(errorPercent(estimate))),
                                 QString::fromStdString(resultText(estimatedArea(band.low, n))),
                                 QString::fromStdString(resultText(estimatedArea(band.high, n))),
                                 inside >= band.low && inside <= band.high ? QStringLiteral("yes")
                                                                           : QStringLiteral("no")};
        for (int column = 0; column < 5; ++column) {
            QTableWidgetItem *item = table_->item(row, column);
            // A row that setRowCount has just added has no items yet. setItem hands the new one to
            // the table, which deletes it when the row goes.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                table_->setItem(row, column, item);
            }
            if (item->text() != cells[column])
                item->setText(cells[column]);
        }
    }
    table_->setVerticalHeaderLabels(ns);
    table_->setAccessibleDescription(
        last == nullptr
            ? QStringLiteral("No run yet.")
            : QStringLiteral("Run %1 of %2, %3 sampled values.")
                  .arg(QString::number(last->run), pointsText(last->points), grouped(rows)));
}

// The menu shows the very actions that hold the shortcuts, so their keys and enabled states appear
// as they are. They belong to the window or its zoom, and the menu's end leaves them alive.
void ConvergenceWindow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(copyPicture_);
    menu.addAction(savePicture_);
    menu.addAction(saveData_);
    menu.addAction(showTable_);
    zoom_->addTo(menu);
    menu.addSeparator();
    menu.addAction(addIndependent_);
    menu.addAction(saveIndependent_);
    menu.addSeparator();
    menu.addAction(close_);
    menu.exec(event->globalPos());
}

SaveAnswer ConvergenceWindow::ask(const QString &caption, const QStringList &filters,
                                  QString &lastFilter, const QString &baseName)
{
    return askRemembering(ask_, this, caption, filters, lastFilter, folder_, baseName);
}

PictureCaption ConvergenceWindow::pictureCaption() const
{
    // The summary line below the plots, as the window shows it.
    return {summary_->text(), summary_->font(), summary_->palette().color(QPalette::WindowText)};
}

// The sync brings the plots up to the values recorded so far, which may be newer than the last
// frame drawn.
void ConvergenceWindow::copyPicture()
{
    runWithMemoryErrorsAsExceptions([this] {
        sync();
        QImage image;
        try {
            image = stackedChartsImage({estimate_, error_}, 1, pictureCaption());
        } catch (const Exception &error) {
            throw Exception("Cannot copy the picture: " + error.Message());
        }
        // Reached only once the whole picture has been made, so a failure leaves the clipboard's
        // contents alone.
        QGuiApplication::clipboard()->setImage(image);
    });
}

void ConvergenceWindow::savePicture()
{
    runWithMemoryErrorsAsExceptions([this] {
        const SaveAnswer answer = ask(QStringLiteral("Save Picture As"), pictureFilters(),
                                      pictureFilter_, QStringLiteral("convergence"));
        if (answer.fileName.isEmpty())
            return;
        const PictureTarget target = pictureTarget(answer);
        // After the question, so that the picture has the values of the moment it is saved and not
        // of the moment the dialog opened.
        sync();
        QByteArray contents;
        try {
            contents = stackedChartsFile({estimate_, error_}, windowTitle(), target.format,
                                         target.pngScale, pictureCaption());
        } catch (const Exception &error) {
            throw cannotSave(target.fileName, QString::fromStdString(error.Message()));
        }
        // The contents are complete in memory by now; a failure to draw has thrown before any file
        // is touched.
        saveFile(*this, target.fileName, contents);
    });
}

// Takes the finished curves the recorder keeps, not those of open runs, which it holds apart. With
// no finished run the file is the header alone.
QByteArray ConvergenceWindow::dataFile()
{
    std::string rows = convergenceCsvHeader;
    for (const ConvergenceCurve &curve : recorder_.curves())
        appendConvergenceRows(rows, curve, bands_);
    return QByteArray::fromStdString(rows);
}

// The same layout as dataFile with the independent curves in place of the recorded ones; while the
// worker goes on, it has those taken over so far.
QByteArray ConvergenceWindow::independentDataFile()
{
    std::string rows = convergenceCsvHeader;
    for (const ConvergenceCurve &curve : independent_)
        appendConvergenceRows(rows, curve, bands_);
    return QByteArray::fromStdString(rows);
}

void ConvergenceWindow::saveIndependentData()
{
    runWithMemoryErrorsAsExceptions([this] {
        // Checked before the user is asked for a name, and whatever the action's enabled state
        // says.
        if (independent_.empty())
            throw Exception("There are no independent runs to save yet: add them first");
        const QStringList filters{dataFilter_};
        // A copy, because ask takes the filter by reference and may change it, while dataFilter_
        // is still needed for the suffix below.
        QString filter = dataFilter_;
        const SaveAnswer answer = ask(QStringLiteral("Save Independent Runs As"), filters, filter,
                                      QStringLiteral("independent-seed-%1").arg(independentSeed_));
        if (answer.fileName.isEmpty())
            return;
        // As the data file: CSV whatever its name, the filter's suffix for a name without one.
        saveFile(*this, savedFileName({answer.fileName, dataFilter_}), independentDataFile());
    });
}

// Asks for the name first and builds the rows only for a name that was given, so cancelling costs
// nothing and runs finished before the answer are in the file.
void ConvergenceWindow::saveData()
{
    runWithMemoryErrorsAsExceptions([this] {
        const QStringList filters{dataFilter_};
        QString filter = dataFilter_;
        const SaveAnswer answer =
            ask(QStringLiteral("Save Data As"), filters, filter, QStringLiteral("convergence"));
        if (answer.fileName.isEmpty())
            return;
        // The file is CSV whatever its name; a name without a suffix gets the filter's.
        saveFile(*this, savedFileName({answer.fileName, dataFilter_}), dataFile());
    });
}
