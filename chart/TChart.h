// The chart widget: a title, an optional legend, a back wall, a horizontal and a vertical
// axis, and series drawn over the wall in the order they were created. It keeps what it has
// painted: the frame (title, legend, wall, axes, the shapes below the first point series) is
// painted again only after a resize or a change of settings, and points are added to the
// picture as they arrive. While they arrive, the top point series' newest points are drawn on
// a thread of their own (DrawingAhead), and the screen is repainted where they changed the
// picture, at most as often as it refreshes.
#pragma once

#include "ChartParts.h"
#include "DrawingAhead.h"
#include "PointsLayer.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <map>
#include <vector>

class TChartSeries;
class TChartShape;
class TPointSeries;

class TChart : public QWidget {
    Q_OBJECT

public:
    explicit TChart(QWidget *parent = nullptr);
    ~TChart() override;

    TChartTitle &Title() { return title_; }
    const TChartTitle &Title() const { return title_; }
    TChartLegend &Legend() { return legend_; }
    const TChartLegend &Legend() const { return legend_; }
    TChartWall &BackWall() { return backWall_; }
    const TChartWall &BackWall() const { return backWall_; }
    // Kept as a setting; the chart is always drawn flat.
    bool View3D() const { return view3D_; }
    void SetView3D(bool v);
    TChartAxis &BottomAxis() { return bottomAxis_; }
    const TChartAxis &BottomAxis() const { return bottomAxis_; }
    TChartAxis &LeftAxis() { return leftAxis_; }
    const TChartAxis &LeftAxis() const { return leftAxis_; }
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    // Raises Exception for an index out of 0 .. SeriesCount() - 1.
    TChartSeries *Series(int index) const;

    // The plotting area (inside the axes) in widget pixels, as laid out for the current size.
    QRect ChartRect() const;
    // Where value lands on axis, in widget pixels (x for the bottom axis, y for the left one).
    int CalcPosValue(const TChartAxis &axis, double value) const;
    // The axis range in use: the fixed one, or the data's with Automatic.
    double AxisMinimum(const TChartAxis &axis) const;
    double AxisMaximum(const TChartAxis &axis) const;

    // How often the chart repaints while points arrive, in milliseconds: as often as the
    // screen refreshes, but no more than 60 and no fewer than 20 times a second.
    int LiveRepaintInterval() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Whether the paint in progress goes to the screen rather than into a picture taken: only
    // such a paint may leave the newest points to the drawer.
    bool paintsOnScreen() const;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TChartSeries;
    friend class TPointSeries;
    friend class TChartAxis;

    struct AxisLayout {
        double minimum = 0.0;
        double maximum = 1.0;
        // Device pixels where minimum and maximum land.
        double firstPixel = 0.0;
        double lastPixel = 1.0;
        // The pixel of a value is the whole part of value * scale + offset: one formula for
        // points, shapes, ticks and CalcPosValue, so that they agree to the pixel.
        double scale = 1.0;
        double offset = 0.0;
        std::vector<double> ticks;
    };
    struct Layout {
        bool valid = false;
        QSize deviceSize;
        qreal pixelRatio = 1.0;
        QRect plot; // device pixels
        AxisLayout x;
        AxisLayout y;
        int markerRadius = 2;
        // Title lines' top and height, the legend's box; device pixels.
        double titleTop = 0.0;
        double titleLineHeight = 0.0;
        QRect legend;
        double legendRowHeight = 0.0;
        int tickLength = 4;
        int gap = 3;
    };

    static int devicePixel(const AxisLayout &axis, double value);

    void addSeries(TChartSeries *series);
    void removeSeries(TChartSeries *series);
    void settingsChanged();
    void pointsCleared();
    void pointsArriving();
    // Before a series changes or frees points it stored: nothing may draw them meanwhile.
    void storedPointsChanging(const TPointSeries &series);
    void liveTick();
    // While points arrive, the newest ones are drawn on a thread of their own between paints.
    void armDrawingAhead(const DrawingAhead::Lock &held);
    void stopDrawingAhead(const DrawingAhead::Lock &held);
    void publishPoints();
    // The widget pixels to repaint for device pixels of the plotting area that new points
    // changed: all of the widget when the frame is not painted for the current layout.
    QRect liveArea(const QRect &devicePixels) const;

    // Axis ranges as they are to be drawn now.
    void axisRanges(double &xMin, double &xMax, double &yMin, double &yMax) const;
    void ensureLayout() const;
    void computeLayout(Layout &layout) const;
    void paintFrame();
    void paintShape(QPainter &painter, const TChartShape &shape) const;
    void paintLegend(QPainter &painter) const;
    // Brings the picture up to date; the newest points of the top series may be left to the
    // drawer when it is drawing them.
    void updatePicture(bool leaveNewPointsToDrawer);
    PixelMapping pixelMapping() const;
    int firstPointSeries() const;
    QImage newImage(QSize deviceSize) const;
    bool layoutIsCurrent() const;
    QFont titleFont() const;

    TChartTitle title_;
    TChartLegend legend_;
    TChartWall backWall_;
    TChartAxis bottomAxis_;
    TChartAxis leftAxis_;
    bool view3D_ = true;
    std::vector<TChartSeries *> series_;

    mutable Layout layout_;
    // Counts the layouts made, so that the frame knows whether it was painted for this one.
    mutable std::uint64_t layoutSerial_ = 0;
    std::uint64_t frameSerial_ = 0;
    QImage frame_;
    QImage composite_;
    std::map<const TChartSeries *, PointsLayer> layers_;

    QTimer liveTimer_;
    std::map<const TChartSeries *, int> countsAtTick_;

    // The series and layer the drawer is armed for; null while it is not.
    const TPointSeries *aheadSeries_ = nullptr;
    PointsLayer *aheadLayer_ = nullptr;
    QTimer publishTimer_;
    // The next repaint comes from the live timer while points arrive.
    bool liveRepaint_ = false;
    // Declared last, so that its thread ends before anything it draws on goes.
    DrawingAhead ahead_;
};
