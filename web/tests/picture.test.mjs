// The chart read back from the canvas: the circle round and inside the square at every width
// and pixel density, the points where the tool says they are, red inside and blue outside.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, run, startBrowser } from './browser.mjs';
import { cliFile } from './cli.mjs';

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session?.close(); });

const screens = [
    { name: 'phone', width: 390, height: 844, deviceScaleFactor: 3 },
    { name: 'tablet', width: 820, height: 1180, deviceScaleFactor: 2 },
    { name: 'Chromebook', width: 1366, height: 768, deviceScaleFactor: 1 },
    { name: 'projector', width: 1920, height: 1080, deviceScaleFactor: 1 },
    { name: 'dark laptop', width: 1280, height: 800, deviceScaleFactor: 2, dark: true },
];

// The plotting area and the canvas's pixels, as the page drew them.
async function readChart(page) {
    return page.evaluate(() => {
        const canvas = document.getElementById('chart');
        const { plotLeft, plotTop, plotSide } = canvas.dataset;
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const box = canvas.getBoundingClientRect();
        return { width: canvas.width, height: canvas.height, cssWidth: box.width, cssHeight: box.height,
            left: Number(plotLeft), top: Number(plotTop), side: Number(plotSide), pixels: Array.from(pixels) };
    });
}

const at = (chart, x, y) => {
    const i = 4 * (y * chart.width + x);
    return chart.pixels.slice(i, i + 3);
};
// Where the page draws (x, y): the axes run from -1.5 to 1.5 over the plotting area.
const pixelOf = (chart, x, y) => [
    chart.left + Math.floor((x + 1.5) * chart.side / 3),
    chart.top + Math.floor((1.5 - y) * chart.side / 3),
];
const reddish = ([r, g, b]) => r > 150 && g < 100 && b < 100;
const bluish = ([r, g, b]) => b > 150 && r < 120 && g < 150;
const greenish = ([r, g, b]) => g > 100 && r < 100 && b < 100;

describe('the chart', () => {
    for (const screen of screens) {
        test(`${screen.name}: the circle is round, as wide as the square, and the canvas as sharp as the screen`, async () => {
            const page = await openPage(session, screen);
            const chart = await readChart(page);
            assert.equal(chart.width, Math.round(chart.cssWidth * screen.deviceScaleFactor));
            assert.equal(chart.width, chart.height);
            assert(chart.cssWidth <= screen.width, 'the chart fits the screen\'s width');
            // Along the horizontal and the vertical through the centre, the circle's outermost
            // green pixels lie one diameter apart, and a diameter is two thirds of the area.
            const [cx, cy] = pixelOf(chart, 0, 0);
            const row = [], column = [];
            for (let x = chart.left; x < chart.left + chart.side; ++x)
                if (greenish(at(chart, x, cy))) row.push(x);
            for (let y = chart.top; y < chart.top + chart.side; ++y)
                if (greenish(at(chart, cx, y))) column.push(y);
            const across = row.at(-1) - row[0], down = column.at(-1) - column[0];
            const diameter = 2 * chart.side / 3;
            assert(Math.abs(across - down) <= 2, `round: ${across} across, ${down} down`);
            assert(Math.abs(across - diameter) <= 2 + 2 * screen.deviceScaleFactor, `${across} against ${diameter}`);
            await page.context_.close();
        });
    }

    test('the newest points are where the tool puts them, red inside and blue outside', async () => {
        for (const screen of [screens[0], screens[2], screens[4]]) {
            const page = await openPage(session, screen);
            await run(page, '2000');
            const chart = await readChart(page);
            const points = cliFile('--points', '2000').trim().split('\n').slice(1)
                .map(line => line.split(',')).map(([, , x, y, inside]) => ({ x: Number(x), y: Number(y), inside: inside === '1' }));
            // A point drawn later may cover an earlier one: only those that no later point comes
            // near are looked at, from the last back.
            const radius = 3 * screen.deviceScaleFactor;
            const later = [];
            let checked = 0, inside = 0, outside = 0;
            for (let i = points.length - 1; i >= 0 && checked < 60; --i) {
                const [px, py] = pixelOf(chart, points[i].x, points[i].y);
                if (later.every(([lx, ly]) => Math.abs(lx - px) > 2 * radius || Math.abs(ly - py) > 2 * radius)) {
                    const colour = at(chart, px, py);
                    assert(points[i].inside ? reddish(colour) : bluish(colour),
                        `${screen.name}: point ${i + 1} (${points[i].x}, ${points[i].y}) is ${colour}`);
                    ++checked;
                    points[i].inside ? ++inside : ++outside;
                }
                later.push([px, py]);
            }
            assert(checked >= 40 && inside > 0 && outside > 0, `${checked} points looked at`);
            // Outside the square no point falls: the corner of the plotting area stays blank.
            const [bx, by] = pixelOf(chart, -1.4, 1.4);
            assert(!reddish(at(chart, bx, by)) && !bluish(at(chart, bx, by)));
            await page.context_.close();
        }
    });

    test('a batch drawn by pixels is the picture drawn point by point', async () => {
        for (const deviceScaleFactor of [1, 2, 3]) {
            const page = await openPage(session, { width: 700, height: 700, deviceScaleFactor });
            const differing = await page.evaluate(async () => {
                const { ScatterChart } = await import('/scatter.js');
                const { PointStore } = await import('/points.js');
                // Points crowded around the circle, where neighbours of both colours overlap.
                const n = 400000;
                const coordinates = new Float32Array(2 * n), inside = new Uint8Array(n);
                let seed = 12345;
                const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
                for (let i = 0; i < n; ++i) {
                    const angle = 2 * Math.PI * next(), radius = 0.9 + 0.2 * next();
                    coordinates[2 * i] = radius * Math.cos(angle);
                    coordinates[2 * i + 1] = radius * Math.sin(angle);
                    inside[i] = radius <= 1 ? 1 : 0;
                }
                const store = new PointStore();
                store.reserve(n);
                store.append(coordinates, inside);
                const pictures = [];
                for (const way of ['drawByPoints', 'drawByPixels']) {
                    const canvas = document.createElement('canvas');
                    canvas.style.width = '500px';
                    document.body.append(canvas);
                    const chart = new ScatterChart(canvas);
                    chart.resize();
                    chart.setPoints(store);
                    chart[way](0, n);
                    pictures.push(chart.pixels.slice());
                    canvas.remove();
                }
                let differ = 0;
                for (let i = 0; i < pictures[0].length; ++i)
                    differ += pictures[0][i] !== pictures[1][i];
                return { differ, drawn: pictures[0].filter(p => p !== 0).length };
            });
            assert.equal(differing.differ, 0, `at ${deviceScaleFactor}x`);
            assert(differing.drawn > 1000);
            await page.context_.close();
        }
    });
});
