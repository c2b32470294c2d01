// The command-line tool the page is compared with: the one the ci build made, or CIRCLE_AREA_CLI.
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
export const cliPath = resolve(process.env.CIRCLE_AREA_CLI ?? join(here, '../../build/ci/cli/circle-area-cli'));

// What the tool writes to standard output for these arguments (it may exit 1 for a refused count).
export function cli(...args) {
    const result = spawnSync(cliPath, args, { encoding: 'utf8' });
    if (result.error)
        throw result.error;
    return { stdout: result.stdout, stderr: result.stderr, status: result.status };
}

// The file the tool writes with `option FILE` for these counts.
export function cliFile(option, ...args) {
    const folder = mkdtempSync(join(tmpdir(), 'circle-area-cli-'));
    try {
        const file = join(folder, 'out.csv');
        execFileSync(cliPath, [option, file, ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
        return readFileSync(file, 'utf8');
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}
