// The windows that are not a document, run as the real program with its chromium web view
// (headless): the settings window and the comparison window.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, tempDir } from './harness.mjs';
import { DEBUG_PORT_ENV, connectBrowser, programEnv, spawnProgram, userFolders, waitFor } from './app_harness.mjs';

// A browser start on a busy two-core machine can take many seconds; only a hang should fail.
const START_DEADLINE = 90000;

const work = tempDir('quelto-own-windows-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

// Starts the program with the arguments (and config.json) and attaches to the page of its own local server.
async function runWindow(args, { config } = {}) {
  const folders = userFolders({ config });
  const env = programEnv(folders, { QUELTO_PLATFORM: 'linux', ...DEBUG_PORT_ENV });
  const { child, output, exited, ended } = spawnProgram(process.env.QUELTO_BINARY, args, env);
  const alive = () => { if (ended()) throw new Error(`quelto ended (${JSON.stringify(ended())}): ${output.stderr}`); };
  const browser = await connectBrowser(folders, { timeout: START_DEADLINE, alive });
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

// A key that ends the window: the browser may be gone before the press is acknowledged.
const pressToClose = (page, key) => page.keyboard.press(key).catch((error) => {
  if (!/closed/i.test(String(error))) throw error;
});

describe('windows of their own', { concurrency: 1 }, () => {
  test('--settings opens the welcome page with the settings dialog showing the configured language; Escape closes the '
    + 'dialog, then the window', async () => {
      const run = await runWindow(['--settings'], { config: { language: 'en' } });
      try {
        const { page } = run;
        assert.match(page.url(), /^http:\/\/127\.0\.0\.1:\d+\/\?bound=0&settings=1$/);
        await page.waitForSelector('#settings-dialog:not(.hidden)', { timeout: START_DEADLINE });
        assert.equal(await page.textContent('#settings-dialog h2'), 'Settings');
        assert.equal(await page.textContent('#assoc-card .badge'), 'Not associated');
        assert.equal(await page.locator('[data-welcome-action="set_default"]').count(), 1);
        assert.equal(await page.getAttribute('html', 'lang'), 'en');
        await page.waitForFunction(() => document.getElementById('lang-select').value === 'en', null, { timeout: START_DEADLINE });
        await page.keyboard.press('Escape');
        await page.waitForSelector('#settings-dialog.hidden', { state: 'attached' });
        assert.ok(await page.isVisible('#mode-card'), 'the welcome page stays');
        // An unknown association action answers in the body, with the page's own token.
        const answer = await page.evaluate(() => fetch('/_welcome/action?action=frobnicate', { method: 'POST' })
          .then((response) => response.json()));
        assert.deepEqual(answer, { ok: false, error: 'Unknown action: frobnicate' });
        await pressToClose(page, 'Escape');
        assert.deepEqual(await run.exited, { code: 0, signal: null });
      } finally {
        await run.end();
      }
    });

  test('--diff shows both files in the merge view with the change marked, inline too; a lost file is reported',
    async () => {
      // The same awkward name in two folders: shown twice, told apart by the tooltips.
      const name = 'notes <&>.md';
      const left = path.join(work, 'before', name);
      const right = path.join(work, 'after', name);
      const common = '# Notes\n\n' + Array.from({ length: 12 }, (_, i) => `Line ${i + 1}.`).join('\n');
      fs.mkdirSync(path.dirname(left), { recursive: true });
      fs.mkdirSync(path.dirname(right), { recursive: true });
      fs.writeFileSync(left, `${common}\nThe old ending.\n`);
      fs.writeFileSync(right, `${common}\nThe new ending.\n`);
      const run = await runWindow(['--diff', left, right]);
      try {
        const { page } = run;
        await page.waitForSelector('.cm-mergeView .cm-changedLine', { timeout: START_DEADLINE });
        assert.equal(await page.title(), `${name} \u2194 ${name} \u00b7 File Compare`);
        assert.deepEqual(await page.$$eval('.bar .name', (names) => names.map((n) => [n.textContent, n.title])),
          [[name, left], [name, right]]);
        const changed = await page.$$eval('.cm-mergeView .cm-editor', (editors) => editors.map((editor) =>
          [...editor.querySelectorAll('.cm-changedLine')].map((line) => line.textContent)));
        assert.deepEqual(changed, [['The old ending.'], ['The new ending.']]);
        // The unchanged stretch in between is folded away.
        assert.ok(await page.locator('.cm-collapsedLines').count() > 0, 'unchanged lines are collapsed');
        fs.mkdirSync(artifactsDir, { recursive: true });
        await page.screenshot({ path: path.join(artifactsDir, 'diff-window.png') });

        await page.click('#mode-inline');
        await page.waitForSelector('.cm-deletedChunk', { timeout: START_DEADLINE });
        assert.equal(await page.locator('.cm-mergeView').count(), 0);
        assert.match(await page.textContent('.cm-deletedChunk'), /The old ending\./);
        assert.match(await page.textContent('.cm-content'), /The new ending\./);

        // Switching reads both files again: one that went away is reported in the page.
        fs.rmSync(left);
        await page.click('#mode-side');
        await page.waitForSelector('#error:not([hidden])', { timeout: START_DEADLINE });
        assert.match(await page.textContent('#error'), /^Failed to read file: \S/);
        await pressToClose(page, 'Escape');
        assert.deepEqual(await run.exited, { code: 0, signal: null });
      } finally {
        await run.end();
      }
    });
});
