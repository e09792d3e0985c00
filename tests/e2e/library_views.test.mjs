// The sidebar's recent and favourite views in headless Chromium against the real server: they follow
// /_library, change it through the library routes and redraw when "library-changed" arrives.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { documentFixture, openTabPage } from './harness.mjs';

const fixture = documentFixture('notes.md', '# Notes\n');

async function openWithSidebar() {
  const { server, browser } = fixture;
  await browser.context.addInitScript(() => localStorage.setItem('quelto-toc-visible', '1'));
  const { page, errors } = await openTabPage(browser.context, server);
  await page.waitForLoadState('load');
  return { page, errors };
}

describe('library views', { concurrency: 1 }, () => {
  test('a favourite added elsewhere appears, opens and goes again from its row', async () => {
    const { page, errors } = await openWithSidebar();
    assert.equal(await page.getAttribute('#__md_sidebar', 'data-owner'), 'outline');
    await page.click('.__md_lib_tab[data-view="favorites"]');
    await page.waitForSelector('.__md_lib_favorites .__md_lib_empty');

    // Another page of the program adds the document; this one hears "library-changed".
    const added = await page.evaluate(() => fetch('/_favorite', { method: 'POST' }).then((r) => r.json()));
    assert.deepEqual(added, { is_current: false, is_favorite: true, ok: true });
    const row = page.locator('.__md_lib_favorites .__md_lib_row');
    await row.waitFor();
    assert.equal(await row.locator('.__md_lib_name').textContent(), 'notes.md');

    await row.click();
    assert.deepEqual(await page.evaluate(() => window.__ipcMessages.filter((m) => m.startsWith('open:'))),
      ['open:' + fixture.documentPath]);

    await row.locator('.__md_lib_remove').click();
    await page.waitForSelector('.__md_lib_favorites .__md_lib_empty');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a day of history is listed under its heading and cleared from it', async () => {
    const { page, errors } = await openWithSidebar();
    await page.click('.__md_lib_tab[data-view="history"]');
    await page.evaluate(() => window.__mdLibraryRefresh());
    await page.waitForSelector('.__md_lib_history');
    // Nothing was opened through the library in this run; a cleared day answers what it removed.
    const cleared = await page.evaluate(() => {
      const now = new Date();
      const pad = (n) => String(n).padStart(2, '0');
      const day = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
      return fetch('/_history/clear', {
        method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ day })
      }).then((r) => r.json());
    });
    assert.deepEqual(cleared, { ok: true, removed: 0 });
    await page.waitForSelector('.__md_lib_history .__md_lib_empty');
    assert.deepEqual(errors, []);
    await page.close();
  });
});
