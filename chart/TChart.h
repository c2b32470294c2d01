// The chart widget: a thin QWidget over a ChartModel (title, legend, back wall, axes, series),
// painted by a ChartRenderer that keeps the picture between paints, with a LiveDrawing that
// repaints while points arrive. The widget forwards its size, paints and changes of font and
// palette, and answers where values land on it. To draw the same chart elsewhere (an image, a
// PDF or SVG file, at any pixel ratio), call ChartRenderer::render with model() and chartStyle().
#pragma once

#include "live/LiveDrawing.h"
#include "model/ChartModel.h"
#include "model/SeriesHost.h"
#include "render/ChartRenderer.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

class TChartSeries;

class TChart : public QWidget, public SeriesHost {
    Q_OBJECT

public:
    explicit TChart(QWidget *parent = nullptr);
    ~TChart() override;

    TChartTitle &Title() { return model_.Title(); }
    const TChartTitle &Title() const { return model_.Title(); }
    TChartLegend &Legend() { return model_.Legend(); }
    const TChartLegend &Legend() const { return model_.Legend(); }
    TChartWall &BackWall() { return model_.BackWall(); }
    const TChartWall &BackWall() const { return model_.BackWall(); }
    // Kept as a setting; the chart is always drawn flat.
    bool View3D() const { return model_.View3D(); }
    void SetView3D(bool v) { model_.SetView3D(v); }
    TChartAxis &BottomAxis() { return model_.BottomAxis(); }
    const TChartAxis &BottomAxis() const { return model_.BottomAxis(); }
    TChartAxis &LeftAxis() { return model_.LeftAxis(); }
    const TChartAxis &LeftAxis() const { return model_.LeftAxis(); }
    // Keeps the plotting area square, centred, whatever the widget's shape.
    bool SquarePlot() const { return model_.SquarePlot(); }
    void setSquarePlot(bool square) { model_.SetSquarePlot(square); }
    // At least `left` widget pixels left of the plotting area and `right` right of it (see
    // ChartModel::SetMinimumPlotMargins).
    void setMinimumPlotMargins(int left, int right)
    {
        model_.SetMinimumPlotMargins(left / scale_, right / scale_);
    }
    int SeriesCount() const { return model_.SeriesCount(); }
    // Raises Exception for an index out of 0 .. SeriesCount() - 1.
    TChartSeries *Series(int index) const { return model_.Series(index); }

    // Draws everything the chart sizes itself (fonts, margins, ticks, markers) at `scale`
    // times its size, the picture still at the screen's resolution: for a window zoomed or
    // made smaller as a whole. 1 by default; raises Exception outside 0.25 .. 8.
    void setScale(qreal scale);
    qreal scale() const { return scale_; }
    // The size the chart is laid out for: the widget's, divided by the scale.
    QSizeF layoutSize() const { return QSizeF(size()) / scale_; }

    // The plotting area (inside the axes) in widget pixels, as laid out for the current size.
    QRect ChartRect() const;
    // Where value lands on axis, in widget pixels (x for the bottom axis, y for the left one).
    int CalcPosValue(const TChartAxis &axis, double value) const;
    // The axis range in use: the fixed one, or the data's with Automatic.
    double axisMinimum(const TChartAxis &axis) const;
    double axisMaximum(const TChartAxis &axis) const;

    // How often the chart repaints while points arrive, in milliseconds: as often as the
    // screen refreshes, but no more than 60 and no fewer than 20 times a second.
    int liveRepaintInterval() const { return live_.repaintInterval(); }
    // Whether the newest points of the top series are drawn on the drawing thread now.
    bool drawsAhead() const { return live_.drawsAhead(); }
    // With paced repaints every change of the chart's settings and series, not only appended
    // data, repaints at the pace of appended data: at the screen's rate at most, and painting
    // no more than a tenth of the time. For a chart that a running computation rebuilds often,
    // whose repaints would otherwise hold the computation up; off by default.
    void setPacedRepaint(bool paced);
    bool pacedRepaint() const { return pacedRepaint_; }
    // How much of the time, in percent, the chart may spend repainting while data arrives: a
    // tenth by default; a window of several charts that follow one computation gives each a
    // share of its own tenth. Raises Exception outside 1 .. 100.
    void setPaintShare(int percent);
    int paintShare() const { return paintShare_; }

    // Values (in the axes' units) ringed on screen, over everything else: for the eye to find
    // where the newest points fell. Neither the kept picture nor shownPicture holds the rings,
    // so the picture without them is pixel for pixel the chart's own.
    void setMarkedValues(std::vector<QPointF> values);
    const std::vector<QPointF> &markedValues() const { return marked_; }

    // A few lines of text shown over the plotting area, in the corner where they cover the
    // fewest points, on a panel of the background colour: on the screen only, never in the
    // kept picture, shownPicture or pictures taken of the chart. Empty for none (the default).
    void setOverlayText(const QString &text);
    const QString &overlayText() const { return overlay_; }
    // Where the text was last drawn, in widget pixels; empty while none is shown.
    QRect overlayRect() const { return overlayRect_; }

    // The chart's pixels as the screen shows them, in device pixels: the widget's pixels in its
    // window, which at a fractional ratio may be a row or column more or fewer than its size
    // times the ratio. Complete, every point drawn; painted afresh when no picture can be kept.
    // Null when no image of that size can be had.
    QImage shownPicture();

    // What the chart shows: its settings and series, and the font and colours it takes from
    // the widget; together what ChartRenderer::render needs to draw it elsewhere.
    const ChartModel &model() const { return model_; }
    ChartStyle chartStyle() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Focused (where the window lets it take the focus), it shows a frame on the screen.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Whether the paint in progress goes to the screen rather than into a picture taken: only
    // such a paint may leave the newest points to the drawer.
    bool paintsOnScreen() const;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A move to a screen of another pixel ratio (or a change of the ratio) lays the chart out
    // and paints it anew at the new ratio.
    bool event(QEvent *event) override;

private:
    // What the series report.
    int seriesAdded(TChartSeries &series) override;
    void seriesRemoved(TChartSeries &series) override;
    void seriesChanged(const TChartSeries &series) override;
    // Data appended to a series drawn as vectors: one repaint a frame, however often it comes.
    // The chart's layout stays (the renderer sees for itself whether the data moved an
    // automatic axis), and the picture keeps the series below the one that changed.
    void seriesDataAppended(const TChartSeries &series) override;
    void seriesDataReplaced(const TChartSeries &series) override;
    void pointsAppended(const TPointSeries &series) override;
    void pointsChanging(const TPointSeries &series) override;
    void pointsCleared(const TPointSeries &series) override;

    void settingsChanged();
    // A change the model reports: painted at once, or paced (setPacedRepaint).
    void modelChanged();
    void scheduleRepaint();
    // The device pixels the widget covers in its window: those whose centres lie inside its
    // rectangle there, as its clip on screen has them.
    QSize deviceSizeInWindow() const;
    // Brings the renderer's size, pixel ratio and style up to the widget's.
    void syncRenderer() const;
    const ChartLayout &currentLayout() const;
    void paintMarks(QPainter &painter) const;
    void paintOverlay(QPainter &painter);
    void paintPicture(QPainter &painter, const QRect &area);
    void paintFocusFrame(QPainter &painter) const;

    ChartModel model_;
    mutable ChartRenderer renderer_;
    // Runs from the first value appended to a vector series until the frame's repaint.
    QTimer dataRepaint_;
    // How long the last paint took, which spaces the repaints for appended data.
    qint64 lastPaintNanoseconds_ = 0;
    std::vector<QPointF> marked_;
    qreal scale_ = 1.0;
    QString overlay_;
    QRect overlayRect_;
    // The corner the text stands in (0 top left, 1 top right, 2 bottom left, 3 bottom right).
    int overlayCorner_ = 1;
    bool pacedRepaint_ = false;
    int paintShare_ = 10;
    struct PaintTimer {
        const QElapsedTimer &timer;
        qint64 &nanoseconds;
        ~PaintTimer() { nanoseconds = timer.nsecsElapsed(); }
    };
    // After the renderer, so that its drawing thread ends before the picture goes.
    LiveDrawing live_;
};
