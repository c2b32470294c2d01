/*
 * Gives a series its place in the chart and its change stamps. The three notifiers take a fresh
 * revision first and call the host second, so a host that reads the revision in the callback sees
 * the new one. Appending moves only revision_, while settings and replaced data move settled_ too,
 * and onlyAppendedSince rests on that difference.
 */
#include "model/TChartSeries.h"

#include "model/SeriesCanvas.h"

#include "Exception.h"

#include <atomic>

namespace {

// One count for all series, so that no two series, nor a series and one made later at the
// same address, share a revision.
std::uint64_t nextRevision()
{
    // Relaxed order is enough, as the numbers need only be unique and rising; they guard no other
    // data.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

TChartSeries::TChartSeries(SeriesHost *parentChart)
    : parent_(parentChart),
      title_("Series1"),
      marks_([this] { changed(); }),
      revision_(nextRevision()),
      settled_(revision_)
{
    // The derived part does not exist yet, so the host may keep the reference but must not call
    // the pure virtual methods here. With two series already there, the title becomes "Series3".
    if (parent_ != nullptr)
        title_ = "Series" + std::to_string(parent_->seriesAdded(*this) + 1);
}

TChartSeries::~TChartSeries()
{
    if (parent_ != nullptr)
        parent_->seriesRemoved(*this);
}

void TChartSeries::SetSeriesColor(TColor c)
{
    if (assignIfChanged(seriesColor_, c))
        changed();
}

void TChartSeries::SetTitle(const std::string &title)
{
    if (assignIfChanged(title_, title))
        changed();
}

void TChartSeries::changed()
{
    revision_ = settled_ = nextRevision();
    if (parent_ != nullptr)
        parent_->seriesChanged(*this);
}

void TChartSeries::SetVisible(bool v)
{
    if (assignIfChanged(visible_, v))
        changed();
}

void TChartSeries::paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const
{
    const CanvasFill fill{seriesColor_, 0};
    const CanvasPen outline{clBlack, 1.0, psSolid, 0};
    canvas.rectangle(box, &fill, &outline);
}

void TChartSeries::dataAppended()
{
    // settled_ stays behind: painted at revision 5 and settled at 5, an append moving to 9 still
    // lets onlyAppendedSince(5) hold.
    revision_ = nextRevision();
    if (parent_ != nullptr)
        parent_->seriesDataAppended(*this);
}

void TChartSeries::dataReplaced()
{
    revision_ = settled_ = nextRevision();
    if (parent_ != nullptr)
        parent_->seriesDataReplaced(*this);
}

int TChartSeries::checkedSetting(int v, int minimum, int maximum, const char *what)
{
    if (v < minimum || v > maximum)
        throw Exception(std::string(what) + " must be from " + std::to_string(minimum) + " to " +
                        std::to_string(maximum) + ", not " + std::to_string(v));
    return v;
}

bool TChartSeries::appendedArea(const SeriesCanvas &, std::size_t, CanvasRect &) const
{
    return false;
}

void TChartSeries::paintWithin(SeriesCanvas &canvas, const CanvasRect &) const { paint(canvas); }
