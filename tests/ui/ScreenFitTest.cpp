// Where the windows open: tables of screens for the placements themselves, and the windows
// shown on headless screens: 1920 x 1080 at 100 % (the design's place and size to the pixel),
// 1366 x 768 at 100 %, and 1920 x 1080 at 150 % and 200 % (1280 x 720 and 960 x 540 logical
// pixels, too small for the design: scaled as a whole).
#include "main/ScreenFit.h"
#include "TChart.h"
#include "convergence/ConvergenceWindow.h"
#include "experiment/ExperimentWindow.h"
#include "main/Unit1.h"

#include "Application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <ostream>

void PrintTo(const WindowPlacement &p, std::ostream *out)
{
    *out << "at " << p.frameTopLeft.x() << "," << p.frameTopLeft.y() << " client "
         << p.clientSize.width() << "x" << p.clientSize.height();
}

namespace {

const WindowPlacement design{{192, 107}, {947, 723}};

struct ScreenCase {
    const char *name;
    QRect available;
    QMargins frame;
    WindowPlacement expected;
    double wanted = 1.0;
};

void PrintTo(const ScreenCase &c, std::ostream *out) { *out << c.name; }

class Placement : public testing::TestWithParam<ScreenCase> {};

TEST_P(Placement, FitsTheAvailableArea)
{
    const ScreenCase &c = GetParam();
    const WindowPlacement placed = fitToArea(design, c.frame, c.available, c.wanted);
    EXPECT_EQ(placed.frameTopLeft, c.expected.frameTopLeft);
    EXPECT_EQ(placed.clientSize, c.expected.clientSize);
    EXPECT_NEAR(placed.scale, c.expected.scale, 1e-4);
    const QRect outer(placed.frameTopLeft, placed.clientSize.grownBy(c.frame));
    EXPECT_TRUE(c.available.contains(outer))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Placement,
    testing::Values(
        ScreenCase{"FullHd", {0, 0, 1920, 1080}, {}, design},
        ScreenCase{"FullHdWithPanelAndTitleBar", {0, 32, 1920, 1048}, {1, 30, 1, 1}, design},
        // Just room for the window and its frame at the design's place
        ScreenCase{"JustFits", {0, 0, 192 + 947 + 2, 107 + 723 + 31}, {1, 30, 1, 1}, design},
        // 1920 x 1080 at 150 %: too low; the design scaled as a whole to the height
        ScreenCase{"Laptop150", {0, 0, 1280, 720}, {}, {{192, 0}, {943, 720}, 720.0 / 723}},
        ScreenCase{"Laptop150WithPanelAndTitleBar",
                   {0, 27, 1280, 693},
                   {0, 30, 0, 0},
                   {{192, 27}, {868, 663}, 663.0 / 723}},
        // 1920 x 1080 at 200 %
        ScreenCase{"Laptop200WithTitleBar",
                   {0, 0, 960, 540},
                   {0, 30, 0, 0},
                   {{192, 0}, {668, 510}, 510.0 / 723}},
        // High enough, too narrow for the design's place: moved, not shrunk
        ScreenCase{"Narrow", {0, 0, 1024, 900}, {}, {{77, 107}, {947, 723}, 1.0}},
        // Too narrow for the width: the width fits and the height follows it
        ScreenCase{"VeryNarrow", {0, 0, 800, 900}, {}, {{0, 107}, {800, 611}, 800.0 / 947}},
        // A screen that is not the first one
        ScreenCase{"SecondScreen", {1920, 0, 1280, 720}, {}, {{1920, 0}, {943, 720}, 720.0 / 723}},
        // Zoomed to 150 % on a screen with room for 149 %
        ScreenCase{"ZoomedBeyondTheScreen",
                   {0, 0, 1920, 1080},
                   {},
                   {{192, 0}, {1415, 1080}, 1080.0 / 723},
                   1.5},
        ScreenCase{"ZoomedOut", {0, 0, 1920, 1080}, {}, {{192, 107}, {758, 578}, 0.8}, 0.8}),
    [](const testing::TestParamInfo<ScreenCase> &info) { return info.param.name; });

struct BesideCase {
    const char *name;
    QSize wanted;
    QRect main;
    QRect available;
    WindowPlacement expected;
    int controlsRight = 0;
    QSize smallest = QSize();
};

void PrintTo(const BesideCase &c, std::ostream *out) { *out << c.name; }

class Beside : public testing::TestWithParam<BesideCase> {};

TEST_P(Beside, OpensWholeAndLeavesTheMainWindowsControlsInSight)
{
    const BesideCase &c = GetParam();
    const QMargins frame(0, 30, 0, 0);
    const WindowPlacement placed =
        placeBeside(c.wanted, frame, c.main, c.available, c.controlsRight, c.smallest);
    EXPECT_EQ(placed.frameTopLeft, c.expected.frameTopLeft);
    EXPECT_EQ(placed.clientSize, c.expected.clientSize);
    EXPECT_TRUE(c.available.contains(QRect(placed.frameTopLeft, placed.clientSize.grownBy(frame))));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Beside,
    testing::Values(
        BesideCase{"RightOfTheMainWindow",
                   {760, 800},
                   {0, 0, 947, 753},
                   {0, 0, 1920, 1080},
                   {{947, 0}, {760, 800}}},
        BesideCase{"LeftOfTheMainWindow",
                   {600, 500},
                   {1000, 100, 800, 600},
                   {0, 0, 1920, 1080},
                   {{400, 100}, {600, 500}}},
        // 1366 x 768: no room beside; at the right edge, as low as the area, over the chart
        // rather than the count box and Run
        BesideCase{"AtTheRightEdgeOfALaptop",
                   {760, 800},
                   {192, 0, 931, 741},
                   {0, 0, 1366, 741},
                   {{606, 0}, {760, 711}}},
        // 1920 x 1080 at 150 %: narrower, to start right of the left column (192 + 245)
        BesideCase{"NarrowerToLeaveRunInSight",
                   {1000, 720},
                   {192, 0, 912, 720},
                   {0, 0, 1280, 720},
                   {{437, 0}, {843, 690}},
                   437,
                   {660, 400}},
        BesideCase{"SmallerThanTheScreen",
                   {1000, 720},
                   {192, 0, 668, 540},
                   {0, 0, 960, 540},
                   {{0, 0}, {960, 510}}}),
    [](const testing::TestParamInfo<BesideCase> &info) { return info.param.name; });

QScreen *screenNamed(const char *name)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String(name))
            return screen;
    return nullptr;
}

// The window as the application opens it, on `screen`.
void openOn(TForm1 &form, QScreen *screen)
{
    form.setScreen(screen);
    form.FitToScreen();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
}

TEST(WindowOnItsScreen, KeepsTheDesignsPlaceAndSizeWhereTheyFit)
{
    QScreen *screen = screenNamed("fullHdAt100");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->availableGeometry(), QRect(0, 0, 1920, 1080));
    TForm1 form(nullptr);
    openOn(form, screen);
    // The design's place is the frame's, as Qt's move() takes it.
    EXPECT_EQ(form.pos(), QPoint(192, 107));
    EXPECT_EQ(form.size(), QSize(947, 723));
    EXPECT_EQ(form.Panel1->geometry(), QRect(0, 0, 257, 723));
    EXPECT_EQ(form.Panel2->geometry(), QRect(257, 0, 690, 723));
    EXPECT_EQ(form.btnRun->geometry(), QRect(16, 552, 105, 33));
    EXPECT_EQ(form.ProgressBar1->geometry(), QRect(1, 689, 255, 33));
}

class SmallScreen : public testing::TestWithParam<const char *> {};

// On a screen too small for the design, every window opens whole on it: the main window with
// the design scaled as a whole, each control where the design has it at that scale, and the
// Convergence and Experiment windows beside it, over as little of its count box and Run as
// the room allows.
TEST_P(SmallScreen, EveryWindowOpensWholeAndTheDesignScalesAsAWhole)
{
    QScreen *screen = screenNamed(GetParam());
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    TForm1 form(nullptr);
    openOn(form, screen);
    EXPECT_TRUE(available.contains(form.frameGeometry()))
        << form.frameGeometry().x() << "," << form.frameGeometry().y() << " "
        << form.frameGeometry().width() << "x" << form.frameGeometry().height();
    const double scale = form.scale();
    EXPECT_LE(scale, 1.0);
    EXPECT_NEAR(form.height(), 723 * scale, 1.0);
    EXPECT_NEAR(form.width(), 947 * scale, 1.0);
    const auto near = [scale](const QRect &r, const QRect &design) {
        return std::abs(r.x() - design.x() * scale) <= 1 &&
            std::abs(r.y() - design.y() * scale) <= 1 &&
            std::abs(r.width() - design.width() * scale) <= 1 &&
            std::abs(r.height() - design.height() * scale) <= 1;
    };
    EXPECT_TRUE(near(form.btnRun->geometry(), {16, 552, 105, 33}));
    EXPECT_TRUE(near(form.edtNumbers->geometry(), {16, 512, 137, 21}));
    EXPECT_TRUE(near(form.Panel1->geometry(), {0, 0, 257, 723}));
    EXPECT_NEAR(form.font().pixelSize(), 11 * scale, 1.0);
    EXPECT_EQ(form.Chart1->scale(), scale);
    for (QWidget *control :
         {static_cast<QWidget *>(form.btnRun), static_cast<QWidget *>(form.edtNumbers),
          static_cast<QWidget *>(form.Label1), static_cast<QWidget *>(form.ProgressBar1),
          static_cast<QWidget *>(form.Memo1), static_cast<QWidget *>(form.Chart1)}) {
        const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
        EXPECT_TRUE(available.contains(onScreen)) << control->objectName().toStdString();
        EXPECT_TRUE(
            form.rect().contains(QRect(control->mapTo(&form, QPoint(0, 0)), control->size())))
            << control->objectName().toStdString();
    }
    EXPECT_LE(form.btnRun->geometry().bottom(), form.ProgressBar1->geometry().top());

    form.showConvergence();
    form.showExperiment();
    const QRect run(form.btnRun->mapToGlobal(QPoint(0, 0)), form.btnRun->size());
    for (QWidget *window : {static_cast<QWidget *>(&form.convergenceWindow()),
                            static_cast<QWidget *>(form.experimentWindow())}) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_EQ(window->screen(), screen);
        EXPECT_TRUE(available.contains(window->frameGeometry()))
            << window->objectName().toStdString() << " " << window->frameGeometry().x() << ","
            << window->frameGeometry().y() << " " << window->frameGeometry().width() << "x"
            << window->frameGeometry().height();
        // Where the area is wider than the window, Run stays in sight beside it.
        if (window->frameGeometry().width() + run.x() + run.width() <= available.width()) {
            EXPECT_FALSE(window->frameGeometry().intersects(run))
                << window->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreen,
                         testing::Values("fullHdAt150", "laptopAt100", "fullHdAt200"));

// Zoom In, Zoom Out and Actual Size in each window, by the desktop's keys: text, controls and
// charts scale together, the window stays on its screen, and Actual Size gives back the design
// to the pixel.
TEST(Zoom, EveryWindowScalesItsTextControlsAndChartsTogether)
{
    QScreen *screen = screenNamed("fullHdAt100");
    ASSERT_NE(screen, nullptr);
    TForm1 form(nullptr);
    openOn(form, screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const int fontBefore = form.font().pixelSize();
    QTest::keyClick(&form, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(form.scale(), 1.1);
    EXPECT_EQ(form.Chart1->scale(), 1.1);
    EXPECT_GT(form.font().pixelSize(), fontBefore);
    EXPECT_EQ(form.btnRun->geometry(), QRect(18, 607, 116, 36));
    EXPECT_EQ(form.size(), QSize(1042, 795));
    // Beyond what the screen holds, the window stops at its area.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(&form, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_TRUE(screen->availableGeometry().contains(form.frameGeometry()));
    EXPECT_LT(form.scale(), 2.0);
    QTest::keyClick(&form, Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form.scale(), 1.0);
    EXPECT_EQ(form.size(), QSize(947, 723));
    EXPECT_EQ(form.btnRun->geometry(), QRect(16, 552, 105, 33));
    EXPECT_EQ(form.font().pixelSize(), fontBefore);
    QTest::keyClick(&form, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(form.scale(), 0.9);
    QTest::keyClick(&form, Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);

    for (int opened = 0; opened < 2; ++opened) {
        QWidget *window = nullptr;
        if (opened == 0) {
            form.showConvergence();
            window = &form.convergenceWindow();
        } else {
            form.showExperiment();
            window = form.experimentWindow();
        }
        SCOPED_TRACE(window->objectName().toStdString());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
        EXPECT_TRUE(screen->availableGeometry().contains(window->frameGeometry()));
        const QList<TChart *> charts = window->findChildren<TChart *>();
        ASSERT_FALSE(charts.isEmpty());
        const qreal points = window->font().pointSizeF();
        const QSize size = window->size();
        QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
        EXPECT_NEAR(window->font().pointSizeF(), points * 1.25, 0.01);
        for (const TChart *chart : charts)
            EXPECT_EQ(chart->scale(), 1.25);
        EXPECT_GT(window->width(), size.width());
        EXPECT_TRUE(screen->availableGeometry().contains(window->frameGeometry()));
        QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(window->font().pointSizeF(), points);
        for (const TChart *chart : charts)
            EXPECT_EQ(chart->scale(), 1.0);
    }
}

} // namespace

// Screens of their own, whatever platform the environment names.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" WINDOW_SCREENS_CONFIG);
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    TApplication application(argv);
    return RUN_ALL_TESTS();
}
