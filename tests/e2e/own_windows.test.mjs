// The windows that are not a document, run as the real program with its chromium web view
// (headless): the settings window.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { tempDir } from './harness.mjs';
import { freePort, programEnv, spawnProgram, userFolders, waitFor } from './app_harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(path.join(here, '..', '..', 'ui', 'package.json'))('playwright-core');

// A browser start on a busy two-core machine can take many seconds; only a hang should fail.
const START_DEADLINE = 90000;

const work = tempDir('quelto-own-windows-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

// Starts the program with the arguments and attaches to the page of its own local server.
async function runWindow(args) {
  const folders = userFolders();
  const debugPort = await freePort();
  const env = programEnv(folders, { QUELTO_PLATFORM: 'linux', QUELTO_DEBUG_PORT: String(debugPort) });
  const { child, output, exited, ended } = spawnProgram(process.env.QUELTO_BINARY, args, env);
  const alive = () => { if (ended()) throw new Error(`quelto ended (${JSON.stringify(ended())}): ${output.stderr}`); };
  const browser = await waitFor(async () => {
    alive();
    return chromium.connectOverCDP(`http://127.0.0.1:${debugPort}`).catch(() => null);
  }, { what: 'the debugging port', timeout: START_DEADLINE });
  const page = await waitFor(() => {
    alive();
    return browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith('http://127.0.0.1:'));
  }, { what: 'the window page', timeout: START_DEADLINE });
  return {
    page, browser, output, exited,
    async end() {
      await browser.close().catch(() => {});
      if (!ended()) child.kill('SIGKILL');
      await exited;
      folders.remove();
    }
  };
}

describe('windows of their own', { concurrency: 1 }, () => {
  test('--settings opens the welcome page with the settings dialog; Escape closes the dialog, then the window',
    async () => {
      const run = await runWindow(['--settings']);
      try {
        const { page } = run;
        assert.match(page.url(), /^http:\/\/127\.0\.0\.1:\d+\/\?bound=0&settings=1$/);
        await page.waitForSelector('#settings-dialog:not(.hidden)', { timeout: START_DEADLINE });
        assert.equal(await page.textContent('#settings-dialog h2'), 'Settings');
        assert.equal(await page.textContent('#assoc-card .badge'), 'Not associated');
        assert.equal(await page.locator('[data-welcome-action="set_default"]').count(), 1);
        assert.equal(await page.getAttribute('html', 'lang'), 'en');
        await page.keyboard.press('Escape');
        await page.waitForSelector('#settings-dialog.hidden', { state: 'attached' });
        assert.ok(await page.isVisible('#mode-card'), 'the welcome page stays');
        // An unknown association action answers in the body, with the page's own token.
        const answer = await page.evaluate(() => fetch('/_welcome/action?action=frobnicate', { method: 'POST' })
          .then((response) => response.json()));
        assert.deepEqual(answer, { ok: false, error: 'Unknown action: frobnicate' });
        await page.keyboard.press('Escape');
        assert.deepEqual(await run.exited, { code: 0, signal: null });
      } finally {
        await run.end();
      }
    });
});
