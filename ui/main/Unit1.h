// The main window Form1: along the left edge the result list, the point count, the Run button
// and the progress bar; the chart fills the rest. Run performs one estimation run, which reaches
// the controls through the window operations FormWindow realises.
#pragma once

#include "controls/Memo.h"
#include "controls/Panel.h"
#include "controls/ProgressBar.h"
#include "run/RunHost.h"
#include "run/WindowRuns.h"

#include "TChart.h"
#include "model/TChartShape.h"
#include "model/TPointSeries.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <QPointF>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ConvergenceWindow;
class ExperimentWindow;
class KeptChoices;
class FormWindow;
class QAction;
class ResultAnnouncement;
class ResultLanguageChoice;
class RunPacing;
class RunWatching;
class WatchingAnnouncement;
class WindowSaving;
class WindowZoom;

using TButton = QPushButton;
using TLabel = QLabel;
using TEdit = QLineEdit;

class TForm1 : public QWidget, private RunHost {
public:
    // Builds the window and its controls as designed, then runs FormCreate.
    explicit TForm1(QWidget *owner);
    ~TForm1() override;

    // The controls of the design, each also found by its name as objectName.
    TPanel *Panel1 = nullptr;
    TPanel *Panel2 = nullptr;
    TChart *Chart1 = nullptr;
    TChartShape *Series1 = nullptr;
    TChartShape *Series2 = nullptr;
    TPointSeries *Series3 = nullptr;
    TButton *btnRun = nullptr;
    TLabel *Label1 = nullptr;
    TEdit *edtNumbers = nullptr;
    TMemo *Memo1 = nullptr;
    TProgressBar *ProgressBar1 = nullptr;

    void FormCreate(QObject *Sender);
    void FormResize(QObject *Sender);
    void btnRunClick(QObject *Sender);
    void SetupChart();

    // What the chart shows, for assistive technology: its title, how many points and how many
    // of them lie inside the circle, the finished run's numbers where the chart holds that
    // run's points, else the chart's own count; during a run at full speed, that a run is in
    // progress and how far it is. Run sets it as the chart's accessible description when it
    // ends and a few times a second while it goes; describeChart sets it now.
    QString chartDescription() const;
    void describeChart();

    // Runs started by clicks handled inside a run nest on the stack. Beyond this many runs in
    // progress at once, Run refuses with an error instead of risking the stack.
    static constexpr int maxRunsInProgress = 128;

    // Before the window is first shown: where the design's place and size do not fit the
    // available area of the window's screen, places it inside with the design scaled as a
    // whole to fit.
    void FitToScreen();

    // The design drawn at `scale` times its size: fonts, every control's place and size, the
    // window's size and the chart together. 1, the design to the pixel, unless the screen is
    // too small for it or the user zooms.
    void setScale(double scale);
    double scale() const { return scale_; }
    // Zoom In, Zoom Out and Actual Size: the level the user chose, shown as large as the
    // screen allows.
    WindowZoom &zoom() const { return *zoom_; }

    // Result Language: the language of the result lines from the next run on.
    ResultLanguageChoice &resultLanguage() const { return *language_; }

    // Before the window is first shown: takes up the choices the user kept (KeptChoices) and
    // keeps each one the user changes from now on. A window made without it keeps nothing.
    void KeepChoices();
    const KeptChoices *keptChoices() const { return choices_.get(); }

    // What a screen reader is told when a run ends.
    const ResultAnnouncement &Announcement() const { return *announcement_; }
    // What is said of a watched run: its pace as it changes, and the points steps add.
    const ResultAnnouncement &WatchingAnnounced() const;

    // Copying and saving the chart's picture and the results, and the runs' numbers for them.
    WindowSaving &saving() const { return *saving_; }

    // The curves of the runs, counted as their points arrive, and the window that shows them,
    // made when first opened (from the chart's context menu, or with Ctrl+Shift+G); closing it
    // hides it, so it opens again with the same curves.
    const ConvergenceRecorder &convergence() const { return runs_.convergence(); }
    ConvergenceWindow &convergenceWindow();
    void showConvergence();
    QAction *convergenceAction() const { return convergenceAction_; }

    // The Experiment windows, each with an experiment of its own, so that two ways of drawing
    // runs can be seen side by side. showExperiment (Ctrl+E) brings up the one used last, made
    // at the first opening with the count box's N; newExperimentWindow (Ctrl+Shift+E here,
    // Ctrl+N in an Experiment window) makes another, with the count box's N or the fields of the
    // window it was asked for in. The last one closed keeps its experiment for Ctrl+E; one
    // closed while others remain goes, as a document's window does.
    void showExperiment();
    ExperimentWindow &newExperimentWindow(const ExperimentWindow *from = nullptr);
    // The one used last; null before the first opening.
    ExperimentWindow *experimentWindow() const;
    // All of them, the one used last at the end.
    std::vector<ExperimentWindow *> experimentWindows() const;
    QAction *experimentAction() const { return experimentAction_; }
    QAction *newExperimentAction() const { return newExperimentAction_; }

    // The event pass a run makes between points: handed over by the application that created
    // the window (the window layer lies below it); until then Qt's own, which handles every
    // waiting event, posted ones included, through the same application object.
    void setEventPass(std::function<void()> pass);
    void eventPass() const override;

    // How fast runs add their points, paused or stepped; and the menu entries and shortcuts
    // that choose it.
    RunPacing &pacing() const { return *pacing_; }
    RunWatching &watching() const { return *watching_; }
    // How many newest points are ringed at the slow paces (1,000 points a second or fewer).
    static constexpr int newestMarked = 5;
    static constexpr int slowestUnmarkedSpeed = 1000;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void nameForAssistiveTechnology();
    void designChart();
    // The commands beside the design, in context menus and shortcuts: copying and saving, the
    // pace of a run and its watching, the zoom, and the Convergence and Experiment windows; they
    // change none of it.
    void createCommands();
    // A click on Run: one run, and the chart described afterwards. While a run waits between
    // two points the click is held and handed on at that run's next event pass.
    void runClicked();
    // Called by a run's event pass with the clicks its waits held: each is handled in that
    // pass, as a click that came then would have been.
    void startHeldRuns(int clicks) override;
    // A point a run added at a chosen pace: the newest are marked, the description follows.
    void pointWatched(int point, int of, double x, double y, bool inside) override;
    void pointsCleared() override;
    // Where a run at full speed stands at an event pass: the description follows, at most four
    // times a second.
    void runAt(int point, int of) override;
    // What a paced or paused run adds to the chart's description.
    QString watchDescription() const;
    // The readout over the chart while a run is watched (Show Readout): its points so far of
    // N, those inside, the running estimate 4·k/n and the speed, or Paused; empty otherwise.
    bool readoutShown() const;
    QString runningEstimate() const;
    QString readoutText() const;
    void describeWatching();
    void clearMarks();

    // Scales the window to the zoom level, or smaller where the screen is, keeping it inside
    // the screen's available area.
    void zoomTo(double level);

    double scale_ = 1.0;
    WindowZoom *zoom_ = nullptr;
    ResultLanguageChoice *language_ = nullptr;
    std::unique_ptr<KeptChoices> choices_;
    // A new window beside this one at the zoom its user kept, keeping what they choose.
    void keepZoomOf(WindowZoom &zoom, const QString &key);

    // What lasts across runs; each run's FormWindow keeps it up to date.
    WindowRuns runs_;
    WindowSaving *saving_ = nullptr;
    // The Experiment windows, the one used last at the end, and how many have been made.
    std::vector<QPointer<ExperimentWindow>> experiments_;
    int experimentsMade_ = 0;
    // Tells a screen reader each run's result lines when the run ends.
    ResultAnnouncement *announcement_ = nullptr;

    std::function<void()> eventPass_;
    std::unique_ptr<RunPacing> pacing_;
    RunWatching *watching_ = nullptr;
    WatchingAnnouncement *watchingSaid_ = nullptr;
    // The pace last said: paused or not, and the speed.
    std::pair<bool, int> paceSaid_{false, 0};
    void sayPace();
    // The newest point a paced run added, and where it stands.
    struct Watched {
        int point = 0;
        int of = 0;
        double x = 0.0;
        double y = 0.0;
        bool inside = false;
        std::vector<QPointF> newest;
        std::int64_t describedAt = 0;
        // Known from a full-speed run's event passes: where it stands, no newest point.
        bool progressOnly = false;
        void clear() { *this = {}; }
    } watched_;

    ConvergenceWindow *convergenceWindow_ = nullptr;
    QAction *convergenceAction_ = nullptr;
    QAction *experimentAction_ = nullptr;
    QAction *newExperimentAction_ = nullptr;
    // Tells the Convergence window, if there is one, that runs began or ended.
    void convergenceChanged() override;
};

// The program's main window, once the application has created it.
extern TForm1 *Form1;
