// The reading view and the document on disk in headless Chromium: a task box flips the file, a change
// on disk re-renders only its own blocks, and an outside editor drives the tab over the live channel.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { artifactsDir, documentFixture, openTabPage, refreshedBy } from './harness.mjs';

const outsideEditor = path.join(path.dirname(fileURLToPath(import.meta.url)), 'outside_editor.mjs');

const paragraphs = (from, count) => Array.from({ length: count }, (_, i) =>
  `Paragraph ${from + i} holds enough words to take a line or two of the page, so that the document is long.`).join('\n\n');

const DOCUMENT = `# Plans\r\n\r\n${paragraphs(1, 14).replaceAll('\n', '\r\n')}\r\n\r\n## Tasks\r\n\r\n` +
  '- [ ] write the outline\r\n- [ ] draft the chapters\r\n  - [x] chapter one\r\n- [x] pick a title\r\n\r\n' +
  `${paragraphs(15, 30).replaceAll('\n', '\r\n')}\r\n`;

const fixture = documentFixture('plans.md', DOCUMENT);

// Marks every block element with its own number, so that a later look tells which were replaced.
const tagBlocks = (page) => page.evaluate(() => {
  document.querySelectorAll('[data-md-line]').forEach((block, i) => { block.__tag = i + 1; });
});
const untouchedParagraphs = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll('p')).filter((p) => p.__tag).map((p) => p.textContent.split(' ')[1]));
const boxTop = (page, text) => page.evaluate((wanted) => {
  const item = Array.from(document.querySelectorAll('li.task-list-item')).find((li) => li.textContent.includes(wanted));
  return item.getBoundingClientRect().top;
}, text);

// A page up and holding the text it shows, against which a change on disk is patched.
async function readyPage() {
  const { server, browser } = fixture;
  const opened = await openTabPage(browser.context, server, { theme: 'light' });
  await opened.page.waitForFunction(() => window.__ipcMessages.includes('tab-ready') && window.__mdShownSource() !== null);
  return opened;
}

// What the file watcher does after a change on disk: the tab rendered again and its page told.
async function watcherSawChange() {
  await fixture.server.command(`render ${fixture.server.tab}`);
  await fixture.server.sendEvent('reload');
}

describe('editing routes in the reading view', { concurrency: 1 }, () => {
  test('a task box click flips the box in the file and the page stays where it was', async () => {
    const { documentPath } = fixture;
    const { page, errors } = await readyPage();
    await page.locator('li.task-list-item', { hasText: 'draft the chapters' }).first().scrollIntoViewIfNeeded();
    await page.evaluate(() => window.scrollBy(0, -100));
    const before = await boxTop(page, 'pick a title');
    await tagBlocks(page);

    await page.locator('li.task-list-item', { hasText: 'draft the chapters' }).locator('input').first().click();
    const deadline = Date.now() + 20000;
    while (!fs.readFileSync(documentPath, 'utf8').includes('- [x] draft the chapters') && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.equal(fs.readFileSync(documentPath, 'utf8'), DOCUMENT.replace('- [ ] draft', '- [x] draft'),
      'one byte changed, the CRLF line ends kept');

    assert.equal(await refreshedBy(page, watcherSawChange), 'blocks');
    assert.equal(await page.locator('li.task-list-item', { hasText: 'draft the chapters' }).locator('input').first().isChecked(), true);
    assert.equal(await boxTop(page, 'pick a title'), before, 'the page did not move');
    assert.equal((await untouchedParagraphs(page)).length, 44, 'every paragraph is the element it was');
    await page.screenshot({ path: path.join(artifactsDir, 'task-box-toggled.png') });

    // A box whose line no longer holds a task is flipped back.
    fs.writeFileSync(documentPath, DOCUMENT.replace('- [x] pick a title', '- pick a title'));
    const box = page.locator('li.task-list-item', { hasText: 'pick a title' }).locator('input');
    await box.click();
    await page.waitForFunction(() => Array.from(document.querySelectorAll('li.task-list-item'))
      .find((li) => li.textContent.includes('pick a title')).querySelector('input').checked === true);
    assert.deepEqual(errors, []);
    fs.writeFileSync(documentPath, DOCUMENT);
    await watcherSawChange();
    await page.close();
  });

  test('a change on disk re-renders only the changed blocks', async () => {
    const { documentPath } = fixture;
    const { page, errors } = await readyPage();
    await tagBlocks(page);
    fs.writeFileSync(documentPath, DOCUMENT.replace('Paragraph 20 holds', 'Paragraph 20 now says something else and holds'));
    assert.equal(await refreshedBy(page, watcherSawChange), 'blocks');
    assert.match(await page.textContent('body'), /Paragraph 20 now says something else/);
    const kept = await untouchedParagraphs(page);
    assert.ok(!kept.includes('20'), 'the changed paragraph is new');
    assert.ok(kept.length >= 40 && kept.includes('1') && kept.includes('44'), `the others stay: ${kept.length}`);
    assert.deepEqual(errors, []);
    fs.writeFileSync(documentPath, DOCUMENT);
    await watcherSawChange();
    await page.close();
  });

  test('a change on disk while the page reads its text is shown whole, never patched onto the old page', async () => {
    const { documentPath, browser } = fixture;
    // The page's first read of its text waits until the file has changed, half written.
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await browser.context.route('**/_edit/content*', async (route) => { await held; await route.continue(); });
    try {
      const { page, errors } = await openTabPage(browser.context, fixture.server, { theme: 'light' });
      await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
      await tagBlocks(page);
      const changed = DOCUMENT.replace('Paragraph 20 holds', 'Paragraph 20 now says something else and holds');
      fs.writeFileSync(documentPath, changed.slice(0, 1000));
      const read = page.waitForResponse('**/_edit/content*');
      release();
      await read;
      fs.writeFileSync(documentPath, changed);
      assert.equal(await refreshedBy(page, watcherSawChange), 'document');
      const paragraphs = await page.evaluate(() => Array.from(document.querySelectorAll('p'), (p) => p.textContent.split(' ')[1]));
      assert.deepEqual(paragraphs, Array.from({ length: 44 }, (_, i) => String(i + 1)), 'each paragraph once, in order');
      assert.match(await page.textContent('body'), /Paragraph 20 now says something else/);

      // The text now known is the one shown: the next change is patched.
      await tagBlocks(page);
      fs.writeFileSync(documentPath, changed.replace('Paragraph 30 holds', 'Paragraph 30 also changed and holds'));
      assert.equal(await refreshedBy(page, watcherSawChange), 'blocks');
      const kept = await untouchedParagraphs(page);
      assert.ok(!kept.includes('30') && kept.length >= 40 && kept.includes('44'), `the others stay: ${kept}`);
      assert.deepEqual(errors, []);
      await page.close();
    } finally {
      await browser.context.unroute('**/_edit/content*');
      fs.writeFileSync(documentPath, DOCUMENT);
      await watcherSawChange();
    }
  });

  test('a replace in the file shows the change made outside that the page had not yet shown', async () => {
    const { documentPath } = fixture;
    const { page, errors } = await readyPage();
    // Another program adds a paragraph; the watcher has not told the page yet.
    const outside = DOCUMENT.replace('Paragraph 3 holds', 'An added paragraph holds words too.\r\n\r\nParagraph 3 holds');
    fs.writeFileSync(documentPath, outside);
    await page.keyboard.press('Control+f');
    await page.fill('#__md_find_input', 'Paragraph 40 holds');
    if (!(await page.locator('.__md_find_replace').isVisible())) await page.click('.__md_find_replace_toggle');
    await page.fill('.__md_find_replace .__md_input', 'Paragraph 40 now holds');
    const replaced = outside.replace('Paragraph 40 holds', 'Paragraph 40 now holds');
    const deadline = Date.now() + 20000;
    await page.click('.__md_find_replace button:nth-of-type(2)');
    while (fs.readFileSync(documentPath, 'utf8') !== replaced && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 50));
    assert.equal(fs.readFileSync(documentPath, 'utf8'), replaced);
    await page.locator('p', { hasText: 'Paragraph 40 now holds' }).waitFor();
    const paragraphs = await page.evaluate(() => Array.from(document.querySelectorAll('p'), (p) => p.textContent.split(' ')[1]));
    assert.deepEqual(paragraphs, ['1', '2', 'added', ...Array.from({ length: 42 }, (_, i) => String(i + 3))],
      'the page shows the file as it is, each paragraph once');
    assert.deepEqual(errors, []);
    await page.close();
    fs.writeFileSync(documentPath, DOCUMENT);
    await watcherSawChange();
  });

  test('an outside editor pushes its text and cursor and the tab shows and follows them', async () => {
    const { server, documentPath, workDir } = fixture;
    const { page, errors } = await readyPage();
    await page.evaluate(() => window.scrollTo(0, 0));
    const lines = DOCUMENT.split('\r\n');
    const pushed = [...lines.slice(0, -1), '', '## Pushed from the editor', '', 'Unsaved words.', ''].join('\r\n');
    const pushedLine = pushed.split('\r\n').indexOf('## Pushed from the editor') + 1;
    fs.writeFileSync(path.join(workDir, 'unsaved.txt'), pushed);
    const run = (...args) => promisify(execFile)(process.execPath, [outsideEditor, String(server.port), server.token, ...args])
      .then(({ stdout }) => stdout.trim().split('\n').map((line) => JSON.parse(line)));

    const pushReplies = await run('push', documentPath, path.join(workDir, 'unsaved.txt'));
    assert.deepEqual(pushReplies[1], { status: 200, body: { ok: true } });
    await page.waitForFunction(() => /Pushed from the editor/.test(document.body.textContent));
    assert.equal(fs.readFileSync(documentPath, 'utf8'), DOCUMENT, 'the file is not touched');

    const cursorReplies = await run('cursor', documentPath, String(pushedLine));
    assert.deepEqual(cursorReplies[1], { status: 200, body: { ok: true } });
    await page.waitForFunction(() => {
      const heading = Array.from(document.querySelectorAll('h2')).find((h) => h.textContent === 'Pushed from the editor');
      const box = heading.getBoundingClientRect();
      return box.top >= 0 && box.bottom <= window.innerHeight;
    });
    await page.waitForTimeout(1000);
    await page.screenshot({ path: path.join(artifactsDir, 'live-push-followed.png') });

    const again = await run('push', documentPath, path.join(workDir, 'unsaved.txt'));
    assert.deepEqual(again[1], { status: 200, body: { ok: true, unchanged: true } });
    assert.deepEqual(errors, []);
    await page.close();
  });
});
