#include "main/Unit1.h"

#include "EstimationRun.h"
#include "Exception.h"
#include "controls/ControlAlignment.h"
#include "controls/DesignFont.h"
#include "controls/FocusRing.h"
#include "controls/GroupedNumber.h"
#include "controls/KeyboardConventions.h"
#include "controls/SlotBoundary.h"
#include "controls/WindowZoom.h"
#include "convergence/ConvergenceWindow.h"
#include "experiment/ExperimentWindow.h"
#include "main/KeptChoices.h"
#include "main/ResultAnnouncement.h"
#include "main/ScreenFit.h"
#include "main/SquareAndCircle.h"
#include "main/WindowAccessibility.h"
#include "run/FormWindow.h"
#include "run/ResultLanguageChoice.h"
#include "run/RunPacing.h"
#include "run/RunWatching.h"
#include "run/WatchingAnnouncement.h"
#include "saving/WindowSaving.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

TForm1 *Form1 = nullptr;

namespace {

// A coordinate as it is said: three decimals, a minus sign where it is negative.
QString spokenCoordinate(double value)
{
    QString text = QString::number(value, 'f', 3);
    if (text.startsWith(u'-'))
        text.replace(0, 1, QChar(0x2212));
    return text;
}

class RunInProgress {
public:
    RunInProgress(WindowRuns &runs, RunPacing &pacing) : runs_(runs), pacing_(pacing)
    {
        runs_.runBegan();
    }
    ~RunInProgress()
    {
        if (runs_.runEnded())
            pacing_.runsEnded();
    }
    RunInProgress(const RunInProgress &) = delete;
    RunInProgress &operator=(const RunInProgress &) = delete;

private:
    WindowRuns &runs_;
    RunPacing &pacing_;
};

// Restates the chart's contents for assistive technology when a run ends, whether it
// finished or raised an error half way.
class DescribeChartAfterwards {
public:
    explicit DescribeChartAfterwards(TForm1 &form) : form_(form) {}
    ~DescribeChartAfterwards()
    {
        try {
            form_.describeChart();
        } catch (...) {
            // Out of memory while unwinding: the description of the run before stays.
        }
    }
    DescribeChartAfterwards(const DescribeChartAfterwards &) = delete;
    DescribeChartAfterwards &operator=(const DescribeChartAfterwards &) = delete;

private:
    TForm1 &form_;
};

// Where the design puts a control, kept with it for drawing the design at another scale.
constexpr char designGeometry[] = "designGeometry";

template <class Control>
Control *designed(Control *control, const char *name, int left, int top, int width, int height)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    control->setProperty(designGeometry, QRect(left, top, width, height));
    return control;
}

int scaled(int length, double scale) { return static_cast<int>(std::lround(length * scale)); }

QRect scaled(const QRect &r, double scale)
{
    return {scaled(r.x(), scale), scaled(r.y(), scale), scaled(r.width(), scale),
            scaled(r.height(), scale)};
}

// The design's client size.
constexpr QSize designSize(947, 723);

} // namespace

TForm1::TForm1(QWidget *owner)
    : QWidget(owner, Qt::Window) // owned by `owner`, yet a window of its own
{
    // Before any control exists: Qt keeps the first interface it made for an object.
    installWindowAccessibility();
    createControls();
    createCommands();
    FormCreate(this);
    describeChart();
}

TForm1::~TForm1() = default;

void TForm1::FitToScreen()
{
    QScreen *display = screen();
    if (display == nullptr)
        return;
    const WindowPlacement fitted = fitToArea({pos(), designSize}, expectedFrame(*this),
                                             display->availableGeometry(), zoom_->level());
    setScale(fitted.scale);
    // Rounded to the design's proportions, the scaled size may be a pixel more than the room.
    resize(size().boundedTo(fitted.clientSize));
    move(fitted.frameTopLeft);
}

void TForm1::KeepChoices()
{
    choices_ = std::make_unique<KeptChoices>();
    const int speed = choices_->number(QStringLiteral("speed"), RunPacing::fullSpeed);
    if (watching_->speedAction(speed) != nullptr)
        pacing_->setSpeed(speed);
    watching_->keepRoundAction()->setChecked(
        choices_->flag(QStringLiteral("keepCircleRound"), false));
    watching_->readoutAction()->setChecked(choices_->flag(QStringLiteral("readout"), true));
    zoom_->setLevel(choices_->fraction(QStringLiteral("zoom/main"), 1.0));
    language_->setLanguage(choices_->text(QStringLiteral("language"), QStringLiteral("ko")));
    language_->setChosen(
        [this](const QString &language) { choices_->keep(QStringLiteral("language"), language); });

    for (int offered : RunWatching::speeds())
        connect(watching_->speedAction(offered), &QAction::triggered, this,
                [this, offered] { choices_->keep(QStringLiteral("speed"), offered); });
    connect(watching_->keepRoundAction(), &QAction::triggered, this,
            [this](bool on) { choices_->keep(QStringLiteral("keepCircleRound"), on); });
    connect(watching_->readoutAction(), &QAction::triggered, this,
            [this](bool on) { choices_->keep(QStringLiteral("readout"), on); });
    zoom_->setChosen([this](double level) { choices_->keep(QStringLiteral("zoom/main"), level); });
    if (convergenceWindow_ != nullptr)
        keepZoomOf(convergenceWindow_->zoom(), QStringLiteral("zoom/convergence"));
    for (ExperimentWindow *experiment : experimentWindows())
        keepZoomOf(experiment->zoom(), QStringLiteral("zoom/experiment"));
}

void TForm1::keepZoomOf(WindowZoom &zoom, const QString &key)
{
    if (choices_ == nullptr)
        return;
    zoom.setLevel(choices_->fraction(key, 1.0));
    zoom.setChosen([this, key](double level) { choices_->keep(key, level); });
}

void TForm1::zoomTo(double level)
{
    QScreen *display = screen();
    if (display == nullptr)
        return setScale(level);
    const QRect available = display->availableGeometry();
    const QMargins frame = windowHandle() != nullptr && isVisible() ? windowHandle()->frameMargins()
                                                                    : expectedFrame(*this);
    const WindowPlacement fitted =
        fitToArea({frameGeometry().topLeft(), designSize}, frame, available, level);
    setScale(fitted.scale);
    resize(size().boundedTo(fitted.clientSize));
    move(fitted.frameTopLeft);
}

void TForm1::setScale(double scale)
{
    scale_ = scale;
    QFont font = designFont(screen() != nullptr ? screen()->logicalDotsPerInchY() : 96);
    const QFont chartFont = font;
    font.setPixelSize(std::max(1, scaled(font.pixelSize(), scale)));
    setFont(font);
    // The chart scales its own text: it keeps the design's font.
    Chart1->setFont(scale == 1.0 ? QFont() : chartFont);
    Chart1->setScale(scale);
    for (QWidget *control : findChildren<QWidget *>()) {
        const QVariant design = control->property(designGeometry);
        if (design.isValid())
            control->setGeometry(scaled(design.toRect(), scale));
    }
    Label1->resize(std::max(Label1->width(), Label1->sizeHint().width()), Label1->height());
    resize(scaled(QRect(QPoint(), designSize), scale).size());
    Realign(this);
    FormResize(this);
}

void TForm1::setEventPass(std::function<void()> pass) { eventPass_ = std::move(pass); }

void TForm1::eventPass() const
{
    if (eventPass_) {
        eventPass_();
        return;
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TForm1::createControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    move(192, 107);
    resize(947, 723);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFont(designFont(screen() != nullptr ? screen()->logicalDotsPerInchY() : 96));

    Panel1 = designed(new TPanel(this), "Panel1", 0, 0, 257, 723);
    SetAlign(Panel1, alLeft);
    Panel1->SetCaption("Panel1");

    Label1 = designed(new TLabel(QStringLiteral("Number of Random #"), Panel1), "Label1", 16, 488,
                      102, 13);
    // A label sizes itself to its text; where the stand-in font is wider than the designed one,
    // the label grows rather than cut its text off.
    Label1->resize(std::max(Label1->width(), Label1->sizeHint().width()), Label1->height());

    btnRun = designed(new TButton(QStringLiteral("Run"), Panel1), "btnRun", 16, 552, 105, 33);
    // A focused push button is pressed by Enter as well as by Space; being no default button, it
    // is not pressed by Enter elsewhere in the window.
    pressWithEnterWhenFocused(*btnRun);
    connect(btnRun, &QPushButton::clicked, this, atSlotBoundary(this, [this] {
                if (pacing_->waiting())
                    pacing_->holdClick();
                else
                    runClicked();
            }));

    edtNumbers =
        designed(new TEdit(QStringLiteral("1000"), Panel1), "edtNumbers", 16, 512, 137, 21);
    edtNumbers->setMaxLength(std::numeric_limits<int>::max());

    Memo1 = designed(new TMemo(Panel1), "Memo1", 1, 1, 255, 424);
    SetAlign(Memo1, alTop);
    Memo1->setPlainText(QStringLiteral("Result..."));

    ProgressBar1 = designed(new TProgressBar(Panel1), "ProgressBar1", 1, 689, 255, 33);
    SetAlign(ProgressBar1, alBottom);

    Panel2 = designed(new TPanel(this), "Panel2", 257, 0, 690, 723);
    SetAlign(Panel2, alClient);
    Panel2->SetCaption("Panel2");

    Chart1 = designed(new TChart(Panel2), "Chart1", 1, 1, 688, 721);
    SetAlign(Chart1, alClient);
    Series1 = new TChartShape(Chart1);
    Series2 = new TChartShape(Chart1);
    Series3 = new TPointSeries(Chart1);
    designChart();

    nameForAssistiveTechnology();

    setTabOrder(btnRun, edtNumbers);
    setTabOrder(edtNumbers, Memo1);
    // The first control in tab order has the focus when the window first shows.
    btnRun->setFocus();

    Realign(this);
}

void TForm1::nameForAssistiveTechnology()
{
    announcement_ = new ResultAnnouncement(*this);

    // The label names the count box; the button and the label are named by their captions.
    Label1->setBuddy(edtNumbers);
    Memo1->setAccessibleName(QStringLiteral("Results"));
    ProgressBar1->setAccessibleName(QStringLiteral("Run progress"));
    Chart1->setAccessibleName(QStringLiteral("Chart"));
    Panel1->setAccessibleName(QStringLiteral("Estimation"));
    Panel2->setAccessibleName(QStringLiteral("Chart area"));
}

QString TForm1::chartDescription() const
{
    QStringList title;
    const TStrings &lines = Chart1->Title().Text();
    for (int i = 0; i < lines.Count(); ++i)
        title.append(QString::fromStdString(lines[i]));

    // No count of the points while they come: the chart's numbers would be stale or cost a pass
    // over millions of points a few times a second.
    if (!runs_.chartResult() && runs_.inProgress() > 0 && watched_.progressOnly)
        return title.join(u' ') +
            QStringLiteral(": a run of %1 points in progress, at point %2.")
                .arg(watched_.of)
                .arg(watched_.point);
    const int points = runs_.chartResult() ? runs_.chartResult()->points : Series3->Count();
    if (points == 0)
        return title.join(u' ') + QStringLiteral(": no points.");
    // Counted only where no finished run's numbers hold for the chart: at start, after a run
    // that failed half way or one that another run interrupted. The colour of the points
    // inside is the run's.
    const int insideCount =
        runs_.chartResult() ? runs_.chartResult()->inside : Series3->countWithColour(insideColour);
    if (points == 1)
        return title.join(u' ') +
            (insideCount == 1 ? QStringLiteral(": 1 point, inside the circle.")
                              : QStringLiteral(": 1 point, outside the circle."));
    return title.join(u' ') +
        QStringLiteral(": %1 points, %2 of them inside the circle.").arg(points).arg(insideCount);
}

void TForm1::describeChart() { describeWatching(); }

void TForm1::createCommands()
{
    saving_ = new WindowSaving(*this, *Chart1, *Memo1, runs_.records());
    convergenceAction_ = new QAction(QStringLiteral("Convergence"), this);
    convergenceAction_->setObjectName(QStringLiteral("showConvergence"));
    convergenceAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    convergenceAction_->setShortcutContext(Qt::WindowShortcut);
    convergenceAction_->setShortcutVisibleInContextMenu(true);
    addAction(convergenceAction_);
    connect(convergenceAction_, &QAction::triggered, this,
            atSlotBoundary(this, &TForm1::showConvergence));
    saving_->addToChartMenu(convergenceAction_);
    experimentAction_ = new QAction(QStringLiteral("Experiment\u2026"), this);
    experimentAction_->setObjectName(QStringLiteral("showExperiment"));
    experimentAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    experimentAction_->setShortcutContext(Qt::WindowShortcut);
    experimentAction_->setShortcutVisibleInContextMenu(true);
    addAction(experimentAction_);
    connect(experimentAction_, &QAction::triggered, this,
            atSlotBoundary(this, &TForm1::showExperiment));
    saving_->addToChartMenu(experimentAction_);
    newExperimentAction_ = new QAction(QStringLiteral("New Experiment Window"), this);
    newExperimentAction_->setObjectName(QStringLiteral("newExperiment"));
    newExperimentAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    newExperimentAction_->setShortcutContext(Qt::WindowShortcut);
    newExperimentAction_->setShortcutVisibleInContextMenu(true);
    addAction(newExperimentAction_);
    connect(newExperimentAction_, &QAction::triggered, this, atSlotBoundary(this, [this] {
                ExperimentWindow &window = newExperimentWindow();
                window.show();
                window.raise();
                window.activateWindow();
            }));
    saving_->addToChartMenu(newExperimentAction_);
    zoom_ = new WindowZoom(*this, [this](double level) { zoomTo(level); });
    saving_->addChartMenuSection([this](QMenu &menu) { zoom_->addTo(menu); });
    pacing_ = std::make_unique<RunPacing>([this] { eventPass(); });
    watching_ = new RunWatching(*this, *pacing_, *Chart1);
    watchingSaid_ = new WatchingAnnouncement(*this);
    paceSaid_ = {pacing_->paused(), pacing_->speed()};
    saving_->addChartMenuSection([this](QMenu &menu) { watching_->addTo(menu); });
    language_ = new ResultLanguageChoice(*this);
    saving_->addChartMenuSection([this](QMenu &menu) {
        menu.addSeparator();
        language_->addTo(menu);
    });
    connect(watching_->readoutAction(), &QAction::toggled, this, [this] { describeWatching(); });
    pacing_->setChanged([this] {
        watching_->showState();
        sayPace();
        if (pacing_->speed() != RunPacing::fullSpeed && pacing_->speed() <= slowestUnmarkedSpeed)
            return describeWatching();
        // Marks only at the slow paces; at full speed the run looks as it always has.
        if (!pacing_->paused())
            clearMarks();
        describeWatching();
    });
    openContextMenusWithShiftF10(*this);
    letWindowKeysWin(*this);
    openContextMenuWithKey(*this, *Chart1, chartMenuKey);
    // Run's one-pixel outline and the result list's frame show the focus at less than 3:1; a
    // ring beside them, drawn over the window, changes none of the design's controls.
    new FocusRing(*this);
}

void TForm1::runClicked()
{
    const DescribeChartAfterwards describe(*this);
    btnRunClick(btnRun);
}

void TForm1::startHeldRuns(int clicks)
{
    // Posted, so that the pass handles them as it handles a click: an error goes to its box
    // and the run that made the pass goes on.
    for (int i = 0; i < clicks; ++i)
        QMetaObject::invokeMethod(
            this, [this] { runClicked(); }, Qt::QueuedConnection);
}

void TForm1::pointWatched(int point, int of, double x, double y, bool inside)
{
    watched_.point = point;
    watched_.of = of;
    watched_.progressOnly = false;
    watched_.x = x;
    watched_.y = y;
    watched_.inside = inside;
    const int speed = pacing_->speed();
    if (pacing_->paused() || (speed != RunPacing::fullSpeed && speed <= slowestUnmarkedSpeed)) {
        if (watched_.newest.size() == newestMarked)
            watched_.newest.erase(watched_.newest.begin());
        watched_.newest.emplace_back(x, y);
        Chart1->setMarkedValues(watched_.newest);
    }
    // Each step's point is said; the last of a burst when they come faster than can be heard.
    if (pacing_->paused())
        watchingSaid_->say(QStringLiteral("Point %1: (%2, %3), %4")
                               .arg(point)
                               .arg(spokenCoordinate(x), spokenCoordinate(y),
                                    inside ? QStringLiteral("inside") : QStringLiteral("outside")));
    // A screen reader hears of the newest point a few times a second at most, and at once
    // while stepping.
    const std::int64_t now = pacing_->clock().nanoseconds();
    if (pacing_->paused() || now - watched_.describedAt >= 250'000'000) {
        watched_.describedAt = now;
        describeWatching();
    }
}

void TForm1::pointsCleared() { watched_.clear(); }

void TForm1::runAt(int point, int of)
{
    // A paced run's points are watched one by one.
    if (pacing_->active())
        return;
    watched_.point = point;
    watched_.of = of;
    watched_.progressOnly = true;
    const std::int64_t now = pacing_->clock().nanoseconds();
    if (now - watched_.describedAt >= 250'000'000) {
        watched_.describedAt = now;
        describeWatching();
    }
}

void TForm1::clearMarks()
{
    watched_.newest.clear();
    Chart1->setMarkedValues({});
}

QString TForm1::watchDescription() const
{
    QString pace;
    if (pacing_->paused())
        pace = QStringLiteral("Paused");
    else if (pacing_->speed() == RunPacing::fullSpeed)
        pace = QStringLiteral("As fast as possible");
    else
        pace = QStringLiteral("%1 points a second").arg(groupedNumber(pacing_->speed()));
    if (runs_.inProgress() == 0 || watched_.point == 0 || watched_.progressOnly)
        return pacing_->paused() || pacing_->speed() != RunPacing::fullSpeed ? pace + u'.'
                                                                             : QString();
    QString described = pace +
        QStringLiteral(" at point %1 of %2; newest point (%3, %4), %5.")
            .arg(watched_.point)
            .arg(watched_.of)
            .arg(watched_.x, 0, 'f', 5)
            .arg(watched_.y, 0, 'f', 5)
            .arg(watched_.inside ? QStringLiteral("inside") : QStringLiteral("outside"));
    // What the readout shows, told as well.
    if (readoutShown())
        described += QStringLiteral(" %1 inside so far; estimate %2.")
                         .arg(groupedNumber(runs_.convergence().insideSoFar()), runningEstimate());
    return described;
}

bool TForm1::readoutShown() const
{
    return watching_->readoutAction()->isChecked() && runs_.inProgress() > 0 &&
        watched_.point > 0 && (pacing_->paused() || pacing_->speed() != RunPacing::fullSpeed);
}

QString TForm1::runningEstimate() const
{
    return QString::number(4.0 * runs_.convergence().insideSoFar() / std::max(1, watched_.point),
                           'f', 5);
}

QString TForm1::readoutText() const
{
    if (!readoutShown())
        return {};
    const QString pace = pacing_->paused()
        ? QStringLiteral("Paused")
        : QStringLiteral("%1 points a second").arg(groupedNumber(pacing_->speed()));
    return QStringLiteral("Points: %1 of %2\nInside: %3\nEstimate 4\u00b7k/n: %4\n%5")
        .arg(groupedNumber(watched_.point), groupedNumber(watched_.of),
             groupedNumber(runs_.convergence().insideSoFar()), runningEstimate(), pace);
}

const ResultAnnouncement &TForm1::WatchingAnnounced() const
{
    return watchingSaid_->announcement();
}

void TForm1::sayPace()
{
    const std::pair<bool, int> pace{pacing_->paused(), pacing_->speed()};
    if (pace == paceSaid_)
        return;
    const bool resumed = paceSaid_.first && !pace.first;
    paceSaid_ = pace;
    const QString speed = pace.second == RunPacing::fullSpeed
        ? QStringLiteral("As fast as possible")
        : QStringLiteral("%1 points a second").arg(groupedNumber(pace.second));
    const bool running = runs_.inProgress() > 0 && watched_.point > 0;
    const QString at = running
        ? QStringLiteral(" at point %1 of %2").arg(watched_.point).arg(watched_.of)
        : QString();
    if (pace.first)
        watchingSaid_->say(QStringLiteral("Paused") + at);
    else if (resumed)
        watchingSaid_->say(QStringLiteral("Resumed") + at + QStringLiteral(", ") +
                           speed.left(1).toLower() + speed.mid(1));
    else
        watchingSaid_->say(speed);
}

void TForm1::describeWatching()
{
    Chart1->setOverlayText(readoutText());
    const QString watching = watchDescription();
    Chart1->setAccessibleDescription(watching.isEmpty() ? chartDescription()
                                                        : chartDescription() + u' ' + watching);
}

void TForm1::showExperiment()
{
    ExperimentWindow *window = experimentWindow();
    if (window == nullptr)
        window = &newExperimentWindow();
    window->show();
    window->raise();
    window->activateWindow();
}

ExperimentWindow &TForm1::newExperimentWindow(const ExperimentWindow *from)
{
    ++experimentsMade_;
    const QString title = experimentsMade_ == 1
        ? QStringLiteral("Experiment")
        : QStringLiteral("Experiment %1").arg(experimentsMade_);
    // The window reads the count box once, as its first N; it never reaches back.
    auto *window =
        new ExperimentWindow(this, from ? from->pointsEdit()->text() : edtNumbers->text(), title);
    keepZoomOf(window->zoom(), QStringLiteral("zoom/experiment"));
    openBeside(*window, *this);
    if (from != nullptr)
        window->runsEdit()->setText(from->runsEdit()->text());
    // A little down and right of the window it came from, or of the one used last, rather than
    // over it, as far as the screen has room.
    if (const ExperimentWindow *earlier = from != nullptr ? from : experimentWindow()) {
        const QRect room = earlier->screen()->availableGeometry();
        const QPoint at = earlier->pos() + QPoint(48, 48);
        window->move(
            std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - window->width())),
            std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - window->height())));
    }
    window->setOpenNewWindow([this](const ExperimentWindow &asking) {
        ExperimentWindow &made = newExperimentWindow(&asking);
        made.show();
        made.raise();
        made.activateWindow();
    });
    window->installEventFilter(this);
    experiments_.emplace_back(window);
    return *window;
}

ExperimentWindow *TForm1::experimentWindow() const
{
    for (auto it = experiments_.rbegin(); it != experiments_.rend(); ++it)
        if (!it->isNull())
            return it->data();
    return nullptr;
}

std::vector<ExperimentWindow *> TForm1::experimentWindows() const
{
    std::vector<ExperimentWindow *> windows;
    for (const QPointer<ExperimentWindow> &window : experiments_)
        if (!window.isNull())
            windows.push_back(window.data());
    return windows;
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    const auto found =
        std::find_if(experiments_.begin(), experiments_.end(),
                     [&](const QPointer<ExperimentWindow> &window) { return window == watched; });
    if (found == experiments_.end())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::WindowActivate) {
        // Used last: the one Ctrl+E brings up.
        const QPointer<ExperimentWindow> window = *found;
        experiments_.erase(found);
        experiments_.push_back(window);
    } else if (event->type() == QEvent::Close) {
        // The last one closed stays, with its experiment, for Ctrl+E to bring back; any other
        // closed one would be out of reach, and goes.
        const std::vector<ExperimentWindow *> windows = experimentWindows();
        const bool othersOpen =
            std::any_of(windows.begin(), windows.end(), [&](const ExperimentWindow *other) {
                return other != watched && other->isVisible();
            });
        std::erase_if(experiments_, [&](const QPointer<ExperimentWindow> &window) {
            if (window.isNull())
                return true;
            const bool goes =
                othersOpen ? window == watched : window != watched && !window->isVisible();
            if (goes)
                window->deleteLater();
            return goes;
        });
    }
    return QWidget::eventFilter(watched, event);
}

ConvergenceWindow &TForm1::convergenceWindow()
{
    if (convergenceWindow_ == nullptr) {
        convergenceWindow_ = new ConvergenceWindow(this, runs_.convergence());
        keepZoomOf(convergenceWindow_->zoom(), QStringLiteral("zoom/convergence"));
        openBeside(*convergenceWindow_, *this, Panel1);
    }
    return *convergenceWindow_;
}

void TForm1::showConvergence()
{
    ConvergenceWindow &window = convergenceWindow();
    window.show();
    window.raise();
    window.activateWindow();
}

void TForm1::convergenceChanged()
{
    if (convergenceWindow_ != nullptr)
        convergenceWindow_->runsChanged();
}

void TForm1::designChart()
{
    Chart1->BackWall().Brush().SetColor(clWhite);
    Chart1->BackWall().Brush().SetStyle(bsClear);
    Chart1->Title().Text().Clear();
    Chart1->Title().Text().Add("TChart");
    Chart1->Legend().SetVisible(false);
    Chart1->SetView3D(false);

    for (TChartShape *shape : {Series1, Series2}) {
        shape->Marks().SetVisible(false);
        shape->SetSeriesColor(clWhite);
        shape->Brush().SetColor(clWhite);
    }
    // The set-up replaces these corners before anything is drawn.
    Series1->SetX1(100);
    Series1->SetY1(100);
    Series2->SetX0(12.5);
    Series2->SetX1(87.5);
    Series2->SetY0(25);
    Series2->SetY1(59);

    Series3->Marks().SetVisible(false);
    Series3->SetSeriesColor(clRed);
    Series3->Pointer().SetStyle(psCircle);
    Series3->Pointer().SetVisible(true);
    Series3->Pointer().SetInflateMargins(true);
}

void TForm1::FormCreate(QObject *) { SetupChart(); }

void TForm1::SetupChart()
{
    Chart1->Legend().SetVisible(false);
    Chart1->Title().Text().Clear();
    Chart1->Title().Font().SetSize(20);
    Chart1->Title().Text().Add("Find Circle Area using random numbers");
    setUpSquareAndCircle(*Chart1, *Series1, *Series2);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Realign(this);
    FormResize(this);
}

void TForm1::FormResize(QObject *)
{
    Panel1->SetCaption("");
    Panel2->SetCaption("");
    Panel2->SetWidth(Panel2->Height());
}

void TForm1::btnRunClick(QObject *)
{
    if (runs_.inProgress() == maxRunsInProgress)
        throw Exception("Too many runs at once: " + std::to_string(maxRunsInProgress) +
                        " runs are already in progress, each started inside the one before. "
                        "Wait for them to finish before pressing Run again.");
    const RunInProgress run(runs_, *pacing_);
    FormWindow window(runs_, *this, *pacing_,
                      {*edtNumbers, *ProgressBar1, *Series3, *Memo1, *language_});
    const std::size_t curvesOpen = runs_.convergence().openRuns();
    try {
        runEstimation(window);
        // The picture after a run is the ordinary one.
        clearMarks();
        watched_.clear();
    } catch (...) {
        clearMarks();
        watched_.clear();
        // The run's curve, and those of runs inside it that the error ended too, keep what they
        // reached, marked cut short.
        while (runs_.convergence().openRuns() > curvesOpen)
            runs_.convergence().cutShort();
        convergenceChanged();
        // A run that fails on its way (memory that other programs took meanwhile) leaves no
        // progress showing.
        if (window.progressStarted())
            ProgressBar1->SetPosition(0);
        // A run inside this one may have finished: its numbers no longer hold for the chart.
        runs_.runFailed();
        throw;
    }
    convergenceChanged();
    // Said to a screen reader wherever the focus is; an error says itself in its box.
    announcement_->announce(window.linesShown());
}
