// A point's marker at one pixel ratio: its pixels around the centre pixel with the share of each
// that it covers, laid out once for a picture's stride as runs of whole pixels, four-pixel
// blends and single edge pixels, and stamped from those. PointsLayer decides where markers go.
// At a pixel ratio other than 1 the marker is the same shape scaled by the ratio, so that its
// area grows as the square of the ratio. At a whole ratio each of its pixels becomes a block of
// whole pixels; at any other it is pre-rendered once with the share of each pixel it covers:
// whole pixels are set, the pixels along its edge blended by their share.
#pragma once

#include "model/ChartParts.h"
#include "render/PixelBlend.h"

#include <QPoint>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <vector>

class Marker {
    // Its parts, below.
    struct Pixel;
    struct Span;
    struct Edge;
    struct Chunk;

public:
    // The marker of a style, radius logical pixels each side of its centre pixel, drawn at
    // pixelRatio device pixels a logical one.
    void reset(TSeriesPointerStyle style, int radius, qreal pixelRatio);

    // How far the marker reaches from its centre pixel: to the left, right, top and bottom.
    const QRect &reach() const { return reach_; }

    // Lays the marker's pixels out for images of that stride, unless they are already.
    void prepare(qsizetype stride)
    {
        if (stride_ != stride)
            layOut(stride);
    }

    // Stamps markers whose every pixel lies inside the picture, as laid out by prepare(): the
    // marker's parts in locals, taken once for a batch of stamps.
    class Stamp {
    public:
        explicit Stamp(const Marker &marker)
            : spans_(marker.spans_.data()),
              spanCount_(marker.spans_.size()),
              edges_(marker.edges_.data()),
              edgeCount_(marker.edges_.size()),
              chunks_(marker.chunks_.data()),
              chunkCount_(marker.chunks_.size())
        {}
        void operator()(QRgb *centre, QRgb colour) const
        {
            for (std::size_t i = 0; i < spanCount_; ++i)
                fillRun(centre + spans_[i].offset, spans_[i].length, colour);
#if defined(__SSE2__)
            if (chunkCount_ != 0) {
                const __m128i zero = _mm_setzero_si128();
                const __m128i source =
                    _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
                for (std::size_t i = 0; i < chunkCount_; ++i)
                    blendFour(centre + chunks_[i].offset, source, chunks_[i]);
            }
#endif
            for (std::size_t i = 0; i < edgeCount_; ++i) {
                QRgb &pixel = centre[edges_[i].offset];
                pixel = blendPixel(pixel, colour, edges_[i].coverage);
            }
        }

    private:
        const Span *spans_;
        std::size_t spanCount_;
        const Edge *edges_;
        std::size_t edgeCount_;
        const Chunk *chunks_;
        std::size_t chunkCount_;
    };

    // Stamps the marker centred at (x, y) of the picture at bits, only its pixels inside clip.
    void stampClipped(QRgb *bits, qsizetype stride, int x, int y, const QRect &clip,
                      QRgb colour) const
    {
        for (const Pixel &pixel : pixels_) {
            const int px = x + pixel.offset.x();
            const int py = y + pixel.offset.y();
            if (!clip.contains(px, py))
                continue;
            QRgb &target = bits[qsizetype(py) * stride + px];
            target = pixel.coverage == 255 ? colour : blendPixel(target, colour, pixel.coverage);
        }
    }

private:
    void layOut(qsizetype stride);

    // The marker as pixel offsets from its centre, with the share of the pixel it covers
    // (255 for all of it), row by row.
    struct Pixel {
        QPoint offset;
        std::uint8_t coverage;
    };
    std::vector<Pixel> pixels_;
    // Its whole pixels as runs along a row: where each starts, as an offset into the image's
    // pixels for the stride they were made for, and how long it is; its partly covered pixels
    // as offsets with their share.
    struct Span {
        qsizetype offset;
        int length;
    };
    struct Edge {
        qsizetype offset;
        std::uint32_t coverage;
    };
    std::vector<Span> spans_;
    std::vector<Edge> edges_;
    // Four pixels of a row blended at once: their shares, and what is left of them (255 - share),
    // for each of their four channels.
    struct Chunk {
        qsizetype offset;
        alignas(16) std::uint16_t coverage[16];
        alignas(16) std::uint16_t rest[16];
    };
    std::vector<Chunk> chunks_;
    qsizetype stride_ = -1;
    QRect reach_ = QRect(0, 0, 1, 1);
};
