// The main job's runs, in a worker of their own so that the page answers while one goes on. The
// core runs a whole run at once; its window (PageWindow) hands the points over at most once a
// frame, and they go on to the page transferred, not copied.
import createCore from './circle-area-core.mjs';

// Pieces the page has handed back, for the next handovers: once a few are going round, a run
// takes no fresh memory for them. Each has room for the most points one handover holds.
const pieces = [];
let pieceRoom = 0;
function pieceFor(count) {
    if (count > pieceRoom) {
        pieceRoom = count;
        pieces.length = 0;
    }
    return pieces.pop() ?? { coordinates: new Float32Array(2 * pieceRoom), inside: new Uint8Array(pieceRoom) };
}

const core = await createCore({
    onRunStart(points) {
        postMessage({ type: 'runStart', points });
    },
    // Views of the module's memory, valid during the call.
    onPoints(coordinates, inside, position) {
        sendOpenCurve();
        const count = inside.length;
        const piece = pieceFor(count);
        piece.coordinates.set(coordinates);
        piece.inside.set(inside);
        postMessage({ type: 'points', coordinates: piece.coordinates, inside: piece.inside, count, position },
            [piece.coordinates.buffer, piece.inside.buffer]);
    },
    onResultLine(line) {
        postMessage({ type: 'resultLine', line });
    },
    onResult(points, inside) {
        postMessage({ type: 'result', points, inside });
    },
});

const text = pointer => core.UTF8ToString(pointer);

// The run going on, for a Convergence view that follows it: its curve so far, at most ten times a
// second (its band is computed as its samples come, once for each n).
let following = null;
function sendOpenCurve() {
    if (!following || performance.now() - following.sent < 100)
        return;
    following.sent = performance.now();
    postMessage({ type: 'curve', id: following.id, curve: JSON.parse(text(core._caLatestCurve())) });
}
const run = core.cwrap('caRun', 'number', ['string']);

onmessage = ({ data }) => {
    switch (data.type) {
    case 'pieces':
        if (data.inside.length === pieceRoom)
            pieces.push({ coordinates: data.coordinates, inside: data.inside });
        break;
    case 'run': {
        const started = performance.now();
        following = data.withCurve ? { id: data.id, sent: started } : null;
        const done = run(data.count) === 1;
        following = null;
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
