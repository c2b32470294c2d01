// Watching a run: at every pace, paused and stepped, a run makes the same points, lines and
// generator state as at full speed, a run inside it included; the pace follows a clock the test
// moves on itself; a pause holds; the newest points are ringed only while a slow run goes on;
// and Keep Circle Round keeps the plotting area square at any window shape.
#include "ShownForm.h"
#include "internal/RandomUniformState.h"

#include "run/RunPacing.h"
#include "run/RunWatching.h"
#include "run/WatchingAnnouncement.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Time that passes only when the run waits: each wait moves it to the deadline, or on by
// `step` when that comes first or there is none, and lets the test act there.
class TestClock final : public PaceClock {
public:
    TestClock(std::int64_t step, std::function<void(std::int64_t)> turn)
        : step_(step), turn_(std::move(turn))
    {}

    std::int64_t nanoseconds() override { return now_; }
    void wait(std::optional<std::int64_t> deadline) override
    {
        now_ = deadline ? std::min(*deadline, now_ + step_) : now_ + step_;
        QCoreApplication::processEvents();
        if (turn_)
            turn_(now_);
    }

private:
    std::int64_t now_ = 1'000'000'000;
    std::int64_t step_;
    std::function<void(std::int64_t)> turn_;
};

struct Outcome {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<TColor> colour;
    std::vector<std::string> lines;
    ShuffleTable table;
    int progress = -1;
    QImage picture;
};

Outcome outcomeOf(TForm1 &form)
{
    Outcome o;
    for (int i = 0; i < form.Series3->Count(); ++i) {
        o.x.push_back(form.Series3->XValue(i));
        o.y.push_back(form.Series3->YValue(i));
        o.colour.push_back(form.Series3->ValueColor(i));
    }
    o.lines = form.Memo1->Lines();
    o.table = random_uniform_internals::processTable();
    o.progress = form.ProgressBar1->Position();
    // Drawn afresh: points drawn as they came at different moments may overlap in another order
    // on the kept picture (a few pixels where two markers meet).
    form.Chart1->resize(form.Chart1->size() + QSize(1, 0));
    form.Chart1->resize(form.Chart1->size() - QSize(1, 0));
    o.picture = form.Chart1->shownPicture();
    return o;
}

// How a paced run is worked: from which point on it is paused, the steps taken while paused
// (1 or 10 points each), and whether a click on Run (for a run of 300 points) comes while
// paused, after the steps.
struct WatchCase {
    const char *name;
    int speed;
    int pauseAt = -1;
    std::vector<int> steps = {};
    bool runInside = false;
};

void PrintTo(const WatchCase &c, std::ostream *out) { *out << c.name; }

class SameResults : public testing::TestWithParam<WatchCase> {};

TEST_P(SameResults, AsAtFullSpeed)
{
    const WatchCase &c = GetParam();
    ShownForm form;
    ASSERT_TRUE(form.ready());
    const ShuffleTable start = random_uniform_internals::processTable();
    constexpr int points = 1000;

    // Where the click would be handled at full speed: the run's next event pass after the
    // points the paced run had added when it was clicked.
    const int added = c.pauseAt < 0 ? 0 : c.pauseAt + [&] {
        int sum = 0;
        for (int s : c.steps)
            sum += s;
        return sum;
    }();
    const int passAfter =
        (added + pointsPerEventPass - 1) / pointsPerEventPass * pointsPerEventPass + 1;

    // At full speed, the click handled at that pass.
    bool clicked = false;
    form->setEventPass([&] {
        if (c.runInside && !clicked && form->Series3->Count() == passAfter) {
            clicked = true;
            form->edtNumbers->setText(QStringLiteral("300"));
            form->btnRun->click();
        }
        QCoreApplication::processEvents();
    });
    form->edtNumbers->setText(QString::number(points));
    form->btnRun->click();
    const Outcome fast = outcomeOf(*form);
    ASSERT_EQ(fast.lines.size(), c.runInside ? 7u : 4u);

    // Again from the same state, paced, paused and stepped.
    random_uniform_internals::processTable() = start;
    form->Memo1->setPlainText(QStringLiteral("Result..."));
    form->setEventPass([] { QCoreApplication::processEvents(); });
    RunPacing &pacing = form->pacing();
    std::size_t stepsTaken = 0;
    int turnsPaused = 0;
    bool clickedInside = false;
    int marksSeen = 0;
    pacing.setClock(std::make_unique<TestClock>(3'000'000, [&](std::int64_t) {
        const int count = form->Series3->Count();
        marksSeen = std::max(marksSeen, static_cast<int>(form->Chart1->markedValues().size()));
        if (!pacing.paused() && c.pauseAt > 0 && count == c.pauseAt && stepsTaken == 0 &&
            !clickedInside)
            return pacing.setPaused(true);
        if (!pacing.paused())
            return;
        // A few turns between the steps: the pause holds there.
        if (++turnsPaused % 5 != 0)
            return;
        if (stepsTaken < c.steps.size()) {
            pacing.step(c.steps[stepsTaken++]);
        } else if (c.runInside && !clickedInside) {
            clickedInside = true;
            form->edtNumbers->setText(QStringLiteral("300"));
            form->btnRun->click();
        } else if (!c.runInside) {
            pacing.setPaused(false);
        }
    }));
    pacing.setSpeed(c.speed);
    if (c.pauseAt == 0)
        pacing.setPaused(true);
    form->edtNumbers->setText(QString::number(points));
    form->btnRun->click();
    const Outcome paced = outcomeOf(*form);
    pacing.setSpeed(RunPacing::fullSpeed);

    EXPECT_EQ(stepsTaken, c.steps.size());
    EXPECT_EQ(clickedInside, c.runInside);
    EXPECT_EQ(paced.lines, fast.lines);
    EXPECT_EQ(paced.x, fast.x);
    EXPECT_EQ(paced.y, fast.y);
    EXPECT_EQ(paced.colour, fast.colour);
    EXPECT_TRUE(paced.table == fast.table);
    EXPECT_EQ(paced.progress, 0);
    // Marked while it ran slowly, and the picture afterwards is the ordinary one.
    EXPECT_EQ(marksSeen > 0, c.speed <= TForm1::slowestUnmarkedSpeed || !c.steps.empty());
    EXPECT_TRUE(form->Chart1->markedValues().empty());
    EXPECT_EQ(paced.picture, fast.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Paces, SameResults,
    testing::Values(WatchCase{"TenASecond", 10}, WatchCase{"HundredASecond", 100},
                    WatchCase{"ThousandASecond", 1000}, WatchCase{"TenThousandASecond", 10000},
                    WatchCase{"HundredThousandASecond", 100000},
                    WatchCase{"PausedAtTheStart", 100, 0, {1, 10, 1}},
                    WatchCase{"PausedAndSteppedOverAnEventPass", 1000, 95, {1, 10, 10, 1}},
                    WatchCase{"PausedAtAnEventPass", 10000, 401, {}},
                    WatchCase{"FastAndPaused", 100000, 650, {10}},
                    WatchCase{"RunInsideWhilePaused", 100, 412, {}, true},
                    WatchCase{"RunInsideAfterSteps", 1000, 99, {1, 10}, true}),
    [](const testing::TestParamInfo<WatchCase> &info) { return info.param.name; });

// The points added against the time passed on the run's clock, sampled at every turn.
class Pacing : public testing::TestWithParam<std::pair<int, std::int64_t>> {};

TEST_P(Pacing, AddsThePointsEvenlyOverTime)
{
    const auto [speed, step] = GetParam();
    ShownForm form;
    ASSERT_TRUE(form.ready());
    RunPacing &pacing = form->pacing();
    std::optional<std::int64_t> first;
    std::int64_t lastTime = 0;
    int samples = 0;
    int worst = 0;
    const double interval = 1e9 / speed;
    pacing.setClock(std::make_unique<TestClock>(step, [&](std::int64_t now) {
        const int count = form->Series3->Count();
        if (count == 0)
            return;
        if (!first)
            first = now;
        // Point k is due at first + k * interval.
        const auto due = static_cast<int>(std::floor((now - *first) / interval)) + 1;
        worst = std::max(worst, std::abs(due - count));
        lastTime = now;
        ++samples;
    }));
    pacing.setSpeed(speed);
    form->edtNumbers->setText(QStringLiteral("2000"));
    form->btnRun->click();
    pacing.setSpeed(RunPacing::fullSpeed);

    ASSERT_EQ(form->Series3->Count(), 2000);
    ASSERT_TRUE(first.has_value());
    EXPECT_GT(samples, 100);
    EXPECT_LE(worst, 1);
    // The whole run took its 1999 intervals after the first point, within one.
    EXPECT_NEAR((lastTime - *first) / interval, 1999.0, 1.0 + step / interval);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Pacing,
                         testing::Values(std::pair{10, 37'000'000LL}, std::pair{100, 3'000'000LL},
                                         std::pair{1000, 300'000LL}, std::pair{10000, 1'000'000LL},
                                         std::pair{100000, 1'000'000LL}));

TEST(Pause, HoldsAcrossManyTurnsAndStepsExactly)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    RunPacing &pacing = form->pacing();
    int turns = 0;
    std::vector<int> seen;
    pacing.setClock(std::make_unique<TestClock>(1'000'000, [&](std::int64_t) {
        ++turns;
        if (turns % 100 != 0)
            return;
        seen.push_back(form->Series3->Count());
        EXPECT_EQ(form->ProgressBar1->Position(), std::max(0, form->Series3->Count() - 1));
        switch (turns / 100) {
        case 3:
            return pacing.step(1);
        case 4:
            return pacing.step(10);
        case 5:
            EXPECT_NE(form->Chart1->accessibleDescription().indexOf(
                          QStringLiteral("Paused at point 11 of 150; newest point (")),
                      -1)
                << form->Chart1->accessibleDescription().toStdString();
            EXPECT_EQ(form->Chart1->markedValues().size(), 5u);
            return pacing.setPaused(false);
        default:
            return;
        }
    }));
    pacing.setPaused(true);
    // Steps pressed before Run are not kept for it.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(form->edtNumbers, Qt::Key_F8);
    QTest::keyClick(form->edtNumbers, Qt::Key_F8, Qt::ShiftModifier);
    form->edtNumbers->setText(QStringLiteral("150"));
    form->btnRun->click();
    pacing.setSpeed(RunPacing::fullSpeed);

    // Nothing at all for 300 turns, then one point, then ten more, then the rest at once.
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 5), (std::vector<int>{0, 0, 0, 1, 11}));
    EXPECT_EQ(form->Series3->Count(), 150);
    EXPECT_EQ(form->Memo1->Lines().size(), 4u);
    EXPECT_TRUE(form->Chart1->markedValues().empty());
    EXPECT_EQ(form->Chart1->accessibleDescription(), form->chartDescription());
}

TEST(Pause, StepsARunDidNotTakeAreNotKeptForTheNext)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    RunPacing &pacing = form->pacing();
    int turns = 0;
    std::vector<int> seen;
    pacing.setClock(std::make_unique<TestClock>(1'000'000, [&](std::int64_t) {
        if (++turns == 1)
            return pacing.step(10);
        if (turns % 50 == 0)
            seen.push_back(form->Series3->Count());
        if (turns == 200)
            pacing.setPaused(false);
    }));
    pacing.setPaused(true);
    // Ten steps for a run of three points.
    form->edtNumbers->setText(QStringLiteral("3"));
    form->btnRun->click();
    ASSERT_EQ(form->Series3->Count(), 3);
    form->edtNumbers->setText(QStringLiteral("20"));
    turns = 1;
    form->btnRun->click();
    pacing.setSpeed(RunPacing::fullSpeed);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(form->Series3->Count(), 20);
}

// The readout over the chart while a run is watched: points so far of N, inside, 4·k/n and the
// pace, told in the description as well; gone when Show Readout is off, at full speed and once
// the run is over.
TEST(Readout, ShowsTheRunsNumbersWhileItIsWatched)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    RunPacing &pacing = form->pacing();
    TChart &chart = *form->Chart1;
    int turns = 0;
    QString paused;
    QString description;
    QString slow;
    QString hidden;
    QString fast;
    int insideAtTen = -1;
    pacing.setClock(std::make_unique<TestClock>(1'000'000, [&](std::int64_t) {
        switch (++turns) {
        case 5:
            return pacing.step(10);
        case 10:
            insideAtTen = form->Series3->countWithColour(insideColour);
            paused = chart.overlayText();
            description = chart.accessibleDescription();
            form->watching().readoutAction()->trigger();
            hidden = chart.overlayText();
            form->watching().readoutAction()->trigger();
            return pacing.setPaused(false);
        case 100:
            slow = chart.overlayText();
            return pacing.setSpeed(RunPacing::fullSpeed);
        default:
            return;
        }
    }));
    pacing.setSpeed(100);
    pacing.setPaused(true);
    form->edtNumbers->setText(QStringLiteral("1500"));
    form->btnRun->click();
    fast = chart.overlayText();

    const int inside = insideAtTen;
    ASSERT_GE(inside, 0);
    const QString estimate = QString::number(4.0 * inside / 10, 'f', 5);
    EXPECT_EQ(paused,
              QStringLiteral("Points: 10 of 1,500\nInside: %1\nEstimate 4\u00b7k/n: %2\nPaused")
                  .arg(inside)
                  .arg(estimate));
    EXPECT_TRUE(description.endsWith(
        QStringLiteral(" %1 inside so far; estimate %2.").arg(inside).arg(estimate)))
        << description.toStdString();
    EXPECT_TRUE(hidden.isEmpty());
    EXPECT_TRUE(slow.endsWith(QStringLiteral("\n100 points a second"))) << slow.toStdString();
    EXPECT_TRUE(fast.isEmpty());
    EXPECT_TRUE(chart.overlayText().isEmpty());
    EXPECT_EQ(form->Series3->Count(), 1500);
}

TEST(Speed, ChosenFromTheMenuEntriesAndTheirShortcuts)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    RunWatching &watching = form->watching();
    for (std::size_t i = 0; i < RunWatching::speeds().size(); ++i) {
        const int speed = RunWatching::speeds()[i];
        QAction *action = watching.speedAction(speed);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + i)));
        QTest::keyClick(form->btnRun, static_cast<Qt::Key>(Qt::Key_0 + i), Qt::ControlModifier);
        EXPECT_EQ(form->pacing().speed(), speed);
        EXPECT_TRUE(action->isChecked());
    }
    // Grouped as the README writes them.
    EXPECT_EQ(watching.speedAction(1000)->text(), QStringLiteral("1,000 Points a Second"));
    EXPECT_EQ(watching.speedAction(100000)->text(), QStringLiteral("100,000 Points a Second"));
    EXPECT_FALSE(watching.stepAction()->isEnabled());
    QTest::keyClick(form->edtNumbers, Qt::Key_F7);
    EXPECT_TRUE(form->pacing().paused());
    EXPECT_TRUE(watching.stepAction()->isEnabled());
    EXPECT_TRUE(watching.pauseAction()->isChecked());
    QTest::keyClick(form->edtNumbers, Qt::Key_F7);
    EXPECT_FALSE(form->pacing().paused());
    form->pacing().setSpeed(RunPacing::fullSpeed);
}

// What the screen shows of the chart: what its repaints put into the window, no more.
QImage chartOnScreen(TChart &chart)
{
    const qreal ratio = chart.devicePixelRatioF();
    const QPoint at = chart.mapTo(chart.window(), QPoint(0, 0));
    return chart.screen()
        ->grabWindow(chart.window()->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(QRect(QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio)), chart.size() * ratio));
}

int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// Keys pressed at moments of a run on the steady clock, from the click on Run.
struct Switch {
    int atMilliseconds;
    QKeyCombination key;
};

struct SwitchCase {
    const char *name;
    int speed;
    bool pausedAtStart;
    std::vector<Switch> switches;
};

void PrintTo(const SwitchCase &c, std::ostream *out) { *out << c.name; }

class SwitchMidRun : public testing::TestWithParam<SwitchCase> {};

// Each switch of speed, pause and step in the middle of a run, on the real clock and with the
// chart's own timers: once the run is over, the screen shows the picture drawn afresh. Three
// runs of one length: the chart once stopped at the points drawn while slow when a run came to
// the count the drawing thread had last gone to sleep on, one or two runs before.
TEST_P(SwitchMidRun, LeavesTheScreenAsThePictureDrawnAfresh)
{
    const SwitchCase &c = GetParam();
    ShownForm form;
    ASSERT_TRUE(form.ready());
    RunPacing &pacing = form->pacing();
    for (int run = 0; run < 3; ++run) {
        pacing.setSpeed(c.speed);
        pacing.setPaused(c.pausedAtStart);
        for (const Switch &s : c.switches)
            QTimer::singleShot(s.atMilliseconds, form->Chart1, [&form, key = s.key] {
                QTest::keyClick(form->btnRun, key.key(), key.keyboardModifiers());
            });
        form->edtNumbers->setText(QStringLiteral("1000"));
        form->btnRun->click();
        ASSERT_EQ(form->Series3->Count(), 1000) << "run " << run;
        QTest::qWait(400);
        const QImage screen = chartOnScreen(*form->Chart1);
        form->Chart1->resize(form->Chart1->size() + QSize(1, 0));
        form->Chart1->resize(form->Chart1->size() - QSize(1, 0));
        QImage afresh = form->Chart1->shownPicture().convertToFormat(QImage::Format_RGB32);
        afresh.setDevicePixelRatio(1);
        // Where two markers meet, the order they came in may show in a few pixels.
        EXPECT_LE(differingPixels(screen, afresh), 40) << "run " << run;
    }
    pacing.setPaused(false);
    pacing.setSpeed(RunPacing::fullSpeed);
}

constexpr QKeyCombination ctrl(Qt::Key key) { return Qt::CTRL | key; }

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchMidRun,
    testing::Values(SwitchCase{"HundredToFull", 100, false, {{300, ctrl(Qt::Key_0)}}},
                    SwitchCase{"TenToThousand", 10, false, {{300, ctrl(Qt::Key_3)}}},
                    SwitchCase{"HundredToHundredThousand", 100, false, {{300, ctrl(Qt::Key_5)}}},
                    SwitchCase{"TenThousandToHundredToFull",
                               10000,
                               false,
                               {{30, ctrl(Qt::Key_2)}, {300, ctrl(Qt::Key_0)}}},
                    SwitchCase{"PausedThenFullThenResumed",
                               100,
                               false,
                               {{200, Qt::Key_F7}, {300, ctrl(Qt::Key_0)}, {400, Qt::Key_F7}}},
                    SwitchCase{
                        "SteppedThenResumed",
                        1000,
                        true,
                        {{100, Qt::Key_F8}, {200, Qt::SHIFT | Qt::Key_F8}, {300, Qt::Key_F7}}}),
    [](const testing::TestParamInfo<SwitchCase> &info) { return info.param.name; });

// Keep Circle Round: the plotting area square, centred in the room it had, at any shape; off,
// as it always was.
class KeepCircleRound : public testing::TestWithParam<QSize> {};

TEST_P(KeepCircleRound, KeepsThePlotSquareAndCentred)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    ASSERT_TRUE(form.resizeTo(GetParam().width(), GetParam().height()));
    // The chart itself, made narrow or wide inside its panel, as a window of another shape
    // would leave it.
    const QRect before = form->Chart1->ChartRect();
    ASSERT_FALSE(before.isEmpty());
    form->watching().keepRoundAction()->trigger();
    ASSERT_TRUE(form->Chart1->SquarePlot());
    const QRect square = form->Chart1->ChartRect();
    EXPECT_EQ(square.width(), square.height());
    EXPECT_EQ(std::min(before.width(), before.height()), square.width());
    EXPECT_LE(std::abs(square.center().x() - before.center().x()), 1);
    EXPECT_LE(std::abs(square.center().y() - before.center().y()), 1);
    // The circle's leftmost and topmost points land on the square's edges.
    const int left = form->Chart1->CalcPosValue(form->Chart1->BottomAxis(), -1.0);
    const int right = form->Chart1->CalcPosValue(form->Chart1->BottomAxis(), 1.0);
    const int top = form->Chart1->CalcPosValue(form->Chart1->LeftAxis(), 1.0);
    const int bottom = form->Chart1->CalcPosValue(form->Chart1->LeftAxis(), -1.0);
    EXPECT_LE(std::abs((right - left) - (bottom - top)), 1);

    form->watching().keepRoundAction()->trigger();
    EXPECT_EQ(form->Chart1->ChartRect(), before);
}

INSTANTIATE_TEST_SUITE_P(Shapes, KeepCircleRound,
                         testing::Values(QSize(947, 723), QSize(700, 900), QSize(1600, 500)));

} // namespace

namespace {

// What the watching notification says once the quarter second between two has passed.
QString saidNow(const TForm1 &form)
{
    QTest::qWait(WatchingAnnouncement::interval + 50);
    return form.WatchingAnnounced().text();
}

} // namespace

// A change of speed, Pause, a step and resuming are each said, whatever has the focus.
TEST(WatchingHeard, SpeedPauseStepAndResumeAreSaid)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    RunPacing &pacing = form->pacing();
    EXPECT_EQ(form->WatchingAnnounced().count(), 0);
    QTest::keyClick(form->edtNumbers, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(saidNow(*form), QStringLiteral("100 points a second"));

    int turns = 0;
    std::vector<QString> said;
    int pausedAt = 0;
    int stepped = 0;
    struct {
        double x = 0;
        double y = 0;
        bool inside = false;
    } newest;
    pacing.setClock(std::make_unique<TestClock>(1'000'000, [&](std::int64_t) {
        ++turns;
        if (turns == 120) {
            pacing.setPaused(true);
            pausedAt = form->Series3->Count();
            said.push_back(saidNow(*form));
            pacing.step(1);
        } else if (turns == 140) {
            stepped = form->Series3->Count();
            said.push_back(saidNow(*form));
            const QString described = form->Chart1->accessibleDescription();
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("newest point \\((\\S+), (\\S+)\\), (\\w+)"))
                    .match(described);
            EXPECT_TRUE(match.hasMatch()) << described.toStdString();
            newest = {match.captured(1).toDouble(), match.captured(2).toDouble(),
                      match.captured(3) == QStringLiteral("inside")};
            pacing.setPaused(false);
            said.push_back(saidNow(*form));
            pacing.setSpeed(RunPacing::fullSpeed);
        }
    }));
    form->edtNumbers->setText(QStringLiteral("150"));
    form->btnRun->click();
    said.push_back(saidNow(*form));

    ASSERT_EQ(said.size(), 4u);
    ASSERT_GT(pausedAt, 0);
    EXPECT_EQ(said[0], QStringLiteral("Paused at point %1 of 150").arg(pausedAt));
    EXPECT_EQ(stepped, pausedAt + 1);
    const QString point = said[1];
    EXPECT_TRUE(point.startsWith(QStringLiteral("Point %1: (").arg(stepped)))
        << point.toStdString();
    const auto spoken = [](double v) {
        return QString::number(v, 'f', 3).replace(u'-', QChar(0x2212));
    };
    // The same point as the chart's description gives, to three decimals.
    EXPECT_EQ(point,
              QStringLiteral("Point %1: (%2, %3), %4")
                  .arg(stepped)
                  .arg(spoken(newest.x), spoken(newest.y),
                       newest.inside ? QStringLiteral("inside") : QStringLiteral("outside")));
    EXPECT_EQ(said[2],
              QStringLiteral("Resumed at point %1 of 150, 100 points a second").arg(stepped));
    EXPECT_EQ(said[3], QStringLiteral("As fast as possible"));
    EXPECT_EQ(form->Series3->Count(), 150);
}

// Changes faster than they can be heard are said a quarter second apart, the latest winning.
TEST(WatchingHeard, ABurstOfChangesIsSaidAtMostFourTimesASecond)
{
    ShownForm form;
    ASSERT_TRUE(form.ready());
    for (const Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5})
        QTest::keyClick(form->edtNumbers, key, Qt::ControlModifier);
    EXPECT_EQ(form->WatchingAnnounced().count(), 1);
    EXPECT_EQ(form->WatchingAnnounced().text(), QStringLiteral("10 points a second"));
    EXPECT_EQ(saidNow(*form), QStringLiteral("100,000 points a second"));
    EXPECT_EQ(form->WatchingAnnounced().count(), 2);
}
