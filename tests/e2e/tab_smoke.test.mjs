// "--tab-smoke 3 auto" with the real web view: three views in headless chromium walk their tabs
// unattended and the program reports whether the walk went as it should.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { programEnv, spawnProgram, userFolders } from './app_harness.mjs';

// Only a hang should fail: the program gives the walk three minutes of its own.
const RUN_DEADLINE = 240000;

test('--tab-smoke 3 auto walks the tabs, resizes, closes tab 2 and passes', { timeout: RUN_DEADLINE + 10000 }, async () => {
  const folders = userFolders();
  const log = path.join(folders.home, 'smoke', 'run.log');
  try {
    const run = spawnProgram(process.env.QUELTO_BINARY, ['--tab-smoke', '3', 'auto'],
      programEnv(folders, { QUELTO_PLATFORM: 'linux', QUELTO_TAB_SMOKE_LOG: log }));
    const timer = setTimeout(() => run.child.kill('SIGKILL'), RUN_DEADLINE);
    const exit = await run.exited;
    clearTimeout(timer);
    const lines = fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n') : [];
    assert.deepEqual(exit, { code: 0, signal: null }, run.output.stderr);
    const smoke = lines.filter((line) => line.startsWith('[smoke] '));
    assert.deepEqual(smoke, [
      '[smoke] webview 1/3 建好',
      '[smoke] webview 2/3 建好',
      '[smoke] webview 3/3 建好',
      '[smoke] 事件循环 init',
      '[smoke] 激活 tab 2（共 3）',
      '[smoke] 激活 tab 3（共 3）',
      '[smoke] 激活 tab 2（共 3）',
      '[smoke] 关闭 tab 2，剩 2，激活 1',
      '[smoke] auto: pass'
    ]);
    // The pages report what they see: the narrower window after the resize.
    assert.ok(lines.some((line) => /^\[smoke-page\] i:\d .* w:820 /.test(line)), lines.join('\n'));
  } finally {
    folders.remove();
  }
});
