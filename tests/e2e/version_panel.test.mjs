// The version history panel as a writer meets it, in headless Chromium against the real server: a
// viewed version opens above the panel, two versions compare with their changed lines marked (the
// current file can take a side), and a long history arrives a page at a time as the list scrolls.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, documentFixture, openTabPage, PAGE_DEADLINE } from './harness.mjs';
import { waitFor } from './app_harness.mjs';

const FIRST = '# Draft\n\nFirst line.\nSecond line.\n';
const SECOND = '# Draft\n\nFirst line, longer.\nSecond line.\nThird line.\n';
const fixture = documentFixture('draft.md', FIRST);
const until = (check, what) => waitFor(check, { what, timeout: PAGE_DEADLINE });

// The text written to the document and kept as a version, as entering an editing mode keeps it.
async function recorded(page, text) {
  fs.writeFileSync(fixture.documentPath, text);
  await page.evaluate(() => fetch('/_versions/checkpoint', { method: 'POST' }));
}

const rows = (page) => page.locator('#__md_versions .__md_version:not([data-version="current"])');

async function openPanel(page) {
  await page.click('h1', { button: 'right' });
  await page.click('#__md_menu button:has-text("Version History")');
  await rows(page).first().waitFor({ timeout: PAGE_DEADLINE });
}

async function closeViewer(page) {
  await page.keyboard.press('Escape');
  await page.waitForSelector('#__md_viewer', { state: 'detached', timeout: PAGE_DEADLINE });
}

// The texts of the lines the comparison marks, in each editor of the view.
const marked = (page, selector) => page.evaluate((lines) => [...document.querySelectorAll('#__md_viewer .cm-editor')]
  .map((editor) => [...editor.querySelectorAll(lines)].map((line) => line.textContent)), selector);

describe('the version history panel', { concurrency: 1 }, () => {
  let page;
  let errors;
  before(async () => {
    ({ page, errors } = await openTabPage(fixture.browser.context, fixture.server));
    await page.waitForFunction(() => typeof window.__mdOpenVersionHistory === 'function', null, { timeout: PAGE_DEADLINE });
    await recorded(page, FIRST);
    await recorded(page, SECOND);
  });
  after(async () => {
    if (page) await page.close();
  });

  test('a viewed version opens above the panel, which is still there once it is closed', async () => {
    await openPanel(page);
    await rows(page).nth(1).locator('[data-action="view"]').click();
    await page.waitForSelector('#__md_viewer .cm-content', { timeout: PAGE_DEADLINE });
    assert.equal(await page.evaluate(() =>
      window.__cm6.EditorView.findFromDOM(document.querySelector('#__md_viewer .cm-editor')).state.doc.toString()), FIRST);
    const onTop = await page.evaluate(() => {
      const viewer = document.getElementById('__md_viewer');
      return [[0.5, 0.5], [0.1, 0.9], [0.9, 0.2]].every(([x, y]) =>
        viewer.contains(document.elementFromPoint(innerWidth * x, innerHeight * y)));
    });
    assert.ok(onTop, 'the version is not covered by the panel');
    await closeViewer(page);
    assert.equal(await page.locator('#__md_dialog_versions').count(), 1);
  });

  test('two versions compare side by side and inline, their changed lines marked', async () => {
    await rows(page).nth(1).locator('[data-action="left"]').click();
    await rows(page).nth(0).locator('[data-action="right"]').click();
    await page.click('.__md_compare_go');
    await page.waitForSelector('#__md_viewer .cm-mergeView .cm-changedLine', { timeout: PAGE_DEADLINE });
    fs.mkdirSync(artifactsDir, { recursive: true });
    await page.screenshot({ path: path.join(artifactsDir, 'version-compare.png') });
    assert.deepEqual(await marked(page, '.cm-changedLine'),
      [['First line.'], ['First line, longer.', 'Third line.']]);

    await page.click('#__md_viewer [data-mode="inline"]');
    await page.waitForSelector('#__md_viewer .cm-deletedChunk', { timeout: PAGE_DEADLINE });
    assert.deepEqual(await marked(page, '.cm-deletedChunk .cm-deletedLine'), [['First line.']]);
    assert.deepEqual(await marked(page, '.cm-changedLine'), [['First line, longer.', 'Third line.']]);

    // Swapped, the newer text stands on the left: its lines are the removed ones.
    await page.click('#__md_viewer .__md_compare_swap');
    await page.waitForSelector('#__md_viewer .cm-deletedChunk', { timeout: PAGE_DEADLINE });
    assert.deepEqual(await marked(page, '.cm-deletedChunk .cm-deletedLine'), [['First line, longer.', 'Third line.']]);
    await closeViewer(page);
  });

  test('the current file, changed since the newest version, takes a side of the comparison', async () => {
    fs.writeFileSync(fixture.documentPath, SECOND.replace('Second line.', 'Second line, on disk.'));
    await page.locator('#__md_versions [data-version="current"] [data-action="right"]').click();
    await rows(page).nth(0).locator('[data-action="left"]').click();
    assert.match(await page.locator('.__md_compare_slot[data-side="right"]').innerText(), /Current file/);
    await page.click('.__md_compare_go');
    await page.click('#__md_viewer [data-mode="side"]');
    await page.waitForSelector('#__md_viewer .cm-mergeView .cm-changedLine', { timeout: PAGE_DEADLINE });
    assert.deepEqual(await marked(page, '.cm-changedLine'), [['Second line.'], ['Second line, on disk.']]);
    await closeViewer(page);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_dialog_versions', { state: 'detached', timeout: PAGE_DEADLINE });
  });

  test('a version gone before its restore is said in the interface language, the file left as it was', async () => {
    const before = fs.readFileSync(fixture.documentPath, 'utf8');
    await openPanel(page);
    // The version goes between the list and the click, as another window's history clean-up would do it.
    await page.route('**/_versions/restore', (route) => route.continue({ postData: JSON.stringify({ id: 987654321 }) }));
    await rows(page).nth(1).locator('[data-action="restore"]').click();
    await page.click('#__md_dialog_versionrestore .__md_primary');
    const toast = page.locator('.__md_toast_error').last();
    await toast.waitFor({ timeout: PAGE_DEADLINE });
    assert.equal(await toast.textContent(), 'Failed: This version no longer exists');
    assert.equal(fs.readFileSync(fixture.documentPath, 'utf8'), before);
    await page.unroute('**/_versions/restore');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_dialog_versions', { state: 'detached', timeout: PAGE_DEADLINE });
  });

  test('a long history arrives a page at a time as the list scrolls', async () => {
    for (let n = 0; n < 240; n++) await recorded(page, `# Draft\n\nEdit ${n}.\n`);
    const total = (await page.evaluate(() => fetch('/_versions/list').then((r) => r.json()))).versions.length;
    assert.ok(total > 240, `${total} versions`);
    const asked = [];
    page.on('request', (request) => { if (request.url().includes('/_versions/list')) asked.push(new URL(request.url()).search); });
    await openPanel(page);
    await until(async () => (await rows(page).count()) === 100, 'the first page');
    for (let shown = 100; shown < total;) {
      await page.locator('#__md_versions').evaluate((list) => { list.scrollTop = list.scrollHeight; });
      shown = Math.min(total, shown + 100);
      await until(async () => (await rows(page).count()) === shown, `${shown} versions shown`);
    }
    assert.ok(asked.every((query) => query.startsWith('?limit=100')), asked.join(' '));
    assert.equal(asked.length, Math.ceil(total / 100));
    const ids = await rows(page).evaluateAll((nodes) => nodes.map((node) => Number(node.getAttribute('data-version'))));
    assert.equal(new Set(ids).size, total, 'no version twice');
    assert.deepEqual(errors, []);
  });
});
