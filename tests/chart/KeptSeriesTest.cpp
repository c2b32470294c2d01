// The series the renderer keeps in its frame between paints, and the part of the picture a line
// that grows changes: after data appended to one line among others (painted again only right
// of where it grew), after a resize, a change of a series' style or visibility, of a setting of
// the chart, the kept picture is pixel for pixel the chart painted afresh, at ratios 1 and 2;
// and an append to the top line paints none of the series below it again.
#include "model/ChartModel.h"
#include "model/TBandSeries.h"
#include "model/TLineSeries.h"
#include "model/TPointSeries.h"
#include "model/TReferenceLine.h"
#include "render/ChartRenderer.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the chart widget does with what its series tell it, without a widget: a change of a
// setting lays the chart out anew; appended or replaced data leaves the renderer to see which
// series changed.
class WidgetLikeHost : public SeriesHost {
public:
    explicit WidgetLikeHost(ChartModel &model) : model_(model) {}
    int seriesAdded(TChartSeries &series) override { return model_.seriesAdded(series); }
    void seriesRemoved(TChartSeries &series) override { model_.seriesRemoved(series); }
    void seriesChanged(const TChartSeries &series) override { model_.seriesChanged(series); }
    void seriesDataAppended(const TChartSeries &) override {}
    void seriesDataReplaced(const TChartSeries &) override {}
    void pointsAppended(const TPointSeries &) override {}
    void pointsChanging(const TPointSeries &) override {}
    void pointsCleared(const TPointSeries &series) override { model_.pointsCleared(series); }

private:
    ChartModel &model_;
};

// A line that counts how often it is painted.
class CountedLine : public TLineSeries {
public:
    using TLineSeries::TLineSeries;
    void paint(SeriesCanvas &canvas) const override
    {
        ++paints;
        TLineSeries::paint(canvas);
    }
    mutable int paints = 0;
};

// A chart like one that follows runs as they go: a band, earlier curves, the latest one
// growing, a reference line above them, with a legend and a logarithmic axis of fixed range.
class KeptSeries : public ::testing::TestWithParam<qreal> {
public:
    KeptSeries() : model([this] { renderer.invalidate(); }), host(model), renderer(model)
    {
        model.Title().Text().Add("Kept series");
        model.Legend().SetVisible(true);
        model.BackWall().Brush().SetColor(0xFFFFFF);
        TChartAxis &x = model.BottomAxis();
        x.SetLogarithmic(true);
        x.SetAutomatic(false);
        x.SetMinimum(1);
        x.SetMaximum(10000);
        TChartAxis &y = model.LeftAxis();
        y.SetAutomatic(false);
        y.SetMinimum(2.6);
        y.SetMaximum(3.7);
        band = new TBandSeries(&host);
        band->SetSeriesColor(0x0000A000);
        band->SetTitle("Band");
        earlier = new CountedLine(&host);
        earlier->SetSeriesColor(0x00909090);
        earlier->setLineWidth(1);
        earlier->setTransparency(50);
        earlier->SetTitle("Earlier");
        latest = new TLineSeries(&host);
        latest->SetSeriesColor(0x000000C0);
        latest->SetTitle("Latest");
        reference = new TReferenceLine(&host);
        reference->setValue(3.14159);
        reference->setLabel("pi");
        reference->SetTitle("pi");
        for (int n = 1; n <= 10000; n = n < 100 ? n + 1 : n * 21 / 20) {
            const double half = 1.6 / std::sqrt(n);
            band->add(n, 3.14159 - half, 3.14159 + half);
            earlier->AddXY(n, 3.14159 + half * std::sin(n * 0.7));
        }
        style.font = QFont(QStringLiteral("DejaVu Sans"), 9);
        style.background = Qt::white;
        style.text = Qt::black;
        style.logicalDpi = 96;
        size = QSizeF(520, 360);
        renderer.setStyle(style);
        renderer.setTarget(size, GetParam());
    }
    // The series go while the host they report to is still there.
    ~KeptSeries() override { model.deleteAllSeries(); }

    void resizeTo(QSizeF to)
    {
        size = to;
        renderer.setTarget(size, GetParam());
    }

    // The next values of the latest line, as a run appends them.
    void appendLatest(int count)
    {
        for (int i = 0; i < count; ++i, ++next) {
            const double n = std::pow(10000.0, next / 300.0);
            latest->AddXY(n, 3.14159 + 1.2 / std::sqrt(n) * std::cos(next * 1.3));
        }
    }

    // The kept picture brought up to date, and the chart painted afresh at the same size.
    void expectKeptPictureIsFresh(const std::string &when)
    {
        renderer.updatePicture();
        const QImage kept = renderer.picture().copy();
        ASSERT_FALSE(kept.isNull()) << when;
        QImage fresh(kept.size(), QImage::Format_RGB32);
        fresh.setDevicePixelRatio(GetParam());
        fresh.fill(Qt::magenta);
        {
            QPainter painter(&fresh);
            ChartRenderer::render(model, style, painter, size, GetParam());
        }
        int differing = 0;
        int firstRow = -1;
        const auto rowBytes = static_cast<std::size_t>(kept.width()) * sizeof(QRgb);
        for (int y = 0; y < kept.height(); ++y)
            if (std::memcmp(kept.constScanLine(y), fresh.constScanLine(y), rowBytes) != 0) {
                if (differing++ == 0)
                    firstRow = y;
            }
        EXPECT_EQ(differing, 0) << when << ": rows differ, the first " << firstRow;
    }

    ChartModel model;
    WidgetLikeHost host;
    ChartRenderer renderer;
    ChartStyle style;
    QSizeF size;
    TBandSeries *band;
    CountedLine *earlier;
    TLineSeries *latest;
    TReferenceLine *reference;
    int next = 0;
};

TEST_P(KeptSeries, AppendsToTheTopLineMatchAFreshPaintAndPaintNothingBelowIt)
{
    expectKeptPictureIsFresh("first paint");
    for (int step = 0; step < 6; ++step) {
        appendLatest(40);
        expectKeptPictureIsFresh("after append " + std::to_string(step));
    }
    // Kept in the frame once it stayed as it was for a repaint: later appends to the line
    // above it do not paint it again.
    const int earlierPaints = earlier->paints;
    for (int step = 0; step < 4; ++step) {
        appendLatest(40);
        renderer.updatePicture();
    }
    EXPECT_EQ(earlier->paints, earlierPaints);
    expectKeptPictureIsFresh("after appends without fresh paints");
}

struct Change {
    const char *name;
    std::function<void(KeptSeries &)> apply;
};

class KeptSeriesChange : public KeptSeries {
public:
    static const std::vector<Change> &changes()
    {
        static const std::vector<Change> all{
            {"resize", [](KeptSeries &t) { t.resizeTo(QSizeF(600, 300)); }},
            {"lowest series' data replaced",
             [](KeptSeries &t) {
                 t.band->clear();
                 t.band->add(1, 3.0, 3.3);
                 t.band->add(10000, 3.1, 3.2);
             }},
            {"series below the growing one appended to",
             [](KeptSeries &t) { t.earlier->AddXY(std::nan(""), std::nan("")); }},
            {"series below the growing one restyled",
             [](KeptSeries &t) { t.earlier->setLineWidth(3); }},
            {"series below the growing one hidden",
             [](KeptSeries &t) { t.band->SetVisible(false); }},
            {"growing series recoloured",
             [](KeptSeries &t) { t.latest->SetSeriesColor(0x00FF0000); }},
            {"growing series emptied", [](KeptSeries &t) { t.latest->Clear(); }},
            {"growing series dashed", [](KeptSeries &t) { t.latest->setLineStyle(psDash); }},
            {"value appended left of the growing series' end",
             [](KeptSeries &t) { t.latest->AddXY(2, 3.0); }},
            {"series above the growing one moved",
             [](KeptSeries &t) { t.reference->setValue(3.3); }},
            {"axis range changed", [](KeptSeries &t) { t.model.BottomAxis().SetMaximum(100000); }},
            {"title changed", [](KeptSeries &t) { t.model.Title().Text().Add("Second line"); }},
            {"series added on top",
             [](KeptSeries &t) {
                 auto *line = new TLineSeries(&t.host);
                 line->AddXY(1, 3.0);
                 line->AddXY(10000, 3.5);
             }},
            {"series removed", [](KeptSeries &t) { delete t.earlier; }},
        };
        return all;
    }
};

TEST_P(KeptSeriesChange, EachChangeMatchesAFreshPaint)
{
    for (const Change &change : changes()) {
        SCOPED_TRACE(change.name);
        // The kept picture as a run leaves it: the lower series in the frame, the top growing.
        for (int step = 0; step < 3; ++step) {
            appendLatest(30);
            renderer.updatePicture();
        }
        change.apply(*this);
        expectKeptPictureIsFresh(std::string("after ") + change.name);
        appendLatest(30);
        expectKeptPictureIsFresh(std::string("append after ") + change.name);
    }
}

// A point series between the lines: those below it belong to the frame, those above are
// painted over its points.
TEST_P(KeptSeries, LinesAroundPointsMatchAFreshPaint)
{
    auto *points = new TPointSeries(&host);
    for (int i = 0; i < 200; ++i)
        points->AddXY(1 + i * 50, 2.7 + (i % 17) * 0.05, "", i % 2 == 0 ? clRed : clBlue);
    auto *above = new TLineSeries(&host);
    above->SetTitle("Above the points");
    for (int step = 0; step < 4; ++step) {
        appendLatest(30);
        above->AddXY(1 + step * 2000, 3.5 - step * 0.1);
        expectKeptPictureIsFresh("step " + std::to_string(step));
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, KeptSeries, ::testing::Values(1.0, 2.0));
INSTANTIATE_TEST_SUITE_P(Ratios, KeptSeriesChange, ::testing::Values(1.0, 2.0));

} // namespace
