// In-place editing (F2) at a document's edges: a paragraph started above the first block or below
// the last one, with the file's start and end kept as they were (front matter, final line end,
// CRLF); a block of mixed line ends edited, each line keeping its own; a file of carriage-return
// line breaks refused; a diagram typed into a page that had none when it loaded, drawn under its
// source once the engine offer is taken; the table grid's wheel switch kept past a reload; and a
// paste into either editor reported to the host.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, documentFixture, PAGE_DEADLINE, openTabPage } from './harness.mjs';
import { startEngineMirror, useMirror } from './engine_mirror.mjs';
import { waitFor } from './app_harness.mjs';

const DOCUMENT = ['# Edges', '', 'A paragraph in the middle.', '', 'The last paragraph.', ''].join('\n');

// The server reads the engine mirrors' addresses when it starts: the mirror comes first.
const mirror = await startEngineMirror();
const restoreEnv = useMirror(mirror);
const fixture = documentFixture('edges.md', DOCUMENT);
after(async () => {
  await mirror.close();
  restoreEnv();
});

const onDisk = () => fs.readFileSync(fixture.documentPath, 'utf8');
const until = (check, what) => waitFor(check, { what, timeout: PAGE_DEADLINE });
const block = (page, text) => page.locator('body > [data-md-line]', { hasText: text });
const liveOn = (page) => page.evaluate(() => document.documentElement.classList.contains('__md_live_on'));
const messages = (page) => page.evaluate(() => window.__ipcMessages.splice(0));

async function enterLive(page) {
  await page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs, null, { timeout: PAGE_DEADLINE });
  await page.keyboard.press('F2');
  await page.waitForFunction(() => document.documentElement.classList.contains('__md_live_on'), null, { timeout: PAGE_DEADLINE });
}

// The document as a new text on disk, shown in a freshly loaded page in in-place editing. The page
// leaves editing first, so that no save of its own lands after the new text.
async function showDocument(page, text) {
  await page.evaluate(() => window.__mdLeaveLiveEdit && window.__mdLeaveLiveEdit());
  fs.writeFileSync(fixture.documentPath, text);
  await fixture.server.command(`render ${fixture.server.tab}`);
  await page.reload();
  await enterLive(page);
}

// The pointer a little way past a block's edge shows the gap's hint; a click there opens its editor.
async function openGapBeside(page, locator, side) {
  const box = await locator.boundingBox();
  await page.mouse.move(box.x + 60, side === 'above' ? box.y - 8 : box.y + box.height + 8);
  const hint = page.locator('#__md_le_gap span');
  await hint.waitFor();
  await hint.click();
  await page.waitForSelector('.__md_le_block .cm-content');
}

describe('in-place editing at the edges', { concurrency: 1 }, () => {
  let page;
  before(async () => {
    ({ page } = await openTabPage(fixture.browser.context, fixture.server));
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: fixture.server.origin });
    await enterLive(page);
  });
  after(async () => {
    if (page) await page.close();
  });

  test('a click above the first block or below the last starts a paragraph there', async () => {
    await openGapBeside(page, block(page, 'Edges'), 'above');
    await page.keyboard.type('An opening line.');
    await page.keyboard.press('Escape');
    await until(() => onDisk().startsWith('An opening line.\n\n# Edges\n'), 'the opening line on disk');

    await openGapBeside(page, block(page, 'The last paragraph'), 'below');
    await page.screenshot({ path: path.join(artifactsDir, 'live-gaps-end.png') });
    await page.keyboard.type('A closing line.');
    await page.keyboard.press('Escape');
    await until(() => onDisk().endsWith('The last paragraph.\n\nA closing line.\n'), 'the closing line on disk');
    assert.equal(onDisk(), 'An opening line.\n\n# Edges\n\nA paragraph in the middle.\n\nThe last paragraph.\n\nA closing line.\n');
    const shown = () => page.evaluate(() => Array.from(document.querySelectorAll('body > [data-md-line]'), (el) => el.textContent).join('|'));
    await until(async () => (await shown()) === 'An opening line.|Edges|A paragraph in the middle.|The last paragraph.|A closing line.',
      'the new paragraphs rendered in place');
  });

  test('a paragraph added at an end keeps how the file began and ended', async () => {
    const cases = [
      { name: 'no final line end', text: 'Alpha.\n\nOmega.', want: 'Alpha.\n\nOmega.\n\nAdded.' },
      { name: 'CRLF', text: 'Alpha.\r\n\r\nOmega.\r\n', want: 'Alpha.\r\n\r\nOmega.\r\n\r\nAdded.\r\n' },
      { name: 'CRLF, no final line end', text: 'Alpha.\r\n\r\nOmega.', want: 'Alpha.\r\n\r\nOmega.\r\n\r\nAdded.' },
      { name: 'blank lines at the end', text: 'Alpha.\n\nOmega.\n\n\n', want: 'Alpha.\n\nOmega.\n\nAdded.\n\n\n' },
      { name: 'front matter', above: 'Alpha', text: '---\ntitle: x\n---\n\n# Alpha\n', want: '---\ntitle: x\n---\n\nAdded.\n\n# Alpha\n' }
    ];
    for (const { name, text, want, above } of cases) {
      await showDocument(page, text);
      await openGapBeside(page, block(page, above || 'Omega'), above ? 'above' : 'below');
      await page.keyboard.type('Added.');
      await page.keyboard.press('Escape');
      await until(() => onDisk() === want, `${name}: ${JSON.stringify(want)} on disk`);
    }
  });

  test('an edited block keeps each line\'s own end', async () => {
    const cases = [
      { text: 'Top.\r\n\r\nFirst line\r\nsecond line\nthird line\r\n\r\nEnd.\n', block: 'First line',
        want: 'Top.\r\n\r\nFirst line\r\nsecond line\nthird line more\r\nadded\r\n\r\nEnd.\n' },
      // The file's last line has no end, and the line added after it none either.
      { text: 'Top.\r\n\r\nFirst line\r\nthird line', block: 'First line', want: 'Top.\r\n\r\nFirst line\r\nthird line more\r\nadded' }
    ];
    for (const { text, block: clicked, want } of cases) {
      await showDocument(page, text);
      await block(page, clicked).click();
      await page.waitForSelector('.__md_le_block .cm-content');
      await page.keyboard.press('Control+End');
      await page.keyboard.type(' more');
      await page.keyboard.press('Enter');
      await page.keyboard.type('added');
      await page.keyboard.press('Escape');
      await until(() => onDisk() === want, `${JSON.stringify(want)} on disk`);
    }
  });

  test('a file whose lines end in a carriage return alone is refused, not edited in the wrong place', async () => {
    const text = 'Alpha.\r\rOmega.\r';
    await page.evaluate(() => window.__mdLeaveLiveEdit && window.__mdLeaveLiveEdit());
    fs.writeFileSync(fixture.documentPath, text);
    await fixture.server.command(`render ${fixture.server.tab}`);
    await page.reload();
    await page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs, null, { timeout: PAGE_DEADLINE });
    await page.keyboard.press('F2');
    await page.locator('.__md_toast_error', { hasText: 'carriage returns alone' }).waitFor({ timeout: PAGE_DEADLINE });
    assert.equal(await liveOn(page), false);
    assert.equal(fs.readFileSync(fixture.documentPath, 'latin1'), text);
  });

  test('a diagram typed into a page that had none is drawn under its source once the engine is taken', async () => {
    await showDocument(page, DOCUMENT);
    assert.equal(await page.evaluate(() => typeof window.__mdMermaidSvg), 'undefined');
    await openGapBeside(page, block(page, 'The last paragraph'), 'below');
    await page.keyboard.insertText('```mermaid\ngraph TD\n  Seed --> Sprout\n```');
    // The engine is not downloaded: it is offered as for a diagram of the document.
    await page.click('#__md_engine_offer_mermaid button.__md_primary');
    await until(async () => /Sprout/.test(await page.locator('.__md_le_block .__md_le_diagram svg').textContent()), 'the picture drawn');
    await page.screenshot({ path: path.join(artifactsDir, 'live-gaps-diagram.png') });
    await page.keyboard.press('Escape');
    await until(() => onDisk().endsWith('The last paragraph.\n\n```mermaid\ngraph TD\n  Seed --> Sprout\n```\n'), 'the diagram on disk');
    // Rendered into the page, the new diagram is drawn by the loader the editor brought.
    await page.locator('.__md_mermaid svg', { hasText: 'Sprout' }).waitFor();
  });

  test('the table grid\'s wheel switch lasts past a reload of the page', async () => {
    const table = 'Alpha.\n\n| Name | Count |\n| --- | --- |\n| crow | 3 |\n';
    const wheelEntry = async () => {
      await page.locator('body > table td', { hasText: 'crow' }).click();
      await page.locator('.__md_le_block th', { hasText: 'Name' }).click({ button: 'right' });
      return page.getByRole('menuitemradio', { name: 'Column width with the mouse wheel' });
    };
    await showDocument(page, table);
    const entry = await wheelEntry();
    assert.equal(await entry.getAttribute('aria-checked'), 'false');
    await entry.click();
    await showDocument(page, table);
    assert.equal(await (await wheelEntry()).getAttribute('aria-checked'), 'true');
    await page.keyboard.press('Escape');
    await page.locator('.__md_le_block th', { hasText: 'Name' }).hover();
    await page.mouse.wheel(0, -100);
    await until(() => page.locator('#__md_toasts', { hasText: 'Column width: 57%' }).count(), 'the wheel widening the column');
  });

  test('a paste into either editor is reported to the host', async () => {
    await showDocument(page, DOCUMENT);
    await page.evaluate(() => navigator.clipboard.writeText(' (pasted)'));
    await messages(page);
    await block(page, 'in the middle').click();
    await page.waitForSelector('.__md_le_block .cm-content');
    await page.keyboard.press('End');
    await page.keyboard.press('Control+V');
    await until(async () => (await page.evaluate(() => window.__mdLiveBlockEditor().getValue())).endsWith('(pasted)'), 'the keyed paste');
    assert.deepEqual(await messages(page), ['native-paste']);
    // The context menu's paste reads the clipboard in the page; the host hears of it all the same.
    const caret = await page.evaluate(() => {
      const view = window.__mdLiveCommands.view();
      const box = view.coordsAtPos(view.state.selection.main.head);
      return { x: box.left - 2, y: (box.top + box.bottom) / 2 };
    });
    await page.mouse.click(caret.x, caret.y, { button: 'right' });
    await page.getByRole('menuitem', { name: 'Paste', exact: true }).click();
    await until(async () => (await page.evaluate(() => window.__mdLiveBlockEditor().getValue())).endsWith('(pasted) (pasted)'), 'the menu paste');
    assert.deepEqual(await messages(page), ['native-paste']);
    await page.keyboard.press('Escape');

    await page.keyboard.press('F3');
    await until(async () => !(await liveOn(page)) && (await page.locator('#__md_split .cm-content').count()) > 0, 'the split editor');
    await page.click('#__md_split .cm-content');
    await page.keyboard.press('Control+V');
    await until(async () => (await messages(page)).includes('native-paste'), 'the split editor\'s paste reported');
  });
});
