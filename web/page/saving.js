// Saving: a file handed to the browser's downloads, and the chart as SVG, its frame as lines and
// text and its points as one embedded image of the plotting area.
import { chartColours } from './drawing.js';
import { chartTitle } from './scatter.js';

export function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

const escape = text => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

async function dataUrl(blob) {
    return new Promise(resolve => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result);
        reader.readAsDataURL(blob);
    });
}

// The chart as the page shows it, in CSS pixels.
export async function scatterSvg(chart) {
    const layout = chart.layout;
    const colours = chartColours();
    const r = layout.ratio;
    const size = layout.size / r, left = layout.left / r, top = layout.top / r, side = layout.side / r;
    const range = 1.5;
    const toX = x => left + (x + range) / (2 * range) * side;
    const toY = y => top + (range - y) / (2 * range) * side;
    const ticks = [-1.5, -1, -0.5, 0, 0.5, 1, 1.5];
    const label = layout.labelFont / r;
    const points = await dataUrl(await chart.layerCanvas.convertToBlob({ type: 'image/png' }));
    const parts = [
        `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${size} ${size}">`,
        `<title>${escape(chartTitle)}</title>`,
        `<rect width="${size}" height="${size}" fill="${colours.background}"/>`,
        `<text x="${size / 2}" y="${top / 2}" font-family="sans-serif" font-size="${layout.titleFont / r}" text-anchor="middle" dominant-baseline="middle" fill="${colours.text}">${escape(chartTitle)}</text>`,
        `<g stroke="${colours.grid}" stroke-width="1" stroke-dasharray="1 2">`,
        ...ticks.map(t => `<line x1="${toX(t)}" y1="${top}" x2="${toX(t)}" y2="${top + side}"/><line x1="${left}" y1="${toY(t)}" x2="${left + side}" y2="${toY(t)}"/>`),
        '</g>',
        `<rect x="${left}" y="${top}" width="${side}" height="${side}" fill="none" stroke="${colours.text}"/>`,
        `<g font-family="sans-serif" font-size="${label}" fill="${colours.text}">`,
        ...ticks.map(t => `<text x="${toX(t)}" y="${top + side + label * 1.2}" text-anchor="middle">${t}</text><text x="${left - label * 0.4}" y="${toY(t)}" text-anchor="end" dominant-baseline="middle">${t}</text>`),
        '</g>',
        `<rect x="${toX(-1)}" y="${toY(1)}" width="${toX(1) - toX(-1)}" height="${toY(-1) - toY(1)}" fill="none" stroke="${colours.text}" stroke-width="2"/>`,
        `<circle cx="${toX(0)}" cy="${toY(0)}" r="${toX(1) - toX(0)}" fill="none" stroke="${colours.circle}" stroke-width="2"/>`,
        `<image x="${left}" y="${top}" width="${side}" height="${side}" href="${points}"/>`,
        '</svg>\n',
    ];
    return parts.join('\n');
}
