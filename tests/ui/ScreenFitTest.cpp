// Where the main window opens: a table of screens for the placement itself, and the window
// shown on two headless screens: 1920 x 1080 at 100 % (the design's place and size to the pixel)
// and 1280 x 720 logical pixels, as 1920 x 1080 at 150 % (too low for the design: inside and
// smaller).
#include "main/ScreenFit.h"
#include "main/Unit1.h"

#include "Application.h"

#include <gtest/gtest.h>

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
constexpr int column = 257;

struct ScreenCase {
    const char *name;
    QRect available;
    QMargins frame;
    WindowPlacement expected;
};

void PrintTo(const ScreenCase &c, std::ostream *out) { *out << c.name; }

class Placement : public testing::TestWithParam<ScreenCase> {};

TEST_P(Placement, FitsTheAvailableArea)
{
    const ScreenCase &c = GetParam();
    const WindowPlacement placed = fitToArea(design, c.frame, c.available, column);
    EXPECT_EQ(placed, c.expected);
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
        // 1920 x 1080 at 150 %: too low; the chart's side keeps its proportion to the height
        ScreenCase{"Laptop150", {0, 0, 1280, 720}, {}, {{192, 0}, {944, 720}}},
        ScreenCase{"Laptop150WithPanelAndTitleBar",
                   {0, 27, 1280, 693},
                   {0, 30, 0, 0},
                   {{192, 27}, {257 + 633, 663}}},
        // High enough, too narrow for the design's place: moved, not shrunk
        ScreenCase{"Narrow", {0, 0, 1024, 900}, {}, {{77, 107}, {947, 723}}},
        // Too narrow for the width: the width fits and the height follows it
        ScreenCase{"VeryNarrow", {0, 0, 800, 900}, {}, {{0, 107}, {800, 569}}},
        // A screen that is not the first one
        ScreenCase{"SecondScreen", {1920, 0, 1280, 720}, {}, {{1920, 0}, {944, 720}}}),
    [](const testing::TestParamInfo<ScreenCase> &info) { return info.param.name; });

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

TEST(WindowOnItsScreen, FitsInsideAScreenOf1280By720AndKeepsEveryControlInReach)
{
    QScreen *screen = screenNamed("fullHdAt150");
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    ASSERT_EQ(available.size(), QSize(1280, 720));
    TForm1 form(nullptr);
    openOn(form, screen);
    EXPECT_TRUE(available.contains(form.frameGeometry()))
        << form.frameGeometry().x() << "," << form.frameGeometry().y() << " "
        << form.frameGeometry().width() << "x" << form.frameGeometry().height();
    // As high as the area less the frame; the chart's side as wide as the design's in proportion.
    const QMargins frame = form.windowHandle()->frameMargins();
    const int height = 720 - frame.top() - frame.bottom();
    const int width = 257 + static_cast<int>(std::lround(690.0 * height / 723));
    EXPECT_EQ(form.size(), QSize(width, height));
    // The left column keeps its width; the bar stays at the bottom, below the Run button.
    EXPECT_EQ(form.Panel1->geometry(), QRect(0, 0, 257, height));
    EXPECT_EQ(form.ProgressBar1->geometry(), QRect(1, height - 34, 255, 33));
    EXPECT_EQ(form.Panel2->geometry(), QRect(257, 0, width - 257, height));
    for (QWidget *control :
         {static_cast<QWidget *>(form.btnRun), static_cast<QWidget *>(form.edtNumbers),
          static_cast<QWidget *>(form.ProgressBar1)}) {
        const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
        EXPECT_TRUE(available.contains(onScreen)) << control->objectName().toStdString();
    }
    EXPECT_LE(form.btnRun->geometry().bottom(), form.ProgressBar1->geometry().top());
}

} // namespace

// Two screens of their own, whatever platform the environment names.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" WINDOW_SCREENS_CONFIG);
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    TApplication application(argv);
    return RUN_ALL_TESTS();
}
