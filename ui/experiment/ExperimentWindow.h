// The Experiment window: M runs of N points on a generator of the experiment's own, run on
// worker threads, and how their estimates spread against what theory expects: a histogram with
// the binomial's expected count of each bin over it, the running mean in the funnel where 95 %
// of means of independent runs lie, and a table of the statistics and their tests against
// theory. The runs are drawn one of three ways: independent (a counter-based generator with a
// seed, the default), restarting the design's generator at 12323 as the main window's runs do,
// or carrying its sequence on from run to run; a line under the table says what the way chosen
// does to the histogram. It takes the main window's count as its N at first and otherwise never
// touches the main window: the two draw from different generators. Several may be open at
// once, each with an experiment of its own.
#pragma once

#include "ExperimentStatistics.h"
#include "experiment/ExperimentWorker.h"
#include "saving/SaveDialog.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAccessibleInterface;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class ResultAnnouncement;
class TProgressBar;
class QPushButton;
class QTableWidget;
class TBandSeries;
class TBarSeries;
class TChart;
class TLineSeries;
class TReferenceLine;
class WindowLoss;
class WindowZoom;

class ExperimentWindow : public QWidget {
public:
    // A window of its own, owned by `owner` (destroyed with it); N starts as `points` when that
    // is a valid count, else 1000. `title` names it among the Experiment windows.
    ExperimentWindow(QWidget *owner, const QString &points,
                     const QString &title = QStringLiteral("Experiment"));
    ~ExperimentWindow() override;

    // The limits of the runs field.
    static constexpr std::int64_t maxRuns = 1000000;

    // The ways of drawing the runs, in the order the way box lists them.
    using Way = RunWay;

    QLineEdit *runsEdit() const { return runsEdit_; }
    QLineEdit *pointsEdit() const { return pointsEdit_; }
    QPushButton *startButton() const { return start_; }
    QPushButton *stopButton() const { return stop_; }
    QPushButton *moreButton() const { return more_; }
    QComboBox *wayBox() const { return wayBox_; }
    QLineEdit *seedEdit() const { return seedEdit_; }
    QPushButton *newSeedButton() const { return newSeed_; }
    // The line under the table that says what the way does to the histogram.
    QLabel *wayNote() const { return wayNote_; }
    QAction *newWindowAction() const { return newWindow_; }
    TChart *histogramChart() const { return histogram_; }
    TChart *meanChart() const { return meanChart_; }
    QTableWidget *table() const { return table_; }
    // How far the runs asked for by the last Start or More runs have come.
    TProgressBar *progressBar() const { return progress_; }
    // What a screen reader is told unasked: that runs started, how they ended.
    const ResultAnnouncement &announcement() const { return *announcement_; }
    QAction *copyPictureAction() const { return copyPicture_; }
    QAction *savePictureAction() const { return savePicture_; }
    QAction *saveDataAction() const { return saveData_; }
    QAction *saveSummaryAction() const { return saveSummary_; }

    // The way and seed the fields ask for.
    Way wayChosen() const;
    void chooseWay(Way way);

    // The commands behind the buttons. Start and More runs raise Exception for a field that
    // holds no valid number, before anything changes, with the focus on that field; More runs
    // also for settings that differ from the experiment shown. New Seed puts a seed from the
    // system's entropy in the field.
    void startExperiment();
    void moreRuns();
    void stopExperiment();
    void newSeed();

    // Called with the window's fields when New Experiment Window is chosen in it; the owner
    // makes the window.
    void setOpenNewWindow(std::function<void(const ExperimentWindow &)> open)
    {
        openNewWindow_ = std::move(open);
    }

    bool running() const { return running_; }
    // The experiment shown; none before the first Start.
    const ExperimentStatistics *statistics() const { return statistics_.get(); }
    // The text the table shows in its row `label` ("runs done", "mean", ...); empty when there
    // is no such row.
    QString tableValue(const QString &label) const;

    // The experiment's runs as the results file's rows, and its summary as CSV or JSON.
    QByteArray dataCsv() const;
    // The same a block of rows at a time, each followed by `more(share done)`; empty when that
    // answers false (the user cancelled).
    QByteArray dataCsv(const std::function<bool(double)> &more) const;
    QByteArray summaryCsv() const;
    QByteArray summaryJson() const;

    // How file names are asked for; askWithFileDialog unless replaced.
    void setAskFileName(AskSaveFileName ask) { ask_ = std::move(ask); }
    // How long, in milliseconds, a data file may take before its progress shows, with Cancel.
    void setProgressDelay(int milliseconds) { progressDelay_ = milliseconds; }

    void copyPicture();
    void savePicture();
    void saveData();
    void saveSummary();

    // Zoom In, Zoom Out and Actual Size: its text, controls and charts together.
    WindowZoom &zoom() const { return *zoom_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Another program destroyed the window through the window system: as a close, and the next
    // show() makes the window anew, with what it showed.
    void windowLost();
    void createControls();
    void createActions();
    void designCharts();
    // Starts `runs` more runs of the worker's N on its thread; raises Exception, with the
    // reason, when no thread can be had, and then nothing has changed.
    void startWorker(ExperimentWorker &worker, std::int64_t runs);
    // The runs under way, to the buttons, the progress and the table.
    void showRunning(std::int64_t runs);
    std::int64_t runsAsked();
    std::int32_t pointsAsked();
    std::uint64_t seedAsked();
    void showWayNote();
    // The whole number from 1 to `most` in `field`, else an Exception that names the field as
    // its label does, with the focus on the field.
    std::int64_t wholeNumber(QLineEdit &field, const char *label, std::int64_t most);
    // What is said when runs start and when they end.
    QString startedText(std::int64_t runs) const;
    QString endedText() const;
    // Tells assistive technology that the table's current cell now says something else, and
    // which cell has the focus; the cell, or null while the table has no focus.
    void tellCurrentCellChanged();
    void tellCellFocused();
    QAccessibleInterface *currentCellAccessible() const;
    // Takes what the worker has completed and shows it.
    void takeResults();
    void finish(bool stopped);
    void showResults();
    void showHistogram();
    void showRunningMean();
    void showTable();
    void updateButtons();
    // The chart the commands act on: the one whose menu is open, else the one with the focus,
    // else the histogram.
    TChart &pictureChart() const;
    SaveAnswer ask(const QString &caption, const QStringList &filters, QString &lastFilter,
                   const QString &baseName);

    QLineEdit *runsEdit_ = nullptr;
    QLineEdit *pointsEdit_ = nullptr;
    QPushButton *start_ = nullptr;
    QPushButton *stop_ = nullptr;
    QPushButton *more_ = nullptr;
    QComboBox *wayBox_ = nullptr;
    QLineEdit *seedEdit_ = nullptr;
    QPushButton *newSeed_ = nullptr;
    QLabel *wayNote_ = nullptr;
    TChart *histogram_ = nullptr;
    TChart *meanChart_ = nullptr;
    QTableWidget *table_ = nullptr;
    TProgressBar *progress_ = nullptr;
    ResultAnnouncement *announcement_ = nullptr;
    TBarSeries *bars_ = nullptr;
    TLineSeries *expected_ = nullptr;
    TReferenceLine *histogramPi_ = nullptr;
    TBandSeries *meanBand_ = nullptr;
    TLineSeries *mean_ = nullptr;
    TReferenceLine *meanPi_ = nullptr;
    QAction *copyPicture_ = nullptr;
    QAction *savePicture_ = nullptr;
    QAction *saveData_ = nullptr;
    QAction *saveSummary_ = nullptr;
    QAction *close_ = nullptr;
    // Zoom In, Zoom Out and Actual Size, and the level the window is drawn at.
    WindowZoom *zoom_ = nullptr;
    double zoomed_ = 1.0;
    QAction *newWindow_ = nullptr;
    std::function<void(const ExperimentWindow &)> openNewWindow_;

    std::unique_ptr<ExperimentWorker> worker_;
    std::unique_ptr<ExperimentStatistics> statistics_;
    std::unique_ptr<WindowLoss> windowLoss_;
    // How the experiment shown draws its runs, and its seed when they are independent.
    Way way_ = Way::independent;
    std::uint64_t seed_ = 1;
    bool running_ = false;
    // Runs asked for by the last Start or More runs, and how many of them had been done before.
    std::int64_t runsAskedFor_ = 0;
    std::int64_t runsBefore_ = 0;
    std::optional<std::int64_t> stoppedAfter_;
    // The time spent running, over Start and every More runs, in nanoseconds.
    QElapsedTimer clock_;
    qint64 elapsedBefore_ = 0;
    qint64 elapsed_ = 0;
    // How long showing the results took last time, and since when they have been shown; a
    // batch that comes sooner than nine times that is shown when the time is up.
    qint64 lastShowNanoseconds_ = 0;
    QElapsedTimer sinceShown_;
    QTimer showLater_;

    TChart *menuChart_ = nullptr;
    AskSaveFileName ask_ = askWithFileDialog;
    int progressDelay_ = 500;
    QString folder_;
    QString pictureFilter_;
    QString dataFilter_;
    QString summaryFilter_;
};
