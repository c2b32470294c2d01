#include "TChart.h"

#include "model/TChartSeries.h"
#include "model/TPointSeries.h"

#include <QBackingStore>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

TChart::TChart(QWidget *parent)
    : QWidget(parent),
      model_([this] { settingsChanged(); },
             [this](const TChartAxis &axis, double value) { return CalcPosValue(axis, value); }),
      renderer_(model_),
      live_(*this, model_, renderer_, [this] { syncRenderer(); })
{
    // paintEvent covers every pixel, with the kept picture or, without one, directly.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TChart::~TChart()
{
    live_.stop();
    model_.deleteAllSeries();
}

ChartStyle TChart::chartStyle() const
{
    return {font(), palette().color(QPalette::Window), palette().color(QPalette::WindowText),
            static_cast<qreal>(logicalDpiX())};
}

void TChart::syncRenderer() const
{
    renderer_.setStyle(chartStyle());
    renderer_.setTarget(QSizeF(size()), devicePixelRatioF());
}

const ChartLayout &TChart::currentLayout() const
{
    syncRenderer();
    return renderer_.layout();
}

int TChart::seriesAdded(TChartSeries &series) { return model_.seriesAdded(series); }

void TChart::seriesRemoved(TChartSeries &series)
{
    live_.seriesRemoved(series);
    model_.seriesRemoved(series);
}

void TChart::seriesChanged(const TChartSeries &series) { model_.seriesChanged(series); }

void TChart::pointsAppended(const TPointSeries &) { live_.pointsAppended(); }

void TChart::pointsChanging(const TPointSeries &series) { live_.pointsChanging(series); }

void TChart::pointsCleared(const TPointSeries &)
{
    // A cleared series may take the automatic axes' range with it.
    if (BottomAxis().Automatic() || LeftAxis().Automatic())
        renderer_.invalidate();
    // Through the repaint timer like new points: a run clears and refills at once.
    live_.pointsAppended();
}

void TChart::settingsChanged()
{
    renderer_.invalidate();
    update();
}

QRect TChart::ChartRect() const { return currentLayout().logicalPlot(); }

int TChart::CalcPosValue(const TChartAxis &axis, double value) const
{
    return currentLayout().logicalPosition(axis.Horizontal(), value);
}

double TChart::AxisMinimum(const TChartAxis &axis) const
{
    const ChartLayout &layout = currentLayout();
    return axis.Horizontal() ? layout.x.minimum : layout.y.minimum;
}

double TChart::AxisMaximum(const TChartAxis &axis) const
{
    const ChartLayout &layout = currentLayout();
    return axis.Horizontal() ? layout.x.maximum : layout.y.maximum;
}

bool TChart::paintsOnScreen() const
{
    // The window's backing store is what reaches the screen; a grab or a render elsewhere
    // paints on some other device.
    if (sharedPainter() != nullptr)
        return false;
    const QPaintDevice *target = redirected(nullptr);
    if (target == nullptr)
        return true;
    QBackingStore *store = window()->backingStore();
    return store != nullptr && target == store->paintDevice();
}

void TChart::paintEvent(QPaintEvent *event)
{
    const auto lock = live_.beginPaint(paintsOnScreen());
    const QImage &picture = renderer_.picture();
    const QRect area = event->rect() & rect();
    QPainter painter(this);
    if (picture.isNull()) {
        // No memory for the picture: the chart is painted straight onto the widget, every
        // point each time, as long as there is none.
        painter.setClipRect(area);
        RenderOptions direct;
        direct.frameAsVectors = true;
        ChartRenderer::render(model_, chartStyle(), painter, QSizeF(size()), devicePixelRatioF(),
                              direct);
        return;
    }
    // Only what was asked for: the picture is the widget's size in device pixels.
    const double sx = picture.width() / static_cast<double>(std::max(1, width()));
    const double sy = picture.height() / static_cast<double>(std::max(1, height()));
    painter.drawImage(QRectF(area), picture,
                      QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy));
}

void TChart::resizeEvent(QResizeEvent *event)
{
    renderer_.invalidate();
    QWidget::resizeEvent(event);
}

void TChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        settingsChanged();
    QWidget::changeEvent(event);
}

bool TChart::event(QEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    const bool ratioChange = event->type() == QEvent::DevicePixelRatioChange;
#else
    const bool ratioChange = false;
#endif
    if (ratioChange || event->type() == QEvent::ScreenChangeInternal)
        settingsChanged();
    return QWidget::event(event);
}
