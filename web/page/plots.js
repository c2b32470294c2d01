// A small plot on a canvas: axes that map linearly or logarithmically, their ticks, lines,
// a band between two lines, bars and dashed reference lines. The convergence and experiment
// views describe what to draw; this draws it at the canvas's size and pixel ratio.
import { chartColours, fontFamily, niceTicks } from './drawing.js';

export const linear = { map: v => v, unmap: v => v };
export const logarithmic = { map: v => Math.log10(v), unmap: v => 10 ** v };

function ticksOf(axis, low, high) {
    if (axis.transform === logarithmic) {
        const ticks = [];
        for (let e = Math.ceil(Math.log10(low) - 1e-9); e <= Math.log10(high) + 1e-9; ++e)
            ticks.push(10 ** e);
        return ticks;
    }
    const span = high - low || 1;
    const raw = span / 5;
    const magnitude = 10 ** Math.floor(Math.log10(raw));
    const step = [1, 2, 5, 10].map(f => f * magnitude).find(s => s >= raw);
    return niceTicks(low, high, step);
}

function tickText(value, axis) {
    if (axis.transform === logarithmic) {
        const e = Math.round(Math.log10(value));
        return e >= -2 && e <= 6 ? value.toLocaleString('en-US', { maximumFractionDigits: 2 }) : `1e${e}`;
    }
    return Number(value.toPrecision(6)).toString();
}

// Sizes `canvas` to its box and draws `plot`: { x: {low, high, transform, title}, y: {...},
// bands: [{xs, lows, highs}], lines: [{xs, ys, colour, width, dashed}], bars: [{low, high,
// value, colour}], title }.
export function drawPlot(canvas, plot) {
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.getBoundingClientRect();
    const width = Math.max(1, Math.round(box.width * ratio));
    const height = Math.max(1, Math.round(box.height * ratio));
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
    }
    const colours = chartColours();
    const c = canvas.getContext('2d');
    const font = Math.max(10 * ratio, Math.round(Math.min(width, 2 * height) / 60));
    const left = font * 5, right = font * 1.5, top = font * 2.2, bottom = font * 3.2;
    const w = Math.max(1, width - left - right), h = Math.max(1, height - top - bottom);
    const { x, y } = plot;
    const tx = x.transform ?? linear, ty = y.transform ?? linear;
    const x0 = tx.map(x.low), x1 = tx.map(x.high), y0 = ty.map(y.low), y1 = ty.map(y.high);
    const toX = v => left + (tx.map(v) - x0) / (x1 - x0) * w;
    const toY = v => top + h - (ty.map(v) - y0) / (y1 - y0) * h;
    c.save();
    c.fillStyle = colours.background;
    c.fillRect(0, 0, width, height);
    c.font = `${font}px ${fontFamily}`;
    c.fillStyle = colours.text;
    c.textAlign = 'left';
    c.textBaseline = 'middle';
    c.fillText(plot.title, left, top / 2);
    c.beginPath();
    c.rect(left, top, w, h);
    c.save();
    c.clip();
    for (const band of plot.bands ?? []) {
        c.fillStyle = colours.band;
        c.beginPath();
        band.xs.forEach((v, i) => (i ? c.lineTo : c.moveTo).call(c, toX(v), toY(band.highs[i])));
        for (let i = band.xs.length - 1; i >= 0; --i)
            c.lineTo(toX(band.xs[i]), toY(band.lows[i]));
        c.fill();
    }
    for (const bar of plot.bars ?? []) {
        c.fillStyle = bar.colour;
        const yTop = toY(bar.value), yBase = toY(Math.max(y.low, 0));
        c.fillRect(toX(bar.low), yTop, Math.max(ratio, toX(bar.high) - toX(bar.low) - ratio), yBase - yTop);
    }
    for (const line of plot.lines ?? []) {
        c.strokeStyle = line.colour;
        c.lineWidth = (line.width ?? 1.5) * ratio;
        c.setLineDash(line.dashed ? [6 * ratio, 4 * ratio] : []);
        c.beginPath();
        line.xs.forEach((v, i) => (i ? c.lineTo : c.moveTo).call(c, toX(v), toY(line.ys[i])));
        c.stroke();
    }
    c.restore();
    c.setLineDash([]);
    c.strokeStyle = colours.text;
    c.lineWidth = ratio;
    c.strokeRect(left, top, w, h);
    c.fillStyle = colours.text;
    c.textAlign = 'center';
    c.textBaseline = 'top';
    for (const t of ticksOf({ transform: tx }, x.low, x.high))
        c.fillText(tickText(t, { transform: tx }), toX(t), top + h + font * 0.3);
    c.fillText(x.title, left + w / 2, top + h + font * 1.6);
    c.textAlign = 'right';
    c.textBaseline = 'middle';
    for (const t of ticksOf({ transform: ty }, y.low, y.high))
        c.fillText(tickText(t, { transform: ty }), left - font * 0.3, toY(t));
    c.restore();
}
