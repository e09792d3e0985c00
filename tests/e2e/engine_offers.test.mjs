// The engine offers where a writer meets them, in headless Chromium against the real server (the
// engine never downloaded): an offer stays clear of the word-count badge; one the writer closed stays
// closed while in-place editing renders its blocks again; in the split view the offers stand above
// the preview pane's frame, covering neither the editor nor the preview, and go back to their corner
// when the view closes.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, documentFixture, openTabPage, PAGE_DEADLINE } from './harness.mjs';
import { waitFor } from './app_harness.mjs';

const DOCUMENT = ['# Garden', '', 'A plan of the beds.', '', '```mermaid', 'graph TD', '  Seed --> Sprout', '```', ''].join('\n');
const fixture = documentFixture('garden.md', DOCUMENT);
const onDisk = () => fs.readFileSync(fixture.documentPath, 'utf8');
const until = (check, what) => waitFor(check, { what, timeout: PAGE_DEADLINE });
const OFFER = '#__md_engine_offer_mermaid';

function overlaps(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

async function freshPage(wordCount) {
  const { page, errors } = await openTabPage(fixture.browser.context, fixture.server);
  await page.evaluate((on) => localStorage.setItem('quelto-wordcount', on ? '1' : '0'), wordCount);
  await page.reload();
  await page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs, null, { timeout: PAGE_DEADLINE });
  return { page, errors };
}

describe('engine offers', { concurrency: 1 }, () => {
  let page;
  let errors;
  after(async () => {
    if (page) await page.close();
  });

  test('an offer stands clear of the word count, and once closed stays closed through in-place editing', async () => {
    ({ page, errors } = await freshPage(true));
    const card = page.locator(OFFER);
    await card.waitFor({ timeout: PAGE_DEADLINE });
    const badge = await page.locator('#__md_wordcount').boundingBox();
    assert.ok(badge, 'the word count is shown');
    assert.ok(!overlaps(await card.boundingBox(), badge), 'the offer covers the word count');

    await card.getByRole('button', { name: 'Close' }).click();
    await card.waitFor({ state: 'detached' });
    await page.keyboard.press('F2');
    await page.waitForFunction(() => document.documentElement.classList.contains('__md_live_on'), null, { timeout: PAGE_DEADLINE });
    // The diagram's block opened and changed: its picture is asked for, the block rendered again.
    await page.locator('body > pre', { hasText: 'Sprout' }).click();
    await page.waitForSelector('.__md_le_block .cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('End');
    await page.keyboard.type('\n  Sprout --> Bloom');
    await page.locator('body > p', { hasText: 'plan of the beds' }).click();
    await until(() => onDisk().includes('Sprout --> Bloom'), 'the diagram on disk');
    await page.locator('body > pre', { hasText: 'Bloom' }).waitFor();
    await page.keyboard.press('Escape');
    await page.keyboard.press('F2');
    await page.waitForFunction(() => !document.documentElement.classList.contains('__md_live_on'), null, { timeout: PAGE_DEADLINE });
    // Offers come back within a few frames of a render; none came.
    await page.waitForTimeout(500);
    assert.equal(await card.count(), 0, 'the closed offer came back');
    assert.deepEqual(errors, []);
    await page.close();
    page = null;
  });

  test('in the split view the offer stands above the preview frame, over neither pane', async () => {
    ({ page, errors } = await freshPage(false));
    const card = page.locator(OFFER);
    await card.waitFor({ timeout: PAGE_DEADLINE });
    await page.keyboard.press('F3');
    await page.waitForSelector('#__md_split .cm-content', { timeout: PAGE_DEADLINE });
    const frame = page.frameLocator('#__md_split_frame');
    await frame.locator('h1').waitFor({ timeout: PAGE_DEADLINE });
    await page.locator(`#__md_split_preview > #__md_engine_offers > ${OFFER}`).waitFor({ timeout: PAGE_DEADLINE });
    fs.mkdirSync(artifactsDir, { recursive: true });
    await page.screenshot({ path: path.join(artifactsDir, 'engine-offer-split.png') });
    const box = await card.boundingBox();
    assert.ok(!overlaps(box, await page.locator('#__md_split_editor').boundingBox()), 'the offer covers the editor');
    assert.ok(!overlaps(box, await page.locator('#__md_split_frame').boundingBox()), 'the offer covers the preview');
    // The frame's own diagram asked its page for the engine: one offer, none inside the preview.
    await page.waitForTimeout(500);
    assert.equal(await frame.locator('.__md_engine_offer').count(), 0);
    assert.equal(await page.locator('.__md_engine_offer').count(), 1);

    await page.locator('.__md_split_exit').click();
    await page.waitForSelector('#__md_split', { state: 'detached', timeout: PAGE_DEADLINE });
    await page.locator(`body > #__md_engine_offers > ${OFFER}`).waitFor();
    assert.deepEqual(errors, []);
  });

  test('in either theme the offer\'s title, description and buttons read clearly against the card', async () => {
    for (const theme of ['dark', 'light']) {
      const opened = await openTabPage(fixture.browser.context, fixture.server, { theme });
      const card = opened.page.locator(OFFER);
      await card.waitFor({ timeout: PAGE_DEADLINE });
      // The contrast ratio of each text's colour with the card's background, as readability rules count it.
      const ratios = await card.evaluate((node) => {
        const channels = (colour) => colour.match(/[\d.]+/g).slice(0, 3).map(Number);
        const luminance = (colour) => {
          const [r, g, b] = channels(colour).map((c) => c / 255).map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
          return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        const ground = luminance(getComputedStyle(node).backgroundColor);
        const texts = [node.querySelector('h3'), node.querySelector('p'), ...node.querySelectorAll('button:not(.__md_primary)')];
        return texts.map((text) => {
          const [a, b] = [luminance(getComputedStyle(text).color), ground].sort((x, y) => y - x);
          return Math.round(((a + 0.05) / (b + 0.05)) * 10) / 10;
        });
      });
      assert.equal(ratios.length, 4);
      for (const ratio of ratios) assert.ok(ratio >= 4.5, `${theme}: contrast ${ratios.join(', ')}`);
      assert.deepEqual(opened.errors, []);
      await opened.page.close();
    }
  });
});
