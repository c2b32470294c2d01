// The window as assistive technology reads it, through Qt's accessibility interfaces: each
// control's role and name (the count box named by its label), the progress bar's value, the
// chart's description of what it shows, restated after every run, and the notification that
// tells a run's result lines when it ends.
#include "ErrorBoxes.h"
#include "ShownForm.h"

#include "main/ResultAnnouncement.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTimer>

#include <ostream>
#include <string>
#include <vector>

namespace {

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

std::string nameOf(QObject *object)
{
    QAccessibleInterface *iface = accessible(object);
    return iface == nullptr ? "(no interface)" : iface->text(QAccessible::Name).toStdString();
}

struct ControlCase {
    const char *control;
    QAccessible::Role role;
    const char *name;
};

void PrintTo(const ControlCase &c, std::ostream *out) { *out << c.control; }

class AccessibleControls : public testing::TestWithParam<ControlCase> {};

TEST_P(AccessibleControls, HaveTheirRoleAndName)
{
    const ControlCase &c = GetParam();
    TForm1 form(nullptr);
    QObject *control =
        c.control == std::string("Form1") ? &form : form.findChild<QWidget *>(c.control);
    ASSERT_NE(control, nullptr);
    QAccessibleInterface *iface = accessible(control);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), c.role);
    EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Window, AccessibleControls,
    testing::Values(ControlCase{"Form1", QAccessible::Window, "Form1"},
                    ControlCase{"Label1", QAccessible::StaticText, "Number of Random #"},
                    // Named by the label in front of it, which is its buddy.
                    ControlCase{"edtNumbers", QAccessible::EditableText, "Number of Random #"},
                    ControlCase{"btnRun", QAccessible::Button, "Run"},
                    ControlCase{"Memo1", QAccessible::EditableText, "Results"},
                    ControlCase{"ProgressBar1", QAccessible::ProgressBar, "Run progress"},
                    ControlCase{"Chart1", QAccessible::Chart, "Chart"},
                    ControlCase{"Panel1", QAccessible::Pane, "Estimation"},
                    ControlCase{"Panel2", QAccessible::Pane, "Chart area"}),
    [](const testing::TestParamInfo<ControlCase> &info) { return info.param.control; });

TEST(AccessibleCountBox, IsLabelledByTheLabelAndTellsItsText)
{
    TForm1 form(nullptr);
    EXPECT_EQ(form.Label1->buddy(), form.edtNumbers);
    QAccessibleInterface *box = accessible(form.edtNumbers);
    ASSERT_NE(box, nullptr);
    const auto labels = box->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), form.Label1);
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("1000"));
    form.edtNumbers->setText(QStringLiteral("25"));
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("25"));
}

// Every control of the design, found by its name, has a name a screen reader can say.
TEST(AccessibleControls, NoControlOfTheDesignIsNameless)
{
    TForm1 form(nullptr);
    int controls = 0;
    for (QWidget *control : form.findChildren<QWidget *>()) {
        if (control->objectName().isEmpty() || control->objectName().startsWith(u"qt_"))
            continue;
        ++controls;
        EXPECT_FALSE(nameOf(control).empty()) << control->objectName().toStdString();
    }
    EXPECT_EQ(controls, 8);
}

TEST(AccessibleProgressBar, TellsItsValueAndRange)
{
    TForm1 form(nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QAccessibleInterface *bar = accessible(form.ProgressBar1);
    ASSERT_NE(bar, nullptr);
    QAccessibleValueInterface *value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->currentValue().toInt(), 0);

    form.ProgressBar1->SetMax(1000);
    EXPECT_EQ(value->maximumValue().toInt(), 1000);
    form.ProgressBar1->SetPosition(500);
    // A move shows within a screen frame; the value told is the one shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return value->currentValue().toInt() == 500; }));
    form.ProgressBar1->SetPosition(0);
    EXPECT_EQ(value->currentValue().toInt(), 0);
}

std::string descriptionOf(QObject *chart)
{
    return accessible(chart)->text(QAccessible::Description).toStdString();
}

constexpr char title[] = "Find Circle Area using random numbers";

using ChartDescription = FromProcessStart;

TEST_F(ChartDescription, SaysTheTitleThePointsAndHowManyAreInsideAfterEveryRun)
{
    TForm1 &window = **form;
    EXPECT_EQ(descriptionOf(window.Chart1), std::string(title) + ": no points.");

    ErrorBoxes boxes;
    form->clickRun();
    const std::string first = std::string(title) + ": 1000 points, 788 of them inside the circle.";
    EXPECT_EQ(descriptionOf(window.Chart1), first);

    // Run pressed from the keyboard takes the same way.
    window.edtNumbers->setText(QStringLiteral("1"));
    window.btnRun->setFocus();
    QTest::keyClick(window.btnRun, Qt::Key_Space);
    const std::string one = descriptionOf(window.Chart1);
    EXPECT_TRUE(one == std::string(title) + ": 1 point, inside the circle." ||
                one == std::string(title) + ": 1 point, outside the circle.")
        << one;
    EXPECT_EQ(one.find("inside") != std::string::npos, window.Series3->ValueColor(0) == clRed)
        << one;
    EXPECT_TRUE(boxes.shown().empty());
}

// While a run goes at full speed the description says so and how far it is, never the figures of
// the run before (or "no points" during the first), and the figures once it ends.
TEST_F(ChartDescription, SaysARunIsInProgressAndHowFarWhileItGoesAtFullSpeed)
{
    TForm1 &window = **form;
    std::vector<std::string> seen;
    window.setEventPass([&] {
        QCoreApplication::processEvents();
        seen.push_back(descriptionOf(window.Chart1));
    });
    const std::string during =
        std::string(title) + ": a run of 2000000 points in progress, at point ";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        seen.clear();
        ErrorBoxes boxes;
        form->runWith("2000000");
        ASSERT_TRUE(boxes.shown().empty());
        ASSERT_FALSE(seen.empty());
        for (const std::string &description : seen)
            ASSERT_TRUE(description.starts_with(during)) << description;
        const int inside = window.Series3->countWithColour(clRed);
        EXPECT_EQ(descriptionOf(window.Chart1),
                  std::string(title) + ": 2000000 points, " + std::to_string(inside) +
                      " of them inside the circle.");
    }
}

// A run that ends in an error still leaves a description of what the chart then holds.
TEST_F(ChartDescription, FollowsTheChartWhenARunFailsHalfWay)
{
    TForm1 &window = **form;
    // The run's first event pass finds the budget cut, so the run fails half way.
    QTimer::singleShot(0, [] { TPointSeries::setMemoryBudget(8u << 20); });
    ErrorBoxes boxes;
    form->runWith("2000000");
    ASSERT_EQ(boxes.shown().size(), 1u);
    const int points = window.Series3->Count();
    ASSERT_GT(points, 1);
    ASSERT_LT(points, 2000000);
    int inside = 0;
    for (int i = 0; i < points; ++i)
        inside += window.Series3->ValueColor(i) == clRed;
    EXPECT_EQ(descriptionOf(window.Chart1),
              std::string(title) + ": " + std::to_string(points) + " points, " +
                  std::to_string(inside) + " of them inside the circle.");
    TPointSeries::setMemoryBudget(0);
}

// A run started inside another one clears the outer run's first points, and the outer run goes
// on adding after the inner one finished: the chart holds neither run's points alone.
TEST_F(ChartDescription, FollowsTheChartAfterARunInsideARun)
{
    TForm1 &window = **form;
    QMetaObject::invokeMethod(
        &window,
        [&] {
            window.edtNumbers->setText(QStringLiteral("40"));
            window.btnRun->click();
        },
        Qt::QueuedConnection);
    ErrorBoxes boxes;
    form->clickRun();
    ASSERT_TRUE(boxes.shown().empty());
    const int points = window.Series3->Count();
    ASSERT_GT(points, 1000);
    int inside = 0;
    for (int i = 0; i < points; ++i)
        inside += window.Series3->ValueColor(i) == clRed;
    EXPECT_EQ(descriptionOf(window.Chart1),
              std::string(title) + ": " + std::to_string(points) + " points, " +
                  std::to_string(inside) + " of them inside the circle.");
}

QString spoken(const std::vector<std::string> &lines)
{
    QStringList text;
    for (const std::string &line : lines)
        text.append(QString::fromStdString(line));
    return text.join(u'\n');
}

using RunAnnouncement = FromProcessStart;

// Qt tells assistive technology of a notification that appears only where a screen reader
// listens (scripts/screen-reader.sh hears it through Orca); here the notification itself is
// read, as the screen reader reads it when told.
TEST_F(RunAnnouncement, TellsEachRunsResultLinesOnceWhenItEnds)
{
    TForm1 &window = **form;
    const ResultAnnouncement &announcement = window.Announcement();
    QAccessibleInterface *iface =
        QAccessible::queryAccessibleInterface(const_cast<ResultAnnouncement *>(&announcement));
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Notification);
    EXPECT_EQ(iface->parent(), QAccessible::queryAccessibleInterface(&window));
    EXPECT_TRUE(iface->state().invisible);
    EXPECT_EQ(announcement.count(), 0);

    ErrorBoxes boxes;
    form->clickRun();
    EXPECT_EQ(announcement.count(), 1);
    EXPECT_FALSE(iface->state().invisible);
    EXPECT_EQ(iface->text(QAccessible::Name), spoken(resultLines(788, "3.15200", "0.33127")));

    form->clickRun();
    EXPECT_EQ(announcement.count(), 2);
    EXPECT_EQ(iface->text(QAccessible::Name), spoken(resultLines(806, "3.22400", "2.62310")));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(RunAnnouncement, TellsNothingForARunThatFailsItsBoxSpeaksForIt)
{
    ErrorBoxes boxes;
    form->runWith("abc");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ((*form)->Announcement().count(), 0);
}

// A click handled inside a run starts a run of its own: it is told when it ends, and the run
// around it when that one ends, each with its own lines.
TEST_F(RunAnnouncement, TellsARunInsideARunAndThenTheOneAroundIt)
{
    const ResultAnnouncement &announcement = (*form)->Announcement();
    ErrorBoxes boxes;
    QString innerSaid;
    QTimer inner;
    QObject::connect(&inner, &QTimer::timeout, &inner, [&] {
        if (!innerSaid.isEmpty() || (*form)->Series3->Count() < 500)
            return;
        (*form)->edtNumbers->setText(QStringLiteral("10"));
        form->clickRun();
        EXPECT_EQ(announcement.count(), 1);
        innerSaid = announcement.text();
    });
    inner.start(0);
    form->runWith("2000");
    EXPECT_EQ(announcement.count(), 2);
    const std::vector<std::string> lines = (*form)->Memo1->Lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(innerSaid, spoken({lines[1], lines[2], lines[3]}));
    EXPECT_EQ(announcement.text(), spoken({lines[4], lines[5], lines[6]}));
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace
