// Serves a folder of the page's files over HTTP on localhost, with the types a browser needs for
// modules and WebAssembly. Usage: node serve.mjs DIR [PORT]; the tests start it in-process.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png',
    '.json': 'application/json',
};

export function serve(folder, port = 0, host = '127.0.0.1') {
    const root = resolve(folder);
    const server = createServer(async (request, response) => {
        const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
        if (!file.startsWith(root)) {
            response.writeHead(403).end();
            return;
        }
        try {
            const body = await readFile(file);
            response.writeHead(200, {
                'Content-Type': types[extname(file)] ?? 'application/octet-stream',
                'Cache-Control': 'no-cache',
            });
            response.end(body);
        } catch {
            response.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not found\n');
        }
    });
    return new Promise((resolveListen, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => resolveListen(server));
    });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const [folder, port = '8080'] = process.argv.slice(2);
    try {
        const server = await serve(folder, Number(port), 'localhost');
        console.log(`The page is at http://localhost:${server.address().port}/ (Ctrl+C stops).`);
    } catch (error) {
        console.error(error.code === 'EADDRINUSE'
            ? `Port ${port} is taken: scripts/web.sh --port PORT serves on another.`
            : `Cannot serve on port ${port}: ${error.message}`);
        process.exit(1);
    }
}
