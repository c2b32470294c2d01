// An experiment's runs, in a worker of their own beside the main job's: M runs of N points that
// restart the sequence at every run (the core's ExperimentRunner, as circle-area-cli --repeat),
// in pieces of about 30 ms, so that a Stop between two pieces is heard; or a block of
// independent runs by their numbers, one worker of many.
import createCore from './circle-area-core.mjs';

const core = await createCore();
const pieceMilliseconds = 30;
let runner = 0;
let points = 0;
let stopped = false;
let buffer = 0;
let bufferRuns = 0;

function room(runs) {
    if (runs > bufferRuns) {
        core._free(buffer);
        buffer = core._malloc(4 * runs);
        bufferRuns = runs;
    }
    return buffer;
}

async function runRestarting(runs) {
    let done = 0;
    let piece = 1;
    while (done < runs && !stopped) {
        const want = Math.min(piece, runs - done);
        const started = performance.now();
        const place = room(want);
        const made = core._caRestartingRun(runner, want, place);
        const inside = core.HEAP32.slice(place >> 2, (place >> 2) + made);
        done += made;
        postMessage({ type: 'batch', inside }, [inside.buffer]);
        const took = performance.now() - started;
        piece = Math.max(1, Math.min(100000, Math.round(want * pieceMilliseconds / Math.max(took, 0.5))));
        await new Promise(resolve => setTimeout(resolve, 0));
    }
    return done;
}

onmessage = async ({ data }) => {
    if (data.type === 'independent') {
        const place = room(data.count);
        core._caIndependentRuns(data.seedLow, data.seedHigh, data.first, data.count, data.points, place);
        const inside = core.HEAP32.slice(place >> 2, (place >> 2) + data.count);
        postMessage({ type: 'block', first: data.first, inside }, [inside.buffer]);
        return;
    }
    if (data.type === 'stop') {
        stopped = true;
        return;
    }
    if (data.type === 'start') {
        stopped = false;
        if (data.fresh || data.points !== points) {
            if (runner)
                core._caRestartingFree(runner);
            runner = core._caRestartingNew(data.points);
            points = data.points;
        }
        const done = await runRestarting(data.runs);
        postMessage({ type: 'end', done, stopped });
    }
};
postMessage({ type: 'ready' });
