#include "convergence/ConvergenceWindow.h"

#include "BinomialBand.h"
#include "ConvergenceSampling.h"
#include "Conversions.h"
#include "Exception.h"
#include "RunResult.h"
#include "TChart.h"
#include "controls/KeyboardConventions.h"
#include "model/TBandSeries.h"
#include "model/TLineSeries.h"
#include "model/TReferenceLine.h"
#include "saving/ChartPicture.h"
#include "saving/SaveTargets.h"
#include "saving/SavedFile.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

constexpr TColor latestColour = 0x000000C0; // dark red
constexpr TColor earlierColour = 0x00909090;
constexpr TColor bandColour = 0x0000A000; // green, translucent
constexpr TColor piColour = 0x00000000;
constexpr TColor expectedColour = 0x00A05000; // blue

// The estimates shown: wide enough for the first few hundred points' swings, close enough to
// tell the band's width at a million points.
constexpr double lowestEstimate = 2.6;
constexpr double highestEstimate = 3.7;
// The largest error shown, in percent: an estimate of 0 is 100 % off.
constexpr double largestErrorShown = 100.0;
// How often the summary changes while a run goes on, in milliseconds.
constexpr qint64 summaryInterval = 250;

QString grouped(std::int64_t value) { return QString::fromStdString(IntToStrGrouped(value)); }

// The axis of n from 1 to the run's count; a decade at least, so that a short run has an axis.
double axisEnd(std::int32_t points) { return std::max(10.0, static_cast<double>(points)); }

// The sampled n of a curve's values, as many as it has.
std::vector<std::int32_t> countsOf(const ConvergenceCurve &curve)
{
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

ConvergenceWindow::ConvergenceWindow(QWidget *owner, const ConvergenceRecorder &recorder)
    : QWidget(owner, Qt::Window),
      recorder_(recorder),
      estimate_(new TChart(this)),
      error_(new TChart(this)),
      summary_(new QLabel(this)),
      copyPicture_(new QAction(QStringLiteral("Copy Picture"), this)),
      savePicture_(new QAction(QStringLiteral("Save Picture As\u2026"), this)),
      saveData_(new QAction(QStringLiteral("Save Data As\u2026"), this)),
      close_(new QAction(QStringLiteral("Close"), this)),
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

    estimate_->setObjectName(QStringLiteral("estimatePlot"));
    estimate_->setAccessibleName(QStringLiteral("Estimate against points"));
    error_->setObjectName(QStringLiteral("errorPlot"));
    error_->setAccessibleName(QStringLiteral("Error against points"));
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setAccessibleName(QStringLiteral("Summary"));
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Each reachable with Tab, so that a screen reader reads its name and description.
    for (QWidget *part : {static_cast<QWidget *>(estimate_), static_cast<QWidget *>(error_),
                          static_cast<QWidget *>(summary_)})
        part->setFocusPolicy(Qt::StrongFocus);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(estimate_, 3);
    layout->addWidget(error_, 2);
    layout->addWidget(summary_);
    setTabOrder(estimate_, error_);
    setTabOrder(error_, summary_);

    for (TChart *chart : {estimate_, error_}) {
        // Rebuilt at every run's start and end: painted at the data's pace, so that a short run
        // does not wait on repaints of a window that merely follows it.
        chart->setPacedRepaint(true);
        // Both plots follow one run that the main chart shows too: a fiftieth of its time each
        // for painting. At a twentieth each, a run of 10^7 points with the window shown took
        // 1.89-2.22 x the core run; at a fiftieth 1.38-1.79, against 1.29-1.54 with it hidden.
        chart->setPaintShare(2);
        chart->BackWall().Brush().SetColor(clWhite);
        chart->Legend().SetVisible(true);
        chart->SetView3D(false);
        TChartAxis &x = chart->BottomAxis();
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
    errorAxis.SetMinimum(0.01);
    errorAxis.SetMaximum(largestErrorShown);
    errorAxis.SetTitle("Error in %");

    band_ = new TBandSeries(estimate_);
    band_->SetSeriesColor(bandColour);
    band_->SetTitle("95 % of runs of n points");
    earlier_ = new TLineSeries(estimate_);
    earlier_->SetSeriesColor(earlierColour);
    earlier_->setLineWidth(1);
    earlier_->setTransparency(50);
    earlier_->SetTitle("Earlier runs");
    latestLine_ = new TLineSeries(estimate_);
    latestLine_->SetSeriesColor(latestColour);
    latestLine_->SetTitle("Latest run");
    pi_ = new TReferenceLine(estimate_);
    pi_->setValue(pi);
    pi_->SetSeriesColor(piColour);
    pi_->setLabel("π");
    pi_->SetTitle("π");

    errorLine_ = new TLineSeries(error_);
    errorLine_->SetSeriesColor(latestColour);
    errorLine_->SetTitle("Latest run's error");
    expectedError_ = new TLineSeries(error_);
    expectedError_->SetSeriesColor(expectedColour);
    expectedError_->setLineStyle(psDash);
    expectedError_->SetTitle("Expected error (1 σ)");

    copyPicture_->setObjectName(QStringLiteral("copyConvergencePicture"));
    savePicture_->setObjectName(QStringLiteral("saveConvergencePicture"));
    saveData_->setObjectName(QStringLiteral("saveConvergenceData"));
    close_->setObjectName(QStringLiteral("closeConvergence"));
    // The same keys as the main window's picture and results.
    copyPicture_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    savePicture_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveData_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    close_->setShortcuts({QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)});
    for (QAction *action : {copyPicture_, savePicture_, saveData_, close_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        addAction(action);
    }
    connect(copyPicture_, &QAction::triggered, this, &ConvergenceWindow::copyPicture);
    connect(savePicture_, &QAction::triggered, this, &ConvergenceWindow::savePicture);
    connect(saveData_, &QAction::triggered, this, &ConvergenceWindow::saveData);
    connect(close_, &QAction::triggered, this, &QWidget::close);
    openContextMenusWithShiftF10(*this);

    // No more often than the screen shows a frame; the charts repaint at its pace too.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double rate = screen != nullptr && screen->refreshRate() > 1 ? screen->refreshRate() : 60;
    follow_.setInterval(std::max(16, static_cast<int>(std::ceil(1000.0 / rate))));
    connect(&follow_, &QTimer::timeout, this, [this] {
        sync();
        if (recorder_.openRuns() == 0)
            follow_.stop();
    });

    sync();
}

const ConvergenceCurve *ConvergenceWindow::latest() const
{
    if (recorder_.openRuns() > 0)
        return &recorder_.openCurve(recorder_.openRuns() - 1);
    if (!recorder_.curves().empty())
        return &recorder_.curves().back();
    return nullptr;
}

void ConvergenceWindow::runsChanged()
{
    if (!isVisible())
        return;
    sync();
    if (recorder_.openRuns() > 0)
        follow_.start();
    else
        follow_.stop();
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

void ConvergenceWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        keepSummaryHeight();
}

void ConvergenceWindow::keepSummaryHeight()
{
    // The longest there can be: the largest count, cut short, with the widest numbers.
    static const QString longest = QStringLiteral(
        "Cut short after 2,147,483,646 of 2,147,483,647 points: 4.00000 (error 100.00000 %). "
        "95 % of runs of this size end between 3.14159 and 3.14159.");
    const QMargins margins = summary_->contentsMargins();
    const int extra = 2 * summary_->margin();
    const int width = std::max(1, summary_->width() - margins.left() - margins.right() - extra);
    const QRect text = summary_->fontMetrics().boundingRect(
        QRect(0, 0, width, 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, longest);
    summary_->setMinimumHeight(text.height() + margins.top() + margins.bottom() + extra);
}

void ConvergenceWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    follow_.stop();
}

void ConvergenceWindow::sync()
{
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
        showSummary();
        summaryShown_.start();
    }
}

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
        errorLine_->Clear();
        expectedError_->Clear();
        shownEarlier_.clear();
        shownPoints_ = 0;
        shownRun_ = 0;
        shownValues_ = 0;
        return;
    }

    // Only the curves that changed are drawn again: at a run's end none but the latest one's
    // last values, at a run's start the earlier runs and the latest, the band only for a new N.
    // The earlier runs, kept or still open beneath the latest, the 19 most recent by number,
    // each a stretch of one line apart from the next.
    std::vector<const ConvergenceCurve *> earlier;
    for (const ConvergenceCurve &curve : recorder_.curves())
        if (&curve != last)
            earlier.push_back(&curve);
    for (std::size_t i = 0; i + 1 < recorder_.openRuns(); ++i)
        earlier.push_back(&recorder_.openCurve(i));
    std::sort(earlier.begin(), earlier.end(),
              [](const ConvergenceCurve *a, const ConvergenceCurve *b) { return a->run < b->run; });
    if (earlier.size() > 19)
        earlier.erase(earlier.begin(), earlier.end() - 19);
    std::vector<std::pair<std::int64_t, std::size_t>> earlierShown;
    for (const ConvergenceCurve *curve : earlier)
        earlierShown.emplace_back(curve->run, curve->inside.size());
    if (earlierShown != shownEarlier_) {
        // Handed over in one block, told to the chart once.
        std::vector<double> xs, ys;
        for (const ConvergenceCurve *curve : earlier) {
            const std::vector<std::int32_t> counts = countsOf(*curve);
            for (std::size_t i = 0; i < counts.size(); ++i) {
                xs.push_back(counts[i]);
                ys.push_back(estimateOf(curve->inside[i], counts[i]));
            }
            xs.push_back(std::nan(""));
            ys.push_back(std::nan(""));
        }
        earlier_->Clear();
        earlier_->addBlock(xs.data(), ys.data(), xs.size());
        shownEarlier_ = std::move(earlierShown);
    }

    if (last->points != shownPoints_) {
        const double end = axisEnd(last->points);
        for (TChart *chart : {estimate_, error_})
            chart->BottomAxis().SetMaximum(end);
        // Down to a tenth of the expected error at the run's count, a whole decade.
        error_->LeftAxis().SetMinimum(
            std::pow(10.0, std::floor(std::log10(expectedErrorPercent(last->points) / 10))));
        band_->clear();
        for (const std::int32_t n : convergence::sampledCounts(last->points)) {
            const CountBand band = bands_.band(n);
            band_->add(n, estimateOf(band.low, n), estimateOf(band.high, n));
        }
        expectedError_->Clear();
        expectedError_->AddXY(1, expectedErrorPercent(1));
        expectedError_->AddXY(end, expectedErrorPercent(static_cast<std::int64_t>(end)));
        shownPoints_ = last->points;
    }

    if (last->run != shownRun_ || last->inside.size() < shownValues_) {
        latestLine_->Clear();
        errorLine_->Clear();
        shownRun_ = last->run;
        shownValues_ = 0;
    }
    appendLatest();
}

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
    }
    latestLine_->addBlock(xs.data(), estimates.data(), xs.size());
    errorLine_->addBlock(xs.data(), errors.data(), xs.size());
    shownValues_ = to;
}

QString ConvergenceWindow::summary() const
{
    const ConvergenceCurve *last = latest();
    if (last == nullptr)
        return QStringLiteral("No run yet.");
    if (last->inside.empty())
        return QStringLiteral("Run %1 of %2 points has begun.")
            .arg(last->run)
            .arg(grouped(last->points));
    const std::vector<std::int32_t> counts = countsOf(*last);
    const std::int32_t n = counts.back();
    const std::int32_t inside = last->inside.back();
    // The numbers as the result lines show them.
    const float area = estimatedArea(inside, n);
    const CountBand band = bands_.band(n);
    QString after;
    if (n == last->points)
        after = QStringLiteral("After %1 %2").arg(grouped(n), n == 1 ? "point" : "points");
    else if (last->cutShort)
        after = QStringLiteral("Cut short after %1 of %2 points")
                    .arg(grouped(n), grouped(last->points));
    else
        after = QStringLiteral("After %1 of %2 points").arg(grouped(n), grouped(last->points));
    return QStringLiteral("%1: %2 (error %3 %). 95 % of runs of this size end between %4 and %5.")
        .arg(after, QString::fromStdString(resultText(area)),
             QString::fromStdString(resultText(errorPercent(area))),
             QString::fromStdString(resultText(estimatedArea(band.low, n))),
             QString::fromStdString(resultText(estimatedArea(band.high, n))));
}

void ConvergenceWindow::showSummary()
{
    const QString text = summary();
    if (summary_->text() == text)
        return;
    summary_->setText(text);
    summary_->setAccessibleDescription(text);
    estimate_->setAccessibleDescription(text);
    error_->setAccessibleDescription(text);
}

void ConvergenceWindow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(copyPicture_);
    menu.addAction(savePicture_);
    menu.addAction(saveData_);
    menu.addSeparator();
    menu.addAction(close_);
    menu.exec(event->globalPos());
}

SaveAnswer ConvergenceWindow::ask(const QString &caption, const QStringList &filters,
                                  QString &lastFilter, const QString &baseName)
{
    return askRemembering(ask_, this, caption, filters, lastFilter, folder_, baseName);
}

void ConvergenceWindow::copyPicture()
{
    runWithMemoryErrorsAsExceptions([this] {
        sync();
        QImage image;
        try {
            image = stackedChartsImage({estimate_, error_});
        } catch (const Exception &error) {
            throw Exception("Cannot copy the picture: " + error.Message());
        }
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
        sync();
        QByteArray contents;
        try {
            contents = stackedChartsFile({estimate_, error_}, windowTitle(), target.format,
                                         target.pngScale);
        } catch (const Exception &error) {
            throw cannotSave(target.fileName, QString::fromStdString(error.Message()));
        }
        saveFile(target.fileName, contents);
    });
}

QByteArray ConvergenceWindow::dataFile()
{
    std::string rows = convergenceCsvHeader;
    for (const ConvergenceCurve &curve : recorder_.curves())
        appendConvergenceRows(rows, curve, bands_);
    return QByteArray::fromStdString(rows);
}

void ConvergenceWindow::saveData()
{
    runWithMemoryErrorsAsExceptions([this] {
        const QStringList filters{dataFilter_};
        QString filter = dataFilter_;
        const SaveAnswer answer =
            ask(QStringLiteral("Save Data As"), filters, filter, QStringLiteral("convergence"));
        if (answer.fileName.isEmpty())
            return;
        QString fileName = answer.fileName;
        // The file is CSV whatever its name; a name without a suffix gets the one.
        if (QFileInfo(fileName).suffix().isEmpty())
            fileName += QStringLiteral(".csv");
        saveFile(fileName, dataFile());
    });
}
