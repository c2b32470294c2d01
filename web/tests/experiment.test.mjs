// The Experiment view: its runs, restarting the sequence, are circle-area-cli --repeat's, byte
// for byte in both files; independent runs are the same however many workers make them, and
// more runs continue an experiment as if it had been one.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, startBrowser } from './browser.mjs';
import { cli } from './cli.mjs';
import { savedFile } from './saving.mjs';

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session?.close(); });

async function experiment(page, { runs, points, way, more = false }) {
    await page.$eval('#runs', (e, v) => { e.value = v; }, String(runs));
    await page.$eval('#points', (e, v) => { e.value = v; }, String(points));
    await page.click(`input[name="way"][value="${way}"]`);
    await page.click(more ? '#more' : '#start');
    await page.waitForFunction(() => !document.getElementById('more').disabled && document.getElementById('stop').disabled,
        { timeout: 60000 });
}

async function openWith(processors) {
    const context = await session.browser.createBrowserContext();
    const page = await context.newPage();
    if (processors)
        await page.evaluateOnNewDocument(n => Object.defineProperty(navigator, 'hardwareConcurrency', { get: () => n }), processors);
    await page.goto(session.origin + '/');
    await page.waitForSelector('html[data-ready="true"]');
    page.context_ = context;
    await page.click('#experiment > summary');
    return page;
}

describe('experiments', () => {
    test('runs that restart the sequence are the tool\'s --repeat runs and summary', async () => {
        const page = await openPage(session);
        await page.click('#experiment > summary');
        await experiment(page, { runs: 100, points: 1000, way: 'restarting' });
        assert.equal(await savedFile(page, '#save-runs', 'runs.csv'), cli('--repeat', '100', '--format', 'csv', '1000').stdout);
        assert.equal(await savedFile(page, '#save-summary', 'summary.csv'),
            cli('--repeat', '100', '--summary', '--format', 'csv', '1000').stdout);
        // More runs go on with the sequence: 100 and 50 more are the tool's 150.
        await experiment(page, { runs: 50, points: 1000, way: 'restarting', more: true });
        assert.equal(await savedFile(page, '#save-runs', 'runs.csv'), cli('--repeat', '150', '--format', 'csv', '1000').stdout);
        assert.match(await page.$eval('#histogram-description', e => e.textContent), /^Histogram of 150 runs of 1000 points: mean 3\.\d{8}, standard deviation 0\.\d{8}\.$/);
        await page.context_.close();
    });

    test('independent runs of another seed are the tool\'s for that seed', async () => {
        const page = await openWith(2);
        const seed = '18446744073709551615';
        await page.$eval('#seed', (e, v) => { e.value = v; }, seed);
        await experiment(page, { runs: 40, points: 2000, way: 'independent' });
        assert.equal(await savedFile(page, '#save-summary', 'summary.csv'),
            cli('--seed', seed, '--repeat', '40', '--summary', '--format', 'csv', '2000').stdout);
        await page.$eval('#seed', e => { e.value = '-1'; });
        await page.click('#start');
        assert.match(await page.$eval('#experiment-error', e => e.textContent), /no seed/);
        await page.context_.close();
    });

    test('independent runs are the same on one worker and on four, and in two goes', async () => {
        const files = [];
        for (const processors of [1, 4]) {
            const page = await openWith(processors);
            await experiment(page, { runs: 300, points: 5000, way: 'independent' });
            files.push(await savedFile(page, '#save-runs', 'runs.csv'));
            await page.context_.close();
        }
        const page = await openWith(3);
        await experiment(page, { runs: 120, points: 5000, way: 'independent' });
        await experiment(page, { runs: 180, points: 5000, way: 'independent', more: true });
        files.push(await savedFile(page, '#save-runs', 'runs.csv'));
        await page.context_.close();
        assert.equal(files[0].split('\n').length, 302);
        assert.equal(files[1], files[0]);
        assert.equal(files[2], files[0]);
        // They are the tool's independent runs of the seed.
        assert.equal(files[0], cli('--seed', '1', '--repeat', '300', '--format', 'csv', '5000').stdout);
        assert.notEqual(files[0], cli('--repeat', '300', '--format', 'csv', '5000').stdout);
    });
});
