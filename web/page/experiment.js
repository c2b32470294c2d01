// The Experiment view: M runs of N points, their estimates in a histogram beside the counts
// the binomial distribution expects, their running mean in the funnel where 95 % of means lie,
// and the summary table; all numbers from the core's ExperimentStatistics, the runs from
// experiment workers. Independent runs go on as many workers as the browser has processors.
import { chartColours } from './drawing.js';
import { drawPlot } from './plots.js';
import { download } from './saving.js';

const $ = id => document.getElementById(id);

async function startWorker() {
    const worker = new Worker(new URL('./experiment-worker.js', import.meta.url), { type: 'module' });
    await new Promise(resolve => worker.addEventListener('message', ({ data }) => {
        if (data.type === 'ready')
            resolve();
    }, { once: true }));
    return worker;
}

export class ExperimentView {
    constructor(core) {
        this.core = core;
        this.ui = {
            details: $('experiment'), form: $('experiment-form'), runs: $('runs'), points: $('points'),
            start: $('start'), stop: $('stop'), more: $('more'), error: $('experiment-error'),
            histogram: $('histogram'), mean: $('running-mean'), description: $('histogram-description'),
            table: document.querySelector('#summary tbody'), saveRuns: $('save-runs'), saveSummary: $('save-summary'),
        };
        this.statistics = 0;
        this.points = 0;
        this.way = null;
        this.running = false;
        this.workers = [];
        this.framePending = false;
        const { ui } = this;
        ui.form.addEventListener('submit', event => {
            event.preventDefault();
            this.start(true);
        });
        ui.more.addEventListener('click', () => this.start(false));
        ui.stop.addEventListener('click', () => this.stop());
        ui.details.addEventListener('toggle', () => this.redraw());
        ui.saveRuns.addEventListener('click', () => this.save('caStatisticsRunsCsv', 'runs.csv'));
        ui.saveSummary.addEventListener('click', () => this.save('caStatisticsSummaryCsv', 'summary.csv'));
        new ResizeObserver(() => this.redraw()).observe(ui.histogram);
    }

    accepted(input) {
        const n = this.core.ccall('caAcceptedCount', 'number', ['string'], [input.value]);
        if (n > 0)
            return n;
        this.ui.error.textContent = this.core.UTF8ToString(this.core._caLastError());
        input.focus();
        return 0;
    }

    // The seed of independent runs: a whole number from 0 to 2^64 - 1, as the tool's --seed takes.
    acceptedSeed() {
        const text = $('seed').value.trim();
        if (/^\d+$/.test(text) && BigInt(text) < 2n ** 64n)
            return BigInt(text);
        this.ui.error.textContent = `'${$('seed').value}' is no seed: a whole number from 0 to 18446744073709551615`;
        $('seed').focus();
        return null;
    }

    chosenWay() {
        return document.querySelector('input[name="way"]:checked').value;
    }

    // A fresh experiment, or more runs of the one shown (the same N and way).
    async start(fresh) {
        const { ui, core } = this;
        ui.error.textContent = '';
        const runs = this.accepted(ui.runs);
        if (!runs)
            return;
        if (runs > 1000000) {
            ui.error.textContent = 'The runs must be a whole number from 1 to 1000000';
            return;
        }
        const points = this.accepted(ui.points);
        if (!points)
            return;
        const way = this.chosenWay();
        const seed = this.acceptedSeed();
        if (seed === null)
            return;
        if (!fresh && (points !== this.points || way !== this.way || (way === 'independent' && seed !== this.seed))) {
            ui.error.textContent = `More runs continue the experiment of ${this.points} points a run; type that N, or Start a new one.`;
            return;
        }
        if (fresh) {
            if (this.statistics)
                core._caStatisticsFree(this.statistics);
            this.statistics = core._caStatisticsNew(points);
            if (way === 'independent')
                core._caStatisticsSetIndependent(this.statistics, Number(seed & 0xffffffffn), Number(seed >> 32n));
            this.points = points;
            this.way = way;
            this.seed = seed;
            this.started = performance.now();
            this.elapsed = 0;
        } else {
            this.started = performance.now() - this.elapsed;
        }
        this.running = true;
        this.stoppedAfter = null;
        this.setButtons();
        await this.runOn(way, runs, fresh);
        this.running = false;
        this.elapsed = performance.now() - this.started;
        this.setButtons();
        this.schedule();
    }

    async runOn(way, runs, fresh) {
        if (way === 'independent')
            return this.runIndependent(runs, fresh);
        if (!this.restarting)
            this.restarting = await startWorker();
        const worker = this.restarting;
        return new Promise(resolve => {
            const listen = ({ data }) => {
                if (data.type === 'batch') {
                    this.add(data.inside);
                } else if (data.type === 'end') {
                    worker.removeEventListener('message', listen);
                    if (data.stopped)
                        this.stoppedAfter = data.done;
                    resolve();
                }
            };
            worker.addEventListener('message', listen);
            worker.postMessage({ type: 'start', points: this.points, runs, fresh });
        });
    }

    // Independent runs on as many workers as the browser has processors: blocks of runs handed
    // out by their numbers, gathered by their numbers, so the runs are the same however many
    // workers made them. A stop keeps the runs completed in a row and ends the workers at once
    // (they keep nothing: any run can be made again).
    async runIndependent(runs, fresh) {
        if (fresh)
            this.nextRun = 1;
        const workers = Math.max(1, Math.min(16, navigator.hardwareConcurrency || 1));
        while (this.workers.length < workers)
            this.workers.push(await startWorker());
        const end = this.nextRun + runs;
        // About 20 ms of runs a block (4.7 ns a point), at least one run.
        const block = Math.max(1, Math.min(100000, Math.floor(4e6 / this.points)));
        let handedOut = this.nextRun;
        const done = new Map();
        return new Promise(resolve => {
            this.stopIndependent = () => {
                for (const worker of this.workers)
                    worker.terminate();
                this.workers = [];
                this.stopIndependent = null;
                this.stoppedAfter = this.nextRun - (end - runs);
                resolve();
            };
            const handOut = worker => {
                if (handedOut >= end) {
                    if (this.nextRun >= end) {
                        this.stopIndependent = null;
                        resolve();
                    }
                    return;
                }
                const count = Math.min(block, end - handedOut);
                worker.postMessage({
                    type: 'independent', seedLow: Number(this.seed & 0xffffffffn), seedHigh: Number(this.seed >> 32n),
                    first: handedOut, count, points: this.points,
                });
                handedOut += count;
            };
            for (const worker of this.workers) {
                worker.onmessage = ({ data }) => {
                    if (data.type !== 'block')
                        return;
                    done.set(data.first, data.inside);
                    // Into the statistics in the runs' order, as far as they are complete.
                    while (done.has(this.nextRun)) {
                        const inside = done.get(this.nextRun);
                        done.delete(this.nextRun);
                        this.add(inside);
                        this.nextRun += inside.length;
                    }
                    handOut(worker);
                };
                handOut(worker);
            }
        });
    }

    add(inside) {
        const { core } = this;
        const place = core._malloc(4 * inside.length);
        core.HEAP32.set(inside, place >> 2);
        core._caStatisticsAdd(this.statistics, place, inside.length);
        core._free(place);
        this.schedule();
    }

    stop() {
        if (this.stopIndependent)
            this.stopIndependent();
        else
            this.restarting?.postMessage({ type: 'stop' });
    }

    setButtons() {
        const { ui } = this;
        ui.start.disabled = this.running;
        ui.more.disabled = this.running || !this.statistics;
        ui.stop.disabled = !this.running;
        ui.saveRuns.disabled = this.running || !this.statistics;
        ui.saveSummary.disabled = this.running || !this.statistics;
    }

    save(exported, name) {
        const text = this.core.UTF8ToString(this.core['_' + exported](this.statistics));
        download(new Blob([text], { type: 'text/csv' }), name);
    }

    schedule() {
        if (this.framePending)
            return;
        this.framePending = true;
        requestAnimationFrame(() => {
            this.framePending = false;
            this.redraw();
        });
    }

    redraw() {
        if (!this.statistics)
            return;
        const { core, ui } = this;
        const data = JSON.parse(core.UTF8ToString(core._caStatisticsJson(this.statistics, 40, 400)));
        if (!data)
            return;
        const field = key => data.fields.find(f => f.key === key).value;
        const runs = Number(field('runs'));
        const elapsed = (this.running ? performance.now() - this.started : this.elapsed) / 1000;
        const rows = data.fields.map(f => [f.label, f.value === '' ? 'none' : f.value]);
        rows.push(['elapsed time (s)', elapsed.toFixed(2)]);
        rows.push(['points a second', elapsed > 0 ? Math.round(runs * this.points / elapsed).toLocaleString('en-US') : '']);
        if (this.stoppedAfter !== null && !this.running)
            rows.unshift(['state', `stopped after ${this.stoppedAfter} runs`]);
        ui.table.replaceChildren(...rows.map(([label, value]) => {
            const tr = document.createElement('tr');
            const th = document.createElement('th');
            th.scope = 'row';
            th.textContent = label;
            const td = document.createElement('td');
            td.textContent = value;
            tr.append(th, td);
            return tr;
        }));
        ui.description.textContent = `Histogram of ${runs} runs of ${this.points} points: mean ${field('mean')}, standard deviation ${field('standard_deviation') || 'none'}.`;
        if (!ui.details.open)
            return;
        const colours = chartColours();
        const bins = data.bins;
        const low = bins[0][0], high = bins.at(-1)[1];
        const most = Math.max(1, ...bins.map(b => Math.max(b[2], b[3])));
        drawPlot(ui.histogram, {
            title: `Estimates of ${runs} runs of ${this.points} points`,
            x: { low: Math.min(low, Math.PI), high: Math.max(high, Math.PI), title: 'estimate' },
            y: { low: 0, high: most * 1.1, title: 'runs' },
            bars: bins.map(b => ({ low: b[0], high: b[1], value: b[2], colour: colours.outside })),
            lines: [
                { xs: bins.map(b => (b[0] + b[1]) / 2), ys: bins.map(b => b[3]), colour: colours.inside, width: 2 },
                { xs: [Math.PI, Math.PI], ys: [0, most * 1.1], colour: colours.text, dashed: true, width: 1 },
            ],
        });
        const mean = data.mean;
        const lows = mean.map(m => m[2]), highs = mean.map(m => m[3]);
        const yLow = Math.min(Math.PI, ...lows), yHigh = Math.max(Math.PI, ...highs);
        const pad = (yHigh - yLow) * 0.1 || 0.01;
        drawPlot(ui.mean, {
            title: 'Running mean (95 % of means: π ± 1.96 σ/√m)',
            x: { low: 1, high: Math.max(2, runs), title: 'runs' },
            y: { low: yLow - pad, high: yHigh + pad, title: 'mean' },
            bands: [{ xs: mean.map(m => m[0]), lows, highs }],
            lines: [
                { xs: mean.map(m => m[0]), ys: mean.map(m => m[1]), colour: colours.inside, width: 2 },
                { xs: [1, Math.max(2, runs)], ys: [Math.PI, Math.PI], colour: colours.text, dashed: true, width: 1 },
            ],
        });
    }
}
