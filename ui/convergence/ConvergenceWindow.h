// The Convergence window: how the estimate of the runs closes in on pi as their points arrive.
// Above, the estimate 4 k(n) / n against n on a logarithmic axis, the latest run strong with its
// own 95 % interval for pi and the earlier ones the recorder keeps faint, pi and the band where
// at least 95 % of runs of n points end; below, the size of the latest run's error against n
// with its root mean square, its median and the region 95 % of runs' errors lie in, from the
// exact binomial; a summary line under both, and what a number of correct decimals costs. It reads the curves
// from a ConvergenceRecorder that the main window feeds and never touches the main window's
// controls; it follows a run at the screen's pace while it is shown.
// Add Independent Runs draws K independent runs of the latest run's count, on worker threads, as
// the faint curves in place of the earlier runs, with their seed named: runs that obey the band.
#pragma once

#include "saving/ChartPicture.h"

#include "ConvergenceRecorder.h"
#include "ConvergenceTable.h"
#include "convergence/CurvesWorker.h"
#include "saving/SaveDialog.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TBandSeries;
class TChart;
class TLineSeries;
class TReferenceLine;
class WindowLoss;
class WindowZoom;

class ConvergenceWindow : public QWidget {
public:
    // A window of its own over `owner` (closed with it), showing the curves of `recorder`.
    ConvergenceWindow(QWidget *owner, const ConvergenceRecorder &recorder);
    ~ConvergenceWindow() override;

    // Runs began or ended: shown, the window catches up now and follows a run in progress.
    void runsChanged();
    // Brings the plots and the summary up to the recorder's curves.
    void sync();

    TChart &estimatePlot() const { return *estimate_; }
    TChart &errorPlot() const { return *error_; }
    // The summary line under the plots.
    QString summary() const;

    QAction *copyPictureAction() const { return copyPicture_; }
    QAction *savePictureAction() const { return savePicture_; }
    QAction *saveDataAction() const { return saveData_; }
    QAction *showTableAction() const { return showTable_; }
    QAction *addIndependentAction() const { return addIndependent_; }
    QAction *saveIndependentAction() const { return saveIndependent_; }
    QLineEdit *independentRunsEdit() const { return independentRuns_; }
    QLineEdit *seedEdit() const { return seed_; }
    QPushButton *addIndependentButton() const { return addButton_; }

    // The most independent runs one Add Independent Runs makes.
    static constexpr std::int64_t maxIndependentRuns = 1000;

    // Starts K more independent runs of the latest run's count with the seed field's seed, on
    // worker threads; pressed again with the same count and seed, it adds runs K + 1 to 2 K.
    // Exception for a field that holds no valid number, or before the first run.
    void addIndependentRuns();
    // Stops them within a frame; the runs completed stay shown.
    void stopIndependentRuns();
    bool independentRunsGoing() const { return curvesWorker_ != nullptr && curvesWorker_->busy(); }
    // The independent runs shown, in run order (none once the latest run's count differs).
    const std::vector<ConvergenceCurve> &independentCurves() const { return independent_; }

    // How file names are asked for; the file dialog unless replaced.
    void setAskFileName(AskSaveFileName ask) { ask_ = std::move(ask); }

    // The commands. An error shows the standard error box and leaves nothing behind.
    void copyPicture();
    void savePicture();
    void saveData();
    // The kept curves as the data file holds them: a header and one row a sampled n.
    QByteArray dataFile();
    // The latest run's sampled n, estimate, error and band in a table of a window of its own,
    // to be read cell by cell; the window, made at the first call.
    QWidget &showTable();
    QTableWidget *table() const { return table_; }

    // What the plots tell assistive technology: the latest run decade by decade, the estimate
    // against the band, or the error and how it shrank from one decade to the next.
    QString estimateDescription() const;
    QString errorDescription() const;
    // The independent runs' curves in the same form; what circle-area-cli writes for the same
    // seed, count and number of runs.
    QByteArray independentDataFile();
    void saveIndependentData();

    // Zoom In, Zoom Out and Actual Size: its text, controls and charts together.
    WindowZoom &zoom() const { return *zoom_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The two plots' areas at the same columns, whatever their labels and legends.
    void alignPlots();
    // What a picture of the window holds below its plots.
    PictureCaption pictureCaption() const;
    // Another program destroyed the window through the window system: as a close, and the next
    // show() makes the window anew, with what it showed.
    void windowLost();
    // The run the strong line shows: the innermost one in progress, else the one that ended
    // last; null before the first run.
    const ConvergenceCurve *latest() const;
    void rebuild();
    void appendLatest();
    // The median error and the one 95 % of runs stay under at n, in percent, computed once.
    struct ErrorQuantiles {
        double median = 0;
        double bound = 0;
    };
    const ErrorQuantiles &errorQuantiles(std::int32_t n);
    void showSummary();
    void fillTable();
    void paintWallsInThePalette();
    void takeIndependent();
    void showIndependent();
    void updateIndependentControls();
    // Shows the independent runs as they now are, the earlier runs making way for them.
    void rebuildIndependent();
    // How many of the independent runs ended in the band of their count.
    std::int64_t independentInBand() const;
    // Keeps the summary as high as the longest summary needs at its width: were its height to
    // follow the text from frame to frame, both plots would be resized, laid out and painted
    // anew with it.
    void keepSummaryHeight();
    SaveAnswer ask(const QString &caption, const QStringList &filters, QString &lastFilter,
                   const QString &baseName);

    const ConvergenceRecorder &recorder_;
    TChart *estimate_;
    TChart *error_;
    TLineSeries *earlier_;
    TLineSeries *latestLine_;
    TBandSeries *band_;
    TReferenceLine *pi_;
    TBandSeries *interval_;
    TLineSeries *errorLine_;
    TLineSeries *expectedError_;
    TBandSeries *errorRegion_;
    TLineSeries *medianError_;
    TLineSeries *zeroErrors_;
    QLabel *summary_;
    QLabel *decimals_;
    QAction *copyPicture_;
    QAction *savePicture_;
    QAction *saveData_;
    QAction *showTable_;
    QAction *close_;
    // Zoom In, Zoom Out and Actual Size, and the level the window is drawn at.
    WindowZoom *zoom_ = nullptr;
    double zoomed_ = 1.0;
    QWidget *tableWindow_ = nullptr;
    QTableWidget *table_ = nullptr;
    QAction *addIndependent_;
    QAction *saveIndependent_;
    QLineEdit *independentRuns_;
    QLineEdit *seed_;
    QPushButton *addButton_;
    TLineSeries *independentLines_;
    // Follows a run in progress at the screen's pace.
    QTimer follow_;
    // Since the summary last changed.
    QElapsedTimer summaryShown_;
    std::unique_ptr<WindowLoss> windowLoss_;

    // What the plots show: the runs begun and open when they were last rebuilt (every run that
    // begins or ends changes one of them); the earlier runs' numbers and lengths; the count the
    // band is for; the latest run's number and how many of its values they have.
    std::int64_t shownBegun_ = -1;
    std::size_t shownOpen_ = 0;
    std::vector<std::pair<std::int64_t, std::size_t>> shownEarlier_;
    std::int32_t shownPoints_ = 0;
    std::int64_t shownRun_ = 0;
    std::size_t shownValues_ = 0;
    // The independent runs: their worker, curves, seed and count, and how many were asked for.
    std::unique_ptr<CurvesWorker> curvesWorker_;
    std::vector<ConvergenceCurve> independent_;
    std::uint64_t independentSeed_ = 0;
    std::int32_t independentPoints_ = 0;
    std::int64_t independentAsked_ = 0;
    std::size_t shownIndependent_ = 0;

    // Computed once for each n: the runs of one count share their n.
    mutable BandCache bands_;
    std::unordered_map<std::int32_t, ErrorQuantiles> errorQuantiles_;
    // The error axis's lowest value, where errors of exactly 0 are marked.
    double errorFloor_ = 0.01;

    AskSaveFileName ask_ = askWithFileDialog;
    QString folder_;
    QString pictureFilter_;
    QString dataFilter_;
};
