// The writer's text on disk, tried on the real program as its window on an X screen with a window
// manager: closing the window or a tab with unsaved split-editor text, a save that fails at closing
// in either editor, a CRLF file saved from the split editor, a task box clicked inside a quote, and a
// file changed by another program under unsaved text.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { tempDir } from './harness.mjs';
import { runAttached, waitFor } from './app_harness.mjs';
import { managedClients, withXScreen } from './x_screen.mjs';

// A browser start on a busy two-core machine can take many seconds; only a hang should fail.
const DEADLINE = 90000;

const desktop = ['/usr/bin/Xvfb', '/usr/bin/openbox', '/usr/bin/wmctrl'].every((tool) => fs.existsSync(tool));
const work = tempDir('quelto-writer-text-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

const onDisk = (file) => fs.readFileSync(file, 'utf8');

// The real program on a document of its own, on an X screen of its own with a window manager, its
// page attached; `body` runs with it and the screen, and what the program said is added to a failure.
function withProgram(name, text, body, config) {
  const file = path.join(work, name);
  fs.writeFileSync(file, text);
  return withXScreen(async (screen, keep) => {
    const run = keep(await runAttached(file, { env: { DISPLAY: screen.display }, config }));
    await run.page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs, null, { timeout: DEADLINE });
    await body(run, screen);
  }, { openbox: true });
}

async function openSplit(page) {
  await page.keyboard.press('F3');
  await page.waitForSelector('#__md_split .cm-content', { timeout: DEADLINE });
  await page.frameLocator('#__md_split_frame').locator('h1').waitFor({ timeout: DEADLINE });
  await page.click('#__md_split .cm-content');
}

// Types at the end of the split editor's text.
async function typeAtEnd(page, text) {
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

describe('the writer\'s text on disk', { concurrency: 1, skip: !desktop && 'Xvfb, openbox or wmctrl missing' }, () => {
  // About 1 MB: a save of it takes longer than any fixed pause before the process ends.
  const big = '# Big\n\n' + Array.from({ length: 9000 }, (_, i) => `Paragraph ${i} ${'of many words '.repeat(8)}\n`).join('\n');
  const closeByWindowManager = (run, screen) => {
    const [window] = managedClients(screen.display);
    execFileSync('wmctrl', ['-i', '-c', window], { env: { ...process.env, DISPLAY: screen.display } });
  };
  const closes = [
    ['the window manager closes the window', closeByWindowManager],
    ['the program is told to end', (run) => run.app.child.kill('SIGTERM')]
  ];
  for (const [how, close] of closes) {
    test(`${how} with unsaved split-editor text in a 1 MB document: the program ends once the text is on disk`, async () => {
      await withProgram('big.md', big, async (run, screen) => {
        await openSplit(run.page);
        const typed = '\nTyped just before closing.';
        await typeAtEnd(run.page, typed);
        assert.ok(onDisk(run.file) === big, 'nothing is saved yet');
        close(run, screen);
        assert.deepEqual(await run.app.exited, { code: 0, signal: null });
        const written = onDisk(run.file);
        assert.equal(written.slice(-80), (big + typed).slice(-80));
        assert.ok(written === big + typed, 'the file is the document with the typed text');
      });
    });
  }

  test('a tab closed with unsaved split-editor text in a 1 MB document goes once the text is on disk', async () => {
    await withProgram('big-tab.md', big, async (run) => {
      await openSplit(run.page);
      const typed = '\nTyped before the tab closed.';
      await typeAtEnd(run.page, typed);
      const tabs = () => run.page.evaluate(() => fetch('/_tabs').then((r) => r.json()).then((a) => a.tabs.map((t) => t.id)));
      await run.page.evaluate(() => window.ipc.postMessage('tab-new-blank'));
      const [, blank] = await waitFor(async () => { const ids = await tabs(); return ids.length === 2 && ids; },
        { what: 'a second tab', timeout: DEADLINE });
      // The strip's "close the others" of the new tab closes the editing one.
      await run.page.evaluate((keep) => window.ipc.postMessage(`tab-close-others:${keep}`), blank);
      await waitFor(async () => (await tabs().catch(() => [blank])).length === 1, { what: 'the editing tab closed', timeout: DEADLINE });
      const written = onDisk(run.file);
      assert.equal(written.slice(-80), (big + typed).slice(-80));
      assert.ok(written === big + typed, 'the file is the document with the typed text');
    }, { ui: { tabs_enabled: true } });
  });

  test('a save that fails at closing keeps the window, which closes once the save can be made', async () => {
    await withProgram('blocked.md', '# Blocked\n', async (run, screen) => {
      await openSplit(run.page);
      await typeAtEnd(run.page, '\nKept in the editor.');
      // A folder where the file was: the save's rename fails, whoever runs the tests.
      fs.rmSync(run.file);
      fs.mkdirSync(run.file);
      let ended = false;
      run.app.exited.then(() => { ended = true; });
      run.app.child.kill('SIGTERM');
      await run.page.locator('.__md_toast_error').first().waitFor({ timeout: DEADLINE });
      await new Promise((resolve) => setTimeout(resolve, 1000));
      assert.equal(ended, false, 'the window stays');
      assert.ok(await run.page.evaluate(() => document.querySelector('#__md_split .cm-content').textContent.includes('Kept in the editor.')));
      // A second signal would end the program at once (the way out of a hung one): the window's close.
      fs.rmdirSync(run.file);
      closeByWindowManager(run, screen);
      assert.deepEqual(await run.app.exited, { code: 0, signal: null });
      assert.equal(onDisk(run.file), '# Blocked\n\nKept in the editor.');
    });
  });

  test('in-place text whose save fails keeps the mode open; a close asks, and goes once the text is discarded', async () => {
    await withProgram('blocked-in-place.md', '# Blocked\n\nA paragraph.\n', async (run, screen) => {
      const { page } = run;
      await page.keyboard.press('F2');
      await page.waitForFunction(() => document.documentElement.classList.contains('__md_live_on'), null, { timeout: DEADLINE });
      await page.locator('body > p', { hasText: 'A paragraph.' }).click();
      await page.waitForSelector('.__md_le_block .cm-content', { timeout: DEADLINE });
      await page.keyboard.press('End');
      await page.keyboard.type(' Typed in place.');
      // A folder where the file was: the save's rename fails, whoever runs the tests.
      fs.rmSync(run.file);
      fs.mkdirSync(run.file);
      await page.keyboard.press('Escape');  // the block
      await page.keyboard.press('Escape');  // the mode
      const unsaved = page.locator('#__md_dialog_unsaved');
      await unsaved.waitFor({ timeout: DEADLINE });
      assert.ok(await page.evaluate(() => document.documentElement.classList.contains('__md_live_on')), 'the mode stays open');
      await unsaved.getByRole('button', { name: 'Keep editing' }).click();
      let ended = false;
      run.app.exited.then(() => { ended = true; });
      closeByWindowManager(run, screen);
      await unsaved.waitFor({ timeout: DEADLINE });
      assert.equal(ended, false, 'the window stays');
      assert.ok((await page.evaluate(() => document.body.innerText)).includes('Typed in place.'));
      await unsaved.getByRole('button', { name: 'Discard my text…' }).click();
      await page.locator('#__md_dialog_discard').getByRole('button', { name: 'Discard my text' }).click();
      assert.deepEqual(await run.app.exited, { code: 0, signal: null });
      assert.ok(fs.statSync(run.file).isDirectory(), 'nothing was written');
    });
  });

  test('a split-editor save of a CRLF file changes only the typed bytes', async () => {
    const text = '# Windows file\r\n\r\nFirst line.\r\nSecond line.\r\n\r\n- item\r\n';
    await withProgram('crlf.md', text, async (run) => {
      await openSplit(run.page);
      await run.page.keyboard.press('Control+Home');
      for (let i = 0; i < 3; i++) await run.page.keyboard.press('ArrowDown');
      await run.page.keyboard.press('End');
      await run.page.keyboard.type(' Typed.');
      await run.page.keyboard.press('Control+s');
      await waitFor(() => onDisk(run.file) !== text, { what: 'the saved file', timeout: DEADLINE });
      assert.equal(JSON.stringify(onDisk(run.file)), JSON.stringify(text.replace('Second line.', 'Second line. Typed.')));
    });
  });

  test('a click on a task inside a quote flips its own box, and the next click flips it back', async () => {
    const text = '# Tasks\n\n- [ ] a\n- [ ] b\n\n> - [ ] quoted\n\n1. [ ] numbered\n';
    await withProgram('tasks.md', text, async (run) => {
      const quoted = 'blockquote input.task-list-item-checkbox';
      await run.page.waitForSelector(`${quoted}:not([disabled])`, { timeout: DEADLINE });
      for (const expected of [text.replace('> - [ ]', '> - [x]'), text]) {
        await run.page.evaluate((selector) => { document.querySelector(selector).dataset.clicked = '1'; }, quoted);
        const box = await run.page.locator(quoted).boundingBox();
        await run.page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
        await waitFor(() => onDisk(run.file) === expected, { what: `the file ${JSON.stringify(expected)}`, timeout: DEADLINE });
        // The page shows the changed file, its quote drawn anew, before the next click.
        await run.page.waitForSelector(`${quoted}:not([data-clicked]):not([disabled])`, { timeout: DEADLINE });
      }
      assert.equal(await run.page.locator('.__md_toast_error').count(), 0);
    });
  });

  test('another program\'s change under unsaved split-editor text is announced before a save and lost by none', async () => {
    const text = '# Shared\n\nOur paragraph.\n';
    await withProgram('shared.md', text, async (run) => {
      await openSplit(run.page);
      await typeAtEnd(run.page, 'Typed here.\n');
      fs.appendFileSync(run.file, 'Appended from a shell.\n');
      const theirs = onDisk(run.file);
      await run.page.keyboard.press('Control+s');
      await run.page.locator('#__md_dialog_outsidechange').waitFor({ timeout: DEADLINE });
      assert.equal(onDisk(run.file), theirs, 'the other program\'s text is still the file');
      // The two texts side by side, then the writer keeps theirs over it.
      await run.page.locator('#__md_dialog_outsidechange button', { hasText: 'Compare' }).click();
      const compared = run.page.locator('.__md_viewer_outsidechange');
      await compared.locator('.cm-mergeView').waitFor({ timeout: DEADLINE });
      assert.match(await compared.innerText(), /Appended from a shell\./);
      await compared.locator('button', { hasText: 'Save' }).click();
      const ours = text + 'Typed here.\n';
      await waitFor(() => onDisk(run.file) === ours, { what: 'the writer\'s text saved', timeout: DEADLINE });
      // The history holds the other program's text too.
      const versions = await run.page.evaluate(() => fetch('/_versions/list').then((r) => r.json()).then((a) => a.versions));
      const texts = await Promise.all(versions.map((v) => run.page.evaluate((id) => fetch('/_versions/content', {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ id })
      }).then((r) => r.json()).then((a) => a.text), v.id)));
      assert.ok(texts.includes(theirs), JSON.stringify(texts));
      assert.ok(texts.includes(ours), JSON.stringify(texts));
    });
  });
});
