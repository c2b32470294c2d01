// The page as a person uses it: it answers during a long run, it is watched slowly, paused and
// stepped, saves its pictures, names everything for a screen reader, and works offline.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, resultLines, run, startBrowser } from './browser.mjs';
import { cli } from './cli.mjs';
import { savedFile } from './saving.mjs';

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session?.close(); });

describe('during a run', () => {
    test('the page answers typing while runs of ten million points are drawn', async () => {
        const page = await openPage(session);
        await page.evaluate(() => {
            window.latencies = [];
            window.frames = [];
            const field = document.getElementById('runs');
            field.addEventListener('keydown', event => window.latencies.push(performance.now() - event.timeStamp));
            const count = now => { window.frames.push(now); if (window.frames.length < 1000) requestAnimationFrame(count); };
            requestAnimationFrame(count);
        });
        await page.click('#experiment > summary');
        // Twenty runs of ten million in a row, the later ones waiting for the one before, asked
        // for at once.
        await page.$eval('#count', e => { e.value = '10000000'; });
        await page.$eval('#run', button => { for (let i = 0; i < 20; ++i) button.click(); });
        await page.click('#runs', { clickCount: 3 });
        await page.keyboard.type('250');
        const typedDuringRun = await page.evaluate(() => document.getElementById('results').value.split('\n').length < 61);
        await page.waitForFunction(() => document.getElementById('results').value.split('\n').length === 61, { timeout: 120000 });
        assert(typedDuringRun, 'the keys were taken before the run ended');
        assert.equal(await page.$eval('#runs', e => e.value), '250');
        const { latencies } = await page.evaluate(() => ({ latencies: window.latencies }));
        assert.equal(latencies.length, 3);
        console.log(`key latency during runs of 10,000,000 points: ${latencies.map(l => l.toFixed(1)).join(', ')} ms`);
        await page.context_.close();
    });

    test('watched slowly, paused and stepped, a run gives the same lines', async () => {
        const page = await openPage(session);
        await page.click('#convergence > summary');
        await page.select('#speed', '100');
        await page.keyboard.press('F7');
        assert.equal(await page.$eval('#pause', e => e.getAttribute('aria-pressed')), 'true');
        await page.$eval('#count', e => { e.value = '150'; });
        await page.click('#run');
        await page.click('#step');
        await page.keyboard.down('Shift');
        await page.keyboard.press('F8');
        await page.keyboard.up('Shift');
        await page.waitForFunction(() => document.getElementById('chart-description').textContent.includes('Paused at point 11 of 150'));
        const description = await page.$eval('#chart-description', e => e.textContent);
        assert.match(description, /^Find Circle Area using random numbers: 11 points, \d+ of them inside the circle\. Paused at point 11 of 150; newest point \(-?\d\.\d{5}, -?\d\.\d{5}\), (inside|outside)\.$/);
        assert.equal(await page.$eval('#progress', e => e.value), 11);
        // The Convergence view follows the points shown, not those made.
        await page.waitForFunction(() => document.getElementById('convergence-summary').textContent.startsWith('After 11 of 150 points: '));
        await page.select('#speed', '0');
        await page.click('#pause');
        await page.waitForFunction(() => document.getElementById('results').value.split('\n').length === 4);
        assert.deepEqual(await resultLines(page), cli('150').stdout.trimEnd().split('\n'));
        await page.context_.close();
    });

    test('an open Convergence view follows a long run as it goes', async () => {
        const page = await openPage(session);
        await page.click('#convergence > summary');
        await page.evaluate(() => {
            window.summaries = [];
            const summary = document.getElementById('convergence-summary');
            new MutationObserver(() => window.summaries.push(summary.textContent)).observe(summary, { childList: true, characterData: true, subtree: true });
        });
        await run(page, '20000000');
        // The run's whole curve comes just after its lines.
        await page.waitForFunction(() => document.getElementById('convergence-summary').textContent.startsWith('After 20,000,000 points'));
        const summaries = await page.evaluate(() => window.summaries);
        assert(summaries.some(text => /^After [\d,]+ of 20,000,000 points: /.test(text)), summaries.join('\n'));
        assert.match(summaries.at(-1), /^After 20,000,000 points: 3\.\d{5} \(error \d\.\d{5} %\)\./);
        await page.context_.close();
    });

    test('a count beyond the memory the page may take is refused before anything changes', async () => {
        const page = await openPage(session);
        await run(page, '1000');
        await page.$eval('#count', e => { e.value = '2147483647'; });
        await page.click('#run');
        assert.equal(await page.$eval('#error', e => e.textContent), 'Not enough memory for 2147483647 points');
        await run(page, '1000');
        assert.deepEqual(await resultLines(page), cli('1000', '1000').stdout.trimEnd().split('\n'));
        await page.context_.close();
    });
});

describe('saving', () => {
    test('the picture as PNG is the chart at the screen\'s density, and as SVG lines with the points as an image', async () => {
        const page = await openPage(session, { width: 1000, height: 800, deviceScaleFactor: 2 });
        await run(page, '1000');
        const png = await savedFile(page, '#save-png', 'chart.png', null);
        assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
        const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
        assert.equal(width, await page.$eval('#chart', e => e.width));
        assert.equal(width, height);
        const svg = await savedFile(page, '#save-svg', 'chart.svg');
        assert.match(svg, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg"/);
        assert.match(svg, /<title>Find Circle Area using random numbers<\/title>/);
        assert.match(svg, /<circle [^>]*stroke="#008000"/);
        assert.match(svg, /<image [^>]*href="data:image\/png;base64,/);
        // The convergence plots, one above the other.
        await page.click('#convergence > summary');
        await page.waitForFunction(() => document.getElementById('convergence-summary').textContent.startsWith('After 1,000 points'));
        const plots = await savedFile(page, '#save-convergence-png', 'convergence.png', null);
        const [upper, lower] = await page.$$eval('#estimate-plot, #error-plot', list => list.map(e => [e.width, e.height]));
        assert.deepEqual([plots.readUInt32BE(16), plots.readUInt32BE(20)], [upper[0], upper[1] + lower[1]]);
        await page.context_.close();
    });
});

describe('screen readers and keyboards', () => {
    test('every control and the results are named, and a run\'s lines are told', async () => {
        const page = await openPage(session);
        await page.click('#convergence > summary');
        await page.click('#experiment > summary');
        await page.focus('#count');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => document.getElementById('results').value.split('\n').length === 4);
        const tree = await page.accessibility.snapshot({ interestingOnly: true });
        const nodes = [];
        const walk = node => { nodes.push(node); (node.children ?? []).forEach(walk); };
        walk(tree);
        const controls = nodes.filter(n => ['button', 'textbox', 'combobox', 'radio', 'spinbutton', 'checkbox'].includes(n.role));
        assert(controls.length >= 15, `${controls.length} controls`);
        for (const control of controls)
            assert(control.name && control.name.trim(), `a ${control.role} without a name: ${JSON.stringify(control)}`);
        const named = (role, name) => {
            const node = nodes.find(n => n.role === role && n.name === name);
            assert(node, `no ${role} named ${name}`);
            return node;
        };
        named('textbox', 'Number of Random #');
        named('button', 'Run');
        assert.match(named('textbox', 'Results').value, /원 내부에 들어온 포인트 개수 : 788/);
        const chart = named('image', 'Chart');
        assert.equal(chart.description, 'Find Circle Area using random numbers: 1000 points, 788 of them inside the circle.');
        const status = nodes.filter(n => n.role === 'status').map(n => n.name || '');
        const announced = await page.$eval('#announce', e => e.textContent);
        assert.equal(announced, cli('1000').stdout.trimEnd());
        assert(status.length >= 1);
        named('image', 'Estimate against points');
        named('image', 'Error against points');
        named('image', 'Histogram');
        named('image', 'Running mean');
        // Tab goes from the count to Run.
        await page.focus('#count');
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'run');
        await page.context_.close();
    });
});

describe('offline', () => {
    test('once loaded, the page reloads and runs without a network', async () => {
        const page = await openPage(session);
        await page.evaluate(async () => {
            await navigator.serviceWorker.ready;
            if (!navigator.serviceWorker.controller)
                await new Promise(resolve => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
        });
        await page.setOfflineMode(true);
        await page.reload();
        await page.waitForSelector('html[data-ready="true"]', { timeout: 30000 });
        await run(page, '1000');
        assert.deepEqual(await resultLines(page), cli('1000').stdout.trimEnd().split('\n'));
        await page.setOfflineMode(false);
        await page.context_.close();
    });
});
