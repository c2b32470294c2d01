// What the page's tests and the benchmark share: the page served from the build's site folder on
// a free port, and Debian's Chromium started headless in a profile of its own, driven by
// puppeteer-core.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from '../serve.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
export const site = resolve(process.env.CIRCLE_AREA_SITE ?? join(here, '../../build/web/site'));
export const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';

export async function startBrowser() {
    const profile = await mkdtemp(join(tmpdir(), 'circle-area-chromium-'));
    const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--no-default-browser-check',
        '--disable-dev-shm-usage', `--user-data-dir=${profile}`];
    // Chromium's sandbox needs a user without root's rights.
    if (process.getuid && process.getuid() === 0)
        args.push('--no-sandbox');
    const server = await serve(site);
    const browser = await puppeteer.launch({ executablePath: chromiumPath, args, headless: true, userDataDir: profile });
    const origin = `http://127.0.0.1:${server.address().port}`;
    return {
        browser, server, origin, profile,
        async close() {
            await browser.close();
            await new Promise(done => server.close(done));
            await rm(profile, { recursive: true, force: true });
        },
    };
}

// A fresh page of the site, at the given viewport, once it is ready to run.
export async function openPage(session, { width = 1280, height = 900, deviceScaleFactor = 1, dark = false, path = '/' } = {}) {
    const context = await session.browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width, height, deviceScaleFactor });
    if (dark)
        await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    const errors = [];
    page.on('pageerror', error => errors.push(error));
    page.errors = errors;
    page.context_ = context;
    await page.goto(session.origin + path);
    await page.waitForSelector('html[data-ready="true"]', { timeout: 30000 });
    return page;
}

// Types a count and presses Run; resolves once the run's lines are in the results.
export async function run(page, count) {
    const before = await page.$eval('#results', e => e.value.split('\n').length);
    await page.$eval('#count', (e, value) => { e.value = value; }, String(count));
    await page.click('#run');
    await page.waitForFunction(lines => document.getElementById('results').value.split('\n').length >= lines + 3,
        { timeout: 60000 }, before);
}

export const resultLines = page => page.$eval('#results', e => e.value.split('\n').slice(1));
