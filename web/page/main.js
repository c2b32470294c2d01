// The page: the main job (count, Run, the live chart, the result lines), watching, saving, and
// the Convergence and Experiment views. The runs go on in worker.js; this module keeps the
// points of the run shown and draws what the worker has handed over at the display's pace.
import createCore from './circle-area-core.mjs';
import { ScatterChart, chartTitle } from './scatter.js';
import { ConvergenceView } from './convergence.js';
import { ExperimentView } from './experiment.js';
import { download, scatterSvg } from './saving.js';
import { PointStore } from './points.js';

const $ = id => document.getElementById(id);
const ui = {
    form: $('run-form'), count: $('count'), run: $('run'), progress: $('progress'), queue: $('queue'),
    error: $('error'), results: $('results'), announce: $('announce'), chart: $('chart'),
    description: $('chart-description'), speed: $('speed'), pause: $('pause'), step: $('step'),
    stepTen: $('step-ten'), loading: $('loading'),
};

const core = await createCore();
// The count the core takes from a text, or the core's reason for refusing it.
function acceptedCount(text) {
    const n = core.ccall('caAcceptedCount', 'number', ['string'], [text]);
    return n > 0 ? { n } : { error: core.UTF8ToString(core._caLastError()) };
}

// The memory the points may take: a quarter of what the browser says the device has (4 GiB
// where it does not say), 9 bytes a point (x and y as singles, and whether it is inside).
const bytesPerPoint = 9;
export const pointBudget = () => Math.floor((navigator.deviceMemory || 4) * 2 ** 30 / 4 / bytesPerPoint);

const chart = new ScatterChart(ui.chart);
// The Convergence view asks for the kept curves when it opens; while it is open, each run's
// curve comes with the run.
const convergence = new ConvergenceView(() => worker.postMessage({ type: 'curves' }));
const experiment = new ExperimentView(core);

const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
const workerReady = new Promise(resolve => {
    worker.addEventListener('message', function ready({ data }) {
        if (data.type === 'ready') {
            worker.removeEventListener('message', ready);
            resolve();
        }
    });
});

// Requests to the worker that answer with text (the files), by id.
let nextId = 1;
const pending = new Map();
function ask(type) {
    const id = nextId++;
    worker.postMessage({ type, id });
    return new Promise(resolve => pending.set(id, resolve));
}

// The points of the run shown.
const store = new PointStore();
// The counts waiting for the run going on to end, as typed.
const queue = [];
// The run going on (or being shown): its count, what the worker handed over, what is shown.
let current = null;
let paused = false;
let lastFrame = 0;

// Whether the points of a run of n fit the memory the page may take and can be had.
function reserve(n) {
    return n <= pointBudget() && store.reserve(n);
}

function showQueue() {
    ui.queue.textContent = queue.length === 0 ? '' :
        `${queue.length === 1 ? 'One run waits' : `${queue.length} runs wait`} for this one to end: ${queue.join(', ')}.`;
}

function requestRun() {
    const text = ui.count.value;
    const accepted = acceptedCount(text);
    if (accepted.error) {
        ui.error.textContent = accepted.error;
        return;
    }
    ui.error.textContent = '';
    if (current) {
        queue.push(text);
        showQueue();
        return;
    }
    startRun(text, accepted.n);
}

function startRun(text, n) {
    if (!reserve(n)) {
        ui.error.textContent = `Not enough memory for ${n} points`;
        startNext();
        return;
    }
    current = { id: nextId++, text, n, started: performance.now(), frames: 0, received: 0, revealed: 0, insideShown: 0, credit: 0, owed: 0, lines: [], done: false, curve: null };
    chart.setPoints(store);
    ui.progress.max = n;
    ui.progress.value = 0;
    worker.postMessage({ type: 'run', id: current.id, count: text, withCurve: convergence.isOpen() });
}

function startNext() {
    if (queue.length === 0)
        return;
    const text = queue.shift();
    showQueue();
    startRun(text, acceptedCount(text).n);
}

worker.addEventListener('message', ({ data }) => {
    switch (data.type) {
    case 'points': {
        store.append(data.coordinates.subarray(0, 2 * data.count), data.inside.subarray(0, data.count));
        current.received = store.count;
        // The pieces go back to the worker for its next handovers.
        worker.postMessage({ type: 'pieces', coordinates: data.coordinates, inside: data.inside },
            [data.coordinates.buffer, data.inside.buffer]);
        schedule();
        break;
    }
    case 'resultLine':
        current.lines.push(data.line);
        break;
    case 'result':
        current.result = { points: data.points, inside: data.inside };
        break;
    case 'runEnd':
        current.done = true;
        current.milliseconds = data.milliseconds;
        if (!data.done) {
            ui.error.textContent = data.error;
            current = null;
            startNext();
        }
        schedule();
        break;
    case 'curve':
        // The run's curve comes after its end: its band takes a while the first time for a count.
        if (current && current.id === data.id) {
            current.curve = data.curve;
            schedule();
        } else {
            convergence.addRun(data.curve);
        }
        break;
    case 'curves':
        convergence.setRuns(data.curves);
        break;
    case 'file':
        pending.get(data.id)(data.text);
        pending.delete(data.id);
        break;
    }
});

// A worker that fails (the browser refused it memory, say) ends the page's runs with a message:
// its generator's state is gone with it, so no further run would continue the sequence.
worker.addEventListener('error', event => {
    event.preventDefault();
    ui.error.textContent = `The runs stopped: ${event.message || 'the worker failed'}. Reload the page to start again.`;
    current = null;
    queue.length = 0;
    showQueue();
    ui.run.disabled = true;
});

// Points a second at the speed chosen; 0 for as fast as possible.
const speed = () => Number(ui.speed.value);
// At 1,000 points a second or slower the newest five points are ringed.
const ringed = () => (speed() > 0 && speed() <= 1000 && current ? 5 : 0);

function reveal(count) {
    const to = Math.min(current.received, current.revealed + count);
    current.insideShown += store.insideCount(current.revealed, to);
    current.revealed = to;
}

function frame(now) {
    framePending = false;
    const elapsed = lastFrame ? Math.min(now - lastFrame, 250) : 0;
    lastFrame = now;
    if (current) {
        ++current.frames;
        if (paused) {
            showOwed();
        } else {
            current.owed = 0;
            if (speed() === 0) {
                reveal(current.received - current.revealed);
            } else {
                current.credit += speed() * elapsed / 1000;
                const whole = Math.floor(current.credit);
                current.credit -= whole;
                reveal(whole);
            }
        }
        chart.showPoints(current.revealed, ringed());
        ui.progress.value = current.revealed;
        convergence.showRun(current.curve, current.revealed);
        describe();
        if (current.done && current.revealed === current.n)
            finishRun();
    }
    chart.render();
    if (current && (!current.done || current.revealed < current.n) && (!paused || current.owed > 0 || current.received < current.n))
        schedule();
}

let framePending = false;
function schedule() {
    if (!framePending) {
        framePending = true;
        requestAnimationFrame(frame);
    }
}

function finishRun() {
    const run = current;
    current = null;
    lastFrame = 0;
    const text = ui.results.value;
    ui.results.value = text + (text.endsWith('\n') || text === '' ? '' : '\n') + run.lines.join('\n');
    ui.results.scrollTop = ui.results.scrollHeight;
    ui.announce.textContent = run.lines.join('\n');
    ui.progress.value = 0;
    chart.showPoints(run.n, 0);
    lastRun = run;
    if (run.curve)
        convergence.addRun(run.curve);
    describe(run);
    // For whoever measures the page: the run from Run to its lines, the core's part of it in the
    // worker, and the frames drawn meanwhile.
    document.dispatchEvent(new CustomEvent('runend', {
        detail: { pageMilliseconds: performance.now() - run.started, workerMilliseconds: run.milliseconds, frames: run.frames },
    }));
    startNext();
}

let lastRun = null;
function describe(ended = null) {
    const run = ended ?? current ?? lastRun;
    if (!run) {
        ui.description.textContent = `${chartTitle}: no points.`;
        return;
    }
    const shown = ended ? run.n : run.revealed;
    const inside = ended ? run.result.inside : run.insideShown;
    let text = `${chartTitle}: ${shown} point${shown === 1 ? '' : 's'}, ${inside} of them inside the circle.`;
    if (!ended && (paused || speed() > 0) && shown > 0) {
        const newest = store.point(shown - 1);
        text += ` ${paused ? 'Paused at' : 'At'} point ${shown} of ${run.n}; newest point (${newest.x.toFixed(5)}, ${newest.y.toFixed(5)}), ${newest.inside ? 'inside' : 'outside'}.`;
    }
    if (ui.description.textContent !== text)
        ui.description.textContent = text;
}

function togglePause() {
    paused = !paused;
    ui.pause.setAttribute('aria-pressed', String(paused));
    ui.pause.textContent = paused ? 'Resume' : 'Pause';
    schedule();
}

// Steps while paused; those taken before the worker has handed their points over are owed
// and shown as the points come.
function step(count) {
    if (!current || !paused)
        return;
    current.owed += count;
    showOwed();
    schedule();
}

function showOwed() {
    const before = current.revealed;
    reveal(current.owed);
    current.owed -= current.revealed - before;
}

ui.form.addEventListener('submit', event => {
    event.preventDefault();
    requestRun();
});
ui.pause.addEventListener('click', togglePause);
ui.step.addEventListener('click', () => step(1));
ui.stepTen.addEventListener('click', () => step(10));
ui.speed.addEventListener('change', schedule);
document.addEventListener('keydown', event => {
    if (event.key === 'F7') {
        event.preventDefault();
        togglePause();
    } else if (event.key === 'F8') {
        event.preventDefault();
        step(event.shiftKey ? 10 : 1);
    }
});

$('save-png').addEventListener('click', () => {
    chart.render();
    ui.chart.toBlob(blob => download(blob, 'chart.png'), 'image/png');
});
$('save-svg').addEventListener('click', async () => {
    chart.render();
    download(new Blob([await scatterSvg(chart)], { type: 'image/svg+xml' }), 'chart.svg');
});
$('save-results').addEventListener('click', async () => {
    download(new Blob([await ask('resultsCsv')], { type: 'text/csv' }), 'results.csv');
});
$('save-convergence-png').addEventListener('click', () => {
    // Both plots, one above the other, as the view shows them.
    const upper = $('estimate-plot'), lower = $('error-plot');
    const picture = document.createElement('canvas');
    picture.width = Math.max(upper.width, lower.width);
    picture.height = upper.height + lower.height;
    const c = picture.getContext('2d');
    c.drawImage(upper, 0, 0);
    c.drawImage(lower, 0, upper.height);
    picture.toBlob(blob => download(blob, 'convergence.png'), 'image/png');
});
$('save-convergence').addEventListener('click', async () => {
    download(new Blob([await ask('convergenceCsv')], { type: 'text/csv' }), 'convergence.csv');
});

new ResizeObserver(() => {
    chart.resize();
    chart.dirty = true;
    schedule();
}).observe(ui.chart);
window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
    chart.themeChanged = true;
    chart.resize();
    convergence.redraw();
    experiment.redraw();
    schedule();
});

await workerReady;
// The chart is there before the page says it is ready.
chart.resize();
chart.render();
ui.run.disabled = false;
ui.loading.textContent = '';
document.documentElement.dataset.ready = 'true';

if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch(() => {});
