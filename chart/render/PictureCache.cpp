/*
 * Books the memory of two equal images before allocating them and gives it back in release(),
 * which hold() also runs on a new size or a failed allocation. Between calls, a nonzero booked_
 * thus means that both images exist.
 */
#include "render/PictureCache.h"

#include "MemoryGuard.h"

QImage PictureCache::newImage(QSize deviceSize, double dotsPerMeter)
{
    QImage image(deviceSize, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(static_cast<int>(dotsPerMeter));
    image.setDotsPerMeterY(static_cast<int>(dotsPerMeter));
    return image;
}

PictureCache::Held PictureCache::hold(QSize deviceSize, double dotsPerMeter)
{
    if (booked_ != 0 && frame_.size() == deviceSize) {
        // The same pixels at another resolution (a chart scaled in place): text drawn from
        // now on takes the new one.
        for (QImage *image : {&frame_, &composite_}) {
            if (image->dotsPerMeterX() != static_cast<int>(dotsPerMeter)) {
                image->setDotsPerMeterX(static_cast<int>(dotsPerMeter));
                image->setDotsPerMeterY(static_cast<int>(dotsPerMeter));
            }
        }
        return Held::kept;
    }
    // The old pair goes first, so its bytes are given back before the new pair's are asked for.
    release();
    // 800 by 600 pixels make 2 * 1,920,000 = 3,840,000 bytes; an empty size makes 0 and ends in
    // none.
    const std::size_t bytes = 2 * bytesFor(deviceSize);
    if (bytes == 0 || !MemoryGuard::takeSpare(bytes))
        return Held::none;
    // Set before the images are made, so that release() gives the booking back if either is null.
    booked_ = bytes;
    frame_ = newImage(deviceSize, dotsPerMeter);
    composite_ = newImage(deviceSize, dotsPerMeter);
    if (frame_.isNull() || composite_.isNull()) {
        release();
        return Held::none;
    }
    return Held::fresh;
}

void PictureCache::release()
{
    frame_ = QImage();
    composite_ = QImage();
    MemoryGuard::give(booked_);
    booked_ = 0;
}
