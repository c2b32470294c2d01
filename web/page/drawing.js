// What the page's charts share: the colours of the light and the dark scheme, the font, and the
// ticks of an axis.
export const fontFamily = 'system-ui, "DejaVu Sans", sans-serif';

const dark = () => window.matchMedia('(prefers-color-scheme: dark)').matches;

// A colour as a pixel of an ImageData seen through a Uint32Array (little-endian: ABGR).
const pixel = (r, g, b) => ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0;

export function chartColours() {
    if (dark()) {
        return {
            background: '#2b2d31', plot: '#1e1f22', text: '#e8e8e8', grid: '#6f6f6f',
            circle: '#3ccf3c', inside: '#ff3b30', outside: '#5a78ff', band: 'rgba(60, 207, 60, 0.3)',
            earlier: '#8a8a8a', insidePixel: pixel(255, 59, 48), outsidePixel: pixel(90, 120, 255),
        };
    }
    return {
        background: '#ffffff', plot: '#ffffff', text: '#000000', grid: '#a0a0a0',
        circle: '#008000', inside: '#ff0000', outside: '#0000ff', band: 'rgba(0, 160, 0, 0.25)',
        earlier: '#b0b0b0', insidePixel: pixel(255, 0, 0), outsidePixel: pixel(0, 0, 255),
    };
}

// Multiples of `step` from low to high, both included where they are multiples.
export function niceTicks(low, high, step) {
    const ticks = [];
    for (let k = Math.ceil(low / step - 1e-9); k * step <= high + 1e-9; ++k)
        ticks.push(Number((k * step).toFixed(10)));
    return ticks;
}
