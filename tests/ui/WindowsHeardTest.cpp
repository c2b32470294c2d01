// The Experiment and Convergence windows as a screen reader takes them, read through Qt's
// accessibility events and interfaces: what they are, what they say unasked as runs start and
// end, the values they tell as runs go on, and where the focus goes when a button or a field's
// error moves it.

#include "ErrorBoxes.h"
#include "Exception.h"
#include "HeardEvents.h"
#include "ShownForm.h"
#include "TChart.h"
#include "controls/FocusRing.h"
#include "controls/ProgressBar.h"
#include "convergence/ConvergenceWindow.h"
#include "experiment/ExperimentWindow.h"
#include "main/ResultAnnouncement.h"
#include "render/ChartColour.h"
#include "saving/SaveDialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString said(const ExperimentWindow &window)
{
    auto *announcement = const_cast<ResultAnnouncement *>(&window.announcement());
    return accessible(announcement)->text(QAccessible::Name);
}

class ExperimentHeard : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(form.ready());
        form->showExperiment();
        window = form->experimentWindow();
        ASSERT_NE(window, nullptr);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
    }

    bool finished(int milliseconds = 30000) const
    {
        return QTest::qWaitFor([&] { return !window->running(); }, milliseconds);
    }

    // The widgets the focus moved to while `act` ran and the events it let through.
    template <class Act>
    QList<QWidget *> focusMovesOf(Act act) const
    {
        QList<QWidget *> moves;
        const QMetaObject::Connection watching =
            QObject::connect(qApp, &QApplication::focusChanged, qApp,
                             [&](QWidget *, QWidget *now) { moves << now; });
        act();
        QObject::disconnect(watching);
        return moves;
    }

    ShownForm form;
    ExperimentWindow *window = nullptr;
};

} // namespace

TEST_F(ExperimentHeard, TheNewWindowsAreFramesNamedByTheirTitles)
{
    form->showConvergence();
    QWidget *convergence = &form->convergenceWindow();
    for (QWidget *shown : {static_cast<QWidget *>(window), convergence}) {
        QAccessibleInterface *iface = accessible(shown);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Window) << shown->windowTitle().toStdString();
        EXPECT_EQ(iface->text(QAccessible::Name), shown->windowTitle());
    }
}

TEST_F(ExperimentHeard, SaysWhatStartedTellsItsProgressAndSaysHowItEnded)
{
    QAccessibleInterface *notification =
        accessible(const_cast<ResultAnnouncement *>(&window->announcement()));
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(notification->role(), QAccessible::Notification);
    EXPECT_EQ(notification->parent(), accessible(window));

    HeardEvents heard;
    if (!HeardEvents::canHear())
        GTEST_SKIP() << "Qt's platform headers are needed to hear its events";
    window->runsEdit()->setText(QStringLiteral("200"));
    window->pointsEdit()->setText(QStringLiteral("1000"));
    window->wayBox()->setCurrentIndex(0);
    window->seedEdit()->setText(QStringLiteral("42"));
    window->runsEdit()->setFocus();
    // Alt+S from a field: the focus stays in the field, the window speaks all the same.
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->announcement().count() == 1; }));
    EXPECT_EQ(said(*window),
              QStringLiteral("Started 200 runs of 1,000 points each. Independent, with seed 42."));
    ASSERT_TRUE(finished());
    EXPECT_EQ(QApplication::focusWidget(), window->runsEdit());
    ASSERT_EQ(window->announcement().count(), 2);
    // The bar shows its last position at the next screen frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->progressBar()->value() == 200; }));
    const ExperimentSummary summary = *window->statistics()->summary();
    const double share = 100.0 * static_cast<double>(summary.runsInBand) / 200.0;
    EXPECT_EQ(said(*window),
              QStringLiteral("Done: 200 runs. 200 runs in all: mean %1, standard deviation %2 "
                             "against %3 in theory; %4 % in the 95 % band.")
                  .arg(QString::number(summary.mean, 'f', 5),
                       QString::number(*summary.standardDeviation, 'f', 5),
                       QString::number(summary.expectedStandardDeviation, 'f', 5),
                       QString::number(share, 'f', 1)));
    // Each announcement is a notification that appears anew with its text.
    EXPECT_EQ(heard.names(QAccessible::ObjectShow, &window->announcement()).size(), 2u);

    // The progress bar tells the runs done, ending at all of them.
    QAccessibleInterface *bar = accessible(window->progressBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Runs done"));
    std::vector<QString> values;
    for (const HeardEvent &event : heard.events())
        if (event.type == QAccessible::ValueChanged && event.object == window->progressBar())
            values.push_back(event.value);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), QStringLiteral("200"));
    EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 200);

    // The other ways are said by the way box's words.
    window->wayBox()->setCurrentIndex(1);
    window->startExperiment();
    EXPECT_EQ(said(*window),
              QStringLiteral("Started 200 runs of 1,000 points each. Restarting at "
                             "12323, as the main window's runs."));
    ASSERT_TRUE(finished());
}

TEST_F(ExperimentHeard, StoppedSaysAfterHowManyRunsAndMoreRunsSayWhatTheyAdd)
{
    window->runsEdit()->setText(QStringLiteral("1000000"));
    window->pointsEdit()->setText(QStringLiteral("1000"));
    QTest::mouseClick(window->startButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->statistics()->runs() > 0; }));
    QTest::mouseClick(window->stopButton(), Qt::LeftButton);
    ASSERT_FALSE(window->running());
    const std::int64_t done = window->statistics()->runs();
    EXPECT_TRUE(said(*window).startsWith(
        QStringLiteral("Stopped after %1 runs. %1 runs in all: mean ")
            .arg(QLocale(QLocale::English).toString(static_cast<qlonglong>(done)))))
        << said(*window).toStdString();

    HeardEvents heard;
    if (!HeardEvents::canHear())
        GTEST_SKIP() << "Qt's platform headers are needed to hear its events";
    window->runsEdit()->setText(QStringLiteral("1"));
    QTest::mouseClick(window->moreButton(), Qt::LeftButton);
    ASSERT_TRUE(finished());
    const QString grouped = QLocale(QLocale::English).toString(static_cast<qlonglong>(done));
    const std::vector<QString> names =
        heard.names(QAccessible::NameChanged, &window->announcement());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(
        names[0],
        QStringLiteral("Started 1 run more of 1,000 points each, after %1 runs.").arg(grouped));
    EXPECT_TRUE(names[1].startsWith(
        QStringLiteral("Done: %1 runs. ")
            .arg(QLocale(QLocale::English).toString(static_cast<qlonglong>(done + 1)))))
        << names[1].toStdString();
}

TEST_F(ExperimentHeard, StartAndStopMoveTheFocusOnceToTheButtonThatNowActs)
{
    window->runsEdit()->setText(QStringLiteral("1000000"));
    window->pointsEdit()->setText(QStringLiteral("1000"));
    window->startButton()->setFocus();
    EXPECT_EQ(focusMovesOf([&] { QTest::keyClick(window->startButton(), Qt::Key_Space); }),
              QList<QWidget *>{window->stopButton()});
    ASSERT_TRUE(window->running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->statistics()->runs() > 0; }));
    EXPECT_EQ(focusMovesOf([&] { QTest::keyClick(window->stopButton(), Qt::Key_Space); }),
              QList<QWidget *>{window->moreButton()});
    EXPECT_FALSE(window->running());
    EXPECT_EQ(focusMovesOf([&] {
                  window->runsEdit()->setText(QStringLiteral("1000000"));
                  QTest::keyClick(window->moreButton(), Qt::Key_Space);
              }),
              QList<QWidget *>{window->stopButton()});
    window->stopExperiment();
}

TEST_F(ExperimentHeard, AFieldsErrorBoxBelongsToTheWindowAndTheFocusGoesBackToTheField)
{
    struct Case {
        const char *runs;
        const char *points;
        const char *message;
    };
    const Case cases[] = {
        {"abc", "1000", "Runs (M) must be a whole number from 1 to 1,000,000; 'abc' is not"},
        {"1000001", "1000",
         "Runs (M) must be a whole number from 1 to 1,000,000; '1000001' is not"},
        {"10", "",
         "Points per run (N) must be a whole number from 1 to 2,147,483,647; the field is "
         "empty"},
        {"10", "2147483648",
         "Points per run (N) must be a whole number from 1 to 2,147,483,647; '2147483648' is "
         "not"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.runs) + " x " + c.points);
        QLineEdit *wrong = QString::fromLatin1(c.message).startsWith(QStringLiteral("Runs"))
            ? window->runsEdit()
            : window->pointsEdit();
        window->runsEdit()->setText(QString::fromLatin1(c.runs));
        window->pointsEdit()->setText(QString::fromLatin1(c.points));
        window->startButton()->setFocus();
        ErrorBoxes boxes;
        QTest::keyClick(window->startButton(), Qt::Key_Space);
        ASSERT_TRUE(boxes.waitFor(1));
        EXPECT_EQ(boxes.shown().front().text, QString::fromLatin1(c.message));
        EXPECT_EQ(boxes.shown().front().owner, window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
        EXPECT_EQ(QApplication::focusWidget(), wrong);
        EXPECT_EQ(wrong->selectedText(), wrong->text());
    }
}

TEST_F(ExperimentHeard, TheTableSaysItsCurrentCellWhenFocusedAndEachNewValueOfIt)
{
    HeardEvents heard;
    if (!HeardEvents::canHear())
        GTEST_SKIP() << "Qt's platform headers are needed to hear its events";
    QTableWidget *table = window->table();
    window->runsEdit()->setFocus();
    table->setFocus(Qt::TabFocusReason);
    QAccessibleInterface *cells = accessible(table);
    ASSERT_NE(cells, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const HeardEvent &event : heard.events())
            if (event.type == QAccessible::Focus && event.object == table && event.child >= 0)
                return true;
        return false;
    }));
    const HeardEvent *focused = nullptr;
    for (const HeardEvent &event : heard.events())
        if (event.type == QAccessible::Focus && event.object == table && event.child >= 0)
            focused = &event;
    EXPECT_EQ(focused->role, QAccessible::Cell);
    EXPECT_EQ(focused->name, QStringLiteral("not started"));
    EXPECT_EQ(cells->child(focused->child)->text(QAccessible::Name), focused->name);

    // The runs done, watched while they go up: every new value is told for that cell.
    table->setCurrentCell(1, 1);
    heard.clear();
    window->runsEdit()->setText(QStringLiteral("1000000"));
    window->pointsEdit()->setText(QStringLiteral("1000"));
    window->startExperiment();
    // A cell has no object of its own: its events are told by the cell's interface.
    const auto valuesTold = [&] {
        std::vector<qlonglong> told;
        for (const HeardEvent &event : heard.events())
            if (event.type == QAccessible::NameChanged && event.role == QAccessible::Cell)
                told.push_back(QLocale(QLocale::English).toLongLong(event.name));
        return told;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return valuesTold().size() >= 2; }));
    window->stopExperiment();
    const std::vector<qlonglong> told = valuesTold();
    ASSERT_GE(told.size(), 2u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(QLocale(QLocale::English).toString(told.back()),
              window->tableValue(QStringLiteral("runs done")));
}

TEST_F(ExperimentHeard, ChartsSayThereIsNoExperimentYetAndCellsAreReadWithTheirStatistic)
{
    EXPECT_EQ(window->histogramChart()->accessibleDescription(),
              QStringLiteral("Histogram of the estimates: no experiment yet."));
    EXPECT_EQ(window->meanChart()->accessibleDescription(),
              QStringLiteral("Mean of the estimates: no experiment yet."));
    window->runsEdit()->setText(QStringLiteral("3"));
    window->startExperiment();
    ASSERT_TRUE(finished());
    QAccessibleTableInterface *cells = accessible(window->table())->tableInterface();
    ASSERT_NE(cells, nullptr);
    for (int row = 0; row < window->table()->rowCount(); ++row) {
        QAccessibleTableCellInterface *cell = cells->cellAt(row, 1)->tableCellInterface();
        ASSERT_EQ(cell->rowHeaderCells().size(), 1);
        EXPECT_EQ(cell->rowHeaderCells().front()->text(QAccessible::Name),
                  window->table()->item(row, 0)->text());
    }
}

namespace {

QImage onScreen(QWidget &widget)
{
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
    return widget.screen()
        ->grabWindow(widget.window()->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(QRect(at, widget.size()));
}

double contrast(QRgb a, QRgb b) { return contrastRatio(QColor(a), QColor(b)); }

} // namespace

// A focused chart shows it on the screen, along its edge, at 3:1 or more against what lies
// beside the frame; unfocused, the edge is the chart's own again.
TEST_F(ExperimentHeard, AFocusedChartShowsAFrameThatStandsOut)
{
    form->showConvergence();
    ConvergenceWindow &convergence = form->convergenceWindow();
    convergence.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &convergence; }));
    for (TChart *plot : {&convergence.estimatePlot(), window->meanChart()}) {
        SCOPED_TRACE(plot->objectName().toStdString());
        QWidget *shown = plot->window();
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == shown; }));
        plot->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(plot->hasFocus());
        QTest::qWait(50);
        const QImage focused = onScreen(*plot);
        plot->clearFocus();
        QTest::qWait(50);
        const QImage unfocused = onScreen(*plot);
        const QPoint edge(1, plot->height() / 2);
        const QPoint beside(4, plot->height() / 2);
        EXPECT_NE(focused.pixel(edge), unfocused.pixel(edge));
        EXPECT_EQ(unfocused.pixel(edge), unfocused.pixel(beside));
        EXPECT_GE(contrast(focused.pixel(edge), focused.pixel(beside)), 3.0);
    }
}

// Every chart's menu from the keyboard: Ctrl+Shift+F10 opens it at the chart wherever the
// focus is; Ctrl+R keeps the circle round; Tab reaches the Running mean, whose picture Ctrl+Shift+C
// then copies.
TEST_F(ExperimentHeard, EveryChartCommandIsReachedFromTheKeyboard)
{
    window->runsEdit()->setText(QStringLiteral("5"));
    window->startExperiment();
    ASSERT_TRUE(finished());
    window->runsEdit()->setFocus();
    QMenu *opened = nullptr;
    QPoint openedAt;
    int openedRight = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            opened = menu;
            openedAt = menu->geometry().topLeft();
            openedRight = menu->geometry().right();
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    closer.start(1);
    QTest::keyClick(window, Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(opened, nullptr);
    const QRect histogram(window->histogramChart()->mapToGlobal(QPoint(0, 0)),
                          window->histogramChart()->size());
    EXPECT_TRUE(histogram.contains(openedAt));
    // The window's focus stays where it was.
    EXPECT_EQ(window->focusWidget(), window->runsEdit());

    // The main window's chart, which takes no focus.
    opened = nullptr;
    window->close();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &*form; }));
    form->edtNumbers->setFocus();
    QTest::keyClick(&*form, Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(form->focusWidget(), form->edtNumbers);
    // The offscreen platform does not always give the window back its activation after a menu.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &*form; }));
    const QRect chart(form->Chart1->mapToGlobal(QPoint(0, 0)), form->Chart1->size());
    // Opened at the chart's centre, a menu wider than the screen leaves there moves left.
    EXPECT_TRUE(chart.contains(openedAt) ||
                (openedAt.y() >= chart.top() && openedAt.y() <= chart.bottom() &&
                 openedRight == form->screen()->geometry().right()));
    QAction *keepRound = nullptr;
    for (QAction *action : form->actions())
        if (action->text() == QStringLiteral("Keep Circle Round"))
            keepRound = action;
    ASSERT_NE(keepRound, nullptr);
    EXPECT_EQ(keepRound->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    QTest::keyClick(&*form, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(keepRound->isChecked());
    QTest::keyClick(&*form, Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(keepRound->isChecked());

    // Tab to the Running mean, then its picture to the clipboard.
    form->showExperiment();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
    window->table()->setFocus();
    QTest::keyClick(window->table(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->histogramChart());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window->meanChart());
    QApplication::clipboard()->clear();
    QTest::keyClick(window->meanChart(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(),
              window->meanChart()->size() * window->meanChart()->devicePixelRatioF());
}

// A save that succeeds is told to a screen reader by the window that saved; one that fails says
// nothing of the kind (its error, in the box, speaks for it).
TEST_F(ExperimentHeard, ASaveThatSucceedsIsSaid)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ConvergenceWindow &convergence = form->convergenceWindow();
    QString name = folder.filePath(QStringLiteral("conv.csv"));
    convergence.setAskFileName([&](QWidget *, const SaveQuestion &) {
        return SaveAnswer{name, QStringLiteral("CSV file (*.csv)")};
    });
    convergence.saveData();
    const auto *said = convergence.findChild<ResultAnnouncement *>(
        QStringLiteral("savedAnnouncement"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->text(), QStringLiteral("Saved conv.csv"));
    EXPECT_EQ(accessible(const_cast<ResultAnnouncement *>(said))->role(),
              QAccessible::Notification);

    name = folder.filePath(QStringLiteral("no such folder/conv.csv"));
    EXPECT_THROW(convergence.saveData(), Exception);
    EXPECT_EQ(said->count(), 1);
}

// The table's current cell shows with the focus: its row in the highlight, at 3:1 or more
// against the rows around it.
TEST_F(ExperimentHeard, TheTablesCurrentCellStandsOutWhenFocused)
{
    window->runsEdit()->setText(QStringLiteral("3"));
    window->startExperiment();
    ASSERT_TRUE(finished());
    QTableWidget *table = window->table();
    table->clearSelection();
    table->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(table->hasFocus());
    QTest::qWait(50);
    const int row = table->currentRow();
    ASSERT_GE(row, 0);
    const QImage shown = onScreen(*table->viewport());
    const QRect current = table->visualItemRect(table->item(row, 1));
    const QRect other = table->visualItemRect(table->item(row + 1, 1));
    // The cells' right ends hold no text.
    const QPoint inCurrent(current.right() - 3, current.center().y());
    const QPoint inOther(other.right() - 3, other.center().y());
    EXPECT_GE(contrast(shown.pixel(inCurrent), shown.pixel(inOther)), 3.0);
}

// The focused button, field or table of the new windows has a ring around it at 3:1 or more
// against what lies beside it; the ring goes with the focus.
TEST_F(ExperimentHeard, TheFocusedControlHasARingThatStandsOut)
{
    for (QWidget *control :
         {static_cast<QWidget *>(window->startButton()),
          static_cast<QWidget *>(window->pointsEdit()), static_cast<QWidget *>(window->table())}) {
        SCOPED_TRACE(control->objectName().toStdString());
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        QTest::qWait(50);
        const QImage focused = onScreen(*window);
        window->histogramChart()->setFocus(Qt::TabFocusReason);
        QTest::qWait(50);
        const QImage unfocused = onScreen(*window);
        const QPoint at = control->mapTo(window, QPoint(0, 0));
        // Two pixels left of the control, one pixel clear of it, at its middle; and beside it,
        // further out, what the window shows there.
        const QPoint ring(at.x() - 2, at.y() + control->height() / 2);
        EXPECT_NE(focused.pixel(ring), unfocused.pixel(ring));
        EXPECT_GE(contrast(focused.pixel(ring), unfocused.pixel(ring)), 3.0);
    }
}

// In the main window too: Run and the result list get the ring, which assistive technology is
// not shown.
TEST_F(ExperimentHeard, TheMainWindowsFocusIsRingedAndTheRingIsNoControl)
{
    window->close();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &*form; }));
    const auto *ring = form->findChild<FocusRing *>();
    ASSERT_NE(ring, nullptr);
    QAccessibleInterface *main = accessible(&*form);
    for (int i = 0; i < main->childCount(); ++i)
        EXPECT_NE(main->child(i)->object(), ring);
    for (QWidget *control :
         {static_cast<QWidget *>(form->btnRun), static_cast<QWidget *>(form->Memo1)}) {
        SCOPED_TRACE(control->objectName().toStdString());
        control->setFocus(Qt::TabFocusReason);
        QTest::qWait(50);
        EXPECT_EQ(ring->around(), control);
        const QImage focused = onScreen(*form);
        form->edtNumbers->setFocus(Qt::TabFocusReason);
        QTest::qWait(50);
        const QImage unfocused = onScreen(*form);
        const QPoint at = control->mapTo(&*form, QPoint(0, 0));
        // Below the control, a pixel clear of it (the result list meets the window's top).
        const QPoint beside(at.x() + control->width() / 2, at.y() + control->height() + 1);
        EXPECT_GE(contrast(focused.pixel(beside), unfocused.pixel(beside)), 3.0);
    }
}
