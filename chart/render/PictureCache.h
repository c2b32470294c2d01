// The pictures a shown chart keeps between paints: the frame, painted once per layout, and the
// frame with the points over it. Their memory is booked with MemoryGuard as a spare
// (MemoryGuard::takeSpare): when it does not fit, or cannot be allocated, there are none, and
// the renderer paints without them.
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>

class PictureCache {
public:
    PictureCache() = default;
    ~PictureCache() { release(); }
    PictureCache(const PictureCache &) = delete;
    PictureCache &operator=(const PictureCache &) = delete;

    // The bytes of a picture of the chart (32 bits a pixel) of size.
    static std::size_t bytesFor(QSize size)
    {
        return size.isEmpty() ? 0 : std::size_t(size.width()) * std::size_t(size.height()) * 4;
    }
    // An image like the pictures, of deviceSize at that resolution; null when it cannot be had.
    static QImage newImage(QSize deviceSize, double dotsPerMeter);

    enum class Held { none, kept, fresh };
    // Frame and picture of deviceSize, booked together: kept when they are of that size
    // already, fresh when made anew (their pixels are to be painted), none, with neither,
    // when they do not fit or cannot be allocated.
    Held hold(QSize deviceSize, double dotsPerMeter);
    void release();

    QImage &frame() { return frame_; }
    const QImage &frame() const { return frame_; }
    // The frame with the points over it. While points arrive, the drawing thread writes into
    // its pixels (see LiveDrawing): it is reallocated only with the drawer's lock held, and
    // the drawer is armed again with its new pixels before the lock is let go.
    QImage &composite() { return composite_; }
    const QImage &composite() const { return composite_; }

private:
    QImage frame_;
    QImage composite_;
    // What frame_ and composite_ have booked with MemoryGuard together; 0 while there are none.
    std::size_t booked_ = 0;
};
