// The main chart: the title, the axes from -1.5 to 1.5, the square and the circle, drawn once a
// size into a frame of their own, and the run's points written as pixels into a layer above it,
// only those added since the last frame. The plotting area stays square, so the circle stays
// round at every width; the canvas has as many pixels as the screen shows (devicePixelRatio).
import { chartColours, fontFamily, niceTicks } from './drawing.js';

export const chartTitle = 'Find Circle Area using random numbers';
const range = 1.5;

// A point's marker: the device pixels of a disc of the given radius, as offsets.
function markerOffsets(radius, width) {
    const offsets = [];
    const limit = (radius + 0.5) * (radius + 0.5);
    for (let dy = -radius; dy <= radius; ++dy)
        for (let dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= limit)
                offsets.push(dy * width + dx);
    return Int32Array.from(offsets);
}

// How far the marker's disc reaches to either side in each of its rows, from -radius to radius.
function markerReach(radius) {
    const limit = (radius + 0.5) * (radius + 0.5);
    const reach = [];
    for (let dy = -radius; dy <= radius; ++dy) {
        let dx = 0;
        while ((dx + 1) * (dx + 1) + dy * dy <= limit)
            ++dx;
        reach.push(dx);
    }
    return reach;
}

// Where the chart's parts lie in a canvas of `size` device pixels, a pure function of the size
// and the pixel ratio.
export function scatterLayout(size, ratio) {
    const titleFont = Math.max(12 * ratio, Math.round(size / 30));
    const labelFont = Math.max(10 * ratio, Math.round(size / 55));
    const top = Math.round(titleFont * 2.2);
    const left = Math.round(labelFont * 3.2);
    const bottom = Math.round(labelFont * 2.2);
    const right = Math.round(labelFont * 1.5);
    const side = Math.max(1, Math.min(size - left - right, size - top - bottom));
    return {
        size, ratio, titleFont, labelFont, top,
        left: left + Math.floor((size - left - right - side) / 2),
        side,
        markerRadius: Math.max(1, Math.round(2 * ratio)),
    };
}

export class ScatterChart {
    constructor(canvas) {
        this.canvas = canvas;
        this.context = canvas.getContext('2d');
        this.store = null;
        this.shown = 0; // points drawn into the layer
        this.wanted = 0; // points to show
        this.rings = 0; // how many of the newest points are ringed
        this.dirty = true;
        this.layout = null;
    }

    // The points of the run shown (a PointStore), none of them drawn yet.
    setPoints(store) {
        this.store = store;
        this.clearPoints();
    }

    clearPoints() {
        this.shown = 0;
        this.wanted = 0;
        if (this.pixels)
            this.pixels.fill(0);
        this.dirty = true;
    }

    showPoints(count, rings = 0) {
        if (count !== this.wanted || rings !== this.rings)
            this.dirty = true;
        this.wanted = count;
        this.rings = rings;
    }

    // Sizes the canvas to its box on the screen; the frame and the layer are made anew when the
    // size changes, every point drawn again.
    resize() {
        const ratio = window.devicePixelRatio || 1;
        const size = Math.max(1, Math.round(this.canvas.getBoundingClientRect().width * ratio));
        if (this.layout && this.layout.size === size && this.layout.ratio === ratio && !this.themeChanged)
            return;
        this.themeChanged = false;
        this.canvas.width = size;
        this.canvas.height = size;
        this.layout = scatterLayout(size, ratio);
        // Where the plotting area lies, in the canvas's pixels, for whoever reads the picture back.
        Object.assign(this.canvas.dataset, { plotLeft: this.layout.left, plotTop: this.layout.top, plotSide: this.layout.side });
        this.colours = chartColours();
        this.frame = this.drawFrame(this.layout);
        const side = this.layout.side;
        this.layer = new ImageData(side, side);
        this.pixels = new Uint32Array(this.layer.data.buffer);
        this.layerCanvas = new OffscreenCanvas(side, side);
        this.layerContext = this.layerCanvas.getContext('2d');
        this.offsets = markerOffsets(this.layout.markerRadius, side);
        this.reach = markerReach(this.layout.markerRadius);
        this.shown = 0;
        this.dirty = true;
    }

    drawFrame(layout) {
        const frame = new OffscreenCanvas(layout.size, layout.size);
        drawScatterFrame(frame.getContext('2d'), layout, this.colours);
        return frame;
    }

    // Draws the points not drawn yet into the layer (or all of them afresh when fewer are to be
    // shown than are drawn), then the frame, the layer and the rings.
    render() {
        if (!this.layout)
            this.resize();
        if (!this.dirty)
            return;
        this.dirty = false;
        if (this.wanted < this.shown) {
            this.pixels.fill(0);
            this.shown = 0;
        }
        if (this.wanted > this.shown) {
            this.drawPoints(this.shown, this.wanted);
            this.shown = this.wanted;
            this.layerContext.putImageData(this.layer, 0, 0);
        }
        const { context: c, layout } = this;
        c.drawImage(this.frame, 0, 0);
        c.drawImage(this.layerCanvas, layout.left, layout.top);
        if (this.rings > 0)
            this.drawRings(Math.min(this.rings, this.shown));
    }

    // Points from..to-1 into the layer, each a disc in its colour over those before it. A batch
    // of more points than the layer has pixels is drawn by pixels instead, with the same result:
    // the newest point whose disc covers a pixel gives it its colour, so that the cost is
    // bounded by the pixels, not by N.
    drawPoints(from, to) {
        const { side } = this.layout;
        if (to - from > side * side)
            this.drawByPixels(from, to);
        else
            this.drawByPoints(from, to);
    }

    drawByPoints(from, to) {
        const { side, markerRadius: r } = this.layout;
        const pixels = this.pixels, offsets = this.offsets, n = offsets.length;
        const insideColour = this.colours.insidePixel, outsideColour = this.colours.outsidePixel;
        // x from -1.5 to 1.5 across the side; y upwards.
        const scale = side / (2 * range);
        const low = r, high = side - 1 - r;
        this.store.forEach(from, to, (coordinates, inside, a, b) => {
            for (let i = a; i < b; ++i) {
                const px = Math.floor((coordinates[2 * i] + range) * scale);
                const py = Math.floor((range - coordinates[2 * i + 1]) * scale);
                if (px >= low && px <= high && py >= low && py <= high) {
                    const colour = inside[i] ? insideColour : outsideColour;
                    const centre = py * side + px;
                    for (let k = 0; k < n; ++k)
                        pixels[centre + offsets[k]] = colour;
                }
            }
        });
    }

    drawByPixels(from, to) {
        const { side, markerRadius: r } = this.layout;
        const pixels = this.pixels;
        const insideColour = this.colours.insidePixel, outsideColour = this.colours.outsidePixel;
        const scale = side / (2 * range);
        const low = r, high = side - 1 - r;
        // The newest point of the batch centred on each pixel, as 1 + twice its place in the batch
        // + whether it is inside (0: none), so that the newest is the largest; later points
        // overwrite earlier ones.
        if (!this.centres || this.centres.length !== side * side)
            this.centres = new Uint32Array(side * side);
        const centres = this.centres;
        centres.fill(0);
        let first = side * side, last = -1;
        let place = 1;
        this.store.forEach(from, to, (coordinates, inside, a, b) => {
            for (let i = a; i < b; ++i, place += 2) {
                const px = Math.floor((coordinates[2 * i] + range) * scale);
                const py = Math.floor((range - coordinates[2 * i + 1]) * scale);
                if (px >= low && px <= high && py >= low && py <= high) {
                    const centre = py * side + px;
                    centres[centre] = place + inside[i];
                    if (centre < first) first = centre;
                    if (centre > last) last = centre;
                }
            }
        });
        // The newest centre within each point's disc: a disc is a stack of rows, the row dy
        // away from the centre reaching `reach[dy]` to either side, so the newest centre in a
        // pixel's disc is the largest of row maxima, each over 2 * reach + 1 centres. Row
        // maxima of every reach come one from the other, three reads a pixel each.
        const size = side * side;
        const start = Math.max(0, first - r * side - r), end = Math.min(size, last + r * side + r + 1);
        if (!this.rowMaxima || this.rowMaxima[0].length !== size)
            this.rowMaxima = Array.from({ length: r }, () => new Uint32Array(size));
        const rows = [centres, ...this.rowMaxima];
        for (let w = 1; w <= r; ++w) {
            const before = rows[w - 1], row = rows[w];
            // Over the whole layer: a pixel's row maximum reads its neighbours' of the reach below.
            row[0] = 0;
            row[size - 1] = 0;
            for (let p = 1; p < size - 1; ++p) {
                // Reach w - 1 either side of the neighbours covers reach w; the middle one counts
                // for reach 1, where the neighbours' reach leaves it out.
                const left = before[p - 1], right = before[p + 1], middle = before[p];
                const most = left > right ? left : right;
                row[p] = most > middle ? most : middle;
            }
        }
        const reach = this.reach;
        for (let p = start; p < end; ++p) {
            let found = 0;
            for (let dy = -r; dy <= r; ++dy) {
                const q = p + dy * side;
                if (q >= 0 && q < size) {
                    const value = rows[reach[dy + r]][q];
                    if (value > found)
                        found = value;
                }
            }
            if (found !== 0)
                pixels[p] = (found - 1) & 1 ? insideColour : outsideColour;
        }
    }

    drawRings(count) {
        const { context: c, layout } = this;
        const scale = layout.side / (2 * range);
        c.save();
        c.strokeStyle = this.colours.text;
        for (let k = 0; k < count; ++k) {
            const point = this.store.point(this.shown - 1 - k);
            const x = layout.left + (point.x + range) * scale;
            const y = layout.top + (range - point.y) * scale;
            c.lineWidth = (k === 0 ? 2 : 1) * layout.ratio;
            c.beginPath();
            c.arc(x, y, (4 + 3 * (count - k)) * layout.ratio, 0, 2 * Math.PI);
            c.stroke();
        }
        c.restore();
    }
}

// The frame of the chart on any 2D context: the page's canvas and the picture saved.
export function drawScatterFrame(c, layout, colours) {
    const { size, side, left, top, ratio } = layout;
    c.save();
    c.fillStyle = colours.background;
    c.fillRect(0, 0, size, size);
    c.fillStyle = colours.text;
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    c.font = `${layout.titleFont}px ${fontFamily}`;
    c.fillText(chartTitle, size / 2, top / 2, size - 4 * ratio);
    const toX = x => left + (x + range) / (2 * range) * side;
    const toY = y => top + (range - y) / (2 * range) * side;
    c.fillStyle = colours.plot;
    c.fillRect(left, top, side, side);
    // The grid, dotted, at every tick.
    c.strokeStyle = colours.grid;
    c.lineWidth = ratio;
    c.setLineDash([ratio, 2 * ratio]);
    const ticks = niceTicks(-range, range, 0.5);
    c.beginPath();
    for (const t of ticks) {
        c.moveTo(toX(t), top);
        c.lineTo(toX(t), top + side);
        c.moveTo(left, toY(t));
        c.lineTo(left + side, toY(t));
    }
    c.stroke();
    c.setLineDash([]);
    c.strokeStyle = colours.text;
    c.strokeRect(left, top, side, side);
    c.font = `${layout.labelFont}px ${fontFamily}`;
    c.fillStyle = colours.text;
    for (const t of ticks) {
        c.textAlign = 'center';
        c.textBaseline = 'top';
        c.fillText(String(t), toX(t), top + side + layout.labelFont * 0.4);
        c.textAlign = 'right';
        c.textBaseline = 'middle';
        c.fillText(String(t), left - layout.labelFont * 0.4, toY(t));
    }
    // The square and the circle.
    c.lineWidth = 2 * ratio;
    c.strokeStyle = colours.text;
    c.strokeRect(toX(-1), toY(1), toX(1) - toX(-1), toY(-1) - toY(1));
    c.strokeStyle = colours.circle;
    c.beginPath();
    c.arc(toX(0), toY(0), toX(1) - toX(0), 0, 2 * Math.PI);
    c.stroke();
    c.restore();
}
