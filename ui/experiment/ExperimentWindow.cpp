/*
 * Runs an experiment of M runs of N points each and shows it live as a histogram, a running mean
 * and a table of statistics. startExperiment() and moreRuns() read the fields, start the
 * ExperimentWorker and enter the running state through showRunning(). The worker's notices post
 * takeResults() to the window's thread, which adds the counts to statistics_ and redraws through
 * showResults(), until finish() ends the batch. running_ decides which controls are enabled and
 * which calls do anything. The copy and save commands read the same statistics and charts, and
 * report trouble by exceptions.
 */
#include "experiment/ExperimentWindow.h"

#include "Conversions.h"
#include "Exception.h"
#include "ExperimentTable.h"
#include "TChart.h"
#include "controls/FocusRing.h"
#include "controls/GroupedNumber.h"
#include "controls/KeyboardConventions.h"
#include "controls/ProgressBar.h"
#include "controls/SlotBoundary.h"
#include "controls/WindowLoss.h"
#include "controls/WindowZoom.h"
#include "experiment/SeedText.h"
#include "main/ResultAnnouncement.h"
#include "model/ChartParts.h"
#include "model/TBandSeries.h"
#include "model/TBarSeries.h"
#include "model/TLineSeries.h"
#include "model/TReferenceLine.h"
#include "render/ChartColour.h"
#include "saving/ChartPicture.h"
#include "saving/SaveProgress.h"
#include "saving/SavedFile.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <system_error>
#include <vector>

namespace {

// Used for N when the constructor is given text that holds no valid count.
constexpr std::int32_t defaultPoints = 1000;
// Enough bins to show the shape, few enough that each is wide on screen; the summary's
// chi-square test starts from the same bins.
constexpr std::size_t histogramBins = experimentHistogramBins;
// Points of the running mean drawn, spread over the runs done.
constexpr std::size_t meanPoints = 1000;

constexpr TColor barColour = 0x00E0B080;
constexpr TColor piColour = 0x000000C0;
constexpr TColor meanColour = 0x00A04000;
constexpr TColor bandColour = 0x00E0A060;

// Gives a count only when StrToInt reads the text and the value is at least 1: "250" gives 250,
// while "0", "-5" and "abc" give no value. Catching the failed conversion lets the constructor
// open the window whatever text it was given.
std::optional<std::int32_t> validCount(const QString &text)
{
    try {
        const std::int32_t n = StrToInt(text.toStdString());
        if (n >= 1)
            return n;
    } catch (const Exception &) {}
    return std::nullopt;
}

QString decimals(double value, int digits) { return QString::number(value, 'f', digits); }

QString grouped(std::int64_t value) { return groupedNumber(value); }

QString runsText(std::int64_t runs)
{
    // Exactly 1 takes the singular, so none reads as "0 runs".
    return grouped(runs) + (runs == 1 ? QStringLiteral(" run") : QStringLiteral(" runs"));
}

// The ways in the order of the way box, in its words.
const std::pair<RunWay, const char *> wayNames[] = {
    {RunWay::independent, "Independent, with a seed"},
    {RunWay::restarting, "Restarting at 12323, as the main window's runs"},
    {RunWay::carriedOn, "Carried on from run to run"},
};

// Half the design's generator's sequence of 2^31 - 2 numbers, at two numbers a point: the second
// half mirrors the first.
constexpr std::int64_t carriedOnIndependentPoints = 536870911;

// What the way does to the histogram, in plain words; `totalPoints` the experiment's so far.
QString wayNoteText(ExperimentWindow::Way way, std::int64_t totalPoints)
{
    // There is no default case: a way added to the enum needs its own text here, or it falls
    // through to the empty string at the end.
    switch (way) {
    case ExperimentWindow::Way::independent:
        return QStringLiteral(
            "Independent runs: each run draws its points from a stream of its own of a "
            "counter-based generator, fixed by the seed and the run's number. The runs do not "
            "depend on each other, so the histogram follows the expected counts and the mean "
            "closes in on π.");
    case ExperimentWindow::Way::restarting:
        return QStringLiteral(
            "Restarting at 12323: every run starts the program's generator again at 12323, as a "
            "run in the main window does, and only its shuffling table carries on to the next "
            "run. The runs are therefore not independent: their estimates do not spread as "
            "theory expects and their mean settles on a value of its own, so the histogram "
            "departs from the expected counts. Choose Independent to see runs that follow "
            "theory.");
    case ExperimentWindow::Way::carriedOn:
        // The limit itself still gets the ordinary note, one point more gets this one. 1,000 runs
        // of 536,871 points make 536,871,000 and so are past it.
        if (totalPoints > carriedOnIndependentPoints)
            return QStringLiteral(
                "Carried on past its limit: this experiment has drawn more than 536,870,911 "
                "points, half of the program's generator's sequence of 2,147,483,646 numbers at "
                "two a point. The second half of that sequence mirrors the first, so the runs "
                "from here on are no longer independent of the earlier ones and the histogram "
                "may depart from the expected counts.");
        return QStringLiteral(
            "Carried on: the program's generator goes on from one run to the next as one long "
            "sequence, so the runs follow theory until the experiment has drawn about 537 "
            "million points; past that its sequence comes back on itself, and this line says "
            "so.");
    }
    return {};
}

// The time as the table shows it, with as many digits as it takes to be more than nothing:
// milliseconds below a second, tenths of a second below a minute, then minutes and seconds.
QString elapsedText(qint64 nanoseconds)
{
    // The digits fall as the value grows, so that about three figures show: 1,234,000 ns gives
    // 1.23 ms, 12,340,000 ns gives 12.3 ms and 123,400,000 ns gives 123 ms.
    if (nanoseconds < 1'000'000'000) {
        const double milliseconds = static_cast<double>(nanoseconds) / 1e6;
        return decimals(milliseconds,
                        milliseconds < 10        ? 2
                            : milliseconds < 100 ? 1
                                                 : 0) +
            QStringLiteral(" ms");
    }
    if (nanoseconds < 60'000'000'000)
        return decimals(static_cast<double>(nanoseconds) / 1e9, 1) + QStringLiteral(" s");
    // Whole seconds are cut, not rounded: 125.9 s counts as 125 and shows as 2 min 5 s.
    const qint64 seconds = nanoseconds / 1'000'000'000;
    return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
}

// A rate in words a reader takes in at a glance: 88.5 million.
QString rateText(double perSecond)
{
    // Tested from the largest unit down, so the first match wins: 2,500,000,000 gives 2.50
    // billion. A rate below a million loses its fraction and is written out with grouping.
    if (perSecond >= 1e9)
        return decimals(perSecond / 1e9, 2) + QStringLiteral(" billion");
    if (perSecond >= 1e6)
        return decimals(perSecond / 1e6, 1) + QStringLiteral(" million");
    return grouped(static_cast<qint64>(perSecond));
}

// A statistic's words as the charts write them.
QString statisticLabel(const SummaryField &field)
{
    // The key picks out the statistic, so its label can be reworded without breaking this. It is
    // the one statistic written here with a true minus sign and the Greek letter.
    if (std::string_view(field.key) == "mean_minus_pi")
        return QStringLiteral("mean \u2212 \u03c0");
    return QString::fromUtf8(field.label);
}

// A whole number grouped (10,000,000); any other value as it is.
QString statisticValue(const std::string &value)
{
    if (value.empty())
        return QStringLiteral("none");
    // Three digits or fewer need no grouping, and up to 18 digits always fit in the 64 bits
    // std::stoll returns, so it cannot throw here. A sign, a point or an exponent fails the digit
    // test, so 3.14159 stays as it is.
    if (value.size() > 3 && value.size() < 19 &&
        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return grouped(std::stoll(value));
    return QString::fromStdString(value);
}

} // namespace

// Builds the window in an order that matters: createControls() makes the widgets that
// designCharts() and createActions() then work on, and the points field must exist before its text
// is set.
ExperimentWindow::ExperimentWindow(QWidget *owner, const QString &points, const QString &title)
    : QWidget(owner, Qt::Window),
      folder_(QDir::homePath()),
      pictureFilter_(pictureFilters().front()),
      dataFilter_(QStringLiteral("CSV, one row per run (*.csv)")),
      summaryFilter_(QStringLiteral("CSV (*.csv)"))
{
    setObjectName(QStringLiteral("Experiment"));
    setWindowTitle(title);
    // takeResults() starts this timer when a redraw has to wait. showResults() stops it, so a
    // redraw made sooner for another reason is not followed by a needless second one.
    showLater_.setSingleShot(true);
    connect(&showLater_, &QTimer::timeout, this, atSlotBoundary(this, [this] { showResults(); }));
    // Started here so that takeResults() has a valid time to measure from even before the first
    // redraw.
    sinceShown_.start();
    windowLoss_ = std::make_unique<WindowLoss>(
        [this] { return internalWinId(); },
        [this] {
            // Queued, so that the window is closed and destroyed from the event loop and not from
            // inside the native event filter that noticed the loss.
            QMetaObject::invokeMethod(this, &ExperimentWindow::windowLost, Qt::QueuedConnection);
        });
    // The application holds a plain pointer and does not own the filter. windowLoss_ does, and Qt
    // takes a native event filter out of the application's list when it is destroyed.
    QCoreApplication::instance()->installNativeEventFilter(windowLoss_.get());
    createControls();
    designCharts();
    createActions();
    const std::optional<std::int32_t> n = validCount(points);
    pointsEdit_->setText(QString::number(n.value_or(defaultPoints)));
    resize(1000, 720);
}

ExperimentWindow::~ExperimentWindow()
{
    // The thread ends before the window's parts go.
    worker_.reset();
}

// Makes the controls, connects them, lays them out and sets their Tab order. It runs once, from
// the constructor; updateButtons() and showTable() at its end touch widgets made all through it,
// so they must stay last.
void ExperimentWindow::createControls()
{
    auto *runsLabel = new QLabel(QStringLiteral("&Runs (M):"), this);
    runsEdit_ = new QLineEdit(QStringLiteral("100"), this);
    runsEdit_->setObjectName(QStringLiteral("runs"));
    // The ampersand in the label gives its Alt key to the buddy: Alt+R moves the focus into the
    // runs field. The other labels work the same way, so a new one needs a letter that is still
    // free.
    runsLabel->setBuddy(runsEdit_);
    runsEdit_->setAccessibleName(QStringLiteral("Runs"));
    runsEdit_->setAccessibleDescription(QStringLiteral("The number of runs, 1 to 1000000"));
    auto *pointsLabel = new QLabel(QStringLiteral("&Points per run (N):"), this);
    pointsEdit_ = new QLineEdit(this);
    pointsEdit_->setObjectName(QStringLiteral("points"));
    pointsLabel->setBuddy(pointsEdit_);
    pointsEdit_->setAccessibleName(QStringLiteral("Points per run"));
    pointsEdit_->setAccessibleDescription(
        QStringLiteral("The number of points of each run, 1 to 2147483647"));

    start_ = new QPushButton(QStringLiteral("&Start"), this);
    start_->setObjectName(QStringLiteral("start"));
    stop_ = new QPushButton(QStringLiteral("S&top"), this);
    stop_->setObjectName(QStringLiteral("stop"));
    more_ = new QPushButton(QStringLiteral("&More runs"), this);
    more_->setObjectName(QStringLiteral("moreRuns"));
    more_->setAccessibleDescription(QStringLiteral("Adds as many runs to the experiment shown"));
    auto *wayLabel = new QLabel(QStringLiteral("&Way:"), this);
    wayBox_ = new QComboBox(this);
    wayBox_->setObjectName(QStringLiteral("way"));
    // The way itself is kept as the entry's data. wayChosen() and chooseWay() go by that data and
    // not by the position, so the entries can be put in another order without changing their
    // meaning.
    for (const auto &[way, name] : wayNames)
        wayBox_->addItem(QString::fromUtf8(name), static_cast<int>(way));
    wayLabel->setBuddy(wayBox_);
    wayBox_->setAccessibleName(QStringLiteral("Way of drawing the runs"));
    auto *seedLabel = new QLabel(QStringLiteral("S&eed:"), this);
    seedEdit_ = new QLineEdit(QStringLiteral("1"), this);
    seedEdit_->setObjectName(QStringLiteral("seed"));
    seedLabel->setBuddy(seedEdit_);
    seedEdit_->setAccessibleName(QStringLiteral("Seed"));
    seedEdit_->setAccessibleDescription(
        QStringLiteral("The seed of the independent runs, 0 to 18446744073709551615"));
    // Wide enough for the largest seed, and no wider.
    seedEdit_->setFixedWidth(
        seedEdit_->fontMetrics().horizontalAdvance(QStringLiteral("18446744073709551615 ")) + 12);
    newSeed_ = new QPushButton(QStringLiteral("&New Seed"), this);
    newSeed_->setObjectName(QStringLiteral("newSeed"));
    newSeed_->setAccessibleDescription(
        QStringLiteral("Puts a seed taken from the system's entropy in the seed field"));
    // Connected only after the box is filled: the first entry added changes the current index,
    // which would call updateButtons() while newSeed_ and wayNote_ do not exist yet.
    connect(wayBox_, &QComboBox::currentIndexChanged, this, [this] { updateButtons(); });
    connect(newSeed_, &QPushButton::clicked, this,
            atSlotBoundary(this, &ExperimentWindow::newSeed));

    for (QPushButton *button : {start_, stop_, more_, newSeed_})
        pressWithEnterWhenFocused(*button);
    connect(start_, &QPushButton::clicked, this,
            atSlotBoundary(this, &ExperimentWindow::startExperiment));
    connect(stop_, &QPushButton::clicked, this,
            atSlotBoundary(this, &ExperimentWindow::stopExperiment));
    connect(more_, &QPushButton::clicked, this, atSlotBoundary(this, &ExperimentWindow::moreRuns));

    histogram_ = new TChart(this);
    histogram_->setObjectName(QStringLiteral("histogram"));
    histogram_->setAccessibleName(QStringLiteral("Histogram"));
    meanChart_ = new TChart(this);
    meanChart_->setObjectName(QStringLiteral("runningMean"));
    meanChart_->setAccessibleName(QStringLiteral("Running mean"));
    histogram_->setAccessibleDescription(
        QStringLiteral("Histogram of the estimates: no experiment yet."));
    meanChart_->setAccessibleDescription(
        QStringLiteral("Mean of the estimates: no experiment yet."));
    for (TChart *chart : {histogram_, meanChart_}) {
        chart->setMinimumSize(320, 200);
        // Reached with Tab, so that Shift+F10 opens its menu and the picture commands act on it.
        chart->setFocusPolicy(Qt::StrongFocus);
        // Rebuilt as runs arrive: painted at the screen's pace and for a tenth of the time at
        // most, so that the paints never hold the window up.
        chart->setPacedRepaint(true);
    }

    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("summary"));
    table_->setAccessibleName(QStringLiteral("Summary"));
    table_->setColumnCount(2);
    table_->setHorizontalHeaderLabels({QStringLiteral("Statistic"), QStringLiteral("Value")});
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the table for the next control rather than walking its cells.
    table_->setTabKeyNavigation(false);
    table_->setMinimumWidth(300);
    wayNote_ = new QLabel(this);
    wayNote_->setObjectName(QStringLiteral("wayNote"));
    wayNote_->setAccessibleName(QStringLiteral("About the way"));
    wayNote_->setWordWrap(true);
    wayNote_->setTextFormat(Qt::PlainText);
    wayNote_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    wayNote_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Set after the text interaction flags, because QLabel chooses a focus policy of its own when
    // those change, and selectable text alone would be reached by a click but not with Tab.
    wayNote_->setFocusPolicy(Qt::StrongFocus);

    auto *ways = new QHBoxLayout;
    ways->addWidget(wayLabel);
    ways->addWidget(wayBox_);
    ways->addSpacing(12);
    ways->addWidget(seedLabel);
    ways->addWidget(seedEdit_);
    ways->addWidget(newSeed_);
    ways->addStretch();

    progress_ = new TProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setAccessibleName(QStringLiteral("Runs done"));
    announcement_ = new ResultAnnouncement(*this);

    auto *fields = new QHBoxLayout;
    fields->addWidget(runsLabel);
    fields->addWidget(runsEdit_);
    fields->addSpacing(12);
    fields->addWidget(pointsLabel);
    fields->addWidget(pointsEdit_);
    fields->addSpacing(12);
    fields->addWidget(start_);
    fields->addWidget(stop_);
    fields->addWidget(more_);
    fields->addStretch();

    auto *charts = new QVBoxLayout;
    // The numbers are shares of the height: of 500 pixels to divide, the histogram gets about 300
    // and the running mean about 200.
    charts->addWidget(histogram_, 3);
    charts->addWidget(meanChart_, 2);
    auto *side = new QVBoxLayout;
    side->addWidget(table_, 1);
    side->addWidget(progress_);
    side->addWidget(wayNote_);
    auto *body = new QHBoxLayout;
    body->addLayout(charts, 3);
    body->addLayout(side, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(ways);
    layout->addLayout(fields);
    layout->addLayout(body, 1);

    // The Tab order is a chain in which each call ties one widget to the next. A new control has
    // to be tied to both its neighbours, or it ends up outside the order seen on screen.
    setTabOrder(wayBox_, seedEdit_);
    setTabOrder(seedEdit_, newSeed_);
    setTabOrder(newSeed_, runsEdit_);
    setTabOrder(runsEdit_, pointsEdit_);
    setTabOrder(pointsEdit_, start_);
    setTabOrder(start_, stop_);
    setTabOrder(stop_, more_);
    setTabOrder(more_, table_);
    setTabOrder(table_, histogram_);
    setTabOrder(histogram_, meanChart_);
    setTabOrder(meanChart_, wayNote_);
    runsEdit_->setFocus();
    // Brings the empty window to its first state: Stop and More runs disabled, the note for the
    // way chosen, and a table with only the state and a count of 0 runs.
    updateButtons();
    showTable();
}

// Sets up what stays the same for the life of the charts: titles, colours, series and the lines at
// pi. showHistogram() and showRunningMean() afterwards only refill the series and adjust the axes
// of runs.
void ExperimentWindow::designCharts()
{
    // Cleared before the line is added, so the title is this one line whatever text the chart
    // starts with.
    histogram_->Title().Text().Clear();
    histogram_->Title().Text().Add("Estimates of the runs");
    histogram_->Legend().SetVisible(true);
    histogram_->BottomAxis().SetTitle("Estimate");
    histogram_->LeftAxis().SetTitle("Runs");
    bars_ = new TBarSeries(histogram_);
    bars_->SetTitle("Runs");
    bars_->SetSeriesColor(barColour);
    bars_->setOutlineColour(0x00805030);
    // One step across each bin at the runs it expects: a line from bin to bin would say
    // something of the estimates between them, which no bin holds.
    expected_ = new TLineSeries(histogram_);
    expected_->SetTitle("Expected");
    // The expected counts in the text's colour, dark on a light palette, light on a dark one.
    expected_->SetSeriesColor(toTColor(palette().color(QPalette::WindowText)));
    expected_->setLineWidth(2);
    histogramPi_ = new TReferenceLine(histogram_);
    histogramPi_->setOrientation(TReferenceLine::Orientation::vertical);
    histogramPi_->setValue(pi);
    histogramPi_->setLabel("π");
    histogramPi_->SetTitle("π");
    histogramPi_->SetSeriesColor(piColour);
    histogramPi_->setLineStyle(psSolid);
    histogramPi_->setLineWidth(2);

    meanChart_->Title().Text().Clear();
    meanChart_->Title().Text().Add("Mean of the estimates");
    meanChart_->Legend().SetVisible(true);
    meanChart_->BottomAxis().SetTitle("Runs");
    meanChart_->LeftAxis().SetTitle("Mean");
    meanBand_ = new TBandSeries(meanChart_);
    // The band narrows with the square root of the runs: at m = 100 its half width is 0.196 σ, a
    // tenth of the 1.96 σ at m = 1.
    meanBand_->SetTitle("95 % of means: π ± 1.96 σ/√m");
    meanBand_->SetSeriesColor(bandColour);
    mean_ = new TLineSeries(meanChart_);
    mean_->SetTitle("Mean");
    mean_->SetSeriesColor(meanColour);
    meanPi_ = new TReferenceLine(meanChart_);
    meanPi_->setValue(pi);
    meanPi_->setLabel("π");
    meanPi_->SetTitle("π");
    meanPi_->SetSeriesColor(piColour);
    meanPi_->setLineStyle(psSolid);
    // No runs yet: both axes of runs from 0 to 1, whole runs, as they stay while there are none.
    for (TChartAxis *runs : {&histogram_->LeftAxis(), &meanChart_->BottomAxis()}) {
        runs->SetAutomatic(false);
        runs->SetMinimum(0);
        runs->SetMaximum(1);
        runs->SetDesiredIncrement(1);
    }
}

// Makes the commands with their shortcuts, then the event filters, zoom and keyboard helpers. The
// same QAction objects serve the shortcuts and the context menu in eventFilter(), so both run the
// same code.
void ExperimentWindow::createActions()
{
    copyPicture_ = new QAction(QStringLiteral("Copy Picture"), this);
    savePicture_ = new QAction(QStringLiteral("Save Picture As\u2026"), this);
    saveData_ = new QAction(QStringLiteral("Save Data As\u2026"), this);
    saveSummary_ = new QAction(QStringLiteral("Save Summary As\u2026"), this);
    copyPicture_->setObjectName(QStringLiteral("copyPicture"));
    savePicture_->setObjectName(QStringLiteral("savePicture"));
    saveData_->setObjectName(QStringLiteral("saveData"));
    saveSummary_->setObjectName(QStringLiteral("saveSummary"));
    // As in the main window: Ctrl+C copies text in the boxes, the picture takes Shift as well.
    copyPicture_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    savePicture_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveData_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    saveSummary_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    close_ = new QAction(QStringLiteral("Close"), this);
    QAction *close = close_;
    close->setObjectName(QStringLiteral("close"));
    // As the Convergence window closes.
    close->setShortcuts({QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)});
    newWindow_ = new QAction(QStringLiteral("New Experiment Window"), this);
    newWindow_->setObjectName(QStringLiteral("newExperimentWindow"));
    newWindow_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    for (QAction *action :
         {copyPicture_, savePicture_, saveData_, saveSummary_, close, newWindow_}) {
        // Limits the keys to this window, so that Ctrl+S in one experiment window does not act on
        // another. Adding the action to the window, below, is what makes its shortcut work while
        // no menu is open.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        addAction(action);
    }
    connect(copyPicture_, &QAction::triggered, this,
            atSlotBoundary(this, &ExperimentWindow::copyPicture));
    connect(savePicture_, &QAction::triggered, this,
            atSlotBoundary(this, &ExperimentWindow::savePicture));
    connect(saveData_, &QAction::triggered, this,
            atSlotBoundary(this, &ExperimentWindow::saveData));
    connect(saveSummary_, &QAction::triggered, this,
            atSlotBoundary(this, &ExperimentWindow::saveSummary));
    connect(close, &QAction::triggered, this, &QWidget::close);
    // Without a handler in openNewWindow_ the shortcut does nothing, and eventFilter() leaves the
    // entry out of the menu.
    connect(newWindow_, &QAction::triggered, this, atSlotBoundary(this, [this] {
                if (openNewWindow_)
                    openNewWindow_(*this);
            }));
    // The table's viewport is watched as well, because a click in a table's cells arrives there,
    // while the focus comes to the table itself.
    for (QWidget *widget : {static_cast<QWidget *>(histogram_), static_cast<QWidget *>(meanChart_),
                            static_cast<QWidget *>(table_), table_->viewport()})
        widget->installEventFilter(this);
    // base is a copy of the font as it is now, so each level is given the same starting font and
    // not one that was scaled before. zoomed_ passes on the level in force until now and then
    // records the new one.
    zoom_ = new WindowZoom(*this, [this, base = font()](double level) {
        WindowZoom::scaleLaidOut(*this, base, {histogram_, meanChart_}, zoomed_, level);
        zoomed_ = level;
    });
    openContextMenusWithShiftF10(*this);
    letWindowKeysWin(*this);
    openContextMenuWithKey(*this, *histogram_, chartMenuKey);
    // The buttons' and the table's own focus marks are a pixel wide or fainter than 3:1.
    new FocusRing(*this);
}

// Handles two things for the charts and the table: the focus coming to the table, and a request
// for a context menu. Returning false lets the widget treat the event as usual; the menu returns
// true, so that no second menu can follow from the same event.
bool ExperimentWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table_ && event->type() == QEvent::FocusIn) {
        // The table, focused, is read with its current cell, as moving to a cell is, and shows
        // it: the current row selected, in the highlight, not only Qt's faint focus dots.
        if (table_->currentItem() == nullptr && table_->rowCount() > 0)
            table_->setCurrentCell(0, 1);
        else if (table_->currentItem() != nullptr && table_->selectedItems().isEmpty())
            table_->selectRow(table_->currentRow());
        // Put off to the next turn of the event loop, because a filter sees the event before the
        // table does: the table first deals with its new focus, then the cell is told.
        QTimer::singleShot(0, this, [this] { tellCellFocused(); });
        return false;
    }
    if (event->type() != QEvent::ContextMenu)
        return false;
    const auto &menuEvent = *static_cast<QContextMenuEvent *>(event);
    QMenu menu(this);
    menu.addAction(copyPicture_);
    menu.addAction(savePicture_);
    menu.addSeparator();
    menu.addAction(saveData_);
    menu.addAction(saveSummary_);
    zoom_->addTo(menu);
    menu.addSeparator();
    if (openNewWindow_)
        menu.addAction(newWindow_);
    menu.addAction(close_);
    // Tells pictureChart() which chart the menu's picture commands mean while the menu is open; a
    // menu on the table stands for the histogram. The chosen action runs before exec() returns, so
    // the pointer can be cleared right after it.
    menuChart_ = watched == meanChart_ ? meanChart_ : histogram_;
    QPoint at = menuEvent.globalPos();
    // A menu opened with a key has nothing to do with where the mouse is, so it opens in the
    // middle of the widget.
    if (menuEvent.reason() == QContextMenuEvent::Keyboard) {
        const auto *widget = static_cast<QWidget *>(watched);
        at = widget->mapToGlobal(widget->rect().center());
    }
    menu.exec(at);
    menuChart_ = nullptr;
    return true;
}

// close() goes the usual way, so closeEvent() still stops runs under way. destroy() then gives up
// the handle of the lost native window, so that the next show() makes a new one.
void ExperimentWindow::windowLost()
{
    close();
    destroy();
}

void ExperimentWindow::closeEvent(QCloseEvent *event)
{
    // Closing stops the runs; what they completed stays shown for the next opening.
    if (running_)
        stopExperiment();
    QWidget::closeEvent(event);
}

// Reads a field as a whole number from 1 to `most`, or throws with the field focused and its text
// selected, ready to be typed over. Unreadable text and a number out of range end in the same
// message: with a limit of 1,000 both 'abc' and '1001' are told that the number must be from 1 to
// 1,000.
std::int64_t ExperimentWindow::wholeNumber(QLineEdit &field, const char *label, std::int64_t most)
{
    const QString text = field.text();
    // Read as the main window reads its count.
    try {
        const std::int32_t value = StrToInt(text.toStdString());
        if (value >= 1 && value <= most)
            return value;
    } catch (const Exception &) {}
    field.setFocus(Qt::OtherFocusReason);
    field.selectAll();
    const QString what = text.isEmpty() ? QStringLiteral("the field is empty")
                                        : QStringLiteral("'%1' is not").arg(text);
    throw Exception(QStringLiteral("%1 must be a whole number from 1 to %2; %3")
                        .arg(QLatin1String(label), grouped(most), what)
                        .toStdString());
}

// A seed uses all 64 bits and may be 0, so it cannot go through wholeNumber(), which reads 32 bits
// and starts at 1. It fails in the same manner, with the field focused and selected before the
// exception.
std::uint64_t ExperimentWindow::seedAsked()
{
    const QString text = seedEdit_->text();
    if (const std::optional<std::uint64_t> seed = seedFromText(text))
        return *seed;
    seedEdit_->setFocus(Qt::OtherFocusReason);
    seedEdit_->selectAll();
    throw Exception(seedError(QStringLiteral("Seed"), text).toStdString());
}

ExperimentWindow::Way ExperimentWindow::wayChosen() const
{
    return static_cast<Way>(wayBox_->currentData().toInt());
}

void ExperimentWindow::chooseWay(Way way)
{
    // A changed index also calls updateButtons() through the box's signal, so the seed controls
    // follow the new way at once.
    wayBox_->setCurrentIndex(wayBox_->findData(static_cast<int>(way)));
}

// Changes the field alone. The experiment shown keeps its own seed_, so with the Independent way
// More runs refuses a different seed until Start begins a new experiment.
void ExperimentWindow::newSeed() { seedEdit_->setText(QString::number(seedFromEntropy())); }

std::int64_t ExperimentWindow::runsAsked() { return wholeNumber(*runsEdit_, "Runs (M)", maxRuns); }

std::int32_t ExperimentWindow::pointsAsked()
{
    // The cast loses nothing, as wholeNumber() has already held the value to the 32-bit limit.
    return static_cast<std::int32_t>(
        wholeNumber(*pointsEdit_, "Points per run (N)", std::numeric_limits<std::int32_t>::max()));
}

// Starts a new experiment in place of the one shown. The steps that can fail, from reading the
// fields to starting the thread, work on local objects, so an exception leaves the earlier
// statistics_ and worker_ in place.
void ExperimentWindow::startExperiment()
{
    if (running_)
        return;
    // Every field is read before anything changes.
    const std::int64_t runs = runsAsked();
    const std::int32_t points = pointsAsked();
    const Way way = wayChosen();
    // The seed field is read for independent runs only. With the other ways it may hold anything,
    // even text that is no number, and 0 is passed on.
    const std::uint64_t seed = way == Way::independent ? seedAsked() : 0;
    auto statistics = std::make_unique<ExperimentStatistics>(points);
    statistics->setWay(way,
                       way == Way::independent ? std::optional<std::uint64_t>(seed) : std::nullopt);
    // The callback does no work itself but posts takeResults() to the thread the window lives in,
    // where widgets and statistics_ may be touched. As the call is bound to the window, Qt drops
    // it if the window is destroyed first.
    auto worker = std::make_unique<ExperimentWorker>(points, way, seed, [this] {
        QMetaObject::invokeMethod(
            this, [this] { takeResults(); }, Qt::QueuedConnection);
    });
    // The experiment shown stays until the new one's thread runs.
    statistics->reserve(static_cast<std::size_t>(runs));
    startWorker(*worker, runs);
    // The earlier worker is destroyed by this assignment. running_ was false at the top, so its
    // last results have already been taken.
    worker_ = std::move(worker);
    statistics_ = std::move(statistics);
    way_ = way;
    seed_ = seed;
    elapsedBefore_ = 0;
    showRunning(runs);
}

// Adds a batch to the experiment shown, with the same worker and statistics. Points, way and seed
// must match that experiment, as its figures describe runs of one kind. A mismatch puts the focus
// on the control concerned and throws before anything is changed.
void ExperimentWindow::moreRuns()
{
    if (running_)
        return;
    const std::int64_t runs = runsAsked();
    const std::int32_t points = pointsAsked();
    if (!worker_ || !statistics_)
        throw Exception("There is no experiment to add runs to yet: press Start first");
    if (points != statistics_->points()) {
        pointsEdit_->setFocus(Qt::OtherFocusReason);
        pointsEdit_->selectAll();
        throw Exception("More runs adds runs of " + std::to_string(statistics_->points()) +
                        " points to the experiment shown; press Start for an experiment of " +
                        std::to_string(points) + " points a run");
    }
    if (wayChosen() != way_) {
        wayBox_->setFocus(Qt::OtherFocusReason);
        throw Exception(std::string("More runs adds runs drawn as the experiment shown draws "
                                    "them; press Start for an experiment drawn another way"));
    }
    // The seeds are compared for independent runs only; for the other ways seed_ is just 0.
    // seedAsked() can throw here too, when the field holds no valid seed.
    if (way_ == Way::independent && seedAsked() != seed_) {
        seedEdit_->setFocus(Qt::OtherFocusReason);
        seedEdit_->selectAll();
        throw Exception("More runs adds runs of seed " + std::to_string(seed_) +
                        " to the experiment shown; press Start for an experiment of another "
                        "seed");
    }
    statistics_->reserve(static_cast<std::size_t>(statistics_->runs() + runs));
    startWorker(*worker_, runs);
    // Carries the time over the batches. After a first batch of 3 s, a second one that has gone on
    // for 2 s shows 5.0 s; the pause between them is left out, because startWorker() starts clock_
    // again.
    elapsedBefore_ = elapsed_;
    showRunning(runs);
}

void ExperimentWindow::startWorker(ExperimentWorker &worker, std::int64_t runs)
{
    // Started before the thread, so that the time it takes to create the thread is part of the
    // elapsed time.
    clock_.start();
    try {
        worker.start(runs, std::chrono::milliseconds(histogram_->liveRepaintInterval()));
    } catch (const std::system_error &error) {
        // A tight limit on the address space or the processes leaves no thread to be had.
        throw Exception("Cannot start the experiment's thread: " + error.code().message());
    }
}

// Enters the running state once the worker has been started. runsBefore_ is the total at this
// moment, and the progress and the test for a full batch count from it: with 100 runs there and 50
// more asked for, the progress goes from 0 to 50. No result can come in earlier, since
// takeResults() needs running_ to be true.
void ExperimentWindow::showRunning(std::int64_t runs)
{
    runsAskedFor_ = runs;
    runsBefore_ = statistics_->runs();
    stoppedAfter_.reset();
    running_ = true;
    // Stop takes the focus before the button pressed is disabled, which would otherwise pass it
    // on down the chain first.
    if (start_->hasFocus() || more_->hasFocus()) {
        stop_->setEnabled(true);
        stop_->setFocus(Qt::OtherFocusReason);
    }
    updateButtons();
    // The cast is lossless, as wholeNumber() read the count as a 32-bit number.
    progress_->SetMax(static_cast<int>(runs));
    progress_->SetPosition(0);
    announcement_->announce(startedText(runs));
    showResults();
}

// Stops the worker and takes what it completed in the same call, without waiting for a posted
// notice. takeResults() calls finish() itself when it finds the runs ended, so the last test
// covers only the case where it did not. If the final run was completed just before the stop, the
// batch counts as done and not as stopped.
void ExperimentWindow::stopExperiment()
{
    if (!running_)
        return;
    worker_->stop();
    takeResults();
    if (running_)
        finish(true);
}

// Adds the runs completed since the last take to the statistics, in the order given. A notice
// still waiting in the event queue after the batch has ended finds running_ false and does
// nothing.
void ExperimentWindow::takeResults()
{
    if (!running_ || !worker_)
        return;
    ExperimentWorker::Taken taken = worker_->take();
    for (const std::int32_t inside : taken.inside)
        statistics_->add(inside);
    // Set before finish() is called, because the table drawn there shows this time and the rate
    // worked out from it.
    elapsed_ = elapsedBefore_ + clock_.nsecsElapsed();
    if (taken.ended) {
        // A batch is stopped when it has fewer new runs than were asked for: 70 of 100 is stopped,
        // 100 of 100 is done.
        finish(statistics_->runs() - runsBefore_ < runsAskedFor_);
        return;
    }
    // Showing goes over every run so far: the window takes at most a tenth of the time the
    // runs take, so that it costs them nothing worth saying on a machine with no core to spare.
    const qint64 wait = 9 * lastShowNanoseconds_ / 1000000 - sinceShown_.elapsed();
    // While the timer is pending, later arrivals only add to statistics_, and one redraw shows
    // them all when it fires.
    if (wait <= 0)
        showResults();
    else if (!showLater_.isActive())
        showLater_.start(static_cast<int>(wait));
}

// Ends a batch, completed or stopped. running_ goes first, since updateButtons() and showTable()
// read it, and the announcement comes last, when the window already shows the final figures.
void ExperimentWindow::finish(bool stopped)
{
    running_ = false;
    // Holds the total and not the batch: a second batch stopped at 30 runs after a first of 100
    // reads "stopped after 130 runs" in the table, while the announcement says that it stopped
    // after 30.
    if (stopped)
        stoppedAfter_ = statistics_->runs();
    // More runs has to be enabled before it can take the focus, and it takes it before
    // updateButtons() disables Stop, so that the focus does not wander off to another control.
    if (stop_->hasFocus()) {
        more_->setEnabled(true);
        more_->setFocus(Qt::OtherFocusReason);
    }
    updateButtons();
    showResults();
    announcement_->announce(endedText());
}

QString ExperimentWindow::startedText(std::int64_t runs) const
{
    const QString points = grouped(statistics_->points());
    // With no runs there yet, the sentence names the way they are drawn. A later batch keeps the
    // way, so its sentence gives the runs already there instead.
    if (runsBefore_ == 0) {
        QString way;
        for (const auto &[each, name] : wayNames)
            if (each == way_)
                way = QString::fromUtf8(name);
        // Replaces the box's general words with the actual seed, so that the sentence says how to
        // repeat the runs.
        if (way_ == Way::independent)
            way = QStringLiteral("Independent, with seed %1").arg(seed_);
        return QStringLiteral("Started %1 of %2 points each. %3.").arg(runsText(runs), points, way);
    }
    return QStringLiteral("Started %1 more of %2 points each, after %3.")
        .arg(runsText(runs), points, runsText(runsBefore_));
}

// Makes the sentence announced at the end of a batch. Without a completed run there are no
// statistics to quote, so it ends after saying so.
QString ExperimentWindow::endedText() const
{
    const std::optional<ExperimentSummary> summary = statistics_->summary();
    const QString ended = stoppedAfter_
        ? QStringLiteral("Stopped after %1.").arg(runsText(statistics_->runs() - runsBefore_))
        : QStringLiteral("Done: %1.").arg(runsText(statistics_->runs()));
    if (!summary)
        return ended + QStringLiteral(" No run was completed.");
    // A single run has a mean but no standard deviation, so the sentence then quotes only the
    // value from theory.
    const QString spread = summary->standardDeviation
        ? QStringLiteral("standard deviation %1 against %2 in theory")
              .arg(decimals(*summary->standardDeviation, 5),
                   decimals(summary->expectedStandardDeviation, 5))
        : QStringLiteral("no standard deviation of one run, %1 in theory")
              .arg(decimals(summary->expectedStandardDeviation, 5));
    // Worked out in double, since dividing the whole numbers would give 0 for any share below the
    // full count: 951 runs of 1,000 give 95.1.
    const double share =
        100.0 * static_cast<double>(summary->runsInBand) / static_cast<double>(summary->runs);
    return QStringLiteral("%1 %2 in all: mean %3, %4; %5 % in the 95 % band.")
        .arg(ended, runsText(summary->runs), decimals(summary->mean, 5), spread,
             decimals(share, 1));
}

// Sets the controls from running_, statistics_ and the way chosen, so it has to be called after a
// change to any of them. The fields for runs and points stay open during a run, because their
// values were read before it began.
void ExperimentWindow::updateButtons()
{
    start_->setEnabled(!running_);
    stop_->setEnabled(running_);
    more_->setEnabled(!running_ && statistics_ != nullptr);
    wayBox_->setEnabled(!running_);
    const bool seeded = wayChosen() == Way::independent;
    seedEdit_->setEnabled(!running_ && seeded);
    newSeed_->setEnabled(!running_ && seeded);
    showWayNote();
}

// Keeps the note in step with the experiment. It gets runs times points as the total drawn, so the
// note for carried-on runs changes by itself during a batch once the limit is passed.
void ExperimentWindow::showWayNote()
{
    // The experiment shown's way; before the first, the way chosen.
    const QString text = statistics_ != nullptr
        ? wayNoteText(way_, statistics_->runs() * statistics_->points())
        : wayNoteText(wayChosen(), 0);
    // showResults() comes here with each redraw. Setting the same text again would clear what a
    // reader has selected in the label.
    if (wayNote_->text() == text)
        return;
    wayNote_->setText(text);
    wayNote_->setAccessibleDescription(text);
}

// Redraws the charts, table, progress and note from statistics_ and times the work, which is what
// takeResults() spaces the redraws by. Before the first experiment it does no more than stop the
// timer.
void ExperimentWindow::showResults()
{
    showLater_.stop();
    if (statistics_ == nullptr)
        return;
    QElapsedTimer timer;
    timer.start();
    showHistogram();
    showRunningMean();
    showTable();
    progress_->SetPosition(static_cast<int>(statistics_->runs() - runsBefore_));
    showWayNote();
    lastShowNanoseconds_ = timer.nsecsElapsed();
    // Counted from the end of the redraw, so that the pause that follows is left whole for other
    // work.
    sinceShown_.start();
}

namespace {

// The labels' step on an axis of runs that reaches `most`: whole runs where the axis would
// choose fractions of one (up to ten runs), the axis' own choice beyond, which is whole there.
double wholeStepUpTo(double most) { return most <= 10.0 ? 1.0 : 0.0; }

} // namespace

// Fills the bars and the expected counts from one Histogram, so that both describe the same runs,
// then fits the axis and rewrites the description for assistive technology.
void ExperimentWindow::showHistogram()
{
    const Histogram histogram = statistics_->histogram(histogramBins);
    bars_->clear();
    expected_->Clear();
    std::vector<double> xs;
    std::vector<double> ys;
    for (const HistogramBin &bin : histogram.bins) {
        bars_->add(bin.low, bin.high, static_cast<double>(bin.runs));
        // The NaN after each pair breaks the line, so that each bin gets a level step of its own.
        // Bins from 3.0 to 3.1 and from 3.1 to 3.2 give the x values 3.0, 3.1, NaN, 3.1, 3.2, NaN.
        xs.insert(xs.end(), {bin.low, bin.high, std::nan("")});
        ys.insert(ys.end(), {bin.expectedRuns, bin.expectedRuns, std::nan("")});
    }
    expected_->addBlock(xs.data(), ys.data(), xs.size());
    // The tallest bar, or the expected curve's top, a tenth below the plot's top edge.
    double tallest = 0;
    // The expected runs count as well as the bars, as they may be the higher ones: bars up to 180
    // with 200 expected make the tallest 200 and the axis end at about 220.
    for (const HistogramBin &bin : histogram.bins)
        tallest = std::max({tallest, static_cast<double>(bin.runs), bin.expectedRuns});
    // Runs are counted whole: from 0, and to 1 while there are none.
    TChartAxis &runs = histogram_->LeftAxis();
    runs.SetAutomatic(false);
    runs.SetMinimum(0);
    runs.SetMaximum(tallest > 0 ? tallest * 1.1 : 1.0);
    // With 7 runs in the tallest bin the labels go up by 1; with 200 the step passed is 0, which
    // leaves the choice to the axis.
    runs.SetDesiredIncrement(wholeStepUpTo(tallest));
    const std::optional<ExperimentSummary> summary = statistics_->summary();
    QString description;
    if (!summary) {
        description = QStringLiteral("Histogram of the estimates: no runs yet.");
    } else {
        description =
            QStringLiteral("Histogram of %1 %2 of %3 points: mean %4, standard deviation %5.")
                .arg(summary->runs)
                .arg(summary->runs == 1 ? QStringLiteral("run") : QStringLiteral("runs"))
                .arg(summary->points)
                .arg(decimals(summary->mean, 5))
                .arg(summary->standardDeviation ? decimals(*summary->standardDeviation, 5)
                                                : QStringLiteral("none (one run)"));
    }
    histogram_->setAccessibleDescription(description);
}

// Fills the line and the band from the same points, so that at each number of runs drawn the mean
// can be read against the band for just that number.
void ExperimentWindow::showRunningMean()
{
    const std::vector<RunningMeanPoint> points = statistics_->runningMean(meanPoints);
    mean_->Clear();
    meanBand_->clear();
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const RunningMeanPoint &point : points) {
        xs.push_back(static_cast<double>(point.runs));
        ys.push_back(point.mean);
        meanBand_->add(static_cast<double>(point.runs), point.low, point.high);
    }
    mean_->addBlock(xs.data(), ys.data(), xs.size());
    // Runs are counted whole: from 0 to 1 while there are none, and no label between two runs.
    TChartAxis &runs = meanChart_->BottomAxis();
    runs.SetAutomatic(!points.empty());
    runs.SetMinimum(0);
    runs.SetMaximum(1);
    // The last point has the most runs and so sets the axis's reach. An empty vector has no last
    // element, so 1.0 is used in its place.
    runs.SetDesiredIncrement(
        wholeStepUpTo(points.empty() ? 1.0 : static_cast<double>(points.back().runs)));
    if (points.empty()) {
        meanChart_->setAccessibleDescription(QStringLiteral("Mean of the estimates: no runs yet."));
        return;
    }
    // There is a last point here, because the empty case has returned above.
    const RunningMeanPoint &last = points.back();
    meanChart_->setAccessibleDescription(
        QStringLiteral("Mean of the estimates after %1 runs: %2; 95 % of means of as many "
                       "independent runs lie from %3 to %4.")
            .arg(last.runs)
            .arg(decimals(last.mean, 5), decimals(last.low, 5), decimals(last.high, 5)));
}

// Gathers the wanted rows first and then writes only the texts that differ. The table's items are
// kept from one redraw to the next, so the selection and the current cell stay where the reader
// put them while runs arrive.
void ExperimentWindow::showTable()
{
    std::vector<std::pair<QString, QString>> rows;
    QString state = QStringLiteral("not started");
    // showRunning() clears stoppedAfter_, so a batch added after a stop reads "running". Once
    // finish() has set it, it wins over "done".
    if (stoppedAfter_)
        state = QStringLiteral("stopped after %1").arg(runsText(*stoppedAfter_));
    else if (running_)
        state = QStringLiteral("running");
    else if (statistics_ != nullptr)
        state = QStringLiteral("done");
    rows.emplace_back(QStringLiteral("state"), state);
    const std::optional<ExperimentSummary> summary =
        statistics_ ? statistics_->summary() : std::nullopt;
    rows.emplace_back(QStringLiteral("runs done"), grouped(statistics_ ? statistics_->runs() : 0));
    if (statistics_ != nullptr) {
        // How the runs are drawn, near the top rather than last as the summary has it: the
        // summary's words, a seed as the field shows it.
        rows.emplace_back(
            QStringLiteral("runs drawn"),
            QString::fromUtf8(runWayKey(way_).data(), runWayKey(way_).size()).replace(u'_', u' '));
        if (way_ == Way::independent)
            rows.emplace_back(QStringLiteral("seed"), QString::number(seed_));
    }
    if (summary) {
        for (const SummaryField &field : summaryFields(*summary)) {
            const std::string_view key = field.key;
            // Left out because the rows above already show the runs, the way and the seed in this
            // window's own form; they would otherwise appear twice.
            if (key == "runs" || key == "way" || key == "seed")
                continue;
            rows.emplace_back(statisticLabel(field), statisticValue(field.value));
        }
        rows.emplace_back(QStringLiteral("elapsed time"), elapsedText(elapsed_));
        // Time and points both cover all batches of the experiment, so the rate is an average over
        // the whole: 10,000,000 points in 0.5 s give 20.0 million. A time of 0 gives "none" in
        // place of a division by zero.
        const double seconds = static_cast<double>(elapsed_) / 1e9;
        rows.emplace_back(QStringLiteral("points a second"),
                          seconds > 0
                              ? rateText(static_cast<double>(summary->totalPoints) / seconds)
                              : QStringLiteral("none"));
    }
    // Rows past the new count are removed with their items, as happens when a new experiment has
    // no statistics yet and the table shrinks to its first few rows.
    table_->setRowCount(static_cast<int>(rows.size()));
    bool currentChanged = false;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        // The row's hidden header is what assistive technology reads as a cell's row: the
        // statistic, not a row number.
        QTableWidgetItem *header = table_->verticalHeaderItem(row);
        // A row new to the table has no header item. The table takes ownership of the one it is
        // given, so nothing here deletes it.
        if (header == nullptr) {
            header = new QTableWidgetItem;
            table_->setVerticalHeaderItem(row, header);
        }
        if (header->text() != rows[row].first)
            header->setText(rows[row].first);
        for (int column = 0; column < 2; ++column) {
            const QString &text = column == 0 ? rows[row].first : rows[row].second;
            QTableWidgetItem *item = table_->item(row, column);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                table_->setItem(row, column, item);
            }
            if (item->text() != text) {
                item->setText(text);
                // Only noted here and told once at the end, when the whole table is up to date, so
                // that a screen reader does not meet a half-written one.
                currentChanged = currentChanged || item == table_->currentItem();
            }
        }
    }
    table_->resizeColumnToContents(0);
    // Every value whole beside its statistic, "stopped after 2,000,000 runs" included.
    const QFontMetrics metrics(table_->font());
    int widest = metrics.horizontalAdvance(QStringLiteral("stopped after 2,000,000 runs"));
    for (const auto &row : rows)
        widest = std::max(widest, metrics.horizontalAdvance(row.second));
    // The room a cell needs beside its text: the style's margin on both sides and the width of one
    // M to spare.
    const int cellPadding = 2 * table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) +
        metrics.horizontalAdvance(QLatin1Char('M'));
    // Room for the scroll bar is included even while it is hidden, so that its arrival does not
    // cover the values. A first column of 150, a value of 180, padding of 20, frames of 2 in all
    // and a scroll bar of 15 make 367; a smaller sum than 300 leaves the width at 300.
    table_->setMinimumWidth(std::max(300,
                                     table_->columnWidth(0) + widest + cellPadding +
                                         2 * table_->frameWidth() +
                                         table_->verticalScrollBar()->sizeHint().width()));
    if (currentChanged)
        tellCurrentCellChanged();
}

// Finds what assistive technology knows the current cell by. It gives null when there is no
// current cell, when the table does not have the focus or when no accessible table is to be had,
// so callers must test the result.
QAccessibleInterface *ExperimentWindow::currentCellAccessible() const
{
    const QTableWidgetItem *current = table_->currentItem();
    if (current == nullptr || !table_->hasFocus())
        return nullptr;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(table_);
    QAccessibleTableInterface *cells = table != nullptr ? table->tableInterface() : nullptr;
    return cells != nullptr ? cells->cellAt(current->row(), current->column()) : nullptr;
}

// Says that the focus is on the current cell and not just on the table. The event is sent for the
// table, with the cell named by its number among the table's children.
void ExperimentWindow::tellCellFocused()
{
    QAccessibleInterface *cell = currentCellAccessible();
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(table_);
    if (cell == nullptr || table == nullptr)
        return;
    QAccessibleEvent focused(table_, QAccessible::Focus);
    focused.setChild(table->indexOfChild(cell));
    QAccessible::updateAccessibility(&focused);
}

void ExperimentWindow::tellCurrentCellChanged()
{
    // Qt tells of a cell's new text only as a change of the table's data, which screen readers
    // do not read out; the cell's name, changed, is read where the focus is.
    QAccessibleInterface *cell = currentCellAccessible();
    if (cell == nullptr)
        return;
    // A table cell is no widget or QObject of its own, so the event is made from its accessible
    // interface.
    QAccessibleEvent named(cell, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

// Looks a value up by the words in the first column, such as "runs done", which must match what
// showTable() writes there exactly. A label that is not in the table gives an empty string.
QString ExperimentWindow::tableValue(const QString &label) const
{
    for (int row = 0; row < table_->rowCount(); ++row)
        if (table_->item(row, 0) != nullptr && table_->item(row, 0)->text() == label)
            return table_->item(row, 1)->text();
    return {};
}

// The same file without progress: the callback always says to go on, so the result is never the
// empty array that stands for a cancelled save.
QByteArray ExperimentWindow::dataCsv() const
{
    return dataCsv([](double) { return true; });
}

// Writes the file's rows block by block and reports the share done to `more` after each one. When
// `more` returns false the result is an empty array, not a shortened file. Before the first
// experiment the header alone comes back, without a call to `more`.
QByteArray ExperimentWindow::dataCsv(const std::function<bool(double)> &more) const
{
    QByteArray out(runResultsCsvHeader);
    if (statistics_ == nullptr)
        return out;
    // The runs there when the save began, read by place: runs that complete while the progress
    // lets events through may move the counts, and come after.
    const std::size_t runs = statistics_->insideCounts().size();
    const std::int32_t points = statistics_->points();
    constexpr std::size_t block = 1 << 16;
    for (std::size_t from = 0; from < runs; from += block) {
        // The last block is cut to what is left: 100,000 runs make blocks ending at 65,536 and
        // 100,000, reported as about 0.655 and then 1.
        const std::size_t to = std::min(runs, from + block);
        for (std::size_t i = from; i < to; ++i)
            out.append(QByteArray::fromStdString(runResultCsvRow(
                static_cast<std::int64_t>(i + 1), points, statistics_->insideCounts()[i])));
        if (!more(static_cast<double>(to) / static_cast<double>(runs)))
            return {};
    }
    return out;
}

QByteArray ExperimentWindow::summaryCsv() const
{
    const auto summary = statistics_ ? statistics_->summary() : std::nullopt;
    if (!summary)
        throw Exception("There is nothing to save yet: the experiment has no runs");
    return QByteArray::fromStdString(summaryCsvHeader() + summaryCsvRow(*summary));
}

QByteArray ExperimentWindow::summaryJson() const
{
    const auto summary = statistics_ ? statistics_->summary() : std::nullopt;
    if (!summary)
        throw Exception("There is nothing to save yet: the experiment has no runs");
    // The leading colons reach the free function, which the member of the same name would
    // otherwise hide.
    return QByteArray::fromStdString(::summaryJson(*summary));
}

// The chart whose menu is open comes first, since a menu can be opened on a chart without the
// focus being there. Otherwise it is the running mean if that has the focus, and the histogram in
// all other cases, for example with the focus in the table.
TChart &ExperimentWindow::pictureChart() const
{
    if (menuChart_ != nullptr)
        return *menuChart_;
    return meanChart_->hasFocus() ? *meanChart_ : *histogram_;
}

// Passes the same folder_ for all save commands, while each command hands in a filter variable of
// its own.
SaveAnswer ExperimentWindow::ask(const QString &caption, const QStringList &filters,
                                 QString &lastFilter, const QString &baseName)
{
    return askRemembering(ask_, this, caption, filters, lastFilter, folder_, baseName);
}

// The image is finished before the clipboard is touched, so a failed drawing leaves what was
// copied before.
void ExperimentWindow::copyPicture()
{
    runWithMemoryErrorsAsExceptions([this] {
        QImage image;
        try {
            image = chartImage(pictureChart());
        } catch (const Exception &error) {
            throw Exception("Cannot copy the picture: " + error.Message());
        }
        QGuiApplication::clipboard()->setImage(image);
    });
}

void ExperimentWindow::savePicture()
{
    runWithMemoryErrorsAsExceptions([this] {
        // Chosen before the dialog opens, because the answer depends on the focus and the open
        // menu, and both can change while the dialog is up.
        TChart &chart = pictureChart();
        const SaveAnswer answer =
            ask(QStringLiteral("Save Picture As"), pictureFilters(), pictureFilter_,
                &chart == meanChart_ ? QStringLiteral("mean") : QStringLiteral("histogram"));
        if (answer.fileName.isEmpty())
            return;
        const PictureTarget target = pictureTarget(answer);
        QByteArray contents;
        try {
            // The whole picture is made in memory before saveFile() is called, so a drawing that
            // fails writes no file and is reported with the name it was meant for.
            contents = chartPictureFile(chart, target.format, target.pngScale);
        } catch (const Exception &error) {
            throw cannotSave(target.fileName, QString::fromStdString(error.Message()));
        }
        saveFile(*this, target.fileName, contents);
    });
}

void ExperimentWindow::saveData()
{
    runWithMemoryErrorsAsExceptions([this] {
        const QStringList filters{QStringLiteral("CSV, one row per run (*.csv)")};
        const SaveAnswer answer =
            ask(QStringLiteral("Save Data As"), filters, dataFilter_, QStringLiteral("runs"));
        if (answer.fileName.isEmpty())
            return;
        const QString fileName = savedFileName(answer);
        // Millions of runs take seconds: their progress shows, and Cancel saves nothing.
        SaveProgress progress(*this, QStringLiteral("Save Data"),
                              QStringLiteral("Saving the runs as \u201c%1\u201d\u2026")
                                  .arg(QFileInfo(fileName).fileName()),
                              progressDelay_);
        // The answer of each step() goes back to dataCsv() as its permission to go on, so a cancel
        // takes effect at the end of the current block of 65,536 runs.
        const QByteArray contents =
            dataCsv([&progress](double done) { return progress.step(done); });
        // Empty means cancelled: the header is in the array otherwise, even for an experiment
        // without runs.
        if (contents.isEmpty())
            return;
        saveFile(*this, fileName, contents);
    });
}

void ExperimentWindow::saveSummary()
{
    runWithMemoryErrorsAsExceptions([this] {
        // Made before the dialog opens, so that an experiment without runs is reported at once and
        // not after a name has been chosen.
        const QByteArray csv = summaryCsv();
        const QStringList filters{QStringLiteral("CSV (*.csv)"), QStringLiteral("JSON (*.json)")};
        const SaveAnswer answer = ask(QStringLiteral("Save Summary As"), filters, summaryFilter_,
                                      QStringLiteral("summary"));
        if (answer.fileName.isEmpty())
            return;
        const QString fileName = savedFileName(answer);
        // The suffix of the final name decides the format, not the filter picked in the dialog,
        // and capitals make no difference: Result.JSON is saved as JSON. Any other suffix is
        // refused before a file is written.
        const QString suffix = QFileInfo(fileName).suffix().toLower();
        if (suffix == QLatin1String("csv"))
            saveFile(*this, fileName, csv);
        else if (suffix == QLatin1String("json"))
            saveFile(*this, fileName, summaryJson());
        else
            throw cannotSave(fileName,
                             QStringLiteral("a summary is saved as CSV or JSON; give the "
                                            "name the suffix .csv or .json"));
    });
}
