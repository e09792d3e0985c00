// Paths that name no regular file (a FIFO without a writer, a device that never ends, a link to one)
// on every way a document or a file beside it is opened: each is refused at once, nothing waits on it
// and the program's memory stays small.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { tempDir } from './harness.mjs';
import { programEnv, spawnProgram, startApp, userFolders, waitFor } from './app_harness.mjs';

const work = tempDir('quelto-non-regular-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

// Two folders down, so that the search for a bare image name, which climbs two folders, stays here.
const folder = path.join(work, 'a', 'b');
fs.mkdirSync(folder, { recursive: true });
const document = path.join(folder, 'notes.md');
fs.writeFileSync(document, '# Notes\n\n![pic](pic.png)\n');
execFileSync('mkfifo', [path.join(folder, 'fifo.md')]);
execFileSync('mkfifo', [path.join(folder, 'pic.png')]);
fs.symlinkSync('/dev/zero', path.join(folder, 'zero.md'));
fs.symlinkSync('/dev/zero', path.join(folder, 'zero.png'));

const targets = [path.join(folder, 'fifo.md'), '/dev/zero', path.join(folder, 'zero.md')];
// A refusal is immediate; the bound only tells it from a wait on the file, with room for a busy machine.
const REFUSED_WITHIN = 5000;

// Resident memory of a process in MiB.
function residentMiB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) / 1024;
}

async function timed(action) {
  const started = Date.now();
  const result = await action();
  return { result, elapsed: Date.now() - started };
}

describe('documents that are no regular file', { concurrency: 1 }, () => {
  test('on the command line: the start ends with an error instead of waiting or reading for ever', async () => {
    for (const target of targets) {
      const folders = userFolders();
      const env = programEnv(folders, { PORT: '0', QUELTO_PLATFORM: 'fake' });
      const run = spawnProgram(process.env.QUELTO_BINARY, [target], env);
      const killer = setTimeout(() => run.child.kill('SIGKILL'), 20000);  // a bound for a hang only
      const { code, signal } = await run.exited;
      clearTimeout(killer);
      folders.remove();
      assert.equal(signal, null, `${target}: ${run.output.stderr}`);
      assert.equal(code, 1, target);
      assert.ok(run.output.stderr.includes(target), run.output.stderr);
    }
  });

  test('through /_tabs/open, switch: and beside a document: refused at once, memory bounded', async () => {
    const folders = userFolders({ config: { ui: { tabs_enabled: true } } });
    const app = await startApp(document, { folders });
    const referer = `${app.origin}/?tab=1`;
    try {
      for (const target of targets) {
        const { result, elapsed } = await timed(() => app.fetch('/_tabs/open', {
          method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ path: target })
        }));
        assert.equal(result.status, 404, target);
        assert.deepEqual(await result.json(), { error: 'not a file', ok: false });
        assert.ok(elapsed < REFUSED_WITHIN, `${target}: ${elapsed} ms`);

        app.control(`message 1 switch:${target}`);
        await waitFor(() => app.output.stderr.includes(`[switch] 目标文件不存在: ${target}\n`),
          { what: `the refused switch to ${target}`, timeout: REFUSED_WITHIN });
      }
      const tabs = await (await app.fetch('/_tabs')).json();
      assert.deepEqual(tabs.tabs.map((tab) => tab.file), [document]);

      // Many requests for the files beside the document at once: none holds a thread.
      const beside = await timed(() => Promise.all(Array.from({ length: 30 }, (_, i) =>
        app.fetch(i % 2 ? '/pic.png' : '/zero.png', { headers: { referer } }).then((r) => r.status))));
      assert.deepEqual(new Set(beside.result), new Set([404]));
      const image = await timed(() => app.fetch('/_img?src=pic.png', { headers: { referer } }));
      assert.equal(image.result.status, 404);
      const other = await timed(() => app.fetch('/_tabs'));
      assert.equal(other.result.status, 200);
      assert.ok(beside.elapsed + image.elapsed + other.elapsed < REFUSED_WITHIN,
        `${beside.elapsed} + ${image.elapsed} + ${other.elapsed} ms`);
      assert.ok(residentMiB(app.child.pid) < 400, `${residentMiB(app.child.pid)} MiB`);
    } finally {
      await app.stop();
      folders.remove();
    }
  });
});
