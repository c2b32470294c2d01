// The Convergence view: the estimate after n points of the latest run and of earlier ones, with
// the band where at least 95 % of runs of n points end, and the latest run's error beside the
// expected error, on logarithmic axes. The curves come from the core's recorder, with the core's
// numbers; the view shows the run's samples up to the point the chart shows.
import { chartColours } from './drawing.js';
import { drawPlot, logarithmic } from './plots.js';

const kept = 20;
const grouped = n => n.toLocaleString('en-US');

export class ConvergenceView {
    constructor(askForCurves) {
        this.details = document.getElementById('convergence');
        this.estimate = document.getElementById('estimate-plot');
        this.error = document.getElementById('error-plot');
        this.summary = document.getElementById('convergence-summary');
        this.curves = [];
        this.live = null;
        this.details.addEventListener('toggle', () => {
            if (this.details.open)
                askForCurves();
            this.redraw();
        });
        new ResizeObserver(() => this.redraw()).observe(this.estimate);
    }

    isOpen() {
        return this.details.open;
    }

    // The kept curves of the runs so far, the oldest first.
    setRuns(curves) {
        this.curves = curves.slice(-kept);
        this.redraw();
    }

    // A run has ended: its curve is kept with the latest runs'.
    addRun(curve) {
        this.live = null;
        if (!curve)
            return;
        this.curves.push(curve);
        if (this.curves.length > kept)
            this.curves.shift();
        this.redraw();
    }

    // The run going on, shown up to `shown` points.
    showRun(curve, shown) {
        if (!curve || !this.details.open)
            return;
        const count = curve.n.findLastIndex(n => n <= shown) + 1;
        if (this.live && this.live.count === count)
            return;
        this.live = { curve, count };
        this.redraw();
    }

    latest() {
        if (this.live)
            return { ...this.live.curve, shownCount: this.live.count };
        const last = this.curves.at(-1);
        return last ? { ...last, shownCount: last.n.length } : null;
    }

    summaryText() {
        const last = this.latest();
        if (!last)
            return 'No run yet.';
        if (last.shownCount === 0)
            return `Run ${last.run} of ${grouped(last.points)} points has begun.`;
        const i = last.shownCount - 1;
        const n = last.n[i];
        const complete = n === last.points;
        const text = complete ? last.last : null;
        const after = complete
            ? `After ${grouped(n)} ${n === 1 ? 'point' : 'points'}`
            : `After ${grouped(n)} of ${grouped(last.points)} points`;
        const estimate = text ? text.estimate : last.estimate[i].toFixed(5);
        const error = text ? text.error : last.error[i].toFixed(5);
        const low = text ? text.bandLow : last.bandLow[i].toFixed(5);
        const high = text ? text.bandHigh : last.bandHigh[i].toFixed(5);
        return `${after}: ${estimate} (error ${error} %). At least 95 % of runs of this size end between ${low} and ${high}.`;
    }

    redraw() {
        const summary = this.summaryText();
        if (this.summary.textContent !== summary)
            this.summary.textContent = summary;
        if (!this.details.open)
            return;
        const colours = chartColours();
        const last = this.latest();
        const earlier = this.live ? this.curves : this.curves.slice(0, -1);
        const slice = (curve, key, count = curve.n.length) => curve[key].slice(0, count);
        const most = Math.max(10, ...this.curves.map(c => c.points), last ? last.points : 0);
        const lines = earlier.map(curve => ({ xs: curve.n, ys: curve.estimate, colour: colours.earlier, width: 1 }));
        lines.push({ xs: [1, most], ys: [Math.PI, Math.PI], colour: colours.text, dashed: true, width: 1 });
        const bands = [];
        const errorLines = [];
        if (last) {
            const count = last.shownCount;
            bands.push({ xs: last.n, lows: last.bandLow, highs: last.bandHigh });
            lines.push({ xs: slice(last, 'n', count), ys: slice(last, 'estimate', count), colour: colours.inside, width: 2 });
            errorLines.push({ xs: last.n, ys: last.expectedError, colour: colours.text, dashed: true, width: 1 });
            const xs = [], ys = [];
            for (let i = 0; i < count; ++i) {
                if (last.error[i] > 0) {
                    xs.push(last.n[i]);
                    ys.push(last.error[i]);
                }
            }
            errorLines.push({ xs, ys, colour: colours.inside, width: 2 });
        }
        drawPlot(this.estimate, {
            title: 'Estimate against points',
            x: { low: 1, high: most, transform: logarithmic, title: 'points n' },
            y: { low: 2, high: 4.3, title: 'estimate' },
            bands, lines,
        });
        drawPlot(this.error, {
            title: 'Error against points (%)',
            x: { low: 1, high: most, transform: logarithmic, title: 'points n' },
            y: { low: 1e-4, high: 100, transform: logarithmic, title: 'error (%)' },
            lines: errorLines,
        });
    }
}
