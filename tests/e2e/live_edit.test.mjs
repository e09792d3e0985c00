// In-place editing (F2) in headless Chromium against the real server: a clicked block opens its
// source where it stood, leaving it renders the new text in place and saves the file with a version;
// a table is edited as a grid; undo stays inside the block; a change from outside to another block
// keeps the block being edited; the shell's "open-new-at:" opens a document in in-place editing at
// its line.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, documentFixture, launchBrowser, openTabPage, PAGE_DEADLINE, tempDir } from './harness.mjs';
import { startApp, userFolders, waitFor } from './app_harness.mjs';

const DOCUMENT = [
  '# Field notes', '',
  'The first paragraph tells of **birds**.', '',
  'The second paragraph tells of trees.', '',
  '| Name | Count |', '| --- | ---: |', '| crow | 3 |', '| jay | 5 |', '',
  'The last paragraph tells of rivers.', ''
].join('\n');
const fixture = documentFixture('field.md', DOCUMENT);
const onDisk = () => fs.readFileSync(fixture.documentPath, 'utf8');
const until = (check, what) => waitFor(check, { what, timeout: PAGE_DEADLINE });

// The open block's editor: its text, and whether the rendered block it stands for is hidden.
const openBlock = (page) => page.evaluate(() => {
  const host = document.querySelector('.__md_le_block');
  if (!host) return null;
  const view = host.querySelector('.cm-editor') && window.__cm6.EditorView.findFromDOM(host.querySelector('.cm-editor'));
  return { text: view ? view.state.doc.toString() : null, grid: !!host.querySelector('table'), hidden: document.querySelectorAll('.__md_le_hidden').length };
});

// What the file watcher does after a change on disk: the tab rendered again and its page told.
async function watcherSawChange() {
  await fixture.server.command(`render ${fixture.server.tab}`);
  await fixture.server.sendEvent('reload');
}

const block = (page, text) => page.locator('body > [data-md-line]', { hasText: text });

describe('in-place editing', { concurrency: 1 }, () => {
  let page;
  let errors;
  before(async () => {
    ({ page, errors } = await openTabPage(fixture.browser.context, fixture.server));
    await page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs, null, { timeout: PAGE_DEADLINE });
    await page.keyboard.press('F2');
    await page.waitForFunction(() => document.documentElement.classList.contains('__md_live_on'), null, { timeout: PAGE_DEADLINE });
  });
  after(async () => {
    if (page) await page.close();
  });

  test('a clicked paragraph opens its source in place; leaving it renders and saves the text', async () => {
    assert.ok(await page.evaluate(() => window.__ipcMessages.includes('tab-editing:1')));
    await block(page, 'first paragraph').click();
    await page.waitForSelector('.__md_le_block .cm-content');
    assert.deepEqual(await openBlock(page), { text: 'The first paragraph tells of **birds**.', grid: false, hidden: 1 });
    // The other blocks stay rendered.
    assert.equal(await page.locator('body > h1').innerText(), 'Field notes');
    await page.keyboard.press('End');
    await page.keyboard.type(' And of *owls*.');
    fs.mkdirSync(artifactsDir, { recursive: true });
    await page.screenshot({ path: path.join(artifactsDir, 'live-edit-block.png') });

    await block(page, 'second paragraph').click();
    await until(async () => (await page.locator('body > p em').count()) === 1, 'the edited paragraph rendered');
    assert.match(await page.locator('body > p').first().innerText(), /birds\. And of owls\./);
    assert.equal((await openBlock(page)).text, 'The second paragraph tells of trees.');
    await until(() => onDisk().includes('tells of **birds**. And of *owls*.\n'), 'the text on disk');
    assert.equal(onDisk(), DOCUMENT.replace('**birds**.', '**birds**. And of *owls*.'));
    const versions = await until(async () => {
      const list = await page.evaluate(() => fetch('/_versions/list').then((r) => r.json()).then((a) => a.versions));
      return list.some((v) => v.src === 'quelto-edit') && list;
    }, 'a version of the edit');
    assert.ok(versions.some((v) => v.src === 'quelto-edit-open'), 'entering recorded the disk text');
  });

  test('undo works inside the open block', async () => {
    await page.keyboard.press('End');
    await page.keyboard.type(' Oaks.');
    assert.equal((await openBlock(page)).text, 'The second paragraph tells of trees. Oaks.');
    await page.keyboard.press('Control+z');
    assert.equal((await openBlock(page)).text, 'The second paragraph tells of trees.');
    // The editor that showed the first block shows this one: its history starts with this block.
    await page.keyboard.press('Control+z');
    assert.equal((await openBlock(page)).text, 'The second paragraph tells of trees.');
    await page.keyboard.press('Escape');
    await until(async () => (await openBlock(page)) === null, 'the block closed');
    assert.equal(await block(page, 'second paragraph').innerText(), 'The second paragraph tells of trees.');
  });

  test('a table opens as a grid; a cell edit changes that row\'s line on disk and nothing else', async () => {
    await page.locator('body > table td', { hasText: 'crow' }).click();
    await page.waitForSelector('.__md_le_block table');
    assert.equal((await openBlock(page)).grid, true);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'crow');
    await page.keyboard.press('Control+a');
    await page.keyboard.type('raven');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), '3');
    await block(page, 'Field notes').click();
    await until(async () => (await page.locator('body > table td', { hasText: 'raven' }).count()) === 1, 'the table rendered');
    await until(() => onDisk().includes('| raven |'), 'the table on disk');
    assert.equal(onDisk(), DOCUMENT.replace('**birds**.', '**birds**. And of *owls*.').replace('| crow | 3 |', '| raven | 3 |'));
    await page.keyboard.press('Escape');
  });

  test('the grid writes back only the lines that changed; a padded table stays padded', async () => {
    const padded = '| Name  | Count |\n| ----- | ----: |\n| crow  |     3 |\n| jay   |     5 |';
    const cases = [
      // table, the cell's row (0 the header) and column, its new text, the table written back
      ['|Name|Count|\n|---|---:|\n|crow|  3 |\n|jay|5|', 1, 0, 'raven', '|Name|Count|\n|---|---:|\n|raven|  3 |\n|jay|5|'],
      [padded, 1, 1, '12', '| Name  | Count |\n| ----- | ----: |\n| crow  |    12 |\n| jay   |     5 |'],
      // The column must widen: every line padded afresh, the delimiter filling it with its colon kept.
      [padded, 1, 1, '1234567', '| Name  |   Count |\n| ----- | ------: |\n| crow  | 1234567 |\n| jay   |       5 |'],
      // A dash count that does not fill its column was chosen (it sets the rendered width): kept.
      ['| a    | b       |\n| :--  | :------ |\n| xxxx | y       |', 1, 0, 'longer',
        '| a      | b       |\n| :--    | :------ |\n| longer | y       |'],
      // Padded wider than its texts: still padded, to the same widths.
      ['| a    | b   |\n| ---- | --- |\n| x    | y   |', 1, 1, 'z', '| a    | b   |\n| ---- | --- |\n| x    | z   |']
    ];
    for (const [table, row, col, text, expected] of cases) {
      const written = await page.evaluate(([source, at, value]) => {
        const host = document.body.appendChild(document.createElement('div'));
        const grid = window.__mdLiveTableEditor(host, source, { onChange() {} });
        const cell = host.querySelector(`[data-cell="${at}"]`);
        cell.textContent = value;
        cell.dispatchEvent(new InputEvent('input', { bubbles: true }));
        const result = grid.getValue();
        grid.destroy();
        host.remove();
        return result;
      }, [table, `${row}:${col}`, text]);
      assert.equal(written, expected, `${JSON.stringify(table)} ${row}:${col} ${text}`);
    }
  });

  test('the toolbar formats the open block and keeps the place it is dragged to', async () => {
    const toolbar = page.locator('#__md_le_toolbar');
    await toolbar.waitFor();
    await block(page, 'second paragraph').click();
    await page.waitForSelector('.__md_le_block .cm-content');
    await page.keyboard.press('Home');
    await page.keyboard.press('Shift+End');
    await toolbar.getByRole('button', { name: 'Bold' }).click();
    assert.equal((await openBlock(page)).text, '**The second paragraph tells of trees.**');
    await page.keyboard.press('Control+z');
    const grip = await toolbar.locator('.__md_le_grip').boundingBox();
    await page.mouse.move(grip.x + 4, grip.y + 8);
    await page.mouse.down();
    await page.mouse.move(200, 300, { steps: 4 });
    await page.mouse.up();
    const stored = await until(() => {
      const config = JSON.parse(fs.readFileSync(path.join(fixture.server.home, 'roaming', 'quelto', 'config.json'), 'utf8'));
      return config.ui.live_edit_toolbar_pos;
    }, 'the toolbar position in the settings');
    const box = await toolbar.boundingBox();
    assert.equal(stored, `${Math.round(box.x)},${Math.round(box.y)}`);
    await page.keyboard.press('Escape');
    await until(async () => (await openBlock(page)) === null, 'the block closed');
  });

  test('an outside change to another block keeps the block being edited and reaches the page', async () => {
    await block(page, 'last paragraph').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' Deep ones.');
    fs.writeFileSync(fixture.documentPath, onDisk().replace('tells of trees.', 'tells of tall trees.'));
    await watcherSawChange();
    await until(async () => (await block(page, 'second paragraph').innerText()).includes('tall trees'), 'the outside change shown');
    assert.equal((await openBlock(page)).text, 'The last paragraph tells of rivers. Deep ones.');
    assert.ok(await page.locator('.__md_toast', { hasText: 'changed outside' }).count() > 0, 'the notice');
    await page.keyboard.type(' Wide ones.');
    await block(page, 'Field notes').click();
    await until(() => onDisk().includes('rivers. Deep ones. Wide ones.'), 'both changes on disk');
    assert.ok(onDisk().includes('tells of tall trees.'), 'the outside change kept');
    await until(async () => (await openBlock(page))?.text === '# Field notes', 'the heading open');
    await page.keyboard.press('Escape');
    await until(async () => (await openBlock(page)) === null, 'the heading closed');
  });

  test('a copy holds the selection as styled HTML and, as plain text, its Markdown', async () => {
    // Through the page's own copy event: what a Ctrl+C hands the clipboard.
    const copied = (select) => page.evaluate((how) => {
      const selection = document.getSelection();
      selection.removeAllRanges();
      const range = document.createRange();
      const paragraph = [...document.querySelectorAll('body > p')].find((p) => p.textContent.includes('first paragraph'));
      if (how === 'whole') range.selectNodeContents(paragraph);
      else { const bold = paragraph.querySelector('strong').firstChild; range.setStart(bold, 1); range.setEnd(bold, 4); }
      selection.addRange(range);
      const data = new DataTransfer();
      document.dispatchEvent(new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true }));
      return { html: data.getData('text/html'), text: data.getData('text/plain') };
    }, select);
    const whole = await copied('whole');
    assert.equal(whole.text, 'The first paragraph tells of **birds**. And of *owls*.');
    assert.match(whole.html, /<strong style="font-weight:\s*[6-9][0-9][0-9];">birds<\/strong>/);
    const part = await copied('part');
    assert.equal(part.text, '**ird**');
    assert.match(part.html, /<strong[^>]*>ird<\/strong>/);
    // The real clipboard, read back through the page.
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: fixture.server.origin });
    await copied('whole');
    await page.keyboard.press('Control+c');
    const clipboard = await page.evaluate(async () => {
      const [item] = await navigator.clipboard.read();
      return { types: item.types, html: await (await item.getType('text/html')).text(), text: await (await item.getType('text/plain')).text() };
    });
    assert.ok(clipboard.types.includes('text/html') && clipboard.types.includes('text/plain'), clipboard.types.join());
    assert.equal(clipboard.text, 'The first paragraph tells of **birds**. And of *owls*.');
    assert.match(clipboard.html, /birds<\/strong>/);
  });

  test('F2 leaves and the reading view shows the text', async () => {
    await page.keyboard.press('F2');
    await page.waitForFunction(() => !document.documentElement.classList.contains('__md_live_on'), null, { timeout: PAGE_DEADLINE });
    assert.equal(await page.locator('.__md_le_block').count(), 0);
    assert.ok(await page.evaluate(() => window.__ipcMessages.includes('tab-editing:0')));
    assert.match(await page.locator('body').innerText(), /Deep ones\. Wide ones\./);
    assert.deepEqual(errors, []);
  });

  test('the page\'s editing hooks serve the open mode: a flush saves the open block, the split view takes over and back', async () => {
    const mode = () => page.evaluate(() => ['__md_live_on', '__md_split_on'].filter((name) => document.documentElement.classList.contains(name)).join());
    await page.keyboard.press('F2');
    await until(async () => (await mode()) === '__md_live_on', 'in-place editing');
    await block(page, 'second paragraph').click();
    await page.waitForSelector('.__md_le_block .cm-content');
    await page.keyboard.press('End');
    await page.keyboard.type(' Pines.');
    assert.equal(await page.evaluate(() => window.__mdEditingActive()), true);
    await page.evaluate(() => window.__mdEditFlush());
    assert.match(onDisk(), /trees\..* Pines\.\n/);

    await page.evaluate(() => window.__mdEnterSplitEdit());
    await until(async () => (await mode()) === '__md_split_on', 'the split view in place of in-place editing');
    await page.evaluate(() => window.__mdEnterLiveEdit());
    await until(async () => (await mode()) === '__md_live_on', 'in-place editing in place of the split view');
    await page.evaluate(() => window.__mdLeaveLiveEdit());
    await until(async () => (await mode()) === '' && !(await page.evaluate(() => window.__mdEditingActive())), 'the reading view');
    assert.deepEqual(errors, []);
  });
});

describe('a document the shell opens for editing', () => {
  const work = tempDir('quelto-live-open-');
  let app;
  let folders;
  let browser;
  before(async () => {
    folders = userFolders({ config: { ui: { tabs_enabled: true } } });
    const first = path.join(work, 'first.md');
    fs.writeFileSync(first, '# First\n');
    app = await startApp(first, { folders });
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await app?.stop();
    folders?.remove();
    fs.rmSync(work, { recursive: true, force: true });
  });

  test('"open-new-at:" opens the document in a tab that edits in place at the line', async () => {
    const file = path.join(work, 'fresh.md');
    fs.writeFileSync(file, '# Fresh\n\nOne.\n\nTwo.\n\nThree.\n');
    const tabs = async () => (await app.fetch('/_tabs')).json();
    const from = (await tabs()).active;
    app.control(`message ${from} open-new-at:5:${fs.realpathSync(file)}`);
    const tab = await waitFor(async () => (await tabs()).tabs.find((each) => each.file === fs.realpathSync(file))?.id,
      { what: 'the new tab', timeout: PAGE_DEADLINE });
    const { page, errors } = await openTabPage(browser.context, { token: app.token, origin: app.origin, tab });
    await page.waitForSelector('.__md_le_block .cm-content', { timeout: PAGE_DEADLINE });
    const opened = await page.evaluate(() => {
      const view = window.__cm6.EditorView.findFromDOM(document.querySelector('.__md_le_block .cm-editor'));
      return { text: view.state.doc.toString(), caret: view.state.selection.main.head, hidden: document.querySelector('.__md_le_hidden').textContent };
    });
    assert.deepEqual(opened, { text: 'Two.', caret: 0, hidden: 'Two.' });
    // Once per session of the tab: a reload shows the reading view.
    await page.reload();
    await page.waitForFunction(() => window.__mdLoadEditJs, null, { timeout: PAGE_DEADLINE });
    await page.waitForTimeout(500);
    assert.equal(await page.locator('.__md_le_block').count(), 0);
    assert.deepEqual(errors, []);
  });
});

describe('the highlighter of the reading view', { concurrency: 1 }, () => {
  const text = '# Marks\n\nRed *fox* and a brown fox.\n\nPlain words here.\n';
  const marks = documentFixture('marks.md', text);
  const onMarksDisk = () => fs.readFileSync(marks.documentPath, 'utf8');

  // Selects the n-th occurrence of the text inside the block that holds `within`.
  const select = (page, within, words, nth = 0) => page.evaluate(([blockText, wanted, index]) => {
    const block = [...document.querySelectorAll('body > [data-md-line]')].find((el) => el.textContent.includes(blockText));
    const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
    let seen = 0;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let at = node.data.indexOf(wanted); at >= 0; at = node.data.indexOf(wanted, at + 1)) {
        if (seen++ !== index) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + wanted.length);
        document.getSelection().removeAllRanges();
        document.getSelection().addRange(range);
        return true;
      }
    }
    return false;
  }, [within, words, nth]);

  test('a selection is marked in the source, in a colour, and the marks are taken away again', async () => {
    const { page, errors } = await openTabPage(marks.browser.context, marks.server);
    await page.waitForFunction(() => window.__mdShownSource && window.__mdShownSource() !== null, null, { timeout: PAGE_DEADLINE });
    assert.ok(await select(page, 'brown', 'fox', 1));
    await page.dispatchEvent('body', 'mouseup');
    await page.locator('#__md_hl_bar .__md_hl_apply').click();
    await waitFor(() => onMarksDisk().includes('a brown ==fox==.'), { what: 'the mark in the source', timeout: PAGE_DEADLINE });
    assert.equal(onMarksDisk(), text.replace('brown fox', 'brown ==fox=='));
    await page.locator('p mark', { hasText: 'fox' }).waitFor({ timeout: PAGE_DEADLINE });

    assert.ok(await select(page, 'Plain', 'words'));
    await page.dispatchEvent('body', 'mouseup');
    await page.locator('#__md_hl_bar .__md_hl_pick').click();
    await page.locator('.__md_menu').getByText('Blue').click();
    await page.locator('#__md_hl_bar .__md_hl_apply').click();
    await waitFor(() => onMarksDisk().includes('Plain ==words=={style="background:#c5dcff"} here.'),
      { what: 'the coloured mark', timeout: PAGE_DEADLINE });

    await page.locator('p mark', { hasText: 'words' }).waitFor({ timeout: PAGE_DEADLINE });
    assert.ok(await select(page, 'Plain', 'words'));
    await page.dispatchEvent('body', 'mouseup');
    await page.locator('#__md_hl_bar .__md_hl_remove').click();
    await waitFor(() => onMarksDisk().includes('Plain words here.'), { what: 'the mark taken away', timeout: PAGE_DEADLINE });
    assert.ok(onMarksDisk().includes('brown ==fox==.'));
    assert.deepEqual(errors, []);
  });
});
