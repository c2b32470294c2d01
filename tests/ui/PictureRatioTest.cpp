// The chart's picture at the screen's pixel ratio, from 100 to 200 % in quarters: ctest runs
// this once per ratio (QT_SCALE_FACTOR), as a session has one. The PNG saved at the window's
// size and the picture copied are the chart's pixels as they reach the screen (the window's
// backing store) and as a grab of the window has them, pixel for pixel, also where a
// fractional ratio puts the chart's corner between device pixels.
#include "ContextMenus.h"
#include "ShownForm.h"

#include <QBackingStore>
#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cmath>

namespace {

QImage rgb(const QImage &image) { return image.convertToFormat(QImage::Format_RGB32); }

// The device pixels a widget covers in its window's picture: those whose centres lie inside
// its rectangle there.
QRect devicePixelsOf(const QWidget &widget)
{
    const qreal ratio = widget.devicePixelRatioF();
    const QRectF inWindow(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
    auto pixel = [](qreal edge) { return static_cast<int>(std::floor(edge + 0.5)); };
    return QRect(QPoint(pixel(inWindow.left() * ratio), pixel(inWindow.top() * ratio)),
                 QPoint(pixel(inWindow.right() * ratio) - 1, pixel(inWindow.bottom() * ratio) - 1));
}

TEST(PictureAtTheScreensRatio, IsTheChartsPixelsInTheWindow)
{
    const double ratio = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    ShownForm form;
    ASSERT_TRUE(form.ready());
    TChart &chart = *form->Chart1;
    ASSERT_EQ(chart.devicePixelRatioF(), ratio);
    form.runWith("2000");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FileAnswers answers(form->saving());
    answers.answer = {folder.filePath(QStringLiteral("chart.png")),
                      QStringLiteral("PNG image (*.png)")};
    form->saving().savePicture();
    const QImage saved = rgb(QImage(answers.answer.fileName));
    ASSERT_FALSE(saved.isNull());

    const QRect covered = devicePixelsOf(chart);
    EXPECT_EQ(saved.size(), covered.size());
    // What reaches the screen, once the chart has painted every point there: the window's
    // backing store, read right after a paint through the device that paint drew on (at a
    // scaled ratio an image made anew for each paint, over the window's own pixels).
    const auto onScreen = [&] {
        chart.repaint();
        const auto *store = dynamic_cast<const QImage *>(form->backingStore()->paintDevice());
        return store != nullptr ? rgb(store->copy(covered)) : QImage();
    };
    const bool settled = QTest::qWaitFor([&] { return onScreen() == saved; }, 5000);
    EXPECT_TRUE(settled);
    EXPECT_EQ(onScreen(), saved);
    EXPECT_EQ(rgb(form->grab().toImage()).copy(covered), saved);
    // The square's corner is where the chart says, in the saved picture too.
    const QPoint corner(chart.BottomAxis().CalcPosValue(-1), chart.LeftAxis().CalcPosValue(1));
    EXPECT_LT(qGray(saved.pixel((QPointF(corner) * ratio).toPoint())), 100);

    form->saving().copyPicture();
    EXPECT_EQ(rgb(QGuiApplication::clipboard()->image()), saved);
}

} // namespace
