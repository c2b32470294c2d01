// The page's speed beside the native build, in one run, round after round:
//   the core alone in WebAssembly (in Chromium) over the same code built natively, runs of
//   10,000,000 points counted without a window (CoreRunTime.cpp, both sides);
//   the page's run of 10,000,000 points, from Run to its result lines (points handed over, kept
//   and drawn live), over the core alone in WebAssembly for as many points;
//   and the page's files as a web server sends them compressed (gzip and Brotli).
// Usage: scripts/web-bench.sh (builds both, then runs node bench/web/page-bench.mjs [ROUNDS]).
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { openPage, site, startBrowser } from '../../web/tests/browser.mjs';
import { serve } from '../../web/serve.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const native = resolve(process.env.CIRCLE_AREA_CORE_TIME ?? join(here, '../../build/ci/bench/web/web_core_time'));
const benchFolder = resolve(join(site, '../bench'));
const rounds = Number(process.argv[2] ?? 3);
const points = 10000000;
const coreRuns = 10;
const pageRuns = 5;

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = values => `${Math.min(...values).toFixed(2)}-${Math.max(...values).toFixed(2)}`;

const session = await startBrowser();
const benchServer = await serve(benchFolder);
try {
    const corePage = await session.browser.newPage();
    await corePage.goto(`http://127.0.0.1:${benchServer.address().port}/core-time.mjs`);
    await corePage.evaluate(async () => {
        const { default: create } = await import('/core-time.mjs');
        window.coreTime = await create();
    });
    const page = await openPage(session, { width: 1280, height: 900 });
    const rows = [];
    for (let round = 1; round <= rounds; ++round) {
        // The two cores in turn, a few times: on a shared machine one reading can fall in a
        // moment of load; the medians are compared.
        const nativeTimes = [], wasmTimes = [];
        for (let i = 0; i < 3; ++i) {
            nativeTimes.push(Number(spawnSync(native, [String(points), String(coreRuns)], { encoding: 'utf8' }).stdout));
            wasmTimes.push(await corePage.evaluate((n, runs) => window.coreTime._coreNanosecondsPerPoint(n, runs), points, coreRuns));
        }
        const nativeNs = median(nativeTimes), wasmNs = median(wasmTimes);
        const pageTimes = [];
        const frameRates = [];
        for (let i = 0; i < pageRuns; ++i) {
            const detail = await page.evaluate(n => new Promise(done => {
                document.addEventListener('runend', event => done(event.detail), { once: true });
                document.getElementById('count').value = String(n);
                document.getElementById('run').click();
            }), points);
            pageTimes.push(detail.pageMilliseconds);
            frameRates.push(detail.frames / (detail.pageMilliseconds / 1000));
        }
        const pageMs = median(pageTimes);
        const coreMs = wasmNs * points / 1e6;
        rows.push({ round, nativeNs, wasmNs, wasmOverNative: wasmNs / nativeNs, pageMs, coreMs, pageOverCore: pageMs / coreMs,
            framesPerSecond: median(frameRates) });
        console.log(`round ${round}: native core ${nativeNs.toFixed(3)} ns/point, wasm core ${wasmNs.toFixed(3)} ns/point ` +
            `(wasm/native ${(wasmNs / nativeNs).toFixed(2)}); page run of 10^7 ${pageMs.toFixed(1)} ms (median of ${pageRuns}), ` +
            `wasm core ${coreMs.toFixed(1)} ms (page/core ${(pageMs / coreMs).toFixed(2)}), ${median(frameRates).toFixed(0)} frames a second`);
    }
    console.log(`wasm core / native core: ${range(rows.map(r => r.wasmOverNative))} over ${rounds} rounds`);
    console.log(`page's 10^7 run / wasm core: ${range(rows.map(r => r.pageOverCore))} over ${rounds} rounds`);
    console.log(`frames a second during the page's 10^7 run: ${range(rows.map(r => r.framesPerSecond))}`);
} finally {
    await new Promise(done => benchServer.close(done));
    await session.close();
}

// What the page's files weigh on the wire, each compressed as a server would send it.
let raw = 0, gzip = 0, brotli = 0;
for (const file of readdirSync(site)) {
    const body = readFileSync(join(site, file));
    raw += body.length;
    gzip += gzipSync(body, { level: 9 }).length;
    brotli += brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}
const kb = bytes => `${(bytes / 1024).toFixed(1)} KiB`;
console.log(`the page's files: ${kb(raw)}, ${kb(gzip)} gzipped, ${kb(brotli)} with Brotli`);
