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
        markerRadius: Math.max(1, Math.round(1.25 * ratio)),
    };
}

export class ScatterChart {
    constructor(canvas) {
        this.canvas = canvas;
        this.context = canvas.getContext('2d');
        this.coordinates = new Float32Array(0);
        this.inside = new Uint8Array(0);
        this.shown = 0; // points drawn into the layer
        this.wanted = 0; // points to show
        this.rings = 0; // how many of the newest points are ringed
        this.dirty = true;
        this.layout = null;
    }

    // The points of the run shown: its store, and how many of them there are so far.
    setPoints(coordinates, inside) {
        this.coordinates = coordinates;
        this.inside = inside;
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

    drawPoints(from, to) {
        const { side, markerRadius: r } = this.layout;
        const pixels = this.pixels, offsets = this.offsets, n = offsets.length;
        const coordinates = this.coordinates, inside = this.inside;
        const insideColour = this.colours.insidePixel, outsideColour = this.colours.outsidePixel;
        // x from -1.5 to 1.5 across the side; y upwards.
        const scale = side / (2 * range);
        const low = r, high = side - 1 - r;
        for (let i = from; i < to; ++i) {
            const px = Math.floor((coordinates[2 * i] + range) * scale);
            const py = Math.floor((range - coordinates[2 * i + 1]) * scale);
            const colour = inside[i] ? insideColour : outsideColour;
            const centre = py * side + px;
            if (px >= low && px <= high && py >= low && py <= high) {
                for (let k = 0; k < n; ++k)
                    pixels[centre + offsets[k]] = colour;
            }
        }
    }

    drawRings(count) {
        const { context: c, layout } = this;
        const scale = layout.side / (2 * range);
        c.save();
        c.strokeStyle = this.colours.text;
        for (let k = 0; k < count; ++k) {
            const i = this.shown - 1 - k;
            const x = layout.left + (this.coordinates[2 * i] + range) * scale;
            const y = layout.top + (range - this.coordinates[2 * i + 1]) * scale;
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
