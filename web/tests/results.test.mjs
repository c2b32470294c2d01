// The page's result lines and files against circle-area-cli's for the same counts in order.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, resultLines, run, startBrowser } from './browser.mjs';
import { cli, cliFile } from './cli.mjs';
import { savedFile } from './saving.mjs';

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session?.close(); });

// Each row: the counts typed in a fresh page, in order, as the tool takes them.
const sequences = [
    { name: 'two runs of 1000 continue one sequence', counts: ['1000', '1000'] },
    { name: 'single points and a run across an event pass', counts: ['1', '1', '2', '99', '100', '101', '250'] },
    { name: 'ten million points', counts: ['10000000'] },
    { name: 'blanks and a sign around the count', counts: [' 37 ', '+64'] },
];

describe('result lines', () => {
    for (const { name, counts } of sequences) {
        test(name, async () => {
            const page = await openPage(session);
            for (const count of counts)
                await run(page, count);
            const expected = cli(...counts).stdout.trimEnd().split('\n');
            assert.deepEqual(await resultLines(page), expected);
            assert.deepEqual(page.errors, []);
            await page.context_.close();
        });
    }

    test('a refused count says why, as the tool does, and changes nothing', async () => {
        const page = await openPage(session);
        await run(page, '1000');
        const before = await page.$eval('#results', e => e.value);
        for (const count of ['abc', '0', '-5', '2147483648', '']) {
            await page.$eval('#count', (e, value) => { e.value = value; }, count);
            await page.click('#run');
            const message = await page.$eval('#error', e => e.textContent);
            const tool = cli(count);
            assert.equal(tool.status, 1);
            assert.equal(`circle-area-cli: ${message}\n`, tool.stderr, `count ${JSON.stringify(count)}`);
            assert.equal(await page.$eval('#results', e => e.value), before);
        }
        // The next run goes on from where the refused ones left the sequence: untouched.
        await run(page, '1000');
        assert.deepEqual(await resultLines(page), cli('1000', '1000').stdout.trimEnd().split('\n'));
        await page.context_.close();
    });

    test('Run during a run waits for it, and the runs keep their order', async () => {
        const page = await openPage(session);
        await page.$eval('#count', e => { e.value = '3000000'; });
        await page.click('#run');
        await page.$eval('#count', e => { e.value = '1000'; });
        await page.click('#run');
        await page.click('#run');
        await page.waitForFunction(() => document.getElementById('results').value.split('\n').length >= 10, { timeout: 60000 });
        assert.deepEqual(await resultLines(page), cli('3000000', '1000', '1000').stdout.trimEnd().split('\n'));
        await page.context_.close();
    });
});

describe('saved data', () => {
    test('the results and the convergence data are the bytes the tool writes', async () => {
        const page = await openPage(session);
        const counts = ['1000', '25', '100000'];
        for (const count of counts)
            await run(page, count);
        assert.equal(await savedFile(page, '#save-results', 'results.csv'), cli('--format', 'csv', ...counts).stdout);
        await page.click('#convergence > summary');
        assert.equal(await savedFile(page, '#save-convergence', 'convergence.csv'), cliFile('--convergence', ...counts));
        await page.context_.close();
    });
});
