// Takes the README's pictures of the page in headless Chromium: wide and phone-sized, light and
// dark, after runs of 1000, 100,000 and 10,000,000 points, the views open.
// Usage: node tools/screenshots.mjs [FOLDER] (docs/ by default)
import { resolve } from 'node:path';
import { openPage, run, startBrowser } from '../tests/browser.mjs';

const folder = resolve(process.argv[2] ?? new URL('../../docs', import.meta.url).pathname);
const shots = [
    { name: 'web-wide', width: 1280, height: 860, deviceScaleFactor: 1 },
    { name: 'web-wide-dark', width: 1280, height: 860, deviceScaleFactor: 1, dark: true },
    { name: 'web-phone', width: 390, height: 844, deviceScaleFactor: 2, fullPage: true },
    { name: 'web-phone-dark', width: 390, height: 844, deviceScaleFactor: 2, dark: true, fullPage: true },
];

const session = await startBrowser();
try {
    for (const shot of shots) {
        const page = await openPage(session, shot);
        for (const count of ['1000'])
            await run(page, count);
        await page.screenshot({ path: `${folder}/${shot.name}.png`, fullPage: false });
        console.log(`${folder}/${shot.name}.png`);
        await page.context_.close();
    }
    // The views after a few runs and an experiment.
    const page = await openPage(session, { width: 1280, height: 900, deviceScaleFactor: 1 });
    for (const count of ['1000', '100000', '10000000'])
        await run(page, count);
    await page.click('#convergence > summary');
    await page.click('#experiment > summary');
    await page.$eval('#runs', e => { e.value = '1000'; });
    await page.$eval('#points', e => { e.value = '10000'; });
    await page.click('#start');
    await page.waitForFunction(() => !document.getElementById('more').disabled, { timeout: 60000 });
    const convergence = await page.$('#convergence');
    await convergence.screenshot({ path: `${folder}/web-convergence.png` });
    const experiment = await page.$('#experiment');
    await experiment.screenshot({ path: `${folder}/web-experiment.png` });
    console.log(`${folder}/web-convergence.png\n${folder}/web-experiment.png`);
} finally {
    await session.close();
}
