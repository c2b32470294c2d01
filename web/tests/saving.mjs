// A file the page saves, read back from the folder Chromium downloads to.
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export async function savedFile(page, button, name, encoding = 'utf8') {
    const folder = await mkdtemp(join(tmpdir(), 'circle-area-downloads-'));
    try {
        const cdp = await page.createCDPSession();
        await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, eventsEnabled: true,
            browserContextId: page.context_.id });
        const done = new Promise(resolve => cdp.on('Browser.downloadProgress', event => {
            if (event.state === 'completed')
                resolve();
        }));
        await page.click(button);
        await done;
        assert(await readdir(folder), name);
        return await readFile(join(folder, name), encoding);
    } finally {
        await rm(folder, { recursive: true, force: true });
    }
}

function assert(files, name) {
    if (!files.includes(name))
        throw new Error(`expected ${name} among the downloads, found ${files.join(', ')}`);
}
