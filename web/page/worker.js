// The main job's runs, in a worker of their own so that the page answers while one goes on. The
// core runs a whole run at once; its window (PageWindow) hands the points over at most once a
// frame, and they go on to the page transferred, not copied.
import createCore from './circle-area-core.mjs';

const core = await createCore({
    onRunStart(points) {
        postMessage({ type: 'runStart', points });
    },
    onPoints(coordinates, inside, position) {
        postMessage({ type: 'points', coordinates, inside, position }, [coordinates.buffer, inside.buffer]);
    },
    onResultLine(line) {
        postMessage({ type: 'resultLine', line });
    },
    onResult(points, inside) {
        postMessage({ type: 'result', points, inside });
    },
});

const text = pointer => core.UTF8ToString(pointer);
const run = core.cwrap('caRun', 'number', ['string']);

onmessage = ({ data }) => {
    switch (data.type) {
    case 'run': {
        const started = performance.now();
        const done = run(data.count) === 1;
        const message = { type: 'runEnd', id: data.id, done, milliseconds: performance.now() - started };
        if (!done)
            message.error = text(core._caLastError());
        postMessage(message);
        // The curve after the results, for a view that shows it: its band takes a while the
        // first time for a count.
        if (done && data.withCurve)
            postMessage({ type: 'curve', id: data.id, curve: JSON.parse(text(core._caLatestCurve())) });
        break;
    }
    case 'curves':
        postMessage({ type: 'curves', curves: JSON.parse(text(core._caKeptCurves())) });
        break;
    case 'resultsCsv':
        postMessage({ type: 'file', id: data.id, text: text(core._caResultsCsv()) });
        break;
    case 'convergenceCsv':
        postMessage({ type: 'file', id: data.id, text: text(core._caConvergenceCsv()) });
        break;
    }
};
core._caPrepare();
postMessage({ type: 'ready' });
