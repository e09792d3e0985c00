// Every way out of an editor keeps the writer's text, in headless Chromium against the real server.
// One table of exits, each tried for the split editor (F3) and in-place editing (F2) on one page:
// first with the save failing (the writer stays in the editor with the text, is told the server's
// reason, the file is untouched), then with it succeeding (the text on disk, the way out taken).
// Then the exits that cannot save at all (the tab switched to another document from outside), a file
// changed or deleted by another program under unsaved text, and the browser's own menu in F3.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser, openTabPage, PAGE_DEADLINE, startServer, tempDir } from './harness.mjs';
import { waitFor } from './app_harness.mjs';

const A = '# Alpha\n\nSee [Beta](B.md) and [[B]].\n\nThe alpha text.\n';
const B = '# Beta\n\nThe beta text.\n';
const TYPED = ' Typed words.';
const REASON = 'No space left on device';

const until = (check, what) => waitFor(check, { what, timeout: PAGE_DEADLINE });
const work = tempDir('quelto-e2e-exits-');
const fileA = path.join(work, 'A.md');
const fileB = path.join(work, 'B.md');
const elsewhere = path.join(work, 'elsewhere.md');
const onDisk = (file = fileA) => fs.readFileSync(file, 'utf8');
let server;
let browser;
let tabA;
let tabB;

before(async () => {
  const home = tempDir('quelto-e2e-exits-home-');
  fs.mkdirSync(path.join(home, 'roaming', 'quelto'), { recursive: true });
  fs.writeFileSync(path.join(home, 'roaming', 'quelto', 'config.json'), JSON.stringify({ ui: { tabs_enabled: true } }));
  fs.writeFileSync(fileA, A);
  fs.writeFileSync(fileB, B);
  // The save dialog of "save elsewhere" names this file.
  server = await startServer(fileA, { home, env: { QUELTO_FAKE_DIALOG_SAVE_FILE: elsewhere } });
  tabA = server.tab;
  tabB = (await server.command(`tab ${fileB}`)).tab;
  browser = await launchBrowser();
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

// The messages the page and its frames posted to the host (the preview frame posts its own).
const messages = async (page) => (await Promise.all(page.frames().map((frame) =>
  frame.evaluate(() => window.__ipcMessages || []).catch(() => [])))).flat();
const posted = async (page, message) => (await messages(page)).includes(message);

// The two modes: entering, typing the words, the text the editor holds, whether the mode is open,
// and the file as the typed words make it.
const MODES = {
  F3: {
    async enter(page) {
      await page.keyboard.press('F3');
      await page.waitForSelector('#__md_split .cm-content', { timeout: PAGE_DEADLINE });
      await page.frameLocator('#__md_split_frame').locator('h1').waitFor({ timeout: PAGE_DEADLINE });
    },
    async type(page) {
      await page.click('#__md_split .cm-content');
      await page.keyboard.press('Control+End');
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('End');
      await page.keyboard.type(TYPED);
    },
    open: (page) => page.evaluate(() => !!document.getElementById('__md_split')),
    text: (page) => page.evaluate(() =>
      window.__cm6.EditorView.findFromDOM(document.querySelector('#__md_split .cm-editor')).state.doc.toString()),
    async leave(page) { await page.click('#__md_split_bar .__md_split_exit'); }
  },
  F2: {
    async enter(page) {
      await page.keyboard.press('F2');
      await page.waitForFunction(() => document.documentElement.classList.contains('__md_live_on'), null, { timeout: PAGE_DEADLINE });
    },
    async type(page) {
      await page.locator('body > p', { hasText: 'The alpha text.' }).click();
      await page.waitForSelector('.__md_le_block .cm-content', { timeout: PAGE_DEADLINE });
      await page.keyboard.press('End');
      await page.keyboard.type(TYPED);
    },
    open: (page) => page.evaluate(() => document.documentElement.classList.contains('__md_live_on')),
    text: (page) => page.evaluate(() => document.body.innerText),
    async leave(page) {
      // The first Escape closes the open block, the next leaves the mode.
      if (await page.locator('.__md_le_block').count()) await page.keyboard.press('Escape');
      await page.keyboard.press('Escape');
    }
  }
};
const WITH_TYPED = A.replace('The alpha text.', 'The alpha text.' + TYPED);

// A reload is seen by a mark the page had before it.
const markPage = (page) => page.evaluate(() => { window.__beforeExit = true; });
const reloaded = (page) => page.evaluate(() => window.__beforeExit === undefined).catch(() => false);

// Each exit: which modes have it, how the writer takes it, and whether it was taken.
const EXITS = [
  {
    name: 'a link in the preview', modes: ['F3'],
    run: (page) => page.frameLocator('#__md_split_frame').locator('a[href="B.md"]').click(),
    went: (page) => posted(page, 'switch:' + fs.realpathSync(fileB))
  },
  {
    name: 'a wiki link in the preview', modes: ['F3'],
    run: (page) => page.frameLocator('#__md_split_frame').locator('x-wikilink').click(),
    went: (page) => posted(page, 'switch:' + fs.realpathSync(fileB))
  },
  {
    name: 'a tab switch', modes: ['F3', 'F2'],
    run: (page) => page.click(`.__md_tab[data-id="${tabB}"]`),
    went: (page) => posted(page, 'tab-activate:' + tabB)
  },
  {
    name: 'the tab closed', modes: ['F3', 'F2'],
    run: (page) => page.click(`.__md_tab[data-id="${tabA}"] .__md_tab_x`),
    went: (page) => posted(page, 'tab-close:' + tabA)
  },
  {
    // What the host asks before the window goes, for its close button as for a signal.
    name: 'the window closed or the program signalled', modes: ['F3', 'F2'],
    run: (page) => page.evaluate(() => window.__mdFlushBeforeClose('window').then((saved) => { window.__closeAnswer = saved; })),
    went: (page) => page.evaluate(() => window.__closeAnswer === true)
  },
  { name: 'a reload', modes: ['F3', 'F2'], run: (page) => page.keyboard.press('F5'), went: reloaded },
  {
    name: 'back', modes: ['F3', 'F2'],
    run: (page) => page.keyboard.press('Alt+ArrowLeft'),
    went: (page) => posted(page, 'nav-back')
  },
  {
    name: 'leaving the mode', modes: ['F3', 'F2'],
    run: (page, mode) => mode.leave(page),
    went: async (page, mode) => !(await mode.open(page))
  },
  {
    name: 'a settings change that rebuilds the page', modes: ['F3', 'F2'],
    run: () => server.sendEvent('lang-changed:de', tabA),
    went: reloaded
  }
];

async function editingPage(mode) {
  fs.writeFileSync(fileA, A);
  await server.command(`render ${tabA}`);
  const { page, errors } = await openTabPage(browser.context, server, { tab: tabA });
  await page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs, null, { timeout: PAGE_DEADLINE });
  await page.waitForSelector(`.__md_tab[data-id="${tabB}"]`, { timeout: PAGE_DEADLINE });
  await mode.enter(page);
  await mode.type(page);
  return { page, errors };
}

const failingSaves = (page) => page.route('**/_edit/save', (route) => route.fulfill({
  status: 500, contentType: 'application/json', body: JSON.stringify({ ok: false, error: '保存失败: ' + REASON })
}));

const unsavedDialog = (page) => page.locator('#__md_dialog_unsaved');

describe('every way out of an editor', { concurrency: 1 }, () => {
  for (const [modeName, mode] of Object.entries(MODES)) {
    for (const exit of EXITS.filter((entry) => entry.modes.includes(modeName))) {
      test(`${modeName}, ${exit.name}: a failed save keeps the writer there and says why; a save that works goes`, async () => {
        const { page, errors } = await editingPage(mode);
        await failingSaves(page);
        await markPage(page);
        await exit.run(page, mode);
        await unsavedDialog(page).waitFor({ timeout: PAGE_DEADLINE });
        assert.match(await unsavedDialog(page).innerText(), new RegExp(REASON));
        assert.equal(await exit.went(page, mode), false, 'the way out was not taken');
        assert.ok(await mode.open(page), 'the mode is still open');
        assert.ok((await mode.text(page)).includes(TYPED), 'the text is still in the editor');
        assert.equal(onDisk(), A);
        await unsavedDialog(page).getByRole('button', { name: 'Keep editing' }).click();

        await page.unroute('**/_edit/save');
        await exit.run(page, mode);
        await until(() => exit.went(page, mode), 'the way out taken');
        assert.equal(onDisk(), WITH_TYPED);
        assert.deepEqual(errors, []);
        await page.close();
      });
    }
  }

  test('after a failed close the writer may save the text elsewhere or discard it, and the close goes on', async () => {
    for (const [modeName, mode] of Object.entries(MODES)) {
      const { page } = await editingPage(mode);
      await failingSaves(page);
      fs.rmSync(elsewhere, { force: true });
      assert.equal(await page.evaluate(() => window.__mdFlushBeforeClose('tab')), false, modeName);
      await unsavedDialog(page).getByRole('button', { name: 'Save my text elsewhere…' }).click();
      await until(() => posted(page, 'tab-close:' + tabA), `${modeName}: the close again`);
      assert.equal(onDisk(elsewhere), WITH_TYPED, modeName);
      assert.equal(onDisk(), A);

      // The close asks the page once more; nothing is left to save.
      assert.equal(await page.evaluate(() => window.__mdFlushBeforeClose('window')), true, modeName);
      await page.close();
    }
    const { page } = await editingPage(MODES.F3);
    await failingSaves(page);
    assert.equal(await page.evaluate(() => window.__mdFlushBeforeClose('window')), false);
    await unsavedDialog(page).getByRole('button', { name: 'Discard my text…' }).click();
    // A second question before anything is lost; keeping the text ends nothing.
    await page.locator('#__md_dialog_discard').getByRole('button', { name: 'Keep editing' }).click();
    assert.equal(await posted(page, 'titlebar:close'), false);
    assert.ok((await MODES.F3.text(page)).includes(TYPED));
    assert.equal(await page.evaluate(() => window.__mdFlushBeforeClose('window')), false);
    await unsavedDialog(page).getByRole('button', { name: 'Discard my text…' }).click();
    await page.locator('#__md_dialog_discard').getByRole('button', { name: 'Discard my text' }).click();
    await until(() => posted(page, 'titlebar:close'), 'the window closes');
    assert.equal(onDisk(), A);
    await page.close();
  });

  test('a close that waits on its save says that it is saving', async () => {
    const { page } = await editingPage(MODES.F3);
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route('**/_edit/save', async (route) => { await held; await route.continue(); });
    const closing = page.evaluate(() => window.__mdFlushBeforeClose('window'));
    const notice = page.locator('.__md_toast', { hasText: 'Saving your text' });
    await notice.waitFor({ timeout: PAGE_DEADLINE });
    release();
    assert.equal(await closing, true);
    await notice.waitFor({ state: 'detached', timeout: PAGE_DEADLINE });
    assert.equal(onDisk(), WITH_TYPED);
    await page.close();
  });

  test('a tab switched to another document from outside under unsaved text says so and offers the way out', async () => {
    for (const [modeName, mode] of Object.entries(MODES)) {
      const { page } = await editingPage(mode);
      fs.rmSync(elsewhere, { force: true });
      await markPage(page);
      // What the shell does when it moves the tab to another document.
      await server.command(`switch ${tabA} ${fileB}`);
      await server.sendEvent('doc-switch', tabA);
      await unsavedDialog(page).waitFor({ timeout: PAGE_DEADLINE });
      assert.equal(await reloaded(page), false, `${modeName}: the page waits for the writer`);
      await unsavedDialog(page).getByRole('button', { name: 'Save my text elsewhere…' }).click();
      await until(() => reloaded(page), `${modeName}: the page follows the tab`);
      assert.equal(onDisk(elsewhere), WITH_TYPED, modeName);
      assert.equal(onDisk(), A);
      assert.equal(onDisk(fileB), B);
      await server.command(`switch ${tabA} ${fileA}`);
      await page.close();
    }
  });

  // Another program's text in the file under the writer's unsaved text, the page told of it.
  const THEIRS = A.replace('The alpha text.', 'The alpha text, changed elsewhere.');
  async function changedElsewhere(mode) {
    const { page } = await editingPage(mode);
    fs.writeFileSync(fileA, THEIRS);
    await server.command(`render ${tabA}`);
    await server.sendEvent('reload', tabA);
    return page;
  }

  test('a file another program changed under unsaved text is asked about before any save, kept as a version, and the chosen save finishes the close', async () => {
    for (const [modeName, mode] of Object.entries(MODES)) {
      const page = await changedElsewhere(mode);
      // In place, the change touches the open block: asked at once, where a save was due a second later.
      const closing = page.evaluate(() => window.__mdFlushBeforeClose('window'));
      const question = page.locator('#__md_dialog_outsidechange');
      await question.waitFor({ timeout: PAGE_DEADLINE });
      assert.equal(await closing, false, modeName);
      assert.equal(onDisk(), THEIRS, `${modeName}: the other program's text is still the file`);
      await question.getByRole('button', { name: 'Compare' }).click();
      const compared = page.locator('.__md_viewer_outsidechange');
      await compared.locator('.cm-mergeView').waitFor({ timeout: PAGE_DEADLINE });
      assert.deepEqual(await compared.locator('.__md_outside_side').allInnerTexts(),
        ['On disk (the other program\'s text)', 'In the editor (your text)']);
      await compared.getByRole('button', { name: 'Save my text over the file' }).click();
      await until(() => posted(page, 'titlebar:close'), `${modeName}: the close goes on`);
      assert.equal(onDisk(), WITH_TYPED, modeName);
      const texts = await page.evaluate(() => fetch('/_versions/list').then((r) => r.json()).then((answer) =>
        Promise.all(answer.versions.map((v) => fetch('/_versions/content', {
          method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ id: v.id })
        }).then((r) => r.json()).then((a) => a.text)))));
      assert.ok(texts.includes(THEIRS), `${modeName}: the other program's text is a version`);
      await page.close();
    }
  });

  test('taking the file\'s text over the writer\'s says what it does and leaves the file as the other program wrote it', async () => {
    for (const [modeName, mode] of Object.entries(MODES)) {
      const page = await changedElsewhere(mode);
      await page.keyboard.press('Control+s');
      const question = page.locator('#__md_dialog_outsidechange');
      await question.getByRole('button', { name: 'Discard my text and take the file\'s' }).click();
      await until(async () => (await mode.text(page)).includes('changed elsewhere'), `${modeName}: the file's text shown`);
      await mode.leave(page);
      await until(async () => !(await mode.open(page)), `${modeName}: the mode left`);
      assert.equal(onDisk(), THEIRS, modeName);
      await page.close();
    }
  });

  test('a file deleted under unsaved text is announced when it happens', async () => {
    for (const [modeName, mode] of Object.entries(MODES)) {
      const { page } = await editingPage(mode);
      fs.rmSync(fileA);
      await server.sendEvent('reload', tabA);
      await page.locator('.__md_toast', { hasText: 'The file was deleted' }).waitFor({ timeout: PAGE_DEADLINE });
      assert.ok((await mode.text(page)).includes(TYPED), modeName);
      fs.writeFileSync(fileA, A);
      await page.close();
    }
  });

  test('the split editor\'s panes keep the browser\'s own menu away', async () => {
    const { page } = await editingPage(MODES.F3);
    const prevented = (selector) => `(() => {
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
      document.querySelector(${JSON.stringify(selector)}).dispatchEvent(event);
      return event.defaultPrevented;
    })()`;
    assert.equal(await page.evaluate(prevented('#__md_split .cm-content')), true, 'the editor pane');
    assert.equal(await page.frame({ url: /edit-preview/ }).evaluate(prevented('p')), true, 'the preview pane');
    await page.close();
  });
});
