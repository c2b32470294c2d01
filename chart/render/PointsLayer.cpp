#include "render/PointsLayer.h"

#include "model/TPointSeries.h"
#include "render/ChartColour.h"

#include "MemoryGuard.h"
#include "Processors.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void PointsLayer::reset(const QRect &plot, const PixelMapping &mapping, TSeriesPointerStyle style,
                        int markerRadius, qreal pixelRatio)
{
    plot_ = plot;
    mapping_ = mapping;
    marker_.reset(style, markerRadius, pixelRatio);
    smallOwner_.clear();
    smallOwner_.shrink_to_fit();
    wideOwner_.clear();
    wideOwner_.shrink_to_fit();
    wide_ = false;
    palette_.clear();
    started_ = false;
    drawn_ = 0;
    changed_ = plot_;
}

std::size_t PointsLayer::cellCount() const
{
    return plot_.isValid() ? std::size_t(plot_.width()) * std::size_t(plot_.height()) : 0;
}

bool PointsLayer::needsReplay(const TPointSeries &series) const
{
    if (!started_ || series.contentsGeneration() != contentsGeneration_)
        return true;
    // Ordering moved stored points. If all of those had been drawn, the points past them are
    // still the new ones; otherwise there is no telling which are new.
    return series.orderGeneration() != orderGeneration_ && drawn_ < series.reorderedAtCount();
}

bool PointsLayer::hasNewPoints(const TPointSeries &series) const
{
    return drawn_ != series.storedPoints().count();
}

void PointsLayer::replay(const TPointSeries &series, QImage &target)
{
    wideOwner_.clear();
    wideOwner_.shrink_to_fit();
    smallOwner_.assign(cellCount(), 0);
    wide_ = false;
    palette_.clear();
    drawn_ = 0;
    contentsGeneration_ = series.contentsGeneration();
    orderGeneration_ = series.orderGeneration();
    started_ = true;
    changed_ = plot_;
    addNewPoints(series, target);
}

void PointsLayer::updatePalette(const TPointSeries &series)
{
    const std::size_t count = series.attributeCount();
    for (std::size_t a = palette_.size(); a < count; ++a)
        palette_.push_back(toQRgb(series.attributeColour(static_cast<std::uint32_t>(a))));
    if (!wide_ && count >= 255) {
        wideOwner_.assign(smallOwner_.begin(), smallOwner_.end());
        smallOwner_.clear();
        smallOwner_.shrink_to_fit();
        wide_ = true;
    }
}

void PointsLayer::addNewPoints(const TPointSeries &series, QImage &target)
{
    orderGeneration_ = series.orderGeneration();
    const int count = series.storedPoints().count();
    if (drawn_ == count)
        return;
    updatePalette(series);
    if (target.size().isValid())
        // bits() once: every scanLine() or bits() call checks whether the image must be detached.
        drawStored(series.storedPoints(), count, reinterpret_cast<QRgb *>(target.bits()),
                   target.bytesPerLine() / qsizetype(sizeof(QRgb)));
    drawn_ = count;
}

void PointsLayer::drawStored(const PointStore &store, int to, QRgb *bits, qsizetype stride)
{
    if (to <= drawn_)
        return;
    if (cellCount() != 0) {
        if (wide_)
            draw(store, drawn_, to, wideOwner_, bits, stride);
        else
            draw(store, drawn_, to, smallOwner_, bits, stride);
    }
    drawn_ = to;
}

// The markers still to be stamped, a batch at a time, small enough to stay in the first-level
// cache.
class PointsLayer::Stamps {
public:
    Stamps(PointsLayer &layer, QRgb *bits, qsizetype stride)
        : layer_(layer), bits_(bits), stride_(stride)
    {}
    Stamps(const Stamps &) = delete;
    Stamps &operator=(const Stamps &) = delete;
    ~Stamps() { flush(); }

    void add(const PendingStamp &stamp)
    {
        pending_[waiting_++] = stamp;
        if (waiting_ == batch) [[unlikely]]
            flush();
    }
    void flush()
    {
        layer_.stampAll(bits_, stride_, pending_, pending_ + waiting_);
        waiting_ = 0;
    }

private:
    static constexpr int batch = 1024;
    PointsLayer &layer_;
    QRgb *bits_;
    qsizetype stride_;
    PendingStamp pending_[batch];
    int waiting_ = 0;
};

namespace {

// 0: from the processors.
std::atomic<unsigned> drawingThreadsSetting{0};

// Where the cell of a centre pixel is among a layer's cells: the plotting area's rows one after
// another. A value of its own, so that a loop that holds it keeps it in registers whatever it
// writes.
struct CellIndex {
    std::size_t width;
    int left;
    int top;

    explicit CellIndex(const QRect &plot)
        : width(static_cast<std::size_t>(plot.width())), left(plot.left()), top(plot.top())
    {}
    std::size_t operator()(int x, int y) const
    {
        return std::size_t(y - top) * width + std::size_t(x - left);
    }
};

// Gives a cell the attribute of a point centred there; true where that changes it.
template <class Cell>
bool takeAttribute(Cell &cell, std::uint32_t attribute)
{
    const auto value = static_cast<Cell>(attribute + 1);
    if (cell == value) [[likely]]
        return false;
    cell = value;
    return true;
}

} // namespace

void PointsLayer::setDrawingThreads(unsigned threads)
{
    drawingThreadsSetting.store(std::min(threads, maxDrawingThreads), std::memory_order_relaxed);
}

unsigned PointsLayer::drawingThreads()
{
    static const unsigned fromProcessors = std::min(usableProcessors(), maxDrawingThreads);
    const unsigned set = drawingThreadsSetting.load(std::memory_order_relaxed);
    return set != 0 ? set : fromProcessors;
}

template <class Centre>
[[gnu::always_inline]] inline void PointsLayer::forEachCentre(const PointStore &store, int from,
                                                              int to, Centre &&centre) const
{
    const PixelMapping m = mapping_;
    const double left = plot_.left();
    const double top = plot_.top();
    const double right = plot_.left() + plot_.width();
    const double bottom = plot_.top() + plot_.height();
    store.forEachPublishedRun(
        from, to,
        [&](const StoredPoint *begin, const StoredPoint *end, PackedAttributes attributes) {
#if defined(__SSE2__)
            // x and y side by side, with the same double arithmetic and comparisons as one at a
            // time would do: half the instructions, on the path every point takes.
            const __m128d scale = _mm_set_pd(m.yScale, m.xScale);
            const __m128d offset = _mm_set_pd(m.yOffset, m.xOffset);
            const __m128d low = _mm_set_pd(top, left);
            const __m128d high = _mm_set_pd(bottom, right);
#endif
            for (const StoredPoint *p = begin; p != end; ++p) {
                const std::uint32_t attribute = attributes.next();
#if defined(__SSE2__)
                const __m128d xy = _mm_cvtps_pd(
                    _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p))));
                const __m128d pixel = _mm_add_pd(_mm_mul_pd(xy, scale), offset);
                // Outside the plotting area (also what a conversion to int could not hold): not drawn.
                if (_mm_movemask_pd(
                        _mm_and_pd(_mm_cmpge_pd(pixel, low), _mm_cmplt_pd(pixel, high))) != 3)
                    continue;
                const __m128i whole = _mm_cvttpd_epi32(pixel);
                const int x = _mm_cvtsi128_si32(whole);
                const int y = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
#else
                const double px = p->x * m.xScale + m.xOffset;
                const double py = p->y * m.yScale + m.yOffset;
                // Outside the plotting area (also what a cast to int could not hold): not drawn.
                if (!(px >= left && px < right && py >= top && py < bottom))
                    continue;
                const int x = static_cast<int>(px);
                const int y = static_cast<int>(py);
#endif
                centre(x, y, attribute);
            }
        });
}

template <class Cell>
void PointsLayer::draw(const PointStore &store, int from, int to, std::vector<Cell> &ownerCells,
                       QRgb *bits, qsizetype stride)
{
    lastDrawingThreads_ = 1;
    if (!drawInPieces(store, from, to, ownerCells, bits, stride))
        drawFromPoints(store, from, to, ownerCells, bits, stride);
}

template <class Cell>
void PointsLayer::drawFromPoints(const PointStore &store, int from, int to,
                                 std::vector<Cell> &ownerCells, QRgb *bits, qsizetype stride)
{
    const CellIndex cellOf(plot_);
    Cell *owner = ownerCells.data();

    // The attribute pass only notes the markers to stamp. Once the picture fills, few points
    // change their pixel's attribute, so the test is well predicted and skips the note; a
    // branchless note of every point measured no faster over a whole run.
    Stamps stamps(*this, bits, stride);
    forEachCentre(store, from, to, [&](int x, int y, std::uint32_t attribute) {
        if (takeAttribute(owner[cellOf(x, y)], attribute))
            stamps.add({x, y, attribute});
    });
}

template <class Cell>
bool PointsLayer::drawInPieces(const PointStore &store, int from, int to,
                               std::vector<Cell> &ownerCells, QRgb *bits, qsizetype stride)
{
    const std::int64_t stretch = std::int64_t{to} - from;
    const auto threads =
        static_cast<unsigned>(std::min<std::int64_t>(drawingThreads(), stretch / piecePoints));
    if (threads < 2)
        return false;
    // As few rounds of pieces as the largest piece allows: a piece's first point at each cell is
    // a change to be looked at again, so the fewer pieces, the less is left for this thread.
    const std::int64_t piece =
        std::min<std::int64_t>(largestPiecePoints, (stretch + threads - 1) / threads);
    const std::size_t cells = cellCount();
    // Room for a change at every cell and at an eighth of the piece's points beyond: a piece
    // with more (points of many attributes) is drawn here from its points instead.
    const std::size_t changeRoom = cells + static_cast<std::size_t>(piece / 8);
    // Each piece's attribute per cell and its changes; booked as a spare, since one thread can
    // always draw without them.
    const std::size_t scratchBytes =
        threads * (cells * sizeof(Cell) + changeRoom * sizeof(PendingStamp));
    if (!MemoryGuard::takeSpare(scratchBytes))
        return false;
    struct Piece {
        std::vector<Cell> seen;
        // Left uninitialised: only the changes found are written.
        std::unique_ptr<PendingStamp[]> changes;
        std::size_t changeCount = 0;
        int from = 0;
        int to = 0;
        bool complete = false;
    };
    std::vector<Piece> pieces;
    std::vector<std::thread> helpers;
    try {
        pieces.resize(threads);
        for (Piece &p : pieces) {
            p.seen.resize(cells);
            p.changes.reset(new PendingStamp[changeRoom]);
        }
        helpers.reserve(threads);
    } catch (const std::bad_alloc &) {
        MemoryGuard::give(scratchBytes);
        return false;
    }

    const CellIndex cellOf(plot_);
    // A piece's changes as if it were drawn onto an empty picture: where each of its points
    // gives its cell another attribute than the piece's points before it there. Stops, not
    // complete, where they do not fit the room reserved.
    const auto findChanges = [this, &store, cellOf, changeRoom](Piece &p) {
        // In locals of its own, which the changes written cannot alias: the loop keeps them in
        // registers.
        const auto cellAt = cellOf;
        const std::size_t room = changeRoom;
        std::fill(p.seen.begin(), p.seen.end(), Cell{0});
        Cell *seen = p.seen.data();
        PendingStamp *changes = p.changes.get();
        std::size_t found = 0;
        bool fits = true;
        forEachCentre(store, p.from, p.to, [&](int x, int y, std::uint32_t attribute) {
            if (!takeAttribute(seen[cellAt(x, y)], attribute))
                return;
            if (found == room) [[unlikely]] {
                fits = false;
                return;
            }
            changes[found++] = {x, y, attribute};
        });
        p.changeCount = found;
        p.complete = fits;
    };

    Cell *owner = ownerCells.data();
    Stamps stamps(*this, bits, stride);
    // Where a piece with more changes than its room begins: from there on the points themselves
    // are drawn, onto the picture as the pieces before left it.
    std::int64_t fromPoints = to;
    for (std::int64_t start = from; start < to && fromPoints == to;) {
        unsigned used = 0;
        for (; used < threads && start < to; ++used) {
            pieces[used].from = static_cast<int>(start);
            start = std::min<std::int64_t>(to, start + piece);
            pieces[used].to = static_cast<int>(start);
        }
        // The other pieces on threads of their own while this one takes the first; a piece
        // whose thread cannot be started is taken here too.
        helpers.clear();
        for (unsigned k = 1; k < used; ++k) {
            // A thread that cannot be had (no thread, or no memory for its start) leaves its
            // piece and the rest to this one; the ones started are joined below either way.
            try {
                helpers.emplace_back(findChanges, std::ref(pieces[k]));
            } catch (const std::system_error &) {
                break;
            } catch (const std::bad_alloc &) {
                break;
            }
        }
        lastDrawingThreads_ = std::max(lastDrawingThreads_, unsigned(helpers.size()) + 1);
        findChanges(pieces[0]);
        for (std::size_t k = helpers.size() + 1; k < used; ++k)
            findChanges(pieces[k]);
        for (std::thread &helper : helpers)
            helper.join();
        // In the points' order, each change that still changes the picture: a piece's first
        // point at a cell does only where the pieces before left another attribute there.
        for (unsigned k = 0; k < used; ++k) {
            if (!pieces[k].complete) {
                fromPoints = pieces[k].from;
                break;
            }
            const PendingStamp *changes = pieces[k].changes.get();
            for (std::size_t c = 0; c < pieces[k].changeCount; ++c) {
                const PendingStamp &change = changes[c];
                if (takeAttribute(owner[cellOf(change.x, change.y)], change.attribute))
                    stamps.add(change);
            }
        }
    }
    stamps.flush();
    pieces.clear();
    MemoryGuard::give(scratchBytes);
    if (fromPoints < to)
        drawFromPoints(store, static_cast<int>(fromPoints), to, ownerCells, bits, stride);
    return true;
}

void PointsLayer::stampAll(QRgb *bits, qsizetype stride, const PendingStamp *begin,
                           const PendingStamp *end)
{
    if (begin == end)
        return;
    marker_.prepare(stride);
    const Marker::Stamp stamp(marker_);
    const QRgb *colours = palette_.data();
    const QRect reach = marker_.reach();
    // Centres from which the whole marker lies inside the plotting area.
    const int innerLeft = plot_.left() - reach.left();
    const int innerRight = plot_.right() - reach.right();
    const int innerTop = plot_.top() - reach.top();
    const int innerBottom = plot_.bottom() - reach.bottom();
    int minX = begin->x, maxX = begin->x, minY = begin->y, maxY = begin->y;
    for (const PendingStamp *s = begin; s != end; ++s) {
        minX = std::min(minX, s->x);
        maxX = std::max(maxX, s->x);
        minY = std::min(minY, s->y);
        maxY = std::max(maxY, s->y);
        const QRgb colour = colours[s->attribute];
        if (s->x >= innerLeft && s->x <= innerRight && s->y >= innerTop && s->y <= innerBottom)
            [[likely]] {
            stamp(bits + qsizetype(s->y) * stride + s->x, colour);
            continue;
        }
        // Near the edge of the plotting area the marker is clipped to it.
        marker_.stampClipped(bits, stride, s->x, s->y, plot_, colour);
    }
    changed_ |= QRect(QPoint(minX + reach.left(), minY + reach.top()),
                      QPoint(maxX + reach.right(), maxY + reach.bottom())) &
        plot_;
}
