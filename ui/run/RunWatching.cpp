/*
 * Turns menu entries and shortcuts into calls on RunPacing and the chart, and mirrors the pace
 * back into the entries. The constructor makes the actions once and gives them to the window;
 * addTo puts the same actions into a menu, so both share one checked and enabled state. RunPacing
 * holds the pace, so showState has to run after a change made elsewhere for the entries to agree
 * with it.
 */
#include "run/RunWatching.h"

#include "controls/GroupedNumber.h"
#include "run/RunPacing.h"

#include "TChart.h"

#include <QAction>
#include <QActionGroup>
#include <QLocale>
#include <QMenu>
#include <QWidget>

const std::vector<int> &RunWatching::speeds()
{
    static const std::vector<int> offered{RunPacing::fullSpeed, 10, 100, 1000, 10000, 100000};
    return offered;
}

RunWatching::RunWatching(QWidget &window, RunPacing &pacing, TChart &chart)
    : QObject(&window),
      pacing_(pacing),
      chart_(chart),
      speedGroup_(new QActionGroup(this)),
      pause_(new QAction(QStringLiteral("Pause"), this)),
      step_(new QAction(QStringLiteral("Step"), this)),
      stepTen_(new QAction(QStringLiteral("Step Ten Points"), this)),
      keepRound_(new QAction(QStringLiteral("Keep Circle Round"), this)),
      readout_(new QAction(QStringLiteral("Show Readout"), this))
{
    // Ctrl with a digit, and function keys: no control of the window takes them (Space is the
    // count box's and the button's).
    for (std::size_t i = 0; i < speeds().size(); ++i) {
        const int speed = speeds()[i];
        auto *action =
            new QAction(speed == RunPacing::fullSpeed
                            ? QStringLiteral("As Fast as Possible")
                            : QStringLiteral("%1 Points a Second").arg(groupedNumber(speed)),
                        this);
        action->setCheckable(true);
        action->setChecked(speed == pacing.speed());
        // The digit is the index in speeds(), not the speed: Ctrl+0 is full speed, Ctrl+1 is 10
        // points a second and Ctrl+5 is 100,000. Reordering the list moves the shortcuts.
        action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + i)));
        speedGroup_->addAction(action);
        // triggered comes from the user's choice and not from setChecked, so showState can set the
        // checks without calling back into the pacing.
        connect(action, &QAction::triggered, this, [this, speed] { pacing_.setSpeed(speed); });
        speedActions_.push_back(action);
    }
    pause_->setCheckable(true);
    pause_->setShortcut(QKeySequence(Qt::Key_F7));
    connect(pause_, &QAction::triggered, this, [this](bool on) { pacing_.setPaused(on); });
    step_->setShortcut(QKeySequence(Qt::Key_F8));
    connect(step_, &QAction::triggered, this, [this] { pacing_.step(1); });
    stepTen_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    connect(stepTen_, &QAction::triggered, this, [this] { pacing_.step(10); });
    keepRound_->setCheckable(true);
    keepRound_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // toggled, unlike triggered, also follows a setChecked from code, so the chart keeps to the
    // check however it changes.
    connect(keepRound_, &QAction::toggled, this, [this](bool on) { chart_.setSquarePlot(on); });

    std::vector<QAction *> all = speedActions_;
    readout_->setCheckable(true);
    readout_->setChecked(true);
    readout_->setObjectName(QStringLiteral("showReadout"));
    all.insert(all.end(), {pause_, step_, stepTen_, keepRound_, readout_});
    for (QAction *action : all) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        window.addAction(action);
    }
    showState();
}

QAction *RunWatching::speedAction(int pointsPerSecond) const
{
    // speedActions_ was filled in the order of speeds(), so one index serves both. A speed not
    // offered, such as 50, gives null.
    for (std::size_t i = 0; i < speeds().size(); ++i)
        if (speeds()[i] == pointsPerSecond)
            return speedActions_[i];
    return nullptr;
}

void RunWatching::addTo(QMenu &menu)
{
    menu.addSeparator();
    QMenu *speed = menu.addMenu(QStringLiteral("Speed"));
    for (QAction *action : speedActions_)
        speed->addAction(action);
    menu.addAction(pause_);
    menu.addAction(step_);
    menu.addAction(stepTen_);
    menu.addSeparator();
    menu.addAction(keepRound_);
    menu.addAction(readout_);
}

void RunWatching::showState()
{
    // The group is exclusive, so checking one speed unchecks the one before.
    if (QAction *chosen = speedAction(pacing_.speed()))
        chosen->setChecked(true);
    pause_->setChecked(pacing_.paused());
    // RunPacing::step ignores steps unless paused, so the entries are enabled only then.
    step_->setEnabled(pacing_.paused());
    stepTen_->setEnabled(pacing_.paused());
}
