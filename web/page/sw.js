// Keeps the page working offline once it has loaded: every file is fetched from the network when
// there is one (so an update is seen at once) and kept; without a network the kept copy answers.
const cacheName = 'circle-area';
const files = [
    './', 'index.html', 'style.css', 'main.js', 'scatter.js', 'drawing.js', 'plots.js', 'convergence.js',
    'experiment.js', 'saving.js', 'points.js', 'worker.js', 'experiment-worker.js', 'circle-area-core.mjs',
    'circle-area-core.wasm', 'icon.svg',
];

self.addEventListener('install', event => {
    event.waitUntil(caches.open(cacheName).then(cache => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
    event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', event => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
        return;
    event.respondWith((async () => {
        const cache = await caches.open(cacheName);
        try {
            const response = await fetch(request);
            if (response.ok)
                await cache.put(request, response.clone());
            return response;
        } catch (error) {
            const kept = await cache.match(request, { ignoreSearch: true });
            if (kept)
                return kept;
            throw error;
        }
    })());
});
