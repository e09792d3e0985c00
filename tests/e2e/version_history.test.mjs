// The version history as a user meets it: the real program in its chromium web view keeps the opened
// document as a version, and the page's history view restores it after an edit made elsewhere.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, tempDir } from './harness.mjs';
import { DEBUG_PORT_ENV, connectBrowser, startApp, userFolders, waitFor } from './app_harness.mjs';

const DEADLINE = 90000;
const work = tempDir('quelto-versions-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

test('open, change on disk, restore the first version from the history view', async () => {
  const file = path.join(work, 'notes.md');
  fs.writeFileSync(file, '# First draft\n\nThe original text.\n');
  const folders = userFolders();
  const app = await startApp(file, { folders, platform: 'linux', env: DEBUG_PORT_ENV });
  let browser;
  try {
    browser = await connectBrowser(folders, { timeout: DEADLINE });
    const page = await waitFor(() => browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith(app.origin)),
      { what: 'the tab page', timeout: DEADLINE });
    await page.waitForSelector('h1', { timeout: DEADLINE });
    const versions = () => page.evaluate(() => fetch('/_versions/list').then((r) => r.json()).then((a) => a.versions));
    // The opening is recorded on a thread of its own.
    await waitFor(async () => (await versions()).length === 1, { what: 'the opened version', timeout: DEADLINE });

    // An edit elsewhere, within the default interval: shown, not yet kept as a version.
    fs.writeFileSync(file, '# Rewritten\n\nText from another editor.\n');
    await page.waitForFunction(() => document.querySelector('h1')?.textContent === 'Rewritten', null, { timeout: DEADLINE });

    // The history view from the context menu lists the opened version with its line counts.
    await page.click('h1', { button: 'right' });
    await page.click('#__md_menu button:has-text("Version History")');
    const row = page.locator('#__md_versions .__md_version[data-src="external-open"]');
    await row.waitFor({ timeout: DEADLINE });
    assert.match(await row.textContent(), /\+3/);
    fs.mkdirSync(artifactsDir, { recursive: true });
    await page.screenshot({ path: path.join(artifactsDir, 'version-history.png') });

    await row.locator('[data-action="restore"]').click();
    await page.click('#__md_dialog_versionrestore .__md_primary');
    await waitFor(() => fs.readFileSync(file, 'utf8') === '# First draft\n\nThe original text.\n',
      { what: 'the restored file', timeout: DEADLINE });
    await page.waitForFunction(() => document.querySelector('h1')?.textContent === 'First draft', null, { timeout: DEADLINE });
    const sources = (await versions()).map((v) => v.src);
    assert.deepEqual(sources, ['quelto-restore', 'quelto-restore-safety', 'external-open']);
  } finally {
    await browser?.close().catch(() => {});
    await app.stop();
    folders.remove();
  }
});
